// The points ledger: the list and balance, the quantity typed, the ids of
// rows made by hand, uses and additions with their refusals, a failed write,
// and a use while another workstation writes a sale's points.
#include "masterdata/customers/PuntiFidelity.h"

#include "base/SystemMessageBox.h"
#include "db/TableLocks.h"
#include "tests/support/ServicesFixture.h"

#include <atomic>
#include <thread>

namespace bn::test {
namespace {

using clienti::EsitoPunti;

// A dot groups thousands and a comma starts decimals, which are dropped: "1.234.567" gives 1234567
// and "2,5" gives 2. Blanks are ignored even between digits, a minus sign is kept, and text that
// is no number gives 0 rather than an error.
TEST(PuntiFidelity, QuantityIsReadAsThePointsTabShowsIt) {
    const struct {
        const char* testo;
        int32_t atteso;
    } casi[] = {{"1.500", 1500}, {"2,5", 2}, {"x12", 0}, {"", 0}, {" 1 2 ", 12}, {"-3", -3}, {"1.234.567", 1234567}};
    for (const auto& c : casi)
        EXPECT_EQ(clienti::leggiQuantitaPunti(QString::fromUtf8(c.testo)), c.atteso) << c.testo;
}

// Tests seed rows with riga, then look at the ledger in two ways: saldo asks the code under test,
// aperte reads the table itself. A wrong balance and a wrong write therefore show up separately.
class PuntiFidelityTest : public ServicesTest {
protected:
    void SetUp() override {
        ServicesTest::SetUp();
        if (IsSkipped() || HasFatalFailure()) return;
        // The lock is handed to each use and addition as a callback. This one takes the real table
        // lock; single tests pass one that refuses or waits instead.
        blocca = [](db::Connection& c, const QString& t) { return db::BloccaTabella(c, t); };
    }
    // The id becomes the document id: positive ones belong to sales, 0 and below to rows made by
    // hand. codPV fills both the store of the row and the store of the customer.
    void riga(int id, double punti, const char* data = "2026-03-01 10:00:00", const char* cliente = "C1",
              const char* codPV = "NEG1", bool usata = false) {
        exec("INSERT INTO FIDPUNTICLI (FP_CODPV, FP_CF_CODPV, FP_CLIENTE, FP_DOC_ID, FP_DATA, FP_PUNTI, FP_USED) "
             "VALUES (?,?,?,?,?,?,?)",
             {codPV, codPV, cliente, id, QDateTime::fromString(data, "yyyy-MM-dd hh:mm:ss"), punti, usata});
    }
    // The -1 only lets the caller's comparison go on after the failed read has been recorded; an
    // empty result is not dereferenced.
    int32_t saldo(const char* cliente = "C1") {
        const auto s = clienti::leggiPunti(conn(), kNegozio, cliente);
        EXPECT_TRUE(s);
        return s ? s->saldo : -1;
    }
    // Rows appear as "id|points" for all customers and stores together, lowest id first, so rows
    // made by hand come before those of sales.
    QStringList aperte() {
        return rows("SELECT FP_DOC_ID, FP_PUNTI FROM FIDPUNTICLI WHERE FP_USED = 0 ORDER BY FP_DOC_ID");
    }
    std::function<bool(db::Connection&, const QString&)> blocca;
};

TEST_P(PuntiFidelityTest, ListShowsEachOpenRowByItsDocument) {
    // Each document brings one case of the list: a receipt, a credit note with a total of 0, a
    // type without a label and with number 0, and a document of NEG2.
    exec("INSERT INTO MOVIMENTI_TESTATE (TV_CODPV, TV_ID, TV_DATORA, TV_TIPODOC, TV_NUMDOC, TV_TOTALEDOCUMENTO) VALUES "
         "('NEG1', 5, '2026-02-01 09:00:00', 'S', 12, 57.5), ('NEG1', 6, '2026-02-02 09:00:00', 'N', 3, 0), "
         "('NEG1', 7, '2026-02-03 09:00:00', 'X', 0, 10), ('NEG2', 9, '2026-02-04 09:00:00', 'F', 1, 1)");
    // The amounts in the list follow this global format, so the test sets it itself: 57.5 is
    // expected as "57,50".
    gFormatoValuta = QStringLiteral("#,##0.00");
    riga(5, 8, "2026-02-01 09:00:00");
    riga(6, -2, "2026-02-02 09:00:00");
    riga(7, 1.5, "2026-02-03 09:00:00");
    riga(9, 1.5, "2026-02-04 09:00:00"); // its document is another store's
    riga(-1, 100, "2026-02-05 18:30:00");
    riga(8, 50, "2026-02-06 09:00:00", "C1", "NEG1", true); // consumed
    riga(10, 40, "2026-02-06 09:00:00", "C2");
    const auto s = clienti::leggiPunti(conn(), kNegozio, QStringLiteral("C1"));
    ASSERT_TRUE(s);
    QStringList righe;
    for (const auto& r : s->righe)
        righe << QStringList{r.data.toString("dd/MM/yyyy"), r.tipoDoc, r.numDoc, r.importo, QString::number(r.punti)}
                     .join('|');
    // A number or total of 0 is shown as empty text. Row 9 finds no document in its own store, so
    // even its date stays empty, while row -1 has no sale behind it and shows its own date and a
    // fixed label. The consumed row 8 and the row of C2 are left out.
    EXPECT_EQ(righe, (QStringList{"01/02/2026|Scontrino|12|57,50|8", "02/02/2026|Nota credito|3||-2",
                                  "03/02/2026|||10,00|1.5", "||||1.5", "05/02/2026|saldo pr./aggiunta|||100"}));
    // The sum goes 8, 6, then 7.5 to 8, then 9.5 to 10, then 110. Rounding after each row is what
    // makes it differ from the plain sum.
    EXPECT_EQ(s->saldo, 8 - 2 + 2 + 2 + 100) << "the running sum is rounded, halves to even, row by row";
    // Here 8 - 2 + 1.5 + 1.5 + 100 is 109 before any rounding, one less than the balance of the
    // list.
    EXPECT_EQ(clienti::saldoPunti(conn(), kNegozio, "C1"), 109) << "a sale sums them and rounds once";
    EXPECT_EQ(clienti::saldoPunti(conn(), kNegozio, "NONE"), 0);
    EXPECT_EQ(saldo("NONE"), 0);
}

TEST_P(PuntiFidelityTest, RowsMadeByHandTakeIdsBelowTheSales) {
    riga(5, 30);
    riga(7, 20);
    // A use consumes the open rows it read and writes one new row with the rest: 30 + 20 - 10 =
    // 40. With only sales before it, that row takes id 0.
    ASSERT_EQ(clienti::usaPunti(conn(), kNegozio, "C1", 10, blocca), EsitoPunti::Registrato);
    EXPECT_EQ(aperte(), QStringList{"0|40"});
    ASSERT_EQ(clienti::usaPunti(conn(), kNegozio, "C1", 15, blocca), EsitoPunti::Registrato);
    // The row of 40 is consumed in turn and its id stays taken, so the next one goes a step lower,
    // to -1.
    EXPECT_EQ(aperte(), QStringList{"-1|25"});
    // An addition leaves the open rows alone and puts its own beside them, so the balance becomes
    // 25 + 5.
    ASSERT_EQ(clienti::aggiungiPunti(conn(), kNegozio, "C1", 5, true, blocca), EsitoPunti::Registrato);
    EXPECT_EQ(aperte(), (QStringList{"-2|5", "-1|25"}));
    EXPECT_EQ(saldo(), 30);

    // Ids count for each customer apart: NEW gets -1 although C1 already has a row with that id. A
    // first addition starts at -1, where the first use above took 0.
    ASSERT_EQ(clienti::aggiungiPunti(conn(), kNegozio, "NEW", 7, true, blocca), EsitoPunti::Registrato);
    EXPECT_EQ(rows("SELECT FP_DOC_ID FROM FIDPUNTICLI WHERE FP_CLIENTE = 'NEW'"), QStringList{"-1"});

    // Another store's customer of the same code writes into this store's
    // key: its id stays clear of this store's rows.
    riga(3, 9, "2026-03-01 10:00:00", "C1", "NEG2");
    // riga writes one store into both columns, so the row's store is changed afterwards. The
    // customer remains one of NEG2 while the row lies among those of NEG1.
    exec("UPDATE FIDPUNTICLI SET FP_CODPV = 'NEG1' WHERE FP_CF_CODPV = 'NEG2'");
    ASSERT_EQ(clienti::aggiungiPunti(conn(), "NEG2", "C1", 1, true, blocca), EsitoPunti::Registrato);
    EXPECT_EQ(count("SELECT COUNT(*) FROM FIDPUNTICLI WHERE FP_CF_CODPV = 'NEG2'"), 2);
    EXPECT_EQ(count("SELECT COUNT(*) FROM LOCKS"), 0);
}

TEST_P(PuntiFidelityTest, UsesAndAdditionsAreRefusedAsTheRulesSay) {
    riga(5, 30);
    // The actions are lambdas so that each runs inside the loop, after its message has been
    // announced to msgs.
    const struct {
        const char* caso;
        std::function<EsitoPunti()> azione;
        const char* messaggio;
        EsitoPunti atteso;
    } casi[] = {
        {"more than available", [&] { return clienti::usaPunti(conn(), kNegozio, "C1", 31, blocca); },
         "Utilizzo punti impossibile", EsitoPunti::Impossibile},
        {"nothing used", [&] { return clienti::usaPunti(conn(), kNegozio, "C1", 0, blocca); },
         "Utilizzo punti impossibile", EsitoPunti::Impossibile},
        {"customer without rows", [&] { return clienti::usaPunti(conn(), kNegozio, "NONE", 1, blocca); },
         "Utilizzo punti impossibile", EsitoPunti::Impossibile},
        {"adding nothing", [&] { return clienti::aggiungiPunti(conn(), kNegozio, "C1", 0, true, blocca); },
         "I punti da aggiungere devono essere maggiori di 0", EsitoPunti::Impossibile},
        {"adding without the right", [&] { return clienti::aggiungiPunti(conn(), kNegozio, "C1", 5, false, blocca); },
         "Funzione non abilitata per l'operatore", EsitoPunti::NonAutorizzato},
    };
    for (const auto& c : casi) {
        SCOPED_TRACE(c.caso);
        msgs.expect(QString::fromUtf8(c.messaggio), mb::OK);
        EXPECT_EQ(c.azione(), c.atteso);
        // Since a refusal writes nothing, all cases can share the one row of 30 points, and a case
        // that did write would fail here under its own name.
        EXPECT_EQ(aperte(), QStringList{"5|30"});
        EXPECT_EQ(count("SELECT COUNT(*) FROM LOCKS"), 0);
    }
    // 30 of 30 is the highest use accepted, next to the 31 refused above.
    ASSERT_EQ(clienti::usaPunti(conn(), kNegozio, "C1", 30, blocca), EsitoPunti::Registrato);
    EXPECT_EQ(aperte(), QStringList{"0|0"}) << "using everything leaves one row of 0";
}

TEST_P(PuntiFidelityTest, AFailedWriteLeavesTheLedgerAsItWas) {
    riga(5, 30);
    riga(6, 20);
    // The customer's rows are still found through kNegozio, passed as an argument; only the new
    // row takes its store from this global. The failure therefore comes at the write, after the
    // reading has gone well.
    gCodPV = QStringLiteral("NEG1-TOO-LONG"); // the new row's store code does not fit its column
    msgs.expect(QStringLiteral("cmdSalvaUsoPunti_Click di Form frmFidelity"), mb::OK);
    // Consuming the old rows and writing the new one must succeed or fail together. Rows marked
    // without the new row of 40 would cost the customer all 50 points.
    EXPECT_EQ(clienti::usaPunti(conn(), kNegozio, "C1", 10, blocca), EsitoPunti::Errore);
    EXPECT_EQ(aperte(), (QStringList{"5|30", "6|20"})) << "no row was marked consumed";
    EXPECT_EQ(count("SELECT COUNT(*) FROM LOCKS"), 0);
}

// Fractions are rounded row by row in the list's order of dates, whatever
// order the rows were written in: the use agrees with the balance shown.
TEST_P(PuntiFidelityTest, AUseRoundsFractionsInTheListsOrder) {
    // By date 0.5, 0.5, 1 gives 0, 0, 1; in the order written, or summed
    // at once, it would be 2.
    riga(7, 1, "2026-03-03 10:00:00");
    riga(5, 0.5, "2026-03-01 10:00:00");
    riga(6, 0.5, "2026-03-02 10:00:00");
    // The row of C2 shares a date with one of C1, to show that a use stays within its customer.
    riga(8, 40, "2026-03-01 10:00:00", "C2");
    ASSERT_EQ(saldo(), 1);
    // The fractions add up to 2, but the balance rounded row by row is 1, so a use of 2 is refused
    // and a use of 1 takes everything.
    msgs.expect(QStringLiteral("Utilizzo punti impossibile"), mb::OK);
    EXPECT_EQ(clienti::usaPunti(conn(), kNegozio, "C1", 2, blocca), EsitoPunti::Impossibile);
    ASSERT_EQ(clienti::usaPunti(conn(), kNegozio, "C1", 1, blocca), EsitoPunti::Registrato);
    EXPECT_EQ(aperte(), (QStringList{"0|0", "8|40"}));
    ASSERT_EQ(clienti::usaPunti(conn(), kNegozio, "C2", 15, blocca), EsitoPunti::Registrato);
    // C2 also starts at id 0, with 40 - 15 = 25 points left; the 0 row of C1 stays as it was.
    EXPECT_EQ(aperte(), (QStringList{"0|0", "0|25"}));
}

// The lock is asked for even when no other workstation holds it; when one
// does, the use waits for it outside any transaction of its own, so that
// workstation can still write its release.
TEST_P(PuntiFidelityTest, AUseTakesTheLockAsTheCallerSays) {
    riga(5, 30);
    // A callback that returns false stands for a lock wait given up. The use ends as Annullato,
    // with no notice expected and no row touched.
    std::function<bool(db::Connection&, const QString&)> rifiuta = [](db::Connection&, const QString&) {
        return false;
    };
    EXPECT_EQ(clienti::usaPunti(conn(), kNegozio, "C1", 10, rifiuta), EsitoPunti::Annullato);
    EXPECT_EQ(aperte(), QStringList{"5|30"});

    // This row makes CASSA2 the holder of the table lock until it is deleted.
    exec("INSERT INTO LOCKS (COMPUTER, TABELLA) VALUES ('CASSA2', 'FIDPUNTICLI')");
    bool rilasciato = false;
    std::function<bool(db::Connection&, const QString&)> attende = [&](db::Connection& c, const QString& t) {
        // The other workstation ends its sale meanwhile.
        std::thread altra([&] {
            // An exception leaving a thread function would end the whole program. Here it is
            // swallowed, rilasciato stays false and the check after the use reports it.
            try {
                auto c2 = tdb().connect();
                rilasciato = c2->execute("DELETE FROM LOCKS WHERE COMPUTER = 'CASSA2'") == 1;
            } catch (...) {
            }
        });
        // The join fixes the order: the other workstation is done before the lock is tried, and
        // its write to rilasciato is visible to this thread. If the use held a write transaction
        // at this point, the DELETE could be blocked by it.
        altra.join();
        return db::BloccaTabella(c, t);
    };
    EXPECT_EQ(clienti::usaPunti(conn(), kNegozio, "C1", 10, attende), EsitoPunti::Registrato);
    EXPECT_TRUE(rilasciato);
    EXPECT_EQ(aperte(), QStringList{"0|20"});
    EXPECT_EQ(count("SELECT COUNT(*) FROM LOCKS"), 0);
}

// A sale on another workstation writes its points row while this one records
// uses: a use consumes only the rows it read, so nothing is lost or doubled.
TEST_P(PuntiFidelityTest, UsesWhileASaleWritesItsPoints) {
    // The uses need 40 times 3, or 120 points, so 1000 cover them even if no sale has written yet
    // and no use can be refused for lack of points.
    riga(1, 1000);
    // Two connections write at once here, so each is given much longer to wait for the other
    // instead of failing on a busy table.
    db::Connection::setLockWaitMs(10000);
    constexpr int kVendite = 40;
    constexpr int kUsi = 40;
    // The sale thread reports through this flag, since its exceptions must not leave the thread;
    // it is atomic because two threads use it.
    std::atomic<bool> errore{false};
    std::thread vendite([&] {
        try {
            auto c = tdb().connect();
            // The sales take ids 100 to 139, apart from the first row and from the ids at or below
            // 0 that the uses create.
            for (int i = 0; i < kVendite; ++i) {
                db::Transaction tx(*c);
                c->execute("INSERT INTO FIDPUNTICLI (FP_CODPV, FP_CF_CODPV, FP_CLIENTE, FP_DOC_ID, FP_DATA, FP_PUNTI, "
                           "FP_USED) VALUES ('NEG1', 'NEG1', 'C1', ?, ?, 10, 0)",
                           {100 + i, QDateTime::currentDateTime()});
                tx.commit();
            }
        } catch (...) {
            errore = true;
        }
    });
    int registrati = 0;
    // The comparison counts as 1 for each use recorded, so registrati reaches kUsi only if none
    // failed.
    for (int i = 0; i < kUsi; ++i)
        registrati += clienti::usaPunti(conn(), kNegozio, "C1", 3, blocca) == EsitoPunti::Registrato;
    vendite.join();
    // The wait is static and outlives this test. It is set back before the ASSERT, which could
    // leave the function early.
    db::Connection::setLockWaitMs(200);
    ASSERT_FALSE(errore);
    EXPECT_EQ(registrati, kUsi);
    // That is 1000 + 400 - 120 = 1280. A sale's row consumed without having been read would lower
    // it by 10, a use counted twice by 3.
    EXPECT_EQ(saldo(), 1000 + 10 * kVendite - 3 * kUsi);
    // Consumed rows stay in the table, so each use leaves exactly one row with an id of 0 or
    // below.
    EXPECT_EQ(count("SELECT COUNT(*) FROM FIDPUNTICLI WHERE FP_DOC_ID <= 0"), kUsi);
}

BN_ON_BOTH_ENGINES(PuntiFidelityTest);

} // namespace
} // namespace bn::test
