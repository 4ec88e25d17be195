#pragma once

#include "base/Clock.h"
#include "register/SerialControl.h"
#include "tests/register/LineaContata.h"
#include "tests/register/RegisterFixture.h"
#include "tests/support/PtyPair.h"
#include "tests/support/printers/CustomPrinterSim.h"
#include "tests/support/printers/DataProcessPrinterSim.h"
#include "tests/support/printers/EpsonPrinterSim.h"

#include <QTimer>
#include <memory>

namespace bn::test {

// Makes the clock run fast while a driver waits (its waits let events run),
// so a time-out of seconds passes in a few real milliseconds.
class OrologioVeloce {
public:
    explicit OrologioVeloce(qint64 passoMs = 500) {
        Clock::setRunningFrom(QDateTime::currentDateTime());
        QObject::connect(&m_timer, &QTimer::timeout, [passoMs] { Clock::advance(passoMs); });
        m_timer.start(5);
    }
    ~OrologioVeloce() { Clock::reset(); }

private:
    QTimer m_timer;
};

// A Custom printer simulated on the far end of a pseudo-terminal pair (or
// on a loopback port), the register settings of its section in TILLBOX2.INI
// and short waits; the drivers are made by the tests.
class CustomDriverFixture : public RegisterFixture {
protected:
    void SetUp() override {
        RegisterFixture::SetUp();
        if (HasFatalFailure()) return;
        gRTAbilitato = 1;
        gAnnulloInCorso = false;
        gUltimoErroreRDC.clear();
    }
    void TearDown() override {
        sim.reset();
        epson.reset();
        dataProcess.reset();
        linea.reset();
        pty.reset();
        gRTAbilitato = 0;
        gAnnulloInCorso = false;
        RegisterFixture::TearDown();
    }

    // The serial Custom printer on COM7; false (and the test skipped) without socat.
    bool seriale() {
        if (!cavo(1)) return false;
        sim = std::make_unique<CustomPrinterSim>(pty->end(1));
        EXPECT_TRUE(sim->pronto());
        return true;
    }
    // The Epson printer on COM7, the port polled (no receive events).
    bool serialeEpson() {
        if (!cavo(0)) return false;
        epson = std::make_unique<EpsonPrinterSim>(pty->end(1));
        EXPECT_TRUE(epson->pronto());
        return true;
    }
    // The Data Process printer on COM7; its driver hears it through receive events.
    bool serialeDataProcess() {
        if (!cavo(1)) return false;
        dataProcess = std::make_unique<DataProcessPrinterSim>(pty->end(1));
        EXPECT_TRUE(dataProcess->pronto());
        return true;
    }
    // The pseudo-terminal pair, the driver's end opened on COM7 as the
    // front prepares it.
    bool cavo(int16_t soglia) {
        pty = std::make_unique<PtyPair>();
        if (!pty->ready()) return false;
        SaveSetting(QStringLiteral("Banconova"), QStringLiteral("PorteSeriali"), QStringLiteral("COM7"), pty->end(0));
        linea = std::make_unique<LineaContata>(); // counts what passes, for a quiet line
        linea->setCommPort(7);
        linea->setSettings(QStringLiteral("9600,N,8,1"));
        linea->setRThreshold(soglia);
        linea->setPortOpen(true);
        return true;
    }

    void impostazioni(const QString& sezione, std::initializer_list<std::pair<const char*, const char*>> chiavi) {
        for (const auto& [k, v] : chiavi)
            tillbox(sezione, QString::fromLatin1(k), QString::fromLatin1(v));
    }

    std::unique_ptr<PtyPair> pty;
    std::unique_ptr<CustomPrinterSim> sim;
    std::unique_ptr<EpsonPrinterSim> epson;
    std::unique_ptr<DataProcessPrinterSim> dataProcess;
    std::unique_ptr<QtSerialControl> linea;
};

} // namespace bn::test
