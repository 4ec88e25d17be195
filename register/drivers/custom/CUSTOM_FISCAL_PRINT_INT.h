#pragma once

#include "register/drivers/custom/CustomRt.h"

#include <QMetaObject>

namespace bn {

// A Custom fiscal printer without RT commands on a serial line: the frames
// and answers of the RT printer, received through the port's receive event.
// Settings: section [20] of TILLBOX2.INI. No model of the model table
// creates it; the port needs a receive threshold of 1 for its events.
class CUSTOM_FISCAL_PRINT_INT : public CustomRt {
public:
    CUSTOM_FISCAL_PRINT_INT();
    ~CUSTOM_FISCAL_PRINT_INT() override;

    using CustomRt::AnnullaDocumento;
    using CustomRt::InviaAperturaPraticaReso;
    using CustomRt::InviaAperturaScontrino;

    void setCommObj(SerialControl* port) override;

    // The printer is an RT printer; learns its serial number. Changes no mode.
    bool IsRT();
    // Waits for the link state to move (ACK, NAK, a whole answer) or TIMOUT
    // seconds; false on NAK.
    bool WaitRegistratore();

    int32_t AnnullaDocumento(QDateTime& DataSco, int16_t& NumSco, int16_t& NumChiusura, Currency& Importo,
                             QString& LocMatricola) override;
    int32_t InviaAperturaPraticaReso(QDateTime& DataSco, int16_t& NumSco, int16_t& NumChiusura,
                                     QString& LocMatricola) override;
    int32_t InviaVarCourtesy(QString& Riga) override;
    int32_t InviaChiusuraFiscale() override;
    int32_t InviaTotale(Currency& Importo, QString& TotType, int16_t& TotNum) override;
    int32_t InviaAperturaScontrino(int32_t& NumeroScontrino) override;
    int32_t InviaAperturaScontrino(int32_t& NumeroScontrino, QString& CodiceLotteria) override;
    int32_t InviaChiusuraScontrino(int32_t& NumeroScontrino) override;
    int32_t InviaAperturaScontrinoNF(int32_t& NumeroScontrino) override;
    int32_t InviaChiusuraScontrinoNF(int32_t& NumeroScontrino) override;
    int32_t InviaTesto(QString& Testo) override;
    int32_t VerificaRegistratoreConnesso() override;
    QString Query(QString& Comando) override;
    int32_t InviaRigaOmaggio() override;
    int32_t ScontoPagare(Currency& Importo) override;
    int32_t StornoAcconto(Currency& Importo) override;
    int32_t BuonoMonouso(Currency& Importo) override;

    const QString& rigaCortesia() const { return m_rigaCortesia; }

protected:
    int32_t scambio(const QByteArray& frame, bool attendiRisposta) override;
    int32_t codiceValoreNonValido() const override { return 10; }
    bool avvisoBloccoAttivo() const override { return false; }
    bool attesaPrimaDellaChiusura() const override { return true; }
    QString rigaGiornale() const override;

private:
    void leggi();
    // The port's receive event: collects the printer's characters.
    void OnComm();

    QString m_rigaCortesia;
    QMetaObject::Connection m_evento;
};

} // namespace bn
