/*
 * Holds an order's rows and serves them to a Qt view as eight text columns. Changes go through the
 * model's own methods, each of which pairs the change with the signal Qt expects, so attached
 * views stay in step. Painting comes back through the data methods, which take each cell's text
 * from the one column mapping.
 */
#include "warehouse/orders/ModelloRigheOrdine.h"

#include <QColor>

namespace bn::ordini {

ModelloRigheOrdine::ModelloRigheOrdine(QObject* parent) : QAbstractTableModel(parent) {}

void ModelloRigheOrdine::impostaIntestazioni(const QStringList& intestazioni) {
    m_intestazioni = intestazioni;
    emit headerDataChanged(Qt::Horizontal, 0, 7);
}

void ModelloRigheOrdine::imposta(std::vector<RigaOrdine> righe) {
    beginResetModel();
    m_righe = std::move(righe);
    endResetModel();
}

void ModelloRigheOrdine::aggiungi(const RigaOrdine& r) {
    // Taken before the insertion, the count is the index the new row will have; Qt must be told of
    // it before the vector grows.
    const int n = rowCount();
    beginInsertRows({}, n, n);
    m_righe.push_back(r);
    endInsertRows();
}

void ModelloRigheOrdine::sostituisci(int i, const RigaOrdine& r) {
    // The index is not checked here: it must be from 0 to the row count less one.
    m_righe[static_cast<size_t>(i)] = r;
    emit dataChanged(index(i, 0), index(i, 7));
}

void ModelloRigheOrdine::rimuovi(int i) {
    beginRemoveRows({}, i, i);
    m_righe.erase(m_righe.begin() + i);
    endRemoveRows();
}

int ModelloRigheOrdine::rowCount(const QModelIndex& parent) const {
    // The rows of a table have no children, so a valid parent counts none.
    return parent.isValid() ? 0 : static_cast<int>(m_righe.size());
}

int ModelloRigheOrdine::columnCount(const QModelIndex& parent) const {
    return parent.isValid() ? 0 : 8;
}

QString ModelloRigheOrdine::colonna(const RigaOrdine& r, int c) {
    switch (c) {
    case 0:
        return r.codice;
    case 1:
        return r.descrizione;
    case 2:
        return r.desSpec1;
    case 3:
        return r.desSpec2;
    case 4:
        return r.quantita;
    case 5:
        return r.importo;
    case 6:
        return r.spec1;
    default:
        return r.spec2;
    }
}

QVariant ModelloRigheOrdine::data(const QModelIndex& index, int role) const {
    if (!index.isValid()) return {};
    const RigaOrdine& r = m_righe[static_cast<size_t>(index.row())];
    switch (role) {
    case Qt::DisplayRole:
        return colonna(r, index.column());
    case Qt::ForegroundRole:
        // Only the first six columns turn grey; the two variant codes, 6 and 7, keep the view's
        // colour.
        return r.evasa && index.column() <= 5 ? QVariant(QColor(0xC0, 0xC0, 0xC0)) : QVariant();
    case Qt::TextAlignmentRole:
        return index.column() == 4 || index.column() == 5
                   ? QVariant::fromValue(Qt::AlignRight | Qt::AlignVCenter)
                   : QVariant();
    default:
        return {};
    }
}

QVariant ModelloRigheOrdine::headerData(int section, Qt::Orientation orientation, int role) const {
    if (orientation != Qt::Horizontal) return {};
    // A section beyond the captions set so far gets an empty text instead of an index out of
    // range.
    if (role == Qt::DisplayRole) return section < m_intestazioni.size() ? m_intestazioni[section] : QString();
    if (role == Qt::TextAlignmentRole && (section == 4 || section == 5))
        return QVariant::fromValue(Qt::AlignRight | Qt::AlignVCenter);
    return {};
}

} // namespace bn::ordini
