#include "db/Connection.h"

#include <utility>

#include <map>

#include "base/Currency.h"
#include "db/BoundValues.h"
#include "db/ConnectionString.h"
#include "db/EngineErrors.h"
#include "db/TableLocks.h"
#include "db/LogInPausa.h"
#include "db/LogInUnaScrittura.h"
#include "db/MaiuscoleSqlite.h"
#include "db/Recordset.h"
#include "db/SqlDialect.h"

#include <QDateTime>
#include <QFile>
#include <QFileInfo>
#include <QHash>
#include <QSqlDriver>
#include <QSqlError>
#include <QSqlField>
#include <QSqlQuery>
#include <QSqlRecord>

#include <algorithm>
#include <atomic>
#include <sqlite3.h>

namespace bn::db {
namespace {

std::atomic<int> g_lockWaitMs{2000};
std::atomic<quint64> g_connectionCounter{0};

const QString kDateTimeFormat = QStringLiteral("yyyy-MM-dd HH:mm:ss");

// A date and time in the stored text form. Every write of a sale binds its
// moment several times: the digits are put in directly, as the general
// formatter would put them for a four-digit year.
QString testoDataOra(const QDateTime& dt) {
    const QDate d = dt.date();
    const QTime t = dt.time();
    if (!d.isValid() || !t.isValid() || d.year() < 1000 || d.year() > 9999)
        return dt.toString(kDateTimeFormat);
    char c[19];
    auto due = [&c](int at, int n) {
        c[at] = static_cast<char>('0' + n / 10);
        c[at + 1] = static_cast<char>('0' + n % 10);
    };
    due(0, d.year() / 100);
    due(2, d.year() % 100);
    c[4] = '-';
    due(5, d.month());
    c[7] = '-';
    due(8, d.day());
    c[10] = ' ';
    due(11, t.hour());
    c[13] = ':';
    due(14, t.minute());
    c[16] = ':';
    due(17, t.second());
    return QString::fromLatin1(c, sizeof c);
}

// The server as its messages name it.
QString nomeServer(const QSqlDatabase& db) {
    const QString host = db.hostName().isEmpty() ? QStringLiteral("localhost") : db.hostName();
    return db.port() > 0 ? host + QLatin1Char(':') + QString::number(db.port()) : host;
}

// A plain name: an ASCII letter or underscore, then letters, digits and
// underscores (checked by hand: names are quoted in every save).
bool isIdentifier(const QString& name) {
    if (name.isEmpty())
        return false;
    for (qsizetype i = 0; i < name.size(); ++i) {
        const char16_t c = name.at(i).unicode();
        const bool lettera = (c >= u'A' && c <= u'Z') || (c >= u'a' && c <= u'z') || c == u'_';
        if (!lettera && (i == 0 || c < u'0' || c > u'9'))
            return false;
    }
    return true;
}

bool isRead(const QString& sql) {
    const QString head = sql.trimmed().left(7).toUpper();
    return head.startsWith(QLatin1String("SELECT")) && !sql.contains(QLatin1String("FOR UPDATE"), Qt::CaseInsensitive);
}

// The savepoint around a write the transaction can do without.
const QString kSavepointOpzionale = QStringLiteral("bn_opzionale");
// The savepoint around a write that may be tried again.
const QString kSavepointRitentabile = QStringLiteral("bn_ritentabile");

// A failure of a transaction the server had already given up.
ServerOutcome abortedOutcome(const QString& message) {
    ServerOutcome o;
    o.state = ServerOutcome::State::Failed;
    o.sqlState = QStringLiteral("25P02");
    o.message = message;
    return o;
}

// A statement of rows (not of the schema or the session).
bool isDataStatement(const QString& sql) {
    qsizetype i = 0;
    while (i < sql.size() && sql.at(i).isSpace())
        ++i;
    const QStringView head = QStringView(sql).mid(i, 7);
    for (const char* word : {"INSERT", "UPDATE", "DELETE", "SELECT", "WITH"}) {
        const QLatin1String w(word);
        if (head.startsWith(w, Qt::CaseInsensitive) && (head.size() == w.size() || !head.at(w.size()).isLetterOrNumber()))
            return true;
    }
    return false;
}

DbError closedError() {
    return DbError(adoerr::ObjectClosed, QStringLiteral("Operazione non consentita se l'oggetto è chiuso."));
}

} // namespace

struct Connection::KeyCache {
    QHash<QString, QStringList> keys;
    // Whether a table's column is the embedded engine's row number (an
    // INTEGER PRIMARY KEY), by "table.column".
    QHash<QString, bool> rowNumbers;
};

// The embedded engine's BEGIN and COMMIT, prepared once per connection:
// a till's numbering and save open and close many short transactions.
struct Connection::ControlStatements {
    std::map<QString, QSqlQuery> queries;
};

Connection::Connection()
    : m_name(QStringLiteral("bn_conn_%1").arg(++g_connectionCounter)), m_keys(std::make_unique<KeyCache>()),
      m_statements(std::make_unique<StatementCache>()),
      m_serverStatements(std::make_unique<ServerStatementCache>()),
      m_control(std::make_unique<ControlStatements>()), m_pipeline(std::make_unique<ServerPipeline>()),
      m_log(std::make_unique<LogInPausa>()) {}

Connection::~Connection() {
    close();
    QSqlDatabase::removeDatabase(m_name);
}

void Connection::setLockWaitMs(int ms) { g_lockWaitMs = ms; }
int Connection::lockWaitMs() { return g_lockWaitMs; }

QSqlDatabase Connection::qtDatabase() const { return QSqlDatabase::database(m_name, false); }

QSqlDatabase Connection::database() const {
    // The driver may not use the connection while the answers of writes
    // sent ahead are due: they are read first (and their failure raised).
    if (!m_inFlight.empty())
        const_cast<Connection*>(this)->flush();
    return qtDatabase();
}

bool Connection::isOpen() const {
    if (m_engine == Engine::None)
        return false;
    return qtDatabase().isOpen();
}

QString Connection::provider() const {
    switch (m_engine) {
    case Engine::SQLite: return QStringLiteral("QSQLITE");
    case Engine::PostgreSQL: return QStringLiteral("QPSQL");
    case Engine::None: break;
    }
    return QString();
}

void Connection::close() {
    // Recordsets still open on this connection lose their rows first.
    for (Recordset* rs : std::vector<Recordset*>(m_recordsets))
        rs->detach();
    m_recordsets.clear();
    m_statements->clear();
    m_serverStatements->reset();
    m_control->queries.clear();
    m_pipeline->reset();
    m_inFlight.clear();
    m_pending.clear();
    m_afterCommit.clear();
    m_prefetched.clear();
    m_arrayTypes.clear();
    m_insertShapes.clear();
    m_spoiled = false;
    if (m_engine == Engine::None)
        return;
    m_log->dimentica();
    {
        QSqlDatabase db = database();
        if (db.isValid())
            db.close();
    }
    m_engine = Engine::None;
    m_txDepth = 0;
    m_keys->keys.clear();
    m_keys->rowNumbers.clear();
}

namespace {

// Set once, before the engine's first database opens (it refuses settings
// afterwards). Every page cache the engine makes starts empty: by default
// each one, down to the temporary table a statement's IN list or RETURNING
// needs, began with an allocation of twenty pages, about 90 KB a statement.
// A statement inside a longer transaction keeps what it would undo in a
// journal of its own, in memory up to the spill size and in a temporary file
// past it: at the engine's 64 KiB a sale's 20 rows passed it (a page of each
// index they reach) and every save created, wrote and removed a file. The
// journal is held in memory in pieces of the spill size, and passing it
// writes each piece to the file in one write, which the engine's file layer
// cuts at 128 KiB: a larger spill size made every big write inside a
// savepoint fail as "disk full". So the size stays just under that.
constexpr int kSpillGiornaleIstruzione = 31 * 4096;

void impostaMotoreIncorporato() {
    static const bool fatto = [] {
        sqlite3_config(SQLITE_CONFIG_PAGECACHE, nullptr, 0, 0);
        sqlite3_config(SQLITE_CONFIG_STMTJRNL_SPILL, kSpillGiornaleIstruzione);
        installaLogInUnaScrittura();
        return true;
    }();
    (void)fatto;
}

} // namespace

void Connection::open(const QString& connectionString) {
    close();
    m_errors.clear();
    const ConnectionString cs(connectionString);
    const QString providerName = cs.value(QStringLiteral("Provider"));
    const int32_t tipo = TipoSqlDelProvider(providerName);
    const int busyMs = cs.has(QStringLiteral("Busy Timeout")) ? cs.value(QStringLiteral("Busy Timeout")).toInt()
                                                              : lockWaitMs();

    Engine engine = Engine::None;
    if (tipo == tiposql::SQLite || tipo == tiposql::Jet)
        engine = Engine::SQLite;
    else if (tipo == tiposql::PostgreSQL || tipo == tiposql::SqlServer)
        engine = Engine::PostgreSQL;
    else {
        const ProviderError e{adoerr::ProviderFailure,
                              QStringLiteral("Provider non disponibile: ") + providerName, QString(), QString()};
        m_errors = {e};
        throw DbError(e.number, e.description, e.sqlState);
    }

    if (QSqlDatabase::contains(m_name))
        QSqlDatabase::removeDatabase(m_name);

    if (engine == Engine::SQLite) {
        impostaMotoreIncorporato();
        const QString path = cs.value({"Data Source", "Database"});
        const bool create = cs.value(QStringLiteral("Create")).compare(QLatin1String("yes"), Qt::CaseInsensitive) == 0;
        if (!create && !QFileInfo::exists(path)) {
            const ProviderError e{adoerr::ProviderFailure,
                                  QStringLiteral("Impossibile trovare il file '%1'.").arg(path),
                                  QStringLiteral("3024"), QString()};
            m_errors = {e};
            throw DbError(e.number, e.description, e.sqlState);
        }
        // A file that is no database is refused by the engine's first
        // statement below. It is never opened here by hand: closing a file
        // of our own would drop the locks the engine holds on it for this
        // process's other connections, and another workstation could then
        // take itself for the last one and remove the shared write-ahead log
        // under them (the database was reported damaged).
        QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), m_name);
        db.setDatabaseName(path);
        // "Mode=Read" opens another archive for reading only, as the provider's Mode did.
        const bool lettura = cs.value(QStringLiteral("Mode")).compare(QLatin1String("Read"), Qt::CaseInsensitive) == 0;
        db.setConnectOptions(QStringLiteral("QSQLITE_BUSY_TIMEOUT=%1").arg(busyMs) +
                             (lettura ? QStringLiteral(";QSQLITE_OPEN_READONLY") : QString()));
        if (!db.open()) {
            const QSqlError err = db.lastError();
            const ProviderError e = classifyEngineError(Engine::SQLite, err, QString(), path);
            m_errors = {e};
            throw DbError(e.number, e.description, e.sqlState);
        }
    } else {
        QString host = cs.value({"Server", "Host", "Data Source"});
        int port = cs.value(QStringLiteral("Port")).toInt();
        // A server written as "host,port" keeps working.
        if (host.contains(QLatin1Char(','))) {
            port = host.section(QLatin1Char(','), 1).trimmed().toInt();
            host = host.section(QLatin1Char(','), 0, 0).trimmed();
        }
        QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QPSQL"), m_name);
        db.setHostName(host);
        if (port > 0)
            db.setPort(port);
        db.setDatabaseName(cs.value({"Initial Catalog", "Database"}));
        db.setUserName(cs.value({"User ID", "UID", "User"}));
        const QString pwd = cs.value({"Password", "PWD"});
        if (!pwd.isEmpty())
            db.setPassword(pwd);
        // The server's notices ("already exists, skipping") would go to the
        // program's standard error; only warnings and errors are of use.
        // The connection names its computer, so that other workstations can
        // tell a computer that holds table locks and is gone (see
        // RimuoviBlocchiAbbandonati). The server's keepalives find a computer
        // cut off without a word (power, network) within about a minute.
        db.setConnectOptions(QStringLiteral("connect_timeout=5;application_name='%1';options='-c "
                                            "client_min_messages=warning -c tcp_keepalives_idle=30 -c "
                                            "tcp_keepalives_interval=10 -c tcp_keepalives_count=3'")
                                 .arg(NomeApplicazione(NomeComputer())));
        if (!db.open()) {
            const ProviderError e = classifyConnectError(db.lastError(), nomeServer(db));
            m_errors = {e};
            throw DbError(e.number, e.description, e.sqlState);
        }
    }

    m_engine = engine;
    m_connectionString = connectionString;
    m_tipoSql = engine == Engine::SQLite ? tiposql::SQLite : tiposql::PostgreSQL;
    try {
        if (engine == Engine::SQLite) {
            execute(QStringLiteral("PRAGMA journal_mode=WAL"));
            execute(QStringLiteral("PRAGMA synchronous=FULL"));
            execute(QStringLiteral("PRAGMA foreign_keys=ON"));
            const QVariant h = database().driver()->handle();
            if (h.isValid() && qstrcmp(h.typeName(), "sqlite3*") == 0) {
                registraMaiuscole(*static_cast<sqlite3* const*>(h.constData()));
                m_log->installa(*static_cast<sqlite3* const*>(h.constData()));
            }
        } else {
            execute(QStringLiteral("SET lock_timeout = %1").arg(busyMs));
            execute(QStringLiteral("SET client_encoding = 'UTF8'"));
        }
    } catch (const DbError& e) {
        close();
        // A database file that cannot even be set up is held exclusively by
        // another program (a compaction, say).
        if (e.isLockConflict() && engine == Engine::SQLite) {
            if (!m_errors.isEmpty())
                m_errors.last().sqlState = sqlstate::ExclusiveOpen;
            throw DbError(adoerr::ProviderFailure, e.description(), sqlstate::ExclusiveOpen);
        }
        throw;
    }
}

