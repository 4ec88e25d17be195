#include "widgets/WindowHelpers.h"

#include "base/VbColor.h"

#include <QApplication>
#include <QBrush>
#include <QCoreApplication>
#include <QEvent>
#include <QIcon>
#include <QPainter>
#include <QPointer>
#include <QProxyStyle>
#include <QStyleOption>
#include <QTabBar>
#include <QTabWidget>
#include <QTimer>
#include <QToolBar>
#include <QWidget>

namespace bn {

std::array<QVariant, 16> gColoriTab;

namespace {

int32_t& captionColor() {
    static int32_t color = 0;
    return color;
}

int32_t& headerColor() {
    static int32_t color = 0;
    return color;
}

constexpr const char* kPainterName = "bnTabStripPainter";
// How much lower the tabs that are not selected stand.
constexpr int kLowered = 3;

int32_t longOf(const QVariant& v) {
    bool ok = false;
    const int32_t value = v.toInt(&ok);
    return ok ? value : 0;
}

// The background the strip's parent window paints with.
QColor parentBackground(QWidget& strip) {
    QWidget* parent = strip.parentWidget() ? strip.parentWidget() : &strip;
    return parent->palette().color(parent->backgroundRole());
}

// The lit and the shaded edge of a raised surface of the colour.
QColor lit(const QColor& c) {
    return QColor((c.red() * 2 + 255 * 3) / 5, (c.green() * 2 + 255 * 3) / 5, (c.blue() * 2 + 255 * 3) / 5);
}
QColor shaded(const QColor& c) {
    return QColor(c.red() / 2, c.green() / 2, c.blue() / 2);
}

// Paints the tab bar (and, for a tab widget, its page area) in place of the
// style; installed as an event filter on both.
class TabStripPainter : public QObject {
public:
    TabStripPainter(QWidget& strip, QTabBar& bar) : QObject(&strip), m_strip(&strip), m_bar(&bar) {
        setObjectName(QString::fromLatin1(kPainterName));
        m_bar->installEventFilter(this);
        if (m_strip != m_bar) m_strip->installEventFilter(this);
        m_bar->update();
        m_strip->update();
    }

    ~TabStripPainter() override {
        if (m_bar) {
            m_bar->removeEventFilter(this);
            m_bar->update();
        }
        if (m_strip && m_strip != m_bar) {
            m_strip->removeEventFilter(this);
            m_strip->update();
        }
    }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override {
        if (event->type() != QEvent::Paint) return false;
        if (watched == m_bar) {
            paintBar();
            return true;
        }
        if (watched == m_strip) {
            paintBody();
            return true;
        }
        return false;
    }

private:
    QColor header() {
        if (headerColor() == 0) headerColor() = toVbColor(parentBackground(*m_strip));
        return vbColor(headerColor());
    }

    void paintBar() {
        QPainter p(m_bar);
        p.fillRect(m_bar->rect(), header());
        p.setFont(m_bar->font());
        // As on any tab strip, the selected tab stands higher than the others
        // and opens onto its page, whose lit edge runs along the foot of the
        // row: the open page shows at a glance even when tabs, band and page
        // share one colour.
        const int foot = m_bar->height() - 1;
        const int current = m_bar->currentIndex();
        QRect opening;
        for (int i = 0; i < m_bar->count(); ++i) {
            QRect r = m_bar->tabRect(i);
            const bool selected = i == current;
            const int entry = i + 1;
            const QColor fill =
                entry < static_cast<int>(gColoriTab.size()) ? vbColor(longOf(gColoriTab[entry])) : header();
            if (selected) {
                r.setBottom(foot);
                opening = r;
            } else {
                r.setTop(r.top() + kLowered);
            }
            p.fillRect(r, fill);
            p.fillRect(QRect(r.left(), r.top(), r.width(), selected ? 2 : 1), lit(fill));
            p.fillRect(QRect(r.left(), r.top(), 1, r.height()), lit(fill));
            p.fillRect(QRect(r.right(), r.top() + 1, 1, r.height() - 1), shaded(fill));
            const QIcon icon = m_bar->tabIcon(i);
            if (!icon.isNull()) {
                const QSize size = m_bar->iconSize();
                const int x = r.left() + (selected ? 6 : 2);
                const int y = r.top() + (r.height() - size.height()) / 2;
                icon.paint(&p, QRect(QPoint(x, y), size));
                r.setLeft(x + size.width() + 1);
            }
            p.setPen(vbColor(captionColor()));
            p.drawText(r, Qt::AlignCenter | Qt::TextSingleLine, m_bar->tabText(i));
        }
        const QColor page = lit(parentBackground(*m_strip));
        if (opening.isNull()) {
            p.fillRect(QRect(0, foot, m_bar->width(), 1), page);
        } else {
            p.fillRect(QRect(0, foot, opening.left() + 1, 1), page);
            p.fillRect(QRect(opening.right(), foot, m_bar->width() - opening.right(), 1), page);
        }
    }

