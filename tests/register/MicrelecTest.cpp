/*
 * Checks the Micrelec receipt printer drivers on two levels. Plain protocol functions come first:
 * framing, reply decoding, number forms and the choice of a payment totalizer. The serial and
 * network drivers then run against a simulated printer, and the tests compare return codes with
 * the commands that the simulator recorded. Settings, the serial number of the printer and the
 * last receipt numbers travel through process-wide globals, so the fixture puts back the ones it
 * points at the simulator. A typical test builds a driver, loads the VAT table, clears the record,
 * runs one operation and reads the record.
 */
#include "register/drivers/micrelec/MicrelecProtocol.h"
#include "register/drivers/micrelec/RegistraMicrelec.h"
#include "register/drivers/micrelec/clsMicrelec_Edipos_2_0.h"
#include "register/drivers/micrelec/clsMicrelec_Edipos_LAN.h"
#include "tests/register/CustomDriverFixture.h"
#include "tests/register/DriverClock.h"
#include "tests/support/printers/MicrelecPrinterSim.h"

#include <QLocale>
#include <QTcpServer>
#include <QTest>
#include <QTimer>

namespace bn::test {
namespace {

using G = MicrelecPrinterSim::Guasto;

// Joins the recorded commands with spaces after dropping the a/ and ,/10 ones, so that a test can
// state just the commands it is about. Texts inside a command may hold spaces too, as in "Sconto
// 0,50", so the result is good for comparing but cannot be split back into commands.
QString senzaStato(const QStringList& comandi) {
    QStringList out;
    for (const QString& c : comandi)
        if (c != QLatin1String("a/") && !c.startsWith(QLatin1String(",/10"))) out << c;
    return out.join(QLatin1Char(' '));
}

// The check digits are the sum of the command's bytes modulo 256, then the last two decimal digits
// of that, padded with a zero. For x/7/0/0/ the bytes add up to 459, 459 - 256 = 203, and 203
// gives 03. The q/1/ row separates the two steps: its sum of 256 wraps to 0 and gives 00, where
// modulo 100 alone would give 56.
TEST(MicrelecProtocol, FramesCarryTheirCheckDigits) {
    const struct {
        const char* comando;
        const char* cifre;
    } casi[] = {
        {"a/", "44"},                         // 97 + 47
        {"x/7/0/0/", "03"},                   // closure
        {"q/1/", "00"},                       // the sum is exactly 256
        {"3/S/PANE//2.000/1.50/1/4/", "59"},  // sale row
        {"5/1/12,5//1.000000//", "95"},       // payment
        {"+/1/05032021/120/37/", "09"},       // void
        {"4/1.50/Sconto 1,50//0/0/1/", "42"}, // row discount
    };
    for (const auto& c : casi) {
        const QByteArray atteso = QByteArray("\x02") + c.comando + c.cifre + "\x03";
        EXPECT_EQ(micrelec::frame(QString::fromLatin1(c.comando)), atteso) << c.comando;
    }
    // The network form has no start byte, check digits or end byte. It makes sure that the command
    // ends with a slash: a/ stays as it is, ,/10 gains one.
    EXPECT_EQ(micrelec::pacchetto(QStringLiteral("a/")), QByteArray("a/"));
    EXPECT_EQ(micrelec::pacchetto(QStringLiteral(",/10")), QByteArray(",/10/"));
}

// The first three parts of a reply are error, device state and fiscal state, read as hexadecimal:
// 1A in the fourth row is 26. Extra parts become the fields, and a reply without them gives
// nullopt, not an empty list. The serial flag decides whether the start byte, check digits and end
// byte are cut off before splitting.
TEST(MicrelecProtocol, ReplyFields) {
    const struct {
        // The start byte stands in a literal of its own because a hexadecimal escape takes in
        // every hex digit that follows. Joined to "00/", \x02 would swallow the zeros and no
        // longer be one byte with value 2.
        QByteArray risposta;
        bool seriale;
        int errore, device, fiscale;
        std::optional<QStringList> campi;
    } casi[] = {
        {"\x02"
         "00/00/00/44\x03",
         true, 0, 0, 0, std::nullopt}, // 13 characters: no fields
        {"\x02"
         "00/00/00/X/44\x03",
         true, 0, 0, 0, QStringList{"X"}}, // 15: one field
        {"\x02"
         "1A/01/04/a/bc/44\x03",
         true, 0x1A, 1, 4, QStringList{"a", "bc"}},
        {"\x02"
         "zz/q1/00/44\x03",
         true, 0, 0, 0, std::nullopt},                                     // unreadable numbers read 0
        {"00/04/00/", false, 0, 4, 0, std::nullopt},                       // 9: none
        {"05/00/00/1/44\x03", false, 5, 0, 0, QStringList{"1", "44\x03"}}, // the closing stays in the last
    };
    for (const auto& c : casi) {
        const micrelec::Risposta r = micrelec::decodifica(c.risposta, c.seriale);
        EXPECT_EQ(r.errore, c.errore) << c.risposta.toStdString();
        EXPECT_EQ(r.statoDevice, c.device) << c.risposta.toStdString();
        EXPECT_EQ(r.statoFiscale, c.fiscale) << c.risposta.toStdString();
        EXPECT_EQ(r.campi, c.campi) << c.risposta.toStdString();
    }
    // Error 0E is the one that counts as busy here, which is a different code from the 1A used in
    // the table above.
    EXPECT_TRUE(micrelec::decodifica("\x02"
                                     "0E/00/00/44\x03",
                                     true)
                    .erroreOccupato());
    // Device state 4 stands for the paper warning, while the error part of the same reply stays
    // 00. A caller that looks at the error alone would miss it.
    EXPECT_TRUE(micrelec::decodifica("\x02"
                                     "00/04/00/44\x03",
                                     true)
                    .carta());
}

// Commands need the same digits on every machine. Quantities have three decimals and amounts two,
// both with a point and no thousands separator, while the texts, VAT rates and payments use a
// comma. Rates and payments also drop trailing zeros, so 12.50 becomes 12,5 and 10.00 becomes 10.
TEST(MicrelecProtocol, NumberFormsWhateverTheMachineLocale) {
    // A default-constructed QLocale takes the current default, so this keeps the one to put back.
    // The default belongs to the whole process and would otherwise leak into later tests. The
    // checks in the loop are EXPECTs, which do not leave the function, so a failed one still
    // reaches the restore.
    const QLocale prima;
    for (const QLocale& l : {QLocale(QLocale::English, QLocale::UnitedStates), QLocale(QLocale::Italian)}) {
        QLocale::setDefault(l);
        EXPECT_EQ(micrelec::quantita(1.0), QStringLiteral("1.000"));
        EXPECT_EQ(micrelec::quantita(2.5), QStringLiteral("2.500"));
        EXPECT_EQ(micrelec::importo(Currency::fromDouble(2.5)), QStringLiteral("2.50"));
        EXPECT_EQ(micrelec::importo(Currency::fromDouble(-1234.5)), QStringLiteral("-1234.50"));
        EXPECT_EQ(micrelec::importoTesto(Currency::fromDouble(1.5)), QStringLiteral("1,50"));
        EXPECT_EQ(micrelec::aliquota(Currency::fromDouble(5.5)), QStringLiteral("5,5"));
        EXPECT_EQ(micrelec::aliquota(Currency::fromInt(22)), QStringLiteral("22"));
        EXPECT_EQ(micrelec::importoPagamento(Currency::fromDouble(12.5)), QStringLiteral("12,5"));
        EXPECT_EQ(micrelec::importoPagamento(Currency::fromInt(10)), QStringLiteral("10"));
    }
    QLocale::setDefault(prima);
    EXPECT_EQ(micrelec::data(QDateTime(QDate(2021, 3, 5), QTime())), QStringLiteral("05032021"));
    // Zero becomes an empty field instead of a "0". A void with closure 0 relies on this form and
    // goes out as +/1/05032021//37/.
    EXPECT_EQ(micrelec::numero(0), QString());
}

// A payment type is looked up first in the configured maps, then among the built-in types. CF
// gives 8 by itself but 6 once the map CM5CF6 names it. With no type the number itself is the
// totalizer, and an unknown type gives an empty string. The lookup is case sensitive: C gives 1
// and c gives nothing.
TEST(MicrelecProtocol, PaymentTotalizers) {
    const struct {
        const char* tipo;
        int16_t numero;
        // Map of one-letter types, each followed by its digit: in P3S4, S goes to 4. The next
        // member does the same for two-letter types.
        const char* singola;
        const char* doppia;
        const char* atteso;
        bool tr;
    } casi[] = {
        {"C", 0, "", "", "1", false},     {"N", 0, "", "", "2", false},
        {"A", 0, "", "", "6", false},     {"B", 0, "", "", "4", false},
        {"R", 0, "", "", "5", false},     {"SP", 0, "", "", "10", false},
        {"CM", 0, "", "", "2", false},    {"CS", 0, "", "", "7", false},
        {"CF", 0, "", "", "8", false},    {"SN", 0, "", "", "9", false},
        {"TR", 2, "", "", "3", true},     {"", 3, "", "", "3", false},
        {"S", 0, "P3S4", "", "4", false}, {"CF", 0, "", "CM5CF6", "6", false},
        {"TR", 0, "", "TR7", "7", true},  {"c", 0, "", "", "", false},
        {"ZZ", 0, "", "", "", false},     {"P", 0, "", "", "", false},
    };
    for (const auto& c : casi) {
        // Set afresh for each row, so a true left by a TR row cannot pass for the result of the
        // next one. The flag follows the type and not the totalizer: TR keeps it even when the map
        // sends it to 7.
        bool tr = false;
        EXPECT_EQ(micrelec::totalizzatore(QString::fromLatin1(c.tipo), c.numero,
                                          QString::fromLatin1(c.singola), QString::fromLatin1(c.doppia), tr),
                  QString::fromLatin1(c.atteso))
            << c.tipo;
        EXPECT_EQ(tr, c.tr) << c.tipo;
    }
}

// Sells one row. The discount can be an amount in valore or a percentage in sconto, and 0 in both
// means no discount. The driver receives named variables instead of temporaries, which lets the
// tests pass plain numbers and literals.
int32_t riga(Base& d, float q, double prezzo, int16_t reparto, const char* descr, double valore = 0,
             float sconto = 0) {
    Currency p = Currency::fromDouble(prezzo), v = Currency::fromDouble(valore);
    QString t = QString::fromUtf8(descr);
    return d.InviaRiga(q, p, reparto, t, v, sconto);
}
// Sends one payment. The type is a code such as C or TR. The number picks the totalizer when the
// type is empty and travels as an extra field with TR.
int32_t paga(Base& d, double importo, const char* tipo, int16_t numero = 0) {
    Currency i = Currency::fromDouble(importo);
    QString t = QString::fromLatin1(tipo);
    return d.InviaTotale(i, t, numero);
}

// The drivers against the simulated printer: serial on a pseudo-terminal
// pair, network on a loopback port.
class MicrelecTest : public CustomDriverFixture {
protected:
    void SetUp() override {
        CustomDriverFixture::SetUp();
        // A fatal failure in the base SetUp ends only that function, so it has to be checked here
        // before going on.
        if (HasFatalFailure()) return;
        // Voids and refunds answer 300 when this is false, so the tests start with it on. One test
        // turns it off to check exactly that refusal.
        gModoRT = true;
    }
    void TearDown() override {
        // The simulator may be attached to one end of the fixture's pseudo-terminal pair, so it
        // goes before the base class takes its own parts down.
        micrelec.reset();
        gIPRDC.clear();
        gPortIPRDC = 9100;
        CustomDriverFixture::TearDown();
    }

