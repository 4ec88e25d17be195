/*
 * Renders table, column, key and index changes for the engine of the connection and runs them.
 * addColumns, alterColumn and setPrimaryKey first read the table as it stands, so a change already
 * in place ends without a statement. PostgreSQL gets ALTER statements; on SQLite a new definition
 * or key goes through rebuildSqlite, which reads the current shape, lets the caller edit it and
 * copies the rows into a new table. alterColumn and setPrimaryKey throw DbError for a missing
 * column before anything is altered.
 */
#include "db/schema/SchemaChanges.h"

#include "db/schema/SchemaCatalog.h"

#include <QSqlQuery>
#include <functional>

namespace bn::db::schema {
namespace {

// Needed for a constraint name read from the catalog, which may hold capitals that PostgreSQL
// would fold to lower case without the quotes. An inner quote is doubled: a"b becomes "a""b".
QString pgQuoteIdent(const QString& name) {
    QString n = name;
    n.replace(QLatin1Char('"'), QLatin1String("\"\""));
    return QLatin1Char('"') + n + QLatin1Char('"');
}

// Decides whether alterColumn has work to do. Width counts only for the two sized text kinds and
// the raw type only for Kind::Other. The default is not compared, so a column that differs in its
// default alone counts as the same.
bool sameDefinition(const ColumnDef& a, const ColumnDef& b) {
    if (a.kind != b.kind || a.notNull != b.notNull) return false;
    if (a.kind == Kind::VarChar || a.kind == Kind::Char) return a.width == b.width;
    if (a.kind == Kind::Other) return a.rawType.compare(b.rawType, Qt::CaseInsensitive) == 0;
    return true;
}

// Rebuilds a SQLite table after the edit of its shape: the rows, the other
// indexes and the identity counter carry over.
void rebuildSqlite(Connection& conn, const QString& table, const std::function<void(TableShape&)>& edit) {
    TableShape shape = describeTable(conn, table);
    if (!shape.exists()) throw DbError(adoerr::ProviderFailure, QStringLiteral("no such table: ") + table);
    // Taken before the edit, because the copy reads the old table by these names. An edit may
    // change types, nullability and key, but must not rename or remove a column.
    QStringList columnNames;
    for (const ColumnDef& c : shape.columns)
        columnNames << columnName(c.name, Engine::SQLite);
    edit(shape);

    TableDef def;
    def.name = QStringLiteral("bn_rebuild_") + table;
    def.columns = shape.columns;
    def.key = shape.primaryKey;
    def.keyName = shape.primaryKeyName.isEmpty() ? defaultKeyName(table) : shape.primaryKeyName;

    // Dropping the table drops its indexes, so their CREATE statements are saved here and run
    // again after the rename. Indexes SQLite made itself for a key have a null sql and come back
    // with the new table.
    QStringList indexSql;
    {
        // The inner block ends this query before the table is dropped: SQLite refuses DROP TABLE
        // while a read on the connection is open.
        QSqlQuery q(conn.database());
        q.setForwardOnly(true);
        conn.run(q,
                 QStringLiteral(
                     "SELECT sql FROM sqlite_master WHERE type = 'index' AND tbl_name = ? COLLATE NOCASE "
                     "AND sql IS NOT NULL"),
                 {table});
        while (q.next())
            indexSql << q.value(0).toString();
    }
    // SQLite creates sqlite_sequence only once a table uses AUTOINCREMENT; selecting from it
    // before then would fail.
    const bool hasSequence = conn.tableExists(QStringLiteral("sqlite_sequence"));
    const QVariant sequence =
        hasSequence
            ? conn.scalar(QStringLiteral("SELECT seq FROM sqlite_sequence WHERE name = ? COLLATE NOCASE"),
                          {table})
            : QVariant();

    Transaction tx(conn);
    for (const QString& sql : createTableSql(def, Engine::SQLite))
        conn.execute(sql);
    const QString list = columnNames.join(QStringLiteral(", "));
    conn.execute(QStringLiteral("INSERT INTO %1 (%2) SELECT %2 FROM %3").arg(def.name, list, table));
    conn.execute(QStringLiteral("DROP TABLE %1").arg(table));
    conn.execute(QStringLiteral("ALTER TABLE %1 RENAME TO %2").arg(def.name, table));
    for (const QString& sql : indexSql)
        conn.execute(sql);
    if (!sequence.isNull()) {
        // The copied rows set the counter to their highest id, which forgets ids given out and
        // deleted since. With 57 saved and rows up to 40, MAX(40, 57) keeps 57 and the next id is
        // 58.
        conn.execute(QStringLiteral("UPDATE sqlite_sequence SET seq = MAX(seq, ?) WHERE name = ?"),
                     {sequence, table});
        // Without a counter row the update above changed nothing, so the saved value is inserted.
        if (conn.scalar(QStringLiteral("SELECT COUNT(*) FROM sqlite_sequence WHERE name = ?"), {table})
                .toInt() == 0)
            conn.execute(QStringLiteral("INSERT INTO sqlite_sequence (name, seq) VALUES (?, ?)"),
                         {table, sequence});
    }
    tx.commit();
}

} // namespace

void createTable(Connection& conn, const TableDef& table) {
    ensureTextTypes(conn, table.columns);
    for (const QString& sql : createTableSql(table, conn.engine()))
        conn.execute(sql);
}

void addColumns(Connection& conn, const QString& table, const QList<ColumnDef>& columns) {
    const TableShape shape = describeTable(conn, table);
    QList<ColumnDef> missing;
    for (const ColumnDef& c : columns)
        if (!shape.column(c.name)) missing << c;
    if (missing.isEmpty() && shape.exists()) return;
    if (missing.isEmpty()) missing = columns; // no such table: let the engine say so
    ensureTextTypes(conn, missing);
    if (conn.engine() == Engine::PostgreSQL) {
        // One ALTER with several ADD parts brings the columns in together or not at all. SQLite
        // takes one column per statement, hence the loop below.
        QStringList parts;
        for (const ColumnDef& c : missing)
            parts << QStringLiteral("ADD ") + columnSql(c, Engine::PostgreSQL);
        conn.execute(QStringLiteral("ALTER TABLE %1 %2").arg(table, parts.join(QStringLiteral(", "))));
        return;
    }
    for (const ColumnDef& c : missing)
        conn.execute(QStringLiteral("ALTER TABLE %1 ADD COLUMN %2").arg(table, columnSql(c, Engine::SQLite)));
}

void alterColumn(Connection& conn, const QString& table, const ColumnDef& column) {
    const TableShape shape = describeTable(conn, table);
    const ColumnDef* current = shape.column(column.name);
    if (!current)
        throw DbError(adoerr::ProviderFailure,
                      QStringLiteral("no such column: %1.%2").arg(table, column.name));
    if (sameDefinition(*current, column)) return;
    if (conn.engine() == Engine::PostgreSQL) {
        ensureTextTypes(conn, {column});
        conn.execute(QStringLiteral("ALTER TABLE %1 ALTER COLUMN %2 TYPE %3, ALTER COLUMN %2 %4 NOT NULL")
                         .arg(table, column.name, columnTypeSql(column, Engine::PostgreSQL),
                              column.notNull ? QStringLiteral("SET") : QStringLiteral("DROP")));
        return;
    }
    rebuildSqlite(conn, table, [&](TableShape& s) {
        for (ColumnDef& c : s.columns)
            if (c.name.compare(column.name, Qt::CaseInsensitive) == 0) {
                // The new definition replaces the old one whole, so the table's spelling of the
                // name and, where the caller gives none, the default are put back. current points
                // into the shape read above, not into the one being edited.
                const QString keepDefault = c.defaultSql;
                c = column;
                c.name = current->name;
                if (c.defaultSql.isEmpty()) c.defaultSql = keepDefault;
            }
    });
}

void setPrimaryKey(Connection& conn, const QString& table, const QStringList& columns,
                   const QString& keyName) {
    const QString name = keyName.isEmpty() ? defaultKeyName(table) : keyName;
    const TableShape shape = describeTable(conn, table);
    if (!shape.exists()) throw DbError(adoerr::ProviderFailure, QStringLiteral("no such table: ") + table);
    // Used only for SQLite, where a key or unique index does not by itself forbid nulls.
    // PostgreSQL makes the columns not null when it adds the key.
    bool keyColumnsNotNull = true;
    for (const QString& k : columns) {
        const ColumnDef* c = shape.column(k);
        if (!c) throw DbError(adoerr::ProviderFailure, QStringLiteral("no such column: %1.%2").arg(table, k));
        keyColumnsNotNull = keyColumnsNotNull && c->notNull;
    }

    if (conn.engine() == Engine::PostgreSQL) {
        // Only the columns are compared, so a key that has the right ones keeps its present name.
        if (sameColumns(shape.primaryKey, columns)) return;
        QString sql = QStringLiteral("ALTER TABLE ") + table;
        if (!shape.primaryKeyName.isEmpty())
            sql +=
                QStringLiteral(" DROP CONSTRAINT ") + pgQuoteIdent(shape.primaryKeyName) + QLatin1Char(',');
        sql += QStringLiteral(" ADD CONSTRAINT %1 PRIMARY KEY (%2)")
                   .arg(name, columns.join(QStringLiteral(", ")));
        conn.execute(sql);
        return;
    }

    const QString identity = shape.identityColumn();
    if (identity.isEmpty()) {
        if (sameColumns(shape.primaryKey, columns) && keyColumnsNotNull) return;
        rebuildSqlite(conn, table, [&](TableShape& s) {
            s.primaryKey = columns;
            s.primaryKeyName = name;
            for (ColumnDef& c : s.columns)
                if (columns.contains(c.name, Qt::CaseInsensitive)) c.notNull = true;
        });
        return;
    }
    if (sameColumns(columns, {identity})) return;
    const IndexDef* existing = shape.index(name);
    if (existing && existing->unique && sameColumns(existing->columns, columns) && keyColumnsNotNull) return;
    Transaction tx(conn);
    // The rebuild comes before the index work because it restores the old indexes, possibly one
    // under this very name, which the DROP below then removes.
    if (!keyColumnsNotNull)
        rebuildSqlite(conn, table, [&](TableShape& s) {
            for (ColumnDef& c : s.columns)
                if (columns.contains(c.name, Qt::CaseInsensitive)) c.notNull = true;
        });
    conn.execute(QStringLiteral("DROP INDEX IF EXISTS ") + name);
    conn.execute(QStringLiteral("CREATE UNIQUE INDEX %1 ON %2 (%3)")
                     .arg(name, table, columns.join(QStringLiteral(", "))));
    tx.commit();
}

void createIndex(Connection& conn, const QString& table, const IndexDef& index) {
    conn.execute(createIndexSql(table, index));
}

void dropIndex(Connection& conn, const QString& table, const QString& name) {
    const QString index = indexName(table, name);
    // Looked up first: the server reports a missing index as a notice.
    if (conn.engine() == Engine::PostgreSQL &&
        conn.scalar(QStringLiteral("SELECT to_regclass(?)::text"), {index.toLower()}).isNull())
        return;
    conn.execute(QStringLiteral("DROP INDEX IF EXISTS ") + index);
}

} // namespace bn::db::schema
