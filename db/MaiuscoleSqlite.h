#pragma once

#include <QString>

struct sqlite3;

namespace bn::db {

// SQLite's UPPER, LIKE and NOCASE fold ASCII letters only, so "NICOLÒ" would
// not find "Nicolò". Every SQLite connection gets BN_MAIUSCOLO(text), the
// text in capitals by Unicode's rules (NULL stays NULL), for searches that
// must ignore case the way the server does. The collation NOCASE is left as
// it is: the order of the existing indexes depends on it.
void registraMaiuscole(sqlite3* db);

} // namespace bn::db
