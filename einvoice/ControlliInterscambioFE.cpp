// What the exchange system refuses that the field checks let through.
#include "einvoice/ControlloFE.h"

#include "einvoice/RigheControllo.h"

namespace bn::fe {

void controllaSistemaInterscambio(ControlloFE&, FatturaElettronicaHeader&, FatturaElettronicaBody&) {}

} // namespace bn::fe
