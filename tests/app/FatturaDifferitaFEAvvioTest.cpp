// The takings' deferred invoice with the services start-up installs: the
// customer's delivery notes and receipt become one electronic invoice whose
// file the official schema accepts, kind TD24 with both notes as DatiDDT.
#include "app/StartupServices.h"
#include "cash/FatturaDifferita.h"
#include "cash/RegistroCassa.h"
#include "core/StampeDocumenti.h"
#include "db/TableLocks.h"
#include "sales/salva/Stadi.h"
#include "shell/AreaRights.h"
#include "tests/einvoice/emissione/SupportoEmissione.h"
#include "tests/support/TestProcesses.h"

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QXmlStreamReader>

namespace bn::fe::test {
namespace {

using bn::test::kNegozio;

// The services, the print hooks and the operator's admin flag are globals, so the fixture keeps
// copies of them and puts them back. Its set-up fills the database, and the test body then issues
// the invoice and reads back the file, the stored name and the rows it must leave alone.
class FatturaDifferitaFEAvvioTest : public EmissioneTest {
protected:
    void SetUp() override {
        EmissioneTest::SetUp();
        // A return inside the base set-up does not stop this one, so a skipped or failed base is
        // checked here before its database is used.
        if (IsSkipped() || HasFatalFailure()) return;
        m_servizi = serviziFatturaElettronica();
        m_stampe = stampeDocumenti();
        m_admin = gOpAdmin;
        gOpAdmin = true;
        gNumeratoreFattDiff = 0;
        gLetteraleFattDiff = QString();
        // The invoice print is replaced by a function that does nothing, so issuing the invoice
        // starts no print through this hook.
        stampeDocumenti().fattura = [](db::Connection&, int32_t, bool) {};
        // The hook receives the table names in one string, separated by a bar: "A|B" is split and
        // locked as the two tables A and B.
        impostaBloccoTabelle([](db::Connection& c, const QString& t) {
            return db::BloccaTabelle(c, t.split(QLatin1Char('|')));
        });
        // The last number used is stored as E0000, which is why the file expected below is E0001.
        ScriviIniApp(QStringLiteral("LASTNUMERATORE"), QStringLiteral("E0000"), QStringLiteral("FATTURAELETTRONICA"));
        cliente(Cliente{});
        // Two delivery notes and a receipt of Rossi, and another store's note.
        documento(1, "D", 7, "2026-03-04", "NEG1", "Maglia", 100, 122, 22);
        // The one document at 10%: 50 of goods and 5 of tax make 55. The two others for the
        // invoice are at 22%, where 100 makes 122 and 50 makes 61.
        documento(2, "D", 8, "2026-03-05", "NEG1", "Pane", 50, 55, 10);
        documento(3, "S", 12, "2026-03-06", "NEG1", "Scarpe", 50, 61, 22);
        // This note has the type, number and date of note 1 and differs by store and id, so an
        // update that forgot the store would change it.
        documento(50, "D", 7, "2026-03-04", "ALTRO", "Altro", 100, 122, 22);
        // A copy of the other store's header as it stands before the invoice, compared whole at
        // the end of the test.
        m_altro = rows(QStringLiteral("SELECT * FROM MOVIMENTI_TESTATE WHERE TV_CODPV='ALTRO'"));
        // Rows inserted with explicit ids do not advance a PostgreSQL sequence, so the invoice
        // could be given an id already taken. Set to 1000, the sequence hands out 1001 next.
        if (!isSqlite()) exec(QStringLiteral("SELECT setval(pg_get_serial_sequence('movimenti_testate', 'tv_id'), 1000)"));
        // Files of an earlier run would break the check that exactly one XML file was written.
        QDir(cartella()).removeRecursively();
    }
    void TearDown() override {
        serviziFatturaElettronica() = m_servizi;
        stampeDocumenti() = m_stampe;
        impostaBloccoTabelle({});
        gOpAdmin = m_admin;
        setCheckDatiFE(nullptr);
        EmissioneTest::TearDown();
    }
    // Writes a header and its single row. codIva serves as both the tax code and the rate, and the
    // tax is the total less the goods: 122 - 100 = 22. The price on the row is the total with tax,
    // for a quantity of one.
    void documento(int id, const char* tipo, int numero, const char* data, const char* pv, const char* articolo,
                   double merce, double totale, int codIva) {
        exec(QStringLiteral("INSERT INTO MOVIMENTI_TESTATE (TV_CODPV, TV_ID, TV_TIPODOC, TV_NUMDOC, TV_DATDOC, "
                            "TV_CAUSALE, TV_CF_CODPV, TV_CLIENTE, TV_TOTMERCE, TV_TOTALEDOCUMENTO, TV_CODIVA0, "
                            "TV_ALIVA0, TV_DESIVA0, TV_TOTAL0, TV_TOTIVA0) VALUES (?,?,?,?,?,'VE',?,'C1',?,?,?,?,?,?,?)"),
             {QString::fromLatin1(pv), id, QString::fromLatin1(tipo), numero, QDateTime(QDate::fromString(QString::fromLatin1(data), Qt::ISODate), QTime(0, 0)),
              kNegozio, merce, totale, codIva, codIva, QStringLiteral("Iva %1%").arg(codIva), totale,
              totale - merce});
        exec(QStringLiteral("INSERT INTO MOVIMENTI_RIGHE (RV_CODPV, RV_ID, RV_RIGA, RV_TIPO, RV_CODART, "
                            "RV_DESCBREVE, RV_DESCRIZIONE, RV_QUANTITA, RV_PREZZO, RV_TOTSCO, RV_REPARTO, RV_CODIVA, "
                            "RV_UDM) VALUES (?,?,1,'A','ART1',?,?,1,?,?,3,?,'PZ')"),
             {QString::fromLatin1(pv), id, QString::fromLatin1(articolo), QString::fromLatin1(articolo), totale, totale, codIva});
    }
    QString cartella() const { return gDataPath + QStringLiteral("DOCUMENTIELETTRONICI/"); }

