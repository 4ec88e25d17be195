#pragma once

#include "db/DbError.h"
#include "db/ServerPipeline.h"
#include "db/StatementCache.h"

#include <QHash>
#include <QList>
#include <QSqlDatabase>
#include <QString>
#include <QStringList>
#include <QVariant>
#include <cstdint>
#include <memory>
#include <vector>

class QSqlQuery;

namespace bn::db {

class LogInPausa;

enum class Engine { None, SQLite, PostgreSQL };

// One connection to a database, the counterpart of the provider's Connection
// object: opened from a connection string, holding the list of the errors of
// its last failed call and the SQL dialect its statements are rewritten for.
// Every window owns its own and lends it to the dialogs and services it calls.
class Connection {
public:
    Connection();
    ~Connection();
    Connection(const Connection&) = delete;
    Connection& operator=(const Connection&) = delete;

    // Opens the database a connection string names (see ConnectionString.h);
    // an open connection is closed first. Throws DbError.
    void open(const QString& connectionString);
    void close();
    bool isOpen() const;
    // 0 closed, 1 open, as the provider's State.
    int state() const { return isOpen() ? 1 : 0; }

    // The provider's name: "QSQLITE" or "QPSQL" for an open connection.
    QString provider() const;
    Engine engine() const { return m_engine; }
    const QString& connectionString() const { return m_connectionString; }

    // The SQL dialect (gTipoSQL value) that this connection's statements are
    // rewritten for; set from the provider when the connection opens.
    int32_t tipoSql() const { return m_tipoSql; }
    void setTipoSql(int32_t tipo) { m_tipoSql = tipo; }

    // The provider's access mode (kept for the callers that set it).
    int mode() const { return m_mode; }
    void setMode(int mode) { m_mode = mode; }

    // The errors of the last failed call, oldest first.
    QList<ProviderError>& errors() { return m_errors; }
    const QList<ProviderError>& errors() const { return m_errors; }
    void clearErrors() { m_errors.clear(); }

