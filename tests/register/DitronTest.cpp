/*
 * Runs the four serial drivers against a simulated register on the far end of a pseudo-terminal
 * and compares result codes, error events, command bytes and printed lines. The fixture joins
 * simulator, cable and driver; a test then plants a fault in the simulator, makes one or more
 * driver calls and reads back what the simulator recorded. Drivers read their settings as they are
 * built, so settings come first and a changed one needs a new driver. A driver keeps using the
 * fixture's line, so it must go before the simulator, the line and the pseudo-terminal do.
 */
#include "base/RuntimeError.h"
#include "register/drivers/ditron/DitronDriver.h"
#include "tests/register/CustomDriverFixture.h"
#include "tests/register/DriverClock.h"
#include "tests/support/printers/DitronRegisterSim.h"

#include <QTest>

namespace bn::test {
namespace {

using G = DitronRegisterSim::Guasto;
using V = DitronDriver::Variante;

// The arguments become named locals here, so whatever the driver writes back into them is dropped.
// Only the result code reaches the test.
int32_t riga(Base& d, float q, double prezzo, int16_t reparto, const char* descr, double valore = 0,
             float sconto = 0) {
    Currency p = Currency::fromDouble(prezzo), v = Currency::fromDouble(valore);
    QString t = QString::fromLatin1(descr);
    return d.InviaRiga(q, p, reparto, t, v, sconto);
}
// Here importo is the caller's own variable, because the driver may fill it in: a cheque sent as
// zero in the whole-receipt test comes back as 7.79.
int32_t paga(Base& d, Currency& importo, const char* tipo, int16_t numero = 0) {
    QString t = QString::fromLatin1(tipo);
    return d.InviaTotale(importo, t, numero);
}

// driver() calls through the result at once, so a new variant needs its own case here before a
// test can use it.
std::unique_ptr<DitronDriver> crea(V v) {
    switch (v) {
    case V::Ditron:
        return std::make_unique<DITRON>();
    case V::Eco:
        return std::make_unique<DITRON_ECO>();
    case V::D2014:
        return std::make_unique<DITRON_2014>();
    case V::Casio:
        return std::make_unique<DITRON_CASIO>();
    }
    return nullptr;
}

class DitronTest : public CustomDriverFixture {
protected:
    void TearDown() override {
        // The simulator works on one end of pty, so it is dropped before the base fixture takes
        // its own parts down.
        ditron.reset();
        CustomDriverFixture::TearDown();
    }
    // The register on the far end of the pseudo-terminal, the driver on COM7.
    std::unique_ptr<DitronDriver> driver(V v) {
        // A null driver means there is no cable on this machine; the callers turn it into a
        // skipped test, not a failed one.
        if (!cavo(1)) return nullptr;
        ditron = std::make_unique<DitronRegisterSim>(pty->end(1));
        EXPECT_TRUE(ditron->pronto());
        reg(); // the front that hears the error events
        auto d = crea(v);
        // The driver gets a bare pointer and the fixture keeps the line, so linea has to outlive
        // the driver.
        d->setCommObj(linea.get());
        // The text width is a global, set again for each driver so that a width left by an earlier
        // round does not count. A test that wants another width sets it after this call.
        gMAXTEXTLEN = 30;
        return d;
    }
    // The register and the line go after the driver that used them.
    void stacca() {
        // Loops call this between rounds. Assigning a new simulator in driver() would build it
        // while the old one still held the line, so the old one goes first.
        ditron.reset();
        linea.reset();
        pty.reset();
    }
    QStringList comandiHex() const {
        QStringList out;
        // The bytes become lower-case pairs split by blanks, such as 41 0f, which is the form the
        // expected lists use.
        for (const QByteArray& c : ditron->comandi())
            out << QString::fromLatin1(c.toHex(' '));
        return out;
    }

