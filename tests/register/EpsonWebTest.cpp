/*
 * Checks the Epson web driver at two levels: the epsonweb functions that build requests and read
 * replies, called on plain strings, and EPSON_MATE_WEB itself talking HTTP to a simulated printer
 * on the local machine. The fixture points the address and port globals at the simulator before a
 * driver exists, because the constructor already questions the printer. A receipt is gathered as
 * one XML document and goes out when it is closed, while commands such as drawer or reports go at
 * once. Tests therefore look at documento(), comandi() or stampato(), depending on where the
 * effect shows.
 */
#include "register/drivers/demo/frmScontrinoDemo.h"
#include "register/drivers/epson_web/EPSON_MATE_WEB.h"
#include "register/drivers/epson_web/EpsonWebProtocol.h"
#include "register/drivers/epson_web/RegistraEpsonWeb.h"
#include "tests/register/DriverClock.h"
#include "tests/register/RegisterFixture.h"
#include "tests/support/printers/EpsonWebPrinterSim.h"

#include <QLocale>
#include <QTcpServer>
#include <QTimer>

namespace bn::test {
namespace {

using G = EpsonWebPrinterSim::Guasto;

// Serves both as input of the request test and as expected text for the connection check, so a
// change here moves both.
const char* const kVerifica = "<printerCommand><directIO command=\"1074\" data=\"01\" /></printerCommand>";

// The whole request is compared, down to the two blanks after "Content-Length:" and the CRLF line
// ends. The 244 bytes run from the XML declaration to the line end after the closing Envelope tag,
// 70 of them being the command; the blank line that ends the request is not counted.
TEST(EpsonWebProtocol, RequestByteForByte) {
    const QByteArray atteso =
        "POST /cgi-bin/fpmate.cgi?devid=local_printer&timeout=10000 HTTP/1.1\r\n"
        "Content-Type: text/xml; charset=utf-8\r\n"
        "Content-Length:  244\r\n"
        "\r\n"
        "<?xml version=\"1.0\" encoding=\"utf-8\"?>\r\n"
        "<soapenv:Envelope xmlns:soapenv=\"http://schemas.xmlsoap.org/soap/envelope/\">\r\n"
        "<soapenv:Body>\r\n"
        "<printerCommand><directIO command=\"1074\" data=\"01\" /></printerCommand>\r\n"
        "</soapenv:Body>\r\n"
        "</soapenv:Envelope>\r\n"
        "\r\n";
    EXPECT_EQ(epsonweb::richiesta(QString::fromLatin1(kVerifica)), atteso);
    // The length counts the bytes of the UTF-8 body, not its characters.
    const QByteArray accentata = epsonweb::richiesta(QStringLiteral("<x data=\"però\" />"));
    const QByteArray semplice = epsonweb::richiesta(QStringLiteral("<x data=\"pero\" />"));
    // An accented o takes two bytes in UTF-8 against one for the plain letter, so the announced
    // length rises from 191 to 192. It keeps three digits, which is why the whole request also
    // grows by exactly 1.
    EXPECT_TRUE(accentata.contains(
        "Content-Length:  " +
        QByteArray::number(epsonweb::corpo(QStringLiteral("<x data=\"pero\" />")).size() + 1)));
    EXPECT_EQ(accentata.size(), semplice.size() + 1);
}

// Tells apart a finished reply, good or bad, from one that is still incomplete. In the driver a
// reply that stays incomplete ends as a timeout, 60, and a failed one as 1, as the Misbehaviours
// test shows.
TEST(EpsonWebProtocol, ReplyReading) {
    // The announced length of 1 is shorter than the body on purpose of the case: a success here
    // does not depend on that figure.
    const QString busta =
        QStringLiteral("HTTP/1.1 200 OK\r\nContent-Length: 1\r\n\r\n<?xml version=\"1.0\"?>"
                       "<soapenv:Envelope><soapenv:Body>%1</soapenv:Body></soapenv:Envelope>");
    // risposta begins one character after the Body tag, so of a leading CRLF the line feed
    // remains; null leaves it unchecked. The reply cut at 60 characters stops inside the XML
    // declaration. A 404 announcing no body is finished and failed, whereas one with a body but no
    // envelope stays incomplete.
    const struct {
        QString ricevuto;
        epsonweb::Esito esito;
        const char* risposta;
    } casi[] = {
        {busta.arg(QStringLiteral("\r\n<response success=\"true\" code=\"\"/>")), epsonweb::Esito::Successo,
         "\n<response success=\"true\" code=\"\"/>"},
        // right after the Body tag: its "<" is skipped and positions 19-22 say "true"
        {busta.arg(QStringLiteral("<response success=\"true\" code=\"\"/>")), epsonweb::Esito::Successo,
         "response success=\"true\" code=\"\"/>"},
        {busta.arg(QStringLiteral("\r\n<response success=\"false\" code=\"EPTR_REC_EMPTY\"/>")),
         epsonweb::Esito::Fallita, nullptr},
        {QStringLiteral("HTTP/1.1 200 OK\r\n\r\n<s:Envelope><s:Body>\r\n<Response "
                        "Success=\"true\"/></s:Body></s:Envelope>"),
         epsonweb::Esito::Successo, nullptr},
        {busta.arg(QStringLiteral("\r\n<response success=\"true\"/>")).left(60), epsonweb::Esito::Incompleta,
         nullptr},
        {QStringLiteral("HTTP/1.1 404 Not Found\r\nContent-Length: 0\r\n\r\n"), epsonweb::Esito::Fallita,
         nullptr},
        {QStringLiteral("HTTP/1.1 404 Not Found\r\nContent-Length: 9\r\n\r\nnot found"),
         epsonweb::Esito::Incompleta, nullptr},
        {QStringLiteral("HTTP/1.1 20"), epsonweb::Esito::Incompleta, nullptr},
        {QString(), epsonweb::Esito::Incompleta, nullptr},
    };
    for (const auto& c : casi) {
        QString risposta;
        EXPECT_EQ(epsonweb::leggiRisposta(c.ricevuto, risposta), c.esito) << c.ricevuto.toStdString();
        if (c.risposta) {
            EXPECT_EQ(risposta.toStdString(), c.risposta);
        }
    }
    // The opening tag is written with a capital Z and the closing one without, to show that the
    // search ignores case.
    const QString r =
        QStringLiteral("<response><addInfo><ZRepNumber>35</zRepNumber><responseData>x</responseData>");
    EXPECT_EQ(epsonweb::valoreTag(r, QStringLiteral("zRepNumber"), QStringLiteral("0")),
              QStringLiteral("35"));
    EXPECT_EQ(epsonweb::valoreTag(r, QStringLiteral("fiscalReceiptNumber"), QStringLiteral("0")),
              QStringLiteral("0"));
    // A tag that is opened but not closed counts as missing and gives the default.
    EXPECT_EQ(epsonweb::valoreTag(QStringLiteral("<a>senza fine"), QStringLiteral("a"), QStringLiteral("d")),
              QStringLiteral("d"));
}

TEST(EpsonWebProtocol, SerialNumbersAndNumberForms) {
    // The reply splits into 01, 123456, 78 and AB. With a type letter the parts are put in a new
    // order, AB + M + 78 + 123456; without one the leading 01 is dropped and the rest stays as it
    // came.
    EXPECT_EQ(epsonweb::matricola(QStringLiteral("0112345678AB"), QStringLiteral("M")),
              QStringLiteral("ABM78123456"));
    EXPECT_EQ(epsonweb::matricola(QStringLiteral("0112345678AB"), QString()), QStringLiteral("12345678AB"));
    const QLocale prima;
    // A default locale with a decimal point shows that the comma in the attributes does not come
    // from it. The default holds for the whole process and must be put back; the checks in between
    // are EXPECT, which do not leave the function, so that line is reached.
    QLocale::setDefault(QLocale(QLocale::English, QLocale::UnitedStates));
    EXPECT_EQ(epsonweb::importoAttributo(Currency::fromDouble(12.5)), QStringLiteral("12,50"));
    EXPECT_EQ(epsonweb::quantitaAttributo(1), QStringLiteral("1,000"));
    // The field forms have fixed width and no separator: cents on nine digits, quantity in
    // thousandths on seven, percentage in hundredths, so 10 becomes 1000.
    EXPECT_EQ(epsonweb::importoCampo(Currency::fromDouble(12.5)), QStringLiteral("000001250"));
    EXPECT_EQ(epsonweb::quantitaCampo(2), QStringLiteral("0002000"));
    EXPECT_EQ(epsonweb::percentualeCampo(10), QStringLiteral("1000"));
    EXPECT_EQ(epsonweb::repartoCampo(3), QStringLiteral("03"));
    EXPECT_EQ(epsonweb::dataCampo(QDateTime(QDate(2020, 7, 1), QTime())), QStringLiteral("01072020"));
    EXPECT_EQ(epsonweb::numeroCampo(12), QStringLiteral("0012"));
    QLocale::setDefault(prima);
    // With 1 as second argument the ampersand becomes "e" and the quotes become entities, while
    // angle brackets and the control character are dropped.
    EXPECT_EQ(epsonweb::testoAttributo(QStringLiteral("Pane & \"latte\" <b>\x01"), 1),
              QStringLiteral("Pane e &quot;latte&quot; b"));
}

class EpsonWebTest : public RegisterFixture {
protected:
    // The simulator must be listening before its port is copied into the globals, and the globals
    // must be set before a driver is made, since creation already sends requests. portaSonda() is
    // the port the constructor probes, kept apart from the one used for commands.
    void SetUp() override {
        RegisterFixture::SetUp();
        if (HasFatalFailure()) return;
        sim = std::make_unique<EpsonWebPrinterSim>();
        ASSERT_TRUE(sim->pronto());
        gIPRDC = QStringLiteral("127.0.0.1");
        gPortIPRDC = sim->porta();
        EPSON_MATE_WEB::portaSonda() = sim->porta();
        gRTAbilitato = 1;
        gMAXTEXTLEN = 25;
    }
    // The driver goes before the simulator it talks to. The globals and the static probe port
    // outlive the test, so they are put back to keep the next test from reaching for a closed
    // port.
    void TearDown() override {
        d.reset();
        sim.reset();
        EPSON_MATE_WEB::portaSonda() = 80;
        gIPRDC.clear();
        gPortIPRDC = 9100;
        gRTAbilitato = 0;
        RegisterFixture::TearDown();
    }
    // Clearing after construction removes the questions the constructor asked, so that comandi()
    // starts with what the test itself sends.
    EPSON_MATE_WEB& driver() {
        d = std::make_unique<EPSON_MATE_WEB>();
        sim->azzera();
        return *d;
    }
    // valore is a fixed amount and sconto a percentage, negative for a surcharge; a negative q
    // makes a return row.
    int32_t riga(float q, double prezzo, int16_t reparto, const char* descr, double valore = 0,
                 float sconto = 0) {
        Currency p = Currency::fromDouble(prezzo), v = Currency::fromDouble(valore);
        QString t = QString::fromUtf8(descr);
        return d->InviaRiga(q, p, reparto, t, v, sconto);
    }
    // InviaTotale writes the amount paid back into its first argument. Here that lands in a local
    // and is lost, so the sale test calls the driver directly when it needs the value.
    int32_t paga(double importo, const char* tipo, int16_t numero = 0) {
        Currency i = Currency::fromDouble(importo);
        QString t = QString::fromLatin1(tipo);
        return d->InviaTotale(i, t, numero);
    }
    int32_t apri(const char* lotteria = "") {
        int32_t n = 0;
        QString l = QString::fromLatin1(lotteria);
        return d->InviaAperturaScontrino(n, l);
    }
    int32_t chiudi() {
        int32_t n = 0;
        return d->InviaChiusuraScontrino(n);
    }

