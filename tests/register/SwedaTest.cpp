/*
 * Checks the SWEDA drivers in two layers: the plain functions for amounts, payment keys and answer
 * lines, and the four driver classes against a simulated register on a pseudo-terminal. A typical
 * case writes its settings, builds a driver through the fixture, cues the register if it should
 * misbehave, runs an operation and compares the outcome and the exact lines that arrived. Reading
 * the lines through presi() also empties the record, so the order of reads decides which command a
 * line is charged to. The simulator survives from one driver to the next, so loops that build
 * several classes on it reset it between cases.
 */
#include "register/RegCassa.h"
#include "register/drivers/sweda/SwedaDriver.h"
#include "register/drivers/sweda/SwedaProtocol.h"
#include "tests/register/ChiamateDriver.h"
#include "tests/register/CustomDriverFixture.h"
#include "tests/register/DriverClock.h"
#include "tests/support/printers/SwedaRegisterSim.h"

#include <QFile>
#include <QTest>
#include <functional>

namespace bn::test {
namespace {

using C = SwedaDriver::Classe;
using R = SwedaRegisterSim::Risposta;

std::unique_ptr<SwedaDriver> crea(C c) {
    switch (c) {
    case C::Master:
        return std::make_unique<SWEDA_MASTER>();
    case C::Sweda:
        return std::make_unique<SWEDA>();
    case C::S204:
        return std::make_unique<Sweda204>();
    case C::S5000:
        return std::make_unique<SWEDA5000>();
    }
    return nullptr;
}

int32_t codice(Base& d, const char* cf) {
    QString s = QString::fromLatin1(cf);
    return d.InviaCodiceFiscale(s);
}

class SwedaTest : public CustomDriverFixture {
protected:
    void TearDown() override {
        sweda.reset();
        CustomDriverFixture::TearDown();
    }
    // The register on the far end of the pseudo-terminal, the driver on COM7.
    std::unique_ptr<SwedaDriver>
    driver(C c, std::initializer_list<std::pair<const char*, const char*>> chiavi = {}) {
        QFile::remove(programFolder() + QStringLiteral("TILLBOX2.INI")); // each case its own settings
        // The INI section is named after the model number. The settings must be written before
        // crea() runs, because the constructor reads them.
        const char* sezione = c == C::Master ? "24" : c == C::Sweda ? "2" : c == C::S204 ? "21" : "11";
        impostazioni(QString::fromLatin1(sezione), chiavi);
        // The cable is laid once per test and shared by its later drivers; null tells the caller
        // to skip.
        if (!pty && !cavo(1)) return nullptr;
        if (!sweda) {
            // The second argument is how an error line starts: "E" for the Master, "DE" for the
            // other classes. An existing simulator keeps the one it was built with, so going from
            // the Master to another class, or back, needs sweda.reset() first wherever errors are
            // cued.
            sweda = std::make_unique<SwedaRegisterSim>(pty->end(1), c == C::Master ? "E" : "DE");
            EXPECT_TRUE(sweda->pronto());
        }
        auto d = crea(c);
        d->setCommObj(linea.get());
        gMAXTEXTLEN = 20;
        return d;
    }
    // Lines the register took since the last look.
    QStringList presi() {
        const QStringList r = testi(sweda->comandi());
        // Clearing here makes each look cover only the commands since the one before.
        sweda->azzera();
        return r;
    }
    // Lines of a command that awaits no answer arrive on their own time.
    QStringList attendi(int n) {
        // Gives up after about a second, 200 turns of 5 ms, and then returns whatever arrived; the
        // caller's comparison reports a shortfall.
        for (int i = 0; i < 200 && sweda->comandi().size() < n; ++i)
            QTest::qWait(5);
        return presi();
    }

