#include "db/MaiuscoleSqlite.h"

#include <sqlite3.h>

namespace bn::db {

namespace {

void maiuscolo(sqlite3_context* ctx, int argc, sqlite3_value** argv) {
    if (argc != 1 || sqlite3_value_type(argv[0]) == SQLITE_NULL) {
        sqlite3_result_null(ctx);
        return;
    }
    const auto* testo = reinterpret_cast<const char*>(sqlite3_value_text(argv[0]));
    const QByteArray su = QString::fromUtf8(testo, sqlite3_value_bytes(argv[0])).toUpper().toUtf8();
    sqlite3_result_text(ctx, su.constData(), static_cast<int>(su.size()), SQLITE_TRANSIENT);
}

} // namespace

void registraMaiuscole(sqlite3* db) {
    if (!db) return;
    sqlite3_create_function_v2(db, "BN_MAIUSCOLO", 1, SQLITE_UTF8 | SQLITE_DETERMINISTIC, nullptr, &maiuscolo,
                               nullptr, nullptr, nullptr);
}

} // namespace bn::db
