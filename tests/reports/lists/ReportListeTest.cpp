// The price list, the customer lists and the stock reports on both engines,
// from small fixtures; the rows are checked, not the statements.

#include "reports/lists/ReportListe.h"

#include "base/VbFormat.h"
#include "tests/support/ScriptedMessages.h"
#include "tests/support/ServicesFixture.h"
#include "tests/support/TestClock.h"

namespace bn::test {
namespace {

using liste::Costo;

class ReportListeTest : public ServicesTest {
protected:
    void SetUp() override {
        ServicesTest::SetUp();
        if (IsSkipped() || HasFatalFailure())
            return;
        gFormatoValuta = QStringLiteral("#,##0.00");
    }

    // A document of a store with its rows (article, quantity, cost); its id.
    int64_t documento(const char* negozio, const char* causale, QDateTime quando, std::vector<std::tuple<const char*, double, QVariant>> righe,
                      QVariant id = {}) {
        // Ids are given, so that a test can put an inventory above later movements.
        const int64_t tv = id.isNull() ? ++m_id : id.toLongLong();
        exec("INSERT INTO MOVIMENTI_TESTATE (TV_CODPV, TV_ID, TV_CAUSALE, TV_DATORA, TV_DATDOC) VALUES (?,?,?,?,?)",
             {negozio, qlonglong(tv), causale, quando, quando});
        int n = 0;
        for (const auto& [art, q, costo] : righe)
            exec("INSERT INTO MOVIMENTI_RIGHE (RV_CODPV, RV_ID, RV_RIGA, RV_CODART, RV_SPECIF1, RV_SPECIF2, RV_QUANTITA, "
                 "RV_COSTO, RV_TIPO) VALUES (?,?,?,?,'','',?,?,'A')",
                 {negozio, qlonglong(tv), ++n, art, q, costo});
        return tv;
    }
    // Both documents an inventory leaves: the replaced stock and the count.
    void inventario(const char* negozio, QDateTime quando, std::vector<std::tuple<const char*, double, QVariant>> prima,
                    std::vector<std::tuple<const char*, double, QVariant>> contati, QVariant idAI = {}, QVariant idCI = {}) {
        documento(negozio, "AI", quando, prima, idAI);
        documento(negozio, "CI", quando, contati, idCI);
    }
    // Articles of the price list, with stock rows of every kind.
    void articoliDelListino() {
        articolo({.codice = "A", .descrizione = "ACQUA", .costo = 2.0, .catmer1 = "BEV", .prezzo = 3.0});
        articolo({.codice = "B", .descrizione = "BURRO", .costo = 1.0, .catmer1 = "ALI", .catmer2 = "FRE", .prezzo = 2.5});
        articolo({.codice = "C", .descrizione = "CAFFE'", .costo = QVariant(), .catmer1 = "ALI", .catmer2 = "SEC"});
        articolo({.codice = "D_%", .descrizione = "DADI", .catmer1 = "ALI", .catmer2 = "FRE"});
        // Same description as A: the code decides; its stock row names it in lower case.
        articolo({.codice = "E", .descrizione = "ACQUA", .costo = 1.0, .catmer1 = "BEV", .prezzo = 1.0});
        // No stock at all: the article's cost.
        articolo({.codice = "F", .descrizione = "FARINA", .costo = 0.8, .catmer1 = "ALI"});
        articolo({.codice = "G", .descrizione = "GRANA", .costo = 5.0, .catmer1 = "ALI"});
        // A: 3 at 3 in one store, 1 at 5 in another variant of another: 14/4.
        exec("INSERT INTO MAGAZZINO (MG_CODPV, MG_CODART, MG_SPECIF1, MG_SPECIF2, MG_Q_ESI, MG_C_MED) VALUES "
             "('NEG1','A','','',3,3), ('NEG2','A','01','',1,5), ('NEG1','B','','',2,1), ('NEG1','B','01','',-2,9), "
             "('NEG1','C','','',-2,7), ('NEG1','e','','',2,4), ('NEG1','G','01','',2,4.5), ('NEG1','G','02','',-3,1.5)");
        // Rows at zero or below hold no stock to weigh: B is its 2 at 1 (its -2
        // at 9 made it 0,00), G its 2 at 4,50 (-4,50 with the -3 at 1,50), and C,
        // with no stock on hand, the cost of its row.
        // Other warehouses keep their own costs and play no part: without them
        // A's 3,50 would read 7,43 and D_%'s nothing 5,00.
        exec("INSERT INTO MAGAZZINO (MG_CODPV, MG_NUMMAG, MG_CODART, MG_SPECIF1, MG_SPECIF2, MG_Q_ESI, MG_C_MED) "
             "VALUES ('NEG1',1,'A','','',10,9), ('NEG2',2,'D_%','','',1,5)");
    }

    int64_t m_id = 0;
    static QDateTime il(int g, int m, int ore = 0) { return QDateTime(QDate(2026, m, g), QTime(ore, 0)); }

