// The list-selection class on both engines, offscreen: the statement, the
// key of the entry picked (also among equal descriptions), cancel and close,
// and failures that end in a message and a null.
#include "components/tabulix/EditorSettings.h"
#include "components/tabulix/bnvListSelect.h"
#include "components/tabulix/frmListVals.h"

#include "base/VbColor.h"
#include "tests/support/ScriptedMessages.h"
#include "tests/support/TestDatabase.h"
#include "widgets/stMultiButton.h"

#include <QListWidget>
#include <QTimer>
#include <gtest/gtest.h>

#include <functional>

namespace bn::tabulix {
namespace {

using test::ScriptedMessages;

// Drives bnvListSelect through its real dialog over a four-row table that SetUp creates. ShowList
// does not return until the dialog is answered, so mostra first queues a timer; the timer finds
// the open frmListVals, copies its entries and title, and runs the action passed in. Each test
// then compares the returned value, SelectedValue and the copies kept in voci and titolo. Window
// colours are the one thing that outlives a test, because they are kept in the shared
// editorSettings().
class TabulixListSelect : public test::DbTest {
protected:
    void SetUp() override {
        DbTest::SetUp();
        // A skip or fatal failure in the base SetUp only ends that function, so it has to be
        // looked at here before the connection is used.
        if (IsSkipped() || HasFatalFailure())
            return;
        conn().execute("CREATE TABLE FORN (F_COD INTEGER PRIMARY KEY, F_NOME VARCHAR(20), F_ISFOR SMALLINT)");
        // Two entries share the description Rossi with keys 1 and 3, which makes a lookup by
        // description tell itself apart from a lookup by row.
        for (const auto& [k, n, f] : {std::tuple{1, "Rossi", 1}, std::tuple{2, "Bianchi", 0},
                                      std::tuple{3, "Rossi", 1}, std::tuple{4, "Verdi", 1}})
            conn().execute("INSERT INTO FORN VALUES (?,?,?)", {k, n, f});
        lista.ConnectionString = tdb().connectionString();
        lista.TableName = "FORN";
        lista.KeyFieldName = "F_COD";
        lista.DescriptionFieldName = "F_NOME";
    }
    // Runs ShowList while the action answers the dialog.
    QVariant mostra(const std::function<void(frmListVals*)>& azione, bool modale) {
        QStringList visti;
        // Queued before ShowList because nothing after that call runs while the dialog is open.
        // The captured locals are still alive when it fires, since mostra is waiting inside
        // ShowList.
        QTimer::singleShot(0, [&] {
            frmListVals* d = frmListVals::corrente();
            ASSERT_NE(d, nullptr);
            for (int i = 0; i < d->Lista->count(); ++i)
                visti << d->Lista->item(i)->text();
            titolo = d->windowTitle();
            azione(d);
        });
        const QVariant r = lista.ShowList(-1, -1, modale);
        // The lists are replaced, not appended to, so a test may call mostra several times and
        // compare each run alone.
        voci = visti;
        return r;
    }
    static void scegli(frmListVals* d, int riga) {
        d->Lista->setCurrentRow(riga);
        d->Command1_Click();
    }

