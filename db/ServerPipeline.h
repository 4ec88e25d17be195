#pragma once

#include <QByteArray>
#include <QHash>
#include <QString>
#include <QStringList>
#include <QVariant>

#include <cstdint>
#include <functional>
#include <list>
#include <vector>

namespace bn::db {

class DbError;

// One statement of a batch sent to the server at once.
struct ServerStatement {
    ServerStatement() = default;
    ServerStatement(QString text, QVariantList bound = {}, bool sync = false, bool plan = true)
        : sql(std::move(text)), values(std::move(bound)), afterSync(sync), keepPlan(plan) {}

    QString sql;         // with "?" marks
    QVariantList values; // in the engine's form (Connection::toEngineValue)
    // The statements before it end their implicit transaction first: outside
    // a transaction they are committed before it runs, so it sees what other
    // connections committed meanwhile.
    bool afterSync = false;
    // Run on a plan the connection keeps for the text (a statement that runs
    // again and again); otherwise parsed for this run only.
    bool keepPlan = true;
    // Every column of the rows returned is given back, not just the first.
    bool keepRows = false;
    // A write asked for ahead (see Connection::prefetchWrite).
    bool writeAhead = false;
    // A write the transaction can do without (see
    // Connection::executeLaterOptional): its failure is handed here.
    std::function<void(const DbError&)> onFailure;
    // A write run again after a refusal (see Connection::executeLaterRetried):
    // asked with the refusal and the attempt that failed (from 1) whether to
    // try again.
    std::function<bool(const DbError&, int)> retry;
};

struct ServerOutcome {
    enum class State { Ran, Failed, Skipped };
    State state = State::Skipped;
    int64_t rows = 0;         // rows changed, or returned
    QVariantList firstColumn; // the first column of the rows returned
    QStringList columns;               // with keepRows: the names of the columns
    std::vector<QVariantList> table;   // with keepRows: the rows returned
    QString command;          // the server's tag ("INSERT 0 20", "ROLLBACK", ...)
    QString sqlState;         // of a failure
    QString message;
};

// Values in the engine's form (see Connection::toEngineValue), not bytes,
// appended to `out` as the text of one array ("{...}"): each element is the
// text a batch binds for the value alone, so the server reads the same.
void appendServerArray(QByteArray& out, const QVariantList& values);
// One element of such an array: the value (in the engine's form) quoted and
// escaped, or NULL.
void appendServerArrayElement(QByteArray& out, const QVariant& value);

// Several statements sent to the server in one round trip (libpq's pipeline
// mode), each with its values bound and, when asked, on a plan kept for its
// text. A failure stops the statements after it up to the next sync; they
// are reported as skipped. The plans live as long as the server session:
// reset() when it ends.
class ServerPipeline {
public:
    explicit ServerPipeline(int capacity = 128);

    // Runs the statements on the connection (a PGconn). False when the
    // connection cannot take a batch now (nothing was sent): the caller runs
    // them one by one instead. The first `sentAhead` of them went with
    // sendAhead: only the others are sent now, and the answers of all are
    // read.
    bool run(void* pgconn, const std::vector<ServerStatement>& statements, std::vector<ServerOutcome>& outcomes,
             size_t sentAhead = 0);
    // Sends the statements from `from` on without waiting for their answers
    // (the server starts on them); the next run(), given the same statements
    // first, reads them. Meanwhile nothing else may use the connection.
    // False when the connection cannot take a batch now (nothing was sent).
    bool sendAhead(void* pgconn, const std::vector<ServerStatement>& statements, size_t from);
    // Statements were sent ahead and their answers are still due.
    bool open() const { return m_open; }
    void reset();
    int plans() const { return static_cast<int>(m_order.size()); }

private:
    // What was sent, in order: the answers come back the same way.
    struct Sent {
        enum class Kind { Prepare, Run, Sync, Deallocate } kind;
        int statement = -1;
        const void* plan = nullptr; // the plan a Prepare made
    };
    bool begin(void* pgconn);
    void send(void* pgconn, const std::vector<ServerStatement>& statements, size_t from);

    struct Plan {
        QString sql;
        QByteArray name;
        QByteArray text; // with $n marks
        int params = 0;
    };
    using Order = std::list<Plan>;

    Order m_order; // most recently used first
    QHash<QString, Order::iterator> m_index;
    int m_capacity;
    quint64 m_next = 0;
    // The batch being sent.
    bool m_open = false;
    std::vector<Sent> m_sent;
    std::list<Plan> m_added; // prepared in it, kept once the server confirms
    int m_failedAt = -1;     // the statement that could not be sent
};

} // namespace bn::db
