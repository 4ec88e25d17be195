#pragma once

#include "base/Clock.h"
#include "register/RegisterConfig.h"
#include "tests/register/CustomDriverFixture.h"
#include "tests/register/RegisterFakes.h"
#include "tests/support/printers/OlivettiGesPrinterSim.h"

#include <memory>
#include <string>

namespace bn::test {

inline OlivettiGesPrinterSim::Cue cue(OlivettiGesPrinterSim::Guasto g, int volte = 1, const char* campo1 = "",
                                      const char* campo4 = "", int ritardoMs = 50) {
    return {g, QString(), volte, QString::fromLatin1(campo1), QString::fromLatin1(campo4), ritardoMs};
}

inline int32_t riga(Base& d, float q, double prezzo, int16_t reparto, const char* descr, double valore = 0,
                    float sconto = 0) {
    Currency p = Currency::fromDouble(prezzo), v = Currency::fromDouble(valore);
    QString t = QString::fromUtf8(descr);
    return d.InviaRiga(q, p, reparto, t, v, sconto);
}

// The payment with the caller's amount, which the driver may change.
inline int32_t paga(Base& d, Currency& importo, const char* tipo, int16_t numero = 0) {
    QString t = QString::fromLatin1(tipo);
    return d.InviaTotale(importo, t, numero);
}

// A line on which the printer sends one XOFF every time the clock has moved
// (so at each round of a driver's wait on the test clock) from `daMs` to
// `aMs` milliseconds after its creation, and nothing else.
class PortaXoff : public FakeSerialControl {
public:
    PortaXoff(qint64 daMs, qint64 aMs)
        : m_inizio(Clock::now().addMSecs(daMs)), m_fine(Clock::now().addMSecs(aMs)) {}
    QByteArray Input() override {
        if (!inAttesa()) return {};
        m_ultimo = Clock::now();
        return QByteArray(1, '\x13');
    }
    int InBufferCount() const override { return inAttesa() ? 1 : 0; }

private:
    bool inAttesa() const {
        const QDateTime adesso = Clock::now();
        return adesso >= m_inizio && adesso < m_fine && adesso != m_ultimo;
    }
    QDateTime m_inizio, m_fine, m_ultimo;
};

// An Olivetti driver of the GES frame against the simulated printer on a
// pseudo-terminal pair; the port raises receive events from `soglia`.
template <class Driver, int16_t soglia> class OlivettiFixture : public CustomDriverFixture {
protected:
    void SetUp() override {
        CustomDriverFixture::SetUp();
        if (HasFatalFailure()) return;
        gMAXTEXTLEN = 20;
    }
    void TearDown() override {
        ges.reset();
        CustomDriverFixture::TearDown();
    }
    std::unique_ptr<Driver> seriale() {
        if (!this->cavo(soglia)) return nullptr;
        ges = std::make_unique<OlivettiGesPrinterSim>(this->pty->end(1));
        EXPECT_TRUE(ges->pronto());
        auto d = std::make_unique<Driver>();
        d->setCommObj(this->linea.get());
        return d;
    }
    std::string comandi() const { return ges->comandi().join(QLatin1Char(' ')).toStdString(); }

    std::unique_ptr<OlivettiGesPrinterSim> ges;
};

} // namespace bn::test