bool Connection::checkpointInPausa() { return m_engine == Engine::SQLite && m_log->copia(); }

void Connection::checkpointQuandoInattivo(int ms) {
    if (m_engine == Engine::SQLite)
        m_log->copiaDopo(ms);
}

int Connection::pagineLog() const { return m_engine == Engine::SQLite ? m_log->pagine() : 0; }

LogInPausa* Connection::logInPausa() { return m_engine == Engine::SQLite ? m_log.get() : nullptr; }

namespace {

// Numbers, and texts that are not a null QString: most of what is bound, and
// already in the engine's form.
bool inEngineForm(const QVariant& value) {
    switch (value.metaType().id()) {
    case QMetaType::Int:
    case QMetaType::LongLong:
    case QMetaType::Double: return true;
    case QMetaType::QString: return !static_cast<const QString*>(value.constData())->isNull();
    default: return false;
    }
}

} // namespace

QVariant Connection::toEngineValue(const QVariant& value) const {
    if (inEngineForm(value) || value.isNull())
        return value;
    const int type = value.metaType().id();
    if (type == qMetaTypeId<Currency>()) {
        const Currency c = value.value<Currency>();
        if (m_engine == Engine::PostgreSQL)
            return c.toDecimalText();
        return c.toDouble();
    }
    switch (type) {
    case QMetaType::QString:
        // A null QString is an empty text, as the server's binding takes it:
        // Null is bound only as a null QVariant.
        return QStringLiteral("");
    case QMetaType::QDateTime: return testoDataOra(value.toDateTime());
    case QMetaType::QDate: return QDateTime(value.toDate(), QTime(0, 0)).toString(kDateTimeFormat);
    case QMetaType::Bool:
        return value.toBool() ? (m_engine == Engine::SQLite ? -1 : 1) : 0;
    default: return value;
    }
}

