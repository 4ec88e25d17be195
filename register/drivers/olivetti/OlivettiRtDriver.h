#pragma once

#include "register/drivers/olivetti/OlivettiGesDriver.h"
#include "register/drivers/olivetti/OlivettiRt.h"

#include <QByteArray>
#include <QString>
#include <QStringList>
#include <cstdint>

namespace bn {

// A non-fiscal document is open on an Olivetti RT register: rows and
// payments print as text lines. One flag for both RT drivers.
extern bool gNonFiscaleInCorso;

// The Olivetti RT registers (ELA GEST 1.6 / ELA 2.5): one command engine
// and every register operation, over the link a subclass brings (serial
// line, TCP). Settings: the model's section of TILLBOX2.INI.
class OlivettiRtDriver : public OlivettiGesDriver {
public:
    ~OlivettiRtDriver() override;

    using Base::AnnullaDocumento;
    using Base::InviaAperturaPraticaReso;
    using Base::InviaAperturaScontrino;

    int32_t AnnullaDocumento(QDateTime& DataSco, int16_t& NumSco, int16_t& NumChiusura, Currency& Importo,
                             QString& LocMatricola) override;
    int32_t InviaAperturaPraticaReso(QDateTime& DataSco, int16_t& NumSco, int16_t& NumChiusura,
                                     QString& LocMatricola) override;
    int32_t InviaConferma() override;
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
    int32_t StampaDGFE(int32_t& Tipo, QDateTime& StartData, QDateTime& EndData, int32_t& StartNum,
                       int32_t& EndNum) override;
    int32_t RistampaScontrino(QDateTime& DataSco, int16_t& NumSco) override;
    int32_t InviaBarcodeEx(QString& BarcodeType, int16_t& BarcodeHeigth, bool& BarcodeInChiaro,
                           QString& Barcode) override;

    int32_t LeggiUltimoDocumento(UltimoDocumento& Documento) override;
    int32_t RispostaRT(bool& Rt) override;

    // The register answers "1064" with 1 and "5300" with state 4; the
    // serial number is read again on the way.
    bool IsRT();

    // One command: `numeroCampi` fields go out even when empty. Results 0,
    // 1, 2, 10, 30, 60; the answer fields stay readable until the next
    // command.
    int32_t InviaComando(const QString& comando, int numeroCampi, const QStringList& campi) override;

    const QString& matricola() const { return m_matricola; }
    int timeout() const { return m_timeout; }
    olivetti::rt::ModoChiusura modoChiusura() const { return m_modoChiusura; }
    int limiteChiusura() const { return m_limiteChiusura; }

    // However the register keeps the line busy (XOFF after XOFF), a command
    // ends after this many of its time-outs.
    static constexpr int kTimeoutPerComando = 6;

protected:
    OlivettiRtDriver(int16_t modello, bool rete);

    // The keys both links read; the serial line keeps TIMEOUT at 10 s or more.
    void leggiImpostazioni();

    // The link. `apri` returns 0, or the result that ends the command
    // before anything is sent.
    virtual int32_t apri() = 0;
    virtual std::optional<QByteArray> frame(const QString& comando, int numeroCampi,
                                            const QStringList& campi) const = 0;
    virtual void svuota() = 0;
    virtual void scrivi(const QByteArray& byte) = 0;
    // What has arrived, waiting for it as the link does.
    virtual QByteArray ricevi() = 0;
    // The pause while nothing has arrived.
    virtual void pausa() = 0;
    // The wait for the rest of an answer that has begun.
    virtual void attendiSeguito() {}
    // Characters after the answer's payload (check and ETX, or ETX).
    virtual int coda() const = 0;
    // The link is to be opened afresh before the next command.
    virtual void perdi() {}
    virtual QString testoFuoriSequenza() const;
    virtual int campiApertura() const { return 3; }
    virtual bool matricolaNelReso(const QString& LocMatricola) const;
    virtual bool serialeSalvaMatricola() const { return true; }
    virtual void pausaPrimaDellaChiusura() {}

    QString m_matricola = QStringLiteral("-----------");
    int m_timeout = 10;
    bool m_messaggiModali = false;
    bool m_cassettoInChiusura = false;
    olivetti::rt::ModoChiusura m_modoChiusura = olivetti::rt::LeggiEChiudi;
    // Seconds the Z closure is awaited; it is sent once.
    int m_limiteChiusura = 300;

private:
    bool m_rete;
    int32_t invia(const QString& comando, int numeroCampi, const QStringList& campi);
    int32_t scambio(const QByteArray& frame, const QString& comando, bool unInvio);
    int32_t esito(const QString& comando, const QByteArray& buffer);
    void box(const QString& testo) const;
    void LeggiUltimoScontrino();
    int32_t chiusuraZ();
    int32_t testo(const QString& riga);
};

} // namespace bn
