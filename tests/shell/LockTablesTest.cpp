#include "base/Globals.h"
#include "db/TableLocks.h"
#include "shell/TableLockWait.h"
#include "widgets/stMultiButton.h"
#include "shell/frmLocked.h"
#include "tests/shell/ShellTestSupport.h"
#include "tests/support/ScriptedMessages.h"

#include <QFile>
#include <QLabel>
#include <QProcess>
#include <QSqlQuery>
#include <QTemporaryDir>
#include <QTimer>
#include <gtest/gtest.h>

namespace bn {
namespace {

using test::ScriptedMessages;

// Two workstations on one database: this process is PC1; PC2 works through
// its own connection `other`, writing its LOCKS rows as BloccaTabella does.
class LockTablesTest : public test::ShellDbTest {
protected:
    void SetUp() override {
        test::ShellDbTest::SetUp();
        if (IsSkipped() || HasFatalFailure()) return;
        db::setExecutableNameOverride("banconova");
        db::setComputerNameOverride("PC1");
        gOperatore = "MARIO";
        other = tdb().connect();
    }
    void TearDown() override {
        other.reset();
        db::setComputerNameOverride(QString());
        db::setExecutableNameOverride(QString());
        gOperatore.clear();
        test::ShellDbTest::TearDown();
    }
    void pc2Holds(const QString& table) {
        other->execute("INSERT INTO LOCKS (COMPUTER, TABELLA) VALUES ('PC2', ?)", {table});
    }
    void pc2Releases(const QString& table) {
        other->execute("DELETE FROM LOCKS WHERE COMPUTER='PC2' AND TABELLA=?", {table});
    }
    QStringList rows(const QString& computer = QString()) {
        QSqlQuery q(conn().database());
        if (computer.isEmpty())
            conn().run(q, "SELECT COMPUTER, TABELLA FROM LOCKS ORDER BY COMPUTER, TABELLA", {});
        else
            conn().run(q, "SELECT COMPUTER, TABELLA FROM LOCKS WHERE COMPUTER=? ORDER BY TABELLA",
                       {computer});
        QStringList out;
        while (q.next())
            out << q.value(0).toString() + ":" + q.value(1).toString();
        return out;
    }
    // PC2 keeps the LOCKS table itself busy until it rolls back.
    void pc2KeepsLocksBusy() {
        other->begin();
        if (isSqlite())
            other->execute("INSERT INTO LOCKS (COMPUTER, TABELLA) VALUES ('PC9', 'X')");
        else
            other->execute("LOCK TABLE LOCKS IN EXCLUSIVE MODE");
    }
    // Runs `act` once while the wait pauses between two attempts.
    static void duringTheWait(int ms, std::function<void()> act) { QTimer::singleShot(ms, std::move(act)); }
    static void pressCancel() {
        ASSERT_NE(frmLocked::attivo(), nullptr);
        frmLocked::attivo()->Command1->click();
    }