    // Builds the serial driver on one end of the cable and the simulator on the other. Returns
    // null when the cable cannot be set up, and the caller must then skip the test before touching
    // the driver or the simulator.
    std::unique_ptr<clsMicrelec_Edipos_2_0> seriale() {
        if (!cavo(0)) return nullptr;
        micrelec = std::make_unique<MicrelecPrinterSim>(pty->end(1));
        EXPECT_TRUE(micrelec->pronto());
        auto d = std::make_unique<clsMicrelec_Edipos_2_0>();
        // The driver gets a plain pointer and the fixture keeps the line. The driver is a local of
        // the test, so it is gone before TearDown runs.
        d->setCommObj(linea.get());
        return d;
    }
    std::unique_ptr<clsMicrelec_Edipos_LAN> rete() {
        // An empty name selects the network simulator. It chooses its own port, so the port has to
        // be read back from it and put into the global before the driver connects.
        micrelec = std::make_unique<MicrelecPrinterSim>(QString());
        EXPECT_TRUE(micrelec->pronto());
        gIPRDC = QStringLiteral("127.0.0.1");
        gPortIPRDC = micrelec->porta();
        return std::make_unique<clsMicrelec_Edipos_LAN>();
    }
    // The VAT table loaded, the record cleared.
    void carica(MicrelecDriver& d) {
        // A failed ASSERT returns from this helper only and the calling test goes on. The
        // connection check is what loads the department table, and rows sold without it would have
        // no VAT rate to send. Clearing the record afterwards keeps those loading commands out of
        // the comparisons.
        ASSERT_EQ(d.VerificaRegistratoreConnesso(), 0);
        micrelec->azzera();
    }

