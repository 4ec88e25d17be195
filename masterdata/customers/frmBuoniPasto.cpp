/*
 * Lets the user edit the meal-voucher types in a list with entry fields below it. The list is
 * filled from the database once, and after that each successful save or deletion is copied into it
 * by hand. Two pieces of widget state steer the window: the list's current item tells a change
 * from a new record, and an enabled cmdAggiorna means that the fields hold unsaved changes.
 * Starting a new type, choosing another row and closing all pass through proseguire, which asks
 * before such changes are dropped.
 */
#include "masterdata/customers/frmBuoniPasto.h"

#include "base/VbFormat.h"
#include "core/CommonHelpers.h"
#include "core/FormStyle.h"
#include "core/ProgramState.h"
#include "core/services/ServiceSupport.h"
#include "db/DbAccess.h"
#include "masterdata/customers/BuoniPasto.h"
#include "shell/frmLocked.h"
#include "widgets/stMultiButton.h"

#include <QGridLayout>
#include <QLabel>
#include <QLineEdit>
#include <QTreeWidget>

namespace bn {
namespace {

const QString kPerse = QStringLiteral("Ci sono modifiche non salvate che proseguendo saranno perse. Proseguire?");

// Hands the table lock to the save and delete functions as a callback, so they decide when to take
// it.
auto blocca() {
    return [](db::Connection& c, const QString& t) { return frmLocked::LockTables(c, t); };
}

} // namespace

frmBuoniPasto::frmBuoniPasto(QWidget* parent) : QDialog(parent) {
    setObjectName(QStringLiteral("frmBuoniPasto"));
    setWindowTitle(QStringLiteral("Tipi di buoni pasto"));
    setFont(QFont(QStringLiteral("Arial"), 12));
    auto* g = new QGridLayout(this);
    LV = new QTreeWidget(this);
    LV->setObjectName(QStringLiteral("LV"));
    LV->setRootIsDecorated(false);
    LV->setHeaderLabels({QStringLiteral("codice"), QStringLiteral("descrizione"), QStringLiteral("valore"),
                         QStringLiteral("sconto"), QStringLiteral("ordine")});
    int colonna = 0;
    // Widths are in twips, 15 to a pixel, with integer division: 2750 becomes 183 pixels.
    for (const int twips : {900, 2750, 900, 900, 900})
        LV->setColumnWidth(colonna++, twips / 15);
    g->addWidget(LV, 0, 0, 1, 5);
    auto campo = [&](QLineEdit*& t, const QString& nome, const QString& etichetta, int max, int col, bool destra) {
        t = new QLineEdit(this);
        t->setObjectName(nome);
        t->setMaxLength(max);
        if (destra) t->setAlignment(Qt::AlignRight);
        g->addWidget(new QLabel(etichetta, this), 1, col);
        g->addWidget(t, 2, col);
        // Typing marks the record as changed by enabling cmdAggiorna. m_impostando masks the texts
        // the program itself puts in the fields.
        connect(t, &QLineEdit::textChanged, this, [this] {
            if (!m_impostando) cmdAggiorna->setEnabled(true);
        });
    };
    auto tasto = [&](stMultiButton*& b, const QString& nome, const QString& didascalia, int col) {
        b = new stMultiButton(this);
        b->setObjectName(nome);
        b->setCaption(didascalia);
        // Tall enough for a caption on three lines.
        b->setMinimumSize(120, 50);
        g->addWidget(b, 3, col);
    };
    tasto(cmdNuovo, QStringLiteral("cmdNuovo"), QStringLiteral("nuovo tipo di buono pasto"), 0);
    tasto(cmdAggiorna, QStringLiteral("cmdAggiorna"), QStringLiteral("conferma dati"), 1);
    tasto(cmdElimina, QStringLiteral("cmdElimina"), QStringLiteral("elimina tipo"), 2);
    tasto(cmdEsci, QStringLiteral("cmdEsci"), QStringLiteral("esci"), 4);
    campo(txCodice, QStringLiteral("txCodice"), QStringLiteral("codice buono"), 10, 0, true);
    campo(txDescrizione, QStringLiteral("txDescrizione"), QStringLiteral("descrizione"), 50, 1, false);
    campo(txValore, QStringLiteral("txValore"), QStringLiteral("valore buono"), 10, 2, true);
    campo(txSconto, QStringLiteral("txSconto"), QStringLiteral("% sconto"), 10, 3, true);
    campo(txOrdine, QStringLiteral("txOrdine"), QStringLiteral("ordine"), 10, 4, true);
    cmdAggiorna->setEnabled(false);
    connect(cmdNuovo, &stMultiButton::Click, this, &frmBuoniPasto::cmdNuovo_Click);
    connect(cmdAggiorna, &stMultiButton::Click, this, &frmBuoniPasto::cmdAggiorna_Click);
    connect(cmdElimina, &stMultiButton::Click, this, &frmBuoniPasto::cmdElimina_Click);
    connect(cmdEsci, &stMultiButton::Click, this, &frmBuoniPasto::reject);
    connect(LV, &QTreeWidget::itemClicked, this, &frmBuoniPasto::LV_Click);

    const bool aperta = db::ApriConnessione(m_conn, gConnectionString);
    ImpostaStileForm(*this);
    if (!aperta) {
        for (QWidget* w : findChildren<QWidget*>())
            w->setEnabled(false);
    } else {
        carica();
    }
    // Runs after the list is filled because the proposed order depends on its row count.
    // cmdAggiorna is still disabled, so no question is asked.
    cmdNuovo_Click();
}

frmBuoniPasto::~frmBuoniPasto() {
    if (m_conn.isOpen()) m_conn.close();
}

// The list is emptied first, so a failed read leaves it empty. The column order must match the one
// LV_Click uses to copy a row back into the fields.
void frmBuoniPasto::carica() {
    LV->clear();
    const auto tipi = clienti::leggiBuoniPasto(m_conn);
    if (!tipi) return;
    for (const clienti::TipoBuonoPasto& t : *tipi)
        new QTreeWidgetItem(LV, {CStr(t.codice), t.descrizione, Format(t.importo, gFormatoValuta),
                                 CStr(static_cast<float>(t.sconto)), CStr(t.ordine)});
}

// True when the pending action may go on: at once if nothing has changed, otherwise when the
// user's answer is 6.
bool frmBuoniPasto::proseguire() {
    return !cmdAggiorna->isEnabled() || services::messaggio(kPerse, 260) == 6;
}

void frmBuoniPasto::cmdNuovo_Click() {
    if (!proseguire()) return;
    m_impostando = true;
    txCodice->clear();
    txCodice->setEnabled(true);
    txDescrizione->clear();
    txSconto->clear();
    txValore->clear();
    // Proposes the next place in the order: with three types listed it writes 4.
    txOrdine->setText(CStr(LV->topLevelItemCount() + 1));
    m_impostando = false;
    // The constructor also comes here before the window is shown, when the field can't be given
    // the focus.
    if (txCodice->isVisible()) txCodice->setFocus();
    LV->clearSelection();
    // No current item is what makes cmdAggiorna_Click save a new record; clearing the selection
    // alone would not ensure that.
    LV->setCurrentItem(nullptr);
    cmdElimina->setEnabled(false);
    cmdAggiorna->setEnabled(false);
}

void frmBuoniPasto::LV_Click() {
    QTreeWidgetItem* it = LV->currentItem();
    if (!it || !proseguire()) return;
    m_impostando = true;
    txCodice->setText(it->text(0));
    // The code identifies the record to the save and the deletion, so it is locked while an
    // existing type is being edited.
    txCodice->setEnabled(false);
    txDescrizione->setText(it->text(1));
    txValore->setText(it->text(2));
    txSconto->setText(it->text(3));
    txOrdine->setText(it->text(4));
    m_impostando = false;
    cmdAggiorna->setEnabled(false);
    cmdElimina->setEnabled(true);
}

void frmBuoniPasto::cmdAggiorna_Click() {
    QTreeWidgetItem* scelta = LV->currentItem();
    // The third argument is true for a new record, that is, when no list row is current.
    const auto esito = clienti::salvaBuonoPasto(m_conn, txCodice->text(), scelta == nullptr, txDescrizione->text(),
                                                txValore->text(), txSconto->text(), txOrdine->text(), blocca());
    if (esito != clienti::EsitoBuonoPasto::Salvato) {
        // A refusal keeps the typed texts and the enabled button, so the user can correct them and
        // confirm again.
        if (esito == clienti::EsitoBuonoPasto::Rifiutato && txCodice->isEnabled()) txCodice->setFocus();
        return;
    }
    if (!scelta) {
        // The code as typed ("007"), until the list is read again.
        scelta = new QTreeWidgetItem(LV, {services::trimBlanks(txCodice->text())});
        // Once the row is current, a further confirmation is passed on as a change and not as a
        // second new record.
        LV->setCurrentItem(scelta);
    }
    scelta->setText(1, txDescrizione->text().trimmed());
    scelta->setText(2, Format(LeggiNumero(txValore->text()), gFormatoValuta));
    scelta->setText(3, Format(LeggiNumero(txSconto->text()), gFormatoValuta));
    // llround rounds halves away from zero, so an order read as 2.5 is shown as 3.
    scelta->setText(4, CStr(static_cast<int64_t>(std::llround(LeggiNumero(txOrdine->text())))));
    cmdAggiorna->setEnabled(false);
}

void frmBuoniPasto::cmdElimina_Click() {
    QTreeWidgetItem* scelta = LV->currentItem();
    if (!scelta) return;
    if (services::messaggio(QStringLiteral("Si conferma l'eliminazione definitiva del tipo di buono?"), 260) != 6) return;
    if (clienti::eliminaBuonoPasto(m_conn, txCodice->text(), blocca()) != clienti::EsitoBuonoPasto::Salvato) return;
    // The row leaves the list only after the database deletion has succeeded; deleting the item
    // also takes it out of the tree.
    delete scelta;
    // Drops the unsaved mark first, or cmdNuovo_Click would ask about changes to a type that no
    // longer exists.
    cmdAggiorna->setEnabled(false);
    cmdNuovo_Click();
}

// Every way of closing the window comes here (the close box through
// QDialog's close event, Esc, "esci").
void frmBuoniPasto::reject() {
    if (!proseguire()) return;
    // With the mark cleared, another pass through here while the window closes does not repeat the
    // question.
    cmdAggiorna->setEnabled(false);
    QDialog::reject();
}

} // namespace bn
