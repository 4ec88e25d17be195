/*
 * Runs a DATAPROCESS_100 driver over a serial line against a simulated printer, and checks both
 * the code a call returns and the exact commands the printer received. The fixture builds the line
 * and the simulator. A test then makes a driver on that line, clears the simulator's record, calls
 * the driver and reads the record back. Faults are armed on the simulator before the call that
 * must meet them. The record is shared by the calls of a test, so one that is not cleared in
 * between mixes the commands of several calls.
 */
#include "register/drivers/epson/DATAPROCESS_100.h"

#include "tests/register/CustomDriverFixture.h"

#include <QTest>

namespace bn::test {
namespace {

using Cue = DataProcessPrinterSim::Cue;
using G = DataProcessPrinterSim::Guasto;

class DataProcessTest : public CustomDriverFixture {
protected:
    void SetUp() override {
        CustomDriverFixture::SetUp();
        // A fatal failure in the base SetUp returns from that function alone, so it has to be
        // tested here before the line is used.
        if (HasFatalFailure()) return;
        if (!serialeDataProcess()) GTEST_SKIP() << "socat is not available";
        // Written before a test builds its driver.
        impostazioni(QStringLiteral("20"), {{"TIMOUT", "1"}, {"INTERMSGDELAY", "0"}});
    }
    // The driver gets a plain pointer: linea stays with the fixture and must outlive the driver.
    std::unique_ptr<DATAPROCESS_100> driver() {
        auto d = std::make_unique<DATAPROCESS_100>();
        d->setCommObj(linea.get());
        return d;
    }
    // Description and department are fixed, so the rows expected below all carry ACQUA padded to
    // 16 characters and end in 03.
    static int32_t riga(Base& d, float q, double prezzo, double sv = 0, float sconto = 0) {
        Currency p = Currency::fromDouble(prezzo);
        Currency v = Currency::fromDouble(sv);
        QString descrizione = QStringLiteral("ACQUA");
        int16_t reparto = 3;
        return d.InviaRiga(q, p, reparto, descrizione, v, sconto);
    }
    static int32_t paga(Base& d, double importo, const char* tipo, int16_t numero = 0) {
        Currency i = Currency::fromDouble(importo);
        QString t = QString::fromLatin1(tipo);
        return d.InviaTotale(i, t, numero);
    }
};

TEST_F(DataProcessTest, RowsAdjustmentsAndPaymentsTravelAsTheProtocolSays) {
    auto d = driver();
    EXPECT_EQ(d->VerificaRegistratoreConnesso(), 0);
    EXPECT_EQ(d->GetSerialNo(), QStringLiteral("DP0042"));
    dataProcess->azzera();
    const QString acqua = QStringLiteral("ACQUA").leftJustified(16, u' ');
    // A whole quantity goes as 1004, a fractional one as 1005, a negative one as 1010 with its
    // sign in front. For 1.5 at 2.00 the digits are 0001500 (thousandths), 000000200 (hundredths)
    // and department 03. A discount or surcharge follows the row as a second command: 1021 for an
    // amount off, 1023 for a percentage off, 1022 for a percentage added. Percentages travel in
    // hundredths, so 10 becomes 1000 and -5 becomes 0500.
    struct Case {
        float q;
        double prezzo, sv;
        float sconto;
        int32_t atteso;
        QStringList comandi;
    } cases[] = {
        {1, 2.50, 0, 0, 0, {QStringLiteral("1004 ") + acqua + QStringLiteral("000100000000025003")}},
        {1.5, 2.00, 0, 0, 0, {QStringLiteral("1005 ") + acqua + QStringLiteral("000150000000020003")}},
        {-1, 2.50, 0, 0, 0, {QStringLiteral("1010 ") + acqua + QStringLiteral("-000100000000025003")}},
        {1, 10.00, 1.50, 0, 0,
         {QStringLiteral("1004 ") + acqua + QStringLiteral("000100000000100003"), QStringLiteral("1021 000000150")}},
        {1, 10.00, 0, 10, 0,
         {QStringLiteral("1004 ") + acqua + QStringLiteral("000100000000100003"), QStringLiteral("1023 1000")}},
        {1, 10.00, 0, -5, 0,
         {QStringLiteral("1004 ") + acqua + QStringLiteral("000100000000100003"), QStringLiteral("1022 0500")}},
        // A surcharge by value has no command: refused before the row prints.
        {1, 10.00, -1, 0, 300, {}},
    };
    for (const Case& c : cases) {
        dataProcess->azzera();
        EXPECT_EQ(riga(*d, c.q, c.prezzo, c.sv, c.sconto), c.atteso) << c.q << " " << c.sv;
        EXPECT_EQ(dataProcess->comandi(), c.comandi) << c.q << " " << c.sv;
    }
    // The subtotal command 1051 goes out before the discount is looked at. A surcharge by amount
    // therefore answers 300 with 1051 already sent, unlike the row above, which is refused before
    // anything leaves. A percentage of 100 still goes, as 10000, while 150 sends no discount
    // command and the answer stays 0.
    struct Subtotale {
        double sv;
        float sconto;
        int32_t atteso;
        QStringList comandi;
    } subtotali[] = {
        {0, 150, 0, {QStringLiteral("1051 ")}},
        {0, 100, 0, {QStringLiteral("1051 "), QStringLiteral("1026 10000")}},
        {2, 0, 0, {QStringLiteral("1051 "), QStringLiteral("1024 000000200")}},
        {-2, 0, 300, {QStringLiteral("1051 ")}},
    };
    for (const Subtotale& s : subtotali) {
        dataProcess->azzera();
        Currency v = Currency::fromDouble(s.sv);
        float sconto = s.sconto;
        EXPECT_EQ(d->InviaSubtotale(v, sconto), s.atteso) << s.sconto;
        EXPECT_EQ(dataProcess->comandi(), s.comandi) << s.sconto;
    }
    // An amount of 0 is refused with 20 for kind A, but for C it becomes 1028, which pays what is
    // still due. That case must stay last, because the check after the loop reads the total it
    // printed.
    struct Pagamento {
        double importo;
        const char* tipo;
        int16_t numero;
        int32_t atteso;
        const char* comando; // nullptr: nothing sent
    } pagamenti[] = {
        {5, "A", 0, 0, "1044 000000500"},
        {5, "R", 0, 20, nullptr},
        {5, "X", 9, 0, "1046 000000500"},
        {5, "C", 0, 0, "1036 000000500"},
        {0, "A", 0, 20, nullptr},
        {0, "C", 0, 0, "1028 "},
    };
    for (const Pagamento& p : pagamenti) {
        dataProcess->azzera();
        EXPECT_EQ(paga(*d, p.importo, p.tipo, p.numero), p.atteso) << p.tipo;
        EXPECT_EQ(dataProcess->comandi(), p.comando ? QStringList{QString::fromLatin1(p.comando)} : QStringList()) << p.tipo;
    }
    // The last payment, of nothing named, paid the rest and closed the receipt.
    EXPECT_FALSE(dataProcess->stampato().filter(QStringLiteral("TOTALE ")).isEmpty());
}

TEST_F(DataProcessTest, LinkFaultsAndPrinterErrors) {
    // The third value of a cue is how many times the fault strikes, with -1 for no limit, and the
    // fourth is the error code the printer reports. One refused frame is sent again and the call
    // succeeds; endless refusals end in 1.
    struct Case {
        const char* nome;
        Cue cue;
        bool veloce;
        int32_t atteso;
        const char* errore;
    } cases[] = {
        {"nak once", {G::NakAlFrame, {}, 1}, false, 0, nullptr},
        {"nak always", {G::NakAlFrame, {}, -1}, false, 1, "status scorretto"},
        {"silence", {G::Silenzio, {}, -1}, true, 60, nullptr},
        {"no start", {G::RispostaSenzaStx, {}, 1}, false, 10, nullptr},
        {"paper", {G::ErroreStampante, {}, 1, QStringLiteral("01")}, false, 30, "mancanza carta"},
        {"sequence", {G::ErroreStampante, {}, 1, QStringLiteral("10")}, false, 20, nullptr},
        {"value", {G::ErroreStampante, {}, 1, QStringLiteral("12")}, false, 310, nullptr},
        {"other", {G::ErroreStampante, {}, 1, QStringLiteral("77")}, false, 1, "Errore 77"},
    };
    // One driver serves all the cases, so each also shows that the previous fault left it usable.
    auto d = driver();
    for (const Case& c : cases) {
        dataProcess->azzera();
        dataProcess->guasta(c.cue);
        int32_t r;
        {
            // The fast clock lives for this block only, so the recovery call below runs at normal
            // speed.
            std::unique_ptr<OrologioVeloce> orologio;
            if (c.veloce) orologio = std::make_unique<OrologioVeloce>(100);
            r = d->InviaRapportoTotali();
        }
        EXPECT_EQ(r, c.atteso) << c.nome;
        // A null errore means the message is not checked, not that it must be empty.
        if (c.errore) {
            EXPECT_EQ(gUltimoErroreRDC, QString::fromLatin1(c.errore)) << c.nome;
        }
        // Lets bytes still on the line arrive, so that they are not taken for the answer to the
        // next call.
        QTest::qWait(30);
        // This also removes the cue: with a fault of -1 still armed, the call below could not
        // return 0.
        dataProcess->azzera();
        EXPECT_EQ(d->InviaRapportoTotali(), 0) << c.nome;
    }
}

TEST_F(DataProcessTest, WithoutReceiveEventsEveryCommandTimesOut) {
    // The simulator still answers, but with the threshold at 0 the port raises no receive event,
    // so the driver runs to its timeout.
    linea->setRThreshold(0);
    auto d = driver();
    OrologioVeloce orologio(100);
    EXPECT_EQ(d->InviaAperturaCassetto(), 60);
}

TEST_F(DataProcessTest, DepartmentsCourtesyAndJournal) {
    auto d = driver();
    // The first element and the T line produce no command. R01ACQUA,22,1 sends rate 22 at index 01
    // as 4006 012200, then the department itself as 4002. R02PANE asks for rate 10 at the same
    // index and is refused, after the first department has gone out.
    QStringList reparti{QStringLiteral("ignorata"), QStringLiteral("T intestazione"),
                        QStringLiteral("R01ACQUA,22,1"), QStringLiteral("R02PANE,10,1")};
    EXPECT_EQ(d->ImpostaReparti(reparti), 310); // index 1 already holds 22
    EXPECT_EQ(dataProcess->comandi(),
              (QStringList{QStringLiteral("4006 012200"),
                           QStringLiteral("4002 01") + QStringLiteral("ACQUA").leftJustified(16, u' ') +
                               QStringLiteral("000000000001999999999")}));
    QStringList sconosciuta{QString(), QStringLiteral("X01ACQUA,22,1")};
    EXPECT_EQ(d->ImpostaReparti(sconosciuta), 310);

    dataProcess->azzera();
    // Six lines are refused as a whole, before the first is sent.
    QStringList sei(6, QStringLiteral("GRAZIE"));
    EXPECT_EQ(d->InviaCourtesy(sei), 310);
    EXPECT_EQ(dataProcess->comandi(), QStringList());
    QStringList due{QStringLiteral("GRAZIE"), QStringLiteral("A PRESTO")};
    EXPECT_EQ(d->InviaCourtesy(due), 0);
    EXPECT_EQ(dataProcess->comandi(),
              (QStringList{QStringLiteral("1067 01") + QStringLiteral("GRAZIE").leftJustified(24, u' '),
                           QStringLiteral("1067 02") + QStringLiteral("A PRESTO").leftJustified(24, u' ')}));

    dataProcess->azzera();
    QDateTime dal(QDate(2026, 1, 2), QTime(0, 0)), al(QDate(2026, 2, 3), QTime(0, 0));
    int32_t da = 1, a = 12, tipo = 2;
    // The message box opens during StampaDGFE, so the answer has to be queued first.
    msgs.expect(QStringLiteral("Attendere il termine della stampa"), mb::OK);
    EXPECT_EQ(d->StampaDGFE(tipo, dal, al, da, a), 0);
    // The type 5 call is refused without a command: the list checked below still holds just the
    // type 2 request, whose dates go as day, month and year in two digits each.
    tipo = 5;
    EXPECT_EQ(d->StampaDGFE(tipo, dal, al, da, a), 300);
    EXPECT_EQ(dataProcess->comandi(), QStringList{QStringLiteral("3009 020126030226")});
    QString cf = QStringLiteral("01234567890");
    EXPECT_EQ(d->InviaCodiceFiscale(cf), 0);
    int32_t n = 0;
    EXPECT_EQ(d->InviaAperturaScontrinoNF(n), 300);
}

} // namespace
} // namespace bn::test