    // Runs a statement as written (no dialect rewriting, no retry) with its
    // values bound to the "?" marks in order; returns the number of rows
    // affected. On failure the provider error is recorded and DbError thrown.
    int64_t execute(const QString& sql, const QVariantList& params = {});
    // Runs a query and returns the first column of its first row (null when
    // there is none). Throws DbError.
    QVariant scalar(const QString& sql, const QVariantList& params = {});
    // Runs an INSERT ... and returns the identity value the database gave the
    // new row (the named identity column, read back with RETURNING).
    int64_t insertReturningId(const QString& insertSql, const QString& idColumn,
                              const QVariantList& params = {});
    // A write whose outcome the caller does not look at. On the server,
    // inside an atomic transaction, it waits and goes with the next
    // statement, in the same round trip; its failure is raised there (the
    // transaction is then lost whole anyway). Elsewhere it runs at once.
    void executeLater(const QString& sql, const QVariantList& params = {});
    // A write the atomic transaction can do without, kept apart by a
    // savepoint: it waits as executeLater does, and its failure is handed to
    // `onFailure` instead of failing what it went with (the rest goes on).
    // Elsewhere it runs at once, the same way.
    void executeLaterOptional(const QString& sql, const QVariantList& params,
                              const std::function<void(const DbError&)>& onFailure);
    // A write that may be tried again, kept apart by a savepoint: it waits
    // as executeLater does; when refused, `retry` is asked (with the refusal
    // and the attempt, from 1) and, when it answers true, the savepoint is
    // undone and the write goes again with what followed it. Answering false
    // (or throwing) fails the transaction. Only where executeLater waits
    // (see readsAhead); elsewhere it runs at once, once.
    void executeLaterRetried(const QString& sql, const QVariantList& params,
                             const std::function<bool(const DbError&, int)>& retry);
    // One INSERT of many rows into `table` (with `tail` after them, such as
    // an ON CONFLICT clause that names excluded.X), as the text and values
    // to run. On the server each column's values travel as one array of the
    // column's type, unnested: the server reads the values of a column once
    // for the statement, instead of taking every value on its own (a
    // case-blind text bound alone sets up its type's checks each time), and
    // the text, so its plan, is the same whatever the number of rows.
    // Elsewhere, or with a value an array cannot carry (bytes), a VALUES row
    // for each row. Each row holds one value for each column, in order.
    struct Statement {
        QString sql;
        QVariantList values;
    };
    Statement insertRows(const QString& table, const QStringList& columns,
                         const std::vector<QVariantList>& rows, const QString& tail = QString());
    // Sends the writes that wait (see executeLater) and raises their failure.
    void flush();
    // On the server, starts sending what waits without waiting for the
    // answers, so that the server works on it while the caller prepares
    // what follows; the answers are read, and failures raised, with the next
    // statement as with flush(). Elsewhere nothing happens.
    void sendAhead();
    // A read that a recordset (or scalar()) will soon make with the same
    // text and values. On the server, inside an atomic
    // transaction, it goes with the next statement (one round trip for all)
    // and the recordset then takes the rows read; elsewhere nothing happens.
    // Rows not taken are forgotten when the transaction ends.
    void prefetch(const QString& sql, const QVariantList& params = {});
    // A write returning rows (an UPDATE ... RETURNING), asked for ahead the
    // same way: it runs with the next statement, and a later scalar() or
    // read-only recordset with the same text and values takes its rows. It
    // runs whether or not its rows are taken: a transaction holding one not
    // taken refuses to commit. Elsewhere nothing happens, and the later call
    // runs the write itself.
    void prefetchWrite(const QString& sql, const QVariantList& params = {});
    // Whether reads asked for ahead are made so now.
    bool readsAhead() const { return batched() && isOpen(); }
    // Statements for the round trip that opens the atomic transaction begun
    // last, on the server: `ahead` before its opening, ended (committed)
    // before it, and `first` as its first statement. A failure of `first`
    // stops everything that waited for that round trip, which then fails
    // whole. False where the opening does not wait (the embedded engine, no
    // atomic transaction, or it already reached the server); nothing is
    // queued then.
    bool queueAtOpening(const std::vector<ServerStatement>& ahead, const ServerStatement& first);
    // A write to run as soon as the atomic transaction open now commits, in
    // the same round trip on the server. Its failure does not undo the
    // commit: afterCommitDone() then answers false and the caller runs it
    // again its own way. False when it cannot be arranged so (the embedded
    // engine, no atomic transaction): the caller runs it after the commit.
    bool queueAfterCommit(const QString& sql, const QVariantList& params = {});
    bool afterCommitDone() const { return m_afterCommitDone; }
    // Statements sent together: on the server in one round trip, on the
    // embedded engine in turn. A statement marked afterSync starts after the
    // ones before it have ended their implicit transaction (outside a
    // transaction: are committed). The first failure is raised; the
    // outcomes of the others are given back.
    std::vector<ServerOutcome> runTogether(const std::vector<ServerStatement>& statements);

    // A name quoted as this engine wants it (reserved words such as USER).
    QString quoteName(const QString& name) const;
    // An ORDER BY term for a case-blind text column, in the column's own
    // order. The server's case-blind type folds both sides at every
    // comparison, which makes sorting thousands of names slow; folding each
    // value once gives the same order.
    QString caseBlindOrder(const QString& column) const;
    // An expression in capitals by Unicode's rules on both engines, for
    // case-blind searches of names with accented letters.
    QString upperText(const QString& expression) const;
    // Whether a table exists.
    bool tableExists(const QString& table);
    // The columns of a table, as the engine names them.
    QStringList columns(const QString& table);
    // The columns that identify a row of the table (its primary key); empty
    // when it has none.
    QStringList keyColumns(const QString& table);

    // Transactions; nested calls become savepoints. Prefer Transaction.
    void begin();
    void commit();
    void rollback();
    int transactionDepth() const { return m_txDepth; }
    // Inside an atomic transaction (see AtomicTransaction).
    bool unguarded() const { return m_unguarded > 0; }

