/*
 * Finds windows and fakes mouse and key input over one Xlib connection, opened by the constructor
 * and closed by the destructor. If the connection could not be opened, the input methods do
 * nothing and the window list is empty. Input is only flushed to the server, so a caller must wait
 * for its effect itself.
 */
#include "tests/tools/XTestDisplay.h"

#include <X11/Xlib.h>
#include <X11/extensions/XTest.h>

namespace bn::test {
namespace {

Display* dpy(void* d) {
    return static_cast<Display*>(d);
}

} // namespace

XTestDisplay::XTestDisplay(const QByteArray& name) : m_display(XOpenDisplay(name.constData())) {}

XTestDisplay::~XTestDisplay() {
    if (m_display) XCloseDisplay(dpy(m_display));
}

QList<QRect> XTestDisplay::topLevelWindows() const {
    QList<QRect> out;
    if (!m_display) return out;
    Display* d = dpy(m_display);
    Window root = DefaultRootWindow(d), rootOut = 0, parent = 0;
    Window* children = nullptr;
    unsigned count = 0;
    if (!XQueryTree(d, root, &rootOut, &parent, &children, &count)) return out;
    // XQueryTree lists the children from the bottom of the stack to the top, and the result keeps
    // that order.
    for (unsigned i = 0; i < count; ++i) {
        XWindowAttributes a;
        if (XGetWindowAttributes(d, children[i], &a) && a.map_state == IsViewable)
            out.append(QRect(a.x, a.y, a.width, a.height));
    }
    if (children) XFree(children);
    return out;
}

void XTestDisplay::click(int x, int y) {
    if (!m_display) return;
    Display* d = dpy(m_display);
    XTestFakeMotionEvent(d, -1, x, y, CurrentTime);
    XTestFakeButtonEvent(d, 1, True, CurrentTime);
    XTestFakeButtonEvent(d, 1, False, CurrentTime);
    XFlush(d);
}

void XTestDisplay::pressKey(unsigned long keysym) {
    if (!m_display) return;
    Display* d = dpy(m_display);
    const KeyCode code = XKeysymToKeycode(d, static_cast<KeySym>(keysym));
    // A symbol missing from the server's layout has no key code, so nothing is sent.
    if (code == 0) return;
    XTestFakeKeyEvent(d, code, True, CurrentTime);
    XTestFakeKeyEvent(d, code, False, CurrentTime);
    XFlush(d);
}

} // namespace bn::test
