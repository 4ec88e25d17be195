#include "warehouse/ModelloGiacenze.h"


namespace bn {

ModelloGiacenze::ModelloGiacenze(QObject* parent) : QAbstractTableModel(parent) {
    m_intestazioni = QStringList(7, QString());
}

void ModelloGiacenze::setIntestazioni(const QStringList& intestazioni) {
    m_intestazioni = intestazioni;
    while (m_intestazioni.size() < 7) m_intestazioni << QString();
    emit headerDataChanged(Qt::Horizontal, 0, 6);
}

void ModelloGiacenze::setRighe(std::vector<LineaGiacenza> righe) {
    beginResetModel();
    m_righe = std::move(righe);
    endResetModel();
}

int ModelloGiacenze::rowCount(const QModelIndex& parent) const {
    return parent.isValid() ? 0 : static_cast<int>(m_righe.size());
}

int ModelloGiacenze::columnCount(const QModelIndex& parent) const {
    return parent.isValid() ? 0 : 7;
}

QString ModelloGiacenze::testo(int riga, int colonna) const {
    const LineaGiacenza& l = m_righe[static_cast<size_t>(riga)];
    switch (colonna) {
    case 0: return l.codice;
    case 1: return l.descrizione;
    case 2: return l.spec1;
    case 3: return l.spec2;
    case 4: return l.qEsi;
    case 5: return l.valore;
    case 6: return l.qOrd;
    default: return {};
    }
}

QVariant ModelloGiacenze::data(const QModelIndex& index, int role) const {
    if (!index.isValid() || index.row() >= rowCount()) return {};
    const int c = index.column();
    if (role == Qt::DisplayRole) return testo(index.row(), c);
    if (role == Qt::TextAlignmentRole)
        return QVariant::fromValue(Qt::Alignment((c >= 4 ? Qt::AlignRight : Qt::AlignLeft) | Qt::AlignVCenter));
    if (role == Qt::UserRole) {
        const LineaGiacenza& l = m_righe[static_cast<size_t>(index.row())];
        if (c == 4) return l.numEsi;
        if (c == 5) return l.numValore.toDouble();
        if (c == 6) return l.numOrd;
    }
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
