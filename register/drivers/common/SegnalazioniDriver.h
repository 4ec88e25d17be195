#pragma once

#include <QString>
#include <cstdint>
#include <functional>

namespace bn {

// What a driver reports above itself: to the operator, that the chosen
// register has no RT mode; to the register front, an error event. The
// drivers call these; the front installs where its error event goes, so a
// driver never includes the front.

// Warns, while the system works in RT mode, that the chosen register has no RT mode.
void AvvisoRTNonSupportato();

// Raises the error event of the register front in use; nothing happens
// while no front listens.
void GeneraErroreRegCassa(int32_t& Numero, QString& Descrizione);

// Where GeneraErroreRegCassa goes (an empty one: nowhere); returns the previous one.
using ErroreRegCassa = std::function<void(int32_t& Numero, QString& Descrizione)>;
ErroreRegCassa impostaErroreRegCassa(ErroreRegCassa errore);

} // namespace bn
