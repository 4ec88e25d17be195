#include "app/StartupSteps.h"

#include "base/SystemMessageBox.h"
#include "core/FileLookup.h"
#include "core/PrivateFiles.h"
#include "core/ProgramState.h"
#include "core/SettingsCatalogue.h"
#include "db/Connection.h"
#include "db/ConnectionString.h"
#include "db/DbAccess.h"

#include <QFileInfo>

namespace bn {

bool creaDatabase(const QString& file) {
    // The engine's own -wal and -shm files take the permissions of the
    // database file, so they are the user's alone too.
    if (!creaCartellaPrivata(QFileInfo(file).path()) || !creaFilePrivato(file)) return false;
    // Opening lays down the engine's header at once, so an empty file can
    // only be one whose making was cut short.
    try {
        db::Connection conn;
        conn.open(db::sqliteConnectionString(file));
        return true;
    } catch (const std::exception&) {
        return false;
    }
}

bool apriDatabasePrincipale(db::Connection& conn, bool creaSeManca) {
    if (gDBType == 1) {
        const QString file = percorsoDatabase(impostazioniDatabaseCorrenti());
        // An empty file is not a database: one left by a start that stopped
        // between making the file and filling it counts as missing.
        const bool vuoto = QFileInfo(file).size() == 0 && QFileInfo(file + QStringLiteral("-wal")).size() == 0;
        if (!QFileInfo::exists(file) || vuoto) {
            if (!creaSeManca) {
                MsgBoxSistema(QStringLiteral("database non trovato: ") + file, mb::Exclamation);
                return false;
            }
            // A file that cannot be made is reported by the opening below.
            creaDatabase(file);
        }
    }
    return db::ApriConnessione(conn, gConnectionString);
}

bool salvaImpostazioniDatabase(const ImpostazioniDatabase& i) {
    bool ok = write(cfg::DBConfig::DataPath, conSeparatoreFinale(i.dataPath));
    ok = write(cfg::DBConfig::DBType, QString::number(i.tipo)) && ok;
    ok = write(cfg::DBConfig::DBName, i.nome) && ok;
    ok = write(cfg::DBConfig::DBServer, i.server) && ok;
    ok = write(cfg::DBConfig::DBUser, i.utente) && ok;
    ok = write(cfg::DBConfig::DBPassword, i.password) && ok;
    ok = write(cfg::DBConfig::Trusted, i.trusted ? QStringLiteral("1") : QStringLiteral("0")) && ok;
    return ok;
}

bool assicuraNegozio(db::Connection& conn, const QString& codPV) {
    // One statement, so two workstations starting a new database together
    // add one row.
    const int64_t aggiunte =
        conn.execute(QStringLiteral("INSERT INTO NEGOZI (CODPV, FIDELITYGENERALE) "
                                    "SELECT ?, 0 WHERE NOT EXISTS (SELECT 1 FROM NEGOZI)"),
                     {codPV});
    return aggiunte > 0;
}

} // namespace bn
