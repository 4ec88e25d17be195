#pragma once

#include "base/Currency.h"

#include <QDate>
#include <QString>
#include <QVariantList>

#include <vector>

namespace bn {
namespace db {
class Connection;
enum class Engine;
}

// What the movement history is narrowed by; an empty optional text or an
// invalid date is no condition.
struct FiltriMovimenti {
    QDate daData{};
    QDate aData{};
    bool perArticolo = false;
    QString articolo{};
    bool perCausale = false;
    QString causale{};
    bool nascondiComposti = true;
    QString spec1{}; // a chosen variant filters whatever the article box says
    QString spec2{};
    QString cliFor{}; // "store code|code"; empty for none
    bool perDocumento = false;
    QString tipoDoc{}; // " " for any kind
    QString numDoc{};  // its leading number is compared; empty for none
    QDate dataDoc{};
    bool udmVendita = false;
};

struct QueryMovimenti {
    QString sql;
    QVariantList params;
};

// Rows that moved on-hand stock in every store, oldest first. Every value
// is bound. `documentiPiegati`: the server has the index of the documents by
// their folded store code (MOVIMENTI_TESTATE_DOCUMENTO_LOWER).
QueryMovimenti queryMovimenti(const FiltriMovimenti& f, db::Engine motore, bool documentiPiegati = false);

// The quantity shown and the row's cost and price values, by the reason's
// counterpart kind ("C": written in sale units) and the unit chosen.
struct ValoriMovimento {
    float quantita = 0;
    Currency costo;
    Currency prezzo;
};
ValoriMovimento valoriMovimento(const QString& tipoCliFor, bool udmVendita, double q, double rapporto, Currency costo,
                                Currency prezzo);

// Padded on the left to a width, never cut: a longer text is shown whole.
QString allineaDestra(const QString& testo, int larghezza);

struct LineaMovimento {
    QStringList colonne; // the thirteen texts of the list
};

struct TotaliMovimenti {
    float qCaricata = 0, qScaricata = 0;
    Currency costoCaricato, costoScaricato, prezzoCaricato, prezzoScaricato;
};

struct ElencoMovimenti {
    std::vector<LineaMovimento> righe;
    TotaliMovimenti totali;
};

// Runs the query and builds the lines and totals; a database failure throws
// db::DbError.
ElencoMovimenti leggiMovimenti(db::Connection& conn, const FiltriMovimenti& f, const QString& formatoValuta);

} // namespace bn
