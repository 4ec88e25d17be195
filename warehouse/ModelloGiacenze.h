#pragma once

#include "shell/PrintSources.h"
#include "warehouse/ListaGiacenze.h"

#include <QAbstractTableModel>
#include <QStringList>

#include <functional>


namespace bn {

// The stock lines as a table model: seven columns, the display texts of the
// list and, under Qt::UserRole, the numbers behind the quantity and value
// texts. Filling is one reset; a line's texts are made as it is shown.
class ModelloGiacenze : public QAbstractTableModel {
    Q_OBJECT
public:
    explicit ModelloGiacenze(QObject* parent = nullptr);

    void setIntestazioni(const QStringList& intestazioni);
    const QStringList& intestazioni() const { return m_intestazioni; }
    void setRighe(ElencoGiacenze righe);
    const ElencoGiacenze& righe() const { return m_righe; }
    void svuota() { setRighe({}); }
    // Appends lines read after the ones shown.
    void aggiungiRighe(const ElencoGiacenze& righe);

    // A list read a page at a time: `altre` tells whether pages are left,
    // `leggi` reads the next one into the model (aggiungiRighe).
    std::function<bool()> altre;
    std::function<void()> leggi;
    bool canFetchMore(const QModelIndex& parent) const override {
        return !parent.isValid() && altre && altre();
    }
    void fetchMore(const QModelIndex& parent) override {
        if (!parent.isValid() && leggi) leggi();
    }

    int rowCount(const QModelIndex& parent = {}) const override;
    int columnCount(const QModelIndex& parent = {}) const override;
    QVariant data(const QModelIndex& index, int role = Qt::DisplayRole) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role = Qt::DisplayRole) const override;

    // The text of a line's column (0-based, as the model's).
    QString testo(int riga, int colonna) const;

private:
    QStringList m_intestazioni;
    ElencoGiacenze m_righe;
};


} // namespace bn
