// The registration of load/unload documents on both engines: a customer
// delivery note numbered from the counter, reopened and registered again
// unchanged, a supplier reason on another warehouse, a reason moving goods
// between two warehouses, a transfer closed, the checks, a failure at each
// step, and two workstations numbering delivery notes at once.
#include "warehouse/RegistraMovimento.h"

#include "base/VbFormat.h"
#include "tests/support/ScritturaConcorrente.h"
#include "tests/support/TestClock.h"
#include "tests/warehouse/RegistraArrivoFixture.h"

#include <atomic>
#include <mutex>
#include <thread>

namespace bn::test {
namespace {

// Fixture for registering load/unload documents against a real database. It builds on
// RegistraDocumentiTest, seeding one article, three reasons and the delivery note counter, and
// gives each test ready documents to alter before handing them to registra(). The tests then read
// the tables back, since the returned result alone would not show a wrong stock move, a leftover
// row or a number taken twice.
class RegistraMovimentoTest : public RegistraDocumentiTest {
protected:
    void SetUp() override {
        RegistraDocumentiTest::SetUp();
        // A skip or fatal failure in the base only leaves the base's own SetUp, so without this
        // return the inserts below would run on a database that may not be there.
        if (IsSkipped() || HasFatalFailure()) return;
        // Two sale units make one stock unit.
        art({.codice = "A", .descrizione = "Maglia", .rel = 2, .costo = 2, .codIva = 1});
        // Ten stock units in warehouse 0 at an average cost of 3. The article's own cost is 2, so
        // a row written with cost 3 shows that the average was used.
        stock(kNegozio, "A", "", "", 10, 0, 3, 3);
        // The three reasons differ in direction and warehouse: DC takes goods from warehouse 0, CF
        // loads warehouse 2, and TM names both a loading warehouse (2) and an unloading one (1).
        causale("DC", "Vendita con DDT", -1, "C", true, "D", 0, 0);
        causale("CF", "Carico da fornitore", 1, "F", false, "", 2, 0);
        causale("TM", "Trasferimento tra magazzini", 1, "N", false, "", 2, 1);
        exec("DELETE FROM NUMERATORI");
        // The counter holds the last number given, not the next one: from 41 the first delivery
        // note must get 42.
        exec("INSERT INTO NUMERATORI (NUMDDT) VALUES (41)");
    }
    // Sets only the factor for the quantity on hand (CA_M_Q_ESI) and leaves the other three at 0.
    // A test that needs them must insert its own reason, as the row-by-row test does with TC.
    void causale(const QString& codice, const QString& des, int esi, const QString& cliFor, bool documento,
                 const QString& tipoDoc, int carico, int scarico) {
        exec("INSERT INTO CAUSALIMAGAZZINO (CA_CODICE, CA_DESCRIZIONE, CA_M_Q_ESI, CA_M_Q_EST, CA_M_Q_SCA, CA_M_Q_VIS, "
             "CA_SISTEMA, CA_CLIFOR, CA_DOCUMENTO, CA_TIPODOC, CA_MAGCARICO, CA_MAGSCARICO) "
             "VALUES (?,?,?,0,0,0,0,?,?,?,?,?)",
             {codice, des, esi, cliFor, documento ? 1 : 0, tipoDoc, carico, scarico});
        if (isSqlite()) return;
        // On the other engine the flag is written a second time, bound as a bool instead of the 0
        // or 1 used in the insert.
        exec("UPDATE CAUSALIMAGAZZINO SET CA_DOCUMENTO=? WHERE CA_CODICE=?", {documento, codice});
    }
    // A customer's note for 4 sale units at 12,20 with VAT inside: 4 x 12.20 = 48.80, of which
    // 48.80 x 22 / 122 = 8.80 is VAT. With two sale units to a stock unit it takes 2 from the
    // stock.
    Movimento ddtCliente() {
        Movimento m;
        m.causale = "DC";
        m.desCausale = "Vendita con DDT";
        m.conControparte = true;
        m.chiaveCliFor = kNegozio + "|C1";
        m.conDocumento = true;
        m.tipoDoc = "DDT";
        m.numDoc = "42";
        m.dataDoc = QDate(2024, 5, 2);
        m.udmAcquisto = false;
        // Asks for a number from the counter. The "42" above is only what the document carries in;
        // the two-workstation test hands the same text to both and still expects two numbers.
        m.numeraDDT = true;
        righe(m, {{"A", "Maglia", {}, {}, "4", "12,20", {}, {}}}, Importi::IvaInclusa);
        return m;
    }
    // A supplier's invoice for 3 units at 10,00 net: 30 of goods, 6.60 of VAT and 36.60 in all. It
    // takes no number from the counter.
    Movimento caricoFornitore() {
        Movimento m;
        m.causale = "CF";
        m.desCausale = "Carico da fornitore";
        m.conControparte = true;
        m.chiaveCliFor = kNegozio + "|F1";
        m.conDocumento = true;
        m.tipoDoc = "Fattura";
        m.numDoc = "7";
        m.dataDoc = QDate(2024, 5, 2);
        // The quantity is already in stock units, so 3 loads 3 and is not divided by the article's
        // ratio of 2.
        m.udmAcquisto = true;
        righe(m, {{"A", "Maglia", {}, {}, "3", "10,00", {}, {}}});
        return m;
    }
    // Replaces the rows and recomputes the totals together. Assigning m.righe directly would leave
    // the totals of the old rows in the document, so tests that want a valid document change rows
    // through here.
    void righe(Movimento& m, std::vector<RigaDocumento> r, Importi importi = Importi::Netti) {
        m.righe = std::move(r);
        m.totali = totali(m.righe, importi);
    }
    // Registers on the test's own connection with the fixture's lock callback. The optional hook g
    // is called with the name of each step, and a test makes that step fail by throwing from it.
    RisultatoMovimento registra(const Movimento& m, const GuastoRegistrazione& g = {}) {
        return registraMovimento(conn(), m, blocca(), g);
    }
    int numDDT() { return count("SELECT NUMDDT FROM NUMERATORI"); }
};

TEST_P(RegistraMovimentoTest, ACustomerDeliveryNoteTakesTheNextNumberAndReopenedKeepsIt) {
    const RisultatoMovimento r = registra(ddtCliente());
    ASSERT_EQ(r.esito, EsitoRegistrazione::Registrata) << r.messaggio;
    EXPECT_EQ(r.numeroDDT, 42);
    EXPECT_TRUE(r.stampaDDT);
    EXPECT_EQ(numDDT(), 42);
    // Both the goods total and the document total are 48.8 because the price includes VAT: the 8.8
    // is taken out of the amount, not added to it. Only the first VAT slot is filled, and the next
    // one stays at code 0.
    EXPECT_EQ(rows("SELECT TV_TIPODOC, TV_NUMDOC, TV_CAUSALE, TV_DESCAU, TV_CF_CODPV, TV_CLIENTE, TV_COGNOME, TV_NOME, "
                   "TV_TOTMERCE, TV_TOTALEDOCUMENTO, TV_CODIVA0, TV_TOTAL0, TV_TOTIVA0, TV_CODIVA1 FROM "
                   "MOVIMENTI_TESTATE WHERE TV_CODPV=? AND TV_ID=?",
                   {kNegozio, qlonglong(r.id)}),
              QStringList{"D|42|DC|Vendita con DDT|NEG1|C1|BIANCHI|ANNA|48.8|48.8|1|48.8|8.8|0"})
        << "a customer's prices hold their VAT";
    // The customer's price, and the average cost per stock unit.
    EXPECT_EQ(rows("SELECT RV_RIGA, RV_QUANTITA, RV_COSTO, RV_PREZZO, RV_TOTSCO, RV_UDM FROM MOVIMENTI_RIGHE "
                   "WHERE RV_ID=?",
                   {qlonglong(r.id)}),
              QStringList{"1|4|3|12.2|48.8|pz"});
    EXPECT_DOUBLE_EQ(mg("MG_Q_ESI", "A"), 8) << "four sale units are two stock units";

    // The copy still has numeraDDT set, so this also checks that reopening a document wins over
    // the request for a new number.
    Movimento m = ddtCliente();
    m.idModifica = r.id;
    const RisultatoMovimento di = registra(m);
    ASSERT_EQ(di.esito, EsitoRegistrazione::Registrata) << di.messaggio;
    // A changed document is written again under a new id and the old one is removed, so an id kept
    // from before the change no longer finds it.
    EXPECT_NE(di.id, r.id);
    // Zero tells the caller that no number was taken from the counter; the document keeps its 42.
    EXPECT_EQ(di.numeroDDT, 0);
    EXPECT_EQ(numDDT(), 42);
    EXPECT_EQ(rows("SELECT TV_NUMDOC FROM MOVIMENTI_TESTATE WHERE TV_CODPV=?", {kNegozio}), QStringList{"42"});
    // The old row gives back 2 stock units and the new one takes 2 again: 8 + 2 - 2 = 8. Without
    // the first step the stock would read 6.
    EXPECT_DOUBLE_EQ(mg("MG_Q_ESI", "A"), 8);
    EXPECT_EQ(count("SELECT COUNT(*) FROM MOVIMENTI_RIGHE WHERE RV_CODPV=?", {kNegozio}), 1);
    EXPECT_EQ(locks(), 0);
}

// Another workstation adds a row to the document while it is registered
// again: the old document goes whole and no row stays without its header.
TEST_P(RegistraMovimentoTest, ARowAddedMeanwhileGoesWithTheOldDocument) {
    const RisultatoMovimento r = registra(caricoFornitore());
    ASSERT_EQ(r.esito, EsitoRegistrazione::Registrata) << r.messaggio;
    Movimento m = caricoFornitore();
    m.idModifica = r.id;
    RisultatoMovimento di;
    // The first lambda writes on the other workstation's connection, the second registers the
    // change on its own. The result comes out through di, captured by reference, and is checked
    // once both have ended.
    mentreUnAltraScrive(
        tdb(), conn(),
        [&](db::Connection& altra) { EXPECT_TRUE(aggiungeRigaSenzaConfermare(altra, kNegozio, r.id, "A")); },
        [&](db::Connection& c) { di = registraMovimento(c, m, blocca(), {}); });
    ASSERT_EQ(di.esito, EsitoRegistrazione::Registrata) << di.messaggio;
    EXPECT_EQ(righeSenzaTestata(conn()), 0);
    // One row is left, under the new id and with the quantity of the change. The other
    // workstation's row is not carried over to the new document.
    EXPECT_EQ(rows("SELECT RV_ID, RV_QUANTITA FROM MOVIMENTI_RIGHE WHERE RV_CODPV=?", {kNegozio}),
              QStringList{QString::number(di.id) + "|3"});
}

TEST_P(RegistraMovimentoTest, ASupplierReasonLoadsItsWarehouseAndAddsTheVat) {
    const RisultatoMovimento r = registra(caricoFornitore());
    ASSERT_EQ(r.esito, EsitoRegistrazione::Registrata) << r.messaggio;
    EXPECT_FALSE(r.stampaDDT);
    EXPECT_EQ(numDDT(), 41);
    // VAT is added on top of net prices here: 3 x 10 = 30, 30 x 0.22 = 6.6, together 36.6. The
    // type "Fattura" is stored as the letter F.
    EXPECT_EQ(rows("SELECT TV_TIPODOC, TV_NUMDOC, TV_TOTMERCE, TV_TOTIVA0, TV_TOTALEDOCUMENTO FROM MOVIMENTI_TESTATE "
                   "WHERE TV_ID=?",
                   {qlonglong(r.id)}),
              QStringList{"F|7|30|6.6|36.6"});
    // On a supplier's document the row's cost is the price paid, 10, where the customer's note
    // stores the average cost of 3.
    EXPECT_EQ(rows("SELECT RV_COSTO, RV_PREZZO FROM MOVIMENTI_RIGHE WHERE RV_ID=?", {qlonglong(r.id)}),
              QStringList{"10|10"});
    // Warehouse 2 had no stock row for this article, so the load must also create it; warehouse 0
    // keeps its 10.
    EXPECT_DOUBLE_EQ(mg("MG_Q_ESI", "A", 2), 3);
    EXPECT_DOUBLE_EQ(mg("MG_Q_ESI", "A", 0), 10);

    // Changed, it moves back on the warehouse it moved on, not on 0.
    Movimento m = caricoFornitore();
    m.idModifica = r.id;
    righe(m, {{"A", "Maglia", {}, {}, "5", "10,00", {}, {}}});
    ASSERT_EQ(registra(m).esito, EsitoRegistrazione::Registrata);
    // 3 - 3 + 5 = 5. Had the old quantity been moved back on warehouse 0, this would read 8 and
    // warehouse 0 would read 7.
    EXPECT_DOUBLE_EQ(mg("MG_Q_ESI", "A", 2), 5);
    EXPECT_DOUBLE_EQ(mg("MG_Q_ESI", "A", 0), 10);
}

TEST_P(RegistraMovimentoTest, AReasonWithBothWarehousesMovesTheGoodsBetweenThem) {
    // Starts from the supplier's load and strips counterpart and document, which TM asks for
    // neither of, so the 3 units at 10,00 stay as the goods to move.
    Movimento m = caricoFornitore();
    m.causale = "TM";
    m.conControparte = false;
    m.chiaveCliFor.clear();
    m.conDocumento = false;
    m.tipoDoc.clear();
    m.numDoc.clear();
    // The last argument is the warehouse: 6 units in warehouse 1, the one TM unloads.
    stock(kNegozio, "A", "", "", 6, 0, 0, 0, 1);
    const RisultatoMovimento r = registra(m);
    ASSERT_EQ(r.esito, EsitoRegistrazione::Registrata) << r.messaggio;
    // The same 3 units enter warehouse 2 and leave warehouse 1, where 6 - 3 = 3 remain.
    EXPECT_DOUBLE_EQ(mg("MG_Q_ESI", "A", 2), 3);
    EXPECT_DOUBLE_EQ(mg("MG_Q_ESI", "A", 1), 3);
    // With no document the type is null, and with no counterpart both parts of its key are empty
    // strings while the surname is null. Queries on these columns have to tell the two apart.
    EXPECT_EQ(rows("SELECT TV_TIPODOC, TV_CF_CODPV, TV_CLIENTE, TV_COGNOME FROM MOVIMENTI_TESTATE WHERE TV_ID=?",
                   {qlonglong(r.id)}),
              QStringList{"<null>|||<null>"});
}

// The transfer belongs to supplier F1, the same counterpart as the document's, and is named in the
// document by its id. Registering the load must mark both its header and its rows with C.
TEST_P(RegistraMovimentoTest, ALoadedTransferIsClosedOnce) {
    transfer("F1", 1, "TP");
    Movimento m = caricoFornitore();
    m.idTrasf = "1";
    ASSERT_EQ(registra(m).esito, EsitoRegistrazione::Registrata);
    EXPECT_EQ(rows("SELECT TT_STATO FROM TRANSFER_TESTATE WHERE TT_CODFOR='F1'") +
                  rows("SELECT TR_STATO FROM TRANSFER_RIGHE WHERE TR_CODFOR='F1'"),
              (QStringList{"C", "C"}));
    // The same document again, as a new one, finds the transfer already closed and fails as a
    // whole. The stock stays at 3; a load that went through before the refusal would leave 6.
    EXPECT_EQ(registra(m).esito, EsitoRegistrazione::Errore) << "registered meanwhile elsewhere";
    EXPECT_DOUBLE_EQ(mg("MG_Q_ESI", "A", 2), 3);
}

TEST_P(RegistraMovimentoTest, ChecksAndTheIdZeroProbeWriteNothing) {
    struct Caso {
        // Each case spoils one thing in a valid customer's note, so the message can only come from
        // that one check.
        std::function<void(Movimento&)> cambia;
        const char* messaggio;
        const char* campo;
    };
    const std::vector<Caso> casi = {
        {[](Movimento& m) { m.chiaveCliFor.clear(); }, "Indicare il cliente/fornitore", "cbCliFor"},
        {[](Movimento& m) { m.causale.clear(); }, "Indicare il tipo di movimento", "cbTipoMovimento"},
        {[](Movimento& m) { m.tipoDoc.clear(); }, "Indicare il tipo di documento", "cbTipoDocMov"},
        {[](Movimento& m) { m.numDoc = ""; }, "Indicare il numero di documento", "txNumDocMov"},
        {[](Movimento& m) { m.numDoc = "abc"; },
         "Numero di documento \"abc\" non accettato: deve cominciare con un numero maggiore di zero.", "txNumDocMov"},
        {[](Movimento& m) { m.righe.clear(); }, "Non ci sono righe", ""},
    };
    for (const Caso& c : casi) {
        // A fresh document for each pass; otherwise the field cleared by an earlier case would
        // answer in place of the one under test.
        Movimento m = ddtCliente();
        c.cambia(m);
        const RisultatoMovimento r = registra(m);
        EXPECT_EQ(r.esito, EsitoRegistrazione::Controllo) << c.messaggio;
        EXPECT_EQ(r.messaggio, QString::fromUtf8(c.messaggio));
        // campo names the control the message is about. It is empty when there are no rows, as no
        // single box is to blame.
        EXPECT_EQ(r.campo, QString::fromUtf8(c.campo));
    }
    // The checks run before the table locks are asked for, so a document that is refused never
    // holds up the other workstations.
    EXPECT_EQ(blocchi, 0);
    // A header with id 0 stops any registration for this shop, even of a valid document. It is put
    // in by hand after the loop so that the cases above do not meet it.
    exec("INSERT INTO MOVIMENTI_TESTATE (TV_CODPV, TV_ID, TV_TIPODOC, TV_CAUSALE) VALUES (?, 0, 'M', 'DC')", {kNegozio});
    const RisultatoMovimento r = registra(ddtCliente());
    EXPECT_EQ(r.messaggio, "Esiste un documento con ID 0. Impossibile proseguire.");
    EXPECT_EQ(numDDT(), 41);
    // The only document is the header inserted above. Together with the counter still at 41, this
    // shows that the refusal left neither a document nor a used number.
    EXPECT_EQ(documenti(), 1);
    EXPECT_EQ(locks(), 0);
}

TEST_P(RegistraMovimentoTest, AFailureAtAnyStepLeavesTheOldDocumentStockAndCounter) {
    transfer("F1", 1, "TP");
    // This note succeeds and sets the state every pass must come back to: number 42, one row, 8 in
    // stock and the transfer still open.
    const RisultatoMovimento primo = registra(ddtCliente());
    ASSERT_EQ(primo.esito, EsitoRegistrazione::Registrata);
    const QStringList prima = rows("SELECT TV_ID, TV_NUMDOC FROM MOVIMENTI_TESTATE WHERE TV_CODPV=?", {kNegozio});
    // Nothing is reset between passes. Each one relies on the previous failure having been undone
    // in full, so anything left behind would also show in the passes that follow.
    for (const char* passo : {"numero", "testata", "riga", "magazzino", "trasferimento"}) {
        // A new numbered note to a supplier with the transfer, or the change
        // of the first note.
        const bool nuovo = QByteArray(passo) == "numero" || QByteArray(passo) == "trasferimento";
        Movimento m = ddtCliente();
        if (nuovo) {
            // The transfer was made for supplier F1, so the note has to carry the same counterpart
            // to match it.
            m.chiaveCliFor = kNegozio + "|F1";
            m.idTrasf = "1";
        } else {
            m.idModifica = primo.id;
            // 6 sale units at 1 in place of 4 at 12,20, so that a change left half done would
            // show: the stock would become 7 instead of 8.
            righe(m, {{"A", "Maglia", {}, {}, "6", "1", {}, {}}});
        }
        // The hook throws only at the step under test and lets the earlier ones do their writing,
        // which is what the rollback then has to undo.
        const RisultatoMovimento r = registra(m, [&](const char* p) {
            if (QByteArray(p) == passo) throw RuntimeError(3021, QStringLiteral("guasto"));
        });
        EXPECT_EQ(r.esito, EsitoRegistrazione::Errore) << passo;
        EXPECT_EQ(r.messaggio, "Errore 3021: guasto - saving") << passo;
        EXPECT_EQ(rows("SELECT TV_ID, TV_NUMDOC FROM MOVIMENTI_TESTATE WHERE TV_CODPV=?", {kNegozio}), prima) << passo;
        EXPECT_EQ(count("SELECT COUNT(*) FROM MOVIMENTI_RIGHE WHERE RV_CODPV=?", {kNegozio}), 1) << passo;
        EXPECT_DOUBLE_EQ(mg("MG_Q_ESI", "A"), 8) << passo;
        // For the two new notes the number may already have been taken when the fault comes; the
        // rollback has to bring the counter from 43 back to 42.
        EXPECT_EQ(numDDT(), 42) << passo;
        EXPECT_EQ(rows("SELECT TT_STATO FROM TRANSFER_TESTATE WHERE TT_CODFOR='F1'"), QStringList{"<null>"}) << passo;
        // The locks must be released on the way out of a failure too, or other workstations would
        // find the tables taken.
        EXPECT_EQ(locks(), 0) << passo;
    }
}

TEST_P(RegistraMovimentoTest, TwoWorkstationsNumberDeliveryNotesOneAfterTheOther) {
    // The workstation that comes second has to wait for the first to finish. A long wait keeps a
    // slow machine from turning that into an error; the value goes back to 200 after the threads
    // have ended.
    db::Connection::setLockWaitMs(10000);
    // One process plays both workstations: a mutex stands for the locks.
    std::mutex tabelle;
    std::atomic<int> pronte{0}, errori{0};
    // Sized before the threads start, and each thread writes only its own element, so the vector
    // needs no lock.
    std::vector<int> numeri(2);
    const Movimento m = ddtCliente();
    auto postazione = [&](int k) {
        // An exception that leaves a thread's function ends the whole process, so every error is
        // turned into a count that the main thread checks.
        try {
            auto c = tdb().connect();
            // Each thread waits here until the other has connected too, so that the two
            // registrations really overlap.
            ++pronte;
            while (pronte < 2) std::this_thread::yield();
            // Records whether this thread got the mutex. A registration that ends before asking
            // for the locks must not unlock it, since unlocking a mutex one does not hold is
            // undefined.
            bool preso = false;
            const RisultatoMovimento r = registraMovimento(*c, m, [&](db::Connection&, const QString&) {
                tabelle.lock();
                return preso = true;
            });
            // Released only after registraMovimento has returned, so the second workstation reads
            // the counter when the first has finished its work on it.
            if (preso) tabelle.unlock();
            if (r.esito != EsitoRegistrazione::Registrata) ++errori;
            numeri[static_cast<size_t>(k)] = r.numeroDDT;
        } catch (...) {
            ++errori;
        }
    };
    std::thread uno(postazione, 0), due(postazione, 1);
    uno.join();
    due.join();
    db::Connection::setLockWaitMs(200);
    EXPECT_EQ(errori, 0);
    // Either thread may go first, so only the pair of numbers is fixed, not which workstation gets
    // which.
    std::sort(numeri.begin(), numeri.end());
    EXPECT_EQ(numeri, (std::vector<int>{42, 43}));
    EXPECT_EQ(numDDT(), 43);
    // Both notes sell 4 sale units, that is 2 stock units each: 10 - 2 - 2 = 6. A lost update
    // would leave 8.
    EXPECT_DOUBLE_EQ(mg("MG_Q_ESI", "A"), 6);
}

// Every row and stock row a document writes, as the registration wrote them
// one statement a row: both units, a reason moving all four quantities
// between two warehouses, a customer's average costs, variants, an article
// met twice, a barcode (written and moved under its article), a service, an
// unknown code, and the change of the document, which moves the old rows
// back.
TEST_P(RegistraMovimentoTest, EveryRowAndStockRowAsWrittenOneByOne) {
    // The clock is held still so that the change stamps of rows and stock can be compared with one
    // exact value at the end.
    ClockGuard orologio(QDateTime(QDate(2026, 3, 2), QTime(9, 30)));
    art({.codice = "B", .descrizione = "Farina", .rel = 1, .costo = 5, .udmVen = "kg", .codIva = 2});
    // A ratio of 0 must act as 1: the 7 sale units sold below move 7 stock units.
    art({.codice = "K", .descrizione = "Sacco", .rel = 0, .costo = 1.5});
    art({.codice = "S", .descrizione = "Consegna", .servizio = 1});
    exec("UPDATE ARTICOLI SET AR_BARCODE='8001' WHERE AR_CODICE='B'");
    // B has stock but an average cost of 0, so its rows fall back on the article's cost of 5.
    stock(kNegozio, "B", "", "", 4, 0, 0, 0);
    // The red variant has an average of 7, but only in warehouse 2. The first document's row is
    // still written at the article's cost of 2, so that average is not the one read.
    stock(kNegozio, "A", "ROSSO", "", 1, 0, 7, 7, 2);
    // Inserted by hand because causale() sets only the first factor. On hand moves between
    // warehouses 1 and 2, while the other three quantities move on warehouse 0, with factors 1, -2
    // and 0.5.
    exec("INSERT INTO CAUSALIMAGAZZINO (CA_CODICE, CA_DESCRIZIONE, CA_M_Q_ESI, CA_M_Q_EST, CA_M_Q_SCA, CA_M_Q_VIS, "
         "CA_SISTEMA, CA_CLIFOR, CA_DOCUMENTO, CA_TIPODOC, CA_MAGCARICO, CA_MAGSCARICO) "
         "VALUES ('TC', 'Trasferimento a cliente', -1, 1, -2, 0.5, 0, 'C', 0, '', 2, 1)");
    // A appears twice without a variant and must add up to one stock row: 4 + 0.5 = 4.5 sale
    // units, or 2.25 stock units. B appears three times, as itself, as barcode 8001 and with
    // spaces around it: 2.25 + 1 + 1 = 4.25.
    const std::vector<RigaDocumento> prime = {
        {"A", "Maglia", {}, {}, "4", "12,20", {}, {}},      {"A", "Maglia", {}, {}, "1,5", "13", "ROSSO", {}},
        {"B", "Farina", {}, {}, "2,25", "1,10", {}, {}},    {"8001", "Farina", {}, {}, "1", "1,10", {}, {}},
        {"S", "Consegna", {}, {}, "3", "5", {}, {}},         {"ZZ", "Sconosciuto", {}, {}, "1", "2", {}, {}},
        {"A", "Maglia", {}, {}, "0,5", "12,20", {}, {}},    {"K", "Sacco", {}, {}, "7", "0,75", {}, {}},
        {" B ", "Farina", {}, {}, "1", "1,10", {}, {}},
    };
    const std::vector<RigaDocumento> seconde = {
        {"B", "Farina", {}, {}, "3", "1,20", {}, {}},
        {"A", "Maglia", {}, {}, "2", "13", "ROSSO", {}},
        {"K", "Sacco", {}, {}, "1", "0,75", {}, {}},
    };
    // Takes the document rows and then the stock rows as one list. The ordering makes the lists
    // comparable on both engines, and the ids are left out because they change with every
    // registration.
    const auto stato = [&] {
        return rows("SELECT RV_RIGA, RV_CODART, RV_SPECIF1, RV_SPECIF2, RV_DESCBREVE, RV_DESCRIZIONE, RV_QUANTITA, "
                    "RV_COSTO, RV_PREZZO, RV_SCONTO, RV_SCPERC, RV_TOTSCO, RV_TIPO, RV_REPARTO, RV_CODIVA, "
                    "RV_CODPROMO, RV_PUNTIRIGA, RV_UDM FROM MOVIMENTI_RIGHE WHERE RV_CODPV=? ORDER BY RV_ID, RV_RIGA",
                    {kNegozio}) +
               rows("SELECT MG_NUMMAG, MG_CODART, MG_SPECIF1, MG_SPECIF2, MG_Q_ESI, MG_Q_IMP, MG_Q_ORD, MG_Q_EST, "
                    "MG_Q_VIS, MG_Q_SCA, MG_C_MED, MG_C_ULTIMO, MG_T_APP FROM MAGAZZINO WHERE MG_CODPV=? "
                    "ORDER BY MG_NUMMAG, MG_CODART, MG_SPECIF1, MG_SPECIF2",
                    {kNegozio});
    };
    // In sale units to the customer, then changed into a supplier's load in
    // stock units, and once more to the customer in stock units.
    Movimento m = caricoFornitore();
    m.causale = "TC";
    m.chiaveCliFor = kNegozio + "|C1";
    m.udmAcquisto = false;
    righe(m, prime, Importi::IvaInclusa);
    const RisultatoMovimento r = registra(m);
    ASSERT_EQ(r.esito, EsitoRegistrazione::Registrata) << r.messaggio;
    // Taken before the change, because the next registration removes these rows and moves their
    // stock back.
    QStringList scritto = stato();
    Movimento cambiato = caricoFornitore();
    // Replaces the first document only. The last registration below has no idModifica, so it adds
    // a second document beside this one.
    cambiato.idModifica = r.id;
    righe(cambiato, seconde);
    ASSERT_EQ(registra(cambiato).esito, EsitoRegistrazione::Registrata);
    // The same rows now count as stock units, so nothing is halved: A moves 4.5 where the first
    // time it moved 2.25.
    m.udmAcquisto = true;
    ASSERT_EQ(registra(m).esito, EsitoRegistrazione::Registrata);
    scritto += stato();
    // As the row-by-row registration wrote them, but for the barcode's row,
    // which now goes to its article B: the first document's rows and stock,
    // then the rows and stock at the end.
    const QStringList atteso = {
        "1|A||||Maglia|4|3|12.2|0|0|48.8|A|<null>|1|<null>|<null>|pz",
        "2|A|ROSSO|||Maglia|1.5|2|13|0|0|19.5|A|<null>|1|<null>|<null>|pz",
        "3|B||||Farina|2.25|5|1.1|0|0|2.475|A|<null>|2|<null>|<null>|kg",
        "4|B||||Farina|1|5|1.1|0|0|1.1|A|<null>|2|<null>|<null>|kg",
        "5|S||||Consegna|3|0|5|0|0|15|A|<null>|1|<null>|<null>|pz",
        "6|ZZ||||Sconosciuto|1|0|2|0|0|2|A|<null>|0|<null>|<null>|pz",
        "7|A||||Maglia|0.5|3|12.2|0|0|6.1|A|<null>|1|<null>|<null>|pz",
        "8|K||||Sacco|7|1.5|0.75|0|0|5.25|A|<null>|1|<null>|<null>|pz",
        "9| B ||||Farina|1|5|1.1|0|0|1.1|A|<null>|2|<null>|<null>|kg",
        "0|A|||10|<null>|0|2.25|1.125|-4.5|3|3|<null>",
        "0|A|ROSSO||0|0|0|0.75|0.375|-1.5|0|0|0",
        "0|B|||4|<null>|0|4.25|2.125|-8.5|0|0|<null>",
        "0|K|||0|0|0|7|3.5|-14|0|0|0",
        "1|A|||-2.25|0|0|0|0|0|0|0|0",
        "1|A|ROSSO||-0.75|0|0|0|0|0|0|0|0",
        "1|B|||-4.25|0|0|0|0|0|0|0|0",
        "1|K|||-7|0|0|0|0|0|0|0|0",
        "2|A|||2.25|0|0|0|0|0|0|0|0",
        "2|A|ROSSO||1.75|<null>|0|<null>|<null>|<null>|7|7|<null>",
        "2|B|||4.25|0|0|0|0|0|0|0|0",
        "2|K|||7|0|0|0|0|0|0|0|0",
        "1|B||||Farina|3|1.2|1.2|0|0|3.6|A|<null>|2|<null>|<null>|kg",
        "2|A|ROSSO|||Maglia|2|13|13|0|0|26|A|<null>|1|<null>|<null>|pz",
        "3|K||||Sacco|1|0.75|0.75|0|0|0.75|A|<null>|1|<null>|<null>|pz",
        "1|A||||Maglia|4|3|12.2|0|0|48.8|A|<null>|1|<null>|<null>|pz",
        "2|A|ROSSO|||Maglia|1.5|2|13|0|0|19.5|A|<null>|1|<null>|<null>|pz",
        "3|B||||Farina|2.25|5|1.1|0|0|2.475|A|<null>|2|<null>|<null>|kg",
        "4|B||||Farina|1|5|1.1|0|0|1.1|A|<null>|2|<null>|<null>|kg",
        "5|S||||Consegna|3|0|5|0|0|15|A|<null>|1|<null>|<null>|pz",
        "6|ZZ||||Sconosciuto|1|0|2|0|0|2|A|<null>|0|<null>|<null>|pz",
        "7|A||||Maglia|0.5|3|12.2|0|0|6.1|A|<null>|1|<null>|<null>|pz",
        "8|K||||Sacco|7|1.5|0.75|0|0|5.25|A|<null>|1|<null>|<null>|pz",
        "9| B ||||Farina|1|5|1.1|0|0|1.1|A|<null>|2|<null>|<null>|kg",
        "0|A|||10|<null>|0|4.5|2.25|-9|3|3|<null>",
        "0|A|ROSSO||0|0|0|1.5|0.75|-3|0|0|0",
        "0|B|||4|<null>|0|4.25|2.125|-8.5|0|0|<null>",
        "0|K|||0|0|0|7|3.5|-14|0|0|0",
        "1|A|||-4.5|0|0|0|0|0|0|0|0",
        "1|A|ROSSO||-1.5|0|0|0|0|0|0|0|0",
        "1|B|||-4.25|0|0|0|0|0|0|0|0",
        "1|K|||-7|0|0|0|0|0|0|0|0",
        "2|A|||4.5|0|0|0|0|0|0|0|0",
        "2|A|ROSSO||4.5|<null>|0|<null>|<null>|<null>|7|7|<null>",
        "2|B|||7.25|0|0|0|0|0|0|0|0",
        "2|K|||8|0|0|0|0|0|0|0|0",
    };
    // The red variant in warehouse 2 traces all three steps: 1 + 0.75 = 1.75 after the first
    // document, back to 1, then 1 + 2 + 1.5 = 4.5. The service S and the unknown code ZZ have
    // document rows but no stock row.
    EXPECT_EQ(scritto, atteso);
    EXPECT_EQ(count("SELECT COUNT(*) FROM MOVIMENTI_RIGHE WHERE RV_CODPV=? AND RV_UMOD<>?", {kNegozio, Clock::now()}),
              0);
    // Stock rows without a stamp are left aside, so only those a registration has stamped are held
    // to the frozen time.
    EXPECT_EQ(count("SELECT COUNT(*) FROM MAGAZZINO WHERE MG_CODPV=? AND MG_UMOD IS NOT NULL AND MG_UMOD<>?",
                    {kNegozio, Clock::now()}),
              0);
}

// Rows brought as barcodes are written and moved under their article, with
// the variants the barcode names; the change of the document moves back
// what they moved.
TEST_P(RegistraMovimentoTest, RowsNamedByABarcodeGoUnderTheirArticle) {
    // The checks on barcodes live in the shared fixture; this callback only tells it how a
    // load/unload document is registered. It must return the new id, which differs from the one
    // passed in when a document is changed.
    registraCodiciRiga(2, [this](std::vector<RigaDocumento> r, int64_t idModifica) {
        Movimento m = caricoFornitore();
        righe(m, std::move(r));
        m.idModifica = idModifica;
        const RisultatoMovimento esito = registra(m);
        // EXPECT and not ASSERT: a failed ASSERT returns without a value, which does not compile
        // in a lambda that returns the id.
        EXPECT_EQ(esito.esito, EsitoRegistrazione::Registrata) << esito.messaggio;
        return esito.id;
    });
}

BN_ON_BOTH_ENGINES(RegistraMovimentoTest);

} // namespace
} // namespace bn::test
