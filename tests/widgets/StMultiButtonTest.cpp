/*
 * Tests the owner-drawn button from its colour arithmetic up to its place in a layout. The colour
 * helpers are checked alone first; the later tests then rely on those numbers when they compare
 * single pixels. Tests on the ButtonTest fixture set a look, then read the picture from surface(),
 * the shape from mask() and the state from lastPaintedState(). Those that need the focus or
 * window-wide keys call showActive() first. Input tests attach an EventLog before sending events,
 * because the order in which signals are raised is part of what they check.
 */
#include "widgets/stMultiButton.h"

#include "base/VbColor.h"
#include "widgets/ButtonColors.h"
#include "widgets/ButtonPainter.h"

#include <QApplication>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLineEdit>
#include <QMouseEvent>
#include <QTest>
#include <QVBoxLayout>
#include <gtest/gtest.h>

#include <functional>
#include <memory>

namespace bn {
namespace {

// Red sits in the lowest byte: 0xEC, 0xE9, 0xD8 read from the right give 236, 233, 216, the face
// colour the pixel checks expect.
constexpr int32_t Beige = 0x00D8E9EC; // 14215660, the face of most buttons

QColor rgb(int r, int g, int b) {
    return QColor(r, g, b);
}
// Building a QColor from a pixel value drops the alpha, so the comparisons are about red, green
// and blue only.
QColor at(const QImage& img, int x, int y) {
    return QColor(img.pixel(x, y));
}

// ---------------------------------------------------------------- colours

TEST(ButtonColors, SchemeTwoDerivesFromTheFaceColour) {
    // Each shade is the face with the same amount added to every channel and held within 0 to 255:
    // light +31, highlight +47, shadow -64, dark shadow -192. For beige, light is 236+31 and
    // 233+31, both cut to 255, and 216+31 = 247; shadow is 172, 169, 152.
    struct Case {
        int32_t back;
        QColor face, light, highlight, shadow, dark;
    };
    const Case cases[] = {
        {255, rgb(255, 0, 0), rgb(255, 31, 31), rgb(255, 47, 47), rgb(191, 0, 0), rgb(63, 0, 0)},
        {Beige, rgb(236, 233, 216), rgb(255, 255, 247), rgb(255, 255, 255), rgb(172, 169, 152),
         rgb(44, 41, 24)},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.back);
        const SchemeColors s = LoadSchemeColors(2, c.back, RGB(1, 2, 3));
        EXPECT_EQ(vbColor(s.face), c.face);
        EXPECT_EQ(vbColor(s.light), c.light);
        EXPECT_EQ(vbColor(s.highlight), c.highlight);
        EXPECT_EQ(vbColor(s.shadow), c.shadow);
        EXPECT_EQ(vbColor(s.darkShadow), c.dark);
        EXPECT_EQ(s.text, RGB(1, 2, 3));
    }
}

TEST(ButtonColors, ASystemColourReferenceShiftsWithNegativeGreenAndBlue) {
    // The reference is shifted as a raw number, without looking up the system colour. Its low byte
    // 0x0F is 15, so red becomes 15+31 = 46 and 15+47 = 62, and falls to 0 for both shadows. The
    // top bit makes the number negative, which keeps green and blue at 0 where a plain +31 would
    // have given 31.
    const SchemeColors s = LoadSchemeColors(2, static_cast<int32_t>(0x8000000Fu), 0);
    EXPECT_EQ(s.face, static_cast<int32_t>(0x8000000Fu)); // passed on unchanged
    EXPECT_EQ(s.shadow, 0);
    EXPECT_EQ(s.light, RGB(46, 0, 0));
    EXPECT_EQ(s.highlight, RGB(62, 0, 0));
    EXPECT_EQ(s.darkShadow, 0);
}

TEST(ButtonColors, SchemeThreeIsFixedAndOtherSchemesIgnoreTheButtonsColours) {
    // Face and text colour are both passed as 255 (red), and neither may show up in the result.
    const SchemeColors three = LoadSchemeColors(3, 255, 255);
    EXPECT_EQ(three.face, 0xC0C0C0);
    EXPECT_EQ(three.light, 0xDFDFDF);
    EXPECT_EQ(three.highlight, 0xFFFFFF);
    EXPECT_EQ(three.shadow, 0x808080);
    EXPECT_EQ(three.darkShadow, 0);
    EXPECT_EQ(three.text, 0);
    const SchemeColors one = LoadSchemeColors(1, 255, 255);
    // A scheme number without a palette of its own, such as 7, gives the same face as scheme 1,
    // whatever colours are passed.
    EXPECT_EQ(one.face, LoadSchemeColors(7, 0, 0).face);
    EXPECT_EQ(vbColor(one.face), vbColor(static_cast<int32_t>(0x8000000Fu)));
}

TEST(ButtonColors, ProportionalShiftMovesBlueByItsShare) {
    // Red and green move by the amount given and blue by more: at -10 blue loses 13 (255 to 242),
    // at -24 it loses 31 (255 to 224). The type 3 gradient is built from these same steps.
    EXPECT_EQ(ShiftColor(RGB(255, 255, 255), -1, true), RGB(254, 254, 254));
    EXPECT_EQ(ShiftColor(RGB(255, 255, 255), -10, true), RGB(245, 245, 242));
    EXPECT_EQ(ShiftColor(RGB(255, 255, 255), -24, true), RGB(231, 231, 224));
    // Without the third argument all channels move alike and stop at 0 and 255 instead of wrapping
    // round.
    EXPECT_EQ(ShiftColor(RGB(10, 20, 30), -40), RGB(0, 0, 0));
    EXPECT_EQ(ShiftColor(RGB(250, 250, 250), 40), RGB(255, 255, 255));
}

TEST(ButtonColors, AccessKeys) {
    struct Case {
        const char* caption;
        QChar key;
    };
    // A doubled ampersand is a literal one and marks nothing, so "a&&b&c" gives c and "a&&b" none.
    // An ampersand at the very end has no letter to mark. The key is returned in lower case, so
    // "&Esci" gives e.
    const Case cases[] = {
        {"&nuovo", QChar('n')}, {"eli&mina", QChar('m')}, {"&Esci", QChar('e')},
        {"a&&b", QChar()},      {"a&&b&c", QChar('c')},   {"a&&b&&c", QChar()},
        {"abc&", QChar()},      {"&", QChar()},           {"x", QChar()},
        {"", QChar()},          {"nuovo", QChar()},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.caption);
        EXPECT_EQ(accessKeyOf(QString::fromUtf8(c.caption)), c.key);
    }
}

