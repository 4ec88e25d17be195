#pragma once

#include "warehouse/terminals/frmAndroidBridge.h"

namespace bn {

class frmVendita;

// The handheld terminals' windows behind the terminal keys of the inventory
// and arrival pages and of the sales screen.
void installaFinestreTerminali();

// How a handheld's list is typed into the sales screen's sale.
InserimentoVendita inserimentoInVendita(frmVendita& vendita);

} // namespace bn
