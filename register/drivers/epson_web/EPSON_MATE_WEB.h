#pragma once

#include "register/drivers/common/DriverComune.h"
#include "register/drivers/common/SocketLink.h"

#include <QString>
#include <cstdint>

namespace bn {

// The Epson RT printer through its own web service (model 30): one HTTP
// POST with a SOAP body a request, on a fresh connection to
// gIPRDC:gPortIPRDC. A receipt is collected as one document and sent at
// its closing. Settings: section [30] of TILLBOX2.INI.
class EPSON_MATE_WEB : public DriverComune {
public:
    EPSON_MATE_WEB();
    ~EPSON_MATE_WEB() override;

    using Base::AnnullaDocumento;
    using Base::InviaAperturaPraticaReso;
    using Base::InviaAperturaScontrino;

    // The port the creation probe connects to (80; tests move it).
    static int32_t& portaSonda();

    int32_t AnnullaDocumento(QDateTime& DataSco, int16_t& NumSco, int16_t& NumChiusura, Currency& Importo,
                             QString& LocMatricola) override;
    int32_t AnnullaDocumento(QDateTime& DataSco, int16_t& NumSco, int16_t& NumChiusura, Currency& Importo,
                             QString& LocMatricola, QString& CodiceLotteria) override;
    int32_t InviaAperturaPraticaReso(QDateTime& DataSco, int16_t& NumSco, int16_t& NumChiusura,
                                     QString& LocMatricola) override;
    int32_t InviaAperturaPraticaReso(QDateTime& DataSco, int16_t& NumSco, int16_t& NumChiusura,
                                     QString& LocMatricola, QString& CodiceLotteria) override;
    int32_t Display(QString& M1, QString& M2, int16_t& D) override;
    int32_t InviaChiusuraFiscale() override;
    int32_t InviaGiornaleIVA() override;
    int32_t InviaTotale(Currency& Importo, QString& TotType, int16_t& TotNum) override;
    int32_t InviaSubtotale(Currency& ScontoValore, float& Sconto) override;
    int32_t InviaRiga(float& Qta, Currency& Prezzo, int16_t& Reparto, QString& Descrizione,
                      Currency& ScontoValore, float& Sconto) override;
    int32_t InviaAperturaScontrino(int32_t& NumeroScontrino) override;
    int32_t InviaAperturaScontrino(int32_t& NumeroScontrino, QString& CodiceLotteria) override;
    int32_t InviaChiusuraScontrino(int32_t& NumeroScontrino) override;
    int32_t InviaAperturaScontrinoNF(int32_t& NumeroScontrino) override;
    int32_t InviaChiusuraScontrinoNF(int32_t& NumeroScontrino) override;
    int32_t InviaAperturaCassetto() override;
    int32_t InviaCodiceFiscale(QString& CodiceFiscale) override;
    int32_t InviaTesto(QString& Testo) override;
    int32_t InviaRapportoTotali() override;
    int32_t VerificaRegistratoreConnesso() override;
    QString GetSerialNo() override;
    int32_t ClearDisplay() override;
    int32_t RistampaScontrino(QDateTime& DataSco, int16_t& NumSco) override;
    int32_t InviaBarcodeEx(QString& BarcodeType, int16_t& BarcodeHeigth, bool& BarcodeInChiaro,
                           QString& Barcode) override;
    QVariant AnnullaDocumentoSpeciale(QDateTime& DataSco, QString& Valore, QString& CodiceLotteria) override;
    QVariant InviaAperturaPraticaResoSpeciale(QDateTime& DataSco, QString& Valore,
                                              QString& CodiceLotteria) override;
    int32_t InviaRigaOmaggio() override;
    int32_t ScontoPagare(Currency& Importo) override;
    int32_t StornoAcconto(Currency& Importo) override;
    int32_t BuonoMonouso(Currency& Importo) override;

    bool IsRT();

    // One request and its reply: 0, 1, 60, or 200 while another is in progress.
    int32_t InviaComando(const QString& Comando);

    // What a test may look at.
    int32_t stato() const { return mStato; }
    const QString& documento() const { return mDocumento; }
    const QString& risposta() const { return mRisposta; }
    const QString& matricola() const { return mMatricola; }
    const QString& tipoRT() const { return mTipoRT; }
    Currency totale() const { return mTotale; }
    Currency ultimoImporto() const { return mUltimoImporto; }
    bool documentoAperto() const { return mDocumentoAperto; }
    struct Impostazioni {
        bool displayOn = false;
        int16_t livelloPulizia = 0, lunghezzaTesto = 0, timeout = 0;
        bool usaComandiCF = false;
    };
    const Impostazioni& impostazioni() const { return m_imp; }

    // A reply longer than this is refused.
    static constexpr int kRispostaMassima = 1 << 20;

private:
    void leggiImpostazioni();
    void LeggiRisposta();
    QString ValoreTag(const QString& tag, const QString& predefinito) const;
    void matricolaPrima();
    // A command sent at once; the driver is ready again after it.
    int32_t inviaSubito(const QString& comando);
    // A command element added to the open document.
    void aggiungi(const QString& elemento) { mDocumento += elemento; }
    int32_t rigaNonFiscale(float Qta, Currency Prezzo, int16_t Reparto, const QString& R,
                           Currency ScontoValore, float Sconto);
    int32_t speciale(const char* tipo, Currency importo);

    driver::SocketLink mSocket;
    int32_t mStato = 2;
    QByteArray mBufferRicezione;
    QString mRisposta;
    bool mSuccesso = false;
    Impostazioni m_imp;
    QString mMatricola, mTipoRT;

    QString mDocumento;
    bool mDocumentoAperto = false, mFiscale = false, mReso = false, mTotaleSimulato = false;
    Currency mTotale, mUltimoImporto;
    QString mCodiceLotteria;
    int16_t mUltimoReparto = 0;
};

} // namespace bn
