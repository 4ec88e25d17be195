#pragma once

#include "core/services/Fidelity.h"
#include "base/Currency.h"

#include <QList>
#include <QString>
#include <QStringList>

#include <cstdint>
#include <functional>
#include <optional>

namespace bn {

namespace db {
class Connection;
}

namespace clienti {

// A rule of one article: discount percent and points per unit. `cambiata`
// marks a row confirmed since the rules were read.
struct RegolaArticolo {
    QString articolo;
    QString descrizione;
    double sconto = 0;
    double punti = 0;
    bool cambiata = false;
};

// The rule of a product category; null columns read as nothing.
struct RegolaCategoria {
    QString codice;
    QString descrizione;
    std::optional<double> sconto;
    std::optional<double> punti;
    bool cambiata = false;
};

struct RegoleFidelity {
    QList<RegolaArticolo> articoli;
    QList<RegolaCategoria> categorie1;
    QList<RegolaCategoria> categorie2;
    RegolaGenerale generale;
    // The article codes as read: a save removes only those taken out of
    // the list since, never a rule another workstation added meanwhile.
    QStringList articoliLetti;
};

// The rules as stored: the general rule of the first store row, the article
// rules by code with their descriptions, both category levels by
// description. nullopt when a read failed (reported).
std::optional<RegoleFidelity> leggiRegole(db::Connection& conn);

// The row editor's checks; the message to show, or empty when the row may
// be confirmed.
QString controllaRegolaArticolo(const QString& articolo, double sconto);
// A category cell's check: the discount 0 to 100, the points not below 0.
bool valoreCategoriaValido(bool colonnaSconto, double valore);

enum class EsitoRegole { Salvate, NonAutorizzato, Annullato, Errore };

// Writes the general rule into every store row, the changed category and
// article rules, and removes the article rules taken out of the list; one
// transaction under the locks of NEGOZI, FIDVALORI, CATMER1 and CATMER2,
// released on every way out. On success the marks are cleared and the
// general rule becomes the one this workstation's sales apply
// (gFidelityGenerale, gPuntiEuro, gEuroPunti). Only an administrator or a
// supervisor may save.
EsitoRegole salvaRegole(db::Connection& conn, RegoleFidelity& regole, bool autorizzato,
                        const std::function<bool(db::Connection&, const QString&)>& bloccaTabelle);

// How a sale applies the rules (scontoFidelity, puntiRiga, puntiVendita) is
// in core/services/Fidelity.h, shared with the sales screen.
// The general rule a sales screen reads: the first store row by code.
RegolaGenerale leggiRegolaGenerale(db::Connection& conn);

} // namespace clienti
} // namespace bn
