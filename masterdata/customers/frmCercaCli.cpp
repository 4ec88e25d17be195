/*
 * Searches customers and suppliers by four filters and lets the operator pick one record, whose
 * key stays in m_tag for the caller. The constructor opens a connection of its own and fills the
 * list at once; the search key, and Return in a filter, run the same search again through the
 * model. Choosing hides the dialog with the key stored, while cancelling or closing the window
 * empties it. The model works on the dialog's connection, so it has to go first when the dialog is
 * destroyed.
 */
#include "masterdata/customers/frmCercaCli.h"

#include "core/CommonHelpers.h"
#include "core/FormStyle.h"
#include "core/ProgramState.h"
#include "core/Translation.h"
#include "core/services/ServiceSupport.h"
#include "db/DbAccess.h"
#include "masterdata/customers/RicercaClienti.h"
#include "widgets/stMultiButton.h"

#include <QCloseEvent>
#include <QGridLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QShowEvent>
#include <QTableView>

namespace bn {

frmCercaCli::frmCercaCli(QWidget* parent) : QDialog(parent) {
    setObjectName(QStringLiteral("frmCercaCli"));
    setWindowTitle(QStringLiteral("Ricerca clienti/fornitori"));
    setModal(true);
    auto* g = new QGridLayout(this);
    // Takes the member pointer by reference, so one call creates the box, names it and places it
    // under its label in the given column.
    auto filtro = [&](QLineEdit*& box, const QString& nome, const QString& etichetta, int colonna) {
        box = new QLineEdit(this);
        box->setObjectName(nome);
        g->addWidget(new QLabel(Traduci(etichetta), this), 0, colonna);
        g->addWidget(box, 1, colonna);
    };
    filtro(txCognome, QStringLiteral("txCognome"), QStringLiteral("cognome"), 0);
    filtro(txNome, QStringLiteral("txNome"), QStringLiteral("nome"), 1);
    filtro(txPartIva, QStringLiteral("txPartIva"), QStringLiteral("codice fiscale o partita IVA"), 2);
    filtro(txEmail, QStringLiteral("txEmail"), QStringLiteral("e-mail"), 3);
    auto tasto = [&](stMultiButton*& b, const QString& nome, const QString& didascalia) {
        b = new stMultiButton(this);
        b->setObjectName(nome);
        b->setCaption(Traduci(didascalia));
        b->setMinimumHeight(40);
    };
    tasto(cmdAggiornaLista, QStringLiteral("cmdAggiornaLista"), QStringLiteral("ricerca clienti secondo filtri impostati"));
    tasto(cmdSeleziona, QStringLiteral("cmdSeleziona"), QStringLiteral("seleziona cliente"));
    tasto(cmdAnnulla, QStringLiteral("cmdAnnulla"), QStringLiteral("annulla ricerca"));
    g->addWidget(cmdAggiornaLista, 1, 4);
    LV = new QTableView(this);
    LV->setObjectName(QStringLiteral("LV"));
    m_modello = new clienti::ModelloRicercaClienti(this);
    LV->setModel(m_modello);
    // Selection works on one whole row at a time, so cmdSeleziona_Click has at most one row to
    // consider.
    LV->setSelectionBehavior(QAbstractItemView::SelectRows);
    LV->setSelectionMode(QAbstractItemView::SingleSelection);
    // With editing off, a double click is free to mean the choice of a row.
    LV->setEditTriggers(QAbstractItemView::NoEditTriggers);
    LV->verticalHeader()->setVisible(false);
    LV->horizontalHeader()->setStretchLastSection(true);
    g->addWidget(LV, 2, 0, 1, 5);
    g->addWidget(cmdSeleziona, 3, 3);
    g->addWidget(cmdAnnulla, 3, 4);
    connect(cmdAggiornaLista, &stMultiButton::Click, this, &frmCercaCli::cmdAggiornaLista_Click);
    connect(cmdSeleziona, &stMultiButton::Click, this, &frmCercaCli::cmdSeleziona_Click);
    connect(cmdAnnulla, &stMultiButton::Click, this, &frmCercaCli::cmdAnnulla_Click);
    connect(LV, &QTableView::doubleClicked, this, &frmCercaCli::cmdSeleziona_Click);
    // A name typed and Return searches, as the search key does; the dialog
    // itself takes no Return (no key of it is a default one).
    for (QLineEdit* box : {txCognome, txNome, txPartIva, txEmail})
        connect(box, &QLineEdit::returnPressed, this, &frmCercaCli::cmdAggiornaLista_Click);
    resize(900, 600);

    const bool aperta = db::ApriConnessione(m_conn, gConnectionString);
    ImpostaStileForm(*this);
    // Each key its whole caption, in the font the style gave it, however the
    // grid shares the width.
    for (stMultiButton* b : {cmdAggiornaLista, cmdSeleziona, cmdAnnulla}) b->setMinimumWidth(b->sizeHint().width());
    // Without a database the dialog still opens, but with its controls disabled. The early return
    // also leaves m_soloCliIniziale at -1, so showEvent starts no search on the closed connection.
    if (!aperta) {
        for (QWidget* w : findChildren<QWidget*>())
            w->setEnabled(false);
        return;
    }
    cmdAggiornaLista_Click();
    // Records which SoloCli the first list was read with, for showEvent to compare. It is set
    // after the search, and only when there was one.
    m_soloCliIniziale = SoloCli ? 1 : 0;
}

// The model is a child of the dialog, and Qt would delete it only in the base destructor, after
// m_conn is gone. Deleting it here lets it end while the connection still exists.
frmCercaCli::~frmCercaCli() {
    delete m_modello;
    m_modello = nullptr;
    if (m_conn.isOpen()) m_conn.close();
}

// Filters and SoloCli are read afresh on each run, so a change of either takes effect at the next
// search.
void frmCercaCli::cmdAggiornaLista_Click() {
    MostraOccupato();
    clienti::FiltriRicerca f;
    f.cognome = txCognome->text();
    f.nome = txNome->text();
    f.codiceFiscalePartitaIva = txPartIva->text();
    f.email = txEmail->text();
    f.soloClienti = SoloCli;
    m_modello->cerca(m_conn, f);
    NascondiOccupato();
}

// Serves both the key and the double click. With nothing selected it warns and leaves the dialog
// open.
void frmCercaCli::cmdSeleziona_Click() {
    const QModelIndexList scelte = LV->selectionModel()->selectedRows();
    if (scelte.isEmpty()) {
        services::messaggio(QStringLiteral("Selezionare una riga"), 8);
        return;
    }
    m_tag = m_modello->chiave(scelte.front().row());
    hide();
    // Hiding ends exec's event loop, but exec reads the result only after this handler has
    // returned, so setting it after hide still counts.
    setResult(QDialog::Accepted);
}

// Empties the key as well, so a choice made in an earlier opening of the same dialog is not
// returned again.
void frmCercaCli::cmdAnnulla_Click() {
    m_tag.clear();
    hide();
    setResult(QDialog::Rejected);
}

void frmCercaCli::showEvent(QShowEvent* event) {
    QDialog::showEvent(event);
    // The caller says "customers only" after the dialog is made: the list
    // it opens with is read again for what the caller asked. Later openings
    // keep the list as it was left.
    const int iniziale = m_soloCliIniziale;
    // Cleared before the search, so the comparison is made at the first showing only.
    m_soloCliIniziale = -1;
    // Example: the constructor searched with SoloCli false and stored 0; the caller then sets it
    // to true, 1 differs from 0, and the list is read again. If the caller leaves it false, the
    // first list is kept.
    if (iniziale >= 0 && iniziale != (SoloCli ? 1 : 0)) cmdAggiornaLista_Click();
}

// Closing the window counts as no choice, even if a key was still held from before.
void frmCercaCli::closeEvent(QCloseEvent* event) {
    m_tag.clear();
    QDialog::closeEvent(event);
}

} // namespace bn
