#include "app/StartupSteps.h"

#include "base/RuntimeError.h"
#include "base/SystemMessageBox.h"
#include "core/FileLookup.h"
#include "core/PrivateFiles.h"
#include "core/ProgramState.h"
#include "core/SettingsCatalogue.h"
#include "core/SettingsStore.h"
#include "core/Translation.h"
#include "db/Connection.h"
#include "db/ConnectionString.h"
#include "db/DbAccess.h"

#include <QFile>
#include <QFileInfo>

namespace bn {

bool creaDatabase(const QString& file, QString* errore) {
    const auto fallita = [&](const QString& perche) {
        if (errore)
            *errore = Traduci(QStringLiteral("Impossibile creare il database")) + QLatin1Char(' ') + file +
                      QStringLiteral(": ") + perche + QLatin1Char('\n') +
                      Traduci(QStringLiteral("Controllare che la cartella esista, che l'utente possa scriverci e che "
                                             "il disco non sia pieno; oppure sceglierne un'altra."));
        return false;
    };
    // An existing file is never touched, nor taken away below.
    if (QFileInfo::exists(file)) return fallita(Traduci(QStringLiteral("il file esiste già")));
    // The engine's own -wal and -shm files take the permissions of the
    // database file, so they are the user's alone too.
    if (!creaCartellaPrivata(QFileInfo(file).path()))
        return fallita(Traduci(QStringLiteral("non è stato possibile creare la cartella")));
    if (!creaFilePrivato(file)) return fallita(Traduci(QStringLiteral("non è stato possibile creare il file")));
    // Opening lays down the engine's header at once, so an empty file can
    // only be one whose making was cut short.
    QString perche;
    try {
        db::Connection conn;
        conn.open(db::sqliteConnectionString(file));
        return true;
    } catch (const RuntimeError& e) {
        perche = e.description();
    } catch (const std::exception& e) {
        perche = QString::fromLocal8Bit(e.what());
    }
    // Nothing of a file that could not be made is left.
    for (const QString& s : {QString(), QStringLiteral("-wal"), QStringLiteral("-shm"), QStringLiteral("-journal")})
        QFile::remove(file + s);
    return fallita(perche);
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
            if (vuoto) QFile::remove(file);
            QString errore;
            if (!creaDatabase(file, &errore)) {
                MsgBoxSistema(errore, mb::Exclamation);
                return false;
            }
        }
    }
    return db::ApriConnessione(conn, gConnectionString);
}

bool salvaImpostazioniDatabase(const ImpostazioniDatabase& i) {
    // All of them or none: the password's own file goes back as it was when
    // the settings cannot be written.
    const QString filePassword = passwordFile(cfg::DBConfig::DBPassword.app);
    const bool cera = QFileInfo::exists(filePassword);
    const QString prima = read(cfg::DBConfig::DBPassword);
    if (!write(cfg::DBConfig::DBPassword, i.password)) return false;
    const bool ok = SaveSettings(cfg::DBConfig::DataPath.app, cfg::DBConfig::DataPath.section,
                                 {{cfg::DBConfig::DataPath.key, conSeparatoreFinale(i.dataPath)},
                                  {cfg::DBConfig::DBType.key, QString::number(i.tipo)},
                                  {cfg::DBConfig::DBName.key, i.nome},
                                  {cfg::DBConfig::DBServer.key, i.server},
                                  {cfg::DBConfig::DBUser.key, i.utente},
                                  {cfg::DBConfig::Trusted.key, i.trusted ? QStringLiteral("1") : QStringLiteral("0")}});
    if (ok) return true;
    if (cera)
        write(cfg::DBConfig::DBPassword, prima);
    else
        QFile::remove(filePassword);
    return false;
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
