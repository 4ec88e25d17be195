/*
 * Checks the painting of tab strips, the window background and the border object that controls a
 * window's frame and system menu. The painting tests grab a widget into an image and compare
 * single pixels with the configured colours; the border tests change a property and then read back
 * the getter, the window flags and the menu entries. The tab colours are global, so the fixture
 * sets them before each test and zeroes them afterwards.
 */
#include "widgets/WindowHelpers.h"

#include "core/FormBorder.h"
#include "base/VbColor.h"
#include "tests/core/helpers/HelpersTestSupport.h"

#include <QAction>
#include <QApplication>
#include <QMainWindow>
#include <QMenu>
#include <QMouseEvent>
#include <QPixmap>
#include <QTabBar>
#include <QTabWidget>
#include <QToolBar>
#include <gtest/gtest.h>

namespace bn::test {
namespace {

// The tab, header, caption and form colours all differ, so one pixel tells which part was painted
// there.
constexpr int32_t kTab = RGB(200, 0, 0);
constexpr int32_t kHeader = RGB(0, 0, 200);
constexpr int32_t kCaption = RGB(255, 255, 255);
const QColor kFormColor(106, 149, 190);

// Whether any pixel of the area has the colour.
bool anyPixel(const QImage& image, const QRect& area, const QColor& color) {
    // QRect's bottom() and right() are the last pixels inside the area, hence <=. The match is
    // exact: blended pixels at the edge of a letter do not count.
    for (int y = area.top(); y <= area.bottom(); ++y)
        for (int x = area.left(); x <= area.right(); ++x)
            if (image.pixelColor(x, y) == color) return true;
    return false;
}

class TabStripTest : public ::testing::Test {
protected:
    void SetUp() override {
        form.resize(400, 300);
        QPalette pal = form.palette();
        // The form needs a colour of its own, because the page area shows it and a header colour
        // of 0 is taken from it.
        pal.setColor(QPalette::Window, kFormColor);
        form.setPalette(pal);
        form.setAutoFillBackground(true);
        tabs = new QTabWidget(&form);
        tabs->setGeometry(10, 10, 380, 280);
        for (const char* caption : {"uno", "due", "tre"})
            tabs->addTab(new QWidget, QString::fromLatin1(caption));
        gColoriTab = {};
        // The table counts from 1: slot i colours the tab with index i - 1, and slot 0 is not used
        // for these tabs.
        for (int i = 1; i <= 3; ++i)
            gColoriTab[static_cast<size_t>(i)] = kTab;
        SetTabHeaderColor(kHeader);
        SetTabBackColor(kCaption);
    }
    void TearDown() override {
        SetTabHeaderColor(0);
        SetTabBackColor(0);
        gColoriTab = {};
    }

    // A tab's rectangle in the tab widget's coordinates.
    QRect tabRect(int i) const { return tabs->tabBar()->tabRect(i).translated(tabs->tabBar()->pos()); }

