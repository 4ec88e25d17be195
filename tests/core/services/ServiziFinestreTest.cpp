// The wait that keeps windows alive, the forced redraw and the terminal kind.
#include "core/services/ServiziFinestre.h"

#include "core/CommonHelpers.h"
#include "core/IniFile.h"
#include "core/ProgramState.h"
#include "widgets/stMultiButton.h"
#include "tests/support/ServicesFixture.h"

#include <QCoreApplication>
#include <QDialog>
#include <QElapsedTimer>
#include <QLabel>
#include <QTemporaryDir>
#include <QTimer>

namespace bn::test {
namespace {

// The timer is due after 20 ms and Attesa(10) has to last at least 90 ms, so the flag can be set
// before the first check only if the wait itself runs the event loop.
TEST(Attesa, LetsWindowEventsRunWhileItWaits) {
    bool scattato = false;
    QTimer::singleShot(20, [&] { scattato = true; });
    QElapsedTimer t;
    t.start();
    Attesa(10);
    EXPECT_TRUE(scattato) << "a timer fired during the wait";
    EXPECT_GE(t.elapsed(), 90);

    // No wait processes no events.
    bool presto = false;
    // A zero timer fires as soon as events are processed, so it stays pending if zero and negative
    // waits return at once. The processEvents call afterwards proves that it was really waiting.
    QTimer::singleShot(0, [&] { presto = true; });
    Attesa(0);
    Attesa(-5);
    EXPECT_FALSE(presto);
    QCoreApplication::processEvents();
    EXPECT_TRUE(presto);
}

TEST(TipoTerminale, ReadsTheMainIniFileWithItsDefault) {
    ProgramStateGuard guard;
    QTemporaryDir dir;
    gIniFile = dir.filePath("banconova.ini");
    EXPECT_EQ(TipoTerminale(), "PN");
    ASSERT_TRUE(writeProfileString("TERMINALE", "TERMINALE", "ANDROID", gIniFile));
    EXPECT_EQ(TipoTerminale(), "ANDROID");
    // Section and key are matched without regard to case, since this write replaces the value read
    // above, but the value keeps its own case.
    ASSERT_TRUE(writeProfileString("terminale", "terminale", "android", gIniFile));
    EXPECT_EQ(TipoTerminale(), "android") << "returned as written";
}

// The window is declared first because the children take its address as their parent, which also
// deletes them. nascosto is hidden explicitly before show(), otherwise it would appear with its
// parent.
struct Finestra {
    QWidget finestra;
    stMultiButton* visibile = new stMultiButton(&finestra);
    stMultiButton* nascosto = new stMultiButton(&finestra);
    QLabel* etichetta = new QLabel(QStringLiteral("x"), &finestra);
    Finestra() {
        visibile->setButtonType(5);
        nascosto->setButtonType(5);
        nascosto->hide();
        finestra.show();
    }
};

TEST(RinfrescaForm, RedrawsOnlyWhenTheDisplayNeedsIt) {
    ProgramStateGuard guard;
    Finestra f;
    gDisplayRefresh = false;
    RinfrescaForm(f.finestra);
    EXPECT_EQ(f.visibile->ButtonType(), 5) << "the window is left untouched";

    gDisplayRefresh = true;
    RinfrescaForm(f.finestra);
    EXPECT_TRUE(f.finestra.isVisible());
    EXPECT_EQ(f.visibile->ButtonType(), 2);
    EXPECT_EQ(f.nascosto->ButtonType(), 5) << "hidden controls are skipped";
}

TEST(RinfrescaForm, KeepsAModalDialogRunningAndServesSbloccaForm) {
    ProgramStateGuard guard;
    gDisplayRefresh = true;
    InstallaRinfrescaForm();
    QDialog dialogo;
    auto* pulsante = new stMultiButton(&dialogo);
    pulsante->setButtonType(1);
    bool ancoraAperto = false;
    // exec() blocks, so the check is queued to run inside the dialog's own loop. SbloccaForm must
    // redraw through the installed hook, turning type 1 into 2, without closing the dialog;
    // accept() then ends exec().
    QTimer::singleShot(0, &dialogo, [&] {
        SbloccaForm(dialogo, true);
        ancoraAperto = dialogo.isVisible();
        dialogo.accept();
    });
    EXPECT_EQ(dialogo.exec(), QDialog::Accepted);
    EXPECT_TRUE(ancoraAperto);
    EXPECT_EQ(pulsante->ButtonType(), 2);
    // The hook is global to the process, so it is emptied here to keep it from acting in later
    // tests.
    setRefreshFormHook({});
}

} // namespace
} // namespace bn::test
