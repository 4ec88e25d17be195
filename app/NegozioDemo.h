#pragma once

#include <QString>
#include <QStringList>

namespace bn {

namespace db {
class Connection;
}

// Loads a data set of SQL statements into the database, all or nothing: a
// statement ends with ";" at the end of a line, lines starting with "--"
// are comments, and the flags @TRUE and @FALSE (the other placeholders too)
// are written for the connection's engine. Start-up calls it only for the
// demo installation, on the database it has just created. The empty text
// when loaded; otherwise what went wrong (the file, or the statement and
// the line it starts on, with the engine's message).
QString CaricaDatiDemo(db::Connection& conn, const QString& file);
// Several data sets, in order, in one transaction: the demo restaurant is
// the demo shop and a file of its own.
QString CaricaDatiDemo(db::Connection& conn, const QStringList& files);

// The files the setting names, separated by ";".
QStringList FileDatiDemo(const QString& impostazione);

} // namespace bn
