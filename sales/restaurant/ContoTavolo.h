#pragma once

#include "base/Currency.h"

#include <QString>
#include <array>
#include <cstdint>
#include <functional>
#include <optional>
#include <vector>

namespace bn::ristorante {

// One line of a table's order as the order list holds it: eleven texts,
// column 0 the department (negative for a course header), 10 the kitchen
// mark "*".
struct RigaOrdine {
    std::array<QString, 11> col;

    // The department number of column 0; -1 when it is not a number.
    int32_t reparto() const;
    bool portata() const { return reparto() < 0; }
    bool inviata() const { return col[10] == QLatin1String("*"); }
};

// A department's share of the bill.
struct TotaleReparto {
    int32_t IDReparto = 0;
    int32_t CodIva = 0;
    Currency Totale;
};
using Reparti = std::array<TotaleReparto, 8>;

// What the bill area shows after a recount.
struct Conto {
    Currency totale;              // to pay: rows less the discount
    Currency righe;               // the rows' totals
    Currency sconto;              // the discount taken off
    QString testoSconto;          // the discount box, rewritten
    bool scontoRifiutato = false; // above the rows' total: box reset to "0,00"
    int64_t punti = 0;            // this meal's points (a card customer only)
};

// The loyalty points per unit of column 7: its leading number with a point
// as decimal separator; 0 when it starts with none.
double PuntiRiga(const QString& testo);

// Recounts the bill from the order list and the discount box, refilling the
// department totals (a row of a department outside 0-7 counts in the bill
// only). The box is read as an amount typed at the till: in hundredths when
// prices are typed without decimals and it holds no separator.
Conto Totalizza(const std::vector<RigaOrdine>& righe, const QString& testoSconto, bool clienteConCarta,
                Reparti& reparti);

// The departments that rows of the list name, 0 to 7.
std::array<bool, 8> RepartiPresenti(const std::vector<RigaOrdine>& righe);

// One of the eight VAT slots of a document header; free while it has no code.
struct SlotIva {
    std::optional<int32_t> codice;
    QString descrizione;
    double aliquota = 0;
    Currency totale;
    Currency imposta;
};
using SlotsIva = std::array<SlotIva, 8>;

// The VAT summary of the departments whose total is not 0 and whose VAT code
// was found (`trovato`): departments sharing a code share a slot, slots are
// taken in department order, and code 0 keeps a slot of its own. The tax is
// the gross less its net rounded to the cent.
SlotsIva RiepilogoIva(const Reparti& reparti, const std::array<bool, 8>& trovato,
                      const std::function<double(int32_t)>& aliquota,
                      const std::function<QString(int32_t)>& descrizione);

} // namespace bn::ristorante
