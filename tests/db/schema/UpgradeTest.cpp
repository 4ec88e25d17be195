// The upgrade of a database that holds data, its failures and its
// workstations.
#include "base/Currency.h"
#include "db/Recordset.h"
#include "db/schema/AggiornaDatabase.h"
#include "db/schema/BaseSchema.h"
#include "db/schema/SchemaChanges.h"
#include "db/schema/SchemaLock.h"
#include "db/schema/ColumnTypes.h"
#include "db/schema/UpgradeSteps.h"
#include "tests/db/schema/SchemaTestSupport.h"
#include "tests/support/TestClock.h"
#include "tests/support/TestDatabase.h"

#include <QDateTime>
#include <atomic>
#include <gtest/gtest.h>
#include <thread>

namespace bn::test {
namespace {

QVariant money(const char* text) {
    return QVariant::fromValue(Currency::fromDecimalText(QString::fromLatin1(text)));
}
QVariant at(const char* text) {
    return QDateTime::fromString(QString::fromLatin1(text), "yyyy-MM-dd HH:mm");
}

// A database as delivered, then used for a while before this version.
class UpgradeOfData : public DbTest {
protected:
    void SetUp() override {
        DbTest::SetUp();
        if (IsSkipped() || HasFatalFailure()) return;
        ASSERT_TRUE(db::schema::createBaseDatabase(conn()));
    }

    db::UpgradeResult upgrade(const QString& codPV = QStringLiteral("NEG01"),
                              db::ProgramVersion v = {4, 1, 12}) {
        db::UpgradeContext ctx = upgradeContext(codPV, &notices);
        ctx.version = v;
        return db::AggiornaDatabase(conn(), ctx);
    }

    void header(const char* store, int id, const char* kind, int number, const char* day, const char* total,
                const char* total0 = "0") {
        conn().execute("INSERT INTO MOVIMENTI_TESTATE (TV_CODPV, TV_ID, TV_TIPODOC, TV_NUMDOC, TV_DATDOC, "
                       "TV_TOTALEDOCUMENTO, TV_TOTAL0) VALUES (?, ?, ?, ?, ?, ?, ?)",
                       {store, id, kind, number, at(day), money(total), money(total0)});
    }
    void row(const char* store, int id, int line, int vat, const char* gross, int quantity = 1) {
        conn().execute(
            "INSERT INTO MOVIMENTI_RIGHE (RV_CODPV, RV_ID, RV_RIGA, RV_CODIVA, RV_TOTSCO, RV_QUANTITA) "
            "VALUES (?, ?, ?, ?, ?, ?)",
            {store, id, line, vat, money(gross), quantity});
    }
    void vat(int code, const QString& description, double rate) {
        conn().execute("INSERT INTO IVA (IV_CODICE, IV_DESCRIZIONE, IV_ALIQUOTA) VALUES (?, ?, ?)",
                       {code, description, rate});
    }
    void cash(int id, const QVariant& docum, const QVariant& day, const char* amount) {
        conn().execute("INSERT INTO CASSA (CA_ID, CA_DOCUM, CA_DATA, CA_IMPORTO) VALUES (?, ?, ?, ?)",
                       {id, docum, day, money(amount)});
    }

