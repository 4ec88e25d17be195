#pragma once

#include "base/Currency.h"

#include <QList>
#include <QString>

#include <functional>
#include <optional>

namespace bn {

namespace db {
class Connection;
}

namespace clienti {

// A meal-voucher type: the till's payment code of its vouchers is 1000 +
// codice.
struct TipoBuonoPasto {
    int codice = 0;
    QString descrizione;
    Currency importo;
    double sconto = 0;
    int ordine = 0;
};

// The types by their order in the lists; nullopt when the read failed
// (reported).
std::optional<QList<TipoBuonoPasto>> leggiBuoniPasto(db::Connection& conn);

// The code typed: whole digits from 1 to 999 (blanks around ignored), else
// nullopt.
std::optional<int> codiceBuonoPasto(const QString& testo);

enum class EsitoBuonoPasto { Salvato, Rifiutato, Annullato, Errore };

// Checks and writes a type under the BUONIPASTO lock, in one transaction:
// the code (whole digits 1 to 999), a new code not already there, an
// existing type still there. Numbers are read as typed (either decimal
// separator); the description is cut to 30 characters. Refusals are shown.
EsitoBuonoPasto salvaBuonoPasto(db::Connection& conn, const QString& codice, bool nuovo, const QString& descrizione,
                                const QString& valore, const QString& sconto, const QString& ordine,
                                const std::function<bool(db::Connection&, const QString&)>& blocca);

// Deletes the type of the code under the same lock.
EsitoBuonoPasto eliminaBuonoPasto(db::Connection& conn, const QString& codice,
                                  const std::function<bool(db::Connection&, const QString&)>& blocca);

} // namespace clienti
} // namespace bn
