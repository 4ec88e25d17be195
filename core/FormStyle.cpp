/*
 * Recolours a window and the controls in it from the program's palette globals. The window comes
 * first; then styleChildren() walks down the widget tree and styleControl() chooses the treatment
 * by widget class. A control is styled before its own children, which matters because check boxes
 * and radio buttons copy the background their container has by then. Button colours come from
 * words in the button's name and, for stMultiButton, its caption.
 */
#include "core/FormStyle.h"

#include "components/avvisora/clsMSGs.h"
#include "core/ProgramState.h"
#include "base/RuntimeError.h"
#include "base/VbColor.h"
#include "widgets/stMultiButton.h"

#include <QCalendarWidget>
#include <QChart>
#include <QChartView>
#include <QCheckBox>
#include <QDateTimeEdit>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QTabBar>
#include <QTabWidget>
#include <QWidget>
#include <cstring>
#include <initializer_list>

namespace bn {
namespace {

bool containsAny(const QString& text, std::initializer_list<const char*> words) {
    for (const char* w : words) {
        if (text.contains(QLatin1String(w), Qt::CaseInsensitive)) return true;
    }
    return false;
}

// Starts from the widget's present palette, so roles that are not listed keep their colours.
// Setting a role without a group covers active, inactive and disabled alike.
void setColors(QWidget& w, std::initializer_list<std::pair<QPalette::ColorRole, int32_t>> roles) {
    QPalette pal = w.palette();
    for (const auto& [role, color] : roles)
        pal.setColor(role, vbColor(color));
    w.setPalette(pal);
}

void styleWindow(QWidget& window) {
    // Skips the window's own colours only; ImpostaStileForm() still styles the controls inside it.
    if (window.objectName() == QLatin1String("frmMain")) return;
    setColors(window, {{QPalette::Window, gColWindow}, {QPalette::WindowText, gColTextOnWindow}});
    window.setAutoFillBackground(true);
}

void styleLabel(QLabel& label) {
    const bool framed = label.frameShape() != QFrame::NoFrame;
    const bool opaque = label.autoFillBackground();
    if (framed && opaque) return;
    label.setAutoFillBackground(false);
    setColors(label, {{QPalette::WindowText, gColTextOnWindow}});
}

void styleCalendar(QDateTimeEdit& edit) {
    if (!edit.calendarPopup()) return;
    QCalendarWidget* calendar = edit.calendarWidget();
    if (!calendar) return;
    QPalette pal = calendar->palette();
    const QColor evid = vbColor(gColWindowEvid);
    const QColor text = vbColor(gColTextOnWindow);
    pal.setColor(QPalette::Base, evid); // the calendar
    pal.setColor(QPalette::Window, evid);
    pal.setColor(QPalette::Highlight, evid); // its title bar
    pal.setColor(QPalette::Text, text);
    pal.setColor(QPalette::WindowText, text);
    pal.setColor(QPalette::HighlightedText, text);                           // the title's text
    // Has to come after the Text role above, which is set for all groups, disabled included, and
    // would overwrite this grey.
    pal.setColor(QPalette::Disabled, QPalette::Text, QColor(144, 144, 144)); // days of other months
    calendar->setPalette(pal);
}

void styleControl(QWidget& w) {
    if (auto* button = qobject_cast<stMultiButton*>(&w)) {
        // With gFastButtons off the button keeps the type it already has.
        if (gFastButtons) button->setButtonType(4);
        button->setColorScheme(2);
        button->setBackColor(coloreBottoneDisegnato(button->objectName(), button->Caption()));
        button->setForeColor(gColTextOnWindow);
        return;
    }
    if (qobject_cast<QLineEdit*>(&w) || qobject_cast<QPlainTextEdit*>(&w)) {
        setColors(w, {{QPalette::Base, gColTextBack}, {QPalette::Text, gColTextFore}});
        return;
    }
    if (auto* label = qobject_cast<QLabel*>(&w)) {
        if (!label->pixmap().isNull()) {
            setColors(w, {{QPalette::Window, gColWindow}});
            w.setAutoFillBackground(true);
        } else {
            styleLabel(*label);
        }
        return;
    }
    if (auto* push = qobject_cast<QPushButton*>(&w)) {
        setColors(*push, {{QPalette::Button, coloreBottone(push->objectName())}});
        return;
    }
    if (qobject_cast<QGroupBox*>(&w)) {
        setColors(w, {{QPalette::Window, gColWindowEvid}, {QPalette::WindowText, gColTextOnWindow}});
        w.setAutoFillBackground(true);
        return;
    }
    if (qobject_cast<QCheckBox*>(&w) || qobject_cast<QRadioButton*>(&w)) {
        QWidget* container = w.parentWidget();
        QPalette pal = w.palette();
        pal.setColor(QPalette::WindowText, vbColor(gColTextOnWindow));
        // Inside a group box this normally picks up gColWindowEvid, which the walk has already put
        // in the box's palette.
        if (container)
            pal.setColor(QPalette::Window, container->palette().color(container->backgroundRole()));
        w.setPalette(pal);
        return;
    }
    if (auto* edit = qobject_cast<QDateTimeEdit*>(&w)) {
        styleCalendar(*edit);
        return;
    }
    if (auto* chartView = qobject_cast<QChartView*>(&w)) {
        if (QChart* chart = chartView->chart()) {
            chart->setBackgroundVisible(true);
            chart->setBackgroundBrush(QBrush(Qt::white));
        }
        return;
    }
    // A tab control's pages hold what picture boxes laid over a tab strip
    // would hold: they take the window's colour, or the labels styled in the
    // window's text colour would vanish on the style's white pane; the tabs
    // take the frame colour for the same reason.
    if (auto* tabs = qobject_cast<QTabWidget*>(&w)) {
        setColors(*tabs->tabBar(), {{QPalette::Window, gColWindow}, {QPalette::Button, gColWindowEvid},
                                    {QPalette::ButtonText, gColTextOnWindow}});
        for (int i = 0; i < tabs->count(); ++i) {
            if (QWidget* page = tabs->widget(i)) {
                // Done here because a page is usually a plain QWidget, for which styleControl()
                // has no branch when the walk reaches it.
                setColors(*page, {{QPalette::Window, gColWindow}});
                page->setAutoFillBackground(true);
            }
        }
        return;
    }
    // The shape: a frame of the plain class, drawn solid in the frame colour.
    if (std::strcmp(w.metaObject()->className(), "QFrame") == 0) {
        // The test above compares the class name because a cast to QFrame would also catch labels,
        // list views and other classes derived from it.
        setColors(w, {{QPalette::Window, gColWindowEvid}, {QPalette::WindowText, gColWindowEvid}});
        w.setAutoFillBackground(true);
    }
}

void styleChildren(QWidget& parent) {
    for (QObject* child : parent.children()) {
        auto* w = qobject_cast<QWidget*>(child);
        // A child that is a window of its own, such as a dialog, is left out together with
        // everything below it.
        if (!w || w->isWindow()) continue;
        // The try covers one control: a refused value ends the styling of that control, while its
        // children and siblings still get theirs. Without gMsg the error passes silently.
        try {
            styleControl(*w);
        } catch (const RuntimeError& e) {
            if (gMsg)
                gMsg->MsgBox(QStringLiteral("Errore ") + QString::number(e.number()) + QStringLiteral(": ") +
                                 e.description(),
                             8, QString(), 0, false);
        }
        // This also enters composite widgets, so the line edit inside a date editor gets the
        // text-box colours.
        styleChildren(*w);
    }
}

} // namespace

// "cmdNuovaRicerca" holds both "nuov" and "cerca" and gets gColNew; "btnBook" gets gColOK through
// its "ok".
int32_t coloreBottone(const QString& name) {
    if (containsAny(name, {"conf", "ok", "salv"})) return gColOK;
    if (containsAny(name, {"canc", "annul", "fine", "esci"})) return gColCancel;
    if (containsAny(name, {"nuov", "new"})) return gColNew;
    if (containsAny(name, {"cerca", "search"})) return gColSearch;
    return gColButtons;
}

// Name and caption are tested together, group by group, so the caption can outrank the name:
// "btnNuovo" with the caption "Conferma" gives gColOK, not gColNew. "save" and "sele" count in the
// name alone, and coloreBottone() does not know them: "cmdSeleziona" is gColOK here but
// gColButtons there.
int32_t coloreBottoneDisegnato(const QString& name, const QString& caption) {
    if (containsAny(name, {"conf", "ok", "save", "salv", "sele"}) ||
        containsAny(caption, {"conf", "ok", "salv"}))
        return gColOK;
    if (containsAny(name, {"canc", "annul", "fine", "esci"}) ||
        containsAny(caption, {"canc", "annul", "fine", "esci"}))
        return gColCancel;
    if (containsAny(name, {"nuov", "new"}) || containsAny(caption, {"nuov", "new"})) return gColNew;
    if (containsAny(name, {"cerca", "search"}) || containsAny(caption, {"cerca", "search"}))
        return gColSearch;
    return gColButtons;
}

void ImpostaStileForm(QWidget& window) {
    styleWindow(window);
    styleChildren(window);
}

} // namespace bn
