#pragma once

#include <QList>
#include <QString>
#include <QStringList>

#include <functional>
#include <vector>

namespace bn::articoli {

// The caller's row list that the size-and-colour grid writes into: each row
// is the article code and seven columns (description, row label, column
// heading, quantity, unit cost, row key, column key). The warehouse and
// order windows hand over their own lists through this interface.
class RigheAssortimento {
public:
    virtual ~RigheAssortimento() = default;
    virtual int conta() const = 0;
    // The row's eight texts.
    virtual QStringList riga(int indice) const = 0;
    virtual void rimuovi(int indice) = 0;
    virtual void aggiungi(const QStringList& colonne) = 0;
};

// A plain list, for callers without a list control of their own.
class ElencoAssortimento : public RigheAssortimento {
public:
    int conta() const override { return static_cast<int>(righe.size()); }
    QStringList riga(int indice) const override { return righe[indice]; }
    void rimuovi(int indice) override { righe.removeAt(indice); }
    void aggiungi(const QStringList& colonne) override { righe.push_back(colonne); }
    QList<QStringList> righe;
};

struct CellaAssortimento {
    int riga = 0;
    int colonna = 0;
    double quantita = 0;
};

// One confirmed grid: the article, the keys and labels of its rows and
// columns (empty keys for the "senza" ones) and the quantities typed.
struct GrigliaAssortimento {
    QString codice;
    QString descrizione;
    QString costo;    // already formatted
    QStringList chiaviRighe, etichetteRighe;
    QStringList chiaviColonne, intestazioniColonne;
    std::vector<CellaAssortimento> celle; // row by row
    // Formats a quantity for the list (the article's sales unit).
    std::function<QString(double)> formatoQuantita;
};

// Replaces the caller's rows of the grid's variant pairs with the pairs
// whose quantity is above 0, appended row by row after all existing rows.
// Rows of other articles, and rows without both keys, are never touched.
void unisciAssortimento(RigheAssortimento& lv, const GrigliaAssortimento& g);

} // namespace bn::articoli
