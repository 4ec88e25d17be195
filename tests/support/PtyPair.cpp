/*
 * Starts socat with two pseudo-terminals, reads their device paths from its log and keeps the
 * process running as long as the object lives.
 */
#include "tests/support/PtyPair.h"

#include <QElapsedTimer>
#include <QRegularExpression>
#include <QStandardPaths>

namespace bn::test {

PtyPair::PtyPair() {
    const QString socat = QStandardPaths::findExecutable(QStringLiteral("socat"));
    if (socat.isEmpty()) return;
    // socat logs to standard error, and waitForReadyRead() below waits on the selected channel.
    m_process.setReadChannel(QProcess::StandardError);
    m_process.start(socat, {QStringLiteral("-d"), QStringLiteral("-d"), QStringLiteral("pty,raw,echo=0"),
                            QStringLiteral("pty,raw,echo=0")});
    if (!m_process.waitForStarted(5000)) return;
    QString log;
    QElapsedTimer timer;
    timer.start();
    // Both paths are in the log once the transfer loop is announced; after 10 seconds the wait
    // ends with whatever was read.
    while (!log.contains(QStringLiteral("starting data transfer loop")) && timer.elapsed() < 10000) {
        m_process.waitForReadyRead(200);
        log += QString::fromUtf8(m_process.readAllStandardError());
    }
    static const QRegularExpression pty(QStringLiteral(R"(PTY is (\S+))"));
    for (auto it = pty.globalMatch(log); it.hasNext();)
        m_ends << it.next().captured(1);
}

PtyPair::~PtyPair() {
    m_process.kill();
    m_process.waitForFinished(5000);
}

} // namespace bn::test