    std::unique_ptr<DitronRegisterSim> ditron;
};

TEST_F(DitronTest, WholeReceiptOnEveryModel) {
    for (const V v : {V::Ditron, V::Eco, V::D2014, V::Casio}) {
        SCOPED_TRACE(int(v));
        auto d = driver(v);
        if (!d) GTEST_SKIP() << "no socat";
        int32_t n = 0;
        ASSERT_EQ(d->InviaAperturaScontrino(n), 0);
        QString cf = QStringLiteral("RSSMRA80A01H501U");
        ASSERT_EQ(d->InviaCodiceFiscale(cf), 0);
        ASSERT_EQ(riga(*d, 2, 1.5, 3, "PANE"), 0);
        // 10 % of 3.35 is 0.335, which counts as 0.34. Cutting it to 0.33 would move the final
        // total by a cent.
        ASSERT_EQ(riga(*d, 1, 3.35, 1, "LATTE", 0, 10), 0);
        ASSERT_EQ(riga(*d, -1, 0.5, 2, "RESO", 0, 0), 0);
        ASSERT_EQ(riga(*d, 1.5f, 2, 4, "MELE", 0.2, 0), 0);
        // Both reductions go in one call and the percentage is taken first: 5 % of 8.31 is 0.4155,
        // so 0.42, leaving 7.89 and then 7.79. Taking the 0.10 off first would give 8.21 less
        // 0.41, which is 7.80.
        Currency sv = Currency::fromDouble(0.1);
        float sc = 5;
        ASSERT_EQ(d->InviaSubtotale(sv, sc), 0);
        Currency assegno;
        ASSERT_EQ(paga(*d, assegno, "A"), 0);
        EXPECT_EQ(d->InviaChiusuraScontrino(n), 0);
        // 3.00 + 3.35 - 0.34 - 0.50 + 3.00 - 0.20 = 8.31; -5 % = 7.89; -0.10 = 7.79
        EXPECT_EQ(d->totaleScontrino(), Currency::fromDouble(7.79));
        // The simulator adds up its own total from the commands it got, so this shows that driver
        // and register agree, not just that the driver agrees with itself.
        EXPECT_EQ(ditron->totaleCentesimi(), 779);
        EXPECT_EQ(assegno, Currency::fromDouble(7.79)); // a cheque without amount pays the total as counted
        EXPECT_EQ(ditron->pagatoCentesimi(), 779);
        EXPECT_EQ(ditron->ricevute(), 1);
        EXPECT_TRUE(ditron->scartati().isEmpty()) << ditron->scartati().join(QLatin1Char('\n')).toStdString();
        const QStringList s = ditron->stampato();
        EXPECT_TRUE(s.contains(QStringLiteral("CF RSSMRA80A01H501U")));
        EXPECT_TRUE(s.contains(QStringLiteral("REPARTO 3 2 x 1,50 = 3,00")));
        EXPECT_TRUE(s.contains(QStringLiteral("REPARTO 2 -1 x 0,50 = -0,50")));
        EXPECT_TRUE(s.contains(QStringLiteral("REPARTO 4 1.5 x 2,00 = 3,00")));
        EXPECT_TRUE(s.contains(QStringLiteral("TOTALE 7,79")));
        // Eco and D2014 send the item text as a description of the sale, the other two as a
        // separate text line. Each form is checked as present or absent, so a model that sent both
        // would fail.
        const bool red = v == V::Eco || v == V::D2014;
        EXPECT_EQ(s.contains(QStringLiteral("DESCRIZIONE PANE")), red);
        EXPECT_EQ(s.contains(QStringLiteral("TESTO PANE")), !red);
        EXPECT_TRUE(eventi.isEmpty()) << eventi.join(QLatin1Char('\n')).toStdString();
        // The driver still points at the line, so it goes before stacca() removes the line.
        d.reset();
        stacca();
    }
}

TEST_F(DitronTest, RegisterTroublesOnTheEventLink) {
    // Under the quick pace the pauses move the test clock, so cases that end in a timeout need not
    // last that long in real time.
    RitmoRapidoGuard ritmo;
    const QString nak = QStringLiteral("10 Il registratore ha ritornato NAK");
    const struct {
        G guasto;
        int codice;
        // 1 stands where the register reports an error state or refuses, 60 where no usable answer
        // comes. Only the NAK that is followed by a status ends in 0, and even then the NAK has
        // raised its event.
        int32_t esito;
        QStringList eventi;
    } casi[] = {
        {G::StatoErrore, 0, 1, {QStringLiteral("10 Errore registratore n. 5")}},
        {G::StatoCritico, 0, 1, {QStringLiteral("10 Errore critico registratore n. 7")}},
        // A refusal is no error event: the command is simply not done.
        {G::RispostaE, 1, 1, {}},
        {G::SequenzaDle, 0, 1, {QStringLiteral("10 Errore registratore n. 5")}},
        {G::Silenzio, 0, 60, {}},
        {G::Nak, 0, 60, {nak}},
        {G::NakPoiStato, 0, 0, {nak}},
        {G::Bel,
         0,
         60,
         {QStringLiteral(
             "10 Il registratore ha restituito un errore di ricezione dati. Questo potrebbe essere "
             "causato da errori nei dati o da problemi di collegamento")}},
        {G::Esc,
         0,
         60,
         {QStringLiteral("10 Il registratore ha restituito una segnalazione di SKIP. Questo significa che è "
                         "occupato o ha problemi di collegamento")}},
        {G::AckSolo, 0, 60, {}},
    };
    auto d = driver(V::Ditron);
    if (!d) GTEST_SKIP() << "no socat";
    for (const auto& c : casi) {
        SCOPED_TRACE(int(c.guasto));
        eventi.clear();
        ditron->azzera();
        // The fault hits a command that begins with the given bytes, once. The code is used by the
        // refusal case; the other rows leave it at 0.
        ditron->guasta({c.guasto, QByteArray("A\x25"), 1, c.codice, {}});
        EXPECT_EQ(d->InviaAperturaCassetto(), c.esito);
        // The whole list is compared, so an extra event fails the case just as a missing one does.
        EXPECT_EQ(eventi, c.eventi);
    }
    // A lone ACK is answered with one, unless nested ACKs are switched off.
    ditron->azzera();
    // With no leading bytes given, the fault applies to whatever command comes next.
    ditron->guasta({G::AckSolo, {}, 1, 0, {}});
    EXPECT_EQ(d->InviaAperturaCassetto(), 60);
    EXPECT_EQ(ditron->ackRicevuti(), 1);
    // The driver d was built without this setting and would not notice it, hence the second driver
    // on the same line. From here on d makes no more calls.
    tillbox(QStringLiteral("1"), QStringLiteral("DISABLENESTEDACK"), QStringLiteral("1"));
    DITRON senzaAck;
    senzaAck.setCommObj(linea.get());
    ditron->azzera();
    ditron->guasta({G::AckSolo, {}, 1, 0, {}});
    EXPECT_EQ(senzaAck.InviaAperturaCassetto(), 60);
    EXPECT_EQ(ditron->ackRicevuti(), 0);
}

TEST_F(DitronTest, RegisterTroublesOnThePolledLink) {
    RitmoRapidoGuard ritmo;
    // The polled link has finer codes than the event link: 10 for NAK without end, 40 for a
    // refusal or BEL, 1 for the DLE sequence and 60 for silence or ESC.
    const struct {
        G guasto;
        // With -1 the fault goes on until the simulator is reset. Three NAKs in a row are ridden
        // out and the call still gives 0.
        int volte;
        int32_t esito;
        int presi; // commands the register took
    } casi[] = {
        {G::Nak, -1, 10, 0}, {G::Nak, 3, 0, 1},          {G::Bel, 1, 40, 0},        {G::RispostaE, 1, 40, 0},
        {G::Esc, 1, 60, 0},  {G::EscPoiStato, 1, 60, 0}, {G::SequenzaDle, 1, 1, 0}, {G::Silenzio, 1, 60, 0},
    };
    auto d = driver(V::Casio);
    if (!d) GTEST_SKIP() << "no socat";
    for (const auto& c : casi) {
        SCOPED_TRACE(int(c.guasto));
        ditron->azzera();
        ditron->guasta({c.guasto, {}, c.volte, 1, {}});
        EXPECT_EQ(d->InviaAperturaCassetto(), c.esito);
        // A failed call must leave no command taken, and the one that succeeds after three NAKs
        // must leave exactly one, so repeating never opens the drawer twice.
        EXPECT_EQ(ditron->comandi().size(), c.presi);
    }
}

TEST_F(DitronTest, ReportsClosureAndText) {
    RitmoRapidoGuard ritmo;
    auto d = driver(V::Ditron);
    if (!d) GTEST_SKIP() << "no socat";
    EXPECT_EQ(d->InviaChiusuraFiscale(), 0);
    // The list fixes bytes, order and number of the commands: a closure is three of them, ending
    // in 41 0f.
    EXPECT_EQ(comandiHex(), QStringList({"41 11 45 45 31", "41 31", "41 0f"}));
    ditron->azzera();
    EXPECT_EQ(d->InviaRapportoTotali(), 0);
    EXPECT_EQ(d->InviaGiornaleIVA(), 0);
    // The two reports differ by a single 45 byte, and each is followed by its own 41 0f.
    EXPECT_EQ(comandiHex(), QStringList({"41 10 45 45 45 31", "41 0f", "41 10 45 45 31", "41 0f"}));
    ditron->azzera();
    // Only the report command goes unanswered. The closing 41 0f is still sent, and the call
    // returns the 60 of the first failure instead of the success of the second command.
    ditron->guasta({G::Silenzio, QByteArray("A\x10"), 1, 0, {}});
    EXPECT_EQ(d->InviaRapportoTotali(), 60);
    EXPECT_EQ(comandiHex(), QStringList({"41 0f"}));

    ditron->azzera();
    QString testo = QStringLiteral("0123456789012345678901234567890123456789");
    EXPECT_EQ(d->InviaTesto(testo), 0);
    // The cut is made in the caller's own string: forty characters go in and thirty are left, the
    // width set by driver().
    EXPECT_EQ(testo, QStringLiteral("012345678901234567890123456789"));
    EXPECT_EQ(ditron->stampato(), QStringList({QStringLiteral("TESTO 012345678901234567890123456789")}));
    ditron->guasta({G::Silenzio, {}, 1, 0, {}});
    EXPECT_EQ(d->InviaTesto(testo), 60);

    // A level outside the table sends nothing.
    tillbox(QStringLiteral("1"), QStringLiteral("ZREPORTLEVEL"), QStringLiteral("5"));
    DITRON fuori;
    fuori.setCommObj(linea.get());
    ditron->azzera();
    EXPECT_EQ(fuori.InviaChiusuraFiscale(), 1);
    EXPECT_TRUE(ditron->comandi().isEmpty());

    EXPECT_EQ(d->GetSerialNo(), QStringLiteral("DT12345678"));
    QString mat = QStringLiteral("MAT");
    EXPECT_EQ(d->Query(mat), QStringLiteral("DT12345678"));

    tillbox(QStringLiteral("17"), QStringLiteral("XREPORTLEVEL"), QStringLiteral("-1"));
    DITRON_CASIO casio;
    casio.setCommObj(linea.get());
    ditron->azzera();
    // A read level of -1 switches the journal off and still counts as success, unlike the closure
    // level 5 above, which answers 1. The command list below therefore holds the closure alone.
    EXPECT_EQ(casio.InviaGiornaleIVA(), 0);
    EXPECT_EQ(casio.InviaChiusuraFiscale(), 0);
    EXPECT_EQ(comandiHex(), QStringList({"41 11 45 45 31", "41 31", "41 0f"}));
    EXPECT_EQ(casio.GetSerialNo(), QString());
    EXPECT_EQ(casio.Query(mat), QStringLiteral("MAT: ERR ERR NOT_SUPPORTED"));
}

TEST_F(DitronTest, BadRowsAnswerBeforeAnythingIsSent) {
    auto d = driver(V::Eco);
    if (!d) GTEST_SKIP() << "no socat";
    int32_t n = 0;
    d->InviaAperturaScontrino(n);
    // The highest department taken is 181: 182 and -1 are refused, and 181 passes further down.
    EXPECT_EQ(riga(*d, 1, 2, 182, "PANE"), DitronDriver::kNonValido);
    EXPECT_EQ(riga(*d, 1, 2, -1, "PANE"), DitronDriver::kNonValido);
    // A refused row must not reach the running total, or the total would differ from the
    // register's for the rest of the receipt.
    EXPECT_EQ(d->totaleScontrino(), Currency());
    // The list is empty although the receipt was opened above, so on this model the opening sends
    // no command of its own either.
    EXPECT_TRUE(ditron->comandi().isEmpty());
    // The control character is taken out and the letters on both sides close up, so the register
    // prints PANE.
    EXPECT_EQ(riga(*d, 1, 2, 181, "PA\x01NE"), 0);
    EXPECT_EQ(ditron->stampato().value(0), QStringLiteral("DESCRIZIONE PANE"));
}

// DITRON keeps its command delay (here 50 hundredths) after every text,
// also one it does not send; the others pause only after an answer.
TEST_F(DitronTest, EmptyAndBlankTexts) {
    // Each of the two models has its delay under its own key. Nothing is set for Casio, so its row
    // sends a command and expects no pause.
    impostazioni(QStringLiteral("1"), {{"COMMANDDELAY", "50"}});
    impostazioni(QStringLiteral("10"), {{"INTER_MSG_DELAY", "50"}});
    const struct {
        V variante;
        const char* testo;
        // A width of 0 leaves nothing of PANE, so that row behaves like the empty text.
        int larghezza;
        // The tab is dropped, so A, tab, B arrives as 41 42, and the third byte rises from 02 to
        // 04 with those two characters.
        QStringList inviati;
        qint64 pausaMs;
    } casi[] = {
        {V::Ditron, "", 30, {}, 500},
        {V::Ditron, "PANE", 0, {}, 500},
        {V::Eco, "", 30, {}, 0},
        {V::Eco, "   ", 30, {QStringLiteral("41 13 02 03 00 38")}, 500}, // trimmed to nothing, still sent
        {V::Casio, "", 30, {QStringLiteral("41 13 02 03 00 38")}, 0},
        {V::Ditron, "A\tB", 30, {QStringLiteral("41 13 04 03 00 41 42 38")}, 500},
    };
    for (const auto& c : casi) {
        SCOPED_TRACE(c.testo);
        auto d = driver(c.variante);
        if (!d) GTEST_SKIP() << "no socat";
        RitmoRapidoGuard ritmo;
        // This has to follow driver(), which puts the width back to 30.
        gMAXTEXTLEN = c.larghezza;
        QString t = QString::fromLatin1(c.testo);
        const QDateTime prima = Clock::now();
        EXPECT_EQ(d->InviaTesto(t), 0);
        // The quick pace moves the clock by exactly the pauses made.
        EXPECT_GE(prima.msecsTo(Clock::now()), c.pausaMs);
        // Where a command goes out, the exchange may add pauses of its own, so only a lower bound
        // holds. The empty text on Eco sends nothing and waits for nothing, so there the clock
        // must not move at all.
        if (c.pausaMs == 0 && c.inviati.isEmpty()) {
            EXPECT_EQ(prima.msecsTo(Clock::now()), 0);
        }
        EXPECT_EQ(comandiHex(), c.inviati);
        d.reset();
        stacca();
    }
}

TEST_F(DitronTest, SettingsOfEachModel) {
    // These values lie on the edges: a negative delay becomes 0, and IGNOREERR at 2 counts as off,
    // while TO_UPPER at 3 below counts as on.
    impostazioni(QStringLiteral("1"), {{"COMMANDDELAY", "-5"},
                                       {"DISABLENESTEDACK", "1"},
                                       {"USEENQ", "0"},
                                       {"IGNOREERR", "2"},
                                       {"ZREPORTLEVEL", "2"}});
    impostazioni(QStringLiteral("10"), {{"REDMODE", "0"}, {"INTER_MSG_DELAY", "7"}, {"TO_UPPER", "3"}});
    const DITRON d;
    EXPECT_EQ(d.impostazioni().ritardo, 0);
    EXPECT_TRUE(d.impostazioni().ackAnnidatoDisabilitato);
    EXPECT_FALSE(d.impostazioni().usaEnq);
    EXPECT_FALSE(d.impostazioni().ignoraErrori);
    EXPECT_EQ(d.impostazioni().livelloChiusura, 2);
    const DITRON_ECO e;
    EXPECT_FALSE(e.impostazioni().modoRed);
    EXPECT_EQ(e.impostazioni().ritardo, 7);
    EXPECT_TRUE(e.impostazioni().maiuscolo);
    const DITRON_2014 n; // its own section: the defaults
    EXPECT_TRUE(n.impostazioni().modoRed);
    EXPECT_EQ(n.impostazioni().livelloChiusura, 0);
    // Nothing is written for this model, so both levels show its defaults, which are 3 and not the
    // 0 of DITRON_2014.
    const DITRON_CASIO c;
    EXPECT_EQ(c.impostazioni().livelloChiusura, 3);
    EXPECT_EQ(c.impostazioni().livelloLettura, 3);
}

TEST_F(DitronTest, WholeSettingsMustFitSixteenBits) {
    // Levels and delays must lie within -32768 to 32767, so 32768 overflows and 32767 does not. On
    // and off settings take larger numbers without complaint. The delay of -40000 overflows
    // although -5 is merely raised to 0, so the range check comes before that correction.
    const struct {
        const char* sezione;
        const char* chiave;
        const char* valore;
        bool overflow;
    } casi[] = {
        {"1", "ZREPORTLEVEL", "40000", true},        {"1", "COMMANDDELAY", "-40000", true},
        {"1", "DISABLENESTEDACK", "40000", false},   {"10", "INTER_MSG_DELAY", "32768", true},
        {"10", "TO_UPPER", "99999", false},          {"17", "XREPORTLEVEL", "1e6", true},
        {"29", "CLEAN_CHARS_LEVEL", "32767", false},
    };
    for (const auto& c : casi) {
        SCOPED_TRACE(std::string(c.sezione) + " " + c.chiave);
        impostazioni(QString::fromLatin1(c.sezione), {{c.chiave, c.valore}});
        int numero = 0;
        try {
            switch (QString::fromLatin1(c.sezione).toInt()) {
            case 1:
                // Building the driver is the whole trial: the settings are read in the
                // constructor, and the error comes from there.
                DITRON();
                break;
            case 10:
                DITRON_ECO();
                break;
            case 17:
                DITRON_CASIO();
                break;
            default:
                DITRON_2014();
            }
        } catch (const RuntimeError& e) {
            numero = e.number();
        }
        EXPECT_EQ(numero, c.overflow ? err::Overflow : 0);
        // The value is replaced before the next round. A COMMANDDELAY of -40000 left in place
        // would raise an overflow in the DISABLENESTEDACK round, which expects none.
        impostazioni(QString::fromLatin1(c.sezione), {{c.chiave, ""}});
    }
    // Both values are needed: rounding halves up would turn 2.5 into 3, and cutting them off would
    // turn 3.5 into 3.
    impostazioni(QStringLiteral("1"), {{"ZREPORTLEVEL", "2.5"}, {"COMMANDDELAY", "3.5"}});
    const DITRON d; // halves go to the even neighbour
    EXPECT_EQ(d.impostazioni().livelloChiusura, 2);
    EXPECT_EQ(d.impostazioni().ritardo, 4);
}

TEST_F(DitronTest, SilenceEndsTheWaitAfterTenToElevenSeconds) {
    // The wait counts whole seconds from the second it began in, so one that
    // begins late in its second ends sooner.
    struct {
        V variante;
        int inizioMs;
        // The loop writes the measured time back into the table, which is why the table is not
        // const; the comparisons after it need the pairs in this order.
        qint64 passato = 0;
    } casi[] = {{V::Ditron, 300}, {V::Ditron, 900}, {V::Casio, 300}, {V::Casio, 900}};
    for (auto& c : casi) {
        SCOPED_TRACE(int(c.variante));
        auto d = driver(c.variante);
        if (!d) GTEST_SKIP() << "no socat";
        RitmoRapidoGuard ritmo;
        // Starting at 10:00:00.300 and ending as the clock reaches 10:00:11 gives about 10.7
        // seconds; starting at .900 gives about 10.1.
        Clock::setFixed(QDateTime(QDate(2024, 3, 5), QTime(10, 0, 0, c.inizioMs)));
        ditron->guasta({G::Silenzio, {}, -1, 0, {}});
        const QDateTime prima = Clock::now();
        EXPECT_EQ(d->VerificaRegistratoreConnesso(), 60);
        c.passato = prima.msecsTo(Clock::now());
        EXPECT_GE(c.passato, 10000);
        EXPECT_LE(c.passato, 11000);
        d.reset();
        stacca();
    }
    EXPECT_LT(casi[1].passato, casi[0].passato);
    EXPECT_LT(casi[3].passato, casi[2].passato);
}

// Only DITRON asks; no variant raises an error event for the refusal.
TEST_F(DitronTest, ErrorReplyOfADisabledKeyboardAsksToCheckTheRegister) {
    const struct {
        V variante;
        int32_t esito;
    } casi[] = {{V::Ditron, 1}, {V::Eco, 1}, {V::Casio, 40}};
    for (const auto& c : casi) {
        SCOPED_TRACE(int(c.variante));
        auto d = driver(c.variante);
        if (!d) GTEST_SKIP() << "no socat";
        eventi.clear();
        // The list of shown messages grows over the rounds, so each round counts only what it
        // added.
        const qsizetype mostrati = msgs.shown().size();
        if (c.variante == V::Ditron)
            msgs.expect(QStringLiteral("Verificare ECR: emulazione tastier disattivata"), mb::OK);
        // The message hangs on code 3; the refusals in the earlier tests use code 1.
        ditron->guasta({G::RispostaE, {}, 1, 3, {}});
        EXPECT_EQ(d->InviaAperturaCassetto(), c.esito);
        EXPECT_TRUE(eventi.isEmpty()) << eventi.join(u'\n').toStdString();
        EXPECT_EQ(msgs.shown().size() - mostrati, c.variante == V::Ditron ? 1 : 0);
        d.reset();
        stacca();
    }
}

TEST_F(DitronTest, DebugLinesOfTheEventLink) {
    RitmoRapidoGuard ritmo;
    const QString file = programFolder() + QStringLiteral("ditron.log");
    const struct {
        V variante;
        G guasto;
        QStringList presenti;
        // Whole lines are compared, so a bare Rx can be required absent while the longer line that
        // begins with Rx is present.
        QStringList assenti;
    } casi[] = {
        {V::Ditron,
         G::NakPoiStato,
         {"Out", "NAK", "Rx (loop di analisi)", "Pacchetto ricevuto", "out ACK"},
         {"Rx"}},
        {V::Ditron, G::Bel, {"ERROR", "Timeout"}, {}},
        {V::Ditron, G::Esc, {"SKIP"}, {}},
        {V::Ditron, G::StatoErrore, {"Error 5"}, {"Critical Error 7"}},
        {V::Ditron, G::StatoCritico, {"Critical Error 7"}, {}},
        {V::Eco,
         G::NakPoiStato,
         {"Out", "NAK", "Rx", "Setting seriale:", "Port:7", "Setting:9600,N,8,1"},
         {"Pacchetto ricevuto", "out ACK", "Rx (loop di analisi)"}},
        {V::Eco, G::Silenzio, {"Out"}, {"Timeout"}},
    };
    for (const auto& c : casi) {
        SCOPED_TRACE(int(c.guasto));
        // The log is removed each round, so a line written by an earlier variant cannot satisfy
        // this one.
        QFile::remove(file);
        gLog->setFileName(file);
        gLog->setActive(true);
        tillbox(c.variante == V::Ditron ? QStringLiteral("1") : QStringLiteral("10"), QStringLiteral("DEBUG"),
                QStringLiteral("1"));
        auto d = driver(c.variante);
        if (!d) GTEST_SKIP() << "no socat";
        // With debugging off the log would stay empty and the checks for absent lines would pass
        // without proving a thing.
        ASSERT_TRUE(gDebugRegCassa);
        ditron->guasta({c.guasto, {}, 1, 0, {}});
        d->InviaAperturaCassetto();
        QStringList righe;
        // Only the text after the last dash on the line is kept, which drops whatever the log puts
        // before the message.
        for (const QString& r : QString::fromLatin1(readBytes(file)).split(QStringLiteral("\r\n")))
            righe << r.section(QStringLiteral(" - "), -1);
        for (const QString& r : c.presenti)
            EXPECT_TRUE(righe.contains(r)) << r.toStdString();
        for (const QString& r : c.assenti)
            EXPECT_FALSE(righe.contains(r)) << r.toStdString();
        d.reset();
        stacca();
    }
    DITRON_ECO senzaPorta;
    // The DEBUG setting of section 10 is still on from the Eco rounds. The log is removed after
    // the driver is built, so what it holds afterwards comes from setCommObj().
    QFile::remove(file);
    gLog->setFileName(file);
    senzaPorta.setCommObj(nullptr);
    EXPECT_TRUE(QString::fromLatin1(readBytes(file)).contains(QStringLiteral("CommObj=Nothing\r\n")));
}

TEST_F(DitronTest, ModelSelectionThroughTheFront) {
    RitmoRapidoGuard ritmo;
    // The drivers have to be registered before the front can create one by its model number.
    RegistraDriverDitron();
    reg().setComPort(3);
    reg().fNoTest = true;
    const struct {
        // The model numbers are also the names of the settings sections used in the tests above.
        int16_t modello;
        V variante;
    } casi[] = {{1, V::Ditron}, {10, V::Eco}, {17, V::Casio}, {29, V::D2014}};
    for (const auto& c : casi) {
        reg().setModelloRegistratore(c.modello);
        const auto* d = dynamic_cast<DitronDriver*>(reg().driver());
        // The cast gives null for no driver as well as for a foreign one, and the test must stop
        // before the pointer is used.
        ASSERT_NE(d, nullptr) << c.modello;
        EXPECT_EQ(d->variante(), c.variante) << c.modello;
    }
}

} // namespace
} // namespace bn::test
