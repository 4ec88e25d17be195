#pragma once

#include "base/Currency.h"

#include <QDateTime>
#include <QList>
#include <QString>

#include <cstdint>
#include <optional>

namespace bn {

namespace db {
class Connection;
}

namespace clienti {

// A card row: its owner (empty for a gift card) and state ("" usable, "B"
// blocked, "C" closed).
struct Card {
    QString codice;
    QString codPVCliente;
    QString cliente;
    QString stato;
    bool individuale() const { return !cliente.isEmpty() && cliente >= QStringLiteral("!"); }
};

// The card of a code; nullopt when there is none or the read failed (then
// *letto is false; the failure has been reported).
std::optional<Card> leggiCard(db::Connection& conn, const QString& codice, bool* letto = nullptr);

struct MovimentoCard {
    QDateTime data;
    QString card;
    int64_t vendita = 0;
    QString descrizione;
    Currency valore;
};

struct ListaMovimenti {
    QList<MovimentoCard> movimenti;
    Currency saldo;
};

// The movements of every card without owner (or of one of them), by date,
// and their sum.
std::optional<ListaMovimenti> movimentiGift(db::Connection& conn, const QString& codice);
// The movements of one customer's cards (or of one of them) and their sum.
std::optional<ListaMovimenti> movimentiScalare(db::Connection& conn, const QString& codPVCliente,
                                               const QString& cliente, const QString& codice);

// The four manual movements of the card tabs.
enum class MovimentoManuale { CaricoGift, ScaricoGift, CaricoScalare, ScaricoScalare };

// Checks and records a manual movement: a code, an amount above zero, and a
// card that is neither blocked nor closed. An unknown code that is a card
// code becomes a card of chiaveCliente ("store|code", empty for a gift
// card). Refusals are shown; true when the movement was written.
bool movimentoManuale(db::Connection& conn, MovimentoManuale tipo, const QString& codice, Currency importo,
                      const QString& chiaveCliente);

// What a card code is, wherever a card comes into being (a manual load, a
// replacement) as at the till: 13 characters beginning with the prepaid
// prefix gPrefissoCardScalare.
bool codiceCardScalare(const QString& codice);
// The code of a card not yet stored: true when it is a card code; otherwise
// "Il codice inserito non è un codice card valido" is shown.
bool codiceNuovaCardValido(const QString& codice);

// Moves the whole balance of a card (the exact sum of its movements) onto
// another: the load of the new card and the unload, which blocks the old
// one, in one transaction. The moved amount, or nullopt when nothing was
// moved (no balance above zero, or a failure, reported).
std::optional<Currency> sostituisciCard(db::Connection& conn, const QString& vecchia, const QString& nuova,
                                        const QString& chiaveCliente);

// What the till's top-up check finds for a code.
enum class StatoRicarica { Nuova, Utilizzabile, Bloccata, Chiusa, Errore };
StatoRicarica statoRicarica(db::Connection& conn, const QString& codice, Card* card = nullptr);

} // namespace clienti
} // namespace bn
