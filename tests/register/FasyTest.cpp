// The FASY register: frames, command texts, the reading of its answers and
// the traffic dump, and the whole driver against the simulated register on a
// pseudo-terminal, misbehaving on cue.
#include "register/drivers/fasy/FASY.h"

#include "register/drivers/fasy/FasyProtocol.h"
#include "register/drivers/fasy/RegistraFasy.h"
#include "tests/register/ChiamateDriver.h"
#include "tests/register/CustomDriverFixture.h"
#include "tests/register/DriverClock.h"
#include "tests/support/printers/FasyPrinterSim.h"

#include <QLocale>
#include <QTest>

namespace bn::test {
namespace {

using fasy::Ricezione;

// A frame is 04, a length byte, the sequence character, "!", the command, STX, a check byte and
// ETX, so seven bytes more than the command. The first case spells out a whole frame; the others
// pass nullptr and are checked field by field in the loop.
TEST(FasyProtocol, FramesOfTheCommands) {
    const struct {
        const char* comando;
        int sequenza;
        const char* atteso;
    } casi[] = {
        {"%S!", 32, "04 32 20 21 25 53 21 02 8a 03"},
        {"%S2,000X1,50@$PANE$3R10,00@1M", 33, nullptr},
        {"%S25,00@1C", 127, nullptr},
        {"*2;+3;#S102;+1;*3", 64, nullptr},
    };
    for (const auto& c : casi) {
        SCOPED_TRACE(c.comando);
        const QByteArray comando(c.comando);
        const auto f = fasy::frame(comando, static_cast<char>(c.sequenza));
        // The frame comes back as an optional, and the lines below dereference it, so a refusal
        // has to end the test here.
        ASSERT_TRUE(f);
        if (c.atteso) {
            EXPECT_EQ(f->toHex(' '), QByteArray(c.atteso));
        }
        EXPECT_EQ(f->size(), comando.size() + 7);
        // The length byte is 47 plus the command's length: "%S!" has three characters, giving 50,
        // hex 32. The largest command is therefore 208 characters, which gives 255; 209 would need
        // 256 and does not fit in a byte.
        EXPECT_EQ(static_cast<unsigned char>(f->at(1)), 47 + comando.size());
        EXPECT_EQ(static_cast<unsigned char>(f->at(2)), c.sequenza);
        EXPECT_EQ(f->mid(3, comando.size() + 1), "!" + comando);
        unsigned char x = 0;
        // The XOR covers everything before the check byte, STX included, and leaves out the check
        // byte and ETX.
        for (qsizetype i = 0; i < f->size() - 2; ++i)
            x ^= static_cast<unsigned char>(f->at(i));
        // Only the low seven bits of the XOR count, and 40 is added, so the byte lies between 40
        // and 167 and can't be taken for a control character. For "%S!" with sequence 32 the XOR
        // is hex 62, or 98, and 98 + 40 = 138, hex 8a.
        EXPECT_EQ(static_cast<unsigned char>(f->at(f->size() - 2)), 40 + (x & 0x7f));
        EXPECT_EQ(f->right(3).at(0), fasy::kStx);
        EXPECT_EQ(f->back(), fasy::kEtx);
    }
    // Sequence characters run from 32 to 127 and then start again at 32, which keeps them clear of
    // control codes such as EOT and ETX.
    EXPECT_EQ(fasy::sequenzaSeguente(126), 127);
    EXPECT_EQ(fasy::sequenzaSeguente(127), 32);
    EXPECT_TRUE(fasy::frame(QByteArray(208, 'x'), 32));
    EXPECT_FALSE(fasy::frame(QByteArray(209, 'x'), 32)) << "no length byte can say it";
}

TEST(FasyProtocol, CommandTexts) {
    // Italian amounts whatever the machine speaks.
    QLocale::setDefault(QLocale(QLocale::English, QLocale::UnitedStates));
    // A quantity of 1 is left out, any other is written with three decimals before "X", and a
    // negative one becomes "%SB" with the sign dropped. A quantity of zero yields an empty text,
    // meaning there is nothing to send.
    const struct {
        float qta;
        double prezzo;
        int16_t reparto;
        const char* descrizione;
        double valore;
        // A percentage ends in 1M when positive and 2M when negative; an amount ends in 3M or 4M
        // in the same way. The sign lives in that digit alone, since the number is written without
        // it. When both are given the percentage wins: 0.5 with 10 gives "10,00@1M".
        float sconto;
        // The width cuts the description, so 4 turns "MELE GOLDEN" into "MELE". With a width of 0,
        // or when cleaning leaves no text, the "$" pair goes too, instead of enclosing an empty
        // field.
        int larghezza;
        const char* atteso;
    } righe[] = {
        {2, 1.5, 3, "PANE", 0, 10, 30, "%S2,000X1,50@$PANE$3R10,00@1M"},
        {1, 3, 1, "LATTE", 0, 0, 30, "%S3,00@$LATTE$1R"},
        {0.5f, 12.5, 2, "", 0, 0, 30, "%S0,500X12,50@2R"},
        {-2, 1, 4, "RESO", 0, 0, 30, "%SB2,000X1,00@$RESO$4R"},
        {1, 3, 1, "", 0, -5, 30, "%S3,00@1R5,00@2M"},
        {1, 3, 1, "", 0.5, 0, 30, "%S3,00@1R0,50@3M"},
        {1, 3, 1, "", -0.25, 0, 30, "%S3,00@1R0,25@4M"},
        {1, 3, 1, "", 0.5, 10, 30, "%S3,00@1R10,00@1M"},
        {1, 1234.56, 1, "MELE GOLDEN", 0, 0, 4, "%S1234,56@$MELE$1R"},
        {1, 3, 1, "MELE", 0, 0, 0, "%S3,00@1R"},
        // A "$" or a control character would end the field early.
        {1, 3, 1, "PANE $2\r\nX", 0, 0, 30, "%S3,00@$PANE 2X$1R"},
        {1, 3, 1, "$\t", 0, 0, 30, "%S3,00@1R"},
        {0, 3, 1, "PANE", 0, 0, 30, ""},
    };
    for (const auto& r : righe)
        EXPECT_EQ(fasy::comandoRiga(r.qta, Currency::fromDouble(r.prezzo), r.reparto,
                                    QString::fromLatin1(r.descrizione), Currency::fromDouble(r.valore),
                                    r.sconto, r.larghezza),
                  QString::fromLatin1(r.atteso))
            << r.atteso;
    // With neither value the plain "%SQ" is sent. A percentage takes precedence over an amount,
    // and a negative value of either kind gives no command at all.
    const struct {
        double valore;
        float sconto;
        const char* atteso; // nullptr: refused
    } subtotali[] = {{0, 0, "%SQ"},         {0, 5, "%S5,00@5M"}, {2.5, 0, "%S2,50@6M"},
                     {2.5, 5, "%S5,00@5M"}, {0, -5, nullptr},    {-1, 0, nullptr}};
    for (const auto& s : subtotali) {
        const auto c = fasy::comandoSubtotale(Currency::fromDouble(s.valore), s.sconto);
        EXPECT_EQ(c.has_value(), s.atteso != nullptr) << s.valore << " " << s.sconto;
        if (c && s.atteso) {
            EXPECT_EQ(*c, QString::fromLatin1(s.atteso));
        }
    }
    // The letter code picks the payment number, and with an empty code the numeric one is used.
    // Numbers 7 and 39 pass through, while 0 and 40 fall back to 1; 40 is reached through "B".
    // "CM" sends "C" with no number, and a zero amount is left out, giving "%S1C".
    const struct {
        double importo;
        const char* tipo;
        int16_t numero;
        const char* atteso;
    } pagamenti[] = {
        {25, "C", 0, "%S25,00@1C"}, {0, "C", 0, "%S1C"},        {10, "A", 0, "%S10,00@2C"},
        {10, "N", 0, "%S10,00@3C"}, {10, "R", 0, "%S10,00@4C"}, {10, "B", 0, "%S10,00@40C"},
        {7.5, "CM", 0, "%S7,50@C"}, {5, "", 7, "%S5,00@7C"},    {5, "", 39, "%S5,00@39C"},
        {5, "", 40, "%S5,00@1C"},   {5, "", 0, "%S5,00@1C"},
    };
    for (const auto& p : pagamenti)
        EXPECT_EQ(fasy::comandoTotale(Currency::fromDouble(p.importo), QString::fromLatin1(p.tipo), p.numero),
                  QString::fromLatin1(p.atteso));
    // No thousands separator may appear, whatever the locale: the register's number has only a
    // decimal comma.
    EXPECT_EQ(fasy::numero(Currency::fromDouble(1234567.891), 2), "1234567,89");
    EXPECT_EQ(fasy::numero(1.5f, 3), "1,500");
    EXPECT_EQ(fasy::numero(Currency::fromDouble(3), 0), "3");
    // The default locale belongs to the whole process, so it is put back for the tests that run
    // after this one.
    QLocale::setDefault(QLocale::c());
}

// Each case feeds its reads one after the other to the same Ricezione, because the serial line may
// split an answer anywhere. State, open message and flags must carry over from one read to the
// next.
TEST(FasyProtocol, ReadingTheAnswers) {
    // These are byte arrays, not chars, so that "+" with a literal joins bytes; a char plus a
    // literal would be pointer arithmetic.
    const QByteArray eot(1, fasy::kEot), etx(1, fasy::kEtx);
    const struct {
        const char* caso;
        QList<QByteArray> letture;
        int stato;
        int ack; // ACKs owed
        QByteArray risposta;
        bool aperto = false, syn = false, bel = false;
    } casi[] = {
        {"ACK", {"\x06"}, Ricezione::Accettato, 0, {}},
        {"NAK", {"\x15"}, Ricezione::Ripeti, 0, {}},
        {"CAN", {"\x18"}, Ricezione::Rifiutato, 0, {}},
        {"unknown byte", {"?"}, Ricezione::Rifiutato, 0, {}},
        {"busy", {"\x16\x07"}, Ricezione::Attesa, 0, {}, false, true, true},
        {"message", {eot + "ST:1250:00" + etx}, Ricezione::Accettato, 1, eot + "ST:1250:00" + etx},
        {"message in two reads",
         {eot + "ST:12", "50:00" + etx},
         Ricezione::Accettato,
         1,
         eot + "ST:1250:00" + etx},
        {"message not ended", {eot + "ST"}, Ricezione::MessaggioAperto, 0, eot + "ST", true},
        {"NAK closes a message", {eot + "ST", "\x15"}, Ricezione::Ripeti, 0, eot + "ST"},
        {"two messages", {eot + "A" + etx + eot + "B" + etx}, Ricezione::Accettato, 2, eot + "B" + etx},
        {"busy then ACK", {"\x16", "\x06"}, Ricezione::Accettato, 0, {}, false, true},
    };
    for (const auto& c : casi) {
        SCOPED_TRACE(c.caso);
        Ricezione r;
        // The exchange starts out waiting. Busy bytes alone don't settle it, so that case must
        // still be waiting at the end.
        r.stato = Ricezione::Attesa;
        int ack = 0;
        // ACKs are summed over the reads, since each completed message is owed one: two messages
        // in a single read make 2.
        for (const QByteArray& l : c.letture)
            ack += r.ricevi(l);
        EXPECT_EQ(r.stato, c.stato);
        EXPECT_EQ(ack, c.ack);
        // Only the latest message is kept: after A and B the answer is B. A message cut short by
        // NAK leaves its partial text here although it is no longer open.
        EXPECT_EQ(r.risposta, c.risposta);
        EXPECT_EQ(r.inMessaggio, c.aperto);
        // The busy flags record what has been seen and are not cleared by a later ACK, as the last
        // case shows.
        EXPECT_EQ(r.syn, c.syn);
        EXPECT_EQ(r.bel, c.bel);
    }
}

// The dump puts eight bytes on a line, each as three decimal digits and two hex digits. The
// ten-byte frame thus takes a heading, a full line and a line of two; no bytes at all leave just
// the heading.
TEST(FasyProtocol, TrafficDumpLines) {
    EXPECT_EQ(fasy::dumpSeriale("inviato", QByteArray::fromHex("0432202125532102 8a03")),
              (QStringList{"  inviato dump seriale dec(hex)",
                           "      004[ 4]  050[32]  032[20]  033[21]  037[25]  "
                           "083[53]  033[21]  002[ 2]  ",
                           "      138[8A]  003[ 3]  "}));
    EXPECT_EQ(fasy::dumpSeriale("TimeOut", {}), QStringList{"  TimeOut dump seriale dec(hex)"});
}

// Joins the real driver, which talks through linea, to a simulated register on the other end of
// the pseudo-terminal. Tests call driver() first, then give cues to cassa and compare what it
// received with what the driver returned.
class FasyTest : public CustomDriverFixture {
protected:
    void SetUp() override {
        CustomDriverFixture::SetUp();
        // A fatal failure in the base set-up returns only from that function, so it has to be
        // checked here before going on.
        if (HasFatalFailure()) return;
        // Set again for each test because it is a global and one test below sets it to 0.
        gMAXTEXTLEN = 30;
    }
    void TearDown() override {
        // The simulator works on an end of the base class's pty, so it must go before the base
        // tears down.
        cassa.reset();
        CustomDriverFixture::TearDown();
    }
    // Returns null when the cable can't be set up, and the caller then skips its test. The caller
    // owns the driver, which holds only a raw pointer to linea; being local to the test body, it
    // is gone before TearDown runs.
    std::unique_ptr<FASY> driver() {
        if (!cavo(1)) return nullptr;
        cassa = std::make_unique<FasyPrinterSim>(pty->end(1));
        EXPECT_TRUE(cassa->pronto());
        auto d = std::make_unique<FASY>();
        d->setCommObj(linea.get());
        return d;
    }
    QString log() const {
        return QString::fromLatin1(readBytes(programFolder() + QStringLiteral("FASY.LOG")));
    }
    // Whether the register has taken and answered every byte and its
    // answers have reached the driver's end.
    std::function<bool()> quiete() const {
        // This dereferences cassa, so driver() must have succeeded first. The cast is unchecked
        // and relies on linea really being a LineaContata.
        return lineaInQuiete(static_cast<const LineaContata&>(*linea), cassa->linea());
    }