QString Connection::luogoDati() const {
    const QSqlDatabase db = qtDatabase();
    return m_engine == Engine::SQLite ? db.databaseName() : nomeServer(db);
}

void Connection::fail(const QString& sql, const QSqlError& error) {
    int motivo = 0;
    if (m_engine == Engine::SQLite) {
        const QVariant h = qtDatabase().driver()->handle();
        if (h.isValid() && qstrcmp(h.typeName(), "sqlite3*") == 0)
            if (sqlite3* handle = *static_cast<sqlite3* const*>(h.constData()))
                motivo = sqlite3_system_errno(handle);
    }
    const ProviderError e = classifyEngineError(m_engine, error, sql, luogoDati(), motivo);
    m_errors = {e};
    throw DbError(e.number, e.description, e.sqlState);
}

QString Connection::withLiterals(const QString& sql, const QVariantList& params) const {
    QSqlDriver* driver = database().driver();
    const QList<qsizetype> marks = markPositions(sql);
    if (marks.size() > params.size())
        throw DbError(adoerr::ProviderFailure, QStringLiteral("Valori insufficienti per l'istruzione"));
    if (marks.size() < params.size())
        throw DbError(adoerr::ProviderFailure, QStringLiteral("Troppi valori per l'istruzione"));
    QString out;
    out.reserve(sql.size() + params.size() * 16);
    qsizetype from = 0;
    for (qsizetype k = 0; k < marks.size(); ++k) {
        out += QStringView(sql).mid(from, marks.at(k) - from);
        const QVariant v = toEngineValue(params.at(k));
        QSqlField field(QString(), v.metaType());
        field.setValue(v);
        out += driver->formatValue(field);
        from = marks.at(k) + 1;
    }
    out += QStringView(sql).mid(from);
    return out;
}

void Connection::run(QSqlQuery& query, const QString& sql, const QVariantList& params) {
    run(query, sql, params, false, false);
}

CachedStatement Connection::runCached(const QString& sql, const QVariantList& params) {
    if (!isOpen())
        throw closedError();
    const bool lite = m_engine == Engine::SQLite;
    const bool cached = lite ? StatementCache::isCacheable(sql)
                             : !params.isEmpty() && ServerStatementCache::isCacheable(sql);
    CachedStatement st =
        cached && lite ? m_statements->acquire(database(), sql) : StatementCache::single(database());
    run(st.query(), sql, params, st.prepared(), cached);
    st.keep();
    return st;
}

CachedStatement Connection::runRead(const QString& sql, const QVariantList& params) {
    if (!isOpen())
        throw closedError();
    if (m_engine != Engine::SQLite)
        return runCached(sql, params);
    CachedStatement st = runDirect(sql, params, false);
    if (!st)
        return runCached(sql, params);
    return st;
}

CachedStatement Connection::runDirect(const QString& sql, const QVariantList& params, bool write, bool returning) {
    if (!params.isEmpty())
        checkBoundValues(*this, sql, params);
    QVariantList values;
    values.reserve(params.size());
    for (const QVariant& p : params)
        values << toEngineValue(p);
    bool ok = true;
    bool preparing = false;
    int code = 0;
    QString message;
    CachedStatement st =
        m_statements->runDirect(database(), sql, values, ok, code, message, preparing, write, returning);
    if (!st)
        return st;
    if (!ok) {
        st.reset();
        // The words the driver gives the same failures.
        fail(sql, QSqlError(preparing ? QStringLiteral("Unable to execute statement")
                                      : QStringLiteral("Unable to fetch row"),
                            message, preparing ? QSqlError::StatementError : QSqlError::ConnectionError,
                            QString::number(code)));
    }
    st.keep();
    return st;
}

void Connection::run(QSqlQuery& query, const QString& sql, const QVariantList& params, bool prepared,
                     bool cached) {
    if (!isOpen())
        throw closedError();
    // What waits goes first, in its order; only the release of a savepoint
    // may wait past a read, which it cannot change.
    if (!m_pending.empty() && !(onlyReleases() && isRead(sql)))
        flush();
    if (!params.isEmpty())
        checkBoundValues(*this, sql, params);
    // On the server a failed statement spoils the whole transaction; a
    // savepoint around each statement keeps the failure to the statement, so
    // the caller can retry it or go on.
    const bool guard = m_engine == Engine::PostgreSQL && m_txDepth > 0 && m_unguarded == 0;
    QSqlDatabase db = database();
    // The server driver streams a forward-only result row by row, and the
    // next statement on the connection would cut it short (a caller reading
    // rows while it writes, or the savepoint below): its results are read
    // whole instead.
    if (m_engine == Engine::PostgreSQL)
        query.setForwardOnly(false);
    const QString literalSql =
        (m_engine == Engine::PostgreSQL && !params.isEmpty()) ? withLiterals(sql, params) : QString();
    if (guard) {
        QSqlQuery sp(db);
        if (!sp.exec(QStringLiteral("SAVEPOINT bn_stmt")))
            fail(sql, sp.lastError());
    }
    bool ok;
    if (params.isEmpty() && !cached) {
        ok = query.exec(sql);
    } else if (m_engine == Engine::PostgreSQL) {
        // The driver's server-side prepare costs three round trips per
        // statement (prepare, execute, deallocate); the values are put in as
        // literals escaped by the driver itself, which takes one.
        // Unguarded, a refused server-side prepare would spoil the
        // transaction: the statement goes as text.
        ok = cached && m_unguarded == 0 ? runOnServer(query, sql, params, literalSql, guard)
                                         : query.exec(literalSql);
    } else {
        // A statement kept from an earlier run only needs its values again.
        ok = prepared || query.prepare(sql);
        if (ok) {
            for (int i = 0; i < params.size(); ++i)
                query.bindValue(i, toEngineValue(params.at(i)));
            ok = query.exec();
        }
    }
    if (guard) {
        QSqlQuery sp(db);
        sp.exec(ok ? QStringLiteral("RELEASE SAVEPOINT bn_stmt")
                   : QStringLiteral("ROLLBACK TO SAVEPOINT bn_stmt"));
        if (!ok)
            sp.exec(QStringLiteral("RELEASE SAVEPOINT bn_stmt"));
    }
    if (!ok)
        fail(sql, query.lastError());
}

