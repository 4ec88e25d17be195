/*
 * Drives the serial Epson driver against a simulated printer at the other end of a socat line and
 * compares command frames, result codes and printed paper with fixed expectations. A test takes a
 * driver, either untouched from driver() or already checked from pronto(), sends a document
 * through riga() and paga(), then reads back what the simulator recorded. The helpers share the
 * fixture's line and simulator, so epson->azzera() marks the point from which commands are
 * compared. The last test goes through the register front instead, on a recording port that gives
 * no answers.
 */
#include "register/drivers/epson/RegistraEpson.h"
#include "register/drivers/epson/clsEpsonFP.h"

#include "base/Cp1252.h"
#include "tests/register/CustomDriverFixture.h"

#include <QTest>

namespace bn::test {
namespace {

using Cue = EpsonPrinterSim::Cue;
using G = EpsonPrinterSim::Guasto;

// leftJustified pads but does not cut: a text longer than n would widen the field and shift the
// digits that follow it in a command.
QString pad(const char* testo, int n) {
    return QString::fromLatin1(testo).leftJustified(n, u' ');
}

class EpsonFPTest : public CustomDriverFixture {
protected:
    // A fatal failure in the base SetUp leaves that function alone, hence the check before going
    // on. Without socat there is no line to talk over, so the test is skipped and not failed. The
    // settings are written here so that they are in place before a test builds its driver.
    void SetUp() override {
        CustomDriverFixture::SetUp();
        if (HasFatalFailure()) return;
        if (!serialeEpson()) GTEST_SKIP() << "socat is not available";
        impostazioni(QStringLiteral("25"), {{"TIMOUT", "1"}, {"INTERMSGDELAY", "0"}});
    }

