// The Olivetti RT drivers, serial (model 35) and TCP (model 36), against the
// simulated register on a pseudo-terminal or a loopback port.
#include "base/SystemMessageBox.h"
#include "core/ProgramState.h"
#include "register/drivers/olivetti/OLIVETTIELAGESRT.h"
#include "register/drivers/olivetti/OLIVETTIELAGESRT_IP.h"
#include "register/drivers/olivetti/RegistraOlivetti.h"
#include "tests/register/DriverClock.h"
#include "tests/register/OlivettiFixture.h"
#include "tests/support/printers/OlivettiRtPrinterSim.h"

#include <QTcpServer>
#include <QTimer>
#include <functional>
#include <type_traits>

namespace bn::test {
namespace {

using G = OlivettiRtPrinterSim::Guasto;

const QString kCarta =
    QStringLiteral("Controllare la carta sul registratore di cassa e premere OK per proseguire");
const QString kCoperchio =
    QStringLiteral("Chiudere il coperchio del registratore di cassa e premere OK per proseguire");
const QString kAlloggiamento = QStringLiteral("Controllare il coperchio dell'alloggiamento carta sul "
                                              "registratore di cassa e premere OK per proseguire");
const QString kAttendere = QStringLiteral("ATTENDERE IL TERMINE DELLA STAMPA PRIMA DI PROSEGUIRE!!!");

// Describes one fault for the simulated register. An empty command hits whatever is sent next, and
// the tests pass -1 as the number of times when the fault must last through all the retries.
// campo1 and campo4 are the answer fields the fault puts in.
OlivettiRtPrinterSim::Cue cue(G g, const char* comando = "", int volte = 1, const char* campo1 = "",
                              const char* campo4 = "", int ritardoMs = 50) {
    return {g,
            QString::fromLatin1(comando),
            volte,
            QString::fromLatin1(campo1),
            QString::fromLatin1(campo4),
            ritardoMs};
}

// The helpers from here on let the tests write plain literals: they build the Currency, QString
// and date variables that the driver calls are given, and drop output numbers no test needs.
int32_t paga(Base& d, double importo, const char* tipo, int16_t numero = 0) {
    Currency i = Currency::fromDouble(importo);
    return test::paga(d, i, tipo, numero);
}
int32_t subtotale(Base& d, double valore, float sconto = 0) {
    Currency v = Currency::fromDouble(valore);
    return d.InviaSubtotale(v, sconto);
}
int32_t testo(Base& d, const QString& t) {
    QString x = t;
    return d.InviaTesto(x);
}
// With no lottery code only the opening command goes out; a code adds a "1032" after it.
int32_t apri(Base& d, const char* lotteria = "") {
    int32_t n = 0;
    QString l = QString::fromLatin1(lotteria);
    return d.InviaAperturaScontrino(n, l);
}
int32_t chiudi(Base& d) {
    int32_t n = 0;
    return d.InviaChiusuraScontrino(n);
}
// Takes day, month, year, the reverse of QDate. Qt turns the missing time into midnight.
QDateTime giorno(int g, int m, int a) {
    return QDateTime(QDate(a, m, g), QTime());
}
// A journal print of March 2021 (no dates: "no date").
int32_t giornale(Base& d, int32_t tipo, int32_t primo = 5, int32_t ultimo = 9, bool date = true) {
    QDateTime da = date ? giorno(5, 3, 2021) : QDateTime(), al = date ? giorno(31, 3, 2021) : QDateTime();
    return d.StampaDGFE(tipo, da, al, primo, ultimo);
}
int32_t barcode(Base& d, const char* tipo, const char* codice) {
    QString t = QString::fromLatin1(tipo), b = QString::fromLatin1(codice);
    int16_t altezza = 0;
    bool chiaro = true;
    return d.InviaBarcodeEx(t, altezza, chiaro, b);
}
// The last argument picks the displays: 1 sends the lines as "312", 3 sends them as "312" and
// again as "212", and 5 sends nothing. An empty second line is left out.
int32_t display(Base& d, const char* m1, const char* m2, int16_t quale) {
    QString a = QString::fromLatin1(m1), b = QString::fromLatin1(m2);
    return d.Display(a, b, quale);
}

// Known at compile time, so that `if constexpr` can keep the calls only one of the two drivers
// has, such as setCommObj, away from the other.
template <class D> constexpr bool kRete = std::is_same_v<D, OLIVETTIELAGESRT_IP>;

// One RT driver against its simulated register; the driver is made by
// `avvia` after the test wrote its settings.
template <class D> class OlivettiRtTest : public CustomDriverFixture {
protected:
    void SetUp() override {
        CustomDriverFixture::SetUp();
        // A fatal failure in the base set-up only returns from that function, so it has to be
        // checked here before going on.
        if (HasFatalFailure()) return;
        // The settings are globals shared by the whole program, so they are put in a known state
        // before each test. Texts are cut to 40 characters, and RT mode is on.
        gMAXTEXTLEN = 40;
        gModoRT = true;
        gResoInCorso = false;
        gNonFiscaleInCorso = false;
    }
    void TearDown() override {
        // The driver goes first: the serial one holds a bare pointer to the fixture's line and the
        // network one a connection to the simulator. Both must outlive it, and the base tear-down
        // comes last.
        d.reset();
        rt.reset();
        gNonFiscaleInCorso = false;
        gResoInCorso = false;
        gIPRDC.clear();
        gPortIPRDC = 9100;
        CustomDriverFixture::TearDown();
    }
    QString sezione() const { return kRete<D> ? QStringLiteral("36") : QStringLiteral("35"); }
    // Writes to the section of the model under test. The tests make a new driver after changing a
    // setting, because a driver already made would not pick it up.
    void imposta(const char* chiave, const char* valore) {
        this->tillbox(sezione(), QString::fromLatin1(chiave), QString::fromLatin1(valore));
    }
    // False (the test skipped) without socat.
    bool avvia() {
        if constexpr (kRete<D>) {
            // The simulator has to be listening before the driver exists, because the network
            // driver connects in its constructor, using these two globals.
            rt = std::make_unique<OlivettiRtPrinterSim>(QString());
            gIPRDC = QStringLiteral("127.0.0.1");
            gPortIPRDC = rt->porta();
        } else {
            // The serial driver and the simulator sit at the two ends of a pseudo-terminal pair;
            // without it there is nothing to test against.
            if (!this->cavo(0)) return false;
            rt = std::make_unique<OlivettiRtPrinterSim>(this->pty->end(1));
        }
        EXPECT_TRUE(rt->pronto());
        nuovoDriver();
        return true;
    }
    void nuovoDriver() {
        // Frees the old driver before the new one is built. Assigning alone would build the new
        // one first, and for a moment two drivers would share the same register.
        d.reset();
        if constexpr (kRete<D>) {
            d = std::make_unique<D>(QString());
        } else {
            d = std::make_unique<D>();
            // The line still belongs to the fixture; the driver only borrows it.
            d->setCommObj(this->linea.get());
        }
    }
    // One string with the commands in order, separated by blanks, their fields by "|". Comparing
    // it catches missing, extra and swapped commands at once.
    std::string comandi() const { return rt->comandi().join(QLatin1Char(' ')).toStdString(); }
    std::string carta() const { return rt->stampato().join(QLatin1Char('\n')).toStdString(); }

    std::unique_ptr<OlivettiRtPrinterSim> rt;
    std::unique_ptr<D> d;
};

using Driver = ::testing::Types<OLIVETTIELAGESRT, OLIVETTIELAGESRT_IP>;
// Runs each typed test once per driver; where the two differ, the test asks kRete<TypeParam>.
TYPED_TEST_SUITE(OlivettiRtTest, Driver);

// GTEST_SKIP returns from the function it stands in, so this must be used in the test body itself
// and not in a helper.
#define AVVIA()                                                                                              \
    if (!this->avvia()) GTEST_SKIP() << "socat missing"

TYPED_TEST(OlivettiRtTest, WholeReceiptAndItsReference) {
    AVVIA();
    auto& d = *this->d;
    // Impossible values, so that the numbers checked at the end can only come from the closing.
    gNumeroChiusura = gNumeroUltimoScontrino = -1;
    // The code is trimmed and padded to eight characters, so it goes out as "ABC1234" and one
    // blank.
    ASSERT_EQ(apri(d, " ABC1234"), 0);
    ASSERT_EQ(riga(d, 2, 1.5, 1, "PANE", 0, 10), 0);
    ASSERT_EQ(riga(d, 0.5f, 3, 2, "LATTE"), 0);
    ASSERT_EQ(riga(d, -1, 1, 1, "VUOTO"), 0);
    ASSERT_EQ(riga(d, 1, 2, 3, "MIELE", -0.5), 0);
    // 2 x 1.50 less 10% is 2.70; half of 3.00 brings it to 4.20, the returned item to 3.20, and
    // 2.00 with a surcharge of 0.50 to 5.70.
    EXPECT_EQ(d.totale(), Currency::fromDouble(5.7));
    ASSERT_EQ(subtotale(d, 0.7), 0);
    EXPECT_EQ(d.totale(), Currency::fromInt(5));
    QString cf = QStringLiteral("RSSMRA80A01H501U");
    ASSERT_EQ(d.InviaCodiceFiscale(cf), 0);
    ASSERT_EQ(testo(d, QStringLiteral("GRAZIE")), 0);
    ASSERT_EQ(paga(d, 2, "C"), 0);
    // A payment of zero is sent without an amount and settles what is still open after the 2.00 in
    // cash.
    ASSERT_EQ(paga(d, 0, "B"), 0);
    EXPECT_EQ(chiudi(d), 0);
    // The returned item goes as "1023" with a positive quantity: the command carries the sign. The
    // adjustment of a row follows that row as a "1025", and the two "1302" at the end read the
    // counters after the receipt is closed.
    EXPECT_EQ(this->comandi(),
              "1020|1|| 1032|||ABC1234  1021|1||1||1|PANE|1.50|2||||| 1025|1|0|SCONTO 10%|10 "
              "1021|1||2||1|LATTE|3.00|.5||||| 1023|1||1||1|VUOTO|1.00|1||||| 1021|1||3||1|MIELE|2.00|1||||| "
              "1025|4|0|MAGG. ASS.|.5 1028 1025|2|0|SCONTO .7|.7 1032|RSSMRA80A01H501U 112|GRAZIE|0|1|3 "
              "1030|1|1||2.00 1030|4|1 1302|10|40 1302|10|30");
    EXPECT_TRUE(this->rt->stampato().contains(QStringLiteral("SCONTRINO N. 0042-0017"))) << this->carta();
    // The register's counters: closure 41 made, so the open one is 42; document 17.
    EXPECT_EQ(gNumeroChiusura, 42);
    EXPECT_EQ(gNumeroUltimoScontrino, 17);
    // Closing a receipt reads only the counters, so the serial number keeps its placeholder.
    EXPECT_EQ(gMatricolaRDC, QStringLiteral("-----------"));
    // Lists what the simulator would not accept, which a comparison of the command texts alone
    // would not show.
    EXPECT_TRUE(this->rt->rifiutati().isEmpty()) << this->rt->rifiutati().join(u'\n').toStdString();
}

TYPED_TEST(OlivettiRtTest, OperationsAsCommands) {
    AVVIA();
    auto& d = *this->d;
    Clock::setFixed(QDateTime(QDate(2024, 3, 5), QTime(10, 0)));
    // Rows with several calls add up their results: 900 is the sum of three refused barcodes, and
    // the empty command text shows that none of them was sent. A quantity of zero leaves its field
    // empty and puts "1" in the last one. Percentages of 150 and -100 are dropped, and the item
    // goes out without an adjustment.
    const struct {
        std::function<int32_t()> op;
        const char* comandi;
        int32_t esito = 0;
        QString box = {};
    } casi[] = {
        {[&] { return riga(d, 0, 2, 1, "ZERO"); }, "1021|1||1||1|ZERO|2.00||||||1"},
        {[&] { return riga(d, -2, 1.5, 4, "NEG"); }, "1023|1||4||1|NEG|1.50|2|||||"},
        {[&] { return riga(d, 0.5f, 12.5, 1, "MEZZO"); }, "1021|1||1||1|MEZZO|12.50|.5|||||"},
        {[&] { return riga(d, 1, 10, 1, "SC", 0, 10); },
         "1021|1||1||1|SC|10.00|1||||| 1025|1|0|SCONTO 10%|10"},
        {[&] { return riga(d, 1, 10, 1, "TUTTO", 0, 100); },
         "1021|1||1||1|TUTTO|10.00|1||||| 1025|1|0|SCONTO 100%|100"},
        {[&] { return riga(d, 1, 10, 1, "OLTRE", 0, 150); }, "1021|1||1||1|OLTRE|10.00|1|||||"},
        {[&] { return riga(d, 1, 10, 1, "MENO", 0, -100); }, "1021|1||1||1|MENO|10.00|1|||||"},
        {[&] { return riga(d, 1, 10, 1, "MAGG", 0, -5); },
         "1021|1||1||1|MAGG|10.00|1||||| 1025|3|0|MAGG. 5%|5"},
        {[&] { return riga(d, 1, 10, 1, "ASS", 1.25); },
         "1021|1||1||1|ASS|10.00|1||||| 1025|2|0|SCONTO ASS.|1.25"},
        {[&] { return riga(d, 1, 10, 1, "PERC", 5, 10); },
         "1021|1||1||1|PERC|10.00|1||||| 1025|1|0|SCONTO 10%|10"},
        {[&] { return riga(d, 1, 1, 1, "DESCRIZIONE MOLTO LUNGA CHE NON CI STA TUTTA"); },
         "1021|1||1||1|DESCRIZIONE MOLTO LUNGA CHE NON CI STA T|1.00|1|||||"},
        {[&] { return subtotale(d, 0); }, "1028"},
        {[&] { return subtotale(d, -2.5); }, "1028 1025|4|0|MAGG. 2.5|2.5"},
        {[&] { return subtotale(d, 5.5); }, "1028 1025|2|0|SCONTO 5.5|5.5"},
        {[&] { return subtotale(d, 0, 10); }, "1028 1025|1|0|SCONTO 10%|10"},
        {[&] { return paga(d, 0, "C"); }, "1030|1|1"},
        {[&] { return paga(d, 12.5, "C"); }, "1030|1|1||12.50"},
        {[&] { return paga(d, -3, "A"); }, "1030|2|1||-3.00"},
        {[&] { return paga(d, 3, "R"); }, "1030|4|1||3.00"},
        {[&] { return paga(d, 3, "N"); }, "1030|5|1||3.00"},
        {[&] { return paga(d, 3, "c", 2); }, "1030|2|1||3.00"},
        {[&] { return paga(d, 3, "CM"); }, "1030|0|1||3.00"},
        {[&] { return d.InviaConferma(); }, "1030|1|1"},
        {[&] { return apri(d, "AB12"); }, "1020|1|| 1032|||AB12    "},
        {[&] {
             // Outside RT mode the lottery code is not sent and payment "N" becomes code 3. The
             // flag is put back inside the operation, because the rows after it need RT mode.
             gModoRT = false;
             const int32_t r = apri(d, "AB12") + paga(d, 3, "N");
             gModoRT = true;
             return r;
         },
         "1020|1|| 1030|3|1||3.00"},
        {[&] {
             // The fiscal code is passed on as it is, blanks and small letters included.
             QString cf = QStringLiteral(" rss ");
             return d.InviaCodiceFiscale(cf);
         },
         "1032| rss "},
        {[&] { return testo(d, QStringLiteral("GRAZIE E ARRIVEDERCI")); }, "112|GRAZIE E ARRIVEDERCI|0|1|3"},
        {[&] { return d.InviaAperturaCassetto(); }, "1029|1"},
        {[&] {
             // Closing a document with no rows sends just the closing command.
             int32_t n = 0;
             return d.InviaAperturaScontrinoNF(n) + d.InviaChiusuraScontrinoNF(n);
         },
         "1320|2 1321"},
        {[&] { return barcode(d, "EAN13", "8001234567890"); }, "122|1|8001234567890|1"},
        {[&] { return barcode(d, "CODE39", ""); }, "122|6||1"},
        {[&] { return barcode(d, "ean13", "1") + barcode(d, "CODE25", "1") + barcode(d, "", "1"); }, "", 900},
        {[&] { return d.InviaGiornaleIVA(); }, "1080|1"},
        {[&] { return d.InviaRapportoTotali(); }, "1080|4"},
        {[&] { return d.VerificaRegistratoreConnesso(); }, "1033"},
        {[&] {
             // With fNoTest the check reports success without asking the register. It is switched
             // off again for the rows that follow.
             d.fNoTest = true;
             const int32_t r = d.VerificaRegistratoreConnesso();
             d.fNoTest = false;
             return r;
         },
         ""},
        {[&] { return giornale(d, 0); }, "1385", 0, kAttendere},
        {[&] { return giornale(d, 2); }, "1380|05032021||31032021||3||", 0, kAttendere},
        {[&] { return giornale(d, 2, 0, 0, false); }, "1380|30121899||30121899||3||", 0, kAttendere},
        {[&] { return giornale(d, 4); }, "1380|05032021||31032021||3|5|9", 0, kAttendere},
        {[&] { return giornale(d, 5); }, "1335|5|9|2", 0, kAttendere},
        {[&] { return giornale(d, 6); }, "1335|05032021|31032021", 0, kAttendere},
        {[&] { return giornale(d, 1) + giornale(d, 3); }, "", 600},
        {[&] { return giornale(d, -1) + giornale(d, 7); }, "", 620},
        {[&] {
             QDateTime g = giorno(5, 3, 2024);
             int16_t n = 7;
             return d.RistampaScontrino(g, n);
         },
         "1380|05032024|1|05032024|9|1|7|8|1"},
        {[&] {
             // A number of 0 together with a given date is taken literally and asks for receipts 0
             // to 1; the counters are not read.
             QDateTime g = giorno(5, 3, 2024);
             int16_t n = 0;
             return d.RistampaScontrino(g, n);
         },
         "1380|05032024|1|05032024|9|1|0|1|1"},
        {[&] { return display(d, "ABC", "DEF", 1); }, "312|1|ABC 312|2|DEF"},
        {[&] { return display(d, "ABC", "", 3); }, "312|1|ABC 212|1|ABC"},
        {[&] { return display(d, "ABC", "DEF", 5); }, ""},
        {[&] { return d.ClearDisplay(); }, ""},
        {[&] {
             QStringList righe = {QStringLiteral("1|IVA")};
             return d.ImpostaReparti(righe);
         },
         "", 300},
        {[&] {
             // These four calls do nothing on this register: their results add up to 0 and no
             // command leaves.
             QStringList righe = {QStringLiteral("X")};
             QString r = QStringLiteral("Y");
             return d.InviaCourtesy(righe) + d.InviaIntestazione(righe) + d.InviaVarCourtesy(r) +
                    d.PaperEndResume();
         },
         ""},
    };
    for (const auto& c : casi) {
        // Gives the operation an open receipt to work on; clearing the simulator afterwards leaves
        // only the operation's own commands to compare.
        apri(d);
        this->rt->azzera();
        // The answer must be queued before the call, since the box opens and is answered while the
        // operation is running.
        if (!c.box.isEmpty()) this->msgs.expect(c.box, mb::OK);
        EXPECT_EQ(c.op(), c.esito) << c.comandi;
        EXPECT_EQ(this->comandi(), c.comandi);
    }
    EXPECT_TRUE(this->rt->rifiutati().isEmpty()) << this->rt->rifiutati().join(u'\n').toStdString();
    // The fixed time is global and would otherwise leak into the tests that follow.
    Clock::reset();
}

// The texts as they go out, length characters included.
TYPED_TEST(OlivettiRtTest, CommandTextsOfTheRegister) {
    AVVIA();
    auto& d = *this->d;
    RitmoRapidoGuard ritmo;
    // No receipt is printed in this test, so the simulator knows no document 12/34 and refuses it.
    // That is why the void and the return show only their first command, the check with field "4".
    this->rt->setContatori(11, 33);
    // Here the length characters are visible: "(" stands before the eight characters of a
    // reference or a date, and an empty field is one blank. The fiscal closure runs without a mode
    // set, which gives the reading "1080" followed by "1081".
    const struct {
        std::function<int32_t()> op;
        QStringList testi;
        QString box = {};
    } casi[] = {
        {[&] { return d.VerificaRegistratoreConnesso(); }, {"$1033"}},
        {[&] {
             QDateTime g = giorno(25, 11, 2024);
             int16_t n = 34, c = 12;
             Currency i;
             QString m;
             return d.AnnullaDocumento(g, n, c, i, m);
         },
         {"$1062!4!1 (00120034(25112024"}},
        {[&] {
             QDateTime g = giorno(25, 11, 2024);
             int16_t n = 34, c = 12;
             QString m;
             return d.InviaAperturaPraticaReso(g, n, c, m);
         },
         {"$1069!4(00120034(25112024 !1"}},
        {[&] { return d.InviaGiornaleIVA() + d.InviaRapportoTotali(); }, {"$1080!1", "$1080!4"}},
        {[&] { return d.InviaChiusuraFiscale(); }, {"$1080\"10", "$1081"}},
        {[&] { return giornale(d, 5); }, {"$1335!5!9!2"}, kAttendere},
        {[&] { return giornale(d, 2); }, {"$1380(05032021 (31032021 !3  "}, kAttendere},
        {[&] { return display(d, "ABC", "", 1); }, {"#312!1#ABC"}},
        {[&] {
             QDateTime g = giorno(5, 3, 2024);
             int16_t n = 34;
             return d.RistampaScontrino(g, n);
         },
         {"$1380(05032024!1(05032024!9!1\"34\"35!1"}},
        {[&] { return testo(d, QStringLiteral("CIAO")); }, {"#112$CIAO!0!1!3"}},
    };
    for (const auto& c : casi) {
        this->rt->azzera();
        if (!c.box.isEmpty()) this->msgs.expect(c.box, mb::OK);
        // The result is ignored on purpose, as some of these operations are refused; only the text
        // sent is compared.
        c.op();
        EXPECT_EQ(this->rt->testi(), c.testi);
    }
}

TYPED_TEST(OlivettiRtTest, IdentityQueryAndRtCheck) {
    AVVIA();
    auto& d = *this->d;
    QString mat = QStringLiteral("MAT"), minuscolo = QStringLiteral("mat"),
            ultimo = QStringLiteral("LASTSCO");
    // Query names are case-sensitive: the small form is answered as unsupported, with the name as
    // it was written.
    EXPECT_EQ(d.Query(minuscolo), QStringLiteral("mat: ERR NOT_SUPPORTED"));
    EXPECT_EQ(d.Query(ultimo), QStringLiteral("NUM: ERR NOT_SUPPORTED\r\nTOT: ERR NOT_SUPPORTED"));
    EXPECT_EQ(d.Query(mat), QStringLiteral("72MEY004242"));
    // Only the serial driver keeps what GetSerialNo read.
    EXPECT_EQ(d.matricola(),
              kRete<TypeParam> ? QStringLiteral("-----------") : QStringLiteral("72MEY004242"));
    this->rt->guasta(cue(G::Stato, "1302", 1, "3"));
    EXPECT_EQ(d.Query(mat), QStringLiteral("MAT: ERR ERR NOT_SUPPORTED"));

    // The check runs in three steps: "1064", "5300", then the serial number with "1302". An answer
    // of "0" to the first or a refusal of the second ends it with false. A refusal of the third
    // leaves the result true, since the serial number is extra information, and only the
    // placeholder stays.
    const struct {
        bool rt;
        std::optional<OlivettiRtPrinterSim::Cue> guasto;
        bool atteso;
        const char* matricola;
        const char* comandi;
    } casi[] = {
        {true, std::nullopt, true, "72MEY004242", "1064 5300|1 1302|1"},
        {false, std::nullopt, false, "72MEY004242", "1064 5300|1 1302|1"},
        {true, cue(G::Stato, "1064", 1, "0"), false, "-----------", "1064"},
        {true, cue(G::Stato, "5300", 1, "3"), false, "-----------", "1064 5300|1"},
        {true, cue(G::Stato, "1302", 1, "3"), true, "-----------", "1064 5300|1 1302|1"},
    };
    for (const auto& c : casi) {
        // A new driver for each row, because one that has already read the serial number would
        // hide a failed reading.
        this->nuovoDriver();
        this->rt->azzera();
        this->rt->setRt(c.rt);
        // The fault goes in after azzera(), which also removes the faults set before it.
        if (c.guasto) this->rt->guasta(*c.guasto);
        EXPECT_EQ(this->d->IsRT(), c.atteso) << c.comandi;
        EXPECT_EQ(this->d->matricola(), QLatin1String(c.matricola)) << c.comandi;
        EXPECT_EQ(this->comandi(), c.comandi);
    }
}

TYPED_TEST(OlivettiRtTest, ReferenceAfterTheReceiptAndItsFailureForms) {
    AVVIA();
    // The closing succeeds in all these rows: a problem with the reference never makes a closed
    // receipt look failed. If one counter cannot be read, both numbers become 0, yet the second
    // query is still sent. With gRTAbilitato at 0 nothing is asked and the old values stay.
    const struct {
        std::optional<OlivettiRtPrinterSim::Cue> guasto;
        int rtAbilitato;
        int32_t chiusura, scontrino;
        const char* comandi;
    } casi[] = {
        {std::nullopt, 1, 42, 17, "1302|10|40 1302|10|30"},
        {cue(G::Stato, "1302", 1, "3"), 1, 0, 0, "1302|10|40 1302|10|30"},
        {cue(G::Dopo, "1302", 1, "0", ""), 1, 0, 0, "1302|10|40 1302|10|30"},
        {cue(G::Dopo, "1302", 1, "0", "4x"), 1, 0, 0, "1302|10|40 1302|10|30"},
        {cue(G::Stato, "1302", 1, "999"), 1, 0, 0, "1302|10|40 1302|10|30"},
        {std::nullopt, 0, -1, -1, ""},
    };
    for (const auto& c : casi) {
        this->rt->azzera();
        this->rt->setContatori(41, 17);
        if (c.guasto) this->rt->guasta(*c.guasto);
        gRTAbilitato = c.rtAbilitato;
        gNumeroChiusura = gNumeroUltimoScontrino = -1;
        EXPECT_EQ(chiudi(*this->d), 0) << c.comandi;
        EXPECT_EQ(gNumeroChiusura, c.chiusura) << c.comandi;
        EXPECT_EQ(gNumeroUltimoScontrino, c.scontrino) << c.comandi;
        EXPECT_EQ(this->comandi(), c.comandi);
    }
}

TYPED_TEST(OlivettiRtTest, NonFiscalDocumentBetweenFiscalOnes) {
    AVVIA();
    auto& d = *this->d;
    int32_t n = 0;
    ASSERT_EQ(d.InviaAperturaScontrinoNF(n), 0);
    EXPECT_TRUE(gNonFiscaleInCorso);
    EXPECT_EQ(riga(d, 2, 1.5, 1, "PANE", 0, 10), 0);
    // The driver keeps the total in a non-fiscal document as well: 3.00 less 10% is 2.70.
    EXPECT_EQ(d.totale(), Currency::fromDouble(2.7));
    // A subtotal sends nothing in a non-fiscal document, not even its discount.
    EXPECT_EQ(subtotale(d, 1), 0);
    EXPECT_EQ(paga(d, 12.5, "C"), 0);
    EXPECT_EQ(paga(d, 0, "C"), 0);
    ASSERT_EQ(d.InviaChiusuraScontrinoNF(n), 0);
    EXPECT_FALSE(gNonFiscaleInCorso);
    ASSERT_EQ(apri(d), 0);
    ASSERT_EQ(riga(d, 1, 1.5, 1, "PANE"), 0);
    // 11 characters, 20 blanks and 9 for the price make the 40 of gMAXTEXTLEN. Rows go out here as
    // plain "112" text, and the discount becomes a line of its own instead of a "1025".
    const QString rigaTesto = QStringLiteral("   2 x PANE") + QString(20, u' ') + QStringLiteral("     1,50");
    EXPECT_EQ(this->rt->comandi(),
              (QStringList{"1320|2", "112|" + rigaTesto + "|0|1|3", "112|     - SCONTO 0.30|0|1|3",
                           "112|PAGAMENTO: 12,50|0|1|3", "112|FINE DOCUMENTO|0|1|3", "1321", "1020|1||",
                           "1021|1||1||1|PANE|1.50|1|||||"}));

    // A refused opening opens nothing: the rows that follow stay fiscal.
    this->rt->azzera();
    this->rt->guasta(cue(G::Stato, "1320", 1, "3"));
    EXPECT_EQ(d.InviaAperturaScontrinoNF(n), 1);
    EXPECT_FALSE(gNonFiscaleInCorso);
    EXPECT_EQ(riga(d, 1, 1.5, 1, "PANE"), 0);
    EXPECT_EQ(this->comandi(), "1320|2 1021|1||1||1|PANE|1.50|1|||||");
    // A refused closing still ends the document on the driver's side.
    this->rt->guasta(cue(G::Stato, "1321", 1, "3"));
    // Set by hand, because the opening above was refused and there is no document to close.
    gNonFiscaleInCorso = true;
    EXPECT_EQ(d.InviaChiusuraScontrinoNF(n), 1);
    EXPECT_FALSE(gNonFiscaleInCorso);
    // The drawer reports the register's answer.
    this->rt->guasta(cue(G::Stato, "1029", 1, "3"));
    EXPECT_EQ(d.InviaAperturaCassetto(), 1);
}

TYPED_TEST(OlivettiRtTest, VoidsAndReturns) {
    AVVIA();
    auto& d = *this->d;
    // Document 34 of closure 12, printed on 25 November 2024.
    this->rt->setContatori(11, 33);
    this->rt->setOggi(QDate(2024, 11, 25));
    ASSERT_EQ(apri(d), 0);
    ASSERT_EQ(riga(d, 1, 12.5, 1, "PANE"), 0);
    ASSERT_EQ(paga(d, 12.5, "C"), 0);
    ASSERT_TRUE(this->rt->stampato().contains(QStringLiteral("SCONTRINO N. 0012-0034"))) << this->carta();
    const bool rete = kRete<TypeParam>;
    const QString propria = this->rt->matricola();
    // Voids and returns go in two steps: the same command is sent first with "4" to check, then
    // with "1" to carry it out. A refusal at the check returns 80 and the second never leaves. A
    // completed void returns 1000, while a return gives 0 and then opens its document with
    // "1020|2". The serial number passed to a void is not used.
    const struct {
        bool annullo;
        int16_t chiusura, numero;
        QString matricola;
        int32_t esito;
        const char* comandi;
        bool reso = false;
    } casi[] = {
        // A foreign document is refused at the check.
        {true, 12, 99, {}, 80, "1062|4|1||00120099|25112024"},
        {true, 12, 34, QStringLiteral("IGNORATA"), 1000,
         "1062|4|1||00120034|25112024 1062|1|1||00120034|25112024"},
        // Once voided, refused.
        {true, 12, 34, {}, 80, "1062|4|1||00120034|25112024"},
        {false, 12, 34, {}, 0, "1069|4|00120034|25112024||1 1069|1|00120034|25112024||1 1020|2", true},
        {false, 5, 1, {}, 80, "1069|4|00050001|25112024||1"},
        // A document of another register, named by its serial number.
        {false, 5, 1, QStringLiteral("99XYZ000001"), 0,
         "1069|4|00050001|25112024||1|99XYZ000001 1069|1|00050001|25112024||1|99XYZ000001 1020|2", true},
        // The register's own serial number: the network driver leaves it out.
        {false, 12, 34, propria, 0,
         rete ? "1069|4|00120034|25112024||1 1069|1|00120034|25112024||1 1020|2"
              : "1069|4|00120034|25112024||1|72MEY004242 1069|1|00120034|25112024||1|72MEY004242 1020|2",
         true},
    };
    // Makes the driver read the register's own serial number. The network driver needs it to
    // recognise that number in the last row and leave it out.
    d.IsRT();
    for (const auto& c : casi) {
        this->rt->azzera();
        gResoInCorso = false;
        QDateTime g = giorno(25, 11, 2024);
        int16_t n = c.numero, ch = c.chiusura;
        QString m = c.matricola;
        // The amount shows up in no command: a document is named by its reference and date alone.
        Currency i = Currency::fromInt(99);
        const int32_t r =
            c.annullo ? d.AnnullaDocumento(g, n, ch, i, m) : d.InviaAperturaPraticaReso(g, n, ch, m);
        EXPECT_EQ(r, c.esito) << c.comandi;
        EXPECT_EQ(this->comandi(), c.comandi);
        EXPECT_EQ(gResoInCorso, c.reso) << c.comandi;
        if (!c.reso) continue;
        // The return's payment goes without amount and ends the return.
        this->rt->azzera();
        // The opening of the return left gResoInCorso on, and the payment depends on it: the 12.50
        // passed is dropped, and the register gets "1030|1|1".
        EXPECT_EQ(riga(d, -1, 12.5, 1, "PANE"), 0);
        EXPECT_EQ(paga(d, 12.5, "C"), 0);
        EXPECT_FALSE(gResoInCorso);
        EXPECT_EQ(this->comandi(), "1023|1||1||1|PANE|12.50|1||||| 1030|1|1");
    }
    // Outside RT mode nothing goes out.
    gModoRT = false;
    this->rt->azzera();
    QDateTime g = giorno(25, 11, 2024);
    int16_t n = 34, ch = 12;
    QString m;
    Currency i;
    // Gives the driver a total other than zero, so that the comparison below would notice a
    // refused call that cleared it.
    riga(d, 1, 3, 1, "X");
    this->rt->azzera();
    const Currency prima = d.totale();
    EXPECT_EQ(d.AnnullaDocumento(g, n, ch, i, m), 300);
    EXPECT_EQ(d.InviaAperturaPraticaReso(g, n, ch, m), 300);
    EXPECT_EQ(d.totale(), prima);
    EXPECT_EQ(this->comandi(), "");
}

TYPED_TEST(OlivettiRtTest, ClosureInEachMode) {
    AVVIA();
    const bool rete = kRete<TypeParam>;
    RitmoRapidoGuard ritmo;
    // The drawer command goes first when the setting asks for it, whatever the mode. NONE sends no
    // closure and asks the operator to do it by hand. An unknown mode closes at once with "1081",
    // and so does CMD1080 on the serial link, where it is not known.
    const struct {
        const char* modo;
        const char* cassetto;
        const char* comandi;
        QString box = {};
    } casi[] = {
        {"READTHENCLOSE", "0", "1080|10 1081"},
        {"readthenclose", "1", "1029|1 1080|10 1081"},
        {"NONE", "1", "1029|1",
         QStringLiteral("Effettuare manualmente la chiusura fiscale sul registratore")},
        {"ALTRO", "0", "1081"},
        {"CMD1080", "0", rete ? "1080|10" : "1081"},
    };
    for (const auto& c : casi) {
        this->imposta("FISCCLOSEMODE", c.modo);
        this->imposta("OPEN_DRW_ON_FIS_CLOSE", c.cassetto);
        this->nuovoDriver();
        this->rt->azzera();
        if (!c.box.isEmpty()) this->msgs.expect(c.box, mb::OK);
        EXPECT_EQ(this->d->InviaChiusuraFiscale(), 0) << c.modo;
        EXPECT_EQ(this->comandi(), c.comandi) << c.modo;
    }
    // A failed reading stops the closure; a failed drawer does not.
    this->imposta("FISCCLOSEMODE", "READTHENCLOSE");
    this->imposta("OPEN_DRW_ON_FIS_CLOSE", "1");
    this->nuovoDriver();
    this->rt->azzera();
    // Two faults are waiting, one per command. The result 1 comes from the refused "1080", after
    // which "1081" must not follow, because the day would be closed without its reading.
    this->rt->guasta(cue(G::Stato, "1029", 1, "3"));
    this->rt->guasta(cue(G::Stato, "1080", 1, "3"));
    EXPECT_EQ(this->d->InviaChiusuraFiscale(), 1);
    EXPECT_EQ(this->comandi(), "1029|1 1080|10");
}

// The Z closure is sent once: a register still closing after the usual
// time-out is awaited, never asked to close again.
TYPED_TEST(OlivettiRtTest, ZClosureIsSentOnceAndAwaitedWithinItsOwnLimit) {
    AVVIA();
    RitmoRapidoGuard ritmo;
    this->imposta("FISCCLOSEMODE", "ALTRO");
    this->nuovoDriver();
    const int prima = this->rt->chiusura();
    // The answer comes 600 ms late. With the ordinary retries a second "1081" could go out and
    // close another day.
    this->rt->guasta(cue(G::Lenta, "1081", 1, "", "", 600));
    EXPECT_EQ(this->d->InviaChiusuraFiscale(), 0);
    EXPECT_EQ(this->comandi(), "1081");
    // The register's own counter is the real proof: it went up by one and not by two.
    EXPECT_EQ(this->rt->chiusura(), prima + 1);

    // The waiting limit of the closure has its own setting, apart from TIMEOUT, and is read when
    // the driver is made.
    this->imposta("FISCCLOSE_TIMEOUT", "20");
    this->nuovoDriver();
    EXPECT_EQ(this->d->limiteChiusura(), 20);
    this->rt->azzera();
    this->rt->guasta(cue(G::Silenzio, "1081", -1));
    // A register that stays silent gives 60, as for other commands, but after one sending and not
    // three.
    EXPECT_EQ(this->d->InviaChiusuraFiscale(), 60);
    EXPECT_EQ(this->comandi(), "1081");
}

TYPED_TEST(OlivettiRtTest, ReprintOfTodaysLastReceipt) {
    AVVIA();
    auto& d = *this->d;
    Clock::setFixed(QDateTime(QDate(2024, 3, 5), QTime(10, 0)));
    // With neither day nor number given, the driver asks for the last document with "1302|10|30"
    // and takes today's date. If that query is refused it falls back on receipt 1. 99999 does not
    // fit the 16-bit number, so the call returns 1 and the number stays 0.
    const struct {
        std::optional<OlivettiRtPrinterSim::Cue> guasto;
        const char* comandi;
        int16_t numero;
        const char* stampa;
        int32_t esito = 0;
    } casi[] = {
        {std::nullopt, "1302|10|30 1380|05032024|1|05032024|9|1|34|35|1", 34, "RISTAMPA 05032024 34-35"},
        {cue(G::Stato, "1302", 1, "3"), "1302|10|30 1380|05032024|1|05032024|9|1|1|2|1", 1,
         "RISTAMPA 05032024 1-2"},
        // A counter past a 16-bit number names no receipt: nothing is reprinted.
        {cue(G::Dopo, "1302", 1, "0", "99999"), "1302|10|30", 0, "", 1},
    };
    for (const auto& c : casi) {
        this->rt->azzera();
        this->rt->setContatori(41, 34);
        if (c.guasto) this->rt->guasta(*c.guasto);
        QDateTime g;
        int16_t n = 0;
        EXPECT_EQ(d.RistampaScontrino(g, n), c.esito);
        // Both arguments are also outputs: the caller finds in them the receipt and the day that
        // were used.
        EXPECT_EQ(n, c.numero);
        EXPECT_EQ(g.date(), QDate(2024, 3, 5));
        EXPECT_EQ(this->comandi(), c.comandi);
        EXPECT_EQ(this->rt->stampato().join(u'|'), QLatin1String(c.stampa));
    }
    Clock::reset();
}

TYPED_TEST(OlivettiRtTest, DisplayLinesAndTheirErrors) {
    for (const char* errore : {"0", "1"}) {
        this->imposta("ERROR_ON_DISPLAY", errore);
        // The setting has to be written before the first driver is made, so the simulator is
        // started on the first pass only; the second pass just renews the driver.
        if (!this->rt) {
            AVVIA();
        } else {
            this->nuovoDriver();
        }
        this->rt->azzera();
        this->rt->guasta(cue(G::Stato, "312", 1, "3"));
        // The refused first line stops the rest under both settings. ERROR_ON_DISPLAY decides only
        // whether the caller hears of it, as 1, or gets 0.
        EXPECT_EQ(display(*this->d, "TOTALE", "12,50", 3), errore[0] == '1' ? 1 : 0);
        EXPECT_EQ(this->comandi(), "312|1|TOTALE");
        this->rt->azzera();
        EXPECT_EQ(display(*this->d, "TOTALE", "12,50", 3), 0);
        EXPECT_EQ(this->rt->display(),
                  (QStringList{"312/1 TOTALE", "312/2 12,50", "212/1 TOTALE", "212/2 12,50"}));
    }
}

TYPED_TEST(OlivettiRtTest, Misbehaviours) {
    AVVIA();
    RitmoRapidoGuard ritmo;
    auto& d = *this->d;
    // A NAK or silence is answered by sending again, three times at most, then 60. An answer that
    // arrives but cannot be used gives 10 with no second sending: the line is already printed and
    // would appear twice. A fault of kind Stato answers without printing, and one of kind Dopo
    // prints first, which is why "998" shows one print and "7" shows none. In silent mode no box
    // opens and an open cover returns 1 at once.
    const struct {
        OlivettiRtPrinterSim::Cue cue;
        int32_t esito;
        int invii;         // how many times the register read the command
        int stampe;        // how many times it printed the line
        QString box = {};  // the operator box answered, if any
        bool dopo = false; // "1099" followed
        bool silenzioso = false;
    } casi[] = {
        {cue(G::Nak), 0, 2, 1},
        {cue(G::Nak, "", -1), 60, 3, 0},
        {cue(G::Silenzio, "", -1), 60, 3, 0},
        {cue(G::Silenzio, "", 2), 0, 3, 1},
        {cue(G::Xon), 0, 1, 1},
        {cue(G::Xoff), 0, 1, 1},
        {cue(G::AckSolo), 0, 1, 1},
        {cue(G::Diviso), 0, 1, 1},
        {cue(G::SommaErrata), 0, 1, 1},
        {cue(G::CampiExtra), 0, 1, 1},
        {cue(G::ByteIniziali), 10, 1, 1},
        {cue(G::EcoSbagliata), 10, 1, 1},
        {cue(G::CampoLungo), 10, 1, 1},
        {cue(G::LunghezzaBassa), 10, 1, 1},
        {cue(G::Stato, "", 1, "999"), 2, 1, 0},
        {cue(G::Stato, "", 1, "41"), 0, 1, 0},
        // An open cover: once the operator has closed it the line goes
        // again, and the register prints it.
        {cue(G::Stato, "", 1, "6"), 0, 2, 1, kCoperchio},
        {cue(G::Stato, "", 1, "6"), 1, 1, 0, {}, false, true},
        // Out of paper nothing printed: the box, then 30, never a done.
        {cue(G::Stato, "", 1, "7"), 30, 1, 0, kCarta},
        {cue(G::Stato, "", 1, "7"), 30, 1, 0, {}, false, true},
        {cue(G::Stato, "", 1, "12"), 0, 1, 0},
        {cue(G::Stato, "", 1, "16"), 30, 1, 0, kCarta},
        {cue(G::Dopo, "", 1, "998"), 0, 1, 1, kCarta, true},
        {cue(G::Stato, "", 1, "8", "0001"), 0, 2, 1, kAlloggiamento},
        {cue(G::Stato, "", 1, "8", "000002"), 30, 1, 0, kCarta},
        {cue(G::Stato, "", 1, "8", "000"), 1, 1, 0},
        {cue(G::Stato, "", 1, "8", "0002"), 1, 1, 0},
        {cue(G::Stato, "", 1, "3"), 1, 1, 0},
    };
    for (const auto& c : casi) {
        this->rt->azzera();
        this->rt->guasta(c.cue);
        d.f_silent = c.silenzioso;
        if (!c.box.isEmpty()) this->msgs.expect(c.box, mb::OK);
        const std::string nome = std::to_string(static_cast<int>(c.cue.guasto)) + " " +
                                 c.cue.campo1.toStdString() + " " + c.cue.campo4.toStdString();
        EXPECT_EQ(testo(d, QStringLiteral("RIGA")), c.esito) << nome;
        // The expected list is the same command repeated, so a retry that changed any field would
        // fail as well.
        QStringList attesi(c.invii, QStringLiteral("112|RIGA|0|1|3"));
        if (c.dopo) attesi << QStringLiteral("1099");
        EXPECT_EQ(this->rt->comandi(), attesi) << nome;
        EXPECT_EQ(this->rt->stampato().count(QStringLiteral("RIGA")), c.stampe) << nome;
    }
    // The last row left its own value behind; the cases below expect their boxes.
    d.f_silent = false;
    // After "998" the answer fields are those of "1099".
    this->rt->azzera();
    this->rt->guasta(cue(G::Dopo, "1302", 1, "998"));
    this->msgs.expect(kCarta, mb::OK);
    // "1099" replaces the answer of "1302", so the serial number is lost and the text comes back
    // empty.
    EXPECT_EQ(d.GetSerialNo(), QString());
    EXPECT_EQ(this->comandi(), "1302|1 1099");
    // What follows the operator's box. After "998" the register resumes on
    // "1099"; after an open cover the same line goes again. That answer is
    // the command's result: still out of paper, the cover still open, or
    // silent, the command is not done.
    const auto fineCarta = cue(G::Dopo, "112", 1, "998");
    const auto coperchio = cue(G::Stato, "", 1, "6");
    // In the last row the line is read four times: once for the open cover, then three attempts
    // that meet silence. In the same way "1099" is tried three times before 60. A cover found open
    // a second time ends with 30 and is not sent a third time.
    const struct {
        OlivettiRtPrinterSim::Cue prima, poi;
        int32_t esito;
        QStringList box;
        int invii;   // how many times the register read the line
        int riprese; // and then "1099"
        int stampe;  // how many times it printed the line
    } seguiti[] = {
        {fineCarta, cue(G::Stato, "1099", -1, "998"), 30, {kCarta, kCarta}, 1, 1, 1},
        {fineCarta, cue(G::Silenzio, "1099", -1), 60, {kCarta}, 1, 3, 1},
        {coperchio, cue(G::Stato, "", 1, "6"), 30, {kCoperchio, kCoperchio}, 2, 0, 0},
        {coperchio, cue(G::Stato, "", 1, "8", "0001"), 30, {kCoperchio, kAlloggiamento}, 2, 0, 0},
        {coperchio, cue(G::Stato, "", 1, "7"), 30, {kCoperchio, kCarta}, 2, 0, 0},
        {coperchio, cue(G::Stato, "", 1, "3"), 1, {kCoperchio}, 2, 0, 0},
        {coperchio, cue(G::Silenzio, "", -1), 60, {kCoperchio}, 4, 0, 0},
    };
    for (const auto& c : seguiti) {
        this->rt->azzera();
        // The order matters: the first fault meets the first sending, the second what follows the
        // operator's answer.
        this->rt->guasta(c.prima);
        this->rt->guasta(c.poi);
        for (const QString& b : c.box)
            this->msgs.expect(b, mb::OK);
        const std::string nome = c.prima.campo1.toStdString() + " " + c.poi.campo1.toStdString();
        EXPECT_EQ(testo(d, QStringLiteral("RIGA")), c.esito) << nome;
        EXPECT_EQ(this->rt->comandi(),
                  QStringList(c.invii, QStringLiteral("112|RIGA|0|1|3")) + QStringList(c.riprese, "1099"))
            << nome;
        EXPECT_EQ(this->rt->stampato().count(QStringLiteral("RIGA")), c.stampe) << nome;
    }
}

// A register that keeps the line busy with XOFF for ever cannot hold the
// till: the command is sent once and ends with a time-out.
TYPED_TEST(OlivettiRtTest, XoffForEverEndsTheCommand) {
    AVVIA();
    RitmoRapidoGuard ritmo;
    this->rt->guasta(cue(G::XoffTenuto, "", -1, "", "", 10));
    // A single XOFF, tested above, only delays the answer. Here the register did get the command,
    // so nothing is repeated.
    EXPECT_EQ(this->d->VerificaRegistratoreConnesso(), 60);
    EXPECT_EQ(this->comandi(), "1033");
}

TYPED_TEST(OlivettiRtTest, WhatCannotBeFramedIsRefusedBeforeSending) {
    AVVIA();
    // Raised so that the text reaches the framing whole; with the usual 40 it would be cut and
    // never be too long.
    gMAXTEXTLEN = 300;
    EXPECT_EQ(testo(*this->d, QString(224, u'A')), 1);
    // The check of the serial frame cannot hold this sum; the network has none.
    EXPECT_EQ(testo(*this->d, QString(200, QChar(0xff))), kRete<TypeParam> ? 0 : 1);
    // The longest field still goes: 223 letters "A" add up to 14495, well within the check.
    EXPECT_EQ(testo(*this->d, QString(223, u'A')), 0);
    // Counts what really left: the two accepted texts on the network, only the last one on the
    // serial link.
    EXPECT_EQ(this->rt->comandi().size(), kRete<TypeParam> ? 2 : 1);
}

TYPED_TEST(OlivettiRtTest, SettingsOfTheSection) {
    if (!this->avvia()) GTEST_SKIP() << "socat missing";
    const bool rete = kRete<TypeParam>;
    // The serial driver never waits less than 10, whatever the setting says: 5, 0 and an empty
    // value all become 10, and 30 stays. The network driver takes the value as written, and an
    // empty one counts as 0.
    const struct {
        const char* timeout;
        int atteso;
    } casi[] = {{"5", rete ? 5 : 10}, {"30", 30}, {"0", rete ? 0 : 10}, {"", rete ? 0 : 10}};
    for (const auto& c : casi) {
        this->imposta("TIMEOUT", c.timeout);
        this->nuovoDriver();
        EXPECT_EQ(this->d->timeout(), c.atteso) << c.timeout;
    }
}

// A wrong check is accepted, and said in the register log.
using OlivettiRtSerialeTest = OlivettiRtTest<OLIVETTIELAGESRT>;
TEST_F(OlivettiRtSerialeTest, WrongCheckIsLogged) {
    AVVIA();
    // The setting is written before the driver is renewed, so that the new one has it when the
    // fault comes.
    this->imposta("DEBUG", "1");
    this->nuovoDriver();
    const QString file = this->dataFolder() + QStringLiteral("regcassa.log");
    gLog->setFileName(file);
    gLog->setActive(true);
    this->rt->guasta(cue(G::SommaErrata));
    // The answer still counts as good; the log is the only trace of the wrong check.
    EXPECT_EQ(this->d->VerificaRegistratoreConnesso(), 0);
    const QString testoLog = QString::fromLatin1(this->readBytes(file));
    EXPECT_TRUE(testoLog.contains(QStringLiteral("Somma di controllo errata: ricevuta FFFF")))
        << testoLog.toStdString();
}

// --- the network driver alone ---

class OlivettiRtReteTest : public OlivettiRtTest<OLIVETTIELAGESRT_IP> {
protected:
    // A port on which nobody listens.
    static quint16 portaChiusa() {
        // Port 0 lets the system choose a free one. The server is gone when the function returns,
        // so a connection to that number is refused at once.
        QTcpServer s;
        s.listen(QHostAddress::LocalHost, 0);
        return s.serverPort();
    }
};

const QString kRiprovo = QStringLiteral("Non riesco a collegarmi al registratore di cassa. Riprovo?");
const QString kProsegue =
    QStringLiteral("Tillbox2 prosegue ugualmente, ma potrebbe non essere in grado di emettere scontrini");

TEST_F(OlivettiRtReteTest, StartUpWithTheRegisterSwitchedOff) {
    gIPRDC = QStringLiteral("127.0.0.1");
    gPortIPRDC = portaChiusa();
    // Yes tries again, No gives up, and then comes the warning that the program goes on. The
    // constructor does not fail; it leaves a driver without a connection.
    msgs.expect(kRiprovo, mb::Yes);
    msgs.expect(kRiprovo, mb::No);
    msgs.expect(kProsegue, mb::OK);
    d = std::make_unique<OLIVETTIELAGESRT_IP>(QString());
    EXPECT_FALSE(d->connesso());
    ASSERT_GE(msgs.shown().size(), 1);
    EXPECT_EQ(msgs.shown().front().title, QStringLiteral("Tillbox2"));
    EXPECT_EQ(msgs.shown().front().buttons, mb::YesNo);
    // Each command tries again; the register switched on answers.
    EXPECT_EQ(d->VerificaRegistratoreConnesso(), 2);
    rt = std::make_unique<OlivettiRtPrinterSim>(QString());
    // The port is looked up again when connecting, so the existing driver finds the register at
    // its new address.
    gPortIPRDC = rt->porta();
    EXPECT_EQ(d->VerificaRegistratoreConnesso(), 0);
    EXPECT_TRUE(d->connesso());
    // The command that failed earlier never reached a register, and it is not sent later either.
    EXPECT_EQ(comandi(), "1033");
}

TEST_F(OlivettiRtReteTest, StartUpQuestionRepeatsUntilTheRegisterAnswers) {
    gIPRDC = QStringLiteral("127.0.0.1");
    gPortIPRDC = portaChiusa();
    msgs.expect(kRiprovo, mb::Yes);
    // The register is started while the second box is being answered, so the attempt after it is
    // the first that can succeed.
    msgs.expect(kRiprovo, mb::Yes, [this] {
        rt = std::make_unique<OlivettiRtPrinterSim>(QString());
        gPortIPRDC = rt->porta();
    });
    d = std::make_unique<OLIVETTIELAGESRT_IP>(QString());
    EXPECT_TRUE(d->connesso());
    // Counts the connections made; the two refused attempts are not among them.
    EXPECT_EQ(d->socket().connessioni(), 1);
    EXPECT_EQ(d->VerificaRegistratoreConnesso(), 0);
}

TEST_F(OlivettiRtReteTest, DebugSwitchShowsTheStartUpNotices) {
    const struct {
        const char* riga;
        QStringList avvisi;
    } casi[] = {{"/DBG", {"Inizio lettura INI", "Termine lettura INI"}},
                {"-x /DBG", {"Inizio lettura INI", "Termine lettura INI"}},
                {"/dbg", {}}};
    ASSERT_TRUE(avvia());
    for (const auto& c : casi) {
        for (const QString& a : c.avvisi)
            msgs.expect(a, mb::OK);
        // Boxes from earlier rows stay in the list, so only the growth belongs to this row. "/dbg"
        // in small letters must add none.
        const auto prima = msgs.shown().size();
        d = std::make_unique<OLIVETTIELAGESRT_IP>(QString::fromLatin1(c.riga));
        EXPECT_EQ(msgs.shown().size() - prima, c.avvisi.size()) << c.riga;
    }
}

// Failures that leave the link in doubt make the next command connect afresh.
TEST_F(OlivettiRtReteTest, ReconnectsAfterDoubtfulAnswers) {
    ASSERT_TRUE(avvia());
    RitmoRapidoGuard ritmo;
    // Results 1 and 60 make the next command open a new connection. A register with its key turned
    // (999, result 2) or a wrong echo (10) has answered over a working link, so the connection is
    // kept.
    const struct {
        std::function<void()> guasto;
        int32_t esito;
        int connessioni; // made by the next command
    } casi[] = {
        {[] {}, 0, 0},
        {[this] { rt->guasta(cue(G::Stato, "", 1, "3")); }, 1, 1},
        {[this] { rt->guasta(cue(G::Stato, "", 1, "8", "000")); }, 1, 1},
        {[this] { rt->guasta(cue(G::Silenzio, "", -1)); }, 60, 1},
        {[this] { rt->cadiConnessione(); }, 60, 1},
        {[this] { rt->guasta(cue(G::Stato, "", 1, "999")); }, 2, 0},
        {[this] { rt->guasta(cue(G::EcoSbagliata)); }, 10, 0},
    };
    for (const auto& c : casi) {
        nuovoDriver();
        ASSERT_EQ(d->VerificaRegistratoreConnesso(), 0);
        // Taken after a good command, so that the connection made at the start is not counted.
        const int prima = d->socket().connessioni();
        c.guasto();
        EXPECT_EQ(d->VerificaRegistratoreConnesso(), c.esito);
        // Ends the lasting faults, so the second command meets a healthy register and any new
        // connection is due to the one before.
        rt->azzera();
        EXPECT_EQ(d->VerificaRegistratoreConnesso(), 0) << c.esito;
        EXPECT_EQ(d->socket().connessioni() - prima, c.connessioni) << c.esito;
    }
}

// With the read idle time and the time-out both 5 s (the defaults), an
// attempt nobody answers is one receive and ends at the time check after
// it: three sends, three receives, then 60. The silence is measured on the
// drivers' clock, so a wait that the system ends early cannot cost an
// attempt a second receive.
TEST_F(OlivettiRtReteTest, AnUnansweredAttemptIsOneReceive) {
    RitmoRapidoGuard ritmo;
    ASSERT_TRUE(avvia());
    imposta("DEBUG", "1");
    nuovoDriver();
    const QString file = dataFolder() + QStringLiteral("regcassa.log");
    gLog->setFileName(file);
    gLog->setActive(true);
    rt->guasta(cue(G::Silenzio, "", -1));
    EXPECT_EQ(d->VerificaRegistratoreConnesso(), 60);
    const QStringList righe = QString::fromLatin1(readBytes(file)).split(QStringLiteral("\r\n"));
    // Only whole log lines are counted, so a longer line that merely contains the words does not
    // add to the three.
    EXPECT_EQ(righe.count(QStringLiteral("Invio comando")), 3);
    EXPECT_EQ(righe.count(QStringLiteral("rx")), 3) << righe.join(u'\n').toStdString();
    EXPECT_EQ(comandi(), "1033 1033 1033");
}

// The screen keeps running while the driver waits for the register.
TEST_F(OlivettiRtReteTest, WaitingForTheAnswerRunsTheEventLoop) {
    ASSERT_TRUE(avvia());
    rt->guasta(cue(G::Lenta, "", 1, "", "", 300));
    bool girato = false;
    // The timer can fire only if events are processed during the call, since the test itself runs
    // no event loop. It is due after 20 ms, long before the answer at 300 ms.
    QTimer::singleShot(20, [&girato] { girato = true; });
    EXPECT_EQ(d->VerificaRegistratoreConnesso(), 0);
    EXPECT_TRUE(girato);
}

// --- through the front ---

TYPED_TEST(OlivettiRtTest, ModelSelectionThroughTheFront) {
    RitmoRapidoGuard ritmo;
    // The models must be registered before they can be chosen by number.
    RegistraDriverOlivetti();
    this->imposta("TIMEOUT", "3");
    if constexpr (kRete<TypeParam>) {
        this->rt = std::make_unique<OlivettiRtPrinterSim>(QString());
        gIPRDC = QStringLiteral("127.0.0.1");
        gPortIPRDC = this->rt->porta();
        this->reg().setModelloRegistratore(36);
        // The cast shows that number 36 really made the network driver and not another one.
        auto* d = dynamic_cast<OLIVETTIELAGESRT_IP*>(this->reg().driver());
        ASSERT_NE(d, nullptr);
        // The network model must leave the serial port alone.
        EXPECT_TRUE(this->porta.passi.isEmpty());
        EXPECT_EQ(d->timeout(), 3);
        EXPECT_EQ(this->comandi(), "1033");
    } else {
        // The port number comes first, because choosing the model already opens the port.
        this->reg().setComPort(3);
        this->reg().setModelloRegistratore(35);
        auto* d = dynamic_cast<OLIVETTIELAGESRT*>(this->reg().driver());
        ASSERT_NE(d, nullptr);
        EXPECT_EQ(this->porta.passi.join(QLatin1Char(' ')),
                  QStringLiteral("CommPort=3 Settings=9600,N,8,1 open RThreshold=0"));
        // The setting says 3, but the lower limit of the serial driver applies here too, while the
        // network driver above keeps its 3.
        EXPECT_EQ(d->timeout(), 10);
        // The connection check went out before fNoTest was copied.
        EXPECT_TRUE(this->porta.inviati.startsWith(QByteArray("\x02$103300EB\x03")))
            << this->porta.inviati.toStdString();
    }
    EXPECT_EQ(gMAXTEXTLEN, 40);
}

} // namespace
} // namespace bn::test
