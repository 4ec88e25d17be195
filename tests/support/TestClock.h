#pragma once

#include "base/Clock.h"

namespace bn::test {

// Pins the clock for one test and puts the system clock back afterwards.
class ClockGuard {
public:
    ClockGuard() = default;
    explicit ClockGuard(const QDateTime& fixed) { Clock::setFixed(fixed); }
    ~ClockGuard() { Clock::reset(); }
    ClockGuard(const ClockGuard&) = delete;
    ClockGuard& operator=(const ClockGuard&) = delete;
};

} // namespace bn::test
