// The body, file and recording of an electronic invoice from a saved sales
// document, as scenarios on both engines, with the file compared with its
// golden file (which the schema test validates).
#include "tests/einvoice/emissione/SupportoEmissione.h"

#include "einvoice/CorpoFE.h"

#include "tests/support/TestClock.h"
#include "tests/support/TestProcesses.h"

#include <QDir>
#include <QFileInfo>
#include <QProcess>
#include <QSet>

namespace bn::fe::test {
namespace {

using bn::test::kNegozio;

// Amounts in the test data are decimal text, so a figure like 16.23 reaches Currency as written
// and is not first rounded to a binary double.
Currency eur(const char* s) { return Currency::fromDecimalText(QString::fromLatin1(s)); }
// Four fixed decimals let amounts be compared as text and show figures below the cent: a line of
// 90 with VAT at 22% reads 73.7705, while its summary reads 73.7700.
QString txt(Currency c) { return QString::number(c.toDouble(), 'f', 4); }

// One VAT slot of the document header. The total includes the tax, so the taxable amount expected
// in the summary is the difference: 90 less 16.23 gives 73.77.
struct Slot {
    int codice;
    double aliquota;
    const char* totale;
    const char* iva;
};
// One stored sales row. Its total also includes VAT: 12.20 under code 22 is expected as a line of
// 10.0000. The defaults describe a plain item at 22%, so the scenarios spell out a code,
// department or db value only where it matters.
struct Riga {
    const char* tipo;
    const char* descrizione;
    double quantita;
    const char* totale;
    int codIva = 22;
    int reparto = 0;
    const char* db = "";
};
// One takings row, keyed by payment type. Key 9999 is the change handed back and carries a
// negative amount, so the rows 140 and -5 stand for 135 collected.
struct Cassa {
    int totale;
    const char* importo;
};
// A sales document as the till would have saved it, written field by field into the tables by the
// fixture. Slots, rows and takings are independent of each other, so a scenario can make them
// disagree on purpose.
struct Documento {
    const char* tipo = "F";
    bool differita = false;
    int numero = 15;
    // A blank series adds nothing to the printed number: a single space still gives 16, while PA
    // gives 15/PA.
    const char* serie = "";
    const char* totale = "0";
    std::vector<Slot> slot{};
    std::vector<Riga> righe{};
    std::vector<Cassa> cassa{};
};

// The issue time is the day after the document date that the fixture stores (9 March), so an
// expected value shows which of the two dates was used.
const QDateTime kAdesso(QDate(2024, 3, 10), QTime(10, 0, 0));
constexpr int32_t kId = 70;

class EmettiFatturaTest : public EmissioneTest {
protected:
    // A return inside the base SetUp leaves only that function, so a skip or fatal failure there
    // has to be checked again here before the database is used. The gift department is set to 5,
    // while the rows expected to come out as gift lines store department 4. VAT code 90 gives
    // comment lines their rate 0 and nature N4.
    void SetUp() override {
        EmissioneTest::SetUp();
        if (IsSkipped() || HasFatalFailure()) return;
        ini(QStringLiteral("CONFIG"), QStringLiteral("REPARTOOMAGGIO"), QStringLiteral("5"));
        ScriviIniApp(QStringLiteral("IVACODEFORCOMMENTS"), QStringLiteral("90"), QStringLiteral("CONFIG"));
        Cliente privato;
        cliente(privato);
        Cliente pa;
        pa.codice = QStringLiteral("PA");
        pa.iduni = QStringLiteral("UFABC1");
        pa.cognome = QStringLiteral("Comune di Prova");
        pa.nome = QString();
        pa.piva = QString();
        pa.codfisc = QStringLiteral("80012345678");
        cliente(pa);
    }

    // Writes header, rows and takings straight into the tables, without the sales code. The header
    // has ten fixed columns plus four for each slot, numbered from 0, and the placeholders are
    // counted from the column list; a column added to one list therefore needs its value at the
    // same position in the other. TV_ESIGIVA is stored as null, and a test that needs it updates
    // the row afterwards.
    void documento(const Documento& d, int32_t id = kId) {
        QStringList colonne{"TV_CODPV", "TV_ID", "TV_TIPODOC", "TV_ISDIFF", "TV_NUMDOC", "TV_LETDOC", "TV_DATDOC",
                            "TV_TOTALEDOCUMENTO", "TV_DESCAU", "TV_ESIGIVA"};
        QVariantList valori{kNegozio, id, QString::fromLatin1(d.tipo), d.differita ? 1 : 0, d.numero,
                            QString::fromLatin1(d.serie), QDateTime(QDate(2024, 3, 9), QTime(18, 30)),
                            eur(d.totale).toDouble(), QStringLiteral("VENDITA"), QVariant()};
        for (size_t n = 0; n < d.slot.size(); ++n) {
            const QString i = QString::number(n);
            colonne << QStringLiteral("TV_CODIVA") + i << QStringLiteral("TV_ALIVA") + i
                    << QStringLiteral("TV_TOTAL") + i << QStringLiteral("TV_TOTIVA") + i;
            valori << d.slot[n].codice << d.slot[n].aliquota << eur(d.slot[n].totale).toDouble()
                   << eur(d.slot[n].iva).toDouble();
        }
        exec(QStringLiteral("INSERT INTO MOVIMENTI_TESTATE (%1) VALUES (%2)")
                 .arg(colonne.join(QLatin1Char(',')), QStringList(colonne.size(), QStringLiteral("?")).join(',')),
             valori);
        // Row numbers start at 1 and follow the order of the vector. That order matters for a
        // discount row, which is expected to act on the rows before it.
        int n = 0;
        for (const Riga& r : d.righe)
            exec(QStringLiteral("INSERT INTO MOVIMENTI_RIGHE (RV_CODPV, RV_ID, RV_RIGA, RV_TIPO, RV_DB, RV_REPARTO, "
                                "RV_DESCRIZIONE, RV_QUANTITA, RV_UDM, RV_TOTSCO, RV_CODIVA) VALUES (?,?,?,?,?,?,?,?,?,?,?)"),
                 {kNegozio, id, ++n, QString::fromLatin1(r.tipo), QString::fromLatin1(r.db), r.reparto,
                  QString::fromUtf8(r.descrizione), r.quantita, QStringLiteral("PZ"), eur(r.totale).toDouble(),
                  r.codIva});
        for (const Cassa& c : d.cassa)
            exec(QStringLiteral("INSERT INTO CASSA (CA_CODPV, CA_ID_VEN, CA_DATA, CA_TOTALE, CA_IMPORTO) "
                                "VALUES (?,?,?,?,?)"),
                 {kNegozio, id, kAdesso, c.totale, eur(c.importo).toDouble()});
    }

