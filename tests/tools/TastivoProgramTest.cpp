// Tastivo as a program on a real X server (Xvfb): it types into another
// program's text field, and a second copy ends at once, bringing the
// running one to the front.
#include "tests/support/TestProcesses.h"
#include "tests/tools/XTestDisplay.h"
#include "tools/tastivo/KeyTable.h"

#include <QDeadlineTimer>
#include <QDir>
#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <functional>
#include <gtest/gtest.h>
#include <memory>

namespace bn::tastivo {
namespace {

// Generous limits that only guard against a hang.
constexpr int StartLimit = 30000;
constexpr int StepLimit = 20000;

class TastivoProgram : public testing::Test {
protected:
    void SetUp() override {
        if (!test::VirtualScreen::available())
            GTEST_SKIP()
                << "Xvfb is not installed (Debian package xvfb): the keyboard cannot be run on a display";
        QString why;
        ASSERT_TRUE(screen.start(&why)) << why.toStdString();
        display = screen.display();

        ASSERT_TRUE(runtime.isValid());
        QFile::setPermissions(runtime.path(),
                              QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
        env = QProcessEnvironment::systemEnvironment();
        env.insert(QStringLiteral("DISPLAY"), display);
        env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("xcb"));
        env.insert(QStringLiteral("XDG_RUNTIME_DIR"), runtime.path());
        for (QProcess* p : {&target, &keyboard, &second})
            p->setProcessEnvironment(env);
        x = std::make_unique<test::XTestDisplay>(display.toLocal8Bit());
        ASSERT_TRUE(x->isOpen()) << "cannot open " << display.toStdString();
    }

    void TearDown() override {
        x.reset();
        for (QProcess* p : {&second, &keyboard, &target})
            test::stopProcess(*p);
    }

    // The keyboard's window once it is up and in place: as wide as the
    // screen, and where it stays (a window may be mapped first and moved
    // after, and a click aimed at its first place would hit nothing).
    QRect waitForKeyboard() {
        QDeadlineTimer deadline(StartLimit);
        QRect seen;
        int sameFor = 0;
        while (!deadline.hasExpired()) {
            QRect now;
            for (const QRect& r : x->topLevelWindows())
                if (r.width() == 1024 && r.height() > 200) now = r;
            sameFor = (!now.isNull() && now == seen) ? sameFor + 1 : 0;
            seen = now;
            if (sameFor >= 3) return seen;
            keyboard.waitForFinished(100);
            if (keyboard.state() == QProcess::NotRunning) break;
        }
        return {};
    }

    // Clicks a key of the keyboard shown at `window`, scaled from its design place.
    void clickKey(const QRect& window, const QString& name) {
        const KeyDef* k = findKey(name);
        ASSERT_NE(k, nullptr) << name.toStdString();
        const double sx = window.width() / 800.0, sy = window.height() / 233.0;
        const double cx = (k->x + k->width / 2.0) / 15.0, cy = (k->y + k->height / 2.0) / 15.0;
        x->click(window.x() + static_cast<int>(cx * sx), window.y() + static_cast<int>(cy * sy));
    }

