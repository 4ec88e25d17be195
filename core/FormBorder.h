#pragma once

#include <QObject>
#include <QPointer>
#include <QWidget>
#include <cstdint>

class QAction;
class QMenu;

namespace bn {

// System-menu command numbers.
namespace sc {
inline constexpr int32_t SIZE = 61440, MOVE = 61456, MINIMIZE = 61472, MAXIMIZE = 61488, CLOSE = 61536,
                         RESTORE = 61728;
}

// Changes the frame of a window after it exists: title bar, buttons, sizing,
// tool-window look, task-bar entry, topmost order and the entries of its
// system menu; can let the user drag the window by its client area and open
// the system menu with a right click there. Changes stay when the object
// ends. Without a client every member does nothing.
//
// Here the frame is the window manager's business: each property maps onto
// the Qt window flag that asks the window manager for it (no title bar is a
// frameless window; a tool window, or one kept off the task bar, a Qt tool
// window). As on Windows, the caption buttons show only while
// both the title bar and the control box are there, and come back with
// them; MinButton, MaxButton and WhatsThisButton answer what was asked for.
// The system menu is a menu of the window's own (Ripristina, Sposta,
// Ridimensiona, Riduci a icona, Ingrandisci, Chiudi), shared by every
// CFormBorder of that window, whose entries carry the command numbers above
// and act on the window.
class CFormBorder : public QObject {
    Q_OBJECT
public:
    explicit CFormBorder(QObject* parent = nullptr);
    ~CFormBorder() override;

    bool AutoDrag() const { return m_autoDrag; }
    void setAutoDrag(bool value) { m_autoDrag = value; }
    bool AutoSysMenu() const { return m_autoSysMenu; }
    void setAutoSysMenu(bool value) { m_autoSysMenu = value; }

    // The managed window; a widget that is not a window is refused (hwnd
    // becomes null, the client stays as it was).
    QWidget* Client() const { return m_client; }
    void setClient(QWidget* form);
    QWidget* hwnd() const { return m_hwnd; }

    bool ControlBox() const;
    void setControlBox(bool value);
    bool MaxButton() const;
    void setMaxButton(bool value);
    bool MinButton() const;
    void setMinButton(bool value);
    bool Moveable() const;
    void setMoveable(bool value);
    bool Sizeable() const;
    void setSizeable(bool value);
    bool ShowInTaskbar() const;
    void setShowInTaskbar(bool value);
    bool Titlebar() const;
    void setTitlebar(bool value);
    bool ToolWindow() const;
    void setToolWindow(bool value);
    bool TopMost() const;
    void setTopMost(bool value);
    bool WhatsThisButton() const;
    void setWhatsThisButton(bool value);

    // Enables (state 0, identifier the command) or greys (identifier with
    // bit 0x8000 cleared) a system-menu entry.
    void EnableMenuItem(int32_t command, bool enabled);
    // Shows the window again with its new frame.
    void Redraw();
    // Removes an entry; Riduci a icona and Ingrandisci take their buttons
    // with them, Chiudi the separator above it.
    void RemoveMenuItem(int32_t command);
    // Opens the system menu at a point of the screen.
    void ShowSysMenu(int32_t x, int32_t y);

    // The window's system menu (created on first use), or null without a client.
    QMenu* sysMenu() const;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
    // Moves the window with the mouse, as a press on its title bar would.
    virtual void startMove();

private:
    QAction* findItem(int32_t command) const;
    struct Frame {
        Qt::WindowFlags buttons; // minimise, maximise and help, as asked for
        bool title = true;
        bool controlBox = true;
    };
    Frame frame() const;
    void applyFrame(const Frame& f);
    void setButton(Qt::WindowType button, bool on);
    void setFlags(Qt::WindowFlags flags);
    void applyTaskbarFlags();

    bool m_autoDrag = false;
    bool m_autoSysMenu = false;
    QPointer<QWidget> m_client;
    QPointer<QWidget> m_hwnd;
};

} // namespace bn
