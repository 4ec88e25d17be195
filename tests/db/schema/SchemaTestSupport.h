#pragma once

#include "db/Connection.h"
#include "db/schema/AggiornaDatabase.h"
#include "db/schema/SchemaCatalog.h"

#include <QSqlQuery>
#include <QSqlRecord>
#include <QStringList>
#include <gtest/gtest.h>

// Failure messages show texts as texts.
inline std::ostream& operator<<(std::ostream& os, const QString& s) {
    return os << s.toStdString();
}
inline void PrintTo(const QString& s, std::ostream* os) {
    *os << '"' << s.toStdString() << '"';
}

namespace bn::test {

// Records what the upgrade shows while it runs.
struct NoticeLog {
    QStringList shown;
    int closed = 0;
};

inline db::UpgradeContext upgradeContext(const QString& codPV, NoticeLog* log = nullptr) {
    db::UpgradeContext ctx;
    ctx.codPV = codPV;
    if (log) {
        ctx.showNotice = [log](const QString& text) { log->shown << text; };
        ctx.closeNotice = [log] { ++log->closed; };
    }
    return ctx;
}

// The rows of a query, each as its values' texts joined by "|" (null as
// "<null>"), in the order the query gives them.
inline QStringList queryRows(db::Connection& conn, const QString& sql, const QVariantList& params = {}) {
    QSqlQuery q(conn.database());
    q.setForwardOnly(true);
    conn.run(q, sql, params);
    QStringList out;
    while (q.next()) {
        QStringList values;
        for (int i = 0; i < q.record().count(); ++i)
            values << (q.value(i).isNull() ? QStringLiteral("<null>") : q.value(i).toString());
        out << values.join(QLatin1Char('|'));
    }
    return out;
}

inline QString kindText(const db::schema::ColumnDef& c) {
    using db::schema::Kind;
    switch (c.kind) {
    case Kind::VarChar:
        return QStringLiteral("vc%1").arg(c.width);
    case Kind::Char:
        return QStringLiteral("ch%1").arg(c.width);
    case Kind::Memo:
        return QStringLiteral("memo");
    case Kind::Integer:
        return QStringLiteral("int");
    case Kind::Real:
        return QStringLiteral("real");
    case Kind::Money:
        return QStringLiteral("money");
    case Kind::Bit:
        return QStringLiteral("bit");
    case Kind::DateTime:
        return QStringLiteral("dt");
    case Kind::Identity:
        return QStringLiteral("id");
    case Kind::Other:
        return QStringLiteral("other:") + c.rawType;
    }
    return QString();
}

// A column as "NAME:kind[!][=default]", the form the expectations use.
inline QString columnText(const db::schema::ColumnDef& c) {
    QString t = c.name.toUpper() + QLatin1Char(':') + kindText(c);
    if (c.notNull && c.kind != db::schema::Kind::Identity) t += QLatin1Char('!');
    if (!c.defaultSql.isEmpty()) t += QLatin1Char('=') + c.defaultSql;
    return t;
}

// A table's shape as text: columns, the declared key and the other indexes.
inline QStringList shapeText(db::Connection& conn, const QString& table) {
    const db::schema::TableShape shape = db::schema::describeTable(conn, table);
    QStringList out;
    QStringList cols;
    for (const auto& c : shape.columns)
        cols << columnText(c);
    out << cols.join(QLatin1Char(' '));
    out << QStringLiteral("key ") + db::schema::declaredKey(shape).join(QLatin1Char(',')).toUpper();
    QStringList indexes;
    for (const auto& i : db::schema::otherIndexes(shape))
        indexes << QStringLiteral("%1%2(%3)")
                       .arg(i.name.toUpper(), i.unique ? QStringLiteral(" unique") : QString(),
                            i.columns.join(QLatin1Char(',')).toUpper());
    indexes.sort();
    out << QStringLiteral("indexes ") + indexes.join(QLatin1Char(' '));
    return out;
}

// Every table's shape and rows (sorted): two snapshots are equal when the
// database did not change.
inline QStringList snapshot(db::Connection& conn) {
    QStringList out;
    for (const QString& t : db::schema::listTables(conn)) {
        out << QStringLiteral("table ") + t;
        out << shapeText(conn, t);
        QStringList rows = queryRows(conn, QStringLiteral("SELECT * FROM ") + t);
        rows.sort();
        out << rows;
    }
    return out;
}

} // namespace bn::test
