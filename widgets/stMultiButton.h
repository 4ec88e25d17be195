#pragma once

#include "widgets/ButtonPainter.h"

#include <QImage>
#include <QPixmap>
#include <QPointer>
#include <QString>
#include <QVariantMap>
#include <QWidget>
#include <cstdint>

class QShortcut;

namespace bn {

// The system's owner-drawn push button. It draws into a surface of its own
// (kept until the next paint), in one of seven drawn types or from pictures,
// with colours from a scheme. Windows bind Click; the other events pass their
// arguments by reference so that a handler can change them (a KeyDown handler
// that sets KeyCode to 0 stops the control's own handling of the key).
//
// Mouse buttons are 1 left, 2 right, 4 middle; Shift is 1 Shift, 2 Ctrl,
// 4 Alt; key codes are Windows virtual-key codes.
class stMultiButton : public QWidget {
    Q_OBJECT
public:
    explicit stMultiButton(QWidget* parent = nullptr);
    ~stMultiButton() override;

    int32_t ButtonType() const { return m_buttonType; }
    void setButtonType(int32_t type);
    QString Caption() const { return m_caption; }
    void setCaption(const QString& caption);
    // The control's own switch (QWidget::setEnabled sets it).
    bool Enabled() const { return isEnabled(); }
    int32_t ColorScheme() const { return m_colorScheme; }
    void setColorScheme(int32_t scheme);
    bool ShowFocusRect() const { return m_showFocusRect; }
    void setShowFocusRect(bool show);
    // Long colours, returned exactly as stored (system references included).
    int32_t BackColor() const { return m_backColor; }
    void setBackColor(int32_t color);
    int32_t ForeColor() const { return m_foreColor; }
    void setForeColor(int32_t color);
    QPixmap ButtonUpImage() const { return m_upImage; }
    void setButtonUpImage(const QPixmap& picture);
    QPixmap ButtonDownImage() const { return m_downImage; }
    void setButtonDownImage(const QPixmap& picture);
    QPixmap ButtonDisabledImage() const { return m_disabledImage; }
    void setButtonDisabledImage(const QPixmap& picture);
    int32_t PictureAlign() const { return m_pictureAlign; }
    void setPictureAlign(int32_t align);
    bool PictureResize() const { return m_pictureResize; }
    void setPictureResize(bool resize);
    QPixmap InsidePicture() const { return m_insidePicture; }
    void setInsidePicture(const QPixmap& picture);

    // The window's marks: the default button answers Enter, the cancel button
    // Escape (both by clicking, also while hidden). One of each per window;
    // marking a button clears the mark of the window's other buttons. Mark a
    // button once it sits on its window.
    bool Default() const { return m_default; }
    void setDefault(bool isDefault);
    bool Cancel() const { return m_cancel; }
    void setCancel(bool isCancel);

    // Saved settings, under the keys "BTYPE", "TX", "ENAB", "FONT",
    // "COLTYPE", "FOCUSR", "BCOL", "FCOL", "ButtonUpImage",
    // "ButtonDownImage", "ButtonDisabledImage", "BackColor", "PictureAlign",
    // "PictureResize", "InsidePicture". Fonts are kept as QFont::toString()
    // text and pictures as PNG bytes, so the map can be stored as it is.
    void InitProperties();
    void ReadProperties(const QVariantMap& bag);
    QVariantMap WriteProperties() const;

    // The access key in lower case, or a null QChar.
    QChar accessKey() const { return m_accessKey; }
    // A click as the host reports it: the up look, shown at once, then Click
    // (only while enabled).
    void click();

    // Room for the caption on one line with a margin round it: a layout
    // that has the room gives it. At the least the longest word of the
    // caption (which wraps at its blanks) and one line: no layout, however
    // short of room, leaves a button without width.
    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

    // What tests and hosts can look at: the drawing surface, the last painted
    // state, how many paints were done, and the inside picture's place.
    const QImage& surface() const { return m_surface; }
    int lastPaintedState() const { return m_lastState; }
    int paintCount() const { return m_paintCount; }
    const InsidePictureBox& insidePictureBox() const { return m_pic; }
    SchemeColors schemeColors() const { return m_colors; }

signals:
    void Click();
    void MouseDown(int16_t& Button, int16_t& Shift, float& X, float& Y);
    void MouseMove(int16_t& Button, int16_t& Shift, float& X, float& Y);
    void MouseUp(int16_t& Button, int16_t& Shift, float& X, float& Y);
    void KeyPress(int16_t& KeyAscii);
    void KeyDown(int16_t& KeyCode, int16_t& Shift);
    void KeyUp(int16_t& KeyCode, int16_t& Shift);
    // A saved property changed (the window definition should be saved again).
    void PropertyChanged(const QString& name);

protected:
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void mouseDoubleClickEvent(QMouseEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void keyReleaseEvent(QKeyEvent* event) override;
    void focusInEvent(QFocusEvent* event) override;
    void focusOutEvent(QFocusEvent* event) override;
    void changeEvent(QEvent* event) override;

private:
    void PaintButton(int state, bool force);
    void resizeStep(bool rebuildShape);
    void applyShape();
    void UpdateAccessKey();
    void recomputeColors();
    void pressed(int16_t button, int16_t shift, float x, float y);
    void released(int16_t button, int16_t shift, float x, float y);
    int currentState() const { return m_lastState < 0 ? btnstate::Up : m_lastState; }
    ButtonFace face() const;

    int32_t m_buttonType = 2;
    QString m_caption;
    int32_t m_colorScheme = 1;
    bool m_showFocusRect = true;
    int32_t m_backColor = 0;
    int32_t m_foreColor = 0;
    int32_t m_extraBackColor = 0; // "BackColor" of the saved settings, kept as read
    QPixmap m_upImage;
    QPixmap m_downImage;
    QPixmap m_disabledImage;
    int32_t m_pictureAlign = 0;
    bool m_pictureResize = false;
    QPixmap m_insidePicture;
    bool m_default = false;
    bool m_cancel = false;

    SchemeColors m_colors;
    QImage m_surface;
    int m_w = 0;
    int m_h = 0;
    InsidePictureBox m_pic;
    bool m_focused = false;
    int m_lastState = -1;
    QString m_lastCaption;
    int m_paintCount = 0;
    int16_t m_lastKey = 0;
    bool m_mouseDown = false;
    bool m_skipNextClick = false;
    QChar m_accessKey;
    QPointer<QShortcut> m_accessShortcut;
};

} // namespace bn
