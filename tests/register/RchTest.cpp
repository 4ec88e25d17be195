/*
 * Checks the RCH receipt-printer drivers at two levels. The RchProtocol tests call the rch::
 * functions directly with tables of inputs and expected frames, replies and command fragments. The
 * RchTest tests run a whole driver, serial or network, against a RchPrinterSim and read back what
 * it recorded: commands, sequence digits, refusals, printed lines. The table-driven ones clear
 * that record before each case, so what was sent while preparing a case does not count in its
 * comparison. Drivers and tests also meet in globals such as gModoRT, gIPRDC and gNumeroChiusura,
 * which outlive a single test unless the fixture puts them back.
 */
#include "register/drivers/rch/RCH_PRINTF.h"
#include "register/drivers/rch/RCH_PRINTF_ETH.h"
#include "register/drivers/rch/RchProtocol.h"
#include "register/drivers/rch/RegistraRch.h"
#include "tests/register/CustomDriverFixture.h"
#include "tests/register/DriverClock.h"
#include "tests/support/printers/RchPrinterSim.h"

#include <QFile>
#include <QTest>
#include <functional>
#include <gtest/gtest.h>

namespace bn::test {
namespace {

// Builds a printer reply: STX, "01", a three-digit length, "N", the data, a sequence digit, a
// check and ETX. The check is a fixed "00" whatever the data, so the tests using it also show that
// decodifica accepts a reply without matching its check. The literals are split after \x02 because
// a hex escape would otherwise swallow the digits that follow.
QByteArray rispostaDa(const QByteArray& dati) {
    return QByteArray("\x02" "01") + QByteArray::number(dati.size()).rightJustified(3, '0') + "N" + dati +
           "1" "00\x03";
}

// The check is the XOR of the bytes from STX to the sequence digit, as two uppercase hex digits.
// For "=K" with sequence 2 the bytes 02 30 31 30 30 32 4E 3D 4B 32 give 3B, sent as the characters
// 33 42 before ETX. The sequence goes out as a single digit, so 11 is sent as 1 and its frame
// equals the first one.
TEST(RchProtocol, FramesCarryLengthSequenceAndCheck) {
    const struct {
        const char* dati;
        int sequenza;
        QByteArray atteso;
    } casi[] = {
        {"=C1", 1, QByteArray::fromHex("0230313030334E3D4331313030" "03")}, // check 0 written "00"
        {"=K", 2, QByteArray::fromHex("0230313030324E3D4B32334203")},
        {"=R3/$250/(PANE)", 5, QByteArray("\x02" "01015N=R3/$250/(PANE)518\x03")},
        {">C933/$1", 0, QByteArray("\x02" "01008N>C933/$103B\x03")},
        {"=C1", 11, QByteArray::fromHex("0230313030334E3D4331313030" "03")}, // the digit wraps
    };
    for (const auto& c : casi)
        EXPECT_EQ(rch::frame(QString::fromLatin1(c.dati), c.sequenza), c.atteso) << c.dati;

    // the Onda's blank after the data counts in the length and the check
    const struct {
        const char* dati;
        int sequenza;
        QByteArray atteso;
    } onda[] = {
        {"=C1", 1, QByteArray("\x02" "01004N=C1 127\x03")},
        {"=K", 2, QByteArray("\x02" "01003N=K 21A\x03")},
    };
    // The blank turns the length from 3 into 4 and adds one byte to the XOR. For "=C1" the check
    // moves from 00 to 33 ^ 34 ^ 20 = 27 (hex).
    for (const auto& c : onda)
        EXPECT_EQ(rch::frameOnda(QString::fromLatin1(c.dati), c.sequenza), c.atteso) << c.dati;

    // One byte is returned as it is, padded to two digits; two bytes are combined, 0A ^ F0 = FA.
    EXPECT_EQ(rch::controllo(QByteArray("\x0A")), QByteArray("0A"));
    EXPECT_EQ(rch::controllo(QByteArray("\x0A\xF0")), QByteArray("FA"));
    // a length of a thousand characters or more takes more digits
    const QByteArray lunga = rch::frame(QString(1000, QLatin1Char('A')), 1);
    // mid(1, 7) skips STX and covers "01", the length and "N". Three digits are a minimum width:
    // 1000 is written whole, not cut to "000", and "N" moves one place to the right.
    EXPECT_EQ(lunga.mid(1, 7), QByteArray("011000N"));
    // texts go out in the Windows code page, one byte a character
    EXPECT_EQ(rch::frame(QStringLiteral("=\"/(CAFFÈ)"), 3).mid(3, 3), QByteArray("010"));
}

// An "O" reply counts as Fatto when its ninth character is '0'; "O00000001" and a bare "O" both
// give Seguito. "E" gives Rifiutato with the next character as the reason, and the digit-led
// replies here are Dato. The data are cut by the length field and not by searching for ETX: with
// length 003, "12345" yields "123" and leaves "45" to the sequence and check.
TEST(RchProtocol, RepliesAreClassifiedByTheirFirstCharacter) {
    using E = rch::Esito;
    const struct {
        QByteArray buffer;
        E esito;
        QByteArray dati;
        char motivo;
    } casi[] = {
        {rispostaDa("O00000000"), E::Fatto, "O00000000", 0},
        {rispostaDa("O00000001"), E::Seguito, "O00000001", 0},
        {rispostaDa("O"), E::Seguito, "O", 0}, // no ninth character: not complete
        {rispostaDa("EN"), E::Rifiutato, "EN", 'N'},
        {rispostaDa("EP"), E::Rifiutato, "EP", 'P'},
        {rispostaDa("12MAB345678"), E::Dato, "12MAB345678", 0},
        {"\x06" + rispostaDa("O00000000"), E::Fatto, "O00000000", 0}, // ACK in the same piece
        {"xy" + rispostaDa("0045"), E::Dato, "0045", 0},            // noise before the STX
        {"\x02" "01003N12345\x03", E::Dato, "123", 0},               // the length field rules
    };
    for (const auto& c : casi) {
        const rch::Risposta r = rch::decodifica(c.buffer);
        // The buffer is shown in hex on failure because STX, ETX and ACK do not print.
        EXPECT_EQ(r.esito, c.esito) << c.buffer.toHex().toStdString();
        EXPECT_EQ(r.dati, c.dati) << c.buffer.toHex().toStdString();
        EXPECT_EQ(r.motivo, c.motivo) << c.buffer.toHex().toStdString();
    }
    // An ACK alone says that the frame arrived but carries no reply, so the data must stay empty
    // and the caller can go on waiting.
    EXPECT_TRUE(rch::decodifica(QByteArray("\x06")).dati.isEmpty());
}

// A refusal becomes a result code and a log text. Running out of paper has its own result, 30,
// which the drivers' callers can tell from the general 1. An unknown letter and a missing one (0)
// share the last text, so no reason falls outside the mapping.
TEST(RchProtocol, RefusalReasons) {
    const struct {
        char motivo;
        int32_t risultato;
        const char* log;
    } casi[] = {{'N', 1, "Errore 001"}, {'G', 1, "Errore 002"}, {'S', 1, "Errore 003"},
                {'P', 30, "Fine carta"}, {'X', 1, "Errore 004"}, {0, 1, "Errore 004"}};
    for (const auto& c : casi) {
        EXPECT_EQ(rch::rifiuto(c.motivo).risultato, c.risultato) << c.motivo;
        EXPECT_STREQ(rch::rifiuto(c.motivo).log, c.log) << c.motivo;
    }
}

// Amounts travel in cents without a separator, and halves round to the even cent: 0.005 gives 0,
// while 0.015 and 0.025 both give 2. The inputs are decimal text because a double could not hold
// 0.015 exactly and the tie would be lost.
TEST(RchProtocol, ValuesInsideCommands) {
    const struct {
        const char* valore;
        const char* atteso;
    } importi[] = {{"12.50", "1250"}, {"2.5", "250"}, {"-2.5", "-250"}, {"0", "0"},
                   {"0.005", "0"},    {"0.015", "2"}, {"0.025", "2"},   {"1234567.89", "123456789"}};
    for (const auto& c : importi)
        EXPECT_EQ(rch::importo(Currency::fromDecimalText(QString::fromLatin1(c.valore))),
                  QString::fromLatin1(c.atteso))
            << c.valore;

    // Quantities drop the zero before the point and any trailing zeros, so 0.5 is ".5" and 2 is
    // "2". The floats are not exact (0.1f is slightly above 0.1), so the formatting must round
    // before it trims or stray digits would reach the command.
    const struct {
        float q;
        const char* atteso;
    } quantita[] = {{1.f, "1"},      {2.f, "2"},      {0.5f, ".5"},    {-1.f, "-1"},
                    {-0.5f, "-.5"}, {1.5f, "1.5"},   {0.1f, ".1"},    {1.333f, "1.333"}};
    for (const auto& c : quantita)
        EXPECT_EQ(rch::quantita(c.q), QString::fromLatin1(c.atteso)) << c.q;

    // Unlike quantities, percentages keep two decimals even when these are zero. Dates are day,
    // month and two-digit year, without separators.
    EXPECT_EQ(rch::percentuale(10.f), QStringLiteral("10.00"));
    EXPECT_EQ(rch::percentuale(12.5f), QStringLiteral("12.50"));
    EXPECT_EQ(rch::data(QDate(2021, 3, 5)), QStringLiteral("050321"));

    // The code is cleaned, trimmed and then brought to exactly eight characters, by cutting or by
    // padding with blanks. Blanks around it do not use up the width: "  ABCDEFGHIJ " keeps A to H.
    // An empty code still fills the field.
    const struct {
        const char* codice;
        const char* atteso;
    } lotteria[] = {{"ABCD", "ABCD    "},
                    {"  ABCDEFGHIJ ", "ABCDEFGH"},
                    {"AB(C)D\x01", "ABCD    "}, // delimiters and control characters go
                    {"", "        "}};
    for (const auto& c : lotteria)
        EXPECT_EQ(rch::codiceLotteria(QString::fromLatin1(c.codice)), QString::fromLatin1(c.atteso))
            << c.codice;
}

// The result has no "=" in front; the commands recorded further down show it as "=C1", "=C4" and
// so on. An unknown or empty mode gives no command at all and does not fall back to a default
// position.
TEST(RchProtocol, KeyPositions) {
    const struct {
        const char* modo;
        std::optional<QString> comando;
    } casi[] = {{"R", QStringLiteral("C1")},   {"REG", QStringLiteral("C1")}, {"X", QStringLiteral("C2")},  {"Z", QStringLiteral("C3")},
                {"P", QStringLiteral("C4")},   {"S", QStringLiteral("C5")},   {"SET", QStringLiteral("C5")}, {"L", QStringLiteral("C0")},
                {"LOCK", QStringLiteral("C0")}, {"", std::nullopt}, {"Q", std::nullopt}};
    for (const auto& c : casi)
        EXPECT_EQ(rch::comandoChiave(QString::fromLatin1(c.modo)), c.comando) << c.modo;
}

TEST(RchProtocol, PaymentTotals) {
    // the slots the model's own map leaves in force (SP not among them)
    const std::array<int16_t, 11> modello = {1, 3, 4, 2, 4, 2, 6, 7, 8, 9, 0};
    // A kind with a letter code is looked up in the slots; an empty kind uses the number itself,
    // limited by extend: with extend 9, number 12 becomes 9, and with extend 4, number 7 becomes
    // 3. For TR the number does not choose the total: TR with number 3 still gives slot value 9.
    const struct {
        const char* tipo;
        int16_t numero;
        int16_t extend;
        int16_t atteso;
    } casi[] = {
        {"C", 0, 9, 1},  {"R", 0, 9, 4},  {"N", 0, 9, 2},  {"B", 0, 9, 4},  {"A", 0, 9, 3},
        {"CM", 0, 9, 2}, {"CS", 0, 9, 6}, {"CF", 0, 9, 7}, {"SN", 0, 9, 8}, {"TR", 3, 9, 9},
        {"SP", 0, 9, 2}, {"P", 0, 9, 0},  {"", 1, 4, 1},   {"", 2, 4, 2},   {"", 7, 4, 3},
        {"", 7, 9, 7},   {"", 12, 9, 9},
    };
    for (const auto& c : casi) {
        // numeroTotale can write into the array it is given, so each case starts from a fresh
        // copy; otherwise the SP case would leave its slot filled for the cases after it.
        auto slot = modello;
        EXPECT_EQ(rch::numeroTotale(QString::fromLatin1(c.tipo), c.numero, c.extend, slot), c.atteso)
            << c.tipo << " " << c.numero;
    }

    // with no slot given the kinds fall back to the printer's own totals
    const struct {
        const char* tipo;
        int16_t extend;
        int16_t atteso;
    } vuoti[] = {{"C", 9, 1}, {"N", 9, 2}, {"B", 9, 3}, {"A", 4, 3}, {"A", 9, 4}, {"R", 4, 3}, {"R", 9, 5}};
    // The fallback depends on extend: A is total 4 and R is total 5 with extend 9, but both drop
    // to 3 with extend 4.
    for (const auto& c : vuoti) {
        std::array<int16_t, 11> slot{};
        EXPECT_EQ(rch::numeroTotale(QString::fromLatin1(c.tipo), 0, c.extend, slot), c.atteso)
            << c.tipo << " " << c.extend;
    }

    // where the vouchers are called TK, TR is a numbered total like any other
    {
        auto slot = modello;
        // The last argument names the voucher code. It replaces TR and is not added to it, so with
        // TK in force TR looks up by its number, here 0. Without the argument TK is the unknown
        // one.
        EXPECT_EQ(rch::numeroTotale(QStringLiteral("TK"), 0, 9, slot, u"TK"), 9);
        EXPECT_EQ(rch::numeroTotale(QStringLiteral("TR"), 0, 9, slot, u"TK"), 0);
        EXPECT_EQ(rch::numeroTotale(QStringLiteral("TK"), 0, 9, slot), 0);
    }

    // an empty named slot keeps the not-paid total once it has taken it
    auto slot = modello;
    // Called for its side effect: slot 10 (SP) is empty, so it takes the value of slot 3, which is
    // 2. Changing slot 3 to 5 afterwards must not change SP, since the slot is no longer empty.
    rch::numeroTotale(QStringLiteral("SP"), 0, 9, slot);
    EXPECT_EQ(slot[10], 2);
    slot[3] = 5;
    EXPECT_EQ(rch::numeroTotale(QStringLiteral("SP"), 0, 9, slot), 2);
}

TEST(RchProtocol, BarcodeKindsAndFiscalReference) {
    const struct {
        const char* tipo;
        std::optional<QString> codice;
    } casi[] = {{"EAN13", QStringLiteral("2")}, {"EAN8", QStringLiteral("3")},   {"CODE128", QStringLiteral("8")},
                {"CODE39", QStringLiteral("4")}, {"QR", QStringLiteral("11")}, {"UPC", std::nullopt}};
    for (const auto& c : casi)
        EXPECT_EQ(rch::tipoBarcode(QString::fromLatin1(c.tipo)), c.codice) << c.tipo;

    // Closure and receipt are each padded to four digits and joined: 123 and 45 give "0123" and
    // "0045". Four is a minimum for the closure, so 12345 yields a nine-digit reference.
    EXPECT_EQ(rch::riferimento(123, 45), QStringLiteral("01230045"));
    EXPECT_EQ(rch::riferimento(12345, 6), QStringLiteral("123450006"));
    // The reading holds the last closure done, 122, and the one in progress is the next, 123. With
    // no reading the count starts at 1.
    EXPECT_EQ(rch::chiusuraInCorso(QStringLiteral("A0122")), 123);
    EXPECT_EQ(rch::chiusuraInCorso(QString()), 1);
    // The receipt number is in the last four digits, "0045"; the four before it are not part of
    // it.
    EXPECT_EQ(rch::numeroScontrino(QStringLiteral("00120045")), 45);
}

using G = RchPrinterSim::Guasto;

// Joins a driver to a simulated printer. Serial tests get both from seriale(); network tests build
// the simulator themselves and pass its address through the globals.
class RchTest : public CustomDriverFixture {
protected:
    void SetUp() override {
        CustomDriverFixture::SetUp();
        // A fatal failure in the base SetUp returns from that function but not from this one, so
        // it has to be tested here.
        if (HasFatalFailure()) return;
        gModoRT = true;
    }
    void TearDown() override {
        // The simulator may be working on one end of the fixture's pty, so it goes first, before
        // the base class takes its own parts down. The network globals are put back so that the
        // next test does not inherit this one's address and port.
        rch.reset();
        gIPRDC.clear();
        gPortIPRDC = 9100;
        CustomDriverFixture::TearDown();
    }

