#pragma once

#include <QHash>
#include <QSqlDatabase>
#include <QString>
#include <QStringList>
#include <QVariant>

#include <list>
#include <memory>
#include <string_view>
#include <vector>

class QSqlQuery;
struct sqlite3_stmt;

namespace bn::db {

class StatementCache;

// A statement lent for one use, or for the life of the recordset reading it.
// While it is lent nobody else gets it; when it goes back its cursor is reset,
// so no read is left open on the database. A statement whose run did not
// succeed (see keep()) is not lent again.
class CachedStatement {
public:
    CachedStatement() = default;
    CachedStatement(CachedStatement&& other) noexcept;
    CachedStatement& operator=(CachedStatement&& other) noexcept;
    CachedStatement(const CachedStatement&) = delete;
    CachedStatement& operator=(const CachedStatement&) = delete;
    ~CachedStatement();

    explicit operator bool() const { return m_slot != nullptr; }
    QSqlQuery& query() const;
    QSqlQuery* operator->() const { return &query(); }
    // Whether an earlier use prepared the statement already: it only needs
    // its values bound again.
    bool prepared() const { return m_prepared; }
    // The statement ran: it may be lent again for the same text (unless it
    // is a write that returned rows, whose shape a schema change could alter).
    void keep();
    // Gives the statement back before the handle goes.
    void reset();

    // A read run on the engine's own statement rather than the driver's,
    // which would describe every column again at each run: the names and
    // kinds of its columns are read once, when it is prepared.
    bool direct() const;
    // The next row; false at the end, or after a failure (failed()).
    bool nextRow();
    bool failed() const;
    // A value of the current row, typed as the driver types it.
    QVariant column(int index) const;
    // The same without a QVariant: whether it is null, its text as UTF-8
    // bytes (valid until the next row), its number.
    bool columnNull(int index) const;
    std::string_view columnText(int index) const;
    double columnDouble(int index) const;
    // The engine's own kind of the value (SQLITE_INTEGER ... SQLITE_NULL)
    // and its whole number.
    int columnKind(int index) const;
    int64_t columnInteger(int index) const;
    const QStringList& columnNames() const;
    // Whether each column is declared as a date or a time.
    const std::vector<bool>& dateColumns() const;
    // The rows a direct write changed.
    int64_t changes() const;
    // Steps past the rows left (a write returning rows ends there); false
    // with the engine's code and message when that fails.
    bool drain(int& code, QString& message);

private:
    friend class StatementCache;
    struct Slot;
    CachedStatement(std::shared_ptr<Slot> slot, bool prepared, StatementCache* pinnedBy = nullptr);
    void unpin();
    // Binds the values and steps to the first row; the engine's result code
    // and message on failure.
    enum class Start { Ran, Failed, Unfit };
    Start start(const QVariantList& values, int& code, QString& message, bool& preparing);

    std::shared_ptr<Slot> m_slot;
    bool m_prepared = false;
    StatementCache* m_pinnedBy = nullptr;
    bool m_done = false; // a direct read has no rows left
};

// The prepared statements of one connection (SQLite), keyed by their final
// text and bounded: the least recently used one goes when a new text needs
// room. A statement that is lent out is never lent twice; a second user of
// the same text gets a statement of its own, kept nowhere.
//
// The engine prepares a statement again by itself when the schema changed
// (another workstation's upgrade, say), but the driver sizes the first row of
// a reused statement before that happens, so a read whose columns changed in
// number would come back wrong. A read is therefore lent with the schema
// version pinned: the version is read, and its read kept open until the
// statement has run, so the schema the statement ran against is the one it
// was prepared for; a statement prepared for an older version is replaced.
class StatementCache {
public:
    static constexpr int kDefaultCapacity = 64;

    explicit StatementCache(int capacity = kDefaultCapacity);
    ~StatementCache();
    StatementCache(const StatementCache&) = delete;
    StatementCache& operator=(const StatementCache&) = delete;

