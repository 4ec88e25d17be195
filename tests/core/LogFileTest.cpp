/*
 * Checks a log writer that appends text to a file, optionally after a separator line and behind a
 * time stamp, and that can first empty the file or trim it to a cap. It writes only when it is
 * active and has a file name. A failure is recorded in LastError and may be retried, as decided by
 * a TryResume handler or by the operator's answer to a box; in silent mode nobody is asked. Tests
 * of the stamp fix the clock, so whole lines can be compared byte for byte.
 */
#include "core/LogFile.h"

#include "tests/support/SettingsFixture.h"
#include "tests/support/ScriptedMessages.h"
#include "tests/support/TestClock.h"

#include <QDir>
#include <QFileInfo>

namespace bn::test {
namespace {

class LogFileTest : public SettingsFixture {
protected:
    void SetUp() override {
        SettingsFixture::SetUp();
        path = dataFolder() + "REGCASSA.LOG";
        log.setFileName(path);
        log.setActive(true);
    }
    QString path;
    clsLogFile log;
};

const QByteArray kSeparator = QByteArray(79, '-') + "\r\n";

// A refused write is not an error: each call returns false, yet LastError stays empty and no file
// appears.
TEST_F(LogFileTest, WritesNothingUntilActiveWithAFileName) {
    clsLogFile fresh;
    EXPECT_FALSE(fresh.WriteLine("x", false, false));
    fresh.setActive(true);
    EXPECT_FALSE(fresh.WriteLine("x", false, false));
    fresh.setFileName(path);
    fresh.setActive(false);
    EXPECT_FALSE(fresh.WriteLine("x", false, false));
    EXPECT_FALSE(QFileInfo::exists(path));
    EXPECT_FALSE(fresh.LastError().has_value());
}

TEST_F(LogFileTest, PlainTimeStampedAndSeparatorLines) {
    ClockGuard clock(QDateTime(QDate(2024, 1, 31), QTime(14, 5, 7, 250)));
    ASSERT_TRUE(log.WriteLine("plain", false, false)); // creates the file without asking
    EXPECT_FALSE(log.LastError().has_value());
    ASSERT_TRUE(log.WriteLine(QString::fromUtf8("città €"), true, false));
    log.setPrintTimeStamp(true);
    ASSERT_TRUE(log.WriteLine("stamped", false, false));
    ASSERT_TRUE(log.WriteLine("two\r\nlines", true, false));
    Clock::setFixed(QDateTime(QDate(2024, 2, 1), QTime(0, 0, 3)));
    ASSERT_TRUE(log.WriteLine("whole", false, false));
    // The number after the time is the seconds since midnight: 14:05:07 is 50400 + 300 + 7 =
    // 50707, and 250 milliseconds add ,25. The separator carries no stamp, and a line break inside
    // the text is written as it is.
    EXPECT_EQ(readBytes(path), "plain\r\n" + kSeparator + "citt\xe0 \x80\r\n" +
                                   "31/01/2024 14:05:07 - 50707,25 - stamped\r\n" + kSeparator +
                                   "31/01/2024 14:05:07 - 50707,25 - two\r\nlines\r\n" +
                                   "01/02/2024 00:00:03 - 3,0 - whole\r\n");
}

TEST_F(LogFileTest, TheStampCarriesTheClocksWholeSecond) {
    log.setPrintTimeStamp(true);
    // The fraction is cut to two digits, not rounded: 999 milliseconds print as ,99. Rounding
    // would turn 86399,999 into 86400,00, a second that the day does not have. A whole second
    // still shows one decimal, as in 0,0.
    const struct {
        QTime time;
        const char* line;
    } cases[] = {
        {QTime(8, 5, 3, 500), "31/01/2024 08:05:03 - 29103,5 - x"},
        {QTime(8, 5, 3, 999), "31/01/2024 08:05:03 - 29103,99 - x"},
        {QTime(23, 59, 59, 990), "31/01/2024 23:59:59 - 86399,99 - x"},
        {QTime(23, 59, 59, 999), "31/01/2024 23:59:59 - 86399,99 - x"},
        {QTime(0, 0, 0, 0), "31/01/2024 00:00:00 - 0,0 - x"},
        {QTime(12, 0, 0, 499), "31/01/2024 12:00:00 - 43200,49 - x"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.line);
        ClockGuard clock(QDateTime(QDate(2024, 1, 31), c.time));
        // The last argument empties the file first, so each row compares a single line.
        ASSERT_TRUE(log.WriteLine("x", false, true));
        EXPECT_EQ(readBytes(path), QByteArray(c.line) + "\r\n");
    }
}

TEST_F(LogFileTest, ClearingLeavesOnlyTheNewLines) {
    writeBytes(path, QByteArray(5000, 'x'));
    log.setMaxLogLength(100);
    ASSERT_TRUE(log.WriteLine("fresh", true, true));
    EXPECT_EQ(readBytes(path), kSeparator + "fresh\r\n");
}

TEST_F(LogFileTest, TheCapDropsWholeLinesFromTheStart) {
    const QByteArray five = "aaaa\r\nbbbb\r\ncccc\r\ndddd\r\neeee\r\n"; // 30 bytes
    struct Case {
        const char* name;
        int32_t max;
        QByteArray before;
        QByteArray after;
    };
    // The size is checked before the new line is added, so 30 bytes with a cap of 30 lose nothing.
    // What is kept starts at a whole line and stays below the cap: with a cap of 25 the last four
    // lines, 24 bytes, would fit, but only three remain. A cap of 0 means no limit, and single
    // carriage returns or line feeds also end a line.
    const Case cases[] = {
        {"exactly at the cap", 30, five, five + "new\r\n"},
        {"one byte over", 29, five, "bbbb\r\ncccc\r\ndddd\r\neeee\r\nnew\r\n"},
        {"cut inside a line", 24, five, "cccc\r\ndddd\r\neeee\r\nnew\r\n"},
        {"cut at a line start", 25, five, "cccc\r\ndddd\r\neeee\r\nnew\r\n"},
        {"cut inside the last line", 3, five, "new\r\n"},
        {"no cap", 0, QByteArray(100000, 'z'), QByteArray(100000, 'z') + "new\r\n"},
        {"lone line ends", 8, "aa\nbb\rcc\ndd\n", "cc\ndd\nnew\r\n"},
    };
    for (const Case& c : cases) {
        writeBytes(path, c.before);
        log.setMaxLogLength(c.max);
        ASSERT_TRUE(log.WriteLine("new", false, false)) << c.name;
        EXPECT_EQ(readBytes(path), c.after) << c.name;
        // Subtracts the 5 bytes of the new line, since the finished file may exceed the cap by
        // them.
        if (c.max > 0 && c.before.size() > c.max) {
            EXPECT_LE(readBytes(path).size() - 5, c.max - 1) << c.name;
        }
    }
}

TEST_F(LogFileTest, ASilentFailureAsksNobody) {
    ScriptedMessages boxes; // any box fails the test
    log.setSilent(true);
    log.setFileName(dataFolder() + "missing/folder/REG.LOG");
    EXPECT_FALSE(log.WriteLine("x", false, false));
    ASSERT_TRUE(log.LastError().has_value());
    // Error 76 reports a missing path: the folder does not exist, and the log does not create it.
    EXPECT_EQ(log.LastError()->number, 76);
    // The next call tries again from the start.
    QDir().mkpath(dataFolder() + "missing/folder");
    EXPECT_TRUE(log.WriteLine("x", false, false));
    EXPECT_FALSE(log.LastError().has_value());
}

TEST_F(LogFileTest, TheOperatorIsAskedWhetherToRetry) {
    log.setFileName(dataFolder() + "later/REG.LOG");
    {
        ScriptedMessages boxes;
        // Answer 7 gives up and makes the call return false.
        boxes.expect("Errore: 76-Impossibile trovare il percorso. Riprovo?", 7);
        EXPECT_FALSE(log.WriteLine("x", false, false));
        EXPECT_EQ(boxes.shown()[0].kind, BoxKind::System);
        EXPECT_EQ(boxes.shown()[0].buttons, 4);
    }
    {
        ScriptedMessages boxes;
        // Answer 6 retries. The folder is created while the box is open, so the second attempt
        // succeeds.
        boxes.expect("Riprovo?", 6, [&] { QDir().mkpath(dataFolder() + "later"); });
        EXPECT_TRUE(log.WriteLine("x", false, false));
    }
    EXPECT_EQ(readBytes(dataFolder() + "later/REG.LOG"), "x\r\n");
}

TEST_F(LogFileTest, TryResumeCanRetryWithoutAskingAnybody) {
    ScriptedMessages boxes;
    log.setFileName(dataFolder() + "soon/REG.LOG");
    int raised = 0;
    // The handler answers through the reference, and setting it to true retries without a box.
    // With no box expected, one that opened would fail the test.
    QObject::connect(&log, &clsLogFile::TryResume, [&](bool& retry) {
        ++raised;
        QDir().mkpath(dataFolder() + "soon");
        retry = true;
    });
    EXPECT_TRUE(log.WriteLine("x", false, false));
    EXPECT_EQ(raised, 1);
    // Success shows in the return value alone, as an error overcome by a retry within the same
    // call is not cleared.
    EXPECT_EQ(log.LastError()->number, 76); // the error stays recorded
}

} // namespace
} // namespace bn::test
