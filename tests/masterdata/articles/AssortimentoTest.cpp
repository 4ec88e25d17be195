// The size-and-colour grid: the merge into the caller's rows, and the
// window filling a caller's list.
#include "masterdata/articles/Assortimento.h"
#include "masterdata/articles/frmAssortimento.h"

#include "tests/masterdata/articles/ArticoliFixture.h"
#include "widgets/stMultiButton.h"

#include <QLabel>
#include <QLineEdit>
#include <QTableWidget>

namespace bn::test {
namespace {

using articoli::ElencoAssortimento;
using articoli::GrigliaAssortimento;

// Builds one row of the caller's list in its eight-column order: code, description, level-1 label,
// level-2 label, quantity, cost, level-1 key, level-2 key. The merge matches on the code and the
// two keys, so the labels can be fixed dummies.
QStringList r(const char* codice, const char* s1, const char* s2, const char* q) {
    return {QString::fromLatin1(codice), QStringLiteral("d"), QStringLiteral("l"), QStringLiteral("h"),
            QString::fromLatin1(q), QStringLiteral("1,00"), QString::fromLatin1(s1), QString::fromLatin1(s2)};
}

// A two-by-two grid of MAGLIA (S, M by ROSSO, BLU) with the given quantities.
GrigliaAssortimento griglia(std::initializer_list<double> q) {
    GrigliaAssortimento g;
    // The blanks and the lower case are deliberate: the merge must still match the rows of MAGLIA
    // and write the code as "MAGLIA".
    g.codice = QStringLiteral(" maglia ");
    g.descrizione = QStringLiteral("d");
    g.costo = QStringLiteral("1,00");
    g.chiaviRighe = g.etichetteRighe = {QStringLiteral("S"), QStringLiteral("M")};
    g.chiaviColonne = g.intestazioniColonne = {QStringLiteral("ROSSO"), QStringLiteral("BLU")};
    int i = 0;
    for (double v : q) {
        // Quantities fill the grid row by row: index 2 gives row 1, column 0, which is M/ROSSO. So
        // {0, 2, 3, -1} reads S/ROSSO 0, S/BLU 2, M/ROSSO 3, M/BLU -1.
        g.celle.push_back({i / 2, i % 2, v});
        ++i;
    }
    return g;
}

// Reduces each row to code/level 1/level 2=quantity and keeps the list's order, so a test also
// sees where the merge put its rows.
QStringList chiavi(const ElencoAssortimento& lv) {
    QStringList out;
    for (const QStringList& x : lv.righe) out << x[0] + QLatin1Char('/') + x[6] + QLatin1Char('/') + x[7] + QLatin1Char('=') + x[4];
    return out;
}

TEST(UnioneAssortimento, SostituisceSoloLeCoppieDellaGriglia) {
    ElencoAssortimento lv;
    // Two rows match a grid pair, one of them only when case is ignored ("maglia", "m", "blu").
    // The other three must survive: another article, a size outside the grid, and an empty size.
    lv.righe = {r("MAGLIA", "S", "ROSSO", "1"), r("ALTRO", "S", "ROSSO", "7"), r("maglia", "m", "blu", "4"),
                r("MAGLIA", "XL", "ROSSO", "5"), r("MAGLIA", "", "ROSSO", "6")};
    // S/ROSSO 0 and M/BLU -1 only remove; S/BLU and M/ROSSO are appended row by row.
    articoli::unisciAssortimento(lv, griglia({0, 2, 3, -1}));
    // The surviving rows keep their relative order and the new ones follow at the end.
    EXPECT_EQ(chiavi(lv), (QStringList{QStringLiteral("ALTRO/S/ROSSO=7"), QStringLiteral("MAGLIA/XL/ROSSO=5"),
                                       QStringLiteral("MAGLIA//ROSSO=6"), QStringLiteral("MAGLIA/S/BLU=2"),
                                       QStringLiteral("MAGLIA/M/ROSSO=3")}));

    // A one-cell grid (no variants) never replaces: each confirm adds a row.
    GrigliaAssortimento uno;
    uno.codice = QStringLiteral("PANE");
    // One empty key on each level is how a grid for an article without variants looks.
    uno.chiaviRighe = {QString()};
    uno.etichetteRighe = {QStringLiteral("senza Taglia")};
    uno.chiaviColonne = {QString()};
    uno.intestazioniColonne = {QStringLiteral("senza Colore")};
    uno.celle = {{0, 0, 2.5}};
    ElencoAssortimento pane;
    articoli::unisciAssortimento(pane, uno);
    // With variants, a second merge would replace the first one's row; here the same 2.5 must
    // appear twice.
    articoli::unisciAssortimento(pane, uno);
    EXPECT_EQ(chiavi(pane), (QStringList{QStringLiteral("PANE//=2.5"), QStringLiteral("PANE//=2.5")}));
    // The labels, not the empty keys, reach columns 2 and 3 of the caller's row.
    EXPECT_EQ(pane.righe[0][2], QStringLiteral("senza Taglia"));
    EXPECT_EQ(pane.righe[0][3], QStringLiteral("senza Colore"));
}

// Like the barcode list, this window takes no connection argument and reads the global one; the
// variant names and the currency format are globals too, so they are set before a window is built.
class AssortimentoTest : public ArticoliTest {
protected:
    void SetUp() override {
        ArticoliTest::SetUp();
        if (IsSkipped() || HasFatalFailure()) return;
        gConnectionString = tdb().connectionString();
        gNomeSpec1 = QStringLiteral("Taglia");
        gNomeSpec2 = QStringLiteral("Colore");
        gFormatoValuta = QStringLiteral("#,##0.00");
    }
    void TearDown() override {
        gConnectionString = m_conn;
        ArticoliTest::TearDown();
    }

private:
    QString m_conn = gConnectionString;
};

TEST_P(AssortimentoTest, FinestraRiempieLaListaDelChiamante) {
    articolo({.codice = QStringLiteral("MAGLIA"), .barcode = QStringLiteral("800100"),
              .descrizione = QStringLiteral("Maglia"), .costo = 12.5, .udmVen = QStringLiteral("kg")});
    // Inserted as S then M, but the grid is expected in alphabetical order, with "taglia M" in row
    // 0.
    for (const char* s : {"S", "M"}) {
        exec(QStringLiteral("INSERT INTO SPEC1 (SP1_ID,SP1_DESCRIZIONE) VALUES (?,?)"),
             {QString::fromLatin1(s), QStringLiteral("taglia ") + QString::fromLatin1(s)});
        exec(QStringLiteral("INSERT INTO ARTSPEC1 (AS1_CODART,AS1_SPEC1) VALUES ('MAGLIA',?)"), {QString::fromLatin1(s)});
    }
    exec(QStringLiteral("INSERT INTO SPEC2 (SP2_ID,SP2_DESCRIZIONE) VALUES ('BLU','blu')"));
    exec(QStringLiteral("INSERT INTO ARTSPEC2 (AS2_CODART,AS2_SPEC2) VALUES ('MAGLIA','BLU')"));

    ElencoAssortimento lv;
    // This quantity, already in the caller's list for S/BLU, is what the grid must take over
    // without counting it as an edit.
    lv.righe = {r("MAGLIA", "S", "BLU", "9")};
    frmAssortimento f;
    // The window works on the caller's list through this pointer; lv is declared before f and so
    // outlives it.
    f.LV = &lv;
    // A barcode typed in turns into the article's code.
    f.txArticolo->setText(QStringLiteral("800100"));
    // The handler is called directly, so the test needs no real focus change.
    f.txArticolo_LostFocus();
    EXPECT_EQ(f.txArticolo->text(), QStringLiteral("MAGLIA"));
    EXPECT_EQ(f.lbDesArt->text(), QStringLiteral("Maglia"));
    ASSERT_EQ(f.iGrid->rowCount(), 2);
    // There is one colour but two columns: column 0 holds the size labels and the quantities start
    // at column 1.
    ASSERT_EQ(f.iGrid->columnCount(), 2);
    EXPECT_EQ(f.iGrid->item(0, 0)->text(), QStringLiteral("taglia M"));
    EXPECT_EQ(f.iGrid->horizontalHeaderItem(1)->text(), QStringLiteral("blu"));

    // The caller's quantity is not an edit: cancel does not ask.
    EXPECT_TRUE(f.scriviQuantita(QStringLiteral("s"), QStringLiteral("blu"), QStringLiteral("0")));
    EXPECT_FALSE(f.cmdConferma->isEnabled());

    // A typed "2,5" stays two and a half.
    const QModelIndex cella = f.iGrid->model()->index(0, 1);
    // Row 0, column 1 is M/BLU. The value goes through the cell's real editor, because the point
    // is how typed text is read.
    f.iGrid->setCurrentIndex(cella);
    f.iGrid->edit(cella);
    auto* editor = f.iGrid->findChild<QLineEdit*>();
    ASSERT_TRUE(editor);
    editor->setText(QStringLiteral("2,5"));
    // Moving to another cell makes the view commit the open editor; without this the typed text
    // would not be in the grid yet.
    f.iGrid->setCurrentIndex(f.iGrid->model()->index(1, 0));
    EXPECT_TRUE(f.cmdConferma->isEnabled());
    // The cancel must ask now that there is an edit. After the answer 7 the window still holds its
    // quantities, as the confirm that follows shows.
    msgs.expect(QStringLiteral("Ci sono dati non salvati. Confermi uscita?"), 7);
    f.cmdAnnulla->Click();
    f.cmdConferma->Click();
    // S/BLU, 9 at the start, is gone because its cell was set to 0, and M/BLU is the only row
    // added.
    EXPECT_EQ(chiavi(lv), QStringList{QStringLiteral("MAGLIA/M/BLU=2,500")});
    // The cost is the article's 12.5 written with the currency format set in SetUp.
    EXPECT_EQ(lv.righe[0][5], QStringLiteral("12,50"));

    // An unknown code empties the grid without a message.
    frmAssortimento g;
    g.txArticolo->setText(QStringLiteral("NESSUNO"));
    g.txArticolo_LostFocus();
    EXPECT_EQ(g.iGrid->rowCount(), 0);
    // The column that remains is the one for the size labels.
    EXPECT_EQ(g.iGrid->columnCount(), 1);
}

BN_ON_BOTH_ENGINES(AssortimentoTest);

} // namespace
} // namespace bn::test
