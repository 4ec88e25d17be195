/*
 * Checks the load of one row of the table NEGOZI into the program's global values. The configured
 * code CodPV chooses the row, and the tests cover a full row, null columns, a value of the wrong
 * kind, a code without a row and a missing table. The fixture builds the table by hand for the
 * engine in use and replaces the end of the program with a hook that only records the exit code,
 * so that a load which would end the program can be checked. Each test runs on both engines.
 */
#include "core/StoreRecord.h"

#include "core/CommonHelpers.h"
#include "core/ProgramState.h"
#include "core/SettingsCatalogue.h"
#include "core/SettingsStore.h"
#include "base/RuntimeError.h"
#include "tests/support/ScriptedMessages.h"
#include "tests/support/TestDatabase.h"

#include <QDir>

namespace bn::test {
namespace {

// The store table as the schema declares it, on either engine.
class StoreRecordTest : public DbTest {
protected:
    void SetUp() override {
        DbTest::SetUp();
        // A skip or a fatal failure in the base SetUp leaves only that function, so without this
        // check the code below would go on without a usable database.
        if (IsSkipped() || HasFatalFailure()) return;
        // A CodPV left by an earlier test would choose the row, so each test starts without stored
        // settings.
        QDir(settingsFolder()).removeRecursively();
        CreaOggettiGlobali();
        const QString text = isSqlite() ? "TEXT COLLATE NOCASE" : "VARCHAR(255)";
        const QString flag = "SMALLINT";
        const QString money = "NUMERIC(19,4)";
        // On SQLite the length is dropped and the column compares without regard to case; the
        // other engine gets the real VARCHAR length.
        const auto vc = [&](int n) { return isSqlite() ? text : QStringLiteral("VARCHAR(%1)").arg(n); };
        conn().execute(
            "CREATE TABLE NEGOZI (CODPV " + vc(10) + " NOT NULL PRIMARY KEY, RAGIONESOCIALE " + text +
            ", RIGAMARCHIO " + text + ", Indirizzo " + text + ", CAP " + text + ", CITTA " + text +
            ", PARTITAIVA " + text + ", Telefono " + text + ", FAX " + text + ", Email " + text +
            ", SITOWEB " + text + ", RIGALIBERA " + text + ", NomeCatMer1 " + text + ", NomeCatMer2 " + text +
            ", FIDELITYGENERALE " + flag + ", PuntiEuro INTEGER, EuroPunti " + money + ", AZ_FEABIL " + flag +
            " DEFAULT 0, AZ_SEDEINDIRIZZO " + vc(60) + ", AZ_SEDECAP " + vc(5) + ", AZ_SEDECOMUNE " + vc(60) +
            ", AZ_SEDEPROVINCIA " + vc(2) + ", AZ_PROVINCIAREA " + vc(2) + ", AZ_NUMEROREA " + vc(20) +
            ", AZ_CODICEDEST " + vc(7) + ", AZ_CAPITALESOC " + money + ", AZ_SOCIOUNICO " + vc(1) +
            ", AZ_LIQUIDAZIONE " + vc(1) + ", AZ_REGIMEFISCALE " + vc(4) + ", AZ_PEC " + vc(255) +
            ", AZ_CF " + vc(16) + ", N_CHIUSURA INTEGER)");
        // The hook holds a pointer to this fixture, so TearDown has to clear it before the object
        // goes away.
        setTerminaProgrammaHook([this](int code) { ended = code; });
    }
    void TearDown() override {
        setTerminaProgrammaHook({});
        QDir(settingsFolder()).removeRecursively();
        DbTest::TearDown();
    }
    void insertFull(const QString& code, const QString& name) {
        // The values are bound by position, so a column added here needs its mark and its value at
        // the same place. CITTA comes before CAP, unlike in the table. True is stored as -1 on
        // SQLite and as 1 on the other engine, and the load must accept both.
        conn().execute(
            "INSERT INTO NEGOZI (CODPV, RAGIONESOCIALE, Indirizzo, CITTA, CAP, PARTITAIVA, NomeCatMer1, "
            "NomeCatMer2, FIDELITYGENERALE, PuntiEuro, EuroPunti, AZ_FEABIL, AZ_SEDEINDIRIZZO, "
            "AZ_SEDECAP, AZ_SEDECOMUNE, AZ_SEDEPROVINCIA, AZ_PROVINCIAREA, AZ_NUMEROREA, "
            "AZ_CODICEDEST, AZ_CAPITALESOC, AZ_SOCIOUNICO, AZ_LIQUIDAZIONE, AZ_REGIMEFISCALE, AZ_PEC, "
            "AZ_CF, N_CHIUSURA) VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, "
            "?, ?, ?, ?, ?)",
            {code,
             name,
             "Via Roma 1",
             QString::fromUtf8("Forlì"),
             "47121",
             "01234567890",
             "Reparto",
             "Famiglia",
             isSqlite() ? -1 : 1,
             10,
             0.25,
             isSqlite() ? -1 : 1,
             "Via Sede 2",
             "47122",
             "Cesena",
             "FC",
             "FC",
             "123456",
             "ABC1234",
             10000.5,
             "1",
             "0",
             "RF01",
             "pec@example.it",
             "RSSMRA80A01H501U",
             42});
    }
    // Stays -1 as long as the program has not been asked to end.
    int ended = -1;
};

TEST_P(StoreRecordTest, LoadsThisInstallationsRowIntoTheValues) {
    insertFull("AAA", "Altro negozio");
    insertFull("PV01", "Bottega Srl");
    write(cfg::Config::CodPV, "PV01");
    ASSERT_EQ(LeggiDatiPuntoVendita(conn()), StoreRecordLoad::Loaded);
    EXPECT_EQ(gCodPV, "PV01");
    EXPECT_EQ(gRagioneSociale, "Bottega Srl");
    EXPECT_EQ(gIndirizzo, "Via Roma 1");
    EXPECT_EQ(gCitta, QString::fromUtf8("Forlì"));
    EXPECT_EQ(gCAP, "47121");
    EXPECT_EQ(gNomeCatMer1, "Reparto");
    EXPECT_EQ(gNomeCatMer2, "Famiglia");
    EXPECT_TRUE(gFidelityGenerale);
    EXPECT_EQ(gPuntiEuro, 10);
    // 0.25 is 2500 ticks of a ten-thousandth each; in the same way the capital of 10000.5 further
    // down is 100005000.
    EXPECT_EQ(gEuroPunti, Currency::fromTicks(2500));
    EXPECT_EQ(gAzCF, "RSSMRA80A01H501U");
    EXPECT_EQ(gAzPartitaIva, "01234567890");
    EXPECT_TRUE(gAzFEAbil);
    EXPECT_EQ(gAzCodiceDest, "ABC1234");
    EXPECT_EQ(gAzPEC, "pec@example.it");
    EXPECT_EQ(gAzProvinciaREA, "FC");
    EXPECT_EQ(gAzNumeroREA, "123456");
    EXPECT_EQ(gAzCapitaleSoc, Currency::fromTicks(100005000));
    EXPECT_TRUE(gAzSocioUnico);
    EXPECT_FALSE(gAzLiquidazione);
    EXPECT_EQ(gAzRegimeFiscale, "RF01");
    EXPECT_EQ(gAzSedeIndirizzo, "Via Sede 2");
    EXPECT_EQ(gAzSedeCAP, "47122");
    EXPECT_EQ(gAzSedeComune, "Cesena");
    EXPECT_EQ(gAzSedeProvincia, "FC");
    EXPECT_EQ(gNumeroChiusura, 42);

    // A later load follows the saved row without a restart.
    conn().execute("UPDATE NEGOZI SET RAGIONESOCIALE = ? WHERE CODPV = ?", {"Bottega Nuova Srl", "PV01"});
    ASSERT_EQ(LeggiDatiPuntoVendita(conn()), StoreRecordLoad::Loaded);
    EXPECT_EQ(gRagioneSociale, "Bottega Nuova Srl");

    // Without a configured code the one row of a single store is taken.
    write(cfg::Config::CodPV, "");
    ASSERT_EQ(LeggiDatiPuntoVendita(conn()), StoreRecordLoad::Loaded);
    // The table still holds two rows here. AAA is first both by insertion and by key, so the test
    // does not tell which order decides.
    EXPECT_EQ(gCodPV, "AAA");
}

TEST_P(StoreRecordTest, NullColumnsGiveEmptyTextsZerosAndFalse) {
    // A full row beside the null one shows that the values come from the row of the configured
    // code and are not filled in from another.
    insertFull("PV01", "x");
    conn().execute("INSERT INTO NEGOZI (CODPV) VALUES (?)", {"PV02"});
    write(cfg::Config::CodPV, "PV02");
    ASSERT_EQ(LeggiDatiPuntoVendita(conn()), StoreRecordLoad::Loaded);
    EXPECT_EQ(gCodPV, "PV02");
    EXPECT_EQ(gRagioneSociale, "");
    EXPECT_EQ(gNomeCatMer1, "");
    EXPECT_FALSE(gFidelityGenerale); // Null no longer stops start-up
    EXPECT_EQ(gPuntiEuro, 0);
    EXPECT_EQ(gEuroPunti, Currency());
    EXPECT_FALSE(gAzFEAbil);
    EXPECT_EQ(gAzCapitaleSoc, Currency());
    EXPECT_FALSE(gAzSocioUnico);
    EXPECT_FALSE(gAzLiquidazione);
    EXPECT_EQ(gAzSedeProvincia, "");
    EXPECT_EQ(gNumeroChiusura, 0);
    EXPECT_EQ(ended, -1);
}

// The columns are read one after the other and each value is assigned at once, so an error halfway
// leaves the globals partly new and partly old. Changing the order of the readings changes which
// values survive.
TEST_P(StoreRecordTest, AValueThatIsNoFlagStopsTheLoadWhereItIs) {
    insertFull("PV01", "Bottega");
    conn().execute("UPDATE NEGOZI SET AZ_SOCIOUNICO = ?, AZ_CODICEDEST = ? WHERE CODPV = ?",
                   {"S", "XYZ9999", "PV01"});
    write(cfg::Config::CodPV, "PV01");
    // A marker that differs from the row's "RF01", so that an assignment after the failing column
    // would show.
    gAzRegimeFiscale = "before";
    try {
        LeggiDatiPuntoVendita(conn());
        // Reached only if the load raises nothing; without it the test would pass over a missing
        // error.
        FAIL() << "no error";
    } catch (const RuntimeError& e) {
        EXPECT_EQ(e.number(), err::TypeMismatch);
    }
    EXPECT_EQ(gAzCodiceDest, "XYZ9999"); // read before the failing column
    EXPECT_EQ(gAzRegimeFiscale, "before");
}

TEST_P(StoreRecordTest, NoRowForThisInstallationEndsTheProgram) {
    insertFull("PV01", "Bottega");
    write(cfg::Config::CodPV, "PV99");
    ScriptedMessages boxes;
    boxes.expect("PV99", 1);
    // The hook returns, so the load goes on and reports NoRow; ended holds the exit code it asked
    // for.
    EXPECT_EQ(LeggiDatiPuntoVendita(conn()), StoreRecordLoad::NoRow);
    EXPECT_EQ(ended, 1);
    EXPECT_EQ(boxes.shown()[0].kind, BoxKind::Library);
}

TEST_P(StoreRecordTest, AStoreTableThatCannotBeReadKeepsThePreviousValues) {
    conn().execute("DROP TABLE NEGOZI");
    gRagioneSociale = "kept";
    ScriptedMessages boxes;
    // Each box gets the same answer, as the test only asks that at least one is shown and leaves
    // their number open.
    boxes.answerAll(1);
    EXPECT_EQ(LeggiDatiPuntoVendita(conn()), StoreRecordLoad::NotOpened);
    EXPECT_FALSE(boxes.shown().isEmpty());
    EXPECT_EQ(gRagioneSociale, "kept");
    // Unlike a missing row, an unreadable table does not end the program: the error is shown and
    // the old values stay in use.
    EXPECT_EQ(ended, -1);
}

// TEST_P only defines the tests; they run through this instantiation, once for each engine.
BN_ON_BOTH_ENGINES(StoreRecordTest);

} // namespace
} // namespace bn::test
