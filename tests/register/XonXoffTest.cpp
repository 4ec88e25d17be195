/*
 * Checks three XON/XOFF fiscal printer drivers against a simulated printer: the command lines they
 * send, the codes they return and the time they wait. A typical test writes the settings first,
 * builds a driver on PortaSim, runs one operation and then compares the lines the simulator
 * collected, since a driver built earlier could miss a key. Replies travel back through PortaSim,
 * which holds them until the test clock reaches their time. One test runs a whole receipt over a
 * pseudo-terminal instead, and the last one selects the drivers through the register front.
 * Globals such as gModoRT and gMAXTEXTLEN are shared by the cases, so a case that changes one
 * affects those after it.
 */
#include "base/SystemMessageBox.h"
#include "core/ProgramState.h"
#include "register/RegCassa.h"
#include "register/drivers/xonxoff/XonXoffDriver.h"
#include "register/drivers/xonxoff/XonXoffProtocol.h"
#include "tests/register/ChiamateDriver.h"
#include "tests/register/CustomDriverFixture.h"
#include "tests/register/DriverClock.h"
#include "tests/register/RegisterFakes.h"
#include "tests/support/printers/XonXoffPrinterSim.h"

#include <QCoreApplication>
#include <QFile>
#include <QTest>
#include <functional>

namespace bn::test {
namespace {

using C = XonXoffDriver::Classe;
using Chiavi = std::initializer_list<std::pair<const char*, const char*>>;

// The printer in-process: its flow control becomes readable when the test
// clock reaches its time, so holds of seconds are measured exactly.
class PortaSim : public FakeSerialControl {
public:
    // Keeps a reference, not a copy, so the simulator must outlive the port. That is why
    // TearDown() and driver() drop portaSim before they touch sim.
    explicit PortaSim(XonXoffPrinterSim& sim) : m_sim(sim) {}
    // The simulator answers at once with a list of replies, each with its delay. The delay is
    // turned into a due time counted from this call, so a reply with ritardoMs 2000 becomes
    // readable two seconds later on the test clock.
    void Output(const QByteArray& bytes) override {
        const QDateTime adesso = Clock::now();
        for (const UscitaStampante& u : m_sim.ricevi(bytes))
            m_coda.append({adesso.addMSecs(u.ritardoMs), u.bytes});
    }
    QByteArray Input() override {
        QByteArray out;
        // The queue is in the order of emission, not sorted by due time. Reading stops at the
        // first chunk that is not due yet, so a quicker reply behind a slow one waits for it and
        // flow control bytes are never reordered.
        while (!m_coda.isEmpty() && m_coda.first().first <= Clock::now())
            out += m_coda.takeFirst().second;
        return out;
    }
    // Gives the size of the first due chunk only, while Input() takes all the due chunks at its
    // head. Treat it as a sign that something can be read, not as the length of the next read.
    int InBufferCount() const override {
        return !m_coda.isEmpty() && m_coda.first().first <= Clock::now() ? int(m_coda.first().second.size())
                                                                         : 0;
    }
    // Ignores its timeout and does not sleep: it runs pending events and says whether a reply is
    // due now. False therefore does not mean that a time limit has passed; measuring that is left
    // to the caller and the clock.
    bool AttendiDati(int) override {
        QCoreApplication::processEvents();
        return InBufferCount() > 0;
    }

private:
    XonXoffPrinterSim& m_sim;
    QList<QPair<QDateTime, QByteArray>> m_coda;
};

// The driver comes without a port, so setCommObj() must follow. The nullptr is reached only by a
// value outside the three enumerators.
std::unique_ptr<XonXoffDriver> crea(C c) {
    switch (c) {
    case C::Rt:
        return std::make_unique<XON_XOFF_RT>();
    case C::Sarema:
        return std::make_unique<SAREMA>();
    case C::Kube:
        return std::make_unique<clsKube>();
    }
    return nullptr;
}

// Section of the settings file that each class reads. The numbers are the same as the model
// numbers used in ModelSelectionThroughTheFront.
const char* sezione(C c) {
    return c == C::Rt ? "33" : c == C::Sarema ? "3" : "19";
}

class XonXoffTest : public CustomDriverFixture {
protected:
    void TearDown() override {
        // The port refers to the simulator, so it goes first.
        portaSim.reset();
        sim.reset();
        CustomDriverFixture::TearDown();
    }
    // The driver on the in-process printer.
    std::unique_ptr<XonXoffDriver> driver(C c, Chiavi chiavi = {}) {
        QFile::remove(programFolder() + QStringLiteral("TILLBOX2.INI")); // each case its own settings
        impostazioni(QString::fromLatin1(sezione(c)), chiavi);
        // Same order as in TearDown(): the old port goes before the simulator it refers to. A
        // driver from an earlier call loses its port here and must not be used afterwards.
        portaSim.reset();
        sim = std::make_unique<XonXoffPrinterSim>();
        portaSim = std::make_unique<PortaSim>(*sim);
        // Built after impostazioni(), so that the constructor finds the keys of this case already
        // written.
        auto d = crea(c);
        // The driver gets a bare pointer; the fixture keeps ownership and can go on reading sim
        // while the driver works.
        d->setCommObj(portaSim.get());
        // Global limit for the length of texts. 50 leaves the 29-character description of
        // SaremaAndKubeLines whole on Kube, so that a cut seen in a test comes from the driver's
        // own width.
        gMAXTEXTLEN = 50;
        return d;
    }
    // Emptying the simulator after each read means that a second call on the same driver returns
    // only the lines sent since the first one.
    QStringList presi() {
        const QStringList r = testi(sim->righe());
        sim->azzera();
        return r;
    }

