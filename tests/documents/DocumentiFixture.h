/*
 * Gives document print tests their data and a way to see what a print would put on paper. SetUp
 * fills the database with stores, lookup tables and three documents, and keeps their ids in
 * members. A test passes one of these ids to prepara, which loads header and rows into a
 * CampiDocumento, and then calls campiStampati, which lays the document out on a recording
 * surface. EventiRegistrati sits between the report engine and the field handlers, so the result
 * is a list of text lines that can be compared with a golden file. The register mode and the
 * number format are shared settings, so they are set before the documents are built.
 */
#pragma once

#include "documents/CampiDocumento.h"
#include "documents/RigheDocumento.h"

#include "components/vistora/PageSurface.h"
#include "components/vistora/ReportEngine.h"
#include "core/SettingsCatalogue.h"
#include "core/SettingsStore.h"

#include <QFrame>
#include <QRegularExpression>
#include "tests/support/ServicesFixture.h"

#include <QDir>
#include <QFile>

namespace bn::test {

// A file that cannot be opened yields a marker text with its name instead of an empty array, so
// the comparison fails and the message tells which file is absent.
inline QByteArray leggiGolden(const QString& nome) {
    QFile f(QStringLiteral(BN_DOCUMENTS_GOLDEN "/") + nome);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray("<golden file mancante: ") + nome.toUtf8() + ">";
}

// Writes the golden file when BN_WRITE_GOLDEN is set (to make a new one,
// then read through before it is committed).
inline void scriviGoldenSeRichiesto(const QString& nome, const QByteArray& bytes) {
    // The variable counts by its presence, so even an empty value turns writing on.
    if (!qEnvironmentVariableIsSet("BN_WRITE_GOLDEN")) return;
    QFile f(QStringLiteral(BN_DOCUMENTS_GOLDEN "/") + nome);
    // Truncate matters when the new output is shorter than the old one, which would otherwise
    // leave its tail in the file.
    if (f.open(QIODevice::WriteOnly | QIODevice::Truncate)) f.write(bytes);
}

// The report control's events answered by the document's field handlers,
// every field written down as "event FIELD=value".
class EventiRegistrati : public vistora::ReportEvents {
public:
    explicit EventiRegistrati(CampiDocumento& campi) : m_campi(campi) {
        // Every field the handlers set goes through this function, which notes it before passing
        // it to the engine. It captures this, so the recorder must be alive whenever campi calls
        // imposta.
        m_campi.imposta = [this](const QString& v, const QString& c, vistora::Section* s) {
            righe << m_evento + QLatin1Char(' ') + c + QLatin1Char('=') + v;
            // A name the layout lacks fails here, as the control would ask.
            vistora::ReportEngine::setFieldValue(v, c, s);
        };
    }
    void BeforePrintStart(std::shared_ptr<vistora::Head>& h, std::shared_ptr<vistora::Tail>&) override {
        // The event name must be set before the handler runs, because imposta reads it for each
        // line it writes: a field X set to 5 in here becomes "start X=5".
        m_evento = QStringLiteral("start");
        m_campi.inizio(*h);
    }
    void BeforePrintHeader(vistora::Head& h) override {
        m_evento = QStringLiteral("header");
        m_campi.intestazione(h);
    }
    // Tails other than the last one reach no handler, so they add nothing to righe.
    void BeforePrintTail(vistora::Tail&) override {}
    void BeforePrintLastTail(vistora::Tail& t) override {
        m_evento = QStringLiteral("lasttail");
        m_campi.piedeUltimaPagina(t);
    }
    void BeforePrintBodyLine(vistora::Body& b, bool& fine) override {
        m_evento = QStringLiteral("line");
        m_campi.rigaCorpo(b, fine);
    }
    QStringList righe;

private:
    CampiDocumento& m_campi;
    QString m_evento;
};

// A database holding a fixed invoice (TV_ID of `fattura`), a credit note
// (`notaCredito`) of the store NEG1, with a second store whose row comes
// first in the table.
class DocumentiTest : public ServicesTest {
protected:
    void SetUp() override {
        ServicesTest::SetUp();
        // A skip or a fatal failure in the base SetUp does not stop this function by itself, and
        // the inserts below need the connection it prepares.
        if (IsSkipped() || HasFatalFailure()) return;
        gFormatoValuta = QStringLiteral("#,##0.00");
        gTipoNumeratoreFatture = 1;
        gNumeroRDC = 1;
        modoRegistratore(0);
        // Saved explicitly, so the tests do not depend on a default or on a value left in the
        // store.
        SaveSetting(kAppBanconova, QStringLiteral("RDC"), QStringLiteral("FatturaSenzaScontrino"), QStringLiteral("0"));
        negozi();
        tabelle();
        // Invoice 12 of series B with scontrino 0, while the credit note below carries 57, so both
        // values of that column are covered.
        fattura = documento("F", 12, "B", 0, 1);
        righeFattura(fattura);
        notaCredito = documento("N", 3, "", 57, -1);
        righeNotaCredito(notaCredito);
        cassa(fattura);
        buono = documento("B", 123, "", 0, 1);
        // Moves the voucher's document date to 12 December while TV_DATORA stays on the 13th, so a
        // print that takes the wrong one of the two dates shows it.
        exec(QStringLiteral("UPDATE MOVIMENTI_TESTATE SET TV_DATDOC=? WHERE TV_ID=?"),
             {QDateTime(QDate(2026, 12, 12), QTime(0, 0)), buono});
        righeBuono(buono);
    }
    void TearDown() override {
        // A test may have chosen another mode, so it goes back to 0 while the base fixture is
        // still up.
        modoRegistratore(0);
        ServicesTest::TearDown();
    }
    static void modoRegistratore(int m) {
        SaveSetting(kAppBanconova, QStringLiteral("RDC"), QStringLiteral("Stato"), QString::number(m));
    }

