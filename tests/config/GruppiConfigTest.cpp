/*
 * Checks that groups of store settings are written as a unit and read back correctly, on a real
 * database of either engine. A test fills a plain struct, array or vector, passes it to a salva
 * function, then looks at the outcome through SQL, the g globals or the matching leggi function.
 * The fixture supplies the store row and can plant triggers that make a chosen write fail, which
 * is how a half-done save is provoked. The last test runs a writer on one connection against a
 * reader on another, to show that a whole set changes at once.
 */
#include "config/NegozioConfig.h"
#include "config/RepartiTotali.h"
#include "config/TastiPagine.h"
#include "core/SettingsCatalogue.h"
#include "core/SettingsStore.h"
#include "db/DbError.h"
#include "tests/support/ServicesFixture.h"

#include <QDir>
#include <atomic>
#include <thread>

namespace bn::test {
namespace {

// Starts each test with an emptied settings folder and one store row, because the saves under test
// touch both the settings and the tables.
class GruppiConfigTest : public ServicesTest {
protected:
    // The folder is emptied before the base set-up runs, so settings left there by an earlier test
    // cannot influence this one.
    void SetUp() override {
        QDir(settingsFolder()).removeRecursively();
        ServicesTest::SetUp();
        // A skip or a fatal failure in the base set-up returns here as usual instead of ending
        // this method, so it has to be tested before the database is used.
        if (IsSkipped() || HasFatalFailure()) return;
        gFormatoValuta = QStringLiteral("#,##0.00");
        msgs.answerAll(1);
        // leggiNegozio is asserted to succeed without further set-up, so the row of the current
        // store must exist beforehand.
        exec("INSERT INTO NEGOZI (CODPV) VALUES (?)", {kNegozio});
    }
    void TearDown() override {
        ServicesTest::TearDown();
        QDir(settingsFolder()).removeRecursively();
    }

    // Makes the writes of a table that meet a condition fail, on either engine.
    void guasto(const QString& tabella, const QString& evento, const QString& condizione) {
        // SQLite triggers run per row and can raise the error in their own body. ABORT undoes the
        // failing statement but leaves the transaction open, so undoing earlier statements is left
        // to the code under test.
        if (isSqlite()) {
            exec("CREATE TRIGGER guasto_" + tabella + " BEFORE " + evento + " ON " + tabella + " WHEN " +
                 condizione + " BEGIN SELECT RAISE(ABORT, 'guasto'); END");
        } else {
            // PostgreSQL needs a function behind the trigger. OR REPLACE lets one test call guasto
            // for several tables, which then share this function.
            exec("CREATE OR REPLACE FUNCTION guasto() RETURNS trigger AS $$ BEGIN RAISE EXCEPTION 'guasto'; "
                 "END $$ "
                 "LANGUAGE plpgsql");
            // FOR EACH ROW is what makes NEW available to the condition, and PostgreSQL wants that
            // condition in parentheses.
            exec("CREATE TRIGGER guasto_" + tabella + " BEFORE " + evento + " ON " + tabella +
                 " FOR EACH ROW WHEN (" + condizione + ") EXECUTE FUNCTION guasto()");
        }
    }

