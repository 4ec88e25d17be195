// Document numbering: the counters by kind, their concurrency, the printed
// invoice number and the year-start check.
#include "core/services/Numeratore.h"

#include "base/SystemMessageBox.h"
#include "db/DbAccess.h"
#include "tests/support/ServicesFixture.h"
#include "tests/support/TestClock.h"

#include <algorithm>
#include <atomic>
#include <thread>

namespace bn::test {
namespace {

// Checks the document counters through what callers see: the number Numeratore returns, the value
// left in the NUMERATORI column, and the message shown on failure. With a false last argument the
// next number is only shown; with true it is stored as well. The tests set a column, call, then
// read it back with contatore, while gara runs two threads on separate connections to provoke
// races. Global settings choose the register's column, the printed format and which counters the
// year-start check looks at, so tests set them before calling.
class NumeratoreTest : public ServicesTest {
protected:
    // The column name is joined into the SQL because an identifier cannot be bound. A NULL counter
    // comes back as -1, which keeps it distinct from a counter at zero.
    int64_t contatore(const QString& colonna) {
        const QVariant v = scalar("SELECT " + colonna + " FROM NUMERATORI");
        return v.isNull() ? -1 : v.toLongLong();
    }
    // Two workstations advance the counter at once, each on its own
    // connection; false when one of them failed to connect.
    bool gara(int32_t tipo, int perPostazione, std::vector<int32_t> (&numeri)[2]) {
        // Both wait for each other rather than give up.
        db::Connection::setLockWaitMs(10000);
        // A starting gate: neither thread draws until both have connected, so the draws really
        // overlap.
        std::atomic<int> pronte{0};
        std::atomic<bool> errore{false};
        // Captures gara's locals by reference, so both threads must be joined before gara returns.
        auto estrai = [&](std::vector<int32_t>* out) {
            // A connection belongs to the thread that opens it.
            try {
                auto c = tdb().connect();
                ++pronte;
                while (pronte < 2)
                    std::this_thread::yield();
                for (int i = 0; i < perPostazione; ++i)
                    out->push_back(Numeratore(*c, tipo, true));
            } catch (...) {
                // Set by an exception while drawing too, not just while connecting. A failure that
                // Numeratore reports by returning 0 does not come here; it shows up among the
                // numbers.
                errore = true;
                // Opens the gate for the other thread, which would otherwise spin forever. If the
                // exception came after the first increment the count passes 2, which the "< 2"
                // test tolerates.
                ++pronte;
            }
        };
        std::thread a(estrai, &numeri[0]);
        std::thread b(estrai, &numeri[1]);
        a.join();
        b.join();
        // The wait is shared by all connections, so it is shortened only after both threads have
        // ended.
        db::Connection::setLockWaitMs(200);
        return !errore;
    }
    // The expected draw of a counter starting from zero: unoFino(3) gives 1, 2, 3.
    static std::vector<int32_t> unoFino(int n) {
        std::vector<int32_t> v(n);
        for (int i = 0; i < n; ++i)
            v[i] = i + 1;
        return v;
    }
};

TEST_P(NumeratoreTest, EachKindCountsInItsOwnColumn) {
    // Kind 4 has a column for each register; 7 selects NUMSCO7.
    gNumeroRDC = 7;
    const struct {
        int32_t tipo;
        const char* colonna;
    } tipi[] = {{0, "NUMFAT"},    {1, "NUMNOTCRE"}, {2, "NUMBUONORESO"}, {3, "NUMORDFOR"},
                {4, "NUMSCO7"},   {5, "NUMDDT"},    {6, "NUMRICFIS"},    {7, "NUMORDCLI"},
                {8, "NUMFATDIF"}, {9, "NUMFATTF"},  {10, "NUMFATTPA"}};
    // Each kind starts one higher than the one before, so a number read from the wrong column does
    // not match.
    int64_t partenza = 40;
    for (const auto& t : tipi) {
        SCOPED_TRACE(t.colonna);
        exec(QStringLiteral("UPDATE NUMERATORI SET %1 = ?").arg(t.colonna), {qlonglong(partenza)});
        EXPECT_EQ(Numeratore(conn(), t.tipo, false), partenza + 1);
        EXPECT_EQ(Numeratore(conn(), t.tipo, false), partenza + 1) << "showing the number stores nothing";
        EXPECT_EQ(contatore(t.colonna), partenza);
        EXPECT_EQ(Numeratore(conn(), t.tipo, true), partenza + 1);
        EXPECT_EQ(contatore(t.colonna), partenza + 1);
        EXPECT_EQ(Numeratore(conn(), t.tipo, false), partenza + 2);
        ++partenza;
    }
    // Every advance moved its own column only.
    EXPECT_EQ(contatore("NUMFAT"), 41);
    // Fifth in the table: it started at 44 and advanced once.
    EXPECT_EQ(contatore("NUMSCO7"), 45);
    EXPECT_EQ(contatore("NUMSCO1"), 0);
    EXPECT_EQ(contatore("NUMFATTPA"), 51);

    // Another register counts in its own column, so it starts at 1 although register 7 has reached
    // 45.
    gNumeroRDC = 12;
    EXPECT_EQ(Numeratore(conn(), 4, true), 1);
    EXPECT_EQ(contatore("NUMSCO12"), 1);
}

TEST_P(NumeratoreTest, StartsAtOneOnAnEmptyColumnOrTable) {
    exec("UPDATE NUMERATORI SET NUMDDT = NULL");
    EXPECT_EQ(Numeratore(conn(), tiponumeratore::DDT, false), 1);
    EXPECT_EQ(Numeratore(conn(), tiponumeratore::DDT, true), 1);
    EXPECT_EQ(contatore("NUMDDT"), 1);

    exec("DELETE FROM NUMERATORI");
    EXPECT_EQ(Numeratore(conn(), tiponumeratore::Fatture, false), 1);
    EXPECT_EQ(count("SELECT COUNT(*) FROM NUMERATORI"), 0) << "showing the number creates no row";
    EXPECT_EQ(Numeratore(conn(), tiponumeratore::Fatture, true), 1);
    // The first advance creates the row with its own column filled and the others left NULL.
    EXPECT_EQ(rows("SELECT NUMFAT, NUMNOTCRE FROM NUMERATORI"), QStringList{"1|<null>"});
    EXPECT_EQ(Numeratore(conn(), tiponumeratore::Fatture, true), 2);
}

TEST_P(NumeratoreTest, RefusesAnUnknownKindAndReportsAFailure) {
    // The values just outside the known kinds, 0 to 10.
    for (int32_t tipo : {11, -1}) {
        msgs.expect("Tipo numeratore non gestito", mb::OK);
        EXPECT_EQ(Numeratore(conn(), tipo, true), 0);
    }
    EXPECT_EQ(msgs.shown().back().buttons, 8);
    EXPECT_EQ(rows("SELECT NUMFAT, NUMDDT FROM NUMERATORI"), QStringList{"0|0"});

    // A register whose column the database lacks.
    gNumeroRDC = 25;
    // Showing the number fails like advancing it, since both need the missing column.
    for (bool avanza : {true, false}) {
        msgs.expect(") nella procedura Numeratore", mb::OK);
        EXPECT_EQ(Numeratore(conn(), tiponumeratore::Scontrini, avanza), 0) << avanza;
        EXPECT_TRUE(msgs.shown().back().text.startsWith("Errore ")) << avanza;
    }
}

TEST_P(NumeratoreTest, ACounterHeldByAnotherWorkstationIsReportedNotReused) {
    auto altra = tdb().connect();
    altra->begin();
    altra->execute("UPDATE NUMERATORI SET NUMFAT = NUMFAT + 1");
    msgs.expect(") nella procedura Numeratore", mb::OK);
    // The commit comes later on this same thread, so waiting cannot succeed: the call has to give
    // up at the lock timeout and return 0.
    EXPECT_EQ(Numeratore(conn(), tiponumeratore::Fatture, true), 0);
    altra->commit();
    // The other workstation took 1, so the next number is 2.
    EXPECT_EQ(Numeratore(conn(), tiponumeratore::Fatture, true), 2);
}

TEST_P(NumeratoreTest, TwoWorkstationsDrawingAtOnceGetEveryNumberOnce) {
    constexpr int kPerPostazione = 150;
    std::vector<int32_t> numeri[2];
    ASSERT_TRUE(gara(tiponumeratore::RicevuteFiscali, kPerPostazione, numeri));

    std::vector<int32_t> tutti = numeri[0];
    tutti.insert(tutti.end(), numeri[1].begin(), numeri[1].end());
    std::sort(tutti.begin(), tutti.end());
    // Sorting puts any 0 first and duplicates side by side, so one comparison with 1 to 300
    // catches every fault.
    EXPECT_EQ(tutti, unoFino(2 * kPerPostazione)) << "no duplicate, no gap, no failure (0)";
    EXPECT_TRUE(std::is_sorted(numeri[0].begin(), numeri[0].end()));
    EXPECT_EQ(contatore("NUMRICFIS"), 2 * kPerPostazione);
}

TEST_P(NumeratoreTest, TwoWorkstationsMeetingAnEmptyTableCreateOneRow) {
    // Who inserts the first row depends on timing, so the race is run several times.
    for (int giro = 0; giro < 5; ++giro) {
        SCOPED_TRACE(giro);
        exec("DELETE FROM NUMERATORI");
        std::vector<int32_t> numeri[2];
        ASSERT_TRUE(gara(tiponumeratore::DDT, 3, numeri));
        std::vector<int32_t> tutti = numeri[0];
        tutti.insert(tutti.end(), numeri[1].begin(), numeri[1].end());
        std::sort(tutti.begin(), tutti.end());
        EXPECT_EQ(tutti, unoFino(6));
        EXPECT_EQ(count("SELECT COUNT(*) FROM NUMERATORI"), 1);
    }
}

TEST_P(NumeratoreTest, AnAdvanceBelongsToTheCallersTransaction) {
    const int32_t primo = Numeratore(conn(), tiponumeratore::Fatture, true);
    {
        // Leaving the block without commit rolls back, so the next draw returns primo + 1 again.
        db::Transaction salvataggio(conn());
        EXPECT_EQ(Numeratore(conn(), tiponumeratore::Fatture, true), primo + 1);
        // The document's save fails: its number goes back with it.
    }
    EXPECT_EQ(Numeratore(conn(), tiponumeratore::Fatture, true), primo + 1);
    {
        db::Transaction salvataggio(conn());
        EXPECT_EQ(Numeratore(conn(), tiponumeratore::Fatture, true), primo + 2);
        salvataggio.commit();
    }
    EXPECT_EQ(contatore("NUMFAT"), primo + 2);

    // The same for the row an empty table gets.
    exec("DELETE FROM NUMERATORI");
    {
        db::Transaction salvataggio(conn());
        EXPECT_EQ(Numeratore(conn(), tiponumeratore::Fatture, true), 1);
    }
    EXPECT_EQ(count("SELECT COUNT(*) FROM NUMERATORI"), 0);
}

TEST(FormattaNumeroDocumento, WritesEachNumberingFormat) {
    // The format is a global that other code reads, so it is put back at the end.
    const int32_t salvato = gTipoNumeratoreFatture;
    const QDateTime data(QDate(2024, 3, 15), QTime(9, 0));
    // Format 0 puts a single zero in front whatever the length. Format 5 writes the two-digit year
    // and the number padded to six digits: 123 gives 24000123, while 1234567 is kept whole.
    // Unknown formats give an empty text.
    const struct {
        int32_t formato;
        int32_t numero;
        const char* atteso;
    } casi[] = {{0, 123, "0123"},     {0, 1, "01"},       {1, 123, "123/2024"}, {2, 123, "123/24"},
                {3, 123, "2024/123"}, {4, 123, "24/123"}, {5, 123, "24000123"}, {5, 1234567, "241234567"},
                {6, 123, ""},         {-1, 123, ""}};
    for (const auto& c : casi) {
        gTipoNumeratoreFatture = c.formato;
        EXPECT_EQ(FormattaNumeroDocumento(c.numero, data).toStdString(), c.atteso) << c.formato;
    }
    gTipoNumeratoreFatture = salvato;
}

TEST_P(NumeratoreTest, WarnsAtYearStartWhileTheInvoiceCountersWereNotReset) {
    // Fixes "this year" as 2024 for the invoice dates below.
    ClockGuard clock(QDateTime(QDate(2024, 1, 10), QTime(8, 0)));
    const struct {
        const char* nome;
        const char* fattura; // date of an invoice, nullptr: none
        int numfat, numfatdif, numfattf;
        // At zero, the matching counter is ignored: 12 in NUMFATDIF warns with diff 8 but not with
        // 0.
        int32_t diff, taxFree;
        bool avviso;
    } casi[] = {
        {"counters at zero", nullptr, 0, 0, 0, 8, 9, false},
        {"invoice counter not reset", nullptr, 40, 0, 0, 0, 0, true},
        {"deferred counter, sequence off", nullptr, 0, 12, 0, 0, 0, false},
        {"deferred counter, sequence on", nullptr, 0, 12, 0, 8, 0, true},
        {"tax-free counter, sequence on", nullptr, 0, 0, 3, 0, 9, true},
        {"an invoice of this year", "2024-01-02 10:00:00", 40, 0, 0, 0, 0, false},
        {"an invoice of last year only", "2023-12-31 23:59:59", 40, 0, 0, 0, 0, true},
    };
    for (const auto& c : casi) {
        SCOPED_TRACE(c.nome);
        exec("DELETE FROM MOVIMENTI_TESTATE");
        if (c.fattura)
            exec("INSERT INTO MOVIMENTI_TESTATE (TV_CODPV, TV_TIPODOC, TV_NUMDOC, TV_DATDOC) VALUES ('NEG2', "
                 "'F', 1, ?)",
                 {QDateTime::fromString(c.fattura, "yyyy-MM-dd HH:mm:ss")});
        exec("UPDATE NUMERATORI SET NUMFAT = ?, NUMFATDIF = ?, NUMFATTF = ?",
             {c.numfat, c.numfatdif, c.numfattf});
        gNumeratoreFattDiff = c.diff;
        gNumeratoreFattTaxFree = c.taxFree;
        if (c.avviso) msgs.expect("Effettuare gli azzeramenti annuali.", mb::OK);
        // The list of shown messages grows across the cases, so only the difference counts.
        const auto prima = msgs.shown().size();
        CheckChiusureAnnuali(conn());
        EXPECT_EQ(msgs.shown().size(), prima + (c.avviso ? 1 : 0));
        if (c.avviso) {
            EXPECT_EQ(msgs.shown().back().buttons, 16);
            EXPECT_EQ(msgs.shown().back().text, "ATTENZIONE! Quest'anno non sono ancora stati emessi "
                                                "documenti ma i numeratori non sono a zero. "
                                                "Effettuare gli azzeramenti annuali.");
        }
    }
    // An empty counter table gives no warning.
    exec("DELETE FROM MOVIMENTI_TESTATE");
    exec("DELETE FROM NUMERATORI");
    CheckChiusureAnnuali(conn());
}

} // namespace

// TEST_P bodies run only once instantiated, which this does for each engine; the plain TEST on
// formats stands apart.
BN_ON_BOTH_ENGINES(NumeratoreTest);

} // namespace bn::test