    test::VirtualScreen screen;
    QProcess target;
    QProcess keyboard;
    QProcess second;
    QTemporaryDir runtime;
    QProcessEnvironment env;
    QString display;
    std::unique_ptr<test::XTestDisplay> x;
};

TEST_F(TastivoProgram, TypesIntoTheFocusedFieldOfAnotherProgramAndASecondCopyEndsAtOnce) {
    target.start(QStringLiteral(BN_TASTIVO_TARGET_EXE), {});
    ASSERT_TRUE(target.waitForStarted(StartLimit));
    test::LineReader typed(target);
    ASSERT_TRUE(typed.waitForLine(QStringLiteral("READY"), StartLimit));

    keyboard.start(QStringLiteral(BN_TASTIVO_EXE), {});
    ASSERT_TRUE(keyboard.waitForStarted(StartLimit));
    const QRect window = waitForKeyboard();
    ASSERT_FALSE(window.isNull()) << "the keyboard never showed: "
                                  << keyboard.readAllStandardError().toStdString();
    // Across the whole width, in proportion, on the bottom edge of the screen.
    EXPECT_EQ(window.x(), 0);
    EXPECT_EQ(window.height(), 298); // 233 x 1024 / 800
    EXPECT_EQ(window.bottom() + 1, 768);

    // "Più!" with the one-shot Shift, a letter missing from the server's
    // layout and a shifted number key; the caret keys and "canc" take the "!"
    // away, "<--" the "ù", which is typed again.
    struct Step {
        QList<QString> keys;
        QString text;
    };
    const Step steps[] = {
        {{QStringLiteral("ckShift"), QStringLiteral("cmdKeyAlfa_15")}, QStringLiteral("P")},
        {{QStringLiteral("cmdKeyAlfa_8")}, QStringLiteral("Pi")},
        {{QStringLiteral("cmdKeyAlfa_29")}, QStringLiteral("Più")},
        {{QStringLiteral("ckShift"), QStringLiteral("cmdKeyAlfaN_0")}, QStringLiteral("Più!")},
        {{QStringLiteral("cmdKeyPoints_6"), QStringLiteral("cmdKeyPoints_6"),
          QStringLiteral("cmdKeyPoints_7"), QStringLiteral("cmdKeyPoints_5")},
         QStringLiteral("Più")},
        {{QStringLiteral("cmdBack")}, QStringLiteral("Pi")},
        {{QStringLiteral("cmdKeyAlfa_29")}, QStringLiteral("Più")},
    };
    for (const Step& step : steps) {
        SCOPED_TRACE(step.text.toStdString());
        for (const QString& key : step.keys)
            clickKey(window, key);
        EXPECT_TRUE(typed.waitForLine(QStringLiteral("TEXT:") + step.text, StepLimit))
            << "last seen: " << typed.last().toStdString();
    }

    // A second keyboard ends at once, the first one stays.
    second.start(QStringLiteral(BN_TASTIVO_EXE), {});
    ASSERT_TRUE(bn::test::waitForEnd(second, StartLimit));
    EXPECT_EQ(second.exitStatus(), QProcess::NormalExit);
    EXPECT_EQ(second.exitCode(), 0);
    EXPECT_EQ(keyboard.state(), QProcess::Running);

    const QString shots = qEnvironmentVariable("BN_SHOT_DIR");
    if (!shots.isEmpty()) {
        QDir().mkpath(shots);
        target.write(QStringLiteral("GRAB %1/tastivo.png\n").arg(shots).toUtf8());
        EXPECT_TRUE(typed.waitForLine(QStringLiteral("GRABBED"), StepLimit));
    }

    // "nascondi tastiera" ends it.
    clickKey(window, QStringLiteral("cmdFine"));
    ASSERT_TRUE(bn::test::waitForEnd(keyboard, StartLimit));
    EXPECT_EQ(keyboard.exitCode(), 0);
}

// Where no window manager keeps it on top, the keyboard can end up behind
// another window; starting it again brings the running one to the front.
TEST_F(TastivoProgram, StartedAgainTheRunningOneComesToTheFront) {
    keyboard.start(QStringLiteral(BN_TASTIVO_EXE), {});
    ASSERT_TRUE(keyboard.waitForStarted(StartLimit));
    const QRect window = waitForKeyboard();
    ASSERT_FALSE(window.isNull());

    target.start(QStringLiteral(BN_TASTIVO_TARGET_EXE), {});
    ASSERT_TRUE(target.waitForStarted(StartLimit));
    test::LineReader said(target);
    ASSERT_TRUE(said.waitForLine(QStringLiteral("READY"), StartLimit));
    target.write("COVER\n");
    ASSERT_TRUE(said.waitForLine(QStringLiteral("COVERED"), StepLimit));
    const QRect screenRect(0, 0, 1024, 768);
    const auto topmost = [&] {
        const QList<QRect> stack = x->topLevelWindows(); // bottom to top
        return stack.isEmpty() ? QRect() : stack.last();
    };
    QDeadlineTimer covered(StepLimit);
    while (topmost() != screenRect && !covered.hasExpired())
        keyboard.waitForFinished(50);
    ASSERT_EQ(topmost(), screenRect) << "the target never covered the keyboard";

    second.start(QStringLiteral(BN_TASTIVO_EXE), {});
    ASSERT_TRUE(bn::test::waitForEnd(second, StartLimit));
    EXPECT_EQ(second.exitStatus(), QProcess::NormalExit);
    EXPECT_EQ(second.exitCode(), 0);
    QDeadlineTimer raised(StepLimit);
    while (topmost() != window && !raised.hasExpired())
        keyboard.waitForFinished(50);
    EXPECT_EQ(topmost(), window);
    EXPECT_EQ(keyboard.state(), QProcess::Running);
}

TEST_F(TastivoProgram, StartedWithATopItSitsThere) {
    keyboard.start(QStringLiteral(BN_TASTIVO_EXE), {QStringLiteral("300")});
    ASSERT_TRUE(keyboard.waitForStarted(StartLimit));
    const QRect window = waitForKeyboard();
    ASSERT_FALSE(window.isNull());
    EXPECT_EQ(window.y(), 20); // 300 twips
    clickKey(window, QStringLiteral("cmdFine"));
    ASSERT_TRUE(bn::test::waitForEnd(keyboard, StartLimit));
}

} // namespace
} // namespace bn::tastivo
