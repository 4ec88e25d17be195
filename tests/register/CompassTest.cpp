// The COMPASS printer: frames, answers, row and closing commands, payment
// totals, and the whole driver against the simulated printer on a
// pseudo-terminal, misbehaving on cue.
#include "register/drivers/compass/COMPASS.h"

#include "register/drivers/compass/CompassProtocol.h"
#include "register/drivers/compass/RegistraCompass.h"
#include "tests/register/ChiamateDriver.h"
#include "tests/register/CustomDriverFixture.h"
#include "tests/register/DriverClock.h"
#include "tests/support/printers/CompassPrinterSim.h"

#include <QTest>

namespace bn::test {
namespace {

// Protocol bytes written readably: "~" TAB, "^" LF, "|" the separator 254.
QByteArray b(const char* t) {
    QByteArray out(t);
    out.replace('~', '\t').replace('^', '\n').replace('|', '\xfe');
    return out;
}

// A frame is ESC P, the text, two check digits and ESC backslash. The check is the XOR of the
// text's bytes, inverted and written as upper-case hex: for "*q", 2a xor 71 is 5b, inverted a4,
// sent as the characters "A4" (41 34).
TEST(CompassProtocol, FramesAndAnswers) {
    const struct {
        QByteArray testo;
        const char* atteso;
    } frame[] = {
        {"*q", "1b502a7141341b5c"},
        {"*w", "1b502a7741321b5c"},
        {b("*i1111^"), "1b502a6931313131 0a42361b5c"},
        {"*t", "1b502a7441311b5c"},
        {"\x05", "1b50054641 1b5c"},
        {"\x10", "1b50104546 1b5c"},
    };
    // fromHex skips the spaces left in some expected strings; both sides are turned back to hex so
    // that a mismatch can be read.
    for (const auto& f : frame)
        EXPECT_EQ(compass::frame(f.testo).toHex(), QByteArray::fromHex(f.atteso).toHex())
            << f.testo.toHex().data();
    // A check below 16 keeps its leading zero.
    EXPECT_TRUE(compass::frame("\xf0").endsWith("0F\x1b\\"));

    const QByteArray esc(1, compass::kEsc);
    const struct {
        QByteArray risposta;
        int esito;
    } risposte[] = {
        {esc + "P#Z*l000" + esc + "\\", 0},  {esc + "P#Z*l300" + esc + "\\", 1},
        {esc + "P#Z*e000" + esc + "\\", 10}, // another command's answer
        {"P#Z*l000" + esc + "\\", 10},       {esc + "P#Y*l000" + esc + "\\", 10},
    };
    // The command sent is "*l0", yet "*l300" counts as its answer: only "*l" has to match, and the
    // digit after it is the status. Status 0 gives 0, another status 1, and a wrong command or
    // frame opening gives 10.
    for (const auto& r : risposte)
        EXPECT_EQ(compass::esitoRisposta(r.risposta, "*l0"), r.esito) << r.risposta.data();
    // Tells the reader when to stop waiting. With PrimoByte any byte is enough; the other two
    // modes need the backslash at the end of the piece, so one at its start does not finish the
    // answer.
    const struct {
        const char* pezzo;
        int modo;
        bool fine;
    } fini[] = {{"\x06", compass::PrimoByte, true},   {"x", compass::Controllata, false},
                {"\\x", compass::Controllata, false}, {"x\\", compass::Controllata, true},
                {"x\\", compass::SoloFine, true},     {"x", compass::SoloFine, false}};
    for (const auto& f : fini)
        EXPECT_EQ(compass::fineRisposta(f.pezzo, f.modo), f.fine) << f.pezzo << f.modo;
}

// Prices travel in cents and quantities in thousandths: 1.5 becomes 150 and 0.25 becomes 250. A
// quantity of 1 is left out, while a negative one changes the command to *l2 and is sent without
// its sign, so -1 gives 1000. The price 1.005 checks the rounding, which must give 101 and not
// 100.
TEST(CompassProtocol, RowCommands) {
    const struct {
        float qta;
        double prezzo;
        int16_t reparto;
        QString descrizione;
        // A non-zero amount wins over the percentage: 0.5 with 10 sends only 101|50. The sign
        // picks the code, 101 or 103 for an amount and 102 or 104 for a percentage, and the figure
        // goes out positive in hundredths, so 12.5 becomes 1250.
        double valore;
        float sconto;
        const char* atteso;
    } righe[] = {
        {2, 1.5, 3, "PANE", 0, 0, "*l0|1|3~PANE^150~2000~"},
        {1, 1.5, 3, "PANE", 0, 0, "*l0|1|3~PANE^150~"},
        {-1, 1.5, 3, "PANE", 0, 0, "*l2|1|3~PANE^150~1000~"},
        {0.25f, 10, 12, "", 0, 0, "*l0|1|12~^1000~250~"},
        {1, 1.005, 1, "X", 0, 0, "*l0|1|1~X^101~"},
        {1, 3, 1, "X", 0.5, 0, "*l0|1|1~X^300~101|50~"},
        {1, 3, 1, "X", -1, 0, "*l0|1|1~X^300~103|100~"},
        {1, 3, 1, "X", 0, 12.5f, "*l0|1|1~X^300~102|1250~"},
        {1, 3, 1, "X", 0, -10, "*l0|1|1~X^300~104|1000~"},
        {1, 3, 1, "X", 0.5, 10, "*l0|1|1~X^300~101|50~"},
        // 15 characters keep their LF, 16 are cut with none; marks go first.
        {1, 3, 1, "ABCDEFGHIJKLMNO", 0, 0, "*l0|1|1~ABCDEFGHIJKLMNO^300~"},
        {1, 3, 1, "ABCDEFGHIJKLMNOPQR", 0, 0, "*l0|1|1~ABCDEFGHIJKLMNOP300~"},
        {1, 3, 1, QStringLiteral("A\tB\nC\u00feD\x1b"), 0, 0, "*l0|1|1~ABCD^300~"},
    };
    for (const auto& r : righe)
        EXPECT_EQ(compass::comandoRiga(r.qta, Currency::fromDouble(r.prezzo), r.reparto, r.descrizione,
                                       Currency::fromDouble(r.valore), r.sconto),
                  b(r.atteso))
            << r.atteso;
    // The same stripping is used on a tax code, where a stray TAB, LF or separator would break the
    // command into wrong fields.
    EXPECT_EQ(compass::senzaSegni(QStringLiteral("RSS\tMRA\n80\u00feA01")), "RSSMRA80A01");
}

// Each case pays 5.00, so 500 must appear in exactly one field. The letter chooses it, or the
// number when the letter is empty: 2 to 5 have fields of their own. Unknown kinds and numbers,
// negative ones included, fall into the first field, so the closing never loses money that was
// paid.
TEST(CompassProtocol, EveryPaymentReachesTheClosing) {
    const struct {
        const char* tipo;
        int16_t numero;
        const char* chiusura;
    } casi[] = {
        {"C", 0, "*e500~0|0~0~0~0~0~"},
        {"A", 0, "*e0~0|0~500~0~0~0~"},
        {"R", 0, "*e0~0|0~0~500~0~0~"},
        {"B", 0, "*e0~0|0~0~0~500~0~"},
        {"N", 0, "*e0~0|0~0~0~0~500~"},
        {"", 1, "*e500~0|0~0~0~0~0~"},
        {"", -3, "*e500~0|0~0~0~0~0~"},
        {"", 2, "*e0~0|0~500~0~0~0~"},
        {"", 3, "*e0~0|0~0~500~0~0~"},
        {"", 4, "*e0~0|0~0~0~500~0~"},
        {"", 5, "*e0~0|0~0~0~0~500~"},
        // Meal vouchers, prepaid cards and the other kinds count as cash.
        {"P", 0, "*e500~0|0~0~0~0~0~"},
        {"S", 0, "*e500~0|0~0~0~0~0~"},
        {"CM", 0, "*e500~0|0~0~0~0~0~"},
        {"TR", 0, "*e500~0|0~0~0~0~0~"},
        {"", 7, "*e500~0|0~0~0~0~0~"},
        {"", 0, "*e500~0|0~0~0~0~0~"},
    };
    for (const auto& c : casi) {
        compass::Pagamenti p;
        p.aggiungi(Currency::fromDouble(5), QString::fromLatin1(c.tipo), c.numero);
        EXPECT_EQ(compass::comandoChiusura(p), b(c.chiusura)) << c.tipo << c.numero;
    }
    // A receipt closed with no payment still sends the full row of fields, all at zero.
    EXPECT_EQ(compass::comandoChiusura({}), b("*e0~0|0~0~0~0~0~"));
}

// Sets the real driver and the simulated printer at the two ends of a pseudo-terminal, so commands
// and answers pass through an actual serial line.
class CompassTest : public CustomDriverFixture {
protected:
    void TearDown() override {
        // The simulator works on one end of the cable that the base fixture takes down, so it has
        // to go first.
        stampante.reset();
        CustomDriverFixture::TearDown();
    }
    // Returns null when the cable cannot be made, and the test then skips. The printer must be
    // ready before the driver exists, or its first command could find nobody listening. The driver
    // only borrows the line; as a local of the test it is gone before TearDown.
    std::unique_ptr<COMPASS> driver() {
        if (!cavo(1)) return nullptr;
        stampante = std::make_unique<CompassPrinterSim>(pty->end(1));
        EXPECT_TRUE(stampante->pronto());
        auto d = std::make_unique<COMPASS>();
        d->setCommObj(linea.get());
        return d;
    }
    std::unique_ptr<CompassPrinterSim> stampante;
};

TEST_F(CompassTest, AWholeReceiptReportsAndDrawer) {
    RitmoRapidoGuard ritmo;
    auto d = driver();
    if (!d) GTEST_SKIP() << "socat is not available";
    int32_t n = 0;
    EXPECT_EQ(d->VerificaRegistratoreConnesso(), 0);
    ASSERT_EQ(d->InviaAperturaScontrino(n), 0);
    // The trailing TAB must not reach the printer; the command recorded below has only the sixteen
    // characters.
    QString cf = QStringLiteral("RSSMRA80A01H501U\t");
    EXPECT_EQ(d->InviaCodiceFiscale(cf), 0);
    EXPECT_EQ(riga(*d, 2, 1.5, 3, "PANE"), 0);
    EXPECT_EQ(riga(*d, -1, 1, 2, "RESO", 0, 10), 0);
    EXPECT_EQ(subtotale(*d, 0, 0), 0);
    // Payments send nothing on their own. They add up in the driver until the closing: 1.00 in
    // cash and 0.50 of kind P make 150 in the first field, and 0.50 of kind B makes 50 in its own,
    // hence "*e150~0|0~0~0~50~0~".
    EXPECT_EQ(paga(*d, 1, "C"), 0);
    EXPECT_EQ(paga(*d, 0.5, "P"), 0);
    EXPECT_EQ(paga(*d, 0.5, "B"), 0);
    EXPECT_EQ(d->InviaChiusuraScontrino(n), 0);
    EXPECT_EQ(d->InviaAperturaCassetto(), 0);
    EXPECT_EQ(d->InviaRapportoTotali(), 0);
    EXPECT_EQ(d->InviaGiornaleIVA(), 0);
    EXPECT_EQ(d->InviaChiusuraFiscale(), 0);
    // The whole conversation in order. The closing is *e followed by *q, the drawer is *w, and
    // each of the three reports is wrapped in its own *i0000 and *q.
    EXPECT_EQ(stampante->comandi(),
              (QStringList{"\x05", "*i1111^", "*tRSSMRA80A01H501U^", "*l0|1|3~PANE^150~2000~",
                           "*l2|1|2~RESO^100~1000~102|1000~", "*u", "*e150~0|0~0~0~50~0~", "*q", "*w",
                           "*i0000^", "#a1|1|", "*q", "*i0000^", "#z2|", "*q", "*i0000^", "#z0|", "*q"}));
    EXPECT_TRUE(stampante->rifiutati().isEmpty()) << stampante->rifiutati().join(u'\n').toStdString();
    int32_t nf = 0;
    // A non-fiscal receipt cannot be opened, but a line of text is still accepted with 0, so a
    // caller that sends text does not fail.
    EXPECT_EQ(d->InviaAperturaScontrinoNF(nf), 300);
    QString t = QStringLiteral("Grazie");
    EXPECT_EQ(d->InviaTesto(t), 0);
    EXPECT_EQ(d->GetOrdineTotali().toStringList().mid(0, 5), (QStringList{"A", "B", "R", "C", "N"}));
}

// The tax-code command goes out once, just ahead of the first row, and is empty if no code was
// given. A code that arrives later is answered with 0 but sends nothing, so the caller learns
// nothing from the result.
TEST_F(CompassTest, TaxCodeOnlyBeforeTheFirstRowAndNoSubtotalDiscount) {
    RitmoRapidoGuard ritmo;
    auto d = driver();
    if (!d) GTEST_SKIP() << "socat is not available";
    int32_t n = 0;
    ASSERT_EQ(d->InviaAperturaScontrino(n), 0);
    EXPECT_EQ(riga(*d, 1, 2, 1, "A"), 0);
    QString cf = QStringLiteral("RSSMRA80A01H501U");
    EXPECT_EQ(d->InviaCodiceFiscale(cf), 0);
    EXPECT_EQ(riga(*d, 1, 2, 1, "B"), 0);
    // A discount on the subtotal, by percentage or by amount, gives 10; the plain *u is sent in
    // both cases.
    EXPECT_EQ(subtotale(*d, 0, 5), 10);
    EXPECT_EQ(subtotale(*d, 1, 0), 10);
    EXPECT_EQ(stampante->comandi(),
              (QStringList{"*i1111^", "*t", "*l0|1|1~A^200~", "*l0|1|1~B^200~", "*u", "*u"}));
}

TEST_F(CompassTest, MisbehavingPrinter) {
    RitmoRapidoGuard ritmo;
    auto d = driver();
    if (!d) GTEST_SKIP() << "socat is not available";
    using G = CompassPrinterSim::Guasto;
    // Pairs a fault of the simulated printer with the result the driver must give. An answer that
    // comes in pieces is no fault in the end: the driver has to put it together and return 0.
    const struct {
        const char* caso;
        CompassPrinterSim::Cue cue;
        int32_t risultato;
    } casi[] = {
        {"status 3", {G::Stato, 1, '3'}, 1},
        {"answer to another command", {G::FuoriSequenza, 1}, 10},
        {"no answer frame", {G::Estraneo, 1}, 10},
        {"silence", {G::Silenzio, 1}, 60},
        {"an answer in pieces", {G::APezzi, 1, '0', 30}, 0},
    };
    for (const auto& c : casi) {
        SCOPED_TRACE(c.caso);
        int32_t n = 0;
        // The receipt is opened before the faults are queued, and azzera then clears the record,
        // so only the commands under test are compared.
        ASSERT_EQ(d->InviaAperturaScontrino(n), 0);
        stampante->azzera();
        stampante->guasta({G::Stato, 1, '0'}); // the tax-code command goes through
        // Faults are used up in order, one for each command. The first row sends two commands, so
        // this cue falls on the row and not on the tax code.
        stampante->guasta(c.cue);
        EXPECT_EQ(riga(*d, 1, 2, 1, "A"), c.risultato);
        QStringList attesi{"*t", "*l0|1|1~A^200~"};
        if (c.risultato != 0) attesi << "*x"; // a failed row is cancelled
        EXPECT_EQ(stampante->comandi(), attesi);
        stampante->azzera();
        stampante->guasta(c.cue);
        // The same fault now meets the closing. After a failure *x is sent here too, and *q
        // follows in every case, so the receipt is not left open on the printer.
        EXPECT_EQ(d->InviaChiusuraScontrino(n), c.risultato);
        attesi = QStringList{"*e0~0|0~0~0~0~0~"};
        if (c.risultato != 0) attesi << "*x";
        EXPECT_EQ(stampante->comandi(), attesi << "*q");
    }
    // The connection test ends at the first byte; silence gives 60.
    stampante->azzera();
    // The same broken-up answer as in the table, but here the first piece is already enough.
    stampante->guasta({G::APezzi, 1, '0', 30});
    EXPECT_EQ(d->VerificaRegistratoreConnesso(), 0);
    stampante->guasta({G::Silenzio, 1});
    EXPECT_EQ(d->VerificaRegistratoreConnesso(), 60);
    // A report whose opening is refused goes no further.
    stampante->azzera();
    stampante->guasta({G::Stato, 1, '5'});
    // The refused *i0000 stops the report command #z0 from being sent, yet *q still goes out to
    // leave the mode that was asked for.
    EXPECT_EQ(d->InviaChiusuraFiscale(), 1);
    EXPECT_EQ(stampante->comandi(), (QStringList{"*i0000^", "*q"}));
}

TEST_F(CompassTest, TheLightTestIsMadeOnceAfterTenSeconds) {
    RitmoRapidoGuard ritmo;
    auto d = driver();
    if (!d) GTEST_SKIP() << "socat is not available";
    // With this flag the connection test sends 0x10 instead of 0x05, and not at every call.
    d->fNoTest = true;
    EXPECT_EQ(d->VerificaRegistratoreConnesso(), 0);
    // The driver's clock is moved by eleven seconds without waiting. Three calls thus leave two
    // commands: the first call, the one after the jump, and nothing for the call made straight
    // after it.
    Clock::advance(11000);
    EXPECT_EQ(d->VerificaRegistratoreConnesso(), 0);
    EXPECT_EQ(d->VerificaRegistratoreConnesso(), 0);
    EXPECT_EQ(stampante->comandi(), (QStringList{"\x10", "\x10"}));
}

TEST_F(CompassTest, ModelThirteenThroughTheFront) {
    RitmoRapidoGuard ritmo;
    // The driver is registered before the model is set, so that model 13 finds something to build.
    // The cast also fails on a null driver, which covers a model with no driver at all.
    RegistraDriverCompass();
    reg().setComPort(3);
    reg().setModelloRegistratore(13);
    ASSERT_NE(dynamic_cast<COMPASS*>(reg().driver()), nullptr);
    // Choosing the model also sets the global text width, 30 characters for this printer.
    EXPECT_EQ(gMAXTEXTLEN, 30);
}

} // namespace
} // namespace bn::test
