// Connected cards: one card, a range, its refusals and its cancel, and two
// workstations connecting the same card.
#include "masterdata/customers/CarteConnesse.h"

#include "base/SystemMessageBox.h"
#include "db/TableLocks.h"
#include "tests/support/ServicesFixture.h"

#include <atomic>
#include <thread>

namespace bn::test {
namespace {

using clienti::EsitoConnessione;

// Tests the connecting of extra cards to a customer, one at a time or as a range, with results
// read back from the database. codiciIntervallo lists the codes of a range without touching the
// database. connettiCard and connettiIntervallo take the lock as a function, and the range also
// takes a DialogoIntervallo whose two callbacks ask for consent and report progress, so the tests
// can agree, decline or stop halfway. A range is written whole or not at all.
TEST(CarteConnesse, RangeCodesInOrder) {
    // The first twelve digits count up and the last is the EAN-13 check digit. For 040000000001
    // the weighted sum is 4×3 + 1×3 = 15, which needs 5 to reach 20, hence 0400000000015.
    EXPECT_EQ(clienti::codiciIntervallo("0400000000015", "0400000000053"),
              (QStringList{"0400000000015", "0400000000022", "0400000000039", "0400000000046", "0400000000053"}));
    EXPECT_EQ(clienti::codiciIntervallo("0400000000015", "0400000000015"), QStringList{"0400000000015"});
    // A range whose end comes before its start gives an empty list.
    EXPECT_EQ(clienti::codiciIntervallo("0400000000022", "0400000000015"), QStringList{});
}

class CarteConnesseTest : public ServicesTest {
protected:
    void SetUp() override {
        ServicesTest::SetUp();
        if (IsSkipped() || HasFatalFailure()) return;
        blocca = [](db::Connection& c, const QString& t) { return db::BloccaTabella(c, t); };
    }
    // A failed read becomes "<failed>", so it cannot pass for a customer without cards.
    QStringList di(const char* codPV, const char* cliente) {
        return clienti::carteConnesse(conn(), codPV, cliente).value_or(QStringList{"<failed>"});
    }
    clienti::BloccaTabelle blocca;
};

TEST_P(CarteConnesseTest, OneCardAtATime) {
    EXPECT_EQ(clienti::connettiCard(conn(), "NEG2", "C1", " X1 ", blocca), EsitoConnessione::Connessa);
    EXPECT_EQ(di("NEG2", "C1"), QStringList{"X1"}) << "stored trimmed, under the customer's own store";
    msgs.expect(QStringLiteral("Il codice card inserito è già stato connesso ad un cliente"), mb::OK);
    // The card belongs to a customer of NEG2 and is still refused to one of NEG1: a card is unique
    // across stores.
    EXPECT_EQ(clienti::connettiCard(conn(), "NEG1", "C9", "X1", blocca), EsitoConnessione::GiaConnessa);
    EXPECT_EQ(clienti::connettiCard(conn(), "NEG1", "C9", "  ", blocca), EsitoConnessione::Rifiutata);
    EXPECT_EQ(di("NEG1", "C9"), QStringList{});
    EXPECT_EQ(count("SELECT COUNT(*) FROM LOCKS"), 0);
}

TEST_P(CarteConnesseTest, RangesAndWhatStopsThem) {
    exec("INSERT INTO CLIFOR (CF_CODPV, CF_CODICE, CF_COGNOME, CF_CARD) VALUES ('NEG1', 'OWN', 'X', "
         "'0400000000039')"); // a customer's own card is no obstacle
    int64_t chieste = 0;
    // The first callback notes how many cards the range would connect and agrees, by way of the
    // comma operator. The progress callback is left empty.
    clienti::DialogoIntervallo sempre{[&](int64_t n) { return chieste = n, true; }, {}};
    QStringList scritte;
    ASSERT_EQ(clienti::connettiIntervallo(conn(), "NEG1", "C1", "0400000000015", "0400000000053", blocca, sempre,
                                          &scritte),
              EsitoConnessione::Connessa);
    EXPECT_EQ(chieste, 5);
    EXPECT_EQ(scritte, clienti::codiciIntervallo("0400000000015", "0400000000053"));
    EXPECT_EQ(count("SELECT COUNT(*) FROM CARDASSOC WHERE CRA_CODCLI = 'C1'"), 5);

    // This code has twelve digits and is none of those a range generates. As text it sorts between
    // 0400000000060 and 0400000000107, and that is enough to stop the third case below.
    exec("INSERT INTO CARDASSOC (CRA_CODPV, CRA_CODCLI, CRA_CARD) VALUES ('NEG1', 'C7', '040000000010')");
    // In the last case 0400000000046 and 0400000000053 already belong to C1. The other two codes
    // of the range are free, yet they are not connected either.
    const struct {
        const char* da;
        const char* a;
        const char* messaggio;
        EsitoConnessione esito;
    } rifiuti[] = {
        {"", "0400000000107", "Devono essere inseriti sia il codice iniziale che il codice finale",
         EsitoConnessione::Rifiutata},
        {"0400000000114", "0400000000107", "Il codice iniziale deve essere inferiore al codice finale",
         EsitoConnessione::Rifiutata},
        {"0400000000060", "0400000000107",
         "Le seguenti card sono già connesse a clienti:\n040000000010\nInserimento impossibile.",
         EsitoConnessione::GiaConnessa},
        {"0400000000046", "0400000000077",
         "Le seguenti card sono già connesse a clienti:\n0400000000046\n0400000000053\nInserimento impossibile.",
         EsitoConnessione::GiaConnessa},
    };
    for (const auto& r : rifiuti) {
        SCOPED_TRACE(r.da);
        msgs.expect(QString::fromUtf8(r.messaggio), mb::OK);
        EXPECT_EQ(clienti::connettiIntervallo(conn(), "NEG1", "C2", r.da, r.a, blocca, sempre, &scritte), r.esito);
        EXPECT_EQ(di("NEG1", "C2"), QStringList{});
    }
    // Compares the whole text of the last box, with both codes and the line breaks.
    EXPECT_EQ(msgs.shown().back().text,
              QString::fromUtf8("Le seguenti card sono già connesse a clienti:\n0400000000046\n0400000000053\n"
                                "Inserimento impossibile."));

    clienti::DialogoIntervallo no{[](int64_t) { return false; }, {}};
    EXPECT_EQ(clienti::connettiIntervallo(conn(), "NEG1", "C2", "0400000000060", "0400000000077", blocca, no, &scritte),
              EsitoConnessione::Annullata);
    // Progress says stop once two cards are done. The range from 0400000000060 to 0400000000077
    // has exactly two, so the cancel comes when both have been handled and they must be undone.
    clienti::DialogoIntervallo interrotto{[](int64_t) { return true; },
                                          [](int64_t fatte, int64_t) { return fatte < 2; }};
    EXPECT_EQ(clienti::connettiIntervallo(conn(), "NEG1", "C2", "0400000000060", "0400000000077", blocca, interrotto,
                                          &scritte),
              EsitoConnessione::Annullata);
    EXPECT_EQ(di("NEG1", "C2"), QStringList{}) << "a cancelled range leaves nothing";
    // The list was filled by the first range, so a cancelled call has to empty it too.
    EXPECT_TRUE(scritte.isEmpty());
    EXPECT_EQ(count("SELECT COUNT(*) FROM LOCKS"), 0);
}

TEST_P(CarteConnesseTest, TwoWorkstationsConnectingOneCard) {
    // A long wait lets the second writer sit out the first one's transaction instead of giving up
    // on a lock timeout.
    db::Connection::setLockWaitMs(10000);
    std::atomic<int> pronte{0};
    std::atomic<int> riuscite{0};
    std::atomic<bool> errore{false};
    msgs.answerAll(mb::OK);
    auto connetti = [&](const char* cliente) {
        try {
            // Each thread needs a connection of its own to act as a separate workstation.
            auto c = tdb().connect();
            // Each thread counts itself in and waits for the other, so that the two attempts start
            // close together.
            ++pronte;
            while (pronte < 2)
                std::this_thread::yield();
            // Both workstations hold their table lock; the engine decides.
            if (clienti::connettiCard(*c, "NEG1", cliente, "0400000000015",
                                      [](db::Connection&, const QString&) { return true; }) ==
                EsitoConnessione::Connessa)
                ++riuscite;
        } catch (...) {
            // An exception leaving a thread's function would end the whole process, so it is
            // turned into a flag checked after the joins.
            errore = true;
        }
    };
    std::thread a(connetti, "C1");
    std::thread b(connetti, "C2");
    a.join();
    b.join();
    // The wait is a static setting shared by all connections, so it is shortened again for the
    // tests that follow.
    db::Connection::setLockWaitMs(200);
    ASSERT_FALSE(errore);
    // Either thread may win; what matters is that one does and the other does not.
    EXPECT_EQ(riuscite, 1);
    EXPECT_EQ(count("SELECT COUNT(*) FROM CARDASSOC WHERE CRA_CARD = '0400000000015'"), 1);
}

// Runs the TEST_P cases above on both database engines.
BN_ON_BOTH_ENGINES(CarteConnesseTest);

} // namespace
} // namespace bn::test
