#pragma once

#include <QString>

namespace bn::lockclear {

enum class EsitoSblocco {
    Fatto,          // LOCKS emptied, "Operazione effettuata" shown
    NonAperto,      // the database did not open (the layer has said why)
    NonAutorizzato, // the operator no longer may use the configuration area
    Fallito,        // the deletion failed (the layer has said why)
};

// Empties the table of table locks of the database the connection string
// names, every computer's rows alike, through the database layer (a busy
// database is waited for twice and then asked about). The operator's right
// is checked again on the same connection just before the deletion.
EsitoSblocco azzeraBlocchi(const QString& connectionString, const QString& operatore);

} // namespace bn::lockclear
