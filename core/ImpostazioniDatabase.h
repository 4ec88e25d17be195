#pragma once

#include <QString>
#include <cstdint>
#include <optional>

namespace bn {

// The database settings that make a connection string; the main program
// and the maintenance programs read the same ones.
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

} // namespace bn
