#pragma once

#include <QDateTime>
#include <QString>

namespace bn {

// The business day of the takings runs from the closure hour of one day to
// that of the next. The closure value gOraChiusura is a date-time serial:
// its whole days count too (the default 31/12/1899 07:00 is one day and
// seven hours).

// The default start of the takings period at `adesso`: yesterday at
// midnight plus the closure value, a day earlier for each day that puts it
// after `adesso` (before the closure hour, the previous day's closure).
QDateTime inizioPeriodoIncassi(const QDateTime& adesso, const QDateTime& oraChiusura);
// The end that a chosen start gives: its day at midnight plus the closure value.
QDateTime finePeriodoIncassi(const QDateTime& inizio, const QDateTime& oraChiusura);
// The business days a period [inizio, fine) covers, as a title names them:
// the start's day alone, or the start's day, the word `al` and the day the
// period's last moment belongs to.
QString giorniPeriodoIncassi(const QDateTime& inizio, const QDateTime& fine, const QDateTime& oraChiusura,
                             const QString& al);
// Reads the closure value again from the first line of orachiusura.txt in
// the program folder, when the file is there; a line that is no date or
// time keeps the previous value. True when the value was replaced.
bool rileggiOraChiusura();

} // namespace bn