    QWidget form;
    // Owned by form as its child, so it needs no delete.
    QTabWidget* tabs = nullptr;
};

TEST_F(TabStripTest, TabsBandAndBodyTakeTheProgramColours) {
    SubclassTabStrip(*tabs);
    const QImage shot = tabs->grab().toImage();
    for (int i = 0; i < 3; ++i) {
        const QRect r = tabRect(i);
        // The bottom left corner of the tab, one pixel in, lies clear of the caption and shows the
        // plain tab colour.
        EXPECT_EQ(shot.pixelColor(r.left() + 1, r.bottom() - 1), vbColor(kTab)) << i;
        EXPECT_TRUE(anyPixel(shot, r, vbColor(kCaption))) << i; // the caption
    }
    const QRect last = tabRect(2);
    EXPECT_EQ(shot.pixelColor(last.right() + 20, last.center().y()), vbColor(kHeader)); // beside the tabs
    EXPECT_EQ(shot.pixelColor(tabs->width() / 2, tabs->height() - 5), kFormColor);      // below the tab row

    UnsubclassTabStrip(*tabs);
    // The same pixel must now differ, which shows that removal gives the tabs their usual look
    // back.
    const QImage plain = tabs->grab().toImage();
    EXPECT_NE(plain.pixelColor(tabRect(0).left() + 1, tabRect(0).bottom() - 1), vbColor(kTab));
    EXPECT_EQ(tabHeaderColor(), kHeader); // the colours stay
}

// The windows paint tabs, band and page in one colour: the selected tab
// alone must look different, wherever it is.
TEST_F(TabStripTest, TheSelectedTabStandsOut) {
    QTabBar bar(&form);
    for (int i = 0; i < 3; ++i)
        bar.addTab(QStringLiteral("pagina"));
    // Equal captions, no expanding and some spare width keep the three tabs the same size. The
    // image comparison below needs this, as images of different sizes are never equal.
    bar.setExpanding(false);
    bar.resize(bar.sizeHint() + QSize(40, 0));
    for (int i = 1; i <= 3; ++i)
        gColoriTab[static_cast<size_t>(i)] = toVbColor(kFormColor);
    SetTabHeaderColor(toVbColor(kFormColor));
    SubclassTabStrip(bar);
    const auto tab = [&](const QImage& shot, int i) { return shot.copy(bar.tabRect(i)); };
    ASSERT_EQ(bar.tabRect(0).size(), bar.tabRect(1).size());
    ASSERT_EQ(bar.tabRect(1).size(), bar.tabRect(2).size());
    for (int selected = 0; selected < 3; ++selected) {
        bar.setCurrentIndex(selected);
        const QImage shot = bar.grab().toImage();
        // The two tabs not selected: for selected = 2 these are 0 and 1. They must match pixel for
        // pixel, while the selected one differs, so a highlight tied to a position would fail.
        const int other = (selected + 1) % 3, third = (selected + 2) % 3;
        EXPECT_NE(tab(shot, selected), tab(shot, other)) << selected;
        EXPECT_EQ(tab(shot, other), tab(shot, third)) << selected;
    }
    UnsubclassTabStrip(bar);
}

TEST_F(TabStripTest, AHeaderColourOfZeroIsTakenFromTheParent) {
    SetTabHeaderColor(0);
    SubclassTabStrip(*tabs);
    const QImage shot = tabs->grab().toImage();
    // The colour found is also stored as the header colour: the getter no longer returns 0 once
    // the strip has been painted.
    EXPECT_EQ(tabHeaderColor(), toVbColor(kFormColor));
    const QRect last = tabRect(2);
    EXPECT_EQ(shot.pixelColor(last.right() + 20, last.center().y()), kFormColor);
}

TEST_F(TabStripTest, AnImageSitsLeftOfTheCaption) {
    QPixmap green(16, 16);
    green.fill(Qt::green);
    tabs->setTabIcon(0, QIcon(green));
    tabs->setTabIcon(1, QIcon(green));
    tabs->setIconSize(QSize(16, 16));
    tabs->setCurrentIndex(0);
    SubclassTabStrip(*tabs);
    const QImage shot = tabs->grab().toImage();
    const QRect selected = tabRect(0);
    const QRect other = tabRect(1);
    // The 16 pixel image is centred vertically: in a tab 30 high it starts 7 below the top. The
    // checks read 8 further down, in its middle. A green pixel with the tab colour just left of it
    // fixes the image's left edge exactly, and no caption pixel may appear in the first 6 + 16 + 1
    // = 23 columns.
    const int ySel = selected.top() + (selected.height() - 16) / 2;
    const int yOther = other.top() + (other.height() - 16) / 2;
    // Selected: 6 pixels in from the tab's left edge; otherwise 2.
    EXPECT_EQ(shot.pixelColor(selected.left() + 6, ySel + 8), QColor(Qt::green));
    EXPECT_EQ(shot.pixelColor(selected.left() + 5, ySel + 8), vbColor(kTab));
    EXPECT_EQ(shot.pixelColor(other.left() + 2, yOther + 8), QColor(Qt::green));
    EXPECT_EQ(shot.pixelColor(other.left() + 1, yOther + 8), vbColor(kTab));
    // The caption is centred right of the image.
    EXPECT_FALSE(anyPixel(shot, QRect(selected.left(), selected.top(), 6 + 16 + 1, selected.height()),
                          vbColor(kCaption)));
}

TEST_F(TabStripTest, ABareTabBarAndTabsBeyondTheTable) {
    QTabBar bar(&form);
    for (int i = 0; i < 17; ++i)
        bar.addTab(QStringLiteral("t%1").arg(i));
    // Without scroll buttons and at full size hint, all 17 tabs are laid out inside the bar, so
    // each can be read from one image.
    bar.setUsesScrollButtons(false);
    bar.setExpanding(false);
    bar.resize(bar.sizeHint());
    // Slot 15 belongs to the tab with index 14. Index 16 would need slot 17, beyond the table, and
    // gets the header colour instead.
    gColoriTab[15] = RGB(0, 200, 0);
    SubclassTabStrip(bar);
    const QImage shot = bar.grab().toImage();
    EXPECT_EQ(shot.pixelColor(bar.tabRect(0).left() + 1, bar.tabRect(0).bottom() - 1), vbColor(kTab));
    EXPECT_EQ(shot.pixelColor(bar.tabRect(14).left() + 1, bar.tabRect(14).bottom() - 1), QColor(0, 200, 0));
    EXPECT_EQ(shot.pixelColor(bar.tabRect(16).left() + 1, bar.tabRect(16).bottom() - 1), vbColor(kHeader));
    UnsubclassTabStrip(bar);
}

// The last argument picks the target: 1 paints the window, 2 its tool bar. A 3, or a 2 on a window
// without a tool bar, must leave the palette as it was.
TEST(ImpostaSfondoTest, PaintsTheWindowOrItsToolBar) {
    QMainWindow main;
    main.resize(300, 200);
    auto* bar = main.addToolBar(QStringLiteral("barra"));
    bar->addAction(QStringLiteral("vendite"));
    QPixmap tile(4, 4);
    tile.fill(QColor(255, 0, 255));
    ImpostaSfondo(main, QBrush(tile), 2);
    EXPECT_TRUE(bar->autoFillBackground());
    EXPECT_EQ(bar->palette().brush(QPalette::Window).texture().toImage().pixelColor(0, 0),
              QColor(255, 0, 255));
    const QImage shot = bar->grab().toImage();
    // Close to the right edge, away from the button of the action, where only the background
    // shows.
    EXPECT_EQ(shot.pixelColor(bar->width() - 3, bar->height() / 2), QColor(255, 0, 255));

    QWidget plain;
    ImpostaSfondo(plain, QBrush(Qt::yellow), 1);
    EXPECT_EQ(plain.palette().color(QPalette::Window), QColor(Qt::yellow));
    QWidget other;
    const QColor before = other.palette().color(QPalette::Window);
    ImpostaSfondo(other, QBrush(Qt::yellow), 3);
    ImpostaSfondo(other, QBrush(Qt::yellow), 2); // no tool bar
    EXPECT_EQ(other.palette().color(QPalette::Window), before);
}

// A border object that records the moves it starts.
class RecordingBorder : public CFormBorder {
public:
    int moves = 0;

protected:
    // Counts in place of the base class's move, so no real window drag starts during the test.
    void startMove() override { ++moves; }
};

// Finds an entry by its exact caption and returns nullptr when it is gone, which the tests use to
// prove a removal. The border must already have a window, as sysMenu() is null without one.
QAction* entry(CFormBorder& border, const QString& caption) {
    for (QAction* a : border.sysMenu()->actions())
        if (a->text() == caption) return a;
    return nullptr;
}

TEST(FormBorderTest, TitleBarAndButtons) {
    QWidget window;
    // The window has to be visible first: Qt hides a window when its flags change, and the check
    // after setTitlebar() shows that the border brings it back.
    window.show();
    CFormBorder border;
    border.setClient(&window);
    ASSERT_EQ(border.hwnd(), &window);
    EXPECT_TRUE(border.Titlebar());
    EXPECT_TRUE(border.MaxButton());

    border.setTitlebar(false);
    EXPECT_FALSE(border.Titlebar());
    EXPECT_TRUE(window.windowFlags().testFlag(Qt::FramelessWindowHint));
    EXPECT_TRUE(window.isVisible()); // the new frame is shown at once
    border.setTitlebar(true);
    EXPECT_TRUE(border.Titlebar());

    border.setMaxButton(false);
    EXPECT_FALSE(border.MaxButton());
    EXPECT_FALSE(window.windowFlags().testFlag(Qt::WindowMaximizeButtonHint));
    // The menu entry follows the button, so the window cannot be maximised from the menu either.
    EXPECT_FALSE(entry(border, QStringLiteral("Ingrandisci"))->isEnabled());
    EXPECT_TRUE(border.MinButton()); // the other button stays
    border.setMaxButton(true);
    EXPECT_TRUE(border.MaxButton());
    EXPECT_TRUE(entry(border, QStringLiteral("Ingrandisci"))->isEnabled());

    border.setWhatsThisButton(true);
    EXPECT_TRUE(border.WhatsThisButton());
    border.setControlBox(false);
    EXPECT_FALSE(border.ControlBox());
    border.setTopMost(true);
    EXPECT_TRUE(border.TopMost());
    border.setTopMost(false);
    EXPECT_FALSE(border.TopMost());
}

TEST(FormBorderTest, SystemMenuEntries) {
    QWidget window;
    CFormBorder border;
    border.setClient(&window);
    EXPECT_TRUE(border.Moveable());
    border.setMoveable(false);
    EXPECT_FALSE(border.Moveable());
    EXPECT_FALSE(entry(border, QStringLiteral("Sposta"))->isEnabled());
    border.setMoveable(true);
    EXPECT_TRUE(border.Moveable());

    border.setSizeable(false);
    EXPECT_FALSE(border.Sizeable());
    EXPECT_FALSE(entry(border, QStringLiteral("Ridimensiona"))->isEnabled());
    border.setSizeable(true);
    EXPECT_TRUE(border.Sizeable());

    // A second border object of the same window shares its menu.
    CFormBorder other;
    // The menu belongs to the window and not to the border object, so a change made through one
    // border is seen through the other.
    other.setClient(&window);
    EXPECT_EQ(other.sysMenu(), border.sysMenu());

    // Removing Chiudi also takes away the separator above it, two actions in all. It is the only
    // separator, so none may be left.
    const int before = static_cast<int>(border.sysMenu()->actions().size());
    border.RemoveMenuItem(sc::CLOSE);
    EXPECT_EQ(entry(border, QStringLiteral("Chiudi")), nullptr);
    const QList<QAction*> left = border.sysMenu()->actions();
    EXPECT_EQ(left.size(), before - 2); // with the separator above it
    for (QAction* a : left)
        EXPECT_FALSE(a->isSeparator());

    border.RemoveMenuItem(sc::MINIMIZE);
    EXPECT_EQ(entry(border, QStringLiteral("Riduci a icona")), nullptr);
    // Removing the entry switches off the matching button as well.
    EXPECT_FALSE(border.MinButton());
}

TEST(FormBorderTest, EntriesActOnTheWindow) {
    QWidget window;
    window.show();
    CFormBorder border;
    border.setClient(&window);
    entry(border, QStringLiteral("Chiudi"))->trigger();
    EXPECT_FALSE(window.isVisible());
}

TEST(FormBorderTest, DragAndMenuFromTheClientArea) {
    QWidget window;
    window.resize(200, 100);
    window.show();
    RecordingBorder border;
    border.setClient(&window);

    // Sent straight to the window, with no handler in the window itself: the border picks up its
    // client's mouse events. Until AutoDrag is set, the same press must start nothing.
    QMouseEvent press(QEvent::MouseButtonPress, QPointF(50, 50), window.mapToGlobal(QPointF(50, 50)),
                      Qt::LeftButton, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(&window, &press);
    EXPECT_EQ(border.moves, 0);
    border.setAutoDrag(true);
    QApplication::sendEvent(&window, &press);
    EXPECT_EQ(border.moves, 1);

    // The menu opens on release of the right button. By then no button is held, so the button
    // state is NoButton.
    QMouseEvent release(QEvent::MouseButtonRelease, QPointF(50, 50), window.mapToGlobal(QPointF(50, 50)),
                        Qt::RightButton, Qt::NoButton, Qt::NoModifier);
    QApplication::sendEvent(&window, &release);
    EXPECT_FALSE(border.sysMenu()->isVisible());
    border.setAutoSysMenu(true);
    QApplication::sendEvent(&window, &release);
    EXPECT_TRUE(border.sysMenu()->isVisible());
    // Closes the popup so that it does not stay open for the following tests.
    border.sysMenu()->hide();
}

// The window is of type Tool when it is a tool window or is kept out of the taskbar, and becomes a
// plain Window only when neither holds. The two settings are kept apart: hiding it from the
// taskbar leaves ToolWindow() false.
TEST(FormBorderTest, TaskbarAndToolWindowLooks) {
    QWidget window;
    CFormBorder border;
    border.setClient(&window);
    EXPECT_TRUE(border.ShowInTaskbar());
    EXPECT_FALSE(border.ToolWindow());
    border.setShowInTaskbar(false);
    EXPECT_FALSE(border.ShowInTaskbar());
    EXPECT_FALSE(border.ToolWindow());
    EXPECT_EQ(window.windowType(), Qt::Tool);
    border.setToolWindow(true);
    border.setShowInTaskbar(true);
    EXPECT_EQ(window.windowType(), Qt::Tool); // still a tool window
    border.setToolWindow(false);
    EXPECT_EQ(window.windowType(), Qt::Window);
}

TEST(FormBorderTest, WithoutAWindowNothingHappens) {
    QWidget window;
    QWidget control(&window);
    CFormBorder border;
    // A child control is not accepted as a client, so the border has no window. The setters and
    // menu calls below must then return without effect, and Titlebar() reads false although it is
    // true for an ordinary window.
    border.setClient(&control);
    EXPECT_EQ(border.hwnd(), nullptr);
    EXPECT_EQ(border.Client(), nullptr);
    border.setTitlebar(false);
    border.setMaxButton(false);
    border.EnableMenuItem(sc::MOVE, false);
    border.RemoveMenuItem(sc::CLOSE);
    border.ShowSysMenu(0, 0);
    EXPECT_FALSE(border.Titlebar());
    EXPECT_EQ(border.sysMenu(), nullptr);

    border.setClient(&window);
    border.setClient(&control); // a control: the window stays the client, hwnd goes
    EXPECT_EQ(border.Client(), &window);
    EXPECT_EQ(border.hwnd(), nullptr);
}

} // namespace
} // namespace bn::test