    void negozi() {
        const QString ins = QStringLiteral(
            "INSERT INTO NEGOZI (CODPV, RAGIONESOCIALE, RIGAMARCHIO, Indirizzo, CAP, CITTA, PARTITAIVA, Telefono, "
            "FAX, Email, SITOWEB, RIGALIBERA) VALUES (?,?,?,?,?,?,?,?,?,?,?,?)");
        // A lookup that forgets to filter on CODPV is likely to meet this row first and print the
        // wrong letterhead.
        exec(ins, {"ALTRO", "Altro negozio s.r.l.", "", "Via Lontana 1", "00100", "Roma", "99999999999", "", "", "",
                   "", ""});
        exec(ins, {kNegozio, "Bottega Rossi s.n.c.", "Ferramenta e casalinghi", "Via Roma 12", "40121", "Bologna",
                   "01234567890", "051 123456", "051 654321", "info@bottegarossi.it", "www.bottegarossi.it",
                   "Capitale sociale 10.000,00 i.v."});
    }
    void tabelle() {
        exec(QStringLiteral("INSERT INTO IVA (IV_CODICE, IV_DESCRIZIONE, IV_ALIQUOTA) VALUES (?,?,?)"),
             {22, "Aliquota ordinaria", 22});
        exec(QStringLiteral("INSERT INTO IVA (IV_CODICE, IV_DESCRIZIONE, IV_ALIQUOTA) VALUES (?,?,?)"),
             {10, "Aliquota ridotta", 10});
        exec(QStringLiteral("INSERT INTO SPEC1 (SP1_ID, SP1_DESCRIZIONE) VALUES (?,?)"), {"ROS", "rosso"});
        exec(QStringLiteral("INSERT INTO SPEC2 (SP2_ID, SP2_DESCRIZIONE) VALUES (?,?)"), {"XL", "taglia XL"});
        articolo({.codice = "VITE8", .descrizione = "Viti 8 mm", .udmVen = "pz"});
        articolo({.codice = "CHIODI", .descrizione = "Chiodi sfusi", .udmVen = "kg"});
        // Code and store match TV_CLIENTE and TV_CF_CODPV written by documento, which is what lets
        // the join in prepara find this customer.
        exec(QStringLiteral("INSERT INTO CLIFOR (CF_CODPV, CF_CODICE, CF_COGNOME, CF_CODFISC, CF_TAXFREE) "
                            "VALUES (?,?,?,?,?)"),
             {kNegozio, "C0001", "Verdi Costruzioni s.r.l.", "VRDCST80A01A944X", 0});
        // The ids 91 and 92 are the ones cassa writes to CA_TOTALE, so each payment finds its
        // description here.
        exec(QStringLiteral("INSERT INTO RDC_TOTALI (TOT_ID, TOT_DESCRIZIONE, TOT_MPFE) VALUES (?,?,?)"),
             {91, "CONTANTI", "MP01"});
        exec(QStringLiteral("INSERT INTO RDC_TOTALI (TOT_ID, TOT_DESCRIZIONE, TOT_MPFE) VALUES (?,?,?)"),
             {92, "BONIFICO 30GG", "MP05"});
    }
    // A header of the store NEG1; segno -1 for a credit note's amounts.
    int32_t documento(const char* tipo, int numero, const char* serie, int scontrino, int segno) {
        exec(QStringLiteral(
                 "INSERT INTO MOVIMENTI_TESTATE (TV_CODPV, TV_DATORA, TV_TIPODOC, TV_LETDOC, TV_NUMDOC, TV_SC_ASS, "
                 "TV_DATDOC, TV_CLIENTE, TV_CF_CODPV, TV_COGNOME, TV_NOME, TV_INDIRIZZO, TV_CAP, TV_CITTA, "
                 "TV_PROVINCIA, TV_NAZIONE, TV_CF_PIVA, TV_TOTALEDOCUMENTO, TV_CODIVA0, TV_DESIVA0, TV_ALIVA0, "
                 "TV_TOTAL0, TV_TOTIVA0, TV_CODIVA1, TV_DESIVA1, TV_ALIVA1, TV_TOTAL1, TV_TOTIVA1, TV_STATO) "
                 "VALUES (?,?,?,?,?,?,?,?,?,?,?,?,?,?,?,?,?,?,?,?,?,?,?,?,?,?,?,?,?)"),
             {kNegozio, QDateTime(QDate(2026, 12, 13), QTime(10, 30)), tipo, serie, numero, scontrino,
              QDateTime(QDate(2026, 12, 13), QTime(0, 0)), "C0001", kNegozio, "Verdi Costruzioni s.r.l.", "",
              "Via dei Mille 45", "40128", "Bologna", "BO", "IT", "03456789012", segno * 142.78, 22,
              "Aliquota ordinaria", 22, segno * 120.78, segno * 21.78, 10, "Aliquota ridotta", 10, segno * 22.0,
              segno * 2.0, "C"});
        // The insert leaves TV_ID to the database, so the new id is read back as the highest one.
        // This holds as long as ids rise and nothing else inserts a header in between.
        return scalar(QStringLiteral("SELECT MAX(TV_ID) FROM MOVIMENTI_TESTATE")).toInt();
    }
    void riga(int32_t id, int n, const char* tipo, const QVariant& codice, const QString& descrizione,
              const QVariant& s1, const QVariant& s2, const QVariant& quantita, const QVariant& udm,
              const QVariant& prezzo, const QVariant& sconto, const QVariant& totale, const QVariant& codIva) {
        // The description comes before the two SPECIF values in the parameters but after them in
        // the columns, so the value list below follows the column order. A default QVariant is
        // stored as NULL.
        exec(QStringLiteral("INSERT INTO MOVIMENTI_RIGHE (RV_CODPV, RV_ID, RV_RIGA, RV_TIPO, RV_CODART, RV_SPECIF1, "
                            "RV_SPECIF2, RV_DESCRIZIONE, RV_QUANTITA, RV_UDM, RV_PREZZO, RV_SCONTO, RV_TOTSCO, "
                            "RV_CODIVA) VALUES (?,?,?,?,?,?,?,?,?,?,?,?,?,?)"),
             {kNegozio, id, n, tipo, codice, s1, s2, descrizione, quantita, udm, prezzo, sconto, totale, codIva});
    }
    void righeFattura(int32_t id) {
        // Ten pieces at 1.50 make 15.00, and the discount of -10 percent leaves 13.50. With 20.00,
        // -2.00 and 111.28 from the rows below, the sum is the header's 142.78.
        riga(id, 1, "A", "VITE8", "Viti 8 mm", "ROS", "XL", 10, "pz", 1.5, -10, 13.5, 22);
        riga(id, 2, "A", "CHIODI", "Chiodi sfusi", QVariant(), "XL", 2.5, "kg", 8.0, 0, 20.0, 10);
        // A comment row has NULL in quantity, price, total and tax code, so the print must cope
        // with missing values and not just with zeros.
        riga(id, 3, "C", "*COMMENTO*", "Consegna in cantiere", QVariant(), QVariant(), QVariant(), QVariant(),
             QVariant(), QVariant(), QVariant(), QVariant());
        riga(id, 4, "S", "SCONTO", "Sconto", QVariant(), QVariant(), 1, QVariant(), -2.0, 0, -2.0, 22);
        riga(id, 5, "S", "SUBT", "Subtotale", QVariant(), QVariant(), 1, QVariant(), 0, 0, 0, QVariant());
        // This code is not among the articles added by tabelle, and it is much longer than the
        // other article codes.
        riga(id, 6, "A", "POSAINOPERA-SERR", "Posa in opera serramenti", QVariant(), QVariant(), 1, "h",
             111.28, 0, 111.28, 22);
    }
    void righeNotaCredito(int32_t id) {
        // Returned goods have a negative quantity and a positive price: -2 at 1.50 gives -3.00,
        // and -1.25 at 8.00 less 10 percent gives -9.00. The discount row goes the other way, with
        // price -1.00 and total +1.00.
        riga(id, 1, "A", "VITE8", "Viti 8 mm", "ROS", QVariant(), -2, "pz", 1.5, 0, -3.0, 22);
        riga(id, 2, "A", "CHIODI", "Chiodi sfusi", QVariant(), QVariant(), -1.25, "kg", 8.0, -10, -9.0, 10);
        riga(id, 3, "S", "SCONTO", "Sconto", QVariant(), QVariant(), 1, QVariant(), -1.0, 0, 1.0, 22);
    }
    void righeBuono(int32_t id) {
        exec(QStringLiteral("INSERT INTO RDC_REPARTI (RP_ID, RP_DESCRIZIONE, RP_ALIVA) VALUES (?,?,?)"),
             {1, "Ferramenta", 22});
        exec(QStringLiteral("INSERT INTO RDC_REPARTI (RP_ID, RP_DESCRIZIONE, RP_ALIVA) VALUES (?,?,?)"),
             {2, "Edilizia", 10});
        const auto r = [&](int n, const char* tipo, const char* codice, const char* descrizione, const QVariant& s1,
                           double q, const char* udm, double prezzo, double totale, const QVariant& reparto) {
            riga(id, n, tipo, codice, QString::fromUtf8(descrizione), s1, QVariant(), q, udm, prezzo, 0, totale,
                 22);
            // The department is written in a second step because riga has no parameter for it.
            exec(QStringLiteral("UPDATE MOVIMENTI_RIGHE SET RV_REPARTO=? WHERE RV_ID=? AND RV_RIGA=?"),
                 {reparto, id, n});
        };
        r(1, "A", "VITE8", "Viti 8 mm", "ROS", -4, "pz", 1.5, -6.0, 1);
        r(2, "C", "*COMMENTO*", "Difettose", QVariant(), 0, "", 0, 0, QVariant());
        // The row's tax code is 22 but its department 2 has rate 10, so the two sources of a rate
        // disagree on this row.
        r(3, "A", "CHIODI", "Chiodi sfusi in scatola", QVariant(), -1.5, "kg", 8.0, -12.0, 2);
        // The subtotal covers the rows above it, -6.00 and -12.00. Row 5 follows with +3.00, so
        // the rows as a whole come to -15.00.
        r(4, "S", "SUBT", "Subtotale", QVariant(), -1, "", -18.0, -18.0, QVariant());
        r(5, "A", "VITE8", "Viti 8 mm", QVariant(), 2, "pz", 1.5, 3.0, 1);
    }
    void cassa(int32_t id) {
        const QString ins = QStringLiteral(
            "INSERT INTO CASSA (CA_CODPV, CA_DATA, CA_TIPO, CA_TOTALE, CA_IMPORTO, CA_SCADENZA, CA_PAGATO, "
            "CA_ID_VEN) VALUES (?,?,?,?,?,?,?,?)");
        // The two payments add up to the invoice total: 42.78 paid on the day and 100.00 unpaid,
        // due 30 days later on 12 January.
        exec(ins, {kNegozio, QDateTime(QDate(2026, 12, 13), QTime(10, 30)), "V", 91, 42.78,
                   QDateTime(QDate(2026, 12, 13), QTime(0, 0)), 1, id});
        exec(ins, {kNegozio, QDateTime(QDate(2026, 12, 13), QTime(10, 30)), "V", 92, 100.0,
                   QDateTime(QDate(2027, 1, 12), QTime(0, 0)), 0, id});
        // Another store's cash row of the same sale number.
        exec(ins, {QStringLiteral("ALTRO"), QDateTime(QDate(2026, 12, 13), QTime(9, 0)), "V", 91, 5.0,
                   QDateTime(QDate(2026, 12, 13), QTime(0, 0)), 1, id});
    }

