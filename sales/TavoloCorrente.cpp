#include "sales/TavoloCorrente.h"

namespace bn {

TavoliRistorante frmKeys;

} // namespace bn
