// The SFERA register: frames and key sequences of its commands, the choice
// of keys for rows, discounts and payments, and the whole driver against the
// simulated register on a pseudo-terminal, misbehaving on cue.
#include "register/drivers/sfera/RegistraSfera.h"
#include "register/drivers/sfera/SFERA.h"
#include "register/drivers/sfera/SferaProtocol.h"

#include "tests/register/CustomDriverFixture.h"
#include "tests/register/DriverClock.h"
#include "tests/support/printers/SferaRegisterSim.h"

#include <QTest>
#include <optional>

namespace bn::test {
namespace {

QByteArray hex(const char* h) {
    return QByteArray::fromHex(h);
}

// A frame is 02, a length byte, the letters, the data, 03 and a check byte. The length byte is 35
// plus the letters and data, so one letter and one data byte give 37 (25 hex). The check byte is
// the XOR of the bytes before it: 02^25^4b^25^03 is 4a.
TEST(SferaProtocol, FramesOfTheCommands) {
    using namespace sfera;
    const QByteArray nul(1, '\0');
    const struct {
        const char* caso;
        QByteArray lettere, dati;
        QByteArray atteso;
    } casi[] = {
        {"drawer", "K", QByteArray(1, 37), hex("02254b25034a")},
        {"2 x 1.50 dept 3", "K", hex("020d010c054d"), hex("022a4b020d010c054d032a")},
        {"cash 20.5", "K", tastiNumero(testoNumero(Currency::fromDouble(20.5))) + char(26), {}},
        {"serial", "|", {}, hex("02247c03") + char(0x02 ^ 0x24 ^ 0x7c ^ 0x03)},
    };
    for (const auto& c : casi) {
        const auto f = frame(c.lettere, c.dati);
        ASSERT_TRUE(f) << c.caso;
        if (!c.atteso.isEmpty()) {
            EXPECT_EQ(f->toHex(' '), c.atteso.toHex(' ')) << c.caso;
        }
    }
    // A digit travels as its own value and the decimal separator as key 12 (0c hex), so "20.5"
    // becomes 2, 0, 12, 5.
    EXPECT_EQ(tastiNumero(testoNumero(Currency::fromDouble(20.5))), hex("02000c05"));
    // Two letters and 219 data bytes make 221, and 35 more gives 256, one above what a byte holds.
    EXPECT_FALSE(frame("!P", QByteArray(219, 'x'))); // no length byte can say it
    // Number texts, and the keys they give.
    const struct {
        double valore;
        const char* testo;
    } numeri[] = {{0.5, ".5"}, {12.5, "12.5"}, {2, "2"}, {1234.56, "1234.56"}, {0.05, ".05"}};
    for (const auto& n : numeri) EXPECT_EQ(testoNumero(Currency::fromDouble(n.valore)), n.testo);
    EXPECT_EQ(testoNumero(2.5f), "2.5");
    EXPECT_EQ(testoNumero(0.25f), ".25");
    // The blank, the signs and the E give no key, and the comma gives the same key 12 as a point.
    // The digit of an exponent would therefore be typed as one more digit.
    EXPECT_EQ(tastiNumero(" -1,5E+3"), hex("010c0503"));
    // Payment keys: the kind decides; for other kinds the number.
    const struct {
        const char* tipo;
        int numero;
        int tasto;
    } pagamenti[] = {{"C", 9, 26},  {"A", 0, 51},  {"R", 0, 54},  {"B", 0, 125}, {"N", 0, 24},  {"X", 2, 51},
                     {"X", 3, 54},  {"X", 4, 125}, {"X", 5, 24},  {"X", 6, 126}, {"X", 9, 129}, {"X", 1, 26},
                     {"X", 0, 26},  {"X", 10, 26}, {"CM", -1, 26}};
    // C keeps key 26 even with number 9, while X goes by the number: 2 to 5 reach the keys of A,
    // R, B and N, and 0, 1 and 10 fall back to 26. Without the cast, a key such as 129 held in a
    // signed char would compare as negative.
    for (const auto& p : pagamenti)
        EXPECT_EQ(static_cast<unsigned char>(tastoPagamento(p.tipo, p.numero)), p.tasto) << p.tipo << p.numero;
}

TEST(SferaProtocol, TextAndTaxCodeLines) {
    using namespace sfera;
    const QByteArray suffisso("0000000000000001A");
    EXPECT_EQ(rigaTesto("PANE", 30), "PANE" + QByteArray(26, '\0') + suffisso);
    // At least one NUL stays in the field, so at width 30 a longer text is cut to 29 characters.
    EXPECT_EQ(rigaTesto(QString(40, u'A'), 30), QByteArray(29, 'A') + QByteArray(1, '\0') + suffisso);
    // Control characters never reach the line: a CR would end it early.
    EXPECT_EQ(rigaTesto("PA\r\nNE\x03", 10), "PANE" + QByteArray(6, '\0') + suffisso);
    // Sixteen characters get the personal tax code caption, the eleven digits further down the VAT
    // one. The box of asterisks is 22 wide inside the 30 character field.
    const auto cf = righeCodiceFiscale("RSSMRA80A01H501U");
    ASSERT_EQ(cf.size(), 4);
    EXPECT_EQ(cf[0], QByteArray(22, '*') + QByteArray(8, '\0') + suffisso);
    EXPECT_EQ(cf[1].left(22), "*   C.Fisc. Cliente  *");
    EXPECT_EQ(cf[2].left(22), "*  RSSMRA80A01H501U  *");
    const auto iva = righeCodiceFiscale("01234567890");
    EXPECT_EQ(iva[1].left(22), "*   P. IVA cliente   *");
    // Between the asterisks are 20 places; 11 digits leave 9 blanks, 4 on the left and 5 on the
    // right.
    EXPECT_EQ(iva[2].left(22), "*    01234567890     *");
    EXPECT_EQ(iva[2].size(), 30 + suffisso.size());
}

// Puts the simulated register on the far end of a pseudo-terminal and an SFERA driver on the near
// one. The simulator exists only after driver() has succeeded, so a test calls that first and
// touches cassa only when the result is not null.
class SferaTest : public CustomDriverFixture {
protected:
    void SetUp() override {
        CustomDriverFixture::SetUp();
        // A fatal failure in the base SetUp returns from that function only, so this one has to
        // stop by itself.
        if (HasFatalFailure()) return;
        // The text width is a global that outlives a test, and the SWEDA fixture sets it to 20, so
        // it is set again before each test.
        gMAXTEXTLEN = 30;
    }
    void TearDown() override {
        cassa.reset();
        CustomDriverFixture::TearDown();
    }
    // Null means that the cable could not be set up. The skip is left to the caller, because
    // GTEST_SKIP cannot return from a function that has a result.
    std::unique_ptr<SFERA> driver() {
        if (!cavo(1)) return nullptr;
        cassa = std::make_unique<SferaRegisterSim>(pty->end(1));
        EXPECT_TRUE(cassa->pronto());
        auto d = std::make_unique<SFERA>();
        d->setCommObj(linea.get());
        return d;
    }
    // A negative quantity is a return. A positive valore or sconto is a discount, by value or by
    // percentage, and a negative one a surcharge.
    static int32_t riga(SFERA& d, float q, double prezzo, int16_t rep, const char* descr, double valore = 0,
                        float sconto = 0) {
        Currency p = Currency::fromDouble(prezzo), v = Currency::fromDouble(valore);
        QString t = QString::fromLatin1(descr);
        return d.InviaRiga(q, p, rep, t, v, sconto);
    }
    // An amount of 0 sends no figure, and the register takes the payment as the whole balance.
    static int32_t paga(SFERA& d, double importo, const char* tipo, int16_t numero = 0) {
        Currency i = Currency::fromDouble(importo);
        QString t = QString::fromLatin1(tipo);
        return d.InviaTotale(i, t, numero);
    }
    QString log() const { return QString::fromLatin1(readBytes(programFolder() + QStringLiteral("SFERA.LOG"))); }