    std::unique_ptr<MicrelecPrinterSim> micrelec;
};

// The whole receipt, in the same commands on both links.
void ricevutaIntera(MicrelecDriver& d, MicrelecPrinterSim& sim) {
    gRTAbilitato = 1;
    int32_t n = 0;
    QString lotteria = QStringLiteral("ABC12345");
    ASSERT_EQ(d.InviaAperturaScontrino(n, lotteria), 0);
    EXPECT_EQ(d.matricola(), QStringLiteral("12MXY345678"));
    QString cf = QStringLiteral("RSSMRA80A01H501U");
    // Nothing is printed yet. The code is kept and comes out as the 7/1/5 line just before the
    // first payment command, here the one sent by ScontoPagare.
    ASSERT_EQ(d.InviaCodiceFiscale(cf), 0);
    // A 10 percent discount follows its row as a separate command, 4/10.00, whose last field is 0.
    // The amount discount on the next row ends in 1 and repeats its value in the text. The slash
    // in the description is removed because it separates fields.
    ASSERT_EQ(riga(d, 2, 1.5, 1, "Pane/fresco", 0, 10), 0);
    ASSERT_EQ(riga(d, 1, 3, 2, "Latte", 0.5, 0), 0);
    // The gift takes no arguments. It repeats quantity, price and department of the last row sold,
    // here one Latte at 3.00 in department 2. The voucher and the deposit after it also take
    // department 2 and its 22% from that row.
    ASSERT_EQ(d.InviaRigaOmaggio(), 0);
    Currency buono = Currency::fromInt(1), acconto = Currency::fromDouble(0.5),
             sp = Currency::fromDouble(0.2);
    ASSERT_EQ(d.BuonoMonouso(buono), 0);
    ASSERT_EQ(d.StornoAcconto(acconto), 0);
    Currency zero;
    float nessuno = 0;
    // With neither an amount nor a percentage the subtotal sends no command, so the expected
    // sequence has no trace of it.
    ASSERT_EQ(d.InviaSubtotale(zero, nessuno), 0);
    // The discount on the amount to pay travels as a payment on totalizer 10, not as a discount
    // command.
    ASSERT_EQ(d.ScontoPagare(sp), 0);
    ASSERT_EQ(paga(d, 0.3, "B"), 0);
    ASSERT_EQ(paga(d, 0, "C"), 0);
    // Closing sends 9/ and then i/, and the globals checked below must be filled by the time it
    // returns.
    ASSERT_EQ(d.InviaChiusuraScontrino(n), 0);
    EXPECT_EQ(senzaStato(sim.comandi()).toStdString(),
              QStringLiteral("I/ABC12345/0/ 3/S/Panefresco//2.000/1.50/1/4/ 4/10.00/Sconto //0/0/0/ "
                             "3/S/Latte//1.000/3.00/2/22/ 4/0.50/Sconto 0,50//0/0/1/ "
                             "3/G/OMAGGIO//1.000/3.00/2/22/ 3/M/BUONO MONOUSO//1.000/1.00/2/22/ "
                             "3/B///1/0.50/2/22/ 7/1/5/C.F. RSSMRA80A01H501U/ 5/10/0,2//1.000000// "
                             "5/4/0,3//1.000000// 5/1/0//1.000000// 9/ i/")
                  .toStdString());
    EXPECT_TRUE(sim.rifiutati().isEmpty()) << sim.rifiutati().join(QLatin1Char('\n')).toStdString();
    EXPECT_EQ(sim.ricevute(), 1);
    // The reference of the receipt just printed: closure 121 (120 + 1), receipt 37.
    EXPECT_EQ(gNumeroChiusura, 121);
    EXPECT_EQ(gNumeroUltimoScontrino, 37);
    EXPECT_EQ(gMatricolaRDC, QStringLiteral("12MXY345678"));
}

TEST_F(MicrelecTest, WholeReceiptOnTheSerialLine) {
    auto d = seriale();
    if (!d) GTEST_SKIP() << "socat missing";
    carica(*d);
    EXPECT_EQ(d->aliquotaReparto(1), Currency::fromInt(4));
    EXPECT_EQ(d->aliquotaReparto(2), Currency::fromInt(22));
    ricevutaIntera(*d, *micrelec);
}

TEST_F(MicrelecTest, WholeReceiptOnTheNetwork) {
    auto d = rete();
    carica(*d);
    ricevutaIntera(*d, *micrelec);
    EXPECT_EQ(micrelec->connessioni(), 1); // kept open between commands
}

// An index of 0 and an index without a rate behave differently. Department 3 is reported once to
// the operator and still sells, at rate 0. Department 4 is not reported, but each row on it is
// refused with 310.
TEST_F(MicrelecTest, DepartmentTableLoadedOnceAndItsGaps) {
    auto d = rete();
    micrelec->impostaReparto(3, 0); // no VAT index
    micrelec->impostaReparto(4, 7); // an index the printer has no rate for
    msgs.expect(QStringLiteral("Dipartimento 3 non inizializzato nel campo IVA"), mb::OK);
    ASSERT_EQ(d->VerificaRegistratoreConnesso(), 0);
    EXPECT_EQ(d->aliquotaReparto(3), Currency());
    micrelec->azzera();
    ASSERT_EQ(d->VerificaRegistratoreConnesso(), 0);
    EXPECT_EQ(micrelec->comandi(), QStringList{QStringLiteral("?/")}); // not loaded again
    micrelec->azzera();
    // Outside the departments or on an index above 6: refused, nothing printed.
    for (int16_t reparto : {0, 4, 12})
        EXPECT_EQ(riga(*d, 1, 1, reparto, "X"), 310) << reparto;
    // The gift copies the last row sold, and the refused rows above do not count as one.
    EXPECT_EQ(d->InviaRigaOmaggio(), 310); // no row yet
    EXPECT_TRUE(senzaStato(micrelec->comandi()).isEmpty());
    EXPECT_EQ(riga(*d, 1, 1, 3, "X"), 0);
    EXPECT_EQ(senzaStato(micrelec->comandi()), QStringLiteral("3/S/X//1.000/1.00/3/0/"));
}

// Each case gives an operation, its result and the commands it may send. An error does not mean
// that nothing was printed: with a 120 percent or a negative discount the row has already gone
// out, and the code concerns only the discount. A negative quantity becomes a 3/R row with the
// sign removed, so -2 is sent as 2.000. Control characters and angle brackets end up as single
// spaces, and a description is cut to 20 characters.
TEST_F(MicrelecTest, RowsDiscountsAndPaymentsAsCommands) {
    auto d = rete();
    carica(*d);
    const struct {
        std::function<int32_t()> op;
        int32_t esito;
        const char* comandi;
    } casi[] = {
        {[&] { return riga(*d, -2, 1.5, 1, "Pane"); }, 0, "3/R/Pane//2.000/1.50/1/4/"},
        {[&] { return riga(*d, 1, 1, 1, "Pane", 0, 120); }, 310, "3/S/Pane//1.000/1.00/1/4/"},
        {[&] { return riga(*d, 1, 1, 1, "Pane", -1); }, 300, "3/S/Pane//1.000/1.00/1/4/"},
        {[&] { return riga(*d, 1, 1, 1, "Pane\x01<tab>\tx", 0, -5); }, 300,
         "3/S/Pane tab x//1.000/1.00/1/4/"},
        {[&] { return riga(*d, 1, 1, 1, "12345678901234567890123/"); }, 0,
         "3/S/12345678901234567890//1.000/1.00/1/4/"},
        {[&] { return paga(*d, 12.5, "C"); }, 0, "5/1/12,5//1.000000//"},
        {[&] { return paga(*d, 10, "", 3); }, 0, "5/3/10//1.000000//"},
        {[&] { return paga(*d, 10, "TR", 2); }, 0, "5/3/10//1.000000////2/"}, // the packet ends with "/"
        {[&] { return paga(*d, 10, "CM"); }, 0, "5/2/10//1.000000//"},
        {[&] { return paga(*d, 10, "ZZ"); }, 1, ""}, // no totalizer: refused, nothing sent
        {[&] {
             Currency v = Currency::fromDouble(1.5);
             float s = 0;
             return d->InviaSubtotale(v, s);
         },
         0, "4/1.50/Sconto 1,50//0/1/1/"},
        {[&] {
             Currency v;
             float s = 10;
             return d->InviaSubtotale(v, s);
         },
         0, "4/10.00/Sconto //0/1/0/"},
    };
    for (const auto& c : casi) {
        riga(*d, 1, 100, 1, "Apre"); // payments and discounts go into an open receipt
        // Drops the commands of the opening row, so the comparison sees those of the operation
        // alone. It must stay between the two calls.
        micrelec->azzera();
        EXPECT_EQ(c.op(), c.esito) << c.comandi;
        QStringList visti = micrelec->comandi();
        visti.removeAll(QStringLiteral("a/"));
        EXPECT_EQ(visti.join(QLatin1Char('|')).toStdString(), c.comandi);
    }
    EXPECT_TRUE(micrelec->rifiutati().isEmpty())
        << micrelec->rifiutati().join(QLatin1Char('\n')).toStdString();
}

// The length after cleaning chooses the label: 16 characters print as C.F., 11 as P.IVA. The third
// code has 13 characters, and without its slash and carriage return it becomes the same 11 digits
// as the second. Other lengths are not printed.
TEST_F(MicrelecTest, TaxCodeLines) {
    auto d = rete();
    carica(*d);
    const struct {
        const char* codice;
        const char* riga; // empty: not printed, kept
    } casi[] = {
        {"RSSMRA80A01H501U", "7/1/5/C.F. RSSMRA80A01H501U/"},
        {"01234567890", "7/1/5/P.IVA 01234567890/"},
        {"0123/4567\r890", "7/1/5/P.IVA 01234567890/"},
        {"12345678", ""},
    };
    for (const auto& c : casi) {
        micrelec->azzera();
        QString cf = QString::fromLatin1(c.codice);
        d->InviaCodiceFiscale(cf);
        // The payment is what brings out the kept line, which is then the first command recorded.
        // If there is no command at all, value(0) gives an empty string instead of failing.
        paga(*d, 1, "C");
        QStringList visti = micrelec->comandi();
        visti.removeAll(QStringLiteral("a/"));
        EXPECT_EQ(visti.value(0).startsWith(QLatin1String("7/")) ? visti.value(0) : QString(),
                  QString::fromLatin1(c.riga))
            << c.codice;
    }
    EXPECT_EQ(d->codiceFiscale(), QStringLiteral("12345678"));
}

// A void names the printer only when the document belongs to another one, and an empty lottery
// code before the serial number leaves an empty field. A refund puts the two in the opposite
// order, serial number first. The flag read by resoAperto is set only by a refund without a
// foreign serial number.
TEST_F(MicrelecTest, VoidsAndRefundsOfOwnAndForeignDocuments) {
    auto d = seriale();
    if (!d) GTEST_SKIP() << "socat missing";
    int32_t n = 0;
    QString vuoto;
    // The driver needs its own serial number to recognise the second case as its own document.
    // Given the same serial number as the printer, it sends the short form.
    d->InviaAperturaScontrino(n, vuoto); // reads the serial number 12MXY345678
    QDateTime data(QDate(2021, 3, 5), QTime());
    Currency importo;
    const struct {
        int16_t chiusura;
        const char* matricola;
        const char* lotteria;
        bool reso;
        const char* comando;
        bool flag;
    } casi[] = {
        {120, "", "", false, "+/1/05032021/120/37/", false},
        {120, "12MXY345678", "", false, "+/1/05032021/120/37/", false},
        {120, "99MAB000001", "ABC12345", false, "+/1/05032021/120/37/ABC12345/99MAB000001/", false},
        {120, "99MAB000001", "", false, "+/1/05032021/120/37//99MAB000001/", false},
        {0, "", "", false, "+/1/05032021//37/", false},
        {120, "99MAB000001", "ABC12345", true, "-/05032021/120/37/99MAB000001/ABC12345/", false},
        {120, "99MA/B0000\n01", "", true, "-/05032021/120/37/99MAB000001/", false},
        {120, "", "", true, "-/05032021/120/37/", true},
    };
    for (const auto& c : casi) {
        micrelec->azzera();
        int16_t sco = 37, chiusura = c.chiusura;
        QString m = QString::fromLatin1(c.matricola), l = QString::fromLatin1(c.lotteria);
        const int32_t r = c.reso ? d->InviaAperturaPraticaReso(data, sco, chiusura, m, l)
                                 : d->AnnullaDocumento(data, sco, chiusura, importo, m, l);
        EXPECT_EQ(r, 0) << c.comando;
        // Compared without filtering, so these operations must send exactly one command, with no
        // status request before it.
        EXPECT_EQ(micrelec->comandi(), QStringList{QString::fromLatin1(c.comando)});
        EXPECT_EQ(d->resoAperto(), c.flag) << c.comando;
    }
    // In a refund the payment sends no payment and the closing closes it on totalizer 1.
    micrelec->azzera();
    // This relies on the last case of the table having left a refund open. Reordering the cases
    // would change what the payment and the closing send.
    EXPECT_EQ(paga(*d, 5, "C"), 0);
    EXPECT_EQ(d->InviaChiusuraScontrino(n), 0);
    EXPECT_EQ(senzaStato(micrelec->comandi()).toStdString(), "5/1/0//// 9/ i/");
    // A refund closing the printer refuses is reported, not answered 0.
    {
        RitmoRapidoGuard ritmo;
        QString m, l;
        int16_t sco = 37, chiusura = 120;
        ASSERT_EQ(d->InviaAperturaPraticaReso(data, sco, chiusura, m, l), 0);
        // A count of -1 keeps the fault in place, so repeating the command cannot get past it.
        micrelec->guasta({G::Errore, QStringLiteral("5/1/0"), -1});
        EXPECT_EQ(d->InviaChiusuraScontrino(n), 60);
    }
    // Outside RT mode every RT document operation is refused before sending.
    gModoRT = false;
    micrelec->azzera();
    int16_t sco = 37, chiusura = 120;
    QString m, l;
    EXPECT_EQ(d->AnnullaDocumento(data, sco, chiusura, importo, m, l), 300);
    EXPECT_EQ(d->InviaAperturaPraticaReso(data, sco, chiusura, m, l), 300);
    EXPECT_EQ(d->AnnullaDocumentoSpeciale(data, m, l).toInt(), 300);
    EXPECT_TRUE(micrelec->comandi().isEmpty());
}

// On the network a document of another printer is refused with 80 before anything is sent. Sending
// it without the foreign serial number would make it pass for one of this printer's own.
TEST_F(MicrelecTest, NetworkRefusesForeignDocuments) {
    auto d = rete();
    int32_t n = 0;
    QString vuoto;
    d->InviaAperturaScontrino(n, vuoto);
    micrelec->azzera();
    QDateTime data(QDate(2021, 3, 5), QTime());
    Currency importo;
    int16_t sco = 37, chiusura = 120;
    QString estera = QStringLiteral("99MAB000001"), nessuna;
    EXPECT_EQ(d->AnnullaDocumento(data, sco, chiusura, importo, estera), 80);
    EXPECT_EQ(d->InviaAperturaPraticaReso(data, sco, chiusura, estera), 80);
    EXPECT_TRUE(micrelec->comandi().isEmpty());
    // Its own documents, named by its serial number or by none: the refund
    // carries the serial number, the void does not.
    const struct {
        bool reso;
        const char* matricola;
        const char* comando;
    } propri[] = {
        {false, "", "+/1/05032021/120/37/"},
        {false, "12MXY345678", "+/1/05032021/120/37/"},
        {true, "", "-/05032021/120/37/12MXY345678/"},
        {true, "12MXY345678", "-/05032021/120/37/12MXY345678/"},
    };
    for (const auto& c : propri) {
        micrelec->azzera();
        QString m = QString::fromLatin1(c.matricola);
        const int32_t r = c.reso ? d->InviaAperturaPraticaReso(data, sco, chiusura, m)
                                 : d->AnnullaDocumento(data, sco, chiusura, importo, m);
        EXPECT_EQ(r, 0) << c.comando;
        EXPECT_EQ(micrelec->comandi(), QStringList{QString::fromLatin1(c.comando)});
        EXPECT_TRUE(micrelec->rifiutati().isEmpty()) << micrelec->rifiutati().join(u'\n').toStdString();
        EXPECT_EQ(d->resoAperto(), c.reso) << c.comando;
    }
    // The long forms are not offered: the front falls back to the short ones.
    QString lotteria = QStringLiteral("ABC12345");
    EXPECT_THROW(d->AnnullaDocumento(data, sco, chiusura, importo, nessuna, lotteria), NonOfferta);
    EXPECT_THROW(d->AnnullaDocumentoSpeciale(data, nessuna, lotteria), NonOfferta);
}

// Runs the operations outside the sale itself. Each must answer 0, including those with nothing to
// send, such as a blank text or a barcode type that the driver does not handle. Courtesy text is
// split after 32 characters, so 40 become 32 and 8. In barcodes a slash becomes a tilde, which
// keeps the length field right, and of the 13 digits of an EAN13 only the first 12 are sent.
TEST_F(MicrelecTest, ServiceOperations) {
    auto d = rete();
    gMAXTEXTLEN = 20;
    gRTAbilitato = 1;
    QDateTime data;
    // Shared by the lambdas and changed by them: the EAN13 case raises altezza from 30 to 40, so
    // the later PDF417 case already sees 40. A height of 250 goes out as 200.
    int16_t numero = 12, altezza = 30, alta = 250;
    bool chiaro = true, scuro = false;
    const struct {
        std::function<int32_t()> op;
        const char* comandi;
    } casi[] = {
        {[&] {
             QString t = QStringLiteral("Grazie/arrivederci");
             return d->InviaTesto(t);
         },
         "7/1/1/Graziearrivederci/"},
        {[&] {
             QString t = QStringLiteral("   ");
             return d->InviaTesto(t);
         },
         ""},
        {[&] {
             QString t = QString(40, QLatin1Char('c'));
             return d->InviaVarCourtesy(t);
         },
         "j/cccccccccccccccccccccccccccccccc/cccccccc//0/"},
        {[&] {
             QString a = QStringLiteral("Pane & latte"), b;
             int16_t x = 0;
             return d->Display(a, b, x);
         },
         "7/0/1/Pane & latte/"},
        {[&] {
             QString a = QStringLiteral("Totale"), b = QStringLiteral("12,50/EUR");
             int16_t x = 0;
             return d->Display(a, b, x);
         },
         "7/0/1/Totale/ 7/0/2/12,50EUR/"},
        {[&] { return d->InviaAperturaCassetto(); }, "q/1/"},
        {[&] { return d->InviaRapportoTotali(); }, "x/4/1/10/"},
        {[&] { return d->InviaChiusuraFiscale(); }, "x/7/0/0/ i/"},
        {[&] { return d->RistampaScontrino(data, numero); }, "@/1/1//12/12///1/"},
        {[&] {
             QString t = QStringLiteral("EAN13"), c = QStringLiteral("8001234567890");
             return d->InviaBarcodeEx(t, altezza, chiaro, c);
         },
         "[/40/2/2/67/12/800123456789/"},
        {[&] {
             QString t = QStringLiteral("CODE39"), c = QStringLiteral("AB/12");
             return d->InviaBarcodeEx(t, alta, scuro, c);
         },
         "[/200/2/0/69/5/AB~12/"},
        {[&] {
             QString t = QStringLiteral("QR"), c = QStringLiteral("https://x.it");
             int16_t h = 10;
             return d->InviaBarcodeEx(t, h, chiaro, c);
         },
         "[/24/0/0/99/12/https:~~x.it/"},
        {[&] {
             QString t = QStringLiteral("PDF417"), c = QStringLiteral("1");
             return d->InviaBarcodeEx(t, altezza, chiaro, c);
         },
         ""},
        {[&] {
             int32_t n = 0;
             return d->InviaChiusuraScontrinoNF(n);
         },
         "m/"},
    };
    for (const auto& c : casi) {
        micrelec->azzera();
        EXPECT_EQ(c.op(), 0) << c.comandi;
        EXPECT_EQ(senzaStato(micrelec->comandi()).toStdString(), c.comandi);
    }
    EXPECT_EQ(altezza, 40); // the caller's height is brought into range
    EXPECT_TRUE(micrelec->rifiutati().isEmpty())
        << micrelec->rifiutati().join(QLatin1Char('\n')).toStdString();
}

// Each case puts one fault on the drawer command and checks both the answer and whether the drawer
// opened. The two can differ: a reply cut short gives 60 although the command was carried out, so
// 60 does not prove that nothing happened. A fault with a count wears off after that many times,
// which shows whether the driver tries again. One NAK is retried, one unexpected character ends at
// once with 1.
TEST_F(MicrelecTest, SerialMisbehaviours) {
    RitmoRapidoGuard ritmo;
    auto d = seriale();
    if (!d) GTEST_SKIP() << "socat missing";
    const struct {
        MicrelecPrinterSim::Cue cue;
        bool silenzioso;
        int32_t esito;
        bool stampato; // the drawer command was carried out
        const char* messaggio;
    } casi[] = {
        {{G::Silenzio, {}, -1}, false, 60, false, nullptr},
        {{G::NakEnq, {}, 1}, false, 0, true, nullptr},
        {{G::NakFrame, QStringLiteral("q/"), 1}, false, 0, true, nullptr},
        {{G::CarattereStrano, QStringLiteral("q/"), 1}, false, 1, false, nullptr},
        {{G::Occupato, QStringLiteral("q/"), 3}, false, 0, true, nullptr},
        {{G::OccupatoE, QStringLiteral("q/"), -1}, false, 200, false, nullptr},
        {{G::Errore, QStringLiteral("q/"), -1}, false, 60, false, nullptr},
        {{G::Errore, QStringLiteral("q/"), 2}, false, 0, true, nullptr},
        {{G::Silenzio, QStringLiteral("q/"), -1}, false, 60, false, nullptr},
        {{G::Parziale, QStringLiteral("q/"), -1}, false, 60, true, nullptr},
        // Out of paper: never a done, whatever the operator answers.
        {{G::Carta, QStringLiteral("q/"), 1}, false, 30, false, "Verificare carta"},
        {{G::Carta, QStringLiteral("q/"), -1}, true, 30, false, nullptr},
        {{G::Carta, QStringLiteral("q/"), 1}, true, 0, true, nullptr},
        {{G::DeviceOccupato, QStringLiteral("q/"), 1}, false, 0, true, nullptr},
    };
    for (const auto& c : casi) {
        // Comes before the new cue. The expected results hold only if the cues of the previous
        // case are gone too, because some of them have no end.
        micrelec->azzera();
        micrelec->guasta(c.cue);
        // In silent mode no message is shown for missing paper and the command is tried again, so
        // a single warning ends in 0. Otherwise the operator is told and the answer is 30 straight
        // away.
        d->f_silent = c.silenzioso;
        if (c.messaggio) msgs.expect(QString::fromLatin1(c.messaggio), mb::OK);
        const int32_t esito = d->InviaAperturaCassetto();
        EXPECT_EQ(esito, c.esito) << static_cast<int>(c.cue.guasto);
        EXPECT_EQ(micrelec->comandi().contains(QStringLiteral("q/1/")), c.stampato)
            << static_cast<int>(c.cue.guasto);
    }
}

// A dead port must come back as the return code 1, and a query for the serial number as an empty
// string, not as an exception or an endless wait.
TEST_F(MicrelecTest, PortFailingUnderTheDriverAnswersOne) {
    RitmoRapidoGuard ritmo;
    auto d = seriale();
    if (!d) GTEST_SKIP() << "socat missing";
    linea->setPortOpen(false); // unplugged: every read and write of the port fails
    EXPECT_EQ(d->InviaRapportoTotali(), 1);
    QString codice;
    EXPECT_EQ(d->GetSerialNo(), codice);
}

// Unlike a busy or error reply, silence is not followed by a second try: the cue lasts for one
// command, yet the answer is already 60. Every case then sends a report, to show that nothing of
// the failed exchange is left for the next command to read.
TEST_F(MicrelecTest, NetworkMisbehaviours) {
    RitmoRapidoGuard ritmo;
    auto d = rete();
    const struct {
        QList<MicrelecPrinterSim::Cue> cue;
        int32_t esito;
        const char* messaggio = nullptr;
    } casi[] = {
        {{{G::Silenzio, QStringLiteral("q/"), 1}}, 60}, // silence is no success
        // Out of paper the drawer did not open: told, and never a done.
        {{{G::Carta, QStringLiteral("q/"), 1}}, 30, "Verificare carta"},
        {{{G::Parziale, QStringLiteral("q/"), 1}}, 60},  // nor half a reply
        {{{G::Occupato, QStringLiteral("q/"), -1}}, 60}, // 1A is an error like any other
        {{{G::Occupato, QStringLiteral("q/"), 1}}, 0},   // retried after the error pause
        {{{G::DeviceOccupato, QStringLiteral("q/"), 1}}, 0},
        // A late reply that carries a paper warning must not reach the next command.
        {{{G::Lenta, QStringLiteral("q/"), 1, 400}, {G::Carta, QStringLiteral("q/"), 1}}, 60},
    };
    for (const auto& c : casi) {
        micrelec->azzera();
        for (const auto& cue : c.cue)
            micrelec->guasta(cue);
        if (c.messaggio) msgs.expect(QString::fromLatin1(c.messaggio), mb::OK);
        EXPECT_EQ(d->InviaAperturaCassetto(), c.esito) << static_cast<int>(c.cue.first().guasto);
        // Longer than the 400 ms of the late reply, so that it has surely been sent before the
        // next command starts. A shorter wait would let the last case pass without testing
        // anything.
        QTest::qWait(450);
        EXPECT_EQ(d->InviaRapportoTotali(), 0);
        EXPECT_FALSE(d->cartaUltimaRisposta());
    }
}

// With RESYNC set, every command opens its own connection, so the two commands of one report make
// two connections. The setting is written before the driver is built.
TEST_F(MicrelecTest, NetworkConnections) {
    tillbox(QStringLiteral("42"), QStringLiteral("RESYNC"), QStringLiteral("1"));
    auto d = rete();
    EXPECT_TRUE(d->resync());
    EXPECT_EQ(d->InviaRapportoTotali(), 0); // ready wait and report: two commands
    QTest::qWait(50);
    EXPECT_EQ(micrelec->connessioni(), 2);

    // Listening on port 0 makes the system pick a free port. Closing the server then leaves a port
    // where nobody answers, so the connection is refused quickly instead of running into a
    // timeout.
    QTcpServer libero;
    ASSERT_TRUE(libero.listen(QHostAddress::LocalHost, 0));
    gPortIPRDC = libero.serverPort();
    libero.close();
    clsMicrelec_Edipos_LAN spenta;
    EXPECT_EQ(spenta.VerificaRegistratoreConnesso(), 2);
    EXPECT_EQ(spenta.InviaAperturaCassetto(), 2); // ready wait answers 0, the command 2
}

// Covers the defaults, the answers to Query and then a second driver built after the settings were
// written. A MAXRETRY of 0 is raised to 1, so a command is tried at least once.
TEST_F(MicrelecTest, SettingsAndQuery) {
    auto d = rete(); // no TILLBOX2.INI: every default
    EXPECT_EQ(d->impostazioni().maxRetry, 3);
    EXPECT_EQ(d->impostazioni().timeout, 5);
    EXPECT_EQ(d->impostazioni().cleanLevel, 2);
    EXPECT_EQ(d->impostazioni().delayOnBusy, 5);
    EXPECT_EQ(gMAXTEXTLEN, 20);
    EXPECT_FALSE(d->resync());
    EXPECT_FALSE(gDebugRegCassa);
    // The timeout setting is in seconds and the socket counts in milliseconds, so 5 becomes 5000.
    EXPECT_EQ(d->socket().maxReadIdleMs(), 5000);
    const struct {
        const char* comando;
        const char* risposta;
    } casi[] = {{"MAT", "12MXY345678"},
                {"LASTSCO", "NUM: ERR NOT_SUPPORTED\r\nTOT: ERR NOT_SUPPORTED"},
                {"XYZ", "XYZ: ERR NOT_SUPPORTED"}};
    for (const auto& c : casi) {
        QString q = QString::fromLatin1(c.comando);
        EXPECT_EQ(d->Query(q), QString::fromLatin1(c.risposta));
    }
    micrelec->guasta({G::Errore, QStringLiteral("a/"), -1});
    QString mat = QStringLiteral("MAT");
    RitmoRapidoGuard ritmo;
    EXPECT_EQ(d->Query(mat), QStringLiteral("MAT: ERR ERR NOT_SUPPORTED"));

    tillbox(QStringLiteral("26"), QStringLiteral("MAXRETRY"), QStringLiteral("0"));
    tillbox(QStringLiteral("26"), QStringLiteral("DEBUG"), QStringLiteral("1"));
    tillbox(QStringLiteral("26"), QStringLiteral("ABBINATOTNOMINALI"), QStringLiteral("P3S4"));
    clsMicrelec_Edipos_2_0 s;
    EXPECT_EQ(s.impostazioni().maxRetry, 1);
    EXPECT_EQ(s.impostazioni().mappaSingola, QStringLiteral("P3S4"));
    EXPECT_TRUE(gDebugRegCassa);
}

// Selecting a model number must create the matching driver, 26 for the serial one and 42 for the
// network one, and run its connection check. The text length is 25 through this path, while a
// driver built directly leaves 20.
TEST_F(MicrelecTest, ModelSelectionThroughTheFront) {
    RitmoRapidoGuard ritmo;
    RegistraDriverMicrelec();
    tillbox(QStringLiteral("26"), QStringLiteral("SETTING"), QStringLiteral("19200,N,8,1"));
    reg().setComPort(3);
    reg().setModelloRegistratore(26);
    ASSERT_NE(dynamic_cast<clsMicrelec_Edipos_2_0*>(reg().driver()), nullptr);
    // The recorded steps also fix their order: number, settings and handshaking are set before the
    // port is opened.
    EXPECT_EQ(porta.passi.join(QLatin1Char(' ')),
              QStringLiteral("CommPort=3 Settings=19200,N,8,1 Handshaking=0 open RThreshold=0"));
    EXPECT_EQ(gMAXTEXTLEN, 25);
    // The connection check went out on the port before fNoTest was copied.
    EXPECT_TRUE(porta.inviati.startsWith(QByteArray("\x18\x05")));

    auto sim = std::make_unique<MicrelecPrinterSim>(QString());
    gIPRDC = QStringLiteral("127.0.0.1");
    gPortIPRDC = sim->porta();
    porta.passi.clear();
    reg().fNoTest = true;
    reg().setModelloRegistratore(42);
    ASSERT_NE(dynamic_cast<clsMicrelec_Edipos_LAN*>(reg().driver()), nullptr);
    EXPECT_TRUE(porta.passi.isEmpty() || !porta.passi.contains(QStringLiteral("open")));
    EXPECT_EQ(sim->comandi().value(0), QStringLiteral("?/"));
    EXPECT_TRUE(reg().driver()->fNoTest);
    EXPECT_EQ(gMAXTEXTLEN, 25);
}

// While the driver waits for a slow reply, Qt events are still handled, so a timer or a click can
// start another operation in the middle of the first. The front answers that one with 200 and
// sends nothing, which keeps two commands from mixing on one connection.
TEST_F(MicrelecTest, SecondOperationDuringAWaitIsRefused) {
    RegistraDriverMicrelec();
    micrelec = std::make_unique<MicrelecPrinterSim>(QString());
    gIPRDC = QStringLiteral("127.0.0.1");
    gPortIPRDC = micrelec->porta();
    reg().setModelloRegistratore(42);
    micrelec->azzera();
    // The reply takes 300 ms and the timer fires after 100, so the second call falls inside the
    // wait of the first. Changing either time must keep this order.
    micrelec->guasta({G::Lenta, QStringLiteral("x/"), 1, 300});
    // Starts at a value the front is not expected to return, so a timer that never fired shows up
    // as a failure.
    int32_t seconda = -1;
    QTimer::singleShot(100, [&] { seconda = reg().InviaAperturaCassetto(); });
    EXPECT_EQ(reg().InviaRapportoTotali(), 0);
    EXPECT_EQ(seconda, 200);
    EXPECT_FALSE(micrelec->comandi().contains(QStringLiteral("q/1/")));
    EXPECT_TRUE(micrelec->comandi().contains(QStringLiteral("x/4/1/10/")));
    EXPECT_EQ(reg().InviaAperturaCassetto(), 0); // the front is free again
}

} // namespace
} // namespace bn::test
