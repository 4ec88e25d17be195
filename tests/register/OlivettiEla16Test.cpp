/*
 * Checks the ela16 helpers as plain functions, then runs the driver against a simulated printer
 * and compares the commands that reached it. In most driver tests driver() joins the two over a
 * serial line, an operation is called, and comandi() gives what arrived, fields joined by | and
 * commands by blanks. The driver keeps the totals of the receipt in memory; a closing that
 * succeeds adds the department totals to the day's figures in the settings. State therefore
 * carries from step to step within a test, while azzera() empties the simulator's record. Faults
 * are set with guasta() ahead of the command they spoil.
 */
#include "register/drivers/olivetti/OLIVETTIELA16.h"

#include "base/VbFormat.h"
#include "core/SettingsCatalogue.h"
#include "register/drivers/olivetti/OlivettiEla16.h"
#include "register/drivers/olivetti/RegistraOlivetti.h"
#include "tests/register/CustomDriverFixture.h"
#include "tests/register/DriverClock.h"
#include "tests/register/OlivettiFixture.h"
#include "tests/support/printers/OlivettiEla16PrinterSim.h"

#include <QTest>
#include <functional>

namespace bn::test {
namespace {

namespace ela16 = olivetti::ela16;

// A frame is 0x02, the command, the fields, four hex digits of checksum and 0x03. The command and
// the fields that go out are each led by a character of value 32 plus their length: 1300 becomes
// $1300, as $ is 36, and CONTANTE becomes (CONTANTE, as ( is 40. The first two cases spell out the
// bytes by hand; the others take their digits from somma, so they check the layout and lean on the
// fixed sums for the arithmetic.
TEST(OlivettiEla16Protocol, Frames) {
    // 223 characters is the longest text a field can carry: its length character is then 32 + 223
    // = 255, the largest value of a byte.
    const QString lungo(223, u'z');
    const struct {
        const char* comando;
        QStringList campi;
        QByteArray frame;
    } casi[] = {
        {"1300", {}, QByteArray::fromHex("0224313330303030453803")},
        {"112", {"ABC", "0", "1", "3"}, QByteArray::fromHex("0223313132234142432130213121333032393703")},
        // An empty text is left out: the printer reads "0" as the text.
        {"112", {"", "0", "1", "3"}, "\x02#112!0!1!3" + ela16::somma("#112!0!1!3") + "\x03"},
        {"1325",
         {"3,00", "ACQUA NATURALE ", "22,00", "2x1,5", "0"},
         "\x02$1325$3,00/ACQUA NATURALE %22,00%2x1,5!0" +
             ela16::somma("$1325$3,00/ACQUA NATURALE %22,00%2x1,5!0") + "\x03"},
        {"1329",
         {"5,50", "CONTANTE"},
         "\x02$1329$5,50(CONTANTE" + ela16::somma("$1329$5,50(CONTANTE") + "\x03"},
        {"1329", {}, "\x02$1329" + ela16::somma("$1329") + "\x03"},
        {"912", {"1", "1"}, "\x02#912!1!1" + ela16::somma("#912!1!1") + "\x03"},
        {"1322", {"1", "2"}, "\x02$1322!1!2" + ela16::somma("$1322!1!2") + "\x03"},
        // F3 holds its place as a blank only when F4 follows; other empty
        // fields go, and control characters never reach a field.
        {"1327", {"1,00", "", "", "X"}, "\x02$1327$1,00 !X" + ela16::somma("$1327$1,00 !X") + "\x03"},
        {"1327", {"1,00", "", "", ""}, "\x02$1327$1,00" + ela16::somma("$1327$1,00") + "\x03"},
        {"112", {"A\tB\r\n"}, "\x02#112\"AB" + ela16::somma("#112\"AB") + "\x03"},
    };
    for (const auto& c : casi) {
        const auto f = ela16::frame(QString::fromLatin1(c.comando), c.campi);
        // frame returns an empty optional when it refuses a field, so the test must stop here
        // before *f is read.
        ASSERT_TRUE(f) << c.comando;
        EXPECT_EQ(*f, c.frame) << c.comando;
    }
    // The sum takes in the length character but not the 0x02 in front: 0x24 + 0x31 + 0x33 + 0x30 +
    // 0x30 = 0xE8, padded with zeros to four digits.
    EXPECT_EQ(ela16::somma("$1300"), "00E8");
    // Five full fields add up past 65535: only the last four digits go out.
    QByteArray pieno = "$1329";
    for (int i = 0; i < 5; ++i)
        pieno += char(32 + 223) + lungo.toLatin1();
    // The command adds 243 and each field 255 + 223 * 122 = 27461, which makes 137548. Modulo
    // 65536 that leaves 6476, so the digits are 194C.
    const unsigned tutto = 0x24 + 0x31 + 0x33 + 0x32 + 0x39 + 5u * (255u + 223u * 0x7Au);
    ASSERT_GT(tutto, 65535u);
    EXPECT_EQ(ela16::somma(pieno), QByteArray::number(tutto % 65536u, 16).toUpper().rightJustified(4, '0'));
    EXPECT_TRUE(ela16::frame(QStringLiteral("1329"), {lungo, lungo, lungo, lungo, lungo}));
    // One character more would need a length character of 256, which no byte holds. The field is
    // refused, not cut.
    EXPECT_FALSE(ela16::frame(QStringLiteral("112"), {lungo + u'z'}));
}

// A status of 0, 10 or 12 raises nothing. The others become an error numbered 1000 + status, so 7
// gives 1007 and -3 gives 997. The result separates the paper states, 30, from the remaining
// errors, 1, and numbers without a text of their own share the general cash register error.
TEST(OlivettiEla16Protocol, StatusTableAndReplies) {
    const QString carta = QStringLiteral("Carta terminata o problema carta");
    const struct {
        int stato;
        const char* testo; // nullptr: nothing raised
        int32_t risultato;
    } casi[] = {
        {0, nullptr, 0},
        {10, nullptr, 0},
        {12, nullptr, 0},
        {1, "Periferica sconnessa", 1},
        {2, "Comando non gestito", 1},
        {3, "Stringa non valida", 1},
        {4, "Carta incastrata nella stampante", 1},
        {5, "Comando non compatibile", 1},
        {6, "Coperchio aperto", 1},
        {7, "Carta terminata o problema carta", 30},
        {11, "Carta terminata o problema carta", 30},
        {13, "Carta terminata o problema carta", 30},
        {17, "Carta terminata o problema carta", 30},
        {8, "Anomalia generica", 1},
        {9, "Errore registratore di cassa", 1},
        {18, "Errore registratore di cassa", 1},
        {998, "Errore registratore di cassa", 1},
        {999, "Verificare posizione chiave!", 1},
        {-3, "Errore registratore di cassa", 1},
    };
    for (const auto& c : casi) {
        const auto e = ela16::erroreStato(c.stato);
        // Stopping on a mismatch protects the lines below: past the continue, both e and c.testo
        // are known to be set.
        ASSERT_EQ(e.has_value(), c.testo != nullptr) << c.stato;
        if (!e) continue;
        EXPECT_EQ(e->numero, 1000 + c.stato);
        EXPECT_EQ(e->testo, QStringLiteral("Ricevuto da ECR:\r\n") + QString::fromLatin1(c.testo));
        EXPECT_EQ(e->risultato, c.risultato) << c.stato;
    }
    // The literal with \x1f is split in two because a hex escape takes in as many hex digits as
    // follow it; unsplit, 0FFFF would become part of the escape.
    const struct {
        QByteArray frame;
        std::optional<int> stato;
    } risposte[] = {
        {"\x02$1300!0FFFF\x03", 0},
        {"\x02$1300#999FFFF\x03", 999},
        {"\x02$1300\"12\x03", 12},
        {"\x02$1300%0\x03", std::nullopt}, // the status runs past the frame
        {"\x02$1300\x1f"
         "0FFFF\x03",
         std::nullopt},                            // a length character below 32
        {"\x02$1300%40000FFFF\x03", std::nullopt}, // no 16-bit error number
        {"\x02$1300\x03", std::nullopt},
    };
    // Offset 6 skips 0x02 and the five characters of $1300, so reading starts at the length
    // character of the status. In #999 the # is 35, hence three digits; in %0 the % is 37 and asks
    // for five characters where two are left. The true sum of the first frame would be 0139 and
    // not FFFF, so stato reads the field without comparing the checksum.
    for (const auto& r : risposte)
        EXPECT_EQ(ela16::stato(r.frame, 6), r.stato) << r.frame.toStdString();
}

// The helpers do not share one number style, so they cannot stand in for one another. importo
// writes a comma and two decimals, 2,50; quantitaPrezzo writes a comma without padding, 2,5;
// percentuale and totaleMemorizzato write a point, 12.5.
TEST(OlivettiEla16Protocol, TextForms) {
    EXPECT_EQ(ela16::importo(3), QStringLiteral("3,00"));
    EXPECT_EQ(ela16::importo(-2.5), QStringLiteral("-2,50"));
    EXPECT_EQ(ela16::importo(1234.565), QStringLiteral("1234,57"));
    EXPECT_EQ(ela16::percentuale(10), QStringLiteral("10%"));
    EXPECT_EQ(ela16::percentuale(12.5f), QStringLiteral("12.5%"));
    EXPECT_EQ(ela16::percentuale(-10), QStringLiteral("-10%"));
    EXPECT_EQ(ela16::quantitaPrezzo(2, Currency::fromDouble(1.5)), QStringLiteral("2x1,5"));
    EXPECT_EQ(ela16::quantitaPrezzo(-1, Currency::fromDouble(2.5)), QStringLiteral("-1x2,5"));
    EXPECT_EQ(ela16::quantitaPrezzo(0.5f, Currency::fromInt(3)), QStringLiteral("0,5x3"));
    EXPECT_EQ(ela16::totaleMemorizzato(Currency::fromDouble(12.5)), QStringLiteral("12.5"));
    EXPECT_EQ(ela16::totaleMemorizzato(Currency::fromDouble(0.1234)), QStringLiteral("0.1234"));
    // The rate takes five places before the % and the amount eleven after it, both set to the
    // right: 123,45 gets five leading blanks and 0,00 gets seven.
    EXPECT_EQ(ela16::rigaRapporto(22, Currency::fromDouble(123.45)), QStringLiteral("22,00%     123,45"));
    EXPECT_EQ(ela16::rigaRapporto(4, Currency()), QStringLiteral(" 4,00%       0,00"));
    // A figure wider than its column loses characters on the left: 123456789,50 has twelve, so the
    // leading 1 goes and the column keeps its width of eleven.
    EXPECT_EQ(ela16::cifraRapporto(123456789.5, 11), QStringLiteral("23456789,50"));
    // The letters C, A, R, B and N name the payment with number 0, and C stays CONTANTE even with
    // number 4. For the other codes listed the number decides: 2 to 5 pick a name, and 9 falls
    // back to CONTANTE.
    const struct {
        const char* tipo;
        int16_t numero;
        const char* nome;
    } pagamenti[] = {
        {"C", 0, "CONTANTE"}, {"A", 0, "ASSEGNO"},  {"R", 0, "CARTA DI CREDITO"},  {"B", 0, "BANCOMAT"},
        {"N", 0, "CREDITO"},  {"CM", 2, "ASSEGNO"}, {"CS", 3, "CARTA DI CREDITO"}, {"1", 4, "BANCOMAT"},
        {"TR", 5, "CREDITO"}, {"9", 9, "CONTANTE"}, {"C", 4, "CONTANTE"},
    };
    for (const auto& p : pagamenti)
        EXPECT_EQ(olivetti::nomePagamento(QString::fromLatin1(p.tipo), p.numero), QString::fromLatin1(p.nome))
            << p.tipo << p.numero;
}

// The driver against the simulated ELA 1.6 on a pseudo-terminal pair, the
// port raising receive events.
class OlivettiEla16Test : public CustomDriverFixture {
protected:
    // The rates must be in the settings before a test uses its driver: 22 for department 1, 10 for
    // 2, 4 for 3 and 0 for the rest. The expected rows repeat them as 22,00, 10,00 and 4,00.
    // gMAXTEXTLEN is global, so it is set again for each test.
    void SetUp() override {
        CustomDriverFixture::SetUp();
        // A fatal failure inside the base SetUp returns from that function alone, so it has to be
        // looked for here before going on.
        if (HasFatalFailure()) return;
        gMAXTEXTLEN = 50;
        aliquote({22, 10, 4, 0, 0, 0, 0, 0});
    }
    void TearDown() override {
        // The simulator runs on one end of pty, which comes from the base fixture, so it is
        // released before the base is torn down.
        ela.reset();
        CustomDriverFixture::TearDown();
    }
    // Returns null when cavo cannot set up the line, and the tests then skip. The driver receives
    // a bare pointer to linea, which stays with the fixture, so the driver has to go first. The
    // tests hold it in a local variable, which ends with the test body and so before TearDown.
    std::unique_ptr<OLIVETTIELA16> driver() {
        if (!cavo(1)) return nullptr;
        ela = std::make_unique<OlivettiEla16PrinterSim>(pty->end(1));
        EXPECT_TRUE(ela->pronto());
        auto d = std::make_unique<OLIVETTIELA16>();
        d->setCommObj(linea.get());
        return d;
    }
    // Slots count from 0 and departments from 1, so the first value lands in IvaAli0 and is the
    // rate of department 1.
    static void aliquote(std::initializer_list<int> valori) {
        int slot = 0;
        for (const int v : valori)
            SaveSetting(kAppBanconova, OLIVETTIELA16::kSezione, QStringLiteral("IvaAli%1").arg(slot++),
                        QString::number(v));
    }
    // A counter that was never written reads as an empty text, not as 0. This lets a test tell a
    // day with no closed receipt from a day that has just been reset.
    static QStringList contatori() {
        QStringList out;
        for (int d = 0; d < OLIVETTIELA16::kReparti; ++d)
            out << GetSetting(kAppBanconova, OLIVETTIELA16::kSezione, QStringLiteral("IvaCount%1").arg(d));
        return out;
    }
    std::string comandi() const { return ela->comandi().join(QLatin1Char(' ')).toStdString(); }