int64_t Connection::execute(const QString& sql, const QVariantList& params) {
    if (batched() && isOpen() && isDataStatement(sql))
        return sendPending({serverStatement(sql, params)}).back().rows;
    // A write with values on the embedded engine runs on its own statement
    // where it can: the driver's binding costs more than the write itself
    // when it carries many values.
    if (m_engine == Engine::SQLite && !params.isEmpty() && isOpen()) {
        if (CachedStatement st = runDirect(sql, params, true))
            return st.changes();
    }
    CachedStatement q = runCached(sql, params);
    // A changed table may have changed its key and the shape of the
    // statements kept for it.
    const QString head = sql.trimmed().left(6).toUpper();
    if (head.startsWith(QLatin1String("ALTER")) || head.startsWith(QLatin1String("CREATE")) ||
        head.startsWith(QLatin1String("DROP"))) {
        m_keys->keys.clear();
        m_keys->rowNumbers.clear();
        m_statements->clear();
        if (m_engine == Engine::PostgreSQL) {
            // Both kinds of kept plans go, with one word to the server.
            if (m_pipeline->plans() > 0 && m_serverStatements->size() == 0)
                QSqlQuery(database()).exec(QStringLiteral("DEALLOCATE ALL"));
            m_serverStatements->clear(database());
            m_pipeline->reset();
        }
    }
    return q->numRowsAffected();
}

bool Connection::firstReturned(const QString& sql, const QVariantList& params, QVariant& value) {
    if (m_engine != Engine::SQLite || !isOpen())
        return false;
    CachedStatement st = runDirect(sql, params, true, true);
    if (!st)
        return false;
    value = st.nextRow() ? st.column(0) : QVariant();
    int code = 0;
    QString message;
    if (!st.drain(code, message)) {
        st.reset();
        fail(sql, QSqlError(QStringLiteral("Unable to fetch row"), message, QSqlError::ConnectionError,
                            QString::number(code)));
    }
    return true;
}

QVariant Connection::scalar(const QString& sql, const QVariantList& params) {
    if (batched() && isOpen()) {
        QStringList columns;
        std::vector<QVariantList> rows;
        if (takePrefetched(sql, params, columns, rows))
            return rows.empty() ? QVariant() : rows.front().value(0);
        if (isDataStatement(sql))
            return sendPending({serverStatement(sql, params)}).back().firstColumn.value(0);
    }
    // The embedded engine's own statement, where it can run the text: the
    // driver's costs more than a one-row read or write (a document's number
    // is taken this way).
    if (m_engine == Engine::SQLite && isOpen()) {
        const QString head = sql.trimmed().left(7).toUpper();
        if (head.startsWith(QLatin1String("SELECT"))) {
            CachedStatement st = runRead(sql, params);
            if (st.direct())
                return st.nextRow() ? st.column(0) : QVariant();
            return st->next() ? st->value(0) : QVariant();
        }
        QVariant v;
        if (firstReturned(sql, params, v))
            return v;
    }
    CachedStatement q = runCached(sql, params);
    if (q->next())
        return q->value(0);
    return QVariant();
}

int64_t Connection::insertReturningId(const QString& insertSql, const QString& idColumn,
                                      const QVariantList& params) {
    QString sql = insertSql.trimmed();
    while (sql.endsWith(QLatin1Char(';')))
        sql.chop(1);
    // On the embedded engine an identity column is the row's own number,
    // which the engine keeps after the insert: RETURNING would make it set up
    // a temporary table at every insert (a sale header each sale).
    if (m_engine == Engine::SQLite && isOpen() && !params.isEmpty() && numeroDiRiga(sql, idColumn)) {
        if (CachedStatement st = runDirect(sql, params, true)) {
            // The rows of one insert are numbered in turn: RETURNING would
            // give the first.
            const int64_t righe = st.changes();
            if (righe <= 0)
                throw DbError(adoerr::ProviderFailure, QStringLiteral("Nessun identificativo restituito"));
            const QVariant h = database().driver()->handle();
            return sqlite3_last_insert_rowid(*static_cast<sqlite3* const*>(h.constData())) - (righe - 1);
        }
    }
    sql += QStringLiteral(" RETURNING ") + quoteName(idColumn);
    if (batched() && isOpen()) {
        const QVariant id = sendPending({serverStatement(sql, params)}).back().firstColumn.value(0);
        if (id.isNull())
            throw DbError(adoerr::ProviderFailure, QStringLiteral("Nessun identificativo restituito"));
        return id.toLongLong();
    }
    QVariant id;
    if (firstReturned(sql, params, id)) {
        if (id.isNull())
            throw DbError(adoerr::ProviderFailure, QStringLiteral("Nessun identificativo restituito"));
        return id.toLongLong();
    }
    CachedStatement q = runCached(sql, params);
    if (!q->next())
        throw DbError(adoerr::ProviderFailure, QStringLiteral("Nessun identificativo restituito"));
    return q->value(0).toLongLong();
}

bool Connection::numeroDiRiga(const QString& insertSql, const QString& column) {
    // "INSERT INTO table ..."
    static const QLatin1String head("INSERT INTO ");
    if (!insertSql.startsWith(head, Qt::CaseInsensitive))
        return false;
    qsizetype end = head.size();
    while (end < insertSql.size() && (insertSql.at(end).isLetterOrNumber() || insertSql.at(end) == u'_'))
        ++end;
    const QString table = insertSql.mid(head.size(), end - head.size());
    if (!isIdentifier(table) || !isIdentifier(column))
        return false;
    const QString key = table.toUpper() + QLatin1Char('.') + column.toUpper();
    const auto found = m_keys->rowNumbers.constFind(key);
    if (found != m_keys->rowNumbers.constEnd())
        return *found;
    const QVariant h = database().driver()->handle();
    bool rowNumber = false;
    if (h.isValid() && qstrcmp(h.typeName(), "sqlite3*") == 0) {
        const char* type = nullptr;
        int primaryKey = 0;
        int autoIncrement = 0;
        // Only an INTEGER PRIMARY KEY may be AUTOINCREMENT.
        if (sqlite3_table_column_metadata(*static_cast<sqlite3* const*>(h.constData()), "main",
                                          table.toUtf8().constData(), column.toUtf8().constData(), &type, nullptr,
                                          nullptr, &primaryKey, &autoIncrement) == SQLITE_OK)
            rowNumber = primaryKey && autoIncrement;
    }
    m_keys->rowNumbers.insert(key, rowNumber);
    return rowNumber;
}

QString Connection::quoteName(const QString& name) const {
    if (!isIdentifier(name))
        throw DbError(adoerr::ProviderFailure, QStringLiteral("Nome non valido: ") + name);
    // The server folds names written without quotes to lower case, and every
    // table is created that way; quoting must keep to it.
    if (m_engine == Engine::PostgreSQL)
        return QLatin1Char('"') + name.toLower() + QLatin1Char('"');
    // Brackets, not double quotes: the embedded engine takes a double-quoted
    // name it cannot find for a text, so a missing column would read as its
    // own name instead of failing.
    return QLatin1Char('[') + name + QLatin1Char(']');
}

QString Connection::upperText(const QString& expression) const {
    return m_engine == Engine::SQLite ? QStringLiteral("BN_MAIUSCOLO(%1)").arg(expression)
                                      : QStringLiteral("UPPER(%1)").arg(expression);
}

