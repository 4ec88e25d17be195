#pragma once

#include <QPointer>
#include <QVariant>
#include <QVariantMap>
#include <QWidget>
#include <cstdint>

namespace bn {

// The auto-resize control. Sited on a window, it keeps every control of the
// window in proportion to the window's design size: position, size and font
// size follow the window at each resize. It hides itself and needs no code in
// the host beyond the design size (its saved settings).
//
// The controls are the window's child widgets, and the children of plain
// containers among them (QWidget, QFrame, QGroupBox); compound widgets keep
// their inner parts. A child QObject that carries the properties X1, Y1, X2
// and Y2 is a line. Each control's design geometry is kept in its property
// "Tag" ("left(::)top(::)width(::)height(::)fontsize", or
// "line(::)X1(::)Y1(::)X2(::)Y2"), so hosts must not use "Tag" otherwise.
class autoStyle : public QWidget {
    Q_OBJECT
public:
    explicit autoStyle(QWidget* host);
    ~autoStyle() override;

    bool ResizeEnabled() const { return m_resizeEnabled; }
    void setResizeEnabled(bool enabled);
    // The design size (the host's inner size when it was laid out); writing
    // these has no effect, as the design size comes from the saved settings.
    QVariant getParentWidth() const { return QVariant::fromValue<int32_t>(m_parentWidth); }
    void setParentWidth(const QVariant&) {}
    QVariant getParentHeight() const { return QVariant::fromValue<int32_t>(m_parentHeight); }
    void setParentHeight(const QVariant&) {}

    // Saved settings: "getParentWidth", "getParentHeight" (0 when missing) and
    // "ResizeEnabled" (true when missing).
    void ReadProperties(const QVariantMap& bag);
    QVariantMap WriteProperties() const;
    // Records the host's current inner size as the design size, as saving
    // the laid-out window does.
    void recordDesignSize();

    // The window whose resizing drives the control.
    QWidget* host() const { return buffForm; }

signals:
    void AfterResised(double& ScaleX, double& ScaleY);
    // A saved setting changed.
    void PropertyChanged(const QString& name);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void buffForm_Resize();
    void tagControls();

    QPointer<QWidget> buffForm;
    int32_t m_parentWidth = 0;
    int32_t m_parentHeight = 0;
    bool m_resizeEnabled = true;
    bool m_tagged = false;
};

} // namespace bn
