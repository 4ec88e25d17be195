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
    return AggiornaDatabase(conn, ctx);
}

} // namespace bn::db::schema
