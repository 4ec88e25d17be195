/*
 * Makes a database for each test and removes it afterwards. DbTest::SetUp builds a TestDatabase
 * for the engine in GetParam() and opens one connection to it; a setup problem is kept as text in
 * m_problem, which SetUp turns into a skip or a failure. On PostgreSQL, creating and dropping go
 * through runOnPgServer, which uses a short-lived connection of its own.
 */
#include "tests/support/TestDatabase.h"

#include "db/ConnectionString.h"
#include "db/TableLocks.h"

#include <QCoreApplication>
#include <QFile>
#include <QRandomGenerator>
#include <QSqlDatabase>
#include <QSqlError>
#include <QSqlQuery>

namespace bn::test {

// Parts not named keep the values already in `out`, and unknown keys are ignored: "port=5433"
// changes the port alone.
bool pgServerFromEnvironment(PgServer& out) {
    const QString address = qEnvironmentVariable("BN_TEST_PG");
    if (address.trimmed().isEmpty())
        return false;
    for (const QString& part : address.split(' ', Qt::SkipEmptyParts)) {
        const QString key = part.section('=', 0, 0).trimmed().toLower();
        const QString value = part.section('=', 1).trimmed();
        if (key == "host")
            out.host = value;
        else if (key == "port")
            out.port = value.toInt();
        else if (key == "user")
            out.user = value;
    }
    return true;
}

QString runOnPgServer(const PgServer& server, const QString& sql) {
    const QString name = QStringLiteral("bn_test_admin_%1").arg(QRandomGenerator::global()->generate64());
    QString problem;
    {
        // The inner block ends the lives of `admin` and its query before removeDatabase, which
        // must not be called while a handle or query still uses the connection.
        QSqlDatabase admin = QSqlDatabase::addDatabase(QStringLiteral("QPSQL"), name);
        admin.setHostName(server.host);
        admin.setPort(server.port);
        admin.setUserName(server.user);
        // A database cannot be dropped from a connection to itself, so the statement runs from
        // this one.
        admin.setDatabaseName(QStringLiteral("postgres"));
        if (!admin.open()) {
            problem = QStringLiteral("cannot reach the test PostgreSQL server: ") + admin.lastError().text();
        } else {
            QSqlQuery q(admin);
            if (!q.exec(sql))
                problem = q.lastError().text();
        }
        admin.close();
    }
    QSqlDatabase::removeDatabase(name);
    return problem;
}

std::string engineName(Engine engine) { return engine == Engine::SQLite ? "SQLite" : "PostgreSQL"; }

TestDatabase::TestDatabase(Engine engine) : m_engine(engine) {
    if (!m_dir.isValid()) {
        m_problem = QStringLiteral("no temporary folder");
        return;
    }
    if (engine == Engine::SQLite) {
        // An empty file is an empty database to the engine.
        QFile file(folder() + QStringLiteral("banconova.db"));
        if (!file.open(QIODevice::WriteOnly))
            m_problem = QStringLiteral("cannot create ") + file.fileName();
        m_connectionString = db::sqliteConnectionString(file.fileName());
        return;
    }
    PgServer server;
    if (!pgServerFromEnvironment(server)) {
        m_notConfigured = true;
        m_problem = QStringLiteral("BN_TEST_PG is not set: no PostgreSQL server for this test");
        return;
    }
    // The process id keeps apart executables running at the same time, the random number (at most
    // 11 digits) the tests of one process. The name is all lower case, so PostgreSQL takes it
    // unquoted without changing it.
    m_pgDatabase = QStringLiteral("bn_t_%1_%2")
                       .arg(QCoreApplication::applicationPid())
                       .arg(QRandomGenerator::global()->generate64() % 100000000000ULL);
    m_problem = runOnPgServer(server, QStringLiteral("CREATE DATABASE %1").arg(m_pgDatabase));
    if (!m_problem.isEmpty()) {
        // An empty name tells the destructor that there is nothing to drop.
        m_pgDatabase.clear();
        return;
    }
    m_connectionString = db::postgresConnectionString(server.host, server.port, m_pgDatabase, server.user);
}

TestDatabase::~TestDatabase() {
    if (m_pgDatabase.isEmpty())
        return;
    PgServer server;
    pgServerFromEnvironment(server);
    // FORCE ends sessions still open on the database, which would otherwise make the DROP fail.
    runOnPgServer(server, QStringLiteral("DROP DATABASE IF EXISTS %1 WITH (FORCE)").arg(m_pgDatabase));
}

QString TestDatabase::folder() const { return m_dir.path() + QLatin1Char('/'); }

std::unique_ptr<db::Connection> TestDatabase::connect() const {
    auto conn = std::make_unique<db::Connection>();
    conn->open(m_connectionString);
    return conn;
}

void DbTest::SetUp() {
    // Lock waits of the engines are shortened so conflict tests run quickly.
    db::Connection::setLockWaitMs(200);
    // Tests play other workstations by writing their LOCKS rows with no
    // connection of their own: those rows stay until the test removes them.
    db::setRimozioneBlocchiAbbandonati(false);
    m_db = std::make_unique<TestDatabase>(GetParam());
    if (!m_db->problem().isEmpty()) {
        if (m_db->notConfigured())
            GTEST_SKIP() << m_db->problem().toStdString();
        FAIL() << m_db->problem().toStdString();
    }
    m_conn = m_db->connect();
}

void DbTest::TearDown() {
    // The connection goes first, because destroying m_db deletes the SQLite folder or drops the
    // PostgreSQL database under it. Both resets do nothing on an empty pointer, so this also
    // serves a SetUp that stopped early.
    m_conn.reset();
    m_db.reset();
    db::setRimozioneBlocchiAbbandonati(true);
}

} // namespace bn::test
