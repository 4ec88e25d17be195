/*
 * Drives CUSTOM_FISCAL_PRINT_INT over a pseudo-terminal pair and compares the commands that reach
 * the simulated printer, text for text, with the expected ones. SetUp opens the port and writes
 * section 20 of the settings, driver() lends the port to a new driver, and the simulator records
 * what is sent. Clearing that record with azzera() just before a step leaves that step alone in
 * the list compared. Settings that a test changes are written before it makes its driver.
 */
#include "register/drivers/custom/CUSTOM_FISCAL_PRINT_INT.h"
#include "register/drivers/custom/CustomProtocol.h"

#include "tests/register/CustomDriverFixture.h"

#include <QTest>

namespace bn::test {
namespace {

using G = CustomPrinterSim::Guasto;

QString pad(const char* testo, int n) {
    return QString::fromLatin1(testo).leftJustified(n, u' ');
}

// The Custom printer without RT commands, on the same simulated printer:
// its own payments, courtesy line and settings, and a link driven by the
// port's receive event.
class CustomFiscalPrintIntTest : public CustomDriverFixture {
protected:
    void SetUp() override {
        CustomDriverFixture::SetUp();
        if (HasFatalFailure()) return;
        if (!seriale()) GTEST_SKIP() << "socat is not available";
        impostazioni(QStringLiteral("20"), {{"TIMOUT", "1"}, {"DELAY_TEST", "0"}, {"DELAY_FISCLOSE", "0.01"}});
    }
    // The driver gets a bare pointer while the fixture goes on owning the port. Being a local of
    // the test body, the driver is gone before TearDown frees the line.
    std::unique_ptr<CUSTOM_FISCAL_PRINT_INT> driver() {
        auto d = std::make_unique<CUSTOM_FISCAL_PRINT_INT>();
        d->setCommObj(linea.get());
        return d;
    }
    // InviaTotale may rewrite its arguments. The amount is passed in a local copy, so a change to
    // it is lost here; numero alone carries a result back.
    static int32_t paga(Base& d, double importo, const char* tipo, int16_t& numero) {
        Currency i = Currency::fromDouble(importo);
        QString t = QString::fromLatin1(tipo);
        return d.InviaTotale(i, t, numero);
    }
};

TEST_F(CustomFiscalPrintIntTest, ReceiptWithItsOwnPaymentsAndCourtesyLine) {
    auto d = driver();
    EXPECT_EQ(d->VerificaRegistratoreConnesso(), 0);
    EXPECT_EQ(sim->comandi(), QStringList{QStringLiteral("1 009 ")}); // no RT query
    int32_t n = 0;
    QString lotteria = QStringLiteral("ABCD1234");
    EXPECT_THROW(d->InviaAperturaScontrino(n, lotteria), NonOfferta);
    ASSERT_EQ(d->InviaAperturaScontrino(n), 0);
    QString acqua = QStringLiteral("ACQUA");
    Currency prezzo = Currency::fromInt(50);
    Currency zero;
    float q = 1, s = 0;
    int16_t reparto = 2;
    ASSERT_EQ(d->InviaRiga(q, prezzo, reparto, acqua, zero, s), 0);

    // The payments add up to 10 + 10 + 10 + 10 + 5 + 5 = 50, the price of the row, so the receipt
    // is fully paid when it closes. Each text is a two-digit name length, the name and nine digits
    // of cents: 08, Contante, 000001000 for 10.00.
    struct Case {
        const char* tipo;
        int16_t numero;
        double importo;
        const char* atteso;
    } cases[] = {
        {"C", 0, 10, "3 004 08Contante000001000"},
        {"C", 3, 10, "3 006 08Contante000001000"},          // number 3 goes to the card command
        {"X", 9, 10, "3 004 18Mezzo pagamento  9000001000"}, // signed form: two blanks
        {"N", 0, 10, "3 005 07Credito000001000"},
        {"P", 0, 5, "3 005 11Buono pasto000000500"},
        {"B", 0, 5, "3 006 08Bancomat000000500"},
    };
    for (const Case& c : cases) {
        sim->azzera();
        int16_t numero = c.numero;
        EXPECT_EQ(paga(*d, c.importo, c.tipo, numero), 0) << c.atteso;
        EXPECT_EQ(numero, c.numero) << c.atteso;
        EXPECT_EQ(sim->comandi(), QStringList{QString::fromLatin1(c.atteso)});
    }
    sim->azzera();
    ASSERT_EQ(d->InviaChiusuraScontrino(n), 0);
    // An empty courtesy line still goes out.
    EXPECT_EQ(sim->comandi(), (QStringList{QStringLiteral("3 011 "), QStringLiteral("3 012 100"), QStringLiteral("3 015 ")}));
    EXPECT_EQ(sim->ricevute(), 1);

    // The control character must go before the blanks are trimmed: trimming first would stop at
    // \x02 and leave a blank after the word.
    QString cortesia = QStringLiteral("  ARRIVEDERCI \x02  ");
    d->InviaVarCourtesy(cortesia);
    EXPECT_EQ(d->rigaCortesia(), QStringLiteral("ARRIVEDERCI"));
}

// The customer's VAT number is boxed before the receipt closes, then forgotten.
TEST_F(CustomFiscalPrintIntTest, CustomerVatNumberIsPrintedBeforeTheClose) {
    auto d = driver();
    int32_t n = 0;
    ASSERT_EQ(d->InviaAperturaScontrino(n), 0);
    QString pane = QStringLiteral("PANE");
    Currency prezzo = Currency::fromInt(3);
    Currency zero;
    float q = 1, s = 0;
    int16_t reparto = 1;
    ASSERT_EQ(d->InviaRiga(q, prezzo, reparto, pane, zero, s), 0);
    int16_t numero = 0;
    ASSERT_EQ(paga(*d, 3, "C", numero), 0);
    QString partitaIva = QStringLiteral("01234567890");
    EXPECT_EQ(d->InviaCodiceFiscale(partitaIva), 0);
    sim->azzera();
    ASSERT_EQ(d->InviaChiusuraScontrino(n), 0);
    // The box is sent by the close, not by InviaCodiceFiscale. Its lines are 20 characters wide
    // and filled up to 32, because the 132 in front announces a leading 1 and a length of 32.
    EXPECT_EQ(sim->comandi(),
              (QStringList{QStringLiteral("3 010 132") + pad("********************", 32),
                           QStringLiteral("3 010 132") + pad("*  P. IVA cliente  *", 32),
                           QStringLiteral("3 010 132") + pad("* 01234567890      *", 32),
                           QStringLiteral("3 010 132") + pad("********************", 32),
                           QStringLiteral("3 011 "), QStringLiteral("3 012 100"), QStringLiteral("3 015 ")}));
    EXPECT_EQ(sim->ricevute(), 1);

    // Same driver, next customer: a number that outlived the close would be printed here too.
    ASSERT_EQ(d->InviaAperturaScontrino(n), 0);
    ASSERT_EQ(d->InviaRiga(q, prezzo, reparto, pane, zero, s), 0);
    ASSERT_EQ(paga(*d, 3, "C", numero), 0);
    sim->azzera();
    ASSERT_EQ(d->InviaChiusuraScontrino(n), 0);
    EXPECT_EQ(sim->comandi(),
              (QStringList{QStringLiteral("3 011 "), QStringLiteral("3 012 100"), QStringLiteral("3 015 ")}));
}

// Both payments go out as 3 007, not as the 3 006 and 3 005 of the normal mode. The first reads
// 04, 01, name length 00 and 000000500 for 5.00, and hands 4 back in numero; the second starts
// with 00 and leaves numero at 0.
TEST_F(CustomFiscalPrintIntTest, PrefixedPaymentsUseFixedTotalizers) {
    tillbox(QStringLiteral("20"), QStringLiteral("PREFIXED_PAYMENTS"), QStringLiteral("1"));
    auto d = driver();
    int32_t n = 0;
    ASSERT_EQ(d->InviaAperturaScontrino(n), 0);
    QString acqua = QStringLiteral("ACQUA");
    Currency prezzo = Currency::fromInt(20);
    Currency zero;
    float q = 1, s = 0;
    int16_t reparto = 1;
    ASSERT_EQ(d->InviaRiga(q, prezzo, reparto, acqua, zero, s), 0);
    sim->azzera();
    int16_t numero = 0;
    EXPECT_EQ(paga(*d, 5, "B", numero), 0);
    EXPECT_EQ(numero, 4);
    numero = 0;
    EXPECT_EQ(paga(*d, 5, "P", numero), 0);
    EXPECT_EQ(numero, 0);
    EXPECT_EQ(sim->dati(QStringLiteral("3007")),
              (QStringList{QStringLiteral("040100000000500"), QStringLiteral("000100000000500")}));
}

// A cue holds the fault, the command it applies to, how often it strikes (-1 for no limit) and the
// printer's error code. A refused frame goes out 1 + 3 = 4 times before the driver gives up. After
// error 57 the clock is set and the report asked for again, hence 2 transmissions and a result of
// 0.
TEST_F(CustomFiscalPrintIntTest, LinkFaultsAndNoAdviceBox) {
    struct Case {
        const char* nome;
        CustomPrinterSim::Cue cue;
        bool veloce;
        int32_t atteso;
        const char* errore;
        int trasmissioni;
    } cases[] = {
        {"nak always", {G::NakAlFrame, {}, -1}, false, 1, "Superato il massimo numero di tentativi", 4},
        {"silence", {G::Silenzio, {}, -1}, true, 60, nullptr, 1}, // not sent again
        {"no start", {G::RispostaSenzaStx, {}, 1}, false, 10, nullptr, 1},
        {"error 57 then clock", {G::ErroreStampante, {}, 1, QStringLiteral("57")}, false, 0, nullptr, 2},
        {"error 54", {G::ErroreStampante, {}, 1, QStringLiteral("54")}, false, 70, nullptr, 1},
    };
    auto d = driver();
    for (const auto& c : cases) {
        sim->azzera();
        sim->guasta(c.cue);
        int32_t r;
        {
            // Lives only in this inner block, so the healthy call below runs on real time. At 100
            // ms for each 5 ms tick, a second of waiting takes about 50 real ms.
            std::unique_ptr<OrologioVeloce> orologio;
            if (c.veloce) orologio = std::make_unique<OrologioVeloce>(100);
            r = d->InviaRapportoTotali();
        }
        EXPECT_EQ(r, c.atteso) << c.nome;
        if (c.errore) {
            EXPECT_EQ(gUltimoErroreRDC, QString::fromLatin1(c.errore)) << c.nome;
        }
        EXPECT_EQ(sim->comandi().filter(QStringLiteral("2 003")).size(), c.trasmissioni) << c.nome;
        QTest::qWait(30);
        // Ends the fault as well as clearing the record; a cue without limit would otherwise spoil
        // the next call, which proves that the same driver has recovered.
        sim->azzera();
        EXPECT_EQ(d->InviaRapportoTotali(), 0) << c.nome;
    }
    // A refused row shows no advice (an unexpected box would fail the test).
    int32_t n = 0;
    ASSERT_EQ(d->InviaAperturaScontrino(n), 0);
    sim->guasta({G::ErroreStampante, QStringLiteral("3101"), 1, QStringLiteral("08")});
    QString acqua = QStringLiteral("ACQUA");
    Currency prezzo = Currency::fromInt(1);
    Currency zero;
    float q = 1, s = 0;
    int16_t reparto = 1;
    EXPECT_EQ(d->InviaRiga(q, prezzo, reparto, acqua, zero, s), 1);
    EXPECT_TRUE(msgs.shown().isEmpty());
}

TEST_F(CustomFiscalPrintIntTest, WithoutReceiveEventsEveryExchangeTimesOut) {
    // A threshold of 0 stops the receive event, so the driver never hears the answer and returns
    // 60, as it does for a silent printer.
    linea->setRThreshold(0);
    auto d = driver();
    OrologioVeloce orologio(100);
    EXPECT_EQ(d->VerificaRegistratoreConnesso(), 60);
}

TEST_F(CustomFiscalPrintIntTest, TextsQueriesAndSettings) {
    // Negative delays are raised to a floor that differs by key: INTERMSGDELAY becomes 1,
    // DELAY_TEST becomes 0.
    impostazioni(QStringLiteral("20"), {{"GENERAZIONE_FW", "7"}, {"INTERMSGDELAY", "-5"}, {"DELAY_TEST", "-5"}});
    auto d = driver();
    EXPECT_EQ(d->impostazioni().generazione, 7);
    EXPECT_EQ(d->impostazioni().intermsgdelay, 1);
    EXPECT_EQ(d->impostazioni().delayTest, 0);
    EXPECT_EQ(d->GetOrdineTotali().toList().at(3).toString(), QStringLiteral("C"));

    int32_t n = 0;
    ASSERT_EQ(d->InviaAperturaScontrinoNF(n), 0);
    sim->azzera();
    // Blanks alone return 0 and send nothing, so the list below holds just the second text, cut
    // from 50 to 42 characters and announced as 142.
    QString vuoto = QStringLiteral("   ");
    EXPECT_EQ(d->InviaTesto(vuoto), 0);
    QString lungo = QString(50, u'X');
    EXPECT_EQ(d->InviaTesto(lungo), 0);
    EXPECT_EQ(sim->comandi(), QStringList{QStringLiteral("4 003 142") + QString(42, u'X')});
    ASSERT_EQ(d->InviaChiusuraScontrinoNF(n), 0);

    QString mat = QStringLiteral("MAT");
    EXPECT_EQ(d->Query(mat), QStringLiteral("MAT: STMTE12345"));
    sim->guasta({G::ErroreStampante, QStringLiteral("1008"), 1, QStringLiteral("01")});
    EXPECT_EQ(d->Query(mat), QStringLiteral("MAT: ERR NO_DATA"));
    EXPECT_THROW(d->InviaRigaOmaggio(), NonOfferta);
    EXPECT_EQ(pad("x", 2), QStringLiteral("x "));
}

} // namespace
} // namespace bn::test
