#pragma once

#include <QString>
#include <memory>
#include <vector>

namespace bn {

// One tone of a beep pattern.
struct Tone {
    int hertz = 0;
    int milliseconds = 0;
};

// Where wave files and tones are played. The default plays them on the
// computer's audio output through Qt Multimedia and stays silent when there
// is none; tests install a recording one.
class WaveOutput {
public:
    virtual ~WaveOutput() = default;
    // At least one audio output device is present.
    virtual bool hasDevice() = 0;
    // Plays a wave file by name; without noWait the call returns when the
    // sound has ended. A new sound replaces one still playing.
    virtual void playFile(const QString& file, bool noWait) = 0;
    // Plays the tones one after the other, without waiting.
    virtual void playTones(const std::vector<Tone>& tones) = 0;
    // The PC speaker's beep: there is no speaker to drive here, so the tones
    // go to the audio output when there is one and are silent otherwise.
    virtual void beep(const std::vector<Tone>& tones) {
        if (hasDevice()) playTones(tones);
    }
};

// True when the computer has at least one wave output device.
bool HaDispositivoWave();
// Plays a wave file when a device exists; silent otherwise (also for a file
// that is missing or cannot be played).
void playWaveFile(const QString& file, bool noWait);
// Plays a tone pattern when a device exists.
void playTones(const std::vector<Tone>& tones);
// Beeps a tone pattern (see WaveOutput::beep).
void playBeep(const std::vector<Tone>& tones);

// Replaces the output (nullptr restores the default); returns the previous one.
std::unique_ptr<WaveOutput> setWaveOutput(std::unique_ptr<WaveOutput> output);

} // namespace bn
