#include "db/StatementCache.h"

#include "db/BoundValues.h"

#include <QRegularExpression>
#include <QSqlDriver>
#include <QSqlField>
#include <QSqlError>
#include <QSqlQuery>
#include <QSqlResult>

#include <sqlite3.h>

#include <algorithm>
#include <cstdint>
#include <utility>

namespace bn::db {
namespace {

// Whether a statement ends with RETURNING * (every column of the table).
bool returnsEveryColumn(const QString& sql) {
    static const QRegularExpression every(QStringLiteral("\\bRETURNING\\s+\\*"),
                                          QRegularExpression::CaseInsensitiveOption);
    return every.match(sql).hasMatch();
}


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

bool isDateTypeName(const char* decl) {
    if (!decl)
        return false;
    const QByteArray t = QByteArray(decl).toUpper();
    return t.startsWith("DATE") || t.startsWith("TIMESTAMP") || t == "TIME";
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
    ~Slot() {
        if (direct)
            sqlite3_finalize(direct);
    }
    Slot(const Slot&) = delete;
    Slot& operator=(const Slot&) = delete;
    QSqlQuery query;
    // The engine's own statement of a direct read, with what its columns are.
    sqlite3_stmt* direct = nullptr;
    sqlite3* handle = nullptr;
    QStringList columns;
    std::vector<bool> dateColumns;
    bool rowPending = false; // the first row, read by the run, not yet taken
    bool failed = false;
    QString sql;
    QString key; // its key in the cache
    bool busy = false;
    // Set by a successful run; a failed one leaves the statement unfit for
    // reuse (the engine may hold its error or a half-read cursor).
    bool reusable = false;
    // The schema version a read was prepared for; -1 for a write.
    int schemaVersion = -1;
    // A direct write: it returns no rows (unless `returning`), and tells how
    // many it changed.
    bool write = false;
    bool returning = false;
    int64_t changes = 0;
    // The texts bound to the run, as UTF-8, one after the other: the engine
    // reads them in place until the bindings are cleared (see reset()).
    std::string texts;
};

CachedStatement::CachedStatement(std::shared_ptr<Slot> slot, bool prepared, StatementCache* pinnedBy)
    : m_slot(std::move(slot)), m_prepared(prepared), m_pinnedBy(pinnedBy) {}

CachedStatement& CachedStatement::operator=(CachedStatement&& other) noexcept {
    if (this != &other) {
        reset();
        m_slot = std::move(other.m_slot);
        m_prepared = other.m_prepared;
        m_done = other.m_done;
        m_pinnedBy = std::exchange(other.m_pinnedBy, nullptr);
    }
    return *this;
}

CachedStatement::CachedStatement(CachedStatement&& other) noexcept
    : m_slot(std::move(other.m_slot)), m_prepared(other.m_prepared),
      m_pinnedBy(std::exchange(other.m_pinnedBy, nullptr)), m_done(other.m_done) {}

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
    if (m_slot->direct) {
        m_slot->reusable = !m_slot->failed;
        return;
    }
    // A write whose RETURNING names every column could change shape with the
    // table; writes that return nothing or name their columns are kept (the
    // header insert and the numbering step of every sale are among them,
    // and preparing the insert of a wide table costs more than running it).
    sqlite3_stmt* h = statementHandle(m_slot->query);
    m_slot->reusable =
        h && (m_slot->schemaVersion >= 0 || sqlite3_column_count(h) == 0 || !returnsEveryColumn(m_slot->sql));
}

void CachedStatement::reset() {
    unpin();
    if (!m_slot)
        return;
    // A read that failed after its first row is not trusted again.
    if (m_slot->direct) {
        if (m_slot->failed)
            m_slot->reusable = false;
        m_slot->rowPending = false;
        sqlite3_reset(m_slot->direct);
        sqlite3_clear_bindings(m_slot->direct);
    } else if (m_slot->query.lastError().isValid()) {
        m_slot->reusable = false;
    }
    // Ends the read, so the statement holds no snapshot while it waits.
    if (!m_slot->direct)
        m_slot->query.finish();
    m_slot->busy = false;
    m_slot.reset();
}

bool CachedStatement::direct() const { return m_slot && m_slot->direct; }

bool CachedStatement::failed() const { return m_slot && m_slot->failed; }

const QStringList& CachedStatement::columnNames() const { return m_slot->columns; }

const std::vector<bool>& CachedStatement::dateColumns() const { return m_slot->dateColumns; }

int64_t CachedStatement::changes() const { return m_slot->changes; }

bool CachedStatement::drain(int& code, QString& message) {
    while (nextRow()) {
    }
    if (!m_slot->failed)
        return true;
    code = sqlite3_errcode(m_slot->handle);
    message = QString::fromUtf8(sqlite3_errmsg(m_slot->handle));
    return false;
}

namespace {

// Text goes to the engine as UTF-8, its own encoding: given UTF-16 it
// converts every value again at each step that compares it. Appended to
// `out`; its place there is returned.
std::pair<size_t, size_t> aggiungiTesto(std::string& out, const QString& t) {
    const size_t da = out.size();
    const size_t n = static_cast<size_t>(t.size());
    out.resize(da + n);
    // constData, not utf16: that copies a literal's text to end it with a 0.
    const QChar* u = t.constData();
    for (size_t i = 0; i < n; ++i) {
        if (u[i].unicode() >= 0x80) {
            out.resize(da);
            const QByteArray utf8 = t.toUtf8();
            out.append(utf8.constData(), static_cast<size_t>(utf8.size()));
            return {da, static_cast<size_t>(utf8.size())};
        }
        out[da + i] = static_cast<char>(u[i].unicode());
    }
    return {da, n};
}

} // namespace

CachedStatement::Start CachedStatement::start(const QVariantList& values, int& code, QString& message,
                                              bool& preparing) {
    Slot& s = *m_slot;
    auto failure = [&](int rc) {
        code = rc;
        message = QString::fromUtf8(sqlite3_errmsg(s.handle));
        s.failed = true;
        return Start::Failed;
    };
    preparing = !s.direct;
    if (!s.direct) {
        const void* text = s.sql.utf16();
        const int rc = sqlite3_prepare16_v2(s.handle, text, static_cast<int>(s.sql.size() * 2), &s.direct, nullptr);
        if (rc != SQLITE_OK)
            return failure(rc);
        const int n = sqlite3_column_count(s.direct);
        s.columns.clear();
        s.dateColumns.clear();
        for (int i = 0; i < n; ++i) {
            // Named as the driver names them.
            s.columns << QString::fromUtf8(sqlite3_column_name(s.direct, i)).remove(QLatin1Char('"'));
            s.dateColumns.push_back(isDateTypeName(sqlite3_column_decltype(s.direct, i)));
        }
    }
    preparing = false;
    s.failed = false;
    // Not a read after all, or its values do not fit: the driver says so.
    if (!s.direct || (sqlite3_column_count(s.direct) == 0) != (s.write && !s.returning) ||
        sqlite3_bind_parameter_count(s.direct) != values.size()) {
        s.failed = true;
        return Start::Unfit;
    }
    // The texts first, all in one buffer, which then no longer moves: each
    // is bound where it lies, not copied by the engine into memory of its
    // own (on a multi-row write that copy cost more than the engine's work).
    // The kinds bound as numbers, as null or as bytes have no text.
    s.texts.clear();
    std::vector<std::pair<size_t, size_t>> testi(static_cast<size_t>(values.size()));
    for (int i = 0; i < values.size(); ++i) {
        const QVariant& v = values.at(i);
        switch (v.metaType().id()) {
        case QMetaType::Int:
        case QMetaType::Bool:
        case QMetaType::UInt:
        case QMetaType::LongLong:
        case QMetaType::Double:
        case QMetaType::QByteArray: break;
        case QMetaType::QString:
            if (const QString* t = static_cast<const QString*>(v.constData()); !t->isNull())
                testi[static_cast<size_t>(i)] = aggiungiTesto(s.texts, *t);
            break;
        default:
            // As the driver binds the kinds it has no rule for: their text.
            if (!v.isNull()) testi[static_cast<size_t>(i)] = aggiungiTesto(s.texts, v.toString());
            break;
        }
    }
    const auto testo = [&s, &testi](int at) {
        const auto [da, n] = testi[static_cast<size_t>(at - 1)];
        return sqlite3_bind_text(s.direct, at, s.texts.data() + da, static_cast<int>(n), SQLITE_STATIC);
    };
    for (int i = 0; i < values.size(); ++i) {
        const QVariant& v = values.at(i);
        int rc = SQLITE_OK;
        const int at = i + 1;
        switch (v.metaType().id()) {
        case QMetaType::Int:
        case QMetaType::Bool: rc = sqlite3_bind_int(s.direct, at, v.toInt()); break;
        case QMetaType::UInt:
        case QMetaType::LongLong: rc = sqlite3_bind_int64(s.direct, at, v.toLongLong()); break;
        case QMetaType::Double: rc = sqlite3_bind_double(s.direct, at, v.toDouble()); break;
        case QMetaType::QString:
            rc = static_cast<const QString*>(v.constData())->isNull() ? sqlite3_bind_null(s.direct, at) : testo(at);
            break;
        case QMetaType::QByteArray: {
            const QByteArray* b = static_cast<const QByteArray*>(v.constData());
            rc = b->isNull() ? sqlite3_bind_null(s.direct, at)
                             : sqlite3_bind_blob(s.direct, at, b->constData(), static_cast<int>(b->size()),
                                                 SQLITE_TRANSIENT);
            break;
        }
        default: rc = v.isNull() ? sqlite3_bind_null(s.direct, at) : testo(at); break;
        }
        if (rc != SQLITE_OK)
            return failure(rc);
    }
    const int rc = sqlite3_step(s.direct);
    if (rc != SQLITE_ROW && rc != SQLITE_DONE) {
        sqlite3_reset(s.direct);
        return failure(rc);
    }
    s.rowPending = rc == SQLITE_ROW;
    m_done = rc == SQLITE_DONE;
    if (s.write)
        s.changes = sqlite3_changes(s.handle);
    return Start::Ran;
}

bool CachedStatement::nextRow() {
    Slot& s = *m_slot;
    if (s.rowPending) {
        s.rowPending = false;
        return true;
    }
    if (m_done || s.failed)
        return false;
    const int rc = sqlite3_step(s.direct);
    if (rc == SQLITE_ROW)
        return true;
    m_done = true;
    // As the driver does, a failure after the first row ends the rows.
    if (rc != SQLITE_DONE)
        s.failed = true;
    return false;
}

QVariant CachedStatement::column(int index) const {
    sqlite3_stmt* st = m_slot->direct;
    switch (sqlite3_column_type(st, index)) {
    case SQLITE_INTEGER: return QVariant(static_cast<qlonglong>(sqlite3_column_int64(st, index)));
    case SQLITE_FLOAT: return QVariant(sqlite3_column_double(st, index));
    case SQLITE_NULL: return QVariant();
    case SQLITE_BLOB: {
        const char* data = static_cast<const char*>(sqlite3_column_blob(st, index));
        return QVariant(QByteArray(data, sqlite3_column_bytes(st, index)));
    }
    default: {
        // Stored as UTF-8: Qt's conversion is several times quicker than the
        // engine's own to UTF-16, which allocates for every value.
        const auto* text = reinterpret_cast<const char*>(sqlite3_column_text(st, index));
        return QVariant(QString::fromUtf8(text, sqlite3_column_bytes(st, index)));
    }
    }
}

bool CachedStatement::columnNull(int index) const {
    return sqlite3_column_type(m_slot->direct, index) == SQLITE_NULL;
}

std::string_view CachedStatement::columnText(int index) const {
    const auto* text = reinterpret_cast<const char*>(sqlite3_column_text(m_slot->direct, index));
    return text ? std::string_view(text, static_cast<size_t>(sqlite3_column_bytes(m_slot->direct, index)))
                : std::string_view();
}

double CachedStatement::columnDouble(int index) const { return sqlite3_column_double(m_slot->direct, index); }

int CachedStatement::columnKind(int index) const { return sqlite3_column_type(m_slot->direct, index); }

int64_t CachedStatement::columnInteger(int index) const { return sqlite3_column_int64(m_slot->direct, index); }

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
    slot->key = sql;
    slot->busy = true;
    slot->schemaVersion = version;
    m_order.push_front(slot);
    m_index.insert(sql, m_order.begin());
    evict();
    return CachedStatement(slot, false, pinned);
}

