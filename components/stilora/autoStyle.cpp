#include "components/stilora/autoStyle.h"

#include <QEvent>
#include <QFrame>
#include <QGroupBox>
#include <algorithm>
#include <cmath>

namespace bn {
namespace {

const char* const TagProperty = "Tag";
const QString Separator = QStringLiteral("(::)");

int nearest(double v) {
    return static_cast<int>(std::nearbyint(v));
}

QString number(double v) {
    return QString::number(v, 'g', 12);
}

// A plain container whose children are the window's controls too.
bool isContainer(const QWidget* w) {
    const QMetaObject* mo = w->metaObject();
    return mo == &QWidget::staticMetaObject || mo == &QFrame::staticMetaObject ||
           qobject_cast<const QGroupBox*>(w);
}

bool isLine(const QObject* o) {
    return !o->isWidgetType() && o->property("X1").isValid() && o->property("Y1").isValid() &&
           o->property("X2").isValid() && o->property("Y2").isValid();
}

void collectControls(QObject* parent, const QObject* self, QList<QObject*>& out) {
    for (QObject* child : parent->children()) {
        if (child == self) continue;
        if (auto* w = qobject_cast<QWidget*>(child)) {
            if (w->isWindow()) continue;
            out.append(w);
            if (isContainer(w)) collectControls(w, self, out);
        } else if (isLine(child)) {
            out.append(child);
        }
    }
}

} // namespace

autoStyle::autoStyle(QWidget* host) : QWidget(host) {
    setObjectName(QStringLiteral("autoStyle"));
    if (host) {
        buffForm = host->window();
        buffForm->installEventFilter(this);
    }
    hide();
}

autoStyle::~autoStyle() = default;

void autoStyle::setResizeEnabled(bool enabled) {
    m_resizeEnabled = enabled;
    emit PropertyChanged(QStringLiteral("ResizeEnabled"));
}

void autoStyle::ReadProperties(const QVariantMap& bag) {
    m_parentHeight = bag.value(QStringLiteral("getParentHeight"), 0).toInt();
    m_parentWidth = bag.value(QStringLiteral("getParentWidth"), 0).toInt();
    m_resizeEnabled = bag.value(QStringLiteral("ResizeEnabled"), true).toBool();
}

QVariantMap autoStyle::WriteProperties() const {
    return {{QStringLiteral("getParentWidth"), m_parentWidth},
            {QStringLiteral("getParentHeight"), m_parentHeight},
            {QStringLiteral("ResizeEnabled"), m_resizeEnabled}};
}

void autoStyle::recordDesignSize() {
    if (!buffForm) return;
    m_parentWidth = buffForm->width();
    m_parentHeight = buffForm->height();
}

bool autoStyle::eventFilter(QObject* watched, QEvent* event) {
    if (watched == buffForm && event->type() == QEvent::Resize) buffForm_Resize();
    return QWidget::eventFilter(watched, event);
}

// The design geometry is taken once, from the controls as they stand at the
// first rescaling.
void autoStyle::tagControls() {
    QList<QObject*> controls;
    collectControls(buffForm, this, controls);
    for (QObject* o : controls) {
        QString tag;
        if (auto* w = qobject_cast<QWidget*>(o)) {
            const QRect g = w->geometry();
            tag = number(g.x()) + Separator + number(g.y()) + Separator + number(g.width()) + Separator +
                  number(g.height()) + Separator;
            const double size = w->font().pointSizeF();
            if (size > 0) tag += number(size);
        } else {
            tag = QStringLiteral("line") + Separator + number(o->property("X1").toDouble()) + Separator +
                  number(o->property("Y1").toDouble()) + Separator + number(o->property("X2").toDouble()) +
                  Separator + number(o->property("Y2").toDouble());
        }
        o->setProperty(TagProperty, tag);
    }
    m_tagged = true;
}

void autoStyle::buffForm_Resize() {
    // A host laid out without a design size cannot be scaled.
    if (!m_resizeEnabled || !buffForm || m_parentWidth <= 0 || m_parentHeight <= 0) return;
    double scaleX = static_cast<double>(buffForm->width()) / m_parentWidth;
    double scaleY = static_cast<double>(buffForm->height()) / m_parentHeight;
    if (!m_tagged) tagControls();
    const double fontScale = std::min(scaleX, scaleY);

    QList<QObject*> controls;
    collectControls(buffForm, this, controls);
    for (QObject* o : controls) {
        const QString tag = o->property(TagProperty).toString();
        if (tag.isEmpty()) continue; // added after the design geometry was taken
        const QStringList parts = tag.split(Separator);
        auto part = [&parts](int i, bool& ok) {
            return i < parts.size() ? parts.at(i).toDouble(&ok) : (ok = false, 0.0);
        };
        bool ok = false;
        if (parts.value(0) == QLatin1String("line")) {
            const char* names[4] = {"X1", "Y1", "X2", "Y2"};
            for (int i = 0; i < 4; ++i) {
                const double v = part(i + 1, ok);
                if (ok) o->setProperty(names[i], nearest(v * (i % 2 == 0 ? scaleX : scaleY)));
            }
            continue;
        }
        auto* w = qobject_cast<QWidget*>(o);
        if (!w) continue;
        const double size = part(4, ok);
        if (ok && size > 0) {
            QFont f = w->font();
            f.setPointSizeF(size * fontScale);
            w->setFont(f);
        }
        double g[4] = {0, 0, 0, 0};
        bool all = true;
        for (int i = 0; i < 4; ++i) {
            g[i] = part(i, ok);
            all = all && ok;
        }
        if (all)
            w->setGeometry(nearest(g[0] * scaleX), nearest(g[1] * scaleY), nearest(g[2] * scaleX),
                           nearest(g[3] * scaleY));
    }
    emit AfterResised(scaleX, scaleY);
}

} // namespace bn
