#pragma once

#include <QString>

namespace bn {

// Program-wide values that the lowest layers already need. The rest of the
// program-wide state lives with the settings in core/.

// The user name of the operator logged in on this workstation, upper-cased;
// empty before the login.
extern QString gOperatore;

} // namespace bn
