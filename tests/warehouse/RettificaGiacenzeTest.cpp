// The stock adjustment save on both engines: the documents to the cent, the
// stock moved in sale units, the refusals that write nothing, a fault in
// the middle that leaves nothing, and two administrators and a till at once.
#include "warehouse/RettificaGiacenze.h"

#include "core/services/AggiornaMagazzino.h"
#include "db/TableLocks.h"
#include "tests/warehouse/MagazzinoFixture.h"

#include <atomic>
#include <thread>

namespace bn::test {
namespace {

// Fixture for saving a stock adjustment. It seeds one article with two variants in stock, and
// salva() passes the edited cells to salvaRettifica with a lock callback that the tests can count
// and refuse. The helpers read back headers, rows and stock, so that a test can compare the
// amounts written with the goods moved.
class RettificaGiacenzeTest : public MagazzinoTest {
protected:
    void SetUp() override {
        MagazzinoTest::SetUp();
        if (IsSkipped() || HasFatalFailure()) return;
        // Leaves one VAT rate in the table, so the amounts in the tests depend on 22% alone.
        exec("DELETE FROM IVA");
        exec("INSERT INTO IVA (IV_CODICE, IV_DESCRIZIONE, IV_ALIQUOTA) VALUES (1, 'Iva 22', 22)");
        // Two sale units make one stock unit.
        art({.codice = "T1", .descrizione = "Maglia", .rel = 2, .costo = 10, .udmVen = "pz"});
        // S/R has its own average cost of 12.50, while M/B on the next line has none and falls
        // back on the article's cost of 10. The two together cover both sources of the row's cost.
        stock(kNegozio, "T1", "S", "R", 2, 0, 12.5);
        stock(kNegozio, "T1", "M", "B", 4);
        // The article as the caller hands it to the save. Its VAT code and rate have to agree with
        // the row put in the table above.
        articolo.codice = "T1";
        articolo.descrizione = "Maglia";
        articolo.codIva = 1;
        articolo.desIva = "Iva 22";
        articolo.aliquota = 22;
    }

    // Each call of the callback is one request for the table locks. It must name exactly the
    // tables of kTabelleRettifica, and its answer is concediBlocco, so a test plays a user who
    // gives up by setting that to false.
    RisultatoRettifica salva(const std::vector<CellaRettifica>& celle, bool admin = true) {
        return salvaRettifica(conn(), articolo, celle, admin, [this](db::Connection&, const QString& elenco) {
            ++blocchi;
            EXPECT_EQ(elenco, kTabelleRettifica);
            return concediBlocco;
        });
    }
    QStringList testate() {
        return rows("SELECT TV_CAUSALE, TV_DESCAU, TV_TOTMERCE, TV_TOTIVA0, TV_TOTAL0, TV_TOTALEDOCUMENTO, "
                    "TV_NUMDOC, TV_SC_ASS, TV_OPERATORE, TV_CODIVA0 FROM MOVIMENTI_TESTATE ORDER BY TV_ID");
    }
    // The join puts the reason in front of each row, which shows the document a row belongs to
    // without relying on ids.
    QStringList righe() {
        return rows("SELECT T.TV_CAUSALE, R.RV_RIGA, R.RV_SPECIF1, R.RV_SPECIF2, R.RV_QUANTITA, R.RV_COSTO, "
                    "R.RV_PREZZO, R.RV_TOTSCO, R.RV_TIPO, R.RV_UDM FROM MOVIMENTI_RIGHE R JOIN MOVIMENTI_TESTATE T "
                    "ON T.TV_CODPV=R.RV_CODPV AND T.TV_ID=R.RV_ID ORDER BY R.RV_ID, R.RV_RIGA");
    }
    // Reads stock units in warehouse 0, while the cells passed to salva() are edited in sale
    // units: a change of 3 there shows here as 1.5.
    double esistenza(const QString& s1, const QString& s2) {
        return scalar("SELECT MG_Q_ESI FROM MAGAZZINO WHERE MG_CODPV=? AND MG_CODART='T1' AND MG_SPECIF1=? AND "
                      "MG_SPECIF2=? AND MG_NUMMAG=0",
                      {kNegozio, s1, s2})
            .toDouble();
    }
    // Headers and rows are added up, so 0 proves that neither was left behind.
    int documenti() { return count("SELECT COUNT(*) FROM MOVIMENTI_TESTATE") + count("SELECT COUNT(*) FROM MOVIMENTI_RIGHE"); }

