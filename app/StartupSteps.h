#pragma once

#include "core/ImpostazioniDatabase.h"

#include <QString>
#include <cstdint>

namespace bn {

namespace db {
class Connection;
}

// A new, empty database file (the schema comes when it is opened), and its
// data folder when missing, both readable by the user only. An existing
// file is never touched: false then, as when it cannot be created; a file
// made and then found unusable (a full disk) is taken away again. `errore`
// gets the file, the reason and what to do.
bool creaDatabase(const QString& file, QString* errore = nullptr);

// Opens the main database of the program-wide settings (gDBType,
// gConnectionString). A database file that does not exist is created only
// when `creaSeManca` says so (the user asked for a new database); otherwise
// "database non trovato: <file>" is shown and nothing is created, so that a
// removed file or an unmounted data folder never turns into an empty
// database. Other failures are reported by ApriConnessione.
bool apriDatabasePrincipale(db::Connection& conn, bool creaSeManca);

// Stores the settings under DBConfig (the password in its own file), all
// of them or none.
bool salvaImpostazioniDatabase(const ImpostazioniDatabase& impostazioni);

// A new database holds no store: this installation's row of NEGOZI (the
// store code `codPV`, possibly empty) is added so that the store record
// loads and the shop can fill it in through the configuration. A database
// that already holds stores is left alone. True when a row was added.
bool assicuraNegozio(db::Connection& conn, const QString& codPV);

} // namespace bn
