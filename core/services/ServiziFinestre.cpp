/*
 * Gives windows a timed wait, a forced redraw for displays that need one, and the terminal kind
 * read from the INI file. The redraw is reached directly or through the hook that
 * InstallaRinfrescaForm sets, and one shared flag keeps a redraw from starting inside another.
 */
#include "core/services/ServiziFinestre.h"

#include "core/CommonHelpers.h"
#include "core/IniFile.h"
#include "core/ProgramState.h"
#include "db/DbAccess.h"
#include "widgets/stMultiButton.h"

#include <QDialog>
#include <QPointer>
#include <QWidget>

namespace bn {
namespace {

bool g_rinfrescoInCorso = false;

} // namespace

void Attesa(float centesimi) {
    if (centesimi <= 0) return;
    // Attendi takes seconds: 50 hundredths become 0.5.
    db::Attendi(centesimi / 100.0f);
}

void RinfrescaForm(QWidget& finestra) {
    if (!gDisplayRefresh || g_rinfrescoInCorso) return;
    g_rinfrescoInCorso = true;
    try {
        auto* dialogo = qobject_cast<QDialog*>(&finestra);
        const bool modale = dialogo && dialogo->isModal() && dialogo->isVisible();
        if (!modale) {
            finestra.hide();
            finestra.show();
        }
        const QList<QWidget*> controlli = finestra.findChildren<QWidget*>();
        for (QWidget* w : controlli) {
            // A control may go away while the events of the redraw run.
            const QPointer<QWidget> controllo(w);
            // The list was taken before the loop, so a control destroyed since then shows up here
            // as a null pointer.
            if (!controllo || !controllo->isVisible()) continue;
            if (auto* pulsante = qobject_cast<stMultiButton*>(controllo.data())) pulsante->setButtonType(2);
            // Checked again, because setting the type may itself have led to the control's
            // removal.
            if (controllo) {
                controllo->update();
                controllo->repaint();
            }
        }
    } catch (...) {
        // A control that fails is skipped; the flag is cleared below.
    }
    // Reached after an exception too, since the handler above swallows it; a flag left set would
    // block every later redraw.
    g_rinfrescoInCorso = false;
}

void InstallaRinfrescaForm() {
    setRefreshFormHook([](QWidget& finestra) { RinfrescaForm(finestra); });
}

QString TipoTerminale() {
    return LeggiIni(QStringLiteral("TERMINALE"), QStringLiteral("PN"), QStringLiteral("TERMINALE"));
}

} // namespace bn