    // Three keys in a fixed order. The place in the vector becomes the TR_ID, counted from 1, so
    // PANE is 1, LATTE 2 and UOVA 3.
    static std::vector<RigaTasto> tre() {
        std::vector<RigaTasto> t;
        for (const char* n : {"PANE", "LATTE", "UOVA"})
            t.push_back(RigaTasto{QString(), n, "1,00", QString(), n, "1", QString(), "0", "1"});
        return t;
    }
};

TEST_P(GruppiConfigTest, StoreStepWritesTheLocalRowAndReloadsTheStoreValues) {
    exec("INSERT INTO NEGOZI (CODPV, RAGIONESOCIALE) VALUES ('NEG9', 'Altro negozio')");
    Articolo a;
    a.codice = "A1";
    articolo(a);
    DatiNegozio d;
    ASSERT_TRUE(leggiNegozio(conn(), d));
    EXPECT_EQ(d.codPV, kNegozio);
    // The outer blanks are there to be trimmed: the row and the global are both expected to hold
    // "Forno Rossi".
    d.ragSoc = "  Forno Rossi  ";
    // Typed the Italian way, with a point for thousands and a comma for decimals: the column must
    // hold 1234.5, and reading it back gives "1234,50" without the point.
    d.capitaleSociale = "1.234,50";
    d.socioUnico = true;
    d.feAbilitata = false; // the box unticked saves with empty e-invoice data
    // An empty optional means saved. A value means the save was refused, which is what the later
    // attempt with NEG9 expects.
    ASSERT_EQ(salvaNegozio(conn(), d), std::nullopt);
    EXPECT_EQ(rows("SELECT RAGIONESOCIALE, AZ_FEABIL, AZ_SOCIOUNICO FROM NEGOZI WHERE CODPV = 'NEG1'"),
              QStringList{"Forno Rossi|0|1"});
    EXPECT_EQ(scalar("SELECT AZ_CAPITALESOC FROM NEGOZI WHERE CODPV = 'NEG1'").toDouble(), 1234.5);
    EXPECT_EQ(gRagioneSociale, "Forno Rossi");
    EXPECT_EQ(gAzCapitaleSoc, Currency::fromDouble(1234.5));
    EXPECT_TRUE(gAzSocioUnico);

    // A code held by another store is refused, nothing written.
    d.codPV = "NEG9";
    d.ragSoc = "Sovrascritto";
    EXPECT_TRUE(salvaNegozio(conn(), d));
    EXPECT_EQ(rows("SELECT CODPV, RAGIONESOCIALE FROM NEGOZI ORDER BY CODPV"),
              (QStringList{"NEG1|Forno Rossi", "NEG9|Altro negozio"}));

    // A new code moves the row and the setting, and no other table.
    d.codPV = "NEG2";
    // The struct still carries "Sovrascritto" from the refused attempt, so this one save renames
    // NEG1 to NEG2 and also changes the business name.
    ASSERT_EQ(salvaNegozio(conn(), d), std::nullopt);
    EXPECT_EQ(rows("SELECT CODPV FROM NEGOZI ORDER BY CODPV"), (QStringList{"NEG2", "NEG9"}));
    EXPECT_EQ(read(cfg::Config::CodPV), "NEG2");
    EXPECT_EQ(gCodPV, "NEG2");
    EXPECT_EQ(count("SELECT COUNT(*) FROM ARTICOLI"), 1);
    DatiNegozio riletto;
    ASSERT_TRUE(leggiNegozio(conn(), riletto));
    EXPECT_EQ(riletto.ragSoc, "Sovrascritto");
    EXPECT_EQ(riletto.capitaleSociale, "1234,50");
}

TEST_P(GruppiConfigTest, CaptionsGetTheirDefaults) {
    DatiNegozio d;
    // The struct is passed as constructed, without reading the store first, so the captions fall
    // back to their defaults and still land in the row of NEG1.
    salvaNomiCategorie(conn(), d);
    EXPECT_EQ(rows("SELECT NomeCatMer1, NomeCatMer2 FROM NEGOZI WHERE CODPV = 'NEG1'"),
              QStringList{"cat. merceologica 1|cat. merceologica 2"});
    EXPECT_EQ(gNomeCatMer2, "cat. merceologica 2");
}

TEST_P(GruppiConfigTest, DepartmentsAndTotalsAreWrittenTogether) {
    // A department that the page does not contain. It must be gone after the save, which shows
    // that old rows are not merely overwritten by position.
    exec("INSERT INTO RDC_REPARTI (RP_ID, RP_DESCRIZIONE, RP_CODIVA, RP_ALIVA, RP_REPRDC) VALUES (5, "
         "'VECCHIO', 1, 4, 5)");
    PaginaRepartiTotali p;
    // The array index becomes RP_ID. Here "1" goes to RP_REPRDC, 2 to RP_CODIVA, and the rate
    // "5,5" is stored as the number 5.5.
    p.reparti[0] = RigaReparto{"  PANE ", "1", "5,5", 2, true};
    p.reparti[1] = RigaReparto{"LATTE", "2", "10", 3, false};
    // The second field is a position in a list of totals, stored by name: 2 becomes CARTACREDITO
    // and 11 becomes T3. The voucher total below follows the same list, so 12 is kept as T4.
    p.totali[0] = RigaTotale{"CARTA CREDITO", 2, false, true, "-30", "MP08"};
    p.totali[1] = RigaTotale{"TOTALE 3", 11, true, true, "0", QString()};
    p.totaleBuoni = 12;
    salvaRepartiTotali(conn(), p);
    EXPECT_EQ(rows("SELECT RP_ID, RP_DESCRIZIONE, RP_CODIVA, RP_REPRDC FROM RDC_REPARTI ORDER BY RP_ID"),
              (QStringList{"0|PANE|2|1", "1|LATTE|3|2"}));
    EXPECT_DOUBLE_EQ(scalar("SELECT RP_ALIVA FROM RDC_REPARTI WHERE RP_ID = 0").toDouble(), 5.5);
    EXPECT_EQ(rows("SELECT TOT_ID, TOT_DESCRIZIONE, TOT_TOTALE, TOT_MPFE FROM RDC_TOTALI WHERE TOT_ID < 6 "
                   "ORDER BY TOT_ID"),
              (QStringList{"0|CARTA CREDITO|CARTACREDITO|MP08", "1|TOTALE 3|T3|"}));
    EXPECT_EQ(read(cfg::BUONIPASTO::TOTALE_Dialog), "T4");
    EXPECT_EQ(LeggiIni("REP0", "0", "MONOPOLI"), "1");
    EXPECT_TRUE(gMonopoliRep[0]);

    PaginaRepartiTotali letta;
    ASSERT_TRUE(leggiRepartiTotali(conn(), letta));
    EXPECT_EQ(letta.totali[1].totale, 11);
    EXPECT_EQ(letta.totali[0].totale, 2);
    EXPECT_EQ(letta.totali[0].giorni, "-30"); // stored as read; the box normalises on leaving it
    EXPECT_EQ(letta.totaleBuoni, 12);
    // Typed with a comma, read back with a point.
    EXPECT_EQ(letta.reparti[0].aliquota, "5.5");

    // The meal-voucher total defaults to "BUONO PASTO"; lower case reads alike.
    write(cfg::BUONIPASTO::TOTALE_Dialog, "n.pag.ssn");
    ASSERT_TRUE(leggiRepartiTotali(conn(), letta));
    EXPECT_EQ(letta.totaleBuoni, 7);
}

TEST_P(GruppiConfigTest, FastKeysRewrittenWholeWithTheirPositions) {
    std::vector<RigaTasto> t = tre();
    // The apostrophe would end an SQL string early if the value were pasted into the statement
    // unescaped.
    t[2].descTasto = "l'uovo";
    t[2].prezzo = "1.234,50";
    t[2].pesata = "1";
    t[1].immagine = "C:\\foto\\pane.jpg";
    salvaTasti(conn(), t);
    t.erase(t.begin() + 1); // the second of three deleted
    // The second save closes the gap left by the erased key: the egg key moves from TR_ID 3 to 2.
    salvaTasti(conn(), t);
    EXPECT_EQ(rows("SELECT TR_ID, TR_DESCBREVE FROM TASTIRAPIDI ORDER BY TR_ID"),
              (QStringList{"1|PANE", "2|l'uovo"}));
    std::vector<RigaTasto> letti;
    ASSERT_TRUE(leggiTasti(conn(), letti));
    ASSERT_EQ(letti.size(), 2u);
    EXPECT_EQ(letti[1].prezzo, "1.234,50");
    EXPECT_EQ(letti[1].pesata, "1");

    // The price check: an article at 2,50 on a key at 3,00.
    Articolo a;
    a.codice = "A1";
    a.prezzo = 2.5;
    articolo(a);
    // Just the key with an article code is compared with the price list. The second key has no
    // code, so its 9,00 yields no line.
    std::vector<RigaTasto> conCodice{RigaTasto{"A1", "Pane", "3,00", "", "PANE", "1", "", "0", "1"},
                                     RigaTasto{"", "Libero", "9,00", "", "LIB", "1", "", "0", "1"}};
    EXPECT_EQ(differenzePrezzo(conn(), conCodice),
              QStringList{"articolo: A1, prezzo listino: 2,50 prezzo pulsante: 3,00\r\n"});
}

TEST_P(GruppiConfigTest, PagesHoldZeroToSevenAndTheIdentityMovesPast) {
    std::array<PaginaTasti, 8> p;
    p[0].descrizione = "Pane";
    p[2].immagine = "l'uovo.jpg";
    salvaPagine(conn(), p);
    // The page ids are fixed, so a repeated save must replace the eight rows without a key clash
    // or duplicates. Pages left blank are stored too.
    salvaPagine(conn(), p);
    EXPECT_EQ(rows("SELECT PTR_ID FROM PAGINETASTIRAPIDI ORDER BY PTR_ID"),
              (QStringList{"0", "1", "2", "3", "4", "5", "6", "7"}));
    // A row added without an id gets one past the pages.
    exec("INSERT INTO PAGINETASTIRAPIDI (PTR_DESCRIZIONE) VALUES ('nuova')");
    // In PostgreSQL, inserting explicit ids does not advance the sequence. Had the save not moved
    // it past 7, this insert could draw an id already taken.
    EXPECT_EQ(scalar("SELECT PTR_ID FROM PAGINETASTIRAPIDI WHERE PTR_DESCRIZIONE = 'nuova'").toInt(), 8);
    std::array<PaginaTasti, 8> lette;
    ASSERT_TRUE(leggiPagine(conn(), lette));
    EXPECT_EQ(lette[2].immagine, "l'uovo.jpg");
}

// A write that fails halfway leaves its group as it was.
TEST_P(GruppiConfigTest, AFailingWriteLeavesTheGroupUnchanged) {
    // These first saves run before the triggers exist and set the state that must survive the
    // failures.
    salvaTasti(conn(), tre());
    std::array<PaginaTasti, 8> pagine;
    pagine[0].descrizione = "prima";
    salvaPagine(conn(), pagine);
    PaginaRepartiTotali p;
    p.reparti[0] = RigaReparto{"PANE", "1", "4", 1, false};
    p.totali[0] = RigaTotale{"CONTANTI", 0, true, true, "0", "MP01"};
    salvaRepartiTotali(conn(), p);
    DatiNegozio d;
    ASSERT_TRUE(leggiNegozio(conn(), d));
    d.ragSoc = "Prima";
    salvaNegozio(conn(), d);

    // The rewrite breaks at the second of three keys, so the first new key and the removal of the
    // old ones have to be undone as well.
    guasto("TASTIRAPIDI", "INSERT", isSqlite() ? "NEW.TR_ID = 2" : "NEW.TR_ID = 2");
    guasto("PAGINETASTIRAPIDI", "INSERT", isSqlite() ? "NEW.PTR_ID = 5" : "NEW.PTR_ID = 5");
    // Total 0 exists by now, so saving it again is an update. The failure must also take back the
    // department change made by the same call.
    guasto("RDC_TOTALI", "UPDATE", isSqlite() ? "NEW.TOT_ID = 0" : "NEW.TOT_ID = 0");
    guasto("NEGOZI", "UPDATE", isSqlite() ? "NEW.RAGIONESOCIALE = 'Dopo'" : "NEW.RAGIONESOCIALE = 'Dopo'");

    std::vector<RigaTasto> altri = tre();
    altri[0].descTasto = "NUOVO";
    EXPECT_THROW(salvaTasti(conn(), altri), RuntimeError);
    EXPECT_EQ(rows("SELECT TR_DESCBREVE FROM TASTIRAPIDI ORDER BY TR_ID"),
              (QStringList{"PANE", "LATTE", "UOVA"}));

    pagine[0].descrizione = "dopo";
    EXPECT_THROW(salvaPagine(conn(), pagine), RuntimeError);
    EXPECT_EQ(scalar("SELECT PTR_DESCRIZIONE FROM PAGINETASTIRAPIDI WHERE PTR_ID = 0").toString(), "prima");
    EXPECT_EQ(count("SELECT COUNT(*) FROM PAGINETASTIRAPIDI"), 8);

    p.reparti[0].descrizione = "PANE NUOVO";
    EXPECT_THROW(salvaRepartiTotali(conn(), p), RuntimeError);
    EXPECT_EQ(scalar("SELECT RP_DESCRIZIONE FROM RDC_REPARTI WHERE RP_ID = 0").toString(), "PANE");

    d.ragSoc = "Dopo";
    // A refused store code comes back as a value, while a database failure is thrown.
    EXPECT_THROW(salvaNegozio(conn(), d), RuntimeError);
    EXPECT_EQ(scalar("SELECT RAGIONESOCIALE FROM NEGOZI WHERE CODPV = 'NEG1'").toString(), "Prima");
}

// A sales screen loading the keys while another workstation saves them reads
// the old set or the new one, never a part.
TEST_P(GruppiConfigTest, ATillLoadingTheKeysSeesTheOldOrTheNewSet) {
    const std::vector<RigaTasto> vecchi = tre();
    std::vector<RigaTasto> nuovi = tre();
    // The new set is the old one plus one key, so a reading with missing keys, or an empty one,
    // matches neither list.
    nuovi.push_back(RigaTasto{QString(), "BURRO", "2,00", QString(), "BURRO", "1", QString(), "0", "1"});
    salvaTasti(conn(), vecchi);
    const QStringList setVecchio{"PANE", "LATTE", "UOVA"};
    const QStringList setNuovo{"PANE", "LATTE", "UOVA", "BURRO"};

    std::atomic<bool> fine{false};
    std::atomic<bool> erroreScrittura{false};
    std::thread scrittore([&] {
        // The connection is opened inside the thread because Qt allows a database connection to be
        // used only by the thread that created it.
        auto c = tdb().connect();
        for (int giro = 0; !fine.load(); ++giro) {
            try {
                // Even rounds write the new set and odd rounds the old one, starting with the new.
                salvaTasti(*c, giro % 2 ? vecchi : nuovi);
            } catch (const RuntimeError&) {
                erroreScrittura = true; // a busy database is not what this test looks at
            }
        }
    });
    auto lettore = tdb().connect();
    QStringList visti;
    for (int lettura = 0; lettura < 300; ++lettura) {
        QSqlQuery q(lettore->database());
        q.setForwardOnly(true);
        lettore->run(q, "SELECT TR_DESCBREVE FROM TASTIRAPIDI ORDER BY TR_ID", {});
        QStringList set;
        while (q.next())
            set << q.value(0).toString();
        // Mixed readings are collected and judged after the join. A fatal assertion in this loop
        // would leave the test with the thread still joinable, which ends the program.
        if (set != setVecchio && set != setNuovo) visti << set.join(',');
    }
    // Must come before the join, since the writer loops until it sees this flag.
    fine = true;
    scrittore.join();
    EXPECT_TRUE(visti.isEmpty()) << visti.join(" / ").toStdString();
}

BN_ON_BOTH_ENGINES(GruppiConfigTest);

} // namespace
} // namespace bn::test
