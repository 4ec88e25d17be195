// The engines' failures a shop meets reach the operator in Italian, naming
// the database file or the server: a table of the engines' errors, and the
// real thing where it can be made here (a read-only file, a full database,
// a server that refuses the connection or drops it).
#include "db/EngineErrors.h"

#include "db/Connection.h"
#include "db/ConnectionString.h"
#include "tests/support/SenzaPrivilegi.h"
#include "tests/support/TestDatabase.h"

#include <QDir>
#include <QFile>
#include <QSqlError>
#include <QTemporaryDir>
#include <gtest/gtest.h>

namespace bn::db {
namespace {

// One row of the table below: what the engine reports on the left, what the layer must make of it
// on the right.
struct Caso {
    Engine engine;
    const char* codice; // the engine's own code
    const char* testo;  // the engine's own words
    // The system error at the time of the failure, 0 when there is none. The trailing underscore
    // is needed because errno is a macro.
    int errno_;
    const char* stato;  // the SQLState the layer gives
    // An empty string does not mean an empty description: it means the engine's own text must come
    // through unchanged.
    const char* inizio; // how the Italian text begins ("" when the engine's words stay)
};

TEST(EngineErrors, TheFailuresAShopMeetsAreToldInItalianNamingTheFileOrServer) {
    const QString file = QStringLiteral("/dati/Banconova.db");
    const QString server = QStringLiteral("db.negozio.lan:5432");
    // SQLite's extended codes carry the basic code in their low byte: 778 is 3 * 256 + 10, 1032 is
    // 4 * 256 + 8 and 517 is 2 * 256 + 5, so they must be treated like 10, 8 and 5. For 778 the
    // system error then refines the result: none gives 3043, EROFS or EACCES gives 3027, ENOSPC
    // gives 3026. Codes without a mapping keep their identity, as "SQLITE_1" or as the server's
    // own state "42P01". A PostgreSQL failure with no code at all is recognised by its words.
    const Caso casi[] = {
        {Engine::SQLite, "13", "database or disk is full", 0, "3026", "Disco pieno: impossibile scrivere nel database"},
        {Engine::SQLite, "10", "disk I/O error", EIO, "3043", "Errore di lettura o scrittura sul disco del database"},
        {Engine::SQLite, "778", "disk I/O error", 0, "3043", "Errore di lettura o scrittura sul disco del database"},
        {Engine::SQLite, "778", "disk I/O error", EROFS, "3027", "Impossibile aggiornare. Il database"},
        {Engine::SQLite, "778", "disk I/O error", EACCES, "3027", "Impossibile aggiornare. Il database"},
        {Engine::SQLite, "778", "disk I/O error", ENOSPC, "3026", "Disco pieno"},
        {Engine::SQLite, "8", "attempt to write a readonly database", 0, "3027", "Impossibile aggiornare. Il database"},
        {Engine::SQLite, "1032", "attempt to write a readonly database", 0, "3027", "Impossibile aggiornare"},
        {Engine::SQLite, "11", "database disk image is malformed", 0, "3049", "Il database"},
        {Engine::SQLite, "5", "database is locked", 0, "3260", "Il database"},
        {Engine::SQLite, "517", "database is locked", 0, "3260", "Il database"},
        {Engine::SQLite, "14", "unable to open database file", 0, "3044", "Impossibile trovare la cartella"},
        {Engine::SQLite, "2067", "UNIQUE constraint failed: A.ID", 0, "3022", ""},
        {Engine::SQLite, "1", "no such table: X", 0, "SQLITE_1", ""},
        {Engine::PostgreSQL, "53100", "could not extend file: No space left on device", 0, "3026",
         "Il server db.negozio.lan:5432 ha esaurito lo spazio su disco"},
        {Engine::PostgreSQL, "08006", "server closed the connection unexpectedly", 0, "3151",
         "Collegamento con il server db.negozio.lan:5432 interrotto"},
        {Engine::PostgreSQL, "", "no connection to the server", 0, "3151", "Collegamento con il server"},
        {Engine::PostgreSQL, "57P01", "terminating connection due to administrator command", 0, "3151",
         "Collegamento con il server"},
        {Engine::PostgreSQL, "53300", "sorry, too many clients already", 0, "3151",
         "Il server db.negozio.lan:5432 non accetta connessioni"},
        {Engine::PostgreSQL, "57P03", "the database system is starting up", 0, "3151", "Il server"},
        {Engine::PostgreSQL, "58030", "could not write to file", 0, "3043", "Errore di lettura o scrittura"},
        {Engine::PostgreSQL, "XX001", "invalid page in block 3", 0, "3049", "Il database sul server"},
        {Engine::PostgreSQL, "25006", "cannot execute INSERT in a read-only transaction", 0, "3027",
         "Impossibile aggiornare"},
        {Engine::PostgreSQL, "55P03", "could not obtain lock", 0, "3260", ""},
        {Engine::PostgreSQL, "42P01", "relation \"x\" does not exist", 0, "42P01", ""},
    };
    for (const Caso& c : casi) {
        SCOPED_TRACE(std::string(c.codice) + " " + c.testo);
        // The place to be named depends on the engine: a file path for SQLite, host and port for
        // PostgreSQL.
        const QString luogo = c.engine == Engine::SQLite ? file : server;
        const ProviderError e =
            classifyEngineError(c.engine,
                                QSqlError(QStringLiteral("driver"), QString::fromUtf8(c.testo),
                                          QSqlError::StatementError, QString::fromLatin1(c.codice)),
                                QStringLiteral("INSERT INTO A VALUES (1)"), luogo, c.errno_);
        EXPECT_EQ(e.sqlState.toStdString(), c.stato);
        EXPECT_EQ(e.nativeCode.toStdString(), c.codice) << "the engine's code is kept";
        // A translated text has to satisfy three conditions: the expected beginning, the name of
        // the file or server, and no trace of the engine's own words. Checking the beginning alone
        // would let through a message with the English text appended.
        if (*c.inizio) {
            EXPECT_TRUE(e.description.startsWith(QString::fromUtf8(c.inizio))) << e.description.toStdString();
            EXPECT_TRUE(e.description.contains(luogo)) << e.description.toStdString();
            EXPECT_FALSE(e.description.contains(QString::fromUtf8(c.testo))) << "no English words";
        } else {
            EXPECT_EQ(e.description.toStdString(), c.testo);
        }
    }
}

// These errors are built without a native code, so the words are all there is to classify by.
// Three of the four texts open with the same "connection to server at", which means the decision
// has to rest on what follows: refused, too many clients or wrong password.
TEST(EngineErrors, AServerThatCannotBeReachedIsNamed) {
    const QString server = QStringLiteral("db.negozio.lan:5432");
    const struct {
        const char* testo;
        // The number alone does not tell the cases apart: a refused connection and an unknown host
        // share ServerNotFound and differ in the Italian text.
        int32_t numero;
        const char* inizio;
    } casi[] = {
        {"connection to server at \"db.negozio.lan\" (10.0.0.5), port 5432 failed: Connection refused\n"
         "\tIs the server running on that host and accepting TCP/IP connections?",
         adoerr::ServerNotFound, "Impossibile collegarsi al server db.negozio.lan:5432"},
        {"could not translate host name \"db.negozio.lan\" to address: Name or service not known",
         adoerr::ServerNotFound, "Server db.negozio.lan:5432 non trovato"},
        {"connection to server at \"db.negozio.lan\" (10.0.0.5), port 5432 failed: FATAL:  sorry, too many "
         "clients already",
         adoerr::ProviderFailure, "Il server db.negozio.lan:5432 non accetta connessioni"},
        {"connection to server at \"db.negozio.lan\" (10.0.0.5), port 5432 failed: FATAL:  password "
         "authentication failed for user \"cassa\"",
         adoerr::LoginFailedServer, ""},
    };
    for (const auto& c : casi) {
        SCOPED_TRACE(c.testo);
        const ProviderError e = classifyConnectError(
            QSqlError(QStringLiteral("QPSQL: Unable to connect"), QString::fromUtf8(c.testo),
                      QSqlError::ConnectionError),
            server);
        EXPECT_EQ(e.number, c.numero);
        // For the rejected password just the number is checked; its description is left open here.
        if (*c.inizio) {
            EXPECT_TRUE(e.description.startsWith(QString::fromUtf8(c.inizio))) << e.description.toStdString();
        }
    }
}

// Adds nothing to the base fixture; it gives these tests a suite name of their own, which the
// instantiation at the end needs.
class EngineErrorsOnEngine : public test::DbTest {};

TEST_P(EngineErrorsOnEngine, ARealFailureIsToldInItalianNamingWhereTheDataAre) {
    if (isSqlite()) {
        // A database file that is read-only: the write is refused naming it.
        QTemporaryDir cartella;
        const QString file = cartella.filePath(QStringLiteral("Negozio.db"));
        {
            // The inner block closes the connection before the permissions change, so the later
            // attempt has to open the file anew and cannot go on using a handle already open for
            // writing.
            Connection c;
            c.open(sqliteConnectionString(file) + QStringLiteral(";Create=yes"));
            c.execute(QStringLiteral("CREATE TABLE A (ID INTEGER)"));
        }
        // The whole folder is covered and not just Negozio.db, because SQLite may keep companion
        // files beside the database.
        for (const QString& f : QDir(cartella.path()).entryList(QDir::Files))
            QFile::setPermissions(cartella.filePath(f), QFile::ReadOwner | QFile::ReadGroup | QFile::ReadOther);
        {
            // Permission bits do not stop a process that runs as root, for which the insert would
            // succeed. This object therefore has to stay in scope for both the opening and the
            // write.
            test::SenzaPrivilegi senza;
            try {
                Connection c;
                c.open(sqliteConnectionString(file));
                c.execute(QStringLiteral("INSERT INTO A VALUES (1)"));
                // Reached when nothing was thrown. Without it a write that succeeds would skip the
                // catch block and the test would pass having checked nothing.
                ADD_FAILURE() << "written into a read-only file";
            } catch (const DbError& e) {
                EXPECT_EQ(e.sqlState().toStdString(), "3027");
                EXPECT_EQ(e.description(),
                          QStringLiteral("Impossibile aggiornare. Il database '%1' è di sola lettura.").arg(file));
            }
        }
        // A database with no room left: the disk is full, as the engine tells it.
        conn().execute(QStringLiteral("CREATE TABLE B (T TEXT)"));
        const int pagine = conn().scalar(QStringLiteral("PRAGMA page_count")).toInt();
        // The limit is set to the pages the database already has, so it cannot grow at all. The
        // 100000 characters inserted next need far more than the room left in those pages, and
        // SQLite reports a full database without the disk being full.
        conn().execute(QStringLiteral("PRAGMA max_page_count = %1").arg(pagine));
        try {
            conn().execute(QStringLiteral("INSERT INTO B VALUES (?)"), {QString(100000, QLatin1Char('x'))});
            ADD_FAILURE() << "no room, and yet written";
        } catch (const DbError& e) {
            EXPECT_EQ(e.sqlState().toStdString(), "3026");
            EXPECT_TRUE(e.description().startsWith(QStringLiteral("Disco pieno"))) << e.description().toStdString();
            // The expected place is asked of the connection itself, since the path of the test
            // database is not fixed.
            EXPECT_TRUE(e.description().contains(conn().luogoDati())) << e.description().toStdString();
        }
        // The rest needs a server, so the SQLite run ends here.
        return;
    }
    // A server that refuses the connection (nothing listens on port 1).
    try {
        Connection c;
        c.open(postgresConnectionString(QStringLiteral("127.0.0.1"), 1, QStringLiteral("negozio"),
                                        QStringLiteral("cassa")));
        ADD_FAILURE() << "connected to nothing";
    } catch (const DbError& e) {
        EXPECT_EQ(e.number(), adoerr::ServerNotFound);
        EXPECT_EQ(e.sqlState().toStdString(), "3151");
        EXPECT_TRUE(e.description().startsWith(QStringLiteral("Impossibile collegarsi al server 127.0.0.1:1")))
            << e.description().toStdString();
    }
    // A connection the server drops: the next statement says so.
    const QVariant pid = conn().scalar(QStringLiteral("SELECT pg_backend_pid()"));
    auto altra = tdb().connect();
    altra->scalar(QStringLiteral("SELECT pg_terminate_backend(?)"), {pid});
    try {
        // The client does not learn of the loss when it happens; this statement is the first to
        // run into it. It is harmless in itself, so a failure can only come from the broken
        // connection.
        conn().execute(QStringLiteral("SELECT 1"));
        ADD_FAILURE() << "a dropped connection answered";
    } catch (const DbError& e) {
        EXPECT_EQ(e.sqlState().toStdString(), "3151");
        EXPECT_TRUE(e.description().startsWith(QStringLiteral("Collegamento con il server ")))
            << e.description().toStdString();
        EXPECT_TRUE(e.description().contains(conn().luogoDati())) << e.description().toStdString();
    }
}

// Tests written with TEST_P do not run until their suite is instantiated with its parameters.
BN_ON_BOTH_ENGINES(EngineErrorsOnEngine);

} // namespace
} // namespace bn::db
