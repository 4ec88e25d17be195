/*
 * Serves a flat table whose cell texts come from a function of the caller, and builds the tree
 * view that shows it. creaVistaReport returns a view whose model has headers but no rows; imposta
 * then gives the row count and the text function. From there on the caller must report each change
 * to its rows through righeCambiate, righeAggiunte or togliRiga, because the model keeps only the
 * count.
 */
#include "widgets/ModelloTesti.h"

#include "widgets/ControlliFinestra.h"

#include <QHeaderView>
#include <QTreeView>

namespace bn {

ModelloTesti::ModelloTesti(QObject* parent) : QAbstractTableModel(parent) {}

void ModelloTesti::setColonne(const QStringList& intestazioni, const QList<bool>& destra) {
    beginResetModel();
    m_intestazioni = intestazioni;
    // May be shorter than the headers; the loop below fills it up with left alignment.
    m_destra = destra;
    while (m_destra.size() < m_intestazioni.size()) m_destra << false;
    endResetModel();
}

void ModelloTesti::setIntestazione(int colonna, const QString& testo) {
    if (colonna < 0 || colonna >= m_intestazioni.size()) return;
    m_intestazioni[colonna] = testo;
    emit headerDataChanged(Qt::Horizontal, colonna, colonna);
}

void ModelloTesti::imposta(int righe, Testo testo) {
    beginResetModel();
    // Without a function there are no rows, so testo() never calls an empty one. The test has to
    // come before the move below.
    m_righe = testo ? std::max(0, righe) : 0;
    m_testo = std::move(testo);
    endResetModel();
}

void ModelloTesti::righeCambiate(int prima, int ultima) {
    // A range that does not fit is dropped whole, not clipped.
    if (prima > ultima || prima < 0 || ultima >= m_righe) return;
    emit dataChanged(index(prima, 0), index(ultima, columnCount() - 1));
}

void ModelloTesti::righeAggiunte(int quante) {
    if (quante <= 0 || !m_testo) return;
    // The last index is inclusive: 3 rows added to 10 announce 10 to 12. The caller's rows should
    // already be there, since the view may ask for their texts as soon as the insertion ends.
    beginInsertRows({}, m_righe, m_righe + quante - 1);
    m_righe += quante;
    endInsertRows();
}

void ModelloTesti::togliRiga(int riga, const std::function<void()>& togli) {
    if (riga < 0 || riga >= m_righe) return;
    beginRemoveRows({}, riga, riga);
    // Runs between begin and end, so that views prepare while the row still exists and the
    // caller's rows and m_righe shrink together. It must take away exactly this one row.
    togli();
    --m_righe;
    endRemoveRows();
}

QString ModelloTesti::testo(int riga, int colonna) const {
    // An index outside the table gives an empty text and never reaches the caller's function.
    if (riga < 0 || riga >= m_righe || colonna < 0 || colonna >= m_intestazioni.size()) return {};
    return m_testo(riga, colonna);
}

QString ModelloTesti::riga(int r, QChar separatore) const {
    QStringList c;
    for (int k = 0; k < m_intestazioni.size(); ++k) c << testo(r, k);
    return c.join(separatore);
}

int ModelloTesti::rowCount(const QModelIndex& parent) const {
    // A valid parent is a cell, and cells have no children; this keeps the tree view flat.
    return parent.isValid() ? 0 : m_righe;
}

int ModelloTesti::columnCount(const QModelIndex& parent) const {
    return parent.isValid() ? 0 : static_cast<int>(m_intestazioni.size());
}

QVariant ModelloTesti::data(const QModelIndex& index, int role) const {
    if (!index.isValid()) return {};
    if (role == Qt::DisplayRole) return testo(index.row(), index.column());
    if (role == Qt::TextAlignmentRole)
        return QVariant::fromValue(Qt::Alignment((m_destra.value(index.column()) ? Qt::AlignRight : Qt::AlignLeft) |
                                                 Qt::AlignVCenter));
    return {};
}

QVariant ModelloTesti::headerData(int section, Qt::Orientation orientation, int role) const {
    if (orientation != Qt::Horizontal || section < 0 || section >= m_intestazioni.size()) return {};
    if (role == Qt::DisplayRole) return m_intestazioni.at(section);
    if (role == Qt::TextAlignmentRole)
        return QVariant::fromValue(
            Qt::Alignment((m_destra.value(section) ? Qt::AlignRight : Qt::AlignLeft) | Qt::AlignVCenter));
    return {};
}

QTreeView* creaVistaReport(QWidget* parent, const QString& nome, const QList<ColonnaLista>& colonne) {
    auto* v = creaControllo<QTreeView>(parent, nome);
    // setModel does not take ownership, so the view is made the parent to delete the model with
    // it.
    auto* m = new ModelloTesti(v);
    QStringList titoli;
    QList<bool> destra;
    for (const ColonnaLista& c : colonne) {
        titoli << QString::fromUtf8(c.titolo);
        destra << c.destra;
    }
    m->setColonne(titoli, destra);
    v->setModel(m);
    v->setRootIsDecorated(false);
    v->setUniformRowHeights(true);
    v->setAllColumnsShowFocus(true);
    v->setSelectionBehavior(QAbstractItemView::SelectRows);
    v->setSelectionMode(QAbstractItemView::SingleSelection);
    v->setEditTriggers(QAbstractItemView::NoEditTriggers);
    for (int i = 0; i < colonne.size(); ++i) {
        // The header has sections only once the model with its columns is set, so the widths come
        // after setModel. 3000 twips give 200 pixels.
        v->header()->resizeSection(i, colonne[i].twips / 15);
        v->setColumnHidden(i, colonne[i].twips == 0);
    }
    v->header()->setStretchLastSection(false);
    return v;
}

ModelloTesti* modelloTesti(QTreeView* vista) {
    // Null also when the view shows some other kind of model, such as a proxy.
    return vista ? qobject_cast<ModelloTesti*>(vista->model()) : nullptr;
}

} // namespace bn
