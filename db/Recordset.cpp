/*
 * Gives a cursor over a query's rows, with edits written back as generated INSERT, UPDATE and
 * DELETE statements. open() runs the statement or takes rows read ahead; fetchTo() then moves rows
 * through fromEngine() into a cache that starts at position m_base, while m_pos is the cursor.
 * Edits gather in m_pending and m_changed under the state m_edit, and a move to another row writes
 * them first. requireUpdatable() must have found the table and its keys before pendingWrite()
 * builds the statement, and stored() brings the cache in line after the write.
 */
#include "db/Recordset.h"

#include "base/VbFormat.h"
#include "db/Connection.h"

#include <QRegularExpression>
#include <QSqlField>
#include <QSqlQuery>
#include <QSqlRecord>
#include <QSqlResult>

#include <sqlite3.h>

#include <algorithm>
#include <limits>

namespace bn::db {
namespace {

const QString kStoredDateTime = QStringLiteral("yyyy-MM-dd HH:mm:ss");

DbError noCurrentRecord() {
    return DbError(adoerr::NoCurrentRecord,
                   QStringLiteral("BOF o EOF è True oppure il record corrente è stato eliminato."));
}

DbError closedRecordset() {
    return DbError(adoerr::ObjectClosed, QStringLiteral("Operazione non consentita se l'oggetto è chiuso."));
}

// The digits of text[from, from + n) as a number; -1 when one is not a digit.
int digitsAt(const QString& text, qsizetype from, qsizetype n) {
    int v = 0;
    for (qsizetype i = from; i < from + n; ++i) {
        const char16_t c = text.at(i).unicode();
        if (c < u'0' || c > u'9')
            return -1;
        v = v * 10 + (c - u'0');
    }
    return v;
}

// DATE and TIMESTAMP match as prefixes, so DATETIME counts too, while TIME must match whole.
// SQLite gives no declared type for a computed column, whose text therefore stays text.
bool isDateTypeName(const char* decl) {
    if (!decl)
        return false;
    const QByteArray t = QByteArray(decl).toUpper();
    return t.startsWith("DATE") || t.startsWith("TIMESTAMP") || t == "TIME";
}

// Values kept in the row cache have the types a read gives back.
QVariant normalized(const QVariant& v) {
    if (v.isNull())
        return QVariant();
    const int type = v.metaType().id();
    // Currency goes into the cache as a double, a boolean as 1 or 0 and a date as its midnight, so
    // a field reads the same before and after it is written.
    if (type == qMetaTypeId<Currency>())
        return v.value<Currency>().toDouble();
    if (type == QMetaType::Bool)
        return v.toBool() ? 1 : 0;
    if (type == QMetaType::QDate)
        return QDateTime(v.toDate(), QTime(0, 0));
    return v;
}

// The provider reports a refused row write as a multiple-step failure.
DbError refusedRowWrite(Connection& conn, const DbError& e) {
    // An error that already has a more precise number passes unchanged. Otherwise the connection's
    // last error is renumbered too, so that it agrees with the one thrown.
    if (e.number() != adoerr::ProviderFailure)
        return e;
    if (!conn.errors().isEmpty())
        conn.errors().last().number = adoerr::MultipleStep;
    return DbError(adoerr::MultipleStep, e.description(), e.sqlState());
}

CachedStatement runUpdate(Connection& conn, const QString& sql, const QVariantList& params) {
    try {
        return conn.runCached(sql, params);
    } catch (const DbError& e) {
        throw refusedRowWrite(conn, e);
    }
}

} // namespace

QDateTime storedDateTime(const QString& text) {
    // The stored form read digit by digit: the general parser costs tens of
    // microseconds a value, most of the time of a long list's read. Anything
    // else, and any value it would not take as it stands, goes to it.
    if (text.size() == 19 && text.at(4) == u'-' && text.at(7) == u'-' && text.at(10) == u' ' &&
        text.at(13) == u':' && text.at(16) == u':') {
        // For "2024-03-05 10:20:30" the six numbers are 2024, 3, 5, 10, 20 and 30; a part with a
        // character that is no digit gives -1.
        const int y = digitsAt(text, 0, 4), mo = digitsAt(text, 5, 2), d = digitsAt(text, 8, 2);
        const int h = digitsAt(text, 11, 2), mi = digitsAt(text, 14, 2), s = digitsAt(text, 17, 2);
        const QDate date(y, mo, d);
        const QTime time(h, mi, s);
        // The signs are checked apart from the date's validity because Qt accepts negative years,
        // and a year read as -1 could pass for a real one.
        if (y >= 0 && mo >= 0 && d >= 0 && h >= 0 && mi >= 0 && s >= 0 && date.isValid() && time.isValid()) {
            QDateTime r(date, time);
            // A local time skipped when the clocks go forward can come back moved or invalid; such
            // a value is left to the general parser.
            if (r.isValid() && r.date() == date && r.time() == time)
                return r;
        }
    }
    const QDateTime d = QDateTime::fromString(text, kStoredDateTime);
    return d.isValid() ? d : QDateTime::fromString(text, Qt::ISODate);
}

Recordset::Recordset() = default;

Recordset::~Recordset() { close(); }

// Drops the rows, the edit and the connection, but does not leave the connection's list of
// recordsets: close() does that first, while m_conn is still set. The column names stay until
// close() clears them.
void Recordset::detach() {
    m_query.reset();
    m_rows.clear();
    m_deleted.clear();
    m_open = false;
    m_exhausted = true;
    m_edit = Edit::None;
    m_conn = nullptr;
}

void Recordset::close() {
    if (m_conn) {
        // The connection keeps plain pointers to its recordsets; one left here after the
        // destructor would point at freed memory.
        auto& list = m_conn->m_recordsets;
        list.erase(std::remove(list.begin(), list.end(), this), list.end());
    }
    detach();
    m_columns.clear();
    m_asked.clear();
    m_dateColumns.clear();
    m_table.clear();
    m_keys.clear();
}

void Recordset::open(const QString& sql, Connection& conn, int cursorType, int lockType,
                     const QVariantList& params) {
    // Closing first takes this recordset off the old connection's list, so that reopening does not
    // enter it twice. If the statement then fails, the recordset is left closed.
    close();
    const bool readOnly = lockType == locktype::Unspecified || lockType == locktype::ReadOnly;
    // Rows read ahead, with other statements, in the same round trip; or the
    // statement run now.
    QStringList columns;
    std::vector<QVariantList> rows;
    // takePrefetched is asked only when the connection has something read ahead, waiting or in
    // flight; otherwise the statement runs at once.
    const bool readAhead = (!conn.m_prefetched.empty() || !conn.m_pending.empty() || !conn.m_inFlight.empty()) &&
                           conn.takePrefetched(sql, params, columns, rows);
    CachedStatement query = readAhead ? CachedStatement() : conn.runRead(sql, params);

    m_sql = sql;
    m_params = params;
    m_conn = &conn;
    conn.m_recordsets.push_back(this);
    m_forwardOnly = cursorType == cursortype::Unspecified || cursorType == cursortype::ForwardOnly;
    m_readOnly = readOnly;
    m_pos = 0;
    m_base = 0;
    m_open = true;
    if (readAhead) {
        m_columns = columns;
        // Rows read ahead come without declared column types, so no text is parsed as a date here;
        // a value that is already a QDate still becomes a date with time.
        m_dateColumns.assign(static_cast<size_t>(columns.size()), false);
        for (QVariantList& row : rows) {
            for (qsizetype i = 0; i < row.size(); ++i)
                row[i] = fromEngine(static_cast<int>(i), row.at(i));
            m_rows.push_back(std::move(row));
            m_deleted.push_back(false);
        }
        // The rows are complete and m_query is empty: marking the end keeps fetchTo() from looking
        // for more.
        m_exhausted = true;
        return;
    }
    if (query.direct()) {
        m_columns = query.columnNames();
        m_dateColumns = query.dateColumns();
        m_query = std::move(query);
        m_exhausted = false;
        // The highest index is out of reach, so fetchTo() runs until the rows end and then lets
        // the statement go.
        if (!m_forwardOnly || !m_readOnly)
            fetchTo(std::numeric_limits<int64_t>::max());
        return;
    }
    if (!query->isSelect()) {
        // A statement that returns no rows leaves an empty recordset.
        m_exhausted = true;
        return;
    }
    const QSqlRecord rec = query->record();
    // The declared types come from SQLite's own statement. Where its handle cannot be had, the
    // pointer stays null and no column counts as a date.
    sqlite3_stmt* stmt = nullptr;
    if (conn.engine() == Engine::SQLite) {
        const QVariant h = query->result()->handle();
        if (h.isValid() && qstrcmp(h.typeName(), "sqlite3_stmt*") == 0)
            stmt = *static_cast<sqlite3_stmt* const*>(h.constData());
    }
    for (int i = 0; i < rec.count(); ++i) {
        m_columns << rec.fieldName(i);
        m_dateColumns.push_back(stmt ? isDateTypeName(sqlite3_column_decltype(stmt, i)) : false);
    }
    m_query = std::move(query);
    m_exhausted = false;
    // A scrollable or updatable recordset reads its rows at once: on the
    // embedded engine a statement left open keeps an old snapshot, and the
    // connection could then not write what another one changed meanwhile.
    if (!m_forwardOnly || !m_readOnly)
        fetchTo(std::numeric_limits<int64_t>::max());
}

// Turns an engine's value into the form the cache keeps: null as an invalid variant, a date as its
// midnight, and text as a date with time only in a column declared so.
QVariant Recordset::fromEngine(int column, const QVariant& v) const {
    if (v.isNull())
        return QVariant();
    const int type = v.metaType().id();
    if (type == QMetaType::QDate)
        return QDateTime(v.toDate(), QTime(0, 0));
    if (type == QMetaType::QString && column < static_cast<int>(m_dateColumns.size()) && m_dateColumns[column]) {
        // The type was checked just above, so the string can be read in place without a copy. Text
        // that is no date falls through and is returned as it is.
        const QDateTime d = storedDateTime(*static_cast<const QString*>(v.constData()));
        if (d.isValid())
            return d;
    }
    return v;
}

// Reads ahead until the row at `index` is cached and tells whether it is there. With m_base 5 and
// one row held, index 5 is true at once, index 6 reads one more row, and index 4 is false because
// that row has been dropped.
bool Recordset::fetchTo(int64_t index) const {
    if (index < m_base)
        return false;
    while (m_base + static_cast<int64_t>(m_rows.size()) <= index && !m_exhausted) {
        const bool direct = m_query.direct();
        if (m_query && (direct ? m_query.nextRow() : m_query->next())) {
            QVariantList row;
            row.reserve(m_columns.size());
            for (int i = 0; i < m_columns.size(); ++i)
                row << fromEngine(i, direct ? m_query.column(i) : m_query->value(i));
            m_rows.push_back(std::move(row));
            m_deleted.push_back(false);
        } else {
            m_exhausted = true;
            // Letting the statement go at the last row keeps a finished read from holding it open.
            m_query.reset();
        }
    }
    return index < m_base + static_cast<int64_t>(m_rows.size());
}

bool Recordset::eof() const {
    if (!m_open)
        throw closedRecordset();
    // Position -1 is before the first row and so not the end. Elsewhere the answer may read a row,
    // since only that shows whether one exists.
    return m_pos < 0 ? false : !fetchTo(m_pos);
}

bool Recordset::bof() const {
    if (!m_open)
        throw closedRecordset();
    // A recordset without rows is at its beginning and its end at once, hence the second test at
    // position 0.
    return m_pos < 0 || (m_pos == 0 && !fetchTo(0));
}

void Recordset::implicitUpdate() {
    if (m_edit != Edit::None)
        update();
}

void Recordset::moveNext() {
    if (eof())
        throw noCurrentRecord();
    // The edit is written before the position changes: if the write throws, the cursor is still on
    // the edited row and the edit is still pending.
    implicitUpdate();
    ++m_pos;
    if (m_forwardOnly) {
        // A forward-only cursor forgets the rows it has passed, so a long read holds few of them.
        // Both lists shrink together and m_base rises with them, which keeps m_pos - m_base the
        // index of the current row.
        while (!m_rows.empty() && m_base < m_pos) {
            m_rows.pop_front();
            m_deleted.pop_front();
            ++m_base;
        }
    }
}

void Recordset::movePrevious() {
    if (!m_open)
        throw closedRecordset();
    if (m_forwardOnly)
        throw DbError(adoerr::OperationNotAllowed, QStringLiteral("Operazione non consentita in questo contesto."));
    if (m_pos < 0)
        throw noCurrentRecord();
    implicitUpdate();
    // From the first row this gives -1, where bof() is true; a further call throws.
    --m_pos;
}

void Recordset::moveFirst() {
    if (!m_open)
        throw closedRecordset();
    implicitUpdate();
    // While m_base is 0 the first row is still cached, and setting the position back is enough.
    if (m_forwardOnly && m_base > 0) {
        // Going back on a forward-only cursor runs the query again.
        Connection* conn = m_conn;
        const QString sql = m_sql;
        const QVariantList params = m_params;
        const bool readOnly = m_readOnly;
        open(sql, *conn, cursortype::ForwardOnly, readOnly ? locktype::ReadOnly : locktype::Optimistic, params);
        return;
    }
    m_pos = 0;
}

void Recordset::moveLast() {
    if (!m_open)
        throw closedRecordset();
    if (m_forwardOnly)
        throw DbError(adoerr::OperationNotAllowed, QStringLiteral("Operazione non consentita in questo contesto."));
    implicitUpdate();
    fetchTo(std::numeric_limits<int64_t>::max());
    // The cache holds the rows to the end by now: with three of them and m_base 0 the position
    // becomes 2.
    m_pos = m_base + static_cast<int64_t>(m_rows.size()) - 1;
}

QString Recordset::fieldName(int index) const {
    if (index < 0 || index >= m_columns.size())
        throw DbError(adoerr::ItemNotFound, QStringLiteral("Impossibile trovare l'elemento nell'insieme "
                                                           "corrispondente al nome o al numero richiesto."));
    return m_columns.at(index);
}

// Finds a column by name, or gives -1. m_asked remembers for each column the last spelling that
// needed the comparison without case, so a loop over many rows pays for it once. Of two columns
// with the same name the first is found.
int Recordset::fieldIndex(const QString& name) const {
    // Callers mostly write the name as the statement does, or as they wrote
    // it for the row before (the server gives names in small letters): an
    // exact match is found first, and cheaply, before the comparison that
    // ignores case.
    if (m_asked.size() != static_cast<size_t>(m_columns.size()))
        m_asked.assign(static_cast<size_t>(m_columns.size()), QString());
    for (int i = 0; i < m_columns.size(); ++i)
        if (m_columns.at(i) == name || m_asked[static_cast<size_t>(i)] == name)
            return i;
    for (int i = 0; i < m_columns.size(); ++i) {
        if (m_columns.at(i).compare(name, Qt::CaseInsensitive) == 0) {
            m_asked[static_cast<size_t>(i)] = name;
            return i;
        }
    }
    return -1;
}

// Gives a reference into the cache, so a caller must not keep it past a move or a close. Throws
// before the first row, past the last and on a deleted row.
const QVariantList& Recordset::currentRow() const {
    if (!m_open)
        throw closedRecordset();
    if (m_pos < 0 || !fetchTo(m_pos) || m_deleted[m_pos - m_base])
        throw noCurrentRecord();
    return m_rows[m_pos - m_base];
}

QVariant Recordset::value(int index) const {
    fieldName(index); // checks the index
    // A new row reads wholly from m_pending, where fields not yet set are null. In an edited row
    // only the changed fields come from there.
    if (m_edit == Edit::Added || (m_edit == Edit::Changed && m_changed[index]))
        return m_pending.at(index);
    return currentRow().at(index);
}

QVariant Recordset::value(const QString& name) const {
    const int i = fieldIndex(name);
    if (i < 0)
        throw DbError(adoerr::ItemNotFound, QStringLiteral("Impossibile trovare l'elemento nell'insieme "
                                                           "corrispondente al nome o al numero richiesto."));
    return value(i);
}

QString Recordset::text(const QString& name) const { return textOf(value(name)); }

QString Recordset::textOf(const QVariant& v) {
    // An empty text, never a null one: written back as it is, it must give
    // the same row on both engines.
    if (v.isNull())
        return QStringLiteral("");
    switch (v.metaType().id()) {
    case QMetaType::Double:
    case QMetaType::Float: return CStr(v.toDouble());
    case QMetaType::QDateTime: return CStr(v.toDateTime());
    default: return v.toString();
    }
}

double Recordset::number(const QString& name) const {
    const QVariant v = value(name);
    return v.isNull() ? 0.0 : v.toDouble();
}

int64_t Recordset::integer(const QString& name) const {
    const QVariant v = value(name);
    return v.isNull() ? 0 : v.toLongLong();
}

Currency Recordset::currency(const QString& name) const { return Currency::fromVariant(value(name)); }

QDateTime Recordset::dateTime(const QString& name) const {
    const QVariant v = value(name);
    if (v.isNull())
        return QDateTime();
    if (v.metaType().id() == QMetaType::QDateTime)
        return v.toDateTime();
    return storedDateTime(v.toString());
}

bool Recordset::flag(const QString& name) const { return number(name) != 0.0; }

// Finds once the table and key that edits need, and keeps them until close(). The table is set
// last, after the key columns were found among those read, so a failed check is made again at the
// next edit.
void Recordset::requireUpdatable() {
    if (!m_open)
        throw closedRecordset();
    if (m_readOnly)
        throw DbError(adoerr::NotUpdatable,
                      QStringLiteral("Il recordset corrente non supporta l'aggiornamento."));
    if (!m_table.isEmpty())
        return;
    // One plain table name must be followed by the end, a semicolon, WHERE or ORDER. "SELECT *
    // FROM Righe WHERE Id = 3" gives Righe, while "FROM Righe, Testate" is refused because of the
    // comma.
    static const QRegularExpression single(
        QStringLiteral("^\\s*SELECT\\s+.+?\\s+FROM\\s+([A-Za-z_][A-Za-z0-9_]*)\\s*(;|$|WHERE\\b|ORDER\\b)"),
        QRegularExpression::CaseInsensitiveOption | QRegularExpression::DotMatchesEverythingOption);
    const QRegularExpressionMatch m = single.match(m_sql);
    if (!m.hasMatch())
        throw DbError(adoerr::NotUpdatable,
                      QStringLiteral("Il recordset corrente non supporta l'aggiornamento."));
    QStringList keys = m_conn->keyColumns(m.captured(1));
    if (keys.isEmpty())
        keys = m_columns;
    for (const QString& k : keys)
        if (fieldIndex(k) < 0)
            throw DbError(adoerr::NotUpdatable, QStringLiteral("Il recordset non contiene la chiave della tabella."));
    m_table = m.captured(1);
    m_keys = keys;
}

void Recordset::addNew() {
    requireUpdatable();
    // An edit still open is written before m_pending is cleared for the new row; otherwise it
    // would be lost.
    implicitUpdate();
    m_edit = Edit::Added;
    m_pending = QVariantList(m_columns.size());
    m_changed.assign(m_columns.size(), false);
}

void Recordset::setValue(int index, const QVariant& v) {
    fieldName(index);
    requireUpdatable();
    // The first change copies the current row, and later ones add to that copy. On a new row the
    // state is already Added, and no current row is needed.
    if (m_edit == Edit::None) {
        m_pending = currentRow();
        m_changed.assign(m_columns.size(), false);
        m_edit = Edit::Changed;
    }
    m_pending[index] = normalized(v);
    m_changed[index] = true;
}

void Recordset::setValue(const QString& name, const QVariant& v) {
    const int i = fieldIndex(name);
    if (i < 0)
        throw DbError(adoerr::ItemNotFound, QStringLiteral("Impossibile trovare l'elemento nell'insieme "
                                                           "corrispondente al nome o al numero richiesto."));
    setValue(i, v);
}

// The values may stay in m_pending: with the state at None nothing reads them, and the next edit
// fills them afresh.
void Recordset::cancelUpdate() { m_edit = Edit::None; }

// Builds the condition that finds `row` by its key. Values are appended in the order of their
// question marks; a null key column takes IS NULL and no value, because a comparison by = with
// null matches nothing.
QString Recordset::whereKey(QVariantList& params, const QVariantList& row) const {
    QStringList parts;
    for (const QString& k : m_keys) {
        const int i = fieldIndex(k);
        if (row.at(i).isNull()) {
            parts << m_conn->quoteName(m_columns.at(i)) + QStringLiteral(" IS NULL");
        } else {
            parts << m_conn->quoteName(m_columns.at(i)) + QStringLiteral(" = ?");
            params << row.at(i);
        }
    }
    return parts.join(QStringLiteral(" AND "));
}

// Builds the statement for the open edit, or an empty text when no field changed. Values follow
// the question marks: those set, then the key, then the ones first read. On SQLite, changing
// Prezzo from 5 to 6 where Id is 3 gives SET Prezzo = ? WHERE Id = ? AND Prezzo IS ?, with 6, 3
// and 5.
QString Recordset::pendingWrite(QVariantList& params, bool returning) {
    Connection& conn = *m_conn;
    const QString table = conn.quoteName(m_table);
    if (m_edit == Edit::Added) {
        QStringList cols, marks;
        for (int i = 0; i < m_columns.size(); ++i)
            if (m_changed[i]) {
                cols << conn.quoteName(m_columns.at(i));
                marks << QStringLiteral("?");
                params << m_pending.at(i);
            }
        // A new row with no field set still needs valid SQL, as an empty column list is not; the
        // table's defaults fill it.
        const QString sql = cols.isEmpty() ? QStringLiteral("INSERT INTO %1 DEFAULT VALUES").arg(table)
                                           : QStringLiteral("INSERT INTO %1 (%2) VALUES (%3)")
                                                 .arg(table, cols.join(QLatin1Char(',')), marks.join(QLatin1Char(',')));
        // RETURNING brings back what the engine filled in itself, such as defaults and generated
        // keys.
        return returning ? sql + QStringLiteral(" RETURNING *") : sql;
    }

    const QVariantList& original = currentRow();
    QStringList sets, checks;
    for (int i = 0; i < m_columns.size(); ++i)
        if (m_changed[i]) {
            sets << conn.quoteName(m_columns.at(i)) + QStringLiteral(" = ?");
            params << m_pending.at(i);
        }
    if (sets.isEmpty())
        return {};
    QVariantList whereParams;
    QString where = whereKey(whereParams, original);
    // Optimistic check: the changed columns still hold what was read.
    for (int i = 0; i < m_columns.size(); ++i) {
        if (!m_changed[i])
            continue;
        const QString col = conn.quoteName(m_columns.at(i));
        const QVariant& was = original.at(i);
        if (was.isNull())
            checks << col + QStringLiteral(" IS NULL");
        else if (conn.engine() == Engine::PostgreSQL && was.metaType().id() == QMetaType::Double) {
            // The value was read as a double, so both sides are compared in double precision
            // whatever number type the column has.
            checks << QStringLiteral("CAST(%1 AS DOUBLE PRECISION) = CAST(? AS DOUBLE PRECISION)").arg(col);
            whereParams << was;
        } else {
            // Both forms compare null as an ordinary value and so give true or false, where =
            // would give null.
            checks << col + (conn.engine() == Engine::PostgreSQL ? QStringLiteral(" IS NOT DISTINCT FROM ?")
                                                                 : QStringLiteral(" IS ?"));
            whereParams << was;
        }
    }
    if (!checks.isEmpty()) {
        const QString all = checks.join(QStringLiteral(" AND "));
        // On the server the key alone leads to the row: a check the planner
        // may take as its way in (a column IS NULL, its index's statistics
        // older than the rows an import just wrote) walked every row that
        // matched it.
        where += conn.engine() == Engine::PostgreSQL ? QStringLiteral(" AND (%1) IS TRUE").arg(all)
                                                     : QStringLiteral(" AND ") + all;
    }
    // The values of SET are already in the list, and its question marks come before those of
    // WHERE.
    params += whereParams;
    return QStringLiteral("UPDATE %1 SET %2 WHERE %3").arg(table, sets.join(QLatin1Char(',')), where);
}

// Brings the cache in line with a finished write. A new row goes in at the cursor; for an edited
// one `affected` tells whether the row was still as read. When it throws, the edit stays open
// until the caller cancels it or tries again.
void Recordset::stored(int64_t affected, QVariantList row) {
    if (m_edit == Edit::Added) {
        m_edit = Edit::None;
        // The new row becomes the current one.
        if (m_pos < m_base)
            m_pos = m_base;
        fetchTo(m_pos);
        // Past the end the place is cut to the number of rows held: with three rows and the cursor
        // at 3 or beyond, the new one goes in at 3 and becomes current.
        const int64_t at = std::min<int64_t>(m_pos - m_base, static_cast<int64_t>(m_rows.size()));
        m_rows.insert(m_rows.begin() + at, std::move(row));
        m_deleted.insert(m_deleted.begin() + at, false);
        m_pos = m_base + at;
        return;
    }
    if (affected == 0) {
        Connection& conn = *m_conn;
        QVariantList keyParams;
        const QString keyWhere = whereKey(keyParams, currentRow());
        // No row matched, either because a value differs or because the row is gone. Searching
        // again by the key alone tells the two apart.
        const bool exists = conn.scalar(QStringLiteral("SELECT COUNT(*) FROM %1 WHERE %2")
                                            .arg(conn.quoteName(m_table), keyWhere),
                                        keyParams)
                                .toInt() > 0;
        if (exists)
            throw DbError(adoerr::RecordChanged,
                          QStringLiteral("Un altro utente ha modificato i dati del record."), sqlstate::ChangedByOther);
        throw DbError(adoerr::NoCurrentRecord, QStringLiteral("Il record non esiste più."));
    }
    // The cached row takes the values written, without a new read, and they are what the next
    // edit's check compares with.
    m_rows[m_pos - m_base] = m_pending;
    m_edit = Edit::None;
}

void Recordset::update() {
    if (m_edit == Edit::None)
        return;
    requireUpdatable();
    QVariantList params;
    const QString sql = pendingWrite(params, true);
    if (sql.isEmpty()) {
        m_edit = Edit::None;
        return;
    }
    CachedStatement q = runUpdate(*m_conn, sql, params);
    int64_t affected = 0;
    // Starts from the values set, so a column the engine does not return keeps them.
    QVariantList row = m_pending;
    if (m_edit == Edit::Added) {
        if (q->next()) {
            const QSqlRecord rec = q->record();
            for (int i = 0; i < m_columns.size(); ++i) {
                // The returned row has the table's columns in the table's order, which may differ
                // from the query's, so they are matched by name.
                const int j = rec.indexOf(m_columns.at(i));
                if (j >= 0)
                    row[i] = fromEngine(i, q->value(j));
            }
        }
    } else {
        affected = q->numRowsAffected();
    }
    // The statement is released before stored(), which may run a query of its own on the same
    // connection.
    q.reset();
    stored(affected, std::move(row));
}

void Recordset::updateWithWaiting() {
    Connection& conn = *m_conn;
    // Where nothing waits (the embedded engine, or no atomic transaction),
    // the write runs as update() runs it.
    if (m_edit == Edit::None || !conn.readsAhead()) {
        // What waits on the connection goes down first, so the writes keep their order.
        conn.flush();
        update();
        return;
    }
    requireUpdatable();
    QVariantList params;
    // No row is asked back here: a new one is cached with the values set, without those the server
    // fills in itself.
    const QString sql = pendingWrite(params, false);
    if (sql.isEmpty()) {
        m_edit = Edit::None;
        conn.flush();
        return;
    }
    int64_t affected = 0;
    try {
        // The last result is that of this row's own statement; its count is what stored() checks.
        affected = conn.runTogether({ServerStatement(sql, params)}).back().rows;
    } catch (const DbError& e) {
        // A refusal of the writes that went ahead is theirs, not the row's.
        if (e.ofEarlierWrite())
            throw;
        throw refusedRowWrite(conn, e);
    }
    stored(affected, m_pending);
}

void Recordset::deleteCurrent() {
    requireUpdatable();
    // An open edit is dropped, not written, since its row is about to go. The condition uses the
    // key alone, so a row changed by others meanwhile is deleted too.
    m_edit = Edit::None;
    const QVariantList& row = currentRow();
    QVariantList params;
    const QString where = whereKey(params, row);
    const int64_t n =
        m_conn->execute(QStringLiteral("DELETE FROM %1 WHERE %2").arg(m_conn->quoteName(m_table), where), params);
    if (n == 0)
        throw noCurrentRecord();
    // The row is marked and not taken out, so the positions of the others do not shift. Reading it
    // throws until the cursor moves on.
    m_deleted[m_pos - m_base] = true;
}

} // namespace bn::db
