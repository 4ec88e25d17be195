#pragma once

#include <QDate>
#include <QDateTime>

namespace bn {

// Serial numbers of dates as the run-time counts them: whole days since
// 30 December 1899, the time of day as the fraction (31/01/2024 12:00 is
// 45322.5). Dates before the epoch have negative day parts whose fraction
// still counts forward from midnight, as the run-time stores them
// (-1.25 is 29/12/1899 06:00). An invalid date-time counts as 0.
double dateToSerial(const QDateTime& when);
// The whole-day serial of a date.
int dateToSerialDay(const QDate& day);
// The date-time of a serial number, rounded to the nearest second; outside
// the run-time's range (01/01/100 to 31/12/9999) raises error 6.
QDateTime serialToDate(double serial);

} // namespace bn
