// Customer sales in their three forms and the sales on connected cards, on
// both engines: customers without documents, the name guard, the store and
// VAT options, the row filters and the date bounds.
#include "reports/statistics/VenditeClienti.h"

#include "base/VbFormat.h"
#include "core/ProgramState.h"
#include "core/SettingsCatalogue.h"
#include "tests/support/ServicesFixture.h"

#include <QRegularExpression>
#include <functional>

namespace bn::test {
namespace {

using namespace statistiche;

// Fills both engines with a small set of customers, receipts and rows, then compares what the
// loaders return as text. SetUp writes the shared data through cliente, doc and riga. A test
// starts from primoTrimestre, changes a few options and reads the result through lista, one string
// per line. The expected strings carry sums over this data, so a row added to SetUp inside the
// first quarter changes several tests at once.
class VenditeClientiTest : public ServicesTest {
protected:
    // The base set-up can skip or fail, and either one returns from that function only. The check
    // after it keeps the inserts from running without a usable database.
    void SetUp() override {
        ServicesTest::SetUp();
        if (IsSkipped() || HasFatalFailure()) return;
        // The one variant description. Receipt 5 uses code S, so the detail prints Small there,
        // while rows without a variant print an empty field.
        exec("INSERT INTO SPEC1 (SP1_ID, SP1_DESCRIZIONE) VALUES ('S', 'Small')");
        // C1 and C2 share surname, first name, e-mail and phone, so the customer list joins them
        // in one line while the article detail keeps them apart by code.
        cliente("NEG1", "C1", "Bianchi", "Laura", "l@x", "333", "CARD1");
        cliente("NEG1", "C2", "Bianchi", "Laura", "l@x", "333", ""); // the same person twice
        // C3 and C4 share e-mail and phone and both lack a first name, but the surnames differ:
        // they must stay two lines. A missing name leaves the trailing space seen in "Rossi ".
        cliente("NEG1", "C3", "Rossi", nullptr, "e@x", "1", "");
        cliente("NEG1", "C4", "Verdi", nullptr, "e@x", "1", ""); // no first name, same e-mail and phone
        // Two customers of another store: C5 buys there and C6 has no documents. Together they
        // tell the option that drops other stores' customers from the one that keeps those who
        // bought.
        cliente("NEG2", "C5", "Neri", "Ugo", "", "", "");
        cliente("NEG2", "C6", "Gialli", "Eva", "", "", "");
        cliente("NEG1", "C7", "Blu", "Ivo", "", "", "");
        cliente("NEG1", "C8", "Figlio", "Leo", "", "", "CARD9");
        // C7 is the one customer with a fixed VAT code, and so the one line left when that option
        // is on.
        exec("UPDATE CLIFOR SET CF_IVAFISSA=91 WHERE CF_CODICE='C7'");
        // A supplier, not flagged as a customer. It has no documents, yet it must not turn up
        // among the customers without documents.
        exec("INSERT INTO CLIFOR (CF_CODPV, CF_CODICE, CF_COGNOME, CF_ISCLI, CF_ISFOR) VALUES ('NEG1', 'F1', 'Molino', 0, 1)");
        // CARD9 is the card C8 holds, so C1 is connected to C8's purchases. CARD8 belongs to no
        // customer here and must add nothing.
        exec("INSERT INTO CARDASSOC (CRA_CODPV, CRA_CODCLI, CRA_CARD) VALUES ('NEG1', 'C1', 'CARD9'), "
             "('NEG1', 'C1', 'CARD8')");

        // Receipt 1 counts 2 + 1 = 3 pieces and 10 + 50 = 60,00. The 9 pieces at 90,00 are a kit
        // component and stay out of the sums.
        doc("NEG1", 1, {{2026, 1, 10}, {10, 0}}, 1, "NEG1", "C1", "Bianchi", "Laura");
        riga("NEG1", 1, 1, "A", "", "P01", "", "PANE", 2, 10);
        riga("NEG1", 1, 2, "A", "", "GIFTCARD", "", "Gift card", 1, 50);
        riga("NEG1", 1, 3, "A", "F", "P01", "", "PANE", 9, 90); // a kit component
        // At 23:59 on the last day of the usual range, so it must be counted: 1 + 1 - 1 = 1 piece
        // and 5 + 20 - 30 = -5,00. Added to receipt 1 this gives the 4 pieces and 55,00 of the
        // Bianchi line.
        doc("NEG1", 2, {{2026, 3, 5}, {23, 59}}, 0, "NEG1", "C2", "Bianchi", "Laura"); // no fiscal number
        riga("NEG1", 2, 1, "A", "", "P01", "", "PANE", 1, 5);
        riga("NEG1", 2, 2, "A", "", "CARDSCALARE", "", "Carta", 1, 20);
        riga("NEG1", 2, 3, "A", "", "GIFTCARD", "", "Gift card", -1, -30); // not a top-up
        // One minute later, at midnight of the next day, so outside the range. Its 100 pieces and
        // 500,00 are large enough to show at once if the upper bound lets it in.
        doc("NEG1", 3, {{2026, 3, 6}, {0, 0}}, 2, "NEG1", "C1", "Bianchi", "Laura");
        riga("NEG1", 3, 1, "A", "", "P01", "", "PANE", 100, 500);
        doc("NEG2", 4, {{2026, 2, 1}, {9, 0}}, 1, "NEG2", "C5", "Neri", "Ugo");
        riga("NEG2", 4, 1, "A", "", "P01", "", "PANE", 1, 7);
        doc("NEG1", 5, {{2026, 2, 2}, {9, 0}}, 3, "NEG1", "C3", "Rossi", nullptr);
        riga("NEG1", 5, 1, "A", "", "P02", "S", "LATTE", 3, 3);
        // The card holder's purchases of last year.
        doc("NEG1", 6, {{2025, 6, 10}, {9, 0}}, 4, "NEG1", "C8", "Figlio", "Leo");
        riga("NEG1", 6, 1, "A", "", "P01", "", "PANE", 1, 10);
        // C8's documents are all of 2025. In the first quarter of 2026 C8 is therefore not listed
        // at all, unlike a customer who has no documents, who gets a line of zeros.
        doc("NEG1", 7, {{2025, 7, 1}, {9, 0}}, 0, "NEG1", "C8", "Figlio", "Leo");
        riga("NEG1", 7, 1, "A", "", "P02", "", "LATTE", 1, 5.5);
    }

