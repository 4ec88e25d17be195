#include "base/Globals.h"

namespace bn {

QString gOperatore;

} // namespace bn
