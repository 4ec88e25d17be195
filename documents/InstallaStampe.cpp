/*
 * Fills the function slots of the object that stampeDocumenti() returns, so that code holding only
 * that object can print without knowing the window classes. Each document lambda fetches the
 * window of its kind, hands it the caller's connection and, for the fiscal prints, the port, and
 * then starts the print. The fiscal memory print instead shows a window of its own and waits until
 * it is closed.
 */
#include "documents/InstallaStampe.h"

#include "documents/frmStampaBuono.h"
#include "documents/frmStampaDocumento.h"
#include "documents/frmStampaMemoriaFiscale.h"

#include "core/CommonHelpers.h"
#include "core/StampeDocumenti.h"
#include "base/RuntimeError.h"

#include <QCoreApplication>
#include <QEventLoop>
#include <QPointer>

namespace bn {

namespace {

// One window of each kind for the process: closing it hides it, and the
// next print reuses it.
template <class W> W& finestra() {
    // QPointer turns null when the window is destroyed, so the next call builds a new one instead
    // of returning a dangling reference.
    static QPointer<W> w;
    if (!w) w = new W();
    return *w;
}

} // namespace

void InstallaStampeDocumenti() {
    StampeDocumenti& s = stampeDocumenti();
    s.fattura = [](db::Connection& conn, int32_t numVen, bool suRegistratore) {
        auto& w = finestra<frmStampaFattura>();
        // Set again on each print: the window is reused and keeps only the address, so the
        // connection must outlive its use there.
        w.Conn = &conn;
        w.StampaFattura(numVen, suRegistratore);
    };
    s.fatturaFiscale = [](db::Connection& conn, int32_t numVen, int16_t commPort, int32_t copie, bool taglia) {
        auto& w = finestra<frmStampaFattura>();
        w.Conn = &conn;
        w.CommPort = commPort;
        w.StampaFatturaFiscale(numVen, copie, taglia);
    };
    s.ricevuta = [](db::Connection& conn, int32_t numVen, int16_t commPort, int32_t copie, bool taglia) {
        auto& w = finestra<frmStampaRicevutaFiscale>();
        w.Conn = &conn;
        w.CommPort = commPort;
        w.StampaRicevuta(numVen, copie, taglia);
    };
    s.notaCredito = [](db::Connection& conn, int32_t numVen, bool suRegistratore) {
        auto& w = finestra<frmStampaNotaCredito>();
        w.Conn = &conn;
        w.StampaNotaCredito(numVen, suRegistratore);
    };
    s.buono = [](db::Connection& conn, int32_t numVen) {
        auto& w = finestra<frmStampaBuono>();
        w.Conn = &conn;
        w.StampaBuono(numVen);
    };
    s.ddt = [](db::Connection& conn, int32_t numVen) {
        auto& w = finestra<frmStampaDDT>();
        w.Conn = &conn;
        w.StampaDDT(numVen);
    };
    s.memoriaFiscale = [] {
        frmStampaMemoriaFiscale w;
        // The window lives on the stack, so closing it must only hide it; deletion on close would
        // destroy it twice.
        w.setAttribute(Qt::WA_DeleteOnClose, false);
        w.setWindowModality(Qt::ApplicationModal);
        w.show();
        // Holds the caller as a modal dialog would, sleeping between events until the window is
        // hidden.
        while (w.isVisible())
            QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents);
    };
}

} // namespace bn