    // Declared before d so that it is destroyed after it.
    std::unique_ptr<EpsonWebPrinterSim> sim;
    std::unique_ptr<EPSON_MATE_WEB> d;
};

TEST_F(EpsonWebTest, CreationAsksRtModeAndSerialNumber) {
    // Set to false so that the true below can come only from the answer of the printer.
    gModoRT = false;
    auto& w = driver();
    EXPECT_TRUE(gModoRT);
    EXPECT_EQ(w.tipoRT(), QStringLiteral("M"));
    EXPECT_EQ(w.matricola(), QStringLiteral("ABM78123456"));
    EXPECT_EQ(w.impostazioni().lunghezzaTesto, 32);
    EXPECT_EQ(w.impostazioni().timeout, 10);
    EXPECT_TRUE(w.impostazioni().displayOn);
    // Not RT: type "01" in characters 4-5.
    sim->impostaRT(QStringLiteral("01M01"));
    // This driver is built directly, without driver(), while w is still alive. The flag is global,
    // so the newest answer wins; without RT the serial number keeps its plain form.
    auto nonRt = std::make_unique<EPSON_MATE_WEB>();
    EXPECT_FALSE(gModoRT);
    EXPECT_EQ(nonRt->matricola(), QStringLiteral("12345678AB"));
}

TEST_F(EpsonWebTest, ProbeRefusedStillReadsTheSettings) {
    // Binding to port 0 gets a free port from the system; once closed, a connection to it is
    // refused. The same trick stands for a printer switched off in the Misbehaviours test.
    QTcpServer libero;
    ASSERT_TRUE(libero.listen(QHostAddress::LocalHost, 0));
    EPSON_MATE_WEB::portaSonda() = libero.serverPort();
    libero.close();
    tillbox(QStringLiteral("30"), QStringLiteral("ECRTEXTLEN"), QStringLiteral("40"));
    gModoRT = true;
    EPSON_MATE_WEB w;
    // A refused probe must not be read as "not RT", hence the flag set to true beforehand. The
    // text length of 40 shows that the settings are still read.
    EXPECT_TRUE(gModoRT); // left as it was
    EXPECT_EQ(w.impostazioni().lunghezzaTesto, 40);
    EXPECT_EQ(w.stato(), 4);
    EXPECT_EQ(w.VerificaRegistratoreConnesso(), 0); // the printer itself answers on its port
}

// Builds one receipt with rows, gift, voucher, texts and two payments, then checks its XML, the
// simulator's verdict and the numbers taken from the reply. The order of the calls matters,
// because totals and gift line depend on the rows before them.
TEST_F(EpsonWebTest, SaleReceiptDocument) {
    auto& w = driver();
    ASSERT_EQ(apri("ABCD1234"), 0);
    // 2 x 2.50 = 5.00, less 10% = 4.50. The gift line that follows takes over this last amount, as
    // 000000450 in command 1090.
    ASSERT_EQ(riga(2, 2.5, 3, "Penne & matite", 0, 10), 0);
    EXPECT_EQ(w.totale(), Currency::fromDouble(4.5));
    EXPECT_EQ(w.ultimoImporto(), Currency::fromDouble(4.5));
    ASSERT_EQ(d->InviaRigaOmaggio(), 0);
    ASSERT_EQ(riga(1, 1, 1, "Reso \"X\"", 0, -5), 0);
    ASSERT_EQ(riga(-1, 1, 1, "Reso"), 0); // a returned row lowers the total
    // 4.50, plus 1.05 for the row raised by 5%, minus 1.00 for the returned one.
    EXPECT_EQ(w.totale(), Currency::fromDouble(4.55));
    QString cf = QStringLiteral("RSSMRA80A01H501U");
    ASSERT_EQ(d->InviaCodiceFiscale(cf), 0);
    QString testo = QStringLiteral("Grazie & arrivederci <3");
    ASSERT_EQ(d->InviaTesto(testo), 0);
    Currency buono = Currency::fromInt(1), acconto = Currency::fromInt(2), sp = Currency::fromDouble(0.5);
    ASSERT_EQ(d->BuonoMonouso(buono), 0);
    ASSERT_EQ(d->StornoAcconto(acconto), 0);
    ASSERT_EQ(d->ScontoPagare(sp), 0);
    Currency zero;
    float nessuno = 0;
    ASSERT_EQ(d->InviaSubtotale(zero, nessuno), 0);
    ASSERT_EQ(paga(1, "B"), 0);
    // The amount goes in as zero, which means "pay what is left", and comes out as 4.55 - 1.00 =
    // 3.55.
    Currency resto;
    QString c = QStringLiteral("C");
    int16_t n0 = 0;
    ASSERT_EQ(d->InviaTotale(resto, c, n0), 0);
    EXPECT_EQ(resto, Currency::fromDouble(3.55)); // the rest to pay is handed back
    ASSERT_EQ(chiudi(), 0);
    const QString doc = w.documento();
    // Quantity, price and department follow the 32-character description as 0002000, 000000250 and
    // 03, and the discount is 000000050. The display text is two lines of 20 characters, the first
    // with the row amount before the discount.
    const QString atteso = QStringLiteral(
        "<printerFiscalReceipt><beginFiscalReceipt operator=\"1\" />"
        "<directIO command=\"1080\" data=\"01Penne e matite                  000200000000025003"
        "1\" />"
        "<directIO command=\"1083\" data=\"01Sconto  10%                     0000000500011\" />"
        "<displayText operator=\"01\" data=\"Penne e matite 5    Sconto  10%         \" />"
        "<directIO command=\"1090\" data=\"01                                      00000045001031\" />");
    EXPECT_TRUE(doc.startsWith(atteso)) << doc.toStdString();
    // These pieces are searched anywhere in the document, so their order is not checked. They also
    // show how free text is cleaned for a command: quotes turn into blanks, "&" into "e", and "<"
    // disappears.
    for (const char* pezzo :
         {"<directIO command=\"1083\" data=\"01Magg.  5%                       0000000055011\" />",
          "data=\"01Reso  X                         0001000000000100011\"",
          "<directIO command=\"1081\" data=\"01Reso                            000100000000010001",
          "<directIO command=\"1066\" data=\"01C.F. / P. IVA: RSSMRA80A01H501U \" />",
          "<directIO command=\"1066\" data=\"01Grazie e arrivederci 3          \" />",
          "<directIO command=\"1090\" data=\"01                                      00000010002011\" />",
          "<directIO command=\"1090\" data=\"01                                      00000020000011\" />",
          "description=\"Buono multiuso\" amount=\"0,50\" Type=\"6\" index=\"01\" justification=\"2\"",
          "<directIO command=\"1086\" data=\"01000\" />",
          "<directIO command=\"1135\" data=\"01ABCD1234        0000\" />",
          "description=\"Pagam.Elettron.\" amount=\"1,00\" Type=\"2\" index=\"1\" justification=\"2\"",
          "description=\"Contante\" amount=\"3,55\" Type=\"0\" index=\"0\" justification=\"2\"",
          "<endFiscalReceipt operator=\"1\" /></printerFiscalReceipt>"})
        EXPECT_TRUE(doc.contains(QString::fromLatin1(pezzo))) << pezzo << "\n" << doc.toStdString();
    // There are two payments in this receipt, yet a single lottery command.
    EXPECT_EQ(doc.count(QStringLiteral("command=\"1135\"")), 1); // the lottery code goes once
    EXPECT_TRUE(sim->rifiutati().isEmpty()) << sim->rifiutati().join(QLatin1Char('\n')).toStdString();
    EXPECT_EQ(sim->ricevute(), 1);
    // The closure and receipt numbers reach the globals from the reply to the closing.
    EXPECT_EQ(gNumeroChiusura, 35);
    EXPECT_EQ(gNumeroUltimoScontrino, 7);
    EXPECT_EQ(gMatricolaRDC, QStringLiteral("ABM78123456"));
    // Outside a document a tax code or a barcode is refused, not added to what was sent.
    EXPECT_EQ(d->InviaCodiceFiscale(cf), 1);
    QString tipo = QStringLiteral("EAN13"), codice = QStringLiteral("8001234567890");
    int16_t h = 60;
    bool chiaro = true;
    EXPECT_EQ(d->InviaBarcodeEx(tipo, h, chiaro, codice), 1);
    // doc was copied before the two refused calls, so equality proves that neither touched the
    // finished document.
    EXPECT_EQ(w.documento(), doc);
}

// The letter code decides the tender and, for a letter without one such as "X", the number does.
// For "CM" the number changes the outcome: with 5 it is an electronic payment, with 0 goods not
// collected. An unknown code with number 0 returns 0 and adds nothing.
TEST_F(EpsonWebTest, PaymentTable) {
    auto& w = driver();
    const struct {
        const char* codice;
        int16_t numero;
        const char* atteso; // "" : nothing
    } casi[] = {
        {"C", 0, "description=\"Contante\" amount=\"10,00\" Type=\"0\" index=\"0\" justification=\"2\""},
        {"X", 1, "description=\"Contante\""},
        {"X", 6, "description=\"Contante\""},
        {"A", 0, "description=\"Assegni\" amount=\"10,00\" Type=\"1\" index=\"0\" justification=\"2\""},
        {"X", 2, "description=\"Assegni\""},
        {"R", 0, "description=\"Pagam.Elettron.\" amount=\"10,00\" Type=\"2\" index=\"1\""},
        {"CM", 5, "description=\"Pagam.Elettron.\""},
        {"X", 4, "description=\"Ticket rest.\" amount=\"10,00\" Type=\"3\" index=\"0\" justification=\"1\""},
        {"N", 0, "description=\"Non riscosso\" amount=\"10,00\" Type=\"2\" index=\"0\" justification=\"1\""},
        {"CM", 0,
         "<directIO command=\"1084\" data=\"01NON RISCOSSO MERCE                    0000010005011\" />"},
        {"CS", 0,
         "<directIO command=\"1084\" data=\"01NON RISCOSSO SERVIZI                  0000010005021\" />"},
        {"CF", 0, "description=\"Non risc. segue fatt.\" amount=\"10,00\" Type=\"5\" index=\"04\""},
        {"SN", 0, "description=\"Non riscosso SSN\" amount=\"10,00\" Type=\"5\" index=\"05\""},
        {"TR", 0, "description=\"Ticket restaurant\" amount=\"10,00\" Type=\"3\" index=\"00\""},
        {"TR", 4, "description=\"Ticket restaurant\" amount=\"2,50\" Type=\"4\" index=\"04\""},
        {"ZZ", 0, ""},
    };
    for (const auto& c : casi) {
        // A new opening starts the document afresh, so the receipts of earlier cases need no
        // closing. What a payment adds is then whatever lies beyond the length measured before it.
        apri();
        const QString prima = w.documento();
        EXPECT_EQ(paga(10, c.codice, c.numero), 0);
        const QString aggiunto = w.documento().mid(prima.size());
        // An empty atteso needs its own branch, as contains() is true for an empty string. In the
        // table, "TR" with 4 tickets splits the 10.00 into an amount of 2,50.
        if (*c.atteso) {
            EXPECT_TRUE(aggiunto.contains(QString::fromLatin1(c.atteso)))
                << c.codice << c.numero << aggiunto.toStdString();
        } else {
            EXPECT_TRUE(aggiunto.isEmpty()) << aggiunto.toStdString();
        }
    }
}

// A discount of 100% is refused with 310. A fixed value is a discount when positive and a
// surcharge when negative, sent without its sign: -2 becomes "Magg. 2,00" and 000000200.
TEST_F(EpsonWebTest, SubtotalPercentages) {
    driver();
    apri();
    Currency zero, cinque = Currency::fromInt(5), meno = Currency::fromInt(-2);
    float cento = 100, dieci = 10, nessuno = 0;
    EXPECT_EQ(d->InviaSubtotale(zero, cento), 310);
    EXPECT_EQ(d->InviaSubtotale(zero, dieci), 0);
    EXPECT_EQ(d->InviaSubtotale(cinque, nessuno), 0);
    EXPECT_EQ(d->InviaSubtotale(meno, nessuno), 0);
    const QString doc = d->documento();
    EXPECT_TRUE(doc.contains(QStringLiteral("<directIO command=\"1026\" data=\"011000\" />")));
    EXPECT_TRUE(doc.contains(QStringLiteral("data=\"01") + QStringLiteral("Sconto 5,00").leftJustified(25) +
                             QStringLiteral("0000005001011\"")));
    EXPECT_TRUE(doc.contains(QStringLiteral("data=\"01") + QStringLiteral("Magg. 2,00").leftJustified(25) +
                             QStringLiteral("0000002006011\"")));
}

TEST_F(EpsonWebTest, VoidsAndRefunds) {
    auto& w = driver();
    QDateTime data(QDate(2020, 7, 1), QTime());
    int16_t sco = 12, chiusura = 34;
    Currency importo;
    QString loc = QStringLiteral("99MAB000001"), nessuna;
    // The void names closure 0034, receipt 0012 and date 01072020, but carries the serial number
    // of the connected printer; the one passed in loc is not used. The refund below does print
    // loc.
    ASSERT_EQ(d->AnnullaDocumento(data, sco, chiusura, importo, loc), 0);
    EXPECT_EQ(
        sim->comandi().last().toStdString(),
        "<printerCommand><directIO command=\"1078\" data=\"0140001VOID 0034 0012 01072020 ABM78123456\" "
        "timeout=\"10000\" /></printerCommand>");
    ASSERT_EQ(d->InviaAperturaPraticaReso(data, sco, chiusura, loc, nessuna), 0);
    ASSERT_EQ(riga(1, 5, 2, "Maglia"), 0);
    // In a refund the payment closes the document with amount 0: the 5.00 stands in the refund
    // row, not in the total.
    ASSERT_EQ(paga(5, "C"), 0);
    ASSERT_EQ(chiudi(), 0);
    EXPECT_TRUE(w.documento().startsWith(
        QStringLiteral("<printerFiscalReceipt><printRecMessage  operator=\"1\" messageType=\"4\" "
                       "message=\"REFUND 0034 0012 01072020 "
                       "99MAB000001\" font=\"1\" index=\"1\" /><printRecRefund operator=\"1\" "
                       "justification=\"1\" department=\"2\" "
                       "unitPrice=\"5,00\" quantity=\"1,000\" description=\"Maglia\"/><printRecTotal "
                       "operator=\"01\" description=\"\" "
                       "amount=\"0\" Type=\"0\" index=\"0\" justification=\"2\" /><endFiscalReceipt")))
        << w.documento().toStdString();
    // The flag is looked at on each call, not just at creation, so the same driver now refuses:
    // 300 for void and refund, 80 for gift row and discount on payment.
    gModoRT = false;
    EXPECT_EQ(d->AnnullaDocumento(data, sco, chiusura, importo, loc), 300);
    EXPECT_EQ(d->InviaAperturaPraticaReso(data, sco, chiusura, loc, nessuna), 300);
    EXPECT_EQ(d->InviaRigaOmaggio(), 80);
    EXPECT_EQ(d->ScontoPagare(importo), 80);
}

TEST_F(EpsonWebTest, NonFiscalDocumentAndCommands) {
    auto& w = driver();
    gMAXTEXTLEN = 25;
    int32_t n = 0;
    ASSERT_EQ(d->InviaAperturaScontrinoNF(n), 0);
    // 3 x 1.20 = 3.60, less 10% = 0.36, gives 3.24.
    ASSERT_EQ(riga(3, 1.2, 1, "Quaderno", 0, 10), 0);
    EXPECT_EQ(w.totale(), Currency::fromDouble(3.24));
    Currency zero;
    float nessuno = 0;
    ASSERT_EQ(d->InviaSubtotale(zero, nessuno), 0);
    // Without an amount the payment prints just its name.
    ASSERT_EQ(paga(0, "A"), 0);
    ASSERT_EQ(paga(1, "TR", 3), 0);
    QString tipo = QStringLiteral("QR"), codice = QStringLiteral("https://x.it/?a=1&b=2");
    int16_t h = 60;
    bool chiaro = true;
    ASSERT_EQ(d->InviaBarcodeEx(tipo, h, chiaro, codice), 0);
    ASSERT_EQ(d->InviaChiusuraScontrinoNF(n), 0);
    // Joining with "|" makes blank lines visible as "||". The ampersand in the QR content is kept,
    // whereas in descriptive text it becomes "e".
    EXPECT_EQ(sim->stampato().join(QLatin1Char('|')).toStdString(),
              "n. 3 X 1,20|Quaderno                    3,60|Sconto 10%                -0,36||"
              "Subtotale       3,24||ASSEGNI|TOTALE TR 3|BARCODE 91 https://x.it/?a=1&b=2");
    EXPECT_TRUE(frmScontrinoDemo::caricato());

    // The operations capture the fixture by reference and run in the loop below, where the record
    // is cleared before each. Comparing the joined list therefore also proves that a single
    // command was sent.
    const struct {
        std::function<int32_t()> op;
        const char* comando;
    } casi[] = {
        {[&] { return d->InviaAperturaCassetto(); },
         "<printerCommand><openDrawer operator=\"01\" /></printerCommand>"},
        {[&] { return d->InviaChiusuraFiscale(); },
         "<printerFiscalReport><displayText operator=\"1\" data=\"Chiusura fiscale\" /><printZReport "
         "operator=\"1\" "
         "/></printerFiscalReport>"},
        {[&] { return d->InviaGiornaleIVA(); },
         "<printerFiscalReport><displayText operator=\"1\" data=\"Chiusura non fiscale\" /><printXReport "
         "operator=\"1\" /></printerFiscalReport>"},
        {[&] { return d->InviaRapportoTotali(); },
         "<printerCommand><directIO command=\"2003\" data=\"01\" /></printerCommand>"},
        {[&] { return d->VerificaRegistratoreConnesso(); }, kVerifica},
        {[&] {
             QDateTime x;
             int16_t s = 0;
             return d->RistampaScontrino(x, s);
         },
         "<printerCommand><printDuplicateReceipt operator=\"01\" /></printerCommand>"},
        {[&] {
             // Both parts are padded to 20 characters before the entities are put in: "Pane e
             // <latte>" counts as 14 and gets 6 blanks, although its escaped form is longer.
             QString a = QStringLiteral("Pane & <latte>"), b = QStringLiteral("1,50");
             int16_t x = 0;
             return d->Display(a, b, x);
         },
         "<printerCommand><displayText operator=\"01\" data=\"Pane e &lt;latte&gt;      1,50                "
         "\" "
         "/></printerCommand>"},
        {[&] { return d->ClearDisplay(); }, "<printerCommand><clearText operator=\"01\" /></printerCommand>"},
    };
    for (const auto& c : casi) {
        sim->azzera();
        EXPECT_EQ(c.op(), 0) << c.comando;
        EXPECT_EQ(sim->comandi().join(QLatin1Char('|')).toStdString(), c.comando);
    }
    // With this flag the check reports 0 without contacting the printer.
    d->fNoTest = true;
    sim->azzera();
    EXPECT_EQ(d->VerificaRegistratoreConnesso(), 0);
    EXPECT_TRUE(sim->comandi().isEmpty());
}

TEST_F(EpsonWebTest, BarcodeHeights) {
    driver();
    apri();
    // Written after the driver was created and still obeyed, so the setting is read when the
    // barcode is sent. It overrides the 60 passed in, and the caller's variable becomes 80.
    tillbox(QStringLiteral("30"), QStringLiteral("BARCODEHEIGHT"), QStringLiteral("80"));
    QString tipo = QStringLiteral("EAN13"), codice = QStringLiteral("8001234567890");
    int16_t h = 60;
    bool chiaro = true;
    EXPECT_EQ(d->InviaBarcodeEx(tipo, h, chiaro, codice), 0);
    EXPECT_EQ(h, 80);
    EXPECT_TRUE(
        d->documento().endsWith(QStringLiteral("<printBarCode operator=\"1\" position=\"10\" width=\"2\" "
                                               "height=\"80\" hRIPosition=\"1\" hRIFont=\"A\" "
                                               "codeType=\"EAN13\" code=\"8001234567890\" />")));
    tipo = QStringLiteral("CODE128");
    EXPECT_EQ(d->InviaBarcodeEx(tipo, h, chiaro, codice), 0);
    // For CODE128 the driver puts "{C" in front of the code; EAN13 goes as it is.
    EXPECT_TRUE(d->documento().endsWith(QStringLiteral("codeType=\"CODE128\" code=\"{C8001234567890\" />")));
}

TEST_F(EpsonWebTest, Misbehaviours) {
    // Shortens the waits, so that the cases ending in a timeout do not hold up the run.
    RitmoRapidoGuard ritmo;
    auto& w = driver();
    // A cue names the command it strikes, 2003 being the one InviaRapportoTotali sends, then
    // optionally how often and how late. Silence, a partial reply and a 404 with a body end in 60,
    // a clear refusal in 1. The "s:" prefix and a response right after the Body tag are good
    // replies in another shape.
    const struct {
        EpsonWebPrinterSim::Cue cue;
        int32_t esito;
    } casi[] = {
        {{G::Silenzio, QStringLiteral("2003")}, 60},       {{G::Parziale, QStringLiteral("2003")}, 60},
        {{G::Insuccesso, QStringLiteral("2003")}, 1},      {{G::NonTrovato, QStringLiteral("2003")}, 1},
        {{G::NonTrovatoBody, QStringLiteral("2003")}, 60}, {{G::PrefissoS, QStringLiteral("2003")}, 0},
        {{G::BodyAttaccato, QStringLiteral("2003")}, 0},   {{G::Lenta, QStringLiteral("2003"), 1, 50}, 0},
    };
    for (const auto& c : casi) {
        sim->azzera();
        sim->guasta(c.cue);
        EXPECT_EQ(d->InviaRapportoTotali(), c.esito) << static_cast<int>(c.cue.guasto);
        // The state is back at 4 after failures too, so the next case can use the same driver.
        EXPECT_EQ(w.stato(), 4);
    }
    // A printer switched off: no connection, 1.
    QTcpServer libero;
    ASSERT_TRUE(libero.listen(QHostAddress::LocalHost, 0));
    gPortIPRDC = libero.serverPort();
    libero.close();
    EXPECT_EQ(d->InviaRapportoTotali(), 1);
}

// The driver lets the event loop run while it waits, so a timer or a click can call it again
// before the first reply is in. Such a call is turned away with 200 and sends nothing, and the
// first one still ends well.
TEST_F(EpsonWebTest, SecondRequestDuringAWait) {
    auto& w = driver();
    sim->guasta({G::Lenta, QStringLiteral("2003"), 1, 300});
    // Starts at -1, a value the test does not expect, to show whether the timer fired at all.
    int32_t seconda = -1;
    QTimer::singleShot(
        100, [&] { seconda = w.InviaComando(QStringLiteral("<printerCommand><x/></printerCommand>")); });
    EXPECT_EQ(d->InviaRapportoTotali(), 0);
    EXPECT_EQ(seconda, 200);
    EXPECT_EQ(sim->comandi().size(), 1);
}

TEST_F(EpsonWebTest, ModelThirtyThroughTheFront) {
    // The model has to be registered before it can be chosen by number.
    RegistraDriverEpsonWeb();
    gModoRT = false;
    reg().setModelloRegistratore(30);
    ASSERT_NE(dynamic_cast<EPSON_MATE_WEB*>(reg().driver()), nullptr);
    EXPECT_TRUE(gModoRT); // the printer's answer decides
    // This model talks over the network, so no step is made on the serial port.
    EXPECT_TRUE(porta.passi.isEmpty());
    EXPECT_EQ(gMAXTEXTLEN, 25);
    // The driver is made by the front and not by driver(), so the record still holds the questions
    // asked at creation.
    const QStringList c = sim->comandi();
    ASSERT_FALSE(c.isEmpty());
    EXPECT_EQ(c.last(), QString::fromLatin1(kVerifica)); // the check, once, after 1138 and 3217
    EXPECT_EQ(c.count(QString::fromLatin1(kVerifica)), 1);
    // The front sends barcodes to this model as EAN13, 60, in clear.
    int32_t n = 0;
    QString l;
    // The barcode needs an open document: outside one the driver refuses it, as the sale test
    // shows.
    reg().InviaAperturaScontrino(n, l);
    QString codice = QStringLiteral("8001234567890");
    EXPECT_EQ(reg().InviaBarcode(codice), 0);
    auto* w = dynamic_cast<EPSON_MATE_WEB*>(reg().driver());
    EXPECT_TRUE(w->documento().contains(
        QStringLiteral("height=\"60\" hRIPosition=\"1\" hRIFont=\"A\" codeType=\"EAN13\"")));
}

TEST_F(EpsonWebTest, QueryInItsPlainShape) {
    auto& w = driver();
    QString r;
    const struct {
        const char* comando;
        const char* risposta;
    } casi[] = {{"MAT", "MAT: ERR ERR NOT_SUPPORTED"},
                {"LASTSCO", "NUM: ERR NOT_SUPPORTED\r\nTOT: ERR NOT_SUPPORTED"},
                {"XYZ", "XYZ: ERR NOT_SUPPORTED"}};
    for (const auto& c : casi) {
        QString q = QString::fromLatin1(c.comando);
        EXPECT_EQ(w.Query(q).toStdString(), c.risposta);
    }
    // The driver does not offer the short barcode call itself; the front, in the test above, turns
    // it into the extended one with type and height.
    EXPECT_THROW(w.InviaBarcode(r), NonOfferta);
}

} // namespace
} // namespace bn::test