QString Connection::caseBlindOrder(const QString& column) const {
    if (!isIdentifier(column))
        throw DbError(adoerr::ProviderFailure, QStringLiteral("Nome non valido: ") + column);
    if (m_engine == Engine::PostgreSQL) return QStringLiteral("lower(%1::text)").arg(column);
    return column;
}

bool Connection::tableExists(const QString& table) {
    if (m_engine == Engine::SQLite)
        return scalar(QStringLiteral("SELECT COUNT(*) FROM sqlite_master WHERE type IN ('table','view') AND "
                                     "name = ? COLLATE NOCASE"),
                      {table})
                   .toInt() > 0;
    return !scalar(QStringLiteral("SELECT to_regclass(?)::text"), {table.toLower()}).isNull();
}

QStringList Connection::columns(const QString& table) {
    QSqlQuery q(database());
    q.setForwardOnly(true);
    if (m_engine == Engine::SQLite)
        run(q, QStringLiteral("SELECT name FROM pragma_table_info(?) ORDER BY cid"), {table});
    else
        run(q,
            QStringLiteral("SELECT column_name FROM information_schema.columns WHERE table_schema = "
                           "current_schema() AND table_name = ? ORDER BY ordinal_position"),
            {table.toLower()});
    QStringList out;
    while (q.next())
        out << q.value(0).toString();
    return out;
}

QStringList Connection::keyColumns(const QString& table) {
    const QString cacheKey = table.toUpper();
    auto it = m_keys->keys.constFind(cacheKey);
    if (it != m_keys->keys.constEnd())
        return *it;
    QSqlQuery q(database());
    q.setForwardOnly(true);
    if (m_engine == Engine::SQLite)
        run(q, QStringLiteral("SELECT name FROM pragma_table_info(?) WHERE pk > 0 ORDER BY pk"), {table});
    else
        run(q,
            QStringLiteral("SELECT a.attname FROM pg_index i JOIN pg_attribute a ON a.attrelid = i.indrelid "
                           "AND a.attnum = ANY(i.indkey) WHERE i.indrelid = to_regclass(?) AND i.indisprimary "
                           "ORDER BY array_position(i.indkey::int2[], a.attnum)"),
            {table.toLower()});
    QStringList out;
    while (q.next())
        out << q.value(0).toString();
    m_keys->keys.insert(cacheKey, out);
    return out;
}

void Connection::control(const QString& sql) {
    if (!isOpen())
        throw closedError();
    if (m_engine == Engine::PostgreSQL) {
        // The opening of an atomic transaction and its savepoints need no
        // answer of their own: they go with the next statement.
        if (batched() && (sql == QLatin1String("BEGIN") || sql.startsWith(QLatin1String("SAVEPOINT bn_tx")) ||
                          sql.startsWith(QLatin1String("RELEASE SAVEPOINT bn_tx")))) {
            m_pending.push_back({sql, {}, false, false});
            return;
        }
        const bool commit = sql == QLatin1String("COMMIT");
        if (!m_pending.empty() || !m_inFlight.empty() || (commit && !m_afterCommit.empty())) {
            std::vector<ServerStatement> after;
            if (commit)
                after.swap(m_afterCommit);
            const ServerOutcome o = sendPending({{sql, {}, false, false}}, std::move(after)).back();
            // A transaction the server had already given up ends with this
            // answer to its commit, not with an error.
            if (sql == QLatin1String("COMMIT") && o.command == QLatin1String("ROLLBACK"))
                failOutcome({sql, {}, false, false},
                            abortedOutcome(QStringLiteral("La transazione è stata annullata dal server.")));
            return;
        }
    }
    // Transaction statements go straight to the engine: the savepoint that
    // guards ordinary statements would swallow the savepoints made here.
    // The embedded engine's transaction statements are a few fixed texts
    // (savepoints are named by their depth), kept prepared.
    const bool fisso = sql == QLatin1String("BEGIN IMMEDIATE") || sql == QLatin1String("COMMIT") ||
                       sql.startsWith(QLatin1String("SAVEPOINT bn_tx")) ||
                       sql.startsWith(QLatin1String("RELEASE SAVEPOINT bn_tx"));
    if (m_engine == Engine::SQLite && fisso) {
        auto it = m_control->queries.find(sql);
        if (it == m_control->queries.end()) {
            QSqlQuery q(database());
            if (!q.prepare(sql))
                fail(sql, q.lastError());
            it = m_control->queries.emplace(sql, std::move(q)).first;
        }
        QSqlQuery& q = it->second;
        const bool ok = q.exec();
        const QSqlError err = q.lastError();
        q.finish();
        if (!ok) {
            m_control->queries.erase(it);
            fail(sql, err);
        }
        return;
    }
    QSqlQuery q(database());
    if (!q.exec(sql))
        fail(sql, q.lastError());
}

void Connection::begin() {
    if (m_txDepth == 0) {
        m_spoiled = false;
        m_prefetched.clear();
        m_afterCommit.clear();
        m_afterCommitDone = false;
    }
    if (m_txDepth == 0)
        control(m_engine == Engine::SQLite ? QStringLiteral("BEGIN IMMEDIATE") : QStringLiteral("BEGIN"));
    else
        control(QStringLiteral("SAVEPOINT bn_tx%1").arg(m_txDepth));
    ++m_txDepth;
}

void Connection::commit() {
    if (m_txDepth <= 0)
        return;
    // The depth drops first: a refused commit must not leave a guard open.
    --m_txDepth;
    const bool scrittureNonUsate = m_txDepth == 0 && untakenWrites();
    if (m_txDepth == 0)
        m_prefetched.clear();
    try {
        if (m_txDepth == 0 && m_spoiled)
            throw DbError(adoerr::ProviderFailure, QStringLiteral("La transazione è stata annullata dal server."),
                          QStringLiteral("25P02"));
        // A counter advanced ahead and never used would leave a gap.
        if (scrittureNonUsate)
            throw DbError(adoerr::ProviderFailure,
                          QStringLiteral("Una scrittura chiesta in anticipo non è stata usata."));
        if (m_txDepth == 0)
            control(QStringLiteral("COMMIT"));
        else
            control(QStringLiteral("RELEASE SAVEPOINT bn_tx%1").arg(m_txDepth));
    } catch (...) {
        // Nothing of a refused commit may stay half-applied.
        ++m_txDepth;
        rollback();
        throw;
    }
}

void Connection::rollback() {
    if (m_txDepth <= 0)
        return;
    --m_txDepth;
    if (m_txDepth == 0) {
        m_afterCommit.clear();
        m_prefetched.clear();
    }
    if (!isOpen()) {
        m_pending.clear();
        m_inFlight.clear();
        m_pipeline->reset();
        return;
    }
    if (m_txDepth == 0 && !m_inFlight.empty()) {
        // What was sent ahead is answered before the transaction ends;
        // what still waits need not go.
        m_pending.clear();
        try {
            sendPending({});
        } catch (const DbError&) {
            m_errors.clear();
        }
    }
    if (!m_pending.empty() || !m_inFlight.empty()) {
        if (m_txDepth == 0) {
            // Everything is undone: what waits need not go, and a
            // transaction whose opening still waits never reached the server.
            const bool maiAperta = !m_pending.empty() && m_pending.front().sql == QLatin1String("BEGIN");
            m_pending.clear();
            if (maiAperta)
                return;
        } else {
            // What waits may stand before the savepoint and must be kept.
            try {
                sendPending({{QStringLiteral("ROLLBACK TO SAVEPOINT bn_tx%1").arg(m_txDepth), {}, false, false},
                             {QStringLiteral("RELEASE SAVEPOINT bn_tx%1").arg(m_txDepth), {}, false, false}});
                return;
            } catch (const DbError&) {
                m_spoiled = true;
                return;
            }
        }
    }
    QSqlQuery q(database());
    if (m_txDepth == 0) {
        q.exec(QStringLiteral("ROLLBACK"));
    } else {
        q.exec(QStringLiteral("ROLLBACK TO SAVEPOINT bn_tx%1").arg(m_txDepth));
        q.exec(QStringLiteral("RELEASE SAVEPOINT bn_tx%1").arg(m_txDepth));
    }
}

