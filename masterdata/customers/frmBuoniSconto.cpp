/*
 * Edits the discount-voucher types directly in a grid, writing row by row. The model holds the
 * rows and does the checks and the database work, while the window decides when a row is checked
 * and saved: on moving to another row, on leaving the grid and on closing. mUltimaRiga remembers
 * the row being worked on, and m_spostando silences the row-change handler while the code itself
 * moves the current cell. Small adapters supply the category lists to the cells and the grid to
 * the list print.
 */
#include "masterdata/customers/frmBuoniSconto.h"

#include "core/FormStyle.h"
#include "core/ProgramState.h"
#include "core/Translation.h"
#include "core/services/ServiceSupport.h"
#include "db/DbAccess.h"
#include "masterdata/customers/BuoniSconto.h"
#include "shell/PrintSources.h"
#include "shell/frmLocked.h"
#include "shell/frmPrintIGrid.h"
#include "widgets/stMultiButton.h"
#include "widgets/FieldExit.h"

#include <QComboBox>
#include <QEvent>
#include <QGridLayout>
#include <QHeaderView>
#include <QStyledItemDelegate>
#include <QTableView>
#include <QTimer>

namespace bn {
namespace {

using clienti::ModelloBuoniSconto;

auto blocca() {
    return [](db::Connection& c, const QString& t) { return frmLocked::LockTables(c, t); };
}

// The category cells are chosen from their lists.
class DelegatoCategoria : public QStyledItemDelegate {
public:
    DelegatoCategoria(const ModelloBuoniSconto& modello, QObject* parent)
        : QStyledItemDelegate(parent), m_modello(modello) {}
    QWidget* createEditor(QWidget* parent, const QStyleOptionViewItem&, const QModelIndex& index) const override {
        auto* c = new QComboBox(parent);
        // Each entry shows its text and carries its value as item data; the value is what goes to
        // and from the model.
        for (const clienti::VoceCategoria& v : m_modello.categorie(livello(index)))
            c->addItem(v.testo, v.valore);
        return c;
    }
    void setEditorData(QWidget* editor, const QModelIndex& index) const override {
        auto* c = static_cast<QComboBox*>(editor);
        // findData gives -1 for a value that is not in the list, and the editor then starts on the
        // first entry.
        const int i = c->findData(index.data(Qt::EditRole));
        c->setCurrentIndex(i < 0 ? 0 : i);
    }
    void setModelData(QWidget* editor, QAbstractItemModel* model, const QModelIndex& index) const override {
        model->setData(index, static_cast<QComboBox*>(editor)->currentData(), Qt::EditRole);
    }

private:
    // Only the two category columns use this delegate, so a column other than Categoria1 means the
    // second level.
    static int livello(const QModelIndex& index) { return index.column() == ModelloBuoniSconto::Categoria1 ? 1 : 2; }
    const ModelloBuoniSconto& m_modello;
};

// The grid as the list print reads it.
class GrigliaStampabile : public PrintableGrid {
public:
    // The keys start as the header texts and are kept here, so setColumnKey changes what the print
    // looks up without touching the model's headers.
    explicit GrigliaStampabile(QTableView& v) : m_v(v) {
        for (int c = 0; c < v.model()->columnCount(); ++c)
            m_chiavi << v.model()->headerData(c, Qt::Horizontal).toString();
    }
    int columnCount() const override { return m_v.model()->columnCount(); }
    bool columnVisible(int c) const override { return !m_v.isColumnHidden(c); }
    QString columnHeader(int c) const override { return m_v.model()->headerData(c, Qt::Horizontal).toString(); }
    QString columnKey(int c) const override { return m_chiavi.value(c); }
    void setColumnKey(int c, const QString& k) override {
        if (c >= 0 && c < m_chiavi.size()) m_chiavi[c] = k;
    }
    int columnByKey(const QString& k) const override {
        const int i = static_cast<int>(m_chiavi.indexOf(k));
        // An unknown key gives column 0, the same answer as the first column's own key.
        return i < 0 ? 0 : i;
    }
    int columnWidthPixels(int c) const override { return m_v.columnWidth(c); }
    int columnAlignment(int c) const override {
        return c == ModelloBuoniSconto::Valore || c == ModelloBuoniSconto::Sconto ? 2 : 0;
    }
    int rowCount() const override { return m_v.model()->rowCount(); }
    QString cellText(int r, int c) const override {
        // This column holds a check state and not a text, so a ticked cell is printed as X and an
        // unticked one as blank.
        if (c == ModelloBuoniSconto::Cumulabile)
            return m_v.model()->index(r, c).data(Qt::CheckStateRole).toInt() == Qt::Checked ? QStringLiteral("X")
                                                                                            : QString();
        return m_v.model()->index(r, c).data().toString();
    }

private:
    QTableView& m_v;
    QStringList m_chiavi;
};

} // namespace

// Article picker supplied from outside and shared by all windows of this class. While it is unset,
// a double click on an article does nothing more; an empty result means that nothing was chosen.
std::function<QString()> frmBuoniSconto::scegliArticolo;

frmBuoniSconto::frmBuoniSconto(QWidget* parent) : QDialog(parent) {
    setObjectName(QStringLiteral("frmBuoniSconto"));
    setWindowTitle(Traduci(QStringLiteral("gestione buoni sconto")));
    resize(12195 / 15, 7170 / 15);
    auto* g = new QGridLayout(this);
    iGrid = new QTableView(this);
    iGrid->setObjectName(QStringLiteral("iGrid"));
    iGrid->setFont(QFont(QStringLiteral("Arial"), 12));
    g->addWidget(iGrid, 0, 0, 1, 5);
    auto tasto = [&](stMultiButton*& b, const QString& nome, const char* didascalia, int col) {
        b = new stMultiButton(this);
        b->setObjectName(nome);
        b->setCaption(Traduci(QString::fromUtf8(didascalia)));
        // Twips at 15 to a pixel: 2295 x 435 becomes 153 x 29.
        b->setMinimumSize(2295 / 15, 435 / 15);
        g->addWidget(b, 1, col);
    };
    tasto(cmdAggiungi, QStringLiteral("cmdAggiungi"), "aggiungi tipo buono", 0);
    tasto(cmdEliminaTIpoBuono, QStringLiteral("cmdEliminaTIpoBuono"), "elimina tipo buono", 1);
    tasto(cmdStampa, QStringLiteral("cmdStampa"), "stampa lista", 3);
    tasto(cmdEsci, QStringLiteral("cmdEsci"), "esci", 4);

    m_modello = new ModelloBuoniSconto(m_conn, this);
    if (!db::ApriConnessione(m_conn, gConnectionString)) {
        // Without its connection the window can only be closed.
        for (QWidget* w : findChildren<QWidget*>())
            w->setEnabled(false);
        cmdEsci->setEnabled(true);
    } else {
        m_modello->carica();
    }
    // The model is set before the steps below that depend on it: setModel gives the view a new
    // selection model, so a connection made to an earlier one would miss the row changes.
    iGrid->setModel(m_modello);
    iGrid->setColumnHidden(ModelloBuoniSconto::Id, true);
    iGrid->setSelectionBehavior(QAbstractItemView::SelectRows);
    iGrid->setSelectionMode(QAbstractItemView::SingleSelection);
    iGrid->setEditTriggers(QAbstractItemView::DoubleClicked | QAbstractItemView::EditKeyPressed |
                           QAbstractItemView::AnyKeyPressed | QAbstractItemView::SelectedClicked);
    auto* delegato = new DelegatoCategoria(*m_modello, this);
    iGrid->setItemDelegateForColumn(ModelloBuoniSconto::Categoria1, delegato);
    iGrid->setItemDelegateForColumn(ModelloBuoniSconto::Categoria2, delegato);
    iGrid->resizeColumnsToContents();
    onFieldExit(iGrid, [this] { iGrid_LostFocus(); });
    // An invalid index, as when the grid has no current cell, is passed on as row -1.
    connect(iGrid->selectionModel(), &QItemSelectionModel::currentRowChanged, this,
            [this](const QModelIndex& attuale) { iGrid_CurCellChange(attuale.isValid() ? attuale.row() : -1); });
    connect(iGrid, &QTableView::doubleClicked, this, [this](const QModelIndex& i) {
        if (i.column() == ModelloBuoniSconto::Articolo) iGrid_ArticoloAttivato(i.row());
    });
    connect(cmdAggiungi, &stMultiButton::Click, this, &frmBuoniSconto::cmdAggiungi_Click);
    connect(cmdEliminaTIpoBuono, &stMultiButton::Click, this, &frmBuoniSconto::cmdEliminaTIpoBuono_Click);
    connect(cmdStampa, &stMultiButton::Click, this, &frmBuoniSconto::cmdStampa_Click);
    connect(cmdEsci, &stMultiButton::Click, this, &frmBuoniSconto::reject);
    ImpostaStileForm(*this);
}

frmBuoniSconto::~frmBuoniSconto() {
    if (m_conn.isOpen()) m_conn.close();
}

// Leaving a row checks it and writes it; false keeps the user on it.
bool frmBuoniSconto::lasciaRiga(int riga) {
    // A row outside the grid, such as -1 for none, has nothing to write and counts as left.
    if (riga < 0 || riga >= m_modello->rowCount()) return true;
    if (!m_modello->validaRiga(riga)) {
        // When the row change has already happened, the current index is on the new cell, so the
        // user returns to the refused row in that cell's column.
        vaiARiga(riga, iGrid->currentIndex().column());
        return false;
    }
    // A failed write returns false without moving the cell; iGrid_CurCellChange brings it back.
    return m_modello->salvaRiga(riga, blocca());
}

// Moves the current cell without setting off another check and save through iGrid_CurCellChange. A
// negative column stands for the code column.
void frmBuoniSconto::vaiARiga(int riga, int colonna) {
    m_spostando = true;
    iGrid->setCurrentIndex(m_modello->index(riga, colonna < 0 ? ModelloBuoniSconto::Codice : colonna));
    m_spostando = false;
}

// Runs after the current cell has moved. Going from row 2 to row 5 checks and writes row 2, then
// remembers 5; if row 2 can't be left, the cell goes back and 2 stays remembered.
void frmBuoniSconto::iGrid_CurCellChange(int riga) {
    if (m_spostando || riga == mUltimaRiga) return;
    if (mUltimaRiga >= 0 && !lasciaRiga(mUltimaRiga)) {
        if (iGrid->currentIndex().row() != mUltimaRiga) vaiARiga(mUltimaRiga, -1);
        return;
    }
    mUltimaRiga = riga;
}

// Unlike lasciaRiga, this does not pull the user back when the check fails: the row stays
// unwritten until it is left or the window is closed.
void frmBuoniSconto::iGrid_LostFocus() {
    const int corrente = iGrid->currentIndex().row();
    if (corrente >= 0 && m_modello->validaRiga(corrente)) m_modello->salvaRiga(mUltimaRiga, blocca());
}

void frmBuoniSconto::iGrid_ArticoloAttivato(int riga) {
    // The first click may have been refused by the row check and the cell sent back to the old
    // row; the picker must not open for a row the user never reached.
    if (riga != iGrid->currentIndex().row() || !scegliArticolo) return;
    const QString codice = scegliArticolo();
    if (codice.isEmpty()) return;
    // A persistent index follows its cell if rows shift before the timer fires, and turns invalid
    // if the row is removed.
    const QPersistentModelIndex cella = m_modello->index(riga, ModelloBuoniSconto::Articolo);
    // The first click of the double click opens the cell's editor while the
    // picker is up; left open, it would write its old text over the code.
    chiudiEditor(cella);
    // The cell check runs on the chosen code as if it had been typed and
    // confirmed: no editor stays open on it (the double click opens one).
    m_modello->setData(cella, codice);
    // The view opens its editor once this double-click handler has returned, so the second closing
    // waits for the event loop. With this as context, the call is dropped if the window is
    // destroyed first.
    QTimer::singleShot(0, this, [this, cella] { chiudiEditor(cella); });
}

// Closes the cell's open editor, if there is one, through the delegate's own signal. No commitData
// is sent, so the editor's text is discarded.
void frmBuoniSconto::chiudiEditor(const QModelIndex& cella) {
    if (QWidget* editor = cella.isValid() ? iGrid->indexWidget(cella) : nullptr)
        emit iGrid->itemDelegateForIndex(cella)->closeEditor(editor, QAbstractItemDelegate::NoHint);
}

void frmBuoniSconto::cmdAggiungi_Click() {
    // Refuses a new row while the one being worked on fails its check. That row is written just
    // after, when the move to the new row reaches iGrid_CurCellChange.
    if (mUltimaRiga >= 0 && !m_modello->validaRiga(mUltimaRiga)) return;
    const int riga = m_modello->aggiungiRiga();
    iGrid->setCurrentIndex(m_modello->index(riga, ModelloBuoniSconto::Codice));
}

void frmBuoniSconto::cmdEliminaTIpoBuono_Click() {
    const int riga = iGrid->currentIndex().row();
    if (riga < 0) return;
    if (services::messaggio(QStringLiteral("Confermi eliminazione definitiva del tipo di buono selezionato?"), 260) != 6)
        return;
    // Removing the row shifts the current cell; unmasked, that would make the handler check and
    // save a row that is being deleted.
    m_spostando = true;
    const bool tolta = m_modello->eliminaRiga(riga);
    m_spostando = false;
    if (!tolta) return;
    // The remembered row never names a row that is gone.
    if (mUltimaRiga == riga) mUltimaRiga = -1;
    else if (mUltimaRiga > riga) --mUltimaRiga;
    const int righe = m_modello->rowCount();
    if (righe == 0) return;
    // Stays at the same position, or goes to the new last row: deleting row 3 of rows 0 to 3
    // leaves three rows and selects 2.
    const int nuova = riga < righe ? riga : righe - 1;
    m_spostando = true;
    iGrid->setCurrentIndex(m_modello->index(nuova, ModelloBuoniSconto::Codice));
    m_spostando = false;
    // Set by hand because the masked move did not pass through iGrid_CurCellChange.
    mUltimaRiga = nuova;
}

void frmBuoniSconto::cmdStampa_Click() {
    // Built afresh for each print, so keys changed by an earlier one don't carry over.
    GrigliaStampabile griglia(*iGrid);
    frmPrintIGrid::ShowPrint(griglia, QStringLiteral("LISTA CODICI PROMOZIONE"), false);
}

// Closing writes the row being worked on, or keeps the window open on it.
void frmBuoniSconto::reject() {
    // Without an open connection there is nothing to write, and the window closes at once.
    if (m_conn.isOpen() && !lasciaRiga(mUltimaRiga)) return;
    QDialog::reject();
}

} // namespace bn
