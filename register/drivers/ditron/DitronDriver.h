#pragma once

#include "register/drivers/common/DriverComune.h"
#include "register/drivers/ditron/DitronComandi.h"

#include <QByteArray>
#include <QString>
#include <cstdint>

namespace bn {

// The Ditron registers on a serial line, driven by emulating their
// keyboard inside the framed link: DITRON (model 1), DITRON_ECO (10),
// DITRON_2014 (29) and DITRON_CASIO (17). One driver with the variant of
// each model; the settings come from the model's section of TILLBOX2.INI.
class DitronDriver : public DriverComune {
public:
    enum class Variante { Ditron, Eco, D2014, Casio };
    ~DitronDriver() override;

    using Base::InviaAperturaScontrino;

    int32_t InviaRiga(float& Qta, Currency& Prezzo, int16_t& Reparto, QString& Descrizione,
                      Currency& ScontoValore, float& Sconto) override;
    int32_t InviaAperturaScontrino(int32_t& NumeroScontrino) override;
    int32_t InviaChiusuraScontrino(int32_t& NumeroScontrino) override;
    int32_t InviaAperturaScontrinoNF(int32_t& NumeroScontrino) override;
    int32_t InviaChiusuraScontrinoNF(int32_t& NumeroScontrino) override;
    int32_t InviaTotale(Currency& Importo, QString& TotType, int16_t& TotNum) override;
    int32_t InviaSubtotale(Currency& ScontoValore, float& Sconto) override;
    int32_t InviaCodiceFiscale(QString& CodiceFiscale) override;
    int32_t InviaTesto(QString& Testo) override;
    int32_t InviaChiusuraFiscale() override;
    int32_t InviaGiornaleIVA() override;
    int32_t InviaRapportoTotali() override;
    int32_t InviaAperturaCassetto() override;
    int32_t VerificaRegistratoreConnesso() override;
    QString GetSerialNo() override;
    void setCommObj(SerialControl* port) override;

    // What a caller (and a test) may look at.
    Variante variante() const { return m_variante; }
    Currency totaleScontrino() const { return m_totale; }
    const QByteArray& ultimoFrame() const { return m_ultimoFrame; }
    int sequenza() const { return m_sequenza; }

    struct Impostazioni {
        int16_t livelloChiusura = 0;          // ZREPORTLEVEL
        int16_t livelloLettura = 3;           // XREPORTLEVEL, model 17
        int16_t ritardo = 0;                  // COMMANDDELAY (1) or INTER_MSG_DELAY (10, 29), hundredths
        bool ackAnnidatoDisabilitato = false; // DISABLENESTEDACK, model 1
        bool usaEnq = true;                   // USEENQ, model 1
        bool ignoraErrori = false;            // IGNOREERR, model 1
        bool modoRed = true;                  // REDMODE, models 10 and 29
        int16_t livelloPulizia = 0;           // CLEAN_CHARS_LEVEL, models 10 and 29
        bool maiuscolo = false;               // TO_UPPER, models 10 and 29
    };
    const Impostazioni& impostazioni() const { return m_imp; }

    // Result of a text longer than its length byte or a department without a key.
    static constexpr int32_t kNonValido = 310;
    // Seconds the register has to answer a frame.
    static constexpr float kAttesaRisposta = 10.0f;

protected:
    DitronDriver(int16_t modello, Variante variante);

private:
    // One command: framed, written, answered. 0 answered, 1 the register
    // reported an error, 10 refused (model 17), 40 error reply or BEL
    // (model 17), 60 no answer.
    int32_t comando(const QByteArray& testo);
    int32_t scambioEventi(const QByteArray& frame);
    int32_t scambioPolling(const QByteArray& frame);
    // Handles what the port holds; true when a reply frame was among it.
    bool ricevi(int32_t& esito);
    // The error event of the front.
    static void errore(const QString& testo);
    void pausa();
    ditron::Classe classe() const;
    bool casio() const { return m_variante == Variante::Casio; }
    // The text cut to the width (models 10 and 29: cleaned first, also in
    // the caller's variable), as it will be printed.
    QString testoStampa(QString& testo) const;

    Variante m_variante;
    Impostazioni m_imp;
    int m_sequenza = 0;
    QByteArray m_ultimoFrame;
    QByteArray m_buffer;
    QString m_matricola;
    Currency m_totale;
};

class DITRON : public DitronDriver {
public:
    DITRON();
};

class DITRON_ECO : public DitronDriver {
public:
    DITRON_ECO();
};

class DITRON_2014 : public DitronDriver {
public:
    DITRON_2014();
};

class DITRON_CASIO : public DitronDriver {
public:
    DITRON_CASIO();
};

// Binds models 1, 10, 17 and 29 to their drivers.
void RegistraDriverDitron();

} // namespace bn
