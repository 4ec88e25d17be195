#pragma once

#include <QString>
#include <QStringList>

#include <cstdint>
#include <functional>
#include <optional>

namespace bn {

namespace db {
class Connection;
}

namespace clienti {

using BloccaTabelle = std::function<bool(db::Connection&, const QString&)>;

// The cards connected to a customer (store code and code); nullopt when the
// read failed (reported).
std::optional<QStringList> carteConnesse(db::Connection& conn, const QString& codPV, const QString& cliente);

enum class EsitoConnessione { Connessa, GiaConnessa, Rifiutata, Annullata, Errore };

// Connects one card (trimmed) to the customer, unless any customer has it
// already: the check and the insert in one transaction under the CARDASSOC
// lock, so two workstations connecting the same card cannot both succeed.
EsitoConnessione connettiCard(db::Connection& conn, const QString& codPV, const QString& cliente,
                              const QString& card, const BloccaTabelle& blocca);

// The EAN-13 codes from one bound to the other, both included, in order;
// empty when the first is above the last.
QStringList codiciIntervallo(const QString& da, const QString& a);

// What the range asks of the window: the question with the number of cards,
// and a progress step (done, total) that answers false when the user
// cancelled.
struct DialogoIntervallo {
    std::function<bool(int64_t)> conferma;
    std::function<bool(int64_t, int64_t)> avanzamento;
};

// Connects a range of EAN-13 codes: both bounds needed, the first not above
// the last, none of the codes between them (as text) connected to anyone;
// every card in one transaction under the CARDASSOC lock, rolled back when
// the user cancels. *connesse receives the codes written.
EsitoConnessione connettiIntervallo(db::Connection& conn, const QString& codPV, const QString& cliente,
                                    const QString& da, const QString& a, const BloccaTabelle& blocca,
                                    const DialogoIntervallo& dialogo, QStringList* connesse);

} // namespace clienti
} // namespace bn
