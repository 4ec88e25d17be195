/*
 * Feeds the shared print dialog from a grid and manages its single instance. ShowPrint loads or
 * reuses the dialog, lends it the grid through m_grid, lists the visible columns and runs it;
 * during printing the base class calls campo, righe and cella, which read that grid. Columns count
 * from 1, and each is found again by its key, whatever order the user gave the list.
 */
#include "shell/frmPrintIGrid.h"

#include "base/RuntimeError.h"
#include "shell/PrintDocument.h"
#include "shell/PrintSources.h"

#include <QListWidget>
#include <QPageLayout>
#include <QPointer>
#include <QPrinter>

namespace bn {
namespace {

// Becomes null by itself when the dialog is destroyed, so carica never returns a dead one.
QPointer<frmPrintIGrid> g_istanza;

} // namespace

frmPrintIGrid::frmPrintIGrid() : frmPrintBase(nullptr, 9, false) {
    setObjectName(QStringLiteral("frmPrintIGrid"));
}

frmPrintIGrid* frmPrintIGrid::caricato() {
    return g_istanza.data();
}

frmPrintIGrid& frmPrintIGrid::carica() {
    if (!g_istanza) g_istanza = new frmPrintIGrid();
    return *g_istanza;
}

// The pointer is cleared first, so that a carica before the deferred deletion builds a new dialog;
// deleteLater is needed because the call can come from the dialog's own button.
void frmPrintIGrid::scaricaIstanza() {
    if (frmPrintIGrid* d = g_istanza.data()) {
        g_istanza = nullptr;
        d->hide();
        d->deleteLater();
    }
}

void frmPrintIGrid::scarica() {
    if (g_istanza == this) scaricaIstanza();
}

QStringList frmPrintIGrid::chiavi() const {
    QStringList out;
    for (int i = 0; i < lsFields->count(); ++i)
        out << lsFields->item(i)->data(Qt::UserRole).toString();
    return out;
}

void frmPrintIGrid::ShowPrint(QTableWidget& grid, const QString& title, bool printDirect) {
    TableWidgetGrid adapter(grid);
    ShowPrint(adapter, title, printDirect);
}

void frmPrintIGrid::ShowPrint(PrintableGrid& grid, const QString& title, bool printDirect) {
    frmPrintIGrid& d = carica();
    d.iniziaElenco(title);
    d.m_grid = &grid;
    for (int c = 1; c <= grid.columnCount(); ++c) {
        if (!grid.columnVisible(c)) continue;
        const QString header = grid.columnHeader(c);
        if (grid.columnKey(c).isEmpty()) grid.setColumnKey(c, header);
        d.aggiungiCampo(header, grid.columnKey(c));
    }
    d.chiudiElenco();
    // The dialog can unload and delete itself during the calls below, so d must not be used after
    // them without this check.
    QPointer<frmPrintIGrid> guard(&d);
    if (printDirect) {
        d.ckAnteprima->setChecked(false);
        d.cmdStampa_Click();
        if (guard) guard->scarica();
    } else {
        d.exec();
    }
    if (guard) guard->m_grid = nullptr;
}

QString frmPrintIGrid::luogoErrore() const {
    return QStringLiteral("Procedura cmdStampa_Click di Form frmPrintIGrid");
}

void frmPrintIGrid::paginaVerticale(float& width, float& height) const {
    // The printable area of the current printer.
    QPageLayout layout = currentPrinter().pageLayout();
    // Changes a copy, not the printer. StandardMode makes paintRect leave out the margins; a width
    // of 200 mm gives 20 cm.
    layout.setMode(QPageLayout::StandardMode);
    const QRectF area = layout.paintRect(QPageLayout::Millimeter);
    width = static_cast<float>(area.width() / 10);
    height = static_cast<float>(area.height() / 10);
}

PrintField frmPrintIGrid::campo(int entry, int& colonna) const {
    const QListWidgetItem* item = lsFields->item(entry);
    colonna = m_grid->columnByKey(item->data(Qt::UserRole).toString());
    if (colonna == 0) throw RuntimeError(35601, QStringLiteral("Elemento non trovato"));
    PrintField f;
    f.header = item->text();
    // At 15 twips a pixel (1440 to the inch at 96 dpi), 100 pixels give 1500.
    f.twips = static_cast<float>(m_grid->columnWidthPixels(colonna) * 15);
    f.align = (m_grid->columnAlignment(colonna) & 2) ? 2 : 4;
    return f;
}

int frmPrintIGrid::righe() const {
    return m_grid->rowCount();
}

QString frmPrintIGrid::cella(int riga, int colonna) const {
    return m_grid->cellText(riga, colonna);
}

} // namespace bn