    // A forward-only statement for the text on the database: the cached one
    // when it is free (prepared() true), else a new one.
    CachedStatement acquire(const QSqlDatabase& db, const QString& sql);
    // A forward-only statement that is never cached.
    static CachedStatement single(const QSqlDatabase& db);
    // A read run directly on the engine (see CachedStatement::direct()),
    // with its values (already in the engine's form) bound and its first
    // row read. Empty when the read cannot run that way (values of a kind
    // only the driver binds, no schema version): the caller then runs it
    // through the driver. False with the engine's code and message when it
    // failed.
    // With `write`, the same for an INSERT, UPDATE or DELETE that returns
    // no rows (the driver's binding of many values costs more than the
    // engine's own work of a multi-row write); with `returning` as well, for
    // one whose RETURNING names its columns (its changes are all made by the
    // run; its rows follow).
    CachedStatement runDirect(const QSqlDatabase& db, const QString& sql, const QVariantList& values,
                              bool& ok, int& code, QString& message, bool& preparing, bool write = false,
                              bool returning = false);
    // Whether a text is worth keeping: reads and writes of rows, not the
    // statements that change the schema, the settings or the transaction.
    static bool isCacheable(const QString& sql);
    // Forgets every statement (the connection closed or the schema changed);
    // those lent out are dropped when they come back.
    void clear();

    int size() const { return static_cast<int>(m_order.size()); }
    int capacity() const { return m_capacity; }

private:
    friend class CachedStatement;
    using Slot = CachedStatement::Slot;
    using Order = std::list<std::shared_ptr<Slot>>;
    void evict();
    // Reads the schema version and keeps that read open; false when it
    // cannot be read.
    bool pinSchema(const QSqlDatabase& db, int& version);
    void unpinSchema();

    int m_capacity;
    Order m_order; // most recently used first
    QHash<QString, Order::iterator> m_index;
    sqlite3_stmt* m_schemaVersion = nullptr;
    void* m_handle = nullptr; // the database handle m_schemaVersion belongs to
    int m_knownVersion = -1;  // the schema version the connection has read
};

// Reads prepared on the server under a name (PostgreSQL), so the server
// plans each text once per connection; a run stays one round trip, the
// values written into "EXECUTE name(...)" as the literals they would be in
// the text. Each parameter is declared with the type its literal would have
// (quoted texts and nulls are left to the server to infer, as it does for
// the literal), so a prepared read means what the text means. Bounded like
// StatementCache; a read the server cannot prepare runs as a text.
class ServerStatementCache {
public:
    explicit ServerStatementCache(int capacity = StatementCache::kDefaultCapacity);

    // Whether a text is a read with values that may be prepared.
    static bool isCacheable(const QString& sql);
    // The "EXECUTE ..." text for the read and its values (already in the
    // engine's form), preparing it first on its first use. Empty when it
    // runs as a text instead; `aborted` then tells whether a failed
    // preparation spoiled the open transaction.
    QString execute(const QSqlDatabase& db, const QString& sql, const QVariantList& values, bool& aborted);
    // The server dropped the plan of this read (a table it reads changed
    // shape): it is prepared again at its next use.
    void forget(const QSqlDatabase& db, const QString& sql, const QVariantList& values);
    // After a schema change made on this connection: every plan goes.
    void clear(const QSqlDatabase& db);
    // The connection closed: its statements went with it.
    void reset();

    int size() const { return static_cast<int>(m_order.size()); }

private:
    struct Entry {
        QString key;
        QString name; // empty: the server could not prepare it
    };
    using Order = std::list<Entry>;
    bool deallocate(const QSqlDatabase& db, const QString& name);

    int m_capacity;
    Order m_order; // most recently used first
    QHash<QString, Order::iterator> m_index;
    quint64 m_next = 0;
};

} // namespace bn::db
