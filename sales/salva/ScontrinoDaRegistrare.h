#pragma once

#include "sales/salva/StatoSalvataggio.h"

#include <QString>

namespace bn {

class Vendita;

// The receipt being closed on the register, written durably in the data
// folder before its closing record is sent and removed once the sale is
// stored. A file still there means a receipt the register may have printed
// that the database does not hold: the operator is told which one.
QString fileScontrinoDaRegistrare();
// Writes (or rewrites, with the register's number once known) the file;
// false when it could not be written.
bool ScriviScontrinoDaRegistrare(const Vendita& vendita, const StatoSalvataggio& stato);
void RimuoviScontrinoDaRegistrare();
// The text of the file, empty when there is none.
QString LeggiScontrinoDaRegistrare();
// When the sales screen opens: tells the operator of a receipt left by an
// earlier save, and moves the note to the log of receipts not recorded
// (scontrininonregistrati.txt) so it is told once.
void AvvisaScontrinoDaRegistrare();

} // namespace bn
