#pragma once

#include "sales/RigaVendita.h"

#include <QString>
#include <cstdint>
#include <vector>

namespace bn {

namespace db {
class Connection;
}

// Kitchen order tickets: non-fiscal documents on the register, an instant
// one of the rows on the screen, or one per department from the stored
// rows of a saved sale.
namespace comande {

// The time the register is given to be ready for a ticket, in
// milliseconds; tests shorten them.
struct TempiComande {
    int limiteTasto = 5000;
    int limiteReparti = 10000;
};
TempiComande& tempiComande();

// Ready for a ticket within `limiteMs`, asking the operator to retry after
// that; false when the operator gave up.
bool raggiungiRegistratore(int limiteMs);

// The instant ticket of the rows on the screen with the reference `tavolo`.
// False when nothing was printed (the operator gave up, or the register
// refused the ticket, which was reported).
bool stampaComandaIstantanea(const std::vector<RigaVendita>& righe, const QString& tavolo);

// One ticket per department of the stored article rows of sale `idVendita`,
// in department order; the number of tickets printed. A ticket the register
// refuses is reported and not counted, and ends the printing.
int stampaScontriniComanda(db::Connection& conn, int32_t idVendita);

} // namespace comande

} // namespace bn
