#pragma once

#include "db/Connection.h"

#include <QString>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <memory>
#include <string>

namespace bn::test {

enum class Engine { SQLite, PostgreSQL };

// The throw-away PostgreSQL server the test script starts, as BN_TEST_PG
// names it ("host=... port=... user=...").
struct PgServer {
    QString host = QStringLiteral("127.0.0.1");
    int port = 5432;
    QString user = QStringLiteral("postgres");
};
// False when BN_TEST_PG is not set.
bool pgServerFromEnvironment(PgServer& out);
// Runs one statement on the server's maintenance database (CREATE DATABASE,
// DROP DATABASE ...); the empty text when it worked, else why not.
QString runOnPgServer(const PgServer& server, const QString& sql);

// A fresh, empty database for one test on one engine, in a temporary data
// folder (SQLite) or as a new database on the throw-away server that the
// test script starts (PostgreSQL, whose address comes from BN_TEST_PG as
// "host=... port=... user=..."). The database is dropped afterwards.
class TestDatabase {
public:
    explicit TestDatabase(Engine engine);
    ~TestDatabase();
    TestDatabase(const TestDatabase&) = delete;
    TestDatabase& operator=(const TestDatabase&) = delete;

    Engine engine() const { return m_engine; }
    // Empty when the database is usable; otherwise why not.
    const QString& problem() const { return m_problem; }
    // Whether the server was simply not configured (a developer running one
    // test executable by hand): such tests skip. Under the test script the
    // server is configured, so a missing server fails instead.
    bool notConfigured() const { return m_notConfigured; }

    const QString& connectionString() const { return m_connectionString; }
    // The temporary data folder, ending with "/".
    QString folder() const;
    // Opens a new connection to the database (another workstation, if the
    // test opens two). Throws DbError.
    std::unique_ptr<db::Connection> connect() const;

private:
    Engine m_engine;
    QTemporaryDir m_dir;
    QString m_connectionString;
    QString m_problem;
    bool m_notConfigured = false;
    QString m_pgDatabase;
};

std::string engineName(Engine engine);

// Base fixture for tests that run on both engines: a fresh database and one
// open connection per test.
class DbTest : public ::testing::TestWithParam<Engine> {
protected:
    void SetUp() override;
    void TearDown() override;

    TestDatabase& tdb() { return *m_db; }
    db::Connection& conn() { return *m_conn; }
    bool isSqlite() const { return GetParam() == Engine::SQLite; }

private:
    std::unique_ptr<TestDatabase> m_db;
    std::unique_ptr<db::Connection> m_conn;
};

} // namespace bn::test

// Runs a DbTest-derived suite once on SQLite and once on PostgreSQL.
#define BN_ON_BOTH_ENGINES(Suite)                                                                        \
    INSTANTIATE_TEST_SUITE_P(Engines, Suite,                                                             \
                             ::testing::Values(::bn::test::Engine::SQLite, ::bn::test::Engine::PostgreSQL), \
                             [](const ::testing::TestParamInfo<::bn::test::Engine>& info) {             \
                                 return ::bn::test::engineName(info.param);                              \
                             })
