#pragma once

#include <QList>
#include <QString>

#include <functional>

namespace bn::clienti {

// An entry of the country code list: its two-letter code and description.
struct Paese {
    QString codice;
    QString descrizione;
};

// The code lists the customer card shows and checks against. They belong to
// the e-invoice subsystem; the program's start-up installs readers of them
// here. Without them the country lists hold Italy alone and no province is
// valid.
struct ElenchiAnagrafiche {
    std::function<QList<Paese>()> paesi;
    std::function<bool(const QString&)> provinciaValida;
};

ElenchiAnagrafiche& elenchiAnagrafiche();

} // namespace bn::clienti
