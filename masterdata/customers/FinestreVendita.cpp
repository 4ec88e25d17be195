/*
 * Lets the sales screen use the customer windows through plain functions registered in a shared
 * table. Each call builds its own window on the stack. The two full-screen windows are shown
 * without exec(), so a local event loop holds the caller until they are no longer visible, while
 * the search dialog runs its own.
 */
#include "masterdata/customers/FinestreVendita.h"

#include "masterdata/customers/frmCaricaCard.h"
#include "masterdata/customers/frmCercaCli.h"
#include "masterdata/customers/frmClienti.h"
#include "masterdata/customers/frmFidelity.h"
#include "widgets/stMultiButton.h"

#include <QEventLoop>
#include <QLineEdit>
#include <QPointer>
#include <QTimer>

namespace bn::clienti {
namespace {

// Waits, with window events running, while the window is visible.
void attendiMentreVisibile(QWidget& w) {
    // Becomes null if the window is destroyed during the wait, so the timer never touches a dead
    // object.
    QPointer<QWidget> finestra(&w);
    QEventLoop attesa;
    QTimer controllo;
    QObject::connect(&controllo, &QTimer::timeout, &attesa, [&] {
        if (!finestra || !finestra->isVisible()) attesa.quit();
    });
    controllo.start(50);
    if (finestra && finestra->isVisible()) attesa.exec();
}

} // namespace

QString nuovoClienteDaVendita() {
    frmClienti w;
    w.cmdEsci->setVisible(true);
    w.showMaximized();
    w.raise();
    attendiMentreVisibile(w);
    // Closing only has to hide the window: the object lives until this function returns, so its
    // field can still be read.
    return w.txCodice->text();
}

void usaPuntiDaVendita(const QString& testoCliente) {
    frmFidelity w;
    w.apriDaVendita(testoCliente);
    w.showMaximized();
    w.raise();
    attendiMentreVisibile(w);
}

int checkCardDaVendita(db::Connection& conn, const QString& codice, VenditaRicarica& vendita) {
    frmCaricaCard dlg(vendita);
    // The connection is set before the check, which runs without showing the dialog from here.
    dlg.Conn = &conn;
    return dlg.CheckCard(codice);
}

QString cercaClienteDaVendita(bool soloClienti) {
    frmCercaCli dlg;
    dlg.SoloCli = soloClienti;
    dlg.exec();
    return dlg.Tag();
}

void installaFinestreVendita() {
    FinestreClienti& f = finestreClienti();
    f.cercaCliente = &cercaClienteDaVendita;
    f.nuovoCliente = &nuovoClienteDaVendita;
    f.usaPunti = &usaPuntiDaVendita;
    f.checkCard = &checkCardDaVendita;
}

} // namespace bn::clienti
