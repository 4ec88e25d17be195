#pragma once

#include <QChar>
#include <QString>
#include <cstdint>

namespace bn {

// The six colours a button is drawn with, as Long colours (&H00BBGGRR).
struct SchemeColors {
    int32_t face = 0;       // F
    int32_t light = 0;      // L
    int32_t highlight = 0;  // Hi
    int32_t shadow = 0;     // S
    int32_t darkShadow = 0; // D
    int32_t text = 0;       // T
};

// Moves each part of a colour by an offset, clamped to 0..255. The
// proportional form scales the blue offset by blue / 192 (red and green still
// move by the plain offset). A colour with the high bit set keeps its low byte
// as red while green and blue come out negative, which is how a system-colour
// reference behaves here.
int32_t ShiftColor(int32_t color, int32_t offset, bool proportional = false);

// Scheme 2 derives the colours from the face and caption colours, 3 is fixed
// greys, anything else takes the current system colours.
SchemeColors LoadSchemeColors(int32_t scheme, int32_t backColor, int32_t foreColor);

// The access key of a caption ("&nuovo" -> 'n'), or a null QChar when it has none.
QChar accessKeyOf(const QString& caption);

} // namespace bn
