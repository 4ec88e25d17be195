#pragma once

#include "base/Currency.h"

#include <QDate>
#include <QDateTime>
#include <QHash>
#include <QString>
#include <QStringList>
#include <cstdint>
#include <vector>

namespace bn {

namespace db {
class Connection;
}

// Movement kinds: the quantity column of MAGAZZINO each one moves.
namespace tipomagazzino {
inline constexpr int32_t Esistenza = 0; // MG_Q_ESI, with the average and last cost
inline constexpr int32_t Impegnato = 1; // MG_Q_IMP
inline constexpr int32_t Ordinato = 2;  // MG_Q_ORD, with the supply lead time
inline constexpr int32_t Est = 3;       // MG_Q_EST
inline constexpr int32_t Vis = 4;       // MG_Q_VIS
inline constexpr int32_t Sca = 5;       // MG_Q_SCA
} // namespace tipomagazzino

// The "no cost" and "no date" defaults of AggiornaMagazzino.
inline const Currency kNessunCosto = Currency::fromInt(-1);
inline QDateTime nessunaData() {
    return QDateTime(QDate(1900, 1, 1), QTime(0, 0));
}

// How many times a store that the database refuses (a row or database held
// by another workstation beyond the engine's lock wait) is tried, 0.1 s apart.
inline constexpr int kTentativiMagazzino = 10;

// AggiornaMagazzino: adds a signed quantity to one quantity column of the
// stock row of an article variant in a warehouse of this store (gCodPV),
// creating the row when missing; on loads and unloads of the quantity on hand
// with a cost (not negative) it keeps the weighted average and the last cost,
// and on arrivals of ordered goods it adds the lead time in days since the
// order's date. Quantities are in sale units unless inUnitaMagazzino, and are
// then divided by the article's AR_UDM_REL. A zero quantity, a blank code,
// an unknown article or a service write nothing. A kind outside 0 to 5 shows
// "tipo aggiornamento magazzino errato" and moves nothing.
//
// The row is read and written under a row lock inside a transaction (nested
// in the caller's, when it has one), so two workstations moving the same row
// never lose a move. A refused store is tried again from a fresh read up to
// kTentativiMagazzino times; then, and for any other failure, a RuntimeError
// (a db::DbError for database failures) reaches the caller, which reports it;
// nothing of the call is stored.
void AggiornaMagazzino(db::Connection& conn, int32_t tipo, const QString& codiceArticolo,
                       const QString& spec1, const QString& spec2, double quantita,
                       Currency costo = kNessunCosto, const QDateTime& data = nessunaData(),
                       bool inUnitaMagazzino = false, int32_t magazzino = 0);

// One move of AggiornaMagazzinoMolti: a signed quantity in sale units.
struct MovimentoMagazzino {
    QString codice;
    QString spec1;
    QString spec2;
    double quantita = 0;
};

// AggiornaMagazzinoMolti: the moves of AggiornaMagazzino without cost or
// date, in sale units, of one kind and warehouse, for many rows at once (a
// sale's rows): the articles are read together, and the moves of the same
// variant are added up and stored by one statement that adds each to the
// row as it stands and creates the rows that are missing, so concurrent
// moves of another workstation are never lost. A code that is no article
// code as it stands (a barcode, say) is moved on its own by
// AggiornaMagazzino. Refusals are retried as there; what fails stores
// nothing of the call.
// What AggiornaMagazzinoMolti reads of the articles, by code as the engine
// compares it: whether it is an article code at all, a service, and its
// ratio of sale units to stock units.
struct ArticoloMagazzino {
    bool trovato = false;
    bool servizio = false;
    double rapporto = 0;
};
using ArticoliMagazzino = QHash<QString, ArticoloMagazzino>;

// The articles of these codes (blanks trimmed) read beforehand, so that the
// moves need not read them where every statement counts (inside the save's
// transaction, on the server, no read is prepared).
ArticoliMagazzino LeggiArticoliMagazzino(db::Connection& conn, const QStringList& codici);

// `letti` may hold articles read beforehand; codes it lacks are read here.
// With inUnitaMagazzino the quantities are in stock units already.
void AggiornaMagazzinoMolti(db::Connection& conn, int32_t tipo, const std::vector<MovimentoMagazzino>& movimenti,
                            int32_t magazzino = 0, const ArticoliMagazzino& letti = {},
                            bool inUnitaMagazzino = false);

// One move of AggiornaMagazzinoInSequenza: the arguments of one
// AggiornaMagazzino call, the quantity in stock units unless
// inUnitaMagazzino is false (then in sale units, divided as there).
struct MossaMagazzino {
    int32_t tipo = tipomagazzino::Esistenza;
    QString codice;
    QString spec1;
    QString spec2;
    double quantita = 0;
    Currency costo = kNessunCosto;
    QDateTime data = nessunaData();
    bool inUnitaMagazzino = true;
    // The quantity it leaves is never below zero: a move that would go below
    // stops at zero, and a quantity already below is brought to zero.
    bool nonSottoZero = false;
};

// AggiornaMagazzinoInSequenza: what the moves would store made one after
// another by AggiornaMagazzino (costs, lead times and all) in one warehouse,
// with a few statements: the articles read together, the stock rows read
// (and locked, on the server) together in the order of their keys, the moves
// made in memory in their order, and the rows written by multi-row
// statements. A row another workstation creates meanwhile makes it start
// again from a fresh read, up to kTentativiMagazzino times; what fails
// stores nothing of the call. Kinds outside 0 to 5 go to AggiornaMagazzino.
void AggiornaMagazzinoInSequenza(db::Connection& conn, const std::vector<MossaMagazzino>& mosse,
                                 int32_t magazzino = 0);

} // namespace bn

