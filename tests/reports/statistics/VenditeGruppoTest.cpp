// Sales by group on both engines: what is counted, the groupings, filters,
// orders and limits, the stock figures, and the list and chart built from
// the rows.
#include "reports/statistics/VenditeGruppo.h"
#include "reports/statistics/IncassiPeriodo.h"
#include "reports/statistics/Storici.h"
#include "reports/statistics/VenditeClienti.h"

#include "base/VbFormat.h"
#include "tests/support/ServicesFixture.h"

#include <QDir>
#include <QFile>

#include <functional>

namespace bn::test {
namespace {

using namespace statistiche;

// Runs the sales-by-group computation against a small set of documents whose totals can be worked
// out by hand, and compares the rows, the printed list and the chart points with literal
// expectations. SetUp writes the master data, stock and documents through doc and riga; a test may
// add its own before it reads. Requests usually start from marzo, which covers 1 to 5 March 2026,
// and pass through lista for formatted text or gruppi for names and order. Since the tests share
// these rows, changing one quantity or date in SetUp shifts the expected figures of many of them.
// The plain tests at the end build rows or list text in memory and use no database.
class VenditeGruppoTest : public ServicesTest {
protected:
    void SetUp() override {
        ServicesTest::SetUp();
        // A skipped or fatally failed base SetUp still returns here, so the inserts must be held
        // back explicitly.
        if (IsSkipped() || HasFatalFailure()) return;
        // The two rates make net values round: bread at 122 is 122 / 1.22 = 100, salt at 5.50 is
        // 5.50 / 1.10 = 5. Code 93 must stay absent, because a later test relies on it having no
        // rate.
        exec("INSERT INTO IVA (IV_CODICE, IV_ALIQUOTA) VALUES (91, 22), (92, 10)");
        exec("INSERT INTO CATMER1 (CM1_CODICE, CM1_DESCRIZIONE) VALUES ('C1', 'Alimentari'), ('C2', 'Latticini')");
        // Departments 2 and 12 share a digit on purpose of the filter cases: asking for 2 must not
        // bring in 12. The ids also run against the alphabetical order in which the names are
        // expected.
        exec("INSERT INTO RDC_REPARTI (RP_ID, RP_DESCRIZIONE) VALUES (3, 'PANE'), (12, 'LATTICINI'), (2, 'SALI')");
        // The same customer code exists in two stores, so a customer is identified only by store
        // and code together.
        exec("INSERT INTO CLIFOR (CF_CODPV, CF_CODICE, CF_COGNOME, CF_NOME, CF_ISCLI) VALUES "
             "('NEG1', 'C1', 'Bianchi', 'Laura', 1), ('NEG2', 'C1', 'Verdi', 'Anna', 1)");
        exec("INSERT INTO CLIFOR (CF_CODPV, CF_CODICE, CF_COGNOME, CF_ISFOR) VALUES ('NEG1', 'F1', 'Molino', 1)");
        // Milk has no supplier and salt has neither supplier nor category, which gives the
        // groupings by category and by supplier their unnamed group.
        exec("INSERT INTO ARTICOLI (AR_CODICE, AR_DESCRIZIONE, AR_CATMER1, AR_CF_CODPV, AR_FORNITORE) VALUES "
             "('P01', 'PANE', 'C1', 'NEG1', 'F1'), ('P02', 'LATTE', 'C2', NULL, NULL), ('S01', 'SALE', NULL, NULL, NULL)");
        // Stock is kept per variant, and an article's figure is their sum: 30 + 20 = 50 for bread
        // in NEG1. Milk and salt have no stock row at all, so their stock column is expected
        // blank, not zero.
        exec("INSERT INTO MAGAZZINO (MG_CODPV, MG_CODART, MG_SPECIF1, MG_SPECIF2, MG_Q_ESI) VALUES "
             "('NEG1', 'P01', 'S', '', 30), ('NEG1', 'P01', 'M', '', 20), ('NEG2', 'P01', '', '', 7)");
        // The last day at 23:59: a bread of 22 % VAT, salt, a kit component and a comment.
        doc("NEG1", 1, "VE", {{2026, 3, 5}, {23, 59}}, "S", 7, "ANNA", "NEG1", "C1");
        riga("NEG1", 1, 1, "A", "", "P01", "PANE", 2, 40, 122, 3, 91);
        riga("NEG1", 1, 2, "A", "P", "S01", "SALE", 5, 0.1, 5.5, 2, 92);
        // Rows marked F are left out of the sales and of the other movements too: counted as a
        // sale, they would raise bread from 2 to 7 pieces. The salt row above, marked P, does
        // count.
        riga("NEG1", 1, 3, "A", "F", "P01", "PANE", 5, 40, 999, 3, 91);
        riga("NEG1", 1, 4, "C", "", "", "nota", 1, 0, 50, 3, 91);
        // The next midnight.
        doc("NEG1", 2, "VE", {{2026, 3, 6}, {0, 0}}, "S", 8, "ANNA", "", "");
        // The range ends before this instant. An inclusive upper bound would add 100 breads to
        // every March list, while a bound at the start of 5 March would lose the sale of 23:59.
        riga("NEG1", 2, 1, "A", "", "P01", "PANE", 100, 40, 6100, 3, 91);
        // A receipt without fiscal number, a row of kind M without cost, sold
        // at a deep discount.
        doc("NEG1", 3, "VE", {{2026, 3, 2}, {10, 0}}, "S", 0, "MARIO", "", "");
        // The explicit price of 220 is far from the row total of 11. The expected value is 10,
        // that is 11 / 1.10, so it comes from the discounted total and not from price times
        // quantity.
        riga("NEG1", 3, 1, "M", "", "P02", "LATTE", 1, 0, 11, 12, 92, 220);
        // Another store's rows under the same document id, of a sale of last
        // year (the embedded engine numbers documents across stores).
        if (!isSqlite()) doc("NEG2", 1, "VE", {{2025, 3, 3}, {10, 0}}, "S", 1, "ANNA", "NEG2", "C1");
        // This row is written on both engines, on the embedded one without a header of its own.
        // Joining rows to headers by id alone, without the store, would put these 1000 breads into
        // the March sale numbered 1.
        riga("NEG2", 1, 1, "A", "", "P01", "PANE", 1000, 40, 1000, 3, 91);
        // A purchase, an adjustment and a sale of another kind of document.
        doc("NEG1", 4, "AQ", {{2026, 3, 4}, {8, 0}}, "", 0, "", "", "");
        // The purchase feeds only the purchases column, 10 for bread, and adds nothing to quantity
        // sold or value.
        riga("NEG1", 4, 1, "A", "", "P01", "PANE", 10, 40, 0, 3, 91);
        doc("NEG1", 5, "RD", {{2026, 3, 4}, {9, 0}}, "", 0, "", "", "");
        riga("NEG1", 5, 1, "A", "", "P01", "PANE", 3, 40, 0, 3, 91);
        doc("NEG1", 6, "VI", {{2026, 3, 4}, {9, 0}}, "F", 1, "ANNA", "", "");
        // Not a VE document, so its 9 pieces and 900 of value are no sale. They join the 3 of the
        // RD document in the movements column, with the sign reversed: -(3 + 9) = -12.
        riga("NEG1", 6, 1, "A", "", "P01", "PANE", 9, 40, 900, 3, 91);
        // April: a sale and its return.
        doc("NEG1", 7, "VE", {{2026, 4, 1}, {9, 0}}, "S", 9, "ANNA", "", "");
        riga("NEG1", 7, 1, "A", "", "S01", "SALE", 2, 0.1, 22, 2, 92);
        doc("NEG1", 8, "VE", {{2026, 4, 2}, {9, 0}}, "S", 10, "ANNA", "", "");
        // The return takes back the whole quantity but half the money, so quantity and cost cancel
        // while a value of 20 - 10 = 10 remains.
        riga("NEG1", 8, 1, "A", "", "S01", "SALE", -2, 0.1, -11, 2, 92);
    }