    ArticoloRettifica articolo;
    bool concediBlocco = true;
    int blocchi = 0;
};

// Amounts as both engines give them back: fractions to the cent, whole
// numbers as they are.
QStringList quattro(const QStringList& in) {
    QStringList out;
    for (const QString& r : in) {
        // Empty fields are kept by the split, so a missing variant code does not shift the columns
        // after it.
        QStringList campi = r.split('|');
        for (QString& c : campi) {
            bool ok = false;
            const double d = c.toDouble(&ok);
            // Only numbers with a decimal point are rounded: 38.934426 becomes 38.93, while 30
            // stays 30 and a text such as RA is left alone because the conversion fails.
            if (ok && c.contains('.')) c = QString::number(d, 'f', 2);
        }
        out << campi.join('|');
    }
    return out;
}

TEST_P(RettificaGiacenzeTest, IncreasesAndDecreasesMakeTwoDocumentsToTheCent) {
    // Each cell holds the two variant codes, the quantity loaded and the quantity typed. The
    // difference decides the document: above zero it goes to the increase, below zero to the
    // decrease, and at zero nowhere.
    const RisultatoRettifica r = salva({{"S", "R", 2, 5},   // +3 at the average cost 12,50
                                        {"M", "", 0, 1},    // +1 without a second-level code, list cost 10
                                        {"M", "B", 4, 1},   // -3 at the list cost
                                        {"S", "B", 1, 1}}); // edited back: no change
    ASSERT_EQ(r.esito, EsitoRettifica::Salvata) << r.errore;
    EXPECT_GT(r.idAumento, 0);
    // The increase is written first and so gets the lower id, which the queries ordered by TV_ID
    // count on.
    EXPECT_GT(r.idDiminuzione, r.idAumento);
    // The header totals are at cost with VAT taken out: 3 x 12.50 + 1 x 10 = 47.50, and 47.50 /
    // 1.22 = 38.93 leaves 8.57. The decrease is 3 x 10 = 30, split into 24.59 and 5.41.
    EXPECT_EQ(quattro(testate()),
              (QStringList{"RA|Rettifica in aumento|38.93|8.57|47.50|47.50|0|-1|MARIO|1",
                           "RD|Rettifica in diminuzione|24.59|5.41|30|30|0|-1|MARIO|1"}));
    // A row's price is its cost plus VAT: 12.50 x 1.22 = 15.25, times 3 makes 45.75. Quantities
    // are positive in both documents; the reason alone carries the direction.
    EXPECT_EQ(quattro(righe()), (QStringList{"RA|1|S|R|3|12.50|15.25|45.75|A|pz", "RA|2|M||1|10|12.20|12.20|A|pz",
                                             "RD|1|M|B|3|10|12.20|36.60|A|pz"}));
    // Stock moves in sale units: three sale units are one and a half stock units.
    EXPECT_DOUBLE_EQ(esistenza("S", "R"), 3.5);
    // M without a second code had no stock row, so the save creates it with 0 + 1 / 2 = 0.5.
    EXPECT_DOUBLE_EQ(esistenza("M", ""), 0.5);
    EXPECT_DOUBLE_EQ(esistenza("M", "B"), 2.5);
    EXPECT_EQ(count("SELECT COUNT(*) FROM LOCKS WHERE TABELLA IN ('MAGAZZINO','MOVIMENTI_RIGHE')"), 0);
}

TEST_P(RettificaGiacenzeTest, OneDocumentPerDirectionAndTheReasonsFromTheSettings) {
    struct Caso {
        const char* nome;
        std::vector<CellaRettifica> celle;
        // An empty reason means that the case uses the usual RA and RD.
        const char *aumento, *diminuzione;
        QStringList causali;
    };
    const std::vector<Caso> casi = {
        {"only increases", {{"S", "R", 2, 3}}, "", "", {"RA"}},
        {"only decreases", {{"S", "R", 2, 1}}, "", "", {"RD"}},
        {"reasons from the settings", {{"S", "R", 2, 3}, {"M", "B", 4, 0}}, "XA", "XD", {"XA", "XD"}},
        {"a cell edited back and a loaded 1.234 left alone", {{"S", "R", 2, 2}, {"M", "B", 1234, 1234}}, "", "",
         {}},
        {"the grouped 1.234 edited to 1200 is a decrease of 34", {{"M", "B", 1234, 1200}}, "", "", {"RD"}},
    };
    for (const Caso& c : casi) {
        // Each case starts without documents, so its list of reasons is its own. The stock is not
        // reset, as these cases compare only the documents.
        exec("DELETE FROM MOVIMENTI_RIGHE");
        exec("DELETE FROM MOVIMENTI_TESTATE");
        ini("CONFIG", "DEFAULTRETTIFICAAUMENTO", c.aumento);
        ini("CONFIG", "DEFAULTRETTIFICADIMINUZIONE", c.diminuzione);
        // The defaults are written back for each case that names no reason, or XA and XD from an
        // earlier case would still be in the settings.
        if (!*c.aumento) ini("CONFIG", "DEFAULTRETTIFICAAUMENTO", "RA");
        if (!*c.diminuzione) ini("CONFIG", "DEFAULTRETTIFICADIMINUZIONE", "RD");
        blocchi = 0;
        const RisultatoRettifica r = salva(c.celle);
        EXPECT_EQ(r.esito, c.causali.isEmpty() ? EsitoRettifica::NessunaModifica : EsitoRettifica::Salvata) << c.nome;
        // One request for the locks covers both documents, and when no cell has changed none is
        // made.
        EXPECT_EQ(blocchi, c.causali.isEmpty() ? 0 : 1) << c.nome;
        EXPECT_EQ(rows("SELECT TV_CAUSALE FROM MOVIMENTI_TESTATE ORDER BY TV_ID"), c.causali) << c.nome;
    }
    // Only the last case's row is left: 1234 - 1200 = 34. The quantity comes from the cell's two
    // values and not from the stock table, which never held 1234.
    EXPECT_EQ(rows("SELECT RV_QUANTITA FROM MOVIMENTI_RIGHE").value(0).toDouble(), 34.0);
}

TEST_P(RettificaGiacenzeTest, RefusalsWriteNothing) {
    const std::vector<CellaRettifica> celle = {{"S", "R", 2, 5}, {"M", "B", 4, 1}};
    EXPECT_EQ(salva(celle, false).esito, EsitoRettifica::NonAutorizzato);
    // The right to adjust is checked before the locks are asked for.
    EXPECT_EQ(blocchi, 0);
    // Here the locks are asked for and refused, which ends in Rinunciata and not in an error.
    concediBlocco = false;
    EXPECT_EQ(salva(celle).esito, EsitoRettifica::Rinunciata);
    EXPECT_EQ(documenti(), 0);
    EXPECT_DOUBLE_EQ(esistenza("S", "R"), 2);
}

TEST_P(RettificaGiacenzeTest, AFaultInTheSecondDocumentLeavesNothingWritten) {
    // The decrease document's row is refused by the database.
    if (isSqlite()) {
        // The trigger fires only for second code B, which is the decrease. The increase, with code
        // R, has already been written by then, so the test shows that it is undone as well.
        exec("CREATE TRIGGER GUASTO BEFORE INSERT ON MOVIMENTI_RIGHE WHEN NEW.RV_SPECIF2='B' "
             "BEGIN SELECT RAISE(ABORT, 'guasto'); END");
    } else {
        // PostgreSQL triggers call a function, so the fault needs two statements here where SQLite
        // takes one.
        exec("CREATE FUNCTION GUASTO() RETURNS trigger AS $$ BEGIN RAISE EXCEPTION 'guasto'; END $$ LANGUAGE plpgsql");
        exec("CREATE TRIGGER GUASTO BEFORE INSERT ON MOVIMENTI_RIGHE FOR EACH ROW WHEN (NEW.RV_SPECIF2='B') "
             "EXECUTE FUNCTION GUASTO()");
    }
    const RisultatoRettifica r = salva({{"S", "R", 2, 5}, {"M", "B", 4, 1}});
    EXPECT_EQ(r.esito, EsitoRettifica::Errore);
    EXPECT_TRUE(r.errore.contains("guasto")) << r.errore;
    EXPECT_EQ(documenti(), 0);
    // The increase had moved this variant to 3.5 before the fault; back at 2, the stock was rolled
    // back along with the documents.
    EXPECT_DOUBLE_EQ(esistenza("S", "R"), 2);
    EXPECT_DOUBLE_EQ(esistenza("M", "B"), 4);
    EXPECT_EQ(count("SELECT COUNT(*) FROM LOCKS WHERE TABELLA='MAGAZZINO'"), 0);
}

TEST_P(RettificaGiacenzeTest, TwoAdministratorsAndATillAtOnceEachChangeLandsOnce) {
    // Three connections write the same stock row, so they must be able to wait for each other
    // instead of failing at once.
    db::Connection::setLockWaitMs(10000);
    constexpr int kVendite = 6;
    std::atomic<int> pronte{0};
    std::atomic<int> errori{0};
    // Holds each thread until all three are connected, so that the writes really compete.
    auto attendi = [&] {
        ++pronte;
        while (pronte < 3) std::this_thread::yield();
    };
    // Each administrator loaded 2 and typed 4: two sale units more each.
    auto amministratore = [&] {
        try {
            auto c = tdb().connect();
            attendi();
            // Calls salvaRettifica directly because salva() uses the test's single connection and
            // the plain counter blocchi, neither of which is meant for several threads. The
            // callback grants at once and excludes nobody.
            const RisultatoRettifica r = salvaRettifica(*c, articolo, {{"S", "R", 2, 4}}, true,
                                                        [](db::Connection&, const QString&) { return true; });
            if (r.esito != EsitoRettifica::Salvata) ++errori;
        } catch (...) {
            ++errori;
        }
    };
    auto cassa = [&] {
        try {
            auto c = tdb().connect();
            attendi();
            // Each sale takes one sale unit, so the six together take 3 stock units, in six
            // separate updates that can fall between the administrators' writes.
            for (int i = 0; i < kVendite; ++i) AggiornaMagazzino(*c, tipomagazzino::Esistenza, "T1", "S", "R", -1);
        } catch (...) {
            ++errori;
        }
    };
    std::thread a(amministratore), b(amministratore), t(cassa);
    a.join();
    b.join();
    t.join();
    db::Connection::setLockWaitMs(200);
    EXPECT_EQ(errori, 0);
    // 2 stock units, +2 and +2 sale units, -6 sale units: 2 + 1 + 1 - 3.
    EXPECT_DOUBLE_EQ(esistenza("S", "R"), 1);
    // Each administrator gets a document of their own. A save that wrote the typed 4 as the new
    // stock, instead of adding the difference, would lose the other changes.
    EXPECT_EQ(rows("SELECT TV_CAUSALE FROM MOVIMENTI_TESTATE"), (QStringList{"RA", "RA"}));
    EXPECT_EQ(count("SELECT COUNT(DISTINCT RV_ID) FROM MOVIMENTI_RIGHE"), 2);
}

BN_ON_BOTH_ENGINES(RettificaGiacenzeTest);

} // namespace
} // namespace bn::test
