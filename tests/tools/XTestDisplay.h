#pragma once

#include <QByteArray>
#include <QList>
#include <QRect>

namespace bn::test {

// A connection of the tests to an X server, to find windows and to press the
// mouse through the XTest extension as a user would.
class XTestDisplay {
public:
    explicit XTestDisplay(const QByteArray& name);
    ~XTestDisplay();
    XTestDisplay(const XTestDisplay&) = delete;
    XTestDisplay& operator=(const XTestDisplay&) = delete;

    bool isOpen() const { return m_display != nullptr; }
    // The mapped top-level windows, in screen coordinates.
    QList<QRect> topLevelWindows() const;
    // Moves the pointer there and clicks the left button.
    void click(int x, int y);
    // Presses and releases the key of an X key symbol (XK_Return ...), for
    // the window that holds the focus.
    void pressKey(unsigned long keysym);

private:
    void* m_display = nullptr;
};

} // namespace bn::test
