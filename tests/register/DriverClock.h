#pragma once

#include "base/Clock.h"
#include "register/drivers/common/Attese.h"

#include <QDateTime>
#include <functional>
#include <utility>

namespace bn::test {

// The drivers' quick pace for one test: the clock stands at mid-morning and
// moves only with the drivers' pauses and time-out checks, so a silence of
// many seconds passes in milliseconds.
class RitmoRapidoGuard {
public:
    explicit RitmoRapidoGuard(qint64 passoMs = 200, int realeMs = 5, std::function<bool()> quiete = {}) {
        Clock::setFixed(QDateTime(QDate(2024, 3, 5), QTime(10, 0)));
        driver::impostaRitmoRapido(driver::RitmoRapido{passoMs, realeMs, std::move(quiete)});
    }
    // The clock moves only while the line is quiet: a printer slowed by a
    // busy machine is waited for, never taken for a silent one.
    explicit RitmoRapidoGuard(std::function<bool()> quiete) : RitmoRapidoGuard(200, 5, std::move(quiete)) {}
    ~RitmoRapidoGuard() {
        driver::impostaRitmoRapido(std::nullopt);
        Clock::reset();
    }
    RitmoRapidoGuard(const RitmoRapidoGuard&) = delete;
    RitmoRapidoGuard& operator=(const RitmoRapidoGuard&) = delete;
};

} // namespace bn::test