    // How long the engine waits for a row or database locked by another
    // connection before it reports the lock (milliseconds); applies to
    // connections opened afterwards.
    static void setLockWaitMs(int ms);
    static int lockWaitMs();

    // The Qt handle, for the code of this layer.
    QSqlDatabase database() const;
    // Where the data are, as error messages name it: the database file, or
    // the server as "host:port".
    QString luogoDati() const;
    // Prepares and runs a statement, mapping a failure onto DbError (and the
    // provider error list). Used by Recordset and the operations.
    void run(QSqlQuery& query, const QString& sql, const QVariantList& params);
    // The same on a statement this connection keeps prepared for the text
    // (SQLite reads and writes; on the server, reads with values), or on a
    // new one; the statement stays lent to the caller until the handle goes.
    CachedStatement runCached(const QString& sql, const QVariantList& params);
    // A read run on the embedded engine's own statement, kept prepared with
    // what its columns are (see CachedStatement::direct()); through the
    // driver, as runCached, where it cannot run that way.
    CachedStatement runRead(const QString& sql, const QVariantList& params);

    // The embedded engine's log copied into the database file while the
    // workstation is idle (see LogInPausa.h): now, or once `ms` have passed
    // with no other call. True when the whole log was copied; nothing on
    // the server, inside a transaction, or while the log is short.
    bool checkpointInPausa();
    void checkpointQuandoInattivo(int ms);
    // The log's pages after this connection's last commit; 0 on the server.
    int pagineLog() const;
    // The log's hook on the embedded engine; null on the server.
    LogInPausa* logInPausa();

    // Converts a value for binding on this engine (dates as text on SQLite,
    // amounts to four decimals, Booleans as integers).
    QVariant toEngineValue(const QVariant& value) const;

private:
    friend class Recordset;
    friend class AtomicTransaction;
    void fail(const QString& sql, const class QSqlError& error);
    void control(const QString& sql);
    // A statement run on the embedded engine's own statement (a read, or a
    // write returning nothing); empty where only the driver can run it.
    CachedStatement runDirect(const QString& sql, const QVariantList& params, bool write, bool returning = false);
    // The first value of a write returning rows, run on the embedded engine's
    // own statement to its end (the write is then complete and any failure
    // raised); false where only the driver can run it.
    bool firstReturned(const QString& sql, const QVariantList& params, QVariant& value);
    // Whether the column that an INSERT's table names is the embedded
    // engine's row number (AUTOINCREMENT), which the engine gives back
    // after the insert.
    bool numeroDiRiga(const QString& insertSql, const QString& column);
    void run(QSqlQuery& query, const QString& sql, const QVariantList& params, bool prepared, bool cached);
    bool runOnServer(QSqlQuery& query, const QString& sql, const QVariantList& params, const QString& literalSql,
                     bool guard);
    QString withLiterals(const QString& sql, const QVariantList& params) const;
    // Inside an atomic transaction on the server: writes may wait and go
    // in batches.
    bool batched() const { return m_engine == Engine::PostgreSQL && m_unguarded > 0; }
    // Whether everything that waits is the release of a savepoint.
    bool onlyReleases() const;
    // A statement with its values checked and in the engine's form.
    ServerStatement serverStatement(const QString& sql, const QVariantList& params);
    // The same for a statement given whole, keeping where it syncs and
    // whether its plan is kept.
    ServerStatement serverStatement(const ServerStatement& s);
    // Sends what waits and `extra` in one round trip; raises the first
    // failure; gives back the outcomes of the statements sent.
    // Those in `after` go once the rest has ended its transaction; their
    // failure is not raised (see queueAfterCommit).
    std::vector<ServerOutcome> sendPending(std::vector<ServerStatement> extra,
                                           std::vector<ServerStatement> after = {});
    // The same statements through the driver, one by one.
    std::vector<ServerOutcome> sendOneByOne(const std::vector<ServerStatement>& batch);
    // Runs a batch, recovering from the failure of an optional write (the
    // rest goes again after its savepoint is rolled back); the first
    // `checked` statements are those whose failure the caller raises.
    std::vector<ServerOutcome> sendBatch(const std::vector<ServerStatement>& batch, size_t checked,
                                         int attempt = 1, size_t sentAhead = 0);
    // The driver's own handle, for no statement of the driver's.
    QSqlDatabase qtDatabase() const;
    // libpq's connection under the driver; null elsewhere.
    void* libpq() const;
    void tellOptional(const ServerStatement& s, const ServerOutcome& o);
    // Queues a write between a savepoint and its release.
    void queueApart(ServerStatement s, const QString& savepoint);
    void failOutcome(const ServerStatement& s, const ServerOutcome& o, bool earlier = false);