    // Flattens each detail line of the invoice held in memory into one text, so a whole body is
    // compared in a single check. For example, 2||Guanti|2|PZ|20.454550|40.9091|10| has an empty
    // type and an empty nature. The unit price has six decimals because a total divided by its
    // quantity needs more than four: 40.9091 / 2 = 20.45455.
    QStringList linee() {
        QStringList out;
        for (const auto& l : *fin->FE().FatturaElettronicaBody->DatiBeniServizi->DettaglioLinee)
            out << QStringLiteral("%1|%2|%3|%4|%5|%6|%7|%8|%9")
                       .arg(l->NumeroLinea)
                       .arg(l->TipoCessionePrestazione, l->Descrizione)
                       .arg(static_cast<double>(l->Quantita))
                       .arg(l->UnitaMisura)
                       .arg(l->PrezzoUnitario, 0, 'f', 6)
                       .arg(txt(l->PrezzoTotale))
                       .arg(static_cast<double>(l->AliquotaIva))
                       .arg(l->Natura);
        return out;
    }
    // One text for each summary entry: rate, nature, taxable amount, tax, when the tax falls due,
    // and legal reference. Nature and reference are expected only at rate 0, so an ordinary entry
    // ends with a bare separator.
    QStringList riepilogo() {
        QStringList out;
        for (const auto& r : *fin->FE().FatturaElettronicaBody->DatiBeniServizi->DatiRiepilogo)
            out << QStringLiteral("%1|%2|%3|%4|%5|%6")
                       .arg(static_cast<double>(r->AliquotaIva))
                       .arg(r->Natura, txt(r->ImponibileImporto), txt(r->Imposta), r->EsigibilitaIva,
                            r->RiferimentoNormativo);
        return out;
    }
    // Payment terms belong to the outer block and are repeated on each of its details. The last
    // field is the key of the takings row; it is empty, like the date, when the document has no
    // takings to take them from.
    QStringList pagamenti() {
        QStringList out;
        for (const auto& p : *fin->FE().FatturaElettronicaBody->DatiPagamento)
            for (const auto& d : *p->DettaglioPagamento)
                out << QStringLiteral("%1|%2|%3|%4|%5")
                           .arg(p->CondizioniPagamento, d->ModalitaPagamento, d->DataScadenzaPagamento,
                                txt(d->ImportoPagamento), d->CodicePagamento);
        return out;
    }
    // Joins the general data, including both description fields, so the usual expected text ends
    // with a separator for the empty second one.
    QString generaliDocumento() {
        const DatiGeneraliDocumentoType& g = *generali().DatiGeneraliDocumento;
        return QStringList({g.TipoDocumento, g.Numero, g.Data, txt(g.ImportoTotaleDocumento), g.Divisa, g.Causale,
                            g.Causale2})
            .join(QLatin1Char('|'));
    }
    // The columns that issuing writes on the document, read back from the database and not from
    // the invoice in memory. If no row has the id, value(0) gives an empty text, which differs
    // from the six nulls of a document that exists but was not issued.
    QString registrato(int32_t id = kId) {
        return rows(QStringLiteral("SELECT TV_NOMEFATELE, TV_TIPORIF, TV_ORDNUMPA, TV_COMMESSA, TV_CUP, TV_CIG "
                                   "FROM MOVIMENTI_TESTATE WHERE TV_ID=?"),
                    {id})
            .value(0);
    }
    // Is invalid while the column is null, which the tests use as the sign that the document was
    // not issued.
    QDateTime dataRegistrata(int32_t id = kId) {
        return dateTime(QStringLiteral("SELECT TV_DATAFATELE FROM MOVIMENTI_TESTATE WHERE TV_ID=?"), {id});
    }
    QString cartella() const { return gDataPath + QStringLiteral("DOCUMENTIELETTRONICI/"); }
    // Names are sorted, so the result can be compared with a fixed list. A folder that does not
    // exist yields an empty list, so this can be called before anything was issued.
    QStringList fileScritti() const {
        return QDir(cartella()).entryList({QStringLiteral("*.xml")}, QDir::Files, QDir::Name);
    }
    static QString golden(const QString& nome) { return QStringLiteral(BN_EINVOICE_GOLDEN "/") + nome; }
    // Compares byte for byte, so line endings and encoding count too. With BN_UPDATE_GOLDEN set to
    // 1 the golden file is first overwritten with the new output, and the comparison then reads
    // back what was just written; only a run without the variable compares against the earlier
    // content.
    void confrontaGolden(const QString& file, const QString& nome) {
        QFile f(file);
        ASSERT_TRUE(f.open(QIODevice::ReadOnly)) << file;
        const QByteArray fatto = f.readAll();
        // The writing QFile lives in this inner block, so it is flushed and closed before the
        // golden file is opened again for reading.
        if (qEnvironmentVariableIntValue("BN_UPDATE_GOLDEN") == 1) {
            QFile g(golden(nome));
            ASSERT_TRUE(g.open(QIODevice::WriteOnly | QIODevice::Truncate));
            g.write(fatto);
        }
        QFile g(golden(nome));
        ASSERT_TRUE(g.open(QIODevice::ReadOnly)) << nome;
        EXPECT_EQ(fatto, g.readAll()) << nome;
    }
    // The header of the customer, as the caller runs it first.
    void intestazione(const char* cliente, std::vector<DialogoFinto::Risposta> risposte = {}) {
        // Replaces the whole queue of dialog answers, so none left over from an earlier call can
        // serve this one.
        fin->dialogo.risposte.assign(risposte.begin(), risposte.end());
        bool emetti = false;
        // A failed assertion here returns from this helper only, and the calling test carries on
        // after recording the failure.
        ASSERT_TRUE(check(QString::fromLatin1(cliente), emetti));
        ASSERT_TRUE(emetti);
    }
    // No transaction was left open: one can begin and end.
    void nessunaTransazioneAperta() {
        EXPECT_NO_THROW({
            conn().begin();
            conn().rollback();
        });
    }

