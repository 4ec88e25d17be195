/*
 * Drives a CUSTOM_RT_RS232 driver over a serial line against a simulated printer and compares the
 * exact commands sent, the text printed, the return codes and the global state left behind. A
 * typical test builds a driver, runs the connection test, clears the simulator's record, calls the
 * driver and then reads the record back. Faults are queued in the simulator, message boxes
 * announced and settings written before the call that meets them. Money goes in as Currency and
 * leaves as zero-padded hundredths, so 2.50 travels as 000000250. The last test needs no
 * simulator: it creates the driver through the registry on a recording port.
 */
#include "register/drivers/custom/CUSTOM_RT_RS232.h"
#include "register/drivers/custom/CustomProtocol.h"
#include "register/drivers/custom/RegistraCustom.h"

#include "base/VbFormat.h"
#include "tests/register/CustomDriverFixture.h"

#include <QTest>

#include <functional>

namespace bn::test {
namespace {

using Cue = CustomPrinterSim::Cue;
using G = CustomPrinterSim::Guasto;

// Builds the fixed-width columns of the expected frames. leftJustified does not cut, so a text
// longer than n stays whole and the comparison fails instead of hiding the excess.
QString pad(const char* testo, int n) {
    return QString::fromLatin1(testo).leftJustified(n, u' ');
}

// Adds driver construction and short call wrappers to the shared fixture. The wrappers take plain
// values and make the named variables that the driver's calls take, so whatever the driver writes
// back into them is lost; a test that checks such a write calls the driver directly.
class CustomRtSerialTest : public CustomDriverFixture {
protected:
    // A fatal failure in the base SetUp returns only from that function, hence the check before
    // the line is used. GTEST_SKIP here also keeps the test body from running. The short TIMOUT
    // and DELAY_FISCLOSE keep the real waits of the tests small.
    void SetUp() override {
        CustomDriverFixture::SetUp();
        if (HasFatalFailure()) return;
        if (!seriale()) GTEST_SKIP() << "socat is not available";
        impostazioni(QStringLiteral("40"), {{"TIMOUT", "1"}, {"DELAY_FISCLOSE", "0.01"}});
    }

    // The driver gets a raw pointer and linea stays the owner, so the driver must not be used once
    // the fixture has released the line.
    std::unique_ptr<CUSTOM_RT_RS232> driver() {
        auto d = std::make_unique<CUSTOM_RT_RS232>();
        d->setCommObj(linea.get());
        return d;
    }

    // An RT printer, already asked (the front's connection test).
    std::unique_ptr<CUSTOM_RT_RS232> pronto() {
        // Uses EXPECT because ASSERT macros need a function returning void. The record is cleared
        // last, so a test's expected list starts with its own first command and does not hold the
        // three queries of the connection test.
        auto d = driver();
        EXPECT_EQ(d->VerificaRegistratoreConnesso(), 0);
        QTest::qWait(20); // the last acknowledgement reaches the printer
        sim->azzera();
        return d;
    }

