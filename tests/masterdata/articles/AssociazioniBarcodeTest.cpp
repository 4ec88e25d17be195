// The list of an article's further barcodes and its delete.
#include "masterdata/articles/frmAssociazioniBarcode.h"

#include "tests/masterdata/articles/ArticoliFixture.h"
#include "widgets/stMultiButton.h"

#include <QTreeWidget>

namespace bn::test {
namespace {

// The window under test is built without a connection argument, so this fixture redirects the
// global connection string for the length of each test.
class AssociazioniBarcodeTest : public ArticoliTest {
protected:
    void SetUp() override {
        ArticoliTest::SetUp();
        if (IsSkipped() || HasFatalFailure()) return;
        gConnectionString = tdb().connectionString();
    }
    void TearDown() override {
        // m_conn was filled at construction, so this restores the right value even when SetUp
        // returned early on a skipped run.
        gConnectionString = m_conn;
        ArticoliTest::TearDown();
    }
    static QStringList righe(const QTreeWidget* lv) {
        QStringList out;
        for (int i = 0; i < lv->topLevelItemCount(); ++i) {
            const QTreeWidgetItem* v = lv->topLevelItem(i);
            out << v->text(0) + QLatin1Char('|') + v->text(1) + QLatin1Char('|') + v->text(2);
        }
        // Sorting makes the comparisons independent of the order in which the window lists its
        // rows.
        out.sort();
        return out;
    }

private:
    // The initializer runs when the fixture is constructed, before SetUp overwrites the global;
    // assigning it later would save the test's own value.
    QString m_conn = gConnectionString;
};

TEST_P(AssociazioniBarcodeTest, ElencoEdEliminazione) {
    gNomeSpec1 = QStringLiteral("Taglia");
    // The apostrophe in the code checks that the lookup and the delete cope with a quote inside a
    // value.
    barcode(QStringLiteral("111"), QStringLiteral("L'ABITO"), QStringLiteral("M"), QStringLiteral("BLU"), 1);
    barcode(QStringLiteral("222"), QStringLiteral("L'ABITO"), QStringLiteral("S"), QString(), 1);
    // This row names neither variant, and the list must show both as empty text: "333||".
    exec(QStringLiteral("INSERT INTO BARCODE (BC_BARCODE,BC_ARTICOLO) VALUES ('333','L''ABITO')"));

    frmAssociazioniBarcode f;
    // The code is asked for in lower case, yet the title and the rows found are those of L'ABITO.
    ASSERT_TRUE(f.riempi(QStringLiteral("L'abito")));
    EXPECT_EQ(f.windowTitle(), QStringLiteral("Elenco barcode per articolo L'ABITO"));
    EXPECT_EQ(f.LV->headerItem()->text(1), QStringLiteral("Taglia"));
    EXPECT_EQ(righe(f.LV), (QStringList{QStringLiteral("111|M|BLU"), QStringLiteral("222|S|"),
                                        QStringLiteral("333||")}));

    // Another workstation ties 111 to another article meanwhile: that row stays.
    exec(QStringLiteral("UPDATE BARCODE SET BC_ARTICOLO='ALTRO' WHERE BC_BARCODE='111'"));
    // Nothing selected: nothing goes.
    f.stMultiButton1->Click();
    EXPECT_EQ(f.LV->topLevelItemCount(), 3);
    for (int i = 0; i < f.LV->topLevelItemCount(); ++i)
        if (f.LV->topLevelItem(i)->text(0) == QLatin1String("111")) f.LV->setCurrentItem(f.LV->topLevelItem(i));
    // The row leaves the list although the database keeps it: 111 now belongs to ALTRO, so a
    // delete by barcode alone would remove another article's row.
    f.stMultiButton1->Click();
    EXPECT_EQ(righe(f.LV), (QStringList{QStringLiteral("222|S|"), QStringLiteral("333||")}));
    EXPECT_EQ(rows(QStringLiteral("SELECT BC_BARCODE, BC_ARTICOLO FROM BARCODE WHERE BC_BARCODE='111'")),
              QStringList{QStringLiteral("111|ALTRO")});

    // A refused delete is reported and the row stays.
    rifiuta(QStringLiteral("BARCODE"), QStringLiteral("DELETE"));
    // Either remaining row will do, since the trigger refuses every delete on the table.
    f.LV->setCurrentItem(f.LV->topLevelItem(0));
    msgs.answerAll(1);
    f.stMultiButton1->Click();
    EXPECT_EQ(f.LV->topLevelItemCount(), 2);
    EXPECT_EQ(msgs.shown().size(), 1);

    // An article without further barcodes: an empty list.
    ASSERT_TRUE(f.riempi(QStringLiteral("NESSUNO")));
    // Filling again must also clear the two rows left over from the previous article.
    EXPECT_EQ(f.LV->topLevelItemCount(), 0);
}

BN_ON_BOTH_ENGINES(AssociazioniBarcodeTest);

} // namespace
} // namespace bn::test
