/*
 * Covers two groups of widget helpers: combo boxes whose items carry a code behind their
 * description, and list columns whose widths are saved and restored in proportion to the list. The
 * combo tests fill a box from a table on both database engines, then read the code of the selected
 * item or select an item by its code. The width tests write or read the stored settings directly
 * and compare them with what the widgets show. Settings hold twips while Qt works in pixels, at 15
 * twips to the pixel throughout.
 */
#include "core/ComboHelpers.h"
#include "core/SettingsStore.h"
#include "base/RuntimeError.h"
#include "db/TableLocks.h"
#include "tests/core/helpers/HelpersTestSupport.h"
#include "tests/support/ScriptedMessages.h"
#include "tests/support/TestDatabase.h"

#include <QComboBox>
#include <QHeaderView>
#include <QTableWidget>
#include <QTreeWidget>
#include <gtest/gtest.h>

namespace bn::test {
namespace {

const QString kBlanks(100, QLatin1Char(' '));

// Builds an item text as RiempiCombo does: "IVA 4%", a hundred blanks, then "4". The code is found
// again from the end of the text, so the wide gap keeps the description out of it.
QString item(const char* description, const char* code) {
    return QString::fromUtf8(description) + kBlanks + QString::fromUtf8(code);
}

class RiempiComboTest : public DbTest {};

TEST_P(RiempiComboTest, FillsInDescriptionOrderWithTheCodeAtTheEnd) {
    // RiempiCombo is given the table name and the prefix "PR_"; the two columns bear that prefix.
    conn().execute(QStringLiteral("CREATE TABLE PROVA (PR_CODICE INTEGER, PR_DESCRIZIONE VARCHAR(50))"));
    conn().execute(QStringLiteral("INSERT INTO PROVA (PR_CODICE, PR_DESCRIZIONE) VALUES (4, 'IVA 4%')"));
    conn().execute(QStringLiteral("INSERT INTO PROVA (PR_CODICE, PR_DESCRIZIONE) VALUES (22, 'IVA 22%')"));
    // A NULL code and a NULL description must each become an empty part of the item and not drop
    // the record.
    conn().execute(QStringLiteral("INSERT INTO PROVA (PR_CODICE, PR_DESCRIZIONE) VALUES (NULL, 'Esente')"));
    conn().execute(QStringLiteral("INSERT INTO PROVA (PR_CODICE, PR_DESCRIZIONE) VALUES (9, NULL)"));

    QComboBox combo;
    combo.addItem(QStringLiteral("vecchio"));
    RiempiCombo(conn(), combo, QStringLiteral("PROVA"), QStringLiteral("PR_"));
    ASSERT_EQ(combo.count(), 4);
    // Where a Null description sorts differs between the engines: left out.
    QStringList items;
    for (int i = 0; i < combo.count(); ++i)
        items << combo.itemText(i);
    // The order is that of text, not of numbers: "IVA 22%" comes before "IVA 4%" because "2" sorts
    // before "4".
    QStringList expected = {item("Esente", ""), item("IVA 22%", "22"), item("IVA 4%", "4")};
    // If this item were missing, nothing would be removed and the comparison would fail on the
    // extra entry.
    items.removeOne(item("", "9"));
    EXPECT_EQ(items, expected);

    combo.setCurrentIndex(combo.findText(item("IVA 22%", "22")));
    EXPECT_EQ(CodiceCombo(combo, false), QVariant(QStringLiteral("22")));
    // Blanks around the code asked for are ignored.
    EXPECT_TRUE(SelezionaCombo(combo, QStringLiteral(" 4 ")));
    EXPECT_EQ(combo.currentText(), item("IVA 4%", "4"));
}

TEST_P(RiempiComboTest, AFailedQueryLeavesTheComboEmpty) {
    ScriptedMessages boxes;
    boxes.answerAll(1);
    QComboBox combo;
    combo.setObjectName(QStringLiteral("cbCategoria"));
    // An old item that must be gone even though the query brings nothing to replace it.
    combo.addItem(QStringLiteral("vecchio"));
    RiempiCombo(conn(), combo, QStringLiteral("MANCANTE"), QStringLiteral("MC_"));
    EXPECT_EQ(combo.count(), 0);
    EXPECT_FALSE(boxes.shown().isEmpty()); // the database layer told the user
}

// The TEST_P bodies above run only once they are instantiated, here once for each engine.
BN_ON_BOTH_ENGINES(RiempiComboTest);

TEST(ComboCodesTest, CodeOfTheSelectedItem) {
    QComboBox combo;
    combo.addItem(item("IVA 22%", "22"));
    combo.addItem(item("Lungo", "ABCDEFGHIJKL"));
    combo.setCurrentIndex(-1);
    EXPECT_EQ(CodiceCombo(combo, false), QVariant(QString()));
    const QVariant none = CodiceCombo(combo, true);
    // The type is checked apart from the value, because toInt() would also turn the string "-1"
    // into -1.
    EXPECT_EQ(none.metaType().id(), QMetaType::Short);
    EXPECT_EQ(none.toInt(), -1);
    combo.setCurrentIndex(1);
    // The last ten of twelve characters are left. For "22" the same ten are eight blanks and the
    // code, and the blanks are trimmed away.
    EXPECT_EQ(CodiceCombo(combo, true), QVariant(QStringLiteral("CDEFGHIJKL"))); // only the last 10 come back
}

TEST(ComboCodesTest, SelectsByCodeAndRaisesTheChoice) {
    QComboBox combo;
    combo.addItem(item("Alimentari", "ali"));
    combo.addItem(item("IVA 4%", "4"));
    combo.addItem(item("Altro", "ALI"));
    combo.addItem(item("Ultimo", "9"));
    int activated = 0;
    // Qt emits activated for a choice by the user and not for setCurrentIndex, so the count shows
    // what SelezionaCombo raises by itself.
    QObject::connect(&combo, &QComboBox::activated, &combo, [&activated] { ++activated; });

    combo.setCurrentIndex(3);
    EXPECT_FALSE(SelezionaCombo(combo, QStringLiteral("x")));
    EXPECT_EQ(combo.currentIndex(), 3);
    EXPECT_EQ(activated, 0);

    EXPECT_TRUE(SelezionaCombo(combo, QStringLiteral(" 4 ")));
    EXPECT_EQ(combo.currentIndex(), 1);
    EXPECT_EQ(activated, 1);

    // Codes compare without regard to case; the last match stays selected.
    EXPECT_TRUE(SelezionaCombo(combo, QStringLiteral("Ali")));
    EXPECT_EQ(combo.currentIndex(), 2);
    // "Ali" matches both "ali" and "ALI", and each match raises the signal: one from before plus
    // two makes three.
    EXPECT_EQ(activated, 3);
}

class ListViewWidthsTest : public ::testing::Test {
protected:
    void SetUp() override {
        // The name under which the settings are filed; it must equal the one used by stored() and
        // store().
        db::setExecutableNameOverride(QStringLiteral("banconova"));
        list.setObjectName(QStringLiteral("LVAli"));
        list.setColumnCount(2);
        // A stretched last column would fill the list by itself and hide the width that was set.
        list.header()->setStretchLastSection(false);
        list.resize(400, 200);
    }
    void TearDown() override { db::setExecutableNameOverride(QString()); }

