/*
 * Reads the live database's catalogue and turns each table into one engine-neutral shape of
 * columns, key and indexes, so that SQLite and PostgreSQL tables can be compared alike.
 * describeTable picks the reader for the connection's engine; both readers fetch their catalogue
 * rows through one helper and map the declared types back to Kind. The helpers on the finished
 * shape then hide what still differs: names are matched without regard to case, and a key that
 * SQLite holds as a unique index is given back as the key. Nothing is cached, so every call
 * queries the catalogue again.
 */
#include "db/schema/SchemaCatalog.h"

#include <QRegularExpression>
#include <QSqlQuery>

namespace bn::db::schema {
namespace {

// Collects the whole result before returning, so a caller can run another query inside its loop
// over the rows. The columns argument must match the select list, since callers index each row by
// position.
QList<QVariantList> rows(Connection& conn, const QString& sql, const QVariantList& params, int columns) {
    QSqlQuery q(conn.database());
    // Forward-only has to be set before the query runs to take effect.
    q.setForwardOnly(true);
    conn.run(q, sql, params);
    QList<QVariantList> out;
    while (q.next()) {
        QVariantList row;
        for (int i = 0; i < columns; ++i)
            row << q.value(i);
        out << row;
    }
    return out;
}

// A default as the catalog gives it, without the casts the server adds
// ("'IT'::bn_varchar_2" is "'IT'").
QString plainDefault(const QString& text) {
    // Anchored at the end of the text, so each turn of the loop removes the last cast only:
    // "'IT'::text::bn_varchar_2" becomes "'IT'::text", then "'IT'".
    static const QRegularExpression cast(QStringLiteral("::[A-Za-z_][A-Za-z0-9_ .\"()]*$"));
    QString t = text.trimmed();
    while (true) {
        const QRegularExpressionMatch m = cast.match(t);
        if (!m.hasMatch()) break;
        t.truncate(m.capturedStart());
        t = t.trimmed();
    }
    // One enclosing pair of brackets goes too, once the casts are off: "(-1)::integer" becomes
    // "(-1)", then "-1".
    if (t.size() > 2 && t.startsWith(QLatin1Char('(')) && t.endsWith(QLatin1Char(')')))
        t = t.mid(1, t.size() - 2);
    return t;
}

TableShape describeSqlite(Connection& conn, const QString& table) {
    TableShape shape;
    shape.name = table;
    const QString createSql =
        conn.scalar(QStringLiteral(
                        "SELECT sql FROM sqlite_master WHERE type = 'table' AND name = ? COLLATE NOCASE"),
                    {table})
            .toString();
    const bool autoincrement = createSql.contains(QLatin1String("AUTOINCREMENT"), Qt::CaseInsensitive);
    static const QRegularExpression keyName(QStringLiteral("CONSTRAINT\\s+(\\w+)\\s+PRIMARY\\s+KEY"),
                                            QRegularExpression::CaseInsensitiveOption);
    const QRegularExpressionMatch km = keyName.match(createSql);
    if (km.hasMatch()) shape.primaryKeyName = km.captured(1);

    QList<QPair<int, QString>> keyParts;
    const auto cols =
        rows(conn,
             QStringLiteral("SELECT name, type, \"notnull\", dflt_value, pk FROM pragma_table_info(?) "
                            "ORDER BY cid"),
             {table}, 5);
    // Counted before the columns are built, because a column can be the identity only if it is the
    // whole key.
    int keyCount = 0;
    for (const QVariantList& r : cols)
        if (r[4].toInt() > 0) ++keyCount;
    for (const QVariantList& r : cols) {
        ColumnDef c = columnFromSqliteType(r[0].toString(), r[1].toString());
        c.notNull = r[2].toInt() != 0;
        c.defaultSql = r[3].isNull() ? QString() : r[3].toString();
        // pk is 0 outside the key, otherwise the column's place in it, counted from 1.
        const int pk = r[4].toInt();
        if (pk > 0) {
            keyParts << qMakePair(pk, c.name);
            if (keyCount == 1 && autoincrement &&
                r[1].toString().compare(QLatin1String("INTEGER"), Qt::CaseInsensitive) == 0) {
                c.kind = Kind::Identity;
                // SQLite reports notnull as 0 for a key column declared without NOT NULL, though
                // such a column never holds a null.
                c.notNull = true;
            }
        }
        shape.columns << c;
    }
    // Key order can differ from column order: for columns A, B with PRIMARY KEY (B, A) the parts
    // arrive as (2, A), (1, B) and are sorted to B, A.
    std::sort(keyParts.begin(), keyParts.end());
    for (const auto& p : keyParts)
        shape.primaryKey << p.second;

    const auto indexes =
        rows(conn, QStringLiteral("SELECT name, \"unique\", origin FROM pragma_index_list(?) ORDER BY name"),
             {table}, 3);
    for (const QVariantList& r : indexes) {
        // The index SQLite makes for the primary key repeats what primaryKey already holds.
        if (r[2].toString() == QLatin1String("pk")) continue;
        IndexDef index;
        index.name = r[0].toString();
        index.unique = r[1].toInt() != 0;
        for (const QVariantList& c :
             rows(conn, QStringLiteral("SELECT name FROM pragma_index_info(?) ORDER BY seqno"), {index.name},
                  1))
            index.columns << c[0].toString();
        shape.indexes << index;
    }
    return shape;
}

// The order of the tests matters. An identity column also has an ordinary integer type, so it is
// tested first; a text domain is known by its name, "bn_varchar_5" giving VarChar of width 5;
// citext counts as Memo only without a domain. A numeric is Money only as numeric(19,4), and what
// fits nothing becomes Other with its type or domain name kept.
ColumnDef columnFromPostgres(const QVariantList& r) {
    // name, data_type, domain_name, udt_name, is_nullable, column_default,
    // is_identity, numeric_precision, numeric_scale
    ColumnDef c;
    c.name = r[0].toString();
    const QString type = r[1].toString();
    const QString domain = r[2].toString();
    static const QRegularExpression textDomain(QStringLiteral("^bn_(varchar|char)_(\\d+)$"));
    const QRegularExpressionMatch m = textDomain.match(domain);
    if (r[6].toString() == QLatin1String("YES")) {
        c.kind = Kind::Identity;
    } else if (m.hasMatch()) {
        c.kind = m.captured(1) == QLatin1String("char") ? Kind::Char : Kind::VarChar;
        c.width = m.captured(2).toInt();
    } else if (domain.isEmpty() && r[3].toString() == QLatin1String("citext")) {
        c.kind = Kind::Memo;
    } else if (type == QLatin1String("integer")) {
        c.kind = Kind::Integer;
    } else if (type == QLatin1String("real")) {
        c.kind = Kind::Real;
    } else if (type == QLatin1String("numeric") && r[7].toInt() == 19 && r[8].toInt() == 4) {
        c.kind = Kind::Money;
    } else if (type == QLatin1String("smallint")) {
        c.kind = Kind::Bit;
    } else if (type == QLatin1String("timestamp without time zone")) {
        c.kind = Kind::DateTime;
    } else {
        c.kind = Kind::Other;
        c.rawType = domain.isEmpty() ? type : domain;
    }
    c.notNull = r[4].toString() == QLatin1String("NO");
    if (c.kind != Kind::Identity && !r[5].isNull()) c.defaultSql = plainDefault(r[5].toString());
    return c;
}

TableShape describePostgres(Connection& conn, const QString& table) {
    TableShape shape;
    shape.name = table;
    // Unquoted names are stored in lower case, and the comparison with table_name is exact. The
    // shape keeps the name as the caller wrote it.
    const QString lower = table.toLower();
    for (const QVariantList& r :
         rows(conn,
              QStringLiteral(
                  "SELECT column_name, data_type, domain_name, udt_name, is_nullable, column_default, "
                  "is_identity, numeric_precision, numeric_scale FROM information_schema.columns "
                  "WHERE table_schema = current_schema() AND table_name = ? ORDER BY ordinal_position"),
              {lower}, 9))
        shape.columns << columnFromPostgres(r);
    // Stops here because to_regclass looks along the whole search path: without this, a table of
    // the same name in another schema could lend its key and indexes.
    if (shape.columns.isEmpty()) return shape;

    for (const QVariantList& r :
         rows(conn,
              QStringLiteral("SELECT c.conname, a.attname FROM pg_constraint c "
                             "CROSS JOIN LATERAL unnest(c.conkey) WITH ORDINALITY AS k(attnum, ord) "
                             "JOIN pg_attribute a ON a.attrelid = c.conrelid AND a.attnum = k.attnum "
                             "WHERE c.conrelid = to_regclass(?) AND c.contype = 'p' ORDER BY k.ord"),
              {lower}, 2)) {
        shape.primaryKeyName = r[0].toString();
        shape.primaryKey << r[1].toString();
    }

    // An index over expressions is a search aid of the server alone (the
    // embedded engine has its own or none), not part of the table's shape;
    // its plain columns alone would read as a different index.
    const auto indexRows = rows(
        conn,
        QStringLiteral("SELECT ic.relname, i.indisunique, a.attname FROM pg_index i "
                       "JOIN pg_class ic ON ic.oid = i.indexrelid "
                       "CROSS JOIN LATERAL unnest(i.indkey::int2[]) WITH ORDINALITY AS k(attnum, ord) "
                       "JOIN pg_attribute a ON a.attrelid = i.indrelid AND a.attnum = k.attnum "
                       "WHERE i.indrelid = to_regclass(?) AND NOT i.indisprimary AND i.indexprs IS NULL "
                       "ORDER BY ic.relname, k.ord"),
        {lower}, 3);
    // The rows come sorted by index name and then position, one for each column, so a change of
    // name starts a new index.
    for (const QVariantList& r : indexRows) {
        const QString name = r[0].toString();
        if (shape.indexes.isEmpty() || shape.indexes.last().name != name) {
            IndexDef index;
            index.name = name;
            index.unique = r[1].toBool();
            shape.indexes << index;
        }
        shape.indexes.last().columns << r[2].toString();
    }
    return shape;
}

} // namespace

// The pointer leads into this shape's own list, so it holds only while the shape lives and its
// columns are unchanged; null when there is no such column.
const ColumnDef* TableShape::column(const QString& name) const {
    for (const ColumnDef& c : columns)
        if (c.name.compare(name, Qt::CaseInsensitive) == 0) return &c;
    return nullptr;
}

const IndexDef* TableShape::index(const QString& name) const {
    for (const IndexDef& i : indexes)
        if (i.name.compare(name, Qt::CaseInsensitive) == 0) return &i;
    return nullptr;
}

QString TableShape::identityColumn() const {
    for (const ColumnDef& c : columns)
        if (c.kind == Kind::Identity) return c.name;
    return QString();
}

TableShape describeTable(Connection& conn, const QString& table) {
    return conn.engine() == Engine::PostgreSQL ? describePostgres(conn, table) : describeSqlite(conn, table);
}

// With an identity column, SQLite's primary key is that column, and the key the table was defined
// with is the unique index under the default key name, such as "CASSA_PrimaryKey". On PostgreSQL
// the primary key's index is not among the shape's indexes, so the constraint's own columns are
// returned.
QStringList declaredKey(const TableShape& shape) {
    if (!shape.identityColumn().isEmpty()) {
        const IndexDef* keyIndex = shape.index(defaultKeyName(shape.name));
        if (keyIndex && keyIndex->unique) return keyIndex->columns;
    }
    return shape.primaryKey;
}

// Leaves out the index in which declaredKey looks for the key, so that a key is not also listed as
// an ordinary index.
QList<IndexDef> otherIndexes(const TableShape& shape) {
    QList<IndexDef> out;
    const bool keyIndex = !shape.identityColumn().isEmpty();
    for (const IndexDef& i : shape.indexes)
        if (!(keyIndex && i.name.compare(defaultKeyName(shape.name), Qt::CaseInsensitive) == 0)) out << i;
    return out;
}

QStringList listTables(Connection& conn) {
    const QString sql =
        conn.engine() == Engine::PostgreSQL
            ? QStringLiteral(
                  "SELECT table_name FROM information_schema.tables WHERE table_schema = current_schema() "
                  "AND table_type = 'BASE TABLE'")
            : QStringLiteral(
                  // Full-text tables and their own tables are search indexes, not data.
                  "SELECT name FROM pragma_table_list WHERE schema = 'main' AND type = 'table' AND name NOT LIKE "
                  "'sqlite\\_%' ESCAPE '\\'");
    QStringList out;
    // PostgreSQL gives lower-case names and SQLite the declared spelling; folding before the sort
    // makes names and order agree on both.
    for (const QVariantList& r : rows(conn, sql, {}, 1))
        out << r[0].toString().toUpper();
    out.sort();
    return out;
}

// False as soon as one column is missing; an empty list leaves the answer to whether the table
// exists.
bool columnsExist(Connection& conn, const QString& table, const QStringList& columns) {
    const TableShape shape = describeTable(conn, table);
    for (const QString& c : columns)
        if (!shape.column(c)) return false;
    return shape.exists();
}

// Position counts, since an index on (A, B) serves other lookups than one on (B, A); case does
// not, so "CA_ID" equals "ca_id".
bool sameColumns(const QStringList& a, const QStringList& b) {
    if (a.size() != b.size()) return false;
    for (int i = 0; i < a.size(); ++i)
        if (a[i].compare(b[i], Qt::CaseInsensitive) != 0) return false;
    return true;
}

} // namespace bn::db::schema
