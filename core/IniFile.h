#pragma once

#include <QList>
#include <QPair>
#include <QString>

namespace bn {

// INI files shared with other programs (banconova.ini, Banconova3.ini,
// TILLBOX2.INI, tavoro.ini ...), read and written as the Windows profile
// functions do:
// - section and key names compare without regard to case and without the
//   blanks around them; a section that repeats is searched in order;
// - the blanks around a value are dropped, then one pair of enclosing quotes
//   (" or ') is removed; lines starting with ";" are remarks;
// - a read gives at most bufferLength - 1 characters (254 for the 255
//   characters the program passes); the default, too, loses its trailing
//   blanks and is cut the same way;
// - the files are Windows-1252; lines end with CR, LF or CRLF when read and
//   with CRLF when written;
// - a write changes only the line of its key (or adds it, or adds the
//   section at the end), so remarks, unknown lines and order stay as the
//   other programs left them; it replaces the file in one step, so a crash
//   never leaves half a file; a failed write leaves the file as it was.
// The file name's last component is found without regard to case; a file
// that does not exist is created with the spelling given.

inline constexpr int kIniBufferLength = 255;

QString profileString(const QString& section, const QString& key, const QString& def, const QString& file,
                      int bufferLength = kIniBufferLength);
// Returns whether the file was written; when not, *errore says why. A file
// whose folder refuses new files (a program folder the user may not add to)
// is written over in place, checked, its old contents put back on a failure.
bool writeProfileString(const QString& section, const QString& key, const QString& value, const QString& file,
                        QString* errore = nullptr);
// The keys and values of a section in file order (values read as above, not
// cut); empty when the file or the section is missing.
QList<QPair<QString, QString>> profileSection(const QString& section, const QString& file);

// The program title: names the application INI file and is the section of
// a read or write that names none.
QString titoloIni();

// Full path of the application INI file (gDataPath + "Banconova3.ini"), set
// by ImpostaIniApp; a caller may point it at another file of the data folder
// (the arrivals import uses importer.ini).
extern QString gIniApp;

void ImpostaIniApp();
void IniNoOp();

QString LeggiIniFile(const QString& Key, const QString& Default, const QString& File,
                     const QString& Section = titoloIni());
QString LeggiIniApp(const QString& Key, const QString& Default, const QString& Section = titoloIni());
// Reads the main INI file gIniFile.
QString LeggiIni(const QString& Key, const QString& Default, const QString& Section = titoloIni());
void ScriviIniApp(const QString& Key, const QString& Value, const QString& Section = titoloIni());
void ScriviIni(const QString& Key, const QString& Value, const QString& Section = titoloIni());

} // namespace bn