    QString stored(const QString& key) {
        return GetSetting(QStringLiteral("banconova"), QStringLiteral("ListViews"), key,
                          QStringLiteral("<none>"));
    }
    void store(const QString& key, const QString& value) {
        ASSERT_TRUE(SaveSetting(QStringLiteral("banconova"), QStringLiteral("ListViews"), key, value));
    }

    QTreeWidget list;
};

TEST_F(ListViewWidthsTest, ColumnsKeepTheirProportions) {
    // The plain key holds the width of the whole list; the keys ending in a number hold the
    // columns, counted from 1.
    store(QStringLiteral("frmIncassi_LVAli"), QStringLiteral("6000"));
    store(QStringLiteral("frmIncassi_LVAli_1"), QStringLiteral("1000"));
    store(QStringLiteral("frmIncassi_LVAli_2"), QStringLiteral("5000"));
    // The list is now 9000 twips against 6000 saved, so each column grows by 1.5: 1000 becomes
    // 1500 twips, or 100 pixels.
    list.resize(600, 200); // 9000 twips
    CaricaColonneListView(QStringLiteral("frmIncassi"), list);
    EXPECT_EQ(list.columnWidth(0), 100); // 1500 twips
    EXPECT_EQ(list.columnWidth(1), 500); // 7500 twips
}

TEST_F(ListViewWidthsTest, SavedAtLoadRestoredAfterAResize) {
    list.setColumnWidth(0, 80);
    list.setColumnWidth(1, 320);
    SalvaColonneListView(QStringLiteral("frmArticoli"), list);
    EXPECT_EQ(stored(QStringLiteral("frmArticoli_LVAli")), "6000");
    EXPECT_EQ(stored(QStringLiteral("frmArticoli_LVAli_1")), "1200");
    EXPECT_EQ(stored(QStringLiteral("frmArticoli_LVAli_2")), "4800");

    // From 6000 to 4500 twips the factor is 0.75: 1200 becomes 900 twips, or 60 pixels, and 4800
    // becomes 3600, or 240.
    list.resize(300, 200);
    CaricaColonneListView(QStringLiteral("frmArticoli"), list);
    EXPECT_EQ(list.columnWidth(0), 60);
    EXPECT_EQ(list.columnWidth(1), 240);
}

TEST_F(ListViewWidthsTest, UnsavedWidthsGiveEmptyColumnsAndAZeroWidthChangesNothing) {
    list.setColumnWidth(0, 80);
    list.setColumnWidth(1, 320);
    CaricaColonneListView(QStringLiteral("frmMai"), list);
    EXPECT_EQ(list.columnWidth(0), 0);
    EXPECT_EQ(list.columnWidth(1), 0);

    list.setColumnWidth(0, 80);
    list.setColumnWidth(1, 320);
    // The saved list width is the divisor of the proportion, so a zero leaves the columns as they
    // are.
    store(QStringLiteral("frmZero_LVAli"), QStringLiteral("0"));
    store(QStringLiteral("frmZero_LVAli_1"), QStringLiteral("1000"));
    CaricaColonneListView(QStringLiteral("frmZero"), list);
    EXPECT_EQ(list.columnWidth(0), 80);
    EXPECT_EQ(list.columnWidth(1), 320);
}

TEST_F(ListViewWidthsTest, DecimalWidthsAndUnreadableOnes) {
    // The comma is the decimal sign: 2000.25 of 4000.5 is one half, and half of 6000 twips is 200
    // pixels.
    store(QStringLiteral("frmDec_LVAli"), QStringLiteral("4000,5"));
    store(QStringLiteral("frmDec_LVAli_1"), QStringLiteral("2000,25"));
    store(QStringLiteral("frmDec_LVAli_2"), QStringLiteral("0"));
    list.resize(400, 200);
    CaricaColonneListView(QStringLiteral("frmDec"), list);
    EXPECT_EQ(list.columnWidth(0), 200);
    EXPECT_EQ(list.columnWidth(1), 0);

    store(QStringLiteral("frmBad_LVAli"), QStringLiteral("largo"));
    // Caught by hand so that the error number can be checked as well as the type.
    try {
        CaricaColonneListView(QStringLiteral("frmBad"), list);
        FAIL();
    } catch (const RuntimeError& e) {
        EXPECT_EQ(e.number(), err::TypeMismatch);
    }
}

// Members of a control array share one set of entries; a table view works
// as a list view does.
TEST_F(ListViewWidthsTest, ControlArraysShareTheirEntries) {
    QTableWidget first(0, 2);
    // The index at the end of the name is left out of the key. In "frmOrdini_LVDoc_1" the 1 is
    // therefore the first column, not the second member of the array.
    first.setObjectName(QStringLiteral("LVDoc_0"));
    first.resize(400, 100);
    first.setColumnWidth(0, 100);
    first.setColumnWidth(1, 300);
    SalvaColonneListView(QStringLiteral("frmOrdini"), first);
    EXPECT_EQ(stored(QStringLiteral("frmOrdini_LVDoc_1")), "1500");

    QTableWidget second(0, 2);
    second.setObjectName(QStringLiteral("LVDoc_1"));
    // Twice the width of the first table, so the widths saved from it come back doubled.
    second.resize(800, 100);
    CaricaColonneListView(QStringLiteral("frmOrdini"), second);
    EXPECT_EQ(second.columnWidth(0), 200);
    EXPECT_EQ(second.columnWidth(1), 600);
}

} // namespace
} // namespace bn::test
