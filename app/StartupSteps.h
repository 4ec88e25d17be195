#pragma once

#include <QString>
#include <cstdint>
#include <optional>

namespace bn {

namespace db {
class Connection;
}

// The database settings that make a connection string.
struct ImpostazioniDatabase {
    int32_t tipo = 1; // 1 database file, 2 database server
    QString dataPath; // the data folder, ending with "/"
    QString nome;     // DBName
    QString server;   // "host" or "host:port" (port 5432 when not given)
    QString utente;
    QString password;     // kept out of the settings file (SettingsStore.h)
    bool trusted = false; // the server trusts this system's user: no user or password
};

// The settings of the program-wide values (gDBType, gDataPath, gDBName ...).
ImpostazioniDatabase impostazioniDatabaseCorrenti();

// The database file of the settings: <DBName>.db inside the data folder,
// whether or not the folder ends with "/".
QString percorsoDatabase(const ImpostazioniDatabase& impostazioni);

// The connection string of the settings: type 1 the file <DBName>.db in the
// data folder, type 2 the database on the server; nothing for any other
// type. The values are kept whole in their fields, never joined into the
// text unquoted.
std::optional<QString> stringaConnessione(const ImpostazioniDatabase& impostazioni);

// A new, empty database file (the schema comes when it is opened), and its
// data folder when missing, both readable by the user only. An existing
// file is never touched: false then, as when it cannot be created.
bool creaDatabase(const QString& file);

// Opens the main database of the program-wide settings (gDBType,
// gConnectionString). A database file that does not exist is created only
// when `creaSeManca` says so (the user asked for a new database); otherwise
// "database non trovato: <file>" is shown and nothing is created, so that a
// removed file or an unmounted data folder never turns into an empty
// database. Other failures are reported by ApriConnessione.
bool apriDatabasePrincipale(db::Connection& conn, bool creaSeManca);

// Stores the settings under DBConfig (the password in its own file).
bool salvaImpostazioniDatabase(const ImpostazioniDatabase& impostazioni);

// A new database holds no store: this installation's row of NEGOZI (the
// store code `codPV`, possibly empty) is added so that the store record
// loads and the shop can fill it in through the configuration. A database
// that already holds stores is left alone. True when a row was added.
bool assicuraNegozio(db::Connection& conn, const QString& codPV);

} // namespace bn
