#include "widgets/Sounds.h"

#include <QAudioDevice>
#include <QAudioSink>
#include <QBuffer>
#include <QEventLoop>
#include <QFileInfo>
#include <QMediaDevices>
#include <QSoundEffect>
#include <QTimer>
#include <QUrl>
#include <cmath>
#include <numbers>

namespace bn {
namespace {

// The computer's audio output through Qt Multimedia.
class MultimediaOutput : public WaveOutput {
public:
    bool hasDevice() override { return !QMediaDevices::audioOutputs().isEmpty(); }

    void playFile(const QString& file, bool noWait) override {
        m_effect.reset();
        if (!QFileInfo(file).isFile()) return;
        m_effect = std::make_unique<QSoundEffect>();
        m_effect->setSource(QUrl::fromLocalFile(file));
        m_effect->play();
        if (noWait) return;
        // Waits for the end of the sound; a file that never plays ends the
        // wait with its error, and a guard ends it in any case.
        QEventLoop loop;
        bool started = false;
        QObject::connect(m_effect.get(), &QSoundEffect::playingChanged, &loop, [&] {
            if (m_effect->isPlaying())
                started = true;
            else if (started)
                loop.quit();
        });
        QObject::connect(m_effect.get(), &QSoundEffect::statusChanged, &loop, [&] {
            if (m_effect->status() == QSoundEffect::Error) loop.quit();
        });
        QTimer::singleShot(60000, &loop, &QEventLoop::quit);
        if (m_effect->status() != QSoundEffect::Error) loop.exec();
    }

    void playTones(const std::vector<Tone>& tones) override {
        constexpr int rate = 44100;
        QAudioFormat format;
        format.setSampleRate(rate);
        format.setChannelCount(1);
        format.setSampleFormat(QAudioFormat::Int16);
        QByteArray pcm;
        for (const Tone& tone : tones) {
            const int samples = rate * std::max(tone.milliseconds, 0) / 1000;
            for (int i = 0; i < samples; ++i) {
                const double phase = 2 * std::numbers::pi * tone.hertz * i / rate;
                const auto value = static_cast<int16_t>(std::sin(phase) >= 0 ? 8000 : -8000);
                pcm.append(reinterpret_cast<const char*>(&value), sizeof value);
            }
        }
        if (pcm.isEmpty()) return;
        m_sink.reset();
        m_tones = std::make_unique<QBuffer>();
        m_tones->setData(pcm);
        m_tones->open(QIODevice::ReadOnly);
        m_sink = std::make_unique<QAudioSink>(QMediaDevices::defaultAudioOutput(), format);
        QObject::connect(m_sink.get(), &QAudioSink::stateChanged, m_sink.get(),
                         [sink = m_sink.get()](QAudio::State s) {
                             if (s == QAudio::IdleState) sink->stop();
                         });
        m_sink->start(m_tones.get());
    }

private:
    std::unique_ptr<QSoundEffect> m_effect;
    std::unique_ptr<QAudioSink> m_sink;
    std::unique_ptr<QBuffer> m_tones;
};

std::unique_ptr<WaveOutput>& outputSlot() {
    static std::unique_ptr<WaveOutput> output;
    return output;
}

WaveOutput& output() {
    std::unique_ptr<WaveOutput>& slot = outputSlot();
    if (!slot) slot = std::make_unique<MultimediaOutput>();
    return *slot;
}

} // namespace

bool HaDispositivoWave() {
    return output().hasDevice();
}

void playWaveFile(const QString& file, bool noWait) {
    WaveOutput& out = output();
    if (out.hasDevice()) out.playFile(file, noWait);
}

void playTones(const std::vector<Tone>& tones) {
    WaveOutput& out = output();
    if (out.hasDevice()) out.playTones(tones);
}

void playBeep(const std::vector<Tone>& tones) {
    output().beep(tones);
}

std::unique_ptr<WaveOutput> setWaveOutput(std::unique_ptr<WaveOutput> newOutput) {
    std::unique_ptr<WaveOutput> previous = std::move(outputSlot());
    outputSlot() = std::move(newOutput);
    return previous;
}

} // namespace bn