    // Writes a document header, with the same moment as both registration and document time. An
    // empty string becomes NULL, which is how a test leaves out the customer, operator or document
    // type; a number of 0 is stored as 0.
    void doc(const char* pv, int id, const char* causale, QDateTime quando, const char* tipo, int numero,
             const char* operatore, const char* cfPV, const char* cliente) {
        auto t = [](const char* s) { return *s ? QVariant(QString::fromUtf8(s)) : QVariant(); };
        exec(QStringLiteral("INSERT INTO MOVIMENTI_TESTATE (TV_CODPV, TV_ID, TV_CAUSALE, TV_DATORA, TV_DATDOC, "
                            "TV_TIPODOC, TV_NUMDOC, TV_OPERATORE, TV_CF_CODPV, TV_CLIENTE) VALUES (?,?,?,?,?,?,?,?,?,?)"),
             {t(pv), id, t(causale), quando, quando, t(tipo), numero, t(operatore), t(cfPV), t(cliente)});
    }
    // Writes one document row; its header must be written separately with the same store and id. A
    // negative prezzo, the default, means that the unit price is derived as totsco / qta, or 0
    // when the quantity is 0. An empty kit becomes NULL, whereas the article code is stored as
    // given.
    void riga(const char* pv, int id, int n, const char* tipo, const char* kit, const char* art, const char* desc,
              double qta, double costo, double totsco, int reparto, int iva, double prezzo = -1) {
        exec(QStringLiteral("INSERT INTO MOVIMENTI_RIGHE (RV_CODPV, RV_ID, RV_RIGA, RV_TIPO, RV_DB, RV_CODART, "
                            "RV_DESCRIZIONE, RV_QUANTITA, RV_COSTO, RV_PREZZO, RV_TOTSCO, RV_REPARTO, RV_CODIVA) "
                            "VALUES (?,?,?,?,?,?,?,?,?,?,?,?,?)"),
             {QString::fromLatin1(pv), id, n, QString::fromLatin1(tipo),
              *kit ? QVariant(QString::fromLatin1(kit)) : QVariant(), QString::fromLatin1(art),
              QString::fromUtf8(desc), qta, costo, prezzo >= 0 ? prezzo : qta == 0 ? 0 : totsco / qta, totsco, reparto, iva});
    }

