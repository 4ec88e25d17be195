#pragma once

#include "register/drivers/common/DriverComune.h"

#include <QByteArray>
#include <QMetaObject>
#include <optional>

namespace bn {

// The FASY EKO register on a serial line (model 14), on the polled
// protocol: for each command the driver writes ENQ and the receive handler
// answers the register's next poll frame with the command's frame. Every
// poll is answered, with the empty frame when nothing waits. No RT mode.
// A command that prints is done only when the register's next status
// message, asked for with an empty frame, says it is ready ("R").
// Results: 0 done; 1 refused before sending (a text too long for the
// frame), refused by the register (status "E"), left for paper out ("P"),
// a frame the register never took, or a register that never got ready;
// 2 no poll frame within 15 seconds (the command is dropped, never sent
// later); 300 not supported.
class FASY_EKO : public DriverComune {
public:
    FASY_EKO();
    ~FASY_EKO() override;

    using Base::InviaAperturaScontrino;

    void setCommObj(SerialControl* port) override;
    int32_t Display(QString& M1, QString& M2, int16_t& D) override;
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
    int32_t InviaCodiceFiscale(QString& CodiceFiscale) override;
    int32_t InviaTesto(QString& Testo) override;
    int32_t InviaRapportoTotali() override;
    int32_t VerificaRegistratoreConnesso() override;

    // Seconds the driver waits for a poll frame, and for the status "R"
    // after a closure or report before it gives up.
    static constexpr float kAttesaPoll = 15.0f;
    static constexpr float kAttesaPronto = 120.0f;
    // The outcome of a frame the register did not take: the status message
    // after it still showed the number that frame answered.
    static constexpr char kNonPreso = '\0';

protected:
    explicit FASY_EKO(int16_t modello);

    // One exchange: the text pending, ENQ (unless `enq` is false), the wait.
    int32_t invia(const QString& comando, bool enq = true);
    // A command that prints: the exchange, then its outcome as the next
    // status message tells it.
    int32_t stampa(const QString& comando);
    int32_t esitoComando();
    int32_t attendiInvio();
    // "*SZi" until the register reports "R"; `risultato` stands when it is
    // ready at once, a status request sent makes it 0.
    int32_t attendiPronto(int32_t risultato);
    // A report: "*SZj", the report command, the status loop.
    int32_t rapporto(const char* comando, int pausa);
    void pausa(int centesimi);
    // Takes what the port holds and answers a complete poll frame.
    void OnComm();
    virtual void analizza();
    void rispondi();
    virtual void logFrame(const QByteArray& frame);

    QMetaObject::Connection m_evento;
    QByteArray m_comando;
    bool m_inAttesa = false;
    char m_numMsg = 0;
    char m_stato = ' ';
    QByteArray m_buffer;
    QString m_cfPendente;
    bool m_settingScritto = false;
    // A command's frame has gone: the next status message with another
    // message number carries its outcome, kept in m_esito.
    bool m_esitoAtteso = false;
    char m_numeroComando = 0;
    std::optional<char> m_esito;

private:
    bool m_scontiDecimali = false;
    int16_t m_ritardoChiusura = 0;
};

} // namespace bn
