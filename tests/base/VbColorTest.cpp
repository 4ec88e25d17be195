/*
 * Checks the conversion between 32-bit colour numbers and QColor in both directions, and the
 * numbers with the high bit set that stand for system colours. The fixture swaps the application
 * palette for one made of known colours and puts the old one back after the test.
 */
#include "base/VbColor.h"

#include <QGuiApplication>
#include <QPalette>

#include <gtest/gtest.h>

namespace bn {
namespace {

TEST(VbColor, LongColoursHoldRedInTheLowByte) {
    EXPECT_EQ(vbColor(RGB(255, 0, 0)), QColor(255, 0, 0));
    // The low byte 0x40 is red, 0x80 green and 0xFF blue; a conversion that swapped the ends would
    // still pass with white or black.
    EXPECT_EQ(vbColor(0x00FF8040), QColor(0x40, 0x80, 0xFF));
    EXPECT_EQ(toVbColor(QColor(0x40, 0x80, 0xFF)), 0x00FF8040);
    EXPECT_EQ(toVbColor(QColor(Qt::white)), 0x00FFFFFF);
    EXPECT_EQ(RGB(255, 64, 64), 0x004040FF);
    for (int32_t bgr : {0, 0x00FFFFFF, 0x00123456, 0x000000FF}) {
        SCOPED_TRACE(bgr);
        EXPECT_EQ(toVbColor(vbColor(bgr)), bgr);
    }
}

// A palette of distinct colours shows which role each system colour reads.
class VbSystemColor : public testing::Test {
protected:
    void SetUp() override {
        m_saved = QGuiApplication::palette();
        QPalette p;
        const QPalette::ColorRole roles[] = {QPalette::Base,      QPalette::Text,      QPalette::Window,
                                             QPalette::ButtonText, QPalette::Highlight, QPalette::HighlightedText};
        int n = 1;
        for (QPalette::ColorRole r : roles) {
            // With n from 1 to 6 the largest component is 180, so no two roles share a colour and
            // none leaves the 0 to 255 range.
            p.setColor(r, QColor(n * 10, n * 20, n * 30));
            ++n;
        }
        QGuiApplication::setPalette(p);
    }
    void TearDown() override { QGuiApplication::setPalette(m_saved); }

    QPalette m_saved;
};

TEST_F(VbSystemColor, MapsOntoTheApplicationPalette) {
    // The palette belongs to QGuiApplication, so the test stops here under a plain
    // QCoreApplication.
    ASSERT_NE(qobject_cast<QGuiApplication*>(QCoreApplication::instance()), nullptr);
    const struct {
        uint32_t vb;
        QPalette::ColorRole role;
    } cases[] = {
        {0x80000005, QPalette::Base},      {0x80000008, QPalette::Text},
        {0x8000000F, QPalette::Window},    {0x80000012, QPalette::ButtonText},
        {0x8000000D, QPalette::Highlight}, {0x8000000E, QPalette::HighlightedText},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.vb);
        EXPECT_EQ(vbColor(static_cast<int32_t>(c.vb)), QGuiApplication::palette().color(c.role));
    }
    // colours without a palette role keep the standard Windows ones
    EXPECT_EQ(vbColor(static_cast<int32_t>(0x80000002)), QColor(153, 180, 209));
    EXPECT_EQ(vbColor(static_cast<int32_t>(0x80000019)), QColor(Qt::black));
}

} // namespace
} // namespace bn