    QString m_name;
    QString m_connectionString;
    Engine m_engine = Engine::None;
    int32_t m_tipoSql = 0;
    int m_mode = 0;
    int m_txDepth = 0;
    int m_unguarded = 0;
    QList<ProviderError> m_errors;
    std::vector<class Recordset*> m_recordsets;
    struct KeyCache;
    std::unique_ptr<KeyCache> m_keys;
    std::unique_ptr<StatementCache> m_statements;
    std::unique_ptr<ServerStatementCache> m_serverStatements;
    struct ControlStatements;
    std::unique_ptr<ControlStatements> m_control;
    std::unique_ptr<ServerPipeline> m_pipeline;
    std::unique_ptr<LogInPausa> m_log;
    std::vector<ServerStatement> m_pending;
    // Sent ahead (see sendAhead), their answers still due.
    std::vector<ServerStatement> m_inFlight;
    std::vector<ServerStatement> m_afterCommit;
    // By table, in lower case: the array type of each column (see
    // insertRows), read from the server's catalogue once.
    QHash<QString, QHash<QString, QString>> m_arrayTypes;
    // The text insertRows made of each shape (table as given, columns, tail;
    // written as rows of values, their count too): a till writes the same
    // few shapes sale after sale. A few, the latest last.
    struct InsertShape {
        QString table;
        QStringList columns;
        QString tail;
        bool arrays = false; // the server's column arrays, for any count of rows
        size_t rows = 0;
        QString sql;
    };
    std::vector<InsertShape> m_insertShapes;
    struct Prefetched {
        QString sql;
        QVariantList values;
        QStringList columns;
        std::vector<QVariantList> rows;
        bool write = false;
    };
    std::vector<Prefetched> m_prefetched;
    // The rows a prefetched read gave, taken once (see prefetch).
    bool takePrefetched(const QString& sql, const QVariantList& params, QStringList& columns,
                        std::vector<QVariantList>& rows);
    // A write asked for ahead waits, or its rows were not taken.
    bool untakenWrites() const;
    bool m_afterCommitDone = false;
    // A write that waited failed while its transaction was being rolled
    // back to a savepoint: the transaction is lost and may not commit.
    bool m_spoiled = false;
};

// Rolls back unless committed; nested guards use savepoints.
class Transaction {
public:
    explicit Transaction(Connection& conn);
    ~Transaction();
    Transaction(const Transaction&) = delete;
    Transaction& operator=(const Transaction&) = delete;
    void commit();

private:
    Connection& m_conn;
    bool m_done = false;
};

// A transaction whose statements run without a savepoint each. On the
// server a failed statement then spoils the whole transaction instead of
// just itself, so it suits work that is rolled back whole on any failure
// (the save of a sale), and it saves two round trips a statement. Nested
// transactions inside keep their savepoints. Rolls back unless committed.
class AtomicTransaction {
public:
    explicit AtomicTransaction(Connection& conn);
    ~AtomicTransaction();
    AtomicTransaction(const AtomicTransaction&) = delete;
    AtomicTransaction& operator=(const AtomicTransaction&) = delete;
    void commit();

private:
    Connection& m_conn;
    bool m_done = false;
    bool m_unguarded = true;
};

} // namespace bn::db
