/*
 * Presents a caller's list of category rules as an editable table. The model keeps a reference and
 * no copy, so accepted edits land directly in that list, which must outlive the model. Reads turn
 * the optional numbers into text, and edits turn text back into numbers, check them and then
 * notify.
 */
#include "masterdata/customers/ModelloCategorie.h"

#include "base/VbFormat.h"
#include "core/CommonHelpers.h"
#include "core/Translation.h"
#include "core/services/ServiceSupport.h"

namespace bn::clienti {

ModelloCategorie::ModelloCategorie(QList<RegolaCategoria>& righe, QObject* parent)
    : QAbstractTableModel(parent), m_righe(righe) {}

// The caller has already changed the list; the empty reset makes views drop their old indexes and
// read the rows and their count again.
void ModelloCategorie::ricarica() {
    beginResetModel();
    endResetModel();
}

int ModelloCategorie::rowCount(const QModelIndex& parent) const {
    // A valid parent means a cell, and cells have no children in a flat table.
    return parent.isValid() ? 0 : static_cast<int>(m_righe.size());
}

int ModelloCategorie::columnCount(const QModelIndex& parent) const {
    return parent.isValid() ? 0 : 3;
}

QVariant ModelloCategorie::data(const QModelIndex& index, int role) const {
    if (!index.isValid() || index.row() >= m_righe.size()) return {};
    if (role != Qt::DisplayRole && role != Qt::EditRole) return {};
    const RegolaCategoria& r = m_righe.at(index.row());
    switch (index.column()) {
    case Descrizione: return r.descrizione;
    // A rule without a value shows an empty cell, which keeps it distinct from a stored zero.
    case Sconto: return r.sconto ? Format(*r.sconto, QStringLiteral("#0.00")) : QString();
    case Punti: return r.punti ? Format(*r.punti, QStringLiteral("0")) : QString();
    default: return {};
    }
}

bool ModelloCategorie::setData(const QModelIndex& index, const QVariant& value, int role) {
    if (role != Qt::EditRole || !index.isValid() || index.column() == Descrizione || index.row() >= m_righe.size())
        return false;
    const double v = LeggiNumero(value.toString());
    // The check depends on the column, since discount and points share this path. It comes before
    // any write, so a refusal leaves both the value and the changed mark alone.
    if (!valoreCategoriaValido(index.column() == Sconto, v)) {
        services::messaggio(QStringLiteral("Valore immesso non valido"), 8);
        return false;
    }
    RegolaCategoria& r = m_righe[index.row()];
    (index.column() == Sconto ? r.sconto : r.punti) = v;
    r.cambiata = true;
    // The first signal refreshes the views; the second tells the owner that there is an edit,
    // without saying which cell.
    emit dataChanged(index, index);
    emit modificata();
    return true;
}

Qt::ItemFlags ModelloCategorie::flags(const QModelIndex& index) const {
    Qt::ItemFlags f = QAbstractTableModel::flags(index);
    if (index.isValid() && index.column() != Descrizione) f |= Qt::ItemIsEditable;
    return f;
}

QVariant ModelloCategorie::headerData(int section, Qt::Orientation orientation, int role) const {
    if (role != Qt::DisplayRole || orientation != Qt::Horizontal) return {};
    switch (section) {
    case Descrizione: return Traduci(QStringLiteral("descrizione"));
    case Sconto: return Traduci(QStringLiteral("sconto %"));
    case Punti: return Traduci(QStringLiteral("punti"));
    default: return {};
    }
}

} // namespace bn::clienti
