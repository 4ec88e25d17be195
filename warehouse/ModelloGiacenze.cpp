/*
 * Serves the stock lines of an ElencoGiacenze to Qt views as a flat table of seven columns. Lines
 * come in whole through setRighe or are appended by aggiungiRighe, and data makes a cell's text
 * from the compact list each time it is asked.
 */
#include "warehouse/ModelloGiacenze.h"


namespace bn {

ModelloGiacenze::ModelloGiacenze(QObject* parent) : QAbstractTableModel(parent) {
    m_intestazioni = QStringList(7, QString());
}

void ModelloGiacenze::setIntestazioni(const QStringList& intestazioni) {
    // A shorter list is padded to seven below; headings past the seventh are kept but headerData
    // never returns them.
    m_intestazioni = intestazioni;
    while (m_intestazioni.size() < 7) m_intestazioni << QString();
    emit headerDataChanged(Qt::Horizontal, 0, 6);
}

void ModelloGiacenze::setRighe(ElencoGiacenze righe) {
    beginResetModel();
    m_righe = std::move(righe);
    endResetModel();
}

void ModelloGiacenze::aggiungiRighe(const ElencoGiacenze& righe) {
    // With no lines the last row would precede the first, which beginInsertRows does not accept.
    if (righe.empty()) return;
    const int primo = rowCount();
    // The last row is inclusive: 500 lines after 2000 are announced as 2000 to 2499, before the
    // list grows.
    beginInsertRows({}, primo, primo + static_cast<int>(righe.size()) - 1);
    m_righe.aggiungi(righe);
    endInsertRows();
}

int ModelloGiacenze::rowCount(const QModelIndex& parent) const {
    return parent.isValid() ? 0 : static_cast<int>(m_righe.size());
}

int ModelloGiacenze::columnCount(const QModelIndex& parent) const {
    return parent.isValid() ? 0 : 7;
}

QString ModelloGiacenze::testo(int riga, int colonna) const {
    return m_righe.testo(static_cast<size_t>(riga), colonna);
}

QVariant ModelloGiacenze::data(const QModelIndex& index, int role) const {
    if (!index.isValid() || index.row() >= rowCount()) return {};
    const int c = index.column();
    if (role == Qt::DisplayRole) return testo(index.row(), c);
    if (role == Qt::TextAlignmentRole)
        return QVariant::fromValue(Qt::Alignment((c >= 4 ? Qt::AlignRight : Qt::AlignLeft) | Qt::AlignVCenter));
    // Columns 0 to 3 are text only and answer this role with an empty QVariant.
    if (role == Qt::UserRole && c >= 4 && c <= 6) return m_righe.numero(static_cast<size_t>(index.row()), c);
    return {};
}

QVariant ModelloGiacenze::headerData(int section, Qt::Orientation orientation, int role) const {
    if (orientation != Qt::Horizontal || section < 0 || section >= 7) return {};
    if (role == Qt::DisplayRole) return m_intestazioni.value(section);
    if (role == Qt::TextAlignmentRole)
        return QVariant::fromValue(Qt::Alignment((section >= 4 ? Qt::AlignRight : Qt::AlignLeft) | Qt::AlignVCenter));
    return {};
}

} // namespace bn
