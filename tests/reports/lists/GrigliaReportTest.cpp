// The report grid: keys, per-cell formats, the tick-box column and the fill
// from a recordset on both engines.

#include "reports/lists/GrigliaReport.h"

#include "base/RuntimeError.h"
#include "db/Recordset.h"
#include "tests/support/TestDatabase.h"

#include <gtest/gtest.h>

#include <QDate>

#include <tuple>
#include <vector>

namespace bn {
namespace {

// Columns and rows are numbered from 1, which leaves 0 free as the answer of ColIndex for an
// unknown key. Keys match without regard to case. Formats touch just the text shown, never the
// value stored.
TEST(GrigliaReport, KeysFormatsAndTicks) {
    GrigliaReport g;
    EXPECT_EQ(g.AddCol("SEL", ""), 1);
    EXPECT_EQ(g.AddCol("codice", "codice"), 2);
    EXPECT_EQ(g.AddCol("q", "quantità", Qt::AlignRight), 3);
    g.AddCol("nascosta", "n", Qt::AlignLeft, false);
    g.SetColCheck("SEL");
    g.SetColFormat("q", "#,##0.00");

    const int r1 = g.AddRow();
    const int r2 = g.AddRow();
    g.SetCellValue(r1, "CODICE", "A1");
    g.SetCellValue(r1, "q", 1234.5);
    g.SetCellValue(r2, "q", 3.0);
    // A cell's own format wins over its column's: 3.0 shows as "3" here, where "#,##0.00" would
    // show "3,00".
    g.SetCellFormat(r2, "q", "0");
    g.SetCellChecked(r2, "sel", true);

    EXPECT_EQ(g.ColIndex("Codice"), 2);
    EXPECT_EQ(g.ColIndex("manca"), 0);
    EXPECT_FALSE(g.ColVisible("nascosta"));
    const struct {
        int riga;
        const char* chiave;
        const char* testo;
    } casi[] = {
        {1, "codice", "A1"}, {1, "q", "1.234,50"}, {2, "q", "3"}, {2, "codice", ""},
    };
    for (const auto& c : casi)
        EXPECT_EQ(g.CellText(c.riga, c.chiave), QString::fromUtf8(c.testo)) << c.riga << c.chiave;
    // The value stays the number the format shows.
    EXPECT_EQ(g.CellValue(1, "q"), QVariant(1234.5));
    // A cell with no format of its own reports the column's.
    EXPECT_EQ(g.CellFormat(1, "q"), "#,##0.00");
    EXPECT_FALSE(g.CellChecked(1, "SEL"));
    EXPECT_TRUE(g.CellChecked(2, "SEL"));
    // The Qt model counts from 0, so this index is row 1 of column "SEL".
    EXPECT_TRUE(g.model()->flags(g.model()->index(0, 0)) & Qt::ItemIsUserCheckable);
    // Asking for a value is strict where ColIndex is not: an unknown key throws, and so does a row
    // past the last.
    EXPECT_THROW(g.CellValue(1, "manca"), RuntimeError);
    EXPECT_THROW(g.CellValue(3, "q"), RuntimeError);

    // Clearing the rows keeps the columns; Clear drops those as well.
    g.ClearRows();
    EXPECT_EQ(g.RowCount(), 0);
    EXPECT_EQ(g.ColCount(), 4);
    g.Clear();
    EXPECT_EQ(g.ColCount(), 0);
}

// Compact rows read, show and change as the rows of lists do, and the rows
// added after them (a totals row) follow them; compact rows after others
// join them in order.
TEST(GrigliaReport, CompactRowsAsListRows) {
    // Runs once with the compact rows first and once after an ordinary row, where all their
    // numbers shift by one.
    for (bool primaAltre : {false, true}) {
        GrigliaReport g;
        g.AddCol("codice", "codice");
        g.AddCol("descrizione", "descrizione");
        g.AddCol("q", "q", Qt::AlignRight);
        g.SetColFormat("q", "#,##0.00");
        if (primaAltre)
            g.AddRows(std::vector<QVariantList>{{QStringLiteral("P"), QStringLiteral("PRIMA"), 1.0}});
        // One letter per column, "t" for text and "n" for a number. Values are appended one after
        // another with no end-of-row call, so each row must supply its three in this order.
        RigheCompatte righe("ttn");
        for (const auto& [codice, descrizione, q] :
             {std::tuple{"A1", "ACQUA", 1234.5}, std::tuple{"È2", "ÈNOTRIA", -0.25}, std::tuple{"B", "", 7.0}}) {
            righe.testo(codice);
            righe.testo(descrizione);
            righe.numero(q);
        }
        // The rows are handed over by move; "righe" is not used again.
        g.AddRows(std::move(righe));
        // Removing the column format now must not touch rows already added: they still show
        // "1.234,50", while the totals row added next shows a plain "1241,25".
        g.SetColFormat("q", QString());
        const int totali = g.AddRow();
        g.SetCellValue(totali, "descrizione", "TOTALI");
        g.SetCellValue(totali, "q", 1241.25);
        // Number of the first compact row, counted from 1: 2 when the ordinary row comes before
        // it.
        const int primo = primaAltre ? 2 : 1;
        EXPECT_EQ(g.RowCount(), primo + 3);
        EXPECT_EQ(totali, primo + 3);
        EXPECT_EQ(g.CellValue(primo, "q"), QVariant(1234.5));
        EXPECT_EQ(g.CellValue(primo + 1, "codice"), QVariant(QStringLiteral("È2")));
        const struct {
            int riga;
            const char* chiave;
            const char* testo;
        } casi[] = {
            {primo, "codice", "A1"},          {primo, "q", "1.234,50"},       {primo + 1, "descrizione", "ÈNOTRIA"},
            {primo + 1, "q", "-0,25"},        {primo + 2, "descrizione", ""}, {primo + 2, "q", "7,00"},
            {totali, "descrizione", "TOTALI"}, {totali, "q", "1241,25"},
        };
        for (const auto& c : casi)
            EXPECT_EQ(g.CellText(c.riga, c.chiave), QString::fromUtf8(c.testo)) << primaAltre << c.riga << c.chiave;
        // The view's model must agree with CellText, though it counts rows from 0.
        EXPECT_EQ(g.model()->data(g.model()->index(primo - 1, 0)).toString(), "A1");
        // A value set in a compact row is the one read from then on.
        g.SetCellValue(primo + 1, "codice", "C9");
        EXPECT_EQ(g.CellText(primo + 1, "codice"), "C9");
        // The row above must be unaffected by the change.
        EXPECT_EQ(g.CellText(primo, "codice"), "A1");
        EXPECT_THROW(g.CellValue(totali + 1, "q"), RuntimeError);
        g.ClearRows();
        EXPECT_EQ(g.RowCount(), 0);
        // Numbering restarts at 1, and the new row must be empty, with nothing of the old compact
        // row 1 showing through.
        EXPECT_EQ(g.AddRow(), 1);
        EXPECT_EQ(g.CellText(1, "codice"), "");
    }
}

class GrigliaReportDb : public test::DbTest {};

TEST_P(GrigliaReportDb, FillsOneColumnPerField) {
    conn().execute("CREATE TABLE T (CODICE VARCHAR(10), QTA DOUBLE PRECISION, NOTA VARCHAR(10))");
    conn().execute("INSERT INTO T VALUES ('A', 1.5, NULL)");
    conn().execute("INSERT INTO T VALUES ('B', -2, 'x')");
    db::Recordset rs;
    // The fixed order is what makes row 1 "A" and row 2 "B" below.
    rs.open("SELECT CODICE, QTA, NOTA FROM T ORDER BY CODICE", conn());
    GrigliaReport g;
    // This column must be gone after the fill, which replaces the columns instead of adding to
    // them.
    g.AddCol("vecchia", "vecchia");
    g.FillFromRecordset(rs);
    // The server gives the names in lower case; keys are compared without case.
    EXPECT_EQ(g.ColKeys().join('|').toUpper(), "CODICE|QTA|NOTA");
    ASSERT_EQ(g.RowCount(), 2);
    EXPECT_EQ(g.CellValue(2, "codice").toString(), "B");
    EXPECT_DOUBLE_EQ(g.CellValue(1, "QTA").toDouble(), 1.5);
    // A database NULL stays a null value and does not turn into an empty string.
    EXPECT_TRUE(g.CellValue(1, "NOTA").isNull());
    // With no format set, a number shows its own decimals after a comma.
    EXPECT_EQ(g.CellText(1, "QTA"), "1,5");
    // Alignment follows the field's type: numbers to the right, text to the left.
    EXPECT_TRUE(g.ColAlign("QTA") & Qt::AlignRight);
    EXPECT_TRUE(g.ColAlign("CODICE") & Qt::AlignLeft);
}

// A TEST_P body runs only once its suite is instantiated; this does so for both engines.
BN_ON_BOTH_ENGINES(GrigliaReportDb);

} // namespace
} // namespace bn