    std::unique_ptr<db::Connection> other;
};

TEST_P(LockTablesTest, FreeTablesAreTakenAtOnceAndTheWindowGoes) {
    ScriptedMessages none;
    QString modulo;
    EXPECT_TRUE(frmLocked::LockTables(conn(), "CASSA|MOVIMENTI_TESTATE|MAGAZZINO", modulo));
    EXPECT_EQ(modulo, "banconova");
    EXPECT_EQ(rows(), (QStringList{"PC1:CASSA", "PC1:MAGAZZINO", "PC1:MOVIMENTI_TESTATE"}));
    EXPECT_EQ(frmLocked::attivo(), nullptr);

    EXPECT_TRUE(frmLocked::LockTables(conn(), ""));
    QString mio = "vendite";
    EXPECT_TRUE(frmLocked::LockTables(conn(), "", mio));
    EXPECT_EQ(mio, "vendite");
    EXPECT_EQ(rows().size(), 3);
}

TEST_P(LockTablesTest, AllOrNoneThenRetryUntilTheOtherWorkstationLetsGo) {
    ScriptedMessages none;
    pc2Holds("MAGAZZINO");
    QStringList seenDuringWait;
    QString caption, text, key;
    duringTheWait(300, [&] {
        seenDuringWait = rows("PC1");
        caption = frmLocked::attivo()->windowTitle();
        text = frmLocked::attivo()->Msg->text();
        key = frmLocked::attivo()->Command1->Caption();
        pc2Releases("MAGAZZINO");
    });
    EXPECT_TRUE(
        frmLocked::LockTables(conn(), "CASSA|MOVIMENTI_TESTATE|MAGAZZINO|MOVIMENTI_RIGHE|FIDPUNTICLI"));
    // While waiting, the tables before the held one were given back.
    EXPECT_TRUE(seenDuringWait.isEmpty()) << seenDuringWait.join(",").toStdString();
    EXPECT_EQ(rows("PC1").size(), 5);
    EXPECT_EQ(rows("PC2").size(), 0);
    EXPECT_EQ(caption, "Archivi impegnati");
    EXPECT_EQ(text, "Attesa disponibilità degli archivi.\nIn uso da: PC2");
    EXPECT_EQ(key, "annulla operazione");
}

TEST_P(LockTablesTest, CancelReleasesOnlyWhatThisWaitTook) {
    ScriptedMessages none;
    // This workstation's presence row and a lock of earlier work, one of
    // them in the list too.
    ASSERT_TRUE(db::BloccaTabella(conn(), "banconova"));
    ASSERT_TRUE(db::BloccaTabella(conn(), "ARTICOLI"));
    ASSERT_TRUE(db::BloccaTabella(conn(), "CASSA"));
    pc2Holds("MAGAZZINO");
    duringTheWait(300, &LockTablesTest::pressCancel);
    EXPECT_FALSE(frmLocked::LockTables(conn(), "CASSA|MOVIMENTI_TESTATE|MAGAZZINO"));
    EXPECT_EQ(rows(), (QStringList{"PC1:ARTICOLI", "PC1:banconova", "PC1:CASSA", "PC2:MAGAZZINO"}));
    EXPECT_EQ(frmLocked::attivo(), nullptr);
}

TEST_P(LockTablesTest, ASuccessfulAttemptWinsOverACancelPressedDuringIt) {
    // At the first attempt there is no window yet: the locked-record
    // question alone, and its retry takes the tables.
    pc2KeepsLocksBusy();
    {
        ScriptedMessages boxes;
        boxes.expect("Record bloccato, premere ok per ritentare", 1, [&] {
            EXPECT_EQ(frmLocked::attivo(), nullptr);
            other->rollback();
        });
        EXPECT_TRUE(frmLocked::LockTables(conn(), "CASSA|MAGAZZINO"));
        EXPECT_EQ(rows(), (QStringList{"PC1:CASSA", "PC1:MAGAZZINO"}));
    }
    db::SbloccaTabelle(conn());

    // The first attempt meets PC2's lock and the window shows; PC2 lets go
    // but keeps LOCKS busy, so the next attempt stops on the question; the
    // operator presses cancel meanwhile.
    ScriptedMessages boxes;
    pc2Holds("MAGAZZINO");
    duringTheWait(300, [&] {
        pc2Releases("MAGAZZINO");
        pc2KeepsLocksBusy();
    });
    boxes.expect("Record bloccato, premere ok per ritentare", 1, [&] {
        pressCancel();
        other->rollback();
    });
    EXPECT_TRUE(frmLocked::LockTables(conn(), "CASSA|MAGAZZINO"));
    EXPECT_EQ(rows(), (QStringList{"PC1:CASSA", "PC1:MAGAZZINO"}));
}

TEST_P(LockTablesTest, TheAttemptsKeepTrackOfTheirOwnLocks) {
    ScriptedMessages none;
    ASSERT_TRUE(db::BloccaTabella(conn(), "CASSA"));
    pc2Holds("NUMERATORI");
    TableLockWait wait(conn(), "CASSA|MAGAZZINO||magazzino|NUMERATORI");
    EXPECT_EQ(wait.tabelle(), (QStringList{"CASSA", "MAGAZZINO", "NUMERATORI"}));
    EXPECT_FALSE(wait.tentativo());
    EXPECT_TRUE(wait.prese().isEmpty());
    EXPECT_EQ(rows("PC1"), (QStringList{"PC1:CASSA"})); // one row, and still there
    pc2Releases("NUMERATORI");
    EXPECT_TRUE(wait.tentativo());
    EXPECT_EQ(wait.prese(), (QStringList{"MAGAZZINO", "NUMERATORI"}));
    EXPECT_EQ(rows("PC1"), (QStringList{"PC1:CASSA", "PC1:MAGAZZINO", "PC1:NUMERATORI"}));
    wait.rilascia();
    EXPECT_EQ(rows("PC1"), (QStringList{"PC1:CASSA"}));
}

// Another till's process, holding the tables until it is killed.
class Postazione {
public:
    Postazione(const QString& connessione, const QString& computer, const QString& tabelle) {
        m_process.start(QStringLiteral(BN_LOCK_HOLDER), {connessione, computer, tabelle});
        while (m_process.waitForReadyRead(10000)) {
            m_risposta += QString::fromUtf8(m_process.readAll());
            if (m_risposta.contains('\n')) break;
        }
    }
    ~Postazione() { uccidi(); }
    bool tiene() const { return m_risposta.trimmed() == "presi"; }
    // kill -9: the process ends with its rows left in LOCKS.
    void uccidi() {
        if (m_process.state() == QProcess::NotRunning) return;
        m_process.kill();
        m_process.waitForFinished(5000);
    }

private:
    QProcess m_process;
    QString m_risposta;
};

// A till killed while it holds the save's tables, its transaction open,
// stops no other till: the one that waits removes the dead computer's rows,
// writes its name to the log and goes on. A till still running keeps its
// tables, and the wait window names it; on the embedded engine its open
// transaction holds the engine's write lock, which the wait reads past
// without asking about a locked record.
TEST_P(LockTablesTest, ATillKilledHoldingTheTablesIsClearedAndALiveOneIsWaitedFor) {
    ScriptedMessages none;
    db::setRimozioneBlocchiAbbandonati(true);
    QTemporaryDir dati;
    const QString datiPrima = gDataPath;
    gDataPath = dati.path() + "/";
    const QString tabelle = "CASSA|MOVIMENTI_TESTATE|MOVIMENTI_RIGHE|MAGAZZINO|FIDPUNTICLI";
    // Gives up waiting after a while, so that a wait that never ends fails.
    auto rinunciaDopo = [](int ms) {
        auto t = std::make_unique<QTimer>();
        t->setSingleShot(true);
        QObject::connect(t.get(), &QTimer::timeout, [] {
            if (frmLocked::attivo()) frmLocked::attivo()->Command1->click();
        });
        t->start(ms);
        return t;
    };

    Postazione morta(tdb().connectionString(), "CASSA-MORTA", tabelle);
    ASSERT_TRUE(morta.tiene());
    EXPECT_EQ(rows("CASSA-MORTA").size(), 5);
    morta.uccidi();
    EXPECT_EQ(rows("CASSA-MORTA").size(), 5) << "kill -9 leaves the rows";
    auto limite = rinunciaDopo(10000);
    EXPECT_TRUE(frmLocked::LockTables(conn(), tabelle));
    EXPECT_TRUE(rows("CASSA-MORTA").isEmpty());
    EXPECT_EQ(rows("PC1").size(), 5);
    QFile log(dati.filePath("Blocchi.log"));
    ASSERT_TRUE(log.open(QIODevice::ReadOnly));
    const QString riga = QString::fromLatin1(log.readAll());
    EXPECT_TRUE(riga.contains("Postazione CASSA-MORTA senza connessioni al database: rimossi i suoi blocchi "
                              "(CASSA, FIDPUNTICLI, MAGAZZINO, MOVIMENTI_RIGHE, MOVIMENTI_TESTATE)"))
        << riga;
    db::SbloccaTabelle(conn());

    Postazione viva(tdb().connectionString(), "CASSA-VIVA", "MAGAZZINO");
    ASSERT_TRUE(viva.tiene());
    QString testo;
    QTimer::singleShot(1500, [&] { testo = frmLocked::attivo() ? frmLocked::attivo()->Msg->text() : QString(); });
    limite = rinunciaDopo(2000);
    EXPECT_FALSE(frmLocked::LockTables(conn(), tabelle));
    EXPECT_EQ(testo, "Attesa disponibilità degli archivi.\nIn uso da: CASSA-VIVA");
    EXPECT_EQ(rows("CASSA-VIVA"), (QStringList{"CASSA-VIVA:MAGAZZINO"}));
    EXPECT_TRUE(rows("PC1").isEmpty());
    gDataPath = datiPrima;
}

// A computer queued for a table comes first: nobody else takes that table
// while the place is there, other tables go as before, and a computer that
// holds table locks already is not held back (the waiter may be waiting for
// those, and both would wait for ever).
TEST_P(LockTablesTest, AQueuedComputerComesFirstUnlessTheTakerHoldsLocksAlready) {
    db::PostoInCoda posto;
    db::setComputerNameOverride("PC2");
    const bool preso = posto.prendi(*other, {"MAGAZZINO", "FIDPUNTICLI"});
    db::setComputerNameOverride("PC1");
    ASSERT_TRUE(preso);
    EXPECT_FALSE(db::BloccaTabelle(conn(), {"MAGAZZINO"}));
    EXPECT_TRUE(rows().isEmpty());
    EXPECT_TRUE(db::BloccaTabelle(conn(), {"CASSA"}));
    EXPECT_TRUE(db::BloccaTabelle(conn(), {"MAGAZZINO"}));
    db::SbloccaTabelle(conn());
    EXPECT_FALSE(db::BloccaTabelle(conn(), {"FIDPUNTICLI", "NUMERATORI"}));
    posto.lascia();
    EXPECT_TRUE(db::BloccaTabelle(conn(), {"FIDPUNTICLI", "NUMERATORI"}));
    EXPECT_EQ(rows(), (QStringList{"PC1:FIDPUNTICLI", "PC1:NUMERATORI"}));
}

// The check of the tables other computers hold, which writers use to skip
// the LOCKS rows, counts a computer queued ahead too: going past it would
// take its turn. One queued behind this computer does not count.
TEST_P(LockTablesTest, AComputerQueuedAheadCountsAsLockedByOthers) {
    db::PostoInCoda mio, suo;
    db::setComputerNameOverride("PC2");
    ASSERT_TRUE(suo.prendi(*other, {"MAGAZZINO", "FIDPUNTICLI"}));
    db::setComputerNameOverride("PC1");
    EXPECT_TRUE(db::BloccataDaAltri(conn(), {"MAGAZZINO"}));
    EXPECT_TRUE(db::BloccataDaAltri(conn(), {"CASSA", "FIDPUNTICLI"}));
    EXPECT_FALSE(db::BloccataDaAltri(conn(), {"CASSA"}));
    suo.lascia();
    EXPECT_FALSE(db::BloccataDaAltri(conn(), {"MAGAZZINO"}));

    ASSERT_TRUE(mio.prendi(conn(), {"MAGAZZINO"}));
    db::setComputerNameOverride("PC2");
    ASSERT_TRUE(suo.prendi(*other, {"MAGAZZINO"}));
    db::setComputerNameOverride("PC1");
    EXPECT_FALSE(db::BloccataDaAltri(conn(), {"MAGAZZINO"}));
}

// A wait whose place in the queue went (given up while the operator was
// asked about a locked record) takes one again at its next refused attempt:
// the holder's next take still gives way to it.
TEST_P(LockTablesTest, AWaitThatLostItsPlaceTakesOneAgain) {
    ScriptedMessages boxes;
    pc2Holds("MAGAZZINO");
    TableLockWait wait(conn(), "MAGAZZINO");
    EXPECT_FALSE(wait.tentativo());
    pc2Releases("MAGAZZINO");
    pc2KeepsLocksBusy();
    boxes.expect("Record bloccato, premere ok per ritentare", mb::Cancel);
    EXPECT_FALSE(wait.tentativo());
    other->rollback();
    pc2Holds("MAGAZZINO");
    EXPECT_FALSE(wait.tentativo());
    pc2Releases("MAGAZZINO");
    db::setComputerNameOverride("PC2");
    const bool pc2 = db::BloccaTabelle(*other, {"MAGAZZINO"});
    db::setComputerNameOverride("PC1");
    EXPECT_FALSE(pc2) << "the holder went before the waiting workstation";
    EXPECT_TRUE(wait.tentativo());
    EXPECT_EQ(rows(), QStringList{"PC1:MAGAZZINO"});
}

// A lock refused for a reason other than a holder (the database's disk is
// full): waiting would never end and would name nobody. The user is told
// why at once; "Riprova", once there is room, takes the tables, "Annulla"
// gives up with nothing taken. Also when the disk fills while the window
// waits for a holder.
TEST_P(LockTablesTest, AFullDiskIsToldNotWaitedFor) {
    // Every new row of LOCKS needs room the database does not have.
    const auto pieno = [this] {
        if (isSqlite()) {
            conn().execute("CREATE TABLE PAD (B BLOB)");
            conn().execute("CREATE TRIGGER pieno BEFORE INSERT ON LOCKS BEGIN INSERT INTO PAD VALUES "
                           "(zeroblob(400000)); END");
            conn().execute(QStringLiteral("PRAGMA max_page_count = %1")
                               .arg(conn().scalar("PRAGMA page_count").toInt() + 5));
        } else {
            conn().execute(
                "CREATE FUNCTION pieno() RETURNS trigger AS $$ BEGIN RAISE EXCEPTION 'could not extend file' "
                "USING ERRCODE = 'disk_full'; END $$ LANGUAGE plpgsql");
            conn().execute(
                "CREATE TRIGGER pieno BEFORE INSERT ON LOCKS FOR EACH ROW EXECUTE FUNCTION pieno()");
        }
    };
    const auto liberato = [this] {
        if (isSqlite()) {
            conn().execute("DROP TRIGGER pieno");
            conn().execute("DROP TABLE PAD");
        } else {
            conn().execute("DROP TRIGGER pieno ON LOCKS");
            conn().execute("DROP FUNCTION pieno()");
        }
    };
    // The words the engine's failure is told in.
    const QString disco =
        isSqlite() ? "Disco pieno: impossibile scrivere nel database" : "ha esaurito lo spazio su disco";
    // A wait that never ends gives up after a while, and fails the test.
    QTimer limite;
    limite.setSingleShot(true);
    QObject::connect(&limite, &QTimer::timeout, [] {
        if (frmLocked::attivo()) frmLocked::attivo()->Command1->click();
    });

    pieno();
    for (const bool riprova : {false, true}) {
        SCOPED_TRACE(riprova);
        ScriptedMessages boxes;
        boxes.expect(disco, riprova ? mb::Retry : mb::Cancel, [&] {
            if (riprova) liberato();
        });
        limite.start(5000);
        EXPECT_EQ(frmLocked::LockTables(conn(), "CASSA|MAGAZZINO"), riprova);
        limite.stop();
        EXPECT_EQ(rows(), (riprova ? QStringList{"PC1:CASSA", "PC1:MAGAZZINO"} : QStringList{}));
        EXPECT_EQ(frmLocked::attivo(), nullptr);
    }
    db::SbloccaTabelle(conn());

    // The window waits for PC2, and meanwhile the disk fills up.
    pc2Holds("MAGAZZINO");
    duringTheWait(300, [&] {
        pieno();
        pc2Releases("MAGAZZINO");
    });
    ScriptedMessages boxes;
    boxes.expect(disco, mb::Cancel);
    limite.start(5000);
    EXPECT_FALSE(frmLocked::LockTables(conn(), "CASSA|MAGAZZINO"));
    limite.stop();
    EXPECT_TRUE(rows().isEmpty());
    liberato();
}

BN_ON_BOTH_ENGINES(LockTablesTest);

} // namespace
} // namespace bn
