/*
 * Asks for a voucher number in a small modal dialog and returns it once controllaBuono has
 * accepted it for the amount. Verifica lends the dialog the connection and the amount, and the
 * confirm handler leaves the number in m_risultato before closing. Any other way out leaves 0
 * there.
 */
#include "masterdata/articles/frmNumeroBuono.h"

#include "base/RuntimeError.h"
#include "components/avvisora/clsMSGs.h"
#include "core/CommonHelpers.h"
#include "core/FormStyle.h"
#include "core/ProgramState.h"
#include "core/StoreRecord.h"
#include "core/Translation.h"
#include "db/TableLocks.h"
#include "masterdata/articles/BuoniReso.h"
#include "widgets/stMultiButton.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QVBoxLayout>

namespace bn {

frmNumeroBuono::frmNumeroBuono(QWidget* parent) : QDialog(parent) {
    setObjectName(QStringLiteral("frmNumeroBuono"));
    setWindowTitle(Traduci(QStringLiteral("Numero del buono")));
    setWindowFlag(Qt::WindowContextHelpButtonHint, false);
    auto* layout = new QVBoxLayout(this);
    Label1 = new QLabel(Traduci(QStringLiteral("inserire il numero del buono")), this);
    Label1->setObjectName(QStringLiteral("Label1"));
    layout->addWidget(Label1);
    txNumBuono = new QLineEdit(this);
    txNumBuono->setObjectName(QStringLiteral("txNumBuono"));
    layout->addWidget(txNumBuono);
    auto* bottoni = new QHBoxLayout;
    cmdConferma = new stMultiButton(this);
    cmdConferma->setObjectName(QStringLiteral("cmdConferma"));
    cmdConferma->setCaption(Traduci(QStringLiteral("conferma")));
    cmdConferma->setMinimumSize(120, 36);
    cmdAnnulla = new stMultiButton(this);
    cmdAnnulla->setObjectName(QStringLiteral("cmdAnnulla"));
    cmdAnnulla->setCaption(Traduci(QStringLiteral("annulla")));
    cmdAnnulla->setMinimumSize(120, 36);
    bottoni->addWidget(cmdConferma);
    bottoni->addWidget(cmdAnnulla);
    layout->addLayout(bottoni);
    connect(cmdConferma, &stMultiButton::Click, this, &frmNumeroBuono::cmdConferma_Click);
    connect(cmdAnnulla, &stMultiButton::Click, this, &frmNumeroBuono::cmdAnnulla_Click);
    // Enter in the number box takes the same path as the confirm button.
    connect(txNumBuono, &QLineEdit::returnPressed, this, &frmNumeroBuono::cmdConferma_Click);
    ImpostaStileForm(*this);
    // The size is frozen last, because sizeHint is worked out from the child widgets and their
    // style.
    setFixedSize(sizeHint());
}

// The result is zeroed before the loop starts, so closing the window by its frame gives 0 even if
// the same dialog accepted a voucher earlier.
int32_t frmNumeroBuono::Verifica(db::Connection& conn, Currency importo) {
    m_conn = &conn;
    m_importo = importo;
    m_risultato = 0;
    exec();
    m_conn = nullptr;
    return m_risultato;
}

// Closes the dialog only when the check yields neither a failed read nor a message. The exception
// is caught here because it must not travel through Qt's event loop.
void frmNumeroBuono::cmdConferma_Click() {
    if (!m_conn) return;
    try {
        const articoli::EsitoBuono esito = articoli::controllaBuono(*m_conn, txNumBuono->text(), m_importo, gCodPV);
        // The dialog stays open with the number still in the box, so the user can try again or
        // cancel.
        if (esito.letturaFallita) return;
        if (!esito.messaggio.isEmpty()) {
            if (gMsg) gMsg->MsgBox(esito.messaggio, 8, db::NomeEseguibile());
            // The number refused stays in sight, selected: what is typed next replaces it.
            txNumBuono->setFocus();
            txNumBuono->selectAll();
            return;
        }
        m_risultato = esito.numero;
        accept();
    } catch (const RuntimeError& e) {
        MostraErrore(e, QStringLiteral("frmNumeroBuono.cmdConferma_Click"));
    }
}

void frmNumeroBuono::cmdAnnulla_Click() {
    m_risultato = 0;
    reject();
}

int32_t VerificaBuono(db::Connection& conn, Currency importo) {
    frmNumeroBuono finestra;
    return finestra.Verifica(conn, importo);
}

} // namespace bn
