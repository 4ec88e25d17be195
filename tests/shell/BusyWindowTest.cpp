/*
 * Exercises the busy window in its two uses: a plain notice switched by MostraOccupato and
 * NascondiOccupato, and the display of a LavoroLungo, which brings the window up when constructed
 * and takes it down when destroyed. In both, finestraOccupato gives the current window, or null
 * when there is none. That state is shared by the whole program, so the fixture sets it up and
 * clears it around each test.
 */
#include "core/CommonHelpers.h"
#include "core/ProgramState.h"
#include "base/VbColor.h"
#include "shell/frmOccupato.h"

#include "widgets/stMultiButton.h"

#include <QApplication>
#include <QFrame>
#include <QLabel>
#include <QProgressBar>
#include <QPushButton>
#include <QTest>
#include <QWindow>
#include <gtest/gtest.h>

namespace bn {
namespace {

class BusyWindowTest : public ::testing::Test {
protected:
    void SetUp() override {
        ImpostaPalette();
        InstallaFinestraOccupato();
    }
    // Some tests end with the window still up. The owner set by the centring test is a local
    // widget, already destroyed by now, so it must not stay set for the next test.
    void TearDown() override {
        NascondiOccupato();
        setBusyWindowHook({});
        impostaProprietarioOccupato(nullptr);
    }
};

TEST_F(BusyWindowTest, ShowingTwiceAndHidingOnceLeavesNothing) {
    EXPECT_EQ(finestraOccupato(), nullptr);
    EXPECT_FALSE(OccupatoVisibile());
    MostraOccupato();
    frmOccupato* first = finestraOccupato();
    ASSERT_NE(first, nullptr);
    MostraOccupato();
    EXPECT_EQ(finestraOccupato(), first); // not counted, not doubled
    EXPECT_TRUE(OccupatoVisibile());
    ASSERT_NE(QApplication::overrideCursor(), nullptr);
    EXPECT_EQ(QApplication::overrideCursor()->shape(), Qt::WaitCursor);

    NascondiOccupato();
    EXPECT_EQ(finestraOccupato(), nullptr);
    EXPECT_FALSE(OccupatoVisibile());
    // Qt stacks override cursors: had the second showing pushed another, a single hide would leave
    // one in place.
    EXPECT_EQ(QApplication::overrideCursor(), nullptr);
}

TEST_F(BusyWindowTest, EveryShowingStartsFromItsDesign) {
    MostraOccupato();
    frmOccupato* w = finestraOccupato();
    ASSERT_NE(w, nullptr);
    EXPECT_EQ(w->Label1->text(), "elaborazione in corso");
    EXPECT_EQ(w->size(), QSize(312, 60));
    EXPECT_TRUE(w->windowFlags() & Qt::WindowStaysOnTopHint);
    EXPECT_TRUE(w->windowFlags() & Qt::FramelessWindowHint);
    EXPECT_EQ(w->palette().color(QPalette::Window), vbColor(12490090));
    EXPECT_EQ(w->Label1->font().pointSizeF(), 14.25);

    // The frame is drawn in dark blue along the edge of the shape, which the
    // form styling fills with the highlight colour.
    const QImage shot = w->grab().toImage();
    EXPECT_EQ(QColor(shot.pixel(3, 30)), QColor(48, 48, 128));
    EXPECT_EQ(QColor(shot.pixel(150, 3)), QColor(48, 48, 128));
    EXPECT_EQ(QColor(shot.pixel(150, 8)), vbColor(10518611));

    // Showing again while the window is up keeps the caption the work has set; it takes a hide and
    // a new showing to bring back the design's.
    w->Label1->setText("Aggiornamento giacenze 10/200");
    MostraOccupato();
    EXPECT_EQ(finestraOccupato()->Label1->text(), "Aggiornamento giacenze 10/200");
    NascondiOccupato();
    MostraOccupato();
    EXPECT_EQ(finestraOccupato()->Label1->text(), "elaborazione in corso");
}

TEST_F(BusyWindowTest, CentresOnItsOwner) {
    QWidget owner;
    owner.setGeometry(100, 100, 800, 600);
    owner.show();
    impostaProprietarioOccupato(&owner);
    MostraOccupato();
    ASSERT_NE(finestraOccupato(), nullptr);
    const QPoint centre = finestraOccupato()->geometry().center();
    // QRect centres are whole pixels: an owner spanning 100 to 899 has its centre at 499, hence
    // the small margin.
    EXPECT_NEAR(centre.x(), owner.frameGeometry().center().x(), 2);
    EXPECT_NEAR(centre.y(), owner.frameGeometry().center().y(), 2);
}

// A long work: the window is on screen before the work goes on, shows how
// far it is, and its key stops the work; meanwhile the window the work came
// from takes no click, and takes them again once the work is over.
TEST_F(BusyWindowTest, ALongWorkShowsItsProgressAndStopsAtItsKey) {
    QPushButton altra(QStringLiteral("altro"));
    int premuta = 0;
    QObject::connect(&altra, &QPushButton::clicked, [&] { ++premuta; });
    altra.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&altra));
    {
        LavoroLungo lavoro;
        frmOccupato* w = finestraOccupato();
        ASSERT_NE(w, nullptr);
        ASSERT_NE(w->windowHandle(), nullptr);
        EXPECT_TRUE(w->windowHandle()->isExposed());
        ASSERT_NE(w->PB, nullptr);
        EXPECT_TRUE(w->PB->isVisible());
        EXPECT_TRUE(w->cmdAnnulla->isVisible());
        EXPECT_GE(w->cmdAnnulla->geometry().bottom(), w->PB->geometry().bottom());
        EXPECT_LE(w->cmdAnnulla->geometry().bottom(), w->height());

        EXPECT_TRUE(lavoro.passo(25, 100));
        // 25 of 100 reads 250 on the bar, that is 25 * 1000 / 100, not the raw count.
        EXPECT_EQ(w->PB->value(), 250);
        QTest::mouseClick(&altra, Qt::LeftButton);
        EXPECT_EQ(premuta, 0);

        QTest::mouseClick(w->cmdAnnulla, Qt::LeftButton);
        // The key interrupts nothing by itself: the work learns of it from the false that passo
        // returns, so a loop has to test every step. The function from avanzamento gives the same
        // answer.
        EXPECT_FALSE(lavoro.passo(26, 100));
        EXPECT_TRUE(lavoro.annullato());
        EXPECT_FALSE(lavoro.avanzamento()(27, 100));
    }
    EXPECT_EQ(finestraOccupato(), nullptr);
    QTest::mouseClick(&altra, Qt::LeftButton);
    EXPECT_EQ(premuta, 1);
}

// A work that cannot stop shows no key; the bar alone says it goes on.
TEST_F(BusyWindowTest, AWorkThatCannotStopHasNoKey) {
    LavoroLungo lavoro(false);
    frmOccupato* w = finestraOccupato();
    ASSERT_NE(w, nullptr);
    EXPECT_FALSE(w->cmdAnnulla->isVisible());
    // With a total of 0 the step still answers true, and a maximum of 0 makes Qt draw a busy bar
    // without a percentage.
    EXPECT_TRUE(lavoro.passo(0, 0));
    EXPECT_EQ(w->PB->maximum(), 0);
}

// Built directly and never shown, so it needs no fixture.
TEST(ProgressWindow, HoldsItsBarAndCaption) {
    frmProgress w;
    EXPECT_EQ(w.windowTitle(), "progresso importazione");
    EXPECT_EQ(w.PB->geometry(), QRect(12, 14, 285, 23));
    EXPECT_EQ(w.PB->objectName(), "PB");
}

} // namespace
} // namespace bn