    // The fields a whole print run hands over, laid out on the shipped
    // definition.
    QStringList campiStampati(CampiDocumento& campi, const QString& modulo) {
        EventiRegistrati eventi(campi);
        vistora::ReportEngine engine;
        vistora::RecordingSurface surface;
        engine.File = QStringLiteral(BN_DOCUMENTS_MODELLI "/") + modulo;
        engine.DataPath = gDataPath;
        // File and DataPath have to be set before this call, and the last tail can be asked for
        // only after it.
        engine.ReadDefinitionFile();
        // As the print window does: the last tail tells what it has room for.
        campi.piedeFinale = engine.hasLastTail() ? engine.lastTail().get() : nullptr;
        // Reset here so a second run on the same campi starts like the first.
        campi.rigaCorrente = 1;
        engine.layOut(surface, eventi);
        // Kept in a member because the return value is taken by the field lines; a test reads it
        // after the call.
        pagine = surface.sheetCount();
        return eventi.righe;
    }
    // Fills the window state of a document as the print window does.
    void prepara(CampiDocumento& campi, int32_t id, bool conCliente) {
        campi.conn = &conn();
        const QString sql =
            conCliente ? QStringLiteral("SELECT * FROM MOVIMENTI_TESTATE LEFT JOIN CLIFOR ON "
                                        "CLIFOR.CF_CODPV=MOVIMENTI_TESTATE.TV_CF_CODPV AND "
                                        "CLIFOR.CF_CODICE=MOVIMENTI_TESTATE.TV_CLIENTE WHERE TV_ID=?")
                       : QStringLiteral("SELECT * FROM MOVIMENTI_TESTATE WHERE TV_ID=?");
        // A failed ASSERT leaves just this function, so a caller that must not go on has to check
        // HasFatalFailure itself.
        ASSERT_TRUE(LeggiRecordDocumento(conn(), sql, {id}, campi.record));
        ASSERT_TRUE(CaricaRigheDocumento(conn(), kNegozio, id, campi.righe));
    }

    int32_t fattura = 0;
    int32_t notaCredito = 0;
    int32_t buono = 0;
    int pagine = 0;
};

} // namespace bn::test