    bnvListSelect lista;
    QStringList voci;
    QString titolo;
};

TEST_P(TabulixListSelect, ThePickedEntryGivesItsOwnKey) {
    // Row 2 is the second Rossi: the answer must be 3, while a search by its text would stop at
    // the first Rossi and give 1.
    for (const bool modale : {false, true}) {
        // Ordered by description: Bianchi, Rossi (1), Rossi (3), Verdi.
        EXPECT_EQ(mostra([](frmListVals* d) { scegli(d, 2); }, modale).toInt(), 3);
        EXPECT_EQ(voci, (QStringList{"Bianchi", "Rossi", "Rossi", "Verdi"}));
        EXPECT_EQ(lista.SelectedValue.toInt(), 3);
        EXPECT_EQ(titolo, "Selezione da lista");
    }
    // A double click picks at once.
    EXPECT_EQ(mostra([](frmListVals* d) {
                  // Emitting the signal does not move the current row, so the row is set first, as
                  // a real double click would do.
                  d->Lista->setCurrentRow(1);
                  emit d->Lista->itemDoubleClicked(d->Lista->item(1));
              }, false).toInt(), 1);
}

TEST_P(TabulixListSelect, NothingPickedGivesANull) {
    struct Case {
        const char* cosa;
        std::function<void(frmListVals*)> azione;
    };
    const Case cases[] = {
        {"annulla", [](frmListVals* d) { d->cmdAnnulla_Click(); }},
        {"close box", [](frmListVals* d) { d->close(); }},
        {"seleziona without an entry, then annulla",
         [](frmListVals* d) {
             d->Lista->setCurrentRow(-1);
             d->Command1_Click();
             // Choosing with no entry leaves the dialog open, so the cancel that follows is what
             // lets ShowList return.
             EXPECT_TRUE(d->isVisible());
             d->cmdAnnulla_Click();
         }},
    };
    for (const Case& c : cases) {
        // Starts from a value that is not null, so the null found afterwards proves that the old
        // choice was cleared.
        lista.SelectedValue = 99;
        EXPECT_TRUE(mostra(c.azione, false).isNull()) << c.cosa;
        EXPECT_TRUE(lista.SelectedValue.isNull()) << c.cosa;
    }
}

TEST_P(TabulixListSelect, TheFilterAndTitleApply) {
    lista.TableFilter = "F_ISFOR<>0";
    lista.DialogTitle = "Fornitori";
    EXPECT_EQ(lista.istruzione(), "SELECT F_COD,F_NOME FROM FORN WHERE F_ISFOR<>0 ORDER BY F_NOME;");
    mostra([](frmListVals* d) { d->cmdAnnulla_Click(); }, false);
    // Bianchi has F_ISFOR 0 and drops out, leaving three of the four rows.
    EXPECT_EQ(voci, (QStringList{"Rossi", "Rossi", "Verdi"}));
    EXPECT_EQ(titolo, "Fornitori");
    // Without a filter the whole WHERE clause goes, not just its condition.
    lista.TableFilter.clear();
    EXPECT_EQ(lista.istruzione(), "SELECT F_COD,F_NOME FROM FORN ORDER BY F_NOME;");
}

TEST_P(TabulixListSelect, AFailedReadIsReportedAndGivesANull) {
    struct Case {
        const char* cosa;
        std::function<void()> prepara;
        const char* messaggio;
    };
    // The cases run in order on one object: the second puts back the column name that the first
    // spoiled, then adds the row with the NULL.
    const Case cases[] = {
        {"a wrong column", [&] { lista.DescriptionFieldName = "F_NESSUNO"; }, "Errore: "},
        {"a null description",
         [&] {
             lista.DescriptionFieldName = "F_NOME";
             conn().execute("INSERT INTO FORN VALUES (5, NULL, 1)");
         },
         "Errore: 94 - "},
    };
    for (const Case& c : cases) {
        c.prepara();
        lista.SelectedValue = 1;
        ScriptedMessages msgs;
        msgs.expect(QLatin1String(c.messaggio), mb::OK);
        EXPECT_TRUE(lista.ShowList().isNull()) << c.cosa;
        EXPECT_TRUE(lista.SelectedValue.isNull()) << c.cosa;
    }
}

TEST_P(TabulixListSelect, ItsColoursAreTheLibrarys) {
    lista.setWindowColor(RGB(1, 2, 3));
    EXPECT_EQ(editorSettings().WindowColor, RGB(1, 2, 3));
    lista.setCancelButtonColor(RGB(200, 0, 0));
    lista.setButtonsColor(RGB(0, 0, 200));
    mostra([](frmListVals* d) {
        EXPECT_EQ(d->palette().color(QPalette::Window), vbColor(RGB(1, 2, 3)));
        EXPECT_EQ(d->cmdAnnulla->BackColor(), RGB(200, 0, 0));
        EXPECT_EQ(d->Command1->BackColor(), RGB(0, 0, 200));
        d->cmdAnnulla_Click();
    }, false);
    // The colours are shared by the whole process; without this, tests that run later would start
    // with them.
    editorSettings() = EditorSettings{};
}

BN_ON_BOTH_ENGINES(TabulixListSelect);

} // namespace
} // namespace bn::tabulix
