#pragma once

#include <QColor>

#include <cstdint>

namespace bn {

// Colours are stored and passed as the run-time's Long colour &H00BBGGRR
// (red in the lowest byte). System colours (&H800000nn) map onto the
// application palette's matching role.
QColor vbColor(int32_t bgr);
// The Long colour of an RGB colour.
int32_t toVbColor(const QColor& color);
// RGB(r, g, b) of the run-time.
constexpr int32_t RGB(int r, int g, int b) { return (r & 0xFF) | ((g & 0xFF) << 8) | ((b & 0xFF) << 16); }

} // namespace bn
