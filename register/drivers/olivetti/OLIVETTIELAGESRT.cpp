#include "register/drivers/olivetti/OLIVETTIELAGESRT.h"

#include "base/RuntimeError.h"
#include "register/SerialControl.h"
#include "register/drivers/common/Attese.h"

#include <QCoreApplication>

namespace bn {

OLIVETTIELAGESRT::OLIVETTIELAGESRT() : OlivettiRtDriver(35, false) {
    leggiImpostazioni();
    m_cmd1020UnCampo = iniNumero("CMD_1020_1_FIELD", "0") == 1;
}

OLIVETTIELAGESRT::~OLIVETTIELAGESRT() = default;

SerialControl& OLIVETTIELAGESRT::porta() {
    SerialControl* p = CommObj();
    if (!p) throw RuntimeError::standard(err::ObjectNotSet);
    return *p;
}

int32_t OLIVETTIELAGESRT::apri() {
    porta();
    return rdc::Fatto;
}

std::optional<QByteArray> OLIVETTIELAGESRT::frame(const QString& comando, int numeroCampi,
                                                  const QStringList& campi) const {
    return olivetti::rt::frameSeriale(comando, numeroCampi, campi);
}

void OLIVETTIELAGESRT::svuota() {
    // What is left of an earlier exchange; a line that never falls silent
    // is left to the answer's own checks.
    for (int i = 0; i < kLettureSvuota && !porta().Input().isEmpty(); ++i) {
    }
}

void OLIVETTIELAGESRT::scrivi(const QByteArray& byte) {
    porta().Output(byte);
}

QByteArray OLIVETTIELAGESRT::ricevi() {
    SerialControl& p = porta();
    return p.InBufferCount() >= 1 ? p.Input() : QByteArray();
}

void OLIVETTIELAGESRT::attendiSeguito() {
    // The rest of an answer that has begun comes soon.
    porta().AttendiDati(driver::quantoAttesa(20));
}

void OLIVETTIELAGESRT::pausa() {
    // Up to half a second, over as soon as the register speaks.
    QCoreApplication::processEvents();
    porta().AttendiDati(driver::quantoAttesa(500));
}

} // namespace bn
