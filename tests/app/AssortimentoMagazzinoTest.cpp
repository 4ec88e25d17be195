// The warehouse pages' grid as start-up installs it: the articles' window
// shows the page's cells and gives the confirmed grid back as cells, which
// the page merges into its rows; a cancel changes nothing.
#include "app/AssortimentoMagazzino.h"

#include "core/ProgramState.h"
#include "masterdata/articles/frmAssortimento.h"
#include "tests/support/ServicesFixture.h"
#include "widgets/stMultiButton.h"

#include <QCoreApplication>
#include <QLineEdit>
#include <QTableWidget>

namespace bn::test {
namespace {

// Runs AssortimentoDaGriglia on the test database, with a callback driving its window in place of
// the operator. Page rows become cells through celleAssortimento, travel in the request to the
// grid, and return in a RispostaAssortimento that applicaAssortimento merges into the same rows.
// SetUp must first point the global connection string at the test database and create the article
// with its sizes and colours. Both tests start from m_righe and compare rows flattened by testi,
// so row order counts as well as content.
class AssortimentoMagazzinoTest : public ServicesTest {
protected:
    void SetUp() override {
        ServicesTest::SetUp();
        // A skip or fatal failure in the base SetUp only leaves that function, so it is checked
        // again here before the database is used.
        if (IsSkipped() || HasFatalFailure()) return;
        gConnectionString = tdb().connectionString();
        gNomeSpec1 = QStringLiteral("Taglia");
        gNomeSpec2 = QStringLiteral("Colore");
        gFormatoValuta = QStringLiteral("#,##0.00");
        articolo({.codice = QStringLiteral("MAGLIA"), .descrizione = QStringLiteral("Maglia"), .costo = 12.5});
        // Sizes go in as S, M and colours as ROSSO, BLU, the reverse of the order the grid is
        // expected to show, so insertion order cannot satisfy the checks.
        for (const char* s : {"S", "M"}) {
            exec(QStringLiteral("INSERT INTO SPEC1 (SP1_ID,SP1_DESCRIZIONE) VALUES (?,?)"),
                 {QString::fromLatin1(s), QStringLiteral("taglia ") + QString::fromLatin1(s)});
            exec(QStringLiteral("INSERT INTO ARTSPEC1 (AS1_CODART,AS1_SPEC1) VALUES ('MAGLIA',?)"),
                 {QString::fromLatin1(s)});
        }
        for (const char* s : {"ROSSO", "BLU"}) {
            exec(QStringLiteral("INSERT INTO SPEC2 (SP2_ID,SP2_DESCRIZIONE) VALUES (?,?)"),
                 {QString::fromLatin1(s), QString::fromLatin1(s).toLower()});
            exec(QStringLiteral("INSERT INTO ARTSPEC2 (AS2_CODART,AS2_SPEC2) VALUES ('MAGLIA',?)"),
                 {QString::fromLatin1(s)});
        }
    }
    void TearDown() override {
        gConnectionString = m_conn;
        ServicesTest::TearDown();
    }
    // Types a quantity into a cell as a person does (row 0 M, 1 S; column 1 BLU, 2 ROSSO).
    static void digita(frmAssortimento& f, int riga, int colonna, const QString& testo) {
        const QModelIndex cella = f.iGrid->model()->index(riga, colonna);
        f.iGrid->setCurrentIndex(cella);
        f.iGrid->edit(cella);
        // The search takes the first line edit below the grid, so it finds the right editor only
        // while no earlier one survives.
        auto* editor = f.iGrid->findChild<QLineEdit*>();
        ASSERT_TRUE(editor);
        editor->setText(testo);
        // Leaving the cell makes the view commit the editor's text to the model and close it;
        // without this move the typed quantity would stay in the editor.
        f.iGrid->setCurrentIndex(f.iGrid->model()->index(riga, 0));
        // The closed editor goes, so the next cell's is the only one.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }
    static QStringList testi(const std::vector<RigaDocumento>& righe) {
        QStringList out;
        for (const RigaDocumento& r : righe)
            out << QStringList{r.codice, r.descrizione, r.desSpec1, r.desSpec2, r.quantita, r.importo, r.spec1, r.spec2}
                       .join(QLatin1Char('|'));
        return out;
    }

    // The arrival page's rows: MAGLIA S/ROSSO 3 and M/BLU 4, another article.
    const std::vector<RigaDocumento> m_righe{
        {"MAGLIA", "Maglia", "taglia S", "rosso", "3", "12,50", "S", "ROSSO"},
        {"ALTRO", "Altro", "", "", "1", "1,00", "", ""},
        {"MAGLIA", "Maglia", "taglia M", "blu", "4", "12,50", "M", "BLU"},
    };

private:
    // Initialised when the fixture is constructed, before SetUp replaces the global, so TearDown
    // has the earlier value even if SetUp returned early.
    QString m_conn = gConnectionString;
};

TEST_P(AssortimentoMagazzinoTest, TheConfirmedGridComesBackAsCells) {
    RichiestaAssortimento richiesta{QStringLiteral("MAGLIA"), celleAssortimento(m_righe, QStringLiteral("MAGLIA"))};
    QStringList mostrato;
    // The callback acts on the window while the call is still running; the answer exists only
    // after its click on confirm. Cells are read row by row from column 1, a missing item counting
    // as empty text.
    const RispostaAssortimento r = AssortimentoDaGriglia(conn(), richiesta, [&](frmAssortimento& f) {
        for (int riga = 0; riga < f.iGrid->rowCount(); ++riga)
            for (int c = 1; c < f.iGrid->columnCount(); ++c)
                mostrato << (f.iGrid->item(riga, c) ? f.iGrid->item(riga, c)->text() : QString());
        // S/BLU goes from empty to 2,5 and M/BLU from 4 to 0, while S/ROSSO keeps its 3: one pair
        // added, one removed, one untouched.
        digita(f, 1, 1, QStringLiteral("2,5"));
        digita(f, 0, 1, QStringLiteral("0"));
        f.cmdConferma->Click();
    });
    // The page's cells shown: M/BLU 4, S/ROSSO 3.
    EXPECT_EQ(mostrato, (QStringList{QStringLiteral("4"), QString(), QString(), QStringLiteral("3")}));
    ASSERT_TRUE(r.confermato);
    EXPECT_EQ(r.articolo, QStringLiteral("MAGLIA"));
    EXPECT_EQ(r.descrizione, QStringLiteral("Maglia"));
    EXPECT_EQ(r.costo, QStringLiteral("12,50"));
    // The keys are the grid's full axes: M stays listed although its only quantity was zeroed.
    EXPECT_EQ(r.chiaviRighe, (QStringList{QStringLiteral("M"), QStringLiteral("S")}));
    EXPECT_EQ(r.chiaviColonne, (QStringList{QStringLiteral("BLU"), QStringLiteral("ROSSO")}));
    QStringList celle;
    for (const auto& c : r.celle)
        celle << QStringLiteral("%1|%2|%3|%4|%5").arg(c.spec1, c.desSpec1, c.spec2, c.desSpec2).arg(c.quantita);
    // Only pairs with a quantity come back, so neither M cell appears. The typed 2,5 is now 2.5,
    // and turns into comma text again in the merged row.
    EXPECT_EQ(celle, (QStringList{QStringLiteral("S|taglia S|BLU|blu|2.5"), QStringLiteral("S|taglia S|ROSSO|rosso|3")}));

    // The page after the grid: the zeroed pair gone, the typed one added.
    EXPECT_EQ(testi(applicaAssortimento(m_righe, r)),
              (QStringList{QStringLiteral("ALTRO|Altro|||1|1,00||"),
                           QStringLiteral("MAGLIA|Maglia|taglia S|blu|2,5|12,50|S|BLU"),
                           QStringLiteral("MAGLIA|Maglia|taglia S|rosso|3|12,50|S|ROSSO")}));
}

TEST_P(AssortimentoMagazzinoTest, ACancelChangesNothing) {
    RichiestaAssortimento richiesta{QStringLiteral("MAGLIA"), celleAssortimento(m_righe, QStringLiteral("MAGLIA"))};
    // Registered before the window opens, because the question comes up inside the call; the edit
    // typed below is the unsaved data it asks about.
    msgs.expect(QStringLiteral("Ci sono dati non salvati. Confermi uscita?"), 6);
    const RispostaAssortimento r = AssortimentoDaGriglia(conn(), richiesta, [&](frmAssortimento& f) {
        digita(f, 1, 1, QStringLiteral("2,5"));
        f.cmdAnnulla->Click();
    });
    EXPECT_FALSE(r.confermato);
    // With confermato false the merge must keep even the order, ALTRO still between the two MAGLIA
    // rows.
    EXPECT_EQ(testi(applicaAssortimento(m_righe, r)), testi(m_righe));
}

BN_ON_BOTH_ENGINES(AssortimentoMagazzinoTest);

} // namespace
} // namespace bn::test