CachedStatement StatementCache::runDirect(const QSqlDatabase& db, const QString& sql, const QVariantList& values,
                                          bool& ok, int& code, QString& message, bool& preparing, bool write,
                                          bool returning) {
    ok = true;
    for (const QVariant& v : values) {
        switch (v.metaType().id()) {
        case QMetaType::Int:
        case QMetaType::Bool:
        case QMetaType::UInt:
        case QMetaType::LongLong:
        case QMetaType::Double:
        case QMetaType::QString:
        case QMetaType::QByteArray:
        case QMetaType::Float:
        case QMetaType::Short:
        case QMetaType::UShort: break;
        default:
            // Other kinds are bound by the driver's own rules.
            if (!v.isNull())
                return {};
        }
    }
    if (write ? !(startsWithWord(sql, "INSERT") || startsWithWord(sql, "UPDATE") || startsWithWord(sql, "DELETE"))
              : !startsWithWord(sql, "SELECT"))
        return {};
    sqlite3* handle = databaseHandle(db);
    int version = -1;
    // A write returns no columns whose shape could change; and the pin's open
    // read would hold an old snapshot, which the engine refuses to turn into
    // a write once another workstation wrote (without waiting for it).
    if (!handle || (!write && !pinSchema(db, version)))
        return {};
    // Kept apart from the driver's statements of the same text.
    const QString key = QLatin1Char(returning ? '\x03' : write ? '\x02' : '\x01') + sql;
    std::shared_ptr<Slot> slot;
    bool shared = true;
    const auto found = m_index.find(key);
    if (found != m_index.end()) {
        const Order::iterator at = found.value();
        if ((*at)->busy) {
            shared = false;
        } else if ((*at)->reusable && (*at)->schemaVersion == version && (*at)->handle == handle) {
            m_order.splice(m_order.begin(), m_order, at);
            slot = *at;
        } else {
            m_order.erase(at);
            m_index.erase(found);
        }
    }
    if (!slot) {
        slot = std::make_shared<Slot>(db);
        slot->sql = sql;
        slot->key = key;
        slot->handle = handle;
        slot->schemaVersion = version;
        slot->write = write;
        slot->returning = write && returning;
        if (shared) {
            m_order.push_front(slot);
            m_index.insert(key, m_order.begin());
        }
    }
    slot->busy = true;
    slot->reusable = false;
    if (shared)
        evict();
    CachedStatement st(slot, false, write ? nullptr : this);
    switch (st.start(values, code, message, preparing)) {
    case CachedStatement::Start::Ran: break;
    case CachedStatement::Start::Failed: ok = false; break;
    case CachedStatement::Start::Unfit: return {};
    }
    return st;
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
        m_index.remove((*at)->key);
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

namespace bn::db {
namespace {

// The type the server gives a literal written in a statement; empty for a
// form this cache does not know (the read then runs as a text).
QString literalType(const QString& literal) {
    if (literal.startsWith(QLatin1Char('\'')) || literal.startsWith(QLatin1String("E'")) ||
        literal.compare(QLatin1String("NULL"), Qt::CaseInsensitive) == 0)
        return QStringLiteral("unknown");
    static const QRegularExpression integer(QStringLiteral("^-?[0-9]+$"));
    static const QRegularExpression decimal(QStringLiteral("^-?([0-9]+\\.?[0-9]*|\\.[0-9]+)([eE][-+]?[0-9]+)?$"));
    if (integer.match(literal).hasMatch()) {
        bool ok = false;
        const qlonglong n = literal.toLongLong(&ok);
        if (!ok)
            return QStringLiteral("numeric");
        return n >= INT32_MIN && n <= INT32_MAX ? QStringLiteral("integer") : QStringLiteral("bigint");
    }
    if (decimal.match(literal).hasMatch())
        return QStringLiteral("numeric");
    return QString();
}

QStringList literals(const QSqlDatabase& db, const QVariantList& values) {
    QStringList out;
    QSqlDriver* driver = db.driver();
    for (const QVariant& v : values) {
        QSqlField field(QString(), v.metaType());
        field.setValue(v);
        out << driver->formatValue(field);
    }
    return out;
}

QString keyOf(const QString& sql, const QStringList& types) {
    return sql + QLatin1Char('\x1f') + types.join(QLatin1Char(','));
}

} // namespace

ServerStatementCache::ServerStatementCache(int capacity) : m_capacity(capacity < 1 ? 1 : capacity) {}

bool ServerStatementCache::isCacheable(const QString& sql) { return startsWithWord(sql, "SELECT"); }

bool ServerStatementCache::deallocate(const QSqlDatabase& db, const QString& name) {
    QSqlQuery q(db);
    return q.exec(QStringLiteral("DEALLOCATE ") + name);
}

QString ServerStatementCache::execute(const QSqlDatabase& db, const QString& sql, const QVariantList& values,
                                      bool& aborted) {
    aborted = false;
    const QStringList lits = literals(db, values);
    QStringList types;
    for (const QString& l : lits) {
        const QString t = literalType(l);
        if (t.isEmpty())
            return QString();
        types << t;
    }
    const QString key = keyOf(sql, types);
    auto found = m_index.find(key);
    if (found != m_index.end()) {
        m_order.splice(m_order.begin(), m_order, found.value());
    } else {
        // Room first: the least recently used plan goes.
        while (static_cast<int>(m_order.size()) >= m_capacity) {
            const Entry& last = m_order.back();
            if (!last.name.isEmpty() && !deallocate(db, last.name)) {
                aborted = true;
                return QString();
            }
            m_index.remove(last.key);
            m_order.pop_back();
        }
        Entry e{key, QStringLiteral("bn_s%1").arg(++m_next)};
        QSqlQuery q(db);
        if (!q.exec(QStringLiteral("PREPARE %1 (%2) AS %3").arg(e.name, types.join(QLatin1Char(',')),
                                                               numberedMarks(sql)))) {
            // Remembered, so the server is not asked again.
            e.name.clear();
            aborted = true;
        }
        m_order.push_front(e);
        m_index.insert(key, m_order.begin());
    }
    const QString& name = m_order.front().name;
    if (name.isEmpty())
        return QString();
    return QStringLiteral("EXECUTE %1(%2)").arg(name, lits.join(QLatin1Char(',')));
}

void ServerStatementCache::forget(const QSqlDatabase& db, const QString& sql, const QVariantList& values) {
    const QStringList lits = literals(db, values);
    QStringList types;
    for (const QString& l : lits)
        types << literalType(l);
    const auto found = m_index.find(keyOf(sql, types));
    if (found == m_index.end())
        return;
    if (!found.value()->name.isEmpty())
        deallocate(db, found.value()->name);
    m_order.erase(found.value());
    m_index.erase(found);
}

void ServerStatementCache::clear(const QSqlDatabase& db) {
    if (m_order.empty())
        return;
    QSqlQuery q(db);
    q.exec(QStringLiteral("DEALLOCATE ALL"));
    reset();
}

void ServerStatementCache::reset() {
    m_index.clear();
    m_order.clear();
}

} // namespace bn::db
