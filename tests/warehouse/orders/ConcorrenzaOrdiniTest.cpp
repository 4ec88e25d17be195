// Workstations at once on both engines: two saves of one order, new orders
// saved in a loop, and a save meeting a goods arrival that fulfils the
// order's rows. The quantity on order always equals the open rows once.
#include "core/services/AttributiArticolo.h"
#include "tests/support/ScritturaConcorrente.h"
#include "tests/warehouse/orders/OrdiniFixture.h"
#include "warehouse/RegistraArrivo.h"
#include "warehouse/orders/DocumentoOrdine.h"

#include <atomic>
#include <chrono>
#include <set>
#include <thread>

namespace bn::test {
namespace {

using ordini::EsitoOrdine;
using ordini::TipoOrdine;

// Runs two writers against the same store through separate connections and then compares the stock
// record with the rows left in the database. The threads start together through an atomic counter
// or gate and count failures in an atomic, since an exception leaving a thread would end the
// program; the totals are checked only after both joins. The fixture raises the lock wait for the
// length of a test, because here one writer has to sit out the other's transaction.
class ConcorrenzaOrdiniTest : public OrdiniTest {
protected:
    void SetUp() override {
        OrdiniTest::SetUp();
        if (IsSkipped() || HasFatalFailure()) return;
        // A blocked writer must outlast the other's transaction; with a short wait it could come
        // back with an error and be counted in errori instead of showing what it does after
        // waiting.
        db::Connection::setLockWaitMs(20000);
        msgs.answerAll(1);
    }
    void TearDown() override {
        // GoogleTest calls TearDown after a skipped or failed SetUp too, so the value is set
        // unconditionally. The setting belongs to the class, not to one connection, and would
        // otherwise carry over into later tests.
        db::Connection::setLockWaitMs(200);
        OrdiniTest::TearDown();
    }
    // What the order's open rows hold, against the quantity on order.
    double aperte(int64_t id, const char* art) {
        // The IS NULL test is needed because NULL<>'E' is not true in SQL, so rows without a state
        // would drop out of the sum. COALESCE turns the NULL sum of no open rows into 0.
        return scalar("SELECT COALESCE(SUM(RV_QUANTITA),0) FROM MOVIMENTI_RIGHE WHERE RV_CODPV=? AND RV_ID=? "
                      "AND "
                      "RV_CODART=? AND (RV_STATO IS NULL OR RV_STATO<>'E')",
                      {kNegozio, qlonglong(id), QString::fromLatin1(art)})
            .toDouble();
    }
};

// A row added to the order while it is deleted goes with it: no row is left
// without its header.
TEST_P(ConcorrenzaOrdiniTest, ARowAddedMeanwhileGoesWithTheDeletedOrder) {
    const auto r = ordini::salvaOrdine(conn(), ordine(TipoOrdine::Fornitore, {riga("A1", "10", "2")}));
    ASSERT_EQ(r.esito, EsitoOrdine::Fatto);
    ordini::RisultatoOrdine d;
    mentreUnAltraScrive(
        tdb(), conn(),
        [&](db::Connection& altra) { EXPECT_TRUE(aggiungeRigaSenzaConfermare(altra, kNegozio, r.id, "A1")); },
        [&](db::Connection& c) { d = ordini::eliminaOrdine(c, TipoOrdine::Fornitore, r.id); });
    EXPECT_EQ(d.esito, EsitoOrdine::Fatto) << d.messaggio;
    EXPECT_EQ(righeSenzaTestata(conn()), 0);
    EXPECT_EQ(count("SELECT COUNT(*) FROM MOVIMENTI_RIGHE WHERE RV_CODPV=?", {kNegozio}), 0);
}

TEST_P(ConcorrenzaOrdiniTest, TwoSavesOfOneOrderCountItsRowsOnce) {
    auto o = ordine(TipoOrdine::Fornitore, {riga("A1", "10", "2"), riga("B2", "5", "1")});
    const auto r = ordini::salvaOrdine(conn(), o);
    ASSERT_EQ(r.esito, EsitoOrdine::Fatto);
    // With the id set, the saves below rewrite this stored order instead of creating new ones.
    o.id = QString::number(r.id);
    std::atomic<int> errori{0}, pronte{0};
    auto postazione = [&](const char* quantita) {
        try {
            auto c = tdb().connect();
            // Each thread changes its own copy; o is shared and only read. The shown total has to
            // follow the new quantity: 7 x 2 + 5 x 1 = 19 in one thread, 13 x 2 + 5 x 1 = 31 in
            // the other.
            auto mio = o;
            mio.righe[0].quantita = quantita;
            mio.totaleMostrato = ordini::totaleRighe(mio.righe);
            // Counted only once the connection is open, so the slower connect doesn't let the
            // other thread finish its saves alone.
            ++pronte;
            while (pronte < 2)
                std::this_thread::yield();
            for (int i = 0; i < 5; ++i)
                if (ordini::salvaOrdine(*c, mio).esito != EsitoOrdine::Fatto) ++errori;
        } catch (...) {
            ++errori;
        }
    };
    std::thread uno(postazione, "7"), due(postazione, "13");
    uno.join();
    due.join();
    EXPECT_EQ(errori, 0);
    // Either thread may save last, so A1 may end at 7 or 13 and is compared with the stored rows.
    // B2 is 5 in both copies.
    EXPECT_DOUBLE_EQ(mg("MG_Q_ORD", "A1"), aperte(r.id, "A1"));
    EXPECT_DOUBLE_EQ(mg("MG_Q_ORD", "B2"), 5);
    EXPECT_EQ(count("SELECT COUNT(*) FROM MOVIMENTI_RIGHE WHERE RV_CODPV=? AND RV_ID=?",
                    {kNegozio, qlonglong(r.id)}),
              2);
}

TEST_P(ConcorrenzaOrdiniTest, NewOrdersSavedInALoopTakeDistinctNumbers) {
    std::atomic<int> errori{0}, pronte{0};
    // One vector per thread, so push_back needs no lock; both are read after the joins.
    std::vector<int32_t> numeri[2];
    auto postazione = [&](int k) {
        try {
            auto c = tdb().connect();
            ++pronte;
            while (pronte < 2)
                std::this_thread::yield();
            for (int i = 0; i < 8; ++i) {
                const auto r = ordini::salvaOrdine(*c, ordine(TipoOrdine::Fornitore, {riga("A1", "1", "1")}));
                if (r.esito == EsitoOrdine::Fatto)
                    numeri[k].push_back(r.numero);
                else
                    ++errori;
            }
        } catch (...) {
            ++errori;
        }
    };
    std::thread uno(postazione, 0), due(postazione, 1);
    uno.join();
    due.join();
    EXPECT_EQ(errori, 0);
    std::set<int32_t> tutti(numeri[0].begin(), numeri[0].end());
    tutti.insert(numeri[1].begin(), numeri[1].end());
    // A number given out twice would collapse in the set and make it smaller than the two lists
    // together, 16 when every save succeeds.
    EXPECT_EQ(tutti.size(), numeri[0].size() + numeri[1].size());
    EXPECT_EQ(count("SELECT COUNT(DISTINCT TV_NUMDOC) FROM MOVIMENTI_TESTATE WHERE TV_CODPV=?", {kNegozio}),
              static_cast<int>(tutti.size()));
    // Each order holds one piece of A1, so the quantity on order equals the number of orders; a
    // lost update would leave it lower.
    EXPECT_DOUBLE_EQ(mg("MG_Q_ORD", "A1"), static_cast<double>(tutti.size()));
}

// The screen holds the order as loaded before the arrival; whichever of the
// two gets the order first, the other waits and works on what it left.
TEST_P(ConcorrenzaOrdiniTest, ASaveMeetingAnArrivalLeavesTheOpenRowsOnOrderOnce) {
    for (const bool arrivoPrima : {false, true}) {
        SCOPED_TRACE(arrivoPrima ? "arrival first" : "save first");
        // The first round leaves stock behind: without this, A1 would end the second round at 20
        // in stock, not 10.
        exec("DELETE FROM MAGAZZINO WHERE MG_CODPV=?", {kNegozio});
        auto o = ordine(TipoOrdine::Fornitore, {riga("A1", "10", "2"), riga("B2", "5", "1")});
        const auto r = ordini::salvaOrdine(conn(), o);
        ASSERT_EQ(r.esito, EsitoOrdine::Fatto);
        o.id = QString::number(r.id);
        Arrivo a;
        a.chiaveFornitore = kNegozio + "|F1";
        a.tipoDoc = "DDT";
        a.numDoc = "1";
        a.dataDoc = QDate(2024, 5, 3);
        // The arrival brings the whole A1 row and nothing of B2, so B2's 5 must stay open and on
        // order.
        a.righe = {RigaDocumento{"A1", "Maglia", {}, {}, "10", "2", {}, {}}};
        a.idOrdine = static_cast<int32_t>(r.id);
        std::atomic<bool> dentro{false}, secondoFinito{false};
        std::atomic<int> errori{0};
        // Read before either thread starts, as the baseline against which the second writer's wait
        // is recognised.
        const int attesePrima = attesaSegnalate();
        // The first, inside its transaction, goes on once the second waits
        // on it (or, wrongly, has ended).
        auto attesa = [&](const char*) {
            // The hook can be called at several steps of one operation. The first call opens the
            // gate for the second writer and waits for it; later calls find true and return at
            // once.
            if (dentro.exchange(true)) return;
            const auto osservatore = tdb().connect(); // of the first's thread
            attendeUnAltro(*osservatore, secondoFinito, attesePrima);
        };
        auto registra = [&](bool primo) {
            try {
                auto c = tdb().connect();
                segnalaAttesa(*c);
                if (!primo)
                    while (!dentro)
                        std::this_thread::yield();
                const auto e = registraArrivo(
                    *c, a, {}, [](db::Connection&, const QString&) { return true; },
                    primo ? GuastoRegistrazione(attesa) : GuastoRegistrazione());
                if (e.esito != EsitoRegistrazione::Registrata) ++errori;
            } catch (...) {
                ++errori;
            }
            // Outside the try, so it is set after an exception too; otherwise the first writer
            // could keep waiting for a thread that has already ended.
            if (!primo) secondoFinito = true;
        };
        auto salva = [&](bool primo) {
            try {
                auto c = tdb().connect();
                segnalaAttesa(*c);
                // The second writer holds back until the first is inside its transaction, which
                // fixes who goes first in each round.
                if (!primo)
                    while (!dentro)
                        std::this_thread::yield();
                const auto e =
                    ordini::salvaOrdine(*c, o, primo ? ordini::GuastoOrdine(attesa) : ordini::GuastoOrdine());
                if (e.esito != EsitoOrdine::Fatto) ++errori;
            } catch (...) {
                ++errori;
            }
            if (!primo) secondoFinito = true;
        };
        // The flags are opposite, so exactly one thread gets the hook and the other waits at the
        // gate.
        std::thread uno(registra, arrivoPrima), due(salva, !arrivoPrima);
        uno.join();
        due.join();
        EXPECT_EQ(errori, 0);
        // Save first: 10 on order, then the arrival takes off 10. Arrival first: already 0, and
        // the save from the older screen must not put the 10 back.
        EXPECT_DOUBLE_EQ(mg("MG_Q_ORD", "A1"), aperte(r.id, "A1"));
        EXPECT_DOUBLE_EQ(mg("MG_Q_ORD", "B2"), aperte(r.id, "B2"));
        EXPECT_DOUBLE_EQ(aperte(r.id, "A1"), 0); // the arrival fulfilled it either way
        EXPECT_DOUBLE_EQ(mg("MG_Q_ESI", "A1"), 10);
    }
}

BN_ON_BOTH_ENGINES(ConcorrenzaOrdiniTest);

} // namespace
} // namespace bn::test
