/*
 * Checks two cash register drivers, RCH_MIZAR (model 18) and RCHG2000 (model 4), which work the
 * register by sending key codes over a serial line. The first tests compare the pure functions of
 * rch::tasti with fixed frames, key strings and row records. The fixture tests then run a real
 * driver against RchTastieraSim at the other end of a pty, and compare the return code, the
 * commands received and the lines printed. Settings have to be in place before a driver is built,
 * because its constructor reads them, and the driver keeps receipt state from one call to the
 * next.
 */
#include "register/drivers/rch/RchTasti.h"

#include "register/drivers/rch/RCHG2000.h"
#include "register/drivers/rch/RCH_MIZAR.h"
#include "tests/register/CustomDriverFixture.h"
#include "tests/register/DriverClock.h"
#include "tests/support/printers/RchTastieraSim.h"

#include <QTest>
#include <QTimer>
#include <functional>
#include <gtest/gtest.h>

namespace bn::test {
namespace {

namespace k = rch::tasti;

// Builds a byte string from numeric codes, so control characters stay apart from the text around
// them. In ASCII terms 1 is SOH, 2 STX, 3 ETX, 4 EOT, 5 ENQ and 25 EM.
QByteArray ctl(std::initializer_list<int> codici) {
    QByteArray b;
    for (int c : codici)
        b += static_cast<char>(c);
    return b;
}

// The expected check characters agree with an XOR of the bytes from STX through ETX. For "100"
// that is 0x02 ^ 0x70 ^ 0x31 ^ 0x30 ^ 0x30 ^ 0x03 = 0x40, which is 64. Parameter frames follow the
// same sum with the EM byte included, so a change to one digit of a key code changes the last byte
// too.
TEST(RchTasti, FramesAndTheirCheckCharacters) {
    const struct {
        const char* comando;
        char controllo;
    } comandi[] = {{"100", 64}, {"110", 'A'}, {"001", 64}, {"002", 'C'}, {"000", 'A'}};
    for (const auto& c : comandi)
        EXPECT_EQ(k::frameComando(c.comando),
                  ctl({4}) + "01" + ctl({2}) + "p" + c.comando + ctl({3}) + c.controllo)
            << c.comando;

    const struct {
        QByteArray parametri;
        char controllo;
    } parametri[] = {
        {"u120310581201100112011058", 'm'},        // fiscal closure, model 18
        {"u120310651201100112011065", 'm'},        // fiscal closure, model 4
        {"u120112001046120012001001", 'o'},        // 10.00 in cash
        {"rPANE                00000150 03", 'W'}, // a row record
    };
    for (const auto& c : parametri)
        EXPECT_EQ(k::frameParametri(c.parametri),
                  ctl({1}) + "0100" + ctl({2}) + c.parametri + ctl({25, 3}) + c.controllo)
            << c.parametri.constData();

    EXPECT_EQ(k::framePoll(), ctl({4}) + "01" + ctl({5}));

    // A status frame has ten bytes: SOH, "01", a free byte, "0", STX, the answer letter, EM, ETX
    // and a final byte that may be anything. A different address, a different fifth byte or a
    // missing last byte makes it invalid.
    const struct {
        QByteArray stato;
        bool valido;
    } stati[] = {
        {ctl({1}) + "01x0" + ctl({2}) + "A" + ctl({25, 3}) + "y", true},
        {ctl({1}) +
             "01\xF0"
             "0" +
             ctl({2}) + "C" + ctl({25, 3}) + "\x7F",
         true}, // 4th and 10th arbitrary
        {ctl({1}) + "02x0" + ctl({2}) + "A" + ctl({25, 3}) + "y", false},
        {ctl({1}) + "01x1" + ctl({2}) + "A" + ctl({25, 3}) + "y", false},
        {ctl({1}) + "01x0" + ctl({2}) + "A" + ctl({25, 3}), false}, // nine characters
    };
    for (const auto& c : stati)
        EXPECT_EQ(k::frameStato(c.stato), c.valido) << c.stato.toHex().toStdString();
    // The top bit of each byte is cleared: 0x86 becomes 0x06 and 0xC1 becomes "A". The literals
    // are split because a hex escape would otherwise take the following "A" as one more digit.
    EXPECT_EQ(k::pulito("\x86\xC1"
                        "A"),
              QByteArray("\x06"
                         "AA"));
}

// A character becomes two keys of four digits, a row and a column in a grid of eleven columns that
// starts at the space. "A" is 65 - 32 = 33, so row 3, column 0, or 1203 1200. "@" is 32, so row 2,
// column 10. Column 10 has no digit key and uses 1044 on the Mizar and 1051 on the G2000.
TEST(RchTasti, TextGrid) {
    const struct {
        const char* carattere;
        const char* mizar;
        const char* g2000;
    } griglia[] = {
        {" ", "12001200", "12001200"},
        {"!", "12001201", "12001201"},
        {"*", "12001044", "12001051"},
        {"+", "12011200", "12011200"},
        {"0", "12011205", "12011205"},
        {"5", "12011044", "12011051"},
        {"@", "12021044", "12021051"},
        {"A", "12031200", "12031200"},
        {"K", "12031044", "12031051"},
        {"L", "12041200", "12041200"},
        {"W", "12051200", "12051200"},
        {"Z", "12051203", "12051203"},
        {"[", "12051204", "12051204"},
        {"]", "12051206", "12051206"},
        {"_", "12051208", "12051208"},
        {"a", "12031200", "12031200"}, // upper-cased
        {"\\", "", ""},                // no place in the grid
        {"\xE8", "", ""},              // an accented letter neither
        {"\t", "", ""},
    };
    // The keys that open and close the text are sent even when the character has no place in the
    // grid, so an unknown character leaves an empty text rather than an empty string.
    for (const auto& c : griglia) {
        const QString t = QString::fromLatin1(c.carattere);
        EXPECT_EQ(k::testoInTasti(t, k::tastieraMizar()),
                  QStringLiteral("10631053") + QString::fromLatin1(c.mizar) + QStringLiteral("105310531059"))
            << c.carattere;
        EXPECT_EQ(k::testoInTasti(t, k::tastieraG2000()),
                  QStringLiteral("10791060") + QString::fromLatin1(c.g2000) + QStringLiteral("106010601066"))
            << c.carattere;
    }
    EXPECT_EQ(k::testoInTasti(QStringLiteral("AB"), k::tastieraMizar()), QStringLiteral("10631053"
                                                                                        "12031200"
                                                                                        "12031201"
                                                                                        "105310531059"));
    // twenty characters: only the first 16 are keyed
    const QString venti = k::testoInTasti(QStringLiteral("ABCDEFGHIJKLMNOPQRST"), k::tastieraMizar());
    // Two opening keys make 8 digits, sixteen characters make 16 * 8 = 128 and three closing keys
    // make 12, so 148 in all.
    EXPECT_EQ(venti.size(), 8 + 16 * 8 + 12);
    EXPECT_TRUE(venti.endsWith(QStringLiteral("12041204105310531059"))); // "P" and the closing keys
}

TEST(RchTasti, NumbersAmountsQuantitiesAndAdjustments) {
    const k::Tastiera& m = k::tastieraMizar();
    const k::Tastiera& g = k::tastieraG2000();
    // Without the automatic decimal the Mizar keys the point as 1046 and two decimals, so 12.50 is
    // 1, 2, point, 5, 0. With it the amount goes as whole cents without leading zeros: 1250 is 1,
    // 2, 5, 0, and zero is a single 0 key.
    const struct {
        const char* importo;
        bool autoDecimal;
        const k::Tastiera* t;
        const char* tasti;
    } importi[] = {
        {"12.50", false, &m, "12011202104612051200"},
        {"12.50", true, &m, "1201120212051200"},
        {"0", false, &m, "1200104612001200"},
        {"0", true, &m, "1200"},
        {"-3", false, &m, "1203104612001200"},    // the sign is dropped
        {"12.50", false, &g, "1201120212051200"}, // model 4: whole cents whatever the setting
        {"10", false, &g, "1201120012001200"},
        {"0.005", true, &m, "1200"}, // half a cent: to the even cent
        {"0.015", true, &m, "1202"},
    };
    for (const auto& c : importi)
        EXPECT_EQ(
            k::importoInTasti(Currency::fromDecimalText(QString::fromLatin1(c.importo)), *c.t, c.autoDecimal),
            QString::fromLatin1(c.tasti))
            << c.importo << " " << c.autoDecimal;

    // A whole quantity has no decimal part on either model. Otherwise the Mizar keys three
    // decimals, 2.5 as 2.500, while the G2000 drops trailing zeros and uses 1053 as its point. On
    // the Mizar 1053 is the multiply key, so the two layouts can't be mixed.
    const struct {
        float q;
        const k::Tastiera* t;
        const char* tasti;
    } quantita[] = {
        {2.f, &m, "1202"},          {2.5f, &m, "12021046120512001200"}, {0.25f, &m, "12001046120212051200"},
        {2.5f, &g, "120210531205"}, {0.25f, &g, "1200105312021205"},    {3.f, &g, "1203"},
    };
    for (const auto& c : quantita)
        EXPECT_EQ(k::quantitaInTasti(c.q, *c.t), QString::fromLatin1(c.tasti)) << c.q;
    EXPECT_EQ(k::percentualeInTasti(10.f, m), QStringLiteral("12011200104612001200"));
    EXPECT_EQ(k::percentualeInTasti(10.f, g), QStringLiteral("12011200"));
    // The comma counts as a decimal point, and the sign and the letter are skipped, which leaves
    // 1, point, 5.
    EXPECT_EQ(k::numeroInTasti(QStringLiteral("-1,5x"), m), QStringLiteral("120110461205"));

    // The last key carries the kind and sign of the adjustment; a positive value is a discount. A
    // percentage other than zero wins over the amount, and when both are zero nothing is keyed. On
    // the G2000 the two amount keys, 1021 and 1024, change places between a row and a subtotal, so
    // the row flag matters there.
    const struct {
        double valore;
        float percento;
        bool riga;
        const k::Tastiera* t;
        const char* tasti;
    } rettifiche[] = {
        {0, 10, true, &m, "120112001046120012001015"},
        {0, -5, true, &m, "12051046120012001016"},
        {0.5, 0, true, &m, "12001046120512001018"},
        {-0.5, 0, false, &m, "12001046120512001019"},
        {0.5, 10, true, &m, "120112001046120012001015"}, // the percentage alone
        {0, 0, true, &m, ""},
        {0, 10, true, &g, "120112001018"},
        {0, -10, false, &g, "120112001019"},
        {1, 0, true, &g, "1201120012001024"},
        {-1, 0, true, &g, "1201120012001021"},
        {1, 0, false, &g, "1201120012001021"},
        {-1, 0, false, &g, "1201120012001024"},
    };
    for (const auto& c : rettifiche)
        EXPECT_EQ(k::rettificaInTasti(Currency::fromDouble(c.valore), c.percento, c.riga, *c.t, false),
                  QString::fromLatin1(c.tasti))
            << c.valore << " " << c.percento << " " << c.riga;
}

// A known one-letter type decides the key by itself, so "C" with number 5 still gives 1001. With
// other types the number is added to 1000, as in "TR" with 9 giving 1009, and numbers such as 0 or
// 12 fall back to 1001.
TEST(RchTasti, PaymentKeysAndRowRecords) {
    const struct {
        const char* tipo;
        int16_t numero;
        int tasto;
    } pagamenti[] = {{"C", 0, 1001},  {"N", 0, 1002}, {"R", 0, 1003}, {"B", 0, 1004},  {"A", 0, 1005},
                     {"CM", 0, 1001}, {"", 3, 1003},  {"", 12, 1001}, {"TR", 9, 1009}, {"C", 5, 1001}};
    for (const auto& c : pagamenti)
        EXPECT_EQ(k::tastoPagamento(QString::fromLatin1(c.tipo), c.numero), c.tasto) << c.tipo << c.numero;

    // The record is "r", the description cut or padded to 20 characters, the price in cents padded
    // to 8 digits, a space and the department padded to 2. Padding sets a minimum and cuts no
    // digits: 1234567.89 takes nine and department 123 takes three, which makes the record longer.
    const struct {
        const char* descrizione;
        double prezzo;
        int16_t reparto;
        const char* record;
    } righe[] = {
        {"PANE", 1.5, 3, "rPANE                00000150 03"},
        {"PANE INTEGRALE AL FARRO", 1.5, 3, "rPANE INTEGRALE AL FA00000150 03"},
        {"PANE", 1.5, 123, "rPANE                00000150 123"},
        {"PANE", 1234567.89, 3, "rPANE                123456789 03"},
        {"PA\x01NE\r", 1.5, 3, "rPANE                00000150 03"}, // control characters go
        {"", 2, 10, "r                    00000200 10"},
    };
    for (const auto& c : righe)
        EXPECT_EQ(
            k::rigaVendita(QString::fromLatin1(c.descrizione), Currency::fromDouble(c.prezzo), c.reparto),
            QByteArray(c.record))
            << c.descrizione;
}

using G = RchTastieraSim::Guasto;

// A positive sconto or percento is a discount and a negative one the opposite adjustment. With
// both left at 0 no adjustment is sent after the row.
int32_t riga(Base& d, float q, double prezzo, int16_t reparto, const char* testo, double sconto = 0,
             float percento = 0) {
    Currency p = Currency::fromDouble(prezzo), s = Currency::fromDouble(sconto);
    QString t = QString::fromLatin1(testo);
    return d.InviaRiga(q, p, reparto, t, s, percento);
}

// An amount of 0 sends the payment key alone, and the register then takes whatever is still due.
int32_t paga(Base& d, double importo, const char* tipo, int16_t numero = 0) {
    Currency i = Currency::fromDouble(importo);
    QString t = QString::fromLatin1(tipo);
    return d.InviaTotale(i, t, numero);
}

int32_t subtotale(Base& d, double sconto = 0, float percento = 0) {
    Currency s = Currency::fromDouble(sconto);
    return d.InviaSubtotale(s, percento);
}

// The answer windows of two seconds pass in about half a second of real
// time: enough for the register to answer on a loaded machine.
class RitmoTasti : public RitmoRapidoGuard {
public:
    RitmoTasti() : RitmoRapidoGuard(20, 5) {}
};

class RchTastiTest : public CustomDriverFixture {
protected:
    // The simulator was built on one end of the pty, so it is destroyed before the base fixture
    // takes down its own resources.
    void TearDown() override {
        tasti.reset();
        CustomDriverFixture::TearDown();
    }

