#pragma once

#include "base/Currency.h"

#include <QDate>
#include <QDateTime>
#include <QString>
#include <QTime>
#include <QVariant>

#include <cstdint>

namespace bn {

// Formatting and reading of numbers and dates as the run-time does under the
// Italian regional settings (decimal comma, "." grouping, dd/mm/yyyy, ":"
// between time parts), whatever the machine's own locale.

// Format of a number with a pattern of "#", "0", "," (grouping), "." (decimal
// point), other characters literal, "\x" and "..." literal, up to three
// sections split by ";" (positive;negative;zero). Digits are rounded half away
// from zero on the decimal value (as the run-time does: Format(2.345, "0.00")
// is "2,35"). Examples: Format(1234.5, "#,##0.00") = "1.234,50";
// Format(0.5, "#.0#") = ",5"; Format(7, "0000") = "0007".
// A pattern that has no digit placeholder but date tokens formats a number
// as a date serial; an empty pattern gives the CStr form.
QString Format(double value, const QString& pattern);
// A Single shows its 7 significant digits, as the run-time's Single does.
QString Format(float value, const QString& pattern);
QString Format(Currency value, const QString& pattern);
QString Format(int64_t value, const QString& pattern);
inline QString Format(int value, const QString& pattern) { return Format(static_cast<int64_t>(value), pattern); }
// qint64 is long long while int64_t is long on Linux.
inline QString Format(long long value, const QString& pattern) {
    return Format(static_cast<int64_t>(value), pattern);
}

// Format of a date-time with the tokens d dd ddd dddd m mm mmm mmmm yy yyyy
// h hh n nn s ss (any case; "m"/"mm" right after an hour or right before a
// second token mean minutes), "/" the date separator ("/"), ":" the time
// separator (":"), other characters literal, "\x" literal. Example:
// Format(dt, "dd/mm/yyyy hh.nn.ss") = "31/01/2024 12.00.00". Milliseconds
// round to the nearest second; an invalid date-time (a null) gives "".
QString Format(const QDateTime& value, const QString& pattern);
inline QString Format(const QDate& value, const QString& pattern) {
    return Format(QDateTime(value, QTime(0, 0)), pattern);
}

// Format of a database or variant value: numbers and Currency as numbers,
// date-times as dates, text that reads as a number (CDbl) as a number, text
// that reads as a date (CDate) under a date pattern as a date, other text
// unchanged; null gives "".
QString Format(const QVariant& value, const QString& pattern);

// CStr of a double: up to 15 significant digits, decimal comma, no grouping,
// no trailing zeros; exponent form "1,5E+20" / "1E-05" outside the range the
// run-time writes in full.
QString CStr(double value);
// CStr of a Single: up to 7 significant digits (CStr(0.1f) = "0,1").
QString CStr(float value);
// CStr of an amount: up to four decimals, decimal comma ("12,5", "3").
QString CStr(Currency value);
QString CStr(int64_t value);
inline QString CStr(int value) { return CStr(static_cast<int64_t>(value)); }
inline QString CStr(long long value) { return CStr(static_cast<int64_t>(value)); }
// CStr of a date: "dd/mm/yyyy", "dd/mm/yyyy hh:nn:ss", or only the time
// "hh:nn:ss" when the date part is the epoch 30/12/1899.
QString CStr(const QDateTime& value);

// Str of a double: like CStr but with a point as decimal separator, no zero
// before it, and one leading space for a value that is not negative
// (" 45322.5", "-1.5", " .5", "-.25").
QString Str(double value);
QString Str(float value);

// Val: reads the longest leading number with "." as decimal point, skipping
// spaces, tabs and line feeds anywhere in it; accepts "&H" hex and "&O"
// octal prefixes and an exponent (E or D); anything unreadable gives 0.
// "&H"/"&O" up to 16 bits are Integers and up to 32 bits Longs, the top bit
// being the sign ("&HFFFF" gives -1); a value beyond a double, or a radix
// literal beyond 32 bits, raises error 6.
double Val(const QString& text);

// CDbl/CCur/CLng/CInt of a text under the Italian settings: "," decimal,
// "." grouping, leading/trailing spaces, a sign before or after, an optional
// currency sign "€", parentheses for a negative, an exponent, "&H"/"&O";
// the "." may stand anywhere in the whole part, so "1.5" reads as 15. An
// empty or unreadable text raises run-time error 13, a number beyond the
// type error 6.
double CDbl(const QString& text);
Currency CCur(const QString& text);
// CLng/CInt of a double: halves to even; out of range raises error 6.
int32_t CLng(double value);
int16_t CInt(double value);
int32_t CLng(const QString& text);
int16_t CInt(const QString& text);

// IsNumeric of a text: whether CDbl would read it.
bool IsNumeric(const QString& text);

// CDate/IsDate of a text in the day/month/year order: "dd/mm/yyyy",
// "d/m/yy", with "-" or "." between date parts too, optionally followed by a
// time "hh:nn[:ss]" or "hh.nn[.ss]"; also a time alone (on 30/12/1899).
// Two-digit years 00-29 are 2000-2029, 30-99 are 1930-1999; a four-digit
// first part is a year ("2024-01-31"); a day and month that do not fit in
// that order are read the other way ("02/13/2024" is 13 February). CDate
// raises run-time error 13 for a text it cannot read.
QDateTime CDate(const QString& text);
bool IsDate(const QString& text);

// VirgolaInPunto: every "." left out and every "," made "." ("1.250,75" gives
// "1250.75"); all other characters kept in order.
QString VirgolaInPunto(const QString& text);

} // namespace bn