    std::unique_ptr<SwedaRegisterSim> sweda;
};

TEST_F(SwedaTest, NumbersAmountsAndPaymentKeys) {
    const struct {
        // Amounts are typed in cents, without a point and with at least three digits: 0.5 is "050"
        // and 0 is "000". Half a cent rounds up, so 0.005 is "001".
        double importo;
        const char* testo;
    } importi[] = {{12.5, "1250"}, {0.5, "050"},   {1234.56, "123456"},
                   {-3, "-300"},   {0.005, "001"}, {0, "000"}};
    for (const auto& c : importi)
        EXPECT_EQ(sweda::formattaImporto(Currency::fromDouble(c.importo)), QLatin1String(c.testo))
            << c.importo;
    const struct {
        float valore;
        const char* testo;
    } numeri[] = {{0.125f, "0.125"}, {2.5f, "2.5"}, {3, "3"}, {12.5f, "12.5"}, {1234567.0f, "1234567"}};
    for (const auto& c : numeri)
        EXPECT_EQ(sweda::testoNumero(c.valore), QLatin1String(c.testo)) << c.valore;
    const struct {
        const char* tipo;
        // C, A, R and B map to T1 to T4, and N to T8 even with number 3. Other kinds take the key
        // of their number, as P with 5 takes T5; 0 and 9 have no key and end on T8.
        int16_t numero;
        const char* tasto;
    } tasti[] = {{"C", 0, "T1"}, {"A", 0, "T2"},  {"R", 0, "T3"}, {"B", 0, "T4"}, {"N", 3, "T8"},
                 {"P", 5, "T5"}, {"CM", 1, "T1"}, {"X", 0, "T8"}, {"X", 9, "T8"}, {"TR", 8, "T8"}};
    for (const auto& c : tasti)
        EXPECT_EQ(sweda::tastoPagamento(QString::fromLatin1(c.tipo), c.numero), QLatin1String(c.tasto))
            << c.tipo;
}

TEST_F(SwedaTest, AnswerLines) {
    const struct {
        QByteArray risposta;
        const char* prefisso;
        // When set, only the character right after the prefix is the error code: "DE63" counts as
        // 6 and gives 20. Otherwise the code is "63", which is not a known one and gives 1.
        bool unCarattere;
        // Code 6 gives 20, 3 gives -1, 2 gives 30 and the other codes tried give 1. A line
        // starting with A is a notice, not an error: AEDATA, in capitals or not, gives -2, and
        // APAPER gives 10.
        int32_t esito;
        bool errore;
        // An error line ends the reading and leaves what follows in the buffer, while an EOT drops
        // it. Text without its CR stays untouched until more arrives.
        QByteArray resto;
    } casi[] = {
        {"\x04\r", "E", false, 0, false, ""},
        {"\x04\rE6\r", "E", false, 0, false, ""}, // EOT drops what follows it
        {"OK\r\x04\r", "E", false, 0, false, ""},
        {"E6\r", "E", false, 20, true, ""},
        {"E3\r", "E", false, -1, true, ""},
        {"E2\r", "E", false, 30, true, ""},
        {"E9\r", "E", false, 1, true, ""},
        {"E\r", "E", false, 1, true, ""},
        {"AEDATA\r", "E", false, -2, false, ""},
        {"Aedata\r", "E", false, -2, false, ""},
        {"APAPER\r", "E", false, 10, false, ""},
        {"OK\rE3\r\x04\r", "E", false, -1, true, "\x04\r"}, // several lines in one read
        {"DE6\r", "DE", false, 20, true, ""},
        {"E6\r\x04\r", "DE", false, 0, false, ""}, // not an error line of the other classes
        {"DE63\r", "DE", true, 20, true, ""},
        {"DE63\r", "DE", false, 1, true, ""},
        {"E6", "E", false, 0, false, "E6"}, // no line end yet
    };
    for (const auto& c : casi) {
        // leggiRisposta removes the lines it has read from the buffer passed in, so each case
        // works on a copy and the remainder can be compared.
        QByteArray b = c.risposta;
        const sweda::Lettura l = sweda::leggiRisposta(b, c.prefisso, c.unCarattere);
        EXPECT_EQ(l.esito, c.esito) << c.risposta.toStdString();
        EXPECT_EQ(l.erroreRiga, c.errore) << c.risposta.toStdString();
        EXPECT_EQ(b, c.resto) << c.risposta.toStdString();
    }
}

// The worked lines of the Master, each against the simulated register.
TEST_F(SwedaTest, MasterCommandLines) {
    RitmoRapidoGuard ritmo;
    auto d = driver(C::Master, {{"SPACE2UNDERCORE", "1"}});
    if (!d) GTEST_SKIP() << "no socat";
    // A quantity with decimals is typed in two lines, "2. " and "5* ", before the price in cents
    // with its department and description. A minus line turns what follows into a return or a
    // discount; a surcharge goes without it. A percentage on the subtotal is followed by a new
    // subtotal, a value is not.
    const struct {
        const char* nome;
        std::function<int32_t(SwedaDriver&)> op;
        QStringList righe;
    } casi[] = {
        {"row", [](SwedaDriver& s) { return riga(s, 1, 12.5, 3, QStringLiteral("Pane")); }, {"KX1250R3Pane"}},
        {"quantity 2.5",
         [](SwedaDriver& s) { return riga(s, 2.5f, 12.5, 3, QStringLiteral("Pane")); },
         {"KX2. ", "KX5* ", "KX1250R3Pane"}},
        {"returned piece",
         [](SwedaDriver& s) { return riga(s, -1, 12.5, 3, QStringLiteral("Pane")); },
         {"KX- ", "KX1* ", "KX1250R3Pane"}},
        {"percentage wins over value",
         [](SwedaDriver& s) { return riga(s, 1, 12.5, 3, QStringLiteral("Pane"), 5, 10); },
         {"KX1250R3Pane", "KX- ", "KX10% "}},
        {"value surcharge",
         [](SwedaDriver& s) { return riga(s, 1, 12.5, 3, QStringLiteral("Pane"), -1.5); },
         {"KX1250R3Pane", "KX1. ", "KX5GE"}},
        {"long description cut",
         [](SwedaDriver& s) { return riga(s, 1, 1, 1, QStringLiteral("ABCDEFGHIJKLMNOPQRS TUVWXYZ")); },
         {"KX100R1ABCDEFGHIJKLMNOPQRS"}},
        {"cash 20.00", [](SwedaDriver& s) { return paga(s, 20, "C"); }, {"KX2000T1"}},
        {"cash without amount", [](SwedaDriver& s) { return paga(s, 0, "C"); }, {"KXT1"}},
        {"another kind by number", [](SwedaDriver& s) { return paga(s, 5, "P", 5); }, {"KX500T5"}},
        {"subtotal in cents",
         [](SwedaDriver& s) { return subtotale(s, 1.5, 0); },
         {"KXST", "KX- ", "KX150GE"}},
        {"subtotal surcharge percentage",
         [](SwedaDriver& s) { return subtotale(s, 0, -12.5f); },
         {"KXST", "KX12. ", "KX5% ", "KXST"}},
        {"plain subtotal", [](SwedaDriver& s) { return subtotale(s, 0, 0); }, {"KXST"}},
        {"text, blanks underscored",
         [](SwedaDriver& s) { return testo(s, QStringLiteral("A B")); },
         {"KXA_BAC"}},
        {"empty text", [](SwedaDriver& s) { return testo(s, QString()); }, {}},
        {"tax code", [](SwedaDriver& s) { return codice(s, "RSSMRA80A01H501U"); }, {"KXCFRSSMRA80A01H501U"}},
        {"X report", [](SwedaDriver& s) { return s.InviaRapportoTotali(); }, {"KX0T1"}},
        {"VAT journal", [](SwedaDriver& s) { return s.InviaGiornaleIVA(); }, {"K001T1"}},
        {"confirm", [](SwedaDriver& s) { return s.InviaConferma(); }, {"KXT1"}},
        {"opening",
         [](SwedaDriver& s) {
             int32_t n = 7;
             return s.InviaAperturaScontrino(n);
         },
         {"KXCL"}},
    };
    for (const auto& c : casi) {
        EXPECT_EQ(c.op(*d), 0) << c.nome;
        EXPECT_EQ(presi(), c.righe) << c.nome;
    }
    // The drawer command does not wait for an answer, so its line may still be on its way when the
    // call returns.
    EXPECT_EQ(d->InviaAperturaCassetto(), 0);
    EXPECT_EQ(attendi(1), QStringList{QStringLiteral("KXAC")});
}

// Error lines: the outcome, one Clear after each, the repeated payment.
TEST_F(SwedaTest, ErrorLinesSilenceAndTheRepeatedPayment) {
    RitmoRapidoGuard ritmo;
    // EOT_DELAY sets how long an answer is awaited, and so when the silent cases give up with
    // outcome 2.
    auto d = driver(C::Master, {{"EOT_DELAY", "2"}});
    if (!d) GTEST_SKIP() << "no socat";
    const struct {
        // The first field matches the start of a line, so "KX2000" catches the payment "KX2000T1"
        // and "KX" catches the Clear as well. The number after the error code says how many
        // matching lines get that answer, one unless given.
        SwedaRegisterSim::Cue cue;
        int32_t esito;
        // Only error 3 brings a repeat: Clear, subtotal and the same payment once more. If the
        // repeat meets error 3 too, the driver clears and gives up with -1, so the payment goes
        // out twice at most. Notices and silence bring no Clear.
        QStringList righe;
    } casi[] = {
        {{"KX2000", R::Errore, "6"}, 20, {"KX2000T1", "KXCL"}},
        {{"KX2000", R::Errore, "2"}, 30, {"KX2000T1", "KXCL"}},
        {{"KX2000", R::Errore, "X"}, 1, {"KX2000T1", "KXCL"}},
        {{"KX2000", R::Errore, "3"}, 0, {"KX2000T1", "KXCL", "KXST", "KX2000T1"}},
        {{"KX2000", R::Errore, "3", 2}, -1, {"KX2000T1", "KXCL", "KXST", "KX2000T1", "KXCL"}},
        {{"KX2000", R::Attenzione, "PAPER"}, 10, {"KX2000T1"}},
        {{"KX2000", R::Silenzio}, 2, {"KX2000T1"}},
        // A Clear refused as well is not cleared again.
        {{"KX", R::Errore, "6", 3}, 20, {"KX2000T1", "KXCL"}},
    };
    for (const auto& c : casi) {
        sweda->guasta(c.cue);
        EXPECT_EQ(paga(*d, 20, "C"), c.esito) << c.cue.codice.toStdString();
        EXPECT_EQ(presi(), c.righe) << c.cue.codice.toStdString();
    }
    // A refused subtotal discount is reported, not taken as done.
    sweda->guasta({"KX150GE", R::Errore, "6"});
    EXPECT_EQ(subtotale(*d, 1.5, 0), 20);
    EXPECT_EQ(presi(), (QStringList{"KXST", "KX- ", "KX150GE", "KXCL"}));
    // A late answer to a silent command does not answer the next one.
    sweda->guasta({"KXT1", R::Errore, "6", 1, 300});
    EXPECT_EQ(d->InviaConferma(), 2);
    // The late error is sent after 300 ms and has to be waiting on the line when the payment
    // starts; only a driver that discards old input then returns 0.
    QTest::qWait(350);
    EXPECT_EQ(paga(*d, 20, "C"), 0);
}

TEST_F(SwedaTest, ClosureWithTheDateRequestAndItsOutcome) {
    RitmoRapidoGuard ritmo;
    // The date line is built from this clock: 31 December 2024 becomes 311224.
    Clock::setFixed(QDateTime(QDate(2024, 12, 31), QTime(23, 0)));
    const struct {
        C classe;
        // A cue is used once unless told otherwise, so a closure answered with the date request is
        // accepted when it is repeated.
        QList<SwedaRegisterSim::Cue> cues;
        int32_t esito;
        // On the date request the driver sends the date and then the closure again. A refused date
        // ends the attempt with outcome 30 and a Clear, without a second closure.
        QStringList righe;
    } casi[] = {
        {C::Master, {{"K0021T1", R::Data}}, 0, {"K0021T1", "KX311224ST", "K0021T1"}},
        {C::Master, {}, 0, {"K0021T1"}},
        {C::Master, {{"K0021T1", R::Errore, "6"}}, 20, {"K0021T1", "KXCL"}},
        {C::Master, {{"K0021T1", R::Silenzio}}, 2, {"K0021T1"}},
        {C::Master,
         {{"K0021T1", R::Data}, {"KX311224ST", R::Errore, "2"}},
         30,
         {"K0021T1", "KX311224ST", "KXCL"}},
        {C::Sweda, {{"K0021T1", R::Data}}, 0, {"K0021T1", "KX311224ST", "K0021T1"}},
        {C::S5000, {{"KZ021T1", R::Data}}, 0, {"KZ021T1", "KX311224ST", "KZ021T1"}},
        {C::S5000, {{"KZ021T1", R::Errore, "6"}}, 20, {"KZ021T1", "KRCL"}},
        // Sweda204: mode Z, the closure, a second answer (here the date request), mode X.
        {C::S204,
         {{"KZ0T1", R::Eot, {}, 1, 0, "AEDATA\r"}},
         0,
         {"KX83ST", "KZ0T1", "KZ311224ST", "KZ0T1", "KX80ST"}},
        {C::S204, {{"KZ0T1", R::Errore, "6"}}, 20, {"KX83ST", "KZ0T1", "KXCL"}},
    };
    for (const auto& c : casi) {
        auto d = driver(c.classe);
        if (!d) GTEST_SKIP() << "no socat";
        presi();
        for (const auto& q : c.cues)
            sweda->guasta(q);
        EXPECT_EQ(d->InviaChiusuraFiscale(), c.esito) << int(c.classe);
        EXPECT_EQ(presi(), c.righe) << int(c.classe);
        // The next case may need a register with the other kind of error line, so driver() has to
        // build a new one.
        sweda.reset();
    }
}

// The answers during a closure are held INTER_MSG_DELAY seconds; the
// commands after it are answered at once.
TEST_F(SwedaTest, TheClosureHoldEndsWithTheClosure) {
    RitmoRapidoGuard ritmo;
    auto d = driver(C::Master, {{"INTER_MSG_DELAY", "3"}});
    if (!d) GTEST_SKIP() << "no socat";
    // The time is read from the driver's clock, which the quick pace moves by the pauses made, so
    // the hold can be measured without being waited out.
    QDateTime t = Clock::now();
    EXPECT_EQ(d->InviaChiusuraFiscale(), 0);
    EXPECT_GE(t.msecsTo(Clock::now()), 3000);
    t = Clock::now();
    EXPECT_EQ(d->InviaConferma(), 0);
    EXPECT_LT(t.msecsTo(Clock::now()), 1000);
}

TEST_F(SwedaTest, TaxCodeKeptForThePayment) {
    RitmoRapidoGuard ritmo;
    const struct {
        C classe;
        std::initializer_list<std::pair<const char*, const char*>> chiavi;
        // Whether a subtotal is asked for before the payment. The SWEDA and SWEDA5000 rows then
        // show no further one, while the Master row sends its own again.
        bool subtotalePrima;
        // With FC_MODE 1 the payment brings a subtotal if it is still needed, then the code, then
        // the amount; with FC_MODE 0 the SWEDA5000 leaves the subtotal out. The Master writes CF
        // before the code by default and FC with GE_MODE 0.
        QStringList righe;
    } casi[] = {
        {C::Master, {{"FC_MODE", "1"}}, false, {"KXST", "KXCFRSSMRA80A01H501U", "KX2000T1"}},
        {C::Master, {{"FC_MODE", "1"}, {"GE_MODE", "0"}}, true, {"KXST", "KXFCRSSMRA80A01H501U", "KX2000T1"}},
        {C::Sweda, {{"FC_MODE", "1"}}, false, {"KRST", "KXFCRSSMRA80A01H501U", "KX2000T1"}},
        {C::Sweda, {{"FC_MODE", "1"}}, true, {"KXFCRSSMRA80A01H501U", "KX2000T1"}},
        {C::S5000, {{"FC_MODE", "1"}}, false, {"KXST", "KXFCRSSMRA80A01H501U", "KX2000T1"}},
        {C::S5000, {{"FC_MODE", "1"}}, true, {"KXFCRSSMRA80A01H501U", "KX2000T1"}},
        {C::S5000, {{"FC_MODE", "0"}}, false, {"KXFCRSSMRA80A01H501U", "KX2000T1"}},
    };
    for (const auto& c : casi) {
        auto d = driver(c.classe, c.chiavi);
        if (!d) GTEST_SKIP() << "no socat";
        EXPECT_EQ(codice(*d, "RSSMRA80A01H501U"), 0);
        if (c.subtotalePrima) {
            EXPECT_EQ(subtotale(*d, 0, 0), 0);
        }
        // Drops what was sent so far, so that the comparison starts at the payment.
        presi();
        EXPECT_EQ(paga(*d, 20, "C"), 0);
        EXPECT_EQ(presi(), c.righe) << int(c.classe);
        EXPECT_EQ(paga(*d, 1, "C"), 0); // sent once only
        EXPECT_EQ(presi(), QStringList{QStringLiteral("KX100T1")});
        sweda.reset();
    }
}

// What sets the other classes apart, line by line.
TEST_F(SwedaTest, VariantCommandLines) {
    RitmoRapidoGuard ritmo;
    const struct {
        const char* nome;
        // The SWEDA class types rows, subtotals and reports with KR, but texts with KX. After a
        // percentage on the subtotal it also sends a second subtotal on KX, which
        // DISABLE_DUAL_SBTL removes.
        C classe;
        std::initializer_list<std::pair<const char*, const char*>> chiavi;
        std::function<int32_t(SwedaDriver&)> op;
        // The SWEDA5000 types a row percentage as an amount: 2.5% of 2 x 5.00 is 0.25, hence
        // "KX025GE". On the subtotal it does send a percentage, but a whole one, so 12.5 goes out
        // as "13%".
        QStringList righe;
    } casi[] = {
        {"SWEDA row",
         C::Sweda,
         {},
         [](SwedaDriver& s) { return riga(s, 2.5f, 12.5, 3, QStringLiteral("Pane")); },
         {"KR2. ", "KR5* ", "KR1250R3Pane"}},
        {"SWEDA return",
         C::Sweda,
         {},
         [](SwedaDriver& s) { return riga(s, -1, 1, 1, QString()); },
         {"KR- ", "KR1* ", "KR100R1"}},
        {"SWEDA subtotal value",
         C::Sweda,
         {},
         [](SwedaDriver& s) { return subtotale(s, 1.5, 0); },
         {"KRST", "KR- ", "KR1. ", "KR5GE"}},
        {"SWEDA dual subtotal",
         C::Sweda,
         {},
         [](SwedaDriver& s) { return subtotale(s, 0, 10); },
         {"KRST", "KR- ", "KR10% ", "KXST"}},
        {"SWEDA single subtotal",
         C::Sweda,
         {{"DISABLE_DUAL_SBTL", "1"}},
         [](SwedaDriver& s) { return subtotale(s, 0, 10); },
         {"KRST", "KR- ", "KR10% "}},
        {"SWEDA text",
         C::Sweda,
         {},
         [](SwedaDriver& s) { return testo(s, QStringLiteral("A B")); },
         {"KXSEA B"}},
        {"SWEDA confirm", C::Sweda, {}, [](SwedaDriver& s) { return s.InviaConferma(); }, {"KRT1"}},
        {"SWEDA X report", C::Sweda, {}, [](SwedaDriver& s) { return s.InviaRapportoTotali(); }, {"KR0T1"}},
        {"SWEDA opening",
         C::Sweda,
         {},
         [](SwedaDriver& s) {
             int32_t n = 0;
             return s.InviaAperturaScontrino(n);
         },
         {"KRCL"}},
        {"204 opening",
         C::S204,
         {},
         [](SwedaDriver& s) {
             int32_t n = 0;
             return s.InviaAperturaScontrino(n);
         },
         {"KX80ST"}},
        {"204 X report",
         C::S204,
         {},
         [](SwedaDriver& s) { return s.InviaRapportoTotali(); },
         {"KX80ST", "KX0T1"}},
        {"204 journal then confirm",
         C::S204,
         {},
         [](SwedaDriver& s) {
             // The class remembers the mode it last set: after the journal in mode 83 the confirm
             // goes out on KZ. A failed journal is returned at once, so the confirm cannot hide
             // its outcome.
             const int32_t e = s.InviaGiornaleIVA();
             return e != 0 ? e : s.InviaConferma();
         },
         {"KX83ST", "KZ1T1", "KZT1"}},
        {"204 tax code at once",
         C::S204,
         {{"FC_MODE", "1"}},
         [](SwedaDriver& s) { return codice(s, "ABC"); },
         {"KXFCABC"}},
        {"204 text",
         C::S204,
         {},
         [](SwedaDriver& s) { return testo(s, QStringLiteral("Grazie")); },
         {"KXSEGrazie"}},
        {"5000 row with its discount text",
         C::S5000,
         {},
         [](SwedaDriver& s) {
             // The arguments are named variables because InviaRiga writes the discount back into
             // v: 10% of 10.00 is 1.00, typed as "KX100GE", and the percentage itself appears only
             // in the text line.
             float q = 1, sc = 10;
             Currency p = Currency::fromDouble(10), v;
             int16_t rep = 2;
             QString t = QStringLiteral("Pane");
             const int32_t e = s.InviaRiga(q, p, rep, t, v, sc);
             // 99 marks a v that did not come back as 1.00, to tell it from an outcome of the
             // driver.
             return e != 0 ? e : v == Currency::fromInt(1) ? 0 : 99;
         },
         {"KX1000R2 Pane", "KX- ", "KX100GE", "KXSE(sconto 10,0%)"}},
        {"5000 surcharge",
         C::S5000,
         {},
         [](SwedaDriver& s) { return riga(s, 2, 5, 1, QString(), 0, -2.5f); },
         {"KX2* ", "KX500R1", "KX025GE", "KXSE(magg. 2,5%)"}},
        {"5000 quantity",
         C::S5000,
         {},
         [](SwedaDriver& s) { return riga(s, 2.5f, 1, 1, QString()); },
         {"KX2. ", "KX5* ", "KX100R1"}},
        {"5000 subtotal percentage",
         C::S5000,
         {},
         [](SwedaDriver& s) { return subtotale(s, 0, -12.5f); },
         {"KXST", "KX13% ", "KXST"}},
        {"5000 subtotal value",
         C::S5000,
         {},
         [](SwedaDriver& s) { return subtotale(s, 1.5, 0); },
         {"KXST", "KX- ", "KX150GE"}},
        {"5000 confirm sends nothing", C::S5000, {}, [](SwedaDriver& s) { return s.InviaConferma(); }, {}},
        {"5000 X report", C::S5000, {}, [](SwedaDriver& s) { return s.InviaRapportoTotali(); }, {"KX0T1"}},
        {"5000 VAT journal", C::S5000, {}, [](SwedaDriver& s) { return s.InviaGiornaleIVA(); }, {"KX01T1"}},
        {"5000 clear", C::S5000, {}, [](SwedaDriver& s) { return s.ClearDisplay(); }, {"KRCL"}},
    };
    for (const auto& c : casi) {
        auto d = driver(c.classe, c.chiavi);
        if (!d) GTEST_SKIP() << "no socat";
        presi();
        EXPECT_EQ(c.op(*d), 0) << c.nome;
        EXPECT_EQ(presi(), c.righe) << c.nome;
        sweda.reset();
    }
}

TEST_F(SwedaTest, VariantErrorsAndTheRepeatedPayment) {
    RitmoRapidoGuard ritmo;
    const struct {
        C classe;
        // The raw bytes of the answer, so that a case can hold a foreign prefix or extra
        // characters.
        QByteArray risposta;
        int32_t esito;
        // "E6" is no error line for the SWEDA class, which reads on to the EOT and takes the
        // payment as done. The SWEDA5000 looks only at the character after "DE", so "DE3x" counts
        // as 3 and brings the repeat, with the Clear and subtotal lines of its own class.
        QStringList righe;
    } casi[] = {
        {C::Sweda, "DE3\r", 0, {"KX2000T1", "KRCL", "KRST", "KX2000T1"}},
        {C::Sweda, "DE6\r", 20, {"KX2000T1", "KRCL"}},
        {C::Sweda, "E6\r\x04\r", 0, {"KX2000T1"}},
        {C::S204, "DE2\r", 30, {"KX2000T1", "KXCL"}},
        {C::S5000, "DE3x\r", 0, {"KX2000T1", "KRCL", "KXST", "KX2000T1"}},
    };
    for (const auto& c : casi) {
        auto d = driver(c.classe);
        if (!d) GTEST_SKIP() << "no socat";
        // Answers one line only, so the payment repeated after error 3 meets a normal register.
        sweda->guasta({"KX2000", R::Grezza, c.risposta});
        EXPECT_EQ(paga(*d, 20, "C"), c.esito) << c.risposta.toStdString();
        EXPECT_EQ(presi(), c.righe) << c.risposta.toStdString();
        sweda.reset();
    }
}

// No description, text or tax code can end its line early and make the rest
// a command of its own: control characters go whatever the cleaning level.
TEST_F(SwedaTest, ControlCharactersNeverEndALine) {
    RitmoRapidoGuard ritmo;
    // After the CR stands the Master's closure line; if the CR went through, the register would
    // read it as a command to close.
    const QString pane = QStringLiteral("PANE\rK0021T1");
    const struct {
        C classe;
        std::function<int32_t(SwedaDriver&)> op;
        const char* riga;
    } casi[] = {
        {C::Master, [&](SwedaDriver& s) { return riga(s, 1, 1, 1, pane); }, "KX100R1PANEK0021T1"},
        {C::S5000, [&](SwedaDriver& s) { return riga(s, 1, 1, 1, pane); }, "KX100R1 PANEK0021T1"},
        {C::Master, [&](SwedaDriver& s) { return testo(s, QStringLiteral("A\nB\rK001T1")); }, "KXABK001T1AC"},
        {C::S5000, [&](SwedaDriver& s) { return testo(s, QStringLiteral("A\r\nK0T1")); }, "KXSEAK0T1"},
        {C::S204, [&](SwedaDriver& s) { return codice(s, "RSS\rK0021T1"); }, "KXFCRSSK0021T1"},
    };
    for (const auto& c : casi) {
        auto d = driver(c.classe);
        if (!d) GTEST_SKIP() << "no socat";
        presi();
        EXPECT_EQ(c.op(*d), 0) << c.riga;
        // One line, with the text on both sides of the removed characters joined, shows that
        // nothing after the CR became a line of its own.
        EXPECT_EQ(presi(), QStringList{QLatin1String(c.riga)});
        EXPECT_EQ(sweda->chiusure(), 0);
        sweda.reset();
    }
}

TEST_F(SwedaTest, WholeReceiptOnEveryClass) {
    RitmoRapidoGuard ritmo;
    for (const C c : {C::Master, C::Sweda, C::S204, C::S5000}) {
        auto d = driver(c);
        if (!d) GTEST_SKIP() << "no socat";
        int32_t n = 1;
        ASSERT_EQ(d->InviaAperturaScontrino(n), 0);
        ASSERT_EQ(codice(*d, "RSSMRA80A01H501U"), 0);
        ASSERT_EQ(riga(*d, 2, 1.5, 3, QStringLiteral("PANE")), 0);
        ASSERT_EQ(riga(*d, -1, 0.5, 2, QStringLiteral("RESO")), 0);
        ASSERT_EQ(testo(*d, QStringLiteral("GRAZIE")), 0);
        ASSERT_EQ(subtotale(*d, 0, 0), 0);
        // Part of the balance in cash, then an amount of 0 on B, which sends T4 alone and settles
        // the rest.
        ASSERT_EQ(paga(*d, 1, "C"), 0);
        ASSERT_EQ(paga(*d, 0, "B"), 0);
        EXPECT_EQ(d->InviaChiusuraScontrino(n), 0);
        // 2 x 1.50 less the returned 0.50 is 2.50, or 250 cents, on all four classes.
        EXPECT_EQ(sweda->totaleCentesimi(), 250) << int(c);
        const QStringList s = sweda->stampato();
        EXPECT_TRUE(s.contains(QStringLiteral("VENDITA R3 150 x2 PANE")))
            << s.join(QLatin1Char('|')).toStdString();
        EXPECT_TRUE(s.contains(QStringLiteral("VENDITA R2 050 x1 reso RESO")));
        EXPECT_TRUE(s.contains(QStringLiteral("CF RSSMRA80A01H501U")));
        EXPECT_TRUE(s.contains(QStringLiteral("PAGAMENTO T1 100")));
        EXPECT_TRUE(s.contains(QStringLiteral("PAGAMENTO T4")));
        EXPECT_FALSE(s.filter(QStringLiteral("IGNOTO")).size() > 0) << s.join(QLatin1Char('|')).toStdString();
        EXPECT_EQ(d->InviaAperturaCassetto(), 0);
        // The drawer line brings no answer to wait for, so the register gets a moment before it is
        // taken down.
        QTest::qWait(20);
        sweda.reset();
    }
}

// A whole value discount, on the subtotal or on a row, reaches the register
// with its point: 11,00 less 1,00 is a receipt of 10,00, never 10,99.
TEST_F(SwedaTest, AWholeValueDiscountIsTypedWithItsPoint) {
    RitmoRapidoGuard ritmo;
    const struct {
        const char* caso;
        C classe;
        std::initializer_list<std::pair<const char*, const char*>> chiavi;
        bool suRiga;
        // The units go with their point and the cents follow, as "1. " and "00GE". By default the
        // Master types a subtotal discount in cents, "100GE", and needs no point; MODO_SCONTO 0
        // switches it to the two lines.
        QStringList sconto; // the lines that type it
    } casi[] = {
        {"SWEDA subtotal", C::Sweda, {}, false, {"KR- ", "KR1. ", "KR00GE"}},
        {"Sweda204 subtotal", C::S204, {}, false, {"KX- ", "KX1. ", "KX00GE"}},
        {"Master subtotal without cents",
         C::Master,
         {{"MODO_SCONTO", "0"}},
         false,
         {"KX- ", "KX1. ", "KX00GE"}},
        {"Master subtotal in cents", C::Master, {}, false, {"KX- ", "KX100GE"}},
        {"SWEDA row", C::Sweda, {}, true, {"KR- ", "KR1. ", "KR00GE"}},
        {"Sweda204 row", C::S204, {}, true, {"KX- ", "KX1. ", "KX00GE"}},
    };
    for (const auto& c : casi) {
        SCOPED_TRACE(c.caso);
        auto d = driver(c.classe, c.chiavi);
        if (!d) GTEST_SKIP() << "no socat";
        int32_t n = 1;
        ASSERT_EQ(d->InviaAperturaScontrino(n), 0);
        presi();
        ASSERT_EQ(riga(*d, 1, 11, 1, QStringLiteral("PANE"), c.suRiga ? 1 : 0), 0);
        if (!c.suRiga) {
            ASSERT_EQ(subtotale(*d, 1, 0), 0);
        }
        // Read without clearing, and only the end is compared, because the row, and the subtotal
        // where there is one, come before the discount.
        const QStringList righe = testi(sweda->comandi());
        EXPECT_EQ(righe.mid(righe.size() - c.sconto.size()), c.sconto) << righe.join(u'|').toStdString();
        ASSERT_EQ(paga(*d, 10, "C"), 0);
        // One receipt of 1000 cents: a discount read as a single cent would leave 10.99 due, more
        // than the 10.00 paid.
        EXPECT_EQ(sweda->ricevute(), QList<qint64>{1000});
        sweda.reset();
    }
}

TEST_F(SwedaTest, FixedAnswersAndTheLentPort) {
    RitmoRapidoGuard ritmo;
    auto d = driver(C::Sweda);
    if (!d) GTEST_SKIP() << "no socat";
    QDateTime data;
    int16_t a = 1, b = 2;
    Currency i;
    QString m;
    // SWEDA answers these two calls with an exception, while the Master further down returns
    // outcome 300 for the first of them.
    EXPECT_THROW(d->AnnullaDocumento(data, a, b, i, m), NonOfferta);
    EXPECT_THROW(d->InviaAperturaPraticaReso(data, a, b, m), NonOfferta);
    int32_t n = 0;
    EXPECT_EQ(d->InviaAperturaScontrinoNF(n), 300);
    EXPECT_EQ(d->InviaChiusuraScontrinoNF(n), 300);
    EXPECT_EQ(d->GetSerialNo(), QString());
    QString q = QStringLiteral("LASTSCO");
    EXPECT_EQ(d->Query(q), QStringLiteral("NUM: ERR NOT_SUPPORTED\r\nTOT: ERR NOT_SUPPORTED"));
    EXPECT_EQ(d->GetOrdineTotali().toStringList().first(), QStringLiteral("A"));
    EXPECT_EQ(d->GetOrdineTotali().toStringList().at(3), QStringLiteral("C"));
    // The port belongs to the main window: the next driver finds it open.
    d.reset();
    EXPECT_TRUE(linea->PortOpen());
    // The simulator built for SWEDA stays in use. The Master does not read its "DE" lines as
    // errors, which does no harm as long as no error is cued here.
    auto m5 = driver(C::Master);
    QDateTime data2;
    EXPECT_EQ(m5->AnnullaDocumento(data2, a, b, i, m), 300);
    EXPECT_EQ(m5->InviaConferma(), 0);
}

TEST_F(SwedaTest, SettingsOfEachClass) {
    impostazioni(QStringLiteral("24"), {{"EOT_DELAY", "abc"},
                                        {"FREETEXTMODE", "3"},
                                        {"INTER_PKT_DELAY", "99999"},
                                        {"CLEAN_CHARS_LEVEL", "2.5"},
                                        {"DEBUG", "2"}});
    const SWEDA_MASTER m;
    // Text that is no number counts as 0 and does not bring back a default such as the 30 of SWEDA
    // below.
    EXPECT_EQ(m.impostazioni().attesaRisposta, 0);
    EXPECT_EQ(m.impostazioni().testoLibero, 1);
    EXPECT_EQ(m.impostazioni().ritardoPacchetto, 0); // out of range: the initial value
    EXPECT_EQ(m.impostazioni().livelloPulizia, 2);   // halves to even
    EXPECT_TRUE(m.impostazioni().geMode);
    EXPECT_TRUE(m.impostazioni().modoSconto);
    EXPECT_FALSE(gDebugRegCassa);
    const SWEDA s; // its own section: the defaults
    EXPECT_FALSE(s.impostazioni().geMode);
    EXPECT_EQ(s.impostazioni().attesaRisposta, 30);
    impostazioni(QStringLiteral("11"), {{"GE_MODE", "1.0"}, {"FC_MODE", "99999999999"}});
    // This FC_MODE does not fit in 32 bits, and the constructor throws, unlike the out of range
    // INTER_PKT_DELAY above, which falls back to its initial value.
    EXPECT_THROW(SWEDA5000{}, RuntimeError);
    impostazioni(QStringLiteral("11"), {{"FC_MODE", "1"}});
    const SWEDA5000 c;
    EXPECT_FALSE(c.impostazioni().geMode); // only the text "1"
    EXPECT_EQ(c.impostazioni().fcMode, 1);
}

TEST_F(SwedaTest, ModelSelectionThroughTheFront) {
    RitmoRapidoGuard ritmo;
    RegistraDriverSweda();
    reg().setComPort(3);
    reg().fNoTest = true;
    const struct {
        // The same numbers name the INI sections that the fixture writes for these classes.
        int16_t modello;
        C classe;
    } casi[] = {{24, C::Master}, {2, C::Sweda}, {21, C::S204}, {11, C::S5000}};
    for (const auto& c : casi) {
        reg().setModelloRegistratore(c.modello);
        // The cast gives null for a driver of another family, and the ASSERT has to stop the test
        // before d is used.
        const auto* d = dynamic_cast<SwedaDriver*>(reg().driver());
        ASSERT_NE(d, nullptr) << c.modello;
        EXPECT_EQ(d->classe(), c.classe) << c.modello;
    }
}

} // namespace
} // namespace bn::test
