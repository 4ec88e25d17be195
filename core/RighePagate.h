#pragma once

#include "base/Currency.h"

#include <QString>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <optional>
#include <vector>

namespace bn {

// What a stored sale's rows were paid and what took back what, worked out
// by the till's own rule, for a document made later from the sale (the
// deferred invoice): a sale stored before each row kept its share
// (RV_NETTO) has its discounts shared as the save shares them now, and a
// void or return is paired with the row it takes back. The sales area
// installs the rule; until then nothing is worked out.

// A stored row, as MOVIMENTI_RIGHE holds it (a kit's components left out).
struct RigaSalvata {
    QString tipo;     // RV_TIPO
    QString tipoRiga; // RV_TIPORIGA
    QString codArt;
    QString spec1;
    QString spec2;
    QString descBreve;
    QString descrizione;
    double quantita = 0;
    Currency prezzo;
    double sconto = 0; // a percentage on goods, the amount on a subtotal
    Currency totale;   // RV_TOTSCO
    int32_t reparto = -1;
    int32_t codPromo = 0;
    Currency prezzoListino;
};

struct RighePagate {
    // Each goods row's share once every discount is shared; none on a row
    // that is no goods.
    std::vector<std::optional<Currency>> quote;
    // A row that takes back pieces (or an amount) of a row sold before it.
    struct Presa {
        size_t ripresa = 0;
        size_t venduta = 0;
        double pezzi = 0;   // 0: taken back by amount
        Currency importo;   // the part of the taking-back row's total (negative)
    };
    std::vector<Presa> prese;
};

using FunzioneRighePagate = std::function<RighePagate(const std::vector<RigaSalvata>& righe)>;
void impostaRighePagate(FunzioneRighePagate funzione);
// Nothing when no rule is installed.
std::optional<RighePagate> CalcolaRighePagate(const std::vector<RigaSalvata>& righe);

} // namespace bn
