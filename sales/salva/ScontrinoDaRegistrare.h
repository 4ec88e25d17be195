#pragma once

#include "sales/salva/StatoSalvataggio.h"

#include <QString>

namespace bn {

class Vendita;
namespace db {
class Connection;
}

// The receipt being closed on the register, written durably in the data
// folder before its closing record is sent and removed once the sale is
// stored. A file still there means a receipt the register may have printed
// that the database does not hold: the operator is told which one.
QString fileScontrinoDaRegistrare();
// The note whole: the moment, the register and the document with the number
// it is stored under (the register's, once known, for a receipt), the
// register's receipt and closure, the rows, the total, the payments and the
// change, and the line the program finds the stored sale by.
QString testoScontrinoDaRegistrare(const Vendita& vendita, const StatoSalvataggio& stato);
// Writes (or rewrites, with the register's number once known) the file,
// whole or not at all, as open as the data folder; false, with the reason in
// *errore, when it could not be written (the earlier note then stays).
bool ScriviScontrinoDaRegistrare(const Vendita& vendita, const StatoSalvataggio& stato, QString* errore = nullptr);
void RimuoviScontrinoDaRegistrare();
// The text of the file, empty when there is none.
QString LeggiScontrinoDaRegistrare();
// Whether the database holds the sale a note is of (its id at its moment).
bool ScontrinoRegistrato(db::Connection& conn, const QString& nota);
// A note already told (or of a sale stored after all) leaves its place to the
// next sale's: it goes to the log of receipts not recorded
// (scontrininonregistrati.txt), or is dropped when the database holds its
// sale. False, with the reason in *errore, when the log cannot take it: the
// note stays, and no other note may be written over it.
bool ConservaScontrinoDaRegistrare(db::Connection& conn, QString* errore = nullptr);
// When the sales screen opens: a note of a sale the database holds is
// removed unsaid; otherwise the operator is told of the receipt and the note
// moves to the log of receipts not recorded (scontrininonregistrati.txt), so
// it is told once.
void AvvisaScontrinoDaRegistrare(db::Connection& conn);

} // namespace bn
