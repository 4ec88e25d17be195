#pragma once

#include <QString>

namespace bn {

// The syntax check of an e-mail or certified e-mail address, as the
// customer card, the configuration and the e-invoice destination use it:
// longer than 6 characters; a first "@" at the second position or later
// with at least four characters after it; a "." after the "@" followed by
// at least two characters; at least five characters after the "@". The
// text is taken as given (no blanks removed); nothing else is looked at.
bool CheckEmail(const QString& email);

} // namespace bn
