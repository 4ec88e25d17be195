#pragma once

#include <QString>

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

} // namespace bn
