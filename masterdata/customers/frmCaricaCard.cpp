/*
 * Decides whether a payment card may be topped up and, if so, turns the amount and department
 * entered into a line of the current sale. CheckCard is the way in: it loads the departments, asks
 * for the card's state, and either refuses with 0 or shows the dialog and waits. cmdConferma_Click
 * checks the entries, passes the line to the sale and raises m_conferma, which CheckCard returns
 * once the dialog is hidden. This code itself changes no card balance; it only fills the sale.
 */
#include "masterdata/customers/frmCaricaCard.h"

#include "base/SystemMessageBox.h"
#include "base/VbFormat.h"
#include "core/CommonHelpers.h"
#include "core/FormStyle.h"
#include "core/ImportiDigitati.h"
#include "core/ProgramState.h"
#include "core/Translation.h"
#include "core/services/CarteScalari.h"
#include "core/services/ServiceSupport.h"
#include "db/DbAccess.h"
#include "masterdata/customers/CarteFidelity.h"
#include "widgets/stMultiButton.h"

#include <QComboBox>
#include <QGridLayout>
#include <QLabel>
#include <QLineEdit>

namespace bn {

// exec returns when a handler hides the dialog, so CheckCard reads m_conferma after the operator's
// choice. A replacement must likewise finish its answer before returning.
std::function<void(frmCaricaCard&)> frmCaricaCard::mostra = [](frmCaricaCard& d) { d.exec(); };

// The sale is kept by reference and must outlive the dialog.
frmCaricaCard::frmCaricaCard(VenditaRicarica& vendita, QWidget* parent) : QDialog(parent), m_vendita(vendita) {
    setObjectName(QStringLiteral("frmCaricaCard"));
    setWindowTitle(Traduci(QStringLiteral("card di pagamento")));
    setModal(true);
    auto* g = new QGridLayout(this);
    g->addWidget(new QLabel(Traduci(QStringLiteral("saldo attuale")), this), 0, 0);
    lbSaldo = new QLabel(QStringLiteral("0,00"), this);
    lbSaldo->setObjectName(QStringLiteral("lbSaldo"));
    g->addWidget(lbSaldo, 0, 1);
    g->addWidget(new QLabel(Traduci(QStringLiteral("importo")), this), 1, 0);
    txCarica = new QLineEdit(this);
    txCarica->setObjectName(QStringLiteral("txCarica"));
    g->addWidget(txCarica, 1, 1);
    g->addWidget(new QLabel(Traduci(QStringLiteral("reparto")), this), 2, 0);
    cbReparti = new QComboBox(this);
    cbReparti->setObjectName(QStringLiteral("cbReparti"));
    g->addWidget(cbReparti, 2, 1);
    cmdConferma = new stMultiButton(this);
    cmdConferma->setObjectName(QStringLiteral("cmdConferma"));
    cmdConferma->setCaption(Traduci(QStringLiteral("conferma")));
    cmdAnnulla = new stMultiButton(this);
    cmdAnnulla->setObjectName(QStringLiteral("cmdAnnulla"));
    cmdAnnulla->setCaption(Traduci(QStringLiteral("annulla")));
    // The drawn buttons have no size of their own: laid out bare, they
    // shrink to nothing and the load cannot be confirmed.
    for (stMultiButton* b : {cmdConferma, cmdAnnulla}) b->setMinimumSize(110, 34);
    g->addWidget(cmdConferma, 3, 0);
    g->addWidget(cmdAnnulla, 3, 1);
    connect(cmdConferma, &stMultiButton::Click, this, &frmCaricaCard::cmdConferma_Click);
    connect(cmdAnnulla, &stMultiButton::Click, this, [this] {
        m_conferma = 0;
        hide();
    });
    ImpostaStileForm(*this);
}

// Conn must be set first, otherwise the card is refused without a message. The same dialog can
// check several cards in turn, since the lists and the result are rebuilt on each call.
int frmCaricaCard::CheckCard(const QString& codice) {
    // Reset before anything else, so a refusal, or closing the window without pressing a key,
    // counts as not confirmed, even if the previous card was.
    m_conferma = 0;
    if (!Conn) return 0;
    // Combo and map are emptied together; otherwise a second call would list the departments
    // twice.
    cbReparti->clear();
    m_ivaReparti.clear();
    db::Recordset rs;
    if (db::ApriRecordset(rs, QStringLiteral("SELECT RP_ID, RP_DESCRIZIONE, RP_CODIVA FROM RDC_REPARTI ORDER BY RP_ID"),
                          *Conn, db::cursortype::ForwardOnly, db::locktype::ReadOnly)) {
        for (; !rs.eof(); rs.moveNext()) {
            const int id = static_cast<int>(rs.integer(QStringLiteral("RP_ID")));
            // The department's id travels as item data, which is what cmdConferma_Click reads
            // back. The visible text is only a description and may be empty.
            cbReparti->addItem(NzStr(rs.value(QStringLiteral("RP_DESCRIZIONE")), QString()), id);
            // A department without a VAT code is stored as 0.
            m_ivaReparti.insert(id, static_cast<int>(rs.isNull(QStringLiteral("RP_CODIVA"))
                                                         ? 0
                                                         : rs.integer(QStringLiteral("RP_CODIVA"))));
        }
    }
    // Preselects the department with the lowest id. With no departments the index is -1, and
    // cmdConferma_Click then refuses to go on.
    cbReparti->setCurrentIndex(cbReparti->count() > 0 ? 0 : -1);
    clienti::Card card;
    switch (clienti::statoRicarica(*Conn, codice, &card)) {
    // Refused without a message here, unlike the blocked and closed cards below.
    case clienti::StatoRicarica::Errore: return 0;
    case clienti::StatoRicarica::Bloccata: services::messaggio(QStringLiteral("La card risulta bloccata"), 16); return 0;
    case clienti::StatoRicarica::Chiusa: services::messaggio(QStringLiteral("La card è stata chiusa"), 8); return 0;
    case clienti::StatoRicarica::Nuova:
        MsgBoxSistema(QStringLiteral("Nuova carta. Caricarla per attivarla."), mb::OKOnly);
        lbSaldo->setText(QStringLiteral("0,00"));
        break;
    case clienti::StatoRicarica::Utilizzabile:
        // A personal card also selects its customer in the sale, before the dialog appears.
        // Cancelling afterwards does not undo that choice here.
        if (card.individuale()) m_vendita.scegliCliente(card.cliente);
        lbSaldo->setText(Format(LeggiResiduoCard(*Conn, codice), gFormatoValuta));
        break;
    }
    m_codice = codice;
    if (mostra) mostra(*this);
    return m_conferma;
}

// Each failed check returns with the dialog still open and m_conferma still 0, so the operator can
// correct the entry.
void frmCaricaCard::cmdConferma_Click() {
    // The top-up row belongs to a department: without one there is nothing to confirm.
    if (cbReparti->currentIndex() < 0) {
        services::messaggio(QStringLiteral("Selezionare un reparto"), 8);
        return;
    }
    // Only money taken is loaded: the dialog stays open for an amount above 0.
    // Typed as at the till: in hundredths when the workstation is so set.
    const double caricato = ImportoDigitato(txCarica->text());
    // The amount is rounded through the display format before it is tested, so the check sees the
    // figure the sale will get. With a format of two decimals, 0,004 becomes 0,00 and is judged as
    // zero.
    const Currency importo = CCur(Format(caricato, gFormatoValuta));
    if (const QString avviso = avvisoImportoRicarica(importo); !avviso.isEmpty()) {
        services::messaggio(avviso, 8);
        return;
    }
    RigaRicarica riga;
    riga.codice = m_codice;
    // The wording depends on whether the sale has a customer at this moment, which CheckCard may
    // have just set from a personal card.
    riga.descrizione = m_vendita.clienteScelto() ? QStringLiteral("Caricata Card") : QStringLiteral("Gift Card");
    riga.prezzo = Format(caricato, gFormatoValuta);
    riga.reparto = cbReparti->currentData().toInt();
    riga.codiceIva = m_ivaReparti.value(riga.reparto);
    m_vendita.compilaRigaRicarica(riga);
    // Raised only after the sale has received the line: a result of 1 means the line is already
    // there.
    m_conferma = 1;
    hide();
}

} // namespace bn
