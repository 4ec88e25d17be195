#include "db/ServerPipeline.h"

#include "db/BoundValues.h"

#include <QDate>
#include <QDateTime>

#include <charconv>
#include <cstring>
#include <type_traits>
#include <cmath>

#include <libpq-fe.h>

namespace bn::db {
namespace {

// Type numbers of the server's catalogue.
constexpr Oid kBool = 16;
constexpr Oid kBytea = 17;
constexpr Oid kInt8 = 20;
constexpr Oid kInt2 = 21;
constexpr Oid kInt4 = 23;
constexpr Oid kOid = 26;
constexpr Oid kFloat4 = 700;
constexpr Oid kFloat8 = 701;
constexpr Oid kNumeric = 1700;
constexpr Oid kDate = 1082;
constexpr Oid kTimestamp = 1114;
constexpr Oid kTimestampTz = 1184;

// The text with $1, $2 ... where the "?" marks stand, and how many.
QByteArray numbered(const QString& sql, int& count) {
    return numberedMarks(sql, &count).toUtf8();
}

template <typename T> void appendNumber(QByteArray& out, T x) {
    char buf[32];
    const auto r = std::to_chars(buf, buf + sizeof buf, x);
    out.append(buf, r.ptr - buf);
}

// The text of a value (not bytes) appended to `out`.
void appendServerText(QByteArray& out, const QVariant& v, int type) {
    switch (type) {
    case QMetaType::QString: {
        // Plain ASCII is copied as it is; anything else is encoded.
        const QString& s = *static_cast<const QString*>(v.constData());
        const qsizetype from = out.size();
        out.resize(from + s.size());
        char* to = out.data() + from;
        for (const QChar c : s) {
            if (c.unicode() >= 0x80) {
                out.truncate(from);
                out.append(s.toUtf8());
                return;
            }
            *to++ = static_cast<char>(c.unicode());
        }
        return;
    }
    case QMetaType::Bool:
        out.append(v.toBool() ? '1' : '0');
        return;
    case QMetaType::Int:
        appendNumber(out, v.toInt());
        return;
    case QMetaType::LongLong:
        appendNumber(out, v.toLongLong());
        return;
    case QMetaType::Short:
        appendNumber(out, static_cast<int>(v.value<short>()));
        return;
    case QMetaType::Double: {
        const double d = v.toDouble();
        // The shortest text that reads back as the same number; the
        // server spells the values that are not numbers its own way.
        if (std::isfinite(d)) {
            appendNumber(out, d);
            return;
        }
        break;
    }
    default:
        break;
    }
    out.append(v.toString().toUtf8());
}

// A value as the server reads it: text, or raw bytes for binary data. The
// texts share one buffer: a save binds hundreds of values.
struct Bound {
    QByteArray arena;
    std::vector<QByteArray> raw; // binary data, kept as it is
    std::vector<const char*> values;
    std::vector<int> lengths;
    std::vector<int> formats;
    std::vector<Oid> types;

