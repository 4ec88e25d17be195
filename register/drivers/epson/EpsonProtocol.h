#pragma once

#include <QByteArray>
#include <QString>
#include <cstdint>

namespace bn::epson {

// The frame of one command of the Epson FP serial protocol: STX, the
// two-digit sequence number, "E", the group, the command and its data, the
// two check digits, ETX.
QByteArray frame(int16_t progressivo, const QString& gruppo, const QString& comando, const QString& dati);

} // namespace bn::epson
