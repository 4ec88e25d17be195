// Stock updates by movement kind, and the cost and stock queries over the
// rows they write.
#include "base/SystemMessageBox.h"
#include "core/services/AggiornaMagazzino.h"
#include "core/services/CostiGiacenze.h"
#include "core/services/ServiceSupport.h"
#include "db/DbAccess.h"
#include "tests/support/PlanGuard.h"
#include "tests/support/ServicesFixture.h"
#include "tests/support/TestClock.h"

#include <QTimer>
#include <atomic>
#include <thread>

namespace bn::test {
namespace {

// Runs stock moves against a test database and reads the MAGAZZINO rows back with plain SQL, so
// what is checked is what was stored. Single moves are covered first: their costs, units, keys and
// lead times. The batch calls are then held to the result of the same moves made one by one from
// the same starting rows. A second connection plays another workstation, to hold a row locked or
// to compete for it. The later tests insert stock rows directly and check the cost and stock
// queries over them. Tests share the articles made in SetUp and add their own where they need
// more.
class MagazzinoTest : public ServicesTest {
protected:
    // The articles differ in what the conversions depend on: ART has an empty ratio, CONF six
    // pieces to a stock unit, ZERO a ratio of 0, LIST a list cost of 2 and no stock cost, SERV is
    // a service, and L'OLIO puts a quote into the SQL values.
    void SetUp() override {
        ServicesTest::SetUp();
        // A skip or a fatal failure in the base set-up ends only that function, so without this
        // test the inserts below would still run.
        if (IsSkipped() || HasFatalFailure()) return;
        articolo({.codice = "ART", .barcode = "8000000000001"});
        articolo({.codice = "CONF", .rapporto = 6});
        articolo({.codice = "ZERO", .rapporto = 0});
        articolo({.codice = "LIST", .costo = QVariant::fromValue(Currency::fromInt(2))});
        articolo({.codice = "SERV", .servizio = true});
        articolo({.codice = "L'OLIO"});
    }

