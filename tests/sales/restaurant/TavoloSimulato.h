#pragma once

// What the simulated terminals of the restaurant tests have in common: a
// dish of one code and the table read as the tables window reads it.

#include "sales/restaurant/DocumentoTavolo.h"
#include "sales/restaurant/MappaTavoli.h"

namespace bn::test {

// One dish of that code at 1,00, in department 0.
inline ristorante::RigaOrdine piattoSimulato(const QString& codice) {
    ristorante::RigaOrdine r;
    r.col = {QStringLiteral("0"),
             codice,
             QStringLiteral("1"),
             codice,
             QStringLiteral("1,00"),
             QStringLiteral("0"),
             QStringLiteral("1,00"),
             QStringLiteral("0"),
             QStringLiteral("1,00"),
             QString(),
             QString()};
    return r;
}

// The table as a terminal shows it: its document's id, rows and sum.
inline ristorante::RichiestaSalvataggio leggiTavolo(db::Connection& conn, int32_t tavolo) {
    using namespace ristorante;
    const PaginaTavoli pagina = LeggiPagina(conn, (tavolo - 1) / kTavoliPerPagina);
    RichiestaSalvataggio r;
    r.tavolo = tavolo;
    r.id = pagina[(tavolo - 1) % kTavoliPerPagina].tag.toInt();
    if (const std::optional<DocumentoTavolo> d = LeggiDocumentoTavolo(conn, r.id)) {
        r.righe = d->righe;
        r.letto = d->impronta;
    }
    return r;
}

} // namespace bn::test
