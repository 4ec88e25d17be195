// The registration of a goods arrival on both engines: every column written,
// the stock and costs, the quantity on order row by row and through a loaded
// order, a changed arrival, the checks, a failure at each step that leaves
// nothing, and two workstations registering the same transfer.
#include "warehouse/RegistraArrivo.h"

#include "base/Clock.h"
#include "base/VbFormat.h"
#include "core/services/AggiornaMagazzino.h"
#include "db/TableLocks.h"
#include "tests/support/ScritturaConcorrente.h"
#include "tests/warehouse/RegistraArrivoFixture.h"
#include "warehouse/CaricaDocumenti.h"
#include "warehouse/orders/DocumentoOrdine.h"

#include <atomic>
#include <mutex>
#include <thread>

namespace bn::test {
namespace {

// Adds three articles to the shared documents' fixture: A with VAT code 1 and price 5, B with VAT
// code 2 and unit kg, and S, a service. A test builds rows with riga(), wraps them with arrivo(),
// registers them with registra() and then reads the tables back. The base TearDown also checks
// that the other store's and sender's data stayed unchanged.
class RegistraArrivoTest : public RegistraDocumentiTest {
protected:
    void SetUp() override {
        RegistraDocumentiTest::SetUp();
        // The base SetUp may have skipped or failed, which ends only that function; the articles
        // need its tables to be ready.
        if (IsSkipped() || HasFatalFailure()) return;
        art({.codice = "A", .descrizione = "Maglia", .costo = 2, .codIva = 1});
        art({.codice = "B", .descrizione = "Gonna", .costo = 8, .codIva = 2});
        art({.codice = "S", .descrizione = "Trasporto", .servizio = 1, .codIva = 1});
        exec("UPDATE ARTICOLI SET AR_PREZZO=5 WHERE AR_CODICE='A'");
        exec("UPDATE ARTICOLI SET AR_UDM_VEN='kg' WHERE AR_CODICE='B'");
    }

