#pragma once

#include "register/SerialControl.h"
#include "tests/support/printers/PrinterLine.h"

#include <QSerialPort>
#include <functional>
#include <sys/ioctl.h>

namespace bn::test {

// The driver's end of a simulated printer's line, counting what passes:
// the bytes written, and the bytes arrived (taken, waiting in the port or
// still in the device), counted without taking them, so that no receive
// event runs while a test looks.
class LineaContata : public QtSerialControl {
public:
    void Output(const QByteArray& bytes) override {
        QtSerialControl::Output(bytes);
        m_scritti += bytes.size();
    }
    QByteArray Input() override {
        const QByteArray presi = QtSerialControl::Input();
        m_presi += presi.size();
        return presi;
    }
    qint64 scritti() const { return m_scritti; }
    qint64 arrivati() const {
        QSerialPort* p = porta();
        if (!p || !p->isOpen()) return m_presi;
        int nelDevice = 0;
        if (::ioctl(static_cast<int>(p->handle()), FIONREAD, &nelDevice) != 0) nelDevice = 0;
        return m_presi + p->bytesAvailable() + nelDevice;
    }

private:
    qint64 m_scritti = 0;
    qint64 m_presi = 0;
};

// Whether the line is quiet: the printer has taken and answered every byte
// the driver wrote, has no answer due later, and all it sent has reached
// the driver's end. The drivers' quick clock moves on only then.
inline std::function<bool()> lineaInQuiete(const LineaContata& driver, const PrinterLine& stampante) {
    return [&driver, &stampante] {
        // The printer counts its answer, and one due later, before the bytes
        // that asked for it; a late answer counts as sent before it is no
        // longer due.
        return stampante.ricevuti() == driver.scritti() && stampante.differiti() == 0 &&
               driver.arrivati() == stampante.scritti();
    };
}

} // namespace bn::test
