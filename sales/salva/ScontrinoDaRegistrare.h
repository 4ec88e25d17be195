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
// change, and the line the program finds the stored sale by (its id, moment,
// kind and number, its register and, once the register numbered the
// receipt, its closure).
QString testoScontrinoDaRegistrare(const Vendita& vendita, const StatoSalvataggio& stato);
// Writes (or rewrites, with the register's number once known) the file,
// whole or not at all, as open as the data folder; false, with the reason in
// *errore, when it could not be written (the earlier note then stays).
bool ScriviScontrinoDaRegistrare(const Vendita& vendita, const StatoSalvataggio& stato, QString* errore = nullptr);
void RimuoviScontrinoDaRegistrare();
// The text of the file, empty when there is none.
QString LeggiScontrinoDaRegistrare();
// Whether the register gave the note's receipt its number: only such a
// receipt was surely printed.
bool ScontrinoNumerato(const QString& nota);
// What the operator is told of a note without the register's number: the
// receipt may not have been issued, to be checked against the register's
// last one before the sale is recorded by hand; the note follows.
QString AvvisoScontrinoSenzaNumero(const QString& nota);
// Whether the database holds the sale a note is of: its id at its moment,
// its kind and number, on the note's register and in its closure. Another
// till's sale is never taken for it.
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
// it is told once. Only a receipt the register numbered is told as one to
// record by hand; without its number the operator is told it may never have
// been issued, to be checked against the register's last receipt.
void AvvisaScontrinoDaRegistrare(db::Connection& conn);

} // namespace bn
