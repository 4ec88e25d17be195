// The DATAPROCESS printer (model 5): its frames and records, the choice of
// commands for rows and payments, and the driver against the simulated
// printer on a pseudo-terminal, refusing and falling silent on cue.
#include "register/drivers/dataprocess/DATAPROCESS.h"
#include "register/drivers/dataprocess/DataProcessProtocol.h"
#include "register/drivers/dataprocess/RegistraDataProcess.h"

#include "tests/register/CustomDriverFixture.h"
#include "tests/register/DriverClock.h"
#include "tests/support/printers/DataProcessVPrinterSim.h"

#include <QTest>

namespace bn::test {
namespace {

using namespace dataprocess;

TEST(DataProcessVProtocol, FramesAndRecords) {
    // The bytes are 02, sequence 01, the letter V, command 1056, data 01, check 84 and 03. The
    // character codes from the sequence to the data add up to 484, whose last two digits are the
    // check; with sequence 00 the sum is 483, hence 83 below.
    EXPECT_EQ(frame(1, 1056, "01").toHex(' '), QByteArray::fromHex("02303156313035363031383403").toHex(' '));
    // The sequence runs to 99, then 00; the check covers it too.
    EXPECT_EQ(prossimoProgressivo(98), 99);
    EXPECT_EQ(prossimoProgressivo(99), 0);
    // The literal is split after \x02 because a hex escape takes every hex digit that follows, and
    // would swallow the 00.
    EXPECT_EQ(frame(0, 1056, "01"), QByteArray("\x02" "00V105601") + "83" + "\x03");
    EXPECT_EQ(frame(0, 3002, "01").mid(1, 8), "00V30020");

    // The 77 characters are 2 of prefix, 40 blanks, 16 of description, 7 of quantity in
    // thousandths, a 1, 9 of price in hundredths and 2 of department.
    const QByteArray riga = recordRiga(2, Currency::fromDouble(1.5), 3, QStringLiteral("PANE"), 40);
    EXPECT_EQ(riga.size(), 77);
    EXPECT_EQ(riga, "01" + QByteArray(40, ' ') + "PANE            " + "0002000" + "1" + "000000150" + "03");
    // A quantity of 0 is written as 0001000 and the nine price digits are left out, which makes
    // 68. The description is cut at 16 characters, and department 112 keeps its last two digits.
    const QByteArray senzaQta = recordRiga(0, Currency::fromDouble(9.99), 112, QStringLiteral("DESCRIZIONE LUNGA OLTRE"), 40);
    EXPECT_EQ(senzaQta.size(), 68);
    EXPECT_EQ(senzaQta.mid(42), "DESCRIZIONE LUNG" "0001000" "1" "12");
    // The last argument limits the description before it is padded: five letters remain, then
    // blanks up to 16.
    EXPECT_EQ(recordRiga(1.25f, Currency::fromInt(1), 1, QStringLiteral("ABCDEFGHIJ"), 5).mid(42, 16),
              "ABCDE           ");
    // Position 58 is past prefix, blanks and description. The record drops the minus sign, so it
    // is the choice of command, 1010 or 1011, that tells the printer the row is negative.
    EXPECT_EQ(recordRiga(-2, Currency::fromDouble(1.5), 1, "X", 40).mid(58, 17), "00020001000000150");

    const struct {
        float qta;
        int comando;
    } righe[] = {{0, 1003}, {2, 1004}, {1.5f, 1005}, {-2, 1010}, {-0.5f, 1011}};
    for (const auto& r : righe) EXPECT_EQ(comandoRiga(r.qta), r.comando) << r.qta;

    using C = Pagamento::Campo;
    // With kind C, modo 1 marks an amount of 0 as paying the rest and modo 2 switches to command
    // 1028, which has no field. For kind X the number picks the payment: 1 goes as cash, 2 as
    // 1044, and 3, 6 and 9 give an index two lower than the number, while 5 gives index 0. At 10
    // it is cash again.
    const struct {
        const char* tipo;
        int numero, modo, comando;
        C campo;
        int indice;
        bool saldo;
    } pagamenti[] = {
        {"C", 0, 0, 1036, C::Importo, 0, false}, {"C", 0, 1, 1036, C::Importo, 0, true},
        {"C", 0, 2, 1028, C::Nessuno, 0, false}, {"A", 0, 0, 1044, C::Importo, 0, true},
        {"R", 0, 0, 1045, C::Indice, 1, false},  {"B", 0, 0, 1045, C::Indice, 2, false},
        {"N", 0, 0, 1045, C::Indice, 0, false},  {"X", 1, 1, 1036, C::Importo, 0, true},
        {"X", 2, 0, 1044, C::Importo, 0, false}, {"X", 3, 0, 1045, C::Indice, 1, false},
        {"X", 5, 0, 1045, C::Indice, 0, false},  {"X", 6, 0, 1045, C::Indice, 4, false},
        {"X", 9, 0, 1045, C::Indice, 7, false},  {"X", 10, 0, 1036, C::Importo, 0, false},
    };
    for (const auto& p : pagamenti) {
        const Pagamento r = pagamento(p.tipo, p.numero, p.modo);
        EXPECT_EQ(r.comando, p.comando) << p.tipo << p.numero;
        EXPECT_EQ(r.campo, p.campo) << p.tipo << p.numero;
        EXPECT_EQ(r.indice, p.indice) << p.tipo << p.numero;
        EXPECT_EQ(r.saldoSeZero, p.saldo) << p.tipo << p.numero << p.modo;
    }
    EXPECT_EQ(messaggioErrore(13), "Valore errato");
    EXPECT_EQ(messaggioErrore(17), "Sequenza errata");
    EXPECT_EQ(messaggioErrore(32), "Errore sconosciuto inviato da registratore");
}

class DataProcessVTest : public CustomDriverFixture {
protected:
    void SetUp() override {
        CustomDriverFixture::SetUp();
        if (HasFatalFailure()) return;
        gMAXTEXTLEN = 40;
    }
    // The simulator works on one end of the fixture's pseudo-terminal, so it goes before the base
    // class tears down.
    void TearDown() override {
        stampante.reset();
        CustomDriverFixture::TearDown();
    }
    // Returns null when the cable cannot be made, and the caller skips. GTEST_SKIP and ASSERT
    // macros return without a value, so they cannot be used in this function.
    std::unique_ptr<DATAPROCESS> driver() {
        if (!cavo(0)) return nullptr;
        stampante = std::make_unique<DataProcessVPrinterSim>(pty->end(1));
        EXPECT_TRUE(stampante->pronto());
        auto d = std::make_unique<DATAPROCESS>();
        d->setCommObj(linea.get());
        return d;
    }
    static int32_t riga(DATAPROCESS& d, float q, double prezzo, int16_t rep, const char* descr, double valore = 0,
                        float sconto = 0) {
        Currency p = Currency::fromDouble(prezzo), v = Currency::fromDouble(valore);
        QString t = QString::fromLatin1(descr);
        return d.InviaRiga(q, p, rep, t, v, sconto);
    }
    // The amount is taken by reference because the driver writes back what was really paid.
    static int32_t paga(DATAPROCESS& d, Currency& importo, const char* tipo, int16_t numero = 0) {
        QString t = QString::fromLatin1(tipo);
        return d.InviaTotale(importo, t, numero);
    }
    std::unique_ptr<DataProcessVPrinterSim> stampante;
};

TEST_F(DataProcessVTest, AWholeReceiptAndTheDaysReports) {
    // Set before the driver is built. With this mode a cash payment of 0 becomes the amount still
    // due.
    tillbox("5", "MODE", "1");
    auto d = driver();
    if (!d) GTEST_SKIP() << "socat is not available";
    int32_t n = 0;
    ASSERT_EQ(d->InviaAperturaScontrino(n), 0);
    QString cf = QStringLiteral(" RSSMRA80A01H501U ");
    EXPECT_EQ(d->InviaCodiceFiscale(cf), 0);
    // The text is put in capitals and the ampersand becomes a blank, hence the three blanks
    // between PANE and CO in the list below.
    EXPECT_EQ(riga(*d, 2, 1.5, 3, "pane & co"), 0);
    EXPECT_EQ(riga(*d, 1, 10, 1, "LATTE", 0, 10), 0);
    EXPECT_EQ(riga(*d, -1, 2, 1, "RESO", 0.5), 0);
    // 2 x 1.50 is 3, LATTE at 10 less 10% is 9, and the returned item takes off 2 and its discount
    // another 0.50: 3 + 9 - 2.50 = 9.50.
    EXPECT_EQ(d->TotaleDaPagare(), Currency::fromDouble(9.5));
    Currency sv = Currency::fromDouble(0.5);
    float perc = 0;
    EXPECT_EQ(d->InviaSubtotale(sv, perc), 0);
    // Character 03 closes a frame, so left in the text it would cut the record short. The driver
    // removes it, and courtesy lines keep their small letters.
    QString cortesia = QStringLiteral("Grazie\x03 e arrivederci");
    EXPECT_EQ(d->InviaVarCourtesy(cortesia), 0);
    QString testo = QStringLiteral("promo\r\n");
    EXPECT_EQ(d->InviaTesto(testo), 0);
    EXPECT_EQ(testo, "PROMO");
    Currency carta = Currency::fromInt(5);
    EXPECT_EQ(paga(*d, carta, "R"), 0);
    // Zero on purpose: 9.50 less the subtotal discount of 0.50 and the 5 paid by card leaves 4,
    // which the driver stores here and sends as 000000400.
    Currency contanti;
    EXPECT_EQ(paga(*d, contanti, "C"), 0);
    EXPECT_EQ(contanti, Currency::fromInt(4)) << "MODE 1 pays the rest";
    EXPECT_EQ(d->InviaChiusuraScontrino(n), 0);
    EXPECT_EQ(d->InviaAperturaCassetto(), 0);
    EXPECT_EQ(d->InviaRapportoTotali(), 0);
    EXPECT_EQ(d->InviaGiornaleIVA(), 0);
    EXPECT_EQ(d->InviaChiusuraFiscale(), 0);
    EXPECT_EQ(stampante->stampato(),
              (QStringList{"CF RSSMRA80A01H501U", "RIGA PANE   CO 2000 x 150 R03", "RIGA LATTE 1000 x 1000 R01",
                           "SCONTO% 1000", "RIGA RESO -1000 x 200 R01", "SCONTO 50", "SUBTOTALE SCONTO 50",
                           "CORTESIA 01 Grazie e arrivederci", "TESTO PROMO", "PAGAMENTO 1045 01",
                           "PAGAMENTO 1036 000000400", "CHIUSURA", "CASSETTO", "X", "IVA", "Z"}));
    // What was printed does not show whether some frame was turned down on the way, so that is
    // checked apart.
    EXPECT_TRUE(stampante->rifiutati().isEmpty()) << stampante->rifiutati().join(u'\n').toStdString();

    // The closure's answer after its ACK is dropped by the next command.
    EXPECT_EQ(d->InviaAperturaCassetto(), 0);
    EXPECT_EQ(stampante->stampato().last(), "CASSETTO");
}

TEST_F(DataProcessVTest, NonFiscalReceiptsCourtesyLimitAndRefusals) {
    auto d = driver();
    if (!d) GTEST_SKIP() << "socat is not available";
    int32_t n = 0;
    ASSERT_EQ(d->InviaAperturaScontrinoNF(n), 0);
    QString t = QString(50, u'A');
    EXPECT_EQ(d->InviaTesto(t), 0);
    // Drops the opening and the text, so that the empty list below speaks for the four refused
    // calls alone.
    stampante->azzera();
    // Fiscal commands inside the non-fiscal receipt: 10, nothing sent.
    EXPECT_EQ(riga(*d, 1, 1, 1, "X"), 10);
    Currency sv, imp = Currency::fromInt(1);
    float perc = 10;
    EXPECT_EQ(d->InviaSubtotale(sv, perc), 10);
    EXPECT_EQ(paga(*d, imp, "C"), 10);
    QString c = QStringLiteral("c");
    EXPECT_EQ(d->InviaVarCourtesy(c), 10);
    EXPECT_TRUE(stampante->comandi().isEmpty());
    ASSERT_EQ(d->InviaChiusuraScontrinoNF(n), 0);
    EXPECT_EQ(stampante->stampato(), QStringList{"CHIUSURA NF"});

    ASSERT_EQ(d->InviaAperturaScontrino(n), 0);
    stampante->azzera();
    // The 31st line also answers 0, but is not sent: the caller is not told that the limit was
    // reached.
    for (int i = 1; i <= 31; ++i) {
        QString r = QStringLiteral("riga %1").arg(i);
        EXPECT_EQ(d->InviaVarCourtesy(r), 0);
    }
    EXPECT_EQ(stampante->comandi().size(), 30) << "at most 30 courtesy lines a receipt";
    // The data starts with 01 and the line number, here 30.
    EXPECT_TRUE(stampante->comandi().last().startsWith("1082:0130"));
    stampante->azzera();
    // A subtotal surcharge by amount has no command: 300, nothing sent.
    sv = Currency::fromDouble(-1);
    // Still 10 from the calls above; it has to be 0 for the amount alone to decide.
    perc = 0;
    EXPECT_EQ(d->InviaSubtotale(sv, perc), 300);
    // With neither amount nor percentage there is nothing to send, and the answer is 0.
    sv = Currency();
    EXPECT_EQ(d->InviaSubtotale(sv, perc), 0);
    EXPECT_EQ(riga(*d, 1, -2, 1, "X"), 310);
    Currency importo = Currency::fromInt(1);
    EXPECT_EQ(paga(*d, importo, "X", 0), 310) << "no payment index below 0";
    // Covers all four calls since the record was cleared: the refusals and the empty subtotal.
    EXPECT_TRUE(stampante->comandi().isEmpty());
    // Fourteen digits, of which the first eleven are sent, after a 01.
    QString codice = QStringLiteral("01234567890123");
    EXPECT_EQ(d->InviaCodiceFiscale(codice), 0);
    EXPECT_EQ(stampante->comandi(), QStringList{"1060:0101234567890"});
}

TEST_F(DataProcessVTest, MisbehavingPrinter) {
    RitmoRapidoGuard ritmo;
    // The log is switched on because the text of the printer's error is looked for in it after the
    // loop.
    gDebugRegCassa = true;
    gLog->setFileName(programFolder() + QStringLiteral("regcassa.log"));
    gLog->setActive(true);
    tillbox("5", "DEBUG", "1");
    auto d = driver();
    if (!d) GTEST_SKIP() << "socat is not available";
    using G = DataProcessVPrinterSim::Guasto;
    // The result and the drawer are checked apart because they can disagree. With an ACK and no
    // answer after it the drawer has opened, yet the driver returns 60, so a timeout does not
    // prove that the command was not carried out. An answer that is late or comes in pieces still
    // counts as success.
    const struct {
        const char* caso;
        DataProcessVPrinterSim::Cue cue;
        int32_t risultato;
        bool aperto;
    } casi[] = {
        {"silence", {G::Silenzio}, 60, false},
        {"error 13", {G::Errore, 1, 13}, 1, false},
        {"late answer", {G::Tardi, 1, 13, 40}, 0, true},
        {"answer in pieces", {G::APezzi, 1, 13, 20}, 0, true},
        {"ACK only", {G::SoloAck}, 60, true},
    };
    for (const auto& c : casi) {
        SCOPED_TRACE(c.caso);
        stampante->azzera();
        stampante->guasta(c.cue);
        EXPECT_EQ(d->InviaAperturaCassetto(), c.risultato);
        EXPECT_EQ(stampante->stampato().contains("CASSETTO"), c.aperto);
    }
    EXPECT_TRUE(QString::fromLatin1(readBytes(programFolder() + QStringLiteral("regcassa.log"))).contains("Errore Valore errato"));

    // TIMEOUT 0: 60 right after sending, nothing read.
    tillbox("5", "TIMEOUT", "0");
    // A new driver is built after the setting is written, on the same line and simulator as the
    // first.
    auto subito = std::make_unique<DATAPROCESS>();
    subito->setCommObj(linea.get());
    EXPECT_EQ(subito->InviaAperturaCassetto(), 60);
    // DISABLEACK: 0 after the pause whatever the printer says, and an ACK each time.
    tillbox("5", "TIMEOUT", "10");
    tillbox("5", "DISABLEACK", "50");
    auto cieco = std::make_unique<DATAPROCESS>();
    cieco->setCommObj(linea.get());
    (void)QTest::qWaitFor([&] { return false; }, 200); // what was on its way arrives
    stampante->azzera();
    // The printer will answer with an error, which shows that the 0 below does not come from its
    // reply.
    stampante->guasta({G::Errore, 1, 13});
    EXPECT_EQ(cieco->InviaAperturaCassetto(), 0);
    // The ACK can reach the simulator after the call has returned, so it is waited for.
    EXPECT_TRUE(QTest::qWaitFor([&] { return stampante->ackRicevuti() >= 1; }, 30000));
}

TEST_F(DataProcessVTest, ModelFiveThroughTheFront) {
    RitmoRapidoGuard ritmo;
    // The driver has to be registered before model 5 is chosen, and the port is set first because
    // choosing the model already sends the connection check.
    RegistraDriverDataProcess();
    reg().setComPort(3);
    reg().setModelloRegistratore(5);
    // Fatal, since the lines below use the driver through its pointer.
    ASSERT_NE(dynamic_cast<DATAPROCESS*>(reg().driver()), nullptr);
    EXPECT_EQ(porta.passi.first(), "RThreshold=0");
    EXPECT_EQ(gMAXTEXTLEN, 40);
    // The connection check is the first frame.
    EXPECT_EQ(porta.inviati, QByteArray::fromHex("02303156313035363031383403"));
    EXPECT_EQ(reg().driver()->GetOrdineTotali().toStringList().mid(0, 5), (QStringList{"A", "C", "B", "R", "N"}));
}

} // namespace
} // namespace bn::test
