/*
 * Checks the sounds played through Suona and the text sent to a customer display through
 * ScriviLCD, with recording objects installed in place of the real outputs. The recorders write
 * into lists that belong to the fixture, so each TearDown uninstalls its recorder before those
 * lists go away. The sound tests also depend on a fixed clock, because a repeated sound is dropped
 * or played according to the time passed since the last one.
 */
#include "core/FileLookup.h"
#include "core/LcdDisplay.h"
#include "core/ProgramState.h"
#include "core/Suona.h"
#include "base/Clock.h"
#include "base/SystemMessageBox.h"
#include "widgets/Sounds.h"
#include "tests/core/helpers/HelpersTestSupport.h"
#include "tests/support/ScriptedMessages.h"
#include "tests/support/TestClock.h"

#include <QFile>
#include <QTemporaryDir>
#include <gtest/gtest.h>

namespace bn::test {
namespace {

// Writes each tone as hertz/milliseconds with blanks between, so {400, 40} and {520, 40} become
// "400/40 520/40" and a whole pattern compares as one string.
QString tonesText(const std::vector<Tone>& tones) {
    QStringList parts;
    for (const Tone& t : tones)
        parts << QStringLiteral("%1/%2").arg(t.hertz).arg(t.milliseconds);
    return parts.join(QLatin1Char(' '));
}

// Records what would have sounded. It keeps the output's own beep, so the
// fallback to the audio device (or to silence) is the real one.
class RecordingOutput : public WaveOutput {
public:
    // The log is borrowed, not owned: it must outlive this object, which setWaveOutput takes over.
    RecordingOutput(bool device, QStringList* log) : m_device(device), m_log(log) {}
    bool hasDevice() override { return m_device; }
    void playFile(const QString& file, bool noWait) override {
        // The suffix appears only when the caller does not wait, so the log tells both kinds of
        // call apart.
        m_log->append(QStringLiteral("file %1%2").arg(file, noWait ? QStringLiteral(" nowait") : QString()));
    }
    void playTones(const std::vector<Tone>& tones) override {
        m_log->append(QStringLiteral("tones ") + tonesText(tones));
    }

private:
    bool m_device;
    QStringList* m_log;
};

// The beeps as beeps, device or not.
class BeepRecordingOutput : public RecordingOutput {
public:
    BeepRecordingOutput(bool device, QStringList* log) : RecordingOutput(device, log), m_log(log) {}
    // Replaces the inherited beep, so a pattern is logged even when hasDevice() is false and the
    // real fallback would be silent.
    void beep(const std::vector<Tone>& tones) override {
        m_log->append(QStringLiteral("beep ") + tonesText(tones));
    }

private:
    // A second copy of the pointer, because the one in the base class is private.
    QStringList* m_log;
};

class SuonaTest : public ::testing::Test {
protected:
    void SetUp() override {
        // Each test starts an hour after the last, so no earlier sound is "just now".
        static int hour = 0;
        // The counter is static because googletest builds a new fixture object for each test: the
        // first test starts at 01:00, the next at 02:00.
        start = QDateTime(QDate(2024, 3, 1), QTime(0, 0)).addSecs(3600 * ++hour);
        Clock::setFixed(start);
        speaker = gOnPCSpeaker;
        gOnPCSpeaker = false;
    }
    void TearDown() override {
        // The recorder points at played, which is destroyed with the fixture, so it must be
        // uninstalled here.
        setWaveOutput(nullptr);
        gOnPCSpeaker = speaker;
    }
    void output(std::unique_ptr<WaveOutput> out) { setWaveOutput(std::move(out)); }

