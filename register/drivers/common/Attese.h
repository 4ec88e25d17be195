#pragma once

#include <QtGlobal>
#include <optional>

namespace bn {

class SerialControl;

namespace driver {

// The pace of the drivers' waits. In use it is real time. A test sets a
// quick pace: every pause of AttesaRegCassa moves the clock by its length
// and every TimeoutScaduto check by `passoMs`, while each really waits at
// most `realeMs`, so a silence of seconds passes in milliseconds and a
// printer that answers at once still has real time to do it.
struct RitmoRapido {
    qint64 passoMs = 200;
    int realeMs = 5;
};
void impostaRitmoRapido(std::optional<RitmoRapido> ritmo);
const std::optional<RitmoRapido>& ritmoRapido();

// The real milliseconds a poll of a line may block before the next
// time-out check: `ms` in use, the quick pace's real wait under a test.
int quantoAttesa(int ms);

// The start of a time-out: now in seconds since midnight, as TimeoutScaduto
// takes it, never rounded past the clock (a start after the clock would read
// as midnight passed).
float inizioTimeout();

// Waits until bytes are waiting on the port or `ms` milliseconds have
// passed, without letting window events through; true when bytes wait.
bool attendiPortaSenzaEventi(SerialControl& porta, int ms);

} // namespace driver
} // namespace bn
