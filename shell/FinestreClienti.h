#pragma once

#include <QString>

#include <functional>

namespace bn {

namespace db {
class Connection;
}

// The top-up row the sales screen receives when a card is loaded at the till.
struct RigaRicarica {
    QString codice;
    QString descrizione; // "Gift Card" or "Caricata Card"
    QString prezzo;      // in the currency format
    int reparto = 0;     // RP_ID
    int codiceIva = 0;   // the department's VAT code
};

// What the card top-up asks of the sales screen, which implements it.
class VenditaRicarica {
public:
    virtual ~VenditaRicarica();
    // A customer is chosen on the sale.
    virtual bool clienteScelto() const = 0;
    // Chooses the card's owner on the sale (the customer search by code).
    virtual void scegliCliente(const QString& codiceCliente) = 0;
    // Fills the entry fields with the top-up row.
    virtual void compilaRigaRicarica(const RigaRicarica& riga) = 0;
};

// The customer windows as the sales screen opens them. The customers area
// is not reachable from the sales area; the program's start-up installs
// these, and until then each does nothing.
struct FinestreClienti {
    // The customer search (customers only when soloClienti): the chosen
    // "store code|code", empty when cancelled.
    std::function<QString(bool soloClienti)> cercaCliente;
    // The customer card with its way back to the sale: shown, waited for
    // while visible, and the code on the card when the user returned
    // (empty after "nuova anagrafica").
    std::function<QString()> nuovoCliente;
    // The loyalty window on the points of the sale's customer, without the
    // rules; returns when the user went back to the sale.
    std::function<void(const QString& testoCliente)> usaPunti;
    // The till's check of a card code: 1 when a top-up was confirmed and
    // the sale's fields hold it, else 0.
    std::function<int(db::Connection& conn, const QString& codice, VenditaRicarica& vendita)> checkCard;
};

FinestreClienti& finestreClienti();

} // namespace bn