// A read with values on the server, on the plan prepared for its text; the
// text with its values written in where the server cannot prepare it.
bool Connection::runOnServer(QSqlQuery& query, const QString& sql, const QVariantList& params,
                             const QString& literalSql, bool guard) {
    QSqlDatabase db = database();
    auto backToGuard = [&] {
        if (guard)
            QSqlQuery(db).exec(QStringLiteral("ROLLBACK TO SAVEPOINT bn_stmt"));
    };
    QVariantList values;
    values.reserve(params.size());
    for (const QVariant& p : params)
        values << toEngineValue(p);
    bool aborted = false;
    const QString execute = m_serverStatements->execute(db, sql, values, aborted);
    if (aborted)
        backToGuard();
    if (execute.isEmpty())
        return query.exec(literalSql);
    if (query.exec(execute))
        return true;
    // A table the read uses changed shape since it was prepared: prepared
    // again next time, and run as a text now.
    if (query.lastError().nativeErrorCode() != QLatin1String("0A000"))
        return false;
    backToGuard();
    m_serverStatements->forget(db, sql, values);
    return query.exec(literalSql);
}

ServerStatement Connection::serverStatement(const QString& sql, const QVariantList& params) {
    if (!params.isEmpty())
        checkBoundValues(*this, sql, params);
    ServerStatement s{sql, {}, false, true};
    s.values.reserve(params.size());
    for (const QVariant& p : params)
        s.values << toEngineValue(p);
    return s;
}

ServerStatement Connection::serverStatement(const ServerStatement& s) {
    ServerStatement c = serverStatement(s.sql, s.values);
    c.afterSync = s.afterSync;
    c.keepPlan = s.keepPlan;
    return c;
}

void Connection::executeLater(const QString& sql, const QVariantList& params) {
    if (!batched() || !isOpen() || !isDataStatement(sql)) {
        execute(sql, params);
        return;
    }
    // Checked now, so that a value no engine could take is reported here.
    m_pending.push_back(serverStatement(sql, params));
}

Connection::Statement Connection::insertRows(const QString& table, const QStringList& columns,
                                             const std::vector<QVariantList>& rows, const QString& tail) {
    const auto headOf = [&] {
        return QStringLiteral("INSERT INTO ") + table + QStringLiteral(" (") + columns.join(QLatin1Char(',')) +
               QLatin1Char(')');
    };
    const auto rowOf = [&] {
        return QLatin1Char('(') + QString(QStringLiteral("?,")).repeated(columns.size() - 1) + QStringLiteral("?)");
    };
    // The text of a shape is made once: a till writes the same few shapes
    // sale after sale.
    const auto kept = [&](bool arrays) -> const QString* {
        const size_t n = arrays ? 0 : rows.size();
        for (const InsertShape& k : m_insertShapes)
            if (k.arrays == arrays && k.rows == n && k.table == table && k.columns == columns && k.tail == tail)
                return &k.sql;
        return nullptr;
    };
    const auto keep = [&](bool arrays, const QString& sql) {
        if (m_insertShapes.size() >= 16) m_insertShapes.erase(m_insertShapes.begin());
        m_insertShapes.push_back({table, columns, tail, arrays, arrays ? 0 : rows.size(), sql});
    };
    const auto asValues = [&] {
        Statement s;
        if (const QString* sql = kept(false)) {
            s.sql = *sql;
        } else {
            const QString row = rowOf();
            s.sql = headOf() + QStringLiteral(" VALUES ");
            for (size_t r = 0; r < rows.size(); ++r) {
                if (r > 0) s.sql += QLatin1Char(',');
                s.sql += row;
            }
            s.sql += tail;
            keep(false, s.sql);
        }
        qsizetype values = 0;
        for (const QVariantList& r : rows) values += r.size();
        s.values.reserve(values);
        for (const QVariantList& r : rows) s.values << r;
        return s;
    };
    if (m_engine != Engine::PostgreSQL || !isOpen() || rows.empty() || columns.isEmpty()) return asValues();
    const QString head = headOf();
    const QString row = rowOf();
    // Refused as the row-by-row statement would refuse them, naming the column.
    const QString oneRow = head + QStringLiteral(" VALUES ") + row;
    for (const QVariantList& r : rows) {
        for (const QVariant& v : r)
            if (v.metaType().id() == QMetaType::QByteArray) return asValues();
        checkBoundValues(*this, oneRow, r);
    }
    Statement s;
    if (const QString* sql = kept(true)) {
        s.sql = *sql;
    } else {
        const QString key = table.toLower();
        auto types = m_arrayTypes.constFind(key);
        if (types == m_arrayTypes.constEnd()) {
            // A case-blind text (a domain over it too) is sent as plain text and
            // takes the column's checks as it is assigned.
            const QString list =
                scalar(QStringLiteral(
                           "SELECT string_agg(a.attname || ' ' || CASE WHEN t.typtype = 'd' OR t.typname = 'citext' "
                           "THEN 'text' ELSE format_type(a.atttypid, a.atttypmod) END, '|') FROM pg_attribute a "
                           "JOIN pg_type t ON t.oid = a.atttypid WHERE a.attrelid = to_regclass(?) AND a.attnum > 0 "
                           "AND NOT a.attisdropped"),
                       {key})
                    .toString();
            QHash<QString, QString> found;
            for (const QString& c : list.split(QLatin1Char('|'), Qt::SkipEmptyParts))
                found.insert(c.section(QLatin1Char(' '), 0, 0), c.section(QLatin1Char(' '), 1));
            types = m_arrayTypes.insert(key, found);
        }
        QStringList arrays;
        for (const QString& c : columns) {
            const QString type = types->value(c.toLower().remove(QLatin1Char('"')));
            if (type.isEmpty()) return asValues(); // the server names what is wrong
            arrays << QStringLiteral("unnest(?::") + type + QStringLiteral("[])");
        }
        // One function a column: a function takes at most 100 arguments, and
        // the server makes the same of unnest(a, b, ...) anyway.
        s.sql = head + QStringLiteral(" SELECT * FROM ROWS FROM (") + arrays.join(QLatin1Char(',')) +
                QLatin1Char(')') + tail;
        keep(true, s.sql);
    }
    s.values.reserve(columns.size());
    // Each column's array is written straight into its bytes, value after
    // value, as appendServerArray writes it.
    QByteArray text;
    for (qsizetype k = 0; k < columns.size(); ++k) {
        text.clear();
        text.append('{');
        bool first = true;
        for (const QVariantList& r : rows) {
            if (!first) text.append(',');
            first = false;
            if (k >= r.size()) {
                text.append("NULL");
                continue;
            }
            const QVariant& v = r.at(k);
            // Most are already in the engine's form: not copied.
            if (inEngineForm(v))
                appendServerArrayElement(text, v);
            else
                appendServerArrayElement(text, toEngineValue(v));
        }
        text.append('}');
        s.values << QString::fromUtf8(text);
    }
    return s;
}

