#pragma once

#include "base/Currency.h"

#include <QDate>
#include <QList>
#include <QString>

namespace bn {

namespace db {
class Connection;
}

namespace statistiche {

// The grouping periods of the takings, in the order of their buttons.
enum class Periodo { Mese = 0, Settimana, Giorno, GiornoSettimana, FasciaOraria };

// One row of the takings list: the period's text ("2026/03", "2026/10",
// "2026/03/05", "giovedì", "23") and the takings summed in it.
struct RigaIncasso {
    QString periodo;
    Currency importo;
};

// The takings of every store from midnight of `da` up to midnight after
// `a`, as the takings window counts them (the sales cash rows, less the
// refunds and credit notes, without what return vouchers paid), summed by
// period in the period's order. Weeks and
// weekdays start on Monday on both engines: week 1 is the week that holds
// 1 January, and the weekdays run from Monday to Sunday. False when the
// statement failed (reported); `righe` is then left as it was.
bool CaricaIncassiPeriodo(db::Connection& conn, const QDate& da, const QDate& a, Periodo periodo,
                          QList<RigaIncasso>& righe);

// The Italian name of a weekday counted from Monday (1) to Sunday (7),
// whatever the machine's language.
QString nomeGiornoSettimana(int giorno);

} // namespace statistiche
} // namespace bn
