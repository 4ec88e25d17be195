#include "core/CheckEmail.h"

namespace bn {

bool CheckEmail(const QString& email) {
    if (email.size() <= 6) return false;
    const qsizetype chiocciola = email.indexOf(QLatin1Char('@'));
    if (chiocciola < 1) return false;
    const QString dopo = email.mid(chiocciola + 1);
    if (dopo.size() < 4) return false;
    const qsizetype punto = dopo.indexOf(QLatin1Char('.'));
    if (punto < 0 || dopo.size() - punto - 1 < 2) return false;
    return dopo.size() >= 5;
}

} // namespace bn
