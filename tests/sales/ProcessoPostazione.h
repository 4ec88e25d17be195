#pragma once

// A simulated workstation of the sales tests run as a process of its own
// (bn_restaurant_sim, bn_credit_till_sim): its own settings folder, a
// computer name, one command a line on its input and one answer a line on
// its output.

#include "tests/support/TestProcesses.h"

#include <QHash>
#include <QProcess>
#include <QProcessEnvironment>
#include <QString>
#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace bn::test {

class ProcessoPostazione {
public:
    ProcessoPostazione(const QString& programma, const QString& connessione, const QString& computer)
        : m_righe(m_processo) {
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert(QStringLiteral("XDG_CONFIG_HOME"), m_cartella.path() + QStringLiteral("/config"));
        env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
        m_processo.setProcessEnvironment(env);
        m_processo.setProcessChannelMode(QProcess::ForwardedErrorChannel);
        m_processo.start(programma, {"--conn", connessione, "--computer", computer, "--data", m_cartella.path()});
        EXPECT_TRUE(m_processo.waitForStarted(10000));
    }
    ~ProcessoPostazione() {
        if (m_processo.state() != QProcess::NotRunning) {
            invia(QStringLiteral("esci"));
            if (!waitForEnd(m_processo, 10000)) uccidi();
        }
    }
    ProcessoPostazione(const ProcessoPostazione&) = delete;
    ProcessoPostazione& operator=(const ProcessoPostazione&) = delete;

    void invia(const QString& comando) {
        m_processo.write((comando + QLatin1Char('\n')).toUtf8());
        m_processo.waitForBytesWritten(10000);
    }
    // The next answer; empty when none came (the process died or hung).
    QString risposta() {
        const qsizetype prima = m_righe.seen.size();
        if (!m_righe.waitFor([](const QString&) { return true; }, 180000)) return QString();
        return m_righe.seen.size() > prima ? separa(m_righe.last()) : QString();
    }
    // The next answer if one is there now; a null text otherwise.
    QString rispostaSePronta() {
        const qsizetype prima = m_righe.seen.size();
        m_righe.waitFor([](const QString&) { return true; }, 1);
        return m_righe.seen.size() > prima ? separa(m_righe.last()) : QString();
    }
    QString comando(const QString& c) {
        invia(c);
        return risposta();
    }
    // Where the last answer's time went, when the workstation says so after
    // a tab (microseconds by name: "tempo", "righe", "sgombero", "motore", ...).
    QHash<QString, qint64> tempi;
    // As a power cut or kill -9 ends it.
    void uccidi() {
        m_processo.kill();
        waitForEnd(m_processo, 10000);
    }
    bool finito(int ms = 30000) { return waitForEnd(m_processo, ms); }

private:
    QString separa(const QString& riga) {
        tempi.clear();
        const qsizetype tab = riga.indexOf(QLatin1Char('\t'));
        if (tab < 0) return riga;
        for (const QString& t : riga.mid(tab + 1).split(QLatin1Char(' '), Qt::SkipEmptyParts))
            tempi.insert(t.section(QLatin1Char('='), 0, 0), t.section(QLatin1Char('='), 1).toLongLong());
        return riga.left(tab);
    }

    QTemporaryDir m_cartella;
    QProcess m_processo;
    LineReader m_righe;
};

} // namespace bn::test
