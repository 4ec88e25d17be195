#pragma once

#include <QString>

namespace bn {

namespace db {
class Connection;
}

// The takings consistency check of this store: a document total that
// differs from the sum of its VAT slots takes that sum, and a document whose
// cash rows do not add up to its total gets one balancing cash row (a sale
// of payment type 0, paid, dated on the document's day). Administrators
// only; everything in one transaction.
class VerificaIncassi {
public:
    enum class Esito { Fatta, NonAbilitato, Errore };

    explicit VerificaIncassi(db::Connection& conn) : m_conn(conn) {}

    // Runs the check; `righeAggiunte` receives how many cash rows it added.
    Esito esegui(int& righeAggiunte);

private:
    bool amministratore();

    db::Connection& m_conn;
};

} // namespace bn
