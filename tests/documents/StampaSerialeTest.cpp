// Invoices and tax receipts as text on the serial receipt printers, byte for
// byte against golden files, through a recording port control.
#include "tests/documents/DocumentiFixture.h"

#include "documents/StampaSeriale.h"
#include "documents/frmStampaDocumento.h"

#include "base/RuntimeError.h"

#include "tests/register/RegisterFakes.h"

namespace bn::test {
namespace {

// Each test hands a FakeSerialControl to a print form, prints, then reads what the fake recorded:
// inviati holds the bytes sent, passi the steps taken on the port. No real port or visible window
// is needed.
class StampaSerialeTest : public DocumentiTest {
protected:
    void SetUp() override {
        DocumentiTest::SetUp();
        // A skip or fatal failure in the base SetUp only leaves that method, so this one has to
        // stop by itself before it runs SQL on a database that may not be there.
        if (IsSkipped() || HasFatalFailure()) return;
        // Departments on the rows, so that the rates show.
        exec(QStringLiteral("UPDATE MOVIMENTI_RIGHE SET RV_REPARTO=2 WHERE RV_ID=? AND RV_RIGA=2"), {fattura});
        exec(QStringLiteral("UPDATE MOVIMENTI_RIGHE SET RV_REPARTO=1 WHERE RV_ID=? AND RV_RIGA IN (1, 6)"), {fattura});
        // These are starting values. A test that needs another height or row order overwrites the
        // setting before it prints.
        impostazione("AltezzaRicevutaFiscale", "16");
        impostazione("OrdinaRicevuta", "0");
    }
    static void impostazione(const char* chiave, const char* valore) {
        SaveSetting(kAppBanconova, QStringLiteral("RDC"), QString::fromLatin1(chiave), QString::fromLatin1(valore));
    }
    // The form takes over the control, so the raw pointer is good only while the form keeps it.
    // Tests read it before the form goes out of scope.
    FakeSerialControl* porta(frmStampaFattura& w) {
        auto p = std::make_unique<FakeSerialControl>();
        FakeSerialControl* raw = p.get();
        w.setMSComm(std::move(p));
        return raw;
    }
    FakeSerialControl* porta(frmStampaRicevutaFiscale& w) {
        auto p = std::make_unique<FakeSerialControl>();
        FakeSerialControl* raw = p.get();
        w.setMSComm(std::move(p));
        return raw;
    }
    void confronta(const QByteArray& bytes, const QString& golden) {
        // The writing step comes before the reading, so a golden file rewritten in this run is the
        // one compared.
        scriviGoldenSeRichiesto(golden, bytes);
        EXPECT_EQ(bytes, leggiGolden(golden));
    }
};

TEST_P(StampaSerialeTest, AnInvoiceOfTwoPagesIsItsGoldenBytes) {
    // Three rows to a page split the sale's four printed rows into 3 and 1, hence two pages.
    impostazione("AltezzaRicevutaFiscale", "3");
    frmStampaFattura w;
    w.Conn = &conn();
    w.CommPort = 5;
    FakeSerialControl* p = porta(w);
    w.StampaFatturaFiscale(fattura, 1, true);
    confronta(p->inviati, QStringLiteral("fattura_seriale.txt"));
    // Both pages go out under a single opening of the port, and the port is given back as the last
    // step.
    EXPECT_EQ(p->passi.filter(QStringLiteral("open")).size(), 1);
    EXPECT_EQ(p->passi.last(), "close");
    EXPECT_TRUE(p->passi.contains(QStringLiteral("Settings=19200,n,8,1")));
    EXPECT_TRUE(p->passi.contains(QStringLiteral("CommPort=5")));
    EXPECT_FALSE(w.isVisible());
}

TEST_P(StampaSerialeTest, ATaxReceiptInDepartmentOrderIsItsGoldenBytes) {
    // Rows 1 and 6 are in department 1 and row 2 in department 2, so department order differs from
    // row order and the golden file can tell the two apart.
    impostazione("OrdinaRicevuta", "1");
    frmStampaRicevutaFiscale w;
    w.Conn = &conn();
    w.CommPort = 2;
    FakeSerialControl* p = porta(w);
    w.StampaRicevuta(fattura, 2, true);
    confronta(p->inviati, QStringLiteral("ricevuta_seriale.txt"));
    // Each copy ends with its cut; the job once.
    EXPECT_EQ(p->inviati.count("\x1dVA\r\n"), 2);
    EXPECT_TRUE(p->inviati.endsWith("\x1d\xf8"));
}

TEST_P(StampaSerialeTest, EveryRowPrintsOnceAndTheTotalsOnTheLastPage) {
    // The height is text because settings are stored as text, which lets a case hold "0.5" or
    // "abc".
    struct Caso {
        const char* nome;
        const char* altezza;
        bool soloSubtotale; // the sale keeps only its subtotal row
        int pagine;
    };
    // The sale has four printed rows: height 3 gives 3 + 1, two pages, and height 1 gives four. A
    // height without one whole row (0, 0.5, not a number) puts everything on one page.
    const std::vector<Caso> casi = {
        {"una pagina", "16", false, 1},
        {"righe quante la pagina", "4", false, 1},
        {"una riga in piu", "3", false, 2},
        {"una riga per pagina", "1", false, 4},
        {"pagina che non tiene righe", "0", false, 1},
        {"meno di una riga", "0.5", false, 1},
        {"altezza non numerica", "abc", false, 1},
        // Last: the rows it deletes stay deleted.
        {"solo un subtotale", "16", true, 0},
    };
    // Each text is the first 15 characters of a description, as the paper shows it: the heading
    // starts "q.ta" after 16.
    const std::vector<QByteArray> righe = {"Viti 8 mm rosso", "Chiodi sfusi  t", "Consegna in can", "Posa in opera s"};
    for (const Caso& c : casi) {
        SCOPED_TRACE(c.nome);
        impostazione("AltezzaRicevutaFiscale", c.altezza);
        if (c.soloSubtotale) exec(QStringLiteral("DELETE FROM MOVIMENTI_RIGHE WHERE RV_ID=? AND RV_RIGA<>5"), {fattura});
        frmStampaRicevutaFiscale w;
        w.Conn = &conn();
        w.CommPort = 2;
        FakeSerialControl* p = porta(w);
        w.StampaRicevuta(fattura, 1, true);
        const QByteArray& b = p->inviati;
        EXPECT_EQ(b.count("descrizione     q.ta"), c.pagine);
        EXPECT_EQ(b.count("TOTALE    142,78"), c.pagine > 0 ? 1 : 0);
        // The continuation mark stands on every page but the last: 4 pages give 3 marks. The max
        // keeps the case of no pages at 0 instead of -1.
        EXPECT_EQ(b.count("CONTINUA ------>"), std::max(c.pagine - 1, 0));
        EXPECT_EQ(b.count("Bottega Rossi"), c.pagine);
        EXPECT_FALSE(b.contains("Altro negozio"));
        for (const QByteArray& r : righe)
            EXPECT_EQ(b.count(r), c.soloSubtotale ? 0 : 1) << r.constData();
        // With nothing to list the copy is its cut and line end alone.
        if (c.pagine == 0) {
            EXPECT_EQ(b, QByteArray("\x1dVA\r\n\x1d\xf8"));
        }
    }
}

TEST_P(StampaSerialeTest, AnUnknownSaleTouchesNoPort) {
    frmStampaRicevutaFiscale w;
    w.Conn = &conn();
    w.CommPort = 2;
    FakeSerialControl* p = porta(w);
    w.StampaRicevuta(999999, 2, true);
    // Not even a setting of the port is recorded, so the sale is looked up before the port is
    // touched, whatever the number of copies.
    EXPECT_TRUE(p->passi.isEmpty());
    EXPECT_FALSE(w.isVisible());
}

TEST_P(StampaSerialeTest, APortThatIsNotThereReachesTheCaller) {
    frmStampaFattura w;
    w.Conn = &conn();
    w.CommPort = 9;
    FakeSerialControl* p = porta(w);
    // The fake now behaves as if port 9 did not exist. The error must leave the form as an
    // exception, with no byte sent before it.
    p->portaEsiste = false;
    EXPECT_THROW(w.StampaFatturaFiscale(fattura, 2, true), RuntimeError);
    EXPECT_TRUE(p->inviati.isEmpty());
}

// A TEST_P suite runs only once it is instantiated; this line gives it the database engines.
BN_ON_BOTH_ENGINES(StampaSerialeTest);

} // namespace
} // namespace bn::test
