#pragma once

#include "db/Connection.h"
#include "db/schema/ColumnTypes.h"

#include <QList>
#include <QString>
#include <QStringList>

namespace bn::db::schema {

// A table as the database holds it now, read from the engine's catalog.
struct TableShape {
    QString name;
    // In table order, names as the engine gives them (lower case on
    // PostgreSQL); identity columns have Kind::Identity and count as not null.
    QList<ColumnDef> columns;
    // The engine's own primary key (on SQLite a table with an identity has
    // that column alone) and its name where the engine keeps one.
    QStringList primaryKey;
    QString primaryKeyName;
    // The other indexes (not the primary key's own), columns in order.
    QList<IndexDef> indexes;

    bool exists() const { return !columns.isEmpty(); }
    const ColumnDef* column(const QString& name) const;
    const IndexDef* index(const QString& name) const;
    QString identityColumn() const;
};

// Reads a table; a table that does not exist gives a shape without columns.
TableShape describeTable(Connection& conn, const QString& table);

// The key the schema gives a table, whatever the engine: the primary key, or,
// for a table whose own key on SQLite is its identity, the unique index that
// holds the declared key ("CASSA_PrimaryKey" on CA_CODPV, CA_ID).
QStringList declaredKey(const TableShape& shape);
// The indexes other than the one that holds the declared key.
QList<IndexDef> otherIndexes(const TableShape& shape);

// The tables of the database (not the engine's own), sorted by name.
QStringList listTables(Connection& conn);

// Whether every one of the columns exists in the table.
bool columnsExist(Connection& conn, const QString& table, const QStringList& columns);

// Column lists compared as the engines compare names: without regard to case.
bool sameColumns(const QStringList& a, const QStringList& b);

} // namespace bn::db::schema