    // Inserts one customer (CF_ISCLI is 1). The pair of store and code identifies it in the
    // documents and in keys such as NEG1|C1.
    void cliente(const char* pv, const char* codice, const char* cognome, const char* nome, const char* email,
                 const char* tel, const char* card) {
        // A null pointer and an empty string both become SQL NULL, so a missing name, e-mail or
        // card is stored as absent and not as empty text.
        auto t = [](const char* s) { return s && *s ? QVariant(QString::fromUtf8(s)) : QVariant(); };
        exec(QStringLiteral("INSERT INTO CLIFOR (CF_CODPV, CF_CODICE, CF_COGNOME, CF_NOME, CF_EMAIL, CF_CELLULARE, "
                            "CF_CARD, CF_ISCLI) VALUES (?,?,?,?,?,?,?,1)"),
             {t(pv), t(codice), t(cognome), t(nome), t(email), t(tel), t(card)});
    }
    // Inserts the head of a sale: causal VE and document type S are fixed, and the same moment
    // goes into both date columns. A numero of 0 stands for a receipt without fiscal number. The
    // customer may belong to a store other than pv, hence the separate cfPV.
    void doc(const char* pv, int id, QDateTime quando, int numero, const char* cfPV, const char* cliente,
             const char* cognome, const char* nome) {
        auto t = [](const char* s) { return s && *s ? QVariant(QString::fromUtf8(s)) : QVariant(); };
        exec(QStringLiteral("INSERT INTO MOVIMENTI_TESTATE (TV_CODPV, TV_ID, TV_CAUSALE, TV_DATORA, TV_DATDOC, "
                            "TV_TIPODOC, TV_NUMDOC, TV_CF_CODPV, TV_CLIENTE, TV_COGNOME, TV_NOME) "
                            "VALUES (?,?,'VE',?,?,'S',?,?,?,?,?)"),
             {t(pv), id, quando, quando, numero, t(cfPV), t(cliente), t(cognome), t(nome)});
    }
    // Inserts one row of the document with the same pv and id. In tipo, A is an article, C a
    // comment and S a subtotal; F in kit marks a component. RV_NETTO is not written, so the row
    // counts totsco unless a test sets the net amount afterwards.
    void riga(const char* pv, int id, int n, const char* tipo, const char* kit, const char* art, const char* spec1,
              const char* desc, double qta, double totsco) {
        auto t = [](const char* s) { return s && *s ? QVariant(QString::fromUtf8(s)) : QVariant(); };
        exec(QStringLiteral("INSERT INTO MOVIMENTI_RIGHE (RV_CODPV, RV_ID, RV_RIGA, RV_TIPO, RV_DB, RV_CODART, "
                            "RV_SPECIF1, RV_DESCRIZIONE, RV_QUANTITA, RV_TOTSCO) VALUES (?,?,?,?,?,?,?,?,?,?)"),
             {t(pv), id, n, t(tipo), t(kit), t(art), t(spec1), t(desc), qta, totsco});
    }

