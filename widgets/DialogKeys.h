#pragma once

#include <QObject>
#include <QPointer>

class QShortcut;
class QWidget;

namespace bn {

class stMultiButton;

// The Enter and Escape keys of one window: they click the buttons the window
// marks as its default and cancel buttons. Lives as a child of the window;
// its keys are active only while a button holds the mark.
class DialogKeys : public QObject {
    Q_OBJECT
public:
    // The window's keys, created on first use.
    static DialogKeys* of(QWidget* window);

    stMultiButton* defaultButton() const { return m_default; }
    stMultiButton* cancelButton() const { return m_cancel; }
    void setDefaultButton(stMultiButton* button);
    void setCancelButton(stMultiButton* button);

private:
    explicit DialogKeys(QWidget* window);
    void update();

    QPointer<stMultiButton> m_default;
    QPointer<stMultiButton> m_cancel;
    QShortcut* m_return = nullptr;
    QShortcut* m_enter = nullptr;
    QShortcut* m_escape = nullptr;
};

} // namespace bn