    ClockGuard clock;
    QDateTime start;
    bool speaker = false;
    QStringList played;
};

TEST_F(SuonaTest, TheSameSoundWithinATenthOfASecondSoundsOnce) {
    output(std::make_unique<RecordingOutput>(true, &played));
    Suona(QStringLiteral("/app/Key.wav"), true);
    Clock::advance(50);
    Suona(QStringLiteral("/app/key.WAV"), true); // the same file without regard to case
    EXPECT_EQ(played.size(), 1);
    Clock::advance(100); // 150 ms after the one that sounded
    Suona(QStringLiteral("/app/Key.wav"), true);
    EXPECT_EQ(played.size(), 2);

    // The filter compares with the last sound only.
    Suona(QStringLiteral("/app/rowok.wav"), true);
    // The clock has not moved since the last Key.wav. A different name is enough to let each of
    // these two sound, hence 2 + 2 = 4.
    Suona(QStringLiteral("/app/error.wav"), true);
    EXPECT_EQ(played.size(), 4);
}

TEST_F(SuonaTest, TheFilterWorksAcrossMidnight) {
    output(std::make_unique<RecordingOutput>(true, &played));
    // From here to midnight is 50 ms, but the time of day alone would jump back by 86,399,950 ms.
    // The filter has to take the date into account.
    Clock::setFixed(QDateTime(QDate(2024, 3, 10), QTime(23, 59, 59, 950)));
    Suona(QStringLiteral("/app/key.wav"), true);
    Clock::setFixed(QDateTime(QDate(2024, 3, 11), QTime(0, 0)));
    Suona(QStringLiteral("/app/key.wav"), true); // 50 ms later: dropped
    EXPECT_EQ(played.size(), 1);
    Clock::setFixed(QDateTime(QDate(2024, 3, 11), QTime(0, 0, 1)));
    Suona(QStringLiteral("/app/key.wav"), true); // a second after midnight it sounds again
    EXPECT_EQ(played.size(), 2);
}

TEST_F(SuonaTest, PlaysTheFileAndWaitsWhenAsked) {
    QTemporaryDir dir;
    // The name on disk differs in case from the one asked for below. The log must show the
    // spelling on disk, while message.wav, which does not exist, is passed on as given.
    QFile f(dir.filePath(QStringLiteral("RowOk.wav")));
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.close();
    output(std::make_unique<RecordingOutput>(true, &played));
    Suona(dir.filePath(QStringLiteral("rowok.wav")), false);
    Suona(dir.filePath(QStringLiteral("message.wav")), true);
    EXPECT_EQ(played, QStringList({QStringLiteral("file ") + dir.filePath(QStringLiteral("RowOk.wav")),
                                   QStringLiteral("file ") + dir.filePath(QStringLiteral("message.wav")) +
                                       QStringLiteral(" nowait")}));
}

// The pattern depends on the file name without regard to folder or case. errore.wav and the bare
// word beep both give the single 400/40 tone, yet neither is dropped as a repeat, because the
// names differ.
TEST_F(SuonaTest, WithoutADeviceThePatternOfTheFileIsBeeped) {
    output(std::make_unique<BeepRecordingOutput>(false, &played));
    Suona(QStringLiteral("/app/message.wav"), true);
    Suona(QStringLiteral("/data/errore.wav"), false);
    Suona(QStringLiteral("/app/KEY.WAV"), false);
    Suona(QStringLiteral("beep"), false);
    EXPECT_EQ(played,
              QStringList({QStringLiteral("beep 400/40 520/40 630/40"), QStringLiteral("beep 400/40"),
                           QStringLiteral("beep 50/10 5000/3 50/10"), QStringLiteral("beep 400/40")}));
}

TEST_F(SuonaTest, ThePCSpeakerChoiceBeepsEvenWithADevice) {
    gOnPCSpeaker = true;
    output(std::make_unique<RecordingOutput>(true, &played));
    Suona(QStringLiteral("/app/error.wav"), true);
    // No wave file: the beep goes to the audio device as tones.
    EXPECT_EQ(played, QStringList({QStringLiteral("tones 400/40")}));
}

TEST_F(SuonaTest, AComputerWithoutSoundStaysSilent) {
    output(std::make_unique<RecordingOutput>(false, &played));
    Suona(QStringLiteral("/app/error.wav"), true);
    gOnPCSpeaker = true;
    // Another file name than before, so the silence cannot come from the repeat filter. The first
    // call reaches the beep for lack of a device, this one through the speaker choice.
    Suona(QStringLiteral("/app/key.wav"), true);
    EXPECT_TRUE(played.isEmpty());
}

struct LcdWrite {
    // Holds 22 bytes whatever count says, so a test can also look at what follows the text.
    QByteArray bytes;
    int32_t count;
    int32_t column;
    int32_t line;
};

class RecordingLcd : public LcdDisplay {
public:
    RecordingLcd(std::vector<LcdWrite>* writes, int* closes, int32_t result)
        : m_writes(writes), m_closes(closes), m_result(result) {}
    int32_t VbWriteBufByteToLCD(const uint8_t* buffer, int32_t count, int32_t column, int32_t line) override {
        // Reads 22 bytes regardless of count, so the caller's buffer must be at least that long.
        m_writes->push_back({QByteArray(reinterpret_cast<const char*>(buffer), 22), count, column, line});
        // The value given to install() comes back from each write: 0 leads to no message, 40 to an
        // error box.
        return m_result;
    }
    void VbCloseLibrary() override { ++*m_closes; }

private:
    std::vector<LcdWrite>* m_writes;
    int* m_closes;
    int32_t m_result;
};

class LcdTest : public ::testing::Test {
protected:
    void install(int32_t result) { setLcdDisplay(std::make_unique<RecordingLcd>(&writes, &closes, result)); }
    void TearDown() override { setLcdDisplay(nullptr); }
    std::vector<LcdWrite> writes;
    int closes = 0;
};

// The first text has 22 characters and is cut to 20, ending in "123"; the two bytes after it must
// be zero. An empty text still causes a write, with count 0. The euro sign and the accented a must
// take one byte each, 0x80 and 0xE0, where UTF-8 would need three and two.
TEST_F(LcdTest, WritesAtMostTwentyCharactersInTheCodePage) {
    install(0);
    ScriptedMessages boxes; // no box expected
    ScriviLCD(QStringLiteral("Totale da pagare 12345"), 1, 1);
    ScriviLCD(QString(), 1, 2);
    ScriviLCD(QStringLiteral("€ 12,50 città"), 1, 2);
    ASSERT_EQ(writes.size(), 3u);
    EXPECT_EQ(writes[0].count, 20);
    EXPECT_EQ(writes[0].bytes.left(20), "Totale da pagare 123");
    EXPECT_EQ(writes[0].bytes.mid(20), QByteArray(2, '\0'));
    EXPECT_EQ(writes[0].column, 1);
    EXPECT_EQ(writes[0].line, 1);
    EXPECT_EQ(writes[1].count, 0);
    EXPECT_EQ(writes[1].line, 2);
    EXPECT_EQ(writes[2].bytes.left(writes[2].count), QByteArray("\x80 12,50 citt\xe0"));
}

TEST_F(LcdTest, ADisplayErrorShowsThePlainBoxEachTime) {
    install(40);
    ScriptedMessages boxes;
    // Two boxes are scripted for two failing writes: an error already reported does not silence
    // the next. The result follows the text without a blank.
    boxes.expect(QStringLiteral("VbWriteBufferToLCD error40"), mb::OK);
    boxes.expect(QStringLiteral("VbWriteBufferToLCD error40"), mb::OK);
    ScriviLCD(QStringLiteral("a"), 1, 1);
    ScriviLCD(QStringLiteral("b"), 1, 2);
    ASSERT_EQ(boxes.shown().size(), 2);
    EXPECT_EQ(boxes.shown()[0].text, "VbWriteBufferToLCD error40");
    EXPECT_EQ(boxes.shown()[0].title, "Debugging");
    EXPECT_EQ(boxes.shown()[0].buttons, mb::Critical | mb::OKOnly);
    EXPECT_EQ(boxes.shown()[0].kind, BoxKind::System);
}

TEST_F(LcdTest, ClosedOnlyWhenInUse) {
    install(0);
    // gLCD is global, so its value is kept and put back at the end for the tests that follow.
    const bool lcd = gLCD;
    gLCD = false;
    ChiudiLCD();
    EXPECT_EQ(closes, 0);
    gLCD = true;
    ChiudiLCD();
    EXPECT_EQ(closes, 1);
    gLCD = lcd;
}

// No display is installed here, so ScriviLCD writes to lcd.log in the program folder. That folder
// is pointed at a temporary directory and the clock is fixed, which makes the whole log text
// predictable.
TEST_F(LcdTest, TheStandInLogsWhatTheCustomerWouldRead) {
    QTemporaryDir dir;
    const QString previous = cartellaProgramma();
    impostaCartellaProgramma(dir.path());
    ClockGuard clock(QDateTime(QDate(2024, 5, 6), QTime(9, 30)));
    ScriptedMessages boxes;
    ScriviLCD(QStringLiteral("Benvenuti città"), 1, 1);
    ScriviLCD(QStringLiteral("Totale          9,50"), 1, 2);
    QFile log(dir.filePath(QStringLiteral("lcd.log")));
    ASSERT_TRUE(log.open(QIODevice::ReadOnly));
    EXPECT_EQ(QString::fromUtf8(log.readAll()),
              QStringLiteral("2024-05-06 09:30:00.000 line 1 col 1 |Benvenuti città|\n"
                             "2024-05-06 09:30:00.000 line 2 col 1 |Totale          9,50|\n"));
    EXPECT_TRUE(boxes.shown().isEmpty());
    impostaCartellaProgramma(previous);
}

} // namespace
} // namespace bn::test
