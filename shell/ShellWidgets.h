#pragma once

#include <QFont>
#include <QRect>
#include <QString>
#include <cstdint>

class QWidget;

namespace bn {

class stMultiButton;

// Small helpers the shell's windows share.

// Design positions are in twips; 15 twips make a pixel.
constexpr int twipsToPixels(int twips) {
    return (twips + 7) / 15;
}
inline QRect twipsRect(int left, int top, int width, int height) {
    return QRect(twipsToPixels(left), twipsToPixels(top), twipsToPixels(width), twipsToPixels(height));
}

// A font of the given family and point size.
QFont shellFont(const QString& family, double pointSize, bool bold = false);

// The design of a button of the windows here: type, colour scheme, font,
// face and caption colours (run-time Long colours), focus rectangle.
void impostaBottone(stMultiButton& button, int32_t buttonType, int32_t colorScheme, const QFont& font,
                    int32_t backColor, int32_t foreColor, bool focusRect = true);

// A notice of the message-box object (OK only); the plain box before the
// message-box object exists.
void avviso(const QString& text, const QString& title = QString());

} // namespace bn