    // The range stops on 5 March, not at the end of the quarter, to fall between receipts 2 and 3.
    // The store is set from the start but narrows nothing until soloQuestoNegozio is turned on.
    static RichiestaClienti primoTrimestre() {
        RichiestaClienti r;
        r.dal = QDate(2026, 1, 1);
        r.al = QDate(2026, 3, 5);
        r.codPV = QStringLiteral("NEG1");
        return r;
    }
    // Loads the request and joins the fields of each line with a bar, in the order the loader gave
    // them, so that comparing the lists checks sorting as well as content. The fields depend on
    // the form of the request, which is why tests that pick a field by position must know the form
    // they asked for.
    QStringList lista(const RichiestaClienti& r) {
        QList<RigaCliente> righe;
        EXPECT_TRUE(CaricaVenditeClienti(conn(), r, righe));
        QStringList out;
        for (const RigaCliente& c : righe) {
            QStringList campi;
            // A customer without documents has no valid date; the line then begins with the bar.
            campi << (c.datDoc.isValid() ? Format(c.datDoc, QStringLiteral("dd/mm/yyyy hh:nn")) : QString());
            // The form is taken from the request by the same function the module offers, so a
            // customer key or the detail flag changes the printed fields too.
            switch (formaClienti(r)) {
            case FormaClienti::Clienti: campi << c.descrizione << c.email << c.cellulare; break;
            case FormaClienti::Dettaglio:
                campi << c.cfCodPV << c.cliente << c.ragSoc << c.codArt << c.descSpec1;
                break;
            case FormaClienti::RigheCliente: campi << c.codArt << c.descSpec1 << c.descrizione; break;
            }
            campi << QString::number(c.quantita) << Format(c.totale, QStringLiteral("#,##0.00"));
            out << campi.join(QLatin1Char('|'));
        }
        return out;
    }
};

// Each case changes one request and expects the whole list, ordered by falling total and by name
// where totals are equal.
TEST_P(VenditeClientiTest, TheCustomerList) {
    struct Caso {
        const char* nome;
        std::function<void(RichiestaClienti&)> imposta;
        QStringList attese;
    };
    // Bianchi 55,00, Neri 7,00 and Rossi 3,00 come first by total; the three customers without
    // documents tie at 0,00 and follow by name. The cases below pick from this list by index, so
    // its order matters to them.
    const QStringList tutti = {"05/03/2026 23:59|Bianchi Laura|l@x|333|4|55,00", "01/02/2026 09:00|Neri Ugo|||1|7,00",
                               "02/02/2026 09:00|Rossi |e@x|1|3|3,00",         "|Blu Ivo|||0|0,00",
                               "|Gialli Eva|||0|0,00",                          "|Verdi |e@x|1|0|0,00"};
    const QList<Caso> casi = {
        {"every customer, those without documents too", [](RichiestaClienti&) {}, tutti},
        {"receipts without fiscal number left out, and customers without documents",
         [](RichiestaClienti& r) { r.escludiSNF = true; },
         {"10/01/2026 10:00|Bianchi Laura|l@x|333|3|60,00", "01/02/2026 09:00|Neri Ugo|||1|7,00",
          "02/02/2026 09:00|Rossi |e@x|1|3|3,00"}},
        {"fixed VAT only", [](RichiestaClienti& r) { r.soloIvaFissa = true; }, {"|Blu Ivo|||0|0,00"}},
        {"this store only", [](RichiestaClienti& r) { r.soloQuestoNegozio = true; },
         {tutti[0], tutti[2], tutti[3], tutti[5]}},
        {"this store, and others' customers that bought",
         [](RichiestaClienti& r) {
             // The second option widens the first: Neri of NEG2 comes back because of a purchase,
             // while Gialli, of the same store but without one, stays out.
             r.soloQuestoNegozio = true;
             r.ancheVenduto = true;
         },
         {tutti[0], tutti[1], tutti[2], tutti[3], tutti[5]}},
        {"gift card top-ups", [](RichiestaClienti& r) { r.filtro = FiltroRighe::GiftCard; },
         {"10/01/2026 10:00|Bianchi Laura|l@x|333|1|50,00"}},
        {"prepaid card top-ups", [](RichiestaClienti& r) { r.filtro = FiltroRighe::CartaScalare; },
         {"05/03/2026 23:59|Bianchi Laura|l@x|333|1|20,00"}},
        {"one article",
         [](RichiestaClienti& r) {
             // P02 was sold to Rossi in this range, 3 pieces. Figlio's P02 row is of 2025, and
             // customers without a matching row get no line of zeros once a row filter is on.
             r.filtro = FiltroRighe::Articolo;
             r.articolo = QStringLiteral("P02");
         },
         {"02/02/2026 09:00|Rossi |e@x|1|3|3,00"}},
        {"an empty article", [](RichiestaClienti& r) { r.filtro = FiltroRighe::Articolo; }, {}},
        {"an article's quote is a value",
         [](RichiestaClienti& r) {
             r.filtro = FiltroRighe::Articolo;
             r.articolo = QStringLiteral("P01' OR '1'='1");
         },
         {}},
    };
    // A fresh request for each case, so that an option set by one does not carry over to the next.
    for (const Caso& c : casi) {
        RichiestaClienti r = primoTrimestre();
        c.imposta(r);
        EXPECT_EQ(lista(r), c.attese) << c.nome;
    }
}

// Which documents make a customer's line: a sale without rows lists its date,
// one of only kit components and comments or of another kind lists nothing,
// returns lower the total, and a document counts only for the customer whose
// store and code it names (case aside), never when it names none.
TEST_P(VenditeClientiTest, WhichDocumentsMakeACustomersLine) {
    cliente("NEG1", "C9", "Viola", "Ada", "", "", "");
    cliente("NEG1", "C10", "Grigi", "Bo", "", "", "");
    cliente("NEG1", "C11", "Rosa", "Pia", "", "", "");
    cliente("NEG1", "C12", "Marroni", "Gea", "", "", "");
    doc("NEG1", 21, {{2026, 1, 20}, {10, 0}}, 5, "NEG1", "C9", "Viola", "Ada"); // no rows
    // Both rows of this document are left out, one as a component and one as a comment. C10 then
    // has a document but nothing to count, and gets no line, whereas C9's document without any
    // rows does give one.
    doc("NEG1", 22, {{2026, 1, 21}, {10, 0}}, 6, "NEG1", "C10", "Grigi", "Bo");
    riga("NEG1", 22, 1, "A", "F", "P01", "", "PANE", 1, 10);
    riga("NEG1", 22, 2, "C", "", "", "", "nota", 1, 10);
    // Rosa's two receipts give 2 - 3 = -1 piece and 10 - 25 = -15,00, dated by the later one. A
    // negative total sorts after the zeros.
    doc("NEG1", 23, {{2026, 2, 10}, {9, 0}}, 7, "NEG1", "C11", "Rosa", "Pia");
    riga("NEG1", 23, 1, "A", "", "P01", "", "PANE", 2, 10);
    doc("NEG1", 24, {{2026, 2, 11}, {9, 0}}, 8, "NEG1", "C11", "Rosa", "Pia");
    riga("NEG1", 24, 1, "A", "", "P01", "", "PANE", -3, -25); // a return
    doc("NEG1", 25, {{2026, 2, 12}, {9, 0}}, 9, "NEG1", "C12", "Marroni", "Gea");
    riga("NEG1", 25, 1, "A", "", "P01", "", "PANE", 1, 10);
    // The helper always writes VE, so the causal is changed afterwards. The id alone is enough to
    // find the document because no other store reuses 25.
    exec("UPDATE MOVIMENTI_TESTATE SET TV_CAUSALE='VI' WHERE TV_ID=25");
    // 40,00 with no customer named, then 100,00 for code C3 under NEG2, where there is no C3. If
    // the store were ignored in the match, Rossi would gain the second amount.
    doc("NEG1", 26, {{2026, 2, 13}, {9, 0}}, 10, nullptr, nullptr, nullptr, nullptr);
    riga("NEG1", 26, 1, "A", "", "P01", "", "PANE", 4, 40);
    doc("NEG1", 27, {{2026, 2, 14}, {9, 0}}, 11, "NEG2", "C3", "Rossi", nullptr); // no such customer
    riga("NEG1", 27, 1, "A", "", "P01", "", "PANE", 1, 100);
    // Store and code in lower case still reach C3: 3 + 1 = 4 pieces and 3 + 2 = 5,00.
    doc("NEG1", 28, {{2026, 2, 20}, {9, 0}}, 12, "neg1", "c3", "Rossi", nullptr);
    riga("NEG1", 28, 1, "A", "", "P02", "", "LATTE", 1, 2);
    // Neri's return brings 7,00 down to 5,00 and 1 piece down to 0, and moves the date to 15
    // February. It also separates the two store options, since one of them counts sold rows alone.
    doc("NEG2", 29, {{2026, 2, 15}, {9, 0}}, 13, "NEG2", "C5", "Neri", "Ugo");
    riga("NEG2", 29, 1, "A", "", "P01", "", "PANE", -1, -2); // another store's customer's return

    const QString bianchi = "05/03/2026 23:59|Bianchi Laura|l@x|333|4|55,00";
    const QString neri = "15/02/2026 09:00|Neri Ugo|||0|5,00";
    const QString rossi = "20/02/2026 09:00|Rossi |e@x|1|4|5,00";
    const QString viola = "20/01/2026 10:00|Viola Ada|||0|0,00";
    const QString rosa = "11/02/2026 09:00|Rosa Pia|||-1|-15,00";
    const QStringList senzaDocumenti = {"|Blu Ivo|||0|0,00", "|Gialli Eva|||0|0,00", "|Verdi |e@x|1|0|0,00"};
    struct Caso {
        const char* nome;
        std::function<void(RichiestaClienti&)> imposta;
        QStringList attese;
    };
    const QList<Caso> casi = {
        {"no option", [](RichiestaClienti&) {},
         QStringList{bianchi, neri, rossi} + senzaDocumenti + QStringList{viola, rosa}},
        {"receipts without fiscal number left out", [](RichiestaClienti& r) { r.escludiSNF = true; },
         {"10/01/2026 10:00|Bianchi Laura|l@x|333|3|60,00", neri, rossi, viola, rosa}},
        {"this store only", [](RichiestaClienti& r) { r.soloQuestoNegozio = true; },
         QStringList{bianchi, rossi} + QStringList{senzaDocumenti[0], senzaDocumenti[2], viola, rosa}},
        {"others' customers by their sold rows only, not their returns",
         [](RichiestaClienti& r) {
             // Here Neri shows 1 piece, 7,00 and the date of 1 February: the return of 15 February
             // changes neither the sums nor the date. For this store's own customers returns still
             // count, as Rosa's -15,00 shows.
             r.soloQuestoNegozio = true;
             r.ancheVenduto = true;
         },
         QStringList{bianchi, "01/02/2026 09:00|Neri Ugo|||1|7,00", rossi} +
             QStringList{senzaDocumenti[0], senzaDocumenti[2], viola, rosa}},
        {"one article",
         [](RichiestaClienti& r) {
             r.filtro = FiltroRighe::Articolo;
             r.articolo = QStringLiteral("P01");
         },
         {"05/03/2026 23:59|Bianchi Laura|l@x|333|3|15,00", neri, rosa}},
        {"open bounds",
         [](RichiestaClienti& r) {
             // Without bounds receipt 3 joins Bianchi, 4 + 100 = 104 pieces and 55 + 500 = 555,00,
             // and Figlio appears with the two receipts of 2025, 10 + 5,50 = 15,50.
             r.dal.reset();
             r.al.reset();
         },
         QStringList{"06/03/2026 00:00|Bianchi Laura|l@x|333|104|555,00", "01/07/2025 09:00|Figlio Leo|||2|15,50",
                     neri, rossi} +
             senzaDocumenti + QStringList{viola, rosa}},
        {"from a date only: older documents make no line",
         [](RichiestaClienti& r) {
             // From 11 February Bianchi keeps receipts 2 and 3: 1 + 100 = 101 pieces and -5 + 500
             // = 495,00. Viola, whose one document is of January, drops out, while customers
             // without documents stay.
             r.dal = QDate(2026, 2, 11);
             r.al.reset();
         },
         QStringList{"06/03/2026 00:00|Bianchi Laura|l@x|333|101|495,00", "20/02/2026 09:00|Rossi |e@x|1|1|2,00"} +
             senzaDocumenti + QStringList{"15/02/2026 09:00|Neri Ugo|||-1|-2,00", "11/02/2026 09:00|Rosa Pia|||-3|-25,00"}},
    };
    for (const Caso& c : casi) {
        RichiestaClienti r = primoTrimestre();
        c.imposta(r);
        EXPECT_EQ(lista(r), c.attese) << c.nome;
    }
}

// The detail gives one line per customer and article, ordered by customer and then by article
// code. One customer's rows come by date and then in the order of the receipt, so P01 precedes
// GIFTCARD there.
TEST_P(VenditeClientiTest, TheDetailAndOneCustomersRows) {
    RichiestaClienti r = primoTrimestre();
    r.dettaglioArticoli = true;
    EXPECT_EQ(lista(r), (QStringList{"10/01/2026 10:00|NEG1|C1|Bianchi Laura|GIFTCARD||1|50,00",
                                     "10/01/2026 10:00|NEG1|C1|Bianchi Laura|P01||2|10,00",
                                     "05/03/2026 23:59|NEG1|C2|Bianchi Laura|CARDSCALARE||1|20,00",
                                     "05/03/2026 23:59|NEG1|C2|Bianchi Laura|GIFTCARD||-1|-30,00",
                                     "05/03/2026 23:59|NEG1|C2|Bianchi Laura|P01||1|5,00",
                                     "01/02/2026 09:00|NEG2|C5|Neri Ugo|P01||1|7,00",
                                     "02/02/2026 09:00|NEG1|C3|Rossi |P02|Small|3|3,00"}));
    // The detail flag is still set: a customer key takes precedence over it and gives the single
    // rows.
    r.chiaveCliente = QStringLiteral("NEG1|C1");
    EXPECT_EQ(lista(r), (QStringList{"10/01/2026 10:00|P01||PANE|2|10,00", "10/01/2026 10:00|GIFTCARD||Gift card|1|50,00"}));
    // Receipt 3 adds the third row once nothing closes the range.
    r.al.reset();
    EXPECT_EQ(lista(r).size(), 3) << "an open upper bound";
    r.chiaveCliente = QStringLiteral("NEG2|C1");
    EXPECT_EQ(lista(r), QStringList()) << "another store's customer of the same code";
}

// Checks how stored text becomes options. The receipts option is on for 1 and 2 alike, the fixed
// VAT one for 1 but not for 2. Keeping other stores' buyers needs its own value to be 1 and the
// store restriction to be on: the first case has 1 without the restriction and reads false.
TEST_P(VenditeClientiTest, TheOptionsAsSettingsHoldThem) {
    struct Caso {
        const char* snf;
        const char* ivaFissa;
        const char* altriPV;
        const char* ancheVenduto;
        bool escludiSNF, soloIvaFissa, soloNegozio, anche;
    };
    for (const Caso& c : QList<Caso>{{"0", "0", "0", "1", false, false, false, false},
                                     {"1", "1", "1", "1", true, true, true, true},
                                     {"2", "2", "1", "0", true, false, true, false},
                                     {"0", "0", "1", "2", false, false, true, false}}) {
        ASSERT_TRUE(write(cfg::Global::IgnoraSNF, QString::fromLatin1(c.snf)));
        ini("CONFIG", "ESCLUDIIVASTANDARDSTACLI", QString::fromLatin1(c.ivaFissa));
        ini("CONFIG", "ESCLUDIALTRIPVSTACLI", QString::fromLatin1(c.altriPV));
        ini("CONFIG", "ESCLUDIALTRIPVSTACLIANCHEVENDUTO", QString::fromLatin1(c.ancheVenduto));
        RichiestaClienti r;
        leggiOpzioniClienti(r);
        EXPECT_EQ(r.escludiSNF, c.escludiSNF) << c.snf;
        EXPECT_EQ(r.soloIvaFissa, c.soloIvaFissa) << c.ivaFissa;
        EXPECT_EQ(r.soloQuestoNegozio, c.soloNegozio) << c.altriPV;
        EXPECT_EQ(r.ancheVenduto, c.anche) << c.ancheVenduto;
        // The store of the request comes from the program's own, not from a setting written here.
        EXPECT_EQ(r.codPV, kNegozio);
    }
    write(cfg::Global::IgnoraSNF, QStringLiteral("0"));
}

// Asks for C1 and expects the purchases of C8, who holds the connected card CARD9. C1's own
// receipts must not appear, not even with open bounds.
TEST_P(VenditeClientiTest, SalesOnConnectedCards) {
    struct Caso {
        const char* nome;
        std::optional<QDate> dal, al;
        bool escludiSNF;
        QStringList attese;
        const char* totale;
    };
    const QList<Caso> casi = {
        {"the holder's purchases", QDate(2025, 1, 1), QDate(2025, 12, 31), false,
         {"Figlio Leo|10/06/2025|S|4|P01|PANE|1|10,00", "Figlio Leo|01/07/2025|S|0|P02|LATTE|1|5,50"}, "15,50"},
        {"open bounds", std::nullopt, std::nullopt, false,
         {"Figlio Leo|10/06/2025|S|4|P01|PANE|1|10,00", "Figlio Leo|01/07/2025|S|0|P02|LATTE|1|5,50"}, "15,50"},
        {"the last day whole", QDate(2025, 6, 1), QDate(2025, 6, 10), false,
         {"Figlio Leo|10/06/2025|S|4|P01|PANE|1|10,00"}, "10,00"},
        {"without fiscal number left out", QDate(2025, 1, 1), QDate(2025, 12, 31), true,
         {"Figlio Leo|10/06/2025|S|4|P01|PANE|1|10,00"}, "10,00"},
        {"nothing in the range", QDate(2026, 1, 1), QDate(2026, 12, 31), false, {}, "0,00"},
    };
    for (const Caso& c : casi) {
        for (int volta = 0; volta < 2; ++volta) { // a refresh replaces the list
            QList<RigaCard> righe;
            // Starts from an amount no case expects, so a total that is added to, or left
            // untouched when nothing is found, fails the comparison.
            Currency totale = Currency::fromDouble(99);
            ASSERT_TRUE(CaricaCardConnesse(conn(), QStringLiteral("NEG1|C1"), c.dal, c.al, c.escludiSNF, righe, totale));
            QStringList out;
            for (const RigaCard& x : righe)
                out << QStringList{x.ragSoc, Format(x.datDoc, QStringLiteral("dd/mm/yyyy")), x.tipoDoc,
                                   QString::number(x.numDoc), x.codArt, x.descrizione,
                                   QString::number(x.quantita),
                                   Format(x.totale, QStringLiteral("#,##0.00"))}
                           .join(QLatin1Char('|'));
            EXPECT_EQ(out, c.attese) << c.nome;
            EXPECT_EQ(Format(totale, QStringLiteral("#,##0.00")), QString::fromLatin1(c.totale)) << c.nome;
        }
    }
}

// The row filters take the codes the engine takes for the one asked: the
// server folds every letter, accented ones too, the file engine the ASCII
// ones. The server finds the same rows through the index of the folded
// codes and without it.
// A customer's sales are what the customer paid: a row counts its share of
// the sale's subtotal discount (RV_NETTO), as the takings and the invoice
// count it; the subtotal row itself is no sale. A row stored before that
// share was kept counts its own total.
TEST_P(VenditeClientiTest, ACustomerBoughtWhatTheSubtotalDiscountLeft) {
    // The subtotal discount of 10 is spread as 5,45 on VINO (60,05 to 54,60) and 4,55 on PASTA (50
    // to 45,45). The net amounts add up to 100,05; counting the subtotal row as well would take
    // the discount off twice.
    doc("NEG1", 8, {{2026, 3, 1}, {12, 0}}, 9, "NEG1", "C3", "Rossi", nullptr);
    riga("NEG1", 8, 1, "A", "", "VINO", "", "VINO", 2, 60.05);
    riga("NEG1", 8, 2, "A", "", "PASTA", "", "PASTA", 10, 50);
    riga("NEG1", 8, 3, "S", "", "", "", "SUBTOTALE", 0, -10);
    exec("UPDATE MOVIMENTI_RIGHE SET RV_NETTO=54.6 WHERE RV_ID=8 AND RV_RIGA=1");
    exec("UPDATE MOVIMENTI_RIGHE SET RV_NETTO=45.45 WHERE RV_ID=8 AND RV_RIGA=2");
    RichiestaClienti r = primoTrimestre();
    // 100,05 on the discounted receipt, 3,00 on the old one.
    EXPECT_EQ(lista(r).filter(QStringLiteral("Rossi")), QStringList{"01/03/2026 12:00|Rossi |e@x|1|15|103,05"});
    r.chiaveCliente = QStringLiteral("NEG1|C3");
    EXPECT_EQ(lista(r), (QStringList{"02/02/2026 09:00|P02|Small|LATTE|3|3,00", "01/03/2026 12:00|VINO||VINO|2|54,60",
                                     "01/03/2026 12:00|PASTA||PASTA|10|45,45"}));
    // The key has to be emptied before asking for the detail, or the request would still give the
    // single rows.
    r.chiaveCliente.clear();
    r.dettaglioArticoli = true;
    // Keeps the lines of C3 and cuts date, store, code and name, leaving article, variant,
    // quantity and total. Here PASTA precedes VINO, by code and not by place on the receipt.
    QStringList rossi;
    for (const QString& l : lista(r))
        if (l.contains(QStringLiteral("|C3|"))) rossi << l.section(QLatin1Char('|'), 4);
    EXPECT_EQ(rossi, (QStringList{"P02|Small|3|3,00", "PASTA||10|45,45", "VINO||2|54,60"}));
}

TEST_P(VenditeClientiTest, TheRowFiltersFindCodesAsTheEngineComparesThem) {
    // The quantities are 1, 2, 4, 8 and 16, so a sum tells exactly which rows were found: 3 can
    // only be Caffè and CAFFÈ together.
    doc("NEG1", 8, {{2026, 2, 10}, {9, 0}}, 5, "NEG1", "C3", "Rossi", nullptr);
    riga("NEG1", 8, 1, "A", "", "Caffè", "", "Caffè", 1, 1);
    riga("NEG1", 8, 2, "A", "", "CAFFÈ", "", "Caffè", 2, 2);
    riga("NEG1", 8, 3, "A", "", "caffé", "", "Caffé", 4, 4);
    riga("NEG1", 8, 4, "A", "", "giftcard", "", "Gift card", 8, 8);
    riga("NEG1", 8, 5, "A", "", "CardScalare", "", "Carta", 16, 16);
    struct Caso {
        FiltroRighe filtro;
        const char* articolo;
        QStringList file, server; // the customer's rows: code|quantity
    };
    // Folding changes case but does not drop accents or match beginnings, so Caffe and Caff find
    // nothing on either engine. On the file engine CAFFÉ misses caffé because É is not an ASCII
    // letter.
    const QList<Caso> casi = {
        {FiltroRighe::Articolo, "caffè", {"Caffè|1"}, {"Caffè|1", "CAFFÈ|2"}},
        {FiltroRighe::Articolo, "CAFFÈ", {"CAFFÈ|2"}, {"Caffè|1", "CAFFÈ|2"}},
        {FiltroRighe::Articolo, "CAFFÉ", {}, {"caffé|4"}},
        {FiltroRighe::Articolo, "Caffe", {}, {}},
        {FiltroRighe::Articolo, "Caff", {}, {}},
        {FiltroRighe::Articolo, "Tè", {}, {}}, // no row at all
        {FiltroRighe::GiftCard, "", {"giftcard|8"}, {"giftcard|8"}},
        {FiltroRighe::CartaScalare, "", {"CardScalare|16"}, {"CardScalare|16"}},
    };
    // Runs the cases once under the current state of the database; the name passed in tells the
    // runs apart when one fails.
    auto prova = [&](const char* come) {
        for (const Caso& c : casi) {
            RichiestaClienti r = primoTrimestre();
            r.filtro = c.filtro;
            r.articolo = QString::fromUtf8(c.articolo);
            r.chiaveCliente = QStringLiteral("NEG1|C3");
            QStringList righe;
            for (const QString& l : lista(r)) {
                // In the rows of one customer field 1 is the article code and field 4 the
                // quantity. In the customer list below field 4 is the quantity as well, after
                // date, name, e-mail and phone.
                const QStringList campi = l.split('|');
                righe << campi[1] + "|" + campi[4];
            }
            const QStringList& attese = isSqlite() ? c.file : c.server;
            EXPECT_EQ(righe, attese) << come << " " << c.articolo;
            // The customer's line sums the same rows; without any it is not listed.
            r.chiaveCliente.clear();
            // For caffè on the server the line must show 1 + 2 = 3. When no row matches, Rossi
            // must be missing from the list, which leaves the quantity empty and not 0.
            double somma = 0;
            for (const QString& a : attese) somma += a.section('|', 1).toDouble();
            QString quantita;
            for (const QString& l : lista(r))
                if (l.contains("|Rossi |")) quantita = l.section('|', 4, 4);
            EXPECT_EQ(quantita, attese.isEmpty() ? QString() : QString::number(somma)) << come << " " << c.articolo;
        }
    };
    if (isSqlite()) {
        prova("file engine");
        return;
    }
    // On so small a table the planner would rather read it all. Discouraging sequential scans
    // brings the index into use for the first run; the run without it comes second, since the
    // index is not created again.
    exec("SET enable_seqscan = off");
    prova("folded index");
    exec("DROP INDEX MOVIMENTI_RIGHE_RV_CODART_LOWER");
    prova("no index");
}

// On the server no read of the rows expects far fewer of them than it finds:
// given the case-blind comparison beside the folded code, the planner
// counted a popular article twice, expected a twentieth of its rows and took
// them one by one through every table joined. The statement the detail left
// prepared is run again as it is, its every value the article asked.
TEST_P(VenditeClientiTest, APopularArticlesRowsAreExpectedInFullOnTheServer) {
    // The test reads the server's own plan, through statements and views the file engine does not
    // have.
    if (isSqlite()) GTEST_SKIP() << "the file engine's planner keeps no share of each code";
    // 30,000 receipts of one row: POP in one of twenty, a customer's in three.
    exec("INSERT INTO MOVIMENTI_TESTATE (TV_CODPV, TV_ID, TV_CAUSALE, TV_DATORA, TV_DATDOC, TV_TIPODOC, "
         "TV_NUMDOC, "
         "TV_CF_CODPV, TV_CLIENTE, TV_COGNOME) SELECT 'NEG1', 100 + i, 'VE', TIMESTAMP '2026-02-01', "
         "TIMESTAMP "
         "'2026-02-01', 'S', 100 + i, 'NEG1', CASE WHEN i % 3 = 0 THEN 'C3' ELSE '' END, 'Rossi' FROM "
         "generate_series(0, 29999) i");
    // POP is on 30,000 / 20 = 1,500 rows. The customer is on the receipts divisible by 3, so both
    // meet at multiples of 60: 500 rows, the quantity expected below.
    exec("INSERT INTO MOVIMENTI_RIGHE (RV_CODPV, RV_ID, RV_RIGA, RV_TIPO, RV_CODART, RV_DESCRIZIONE, "
         "RV_QUANTITA, "
         "RV_TOTSCO) SELECT 'NEG1', 100 + i, 1, 'A', CASE WHEN i % 20 = 0 THEN 'POP' ELSE 'X' || (i % 1000) "
         "END, "
         "'Articolo', 1, 1 FROM generate_series(0, 29999) i");
    // Collects the statistics on which the planner bases its estimates; without them the share of
    // POP would not be known to it.
    exec("ANALYZE");
    // No dates, store or key are set, so the values bound in the statement are article codes alone
    // and can later all be given as 'pop'.
    RichiestaClienti r;
    r.dettaglioArticoli = true;
    r.filtro = FiltroRighe::Articolo;
    r.articolo = QStringLiteral("pop");
    EXPECT_EQ(lista(r), QStringList{"01/02/2026 00:00|NEG1|C3|Rossi |POP||500|500,00"});
    // The view lists the statements prepared in the current session, so the detail must have been
    // run just before on this same connection.
    const QString nome =
        scalar("SELECT name FROM pg_prepared_statements WHERE statement ILIKE '%SUM(R.RV_QUANTITA)%' "
               "AND statement ILIKE '%RV_CODART%'")
            .toString();
    ASSERT_FALSE(nome.isEmpty());
    const int valori =
        count("SELECT array_length(parameter_types, 1) FROM pg_prepared_statements WHERE name=?", {nome});
    QStringList articolo;
    for (int i = 0; i < valori; ++i)
        articolo << "'pop'";
    const QStringList piano = rows("EXPLAIN ANALYZE EXECUTE " + nome + "(" + articolo.join(',') + ")");
    // Captures the rows the planner estimated and then the rows actually read. Both figures are
    // per loop, so they can be compared directly.
    const QRegularExpression stima("rows=(\\d+) width=\\d+\\) \\(actual time=\\S+ rows=(\\d+) loops=\\d+\\)");
    int letture = 0;
    for (const QString& riga : piano) {
        if (!riga.contains("on movimenti_righe")) continue;
        const QRegularExpressionMatch m = stima.match(riga);
        ASSERT_TRUE(m.hasMatch()) << riga.toStdString();
        ++letture;
        // The estimate must be at least half of what was read. For 1,500 rows that means 750 or
        // more; a twentieth would be 75 and fail.
        EXPECT_GE(m.captured(1).toInt() * 2, m.captured(2).toInt()) << piano.join('\n').toStdString();
    }
    // Without this check a plan whose lines no longer name the table would pass with nothing
    // compared.
    EXPECT_GT(letture, 0) << piano.join('\n').toStdString();
}

BN_ON_BOTH_ENGINES(VenditeClientiTest);

// Each bound adds its words only when set. With an empty name the title keeps the space before
// "al".
TEST(TitoliStampa, WithTheBoundsThatAreSet) {
    EXPECT_EQ(titoloStampaClienti(QStringLiteral("- tutti i clienti -"), QDate(2026, 1, 1), QDate(2026, 3, 5)),
              QStringLiteral("- tutti i clienti - dal 01/01/2026 al 05/03/2026"));
    EXPECT_EQ(titoloStampaClienti(QString(), std::nullopt, QDate(2026, 3, 5)), QStringLiteral(" al 05/03/2026"));
    EXPECT_EQ(titoloStampaCard(QStringLiteral("Bianchi Laura"), QDate(2026, 1, 1), std::nullopt),
              QStringLiteral("Vendite connesse a Bianchi Laura dal 01/01/2026"));
}

} // namespace
} // namespace bn::test
