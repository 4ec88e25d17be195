#pragma once

#include "register/drivers/common/SocketLink.h"
#include "register/drivers/custom/CustomRt.h"

namespace bn {

// The Custom RT printer over TCP (model 27), at gIPRDC:gPortIPRDC, on a
// socket of its own. Settings: section [27] of TILLBOX2.INI.
class CUSTOM_IP : public CustomRt {
public:
    CUSTOM_IP();
    ~CUSTOM_IP() override;

    using CustomRt::AnnullaDocumento;
    using CustomRt::InviaAperturaPraticaReso;

    // The port control is not used: set ignores it, get gives none.
    SerialControl* CommObj() override { return nullptr; }
    void setCommObj(SerialControl*) override {}

    int32_t AnnullaDocumento(QDateTime& DataSco, int16_t& NumSco, int16_t& NumChiusura, Currency& Importo,
                             QString& LocMatricola, QString& CodiceLotteria) override;
    int32_t InviaAperturaPraticaReso(QDateTime& DataSco, int16_t& NumSco, int16_t& NumChiusura,
                                     QString& LocMatricola, QString& CodiceLotteria) override;
    QVariant AnnullaDocumentoSpeciale(QDateTime& DataSco, QString& Valore, QString& CodiceLotteria) override;
    QVariant InviaAperturaPraticaResoSpeciale(QDateTime& DataSco, QString& Valore,
                                              QString& CodiceLotteria) override;

    // A connection has been made at least once.
    bool connesso() const { return m_connesso; }

protected:
    int32_t scambio(const QByteArray& frame, bool attendiRisposta) override;
    int32_t codiceValoreNonValido() const override { return 310; }
    bool collegamentoPronto() const override { return m_connesso; }
    QString datiLotteria(const QString& codice) const override;
    bool cassettoPrimaDellaLotteria() const override { return true; }
    QString datiPagamento(int16_t numero, int16_t quante, Currency importo, const char* nome) const override;
    int16_t quantiTicket(int16_t totNumRicevuto) const override { return totNumRicevuto; }
    bool ticketPerValore() const override { return true; }
    bool attesaPrimaDellaChiusura() const override { return true; }

private:
    bool connetti();

    driver::SocketLink m_socket;
    bool m_connesso = false;
};

} // namespace bn
