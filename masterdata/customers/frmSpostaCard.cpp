/*
 * Asks for the code of a card that is to take over an amount, and reports whether the user
 * confirmed a usable one. SetForm resets the dialog, shows the amount and blocks while it is open;
 * the buttons set m_confermato and hide the dialog, which ends the wait. Nothing is written to the
 * database here: after a true result the trimmed code is still in txCard.
 */
#include "masterdata/customers/frmSpostaCard.h"

#include "base/SystemMessageBox.h"
#include "base/VbFormat.h"
#include "components/avvisora/clsMSGs.h"
#include "core/FormStyle.h"
#include "core/ProgramState.h"
#include "core/Translation.h"
#include "core/services/ServiceSupport.h"
#include "db/TableLocks.h"
#include "masterdata/customers/CarteFidelity.h"
#include "widgets/stMultiButton.h"
#include "widgets/FieldExit.h"

#include <QFocusEvent>
#include <QGridLayout>
#include <QLabel>
#include <QLineEdit>

namespace bn {

// Replaceable, so the dialog can be driven without a modal loop; when it is empty, SetForm returns
// false at once.
std::function<void(frmSpostaCard&)> frmSpostaCard::mostra = [](frmSpostaCard& d) { d.exec(); };

frmSpostaCard::frmSpostaCard(QWidget* parent) : QDialog(parent) {
    setObjectName(QStringLiteral("frmSpostaCard"));
    setWindowTitle(Traduci(QStringLiteral("sostituzione card")));
    setModal(true);
    auto* g = new QGridLayout(this);
    g->addWidget(new QLabel(Traduci(QStringLiteral("nuova card")), this), 0, 0);
    txCard = new QLineEdit(this);
    txCard->setObjectName(QStringLiteral("txCard"));
    g->addWidget(txCard, 0, 1);
    g->addWidget(new QLabel(Traduci(QStringLiteral("importo")), this), 1, 0);
    lbImporto = new QLabel(this);
    lbImporto->setObjectName(QStringLiteral("lbImporto"));
    g->addWidget(lbImporto, 1, 1);
    cmdConferma = new stMultiButton(this);
    cmdConferma->setObjectName(QStringLiteral("cmdConferma"));
    cmdConferma->setCaption(Traduci(QStringLiteral("conferma")));
    cmdAnnulla = new stMultiButton(this);
    cmdAnnulla->setObjectName(QStringLiteral("cmdAnnulla"));
    cmdAnnulla->setCaption(Traduci(QStringLiteral("annulla")));
    // Laid out bare, the drawn buttons would shrink to nothing.
    for (stMultiButton* b : {cmdConferma, cmdAnnulla}) b->setMinimumSize(110, 34);
    g->addWidget(cmdConferma, 2, 0);
    g->addWidget(cmdAnnulla, 2, 1);
    connect(cmdConferma, &stMultiButton::Click, this, &frmSpostaCard::cmdConferma_Click);
    connect(cmdAnnulla, &stMultiButton::Click, this, [this] {
        m_confermato = false;
        hide();
    });
    // Return doesn't confirm: it moves the focus to the button, and leaving the box runs the check
    // on the code.
    connect(txCard, &QLineEdit::returnPressed, this, [this] { cmdConferma->setFocus(); });
    onFieldExit(txCard, [this] { txCard_LostFocus(); });
    ImpostaStileForm(*this);
}

// Keeps only a pointer to conn, so the connection must outlive the dialog's use of it. Clearing
// m_confermato first makes closing the window by its frame count as a cancel, even after an
// earlier confirmed run.
bool frmSpostaCard::SetForm(db::Connection& conn, Currency importo) {
    m_conn = &conn;
    m_confermato = false;
    lbImporto->setText(Format(importo, gFormatoValuta));
    txCard->clear();
    if (mostra) mostra(*this);
    return m_confermato;
}

// True only for a code that may be used; the box is left trimmed, or emptied on refusal. An empty
// box fails without a message, so the user can leave it and reach the cancel button.
bool frmSpostaCard::txCard_LostFocus() {
    const QString codice = services::trimBlanks(txCard->text());
    txCard->setText(codice);
    if (codice.isEmpty()) return false;
    if (!clienti::codiceCardScalare(codice)) {
        txCard->clear();
        services::messaggio(Traduci(QStringLiteral("Il codice inserito non è un codice card valido")), 8);
        txCard->setFocus();
        return false;
    }
    if (m_conn) {
        bool letto = false;
        const auto card = clienti::leggiCard(*m_conn, codice, &letto);
        // A stored card in state B is refused even though its code is well formed.
        if (card && card->stato == u"B") {
            const QString testo =
                Traduci(QStringLiteral("Il codice inserito corrisponde ad una card bloccata e non è utilizzabile"));
            if (gMsg) gMsg->MsgBox(testo, 48, db::NomeEseguibile());
            else MsgBoxSistema(testo, 48, db::NomeEseguibile());
            txCard->clear();
            return false;
        }
    }
    return true;
}

void frmSpostaCard::cmdConferma_Click() {
    // Checked again because the exit check can't stop the click: a code it has just refused leaves
    // the box empty, which fails here silently and keeps the dialog open.
    if (!txCard_LostFocus()) return;
    m_confermato = true;
    hide();
}

} // namespace bn
