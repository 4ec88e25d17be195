// The report grid: keys, per-cell formats, the tick-box column and the fill
// from a recordset on both engines.

#include "reports/lists/GrigliaReport.h"

#include "base/RuntimeError.h"
#include "db/Recordset.h"
#include "tests/support/TestDatabase.h"

#include <gtest/gtest.h>

#include <QDate>

namespace bn {
namespace {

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
    EXPECT_EQ(g.CellFormat(1, "q"), "#,##0.00");
    EXPECT_FALSE(g.CellChecked(1, "SEL"));
    EXPECT_TRUE(g.CellChecked(2, "SEL"));
    EXPECT_TRUE(g.model()->flags(g.model()->index(0, 0)) & Qt::ItemIsUserCheckable);
    EXPECT_THROW(g.CellValue(1, "manca"), RuntimeError);
    EXPECT_THROW(g.CellValue(3, "q"), RuntimeError);

    g.ClearRows();
    EXPECT_EQ(g.RowCount(), 0);
    EXPECT_EQ(g.ColCount(), 4);
    g.Clear();
    EXPECT_EQ(g.ColCount(), 0);
}

class GrigliaReportDb : public test::DbTest {};

TEST_P(GrigliaReportDb, FillsOneColumnPerField) {
    conn().execute("CREATE TABLE T (CODICE VARCHAR(10), QTA DOUBLE PRECISION, NOTA VARCHAR(10))");
    conn().execute("INSERT INTO T VALUES ('A', 1.5, NULL)");
    conn().execute("INSERT INTO T VALUES ('B', -2, 'x')");
    db::Recordset rs;
    rs.open("SELECT CODICE, QTA, NOTA FROM T ORDER BY CODICE", conn());
    GrigliaReport g;
    g.AddCol("vecchia", "vecchia");
    g.FillFromRecordset(rs);
    // The server gives the names in lower case; keys are compared without case.
    EXPECT_EQ(g.ColKeys().join('|').toUpper(), "CODICE|QTA|NOTA");
    ASSERT_EQ(g.RowCount(), 2);
    EXPECT_EQ(g.CellValue(2, "codice").toString(), "B");
    EXPECT_DOUBLE_EQ(g.CellValue(1, "QTA").toDouble(), 1.5);
    EXPECT_TRUE(g.CellValue(1, "NOTA").isNull());
    EXPECT_EQ(g.CellText(1, "QTA"), "1,5");
    EXPECT_TRUE(g.ColAlign("QTA") & Qt::AlignRight);
    EXPECT_TRUE(g.ColAlign("CODICE") & Qt::AlignLeft);
}

BN_ON_BOTH_ENGINES(GrigliaReportDb);

} // namespace
} // namespace bn
