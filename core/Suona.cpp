#include "core/Suona.h"

#include "core/FileLookup.h"
#include "core/ProgramState.h"
#include "base/Clock.h"
#include "widgets/Sounds.h"

#include <QDateTime>

namespace bn {
namespace {

constexpr qint64 kRepeatMs = 100;

struct LastSound {
    QString file;
    QDateTime when;
};

LastSound& last() {
    static LastSound sound;
    return sound;
}

} // namespace

std::vector<Tone> beepDi(const QString& file) {
    const QString end = file.right(7).toUpper();
    if (end == QLatin1String("KEY.WAV")) return {{50, 10}, {5000, 3}, {50, 10}};
    if (end == QLatin1String("AGE.WAV")) return {{400, 40}, {520, 40}, {630, 40}};
    return {{400, 40}};
}

void Suona(const QString& file, bool noWait) {
    // Elapsed time from the full date and time, so that a sound asked for
    // after midnight is measured against one of the evening before.
    const QDateTime now = Clock::now();
    LastSound& previous = last();
    if (previous.when.isValid() && file.compare(previous.file, Qt::CaseInsensitive) == 0) {
        const qint64 elapsed = previous.when.msecsTo(now);
        if (elapsed >= 0 && elapsed < kRepeatMs) return;
    }
    previous.file = file;
    previous.when = now;

    if (HaDispositivoWave() && !gOnPCSpeaker) {
        playWaveFile(trovaPercorso(file), noWait);
        return;
    }
    playBeep(beepDi(file));
}

} // namespace bn
