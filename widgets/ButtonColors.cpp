/*
 * Does the colour arithmetic and caption parsing a button needs before it is painted. Colours are
 * Long values with red in the low byte. System references are resolved to concrete colours before
 * they go into a SchemeColors, while scheme 2 derives its shades from the caller's face colour
 * through ShiftColor. Nothing is kept between calls, so the functions can be called in any order.
 */
#include "widgets/ButtonColors.h"

#include "base/VbColor.h"

#include <algorithm>

namespace bn {
namespace {

// Windows system colour indexes.
constexpr int32_t sysRef(int index) {
    return static_cast<int32_t>(0x80000000u | static_cast<uint32_t>(index));
}
constexpr int ButtonFace = 15, ButtonShadow = 16, ButtonText = 18, ButtonHighlight = 20, DarkShadow3D = 21,
              Light3D = 22;

int32_t resolved(int index) {
    return toVbColor(vbColor(sysRef(index)));
}

} // namespace

int32_t ShiftColor(int32_t color, int32_t offset, bool proportional) {
    // The low byte is taken as it stands; the higher parts come from signed
    // divisions that truncate toward zero.
    int32_t red = color & 0xFF;
    int32_t green = (color / 256) % 256;
    int32_t blue = (color / 65536) % 256;
    red += offset;
    green += offset;
    // Blue 96 with offset 48 moves by 96 * 48 / 192 = 24 in the proportional form. The division
    // truncates toward zero, so blue 255 with offset -24 moves by -31.
    blue += proportional ? (blue * offset) / 192 : offset;
    red = std::clamp(red, 0, 255);
    green = std::clamp(green, 0, 255);
    blue = std::clamp(blue, 0, 255);
    return RGB(red, green, blue);
}

SchemeColors LoadSchemeColors(int32_t scheme, int32_t backColor, int32_t foreColor) {
    SchemeColors c;
    switch (scheme) {
    case 2:
        c.face = backColor;
        c.light = ShiftColor(backColor, 31);
        c.highlight = ShiftColor(backColor, 47);
        c.shadow = ShiftColor(backColor, -64);
        c.darkShadow = ShiftColor(backColor, -192);
        c.text = foreColor;
        break;
    case 3:
        c.face = 0xC0C0C0;
        c.light = 0xDFDFDF;
        c.highlight = 0xFFFFFF;
        c.shadow = 0x808080;
        c.darkShadow = 0;
        c.text = 0;
        break;
    default:
        c.face = resolved(ButtonFace);
        c.light = resolved(Light3D);
        c.highlight = resolved(ButtonHighlight);
        c.shadow = resolved(ButtonShadow);
        c.darkShadow = resolved(DarkShadow3D);
        c.text = resolved(ButtonText);
        break;
    }
    return c;
}

QChar accessKeyOf(const QString& caption) {
    if (caption.size() < 2) return {};
    qsizetype pos = caption.indexOf(QLatin1Char('&'));
    if (pos < 0 || pos == caption.size() - 1) return {};
    if (caption.at(pos + 1) != QLatin1Char('&')) return caption.at(pos + 1).toLower();
    // A doubled ampersand: only the next one is examined.
    pos = caption.indexOf(QLatin1Char('&'), pos + 2);
    // For "A&&B&C" the search above restarts at 1 + 2 = 3, finds the ampersand at 4 and the result
    // is 'c'. A second doubled ampersand ends the search with a null QChar.
    if (pos < 0 || pos == caption.size() - 1 || caption.at(pos + 1) == QLatin1Char('&')) return {};
    return caption.at(pos + 1).toLower();
}

} // namespace bn
