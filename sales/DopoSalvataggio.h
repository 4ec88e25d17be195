#pragma once

#include "sales/salva/SalvaVendita.h"

#include <QString>
#include <cstdint>
#include <functional>

namespace bn {

class Vendita;
namespace db {
class Connection;
}

// The services of other areas that the stage after the save calls. Each is
// installed by its area at start-up; until then the e-invoice and the kitchen
// tickets tell the operator they are not available, and the serial customer
// display shows nothing.
struct ServiziDopoSalvataggio {
    // EmettiFatturaElettronica with Conferma: writes the electronic invoice
    // of the stored invoice or credit note; it shows its own messages.
    std::function<bool(db::Connection& conn, int32_t idVendita, bool conferma)> fatturaElettronica;
    // The kitchen tickets of a stored sale.
    std::function<void(db::Connection& conn, int32_t idVendita)> scontriniComanda;
    // The two lines of the serial customer display.
    std::function<void(const QString& riga1, const QString& riga2)> displaySeriale;
};
ServiziDopoSalvataggio& serviziDopoSalvataggio();

// What the stage after the save asks of the sales screen.
class SchermoDopoSalvataggio {
public:
    virtual ~SchermoDopoSalvataggio() = default;
    // The window's part of the reset: the customer lists filled again, the
    // next numbers, the keys enabled, the input field ready.
    virtual void azzeraSchermo() {}
};

// The second line of the serial customer display: paid at the left, change
// ending in column 20; empty when the two do not fit.
QString rigaPagatoResto(const QString& pagato, const QString& resto);

// The first line of the display after a row: its description cut or padded
// to fit, one blank, the total right-aligned in 8 columns; a wider total
// keeps every figure and takes the room from the description.
QString rigaDisplayArticolo(const QString& descrizione, const QString& totale);

// The stage after a stored sale: the electronic invoice of an invoice or
// credit note, the serial customer display, the document prints of the kind,
// the kitchen tickets, the restaurant table just paid, and the reset of the
// screen for the next sale. A print, e-invoice or kitchen-ticket failure is
// shown and the reset still follows: a stored sale never stays on screen.
void DopoSalvataggio(Vendita& vendita, const QString& tipoDoc, const VenditaSalvata& salvata,
                     SchermoDopoSalvataggio& schermo);

// The reset of the sale model for the next sale (the modes of the document
// off, no rows, no customer, no payment lines). The void mode, the return
// reference and the gift-receipt id carry over, and the returned-goods mode
// but on an RT register, where it ends with the return.
void AzzeraDopoSalvataggio(Vendita& vendita);

// The restaurant table just paid, which the save released: the table
// selection and the bill held end, and dishes added to the table after its
// bill was taken, which stayed on it unpaid, are told to the operator.
void RilasciaTavolo();

} // namespace bn
