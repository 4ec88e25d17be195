/*
 * Records the plans that PostgreSQL's auto_explain sends as notices and turns them into a list of
 * table scans. The constructor loads the logger, applies the settings and installs receive() on
 * the libpq handle; receive() stores the JSON text of each plan while m_listening is set. scans()
 * parses the stored texts on demand, and wholeReads() compares the rows they read with the present
 * table sizes. m_conn stays null on another engine or after a failed start, and the destructor and
 * wholeReads() then do nothing.
 */
#include "tests/support/PlanGuard.h"

#include "base/RuntimeError.h"
#include "db/Connection.h"

#include <QHash>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QSqlDriver>
#include <libpq-fe.h>
#include <utility>

namespace bn::test {

namespace {

// The logger's settings for the guard's life; each is put back afterwards.
const char* const kSettings[] = {"auto_explain.log_min_duration = 0", "auto_explain.log_analyze = on",
                                 "auto_explain.log_timing = off", "auto_explain.log_format = json",
                                 "auto_explain.log_nested_statements = on", "auto_explain.log_level = notice",
                                 // The connection asks for warnings only.
                                 "client_min_messages = notice"};

// Cuts a setting at its first space, as RESET takes the bare name: "auto_explain.log_analyze = on"
// gives "auto_explain.log_analyze".
QString settingName(const char* setting) {
    return QString::fromLatin1(setting).section(QLatin1Char(' '), 0, 0);
}

// The scans of one plan, the steps below each step too.
void collect(const QString& statement, const QJsonObject& step, std::vector<PlanGuard::Scan>& out) {
    const QString kind = step.value(QStringLiteral("Node Type")).toString();
    const QString table = step.value(QStringLiteral("Relation Name")).toString();
    // A step never run reads nothing; the rows of one that ran are those of
    // one pass.
    if (kind.endsWith(QLatin1String("Scan")) && !table.isEmpty() &&
        step.value(QStringLiteral("Actual Loops")).toDouble() > 0) {
        const QString index = step.value(QStringLiteral("Index Name")).toString();
        // Rows dropped by a condition were read too: 5 kept and 95 removed by the filter count as
        // 100. A field the plan does not have counts as 0.
        const double read = step.value(QStringLiteral("Actual Rows")).toDouble() +
                            step.value(QStringLiteral("Rows Removed by Filter")).toDouble() +
                            step.value(QStringLiteral("Rows Removed by Index Recheck")).toDouble();
        out.push_back(
            {statement, index.isEmpty() ? kind : kind + QStringLiteral(" using ") + index, table, read});
    }
    for (const QJsonValue& below : step.value(QStringLiteral("Plans")).toArray())
        collect(statement, below.toObject(), out);
}

} // namespace

PlanGuard::PlanGuard(db::Connection& conn) {
    if (conn.engine() != db::Engine::PostgreSQL) return;
    const QVariant handle = conn.database().driver()->handle();
    // The type name is checked before the cast below, which would otherwise read some other
    // driver's handle as a PGconn pointer.
    if (!handle.isValid() ||
        (qstrcmp(handle.typeName(), "PGconn*") != 0 && qstrcmp(handle.typeName(), "pg_conn*") != 0)) {
        m_problem = QStringLiteral("no client handle of the server");
        return;
    }
    // constData() points at the pointer stored in the variant, hence the cast to a pointer to
    // PGconn* and the dereference.
    m_server = *static_cast<PGconn* const*>(handle.constData());
    try {
        conn.execute(QStringLiteral("LOAD 'auto_explain'"));
        for (const char* s : kSettings)
            conn.execute(QStringLiteral("SET ") + QString::fromLatin1(s));
    } catch (const RuntimeError& e) {
        m_problem = e.description();
        // A failure may come halfway through the list, so all the settings are reset; an error on
        // one of them does not keep the others from being tried.
        for (const char* s : kSettings) {
            try {
                conn.execute(QStringLiteral("RESET ") + settingName(s));
            } catch (const RuntimeError&) {
            }
        }
        return;
    }
    m_conn = &conn;
    // libpq hands back the receiver it replaces; it is kept for the destructor, and `this` comes
    // back as the first argument of receive().
    m_previous = PQsetNoticeReceiver(static_cast<PGconn*>(m_server), &PlanGuard::receive, this);
    m_listening = true;
}

PlanGuard::~PlanGuard() {
    if (!m_conn) return;
    // Listening stops first, so that plans logged for the RESET statements are not stored.
    m_listening = false;
    for (const char* s : kSettings) {
        try {
            m_conn->execute(QStringLiteral("RESET ") + settingName(s));
        } catch (const RuntimeError&) {
        }
    }
    PQsetNoticeReceiver(static_cast<PGconn*>(m_server), m_previous, nullptr);
}

// Static, because libpq takes a plain function pointer; the guard arrives through the void
// pointer.
void PlanGuard::receive(void* guard, const PGresult* notice) {
    auto* self = static_cast<PlanGuard*>(guard);
    if (!self->m_listening) return;
    const QString text = QString::fromUtf8(PQresultErrorField(notice, PG_DIAG_MESSAGE_PRIMARY));
    // The JSON starts at the first brace, after the "duration:" text; notices without that opening
    // or without a brace are passed over.
    const qsizetype plan = text.indexOf(QLatin1Char('{'));
    if (text.startsWith(QLatin1String("duration:")) && plan > 0) self->m_plans << text.mid(plan);
}

std::vector<PlanGuard::Scan> PlanGuard::scans() const {
    std::vector<Scan> out;
    for (const QString& text : m_plans) {
        const QJsonObject plan = QJsonDocument::fromJson(text.toUtf8()).object();
        collect(plan.value(QStringLiteral("Query Text")).toString(),
                plan.value(QStringLiteral("Plan")).toObject(), out);
    }
    return out;
}

QStringList PlanGuard::wholeReads() {
    QStringList out;
    if (!m_conn) return out;
    // The scans are copied out before the size queries below, which are run with listening off.
    const std::vector<Scan> all = scans();
    // The pages and rows of each user table read, as they are now; the
    // guard's own reads are not recorded.
    struct Size {
        qlonglong pages = 0;
        qlonglong rows = 0;
    };
    QHash<QString, Size> sizes;
    m_listening = false;
    for (const Scan& s : all) {
        if (sizes.contains(s.table)) continue;
        // A scalar query returns one value, so pages and rows come joined by a space and are split
        // here: "3 250" means 3 pages and 250 rows. The count goes through query_to_xml because
        // the table's name is known to the server only as data.
        const QStringList size =
            m_conn
                ->scalar(
                    QStringLiteral(
                        "SELECT concat(pg_relation_size(relid) / current_setting('block_size')::bigint, ' ', "
                        "(xpath('/row/n/text()', query_to_xml(format('SELECT count(*) AS n FROM %I.%I', "
                        "schemaname, relname), false, true, '')))[1]) FROM pg_stat_user_tables WHERE relname "
                        "= ?"),
                    {s.table})
                .toString()
                .split(QLatin1Char(' '));
        sizes.insert(s.table, {size.value(0).toLongLong(), size.value(1).toLongLong()});
    }
    m_listening = true;
    for (const Scan& s : all) {
        const Size size = sizes.value(s.table);
        // Multiplying by 10 keeps the tenth exact: of 1000 rows in several pages, a pass over 100
        // is reported (1000 < 1000 is false) and one over 99 is not.
        if (size.pages <= 1 || s.rowsRead * 10 < static_cast<double>(size.rows)) continue;
        out << QStringLiteral("%1 on %2 read %3 of its %4 rows in one pass, in: %5")
                   .arg(s.step, s.table)
                   .arg(s.rowsRead)
                   .arg(size.rows)
                   .arg(s.statement);
    }
    return out;
}

} // namespace bn::test
