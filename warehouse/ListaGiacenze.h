#pragma once

#include "base/Currency.h"

#include <QString>
#include <QVariantList>

#include <vector>

namespace bn {
namespace db {
class Connection;
}

// What the stock list of this store's warehouse 0 is narrowed by.
struct FiltriGiacenze {
    QString descrizione{};   // part of the description (trimmed here)
    QString parteCodice{};   // part of the article code (trimmed here)
    QString catMer1{};       // first category code; empty for all
    QString catMer2{};       // second category code; empty for all
    QString fornitore{};     // "store code|supplier code"; empty for all
    enum class Segno { Tutte, NonZero, Positive, Negative } segno = Segno::NonZero;
    bool nascosti = false;   // list articles marked hidden too
    bool udmVendita = false; // quantities in the sale unit
};

enum class CostoValore { Listino, Medio, UltimoCarico };

struct QueryGiacenze {
    QString sql;
    QVariantList params;
};

// The stock query: one line per stock row of the store's warehouse 0 whose
// article is neither a kit nor a service. Every typed value is bound; the
// description and code fragments stay LIKE patterns.
// The order terms are the engine's case-blind forms of AR_DESCRIZIONE and
// AR_CODICE (db::Connection::caseBlindOrder).
QueryGiacenze queryGiacenze(const FiltriGiacenze& filtri, const QString& codPV,
                            const QString& ordineDescrizione = QStringLiteral("AR_DESCRIZIONE"),
                            const QString& ordineCodice = QStringLiteral("AR_CODICE"));

// One stock row as read (nulls already 0 or empty).
struct RigaGiacenza {
    QString codice, descrizione, spec1, spec2;
    double qEsi = 0, qOrd = 0, udmRel = 0;
    int decimali = 0;
    Currency costo, costoMedio, costoUltimo;
};

// One line of the list, as shown, with the numbers behind its texts.
struct LineaGiacenza {
    QString codice, descrizione, spec1, spec2, qEsi, valore, qOrd;
    double numEsi = 0, numOrd = 0;
    Currency numValore;
};

// "#,##0" with as many decimals as the unit has.
QString formatoQuantitaUdm(int decimali);
// The value of the quantity on hand (always in the purchase unit).
Currency valoreGiacenza(const RigaGiacenza& r, CostoValore costo);
LineaGiacenza lineaGiacenza(const RigaGiacenza& r, bool udmVendita, CostoValore costo, const QString& formatoValuta);

struct ElencoGiacenze {
    std::vector<LineaGiacenza> righe;
    Currency totale; // the sum of the values as shown, each rounded by the format
};

// Runs the query on the connection and builds the lines; a database failure
// throws db::DbError.
ElencoGiacenze leggiGiacenze(db::Connection& conn, const FiltriGiacenze& filtri, CostoValore costo,
                             const QString& codPV, const QString& formatoValuta);

} // namespace bn
