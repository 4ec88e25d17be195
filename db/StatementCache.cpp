#include "db/StatementCache.h"

#include <QSqlDriver>
#include <QSqlError>
#include <QSqlQuery>
#include <QSqlResult>

#include <sqlite3.h>

#include <utility>

namespace bn::db {
namespace {

sqlite3_stmt* statementHandle(const QSqlQuery& query) {
    const QVariant h = query.result() ? query.result()->handle() : QVariant();
    if (!h.isValid() || qstrcmp(h.typeName(), "sqlite3_stmt*") != 0)
        return nullptr;
    return *static_cast<sqlite3_stmt* const*>(h.constData());
}

sqlite3* databaseHandle(const QSqlDatabase& db) {
    const QVariant h = db.driver() ? db.driver()->handle() : QVariant();
    if (!h.isValid() || qstrcmp(h.typeName(), "sqlite3*") != 0)
        return nullptr;
    return *static_cast<sqlite3* const*>(h.constData());
}

bool startsWithWord(const QString& sql, const char* word) {
    qsizetype i = 0;
    while (i < sql.size() && sql.at(i).isSpace())
        ++i;
    const QLatin1String w(word);
    const QStringView head = QStringView(sql).mid(i, w.size() + 1);
    return head.startsWith(w, Qt::CaseInsensitive) &&
           (head.size() == w.size() || !head.at(w.size()).isLetterOrNumber());
}

} // namespace

struct CachedStatement::Slot {
    explicit Slot(const QSqlDatabase& db) : query(db) { query.setForwardOnly(true); }
    QSqlQuery query;
    QString sql;
    bool busy = false;
    // Set by a successful run; a failed one leaves the statement unfit for
    // reuse (the engine may hold its error or a half-read cursor).
    bool reusable = false;
    // The schema version a read was prepared for; -1 for a write.
    int schemaVersion = -1;
};

CachedStatement::CachedStatement(std::shared_ptr<Slot> slot, bool prepared, StatementCache* pinnedBy)
    : m_slot(std::move(slot)), m_prepared(prepared), m_pinnedBy(pinnedBy) {}

CachedStatement& CachedStatement::operator=(CachedStatement&& other) noexcept {
    if (this != &other) {
        reset();
        m_slot = std::move(other.m_slot);
        m_prepared = other.m_prepared;
        m_pinnedBy = std::exchange(other.m_pinnedBy, nullptr);
    }
    return *this;
}

CachedStatement::CachedStatement(CachedStatement&& other) noexcept
    : m_slot(std::move(other.m_slot)), m_prepared(other.m_prepared),
      m_pinnedBy(std::exchange(other.m_pinnedBy, nullptr)) {}

CachedStatement::~CachedStatement() { reset(); }

QSqlQuery& CachedStatement::query() const { return m_slot->query; }

void CachedStatement::unpin() {
    if (m_pinnedBy)
        std::exchange(m_pinnedBy, nullptr)->unpinSchema();
}

void CachedStatement::keep() {
    unpin();
    if (!m_slot)
        return;
    // A write whose RETURNING names every column could change shape with the
    // table; only writes that return nothing are kept.
    sqlite3_stmt* h = statementHandle(m_slot->query);
    m_slot->reusable = h && (m_slot->schemaVersion >= 0 || sqlite3_column_count(h) == 0);
}

void CachedStatement::reset() {
    unpin();
    if (!m_slot)
        return;
    // A read that failed after its first row is not trusted again.
    if (m_slot->query.lastError().isValid())
        m_slot->reusable = false;
    // Ends the read, so the statement holds no snapshot while it waits.
    m_slot->query.finish();
    m_slot->busy = false;
    m_slot.reset();
}

StatementCache::StatementCache(int capacity) : m_capacity(capacity < 1 ? 1 : capacity) {}

StatementCache::~StatementCache() { clear(); }

bool StatementCache::isCacheable(const QString& sql) {
    for (const char* word : {"SELECT", "INSERT", "UPDATE", "DELETE", "REPLACE"})
        if (startsWithWord(sql, word))
            return true;
    return false;
}

bool StatementCache::pinSchema(const QSqlDatabase& db, int& version) {
    sqlite3* handle = databaseHandle(db);
    if (!handle)
        return false;
    if (m_schemaVersion && m_handle != handle) {
        sqlite3_finalize(m_schemaVersion);
        m_schemaVersion = nullptr;
        m_knownVersion = -1;
    }
    if (!m_schemaVersion) {
        if (sqlite3_prepare_v2(handle, "PRAGMA schema_version", -1, &m_schemaVersion, nullptr) != SQLITE_OK) {
            sqlite3_finalize(m_schemaVersion);
            m_schemaVersion = nullptr;
            return false;
        }
        m_handle = handle;
    }
    if (sqlite3_step(m_schemaVersion) != SQLITE_ROW) {
        sqlite3_reset(m_schemaVersion);
        return false;
    }
    version = sqlite3_column_int(m_schemaVersion, 0);
    if (version != m_knownVersion) {
        // The connection still holds the schema it read last, and would
        // prepare new statements against it: a statement on the schema
        // table makes it read the current one (within the pinned read).
        sqlite3_exec(handle, "SELECT COUNT(*) FROM sqlite_master", nullptr, nullptr, nullptr);
        m_knownVersion = version;
    }
    return true;
}

void StatementCache::unpinSchema() {
    if (m_schemaVersion)
        sqlite3_reset(m_schemaVersion);
}

CachedStatement StatementCache::acquire(const QSqlDatabase& db, const QString& sql) {
    int version = -1;
    const bool read = startsWithWord(sql, "SELECT");
    if (read && !pinSchema(db, version))
        return single(db);
    StatementCache* pinned = read ? this : nullptr;
    const auto found = m_index.find(sql);
    if (found != m_index.end()) {
        const Order::iterator at = found.value();
        const std::shared_ptr<Slot> slot = *at;
        if (slot->busy) {
            auto own = std::make_shared<Slot>(db);
            own->busy = true;
            return CachedStatement(own, false, pinned);
        }
        if (slot->reusable && slot->schemaVersion == version) {
            m_order.splice(m_order.begin(), m_order, at);
            slot->busy = true;
            slot->reusable = false;
            return CachedStatement(slot, true, pinned);
        }
        m_order.erase(at);
        m_index.erase(found);
    }
    auto slot = std::make_shared<Slot>(db);
    slot->sql = sql;
    slot->busy = true;
    slot->schemaVersion = version;
    m_order.push_front(slot);
    m_index.insert(sql, m_order.begin());
    evict();
    return CachedStatement(slot, false, pinned);
}

CachedStatement StatementCache::single(const QSqlDatabase& db) {
    auto slot = std::make_shared<Slot>(db);
    slot->busy = true;
    return CachedStatement(slot, false);
}

void StatementCache::evict() {
    // The least recently used free statements go first; one that is lent out
    // stays until it comes back.
    auto at = m_order.end();
    while (static_cast<int>(m_order.size()) > m_capacity && at != m_order.begin()) {
        --at;
        if ((*at)->busy)
            continue;
        m_index.remove((*at)->sql);
        at = m_order.erase(at);
    }
}

void StatementCache::clear() {
    m_index.clear();
    m_order.clear();
    if (m_schemaVersion) {
        sqlite3_finalize(m_schemaVersion);
        m_schemaVersion = nullptr;
        m_handle = nullptr;
    }
    m_knownVersion = -1;
}

} // namespace bn::db
