#pragma once

#include <QProcess>
#include <QString>
#include <QStringList>

#include <functional>

namespace bn::test {

// Reads a process's standard output line by line.
class LineReader {
public:
    explicit LineReader(QProcess& process) : m_process(process) {}
    // Waits for a line that satisfies the test; false when none came in time
    // or the process ended.
    bool waitFor(const std::function<bool(const QString&)>& test, int limitMs);
    bool waitForLine(const QString& expected, int limitMs);
    // Every line read so far, trimmed.
    QStringList seen;
    QString last() const { return seen.isEmpty() ? QString() : seen.last(); }

private:
    QProcess& m_process;
};

// Runs a program to its end (a minute at most) and gives back what it wrote
// on both channels; `exitCode`, when given, receives its exit code, or -1
// when it did not end normally.
QString runProgram(const QString& program, const QStringList& arguments, int* exitCode = nullptr);

// Waits for a started process to end: true once it has, also when it ended
// while its output was being read (QProcess::waitForFinished says false
// then); false when it did not start or is still running at the limit.
bool waitForEnd(QProcess& process, int limitMs = 30000);

// Ends a process politely, then firmly.
void stopProcess(QProcess& process);

// A virtual X screen (Xvfb, 1024×768×24) on a free display, for tests that run
// programs with real windows. Stopped when it goes out of scope.
class VirtualScreen {
public:
    VirtualScreen() = default;
    ~VirtualScreen();
    VirtualScreen(const VirtualScreen&) = delete;
    VirtualScreen& operator=(const VirtualScreen&) = delete;

    // Whether Xvfb is installed at all (tests skip without it).
    static bool available();
    // Starts it; false with the reason when it did not come up.
    bool start(QString* why = nullptr);
    // The display name, such as ":3".
    const QString& display() const { return m_display; }

private:
    QProcess m_xvfb;
    QString m_display;
};

} // namespace bn::test
