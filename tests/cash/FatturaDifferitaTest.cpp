// The deferred invoice of a customer's receipts and delivery notes: the
// period's start, the documents to invoice, the invoice with its rows,
// receivable and marks, its variants, faults at every write and two
// workstations issuing at once; on both engines, another store's rows
// staying out and untouched.
#include "cash/FatturaDifferita.h"
#include "cash/AggiornaChiusure.h"
#include "cash/ListeIncassi.h"
#include "cash/RegistroCassa.h"

#include "base/Clock.h"
#include "core/DocumentoFE.h"
#include "core/StampeDocumenti.h"
#include "db/TableLocks.h"
#include "shell/AreaRights.h"
#include "tests/support/ServicesFixture.h"
#include "tests/support/TestProcesses.h"

#include <QProcess>
#include <memory>
#include <vector>

namespace bn::test {
namespace {

// The fixture stores two receipts of one customer next to documents that must stay out, and the
// tests pass document ids to EmettiFatturaDifferita and read back the invoice, the marks on its
// sources, the receivable, the counter and the locks. The print hook, the electronic invoice
// services and the table locks are global callbacks: tests replace them to watch or disturb a
// step, and TearDown restores them. Tests of refusals and faults compare snapshots taken by
// scritto() before and after. Two further tests go through the till closing and through separate
// processes. The dt helper parses the timestamps.
QDateTime dt(const char* t) {
    return QDateTime::fromString(QString::fromLatin1(t), QStringLiteral("yyyy-MM-dd HH:mm:ss"));
}

// This is a plain TEST because the function depends on its date alone and needs no database.
TEST(DataInizioFatturazione, AroundTheFifteenthAndAcrossTheYear) {
    // Up to the 15th the period starts on the first of the previous month, from the 16th on the
    // first of the current one. So 15 March gives 01/2/2026, 16 March gives 01/3/2026, and 10
    // January steps back into 2025. The month is written without a leading zero.
    const struct {
        QDate oggi;
        const char* inizio;
    } casi[] = {
        {QDate(2026, 3, 20), "01/3/2026"}, {QDate(2026, 3, 16), "01/3/2026"}, {QDate(2026, 3, 15), "01/2/2026"},
        {QDate(2026, 3, 1), "01/2/2026"},  {QDate(2026, 1, 10), "01/12/2025"}, {QDate(2026, 1, 15), "01/12/2025"},
        {QDate(2026, 1, 16), "01/1/2026"}, {QDate(2026, 12, 31), "01/12/2026"},
    };
    // The date is printed on failure because the expected text alone does not tell which case
    // broke: several cases share it.
    for (const auto& c : casi) EXPECT_EQ(TestoInizioFatturazione(c.oggi), QString::fromLatin1(c.inizio)) << c.oggi.toString();
}

class FatturaDifferitaTest : public ServicesTest {
protected:
    // Documents 1 and 2 are the ones most tests invoice. The others each break one condition of
    // the selection, and a test that needs one of them changes that condition first.
    void SetUp() override {
        ServicesTest::SetUp();
        // The base SetUp may have skipped or failed without leaving this function, so the seeding
        // must stop here by itself.
        if (IsSkipped() || HasFatalFailure()) return;
        m_admin = gOpAdmin;
        gOpAdmin = true;
        gFormatoValuta = QStringLiteral("#,##0.00");
        // Zero makes the invoices count in NUMFAT and carry no letter. The letter D is set all the
        // same, so that a wrong use of it would show; the Variants test switches to series 8,
        // where it applies.
        gNumeratoreFattDiff = 0;
        gLetteraleFatture = QString();
        gLetteraleFattDiff = QStringLiteral("D");
        Clock::setFixed(dt("2026-03-09 10:00:00"));
        // Copies of the callbacks are kept because tests assign over single members. They serve
        // for TearDown and for going back to the installed services in the middle of a test.
        m_servizi = serviziFatturaElettronica();
        m_stampe = stampeDocumenti();
        // Each print is recorded as id and flag, so "7:0" would be invoice 7 with a false flag.
        stampeDocumenti().fattura = [this](db::Connection&, int32_t id, bool registratore) {
            stampate << QStringLiteral("%1:%2").arg(id).arg(registratore);
        };
        // The lock request names its tables in one text separated by '|', which is split here for
        // BloccaTabelle.
        impostaBloccoTabelle([](db::Connection& c, const QString& t) {
            return db::BloccaTabelle(c, t.split(QLatin1Char('|')));
        });
        // The customers differ in two columns: C2 has CF_ESIGIVA 'S', the split payment, and C3
        // has CF_FATELE 1, which makes it a receiver of electronic invoices.
        exec("INSERT INTO CLIFOR (CF_CODPV, CF_CODICE, CF_COGNOME, CF_NOME, CF_INDIRIZZO, CF_CAP, CF_CITTA, "
             "CF_PROVINCIA, CF_NAZIONE, CF_CF_PIVA, CF_ESIGIVA, CF_FATELE) VALUES "
             "('NEG1','C1','Rossi','Mario','Via Roma 1','00100','Roma','RM','IT','RSSMRA80A01H501U',NULL,0),"
             "('NEG1','C2','Comune','di Roma','Piazza 1','00100','Roma','RM','IT','01234567890','S',0),"
             "('NEG1','C3','Bianchi','Ugo','Via 2','00100','Roma','RM','IT','02345678901','I',1)");
        // Two receipts of Rossi: VAT codes 1 (22 %) and 2 (10 %).
        documento(1, "S", 11, "2026-03-02", "C1", 100, 122, {{1, 22, 122, 22}});
        // The VAT codes stand in the opposite order to the one expected on the invoice, and code 1
        // also occurs in receipt 1. Adding slots up by position instead of by code would give
        // wrong totals.
        documento(2, "S", 12, "2026-03-03", "C1", 100, 116, {{2, 10, 55, 5}, {1, 22, 61, 11}});
        riga(1, 1, "A", "", "Pane", 2, 61, true);
        riga(1, 2, "C", "", "nota", 0, 0);
        riga(1, 3, "M", "", "Sigarette", 1, 5); // monopoly goods: left out
        riga(1, 4, "B", "", "Buono reso", 1, -5); // return voucher: left out
        // A kit and its component: the row marked P reaches the invoice, the one marked F does
        // not.
        riga(2, 1, "A", "P", "Cesto", 1, 55);
        riga(2, 2, "A", "F", "Componente", 1, 0); // kit component: left out
        riga(2, 3, "S", " ", "Subtotale", 0, 55);
        // The period tested starts on 1 February, so this receipt misses it by one day.
        documento(3, "S", 13, "2026-01-31", "C1", 10, 10, {}); // before the period
        documento(4, "D", 5, "2026-03-04", "C1", 10, 10, {}, "RE"); // not a sale
        documento(5, "S", 14, "2026-03-04", "C1", 10, 10, {}, "VE", "F"); // invoiced
        // Same number, date and customer as receipt 1 but in another store, with amounts of 999
        // that would stand out in any total.
        documento(50, "S", 11, "2026-03-02", "C1", 999, 999, {{1, 22, 999, 99}}, "VE", "", "ALTRO");
        // The whole row is kept as text, so that a change to any column of the other store's
        // document is noticed.
        m_altro = rows("SELECT * FROM MOVIMENTI_TESTATE WHERE TV_CODPV='ALTRO'");
        // The server's identity does not see the ids written above.
        if (!isSqlite()) exec("SELECT setval(pg_get_serial_sequence('movimenti_testate', 'tv_id'), 1000)");
    }
    // The callbacks may hold pointers to this fixture or to a test's locals, so they are replaced
    // before the base class takes its part down.
    void TearDown() override {
        serviziFatturaElettronica() = m_servizi;
        stampeDocumenti() = m_stampe;
        impostaBloccoTabelle({});
        gOpAdmin = m_admin;
        Clock::reset();
        ServicesTest::TearDown();
    }
    // One VAT slot of a document header. The gross amount includes the VAT: 122 with 22 of VAT at
    // 22 %.
    struct Slot {
        int codice;
        double aliquota;
        double lordo;
        double iva;
    };
    // Writes a document header with a chosen id. An empty status is stored as NULL, which is how a
    // document not yet invoiced looks. The customer's store stays NEG1 even when the document
    // belongs to another one.
    void documento(int id, const char* tipo, int numero, const char* data, const char* cliente, double merce,
                   double totale, QList<Slot> slot, const char* causale = "VE", const char* stato = "",
                   const char* pv = "NEG1") {
        QString colonne = "TV_CODPV, TV_ID, TV_TIPODOC, TV_NUMDOC, TV_DATDOC, TV_CAUSALE, TV_CF_CODPV, TV_CLIENTE, "
                          "TV_TOTMERCE, TV_TOTALEDOCUMENTO, TV_STATO";
        QVariantList valori{pv, id, tipo, numero, QDateTime(QDate::fromString(data, Qt::ISODate), QTime(0, 0)),
                            causale, "NEG1", cliente, merce, totale, *stato ? QVariant(stato) : QVariant()};
        // Each slot adds five columns, numbered from 0, and the five values must follow in the
        // same order. Slots not passed are left to the table's defaults.
        for (int n = 0; n < slot.size(); ++n) {
            colonne += QStringLiteral(", TV_CODIVA%1, TV_ALIVA%1, TV_DESIVA%1, TV_TOTAL%1, TV_TOTIVA%1").arg(n);
            valori << slot[n].codice << slot[n].aliquota << QStringLiteral("Iva %1%").arg(slot[n].aliquota)
                   << slot[n].lordo << slot[n].iva;
        }
        // The placeholders are counted from the values, so the statement grows with the slots.
        QStringList segni;
        for (int i = 0; i < valori.size(); ++i) segni << "?";
        exec("INSERT INTO MOVIMENTI_TESTATE (" + colonne + ") VALUES (" + segni.join(',') + ")", valori);
    }
    // Writes one row of a NEG1 document. The long description is the short one plus " lunga",
    // which lets a test tell which of the two was used.
    void riga(int id, int n, const char* tipo, const char* db, const char* descrizione, double q, double totale,
              bool percento = false) {
        // The price is derived from total and quantity, 61 / 2 = 30.5 for the bread. Notes and
        // subtotals have quantity 0 and get price 0 instead of a division by zero. Department 3,
        // VAT code 1 and the unit are the same for all rows.
        exec("INSERT INTO MOVIMENTI_RIGHE (RV_CODPV, RV_ID, RV_RIGA, RV_TIPO, RV_DB, RV_CODART, RV_DESCBREVE, "
             "RV_DESCRIZIONE, RV_QUANTITA, RV_PREZZO, RV_TOTSCO, RV_SCPERC, RV_REPARTO, RV_CODIVA, RV_UDM) "
             "VALUES ('NEG1',?,?,?,?,?,?,?,?,?,?,?,3,1,'pz')",
             {id, n, tipo, *db ? QVariant(db) : QVariant(), QStringLiteral("ART%1").arg(n), descrizione,
              QString::fromUtf8(descrizione) + " lunga", q, q ? totale / q : 0.0, totale, percento});
    }
    // A null counter reads as 0, so 0 means that no number has been taken from that series.
    int numfat(const char* colonna = "NUMFAT") {
        return scalar(QStringLiteral("SELECT %1 FROM NUMERATORI").arg(colonna)).toInt();
    }
    // A snapshot of what an issue can leave behind: invoice headers, their rows, cash rows and the
    // marks on receipts 1 and 2. The receipts' own rows are numbered from 1 to 4 and an invoice's
    // from 100, so the row number tells them apart. Two equal snapshots mean that none of this
    // changed.
    QStringList scritto() {
        return rows("SELECT TV_ID FROM MOVIMENTI_TESTATE WHERE TV_TIPODOC='F'") +
               rows("SELECT RV_ID FROM MOVIMENTI_RIGHE WHERE RV_RIGA>=100") + rows("SELECT CA_ID FROM CASSA") +
               rows("SELECT TV_ID, TV_STATO, TV_SC_ASS FROM MOVIMENTI_TESTATE WHERE TV_ID IN (1, 2) ORDER BY TV_ID");
    }