// ---------------------------------------------------------------- drawing

// A button on a shown window, ready to be drawn and driven.
class ButtonTest : public testing::Test {
protected:
    void SetUp() override {
        host = std::make_unique<QWidget>();
        host->resize(300, 200);
        button = new stMultiButton(host.get());
        button->setObjectName(QStringLiteral("cmdTest"));
        // 100 by 30, so pixels run from 0 to 99 and from 0 to 29; the coordinates and middle
        // points (50, 15) in the tests depend on this size.
        button->setGeometry(10, 10, 100, 30);
    }

    void showActive() {
        host->show();
        // A widget has the focus only while its window is active, so the focus tests can't start
        // before that.
        host->activateWindow();
        ASSERT_TRUE(QTest::qWaitForWindowActive(host.get()));
    }

    // Type, scheme 2 with the beige face, no caption unless given.
    void look(int32_t type, int32_t back = Beige, const QString& caption = QString()) {
        button->setButtonType(type);
        button->setColorScheme(2);
        button->setBackColor(back);
        // Black text: pixelsOf() finds the caption by looking for exactly this colour.
        button->setForeColor(0);
        button->setCaption(caption);
    }

    // A font without smoothing, so a caption's pixels carry exact colours.
    // The caption's place is rounded halves to even, so the pressed caption
    // sits exactly one pixel further only for a text block of even size: the
    // font is chosen so that the given caption makes one.
    void crispFont(const QString& caption = QStringLiteral("Ab")) {
        QFont f(QStringLiteral("DejaVu Sans"));
        f.setBold(true);
        f.setStyleStrategy(QFont::NoAntialias);
        // Takes the first pixel size from 14 up whose wrapped block is even in both directions and
        // lower than 26 pixels. If none qualifies, the last size tried, 29, stays in the font.
        for (int size = 14; size < 30; ++size) {
            f.setPixelSize(size);
            const QRect block = QFontMetrics(f).boundingRect(
                QRect(0, 0, 94, 1000), Qt::TextWordWrap | Qt::TextShowMnemonic, caption);
            if (block.width() % 2 == 0 && block.height() % 2 == 0 && block.height() < 26) break;
        }
        button->setFont(f);
    }

    // The bounding box of the pixels of one colour inside the border.
    static QRect pixelsOf(const QImage& img, const QColor& color, int border = 3) {
        // Starts as a null rectangle, which leaves the other operand unchanged when united. A
        // colour that doesn't occur therefore gives an empty box, which the callers test for.
        QRect box;
        for (int y = border; y < img.height() - border; ++y)
            for (int x = border; x < img.width() - border; ++x)
                if (QColor(img.pixel(x, y)) == color) box |= QRect(x, y, 1, 1);
        return box;
    }

    std::unique_ptr<QWidget> host;
    // Owned by host as its parent and deleted with it, so it must not be deleted here.
    stMultiButton* button = nullptr;
};

