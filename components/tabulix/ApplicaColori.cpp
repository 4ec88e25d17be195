#include "components/tabulix/ApplicaColori.h"

#include "base/VbColor.h"
#include "components/tabulix/EditorSettings.h"
#include "components/tabulix/TabulixHelpers.h"
#include "widgets/stMultiButton.h"

#include <QAbstractButton>
#include <QCheckBox>
#include <QFrame>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QWidget>

namespace bn::tabulix {
namespace {

int32_t faccia(const EditorSettings& s, const QString& nome) {
    switch (coloreBottone(nome)) {
    case ColoreBottone::OK: return s.OKButtonColor;
    case ColoreBottone::Cancel: return s.CancelButtonColor;
    case ColoreBottone::New: return s.NewButtonColor;
    case ColoreBottone::Search: return s.SearchButtonColor;
    case ColoreBottone::Buttons: break;
    }
    return s.ButtonsColor;
}

void colora(QWidget* w, QPalette::ColorRole ruolo, int32_t colore) {
    QPalette p = w->palette();
    p.setColor(ruolo, vbColor(colore));
    w->setPalette(p);
}

} // namespace

void ApplicaColori(QWidget* window) {
    const EditorSettings& s = editorSettings();
    {
        QPalette p = window->palette();
        p.setColor(QPalette::Window, vbColor(s.WindowColor));
        p.setColor(QPalette::WindowText, vbColor(s.TextForeColor));
        window->setPalette(p);
        window->setAutoFillBackground(true);
    }
    for (QWidget* w : window->findChildren<QWidget*>()) {
        if (auto* b = qobject_cast<stMultiButton*>(w)) {
            b->setColorScheme(2);
            b->setBackColor(faccia(s, b->objectName()));
            b->setForeColor(s.TextOnWindowColor);
        } else if (auto* pb = qobject_cast<QPushButton*>(w)) {
            QPalette p = pb->palette();
            p.setColor(QPalette::Button, vbColor(faccia(s, pb->objectName())));
            p.setColor(QPalette::ButtonText, vbColor(s.TextOnWindowColor));
            pb->setPalette(p);
        } else if (auto* e = qobject_cast<QLineEdit*>(w)) {
            QPalette p = e->palette();
            p.setColor(QPalette::Base, vbColor(s.TextBackColor));
            p.setColor(QPalette::Text, vbColor(s.TextForeColor));
            e->setPalette(p);
        } else if (qobject_cast<QCheckBox*>(w) || qobject_cast<QRadioButton*>(w)) {
            QPalette p = w->palette();
            p.setColor(QPalette::WindowText, vbColor(s.TextOnWindowColor));
            if (w->parentWidget())
                p.setColor(QPalette::Window, w->parentWidget()->palette().color(QPalette::Window));
            w->setPalette(p);
        } else if (auto* g = qobject_cast<QGroupBox*>(w)) {
            QPalette p = g->palette();
            p.setColor(QPalette::Window, vbColor(s.WindowEvidColor));
            p.setColor(QPalette::WindowText, vbColor(s.TextOnWindowColor));
            g->setPalette(p);
            g->setAutoFillBackground(true);
        } else if (auto* l = qobject_cast<QLabel*>(w)) {
            // A label with a border keeps its own colours.
            if (l->frameShape() == QFrame::NoFrame) {
                l->setAutoFillBackground(false);
                colora(l, QPalette::WindowText, s.TextOnWindowColor);
            }
        }
    }
}

} // namespace bn::tabulix
