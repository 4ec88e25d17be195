#pragma once

#include "register/drivers/common/DriverComune.h"
#include "register/drivers/rch/RchTasti.h"

#include <QByteArray>
#include <QMetaObject>
#include <QString>
#include <cstdint>

namespace bn {

// The RCH Mizar register (model 18), driven by typing its own keys over a
// serial line: a sale row goes as a row record (command "110"), everything
// else as key sequences (command "100"). Each command is one acknowledged
// and polled exchange: command frame and its ACK, poll and the register's
// status frame, ACK and the register's EOT, then the parameter frame, its
// ACK and our EOT. Not an RT register. Settings: section [18] of TILLBOX2.INI.
class RCH_MIZAR : public DriverComune {
public:
    RCH_MIZAR();
    ~RCH_MIZAR() override;

    void setCommObj(SerialControl* port) override;

    int32_t PaperEndResume() override;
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

    struct Impostazioni {
        bool autoDecimal = false; // amounts as whole cents
        bool testEcrBusy = false; // status "H" is busy while no receipt is open
        bool lockEcrKbd = false;  // the register keyboard is locked during a receipt
    };
    const Impostazioni& impostazioni() const { return m_imp; }
    bool scontrinoAperto() const { return m_scontrinoAperto; }
    int32_t stato() const { return m_stato; }

    // Waits of the exchange: for an answer, in whole seconds of the clock;
    // the short pause between frames and the long one after a busy status
    // or a closing EOT, in hundredths.
    static constexpr int kAttesaSecondi = 2;
    static constexpr double kPausaBreve = 1;
    static constexpr double kPausaLunga = 50;

protected:
    RCH_MIZAR(int16_t modello, const rch::tasti::Tastiera& tastiera, bool conLog);

    // One command: "000".."110" and its parameters, none when empty.
    // 0 done, 1 failed or another exchange running, 10 protocol error,
    // 60 no answer, 200 register busy.
    int32_t InviaComando(const QByteArray& comando, const QByteArray& parametri = {});

    // What the model does with a status "H" and a seventh "C".
    virtual bool occupatoSeH() const { return m_imp.testEcrBusy && !m_scontrinoAperto; }
    virtual int32_t esitoOccupato() const { return rdc::NonPronto; }

    const rch::tasti::Tastiera& m_tastiera;
    Impostazioni m_imp;
    bool m_tieneAperto = true; // model 4 never marks a receipt open

private:
    void OnComm();
    void traccia(const QString& riga) const;
    void tracciaDump(const QByteArray& dati, bool ricevuti = false) const;
    int32_t esci(int32_t esito, const QString& riga);
    void scartaIngresso();
    void notaOra();
    bool scaduta() const;
    // Waits up to the answer window for `pronto`, letting window events through.
    template <class F> bool attendi(F pronto);
    const QByteArray& ricevutoPulito();
    void invia(const QByteArray& byte);
    QString rettifica(Currency valore, float percento, bool riga) const;

    bool m_conLog;
    QMetaObject::Connection m_evento;
    int32_t m_stato = 0;
    int16_t m_tentativi = 0;
    int16_t m_tentativiOccupato = 0;
    QByteArray m_ricevuto;
    QByteArray m_logRicevuto;
    qint64 m_inizioAttesa = 0;
    QByteArray m_frameComando;
    QByteArray m_frameParametri;
    QByteArray m_statoEcr;
    QByteArray m_frameVerifica;
    QByteArray m_framePoll;

    bool m_subtotaleRichiesto = false;
    QString m_codiceFiscale;
    bool m_scontrinoAperto = false;
};

} // namespace bn
