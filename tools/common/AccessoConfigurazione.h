#pragma once

#include <QString>

namespace bn {
namespace db {
class Connection;
}

namespace manutenzione {

// The maintenance programs that write into the database open only for an
// operator who may use the configuration area.

// Shows the login on gConnectionString; true when an operator logged in and
// may use the configuration area. A refused operator is told so.
bool loginConfigurazione();

// Checked again right before a write, on the connection that writes: the
// operator's row must still exist and still carry the right (it may have
// been taken away while the window stood open).
bool operatoreAncoraAutorizzato(db::Connection& conn, const QString& operatore);

} // namespace manutenzione
} // namespace bn
