#include "base/VbColor.h"

#include <QGuiApplication>
#include <QPalette>

#include <array>
#include <optional>

namespace bn {
namespace {

constexpr uint32_t SystemColorFlag = 0x80000000u;

struct SystemColor {
    int index; // the Windows COLOR_ index
    std::optional<QPalette::ColorRole> role;
    QPalette::ColorGroup group;
    QRgb fallback; // the standard Windows colour when no application is running
};

constexpr QPalette::ColorGroup Active = QPalette::Active;

const std::array<SystemColor, 30> systemColors = {{
    {0, std::nullopt, Active, qRgb(200, 200, 200)},                  // scroll bar
    {1, std::nullopt, Active, qRgb(0, 0, 0)},                        // desktop
    {2, std::nullopt, Active, qRgb(153, 180, 209)},                  // active caption
    {3, std::nullopt, Active, qRgb(191, 205, 219)},                  // inactive caption
    {4, QPalette::Window, Active, qRgb(240, 240, 240)},              // menu
    {5, QPalette::Base, Active, qRgb(255, 255, 255)},                // window background
    {6, std::nullopt, Active, qRgb(100, 100, 100)},                  // window frame
    {7, QPalette::WindowText, Active, qRgb(0, 0, 0)},                // menu text
    {8, QPalette::Text, Active, qRgb(0, 0, 0)},                      // window text
    {9, std::nullopt, Active, qRgb(0, 0, 0)},                        // caption text
    {10, std::nullopt, Active, qRgb(180, 180, 180)},                 // active border
    {11, std::nullopt, Active, qRgb(244, 247, 252)},                 // inactive border
    {12, QPalette::Dark, Active, qRgb(171, 171, 171)},               // application workspace
    {13, QPalette::Highlight, Active, qRgb(0, 120, 215)},            // highlight
    {14, QPalette::HighlightedText, Active, qRgb(255, 255, 255)},    // highlight text
    {15, QPalette::Window, Active, qRgb(240, 240, 240)},             // button face
    {16, QPalette::Dark, Active, qRgb(160, 160, 160)},               // button shadow
    {17, QPalette::Text, QPalette::Disabled, qRgb(109, 109, 109)},   // grey text
    {18, QPalette::ButtonText, Active, qRgb(0, 0, 0)},               // button text
    {19, std::nullopt, Active, qRgb(0, 0, 0)},                       // inactive caption text
    {20, QPalette::Light, Active, qRgb(255, 255, 255)},              // button highlight
    {21, QPalette::Shadow, Active, qRgb(105, 105, 105)},             // 3D dark shadow
    {22, QPalette::Midlight, Active, qRgb(227, 227, 227)},           // 3D light
    {23, QPalette::ToolTipText, Active, qRgb(0, 0, 0)},              // tooltip text
    {24, QPalette::ToolTipBase, Active, qRgb(255, 255, 225)},        // tooltip background
    {26, QPalette::Link, Active, qRgb(0, 102, 204)},                 // hot-track
    {27, std::nullopt, Active, qRgb(185, 209, 234)},                 // active caption gradient
    {28, std::nullopt, Active, qRgb(215, 228, 242)},                 // inactive caption gradient
    {29, QPalette::Highlight, Active, qRgb(51, 153, 255)},           // menu highlight
    {30, QPalette::Window, Active, qRgb(240, 240, 240)},             // menu bar
}};

QColor systemColor(int index) {
    for (const SystemColor& c : systemColors) {
        if (c.index != index)
            continue;
        if (c.role && qobject_cast<QGuiApplication*>(QCoreApplication::instance()))
            return QGuiApplication::palette().color(c.group, *c.role);
        return QColor(c.fallback);
    }
    return QColor(Qt::black); // an index Windows does not define reads as black
}

} // namespace

QColor vbColor(int32_t bgr) {
    const auto value = static_cast<uint32_t>(bgr);
    if (value & SystemColorFlag)
        return systemColor(static_cast<int>(value & 0xFFu));
    return QColor(static_cast<int>(value & 0xFFu), static_cast<int>((value >> 8) & 0xFFu),
                  static_cast<int>((value >> 16) & 0xFFu));
}

int32_t toVbColor(const QColor& color) {
    const QColor rgb = color.toRgb();
    return RGB(rgb.red(), rgb.green(), rgb.blue());
}

} // namespace bn
