/*
 * Turns Return, Enter and Escape in a window into clicks on its default and cancel buttons.
 * DialogKeys::of gives each window one object; the setters move a mark from button to button, and
 * update() then enables a shortcut only while its button exists.
 */
#include "widgets/DialogKeys.h"

#include "widgets/stMultiButton.h"

#include <QShortcut>
#include <QWidget>

namespace bn {

DialogKeys::DialogKeys(QWidget* window) : QObject(window) {
    setObjectName(QStringLiteral("DialogKeys"));
    auto make = [window, this](Qt::Key key) {
        auto* shortcut = new QShortcut(QKeySequence(key), window);
        shortcut->setContext(Qt::WindowShortcut);
        // Holding the key down clicks once, not repeatedly.
        shortcut->setAutoRepeat(false);
        shortcut->setEnabled(false);
        return shortcut;
    };
    m_return = make(Qt::Key_Return);
    m_enter = make(Qt::Key_Enter);
    m_escape = make(Qt::Key_Escape);
    auto clickDefault = [this] {
        if (m_default) m_default->click();
    };
    connect(m_return, &QShortcut::activated, this, clickDefault);
    connect(m_enter, &QShortcut::activated, this, clickDefault);
    connect(m_escape, &QShortcut::activated, this, [this] {
        if (m_cancel) m_cancel->click();
    });
}

DialogKeys* DialogKeys::of(QWidget* window) {
    if (auto* keys = window->findChild<DialogKeys*>(QString(), Qt::FindDirectChildrenOnly)) return keys;
    return new DialogKeys(window);
}

void DialogKeys::setDefaultButton(stMultiButton* button) {
    if (m_default == button) return;
    stMultiButton* previous = m_default;
    // The new holder is stored before the old button is told, so whatever setDefault(false) sets
    // off here already finds the mark moved.
    m_default = button;
    if (previous) previous->setDefault(false);
    // QPointers are cleared before destroyed is emitted, so update() sees null and frees the key.
    // A button marked a second time adds no second connection.
    if (button) connect(button, &QObject::destroyed, this, &DialogKeys::update, Qt::UniqueConnection);
    update();
}

void DialogKeys::setCancelButton(stMultiButton* button) {
    if (m_cancel == button) return;
    stMultiButton* previous = m_cancel;
    m_cancel = button;
    if (previous) previous->setCancel(false);
    if (button) connect(button, &QObject::destroyed, this, &DialogKeys::update, Qt::UniqueConnection);
    update();
}

// Keys without a marked button stay free for the window's other controls.
void DialogKeys::update() {
    m_return->setEnabled(!m_default.isNull());
    m_enter->setEnabled(!m_default.isNull());
    m_escape->setEnabled(!m_cancel.isNull());
}

} // namespace bn