    // A positive sconto is a percentage off and a negative one a surcharge; sv works the same way
    // as an amount. With a price of 10.00, sconto -5 adds 0.50 and sv 1.50 takes off 1.50.
    // descrizione is a copy, so the cleaning done by the driver does not show here.
    static int32_t riga(Base& d, float q, double prezzo, int16_t reparto, QString descrizione, double sv = 0,
                        float sconto = 0) {
        Currency p = Currency::fromDouble(prezzo);
        Currency v = Currency::fromDouble(sv);
        return d.InviaRiga(q, p, reparto, descrizione, v, sconto);
    }
    // tipo is the tender letter, "C" for cash (CONTANTE) and "B" for BANCOMAT. The driver may
    // change numero, but that value ends with this call.
    static int32_t paga(Base& d, double importo, const char* tipo, int16_t numero = 0) {
        Currency i = Currency::fromDouble(importo);
        QString t = QString::fromLatin1(tipo);
        return d.InviaTotale(i, t, numero);
    }
    // One receipt of one row paid in cash, closed.
    void scontrino(Base& d, double prezzo = 2.50) {
        // The ASSERTs leave only this helper when they fail; the calling test goes on with its
        // next statement.
        int32_t n = 0;
        ASSERT_EQ(d.InviaAperturaScontrino(n), 0);
        ASSERT_EQ(riga(d, 1, prezzo, 1, QStringLiteral("ACQUA")), 0);
        ASSERT_EQ(paga(d, prezzo, "C"), 0);
        ASSERT_EQ(d.InviaChiusuraScontrino(n), 0);
    }
};

// The first test asks three things in a fixed order: 510, 008, 009. Later calls depend on fNoTest
// and on the NO_RT setting, so the steps below build on each other and cannot be reordered.
TEST_F(CustomRtSerialTest, ConnectionTestAsksRtStatusSerialAndPaper) {
    auto d = driver();
    EXPECT_EQ(d->VerificaRegistratoreConnesso(), 0);
    EXPECT_TRUE(gModoRT);
    EXPECT_EQ(d->matricola(), QStringLiteral("STMTE12345"));
    EXPECT_EQ(sim->comandi(), (QStringList{QStringLiteral("1 510 "), QStringLiteral("1 008 "), QStringLiteral("1 009 ")}));

    // Once RT is known the printer is not asked again; NO_RT overrules it.
    sim->azzera();
    // With fNoTest set the call returns 0 without sending anything, which is why it must be false
    // again before the paper check: the end of paper can only be learned from the printer.
    d->fNoTest = true;
    EXPECT_EQ(d->VerificaRegistratoreConnesso(), 0);
    EXPECT_TRUE(sim->comandi().isEmpty());
    tillbox(QStringLiteral("40"), QStringLiteral("NO_RT"), QStringLiteral("1"));
    EXPECT_FALSE(d->IsRT());
    EXPECT_FALSE(gModoRT);

    sim->setFineCarta(true);
    d->fNoTest = false;
    EXPECT_EQ(d->VerificaRegistratoreConnesso(), 30);
}

TEST_F(CustomRtSerialTest, WholeReceiptTravelsFrameByFrame) {
    auto d = pronto();
    int32_t n = 0;
    // The literal is split because a hex escape takes as many hex digits as follow: "\x03123"
    // would be read as one oversized character. The control byte 0x03 must reach the frame as a
    // space, giving "ABCD 123".
    QString lotteria = QStringLiteral("ABCD\x03" "123");
    ASSERT_EQ(d->InviaAperturaScontrino(n, lotteria), 0);
    EXPECT_EQ(sim->comandi(), (QStringList{QStringLiteral("1 011 "), QStringLiteral("3 019 ABCD 123")}));

    const QString acqua = pad("ACQUA", 22);
    // Each entry lists the input of one row and the commands it must cause. In "10322" the 03 is
    // the department and 22 the length of the text that follows, then come nine digits of
    // hundredths. The adjustment is its own command with its own length: "Sconto  10%" has 11
    // characters, hence "30311", and 10% of 10.00 gives 000000100. A quantity other than 1 first
    // sends a text line, and the row then carries the product, 3 x 1,10 = 000000330.
    struct Riga {
        float q;
        double prezzo, sv;
        float sconto;
        QStringList attesi;
    } righe[] = {
        {1, 2.50, 0, 0, {QStringLiteral("3 101 10322") + acqua + QStringLiteral("000000250")}},
        {3, 1.10, 0, 0,
         {QStringLiteral("3 002 122") + pad("3 x 1,10", 22), QStringLiteral("3 101 10322") + acqua + QStringLiteral("000000330")}},
        {1, 10.00, 0, 10,
         {QStringLiteral("3 101 10322") + acqua + QStringLiteral("000001000"), QStringLiteral("3 101 30311Sconto  10%000000100")}},
        {1, 10.00, 1.50, 0,
         {QStringLiteral("3 101 10322") + acqua + QStringLiteral("000001000"), QStringLiteral("3 101 30310Sconto 1.5000000150")}},
        {1, 10.00, 0, -5,
         {QStringLiteral("3 101 10322") + acqua + QStringLiteral("000001000"), QStringLiteral("3 101 20309Magg.  5%000000050")}},
        {1, 10.00, -2, 0,
         {QStringLiteral("3 101 10322") + acqua + QStringLiteral("000001000"), QStringLiteral("3 101 20307Magg. 2000000200")}},
    };
    for (const Riga& r : righe) {
        // Only the record is cleared between rows; the receipt stays open, so the amounts add up
        // to the subtotal used below.
        sim->azzera();
        EXPECT_EQ(riga(*d, r.q, r.prezzo, 3, QStringLiteral("ACQUA"), r.sv, r.sconto), 0);
        EXPECT_EQ(sim->comandi(), r.attesi) << r.q << " " << r.prezzo;
    }
    // 2.50 + 3.30 + 9.00 + 8.50 + 10.50 + 12.00 = 45.80; 10% off the subtotal.
    sim->azzera();
    // A zero amount with a percentage of 10 asks for a percentage discount. The driver sends 3
    // 003, then the query 1 003, and only then the discount, whose 000000458 is 10% of 45.80.
    Currency zero;
    float dieci = 10;
    EXPECT_EQ(d->InviaSubtotale(zero, dieci), 0);
    EXPECT_EQ(sim->comandi(), (QStringList{QStringLiteral("3 003 "), QStringLiteral("1 003 "),
                                           QStringLiteral("3 001 313Sconto 10,00%000000458")}));
    sim->azzera();
    Currency venti = Currency::fromInt(20);
    QString contanti = QStringLiteral("C");
    // Starts at 0 and comes back as 1, which is why InviaTotale is called directly here instead of
    // through paga.
    int16_t numero = 0;
    EXPECT_EQ(d->InviaTotale(venti, contanti, numero), 0);
    EXPECT_EQ(numero, 1);
    EXPECT_EQ(paga(*d, 30, "B"), 0);
    // The first two digits are the payment code, 01 for cash and 08 for the bank card, and the
    // last nine are the hundredths: 000002000 is 20.00.
    EXPECT_EQ(sim->dati(QStringLiteral("3007")),
              (QStringList{QStringLiteral("01000100000002000"), QStringLiteral("08000100000003000")}));

    QString codice = QStringLiteral("RSSMRA80A01H501U");
    EXPECT_EQ(d->InviaCodiceFiscale(codice), 0);
    // The second text holds the control byte 0x02, which must turn into a space, so "A PRESTO" is
    // announced with length 08.
    for (QString cortesia : {QStringLiteral("GRAZIE"), QStringLiteral("A\x02PRESTO")})
        d->InviaVarCourtesy(cortesia);
    // Cleared after the tax code and the courtesy lines were handed over: that the closing's list
    // still holds them proves the driver keeps them and sends them only while closing. The tax
    // code box goes before 3 011, the courtesy lines between 3 011 and 3 015.
    sim->azzera();
    ASSERT_EQ(d->InviaChiusuraScontrino(n), 0);
    EXPECT_EQ(sim->comandi(),
              (QStringList{QStringLiteral("3 010 132") + pad("********************", 32),
                           QStringLiteral("3 010 132") + pad("*  Codice fiscale  *", 32),
                           QStringLiteral("3 010 132") + pad("* RSSMRA80A01H501U *", 32),
                           QStringLiteral("3 010 132") + pad("********************", 32), QStringLiteral("3 011 "),
                           QStringLiteral("3 012 106GRAZIE"), QStringLiteral("3 012 108A PRESTO"),
                           QStringLiteral("3 015 "), QStringLiteral("1 003 "), QStringLiteral("1 104 ")}));
    // The closing also publishes the receipt number, the closure number and the serial number in
    // globals.
    EXPECT_EQ(sim->ricevute(), 1);
    EXPECT_EQ(gNumeroUltimoScontrino, 1);
    EXPECT_EQ(gNumeroChiusura, 1);
    EXPECT_EQ(gMatricolaRDC, QStringLiteral("STMTE12345"));
    // The paper is compared trimmed and by selected lines, so the layout around them is free to
    // differ.
    QStringList carta;
    for (const QString& r : sim->stampato())
        carta << r.trimmed();
    for (const char* attesa : {"LOTTERIA ABCD 123", "Sconto  10% -1.00", "SUBTOTALE 45.80", "Sconto 10,00% -4.58",
                               "PAGAMENTO 01 20.00", "PAGAMENTO 08 30.00", "*  Codice fiscale  *", "GRAZIE",
                               "SCONTRINO N. 1"})
        EXPECT_TRUE(carta.contains(QString::fromLatin1(attesa))) << attesa << "\n" << carta.join(u'\n').toStdString();
}

// The display is one string of 40 characters, two rows of 20. Opening a receipt blanks it. A row
// shows the description cut to 12 characters, the amount in 8 and the quantity line below.
TEST_F(CustomRtSerialTest, CustomerDisplayShowsRowsAndWhatIsStillDueOrTheChange) {
    tillbox(QStringLiteral("40"), QStringLiteral("DISPLAYON"), QStringLiteral("1"));
    auto d = pronto();
    int32_t n = 0;
    ASSERT_EQ(d->InviaAperturaScontrino(n), 0);
    EXPECT_EQ(sim->display(), QString(40, u' '));
    ASSERT_EQ(riga(*d, 3, 1.10, 3, QStringLiteral("ACQUA MINERALE NATURALE")), 0);
    EXPECT_EQ(sim->display(), pad("ACQUA MINERA", 12) + pad("3,3", 8) + pad("3 x 1,10", 20));
    // The cases must stay in this order, because the payments add up on one receipt of 3.30: after
    // 1.00 there is 2,30 to pay, and after another 4.00 the change is 1.00 + 4.00 - 3.30 = 1,70.
    struct Case {
        double importo;
        const char* riga2;
    } cases[] = {{1.00, "da pagare:      2,30"}, {4.00, "RESTO:          1,70"}};
    for (const Case& c : cases) {
        EXPECT_EQ(paga(*d, c.importo, "C"), 0);
        EXPECT_EQ(sim->display().mid(20), QString::fromLatin1(c.riga2)) << c.importo;
        EXPECT_EQ(sim->display().left(20).trimmed(), Format(Currency::fromDouble(c.importo), QStringLiteral("#0.00")));
    }
}

// A return row shows its minus sign only in the text line. The row command marks the return with a
// leading 9 instead of 1 and carries 2 x 5.00 as the positive 000001000; its 10% discount is
// 000000100, positive as well.
TEST_F(CustomRtSerialTest, ReturnRowsAndAdjustmentsKeepTheirDigitFieldsUnsigned) {
    auto d = pronto();
    int32_t n = 0;
    ASSERT_EQ(d->InviaAperturaScontrino(n), 0);
    sim->azzera();
    EXPECT_EQ(riga(*d, -2, 5.00, 1, QStringLiteral("ACQUA"), 0, 10), 0);
    EXPECT_EQ(sim->comandi(), (QStringList{QStringLiteral("3 002 122") + pad("Reso: -2 x 5,00", 22),
                                           QStringLiteral("3 101 90122") + pad("ACQUA", 22) + QStringLiteral("000001000"),
                                           QStringLiteral("3 101 30111Sconto  10%000000100")}));
    // A description is cleaned before it enters the frame, and the caller sees it.
    QString descrizione = QStringLiteral("PANE\x03\x02 FRESCO");
    Currency p = Currency::fromInt(1);
    Currency v;
    float q = 1, s = 0;
    int16_t reparto = 1;
    EXPECT_EQ(d->InviaRiga(q, p, reparto, descrizione, v, s), 0);
    EXPECT_FALSE(descrizione.contains(QChar(2)) || descrizione.contains(QChar(3)));
    EXPECT_TRUE(descrizione.startsWith(QStringLiteral("PANE")));
}

// Here the driver itself keeps the sum and the change, and no fiscal payment command (3007) goes
// out. The amounts are set against the right edge of a 32-column line: 27 + 5 characters for 15,00
// and 28 + 4 for 5,00. TOTALE is printed once, before the first payment, and not again for the
// second.
TEST_F(CustomRtSerialTest, NonFiscalDocumentKeepsItsOwnTotalAndChange) {
    auto d = pronto();
    int32_t n = 0;
    ASSERT_EQ(d->InviaAperturaScontrinoNF(n), 0);
    EXPECT_EQ(riga(*d, 1, 10.00, 1, QStringLiteral("LIBRO")), 0);
    EXPECT_EQ(riga(*d, 1, 5.00, 1, QStringLiteral("PENNA")), 0);
    EXPECT_EQ(d->totaleNF(), Currency::fromInt(15));
    EXPECT_EQ(paga(*d, 20, "C"), 0);
    EXPECT_EQ(d->restoNF(), Currency::fromInt(5));
    EXPECT_EQ(paga(*d, 0, "B"), 0); // pays what is still due: nothing
    ASSERT_EQ(d->InviaChiusuraScontrinoNF(n), 0);
    EXPECT_EQ(sim->stampato(),
              (QStringList{QStringLiteral("n. 1 X 10,00"), pad("LIBRO", 27) + QStringLiteral("10,00"),
                           QStringLiteral("n. 1 X 5,00"), pad("PENNA", 28) + QStringLiteral("5,00"),
                           pad("TOTALE", 27) + QStringLiteral("15,00"), QString(),
                           pad("CONTANTE", 27) + QStringLiteral("20,00"), pad("BANCOMAT", 28) + QStringLiteral("0,00"),
                           pad("RESTO", 28) + QStringLiteral("5,00"), QStringLiteral("FINE DOCUMENTO")}));
    EXPECT_EQ(sim->dati(QStringLiteral("3007")), QStringList());
}

// A line the printer refuses in a non-fiscal document or in the reprint
// reaches the caller with the printer's answer, and a row that was not
// printed whole does not count in the document's total.
TEST_F(CustomRtSerialTest, RefusedLinesOfNonFiscalDocumentsAndReprintsReachTheCaller) {
    auto d = pronto();
    scontrino(*d); // the receipt the reprint reads
    int32_t n = 0;
    // These lambdas hold the driver and n by reference, so the cases may run only inside this
    // test.
    auto apri = [&] { return d->InviaAperturaScontrinoNF(n); };
    auto penna = [&] { return riga(*d, 1, 5, 1, QStringLiteral("PENNA")); };
    auto ristampa = [&] {
        QDateTime zero;
        int16_t numero = 0;
        return d->RistampaScontrino(zero, numero);
    };
    // dopo chooses which line of an action is refused. A discounted row sends its quantity line,
    // then the discount line, so 1 hits the discount. A payment sends the TOTALE line, an empty
    // line and the tender line, so 0 hits the first and 2 the last.
    struct Case {
        const char* nome;
        const char* comando; // the command refused
        int dopo;            // frames of it let through first
        bool documento;      // a non-fiscal document with one row of 10,00 open first
        std::function<int32_t()> azione;
        double totale; // the document's total afterwards
    } cases[] = {
        {"first line of a row", "4003", 0, false, penna, 0},
        {"discount line of a row", "4003", 1, false,
         [&] { return riga(*d, 1, 5, 1, QStringLiteral("PENNA"), 0, 10); }, 0},
        {"last line of a row", "4003", 1, false, penna, 0},
        {"a row after a good one", "4003", 0, true, penna, 10},
        {"subtotal line", "4003", 1, true,
         [&] {
             Currency nessuno;
             float sconto = 0;
             return d->InviaSubtotale(nessuno, sconto);
         },
         10},
        {"total line of a payment", "4003", 0, true, [&] { return paga(*d, 20, "C"); }, 10},
        {"payment line", "4003", 2, true, [&] { return paga(*d, 20, "C"); }, 0},
        {"reading the last receipt", "1004", 0, false, ristampa, 0},
        {"reading its journal range", "8006", 0, false, ristampa, 0},
        {"a line of the copy", "4003", 1, false, ristampa, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.nome);
        ASSERT_EQ(apri(), 0);
        if (c.documento) {
            ASSERT_EQ(riga(*d, 1, 10, 1, QStringLiteral("LIBRO")), 0);
        }
        // Clears the record after the preparation, so that its own opening and row are not counted
        // among the frames of the action under test.
        sim->azzera();
        Cue cue(G::ErroreStampante, QString::fromLatin1(c.comando), 1, QStringLiteral("08"));
        // Lets this many frames of the command pass before the fault strikes once with error 08,
        // which the driver reports as 1.
        cue.dopo = c.dopo;
        sim->guasta(cue);
        EXPECT_EQ(c.azione(), 1) << sim->comandi().join(u'\n').toStdString();
        // The check is chosen by the start of the case name, so renaming a case can change what is
        // tested. A reprint that cannot read its data must not send 4001 at all; for the copied
        // line neither check applies, and only the return code counts.
        if (QByteArray(c.nome).startsWith("reading")) {
            EXPECT_EQ(sim->dati(QStringLiteral("4001")), QStringList()) << "nothing is printed";
        } else if (!QByteArray(c.nome).startsWith("a line")) {
            EXPECT_EQ(d->totaleNF(), Currency::fromDouble(c.totale));
        }
        d->InviaChiusuraScontrinoNF(n); // the reprint may have closed its own already
    }
}

// Each misbehaviour of the printer, met by one command with an answer.
TEST_F(CustomRtSerialTest, MisbehavingPrinterGivesTheResultOfItsFault) {
    // One call, InviaRapportoTotali, meets each fault. In a Cue an empty command matches whichever
    // command comes, and a count of -1 repeats the fault without end. The number of frames seen
    // and the number of reports printed are checked apart, because a command can be carried out
    // although its answer never arrives.
    struct Case {
        const char* nome;
        Cue cue;
        bool veloce; // a time-out is expected: the clock runs fast
        int32_t atteso;
        const char* errore;  // gUltimoErroreRDC afterwards, when set
        int trasmissioni;    // frames of the command the printer saw
        int rapporti;        // reports printed
    } cases[] = {
        {"nak once", {G::NakAlFrame, {}, 1}, false, 0, nullptr, 2, 1},
        {"nak always", {G::NakAlFrame, {}, -1}, false, 1, "Superato il massimo numero di tentativi", 4, 0},
        {"silence", {G::Silenzio, {}, -1}, true, 60, nullptr, 1, 0},
        {"ack without answer", {G::SoloAck, {}, 1}, true, 60, nullptr, 1, 1},
        {"late answer", {G::RispostaLenta, {}, 1, {}, 300}, false, 0, nullptr, 1, 1},
        {"error 03", {G::ErroreStampante, {}, 1, QStringLiteral("03")}, false, 10, "Valore non valido", 1, 0},
        {"error 54", {G::ErroreStampante, {}, 1, QStringLiteral("54")}, false, 70, nullptr, 1, 0},
        {"error 08", {G::ErroreStampante, {}, 1, QStringLiteral("08")}, false, 1, "Errore 08", 1, 0},
        // The answer's check digits are not the driver's business.
        {"bad checksum", {G::ChecksumErrato, {}, 1}, false, 0, nullptr, 1, 1},
        {"partial answer", {G::RispostaParziale, {}, 1}, true, 60, nullptr, 1, 1},
        {"no start once", {G::RispostaSenzaStx, {}, 1}, false, 0, nullptr, 1, 1},
        {"no start always", {G::RispostaSenzaStx, {}, -1}, false, 60, nullptr, 1, 1},
    };
    // One driver serves all the cases, so state left over from one fault would show up in the
    // next.
    auto d = pronto();
    for (const Case& c : cases) {
        sim->azzera();
        gUltimoErroreRDC.clear();
        sim->guasta(c.cue);
        int32_t r;
        {
            // The fast clock lives only in this block and ends before the waits below, which need
            // real time to let the simulator work.
            std::unique_ptr<OrologioVeloce> orologio;
            if (c.veloce) orologio = std::make_unique<OrologioVeloce>();
            r = d->InviaRapportoTotali();
        }
        EXPECT_EQ(r, c.atteso) << c.nome;
        if (c.errore) {
            EXPECT_EQ(gUltimoErroreRDC, QString::fromUtf8(c.errore)) << c.nome;
        }
        // With the fast clock the driver may give up before a busy machine
        // has let the printer read the frame: give the printer its turn.
        for (int i = 0; i < 100 && (sim->comandi().filter(QStringLiteral("2 003")).size() < c.trasmissioni ||
                                    sim->stampato().count(QStringLiteral("RAPPORTO REPARTI")) < c.rapporti);
             ++i)
            QTest::qWait(20);
        EXPECT_EQ(sim->comandi().filter(QStringLiteral("2 003")).size(), c.trasmissioni) << c.nome;
        EXPECT_EQ(sim->stampato().count(QStringLiteral("RAPPORTO REPARTI")), c.rapporti) << c.nome;
        // What is left of an answer must not spoil the next exchange.
        QTest::qWait(50);
        // Clearing the simulator also drops the faults still queued, including those with count
        // -1, so the same command must now succeed with a single frame.
        sim->azzera();
        EXPECT_EQ(d->InviaRapportoTotali(), 0) << c.nome;
        EXPECT_EQ(sim->comandi(), QStringList{QStringLiteral("2 003 ")}) << c.nome;
    }
}

// Looks at the single control bytes the driver sends back. With a fault that never ends there are
// 4 of them, one for each attempt.
TEST_F(CustomRtSerialTest, RefusalsAndAcknowledgementsOfTheLinkAreAnswered) {
    auto d = pronto();
    sim->guasta({G::NakAlFrame, {}, -1});
    EXPECT_EQ(d->InviaRapportoTotali(), 1);
    // The driver returns right after writing its last control byte, so the simulator needs a
    // moment to read it before it is counted.
    QTest::qWait(50);
    EXPECT_EQ(sim->handshake(), QByteArray(4, custom::ACK)); // each NAK answered with an ACK
    sim->azzera();
    sim->guasta({G::RispostaSenzaStx, {}, -1});
    EXPECT_EQ(d->InviaRapportoTotali(), 60);
    QTest::qWait(50);
    EXPECT_EQ(sim->handshake(), QByteArray(4, custom::NAK)); // each malformed answer refused
    sim->azzera();
    EXPECT_EQ(d->InviaRapportoTotali(), 0);
    QTest::qWait(50);
    EXPECT_EQ(sim->handshake(), QByteArray(1, custom::ACK));
}

// The clock is set to a known moment because the time goes into the frame: 14 March 2026, 09:26
// gives 1403260926, as ddMMyy and HHmm. Error 57 makes the driver set the printer's clock and send
// the refused row once more.
TEST_F(CustomRtSerialTest, DateAndTimeAreSetAndTheRefusedCommandSentAgain) {
    Clock::setRunningFrom(QDateTime(QDate(2026, 3, 14), QTime(9, 26)));
    auto d = pronto();
    int32_t n = 0;
    ASSERT_EQ(d->InviaAperturaScontrino(n), 0);
    const QString acqua = QStringLiteral("3 101 10322") + pad("ACQUA", 22) + QStringLiteral("000000250");

    sim->azzera();
    sim->guasta({G::ErroreStampante, QStringLiteral("3101"), 1, QStringLiteral("57")});
    EXPECT_EQ(riga(*d, 1, 2.50, 3, QStringLiteral("ACQUA")), 0);
    EXPECT_EQ(sim->comandi(), (QStringList{acqua, QStringLiteral("2 001 1403260926"), acqua}));

    // A clock the printer does not take: the row is reported not done.
    sim->azzera();
    sim->guasta({G::ErroreStampante, QStringLiteral("3101"), 1, QStringLiteral("57")});
    sim->guasta({G::ErroreStampante, QStringLiteral("2001"), 1, QStringLiteral("01")});
    // The expected message is registered before the call, because the driver shows its box while
    // the call is still running.
    msgs.expect(QStringLiteral("Registratore probabilmente in blocco"), mb::OK);
    EXPECT_EQ(riga(*d, 1, 2.50, 3, QStringLiteral("ACQUA")), 1);
    EXPECT_EQ(sim->comandi(), (QStringList{acqua, QStringLiteral("2 001 1403260926")}));

    // A printer that asks for its clock again and again is bounded too.
    sim->azzera();
    // With an empty command the fault also hits the clock command 2001. That failure ends the
    // attempt, so only the row and one clock setting go out.
    sim->guasta({G::ErroreStampante, {}, -1, QStringLiteral("57")});
    msgs.expect(QStringLiteral("Registratore probabilmente in blocco"), mb::OK);
    EXPECT_EQ(riga(*d, 1, 2.50, 3, QStringLiteral("ACQUA")), 1);
    EXPECT_EQ(sim->comandi().size(), 2);
    Clock::reset();
}

// The same lack of paper gives a different code by operation: 1 for a row, 200 for an opening, 30
// for the connection test. The receipt is opened while there is still paper, since otherwise the
// row could not be tried.
TEST_F(CustomRtSerialTest, PaperOutIsAFailureEverywhere) {
    auto d = pronto();
    int32_t n = 0;
    ASSERT_EQ(d->InviaAperturaScontrino(n), 0);
    sim->setFineCarta(true);
    msgs.expect(QStringLiteral("Registratore probabilmente in blocco"), mb::OK);
    EXPECT_EQ(riga(*d, 1, 2.50, 3, QStringLiteral("ACQUA")), 1);
    EXPECT_EQ(gUltimoErroreRDC, QStringLiteral("Errore 08"));
    EXPECT_EQ(d->InviaAperturaScontrino(n), 200);
    EXPECT_EQ(d->VerificaRegistratoreConnesso(), 30);
    EXPECT_EQ(sim->stampato(), QStringList());
}

// A void sends 7101 twice: with 8 after the date to ask whether it is possible, and with 1 to
// carry it out. The result 1000 means the printer has done the void. gAnnulloInCorso then stays
// set until the closing, and a payment in between returns 0 without sending 3007.
TEST_F(CustomRtSerialTest, VoidOfAReceiptOfThisPrinterWaitsUntilItIsReady) {
    auto d = pronto();
    scontrino(*d);
    sim->azzera();
    sim->setOccupato(2);
    QDateTime oggi = QDateTime::currentDateTime();
    const QString data = oggi.toString(QStringLiteral("ddMMyy"));
    int16_t numero = 1, chiusura = 1;
    Currency importo = Currency::fromDouble(2.5);
    QString matricola = QStringLiteral("STMTE12345");
    EXPECT_EQ(d->AnnullaDocumento(oggi, numero, chiusura, importo, matricola), 1000);
    EXPECT_TRUE(gAnnulloInCorso);
    EXPECT_EQ(sim->dati(QStringLiteral("7101")),
              (QStringList{QStringLiteral("A00010001") + data + QStringLiteral("810STMTE12345"),
                           QStringLiteral("A00010001") + data + QStringLiteral("110STMTE12345")}));
    EXPECT_EQ(sim->dati(QStringLiteral("1011")).size(), 4); // before, then until ready
    // The payment of a void is left to the printer; the closing ends it.
    EXPECT_EQ(paga(*d, 2.5, "C"), 0);
    int32_t n = 0;
    EXPECT_EQ(d->InviaChiusuraScontrino(n), 0);
    EXPECT_FALSE(gAnnulloInCorso);
    EXPECT_EQ(sim->dati(QStringLiteral("3007")), QStringList());
    EXPECT_TRUE(sim->stampato().contains(QStringLiteral("ANNULLO")));
}

// Four ways to stop a void, each ending before the execution command: a receipt the printer does
// not know (80), a printer that stays busy (200), an operator who declines (80) and no RT mode
// (300).
TEST_F(CustomRtSerialTest, VoidsThatCannotGoAheadSendNoExecution) {
    auto d = pronto();
    scontrino(*d);
    QDateTime oggi = QDateTime::currentDateTime();
    int16_t numero = 9, chiusura = 1;
    Currency importo;
    QString matricola;
    sim->azzera();
    EXPECT_EQ(d->AnnullaDocumento(oggi, numero, chiusura, importo, matricola), 80); // unknown receipt
    EXPECT_EQ(sim->dati(QStringLiteral("7101")).size(), 1);
    // Without amount and serial number the request ends at "800"; the void above, which has both,
    // sends "810" followed by the serial.
    EXPECT_TRUE(sim->dati(QStringLiteral("7101")).at(0).endsWith(QStringLiteral("800"))); // RESO_ANNULLO_MODE 1

    // A printer that never becomes ready ends the wait (each answer comes
    // well within its time-out: only the wait for readiness runs out).
    tillbox(QStringLiteral("40"), QStringLiteral("TIMOUT"), QStringLiteral("300"));
    auto paziente = driver();
    numero = 1;
    sim->azzera();
    sim->setOccupato(1000000);
    {
        // Makes the 300 of TIMOUT pass quickly. The block ends the fast clock before the next
        // driver is tried.
        OrologioVeloce orologio;
        EXPECT_EQ(paziente->AnnullaDocumento(oggi, numero, chiusura, importo, matricola), 200);
    }
    tillbox(QStringLiteral("40"), QStringLiteral("TIMOUT"), QStringLiteral("1"));
    EXPECT_EQ(sim->dati(QStringLiteral("7101")).size(), 1);
    EXPECT_FALSE(gAnnulloInCorso);
    sim->setOccupato(0);

    // The operator looks at the receipt first and says no.
    tillbox(QStringLiteral("40"), QStringLiteral("PREVIEW_IN_ANNULLASCO"), QStringLiteral("1"));
    tillbox(QStringLiteral("40"), QStringLiteral("RESO_ANNULLO_MODE"), QStringLiteral("0"));
    auto anteprima = driver();
    sim->azzera();
    // The No answer must leave exactly one 7101 in the record, the first request, with no
    // execution after it.
    msgs.expect(QStringLiteral("Verificare lo scontrino"), mb::No);
    EXPECT_EQ(anteprima->AnnullaDocumento(oggi, numero, chiusura, importo, matricola), 80);
    EXPECT_EQ(sim->dati(QStringLiteral("7101")),
              QStringList{QStringLiteral("A00010001") + oggi.toString(QStringLiteral("ddMMyy")) + QStringLiteral("0")});

    gModoRT = false;
    sim->azzera();
    EXPECT_EQ(d->AnnullaDocumento(oggi, numero, chiusura, importo, matricola), 300);
    EXPECT_EQ(sim->comandi(), QStringList());
}

// A refund uses the same 7101 command with R in place of A, first with 0 and then with 8 after the
// date. While it is open a payment returns 0 and sends nothing, and the closing ends the open
// state.
TEST_F(CustomRtSerialTest, RefundOpensAReturnDocumentClosedWithoutTender) {
    auto d = pronto();
    scontrino(*d);
    sim->azzera();
    QDateTime oggi = QDateTime::currentDateTime();
    const QString data = oggi.toString(QStringLiteral("ddMMyy"));
    int16_t numero = 1, chiusura = 1;
    QString matricola = QStringLiteral("STMTE12345");
    ASSERT_EQ(d->InviaAperturaPraticaReso(oggi, numero, chiusura, matricola), 0);
    EXPECT_TRUE(d->praticaResoAperta());
    EXPECT_EQ(sim->dati(QStringLiteral("7101")),
              (QStringList{QStringLiteral("R00010001") + data + QStringLiteral("010STMTE12345"),
                           QStringLiteral("R00010001") + data + QStringLiteral("810STMTE12345")}));
    EXPECT_EQ(riga(*d, -1, 2.50, 1, QStringLiteral("ACQUA")), 0);
    EXPECT_EQ(paga(*d, 2.50, "C"), 0);
    int32_t n = 0;
    EXPECT_EQ(d->InviaChiusuraScontrino(n), 0);
    EXPECT_FALSE(d->praticaResoAperta());
    EXPECT_EQ(sim->dati(QStringLiteral("3007")), QStringList());
    EXPECT_TRUE(sim->stampato().contains(QStringLiteral("RESO")));
    // Counts the sale and the refund: this counter is not reset when the record is cleared.
    EXPECT_EQ(sim->ricevute(), 2);

    // With tender on refunds the closing pays what is due itself, with 0.
    tillbox(QStringLiteral("40"), QStringLiteral("NO_TENDER_ON_REFUND"), QStringLiteral("0"));
    // A new driver is built after the setting is written, so that it works with the changed value.
    auto conPagamento = driver();
    ASSERT_EQ(conPagamento->InviaAperturaPraticaReso(oggi, numero, chiusura, matricola), 0);
    sim->azzera();
    EXPECT_EQ(conPagamento->InviaChiusuraScontrino(n), 0);
    EXPECT_EQ(sim->dati(QStringLiteral("3007")), QStringList{QStringLiteral("01000100000000000")});
}

TEST_F(CustomRtSerialTest, ClosuresAndReportsSendTheirCommands) {
    auto d = pronto();
    // Three calls cause four commands and three printouts. The totals report alone sends just 2
    // 003, so the two calls before it send three commands between them.
    EXPECT_EQ(d->InviaChiusuraFiscale(), 0);
    EXPECT_EQ(d->InviaGiornaleIVA(), 0);
    EXPECT_EQ(d->InviaRapportoTotali(), 0);
    EXPECT_EQ(sim->comandi(), (QStringList{QStringLiteral("2 102 "), QStringLiteral("2 002 "), QStringLiteral("2 103 "),
                                           QStringLiteral("2 003 ")}));
    EXPECT_EQ(sim->stampato(), (QStringList{QStringLiteral("CHIUSURA FISCALE N. 1"), QStringLiteral("RAPPORTO IVA"),
                                            QStringLiteral("RAPPORTO REPARTI")}));

    QDateTime dal(QDate(2026, 1, 2), QTime(0, 0)), al(QDate(2026, 2, 3), QTime(0, 0));
    int32_t da = 12, a = 345;
    // Dates go out as ddMMyy and numbers as four digits: 2 January 2026 is 020126, 12 is 0012 and
    // 345 is 0345. Each type sends only the bounds it needs, and types 0 and 1 send none. Types
    // outside 0 to 6 return 310 with no command and no message box.
    struct Case {
        int32_t tipo;
        const char* comando; // nullptr: nothing sent, 310
    } cases[] = {{0, "5 005 "}, {1, "5 004 "}, {2, "8 001 0201260302260"}, {3, "8 003 001203450000"},
                 {4, "8 002 020126001203450"}, {5, "5 001 00120345"}, {6, "5 002 020126030226"}, {7, nullptr},
                 {-1, nullptr}};
    for (const Case& c : cases) {
        sim->azzera();
        int32_t tipo = c.tipo;
        if (c.comando) msgs.expect(QStringLiteral("Attendere il termine della stampa"), mb::OK);
        EXPECT_EQ(d->StampaDGFE(tipo, dal, al, da, a), c.comando ? 0 : 310) << c.tipo;
        EXPECT_EQ(sim->comandi(), c.comando ? QStringList{QString::fromLatin1(c.comando)} : QStringList()) << c.tipo;
    }
}

TEST_F(CustomRtSerialTest, ReprintQueriesAndBarcodesReadThePrinter) {
    auto d = pronto();
    // An amount above a thousand is used on purpose, so that the printed total holds both a
    // thousands separator and a decimal comma for the query below.
    scontrino(*d, 1234.5);
    sim->azzera();
    QDateTime zero;
    int16_t numero = 0;
    // An empty date with number 0 asks for the last receipt. A number without a date is refused
    // with 300.
    EXPECT_EQ(d->RistampaScontrino(zero, numero), 0);
    const QStringList copia = sim->stampato();
    ASSERT_GE(copia.size(), 3);
    EXPECT_EQ(copia.first(), QStringLiteral("COPIA SCONTRINO"));
    EXPECT_TRUE(copia.join(u'\n').contains(QStringLiteral("ACQUA")));
    numero = 4;
    EXPECT_EQ(d->RistampaScontrino(zero, numero), 300);

    QString comando = QStringLiteral("LASTSCO");
    // The thousands dot is removed and the comma becomes a dot, while the leading spaces of the
    // printer's field are kept.
    EXPECT_EQ(d->Query(comando), QStringLiteral("NUM: 1\r\nTOT:   1234.50")); // from "  1.234,50"
    comando = QStringLiteral("MAT");
    EXPECT_EQ(d->Query(comando), QStringLiteral("STMTE12345"));
    // Commands are case sensitive; an unknown one is echoed in front of the error text.
    comando = QStringLiteral("mat");
    EXPECT_EQ(d->Query(comando), QStringLiteral("mat: ERR NOT_SUPPORTED"));

    // The height must fit one digit and is written back to the caller: 60 becomes 9 and 0 becomes
    // 1. In "129013" the digits are 1 for the type, 2 because chiaro is true (0 when false), 9 for
    // the height, a 0, and 13 for the length of the code. Unsupported types, lower case included,
    // leave the height untouched.
    struct Case {
        const char* tipo;
        int16_t altezza, altezzaDopo;
        bool chiaro;
        const char* dati; // nullptr: 300, nothing sent
    } cases[] = {{"EAN13", 60, 9, true, "1290138001234567890"},
                 {"QR", 0, 1, false, "6010138001234567890"},
                 {"CODE39", 5, 5, false, "3050138001234567890"},
                 {"ean13", 60, 60, true, nullptr},
                 {"UPCA", 0, 0, true, nullptr}};
    for (const Case& c : cases) {
        sim->azzera();
        QString tipo = QString::fromLatin1(c.tipo);
        int16_t altezza = c.altezza;
        bool chiaro = c.chiaro;
        QString codice = QStringLiteral("8001234567890");
        EXPECT_EQ(d->InviaBarcodeEx(tipo, altezza, chiaro, codice), c.dati ? 0 : 300) << c.tipo;
        EXPECT_EQ(altezza, c.altezzaDopo) << c.tipo;
        EXPECT_EQ(sim->dati(QStringLiteral("3021")), c.dati ? QStringList{QString::fromLatin1(c.dati)} : QStringList());
    }
}

TEST_F(CustomRtSerialTest, TrafficIsLoggedWhileDebuggingAndInternalErrorsAlways) {
    const QString file = dataFolder() + QStringLiteral("registratore.log");
    gLog->setFileName(file);
    gLog->setActive(true);
    tillbox(QStringLiteral("40"), QStringLiteral("DEBUG"), QStringLiteral("1"));
    auto d = driver();
    EXPECT_EQ(d->InviaRapportoTotali(), 0);
    QString log = QString::fromUtf8(readBytes(file));
    EXPECT_TRUE(log.contains(QStringLiteral("invio...")));
    EXPECT_TRUE(log.contains(QStringLiteral("STX "))); // the frame, dumped
    EXPECT_TRUE(log.contains(QStringLiteral("Ok")));

    // Without a port the exchange fails inside: said, and logged whatever DEBUG is.
    tillbox(QStringLiteral("40"), QStringLiteral("DEBUG"), QStringLiteral("0"));
    // No line is attached to this driver, so the exchange fails inside it. The failure must come
    // back as 1 with a text for the operator, not escape to the caller.
    CUSTOM_RT_RS232 senzaPorta;
    EXPECT_EQ(senzaPorta.InviaRapportoTotali(), 1);
    EXPECT_TRUE(gUltimoErroreRDC.startsWith(QStringLiteral("Errore interno: ")));
    EXPECT_TRUE(gUltimoErroreRDC.endsWith(QStringLiteral(". Contattare assistenza")));
    log = QString::fromUtf8(readBytes(file));
    EXPECT_TRUE(log.contains(QStringLiteral("InviaComando ERRORE: ")));
}

// Values that are too low or unreadable are raised to a minimum (TIMOUT 0 and MAXRETRY "abc"
// become 1, DELAY_TEST -3 becomes 0), and those too high are brought down (GENERAZIONE 7 to 2,
// RESO_ANNULLO_MODE 4 to 1). DELAY_FISCLOSE is stored times 100, so 2.5 gives 250. The last three
// checks cover settings not written here.
TEST_F(CustomRtSerialTest, SettingsOutOfRangeKeepTheirFloors) {
    impostazioni(QStringLiteral("40"), {{"TIMOUT", "0"}, {"MAXRETRY", "abc"}, {"GENERAZIONE", "7"},
                                        {"DELAY_FISCLOSE", "2.5"}, {"RESO_ANNULLO_MODE", "4"}, {"DELAY_TEST", "-3"}});
    auto d = driver();
    const auto& imp = d->impostazioni();
    EXPECT_EQ(imp.timout, 1);
    EXPECT_EQ(imp.maxretry, 1);
    EXPECT_EQ(imp.generazione, 2);
    EXPECT_EQ(imp.delayFisclose, 250);
    EXPECT_EQ(imp.resoAnnulloMode, 1);
    EXPECT_EQ(imp.delayTest, 0);
    EXPECT_EQ(imp.intermsgdelay, 1);
    EXPECT_TRUE(imp.paymentsOnRefund);
    EXPECT_TRUE(imp.noTenderOnRefund);
}

TEST_F(CustomRtSerialTest, ModelFortyIsCreatedOnItsPreparedPortAndTested) {
    // Registration and port number come first, because choosing the model already creates the
    // driver, opens the port and runs the connection test.
    RegistraDriverCustom();
    reg().setComPort(3);
    {
        OrologioVeloce orologio; // the recording port never answers
        reg().setModelloRegistratore(40);
    }
    ASSERT_NE(dynamic_cast<CUSTOM_RT_RS232*>(reg().driver()), nullptr);
    // The order matters as well as the values: speed, threshold and DTR are set before the port
    // opens, RTS after it.
    EXPECT_EQ(porta.passi, (QStringList{QStringLiteral("CommPort=3"), QStringLiteral("Settings=9600,N,8,1"),
                                        QStringLiteral("RThreshold=1"), QStringLiteral("DTR=0"), QStringLiteral("open"),
                                        QStringLiteral("RTS=1")}));
    // The connection test went out on it: the RT query, then the status query.
    const QByteArray rt = custom::frame(QStringLiteral("1"), QStringLiteral("510"), QString());
    const QByteArray stato = custom::frame(QStringLiteral("1"), QStringLiteral("009"), QString());
    EXPECT_TRUE(porta.inviati.startsWith(rt));
    // The RT query may be repeated while nobody answers, so the status query is compared with its
    // last occurrence. A missing status query gives -1 and fails here too.
    EXPECT_GT(porta.inviati.indexOf(stato), porta.inviati.lastIndexOf(rt));
}

} // namespace
} // namespace bn::test
