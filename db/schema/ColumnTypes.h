#pragma once

#include "db/Connection.h"

#include <QList>
#include <QString>
#include <QStringList>

namespace bn::db::schema {

// The kinds of column the shared database holds, whatever the engine:
//   VarChar(n), Char(n)  text of at most n characters, compared without regard
//                        to case (Char is not padded: it differs from VarChar
//                        only in name)
//   Memo                 text without a width (notes)
//   Integer              32-bit whole number (the INT and LONG of the tables)
//   Real                 single-precision floating point
//   Money                exact amount with four decimals
//   Bit                  Boolean as a small integer, tested against 0
//   DateTime             date and time to the second
//   Identity             whole number the database assigns on insert
//   Other                a declared type this layer does not know (kept as is)
enum class Kind { VarChar, Char, Memo, Integer, Real, Money, Bit, DateTime, Identity, Other };

struct ColumnDef {
    QString name;
    Kind kind = Kind::Integer;
    int width = 0;
    bool notNull = false;
    // SQL text of the default value ("0", "'IT'"); empty for none.
    QString defaultSql;
    // Kind::Other: the declared type as found.
    QString rawType;

    ColumnDef required() const {
        ColumnDef c = *this;
        c.notNull = true;
        return c;
    }
    ColumnDef defaulting(const QString& sql) const {
        ColumnDef c = *this;
        c.defaultSql = sql;
        return c;
    }
    bool isText() const { return kind == Kind::VarChar || kind == Kind::Char || kind == Kind::Memo; }
};

ColumnDef varchar(const QString& name, int width);
ColumnDef fixedChar(const QString& name, int width);
ColumnDef memo(const QString& name);
ColumnDef integer(const QString& name);
ColumnDef real(const QString& name);
ColumnDef money(const QString& name);
ColumnDef bit(const QString& name);
ColumnDef dateTime(const QString& name);
ColumnDef identity(const QString& name);

struct IndexDef {
    QString name;
    QStringList columns;
    bool unique = false;
};

// A table as created: its columns in order, its key and its other indexes.
// On SQLite an identity column is the table's own key and a key of other
// columns becomes the unique index keyName; on PostgreSQL the key is the
// primary key constraint keyName.
struct TableDef {
    QString name;
    QList<ColumnDef> columns;
    QStringList key;
    QString keyName;
    QList<IndexDef> indexes;
};

// The name an index has in the database: the names that the schema reuses on
// several tables (CODICE, PrimaryKey) are made unique by the table's name.
QString indexName(const QString& table, const QString& name);
// The name of the key of a table ("CASSA_PrimaryKey").
QString defaultKeyName(const QString& table);

// A text as an SQL string literal, quotes doubled; for DDL, which takes no
// bound values.
QString quoteLiteral(const QString& text);

// A column's name as the engine wants it written (the reserved USER quoted).
QString columnName(const QString& name, Engine engine);

// The type of a column as the engine declares it: "VARCHAR(5) COLLATE NOCASE"
// on SQLite, the domain "bn_varchar_5" over citext on PostgreSQL.
QString columnTypeSql(const ColumnDef& column, Engine engine);
// A whole column definition for CREATE TABLE and ADD COLUMN. On SQLite the
// width of a text is a CHECK on its length; on PostgreSQL the domain holds it.
QString columnSql(const ColumnDef& column, Engine engine);

// The PostgreSQL domain of a text of a width ("bn_varchar_5", "bn_char_1");
// empty for the other kinds.
QString pgDomainName(const ColumnDef& column);
// Creates the text domains (and the citext extension) the columns need that
// the database does not have yet. Does nothing on SQLite.
void ensureTextTypes(Connection& conn, const QList<ColumnDef>& columns);

// The statements that create a table with its key and indexes.
QStringList createTableSql(const TableDef& table, Engine engine);
QString createIndexSql(const QString& table, const IndexDef& index);

// Reads a declared SQLite type back into a column ("VARCHAR(5)" is VarChar 5).
ColumnDef columnFromSqliteType(const QString& name, const QString& declaredType);

} // namespace bn::db::schema
