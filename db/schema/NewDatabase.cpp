#include "db/schema/NewDatabase.h"

#include "db/ConnectionString.h"
#include "db/SqlDialect.h"
#include "db/schema/BaseSchema.h"

#include <QFileInfo>

namespace bn::db::schema {

QString connectionStringCreatingDatabase(const QString& connectionString) {
    ConnectionString cs(connectionString);
    const int32_t tipo = TipoSqlDelProvider(cs.value(QStringLiteral("Provider")));
    if (tipo != tiposql::SQLite && tipo != tiposql::Jet) return connectionString;
    const QString path = cs.value({"Data Source", "Database"});
    if (path.isEmpty() || QFileInfo::exists(path)) return connectionString;
    cs.set(QStringLiteral("Create"), QStringLiteral("yes"));
    return cs.toString();
}

UpgradeResult prepareDatabase(Connection& conn, const UpgradeContext& ctx) {
    try {
        if (isEmptyDatabase(conn)) createBaseDatabase(conn, ctx.lockWaitMs);
    } catch (const RuntimeError& e) {
        return {false, false,
                QStringLiteral("Errore ") + QString::number(e.number()) + QStringLiteral(": ") +
                    e.description(),
                0};
    }
    const UpgradeResult result = AggiornaDatabase(conn, ctx);
    if (result.ok)
        ensureLookupIndexes(conn);
    return result;
}

void ensureLookupIndexes(Connection& conn) {
    // A scan that is not an article code is looked up by AR_BARCODE, and the
    // stock queries join on MG_CODART: without these every such read walks
    // the whole table. Only speed depends on them, so a failure is no error.
    const char* const statements[] = {
        "CREATE INDEX IF NOT EXISTS ARTICOLI_AR_BARCODE ON ARTICOLI (AR_BARCODE)",
        "CREATE INDEX IF NOT EXISTS MAGAZZINO_MG_CODART ON MAGAZZINO (MG_CODART)",
        // The article picker lists by description and joins the further
        // barcodes by article; the article card reads and deletes an
        // article's barcodes, promotional prices and fast keys by its code.
        "CREATE INDEX IF NOT EXISTS ARTICOLI_AR_DESCRIZIONE ON ARTICOLI (AR_DESCRIZIONE, AR_CODICE)",
        "CREATE INDEX IF NOT EXISTS BARCODE_BC_ARTICOLO ON BARCODE (BC_ARTICOLO)",
        "CREATE INDEX IF NOT EXISTS PREZZIPROMO_PP_ARTICOLO ON PREZZIPROMO (PP_ARTICOLO)",
        "CREATE INDEX IF NOT EXISTS TASTIRAPIDI_TR_CODICE ON TASTIRAPIDI (TR_CODICE)",
    };
    for (const char* sql : statements) {
        try {
            conn.execute(QString::fromLatin1(sql));
        } catch (const RuntimeError&) {
        }
    }
}

} // namespace bn::db::schema
