/*
 * Implements the window that shows a message either as a modal box or as a notice that does not
 * block. Both entry points colour the window, set up the buttons, measure the wrapped text and
 * store the text with its rectangle, from which paintEvent draws it. Message then waits in exec
 * until cmdMsg_Click stores a result code and hides the window, while ShowMessage returns at once
 * and leaves closing to Timer1 and Unload. The caller must set colours, picture and progress bar
 * first, since measuring and button setup read them. msgStyle tells the shared click handler which
 * of the two modes is running.
 */
#include "components/avvisora/frmMsg.h"

#include "base/RuntimeError.h"
#include "base/SystemMessageBox.h"
#include "base/VbColor.h"
#include "widgets/WindowHelpers.h"
#include "widgets/stMultiButton.h"

#include <QApplication>
#include <QCloseEvent>
#include <QKeyEvent>
#include <QLabel>
#include <QPainter>
#include <QProgressBar>
#include <QStyle>
#include <QTimer>
#include <algorithm>
#include <cmath>

namespace bn {
namespace {

int nearest(double v) {
    // In the default rounding mode halves go to the even number: 2.5 gives 2 and 3.5 gives 4.
    return static_cast<int>(std::nearbyint(v));
}

// Shared by measureText and paintEvent: if the two wrapped differently, the text would not fit the
// rectangle measured for it. With the mnemonic flag an & in the message underlines the next letter
// instead of being shown.
constexpr unsigned TextFlags = Qt::TextWordWrap | Qt::TextShowMnemonic;

// Result codes by style for the left (0), right (1) and middle (2) button.
constexpr int16_t results[6][3] = {
    {1, 1, 1}, // OK
    {1, 2, 2}, // OK/Cancel
    {3, 5, 4}, // Abort/Retry/Ignore
    {6, 2, 7}, // Yes/No/Cancel
    {6, 7, 7}, // Yes/No
    {4, 2, 2}, // Retry/Cancel
};

// The buttons' design settings.
QVariantMap buttonDesign() {
    QFont font(QStringLiteral("Arial"));
    font.setPointSizeF(11.25);
    // The colours are starting values; setBackColor and setForeColor replace them when a message
    // is set up.
    return {{QStringLiteral("BTYPE"), 3},           {QStringLiteral("TX"), QString()},
            {QStringLiteral("ENAB"), true},         {QStringLiteral("FONT"), font.toString()},
            {QStringLiteral("COLTYPE"), 2},         {QStringLiteral("FOCUSR"), true},
            {QStringLiteral("BCOL"), 14215660},     {QStringLiteral("FCOL"), 0},
            {QStringLiteral("BackColor"), 14215660}};
}

// A word wider than the text's room (a field path, a file's name) would run
// out at both sides of the centred text: it may break after its dots,
// slashes and the like, and where a piece is still too wide, anywhere.
QString spezzabile(const QString& testo, const QFontMetrics& fm, int larghezza) {
    // A zero-width space lets the line break at that point without showing a gap.
    constexpr QChar kSpazioZero(0x200B);
    QString out;
    QString parola;
    // Ends the current word: one that fits is copied unchanged, a wider one is cut into pieces.
    const auto chiudi = [&] {
        if (fm.horizontalAdvance(parola) <= larghezza) {
            out += parola;
        } else {
            QString pezzo;
            for (const QChar c : parola) {
                pezzo += c;
                if (QStringLiteral("./\\_:;,-").contains(c)) {
                    out += pezzo + kSpazioZero;
                    pezzo.clear();
                } else if (fm.horizontalAdvance(pezzo) > larghezza) {
                    // The character that made the piece too wide opens the next one. If ten equal
                    // letters fit, a word of 25 becomes 10, 10 and 5. A single character wider
                    // than the room adds a break point but is not lost.
                    out += pezzo.left(pezzo.size() - 1) + kSpazioZero;
                    pezzo = c;
                }
            }
            out += pezzo;
        }
        parola.clear();
    };
    for (const QChar c : testo) {
        // Spaces and line feeds are copied as they are, so the message's own line breaks remain.
        if (c.isSpace()) {
            chiudi();
            out += c;
        } else {
            parola += c;
        }
    }
    // The last word has no space after it and would be lost without this call.
    chiudi();
    return out;
}

} // namespace

frmMsg::frmMsg(QWidget* parent) : QDialog(parent) {
    setObjectName(QStringLiteral("frmMsg"));
    QFont font(QStringLiteral("Arial"));
    font.setPointSizeF(11.25);
    setFont(font);
    setFixedSize(designSize());
    setAutoFillBackground(true);

    Image1 = new QLabel(this);
    Image1->setObjectName(QStringLiteral("Image1"));
    Image1->setGeometry(12, 12, 35, 31);
    Image1->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    Image1->hide();

    PB = new QProgressBar(this);
    PB->setObjectName(QStringLiteral("PB"));
    PB->setGeometry(10, 94, 295, 21);
    PB->setRange(0, 300);
    PB->setValue(0);
    PB->setTextVisible(false);
    PB->hide();

    Timer1 = new QTimer(this);
    Timer1->setObjectName(QStringLiteral("Timer1"));
    // One tick closes the notice; a repeating timer would call Unload again.
    Timer1->setSingleShot(true);
    connect(Timer1, &QTimer::timeout, this, &frmMsg::Unload);

    const int lefts[3] = {28, 204, 116}; // index 0 left, 1 right, 2 middle
    const QVariantMap design = buttonDesign();
    for (int i = 0; i < 3; ++i) {
        auto* b = new stMultiButton(this);
        b->setObjectName(QStringLiteral("cmdMsg_%1").arg(i));
        b->ReadProperties(design);
        b->setGeometry(lefts[i], 124, 81, 29);
        b->hide();
        // The index is captured by value, since i is gone when the click arrives.
        connect(b, &stMultiButton::Click, this, [this, i] { cmdMsg_Click(i); });
        cmdMsg[static_cast<size_t>(i)] = b;
    }

    const QStyle* st = style();
    // The order must match msgImageTypes 1 to 4, because showPicture uses the number as a position
    // in this list.
    for (QStyle::StandardPixmap sp : {QStyle::SP_MessageBoxCritical, QStyle::SP_MessageBoxWarning,
                                      QStyle::SP_MessageBoxInformation, QStyle::SP_MessageBoxQuestion})
        ImageList1.append(st->standardIcon(sp).pixmap(32, 32));

    // The window filters its own events, so eventFilter sees a key press before QDialog handles
    // it.
    installEventFilter(this);
    RemoveX();
    applyWindowColor();
}

frmMsg::~frmMsg() = default;

// No close box and no close command: a box closes through its buttons.
void frmMsg::RemoveX() {
    Qt::WindowFlags flags = Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint;
    // setWindowFlags replaces the whole set, so a frameless window would get its border back if
    // the flag were not carried over.
    if (windowFlags().testFlag(Qt::FramelessWindowHint)) flags |= Qt::FramelessWindowHint;
    setWindowFlags(flags);
}

bool frmMsg::BorderLess() const {
    return windowFlags().testFlag(Qt::FramelessWindowHint);
}

void frmMsg::setBorderLess(bool borderLess) {
    // Qt hides a window when its flags change, so one that was on screen has to be shown again.
    const bool visible = isVisible();
    setWindowFlag(Qt::FramelessWindowHint, borderLess);
    if (visible) show();
    DrawFrame();
}

void frmMsg::DrawFrame() {
    m_frameShown = BorderLess();
    if (!m_frameShown) return;
    // The lines are worked out for the window's size at this moment and kept for paintEvent.
    mLine = edgeLines(width(), height());
    update();
}

std::array<frmMsg::FrameLine, 8> frmMsg::edgeLines(int W, int H) {
    const int32_t white = 0xFFFFFF, dark = 0x808080, light = 0xC0C0C0;
    // An outer ring, white at the left and top and dark at the right and bottom, around a light
    // inner ring. The order matters at the corners: the dark lines come after the white ones and
    // cover their ends. For 316 by 158 the dark lines lie at x = 315 and y = 157.
    return {{{QLine(0, 0, 0, H), white},
             {QLine(0, 0, W, 0), white},
             {QLine(W - 1, 0, W - 1, H - 1), dark},
             {QLine(0, H - 1, W - 1, H - 1), dark},
             {QLine(1, 1, 1, H - 2), light},
             {QLine(1, 1, W - 2, 1), light},
             {QLine(W - 2, 1, W - 2, H - 2), light},
             {QLine(1, H - 2, W - 2, H - 2), light}}};
}

// Carries the public colour fields over to the palette and the button texts. Changing a field has
// no effect on these until this runs again, which Message and ShowMessage do at their start.
void frmMsg::applyWindowColor() {
    QPalette pal = palette();
    pal.setColor(QPalette::Window, vbColor(WindowBackColor));
    setPalette(pal);
    for (stMultiButton* b : cmdMsg)
        if (b) b->setForeColor(ButtonsForeColor);
}

void frmMsg::showPicture(int n) {
    // Number 0 and numbers past the end of the list leave the window without a picture, and the
    // text then gets the picture's room.
    if (n < 1 || n > ImageList1.size()) {
        Image1->clear();
        Image1->hide();
        return;
    }
    Image1->setPixmap(ImageList1.at(n - 1));
    Image1->show();
}

void frmMsg::setPBValue(float value) {
    // Kept unrounded for PBValue: 150.4 is stored as it is while the bar shows 150.
    m_pbValue = value;
    PB->setValue(std::clamp(nearest(value), 0, 300));
}

// Fills and shows the buttons a style uses but hides none, so it relies on a new window whose
// constructor hid all three. Two-button styles use indexes 0 and 1, the outer places. The letters
// marked with & must differ within a style, because Form_KeyPress takes the first match.
void frmMsg::setupButtons(int32_t style) {
    struct Look {
        const char* caption;
        int32_t color;
    };
    auto set = [this](int index, const Look& look) {
        stMultiButton* b = cmdMsg[static_cast<size_t>(index)];
        b->setCaption(QString::fromUtf8(look.caption));
        b->setBackColor(look.color);
        b->show();
    };
    switch (style) {
    case 1:
        set(0, {"&conferma", ButtonOKYesBackColor});
        set(1, {"&annulla", ButtonCancelNoBackColor});
        cmdMsg[1]->setCancel(true);
        break;
    case 2:
        set(0, {"&termina", ButtonAbortBackColor});
        set(2, {"&riprova", ButtonRetryBackColor});
        set(1, {"&ignora", ButtonCancelNoBackColor});
        break;
    case 3:
        set(0, {"&si", ButtonOKYesBackColor});
        set(2, {"&no", ButtonCancelNoBackColor});
        set(1, {"&annulla", ButtonCancelNoBackColor});
        break;
    case 4:
        set(0, {"&si", ButtonOKYesBackColor});
        set(1, {"&no", ButtonCancelNoBackColor});
        cmdMsg[1]->setCancel(true);
        break;
    case 5:
        set(0, {"&riprova", ButtonRetryBackColor});
        set(1, {"&annulla", ButtonCancelNoBackColor});
        cmdMsg[1]->setCancel(true);
        break;
    default: // 0, and the styles without buttons, which a box must not have
        set(2, {"&ok", ButtonOKYesBackColor});
        // Centres the single button: in a window 316 wide with a button of 81, 158 - 40.5 = 117.5
        // is rounded to 118.
        cmdMsg[2]->move(nearest(width() / 2.0 - cmdMsg[0]->width() / 2.0), cmdMsg[2]->y());
        break;
    }
}

// The text's extent when wrapped in the free width: the rectangle starts right
// of the picture (or at 15) and its right and bottom become the text's.
QRect frmMsg::measureText(const QString& text) const {
    // isHidden tells whether the label itself was hidden; isVisible would be false for a shown
    // label too as long as the window is not on screen. At design size the text has 286 - 15 = 271
    // pixels, or 286 - 47 = 239 beside a picture.
    const int left = Image1->isHidden() ? 15 : Image1->x() + Image1->width();
    const int right = width() - 30;
    // Gives a rectangle of zero width and height, since QRect's right and bottom are inclusive.
    if (text.isEmpty()) return QRect(QPoint(left, 0), QPoint(left - 1, -1));
    const QFontMetrics fm(font());
    // The height of 1 << 20 is in effect no limit, so a long text is measured in full.
    const QRect block = fm.boundingRect(QRect(0, 0, std::max(right - left, 1), 1 << 20),
                                        static_cast<int>(Qt::AlignLeft | Qt::AlignTop | TextFlags),
                                        textAsDrawn(text));
    return QRect(left, 0, block.width(), block.height());
}

QString frmMsg::textAsDrawn(const QString& text) const {
    // Must use the same room as measureText, or words would be split for another width than the
    // one they are wrapped in.
    const int left = Image1->isHidden() ? 15 : Image1->x() + Image1->width();
    return spezzabile(text, QFontMetrics(font()), std::max(width() - 30 - left, 1));
}

void frmMsg::placeOnTop(bool onTop) {
    if (onTop)
        SempreInPrimoPiano(this, true);
    else
        raise();
}

int16_t frmMsg::Message(const QString& Msg, int32_t Style, float& /*msgSecondsWait*/, bool& OnTop) {
    try {
        applyWindowColor();
        // Keeps the style within the rows of the results table.
        const int32_t style = (Style >= 0 && Style <= 5) ? Style : 0;
        setupButtons(style);
        // cmdMsg_Click picks the result row by this value, so it must be set before the box can be
        // clicked.
        msgStyle = style;
        DrawFrame();

        // The bottom of a text rectangle is exclusive, as the drawing's are.
        auto margins = [this, &Msg](QRect& r, int& vertical, int& horizontal) {
            // Half the free height above the buttons and half the free width. A negative vertical
            // means the text is taller than its room: with buttons at 124, a text 200 high gives
            // -38. The closure reads the current size and button position, so it runs again after
            // each change.
            r = measureText(Msg);
            vertical = nearest((cmdMsg[0]->y() - (r.bottom() + 1)) / 2.0);
            horizontal = nearest((width() - (r.right() + 1)) / 2.0);
        };
        QRect r;
        int vertical = 0, horizontal = 0;
        margins(r, vertical, horizontal);
        if (vertical < 0) {
            // Wider, about the same centre; the buttons keep their place in it.
            const int w = width();
            // About half of the added width goes to the left. From 316 the window grows to 537 and
            // moves 111 to the left, and the buttons move 111 to the right inside it, so they stay
            // at the same place on the screen.
            const int shift = nearest(0.35 * w);
            move(x() - shift, y());
            for (stMultiButton* b : cmdMsg)
                b->move(b->x() + shift, b->y());
            setFixedSize(nearest(1.7 * w), height());
            margins(r, vertical, horizontal);
        }
        if (vertical < 0) {
            // Taller: the buttons go down, the window stays centred where it was.
            const int grow = 8 - 2 * vertical;
            for (stMultiButton* b : cmdMsg)
                b->move(b->x(), b->y() + grow);
            setFixedSize(width(), height() + grow);
            // The top edge is kept from going above the screen when the box is very tall.
            move(x(), std::max(0, y() - grow / 2));
            margins(r, vertical, horizontal);
        }
        m_text = Msg;
        // Centres the text between its left limit and the window's right edge, not across the
        // whole window.
        m_textRect = r.translated(horizontal, vertical);
        update();

        placeOnTop(OnTop);
        // Blocks until cmdMsg_Click hides the window. The return value of exec is not used; the
        // answer is in m_result.
        exec();
    } catch (const RuntimeError& e) {
        MsgBoxSistema(
            QStringLiteral("%1: %2 - procedura Avvisora.frmMsg.Message").arg(e.number()).arg(e.description()),
            mb::OKOnly);
    }
    // Still 0 if an error ended the call before a button was pressed.
    return m_result;
}

void frmMsg::ShowMessage(const QString& Msg, bool& ShowCancelButton, float& msgSecondsWait, bool& OnTop) {
    cmdMsg[0]->hide();
    cmdMsg[1]->hide();
    cmdMsg[2]->setVisible(ShowCancelButton);

    // Makes a click on the button emit CancelClick instead of storing a result and closing.
    msgStyle = 7;
    applyWindowColor();
    cmdMsg[2]->setBackColor(ButtonCancelNoBackColor);
    cmdMsg[2]->setForeColor(ButtonsForeColor);
    cmdMsg[2]->setCaption(QStringLiteral("&annulla"));

    DrawFrame();
    show();

    const QRect r = measureText(Msg);
    if (!PB->isHidden()) {
        // With the cancel button the bar goes above it, at 124 - 21 - 8 = 95; without it, near the
        // bottom edge, at 158 - 21 - 15 = 122.
        const int top = ShowCancelButton ? cmdMsg[0]->y() - PB->height() - 8 : height() - PB->height() - 15;
        PB->move(PB->x(), top);
    }
    const int freeBottom = PB->isHidden() ? height() : PB->y();
    const int vertical = nearest((freeBottom - (r.bottom() + 1)) / 2.0);
    const int horizontal = nearest((width() - (r.right() + 1)) / 2.0);
    m_text = Msg;
    m_textRect = r.translated(horizontal, vertical);
    // Draws at once, where update would wait for the caller to return to the event loop.
    repaint();

    placeOnTop(OnTop);

    if (msgSecondsWait > 0) {
        if (msgSecondsWait > 60) msgSecondsWait = 60;
        // Starting a running timer restarts it, so a refresh with a time counts from the
        // beginning. A request of 90 seconds is cut to 60 and runs 60000 ms.
        Timer1->start(nearest(msgSecondsWait * 1000.0));
    }
}

// Hides the window without destroying it and puts the text, bar and picture back to their starting
// state, so the next ShowMessage does not begin with leftovers.
void frmMsg::Unload() {
    Timer1->stop();
    hide();
    m_text.clear();
    m_textRect = QRect();
    setPBValue(0);
    PB->hide();
    PB->move(10, 94);
    Image1->hide();
}

void frmMsg::cmdMsg_Click(int index) {
    if (msgStyle == 7) {
        // The notice stays open; whoever receives the signal decides what happens.
        emit CancelClick();
        return;
    }
    const int style = (msgStyle >= 0 && msgStyle <= 5) ? msgStyle : 0;
    // The index is the array position, not the order on screen: with style 3, index 2 is the
    // middle "no" and gives 7. The code is stored before hide, because hiding ends exec and
    // Message then returns it.
    m_result = results[style][index];
    hide();
}

// Access letters: the first button whose caption marks the typed letter.
void frmMsg::Form_KeyPress(const QString& typed) {
    // Keys such as Shift or the arrows give no printable single character and are skipped.
    if (typed.size() != 1 || !typed.at(0).isPrint()) return;
    for (int i = 0; i < 3; ++i) {
        // Typing n or N matches "&no" but not a caption that merely contains an n.
        if (cmdMsg[static_cast<size_t>(i)]->Caption().contains(QLatin1Char('&') + typed,
                                                               Qt::CaseInsensitive)) {
            cmdMsg_Click(i);
            return;
        }
    }
}

void frmMsg::Form_Activate() {
    for (stMultiButton* b : cmdMsg) {
        // A hidden button cannot take the focus usefully, so the default mark alone is not enough.
        if (b->Default() && !b->isHidden()) {
            b->setFocus(Qt::ActiveWindowFocusReason);
            return;
        }
    }
}

// Letters typed on a button come on to the window, which the buttons do not
// take characters.
bool frmMsg::eventFilter(QObject* watched, QEvent* event) {
    if (watched == this && event->type() == QEvent::KeyPress) {
        auto* key = static_cast<QKeyEvent*>(event);
        if (!(key->modifiers() & (Qt::AltModifier | Qt::ControlModifier))) Form_KeyPress(key->text());
    }
    // The key is not consumed here, so QDialog still handles it as usual.
    return QDialog::eventFilter(watched, event);
}

void frmMsg::showEvent(QShowEvent* event) {
    QDialog::showEvent(event);
    Form_Activate();
}

void frmMsg::closeEvent(QCloseEvent* event) {
    // A close request from outside, such as the window system's, leaves the window open; hide is
    // not affected.
    event->ignore();
}

// QDialog's own version would hide the box on Escape while m_result is still 0.
void frmMsg::reject() {} // Escape belongs to the button marked as cancel

void frmMsg::paintEvent(QPaintEvent*) {
    QPainter p(this);
    if (!m_text.isEmpty()) {
        p.setFont(font());
        p.setPen(vbColor(TextColor));
        // TextDontClip keeps glyphs that reach slightly past the measured rectangle from being cut
        // off.
        p.drawText(m_textRect,
                   static_cast<int>(Qt::AlignHCenter | Qt::AlignTop | Qt::TextDontClip | TextFlags),
                   textAsDrawn(m_text));
    }
    if (m_frameShown) {
        for (const FrameLine& l : mLine) {
            p.setPen(vbColor(l.color));
            p.drawLine(l.line);
        }
    } else if (isWindow() && frameGeometry() == geometry()) {
        // The window system gives the box no frame (an X server without a
        // window manager): the box draws its own edge, or it would melt
        // into the window under it.
        for (const FrameLine& l : edgeLines(width(), height())) {
            p.setPen(vbColor(l.color));
            p.drawLine(l.line);
        }
    }
}

} // namespace bn
