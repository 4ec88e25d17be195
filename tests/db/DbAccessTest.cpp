/*
 * Checks the database access layer by looking at the return value, the error number and the
 * message box the operator would see. A test first queues the expected box and its answer in
 * ScriptedMessages and then makes the call, because the answer decides whether the layer tries
 * again or gives up; an action attached to an answer can change the database between two attempts.
 * Locks and conflicts come from a second connection that plays another workstation. The silent
 * flag, the SQL kind and the lock retry pause are global and outlive a call, so the engine fixture
 * resets the flag and the pause after its tests.
 */
#include "db/DbAccess.h"

#include "db/ConnectionString.h"
#include "db/SqlDialect.h"
#include "tests/support/ScriptedMessages.h"
#include "tests/support/TestClock.h"
#include "tests/support/TestDatabase.h"

#include <QDir>
#include <QFile>

#include <gtest/gtest.h>

namespace bn::db {
namespace {

using test::ScriptedMessages;

// Readings are seconds since midnight, so a wait that crosses midnight ends at start + seconds -
// 86400. For 86398 and 5 that is 3: the reading 2.9 is too early and 3.1, at index 4, ends the
// wait. The end must be passed and not just reached, which is why 105.0 does not finish the first
// case but 105.1 does.
TEST(Attendi, AWaitAcrossMidnightEndsOnTime) {
    struct Case {
        double start, seconds;
        std::vector<double> clock; // successive readings
        int endsAt;                // index of the reading that ends it, -1 never
    } cases[] = {
        {100.0, 5.0, {101, 104.9, 105.0, 105.1}, 3},
        {86398.0, 5.0, {86399, 86399.9, 0.5, 2.9, 3.1}, 4},
        // Without seeing midnight pass, a small reading is not the end.
        {86398.0, 5.0, {86399.5, 86399.9, 86400.0}, -1},
        {86395.0, 5.0, {86399.0, 86400.0, 0.01}, 2},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.start);
        // The flag belongs to one wait and is handed to each reading in turn: it carries the
        // knowledge that the clock has dropped back. It has to start false for each case, or a
        // small reading would be taken as already past midnight.
        bool wrapped = false;
        int ended = -1;
        for (size_t i = 0; i < c.clock.size() && ended < 0; ++i)
            if (attesaFinita(c.start, c.seconds, c.clock[i], wrapped))
                ended = int(i);
        EXPECT_EQ(ended, c.endsAt);
    }
}

TEST(Attendi, ReturnsWhenStartedJustBeforeMidnight) {
    test::ClockGuard clock;
    // The wait is due at 00:00:00.050 of the next day. A plain comparison with 86400.05 would
    // never be satisfied by a clock that restarts from 0, so returning at all is part of what is
    // tested.
    Clock::setRunningFrom(QDateTime(QDate(2024, 1, 31), QTime(23, 59, 59, 950)));
    Attendi(0.1f);
    EXPECT_EQ(Clock::now().date(), QDate(2024, 2, 1));
}

// The silent answer is OK even for the buttons value 37, whose visible box is answered with Retry
// below. The final count of one box shows that the first call displayed nothing.
TEST(MsgBoxAdo, SilencedAnswersOkWithoutShowing) {
    ScriptedMessages boxes;
    gAdoSilenzioso = true;
    EXPECT_EQ(MsgBoxAdo("x", 37), mb::OK);
    gAdoSilenzioso = false;
    boxes.expect("y", mb::Retry);
    EXPECT_EQ(MsgBoxAdo("y", 37), mb::Retry);
    EXPECT_EQ(boxes.shown().size(), 1);
}

TEST(MostraErroriAdo, OneLinePerProviderErrorAfterTheHeading) {
    Connection conn;
    // The number -1 does not reach the text: a line is made of the state, a dash and the
    // description, as in "3022 - primo", and ends with CR LF, the last one included.
    conn.errors() = {{-1, "primo", "3022", {}}, {-1, "secondo", "3260", {}}};
    ScriptedMessages boxes;
    boxes.expect("ADO", mb::OK);
    MostraErroriAdo(conn, QString(), 0);
    EXPECT_EQ(boxes.shown().first().text,
              "Si sono verificati i seguenti errori ADO:\r\n3022 - primo\r\n3260 - secondo\r\n");
}

// The texts are compared character by character, spacing and letter case included. With kind 0 an
// empty password selects a different text and not just a shorter one. With kind 1 the path
// argument becomes the catalog and the password does not appear in the text. Kind 4 keeps just the
// folder of the path, so "C:\dati\a.mdb" gives "C:\dati\".
TEST(ApriConnessioneOrigine, BuildsTheConnectionTextOfEachKind) {
    const struct {
        int kind;
        const char* password;
        bool trusted, header;
        const char* expected;
    } cases[] = {
        {0, "", false, true, "Provider = Microsoft.Jet.OLEDB.4.0;data source=C:\\dati\\a.mdb"},
        {0, "pw", false, true,
         "provider=Microsoft.Jet.OLEDB.4.0;data source=C:\\dati\\a.mdb;Jet OLEDB:Database Password=pw"},
        {1, "", true, true,
         "provider=SQLOLEDB;Network=dbmssocn;data source=SRV;initial catalog=C:\\dati\\a.mdb;trusted_connection=yes"},
        {1, "pw", false, true, "provider=SQLOLEDB;Network=dbmssocn;data source=SRV;initial catalog=C:\\dati\\a.mdb"},
        {2, "", false, false,
         "Provider=Microsoft.Jet.OLEDB.4.0;Persist Security Info=false;Mode=3;Data Source=C:\\dati\\a.mdb; Extended "
         "Properties=\"Excel 8.0;HDR=No;IMEX=1\""},
        {3, "", false, true,
         "Provider=Microsoft.ACE.OLEDB.12.0;Data Source=C:\\dati\\a.mdb; Extended Properties=\"Excel 12.0 "
         "Xml;HDR=YES;IMEX=1\""},
        {4, "", false, true, "Provider=Microsoft.ACE.OLEDB.12.0;Data Source=C:\\dati\\;Extended "
                             "Properties=\"Text;HDR=YES\""},
    };
    for (const auto& c : cases)
        EXPECT_EQ(StringaConnessioneOrigine("C:\\dati\\a.mdb", c.kind, c.password, c.trusted, "SRV", c.header)
                      .toStdString(),
                  c.expected);
}

// The result of the opening is deliberately not checked, and whatever box it raises is answered
// OK: what matters is that schema.ini is written beside the source file, holding a single empty
// line.
TEST(ApriConnessioneOrigine, ATextSourceGetsAnEmptySchemaFileInItsFolder) {
    test::TestDatabase tdb(test::Engine::SQLite);
    ScriptedMessages boxes;
    boxes.answerAll(mb::OK);
    Connection conn;
    ApriConnessioneOrigine(conn, tdb.folder() + "listino.csv", 4, "", "", false, "", true);
    QFile schema(tdb.folder() + "schema.ini");
    ASSERT_TRUE(schema.open(QIODevice::ReadOnly));
    EXPECT_EQ(schema.readAll(), QByteArray("\r\n"));
}

// A path ending in .db passed with kind 0, whose connection text names Jet, must still open as
// SQLite.
TEST(ApriConnessioneOrigine, ASideDatabaseFileOpensWithItsOwnDialect) {
    test::TestDatabase main(test::Engine::SQLite), side(test::Engine::SQLite);
    Connection mainConn, sideConn;
    ASSERT_TRUE(ApriConnessione(mainConn, main.connectionString()));
    ImpostaTipoDB(mainConn);
    const QString sideFile = side.folder() + "banconova.db";
    ASSERT_TRUE(ApriConnessioneOrigine(sideConn, sideFile, 0, "", "", false, "", false));
    EXPECT_EQ(sideConn.mode(), 19);
    EXPECT_EQ(ImpostaTipoDB(sideConn), tiposql::SQLite);
    // A source with no known dialect changes gTipoSQL, not the main
    // connection's own rewriting.
    gTipoSQL = tiposql::Nessuno;
    ASSERT_TRUE(EseguiSQL(mainConn, "CREATE TABLE T (B SMALLINT)"));
    ASSERT_TRUE(EseguiSQL(mainConn, "INSERT INTO T VALUES (@TRUE)"));
    // With the global kind set to Nessuno, @TRUE can still become -1 only if the rewriting follows
    // the dialect kept by mainConn. Opening a second source must therefore not alter how
    // statements on the first are translated.
    EXPECT_EQ(mainConn.scalar("SELECT B FROM T").toInt(), -1);
    gTipoSQL = tiposql::Nessuno;
}

TEST(ApriConnessione, AFileHeldExclusivelyAsksRetryOrCancel) {
    test::TestDatabase tdb(test::Engine::SQLite);
    auto holder = tdb.connect();
    holder->execute("PRAGMA locking_mode=EXCLUSIVE");
    holder->execute("CREATE TABLE T (N INTEGER)");
    ScriptedMessages boxes;
    const QString question = "Il database è già aperto in modo esclusivo da un'altro utente.\r\n"
                             "Attendere e riprovare oppure annullare l'operazione.";
    boxes.expect(question, mb::Cancel);
    Connection conn;
    EXPECT_FALSE(ApriConnessione(conn, tdb.connectionString()));
    EXPECT_FALSE(conn.isOpen());
    EXPECT_EQ(boxes.shown().first().buttons, mb::RetryCancel);
    // The action destroys the holder while the box is being answered, so the lock is gone before
    // the layer tries again and the same call succeeds.
    boxes.expect(question, mb::Retry, [&] { holder.reset(); });
    EXPECT_TRUE(ApriConnessione(conn, tdb.connectionString()));
}

TEST(ApriConnessione, FailuresOfTheDatabaseFileAreToldInItalianNamingTheFile) {
    test::TestDatabase tdb(test::Engine::SQLite);
    const QString dir = tdb.folder();
    ASSERT_TRUE(QDir().mkpath(dir + "cartella.db"));
    QFile damaged(dir + "rovinato.db");
    ASSERT_TRUE(damaged.open(QIODevice::WriteOnly));
    // The 16 bytes of the SQLite signature are right, 15 characters and a null, while all that
    // follows is filler. The file is thus recognised by its start and fails on its contents.
    damaged.write(QByteArray("SQLite format 3") + QByteArray(1, '\0') + QByteArray(4096, '\x7f'));
    damaged.close();
    // Creation is requested so that the absence of the file is not in itself the reason for the
    // failure; the missing folder or the folder in its place is.
    auto creating = [](const QString& file) {
        ConnectionString cs(sqliteConnectionString(file));
        cs.set("Create", "yes");
        return cs.toString();
    };
    const struct {
        const char* what;
        QString connectionString, message;
    } cases[] = {
        {"data folder missing", creating(dir + "manca/Banconova.db"),
         "3044 - Impossibile trovare la cartella '" + dir + "manca' del database '" + dir + "manca/Banconova.db'."},
        {"a folder in place of the file", creating(dir + "cartella.db"),
         "3051 - Impossibile aprire il file '" + dir + "cartella.db'."},
        {"damaged file", sqliteConnectionString(dir + "rovinato.db"),
         "3343 - Formato di database non riconosciuto '" + dir + "rovinato.db'."},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        ScriptedMessages boxes;
        boxes.expect("Si sono verificati i seguenti errori ADO:\r\n" + c.message, mb::OK);
        Connection conn;
        EXPECT_FALSE(ApriConnessione(conn, c.connectionString));
        EXPECT_FALSE(conn.isOpen());
    }

    // A database that refuses writes says so, naming the file.
    ScriptedMessages boxes;
    Connection conn;
    ASSERT_TRUE(ApriConnessione(conn, tdb.connectionString()));
    conn.execute("CREATE TABLE T (N INTEGER)");
    // query_only makes SQLite refuse writes on this connection without touching file permissions.
    // It must come after the table is created, which is itself a write.
    conn.execute("PRAGMA query_only = 1");
    const QString file = ConnectionString(tdb.connectionString()).value("Data Source");
    boxes.expect("Errore: -2147467259 - Impossibile aggiornare. Il database '" + file + "' è di sola lettura.",
                 mb::OK);
    int32_t err = 0;
    EXPECT_FALSE(EseguiSQL(conn, "INSERT INTO T VALUES (1)", err));
    EXPECT_EQ(err, adoerr::ProviderFailure);
}

// Runs its tests on both engines with a table holding the single row (1, 10), which the lock and
// conflict tests below rely on.
class DbAccessOnEngine : public test::DbTest {
protected:
    void SetUp() override {
        test::DbTest::SetUp();
        // A skip or a fatal failure in the base SetUp returns from that function only, so this one
        // has to stop by itself before using conn().
        if (IsSkipped() || HasFatalFailure())
            return;
        // The pause between attempts on a locked row is global. It is cut to a hundredth of a
        // second so that the silent retries end quickly, and TearDown puts back 5.
        setLockRetryPause(0.01);
        conn().execute("CREATE TABLE T (ID INTEGER PRIMARY KEY, N INTEGER)");
        conn().execute("INSERT INTO T VALUES (1, 10)");
    }
    void TearDown() override {
        setLockRetryPause(5);
        gAdoSilenzioso = false;
        test::DbTest::TearDown();
    }
    // Another workstation holds row 1 inside an open transaction.
    std::unique_ptr<Connection> holdRow() {
        // The uncommitted update keeps the lock for as long as the transaction is open. The caller
        // owns the connection and decides the outcome: after a commit N is 11, after a rollback it
        // is still 10.
        auto other = tdb().connect();
        other->begin();
        other->execute("UPDATE T SET N = 11 WHERE ID = 1");
        return other;
    }
};

TEST_P(DbAccessOnEngine, OpensAndFailsWithTheLayersMessages) {
    ScriptedMessages boxes;
    Connection c;
    EXPECT_TRUE(ApriConnessione(c, tdb().connectionString()));
    boxes.expect("Si sono verificati i seguenti errori ADO:", mb::OK);
    // Each engine gets a database that does not exist: a file never created, with no request to
    // create it, or the real server with its catalog name prefixed by "nope_".
    const QString bad = isSqlite() ? sqliteConnectionString(tdb().folder() + "missing.db")
                                   : ConnectionString(tdb().connectionString()).toString().replace(
                                         "Initial Catalog=", "Initial Catalog=nope_");
    EXPECT_FALSE(ApriConnessione(c, bad));
    EXPECT_FALSE(c.isOpen());
    // Silenced, the same failure shows nothing.
    EXPECT_FALSE(ApriConnessione(c, bad, true));
    EXPECT_EQ(boxes.shown().size(), 1);
}

// Three values that a text column cannot hold take three different paths: a statement parameter, a
// recordset update and a query parameter. Each must be refused with a message naming column T, and
// the final read proves that "uno" was never overwritten.
TEST_P(DbAccessOnEngine, AValueATextCannotHoldFailsWithTheLayersMessages) {
    conn().execute("CREATE TABLE D (ID INTEGER PRIMARY KEY, T VARCHAR(20))");
    conn().execute("INSERT INTO D VALUES (1, 'uno')");
    ScriptedMessages boxes;
    boxes.expect("Errore: -2147467259 - Il valore per la colonna T contiene il carattere nullo (U+0000). "
                 "Istruzione: UPDATE D SET T = ? WHERE ID = 1",
                 mb::OK);
    int32_t err = 0;
    EXPECT_FALSE(EseguiSQL(conn(), "UPDATE D SET T = ? WHERE ID = 1", err, false, {QString("a") + QChar(0)}));
    EXPECT_EQ(err, adoerr::ProviderFailure);

    Recordset rs;
    ASSERT_TRUE(ApriRecordset(rs, "SELECT * FROM D WHERE ID = 1", conn(), cursortype::Keyset, locktype::Optimistic));
    // Setting the field is accepted without complaint; the isolated surrogate is found when the
    // row is sent, so the failure comes from AggiornaRecordset and with a different number from
    // that of EseguiSQL.
    rs.setValue("T", QString(QChar(0xD800)));
    boxes.expect("Errore: -2147217887 - Il valore per la colonna T contiene un surrogato UTF-16 isolato (U+D800)",
                 mb::OK);
    EXPECT_FALSE(AggiornaRecordset(rs, err));
    EXPECT_EQ(err, adoerr::MultipleStep);

    boxes.expect("Si sono verificati i seguenti errori ADO:\r\n42804 - Il valore per la colonna T è una sequenza di "
                 "byte",
                 mb::OK);
    Recordset bytes;
    EXPECT_FALSE(ApriRecordset(bytes, "SELECT * FROM D WHERE T = ?", conn(), 0, 3, false, {QByteArray("uno")}));
    EXPECT_EQ(conn().scalar("SELECT T FROM D").toString(), "uno");
}

TEST_P(DbAccessOnEngine, DuplicateKeyIsReportedWithTheRunTimeNumber) {
    ScriptedMessages boxes;
    boxes.expect("Tentativo di duplicare la chiave", mb::OK);
    int32_t err = 0;
    // Key 1 was inserted by SetUp. The duplicate gets its own short box in place of the list of
    // provider errors, and that list is left empty afterwards.
    EXPECT_FALSE(EseguiSQL(conn(), "INSERT INTO T VALUES (?, 0)", err, false, {1}));
    EXPECT_EQ(err, adoerr::ProviderFailure);
    EXPECT_EQ(boxes.shown().first().text, "Tentativo di duplicare la chiave");
    EXPECT_EQ(boxes.shown().first().buttons, 48);
    EXPECT_TRUE(conn().errors().isEmpty());
}

TEST_P(DbAccessOnEngine, MalformedPlaceholderIsShownEvenWhenSilenced) {
    ScriptedMessages boxes;
    boxes.expect("non ha delimitatore di apertura", mb::OK);
    Recordset rs;
    // The statement is malformed before any engine sees it, because @DATE lacks its opening
    // delimiter. Silence suppresses just the second box, the one with the error number and the
    // statement, as the two boxes expected below show.
    EXPECT_FALSE(ApriRecordset(rs, "SELECT * FROM T WHERE @DATE X", conn(), 0, 3, true));
    EXPECT_EQ(boxes.shown().size(), 1);

    boxes.expect("non ha delimitatore di apertura", mb::OK);
    boxes.expect("Recordset: SELECT * FROM T WHERE @DATE X", mb::OK);
    EXPECT_FALSE(ApriRecordset(rs, "SELECT * FROM T WHERE @DATE X", conn(), 0, 3, false));
    EXPECT_TRUE(boxes.shown().last().text.startsWith("Errore: -2147217908 - "));
}

TEST_P(DbAccessOnEngine, ABadStatementListsTheProviderErrors) {
    ScriptedMessages boxes;
    boxes.expect("Si sono verificati i seguenti errori ADO:", mb::OK);
    Recordset rs;
    EXPECT_FALSE(ApriRecordset(rs, "SELECT * FROM NOTHERE", conn()));
    EXPECT_EQ(boxes.shown().first().buttons, 2);
    EXPECT_FALSE(rs.isOpen());
}

// With the silent argument true a lock is never put to the operator: the call tries again by
// itself and in the end returns false with the provider's number.
TEST_P(DbAccessOnEngine, LockedRowIsRetriedSilentlyThenGivesUp) {
    auto other = holdRow();
    ScriptedMessages boxes; // nothing may be shown
    int32_t err = 0;
    EXPECT_FALSE(EseguiSQL(conn(), "UPDATE T SET N = 12 WHERE ID = 1", err, true));
    EXPECT_EQ(err, adoerr::ProviderFailure);
    other->rollback();
}

TEST_P(DbAccessOnEngine, LockedRowAsksAndRetryWinsOnceReleased) {
    auto other = holdRow();
    ScriptedMessages boxes;
    // The first Retry finds the row still locked and leads to the same question again. The second
    // one commits the other transaction before the new attempt, so our 12 is written over its 11.
    boxes.expect("Record bloccato da un'altro utente. Attendere e ritentare oppure annullare ed uscire.", mb::Retry);
    boxes.expect("Record bloccato da un'altro utente. Attendere e ritentare oppure annullare ed uscire.", mb::Retry,
                 [&] { other->commit(); });
    EXPECT_TRUE(EseguiSQL(conn(), "UPDATE T SET N = 12 WHERE ID = 1"));
    EXPECT_EQ(boxes.shown().first().buttons, 37);
    EXPECT_EQ(conn().scalar("SELECT N FROM T WHERE ID = 1").toInt(), 12);
}

TEST_P(DbAccessOnEngine, LockedRowCancelGivesUp) {
    auto other = holdRow();
    ScriptedMessages boxes;
    boxes.expect("Record bloccato da un'altro utente.", mb::Cancel);
    EXPECT_FALSE(EseguiSQL(conn(), "UPDATE T SET N = 12 WHERE ID = 1"));
    other->commit();
    // The value 11 shows both that the other workstation's change went through and that the
    // cancelled statement was not applied later.
    EXPECT_EQ(conn().scalar("SELECT N FROM T WHERE ID = 1").toInt(), 11);
}

// The steps share one table and build on each other: conflict, deleted row, duplicate key, locked
// row. A failed update leaves the change pending in the recordset, so cancelUpdate must come
// before the next step on the same one.
TEST_P(DbAccessOnEngine, RecordsetUpdateConflictsAndLocksAreReported) {
    ScriptedMessages boxes;
    Recordset rs;
    ASSERT_TRUE(ApriRecordset(rs, "SELECT * FROM T WHERE ID = ?", conn(), cursortype::Keyset, locktype::Optimistic,
                              false, {1}));
    // Another workstation changes the same row after it was read.
    auto other = tdb().connect();
    other->execute("UPDATE T SET N = 50 WHERE ID = 1");
    rs.setValue("N", 20);
    int32_t err = 0;
    boxes.expect("Un'altro utente ha già modificato i dati del record. Annullare l'operazione e rileggere il record",
                 mb::OK);
    EXPECT_FALSE(AggiornaRecordset(rs, err));
    EXPECT_EQ(err, adoerr::RecordChanged);

    bool reloaded = false;
    boxes.expect("(SI: rileggo la tabella, NO:abbandono)", mb::Yes);
    // No new value is set, because the edit from the failed attempt is still pending and meets the
    // same conflict. Passing a reload function turns the plain notice into a question, and Yes
    // runs that function.
    EXPECT_FALSE(AggiornaRecordset(rs, err, [&] { reloaded = true; }));
    EXPECT_TRUE(reloaded);
    EXPECT_EQ(rs.editMode(), 0);

    // A row deleted meanwhile.
    Recordset rs2;
    ASSERT_TRUE(ApriRecordset(rs2, "SELECT * FROM T WHERE ID = 1", conn(), 1, 3));
    other->execute("DELETE FROM T WHERE ID = 1");
    rs2.setValue("N", 1);
    boxes.expect("Nessun record corrente (cancellato da qualche altro utente?)", mb::OK);
    EXPECT_FALSE(AggiornaRecordset(rs2, err));

    // A duplicate key on a new row.
    other->execute("INSERT INTO T VALUES (2, 0)");
    rs2.cancelUpdate();
    rs2.addNew();
    // The other connection has just inserted key 2, so the new row collides. Through a recordset
    // the duplicate is reported as MultipleStep, while EseguiSQL gives ProviderFailure for the
    // same mistake.
    rs2.setValue("ID", 2);
    boxes.expect("Tentativo di duplicare la chiave", mb::OK);
    EXPECT_FALSE(AggiornaRecordset(rs2, err));
    EXPECT_EQ(err, adoerr::MultipleStep);

    // A locked row: silent retries, then the question of the update.
    rs2.cancelUpdate();
    Recordset rs3;
    // The row is read before the other transaction locks it, so it is the update that meets the
    // lock and not the opening.
    ASSERT_TRUE(ApriRecordset(rs3, "SELECT * FROM T WHERE ID = 2", conn(), 1, 3));
    other->begin();
    other->execute("UPDATE T SET N = 7 WHERE ID = 2");
    rs3.setValue("N", 8);
    boxes.expect("Attendere e ritentare oppure annullare le modifiche ed uscire.", mb::Cancel);
    EXPECT_FALSE(AggiornaRecordset(rs3, err));
    other->rollback();
}

BN_ON_BOTH_ENGINES(DbAccessOnEngine);

} // namespace
} // namespace bn::db