    NoticeLog notices;
};

TEST_P(UpgradeOfData, LinksCashRowsToTheirSaleByKindNumberDayAndTotal) {
    header("NEG01", 1, "S", 123, "2024-01-31 10:00", "12.5");
    header("NEG01", 2, "F", 7, "2024-01-31 11:00", "100");
    header("NEG01", 3, "S", 0, "2024-02-01 09:00", "3");
    header("NEG01", 4, "S", 5, "2024-02-01 09:30", "8");
    header("NEG01", 5, "N", 4, "2024-02-02 12:00", "-12.5");
    struct Case {
        const char* docum;
        const char* day;
        const char* amount;
        const char* linkedTo;
    };
    const Case cases[] = {
        {"S 123", "2024-01-31 15:00", "12.5", "1"},                 // same kind, number, day and total
        {"F 7", "2024-01-31 15:00", "99", "<null>"},                // another total
        {"S 123", "2024-02-01 15:00", "12.5", "<null>"},            // another day
        {"Scontrino", "2024-02-01 15:00", "3", "3"},                // no blank, a word: number 0
        {"s 5", "2024-02-01 15:00", "8", "4"},                      // the kind in capitals
        {"Nota di credito n. 4", "2024-02-02 18:00", "-12.5", "5"}, // the number after the last blank
        {"S 123", nullptr, "12.5", "<null>"},                       // no day to look it up by
        {nullptr, "2024-01-31 15:00", "12.5", "<null>"},            // no document text
    };
    int id = 0;
    for (const Case& c : cases)
        cash(++id, c.docum ? QVariant(c.docum) : QVariant(), c.day ? at(c.day) : QVariant(), c.amount);

    const db::UpgradeResult r = upgrade();
    ASSERT_TRUE(r.ok) << r.errorText;
    const QStringList links = queryRows(conn(), "SELECT CA_ID_VEN FROM CASSA ORDER BY CA_ID");
    ASSERT_EQ(links.size(), int(std::size(cases)));
    for (int i = 0; i < links.size(); ++i)
        EXPECT_EQ(links[i], QString::fromLatin1(cases[i].linkedTo)) << cases[i].docum;
}

TEST_P(UpgradeOfData, RepairsTheVatSummaryOfDeliveryNotes) {
    vat(1, "IVA 22%", 22);
    vat(2, "IVA 10%", 10);
    for (int code = 3; code <= 8; ++code)
        vat(code, QStringLiteral("IVA %1%").arg(code), code);
    vat(9, "Esente art. 10 dell'IVA", 0);
    header("NEG01", 10, "D", 1, "2024-03-01 10:00", "122");
    row("NEG01", 10, 100, 1, "100");
    row("NEG01", 10, 200, 1, "22");
    row("NEG02", 10, 100, 1, "1000"); // another store's rows with the same id
    header("NEG01", 11, "D", 2, "2024-03-01 10:00", "10");
    row("NEG01", 11, 100, 1, "10");
    header("NEG01", 12, "D", 3, "2024-03-01 10:00", "5");
    row("NEG01", 12, 100, 2, "5");
    header("NEG01", 13, "D", 4, "2024-03-01 10:00", "0"); // no rows
    header("NEG01", 14, "D", 5, "2024-03-01 10:00", "133");
    row("NEG01", 14, 100, 1, "122");
    row("NEG01", 14, 200, 2, "11");
    header("NEG01", 15, "D", 6, "2024-03-01 10:00", "45"); // nine VAT codes: more than the summary holds
    for (int code = 1; code <= 9; ++code)
        row("NEG01", 15, code * 100, code, "5");
    header("NEG01", 16, "D", 7, "2024-03-01 10:00", "50"); // a description with a quote
    row("NEG01", 16, 100, 9, "50");
    header("NEG01", 17, "D", 8, "2024-03-01 10:00", "7", "7"); // already summarised
    row("NEG01", 17, 100, 1, "7");
    header("NEG01", 18, "S", 9, "2024-03-01 10:00", "7"); // not a delivery note
    row("NEG01", 18, 100, 1, "7");

    ASSERT_TRUE(upgrade().ok);
    const QString slot0 = "SELECT TV_CODIVA0, TV_DESIVA0, TV_ALIVA0, TV_TOTAL0, TV_TOTIVA0, TV_CODIVA1 FROM "
                          "MOVIMENTI_TESTATE WHERE TV_ID = ?";
    struct Case {
        int id;
        const char* expected;
    };
    const Case cases[] = {
        {10, "1|IVA 22%|22|122|22|<null>"},
        {11, "1|IVA 22%|22|10|1.8|<null>"}, // 8.1967 rounds to 8.20
        {12, "2|IVA 10%|10|5|0.45|<null>"}, // 4.5455 rounds to 4.55
        {13, "<null>|<null>|<null>|0|<null>|<null>"},
        {15, "<null>|<null>|<null>|0|<null>|<null>"},
        {16, "9|Esente art. 10 dell'IVA|0|50|0|<null>"},
        {17, "<null>|<null>|<null>|7|<null>|<null>"},
        {18, "<null>|<null>|<null>|0|<null>|<null>"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(queryRows(conn(), slot0, {c.id}), QStringList{c.expected}) << c.id;
    // Two codes fill two slots, in the order the database gave the groups.
    QStringList two =
        queryRows(conn(), "SELECT TV_CODIVA0, TV_TOTAL0, TV_TOTIVA0, TV_CODIVA1, TV_TOTAL1, TV_TOTIVA1 "
                          "FROM MOVIMENTI_TESTATE WHERE TV_ID = 14");
    ASSERT_EQ(two.size(), 1);
    const QStringList v = two.first().split('|');
    QStringList filled{v[0] + "|" + v[1] + "|" + v[2], v[3] + "|" + v[4] + "|" + v[5]};
    filled.sort();
    EXPECT_EQ(filled, (QStringList{"1|122|22", "2|11|1"}));
}

TEST_P(UpgradeOfData, FillsTheNewColumnsOfExistingRows) {
    test::ClockGuard clock(QDateTime(QDate(2024, 5, 31), QTime(14, 3, 9)));
    conn().execute("INSERT INTO ARTICOLI (AR_CODICE) VALUES ('A1')");
    conn().execute("INSERT INTO MAGAZZINO (MG_CODPV, MG_CODART, MG_SPECIF1, MG_SPECIF2, MG_Q_ESI) VALUES "
                   "('NEG01', 'A1', '', '', 5)");
    conn().execute(
        "INSERT INTO FIDPUNTICLI (FP_CLIENTE, FP_DOC_ID, FP_DATA, FP_PUNTI) VALUES ('C1', 1, ?, 10)",
        {at("2024-01-31 10:00")});
    header("NEG01", 1, "S", 1, "2024-01-31 10:00", "3");
    row("NEG01", 1, 100, 1, "3", 3);
    cash(1, "S 1", at("2024-01-31 10:00"), "3");
    const QStringList countries{"ITALIA", "", "FR", "italia"};
    for (int i = 0; i < countries.size(); ++i)
        conn().execute("INSERT INTO CLIFOR (CF_CODPV, CF_CODICE, CF_NAZIONE) VALUES ('NEG01', ?, ?)",
                       {QStringLiteral("C%1").arg(i), countries[i].isEmpty() ? QVariant() : countries[i]});
    const QStringList payments{"CONTANTI",          "ASSEGNI",       "BONIFICO BANCARIO", "CREDITO",
                               "FINANZIAMENTO",     "BANCOMAT",      "CARTA DI CREDITO",  "MOBILE PAY",
                               "RICEVUTA BANCARIA", "RI.BA.",        "BUONO PASTO",       "CREDITO CLIENTI",
                               "Contanti euro",     "CONTANTI CARTA"};
    for (int i = 0; i < payments.size(); ++i)
        conn().execute("INSERT INTO RDC_TOTALI (TOT_ID, TOT_DESCRIZIONE) VALUES (?, ?)",
                       {i + 1, payments[i]});
    // An older version's row, from before the time column existed.
    conn().execute("CREATE TABLE VERSIONE (MAJOR INT, MINOR INT, REVISION INT)");
    conn().execute("INSERT INTO VERSIONE VALUES (3, 9, 0)");

    const db::UpgradeResult r = upgrade("NEG07");
    ASSERT_TRUE(r.ok) << r.errorText;
    EXPECT_TRUE(r.ran);
    const QString now = isSqlite() ? "2024-05-31 14:03:09" : "2024-05-31T14:03:09.000";

    struct Case {
        const char* query;
        QStringList expected;
    };
    const Case cases[] = {
        {"SELECT TV_CF_CODPV FROM MOVIMENTI_TESTATE", {"NEG07"}},
        {"SELECT CA_CF_CODPV, CA_CODPV, CA_ID_VEN FROM CASSA", {"NEG07|NEG07|1"}},
        {"SELECT AR_CF_CODPV, AR_BLOCCATO, AR_NASCOSTO FROM ARTICOLI", {"NEG07|0|0"}},
        {"SELECT FP_CODPV, FP_CF_CODPV, FP_USED, CASE WHEN FP_UMOD = FP_DATA THEN 'same' END FROM "
         "FIDPUNTICLI",
         {"NEG07|NEG07|0|same"}},
        {"SELECT MG_NUMMAG, MG_Q_ESI FROM MAGAZZINO", {"0|5"}},
        {"SELECT RV_QUANTITA FROM MOVIMENTI_RIGHE", {"3"}},
        {"SELECT CF_CODICE, CF_NAZIONE, CF_RESFISC FROM CLIFOR ORDER BY CF_CODICE",
         {"C0|IT|IT", "C1|IT|IT", "C2|FR|IT", "C3|IT|IT"}},
        {"SELECT TOT_ID, COALESCE(TOT_MPFE, '-') FROM RDC_TOTALI WHERE TOT_ID < 900 ORDER BY TOT_ID",
         {"1|MP01", "2|MP02", "3|MP05", "4|MP05", "5|MP05", "6|MP08", "7|MP08", "8|MP08", "9|MP12", "10|MP12",
          "11|-", "12|-", "13|MP01", "14|MP08"}},
        {"SELECT MAJOR, MINOR, REVISION, U_MOD FROM VERSIONE ORDER BY MAJOR",
         {"3|9|0|" + now, "4|1|12|" + now}},
    };
    for (const Case& c : cases)
        EXPECT_EQ(queryRows(conn(), c.query), c.expected) << c.query;
    EXPECT_EQ(notices.shown.size(), 1);

    // The quantity now takes fractions, and a cash row is written through its key.
    conn().execute("UPDATE MOVIMENTI_RIGHE SET RV_QUANTITA = 2.5");
    EXPECT_EQ(queryRows(conn(), "SELECT RV_QUANTITA FROM MOVIMENTI_RIGHE"), QStringList{"2.5"});
    db::Recordset rs;
    rs.open("SELECT * FROM CASSA WHERE CA_CODPV = 'NEG07' AND CA_ID = 1", conn(), db::cursortype::Keyset,
            db::locktype::Optimistic);
    rs.setValue("CA_PAGATO", true);
    rs.update();
    EXPECT_EQ(queryRows(conn(), "SELECT COUNT(*) FROM CASSA WHERE CA_PAGATO <> 0"), QStringList{"1"});
}

// Changing the key of the cash book (a rebuilt table on SQLite) keeps its
// rows, and an id once given is not given again.
TEST_P(UpgradeOfData, CashRowsKeepTheirIdsAndTheirCounter) {
    for (const char* docum : {"S 1", "S 2", "S 3"})
        conn().execute("INSERT INTO CASSA (CA_DOCUM, CA_IMPORTO) VALUES (?, 1)", {docum});
    conn().execute("DELETE FROM CASSA WHERE CA_DOCUM = 'S 3'");
    ASSERT_TRUE(upgrade().ok);
    EXPECT_EQ(queryRows(conn(), "SELECT CA_ID, CA_DOCUM, CA_CODPV FROM CASSA ORDER BY CA_ID"),
              (QStringList{"1|S 1|NEG01", "2|S 2|NEG01"}));
    EXPECT_EQ(
        conn().insertReturningId("INSERT INTO CASSA (CA_CODPV, CA_DOCUM) VALUES ('NEG01', 'S 4')", "CA_ID"),
        4);
}

TEST_P(UpgradeOfData, ValuesJoinedIntoStatementsAreBoundOrQuoted) {
    const QString code = QStringLiteral("NE'G;1");
    header("NEG01", 1, "S", 1, "2024-01-31 10:00", "3");
    const db::UpgradeResult r = upgrade(code);
    ASSERT_TRUE(r.ok) << r.errorText;
    EXPECT_EQ(queryRows(conn(), "SELECT TV_CF_CODPV FROM MOVIMENTI_TESTATE"), QStringList{code});
    // The default of the link's store column is the code itself.
    conn().execute("INSERT INTO RELAZIONIDOCUMENTI (RD_DOC_ID) VALUES (1)");
    EXPECT_EQ(queryRows(conn(), "SELECT RD_CODPV FROM RELAZIONIDOCUMENTI"), QStringList{code});
}

TEST_P(UpgradeOfData, ReasonsAndThePrepaidCardTypeAreAddedOnlyWhenMissing) {
    conn().execute(
        "INSERT INTO CAUSALIMAGAZZINO (CA_CODICE, CA_DESCRIZIONE) VALUES ('FD', 'Fattura differita')");
    conn().execute("INSERT INTO RDC_TOTALI (TOT_ID, TOT_DESCRIZIONE) VALUES (9990, 'CARTA NOSTRA')");
    ASSERT_TRUE(upgrade().ok);
    ASSERT_TRUE(upgrade("NEG01", {4, 2, 0}).ok);
    EXPECT_EQ(queryRows(conn(), "SELECT CA_CODICE, CA_DESCRIZIONE FROM CAUSALIMAGAZZINO WHERE CA_CODICE IN "
                                "('FD','FB') ORDER BY CA_CODICE"),
              (QStringList{"FB|FB", "FD|Fattura differita"}));
    EXPECT_EQ(queryRows(conn(), "SELECT TOT_DESCRIZIONE FROM RDC_TOTALI"), QStringList{"CARTA NOSTRA"});
}

TEST_P(UpgradeOfData, TheNatureListIsRebuiltWhenItsFirstCodeIsRepeated) {
    ASSERT_TRUE(upgrade().ok);
    const QStringList complete =
        queryRows(conn(), "SELECT NA_CODICE, NA_DESCRIZIONE FROM NATURA ORDER BY NA_CODICE");
    ASSERT_EQ(complete.size(), 24);

    // N1 twice: the list is emptied and filled again, each code once.
    conn().execute("INSERT INTO NATURA (NA_CODICE, NA_DESCRIZIONE) VALUES ('N1', 'doppia')");
    ASSERT_TRUE(upgrade("NEG01", {4, 1, 13}).ok);
    EXPECT_EQ(queryRows(conn(), "SELECT NA_CODICE, NA_DESCRIZIONE FROM NATURA ORDER BY NA_CODICE"), complete);

    // N1 once without the second level: only the second level comes in.
    conn().execute("DELETE FROM NATURA WHERE NA_CODICE LIKE 'N_._'");
    conn().execute("UPDATE NATURA SET NA_DESCRIZIONE = 'mia' WHERE NA_CODICE = 'N4'");
    ASSERT_TRUE(upgrade("NEG01", {4, 1, 14}).ok);
    QStringList expected = complete;
    expected.replaceInStrings("N4|esenti", "N4|mia");
    EXPECT_EQ(queryRows(conn(), "SELECT NA_CODICE, NA_DESCRIZIONE FROM NATURA ORDER BY NA_CODICE"), expected);
}

// A step that fails leaves the database as it was and says which; the next
// start, once the cause is gone, completes the upgrade.
TEST_P(UpgradeOfData, AFailedStepLeavesTheDatabaseAsItWasAndTheNextRunCompletesIt) {
    struct Case {
        const char* takenIndex;
        int step;
        const char* prefix;
        const char* suffix;
    };
    const Case cases[] = {
        {"BS_IX_CODICE", 38, "Errore creando la tabella indice BS_IX_CODICE su BUONISCONTO", ""},
        {"IX_MODALITAPAGAMENTOFE", 73, "Errore ", " creando IX_MODALITAPAGAMENTOFE"},
    };
    header("NEG01", 1, "S", 1, "2024-01-31 10:00", "3");
    cash(1, "S 1", at("2024-01-31 10:00"), "3");
    for (const Case& c : cases) {
        SCOPED_TRACE(c.takenIndex);
        // Another object already has the name the step gives its index.
        conn().execute(QStringLiteral("CREATE INDEX %1 ON ARTICOLI (AR_DESCRIZIONE)").arg(c.takenIndex));
        const QStringList before = snapshot(conn());
        notices = {};
        const db::UpgradeResult r = upgrade();
        EXPECT_FALSE(r.ok);
        EXPECT_TRUE(r.ran);
        EXPECT_EQ(r.failedStep, c.step);
        EXPECT_TRUE(r.errorText.startsWith(c.prefix)) << r.errorText;
        EXPECT_TRUE(r.errorText.endsWith(c.suffix)) << r.errorText;
        if (QByteArray(c.suffix).isEmpty())
            EXPECT_EQ(r.errorText, c.prefix);
        else
            EXPECT_GT(r.errorText.size(),
                      int(strlen(c.prefix) + strlen(c.suffix))); // the engine's description
        EXPECT_EQ(snapshot(conn()), before);
        EXPECT_EQ(notices.shown.size(), 1);
        EXPECT_EQ(notices.closed, 1);
        conn().execute(QStringLiteral("DROP INDEX %1").arg(c.takenIndex));
    }
    const db::UpgradeResult r = upgrade();
    ASSERT_TRUE(r.ok) << r.errorText;
    EXPECT_EQ(queryRows(conn(), "SELECT MAJOR, MINOR, REVISION FROM VERSIONE"), QStringList{"4|1|12"});
    EXPECT_EQ(queryRows(conn(), "SELECT CA_ID_VEN, CA_CODPV FROM CASSA"), QStringList{"1|NEG01"});
}

// One workstation runs the upgrade; one that starts meanwhile waits for it
// and then finds the version recorded.
TEST_P(UpgradeOfData, TwoWorkstationsStartingTogetherRunTheUpgradeOnce) {
    std::atomic<int> ran{0}, ok{0};
    auto workstation = [&] {
        auto other = tdb().connect();
        db::UpgradeContext ctx = upgradeContext("NEG01");
        ctx.lockWaitMs = 60000;
        const db::UpgradeResult r = db::AggiornaDatabase(*other, ctx);
        ran += r.ran ? 1 : 0;
        ok += r.ok ? 1 : 0;
    };
    std::thread a(workstation), b(workstation);
    a.join();
    b.join();
    EXPECT_EQ(ok.load(), 2);
    EXPECT_EQ(ran.load(), 1);
    EXPECT_EQ(queryRows(conn(), "SELECT MAJOR, MINOR, REVISION FROM VERSIONE"), QStringList{"4|1|12"});
}

TEST_P(UpgradeOfData, AWorkstationThatWaitsTooLongGivesUpWithoutChangingAnything) {
    auto first = tdb().connect();
    db::schema::beginSchemaTransaction(*first, 1000);
    db::UpgradeContext ctx = upgradeContext("NEG01", &notices);
    ctx.lockWaitMs = 300;
    const QStringList before = snapshot(conn());
    const db::UpgradeResult r = db::AggiornaDatabase(conn(), ctx);
    EXPECT_FALSE(r.ok);
    EXPECT_FALSE(r.ran);
    EXPECT_TRUE(r.errorText.startsWith("Errore ")) << r.errorText;
    EXPECT_TRUE(notices.shown.isEmpty());
    first->rollback();
    EXPECT_EQ(snapshot(conn()), before);
    EXPECT_TRUE(upgrade().ok);
}

// The steps whose change a database lacks, by their probes.
std::vector<int> missingSteps(db::Connection& conn, const std::vector<db::schema::UpgradeStep>& steps) {
    db::UpgradeContext ctx = upgradeContext("NEG01");
    db::schema::UpgradeRun run{conn, ctx};
    std::vector<int> missing;
    for (const auto& step : steps)
        if (step.probe.needed && step.probe.needed(run)) missing.push_back(step.number);
    return missing;
}

// A database that an earlier build brought to this same version, before the
// last steps were added (the version number stayed): its version row is
// there, without the steps that came later, and so are the return documents
// of that build: a refund paid back in cash on an RT register and a return
// voucher look the same, each with its cash row. The start brings it up to
// date, and neither reads as a voucher that can pay; a return that moved no
// money is left as it was.
TEST_P(UpgradeOfData, ADatabaseAtThisVersionGetsTheStepsAddedSince) {
    const auto& all = db::schema::upgradeSteps();
    const std::vector<db::schema::UpgradeStep> before(all.begin(), all.begin() + 83);
    db::UpgradeContext ctx = upgradeContext("NEG01");
    ASSERT_TRUE(db::schema::AggiornaDatabase(conn(), ctx, before).ok);
    EXPECT_EQ(queryRows(conn(), "SELECT MAJOR, MINOR, REVISION FROM VERSIONE"), QStringList{"4|1|12"});
    header("NEG01", 1, "B", 7, "2024-01-31 10:00", "-3.5");
    conn().execute("INSERT INTO CASSA (CA_CODPV, CA_ID, CA_TOTALE, CA_TIPO, CA_DOCUM, CA_IMPORTO, CA_ID_VEN) "
                   "VALUES ('NEG01', 1, 0, 'B', 'Reso merce 7', 3.5, 1)");
    header("NEG01", 2, "B", 3, "2024-01-31 11:00", "-2");
    conn().execute("INSERT INTO CASSA (CA_CODPV, CA_ID, CA_TOTALE, CA_TIPO, CA_DOCUM, CA_IMPORTO, CA_ID_VEN) "
                   "VALUES ('NEG01', 2, 0, 'B', 'Reso merce 3', 2, 2)");
    header("NEG01", 3, "B", 4, "2024-01-31 12:00", "0");
    ASSERT_FALSE(missingSteps(conn(), all).empty());

    const db::UpgradeResult r = upgrade();
    ASSERT_TRUE(r.ok) << r.errorText;
    EXPECT_TRUE(r.ran);
    EXPECT_EQ(missingSteps(conn(), all), std::vector<int>{});
    EXPECT_EQ(queryRows(conn(), "SELECT MAJOR, MINOR, REVISION, PASSI FROM VERSIONE"),
              QStringList{QStringLiteral("4|1|12|%1").arg(all.back().number)});
    // The voucher rules take only returns without a receipt number.
    EXPECT_EQ(queryRows(conn(), "SELECT TV_ID, COALESCE(TV_RIFNUMDOC, -1) FROM MOVIMENTI_TESTATE ORDER BY TV_ID"),
              (QStringList{"1|0", "2|0", "3|-1"}));

    // From then on the start reads the version and nothing else.
    notices = {};
    const db::UpgradeResult again = upgrade();
    EXPECT_TRUE(again.ok);
    EXPECT_FALSE(again.ran);
    EXPECT_TRUE(notices.shown.isEmpty());
}

// A database an earlier build brought past step 84 when that step added the
// returns' references and marked nothing: the refunds stored before then
// still read as vouchers that can pay. The start marks them; the returns
// that build stored since (they name their till's register) stay as they
// are: a voucher still pays, a refund keeps its receipt.
TEST_P(UpgradeOfData, RefundsAnEarlierBuildLeftUnmarkedAreMarked) {
    const auto& all = db::schema::upgradeSteps();
    db::UpgradeContext ctx = upgradeContext("NEG01");
    ASSERT_TRUE(db::schema::AggiornaDatabase(conn(), ctx, {all.begin(), all.begin() + 83}).ok);
    const auto cassa = [this](int id, const char* importo) {
        conn().execute(
            "INSERT INTO CASSA (CA_CODPV, CA_ID, CA_TOTALE, CA_TIPO, CA_DOCUM, CA_IMPORTO, CA_ID_VEN) "
            "VALUES ('NEG01', ?, 0, 'B', 'Reso merce', ?, ?)",
            {id, money(importo), id});
    };
    header("NEG01", 1, "B", 7, "2024-01-31 10:00", "-3.5"); // a refund paid back in cash
    cassa(1, "3.5");
    header("NEG01", 2, "B", 4, "2024-01-31 12:00", "0"); // moved no money

    // The earlier build: step 84 as it was then, without the marking, and
    // the steps after it that build had.
    std::vector<db::schema::UpgradeStep> precedente(all.begin(), all.begin() + 88);
    precedente[83].changes.removeLast();
    ASSERT_EQ(precedente[83].changes.size(), 5);
    ASSERT_TRUE(db::schema::AggiornaDatabase(conn(), ctx, precedente).ok);
    // What that build stored: a voucher, and a refund with its receipt.
    header("NEG01", 3, "B", 8, "2024-02-01 10:00", "-2");
    cassa(3, "2");
    header("NEG01", 4, "B", 9, "2024-02-01 11:00", "-1");
    cassa(4, "1");
    conn().execute("UPDATE MOVIMENTI_TESTATE SET TV_NUMRDC=1 WHERE TV_ID IN (3, 4)");
    conn().execute("UPDATE MOVIMENTI_TESTATE SET TV_RIFNUMDOC=12, TV_RIFCHIUSURA=5 WHERE TV_ID=4");

    const db::UpgradeResult r = upgrade();
    ASSERT_TRUE(r.ok) << r.errorText;
    EXPECT_TRUE(r.ran);
    EXPECT_EQ(
        queryRows(conn(), "SELECT TV_ID, COALESCE(TV_RIFNUMDOC, -1) FROM MOVIMENTI_TESTATE ORDER BY TV_ID"),
        (QStringList{"1|0", "2|-1", "3|-1", "4|12"}));
}

// A step added to the table under the same version runs on a database whose
// version row is already there; one that has every step runs nothing, and a
// build with fewer steps leaves a database that has more as it is.
TEST_P(UpgradeOfData, AStepAddedUnderTheSameVersionIsNeverSkipped) {
    ASSERT_TRUE(upgrade().ok);
    std::vector<db::schema::UpgradeStep> steps = db::schema::upgradeSteps();
    db::schema::UpgradeStep added;
    added.number = steps.back().number + 1;
    added.probe = {"SELECT ZZ_PROVA FROM NEGOZI", [](db::schema::UpgradeRun& run) {
                       try {
                           run.conn.execute("SELECT ZZ_PROVA FROM NEGOZI LIMIT 0");
                           return false;
                       } catch (const RuntimeError&) {
                           return true;
                       }
                   }};
    added.changes = {{{[](db::schema::UpgradeRun& run) {
                          db::schema::addColumns(run.conn, "NEGOZI", {db::schema::integer("ZZ_PROVA")});
                      }},
                      true,
                      {db::schema::ErrorText::Shape::Fixed, "Errore aggiungendo ZZ_PROVA"}}};
    steps.push_back(added);

    db::UpgradeContext ctx = upgradeContext("NEG01", &notices);
    const db::UpgradeResult r = db::schema::AggiornaDatabase(conn(), ctx, steps);
    ASSERT_TRUE(r.ok) << r.errorText;
    EXPECT_TRUE(r.ran);
    EXPECT_EQ(missingSteps(conn(), steps), std::vector<int>{});
    EXPECT_FALSE(db::schema::AggiornaDatabase(conn(), ctx, steps).ran);
    EXPECT_FALSE(upgrade().ran);
    EXPECT_EQ(queryRows(conn(), "SELECT MAJOR, MINOR, REVISION, PASSI FROM VERSIONE"),
              QStringList{QStringLiteral("4|1|12|%1").arg(added.number)});
}

BN_ON_BOTH_ENGINES(UpgradeOfData);

TEST(UpgradeSteps, AreNumberedInOrderAndEveryTestedChangeHasItsText) {
    const auto& steps = db::schema::upgradeSteps();
    ASSERT_EQ(steps.size(), 90u);
    for (size_t i = 0; i < steps.size(); ++i) {
        EXPECT_EQ(steps[i].number, int(i + 1));
        for (const auto& change : steps[i].changes) {
            EXPECT_FALSE(change.actions.isEmpty()) << steps[i].number;
            if (change.tested) {
                EXPECT_FALSE(change.error.text.isEmpty()) << steps[i].number;
            }
        }
    }
}

} // namespace
} // namespace bn::test
