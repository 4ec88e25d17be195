/*
 * Hands every caller the same print table, created on first call.
 */
#include "core/StampeDocumenti.h"

namespace bn {

StampeDocumenti& stampeDocumenti() {
    static StampeDocumenti stampe;
    return stampe;
}

} // namespace bn