    // Returns null when the serial cable cannot be set up, and callers then skip the test. The
    // driver works on a line still owned by the fixture; as a local of the test body it is
    // destroyed before TearDown runs.
    std::unique_ptr<RCH_PRINTF> seriale() {
        if (!cavo(0)) return nullptr;
        rch = std::make_unique<RchPrinterSim>(pty->end(1));
        // EXPECT and not ASSERT: the fatal form returns without a value and does not compile in a
        // function with a result.
        EXPECT_TRUE(rch->pronto());
        auto d = std::make_unique<RCH_PRINTF>();
        d->setCommObj(linea.get());
        return d;
    }

    std::unique_ptr<RchPrinterSim> rch;
};

// Queues a sale row. A result of 0 does not mean the printer took it: the driver holds the row and
// sends it with the next record. A positive discount, by amount (sconto) or per cent (percento),
// lowers the price and a negative one raises it.
int32_t riga(Base& d, float q, double prezzo, int16_t reparto, const char* testo, double sconto = 0,
             float percento = 0) {
    Currency p = Currency::fromDouble(prezzo), s = Currency::fromDouble(sconto);
    QString t = QString::fromLatin1(testo);
    return d.InviaRiga(q, p, reparto, t, s, percento);
}

// An amount of 0 leaves the amount out of the command, and the printer then settles what is still
// due. The number goes out after "&" for vouchers, as in "=T9/$2000/&3".
int32_t paga(Base& d, double importo, const char* tipo, int16_t numero = 0) {
    Currency i = Currency::fromDouble(importo);
    QString t = QString::fromLatin1(tipo);
    return d.InviaTotale(i, t, numero);
}

// Follows the money through one receipt: 2 x 1.50 = 3.00 less 10% is 2.70, the milk becomes a gift
// at 0.00, and the eggs at 4.00 are cancelled by the voucher. Of the 2.70 left, 2.00 is paid on
// total 4 and the payment without an amount takes the other 0.70.
TEST_F(RchTest, WholeReceiptOnTheSerialLine) {
    auto d = seriale();
    if (!d) GTEST_SKIP() << "socat missing";
    int32_t n = 0;
    QString lotteria = QStringLiteral("ABCD");
    ASSERT_EQ(d->InviaAperturaScontrino(n, lotteria), 0);
    QString cf = QStringLiteral("RSSMRA80A01H501U");
    ASSERT_EQ(d->InviaCodiceFiscale(cf), 0);
    ASSERT_EQ(riga(*d, 2, 1.5, 1, "Pane (fresco)", 0, 10), 0);
    ASSERT_EQ(riga(*d, 1, 3, 2, "Latte", 0.5), 0);
    // Acts on the row still held, the milk, which then goes out with "&1". Its 0.50 discount is
    // dropped: no "=V" follows it in the expected commands.
    ASSERT_EQ(d->InviaRigaOmaggio(), 0);
    ASSERT_EQ(riga(*d, 1, 4, 3, "Uova"), 0);
    Currency buono;
    // The voucher amount passed in is left at its default; the 4.00 in the command is that of the
    // held row, which is sent first.
    ASSERT_EQ(d->BuonoMonouso(buono), 0);
    ASSERT_EQ(paga(*d, 2, "R"), 0);
    ASSERT_EQ(paga(*d, 0, "C"), 0);
    ASSERT_EQ(d->InviaChiusuraScontrino(n), 0);
    EXPECT_EQ(rch->comandi().join(QLatin1Char(' ')).toStdString(),
              std::string("=C1 >C933/$1 =\"/?L/$1/(ABCD    ) =\"/?C/(RSSMRA80A01H501U) "
                          "=R1/$150/*2/(PANE  FRESCO) =%/*10.00 =R2/$300/&1/(LATTE) =R3/$400/(UOVA) "
                          "=R3/$400&3/(USO BUONO) =S =T4/$200 =T1 =c <</?7 <</?s"));
    EXPECT_EQ(rch->stampato().join(QLatin1Char('|')).toStdString(),
              std::string("SCONTRINO|LOTTERIA ABCD|C.F. RSSMRA80A01H501U|PANE  FRESCO 3.00|SCONTO -0.30|"
                          "OMAGGIO LATTE 0.00|UOVA 4.00|USO BUONO -4.00|SUBTOTALE 2.70|PAGAMENTO 4 2.00|"
                          "PAGAMENTO 1 0.70|TOTALE 2.70"));
    EXPECT_TRUE(rch->rifiutati().isEmpty()) << rch->rifiutati().join(QLatin1Char('\n')).toStdString();
    // a new driver starts its sequence at 1 and wraps after 9
    EXPECT_EQ(rch->sequenze(), (QList<int>{1, 2, 3, 4, 5, 6, 7, 8, 9, 0, 1, 2, 3, 4, 5}));
    // closure 122 done, so 123 in progress; receipt 45 just printed
    EXPECT_EQ(gNumeroChiusura, 123);
    // Both globals are filled from the two reads sent after "=c", so they are current once the
    // closing has returned.
    EXPECT_EQ(gNumeroUltimoScontrino, 45);
}

// Each case runs inside its own receipt on one shared driver, so it also shows that a closing
// leaves nothing behind for the next sale. "=S" goes out before the first payment and is not
// repeated when the subtotal was already asked for. The sign of a discount picks the command ("=V"
// or "=V+", "=%" or "=%+") and the value itself is sent without it. A return row is preceded by
// "=r".
TEST_F(RchTest, RowsDiscountsAndPaymentsAsCommands) {
    auto d = seriale();
    if (!d) GTEST_SKIP() << "socat missing";
    Currency zero;
    float nessuno = 0, dieci = 10;
    const struct {
        std::function<void()> passi;
        const char* comandi;
    } casi[] = {
        {[&] { riga(*d, 1, 2.5, 3, "Pane"); paga(*d, 0, "C"); }, "=R3/$250/(PANE) =S =T1"},
        {[&] { riga(*d, 2, 1.5, 1, "Latte", 0, 10); paga(*d, 0, "C"); }, "=R1/$150/*2/(LATTE) =%/*10.00 =S =T1"},
        {[&] { riga(*d, 0.5, 2, 1, "Mele", 0, -5); paga(*d, 0, "C"); }, "=R1/$200/*.5/(MELE) =%+/*5.00 =S =T1"},
        {[&] { riga(*d, 1, 2, 1, "", 0.5); paga(*d, 0, "C"); }, "=R1/$200 =V/*50 =S =T1"},
        {[&] { riga(*d, 1, 2, 1, "Pane", -0.25); paga(*d, 0, "C"); }, "=R1/$200/(PANE) =V+/*25 =S =T1"},
        {[&] { riga(*d, 1, 2.5, 3, "Pane"); riga(*d, -1, 2, 1, "Reso"); paga(*d, 0, "C"); },
         "=R3/$250/(PANE) =r =R1/$200/*-1/(RESO) =S =T1"},
        {[&] { riga(*d, 1, 20, 3, "Pane"); paga(*d, 20, "TR", 3); }, "=R3/$2000/(PANE) =S =T9/$2000/&3"},
        {[&] { riga(*d, 1, 5, 3, "Pane"); paga(*d, 5, "SP"); }, "=R3/$500/(PANE) =S =T2/$500"},
        {[&] { riga(*d, 1, 5, 3, "Pane"); d->InviaSubtotale(zero, dieci); paga(*d, 0, "R"); },
         "=R3/$500/(PANE) =S =%/*10.00 =T4"},
        {[&] {
             riga(*d, 1, 5, 3, "Pane");
             // Each bracket would delimit the field, so it becomes a blank, which explains the two
             // blanks in "GRAZIE  E CIAO". The text ends at the tab: the "!" behind it is not
             // sent.
             QString t = QStringLiteral("Grazie (e ciao)\t!");
             d->InviaTesto(t); paga(*d, 0, "C");
         },
         "=R3/$500/(PANE) =\"/(GRAZIE  E CIAO) =S =T1"},
        {[&] {
             riga(*d, 1, 5, 3, "Pane");
             // This discount is sent as a payment, "=T2/$100", after the subtotal. The payment
             // that follows settles the rest.
             Currency sp = Currency::fromInt(1);
             d->ScontoPagare(sp); paga(*d, 0, "C");
         },
         "=R3/$500/(PANE) =S =T2/$100 =T1"},
        {[&] {
             riga(*d, 1, 5, 3, "Pane");
             // In a tax code brackets and control characters are removed, not replaced by blanks
             // as in a text, so its characters stay together.
             QString cf = QStringLiteral("RSS(MRA)80\x01");
             d->InviaCodiceFiscale(cf); d->InviaSubtotale(zero, nessuno); paga(*d, 0, "C");
         },
         "=R3/$500/(PANE) =\"/?C/(RSSMRA80) =S =T1"},
    };
    for (const auto& c : casi) {
        int32_t n = 0;
        d->InviaAperturaScontrino(n);
        // Clears the opening commands from the record. The comparison comes before the closing for
        // the same reason, so the expected text holds the commands of the steps alone.
        rch->azzera();
        c.passi();
        EXPECT_EQ(rch->comandi().join(QLatin1Char(' ')).toStdString(), std::string(c.comandi));
        EXPECT_TRUE(rch->rifiutati().isEmpty()) << c.comandi;
        d->InviaChiusuraScontrino(n);
    }
}

TEST_F(RchTest, VoidsAndRefundsOfOwnAndForeignDocuments) {
    auto d = seriale();
    if (!d) GTEST_SKIP() << "socat missing";
    QDateTime quando(QDate(2024, 3, 5), QTime(9, 30));
    int16_t numero = 45, chiusura = 123;
    Currency importo;
    QString nessuna, lotteria;
    QString altra = QStringLiteral("99XYZ(123456)");
    QString pos = QStringLiteral("pos"), ignoto = QStringLiteral("XX");
    // The serial number decides the form: without one the document is this printer's own, and a
    // void answers 1000; with one the number follows in brackets, stripped of delimiters, and the
    // answer is 0. Outside RT mode the operations answer 300 and send nothing. The kind of payment
    // "XX" sends no command either, yet answers 0 and leaves a void open.
    const struct {
        bool rt;
        std::function<int32_t()> operazione;
        int32_t esito;
        const char* comandi;
        bool annullo; // a void document is open
    } casi[] = {
        {true, [&] { return d->AnnullaDocumento(quando, numero, chiusura, importo, nessuna, lotteria); }, 1000,
         "=k/&050324/[123/]45", false},
        {true, [&] { return d->AnnullaDocumento(quando, numero, chiusura, importo, altra, lotteria); }, 0,
         "=k/&050324/!0/[123/]45/(99XYZ123456)", false},
        // the forms without the lottery code, as the front calls them when there is none
        {true, [&] { return d->AnnullaDocumento(quando, numero, chiusura, importo, nessuna); }, 1000,
         "=k/&050324/[123/]45", false},
        {true, [&] { return d->AnnullaDocumento(quando, numero, chiusura, importo, altra); }, 0,
         "=k/&050324/!0/[123/]45/(99XYZ123456)", false},
        {true, [&] { return d->InviaAperturaPraticaReso(quando, numero, chiusura, altra); }, 0,
         "=r/&050324/[123/]45/(99XYZ123456)", false},
        {false, [&] { return d->InviaAperturaPraticaReso(quando, numero, chiusura, nessuna); }, 300, "", false},
        {true, [&] { return d->InviaAperturaPraticaReso(quando, numero, chiusura, altra, lotteria); }, 0,
         "=r/&050324/[123/]45/(99XYZ123456)", false},
        {true, [&] { return d->AnnullaDocumentoSpeciale(quando, pos, lotteria).toInt(); }, 0, "=k/&050324/!1",
         true},
        {true, [&] { return d->InviaAperturaPraticaResoSpeciale(quando, ignoto, lotteria).toInt(); }, 0, "", true},
        {false, [&] { return d->AnnullaDocumento(quando, numero, chiusura, importo, nessuna, lotteria); }, 300, "",
         false},
        {false, [&] { return d->AnnullaDocumentoSpeciale(quando, pos, lotteria).toInt(); }, 300, "", false},
    };
    for (const auto& c : casi) {
        rch->azzera();
        gModoRT = c.rt;
        // Both are globals that the previous case may have changed; a void flag left on would make
        // the last check of the next case meaningless.
        gAnnulloInCorso = false;
        EXPECT_EQ(c.operazione(), c.esito) << c.comandi;
        EXPECT_EQ(rch->comandi().join(QLatin1Char(' ')).toStdString(), std::string(c.comandi));
        EXPECT_EQ(gAnnulloInCorso, c.annullo) << c.comandi;
    }

    // a refused void by kind of payment answers 80
    gModoRT = true;
    // A cue gives the fault, the start of the command it applies to, how many times it strikes and
    // the refusal letter. 'G' alone would translate to 1; this operation replaces it with 80.
    rch->guasta({G::Rifiuto, QStringLiteral("=k/"), 1, 'G'});
    EXPECT_EQ(d->AnnullaDocumentoSpeciale(quando, pos, lotteria).toInt(), 80);

    // an own refund: the payment that follows carries no amount
    rch->azzera();
    ASSERT_EQ(d->InviaAperturaPraticaReso(quando, numero, chiusura, nessuna, lotteria), 0);
    ASSERT_EQ(riga(*d, 1, 30, 1, "Pane"), 0);
    ASSERT_EQ(paga(*d, 30, "C"), 0);
    // The same call again: the amount is left out of the first payment of the refund and no
    // further, so this one sends "=T1/$3000".
    ASSERT_EQ(paga(*d, 30, "C"), 0);
    EXPECT_EQ(rch->comandi().join(QLatin1Char(' ')).toStdString(),
              std::string("=r/&050324/[123/]45 =R1/$3000/(PANE) =S =T1 =T1/$3000"));
}

// A row may still be held after a payment. The closing has to send it before "=c", or the item
// would be missing from the receipt.
TEST_F(RchTest, HeldRowGoesOutWithTheClosing) {
    auto d = seriale();
    if (!d) GTEST_SKIP() << "socat missing";
    int32_t n = 0;
    ASSERT_EQ(d->InviaAperturaScontrino(n), 0);
    ASSERT_EQ(riga(*d, 1, 2.5, 3, "Pane"), 0);
    ASSERT_EQ(paga(*d, 0, "C"), 0);
    ASSERT_EQ(riga(*d, 1, 1, 3, "Sale"), 0);
    ASSERT_EQ(d->InviaChiusuraScontrino(n), 0);
    // The last four commands are the row, "=c" and the two counter reads; taking two from there
    // checks the row's place just before the closing.
    EXPECT_EQ(rch->comandi().mid(rch->comandi().size() - 4, 2),
              (QStringList{QStringLiteral("=R3/$100/(SALE)"), QStringLiteral("=c")}));
}

// The held row goes out with the next record of the receipt. When the
// printer refuses it, or its discount, or never answers, that record answers
// with the row's outcome and sends nothing of its own: the sale stops there.
TEST_F(RchTest, HeldRowThePrinterDidNotTakeFailsTheRecordThatSendsIt) {
    // The silent cases run into the driver's time-out; the quick clock keeps them short.
    RitmoRapidoGuard ritmo;
    auto d = seriale();
    if (!d) GTEST_SKIP() << "socat missing";
    Currency zero, cinque = Currency::fromInt(5);
    float nessuno = 0;
    int32_t n = 0;
    QString cf = QStringLiteral("RSSMRA80A01H501U"), testo = QStringLiteral("Grazie");
    QString ean = QStringLiteral("EAN13"), codice = QStringLiteral("8001234567890");
    int16_t altezza = 10;
    bool chiaro = true;
    // Each entry is a way to make the driver send the held row. The command fragments are chosen
    // so that they do not occur in the commands of the held row itself, "=R3/$250/(PANE)" and its
    // "=%"; a match therefore means that the record went on regardless.
    const struct {
        const char* nome;
        std::function<int32_t()> record;
        const char* proprio; // a part of the record's own command; none for a row, which is held
    } records[] = {
        {"riga", [&] { return riga(*d, 1, 1, 2, "Latte"); }, nullptr},
        {"subtotale", [&] { return d->InviaSubtotale(zero, nessuno); }, "=S"},
        {"pagamento", [&] { return paga(*d, 0, "C"); }, "=T"},
        {"codice fiscale", [&] { return d->InviaCodiceFiscale(cf); }, "?C"},
        {"testo", [&] { return d->InviaTesto(testo); }, "GRAZIE"},
        {"buono monouso", [&] { return d->BuonoMonouso(zero); }, "USO BUONO"},
        {"storno acconto", [&] { return d->StornoAcconto(zero); }, "ACCONTO"},
        {"sconto a pagare", [&] { return d->ScontoPagare(cinque); }, "=T"},
        {"barcode", [&] { return d->InviaBarcodeEx(ean, altezza, chiaro, codice); }, "8001234567890"},
        {"chiusura", [&] { return d->InviaChiusuraScontrino(n); }, "=c"},
    };
    // The held row is sent as two commands, the row and its 10% discount. The first two faults
    // strike the row, by refusal and by silence, and the third lets the row through and refuses
    // the discount.
    const struct {
        RchPrinterSim::Cue cue;
        int32_t esito;
    } guasti[] = {
        {{G::Rifiuto, QStringLiteral("=R3/$250"), 1, 'N'}, 1},
        {{G::Silenzio, QStringLiteral("=R3/$250"), 1}, 60},
        {{G::Rifiuto, QStringLiteral("=%"), 1, 'G'}, 1},
    };
    for (const auto& g : guasti) {
        for (const auto& r : records) {
            const std::string nome = std::string(r.nome) + " " + std::to_string(static_cast<int>(g.cue.guasto));
            // The previous case left its receipt unfinished, so this also checks that a new sale
            // can be opened after a failed one.
            ASSERT_EQ(d->InviaAperturaScontrino(n), 0) << nome;
            ASSERT_EQ(riga(*d, 1, 2.5, 3, "Pane", 0, 10), 0) << nome;
            rch->azzera();
            rch->guasta(g.cue);
            EXPECT_EQ(r.record(), g.esito) << nome;
            const QStringList inviati = rch->comandi();
            if (r.proprio) {
                EXPECT_TRUE(inviati.filter(QString::fromLatin1(r.proprio)).isEmpty())
                    << nome << ": " << inviati.join(u' ').toStdString();
            }
            // The row must be gone after the failure, otherwise it would be sent again with the
            // next record. For the "riga" record it also shows that the new row was not queued in
            // its place.
            EXPECT_FALSE(d->rigaInSospeso()) << nome;
            EXPECT_EQ(rch->ricevute(), 0) << nome;
        }
    }
}

TEST_F(RchTest, Misbehaviours) {
    auto d = seriale();
    if (!d) GTEST_SKIP() << "socat missing";
    // The driver's clock moves only while the printer has nothing left to
    // answer: however busy the machine, a slow answer is no silence.
    const auto quiete = lineaInQuiete(static_cast<LineaContata&>(*linea), rch->linea());
    RitmoRapidoGuard ritmo(quiete);
    // A NAK is met by sending again, up to five frames: four NAKs still succeed on the fifth, five
    // end in 1. Silence gives 60 after a single frame, with no repeat. A partial answer gives 60
    // too although the drawer did open, so 60 does not tell whether the command was carried out.
    // With reason 'P' the command has been carried out as well, which is why Retry answers 0
    // without a second frame.
    const struct {
        RchPrinterSim::Cue cue;
        bool silenzioso;
        int risposta; // to the paper prompt, 0 when none is shown
        int32_t esito;
        int frame;      // frames the printer received
        bool eseguito;  // the drawer command was carried out
    } casi[] = {
        {{G::Nak, {}, 4}, false, 0, 0, 5, true},
        {{G::Nak, {}, 5}, false, 0, 1, 5, false},
        {{G::Silenzio, {}, 1}, false, 0, 60, 1, false},
        {{G::Rifiuto, {}, 1, 'N'}, false, 0, 1, 1, false},
        {{G::Rifiuto, {}, 1, 'S'}, false, 0, 1, 1, false},
        {{G::Rifiuto, {}, 1, 'P'}, true, 0, 30, 1, true},
        {{G::Rifiuto, {}, 1, 'P'}, false, mb::Cancel, 30, 1, true},
        {{G::Rifiuto, {}, 1, 'P'}, false, mb::Retry, 0, 1, true},
        {{G::Seguito, {}, 1}, false, 0, 0, 1, true},
        {{G::SenzaAck, {}, 1}, false, 0, 0, 1, true},
        {{G::Parziale, {}, 1}, false, 0, 60, 1, true},
    };
    for (const auto& c : casi) {
        // each misbehaviour is armed on a quiet line
        ASSERT_TRUE(QTest::qWaitFor(quiete, 30000));
        rch->azzera();
        rch->guasta(c.cue);
        d->f_silent = c.silenzioso;
        // The prompt is expected just where the table gives an answer to it; in silent mode the
        // paper end comes back as 30 with no prompt.
        if (c.risposta) msgs.expect(QStringLiteral("Controllare carta!"), c.risposta);
        const auto nome = std::to_string(static_cast<int>(c.cue.guasto)) + c.cue.motivo;
        EXPECT_EQ(d->InviaAperturaCassetto(), c.esito) << nome;
        EXPECT_EQ(rch->frame(), c.frame) << nome;
        EXPECT_EQ(rch->comandi().contains(QStringLiteral("=C86")), c.eseguito) << nome;
        // whatever happened, the next command goes through once the printer
        // has answered all it will
        ASSERT_TRUE(QTest::qWaitFor(quiete, 30000)) << nome;
        rch->azzera();
        EXPECT_EQ(d->InviaAperturaCassetto(), 0) << nome;
        EXPECT_EQ(rch->comandi(), QStringList{QStringLiteral("=C86")}) << nome;
    }
}

TEST_F(RchTest, ReportsProgrammingAndQueries) {
    auto d = seriale();
    if (!d) GTEST_SKIP() << "socat missing";
    QDateTime dal(QDate(2024, 3, 1), QTime()), al(QDate(2024, 3, 5), QTime());
    int32_t tipo = 1, da = 0, a = 0;
    int16_t num = 0;
    QStringList cortesia = {QStringLiteral("Grazie")};
    QStringList testata = {QStringLiteral("Bar (Sport)"), QStringLiteral("Via Roma")};
    const struct {
        std::function<int32_t()> operazione;
        const char* comandi;
    } casi[] = {
        {[&] { return d->VerificaRegistratoreConnesso(); }, "=K <</?m"},
        {[&] { return d->VerificaRegistratoreConnesso(); }, "=K"}, // the serial number is known
        {[&] { return d->ClearDisplay(); }, "=K"},
        {[&] { return d->InviaRapportoTotali(); }, "=C2 =C10 =C1"},
        {[&] { return d->InviaGiornaleIVA(); }, "=C2 =C10"},
        {[&] { return d->RistampaScontrino(al, num); }, "=C3 =C453/$1 =C1"},
        {[&] { return d->StampaDGFE(tipo, dal, al, da, a); }, "=C3 =C451/$1/&010324/[050324 =C1"},
        {[&] { return d->InviaCourtesy(cortesia); }, "=C4 >>/?t/$1/(GRAZIE) >>/?t/$2/() =C1"},
        {[&] { return d->InviaIntestazione(testata); }, "=C4 >>/?H/$1/(BAR  SPORT) >>/?H/$2/(VIA ROMA) =C1"},
    };
    for (const auto& c : casi) {
        rch->azzera();
        EXPECT_EQ(c.operazione(), 0) << c.comandi;
        EXPECT_EQ(rch->comandi().join(QLatin1Char(' ')).toStdString(), std::string(c.comandi));
        EXPECT_TRUE(rch->rifiutati().isEmpty()) << c.comandi;
    }
    EXPECT_EQ(d->matricola(), QStringLiteral("12MAB345678"));
    EXPECT_TRUE(d->IsRT());

    // a refused X position is reported by the VAT journal too
    rch->guasta({G::Rifiuto, QStringLiteral("=C2"), -1, 'G'});
    EXPECT_EQ(d->InviaGiornaleIVA(), 1);
    EXPECT_EQ(d->InviaRapportoTotali(), 1);
}

TEST_F(RchTest, DepartmentsPaymentsAndVatRates) {
    auto d = seriale();
    if (!d) GTEST_SKIP() << "socat missing";
    // A department line is name, VAT rate and VAT index: "ALIMENTARI,4,1" sets rate 1 to 400
    // (4.00%) and then assigns it. With the rate left empty no rate command is sent. Names are
    // cleaned, then cut or padded to twelve characters. The last case stops at the line it cannot
    // place: the valid one after it sends nothing. Even the failing cases end with "=C1", so the
    // printer is not left in programming.
    const struct {
        QStringList righe;
        int32_t esito;
        const char* comandi;
    } casi[] = {
        {{"T1=CONTANTI", "R1=ALIMENTARI,4,1"},
         0,
         "=C4 >T1/?A/$1/&1/[0/(CONTANTI    ) >>/?V/$1/*400 >R1/?A/*1/(ALIMENTARI  )/&9999999/[0/]0 =C1"},
        {{"T2=BUONI PASTO LUNGO,C", "R2=BEVANDE (BAR),22,2", "R3=GIORNALI,,0"},
         0,
         "=C4 >T2/?A/$0/&0/[1/(BUONI PASTO ) >>/?V/$2/*2200 >R2/?A/*2/(BEVANDE BAR )/&9999999/[0/]0 "
         ">R3/?A/*0/(GIORNALI    )/&9999999/[0/]0 =C1"},
        {{"R11=VARIE,22,2"}, 1, "=C4 =C1"},
        {{"T4=ALTRO"}, 1, "=C4 =C1"},
        {{"R1=VARIE,22"}, 5, "=C4 =C1"},
        {{"R1=VARIE,22,9"}, 1, "=C4 =C1"},
        {{"R1 VARIE"}, 1, "=C4 =C1"},
        {{""}, 1, "=C4 =C1"},
        {{"X1=?", "R1=VARIE,22,2"}, 300, "=C4 =C1"},
    };
    for (const auto& c : casi) {
        rch->azzera();
        QStringList righe = c.righe;
        EXPECT_EQ(d->ImpostaReparti(righe), c.esito) << c.comandi;
        EXPECT_EQ(rch->comandi().join(QLatin1Char(' ')).toStdString(), std::string(c.comandi));
    }
}

TEST_F(RchTest, ClosureWritesItsBookkeepingFileInRtMode) {
    auto d = seriale();
    if (!d) GTEST_SKIP() << "socat missing";
    // A file left by an earlier run would spoil the check that a closure outside RT mode writes
    // none.
    QFile::remove(RCH_PRINTF::fileUltimaChiusura());
    gModoRT = false;
    ASSERT_EQ(d->InviaChiusuraFiscale(), 0);
    EXPECT_FALSE(QFile::exists(RCH_PRINTF::fileUltimaChiusura()));
    EXPECT_EQ(rch->chiusura(), 123);

    gModoRT = true;
    ASSERT_EQ(d->InviaChiusuraFiscale(), 0);
    EXPECT_TRUE(RCH_PRINTF::fileUltimaChiusura().startsWith(gDataPath));
    QFile f(RCH_PRINTF::fileUltimaChiusura());
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    // The simulator starts with 122 closures done. The one above made 123 and this one 124,
    // written with four digits and a CR LF.
    EXPECT_EQ(f.readAll(), QByteArray("0124\r\n"));
    f.close();
    EXPECT_EQ(rch->comandi().mid(rch->comandi().size() - 4).join(QLatin1Char(' ')),
              QStringLiteral("=C3 =C10 =C1 <</?7"));

    // a refused closure is not hidden by the counter read that follows it
    rch->guasta({G::Rifiuto, QStringLiteral("=C10"), 1, 'G'});
    EXPECT_EQ(d->InviaChiusuraFiscale(), 1);
}

TEST_F(RchTest, WholeReceiptOnTheNetwork) {
    // An empty name makes the simulator listen on the network instead of a serial end. Its port is
    // read back and given to the driver through the globals.
    rch = std::make_unique<RchPrinterSim>(QString());
    ASSERT_TRUE(rch->pronto());
    gIPRDC = QStringLiteral("127.0.0.1");
    gPortIPRDC = rch->porta();
    RCH_PRINTF_ETH d;
    int32_t n = 0;
    QString lotteria = QStringLiteral("ABCD");
    ASSERT_EQ(d.InviaAperturaScontrino(n, lotteria), 0);
    ASSERT_EQ(riga(d, 1, 2.5, 3, "Pane"), 0);
    // On this model the gift row has "OMAGGIO" put before its name, while the serial model sends
    // the plain name with the same "&1".
    ASSERT_EQ(d.InviaRigaOmaggio(), 0);
    ASSERT_EQ(riga(d, 1, 1, 2, "Latte"), 0);
    ASSERT_EQ(paga(d, 1, "TK", 2), 0);
    ASSERT_EQ(d.InviaChiusuraScontrino(n), 0);
    // no key or header commands at the opening; vouchers go by the code TK
    EXPECT_EQ(rch->comandi().join(QLatin1Char(' ')).toStdString(),
              std::string("=\"/?L/$1/(ABCD    ) =R3/$250/&1/(OMAGGIO PANE) =R2/$100/(LATTE) =S =T9/$100/&2 =c "
                          "<</?7 <</?s"));
    EXPECT_TRUE(rch->rifiutati().isEmpty()) << rch->rifiutati().join(QLatin1Char('\n')).toStdString();
    EXPECT_EQ(d.socket().connessioni(), 1); // kept open between commands
    EXPECT_EQ(gNumeroUltimoScontrino, 45);

    // nobody listening: 2, and the sequence does not move
    gPortIPRDC = 1;
    RCH_PRINTF_ETH spento;
    // No connection could be made, so no frame left. The sequence must stay at 0, or the next
    // frame would skip a digit the printer never saw.
    EXPECT_EQ(spento.InviaAperturaCassetto(), 2);
    EXPECT_EQ(spento.sequenza(), 0);
}

TEST_F(RchTest, NetworkMisbehaviours) {
    RitmoRapidoGuard ritmo;
    rch = std::make_unique<RchPrinterSim>(QString());
    ASSERT_TRUE(rch->pronto());
    gIPRDC = QStringLiteral("127.0.0.1");
    gPortIPRDC = rch->porta();
    // a window that the quick clock does not use up while the loopback answers
    impostazioni(QStringLiteral("34"), {{"TIME_OUT", "60"}});
    RCH_PRINTF_ETH d;
    // In silent mode the paper end is answered with 30 and no prompt appears, so no reply has to
    // be prepared for it.
    d.f_silent = true;
    const struct {
        RchPrinterSim::Cue cue;
        int32_t esito;
        int frame;
        bool eseguito;
    } casi[] = {
        {{G::Nak, {}, 4}, 0, 5, true},
        {{G::Nak, {}, 5}, 1, 5, false},
        {{G::Silenzio, {}, 1}, 60, 1, false},
        {{G::Seguito, {}, 1}, 0, 1, true},
        {{G::Rifiuto, {}, 1, 'P'}, 30, 1, true},
        {{G::Parziale, {}, 1}, 60, 1, true},
    };
    for (const auto& c : casi) {
        rch->azzera();
        rch->guasta(c.cue);
        const auto nome = std::to_string(static_cast<int>(c.cue.guasto));
        EXPECT_EQ(d.InviaAperturaCassetto(), c.esito) << nome;
        EXPECT_EQ(rch->frame(), c.frame) << nome;
        EXPECT_EQ(rch->comandi().contains(QStringLiteral("=C86")), c.eseguito) << nome;
        // There is no quiet-line check on this side; the short wait gives late bytes of the
        // previous answer time to arrive before the next command goes out.
        QTest::qWait(60);
        rch->azzera();
        EXPECT_EQ(d.InviaAperturaCassetto(), 0) << nome;
        EXPECT_EQ(rch->comandi(), QStringList{QStringLiteral("=C86")}) << nome;
    }
    // The faults, time-outs included, are all met on the same connection: the driver does not
    // reconnect to recover.
    EXPECT_EQ(d.socket().connessioni(), 1);
}

TEST_F(RchTest, SettingsOfTheSerialAndNetworkModels) {
    {
        RCH_PRINTF_ETH rete;
        // With nothing configured the time-out is 2 and the text width 40. The block ends this
        // driver before the settings are written and new ones are built.
        EXPECT_EQ(rete.impostazioni().timeOut, 2);
        EXPECT_EQ(gMAXTEXTLEN, 40);
    }
    impostazioni(QStringLiteral("34"), {{"TIME_OUT", "7s"}, {"INTER_PKT_DELAY", "1"}, {"MAXTEXTLEN", "-3"},
                                        {"EXTEND_TOTAL", "4"}, {"TO_UPPER", "0"}});
    impostazioni(QStringLiteral("41"), {{"TIME_OUT", "99"}, {"EXTEND_TOTAL", "12"}, {"MAXTEXTLEN", "30"}});
    RCH_PRINTF seriale;
    // Values are corrected, not rejected: "7s" is read as 7, a packet delay of 1 is raised to 2
    // and a text width of -3 becomes 20.
    EXPECT_EQ(seriale.impostazioni().timeOut, 7);
    EXPECT_EQ(seriale.impostazioni().interPktDelay, 2);
    EXPECT_EQ(seriale.impostazioni().extendTotal, 4);
    EXPECT_FALSE(seriale.impostazioni().toUpper);
    EXPECT_EQ(gMAXTEXTLEN, 20);
    // Until the printer has been asked, the serial number is a row of dashes as long as a real
    // one, eleven characters.
    EXPECT_EQ(seriale.matricola(), QStringLiteral("-----------"));
    // the network model takes its time-out and text width from the serial model's section
    RCH_PRINTF_ETH rete;
    // The 99 and the width of 30 in section 41 are therefore ignored. The other settings are its
    // own: the 12 for extend is held to 9, and upper case stays on although section 34 turns it
    // off.
    EXPECT_EQ(rete.impostazioni().timeOut, 7);
    EXPECT_EQ(rete.impostazioni().extendTotal, 9);
    EXPECT_TRUE(rete.impostazioni().toUpper);
    EXPECT_EQ(gMAXTEXTLEN, 20);
}

TEST_F(RchTest, ModelSelectionThroughTheFront) {
    RitmoRapidoGuard ritmo;
    // The drivers have to be registered before the model is chosen, because choosing model 34 is
    // what creates the RCH_PRINTF checked below.
    RegistraDriverRch();
    reg().setComPort(3);
    reg().setModelloRegistratore(34);
    ASSERT_NE(dynamic_cast<RCH_PRINTF*>(reg().driver()), nullptr);
    // the front's own text width, not the driver's default
    EXPECT_EQ(gMAXTEXTLEN, 40);
    const std::array<int16_t, 10> mappa = {1, 3, 4, 2, 4, 2, 6, 7, 8, 9};
    // Compares the ten slots of the model's map, the same values the payment tests use; the SP
    // slot after them is left out.
    EXPECT_TRUE(std::equal(mappa.begin(), mappa.end(), gTotalizzatori.begin()));
}

} // namespace
} // namespace bn::test
