#pragma once

#include "register/drivers/fasyeko/FASY_EKO.h"

namespace bn {

// The ER400 SMART register (model 7, "WINCOR-NIXDORF (SID)") on the
// polled protocol of FASY EKO, with its differences: "*SZi" opens a
// receipt, the tax code goes as a fiscal field (or, with EMULATE_CF, as
// four text lines before the next payment), text lines are cleaned at
// CLEAN_CHARS_LEVEL and end with "~", descriptions follow the text width,
// percentages are whole numbers, the reports have no pauses (it reads no
// FISC_CLOSE_DELAY), and the
// connection test only waits for the register's own status message. No
// non-fiscal receipts.
class ER400SMART : public FASY_EKO {
public:
    ER400SMART();

    using Base::InviaAperturaScontrino;

    int32_t Display(QString& M1, QString& M2, int16_t& D) override;
    int32_t InviaTotale(Currency& Importo, QString& TotType, int16_t& TotNum) override;
    int32_t InviaSubtotale(Currency& ScontoValore, float& Sconto) override;
    int32_t InviaRiga(float& Qta, Currency& Prezzo, int16_t& Reparto, QString& Descrizione,
                      Currency& ScontoValore, float& Sconto) override;
    int32_t InviaAperturaScontrino(int32_t& NumeroScontrino) override;
    int32_t InviaAperturaScontrinoNF(int32_t& NumeroScontrino) override;
    int32_t InviaChiusuraScontrinoNF(int32_t& NumeroScontrino) override;
    int32_t InviaCodiceFiscale(QString& CodiceFiscale) override;
    int32_t InviaTesto(QString& Testo) override;
    int32_t VerificaRegistratoreConnesso() override;

private:
    void analizza() override;
    void logFrame(const QByteArray& frame) override;

    bool m_emulaCF = false;
    int16_t m_livelloPulizia = 9;
};

} // namespace bn
