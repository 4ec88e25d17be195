#include "core/base/Globals.h"

namespace bn {

QString gOperatore;

} // namespace bn
