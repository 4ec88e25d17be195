/*
 * Holds the one FinestreClienti shared program-wide, created at first use.
 */
#include "shell/FinestreClienti.h"

namespace bn {

VenditaRicarica::~VenditaRicarica() = default;

FinestreClienti& finestreClienti() {
    static FinestreClienti f;
    return f;
}

} // namespace bn