    // Loads the rows and joins the cells of each formatted line with a bar, so that a whole line
    // compares as one string and blank cells stay visible. With ricarico the percentage is a
    // markup on cost instead of a margin on value.
    QStringList lista(const RichiestaVendite& r, bool ricarico = false) {
        QList<RigaVendita> righe;
        // The ASSERT macros return without a value and cannot be used in a function that returns
        // one. A failed load is therefore recorded here and the helper goes on with whatever rows
        // it has.
        EXPECT_TRUE(CaricaVenditeGruppo(conn(), r, righe));
        QStringList out;
        for (const QStringList& l : righeListaVendite(righe, ricarico, QStringLiteral("#,##0.00")))
            out << l.join(QLatin1Char('|'));
        return out;
    }
    // Both dates are inclusive days, so the request covers the sale of 5 March at 23:59. The
    // grouping, order and limit keep their defaults, which the tests expect to be articles in name
    // order without a limit.
    static RichiestaVendite marzo() {
        RichiestaVendite r;
        r.dal = {2026, 3, 1};
        r.al = {2026, 3, 5};
        return r;
    }
    // The group names of a request, in order.
    QStringList gruppi(const RichiestaVendite& r) {
        QList<RigaVendita> righe;
        EXPECT_TRUE(CaricaVenditeGruppo(conn(), r, righe));
        QStringList out;
        for (const RigaVendita& v : righe) out << v.gruppo;
        return out;
    }
};

TEST_P(VenditeGruppoTest, ArticlesWithMarginsStockAndTotals) {
    // The cells are name, quantity, value net of VAT, cost, margin, code, stock, purchases and
    // other movements. Margin is (value - cost) / value: bread gives (100 - 80) / 100 = 20 %. The
    // total is computed from the summed amounts, (115 - 80.50) / 115 = 30 %, not by averaging the
    // lines.
    EXPECT_EQ(lista(marzo()), (QStringList{"LATTE (P02)|1,000|10,00|0,00|100,00|P02|||",
                                           "PANE (P01)|2,000|100,00|80,00|20,00|P01|50|10|-12",
                                           "SALE (S01)|5,000|5,00|0,50|90,00|S01|||",
                                           "              TOTALE|8,000|115,00|80,50|30,00||||"}));
    // Markup divides by cost: bread gives 20 / 80 = 25 % and the total 34.50 / 80.50 = 42.86 %.
    // Milk has a cost of zero, so no percentage exists and n.c. is shown.
    EXPECT_EQ(lista(marzo(), true), (QStringList{"LATTE (P02)|1,000|10,00|0,00|n.c.|P02|||",
                                                 "PANE (P01)|2,000|100,00|80,00|25,00|P01|50|10|-12",
                                                 "SALE (S01)|5,000|5,00|0,50|900,00|S01|||",
                                                 "              TOTALE|8,000|115,00|80,50|42,86||||"}));
}

// Each store's stock, purchases and movements of an article are its own;
// the article's line shows the largest of the stores selling it, beside the
// quantities and values of both.
TEST_P(VenditeGruppoTest, AnArticleOfTwoStoresShowsTheLargestFiguresOfEach) {
    doc("NEG2", 20, "VE", {{2026, 3, 4}, {11, 0}}, "S", 2, "ANNA", "", "");
    riga("NEG2", 20, 1, "A", "", "P01", "PANE", 4, 40, 244, 3, 91);
    doc("NEG2", 21, "AQ", {{2026, 3, 3}, {8, 0}}, "", 0, "", "", "");
    riga("NEG2", 21, 1, "A", "", "P01", "PANE", 15, 40, 0, 3, 91);
    // Quantities and amounts add up over the stores: 2 + 4 pieces, 100 + 200 of value, 80 + 160 of
    // cost. Stock is the larger of 50 and 7, purchases the larger of 10 and 15, so the figures of
    // one line may come from different stores.
    EXPECT_EQ(lista(marzo()), (QStringList{"LATTE (P02)|1,000|10,00|0,00|100,00|P02|||",
                                           "PANE (P01)|6,000|300,00|240,00|20,00|P01|50|15|-12",
                                           "SALE (S01)|5,000|5,00|0,50|90,00|S01|||",
                                           "              TOTALE|12,000|315,00|240,50|23,65||||"}));
}

// Codes and names compare with letters of either case alike, as the code
// columns do: a stock row or a purchase written in lower case is the sold
// article's, and two departments named alike in different cases are one
// group.
TEST_P(VenditeGruppoTest, LettersOfEitherCaseAreOneArticleAndOneGroup) {
    exec("INSERT INTO MAGAZZINO (MG_CODPV, MG_CODART, MG_SPECIF1, MG_SPECIF2, MG_Q_ESI) VALUES "
         "('neg1', 's01', '', '', 4)");
    doc("NEG1", 22, "AQ", {{2026, 3, 3}, {8, 0}}, "", 0, "", "", "");
    riga("NEG1", 22, 1, "A", "", "s01", "sale", 6, 0.1, 0, 2, 92);
    exec("INSERT INTO RDC_REPARTI (RP_ID, RP_DESCRIZIONE) VALUES (13, 'Sali')");
    doc("NEG1", 23, "VE", {{2026, 3, 4}, {12, 0}}, "S", 11, "ANNA", "", "");
    riga("NEG1", 23, 1, "A", "", "S01", "SALE", 3, 0.1, 3.3, 13, 92);
    // Salt gains 3 pieces worth 3.30 / 1.10 = 3 from the second department, yet stays one line of
    // 8. The stock of 4 and the purchase of 6, both written in lower case, land on it.
    EXPECT_EQ(lista(marzo()), (QStringList{"LATTE (P02)|1,000|10,00|0,00|100,00|P02|||",
                                           "PANE (P01)|2,000|100,00|80,00|20,00|P01|50|10|-12",
                                           "SALE (S01)|8,000|8,00|0,80|90,00|S01|4|6|",
                                           "              TOTALE|11,000|118,00|80,80|31,53||||"}));
    RichiestaVendite r = marzo();
    r.gruppo = Gruppo::Reparto;
    QList<RigaVendita> righe;
    ASSERT_TRUE(CaricaVenditeGruppo(conn(), r, righe));
    ASSERT_EQ(righe.size(), 3);
    // Either spelling may stand for the merged group, so only the letters are compared, regardless
    // of case.
    EXPECT_EQ(righe[2].gruppo.toUpper(), "SALI");
    EXPECT_EQ(righe[2].quantita, 8);
    // The article was sold in both departments that form this group; its stock must still count
    // once, 4 and not 8.
    EXPECT_EQ(righe[2].giacenza.toDouble(), 4);
}

// A row of a department or a VAT code that is not there: its group has no
// name, and its value net of VAT none.
TEST_P(VenditeGruppoTest, ARowOfAMissingDepartmentOrVatCode) {
    doc("NEG1", 27, "VE", {{2026, 3, 4}, {12, 0}}, "S", 27, "ANNA", "", "");
    riga("NEG1", 27, 1, "A", "", "X01", "SCONOSCIUTO", 1, 1, 5, 99, 93);
    RichiestaVendite r = marzo();
    r.gruppo = Gruppo::Reparto;
    // The unknown VAT code leaves the row without a net value, printed as 0,00 with n.c. as
    // margin, but its cost of 1 still enters the total: (115 - 81.50) / 115 = 29.13 %. The unnamed
    // group sorts first.
    EXPECT_EQ(lista(r), (QStringList{"|1,000|0,00|1,00|n.c.||||",
                                     "LATTICINI|1,000|10,00|0,00|100,00||||",
                                     "PANE|2,000|100,00|80,00|20,00||50|10|-12",
                                     "SALI|5,000|5,00|0,50|90,00||||",
                                     "              TOTALE|9,000|115,00|81,50|29,13||||"}));
}

// Hundreds of stock rows and purchase rows, of sold articles and of others
// between them, each counted once.
TEST_P(VenditeGruppoTest, ManyStockAndPurchaseRowsAddUp) {
    doc("NEG1", 24, "AQ", {{2026, 3, 3}, {8, 0}}, "", 0, "", "", "");
    for (int i = 1; i <= 150; ++i) {
        // Each row gets its own number as variant, which keeps them distinct. Multiples of 3 go to
        // unsold Z articles, leaving 100 rows of one piece for salt; the even purchase rows below
        // give it 75.
        exec(QStringLiteral("INSERT INTO MAGAZZINO (MG_CODPV, MG_CODART, MG_SPECIF1, MG_SPECIF2, MG_Q_ESI) VALUES "
                            "('NEG1', ?, ?, '', 1)"),
             {i % 3 == 0 ? QStringLiteral("Z%1").arg(i) : QStringLiteral("S01"), QString::number(i)});
        riga("NEG1", 24, i, "A", "", i % 2 == 0 ? "S01" : "Z01", "SALE", 1, 0.1, 0, 2, 92);
    }
    EXPECT_EQ(lista(marzo()).value(2), "SALE (S01)|5,000|5,00|0,50|90,00|S01|100|75|");
    // A long description sold twice is one group.
    const char* lunga = "PANE CASERECCIO DI GRANO DURO CON SEMI DI SESAMO, CONFEZIONE DA UN CHILO";
    for (int id : {25, 26}) {
        doc("NEG1", id, "VE", {{2026, 3, 4}, {12, 0}}, "S", id, "ANNA", "", "");
        riga("NEG1", id, 1, "A", "", "L01", lunga, 1, 1, 2.2, 2, 92);
    }
    // The long name takes the third place because, after the common word PANE and a space, the
    // bracket of P01 sorts before the letter C. Two sales of 2.20 at 10 % VAT make a value of 4
    // against a cost of 2.
    EXPECT_EQ(lista(marzo()).value(2), QString::fromLatin1(lunga) + " (L01)|2,000|4,00|2,00|50,00|L01|||");
}

// A list of tens of thousands of articles, each with its own stock and
// purchases or none, gives each its own figures and the totals of all.
TEST_P(VenditeGruppoTest, TensOfThousandsOfArticlesEachWithItsOwnFigures) {
    constexpr int kArticoli = 40000;
    // Generates the numbers 1 to 40000 inside the database, so each bulk insert is one statement
    // instead of tens of thousands of round trips.
    const QString numeri = QStringLiteral("WITH RECURSIVE N(I) AS (SELECT 1 UNION ALL SELECT I + 1 FROM N WHERE I < %1) ")
                               .arg(kArticoli);
    doc("NEG1", 30, "VE", {{2026, 3, 4}, {12, 0}}, "S", 30, "ANNA", "", "");
    doc("NEG1", 31, "AQ", {{2026, 3, 3}, {8, 0}}, "", 0, "", "", "");
    // Article i sells (i mod 7) + 1 at 1.10 each VAT included (10 %), costs
    // 0.50; the even ones have i mod 5 in stock, every third was bought twice.
    exec(QStringLiteral("INSERT INTO MOVIMENTI_RIGHE (RV_CODPV, RV_ID, RV_RIGA, RV_TIPO, RV_CODART, RV_DESCRIZIONE, "
                        "RV_QUANTITA, RV_COSTO, RV_PREZZO, RV_TOTSCO, RV_REPARTO, RV_CODIVA) ") +
         numeri +
         QStringLiteral("SELECT 'NEG1', 30, I, 'A', 'K' || I, 'ART ' || I, (I % 7) + 1, 0.5, 1.1, "
                        "((I % 7) + 1) * 1.1, 2, 92 FROM N"));
    exec(QStringLiteral("INSERT INTO MAGAZZINO (MG_CODPV, MG_CODART, MG_SPECIF1, MG_SPECIF2, MG_Q_ESI) ") + numeri +
         QStringLiteral("SELECT 'NEG1', 'K' || I, '', '', I % 5 FROM N WHERE I % 2 = 0"));
    exec(QStringLiteral("INSERT INTO MOVIMENTI_RIGHE (RV_CODPV, RV_ID, RV_RIGA, RV_TIPO, RV_CODART, RV_DESCRIZIONE, "
                        "RV_QUANTITA, RV_COSTO, RV_PREZZO, RV_TOTSCO, RV_REPARTO, RV_CODIVA) ") +
         numeri + QStringLiteral("SELECT 'NEG1', 31, I, 'A', 'K' || I, 'ART ' || I, 2, 0.5, 0, 0, 2, 92 FROM N WHERE I % 3 = 0"));

    QList<RigaVendita> righe;
    ASSERT_TRUE(CaricaVenditeGruppo(conn(), marzo(), righe));
    // The three articles of the fixture are sold in the same range and come back beside the
    // generated ones.
    ASSERT_EQ(righe.size(), kArticoli + 3);
    double quantita = 8; // the three articles of the fixture
    for (int i = 1; i <= kArticoli; ++i) quantita += i % 7 + 1;
    const QStringList totale = totaleListaVendite(righe, false, QStringLiteral("#,##0.00"));
    EXPECT_EQ(totale.value(1), Format(quantita, QStringLiteral("#,##0.000")));
    int visti = 0;
    for (const RigaVendita& v : righe) {
        if (!v.codice.startsWith(QLatin1Char('K'))) continue;
        const int i = v.codice.mid(1).toInt();
        // Only a label for the failure messages: with 40000 rows, the values alone would not tell
        // which article is wrong.
        const QString riga = QStringLiteral("%1 (%2)|%3|%4").arg(v.gruppo, v.codice).arg(v.quantita).arg(v.valore.toDouble());
        ++visti;
        ASSERT_EQ(v.gruppo, QStringLiteral("ART %1 (K%1)").arg(i)) << riga;
        ASSERT_EQ(v.quantita, i % 7 + 1) << riga;
        ASSERT_NEAR(v.valore.toDouble(), i % 7 + 1, 0.00005) << riga;
        ASSERT_NEAR(v.costo.toDouble(), (i % 7 + 1) * 0.5, 0.00005) << riga;
        // Zero stock and no stock are different: article 10 has a row holding 0 and must give 0,
        // article 11 has no row and must give a null value.
        ASSERT_EQ(v.giacenza, i % 2 == 0 ? QVariant(double(i % 5)) : QVariant()) << riga;
        ASSERT_EQ(v.acquisti, i % 3 == 0 ? QVariant(2.0) : QVariant()) << riga;
        ASSERT_TRUE(v.movimenti.isNull()) << riga;
    }
    EXPECT_EQ(visti, kArticoli);
    // In name order; by quantity, the largest first and those alike by name.
    for (qsizetype i = 1; i < righe.size(); ++i) ASSERT_LT(righe[i - 1].gruppo, righe[i].gruppo) << i;
    RichiestaVendite perQuantita = marzo();
    perQuantita.ordine = Ordine::Quantita;
    ASSERT_TRUE(CaricaVenditeGruppo(conn(), perQuantita, righe));
    ASSERT_EQ(righe.size(), kArticoli + 3);
    for (qsizetype i = 1; i < righe.size(); ++i) {
        const RigaVendita& a = righe[i - 1];
        const RigaVendita& b = righe[i];
        // Quantities run only from 1 to 7 among the generated articles, so thousands of them tie
        // and the order by name within equal quantities is really exercised.
        ASSERT_TRUE(a.quantita > b.quantita || (a.quantita == b.quantita && a.gruppo < b.gruppo)) << i;
    }
}

// The stock is read beside the movements; a list read inside a transaction
// shows the stock that transaction wrote, and the owner can stop the read
// at any point it is asked, the rows asked for left as they were.
TEST_P(VenditeGruppoTest, StockReadBesideTheMovementsSeesTheTransactionAndStops) {
    const QString pane = QStringLiteral("PANE (P01)|2,000|100,00|80,00|20,00|P01|%1|10|-12");
    conn().begin();
    exec("UPDATE MAGAZZINO SET MG_Q_ESI=90 WHERE MG_CODPV='NEG1' AND MG_SPECIF1='S'");
    // The uncommitted update is visible to the reading connection: 90 + 20 = 110. After the
    // rollback the list must return to 50, so no stock figure may be kept from one read to the
    // next.
    EXPECT_EQ(lista(marzo()).value(1), pane.arg(110));
    conn().rollback();
    EXPECT_EQ(lista(marzo()).value(1), pane.arg(50));

    const QList<RigaVendita> prima{RigaVendita{}};
    // Stops the read at its first request for permission, then at the second, and so on until a
    // run asks fewer times than the limit and completes. This reaches every stopping point without
    // knowing how many there are; the bound of 1000 keeps a read that never succeeds from looping
    // forever.
    for (int ferma = 1;; ++ferma) {
        ASSERT_LT(ferma, 1000);
        int chieste = 0;
        QList<RigaVendita> righe = prima;
        const bool letta = CaricaVenditeGruppo(conn(), marzo(), righe, [&](qint64, qint64) { return ++chieste < ferma; });
        if (!letta) {
            // The list starts with one blank row as a marker. A stopped read must leave exactly
            // that, neither emptied nor partly filled.
            EXPECT_EQ(righe.size(), 1) << ferma;
            continue;
        }
        EXPECT_EQ(righe.size(), 3);
        break;
    }
}

// A range of weeks and one of a year are read differently on the server;
// over the same sales they give the same rows.
TEST_P(VenditeGruppoTest, ShortAndLongRangesOverTheSameSalesAgree) {
    // The fixture's sales of 2026 all fall between 2 March and 2 April, so both ranges contain the
    // same documents, and the sale of 2025 lies outside both.
    RichiestaVendite mesi;
    mesi.dal = {2026, 3, 1};
    mesi.al = {2026, 4, 30};
    RichiestaVendite anno;
    anno.dal = {2026, 1, 1};
    anno.al = {2026, 12, 31};
    for (const Gruppo g : {Gruppo::Articolo, Gruppo::Cliente, Gruppo::Reparto}) {
        mesi.gruppo = anno.gruppo = g;
        const QStringList attesi = lista(mesi);
        // Without this check two empty lists would agree and the comparison would prove nothing.
        EXPECT_FALSE(attesi.isEmpty());
        EXPECT_EQ(lista(anno), attesi) << static_cast<int>(g);
    }
}

TEST_P(VenditeGruppoTest, GroupingsFiltersOrdersAndLimits) {
    struct Caso {
        const char* nome;
        std::function<void(RichiestaVendite&)> imposta;
        QStringList attesi;
    };
    // Each case changes one aspect of the March request and lists the names in the expected order.
    // Quantities are salt 5, bread 2, milk 1; values bread 100, milk 10, salt 5; costs bread 80,
    // salt 0.50, milk 0. The three orders therefore all differ, and a case cannot pass by using
    // the wrong column. The supplier name ends in a space because Molino has no first name to
    // follow it.
    const QList<Caso> casi = {
        {"order by group", [](RichiestaVendite&) {}, {"LATTE (P02)", "PANE (P01)", "SALE (S01)"}},
        {"order by quantity", [](RichiestaVendite& r) { r.ordine = Ordine::Quantita; },
         {"SALE (S01)", "PANE (P01)", "LATTE (P02)"}},
        {"order by the value shown", [](RichiestaVendite& r) { r.ordine = Ordine::Valore; },
         {"PANE (P01)", "LATTE (P02)", "SALE (S01)"}},
        {"order by cost", [](RichiestaVendite& r) { r.ordine = Ordine::Costo; },
         {"PANE (P01)", "SALE (S01)", "LATTE (P02)"}},
        {"the first two by group, not the best two", [](RichiestaVendite& r) { r.limite = 2; },
         {"LATTE (P02)", "PANE (P01)"}},
        {"receipts without fiscal number left out", [](RichiestaVendite& r) { r.escludiSNF = true; },
         {"PANE (P01)", "SALE (S01)"}},
        {"department 12 exactly", [](RichiestaVendite& r) { r.reparto = 12; }, {"LATTE (P02)"}},
        {"department 2 exactly", [](RichiestaVendite& r) { r.reparto = 2; }, {"SALE (S01)"}},
        {"operator", [](RichiestaVendite& r) { r.operatore = QStringLiteral("MARIO"); }, {"LATTE (P02)"}},
        {"customer", [](RichiestaVendite& r) { r.chiaveCliente = QStringLiteral("NEG1|C1"); },
         {"PANE (P01)", "SALE (S01)"}},
        {"another store's customer of the same code",
         [](RichiestaVendite& r) { r.chiaveCliente = QStringLiteral("NEG2|C1"); }, {}},
        {"category 1", [](RichiestaVendite& r) { r.categoria1 = QStringLiteral("C1"); }, {"PANE (P01)"}},
        {"supplier", [](RichiestaVendite& r) { r.chiaveFornitore = QStringLiteral("NEG1|F1"); }, {"PANE (P01)"}},
        {"operator's quotes are a value", [](RichiestaVendite& r) { r.operatore = QStringLiteral("X' OR '1'='1"); },
         {}},
        {"by category, the unnamed group first", [](RichiestaVendite& r) { r.gruppo = Gruppo::Categoria1; },
         {"", "Alimentari", "Latticini"}},
        {"by customer", [](RichiestaVendite& r) { r.gruppo = Gruppo::Cliente; }, {"", "Bianchi Laura"}},
        {"by supplier", [](RichiestaVendite& r) { r.gruppo = Gruppo::Fornitore; }, {"", "Molino "}},
        {"by operator", [](RichiestaVendite& r) { r.gruppo = Gruppo::Operatore; }, {"ANNA", "MARIO"}},
        {"by department", [](RichiestaVendite& r) { r.gruppo = Gruppo::Reparto; }, {"LATTICINI", "PANE", "SALI"}},
        {"the last day only", [](RichiestaVendite& r) { r.dal = r.al; }, {"PANE (P01)", "SALE (S01)"}},
        {"the next day only",
         [](RichiestaVendite& r) {
             r.dal = {2026, 3, 6};
             r.al = r.dal;
         },
         {"PANE (P01)"}},
    };
    for (const Caso& c : casi) {
        RichiestaVendite r = marzo();
        c.imposta(r);
        // The case name goes into the message, and the check does not stop the loop, so one run
        // reports every failing case.
        EXPECT_EQ(gruppi(r), c.attesi) << c.nome;
    }
}

TEST_P(VenditeGruppoTest, QuantitiesThatCancelGiveNoTotalsRow) {
    RichiestaVendite r;
    r.dal = {2026, 4, 1};
    r.al = {2026, 4, 30};
    // The value is 22 / 1.10 - 11 / 1.10 = 10 and the cost 0, hence a margin of 100 %. The
    // quantities sum to 2 - 2 = 0, and the list then ends without its TOTALE line although some
    // value remains.
    EXPECT_EQ(lista(r), QStringList{"SALE (S01)|0,000|10,00|0,00|100,00|S01|||"});
}

TEST_P(VenditeGruppoTest, AHistoryDatabaseInsteadOfTheCurrentOne) {
    if (!isSqlite()) GTEST_SKIP() << "history databases are files of the embedded engine";
    const QString programma = tdb().folder();
    ASSERT_TRUE(QDir(programma).mkpath(QStringLiteral("STORICI/cartella")));
    // In write-ahead mode recent commits may still sit in the separate log file. Copying the main
    // file without this checkpoint could give a history that lacks the fixture's rows.
    exec("PRAGMA wal_checkpoint(TRUNCATE)");
    ASSERT_TRUE(QFile::copy(programma + QStringLiteral("banconova.db"),
                            programma + QStringLiteral("STORICI/STORICO_AL_20251231")));
    QFile altro(programma + QStringLiteral("STORICI/x.db"));
    ASSERT_TRUE(altro.open(QIODevice::WriteOnly));
    altro.close();
    // Neither the subfolder nor the empty x.db made above may be offered as a history, and a
    // folder that does not exist gives an empty list rather than an error.
    EXPECT_EQ(elencoStorici(programma), QStringList{"STORICO_AL_20251231"});
    EXPECT_EQ(elencoStorici(programma + QStringLiteral("nessuna")), QStringList());

    // Removing the rows of document 1 after the copy makes the two databases differ: the current
    // one keeps only milk in March, the history still has all three articles. Reading the wrong
    // one would show at once.
    exec("DELETE FROM MOVIMENTI_RIGHE WHERE RV_ID=1");
    EXPECT_EQ(gruppi(marzo()), QStringList{"LATTE (P02)"});
    db::Connection storico;
    ASSERT_TRUE(apriStorico(storico, programma, QStringLiteral("STORICO_AL_20251231")));
    QList<RigaVendita> righe;
    ASSERT_TRUE(CaricaVenditeGruppo(storico, marzo(), righe));
    QStringList nomi;
    for (const RigaVendita& v : righe) nomi << v.gruppo;
    EXPECT_EQ(nomi, (QStringList{"LATTE (P02)", "PANE (P01)", "SALE (S01)"}));
    // A history is opened for reading only, so an attempt to write to it must throw.
    EXPECT_ANY_THROW(storico.execute(QStringLiteral("DELETE FROM MOVIMENTI_RIGHE")));
}

// The server settles on one plan for a statement prepared once after a few
// runs; a plan good for any range reads a year of sales row by row. Each
// computation of the reports is planned for its own dates, and the
// connection's own settings come back after it.
TEST_P(VenditeGruppoTest, EachRunIsPlannedForItsOwnDates) {
    if (isSqlite()) GTEST_SKIP() << "the embedded engine plans every run";
    // Set away from whatever the default may be, so that finding it on again at the end shows the
    // reports restored this connection's value and not a fixed one.
    exec("SET jit = on");
    // PostgreSQL plans the first five executions of a prepared statement for their own values and
    // only then considers a generic plan. Eight runs on one connection go past that point.
    for (int giorno = 1; giorno <= 8; ++giorno) {
        RichiestaVendite r;
        r.dal = {2026, 3, giorno};
        r.al = {2026, 3, 31};
        QList<RigaVendita> righe;
        ASSERT_TRUE(CaricaVenditeGruppo(conn(), r, righe));
        QList<RigaIncasso> incassi;
        ASSERT_TRUE(CaricaIncassiPeriodo(conn(), r.dal, r.al, Periodo::Giorno, incassi));
        RichiestaClienti c;
        c.dal = r.dal;
        c.al = r.al;
        QList<RigaCliente> clienti;
        ASSERT_TRUE(CaricaVenditeClienti(conn(), c, clienti));
    }
    // The sum over no statements is NULL, turned into 0 here, so this check alone would also pass
    // if nothing had been prepared. The next one closes that gap by requiring at least eight runs
    // planned for their own values.
    EXPECT_EQ(count("SELECT COALESCE(SUM(generic_plans), 0) FROM pg_prepared_statements WHERE "
                    "statement ILIKE '%MOVIMENTI_RIGHE%' OR statement ILIKE '%FROM CASSA%'"),
              0);
    EXPECT_GE(count("SELECT COALESCE(SUM(custom_plans), 0) FROM pg_prepared_statements WHERE "
                    "statement ILIKE '%AS GRUPPO%'"),
              8);
    EXPECT_EQ(scalar("SHOW plan_cache_mode").toString(), "auto") << "the connection's own setting is back";
    EXPECT_EQ(scalar("SHOW jit").toString(), "on") << "the connection's own setting is back";
}

// The parameterised tests above run only through this instantiation for the two engines; the tests
// below are plain ones and run once.
BN_ON_BOTH_ENGINES(VenditeGruppoTest);

TEST(ListaVendite, FormatsAndTotals) {
    RigaVendita a;
    a.gruppo = QStringLiteral("PANE (P01)");
    a.codice = QStringLiteral("P01");
    a.quantita = 1234.5;
    // A value of zero with a cost above it: the margin would divide by zero and must read n.c.,
    // while the markup is still defined as (0 - 3) / 3 = -100 %.
    a.valore = Currency::fromDouble(0);
    a.costo = Currency::fromDouble(3);
    RigaVendita b;
    b.gruppo = QStringLiteral("VINO (V01)");
    b.quantita = 1;
    b.valore = Currency::fromDouble(100);
    b.costo = Currency::fromDouble(0);
    const QList<QStringList> l = righeListaVendite({a, b}, false, QStringLiteral("#,##0.00"));
    ASSERT_EQ(l.size(), 3);
    // Numbers are written the Italian way, with a point for thousands and a comma for decimals,
    // and quantities have three decimals. The stock figures were not set and give blank cells.
    EXPECT_EQ(l[0], (QStringList{"PANE (P01)", "1.234,500", "0,00", "3,00", "n.c.", "P01", "", "", ""}));
    EXPECT_EQ(l[1][4], QStringLiteral("100,00"));
    EXPECT_EQ(l[2][1], QStringLiteral("1.235,500"));
    // Index 1 is the totals line of a list holding one article, so this checks the markup of the
    // total.
    EXPECT_EQ(righeListaVendite({a}, true, QStringLiteral("#,##0.00"))[1][4], QStringLiteral("-100,00"));
}

TEST(GraficoVendite, PointsFromTheList) {
    // The chart is built from the formatted text of the list, not from the rows, so the numbers
    // must be read back from it: 1.234,500 is 1234.5.
    const QList<QStringList> lista = {
        {"A", "1,000", "10,00", "8,00", "20,00"},
        {"B", "2,000", "0,00", "1,00", "n.c."},
        {"C", "1.234,500", "1.000,50", "2,00", "99,80"},
        {"              TOTALE", "1.237,500", "1.010,50", "11,00", "98,91"},
    };
    struct Caso {
        TipoGrafico tipo;
        QList<double> valori;
    };
    // Each chart type reads its own column. The n.c. of B becomes a point of 0 in the margin
    // chart, so its label keeps its place, and the TOTALE line gives no point, as it would dwarf
    // the others.
    for (const Caso& c : QList<Caso>{{TipoGrafico::Valore, {10, 0, 1000.5}},
                                     {TipoGrafico::Costo, {8, 1, 2}},
                                     {TipoGrafico::Margine, {20, 0, 99.8}},
                                     {TipoGrafico::Quantita, {1, 2, 1234.5}}}) {
        const QList<PuntoGrafico> p = puntiGraficoVendite(lista, c.tipo);
        QList<double> valori;
        QStringList etichette;
        for (const PuntoGrafico& x : p) {
            valori << x.valore;
            etichette << x.etichetta;
        }
        EXPECT_EQ(valori, c.valori);
        EXPECT_EQ(etichette, (QStringList{"A", "B", "C"}));
    }
    // An empty list has no totals line to leave out either, and must simply give no points.
    EXPECT_TRUE(puntiGraficoVendite({}, TipoGrafico::Valore).isEmpty());
}

} // namespace
} // namespace bn::test
