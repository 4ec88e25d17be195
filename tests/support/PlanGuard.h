#pragma once

#include <QString>
#include <QStringList>
#include <vector>

struct pg_result;

namespace bn::db {
class Connection;
}

namespace bn::test {

// For its life, the plan of every statement the server runs for the
// connection, as it ran (the rows each step read), told by the server's own
// plan logger as notices to this connection only. Nothing is recorded on the
// embedded engine. The server user must be one that may load the logger, as
// the tests' throw-away server's is.
class PlanGuard {
public:
    explicit PlanGuard(db::Connection& conn);
    ~PlanGuard();
    PlanGuard(const PlanGuard&) = delete;
    PlanGuard& operator=(const PlanGuard&) = delete;

    // Empty while the plans are recorded or on the embedded engine; else why
    // the server records none.
    const QString& problem() const { return m_problem; }

    // One step of a plan that reads a table.
    struct Scan {
        QString statement;
        QString step;    // "Seq Scan", "Index Scan using pk_magazzino"
        QString table;   // as the server names it
        double rowsRead; // in one pass: the rows kept and those the step's conditions dropped
    };
    std::vector<Scan> scans() const;

    // The scans that read a table whole, one line each: a table of more
    // than one page of which a single pass read a tenth of the rows or more.
    // Reading a table of one page costs what a look-up through its key does.
    QStringList wholeReads();

private:
    static void receive(void* guard, const pg_result* notice);

    db::Connection* m_conn = nullptr;
    void* m_server = nullptr; // the connection's client handle
    void (*m_previous)(void*, const pg_result*) = nullptr;
    QStringList m_plans; // as the server told them
    bool m_listening = false;
    QString m_problem;
};

} // namespace bn::test
