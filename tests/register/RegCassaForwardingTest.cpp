/*
 * Checks what the register front does with an operation on its way from the caller to the driver
 * of the current model. Some calls pass straight through with their answer or exception. Others
 * are refused, cut down to a shorter form, or turned into a result code. usa() installs a
 * recording driver whose Config fixes in advance its answers, failures and missing operations. The
 * tests then call reg() and compare the answer with the text of the calls the driver wrote down.
 * The global gModoRT decides whether voids and refunds get as far as the driver.
 */
#include "register/RegCassa.h"
#include "tests/register/RegisterFixture.h"

namespace bn::test {
namespace {

// The shared document arguments show up in the driver's record as 2021-03-05, 12, 7 and 0.
// Changing a default here changes the expected strings of several tests.
class RegCassaForwardingTest : public RegisterFixture {
protected:
    // Installs a recording driver for the model and makes it current. The driver has to be
    // registered before the model is set, because setting the model is what creates it, and the
    // port number comes first because serial models need it. The returned reference is good only
    // until the model is set again, which replaces or drops the driver.
    FakeDriver& usa(int32_t modello, FakeDriver::Config config = {}) {
        // The configuration is captured by copy, so the factory can still be called after usa()
        // has returned.
        RegistraDriver(modello, [config] { return std::make_unique<FakeDriver>(config); });
        reg().setComPort(3);
        reg().setModelloRegistratore(modello);
        auto* driver = dynamic_cast<FakeDriver*>(reg().driver());
        // Setting the model already records a connection test. Emptying the list here lets the
        // tests compare the whole record with their own calls.
        driver->chiamate.clear();
        return *driver;
    }

