#pragma once

#include "base/RuntimeError.h"
#include "db/Connection.h"

#include <QString>

namespace bn::db {

// Advisory locks between workstations, one LOCKS row per computer and table.
// A workstation takes a table by inserting its row after checking nobody
// else has it, then checks again and backs off if another computer inserted
// at the same moment. Values are bound, never joined into the statements.

// This workstation's name, upper-cased.
QString NomeComputer();
// Tests play several workstations in one process; an empty text goes back
// to the machine's name.
void setComputerNameOverride(const QString& name);

// The program's executable name without extension: the table name of the
// presence row each running workstation keeps in LOCKS.
QString NomeEseguibile();
void setExecutableNameOverride(const QString& name);

// True when this computer now holds the table's lock. False when another
// computer holds it, both inserted at once (this one backed off), the insert
// was refused, or the user gave up after an error.
bool BloccaTabella(Connection& conn, const QString& tabella);
// True when LOCKS holds a row for the table from another computer (or from
// any computer, own rows counted).
bool TabellaBloccata(Connection& conn, const QString& tabella, bool contaPropri);
// These release and raise DbError to the caller on failure.
void SbloccaTabella(Connection& conn, const QString& tabella);
void SbloccaTabelle(Connection& conn);
void SbloccaComputer(Connection& conn);

// Asks the user what to do about an unexpected error: 4 try again, 2 give up.
int GestisciErroreBlocco(const RuntimeError& error);

} // namespace bn::db