bool Connection::onlyReleases() const {
    for (const ServerStatement& s : m_pending)
        if (!s.sql.startsWith(QLatin1String("RELEASE SAVEPOINT")))
            return false;
    return true;
}

bool Connection::queueAfterCommit(const QString& sql, const QVariantList& params) {
    if (!batched() || m_txDepth != 1 || !isOpen() || !isDataStatement(sql))
        return false;
    m_afterCommit.push_back(serverStatement(sql, params));
    m_afterCommitDone = false;
    return true;
}

void Connection::prefetch(const QString& sql, const QVariantList& params) {
    if (!batched() || !isOpen() || !isRead(sql))
        return;
    ServerStatement s = serverStatement(sql, params);
    s.keepRows = true;
    m_pending.push_back(std::move(s));
}

void Connection::prefetchWrite(const QString& sql, const QVariantList& params) {
    if (!batched() || !isOpen() || !isDataStatement(sql) || isRead(sql))
        return;
    ServerStatement s = serverStatement(sql, params);
    s.keepRows = true;
    s.writeAhead = true;
    m_pending.push_back(std::move(s));
}

bool Connection::untakenWrites() const {
    for (const auto* waiting : {&m_inFlight, &m_pending})
        for (const ServerStatement& s : *waiting)
            if (s.writeAhead)
                return true;
    for (const Prefetched& p : m_prefetched)
        if (p.write)
            return true;
    return false;
}

bool Connection::queueAtOpening(const std::vector<ServerStatement>& ahead, const ServerStatement& first) {
    if (!batched() || m_txDepth != 1 || !isOpen() || m_pending.empty() ||
        m_pending.front().sql != QLatin1String("BEGIN"))
        return false;
    std::vector<ServerStatement> batch;
    batch.reserve(ahead.size() + m_pending.size() + 1);
    for (const ServerStatement& s : ahead)
        batch.push_back(serverStatement(s));
    // The opening starts once what goes ahead has ended its own implicit
    // transaction.
    ServerStatement begin = std::move(m_pending.front());
    begin.afterSync = !batch.empty();
    batch.push_back(std::move(begin));
    ServerStatement f = serverStatement(first);
    f.afterSync = false;
    batch.push_back(std::move(f));
    for (size_t k = 1; k < m_pending.size(); ++k)
        batch.push_back(std::move(m_pending[k]));
    m_pending = std::move(batch);
    return true;
}

bool Connection::takePrefetched(const QString& sql, const QVariantList& params, QStringList& columns,
                                std::vector<QVariantList>& rows) {
    const auto same = [&](const QString& s, const QVariantList& v) {
        if (s != sql || v.size() != params.size())
            return false;
        for (qsizetype i = 0; i < v.size(); ++i)
            if (v.at(i) != toEngineValue(params.at(i)))
                return false;
        return true;
    };
    for (const auto* waiting : {&m_inFlight, &m_pending}) {
        for (const ServerStatement& s : *waiting) {
            if (s.keepRows && same(s.sql, s.values)) {
                flush();
                break;
            }
        }
    }
    for (auto it = m_prefetched.begin(); it != m_prefetched.end(); ++it) {
        if (!same(it->sql, it->values))
            continue;
        columns = std::move(it->columns);
        rows = std::move(it->rows);
        m_prefetched.erase(it);
        return true;
    }
    return false;
}

void Connection::flush() {
    if (!m_pending.empty() || !m_inFlight.empty())
        sendPending({});
}

void* Connection::libpq() const {
    const QVariant h = qtDatabase().driver()->handle();
    // The driver names the handle by libpq's structure.
    const bool pg = h.isValid() && (qstrcmp(h.typeName(), "pg_conn*") == 0 || qstrcmp(h.typeName(), "PGconn*") == 0);
    return pg ? *static_cast<void* const*>(h.constData()) : nullptr;
}

void Connection::sendAhead() {
    if (!batched() || m_pending.empty() || !isOpen())
        return;
    const size_t from = m_inFlight.size();
    for (ServerStatement& st : m_pending)
        m_inFlight.push_back(std::move(st));
    if (m_pipeline->sendAhead(libpq(), m_inFlight, from)) {
        m_pending.clear();
        return;
    }
    // Not now: they wait as before.
    m_pending.assign(std::make_move_iterator(m_inFlight.begin() + static_cast<qsizetype>(from)),
                     std::make_move_iterator(m_inFlight.end()));
    m_inFlight.resize(from);
}

void Connection::failOutcome(const ServerStatement& s, const ServerOutcome& o, bool earlier) {
    try {
        fail(s.sql, QSqlError(QStringLiteral("QPSQL: Unable to create query"), o.message, QSqlError::StatementError,
                              o.sqlState));
    } catch (DbError& e) {
        if (earlier)
            e.setOfEarlierWrite();
        throw;
    }
}

std::vector<ServerOutcome> Connection::sendOneByOne(const std::vector<ServerStatement>& batch) {
    std::vector<ServerOutcome> out(batch.size());
    for (size_t k = 0; k < batch.size(); ++k) {
        const ServerStatement& s = batch[k];
        QSqlQuery q(database());
        q.setForwardOnly(false);
        if (!q.exec(s.values.isEmpty() ? s.sql : withLiterals(s.sql, s.values))) {
            if (!s.onFailure)
                fail(s.sql, q.lastError());
            const QSqlError err = q.lastError();
            ServerOutcome o;
            o.state = ServerOutcome::State::Failed;
            o.sqlState = err.nativeErrorCode();
            o.message = err.databaseText();
            tellOptional(s, o);
            if (!QSqlQuery(database()).exec(QStringLiteral("ROLLBACK TO SAVEPOINT ") + kSavepointOpzionale))
                fail(s.sql, err);
            out[k].state = ServerOutcome::State::Ran;
            continue;
        }
        ServerOutcome& o = out[k];
        o.state = ServerOutcome::State::Ran;
        if (q.isSelect()) {
            while (q.next()) {
                o.firstColumn << q.value(0);
                ++o.rows;
            }
        } else {
            o.rows = q.numRowsAffected();
        }
    }
    return out;
}

void Connection::tellOptional(const ServerStatement& s, const ServerOutcome& o) {
    const ProviderError e = classifyEngineError(
        m_engine,
        QSqlError(QStringLiteral("QPSQL: Unable to create query"), o.message, QSqlError::StatementError, o.sqlState),
        s.sql, luogoDati());
    m_errors = {e};
    s.onFailure(DbError(e.number, e.description, e.sqlState));
}

