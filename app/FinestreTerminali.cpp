/*
 * Installs the callbacks that open a handheld terminal's window from the inventory, the goods
 * arrival and the sales screen. Each callback builds its window on the stack, prepares it, runs it
 * modally and, for an arrival, returns the rows it collected. For a sale, the window gets
 * functions that drive the sales screen's own input box and keys.
 */
#include "app/FinestreTerminali.h"

#include "sales/ModiVendita.h"
#include "sales/frmVendita.h"
#include "warehouse/frmMagazzino.h"
#include "warehouse/terminals/frmAndroidBridge.h"
#include "warehouse/terminals/frmPalmoScan.h"

#include <QApplication>
#include <QLineEdit>

namespace bn {

void installaFinestreTerminali() {
    frmMagazzino::setApriTerminaleHook([](frmMagazzino& magazzino, const QString& tipo, const QString& destinazione) {
        // The match is exact and case-sensitive: any type other than "ANDROID", an empty one
        // included, opens frmPalmoScan.
        if (tipo != QLatin1String("ANDROID")) {
            frmPalmoScan palmo(&magazzino);
            palmo.Funzione = QStringLiteral("inventario");
            palmo.carica();
            palmo.exec();
            return;
        }
        frmAndroidBridge ponte(&magazzino);
        ponte.Init(destinazione);
        ponte.exec();
    });
    frmMagazzino::setFinestraTerminale(
        [](db::Connection&, const QString& tipo) -> std::optional<std::vector<RigaDocumento>> {
            if (tipo != QLatin1String("ANDROID")) {
                frmPalmoScan palmo(QApplication::activeWindow());
                palmo.Funzione = QStringLiteral("arrivi");
                palmo.carica();
                palmo.exec();
                return palmo.righeArrivo();
            }
            frmAndroidBridge ponte(QApplication::activeWindow());
            ponte.Init(QStringLiteral("ARRIVI"));
            ponte.exec();
            return ponte.righeArrivo();
        });
    dialoghiVendita().terminalePortatile = [](frmVendita& vendita) {
        frmAndroidBridge ponte(&vendita);
        ponte.Init(QStringLiteral("VENDITE"));
        // Handed over before exec, because the window is modal and the sale has to be connected
        // while it runs.
        ponte.setVendita(inserimentoInVendita(vendita));
        ponte.exec();
    };
}

// The three functions hold a reference to the sales screen, so they must not be called after it is
// destroyed.
InserimentoVendita inserimentoInVendita(frmVendita& vendita) {
    // Typed in as the cashier would: the code and Enter, the quantity key,
    // the quantity and Enter. Enter tells whether the code made a row.
    return {[&vendita](const QString& testo) { vendita.txInput->setText(testo); },
            [&vendita] {
                const int prima = vendita.vendita().numeroRighe();
                vendita.cmdEnter_Click();
                // Success is judged by the row count alone: going from 3 to 4 answers true,
                // staying at 3 answers false.
                return vendita.vendita().numeroRighe() > prima;
            },
            [&vendita](int tasto) { vendita.cmdKeyNum_Click(tasto); }};
}

} // namespace bn
