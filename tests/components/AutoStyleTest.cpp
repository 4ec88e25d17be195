/*
 * Checks a control that rescales the contents of its window whenever the window changes size. The
 * fixture builds a 400 x 200 window with several kinds of children, gives the control that design
 * size and shows the window. Each test then resizes the window and compares positions, fonts and
 * line ends with the design values multiplied by the new size over the design size. Two further
 * tests work without the fixture, on the saved settings and on a window that has no design size.
 */
#include "components/stilora/autoStyle.h"

#include <QComboBox>
#include <QFrame>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QSignalSpy>
#include <QTest>
#include <gtest/gtest.h>
#include <memory>

namespace bn {
namespace {

// A window of known design size 400 x 200 with a label, a button, a frame
// holding a field, a combo box and a line.
class AutoStyleTest : public testing::Test {
protected:
    // The children exist before the window is shown and resized, since a control added after a
    // rescaling is left where it is. The design size equals the starting size, so both factors
    // begin at 1.
    void SetUp() override {
        host = std::make_unique<QWidget>();
        host->resize(400, 200);
        label = new QLabel(QStringLiteral("Codice"), host.get());
        label->setGeometry(10, 20, 100, 30);
        QFont f = label->font();
        // A fixed size of 10 points gives round expectations, such as 12 at a factor of 1.2.
        f.setPointSizeF(10);
        label->setFont(f);
        button = new QPushButton(QStringLiteral("conferma"), host.get());
        button->setGeometry(300, 150, 90, 40);
        frame = new QFrame(host.get());
        frame->setGeometry(200, 20, 180, 100);
        field = new QLineEdit(frame);
        field->setGeometry(10, 10, 160, 30);
        combo = new QComboBox(host.get());
        // An editable combo box has a line edit inside it, which one of the tests needs.
        combo->setEditable(true);
        combo->setGeometry(10, 150, 120, 30);
        // A line has no geometry, only its four end properties, so a plain QObject can stand for
        // it.
        line = new QObject(host.get());
        line->setProperty("X1", 0);
        line->setProperty("Y1", 10);
        line->setProperty("X2", 100);
        line->setProperty("Y2", 10);
        style = new autoStyle(host.get());
        style->ReadProperties(
            {{QStringLiteral("getParentWidth"), 400}, {QStringLiteral("getParentHeight"), 200}});
        host->show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(host.get()));
    }

    static QList<int> lineOf(const QObject* o) {
        return {o->property("X1").toInt(), o->property("Y1").toInt(), o->property("X2").toInt(),
                o->property("Y2").toInt()};
    }

