#pragma once

// The case-insensitive lookups live in base/ so that the component libraries
// find their files the same way.
#include "base/PathLookup.h"

#include <QString>

namespace bn {

// Marker-file tests. "Exists": a normal file of that name is in the folder.
// "Opens": it can be opened for reading (it is closed again at once).
bool fileEsiste(const QString& folder, const QString& name);
bool fileApribile(const QString& folder, const QString& name);

// The first line of a text file (Windows-1252; CR, LF or CRLF end a line),
// or nothing when the file cannot be opened or holds no line at all.
bool leggiPrimaRiga(const QString& path, QString& line);

// The program folder (where the executables are), without a final "/";
// tests point it at a folder of their own.
QString cartellaProgramma();
void impostaCartellaProgramma(const QString& folder);

} // namespace bn
