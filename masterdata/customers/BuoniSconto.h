#pragma once

#include <QAbstractTableModel>
#include <QList>
#include <QString>
#include <QVariant>

#include <functional>

namespace bn {

namespace db {
class Connection;
}

namespace clienti {

// One entry of a category drop-down list: the text shown and the value the
// cell holds ("K" and the category code; null for "- no -").
struct VoceCategoria {
    QString testo;
    QVariant valore;
};

// The discount vouchers as one editable table, one row per voucher. An
// edited value is checked before it is taken (a refused one shows its
// notice and the cell keeps its value); a taken value marks the row. A row
// is checked as a whole and written when the user leaves it.
class ModelloBuoniSconto : public QAbstractTableModel {
    Q_OBJECT
public:
    enum Colonna {
        Id,
        Codice,
        Articolo,
        DesArticolo,
        Categoria1,
        Categoria2,
        DaData,
        AData,
        Descrizione,
        Valore,
        Sconto,
        Cumulabile,
        NumeroColonne
    };

    explicit ModelloBuoniSconto(db::Connection& conn, QObject* parent = nullptr);

    // Reads the category lists and the vouchers; false when a read failed.
    bool carica();

    const QList<VoceCategoria>& categorie(int livello) const { return livello == 1 ? m_cat1 : m_cat2; }

    // The row check: true when the row may be left; otherwise its notice
    // has been shown.
    bool validaRiga(int riga);
    // Writes a marked row (an unmarked one needs nothing): the code is
    // checked against the table under the BUONISCONTO lock and the row
    // written in the same transaction. False when nothing was written.
    bool salvaRiga(int riga, const std::function<bool(db::Connection&, const QString&)>& blocca);
    // A new marked row at the end; its number.
    int aggiungiRiga();
    // Deletes the row from the table (when it was written) and the list;
    // false when the table refused.
    bool eliminaRiga(int riga);

    bool modificata(int riga) const;
    QVariant cella(int riga, int colonna) const;

    int rowCount(const QModelIndex& parent = QModelIndex()) const override;
    int columnCount(const QModelIndex& parent = QModelIndex()) const override;
    QVariant data(const QModelIndex& index, int role = Qt::DisplayRole) const override;
    bool setData(const QModelIndex& index, const QVariant& value, int role = Qt::EditRole) override;
    Qt::ItemFlags flags(const QModelIndex& index) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role = Qt::DisplayRole) const override;

private:
    struct Riga {
        QVariant celle[NumeroColonne];
        bool modificata = false;
    };
    // The message of a refused value, or empty; v may be replaced.
    QString controllaCella(int riga, int colonna, QVariant& v);
    QString controllaArticolo(int riga, const QString& codice, QString* trovato, QString* descrizione);
    bool nonVuota(int riga, int colonna) const;
    double numero(int riga, int colonna) const;

    db::Connection& m_conn;
    QList<Riga> m_righe;
    QList<VoceCategoria> m_cat1;
    QList<VoceCategoria> m_cat2;
};

} // namespace clienti
} // namespace bn
