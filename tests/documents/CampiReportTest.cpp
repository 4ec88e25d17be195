// The report fields of invoices and credit notes as the control receives
// them, on the shipped definitions.
#include "tests/documents/DocumentiFixture.h"

#include "base/RuntimeError.h"

namespace bn::test {
namespace {

class CampiReportTest : public DocumentiTest {};

TEST_P(CampiReportTest, AnInvoiceHandsOverTheFieldsOfItsGoldenTable) {
    CampiFattura campi;
    prepara(campi, fattura, true);
    campi.taxFree = campi.record.flag(QStringLiteral("CF_TAXFREE"));
    campi.passaporto = campi.record.testo(QStringLiteral("CF_CODFISC"));
    const QStringList campiRun = campiStampati(campi, QStringLiteral("fattsco.mod"));
    const QByteArray testo = campiRun.join(QLatin1Char('\n')).toUtf8() + '\n';
    scriviGoldenSeRichiesto(QStringLiteral("fattura_campi.txt"), testo);
    EXPECT_EQ(testo, leggiGolden(QStringLiteral("fattura_campi.txt")));
    EXPECT_EQ(pagine, 1);

    // A reprint starts again from row 1 and page 1 with the same values.
    EXPECT_EQ(campiStampati(campi, QStringLiteral("fattsco.mod")), campiRun);
}

TEST_P(CampiReportTest, ACreditNoteHandsOverTheFieldsOfItsGoldenTable) {
    CampiNotaCredito campi;
    prepara(campi, notaCredito, false);
    const QByteArray testo =
        campiStampati(campi, QStringLiteral("notacredito.mod")).join(QLatin1Char('\n')).toUtf8() + '\n';
    scriviGoldenSeRichiesto(QStringLiteral("notacredito_campi.txt"), testo);
    EXPECT_EQ(testo, leggiGolden(QStringLiteral("notacredito_campi.txt")));
}

// The value of one field among those handed over.
QString valore(const QStringList& righe, const QString& evento, const QString& campo) {
    const QString prefisso = evento + QLatin1Char(' ') + campo + QLatin1Char('=');
    for (const QString& r : righe)
        if (r.startsWith(prefisso)) return r.mid(prefisso.size());
    return QStringLiteral("<non inviato>");
}

TEST_P(CampiReportTest, TheCustomerAndReceiptLinesFollowTheDocument) {
    struct Caso {
        const char* nome;
        QVariant piva, codFisc;
        bool taxFree;
        int scontrino;
        const char* senzaScontrino;
        QString partiva, piva_, cf, numsco;
    };
    const std::vector<Caso> casi = {
        {"uguali", "01234567890", "01234567890", false, 0, "0", "P.IVA / C.F.: 01234567890", "01234567890",
         "01234567890", "riepilogativa dei documenti indicati"},
        // A private person with a tax code alone, a company without one.
        {"solo codice fiscale", QVariant(), "RSSMRA80A01A944X", false, 0, "1", "P.IVA / C.F.: RSSMRA80A01A944X", "",
         "RSSMRA80A01A944X", ""},
        {"solo partita IVA", "03456789012", QVariant(), false, 0, "1", "P.IVA / C.F.: 03456789012", "03456789012", "",
         ""},
        {"diversi", "03456789012", "RSSMRA80A01A944X", false, 0, "1", "P.IVA / C.F.: 03456789012/RSSMRA80A01A944X",
         "03456789012", "RSSMRA80A01A944X", ""},
        {"nessuno", "", QVariant(), false, 7, "0", "P.IVA / C.F.: ", "", "", "Scontrino associato: 7"},
        {"tax free", "", "YA1234567", true, -1, "2abc", "PASSAPORTO: YA1234567", "<non inviato>", "<non inviato>",
         ""},
    };
    for (const Caso& c : casi) {
        SCOPED_TRACE(c.nome);
        exec(QStringLiteral("UPDATE MOVIMENTI_TESTATE SET TV_CF_PIVA=?, TV_SC_ASS=? WHERE TV_ID=?"),
             {c.piva, c.scontrino, fattura});
        exec(QStringLiteral("UPDATE CLIFOR SET CF_CODFISC=?, CF_TAXFREE=? WHERE CF_CODICE='C0001'"),
             {c.codFisc, c.taxFree ? 1 : 0});
        SaveSetting(kAppBanconova, QStringLiteral("RDC"), QStringLiteral("FatturaSenzaScontrino"),
                    QString::fromUtf8(c.senzaScontrino));
        CampiFattura campi;
        prepara(campi, fattura, true);
        campi.taxFree = campi.record.flag(QStringLiteral("CF_TAXFREE"));
        campi.passaporto = campi.record.testo(QStringLiteral("CF_CODFISC"));
        const QStringList r = campiStampati(campi, QStringLiteral("fattsco.mod"));
        EXPECT_EQ(valore(r, "start", "PARTIVA"), c.partiva);
        EXPECT_EQ(valore(r, "start", "PIVA"), c.piva_);
        EXPECT_EQ(valore(r, "start", "CF"), c.cf);
        EXPECT_EQ(valore(r, "start", "NUMSCO"), c.numsco);
    }
}

TEST_P(CampiReportTest, TheCompanyFieldsAreThisStoresRow) {
    CampiNotaCredito campi;
    prepara(campi, notaCredito, false);
    gCodPV = QStringLiteral("ALTRO");
    QStringList r = campiStampati(campi, QStringLiteral("notacredito.mod"));
    EXPECT_EQ(valore(r, "start", "RAGIONESOCIALEAZIENDA"), "Altro negozio s.r.l.");
    gCodPV = kNegozio;
    r = campiStampati(campi, QStringLiteral("notacredito.mod"));
    EXPECT_EQ(valore(r, "start", "RAGIONESOCIALEAZIENDA"), "Bottega Rossi s.n.c.");
    // No store row: the company fields stay unsent, the rest goes on.
    gCodPV = QStringLiteral("NESSUNO");
    r = campiStampati(campi, QStringLiteral("notacredito.mod"));
    EXPECT_EQ(valore(r, "start", "RAGIONESOCIALEAZIENDA"), "<non inviato>");
    EXPECT_EQ(valore(r, "start", "RAGSOC"), "Verdi Costruzioni s.r.l.");
}

TEST_P(CampiReportTest, DocumentsWithoutRowsOrWithOneRowEndTheBodyAtOnce) {
    for (int righe : {0, 1}) {
        SCOPED_TRACE(righe);
        CampiFattura campi;
        prepara(campi, fattura, true);
        campi.righe.resize(static_cast<size_t>(righe));
        const QStringList r = campiStampati(campi, QStringLiteral("fattsco.mod"));
        EXPECT_EQ(r.filter(QRegularExpression(QStringLiteral("^line "))).size(), righe * 8);
        EXPECT_EQ(valore(r, "lasttail", "TOTFAT"), "142,78");
        EXPECT_EQ(campi.rigaCorrente, righe + 1);
    }
}

TEST_P(CampiReportTest, ALongInvoiceNumbersItsPagesAndTotalsOnce) {
    CampiFattura campi;
    prepara(campi, fattura, true);
    const RigheStampa sei = campi.righe;
    while (campi.righe.size() < 60)
        campi.righe.insert(campi.righe.end(), sei.begin(), sei.end());
    const QStringList r = campiStampati(campi, QStringLiteral("fattsco.mod"));
    ASSERT_GE(pagine, 2);
    QStringList numeri;
    for (int p = 1; p <= pagine; ++p)
        numeri << QStringLiteral("header PAGINA=%1").arg(p);
    EXPECT_EQ(r.filter(QStringLiteral("header ")), numeri);
    EXPECT_EQ(r.filter(QStringLiteral("line CODART=")).size(), 60);
    EXPECT_EQ(r.filter(QStringLiteral("lasttail TOTFAT=")).size(), 1);
}

TEST_P(CampiReportTest, TheCreditNoteVatSlotZeroShowsEachFigureThatIsThere) {
    // A VAT-exempt slot: gross total, no VAT amount, rate 0; in slot 0 and
    // in slot 1.
    exec(QStringLiteral("UPDATE MOVIMENTI_TESTATE SET TV_TOTAL0=-50, TV_TOTIVA0=0, TV_ALIVA0=0, TV_TOTAL1=-50, "
                        "TV_TOTIVA1=0, TV_ALIVA1=0 WHERE TV_ID=?"),
         {notaCredito});
    CampiNotaCredito campi;
    prepara(campi, notaCredito, false);
    const QStringList r = campiStampati(campi, QStringLiteral("notacredito.mod"));
    EXPECT_EQ(valore(r, "lasttail", "IMPONIBILE0"), "50,00");
    EXPECT_EQ(valore(r, "lasttail", "IMPOSTA0"), "");
    EXPECT_EQ(valore(r, "lasttail", "ALIVA0"), "");
    EXPECT_EQ(valore(r, "lasttail", "IMPONIBILE1"), "50,00");
    EXPECT_EQ(valore(r, "lasttail", "IMPOSTA1"), "0,00");
    EXPECT_EQ(valore(r, "lasttail", "ALIVA1"), "0");
    EXPECT_EQ(valore(r, "lasttail", "IMPONIBILE2"), "");
}

TEST_P(CampiReportTest, ANullDocumentNumberEndsTheRun) {
    exec(QStringLiteral("UPDATE MOVIMENTI_TESTATE SET TV_NUMDOC=NULL WHERE TV_ID=?"), {fattura});
    CampiFattura campi;
    prepara(campi, fattura, true);
    EXPECT_THROW(campiStampati(campi, QStringLiteral("fattsco.mod")), RuntimeError);
}

TEST_P(CampiReportTest, AFailedRowsQueryLeavesNoOtherDocumentsRows) {
    CampiFattura campi;
    prepara(campi, fattura, true);
    ASSERT_FALSE(campi.righe.empty());
    msgs.answerAll(1);
    exec(QStringLiteral("DROP TABLE SPEC2"));
    EXPECT_FALSE(CaricaRigheDocumento(conn(), kNegozio, notaCredito, campi.righe));
    EXPECT_TRUE(campi.righe.empty());
}

BN_ON_BOTH_ENGINES(CampiReportTest);

} // namespace
} // namespace bn::test