    // The driver has sent nothing yet, so its next frame carries counter 1. It gets a plain
    // pointer to the line, which the fixture holds.
    std::unique_ptr<clsEpsonFP> driver() {
        auto d = std::make_unique<clsEpsonFP>();
        d->setCommObj(linea.get());
        return d;
    }
    // The connection check uses up a frame number, so the test on numbering starts from driver()
    // instead. The short wait runs the event loop before the record is cleared, which keeps the
    // check out of the commands a test compares.
    std::unique_ptr<clsEpsonFP> pronto() {
        auto d = driver();
        EXPECT_EQ(d->VerificaRegistratoreConnesso(), 0);
        QTest::qWait(20);
        epson->azzera();
        return d;
    }
    // A negative q makes a return row, sv is a fixed discount amount and sconto a percentage,
    // negative for a surcharge.
    static int32_t riga(Base& d, float q, double prezzo, int16_t reparto, QString descrizione, double sv = 0,
                        float sconto = 0) {
        Currency p = Currency::fromDouble(prezzo);
        Currency v = Currency::fromDouble(sv);
        return d.InviaRiga(q, p, reparto, descrizione, v, sconto);
    }
    static int32_t paga(Base& d, double importo, const char* tipo, int16_t numero = 0) {
        Currency i = Currency::fromDouble(importo);
        QString t = QString::fromLatin1(tipo);
        return d.InviaTotale(i, t, numero);
    }
};

TEST_F(EpsonFPTest, FramesAreNumberedFromOneAndWrapAfterNinetyNine) {
    auto d = driver();
    int32_t n = 0;
    EXPECT_EQ(d->InviaAperturaScontrino(n), 0);
    // counter 1, "1085", "01": the body adds up to 469
    ASSERT_FALSE(epson->frame().isEmpty());
    // The literal is split because a hex escape swallows the hex digits after it: "\x0201E" would
    // be read as one escape. The check is the last two digits of the sum, 469 giving 69, placed
    // just before the closing byte.
    EXPECT_EQ(epson->frame().first(), QByteArray("\x02" "01E10850169" "\x03"));
    // The opening took number 1, so the loop sends frames 2 to 100.
    for (int i = 2; i <= 100; ++i)
        ASSERT_EQ(d->VerificaRegistratoreConnesso(), 0) << i;
    const QList<QByteArray> frames = epson->frame();
    ASSERT_EQ(frames.size(), 100);
    // Index 98 is the 99th frame. The two-digit counter goes from 99 straight to 01, without
    // passing through 00.
    EXPECT_EQ(frames[98].mid(1, 2), QByteArray("99"));
    EXPECT_EQ(frames[99].mid(1, 2), QByteArray("01"));
}

// The rows go into one open receipt, so changing a row also changes the subtotal discount, the
// rest to pay and the printed total expected further down.
TEST_F(EpsonFPTest, WholeReceiptWithRowsAdjustmentsAndPayments) {
    auto d = pronto();
    int32_t n = 0;
    ASSERT_EQ(d->InviaAperturaScontrino(n), 0);
    const QString acqua = QStringLiteral("01") + pad("ACQUA", 32);
    // The digits of a row are quantity in thousandths, price in cents, department and a closing 1:
    // 0001000 000000250 03 1 is 1 x 2.50 in department 3. A negative quantity switches 1080 to
    // 1081 and is sent without its sign. The digits of an adjustment begin with nine for the
    // amount in cents: 10% of 10.00 is 000000100, 5% is 000000050.
    struct Riga {
        float q;
        double prezzo, sv;
        float sconto;
        QStringList attesi;
    } righe[] = {
        {1, 2.50, 0, 0, {QStringLiteral("1080 ") + acqua + QStringLiteral("0001000000000250031")}},
        {-2, 1.00, 0, 0, {QStringLiteral("1081 ") + acqua + QStringLiteral("0002000000000100031")}},
        {1, 10.00, 0, 10,
         {QStringLiteral("1080 ") + acqua + QStringLiteral("0001000000001000031"),
          QStringLiteral("1083 01") + pad("Sconto  10%", 32) + QStringLiteral("0000001000011")}},
        {1, 10.00, 0, -5,
         {QStringLiteral("1080 ") + acqua + QStringLiteral("0001000000001000031"),
          QStringLiteral("1083 01") + pad("Magg.  5%", 32) + QStringLiteral("0000000505011")}},
        {1, 10.00, 1.50, 0,
         {QStringLiteral("1080 ") + acqua + QStringLiteral("0001000000001000031"),
          QStringLiteral("1083 01") + pad("Sconto 1.5", 32) + QStringLiteral("0000001500011")}},
        // A return row with a percentage: the discount field stays unsigned.
        {-1, 10.00, 0, 10,
         {QStringLiteral("1081 ") + acqua + QStringLiteral("0001000000001000031"),
          QStringLiteral("1083 01") + pad("Sconto  10%", 32) + QStringLiteral("0000001000011")}},
    };
    for (const Riga& r : righe) {
        // The commands are compared as a whole list, so those of the previous row must be gone
        // first.
        epson->azzera();
        EXPECT_EQ(riga(*d, r.q, r.prezzo, 3, QStringLiteral("ACQUA"), r.sv, r.sconto), 0);
        EXPECT_EQ(epson->comandi(), r.attesi) << r.q << " " << r.prezzo;
    }
    // 2.50 - 2.00 + 9.00 + 10.50 + 8.50 - 10.00 - 1.00 = 17.50, 10% off: 15.75
    epson->azzera();
    Currency zero;
    // The percentage travels in hundredths: 10 becomes the 1000 after the 01 in command 1026.
    float dieci = 10;
    EXPECT_EQ(d->InviaSubtotale(zero, dieci), 0);
    EXPECT_EQ(epson->comandi(), (QStringList{QStringLiteral("1086 01000"), QStringLiteral("1026 011000")}));
    epson->azzera();
    EXPECT_EQ(paga(*d, 10, "C"), 0);
    EXPECT_EQ(paga(*d, 2, "CS", 6), 0); // a number above 5 pays as cash
    EXPECT_EQ(paga(*d, 0, "R"), 0);     // nothing named: the rest, asked of the printer
    // Amounts are in cents, 10.00 being 000001000. The payment of the rest carries amount 0 and
    // the printer works it out: 15.75 - 10.00 - 2.00 = 3.75, which the paper confirms below.
    EXPECT_EQ(epson->comandi(), (QStringList{QStringLiteral("1036 01000001000"), QStringLiteral("1036 01000000200"),
                                             QStringLiteral("1051 01"), QStringLiteral("1045 0102000000000")}));
    ASSERT_EQ(d->InviaChiusuraScontrino(n), 0);
    EXPECT_EQ(epson->ricevute(), 1);
    const QStringList carta = epson->stampato();
    for (const char* attesa : {"ACQUA 2.50", "ACQUA -2.00", "Sconto  10% -1.00", "SCONTO -1.75", "PAGAMENTO 1045 3.75",
                               "TOTALE 15.75"})
        EXPECT_TRUE(carta.contains(QString::fromLatin1(attesa))) << attesa << "\n" << carta.join(u'\n').toStdString();
}

TEST_F(EpsonFPTest, PaymentWithoutATenderIsRefusedNotDropped) {
    auto d = pronto();
    int32_t n = 0;
    ASSERT_EQ(d->InviaAperturaScontrino(n), 0);
    ASSERT_EQ(riga(*d, 1, 5, 1, QStringLiteral("PANE")), 0);
    epson->azzera();
    // Neither pair has a tender in this driver, so 310 comes back before anything is sent, as the
    // empty list shows. "CS" with number 6 in the receipt test is taken as cash instead.
    EXPECT_EQ(paga(*d, 5, "CM", 5), 310);
    EXPECT_EQ(paga(*d, 5, "TR", 0), 310);
    EXPECT_EQ(epson->comandi(), QStringList());
    // The receipt is still unpaid: the printer will not close it.
    EXPECT_EQ(d->InviaChiusuraScontrino(n), 20);
    EXPECT_EQ(gUltimoErroreRDC, QStringLiteral("Errore di sequenza"));
}

TEST_F(EpsonFPTest, NonFiscalDocumentPrintsTotalPaymentsAndChange) {
    auto d = pronto();
    int32_t n = 0;
    ASSERT_EQ(d->InviaAperturaScontrinoNF(n), 0);
    EXPECT_TRUE(d->modoNonFiscale());
    EXPECT_EQ(riga(*d, 1, 10, 1, QStringLiteral("LIBRO")), 0);
    EXPECT_EQ(riga(*d, 1, 5, 1, QStringLiteral("PENNA")), 0);
    EXPECT_EQ(paga(*d, 10, "C"), 0);
    EXPECT_EQ(paga(*d, 10, "B"), 0);
    ASSERT_EQ(d->InviaChiusuraScontrinoNF(n), 0);
    // Name and amount fill 32 characters, so the name is padded to 27 before "10,00" and to 28
    // before "5,00". The two payments make 20.00 against a total of 15.00, which leaves 5.00 of
    // change.
    EXPECT_EQ(epson->stampato(),
              (QStringList{QStringLiteral("n. 1 X 10,00"), pad("LIBRO", 27) + QStringLiteral("10,00"),
                           QStringLiteral("n. 1 X 5,00"), pad("PENNA", 28) + QStringLiteral("5,00"),
                           pad("TOTALE", 27) + QStringLiteral("15,00"), pad("CONTANTE", 27) + QStringLiteral("10,00"),
                           pad("BANCOMAT", 27) + QStringLiteral("10,00"), pad("RESTO", 28) + QStringLiteral("5,00"),
                           QStringLiteral("FINE DOCUMENTO")}));
    EXPECT_EQ(epson->comandi().first(), QStringLiteral("1063 01"));
    EXPECT_EQ(epson->comandi().at(1), QStringLiteral("049 01"));
}

// Sends the same report command under one fault at a time. A frame answered with NAK is sent
// again, while silence or a lone ACK ends in 60 after a single transmission.
TEST_F(EpsonFPTest, MisbehavingPrinterGivesTheResultOfItsFault) {
    // In a cue the third value is how many times the fault strikes, -1 meaning without end; the
    // fourth is the error code of the printer and the fifth how late the answer comes. A null
    // errore leaves the error text unchecked. trasmissioni includes the first sending, so 4 is one
    // frame and three repeats.
    struct Case {
        const char* nome;
        Cue cue;
        bool veloce;
        int32_t atteso;
        const char* errore;
        int trasmissioni;
    } cases[] = {
        {"nak once", {G::NakAlFrame, {}, 1}, false, 0, nullptr, 2},
        {"nak always", {G::NakAlFrame, {}, -1}, false, 1, "status scorretto", 4},
        {"silence", {G::Silenzio, {}, -1}, true, 60, nullptr, 1},
        {"ack only", {G::SoloAck, {}, 1}, true, 60, nullptr, 1},
        {"late", {G::RispostaLenta, {}, 1, {}, 300}, false, 0, nullptr, 1},
        {"no start", {G::RispostaSenzaStx, {}, 1}, false, 10, nullptr, 1},
        // Paper to check is a failure: what was not printed is not done.
        {"paper", {G::ErroreStampante, {}, 1, QStringLiteral("01")}, false, 30, "Verificare carta", 1},
        {"offline", {G::ErroreStampante, {}, 1, QStringLiteral("03")}, false, 1, "Stampante Off-line", 1},
        {"date", {G::ErroreStampante, {}, 1, QStringLiteral("09")}, false, 1, "Data non valida", 1},
        {"sequence", {G::ErroreStampante, {}, 1, QStringLiteral("11")}, false, 20, "Errore di sequenza", 1},
        {"value", {G::ErroreStampante, {}, 1, QStringLiteral("13")}, false, 310, "Valore errato", 1},
        {"not fiscal", {G::ErroreStampante, {}, 1, QStringLiteral("14")}, false, 300,
         "Macchina non ancora immatricolata", 1},
        {"texts", {G::ErroreStampante, {}, 1, QStringLiteral("19")}, false, 310, "Scritte non valide", 1},
        {"other", {G::ErroreStampante, {}, 1, QStringLiteral("42")}, false, 1, "Errore 42", 1},
    };
    auto d = pronto();
    for (const Case& c : cases) {
        epson->azzera();
        // The fault is set after the clearing, since azzera() also drops a pending one. The
        // follow-up command below relies on that after the cues with -1.
        epson->guasta(c.cue);
        int32_t r;
        {
            // The fast clock shortens the wait for an answer that will not come. It ends with this
            // block, so the pause and the next command run at normal speed.
            std::unique_ptr<OrologioVeloce> orologio;
            if (c.veloce) orologio = std::make_unique<OrologioVeloce>(100);
            r = d->InviaRapportoTotali();
        }
        EXPECT_EQ(r, c.atteso) << c.nome;
        if (c.errore) {
            EXPECT_EQ(gUltimoErroreRDC, QString::fromLatin1(c.errore)) << c.nome;
        }
        const QList<QByteArray> frames = epson->frame();
        EXPECT_EQ(frames.size(), c.trasmissioni) << c.nome;
        // A refused frame goes again unchanged: same counter, same check.
        for (const QByteArray& f : frames)
            EXPECT_EQ(f, frames.first()) << c.nome;
        // The pause gives late bytes time to arrive before the record is cleared. The next command
        // must then succeed: a fault may not spoil the one after it.
        QTest::qWait(30);
        epson->azzera();
        EXPECT_EQ(d->InviaRapportoTotali(), 0) << c.nome;
    }
}

TEST_F(EpsonFPTest, PaperOutStopsTheReceipt) {
    auto d = pronto();
    int32_t n = 0;
    ASSERT_EQ(d->InviaAperturaScontrino(n), 0);
    // The receipt is opened before the paper runs out, so the 30 below cannot be mistaken for the
    // sequence error, 20. It is the result that printer error 01 gives in the fault table.
    epson->setFineCarta(true);
    EXPECT_EQ(riga(*d, 1, 2.5, 1, QStringLiteral("ACQUA")), 30);
    QString testo = QStringLiteral("GRAZIE");
    EXPECT_EQ(d->InviaTesto(testo), 30);
    EXPECT_EQ(epson->stampato(), QStringList());
}

TEST_F(EpsonFPTest, ReportsJournalBarcodesAndQueries) {
    auto d = pronto();
    EXPECT_EQ(d->InviaChiusuraFiscale(), 0);
    EXPECT_EQ(d->InviaGiornaleIVA(), 0);
    EXPECT_EQ(d->InviaRapportoTotali(), 0);
    EXPECT_EQ(epson->comandi(), (QStringList{QStringLiteral("3002 01"), QStringLiteral("2003 0100"), QStringLiteral("2003 00")}));

    QDateTime dal(QDate(2026, 1, 2), QTime(0, 0)), al(QDate(2026, 2, 3), QTime(0, 0));
    int32_t da = 12, a = 345;
    // Type 2 sends both dates as day, month and two-digit year, 020126 and 030226. Type 4 sends
    // the first date and the two numbers on four digits, 0012 and 0345. The other types are
    // refused with 300 or 310 and nothing reaches the printer.
    struct Case {
        int32_t tipo;
        int32_t atteso;
        const char* comando;
    } cases[] = {{2, 0, "3103 01000201260302260"}, {4, 0, "3098 0102012600120345"}, {0, 300, nullptr},
                 {5, 300, nullptr},           {7, 310, nullptr},                 {-1, 310, nullptr}};
    for (const Case& c : cases) {
        epson->azzera();
        int32_t tipo = c.tipo;
        EXPECT_EQ(d->StampaDGFE(tipo, dal, al, da, a), c.atteso) << c.tipo;
        EXPECT_EQ(epson->comandi(), c.comando ? QStringList{QString::fromLatin1(c.comando)} : QStringList()) << c.tipo;
    }
    epson->azzera();
    QString tipo = QStringLiteral("CODE39");
    int16_t altezza = 3;
    bool chiaro = true;
    QString codice = QStringLiteral("ABC123");
    EXPECT_EQ(d->InviaBarcodeEx(tipo, altezza, chiaro, codice), 0);
    tipo = QStringLiteral("QR");
    EXPECT_EQ(d->InviaBarcodeEx(tipo, altezza, chiaro, codice), 300);
    // Two calls leave one command, because QR is refused with 300 before sending. Height and
    // clear-text flag do not show in the data of 1071.
    EXPECT_EQ(epson->comandi(), QStringList{QStringLiteral("1071 4ABC123")});

    QString q = QStringLiteral("MAT");
    EXPECT_EQ(d->Query(q), QStringLiteral("987654"));
    q = QStringLiteral("LASTSCO");
    EXPECT_EQ(d->Query(q), QStringLiteral("NUM: ERR NOT_SUPPORTED\r\nTOT: ERR NOT_SUPPORTED"));
    QDateTime data;
    int16_t numero = 0, chiusura = 0;
    Currency importo;
    QString matricola;
    EXPECT_EQ(d->AnnullaDocumento(data, numero, chiusura, importo, matricola), 300);
    EXPECT_EQ(d->RistampaScontrino(data, numero), 300);
}

TEST_F(EpsonFPTest, SettingsKeepTheirBoundsAndRtModeIsWarnedOf) {
    // Settings, RT flag and expected message come before driver(), as their effects are checked on
    // the finished driver. A timeout of 0 and a delay of -5 both end as 1, and a text length of 40
    // ends as 25.
    impostazioni(QStringLiteral("25"), {{"MAXTEXTLEN", "40"}, {"TIMOUT", "0"}, {"INTERMSGDELAY", "-5"}, {"MODEL", "FP260"}});
    gModoRT = true;
    msgs.expect(QStringLiteral("NON è supportata la modalità RT"), mb::OK);
    auto d = driver();
    EXPECT_EQ(gMAXTEXTLEN, 25);
    EXPECT_EQ(d->impostazioni().timout, 1);
    EXPECT_EQ(d->impostazioni().intermsgdelay, 1);
    // FP260: 25-character descriptions, no opening or closing command.
    int32_t n = 0;
    EXPECT_EQ(d->InviaAperturaScontrino(n), 0);
    EXPECT_EQ(epson->comandi(), QStringList());
    EXPECT_EQ(riga(*d, 1, 1, 1, QStringLiteral("ACQUA")), 20); // the printer has no receipt open
    EXPECT_EQ(epson->comandi(), QStringList{QStringLiteral("1080 01") + pad("ACQUA", 25) + QStringLiteral("0001000000000100011")});
}

TEST_F(EpsonFPTest, ModelTwentyFiveIsCreatedOnItsPreparedPortAndTested) {
    RegistraDriverEpson();
    // The port number has to be known before the model is chosen, because choosing the model opens
    // the port.
    reg().setComPort(3);
    {
        OrologioVeloce orologio; // the recording port never answers
        reg().setModelloRegistratore(25);
    }
    // The driver stays in place although its check got no answer.
    ASSERT_NE(dynamic_cast<clsEpsonFP*>(reg().driver()), nullptr);
    EXPECT_EQ(porta.passi, (QStringList{QStringLiteral("CommPort=3"), QStringLiteral("Settings=9600,N,8,1"),
                                        QStringLiteral("Handshaking=2"), QStringLiteral("open"),
                                        QStringLiteral("RThreshold=0")}));
    EXPECT_EQ(gMAXTEXTLEN, 25);
    // The first frame, with counter 1, is command 1074: the connection check goes out as soon as
    // the port is open.
    EXPECT_TRUE(porta.inviati.startsWith(QByteArray("\x02" "01E107401")));
}

} // namespace
} // namespace bn::test
