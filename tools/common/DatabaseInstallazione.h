#pragma once

#include <QString>

namespace bn::manutenzione {

// The database the main program is configured for, read from the same
// settings store (DBConfig) and made into a connection string the same way:
// type 1 the file <DBName>.db in the data folder, type 2 the PostgreSQL
// database on the server.
struct DatabaseInstallazione {
    int tipo = 0;
    QString connectionString; // empty for a type the tools do not know
    QString file;             // the database file (type 1 only)
};

// Reads the settings into the program-wide values (gDataPath, gDBType,
// gDBName ...), sets gConnectionString and answers what it names.
DatabaseInstallazione databaseInstallazione();

} // namespace bn::manutenzione
