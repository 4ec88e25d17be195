/*
 * Answers every request for the present time from one process-wide state: a mode, a frozen instant
 * and an offset in milliseconds. The setters pick the mode and now() looks at it on each call, so
 * a change shows at once everywhere. The state has no lock, so it must not be changed while
 * another thread uses the clock.
 */
#include "base/Clock.h"

#include <QtGlobal>

namespace bn {
namespace {

enum class Mode { System, Fixed, Offset };

struct ClockState {
    Mode mode = Mode::System;
    QDateTime fixed;
    qint64 offsetMs = 0;
};

ClockState& state() {
    static ClockState s;
    return s;
}

} // namespace

QDateTime Clock::now() {
    const ClockState& s = state();
    switch (s.mode) {
    case Mode::Fixed: return s.fixed;
    case Mode::Offset: return QDateTime::currentDateTime().addMSecs(s.offsetMs);
    case Mode::System: break;
    }
    return QDateTime::currentDateTime();
}

double Clock::secondsSinceMidnight() {
    const QTime t = now().time();
    return t.msecsSinceStartOfDay() / 1000.0;
}

void Clock::setFixed(const QDateTime& when) {
    state().mode = Mode::Fixed;
    state().fixed = when;
}

void Clock::setRunningFrom(const QDateTime& when) {
    state().mode = Mode::Offset;
    state().offsetMs = QDateTime::currentDateTime().msecsTo(when);
}

void Clock::cacheLocalTimeZone() {
    // A TZ that already has a value is kept.
    if (qEnvironmentVariableIsEmpty("TZ"))
        qputenv("TZ", ":/etc/localtime");
}

void Clock::reset() { state() = ClockState{}; }

void Clock::advance(qint64 ms) {
    ClockState& s = state();
    // From the system clock the offset starts at 0, so the first advance gives exactly ms.
    if (s.mode == Mode::Fixed)
        s.fixed = s.fixed.addMSecs(ms);
    else {
        s.mode = Mode::Offset;
        s.offsetMs += ms;
    }
}

} // namespace bn
