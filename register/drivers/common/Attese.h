#pragma once

#include <QtGlobal>
#include <functional>
#include <optional>

namespace bn {

class SerialControl;

namespace driver {

// The pace of the drivers' waits. In use it is real time. A test sets a
// quick pace: every pause of AttesaRegCassa moves the clock by its length
// and every TimeoutScaduto check by `passoMs`, while each really waits at
// most `realeMs`, so a silence of seconds passes in milliseconds and a
// printer that answers at once still has real time to do it. With
// `quiete` the clock moves only once the peer is quiet (it has taken every
// byte sent and its answer has arrived), so a peer slowed by a busy machine
// is never taken for a silent one.
struct RitmoRapido {
    qint64 passoMs = 200;
    int realeMs = 5;
    std::function<bool()> quiete = {};
};
void impostaRitmoRapido(std::optional<RitmoRapido> ritmo);
const std::optional<RitmoRapido>& ritmoRapido();

// Under a quick pace with `quiete`, waits until the peer is quiet (at most
// half a minute) before the clock moves; otherwise returns at once.
void attendiQuiete();

// The real milliseconds a poll of a line may block before the next
// time-out check: `ms` in use, the quick pace's real wait under a test.
int quantoAttesa(int ms);

// The moment a wait begins, in seconds since midnight by the clock, as
// TimeoutScaduto takes it: never later than the clock itself.
float inizioAttesa();

// Waits until bytes are waiting on the port or `ms` milliseconds have
// passed, without letting window events through; true when bytes wait.
bool attendiPortaSenzaEventi(SerialControl& porta, int ms);

} // namespace driver
} // namespace bn
