// An invoice saved at the till, end to end, with the services start-up
// installs: the sales screen in invoice mode paid from a payment key, the
// e-invoice file (checked against the schema) and the printed invoice (a
// PDF read back as text) agree on number, date, total and VAT lines.
#include "app/StartupServices.h"
#include "components/vistora/frmReport.h"
#include "core/ModelliStampa.h"
#include "core/ProgramState.h"
#include "core/SettingsStore.h"
#include "core/StampeDocumenti.h"
#include "documents/InstallaStampe.h"
#include "sales/DopoSalvataggio.h"
#include "sales/frmVendita.h"
#include "sales/salva/Stadi.h"
#include "tests/einvoice/emissione/SupportoEmissione.h"
#include "tests/support/TestProcesses.h"
#include "widgets/stMultiButton.h"

#include <QDir>
#include <QLabel>
#include <QLineEdit>
#include <QPrinter>
#include <QRegularExpression>
#include <QTest>
#include <QTreeWidget>

namespace bn::fe::test {
namespace {

QString elemento(const QString& xml, const QString& nome, qsizetype da = 0) {
    const QRegularExpression re(QStringLiteral("<%1>([^<]*)</%1>").arg(nome));
    return re.match(xml, da).captured(1);
}

// "120.78" as the print writes it, "120,78".
QString virgola(QString importo) {
    return importo.replace(QLatin1Char('.'), QLatin1Char(','));
}

class FatturaAllaCassaTest : public EmissioneTest {
protected:
    void SetUp() override {
        EmissioneTest::SetUp();
        if (IsSkipped() || HasFatalFailure()) return;
        m_connessione = gConnectionString;
        gConnectionString = tdb().connectionString();
        gFormatoValuta = QStringLiteral("#,##0.00");
        gMessaggioInCorso.clear();
        gRistorazione = false;
        gNumeroRDC = 1;
        SaveSetting(QStringLiteral("Banconova"), QStringLiteral("RDC"), QStringLiteral("Stato"),
                    QStringLiteral("0"));
        exec("INSERT INTO NEGOZI (CODPV, RAGIONESOCIALE, Indirizzo, CAP, CITTA, PARTITAIVA) VALUES "
             "(?,?,?,?,?,?)",
             {bn::test::kNegozio, "Bottega Verdi srl", "Via Roma 1", "20100", "Milano", "01234567890"});
        exec("DELETE FROM RDC_REPARTI");
        exec("INSERT INTO RDC_REPARTI (RP_ID, RP_DESCRIZIONE, RP_CODIVA, RP_ALIVA, RP_REPRDC) VALUES "
             "(0, 'ALIMENTARI', 10, 10, 4), (2, 'CASALINGHI', 22, 22, 7)");
        articolo("A1", "Pasta di semola", "2.40", 0, 10);
        articolo("A2", "Pentola inox", "12.50", 2, 22);
        articolo("A3", "Mestolo", "3.90", 2, 22);
        cliente(Cliente{.codice = QStringLiteral("C0001")});
        // Start-up's services: the save's e-invoice check, the issuing after
        // the save and the document prints; the dialogs stay the test's.
        registraAreeDelProgramma();
        InstallaStampeDocumenti();
        auto f = std::make_unique<FinestreFinte>();
        fin = f.get();
        setFinestreFE(std::move(f));
        InstallaModelliStampa(gDataPath);
        pdf = gDataPath + QStringLiteral("fattura.pdf");
        vistora::setPrinterHooks({[] { return QStringList{QStringLiteral("Ufficio")}; },
                                  [] { return QStringLiteral("Ufficio"); },
                                  [this](QPrinter& p, const QString&) {
                                      QFile::remove(pdf);
                                      p.setOutputFormat(QPrinter::PdfFormat);
                                      p.setOutputFileName(pdf);
                                  }});
    }
    void TearDown() override {
        finestra.reset();
        vistora::setPrinterHooks({});
        delete vistora::frmReport::current();
        setCheckDatiFE(nullptr);
        serviziDopoSalvataggio() = {};
        stampeDocumenti() = {};
        gConnectionString = m_connessione;
        gMessaggioInCorso.clear();
        EmissioneTest::TearDown();
    }

