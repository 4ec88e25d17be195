#pragma once

#include <QAbstractTableModel>
#include <QString>
#include <functional>
#include <vector>

namespace bn {

namespace db {
class Connection;
}

namespace ordini {

// One line of the minimum-stock list: an article and variant pair with its
// stock row of this store, which the line names whole (warehouse included).
struct RigaScorta {
    QString codice, descrizione;
    QString sp1, desSp1, sp2, desSp2;
    int32_t magazzino = 0;
    QString scorta;          // MG_SC_MIN as shown ("0.00")
    bool modificata = false; // the row's "*" mark
};

struct FiltroScorte {
    QString cat1{}; // category codes; empty: any
    QString cat2{};
    QString descrizione{}; // a fragment the description must contain (a LIKE pattern)
};

// The stock rows of this store for every article and allowed variant pair,
// ordered by code and variant descriptions (ties by variant code and
// warehouse). Every value is bound. `dopo` keeps the articles whose code
// comes after it.
std::vector<RigaScorta> leggiScorte(db::Connection& conn, const FiltroScorte& filtro,
                                    const QString& dopo = {});

// The start of that list: whole articles until at least `almeno` rows or the
// end. `dopo` is where the rest starts (leggiScorte's), empty when there is
// no rest.
struct PaginaScorte {
    std::vector<RigaScorta> righe;
    QString dopo;
};
PaginaScorte primaPaginaScorte(db::Connection& conn, const FiltroScorte& filtro, int almeno);

// The rows the grid shows at once; the rest are read when it needs them.
constexpr int kPrimaSchermataScorte = 100;

// The check of a typed minimum stock: false for a negative value; otherwise
// the value as the cell shows it ("0.00" in the locale's separator).
bool controllaScorta(const QString& testo, QString& valore);

// Writes the marked rows one by one, each by itself (the stock row of its
// warehouse, created when another workstation removed it), unmarking each.
// A failure stops there: the earlier rows stay saved, the others keep their
// mark; the error's text comes back (empty when all went).
QString salvaScorte(db::Connection& conn, std::vector<RigaScorta>& righe);

// The grid of iGridScorte: columns keyed as the list's columns; only
// "MG_SC_MIN" can be edited, through the check above.
class ModelloScorte : public QAbstractTableModel {
    Q_OBJECT
public:
    explicit ModelloScorte(QObject* parent = nullptr);
    static const QStringList& chiavi();

    // The rows to show now; `resto`, when given, reads the ones after them
    // once the view scrolls there or every row is needed.
    void imposta(std::vector<RigaScorta> righe, std::function<std::vector<RigaScorta>()> resto = {});
    void caricaTutto() { fetchMore({}); }
    bool canFetchMore(const QModelIndex& parent) const override;
    void fetchMore(const QModelIndex& parent) override;
    std::vector<RigaScorta>& righe() { return m_righe; }
    void aggiornaMarche();

    int rowCount(const QModelIndex& parent = {}) const override;
    int columnCount(const QModelIndex& parent = {}) const override;
    QVariant data(const QModelIndex& index, int role) const override;
    bool setData(const QModelIndex& index, const QVariant& value, int role) override;
    Qt::ItemFlags flags(const QModelIndex& index) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role) const override;

signals:
    // After a committed edit: the row is marked.
    void scortaModificata();

private:
    std::vector<RigaScorta> m_righe;
    std::function<std::vector<RigaScorta>()> m_resto;
};

} // namespace ordini
} // namespace bn
