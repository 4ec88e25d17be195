#pragma once

#include "warehouse/orders/DocumentoOrdine.h"

#include <QAbstractTableModel>
#include <QStringList>

namespace bn::ordini {

// The row list of an order tab (LV, LVOrdCli): the eight text columns of a
// row, fulfilled rows in grey (12632256).
class ModelloRigheOrdine : public QAbstractTableModel {
    Q_OBJECT
public:
    explicit ModelloRigheOrdine(QObject* parent = nullptr);

    void impostaIntestazioni(const QStringList& intestazioni);
    const std::vector<RigaOrdine>& righe() const { return m_righe; }
    void imposta(std::vector<RigaOrdine> righe);
    const RigaOrdine& riga(int i) const { return m_righe[static_cast<size_t>(i)]; }
    void aggiungi(const RigaOrdine& r);
    void sostituisci(int i, const RigaOrdine& r);
    void rimuovi(int i);

    int rowCount(const QModelIndex& parent = {}) const override;
    int columnCount(const QModelIndex& parent = {}) const override;
    QVariant data(const QModelIndex& index, int role) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role) const override;

    // A row's column as text, numbered as the list's parts (0 the code).
    static QString colonna(const RigaOrdine& r, int c);

private:
    std::vector<RigaOrdine> m_righe;
    QStringList m_intestazioni;
};

} // namespace bn::ordini
