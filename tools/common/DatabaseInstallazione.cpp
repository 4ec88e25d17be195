#include "tools/common/DatabaseInstallazione.h"

#include "core/ProgramState.h"
#include "core/StartupSettings.h"
#include "db/ConnectionString.h"

#include <QDir>

namespace bn::manutenzione {

DatabaseInstallazione databaseDa(int tipo, const QString& dataPath, const QString& nome, const QString& server,
                                 const QString& utente, const QString& password, bool trusted) {
    DatabaseInstallazione d;
    d.tipo = tipo;
    if (tipo == 1) {
        d.file = QDir(dataPath).filePath(nome + QStringLiteral(".db"));
        d.connectionString = db::sqliteConnectionString(d.file);
    } else if (tipo == 2) {
        QString host = server.trimmed();
        QString porta = QStringLiteral("5432");
        const qsizetype due = host.lastIndexOf(QLatin1Char(':'));
        if (due > 0 && host.mid(due + 1).toInt() > 0) {
            porta = QString::number(host.mid(due + 1).toInt());
            host.truncate(due);
        }
        db::ConnectionString cs;
        cs.set(QStringLiteral("Provider"), QStringLiteral("QPSQL"));
        cs.set(QStringLiteral("Server"), host);
        cs.set(QStringLiteral("Port"), porta);
        cs.set(QStringLiteral("Initial Catalog"), nome);
        if (!trusted) {
            cs.set(QStringLiteral("User ID"), utente);
            if (!password.isEmpty()) cs.set(QStringLiteral("Password"), password);
        }
        d.connectionString = cs.toString();
    }
    return d;
}

DatabaseInstallazione databaseInstallazione() {
    LeggiConfigDB();
    LeggiVariabiliDB();
    DatabaseInstallazione d = databaseDa(gDBType, gDataPath, gDBName, gDBServer, gDBUser, gDBPassword, gDBTrusted);
    gConnectionString = d.connectionString;
    return d;
}

} // namespace bn::manutenzione