    // Gives a valid arrival from supplier F1, which a test then alters. The totals are worked out
    // here from the rows as passed, so changing quantities or costs in righe afterwards would
    // leave the totals behind.
    Arrivo arrivo(std::vector<RigaDocumento> righe) {
        Arrivo a;
        // The supplier's key is the store and the code joined by a bar; a key without the store
        // part is refused by the checks.
        a.chiaveFornitore = kNegozio + "|F1";
        a.tipoDoc = "DDT";
        a.numDoc = "123";
        a.dataDoc = QDate(2024, 5, 2);
        a.righe = std::move(righe);
        // Reads a.righe and not the parameter, which was moved from on the line before.
        a.totali = totali(a.righe);
        return a;
    }
    // Quantity and cost are texts with a decimal comma, as in "2,50". The description is built
    // from the code as passed, so a row named by a barcode can be recognised by it later.
    static RigaDocumento riga(const char* codice, const char* q, const char* costo) {
        return {codice, QString::fromUtf8(codice) + " desc", {}, {}, q, costo, {}, {}};
    }
    // The default arguments answer no question and inject no failure. blocca() counts the lock
    // requests in blocchi, checks the list of tables and grants the lock or not according to
    // concediBlocco.
    RisultatoRegistrazione registra(const Arrivo& a, const DomandaEvasione& d = {},
                                    const GuastoRegistrazione& g = {}) {
        return registraArrivo(conn(), a, d, blocca(), g);
    }
    // An order of this store with open rows A 10 and B 5.
    int32_t ordine() {
        exec("INSERT INTO MOVIMENTI_TESTATE (TV_CODPV, TV_TIPODOC, TV_CAUSALE, TV_NUMDOC, TV_DATDOC) VALUES "
             "(?, 'O', 'OR', 9, ?)",
             {kNegozio, QDateTime(QDate(2024, 4, 1), QTime())});
        // The insert leaves TV_ID to the database, so the new id is read back as the highest of
        // this store. The filter on the store matters: the fixture holds an order 9001 of NEG2,
        // which would win otherwise.
        const int32_t id = scalar("SELECT MAX(TV_ID) FROM MOVIMENTI_TESTATE WHERE TV_CODPV=?", {kNegozio}).toInt();
        for (auto [riga, art, q] : {std::tuple{1, "A", 10}, std::tuple{2, "B", 5}})
            exec("INSERT INTO MOVIMENTI_RIGHE (RV_CODPV, RV_ID, RV_RIGA, RV_CODART, RV_SPECIF1, RV_SPECIF2, "
                 "RV_QUANTITA, RV_TIPO) VALUES (?,?,?,?,'','',?,'A')",
                 {kNegozio, id, riga, art, q});
        // The stock rows start with nothing on hand and with the same quantities on order as the
        // order rows, 10 and 5, so that order and stock agree before the arrival.
        stock(kNegozio, "A", "", "", 0, 10);
        stock(kNegozio, "B", "", "", 0, 5);
        return id;
    }
    // The first entry is the state of the header, the others are "row|state" in row order. An
    // order with one row fulfilled and one still due reads {"P", "1|E", "2|P"}; a state not yet
    // set reads <null>.
    QStringList statoOrdine(int32_t id) {
        return rows("SELECT TV_STATO FROM MOVIMENTI_TESTATE WHERE TV_CODPV=? AND TV_ID=?", {kNegozio, id}) +
               rows("SELECT RV_RIGA, RV_STATO FROM MOVIMENTI_RIGHE WHERE RV_CODPV=? AND RV_ID=? ORDER BY RV_RIGA",
                    {kNegozio, id});
    }
};

TEST_P(RegistraArrivoTest, ANewArrivalWritesItsColumnsAndMovesStockAndCosts) {
    // One piece on hand at cost 2 and 10 on order, so that the average cost and the fall of the
    // quantity on order can both be seen after the arrival.
    stock(kNegozio, "A", "", "", 1, 10, 2, 2);
    // The rows come to 4 x 2,50 = 10, 2,5 x 10 = 25, 5 for the service and 0 for the last one,
    // together 40 of goods. VAT is 22% of 15 = 3.3 and 10% of 25 = 2.5, so the document totals
    // 45.8.
    const RisultatoRegistrazione r =
        registra(arrivo({riga("A", "4", "2,50"), riga("B", "2,5", "10,00"), riga("S", "1", "5,00"), riga("A", "0", "1")}));
    ASSERT_EQ(r.esito, EsitoRegistrazione::Registrata) << r.messaggio;
    // One request for the whole list of tables covers the registration; the tables are not locked
    // row by row.
    EXPECT_EQ(blocchi, 1);
    EXPECT_EQ(rows("SELECT TV_TIPODOC, TV_NUMDOC, TV_SC_ASS, TV_LETDOC, TV_CAUSALE, TV_DESCAU, TV_CF_CODPV, "
                   "TV_CLIENTE, TV_COGNOME, TV_INDIRIZZO, TV_CITTA, TV_CF_PIVA, TV_PAGAMENTO, TV_COLLI, TV_OPERATORE, "
                   "TV_TOTMERCE, TV_TOTALEDOCUMENTO, TV_SPESETRASPORTO, TV_STATO FROM MOVIMENTI_TESTATE "
                   "WHERE TV_CODPV=? AND TV_ID=?",
                   {kNegozio, qlonglong(r.id)}),
              QStringList{"D|123|-1||AQ|Acquisto|NEG1|F1|ROSSI SPA|Via Roma 1|Milano|01234567890||0|MARIO|40|45.8|0|<null>"});
    EXPECT_EQ(dateTime("SELECT TV_DATDOC FROM MOVIMENTI_TESTATE WHERE TV_ID=?", {qlonglong(r.id)}).date(), QDate(2024, 5, 2));
    // VAT slots: 22% then 10%, the VAT on top of the net costs and in the
    // total; free ones are code 0 and empty, not null.
    EXPECT_EQ(rows("SELECT TV_CODIVA0, TV_TOTAL0, TV_TOTIVA0, TV_CODIVA1, TV_TOTAL1, TV_TOTIVA1, TV_ALIVA1, TV_DESIVA1, "
                   "TV_CODIVA2, TV_TOTAL2, TV_DESIVA2 FROM MOVIMENTI_TESTATE WHERE TV_ID=?",
                   {qlonglong(r.id)}),
              QStringList{"1|15|3.3|2|25|2.5|10|Iva 10|0|0|"});
    // Price, VAT code and unit come from the article, while description and cost come from the
    // row. The fourth row is written although its quantity is 0.
    EXPECT_EQ(rows("SELECT RV_RIGA, RV_CODART, RV_DESCRIZIONE, RV_QUANTITA, RV_COSTO, RV_PREZZO, RV_TOTSCO, RV_TIPO, "
                   "RV_CODIVA, RV_UDM, RV_DESCBREVE, RV_STATO FROM MOVIMENTI_RIGHE WHERE RV_ID=? ORDER BY RV_RIGA",
                   {qlonglong(r.id)}),
              (QStringList{"1|A|A desc|4|2.5|5|10|A|1|pz||<null>", "2|B|B desc|2.5|10|0|25|A|2|kg||<null>",
                           "3|S|S desc|1|5|0|5|A|1|pz||<null>", "4|A|A desc|0|1|5|0|A|1|pz||<null>"}));
    // 1 on hand plus 4 arrived; the row with quantity 0 adds nothing.
    EXPECT_DOUBLE_EQ(mg("MG_Q_ESI", "A"), 5);
    // The last cost stays at 2.5: the later row of A costs 1 but has quantity 0, so it does not
    // count as the latest purchase.
    EXPECT_DOUBLE_EQ(mg("MG_C_ULTIMO", "A"), 2.5);
    EXPECT_DOUBLE_EQ(mg("MG_C_MED", "A"), 2.4); // (1 x 2 + 4 x 2,5) / 5
    // 10 on order less the 4 that arrived.
    EXPECT_DOUBLE_EQ(mg("MG_Q_ORD", "A"), 6);
    // B had no stock row before; the arrival creates it.
    EXPECT_DOUBLE_EQ(mg("MG_Q_ESI", "B"), 2.5);
    EXPECT_EQ(count("SELECT COUNT(*) FROM MAGAZZINO WHERE MG_CODART='S'"), 0) << "a service moves no stock";
    EXPECT_EQ(locks(), 0);
}

// A row cost that is no number (an imported cell "zz") is read as 0.
TEST_P(RegistraArrivoTest, ARowCostThatIsNoNumberIsRegisteredAsZero) {
    const RisultatoRegistrazione r = registra(arrivo({riga("A", "3", "zz"), riga("B", "1", "8,00")}));
    ASSERT_EQ(r.esito, EsitoRegistrazione::Registrata) << r.messaggio;
    EXPECT_EQ(rows("SELECT RV_CODART, RV_COSTO FROM MOVIMENTI_RIGHE WHERE RV_ID=? ORDER BY RV_RIGA", {qlonglong(r.id)}),
              (QStringList{"A|0", "B|8"}));
    EXPECT_EQ(rows("SELECT TV_TOTMERCE FROM MOVIMENTI_TESTATE WHERE TV_ID=?", {qlonglong(r.id)}), QStringList{"8"});
    // The cost read as 0 also reaches the stock row as the last cost, so the row is not merely
    // left out of the costs.
    EXPECT_DOUBLE_EQ(mg("MG_C_ULTIMO", "A"), 0);
}

// Rows naming an article by its code in another case take its price, VAT
// code and unit and move its stock and costs, as its own code does (the
// server folds every letter, the embedded engine the ASCII ones).
TEST_P(RegistraArrivoTest, RowsNamingAnArticleInAnotherCaseTakeItsColumnsAndStock) {
    // The accented rows are added on the server only, because "è" and "È" match there and not on
    // the embedded engine.
    const bool server = conn().engine() == db::Engine::PostgreSQL;
    art({.codice = "CAFFÈ", .descrizione = "Caffè", .costo = 3, .udmVen = "kg", .codIva = 2});
    std::vector<RigaDocumento> righe = {riga("a", "4", "2,50"), riga("b", "2", "10,00")};
    // The code is stored as it was typed, "a" and not "A", while price, VAT code and unit are
    // those of the article found.
    QStringList scritte = {"1|a|5|1|pz", "2|b|0|2|kg"};
    if (server) {
        righe.push_back(riga("Caffè", "1", "4"));
        righe.push_back(riga("caffè", "3", "6"));
        scritte << "3|Caffè|0|2|kg"
                << "4|caffè|0|2|kg";
    }
    const RisultatoRegistrazione r = registra(arrivo(righe));
    ASSERT_EQ(r.esito, EsitoRegistrazione::Registrata) << r.messaggio;
    EXPECT_EQ(
        rows("SELECT RV_RIGA, RV_CODART, RV_PREZZO, RV_CODIVA, RV_UDM FROM MOVIMENTI_RIGHE WHERE RV_ID=? "
             "ORDER BY RV_RIGA",
             {qlonglong(r.id)}),
        scritte);
    // Stock is read under the article's own code, which shows that the row typed as "a" did not
    // open a stock row of its own.
    EXPECT_DOUBLE_EQ(mg("MG_Q_ESI", "A"), 4);
    EXPECT_DOUBLE_EQ(mg("MG_C_ULTIMO", "A"), 2.5);
    EXPECT_DOUBLE_EQ(mg("MG_Q_ESI", "B"), 2);
    if (server) {
        // The two spellings land on one stock row: 1 + 3 = 4.
        EXPECT_DOUBLE_EQ(mg("MG_Q_ESI", "CAFFÈ"), 4);
        EXPECT_DOUBLE_EQ(mg("MG_C_MED", "CAFFÈ"), 5.5); // (1 x 4 + 3 x 6) / 4
    }
}

// An arrival of 4 without an order, against different quantities on order: 10 falls to 6, 3 stops
// at 0 instead of -1, and a quantity already negative is brought up to 0.
TEST_P(RegistraArrivoTest, TheQuantityOnOrderFallsByTheArrivalButNotBelowZero) {
    struct Caso {
        double ordinato, atteso;
    } casi[] = {{10, 6}, {3, 0}, {-2, 0}, {0, 0}};
    for (const Caso& c : casi) {
        // The stock row is removed so that each case starts from its own quantity on order and not
        // from what the last arrival left.
        exec("DELETE FROM MAGAZZINO WHERE MG_CODPV=?", {kNegozio});
        stock(kNegozio, "A", "", "", 0, c.ordinato);
        ASSERT_EQ(registra(arrivo({riga("A", "4", "1")})).esito, EsitoRegistrazione::Registrata);
        EXPECT_DOUBLE_EQ(mg("MG_Q_ORD", "A"), c.atteso) << c.ordinato;
    }
}

// Each case takes a valid arrival and breaks one thing in it, then compares the message and the
// field to go back to. The second half refuses the lock and expects the registration to be given
// up with nothing written.
TEST_P(RegistraArrivoTest, ChecksComeFirstAndLockNothing) {
    struct Caso {
        const char* nome;
        std::function<void(Arrivo&)> cambia;
        const char* messaggio;
        const char* campo;
    };
    const std::vector<Caso> casi = {
        {"no supplier", [](Arrivo& a) { a.chiaveFornitore.clear(); }, "Indicare il fornitore", "cbFornitore_0"},
        {"no kind", [](Arrivo& a) { a.tipoDoc.clear(); }, "Indicare il tipo di documento di arrivo", "cbTipoDoc"},
        {"number empty", [](Arrivo& a) { a.numDoc = " "; }, "Indicare il numero di documento di arrivo", "txNumDoc"},
        // A number typed but refused says what is accepted.
        {"number 0", [](Arrivo& a) { a.numDoc = "0"; },
         "Numero di documento \"0\" non accettato: deve cominciare con un numero maggiore di zero.", "txNumDoc"},
        {"number not numeric", [](Arrivo& a) { a.numDoc = "DDT-077"; },
         "Numero di documento \"DDT-077\" non accettato: deve cominciare con un numero maggiore di zero "
         "(per esempio \"77\").",
         "txNumDoc"},
        {"no rows", [](Arrivo& a) { a.righe.clear(); }, "Non ci sono righe di arrivo", ""},
        {"a key without its store", [](Arrivo& a) { a.chiaveFornitore = "F1"; }, "Selezionare nuovamente il fornitore",
         "cbFornitore_0"},
    };
    for (const Caso& c : casi) {
        Arrivo a = arrivo({riga("A", "1", "1")});
        c.cambia(a);
        const RisultatoRegistrazione r = registra(a);
        EXPECT_EQ(r.esito, EsitoRegistrazione::Controllo) << c.nome;
        EXPECT_EQ(r.messaggio, QString::fromUtf8(c.messaggio)) << c.nome;
        EXPECT_EQ(r.campo, QString::fromUtf8(c.campo)) << c.nome;
        // apriRiga is set exactly when no field is named, which here is the case of an arrival
        // without rows.
        EXPECT_EQ(r.apriRiga, QString::fromUtf8(c.campo).isEmpty()) << c.nome;
    }
    // None of the refused arrivals got as far as asking for the lock.
    EXPECT_EQ(blocchi, 0);
    // From here on blocca() answers no. The arrival is valid, so it passes the checks and stops at
    // the lock with Rinunciata, which is not an error.
    concediBlocco = false;
    EXPECT_EQ(registra(arrivo({riga("A", "1", "1")})).esito, EsitoRegistrazione::Rinunciata);
    EXPECT_EQ(documenti(), 0);
}

TEST_P(RegistraArrivoTest, AnArrivalClosesTheLoadedOrderWithTheQuestionBeforeTheLocks) {
    // Both answers to the question run through the same order, and the tables are emptied first so
    // that the second pass owes nothing to the first.
    for (const bool si : {true, false}) {
        exec("DELETE FROM MOVIMENTI_RIGHE WHERE RV_CODPV=?", {kNegozio});
        exec("DELETE FROM MOVIMENTI_TESTATE WHERE TV_CODPV=?", {kNegozio});
        exec("DELETE FROM MAGAZZINO WHERE MG_CODPV=?", {kNegozio});
        const int32_t id = ordine();
        // A arrives in full, 10 of 10, and B short, 3 of 5; so the question is due for B alone.
        Arrivo a = arrivo({riga("A", "10", "2"), riga("B", "3", "8")});
        a.idOrdine = id;
        a.dataOrdine = QDate(2024, 4, 1);
        QStringList domande;
        const RisultatoRegistrazione r = registra(a, [&](const RigaDocumento& riga) {
            // Asking while holding the locks would keep the other workstations waiting for as long
            // as the user thinks. blocchi must therefore still be 0 when the question comes.
            EXPECT_EQ(blocchi, 0) << "asked while the tables were locked";
            domande << riga.codice;
            return si;
        });
        ASSERT_EQ(r.esito, EsitoRegistrazione::Registrata) << r.messaggio;
        EXPECT_EQ(domande, QStringList{"B"});
        EXPECT_DOUBLE_EQ(mg("MG_Q_ORD", "A"), 0);
        // Yes closes the ordered 5, not the arrived 3; No keeps the 2 still
        // due on order and on the row, the arrived 3 on a fulfilled row.
        EXPECT_DOUBLE_EQ(mg("MG_Q_ORD", "B"), si ? 0 : 2);
        // With yes both rows and the header are closed. With no the header is partly fulfilled,
        // row 2 stays open for the rest, and a new row 3 holds the part that arrived.
        EXPECT_EQ(statoOrdine(id),
                  si ? (QStringList{"E", "1|E", "2|E"}) : (QStringList{"P", "1|E", "2|P", "3|E"}));
        // The answer concerns the order only; the stock on hand grows by the 3 that arrived in
        // both cases.
        EXPECT_DOUBLE_EQ(mg("MG_Q_ESI", "B"), 3);
        // Reset for the second pass, whose question again expects that no lock was requested yet.
        blocchi = 0;
    }
}

// What an arrival closing an order leaves, row by row: variants, one variant
// twice (its average cost from both), a stock row still missing, an article
// code with a quote, an accented description, decimals, an order row closed
// before and one left open.
TEST_P(RegistraArrivoTest, AnArrivalClosingAnOrderLeavesEveryRowAsBefore) {
    // A fixed time lets the check further down find the stock rows by their modification stamp.
    Clock::setFixed(QDateTime(QDate(2024, 5, 2), QTime(10, 15)));
    art({.codice = "D'1", .descrizione = "Caffè d'orzo", .rel = 2, .costo = 1.1, .codIva = 2});
    exec("UPDATE ARTICOLI SET AR_PREZZO=3.3 WHERE AR_CODICE=?", {"D'1"});
    // A row brought by barcode: written and moved under its article B.
    exec("UPDATE ARTICOLI SET AR_BARCODE='8001234' WHERE AR_CODICE='B'");
    exec("INSERT INTO MOVIMENTI_TESTATE (TV_CODPV, TV_TIPODOC, TV_CAUSALE, TV_NUMDOC, TV_DATDOC) VALUES "
         "(?, 'O', 'OR', 9, ?)",
         {kNegozio, QDateTime(QDate(2024, 4, 1), QTime())});
    const int32_t id = scalar("SELECT MAX(TV_ID) FROM MOVIMENTI_TESTATE WHERE TV_CODPV=?", {kNegozio}).toInt();
    struct RigaOrdine {
        int riga;
        const char *codice, *spec1;
        double quantita;
        const char* stato;
    } ordinate[] = {{1, "A", "ROSSO", 4, nullptr},
                    {2, "B", "", 5, nullptr},
                    {3, "D'1", "", 1, "E"},
                    {4, "A", "BLU", 2, nullptr},
                    {5, "D'1", "", 0.5, nullptr}};
    // A null stato is written as SQL Null, an open row; row 3 is already closed with E before the
    // arrival. Row 4, A in BLU, deliberately gets no stock row below, so that the registration has
    // to create it.
    for (const RigaOrdine& o : ordinate)
        exec("INSERT INTO MOVIMENTI_RIGHE (RV_CODPV, RV_ID, RV_RIGA, RV_CODART, RV_SPECIF1, RV_SPECIF2, RV_QUANTITA, "
             "RV_TIPO, RV_STATO) VALUES (?,?,?,?,?,'',?,'A',?)",
             {kNegozio, id, o.riga, QString::fromUtf8(o.codice), QString::fromUtf8(o.spec1), o.quantita,
              o.stato ? QVariant(QString::fromLatin1(o.stato)) : QVariant()});
    // Opening stock for three of the four stock rows checked at the end. B has 0 on hand, so its
    // old cost of 7.5 must weigh nothing in the new average.
    stock(kNegozio, "A", "ROSSO", "", 1, 10, 2, 2);
    stock(kNegozio, "B", "", "", 0, 5, 7.5, 7.5);
    stock(kNegozio, "D'1", "", "", 3, 2, 1.2345, 1.2);

    auto conVariante = [](RigaDocumento r, const char* spec1) {
        r.spec1 = QString::fromUtf8(spec1);
        return r;
    };
    // ROSSO comes twice, 4 and 1,5, at different costs, and B comes once by code and once by
    // barcode. These pairs show whether rows of one article are put together, both for the order
    // and for the stock.
    Arrivo a = arrivo({conVariante(riga("A", "4", "2,50"), "ROSSO"), riga("B", "2,5", "10,00"),
                       conVariante(riga("A", "1,5", "3,3333"), "ROSSO"), conVariante(riga("A", "2", "2,75"), "BLU"),
                       riga("D'1", "0,5", "1,05"), riga("S", "1", "5,00"), riga("8001234", "1", "10,00")});
    // Index 4 is the row of D'1. Its description is changed to show that the arrival keeps the
    // row's own text and not the article's.
    a.righe[4].descrizione = QString::fromUtf8("Caffè d'orzo in grani");
    a.idOrdine = id;
    a.dataOrdine = QDate(2024, 4, 1);
    // The answer is no, so an order row that arrives short is kept open for the rest.
    const RisultatoRegistrazione r = registra(a, [](const RigaDocumento&) { return false; });
    // Reset before the first assertion that can leave the test, so that a failure does not leave
    // later tests with a fixed clock.
    Clock::reset();
    ASSERT_EQ(r.esito, EsitoRegistrazione::Registrata) << r.messaggio;
    // The totals are rounded products: 1.5 x 3.3333 = 4.99995 is written as 5, while 0.5 x 1.05
    // stays 0.525. Row 7 came as barcode 8001234 and is stored under B, with the description it
    // was brought with.
    EXPECT_EQ(rows("SELECT RV_RIGA, RV_CODART, RV_SPECIF1, RV_SPECIF2, RV_DESCRIZIONE, RV_QUANTITA, RV_COSTO, "
                   "RV_PREZZO, RV_TOTSCO, RV_TIPO, RV_CODIVA, RV_UDM, RV_STATO FROM MOVIMENTI_RIGHE "
                   "WHERE RV_CODPV=? AND RV_ID=? ORDER BY RV_RIGA",
                   {kNegozio, qlonglong(r.id)}),
              (QStringList{"1|A|ROSSO||A desc|4|2.5|5|10|A|1|pz|<null>", "2|B|||B desc|2.5|10|0|25|A|2|kg|<null>",
                           "3|A|ROSSO||A desc|1.5|3.3333|5|5|A|1|pz|<null>",
                           "4|A|BLU||A desc|2|2.75|5|5.5|A|1|pz|<null>",
                           QString::fromUtf8("5|D'1|||Caffè d'orzo in grani|0.5|1.05|3.3|0.525|A|2|pz|<null>"),
                           "6|S|||S desc|1|5|0|5|A|1|pz|<null>", "7|B|||8001234 desc|1|10|0|10|A|2|kg|<null>"}));
    // B, ordered 5, came as 2,5 and as 1 by barcode: 3,5 arrived on a
    // fulfilled row of its own, 1,5 is still due.
    EXPECT_EQ(statoOrdine(id), (QStringList{"P", "1|E", "2|P", "3|E", "4|E", "5|E", "6|E"}));
    // Row 2 is cut down from 5 to the 1.5 still due, and the 3.5 that arrived goes to row 6, the
    // first number free after the five ordered rows. Together they still make the 5 ordered.
    EXPECT_EQ(rows("SELECT RV_RIGA, RV_CODART, RV_QUANTITA FROM MOVIMENTI_RIGHE WHERE RV_CODPV=? AND RV_ID=? AND "
                   "RV_RIGA IN (2, 6) ORDER BY RV_RIGA",
                   {kNegozio, id}),
              (QStringList{"2|B|1.5", "6|B|3.5"}));
    // ROSSO: 1 + 4 + 1.5 = 6.5 on hand. Its average goes from (1 x 2 + 4 x 2.5) / 5 = 2.4 to (5 x
    // 2.4 + 1.5 x 3.3333) / 6.5 = 2.6154. On order it falls from 10 to 6, by the 4 the order row
    // had due and not by the 5.5 that came.
    EXPECT_EQ(rows("SELECT MG_CODART, MG_SPECIF1, MG_SPECIF2, MG_NUMMAG, MG_Q_ESI, MG_Q_ORD, MG_Q_IMP, MG_C_MED, "
                   "MG_C_ULTIMO, MG_T_APP FROM MAGAZZINO WHERE MG_CODPV=? ORDER BY MG_CODART, MG_SPECIF1",
                   {kNegozio}),
              // A|BLU had nothing on order: closing its row leaves 0, not -2.
              (QStringList{"A|BLU||0|2|0|0|2.75|2.75|0", "A|ROSSO||0|6.5|6|<null>|2.6154|3.3333|<null>",
                           "B|||0|3.5|1.5|<null>|10|10|<null>", "D'1|||0|3.5|1.5|<null>|1.2081|1.05|<null>"}));
    // The four stock rows touched, the newly created one included, carry the program's clock and
    // not the database server's time.
    EXPECT_EQ(count("SELECT COUNT(*) FROM MAGAZZINO WHERE MG_CODPV=? AND MG_UMOD=?",
                    {kNegozio, QDateTime(QDate(2024, 5, 2), QTime(10, 15))}),
              4);
    EXPECT_EQ(locks(), 0);
}

// An order of 20 that arrives as 10 and 10, the row kept open after the
// first: the quantity on order falls by each arrival, the order reloaded
// proposes what is still due, and the second arrival closes it unasked.
// Two order rows of one article share what arrived, row by row.
TEST_P(RegistraArrivoTest, APartialArrivalCountsForTheNextOne) {
    exec("INSERT INTO MOVIMENTI_TESTATE (TV_CODPV, TV_TIPODOC, TV_CAUSALE, TV_NUMDOC, TV_DATDOC) VALUES "
         "(?, 'O', 'OR', 9, ?)",
         {kNegozio, QDateTime(QDate(2024, 4, 1), QTime())});
    const int32_t id = scalar("SELECT MAX(TV_ID) FROM MOVIMENTI_TESTATE WHERE TV_CODPV=?", {kNegozio}).toInt();
    // One order row of 20 at cost 2, total 40. The description "Riso" differs from the arrival's
    // "A desc", which shows later whose text the split row takes.
    exec("INSERT INTO MOVIMENTI_RIGHE (RV_CODPV, RV_ID, RV_RIGA, RV_CODART, RV_SPECIF1, RV_SPECIF2, RV_DESCRIZIONE, "
         "RV_QUANTITA, RV_COSTO, RV_TOTSCO, RV_TIPO, RV_CODIVA) VALUES (?,?,1,'A','','','Riso',20,2,40,'A',1)",
         {kNegozio, id});
    stock(kNegozio, "A", "", "", 0, 20);
    int domande = 0;
    // Answers no and counts the questions, so that the test can tell an order closed without
    // asking from one closed by an answer.
    const DomandaEvasione no = [&](const RigaDocumento&) {
        ++domande;
        return false;
    };
    for (const char* volta : {"first", "second"}) {
        Arrivo a = arrivo({riga("A", "10", "2")});
        a.idOrdine = id;
        ASSERT_EQ(registra(a, no).esito, EsitoRegistrazione::Registrata) << volta;
        // Reads the order back the way a following arrival would load it, after each of the two
        // registrations.
        const OrdineCaricato o = leggiOrdine(conn(), id, false, "#,##0.00");
        if (QLatin1String(volta) == QLatin1String("first")) {
            EXPECT_EQ(domande, 1);
            EXPECT_DOUBLE_EQ(mg("MG_Q_ORD", "A"), 10);
            // The split divides the row's total as well: of 20 pieces worth 40, each half keeps 10
            // worth 20. The new row 2 repeats the order's description and is fulfilled, while row
            // 1 stays open.
            EXPECT_EQ(rows("SELECT RV_RIGA, RV_QUANTITA, RV_TOTSCO, RV_DESCRIZIONE, RV_STATO FROM MOVIMENTI_RIGHE "
                           "WHERE RV_CODPV=? AND RV_ID=? ORDER BY RV_RIGA",
                           {kNegozio, id}),
                      (QStringList{"1|10|20|Riso|P", "2|10|20|Riso|E"}));
            EXPECT_EQ(o.stato, "P");
            // The fulfilled row 2 is not offered again; only the open one is loaded.
            ASSERT_EQ(o.righe.size(), 1u);
            EXPECT_EQ(o.righe[0].quantita, "10") << "the reload proposes what is still due";
        } else {
            EXPECT_EQ(domande, 1) << "the second 10 is all that was due";
            EXPECT_DOUBLE_EQ(mg("MG_Q_ORD", "A"), 0);
            // The second arrival closes row 1 as it stands. No third row is added, since nothing
            // is left over to split.
            EXPECT_EQ(statoOrdine(id), (QStringList{"E", "1|E", "2|E"}));
            EXPECT_EQ(o.stato, "E");
        }
    }
    EXPECT_DOUBLE_EQ(mg("MG_Q_ESI", "A"), 20);

    // Rows of 4 and 6 of one article and an arrival of 7: the first is
    // fulfilled, 3 of the second arrived; nothing is counted twice.
    exec("UPDATE MOVIMENTI_TESTATE SET TV_STATO=NULL WHERE TV_ID=?", {id});
    exec("DELETE FROM MOVIMENTI_RIGHE WHERE RV_ID=?", {id});
    exec("INSERT INTO MOVIMENTI_RIGHE (RV_CODPV, RV_ID, RV_RIGA, RV_CODART, RV_SPECIF1, RV_SPECIF2, RV_QUANTITA, "
         "RV_TIPO) VALUES (?,?,1,'A','','',4,'A'), (?,?,2,'A','','',6,'A')",
         {kNegozio, id, kNegozio, id});
    // The order was rewritten directly in the tables, so the quantity on order is set by hand to
    // the matching 4 + 6 = 10.
    exec("UPDATE MAGAZZINO SET MG_Q_ORD=10 WHERE MG_CODPV=? AND MG_CODART='A'", {kNegozio});
    Arrivo a = arrivo({riga("A", "7", "2")});
    a.idOrdine = id;
    ASSERT_EQ(registra(a, no).esito, EsitoRegistrazione::Registrata);
    EXPECT_DOUBLE_EQ(mg("MG_Q_ORD", "A"), 3);
    // Of the 7, row 1 takes its 4 and row 2 gets the other 3. Row 2 keeps the 3 still due and row
    // 3 records the 3 that arrived, so the order still adds up to 10.
    EXPECT_EQ(rows("SELECT RV_RIGA, RV_QUANTITA, RV_STATO FROM MOVIMENTI_RIGHE WHERE RV_CODPV=? AND RV_ID=? "
                   "ORDER BY RV_RIGA",
                   {kNegozio, id}),
              (QStringList{"1|4|E", "2|3|P", "3|3|E"}));

    // Decimals that add up to what is due fulfil the row unasked.
    exec("UPDATE MOVIMENTI_RIGHE SET RV_QUANTITA=0.8 WHERE RV_ID=? AND RV_RIGA=2", {id});
    // Remembers the count so far, because the arrivals above have already raised questions.
    const int chieste = domande;
    // In binary floating point 0.7 + 0.1 comes out slightly below 0.8, so a plain comparison would
    // find the row short and ask.
    a = arrivo({riga("A", "0,7", "2"), riga("A", "0,1", "2")});
    a.idOrdine = id;
    ASSERT_EQ(registra(a, no).esito, EsitoRegistrazione::Registrata);
    EXPECT_EQ(domande, chieste);
    EXPECT_EQ(statoOrdine(id), (QStringList{"E", "1|E", "2|E", "3|E"}));
}

// The arrival names C, which is not on the order. It is registered all the same, and the order
// keeps its Null states: the header must not turn to P just because an arrival was linked to it.
TEST_P(RegistraArrivoTest, AnOrderWithNothingFulfilledStaysAsItWas) {
    const int32_t id = ordine();
    Arrivo a = arrivo({riga("C", "1", "2")});
    a.idOrdine = id;
    ASSERT_EQ(registra(a).esito, EsitoRegistrazione::Registrata);
    EXPECT_EQ(statoOrdine(id), (QStringList{"<null>", "1|<null>", "2|<null>"}));
}

TEST_P(RegistraArrivoTest, AnExternalOrderNeverClosesThisDatabasesOrderOfTheSameId) {
    const int32_t id = ordine();
    Arrivo a = arrivo({riga("A", "4", "2")});
    a.idOrdine = id;
    // The id belongs to another archive and equals a local one only by number, so nothing may be
    // looked up or closed here through it.
    a.ordineEsterno = true;
    ASSERT_EQ(registra(a, [](const RigaDocumento&) -> bool {
                  ADD_FAILURE() << "no question for an order of another archive";
                  return true;
              }).esito,
              EsitoRegistrazione::Registrata);
    EXPECT_EQ(statoOrdine(id), (QStringList{"<null>", "1|<null>", "2|<null>"}));
    // That order is no order of this supplier's: it still has 10 due, and so
    // much stays on order.
    EXPECT_DOUBLE_EQ(mg("MG_Q_ORD", "A"), 10);
}

TEST_P(RegistraArrivoTest, AChangedArrivalMovesStockByTheDifferenceAndKeepsItsId) {
    // The first registration puts 5 of A in stock; the change below makes it 7.
    const RisultatoRegistrazione prima = registra(arrivo({riga("A", "5", "2")}));
    ASSERT_EQ(prima.esito, EsitoRegistrazione::Registrata);
    Arrivo a = arrivo({riga("A", "7", "3"), riga("B", "1", "8")});
    // Setting idModifica is what turns the registration into a change of that document.
    a.idModifica = prima.id;
    const RisultatoRegistrazione dopo = registra(a);
    ASSERT_EQ(dopo.esito, EsitoRegistrazione::Registrata) << dopo.messaggio;
    EXPECT_EQ(dopo.id, prima.id);
    // 7 and not 12: what the document had moved before, 5, is taken into account and only 2 more
    // are added.
    EXPECT_DOUBLE_EQ(mg("MG_Q_ESI", "A"), 7);
    EXPECT_DOUBLE_EQ(mg("MG_C_ULTIMO", "A"), 3);
    // The rows are replaced, not appended: the old row with 5 is gone. The single header checked
    // below confirms that the change made no second document.
    EXPECT_EQ(rows("SELECT RV_RIGA, RV_CODART, RV_QUANTITA FROM MOVIMENTI_RIGHE WHERE RV_CODPV=? ORDER BY RV_RIGA",
                   {kNegozio}),
              (QStringList{"1|A|7", "2|B|1"}));
    EXPECT_EQ(count("SELECT COUNT(*) FROM MOVIMENTI_TESTATE WHERE TV_CODPV=?", {kNegozio}), 1);

    // A change whose header was deleted meanwhile is written as a new document.
    exec("DELETE FROM MOVIMENTI_TESTATE WHERE TV_CODPV=?", {kNegozio});
    exec("DELETE FROM MOVIMENTI_RIGHE WHERE RV_CODPV=?", {kNegozio});
    // The same arrival still carries the old id, which no longer has a header; it must succeed
    // under a new id rather than fail or write rows without a header.
    const RisultatoRegistrazione nuova = registra(a);
    ASSERT_EQ(nuova.esito, EsitoRegistrazione::Registrata);
    EXPECT_NE(nuova.id, prima.id);
}

// The same while the removal is still going on: the change waits for it,
// writes a new document and leaves no row under the old id, and the stock of
// the rows that went is not taken back a second time.
TEST_P(RegistraArrivoTest, AChangeWaitingForTheRemovalOfItsArrivalWritesANewOne) {
    const RisultatoRegistrazione prima = registra(arrivo({riga("A", "5", "2")}));
    ASSERT_EQ(prima.esito, EsitoRegistrazione::Registrata);
    Arrivo a = arrivo({riga("A", "7", "3")});
    a.idModifica = prima.id;
    RisultatoRegistrazione dopo;
    // The first function removes the arrival on a second connection, and the change runs on the
    // test's own connection while that is under way.
    mentreUnAltraScrive(
        tdb(), conn(),
        [&](db::Connection& altra) {
            // The removal goes by store and id, header first and then rows. It is plain SQL and
            // touches no stock.
            const QVariantList chiave{kNegozio, static_cast<qlonglong>(prima.id)};
            EXPECT_EQ(altra.execute("DELETE FROM MOVIMENTI_TESTATE WHERE TV_CODPV=? AND TV_ID=?", chiave), 1);
            altra.execute("DELETE FROM MOVIMENTI_RIGHE WHERE RV_CODPV=? AND RV_ID=?", chiave);
        },
        [&](db::Connection& c) { dopo = registraArrivo(c, a, {}, blocca(), {}); });
    ASSERT_EQ(dopo.esito, EsitoRegistrazione::Registrata) << dopo.messaggio;
    EXPECT_NE(dopo.id, prima.id);
    // Rows left under the deleted header would belong to no document and show up nowhere but in
    // this count.
    EXPECT_EQ(righeSenzaTestata(conn()), 0);
    EXPECT_EQ(rows("SELECT RV_ID, RV_CODART, RV_QUANTITA FROM MOVIMENTI_RIGHE WHERE RV_CODPV=?", {kNegozio}),
              QStringList{QString::number(dopo.id) + "|A|7"});
    // The direct removal left the 5 in stock, and the new document adds its 7: 5 + 7 = 12. A
    // result of 7 would mean that the 5 had been taken back for rows that no longer existed.
    EXPECT_DOUBLE_EQ(mg("MG_Q_ESI", "A"), 12);
}

// The registration has to refuse while this store holds a header with id 0, and it must release
// the locks on that way out too. The one document counted afterwards is the header planted here.
TEST_P(RegistraArrivoTest, AHeaderWithIdZeroBlocksANewArrival) {
    exec("INSERT INTO MOVIMENTI_TESTATE (TV_CODPV, TV_ID, TV_CAUSALE) VALUES (?, 0, 'AQ')", {kNegozio});
    const RisultatoRegistrazione r = registra(arrivo({riga("A", "1", "1")}));
    EXPECT_EQ(r.esito, EsitoRegistrazione::Errore);
    EXPECT_EQ(r.messaggio, "Esiste un arrivo con ID 0. Impossibile proseguire.");
    EXPECT_EQ(documenti(), 1);
    EXPECT_EQ(locks(), 0);
}

TEST_P(RegistraArrivoTest, ATransferIsMarkedLoadedOnceAndRefusedWhenLoadedMeanwhile) {
    // A transfer of sender F1 with id 1. The fixture holds one of F2 with the same id, which must
    // stay unmarked; TearDown checks that.
    transfer("F1", 1, "VE");
    Arrivo a = arrivo({riga("A", "1", "1")});
    a.idTrasf = "1";
    ASSERT_EQ(registra(a).esito, EsitoRegistrazione::Registrata);
    // The header and its row are both marked C.
    EXPECT_EQ(rows("SELECT TT_STATO FROM TRANSFER_TESTATE WHERE TT_CODFOR='F1'") +
                  rows("SELECT TR_STATO FROM TRANSFER_RIGHE WHERE TR_CODFOR='F1'"),
              (QStringList{"C", "C"}));
    // The same arrival again, without idModifica, is a new document for the same transfer. It is
    // refused, and the stock stays at 1 instead of going to 2.
    const RisultatoRegistrazione r = registra(a);
    EXPECT_EQ(r.esito, EsitoRegistrazione::Errore);
    EXPECT_EQ(r.messaggio, QString::fromUtf8("Il documento di trasferimento risulta già caricato"));
    EXPECT_DOUBLE_EQ(mg("MG_Q_ESI", "A"), 1);
    // The id reaches the registration as text. A value that is not purely an integer must be
    // refused, not cut to its first digits or passed into the SQL.
    a.idTrasf = "1 OR 1=1";
    EXPECT_EQ(registra(a).esito, EsitoRegistrazione::Errore) << "a transfer id is an integer";
}

TEST_P(RegistraArrivoTest, AFailureAtAnyStepLeavesNothingWritten) {
    // These are the step names the registration reports to its failure hook. The loop fails it at
    // each in turn, from the header to the transfer, and expects the database to look as it did
    // before.
    for (const char* passo : {"testata", "riga", "magazzino", "ordine", "trasferimento"}) {
        exec("DELETE FROM MOVIMENTI_RIGHE WHERE RV_CODPV=?", {kNegozio});
        exec("DELETE FROM MOVIMENTI_TESTATE WHERE TV_CODPV=?", {kNegozio});
        exec("DELETE FROM MAGAZZINO WHERE MG_CODPV=?", {kNegozio});
        // Only the transfer of F1 is renewed for each step; that of F2 belongs to the data checked
        // by TearDown.
        exec("DELETE FROM TRANSFER_RIGHE WHERE TR_CODFOR='F1'");
        exec("DELETE FROM TRANSFER_TESTATE WHERE TT_CODFOR='F1'");
        transfer("F1", 1, "VE");
        const int32_t id = ordine();
        // The count includes the order just written, its header and two rows, so it is compared
        // with this value and not with 0.
        const int prima = documenti();
        // Order and transfer are both attached and the order arrives in full, so all five steps
        // are reached and no question is needed.
        Arrivo a = arrivo({riga("A", "10", "2"), riga("B", "5", "8")});
        a.idOrdine = id;
        a.idTrasf = "1";
        // A step such as "riga" is reported more than once per registration; the counter makes the
        // failure strike only the first time.
        int colpi = 0;
        const RisultatoRegistrazione r = registra(a, {}, [&](const char* p) {
            if (QByteArray(p) == passo && ++colpi == 1) throw RuntimeError(3021, QStringLiteral("guasto"));
        });
        EXPECT_EQ(r.esito, EsitoRegistrazione::Errore) << passo;
        // The exception does not leave registraArrivo: its number and text come back in the
        // message, followed by the operation that failed.
        EXPECT_EQ(r.messaggio, "Errore 3021: guasto - salvataggio ordine fornitore") << passo;
        EXPECT_EQ(documenti(), prima) << passo;
        // Nothing on hand, 10 still on order: the stock changes were rolled back together with the
        // document.
        EXPECT_DOUBLE_EQ(mg("MG_Q_ESI", "A"), 0) << passo;
        EXPECT_DOUBLE_EQ(mg("MG_Q_ORD", "A"), 10) << passo;
        EXPECT_EQ(statoOrdine(id), (QStringList{"<null>", "1|<null>", "2|<null>"})) << passo;
        EXPECT_EQ(rows("SELECT TT_STATO FROM TRANSFER_TESTATE WHERE TT_CODFOR='F1'"), QStringList{"<null>"}) << passo;
        EXPECT_EQ(locks(), 0) << passo;
        // Pressing the key again writes one document.
        ASSERT_EQ(registra(a).esito, EsitoRegistrazione::Registrata) << passo;
        // One arrival only, so the failed attempt left neither a document nor a mark on the
        // transfer that would have stopped the second try.
        EXPECT_EQ(count("SELECT COUNT(*) FROM MOVIMENTI_TESTATE WHERE TV_CAUSALE='AQ' AND TV_CODPV=?", {kNegozio}), 1);
        EXPECT_DOUBLE_EQ(mg("MG_Q_ESI", "A"), 10) << passo;
    }
}

TEST_P(RegistraArrivoTest, TwoWorkstationsRegisteringOneTransferLoadItOnce) {
    transfer("F1", 1, "VE");
    // Raised so that a workstation waits for the other instead of failing on a short lock timeout;
    // it is set to 200 again once both threads have ended.
    db::Connection::setLockWaitMs(10000);
    // One process plays both workstations, so a mutex stands for the four
    // tables' locks: held from the lock to the end of the registration.
    std::mutex tabelle;
    // Atomic because both threads update them. They are compared on the main thread after the
    // joins, where a failed check is reported plainly.
    std::atomic<int> pronte{0}, registrate{0}, rifiutate{0}, errori{0};
    // Built before the threads start, because the totals are worked out on the fixture's
    // connection. The threads share the arrival and only read it.
    Arrivo a = arrivo({riga("A", "3", "2")});
    a.idTrasf = "1";
    auto postazione = [&] {
        try {
            // Each thread opens a connection of its own, as two workstations would.
            auto c = tdb().connect();
            // The counter is a simple barrier: neither thread goes on until both are connected, so
            // that the two registrations really compete.
            ++pronte;
            while (pronte < 2) std::this_thread::yield();
            // Records whether the lock function was reached. A registration that ended before it
            // never took the mutex and must not unlock it.
            bool preso = false;
            const RisultatoRegistrazione r = registraArrivo(*c, a, {}, [&](db::Connection&, const QString&) {
                // Taken inside the registration and released after it has returned, on the same
                // thread, as a mutex requires. The second thread thus looks at the transfer only
                // when the first has finished with it.
                tabelle.lock();
                return preso = true;
            });
            if (preso) tabelle.unlock();
            if (r.esito == EsitoRegistrazione::Registrata) ++registrate;
            else if (r.messaggio.contains("trasferimento")) ++rifiutate;
            else ++errori;
        } catch (...) {
            ++errori;
        }
    };
    std::thread uno(postazione), due(postazione);
    uno.join();
    due.join();
    db::Connection::setLockWaitMs(200);
    EXPECT_EQ(errori, 0);
    EXPECT_EQ(registrate, 1);
    EXPECT_EQ(rifiutate, 1);
    // 3 and not 6: the refused registration moved no stock.
    EXPECT_DOUBLE_EQ(mg("MG_Q_ESI", "A"), 3);
    EXPECT_EQ(count("SELECT COUNT(*) FROM MOVIMENTI_TESTATE WHERE TV_CAUSALE='AQ' AND TV_CODPV=?", {kNegozio}), 1);
}

TEST_P(RegistraArrivoTest, ATillSellingMeanwhileWaitsForTheRegistrationAndBothLand) {
    stock(kNegozio, "A", "", "", 10);
    stock(kNegozio, "B", "", "", 10);
    db::Connection::setLockWaitMs(10000);
    // dentro says that the arrival's transaction is open, venduto that the sale succeeded, finito
    // that the till's thread is through, with or without an error.
    std::atomic<bool> dentro{false}, venduto{false}, finito{false};
    std::atomic<int> errori{0};
    // Taken before the till starts, so that a wait reported later can be told from those counted
    // before.
    const int attesePrima = attesaSegnalate();
    // A connection of its own for watching the till, since the fixture's one is in the middle of
    // the registration.
    const auto osservatore = tdb().connect();
    std::thread cassa([&] {
        try {
            auto c = tdb().connect();
            // Makes this connection's waits visible to the observer before the sale is attempted.
            segnalaAttesa(*c);
            while (!dentro) std::this_thread::yield();
            // The sale of B while the arrival's transaction is open.
            AggiornaMagazzino(*c, tipomagazzino::Esistenza, "B", "", "", -1);
            venduto = true;
        } catch (...) {
            ++errori;
        }
        // Set after the catch as well, so that the arrival does not go on waiting for a till that
        // has failed.
        finito = true;
    });
    // The hook runs inside the registration. At the first "magazzino" step it lets the till start;
    // at later ones dentro is already set and it returns at once.
    const RisultatoRegistrazione r = registra(arrivo({riga("A", "4", "2"), riga("A", "1", "2")}), {}, [&](const char* p) {
        if (QByteArray(p) != "magazzino" || dentro) return;
        dentro = true;
        // On with the arrival once the till waits on it (or is through).
        attendeUnAltro(*osservatore, finito, attesePrima);
    });
    cassa.join();
    db::Connection::setLockWaitMs(200);
    EXPECT_EQ(r.esito, EsitoRegistrazione::Registrata) << r.messaggio;
    EXPECT_EQ(errori, 0);
    EXPECT_TRUE(venduto);
    // 10 + 4 + 1 for A, and 10 - 1 for B below: neither side overwrote the other's change.
    EXPECT_DOUBLE_EQ(mg("MG_Q_ESI", "A"), 15);
    EXPECT_DOUBLE_EQ(mg("MG_Q_ESI", "B"), 9);
}

// A supplier whose card holds no address: the header's address columns are
// empty texts, never Null, on both engines.
TEST_P(RegistraArrivoTest, ASupplierWithoutAddressGivesEmptyTextsNotNull) {
    // The name and address columns are left out of the insert, so the card holds whatever the
    // table gives by default, and the header must still get texts.
    exec("INSERT INTO CLIFOR (CF_CODPV, CF_CODICE, CF_COGNOME, CF_ISFOR, CF_ISCLI) VALUES (?, 'F3', 'VERDI SRL', 1, 0)",
         {kNegozio});
    Arrivo a = arrivo({riga("A", "1", "2")});
    a.chiaveFornitore = kNegozio + "|F3";
    const RisultatoRegistrazione r = registra(a);
    ASSERT_EQ(r.esito, EsitoRegistrazione::Registrata) << r.messaggio;
    // Eight columns with only the surname filled leave seven bars and nothing between them; a Null
    // would read as <null>.
    EXPECT_EQ(rows("SELECT TV_COGNOME, TV_NOME, TV_INDIRIZZO, TV_CAP, TV_CITTA, TV_PROVINCIA, TV_NAZIONE, TV_CF_PIVA "
                   "FROM MOVIMENTI_TESTATE WHERE TV_CODPV=? AND TV_ID=?",
                   {kNegozio, qlonglong(r.id)}),
              QStringList{"VERDI SRL|||||||"});
}

// Rows brought as barcodes (a terminal's list, a file) are written and
// moved under their article, with the variants the barcode names; the
// change of the arrival moves back what they moved.
TEST_P(RegistraArrivoTest, RowsNamedByABarcodeGoUnderTheirArticle) {
    // The fixture calls this function twice with the same rows, first with id 0 for a new document
    // and then with the id returned, for a change of it. Equal stock after both rounds shows that
    // the change first took back what the rows had moved.
    registraCodiciRiga(0, [this](std::vector<RigaDocumento> righe, int64_t idModifica) {
        Arrivo a = arrivo(std::move(righe));
        a.idModifica = idModifica;
        const RisultatoRegistrazione esito = registra(a);
        // EXPECT and not ASSERT, because an ASSERT can only be used in a function returning void.
        // The fixture stops on its own if the id returned is not positive.
        EXPECT_EQ(esito.esito, EsitoRegistrazione::Registrata) << esito.messaggio;
        return esito.id;
    });
}

// An order row is fulfilled by the arrival of its article scanned by its
// barcode.
TEST_P(RegistraArrivoTest, AnOrderRowIsFulfilledByItsArticleArrivingAsABarcode) {
    // The order row says A and the arrival row says 800900; only the article behind the barcode
    // links the two.
    exec("UPDATE ARTICOLI SET AR_BARCODE='800900' WHERE AR_CODICE='A'");
    const int32_t id = ordine();
    Arrivo a = arrivo({riga("800900", "10", "2"), riga("B", "5", "8")});
    a.idOrdine = id;
    a.dataOrdine = QDate(2024, 4, 1);
    // The answer no would keep a short row open, so the closed rows below can only come from
    // quantities that match in full.
    const RisultatoRegistrazione r = registra(a, [](const RigaDocumento&) { return false; });
    ASSERT_EQ(r.esito, EsitoRegistrazione::Registrata) << r.messaggio;
    EXPECT_EQ(statoOrdine(id), (QStringList{"E", "1|E", "2|E"}));
    // The quantity on order falls under A, where the order had put it, and the stock grows there
    // too.
    EXPECT_DOUBLE_EQ(mg("MG_Q_ORD", "A"), 0);
    EXPECT_DOUBLE_EQ(mg("MG_Q_ESI", "A"), 10);
}

// The quantity on order is what this store's open supplier orders still have
// due, after every path an order and its arrivals take (arrivals with and
// without the order, a changed arrival, the order saved again or deleted),
// and never below zero.
TEST_P(RegistraArrivoTest, TheQuantityOnOrderIsWhatOpenOrdersStillHaveDue) {
    // A second supplier, for the path in which the same article arrives from somebody other than
    // the one it was ordered from.
    exec("INSERT INTO CLIFOR (CF_CODPV, CF_CODICE, CF_COGNOME, CF_NOME, CF_ISFOR, CF_ISCLI) VALUES "
         "(?, 'F2', 'VERDI SRL', '', 1, 0)",
         {kNegozio});
    if (count("SELECT COUNT(*) FROM NUMERATORI") == 0) exec("INSERT INTO NUMERATORI (NUMFAT) VALUES (0)");
    // Works out from the order rows themselves what is still due for A, as a second opinion on
    // MG_Q_ORD. The test for Null is needed because in SQL a comparison of Null with 'E' is not
    // true, and rows not yet touched would drop out of the sum.
    const auto dovuto = [this] {
        return scalar("SELECT COALESCE(SUM(R.RV_QUANTITA),0) FROM MOVIMENTI_RIGHE R INNER JOIN MOVIMENTI_TESTATE T "
                      "ON T.TV_CODPV=R.RV_CODPV AND T.TV_ID=R.RV_ID WHERE T.TV_CODPV=? AND T.TV_TIPODOC='O' AND "
                      "R.RV_CODART='A' AND (R.RV_STATO IS NULL OR R.RV_STATO<>'E')",
                      {kNegozio})
            .toDouble();
    };
    // Shared by the steps: an order step stores its id here for the arrivals, the changes and the
    // deletion that follow, so each path has to begin with an order.
    int64_t idOrdine = 0, idArrivo = 0;
    int domande = 0;
    using Passo = std::function<void()>;
    const auto ordina = [&](const char* q) -> Passo {
        // The step runs long after ordina has returned, so q, a parameter, is captured by value;
        // the test's own variables outlive the steps and go by reference.
        return [&, q] {
            const auto r = ordini::salvaOrdine(
                conn(), {ordini::TipoOrdine::Fornitore, {}, QDate(2024, 4, 1), kNegozio + "|F1",
                         {{riga("A", q, "2,00"), false}}, "0"});
            ASSERT_EQ(r.esito, ordini::EsitoOrdine::Fatto) << r.messaggio;
            idOrdine = r.id;
        };
    };
    // What arrives: from the supplier, with the order loaded or not, the
    // answer to "less than ordered" (every question is counted).
    const auto arriva = [&](const char* fornitore, const char* q, bool dallOrdine, bool si = false) -> Passo {
        return [&, fornitore, q, dallOrdine, si] {
            Arrivo a = arrivo({riga("A", q, "2")});
            a.chiaveFornitore = kNegozio + "|" + fornitore;
            // Without the order the arrival carries no link to it, and yet the quantity on order
            // is expected to fall if the supplier is the same.
            if (dallOrdine) {
                a.idOrdine = static_cast<int32_t>(idOrdine);
                a.dataOrdine = QDate(2024, 4, 1);
            }
            // Counting the questions shows where a path closed an order row silently and where it
            // had to ask.
            const auto r = registra(a, [&](const RigaDocumento&) {
                ++domande;
                return si;
            });
            ASSERT_EQ(r.esito, EsitoRegistrazione::Registrata) << r.messaggio;
            idArrivo = r.id;
        };
    };
    // The last arrival changed, as "modifica arrivo" loads it: no order.
    const auto cambia = [&](const char* q) -> Passo {
        // Works on the arrival registered last, through idArrivo, and sends a full new set of
        // rows.
        return [&, q] {
            Arrivo a = arrivo({riga("A", q, "2")});
            a.idModifica = idArrivo;
            ASSERT_EQ(registra(a).esito, EsitoRegistrazione::Registrata);
        };
    };
    // The order as the orders window loads it, its open row changed, saved.
    const auto riordina = [&](const char* q) -> Passo {
        // Goes through loading and saving as a user would. The loaded data, party and rows are
        // handed back unchanged except for the quantity of the first row.
        return [&, q] {
            const auto o = ordini::caricaOrdine(conn(), ordini::TipoOrdine::Fornitore, idOrdine);
            ASSERT_TRUE(o.has_value());
            ordini::Ordine n{ordini::TipoOrdine::Fornitore, QString::number(idOrdine), o->data, o->chiaveParte,
                             o->righe, "0"};
            n.righe[0].quantita = q;
            ASSERT_EQ(ordini::salvaOrdine(conn(), n).esito, ordini::EsitoOrdine::Fatto);
        };
    };
    const Passo elimina = [&] {
        ASSERT_EQ(ordini::eliminaOrdine(conn(), ordini::TipoOrdine::Fornitore, idOrdine).esito,
                  ordini::EsitoOrdine::Fatto);
    };
    // One step of a path and the quantity that must be on order for A once it has run.
    struct Tappa {
        const char* nome;
        Passo passo;
        double ordinato;
    };
    // In the fourth path 10 ordered less 4 arrived leaves 6; raising the arrival to 5 leaves 5,
    // while lowering it to 3 does not put the 2 back on order. In the third, 4 without the order
    // leave 6, then 3 through it answered with yes close the row, so 0 remain and one question was
    // asked.
    const struct {
        const char* nome;
        std::vector<Tappa> tappe;
        int domande;
    } percorsi[] = {
        {"the whole order arrives without it, then the order is deleted",
         {{"order 20", ordina("20"), 20}, {"20 arrive", arriva("F1", "20", false), 0}, {"deleted", elimina, 0}},
         0},
        {"part arrives without the order, the rest through it",
         {{"order 10", ordina("10"), 10},
          {"4 arrive", arriva("F1", "4", false), 6},
          {"6 through the order", arriva("F1", "6", true), 0}},
         0},
        {"less arrives through the order, and the row is closed",
         {{"order 10", ordina("10"), 10},
          {"4 arrive", arriva("F1", "4", false), 6},
          {"3 through the order, yes", arriva("F1", "3", true, true), 0}},
         1},
        {"an arrival from the order changed up and down",
         {{"order 10", ordina("10"), 10},
          {"4 through the order, no", arriva("F1", "4", true), 6},
          {"changed to 5", cambia("5"), 5},
          {"changed to 3", cambia("3"), 5},
          {"deleted", elimina, 0}},
         1},
        {"the order saved again after part arrived",
         {{"order 10", ordina("10"), 10},
          {"4 through the order, no", arriva("F1", "4", true), 6},
          {"what is due set to 2", riordina("2"), 2},
          {"deleted", elimina, 0}},
         1},
        {"another supplier's goods leave the order open",
         {{"order 10", ordina("10"), 10}, {"4 from F2", arriva("F2", "4", false), 10}, {"deleted", elimina, 0}},
         0},
    };
    for (const auto& p : percorsi) {
        SCOPED_TRACE(p.nome);
        // Orders, arrivals and stock all go, so that each path starts with nothing on order.
        exec("DELETE FROM MOVIMENTI_RIGHE WHERE RV_CODPV=?", {kNegozio});
        exec("DELETE FROM MOVIMENTI_TESTATE WHERE TV_CODPV=?", {kNegozio});
        exec("DELETE FROM MAGAZZINO WHERE MG_CODPV=?", {kNegozio});
        domande = 0;
        for (const Tappa& t : p.tappe) {
            t.passo();
            // A failed ASSERT inside a step ends only that step's function; without this check the
            // path would go on with an id that was never set.
            ASSERT_FALSE(HasFatalFailure()) << t.nome;
            // The stock figure and the sum over the open order rows are checked against the same
            // number, so that both drifting apart and drifting together are noticed.
            EXPECT_DOUBLE_EQ(mg("MG_Q_ORD", "A"), t.ordinato) << t.nome;
            EXPECT_DOUBLE_EQ(dovuto(), t.ordinato) << t.nome;
        }
        EXPECT_EQ(domande, p.domande);
    }

    // A quantity on order already below what is due (an older program's
    // arrival) goes no lower than zero when the order goes.
    ordina("10")();
    // Brings the stock figure to 3 while the order still has 10 due. Deleting the order would take
    // it to -7, and it must stop at 0.
    exec("UPDATE MAGAZZINO SET MG_Q_ORD=3 WHERE MG_CODPV=? AND MG_CODART='A'", {kNegozio});
    elimina();
    EXPECT_DOUBLE_EQ(mg("MG_Q_ORD", "A"), 0);
}

// Runs each TEST_P of this suite on both engines; the tests that behave differently ask the
// connection which engine it is.
BN_ON_BOTH_ENGINES(RegistraArrivoTest);

} // namespace
} // namespace bn::test
