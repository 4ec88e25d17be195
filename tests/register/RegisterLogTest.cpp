/*
 * Checks what the register code writes to its log and when logging is switched on. One test drives
 * it from the DEBUG key of the chosen model and sends a receipt line; the other sets the flag by
 * hand and reads back the serial set-up of model 21. Both read the real file in the program
 * folder, so they cover the line format and the size limit too.
 */
#include "core/LogFile.h"
#include "tests/register/RegisterFixture.h"

#include <QFileInfo>
#include <QRegularExpression>

namespace bn::test {
namespace {

class RegisterLogTest : public RegisterFixture {
protected:
    QString logFile() const { return programFolder() + QStringLiteral("REGCASSA.LOG"); }
};

TEST_F(RegisterLogTest, DriverDebugKeyTurnsTheRegisterLogOn) {
    modo(1);
    tillbox(QStringLiteral("0"), QStringLiteral("DEBUG"), QStringLiteral("1"));
    // Choosing the model in this mode brings up the box, so the script must know of it before the
    // next line.
    msgs.expect(QStringLiteral("modalità RT"), mb::OK);
    reg().setModelloRegistratore(0);
    ASSERT_TRUE(gDebugRegCassa);
    ASSERT_TRUE(gLog->Active());
    invia({7, 0, 0, 0, {}, QStringLiteral("riga di prova")});
    const QStringList lines =
        QString::fromLatin1(readBytes(logFile())).split(QStringLiteral("\r\n"), Qt::SkipEmptyParts);
    // Stops the test here, because last() on an empty list is not allowed.
    ASSERT_FALSE(lines.isEmpty());
    // time-stamped: date and time, seconds since midnight, the text
    EXPECT_TRUE(
        QRegularExpression(
            QStringLiteral(R"(^\d\d/\d\d/\d{4} \d\d:\d\d:\d\d - \d+,\d\d? - InviaTesto riga di prova$)"))
            .match(lines.last())
            .hasMatch())
        << lines.last().toStdString();

    tillbox(QStringLiteral("999"), QStringLiteral("DEBUG"), QStringLiteral("0"));
    // The log follows the model now chosen: a 0 in section 999 is enough to close what section 0
    // had opened.
    reg().setModelloRegistratore(999); // a driver without DEBUG turns it off
    EXPECT_FALSE(gLog->Active());
}

TEST_F(RegisterLogTest, SerialSetUpOfModel21IsLoggedAndTheFileStaysUnderItsCap) {
    RegistraDriver(21, [] { return std::make_unique<FakeDriver>(); });
    gDebugRegCassa = true; // as the driver sets it from its DEBUG key
    tillbox(QStringLiteral("21"), QStringLiteral("HANDSHACKING"), QStringLiteral("RTS"));
    // Set before the model, whose choice starts the logged set-up, so that the log can show port
    // 4.
    reg().setComPort(4);
    reg().setModelloRegistratore(21);
    const QString text = QString::fromLatin1(readBytes(logFile()));
    for (const char* part : {" -         mvarCOMPort:4\r\n", " -             setting:9600,N,8,1\r\n",
                             " -         handshaking:2\r\n", " - (com:4:9600,N,8,1; th:1; hs:2)\r\n"})
        EXPECT_TRUE(text.contains(QString::fromLatin1(part))) << part;
    EXPECT_TRUE(text.endsWith(QStringLiteral(" - ") + QString(36, u'-') + QStringLiteral("\r\n")));

    // Thirty more set-ups overrun 400 bytes many times. The check allows 80 bytes on top of the
    // limit, and the closing dashes show that the newest lines are the ones kept.
    gLog->setMaxLogLength(400);
    for (int i = 0; i < 30; ++i)
        reg().setModelloRegistratore(21);
    EXPECT_LE(QFileInfo(logFile()).size(), 400 + 80);
    EXPECT_TRUE(
        QString::fromLatin1(readBytes(logFile())).endsWith(QString(36, u'-') + QStringLiteral("\r\n")));
}

} // namespace
} // namespace bn::test
