#include "app/FinestreTerminali.h"

#include "components/avvisora/clsMSGs.h"
#include "core/ProgramState.h"
#include "core/Translation.h"
#include "sales/ModiVendita.h"
#include "sales/frmVendita.h"
#include "warehouse/frmMagazzino.h"
#include "warehouse/terminals/frmAndroidBridge.h"

#include <QApplication>
#include <QLineEdit>

namespace bn {

namespace {

// The serial data terminal's window is not in the program yet.
void seriale() {
    gMsg->MsgBox(Traduci(QStringLiteral("Terminale")) + QLatin1Char(' ') +
                     Traduci(QStringLiteral("non ancora disponibile")),
                 8);
}

} // namespace

void installaFinestreTerminali() {
    frmMagazzino::setApriTerminaleHook([](frmMagazzino& magazzino, const QString& tipo, const QString& destinazione) {
        if (tipo != QLatin1String("ANDROID")) {
            seriale();
            return;
        }
        frmAndroidBridge ponte(&magazzino);
        ponte.Init(destinazione);
        ponte.exec();
    });
    frmMagazzino::setFinestraTerminale(
        [](db::Connection&, const QString& tipo) -> std::optional<std::vector<RigaDocumento>> {
            if (tipo != QLatin1String("ANDROID")) {
                seriale();
                return std::nullopt;
            }
            frmAndroidBridge ponte(QApplication::activeWindow());
            ponte.Init(QStringLiteral("ARRIVI"));
            ponte.exec();
            return ponte.righeArrivo();
        });
    dialoghiVendita().terminalePortatile = [](frmVendita& vendita) {
        frmAndroidBridge ponte(&vendita);
        ponte.Init(QStringLiteral("VENDITE"));
        // Typed in as the cashier would: the code and Enter, the quantity key,
        // the quantity and Enter.
        ponte.setVendita({[&vendita](const QString& testo) { vendita.txInput->setText(testo); },
                          [&vendita] { vendita.cmdEnter_Click(); },
                          [&vendita](int tasto) { vendita.cmdKeyNum_Click(tasto); }});
        ponte.exec();
    };
}

} // namespace bn
