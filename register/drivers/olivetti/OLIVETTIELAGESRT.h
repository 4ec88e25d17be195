#pragma once

#include "register/drivers/olivetti/OlivettiRtDriver.h"

namespace bn {

// The Olivetti RT register on a serial line (model 35): the port lent by
// the front, polled; frames with the four-digit check; TIMEOUT at least
// 10 s. Settings: section [35] of TILLBOX2.INI.
class OLIVETTIELAGESRT : public OlivettiRtDriver {
public:
    OLIVETTIELAGESRT();
    ~OLIVETTIELAGESRT() override;

    bool cmd1020UnCampo() const { return m_cmd1020UnCampo; }

    // Reads of the stale input before a command, at most.
    static constexpr int kLettureSvuota = 64;

protected:
    int32_t apri() override;
    std::optional<QByteArray> frame(const QString& comando, int numeroCampi,
                                    const QStringList& campi) const override;
    void svuota() override;
    void scrivi(const QByteArray& byte) override;
    QByteArray ricevi() override;
    void pausa() override;
    void attendiSeguito() override;
    int coda() const override { return 5; }
    int campiApertura() const override { return m_cmd1020UnCampo ? 1 : 3; }

private:
    SerialControl& porta();
    bool m_cmd1020UnCampo = false;
};

} // namespace bn