    // The register on COM7 with receive events, as the front prepares models 18 and 4.
    template <class D> std::unique_ptr<D> collega(int modello, bool autoDecimal = false) {
        if (!cavo(1)) return nullptr;
        tasti = std::make_unique<RchTastieraSim>(pty->end(1), modello, autoDecimal);
        EXPECT_TRUE(tasti->pronto());
        auto d = std::make_unique<D>();
        d->setCommObj(linea.get());
        return d;
    }

    // One string holds the whole sequence, so order and count are checked together. An entry is
    // the command number and its parameters; a command that carries none, or whose parameters were
    // refused, shows as the bare number.
    std::string comandi() const { return tasti->comandi().join(QLatin1Char('|')).toStdString(); }
    std::string stampato() const { return tasti->stampato().join(QLatin1Char('|')).toStdString(); }

    std::unique_ptr<RchTastieraSim> tasti;
};

// Follows one receipt through rows, a return, a discounted subtotal, a tax code and two payments.
// The sums are 3.00 + 4.00 - 0.40 - 1.00 = 5.60, less 0.60 makes 5.00. Cash covers 2.00 and the
// payment of 0 with type "B" takes the other 3.00.
TEST_F(RchTastiTest, WholeReceiptOnTheMizar) {
    RitmoTasti ritmo;
    gMAXTEXTLEN = 20;
    auto d = collega<RCH_MIZAR>(18);
    if (!d) GTEST_SKIP() << "socat missing";
    ASSERT_EQ(d->VerificaRegistratoreConnesso(), 0);
    int32_t n = 0;
    ASSERT_EQ(d->InviaAperturaScontrino(n), 0);
    QString cf = QStringLiteral("01234567890");
    // The code is held back here: its four lines appear in the expected commands just before the
    // first payment. Eleven digits are headed as "Partita IVA", while a code of sixteen characters
    // gets the "COD. FISCALE" heading.
    ASSERT_EQ(d->InviaCodiceFiscale(cf), 0);
    ASSERT_EQ(riga(*d, 2, 1.5, 3, "Pane"), 0);
    ASSERT_EQ(riga(*d, 1, 4, 1, "Latte", 0, 10), 0);
    ASSERT_EQ(riga(*d, -1, 1, 2, "Reso"), 0);
    ASSERT_EQ(subtotale(*d, 0.6), 0);
    ASSERT_EQ(paga(*d, 2, "C"), 0);
    ASSERT_EQ(paga(*d, 0, "B"), 0);
    ASSERT_EQ(d->InviaChiusuraScontrino(n), 0);
    const QString stelle = QStringLiteral("100 u10631053") + QStringLiteral("12001044").repeated(16) +
                           QStringLiteral("105310531059");
    // A quantity other than 1 goes ahead of its row record as its own command, 1202 1053 for two
    // pieces. The first payment sends 1035 again because the subtotal before it had a discount.
    // The connection check and the opening leave no entry in this list.
    EXPECT_EQ(
        tasti->comandi(),
        (QStringList{
            "100 u12021053", "110 rPane                00000150 03", "110 rLatte               00000400 01",
            "100 u120112001046120012001015",
            // the negative row as keys: text, quantity and multiply, price, the negative key, department
            "100 u1063105312041206120312041204120712041203105310531059"
            "12011053"
            "1201104612001200"
            "1032"
            "1102",
            "100 u103512001046120612001018", "100 u1035", stelle,
            "100 u10631053" + k::testoInTasti(QStringLiteral("* Partita IVA  *"), k::tastieraMizar()).mid(8),
            "100 u" + k::testoInTasti(QStringLiteral("01234567890"), k::tastieraMizar()), stelle,
            "100 u12021046120012001001", "100 u1004"}));
    EXPECT_EQ(stampato(),
              "SCONTRINO|Pane 3.00|Latte 4.00|SCONTO -0.40|RESO -1.00|SUBTOTALE 5.60|SCONTO -0.60|"
              "SUBTOTALE 5.00|****************|* PARTITA IVA  *|01234567890|****************|"
              "PAGAMENTO 1 2.00|PAGAMENTO 4 3.00|TOTALE 5.00");
    EXPECT_TRUE(tasti->rifiutati().isEmpty()) << tasti->rifiutati().join(QLatin1Char('\n')).toStdString();
}

// The cases run in order on one driver, and the state it keeps links them. The discounted subtotal
// makes the next payment send a plain subtotal first, and the payment after that no longer needs
// one. Moving or removing a case can change what its neighbours send.
TEST_F(RchTastiTest, CommandsOfEachOperation) {
    RitmoTasti ritmo;
    auto d = collega<RCH_MIZAR>(18);
    if (!d) GTEST_SKIP() << "socat missing";
    int32_t n = 0;
    QString testo = QStringLiteral("Grazie");
    QStringList reparti = {QStringLiteral("R1=VARIE,22,2")};
    const struct {
        std::function<int32_t()> operazione;
        const char* comandi;
        int32_t esito;
    } casi[] = {
        {[&] { return d->InviaAperturaCassetto(); }, "100 u1059", 0},
        {[&] { return d->InviaChiusuraFiscale(); }, "100 u120310581201100112011058", 0},
        {[&] { return d->InviaGiornaleIVA(); }, "100 u1202105812011200100112011058", 0},
        {[&] { return d->InviaRapportoTotali(); }, "100 u120210581201100112011058", 0},
        {[&] { return d->InviaTesto(testo); },
         "100 u10631053120312061204120612031200120512031203120812031204105310531059", 0},
        {[&] { return riga(*d, 1, 2, 3, "Pane"); }, "110 rPane                00000200 03", 0},
        {[&] { return riga(*d, 0, 2, 3, "Pane"); }, "110 rPane                00000200 03", 0},
        {[&] { return riga(*d, 1, 2, 3, "Pane", -0.5); },
         "110 rPane                00000200 03|100 u12001046120512001019", 0},
        // a negative row without text keys: the width is 0
        {[&] { return riga(*d, -2, 1.5, 4, "Reso"); }, "100 u12021053120110461205120010321104", 0},
        {[&] { return subtotale(*d, 0, 10); }, "100 u1035120112001046120012001015", 0},
        {[&] { return paga(*d, 0, "C"); }, "100 u1035|100 u1001", 0},
        {[&] { return paga(*d, 0, "C"); }, "100 u1001", 0}, // the subtotal was plain
        {[&] { return paga(*d, 3, "", 3); }, "100 u12031046120012001003", 0},
        {[&] { return d->InviaAperturaScontrino(n); }, "", 0},
        {[&] { return d->InviaChiusuraScontrino(n); }, "", 0},
        {[&] { return d->InviaAperturaScontrinoNF(n); }, "", 300},
        {[&] { return d->InviaChiusuraScontrinoNF(n); }, "", 300},
        {[&] { return d->ClearDisplay(); }, "", 0},
        {[&] { return d->PaperEndResume(); }, "", 0},
        {[&] { return d->ImpostaReparti(reparti); }, "", 300},
        {[&] { return d->InviaIntestazione(reparti); }, "", 0},
    };
    for (const auto& c : casi) {
        // Clears what the simulator has recorded but leaves the driver alone, so each case sees
        // its own commands while the receipt state carries over.
        tasti->azzera();
        EXPECT_EQ(c.operazione(), c.esito) << c.comandi;
        EXPECT_EQ(comandi(), std::string(c.comandi));
    }
    QString mat = QStringLiteral("MAT");
    EXPECT_EQ(d->Query(mat), QStringLiteral("MAT: ERR ERR NOT_SUPPORTED"));
    EXPECT_EQ(d->GetSerialNo(), QString());
}

// With the probe and the lock switched on, an opening sends "110" to ask whether the register is
// free and then "001" to lock the keyboard, and the closing sends "002". The same waiting answer
// "H" is accepted for a row of an open receipt but turns an opening away with 200.
TEST_F(RchTastiTest, BusyProbeAndKeyboardLock) {
    RitmoTasti ritmo;
    impostazioni(QStringLiteral("18"), {{"TEST_ECR_BUSY", "1"}, {"LOCK_ECR_KBD", "1"}, {"AUTODECIMAL", "1"}});
    auto d = collega<RCH_MIZAR>(18, true);
    if (!d) GTEST_SKIP() << "socat missing";
    int32_t n = 0;
    // a closing without an opening unlocks nothing
    ASSERT_EQ(d->InviaChiusuraScontrino(n), 0);
    EXPECT_EQ(comandi(), "");

    ASSERT_EQ(d->InviaAperturaScontrino(n), 0);
    EXPECT_TRUE(tasti->tastieraBloccata());
    EXPECT_TRUE(d->scontrinoAperto());
    // "H" goes on while the receipt is open
    tasti->guasta({G::Attesa, QStringLiteral("110"), 1});
    ASSERT_EQ(riga(*d, 1, 12.5, 1, "Pane"), 0);
    ASSERT_EQ(paga(*d, 12.5, "C"), 0);
    ASSERT_EQ(d->InviaChiusuraScontrino(n), 0);
    EXPECT_FALSE(tasti->tastieraBloccata());
    EXPECT_EQ(comandi(),
              "110|001|110 rPane                00001250 01|100 u1035|100 u12011202120512001001|002");
    EXPECT_EQ(stampato(), "SCONTRINO|Pane 12.50|SUBTOTALE 12.50|PAGAMENTO 1 12.50|TOTALE 12.50");

    // "H" to the probe: the register is busy, nothing locked
    tasti->azzera();
    tasti->guasta({G::Attesa, QStringLiteral("110"), 1});
    // The refused probe ends the opening at once: "001" is not sent and the receipt does not count
    // as open, so no unlock is owed later.
    EXPECT_EQ(d->InviaAperturaScontrino(n), 200);
    EXPECT_FALSE(d->scontrinoAperto());
    EXPECT_FALSE(tasti->tastieraBloccata());
    EXPECT_EQ(comandi(), "110");
}

// Shows how far an operation gets when one of its commands fails. A refused row record doesn't
// hold back its discount, but a lost quantity stops the record and a refused subtotal stops the
// payment, since going on would register the wrong count or payment.
TEST_F(RchTastiTest, FailuresOfRowsAndPayments) {
    RitmoTasti ritmo;
    auto d = collega<RCH_MIZAR>(18);
    if (!d) GTEST_SKIP() << "socat missing";
    const struct {
        RchTastieraSim::Cue cue;
        std::function<int32_t()> operazione;
        int32_t esito;
        const char* comandi;
    } casi[] = {
        // a refused row record is reported though its discount went through
        {{G::RifiutoParametri, QStringLiteral("110"), 1},
         [&] { return riga(*d, 1, 2, 3, "Pane", 0, 10); },
         1,
         "110|100 u120112001046120012001015"},
        // a quantity that does not go through stops its row
        {{G::Silenzio, QStringLiteral("100"), 3}, [&] { return riga(*d, 2, 2, 3, "Pane"); }, 60, ""},
        // a failed automatic subtotal stops the payment
        {{G::RifiutoParametri, QStringLiteral("100"), 1},
         [&] {
             riga(*d, 1, 2, 3, "Pane");
             return paga(*d, 0, "C");
         },
         1,
         "110 rPane                00000200 03|100"},
    };
    for (const auto& c : casi) {
        tasti->azzera();
        tasti->guasta(c.cue);
        EXPECT_EQ(c.operazione(), c.esito) << c.comandi;
        EXPECT_EQ(comandi(), std::string(c.comandi));
    }

    // with a tax code pending its lines decide, and the code is tried once
    tasti->azzera();
    riga(*d, 1, 2, 3, "Pane");
    QString cf = QStringLiteral("RSSMRA80A01H501U");
    d->InviaCodiceFiscale(cf);
    // The refusal lands on the first "100" of the payment, which is the automatic subtotal. The
    // call still returns 0 because the result of the tax code lines takes its place.
    tasti->guasta({G::RifiutoParametri, QStringLiteral("100"), 1});
    EXPECT_EQ(paga(*d, 0, "C"), 0);
    EXPECT_TRUE(tasti->stampato().contains(QStringLiteral("* COD. FISCALE *")));
    EXPECT_TRUE(tasti->stampato().contains(QStringLiteral("RSSMRA80A01H501U")));
    tasti->azzera();
    // Neither the subtotal nor the tax code lines are repeated on a second payment; the payment
    // key is all that goes out.
    EXPECT_EQ(paga(*d, 0, "C"), 0);
    EXPECT_EQ(comandi(), "100 u1001");
}

// Each row sets one fault on the drawer command and counts the retries. A command frame or a poll
// is tried three times: two faults are recovered and a third gives 60 for the command or 10 for
// the poll. A busy answer makes the driver send the whole command again, up to seven times, then
// return 200. Overlong, refused or unfinished exchanges are not retried.
TEST_F(RchTastiTest, Misbehaviours) {
    RitmoTasti ritmo;
    impostazioni(QStringLiteral("18"), {{"TEST_ECR_BUSY", "1"}});
    auto d = collega<RCH_MIZAR>(18);
    if (!d) GTEST_SKIP() << "socat missing";
    const struct {
        RchTastieraSim::Cue cue;
        int32_t esito;
        int frame; // command frames sent
        // A negative value leaves the number of polls unchecked.
        int poll;
        bool eseguito; // the drawer opened
    } casi[] = {
        {{G::Nak, {}, 2}, 0, 3, 1, true},
        {{G::Nak, {}, 3}, 60, 3, 0, false},
        {{G::Silenzio, {}, 3}, 60, 3, 0, false},
        {{G::NakPoll, {}, 2}, 0, 1, 3, true},
        {{G::NakPoll, {}, 3}, 10, 1, 3, false},
        {{G::PollMuto, {}, 2}, 0, 1, 3, true},
        {{G::PollMuto, {}, 3}, 10, 1, 3, false},
        {{G::Lungo, {}, 1}, 60, 1, 1, false},
        {{G::Parziale, {}, 1}, 0, 1, 2, true},
        {{G::Tardi, {}, 1, 20}, 0, 1, -1, true}, // polled again or not, as the clock runs
        {{G::Occupato, {}, 6}, 0, 7, 7, true},
        {{G::Occupato, {}, 7}, 200, 7, 7, false},
        {{G::Attesa, {}, 1}, 200, 1, 1, false}, // no receipt open
        {{G::LetteraIgnota, {}, 1}, 10, 1, 1, false},
        {{G::Intestazione, {}, 1}, 1, 1, 1, false},
        {{G::SenzaEot, {}, 1}, 60, 1, 1, false},
        {{G::RifiutoParametri, {}, 1}, 1, 1, 1, false},
        {{G::ParametriMuti, {}, 1}, 60, 1, 1, false},
    };
    for (const auto& c : casi) {
        tasti->azzera();
        tasti->guasta(c.cue);
        const auto nome = std::to_string(static_cast<int>(c.cue.guasto)) + "x" + std::to_string(c.cue.volte);
        EXPECT_EQ(d->InviaAperturaCassetto(), c.esito) << nome;
        EXPECT_EQ(tasti->frameComando(), c.frame) << nome;
        if (c.poll >= 0) {
            EXPECT_EQ(tasti->poll(), c.poll) << nome;
        }
        EXPECT_EQ(tasti->stampato().contains(QStringLiteral("CASSETTO")), c.eseguito) << nome;
        EXPECT_EQ(d->stato(), 0) << nome;
        // whatever happened, the next command goes through
        QTest::qWait(20);
        tasti->azzera();
        EXPECT_EQ(d->InviaAperturaCassetto(), 0) << nome;
        EXPECT_EQ(tasti->stampato(), QStringList{QStringLiteral("CASSETTO")}) << nome;
    }
}

// The check needs a single good exchange and repeats its command frame up to three times when
// nothing answers. Once the register has answered, a refusal gives 1 and a missing end of
// transmission gives 60, both after one frame.
TEST_F(RchTastiTest, ConnectionCheck) {
    RitmoTasti ritmo;
    auto d = collega<RCH_MIZAR>(18);
    if (!d) GTEST_SKIP() << "socat missing";
    const struct {
        std::optional<RchTastieraSim::Cue> cue;
        int32_t esito;
        int frame;
    } casi[] = {
        {std::nullopt, 0, 1},
        {RchTastieraSim::Cue{G::Silenzio, {}, 2}, 0, 3},
        {RchTastieraSim::Cue{G::Silenzio, {}, 3}, 60, 3},
        {RchTastieraSim::Cue{G::Intestazione, {}, 1}, 1, 1},
        {RchTastieraSim::Cue{G::SenzaEot, {}, 1}, 60, 1},
    };
    for (const auto& c : casi) {
        tasti->azzera();
        if (c.cue) tasti->guasta(*c.cue);
        EXPECT_EQ(d->VerificaRegistratoreConnesso(), c.esito) << c.esito;
        EXPECT_EQ(tasti->frameComando(), c.frame) << c.esito;
        QTest::qWait(20);
    }
    tasti->azzera();
    // With this flag set the check reports success without sending a frame.
    d->fNoTest = true;
    EXPECT_EQ(d->VerificaRegistratoreConnesso(), 0);
    EXPECT_EQ(tasti->frameComando(), 0);
}

// The driver lets Qt events run while it waits for an answer, so a timer or a click can call it
// again in the middle of an exchange. Such a call has to be turned away with 1, or its frames
// would mix with those already under way.
TEST_F(RchTastiTest, ARequestDuringAnExchangeIsRefused) {
    RitmoTasti ritmo;
    auto d = collega<RCH_MIZAR>(18);
    if (!d) GTEST_SKIP() << "socat missing";
    // Starts at -1, a value that would remain if the timer had not fired during the wait.
    int32_t annidato = -1;
    // the first command waits for a late status frame; a window event asks for the drawer
    tasti->guasta({G::Tardi, {}, 1, 50});
    // Fires after 10 ms, while the status frame is held back by 50, so it falls inside the first
    // exchange.
    QTimer::singleShot(10, [&] { annidato = d->InviaAperturaCassetto(); });
    d->InviaRapportoTotali();
    EXPECT_EQ(annidato, 1);
    EXPECT_EQ(d->stato(), 0);
    EXPECT_EQ(tasti->frameComando(), 1); // the refused request sent nothing
    QTest::qWait(20);
    tasti->azzera();
    EXPECT_EQ(d->InviaAperturaCassetto(), 0);
}

// The G2000 uses other codes for the same operations: 1060 to multiply, 1040 for the subtotal,
// 1037 for a negative row and 1066 for the drawer. The probe and the lock are enabled in the
// settings, yet neither is sent. The sums are 2.50 + 3.00 - 0.50 = 5.00, less 10% makes 4.50, and
// 10.00 in cash leaves 5.50 in change.
TEST_F(RchTastiTest, TheG2000KeysItsOwnLayout) {
    RitmoTasti ritmo;
    impostazioni(QStringLiteral("4"), {{"AUTODECIMAL", "0"}, {"TEST_ECR_BUSY", "1"}, {"LOCK_ECR_KBD", "1"}});
    auto d = collega<RCHG2000>(4);
    if (!d) GTEST_SKIP() << "socat missing";
    int32_t n = 0;
    ASSERT_EQ(d->InviaAperturaScontrino(n), 0);           // no probe, no lock
    tasti->guasta({G::Attesa, QStringLiteral("110"), 1}); // "H" always goes on
    ASSERT_EQ(riga(*d, 0.25f, 10, 2, "Mele"), 0);
    ASSERT_EQ(riga(*d, 1, 3, 1, "Pane", 0.5), 0);
    ASSERT_EQ(subtotale(*d, 0, 10), 0);
    ASSERT_EQ(paga(*d, 10, "C"), 0);
    ASSERT_EQ(d->InviaChiusuraScontrino(n), 0);
    EXPECT_EQ(comandi(), "100 u12001053120212051060|110 rMele                00001000 02|"
                         "110 rPane                00000300 01|100 u120512001024|"
                         "100 u1040120112001018|100 u1040|100 u12011200120012001001");
    EXPECT_EQ(stampato(),
              "SCONTRINO|Mele 2.50|Pane 3.00|SCONTO -0.50|SUBTOTALE 5.00|SCONTO -0.50|SUBTOTALE 4.50|"
              "PAGAMENTO 1 10.00|RESTO 5.50|TOTALE 4.50");
    EXPECT_FALSE(d->scontrinoAperto());
    EXPECT_FALSE(tasti->tastieraBloccata());

    const struct {
        std::function<int32_t()> operazione;
        const char* comandi;
    } fissi[] = {
        {[&] { return d->InviaChiusuraFiscale(); }, "100 u120310651201100112011065"},
        {[&] { return d->InviaGiornaleIVA(); }, "100 u1202106512011200100112011065"},
        {[&] { return d->InviaRapportoTotali(); }, "100 u120210651201100112011065"},
        {[&] { return d->InviaAperturaCassetto(); }, "100 u1066"},
        {[&] { return riga(*d, -1, 2, 3, ""); }, "100 u1201106012021200120010371103"},
    };
    for (const auto& c : fissi) {
        tasti->azzera();
        EXPECT_EQ(c.operazione(), 0) << c.comandi;
        EXPECT_EQ(comandi(), std::string(c.comandi));
    }

    // a register that keeps answering busy: 60, not 200
    tasti->azzera();
    tasti->guasta({G::Occupato, {}, 7});
    EXPECT_EQ(d->InviaAperturaCassetto(), 60);
    EXPECT_EQ(tasti->frameComando(), 7);
}

// The Mizar logs its exchange while DEBUG is on; the G2000 never writes the log.
TEST_F(RchTastiTest, OnlyTheMizarLogsItsExchange) {
    RitmoTasti ritmo;
    const QString file = dataFolder() + QStringLiteral("registratore.log");
    gLog->setFileName(file);
    gLog->setActive(true);
    impostazioni(QStringLiteral("18"), {{"DEBUG", "1"}});
    {
        auto d = collega<RCH_MIZAR>(18);
        if (!d) GTEST_SKIP() << "socat missing";
        ASSERT_EQ(d->InviaAperturaCassetto(), 0);
    }
    const QString log = QString::fromUtf8(readBytes(file));
    for (const char* riga : {"Com-opencash", "SendCom-comando: ", "SendCom-SendEnq", "SendCom-StatoECR",
                             "SendPar-StartSend", "SendCom-SendEot", "SendCom-Exit", "Ricevuto:", "Pulito:"})
        EXPECT_TRUE(log.contains(QString::fromLatin1(riga))) << riga;

    QFile::remove(file);
    // The first simulator has to let go of the pty before collega builds another one on it.
    // Assigning alone would create the new one while the old one still exists.
    tasti.reset();
    auto g = collega<RCHG2000>(4);
    // The switch is still on from the Mizar's settings, so an empty log shows that the G2000
    // doesn't write, not that logging was off.
    ASSERT_TRUE(gDebugRegCassa);
    ASSERT_EQ(g->InviaAperturaCassetto(), 0);
    ASSERT_EQ(g->PaperEndResume(), 0);
    EXPECT_TRUE(readBytes(file).isEmpty());
}

// A setting counts as on only when its text is exactly "1"; "yes", "11" and an empty value are
// off. The values are read while the driver is being constructed, which is why each round builds a
// new one, and DEBUG ends up in the global gDebugRegCassa.
TEST_F(RchTastiTest, SettingsAndTheRtWarning) {
    const struct {
        const char* valore;
        bool acceso;
    } valori[] = {{"1", true}, {"0", false}, {"yes", false}, {"11", false}, {"", false}};
    for (const auto& c : valori) {
        impostazioni(QStringLiteral("18"), {{"AUTODECIMAL", c.valore},
                                            {"TEST_ECR_BUSY", c.valore},
                                            {"LOCK_ECR_KBD", c.valore},
                                            {"DEBUG", c.valore}});
        RCH_MIZAR d;
        EXPECT_EQ(d.impostazioni().autoDecimal, c.acceso) << c.valore;
        EXPECT_EQ(d.impostazioni().testEcrBusy, c.acceso) << c.valore;
        EXPECT_EQ(d.impostazioni().lockEcrKbd, c.acceso) << c.valore;
        EXPECT_EQ(gDebugRegCassa, c.acceso) << c.valore;
    }
    // model 4 reads nothing and leaves the log switch as it was
    impostazioni(QStringLiteral("4"), {{"AUTODECIMAL", "1"}, {"DEBUG", "0"}});
    gDebugRegCassa = true;
    RCHG2000 g;
    EXPECT_FALSE(g.impostazioni().autoDecimal);
    EXPECT_TRUE(gDebugRegCassa);

    gModoRT = true;
    // The warning comes from the constructor, so the expected message is registered before each
    // driver is created, once for each of the two.
    msgs.expect(QStringLiteral("NON è supportata la modalità RT"), mb::OK);
    RCH_MIZAR mizar;
    msgs.expect(QStringLiteral("NON è supportata la modalità RT"), mb::OK);
    RCHG2000 g2000;
}

} // namespace
} // namespace bn::test
