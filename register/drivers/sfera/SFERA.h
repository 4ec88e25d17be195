#pragma once

#include "register/drivers/common/DriverComune.h"

#include <QByteArray>
#include <QMetaObject>
#include <memory>

namespace bn {

class clsLogFile;

// The SFERA register on a serial line (model 8), worked by key emulation:
// rows, discounts, payments and reports go as the keys an operator would
// press, texts as printed lines. Every command is sent up to three times
// until the register acknowledges it. Its traffic goes to SFERA.LOG in the
// program folder, always. No RT mode, no non-fiscal receipts, no voids.
// Results: 0 done; 1 refused (NAK, error byte or busy on the last try, or a
// port that fails); 2 no answer; 10 value surcharge; 310 a department
// without a key.
class SFERA : public DriverComune {
public:
    SFERA();
    ~SFERA() override;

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
    QString GetSerialNo() override;

    // One command: letters "K", "!P" or "|", its data, and a fixed wait in
    // seconds (0: wait for the answer).
    int32_t InviaComando(const QByteArray& lettere, const QByteArray& dati, int attesa);

    static constexpr int kTentativi = 3;
    static constexpr float kAttesaRisposta = 5.0f;

private:
    enum class Esito { Nessuno, Ack, Nak, Errore, Occupato, Fine };
    void OnComm();
    // Reads what arrived and parses it; the outcome of a complete answer.
    Esito analizza(bool attendiDati);
    Esito attendiFine(bool attendiDati);
    void scrivi(const QString& riga);
    void dump(const QByteArray& dati, bool ricevuti);
    int32_t tasti(const QByteArray& codici) { return InviaComando("K", codici, 0); }

    QMetaObject::Connection m_evento;
    std::unique_ptr<clsLogFile> m_log;
    QByteArray m_ricevuti;
    QByteArray m_dati; // the data of an answer frame
    bool m_primaRiga = true;
    QString m_matricola;
};

} // namespace bn
