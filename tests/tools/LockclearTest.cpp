/*
 * Tests the clearing of the LOCKS table, both through the azzeraBlocchi function and through the
 * window whose button runs it, and the login that lets an operator in. The fixture adds two
 * operators and a short retry pause to a test database, and ScriptedMessages stands in for the
 * user at the message boxes. Results are read back through conn(), a connection apart from the one
 * azzeraBlocchi opens from its connection string.
 */
#include "tools/lockclear/Sblocco.h"
#include "tools/lockclear/frmSblocca.h"
#include "tools/common/AccessoConfigurazione.h"

#include "base/Globals.h"
#include "db/DbAccess.h"
#include "shell/AreaRights.h"
#include "shell/frmLogin.h"
#include "widgets/stMultiButton.h"
#include "tests/shell/ShellTestSupport.h"
#include "tests/support/ScriptedMessages.h"

#include "db/ConnectionString.h"

#include <QFile>
#include <QLineEdit>
#include <QRegularExpression>
#include <QSignalSpy>
#include <gtest/gtest.h>

namespace bn {
namespace {

using lockclear::EsitoSblocco;
using test::ScriptedMessages;

const QString kFatto = QStringLiteral("Operazione effettuata");

class LockclearTest : public test::ShellDbTest {
protected:
    void SetUp() override {
        test::ShellDbTest::SetUp();
        // A skip or fatal failure in the base SetUp returns from that function alone, so without
        // this check conn() would be used with no database behind it.
        if (IsSkipped() || HasFatalFailure()) return;
        db::setLockRetryPause(0.01);
        // MARIO has OP_ADMIN alone and ANNA the other two rights, so the tests can show that
        // OP_ADMIN is the one that counts.
        conn().execute("INSERT INTO OPERATORI (OP_USERNAME, OP_PASSWORD, OP_ADMIN, OP_SUPERVISOR, OP_INTERMEDIATE) "
                       "VALUES ('MARIO', 'SEGRETA', 1, 0, 0), ('ANNA', 'FIORE', 0, 1, 1)");
        gOperatore = "MARIO";
    }
    void TearDown() override {
        db::setLockRetryPause(5);
        gOperatore.clear();
        test::ShellDbTest::TearDown();
    }
    void addLocks() {
        // USER is a reserved word in PostgreSQL, so the column name goes through quoteName.
        for (const char* pc : {"CASSA1", "CASSA2", "UFFICIO"})
            conn().execute(QStringLiteral("INSERT INTO LOCKS (COMPUTER, %1, TABELLA) VALUES (?, 'MARIO', 'DOCUMENTI')")
                               .arg(conn().quoteName("USER")),
                           {QString::fromLatin1(pc)});
    }
    int64_t locks() { return conn().scalar("SELECT COUNT(*) FROM LOCKS").toLongLong(); }
    // Another connection holding the lock table until it commits.
    std::unique_ptr<db::Connection> tieneLocks() {
        // On SQLite BEGIN IMMEDIATE takes the write lock for the whole database at once; a plain
        // BEGIN would take none until a later statement. On the other engine the table lock lasts
        // until the transaction ends and bars readers too.
        auto other = tdb().connect();
        if (isSqlite())
            other->execute("BEGIN IMMEDIATE");
        else {
            other->execute("BEGIN");
            other->execute("LOCK TABLE LOCKS IN ACCESS EXCLUSIVE MODE");
        }
        return other;
    }
};

TEST_P(LockclearTest, TheButtonEmptiesEveryComputersLocksAndEnds) {
    addLocks();
    ScriptedMessages msgs;
    msgs.expect(kFatto, 1);
    lockclear::frmSblocca w;
    QSignalSpy fine(&w, &lockclear::frmSblocca::Fine);
    w.show();
    w.cmdAzzera->click();
    EXPECT_EQ(locks(), 0);
    EXPECT_EQ(fine.count(), 1);
}

TEST_P(LockclearTest, AnEmptyTableStillSaysDone) {
    ScriptedMessages msgs;
    msgs.expect(kFatto, 1);
    EXPECT_EQ(lockclear::azzeraBlocchi(tdb().connectionString(), gOperatore), EsitoSblocco::Fatto);
    EXPECT_EQ(locks(), 0);
}

TEST_P(LockclearTest, AMissingDatabaseIsReportedAndTheWindowStays) {
    addLocks();
    const QString missing = isSqlite() ? db::sqliteConnectionString(tdb().folder() + "nessuno.db")
                                       : QString(tdb().connectionString()).replace(
                                             QRegularExpression("Initial Catalog=[^;]*"),
                                             "Initial Catalog=bn_nessun_database");
    gConnectionString = missing;
    ScriptedMessages msgs;
    msgs.answerAll(1);
    lockclear::frmSblocca w;
    QSignalSpy fine(&w, &lockclear::frmSblocca::Fine);
    w.show();
    w.cmdAzzera->click();
    EXPECT_EQ(msgs.shown().size(), 1);
    EXPECT_FALSE(msgs.texts().join("|").contains(kFatto));
    EXPECT_EQ(fine.count(), 0);
    EXPECT_TRUE(w.isVisible());
    // conn() still points at the real database, whose three rows must be untouched.
    EXPECT_EQ(locks(), 3);
    if (isSqlite()) {
        EXPECT_FALSE(QFile::exists(tdb().folder() + "nessuno.db")); // never created
    }
}

TEST_P(LockclearTest, ABusyDatabaseIsWaitedForTwiceThenAsked) {
    addLocks();
    auto other = tieneLocks();
    ScriptedMessages msgs;
    // The callback commits the other transaction as Retry is answered, so the next attempt finds
    // the table free.
    msgs.expect("Record bloccato", mb::Retry, [&] { other->execute("COMMIT"); });
    msgs.expect(kFatto, 1);
    EXPECT_EQ(lockclear::azzeraBlocchi(tdb().connectionString(), gOperatore), EsitoSblocco::Fatto);
    EXPECT_EQ(locks(), 0);
}

TEST_P(LockclearTest, ABusyDatabaseGivenUpLeavesTheLocks) {
    addLocks();
    auto other = tieneLocks();
    ScriptedMessages msgs;
    msgs.expect("Record bloccato", mb::Cancel);
    EXPECT_EQ(lockclear::azzeraBlocchi(tdb().connectionString(), gOperatore), EsitoSblocco::Fallito);
    // Has to come before locks(): ACCESS EXCLUSIVE blocks even a SELECT, so the count would be
    // left waiting.
    other->execute("COMMIT");
    EXPECT_EQ(locks(), 3);
}

TEST_P(LockclearTest, TheExitKeyEndsWithoutOpeningTheDatabase) {
    // Points at a database that does not exist: an attempt to open it would bring up a message, as
    // in the test of the missing database.
    gConnectionString = db::sqliteConnectionString(tdb().folder() + "nessuno.db");
    ScriptedMessages none;
    lockclear::frmSblocca w;
    QSignalSpy fine(&w, &lockclear::frmSblocca::Fine);
    w.show();
    w.stMultiButton1->click();
    EXPECT_EQ(fine.count(), 1);
    EXPECT_TRUE(none.shown().isEmpty());
    EXPECT_FALSE(QFile::exists(tdb().folder() + "nessuno.db"));
}

TEST_P(LockclearTest, AnOperatorWithoutTheConfigurationRightIsRefused) {
    addLocks();
    // Logged in with the right, which is taken away while the window stands.
    ScriptedMessages msgs;
    msgs.expect(testoAreaNonAbilitata().left(20), 1);
    // The operator is the same; the right is read from the database at the moment of clearing, not
    // remembered from the login.
    conn().execute("UPDATE OPERATORI SET OP_ADMIN = ? WHERE OP_USERNAME = 'MARIO'", {false});
    EXPECT_EQ(lockclear::azzeraBlocchi(tdb().connectionString(), "MARIO"), EsitoSblocco::NonAutorizzato);
    EXPECT_EQ(locks(), 3);

    msgs.expect(testoAreaNonAbilitata().left(20), 1);
    EXPECT_EQ(lockclear::azzeraBlocchi(tdb().connectionString(), "ANNA"), EsitoSblocco::NonAutorizzato);
    msgs.expect(testoAreaNonAbilitata().left(20), 1);
    EXPECT_EQ(lockclear::azzeraBlocchi(tdb().connectionString(), ""), EsitoSblocco::NonAutorizzato);
    EXPECT_EQ(locks(), 3);
}

TEST_P(LockclearTest, TheLoginLetsInOnlyWhoMayConfigure) {
    struct Caso {
        const char* user;
        const char* password;
        bool entra;
    };
    // Both passwords are right, so anna is turned away for lack of the right, not for a failed
    // login. Names and passwords are typed in lower case though stored in capitals.
    for (const Caso c : {Caso{"anna", "fiore", false}, Caso{"mario", "segreta", true}}) {
        SCOPED_TRACE(c.user);
        ScriptedMessages msgs;
        if (!c.entra) msgs.expect(testoAreaNonAbilitata().left(20), 1);
        // Set up before the call because the login blocks until it is closed; the driver fills it
        // in meanwhile, and ran proves that the window did appear.
        test::ModalDriver<frmLogin> driver([&](frmLogin* w) {
            w->txtUserName->setText(c.user);
            w->txtPassword->setText(c.password);
            w->cmdOK->click();
        });
        EXPECT_EQ(manutenzione::loginConfigurazione(), c.entra);
        EXPECT_TRUE(driver.ran);
    }
}

BN_ON_BOTH_ENGINES(LockclearTest);

} // namespace
} // namespace bn
