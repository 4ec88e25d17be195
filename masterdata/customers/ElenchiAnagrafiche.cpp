/*
 * Holds the single shared set of list readers, built with its defaults on the first call.
 */
#include "masterdata/customers/ElenchiAnagrafiche.h"

namespace bn::clienti {

ElenchiAnagrafiche& elenchiAnagrafiche() {
    static ElenchiAnagrafiche e{
        [] { return QList<Paese>{{QStringLiteral("IT"), QStringLiteral("ITALIA")}}; },
        [](const QString&) { return false; },
    };
    return e;
}

} // namespace bn::clienti
