#pragma once

#include <QList>
#include <QString>
#include <QVariantList>

namespace bn::db {

class Connection;

// Where a statement's "?" marks stand: outside quoted texts and names, "--"
// comments and "/* */" comments (which nest, as the server reads them).
QList<qsizetype> markPositions(const QString& sql);

// The text with its "?" marks numbered as the server's parameters ($1, $2
// ...); quoted texts, quoted names and comments are left alone.
// With `count`, how many marks there are.
QString numberedMarks(const QString& sql, int* count = nullptr);

// Refuses, before anything reaches the engine, the values that a text cannot
// hold as given, alike on both engines (one engine would store them changed,
// the other cut the statement):
//   - a text holding U+0000, or a UTF-16 surrogate without its partner
//     (SQLState 22021);
//   - bytes (QByteArray) bound to anything but a column declared binary
//     (BLOB on SQLite, bytea on PostgreSQL), found from the statement's table
//     and the column the mark is compared with or inserted into (SQLState
//     42804).
// The refusal names the column when the statement shows it, and always the
// statement; it becomes the connection's provider error and is thrown as a
// DbError with the provider-failure number.
void checkBoundValues(Connection& conn, const QString& sql, const QVariantList& params);

} // namespace bn::db
