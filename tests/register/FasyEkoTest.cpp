// The polled registers: host frames and poll frames, the command texts of
// rows, discounts, payments and texts, and the driver against the simulated
// register on a pseudo-terminal, misbehaving on cue.
#include "core/LogFile.h"
#include "register/drivers/fasyeko/ER400SMART.h"
#include "register/drivers/fasyeko/FASY_EKO.h"
#include "register/drivers/fasyeko/FasyEkoProtocol.h"
#include "register/drivers/fasyeko/RegistraFasyEko.h"
#include "tests/register/ChiamateDriver.h"
#include "tests/register/CustomDriverFixture.h"
#include "tests/register/DriverClock.h"
#include "tests/support/printers/FasyEkoRegisterSim.h"

#include <QLocale>
#include <QTest>
#include <optional>

namespace bn::test {
namespace {

// The second byte grows with the text: 26 for an empty command, 29 for the three characters of
// "*SQ", 2a for four. The message number follows it and is the caller's choice, so the same empty
// command gives different frames for 'A' and '0'.
TEST(FasyEkoProtocol, HostFramesAndPolls) {
    using namespace fasyeko;
    const struct {
        const char* comando;
        char numero;
        const char* atteso;
    } casi[] = {
        {"", 'A', "03 26 41 21 4a 04"},
        {"*SQ", ' ', "03 29 20 2a 53 51 24 3a 04"},
        {"*SKn", 'A', "03 2a 41 2a 53 4b 6e 26 44 04"},
        {"*S25,00K", 'B', "03 2e 42 2a 53 32 35 2c 30 30 4b 28 4e 04"},
        {"*SZi", '0', "03 2a 30 2a 53 5a 69 26 3d 04"},
        {"", '0', "03 26 30 21 39 04"},
    };
    for (const auto& c : casi) {
        const auto f = frame(c.comando, c.numero);
        // frame() gives no value for a text it cannot send, so this has to hold before the result
        // is read.
        ASSERT_TRUE(f) << c.comando;
        EXPECT_EQ(f->toHex(' '), QByteArray(c.atteso)) << c.comando;
    }
    EXPECT_TRUE(frame(QByteArray(kTestoMassimo, 'x'), 'A'));
    EXPECT_FALSE(frame(QByteArray(kTestoMassimo + 1, 'x'), 'A')); // no length byte can say it

    // Poll frames: SYN and BEL before are dropped; complete only at EOT; a
    // message too short for a message number is no poll.
    QByteArray b = QByteArray::fromHex("160716012541");
    // The three leading bytes 16 07 16 are removed from b itself, which leaves 01 25 41, still
    // without its 04.
    EXPECT_EQ(togliSynBel(b), 3);
    EXPECT_FALSE(completo(b));
    b += QByteArray::fromHex("5204");
    ASSERT_TRUE(completo(b));
    const auto p = leggiPoll(b);
    ASSERT_TRUE(p);
    EXPECT_EQ(p->numero, 'A');
    EXPECT_EQ(p->stato, 'R');
    // A poll without a status is still a poll and reports a blank; 01 04 alone is not one.
    EXPECT_EQ(leggiPoll(QByteArray::fromHex("012504"))->stato, ' ');
    EXPECT_FALSE(leggiPoll(QByteArray::fromHex("0104")));
}

TEST(FasyEkoProtocol, CommandTexts) {
    using namespace fasyeko;
    // Amounts in the Italian form whatever the machine's locale.
    QLocale::setDefault(QLocale::c());
    // A name is padded to 14 characters whatever the width, while the width decides where it is
    // cut: "Formaggio grattugiato" keeps 15 characters at width 15, and at width 0 only the 14
    // blanks remain.
    const QString pane = QStringLiteral("Pane          ").toUpper();
    const struct {
        float qta;
        double prezzo;
        int16_t reparto;
        const char* descrizione;
        double valore;
        float sconto;
        bool decimali;
        int larghezza;
        QString atteso;
    } righe[] = {
        {2, 1.5, 3, "Pane", 0, 10, false, 15, "*SC$" + pane + "$C2,000A1,50@3B10H"},
        {-1.5f, 2, 1, "Pane", 0, 0, false, 15, "*SC$" + pane + "$CE1,500A2,00@1B"},
        {0, 2, 1, "Pane", 0, 0, false, 15, "*SC$" + pane + "$CE0,000A2,00@1B"},
        {1, 3, 2, "Pane", 2, 10, false, 15, "*SC$" + pane + "$C1,000A3,00@2B10H"},
        {1, 3, 2, "Pane", 2, 0, false, 15, "*SC$" + pane + "$C1,000A3,00@2B2,00J"},
        {1, 3, 2, "Pane", -2, 0, false, 15, "*SC$" + pane + "$C1,000A3,00@2B"},
        {1, 3, 2, "Pane", 0, -5, false, 15, "*SC$" + pane + "$C1,000A3,00@2B5I"},
        {1, 3, 2, "Pane", 0, 12.5f, true, 15, "*SC$" + pane + "$C1,000A3,00@2B12,50H"},
        {1, 3, 2, "Pane", 0, 12.5f, false, 15, // halves away from zero
         "*SC$" + pane + "$C1,000A3,00@2B13H"},
        {1, 3, 2, "Pane $1\r\n", 0, 0, false, 15, "*SC$PANE 1        $C1,000A3,00@2B"},
        {1, 3, 2, "Formaggio grattugiato", 0, 0, false, 15, "*SC$FORMAGGIO GRATT$C1,000A3,00@2B"},
        {1, 3, 2, "Formaggio", 0, 0, false, 0, "*SC$              $C1,000A3,00@2B"},
    };
    // A quantity of zero or less puts an "E" before its absolute value, so -1.5 becomes "CE1,500".
    // If a row has both discounts the percentage wins and the value is left out. A negative
    // percentage becomes a surcharge, "5I", while a negative value is ignored. "$" separates the
    // fields, so it is taken out of the name.
    for (const auto& r : righe)
        EXPECT_EQ(comandoRiga(r.qta, Currency::fromDouble(r.prezzo), r.reparto, r.descrizione,
                              Currency::fromDouble(r.valore), r.sconto, r.decimali, r.larghezza),
                  r.atteso)
            << r.descrizione << " " << r.qta << " " << r.sconto;
    const struct {
        double valore;
        float sconto;
        const char* atteso;
    } subtotali[] = {{0, 0, "*SQ"}, {2, -5, "*SQ2,00J5I"}, {0, 10, "*SQ10H"}, {-1, 0, "*SQ"}};
    // Unlike a row, a subtotal carries both adjustments when both are given: a value of 2 and -5%
    // give "2,00J5I".
    for (const auto& s : subtotali)
        EXPECT_EQ(comandoSubtotale(Currency::fromDouble(s.valore), s.sconto, false), s.atteso);

    // Payment keys: by kind, else by number; any other number is cash,
    // never "J", the letter of the value discount.
    const struct {
        const char* tipo;
        int16_t numero;
        char16_t tasto;
    } tasti[] = {{"C", 9, u'K'}, {"A", 0, u'L'}, {"R", 0, u'N'}, {"B", 0, u'N'},  {"N", 0, u'M'},
                 {"", 1, u'K'},  {"", 2, u'L'},  {"", 3, u'M'},  {"", 4, u'N'},   {"", 5, u'O'},
                 {"", 6, u'P'},  {"", 7, u'K'},  {"", 9, u'K'},  {"TR", 0, u'K'}, {"CM", -1, u'K'}};
    // A known kind wins over the number: "C" with 9 is still K. Numbers 1 to 6 map to K, L, M, N,
    // O, P, and a two-letter kind such as "TR" falls back to cash.
    for (const auto& t : tasti)
        EXPECT_EQ(tastoPagamento(t.tipo, t.numero), QChar(t.tasto)) << t.tipo << t.numero;
    EXPECT_EQ(comandoPagamento(Currency::fromDouble(25), "C", 0), "*S25,00K");
    EXPECT_EQ(comandoPagamento(Currency::fromDouble(1234567.5), "A", 0), "*S1234567,50L");
    // A zero amount is left out of the command altogether, which leaves the bare key; the
    // simulated register reports such a payment as "saldo".
    EXPECT_EQ(comandoPagamento(Currency(), "X", 5), "*SO");

    EXPECT_EQ(comandoTesto("Grazie e $arrivederci\n", 15), "*T GRAZIE E ARRIVE");
    // The display text is cut or padded to exactly 14 characters and keeps its case, unlike a
    // printed text.
    EXPECT_EQ(comandoDisplay("Benvenuti al negozio"), "*U Benvenuti al n");
    EXPECT_EQ(comandoDisplay("Ciao"), "*U Ciao          ");
    const struct {
        const char* codice;
        int larghezza;
        const char* atteso;
    } codici[] = {
        {"RSSMRA80A01H501U", 15, "RSSMRA80A01H501U"},
        {"RSSMRA80A01H501U", 20, "  RSSMRA80A01H501U  "},
        {"01234567890", 15, "  01234567890  "},
        {"01234567890", 16, "  01234567890   "},   // 2.5 blanks: halves to even
        {"01234567890", 18, "    01234567890   "}, // 3.5 blanks: halves to even
    };
    // A code longer than the width is returned whole, not cut. Otherwise the left margin is half
    // of the free space and the right one takes what remains, so the result fills the width
    // exactly.
    for (const auto& c : codici)
        EXPECT_EQ(codiceCentrato(c.codice, c.larghezza), c.atteso) << c.larghezza;

    // ER400 SMART: text lines cleaned at their level and ended by "~",
    // which never comes from the text; the tax code as a fiscal field.
    const struct {
        const char* testo;
        int16_t livello;
        int larghezza;
        const char* atteso;
    } righeTesto[] = {
        {"******************", 9, 15, "*T ~"},
        {"   C.F. / P.IVA   ", 9, 15, "*T C.F.   P.IVA~"},
        {"Grazie ~e$ a presto\r", 9, 15, "*T GRAZIE E A PRES~"},
        {"Sconto 10%!", 1, 30, "*T SCONTO 10%!~"},
        {"Sconto 10%!", 9, 30, "*T SCONTO 10~"},
    };
    // Level 9 removes more than level 1: "%" and "!" survive only at level 1. A slash leaves a
    // blank behind, while "~" and "$" vanish without one. A line of asterisks at level 9 ends up
    // empty but is still sent as "*T ~".
    for (const auto& t : righeTesto)
        EXPECT_EQ(comandoTestoEr400(t.testo, t.livello, t.larghezza), t.atteso) << t.testo;
    // Outer blanks go and letters become capitals. A "$" inside the code must be dropped because
    // it would end the field early.
    EXPECT_EQ(comandoCodiceFiscale(" rssmra80a01h501u "), "*So$RSSMRA80A01H501U$Q");
    EXPECT_EQ(comandoCodiceFiscale("RSS$MRA\t"), "*So$RSSMRA$Q");
    // The default locale belongs to the whole process, so it is put back for the tests that run
    // after this one.
    QLocale::setDefault(QLocale::system());
}

// The real driver writes to one end of a pseudo-terminal and the simulated register answers on the
// other. Tests call driver() first, act through the driver, then attendi(), and only then look at
// what cassa received.
class FasyEkoTest : public CustomDriverFixture {
protected:
    void SetUp() override {
        CustomDriverFixture::SetUp();
        if (HasFatalFailure()) return;
        gMAXTEXTLEN = 15;
    }
    void TearDown() override {
        // The simulated register works on one end of the line, so it goes before the base fixture
        // is taken down.
        cassa.reset();
        CustomDriverFixture::TearDown();
    }
    // Returns null when the cable cannot be set up, and the callers then skip the test. A second
    // call replaces the simulated register too, so its records start empty again.
    template <class Driver = FASY_EKO> std::unique_ptr<Driver> driver() {
        if (!cavo(1)) return nullptr;
        cassa = std::make_unique<FasyEkoRegisterSim>(pty->end(1));
        EXPECT_TRUE(cassa->pronto());
        auto d = std::make_unique<Driver>();
        d->setCommObj(linea.get());
        return d;
    }
    // Until the register has taken the last frame.
    void attendi() const {
        // A driver call can return while its last frame is still on its way, so checks on the
        // register's records come after this. The limit keeps a stuck register from hanging the
        // run.
        EXPECT_TRUE(QTest::qWaitFor([this] { return cassa->inPari(); }, 30000));
    }
    void nessunRifiuto() const {
        EXPECT_TRUE(cassa->rifiutati().isEmpty()) << cassa->rifiutati().join(u'\n').toStdString();
    }

