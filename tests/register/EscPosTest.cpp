// The ESC/POS receipt printer: every byte of receipts and reports against
// golden files (fixed clock, width 32, Italian numbers), the day totals it
// shares with the simulated register, texts that must not turn into printer
// commands, refusals, and a receipt printed over a pseudo-terminal.
#include "register/drivers/escpos/ESCPOS.h"
#include "register/drivers/escpos/RegistraEscPos.h"

#include "register/SerialControl.h"
#include "tests/register/RegisterFixture.h"
#include "tests/support/PtyPair.h"
#include "tests/support/TestClock.h"
#include "tests/support/printers/EscPosReader.h"

#include <QSerialPort>

namespace bn::test {
namespace {

// A port whose every write is refused, as a closed or unplugged line.
class PortaRifiutata : public FakeSerialControl {
public:
    // The exception leaves before anything is recorded, and the driver has to turn it into a
    // return value of 1. RefusalsAndFailuresChangeNothing swaps this port in to check that.
    void Output(const QByteArray&) override { throw RuntimeError(8012, QStringLiteral("Porta non aperta")); }
};

// A test picks the printer with stampante(), runs receipts through it and reads what reached the
// fake port in porta.inviati. stampante(), golden() and stampato() empty that buffer, while a
// direct righeEscPos(porta.inviati) leaves the bytes for a later golden(). Day totals are read
// back from the settings store, not from the driver.
class EscPosTest : public RegisterFixture {
protected:
    void SetUp() override {
        RegisterFixture::SetUp();
        // A failed ASSERT in the base SetUp only returns from that function, so without this check
        // the set-up would go on with a half-built fixture.
        if (HasFatalFailure()) return;
        gFormatoValuta = QStringLiteral("#,##0.00");
        // This is the moment that prints as "06/05/2024 10:30" on the receipts. With the real
        // clock the golden files could not match from one run to the next.
        clock = std::make_unique<ClockGuard>(QDateTime(QDate(2024, 5, 6), QTime(10, 30)));
        RegistraDriverEscPos();
        reg().setComPort(3);
    }
    void TearDown() override {
        clock.reset();
        RegisterFixture::TearDown();
    }

    // The driver belongs to the front, reg(), and the caller only borrows it. The check is an
    // EXPECT because ASSERT needs a function that returns void. Whatever the selection sent is
    // dropped, so a golden file starts with the first command of the test itself.
    ESCPOS& stampante() {
        reg().setModelloRegistratore(998);
        auto* d = dynamic_cast<ESCPOS*>(reg().driver());
        EXPECT_NE(d, nullptr);
        porta.inviati.clear();
        return *d;
    }

    // The day totals in the settings store that are not 0, "KEY=value".
    static QStringList giornata() {
        // The order of the keys here is the order the expected lists must follow: departments,
        // numbered totals, then the named keys. Both numbered groups run from 0 to 19, the same
        // range the driver accepts.
        QStringList keys;
        for (int i = 0; i < 20; ++i) keys << QStringLiteral("REPARTO%1").arg(i);
        for (int i = 0; i < 20; ++i) keys << QStringLiteral("TOTALE%1").arg(i);
        keys << QStringLiteral("CONTANTE") << QStringLiteral("ASSEGNI") << QStringLiteral("CARTECREDITO")
             << QStringLiteral("BANCOMAT") << QStringLiteral("CREDITO") << QStringLiteral("NUMEROSCONTRINO");
        QStringList out;
        for (const QString& k : keys) {
            // A key that was never written reads as "0" and so looks the same as one set back to
            // 0. The comparison is on the text: a stored "0,00" would show up in the list.
            const QString v = GetSetting(QStringLiteral("Banconova"), QStringLiteral("DEMO"), k, QStringLiteral("0"));
            if (v != QLatin1String("0")) out << k + QLatin1Char('=') + v;
        }
        return out;
    }

