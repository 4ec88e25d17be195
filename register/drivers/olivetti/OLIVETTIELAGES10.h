#pragma once

#include "register/drivers/olivetti/OlivettiGesDriver.h"

#include <QByteArray>
#include <QString>
#include <QStringList>
#include <array>
#include <cstdint>

namespace bn {

// The Olivetti ELA GES printer on a serial line (model 16): one polled
// exchange per command (ACK/NAK, XON/XOFF, three sends), the printer's
// result code in reply field 1. Settings: section [16] of TILLBOX2.INI.
class OLIVETTIELAGES10 : public OlivettiGesDriver {
public:
    OLIVETTIELAGES10();
    ~OLIVETTIELAGES10() override;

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
    int32_t InviaChiusuraScontrino(int32_t& NumeroScontrino) override;
    int32_t InviaAperturaCassetto() override;
    int32_t InviaTesto(QString& Testo) override;
    int32_t InviaRapportoTotali() override;
    int32_t VerificaRegistratoreConnesso() override;

    // One complete exchange: `numeroCampi` fields go out even when empty.
    // Results 0, 1, 2, 10, 30, 60; the reply fields stay readable until
    // the next exchange.
    int32_t InviaComando(const QString& comando, int numeroCampi, const QStringList& campi) override;

    int timeout() const { return m_timeout; }

    // However the printer keeps the link busy (XOFF after XOFF), a command
    // ends after this many of its time-outs.
    static constexpr int kTimeoutPerComando = 6;

private:
    int32_t invia(const QString& comando, int numeroCampi, const QStringList& campi);
    int32_t scambio(const QByteArray& frame, const QString& comando);
    int32_t esito(const QString& comando, const QByteArray& buffer);
    void box(const QString& testo) const;
    // The adjustment of a row (on its amount) or of the subtotal (on the
    // running total); 0 when there is none.
    int32_t variazione(Currency base, Currency ScontoValore, float Sconto, bool subtotale);

    int m_timeout = 10;
    bool m_messaggiModali = false;
    bool m_totaleEsteso = false;
    bool m_cassettoInChiusura = false;
};

} // namespace bn