    std::unique_ptr<FasyPrinterSim> cassa;
};

// Runs a full day's calls and compares the complete list of commands, so an extra, missing or
// reordered one shows up.
TEST_F(FasyTest, AWholeReceiptReportsAndDrawer) {
    auto d = driver();
    if (!d) GTEST_SKIP() << "socat is not available";
    RitmoRapidoGuard ritmo(quiete());
    int32_t n = 0;
    EXPECT_EQ(d->VerificaRegistratoreConnesso(), 0);
    ASSERT_EQ(d->InviaAperturaScontrino(n), 0);
    // The "$" and the carriage return must be stripped, or the "$" would close the field before
    // its end.
    QString cf = QStringLiteral("RSSMRA80A01H501U$\r");
    EXPECT_EQ(d->InviaCodiceFiscale(cf), 0);
    EXPECT_EQ(riga(*d, 2, 1.5, 3, "PANE", 0, 10), 0);
    EXPECT_EQ(riga(*d, 1, 3, 1, "LATTE"), 0);
    EXPECT_EQ(riga(*d, -2, 1, 2, "RESO"), 0);
    // A line with zero quantity succeeds without sending anything, so "NULLA" has no entry in the
    // list below.
    EXPECT_EQ(riga(*d, 0, 1, 2, "NULLA"), 0);
    EXPECT_EQ(subtotale(*d, 0, 0), 0);
    EXPECT_EQ(testo(*d, QStringLiteral("Grazie $ arrivederci\n")), 0);
    EXPECT_EQ(paga(*d, 25, "C"), 0);
    EXPECT_EQ(paga(*d, 5.5, "CM"), 0);
    EXPECT_EQ(d->InviaChiusuraScontrino(n), 0);
    EXPECT_EQ(d->InviaAperturaScontrinoNF(n), 0);
    EXPECT_EQ(d->InviaChiusuraScontrinoNF(n), 0);
    EXPECT_EQ(d->InviaAperturaCassetto(), 0);
    EXPECT_EQ(d->InviaRapportoTotali(), 0);
    EXPECT_EQ(d->InviaGiornaleIVA(), 0);
    EXPECT_EQ(d->ClearDisplay(), 0);
    EXPECT_EQ(d->InviaChiusuraFiscale(), 0);
    const QStringList attesi{"*2;+1;",
                             "%S#",
                             "%S!",
                             "%S$RSSMRA80A01H501U$I",
                             "%S2,000X1,50@$PANE$3R10,00@1M",
                             "%S3,00@$LATTE$1R",
                             "%SB2,000X1,00@$RESO$2R",
                             "%SQ",
                             "%S$Grazie  arrivederci$a",
                             "%S25,00@1C",
                             "%S5,50@C",
                             "%S(",
                             "%S(",
                             "%S&",
                             "*2;+2;#S50:48:101;+1;*3;",
                             "*2;+2;#S53:48:101;+1;*3;",
                             "*2;+1;",
                             "%S#",
                             "*2;+3;#S102;+1;*3"};
    // Executed and received lists are both compared: being equal, they show that no frame was
    // repeated or turned down.
    EXPECT_EQ(cassa->eseguiti(), attesi);
    EXPECT_EQ(cassa->comandi(), attesi);
    QList<int> sequenze;
    // Each command takes the next sequence character from 32 on: the 19 commands use 32 to 50,
    // leaving the driver at 51.
    for (int i = 0; i < attesi.size(); ++i)
        sequenze << 32 + i;
    EXPECT_EQ(cassa->sequenze(), sequenze);
    EXPECT_TRUE(cassa->rifiutati().isEmpty()) << cassa->rifiutati().join(u'\n').toStdString();
    EXPECT_EQ(d->sequenza(), 32 + attesi.size());
}

// Covers calls that are settled inside the driver. Some are errors and some count as success, but
// none may reach the line or use up a sequence character.
TEST_F(FasyTest, RefusalsAndLimitsSendNothing) {
    auto d = driver();
    if (!d) GTEST_SKIP() << "socat is not available";
    EXPECT_EQ(subtotale(*d, 0, -5), 10);
    EXPECT_EQ(testo(*d, QString()), 0);
    gMAXTEXTLEN = 0;
    EXPECT_EQ(testo(*d, QStringLiteral("Grazie")), 0);
    // Too long for the length byte: refused before anything is sent.
    QString lungo(210, u'A');
    EXPECT_EQ(d->InviaCodiceFiscale(lungo), 1);
    EXPECT_EQ(d->sequenza(), 32);
    // Gives stray bytes time to reach the simulator; checked at once, an empty list would prove
    // little.
    QTest::qWait(50);
    EXPECT_TRUE(cassa->comandi().isEmpty());
    EXPECT_EQ(d->GetSerialNo(), QString());
    const struct {
        const char* comando;
        const char* risposta;
    } query[] = {{"MAT", "MAT: ERR ERR NOT_SUPPORTED"},
                 {"LASTSCO", "NUM: ERR NOT_SUPPORTED\r\nTOT: ERR NOT_SUPPORTED"},
                 {"XYZ", "XYZ: ERR NOT_SUPPORTED"}};
    for (const auto& q : query) {
        QString c = QString::fromLatin1(q.comando);
        EXPECT_EQ(d->Query(c), QString::fromLatin1(q.risposta));
    }
    EXPECT_EQ(d->GetOrdineTotali().toStringList().mid(0, 6), (QStringList{"A", "B", "R", "N", "C", "CM"}));
    QStringList reparti;
    EXPECT_EQ(d->ImpostaReparti(reparti), 300);
}

// Each case makes the register misbehave on one drawer command, then checks the result, the frames
// sent and the recovery. A cue's count of -1 lasts for the whole command. NAK and busy are retried
// up to five frames in all and then give 10; CAN and an unknown byte give 10 at once; silence
// gives 60 without a resend.
TEST_F(FasyTest, MisbehavingRegister) {
    auto d = driver();
    if (!d) GTEST_SKIP() << "socat is not available";
    RitmoRapidoGuard ritmo(quiete());
    using G = FasyPrinterSim::Guasto;
    const struct {
        const char* caso;
        FasyPrinterSim::Cue cue;
        int32_t risultato;
        int frame;   // frames the register read, all with one sequence character
        // Kept apart from the result because the two can differ: with the message that never ends,
        // the driver times out with 60 although the drawer has opened.
        bool aperto; // the drawer opened
        int ack = 0; // ACKs the driver sent back
    } casi[] = {
        {"NAK once", {G::Nak, 1}, 0, 2, true},
        {"NAK always", {G::Nak, -1}, 10, 5, false},
        {"CAN", {G::Can, 1}, 10, 1, false},
        {"unknown byte", {G::Estraneo, 1}, 10, 1, false},
        {"busy always", {G::Occupato, -1}, 10, 5, false},
        {"busy once", {G::Occupato, 1}, 0, 2, true},
        {"silence", {G::Silenzio, -1}, 60, 1, false},
        {"a message for an answer", {G::Messaggio, 1}, 0, 1, true, 1},
        {"a message in two reads", {G::APezzi, 1, 30}, 0, 1, true, 1},
        {"late ACK", {G::Tardi, 1, 60}, 0, 1, true},
        {"a message that never ends", {G::Incompleto, 1}, 60, 1, true},
    };
    for (const auto& c : casi) {
        SCOPED_TRACE(c.caso);
        cassa->azzera();
        cassa->guasta(c.cue);
        const int sequenza = static_cast<unsigned char>(d->sequenza());
        EXPECT_EQ(d->InviaAperturaCassetto(), c.risultato);
        EXPECT_EQ(cassa->comandi(), QStringList(c.frame, QStringLiteral("%S&")));
        // A resend keeps its sequence character, so all five frames of "NAK always" carry the same
        // one.
        EXPECT_EQ(cassa->sequenze(), QList<int>(c.frame, sequenza));
        EXPECT_EQ(cassa->eseguiti().contains("%S&"), c.aperto);
        // Nothing more on its way once the line is quiet.
        EXPECT_TRUE(QTest::qWaitFor(quiete(), 30000));
        // Counted only after the line is quiet, as the driver's ACK may still be on its way when
        // the call returns.
        EXPECT_EQ(cassa->ackRicevuti(), c.ack);
        // The next command goes at once, with the next character.
        cassa->azzera();
        // Success here also depends on azzera() ending a cue of -1, which would otherwise spoil
        // this command too.
        EXPECT_EQ(d->InviaAperturaCassetto(), 0);
        // A command uses one character however often it is resent: in the first case two frames
        // carry 32 and this command carries 33.
        EXPECT_EQ(cassa->sequenze(), QList<int>{sequenza == 127 ? 32 : sequenza + 1});
    }
}

// Unlike the drawer command, the fiscal closure is not resent after a NAK: it fails with 10 after
// one frame instead of five.
TEST_F(FasyTest, TheClosureIsTriedOnceAndReportsItsOutcome) {
    auto d = driver();
    if (!d) GTEST_SKIP() << "socat is not available";
    RitmoRapidoGuard ritmo(quiete());
    using G = FasyPrinterSim::Guasto;
    const struct {
        const char* caso;
        std::optional<FasyPrinterSim::Cue> cue;
        int32_t risultato;
        bool chiusa;
    } casi[] = {
        {"done", std::nullopt, 0, true},
        {"NAK", FasyPrinterSim::Cue{G::Nak, -1}, 10, false},
        {"CAN", FasyPrinterSim::Cue{G::Can, -1}, 10, false},
        {"silence", FasyPrinterSim::Cue{G::Silenzio, -1}, 60, false},
    };
    for (const auto& c : casi) {
        SCOPED_TRACE(c.caso);
        cassa->azzera();
        if (c.cue) cassa->guasta(*c.cue);
        EXPECT_EQ(d->InviaChiusuraFiscale(), c.risultato);
        EXPECT_EQ(cassa->comandi(), QStringList{"*2;+3;#S102;+1;*3"}) << "never sent twice";
        EXPECT_EQ(cassa->eseguiti().size(), c.chiusa ? 1 : 0);
    }
    // The closure's single try does not stay on for the commands after it.
    cassa->azzera();
    cassa->guasta({G::Nak, 1});
    EXPECT_EQ(d->InviaAperturaCassetto(), 0);
    // One NAK followed by a resend makes two frames; a single-try setting left over from the
    // closure would stop at one.
    EXPECT_EQ(cassa->comandi().size(), 2);
}

TEST_F(FasyTest, LastSubtotalOnTheDisplay) {
    // Written before the driver is built, so that it finds the setting. The spaces and the small
    // letter check that the value is read leniently.
    impostazioni(QStringLiteral("FASY"), {{"LASTDISPLAY", " y "}});
    auto d = driver();
    if (!d) GTEST_SKIP() << "socat is not available";
    RitmoRapidoGuard ritmo(quiete());
    EXPECT_EQ(d->VerificaRegistratoreConnesso(), 0);
    int32_t n = 0;
    // The subtotal is in hundredths: 1250 is 12.50, and the display command carries it as "12,5",
    // without the trailing zero.
    cassa->impostaSubtotale(1250);
    EXPECT_EQ(d->InviaChiusuraScontrino(n), 0);
    EXPECT_EQ(cassa->comandi(), (QStringList{"%S%", "*2;(12,5;*3;"}));
    (void)QTest::qWaitFor([&] { return cassa->ackRicevuti() >= 1; }, 2000);
    EXPECT_EQ(cassa->ackRicevuti(), 1) << "the subtotal message is acknowledged";
    cassa->azzera();
    cassa->guasta({FasyPrinterSim::Guasto::Can, 1});
    EXPECT_EQ(d->InviaChiusuraScontrino(n), 10);
    // When the subtotal request is refused there is no amount to show, so the display command is
    // not sent.
    EXPECT_EQ(cassa->comandi(), QStringList{"%S%"});
}

// One key controls two things. Without it the pause is 1; "Y" sets it to 0 and turns the log on;
// "N" gives 0 and no log; a number such as "5" becomes the pause. The case without the key comes
// first because the later ones write it.
TEST_F(FasyTest, SettingsPauseAndLog) {
    const struct {
        const char* debug; // nullptr: no key
        int pausa;
        bool log;
    } casi[] = {{nullptr, 1, false}, {"Y", 0, true}, {"N", 0, false}, {"5", 5, false}};
    for (const auto& c : casi) {
        SCOPED_TRACE(c.debug ? c.debug : "absent");
        // Removes the log left by the "Y" case, which would make the later cases seem to log.
        QFile::remove(programFolder() + QStringLiteral("FASY.LOG"));
        if (c.debug) impostazioni(QStringLiteral("FASY"), {{"DEBUG", c.debug}});
        FASY d;
        EXPECT_EQ(d.pausa(), c.pausa);
        EXPECT_EQ(QFile::exists(programFolder() + QStringLiteral("FASY.LOG")), c.log);
    }
}

TEST_F(FasyTest, ItsOwnLogRecordsTheTraffic) {
    impostazioni(QStringLiteral("FASY"), {{"DEBUG", "Y"}});
    auto d = driver();
    if (!d) GTEST_SKIP() << "socat is not available";
    RitmoRapidoGuard ritmo(quiete());
    EXPECT_EQ(riga(*d, 2, 1.5, 3, "PANE", 0, 10), 0);
    // The register stays silent for one command, which puts a timeout entry in the log beside the
    // normal exchange.
    cassa->guasta({FasyPrinterSim::Guasto::Silenzio, 1});
    EXPECT_EQ(d->InviaAperturaCassetto(), 60);
    const QString l = log();
    // The second byte of the logged frame can be worked out: the line's command has 29 characters,
    // and 47 + 29 = 76, hex 4C.
    for (const char* atteso :
         {"Inizio: creazione classe", "Riga: qta2,Prezzo1,5,Reparto3,Descr.'PANE', Sc. v.0/sc. % 10",
          "  inviato dump seriale dec(hex)", "      004[ 4]  076[4C]  032[20]  033[21]  037[25]  083[53]",
          "  ricevuto OK dump seriale dec(hex)", "Apertura cassetto", "  TimeOut dump seriale dec(hex)"})
        EXPECT_TRUE(l.contains(QLatin1String(atteso))) << atteso;
}

// A closed port and a driver with no port object at all both give 40, distinct from the 60 of a
// register that doesn't answer.
TEST_F(FasyTest, AClosedPortIsAFault) {
    auto d = driver();
    if (!d) GTEST_SKIP() << "socat is not available";
    linea->setPortOpen(false);
    EXPECT_EQ(d->InviaAperturaCassetto(), 40);
    EXPECT_FALSE(d->errore().isEmpty());
    FASY senzaPorta;
    EXPECT_EQ(senzaPorta.InviaAperturaCassetto(), 40);
}

TEST_F(FasyTest, ModelTwelveThroughTheFront) {
    // No quiet-line check is passed, since this test creates no simulator for it to look at.
    RitmoRapidoGuard ritmo;
    RegistraDriverFasy();
    reg().setComPort(3);
    reg().setModelloRegistratore(12);
    // The cast gives null if the front holds no driver or one of another type, so this proves that
    // model 12 selects this class.
    ASSERT_NE(dynamic_cast<FASY*>(reg().driver()), nullptr);
    EXPECT_EQ(gMAXTEXTLEN, 30);
}

} // namespace
} // namespace bn::test