    bool m_admin = false;
    ServiziFatturaElettronica m_servizi;
    StampeDocumenti m_stampe;
    QStringList stampate;
    QStringList m_altro;
};

TEST_P(FatturaDifferitaTest, TheDocumentsToInvoiceOfTheCustomer) {
    QList<QStringList> righe;
    // For 9 March the start is 1 February. Out of the seeded documents, 3 is too old, 4 is no
    // sale, 5 is already invoiced and 50 is another store's.
    ASSERT_TRUE(CaricaDocumentiDaFatturare(conn(), kNegozio, "NEG1|C1", DataInizioFatturazione(QDate(2026, 3, 9)),
                                           righe));
    // The columns are the id, the date, the description and the gross total as formatted text.
    EXPECT_EQ(righe, (QList<QStringList>{{"1", "02/03/2026", "Scontrino 11", "122,00"},
                                         {"2", "03/03/2026", "Scontrino 12", "116,00"}}));
    // With the causal of a sale, the delivery note now qualifies as well.
    exec("UPDATE MOVIMENTI_TESTATE SET TV_CAUSALE='VE' WHERE TV_ID=4");
    // The start date itself belongs to the period: receipt 13 of 31 January is listed. It comes
    // after 11 and 12 although it is older, and the delivery note follows the receipts.
    ASSERT_TRUE(CaricaDocumentiDaFatturare(conn(), kNegozio, "NEG1|C1", QDate(2026, 1, 31), righe));
    QStringList documenti;
    for (const QStringList& r : righe) documenti << r[2];
    EXPECT_EQ(documenti, (QStringList{"Scontrino 11", "Scontrino 12", "Scontrino 13", "DDT 5"}));
    // The list still holds four rows from the call before, so an empty result also proves that it
    // is cleared.
    ASSERT_TRUE(CaricaDocumentiDaFatturare(conn(), kNegozio, "NEG1|C2", QDate(2026, 2, 1), righe));
    EXPECT_TRUE(righe.isEmpty());
}

TEST_P(FatturaDifferitaTest, TwoReceiptsMakeOneInvoiceWithAnUnpaidReceivable) {
    const RisultatoFattura r = EmettiFatturaDifferita(conn(), kNegozio, {1, 2});
    ASSERT_EQ(r.esito, EsitoFattura::Emessa) << r.messaggio;
    EXPECT_TRUE(r.messaggio.isEmpty()) << r.messaggio;
    const QVariantList id{static_cast<qlonglong>(r.id)};
    // The customer's data are copied into the header from CLIFOR. The letter is empty because
    // series 0 is in use, and TV_STATO is null because the invoice itself has not been invoiced.
    EXPECT_EQ(rows("SELECT TV_CODPV, TV_TIPODOC, TV_LETDOC, TV_NUMDOC, TV_SC_ASS, TV_CAUSALE, TV_DESCAU, "
                   "TV_CF_CODPV, TV_CLIENTE, TV_COGNOME, TV_NOME, TV_INDIRIZZO, TV_CAP, TV_CITTA, TV_PROVINCIA, "
                   "TV_NAZIONE, TV_CF_PIVA, TV_PAGAMENTO, TV_SPEDIZIONE, TV_ASPETTO, TV_COLLI, TV_OPERATORE, "
                   "CASE WHEN TV_ISDIFF<>0 THEN 1 ELSE 0 END, TV_STATO, TV_ESIGIVA FROM MOVIMENTI_TESTATE "
                   "WHERE TV_ID=?",
                   id),
              QStringList{"NEG1|F||1|-1|FD|Fattura differita|NEG1|C1|Rossi|Mario|Via Roma 1|00100|Roma|RM|IT|"
                          "RSSMRA80A01H501U||||0|MARIO|1|<null>|<null>"});
    // The document date is the bare day, the time of issue goes into TV_DATORA.
    EXPECT_EQ(dateTime("SELECT TV_DATDOC FROM MOVIMENTI_TESTATE WHERE TV_ID=?", id), dt("2026-03-09 00:00:00"));
    EXPECT_EQ(dateTime("SELECT TV_DATORA FROM MOVIMENTI_TESTATE WHERE TV_ID=?", id), dt("2026-03-09 10:00:00"));
    // Equal VAT codes are added up across the receipts: code 1 gives 122 + 61 = 183 with 22 + 11 =
    // 33 of VAT, code 2 keeps its 55 and 5. The goods are 100 + 100 and the total is 122 + 116 =
    // 238.
    EXPECT_EQ(rows("SELECT CAST(TV_TOTMERCE AS INTEGER), CAST(TV_TOTALEDOCUMENTO AS INTEGER), TV_CODIVA0, "
                   "CAST(TV_TOTAL0 AS INTEGER), CAST(TV_TOTIVA0 AS INTEGER), TV_CODIVA1, CAST(TV_TOTAL1 AS INTEGER), "
                   "CAST(TV_TOTIVA1 AS INTEGER), TV_DESIVA1, TV_CODIVA2 FROM MOVIMENTI_TESTATE WHERE TV_ID=?",
                   id),
              QStringList{"200|238|1|183|33|2|55|5|Iva 10%|0"});
    // Reference rows, then each receipt's own rows, numbered 100, 200 ...
    EXPECT_EQ(rows("SELECT RV_RIGA, RV_TIPO, RV_DB, RV_DESCBREVE, RV_REPARTO, "
                   "CASE WHEN RV_SCPERC<>0 THEN 1 ELSE 0 END FROM MOVIMENTI_RIGHE WHERE RV_ID=? ORDER BY RV_RIGA",
                   id),
              (QStringList{"100|C| |Sc. n. 11 del 02/03/2026|-1|0", "200|A| |Pane|3|1", "300|C| |nota|3|0",
                           "400|C| |Sc. n. 12 del 03/03/2026|-1|0", "500|A|P|Cesto|3|0", "600|S| |Subtotale|3|0"}));
    // The reference row has a short and a long form: the abbreviated "Sc." above, the full word
    // here.
    EXPECT_EQ(scalar("SELECT RV_DESCRIZIONE FROM MOVIMENTI_RIGHE WHERE RV_ID=? AND RV_RIGA=400", id).toString(),
              QStringLiteral("Scontrino n. 12 del 03/03/2026"));
    // Receipts only: they keep their own cash rows, the invoice adds none.
    EXPECT_EQ(count("SELECT COUNT(*) FROM CASSA"), 0);
    // The source receipts get status F, and their TV_SC_ASS holds the id of the invoice. Receipt 3
    // was not passed and stays unmarked.
    EXPECT_EQ(rows("SELECT TV_ID, TV_STATO, TV_SC_ASS FROM MOVIMENTI_TESTATE WHERE TV_ID IN (1, 2, 3) ORDER BY TV_ID"),
              (QStringList{QStringLiteral("1|F|%1").arg(r.id), QStringLiteral("2|F|%1").arg(r.id), "3|<null>|<null>"}));
    EXPECT_EQ(numfat(), 1);
    EXPECT_EQ(count("SELECT COUNT(*) FROM LOCKS"), 0);
    // One print, for the new invoice, with the flag false.
    EXPECT_EQ(stampate, QStringList{QStringLiteral("%1:0").arg(r.id)});
    EXPECT_EQ(rows("SELECT * FROM MOVIMENTI_TESTATE WHERE TV_CODPV='ALTRO'"), m_altro);
    // Issued again: the sources are invoiced now.
    const RisultatoFattura di_nuovo = EmettiFatturaDifferita(conn(), kNegozio, {1});
    // The status F written by the first issue is what refuses the second. The message names the
    // receipt, and the counter below stays at 1, so the refusal uses up no number.
    EXPECT_EQ(di_nuovo.esito, EsitoFattura::GiaFatturato);
    EXPECT_TRUE(di_nuovo.messaggio.contains("Scontrino n. 11 del 02/03/2026")) << di_nuovo.messaggio;
    EXPECT_EQ(numfat(), 1);
}

// A receipt whose goods a refund or a credit note gave back is not invoiced:
// the invoice would bill goods paid back. The issue stops naming the receipt
// and the return, and writes nothing, also when the return is stored while
// the invoice is being made; a held return gave nothing back yet.
TEST_P(FatturaDifferitaTest, AReceiptWhoseGoodsWentBackIsNotInvoiced) {
    // Stores a return linked through TV_RIFID to the receipt it gives back. It has the fixed id
    // 60, so the previous one must be deleted before another is stored.
    const auto reso = [this](const char* tipo, int numero, int rifId) {
        exec("INSERT INTO MOVIMENTI_TESTATE (TV_CODPV, TV_ID, TV_TIPODOC, TV_NUMDOC, TV_DATDOC, TV_CAUSALE, "
             "TV_CF_CODPV, TV_CLIENTE, TV_TOTALEDOCUMENTO, TV_RIFID) VALUES ('NEG1', 60, ?, ?, ?, 'VE', 'NEG1', 'C1', "
             "-61, ?)",
             {tipo, numero, dt("2026-03-05 00:00:00"), rifId});
    };
    // The document types tell the returns apart: B is a refund, N a credit note, V a held return.
    // The held one comes last because its round issues the invoice and marks both receipts, after
    // which the rounds comparing with the first snapshot could not pass.
    const struct {
        const char* nome;
        const char* tipo;
        int rifId;
        bool durante; // stored while the invoice is being made
        EsitoFattura esito;
        const char* motivo;
    } casi[] = {
        {"a refund of the first receipt", "B", 1, false, EsitoFattura::MerceResa,
         "Scontrino n. 11 del 02/03/2026: merce resa con il reso n. 7 del 05/03/2026"},
        {"a credit note of the second", "N", 2, false, EsitoFattura::MerceResa,
         "Scontrino n. 12 del 03/03/2026: merce resa con la nota di credito n. 7 del 05/03/2026"},
        {"a refund stored meanwhile", "B", 2, true, EsitoFattura::MerceResa,
         "Scontrino n. 12 del 03/03/2026: merce resa con il reso n. 7 del 05/03/2026"},
        {"a held return", "V", 1, false, EsitoFattura::Emessa, ""},
    };
    // Taken before any return exists. The returns do not disturb the comparison, since scritto()
    // reads neither their type nor their id.
    const QStringList prima = scritto();
    for (const auto& c : casi) {
        SCOPED_TRACE(c.nome);
        exec("DELETE FROM MOVIMENTI_TESTATE WHERE TV_ID=60");
        // The customer check is called in the course of the issue, which makes it the place to
        // store a return that the caller could not have seen beforehand. It answers that no
        // electronic invoice is wanted and lets the issue go on.
        if (c.durante)
            serviziFatturaElettronica().checkDatiFE = [&](db::Connection&, const QString&, const QString&,
                                                          const QString&, bool& fe) {
                fe = false;
                reso(c.tipo, 7, c.rifId);
                return true;
            };
        else
            reso(c.tipo, 7, c.rifId);
        const RisultatoFattura r = EmettiFatturaDifferita(conn(), kNegozio, {1, 2});
        // The replaced check refers to variables of this round, so it is removed before the next
        // one starts.
        serviziFatturaElettronica() = m_servizi;
        EXPECT_EQ(r.esito, c.esito) << r.messaggio;
        // The held return lets the invoice through, so the checks that nothing was written do not
        // apply to it.
        if (c.esito == EsitoFattura::Emessa) continue;
        // The message is compared by its beginning: it must open with the receipt and the return,
        // whatever text follows.
        EXPECT_TRUE(r.messaggio.startsWith(QString::fromUtf8(c.motivo))) << r.messaggio;
        EXPECT_EQ(scritto(), prima);
        EXPECT_EQ(numfat(), 0);
        EXPECT_EQ(count("SELECT COUNT(*) FROM LOCKS"), 0);
    }
}

// The cases run one after the other on the same data, so later ones see the invoices and counters
// of earlier ones. Each uses documents that no earlier successful issue has marked.
TEST_P(FatturaDifferitaTest, Variants) {
    // Nothing ticked, another store's document, a missing customer.
    EXPECT_EQ(EmettiFatturaDifferita(conn(), kNegozio, {}).esito, EsitoFattura::NessunDocumento);
    // Document 50 exists, but in another store, and gives the same result as an empty selection.
    EXPECT_EQ(EmettiFatturaDifferita(conn(), kNegozio, {50}).esito, EsitoFattura::NessunDocumento);
    // Receipt 1 still has a valid customer, and the issue stops nevertheless. Receipt 2 keeps the
    // unknown customer from here on and is not used again in this test.
    exec("UPDATE MOVIMENTI_TESTATE SET TV_CLIENTE='NONC' WHERE TV_ID=2");
    RisultatoFattura r = EmettiFatturaDifferita(conn(), kNegozio, {1, 2});
    EXPECT_EQ(r.esito, EsitoFattura::ClienteInesistente);
    EXPECT_EQ(r.messaggio, QStringLiteral("Cliente inesistente"));
    EXPECT_EQ(count("SELECT COUNT(*) FROM MOVIMENTI_TESTATE WHERE TV_TIPODOC='F'"), 0);
    EXPECT_EQ(numfat(), 0);

    // Series 8 with its letter, on a delivery note's receivable too: unpaid,
    // due today.
    gNumeratoreFattDiff = 8;
    // A delivery note of 10 without VAT slots, invoiced together with receipt 1.
    documento(11, "D", 9, "2026-03-05", "C1", 10, 10, {});
    r = EmettiFatturaDifferita(conn(), kNegozio, {1, 11});
    ASSERT_EQ(r.esito, EsitoFattura::Emessa) << r.messaggio;
    // Number 1 of the separate series followed by its letter D. NUMFATDIF moves and NUMFAT stays
    // at 0.
    EXPECT_EQ(r.numeroTesto, QStringLiteral("1D"));
    EXPECT_EQ(numfat("NUMFATDIF"), 1);
    EXPECT_EQ(numfat(), 0);
    // The receivable is 10, the delivery note alone. The 122 of the receipt is left out, since a
    // receipt has its own cash rows from the till.
    EXPECT_EQ(rows("SELECT CA_CODPV, CA_TIPO, CA_TOTALE, CA_CF_CODPV, CA_CLIENTE, CA_DOCUM, CAST(CA_IMPORTO AS "
                   "INTEGER), CA_PAGATO, CA_ID_VEN FROM CASSA"),
              QStringList{QStringLiteral("NEG1|V|0|NEG1|C1|Fattura n. 1D del 09/03/2026|10|0|%1").arg(r.id)});
    EXPECT_EQ(dateTime("SELECT CA_SCADENZA FROM CASSA"), dt("2026-03-09 00:00:00"));

    // Two delivery notes of a split-payment customer, as DatiDDT of its electronic invoice.
    documento(6, "D", 7, "2026-03-04", "C2", 100, 122, {{1, 22, 122, 22}});
    // Together the two notes have 150 of goods and 177 with VAT, two figures far enough apart to
    // show which one the receivable takes.
    documento(7, "D", 8, "2026-03-05", "C2", 50, 55, {{2, 10, 55, 5}});
    QList<RiferimentoDDT> riferimenti;
    // Electronic invoicing is switched on for C2 alone. The title is checked too, as it is what
    // the customer check receives from the issue.
    serviziFatturaElettronica().checkDatiFE = [](db::Connection&, const QString&, const QString& cliente,
                                                 const QString& titolo, bool& fe) {
        EXPECT_EQ(titolo, QStringLiteral("Emissione fattura riepilogativa"));
        fe = cliente == QLatin1String("C2");
        return true;
    };
    // Keeps the references it is given and then fails with a reason. The electronic document is
    // made after the invoice is stored, so the failure must not undo it.
    serviziFatturaElettronica().emettiFatturaElettronica = [&](db::Connection&, int64_t, const QList<RiferimentoDDT>& d,
                                                               QString& errore) {
        riferimenti = d;
        errore = QStringLiteral("disco pieno");
        return false;
    };
    r = EmettiFatturaDifferita(conn(), kNegozio, {6, 7});
    ASSERT_EQ(r.esito, EsitoFattura::Emessa) << r.messaggio;
    // Each delivery note becomes a pair of number and ISO date, in the order of the documents.
    EXPECT_EQ(riferimenti, (QList<RiferimentoDDT>{{"7", "2026-03-04"}, {"8", "2026-03-05"}}));
    EXPECT_TRUE(r.messaggio.contains("disco pieno")); // reported; the invoice stays
    // With split payment the customer pays the VAT to the State and not to the shop, so 100 + 50 =
    // 150 is owed and not 177.
    EXPECT_DOUBLE_EQ(scalar("SELECT CA_IMPORTO FROM CASSA WHERE CA_ID_VEN=?", {static_cast<qlonglong>(r.id)}).toDouble(),
                     150); // the notes' own taxable amounts
    // One print for the invoice of series 8 and one for this one: the failed electronic document
    // did not prevent it.
    EXPECT_EQ(stampate.size(), 2);

    // The stand-in refuses a customer who receives electronic invoices.
    serviziFatturaElettronica() = m_servizi;
    // C3 is the customer with CF_FATELE set, which leads the installed services to the message
    // expected next.
    documento(8, "S", 15, "2026-03-05", "C3", 10, 10, {});
    msgs.expect(QStringLiteral("fattura elettronica non è ancora disponibile"), mb::OK);
    EXPECT_EQ(EmettiFatturaDifferita(conn(), kNegozio, {8}).esito, EsitoFattura::Fermata);
    EXPECT_EQ(count("SELECT COUNT(*) FROM MOVIMENTI_TESTATE WHERE TV_STATO='F' AND TV_ID=8"), 0);

    // More than eight VAT codes stop before anything is written.
    QList<Slot> otto, altri;
    // Codes 10 to 17 fill all eight slots of a header, and code 30 on the other receipt is the
    // ninth. Each receipt would fit on its own; together they do not.
    for (int i = 0; i < 8; ++i) otto << Slot{10 + i, 1, 1, 0};
    altri << Slot{30, 1, 1, 0};
    documento(9, "S", 16, "2026-03-05", "C1", 8, 8, otto);
    documento(10, "S", 17, "2026-03-05", "C1", 1, 1, altri);
    // Earlier cases have left invoices behind, so the count is compared with this value and not
    // with zero.
    const int fatture = count("SELECT COUNT(*) FROM MOVIMENTI_TESTATE WHERE TV_TIPODOC='F'");
    EXPECT_EQ(EmettiFatturaDifferita(conn(), kNegozio, {9, 10}).esito, EsitoFattura::TroppeAliquote);
    EXPECT_EQ(count("SELECT COUNT(*) FROM MOVIMENTI_TESTATE WHERE TV_TIPODOC='F'"), fatture);
}

// A deferred invoice bills receipts whose money was taken, or is owed, at
// the till: the customer's receivables show each amount still owed once, and
// the takings do not count the receipts a second time. Delivery notes, which
// took no money, are owed on the invoice.
TEST_P(FatturaDifferitaTest, WhatTheCustomerOwesAfterTheInvoiceAndTheTakings) {
    // The payment types are replaced by two known ones: cash, which enters the till and is paid at
    // once, and credit, which does neither and is due in thirty days.
    exec("DELETE FROM RDC_TOTALI");
    exec("INSERT INTO RDC_TOTALI (TOT_ID, TOT_DESCRIZIONE, TOT_IN_CASSA, TOT_PAGATO, TOT_GIORNI) VALUES "
         "(0, 'CONTANTI', 1, 1, 0), (5, 'CREDITO', 0, 0, 30)");
    exec("UPDATE MOVIMENTI_TESTATE SET TV_CAUSALE='VE' WHERE TV_ID=4"); // a sale delivery note of 10,00
    // One cash row as the till would store it for a receipt. A receipt paid in two ways has two of
    // them.
    struct Pagamento {
        int documento;
        int tipo;
        double importo;
        bool pagato;
    };
    // One situation before the invoice and what must follow from it. An empty list of credits
    // means that the customer owes nothing.
    struct Caso {
        const char* nome;
        QList<int64_t> documenti;
        std::vector<Pagamento> pagamenti;
        QStringList crediti; // document and amount; %1 the invoice's number
        double incasso;      // what the invoice adds to the takings
    };
    // Amounts still owed keep the receipt's name, because its own cash row stays the receivable.
    // In the last case the delivery note had no cash row, so the invoice brings one of 10,00,
    // which is also the one case where the takings grow.
    const Caso casi[] = {
        {"a receipt paid in cash", {1}, {{1, 0, 122, true}}, {}, 0},
        {"a receipt on credit, still owed", {2}, {{2, 5, 116, false}}, {"Scontrino 12|116,00"}, 0},
        {"a receipt on credit, paid back since", {2}, {{2, 5, 116, true}}, {}, 0},
        {"one in cash, one on credit paid back", {1, 2}, {{1, 0, 122, true}, {2, 5, 116, true}}, {}, 0},
        {"one in cash, one on credit still owed",
         {1, 2},
         {{1, 0, 122, true}, {2, 5, 116, false}},
         {"Scontrino 12|116,00"},
         0},
        {"part in cash, part on credit still owed",
         {2},
         {{2, 0, 100, true}, {2, 5, 16, false}},
         {"Scontrino 12|16,00"},
         0},
        {"a delivery note and a receipt paid in cash",
         {4, 1},
         {{1, 0, 122, true}},
         {"Fattura n. %1 del 09/03/2026|10,00"},
         10},
    };
    // The takings are computed for the day the clock is fixed on, which holds both the receipts'
    // payments and the new invoice.
    const QDateTime inizio = dt("2026-03-09 00:00:00"), fine = dt("2026-03-10 00:00:00");
    for (const Caso& c : casi) {
        SCOPED_TRACE(c.nome);
        exec("DELETE FROM CASSA");
        // The invoice rows are found through their headers, so they must go before the headers do.
        exec("DELETE FROM MOVIMENTI_RIGHE WHERE RV_ID IN (SELECT TV_ID FROM MOVIMENTI_TESTATE WHERE TV_TIPODOC='F')");
        exec("DELETE FROM MOVIMENTI_TESTATE WHERE TV_TIPODOC='F'");
        // Without clearing the marks, the second case to use a receipt would be refused as already
        // invoiced. The counter is not reset, so the invoice number differs from case to case.
        exec("UPDATE MOVIMENTI_TESTATE SET TV_STATO=NULL, TV_SC_ASS=NULL WHERE TV_ID IN (1, 2, 4)");
        // The rows carry the number of the receipt they pay, 11 or 12, and are linked to it by
        // CA_ID_VEN. They are timed an hour before the invoice.
        for (const Pagamento& p : c.pagamenti)
            exec("INSERT INTO CASSA (CA_CODPV, CA_TIPO, CA_TOTALE, CA_CF_CODPV, CA_CLIENTE, CA_DOCUM, CA_DATA, "
                 "CA_IMPORTO, CA_ID_VEN, CA_SCADENZA, CA_PAGATO) VALUES ('NEG1','V',?,'NEG1','C1',?,?,?,?,?,?)",
                 {p.tipo, QStringLiteral("Scontrino %1").arg(p.documento == 1 ? 11 : 12), dt("2026-03-09 09:00:00"),
                  p.importo, p.documento, dt("2026-03-09 09:00:00"), p.pagato});
        // The takings are measured before and after the issue, so that the receipts' own payments
        // cancel out and what remains is due to the invoice.
        AggiornaChiusure prima;
        ASSERT_TRUE(prima.esegui(conn(), inizio, fine, AggiornaChiusure::Tutti));

        const RisultatoFattura r = EmettiFatturaDifferita(conn(), kNegozio, c.documenti);
        ASSERT_EQ(r.esito, EsitoFattura::Emessa) << r.messaggio;

        QList<QStringList> righe;
        ASSERT_TRUE(CaricaCrediti(conn(), kNegozio, true, "NEG1|C1", righe));
        QStringList crediti;
        // Columns 2 and 3 are the document and the amount, joined in the form used by the cases.
        for (const QStringList& riga : righe) crediti << riga[2] + QLatin1Char('|') + riga[3];
        QStringList attesi;
        // The number is known only after the issue, so it is put into the expected text here.
        for (const QString& a : c.crediti) attesi << a.arg(r.numeroTesto);
        EXPECT_EQ(crediti, attesi);
        AggiornaChiusure dopo;
        ASSERT_TRUE(dopo.esegui(conn(), inizio, fine, AggiornaChiusure::Tutti));
        // For a receipt of 122 paid in cash the difference must be 0: counting the invoice as well
        // would add the 122 a second time.
        EXPECT_EQ(dopo.IncassoPeriodo - prima.IncassoPeriodo, Currency::fromDouble(c.incasso));
    }
}

// What the electronic invoice would be refused for stops the invoice before
// its number; the check sees the invoice's rows, summary and receivable.
TEST_P(FatturaDifferitaTest, WhatItsElectronicInvoiceWouldBeRefusedForStopsItBeforeTheNumber) {
    exec("UPDATE MOVIMENTI_TESTATE SET TV_CAUSALE='VE' WHERE TV_ID=4");
    // C1 is registered as receiving no electronic invoices. This answer makes the issue treat it
    // as one who does, so that the check of the document is reached.
    serviziFatturaElettronica().checkDatiFE = [](db::Connection&, const QString&, const QString&, const QString&,
                                                 bool& fe) {
        fe = true;
        return true;
    };
    bool emessa = false;
    // The assignment is also the return value: the callback notes that it was called and reports
    // success.
    serviziFatturaElettronica().emettiFatturaElettronica = [&](db::Connection&, int64_t, const QList<RiferimentoDDT>&,
                                                               QString&) { return emessa = true; };
    std::vector<DocumentoFE> visti;
    // The check keeps a copy of the document it is shown and returns one reason. A list that is
    // not empty stops the invoice.
    impostaControlloDocumentoFE([&](db::Connection&, const DocumentoFE& d) {
        visti.push_back(d);
        return QStringList{QStringLiteral("manca il riepilogo dell'aliquota 10.00")};
    });
    const QStringList prima = scritto();
    const RisultatoFattura r = EmettiFatturaDifferita(conn(), kNegozio, {1, 4});
    // The check refers to locals of this test and is global, so it is removed as soon as the issue
    // returns.
    impostaControlloDocumentoFE({});
    EXPECT_EQ(r.esito, EsitoFattura::FatturaElettronicaNonValida);
    EXPECT_TRUE(r.messaggio.contains("manca il riepilogo dell'aliquota 10.00")) << r.messaggio;
    // Neither an invoice nor marks on the receipts remain, and the counter below is still at 0.
    EXPECT_EQ(scritto(), prima);
    EXPECT_EQ(numfat(), 0);
    EXPECT_FALSE(emessa);
    EXPECT_TRUE(stampate.isEmpty());
    // An ASSERT, because the next line reads the first element.
    ASSERT_EQ(visti.size(), 1u);
    const DocumentoFE& d = visti[0];
    EXPECT_EQ(d.tipoDoc, QStringLiteral("F"));
    // The receipt's 122 plus the delivery note's 10. The note has no VAT slots, so the first slot
    // holds the receipt's 122 and 22 alone.
    EXPECT_EQ(d.totale, Currency::fromInt(132));
    EXPECT_EQ(d.slot[0].codice, 1);
    EXPECT_EQ(d.slot[0].totale, Currency::fromInt(122));
    EXPECT_EQ(d.slot[0].iva, Currency::fromInt(22));
    // The rows carry the long descriptions. The monopoly goods and the return voucher of receipt 1
    // are already left out, and the delivery note has no rows of its own, so just its reference
    // appears.
    QStringList righe;
    for (const RigaDocumentoFE& x : d.righe) righe << x.tipo + QLatin1Char('|') + x.descrizione;
    EXPECT_EQ(righe, (QStringList{"C|Scontrino n. 11 del 02/03/2026", "A|Pane lunga", "C|nota lunga",
                                  "C|DDT n. 5 del 04/03/2026"}));
    ASSERT_EQ(d.pagamenti.size(), 1u); // the delivery note's receivable
    EXPECT_EQ(d.pagamenti[0].importo, Currency::fromInt(10));
}

TEST_P(FatturaDifferitaTest, AFaultAtEachWriteLeavesNothing) {
    // A sale delivery note among the receipts, so that a receivable is written.
    exec("UPDATE MOVIMENTI_TESTATE SET TV_CAUSALE='VE' WHERE TV_ID=4");
    // Each round must return to this same state, so one snapshot taken before the loop is enough.
    const QStringList prima = scritto();
    // The INSERTs are the invoice, its rows and the receivable. The UPDATE of MOVIMENTI_TESTATE
    // hits the marking of the source documents, the one of NUMERATORI the taking of the number.
    const struct {
        const char* evento;
        const char* tabella;
    } guasti[] = {{"INSERT", "MOVIMENTI_TESTATE"}, {"INSERT", "MOVIMENTI_RIGHE"}, {"INSERT", "CASSA"},
                  {"UPDATE", "MOVIMENTI_TESTATE"}, {"UPDATE", "NUMERATORI"}};
    // Message boxes raised by the failing writes are answered with OK, whatever their text.
    msgs.answerAll(mb::OK);
    for (const auto& g : guasti) {
        const QString evento = QString::fromLatin1(g.evento), tabella = QString::fromLatin1(g.tabella);
        if (isSqlite()) {
            exec(QStringLiteral("CREATE TRIGGER GUASTO BEFORE %1 ON %2 BEGIN SELECT RAISE(ABORT, 'guasto'); END")
                     .arg(evento, tabella));
        } else {
            // The function is shared by all rounds and is replaced each time, while the trigger
            // that calls it is created anew on the round's table.
            exec("CREATE OR REPLACE FUNCTION GUASTO() RETURNS trigger AS $$ BEGIN RAISE EXCEPTION 'guasto'; END $$ "
                 "LANGUAGE plpgsql");
            exec(QStringLiteral("CREATE TRIGGER GUASTO BEFORE %1 ON %2 FOR EACH ROW EXECUTE FUNCTION GUASTO()")
                     .arg(evento, tabella));
        }
        // The same documents can be used in each round because a failed issue must leave them
        // unmarked. A mark left behind would also make the next round end with a different result.
        const RisultatoFattura r = EmettiFatturaDifferita(conn(), kNegozio, {1, 2, 4});
        EXPECT_EQ(r.esito, EsitoFattura::Errore) << g.evento << " " << g.tabella;
        EXPECT_EQ(scritto(), prima) << g.evento << " " << g.tabella;
        EXPECT_EQ(numfat(), 0) << g.tabella;
        EXPECT_EQ(count("SELECT COUNT(*) FROM LOCKS"), 0);
        // Dropped before the next round creates a trigger of the same name. The syntax differs:
        // PostgreSQL needs the table, SQLite takes the name alone.
        exec(isSqlite() ? QStringLiteral("DROP TRIGGER GUASTO") : QStringLiteral("DROP TRIGGER GUASTO ON ") + tabella);
    }
    EXPECT_TRUE(stampate.isEmpty());
}

TEST_P(FatturaDifferitaTest, TwoWorkstationsInvoicingTheSameReceiptsGiveOneInvoice) {
    // The second document a delivery note, whose receivable must be written once.
    exec("UPDATE MOVIMENTI_TESTATE SET TV_TIPODOC='D' WHERE TV_ID=2");
    // Each workstation is a process of its own, started together on one line.
    std::vector<std::unique_ptr<QProcess>> postazioni;
    // Each process gets the connection string of this test's database, so both work on the same
    // rows, each through a connection of its own.
    for (int i = 0; i < 2; ++i) {
        auto p = std::make_unique<QProcess>();
        p->setProcessChannelMode(QProcess::ForwardedErrorChannel);
        p->start(QStringLiteral(BN_INVOICE_SIM), {tdb().connectionString()});
        ASSERT_TRUE(p->waitForStarted(10000));
        postazioni.push_back(std::move(p));
    }
    // A process writes "pronta" when it is ready to issue. Waiting for both first keeps the
    // start-up time of one from giving the other a lead.
    for (auto& p : postazioni) {
        ASSERT_TRUE(p->waitForReadyRead(20000));
        ASSERT_EQ(p->readLine().trimmed(), "pronta");
    }
    // The signal goes out in a loop of its own. Sent in the loop above, it would let the first
    // process finish before the second was ready.
    for (auto& p : postazioni) p->write("via\n");
    std::vector<EsitoFattura> esiti;
    for (auto& p : postazioni) {
        ASSERT_TRUE(waitForEnd(*p, 30000));
        EXPECT_EQ(p->exitCode(), 0);
        // The process prints its result as the number of the enumerator, so the program and this
        // test must be built from the same EsitoFattura.
        esiti.push_back(static_cast<EsitoFattura>(p->readAllStandardOutput().trimmed().toInt()));
    }
    // Which of the two wins is left open. What counts is that one issues and the other finds the
    // documents already invoiced, rather than failing with an error.
    EXPECT_EQ(std::count(esiti.begin(), esiti.end(), EsitoFattura::Emessa), 1);
    EXPECT_EQ(std::count(esiti.begin(), esiti.end(), EsitoFattura::GiaFatturato), 1);
    EXPECT_EQ(count("SELECT COUNT(*) FROM MOVIMENTI_TESTATE WHERE TV_TIPODOC='F'"), 1);
    // The delivery note's receivable. A second row would make the customer owe the same goods
    // twice.
    EXPECT_EQ(count("SELECT COUNT(*) FROM CASSA"), 1);
    // The process that was refused must not have used up a number either, or the series would have
    // a gap.
    EXPECT_EQ(numfat(), 1);
}

// The TEST_P cases above run through this instantiation, once per database engine. The plain TEST
// of the dates does not depend on it.
BN_ON_BOTH_ENGINES(FatturaDifferitaTest);

} // namespace
} // namespace bn::test
