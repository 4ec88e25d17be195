/*
 * Runs a caller's function when the focus leaves a field, by way of an event filter on that field.
 * The three functions differ only in how they set up a FieldExitFilter: whether the answer can
 * hold the focus, and whether moves made by the program count.
 */
#include "FieldExit.h"

#include <QEvent>
#include <QFocusEvent>
#include <QObject>
#include <QPointer>
#include <QWidget>

namespace bn {

namespace {

class FieldExitFilter : public QObject {
public:
    FieldExitFilter(QWidget* field, std::function<bool()> check, bool operatorOnly = false)
        : QObject(field), m_field(field), m_check(std::move(check)), m_operatorOnly(operatorOnly) {
        field->installEventFilter(this);
    }

    bool eventFilter(QObject* watched, QEvent* event) override {
        if (watched != m_field || event->type() != QEvent::FocusOut || m_running) return false;
        const Qt::FocusReason reason = static_cast<QFocusEvent*>(event)->reason();
        if (reason == Qt::ActiveWindowFocusReason || reason == Qt::PopupFocusReason) return false;
        // A plain setFocus() carries OtherFocusReason and so is left out here.
        if (m_operatorOnly && reason != Qt::MouseFocusReason && reason != Qt::TabFocusReason &&
            reason != Qt::BacktabFocusReason && reason != Qt::ShortcutFocusReason)
            return false;
        // Focus changes during the check come back into this filter and are ignored until it ends.
        m_running = true;
        // A local copy, because the filter is the field's child and dies with it: after the check,
        // members may be touched only if this pointer is still set.
        const QPointer<QWidget> field = m_field;
        const bool leave = m_check();
        // The handler may close the window, and the field with it.
        if (!field) return false;
        m_running = false;
        // A disabled or hidden field could not take the focus back.
        if (!leave && field->isEnabled() && field->isVisible()) field->setFocus(Qt::OtherFocusReason);
        return false;
    }

private:
    QWidget* m_field;
    std::function<bool()> m_check;
    bool m_operatorOnly = false;
    bool m_running = false;
};

} // namespace

void onFieldExit(QWidget* field, std::function<void()> handler) {
    onFieldCheck(field, [handler = std::move(handler)] {
        handler();
        return true;
    });
}

void onFieldCheck(QWidget* field, std::function<bool()> check) {
    if (field) new FieldExitFilter(field, std::move(check));
}

void onFieldLeftByOperator(QWidget* field, std::function<void()> handler) {
    if (field)
        new FieldExitFilter(
            field,
            [handler = std::move(handler)] {
                handler();
                return true;
            },
            true);
}

} // namespace bn
