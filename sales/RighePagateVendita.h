#pragma once

#include "core/RighePagate.h"

namespace bn {

// The stored rows of a sale as the till knows them again, shared and paired
// by the sale's own rule (RipartoSconti).
RighePagate RighePagateVendita(const std::vector<RigaSalvata>& righe);

// Installs it for the documents made later from a sale.
void installaRighePagate();

} // namespace bn
