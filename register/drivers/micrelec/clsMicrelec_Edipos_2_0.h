#pragma once

#include "register/drivers/micrelec/MicrelecDriver.h"

namespace bn {

// The Micrelec RT printer on a serial line (model 26): framed commands with
// check digits after an ENQ/ACK handshake, the port polled. Settings:
// section [26] of TILLBOX2.INI.
class clsMicrelec_Edipos_2_0 : public MicrelecDriver {
public:
    clsMicrelec_Edipos_2_0();
    ~clsMicrelec_Edipos_2_0() override;

    using MicrelecDriver::AnnullaDocumento;
    using MicrelecDriver::InviaAperturaPraticaReso;

    int32_t AnnullaDocumento(QDateTime& DataSco, int16_t& NumSco, int16_t& NumChiusura, Currency& Importo,
                             QString& LocMatricola, QString& CodiceLotteria) override;
    int32_t InviaAperturaPraticaReso(QDateTime& DataSco, int16_t& NumSco, int16_t& NumChiusura,
                                     QString& LocMatricola, QString& CodiceLotteria) override;
    QVariant AnnullaDocumentoSpeciale(QDateTime& DataSco, QString& Valore, QString& CodiceLotteria) override;
    QVariant InviaAperturaPraticaResoSpeciale(QDateTime& DataSco, QString& Valore,
                                              QString& CodiceLotteria) override;

protected:
    int32_t SendComando(const QString& comando, bool attendiRisposta) override;

private:
    int32_t scambio(const QString& comando, bool attendiRisposta);
};

} // namespace bn