    // The bytes sent since the last call, against a golden file
    // (BN_UPDATE_GOLDEN=1 writes it instead).
    void golden(const char* nome) {
        // The copy has to be taken before the clear. Emptying the buffer here lets several golden
        // files follow one another in one test, each with only its own bytes.
        const QByteArray bytes = porta.inviati;
        porta.inviati.clear();
        const QString path = QStringLiteral(BN_REGISTER_GOLDEN "/escpos/") + QString::fromLatin1(nome) +
                             QStringLiteral(".bin");
        // In this mode nothing is compared: the bytes just sent become the expected ones, and the
        // step fails only if the file cannot be opened.
        if (qEnvironmentVariableIntValue("BN_UPDATE_GOLDEN") == 1) {
            QFile f(path);
            ASSERT_TRUE(f.open(QIODevice::WriteOnly));
            f.write(bytes);
            return;
        }
        // The verdict is on the raw bytes. The decoded lines are added only to make a failure
        // readable.
        EXPECT_EQ(bytes, readBytes(path)) << nome << "\n" << righeEscPos(bytes).join(QLatin1Char('\n')).toStdString();
    }
    QStringList stampato() {
        const QStringList r = righeEscPos(porta.inviati);
        porta.inviati.clear();
        return r;
    }

    // One sale through the driver: rows (quantity, price, department,
    // description), then payments (amount, kind, number).
    struct Riga {
        float qta;
        double prezzo;
        int16_t reparto;
        const char* descrizione;
        // For both discounts a positive value lowers the row and a negative one raises it: 3,00
        // with sconto 10 leaves 2,70, with sconto -10 it becomes 3,30.
        double scontoValore = 0;
        float sconto = 0;
    };
    struct Pagamento {
        double importo;
        const char* tipo;
        // Counts when the kind is not a letter the driver knows: {3, "X", 3} goes to TOTALE3,
        // while {1, "Z"} with number 0 ends up in cash.
        int16_t numero = 0;
    };
    // Keeps the order a receipt needs: opening, rows, subtotal if asked for, payments, closing.
    // With no payments the closing itself settles the amount in cash. A failed ASSERT leaves only
    // this function, so callers wrap it in ASSERT_NO_FATAL_FAILURE to stop the test too.
    void vendita(ESCPOS& d, int32_t apertura, const std::vector<Riga>& righe, const std::vector<Pagamento>& pagamenti,
                 int32_t chiusura = 0, double scontoSub = 0, bool subtotale = false) {
        ASSERT_EQ(d.InviaAperturaScontrino(apertura), 0);
        for (const Riga& r : righe) {
            // The driver gets local variables, so whatever it does to its arguments cannot reach
            // the caller's table, which is const here.
            float q = r.qta, s = r.sconto;
            Currency p = Currency::fromDouble(r.prezzo), sv = Currency::fromDouble(r.scontoValore);
            int16_t rep = r.reparto;
            QString desc = QString::fromUtf8(r.descrizione);
            ASSERT_EQ(d.InviaRiga(q, p, rep, desc, sv, s), 0);
        }
        if (subtotale) {
            // Only a value discount can be passed through this helper; the percentage goes in as
            // 0.
            Currency sv = Currency::fromDouble(scontoSub);
            float s = 0;
            ASSERT_EQ(d.InviaSubtotale(sv, s), 0);
        }
        for (const Pagamento& p : pagamenti) {
            Currency imp = Currency::fromDouble(p.importo);
            QString tipo = QString::fromLatin1(p.tipo);
            int16_t n = p.numero;
            ASSERT_EQ(d.InviaTotale(imp, tipo, n), 0);
        }
        ASSERT_EQ(d.InviaChiusuraScontrino(chiusura), 0);
    }

