#pragma once

#include <QByteArray>
#include <QString>

namespace bn {

class clsLogFile;
class RuntimeError;

// Driver debugging on: the register driver in use sets it from its DEBUG
// key. While it is false the helpers below write nothing (and cost only the
// test of this flag).
extern bool gDebugRegCassa;

// The text as one line (no separator, no clearing).
void ScriviLog(const QString& text, clsLogFile& log);
// "ERRORE --> " and the error's description.
void ScriviErroreLog(const RuntimeError& error, clsLogFile& log);
// The bytes as a dump, eight to a line: the hexadecimal codes ("02 41 03 ",
// padded to 25 columns), "<-- " when received or "--> " when sent, then
// each byte in four columns (control codes by name, 32-126 as themselves,
// from 127 up "."). An empty text writes " ---> NESSUN MESSAGGIO <--- ".
void DumpCaratteri(const QByteArray& text, clsLogFile& log, bool received);
// The same for a text, taken in Windows-1252.
void DumpCaratteri(const QString& text, clsLogFile& log, bool received);

// The dump lines themselves (what DumpCaratteri writes while debugging is on).
QStringList dumpLines(const QByteArray& text, bool received);

} // namespace bn
