#pragma once

#include <QString>
#include <cstdint>
#include <functional>

namespace bn {

// Who hears the drivers' notifications (SegnalaEvento). The program has no
// listener; a test installs one to see what a driver reported.
using AscoltoEventi = std::function<void(int16_t livello, const QString& messaggio)>;
// Installs the listener (an empty one removes it); returns the previous one.
AscoltoEventi impostaAscoltoEventi(AscoltoEventi ascolto);

} // namespace bn
