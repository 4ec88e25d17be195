#pragma once

#include "register/drivers/common/DriverComune.h"

#include <QByteArray>
#include <QMetaObject>
#include <array>

namespace bn {

// A Data Process fiscal printer on a serial line: frames as the Custom
// printers' ("000", command, data, check digits), acknowledged and answered
// as the Epson printers', received only through the port's receive event
// (the port needs a receive threshold of 1). No RT commands, no non-fiscal
// receipt. Settings: section [20] of TILLBOX2.INI. No model of the model
// table creates it.
class DATAPROCESS_100 : public DriverComune {
public:
    DATAPROCESS_100();
    ~DATAPROCESS_100() override;

    void setCommObj(SerialControl* port) override;

    int32_t AnnullaDocumento(QDateTime& DataSco, int16_t& NumSco, int16_t& NumChiusura, Currency& Importo,
                             QString& LocMatricola) override;
    int32_t InviaAperturaPraticaReso(QDateTime& DataSco, int16_t& NumSco, int16_t& NumChiusura,
                                     QString& LocMatricola) override;
    int32_t InviaCourtesy(QStringList& Righe) override;
    int32_t InviaIntestazione(QStringList& Righe) override;
    int32_t InviaChiusuraFiscale() override;
    int32_t InviaGiornaleIVA() override;
    int32_t InviaTotale(Currency& Importo, QString& TotType, int16_t& TotNum) override;
    int32_t InviaSubtotale(Currency& ScontoValore, float& Sconto) override;
    int32_t InviaRiga(float& Qta, Currency& Prezzo, int16_t& Reparto, QString& Descrizione,
                      Currency& ScontoValore, float& Sconto) override;
    int32_t InviaAperturaScontrinoNF(int32_t& NumeroScontrino) override;
    int32_t InviaChiusuraScontrinoNF(int32_t& NumeroScontrino) override;
    int32_t InviaAperturaCassetto() override;
    int32_t InviaCodiceFiscale(QString& CodiceFiscale) override;
    int32_t InviaRapportoTotali() override;
    int32_t VerificaRegistratoreConnesso() override;
    QString GetSerialNo() override;
    int32_t ImpostaReparti(QStringList& Righe) override;
    int32_t StampaDGFE(int32_t& Tipo, QDateTime& StartData, QDateTime& EndData, int32_t& StartNum,
                       int32_t& EndNum) override;
    int32_t RistampaScontrino(QDateTime& DataSco, int16_t& NumSco) override;
    int32_t InviaBarcodeEx(QString& BarcodeType, int16_t& BarcodeHeigth, bool& BarcodeInChiaro,
                           QString& Barcode) override;

    bool WaitRegistratore();

    struct Impostazioni {
        int16_t cleanLevel = 3;
        int16_t timout = 1, maxretry = 1, delayrs232 = 1, intermsgdelay = 10;
    };
    const Impostazioni& impostazioni() const { return m_imp; }

private:
    int32_t InviaComando(const QString& gruppo, const QString& comando, const QString& dati = QString());
    void OnComm();

    struct Aliquota {
        bool impostata = false;
        QString aliquota;
    };

    Impostazioni m_imp;
    QByteArray m_bufferRx;
    int32_t m_statoLink = 0;
    std::array<Aliquota, 5> m_aliquote{};
    QMetaObject::Connection m_evento;
};

} // namespace bn