    std::unique_ptr<SferaRegisterSim> cassa;
};

TEST_F(SferaTest, AWholeReceiptReportsAndDrawer) {
    auto d = driver();
    if (!d) GTEST_SKIP() << "socat is not available";
    int32_t n = 0;
    ASSERT_EQ(d->InviaAperturaScontrino(n), 0);
    QString cf = QStringLiteral("RSSMRA80A01H501U");
    EXPECT_EQ(d->InviaCodiceFiscale(cf), 0);
    EXPECT_EQ(riga(*d, 2, 1.5, 3, "PANE"), 0);
    EXPECT_EQ(riga(*d, 1, 3, 1, "LATTE", 0, 10), 0);
    EXPECT_EQ(riga(*d, 1, 2, 1, "", 0.5), 0);
    Currency sv;
    float perc = 5;
    EXPECT_EQ(d->InviaSubtotale(sv, perc), 0);
    QString testo = QStringLiteral("Grazie");
    EXPECT_EQ(d->InviaTesto(testo), 0);
    EXPECT_EQ(paga(*d, 20.5, "C"), 0);
    EXPECT_EQ(paga(*d, 0, "X", 6), 0);
    EXPECT_EQ(d->InviaChiusuraScontrino(n), 0);
    EXPECT_EQ(d->InviaAperturaCassetto(), 0);
    EXPECT_EQ(d->InviaRapportoTotali(), 0);
    EXPECT_EQ(d->InviaGiornaleIVA(), 0);
    EXPECT_EQ(d->InviaChiusuraFiscale(), 0);
    // The order counts as well as the content: the discount on LATTE comes between the row and its
    // description, because the description is sent last. The third row has an empty description
    // and leaves no text line.
    EXPECT_EQ(cassa->stampato(),
              (QStringList{"TESTO **********************", "TESTO *   C.Fisc. Cliente  *", "TESTO *  RSSMRA80A01H501U  *",
                           "TESTO **********************", "REP 3 2 x 1.5", "TESTO PANE", "REP 1 1 x 3", "SCONTO% 10",
                           "TESTO LATTE", "REP 1 1 x 2", "SCONTO .5", "SUBTOTALE", "SCONTO% 5", "TESTO Grazie",
                           "PAGAMENTO 26 20.5", "PAGAMENTO 126 saldo", "CASSETTO", "RAPPORTO X", "GIORNALE IVA",
                           "CHIUSURA Z"}));
    EXPECT_TRUE(cassa->rifiutati().isEmpty()) << cassa->rifiutati().join(u'\n').toStdString();
    EXPECT_EQ(d->GetSerialNo(), QString::fromLatin1(SferaRegisterSim::kMatricola));
    QString mat = QStringLiteral("MAT");
    EXPECT_EQ(d->Query(mat), QString::fromLatin1(SferaRegisterSim::kMatricola));
}

TEST_F(SferaTest, ReturnsDiscountsAndRefusals) {
    auto d = driver();
    if (!d) GTEST_SKIP() << "socat is not available";
    int32_t n = 0;
    ASSERT_EQ(d->InviaAperturaScontrino(n), 0);
    // A receipt cannot start with a return: a row of 0 on department 1 first.
    EXPECT_EQ(riga(*d, -1, 2.5, 2, ""), 0);
    EXPECT_EQ(riga(*d, -2, 1, 2, ""), 0);
    EXPECT_EQ(riga(*d, 1, 3, 1, "", 0, -10), 0);
    // Key 31 marks a return: -1 at 2.50 on department 2 is 31, 1, 13 (times), 2, 12 (point), 5,
    // 76. The row of 0 goes out before the first return only. The 10% surcharge follows its row as
    // 1, 0 and key 34.
    EXPECT_EQ(cassa->comandi(), (QStringList{"K 0 75", "K 31 1 13 2 12 5 76", "K 31 2 13 1 76", "K 1 13 3 75",
                                           "K 1 0 34"}));
    cassa->azzera();
    // A value surcharge has no key: refused before the row prints.
    EXPECT_EQ(riga(*d, 1, 3, 1, "MELE", -0.5), 10);
    Currency sv = Currency::fromDouble(-1);
    float perc = 0;
    EXPECT_EQ(d->InviaSubtotale(sv, perc), 10);
    EXPECT_EQ(riga(*d, 1, 3, 300, "MELE"), 310);
    EXPECT_TRUE(cassa->comandi().isEmpty());
    int32_t nf = 0;
    EXPECT_EQ(d->InviaAperturaScontrinoNF(nf), 300);
    EXPECT_EQ(d->InviaChiusuraScontrinoNF(nf), 300);
}

TEST_F(SferaTest, MisbehavingRegister) {
    RitmoRapidoGuard ritmo;
    auto d = driver();
    if (!d) GTEST_SKIP() << "socat is not available";
    using G = SferaRegisterSim::Guasto;
    const struct {
        const char* caso;
        SferaRegisterSim::Cue cue;
        // 0 is done, 1 is refused by the register, 2 is no answer.
        int32_t risultato;
        // Three tries are made at most. One busy answer leaves room for a single further frame,
        // and a second busy answer ends the command after two frames.
        int frame;    // frames the register read
        bool aperto;  // the drawer opened
        // The driver acknowledges an error byte, so three tries answered that way send back three
        // ACKs.
        int ack = 0;  // ACKs the driver sent back
    } casi[] = {
        {"silence", {G::Silenzio, -1}, 2, 3, false},
        {"silence once", {G::Silenzio, 1}, 0, 2, true},
        {"NAK always", {G::Nak, -1}, 1, 3, false},
        {"NAK once", {G::Nak, 1}, 0, 2, true},
        {"error byte always", {G::Errore, -1}, 1, 3, false, 3},
        {"busy once", {G::Occupato, 1}, 0, 2, true},   // a busy answer costs two tries
        {"busy always", {G::Occupato, -1}, 1, 2, false},
        {"late ACK", {G::Tardi, 1, 300}, 0, 1, true},
        {"in pieces", {G::APezzi, 1, 100}, 0, 1, true},
    };
    for (const auto& c : casi) {
        SCOPED_TRACE(c.caso);
        cassa->azzera();
        cassa->guasta(c.cue);
        EXPECT_EQ(d->InviaAperturaCassetto(), c.risultato);
        EXPECT_EQ(cassa->comandi().size(), c.frame);
        EXPECT_EQ(cassa->stampato().contains("CASSETTO"), c.aperto);
        (void)QTest::qWaitFor([&] { return cassa->ackRicevuti() >= c.ack; }, 2000);
        QTest::qWait(50); // nothing more on its way
        // The first wait ends as soon as enough ACKs are in; the extra 50 ms let a surplus one
        // show up before the exact count.
        EXPECT_EQ(cassa->ackRicevuti(), c.ack);
    }
}

// The closure and the X report wait their whole pause (1 and 2 seconds),
// an acknowledgement or not; only an acknowledgement makes them done: a
// register switched off gets the frame three times and the till is told.
TEST_F(SferaTest, ReportsWaitTheirWholePauseAndNeedTheAcknowledgement) {
    RitmoRapidoGuard ritmo(10, 5);
    auto d = driver();
    if (!d) GTEST_SKIP() << "socat is not available";
    using G = SferaRegisterSim::Guasto;
    const struct {
        const char* caso;
        int32_t (Base::*operazione)();
        // The least time for the case, one pause per frame sent: three unanswered X reports take 3
        // x 2000 ms, a closure refused once 2 x 1000 ms.
        qint64 pausaMs;
        std::optional<SferaRegisterSim::Cue> cue;
        int32_t risultato;
        int frame;
        const char* stampato;
    } casi[] = {
        {"closure", &Base::InviaChiusuraFiscale, 1000, {}, 0, 1, "CHIUSURA Z"},
        {"X report", &Base::InviaRapportoTotali, 2000, {}, 0, 1, "RAPPORTO X"},
        {"closure, register off", &Base::InviaChiusuraFiscale, 3000, SferaRegisterSim::Cue{G::Silenzio, -1},
         2, 3, nullptr},
        {"X report, register off", &Base::InviaRapportoTotali, 6000, SferaRegisterSim::Cue{G::Silenzio, -1},
         2, 3, nullptr},
        {"closure refused", &Base::InviaChiusuraFiscale, 3000, SferaRegisterSim::Cue{G::Nak, -1}, 1, 3,
         nullptr},
        {"closure, NAK once", &Base::InviaChiusuraFiscale, 2000, SferaRegisterSim::Cue{G::Nak, 1}, 0, 2,
         "CHIUSURA Z"},
    };
    for (const auto& c : casi) {
        SCOPED_TRACE(c.caso);
        cassa->azzera();
        if (c.cue) cassa->guasta(*c.cue);
        const QDateTime prima = Clock::now();
        EXPECT_EQ(((*d).*c.operazione)(), c.risultato);
        // The quick pace moves the clock by the pauses the driver made.
        EXPECT_GE(prima.msecsTo(Clock::now()), c.pausaMs);
        EXPECT_EQ(cassa->comandi().size(), c.frame);
        EXPECT_EQ(cassa->stampato().contains(QString::fromLatin1(c.stampato ? c.stampato : "")),
                  c.stampato != nullptr)
            << cassa->stampato().join(u'\n').toStdString();
    }
}

TEST_F(SferaTest, ItsOwnLogRecordsTheTrafficWithinItsCap) {
    RitmoRapidoGuard ritmo;
    {
        // The driver's life ends with this block, so its closing line is in the log before the
        // file is read.
        auto d = driver();
        if (!d) GTEST_SKIP() << "socat is not available";
        EXPECT_EQ(d->InviaAperturaCassetto(), 0);
        // One NAK on the first frame of the row makes the driver send it again, with the retry
        // count down from 3 to 2.
        cassa->guasta({SferaRegisterSim::Guasto::Nak, 1});
        EXPECT_EQ(riga(*d, 2, 1.5, 3, "PANE"), 0);
    }
    const QString l = log();
    for (const char* atteso : {"ATTIVAZIONE REGCASSA", "invio riga NumRetry = 3", "--> 02 25 4B 25 03 4A", "Ricevuto:",
                               "<-- 06", "Scontrino inviato", "Comando: InviaRiga Q=2; Prezzo=1,5; Rep=3; Descr=PANE",
                               "Ricevuto da ECR NAK", "invio riga NumRetry = 2", "Comando: Invia Testo (PANE)",
                               "CHIUSURA REGCASSA"})
        EXPECT_TRUE(l.contains(QLatin1String(atteso))) << atteso;
    for (int i = 0; i < 40; ++i) {
        auto d = std::make_unique<SFERA>();
        d->setCommObj(linea.get());
        d->InviaAperturaCassetto();
    }
    EXPECT_LE(readBytes(programFolder() + QStringLiteral("SFERA.LOG")).size(), 10000 + 200);
}

TEST_F(SferaTest, ModelEightThroughTheFront) {
    RegistraDriverSfera();
    reg().setComPort(3);
    reg().setModelloRegistratore(8);
    ASSERT_NE(dynamic_cast<SFERA*>(reg().driver()), nullptr);
    // The list is compared in order: port number and settings are in place before the port opens,
    // and the other three properties are set afterwards.
    EXPECT_EQ(porta.passi, (QStringList{"CommPort=3", "Settings=9600,N,8,1", "open", "RThreshold=1", "Handshaking=0",
                                        "InputMode=0"}));
    EXPECT_EQ(gMAXTEXTLEN, 30);
    EXPECT_EQ(reg().driver()->GetOrdineTotali().toStringList().mid(0, 5), (QStringList{"A", "B", "R", "N", "C"}));
    QString c = QStringLiteral("LASTSCO");
    EXPECT_EQ(reg().driver()->Query(c), "NUM: ERR NOT_SUPPORTED\r\nTOT: ERR NOT_SUPPORTED");
}

} // namespace
} // namespace bn::test
