/*
 * Gives a maintenance window the program's colours while its date fields keep their own.
 * AvvioFinestra() sets up palette, button style and messages before it has the window coloured.
 * SetFormColors() notes the palettes of the date fields, lets ImpostaStileForm() act on the whole
 * window, then puts them back; noting them any later would keep the changed colours.
 */
#include "tools/common/ColoriFinestra.h"

#include "core/FormStyle.h"
#include "core/ProgramState.h"

#include <QCalendarWidget>
#include <QDateTimeEdit>
#include <QPalette>
#include <QWidget>
#include <vector>

namespace bn::manutenzione {

void AvvioFinestra(QWidget& window) {
    ImpostaPalette();
    // The maintenance windows draw their buttons the ordinary way.
    gFastButtons = false;
    CreaMessaggi();
    SetFormColors(window);
}

void SetFormColors(QWidget& window) {
    struct Tenuta {
        QWidget* widget;
        QPalette palette;
        bool autoFill;
    };
    std::vector<Tenuta> tenute;
    auto tieni = [&tenute](QWidget* w) {
        tenute.push_back({w, w->palette(), w->autoFillBackground()});
        for (auto* child : w->findChildren<QWidget*>())
            tenute.push_back({child, child->palette(), child->autoFillBackground()});
    };
    for (auto* edit : window.findChildren<QDateTimeEdit*>()) {
        tieni(edit);
        // calendarWidget() gives null for a field without a calendar popup.
        if (QCalendarWidget* cal = edit->calendarWidget()) tieni(cal);
    }
    ImpostaStileForm(window);
    for (const Tenuta& t : tenute) {
        t.widget->setPalette(t.palette);
        t.widget->setAutoFillBackground(t.autoFill);
    }
}

} // namespace bn::manutenzione
