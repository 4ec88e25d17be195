/*
 * Prints the voucher of one movement and then holds the caller until the window is closed.
 * StampaBuono loads the heading record, the two row lists and their totals into m_campi, then
 * sends them either to the cash register or to the report, as gStampaBuonoSuSF says. On the report
 * path the Preview signals read that same m_campi while the pages are built, so it must be filled
 * before stampaReport runs. The confirm button prints another copy from inside the wait.
 */
#include "documents/frmStampaBuono.h"

#include "documents/TestoRegistratore.h"
#include "documents/frmStampaDocumento.h"

#include "core/CommonHelpers.h"
#include "core/ProgramState.h"
#include "core/Translation.h"
#include "components/avvisora/clsMSGs.h"
#include "register/ReceiptDispatcher.h"
#include "widgets/WindowHelpers.h"
#include "widgets/stMultiButton.h"

#include <QCloseEvent>
#include <QCoreApplication>
#include <QEventLoop>
#include <QFrame>
#include <QPointer>

namespace bn {

frmStampaBuono::frmStampaBuono(QWidget* parent) : QWidget(parent, Qt::Dialog | Qt::MSWindowsFixedSizeDialogHint) {
    setObjectName(QStringLiteral("frmStampaBuono"));
    ComponiFinestraStampa(*this, QStringLiteral("Stampa buono"), QStringLiteral("stampa buono in corso"), frStampa,
                          Label2, Label1, cmdConferma, cmdAnnulla);
    m_campi.imposta = [this](const QString& v, const QString& c, vistora::Section* s) {
        Preview.SetModuloStampa(v, c, s);
    };
    connect(&Preview, &vistora::VantuPreview::BeforePrintStart,
            [this](std::shared_ptr<vistora::Head>& h, std::shared_ptr<vistora::Tail>&) { m_campi.inizio(*h); });
    connect(&Preview, &vistora::VantuPreview::BeforePrintBodyLine,
            [this](vistora::Body& b, bool& fine) { m_campi.rigaCorpo(b, fine); });
    connect(&Preview, &vistora::VantuPreview::BeforePrintLastTail,
            [this](vistora::Tail& t) { m_campi.piedeUltimaPagina(t); });
    connect(cmdAnnulla, &stMultiButton::Click, this, [this] { close(); });
    // The report copy reuses the data already in m_campi, while the register copy goes through
    // StampaBuono and reads the database again.
    connect(cmdConferma, &stMultiButton::Click, this, [this] {
        // With the flag cleared, the nested StampaBuono can start a wait of its own. When that one
        // ends the flag is false again, so the outer loop ends too.
        if (gStampaBuonoSuSF) {
            // A whole new copy: read again, wait for the register again.
            m_inAttesa = false;
            StampaBuono(m_numVen);
        } else {
            stampaReport();
        }
    });
}

void frmStampaBuono::closeEvent(QCloseEvent* event) {
    m_campi.record.svuota();
    // This releases the loop in attendiChiusura, which tests the flag again after the events are
    // handled.
    m_inAttesa = false;
    QWidget::closeEvent(event);
}

void frmStampaBuono::stampaReport() {
    Preview.setDataPath(gDataPath);
    Preview.setFile(gDataPath + QStringLiteral("buonoreso.mod"));
    Preview.setShowPreview(false);
    // Each run resets the print state first, because a second copy uses the same m_campi.
    m_campi.azzera();
    QCoreApplication::processEvents();
    Preview.PrintReport();
}

void frmStampaBuono::attendiChiusura() {
    frStampa->hide();
    hide();
    // Qt applies a changed modality only when a window is shown anew, hence the hide before and
    // the show after.
    setWindowModality(Qt::ApplicationModal);
    show();
    if (m_inAttesa) return; // a copy asked from the window that already waits
    m_inAttesa = true;
    emit attendeRisposta();
    // The window may go while it waits; then there is nothing more to do.
    QPointer<frmStampaBuono> io(this);
    QEventLoop attesa;
    // The pointer is tested first: once the window is destroyed it is null, and the members after
    // it must not be read.
    while (io && m_inAttesa && isVisible())
        attesa.processEvents(QEventLoop::WaitForMoreEvents);
    if (io) m_inAttesa = false;
}

void frmStampaBuono::StampaBuono(int32_t NumVen) {
    m_numVen = NumVen;
    m_campi.conn = Conn;
    if (LeggiRecordDocumento(*Conn, QStringLiteral("SELECT * FROM MOVIMENTI_TESTATE WHERE TV_ID=?"), {NumVen},
                             m_campi.record) &&
        !m_campi.record.trovato())
        return;
    show();
    SempreInPrimoPiano(this, true);
    NascondiOccupato();
    const QString codPV = m_campi.record.testo(QStringLiteral("TV_CODPV"));
    CaricaRigheBuono(*Conn, codPV, NumVen, true, m_campi.resi, m_campi.totaleReso);
    CaricaRigheBuono(*Conn, codPV, NumVen, false, m_campi.acquistati, m_campi.totaleAcquistato);
    if (gStampaBuonoSuSF) {
        const QString domanda =
            ModoRegistratore() == 1
                ? QStringLiteral("Attenzione: la connessione con il registratore di cassa non funziona. Controllare il "
                                 "cavo e il registratore. Ritento?")
                : QString();
        // On false nothing is sent and there is no wait for closing: the window is hidden and the
        // call returns.
        if (!AttendiRegistratore(QStringLiteral("Impossibile stampare il buono"), domanda)) {
            frStampa->hide();
            hide();
            return;
        }
        const TestoBuono testo = TestoBuonoRegistratore(*Conn, m_campi.record, m_campi.resi, m_campi.acquistati,
                                                        m_campi.totaleReso, m_campi.totaleAcquistato);
        // The code travels apart from the text before and after it. A non-zero result, say 3, only
        // shows a message with "esito 3", and the window still waits to be closed.
        const int32_t esito = InviaDocumentoNonFiscale(testo.primaDelCodice, CodiceBuono(m_campi.record), testo.dopoIlCodice);
        if (esito != 0)
            gMsg->MsgBox(Traduci(QStringLiteral("Il registratore non ha stampato il codice a barre del buono (esito "
                                                "%1): il codice è stampato come testo"))
                             .arg(esito),
                         8, QString(), 0, false);
    } else {
        stampaReport();
    }
    attendiChiusura();
}

} // namespace bn