TEST_F(ButtonTest, TypeSevenUpAndPressedSwapTheRim) {
    look(7);
    const QImage up = button->surface();
    // Middle of the face, then the middle of the top, left, right and bottom edges: light comes
    // from the top left, so those two edges carry the highlight and the other two the shadow
    // (236-64 = 172).
    EXPECT_EQ(at(up, 50, 15), rgb(236, 233, 216));
    EXPECT_EQ(at(up, 50, 0), rgb(255, 255, 255));
    EXPECT_EQ(at(up, 0, 15), rgb(255, 255, 255));
    EXPECT_EQ(at(up, 99, 15), rgb(172, 169, 152));
    EXPECT_EQ(at(up, 50, 29), rgb(172, 169, 152));

    // The button is left held down while surface() is read; the release comes after the pixel
    // checks.
    QTest::mousePress(button, Qt::LeftButton, {}, QPoint(50, 15));
    const QImage pressed = button->surface();
    EXPECT_EQ(button->lastPaintedState(), btnstate::Pressed);
    EXPECT_EQ(at(pressed, 50, 0), rgb(172, 169, 152));
    EXPECT_EQ(at(pressed, 0, 15), rgb(172, 169, 152));
    EXPECT_EQ(at(pressed, 99, 15), rgb(255, 255, 255));
    EXPECT_EQ(at(pressed, 50, 29), rgb(255, 255, 255));
    QTest::mouseRelease(button, Qt::LeftButton, {}, QPoint(50, 15));
    EXPECT_EQ(button->lastPaintedState(), btnstate::Up);
}

TEST_F(ButtonTest, PressedCaptionSitsOnePixelFurtherRightAndDown) {
    crispFont(QStringLiteral("OK"));
    look(7, Beige, QStringLiteral("OK"));
    const QRect up = pixelsOf(button->surface(), Qt::black);
    ASSERT_FALSE(up.isEmpty());
    QTest::mousePress(button, Qt::LeftButton, {}, QPoint(50, 15));
    const QRect pressed = pixelsOf(button->surface(), Qt::black);
    // Both position and size are compared, so a caption that wrapped differently when pressed
    // would fail too.
    EXPECT_EQ(pressed, up.translated(1, 1));
    QTest::mouseRelease(button, Qt::LeftButton, {}, QPoint(50, 15));
}

TEST_F(ButtonTest, TypeThreeGradientRimAndCorners) {
    look(3);
    const QImage img = button->surface();
    // Rows of the gradient from white: 1, 12 and 29 (left column, outside the rim).
    EXPECT_EQ(at(img, 0, 1), rgb(254, 254, 254));
    // The rows use the shifts checked in ProportionalShiftMovesBlueByItsShare: -1 in row 1, -10 in
    // row 12 and -24 in row 29. Rows 1 and 29 are read in column 0 because the rim covers the
    // middle of the edges.
    EXPECT_EQ(at(img, 50, 12), rgb(245, 245, 242));
    EXPECT_EQ(at(img, 0, 29), rgb(231, 231, 224));
    EXPECT_EQ(at(img, 50, 0), rgb(0, 60, 115));    // rim
    EXPECT_EQ(at(img, 1, 1), rgb(16, 77, 123));    // corner
    EXPECT_EQ(at(img, 50, 1), rgb(255, 255, 255)); // light top edge of the plain look
}

TEST_F(ButtonTest, TypeThreeFocusedAndDefaultShowTheBlueHighlight) {
    showActive();
    look(3);
    // Activating the window may have given the button the focus, and the plain look has to be read
    // without it.
    button->clearFocus();
    const QColor plainEdge = at(button->surface(), 50, 1);
    button->setFocus();
    ASSERT_TRUE(button->hasFocus());
    // Red is the lowest byte here too, so this is (206, 231, 255), a pale blue, and the lower edge
    // is (107, 130, 239).
    EXPECT_EQ(at(button->surface(), 50, 1), vbColor(0x00FFE7CE));
    EXPECT_EQ(at(button->surface(), 50, 28), vbColor(0x00EF826B));
    button->clearFocus();
    EXPECT_EQ(at(button->surface(), 50, 1), plainEdge);
    // The focus was cleared just above, so the highlight seen now comes from the default mark
    // alone.
    button->setDefault(true);
    EXPECT_EQ(at(button->surface(), 50, 1), vbColor(0x00FFE7CE));
}

TEST_F(ButtonTest, FocusCueInvertsDottedPixelsOnTheFocusBox) {
    showActive();
    look(7);
    button->clearFocus();
    const QImage before = button->surface();
    button->setFocus();
    const QImage focused = button->surface();
    // The exclusive or flips red, green and blue and leaves alpha alone. (4, 4) and (95, 25) are
    // opposite corners of the focus box; (5, 4), right next to the first, stays as it was because
    // the line is dotted, and so does the middle of the face.
    EXPECT_EQ(focused.pixel(4, 4), before.pixel(4, 4) ^ 0x00FFFFFFu);
    EXPECT_EQ(focused.pixel(5, 4), before.pixel(5, 4));
    EXPECT_EQ(focused.pixel(95, 25), before.pixel(95, 25) ^ 0x00FFFFFFu);
    EXPECT_EQ(focused.pixel(50, 15), before.pixel(50, 15));

    button->setShowFocusRect(false);
    EXPECT_EQ(button->surface().pixel(4, 4), before.pixel(4, 4));
}

