#pragma once

#include "sales/RigaVendita.h"

#include <QString>
#include <cstdint>
#include <optional>
#include <vector>

namespace bn {

namespace db {
class Connection;
}

// The rows of a stored document of this store (a suspended sale, a customer
// order, a table's order) as sale rows, in row order: list price and points
// as they were sold, the service mark from the article, the department
// name and the variant descriptions from their tables. Offer rows are left
// out: the totals make them again. nullopt when the rows could not be read
// (the query reported it).
std::optional<std::vector<RigaVendita>> righeDocumento(db::Connection& conn, int32_t id);

// The header of a stored document: its customer's list key ("store|code",
// empty for none) and name, its TV_TAVOLO. nullopt when it is missing or
// could not be read.
struct TestataDocumento {
    QString chiaveCliente;
    QString nomeCliente;
    QString tavolo;
    QString tipoDoc;
    QString stato;
};
std::optional<TestataDocumento> testataDocumento(db::Connection& conn, int32_t id);

} // namespace bn
