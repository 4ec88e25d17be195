#pragma once

#include "base/Currency.h"
#include "db/DbError.h"
#include "db/StatementCache.h"

#include <QDateTime>
#include <QString>
#include <QStringList>
#include <QVariant>

#include <cstdint>
#include <deque>
#include <memory>
#include <vector>

class QSqlQuery;

namespace bn::db {

class Connection;

// A date-time as the embedded engine stores it ('yyyy-mm-dd hh:mm:ss', local
// time), or in ISO form; invalid when it is neither.
QDateTime storedDateTime(const QString& text);

// Cursor and lock types, as the provider numbers them.
namespace cursortype {
inline constexpr int Unspecified = -1, ForwardOnly = 0, Keyset = 1, Dynamic = 2, Static = 3;
}
namespace locktype {
inline constexpr int Unspecified = -1, ReadOnly = 1, Pessimistic = 2, Optimistic = 3, BatchOptimistic = 4;
}

// The rows of a query, read on demand, with a current row; the counterpart of
// the provider's Recordset. Opened with a lock type other than read-only on a
// statement over one table ("SELECT ... FROM T [WHERE ...]"), its current row
// can be changed, a new row added or the row deleted; update() writes it with
// its values bound, keyed by the table's primary key, and fails with 3197
// when another connection changed the same columns since they were read.
// A forward-only recordset keeps only the current row.
class Recordset {
public:
    Recordset();
    ~Recordset();
    Recordset(const Recordset&) = delete;
    Recordset& operator=(const Recordset&) = delete;

    // Runs the statement (already rewritten for the engine) with its values
    // bound to the "?" marks. Throws DbError; the recordset then stays closed.
    void open(const QString& sql, Connection& conn, int cursorType = cursortype::Unspecified,
              int lockType = locktype::Unspecified, const QVariantList& params = {});
    void close();
    bool isOpen() const { return m_open; }
    // 0 closed, 1 open, as the provider's State.
    int state() const { return m_open ? 1 : 0; }
    Connection* activeConnection() const { return m_conn; }
    const QString& source() const { return m_sql; }

    bool eof() const;
    bool bof() const;
    void moveNext();
    void movePrevious();
    void moveFirst();
    void moveLast();

    int fieldCount() const { return static_cast<int>(m_columns.size()); }
    QString fieldName(int index) const;
    // The field's position, without regard to case; -1 when missing.
    int fieldIndex(const QString& name) const;

    // The value of a field of the current row. Throws DbError 3021 when there
    // is no current row, 3265 for a field the statement does not have.
    QVariant value(const QString& name) const;
    QVariant value(int index) const;
    bool isNull(const QString& name) const { return value(name).isNull(); }
    // Null-safe readers: null reads as an empty (not a null) text, 0, an
    // invalid date-time, false.
    QString text(const QString& name) const;
    // The same reading of a value taken from a row in other ways.
    static QString textOf(const QVariant& v);
    double number(const QString& name) const;
    int64_t integer(const QString& name) const;
    Currency currency(const QString& name) const;
    QDateTime dateTime(const QString& name) const;
    bool flag(const QString& name) const;

    // 0 no change pending, 1 the current row changed, 2 a new row.
    int editMode() const { return static_cast<int>(m_edit); }
    void addNew();
    void setValue(const QString& name, const QVariant& value);
    void setValue(int index, const QVariant& value);
    // Writes the pending change; the new row (with the values the database
    // gave it, such as its identity) becomes the current row. Throws DbError.
    void update();
    // update() for a caller whose writes wait to go together (see
    // Connection::executeLater): the row's write goes after them, on the
    // server in the same round trip, and is checked as update() checks it;
    // a refusal of one of theirs is raised as theirs. With no change pending
    // the waiting writes go alone.
    void updateWithWaiting();
    void cancelUpdate();
    // Deletes the current row from the table. Throws DbError.
    void deleteCurrent();

private:
    friend class Connection;
    enum class Edit { None = 0, Changed = 1, Added = 2 };

    void detach();
    bool fetchTo(int64_t index) const;
    const QVariantList& currentRow() const;
    void requireUpdatable();
    void implicitUpdate();
    QVariant fromEngine(int column, const QVariant& v) const;
    QString whereKey(QVariantList& params, const QVariantList& row) const;
    // The statement that writes the pending change, its values added to
    // `params`; empty when nothing changed.
    QString pendingWrite(QVariantList& params, bool returning);
    // The pending change written (`affected` rows of a changed row; `row`
    // as a new row was stored); a changed row no longer found raises 3197
    // or 3021.
    void stored(int64_t affected, QVariantList row);

    Connection* m_conn = nullptr;
    QString m_sql;
    QVariantList m_params;
    bool m_open = false;
    bool m_forwardOnly = true;
    bool m_readOnly = true;
    QStringList m_columns;
    // The spelling a caller last used for each column, found again exactly.
    mutable std::vector<QString> m_asked;
    std::vector<bool> m_dateColumns;
    // Lent by the connection's cache for as long as rows are left to read.
    mutable CachedStatement m_query;
    mutable std::deque<QVariantList> m_rows;
    mutable std::deque<bool> m_deleted;
    mutable int64_t m_base = 0; // absolute index of m_rows.front()
    int64_t m_pos = 0;
    mutable bool m_exhausted = true;

    QString m_table;
    QStringList m_keys;
    Edit m_edit = Edit::None;
    QVariantList m_pending;
    std::vector<bool> m_changed;
};

} // namespace bn::db