    std::unique_ptr<FasyEkoRegisterSim> cassa;
};

TEST_F(FasyEkoTest, AWholeReceiptTextsAndReports) {
    auto d = driver();
    if (!d) GTEST_SKIP() << "socat is not available";
    // Width 20 leaves two blanks on each side of the 16-character tax code, which makes the
    // centring visible in the expected lines.
    gMAXTEXTLEN = 20;
    EXPECT_EQ(d->VerificaRegistratoreConnesso(), 0);
    attendi();
    // The connection test answers the register's poll with an empty frame, so the register has
    // nothing to carry out.
    EXPECT_EQ(cassa->frame(), QStringList{""});
    int32_t n = 0;
    ASSERT_EQ(d->InviaAperturaScontrino(n), 0);
    QString cf = QStringLiteral("RSSMRA80A01H501U");
    // The code is handed over right after the opening but only comes out as four text lines just
    // before the first payment.
    EXPECT_EQ(d->InviaCodiceFiscale(cf), 0);
    EXPECT_EQ(riga(*d, 2, 1.5, 3, "Pane"), 0);
    EXPECT_EQ(riga(*d, 1, 3, 1, "Latte", 0, 10), 0);
    EXPECT_EQ(riga(*d, -1, 2, 1, "Reso"), 0);
    EXPECT_EQ(subtotale(*d, 0.5, 0), 0);
    EXPECT_EQ(testo(*d, "Grazie"), 0);
    EXPECT_EQ(paga(*d, 2, "C"), 0);
    // The zero amount asks the register to take whatever is still due, which it records as
    // "saldo".
    EXPECT_EQ(paga(*d, 0, "TR", 0), 0);
    EXPECT_EQ(d->InviaChiusuraScontrino(n), 0);
    attendi();
    EXPECT_EQ(
        cassa->stampato(),
        (QStringList{"APERTURA", "REP 3 PANE 2,000 x 1,50", "REP 1 LATTE 1,000 x 3,00", "SCONTO% 10",
                     "REP 1 RESO -1,000 x 2,00", "SUBTOTALE", "SCONTO 0,50", "TESTO GRAZIE",
                     "TESTO ******************", "TESTO    C.F. / P.IVA   ", "TESTO   RSSMRA80A01H501U  ",
                     "TESTO ******************", "PAGAMENTO K 2,00", "PAGAMENTO K saldo"}));
    // Forgets the receipt, so the lists checked below hold only what follows.
    cassa->azzera();
    QString m1 = QStringLiteral("Totale 12,00 euro"), m2;
    int16_t dd = 0;
    EXPECT_EQ(d->Display(m1, m2, dd), 0);
    EXPECT_EQ(d->InviaAperturaScontrinoNF(n), 0);
    // An empty text returns 0 and sends no command: no "*T" appears in the list below.
    EXPECT_EQ(testo(*d, ""), 0);
    EXPECT_EQ(d->InviaChiusuraScontrinoNF(n), 0);
    EXPECT_EQ(d->InviaAperturaCassetto(), 0);
    EXPECT_EQ(d->InviaRapportoTotali(), 0);
    EXPECT_EQ(d->InviaGiornaleIVA(), 0);
    EXPECT_EQ(d->InviaChiusuraFiscale(), 0);
    attendi();
    EXPECT_EQ(cassa->stampato(), (QStringList{"DISPLAY Totale 12,00 e", "NON FISCALE", "NON FISCALE",
                                              "RAPPORTO TOTALI", "GIORNALE IVA", "CHIUSURA Z"}));
    // Each report is a pair: a key command, then the command that prints. The non-fiscal opening
    // and closing both send "*SKm". The drawer call returned 0, but it has no entry in this list.
    EXPECT_EQ(cassa->comandi(), (QStringList{"*U Totale 12,00 e", "*SKm", "*SKm", "*SZj", "*S90Q", "*SZj",
                                             "*S20Q", "*SZk", "*SK"}));
    nessunRifiuto();
    QDateTime data;
    int16_t num = 0;
    EXPECT_EQ(d->RistampaScontrino(data, num), 300);
    EXPECT_EQ(d->GetSerialNo(), QString());
}

// Before a report or a closure the driver asks with "*SZi" until the register is ready. Busy for
// three polls must therefore give exactly three requests, and ready at once none.
TEST_F(FasyEkoTest, ClosureAndReportsWaitForTheRegisterToBeReady) {
    RitmoRapidoGuard ritmo;
    auto d = driver();
    if (!d) GTEST_SKIP() << "socat is not available";
    const struct {
        const char* caso;
        int occupato; // polls the register reports busy
        int32_t risultato;
        bool limitato; // the driver gave up on the register
    } casi[] = {
        {"ready at once", 0, 0, false},
        {"busy for three polls", 3, 0, false},
        // A register that never gets ready does not hold the till forever.
        {"never ready", 3000, 1, true},
    };
    for (const auto& c : casi) {
        SCOPED_TRACE(c.caso);
        cassa->occupato(c.occupato);
        // Both operations start from the same busy count and have to show the same patience.
        for (const auto operazione : {&Base::InviaChiusuraFiscale, &Base::InviaGiornaleIVA}) {
            cassa->azzera();
            EXPECT_EQ(((*d).*operazione)(), c.risultato);
            attendi();
            const auto richieste = cassa->comandi().count(QStringLiteral("*SZi"));
            if (c.limitato) {
                EXPECT_GT(richieste, 10);
                // The upper bound lies below the 3000 busy polls set up, so it shows that the
                // driver stopped asking by itself and did not wait until the register became
                // ready.
                EXPECT_LT(richieste, 2000);
            } else {
                EXPECT_EQ(richieste, c.occupato);
            }
        }
    }
}

// Noise, split reads, short messages and a poll that is late but within the time limit must not be
// noticed by the caller. Only a register that sends no poll gives 2, and then nothing has been
// printed.
TEST_F(FasyEkoTest, MisbehavingRegister) {
    RitmoRapidoGuard ritmo;
    auto d = driver();
    if (!d) GTEST_SKIP() << "socat is not available";
    using G = FasyEkoRegisterSim::Guasto;
    const struct {
        const char* caso;
        FasyEkoRegisterSim::Cue cue;
        int32_t risultato;
        bool stampato;
    } casi[] = {
        {"SYN and BEL before the poll", {G::SynBel}, 0, true},
        {"poll over two reads", {G::APezzi, 1, 30}, 0, true},
        {"late poll in time", {G::Tardi, 1, 100}, 0, true},
        {"short message first", {G::Corto, 1, 30}, 0, true},
        {"no poll", {G::Silenzio}, 2, false},
    };
    for (const auto& c : casi) {
        SCOPED_TRACE(c.caso);
        cassa->azzera();
        cassa->guasta(c.cue);
        EXPECT_EQ(testo(*d, "Prova"), c.risultato);
        attendi();
        EXPECT_EQ(cassa->stampato().contains("TESTO PROVA"), c.stampato);
        nessunRifiuto();
    }
    // A command too long for the length byte is refused before anything goes out.
    cassa->azzera();
    // The wide limit keeps the text from being cut to 15 characters, so that all 250 reach the
    // check on the frame length.
    gMAXTEXTLEN = 300;
    EXPECT_EQ(testo(*d, QString(250, u'x')), 1);
    EXPECT_EQ(cassa->enq(), 0);
    gMAXTEXTLEN = 15;
    d->fNoTest = true;
    EXPECT_EQ(d->VerificaRegistratoreConnesso(), 0);
    // With fNoTest set the connection test answers 0 without touching the line.
    EXPECT_EQ(cassa->enq(), 0);
}

// A command that prints is done only when the register's next status
// message says it is ready: a refusal, paper out, a frame the register never
// took or no status message at all is no success.
TEST_F(FasyEkoTest, APrintingCommandIsDoneOnlyWhenTheRegisterSaysSo) {
    RitmoRapidoGuard ritmo;
    using E = FasyEkoRegisterSim::Esito;
    using G = FasyEkoRegisterSim::Guasto;
    const struct {
        const char* caso;
        std::optional<E> esito;
        bool muto; // no status message after the frame
        int32_t risultato;
        bool stampato;
    } casi[] = {
        {"printed", {}, false, 0, true},
        {"refused", E::Rifiutato, false, 1, false},
        {"paper out", E::FineCarta, false, 1, false},
        {"never taken", E::Perso, false, 1, false},
        {"silent after the frame", {}, true, 2, true},
    };
    // ER400SMART derives from FASY_EKO, so one pointer type serves both drivers and the same table
    // applies to each.
    for (const bool er400 : {false, true}) {
        std::unique_ptr<FASY_EKO> d;
        if (er400)
            d = driver<ER400SMART>();
        else
            d = driver();
        if (!d) GTEST_SKIP() << "socat is not available";
        for (const auto& c : casi) {
            SCOPED_TRACE(std::string(er400 ? "ER400 " : "FASY EKO ") + c.caso);
            cassa->azzera();
            // The outcome is set up after azzera() and before the command it is meant for.
            if (c.esito) cassa->guasta(FasyEkoRegisterSim::CueComando{*c.esito});
            if (c.muto) {
                cassa->guasta({G::Tardi, 1, 0}); // the poll the frame answers
                cassa->guasta({G::Silenzio, -1});
            }
            // The result 1 means the command did not go through; 2 means the register fell silent.
            // With 2 the text may still have been printed, as the last case shows, so a caller
            // cannot take 2 as proof that the paper is blank.
            EXPECT_EQ(testo(*d, "Prova"), c.risultato);
            if (!c.muto) attendi();
            EXPECT_EQ(cassa->stampato().join(u'|').contains(QStringLiteral("TESTO PROVA")), c.stampato)
                << cassa->stampato().join(u'|').toStdString();
            // This stays empty even in the "refused" case: the list is about frames the register
            // could not accept, not about commands it turned down on cue.
            nessunRifiuto();
        }
        // Once the register is back, the next command goes through.
        cassa->azzera();
        // The last case left the register silent without end, so this also shows that azzera()
        // ends the faults set up before it.
        EXPECT_EQ(testo(*d, "Ancora"), 0);
        attendi();
    }
}

// The cashier sees an error and pays again. If the late poll were still answered with the first
// command, the 10,00 would be taken twice.
TEST_F(FasyEkoTest, ACommandGivenUpOnIsNeverCarriedOutLater) {
    RitmoRapidoGuard ritmo;
    auto d = driver();
    if (!d) GTEST_SKIP() << "socat is not available";
    int32_t n = 0;
    ASSERT_EQ(d->InviaAperturaScontrino(n), 0);
    attendi();
    cassa->azzera();
    // The delay is longer than the driver waits, so the payment below returns 2 before the poll
    // has arrived.
    cassa->guasta({FasyEkoRegisterSim::Guasto::Tardi, 1, 1500});
    EXPECT_EQ(paga(*d, 10, "C"), 2);
    // The poll arrives after the till gave up: answered with the empty frame.
    ASSERT_TRUE(QTest::qWaitFor([&] { return !cassa->frame().isEmpty(); }, 30000));
    // The late poll has to get some answer, and an empty frame gives one without carrying anything
    // out.
    EXPECT_EQ(cassa->frame(), QStringList{""});
    EXPECT_TRUE(cassa->stampato().isEmpty()) << cassa->stampato().join(u'\n').toStdString();
    // The same payment again must now print, and the list checked below must hold it once.
    EXPECT_EQ(paga(*d, 10, "C"), 0);
    attendi();
    EXPECT_EQ(cassa->stampato(), QStringList{"PAGAMENTO K 10,00"});
    nessunRifiuto();
}

TEST_F(FasyEkoTest, DebugLogLines) {
    gLog->setFileName(programFolder() + QStringLiteral("regcassa.log"));
    gLog->setMaxLogLength(100000);
    gLog->setActive(true);
    // Set before the driver is built, because its constructor reads the setting; the second
    // FASY_EKO below depends on the same.
    tillbox("14", "DEBUG", "1");
    auto d = driver();
    if (!d) GTEST_SKIP() << "socat is not available";
    EXPECT_TRUE(gDebugRegCassa);
    // Without these stray bytes the "SYN / BEL rx" line expected below would never be logged.
    cassa->guasta({FasyEkoRegisterSim::Guasto::SynBel});
    EXPECT_EQ(d->VerificaRegistratoreConnesso(), 0);
    EXPECT_EQ(testo(*d, "Ciao"), 0);
    const QString l = QString::fromLatin1(readBytes(programFolder() + QStringLiteral("regcassa.log")));
    // The message number is logged as a decimal code, so 65 stands for 'A'.
    for (const char* atteso : {"init class FASY_EKO", "Test connessione", "setting:9600,N,8,1",
                               "SYN / BEL rx", "Message number: 65", "OUT:", "*T CIAO", "SYN ", "EOT "})
        EXPECT_TRUE(l.contains(QLatin1String(atteso))) << atteso << "\n" << l.toStdString();
    tillbox("14", "DEBUG", "Y");
    FASY_EKO altro;
    // Only "1" had switched the log on; "Y" counts as off, and building the new driver resets the
    // shared flag even while the first one still exists.
    EXPECT_FALSE(gDebugRegCassa);
}

TEST_F(FasyEkoTest, ModelFourteenThroughTheFront) {
    RitmoRapidoGuard ritmo;
    RegistraDriverFasyEko();
    tillbox("14", "DTR", "1");
    // The port here is the fake one with no register behind it, so the connection test has to be
    // off or it would find nobody to answer.
    reg().fNoTest = true;
    reg().setComPort(3);
    reg().setModelloRegistratore(14);
    ASSERT_NE(dynamic_cast<FASY_EKO*>(reg().driver()), nullptr);
    EXPECT_TRUE(porta.passi.contains(QStringLiteral("DTR=1")));
    EXPECT_EQ(gMAXTEXTLEN, 15);
    // Cash comes last of the five letters here, after "N"; the ESC/POS driver puts "C" before "N".
    EXPECT_EQ(reg().driver()->GetOrdineTotali().toStringList().mid(0, 5),
              (QStringList{"A", "B", "R", "N", "C"}));
    QString c = QStringLiteral("MAT");
    EXPECT_EQ(reg().driver()->Query(c), "MAT: ERR ERR NOT_SUPPORTED");
}

// With EMULATE_CF at "0" the tax code goes out at once as a fiscal field. At "1" it waits and
// comes as text lines before the first payment. The rest of the receipt is the same in both cases.
TEST_F(FasyEkoTest, Er400ReceiptTaxCodeAndReports) {
    RitmoRapidoGuard ritmo;
    const struct {
        const char* emula;
        QStringList comandi;
    } casi[] = {
        {"0",
         {"*SZi", "*So$RSSMRA80A01H501U$Q", "*SC$PANE          $C2,000A1,50@3B10H", "*SQ2,00J5I",
          "*T GRAZIE~", "*S10,00K", "*SK"}},
        // The tax code as four text lines before the payment, printed once.
        {"1",
         {"*SZi", "*SC$PANE          $C2,000A1,50@3B10H", "*SQ2,00J5I", "*T GRAZIE~", "*T ~",
          "*T C.F.   P.IVA~", "*T RSSMRA80A01H501~", "*T ~", "*S10,00K", "*SK"}},
    };
    for (const auto& c : casi) {
        SCOPED_TRACE(c.emula);
        tillbox("7", "EMULATE_CF", c.emula);
        auto d = driver<ER400SMART>();
        if (!d) GTEST_SKIP() << "socat is not available";
        int32_t n = 0;
        ASSERT_EQ(d->InviaAperturaScontrino(n), 0);
        QString cf = QStringLiteral(" rssmra80a01h501u ");
        EXPECT_EQ(d->InviaCodiceFiscale(cf), 0);
        // 10.4% goes out as "10H", since this driver sends whole percentages here.
        EXPECT_EQ(riga(*d, 2, 1.5, 3, "Pane", 0, 10.4f), 0);
        EXPECT_EQ(subtotale(*d, 2, -5), 0);
        EXPECT_EQ(testo(*d, "Grazie"), 0);
        EXPECT_EQ(paga(*d, 10, "CM", 0), 0);
        // This zero payment sends no command: the lists go straight from "*S10,00K" to "*SK".
        EXPECT_EQ(paga(*d, 0, "C"), 0);
        EXPECT_EQ(d->InviaChiusuraScontrino(n), 0);
        attendi();
        EXPECT_EQ(cassa->comandi(), c.comandi) << cassa->comandi().join(u'|').toStdString();
        nessunRifiuto();
    }
    auto d = driver<ER400SMART>();
    // Each of the three operations below is followed by two "*SZi" requests, so here the wait
    // comes after the report and not before it.
    cassa->occupato(2);
    EXPECT_EQ(d->InviaGiornaleIVA(), 0);
    EXPECT_EQ(d->InviaRapportoTotali(), 0);
    EXPECT_EQ(d->InviaChiusuraFiscale(), 0);
    attendi();
    EXPECT_EQ(cassa->comandi(), (QStringList{"*SZj", "*S20Q", "*SZi", "*SZi", "*SZj", "*S90Q", "*SZi", "*SZi",
                                             "*SZk", "*SK", "*SZi", "*SZi"}));
    EXPECT_EQ(cassa->stampato(), (QStringList{"GIORNALE IVA", "RAPPORTO TOTALI", "CHIUSURA Z"}));
    int32_t n = 0;
    QString m1, m2;
    int16_t dd = 0;
    cassa->azzera();
    // Non-fiscal receipts are not offered by this model and give 300. The display call, by
    // contrast, returns 0 and sends nothing.
    EXPECT_EQ(d->InviaAperturaScontrinoNF(n), 300);
    EXPECT_EQ(d->InviaChiusuraScontrinoNF(n), 300);
    EXPECT_EQ(d->Display(m1, m2, dd), 0);
    // At width 0 no character of a text would be left, so the call returns 0 and the line stays
    // quiet.
    gMAXTEXTLEN = 0;
    EXPECT_EQ(testo(*d, "Grazie"), 0);
    EXPECT_EQ(cassa->enq(), 0);
}

TEST_F(FasyEkoTest, Er400WaitsForTheRegistersOwnStatusMessage) {
    RitmoRapidoGuard ritmo;
    auto d = driver<ER400SMART>();
    if (!d) GTEST_SKIP() << "socat is not available";
    // The connection test writes no ENQ: the register polls by itself.
    EXPECT_EQ(d->VerificaRegistratoreConnesso(), 2);
    // From here the register polls unasked, and the same connection test that just gave 2 now
    // succeeds.
    cassa->sollecita(50);
    EXPECT_EQ(d->VerificaRegistratoreConnesso(), 0);
    attendi();
    // Neither connection test may have written an ENQ; the poll was only answered, with an empty
    // frame.
    EXPECT_EQ(cassa->enq(), 0);
    EXPECT_EQ(cassa->frame(), QStringList{""});
    // A message too short for a message number is ignored and the wait goes on.
    cassa->guasta({FasyEkoRegisterSim::Guasto::Corto, 1, 30});
    EXPECT_EQ(testo(*d, "Prova"), 0);
    attendi();
    EXPECT_EQ(cassa->comandi(), QStringList{"*T PROVA~"});
    nessunRifiuto();
}

TEST_F(FasyEkoTest, ModelSevenThroughTheFront) {
    RitmoRapidoGuard ritmo;
    RegistraDriverFasyEko();
    reg().fNoTest = true;
    reg().setComPort(3);
    reg().setModelloRegistratore(7);
    ASSERT_NE(dynamic_cast<ER400SMART*>(reg().driver()), nullptr);
    // Nothing set DTR for this model, so the line must not be raised; model 14 raises it after the
    // setting was written.
    EXPECT_FALSE(porta.passi.contains(QStringLiteral("DTR=1")));
    EXPECT_EQ(gMAXTEXTLEN, 15);
}

} // namespace
} // namespace bn::test