    static QStringList testi(const liste::ReportMagazzino& r) {
        QStringList out;
        auto riga = [&](const QVariantList& v) {
            QStringList c;
            for (int i = 0; i < v.size(); ++i) {
                if (i < r.primaColonnaNumerica)
                    c << v[i].toString();
                else if (r.colonneValore.contains(i))
                    c << Format(v[i].toDouble(), QStringLiteral("#,##0.00"));
                else
                    c << liste::TestoQuantita(v[i].toDouble());
            }
            return c.join('|');
        };
        for (const auto& v : r.righe)
            out << riga(v);
        out << riga(r.totali);
        return out;
    }
};

TEST_P(ReportListeTest, PriceListAverageCostsAndTitle) {
    articoliDelListino();
    const struct {
        const char* cat1;
        const char* cat2;
        QStringList righe;
    } casi[] = {
        {"", "",
         {"A|ACQUA|2,00|3,50|3,00", "E|ACQUA|1,00|4,00|1,00", "B|BURRO|1,00|1,00|2,50", "C|CAFFE'|0,00|7,00|0,00",
          "D_%|DADI|0,00|0,00|0,00", "F|FARINA|0,80|0,80|0,00", "G|GRANA|5,00|4,50|0,00"}},
        {"ALI", "",
         {"B|BURRO|1,00|1,00|2,50", "C|CAFFE'|0,00|7,00|0,00", "D_%|DADI|0,00|0,00|0,00", "F|FARINA|0,80|0,80|0,00",
          "G|GRANA|5,00|4,50|0,00"}},
        {"", "FRE", {"B|BURRO|1,00|1,00|2,50", "D_%|DADI|0,00|0,00|0,00"}},
        {"ALI", "SEC", {"C|CAFFE'|0,00|7,00|0,00"}},
        {"bev", "", {"A|ACQUA|2,00|3,50|3,00", "E|ACQUA|1,00|4,00|1,00"}},
        {"A'%", "", {}},
    };
    for (const auto& c : casi) {
        QStringList viste;
        ASSERT_TRUE(liste::CaricaListino(conn(), c.cat1, c.cat2, [&viste](liste::RigaListino&& r) {
            viste << QStringList{r.codice, r.descrizione, liste::TestoImporto(r.costo), liste::TestoImporto(r.costoMedio),
                                 liste::TestoImporto(r.prezzo)}
                         .join('|');
        }));
        EXPECT_EQ(viste, c.righe) << c.cat1 << "/" << c.cat2;
    }
    EXPECT_EQ(liste::TitoloListino("Reparto", QString("ALI"), "Gruppo", std::nullopt), "Stampa Listino (Reparto: ALI) ");
    EXPECT_EQ(liste::TitoloListino("Reparto", std::nullopt, "Gruppo", QString("FRE")), "Stampa Listino (Gruppo: FRE)");
    EXPECT_EQ(liste::TitoloListino("R", std::nullopt, "G", std::nullopt), "Stampa Listino ");
}

// The list read a page at a time shows what the whole read shows, row for
// row; a page is any run of codes, in any order, and a code gone since the
// codes were read stands alone.
TEST_P(ReportListeTest, PriceListByPagesMatchesTheWholeRead) {
    articoliDelListino();
    const auto testo = [](const liste::RigaListino& r) {
        return QStringList{r.codice, r.descrizione, liste::TestoImporto(r.costo), liste::TestoImporto(r.costoMedio),
                           liste::TestoImporto(r.prezzo)}
            .join('|');
    };
    for (const auto& [cat1, cat2] : {std::pair{"", ""}, {"ALI", ""}, {"", "FRE"}, {"bev", ""}, {"A'%", ""}}) {
        QStringList intera;
        ASSERT_TRUE(liste::CaricaListino(conn(), cat1, cat2, [&](liste::RigaListino&& r) { intera << testo(r); }));
        QStringList codici;
        ASSERT_TRUE(liste::CodiciListino(conn(), cat1, cat2, [&](QStringView c) { codici << c.toString(); }));
        ASSERT_EQ(codici.size(), intera.size()) << cat1 << "/" << cat2;
        // Pages of two rows, then the whole list at once.
        QStringList aPagine;
        for (qsizetype i = 0; i < codici.size(); i += 2) {
            std::vector<liste::RigaListino> righe;
            ASSERT_TRUE(liste::RigheListino(conn(), codici.mid(i, 2), righe));
            for (const auto& r : righe) {
                EXPECT_TRUE(r.trovato) << r.codice.toStdString();
                aPagine << testo(r);
            }
        }
        EXPECT_EQ(aPagine, intera) << cat1 << "/" << cat2;
    }
    std::vector<liste::RigaListino> righe;
    ASSERT_TRUE(liste::RigheListino(conn(), {"G", "E", "A"}, righe));
    QStringList viste;
    for (const auto& r : righe)
        viste << testo(r);
    EXPECT_EQ(viste, (QStringList{"G|GRANA|5,00|4,50|0,00", "E|ACQUA|1,00|4,00|1,00", "A|ACQUA|2,00|3,50|3,00"}));
    exec("DELETE FROM ARTICOLI WHERE AR_CODICE='B'");
    ASSERT_TRUE(liste::RigheListino(conn(), {"A", "B"}, righe));
    ASSERT_EQ(righe.size(), 2u);
    EXPECT_TRUE(righe[0].trovato);
    EXPECT_FALSE(righe[1].trovato);
    EXPECT_EQ(testo(righe[1]), "B||0,00|0,00|0,00");
    ASSERT_TRUE(liste::RigheListino(conn(), {}, righe));
    EXPECT_TRUE(righe.empty());
}

TEST_P(ReportListeTest, CustomerListsByChoice) {
    ClockGuard orologio(il(10, 6, 12));
    auto anagrafica = [&](const char* pv, const char* codice, const char* cognome, bool cli, bool forn) {
        exec("INSERT INTO CLIFOR (CF_CODPV, CF_CODICE, CF_COGNOME, CF_NOME, CF_ISCLI, CF_ISFOR) VALUES (?,?,?,'',?,?)",
             {pv, codice, cognome, cli ? 1 : 0, forn ? 1 : 0});
    };
    anagrafica("NEG1", "C1", "ROSSI", true, false);
    anagrafica("NEG1", "C2", "BIANCHI", true, false);
    anagrafica("NEG2", "C1", "VERDI", true, false); // same code, another store
    anagrafica("NEG1", "F1", "FORNITORE", false, true);
    auto doc = [&](const char* pvCli, const char* cli, const char* causale, const char* tipo, int numero, QDate giorno,
                   double totale) {
        exec("INSERT INTO MOVIMENTI_TESTATE (TV_CODPV, TV_CAUSALE, TV_TIPODOC, TV_NUMDOC, TV_DATDOC, TV_CF_CODPV, "
             "TV_CLIENTE, TV_TOTALEDOCUMENTO) VALUES ('NEG1',?,?,?,?,?,?,?)",
             {causale, tipo, numero, QDateTime(giorno, QTime(10, 0)), pvCli, cli, totale});
    };
    doc("NEG1", "C1", "VE", "F", 12, {2026, 3, 5}, 3600);
    doc("NEG1", "C1", "VE", "F", 13, {2026, 4, 1}, 3599.99);
    doc("NEG1", "C1", "VE", "S", 0, {2026, 4, 2}, 5000);   // receipt without number
    doc("NEG1", "C1", "VE", "S", 7, {2026, 4, 3}, 4000);
    doc("NEG2", "C1", "VE", "F", 1, {2025, 2, 1}, 9000);  // VERDI, last year
    doc("NEG1", "F1", "VE", "F", 2, {2026, 2, 1}, 10);    // a supplier in a sale
    doc("NEG1", "F1", "AQ", "F", 3, {2025, 7, 1}, 10);
    const struct {
        int scelta;
        QStringList righe; // surname, and document | amount for the document choices
    } casi[] = {
        {liste::Tutti, {"BIANCHI", "FORNITORE", "ROSSI", "VERDI"}},
        {liste::SoloClienti, {"BIANCHI", "ROSSI", "VERDI"}},
        {liste::SoloFornitori, {"FORNITORE"}},
        {liste::ClientiAttiviAnno, {"ROSSI"}},
        {liste::FornitoriAttiviAnno, {}},
        {liste::ClientiAttiviAnnoScorso, {"VERDI"}},
        {liste::FornitoriAttiviAnnoScorso, {"FORNITORE"}},
        {liste::SpesometroAnno, {"ROSSI|F 12 05/03/2026|3.600,00", "ROSSI|S 7 03/04/2026|4.000,00"}},
        {liste::SpesometroAnnoScorso, {"VERDI|F 1 01/02/2025|9.000,00"}},
    };
    for (const auto& c : casi) {
        std::vector<liste::RigaAnagrafica> righe;
        ASSERT_TRUE(liste::CaricaListaClienti(conn(), c.scelta, righe));
        QStringList viste;
        for (const auto& r : righe) {
            ASSERT_EQ(r.campi.size(), 14);
            viste << (liste::SceltaDocumenti(c.scelta) ? r.campi[1] + '|' + r.documento + '|' + r.importo : r.campi[1]);
        }
        EXPECT_EQ(viste, c.righe) << c.scelta;
    }
    EXPECT_EQ(liste::TitoloListaClienti(liste::SoloClienti), "Stampa lista clienti");
    EXPECT_EQ(liste::TitoloListaClienti(liste::SoloFornitori), "Stampa lista fornitori");
    EXPECT_EQ(liste::TitoloListaClienti(liste::ClientiAttiviAnno), "Stampa lista clienti e fornitori");
}

TEST_P(ReportListeTest, StockAtADate) {
    articolo({.codice = "A", .descrizione = "ACQUA", .costo = 2.0});
    articolo({.codice = "S", .descrizione = "SERVIZIO", .costo = 1.0, .servizio = true});
    // The inventory of 10/01 counts 5 at 1,50; its id is above the later
    // arrival's, as after a reloaded backup: the time bounds, not the id.
    inventario("NEG1", il(10, 1, 10), {{"A", -3, 1.0}}, {{"A", 5, 1.5}, {"S", 4, 1.0}}, 900, 901);
    documento("NEG1", "AQ", il(15, 1, 9), {{"A", 2, 1.5}, {"S", 1, 1.0}, {"NONCE", 3, 1.0}}, 500);
    documento("NEG1", "AQ", il(20, 1, 9), {{"A", 5, 1.6}});
    // Another store's inventory and movements change nothing here.
    inventario("NEG2", il(17, 1, 8), {{"A", -1, 1.0}}, {{"A", 100, 1.0}});
    documento("NEG2", "AQ", il(16, 1, 8), {{"A", 50, 1.0}});
    const struct {
        QDate giorno;
        Costo costo;
        QStringList righe;
    } casi[] = {
        {{2026, 1, 18}, Costo::Medio, {"A|ACQUA|7|10,50", "|----- TOTALI -----|7|10,50"}},
        {{2026, 1, 18}, Costo::Listino, {"A|ACQUA|7|14,00", "|----- TOTALI -----|7|14,00"}},
        {{2026, 1, 25}, Costo::Medio, {"A|ACQUA|12|18,50", "|----- TOTALI -----|12|18,50"}},
        // Before any earlier inventory: back from the stock the first
        // inventory's reset took away (3 at 1,00), not from its count.
        {{2026, 1, 9}, Costo::Medio, {"A|ACQUA|3|3,00", "|----- TOTALI -----|3|3,00"}},
    };
    for (const auto& c : casi) {
        liste::ReportMagazzino r;
        ASSERT_TRUE(liste::GiacenzeInData(conn(), c.giorno, c.costo, r));
        EXPECT_EQ(r.chiavi.join('|'), "codice|descrizione|giacenza|valore");
        EXPECT_EQ(testi(r), c.righe) << c.giorno.toString().toStdString();
    }
    // A later inventory (the count finds 11 of the 12 there were) on 26/01:
    // nearer to the ends of 18/01 and 22/01 than the first, so both go back
    // from the 12 its reset took away, less the arrival of 20/01 for 18/01;
    // either way a day's stock is the same. The count's difference belongs
    // after it.
    inventario("NEG1", il(26, 1, 12), {{"A", -12, 1.5}}, {{"A", 11, 1.5}});
    const struct {
        QDate giorno;
        bool avanti;
        const char* giacenza;
    } forme[] = {{{2026, 1, 18}, false, "7"},
                 {{2026, 1, 22}, false, "12"},
                 {{2026, 1, 5}, false, "3"},
                 {{2026, 1, 26}, true, "11"},
                 {{2026, 1, 15}, true, "7"}};
    for (const auto& f : forme) {
        EXPECT_EQ(liste::SceltaFormaGiacenze(conn(), f.giorno).avanti, f.avanti) << f.giorno.toString().toStdString();
        liste::ReportMagazzino r;
        ASSERT_TRUE(liste::GiacenzeInData(conn(), f.giorno, Costo::Medio, r));
        ASSERT_FALSE(r.righe.empty());
        EXPECT_EQ(liste::TestoQuantita(r.righe.front()[2].toDouble()), f.giacenza) << f.giorno.toString().toStdString();
    }
}

// A stock report stopped by the owner ends without a word; one whose read
// fails says so. Neither ends as a true, empty report, which the window
// would show as a shop without stock.
TEST_P(ReportListeTest, StockAtADateStoppedOrFailedIsNeverAnEmptyAnswer) {
    articolo({.codice = "A", .descrizione = "ACQUA", .costo = 2.0});
    documento("NEG1", "AQ", il(15, 1, 9), {{"A", 2, 1.5}});
    for (const Costo costo : {Costo::Medio, Costo::Listino}) {
        {
            ScriptedMessages nessuno;
            int chieste = 0;
            liste::ReportMagazzino r;
            EXPECT_FALSE(liste::GiacenzeInData(conn(), {2026, 1, 18}, costo, r, [&](qint64, qint64) {
                ++chieste;
                return false;
            }));
            EXPECT_GT(chieste, 0);
            EXPECT_TRUE(r.righe.empty());
            EXPECT_TRUE(nessuno.shown().isEmpty()) << nessuno.texts().join('|').toStdString();
        }
        {
            // The articles cannot be read: the sums came, the list cannot.
            exec("ALTER TABLE ARTICOLI RENAME TO ARTICOLI_ALTROVE");
            ScriptedMessages msg;
            msg.answerAll(1);
            liste::ReportMagazzino r;
            const bool fatto = liste::GiacenzeInData(conn(), {2026, 1, 18}, costo, r);
            exec("ALTER TABLE ARTICOLI_ALTROVE RENAME TO ARTICOLI");
            EXPECT_FALSE(fatto);
            EXPECT_TRUE(r.righe.empty());
            EXPECT_FALSE(msg.shown().isEmpty());
        }
        liste::ReportMagazzino r;
        ASSERT_TRUE(liste::GiacenzeInData(conn(), {2026, 1, 18}, costo, r));
        EXPECT_EQ(r.righe.size(), 1u);
    }
}

// Which articles a stock report lists and from which rows: movements before
// the earlier count, after the day or after the later count, a code typed in
// other letters, two articles of one description, one that never moved here,
// another store's inventory.
TEST_P(ReportListeTest, StockAtADateRowsByArticle) {
    articolo({.codice = "A", .descrizione = "ACQUA", .costo = 2.0});
    articolo({.codice = "Z", .descrizione = "BURRO", .costo = 3.0});
    articolo({.codice = "B", .descrizione = "BURRO", .costo = 1.0});
    articolo({.codice = "K", .descrizione = "KIWI", .costo = 1.0});
    articolo({.codice = "N", .descrizione = "NOCI", .costo = 1.0});
    articolo({.codice = "Q", .descrizione = "QUINOA", .costo = 1.0});
    documento("NEG1", "AQ", il(5, 1, 9), {{"A", 10, 1.0}});
    inventario("NEG1", il(10, 1, 10), {{"A", -10, 1.0}}, {{"A", 4, 1.5}, {"B", 2, 1.0}, {"Z", 1, 3.0}});
    documento("NEG1", "AQ", il(12, 1, 9), {{"k", 3, 1.0}, {"Q", 2, 1.0}});
    documento("NEG1", "VE", il(14, 1, 9), {{"Q", 2, 1.0}});
    documento("NEG1", "AQ", il(16, 1, 9), {{"A", 5, 1.5}});
    documento("NEG1", "VE", il(26, 1, 9), {{"b", 1, 1.0}});
    // The reset takes away every stock there was, the count loads what was found.
    inventario("NEG1", il(30, 1, 12), {{"A", -9, 1.5}, {"B", -1, 1.0}, {"Z", -1, 3.0}, {"K", -3, 1.0}},
               {{"A", 9, 1.5}, {"B", 1, 1.0}, {"K", 3, 1.0}, {"Q", 0, 1.0}});
    documento("NEG1", "VE", il(31, 1, 9), {{"A", 1, 1.5}});
    inventario("NEG2", il(11, 1, 10), {}, {{"N", 7, 1.0}, {"A", 50, 1.0}});
    documento("NEG2", "AQ", il(13, 1, 9), {{"N", 5, 1.0}});
    const struct {
        QDate giorno;
        Costo costo;
        QStringList righe;
    } casi[] = {
        // Forward from the count of 10/01; QUINOA sums to nothing.
        {{2026, 1, 15},
         Costo::Medio,
         {"A|ACQUA|4|6,00", "B|BURRO|2|2,00", "Z|BURRO|1|3,00", "K|KIWI|3|3,00", "|----- TOTALI -----|10|14,00"}},
        {{2026, 1, 15},
         Costo::Listino,
         {"A|ACQUA|4|8,00", "B|BURRO|2|2,00", "Z|BURRO|1|3,00", "K|KIWI|3|3,00", "|----- TOTALI -----|10|16,00"}},
        // Back from the reset of 30/01: the sale of 26/01 is added back, the
        // arrival of 16/01 is before the day's end; the same stock the
        // forward form gives, QUINOA's nothing left out.
        {{2026, 1, 25},
         Costo::Medio,
         {"A|ACQUA|9|13,50", "B|BURRO|2|2,00", "Z|BURRO|1|3,00", "K|KIWI|3|3,00", "|----- TOTALI -----|15|21,50"}},
        {{2026, 1, 25},
         Costo::Listino,
         {"A|ACQUA|9|18,00", "B|BURRO|2|2,00", "Z|BURRO|1|3,00", "K|KIWI|3|3,00", "|----- TOTALI -----|15|26,00"}},
        // A day's own movements count: the sale of 26/01.
        {{2026, 1, 26},
         Costo::Medio,
         {"A|ACQUA|9|13,50", "B|BURRO|1|1,00", "Z|BURRO|1|3,00", "K|KIWI|3|3,00", "|----- TOTALI -----|14|20,50"}},
    };
    for (const auto& c : casi) {
        liste::ReportMagazzino r;
        ASSERT_TRUE(liste::GiacenzeInData(conn(), c.giorno, c.costo, r));
        EXPECT_EQ(testi(r), c.righe) << c.giorno.toString().toStdString() << " " << int(c.costo);
    }
}

// The compact rows a window asks for hold the same values, in the same
// order, with the same totals, as the rows of the full read.
TEST_P(ReportListeTest, StockAtADateCompactRowsMatchTheFullRead) {
    articolo({.codice = "A", .descrizione = "ACQUA", .costo = 2.5});
    articolo({.codice = "Z", .descrizione = "BURRO", .costo = 3.0});
    articolo({.codice = "B", .descrizione = "BURRO", .costo = 1.0});
    articolo({.codice = "K", .descrizione = "KIWI", .costo = 1.25});
    articolo({.codice = "S", .descrizione = "SERVIZIO", .servizio = true});
    articolo({.codice = "È1", .descrizione = "ÈNOTRIA ROSSO", .costo = 4.0});
    documento("NEG1", "AQ", il(5, 1, 9), {{"A", 10.5, 1.1}, {"b", 2.25, 0.8}, {"S", 1, 1.0}, {"È1", 3, 2.0}});
    inventario("NEG1", il(10, 1, 10), {{"A", -10.5, 1.1}}, {{"A", 4, 1.5}, {"Z", 1, 3.0}});
    documento("NEG1", "AQ", il(12, 1, 9), {{"k", 3, 1.0}, {"NONCE", 2, 1.0}});
    documento("NEG1", "VE", il(14, 1, 9), {{"Z", 1, 3.0}, {"È1", 0.5, 2.0}});
    const QDate giorni[] = {{2026, 1, 6}, {2026, 1, 11}, {2026, 1, 15}};
    for (const QDate& giorno : giorni)
        for (Costo costo : {Costo::Medio, Costo::Listino}) {
            const std::string caso = giorno.toString().toStdString() + " " + std::to_string(int(costo));
            liste::ReportMagazzino intero, compatto;
            ASSERT_TRUE(liste::GiacenzeInData(conn(), giorno, costo, intero));
            ASSERT_TRUE(liste::GiacenzeInDataCompatte(conn(), giorno, costo, compatto));
            ASSERT_FALSE(intero.righe.empty()) << caso;
            EXPECT_TRUE(compatto.righe.empty()) << caso;
            ASSERT_EQ(compatto.compatte.righe(), static_cast<int>(intero.righe.size())) << caso;
            for (int r = 0; r < compatto.compatte.righe(); ++r)
                for (int c = 0; c < intero.chiavi.size(); ++c)
                    EXPECT_EQ(compatto.compatte.valore(r, c), intero.righe[static_cast<size_t>(r)][c])
                        << caso << " row " << r << " column " << c;
            EXPECT_EQ(compatto.totali, intero.totali) << caso;
            EXPECT_EQ(compatto.chiavi, intero.chiavi);
            EXPECT_EQ(compatto.colonneValore, intero.colonneValore);
        }
}

// Rows keep their decimals; the quantity total is a whole number, the exact
// sum rounded once, halves to even (rounded at each addition, 0,5 and 0,5
// would give 0).
TEST_P(ReportListeTest, FractionalQuantitiesAddToAWholeTotal) {
    articolo({.codice = "A", .descrizione = "A"});
    articolo({.codice = "B", .descrizione = "B"});
    articolo({.codice = "C", .descrizione = "C"});
    articolo({.codice = "D", .descrizione = "D"});
    documento("NEG1", "AQ", il(2, 1), {{"A", 0.5, 1.0}, {"B", 0.25, 1.0}, {"C", 1.5, QVariant()}, {"D", 0.25, 1.0}});
    liste::ReportMagazzino r;
    ASSERT_TRUE(liste::GiacenzeInData(conn(), {2026, 1, 3}, Costo::Medio, r));
    // 2,5 to the even 2.
    EXPECT_EQ(testi(r), (QStringList{"A|A|0,5|0,50", "B|B|0,25|0,25", "C|C|1,5|0,00", "D|D|0,25|0,25",
                                     "|----- TOTALI -----|2|1,00"}));
    documento("NEG1", "AQ", il(2, 1), {{"A", 1.0, 1.0}});
    ASSERT_TRUE(liste::GiacenzeInData(conn(), {2026, 1, 3}, Costo::Medio, r));
    EXPECT_EQ(testi(r).last(), QStringLiteral("|----- TOTALI -----|4|2,00")); // 3,5 to the even 4
}

// A catalogue large enough to be summed in several ranges of codes, read in
// an order of descriptions unlike the codes' own: each article still shows
// its own purchases less its sales, whatever letters its rows were typed in.
TEST_P(ReportListeTest, StockAtADateOfAWholeCatalogue) {
    const int n = 90;
    std::vector<std::string> codici;
    for (int i = 0; i < n; ++i)
        codici.push_back(QStringLiteral("P%1").arg(i, 3, 10, QLatin1Char('0')).toStdString());
    for (int i = 0; i < n; ++i) {
        // Descriptions run against the codes; every tenth article is a service.
        const std::string d = QStringLiteral("ART %1").arg(n - i, 3, 10, QLatin1Char('0')).toStdString();
        articolo({.codice = codici[i].c_str(), .descrizione = d.c_str(), .costo = 0.5 * (i % 4 + 1),
                  .servizio = i % 10 == 9});
    }
    std::vector<std::string> minuscoli;
    for (const std::string& c : codici)
        minuscoli.push_back(QString::fromStdString(c).toLower().toStdString());
    std::vector<std::tuple<const char*, double, QVariant>> acquisti, vendite;
    for (int i = 0; i < n; ++i) {
        // Article i buys i + 1 at 2,00, half of them typed in lower case;
        // every third sells 1; the articles from 80 on sell all they bought.
        acquisti.emplace_back(i % 2 ? minuscoli[i].c_str() : codici[i].c_str(), i + 1, 2.0);
        if (i >= 80)
            vendite.emplace_back(codici[i].c_str(), i + 1, 2.0);
        else if (i % 3 == 0)
            vendite.emplace_back(minuscoli[i].c_str(), 1, 2.0);
    }
    documento("NEG1", "AQ", il(5, 1, 9), acquisti);
    documento("NEG1", "VE", il(6, 1, 9), vendite);
    for (const Costo costo : {Costo::Medio, Costo::Listino}) {
        QStringList attese;
        double totale = 0, valore = 0;
        for (int i = n - 1; i >= 0; --i) {
            const int q = i >= 80 ? 0 : i + 1 - (i % 3 == 0 ? 1 : 0);
            if (i % 10 == 9 || q == 0)
                continue;
            const double v = q * (costo == Costo::Medio ? 2.0 : 0.5 * (i % 4 + 1));
            attese << QStringLiteral("%1|ART %2|%3|%4")
                          .arg(QString::fromStdString(codici[i]))
                          .arg(n - i, 3, 10, QLatin1Char('0'))
                          .arg(q)
                          .arg(Format(v, QStringLiteral("#,##0.00")));
            totale += q;
            valore += v;
        }
        attese << QStringLiteral("|----- TOTALI -----|%1|%2").arg(totale).arg(Format(valore, QStringLiteral("#,##0.00")));
        liste::ReportMagazzino r;
        ASSERT_TRUE(liste::GiacenzeInData(conn(), {2026, 1, 7}, costo, r));
        EXPECT_EQ(testi(r), attese) << int(costo);
        liste::ReportMagazzino compatto;
        ASSERT_TRUE(liste::GiacenzeInDataCompatte(conn(), {2026, 1, 7}, costo, compatto));
        EXPECT_EQ(compatto.compatte.righe(), attese.size() - 1);
        EXPECT_EQ(compatto.totali, r.totali);
    }
}

// Inside a transaction of the caller's the report sees the movements it has
// not saved yet and leaves the transaction's settings as they were; once
// the movements are undone it no longer counts them.
TEST_P(ReportListeTest, StockAtADateInsideATransactionSeesItsOwnMovements) {
    articolo({.codice = "A", .descrizione = "ACQUA", .costo = 2.0});
    documento("NEG1", "AQ", il(5, 1, 9), {{"A", 3, 1.0}});
    {
        db::Transaction t(conn());
        documento("NEG1", "AQ", il(6, 1, 9), {{"a", 4, 1.0}});
        liste::ReportMagazzino r;
        ASSERT_TRUE(liste::GiacenzeInData(conn(), {2026, 1, 7}, Costo::Listino, r));
        EXPECT_EQ(testi(r), (QStringList{"A|ACQUA|7|14,00", "|----- TOTALI -----|7|14,00"}));
        // The caller's later reads in the transaction keep the server's own plans.
        if (conn().engine() == db::Engine::PostgreSQL) {
            EXPECT_EQ(scalar("SHOW enable_seqscan").toString(), "on");
            EXPECT_EQ(scalar("SHOW enable_sort").toString(), "on");
        }
    }
    liste::ReportMagazzino r;
    ASSERT_TRUE(liste::GiacenzeInData(conn(), {2026, 1, 7}, Costo::Listino, r));
    EXPECT_EQ(testi(r), (QStringList{"A|ACQUA|3|6,00", "|----- TOTALI -----|3|6,00"}));
}

TEST_P(ReportListeTest, InventoryDifferencesUnderOneValuation) {
    articolo({.codice = "B", .descrizione = "BURRO", .costo = 2.0});
    articolo({.codice = "X", .descrizione = "XILOFONO", .costo = 5.0});
    inventario("NEG1", il(10, 1, 10), {{"B", -8, 1.2}, {"X", -1, 4.0}}, {{"B", 10, 1.5}, {"X", 1, 4.0}});
    inventario("NEG2", il(11, 1, 10), {{"B", -1, 1.0}}, {{"B", 3, 1.0}});
    QList<QDateTime> inventari;
    ASSERT_TRUE(liste::InventariRegistrati(conn(), inventari));
    EXPECT_EQ(inventari, QList<QDateTime>{il(10, 1, 10)});
    const struct {
        Costo costo;
        QStringList righe;
    } casi[] = {
        {Costo::Medio, {"B|BURRO|10|15,00|8|9,60|2|5,40", "|----- TOTALI -----|10|15,00|8|9,60|2|5,40"}},
        {Costo::Listino, {"B|BURRO|10|20,00|8|16,00|2|4,00", "|----- TOTALI -----|10|20,00|8|16,00|2|4,00"}},
    };
    for (const auto& c : casi) {
        liste::ReportMagazzino r;
        ASSERT_TRUE(liste::DifferenzeInventariali(conn(), il(10, 1, 10), c.costo, r));
        EXPECT_EQ(testi(r), c.righe);
    }
    // Another store's inventory lists nothing for this one.
    liste::ReportMagazzino r;
    ASSERT_TRUE(liste::DifferenzeInventariali(conn(), il(11, 1, 10), Costo::Medio, r));
    EXPECT_TRUE(r.righe.empty());
}

// Every count row of an article against every stock row it replaced, of
// this store's inventory alone: articles counted only, replaced only, or
// with several variants; codes matched without regard to case; no article,
// no row; ordered by description and code.
TEST_P(ReportListeTest, InventoryDifferencesPairCountAndReplacedRows) {
    articolo({.codice = "A1", .descrizione = "ZUCCHERO", .costo = 1.0});
    articolo({.codice = "B", .descrizione = "BURRO", .costo = 2.0});
    articolo({.codice = "C", .descrizione = "CAFFE", .costo = 3.0});
    articolo({.codice = "D", .descrizione = "DADI", .costo = 1.0});
    articolo({.codice = "M", .descrizione = "MAGLIA", .costo = 1.0});
    articolo({.codice = "X", .descrizione = "XILOFONO", .costo = 5.0});
    const QDateTime quando = il(10, 1, 10);
    inventario("NEG1", quando, {{"b", -8, 1.2}, {"D", -3, 0.5}, {"M", -1, 1.0}, {"M", -1, 1.0}, {"X", -1, 4.0}},
               {{"B", 10, 1.5}, {"C", 4, 2.5}, {"M", 2, 1.0}, {"M", 3, 1.0}, {"X", 1, 4.0}, {"Z", 5, 1.0},
                {"A1", 1, 1.0}},
               40, 41);
    // At the same time: another store's inventory and a sale; rows of
    // another store under this inventory's ids.
    inventario("NEG2", quando, {{"B", -1, 1.0}}, {{"B", 3, 1.0}});
    documento("NEG1", "VE", quando, {{"B", 7, 1.0}});
    for (const auto& [id, art, q] : {std::tuple{40, "C", -6}, std::tuple{41, "C", 9}, std::tuple{41, "D", 3}})
        exec("INSERT INTO MOVIMENTI_RIGHE (RV_CODPV, RV_ID, RV_RIGA, RV_CODART, RV_SPECIF1, RV_SPECIF2, RV_QUANTITA, "
             "RV_COSTO, RV_TIPO) VALUES ('NEG2',?,?,?,'','',?,1,'A')",
             {id, 100 + q, art, q});
    liste::ReportMagazzino r;
    ASSERT_TRUE(liste::DifferenzeInventariali(conn(), quando, Costo::Medio, r));
    QStringList righe = testi(r);
    const QString totali = righe.takeLast();
    QStringList codici;
    for (const auto& v : r.righe)
        codici << v[0].toString();
    EXPECT_EQ(codici, (QStringList{"B", "C", "D", "M", "M", "M", "M", "A1"}));
    righe.sort();
    EXPECT_EQ(righe, (QStringList{"A1|ZUCCHERO|1|1,00|0|0,00|1|1,00", "B|BURRO|10|15,00|8|9,60|2|5,40",
                                  "C|CAFFE|4|10,00|0|0,00|4|10,00", "D|DADI|0|0,00|3|1,50|-3|-1,50",
                                  "M|MAGLIA|2|2,00|1|1,00|1|1,00", "M|MAGLIA|2|2,00|1|1,00|1|1,00",
                                  "M|MAGLIA|3|3,00|1|1,00|2|2,00", "M|MAGLIA|3|3,00|1|1,00|2|2,00"}));
    EXPECT_EQ(totali, "|----- TOTALI -----|25|36,00|15|15,10|10|20,90");
}

// Quantities with decimals that the server keeps in single precision show
// as they were typed, in the differences and in the sums after and before
// the count;
// a missing cost values a row at nothing, a missing quantity counts nothing.
TEST_P(ReportListeTest, FractionalCountsAndMissingValuesInBothStockReports) {
    articolo({.codice = "F", .descrizione = "FARINA", .costo = 2.0});
    articolo({.codice = "N", .descrizione = "NOCI", .costo = 1.0});
    articolo({.codice = "Q", .descrizione = "QUINOA", .costo = 1.0});
    const QDateTime quando = il(10, 1, 10);
    inventario("NEG1", quando, {{"N", -3, 1.5}, {"Q", -3, 1.0}}, {{"F", 12345.67, 2.0}, {"N", 2, QVariant()}});
    exec("INSERT INTO MOVIMENTI_RIGHE (RV_CODPV, RV_ID, RV_RIGA, RV_CODART, RV_SPECIF1, RV_SPECIF2, RV_QUANTITA, "
         "RV_COSTO, RV_TIPO) SELECT 'NEG1', TV_ID, 9, 'Q', '', '', NULL, 1, 'A' FROM MOVIMENTI_TESTATE WHERE "
         "TV_CAUSALE='CI'");
    documento("NEG1", "AQ", il(11, 1, 9), {{"F", 0.01, 2.0}});
    liste::ReportMagazzino r;
    ASSERT_TRUE(liste::DifferenzeInventariali(conn(), quando, Costo::Medio, r));
    EXPECT_EQ(testi(r), (QStringList{"F|FARINA|12345,67|24.691,34|0|0,00|12345,67|24.691,34",
                                     "N|NOCI|2|0,00|3|4,50|-1|-4,50", "Q|QUINOA|0|0,00|3|3,00|-3|-3,00",
                                     "|----- TOTALI -----|12347,67|24.691,34|6|7,50|12341,67|24.683,84"}));
    ASSERT_TRUE(liste::GiacenzeInData(conn(), {2026, 1, 12}, Costo::Medio, r));
    EXPECT_EQ(testi(r), (QStringList{"F|FARINA|12345,68|24.691,36", "N|NOCI|2|0,00",
                                     "|----- TOTALI -----|12348|24.691,36"}));
    // Back from the reset, to a day before it: an arrival of 0,3 that the
    // reset took away with the rest.
    documento("NEG1", "AQ", il(9, 1, 11), {{"F", 0.3, 2.0}});
    exec("INSERT INTO MOVIMENTI_RIGHE (RV_CODPV, RV_ID, RV_RIGA, RV_CODART, RV_SPECIF1, RV_SPECIF2, RV_QUANTITA, "
         "RV_COSTO, RV_TIPO) SELECT 'NEG1', TV_ID, 9, 'F', '', '', -0.3, 2, 'A' FROM MOVIMENTI_TESTATE WHERE "
         "TV_CAUSALE='AI'");
    ASSERT_TRUE(liste::GiacenzeInData(conn(), {2026, 1, 9}, Costo::Listino, r));
    EXPECT_EQ(testi(r), (QStringList{"F|FARINA|0,3|0,60", "N|NOCI|3|3,00", "Q|QUINOA|3|3,00",
                                     "|----- TOTALI -----|6|6,60"}));
}

BN_ON_BOTH_ENGINES(ReportListeTest);

} // namespace
} // namespace bn::test