std::vector<ServerOutcome> Connection::sendBatch(const std::vector<ServerStatement>& batch, size_t checked,
                                                 int attempt, size_t sentAhead) {
    std::vector<ServerOutcome> out;
    if (!m_pipeline->run(libpq(), batch, out, sentAhead)) {
        out = sendOneByOne(std::vector<ServerStatement>(batch.begin(), batch.begin() + static_cast<qsizetype>(checked)));
        for (size_t k = checked; k < batch.size(); ++k) {
            try {
                out.push_back(sendOneByOne({batch[k]}).front());
            } catch (const DbError&) {
                m_errors.clear();
                out.push_back({});
            }
        }
        return out;
    }
    size_t f = 0;
    while (f < checked && out[f].state == ServerOutcome::State::Ran)
        ++f;
    if (f >= checked || out[f].state != ServerOutcome::State::Failed)
        return out;
    if (batch[f].retry) {
        // A write that may go again: asked, with the connection idle.
        const ProviderError e = classifyEngineError(
            m_engine,
            QSqlError(QStringLiteral("QPSQL: Unable to create query"), out[f].message, QSqlError::StatementError,
                      out[f].sqlState),
            batch[f].sql, luogoDati());
        m_errors = {e};
        if (!batch[f].retry(DbError(e.number, e.description, e.sqlState), attempt))
            return out;
        m_errors.clear();
        std::vector<ServerStatement> again{
            {QStringLiteral("ROLLBACK TO SAVEPOINT ") + kSavepointRitentabile, {}, false, false}};
        again.insert(again.end(), batch.begin() + static_cast<qsizetype>(f), batch.end());
        std::vector<ServerOutcome> redone = sendBatch(again, checked - f + 1, attempt + 1);
        if (redone.front().state != ServerOutcome::State::Ran) {
            out[f] = redone.front();
            return out;
        }
        for (size_t k = 1; k < redone.size(); ++k)
            out[f + k - 1] = std::move(redone[k]);
        return out;
    }
    if (!batch[f].onFailure)
        return out;
    // An optional write failed: it is told, its savepoint undone, and what
    // the failure stopped goes again.
    tellOptional(batch[f], out[f]);
    std::vector<ServerStatement> rest{{QStringLiteral("ROLLBACK TO SAVEPOINT ") + kSavepointOpzionale, {}, false, false}};
    rest.insert(rest.end(), batch.begin() + static_cast<qsizetype>(f) + 1, batch.end());
    std::vector<ServerOutcome> again = sendBatch(rest, checked - f);
    out[f] = again.front();
    for (size_t k = 1; k < again.size(); ++k)
        out[f + k] = std::move(again[k]);
    return out;
}

void Connection::queueApart(ServerStatement s, const QString& savepoint) {
    m_pending.push_back({QStringLiteral("SAVEPOINT ") + savepoint, {}, false, false});
    m_pending.push_back(std::move(s));
    m_pending.push_back({QStringLiteral("RELEASE SAVEPOINT ") + savepoint, {}, false, false});
}

void Connection::executeLaterRetried(const QString& sql, const QVariantList& params,
                                     const std::function<bool(const DbError&, int)>& retry) {
    if (!batched() || !isOpen() || !isDataStatement(sql)) {
        execute(sql, params);
        return;
    }
    ServerStatement s = serverStatement(sql, params);
    s.retry = retry;
    queueApart(std::move(s), kSavepointRitentabile);
}

void Connection::executeLaterOptional(const QString& sql, const QVariantList& params,
                                      const std::function<void(const DbError&)>& onFailure) {
    if (!batched() || !isOpen() || !isDataStatement(sql)) {
        try {
            Transaction t(*this);
            execute(sql, params);
            t.commit();
        } catch (const DbError& e) {
            if (e.ofEarlierWrite())
                throw;
            onFailure(e);
        }
        return;
    }
    ServerStatement s = serverStatement(sql, params);
    s.onFailure = onFailure;
    queueApart(std::move(s), kSavepointOpzionale);
}

std::vector<ServerOutcome> Connection::sendPending(std::vector<ServerStatement> extra,
                                                   std::vector<ServerStatement> after) {
    // What was sent ahead comes first; then what waits.
    std::vector<ServerStatement> batch = std::move(m_inFlight);
    m_inFlight.clear();
    const size_t ahead = batch.size();
    for (ServerStatement& s : m_pending)
        batch.push_back(std::move(s));
    m_pending.clear();
    const size_t first = batch.size();
    for (ServerStatement& s : extra)
        batch.push_back(std::move(s));
    const size_t checked = batch.size();
    for (ServerStatement& s : after) {
        s.afterSync = batch.size() == checked;
        batch.push_back(std::move(s));
    }
    std::vector<ServerOutcome> out = sendBatch(batch, checked, 1, ahead);
    if (!after.empty()) {
        m_afterCommitDone = true;
        for (size_t k = checked; k < batch.size(); ++k)
            m_afterCommitDone = m_afterCommitDone && out[k].state == ServerOutcome::State::Ran;
    }
    for (size_t k = 0; k < first; ++k)
        if (batch[k].keepRows && out[k].state == ServerOutcome::State::Ran)
            m_prefetched.push_back(
                {batch[k].sql, batch[k].values, out[k].columns, std::move(out[k].table), batch[k].writeAhead});
    for (size_t k = 0; k < checked; ++k) {
        if (out[k].state == ServerOutcome::State::Failed)
            failOutcome(batch[k], out[k], k < first);
        if (out[k].state == ServerOutcome::State::Skipped)
            failOutcome(batch[k], abortedOutcome(QStringLiteral("Istruzione non eseguita")), k < first);
    }
    return std::vector<ServerOutcome>(out.begin() + static_cast<qsizetype>(first),
                                      out.begin() + static_cast<qsizetype>(checked));
}

std::vector<ServerOutcome> Connection::runTogether(const std::vector<ServerStatement>& statements) {
    if (!isOpen())
        throw closedError();
    std::vector<ServerStatement> batch;
    batch.reserve(statements.size());
    for (const ServerStatement& s : statements)
        batch.push_back(serverStatement(s));
    if (m_engine == Engine::PostgreSQL)
        return sendPending(std::move(batch));
    std::vector<ServerOutcome> out;
    for (const ServerStatement& s : statements) {
        ServerOutcome o;
        o.state = ServerOutcome::State::Ran;
        const QString head = s.sql.trimmed().left(6).toUpper();
        if (head.startsWith(QLatin1String("SELECT"))) {
            CachedStatement st = runRead(s.sql, s.values);
            if (st.direct()) {
                while (st.nextRow())
                    o.firstColumn << st.column(0);
            } else {
                while (st->next())
                    o.firstColumn << st->value(0);
            }
            o.rows = o.firstColumn.size();
        } else {
            o.rows = execute(s.sql, s.values);
        }
        out.push_back(std::move(o));
    }
    return out;
}

Transaction::Transaction(Connection& conn) : m_conn(conn) { m_conn.begin(); }

Transaction::~Transaction() {
    if (!m_done)
        m_conn.rollback();
}

void Transaction::commit() {
    m_done = true;
    m_conn.commit();
}

AtomicTransaction::AtomicTransaction(Connection& conn) : m_conn(conn) {
    // Counted first: on the server the opening itself may wait for the
    // first statement.
    ++m_conn.m_unguarded;
    try {
        m_conn.begin();
    } catch (...) {
        --m_conn.m_unguarded;
        throw;
    }
}

AtomicTransaction::~AtomicTransaction() {
    if (m_unguarded)
        --m_conn.m_unguarded;
    if (!m_done)
        m_conn.rollback();
}

void AtomicTransaction::commit() {
    // The commit itself may fail and roll back: the guard count is right
    // either way.
    m_done = true;
    if (std::exchange(m_unguarded, false))
        --m_conn.m_unguarded;
    m_conn.commit();
}

} // namespace bn::db
