#pragma once

#include "register/drivers/rch/RCH_PRINTF.h"

namespace bn {

// The older serial RCH register "Onda" (model 22): the printf commands in a
// frame with a blank before the sequence digit, the first answer awaited
// without letting window events through. Rows go out at once (no gift row),
// the payments close the receipt, and there are no barcodes, non-fiscal
// documents, journal prints or voids by reference. Voids and refunds of RT
// documents are there; the reference of each receipt is read when
// GET_DATI_RT is 1. Settings: section [22] of TILLBOX2.INI.
class RCH_ONDA : public RCH_PRINTF {
public:
    RCH_ONDA();
    ~RCH_ONDA() override;

    using RCH_PRINTF::AnnullaDocumento;
    using RCH_PRINTF::InviaAperturaPraticaReso;
    using RCH_PRINTF::InviaAperturaScontrino;

    int32_t AnnullaDocumento(QDateTime& DataSco, int16_t& NumSco, int16_t& NumChiusura, Currency& Importo,
                             QString& LocMatricola) override;
    int32_t InviaAperturaPraticaReso(QDateTime& DataSco, int16_t& NumSco, int16_t& NumChiusura,
                                     QString& LocMatricola) override;
    int32_t InviaTotale(Currency& Importo, QString& TotType, int16_t& TotNum) override;
    int32_t InviaSubtotale(Currency& ScontoValore, float& Sconto) override;
    int32_t InviaRiga(float& Qta, Currency& Prezzo, int16_t& Reparto, QString& Descrizione,
                      Currency& ScontoValore, float& Sconto) override;
    int32_t InviaAperturaScontrino(int32_t& NumeroScontrino) override;
    int32_t InviaChiusuraScontrino(int32_t& NumeroScontrino) override;
    int32_t InviaAperturaScontrinoNF(int32_t& NumeroScontrino) override;
    int32_t InviaChiusuraScontrinoNF(int32_t& NumeroScontrino) override;
    int32_t InviaAperturaCassetto() override;
    int32_t InviaCodiceFiscale(QString& CodiceFiscale) override;
    int32_t InviaTesto(QString& Testo) override;
    int32_t InviaChiusuraFiscale() override;
    QString GetSerialNo() override;
    int32_t StampaDGFE(int32_t& Tipo, QDateTime& StartData, QDateTime& EndData, int32_t& StartNum,
                       int32_t& EndNum) override;
    int32_t RistampaScontrino(QDateTime& DataSco, int16_t& NumSco) override;
    int32_t InviaBarcodeEx(QString& BarcodeType, int16_t& BarcodeHeigth, bool& BarcodeInChiaro,
                           QString& Barcode) override;

    // What the model lacks: the front answers as for a missing operation.
    int32_t AnnullaDocumento(QDateTime& DataSco, int16_t& NumSco, int16_t& NumChiusura, Currency& Importo,
                             QString& LocMatricola, QString& CodiceLotteria) override;
    int32_t InviaAperturaPraticaReso(QDateTime& DataSco, int16_t& NumSco, int16_t& NumChiusura,
                                     QString& LocMatricola, QString& CodiceLotteria) override;
    int32_t InviaAperturaScontrino(int32_t& NumeroScontrino, QString& CodiceLotteria) override;
    QVariant AnnullaDocumentoSpeciale(QDateTime& DataSco, QString& Valore, QString& CodiceLotteria) override;
    QVariant InviaAperturaPraticaResoSpeciale(QDateTime& DataSco, QString& Valore,
                                              QString& CodiceLotteria) override;
    int32_t InviaRigaOmaggio() override;
    int32_t ScontoPagare(Currency& Importo) override;
    int32_t StornoAcconto(Currency& Importo) override;
    int32_t BuonoMonouso(Currency& Importo) override;
    int32_t InviaBarcode(QString& Barcode) override;

    // The reference of each receipt is read after its payments.
    bool getDatiRt() const { return m_getDatiRt; }

protected:
    QByteArray inquadra(const QString& dati, int sequenza) const override;
    bool eventiPrimaRisposta() const override { return false; }

private:
    bool m_subtotaleDaInviare = false;
    bool m_getDatiRt = false;
};

} // namespace bn
