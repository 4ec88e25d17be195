#pragma once

#include "widgets/ButtonColors.h"

#include <QFont>
#include <QImage>
#include <QPixmap>
#include <QRectF>
#include <QRegion>
#include <QString>
#include <cstdint>

namespace bn {

// Paint states of a button.
namespace btnstate {
inline constexpr int Up = 0, Disabled = 1, Pressed = 2, DisabledAfterResize = 4;
}

// Everything one paint of a button depends on.
struct ButtonFace {
    int32_t type = 2;
    bool enabled = true;
    bool showFocusRect = true;
    bool focusCue = false;         // focused and ShowFocusRect
    bool displayAsDefault = false; // the window shows this button as its default one
    SchemeColors colors;
    QString caption;
    QFont font;
    QPixmap insidePicture;
    int32_t pictureAlign = 0;
    bool pictureResize = false;
    QPixmap upImage;
    QPixmap downImage;
    QPixmap disabledImage;
};

// The inside picture's element: it keeps its place and visibility between
// paints (an empty caption leaves it where it was).
struct InsidePictureBox {
    QRectF rect;
    bool visible = false;
    bool stretch = false;
};

// Paints one state onto the button's surface, whose size is the button's.
// Coordinates and colours follow the control's pixel drawing exactly; the
// caption is drawn with the face's font.
void PaintButtonSurface(QImage& surface, const ButtonFace& face, int state, InsidePictureBox& picture);

// The picture that picture mode shows in a state (the up picture stands in
// for a missing disabled one).
QPixmap pictureForState(const ButtonFace& face, int state);

// The window shape of a button type: the full rectangle less its clipped corners.
QRegion BuildShape(int32_t type, int width, int height);

// The see-through parts of a picture-mode button: magenta and transparent pixels.
QRegion pictureShape(const QPixmap& picture);

} // namespace bn
