#pragma once

#include <QAbstractTableModel>
#include <QString>
#include <QVariant>

#include <functional>
#include <optional>
#include <vector>

namespace bn {

namespace db {
class Connection;
}

namespace articoli {

// One listed article of the bulk price window.
struct RigaPrezzo {
    QString codice;
    QString descrizione;
    double costo = 0;  // net of VAT
    double prezzo = 0; // VAT included
    QString udmAcq;
    QString udmVen;
    QString codPromo = QStringLiteral("0"); // offer code as text, "0" for none
    std::optional<double> aliquota;          // none: the article has no VAT code
    bool selezionata = false;
    bool modificata = false; // the change mark, until saved
};

enum class FiltroPrezzi { Tutti, Reparto, CatMer1, CatMer2 };

// The articles of the filter in description order (then by code); `valore`
// is the department id or the category code (unused for Tutti). `quante`
// above 0 limits the rows, after skipping the first `salta`.
std::vector<RigaPrezzo> elencoPrezzi(db::Connection& conn, FiltroPrezzi filtro, const QVariant& valore,
                                     int quante = 0, int salta = 0);

// A sale price as the grid shows it and the till charges it: to the cent,
// halves away from zero as the amount format rounds them.
double prezzoAlCentesimo(double prezzo);

// Raises (or, negative, lowers) cost and/or price of the selected rows by
// `percentuale`, a price to the cent; each selected row is marked.
void applicaPercentuale(std::vector<RigaPrezzo>& righe, double percentuale, bool costo, bool prezzo);

// Price from cost with a markup (to the cent), or (when not `ricarico`) cost
// from price with a discount, across each row's own VAT rate (none counts
// as 0).
void applicaCalcolo(std::vector<RigaPrezzo>& righe, double percentuale, bool ricarico, bool sconto);

// Writes cost, price, offer and change time of every marked row in one
// transaction. A row whose article is gone loses its mark; a row whose
// write fails keeps it. The number of rows still marked.
int salvaPrezzi(db::Connection& conn, std::vector<RigaPrezzo>& righe);

// The grid's rows as a compact model: one struct per row, no item objects.
class ModelloPrezzi : public QAbstractTableModel {
    Q_OBJECT
public:
    enum Colonna { Sel, Codice, Descrizione, Costo, UdmAcq, Prezzo, UdmVen, Promo, Aliquota, NumColonne };

    explicit ModelloPrezzi(QObject* parent = nullptr) : QAbstractTableModel(parent) {}

    // The rows to show now; `resto`, when given, reads the ones after them
    // once the view or an operation needs them.
    void imposta(std::vector<RigaPrezzo> righe, std::function<std::vector<RigaPrezzo>()> resto = {});
    // Reads the rest of the list, when there is one to read.
    void caricaTutto();
    bool canFetchMore(const QModelIndex& parent) const override;
    void fetchMore(const QModelIndex& parent) override;
    std::vector<RigaPrezzo>& righe() { return m_righe; }
    // Call after the rows were changed in place.
    void aggiornaTutto();
    void setIntestazioni(const QStringList& intestazioni) { m_intestazioni = intestazioni; }
    // The offers' list: (description, code as text).
    void setOfferte(const QList<QPair<QString, QString>>& offerte) { m_offerte = offerte; }
    const QList<QPair<QString, QString>>& offerte() const { return m_offerte; }
    void setFormato(const QString& formato) { m_formato = formato; }

    int rowCount(const QModelIndex& parent = {}) const override;
    int columnCount(const QModelIndex& parent = {}) const override;
    QVariant data(const QModelIndex& index, int role) const override;
    bool setData(const QModelIndex& index, const QVariant& value, int role) override;
    Qt::ItemFlags flags(const QModelIndex& index) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role) const override;

signals:
    // A committed edit of cost, price or offer.
    void rigaModificata(int riga);

private:
    std::vector<RigaPrezzo> m_righe;
    std::function<std::vector<RigaPrezzo>()> m_resto;
    QStringList m_intestazioni;
    QList<QPair<QString, QString>> m_offerte;
    QString m_formato;
};

} // namespace articoli
} // namespace bn
