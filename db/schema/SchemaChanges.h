#pragma once

#include "db/Connection.h"
#include "db/schema/ColumnTypes.h"

#include <QList>
#include <QString>
#include <QStringList>

namespace bn::db::schema {

// Changes to the tables of the shared database, each written once and
// rendered for the engine of the connection. They throw DbError when the
// engine refuses; callers run them inside a transaction. SQLite cannot alter
// a column or a primary key in place: there the table is rebuilt (a new table
// with the changed definition, the rows copied, the old table replaced, its
// indexes and identity counter kept).

void createTable(Connection& conn, const TableDef& table);
// Adds the columns the table does not have yet (those it has are left alone).
void addColumns(Connection& conn, const QString& table, const QList<ColumnDef>& columns);
// Gives an existing column another type, width or nullability; its default
// stays. Nothing happens when the column already is so.
void alterColumn(Connection& conn, const QString& table, const ColumnDef& column);
// Makes the columns the table's key, replacing the key it had; key columns
// become not null. Nothing happens when the key already is so. On SQLite a
// table whose own key is its identity gets the key as the unique index
// keyName instead.
void setPrimaryKey(Connection& conn, const QString& table, const QStringList& columns,
                   const QString& keyName = QString());
void createIndex(Connection& conn, const QString& table, const IndexDef& index);
// Drops the index when it exists.
void dropIndex(Connection& conn, const QString& table, const QString& name);

} // namespace bn::db::schema
