#include "config/DatabaseConfig.h"

#include "base/RuntimeError.h"
#include "db/Connection.h"
#include "db/schema/NewDatabase.h"

#include <QFile>
#include <QFileInfo>
#include <QSqlDatabase>

namespace bn {

bool cartellaDatiAccettabile(const QString& cartella, const QString& fileDatabase, bool nuovoDatabase) {
    return nuovoDatabase || QFileInfo::exists(cartella + QStringLiteral("banconova.ini")) ||
           QFileInfo::exists(fileDatabase);
}

std::optional<QString> preparaNuovoDatabase(db::Connection& conn, const QString& codPV, NuovoDatabase& nuovo) {
    nuovo.tabellePrima = conn.database().tables(QSql::Tables);
    nuovo.tabelleFatte = true;
    db::UpgradeContext ctx;
    ctx.codPV = codPV;
    const db::UpgradeResult r = db::schema::prepareDatabase(conn, ctx);
    if (r.ok) return std::nullopt;
    scartaNuovoDatabase(conn, nuovo);
    return r.errorText;
}

void scartaNuovoDatabase(db::Connection& conn, const NuovoDatabase& nuovo) {
    if (conn.isOpen() && nuovo.tabelleFatte && nuovo.fileCreato.isEmpty()) {
        // Only what the save made: a table that was there before stays.
        const QStringList prima = nuovo.tabellePrima;
        QStringList fatte;
        for (const QString& t : conn.database().tables(QSql::Tables))
            if (!prima.contains(t, Qt::CaseInsensitive)) fatte << t;
        for (const QString& t : fatte) {
            try {
                conn.execute(QStringLiteral("DROP TABLE IF EXISTS %1%2")
                                 .arg(conn.quoteName(t), conn.engine() == db::Engine::PostgreSQL
                                                             ? QStringLiteral(" CASCADE")
                                                             : QString()));
            } catch (const RuntimeError&) {
                // The tables of a text index go with it.
                conn.clearErrors();
            }
        }
    }
    conn.close();
    if (nuovo.fileCreato.isEmpty()) return;
    for (const QString& s : {QString(), QStringLiteral("-wal"), QStringLiteral("-shm"), QStringLiteral("-journal")})
        QFile::remove(nuovo.fileCreato + s);
}

} // namespace bn
