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
    const int n = sqlite3_value_bytes(argv[0]);
    // Most names are plain ASCII: those are put in capitals byte by byte,
    // without a trip through UTF-16, as a search runs this on every row.
    QByteArray su(testo, n);
    bool ascii = true;
    for (char& c : su) {
        if (static_cast<unsigned char>(c) >= 0x80) {
            ascii = false;
            break;
        }
        if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
    }
    if (!ascii) su = QString::fromUtf8(testo, n).toUpper().toUtf8();
    sqlite3_result_text(ctx, su.constData(), static_cast<int>(su.size()), SQLITE_TRANSIENT);
}

} // namespace

void registraMaiuscole(sqlite3* db) {
    if (!db) return;
    sqlite3_create_function_v2(db, "BN_MAIUSCOLO", 1, SQLITE_UTF8 | SQLITE_DETERMINISTIC, nullptr, &maiuscolo,
                               nullptr, nullptr, nullptr);
}

} // namespace bn::db
