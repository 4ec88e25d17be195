#pragma once

#include "register/drivers/common/DriverComune.h"
#include "register/drivers/compass/CompassProtocol.h"

#include <QByteArray>
#include <QDateTime>
#include <QMetaObject>

namespace bn {

// The COMPASS fiscal printer on a serial line (model 13): one framed
// command at a time, each answered with its code and a status. Rows,
// returns, the customer's tax code, payments sent all together with the
// closing, drawer, X, VAT and Z reports; no non-fiscal receipts, texts,
// voids or RT mode.
// Results: 0 done; 1 the printer's error; 10 not an answer, an answer to
// another command, or a subtotal discount; 60 no answer; 300 not supported.
class COMPASS : public DriverComune {
public:
    COMPASS();
    ~COMPASS() override;

    using Base::InviaAperturaScontrino;

    void setCommObj(SerialControl* port) override;
    int32_t InviaChiusuraFiscale() override;
    int32_t InviaGiornaleIVA() override;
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
    int32_t InviaRapportoTotali() override;
    int32_t VerificaRegistratoreConnesso() override;

    // One command, written and awaited in the given mode.
    int32_t InviaComando(const QByteArray& testo, int modo);

    const compass::Pagamenti& pagamenti() const { return m_pagamenti; }

    static constexpr int kAttesa = 15; // seconds for an answer

private:
    void OnComm();
    int32_t rapporto(const QByteArray& comando);

    QMetaObject::Connection m_evento;
    QString m_codiceFiscale;
    bool m_codiceInviato = false;
    compass::Pagamenti m_pagamenti;
    bool m_completa = false;
    QByteArray m_risposta;
    int m_modo = compass::Controllata;
    bool m_testLeggero = false;
    QDateTime m_creazione;
};

} // namespace bn
