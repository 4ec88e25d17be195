#pragma once

#include "widgets/Sounds.h"

#include <QString>
#include <vector>

namespace bn {

// Audible feedback: plays the wave file when the computer has an audio
// output and the shop has not chosen the PC speaker (gOnPCSpeaker);
// otherwise beeps the tone pattern of the file name (beepDi). The same
// file asked for again within a tenth of a second is dropped, across
// midnight too. Without noWait the call returns when the file has played;
// beeps never wait. A file name that differs only in case from a file in
// its folder finds that file.
void Suona(const QString& file, bool noWait);

// The beep pattern of a sound by the last seven characters of its file
// name: "KEY.WAV" 50 Hz 10 ms, 5000 Hz 3 ms, 50 Hz 10 ms; "AGE.WAV" (the end
// of message.wav) 400, 520 and 630 Hz of 40 ms each; anything else one tone
// of 400 Hz 40 ms.
std::vector<Tone> beepDi(const QString& file);

} // namespace bn
