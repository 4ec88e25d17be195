// Delivery notes: their report fields on the shipped definition, by the
// reason's counterpart, and their PDF.
#include "tests/documents/DocumentiFixture.h"

#include "documents/frmStampaDocumento.h"

#include "components/vistora/frmReport.h"
#include "widgets/stMultiButton.h"
#include "tests/support/TestProcesses.h"

#include <QPrinter>
#include <QProcess>

namespace bn::test {
namespace {

// Lays out a delivery note on its definition, compares the fields it sends with a golden table and
// prints it to a PDF that is read back as text. SetUp creates the note with reason VE, and
// controparte() sets the counterpart of that reason in the database. prepara() then reads the note
// joined with its reason and loads the rows, so a change of counterpart counts only if made before
// it. The PDF test goes through frmStampaDDT with a printer hook that redirects the output.
class StampaDDTTest : public DocumentiTest {
protected:
    void SetUp() override {
        DocumentiTest::SetUp();
        if (IsSkipped() || HasFatalFailure()) return;
        ddt = documento("D", 45, "B", 0, 1);
        // The reason must be one that controparte() can change through CAUSALIMAGAZZINO. The null
        // in TV_TOTIVA2 makes the print cope with a missing amount.
        exec(QStringLiteral("UPDATE MOVIMENTI_TESTATE SET TV_CAUSALE='VE', TV_DESCAU='Vendita', "
                            "TV_TOTIVA2=NULL WHERE TV_ID=?"),
             {ddt});
        righeFattura(ddt);
        controparte("C");
    }
    void controparte(const char* c) {
        exec(QStringLiteral("UPDATE CAUSALIMAGAZZINO SET CA_CLIFOR=? WHERE CA_CODICE='VE'"), {QString::fromLatin1(c)});
    }
    void prepara(CampiDDT& campi) {
        campi.conn = &conn();
        ASSERT_TRUE(LeggiRecordDocumento(conn(),
                                         QStringLiteral("SELECT * FROM MOVIMENTI_TESTATE LEFT JOIN CAUSALIMAGAZZINO ON "
                                                        "CAUSALIMAGAZZINO.CA_CODICE=MOVIMENTI_TESTATE.TV_CAUSALE "
                                                        "WHERE TV_ID=?"),
                                         {ddt}, campi.record));
        // The flag passed to the row loader is true for counterpart C alone; F, N and A all load
        // with false.
        ASSERT_TRUE(CaricaRigheDDT(conn(), kNegozio, ddt,
                                   campi.record.testo(QStringLiteral("CA_CLIFOR")) == QLatin1String("C"), campi.righe));
    }
    int32_t ddt = 0;
};

// Returns the value of the first line that starts with the given event and field, so for "line"
// fields it is the first row's. A field never sent gives a marker, which keeps it apart from one
// sent empty.
QString valore(const QStringList& righe, const QString& prefisso) {
    for (const QString& r : righe)
        if (r.startsWith(prefisso + QLatin1Char('='))) return r.mid(prefisso.size() + 1);
    return QStringLiteral("<non inviato>");
}

TEST_P(StampaDDTTest, ADeliveryNoteHandsOverTheFieldsOfItsGoldenTable) {
    CampiDDT campi;
    prepara(campi);
    const QByteArray testo = campiStampati(campi, QStringLiteral("DDT.mod")).join(QLatin1Char('\n')).toUtf8() + '\n';
    scriviGoldenSeRichiesto(QStringLiteral("ddt_campi.txt"), testo);
    EXPECT_EQ(testo, leggiGolden(QStringLiteral("ddt_campi.txt")));
}

TEST_P(StampaDDTTest, NetPricesFollowTheReasonsCounterpart) {
    // The first row: price 1,50 at 22 %, total 13,50.
    struct Caso {
        const char* controparte;
        QString prezzoNetto, totaleNetto;
    };
    // Taking 22 % off gives 1,50 / 1,22 = 1,23 and 13,50 / 1,22 = 11,07. For C both price and
    // total are net, for F neither is, and for N and A the price stays at 1,50 while the total
    // becomes 11,07.
    for (const Caso& c : {Caso{"C", "1,23", "11,07"}, Caso{"F", "1,50", "13,50"}, Caso{"N", "1,50", "11,07"},
                          Caso{"A", "1,50", "11,07"}}) {
        SCOPED_TRACE(c.controparte);
        controparte(c.controparte);
        CampiDDT campi;
        prepara(campi);
        const QStringList r = campiStampati(campi, QStringLiteral("DDT.mod"));
        EXPECT_EQ(valore(r, "line PREARTIMPON"), c.prezzoNetto);
        EXPECT_EQ(valore(r, "line TOTRIGIMPON"), c.totaleNetto);
    }
}

TEST_P(StampaDDTTest, ADeliveryNotePrintsToPdfAndAgainOnYes) {
    QFile::copy(QStringLiteral(BN_DOCUMENTS_MODELLI "/DDT.mod"), gDataPath + QStringLiteral("DDT.mod"));
    const QString pdf = gDataPath + QStringLiteral("ddt.pdf");
    int stampe = 0;
    vistora::setPrinterHooks({[] { return QStringList{QStringLiteral("Ufficio")}; },
                              [] { return QStringLiteral("Ufficio"); },
                              [&](QPrinter& p, const QString&) {
                                  ++stampe;
                                  p.setOutputFormat(QPrinter::PdfFormat);
                                  p.setOutputFileName(pdf);
                              }});
    frmStampaDDT w;
    w.Conn = &conn();
    // A number with no document must leave the printer untouched and the window hidden.
    w.StampaDDT(999999);
    EXPECT_EQ(stampe, 0);
    EXPECT_FALSE(w.isVisible());
    w.StampaDDT(ddt);
    // Unlike the voucher's window, this one returns to the caller with its question still open, so
    // the test can click the key directly.
    EXPECT_TRUE(w.isVisible());
    w.cmdConferma->click();
    // The hook refers to local variables and must not outlive them.
    vistora::setPrinterHooks({});
    delete vistora::frmReport::current();
    EXPECT_EQ(stampe, 2);
    QProcess p;
    p.start(QStringLiteral("pdftotext"), {QStringLiteral("-layout"), pdf, QStringLiteral("-")});
    ASSERT_TRUE(waitForEnd(p, 30000));
    const QString testo = QString::fromUtf8(p.readAllStandardOutput());
    for (const char* atteso : {"DOCUMENTO DI TRASPORTO N.", "45/B", "Vendita", "Consegna in cantiere", "142,78"})
        EXPECT_TRUE(testo.contains(QString::fromUtf8(atteso))) << atteso;
    // This note has no discount on the subtotal, so the line for it must not be printed at all.
    EXPECT_FALSE(testo.contains(QStringLiteral("SCONTO SU SUBTOTALE")));
    if (qEnvironmentVariableIsSet("BN_DOCUMENTS_PNG"))
        QProcess::execute(QStringLiteral("pdftoppm"),
                          {QStringLiteral("-png"), QStringLiteral("-r"), QStringLiteral("80"), pdf,
                           qEnvironmentVariable("BN_DOCUMENTS_PNG") + QStringLiteral("/ddt-") +
                               QString::fromStdString(engineName(GetParam()))});
}

BN_ON_BOTH_ENGINES(StampaDDTTest);

} // namespace
} // namespace bn::test