TEST_F(ButtonTest, DisabledCaptionIsEngravedTwice) {
    crispFont(QStringLiteral("I"));
    look(2, Beige, QStringLiteral("I"));
    // look() has just chosen scheme 2. Scheme 3 gives a grey 0x808080 shadow and a white
    // highlight, two colours that can be told apart from its 0xC0C0C0 face.
    button->setColorScheme(3);
    button->setEnabled(false);
    const QImage img = button->surface();
    const QRect shadow = pixelsOf(img, QColor(0x80, 0x80, 0x80));
    const QRect light = pixelsOf(img, Qt::white);
    ASSERT_FALSE(shadow.isEmpty());
    ASSERT_FALSE(light.isEmpty());
    // The two copies overlap, so the bottom right corner is compared: there the light copy, one
    // pixel further right and down, stands clear of the shadow one.
    EXPECT_EQ(light.bottomRight(), shadow.bottomRight() + QPoint(1, 1));
    EXPECT_TRUE(pixelsOf(img, Qt::black).isEmpty());
}

// Both engraved copies of a caption wrap alike, whatever room the second
// one's offset leaves: a key just wide enough for its caption on one line
// showed it once on one line and once on two.
TEST_F(ButtonTest, BothEngravedCopiesOfACaptionWrapAlike) {
    const QString caption = QStringLiteral("salva dati");
    // A caption of odd width: centring it can land on half pixels.
    QFont f(QStringLiteral("DejaVu Sans"));
    // Without smoothing the pixels keep the exact shadow and highlight colours that pixelsOf()
    // searches for.
    f.setStyleStrategy(QFont::NoAntialias);
    for (int size = 14; size < 30; ++size) {
        f.setPixelSize(size);
        if (QFontMetrics(f).boundingRect(QRect(0, 0, 500, 100), Qt::TextWordWrap, caption).width() % 2 == 1) break;
    }
    button->setFont(f);
    look(2, Beige, caption);
    button->setColorScheme(3);
    const int riga = QFontMetrics(button->font()).horizontalAdvance(caption);
    // Widens the button pixel by pixel around the point where the caption just fits on one line.
    // That is where one pixel of offset could make one copy wrap and the other not. The height of
    // 80 leaves room for a second line, so a wrapped copy would be seen.
    for (int margine = 6; margine <= 13; ++margine) {
        SCOPED_TRACE(margine);
        button->setGeometry(10, 10, riga + margine, 80);
        button->setEnabled(false);
        const QImage img = button->surface();
        const QRect shadow = pixelsOf(img, QColor(0x80, 0x80, 0x80));
        const QRect light = pixelsOf(img, Qt::white);
        ASSERT_FALSE(shadow.isEmpty());
        // One line each (the copies overlap, so a pixel more or less shows).
        const int linea = QFontMetrics(button->font()).height();
        // Two lines would be about twice the line height, so anything below one and a half is a
        // single line.
        EXPECT_LT(light.height(), linea * 3 / 2);
        EXPECT_LT(shadow.height(), linea * 3 / 2);
        EXPECT_LE(std::abs(light.width() - shadow.width()), 1);
        button->setEnabled(true);
    }
}

TEST_F(ButtonTest, EveryTypeLooksDifferentUpPressedAndDisabled) {
    crispFont();
    QList<QImage> looks;
    // Seven types in three states give 21 pictures, and each is compared with all the others. A
    // style that ignored the pressed or disabled state would show up as an equal pair.
    for (int32_t type = 1; type <= 7; ++type) {
        look(type, Beige, QStringLiteral("Ab"));
        looks << button->surface();
        QTest::mousePress(button, Qt::LeftButton, {}, QPoint(50, 15));
        looks << button->surface();
        QTest::mouseRelease(button, Qt::LeftButton, {}, QPoint(50, 15));
        button->setEnabled(false);
        looks << button->surface();
        // The next round needs an enabled button: a disabled one would be drawn with the disabled
        // look and take no mouse press.
        button->setEnabled(true);
    }
    for (int i = 0; i < looks.size(); ++i)
        for (int j = i + 1; j < looks.size(); ++j)
            EXPECT_NE(looks[i], looks[j]) << "looks " << i << " and " << j;
}

TEST_F(ButtonTest, ATypeOutsideTheDrawnStylesShowsOnlyItsFace) {
    look(8, 255, QStringLiteral("&Prova"));
    const QImage img = button->surface();
    // Every pixel counts, since a rim, a caption or a clipped corner would each leave another
    // colour. ASSERT stops at the first wrong pixel instead of reporting up to 3000.
    for (int y = 0; y < img.height(); ++y)
        for (int x = 0; x < img.width(); ++x)
            ASSERT_EQ(at(img, x, y), rgb(255, 0, 0)) << x << "," << y;
}