    // As a member it is in force before SetUp runs and until the fixture is destroyed, so the time
    // of issue can be compared for equality with kAdesso.
    bn::test::ClockGuard m_orologio{kAdesso};
};

// Only the start of the notice: the folder, a line break and the file name follow it. Tests may
// expect this part alone when the file name is checked elsewhere.
const char* kCreato = "Creato documento elettronico in ";

// A document with what issuing it must leave behind: the invoice in memory, the notices, the file
// and the columns on the header. When the checks refuse the invoice, the body lists are not
// compared at all, so they stay empty for the meal voucher.
struct Scenario {
    const char* nome;
    const char* cliente;
    Documento doc;
    const char* generali;
    std::vector<const char*> linee;
    std::vector<const char*> riepilogo;
    std::vector<const char*> pagamenti;
    std::vector<const char*> messaggi; // notices besides the final one
    const char* golden;                // empty: no file (the scenario says why)
    const char* registrato;
};

// The scenarios share one fixture and one database, so each pass of the loop first restores the
// starting state. The values are worked out from the stored totals, and the file is compared as
// well.
TEST_P(EmettiFatturaTest, Scenarios) {
    // The discount of 15 is spread over the two items in proportion to 100 and 50, leaving 90 and
    // 45. Net of VAT these are 90 / 1.22 = 73.7705 and 45 / 1.10 = 40.9091. The discount row gets
    // no line of its own, and the takings 140 - 5 match the total of 135.
    const Documento spalmato{
        "F", false, 15, "", "135", {{22, 22, "90", "16.23"}, {10, 10, "45", "4.09"}},
        {{"A", "Giacca", 1, "100"}, {"A", "Guanti", 2, "50", 10}, {"S", "Sconto 10%", 0, "-15"}},
        {{1, "140"}, {9999, "-5"}}};
    // The credit note is stored with negative amounts and quantity but comes out positive, as 50 /
    // 1.22 = 40.9836. The deferred invoice is paid in two parts, the second due 30 days after 10
    // March, on 9 April. In the gift scenario the kit component, the M row and the zero row
    // outside the gift department get no line. The returned item stops the work after the lines
    // are collected, so its unit price is still 0 and there is no summary. In the last scenario
    // the discount of 1 has only a gift before it, so the pen keeps its full 12.20.
    const Scenario casi[] = {
        {"invoice with a shared discount and change", "C1", spalmato,
         "TD01|15|2024-03-09|135.0000|EUR|VENDITA|",
         {"1||Giacca|1|PZ|73.770500|73.7705|22|", "2||Guanti|2|PZ|20.454550|40.9091|10|"},
         {"22||73.7700|16.2300|I|", "10||40.9100|4.0900|I|"},
         {"TP02|MP01|2024-03-10|135.0000|1"},
         {},
         "emissione_fattura.xml",
         "IT01234567890_E0001|<null>|<null>|<null>|<null>|<null>"},
        {"paid in cash (payment key 0) with change", "C1",
         Documento{"F", false, 22, "", "12.20", {{22, 22, "12.20", "2.20"}}, {{"A", "Penna", 1, "12.20"}},
                   {{0, "20"}, {9999, "-7.80"}}},
         "TD01|22|2024-03-09|12.2000|EUR|VENDITA|",
         {"1||Penna|1|PZ|10.000000|10.0000|22|"},
         {"22||10.0000|2.2000|I|"},
         {"TP02|MP01|2024-03-10|12.2000|0"},
         {},
         "emissione_contanti.xml",
         "IT01234567890_E0001|<null>|<null>|<null>|<null>|<null>"},
        {"credit note", "C1",
         Documento{"N", false, 3, "", "-50", {{22, 22, "-50", "-9.02"}}, {{"A", "Reso giacca", -1, "-50"}},
                   {{1, "-50"}}},
         "TD04|3|2024-03-09|50.0000|EUR|VENDITA|",
         {"1||Reso giacca|1|PZ|40.983600|40.9836|22|"},
         {"22||40.9800|9.0200|I|"},
         // The amount paid back, as the document's total says it.
         {"TP02|MP01|2024-03-10|50.0000|1"},
         {},
         "emissione_nota.xml",
         "IT01234567890_E0001|<null>|<null>|<null>|<null>|<null>"},
        {"deferred invoice, two payment types", "C1",
         Documento{"F", true, 16, " ", "122", {{22, 22, "122", "22"}}, {{"A", "Scarpe", 1, "122"}},
                   {{2, "72"}, {3, "50"}}},
         "TD24|16|2024-03-09|122.0000|EUR|VENDITA|",
         {"1||Scarpe|1|PZ|100.000000|100.0000|22|"},
         {"22||100.0000|22.0000|I|"},
         {"TP01|MP08|2024-03-10|72.0000|2", "TP01|MP05|2024-04-09|50.0000|3"},
         {},
         "emissione_differita.xml",
         "IT01234567890_E0001|<null>|<null>|<null>|<null>|<null>"},
        {"paid in full at once by card and in cash", "C1",
         Documento{"F", false, 23, "", "12.20", {{22, 22, "12.20", "2.20"}}, {{"A", "Penna", 1, "12.20"}},
                   {{1, "5"}, {2, "7.20"}}},
         "TD01|23|2024-03-09|12.2000|EUR|VENDITA|",
         {"1||Penna|1|PZ|10.000000|10.0000|22|"},
         {"22||10.0000|2.2000|I|"},
         {"TP02|MP01|2024-03-10|5.0000|1", "TP02|MP08|2024-03-10|7.2000|2"},
         {},
         "emissione_carta_contanti.xml",
         "IT01234567890_E0001|<null>|<null>|<null>|<null>|<null>"},
        {"gift, comment and kit rows; no cash rows", "C1",
         Documento{"F", false, 17, "", "61", {{22, 22, "61", "11"}},
                   {{"A", "Cesto", 1, "61"}, {"A", "Vino (nel cesto)", 1, "10", 22, 0, "F"},
                    {"A", "Omaggio", 1, "0", 22, 4}, {"C", "Grazie!", 0, "0"}, {"M", "Nota", 0, "0"},
                    {"A", "Nulla", 1, "0"}},
                   {}},
         "TD01|17|2024-03-09|61.0000|EUR|VENDITA|",
         {"1||Cesto|1|PZ|50.000000|50.0000|22|", "2|AB|Omaggio|-1|PZ|0.000000|0.0000|22|",
          "3||Grazie!|0||0.000000|0.0000|0|N4"},
         {"22||50.0000|11.0000|I|", "0|N4|0.0000|0.0000|I|Esente art. 10"},
         {"TP02|MP01||61.0000|"},
         {},
         "emissione_omaggio.xml",
         "IT01234567890_E0001|<null>|<null>|<null>|<null>|<null>"},
        {"public administration with its series", "PA",
         Documento{"F", false, 15, "PA", "10.40", {{4, 4, "10.40", "0.40"}}, {{"A", "Libro", 1, "10.40", 4}},
                   {{1, "10.40"}}},
         "TD01|15/PA|2024-03-09|10.4000|EUR|VENDITA|",
         {"1||Libro|1|PZ|10.000000|10.0000|4|"},
         {"4||10.0000|0.4000|I|"},
         {"TP02|MP01|2024-03-10|10.4000|1"},
         {},
         "emissione_pa.xml",
         "IT01234567890_E0001|ordine di acquisto|O'1;DROP TABLE X|C'M|CUP|CIG"},
        {"a returned item in an invoice", "C1",
         Documento{"F", false, 18, "", "50", {{22, 22, "50", "9.02"}},
                   {{"A", "Giacca", 1, "100"}, {"A", "Reso", -1, "-50"}}, {{1, "50"}}},
         "TD01|18|2024-03-09|50.0000|EUR|VENDITA|",
         {"1||Giacca|1|PZ|0.000000|100.0000|22|"},
         {},
         {},
         {"Impossibile emettere fatture elettroniche con righe a quantità negativa o note di credito con righe a "
          "quantità positiva",
          "Documento elettronico non creato per la fattura n. 18 del 09/03/2024: il documento è registrato. "
          "Corretti i dati indicati, crearlo dalle vendite con «visual./annulla vendite»: scegliere il documento e "
          "premere «ristampa»."},
         "",
         "<null>|<null>|<null>|<null>|<null>|<null>"},
        {"a meal voucher has no payment method, which the checks refuse", "C1",
         Documento{"F", false, 19, "", "12.20", {{22, 22, "12.20", "2.20"}}, {{"A", "Pranzo", 1, "12.20"}},
                   {{1001, "12.20"}}},
         "TD01|19|2024-03-09|12.2000|EUR|VENDITA|",
         {},
         {},
         {},
         {"Documento elettronico non creato per la fattura n. 19 del 09/03/2024"},
         "",
         "<null>|<null>|<null>|<null>|<null>|<null>"},
        {"change without takings; a subtotal over gift lines alone is not shared", "C1",
         Documento{"F", false, 20, "", "12.20", {{22, 22, "12.20", "2.20"}},
                   {{"A", "Omaggio", 1, "0", 22, 4}, {"S", "Sconto", 0, "-1"}, {"A", "Penna", 1, "12.20"}},
                   {{9999, "-1"}}},
         "TD01|20|2024-03-09|12.2000|EUR|VENDITA|",
         {"1|AB|Omaggio|-1|PZ|0.000000|0.0000|22|", "2||Penna|1|PZ|10.000000|10.0000|22|"},
         {"22||10.0000|2.2000|I|"},
         {"TP02|MP01||12.2000|"},
         {"Errore in generazione fattura elettronica: resto senza incassi"},
         "emissione_resto.xml",
         "IT01234567890_E0001|<null>|<null>|<null>|<null>|<null>"},
    };
    for (const Scenario& c : casi) {
        SCOPED_TRACE(c.nome);
        QDir(cartella()).removeRecursively();
        // With the last number back at E0000, the first file of every scenario is named E0001,
        // which the expected names and golden files rely on.
        ScriviIniApp(QStringLiteral("LASTNUMERATORE"), QStringLiteral("E0000"), QStringLiteral("FATTURAELETTRONICA"));
        exec(QStringLiteral("DELETE FROM MOVIMENTI_TESTATE"));
        exec(QStringLiteral("DELETE FROM MOVIMENTI_RIGHE"));
        exec(QStringLiteral("DELETE FROM CASSA"));
        documento(c.doc);
        // The order number and the contract contain quotes and a semicolon, and must come back
        // from the database exactly as typed in the dialog.
        if (QString::fromLatin1(c.cliente) == QLatin1String("PA"))
            intestazione(c.cliente, {DialogoFinto::Risposta{true, "", "", false, 0, "O'1;DROP TABLE X",
                                                            QDate(2024, 2, 1), "C'M", "CUP", "CIG"}});
        else
            intestazione(c.cliente);
        if (c.doc.differita) // the takings add their delivery notes between the two calls
            generali().DatiDDT->Add(QStringLiteral("DDT 7"), QStringLiteral("2024-03-01"));
        // Notices are registered before the call that raises them, together with the button that
        // answers them; 1 acknowledges a plain notice.
        for (const char* m : c.messaggi)
            msgs.expect(QString::fromUtf8(m), 1);
        if (*c.golden)
            msgs.expect(QString::fromUtf8(kCreato) + cartella() + QStringLiteral("\r\n"), 1);
        // The counter grows across scenarios, so a refusal is recognised by comparing it with its
        // value before the call. The window appears when the checks refuse the invoice; the
        // returned item is stopped by a notice instead, and its partial body is still compared.
        const int mostrataPrima = fin->mostrata;
        EmettiFatturaElettronica(conn(), kId, false);
        const bool rifiutata = fin->mostrata > mostrataPrima;
        if (!rifiutata) {
            EXPECT_EQ(generaliDocumento(), QString::fromUtf8(c.generali));
            EXPECT_EQ(linee(), QStringList(c.linee.begin(), c.linee.end()));
            EXPECT_EQ(riepilogo(), QStringList(c.riepilogo.begin(), c.riepilogo.end()));
            EXPECT_EQ(pagamenti(), QStringList(c.pagamenti.begin(), c.pagamenti.end()));
        } else {
            // A refused scenario must not name a golden file, since no file can come out of it;
            // this catches a mistake in the table itself.
            EXPECT_FALSE(*c.golden);
            EXPECT_TRUE(fin->erroriMostrati.join(',').contains(QStringLiteral("ModalitaPagamento")))
                << fin->erroriMostrati.join(QLatin1Char('\n'));
        }
        EXPECT_EQ(registrato(), QString::fromUtf8(c.registrato));
        if (QString::fromLatin1(c.cliente) == QLatin1String("PA")) {
            // The order date is typed as a date only and is stored at midnight.
            EXPECT_EQ(dateTime(QStringLiteral("SELECT TV_DATORDPA FROM MOVIMENTI_TESTATE")),
                      QDateTime(QDate(2024, 2, 1), QTime(0, 0)));
        }
        if (*c.golden) {
            EXPECT_EQ(dataRegistrata(), kAdesso);
            // Exactly one file is expected. The assertion is fatal because the comparison below
            // would otherwise open a file that is not there.
            ASSERT_EQ(fileScritti(), QStringList{QStringLiteral("IT01234567890_E0001.xml")});
            confrontaGolden(cartella() + QStringLiteral("IT01234567890_E0001.xml"), QString::fromLatin1(c.golden));
        } else {
            EXPECT_FALSE(dataRegistrata().isValid());
            EXPECT_TRUE(fileScritti().isEmpty());
        }
        // Both customers come from SetUp, so the count shows that issuing neither adds nor removes
        // a customer.
        EXPECT_EQ(count(QStringLiteral("SELECT COUNT(*) FROM CLIFOR")), 2);
    }
}


// The smallest document that issues cleanly: one item of 12.20, made of 10 and 2.20 of VAT, paid
// in full. Tests that start from it change one thing, so the outcome can be traced to that change.
const Documento kSemplice{"F", false, 21, "", "12.20", {{22, 22, "12.20", "2.20"}}, {{"A", "Penna", 1, "12.20"}},
                          {{1, "12.20"}}};
// The date in the question is the recorded issue date, not the date of the document, which is 9
// March.
const char* kGiaEmesso = "Attenzione, risulta già emesso documento elettronico in data 10/03/2024. Si desidera "
                         "sostituire il file?";

// One document goes through three further attempts in a row, and each step relies on the state the
// previous one left. The file on disk and the name on the header are checked together after every
// attempt, since they must change together or not at all.
TEST_P(EmettiFatturaTest, ReissueReplacesTheFileOnlyOnceTheNewOneIsRecorded) {
    documento(kSemplice);
    intestazione("C1");
    msgs.expect(QString::fromUtf8(kCreato), 1);
    EmettiFatturaElettronica(conn(), kId, false);
    ASSERT_EQ(fileScritti(), QStringList{QStringLiteral("IT01234567890_E0001.xml")});
    const QString primo = registrato();
    const QDateTime primaData = dataRegistrata();
    // One hour makes the new issue time differ from the first while the day stays the same, so the
    // question about replacing the file keeps its text.
    Clock::advance(3600 * 1000);

    // No: nothing changes.
    intestazione("C1");
    // Answer 7 is No and 6 is Yes.
    msgs.expect(QString::fromUtf8(kGiaEmesso), 7);
    EmettiFatturaElettronica(conn(), kId, true);
    EXPECT_EQ(fileScritti(), QStringList{QStringLiteral("IT01234567890_E0001.xml")});
    EXPECT_EQ(registrato(), primo);

    // Yes, but the new invoice is refused: the old file and record stay.
    exec(QStringLiteral("INSERT INTO CASSA (CA_CODPV, CA_ID_VEN, CA_TOTALE, CA_IMPORTO) VALUES (?, ?, 1001, 1)"),
         {kNegozio, kId});
    intestazione("C1");
    msgs.expect(QString::fromUtf8(kGiaEmesso), 6);
    EmettiFatturaElettronica(conn(), kId, false);
    // The window was never shown before in this test, so the count is absolute: the first issue
    // and the answer No did not open it.
    EXPECT_EQ(fin->mostrata, 1);
    EXPECT_EQ(fileScritti(), QStringList{QStringLiteral("IT01234567890_E0001.xml")});
    EXPECT_EQ(registrato(), primo);
    EXPECT_EQ(dataRegistrata(), primaData);

    // Yes: the new file is recorded and the old one goes.
    exec(QStringLiteral("DELETE FROM CASSA WHERE CA_TOTALE=1001"));
    intestazione("C1");
    msgs.expect(QString::fromUtf8(kGiaEmesso), 6);
    // The name is E0002 although this is the fourth attempt: neither the answer No nor the refused
    // invoice used up a number.
    msgs.expect(QString::fromUtf8(kCreato) + cartella() + QStringLiteral("\r\nIT01234567890_E0002.xml"), 1);
    EmettiFatturaElettronica(conn(), kId, false);
    EXPECT_EQ(fileScritti(), QStringList{QStringLiteral("IT01234567890_E0002.xml")});
    EXPECT_TRUE(registrato().startsWith(QStringLiteral("IT01234567890_E0002|")));
    EXPECT_EQ(dataRegistrata(), kAdesso.addSecs(3600));
}

TEST_P(EmettiFatturaTest, ARecordedNameOutsideTheFolderIsNeverDeleted) {
    documento(kSemplice);
    exec(QStringLiteral("UPDATE MOVIMENTI_TESTATE SET TV_DATAFATELE=?, TV_NOMEFATELE='../segreto'"), {kAdesso});
    QFile segreto(gDataPath + QStringLiteral("segreto.xml"));
    ASSERT_TRUE(segreto.open(QIODevice::WriteOnly));
    segreto.close();
    intestazione("C1");
    msgs.expect(QString::fromUtf8(kGiaEmesso), 6);
    msgs.expect(QString::fromUtf8(kCreato), 1);
    EmettiFatturaElettronica(conn(), kId, false);
    EXPECT_TRUE(segreto.exists());
    // The reissue itself goes ahead: the odd name is replaced on the header, and only the file it
    // pointed to is left alone.
    EXPECT_TRUE(registrato().startsWith(QStringLiteral("IT01234567890_E0001|")));
}

// The last argument asks for a confirmation before a first issue. Answering No must leave neither
// a file nor a recorded name.
TEST_P(EmettiFatturaTest, ConfirmationAndMissingDocument) {
    documento(kSemplice);
    intestazione("C1");
    msgs.expect(QStringLiteral("Confermi generazione documento elettronico? )."), 7);
    EmettiFatturaElettronica(conn(), kId, true);
    EXPECT_TRUE(fileScritti().isEmpty());
    EXPECT_EQ(registrato(), QStringLiteral("<null>|<null>|<null>|<null>|<null>|<null>"));

    // Another store's document with that id is not this store's.
    exec(QStringLiteral("UPDATE MOVIMENTI_TESTATE SET TV_CODPV='NEG2'"));
    intestazione("C1");
    msgs.expect(QStringLiteral("Vendita non trovata; documento elettronico non emesso"), 1);
    EmettiFatturaElettronica(conn(), kId, true);
    EXPECT_TRUE(fileScritti().isEmpty());
}

// A document stored without the file it was due: the cashier is told how to
// make it.
const char* kComeCrearlo = "Documento elettronico non creato per la fattura n. 21 del 09/03/2024: il documento è "
                           "registrato. Corretti i dati indicati, crearlo dalle vendite con «visual./annulla "
                           "vendite»: scegliere il documento e premere «ristampa».";

// A document counts as issued exactly when its file is there, whatever fails.
TEST_P(EmettiFatturaTest, FaultsLeaveNoIssueWithoutItsFile) {
    // Each row names one point where issuing breaks. The reissue is the only one without the
    // advice on how to create the document, because its earlier file is still there.
    const struct {
        const char* nome;
        const char* guasto; // the column whose update is refused, or "file", or "checks"
        bool riemissione;
        std::vector<const char*> messaggi;
    } casi[] = {
        {"the first recording statement refused", "TV_NOMEFATELE", false,
         {") nella procedura EmettiFatturaElettronica", "Documento elettronico non emesso", kComeCrearlo}},
        {"a later recording statement refused", "TV_TIPORIF", false,
         {") nella procedura EmettiFatturaElettronica", "Documento elettronico non emesso", kComeCrearlo}},
        {"the file cannot be written", "file", false, {") nella procedura CreateXML", kComeCrearlo}},
        {"the checks refuse the invoice", "checks", false, {kComeCrearlo}},
        {"a reissue whose recording is refused", "TV_TIPORIF", true,
         {") nella procedura EmettiFatturaElettronica", "Documento elettronico non emesso"}},
    };
    for (const auto& c : casi) {
        SCOPED_TRACE(c.nome);
        QDir(cartella()).removeRecursively();
        // The fault named file leaves an ordinary file where the folder belongs. The recursive
        // removal above handles a folder, so the file is deleted separately or it would break the
        // later passes.
        QFile::remove(gDataPath + QStringLiteral("DOCUMENTIELETTRONICI"));
        ScriviIniApp(QStringLiteral("LASTNUMERATORE"), QStringLiteral("E0000"), QStringLiteral("FATTURAELETTRONICA"));
        exec(QStringLiteral("DELETE FROM MOVIMENTI_TESTATE"));
        exec(QStringLiteral("DELETE FROM CASSA"));
        exec(QStringLiteral("DELETE FROM MOVIMENTI_RIGHE"));
        documento(kSemplice);
        QString vecchio;
        if (c.riemissione) {
            // The first issue picks entry 1 of the reference list and the later one entry 0, so
            // the reissue has to write a different value into TV_TIPORIF. With the same value the
            // SQLite trigger would let the update through.
            intestazione("PA", {DialogoFinto::Risposta{true, "", "", false, 1, "C-1"}});
            msgs.expect(QString::fromUtf8(kCreato), 1);
            EmettiFatturaElettronica(conn(), kId, false);
            vecchio = registrato();
            ASSERT_EQ(fileScritti().size(), 1);
        }
        const QString colonna = QString::fromLatin1(c.guasto);
        const bool colonnaRifiutata = colonna.startsWith(QStringLiteral("TV_"));
        if (colonnaRifiutata) {
            // Both forms let the column be null. The trigger compares with the old value through
            // coalesce, because a comparison with a null would never be true and a first write
            // would pass. The CHECK constraint has to accept contratto, since the reissue case
            // already holds that value when the constraint is added.
            if (isSqlite())
                exec(QStringLiteral("CREATE TRIGGER guasto BEFORE UPDATE OF %1 ON MOVIMENTI_TESTATE "
                                    "WHEN NEW.%1 IS NOT NULL AND NEW.%1 <> coalesce(OLD.%1, '') "
                                    "BEGIN SELECT RAISE(ABORT, 'rifiutato'); END")
                         .arg(colonna));
            else
                exec(QStringLiteral("ALTER TABLE MOVIMENTI_TESTATE ADD CONSTRAINT guasto CHECK (%1 IS NULL OR %1 = "
                                    "'contratto')")
                         .arg(colonna));
        } else if (colonna == QLatin1String("file")) {
            // A plain file takes the name of the documents folder, so the folder cannot be created
            // and writing the invoice fails.
            QFile f(gDataPath + QStringLiteral("DOCUMENTIELETTRONICI"));
            ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        } else {
            // Key 1001 is a meal voucher, which has no payment method in the invoice, so the
            // checks refuse it before anything is written.
            exec(QStringLiteral("INSERT INTO CASSA (CA_CODPV, CA_ID_VEN, CA_TOTALE, CA_IMPORTO) VALUES (?, ?, 1001, 1)"),
                 {kNegozio, kId});
        }
        if (c.riemissione)
            msgs.expect(QString::fromUtf8(kGiaEmesso), 6);
        for (const char* m : c.messaggi)
            msgs.expect(QString::fromUtf8(m), 1);
        const int mostrata = fin->mostrata;
        intestazione("PA", {DialogoFinto::Risposta{true, "", "", false, 0, "O-2"}});
        EmettiFatturaElettronica(conn(), kId, false);
        // A refused database statement is reported by notices alone. A file that cannot be written
        // and a failed check both open the window once.
        EXPECT_EQ(fin->mostrata - mostrata, colonnaRifiutata ? 0 : 1);
        // Runs before the trigger or constraint is dropped, so it sees the connection just as the
        // failed issue left it.
        nessunaTransazioneAperta();
        if (c.riemissione) {
            EXPECT_EQ(registrato(), vecchio);
            EXPECT_EQ(fileScritti(), QStringList{QStringLiteral("IT01234567890_E0001.xml")});
        } else {
            EXPECT_EQ(registrato(), QStringLiteral("<null>|<null>|<null>|<null>|<null>|<null>"));
            EXPECT_FALSE(dataRegistrata().isValid());
            EXPECT_TRUE(fileScritti().isEmpty());
        }
        // The same name is used for every column fault, so it has to be dropped before the next
        // pass, which would otherwise fail to create it or be refused for the wrong column.
        if (colonnaRifiutata)
            exec(isSqlite() ? QStringLiteral("DROP TRIGGER guasto")
                            : QStringLiteral("ALTER TABLE MOVIMENTI_TESTATE DROP CONSTRAINT guasto"));
    }
}

// Two workstations issue 100 invoices each at the same time on one database
// and one data folder: 200 distinct files, each recorded on its own document.
TEST_P(EmettiFatturaTest, TwoWorkstationsIssueTogether) {
    {
        // The commit has to come before the processes start: they use their own connections and
        // would not see rows still in an open transaction. A single transaction also spares 200
        // separate commits.
        db::Transaction tr(conn());
        for (int32_t id = 1; id <= 200; ++id)
            documento(kSemplice, id);
        tr.commit();
    }
    // Real processes are used, not threads, so they share nothing but the database and the folder.
    // The last two arguments are the first id and the count, giving 1 to 100 and 101 to 200
    // without overlap; what they compete for is the file number.
    QProcess a, b;
    a.start(QStringLiteral(BN_EINVOICE_EMITTENTE),
            {tdb().connectionString(), gDataPath, QStringLiteral("1"), QStringLiteral("100")});
    b.start(QStringLiteral(BN_EINVOICE_EMITTENTE),
            {tdb().connectionString(), gDataPath, QStringLiteral("101"), QStringLiteral("100")});
    // Each process gets up to 300000 ms, five minutes, and its error output is shown if it ends
    // with a code other than 0.
    for (QProcess* p : {&a, &b}) {
        ASSERT_TRUE(bn::test::waitForEnd(*p, 300000));
        EXPECT_EQ(p->exitCode(), 0) << p->readAllStandardError().toStdString();
    }
    const QStringList nomi = rows(QStringLiteral("SELECT TV_NOMEFATELE FROM MOVIMENTI_TESTATE "
                                                 "WHERE TV_DATAFATELE IS NOT NULL"));
    EXPECT_EQ(nomi.size(), 200);
    // A set drops duplicates, so 200 entries mean that no two documents were given the same name.
    EXPECT_EQ(QSet<QString>(nomi.begin(), nomi.end()).size(), 200);
    for (const QString& n : nomi)
        EXPECT_TRUE(QFileInfo::exists(cartella() + n + QStringLiteral(".xml"))) << n;
    // Together with the check above this is exact: every recorded name has its file, and no file
    // is left over without a document.
    EXPECT_EQ(fileScritti().size(), 200);
}

// The VAT table changed since the sale: a line keeps the rate its document
// stored, a summary carries a nature only at rate 0, and comment lines add
// no second summary of a rate and nature a slot already has.
TEST_P(EmettiFatturaTest, LinesAndSummaryAgreeWithTheStoredRates) {
    // The table now says 11 and N2.2 for code 10, but the document was sold at 10. The expected
    // line and summary keep 10 with no nature, so neither value may be read from the table.
    exec(QStringLiteral("UPDATE IVA SET IV_ALIQUOTA=11, IV_NATURA='N2.2' WHERE IV_CODICE=10"));
    // Comment lines now fall under code 22, which the document already has in a slot, so the
    // summary must stay at two entries.
    ScriviIniApp(QStringLiteral("IVACODEFORCOMMENTS"), QStringLiteral("22"), QStringLiteral("CONFIG"));
    documento(Documento{"F", false, 30, "", "23.20", {{10, 10, "11", "1"}, {22, 22, "12.20", "2.20"}},
                        {{"A", "Pane", 1, "11", 10}, {"C", "Nota", 0, "0"}, {"A", "Penna", 1, "12.20"}},
                        {{1, "23.20"}}});
    intestazione("C1");
    msgs.expect(QString::fromUtf8(kCreato), 1);
    EmettiFatturaElettronica(conn(), kId, false);
    EXPECT_EQ(fin->mostrata, 0) << fin->erroriMostrati.join(QLatin1Char('\n'));
    EXPECT_EQ(linee(), QStringList({"1||Pane|1|PZ|10.000000|10.0000|10|", "2||Nota|0||0.000000|0.0000|22|",
                                    "3||Penna|1|PZ|10.000000|10.0000|22|"}));
    EXPECT_EQ(riepilogo(), QStringList({"10||10.0000|1.0000|I|", "22||10.0000|2.2000|I|"}));
    EXPECT_EQ(fileScritti().size(), 1);
}

// Lines and summary that disagree (a row stored at its article's rate
// under its department's slot, a summary that lost a row) are never
// reported as created: the window shows why, and no file is recorded.
TEST_P(EmettiFatturaTest, LinesThatDisagreeWithTheSummaryGetNoFile) {
    // In the first case the slot is at 4% but the row carries code 10, so a 10% line has no
    // summary. In the second the slot gives 24.40 - 4.40 = 20.00, while the lines give 12.20 /
    // 1.22 + 9.76 / 1.22 = 10 + 8 = 18.00, two euros apart.
    const struct {
        const char* nome;
        Documento doc;
        const char* errore;
    } casi[] = {
        {"a line's rate without its summary",
         Documento{"F", false, 40, "", "2.50", {{4, 4, "2.50", "0.10"}}, {{"A", "Mestolo", 1, "2.50", 10}},
                   {{1, "2.50"}}},
         "FatturaElettronicaBody.DatiRiepilogo.AliquotaIva: manca il riepilogo dell'aliquota 10.00"},
        {"a summary more than a euro off its lines",
         Documento{"F", false, 41, "", "24.40", {{22, 22, "24.40", "4.40"}},
                   {{"A", "Penna", 1, "12.20"}, {"A", "Pentola", 1, "9.76"}}, {{1, "24.40"}}},
         "FatturaElettronicaBody.DatiRiepilogo.ImponibileImporto: l'imponibile dell'aliquota 22.00 (20.00) non "
         "corrisponde alla somma delle righe di dettaglio (18.00)"},
    };
    for (const auto& c : casi) {
        SCOPED_TRACE(c.nome);
        exec(QStringLiteral("DELETE FROM MOVIMENTI_TESTATE"));
        exec(QStringLiteral("DELETE FROM MOVIMENTI_RIGHE"));
        exec(QStringLiteral("DELETE FROM CASSA"));
        documento(c.doc);
        intestazione("C1");
        const int mostrata = fin->mostrata;
        // Only the start of the notice is given, with the document's number, since the reasons
        // themselves appear in the window and are checked there.
        msgs.expect(QStringLiteral("Documento elettronico non creato per la fattura n. %1 del 09/03/2024")
                        .arg(c.doc.numero),
                    1);
        EmettiFatturaElettronica(conn(), kId, false);
        EXPECT_EQ(fin->mostrata, mostrata + 1);
        EXPECT_TRUE(fin->erroriMostrati.join('\n').contains(QString::fromUtf8(c.errore)))
            << fin->erroriMostrati.join('\n').toStdString();
        // The folder is not emptied between the two cases, so a file wrongly written by either one
        // would show here.
        EXPECT_TRUE(fileScritti().isEmpty());
        EXPECT_FALSE(dataRegistrata().isValid());
    }
}

// Rows that lower their department's total, and so the summary, are lines
// that take their amount off: the gift key's row, in its row's department
// (whose rate then sums to nothing), and a return voucher used as a row.
TEST_P(EmettiFatturaTest, RowsThatTakeOffAreLinesOfTheirOwn) {
    // The rows add up to the total: 19.90 - 19.90 + 35 + 10 - 5 = 40. The header has no slot at
    // 22%, because the item and its gift row cancel out, yet both are lines at that rate.
    documento(Documento{"F", false, 42, "", "40.00", {{90, 0, "35", "0"}, {10, 10, "5.00", "0.45"}},
                        {{"A", "Pentola", 1, "19.90"},
                         {"A", "OMAGGIO RIGA PRECEDENTE", 1, "-19.90"},
                         {"A", "Corso", 1, "35", 90, 7},
                         {"A", "Pane", 1, "10.00", 10, 1},
                         {"B", "Uso buono 5,00", -1, "-5.00", 10, 1}},
                        {{1, "40.00"}}});
    intestazione("C1");
    msgs.expect(QString::fromUtf8(kCreato), 1);
    EmettiFatturaElettronica(conn(), kId, false);
    EXPECT_EQ(fin->mostrata, 0) << fin->erroriMostrati.join(QLatin1Char('\n')).toStdString();
    // Lines that take off keep a positive quantity and carry the minus in the price, even the
    // voucher row, which is stored with quantity -1. Its amount is 5 / 1.10 = 4.5455.
    EXPECT_EQ(linee(), QStringList({"1||Pentola|1|PZ|16.311500|16.3115|22|",
                                    "2|AB|OMAGGIO RIGA PRECEDENTE|1|PZ|-16.311500|-16.3115|22|",
                                    "3||Corso|1|PZ|35.000000|35.0000|0|N4", "4||Pane|1|PZ|9.090900|9.0909|10|",
                                    "5|AB|Uso buono 5,00|1|PZ|-4.545500|-4.5455|10|"}));
    // The entry at 22% with zero amounts has no slot behind it and follows those that do; without
    // it the two lines at 22% would lack a summary. The 10% entry comes from its slot: 5.00 - 0.45
    // = 4.55.
    EXPECT_EQ(riepilogo(), QStringList({"0|N4|35.0000|0.0000|I|Esente art. 10", "10||4.5500|0.4500|I|",
                                        "22||0.0000|0.0000|I|"}));
    EXPECT_EQ(fileScritti().size(), 1);
}

// A split-payment document ("S") without cash rows (an invoice of receipts
// already paid): its total holds the VAT the buyer pays to the State, and
// the one payment asked for is the goods without it.
TEST_P(EmettiFatturaTest, ASplitPaymentInvoiceAsksForItsGoodsWithoutTheVat) {
    documento(Documento{"F", false, 21, "", "12.20", {{22, 22, "12.20", "2.20"}}, {{"A", "Penna", 1, "12.20"}}, {}});
    // Set after the insert, because the fixture stores this column as null.
    exec(QStringLiteral("UPDATE MOVIMENTI_TESTATE SET TV_ESIGIVA='S'"));
    intestazione("C1");
    msgs.expect(QString::fromUtf8(kCreato), 1);
    EmettiFatturaElettronica(conn(), kId, false);
    EXPECT_EQ(generaliDocumento(), "TD01|21|2024-03-09|12.2000|EUR|VENDITA|");
    EXPECT_EQ(riepilogo(), QStringList{"22||10.0000|2.2000|S|"});
    // 12.20 less the 2.20 of VAT leaves 10.00 to pay, while the document total above stays at
    // 12.20. Date and key are empty because there are no takings.
    EXPECT_EQ(pagamenti(), QStringList{"TP02|MP01||10.0000|"});
}

// The check before a document's number names each payment the exchange
// cannot take, as the shop knows it; cash, a mode of the list and the
// change pass.
TEST_P(EmettiFatturaTest, PaymentsWithoutAPaymentModeAreNamedBeforeTheNumber) {
    // Prepares the refused kinds: a payment with no mode at all, and one whose mode MP99 is not
    // accepted. The voucher with code 2, added next, is the one that payment key 1002 leads to.
    exec(QStringLiteral("INSERT INTO RDC_TOTALI (TOT_ID, TOT_DESCRIZIONE, TOT_MPFE) VALUES (9990, 'CARTA PREPAGATA', "
                        "NULL), (7, 'SATISPAY', 'MP99')"));
    exec(QStringLiteral("INSERT INTO BUONIPASTO (BP_CODICE, BP_DESCRIZIONE, BP_IMPORTO) VALUES (2, 'TICKET 8,00', 8)"));
    // The document is built in memory and never saved, since the check works on the data before a
    // number exists. Total, slot and row agree (40 with 7.21 of VAT at 22%), so any error can only
    // come from the payments.
    DocumentoFE d;
    d.tipoDoc = QStringLiteral("F");
    d.totale = eur("40");
    d.slot[0] = {22, 22, eur("40"), eur("7.21")};
    d.righe.push_back({QStringLiteral("A"), QString(), 0, QStringLiteral("Pentola"), 1, QStringLiteral("PZ"),
                       eur("40"), 22, {}});
    const struct {
        int tipo;
        const char* errore; // empty: accepted
    } casi[] = {
        {0, ""},
        {2, ""},
        {1002, "Pagamento con buono pasto TICKET 8,00: la fattura elettronica non ha una modalità di pagamento per i "
               "buoni pasto; incassare la fattura con un altro pagamento"},
        {9990, "Pagamento CARTA PREPAGATA: manca la modalità di pagamento della fattura elettronica"},
        {7, "Pagamento SATISPAY: modalità di pagamento MP99 non valida per la fattura elettronica"},
    };
    for (const auto& c : casi) {
        SCOPED_TRACE(c.tipo);
        // The payment of 50 less 10 of change matches the total of 40. The change row is there in
        // every case and must never add an error of its own.
        d.pagamenti = {{c.tipo, eur("50"), {}}, {9999, eur("-10"), {}}};
        const QStringList errori = ControllaCorpoFE(conn(), d);
        // The whole list is compared, so an extra message fails the case just as a missing one
        // does.
        EXPECT_EQ(errori, *c.errore ? QStringList{QString::fromUtf8(c.errore)} : QStringList());
    }
}

// The tests above are parameterised and run only through this instantiation, once for each
// database engine.
BN_ON_BOTH_ENGINES(EmettiFatturaTest);

} // namespace
} // namespace bn::fe::test
