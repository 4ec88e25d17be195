/*
 * Feeds the shared print dialog from a list view, through one instance that is reused until it is
 * unloaded. ShowPrint lends the list through m_list for the time of exec() and offers its columns
 * in display order; the base class then reads headers, widths and cells back through campo, righe
 * and cella.
 */
#include "shell/frmPrintLV.h"

#include "base/RuntimeError.h"
#include "shell/PrintSources.h"

#include <QListWidget>
#include <QPointer>

namespace bn {
namespace {

QPointer<frmPrintLV> g_istanza;

} // namespace

frmPrintLV::frmPrintLV() : frmPrintBase(nullptr, 11.25, true) {
    setObjectName(QStringLiteral("frmPrintLV"));
}

frmPrintLV* frmPrintLV::caricato() {
    return g_istanza.data();
}

frmPrintLV& frmPrintLV::carica() {
    if (!g_istanza) g_istanza = new frmPrintLV();
    return *g_istanza;
}

void frmPrintLV::scaricaIstanza() {
    if (frmPrintLV* d = g_istanza.data()) {
        g_istanza = nullptr;
        d->hide();
        d->deleteLater();
    }
}

// An old dialog still awaiting its deletion must not unload its successor.
void frmPrintLV::scarica() {
    if (g_istanza == this) scaricaIstanza();
}

void frmPrintLV::ShowPrint(QTreeWidget& listView, const QString& title) {
    TreeWidgetList adapter(listView);
    ShowPrint(adapter, title);
}

void frmPrintLV::ShowPrint(PrintableList& listView, const QString& title) {
    frmPrintLV& d = carica();
    d.iniziaElenco(title);
    d.m_list = &listView;
    for (int p = 1; p <= listView.columnCount(); ++p) {
        // p is the place on screen and c the column shown there; the two can differ once columns
        // have been moved.
        const int c = listView.columnAtPosition(p);
        const QString header = listView.columnHeader(c);
        if (listView.columnWidthTwips(c) > 1 && !header.trimmed().isEmpty()) d.aggiungiCampo(header);
    }
    d.chiudiElenco();
    QPointer<frmPrintLV> guard(&d);
    d.exec();
    if (guard) guard->m_list = nullptr;
}

QString frmPrintLV::luogoErrore() const {
    return QStringLiteral("Procedura cmdStampa_Click di Form frmPrintLV");
}

// A fixed A4 page, whatever the printer is set to.
void frmPrintLV::paginaVerticale(float& width, float& height) const {
    width = 21.0f;
    height = 29.7f;
}

PrintField frmPrintLV::campo(int entry, int& colonna) const {
    const QListWidgetItem* item = lsFields->item(entry);
    colonna = m_list->columnByKey(item->text());
    // Columns count from 1, so 0 means that no column has this header.
    if (colonna == 0) throw RuntimeError(35601, QStringLiteral("Elemento non trovato"));
    PrintField f;
    f.header = item->text();
    f.twips = static_cast<float>(m_list->columnWidthTwips(colonna));
    f.align = m_list->columnAlignment(colonna) == 1 ? 2 : 4;
    return f;
}

int frmPrintLV::righe() const {
    return m_list->itemCount();
}

// Column 1 is the item's own text and the subitems follow it: column 3 reads subitem 2.
QString frmPrintLV::cella(int riga, int colonna) const {
    return colonna == 1 ? m_list->itemText(riga) : m_list->subItemText(riga, colonna - 1);
}

} // namespace bn