    // The page area below the tab row in the parent's colour, the band
    // beside the tab bar in the header colour.
    void paintBody() {
        QPainter p(m_strip);
        const QRect all = m_strip->rect();
        const int tabHeight = m_bar->isHidden() ? 0 : m_bar->geometry().bottom() + 1;
        p.fillRect(QRect(0, 0, all.width(), tabHeight), header());
        // The lit edge of the page runs on beside the tabs.
        if (tabHeight > 0) p.fillRect(QRect(0, tabHeight - 1, all.width(), 1), lit(parentBackground(*m_strip)));
        p.fillRect(QRect(0, tabHeight, all.width(), all.height() - tabHeight), parentBackground(*m_strip));
    }

    QPointer<QWidget> m_strip;
    QPointer<QTabBar> m_bar;
};

// Tool bars paint their panel through the style, which may draw a gradient
// of its own; this one paints it with the bar's background brush.
class BrushPanelStyle : public QProxyStyle {
public:
    void drawControl(ControlElement element, const QStyleOption* option, QPainter* painter,
                     const QWidget* widget) const override {
        if (element == CE_ToolBar && widget) {
            painter->fillRect(option->rect, widget->palette().brush(QPalette::Window));
            return;
        }
        QProxyStyle::drawControl(element, option, painter, widget);
    }
    void drawPrimitive(PrimitiveElement element, const QStyleOption* option, QPainter* painter,
                       const QWidget* widget) const override {
        if (element == PE_PanelToolBar && widget) {
            painter->fillRect(option->rect, widget->palette().brush(QPalette::Window));
            return;
        }
        QProxyStyle::drawPrimitive(element, option, painter, widget);
    }
};

QStyle* brushPanelStyle() {
    static QPointer<QStyle> style;
    if (!style) {
        style = new BrushPanelStyle;
        style->setParent(QCoreApplication::instance());
    }
    return style;
}

TabStripPainter* painterOf(QWidget& strip) {
    return strip.findChild<TabStripPainter*>(QString::fromLatin1(kPainterName), Qt::FindDirectChildrenOnly);
}

} // namespace

bool PuoStareDavanti(const QWidget* window) {
    const QWidget* modale = QApplication::activeModalWidget();
    if (!modale || !window) return true;
    // The modal window itself, or one of its own windows, may.
    for (const QWidget* w = window->window(); w; w = w->parentWidget())
        if (w == modale) return true;
    return false;
}

namespace {

// Without a window manager a window is mapped where it stood in the stack,
// and nothing keeps a dialog above its window: a modal window shown again
// after another window came up, or one that window raises over, would sit
// behind it, unpainted, while it blocks that window. So every modal window
// is raised once it shows, after whatever else the same event did.
class ModaliDavanti : public QObject {
public:
    using QObject::QObject;

protected:
    bool eventFilter(QObject* o, QEvent* e) override {
        if (e->type() == QEvent::Show && o->isWidgetType()) {
            auto* w = static_cast<QWidget*>(o);
            if (w->isWindow() && w->isModal())
                QTimer::singleShot(0, w, [w] {
                    if (w->isVisible()) w->raise();
                });
        }
        return false;
    }
};

void installaModaliDavanti() {
    auto* app = qobject_cast<QApplication*>(QCoreApplication::instance());
    // Only a screen that stacks windows needs it.
    if (!app || QGuiApplication::platformName() == QLatin1String("offscreen") ||
        QGuiApplication::platformName() == QLatin1String("minimal"))
        return;
    app->installEventFilter(new ModaliDavanti(app));
}

} // namespace

Q_COREAPP_STARTUP_FUNCTION(installaModaliDavanti)

int32_t SempreInPrimoPiano(QWidget* window, bool onTop) {
    if (!window) return 0;
    QWidget* top = window->window();
    const bool already = top->windowFlags().testFlag(Qt::WindowStaysOnTopHint);
    if (already != onTop) {
        // Changing a window's flags hides it; it comes back where it was.
        const bool visible = top->isVisible();
        const QRect geometry = top->geometry();
        top->setWindowFlag(Qt::WindowStaysOnTopHint, onTop);
        if (visible) {
            top->setGeometry(geometry);
            top->show();
        }
    }
    if (onTop) {
        if (top->isVisible()) top->raise();
        return 1;
    }
    return 0;
}

void ImpostaSfondo(QWidget& window, const QBrush& brush, int32_t mode) {
    QWidget* target = nullptr;
    if (mode == 1)
        target = &window;
    else if (mode == 2)
        target = window.findChild<QToolBar*>();
    if (!target) return;
    QPalette pal = target->palette();
    pal.setBrush(QPalette::Window, brush);
    target->setPalette(pal);
    target->setAutoFillBackground(true);
    if (qobject_cast<QToolBar*>(target)) target->setStyle(brushPanelStyle());
    target->update();
}

void SetTabBackColor(int32_t color) {
    captionColor() = color;
}
void SetTabHeaderColor(int32_t color) {
    headerColor() = color;
}
int32_t tabCaptionColor() {
    return captionColor();
}
int32_t tabHeaderColor() {
    return headerColor();
}

void SubclassTabStrip(QWidget& strip) {
    if (painterOf(strip)) return;
    QTabBar* bar = qobject_cast<QTabBar*>(&strip);
    if (auto* tabs = qobject_cast<QTabWidget*>(&strip)) bar = tabs->tabBar();
    if (!bar) return;
    new TabStripPainter(strip, *bar);
}

void UnsubclassTabStrip(QWidget& strip) {
    delete painterOf(strip);
}

} // namespace bn
