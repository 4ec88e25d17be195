#pragma once

#include "base/Currency.h"

#include <QString>
#include <QStringList>
#include <cstdint>

namespace bn {

// The kinds of row a sale holds. Every kind renders to the cells of both
// lists of the sales screen, so the visible list and the receipt list can
// never disagree on a row.
enum class TipoRiga {
    Articolo,       // an article, a return voucher or any row the editor writes
    Compensazione,  // the row that pays a package row with a previous document
    Omaggio,        // the gift key's row, cancelling the row before it
    Commento,       // "*COMMENTO*" rows, the card-payment comment included
    Subtotale,      // the subtotal key's row, optionally with a discount
    Offerta,        // a special offer applied by the totals
    PagamentoCarta, // the amount taken from a prepaid card
};

// One row of the sale, typed. Amounts are exact; quantities and percentages
// are the numbers a person typed.
struct RigaVendita {
    TipoRiga tipo = TipoRiga::Articolo;
    QString codice;      // article code; the card code on a card row; the code box on a subtotal
    QString descrizione; // LV 1 (the comment text on a comment row)
    QString desBreve;    // receipt text
    QString spec1Testo;  // chosen variant entries, as shown
    QString spec2Testo;
    QString spec1; // variant codes
    QString spec2;
    double quantita = 0;
    Currency prezzo;  // unit price; the running total on a subtotal row; none on a card payment
    double sconto = 0; // signed percentage on the unit price
    Currency importoSconto; // subtotal-kind rows: the amount taken off (negative)
    Currency totale;       // row total (cents)
    int reparto = -1;      // RP_ID 0..7; -1 on subtotal-kind rows
    QString nomeReparto;
    int32_t codIva = 0;
    int32_t codPromo = 0; // special-offer group (or offer code on an offer row)
    int32_t puntiUnita = 0;
    Currency prezzoListino;
    QString numeroBuono; // the voucher number, on a return-voucher row
    bool pacchetto = false;
    bool servizio = false;
    bool storno = false; // made in the void mode: it takes back a row sold before
    bool etichetta = false; // priced by a scale's price label: no promotion replaces its price
    double pezziTavolo = 0; // pieces of the restaurant table's bill the sale pays, as the row came from it

    bool articolo() const {
        return tipo == TipoRiga::Articolo || tipo == TipoRiga::Compensazione || tipo == TipoRiga::Omaggio;
    }
    bool tipoSubtotale() const {
        return tipo == TipoRiga::Subtotale || tipo == TipoRiga::Offerta || tipo == TipoRiga::PagamentoCarta;
    }

    // Field by field: the screen formats again only the rows that differ.
    bool operator==(const RigaVendita&) const = default;
};

// Rounds an amount to the cent, halves away from zero: every row total and
// every share of a discount is a whole number of cents, so what a list shows
// adds up to what the totals show.
Currency alCentesimo(Currency importo);

// quantity x price x (1 + percentage / 100), to the cent.
Currency totaleRiga(double quantita, Currency prezzo, double sconto);

// The cells of the visible list LV: Text and sub-items 1 to 11 (12 texts).
QStringList celleLV(const RigaVendita& riga);
// The cells of the receipt list lvSco: Text and sub-items 1 to 12 (13 texts).
QStringList celleSco(const RigaVendita& riga);

// What the save reads of a row's cells: the texts as the lists show them,
// and the numbers as LeggiNumero (amounts, quantities) and Val (codes) read
// the cells back, so that what is stored is what the operator saw, at the
// list's decimals. The same values as reading celleLV and celleSco, made
// without the texts where the reading of the text is known beforehand.
struct LetturaCelle {
    QString codice;      // LV 0
    QString descrizione; // LV 1
    QString spec1;       // LV 9
    QString spec2;       // LV 10
    QString desBreve;    // lvSco 3
    double quantita = 0; // LV 4
    double prezzo = 0;   // LV 5
    double sconto = 0;   // LV 6
    double totale = 0;   // LV 7
    double codIva = 0;   // LV 11
    double reparto = 0;  // lvSco 0
    double codPromo = 0; // lvSco 8
    double punti = 0;    // lvSco 9
    double listino = 0;  // lvSco 10: the list price, or the voucher's number
    bool pacchetto = false; // lvSco 11 is "1"
};
LetturaCelle letturaCelle(const RigaVendita& riga);

// A return voucher used in the sale, as the save knows it: by its short
// description ("Uso buono €", cut as the list cuts it) on a negative row.
bool rigaBuonoUsato(const QString& desBreve, double quantita);

// What a row is beyond its figures, as the save stores it (RV_TIPORIGA), so
// that a sale taken back knows its rows again and every guard on them holds:
// "ST" a void, "OM" a gift, "BU" a return voucher used as a row, "RC" a
// prepaid card's top-up, "PC" a package use, "CP" the compensating row of a
// package use, "ET" an article priced by a scale's label, "TV" a dish of a
// restaurant table's bill; empty for any other row (an article sold or returned, a
// comment, a subtotal, a card's payment, which their figures tell).
QString codiceTipoRiga(const RigaVendita& riga);
// Gives a row read back from a stored document the kind its mark names; an
// empty or unknown mark leaves it as its figures made it.
void applicaTipoRiga(RigaVendita& riga, const QString& codice);

// The texts the input side writes on its special rows.
inline const QString kCommento = QStringLiteral("*COMMENTO*");
inline const QString kOmaggio = QStringLiteral("OMAGGIO RIGA PRECEDENTE");
inline const QString kOmaggioBreve = QStringLiteral("OMAGGIO RIGA PREC.");
inline const QString kUsoCarta = QStringLiteral("USO CARTA A SCALARE");

} // namespace bn
