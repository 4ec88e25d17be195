#pragma once

#include "masterdata/customers/RegoleFidelity.h"

#include <QAbstractTableModel>

namespace bn::clienti {

// A level of category rules as a grid: description, discount, points. An
// edited value is checked when it is committed: a refused one shows
// "Valore immesso non valido" and the cell keeps its value; an accepted one
// marks its row changed.
class ModelloCategorie : public QAbstractTableModel {
    Q_OBJECT
public:
    enum Colonna { Descrizione = 0, Sconto = 1, Punti = 2 };

    explicit ModelloCategorie(QList<RegolaCategoria>& righe, QObject* parent = nullptr);

    // After the list behind the model was replaced.
    void ricarica();

    int rowCount(const QModelIndex& parent = QModelIndex()) const override;
    int columnCount(const QModelIndex& parent = QModelIndex()) const override;
    QVariant data(const QModelIndex& index, int role = Qt::DisplayRole) const override;
    bool setData(const QModelIndex& index, const QVariant& value, int role = Qt::EditRole) override;
    Qt::ItemFlags flags(const QModelIndex& index) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role = Qt::DisplayRole) const override;

signals:
    // An edit was committed.
    void modificata();

private:
    QList<RegolaCategoria>& m_righe;
};

} // namespace bn::clienti
