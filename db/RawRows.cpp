/*
 * Reads a result's cells by one of two routes chosen once in the constructor: SQLite's own
 * statement behind CachedStatement, or the libpq result held by the Qt driver. On the second route
 * the rows are already in memory and m_row walks them. It starts at -1, so next() must answer true
 * before a cell is read, and the statement must outlive this object, which borrows from it.
 */
#include "db/RawRows.h"

#include "db/StatementCache.h"

#include <QSqlQuery>
#include <QSqlResult>

#include <libpq-fe.h>

#include <charconv>

namespace bn::db {
namespace {

// The server's type of single-precision numbers (float4).
constexpr Oid kFloat4 = 700;

const PGresult* serverResult(const QSqlQuery& query) {
    const QVariant h = query.result() ? query.result()->handle() : QVariant();
    // The driver names the handle by libpq's structure.
    if (!h.isValid() || (qstrcmp(h.typeName(), "PGresult*") != 0 && qstrcmp(h.typeName(), "pg_result*") != 0))
        return nullptr;
    // The variant stores the pointer itself, so its data is a pointer to a pointer.
    const auto* r = *static_cast<const PGresult* const*>(h.constData());
    return r && PQresultStatus(r) == PGRES_TUPLES_OK ? r : nullptr;
}

template <typename T> T parsed(std::string_view s) {
    // The zero stays when the text is no number; from_chars expects a decimal point whatever the
    // locale.
    T v = 0;
    std::from_chars(s.data(), s.data() + s.size(), v);
    return v;
}

} // namespace

RawRows::RawRows(CachedStatement& st) : m_st(st), m_direct(st.direct()) {
    if (!m_direct && st) {
        const PGresult* r = serverResult(st.query());
        m_result = r;
        m_rows = r ? PQntuples(r) : 0;
    }
}

bool RawRows::next() {
    if (m_direct)
        return m_st.nextRow();
    if (!m_result || m_row + 1 >= m_rows)
        return false;
    ++m_row;
    return true;
}

// The server's rows have arrived before the first next(), so a read can break off midway on SQLite
// only.
bool RawRows::failed() const { return m_direct && m_st.failed(); }

bool RawRows::isNull(int column) const {
    if (m_direct)
        return m_st.columnNull(column);
    return PQgetisnull(static_cast<const PGresult*>(m_result), m_row, column);
}

std::string_view RawRows::text(int column) const {
    if (m_direct)
        return m_st.columnText(column);
    const auto* r = static_cast<const PGresult*>(m_result);
    return {PQgetvalue(r, m_row, column), static_cast<size_t>(PQgetlength(r, m_row, column))};
}

double RawRows::number(int column) const {
    if (m_direct)
        return m_st.columnDouble(column);
    return isNull(column) ? 0.0 : parsed<double>(text(column));
}

bool RawRows::single(int column) const {
    return !m_direct && m_result && PQftype(static_cast<const PGresult*>(m_result), column) == kFloat4;
}

float RawRows::singleNumber(int column) const {
    if (m_direct)
        return static_cast<float>(m_st.columnDouble(column));
    return isNull(column) ? 0.0f : parsed<float>(text(column));
}

} // namespace bn::db
