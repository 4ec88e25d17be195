/*
 * Restyles an existing window by turning each property into Qt window flags, size limits or a
 * change to its system menu. The title bar and button setters read the wanted state with frame(),
 * alter one part and hand it to applyFrame(), which works out the flags for setFlags(). The wanted
 * state, the tool-window marks and the menu are kept on the window itself, as dynamic properties
 * and a named child, so several border objects can share them and they outlast each object. An
 * event filter on the window serves dragging and the right-click menu.
 */
#include "core/FormBorder.h"

#include "widgets/WindowHelpers.h"

#include <QAction>
#include <QMenu>
#include <QMouseEvent>
#include <QWidget>
#include <QWindow>

namespace bn {
namespace {

constexpr const char* kMenuName = "bnSysMenu";
constexpr const char* kToolWindow = "bnToolWindow";
constexpr const char* kHiddenFromTaskbar = "bnHiddenFromTaskbar";
constexpr const char* kFrameButtons = "bnFrameButtons";
constexpr const char* kFrameTitle = "bnFrameTitle";
constexpr const char* kFrameControlBox = "bnFrameControlBox";
// Each command number in sc has this bit set, so clearing it marks an entry as greyed while still
// telling which command it is: MOVE 61456 becomes 28688.
constexpr int32_t kGreyedBit = 0x8000;
constexpr Qt::WindowFlags kCaptionButtons =
    Qt::WindowMinimizeButtonHint | Qt::WindowMaximizeButtonHint | Qt::WindowContextHelpButtonHint;

// What an entry of the system menu does to its window.
void runCommand(QWidget* window, int32_t command) {
    if (!window) return;
    switch (command) {
    case sc::RESTORE:
        window->showNormal();
        break;
    case sc::MOVE:
        if (QWindow* handle = window->windowHandle()) handle->startSystemMove();
        break;
    case sc::SIZE:
        if (QWindow* handle = window->windowHandle())
            handle->startSystemResize(Qt::BottomEdge | Qt::RightEdge);
        break;
    case sc::MINIMIZE:
        window->showMinimized();
        break;
    case sc::MAXIMIZE:
        window->showMaximized();
        break;
    case sc::CLOSE:
        window->close();
        break;
    default:
        break;
    }
}

QMenu* createMenu(QWidget* window) {
    auto* menu = new QMenu(window);
    menu->setObjectName(QString::fromLatin1(kMenuName));
    const std::pair<int32_t, const char*> entries[] = {
        {sc::RESTORE, "Ripristina"},      {sc::MOVE, "Sposta"},          {sc::SIZE, "Ridimensiona"},
        {sc::MINIMIZE, "Riduci a icona"}, {sc::MAXIMIZE, "Ingrandisci"}, {sc::CLOSE, "Chiudi"}};
    // The actions hold the window through a guarded pointer and no border object at all, so the
    // menu goes on working after the CFormBorder that created it is gone.
    QPointer<QWidget> target(window);
    for (const auto& [command, caption] : entries) {
        if (command == sc::CLOSE) menu->addSeparator();
        QAction* action = menu->addAction(QString::fromUtf8(caption));
        action->setData(command);
        const int32_t cmd = command;
        QObject::connect(action, &QAction::triggered, menu, [target, cmd] { runCommand(target, cmd); });
    }
    return menu;
}

} // namespace

CFormBorder::CFormBorder(QObject* parent) : QObject(parent) {}

CFormBorder::~CFormBorder() {
    if (m_hwnd) m_hwnd->removeEventFilter(this);
}

void CFormBorder::setClient(QWidget* form) {
    if (!form || !form->isWindow()) {
        if (m_hwnd) m_hwnd->removeEventFilter(this);
        m_hwnd = nullptr;
        return;
    }
    // The old window has to lose the filter before m_hwnd changes, as afterwards nothing here
    // knows that window any more.
    if (m_hwnd) m_hwnd->removeEventFilter(this);
    m_client = form;
    m_hwnd = form;
    m_hwnd->installEventFilter(this);
}

// Looks the menu up by object name among the window's direct children, so a second border object
// gets the first one's menu, with its greyed and removed entries, instead of a fresh one.
QMenu* CFormBorder::sysMenu() const {
    if (!m_hwnd) return nullptr;
    if (auto* menu = m_hwnd->findChild<QMenu*>(QString::fromLatin1(kMenuName), Qt::FindDirectChildrenOnly))
        return menu;
    return createMenu(m_hwnd);
}

QAction* CFormBorder::findItem(int32_t command) const {
    QMenu* menu = sysMenu();
    if (!menu) return nullptr;
    for (QAction* action : menu->actions()) {
        if (action->isSeparator()) continue;
        const int32_t id = action->data().toInt();
        // Finds an entry in either state: for MOVE, 61456 when enabled and 28688 when greyed.
        // Without the second test a greyed entry could not be enabled again.
        if (id == command || id == (command & ~kGreyedBit)) return action;
    }
    return nullptr;
}

// Needs a window: like frame(), applyFrame() and applyTaskbarFlags(), it uses m_hwnd untested, so
// callers check it first.
void CFormBorder::setFlags(Qt::WindowFlags flags) {
    // Changing a window's flags hides it; it comes back where it was.
    const bool visible = m_hwnd->isVisible();
    const QRect geometry = m_hwnd->geometry();
    m_hwnd->setWindowFlags(flags);
    if (visible) {
        m_hwnd->setGeometry(geometry);
        m_hwnd->show();
    }
    Redraw();
}

// The frame the window asks for, kept on the window so that every border
// object of it agrees: Qt hides the caption buttons when the title bar or
// the control box goes, and gives them back with both.
CFormBorder::Frame CFormBorder::frame() const {
    const Qt::WindowFlags flags = m_hwnd->windowFlags();
    Frame f;
    // Until the first applyFrame() the properties are missing and the flags give the state. After
    // that the flags may tell less than was asked for, since applyFrame() leaves the buttons out
    // while the title bar or control box is off.
    const QVariant buttons = m_hwnd->property(kFrameButtons);
    f.buttons = buttons.isValid() ? Qt::WindowFlags::fromInt(buttons.toInt()) : (flags & kCaptionButtons);
    const QVariant title = m_hwnd->property(kFrameTitle);
    f.title = title.isValid() ? title.toBool() : !flags.testFlag(Qt::FramelessWindowHint);
    const QVariant box = m_hwnd->property(kFrameControlBox);
    f.controlBox = box.isValid() ? box.toBool() : flags.testFlag(Qt::WindowSystemMenuHint);
    return f;
}

void CFormBorder::applyFrame(const Frame& f) {
    m_hwnd->setProperty(kFrameButtons, f.buttons.toInt());
    m_hwnd->setProperty(kFrameTitle, f.title);
    m_hwnd->setProperty(kFrameControlBox, f.controlBox);
    // CustomizeWindowHint keeps Qt from adding its default title-bar hints. The frame flags are
    // then cleared and built anew: with the maximise button wanted but the control box off, just
    // the title hint is set, and switching the control box on brings the button back from
    // f.buttons.
    Qt::WindowFlags flags = m_hwnd->windowFlags() | Qt::CustomizeWindowHint;
    flags &= ~(kCaptionButtons | Qt::WindowSystemMenuHint | Qt::WindowCloseButtonHint | Qt::WindowTitleHint |
               Qt::FramelessWindowHint);
    if (!f.title) {
        flags |= Qt::FramelessWindowHint;
    } else {
        flags |= Qt::WindowTitleHint;
        if (f.controlBox) flags |= Qt::WindowSystemMenuHint | Qt::WindowCloseButtonHint | f.buttons;
    }
    setFlags(flags);
}

void CFormBorder::setButton(Qt::WindowType button, bool on) {
    if (!m_hwnd) return;
    Frame f = frame();
    f.buttons.setFlag(button, on);
    applyFrame(f);
}

bool CFormBorder::ControlBox() const {
    return m_hwnd && frame().controlBox;
}
void CFormBorder::setControlBox(bool value) {
    if (!m_hwnd) return;
    Frame f = frame();
    f.controlBox = value;
    applyFrame(f);
}

bool CFormBorder::MaxButton() const {
    return m_hwnd && frame().buttons.testFlag(Qt::WindowMaximizeButtonHint);
}
void CFormBorder::setMaxButton(bool value) {
    setButton(Qt::WindowMaximizeButtonHint, value);
    EnableMenuItem(sc::MAXIMIZE, value);
}

bool CFormBorder::MinButton() const {
    return m_hwnd && frame().buttons.testFlag(Qt::WindowMinimizeButtonHint);
}
void CFormBorder::setMinButton(bool value) {
    setButton(Qt::WindowMinimizeButtonHint, value);
    EnableMenuItem(sc::MINIMIZE, value);
}

bool CFormBorder::Moveable() const {
    const QAction* item = findItem(sc::MOVE);
    // The data equals the plain command number only while the entry is enabled, so a greyed or
    // removed entry answers false.
    return item && item->isEnabled() && item->data().toInt() == sc::MOVE;
}
void CFormBorder::setMoveable(bool value) {
    EnableMenuItem(sc::MOVE, value);
}

bool CFormBorder::Sizeable() const {
    return m_hwnd && m_hwnd->minimumSize() != m_hwnd->maximumSize();
}
void CFormBorder::setSizeable(bool value) {
    EnableMenuItem(sc::SIZE, value);
    if (!m_hwnd) return;
    if (value) {
        // Lifts both limits, because setFixedSize() below leaves the minimum and maximum equal and
        // either one left behind would still hold the window.
        m_hwnd->setMinimumSize(0, 0);
        m_hwnd->setMaximumSize(QWIDGETSIZE_MAX, QWIDGETSIZE_MAX);
    } else {
        m_hwnd->setFixedSize(m_hwnd->size());
    }
    Redraw();
}

// A tool window and a window kept off the task bar are both Qt tool windows.
void CFormBorder::applyTaskbarFlags() {
    // Both marks are read each time: clearing ToolWindow on a window that is also kept off the
    // task bar leaves it a Qt::Tool.
    const bool tool = m_hwnd->property(kToolWindow).toBool() || m_hwnd->property(kHiddenFromTaskbar).toBool();
    // The old type has to go first. The bits of Qt::Tool include those of Qt::Window, so adding
    // Qt::Window to a tool window would leave it a tool window.
    const Qt::WindowFlags hints = m_hwnd->windowFlags() & ~Qt::WindowType_Mask;
    setFlags(hints | (tool ? Qt::Tool : Qt::Window));
}

bool CFormBorder::ShowInTaskbar() const {
    return m_hwnd && !m_hwnd->property(kHiddenFromTaskbar).toBool();
}
void CFormBorder::setShowInTaskbar(bool value) {
    if (!m_hwnd) return;
    const bool visible = m_hwnd->isVisible();
    // Hidden first, so that setFlags() finds an invisible window and does not show it;
    // showNormal() below does, and also takes the window out of a maximised or minimised state.
    m_hwnd->hide();
    m_hwnd->setProperty(kHiddenFromTaskbar, !value);
    applyTaskbarFlags();
    if (visible) m_hwnd->showNormal();
}

bool CFormBorder::Titlebar() const {
    return m_hwnd && frame().title;
}
void CFormBorder::setTitlebar(bool value) {
    if (!m_hwnd) return;
    Frame f = frame();
    f.title = value;
    applyFrame(f);
}

bool CFormBorder::ToolWindow() const {
    return m_hwnd && m_hwnd->property(kToolWindow).toBool();
}
void CFormBorder::setToolWindow(bool value) {
    if (!m_hwnd) return;
    m_hwnd->setProperty(kToolWindow, value);
    applyTaskbarFlags();
}

bool CFormBorder::TopMost() const {
    return m_hwnd && m_hwnd->windowFlags().testFlag(Qt::WindowStaysOnTopHint);
}
void CFormBorder::setTopMost(bool value) {
    if (m_hwnd) SempreInPrimoPiano(m_hwnd, value);
}

bool CFormBorder::WhatsThisButton() const {
    return m_hwnd && frame().buttons.testFlag(Qt::WindowContextHelpButtonHint);
}
void CFormBorder::setWhatsThisButton(bool value) {
    setButton(Qt::WindowContextHelpButtonHint, value);
}

// An entry that was removed is passed over. The enabled state and the data change together,
// because Moveable() checks both.
void CFormBorder::EnableMenuItem(int32_t command, bool enabled) {
    QAction* item = findItem(command);
    if (!item) return;
    item->setEnabled(enabled);
    item->setData(enabled ? command : (command & ~kGreyedBit));
}

void CFormBorder::Redraw() {
    if (m_hwnd) m_hwnd->update();
}

void CFormBorder::RemoveMenuItem(int32_t command) {
    QMenu* menu = sysMenu();
    if (!menu) return;
    // These calls also grey the entry and so change its number; findItem() further down still
    // recognises it and the entry is then removed.
    if (command == sc::MINIMIZE) setMinButton(false);
    if (command == sc::MAXIMIZE) setMaxButton(false);
    if (command == sc::CLOSE) {
        if (QAction* close = findItem(sc::CLOSE)) {
            // createMenu() puts the separator directly before Chiudi, and findItem() skips
            // separators, so it is reached by position. This has to happen while Chiudi is still
            // in the list.
            const QList<QAction*> actions = menu->actions();
            const qsizetype pos = actions.indexOf(close);
            if (pos > 0) {
                QAction* above = actions[pos - 1];
                menu->removeAction(above);
                delete above;
            }
        }
    }
    if (QAction* item = findItem(command)) {
        menu->removeAction(item);
        delete item;
    }
}

void CFormBorder::ShowSysMenu(int32_t x, int32_t y) {
    if (QMenu* menu = sysMenu()) menu->popup(QPoint(x, y));
}

void CFormBorder::startMove() {
    runCommand(m_hwnd, sc::MOVE);
}

// Answers false on every path, so the window still handles its own events. A click that a child
// control accepts does not get here, as the filter sits on the window alone.
bool CFormBorder::eventFilter(QObject* watched, QEvent* event) {
    if (watched != m_hwnd) return false;
    if (event->type() == QEvent::MouseButtonPress) {
        const auto* mouse = static_cast<QMouseEvent*>(event);
        if (mouse->button() == Qt::LeftButton && m_autoDrag) startMove();
    } else if (event->type() == QEvent::MouseButtonRelease) {
        const auto* mouse = static_cast<QMouseEvent*>(event);
        if (mouse->button() == Qt::RightButton && m_autoSysMenu) {
            const QPoint at = mouse->globalPosition().toPoint();
            ShowSysMenu(at.x(), at.y());
        }
    }
    return false;
}

} // namespace bn