    void articolo(const char* codice, const char* descrizione, const char* prezzo, int reparto, int iva) {
        exec("INSERT INTO ARTICOLI (AR_CODICE, AR_BARCODE, AR_DESCRIZIONE, AR_DESBREVE, AR_PREZZO, "
             "AR_REPARTO, "
             "AR_CODIVA, AR_UDM_VEN) VALUES (?,'',?,?,?,?,?,'pz')",
             {codice, descrizione, QString(descrizione).left(8),
              QVariant::fromValue(Currency::fromDecimalText(prezzo)), reparto, iva});
    }

    frmVendita& apri() {
        finestra = std::make_unique<frmVendita>();
        finestra->resize(800, 544);
        finestra->show();
        return *finestra;
    }

    std::unique_ptr<frmVendita> finestra;
    QString pdf;

private:
    QString m_connessione;
};

TEST_P(FatturaAllaCassaTest, TheFileAndThePrintedInvoiceAgree) {
    frmVendita& w = apri();
    w.findChild<stMultiButton*>("cmdFattura")->click();
    // Choosing from the customer list belongs to the customer strip; the
    // sale takes the customer as that choice leaves it.
    w.vendita().impostaCliente({.scelto = true, .chiave = bn::test::kNegozio + QStringLiteral("|C0001")});
    for (const char* codice : {"A1", "A1", "A1", "A2", "A3"}) {
        QTest::keyClicks(w.txInput, codice);
        QTest::keyClick(w.txInput, Qt::Key_Return);
    }
    ASSERT_EQ(w.lbTotale->text(), "23,60");
    msgs.expect(QStringLiteral("Creato documento elettronico in "), 1);
    QTest::keyClicks(w.txInput, "50");
    w.findChild<stMultiButton*>("stTot_1")->click();

    // Stored once as an invoice, its e-invoice recorded, the screen reset.
    const QStringList testata = rows(
        "SELECT TV_ID, TV_NUMDOC, COALESCE(TV_LETDOC,''), TV_DATDOC, TV_NOMEFATELE FROM MOVIMENTI_TESTATE "
        "WHERE TV_TIPODOC='F'");
    ASSERT_EQ(testata.size(), 1) << testata.join('\n').toStdString();
    const QStringList t = testata[0].split(QLatin1Char('|'));
    EXPECT_EQ(w.LV->topLevelItemCount(), 0);
    EXPECT_EQ(w.lbResto->text(), "26,40");
    EXPECT_TRUE(fin->dialogo.mostrati.isEmpty()) << fin->dialogo.mostrati.join('\n').toStdString();

    // The file: the one the document records, accepted by the schema.
    const QString cartella = gDataPath + QStringLiteral("DOCUMENTIELETTRONICI/");
    const QStringList file = QDir(cartella).entryList({QStringLiteral("*.xml")});
    ASSERT_EQ(file.size(), 1);
    EXPECT_EQ(file[0], t[4] + QStringLiteral(".xml"));
    int esito = -1;
    const QString validazione = bn::test::runProgram(QStringLiteral("xmllint"),
                                                     {QStringLiteral("--nonet"), QStringLiteral("--noout"),
                                                      QStringLiteral("--schema"),
                                                      QStringLiteral(BN_EINVOICE_SCHEMA), cartella + file[0]},
                                                     &esito);
    EXPECT_EQ(esito, 0) << validazione.toStdString();
    QFile f(cartella + file[0]);
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    const QString xml = QString::fromUtf8(f.readAll());

    // The print: the invoice report to PDF, read back as text.
    ASSERT_TRUE(QFile::exists(pdf));
    const QString stampa = bn::test::runProgram(QStringLiteral("pdftotext"),
                                                {QStringLiteral("-layout"), pdf, QStringLiteral("-")});
    if (qEnvironmentVariableIsSet("BN_DOCUMENTS_PNG"))
        bn::test::runProgram(QStringLiteral("pdftoppm"),
                             {QStringLiteral("-png"), QStringLiteral("-r"), QStringLiteral("80"), pdf,
                              qEnvironmentVariable("BN_DOCUMENTS_PNG") + "/fattura-cassa"});
    const auto stampato = [&](const QString& testo) {
        EXPECT_TRUE(stampa.contains(testo)) << testo.toStdString() << " not in the print:\n"
                                            << stampa.toStdString();
    };

    // Number (with the series when there is one) and date.
    const QString numero = t[2].isEmpty() ? t[1] : t[1] + QLatin1Char('/') + t[2];
    EXPECT_EQ(elemento(xml, QStringLiteral("Numero")), numero);
    const QDate data = QDateTime::fromString(t[3].left(19), Qt::ISODate).date();
    ASSERT_TRUE(data.isValid()) << t[3].toStdString();
    EXPECT_EQ(elemento(xml, QStringLiteral("Data")), data.toString(Qt::ISODate));
    stampato(data.toString(QStringLiteral("dd/MM/yyyy")));
    stampato(t[1] + QLatin1Char('/') + QString::number(data.year()));
    // The total, and each rate's taxable amount and tax, in both.
    EXPECT_EQ(elemento(xml, QStringLiteral("ImportoTotaleDocumento")), QStringLiteral("23.60"));
    stampato(QStringLiteral("23,60"));
    QStringList riepiloghi;
    for (qsizetype da = xml.indexOf(QStringLiteral("<DatiRiepilogo>")); da >= 0;
         da = xml.indexOf(QStringLiteral("<DatiRiepilogo>"), da + 1)) {
        const QString aliquota = elemento(xml, QStringLiteral("AliquotaIVA"), da);
        const QString imponibile = elemento(xml, QStringLiteral("ImponibileImporto"), da);
        const QString imposta = elemento(xml, QStringLiteral("Imposta"), da);
        riepiloghi << aliquota + QLatin1Char('|') + imponibile + QLatin1Char('|') + imposta;
        stampato(virgola(imponibile));
        stampato(virgola(imposta));
    }
    // 16,40 at 22% and 7,20 at 10%, VAT included.
    riepiloghi.sort();
    EXPECT_EQ(riepiloghi, QStringList({"10.00|6.55|0.65", "22.00|13.44|2.96"}));
}

BN_ON_BOTH_ENGINES(FatturaAllaCassaTest);

// The three invoices at the till, each through the screen's keys:
// what is stored, and the file, whose lines and summaries agree.
class FattureDiCassaTest : public FatturaAllaCassaTest {
protected:
    void SetUp() override {
        FatturaAllaCassaTest::SetUp();
        if (IsSkipped() || HasFatalFailure()) return;
        exec("INSERT INTO RDC_REPARTI (RP_ID, RP_DESCRIZIONE, RP_CODIVA, RP_ALIVA, RP_REPRDC) VALUES "
             "(4, 'ORTOFRUTTA', 4, 4, 5), (7, 'SERVIZI ESENTI', 90, 0, 8)");
        articolo("CORSO", "Corso di cucina", "35.00", 7, 90);
        articolo("CAFFE", "Caffe macinato", "3.29", 2, 22);
        // Its own VAT code differs from its department's.
        articolo("MESTOLO", "Mestolo in legno", "2.50", 4, 10);
        exec("INSERT INTO BUONIPASTO (BP_CODICE, BP_DESCRIZIONE, BP_IMPORTO, BP_SCONTO, BP_ORDINE) VALUES "
             "(1, 'TICKET 3,29', 3.29, 0, 1)");
    }

