#pragma once

#include <QDateTime>

namespace bn {

// The one source of the current date and time. Production code asks it for
// "now"; tests pin it (frozen) or shift it (running from a chosen start), so
// that logic tied to dates, midnight or elapsed seconds can be tested.
class Clock {
public:
    // Current local date and time.
    static QDateTime now();
    static QDate today() { return now().date(); }
    // Seconds since midnight with fractions, as the run-time's Timer gives.
    static double secondsSinceMidnight();

    // Frozen at the given instant until changed.
    static void setFixed(const QDateTime& when);
    // Running normally, but starting from the given instant now.
    static void setRunningFrom(const QDateTime& when);
    // Back to the system clock.
    static void reset();
    // Moves a frozen or shifted clock by the given number of milliseconds.
    static void advance(qint64 ms);

    // Without TZ set, the C library reads the zone file again on every
    // local-time conversion; every main() calls this first so it is read once.
    static void cacheLocalTimeZone();
};

} // namespace bn
