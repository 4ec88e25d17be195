/*
 * Runs outside programs for tests, with time limits on the waiting. LineReader polls a QProcess
 * that belongs to its caller, whereas VirtualScreen owns its Xvfb process, learns the display
 * number through a LineReader and ends the process with stopProcess. The waits block the calling
 * thread.
 */
#include "tests/support/TestProcesses.h"

#include <QDeadlineTimer>
#include <QStandardPaths>

#include <algorithm>

namespace bn::test {
namespace {

// Generous: only guards against a screen that never comes up.
constexpr int kStartLimitMs = 30000;

} // namespace

// A line is tested once: it moves to `seen`, and the next call goes on after the line that
// matched.
bool LineReader::waitFor(const std::function<bool(const QString&)>& test, int limitMs) {
    QDeadlineTimer deadline(limitMs);
    while (true) {
        while (m_process.canReadLine()) {
            const QString line = QString::fromUtf8(m_process.readLine()).trimmed();
            seen << line;
            if (test(line))
                return true;
        }
        // Checked after the buffered lines are used up, so the last output of a program that has
        // just ended is still tested.
        if (deadline.hasExpired() || m_process.state() == QProcess::NotRunning)
            return false;
        // Waits in slices: with 1000 ms left it waits at most 200 before looking at the process
        // again, with 50 left at most 50.
        m_process.waitForReadyRead(static_cast<int>(std::min<qint64>(deadline.remainingTime(), 200)));
    }
}

bool LineReader::waitForLine(const QString& expected, int limitMs) {
    return waitFor([&expected](const QString& line) { return line == expected; }, limitMs);
}

QString runProgram(const QString& program, const QStringList& arguments, int* exitCode) {
    QProcess p;
    p.setProcessChannelMode(QProcess::MergedChannels);
    p.start(program, arguments);
    p.waitForFinished(60000);
    if (exitCode)
        *exitCode = p.exitStatus() == QProcess::NormalExit ? p.exitCode() : -1;
    return QString::fromUtf8(p.readAll());
}

bool waitForEnd(QProcess& process, int limitMs) {
    // A process that never started is also NotRunning; only error() tells it from one that ended.
    if (process.state() == QProcess::NotRunning) return process.error() != QProcess::FailedToStart;
    return process.waitForFinished(limitMs) || process.state() == QProcess::NotRunning;
}

void stopProcess(QProcess& process) {
    if (process.state() == QProcess::NotRunning)
        return;
    // The process has five seconds to close by itself before kill(), so the call can take about
    // ten.
    process.terminate();
    if (!process.waitForFinished(5000)) {
        process.kill();
        process.waitForFinished(5000);
    }
}

VirtualScreen::~VirtualScreen() { stopProcess(m_xvfb); }

bool VirtualScreen::available() { return !QStandardPaths::findExecutable(QStringLiteral("Xvfb")).isEmpty(); }

bool VirtualScreen::start(QString* why) {
    const QString xvfb = QStandardPaths::findExecutable(QStringLiteral("Xvfb"));
    if (xvfb.isEmpty()) {
        if (why)
            *why = QStringLiteral("Xvfb is not installed (Debian package xvfb)");
        return false;
    }
    // Xvfb picks a free display and writes its number on the standard output.
    m_xvfb.start(xvfb, {QStringLiteral("-displayfd"), QStringLiteral("1"), QStringLiteral("-screen"),
                        QStringLiteral("0"), QStringLiteral("1024x768x24"), QStringLiteral("-nolisten"),
                        QStringLiteral("tcp")});
    if (!m_xvfb.waitForStarted(kStartLimitMs)) {
        if (why)
            *why = QStringLiteral("Xvfb did not start");
        return false;
    }
    LineReader out(m_xvfb);
    if (!out.waitFor([](const QString& line) { return !line.isEmpty(); }, kStartLimitMs)) {
        if (why)
            *why = QStringLiteral("Xvfb did not say its display");
        // The process is still running here; the destructor stops it.
        return false;
    }
    // waitFor returns at the first line that matches, so last() is the display number: "3" gives
    // ":3".
    m_display = QStringLiteral(":") + out.last();
    return true;
}

} // namespace bn::test