    // The screen in invoice mode for C0001 with these articles typed.
    frmVendita& fattura(std::initializer_list<const char*> codici) {
        frmVendita& w = apri();
        w.findChild<stMultiButton*>("cmdFattura")->click();
        w.vendita().impostaCliente({.scelto = true, .chiave = bn::test::kNegozio + QStringLiteral("|C0001")});
        for (const char* codice : codici) {
            QTest::keyClicks(w.txInput, codice);
            QTest::keyClick(w.txInput, Qt::Key_Return);
        }
        return w;
    }
    void paga(frmVendita& w, const char* importo) {
        QTest::keyClicks(w.txInput, importo);
        w.findChild<stMultiButton*>("stTot_1")->click();
    }
    int numeroFatture() { return scalar("SELECT COALESCE(MAX(NUMFAT), 0) FROM NUMERATORI").toInt(); }
    QString cartella() const { return gDataPath + QStringLiteral("DOCUMENTIELETTRONICI/"); }
    // The one file written, validated by the schema.
    QString file() {
        const QStringList nomi = QDir(cartella()).entryList({QStringLiteral("*.xml")});
        if (nomi.size() != 1) {
            ADD_FAILURE() << nomi.join(' ').toStdString();
            return {};
        }
        int esito = -1;
        const QString validazione = bn::test::runProgram(
            QStringLiteral("xmllint"),
            {QStringLiteral("--nonet"), QStringLiteral("--noout"), QStringLiteral("--schema"),
             QStringLiteral(BN_EINVOICE_SCHEMA), cartella() + nomi[0]},
            &esito);
        EXPECT_EQ(esito, 0) << validazione.toStdString();
        QFile f(cartella() + nomi[0]);
        return f.open(QIODevice::ReadOnly) ? QString::fromUtf8(f.readAll()) : QString();
    }
    // Each element of a block as "field=value|..." in document order.
    static QStringList blocchi(const QString& xml, const QString& blocco, const QStringList& campi) {
        QStringList out;
        for (qsizetype da = xml.indexOf(QLatin1Char('<') + blocco + QLatin1Char('>')); da >= 0;
             da = xml.indexOf(QLatin1Char('<') + blocco + QLatin1Char('>'), da + 1)) {
            const qsizetype fine = xml.indexOf(QStringLiteral("</") + blocco + QLatin1Char('>'), da);
            const QString testo = xml.mid(da, fine - da);
            QStringList v;
            for (const QString& c : campi) v << elemento(testo, c);
            out << v.join(QLatin1Char('|'));
        }
        return out;
    }
};

// A meal voucher has no FatturaPA payment mode: the invoice is refused
// before it takes a number, nothing is stored and the sale stays.
TEST_P(FattureDiCassaTest, AMealVoucherOnAnInvoiceIsRefusedBeforeItsNumber) {
    frmVendita& w = fattura({"CAFFE"});
    const int prima = numeroFatture();
    msgs.expect(QStringLiteral("buono pasto TICKET 3,29"), 1);
    w.findChild<stMultiButton*>("stTot_6")->click();
    w.findChild<stMultiButton*>("cmdBuonoPasto_0")->click();
    EXPECT_EQ(count("SELECT COUNT(*) FROM MOVIMENTI_TESTATE"), 0);
    EXPECT_EQ(count("SELECT COUNT(*) FROM CASSA"), 0);
    EXPECT_EQ(numeroFatture(), prima);
    EXPECT_TRUE(QDir(cartella()).entryList({QStringLiteral("*.xml")}).isEmpty());
    EXPECT_EQ(w.LV->topLevelItemCount(), 1);
}

// A gift keeps its row's department and rate: its line takes the pot off at
// 22 %, whose summary sums to nothing, beside the exempt course.
TEST_P(FattureDiCassaTest, AGiftIsALineOfItsOwnAndEveryRateHasItsSummary) {
    frmVendita& w = fattura({"A2"});
    w.findChild<stMultiButton*>("cmdOmaggio")->click();
    QTest::keyClicks(w.txInput, "CORSO");
    QTest::keyClick(w.txInput, Qt::Key_Return);
    ASSERT_EQ(w.lbTotale->text(), "35,00");
    msgs.expect(QStringLiteral("Creato documento elettronico in "), 1);
    paga(w, "35");
    const QString xml = file();
    const QStringList campiLinea{"TipoCessionePrestazione", "Quantita", "PrezzoTotale", "AliquotaIVA", "Natura"};
    EXPECT_EQ(blocchi(xml, QStringLiteral("DettaglioLinee"), campiLinea),
              QStringList({"|1.000|10.2459|22.00|", "AB|1.000|-10.2459|22.00|", "|1.000|35.0000|0.00|N4"}));
    EXPECT_EQ(blocchi(xml, QStringLiteral("DatiRiepilogo"), {"AliquotaIVA", "Natura", "ImponibileImporto", "Imposta"}),
              QStringList({"0.00|N4|35.00|0.00", "22.00||0.00|0.00"}));
}

// An article whose VAT code is not its department's sells at the
// department's rate, the register's: the stored row, the summary and the
// file carry one rate.
TEST_P(FattureDiCassaTest, ARowCarriesItsDepartmentsRateEverywhere) {
    frmVendita& w = fattura({"MESTOLO"});
    msgs.expect(QStringLiteral("Creato documento elettronico in "), 1);
    paga(w, "2,50");
    EXPECT_EQ(rows("SELECT RV_CODART, RV_REPARTO, RV_CODIVA FROM MOVIMENTI_RIGHE"), QStringList{"MESTOLO|4|4"});
    EXPECT_EQ(rows("SELECT TV_CODIVA0, TV_CODIVA1 FROM MOVIMENTI_TESTATE"), QStringList{"4|<null>"});
    const QString xml = file();
    EXPECT_EQ(blocchi(xml, QStringLiteral("DettaglioLinee"), {"PrezzoTotale", "AliquotaIVA"}),
              QStringList{"2.4038|4.00"});
    EXPECT_EQ(blocchi(xml, QStringLiteral("DatiRiepilogo"), {"AliquotaIVA", "ImponibileImporto", "Imposta"}),
              QStringList{"4.00|2.40|0.10"});
}

// An invoice to a split-payment customer, paid by card: the file totals the
// goods with their VAT, shows that VAT as split payment ("S") and asks to be
// paid the goods without it, what the customer paid; the stored invoice
// holds the same total.
TEST_P(FattureDiCassaTest, ASplitPaymentInvoiceTotalsItsVatAndIsPaidWithout) {
    exec("UPDATE CLIFOR SET CF_ESIGIVA='S'");
    frmVendita& w = apri();
    w.findChild<stMultiButton*>("cmdFattura")->click();
    w.vendita().impostaCliente(
        {.scelto = true, .chiave = bn::test::kNegozio + QStringLiteral("|C0001"), .esigibilitaIva = "S"});
    for (const char* codice : {"A2", "A1"}) {
        QTest::keyClicks(w.txInput, codice);
        QTest::keyClick(w.txInput, Qt::Key_Return);
    }
    // 12,50 at 22 % holds 2,25 of VAT, 2,40 at 10 % 0,22.
    ASSERT_EQ(w.lbTotale->text(), "12,43");
    msgs.expect(QStringLiteral("Creato documento elettronico in "), 1);
    paga(w, "12,43");
    EXPECT_EQ(rows("SELECT TV_TOTALEDOCUMENTO, TV_ESIGIVA FROM MOVIMENTI_TESTATE"), QStringList{"14.9|S"});
    EXPECT_EQ(rows("SELECT CA_IMPORTO FROM CASSA"), QStringList{"12.43"});
    const QString xml = file();
    EXPECT_EQ(elemento(xml, QStringLiteral("ImportoTotaleDocumento")), QStringLiteral("14.90"));
    EXPECT_EQ(blocchi(xml, QStringLiteral("DatiRiepilogo"),
                      {"AliquotaIVA", "ImponibileImporto", "Imposta", "EsigibilitaIVA"}),
              QStringList({"10.00|2.18|0.22|S", "22.00|10.25|2.25|S"}));
    EXPECT_EQ(blocchi(xml, QStringLiteral("DettaglioPagamento"), {"ImportoPagamento"}), QStringList{"12.43"});
    // The printed invoice says the VAT is the customer's to pay.
    ASSERT_TRUE(QFile::exists(pdf));
    const QString stampa =
        bn::test::runProgram(QStringLiteral("pdftotext"), {QStringLiteral("-layout"), pdf, QStringLiteral("-")});
    EXPECT_TRUE(stampa.simplified().contains(QStringLiteral("Scissione dei pagamenti"))) << stampa.toStdString();
}

// A customer whose data the file cannot carry stops the invoice before its
// number, the cashier told which field; nothing is stored and the sale stays.
TEST_P(FattureDiCassaTest, ACustomerTheFileCannotCarryStopsTheInvoiceBeforeItsNumber) {
    const struct {
        const char* nome;
        const char* modifica;
        const char* campo;
    } casi[] = {
        {"a British postcode", "UPDATE CLIFOR SET CF_CAP='SW1A2AA', CF_NAZIONE='GB'", "Cap"},
        {"a foreign private person with no identifier",
         "UPDATE CLIFOR SET CF_SESSO='F', CF_CF_PIVA='', CF_CODFISC='', CF_NAZIONE='GB'", "CodiceFiscale"},
        {"a VAT number with no country", "UPDATE CLIFOR SET CF_RESFISC=''", "IdPaese"},
        {"a name the file's letters do not hold", "UPDATE CLIFOR SET CF_COGNOME='Dvořák'", "Denominazione"},
    };
    for (const auto& c : casi) {
        SCOPED_TRACE(c.nome);
        exec("DELETE FROM CLIFOR");
        cliente(Cliente{.codice = QStringLiteral("C0001")});
        exec(QString::fromUtf8(c.modifica));
        frmVendita& w = fattura({"A2"});
        const int prima = numeroFatture();
        msgs.expect(QStringLiteral("Documento non emesso: la fattura elettronica verrebbe scartata"), 1);
        paga(w, "12,50");
        const QString detto = msgs.texts().isEmpty() ? QString() : msgs.texts().last();
        EXPECT_TRUE(detto.contains(QString::fromLatin1(c.campo))) << detto.toStdString();
        EXPECT_EQ(count("SELECT COUNT(*) FROM MOVIMENTI_TESTATE"), 0);
        EXPECT_EQ(numeroFatture(), prima);
        EXPECT_EQ(w.LV->topLevelItemCount(), 1);
    }
}

// A file that cannot be written once the invoice has its number: the
// invoice stays, and the cashier is told how to make its file.
TEST_P(FattureDiCassaTest, AnInvoiceWhoseFileFailsTellsHowToMakeIt) {
    // The folder of the files is taken by a file of that name.
    QFile ostacolo(cartella().chopped(1));
    ASSERT_TRUE(ostacolo.open(QIODevice::WriteOnly));
    ostacolo.close();
    frmVendita& w = fattura({"A2"});
    msgs.expect(QStringLiteral("nella procedura CreateXML"), 1);
    msgs.expect(QStringLiteral("Documento elettronico non creato per la fattura n. "), 1);
    paga(w, "12,50");
    EXPECT_EQ(count("SELECT COUNT(*) FROM MOVIMENTI_TESTATE WHERE TV_TIPODOC='F' AND TV_NOMEFATELE IS NULL"), 1);
    const QString detto = msgs.texts().isEmpty() ? QString() : msgs.texts().last();
    EXPECT_TRUE(detto.contains(QStringLiteral("«visual./annulla vendite»"))) << detto.toStdString();
    EXPECT_TRUE(detto.contains(QStringLiteral("«ristampa»"))) << detto.toStdString();
    QFile::remove(cartella().chopped(1));
}

BN_ON_BOTH_ENGINES(FattureDiCassaTest);


} // namespace
} // namespace bn::fe::test