    // Owns everything: the pointers below are its children or grandchildren and die with it.
    std::unique_ptr<QWidget> host;
    QLabel* label = nullptr;
    QPushButton* button = nullptr;
    QFrame* frame = nullptr;
    QLineEdit* field = nullptr;
    QComboBox* combo = nullptr;
    QObject* line = nullptr;
    autoStyle* style = nullptr;
};

TEST_F(AutoStyleTest, TwiceAsWideDoublesLeftsAndWidthsOnly) {
    const double fontBefore = label->font().pointSizeF();
    host->resize(800, 200);
    EXPECT_EQ(label->geometry(), QRect(20, 20, 200, 30));
    EXPECT_EQ(button->geometry(), QRect(600, 150, 180, 40));
    EXPECT_EQ(frame->geometry(), QRect(400, 20, 360, 100));
    // The field's place is relative to the frame, so each level is multiplied once: left 10
    // becomes 20 and width 160 becomes 320.
    EXPECT_EQ(field->geometry(), QRect(20, 10, 320, 30)); // inside its frame
    EXPECT_EQ(label->font().pointSizeF(), fontBefore);    // the smaller factor is 1
}

TEST_F(AutoStyleTest, FontsFollowTheSmallerFactor) {
    host->resize(600, 240); // 1.5 x 1.2
    EXPECT_DOUBLE_EQ(label->font().pointSizeF(), 12);
    // The smaller factor is back at 1, so the font returns to 10 even though the height has
    // doubled.
    host->resize(400, 400); // 1 x 2
    EXPECT_DOUBLE_EQ(label->font().pointSizeF(), 10);
}

TEST_F(AutoStyleTest, ALineScalesItsEnds) {
    host->resize(800, 600); // 2 x 3
    // Horizontal ends follow the width and vertical ends the height: 100 x 2 = 200 and 10 x 3 =
    // 30.
    EXPECT_EQ(lineOf(line), QList<int>({0, 30, 200, 30}));
}

TEST_F(AutoStyleTest, EveryRescalingStartsFromTheDesignValues) {
    const QRect label0 = label->geometry(), field0 = field->geometry();
    const QList<int> line0 = lineOf(line);
    // Sizes with uneven factors, such as 537 / 400 = 1.3425, force rounding at each step. Scaling
    // from the current geometry would pile up those errors, and the return to 400 x 200 would miss
    // the first values.
    for (const QSize& s : {QSize(537, 233), QSize(401, 199), QSize(1024, 298), QSize(333, 171)})
        host->resize(s);
    host->resize(400, 200);
    EXPECT_EQ(label->geometry(), label0);
    EXPECT_EQ(field->geometry(), field0);
    EXPECT_EQ(lineOf(line), line0);
    EXPECT_DOUBLE_EQ(label->font().pointSizeF(), 10);
}

TEST_F(AutoStyleTest, RaisesItsFactorsAfterEachRescaling) {
    QList<std::pair<double, double>> factors;
    // The signal passes its factors by reference, so the lambda copies them into the list. They
    // are 600 / 400 = 1.5 and 100 / 200 = 0.5.
    QObject::connect(style, &autoStyle::AfterResised, [&](double& x, double& y) { factors.append({x, y}); });
    host->resize(600, 100);
    ASSERT_EQ(factors.size(), 1);
    EXPECT_DOUBLE_EQ(factors[0].first, 1.5);
    EXPECT_DOUBLE_EQ(factors[0].second, 0.5);
}

TEST_F(AutoStyleTest, SwitchedOffNothingMoves) {
    QSignalSpy resized(style, &autoStyle::AfterResised);
    style->setResizeEnabled(false);
    EXPECT_FALSE(style->ResizeEnabled());
    host->resize(800, 400);
    EXPECT_EQ(label->geometry(), QRect(10, 20, 100, 30));
    EXPECT_EQ(resized.count(), 0);
    style->setResizeEnabled(true);
    // One pixel taller than before, because resizing to the present size would send no resize
    // event. The left is 20 again, so scaling resumes from the design and not from the size at
    // which it was switched on.
    host->resize(800, 401);
    EXPECT_EQ(label->geometry().left(), 20);
    EXPECT_EQ(resized.count(), 1);
}

TEST_F(AutoStyleTest, CompoundWidgetsKeepTheirInsideAndLateControlsStay) {
    host->resize(800, 400);
    EXPECT_EQ(combo->geometry(), QRect(20, 300, 240, 60));
    // The combo's own field is laid out by the combo, not scaled by us.
    ASSERT_NE(combo->lineEdit(), nullptr);
    EXPECT_TRUE(combo->lineEdit()->property("Tag").toString().isEmpty());

    auto* late = new QLabel(host.get());
    late->setGeometry(5, 5, 50, 20);
    // Halving the window would move the late label if it were scaled; it stays, while the first
    // label returns to its design place.
    host->resize(400, 200);
    EXPECT_EQ(late->geometry(), QRect(5, 5, 50, 20));
    EXPECT_EQ(label->geometry(), QRect(10, 20, 100, 30));
}

TEST_F(AutoStyleTest, TheControlHidesItself) {
    EXPECT_TRUE(style->isHidden());
    EXPECT_EQ(style->host(), host.get());
}

TEST(AutoStyle, SavedSettings) {
    QWidget host;
    // Declared after the host and so destroyed before it; in the other order the host would delete
    // a stack object as its child.
    autoStyle style(&host);
    style.ReadProperties({});
    // Without saved settings both sizes are 0, held as 32-bit integers, and resizing is on.
    EXPECT_EQ(style.getParentWidth(), QVariant::fromValue<int32_t>(0));
    EXPECT_EQ(style.getParentHeight(), QVariant::fromValue<int32_t>(0));
    EXPECT_TRUE(style.ResizeEnabled());

    style.ReadProperties({{QStringLiteral("getParentWidth"), 716},
                          {QStringLiteral("getParentHeight"), 517},
                          {QStringLiteral("ResizeEnabled"), false}});
    style.setParentWidth(5); // has no effect
    EXPECT_EQ(style.getParentWidth().toInt(), 716);
    EXPECT_EQ(style.getParentHeight().toInt(), 517);
    // What was read must come out under the same names, unchanged by the setter above.
    const QVariantMap saved = style.WriteProperties();
    EXPECT_EQ(saved.value(QStringLiteral("getParentWidth")).toInt(), 716);
    EXPECT_EQ(saved.value(QStringLiteral("getParentHeight")).toInt(), 517);
    EXPECT_EQ(saved.value(QStringLiteral("ResizeEnabled")).toBool(), false);

    host.resize(583, 366);
    // Takes the host's present size as the design size, replacing the 716 x 517 that was read.
    style.recordDesignSize();
    EXPECT_EQ(style.getParentWidth().toInt(), 583);
    EXPECT_EQ(style.getParentHeight().toInt(), 366);
}

TEST(AutoStyle, AWindowWithoutADesignSizeIsLeftAlone) {
    QWidget host;
    host.resize(300, 100);
    auto* label = new QLabel(&host);
    label->setGeometry(10, 10, 50, 20);
    auto* style = new autoStyle(&host);
    // With no design size there is nothing to divide by, so neither the label moves nor the signal
    // is raised.
    QSignalSpy resized(style, &autoStyle::AfterResised);
    host.show();
    host.resize(600, 200);
    EXPECT_EQ(label->geometry(), QRect(10, 10, 50, 20));
    EXPECT_EQ(resized.count(), 0);
}

} // namespace
} // namespace bn
