/*
 * Keeps one optional pace for the driver waits, shared by the whole process, and derives from it
 * how long a poll may block. With no pace set, the caller's milliseconds pass through unchanged.
 */
#include "register/drivers/common/Attese.h"

#include "base/Clock.h"
#include "register/SerialControl.h"

#include <QElapsedTimer>
#include <QThread>
#include <algorithm>
#include <cmath>

namespace bn::driver {
namespace {
// Built at the first call, so code that runs during static initialisation can already use it.
std::optional<RitmoRapido>& stato() {
    static std::optional<RitmoRapido> ritmo;
    return ritmo;
}
} // namespace

void impostaRitmoRapido(std::optional<RitmoRapido> ritmo) {
    stato() = ritmo;
}

const std::optional<RitmoRapido>& ritmoRapido() {
    return stato();
}


void attendiQuiete() {
    const auto& r = stato();
    if (!r || !r->quiete) return;
    QElapsedTimer t;
    t.start();
    while (!r->quiete() && t.elapsed() < 30000)
        QThread::msleep(1);
}

int quantoAttesa(int ms) {
    if (const auto& r = stato()) return std::min(ms, r->realeMs);
    return ms;
}

float inizioAttesa() {
    const double adesso = Clock::secondsSinceMidnight();
    // Near 50000 s a float moves in steps of 1/256 s: 50000.003 becomes 50000.0039, and stepping
    // back gives 50000.
    float inizio = static_cast<float>(adesso);
    // A float rounded up would start the wait in the future and lengthen it.
    if (static_cast<double>(inizio) > adesso) inizio = std::nextafter(inizio, 0.0f);
    return inizio;
}

bool attendiPortaSenzaEventi(SerialControl& porta, int ms) {
    QElapsedTimer t;
    t.start();
    for (;;) {
        // Bytes are checked before the time, so an `ms` of 0 still polls once.
        if (porta.InBufferCount() > 0) return true;
        if (t.elapsed() >= ms) return false;
        QThread::msleep(1);
    }
}

} // namespace bn::driver
