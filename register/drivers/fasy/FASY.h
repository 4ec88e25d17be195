#pragma once

#include "register/drivers/common/DriverComune.h"
#include "register/drivers/fasy/FasyProtocol.h"

#include <QByteArray>
#include <QMetaObject>
#include <memory>

namespace bn {

class clsLogFile;

// The FASY cash register on a serial line (model 12): every command text
// goes in a frame with a sequence character and a check, and is tried up
// to five times until the register acknowledges it (ACK, or a message of
// its own, which gets our ACK). Settings: section [FASY] (LASTDISPLAY,
// DEBUG); DEBUG "Y" keeps the traffic in FASY.LOG of the program folder.
// No RT mode, voids, returns, barcodes or journal.
// Results: 0 done; 1 a command too long for its frame (nothing sent);
// 10 refused, tries used up, or a subtotal surcharge; 40 port fault;
// 60 no answer; 300 not supported.
class FASY : public DriverComune {
public:
    FASY();
    ~FASY() override;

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
    int32_t InviaTesto(QString& Testo) override;
    int32_t InviaRapportoTotali() override;
    int32_t VerificaRegistratoreConnesso() override;
    int32_t ClearDisplay() override;

    // One command text, framed and sent; the result of the exchange.
    int32_t InviaComando(const QString& comando);

    char sequenza() const { return m_seq; }
    int pausa() const { return m_pausa; }
    const QString& errore() const { return m_errore; }

    static constexpr int kTentativi = 5;
    static constexpr int kFinestra = 5; // seconds of a try

private:
    enum Esito { Ok = 0, ProtErr = 1, Retry = 2, TimeOut = 6, HwErr = 8 };
    Esito AttendiRisposta(const QByteArray& frame);
    void OnComm();
    void scrivi(const QString& riga);

    QMetaObject::Connection m_evento;
    std::unique_ptr<clsLogFile> m_log;
    fasy::Ricezione m_ricezione;
    bool m_senzaRisposta = false;
    char m_seq = fasy::kPrimaSequenza;
    bool m_chiusura = false;
    bool m_lastDisplay = false;
    bool m_debug = false;
    int m_pausa = 1;
    QString m_errore;
};

} // namespace bn