    // MG_Q_ESI, MG_C_MED, MG_C_ULTIMO of a row, as amounts and quantities.
    struct Riga {
        // Tells a row that is missing from a row whose quantities are all zero, which the other
        // fields alone cannot do.
        bool esiste = false;
        // The first six are the quantities moved by kinds 0 to 5, in that order; tapp adds up the
        // days that arriving orders took.
        double esi = 0, imp = 0, ord = 0, est = 0, vis = 0, sca = 0, tapp = 0;
        Currency medio, ultimo;
    };
    // Reads one row by its whole key of store, article, both variant texts and warehouse. The
    // defaults name the main warehouse and an article without variants, so most tests pass the
    // code alone.
    Riga riga(const QString& codice, const QString& s1 = "", const QString& s2 = "", int mag = 0,
              const QString& codPV = kNegozio) {
        db::Recordset rs;
        rs.open(
            "SELECT * FROM MAGAZZINO WHERE MG_CODPV=? AND MG_CODART=? AND MG_SPECIF1=? AND MG_SPECIF2=? AND "
            "MG_NUMMAG=?",
            conn(), db::cursortype::ForwardOnly, db::locktype::ReadOnly, {codPV, codice, s1, s2, mag});
        Riga r;
        // With no row the result keeps its zeros and esiste stays false, so a check on quantities
        // alone would also pass for a row that was not written.
        if (rs.eof()) return r;
        r.esiste = true;
        r.esi = rs.number("MG_Q_ESI");
        r.imp = rs.number("MG_Q_IMP");
        r.ord = rs.number("MG_Q_ORD");
        r.est = rs.number("MG_Q_EST");
        r.vis = rs.number("MG_Q_VIS");
        r.sca = rs.number("MG_Q_SCA");
        r.tapp = rs.number("MG_T_APP");
        r.medio = rs.currency("MG_C_MED");
        r.ultimo = rs.currency("MG_C_ULTIMO");
        return r;
    }
    // Amounts come from decimal text, so an expected 2.80 does not pass through a binary fraction.
    static Currency eur(const char* text) { return Currency::fromDecimalText(text); }
};

TEST_P(MagazzinoTest, KeepsTheAverageAndLastCostOfLoads) {
    AggiornaMagazzino(conn(), tipomagazzino::Esistenza, "ART", "", "", 10, eur("2.50"), nessunaData(), true);
    Riga r = riga("ART");
    EXPECT_EQ(r.esi, 10);
    EXPECT_EQ(r.ultimo, eur("2.50"));
    EXPECT_EQ(r.medio, eur("2.50"));

    // The average is weighted by quantity: (10 x 2.50 + 10 x 3.50) / 20 = 3.00, while the last
    // cost is simply that of the newest load.
    AggiornaMagazzino(conn(), tipomagazzino::Esistenza, "ART", "", "", 10, eur("3.50"), nessunaData(), true);
    r = riga("ART");
    EXPECT_EQ(r.esi, 20);
    EXPECT_EQ(r.ultimo, eur("3.50"));
    EXPECT_EQ(r.medio, eur("3.00"));

    // A sale moves no cost.
    AggiornaMagazzino(conn(), tipomagazzino::Esistenza, "ART", "", "", -5);
    r = riga("ART");
    EXPECT_EQ(r.esi, 15);
    EXPECT_EQ(r.ultimo, eur("3.50"));
    EXPECT_EQ(r.medio, eur("3.00"));

    // An unload with a cost that empties the stock takes that cost.
    AggiornaMagazzino(conn(), tipomagazzino::Esistenza, "ART", "", "", -15, eur("2.80"), nessunaData(), true);
    r = riga("ART");
    EXPECT_EQ(r.esi, 0);
    EXPECT_EQ(r.medio, eur("2.80"));
    EXPECT_EQ(r.ultimo, eur("3.50")) << "an unload is no load";

    // Below zero, a load takes its own cost.
    AggiornaMagazzino(conn(), tipomagazzino::Esistenza, "ART", "", "", -3);
    // Stock goes from -3 to 2. Weighting by a negative quantity would give (-3 x 2.80 + 5 x 4) / 2
    // = 5.80, so the average restarts at the load's own 4.
    AggiornaMagazzino(conn(), tipomagazzino::Esistenza, "ART", "", "", 5, eur("4"), nessunaData(), true);
    r = riga("ART");
    EXPECT_EQ(r.esi, 2);
    EXPECT_EQ(r.medio, eur("4"));
    // A cost of 0 is a cost.
    AggiornaMagazzino(conn(), tipomagazzino::Esistenza, "ART", "", "", 2, eur("0"), nessunaData(), true);
    // (2 x 4 + 2 x 0) / 4 = 2: a free load pulls the average down and becomes the last cost.
    // Passing no cost, as the sale above does, leaves both as they were.
    EXPECT_EQ(riga("ART").medio, eur("2"));
    EXPECT_EQ(riga("ART").ultimo, eur("0"));
}

TEST_P(MagazzinoTest, StartsTheAverageFromTheListCost) {
    exec("INSERT INTO MAGAZZINO (MG_CODPV, MG_NUMMAG, MG_CODART, MG_SPECIF1, MG_SPECIF2, MG_Q_ESI, MG_C_MED) "
         "VALUES ('NEG1', 0, 'LIST', '', '', 10, 0)");
    // The row holds 10 pieces at an average of 0, so those pieces are valued at the list cost of
    // 2: (10 x 2 + 10 x 4) / 20 = 3. Taking the 0 as a cost would give 2.
    AggiornaMagazzino(conn(), tipomagazzino::Esistenza, "LIST", "", "", 10, eur("4"), nessunaData(), true);
    EXPECT_EQ(riga("LIST").medio, eur("3"));
}

// Each case moves one quantity and checks all six, so a move that also lands in another column is
// caught. Sale units are divided by the article's ratio: 3 pieces of a box of 6 are 0.5 in stock.
// With inUnitaMagazzino the same 3 stay 3.
TEST_P(MagazzinoTest, MovesEachKindInItsUnit) {
    const struct {
        const char* nome;
        int32_t tipo;
        const char* codice;
        double quantita;
        bool inUnitaMagazzino;
        double esi, imp, ord, est, vis, sca;
    } casi[] = {
        {"sale of 3 pieces of a box of 6", 0, "CONF", -3, false, -0.5, 0, 0, 0, 0, 0},
        {"ratio empty counts as 1", 0, "ART", -3, false, -3, 0, 0, 0, 0, 0},
        {"ratio 0 counts as 1", 0, "ZERO", -3, false, -3, 0, 0, 0, 0, 0},
        {"already in stock units", 0, "CONF", -3, true, -3, 0, 0, 0, 0, 0},
        {"committed", 1, "CONF", 12, false, 0, 2, 0, 0, 0, 0},
        {"on order", 2, "CONF", 4, true, 0, 0, 4, 0, 0, 0},
        {"kind 3", 3, "ART", 2, false, 0, 0, 0, 2, 0, 0},
        {"kind 4", 4, "ART", 3, false, 0, 0, 0, 0, 3, 0},
        {"kind 5", 5, "ART", -1, false, 0, 0, 0, 0, 0, -1},
        {"a code holding an apostrophe", 0, "L'OLIO", 7, false, 7, 0, 0, 0, 0, 0},
        {"a code with blanks", 0, "  ART ", 1, false, 1, 0, 0, 0, 0, 0},
    };
    for (const auto& c : casi) {
        SCOPED_TRACE(c.nome);
        // Starting from an empty table makes each case create its own row, so the expected values
        // are the move itself and not a running total.
        exec("DELETE FROM MAGAZZINO");
        AggiornaMagazzino(conn(), c.tipo, c.codice, "", "", c.quantita, kNessunCosto, nessunaData(),
                          c.inUnitaMagazzino);
        // The row is looked up under the trimmed code, which shows that the blanks around "  ART "
        // were not stored.
        const Riga r = riga(QString(c.codice).trimmed());
        ASSERT_TRUE(r.esiste);
        EXPECT_DOUBLE_EQ(r.esi, c.esi);
        EXPECT_DOUBLE_EQ(r.imp, c.imp);
        EXPECT_DOUBLE_EQ(r.ord, c.ord);
        EXPECT_DOUBLE_EQ(r.est, c.est);
        EXPECT_DOUBLE_EQ(r.vis, c.vis);
        EXPECT_DOUBLE_EQ(r.sca, c.sca);
        // No cost was passed, so even the moves of kind 0 leave the average at zero.
        EXPECT_EQ(r.medio, Currency());
    }
}

// Four reasons to store nothing: a zero quantity, a blank code, an unknown article and a service.
// They are counted over the whole table, so a row written under an unexpected key would show too.
TEST_P(MagazzinoTest, WritesNothingForWhatCarriesNoStock) {
    AggiornaMagazzino(conn(), 0, "ART", "", "", 0);
    AggiornaMagazzino(conn(), 0, "   ", "", "", 5);
    AggiornaMagazzino(conn(), 0, "NESSUNO", "", "", 5);
    AggiornaMagazzino(conn(), 0, "SERV", "", "", 5);
    EXPECT_EQ(count("SELECT COUNT(*) FROM MAGAZZINO"), 0);

    // An unknown kind moves nothing but still stamps the row.
    msgs.expect("tipo aggiornamento magazzino errato", mb::OK);
    // The expected message is registered just before the call that shows it. Kind 6 has no
    // quantity column, yet the row is created, so existence alone does not prove that something
    // moved.
    AggiornaMagazzino(conn(), 6, "ART", "", "", 5);
    const Riga r = riga("ART");
    EXPECT_TRUE(r.esiste);
    EXPECT_EQ(r.esi + r.imp + r.ord + r.est + r.vis + r.sca, 0);
    EXPECT_EQ(msgs.shown().back().buttons, 8);
}

TEST_P(MagazzinoTest, KeysRowsByStoreWarehouseAndVariant) {
    // The warehouse is the last argument. Three moves of one article give three rows, because the
    // variant texts and the warehouse belong to the key.
    AggiornaMagazzino(conn(), 0, "ART", "M", "BL", 2, kNessunCosto, nessunaData(), false, -1);
    AggiornaMagazzino(conn(), 0, "ART", "M", "BL", 3, kNessunCosto, nessunaData(), false, 2);
    AggiornaMagazzino(conn(), 0, "ART", "", "", 4);
    EXPECT_EQ(riga("ART", "M", "BL", 0).esi, 2) << "a warehouse below 1 is the main one";
    EXPECT_EQ(riga("ART", "M", "BL", 2).esi, 3);
    EXPECT_EQ(riga("ART").esi, 4);
    EXPECT_EQ(
        rows("SELECT MG_CODPV, MG_SPECIF1, MG_SPECIF2 FROM MAGAZZINO WHERE MG_NUMMAG=0 ORDER BY MG_SPECIF1"),
        (QStringList{"NEG1||", "NEG1|M|BL"}))
        << "an article without variants has empty texts, not nulls";
}

TEST_P(MagazzinoTest, AddsTheLeadTimeOfArrivingOrders) {
    // The lead time is counted up to the current date, so the clock is held at 20 May 2024 to make
    // the days exact.
    ClockGuard clock(QDateTime(QDate(2024, 5, 20), QTime(18, 0)));
    const QDateTime ordine10(QDate(2024, 5, 10), QTime(9, 0));
    AggiornaMagazzino(conn(), 2, "ART", "", "", 20, eur("1"), ordine10, true);
    EXPECT_EQ(riga("ART").tapp, 0) << "ordering is no arrival";
    // A negative move of kind 2 is an arrival, and adds the days from the order's date to today:
    // 10 May to 20 May is 10.
    AggiornaMagazzino(conn(), 2, "ART", "", "", -4, eur("1"), ordine10, true);
    EXPECT_EQ(riga("ART").tapp, 10);
    // Calendar days count, not elapsed hours: from 14 May at 23:59 to 20 May at 18:00 is less than
    // six full days, yet 6 are added, making 16.
    AggiornaMagazzino(conn(), 2, "ART", "", "", -4, eur("1"), QDateTime(QDate(2024, 5, 14), QTime(23, 59)),
                      true);
    EXPECT_EQ(riga("ART").tapp, 16);
    AggiornaMagazzino(conn(), 2, "ART", "", "", -4, eur("1"), QDateTime(QDate(2024, 5, 20), QTime(7, 0)),
                      true);
    // These three arrivals add no days: the one above was ordered the same day, this one has no
    // date, and the next carries 30 December 1899, which counts as no date too.
    AggiornaMagazzino(conn(), 2, "ART", "", "", -4, eur("1"), nessunaData(), true);
    AggiornaMagazzino(conn(), 2, "ART", "", "", -1, eur("1"), QDateTime(QDate(1899, 12, 30), QTime(0, 0)),
                      true);
    const Riga r = riga("ART");
    EXPECT_EQ(r.tapp, 16);
    // 20 - 4 - 4 - 4 - 4 - 1 = 3: the ordered quantity goes down with each arrival, dated or not.
    EXPECT_EQ(r.ord, 3);
    EXPECT_EQ(r.medio, Currency()) << "kind 2 keeps no cost";
}

TEST_P(MagazzinoTest, ARefusedStoreEndsInAClearErrorAfterItsRetries) {
    AggiornaMagazzino(conn(), 0, "ART", "", "", 1);
    auto altra = tdb().connect();
    // The open transaction keeps its lock on the ART row until it is rolled back, so each attempt
    // of the call below is refused.
    altra->begin();
    altra->execute("UPDATE MAGAZZINO SET MG_Q_ESI = 100 WHERE MG_CODART = 'ART'");
    try {
        AggiornaMagazzino(conn(), 0, "ART", "", "", 5);
        ADD_FAILURE() << "a store that stays refused must not pass for done";
    } catch (const db::DbError& e) {
        EXPECT_TRUE(e.description().contains("Magazzino non aggiornato per l'articolo ART dopo 10 tentativi"))
            << e.description();
        // After the retries the error still has to be recognisable as a lock conflict, so that a
        // caller can tell it from other database errors.
        EXPECT_TRUE(e.isLockConflict());
    }
    altra->rollback();
    EXPECT_EQ(riga("ART").esi, 1) << "nothing of the refused call is stored";

    // A refusal that clears while the retries run: the move is applied to the
    // row as the other workstation left it.
    altra->begin();
    altra->execute("UPDATE MAGAZZINO SET MG_Q_ESI = 100 WHERE MG_CODART = 'ART'");
    // The timer belongs to this same thread, so it can fire only if events are processed while the
    // call below waits between attempts. A retry that blocked the thread would leave the lock in
    // place until the attempts ran out.
    QTimer::singleShot(300, [&] { altra->commit(); });
    AggiornaMagazzino(conn(), 0, "ART", "", "", 5);
    // 100 + 5: the retry reads the quantity again. Adding to the 1 read before the other commit
    // would store 6 and lose the other change.
    EXPECT_EQ(riga("ART").esi, 105);
}

TEST_P(MagazzinoTest, TwoWorkstationsMovingOneRowLoseNoMove) {
    // Two threads compete for the same rows over many moves, so the lock wait is made long enough
    // for each to wait for its turn instead of being refused.
    db::Connection::setLockWaitMs(10000);
    constexpr int kMovimenti = 60;
    std::atomic<int> pronte{0};
    std::atomic<bool> errore{false};
    auto muovi = [&](double q) {
        try {
            // Each thread opens its own connection, as two workstations would.
            auto c = tdb().connect();
            ++pronte;
            // Neither thread starts until both are connected, so that their moves overlap.
            while (pronte < 2)
                std::this_thread::yield();
            for (int i = 0; i < kMovimenti; ++i) {
                AggiornaMagazzino(*c, 0, "ART", "", "", q, eur("2"), nessunaData(), true);
                // Many rows at once, one of them missing at first.
                AggiornaMagazzinoMolti(*c, 0, {{"CONF", "", "", -6 * q}, {"ART", "", "", q}});
            }
        } catch (...) {
            // An exception leaving a thread would end the whole program, so it becomes a flag for
            // the main thread. Counting up here as well frees the other thread if this one failed
            // before it was ready.
            errore = true;
            ++pronte;
        }
    };
    std::thread a(muovi, 1.0);
    std::thread b(muovi, 2.0);
    a.join();
    b.join();
    // The short wait is set again before the assertion, which leaves the test when it fails and
    // would otherwise carry the long wait into the next one.
    db::Connection::setLockWaitMs(200);
    ASSERT_FALSE(errore);
    const Riga r = riga("ART");
    // Per pass the threads add 2 x 1 and 2 x 2 to ART, 6 in all, so 60 passes give 360. CONF loses
    // 1 and 2 per pass, 180 in all. A smaller change means that a move was overwritten.
    EXPECT_EQ(r.esi, 6 * kMovimenti);
    EXPECT_EQ(r.medio, eur("2"));
    EXPECT_EQ(riga("CONF").esi, -3 * kMovimenti);
}

// Many moves at once store what the same moves one by one store, whatever
// the code, unit, variant or row they meet; zero and blank moves included.
TEST_P(MagazzinoTest, ManyMovesAtOnceStoreWhatOneByOneStore) {
    // Several entries meet on one row, such as "ART" with "art" and "M", "BL" with "m", "bl", so
    // the batch has to add them up before or while it stores them.
    const std::vector<MovimentoMagazzino> movimenti = {
        {"ART", "", "", -2},       {"CONF", "", "", -3},  {"ZERO", "", "", -1},     {"ART", "", "", 5},
        {"art", "", "", -1},       {"ART", "M", "BL", -4}, {"ART", "m", "bl", 1},   {"SERV", "", "", -1},
        {"NESSUNO", "", "", -1},   {"   ", "", "", -1},    {"LIST", "", "", 0},     {" LIST ", "", "", -2},
        {"8000000000001", "", "", -7}, {"L'OLIO", "", "", 3}, {"PIENO", "", "", -1}, {"VUOTO", "", "", -1},
        {"CONF", "", "", 3},
    };
    articolo({.codice = "PIENO"});
    articolo({.codice = "VUOTO"});
    // Puts the table back to the same rows before each run. The ART rows of warehouse 1 and of
    // store NEG2 are there to show that moves for the main warehouse of NEG1 leave them alone.
    const auto prepara = [&] {
        exec("DELETE FROM MAGAZZINO");
        // A row with stock and costs, and one whose quantity is empty.
        exec("INSERT INTO MAGAZZINO (MG_CODPV, MG_NUMMAG, MG_CODART, MG_SPECIF1, MG_SPECIF2, MG_Q_ESI, MG_Q_IMP, "
             "MG_C_MED, MG_C_ULTIMO) VALUES ('NEG1', 0, 'PIENO', '', '', 10, 1, 2, 3), "
             "('NEG1', 0, 'VUOTO', '', '', NULL, NULL, 0, 0), ('NEG1', 1, 'ART', '', '', 4, 0, 0, 0), "
             "('NEG2', 0, 'ART', '', '', 4, 0, 0, 0)");
    };
    // Codes and variants are compared in upper case, since the two ways may store a different
    // spelling of the same key. For MG_UMOD only null or not null is compared, because the clock
    // runs on between the two runs.
    const QString stato = "SELECT MG_CODPV, MG_NUMMAG, UPPER(MG_CODART), UPPER(MG_SPECIF1), UPPER(MG_SPECIF2), "
                          "MG_Q_ESI, MG_Q_IMP, MG_Q_ORD, MG_Q_EST, MG_Q_VIS, MG_Q_SCA, MG_C_MED, MG_C_ULTIMO, "
                          "MG_SC_MIN, MG_T_APP, MG_UMOD IS NULL FROM MAGAZZINO ORDER BY 1, 2, 3, 4, 5";
    for (const int32_t tipo : {tipomagazzino::Esistenza, tipomagazzino::Impegnato}) {
        SCOPED_TRACE(tipo);
        prepara();
        for (const MovimentoMagazzino& m : movimenti)
            AggiornaMagazzino(conn(), tipo, m.codice, m.spec1, m.spec2, m.quantita);
        const QStringList attesi = rows(stato);
        prepara();
        AggiornaMagazzinoMolti(conn(), tipo, movimenti);
        EXPECT_EQ(rows(stato), attesi);
    }
    // The rows read here are those of the last pass, the batch of committed quantities. -2 + 5 - 1
    // = 2 shows that the barcode entry of -7 was not taken for its article ART.
    EXPECT_EQ(riga("ART").imp, 2);
    EXPECT_EQ(riga("CONF").imp, 0) << "a sale and a return of one variant add up to nothing";
    EXPECT_TRUE(riga("CONF").esiste) << "and still stamp the row";
    // An empty quantity counts as 0, so -1 is stored; adding to a null in SQL would have left it
    // null.
    EXPECT_EQ(riga("VUOTO").imp, -1);
}

TEST_P(MagazzinoTest, ManyMovesRefusedEndInAClearErrorAndStoreNothing) {
    AggiornaMagazzino(conn(), 0, "ART", "", "", 1);
    auto altra = tdb().connect();
    altra->begin();
    altra->execute("UPDATE MAGAZZINO SET MG_Q_ESI = 100 WHERE MG_CODART = 'ART'");
    try {
        // CONF comes first and is not locked itself, so this also covers a batch that could have
        // stored part of its moves before it met the refused row.
        AggiornaMagazzinoMolti(conn(), 0, {{"CONF", "", "", -6}, {"ART", "", "", 5}, {"8000000000001", "", "", 1}});
        ADD_FAILURE() << "a store that stays refused must not pass for done";
    } catch (const db::DbError& e) {
        EXPECT_TRUE(e.description().contains("dopo 10 tentativi")) << e.description();
    }
    altra->rollback();
    // One row in the whole table: the batch is stored whole or not at all, and no CONF row stays
    // behind.
    EXPECT_EQ(rows("SELECT MG_CODART, MG_Q_ESI FROM MAGAZZINO"), QStringList{"ART|1"});

    altra->begin();
    altra->execute("UPDATE MAGAZZINO SET MG_Q_ESI = 100 WHERE MG_CODART = 'ART'");
    QTimer::singleShot(300, [&] { altra->commit(); });
    AggiornaMagazzinoMolti(conn(), 0, {{"ART", "", "", 5}, {"CONF", "", "", -6}});
    EXPECT_EQ(riga("ART").esi, 105);
    // -6 pieces at six to a stock unit make -1, as in a single move.
    EXPECT_EQ(riga("CONF").esi, -1);
}

TEST_P(MagazzinoTest, MovesInSequenceStoreWhatOneByOneStore) {
    // With the clock held still, the days of arriving orders and the change stamp come out the
    // same in both runs, so the query below can compare MG_UMOD itself.
    ClockGuard clock(QDateTime(QDate(2024, 5, 20), QTime(18, 0)));
    const QDateTime ordine(QDate(2024, 5, 10), QTime(9, 0));
    using namespace tipomagazzino;
    // Costs averaged over loads and unloads of one variant, a quantity that
    // ends at zero, a list cost to start from, an unload without cost,
    // orders arriving with and without a date, variants and codes in
    // another case, a barcode, a service, unknown and blank codes, rows
    // with empty columns, a row in another warehouse.
    const std::vector<MossaMagazzino> mosse = {
        {Esistenza, "ART", "", "", 4, eur("2.5")},     {Esistenza, "ART", "", "", 1.5, eur("3.3333")},
        {Esistenza, "art", "", "", -5.5, eur("1")},    {Esistenza, "ART", "", "", 2, eur("2.75")},
        {Esistenza, "LIST", "", "", 3, eur("4")},      {Esistenza, " LIST ", "", "", -1},
        {Ordinato, "ART", "M", "BL", 6},               {Ordinato, "art", "m", "bl", -4, kNessunCosto, ordine},
        {Ordinato, "ART", "M", "BL", -1},              {Esistenza, "ART", "m", "BL", 1, eur("1.2")},
        {Esistenza, "8000000000001", "", "", 2, eur("5")}, {Esistenza, "SERV", "", "", 1, eur("1")},
        {Esistenza, "NESSUNO", "", "", 1, eur("1")},   {Esistenza, "   ", "", "", 1, eur("1")},
        {Esistenza, "PIENO", "", "", 0.5, eur("1.05")}, {Ordinato, "PIENO", "", "", -2, kNessunCosto, ordine},
        {Ordinato, "VUOTO", "", "", -1},               {Esistenza, "L'OLIO", "", "", 3, eur("0")},
        {Impegnato, "CONF", "", "", 2},                {Esistenza, "CONF", "", "", 0, eur("9")},
    };
    articolo({.codice = "PIENO"});
    articolo({.codice = "VUOTO"});
    const auto prepara = [&] {
        exec("DELETE FROM MAGAZZINO");
        exec("INSERT INTO MAGAZZINO (MG_CODPV, MG_NUMMAG, MG_CODART, MG_SPECIF1, MG_SPECIF2, MG_Q_ESI, MG_Q_IMP, "
             "MG_Q_ORD, MG_C_MED, MG_C_ULTIMO, MG_T_APP) VALUES ('NEG1', 0, 'PIENO', '', '', 3, 1, 2, 1.2345, 1.2, 4), "
             "('NEG1', 0, 'VUOTO', '', '', NULL, NULL, NULL, NULL, NULL, NULL), "
             "('NEG1', 1, 'ART', '', '', 4, 0, 0, 0, 0, 0), ('NEG2', 0, 'ART', '', '', 4, 0, 0, 0, 0, 0)");
    };
    const QString stato = "SELECT MG_CODPV, MG_NUMMAG, UPPER(MG_CODART), UPPER(MG_SPECIF1), UPPER(MG_SPECIF2), "
                          "MG_Q_ESI, MG_Q_IMP, MG_Q_ORD, MG_Q_EST, MG_Q_VIS, MG_Q_SCA, MG_C_MED, MG_C_ULTIMO, "
                          "MG_SC_MIN, MG_T_APP, MG_UMOD FROM MAGAZZINO ORDER BY 1, 2, 3, 4, 5";
    prepara();
    // The last argument is true because the moves of a sequence are already in stock units; with
    // false, the CONF quantities would be divided by 6 in this run only.
    for (const MossaMagazzino& m : mosse)
        AggiornaMagazzino(conn(), m.tipo, m.codice, m.spec1, m.spec2, m.quantita, m.costo, m.data, true);
    const QStringList attesi = rows(stato);
    prepara();
    AggiornaMagazzinoInSequenza(conn(), mosse);
    EXPECT_EQ(rows(stato), attesi);
    // The row starts with 4 days and the arrival of an order of 10 May adds 10. This checks the
    // value itself, which the comparison of the two runs would not do if both were wrong alike.
    EXPECT_EQ(riga("PIENO").tapp, 14);
}

TEST_P(MagazzinoTest, MovesInSequenceRefusedEndInAClearErrorAndStoreNothing) {
    AggiornaMagazzino(conn(), 0, "ART", "", "", 1);
    auto altra = tdb().connect();
    altra->begin();
    altra->execute("UPDATE MAGAZZINO SET MG_Q_ESI = 100 WHERE MG_CODART = 'ART'");
    // These quantities are in stock units, so -6 of CONF takes 6 from stock, not 1 as in the batch
    // of sale units.
    const std::vector<MossaMagazzino> mosse = {{0, "CONF", "", "", -6, eur("1")}, {0, "ART", "", "", 5, eur("2")}};
    try {
        AggiornaMagazzinoInSequenza(conn(), mosse);
        ADD_FAILURE() << "a store that stays refused must not pass for done";
    } catch (const db::DbError& e) {
        EXPECT_TRUE(e.description().contains("dopo 10 tentativi")) << e.description();
    }
    altra->rollback();
    EXPECT_EQ(rows("SELECT MG_CODART, MG_Q_ESI FROM MAGAZZINO"), QStringList{"ART|1"});

    // A row the other workstation creates meanwhile is added to, not lost.
    altra->begin();
    altra->execute("UPDATE MAGAZZINO SET MG_Q_ESI = 100 WHERE MG_CODART = 'ART'");
    altra->execute("INSERT INTO MAGAZZINO (MG_CODPV, MG_NUMMAG, MG_CODART, MG_SPECIF1, MG_SPECIF2, MG_Q_ESI, "
                   "MG_C_MED, MG_C_ULTIMO) VALUES ('NEG1', 0, 'CONF', '', '', 10, 0, 0)");
    QTimer::singleShot(300, [&] { altra->commit(); });
    AggiornaMagazzinoInSequenza(conn(), mosse);
    EXPECT_EQ(riga("ART").esi, 105);
    // 10 - 6 = 4: the sequence has to find the row committed during its wait, instead of storing
    // the -6 it would write to a missing row.
    EXPECT_EQ(riga("CONF").esi, 4);
}

// --- cost and stock queries ---

TEST_P(MagazzinoTest, CostoMedioPerStockAndSaleUnit) {
    articolo({.codice = "DOZ", .rapporto = 12, .costo = QVariant::fromValue(eur("6"))});
    articolo({.codice = "NOREL", .costo = QVariant::fromValue(eur("6"))});
    // SPARITO has a stock row but no article, and the DOZ row of NEG2 holds a cost of 9 that must
    // not be taken for this store.
    exec("INSERT INTO MAGAZZINO (MG_CODPV, MG_NUMMAG, MG_CODART, MG_SPECIF1, MG_SPECIF2, MG_C_MED) VALUES "
         "('NEG1', 0, 'DOZ', 'A', '', 6), ('NEG1', 0, 'SPARITO', '', '', 6), ('NEG2', 0, 'DOZ', '', '', 9), "
         "('NEG1', 0, 'L''OLIO', '', '', 3)");
    const struct {
        const char* codice;
        const char* spec1;
        bool perVendita;
        int mag;
        const char* atteso;
    } casi[] = {
        {"DOZ", "A", true, 0, "0.50"}, {"DOZ", "A", false, 0, "6"},    {"DOZ", "", false, 0, "6"},
        {"DOZ", "", true, 0, "0.50"},  {"NOREL", "", true, 0, "6"},    {"ZERO", "", true, 0, "0"},
        {"SPARITO", "", true, 0, "0"}, {"SPARITO", "", false, 0, "6"}, {"DOZ", "A", false, 1, "6"},
        {"  ", "", false, 0, "0"},     {"L'OLIO", "", false, 0, "3"},  {"NESSUNO", "", false, 0, "0"},
    };
    // Per sale unit the stock cost is divided by the ratio: DOZ gives 6 / 12 = 0.50, and NOREL
    // with its empty ratio stays at 6. A variant without a stock row falls back to the list cost.
    // SPARITO keeps its 6 per stock unit, but gives 0 per sale unit since no article supplies a
    // ratio.
    for (const auto& c : casi) {
        SCOPED_TRACE(std::string(c.codice) + " " + c.spec1 + (c.perVendita ? " per sale unit" : ""));
        EXPECT_EQ(CostoMedio(conn(), c.codice, c.spec1, "", c.perVendita, c.mag), eur(c.atteso));
        EXPECT_EQ(CostiMedi(conn(), {{c.codice, c.spec1, ""}}, c.perVendita, c.mag), std::vector{eur(c.atteso)});
    }

    // Codes beyond ASCII are found as the engine's own comparison finds them
    // (the server folds every letter), read together or one by one.
    articolo({.codice = "CAFFÈ", .costo = QVariant::fromValue(eur("4"))});
    exec("INSERT INTO MAGAZZINO (MG_CODPV, MG_NUMMAG, MG_CODART, MG_SPECIF1, MG_SPECIF2, MG_C_MED) VALUES "
         "('NEG1', 0, 'Caffè', '', '', 9)");
    for (const char* codice : {"CAFFÈ", "caffè", "Caffè"}) {
        SCOPED_TRACE(codice);
        const Currency uno = CostoMedio(conn(), codice, "", "", false, 0);
        EXPECT_EQ(CostiMedi(conn(), {{codice, "", ""}, {"DOZ", "A", ""}}, false, 0),
                  (std::vector{uno, eur("6")}));
        // The file engine folds ASCII letters only, so there "CAFFÈ" does not meet the row "Caffè"
        // and the cost depends on the spelling. Only the agreement between the two readings is
        // checked for it.
        if (!isSqlite()) {
            EXPECT_EQ(uno, eur("9"));
        }
    }

    // Read together, each variant keeps its own cost, whatever else is asked.
    exec("INSERT INTO MAGAZZINO (MG_CODPV, MG_NUMMAG, MG_CODART, MG_SPECIF1, MG_SPECIF2, MG_C_MED) VALUES "
         "('NEG1', 0, 'DOZ', 'B', 'X', 18), ('NEG1', 0, 'ART', '', '', 5), ('NEG1', 1, 'ART', '', '', 7), "
         "('NEG1', 0, 'norel', 'A', '', 4)");
    // The list repeats a variant, mixes case and blanks, and holds a barcode and an empty code.
    // The result must keep one cost per entry in the order asked, so entries cannot be merged or
    // dropped.
    const std::vector<VarianteArticolo> varianti = {
        {"DOZ", "A", ""}, {"doz", "b", "x"}, {"DOZ", "B", ""}, {"8000000000001", "", ""}, {"ART", "", ""},
        {"SPARITO", "", ""}, {"", "", ""},   {" ART", "", ""},  {"NOREL", "A", ""},       {"DOZ", "A", ""},
    };
    for (const bool perVendita : {true, false}) {
        std::vector<Currency> uno;
        for (const VarianteArticolo& v : varianti)
            uno.push_back(CostoMedio(conn(), v.codice, v.spec1, v.spec2, perVendita, 0));
        EXPECT_EQ(CostiMedi(conn(), varianti, perVendita, 0), uno) << (perVendita ? "per sale unit" : "per stock unit");
    }

    // With the articles asked for: the same costs, and an entry for each code
    // read together, found or not, with what the document rows need.
    articolo({.codice = "ORE", .rapporto = 2, .servizio = true, .udmVen = "h"});
    exec("UPDATE ARTICOLI SET AR_HASDB = ? WHERE AR_CODICE = 'NOREL'", {true});
    std::vector<VarianteArticolo> conServizio = varianti;
    conServizio.push_back({"ore", "", ""});
    ArticoliLetti articoli;
    std::vector<Currency> uno;
    for (const VarianteArticolo& v : conServizio)
        uno.push_back(CostoMedio(conn(), v.codice, v.spec1, v.spec2, true, 0));
    // Asking for the articles must not change the costs, so the same comparison is repeated with
    // the extra argument.
    EXPECT_EQ(CostiMedi(conn(), conServizio, true, 0, &articoli), uno);
    QStringList letti;
    for (auto a = articoli.cbegin(); a != articoli.cend(); ++a)
        letti << QStringLiteral("%1 %2 %3 %4 %5 %6")
                     .arg(a.key().toUpper(), a->trovato ? "found" : "none", a->udmVendita, a->kit ? "kit" : "-",
                          a->servizio ? "service" : "-", QString::number(a->rapporto));
    // Sorting makes the check independent of the order in which the container is walked.
    letti.sort();
    // Eleven variants give six entries: spellings of one code share an entry and the empty code
    // has none. An unknown code is still entered, as not found, and an empty ratio is reported as
    // 0.
    EXPECT_EQ(letti, (QStringList{"8000000000001 none  - - 0", "ART found pz - - 0", "DOZ found pz - - 12",
                                  "NOREL found pz kit - 0", "ORE found h - service 2", "SPARITO none  - - 0"}));
}

// The costs read together find their rows through the keys when the server
// lacks the indexes of the folded codes (made at each start, a failure
// ignored): the same costs, case-blind as ever, and no table read whole.
TEST_P(MagazzinoTest, CostiMediWithoutTheIndexesOfFoldedCodes) {
    articolo({.codice = "CAFFÈ", .costo = QVariant::fromValue(eur("4"))});
    articolo({.codice = "DOZ", .rapporto = 12, .costo = QVariant::fromValue(eur("6"))});
    exec("INSERT INTO MAGAZZINO (MG_CODPV, MG_NUMMAG, MG_CODART, MG_SPECIF1, MG_SPECIF2, MG_C_MED) VALUES "
         "('NEG1', 0, 'Caffè', '', '', 9), ('NEG1', 0, 'doz', 'A', '', 24), ('NEG2', 0, 'ART', '', '', 5), "
         "('NEG1', 1, 'ART', '', '', 7)");
    // Accented codes fold alike on the server only.
    std::vector<VarianteArticolo> varianti = {{"Doz", "a", ""}, {"DOZ", "", ""}, {"art", "", ""}, {"L'OLIO", "", ""}};
    // 24 / 12 = 2 for the stored variant, 6 / 12 = 0.50 from the list cost for the variant without
    // a row, and 0 for "art", whose only rows are in another store or warehouse.
    std::vector<Currency> attesi = {eur("2"), eur("0.50"), eur("0"), eur("0")};
    if (!isSqlite()) {
        varianti.insert(varianti.end(), {{"caffÈ", "", ""}, {"CAFFÈ", "", ""}});
        attesi.insert(attesi.end(), {eur("9"), eur("9")});
    }
    const auto leggi = [&](const char* come) {
        SCOPED_TRACE(come);
        EXPECT_EQ(CostiMedi(conn(), varianti, true, 0), attesi);
        ArticoliLetti articoli;
        EXPECT_EQ(CostiMedi(conn(), varianti, true, 0, &articoli), attesi);
        // Entries are keyed by the comparison form of the code, so a lookup has to go through
        // chiaveConfronto and not use the code as typed.
        EXPECT_TRUE(articoli.value(services::chiaveConfronto(conn(), "doz")).trovato);
    };
    leggi("with the indexes");
    if (isSqlite()) return; // the indexes of the folded codes are the server's
    exec("DROP INDEX IF EXISTS ARTICOLI_AR_CODICE_LOWER");
    exec("DROP INDEX IF EXISTS MAGAZZINO_MG_CODART_LOWER");
    // SET LOCAL lasts until the transaction ends, so the planner setting has to be made inside one
    // and does not reach later statements.
    db::Transaction tx(conn());
    // On tables this small the server would read them whole even with a fitting index. With the
    // setting off it does so only when no index serves the condition, which is what the check
    // below looks for.
    exec("SET LOCAL enable_seqscan = off");
    PlanGuard piani(conn());
    ASSERT_EQ(piani.problem(), QString());
    leggi("without them");
    // Without a recorded plan the loop below would pass with nothing checked.
    ASSERT_FALSE(piani.scans().empty());
    // The server folds unquoted names to lower case, so the plans name the tables as articoli and
    // magazzino.
    for (const PlanGuard::Scan& s : piani.scans())
        EXPECT_FALSE(s.step == "Seq Scan" && (s.table == "articoli" || s.table == "magazzino"))
            << s.step << " on " << s.table << " in: " << s.statement;
}

TEST_P(MagazzinoTest, StockOnHandOrderedAndMinimum) {
    exec("INSERT INTO MAGAZZINO (MG_CODPV, MG_NUMMAG, MG_CODART, MG_SPECIF1, MG_SPECIF2, MG_Q_ESI, MG_Q_ORD, "
         "MG_SC_MIN) VALUES ('NEG1', 0, 'CONF', 'A', '', 2.5, 4, 1), ('NEG1', 1, 'CONF', 'A', '', 9, 7, 3), "
         "('NEG2', 0, 'ART', '', '', 8, 8, 8), ('NEG1', 1, 'LIST', '', '', 5, 6, 2), "
         "('NEG1', 0, 'L''OLIO', '', '', 3, 1, 1), ('NEG1', 0, 'SERV', '', '', 3, 3, 3)");
    const struct {
        const char* codice;
        const char* spec1;
        bool inVendita;
        double giacenza, scorta;
    } casi[] = {
        {"CONF", "A", false, 2.5, 1}, // the main warehouse first
        {"CONF", "A", true, 15, 6},   // times the ratio 6
        {"CONF", "B", false, 0, 0},   // stock rows only for another variant
        {"ART", "", false, 0, 0},     // stock rows only for another store
        {"ZERO", "", false, 0, 0},    // no stock row at all
        {"ZERO", "", true, 0, 0},     // a ratio of 0 gives 0
        {"LIST", "", true, 5, 2},     // an empty ratio counts as 1
        {"L'OLIO", "", false, 3, 1},
        {"SERV", "", false, kGiacenzaIllimitata, 0},
        {" ", "", false, kGiacenzaIllimitata, 0},
        {"NESSUNO", "", false, 0, 0},
    };
    // LIST has its only row in warehouse 1 and is still found, while CONF takes the row of the
    // main warehouse and not the 9 of the other. SERV is unlimited in spite of its row of 3, and a
    // blank code is unlimited where an unknown one gives 0.
    for (const auto& c : casi) {
        SCOPED_TRACE(std::string(c.codice) + " " + c.spec1);
        EXPECT_DOUBLE_EQ(GiacenzaArticolo(conn(), c.codice, c.spec1, "", c.inVendita), c.giacenza);
        EXPECT_DOUBLE_EQ(ScortaMinima(conn(), c.codice, c.spec1, "", c.inVendita), c.scorta);
    }
    // The ordered quantity is read for the warehouse asked and does not look into another, unlike
    // the stock on hand.
    EXPECT_EQ(OrdinatoArticolo(conn(), "CONF", "A", "", 0), 4);
    EXPECT_EQ(OrdinatoArticolo(conn(), "CONF", "A", "", 1), 7);
    EXPECT_EQ(OrdinatoArticolo(conn(), "LIST", "", "", 0), 0) << "its only row is in warehouse 1";
    EXPECT_EQ(OrdinatoArticolo(conn(), "L'OLIO", "", "", 0), 1);
    EXPECT_EQ(OrdinatoArticolo(conn(), "SERV", "", "", 0), 0);
    EXPECT_EQ(OrdinatoArticolo(conn(), "", "", "", 0), 0);
}

} // namespace

// Each TEST_P body runs once per parameter value, so a test whose result depends on the engine has
// to branch on isSqlite().
BN_ON_BOTH_ENGINES(MagazzinoTest);

} // namespace bn::test
