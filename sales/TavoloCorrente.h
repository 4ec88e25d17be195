#pragma once

#include <cstdint>

namespace bn {

// What the sales screen and the save read of the restaurant's tables window
// (sales/restaurant/frmKeys, whose CurTable is this one), also while that
// window has never been opened: the table being paid (-1 none).
struct TavoliRistorante {
    int32_t CurTable = -1;
    // TV_ID of the table's open document (kind 'V' of this store), kept when
    // the table is loaded for payment; 0 none.
    int32_t IdDocumento = 0;
};
extern TavoliRistorante frmKeys;

} // namespace bn
