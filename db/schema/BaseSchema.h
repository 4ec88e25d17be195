#pragma once

#include "db/Connection.h"
#include "db/schema/ColumnTypes.h"

#include <QList>
#include <QString>
#include <QStringList>
#include <QVariantList>

namespace bn::db::schema {

// Width of the base text columns whose width the data model leaves open
// (names, addresses, descriptions, captions, document texts, paths).
inline constexpr int kOpenTextWidth = 255;

// Receipt counters NUMSCO1 to NUMSCO<n> of the delivered counter row.
inline constexpr int kDeliveredRegisters = 20;

// The tables of the database the system is delivered with, as they are before
// any upgrade step: the upgrade then adds the later tables and columns.
const QList<TableDef>& baseTables();

// Rows the delivered database holds.
struct DeliveredRows {
    QString table;
    QStringList columns;
    QList<QVariantList> rows;
};
// The counter row, the units of measure and the movement reasons. A true
// Boolean is given as bool and written as each engine writes true.
const QList<DeliveredRows>& deliveredRows();

// Whether the database holds none of the delivered tables: a new, empty one.
bool isEmptyDatabase(Connection& conn);

// Fills an empty database with the delivered tables and rows, in one
// transaction taken as the upgrade takes it (two workstations cannot both do
// it). A database that is not empty once the transaction holds is left alone:
// returns false then. Throws DbError.
bool createBaseDatabase(Connection& conn, int lockWaitMs = 120000);

} // namespace bn::db::schema
