#pragma once

#include <QByteArray>

namespace bn {

// The serial weighing protocol the sales screen speaks with a scale: one
// request byte, answered by one fixed-length frame.
//
// Request (host to scale): 'W' (0x57), "weigh".
//
// Answer (scale to host), 10 bytes:
//   offset  bytes  content
//   0       1      STX (0x02)
//   1       1      status: 'S' stable, 'M' in motion, 'O' over capacity,
//                  'U' under zero
//   2       5      weight in grams, ASCII digits "00000" to "99999"; with
//                  'O' and 'U' the field holds no weight (scales send "-----")
//                  and only the checksum covers it
//   7       2      checksum: the XOR of bytes 1 to 6 as two hexadecimal
//                  digits (upper case sent, either case read)
//   9       1      ETX (0x03)
//
// Bytes before the STX (line noise when a port opens) are skipped. An
// answer is bounded: past kMaxRispostaBilancia bytes without a whole frame
// it is refused.
inline constexpr char kRichiestaPeso = 'W';
inline constexpr int kLunghezzaTramaBilancia = 10;
inline constexpr int kMaxRispostaBilancia = 64;

enum class StatoTrama {
    Incompleta, // no whole frame yet: more bytes may come
    Completa,   // a whole, well-formed frame
    Malformata, // a wrong frame (format, status, checksum) or too many bytes
};

enum class StatoPeso { Stabile, InMovimento, FuoriPortata, SottoZero };

struct TramaBilancia {
    StatoTrama stato = StatoTrama::Incompleta;
    StatoPeso peso = StatoPeso::Stabile; // meaningful when Completa
    int grammi = 0;                      // meaningful when Completa and Stabile or InMovimento
};

// Reads the bytes received so far for one request.
TramaBilancia LeggiTramaBilancia(const QByteArray& ricevuti);

} // namespace bn
