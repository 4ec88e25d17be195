#include "warehouse/ModelloGiacenze.h"

#include <QHeaderView>
#include <QTreeView>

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

int TreeViewList::columnCount() const {
    return m_view.model() ? m_view.model()->columnCount() : 0;
}

int TreeViewList::columnAtPosition(int position) const {
    return m_view.header()->logicalIndex(position - 1) + 1;
}

int TreeViewList::columnByKey(const QString& key) const {
    for (int c = 1; c <= columnCount(); ++c)
        if (columnHeader(c) == key) return c;
    return 0;
}

int TreeViewList::columnWidthTwips(int column) const {
    if (m_view.isColumnHidden(column - 1)) return 0;
    return m_view.header()->sectionSize(column - 1) * 15;
}

QString TreeViewList::columnHeader(int column) const {
    return m_view.model()->headerData(column - 1, Qt::Horizontal).toString();
}

int TreeViewList::columnAlignment(int column) const {
    const int flags = m_view.model()->headerData(column - 1, Qt::Horizontal, Qt::TextAlignmentRole).toInt();
    if (flags & Qt::AlignRight) return 1;
    if (flags & Qt::AlignHCenter) return 2;
    return 0;
}

int TreeViewList::itemCount() const {
    return m_view.model() ? m_view.model()->rowCount() : 0;
}

QString TreeViewList::itemText(int item) const {
    return m_view.model()->index(item - 1, 0).data().toString();
}

QString TreeViewList::subItemText(int item, int subItem) const {
    return m_view.model()->index(item - 1, subItem).data().toString();
}

} // namespace bn