    explicit Bound(const QVariantList& list) {
        const size_t n = static_cast<size_t>(list.size());
        values.assign(n, nullptr);
        lengths.assign(n, 0);
        formats.assign(n, 0);
        types.assign(n, 0);
        std::vector<qsizetype> at(n, -1);
        arena.reserve(static_cast<qsizetype>(n) * 12);
        for (size_t i = 0; i < n; ++i) {
            const QVariant& v = list.at(static_cast<qsizetype>(i));
            if (v.isNull()) continue;
            const int type = v.metaType().id();
            if (type == QMetaType::QByteArray) {
                raw.push_back(v.toByteArray());
                formats[i] = 1;
                types[i] = kBytea;
                lengths[i] = static_cast<int>(raw.back().size());
                continue;
            }
            at[i] = arena.size();
            append(v, type);
            lengths[i] = static_cast<int>(arena.size() - at[i]);
            arena.append('\0');
        }
        // The buffer no longer moves.
        size_t r = 0;
        for (size_t i = 0; i < n; ++i) {
            if (formats[i]) values[i] = raw[r++].constData();
            else if (at[i] >= 0) values[i] = arena.constData() + at[i];
        }
    }
    bool binary() const { return !raw.empty(); }

private:
    void append(const QVariant& v, int type) { appendServerText(arena, v, type); }
};

// A number as the server writes it; what the plain reading does not take
// goes the general way, as before.
template <typename T> T leggiNumero(const char* text) {
    T x{};
    const char* end = text + std::strlen(text);
    if (std::from_chars(text, end, x).ec != std::errc()) {
        const QByteArray t(text);
        if constexpr (std::is_floating_point_v<T>) return static_cast<T>(t.toDouble());
        else return static_cast<T>(t.toLongLong());
    }
    return x;
}

QVariant typed(const PGresult* res, int row, int col) {
    if (PQgetisnull(res, row, col)) return QVariant();
    const char* text = PQgetvalue(res, row, col);
    switch (PQftype(res, col)) {
    case kBool: return QVariant(text[0] == 't');
    case kInt2:
    case kInt4:
    case kOid: return QVariant(static_cast<int>(leggiNumero<qlonglong>(text)));
    case kInt8: return QVariant(leggiNumero<qlonglong>(text));
    case kFloat4:
    case kFloat8:
    case kNumeric: return QVariant(leggiNumero<double>(text));
    case kDate: return QVariant(QDate::fromString(QString::fromLatin1(text), Qt::ISODate));
    case kTimestamp:
    case kTimestampTz:
        return QVariant(QDateTime::fromString(QString::fromLatin1(text).replace(QLatin1Char(' '), QLatin1Char('T')),
                                              Qt::ISODateWithMs));
    case kBytea: {
        size_t length = 0;
        unsigned char* bytes = PQunescapeBytea(reinterpret_cast<const unsigned char*>(text), &length);
        const QByteArray out(reinterpret_cast<const char*>(bytes), static_cast<qsizetype>(length));
        PQfreemem(bytes);
        return QVariant(out);
    }
    default: return QVariant(QString::fromUtf8(text));
    }
}

} // namespace

void appendServerArrayElement(QByteArray& out, const QVariant& value) {
    if (value.isNull()) {
        out.append("NULL");
        return;
    }
    out.append('"');
    const qsizetype from = out.size();
    appendServerText(out, value, value.metaType().id());
    // Quotes and backslashes are escaped where the text has them (seldom):
    // the text is written in place first.
    const qsizetype end = out.size();
    qsizetype i = from;
    while (i < end && out.at(i) != '"' && out.at(i) != '\\')
        ++i;
    if (i < end) {
        const QByteArray rest = out.mid(i);
        out.truncate(i);
        for (const char c : rest) {
            if (c == '"' || c == '\\') out.append('\\');
            out.append(c);
        }
    }
    out.append('"');
}

void appendServerArray(QByteArray& out, const QVariantList& values) {
    out.append('{');
    for (qsizetype i = 0; i < values.size(); ++i) {
        if (i > 0) out.append(',');
        appendServerArrayElement(out, values.at(i));
    }
    out.append('}');
}

ServerPipeline::ServerPipeline(int capacity) : m_capacity(capacity) {}

void ServerPipeline::reset() {
    m_order.clear();
    m_index.clear();
    m_open = false;
    m_sent.clear();
    m_added.clear();
    m_failedAt = -1;
}

bool ServerPipeline::begin(void* pgconn) {
    PGconn* c = static_cast<PGconn*>(pgconn);
    if (!c || PQstatus(c) != CONNECTION_OK || PQpipelineStatus(c) != PQ_PIPELINE_OFF || PQisBusy(c) ||
        PQtransactionStatus(c) == PQTRANS_ACTIVE)
        return false;
    if (!PQenterPipelineMode(c)) return false;
    m_open = true;
    m_sent.clear();
    m_added.clear();
    m_failedAt = -1;
    return true;
}

void ServerPipeline::send(void* pgconn, const std::vector<ServerStatement>& statements, size_t from) {
    PGconn* c = static_cast<PGconn*>(pgconn);
    for (size_t k = from; k < statements.size() && m_failedAt < 0; ++k) {
        const ServerStatement& s = statements[k];
        if (s.afterSync && k > 0) {
            if (!PQpipelineSync(c)) {
                m_failedAt = static_cast<int>(k);
                break;
            }
            m_sent.push_back({Sent::Kind::Sync});
        }
        const Bound bound(s.values);
        const int n = static_cast<int>(s.values.size());
        if (!s.keepPlan) {
            int count = 0;
            const QByteArray text = numbered(s.sql, count);
            if (!PQsendQueryParams(c, text.constData(), n, bound.types.data(), bound.values.data(),
                                   bound.lengths.data(), bound.formats.data(), 0)) {
                m_failedAt = static_cast<int>(k);
                break;
            }
            m_sent.push_back({Sent::Kind::Run, static_cast<int>(k)});
            continue;
        }
        const Plan* plan = nullptr;
        auto found = m_index.find(s.sql);
        if (found != m_index.end()) {
            m_order.splice(m_order.begin(), m_order, *found);
            plan = &*m_order.begin();
        } else {
            for (const Plan& p : m_added)
                if (p.sql == s.sql) plan = &p;
        }
        if (!plan) {
            Plan p;
            p.sql = s.sql;
            p.text = numbered(s.sql, p.params);
            p.name = "bn_p" + QByteArray::number(++m_next);
            m_added.push_back(std::move(p));
            plan = &m_added.back();
            // Bytes are bound raw: the plan must expect them so.
            if (!PQsendPrepare(c, plan->name.constData(), plan->text.constData(), n,
                               bound.binary() ? bound.types.data() : nullptr)) {
                m_failedAt = static_cast<int>(k);
                break;
            }
            m_sent.push_back({Sent::Kind::Prepare, static_cast<int>(k), plan});
        }
        if (!PQsendQueryPrepared(c, plan->name.constData(), n, bound.values.data(), bound.lengths.data(),
                                 bound.formats.data(), 0)) {
            m_failedAt = static_cast<int>(k);
            break;
        }
        m_sent.push_back({Sent::Kind::Run, static_cast<int>(k)});
    }
}

bool ServerPipeline::sendAhead(void* pgconn, const std::vector<ServerStatement>& statements, size_t from) {
    if (!m_open && !begin(pgconn)) return false;
    send(pgconn, statements, from);
    // Out now, so that the server works while the caller goes on; a
    // failure shows when the answers are read.
    PQflush(static_cast<PGconn*>(pgconn));
    return true;
}

bool ServerPipeline::run(void* pgconn, const std::vector<ServerStatement>& statements,
                         std::vector<ServerOutcome>& outcomes, size_t sentAhead) {
    PGconn* c = static_cast<PGconn*>(pgconn);
    outcomes.assign(statements.size(), ServerOutcome{});
    if (!m_open) {
        if (statements.empty()) return true;
        if (!begin(pgconn)) return false;
        sentAhead = 0;
    }
    send(pgconn, statements, sentAhead);
    m_open = false;
    std::vector<Sent> sent = std::move(m_sent);
    std::list<Plan> added = std::move(m_added); // prepared in this batch, kept once the server confirms
    m_sent.clear();
    m_added.clear();
    int failedAt = m_failedAt;
    QString sendError;
    auto fail = [&](int k) {
        sendError = QString::fromUtf8(PQerrorMessage(c)).trimmed();
        for (size_t i = static_cast<size_t>(k); i < statements.size(); ++i) {
            outcomes[i].state = ServerOutcome::State::Failed;
            outcomes[i].message = sendError;
            outcomes[i].sqlState = QStringLiteral("08006");
        }
    };
    // Plans over the limit go after everything else; a refusal there (an
    // aborted transaction) only leaves one plan behind on the server.
    while (failedAt < 0 && static_cast<int>(m_order.size() + added.size()) > m_capacity && !m_order.empty()) {
        const QByteArray drop = "DEALLOCATE " + m_order.back().name;
        m_index.remove(m_order.back().sql);
        m_order.pop_back();
        if (!PQpipelineSync(c)) {
            failedAt = static_cast<int>(statements.size());
            break;
        }
        sent.push_back({Sent::Kind::Sync});
        if (!PQsendQueryParams(c, drop.constData(), 0, nullptr, nullptr, nullptr, nullptr, 0)) {
            failedAt = static_cast<int>(statements.size());
            break;
        }
        sent.push_back({Sent::Kind::Deallocate});
    }
    if (failedAt >= 0) fail(failedAt);
    const bool synced = PQpipelineSync(c) != 0;
    if (synced) sent.push_back({Sent::Kind::Sync});

    // The answers, in the order of what was sent.
    for (const Sent& item : sent) {
        if (item.kind == Sent::Kind::Sync) {
            // The end of a segment.
            for (int i = 0; i < 3; ++i) {
                PGresult* res = PQgetResult(c);
                const bool sync = res && PQresultStatus(res) == PGRES_PIPELINE_SYNC;
                PQclear(res);
                if (sync) break;
            }
            continue;
        }
        ServerOutcome* out = item.statement >= 0 ? &outcomes[static_cast<size_t>(item.statement)] : nullptr;
        bool first = true;
        while (PGresult* res = PQgetResult(c)) {
            const ExecStatusType st = PQresultStatus(res);
            if (first && out && (item.kind == Sent::Kind::Run || st == PGRES_FATAL_ERROR)) {
                if (st == PGRES_TUPLES_OK || st == PGRES_COMMAND_OK) {
                    out->state = ServerOutcome::State::Ran;
                    out->command = QString::fromLatin1(PQcmdStatus(res));
                    if (st == PGRES_TUPLES_OK) {
                        const int rows = PQntuples(res);
                        out->rows = rows;
                        const int cols = PQnfields(res);
                        if (statements[static_cast<size_t>(item.statement)].keepRows) {
                            for (int k = 0; k < cols; ++k) out->columns << QString::fromUtf8(PQfname(res, k));
                            out->table.reserve(static_cast<size_t>(rows));
                            for (int r = 0; r < rows; ++r) {
                                QVariantList row;
                                row.reserve(cols);
                                for (int k = 0; k < cols; ++k) row << typed(res, r, k);
                                if (cols > 0) out->firstColumn << row.front();
                                out->table.push_back(std::move(row));
                            }
                        } else if (cols > 0) {
                            for (int r = 0; r < rows; ++r) out->firstColumn << typed(res, r, 0);
                        }
                    } else {
                        out->rows = QByteArray(PQcmdTuples(res)).toLongLong();
                    }
                } else if (st == PGRES_FATAL_ERROR) {
                    out->state = ServerOutcome::State::Failed;
                    out->sqlState = QString::fromLatin1(PQresultErrorField(res, PG_DIAG_SQLSTATE));
                    out->message = QString::fromUtf8(PQresultErrorMessage(res));
                } else if (out->state != ServerOutcome::State::Failed) {
                    out->state = ServerOutcome::State::Skipped;
                }
                first = false;
            }
            if (item.kind == Sent::Kind::Prepare && st == PGRES_COMMAND_OK) {
                for (Plan& p : added) {
                    if (&p != item.plan) continue;
                    m_order.push_front(p);
                    m_index.insert(p.sql, m_order.begin());
                }
            }
            PQclear(res);
        }
    }
    if (!PQexitPipelineMode(c)) {
        // Something was left unread (a broken connection): read it away.
        for (int i = 0; i < 1000 && PQpipelineStatus(c) != PQ_PIPELINE_OFF; ++i) {
            if (PGresult* res = PQgetResult(c))
                PQclear(res);
            else if (PQexitPipelineMode(c))
                break;
        }
    }
    // A plan the server no longer has, or whose rows changed shape, is made
    // again at its next use.
    for (size_t k = 0; k < statements.size(); ++k) {
        const ServerOutcome& o = outcomes[k];
        if (o.state == ServerOutcome::State::Failed &&
            (o.sqlState == QLatin1String("26000") || o.sqlState == QLatin1String("0A000"))) {
            auto found = m_index.find(statements[k].sql);
            if (found != m_index.end()) {
                m_order.erase(*found);
                m_index.erase(found);
            }
        }
    }
    if (!synced && failedAt < 0) fail(0);
    return true;
}

} // namespace bn::db
