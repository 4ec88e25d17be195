#pragma once

#include <QByteArray>
#include <QString>

namespace bn {

// Files and folders that hold the shop's data (the database, the settings)
// are created readable by their user only. What exists already keeps the
// permissions it has: a folder or file that the shop opened to a group
// stays open to it.

// Creates the folder and every missing folder above it, each with mode 0700.
// True when the folder exists afterwards.
bool creaCartellaPrivata(const QString& path);

// Creates a new, empty file with mode 0600. False when the file exists
// already (it is left untouched) or cannot be created.
bool creaFilePrivato(const QString& path);

// Replaces the file with `bytes` in one step, readable and writable by the
// user alone at every moment (as the database password is kept).
bool writePrivateFile(const QString& path, const QByteArray& bytes);

} // namespace bn
