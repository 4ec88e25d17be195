#include "core/ui/WindowHelpers.h"

#include <QWidget>

namespace bn {

int32_t SempreInPrimoPiano(QWidget* window, bool onTop) {
    if (!window) return 0;
    QWidget* top = window->window();
    const bool already = top->windowFlags().testFlag(Qt::WindowStaysOnTopHint);
    if (already != onTop) {
        // Changing a window's flags hides it; it comes back where it was.
        const bool visible = top->isVisible();
        const QRect geometry = top->geometry();
        top->setWindowFlag(Qt::WindowStaysOnTopHint, onTop);
        if (visible) {
            top->setGeometry(geometry);
            top->show();
        }
    }
    if (onTop) {
        if (top->isVisible()) top->raise();
        return 1;
    }
    return 0;
}

} // namespace bn
