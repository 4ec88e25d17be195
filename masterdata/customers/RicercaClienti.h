#pragma once

#include <QAbstractTableModel>
#include <QString>
#include <QVariantList>


namespace bn {

namespace db {
class Connection;
class Recordset;
} // namespace db

namespace clienti {

// The filters of the customer search; blanks around a filter are ignored.
struct FiltriRicerca {
    QString cognome;
    QString nome;
    QString codiceFiscalePartitaIva;
    QString email;
    bool soloClienti = false;
};

// The WHERE clause ("" or "WHERE ...") and its bound values. Each filter
// keeps the rows that contain it; % and _ stay wildcards. The tax filter
// looks at the VAT number and at the tax code.
struct Condizione {
    QString testo;
    QVariantList valori;
};
Condizione condizioneRicerca(const FiltriRicerca& filtri);

// The search's statement over CLIFOR, ordered by surname (then by key, so
// that blocks read one after another meet), one block of rows from an
// offset: its last two marks are the block's size and offset.
QString sqlRicerca(const Condizione& condizione);

// The rows of a search, read from the database a screenful at a time as
// the view asks for more (each block its own bounded query, so nothing
// beyond what is shown is read, on either engine): store, code, surname,
// first name, address, town.
class ModelloRicercaClienti : public QAbstractTableModel {
    Q_OBJECT
public:
    explicit ModelloRicercaClienti(QObject* parent = nullptr);
    ~ModelloRicercaClienti() override;

    // Starts a new search; false when the query failed (reported by the
    // database layer), and the list stays empty.
    bool cerca(db::Connection& conn, const FiltriRicerca& filtri);
    void svuota();

    // "store|code" of a row, empty when out of range.
    QString chiave(int riga) const;

    int rowCount(const QModelIndex& parent = QModelIndex()) const override;
    int columnCount(const QModelIndex& parent = QModelIndex()) const override;
    QVariant data(const QModelIndex& index, int role = Qt::DisplayRole) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role = Qt::DisplayRole) const override;
    bool canFetchMore(const QModelIndex& parent) const override;
    void fetchMore(const QModelIndex& parent) override;

    static constexpr int kRigheBlocco = 100;

private:
    db::Connection* m_conn = nullptr;
    Condizione m_condizione;
    bool m_altre = false;
    QList<QStringList> m_righe;
    QStringList m_intestazioni;
};

} // namespace clienti
} // namespace bn