    std::unique_ptr<XonXoffPrinterSim> sim;
    std::unique_ptr<PortaSim> portaSim;
};

TEST_F(XonXoffTest, NumberFormsCleaningAndReferences) {
    // Amounts are whole hundredths without a decimal point. Half a hundredth rounds up, so 0.005
    // gives "1", and the minus sign is kept.
    const struct {
        double v;
        const char* t;
    } importi[] = {{1.5, "150"}, {0.99, "99"}, {-1, "-100"}, {0.005, "1"}, {12, "1200"}};
    for (const auto& c : importi)
        EXPECT_EQ(xonxoff::importo(Currency::fromDouble(c.v)), QLatin1String(c.t)) << c.v;
    // Quantities have at most three decimals and no trailing zeros: 1.1004 becomes "1.1". The sign
    // is dropped, because a return is marked by the 9M in front of the row; percentages below keep
    // theirs.
    const struct {
        float v;
        const char* t;
    } quantita[] = {{2, "2"},        {1.5f, "1.5"}, {0.25f, "0.25"}, {1.005f, "1.005"}, {-2, "2"},
                    {1.25f, "1.25"}, {0.5f, "0.5"}, {10, "10"},      {1.1004f, "1.1"}};
    for (const auto& c : quantita)
        EXPECT_EQ(xonxoff::quantita(c.v), QLatin1String(c.t)) << c.v;
    const struct {
        float v;
        const char* t;
    } percentuali[] = {{10, "10"}, {12.5f, "12.5"}, {0.5f, "0.5"}, {-5, "-5"}};
    for (const auto& c : percentuali)
        EXPECT_EQ(xonxoff::percentuale(c.v), QLatin1String(c.t)) << c.v;
    // Text is put in upper case and each character outside the accepted set becomes one blank, so
    // the length does not change before the cut. "caffè" gives "CAFF " with a single blank
    // although è takes two bytes in UTF-8, and the point in "1.5 kg" survives.
    const struct {
        const char* testo;
        int lunghezza;
        const char* pulito;
    } descrizioni[] = {
        {"caffè", 50, "CAFF "},
        {"pò d'olio-extra", 50, "P  D OLIO EXTRA"},
        {"ABCDEFGHIJKLMNOPQRSTUVWXYZ", 10, "ABCDEFGHIJ"},
        {"a\"b\rc", 50, "A B C"},
        {"1.5 kg", 3, "1.5"},
        {"", 10, ""},
    };
    for (const auto& c : descrizioni)
        EXPECT_EQ(xonxoff::pulisciDescrizione(QString::fromUtf8(c.testo), c.lunghezza),
                  QString::fromUtf8(c.pulito))
            << c.testo;
    // The closure number comes first in the result although it is passed after the receipt number:
    // 34 and 12 give "0012-0034", both padded to four digits. A serial number or a lottery code
    // alone follows a dash; with both present, a single backslash separates them.
    const QDate marzo(2021, 3, 15);
    const struct {
        const char* matricola;
        const char* lotteria;
        const char* rif;
    } riferimenti[] = {{"", "", "0012-0034-15-03-21"},
                       {"", "LOT1", "0012-0034-15-03-21-LOT1"},
                       {"99MEX", "", "0012-0034-15-03-21-99MEX"},
                       {"99MEX", "LOT1", "0012-0034-15-03-21-99MEX\\LOT1"}};
    for (const auto& c : riferimenti)
        EXPECT_EQ(xonxoff::riferimentoDocumento(marzo, 34, 12, QLatin1String(c.matricola),
                                                QLatin1String(c.lotteria)),
                  QLatin1String(c.rif));
    // An empty result means that the table has no code for that type. The second argument picks
    // the table, and the SAREMA one knows only EAN13 and CODE128 among these types.
    const struct {
        const char* tipo;
        const char* custom;
        const char* sarema;
    } barcode[] = {{"EAN13", "1Z", "2B"}, {"EAN8", "2Z", ""}, {"CODE39", "3Z", ""}, {"CODE128", "4Z", "3B"},
                   {"CODE25", "5Z", ""},  {"QR", "6Z", ""},   {"UPCA", "", ""}};
    for (const auto& c : barcode) {
        EXPECT_EQ(xonxoff::codiceBarcode(QLatin1String(c.tipo), false), QLatin1String(c.custom));
        EXPECT_EQ(xonxoff::codiceBarcode(QLatin1String(c.tipo), true), QLatin1String(c.sarema));
    }
    // DC3 (0x13) and CR mark the printer busy, DC1 (0x11) and VT (0x0b) free it, and the last one
    // in the buffer wins: CR then DC1 ends free, DC1 then DC3 ends busy. Any other byte leaves the
    // state alone, except on Kube, where it frees the printer, so "\x13x" ends free there.
    const struct {
        QByteArray in;
        bool prima, kube, dopo;
    } flussi[] = {{"\x13", false, false, true},    {"\r", false, false, true},
                  {"\r\x11", false, false, false}, {"\x11\x13", false, false, true},
                  {"\x0b", true, false, false},    {"x", true, false, true},
                  {"x", true, true, false},        {"\x13x", false, true, false}};
    for (const auto& c : flussi)
        EXPECT_EQ(xonxoff::occupataDopo(c.in, c.prima, c.kube), c.dopo) << c.in.toHex().toStdString();
}

// The worked lines of XON_XOFF_RT, each as the printer takes it.
TEST_F(XonXoffTest, RtCommandLines) {
    RitmoRapidoGuard ritmo;
    const QString pane = QStringLiteral("Pane");
    // A row reads as description, quantity and '*', price in hundredths and H, department and R,
    // then the discounts. Two pieces at 1.50 in department 1 with 0.50 off give
    // "PANE"2*150H1R50H3M. A negative quantity is sent without its sign behind 9M, and surcharges
    // use other M codes than discounts (7M and 5M instead of 3M and 1M).
    const struct {
        const char* nome;
        // An initializer_list only points at its elements. Aggregate initialisation keeps them
        // alive as long as the table itself; copying the entries into a container would not.
        Chiavi chiavi;
        std::function<int32_t(XonXoffDriver&)> op;
        // Where an op makes several calls this is the sum of their codes, so 0 stands for success
        // of them all as long as no code is negative.
        int32_t esito;
        QStringList righe;
    } casi[] = {
        {"row with value discount",
         {},
         [&](XonXoffDriver& d) { return riga(d, 2, 1.5, 1, pane, 0.5); },
         0,
         {"\"PANE\"2*150H1R50H3M"}},
        {"quantity 1 hidden",
         {{"HIDEQTY1", "1"}},
         [](XonXoffDriver& d) { return riga(d, 1, 2, 3, QStringLiteral("caffè")); },
         0,
         {"\"CAFF \"200H3R"}},
        {"quantity 1 written",
         {},
         [](XonXoffDriver& d) { return riga(d, 1, 2, 3, QStringLiteral("caffè")); },
         0,
         {"\"CAFF \"1*200H3R"}},
        {"return", {}, [](XonXoffDriver& d) { return riga(d, -2, 1, 1, QString()); }, 0, {"9M\"\"2*100H1R"}},
        {"quantity 1.25 and percentage",
         {},
         [&](XonXoffDriver& d) { return riga(d, 1.25f, 4, 2, pane, 0, 10); },
         0,
         {"\"PANE\"1.25*400H2R10*1M"}},
        {"surcharges",
         {},
         [&](XonXoffDriver& d) { return riga(d, 3, 1, 2, pane, -1, -5); },
         0,
         {"\"PANE\"3*100H2R-100H7M-5*5M"}},
        {"plain subtotal", {}, [](XonXoffDriver& d) { return subtotale(d, 0, 0); }, 0, {"="}},
        {"subtotal surcharge", {}, [](XonXoffDriver& d) { return subtotale(d, -1, 0); }, 0, {"=-100H8M"}},
        {"subtotal discounts",
         {},
         [](XonXoffDriver& d) { return subtotale(d, 1.5, 12.5f); },
         0,
         {"=150H4M12.5*2M"}},
        {"cash", {}, [](XonXoffDriver& d) { return paga(d, 10, "C"); }, 0, {"\"\"@39F", "1000H1T"}},
        {"cash without amount",
         {{"USE_39F", "0"}},
         [](XonXoffDriver& d) { return paga(d, 0, "C"); },
         0,
         {"1T"}},
        {"debit card", {{"USE_39F", "0"}}, [](XonXoffDriver& d) { return paga(d, 5, "B"); }, 0, {"500H3T"}},
        {"on credit",
         {{"USE_39F", "0"}},
         [](XonXoffDriver& d) {
             // InviaTotale() takes the amount by reference and must leave it at zero for a sale on
             // credit. The 99 turns a leftover amount into a failure of the esito check, which
             // could not see it otherwise.
             Currency i = Currency::fromInt(8);
             QString t = QStringLiteral("N");
             int16_t n = 0;
             const int32_t e = d.InviaTotale(i, t, n);
             return i.isZero() ? e : 99;
         },
         0,
         {"7T"}},
        {"on credit, 12M",
         {{"USE_39F", "0"}, {"USE_12M", "1"}},
         [](XonXoffDriver& d) { return paga(d, 8, "N"); },
         0,
         {"12M"}},
        {"on credit with value",
         {{"USE_39F", "0"}, {"NOTPAIDALLOWVALUE", "1"}},
         [](XonXoffDriver& d) { return paga(d, 8, "N"); },
         0,
         {"800H7T"}},
        {"three meal tickets",
         {{"USE_39F", "0"}},
         [](XonXoffDriver& d) { return paga(d, 15, "TR", 3); },
         0,
         {" 3*500H5T"}},
        {"meal tickets refused",
         {{"MULTI_TICKET", "0"}},
         [](XonXoffDriver& d) { return paga(d, 15, "TR", 2); },
         80,
         {"\"\"@39F"}},
        {"kind by number",
         {{"USE_39F", "0"}},
         [](XonXoffDriver& d) { return paga(d, 5, "X9", 12); },
         0,
         {"500H10T"}},
        {"kind by number 4",
         {{"USE_39F", "0"}},
         [](XonXoffDriver& d) { return paga(d, 5, "SN", 4); },
         0,
         {"500H4T"}},
        {"fixed kinds",
         {{"USE_39F", "0"}},
         [](XonXoffDriver& d) {
             // These four kinds have fixed T numbers and need no number argument, unlike "X9" and
             // "SN" above, where the last argument picks the T code.
             return paga(d, 1, "CF") + paga(d, 1, "CS") + paga(d, 1, "SR") + paga(d, 1, "CM");
         },
         0,
         {"100H51T", "100H50T", "100H52T", "100H7T"}},
        {"text",
         {},
         [](XonXoffDriver& d) {
             // The text is cut to 20 characters, well below gMAXTEXTLEN, so "a presto" is lost,
             // and it is put in upper case. Display and courtesy texts keep their case.
             QString t = QStringLiteral("Grazie e arrivederci a presto");
             return d.InviaTesto(t);
         },
         0,
         {"\"GRAZIE E ARRIVEDERCI\"@"}},
        {"display line 2 only",
         {},
         [](XonXoffDriver& d) {
             // An empty first line sends nothing at all, so what was on that line is not
             // overwritten. The digit before % is the display line.
             QString a, b = QStringLiteral("Ciao");
             int16_t n = 0;
             return d.Display(a, b, n);
         },
         0,
         {"\"Ciao\"2%"}},
        {"every courtesy line",
         {},
         [](XonXoffDriver& d) {
             QStringList r{QStringLiteral("uno"), QStringLiteral("due"), QStringLiteral("tre"),
                           QStringLiteral("quattro")};
             return d.InviaCourtesy(r);
         },
         0,
         {"\"uno\"@40F", "\"due\"@40F", "\"tre\"@40F", "\"quattro\"@40F"}},
        {"journal by dates",
         {},
         [](XonXoffDriver& d) {
             // Kind 6 selects by dates: both are written as day, month and two-digit year and
             // joined without a separator, 010121 and 310121. The two numbers play no part.
             int32_t t = 6, a = 0, b = 0;
             QDateTime x(QDate(2021, 1, 1), QTime()), y(QDate(2021, 1, 31), QTime());
             return d.StampaDGFE(t, x, y, a, b);
         },
         0,
         {"\"010121310121\"2w"}},
        {"journal by numbers",
         {},
         [](XonXoffDriver& d) {
             // Kind 5 selects by numbers, also joined without separator or padding, so 1 and 10
             // become "110".
             int32_t t = 5, a = 1, b = 10;
             QDateTime x, y;
             return d.StampaDGFE(t, x, y, a, b);
         },
         0,
         {"\"110\"3w"}},
        {"journal of another kind",
         {},
         [](XonXoffDriver& d) {
             // A kind that is neither 5 nor 6 is refused with 80 before anything is sent.
             int32_t t = 7, a = 1, b = 10;
             QDateTime x, y;
             return d.StampaDGFE(t, x, y, a, b);
         },
         80,
         {}},
        {"barcode",
         {},
         [](XonXoffDriver& d) {
             QString t = QStringLiteral("EAN13"), b = QStringLiteral("8001234567890");
             int16_t h = 0;
             bool c = false;
             return d.InviaBarcodeEx(t, h, c, b);
         },
         0,
         {"\"8001234567890\"1Z"}},
        {"barcode without code",
         {{"BARCODE_TYPE", "SAREMA"}},
         [](XonXoffDriver& d) {
             // With BARCODE_TYPE set to SAREMA the codes come from that table, which has none for
             // QR. The call ends with 300 and no line, rather than sending the data without a
             // code.
             QString t = QStringLiteral("QR"), b = QStringLiteral("x");
             int16_t h = 0;
             bool c = false;
             return d.InviaBarcodeEx(t, h, c, b);
         },
         300,
         {}},
        {"reports",
         {{"DELAY_CHIUSURE", "1"}},
         [](XonXoffDriver& d) {
             return d.InviaChiusuraFiscale() + d.InviaGiornaleIVA() + d.InviaRapportoTotali();
         },
         0,
         {"z1Fc", "x2Fc", "x3Fc"}},
        {"VAT journal with reset",
         {{"REPORT_IVA_Z", "1"}},
         [](XonXoffDriver& d) { return d.InviaGiornaleIVA(); },
         0,
         {"z2Fc"}},
        {"drawer, clear, non-fiscal",
         {},
         [](XonXoffDriver& d) {
             int32_t n = 0;
             return d.InviaAperturaCassetto() + d.ClearDisplay() + d.InviaAperturaScontrinoNF(n) +
                    d.InviaChiusuraScontrinoNF(n);
         },
         0,
         {"a", "K", "j", "J"}},
        {"opening with lottery code",
         {},
         [](XonXoffDriver& d) {
             // The lottery code is a line of its own after the K that InviaAperturaScontrino()
             // sends.
             int32_t n = 0;
             QString l = QStringLiteral("ABCD1234");
             return d.InviaAperturaScontrino(n, l);
         },
         0,
         {"K", "\"ABCD1234\"@37F"}},
        {"discount to pay, deposit reversal",
         {},
         [](XonXoffDriver& d) {
             Currency a = Currency::fromDouble(2.5), b = Currency::fromInt(10);
             return d.ScontoPagare(a) + d.StornoAcconto(b);
         },
         0,
         {"250H53T", "1000H16M"}},
        {"gift row outside RT", {}, [](XonXoffDriver& d) { return d.InviaRigaOmaggio(); }, 80, {}},
        {"specials",
         {},
         [](XonXoffDriver& d) {
             // The special forms take the value as text and pass it on as it is, comma included,
             // after the date and a slash. Cancellation ends in 107M and refund in 106M, against
             // 105M and 104M for the ordinary ones.
             QDateTime x(QDate(2021, 3, 15), QTime());
             QString v = QStringLiteral("12,50"), l;
             return d.AnnullaDocumentoSpeciale(x, v, l).toInt() +
                    d.InviaAperturaPraticaResoSpeciale(x, v, l).toInt();
         },
         0,
         {"\"15-03-21/12,50\"107M", "\"15-03-21/12,50\"106M"}},
    };
    for (const auto& c : casi) {
        // A fresh driver, simulator and settings file for each case, so neither a key nor a stored
        // tax code reaches the next one.
        auto d = driver(C::Rt, c.chiavi);
        EXPECT_EQ(c.op(*d), c.esito) << c.nome;
        EXPECT_EQ(presi(), c.righe) << c.nome;
    }
}

TEST_F(XonXoffTest, RtTaxCodeForms) {
    RitmoRapidoGuard ritmo;
    // With 39F in use the code goes out again before each payment. Without it, a framed block of
    // 20-character lines appears once, ahead of the first payment only. Eleven digits get the
    // P.IVA title, the 16-character code gets the other title and is put in upper case.
    const struct {
        Chiavi chiavi;
        const char* codice;
        QStringList righe;
    } casi[] = {
        {{},
         "RSSMRA80A01H501U",
         {"\"RSSMRA80A01H501U\"@39F", "100H1T", "\"RSSMRA80A01H501U\"@39F", "200H1T"}},
        {{{"USE_39F", "0"}},
         "12345678901",
         {"\"                    \"@", "\"####################\"@", "\"#  P.IVA CLIENTE:  #\"@",
          "\"#   12345678901    #\"@", "\"####################\"@", "100H1T", "200H1T"}},
        {{{"USE_39F", "0"}},
         "rssmra80a01h501u",
         {"\"                    \"@", "\"####################\"@", "\"# CODICE FISCALE : #\"@",
          "\"# RSSMRA80A01H501U #\"@", "\"####################\"@", "100H1T", "200H1T"}},
    };
    for (const auto& c : casi) {
        auto d = driver(C::Rt, c.chiavi);
        QString cf = QLatin1String(c.codice);
        EXPECT_EQ(d->InviaCodiceFiscale(cf), 0);
        // Two payments are needed to tell the repeated 39F line from the block that is printed
        // once.
        EXPECT_EQ(paga(*d, 1, "C"), 0);
        EXPECT_EQ(paga(*d, 2, "C"), 0);
        EXPECT_EQ(presi(), c.righe) << c.codice;
    }
}

// Refunds and cancellations exist only in RT mode; the operator is asked
// before anything is sent.
TEST_F(XonXoffTest, RtRefundsCancellationsAndGiftRows) {
    RitmoRapidoGuard ritmo;
    auto d = driver(C::Rt);
    QDateTime data(QDate(2021, 3, 15), QTime(10, 0));
    int16_t sco = 34, chiusura = 12;
    QString matricola, lotteria = QStringLiteral("LOT\"1");
    Currency importo = Currency::fromInt(5);
    // Outside RT mode both calls end with 300, and no answer is prepared because the operator
    // should not be asked.
    EXPECT_EQ(d->InviaAperturaPraticaReso(data, sco, chiusura, matricola), 300);
    EXPECT_EQ(d->AnnullaDocumento(data, sco, chiusura, importo, matricola), 300);
    gModoRT = true;
    // The answer must be queued before the call that shows the question. A No gives 80, and the
    // empty list below shows that the printer received nothing.
    msgs.expect(QStringLiteral("Reso consentito?"), mb::No);
    EXPECT_EQ(d->InviaAperturaPraticaReso(data, sco, chiusura, matricola), 80);
    EXPECT_EQ(presi(), QStringList{});
    msgs.expect(QStringLiteral("Reso consentito?"), mb::Yes);
    // The quote in LOT"1 is removed before the reference is built, which therefore ends in -LOT1.
    EXPECT_EQ(d->InviaAperturaPraticaReso(data, sco, chiusura, matricola, lotteria), 0);
    EXPECT_EQ(presi(), QStringList{QStringLiteral("\"0012-0034-15-03-21-LOT1\"104M")});
    EXPECT_EQ(d->AnnullaDocumento(data, sco, chiusura, importo, matricola), 0);
    // The same call returns 80 in RtCommandLines, where RT mode is off; here it sends 17M.
    EXPECT_EQ(d->InviaRigaOmaggio(), 0);
    // In RT mode this class refuses a row with negative quantity and sends nothing: the list below
    // holds only the cancellation and the gift row. Kube behaves differently, see "returns in RT
    // mode" in SaremaAndKubeLines.
    EXPECT_EQ(riga(*d, -1, 1, 1, QStringLiteral("X")), 80);
    EXPECT_EQ(presi(), (QStringList{QStringLiteral("\"0012-0034-15-03-21\"105M"), QStringLiteral("17M")}));
    // The key changes under a living driver. IsRT() must notice it without a new instance, and
    // gModoRT, true until now, must follow, so the call has to come before the check of the
    // global.
    tillbox(QStringLiteral("33"), QStringLiteral("IN_RT_MODE"), QStringLiteral("0"));
    EXPECT_FALSE(static_cast<XON_XOFF_RT&>(*d).IsRT());
    EXPECT_FALSE(gModoRT);
    int32_t n = 0;
    // A value other than zero, so that the check after the closing proves that the number was
    // cleared. Outside RT mode the serial number becomes a row of dashes.
    gNumeroChiusura = 5;
    EXPECT_EQ(d->InviaChiusuraScontrino(n), 0);
    EXPECT_EQ(gMatricolaRDC, QStringLiteral("-----------"));
    EXPECT_EQ(gNumeroChiusura, 0);
}

// Quotes and control characters never reach the line: a display text, a
// code or a description cannot close its quotes and add a command.
TEST_F(XonXoffTest, NoTextBecomesACommand) {
    RitmoRapidoGuard ritmo;
    // z1Fc is the line InviaChiusuraFiscale() sends, so a quote that got through would turn the
    // rest of the text into a fiscal closure. Most texts lose the quote and control characters; a
    // description gets a blank for each one, so CR, LF and the quote leave three blanks in "PANE
    // Z1FC ".
    const struct {
        const char* nome;
        std::function<int32_t(XonXoffDriver&)> op;
        QStringList righe;
    } casi[] = {
        {"display",
         [](XonXoffDriver& d) {
             QString a = QStringLiteral("\"z1Fc"), b;
             int16_t n = 0;
             return d.Display(a, b, n);
         },
         {"\"z1Fc\"1%"}},
        {"description",
         [](XonXoffDriver& d) { return riga(d, 1, 1, 1, QStringLiteral("PANE\r\nz1Fc\"")); },
         {"\"PANE  Z1FC \"1*100H1R"}},
        {"tax code",
         [](XonXoffDriver& d) {
             // The code is checked through the payment, because with 39F in use that is where it
             // reaches the line. Its case is kept here, unlike in the framed block.
             QString cf = QStringLiteral("AB\"z1Fc\r\n");
             d.InviaCodiceFiscale(cf);
             return paga(d, 1, "C");
         },
         {"\"ABz1Fc\"@39F", "100H1T"}},
        {"lottery code",
         [](XonXoffDriver& d) {
             int32_t n = 0;
             QString l = QStringLiteral("L\"z1Fc");
             return d.InviaAperturaScontrino(n, l);
         },
         {"K", "\"Lz1Fc\"@37F"}},
        {"courtesy",
         [](XonXoffDriver& d) {
             QStringList r{QStringLiteral("a\"z1Fc\r")};
             return d.InviaCourtesy(r);
         },
         {"\"az1Fc\"@40F"}},
        {"special value",
         [](XonXoffDriver& d) {
             QDateTime x(QDate(2021, 3, 15), QTime());
             QString v = QStringLiteral("1\"z1Fc"), l;
             return d.AnnullaDocumentoSpeciale(x, v, l).toInt();
         },
         {"\"15-03-21/1z1Fc\"107M"}},
    };
    for (const auto& c : casi) {
        auto d = driver(C::Rt);
        // There is no expected code in this table: the calls must succeed with the cleaned text,
        // not refuse it.
        EXPECT_EQ(c.op(*d), 0) << c.nome;
        EXPECT_EQ(presi(), c.righe) << c.nome;
    }
}

TEST_F(XonXoffTest, SaremaAndKubeLines) {
    RitmoRapidoGuard ritmo;
    // 29 characters: SAREMA keeps the first 10, Kube sends them all.
    const QString lunga = QStringLiteral("Descrizione lunga venticinque");
    const struct {
        const char* nome;
        C classe;
        Chiavi chiavi;
        std::function<int32_t(XonXoffDriver&)> op;
        int32_t esito;
        QStringList righe;
    } casi[] = {
        {"SAREMA cuts at 10",
         C::Sarema,
         {},
         [&](XonXoffDriver& d) { return riga(d, 1, 2, 4, lunga); },
         0,
         {"\"DESCRIZION\"1*200H4R"}},
        {"SAREMA empty description",
         C::Sarema,
         {},
         [](XonXoffDriver& d) { return riga(d, 1, 2, 4, QString()); },
         0,
         {"\"\"1*200H4R"}},
        {"Kube empty description",
         C::Kube,
         {{"DISABLE_SINGLE_QTA", "1"}},
         [](XonXoffDriver& d) { return riga(d, 1, 2, 4, QString()); },
         0,
         {"200H4R"}},
        {"Kube full width",
         C::Kube,
         {},
         [&](XonXoffDriver& d) { return riga(d, 2, 2, 4, lunga, 0.5, 10); },
         0,
         {"\"DESCRIZIONE LUNGA VENTICINQUE\"2*200H4R50H3M10*1M"}},
        {"SAREMA payments",
         C::Sarema,
         {},
         [](XonXoffDriver& d) {
             // SAREMA numbers payments differently from RT: "B" is 5T instead of 3T and "N" sends
             // 12M without any key. Three meal tickets for 6 go out as one amount, 600H3T, not as
             // 3*200. A zero amount leaves only the T code.
             return paga(d, 1, "C") + paga(d, 2, "A") + paga(d, 3, "R") + paga(d, 4, "B") + paga(d, 5, "N") +
                    paga(d, 6, "TR", 3) + paga(d, 0, "X", 12);
         },
         0,
         {"100H1T", "200H2T", "300H3T", "400H5T", "12M", "600H3T", "10T"}},
        {"Kube tax code block",
         C::Kube,
         {},
         [](XonXoffDriver& d) {
             // Kube prints the framed block without any key being set, and only once for the two
             // payments.
             QString cf = QStringLiteral("12345678901");
             d.InviaCodiceFiscale(cf);
             return paga(d, 1, "C") + paga(d, 1, "C");
         },
         0,
         {"\"                    \"@", "\"####################\"@", "\"#  P.IVA CLIENTE:  #\"@",
          "\"#   12345678901    #\"@", "\"####################\"@", "100H1T", "100H1T"}},
        {"SAREMA non-fiscal",
         C::Sarema,
         {},
         [](XonXoffDriver& d) {
             int32_t n = 0;
             return d.InviaAperturaScontrinoNF(n) + d.InviaChiusuraScontrinoNF(n);
         },
         0,
         {"j", "J"}},
        {"SAREMA journal with reset",
         C::Sarema,
         {{"REPORT_IVA_Z", "1"}, {"DELAY_CHIUSURE", "0"}},
         [](XonXoffDriver& d) { return d.InviaGiornaleIVA(); },
         0,
         {"z2Fc"}},
        {"Kube journal always a reading",
         C::Kube,
         {{"REPORT_IVA_Z", "1"}},
         [](XonXoffDriver& d) {
             // REPORT_IVA_Z has no effect here: the journal stays x2Fc, while the same key gives
             // z2Fc on SAREMA and RT.
             return d.InviaGiornaleIVA() + d.InviaChiusuraFiscale() + d.InviaRapportoTotali();
         },
         0,
         {"x2Fc", "z1Fc", "x3Fc"}},
        {"returns in RT mode",
         C::Kube,
         {},
         [](XonXoffDriver& d) {
             // gModoRT is global and driver() does not reset it, so it is put back before leaving;
             // otherwise the cases after this one would run in RT mode. The result is kept in e
             // for that reason.
             gModoRT = true;
             const int32_t e = riga(d, -1, 1, 1, QStringLiteral("A"));
             gModoRT = false;
             return e;
         },
         0,
         {"9M\"A\"1*100H1R"}},
        {"no display, courtesy or journal",
         C::Sarema,
         {},
         [](XonXoffDriver& d) {
             QString a = QStringLiteral("x"), b = QStringLiteral("y");
             int16_t n = 0;
             QStringList r{QStringLiteral("z")};
             int32_t t = 5, s = 1, e = 2;
             QDateTime x, y;
             // A total of 300 with no line sent. The sum does not tell which of the three calls
             // reported it.
             return d.Display(a, b, n) + d.InviaCourtesy(r) + d.StampaDGFE(t, x, y, s, e);
         },
         300,
         {}},
    };
    for (const auto& c : casi) {
        auto d = driver(c.classe, c.chiavi);
        EXPECT_EQ(c.op(*d), c.esito) << c.nome;
        EXPECT_EQ(presi(), c.righe) << c.nome;
    }
    auto s = driver(C::Sarema);
    QDateTime x;
    int16_t a = 0;
    Currency i;
    QString m;
    // SAREMA signals an operation it does not offer by throwing NonOfferta, while Kube returns 300
    // for the cancellation below. Callers have to be ready for both.
    EXPECT_THROW(s->AnnullaDocumento(x, a, a, i, m), NonOfferta);
    EXPECT_THROW(s->InviaAperturaPraticaReso(x, a, a, m), NonOfferta);
    // This replaces the port that s was using, so s must not be called after this point.
    auto k = driver(C::Kube);
    EXPECT_EQ(k->AnnullaDocumento(x, a, a, i, m), 300);
    QStringList r;
    EXPECT_EQ(k->InviaIntestazione(r), 300);
}

// The printer's flow control on the test clock: each case sends one line
// and looks at how long the driver waited and how much of the line went out.
TEST_F(XonXoffTest, FlowControl) {
    RitmoRapidoGuard ritmo(100);
    const QByteArray dc1("\x11"), dc3("\x13");
    const struct {
        const char* nome;
        C classe;
        Chiavi chiavi;
        // A cue names the count of received bytes that triggers it, the bytes to send back and an
        // optional delay in milliseconds. {3, dc3} with {3, dc1, 2000} stops the driver after
        // "ABC" and releases it two seconds later.
        QList<XonXoffPrinterSim::Cue> cues;
        // When the wait runs out, RT and SAREMA go on and send the rest with code 0. Kube gives up
        // with 60 and leaves the line cut, unless DISCARD_TO is 1. A negative TIMOUT counts as 0,
        // so the first hold ends the line at once.
        int32_t esito;
        // The lower bound is included and the upper one is not. The gap between them leaves room
        // for the steps in which the driver polls the port.
        qint64 minimoMs, massimoMs;
        int inviati; // bytes of "ABCDEF" CR LF taken
    } casi[] = {
        {"released two seconds later", C::Rt, {}, {{3, dc3}, {3, dc1, 2000}}, 0, 2000, 2500, 8},
        {"CR then DC1: released", C::Rt, {}, {{3, "\r\x11"}}, 0, 0, 500, 8},
        {"DC1 then DC3: held to the limit", C::Rt, {}, {{3, "\x11\x13"}}, 0, 10000, 12000, 8},
        {"VT releases", C::Rt, {}, {{3, "\r"}, {3, "\x0b", 700}}, 0, 700, 1200, 8},
        {"SAREMA_DELAY 5 means 1", C::Sarema, {{"SAREMA_DELAY", "5"}}, {{3, dc3}}, 0, 1000, 2500, 8},
        {"SAREMA_DELAY 30", C::Sarema, {{"SAREMA_DELAY", "30"}}, {{3, dc3}}, 0, 30000, 32000, 8},
        {"an ordinary byte does not release SAREMA",
         C::Sarema,
         {},
         {{3, dc3}, {3, "x", 500}},
         0,
         10000,
         12000,
         8},
        {"Kube time-out cuts the line", C::Kube, {{"TIMOUT", "2"}}, {{3, dc3}}, 60, 2000, 4000, 3},
        {"Kube time-out discarded",
         C::Kube,
         {{"TIMOUT", "2"}, {"DISCARD_TO", "1"}},
         {{3, dc3}},
         0,
         2000,
         4000,
         8},
        {"Kube released by an ordinary byte", C::Kube, {}, {{3, dc3}, {3, "x", 500}}, 0, 500, 1000, 8},
        {"Kube TIMOUT 0", C::Kube, {{"TIMOUT", "-3"}}, {{1, dc3}}, 60, 0, 2000, 1},
    };
    for (const auto& c : casi) {
        auto d = driver(c.classe, c.chiavi);
        if (c.classe != C::Kube) { // without the pause after the line
            tillbox(QString::fromLatin1(sezione(c.classe)), QStringLiteral("INTERPKT_DELAY"),
                    QStringLiteral("0"));
            // The key was written after driver() had built its instance, so a second one is made
            // to read it. It needs the port again, while simulator and port stay the same.
            d = crea(c.classe);
            d->setCommObj(portaSim.get());
        }
        // Cues must be set after driver(), which creates a new simulator, and before the line is
        // sent.
        for (const auto& q : c.cues)
            sim->guasta(q);
        const QDateTime inizio = Clock::now();
        EXPECT_EQ(d->OutSarema(QStringLiteral("ABCDEF")), c.esito) << c.nome;
        const qint64 ms = inizio.msecsTo(Clock::now());
        EXPECT_GE(ms, c.minimoMs) << c.nome;
        EXPECT_LT(ms, c.massimoMs) << c.nome;
        // The expected bytes are a prefix of the full line: with 3 only "ABC" may have arrived,
        // without CR LF.
        EXPECT_EQ(sim->ricevuti(), QByteArray("ABCDEF\r\n").left(c.inviati)) << c.nome;
        // The busy state must not outlast the line, even when the hold ended by time-out and no
        // DC1 came; otherwise the next line would begin with a wait.
        EXPECT_FALSE(d->stampanteOccupata()) << c.nome;
    }
}

TEST_F(XonXoffTest, SettingsAndTheReportPause) {
    RitmoRapidoGuard ritmo;
    EXPECT_EQ(SAREMA().impostazioni().attesaXon, 10); // no key
    const struct {
        // The values below 10 tried here all become 1, not 10, which is the default without a key.
        // 10 and 30 are taken as they are.
        const char* delay;
        int16_t atteso;
    } delays[] = {{"5", 1}, {"0", 1}, {"-4", 1}, {"10", 10}, {"30", 30}};
    for (const auto& c : delays) {
        impostazioni(QStringLiteral("3"), {{"SAREMA_DELAY", c.delay}});
        EXPECT_EQ(SAREMA().impostazioni().attesaXon, c.atteso) << c.delay;
    }
    // The pause is in hundredths of a second, so 25 gives 250 ms, and a negative value means none.
    const struct {
        const char* chiave;
        qint64 minimoMs, massimoMs;
    } pause[] = {{"-5", 0, 10}, {"25", 250, 260}};
    for (const auto& c : pause) {
        auto d = driver(C::Rt, {{"INTERPKT_DELAY", c.chiave}});
        const QDateTime inizio = Clock::now();
        // The drawer command is a single short line, so the time measured is the pause after it.
        d->InviaAperturaCassetto();
        const qint64 ms = inizio.msecsTo(Clock::now());
        EXPECT_GE(ms, c.minimoMs) << c.chiave;
        EXPECT_LT(ms, c.massimoMs) << c.chiave;
    }
    // A pause past 16 bits of hundredths stops there.
    auto d = driver(C::Rt, {{"DELAY_CHIUSURE", "400"}, {"INTERPKT_DELAY", "0"}});
    const QDateTime inizio = Clock::now();
    EXPECT_EQ(d->InviaChiusuraFiscale(), 0);
    // Taken as seconds, 400 would be 40000 hundredths, above the 32767 a signed 16-bit number can
    // hold; 32767 hundredths are 327670 ms. The exact comparison works because the other pause is
    // set to 0 and the time comes from the test clock.
    EXPECT_EQ(inizio.msecsTo(Clock::now()), 327670);
    // 1 and 3 are the numbers RT puts before T for cash and debit card.
    EXPECT_EQ(gTotalizzatori[totalizzatore::Contante], 1);
    EXPECT_EQ(gTotalizzatori[totalizzatore::Bancomat], 3);
    EXPECT_EQ(gTotalizzatori[totalizzatore::NonPagato], 0);
}

TEST_F(XonXoffTest, WholeReceiptOnEveryClassOverTheLine) {
    RitmoRapidoGuard ritmo;
    for (const C c : {C::Rt, C::Sarema, C::Kube}) {
        // Both pauses are set to 0 before crea(), as this test does not go through driver().
        impostazioni(QString::fromLatin1(sezione(c)), {{"INTERPKT_DELAY", "0"}, {"DELAY_CHIUSURE", "0"}});
        // Without the line the whole test is skipped here, including the classes not yet reached.
        if (!cavo(1)) GTEST_SKIP() << "no socat";
        XonXoffPrinterSim stampante(pty->end(1));
        ASSERT_TRUE(stampante.pronto());
        auto d = crea(c);
        d->setCommObj(linea.get());
        gMAXTEXTLEN = 50;
        int32_t n = 1;
        ASSERT_EQ(d->InviaAperturaScontrino(n), 0);
        ASSERT_EQ(riga(*d, 2, 1.5, 1, QStringLiteral("Pane")), 0);
        // A return goes through on RT too, because RT mode is off in this test.
        ASSERT_EQ(riga(*d, -1, 0.5, 2, QStringLiteral("Reso")), 0);
        ASSERT_EQ(subtotale(*d, 0, 0), 0);
        ASSERT_EQ(paga(*d, 2, "C"), 0);
        ASSERT_EQ(paga(*d, 0, "A"), 0);
        // Adds no line of its own: in the expected list the drawer's "a" follows the last payment
        // directly.
        ASSERT_EQ(d->InviaChiusuraScontrino(n), 0);
        ASSERT_EQ(d->InviaAperturaCassetto(), 0);
        ASSERT_EQ(d->InviaChiusuraFiscale(), 0);
        // The bytes cross a real line, so they may still be on their way when the last call
        // returns. The loop waits at most about a second (200 times 5 ms) and leaves the verdict
        // to the comparison below. RT sends 10 lines instead of 8 because of the empty 39F line
        // before each of the two payments.
        for (int i = 0; i < 200 && stampante.righe().size() < (c == C::Rt ? 10 : 8); ++i)
            QTest::qWait(5);
        QStringList atteso{QStringLiteral("K"), QStringLiteral("\"PANE\"2*150H1R"),
                           QStringLiteral("9M\"RESO\"1*50H2R"), QStringLiteral("=")};
        if (c == C::Rt) atteso << QStringLiteral("\"\"@39F");
        atteso << QStringLiteral("200H1T");
        if (c == C::Rt) atteso << QStringLiteral("\"\"@39F");
        atteso << QStringLiteral("2T") << QStringLiteral("a") << QStringLiteral("z1Fc");
        EXPECT_EQ(testi(stampante.righe()), atteso) << int(c);
        // The driver holds a bare pointer to the line, so it goes first, then the line, then the
        // terminal pair. The next class starts with a new set.
        d.reset();
        linea.reset();
        pty.reset();
    }
}

TEST_F(XonXoffTest, ModelSelectionThroughTheFront) {
    RitmoRapidoGuard ritmo;
    // The drivers must be registered before a model is chosen, since the choice below is expected
    // to yield one of them.
    RegistraDriverXonXoff();
    reg().setComPort(3);
    const struct {
        int16_t modello;
        C classe;
    } casi[] = {{33, C::Rt}, {3, C::Sarema}, {19, C::Kube}};
    for (const auto& c : casi) {
        reg().setModelloRegistratore(c.modello);
        // The cast gives null when the front made no driver or one of another family; the ASSERT
        // then stops before d is used.
        const auto* d = dynamic_cast<XonXoffDriver*>(reg().driver());
        ASSERT_NE(d, nullptr) << c.modello;
        EXPECT_EQ(d->classe(), c.classe) << c.modello;
        // Here the limit is not set by hand as in driver().
        EXPECT_EQ(gMAXTEXTLEN, 50) << c.modello;
    }
}

} // namespace
} // namespace bn::test