    std::unique_ptr<ClockGuard> clock;
};

// The amounts trace through as 2 x 1,50 = 3,00 for the first row and 3,00 less 10% = 2,70 for the
// second, which gives 5,70. Paying 20,00 then leaves 14,30 of change.
TEST_F(EscPosTest, AReceiptComesOutAsLaidOut) {
    ESCPOS& d = stampante();
    // The amount lines expected below are laid out for this width: the price ends in column 32,
    // and the 35-character description is cut to make room for it.
    EXPECT_EQ(gMAXTEXTLEN, 32);
    ASSERT_NO_FATAL_FAILURE(vendita(d, 0,
                                    {{2, 1.5, 1, "PANE"}, {1, 3, 2, "LATTE INTERO FRESCO DI ALTA QUALITA", 0, 10}},
                                    {{20, "C"}}, 0, 0, true));
    const QStringList righe = righeEscPos(porta.inviati);
    EXPECT_EQ(righe.mid(0, 3), (QStringList{"[INIT]", "[CODEPAGE 0]", "<C><2H>DEMO SRL"}));
    EXPECT_TRUE(righe.contains("2 x PANE                    3,00"));
    EXPECT_TRUE(righe.contains("1 x LATTE INTERO FRESCO     3,00"));
    EXPECT_TRUE(righe.contains("Discount 10%               -0,30"));
    EXPECT_TRUE(righe.contains("SUBTOTAL                    5,70"));
    EXPECT_TRUE(righe.contains("<2H>TOTAL                       5,70"));
    EXPECT_TRUE(righe.contains("CASH                       20,00"));
    EXPECT_TRUE(righe.contains("RESTO                      14,30"));
    EXPECT_TRUE(righe.contains("06/05/2024 10:30              #1"));
    EXPECT_EQ(righe.last(), "[CUT]");
    golden("scontrino");
    // Cash is 5,7 and not 20, because the change is taken off before the payment is added to the
    // day. That keeps the payments equal to the departments: 3 + 2,7.
    EXPECT_EQ(giornata(), (QStringList{"REPARTO1=3", "REPARTO2=2,7", "CONTANTE=5,7", "NUMEROSCONTRINO=1"}));
}

// The sale is 13,50 each time. Paying 20 gives back 6,50. With no payment the closing books 13,50
// in cash, and an opening number of 57 is stored as the next one, 58. A number given at the
// closing is used as it is, so 57 stays 57; with LATEPAYMENTS on, the 8,50 not covered by the 5,00
// payment is not booked as cash. In the last case 1,00 of an unknown kind and the remaining 9,50
// both go to cash, hence 10,5.
TEST_F(EscPosTest, ChangeLatePaymentsAndReceiptNumbers) {
    struct Caso {
        const char* nome;
        const char* tardivi;
        int32_t apertura, chiusura;
        std::vector<Pagamento> pagamenti;
        QStringList attese; // lines that must be there
        QStringList assenti;
        QStringList giornata;
    } casi[] = {
        {"resto", "0", 0, 0, {{20, "C"}}, {"CASH                       20,00", "RESTO                       6,50"},
         {}, {"REPARTO1=13,5", "CONTANTE=13,5", "NUMEROSCONTRINO=1"}},
        {"saldo", "0", 57, 0, {}, {"CASH                       13,50", "<2H>TOTAL                      13,50"},
         {"RESTO"}, {"REPARTO1=13,5", "CONTANTE=13,5", "NUMEROSCONTRINO=58"}},
        {"tardivo", "1", 0, 57, {{5, "B"}}, {"ATM                         5,00", "06/05/2024 10:30             #57"},
         {"CASH", "RESTO"}, {"REPARTO1=13,5", "BANCOMAT=5", "NUMEROSCONTRINO=57"}},
        {"altri", "0", 0, 0, {{3, "X", 3}, {1, "Z"}}, {"TOTAL 3                     3,00", "CASH                        1,00",
                                                       "CASH                        9,50"},
         {}, {"REPARTO1=13,5", "TOTALE3=3", "CONTANTE=10,5", "NUMEROSCONTRINO=1"}},
    };
    for (const Caso& c : casi) {
        SCOPED_TRACE(c.nome);
        // The settings outlive a pass of the loop, so the counter and the totals these cases touch
        // go back to 0 first. A case that books under another key has to add it to the list below.
        SaveSetting(QStringLiteral("Banconova"), QStringLiteral("DEMO"), QStringLiteral("NUMEROSCONTRINO"), "0");
        for (const char* k : {"REPARTO1", "CONTANTE", "BANCOMAT", "TOTALE3"})
            SaveSetting(QStringLiteral("Banconova"), QStringLiteral("DEMO"), QString::fromLatin1(k), "0");
        tillbox(QStringLiteral("998"), QStringLiteral("LATEPAYMENTS"), QString::fromLatin1(c.tardivi));
        ESCPOS& d = stampante();
        ASSERT_NO_FATAL_FAILURE(vendita(d, c.apertura, {{1, 13.5, 1, "TORTA"}}, c.pagamenti, c.chiusura));
        const QStringList righe = righeEscPos(porta.inviati);
        for (const QString& r : c.attese) EXPECT_TRUE(righe.contains(r)) << r.toStdString() << "\n" << righe.join('\n').toStdString();
        // filter() looks for the text inside a line, so "RESTO" is excluded whatever amount
        // follows it. contains() above wants the whole line, blanks included.
        for (const QString& r : c.assenti)
            EXPECT_FALSE(righe.filter(r).size()) << r.toStdString();
        // One total block, before the first payment line.
        const QStringList blocchi = righe.filter(QStringLiteral("<2H>TOTAL"));
        // The "<2H>" mark keeps a payment line such as "TOTAL 3" from being counted as a total
        // block.
        EXPECT_EQ(blocchi.size(), 1);
        // This relies on the first entry of attese being a payment line, so new cases have to keep
        // that order.
        EXPECT_LT(righe.indexOf(blocchi.value(0)), righe.indexOf(c.attese.first()));
        golden(c.nome);
        EXPECT_EQ(giornata(), c.giornata);
    }
}

// Layout "1" puts quantity, description and row amount on one line. Layout "0" uses two: quantity
// with the unit price 1,25, then description with the row amount 2,50. With a blank description
// the compact layout is expected to print just "2 x ", yet the department still receives 2,5.
TEST_F(EscPosTest, RowAdjustmentsAndLayouts) {
    struct Caso {
        const char* compatta;
        Riga riga;
        QStringList righe; // the row's printed lines
        const char* reparto;
    } casi[] = {
        {"1", {1, 3, 1, "MELE", 0, 10}, {"1 x MELE                    3,00", "Discount 10%               -0,30"}, "2,7"},
        {"1", {1, 3, 1, "MELE", 0, -10}, {"1 x MELE                    3,00", "Surcharge 10%               0,30"}, "3,3"},
        {"1", {1, 3, 1, "MELE", 0.5, 0}, {"1 x MELE                    3,00", "Discount                   -0,50"}, "2,5"},
        {"1", {1, 3, 1, "MELE", -0.5, 0}, {"1 x MELE                    3,00", "Surcharge                   0,50"}, "3,5"},
        {"1", {2, 1.25, 1, "   ", 0, 0}, {"2 x "}, "2,5"},
        {"1", {1.5f, 2, 1, "UVA", 0, 0}, {"1,5 x UVA                   3,00"}, "3"},
        {"0", {2, 1.25, 1, "PERE", 0, 0}, {"2 x                         1,25", "                      PERE  2,50"}, "2,5"},
        {"0", {2, 1.25, 1, "", 0, 0}, {"2 x                         1,25", "                            2,50"}, "2,5"},
    };
    for (const Caso& c : casi) {
        SCOPED_TRACE(c.riga.descrizione);
        SaveSetting(QStringLiteral("Banconova"), QStringLiteral("DEMO"), QStringLiteral("REPARTO1"), "0");
        tillbox(QStringLiteral("998"), QStringLiteral("COMPACTROW"), QString::fromLatin1(c.compatta));
        ESCPOS& d = stampante();
        int32_t n = 0;
        ASSERT_EQ(d.InviaAperturaScontrino(n), 0);
        // Drops what the opening sent, so that stampato() returns only the lines of the row.
        porta.inviati.clear();
        float q = c.riga.qta, s = c.riga.sconto;
        Currency p = Currency::fromDouble(c.riga.prezzo), sv = Currency::fromDouble(c.riga.scontoValore);
        int16_t rep = c.riga.reparto;
        QString desc = QString::fromLatin1(c.riga.descrizione);
        ASSERT_EQ(d.InviaRiga(q, p, rep, desc, sv, s), 0);
        EXPECT_EQ(stampato(), c.righe);
        Currency zero;
        QString cash = QStringLiteral("C");
        int16_t tn = 0;
        // The receipt has to be paid and closed before the department is read: a receipt that is
        // dropped instead leaves the totals untouched.
        ASSERT_EQ(d.InviaTotale(zero, cash, tn), 0);
        ASSERT_EQ(d.InviaChiusuraScontrino(n), 0);
        EXPECT_EQ(GetSetting(QStringLiteral("Banconova"), QStringLiteral("DEMO"), QStringLiteral("REPARTO1"), ""),
                  QString::fromLatin1(c.reparto));
    }
}

// The discount of 1,00 on 10,00 is spread in proportion: 0,60 on the 6,00 of department 1 and 0,40
// on the 4,00 of department 2, leaving 5,4 and 3,6. No payment is passed, so the closing books the
// 9,00 in cash.
TEST_F(EscPosTest, SubtotalDiscountIsSharedOverTheDepartments) {
    ESCPOS& d = stampante();
    ASSERT_NO_FATAL_FAILURE(vendita(d, 0, {{1, 6, 1, "CAMICIA"}, {1, 4, 2, "CALZE"}}, {}, 0, 1, true));
    const QStringList righe = righeEscPos(porta.inviati);
    EXPECT_TRUE(righe.contains("SUBTOTAL                   10,00"));
    EXPECT_TRUE(righe.contains("Sconto                     -1,00"));
    EXPECT_TRUE(righe.contains("<2H>TOTAL                       9,00"));
    golden("subtotale");
    EXPECT_EQ(giornata(), (QStringList{"REPARTO1=5,4", "REPARTO2=3,6", "CONTANTE=9", "NUMEROSCONTRINO=1"}));

    // A subtotal discount with nothing due has no shares to spread.
    int32_t n = 0;
    // This receipt has no rows, so the amount due is 0 and a share taken as a fraction of it would
    // divide by 0. The call must still return 0.
    ASSERT_EQ(d.InviaAperturaScontrino(n), 0);
    Currency sconto = Currency::fromInt(1);
    float perc = 0;
    EXPECT_EQ(d.InviaSubtotale(sconto, perc), 0);
}

// The number given at the opening counts as the last one used, so 57 prints as 58. Only the
// counter moves; no department or payment total does. The text loses its outer blanks but keeps
// its case.
TEST_F(EscPosTest, NonFiscalPairTakesTheNextNumber) {
    ESCPOS& d = stampante();
    int32_t n = 57;
    ASSERT_EQ(d.InviaAperturaScontrinoNF(n), 0);
    QString testo = QStringLiteral("  Grazie della visita  ");
    ASSERT_EQ(d.InviaTesto(testo), 0);
    ASSERT_EQ(d.InviaChiusuraScontrinoNF(n), 0);
    const QStringList righe = righeEscPos(porta.inviati);
    EXPECT_TRUE(righe.contains("Grazie della visita"));
    EXPECT_TRUE(righe.contains("06/05/2024 10:30             #58"));
    golden("non_fiscale");
    EXPECT_EQ(giornata(), QStringList{"NUMEROSCONTRINO=58"});
}

// The two sales add up to 15,00 + 7,50 = 22,50, with 10,00 + 7,50 = 17,50 in department 1 and 5,00
// in department 3. Both reports must leave these totals in place, since the closure that follows
// prints them.
TEST_F(EscPosTest, ReportsOfTheDay) {
    ESCPOS& d = stampante();
    ASSERT_NO_FATAL_FAILURE(vendita(d, 0, {{1, 10, 1, "A"}, {1, 5, 3, "B"}}, {{12, "C"}, {3, "X", 2}}));
    ASSERT_NO_FATAL_FAILURE(vendita(d, 0, {{1, 7.5, 1, "C"}}, {{7.5, "R"}}));
    porta.inviati.clear();
    ASSERT_EQ(d.InviaRapportoTotali(), 0);
    EXPECT_TRUE(righeEscPos(porta.inviati).contains("TOTAL           22,50"));
    golden("rapporto_x");
    ASSERT_EQ(d.InviaGiornaleIVA(), 0);
    EXPECT_TRUE(righeEscPos(porta.inviati).contains("REPARTO 1       17,50"));
    golden("giornale_iva");
    EXPECT_EQ(giornata().size(), 6); // the reports clear nothing

    struct Caso {
        const char* nome;
        const char* reparti;
        const char* dettaglio;
        const char* titolo;
    } casi[] = {{"chiusura", "1", "0", nullptr}, {"chiusura_senza_reparti", "0", "1", ""}};
    for (const Caso& c : casi) {
        SCOPED_TRACE(c.nome);
        // The closure of the first case has set the day back to 0, so the second case needs the
        // same two sales again before it can print anything but zeros.
        if (c.reparti[0] == '0') {
            ASSERT_NO_FATAL_FAILURE(vendita(d, 0, {{1, 10, 1, "A"}, {1, 5, 3, "B"}}, {{12, "C"}, {3, "X", 2}}));
            ASSERT_NO_FATAL_FAILURE(vendita(d, 0, {{1, 7.5, 1, "C"}}, {{7.5, "R"}}));
            porta.inviati.clear();
        }
        tillbox(QStringLiteral("998"), QStringLiteral("PRINTREPARTI"), QString::fromLatin1(c.reparti));
        tillbox(QStringLiteral("998"), QStringLiteral("PRINTTOTALDETAIL"), QString::fromLatin1(c.dettaglio));
        // A null titolo leaves the setting alone, and "COUNTERS RESET DONE" is then expected once.
        // When a title is written here the line must not appear.
        if (c.titolo) tillbox(QStringLiteral("998"), QStringLiteral("INTESTAZIONECHIUSURA"), c.titolo);
        ASSERT_EQ(d.InviaChiusuraFiscale(), 0);
        const QStringList righe = righeEscPos(porta.inviati);
        EXPECT_EQ(righe.filter("DEPARTMENT").size(), c.reparti[0] == '1' ? 2 : 0);
        EXPECT_EQ(righe.filter("COUNTERS RESET DONE").size(), c.titolo ? 0 : 1);
        golden(c.nome);
        EXPECT_EQ(giornata(), QStringList{}) << "every total and the number back to 0";
    }
    // A second Z report at once: no department and no payment lines, total 0.
    tillbox(QStringLiteral("998"), QStringLiteral("PRINTTOTALDETAIL"), "0");
    ASSERT_EQ(d.InviaChiusuraFiscale(), 0);
    const QStringList righe = righeEscPos(porta.inviati);
    EXPECT_TRUE(righe.filter("DEPARTMENT").isEmpty());
    EXPECT_TRUE(righe.filter("CASH").isEmpty());
    EXPECT_TRUE(righe.contains("TOTAL                       0,00"));
    golden("chiusura_seconda");
}

// ConvertiAccenti is checked on its own first, then through a receipt: the payment label goes
// through the table, while a row description does not.
TEST_F(EscPosTest, AccentsGoOutInCodePage437) {
    const struct {
        const char* testo;
        QByteArray byte;
    } casi[] = {
        {"é", "\x82"}, {"à", "\x85"}, {"ç", "\x87"}, {"ù", "\x97"}, {"è", "\x8a"}, {"ÿ", "\x98"},
        {"œuf", "oeuf"}, {"ò", "\xf2"}, // not in the table: the ANSI byte
    };
    for (const auto& c : casi) EXPECT_EQ(ESCPOS::ConvertiAccenti(QString::fromUtf8(c.testo)), c.byte) << c.testo;

    tillbox(QStringLiteral("998"), QStringLiteral("DESCRIZIONECASH"), QStringLiteral("Crème"));
    ESCPOS& d = stampante();
    ASSERT_NO_FATAL_FAILURE(vendita(d, 0, {{1, 2, 1, "CAFFÈ"}}, {{2, "C"}}));
    // Looks at the raw bytes, because the point here is which byte goes out for the accent.
    EXPECT_TRUE(porta.inviati.contains(QByteArray("Cr\x8a" "me")));
    EXPECT_TRUE(porta.inviati.contains(QByteArray("CAFF\xc8"))); // descriptions stay ANSI
    golden("accenti");
}

// The control characters hidden in the texts would start commands: ESC p opens the drawer, GS V
// cuts the paper, ESC @ resets the printer. The control bytes must go while the printable
// characters around them stay, so "CIAO", ESC, "@", BEL comes out as "CIAO@".
TEST_F(EscPosTest, TextsNeverTurnIntoPrinterCommands) {
    tillbox(QStringLiteral("998"), QStringLiteral("HEADER2"), QStringLiteral("VIA ROMA\x1bp\x01<x"));
    ESCPOS& d = stampante();
    int32_t n = 0;
    ASSERT_EQ(d.InviaAperturaScontrino(n), 0);
    QString cf = QStringLiteral(" RSSMRA80A01H501U\x1d" "V");
    ASSERT_EQ(d.InviaCodiceFiscale(cf), 0);
    float q = 1, s = 0;
    Currency p = Currency::fromInt(1), sv;
    int16_t rep = 1;
    QString desc = QStringLiteral("PANE\x1dVB\r\nCUT");
    ASSERT_EQ(d.InviaRiga(q, p, rep, desc, sv, s), 0);
    QString testo = QStringLiteral("CIAO\x1b@\x07");
    ASSERT_EQ(d.InviaTesto(testo), 0);
    Currency zero;
    QString cash = QStringLiteral("C");
    int16_t tn = 0;
    ASSERT_EQ(d.InviaTotale(zero, cash, tn), 0);
    ASSERT_EQ(d.InviaChiusuraScontrino(n), 0);
    const QStringList righe = righeEscPos(porta.inviati);
    // The one cut allowed is that of the closing and the one reset that of the opening. A second
    // of either would have come from a text.
    EXPECT_EQ(righe.filter("[CUT]").size(), 1) << righe.join('\n').toStdString();
    EXPECT_EQ(righe.filter("[INIT]").size(), 1);
    EXPECT_TRUE(righe.filter("[DRAWER]").isEmpty());
    EXPECT_TRUE(righe.filter("[??").isEmpty());
    EXPECT_TRUE(righe.contains("<C>VIA ROMAp<x")) << righe.join(QLatin1Char(10)).toStdString();
    EXPECT_TRUE(righe.contains("1 x PANEVBCUT               1,00"));
    EXPECT_TRUE(righe.contains("CIAO@"));
    // The tax code line ends like every other line.
    EXPECT_TRUE(righe.contains("F.C. RSSMRA80A01H501U"));
}

TEST_F(EscPosTest, RefusalsAndFailuresChangeNothing) {
    ESCPOS& d = stampante();
    int32_t n = 0;
    ASSERT_EQ(d.InviaAperturaScontrino(n), 0);
    porta.inviati.clear();
    float q = 1, s = 0;
    Currency p = Currency::fromInt(1), sv;
    // Departments run from 0 to 19, so these are the first values outside at each end. The same
    // limits hold for the payment numbers below.
    for (int16_t rep : {int16_t(-1), int16_t(20)}) {
        QString desc = QStringLiteral("X");
        EXPECT_EQ(d.InviaRiga(q, p, rep, desc, sv, s), 310) << rep;
    }
    Currency imp = Currency::fromInt(1);
    QString tipo = QStringLiteral("9");
    for (int16_t tn : {int16_t(-1), int16_t(20)}) EXPECT_EQ(d.InviaTotale(imp, tipo, tn), 310) << tn;
    // Reports wait for the receipt to close.
    EXPECT_EQ(d.InviaRapportoTotali(), 1);
    EXPECT_EQ(d.InviaGiornaleIVA(), 1);
    EXPECT_EQ(d.InviaChiusuraFiscale(), 1);
    // The refusals above must all happen before a byte is sent; otherwise paper and totals would
    // disagree.
    EXPECT_TRUE(porta.inviati.isEmpty());
    // A sale dropped half-way leaves the day as it was and the reports free.
    int16_t rep = 1;
    QString desc = QStringLiteral("X");
    ASSERT_EQ(d.InviaRiga(q, p, rep, desc, sv, s), 0);
    // The row has been printed by now, but the day totals are written only when a receipt closes,
    // so dropping it leaves nothing to undo there.
    EXPECT_EQ(reg().AnnullaScontrinoAperto(), 0);
    EXPECT_EQ(giornata(), QStringList{});

    // Gives the day something to lose: with empty totals the comparison after the failed closure
    // would prove nothing.
    ASSERT_NO_FATAL_FAILURE(vendita(d, 0, {{1, 4, 2, "Y"}}, {}));
    const QStringList prima = giornata();
    PortaRifiutata rifiutata;
    d.setCommObj(&rifiutata);
    EXPECT_EQ(d.InviaChiusuraFiscale(), 1);
    EXPECT_EQ(giornata(), prima) << "a Z report that never went out keeps the day";
    EXPECT_EQ(d.InviaAperturaCassetto(), 1);
    EXPECT_EQ(d.InviaAperturaScontrino(n), 1);
    // The refusing port is a local variable that ends with this test, while the driver lives on in
    // the front. Without this line the driver would keep a pointer to a destroyed port.
    d.setCommObj(&porta);
}

TEST_F(EscPosTest, ModelSelectionAndFixedAnswers) {
    ESCPOS& d = stampante();
    // The order matters: port number and line settings have to be in place before the port is
    // opened.
    EXPECT_EQ(porta.passi, (QStringList{"CommPort=3", "Settings=9600,N,8,1", "open", "RThreshold=1"}));
    EXPECT_EQ(d.CommObj(), &porta);
    EXPECT_EQ(d.GetOrdineTotali().toStringList(),
              (QStringList{"A", "B", "R", "C", "N", "1", "2", "3", "4", "5", "6", "7", "8", "9"}));
    for (const auto& [comando, risposta] :
         std::vector<std::pair<QString, QString>>{{"MAT", "MAT: ERR ERR NOT_SUPPORTED"},
                                                  {"LASTSCO", "NUM: ERR NOT_SUPPORTED\r\nTOT: ERR NOT_SUPPORTED"},
                                                  {"ABC", "ABC: ERR NOT_SUPPORTED"}}) {
        QString c = comando;
        EXPECT_EQ(d.Query(c), risposta);
    }
    EXPECT_EQ(reg().GetSerialNo(), QString());
    QStringList reparti;
    EXPECT_EQ(reg().ImpostaReparti(reparti), 300);
    QDateTime data;
    int16_t num = 0;
    EXPECT_EQ(reg().RistampaScontrino(data, num), 300);
    EXPECT_EQ(reg().VerificaRegistratoreConnesso(), 0);
    EXPECT_EQ(d.InviaAperturaCassetto(), 0);
    // The length is given because the command contains a zero byte; without it the expected text
    // would end after two bytes.
    EXPECT_EQ(porta.inviati, QByteArray("\x1b\x70\x00\x3c\x78", 5));
    porta.inviati.clear();
    QString tipo = QStringLiteral("EAN13"), codice = QStringLiteral("8001234567890");
    int16_t h = 50;
    bool chiaro = true;
    EXPECT_EQ(d.InviaBarcodeEx(tipo, h, chiaro, codice), 0);
    // The literal is split after \x02 because the 8 that follows is a hex digit and would become
    // part of the escape. The length 34 is 15 bytes of commands, 13 digits, a zero byte, CR LF and
    // the 3 bytes that end the centring.
    EXPECT_EQ(porta.inviati, QByteArray("\x1b\x61\x01\x1d\x68\x50\x1d\x48\x02\x1d\x66\x00\x1d\x6b\x02"
                                        "8001234567890\x00\r\n\x1b\x61\x00",
                                        34));
    EXPECT_TRUE(eventi.isEmpty());
}

TEST_F(EscPosTest, OnAPseudoTerminalTheReceiptPrints) {
    PtyPair pty;
    if (!pty.ready()) GTEST_SKIP() << "socat is not available";
    // The port number is turned into a device path through this setting, so it has to be written
    // before the port is opened.
    SaveSetting(QStringLiteral("Banconova"), QStringLiteral("PorteSeriali"), QStringLiteral("COM5"), pty.end(0));
    QSerialPort printer(pty.end(1));
    ASSERT_TRUE(printer.open(QIODevice::ReadOnly));
    QtSerialControl linea;
    linea.setCommPort(5);
    linea.setSettings(QStringLiteral("9600,N,8,1"));
    linea.setPortOpen(true);
    // The driver is built directly here and not by selecting a model, so the test sets the width
    // itself.
    gMAXTEXTLEN = 32;
    {
        // The inner block destroys the driver while linea is still alive, which is what lets the
        // test look at the port afterwards.
        ESCPOS d;
        d.setCommObj(&linea);
        ASSERT_NO_FATAL_FAILURE(vendita(d, 0, {{2, 1.5, 1, "PANE"}}, {{5, "C"}}));
        EXPECT_EQ(d.InviaAperturaCassetto(), 0);
        QByteArray ricevuti;
        // The receipt arrives in pieces of unknown size, so the drawer command sent last serves as
        // the end mark. If nothing comes for three seconds the loop stops and the checks run on
        // what has arrived.
        while (!ricevuti.endsWith(QByteArray("\x1b\x70\x00\x3c\x78", 5)) && printer.waitForReadyRead(3000))
            ricevuti += printer.readAll();
        const QStringList righe = righeEscPos(ricevuti);
        EXPECT_TRUE(righe.contains("2 x PANE                    3,00"));
        EXPECT_TRUE(righe.contains("RESTO                       2,00"));
        EXPECT_EQ(righe.mid(righe.size() - 2), (QStringList{"[CUT]", "[DRAWER]"}));
    }
    EXPECT_FALSE(linea.PortOpen()); // the driver closes the port it held
}

} // namespace
} // namespace bn::test
