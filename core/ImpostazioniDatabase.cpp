/*
 * Turns the database settings into a connection string: type 1 gives an SQLite file, type 2 a
 * PostgreSQL server, any other type no string. The settings are first copied from the globals into
 * a struct, and the string is built from that struct alone, so a caller can also pass settings
 * that are not the current ones.
 */
#include "core/ImpostazioniDatabase.h"

#include "core/FileLookup.h"
#include "core/ProgramState.h"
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

QString percorsoDatabase(const ImpostazioniDatabase& i) {
    return unisciPercorso(i.dataPath, i.nome + QStringLiteral(".db"));
}

std::optional<QString> stringaConnessione(const ImpostazioniDatabase& i) {
    db::ConnectionString cs;
    if (i.tipo == 1) {
        cs.set(QStringLiteral("Provider"), QStringLiteral("QSQLITE"));
        cs.set(QStringLiteral("Data Source"), percorsoDatabase(i));
        return cs.toString();
    }
    if (i.tipo != 2) return std::nullopt;
    QString host = i.server.trimmed();
    int porta = kPortaPostgres;
    const qsizetype separatore = host.lastIndexOf(QLatin1Char(':'));
    // "srv:5433" gives host "srv" and port 5433. With "srv:abc" the number fails, so the whole
    // text stays the host and the port is 5432.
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

} // namespace bn
