/*
 * Loads the stored settings, builds the connection string from them and publishes it program-wide.
 */
#include "tools/common/DatabaseInstallazione.h"

#include "core/ImpostazioniDatabase.h"
#include "core/ProgramState.h"
#include "core/StartupSettings.h"

namespace bn::manutenzione {

DatabaseInstallazione databaseInstallazione() {
    LeggiConfigDB();
    LeggiVariabiliDB();
    const ImpostazioniDatabase impostazioni = impostazioniDatabaseCorrenti();
    DatabaseInstallazione d;
    d.tipo = impostazioni.tipo;
    // An unknown type yields the empty string here, and that also replaces the previous
    // gConnectionString.
    d.connectionString = stringaConnessione(impostazioni).value_or(QString());
    if (d.tipo == 1) d.file = percorsoDatabase(impostazioni);
    gConnectionString = d.connectionString;
    return d;
}

} // namespace bn::manutenzione
