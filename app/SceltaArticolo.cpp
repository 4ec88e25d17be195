/*
 * Puts one shared article picker behind the hooks that other windows call. Installing the hooks
 * opens nothing; each later call runs the picker modally and hands back the chosen code, while the
 * stock hook shows its own window.
 */
#include "app/SceltaArticolo.h"

#include "masterdata/articles/frmCercaArticoli.h"
#include "masterdata/customers/frmBuoniSconto.h"
#include "warehouse/SelettoreArticoli.h"
#include "warehouse/frmGiacenze.h"

#include <QApplication>

namespace bn {

QString scegliArticoloDalSelettore(bool scartaDopo) {
    frmCercaArticoli& picker = frmCercaArticoli::istanza();
    // The instance outlives a call, so without this a cancelled search could return the previous
    // code.
    picker.setResult(QString());
    picker.exec();
    // Copied out first, because scarta drops the instance that picker refers to.
    const QString scelto = picker.result();
    if (scartaDopo) frmCercaArticoli::scarta();
    return scelto;
}

void installaSceltaArticolo() {
    impostaSelettoreArticoli(
        [](db::Connection&, QWidget*, bool scartaDopo) { return scegliArticoloDalSelettore(scartaDopo); });
    frmBuoniSconto::scegliArticolo = [] { return scegliArticoloDalSelettore(); };
    // Over the picker, on its connection; the window goes when it closes.
    setMostraGiacenze([](db::Connection& conn, const QString& codice, int magazzino) {
        frmGiacenze giacenze(QApplication::activeWindow());
        giacenze.Mostra(conn, codice, magazzino);
    });
}

} // namespace bn
