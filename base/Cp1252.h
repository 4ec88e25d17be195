#pragma once

#include <QByteArray>
#include <QString>

namespace bn {

// Windows-1252, the code page of every text file and device text the system
// shares with other programs. Characters the code page lacks become "?",
// as the Windows conversion writes them.
QByteArray toCp1252(const QString& text);
QString fromCp1252(const QByteArray& bytes);
// True when every character of the text has a code in the code page.
bool fitsCp1252(const QString& text);

} // namespace bn
