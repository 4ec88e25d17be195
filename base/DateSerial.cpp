#include "base/DateSerial.h"

#include "base/RuntimeError.h"

#include <cmath>

namespace bn {
namespace {

constexpr qint64 SecondsPerDay = 86400;
constexpr double MsPerDay = 86400000.0;
// The run-time's date range: 01/01/100 to 31/12/9999.
constexpr double FirstSerial = -657434.0;
constexpr double LastSerial = 2958466.0;

QDate epoch() { return QDate(1899, 12, 30); }

} // namespace

int dateToSerialDay(const QDate& day) {
    return day.isValid() ? static_cast<int>(epoch().daysTo(day)) : 0;
}

double dateToSerial(const QDateTime& when) {
    if (!when.isValid())
        return 0;
    const int day = dateToSerialDay(when.date());
    const double fraction = when.time().msecsSinceStartOfDay() / MsPerDay;
    // Before the epoch the time still counts forward from midnight, so it
    // moves the serial away from zero.
    return day < 0 ? day - fraction : day + fraction;
}

QDateTime serialToDate(double serial) {
    if (!std::isfinite(serial) || serial <= FirstSerial - 1 || serial >= LastSerial)
        throw RuntimeError::standard(err::Overflow);
    const qint64 seconds = std::llround(std::fabs(serial) * SecondsPerDay);
    const qint64 days = seconds / SecondsPerDay;
    const QTime time = QTime(0, 0).addSecs(static_cast<int>(seconds % SecondsPerDay));
    return QDateTime(epoch().addDays(serial < 0 ? -days : days), time);
}

} // namespace bn