    ServiziFatturaElettronica m_servizi;
    StampeDocumenti m_stampe;
    bool m_admin = false;
    QStringList m_altro;
};

TEST_P(FatturaDifferitaFEAvvioTest, TheFileIsValidTD24WithBothDeliveryNotes) {
    registraAreeDelProgramma();
    // Start-up put the real windows in; the dialogs are answered here.
    auto finte = std::make_unique<FinestreFinte>();
    // The raw pointer is taken before ownership moves into setFinestreFE, so that the test can
    // still read what the fake windows recorded.
    fin = finte.get();
    setFinestreFE(std::move(finte));
    msgs.expect(QStringLiteral("Creato documento elettronico in ") + cartella() + QStringLiteral("\r\n"), 1);
    const RisultatoFattura r = EmettiFatturaDifferita(conn(), bn::test::kNegozio, {1, 2, 3});
    // An assertion, since the steps below need the invoice's id and its file.
    ASSERT_EQ(r.esito, EsitoFattura::Emessa) << r.messaggio.toStdString();
    EXPECT_TRUE(r.messaggio.isEmpty()) << r.messaggio.toStdString();
    EXPECT_EQ(fin->mostrata, 0) << fin->erroriMostrati.join(QLatin1Char('\n')).toStdString();
    EXPECT_TRUE(fin->dialogo.mostrati.isEmpty()) << fin->dialogo.mostrati.join(QLatin1Char('\n')).toStdString();

    const QStringList scritti = QDir(cartella()).entryList({QStringLiteral("*.xml")}, QDir::Files);
    ASSERT_EQ(scritti, QStringList{QStringLiteral("IT01234567890_E0001.xml")});
    const QString file = cartella() + scritti.first();
    EXPECT_EQ(scalar(QStringLiteral("SELECT TV_NOMEFATELE FROM MOVIMENTI_TESTATE WHERE TV_ID=?"),
                     {static_cast<qlonglong>(r.id)})
                  .toString(),
              QStringLiteral("IT01234567890_E0001"));

    // With --nonet the schema has to be found without the network, and --noout keeps the document
    // itself out of the output. An exit code of 0 means that the file validated.
    QProcess xmllint;
    xmllint.start(QStringLiteral("xmllint"), {QStringLiteral("--nonet"), QStringLiteral("--noout"),
                                              QStringLiteral("--schema"),
                                              QStringLiteral(BN_EINVOICE_SCHEMA), file});
    ASSERT_TRUE(bn::test::waitForEnd(xmllint, 60000));
    EXPECT_EQ(xmllint.exitCode(), 0) << xmllint.readAllStandardError().toStdString();

    QFile f(file);
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    QString tipo, numero;
    QStringList ddt;
    QXmlStreamReader xml(&f);
    while (!xml.atEnd()) {
        if (xml.readNext() != QXmlStreamReader::StartElement) continue;
        // In a DatiDDT block the number comes before the date, so the number is held until its
        // date arrives and the two are joined, as in "7 2026-03-04".
        if (xml.name() == QLatin1String("TipoDocumento")) tipo = xml.readElementText();
        else if (xml.name() == QLatin1String("NumeroDDT")) numero = xml.readElementText();
        else if (xml.name() == QLatin1String("DataDDT")) ddt << numero + QLatin1Char(' ') + xml.readElementText();
    }
    EXPECT_FALSE(xml.hasError()) << xml.errorString().toStdString();
    EXPECT_EQ(tipo, QStringLiteral("TD24"));
    // The receipt, number 12, was invoiced as well but must not be listed among the delivery
    // notes.
    EXPECT_EQ(ddt, (QStringList{QStringLiteral("7 2026-03-04"), QStringLiteral("8 2026-03-05")}));
    EXPECT_EQ(rows(QStringLiteral("SELECT * FROM MOVIMENTI_TESTATE WHERE TV_CODPV='ALTRO'")), m_altro);
}

BN_ON_BOTH_ENGINES(FatturaDifferitaFEAvvioTest);

} // namespace
} // namespace bn::fe::test
