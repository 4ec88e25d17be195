#include "app/StartupSteps.h"

#include "core/ProgramState.h"
#include "core/SettingsCatalogue.h"
#include "db/Connection.h"
#include "db/ConnectionString.h"

namespace bn {
namespace {

constexpr int kPortaPostgres = 5432;

} // namespace

ImpostazioniDatabase impostazioniDatabaseCorrenti() {
    ImpostazioniDatabase i;
    i.tipo = gDBType;
    i.dataPath = gDataPath;
    i.nome = gDBName;
    i.server = gDBServer;
    i.utente = gDBUser;
    i.password = gDBPassword;
    i.trusted = gDBTrusted;
    return i;
}

std::optional<QString> stringaConnessione(const ImpostazioniDatabase& i) {
    db::ConnectionString cs;
    if (i.tipo == 1) {
        cs.set(QStringLiteral("Provider"), QStringLiteral("QSQLITE"));
        cs.set(QStringLiteral("Data Source"), i.dataPath + i.nome + QStringLiteral(".db"));
        return cs.toString();
    }
    if (i.tipo != 2) return std::nullopt;
    QString host = i.server.trimmed();
    int porta = kPortaPostgres;
    const qsizetype separatore = host.lastIndexOf(QLatin1Char(':'));
    if (separatore > 0) {
        bool ok = false;
        const int p = host.mid(separatore + 1).toInt(&ok);
        if (ok && p > 0) {
            porta = p;
            host.truncate(separatore);
        }
    }
    cs.set(QStringLiteral("Provider"), QStringLiteral("QPSQL"));
    cs.set(QStringLiteral("Server"), host);
    cs.set(QStringLiteral("Port"), QString::number(porta));
    cs.set(QStringLiteral("Initial Catalog"), i.nome);
    if (!i.trusted) {
        cs.set(QStringLiteral("User ID"), i.utente);
        if (!i.password.isEmpty()) cs.set(QStringLiteral("Password"), i.password);
    }
    return cs.toString();
}

bool salvaImpostazioniDatabase(const ImpostazioniDatabase& i) {
    QString dataPath = i.dataPath;
    if (!dataPath.isEmpty() && !dataPath.endsWith(QLatin1Char('/'))) dataPath += QLatin1Char('/');
    bool ok = write(cfg::DBConfig::DataPath, dataPath);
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
