/*
 * Checks how bytes sent to and received from a device become fixed-width dump lines, and how the
 * writing helpers pass text, errors and dumps to a log. The fixture sets up a real log file in the
 * data folder, and the global gDebugRegCassa decides whether anything reaches it.
 */
#include "core/LogHelpers.h"

#include "core/LogFile.h"
#include "base/RuntimeError.h"
#include "tests/support/SettingsFixture.h"

namespace bn::test {
namespace {

class LogHelpersTest : public SettingsFixture {
protected:
    void SetUp() override {
        SettingsFixture::SetUp();
        path = dataFolder() + "debug.log";
        log.setFileName(path);
        log.setActive(true);
        gDebugRegCassa = true;
    }
    // The flag is a global and outlives the fixture, so it is switched off for the tests that
    // follow.
    void TearDown() override {
        gDebugRegCassa = false;
        SettingsFixture::TearDown();
    }
    QString path;
    clsLogFile log;
};

TEST(DumpLinesTest, EightBytesToALineInFixedColumns) {
    // The first literal is split because "\x02A" would be read as one hex escape. The fourth gives
    // its length, 8, since it ends in a zero byte.
    const struct {
        QByteArray bytes;
        bool received;
        QStringList lines;
    } cases[] = {
        {"\x02"
         "A\x03",
         false,
         {"02 41 03                 --> STX A   ETX                     "}},
        {"ABCDEFGH", true, {"41 42 43 44 45 46 47 48  <-- A   B   C   D   E   F   G   H   "}},
        {"ABCDEFGHI",
         false,
         {"41 42 43 44 45 46 47 48  --> A   B   C   D   E   F   G   H   ",
          "49                       --> I                               "}},
        {QByteArray("\xc8\x7f\x20\x09\x0d\x0a\x1f\x00", 8),
         true,
         {"C8 7F 20 09 0D 0A 1F 00  <-- .   .       TAB CR  LF  US  NUL "}},
        {"", false, {" ---> NESSUN MESSAGGIO <--- "}},
    };
    for (const auto& c : cases) {
        const QStringList lines = dumpLines(c.bytes, c.received);
        EXPECT_EQ(lines, c.lines);
        for (const QString& line : lines) {
            if (!c.bytes.isEmpty()) {
                // 8 × 3 hex characters and a space, the arrow with its space, then 8 × 4 name
                // characters: 61, even for a line of one byte.
                EXPECT_EQ(line.size(), 25 + 4 + 32);
            }
        }
    }
}

TEST_F(LogHelpersTest, HelpersWriteThroughTheLogOnlyWhileDriverDebuggingIsOn) {
    ScriviLog("inviato", log);
    ScriviErroreLog(RuntimeError(8020, "Timeout porta"), log);
    DumpCaratteri(QByteArray("\x06"), log, true);
    DumpCaratteri(QString(), log, false);
    EXPECT_EQ(readBytes(path), "inviato\r\n"
                               "ERRORE --> Timeout porta\r\n"
                               "06                       <-- ACK                             \r\n"
                               " ---> NESSUN MESSAGGIO <--- \r\n");

    // With the file gone and the log still active, a new file could only come from a helper that
    // ignores the flag.
    QFile::remove(path);
    gDebugRegCassa = false;
    ScriviLog("x", log);
    ScriviErroreLog(RuntimeError(1, "x"), log);
    DumpCaratteri(QByteArray(), log, false);
    DumpCaratteri(QByteArray("abc"), log, false);
    EXPECT_FALSE(QFile::exists(path));
}

} // namespace
} // namespace bn::test