    std::unique_ptr<OlivettiEla16PrinterSim> ela;
};

using G = OlivettiEla16PrinterSim::Guasto;

// InviaSubtotale takes a Currency by reference, so the amount needs a named variable. Values above
// zero are discounts, values below zero surcharges, for valore and sconto alike.
int32_t subtotale(Base& d, double valore, float sconto = 0) {
    Currency v = Currency::fromDouble(valore);
    return d.InviaSubtotale(v, sconto);
}
// The test:: is needed: inside this function the plain name finds the overload being defined, not
// the shared helper that takes a Currency. Whatever the call writes into i is lost to the caller,
// which suits tests that look at totale() instead.
int32_t paga(Base& d, double importo, const char* tipo, int16_t numero = 0) {
    Currency i = Currency::fromDouble(importo);
    return test::paga(d, i, tipo, numero);
}

// The rows come to 3,00, then 12,00 less 25% = 9,00, then 5,00 plus 0,50, then -2,50, together 15.
// The 10% on the subtotal takes off 1,50 and leaves 13,50. After 10 by BANCOMAT, the bare 1329
// sent by the closing settles the last 3,50 in cash.
TEST_F(OlivettiEla16Test, WholeReceiptAddsItsDepartmentsToTheDay) {
    auto d = driver();
    if (!d) GTEST_SKIP() << "socat missing";
    int32_t n = 0;
    ASSERT_EQ(d->InviaAperturaScontrino(n), 0);
    ASSERT_EQ(riga(*d, 2, 1.5, 1, "ACQUA NATURALE 1,5L"), 0);
    ASSERT_EQ(riga(*d, 1, 12, 1, "VINO", 0, 25), 0);
    ASSERT_EQ(riga(*d, 1, 5, 2, "PANE", -0.5), 0);
    ASSERT_EQ(riga(*d, -1, 2.5, 3, "VUOTO"), 0);
    EXPECT_EQ(d->totale(), Currency::fromInt(15));
    ASSERT_EQ(subtotale(*d, 0, 10), 0);
    EXPECT_EQ(d->totale(), Currency::fromDouble(13.5));
    QString cf = QStringLiteral("RSSMRA80A01H501U");
    ASSERT_EQ(d->InviaCodiceFiscale(cf), 0);
    ASSERT_EQ(paga(*d, 10, "B"), 0);
    ASSERT_EQ(d->InviaChiusuraScontrino(n), 0);
    // The first article's text is cut to 15 characters, hence ACQUA NATURALE with its trailing
    // blank. 1327 carries a discount and 1328 a surcharge. The tax code goes out as soon as it is
    // given, between a heading and a blank line, and so ahead of the payment.
    EXPECT_EQ(comandi(),
              "1322 1325|3,00|ACQUA NATURALE |22,00|2x1,5|0 1325|12,00|VINO|22,00|1x12|0 1327|3,00|25% "
              "1325|5,00|PANE|10,00|1x5|0 1328|0,50 1325|-2,50|VUOTO|4,00|-1x2,5|0 1332 1327|1,50|10% "
              "112|C.F. Cliente|0|1|3 112|RSSMRA80A01H501U 112| |0|1|3 1329|10,00|BANCOMAT 1329 1323");
    // The simulator notes payments in cents: 1000 is the 10 by BANCOMAT and 350 the rest, which
    // the closing's 1329 left for the printer to work out.
    EXPECT_EQ(ela->stampato().mid(ela->stampato().size() - 3),
              (QStringList{"PAGAMENTO BANCOMAT 1000", "PAGAMENTO CONTANTE 350", "CHIUSO"}));
    EXPECT_EQ(ela->scontrini(), 1);
    EXPECT_TRUE(ela->rifiutati().isEmpty()) << ela->rifiutati().join(u'\n').toStdString();
    EXPECT_TRUE(eventi.isEmpty()) << eventi.join(u'\n').toStdString();
    // Department shares of the 1,50 subtotal discount: 12 / 15 and 5,50 / 15
    // of it, each rounded; the return of department 3 keeps its minus.
    EXPECT_EQ(contatori(), (QStringList{"10.8", "4.95", "-2.25", "0", "0", "0", "0", "0"}));

    // A second receipt adds to the day; the report prints the day; the
    // closure sets it back to zero.
    ASSERT_EQ(d->InviaAperturaScontrino(n), 0);
    // The 10,80 of the first receipt and this 1,70 make the 12.5 expected in IvaCount0.
    ASSERT_EQ(riga(*d, 1, 1.7, 1, "X"), 0);
    ASSERT_EQ(paga(*d, 0, "C"), 0);
    EXPECT_EQ(d->totale(), Currency());
    ela->azzera();
    ASSERT_EQ(d->InviaChiusuraScontrino(n), 0);
    EXPECT_EQ(comandi(), "1323") << "a payment of 0 settled the rest";
    EXPECT_EQ(contatori().value(0), QStringLiteral("12.5"));
    ela->azzera();
    // The journal is put together from the stored rates and counters, so it has to be printed
    // before the fiscal closure, which sets the counters to zero. A department without sales still
    // gets its three lines.
    ASSERT_EQ(d->InviaGiornaleIVA(), 0);
    QStringList report = {" Giornale Reparti",
                          "  ed aliquote IVA",
                          " ",
                          "  (NON FISCALE)",
                          " ",
                          "Reparto 1",
                          "22,00%      12,50",
                          " ",
                          "Reparto 2",
                          "10,00%       4,95",
                          " ",
                          "Reparto 3",
                          " 4,00%      -2,25",
                          " "};
    for (int r = 4; r <= 8; ++r)
        report << QStringLiteral("Reparto %1").arg(r) << QStringLiteral(" 0,00%       0,00")
               << QStringLiteral(" ");
    report << QStringLiteral(" ---------------- ");
    for (int i = 0; i < 9; ++i)
        report << QStringLiteral(" ");
    EXPECT_EQ(ela->stampato(), report);
    ela->azzera();
    ASSERT_EQ(d->InviaChiusuraFiscale(), 0);
    EXPECT_EQ(comandi(), "1333 1334");
    // The counters are written as 0 and not removed; the next receipt then adds its 12,50 to that.
    EXPECT_EQ(contatori(), QStringList(8, QStringLiteral("0")));
    ASSERT_EQ(d->InviaAperturaScontrino(n), 0);
    ASSERT_EQ(riga(*d, 1, 12.5, 2, "Y"), 0);
    ASSERT_EQ(paga(*d, 12.5, "C"), 0);
    ASSERT_EQ(d->InviaChiusuraScontrino(n), 0);
    EXPECT_EQ(contatori().value(1), QStringLiteral("12.5"));
}

// The cases share one receipt and run in order, each total building on the one before, so moving
// or adding a case shifts the totals after it. 10 less 10% gives 9, 10 plus 10% brings 20, and a
// discount of 150% is passed over, so the row counts in full and brings 30. Where esito is left
// out, 0 is expected.
TEST_F(OlivettiEla16Test, OperationsAsCommands) {
    auto d = driver();
    if (!d) GTEST_SKIP() << "socat missing";
    int32_t n = 0;
    const struct {
        std::function<int32_t()> op;
        const char* comandi;
        const char* totale; // the running total after it
        int32_t esito = 0;
    } casi[] = {
        {[&] { return d->InviaAperturaScontrino(n); }, "1322", "0"},
        {[&] { return riga(*d, 1, 10, 1, "DIECI", 0, 10); }, "1325|10,00|DIECI|22,00|1x10|0 1327|1,00|10%",
         "9"},
        {[&] { return riga(*d, 1, 10, 1, "DIECI", 0, -10); }, "1325|10,00|DIECI|22,00|1x10|0 1328|1,00|-10%",
         "20"},
        {[&] { return riga(*d, 1, 10, 1, "DIECI", 0, 150); }, "1325|10,00|DIECI|22,00|1x10|0", "30"},
        {[&] { return riga(*d, 1, 10, 1, "DIECI", 1.5); }, "1325|10,00|DIECI|22,00|1x10|0 1327|1,50", "38,5"},
        {[&] { return riga(*d, 1, 10, 1, "DIECI", -1.5); }, "1325|10,00|DIECI|22,00|1x10|0 1328|1,50", "50"},
        {[&] { return riga(*d, 0.5f, 3, 2, ""); }, "1325|1,50| |10,00|0,5x3|0", "51,5"},
        {[&] { return riga(*d, -1, 2.5, 1, "RESO"); }, "1325|-2,50|RESO|22,00|-1x2,5|0", "49"},
        // Only departments 1-8 have a slot: nothing goes out for another.
        {[&] { return riga(*d, 1, 1, 9, "NOVE"); }, "", "49", 310},
        {[&] { return riga(*d, 1, 1, 0, "ZERO"); }, "", "49", 310},
        {[&] { return subtotale(*d, 0); }, "1332", "49"},
        {[&] { return subtotale(*d, -1); }, "1332 1328|1,00", "50"},
        {[&] { return subtotale(*d, 0, -10); }, "1332 1328|5,00|-10%", "55"},
        {[&] { return paga(*d, 5, "CM", 4); }, "1329|5,00|BANCOMAT", "50"},
        {[&] { return paga(*d, 5, "N"); }, "1329|5,00|CREDITO", "45"},
        {[&] {
             QString t;
             return d->InviaTesto(t);
         },
         "112| |0|1|3", "45"},
        {[&] {
             // The text has 53 characters, three more than gMAXTEXTLEN, and still goes out whole.
             QString t = QStringLiteral("TESTO PIU LUNGO DELLA LARGHEZZA DI STAMPA DEL MODELLO");
             return d->InviaTesto(t);
         },
         "112|TESTO PIU LUNGO DELLA LARGHEZZA DI STAMPA DEL MODELLO|0|1|3", "45"},
        {[&] {
             // Eleven digits get the P.IVA heading, while the sixteen characters used in the
             // receipt test get C.F.
             QString cf = QStringLiteral("01234567890");
             return d->InviaCodiceFiscale(cf);
         },
         "112|P.IVA Cliente|0|1|3 112|01234567890 112| |0|1|3", "45"},
        {[&] { return d->InviaAperturaCassetto(); }, "", "45"}, // OPENDRAWER is off
        {[&] { return d->InviaRapportoTotali(); }, "1333", "45"},
        {[&] { return d->VerificaRegistratoreConnesso(); }, "1300", "45"},
        {[&] {
             // With fNoTest set, the check succeeds without sending a command. It is put back at
             // once because the same driver serves the next cases.
             d->fNoTest = true;
             const int32_t r = d->VerificaRegistratoreConnesso();
             d->fNoTest = false;
             return r;
         },
         "", "45"},
        {[&] { return d->InviaAperturaScontrinoNF(n); }, "", "45", 300},
        {[&] {
             // Like the non-fiscal opening above, this print is turned down with 300 before a
             // command goes out, and the running total stays as it was.
             int32_t t = 2, a = 0, b = 0;
             QDateTime x;
             return d->StampaDGFE(t, x, x, a, b);
         },
         "", "45", 300},
    };
    for (const auto& c : casi) {
        // Emptying the record leaves the commands of this case alone to compare; the driver's own
        // total is not touched by it.
        ela->azzera();
        EXPECT_EQ(c.op(), c.esito) << c.comandi;
        EXPECT_EQ(comandi(), c.comandi);
        EXPECT_EQ(CStr(d->totale()), QString::fromLatin1(c.totale)) << c.comandi;
    }
    EXPECT_EQ(d->GetSerialNo(), QString());
    QString mat = QStringLiteral("MAT");
    EXPECT_EQ(d->Query(mat), QStringLiteral("MAT: ERR ERR NOT_SUPPORTED"));
    EXPECT_TRUE(ela->rifiutati().isEmpty()) << ela->rifiutati().join(u'\n').toStdString();
    EXPECT_TRUE(eventi.isEmpty()) << eventi.join(u'\n').toStdString();
}

// The 2,00 discount is split by each department's part of the 20,00: 2 * 15 / 20 = 1,50 and 2 * 5
// / 20 = 0,50. On an empty receipt the total is 0 and offers no ratio to split by.
TEST_F(OlivettiEla16Test, SubtotalSharesAndAnEmptyReceipt) {
    auto d = driver();
    if (!d) GTEST_SKIP() << "socat missing";
    int32_t n = 0;
    ASSERT_EQ(d->InviaAperturaScontrino(n), 0);
    ASSERT_EQ(riga(*d, 1, 15, 1, "A"), 0);
    ASSERT_EQ(riga(*d, 1, 5, 2, "B"), 0);
    ela->azzera();
    ASSERT_EQ(subtotale(*d, 0, 10), 0);
    EXPECT_EQ(comandi(), "1332 1327|2,00|10%");
    EXPECT_EQ(d->totaleReparto(1), Currency::fromDouble(13.5));
    EXPECT_EQ(d->totaleReparto(2), Currency::fromDouble(4.5));
    EXPECT_EQ(d->totale(), Currency::fromInt(18));
    ASSERT_EQ(paga(*d, 0, "C"), 0);
    ASSERT_EQ(d->InviaChiusuraScontrino(n), 0);
    // Nothing on the receipt yet: the adjustment goes out, no department takes a share.
    ASSERT_EQ(d->InviaAperturaScontrino(n), 0);
    ela->azzera();
    ASSERT_EQ(subtotale(*d, -2), 0);
    EXPECT_EQ(comandi(), "1332 1328|2,00");
    EXPECT_EQ(d->totale(), Currency::fromInt(2));
    for (int r = 1; r <= OLIVETTIELA16::kReparti; ++r)
        EXPECT_EQ(d->totaleReparto(r), Currency()) << r;
}

TEST_F(OlivettiEla16Test, SettingsOfTheModelSection) {
    impostazioni(QStringLiteral("9"), {{"FOOTERROW", "2"},
                                       {"CUTTERON", "1"},
                                       {"OPENDRAWER", "1"},
                                       {"OPENEXTENDED", "1"},
                                       {"MODORESO", "1"}});
    auto d = driver();
    if (!d) GTEST_SKIP() << "socat missing";
    int32_t n = 0;
    ASSERT_EQ(d->InviaAperturaScontrino(n), 0);
    ASSERT_EQ(riga(*d, -1, 2.5, 1, "RESO"), 0);
    ASSERT_EQ(riga(*d, 1, 4, 1, "X"), 0);
    ASSERT_EQ(d->InviaChiusuraScontrino(n), 0);
    ASSERT_EQ(d->InviaAperturaCassetto(), 0);
    // OPENEXTENDED adds the fields 1 and 2 to the 1322. MODORESO 1 turns the return into a 1326
    // with a positive amount. After the 1323, FOOTERROW 2 gives the two blank lines and CUTTERON
    // the 115, and OPENDRAWER lets the 912 through.
    EXPECT_EQ(comandi(), "1322|1|2 1326|2,50|RESO|22,00|-1x2,5|0 1325|4,00|X|22,00|1x4|0 1329 1323 "
                         "112| |0|1|3 112| |0|1|3 115 912|1|1 912|1|1");
    EXPECT_TRUE(ela->stampato().contains(QStringLiteral("TAGLIO")));
    // The cut is not awaited, its reply is acknowledged all the same.
    for (int i = 0; i < 200 && ela->acks() < 10; ++i)
        QTest::qWait(5);
    EXPECT_EQ(ela->acks(), 10);

    tillbox(QStringLiteral("9"), QStringLiteral("MODORESO"), QStringLiteral("5"));
    d.reset(); // one driver hears the port at a time
    OLIVETTIELA16 fuori;
    fuori.setCommObj(linea.get());
    ela->azzera();
    ASSERT_EQ(fuori.InviaAperturaScontrino(n), 0);
    ASSERT_EQ(riga(fuori, -1, 2.5, 1, "RESO"), 0);
    EXPECT_EQ(comandi(), "1322|1|2 1325|-2,50|RESO|22,00|-1x2,5|0") << "MODORESO outside 0-1 is 0";
}

// Each misbehaviour of the printer: the result, the front's error event,
// and whether the command was carried out.
TEST_F(OlivettiEla16Test, Misbehaviours) {
    RitmoRapidoGuard ritmo;
    auto d = driver();
    if (!d) GTEST_SKIP() << "socat missing";
    const QString ecr = QStringLiteral("Ricevuto da ECR:\r\n");
    // No usable answer in time gives 60, a malformed reply gives 10 without an event, and a
    // refusing status gives 1 or 30 with one. A NAK also ends as a time-out: the command is not
    // sent a second time, which the single entry expected in comandi() checks. Stray bytes, split
    // frames and XON or XOFF do not disturb the result.
    const struct {
        OlivettiEla16PrinterSim::Cue cue;
        int32_t esito;
        QString evento; // "number text", or empty
        bool stampato;  // the text line was printed
    } casi[] = {
        {{G::Silenzio, {}, 1}, 60, QStringLiteral("60 Timeout attendendo risposta"), false},
        {{G::Nak, {}, 1}, 60, QStringLiteral("60 Timeout attendendo risposta"), false},
        {{G::Xon, {}, 1}, 0, {}, true},
        {{G::Xoff, {}, 1}, 0, {}, true},
        {{G::AltroCodice, {}, 1}, 0, {}, true},
        {{G::Diviso, {}, 1}, 0, {}, true},
        {{G::DueFrame, {}, 1}, 0, {}, true},
        {{G::ByteIniziali, {}, 1}, 0, {}, true},
        {{G::Malformato, {}, 1}, 10, {}, true},
        {{G::Stato, {}, 1, 12}, 0, {}, true},
        {{G::Stato, {}, 1, 3},
         1,
         QStringLiteral("1003 ") + ecr + QStringLiteral("Stringa non valida"),
         false},
        {{G::Stato, {}, 1, 6}, 1, QStringLiteral("1006 ") + ecr + QStringLiteral("Coperchio aperto"), false},
        {{G::Stato, {}, 1, 7},
         30,
         QStringLiteral("1007 ") + ecr + QStringLiteral("Carta terminata o problema carta"),
         false},
        {{G::Stato, {}, 1, 16},
         30,
         QStringLiteral("1016 ") + ecr + QStringLiteral("Carta terminata o problema carta"),
         false},
        {{G::Stato, {}, 1, 8}, 1, QStringLiteral("1008 ") + ecr + QStringLiteral("Anomalia generica"), false},
        {{G::Stato, {}, 1, 9},
         1,
         QStringLiteral("1009 ") + ecr + QStringLiteral("Errore registratore di cassa"),
         false},
        {{G::Stato, {}, 1, 998},
         1,
         QStringLiteral("1998 ") + ecr + QStringLiteral("Errore registratore di cassa"),
         false},
        {{G::Stato, {}, 1, 999},
         1,
         QStringLiteral("1999 ") + ecr + QStringLiteral("Verificare posizione chiave!"),
         false},
    };
    for (const auto& c : casi) {
        ela->azzera();
        eventi.clear();
        ela->guasta(c.cue);
        const std::string nome =
            std::to_string(static_cast<int>(c.cue.guasto)) + " " + std::to_string(c.cue.stato);
        QString t = QStringLiteral("RIGA");
        EXPECT_EQ(d->InviaTesto(t), c.esito) << nome;
        EXPECT_EQ(ela->comandi(), QStringList{QStringLiteral("112|RIGA|0|1|3")}) << nome;
        EXPECT_EQ(ela->stampato().contains(QStringLiteral("RIGA")), c.stampato) << nome;
        EXPECT_EQ(eventi, c.evento.isEmpty() ? QStringList{} : QStringList{c.evento}) << nome;
        // The next command is heard and answered as usual.
        ela->azzera();
        EXPECT_EQ(d->VerificaRegistratoreConnesso(), 0) << nome;
    }
}

TEST_F(OlivettiEla16Test, XoffHeldEndsTheCommand) {
    RitmoRapidoGuard ritmo;
    auto d = driver();
    if (!d) GTEST_SKIP() << "socat missing";
    // Even with the line held by XOFF the wait has an end: it is reported as a time-out, and the
    // 1300 is not repeated.
    ela->guasta({G::XoffTenuto, {}, -1, 0, 20});
    EXPECT_EQ(d->VerificaRegistratoreConnesso(), 60);
    EXPECT_EQ(ela->comandi(), QStringList{QStringLiteral("1300")});
    EXPECT_EQ(eventi, QStringList{QStringLiteral("60 Timeout attendendo risposta")});
}

// An XOFF 8 seconds into a wait: the time-out counts again from it, so the
// wait ends more than 10 whole seconds after the XOFF, not after the send.
TEST_F(OlivettiEla16Test, XoffRestartsTheTimeOut) {
    RitmoRapidoGuard ritmo;
    // The port is declared ahead of the driver so that it is destroyed after it, since setCommObj
    // is given just a pointer.
    PortaXoff xoff(8000, 8300);
    OLIVETTIELA16 d;
    d.setCommObj(&xoff);
    const QDateTime inizio = Clock::now();
    EXPECT_EQ(d.VerificaRegistratoreConnesso(), 60);
    const qint64 durata = inizio.msecsTo(Clock::now());
    // The count of whole seconds has to pass 10, which happens at 11, so the wait ends at about 8
    // + 11 = 19 seconds. Counted from the send it would end at about 11 and miss the lower bound.
    EXPECT_GE(durata, 19000);
    EXPECT_LT(durata, 21000);
}

// An operation made of several commands stops at the first one that fails and returns that
// command's result. What was to follow, a discount, an addition to the day or a reset, does not
// happen.
TEST_F(OlivettiEla16Test, RefusedAndTimedOutStepsEndTheOperation) {
    RitmoRapidoGuard ritmo;
    auto d = driver();
    if (!d) GTEST_SKIP() << "socat missing";
    int32_t n = 0;
    ASSERT_EQ(d->InviaAperturaScontrino(n), 0);
    // A refused row sends no discount; its amount stays in the running total.
    ela->guasta({G::Stato, QStringLiteral("1325"), 1, 3});
    EXPECT_EQ(riga(*d, 1, 10, 1, "A", 0, 10), 1);
    ASSERT_EQ(riga(*d, 1, 10, 1, "B"), 0);
    // A closing refused: no department reaches the day's totals.
    ela->guasta({G::Stato, QStringLiteral("1323"), 1, 5});
    ASSERT_EQ(paga(*d, 10, "C"), 0);
    EXPECT_EQ(d->InviaChiusuraScontrino(n), 1);
    EXPECT_EQ(contatori(), QStringList(8, QString()));
    // A closure whose report times out leaves the day's totals alone.
    SaveSetting(kAppBanconova, OLIVETTIELA16::kSezione, QStringLiteral("IvaCount0"), QStringLiteral("7"));
    ela->azzera();
    ela->guasta({G::Silenzio, QStringLiteral("1333"), 1});
    EXPECT_EQ(d->InviaChiusuraFiscale(), 60);
    EXPECT_EQ(comandi(), "1333");
    EXPECT_EQ(contatori().value(0), QStringLiteral("7"));
    // The tax code's own line is awaited: refused, it ends the operation.
    ela->azzera();
    // The cue names the command together with its first field, because the heading sent before it
    // is a 112 too and has to pass. The closing blank line is then missing from the list.
    ela->guasta({G::Stato, QStringLiteral("112|01234567890"), 1, 3});
    QString cf = QStringLiteral("01234567890");
    EXPECT_EQ(d->InviaCodiceFiscale(cf), 1);
    EXPECT_EQ(comandi(), "112|P.IVA Cliente|0|1|3 112|01234567890");
    // A text longer than one field can hold is refused before anything goes out.
    ela->azzera();
    eventi.clear();
    // 224 characters are one more than a length character can express, so no frame can be built.
    // This shows as result 1 with event 2, distinct from the 60 of a time-out.
    QString lungo(224, u'A');
    EXPECT_EQ(d->InviaTesto(lungo), 1);
    EXPECT_TRUE(ela->comandi().isEmpty());
    EXPECT_EQ(eventi, QStringList{QStringLiteral("2 Errore nella trasmissione del comando")});
}

// Choosing the model creates the driver, opens the port and sends a 1300, so the port number has
// to be set first. porta keeps the steps and the bytes sent; startsWith leaves room for anything
// sent after the first frame.
TEST_F(OlivettiEla16Test, ModelSelectionThroughTheFront) {
    RitmoRapidoGuard ritmo;
    RegistraDriverOlivetti();
    reg().setComPort(3);
    reg().setModelloRegistratore(9);
    ASSERT_NE(dynamic_cast<OLIVETTIELA16*>(reg().driver()), nullptr);
    EXPECT_EQ(porta.passi.join(QLatin1Char(' ')),
              QStringLiteral("CommPort=3 Settings=9600,N,8,1 open RThreshold=1"));
    EXPECT_EQ(gMAXTEXTLEN, 50);
    EXPECT_TRUE(porta.inviati.startsWith(QByteArray::fromHex("0224313330303030453803")));
}

} // namespace
} // namespace bn::test
