/*
 * Shows an on-screen keyboard that types into another program's window and so must never take the
 * focus itself. The constructor makes one control for each entry of keyboardLayout(); start() then
 * places the window and stretches it to the screen width. A click on a sending key goes through
 * keyClicked() to SendVirtualKey(), which adds the state of the two Shift boxes and hands the code
 * to the injector. The handle is a label, so its dragging is done in eventFilter().
 */
#include "tools/tastivo/frmKeyboard.h"

#include "components/stilora/autoStyle.h"
#include "base/VbColor.h"
#include "widgets/Sounds.h"
#include "widgets/WindowHelpers.h"

#include <QFrame>
#include <QLabel>
#include <QMouseEvent>
#include <QPushButton>
#include <QScreen>
#include <cmath>

namespace bn::tastivo {
namespace {

// Red is in the lowest byte, so 0x0000FFFF is yellow and 0x008080FF a light red. The high bit in
// ButtonFace marks a system colour instead of an RGB value.
constexpr int32_t Grey = 0x00808080;
constexpr int32_t Yellow = 0x0000FFFF;
constexpr int32_t Ticked = 0x008080FF;
constexpr int32_t ButtonFace = static_cast<int32_t>(0x8000000Fu);

// At 15 twips to the pixel, a key at x 840 and 675 wide lands at 56 and is 45 wide. The layout
// uses multiples of 15, so the division loses nothing.
QRect pixels(const KeyDef& k) {
    return QRect(k.x / 15, k.y / 15, k.width / 15, k.height / 15);
}

// An index that is not a number or lies outside the array is ignored, and the array stays as it
// was.
template <size_t N> void setAt(std::array<QPushButton*, N>& array, const QString& index, QPushButton* b) {
    bool ok = false;
    const int i = index.toInt(&ok);
    if (ok && i >= 0 && static_cast<size_t>(i) < N) array[static_cast<size_t>(i)] = b;
}

void setFace(QWidget* w, int32_t color) {
    QPalette pal = w->palette();
    pal.setColor(QPalette::Button, vbColor(color));
    w->setPalette(pal);
}

} // namespace

frmKeyboard::frmKeyboard(std::unique_ptr<KeyInjector> injector, QWidget* parent)
    : QWidget(parent,
              Qt::Window | Qt::FramelessWindowHint | Qt::WindowStaysOnTopHint | Qt::WindowDoesNotAcceptFocus),
      m_injector(std::move(injector)) {
    setObjectName(QStringLiteral("frmKeyboard"));
    setWindowTitle(QStringLiteral("Tastivo"));
    // Works with the window flag above and the NoFocus policies here and on the buttons: showing
    // the keyboard or clicking a key must leave the focus in the program being typed into.
    setAttribute(Qt::WA_ShowWithoutActivating);
    setFocusPolicy(Qt::NoFocus);
    resize(designSize());
    QPalette pal = palette();
    pal.setColor(QPalette::Window, vbColor(Grey));
    setPalette(pal);
    setAutoFillBackground(true);

    Shape1 = new QFrame(this);
    Shape1->setObjectName(QStringLiteral("Shape1"));
    Shape1->setGeometry(1, 1, 799, 232);
    Shape1->setStyleSheet(QStringLiteral("QFrame#Shape1 { border: 2px solid %1; background: transparent; }")
                              .arg(vbColor(Yellow).name()));
    // The frame lies over the whole keyboard and is raised above the keys at the end, so without
    // this it would swallow their clicks.
    Shape1->setAttribute(Qt::WA_TransparentForMouseEvents);

    QFont small(QStringLiteral("MS Sans Serif"));
    small.setPointSizeF(8.25);
    small.setBold(true);
    for (const KeyDef& def : keyboardLayout()) {
        if (def.role == KeyRole::Handle) {
            Picture1 = new QLabel(this);
            Picture1->setObjectName(def.name);
            QFont handleFont = small;
            handleFont.setBold(false);
            Picture1->setFont(handleFont);
            Picture1->setGeometry(pixels(def));
            Picture1->setAlignment(Qt::AlignCenter);
            Picture1->setFrameShape(QFrame::Panel);
            Picture1->setFrameShadow(QFrame::Raised);
            Picture1->setAutoFillBackground(true);
            Picture1->setCursor(Qt::SizeVerCursor);
            Picture1->installEventFilter(this);
            continue;
        }
        auto* b = new QPushButton(def.face, this);
        b->setObjectName(def.name);
        b->setGeometry(pixels(def));
        b->setFocusPolicy(Qt::NoFocus);
        if (def.smallBoldFont) b->setFont(small);
        // -1 means no colour of its own; the button then keeps the normal face.
        if (def.backColor >= 0) setFace(b, def.backColor);
        m_keys.insert(def.name, b);
        placeInArray(def.name, b);
        switch (def.role) {
        case KeyRole::Send:
            // The reference to def outlives the loop because keyboardLayout() returns a static
            // list. Looping over a temporary copy would leave it dangling.
            connect(b, &QPushButton::clicked, this, [this, &def] { keyClicked(def); });
            break;
        case KeyRole::Shift:
        case KeyRole::ShiftLock:
            b->setCheckable(true);
            (def.role == KeyRole::Shift ? ckShift : ckShiftLock) = b;
            // clicked comes from the user's clicks and not from setChecked(), so code that changes
            // a box must call shiftBoxClicked() itself to update its colour.
            connect(b, &QPushButton::clicked, this, [this, b] { shiftBoxClicked(b); });
            break;
        case KeyRole::Fine:
            cmdFine = b;
            connect(b, &QPushButton::clicked, this, &frmKeyboard::cmdFine_Click);
            break;
        case KeyRole::Handle:
            break;
        }
    }
    Shape1->raise();

    autoStyle1 = new autoStyle(this);
    // Comes after all the keys are made, and gives the design size as the measure for later
    // resizing.
    autoStyle1->ReadProperties({{QStringLiteral("getParentWidth"), designSize().width()},
                                {QStringLiteral("getParentHeight"), designSize().height()},
                                {QStringLiteral("ResizeEnabled"), true}});
}

frmKeyboard::~frmKeyboard() = default;

void frmKeyboard::placeInArray(const QString& name, QPushButton* b) {
    // "cmdKeyAlfaN_12" splits into "cmdKeyAlfaN" and "12". Comparing the whole first part keeps it
    // apart from cmdKeyAlfa; a test on the beginning of the name would mix the two.
    const QString array = name.section(QLatin1Char('_'), 0, 0);
    const QString index = name.section(QLatin1Char('_'), 1);
    if (array == QLatin1String("cmdKeyAlfa"))
        setAt(cmdKeyAlfa, index, b);
    else if (array == QLatin1String("cmdKeyAlfaN"))
        setAt(cmdKeyAlfaN, index, b);
    else if (array == QLatin1String("cmdKeyNum"))
        setAt(cmdKeyNum, index, b);
    else if (array == QLatin1String("cmdKeyPoints"))
        setAt(cmdKeyPoints, index, b);
    else if (name == QLatin1String("cmdBack"))
        cmdBack = b;
    else if (name == QLatin1String("cmdEnter"))
        cmdEnter = b;
}

void frmKeyboard::start(std::optional<double> topPixels) {
    // Without a given top the present one is kept for now; the final place depends on the height,
    // which is known only after the resize below.
    move(0, topPixels ? static_cast<int>(std::lround(*topPixels)) : y());
    SetTopMostWindow(true);
    Picture1->setText(QStringLiteral("muovere\n    qui"));
    show();
    // As wide as the screen, in proportion; the keys follow through autoStyle1.
    const QRect screenRect = screen()->geometry();
    // Width and height grow by the same factor: a window 800 wide on a screen 1600 wide also
    // doubles its height.
    const double factor = static_cast<double>(screenRect.width()) / width();
    resize(screenRect.width(), static_cast<int>(std::lround(height() * factor)));
    // With no top asked for, the keyboard sits on the bottom edge of the screen.
    if (!topPixels) move(0, screenRect.height() - height());
}

void frmKeyboard::SetTopMostWindow(bool topmost) {
    SempreInPrimoPiano(this, topmost);
}

void frmKeyboard::keyClicked(const KeyDef& def) {
    BeepClick();
    SendVirtualKey(def.vk);
}

// The keyboard never holds the focus, so the events reach the window the
// user was typing in without the keyboard stepping aside.
void frmKeyboard::SendVirtualKey(int vk) {
    // Either box is enough, and both together still mean Shift; they do not cancel each other.
    const bool shift = ckShift->isChecked() || ckShiftLock->isChecked();
    m_injector->sendVirtualKey(vk, shift);
    // The one-shot Shift has served its key and is released, while the lock stays on. This must
    // follow the sending, and the explicit call restores the colour and gives a second click
    // sound.
    if (ckShift->isChecked()) {
        ckShift->setChecked(false);
        shiftBoxClicked(ckShift);
    }
    SetTopMostWindow(true);
}

void frmKeyboard::shiftBoxClicked(QPushButton* box) {
    BeepClick();
    // The box has already switched when clicked arrives, so isChecked() is the new state.
    setFace(box, box->isChecked() ? Ticked : ButtonFace);
}

void frmKeyboard::cmdFine_Click() {
    BeepQuit();
    emit Fine();
}

void frmKeyboard::BeepClick() {
    playTones({{1000, 1}, {5000, 1}, {200, 1}, {2000, 1}, {3000, 1}});
}

void frmKeyboard::BeepQuit() {
    playTones({{200, 150}});
}

// The handle drags the keyboard up and down.
bool frmKeyboard::eventFilter(QObject* watched, QEvent* event) {
    if (watched == Picture1) {
        if (event->type() == QEvent::MouseButtonPress) {
            // Screen coordinates, because the window moves under the pointer and positions
            // relative to the label would shift with it.
            m_dragY = static_cast<QMouseEvent*>(event)->globalPosition().y();
            return true;
        }
        if (event->type() == QEvent::MouseMove) {
            auto* mouse = static_cast<QMouseEvent*>(event);
            if (mouse->buttons() != Qt::NoButton) {
                const double pointerY = mouse->globalPosition().y();
                // Only the top changes. With the press at 500 and the pointer now at 480, the
                // window goes up by 20 and 480 becomes the start of the next step.
                move(x(), y() + static_cast<int>(std::lround(pointerY - m_dragY)));
                m_dragY = pointerY;
            }
            return true;
        }
    }
    // The handle's other events, such as painting, have to go on to the base class.
    return QWidget::eventFilter(watched, event);
}

} // namespace bn::tastivo