TEST_F(ButtonTest, ShapesClipTheCorners) {
    struct Case {
        int32_t type;
        QList<QPoint> out;
        QList<QPoint> in;
    };
    // "out" lists pixels that the shape cuts away, "in" their neighbours that must remain. Type 3
    // loses three pixels at each corner but keeps (1, 1); type 5 loses only bottom left and top
    // right.
    const Case cases[] = {
        {1, {{0, 0}, {99, 0}, {0, 29}, {99, 29}}, {{1, 0}, {0, 1}}},
        {3,
         {{0, 0}, {1, 0}, {0, 1}, {98, 0}, {99, 1}, {0, 28}, {1, 29}, {98, 29}, {99, 28}},
         {{2, 0}, {1, 1}}},
        {4, {{0, 0}, {1, 0}, {0, 1}, {99, 29}}, {{2, 0}, {0, 2}}},
        {5, {{0, 29}, {99, 0}}, {{0, 0}, {99, 29}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.type);
        look(c.type);
        const QRegion mask = button->mask();
        for (const QPoint& p : c.out)
            EXPECT_FALSE(mask.contains(p)) << p.x() << "," << p.y();
        for (const QPoint& p : c.in)
            EXPECT_TRUE(mask.contains(p)) << p.x() << "," << p.y();
    }
    // Follows type 5, which has a mask, so this also checks that going to a rectangular type
    // removes the old one. Qt reports an empty region for a widget without a mask.
    look(7);
    EXPECT_TRUE(button->mask().isEmpty()); // the whole rectangle
}

TEST_F(ButtonTest, BackColorReadsBackAsStoredUnderEveryScheme) {
    look(7);
    const QImage schemeTwoBeige = button->surface();
    for (int32_t scheme : {1, 2, 3}) {
        button->setColorScheme(scheme);
        const QImage before = button->surface();
        button->setBackColor(255);
        EXPECT_EQ(button->BackColor(), 255);
        // Only scheme 2 derives its colours from the button's own. Under 1 and 3 the new value is
        // stored and read back but must not change a single pixel.
        if (scheme == 2)
            EXPECT_EQ(at(button->surface(), 50, 15), rgb(255, 0, 0));
        else
            EXPECT_EQ(button->surface(), before);
        // Put back in each round, so that returning to scheme 2 after the loop can be compared
        // with the first picture.
        button->setBackColor(Beige);
    }
    button->setColorScheme(2);
    EXPECT_EQ(button->surface(), schemeTwoBeige);
}

TEST_F(ButtonTest, SettersOfADisabledButtonKeepTheDisabledLook) {
    look(7, Beige, QStringLiteral("x"));
    button->setEnabled(false);
    EXPECT_EQ(button->lastPaintedState(), btnstate::Disabled);
    const QImage disabled = button->surface();
    button->setCaption(QStringLiteral("x"));
    // After a setter lastPaintedState() says Up, although the picture still is the disabled one.
    // The value therefore doesn't tell whether the button is enabled; Enabled() does.
    EXPECT_EQ(button->lastPaintedState(), btnstate::Up);
    EXPECT_EQ(button->surface(), disabled);
    button->setEnabled(true);
    EXPECT_NE(button->surface(), disabled);
    EXPECT_EQ(button->lastPaintedState(), btnstate::Up);
}

TEST_F(ButtonTest, ResizingToTheSameSizePaintsNothing) {
    // The window has to be visible: Qt holds back the resize event of a hidden widget until it is
    // shown, and the counts below would then miss it.
    showActive();
    look(7);
    const int paints = button->paintCount();
    button->resize(100, 30);
    EXPECT_EQ(button->paintCount(), paints);
    button->resize(120, 30);
    // Exactly one repaint for a real change of size: one more would mean that the resize is
    // handled twice.
    EXPECT_EQ(button->paintCount(), paints + 1);
    EXPECT_EQ(button->surface().width(), 120);
}

TEST_F(ButtonTest, AnEmptyCaptionLeavesTheInsidePictureWhereItWas) {
    QPixmap picture(16, 16);
    picture.fill(Qt::red);
    look(7, Beige, QStringLiteral("foto"));
    button->setInsidePicture(picture);
    const InsidePictureBox placed = button->insidePictureBox();
    EXPECT_TRUE(placed.visible);
    // Half the button's width less half the picture's gives a left edge of 42, with the top 4
    // pixels down.
    EXPECT_EQ(placed.rect, QRectF(50 - 8, 4, 16, 16)); // above the caption, centred
    button->setPictureAlign(1);
    EXPECT_EQ(button->insidePictureBox().rect.left(), 4);
    const QRectF left = button->insidePictureBox().rect;
    // An empty caption must not lead to a new placement: the box keeps the values it got while
    // there was a text.
    button->setCaption(QString());
    EXPECT_EQ(button->insidePictureBox().rect, left);
    EXPECT_TRUE(button->insidePictureBox().visible);
}

// ---------------------------------------------------------------- input

// Records the events a button raises, in order.
struct EventLog {
    // The handlers hold the address of this log, so it must not be copied or moved and has to live
    // as long as the button can raise events. Arguments come by reference because a handler may
    // change them; the log only reads them.
    explicit EventLog(stMultiButton* b) {
        QObject::connect(b, &stMultiButton::Click, [this] { events << QStringLiteral("Click"); });
        QObject::connect(
            b, &stMultiButton::MouseDown, [this](int16_t& button, int16_t& shift, float& x, float& y) {
                events << QStringLiteral("MouseDown %1 %2 %3 %4").arg(button).arg(shift).arg(x).arg(y);
            });
        QObject::connect(
            b, &stMultiButton::MouseUp, [this](int16_t& button, int16_t& shift, float& x, float& y) {
                events << QStringLiteral("MouseUp %1 %2 %3 %4").arg(button).arg(shift).arg(x).arg(y);
            });
    }
    QStringList events;
};

TEST_F(ButtonTest, AClickPaintsTheUpLookBeforeClickIsRaised) {
    look(7, Beige, QStringLiteral("ok"));
    EventLog log(button);
    int stateSeenByClick = -1;
    // Read from inside the handler: a Click handler may open a window or run for long, and the
    // button must not look pressed meanwhile.
    QObject::connect(button, &stMultiButton::Click, [&] { stateSeenByClick = button->lastPaintedState(); });
    QTest::mouseClick(button, Qt::LeftButton, {}, QPoint(20, 10));
    EXPECT_EQ(log.events, QStringList({"MouseDown 1 0 20 10", "MouseUp 1 0 20 10", "Click"}));
    EXPECT_EQ(stateSeenByClick, btnstate::Up);
}

TEST_F(ButtonTest, ADoubleClickGivesOneClickAndTwoMouseDowns) {
    look(7);
    EventLog log(button);
    QTest::mousePress(button, Qt::LeftButton, {}, QPoint(20, 10));
    QTest::mouseRelease(button, Qt::LeftButton, {}, QPoint(20, 10));
    // Sent by hand to get exactly the sequence press, release, double click, release.
    QMouseEvent dbl(QEvent::MouseButtonDblClick, QPointF(20, 10), button->mapToGlobal(QPointF(20, 10)),
                    Qt::LeftButton, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(button, &dbl);
    QTest::mouseRelease(button, Qt::LeftButton, {}, QPoint(20, 10));
    EXPECT_EQ(log.events.count(QStringLiteral("Click")), 1);
    EXPECT_EQ(log.events.filter(QStringLiteral("MouseDown")).size(), 2);
    // The second MouseDown comes from the double click and carries the values 1 1 1 1, the same as
    // one made with Space, not the mouse position 20, 10.
    EXPECT_TRUE(log.events.contains(QStringLiteral("MouseDown 1 1 1 1")));
}

TEST_F(ButtonTest, SpaceActsAsAMouseButton) {
    showActive();
    look(7);
    button->setFocus();
    EventLog log(button);
    QTest::keyPress(button, Qt::Key_Space);
    EXPECT_EQ(button->lastPaintedState(), btnstate::Pressed);
    // A key has no position, so button, shift, x and y are all reported as 1. Click waits for the
    // release, as it does with the mouse.
    EXPECT_EQ(log.events, QStringList({"MouseDown 1 1 1 1"}));
    QTest::keyRelease(button, Qt::Key_Space);
    EXPECT_EQ(log.events, QStringList({"MouseDown 1 1 1 1", "MouseUp 1 1 1 1", "Click"}));

    // Space released after another key went down gives no click.
    log.events.clear();
    QTest::keyPress(button, Qt::Key_Space);
    QTest::keyPress(button, Qt::Key_A);
    QTest::keyRelease(button, Qt::Key_Space);
    EXPECT_FALSE(log.events.contains(QStringLiteral("Click")));
    QTest::keyRelease(button, Qt::Key_A);
}

TEST_F(ButtonTest, AKeyDownHandlerCanSwallowTheKey) {
    showActive();
    look(7);
    // A second button the arrow key could go to; with only one, the focus would stay where it is
    // even if the handler's change were ignored.
    auto* other = new stMultiButton(host.get());
    other->setGeometry(10, 50, 100, 30);
    other->show();
    button->setFocus();
    EventLog log(button);
    // The code is passed by reference, and setting it to 0 tells the button to ignore the key:
    // Space then presses nothing and Right moves nothing.
    QObject::connect(button, &stMultiButton::KeyDown, [](int16_t& code, int16_t&) { code = 0; });
    QTest::keyClick(button, Qt::Key_Space);
    QTest::keyClick(button, Qt::Key_Right);
    EXPECT_TRUE(log.events.isEmpty());
    EXPECT_TRUE(button->hasFocus());
}

TEST_F(ButtonTest, ArrowsMoveTheFocusAndEnterDoesNothing) {
    showActive();
    look(7);
    auto* second = new stMultiButton(host.get());
    second->setGeometry(10, 50, 100, 30);
    second->show();
    button->setFocus();
    EventLog log(button);
    // Right and Down go to the next control, Up and Left to the previous one. The log also shows
    // that moving by arrows raises no mouse event or Click on the first button.
    QTest::keyClick(button, Qt::Key_Right);
    EXPECT_TRUE(second->hasFocus());
    QTest::keyClick(second, Qt::Key_Up);
    EXPECT_TRUE(button->hasFocus());
    QTest::keyClick(button, Qt::Key_Down);
    EXPECT_TRUE(second->hasFocus());
    QTest::keyClick(second, Qt::Key_Left);
    EXPECT_TRUE(button->hasFocus());
    QTest::keyClick(button, Qt::Key_Return);
    EXPECT_TRUE(log.events.isEmpty());
}

TEST_F(ButtonTest, ADisabledButtonRaisesNothing) {
    showActive();
    look(7, Beige, QStringLiteral("&nuovo"));
    button->setEnabled(false);
    EventLog log(button);
    QTest::mouseClick(button, Qt::LeftButton, {}, QPoint(20, 10));
    // Three ways to a click are tried: mouse, access key and click() called by the program. None
    // may raise an event, MouseDown and MouseUp included.
    QTest::keyClick(host.get(), Qt::Key_N, Qt::AltModifier);
    button->click();
    EXPECT_TRUE(log.events.isEmpty());
}

TEST_F(ButtonTest, TheAccessKeyClicks) {
    showActive();
    look(7, Beige, QStringLiteral("eli&mina"));
    EXPECT_EQ(button->accessKey(), QChar('m'));
    int clicks = 0;
    QObject::connect(button, &stMultiButton::Click, [&] { ++clicks; });
    // Sent to the window and not to the button: the access key has to work wherever the focus is.
    QTest::keyClick(host.get(), Qt::Key_M, Qt::AltModifier);
    EXPECT_EQ(clicks, 1);
}

TEST_F(ButtonTest, DefaultAndCancelButtonsAnswerEnterAndEscape) {
    auto* cancel = new stMultiButton(host.get());
    cancel->setGeometry(10, 50, 100, 30);
    // A bare widget that takes the focus but makes no use of Enter or Escape, so both keys are
    // left for the marked buttons.
    auto* field = new QWidget(host.get());
    field->setFocusPolicy(Qt::StrongFocus);
    showActive();
    field->setFocus();
    button->setDefault(true);
    cancel->setCancel(true);
    int defaults = 0, cancels = 0;
    QObject::connect(button, &stMultiButton::Click, [&] { ++defaults; });
    QObject::connect(cancel, &stMultiButton::Click, [&] { ++cancels; });
    QTest::keyClick(field, Qt::Key_Return);
    QTest::keyClick(field, Qt::Key_Escape);
    EXPECT_EQ(defaults, 1);
    EXPECT_EQ(cancels, 1);

    // A hidden default still answers Enter; marking another one moves the mark.
    button->hide();
    QTest::keyClick(field, Qt::Key_Enter);
    EXPECT_EQ(defaults, 2);
    // The Cancel button now holds both marks, and a window has one default at a time, so the first
    // button loses its own. Enter then raises the second button's Click: cancels goes to 2 and
    // defaults stays at 2.
    cancel->setDefault(true);
    EXPECT_FALSE(button->Default());
    QTest::keyClick(field, Qt::Key_Return);
    EXPECT_EQ(defaults, 2);
    EXPECT_EQ(cancels, 2);

    // Without marks the keys stay with the window's controls.
    cancel->setDefault(false);
    cancel->setCancel(false);
    QTest::keyClick(field, Qt::Key_Return);
    QTest::keyClick(field, Qt::Key_Escape);
    EXPECT_EQ(defaults, 2);
    EXPECT_EQ(cancels, 2);
}

// ---------------------------------------------------------------- saved settings

TEST_F(ButtonTest, MissingSettingsLoadAsANewButton) {
    // Only the caption is given; everything else has to come from the defaults.
    button->ReadProperties({{QStringLiteral("TX"), QStringLiteral("&esci")}});
    EXPECT_EQ(button->ButtonType(), 2);
    EXPECT_EQ(button->ColorScheme(), 1);
    EXPECT_TRUE(button->Enabled());
    EXPECT_TRUE(button->ShowFocusRect());
    // Compared as resolved colours, so the test doesn't mind whether the property holds the system
    // reference or the colour it stands for.
    EXPECT_EQ(vbColor(button->BackColor()), vbColor(static_cast<int32_t>(0x8000000Fu)));
    EXPECT_EQ(vbColor(button->ForeColor()), vbColor(static_cast<int32_t>(0x80000012u)));
    EXPECT_EQ(button->accessKey(), QChar('e'));
    EXPECT_EQ(at(button->surface(), 50, 15), vbColor(static_cast<int32_t>(0x8000000Fu)));
}

TEST_F(ButtonTest, SavedSettingsRoundTrip) {
    QFont font(QStringLiteral("Arial"));
    font.setPointSizeF(11.25);
    // BCOL and BackColor are two separate entries, with different values here so that a mix-up
    // would show. The font size of 11.25 checks that fractions survive the text form.
    const QVariantMap design{
        {QStringLiteral("BTYPE"), 3},         {QStringLiteral("TX"), QStringLiteral("&ok")},
        {QStringLiteral("ENAB"), false},      {QStringLiteral("FONT"), font.toString()},
        {QStringLiteral("COLTYPE"), 2},       {QStringLiteral("FOCUSR"), true},
        {QStringLiteral("BCOL"), 14215660},   {QStringLiteral("FCOL"), 0},
        {QStringLiteral("BackColor"), 12345}, {QStringLiteral("PictureAlign"), 2}};
    button->ReadProperties(design);
    EXPECT_EQ(button->ButtonType(), 3);
    EXPECT_FALSE(button->Enabled());
    EXPECT_EQ(button->font().pointSizeF(), 11.25);
    EXPECT_EQ(button->PictureAlign(), 2);

    // Each entry read must be written back unchanged. The saved map may hold more than that, so it
    // is walked by the keys of the design.
    const QVariantMap saved = button->WriteProperties();
    for (const QString& key : design.keys())
        EXPECT_EQ(saved.value(key), design.value(key)) << key.toStdString();
    // Pictures left out when none is set, "PictureResize" when false; the inside picture always.
    EXPECT_FALSE(saved.contains(QStringLiteral("ButtonUpImage")));
    EXPECT_FALSE(saved.contains(QStringLiteral("PictureResize")));
    EXPECT_TRUE(saved.contains(QStringLiteral("InsidePicture")));

    QPixmap up(20, 10);
    up.fill(Qt::blue);
    button->setButtonUpImage(up);
    // On the stack although it has a parent: it is destroyed at the end of the test, before host,
    // and takes itself off the parent's list of children.
    stMultiButton copy(host.get());
    copy.ReadProperties(button->WriteProperties());
    // Images in different formats never compare equal, so the original is first converted to the
    // format of the one read back.
    EXPECT_EQ(copy.ButtonUpImage().toImage(),
              up.toImage().convertToFormat(copy.ButtonUpImage().toImage().format()));
    EXPECT_EQ(copy.Caption(), QStringLiteral("&ok"));
}

TEST_F(ButtonTest, PictureModeTakesThePicturesSizeAndShape) {
    QImage up(40, 20, QImage::Format_RGB32);
    up.fill(Qt::green);
    for (int y = 0; y < 20; ++y)
        up.setPixel(0, y, qRgb(255, 0, 255)); // see-through column
    button->setButtonUpImage(QPixmap::fromImage(up));
    // Type 0 draws the picture itself: the button gives up its 100 by 30 for the picture's 40 by
    // 20, and the magenta column drops out of the mask, so column 0 is outside and column 1
    // inside.
    button->setButtonType(0);
    EXPECT_EQ(button->size(), QSize(40, 20));
    EXPECT_FALSE(button->mask().contains(QPoint(0, 5)));
    EXPECT_TRUE(button->mask().contains(QPoint(1, 5)));
    EXPECT_EQ(at(button->surface(), 20, 10), QColor(Qt::green));
}

// A layout with room gives a button its whole caption: a grid column with
// nothing else in it, or a row whose stretch takes the rest, no longer
// leaves it without width.
TEST(ButtonSize, NoLayoutHidesAButton) {
    const struct {
        const char* nome;
        // Puts the button into a layout of the window. The window owns the layout, so the loop can
        // ignore the returned pointer.
        std::function<QLayout*(QWidget&, stMultiButton&)> disponi;
    } casi[] = {
        {"grid column of its own",
         [](QWidget& w, stMultiButton& b) {
             auto* g = new QGridLayout(&w);
             // A line edit takes whatever width it can get, so the button is left with what it
             // claims for itself through its size hints.
             g->addWidget(new QLineEdit(&w), 0, 0);
             g->addWidget(&b, 0, 1);
             return g;
         }},
        {"row after a stretch",
         [](QWidget& w, stMultiButton& b) {
             auto* h = new QHBoxLayout(&w);
             h->addWidget(new QLineEdit(&w));
             h->addStretch();
             h->addWidget(&b);
             return h;
         }},
    };
    for (const auto& c : casi) {
        QWidget w;
        auto* b = new stMultiButton(&w);
        b->setCaption(QStringLiteral("ricerca clienti secondo filtri impostati"));
        c.disponi(w, *b);
        w.resize(900, 100);
        w.show();
        // The layout hands out the final sizes when the window is shown and its events are
        // handled; before that, width and height mean nothing.
        QApplication::processEvents();
        const QFontMetrics fm(b->font());
        // The full caption on one line is the least width accepted; 900 pixels of window leave
        // room for it beside the field.
        EXPECT_GE(b->width(), fm.horizontalAdvance(b->Caption())) << c.nome;
        EXPECT_GE(b->height(), fm.height()) << c.nome;
    }
}

} // namespace
} // namespace bn
