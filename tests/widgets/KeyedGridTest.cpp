/*
 * Checks KeyedGrid from the caller's side: columns are added first, each under a key, then rows
 * are appended and cells are written and read by row number and column key. A column's format and
 * alignment are set after the column exists and before its cells are filled. The second test
 * empties the grid in both ways clearGrid() offers.
 */
#include "widgets/KeyedGrid.h"

#include "base/RuntimeError.h"

#include <QDate>
#include <gtest/gtest.h>

namespace bn {
namespace {

// Cells follow their column: numbers and dates through its format, texts as
// they are, right alignment where asked; rows are numbered from 1.
TEST(KeyedGrid, CellsFollowTheirColumnsFormatAndAlignment) {
    KeyedGrid g;
    g.addColumn(QStringLiteral("DESCRIZIONE"), QStringLiteral("descrizione"), 200, 0);
    g.addColumn(QStringLiteral("VALORE"), QStringLiteral("importo"), 100, 2);
    g.setColumnCellsRight(QStringLiteral("VALORE"));
    g.setColumnFormat(QStringLiteral("VALORE"), QStringLiteral("#0.00"));
    g.addColumn(QStringLiteral("DATA"), QStringLiteral("data"), 100, 0);
    g.setColumnFormat(QStringLiteral("DATA"), QStringLiteral("dd/mm/yyyy"));
    EXPECT_EQ(g.appendRow(), 1);
    EXPECT_EQ(g.appendRow(), 2);
    g.setCell(2, QStringLiteral("descrizione"), QStringLiteral("Sconto"));
    // Passes through "#0.00" and comes out as "-14,88": two decimals, with a comma as separator.
    g.setCell(2, QStringLiteral("VALORE"), -14.884);
    g.setCell(2, QStringLiteral("DATA"), QDate(2019, 5, 3));
    g.setCell(1, QStringLiteral("VALORE"), QStringLiteral("testo"));
    EXPECT_EQ(g.cellText(2, QStringLiteral("DESCRIZIONE")), QStringLiteral("Sconto"));
    EXPECT_EQ(g.cellText(2, QStringLiteral("VALORE")), QStringLiteral("-14,88"));
    EXPECT_EQ(g.cellText(2, QStringLiteral("DATA")), QStringLiteral("03/05/2019"));
    EXPECT_EQ(g.cellText(1, QStringLiteral("VALORE")), QStringLiteral("testo"));
    // item() is Qt's own accessor and counts rows from 0, so item(1, 1) is VALORE in the row that
    // setCell() calls 2.
    EXPECT_TRUE(g.item(1, 1)->textAlignment() & Qt::AlignRight);
    EXPECT_TRUE(g.item(1, 0)->textAlignment() & Qt::AlignLeft);
    EXPECT_THROW(g.setCell(3, QStringLiteral("VALORE"), 1.0), RuntimeError);
    EXPECT_THROW(g.setCell(1, QStringLiteral("NESSUNA"), 1.0), RuntimeError);
}

TEST(KeyedGrid, ClearingKeepsOrDropsTheColumns) {
    KeyedGrid g;
    g.addColumn(QStringLiteral("CAMPO"), QStringLiteral("campo"), 400, 32800);
    g.appendRow();
    g.clearGrid(false);
    EXPECT_EQ(g.rowCount(), 0);
    EXPECT_EQ(g.columnKeys(), QStringList{QStringLiteral("CAMPO")});
    // Header flags have to survive along with the column when only the rows go.
    EXPECT_EQ(g.headerFlags(QStringLiteral("CAMPO")), 32800);
    g.clearGrid(true);
    EXPECT_TRUE(g.columnKeys().isEmpty());
    EXPECT_EQ(g.columnCount(), 0);
    EXPECT_EQ(g.columnOf(QStringLiteral("CAMPO")), -1);
}

} // namespace
} // namespace bn
