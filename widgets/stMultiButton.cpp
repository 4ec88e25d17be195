#include "widgets/stMultiButton.h"

#include <QFontMetrics>

#include "base/VbColor.h"
#include "widgets/DialogKeys.h"

#include <QBuffer>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QShortcut>

namespace bn {
namespace {

constexpr int32_t SysButtonFace = static_cast<int32_t>(0x8000000Fu);
constexpr int32_t SysButtonText = static_cast<int32_t>(0x80000012u);

int32_t systemFaceRgb() {
    return toVbColor(vbColor(SysButtonFace));
}
int32_t systemTextRgb() {
    return toVbColor(vbColor(SysButtonText));
}

// Windows virtual-key code of a key (0 for keys without one here).
int16_t virtualKey(int key) {
    if ((key >= Qt::Key_A && key <= Qt::Key_Z) || (key >= Qt::Key_0 && key <= Qt::Key_9))
        return static_cast<int16_t>(key);
    if (key >= Qt::Key_F1 && key <= Qt::Key_F12) return static_cast<int16_t>(112 + (key - Qt::Key_F1));
    switch (key) {
    case Qt::Key_Backspace:
        return 8;
    case Qt::Key_Tab:
    case Qt::Key_Backtab:
        return 9;
    case Qt::Key_Return:
    case Qt::Key_Enter:
        return 13;
    case Qt::Key_Shift:
        return 16;
    case Qt::Key_Control:
        return 17;
    case Qt::Key_Alt:
        return 18;
    case Qt::Key_Escape:
        return 27;
    case Qt::Key_Space:
        return 32;
    case Qt::Key_PageUp:
        return 33;
    case Qt::Key_PageDown:
        return 34;
    case Qt::Key_End:
        return 35;
    case Qt::Key_Home:
        return 36;
    case Qt::Key_Left:
        return 37;
    case Qt::Key_Up:
        return 38;
    case Qt::Key_Right:
        return 39;
    case Qt::Key_Down:
        return 40;
    case Qt::Key_Insert:
        return 45;
    case Qt::Key_Delete:
        return 46;
    default:
        return 0;
    }
}

int16_t shiftState(Qt::KeyboardModifiers modifiers) {
    int16_t shift = 0;
    if (modifiers & Qt::ShiftModifier) shift |= 1;
    if (modifiers & Qt::ControlModifier) shift |= 2;
    if (modifiers & Qt::AltModifier) shift |= 4;
    return shift;
}

int16_t mouseButtons(Qt::MouseButtons buttons) {
    int16_t b = 0;
    if (buttons & Qt::LeftButton) b |= 1;
    if (buttons & Qt::RightButton) b |= 2;
    if (buttons & Qt::MiddleButton) b |= 4;
    return b;
}

QByteArray pictureBytes(const QPixmap& picture) {
    QByteArray bytes;
    if (picture.isNull()) return bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    picture.save(&buffer, "PNG");
    return bytes;
}

QPixmap pictureOf(const QVariant& value) {
    if (value.typeId() == QMetaType::QPixmap) return value.value<QPixmap>();
    if (value.typeId() == QMetaType::QImage) return QPixmap::fromImage(value.value<QImage>());
    QPixmap picture;
    const QByteArray bytes = value.toByteArray();
    if (!bytes.isEmpty()) picture.loadFromData(bytes);
    return picture;
}

QFont fontOf(const QVariant& value, const QFont& fallback) {
    if (value.typeId() == QMetaType::QFont) return value.value<QFont>();
    QFont font = fallback;
    const QString text = value.toString();
    if (!text.isEmpty() && !font.fromString(text)) return fallback;
    return font;
}

} // namespace

stMultiButton::stMultiButton(QWidget* parent) : QWidget(parent) {
    setFocusPolicy(Qt::StrongFocus);
    setAttribute(Qt::WA_OpaquePaintEvent);
    m_colors = LoadSchemeColors(0, 0, 0);
    InitProperties();
}

stMultiButton::~stMultiButton() = default;

ButtonFace stMultiButton::face() const {
    ButtonFace f;
    f.type = m_buttonType;
    f.enabled = isEnabled();
    f.showFocusRect = m_showFocusRect;
    f.focusCue = m_focused && m_showFocusRect;
    f.displayAsDefault = m_default;
    f.colors = m_colors;
    f.caption = m_caption;
    f.font = font();
    f.insidePicture = m_insidePicture;
    f.pictureAlign = m_pictureAlign;
    f.pictureResize = m_pictureResize;
    f.upImage = m_upImage;
    f.downImage = m_downImage;
    f.disabledImage = m_disabledImage;
    return f;
}

void stMultiButton::recomputeColors() {
    m_colors = LoadSchemeColors(m_colorScheme, m_backColor, m_foreColor);
}

void stMultiButton::PaintButton(int state, bool force) {
    if (m_h == 0) return;
    if (!force && m_caption == m_lastCaption && state == m_lastState) return;
    m_lastState = state;
    m_lastCaption = m_caption;
    ++m_paintCount;
    if (m_surface.size() != QSize(m_w, m_h)) m_surface = QImage(m_w, m_h, QImage::Format_RGB32);
    const ButtonFace f = face();
    PaintButtonSurface(m_surface, f, state, m_pic);
    if (m_buttonType == 0) {
        const QPixmap picture = pictureForState(f, state);
        if (!picture.isNull()) setMask(pictureShape(picture));
    }
    update();
}

void stMultiButton::applyShape() {
    if (m_buttonType == 0) return; // picture mode takes its shape from the picture at each paint
    const QRegion shape = BuildShape(m_buttonType, m_w, m_h);
    if (shape == QRegion(0, 0, m_w, m_h))
        clearMask();
    else
        setMask(shape);
}

// A type or up-picture change rebuilds the shape (and the picture-mode size)
// at once, so that a button never keeps the corners of its former type.
void stMultiButton::resizeStep(bool rebuildShape) {
    const int w = width(), h = height();
    if (w == m_w && h == m_h) {
        if (rebuildShape) {
            applyShape();
            if (m_buttonType == 0 && !m_upImage.isNull() && m_upImage.size() != size())
                resize(m_upImage.size());
        }
        return;
    }
    m_w = w;
    m_h = h;
    applyShape();
    PaintButton(isEnabled() ? btnstate::Up : btnstate::DisabledAfterResize, true);
    if (m_buttonType == 0 && !m_upImage.isNull() && m_upImage.size() != size()) resize(m_upImage.size());
}

void stMultiButton::UpdateAccessKey() {
    m_accessKey = accessKeyOf(m_caption);
    delete m_accessShortcut;
    if (m_accessKey.isNull()) return;
    m_accessShortcut = new QShortcut(QKeySequence(QStringLiteral("Alt+") + m_accessKey.toUpper()), this);
    m_accessShortcut->setContext(Qt::WindowShortcut);
    connect(m_accessShortcut, &QShortcut::activated, this, &stMultiButton::click);
}

void stMultiButton::click() {
    if (!isEnabled()) return;
    PaintButton(btnstate::Up, true);
    repaint();
    emit Click();
}

void stMultiButton::setButtonType(int32_t type) {
    m_buttonType = type;
    if (type != 0) clearMask();
    resizeStep(true);
    PaintButton(btnstate::Up, true);
    emit PropertyChanged(QStringLiteral("ButtonType"));
}

void stMultiButton::setCaption(const QString& caption) {
    m_caption = caption;
    updateGeometry();
    UpdateAccessKey();
    PaintButton(btnstate::Up, true);
    emit PropertyChanged(QStringLiteral("Caption"));
}

void stMultiButton::setColorScheme(int32_t scheme) {
    if (scheme == m_colorScheme) return;
    m_colorScheme = scheme;
    recomputeColors();
    PaintButton(btnstate::Up, true);
    emit PropertyChanged(QStringLiteral("ColorScheme"));
}

void stMultiButton::setShowFocusRect(bool show) {
    m_showFocusRect = show;
    PaintButton(currentState(), true);
    emit PropertyChanged(QStringLiteral("ShowFocusRect"));
}

void stMultiButton::setBackColor(int32_t color) {
    m_backColor = color;
    recomputeColors();
    PaintButton(currentState(), true);
    emit PropertyChanged(QStringLiteral("BackColor"));
}

void stMultiButton::setForeColor(int32_t color) {
    if (color == m_foreColor) return;
    m_foreColor = color;
    recomputeColors();
    PaintButton(currentState(), true);
    emit PropertyChanged(QStringLiteral("ForeColor"));
}

void stMultiButton::setButtonUpImage(const QPixmap& picture) {
    m_upImage = picture;
    resizeStep(true);
    emit PropertyChanged(QStringLiteral("ButtonUpImage"));
}

void stMultiButton::setButtonDownImage(const QPixmap& picture) {
    m_downImage = picture;
    emit PropertyChanged(QStringLiteral("ButtonDownImage"));
}

void stMultiButton::setButtonDisabledImage(const QPixmap& picture) {
    m_disabledImage = picture;
    emit PropertyChanged(QStringLiteral("ButtonDisabledImage"));
}

void stMultiButton::setPictureAlign(int32_t align) {
    m_pictureAlign = align;
    PaintButton(currentState(), true);
    emit PropertyChanged(QStringLiteral("PictureAlign"));
}

void stMultiButton::setPictureResize(bool resize) {
    m_pictureResize = resize;
    PaintButton(currentState(), true);
    emit PropertyChanged(QStringLiteral("PictureResize"));
}

void stMultiButton::setInsidePicture(const QPixmap& picture) {
    m_insidePicture = picture;
    if (picture.isNull()) m_pic.visible = false;
    PaintButton(currentState(), true);
    emit PropertyChanged(QStringLiteral("InsidePicture"));
}

void stMultiButton::setDefault(bool isDefault) {
    if (isDefault == m_default) return;
    m_default = isDefault;
    DialogKeys* keys = DialogKeys::of(window());
    if (isDefault)
        keys->setDefaultButton(this);
    else if (keys->defaultButton() == this)
        keys->setDefaultButton(nullptr);
    PaintButton(currentState(), true);
}

void stMultiButton::setCancel(bool isCancel) {
    if (isCancel == m_cancel) return;
    m_cancel = isCancel;
    DialogKeys* keys = DialogKeys::of(window());
    if (isCancel)
        keys->setCancelButton(this);
    else if (keys->cancelButton() == this)
        keys->setCancelButton(nullptr);
}

void stMultiButton::InitProperties() {
    setEnabled(true);
    m_showFocusRect = true;
    m_buttonType = 2;
    m_colorScheme = 1;
    m_backColor = systemFaceRgb();
    m_foreColor = systemTextRgb();
    m_extraBackColor = systemFaceRgb();
    m_upImage = m_downImage = m_disabledImage = m_insidePicture = QPixmap();
    m_pictureAlign = 0;
    m_pictureResize = false;
    m_caption.clear();
    recomputeColors();
    UpdateAccessKey();
}

void stMultiButton::ReadProperties(const QVariantMap& bag) {
    m_buttonType = bag.value(QStringLiteral("BTYPE"), 2).toInt();
    m_caption = bag.value(QStringLiteral("TX")).toString();
    const bool enabled = bag.value(QStringLiteral("ENAB"), true).toBool();
    const QFont newFont = fontOf(bag.value(QStringLiteral("FONT")), font());
    m_colorScheme = bag.value(QStringLiteral("COLTYPE"), 1).toInt();
    m_showFocusRect = bag.value(QStringLiteral("FOCUSR"), true).toBool();
    m_backColor = bag.value(QStringLiteral("BCOL"), systemFaceRgb()).toInt();
    m_foreColor = bag.value(QStringLiteral("FCOL"), systemTextRgb()).toInt();
    setEnabled(enabled);
    setFont(newFont);
    recomputeColors();
    UpdateAccessKey();
    m_upImage = pictureOf(bag.value(QStringLiteral("ButtonUpImage")));
    m_downImage = pictureOf(bag.value(QStringLiteral("ButtonDownImage")));
    m_disabledImage = pictureOf(bag.value(QStringLiteral("ButtonDisabledImage")));
    m_extraBackColor = bag.value(QStringLiteral("BackColor"), systemFaceRgb()).toInt();
    m_pictureAlign = bag.value(QStringLiteral("PictureAlign"), 0).toInt();
    m_pictureResize = bag.value(QStringLiteral("PictureResize"), false).toBool();
    m_insidePicture = pictureOf(bag.value(QStringLiteral("InsidePicture")));
    if (m_buttonType != 0) clearMask();
    resizeStep(true);
    PaintButton(btnstate::Up, true);
}

QVariantMap stMultiButton::WriteProperties() const {
    QVariantMap bag;
    bag.insert(QStringLiteral("BTYPE"), m_buttonType);
    bag.insert(QStringLiteral("TX"), m_caption);
    bag.insert(QStringLiteral("ENAB"), isEnabled());
    bag.insert(QStringLiteral("FONT"), font().toString());
    bag.insert(QStringLiteral("COLTYPE"), m_colorScheme);
    bag.insert(QStringLiteral("FOCUSR"), m_showFocusRect);
    bag.insert(QStringLiteral("BCOL"), m_backColor);
    bag.insert(QStringLiteral("FCOL"), m_foreColor);
    if (!m_upImage.isNull()) bag.insert(QStringLiteral("ButtonUpImage"), pictureBytes(m_upImage));
    if (!m_downImage.isNull()) bag.insert(QStringLiteral("ButtonDownImage"), pictureBytes(m_downImage));
    if (!m_disabledImage.isNull())
        bag.insert(QStringLiteral("ButtonDisabledImage"), pictureBytes(m_disabledImage));
    bag.insert(QStringLiteral("BackColor"), m_extraBackColor);
    if (m_pictureAlign != 0) bag.insert(QStringLiteral("PictureAlign"), m_pictureAlign);
    if (m_pictureResize) bag.insert(QStringLiteral("PictureResize"), true);
    bag.insert(QStringLiteral("InsidePicture"), pictureBytes(m_insidePicture));
    return bag;
}

void stMultiButton::paintEvent(QPaintEvent*) {
    QPainter p(this);
    if (!m_surface.isNull()) p.drawImage(0, 0, m_surface);
    if (m_pic.visible && !m_insidePicture.isNull()) {
        if (m_pic.stretch)
            p.drawPixmap(m_pic.rect.toRect(), m_insidePicture);
        else
            p.drawPixmap(m_pic.rect.topLeft().toPoint(), m_insidePicture);
    }
}

void stMultiButton::resizeEvent(QResizeEvent*) {
    resizeStep(false);
}

void stMultiButton::pressed(int16_t button, int16_t shift, float x, float y) {
    PaintButton(btnstate::Pressed, false);
    emit MouseDown(button, shift, x, y);
}

void stMultiButton::released(int16_t button, int16_t shift, float x, float y) {
    PaintButton(btnstate::Up, false);
    emit MouseUp(button, shift, x, y);
}

void stMultiButton::mousePressEvent(QMouseEvent* event) {
    m_mouseDown = true;
    pressed(mouseButtons(event->button()), shiftState(event->modifiers()),
            static_cast<float>(event->position().x()), static_cast<float>(event->position().y()));
}

void stMultiButton::mouseMoveEvent(QMouseEvent* event) {
    int16_t button = mouseButtons(event->buttons()), shift = shiftState(event->modifiers());
    float x = static_cast<float>(event->position().x()), y = static_cast<float>(event->position().y());
    emit MouseMove(button, shift, x, y);
}

void stMultiButton::mouseReleaseEvent(QMouseEvent* event) {
    const bool wasDown = m_mouseDown;
    m_mouseDown = false;
    released(mouseButtons(event->button()), shiftState(event->modifiers()),
             static_cast<float>(event->position().x()), static_cast<float>(event->position().y()));
    // The second press of a double click gives no second Click.
    const bool skip = m_skipNextClick;
    m_skipNextClick = false;
    if (wasDown && !skip && event->button() == Qt::LeftButton && rect().contains(event->position().toPoint()))
        click();
}

void stMultiButton::mouseDoubleClickEvent(QMouseEvent*) {
    m_mouseDown = true;
    m_skipNextClick = true;
    pressed(1, 1, 1, 1);
}

void stMultiButton::keyPressEvent(QKeyEvent* event) {
    int16_t code = virtualKey(event->key());
    int16_t shift = shiftState(event->modifiers());
    emit KeyDown(code, shift);
    m_lastKey = code;
    bool handled = true;
    if (code == 32) {
        if (!event->isAutoRepeat()) pressed(1, 1, 1, 1);
    } else if (code == 39 || code == 40) {
        focusNextChild();
    } else if (code == 37 || code == 38) {
        focusPreviousChild();
    } else {
        handled = false;
    }
    if (!event->text().isEmpty()) {
        int16_t ascii = static_cast<int16_t>(event->text().at(0).unicode());
        emit KeyPress(ascii);
    }
    if (!handled) event->ignore(); // Enter, Escape and the rest go on to the window
}

void stMultiButton::keyReleaseEvent(QKeyEvent* event) {
    if (event->isAutoRepeat()) return;
    int16_t code = virtualKey(event->key());
    int16_t shift = shiftState(event->modifiers());
    emit KeyUp(code, shift);
    if (m_lastKey == 32 && code == 32) {
        released(1, 1, 1, 1);
        click();
    } else {
        event->ignore();
    }
}

void stMultiButton::focusInEvent(QFocusEvent* event) {
    m_focused = true;
    PaintButton(currentState(), true);
    QWidget::focusInEvent(event);
}

void stMultiButton::focusOutEvent(QFocusEvent* event) {
    m_focused = false;
    PaintButton(currentState(), true);
    QWidget::focusOutEvent(event);
}

namespace {

// The margins the faces leave round the caption: a frame of two pixels on
// each side and as much air (a window that wants a wider key says so).
constexpr int kMargineLargo = 4;
constexpr int kMargineAlto = 5;

} // namespace

QSize stMultiButton::minimumSizeHint() const {
    // The caption wraps at its blanks: the longest word on one line.
    const QFontMetrics fm(font());
    int parola = 0;
    for (const QString& p : m_caption.split(QLatin1Char(' '), Qt::SkipEmptyParts))
        parola = std::max(parola, fm.horizontalAdvance(QString(p).remove(QLatin1Char('&'))));
    return QSize(parola + 2 * kMargineLargo, fm.height() + 4);
}

QSize stMultiButton::sizeHint() const {
    const QFontMetrics fm(font());
    const QRect riga = fm.boundingRect(QRect(0, 0, 1 << 20, 1 << 20), Qt::TextShowMnemonic, m_caption);
    return QSize(riga.width() + 2 * kMargineLargo, riga.height() + 2 * kMargineAlto);
}

void stMultiButton::changeEvent(QEvent* event) {
    switch (event->type()) {
    case QEvent::EnabledChange:
        PaintButton(isEnabled() ? btnstate::Up : btnstate::Disabled, true);
        emit PropertyChanged(QStringLiteral("Enabled"));
        break;
    case QEvent::FontChange:
        updateGeometry();
        PaintButton(btnstate::Up, true);
        emit PropertyChanged(QStringLiteral("Font"));
        break;
    default:
        break;
    }
    QWidget::changeEvent(event);
}

} // namespace bn
