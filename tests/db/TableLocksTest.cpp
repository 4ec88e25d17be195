#include "db/TableLocks.h"

#include "db/Connection.h"

#include "base/Globals.h"
#include "tests/support/ScriptedMessages.h"
#include "tests/support/TestDatabase.h"

#include <QFile>
#include <QSqlQuery>
#include <QTemporaryDir>
#include <QThread>

#include <gtest/gtest.h>

namespace bn::db {
namespace {

using test::ScriptedMessages;

// Two workstations, PC1 (this test's default) and PC2, on the same database.
class TableLocksOnEngine : public test::DbTest {
protected:
    void SetUp() override {
        test::DbTest::SetUp();
        if (IsSkipped() || HasFatalFailure())
            return;
        conn().execute(QStringLiteral("CREATE TABLE LOCKS (COMPUTER VARCHAR(255), %1 VARCHAR(255), TABELLA "
                                      "VARCHAR(255))")
                           .arg(conn().quoteName("USER")));
        other = tdb().connect();
        setExecutableNameOverride("banconova");
        as("pc1");
        gOperatore = "MARIO";
    }
    void TearDown() override {
        other.reset();
        setComputerNameOverride(QString());
        setExecutableNameOverride(QString());
        gOperatore.clear();
        test::DbTest::TearDown();
    }
    void as(const QString& pc) { setComputerNameOverride(pc); }
    QStringList rows() {
        QStringList out;
        QSqlQuery q(conn().database());
        q.exec("SELECT COMPUTER, TABELLA FROM LOCKS ORDER BY COMPUTER, TABELLA");
        while (q.next())
            out << q.value(0).toString() + ":" + q.value(1).toString();
        return out;
    }
    std::unique_ptr<Connection> other;
};

TEST_P(TableLocksOnEngine, OneComputerAtATimeHoldsATable) {
    ScriptedMessages none;
    EXPECT_TRUE(BloccaTabella(conn(), "CASSA"));
    EXPECT_EQ(conn().scalar("SELECT " + conn().quoteName("USER") + " FROM LOCKS").toString(), "MARIO");
    as("PC2");
    EXPECT_FALSE(BloccaTabella(*other, "CASSA"));
    EXPECT_TRUE(TabellaBloccata(*other, "CASSA", false));
    EXPECT_TRUE(BloccaTabella(*other, "MAGAZZINO"));
    as("PC1");
    EXPECT_FALSE(TabellaBloccata(conn(), "CASSA", false));
    EXPECT_TRUE(TabellaBloccata(conn(), "CASSA", true));
    // Taking it again adds a second row; releasing removes both.
    EXPECT_TRUE(BloccaTabella(conn(), "CASSA"));
    EXPECT_EQ(rows(), (QStringList{"PC1:CASSA", "PC1:CASSA", "PC2:MAGAZZINO"}));
    SbloccaTabella(conn(), "CASSA");
    EXPECT_EQ(rows(), (QStringList{"PC2:MAGAZZINO"}));
    as("PC2");
    EXPECT_TRUE(BloccaTabella(*other, "CASSA"));
}

TEST_P(TableLocksOnEngine, ThePresenceRowIsSharedAndOnlyLeavesLast) {
    ScriptedMessages none;
    EXPECT_TRUE(BloccaTabella(conn(), "banconova"));
    EXPECT_TRUE(BloccaTabella(conn(), "CASSA"));
    as("PC2");
    EXPECT_TRUE(BloccaTabella(*other, "banconova"));
    EXPECT_TRUE(BloccaTabella(*other, "ARTICOLI"));
    as("pc1");
    SbloccaTabelle(conn());
    EXPECT_EQ(rows(), (QStringList{"PC1:banconova", "PC2:ARTICOLI", "PC2:banconova"}));
    SbloccaComputer(conn());
    EXPECT_EQ(rows(), (QStringList{"PC2:ARTICOLI", "PC2:banconova"}));
}

TEST_P(TableLocksOnEngine, BothBackOffWhenTheyInsertAtTheSameMoment) {
    // PC2's insert lands between PC1's insert and its second look.
    if (isSqlite())
        conn().execute("CREATE TRIGGER RACE AFTER INSERT ON LOCKS WHEN NEW.COMPUTER = 'PC1' BEGIN "
                       "INSERT INTO LOCKS (COMPUTER, TABELLA) VALUES ('PC2', NEW.TABELLA); END");
    else {
        conn().execute("CREATE FUNCTION race() RETURNS trigger AS $$ BEGIN "
                       "INSERT INTO LOCKS (COMPUTER, TABELLA) VALUES ('PC2', NEW.TABELLA); RETURN NULL; END $$ "
                       "LANGUAGE plpgsql");
        conn().execute("CREATE TRIGGER RACE AFTER INSERT ON LOCKS FOR EACH ROW WHEN (NEW.COMPUTER = 'PC1') "
                       "EXECUTE FUNCTION race()");
    }
    ScriptedMessages none;
    EXPECT_FALSE(BloccaTabella(conn(), "CASSA"));
    EXPECT_EQ(rows(), (QStringList{"PC2:CASSA"}));
}

// Several tables together: all or none, whatever stops them.
TEST_P(TableLocksOnEngine, SeveralTablesAreTakenAllOrNone) {
    ScriptedMessages none;
    const QStringList tre{"CASSA", "MAGAZZINO", "NUMERATORI"};
    EXPECT_TRUE(BloccaTabelle(conn(), tre));
    EXPECT_EQ(rows(), (QStringList{"PC1:CASSA", "PC1:MAGAZZINO", "PC1:NUMERATORI"}));
    EXPECT_EQ(conn().scalar("SELECT COUNT(*) FROM LOCKS WHERE " + conn().quoteName("USER") + "='MARIO'").toInt(), 3);
    EXPECT_TRUE(BloccaTabelle(conn(), {}));
    SbloccaTabelle(conn());

    // Another computer holds one of them.
    other->execute("INSERT INTO LOCKS (COMPUTER, TABELLA) VALUES ('PC2', 'MAGAZZINO')");
    EXPECT_FALSE(BloccaTabelle(conn(), tre));
    EXPECT_EQ(rows(), (QStringList{"PC2:MAGAZZINO"}));
    other->execute("DELETE FROM LOCKS");

    // Another computer inserts one at the same moment: this one backs off
    // from all of them.
    if (isSqlite())
        conn().execute("CREATE TRIGGER RACE AFTER INSERT ON LOCKS WHEN NEW.COMPUTER = 'PC1' AND NEW.TABELLA = "
                       "'NUMERATORI' BEGIN INSERT INTO LOCKS (COMPUTER, TABELLA) VALUES ('PC2', NEW.TABELLA); END");
    else {
        conn().execute("CREATE FUNCTION race() RETURNS trigger AS $$ BEGIN "
                       "INSERT INTO LOCKS (COMPUTER, TABELLA) VALUES ('PC2', NEW.TABELLA); RETURN NULL; END $$ "
                       "LANGUAGE plpgsql");
        conn().execute("CREATE TRIGGER RACE AFTER INSERT ON LOCKS FOR EACH ROW WHEN (NEW.COMPUTER = 'PC1' AND "
                       "NEW.TABELLA = 'NUMERATORI') EXECUTE FUNCTION race()");
    }
    EXPECT_FALSE(BloccaTabelle(conn(), tre));
    EXPECT_EQ(rows(), (QStringList{"PC2:NUMERATORI"}));
    conn().execute("DROP TRIGGER RACE" + QString(isSqlite() ? "" : " ON LOCKS"));
    other->execute("DELETE FROM LOCKS");

    // A refused insert raises, with nothing held.
    if (isSqlite())
        conn().execute("CREATE TRIGGER REFUSE BEFORE INSERT ON LOCKS WHEN NEW.TABELLA = 'NUMERATORI' BEGIN "
                       "SELECT RAISE(ABORT, 'refused'); END");
    else {
        conn().execute("CREATE FUNCTION refuse() RETURNS trigger AS $$ BEGIN RAISE EXCEPTION 'refused'; END $$ "
                       "LANGUAGE plpgsql");
        conn().execute("CREATE TRIGGER REFUSE BEFORE INSERT ON LOCKS FOR EACH ROW WHEN (NEW.TABELLA = "
                       "'NUMERATORI') EXECUTE FUNCTION refuse()");
    }
    EXPECT_THROW(BloccaTabelle(conn(), tre), DbError);
    EXPECT_TRUE(rows().isEmpty());
}

// On the server the locks can go in the round trip that opens a
// transaction: held once that round trip is through, and when another
// computer holds a table (before, or inserting at the same moment) the
// round trip fails, nothing asked for with it runs, and this computer's rows
// can be given back.
TEST_P(TableLocksOnEngine, LocksTakenWithTheOpeningOfATransaction) {
    ScriptedMessages none;
    const QStringList tre{"CASSA", "MAGAZZINO", "NUMERATORI"};
    conn().execute("CREATE TABLE CONTA (N INTEGER)");
    conn().execute("INSERT INTO CONTA VALUES (0)");
    const QString avanza = QStringLiteral("UPDATE CONTA SET N = N + 1 RETURNING N");
    const auto leggiRighe = [&] {
        QStringList out;
        QSqlQuery q(other->database());
        q.exec("SELECT COMPUTER, TABELLA FROM LOCKS ORDER BY COMPUTER, TABELLA");
        while (q.next()) out << q.value(0).toString() + ":" + q.value(1).toString();
        return out;
    };
    {
        AtomicTransaction tx(conn());
        const bool inApertura = BloccaTabelleInApertura(conn(), tre);
        EXPECT_EQ(inApertura, !isSqlite());
        if (!inApertura) return; // the embedded engine takes them the usual way
    }

    // Free, and this computer held one already: held once through, and the
    // rows are seen by the others before the transaction ends.
    conn().execute("INSERT INTO LOCKS (COMPUTER, TABELLA) VALUES ('PC1', 'CASSA')");
    {
        AtomicTransaction tx(conn());
        ASSERT_TRUE(BloccaTabelleInApertura(conn(), tre + QStringList{"cassa"}));
        conn().prefetchWrite(avanza);
        conn().flush();
        EXPECT_EQ(leggiRighe(), (QStringList{"PC1:CASSA", "PC1:MAGAZZINO", "PC1:NUMERATORI"}));
        EXPECT_EQ(conn().scalar(avanza).toInt(), 1);
        tx.commit();
    }
    SbloccaTabelle(conn());

    // Another computer holds one: the round trip fails, nothing is written.
    other->execute("INSERT INTO LOCKS (COMPUTER, TABELLA) VALUES ('PC2', 'MAGAZZINO')");
    {
        AtomicTransaction tx(conn());
        ASSERT_TRUE(BloccaTabelleInApertura(conn(), tre));
        conn().prefetchWrite(avanza);
        EXPECT_THROW(conn().flush(), DbError);
    }
    conn().clearErrors();
    EXPECT_EQ(leggiRighe(), (QStringList{"PC2:MAGAZZINO"}));
    other->execute("DELETE FROM LOCKS");

    // Another computer inserts one at the same moment: the round trip
    // fails, and this computer gives back what it inserted.
    conn().execute("CREATE FUNCTION race() RETURNS trigger AS $$ BEGIN "
                   "INSERT INTO LOCKS (COMPUTER, TABELLA) VALUES ('PC2', NEW.TABELLA); RETURN NULL; END $$ "
                   "LANGUAGE plpgsql");
    conn().execute("CREATE TRIGGER RACE AFTER INSERT ON LOCKS FOR EACH ROW WHEN (NEW.COMPUTER = 'PC1' AND "
                   "NEW.TABELLA = 'NUMERATORI') EXECUTE FUNCTION race()");
    {
        AtomicTransaction tx(conn());
        ASSERT_TRUE(BloccaTabelleInApertura(conn(), tre));
        conn().prefetchWrite(avanza);
        EXPECT_THROW(conn().flush(), DbError);
    }
    conn().clearErrors();
    RitiraBlocchi(conn(), tre);
    EXPECT_EQ(leggiRighe(), (QStringList{"PC2:NUMERATORI"}));
    EXPECT_EQ(other->scalar("SELECT N FROM CONTA").toInt(), 1);
}

TEST_P(TableLocksOnEngine, ARefusedInsertIsNoLock) {
    if (isSqlite())
        conn().execute("CREATE TRIGGER REFUSE BEFORE INSERT ON LOCKS BEGIN SELECT RAISE(ABORT, 'refused'); END");
    else {
        conn().execute("CREATE FUNCTION refuse() RETURNS trigger AS $$ BEGIN RAISE EXCEPTION 'refused'; END $$ "
                       "LANGUAGE plpgsql");
        conn().execute("CREATE TRIGGER REFUSE BEFORE INSERT ON LOCKS FOR EACH ROW EXECUTE FUNCTION refuse()");
    }
    ScriptedMessages none;
    EXPECT_FALSE(BloccaTabella(conn(), "CASSA"));
    EXPECT_TRUE(rows().isEmpty());
}

TEST_P(TableLocksOnEngine, ALockedLocksTableAsksAndOffersAWayOut) {
    // The other workstation keeps LOCKS itself busy.
    if (isSqlite()) {
        other->begin();
        other->execute("INSERT INTO LOCKS (COMPUTER, TABELLA) VALUES ('PC9', 'X')");
    } else {
        other->begin();
        other->execute("LOCK TABLE LOCKS IN EXCLUSIVE MODE");
    }
    ScriptedMessages boxes;
    boxes.expect("Record bloccato, premere ok per ritentare", mb::OK);
    boxes.expect("Record bloccato, premere ok per ritentare", mb::Cancel);
    EXPECT_FALSE(BloccaTabella(conn(), "CASSA"));
    EXPECT_EQ(boxes.shown().first().buttons, mb::OKCancel);

    boxes.expect("Record bloccato, premere ok per ritentare", mb::OK, [&] { other->rollback(); });
    EXPECT_TRUE(BloccaTabella(conn(), "CASSA"));
    EXPECT_EQ(rows(), (QStringList{"PC1:CASSA"}));
}

TEST_P(TableLocksOnEngine, OtherErrorsAskRetryOrCancel) {
    conn().execute("DROP TABLE LOCKS");
    ScriptedMessages boxes;
    boxes.expect("Errore -2147467259: ", mb::Cancel);
    EXPECT_FALSE(TabellaBloccata(conn(), "CASSA", true));
    EXPECT_EQ(boxes.shown().first().buttons, mb::RetryCancel);
    EXPECT_THROW(SbloccaTabelle(conn()), DbError);
}

TEST_P(TableLocksOnEngine, ValuesWithQuotesAreStoredAsTheyAre) {
    ScriptedMessages none;
    as("PC'1");
    gOperatore = "D'ANGELO";
    EXPECT_TRUE(BloccaTabella(conn(), "X' OR '1'='1"));
    EXPECT_EQ(rows(), (QStringList{"PC'1:X' OR '1'='1"}));
    SbloccaComputer(conn());
    EXPECT_TRUE(rows().isEmpty());
}

// A second copy of the program on this computer and the same data shares
// this computer's locks, and its closing would remove the ones the first
// copy holds: the claim lets one copy run per computer and database.
TEST_P(TableLocksOnEngine, OneRunningCopyPerComputerAndDatabase) {
    const QString data = tdb().connectionString();
    CopiaUnica first, second;
    ASSERT_TRUE(first.prendi(data));
    EXPECT_TRUE(first.prendi(data)); // held already
    EXPECT_FALSE(second.prendi(data));
    EXPECT_FALSE(second.presa());

    // Another workstation on the same data, and this one on other data.
    as("pc2");
    EXPECT_TRUE(second.prendi(data));
    second.lascia();
    as("pc1");
    test::TestDatabase elsewhere(GetParam());
    ASSERT_EQ(elsewhere.problem(), QString());
    EXPECT_TRUE(second.prendi(elsewhere.connectionString()));
    second.lascia();

    // The claim goes with its copy.
    first.lascia();
    EXPECT_TRUE(second.prendi(data));
    {
        CopiaUnica third;
        EXPECT_FALSE(third.prendi(data));
    }
    EXPECT_TRUE(second.presa());
}

// Every connection names its computer to the server, in the form the server
// keeps (printable ASCII, 63 bytes), so that the name can be found again.
TEST_P(TableLocksOnEngine, EachConnectionNamesItsComputerToTheServer) {
    const struct {
        QString computer, nome;
    } casi[] = {
        {"PC1", "Banconova PC1"},
        {"cassa-2.negozio.lan", "Banconova CASSA-2.NEGOZIO.LAN"},
        {"Nicolò", "Banconova NICOL??"},
        {"a'b;c\\d", "Banconova A?B?C?D"},
        {QString(80, QLatin1Char('x')), "Banconova " + QString(53, QLatin1Char('X'))},
    };
    for (const auto& c : casi) {
        SCOPED_TRACE(c.computer.toStdString());
        as(c.computer);
        EXPECT_EQ(NomeApplicazione(NomeComputer()), c.nome);
        if (isSqlite())
            continue;
        auto propria = tdb().connect();
        EXPECT_EQ(propria->scalar("SELECT application_name FROM pg_stat_activity WHERE pid = pg_backend_pid()")
                      .toString(),
                  c.nome);
    }
}

// The rows of a computer with no connection left go when another waits for
// one of its tables; a computer still connected, or holding none of those
// tables, keeps its rows. On the embedded engine nothing is removed.
TEST_P(TableLocksOnEngine, AGoneComputerLosesItsRowsAndALiveOneKeepsThem) {
    ScriptedMessages none;
    setRimozioneBlocchiAbbandonati(true);
    as("VIVA");
    auto viva = tdb().connect();
    ASSERT_TRUE(BloccaTabella(*viva, "CASSA"));
    as("MORTA");
    {
        auto morta = tdb().connect();
        ASSERT_TRUE(BloccaTabelle(*morta, {"MAGAZZINO", "MOVIMENTI_RIGHE", "NUMERATORI"}));
    }
    conn().execute("INSERT INTO LOCKS (COMPUTER, TABELLA) VALUES ('ALTRA', 'ARTICOLI')");
    as("PC1");
    const QStringList prima = rows();
    if (!isSqlite()) {
        // The server ends a closed connection's process on its own time.
        for (int i = 0; i < 100 && conn().scalar("SELECT COUNT(*) FROM pg_stat_activity WHERE application_name = "
                                                 "'Banconova MORTA'")
                                           .toInt() > 0;
             ++i)
            QThread::msleep(50);
    }
    const std::vector<BlocchiAbbandonati> rimossi = RimuoviBlocchiAbbandonati(conn(), {"CASSA", "MAGAZZINO"});
    if (isSqlite()) {
        EXPECT_TRUE(rimossi.empty());
        EXPECT_EQ(rows(), prima);
        return;
    }
    ASSERT_EQ(rimossi.size(), 1u);
    EXPECT_EQ(rimossi[0].computer, "MORTA");
    EXPECT_EQ(rimossi[0].tabelle, (QStringList{"MAGAZZINO", "MOVIMENTI_RIGHE", "NUMERATORI"}));
    EXPECT_EQ(rows(), (QStringList{"ALTRA:ARTICOLI", "VIVA:CASSA"}));
    EXPECT_EQ(DetentoriTabelle(conn(), {"CASSA", "ARTICOLI", "MAGAZZINO"}), (QStringList{"ALTRA", "VIVA"}));
    // Switched off, as the tests that play workstations by their rows have it.
    setRimozioneBlocchiAbbandonati(false);
    EXPECT_TRUE(RimuoviBlocchiAbbandonati(conn(), {"ARTICOLI"}).empty());
    EXPECT_EQ(rows().size(), 2);
}

TEST(DatiDellaConnessione, OneDatabaseSpelledInSeveralWays) {
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const QString file = dir.filePath(QStringLiteral("Banconova.db"));
    QFile(file).open(QIODevice::WriteOnly);
    QFile::link(dir.path(), dir.path() + QStringLiteral("-link"));
    const struct {
        QString a, b;
        bool same;
    } cases[] = {
        {"Provider=QSQLITE;Data Source=" + file, "provider=qsqlite; data source = " + file, true},
        {"Provider=QSQLITE;Data Source=" + file,
         "Provider=QSQLITE;Data Source=" + dir.path() + "/./x/../Banconova.db", true},
        {"Provider=QSQLITE;Data Source=" + file,
         "Provider=QSQLITE;Data Source=" + dir.path() + "-link/Banconova.db", true},
        {"Provider=QSQLITE;Data Source=" + file, "Provider=QSQLITE;Data Source=" + file + ";Create=yes",
         true},
        {"Provider=QSQLITE;Data Source=" + file, "Provider=QSQLITE;Data Source=" + dir.filePath("Altro.db"),
         false},
        {"Provider=QPSQL;Server=DB.lan;Port=5432;Initial Catalog=negozio;User ID=cassa",
         "Provider=QPSQL;Server=db.lan;Initial Catalog=negozio;User ID=admin;Password=x", true},
        {"Provider=QPSQL;Server=db.lan,6543;Initial Catalog=negozio",
         "Provider=QPSQL;Host=db.lan;Port=6543;Database=negozio", true},
        {"Provider=QPSQL;Server=db.lan;Initial Catalog=negozio",
         "Provider=QPSQL;Server=db.lan;Initial Catalog=magazzino", false},
        {"Provider=QPSQL;Server=db.lan;Initial Catalog=negozio",
         "Provider=QPSQL;Server=db.lan;Port=6543;Initial Catalog=negozio", false},
        {"Provider=QPSQL;Server=db.lan;Initial Catalog=negozio",
         "Provider=QPSQL;Server=db2.lan;Initial Catalog=negozio", false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.a.toStdString() + " | " + c.b.toStdString());
        EXPECT_EQ(DatiDellaConnessione(c.a) == DatiDellaConnessione(c.b), c.same);
    }
    // The password never shows.
    EXPECT_FALSE(DatiDellaConnessione("Provider=QPSQL;Server=db.lan;Initial Catalog=n;Password=segreta")
                     .contains(QStringLiteral("segreta")));
    QFile::remove(dir.path() + QStringLiteral("-link"));
}

TEST(GestisciErroreBlocco, AnswersByErrorNumber) {
    struct Case {
        int32_t number;
        const char* text;
        int answer, result;
    } cases[] = {
        {70, "l'utente non possiede i requisiti per l'accesso richiesto", mb::OK, 2},
        {3046, "il record è impegnato da un'altro utente. attendere e ritentare.", mb::OK, 4},
        {3046, "il record è impegnato da un'altro utente. attendere e ritentare.", mb::Cancel, 2},
        {94, "Errore 94: Uso non valido di Null", mb::Retry, 4},
        {94, "Errore 94: Uso non valido di Null", mb::Cancel, 2},
    };
    for (const Case& c : cases) {
        ScriptedMessages boxes;
        boxes.expect(QString::fromUtf8(c.text), c.answer);
        EXPECT_EQ(GestisciErroreBlocco(RuntimeError(c.number, "Uso non valido di Null")), c.result);
        EXPECT_EQ(boxes.shown().first().text.toStdString(), c.text);
    }
}

BN_ON_BOTH_ENGINES(TableLocksOnEngine);

} // namespace
} // namespace bn::db
