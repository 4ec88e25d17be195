/*
 * Enlarges a window of fixed positions until its texts fit. AdattaAiTesti() notes the design
 * rectangles, then tries growing factors, each time placing the controls with scalato() and asking
 * titoloIntero() and testoIntero() whether the title and captions are whole. Fonts are left alone,
 * so the larger boxes really gain room.
 */
#include "tools/common/AdattaFinestra.h"

#include "widgets/stMultiButton.h"

#include <QAbstractSpinBox>
#include <QApplication>
#include <QCheckBox>
#include <QFontMetrics>
#include <QGuiApplication>
#include <QLabel>
#include <QPushButton>
#include <QScreen>
#include <QStyle>
#include <QWidget>

#include <algorithm>
#include <utility>
#include <vector>

namespace bn::manutenzione {
namespace {

// Whether the control's caption is whole at its present size.
bool testoIntero(const QWidget& w) {
    if (auto* l = qobject_cast<const QLabel*>(&w)) {
        if (l->text().isEmpty()) return true;
        // A wrapping label is judged by the height it needs at its present width, a single-line
        // one by width alone.
        return l->wordWrap() ? l->heightForWidth(l->width()) <= l->height()
                             : l->sizeHint().width() <= l->width();
    }
    if (auto* c = qobject_cast<const QCheckBox*>(&w)) return c->text().isEmpty() || c->sizeHint().width() <= c->width();
    if (auto* s = qobject_cast<const QAbstractSpinBox*>(&w)) return s->sizeHint().width() <= s->width();
    if (auto* b = qobject_cast<const QPushButton*>(&w)) {
        const int cornice = b->style()->pixelMetric(QStyle::PM_DefaultFrameWidth, nullptr, b);
        // Measured from text and frame, since sizeHint() also counts the style's margins and would
        // ask for a larger factor.
        return b->fontMetrics().horizontalAdvance(b->text()) + 2 * cornice <= b->width();
    }
    if (auto* b = qobject_cast<const stMultiButton*>(&w)) {
        // The button breaks its caption into lines 6 pixels narrower than itself.
        const QRect r = QFontMetrics(b->font()).boundingRect(QRect(0, 0, b->width() - 6, 10000),
                                                              Qt::TextWordWrap, b->Caption());
        // Width is tested too, because a single word longer than the line cannot be wrapped at a
        // space. The 10000 above merely leaves the height free.
        return r.width() <= b->width() - 6 && r.height() <= b->height();
    }
    // Controls of other kinds, such as line edits, count as whole and never force a larger factor.
    return true;
}

// The window manager draws the title in its own font, usually a bold one
// of the desktop's size, with a little room at both ends and its buttons.
bool titoloIntero(const QWidget& window) {
    if (window.windowTitle().isEmpty()) return true;
    QFont f = QApplication::font("QMdiSubWindowTitleBar");
    f.setBold(true);
    // Room for three buttons, each one and a half font heights wide: a height of 16 gives 3 * 16 *
    // 3 / 2 = 72 pixels.
    const int pulsanti = window.windowFlags().testFlag(Qt::WindowCloseButtonHint) ||
                                 !window.windowFlags().testFlag(Qt::CustomizeWindowHint)
                             ? 3 * QFontMetrics(f).height() * 3 / 2
                             : 0;
    return QFontMetrics(f).horizontalAdvance(window.windowTitle()) + 2 * QFontMetrics(f).height() + pulsanti <=
           window.width();
}

// Rounds the edges instead of the size, so that controls that touch still touch. At 1.1, left 3
// and width 4 give edges 3 and 8, and a neighbour starting at 7 also moves to 8; a rounded width
// of 4 would leave a gap. The - 1 is there because QRect counts its bottom right corner as inside.
QRect scalato(const QRect& r, double f) {
    const auto n = [f](int v) { return static_cast<int>(v * f + 0.5); };
    return QRect(QPoint(n(r.left()), n(r.top())), QPoint(n(r.left() + r.width()) - 1, n(r.top() + r.height()) - 1));
}

} // namespace

void AdattaAiTesti(QWidget& window) {
    std::vector<std::pair<QWidget*, QRect>> disegno;
    // Every factor is applied to these first rectangles; scaling the current ones would multiply
    // the factors and pile up rounding.
    for (QWidget* w : window.findChildren<QWidget*>(Qt::FindDirectChildrenOnly)) disegno.emplace_back(w, w->geometry());
    const QSize base = window.size();
    double massimo = 4.0;
    if (const QScreen* schermo = window.screen() ? window.screen() : QGuiApplication::primaryScreen()) {
        // Room for the title bar and the frame the window manager adds.
        const QSize libero = schermo->availableGeometry().size() - QSize(16, 48);
        // The tighter side wins: a 400 x 200 window with 1008 x 720 free may grow to 2.52, not 3.6
        // or 4.
        massimo = std::min({massimo, double(libero.width()) / std::max(1, base.width()),
                            double(libero.height()) / std::max(1, base.height())});
    }
    double fattore = 1.0;
    for (;; fattore += 0.02) {
        // Cuts the last step to the limit. With a limit below 1, on a screen smaller than the
        // design, the factor stays 1.0 and the loop ends at the first round.
        if (fattore > massimo) fattore = std::max(1.0, massimo);
        for (const auto& [w, r] : disegno) w->setGeometry(scalato(r, fattore));
        window.setFixedSize(scalato(QRect(QPoint(0, 0), base), fattore).size());
        if (fattore >= massimo) break;
        if (titoloIntero(window) &&
            std::all_of(disegno.begin(), disegno.end(), [](const auto& d) { return testoIntero(*d.first); }))
            break;
    }
}

} // namespace bn::manutenzione
