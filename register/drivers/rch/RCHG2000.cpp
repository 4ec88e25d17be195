/*
 * Builds the model 4 variant on the shared Mizar exchange, without its log.
 */
#include "register/drivers/rch/RCHG2000.h"

#include "register/drivers/common/SegnalazioniDriver.h"

namespace bn {

RCHG2000::RCHG2000() : RCH_MIZAR(4, rch::tasti::tastieraG2000(), false) {
    m_tieneAperto = false;
    AvvisoRTNonSupportato();
}

RCHG2000::~RCHG2000() = default;

} // namespace bn