    QDateTime data = QDateTime(QDate(2021, 3, 5), QTime(0, 0));
    int16_t numSco = 12;
    int16_t numChiusura = 7;
    Currency importo = Currency::fromInt(0);
    // Stays empty, so it appears as nothing between two commas, as in "12, 7, , ABCD1234".
    QString matricola;
};

TEST_F(RegCassaForwardingTest, PlainCallsPassTheArgumentsAndTheAnswerThrough) {
    FakeDriver::Config config;
    // Answers are looked up by operation name. An operation without an entry, such as InviaRiga
    // below, answers 0.
    config.risposte[QStringLiteral("InviaTotale")] = 60;
    FakeDriver& driver = usa(1, config);
    float qta = 2;
    Currency prezzo = Currency::fromDouble(1.5);
    int16_t reparto = 3;
    QString descrizione = QStringLiteral("PANE");
    Currency scontoValore;
    float sconto = -10;
    EXPECT_EQ(reg().InviaRiga(qta, prezzo, reparto, descrizione, scontoValore, sconto), 0);
    QString tipo = QStringLiteral("C");
    int16_t totNum = 0;
    EXPECT_EQ(reg().InviaTotale(prezzo, tipo, totNum), 60); // a time-out reaches the caller as it is
    QString testo = QStringLiteral("grazie");
    reg().InviaTesto(testo);
    EXPECT_EQ(testo, QStringLiteral("cambiato dal driver")); // in-out arguments reach the caller
    // The record keeps the text as it arrived, "grazie", although the caller's variable has since
    // been changed by the driver.
    EXPECT_EQ(driver.chiamate,
              (QStringList{QStringLiteral("InviaRiga(2, 1.5, 3, PANE, 0, -10)"),
                           QStringLiteral("InviaTotale(1.5, C, 0)"), QStringLiteral("InviaTesto(grazie)")}));
}

// Plain calls have no failure code of their own: an error in the driver, or having no driver at
// all, comes out as a RuntimeError.
TEST_F(RegCassaForwardingTest, PlainCallsHandFailuresToTheCaller) {
    FakeDriver::Config config;
    config.guasti << QStringLiteral("InviaChiusuraFiscale");
    usa(1, config);
    try {
        reg().InviaChiusuraFiscale();
        // Reached only if the call returns normally. The try block is used instead of EXPECT_THROW
        // so that the error number can be checked as well.
        ADD_FAILURE() << "a failed closure reported as an answer";
    } catch (const RuntimeError& e) {
        EXPECT_EQ(e.number(), 1234);
    }
    reg().setModelloRegistratore(6); // no driver at all
    QString testo;
    EXPECT_THROW(reg().InviaTesto(testo), RuntimeError);
}

// Outside RT mode the front answers 300 itself for all four operations. The two special ones
// return a value that has to be converted with toInt() before it is compared.
TEST_F(RegCassaForwardingTest, VoidsAndRefundsNeedTheRtMode) {
    FakeDriver& driver = usa(25);
    QString lotteria = QStringLiteral("ABCD1234");
    gModoRT = false;
    EXPECT_EQ(reg().AnnullaDocumento(data, numSco, numChiusura, importo, matricola, lotteria), 300);
    EXPECT_EQ(reg().InviaAperturaPraticaReso(data, numSco, numChiusura, matricola), 300);
    EXPECT_EQ(reg().AnnullaDocumentoSpeciale(data, lotteria, lotteria).toInt(), 300);
    EXPECT_EQ(reg().InviaAperturaPraticaResoSpeciale(data, lotteria, lotteria).toInt(), 300);
    // The driver would have recorded a call, so an empty list proves that the refusal comes from
    // the front.
    EXPECT_TRUE(driver.chiamate.isEmpty());
}

TEST_F(RegCassaForwardingTest, LotteryCodeGoesOnlyWhenGivenAndFallsBackToTheShortForm) {
    // Without RT mode the voids and refunds would be refused with 300 before a form is chosen.
    gModoRT = true;
    QString vuoto;
    QString lotteria = QStringLiteral("ABCD1234");
    {
        FakeDriver& driver = usa(25); // takes the long forms
        // The driver could take the long form, but an empty lottery code selects the short one:
        // five values are recorded, the last being the empty matricola.
        EXPECT_EQ(reg().AnnullaDocumento(data, numSco, numChiusura, importo, matricola, vuoto), 0);
        EXPECT_EQ(driver.chiamate, QStringList{QStringLiteral("AnnullaDocumento(2021-03-05, 12, 7, 0, )")});
        driver.chiamate.clear();
        EXPECT_EQ(reg().InviaAperturaPraticaReso(data, numSco, numChiusura, matricola, lotteria), 0);
        EXPECT_EQ(driver.chiamate,
                  QStringList{QStringLiteral("InviaAperturaPraticaReso(2021-03-05, 12, 7, , ABCD1234)")});
    }
    {
        FakeDriver::Config shortOnly;
        shortOnly.formeLunghe = false;
        // The answer 2 belongs to the operation name, so getting it back shows that the result of
        // the short call is what the caller receives.
        shortOnly.risposte[QStringLiteral("AnnullaDocumento")] = 2;
        FakeDriver& driver = usa(26, shortOnly);
        EXPECT_EQ(reg().AnnullaDocumento(data, numSco, numChiusura, importo, matricola, lotteria), 2);
        // The lottery code was given but this driver has no long form, so the code is dropped and
        // a single short call is recorded.
        EXPECT_EQ(driver.chiamate, QStringList{QStringLiteral("AnnullaDocumento(2021-03-05, 12, 7, 0, )")});
        driver.chiamate.clear();
        int32_t numero = 0;
        EXPECT_EQ(reg().InviaAperturaScontrino(numero, vuoto), 0);
        EXPECT_EQ(driver.chiamate, QStringList{QStringLiteral("InviaAperturaScontrino(0)")});
    }
}

// Guarded calls turn trouble into a code instead of an exception: a driver error or a missing
// driver gives Fallito, an operation the driver does not offer gives NonSupportato.
TEST_F(RegCassaForwardingTest, GuardedCallThatFailsIsNeverReportedAsDone) {
    gModoRT = true;
    QString vuoto;
    FakeDriver::Config broken;
    broken.guasti << QStringLiteral("AnnullaDocumento") << QStringLiteral("InviaAperturaScontrino");
    broken.nonOfferte << QStringLiteral("InviaAperturaPraticaReso");
    usa(25, broken);
    EXPECT_EQ(reg().AnnullaDocumento(data, numSco, numChiusura, importo, matricola, vuoto), rdc::Fallito);
    EXPECT_EQ(reg().InviaAperturaPraticaReso(data, numSco, numChiusura, matricola), rdc::NonSupportato);
    int32_t numero = 0;
    EXPECT_EQ(reg().InviaAperturaScontrino(numero, vuoto), rdc::Fallito);
    reg().setModelloRegistratore(6);
    EXPECT_EQ(reg().InviaAperturaScontrino(numero, vuoto), rdc::Fallito); // no driver
}

TEST_F(RegCassaForwardingTest, OptionalOperationsThatAreNotOfferedTellTheOperator) {
    gModoRT = true;
    FakeDriver::Config config;
    config.nonOfferte << QStringLiteral("InviaRigaOmaggio") << QStringLiteral("ScontoPagare")
                      << QStringLiteral("StornoAcconto") << QStringLiteral("BuonoMonouso")
                      << QStringLiteral("AnnullaDocumentoSpeciale");
    usa(25, config);
    Currency amount = Currency::fromDouble(5.5);
    // The texts must match to the last character: the first ends without an exclamation mark, the
    // other three with one.
    msgs.expect(QStringLiteral("Riga omaggio: funzione non supportata"), mb::OK)
        .expect(QStringLiteral("Sconto a pagare: funzione non supportata!"), mb::OK)
        .expect(QStringLiteral("Storno acconto: funzione non supportata!"), mb::OK)
        .expect(QStringLiteral("Buono Monouso: funzione non supportata!"), mb::OK);
    EXPECT_EQ(reg().InviaRigaOmaggio(), rdc::NonSupportato);
    EXPECT_EQ(reg().ScontoPagare(amount), rdc::NonSupportato);
    EXPECT_EQ(reg().StornoAcconto(amount), rdc::NonSupportato);
    EXPECT_EQ(reg().BuonoMonouso(amount), rdc::NonSupportato);
    for (const SystemMessage& m : msgs.shown())
        EXPECT_EQ(m.kind, BoxKind::System);
    QString value = QStringLiteral("POS");
    QString lotteria;
    // This operation is missing as well, but no message is declared for it. The answer 300 is the
    // same one given outside RT mode.
    EXPECT_EQ(reg().AnnullaDocumentoSpeciale(data, value, lotteria).toInt(), 300);
}

TEST_F(RegCassaForwardingTest, OptionalOperationsThatAreOfferedAnswerAsTheDriverDoes) {
    gModoRT = true;
    FakeDriver::Config config;
    config.risposte[QStringLiteral("ScontoPagare")] = 20;
    FakeDriver& driver = usa(25, config);
    Currency amount = Currency::fromDouble(2);
    EXPECT_EQ(reg().ScontoPagare(amount), 20);
    QString value = QStringLiteral("VR");
    QString lotteria;
    // Here the empty lottery code is still passed on, and shows as an empty third value in the
    // record.
    EXPECT_EQ(reg().AnnullaDocumentoSpeciale(data, value, lotteria).toInt(), 0);
    EXPECT_EQ(driver.chiamate, (QStringList{QStringLiteral("ScontoPagare(2)"),
                                            QStringLiteral("AnnullaDocumentoSpeciale(2021-03-05, VR, )")}));
}

// The call used depends on the model: 30 gets the extended call with type, size and flag values
// added, the other models tried here get the plain one. The code is handed over as text, so its
// leading zeros survive.
TEST_F(RegCassaForwardingTest, BarcodeGoesOnlyToTheModelsThatPrintThem) {
    QString code = QStringLiteral("0012345678905");
    {
        FakeDriver::Config config;
        config.nonOfferte << QStringLiteral("InviaBarcode");
        FakeDriver& driver = usa(25, config);
        // A driver that lacks the operation gives NonSupportato with no message declared and
        // nothing recorded.
        EXPECT_EQ(reg().InviaBarcode(code), rdc::NonSupportato);
        EXPECT_TRUE(driver.chiamate.isEmpty());
    }
    for (int32_t modello : {25, 34, 40}) {
        SCOPED_TRACE(modello);
        FakeDriver& driver = usa(modello);
        EXPECT_EQ(reg().InviaBarcode(code), 0);
        EXPECT_EQ(driver.chiamate, QStringList{QStringLiteral("InviaBarcode(0012345678905)")});
    }
    {
        FakeDriver& driver = usa(30);
        EXPECT_EQ(reg().InviaBarcode(code), 0);
        EXPECT_EQ(driver.chiamate,
                  QStringList{QStringLiteral("InviaBarcodeEx(EAN13, 60, True, 0012345678905)")});
    }
    {
        FakeDriver& driver = usa(27);
        EXPECT_EQ(reg().InviaBarcode(code), 0);
        EXPECT_EQ(driver.chiamate, QStringList{QStringLiteral("InviaBarcode(0012345678905)")});
    }
}

// An error reaches the listeners as number and text, whether it is raised on the front itself or
// through the free function.
TEST_F(RegCassaForwardingTest, ErrorEventCarriesTheDriversNumberAndText) {
    usa(1);
    int32_t number = 60;
    QString text = QStringLiteral("Timeout stampante");
    reg().GeneraErrore(number, text);
    EXPECT_EQ(eventi, QStringList{QStringLiteral("60 Timeout stampante")});
    // Cleared so that the second comparison sees only the event raised through the free function.
    eventi.clear();
    int32_t other = 1;
    QString paper = QStringLiteral("Fine carta");
    GeneraErroreRegCassa(other, paper); // how the drivers reach the front the main window holds
    EXPECT_EQ(eventi, QStringList{QStringLiteral("1 Fine carta")});
}

} // namespace
} // namespace bn::test
