#pragma once

#include "register/drivers/common/DriverComune.h"

#include <QByteArray>
#include <QDateTime>
#include <QString>
#include <cstdint>

namespace bn {

// The Sweda registers driven by keyboard command lines on a serial line:
// SWEDA_MASTER (model 24), SWEDA (2), Sweda204 (21) and SWEDA5000 (11).
// One engine; what sets the classes apart is their row of the profile table
// (command prefixes, error line, settings, pauses, the closure's flow).
class SwedaDriver : public DriverComune {
public:
    enum class Classe { Master, Sweda, S204, S5000 };

    // One row of the profile table.
    struct Profilo {
        Classe classe;
        int16_t modello;
        const char* clear;          // the Clear line
        const char* meno;           // the minus line
        const char* numeri;         // prefix of number parts and of the sale line
        const char* primoSubtotale; // the first subtotal line
        const char* tasti;          // prefix of single keys (Sweda204: "K" + the mode)
        const char* erroreRiga;     // an error line begins with this
        bool codiceUnCarattere;     // the error code is the one character after it
        bool pausaPrimaDelClear;    // INTER_MSG_DELAY before the Clear that follows an error
        bool conPause;              // the timing settings and pauses exist
        bool attesaDopoChiusura;    // answers during the closure are held INTER_MSG_DELAY seconds
        const char* geModeDefault;  // default of GE_MODE
        const char* chiusura;       // the fiscal closure line
        const char* giornale;       // the VAT journal line
        const char* prefissoData;   // prefix of the date typed at the date request
    };
    static const Profilo& profilo(Classe classe);

    struct Impostazioni {
        int16_t ritardoPacchetto = 0;   // INTER_PKT_DELAY, hundredths
        int16_t ritardoMessaggio = 0;   // INTER_MSG_DELAY, hundredths (seconds in the closure hold)
        int16_t attesaRisposta = 30;    // EOT_DELAY, seconds
        bool maiuscolo = false;         // TO_UPPER
        int16_t livelloPulizia = 0;     // CLEAN_CHARS_LEVEL
        bool geMode = false;            // GE_MODE: tax code with "KXCF", else "KXFC"
        int16_t fcMode = 0;             // FC_MODE: 1 keeps the tax code for the first payment
        bool modoSconto = false;        // MODO_SCONTO: subtotal value discount in cents
        int16_t testoLibero = 1;        // FREETEXTMODE, 1 or 2
        bool spaziSottolineati = false; // SPACE2UNDERCORE
        bool subtotaleSingolo = false;  // DISABLE_DUAL_SBTL (SWEDA)
    };

    ~SwedaDriver() override;

    using Base::AnnullaDocumento;
    using Base::InviaAperturaPraticaReso;
    using Base::InviaAperturaScontrino;

    int32_t InviaAperturaScontrino(int32_t& NumeroScontrino) override;
    int32_t InviaRiga(float& Qta, Currency& Prezzo, int16_t& Reparto, QString& Descrizione,
                      Currency& ScontoValore, float& Sconto) override;
    int32_t InviaSubtotale(Currency& ScontoValore, float& Sconto) override;
    int32_t InviaTotale(Currency& Importo, QString& TotType, int16_t& TotNum) override;
    int32_t InviaCodiceFiscale(QString& CodiceFiscale) override;
    int32_t InviaTesto(QString& Testo) override;
    int32_t InviaChiusuraFiscale() override;
    int32_t InviaGiornaleIVA() override;
    int32_t InviaRapportoTotali() override;
    int32_t InviaConferma() override;
    int32_t InviaAperturaCassetto() override;
    int32_t InviaAperturaScontrinoNF(int32_t& NumeroScontrino) override;
    int32_t InviaChiusuraScontrinoNF(int32_t& NumeroScontrino) override;
    int32_t ClearDisplay() override;
    int32_t VerificaRegistratoreConnesso() override;
    void setCommObj(SerialControl* port) override;

    Classe classe() const { return m_profilo.classe; }
    const Impostazioni& impostazioni() const { return m_imp; }
    // The key-lock mode letter of Sweda204 ("X" at creation).
    const QString& modo() const { return m_modo; }

protected:
    explicit SwedaDriver(Classe classe);

private:
    // Writes one command line (CR added) after dropping what came unasked.
    void scrivi(const QString& riga);
    // Writes the line and waits for its answer.
    int32_t comando(const QString& riga);
    int32_t attendiEsito();
    int32_t inviaClear();
    int32_t inviaMeno();
    // `conPunto`: the value is an amount in units, always typed with its
    // decimal point (a whole 1 as "1. " and "00").
    int32_t inviaNumero(float valore, const char* tasto, int decimali, bool conPunto = false);
    // SWEDA5000: the number as text, without a limit of decimals or pauses.
    int32_t inviaNumeroTesto(QString testo, const char* tasto);
    int32_t inviaTasto(const QString& tasti);
    int32_t inviaRigaCinquemila(float Qta, Currency Prezzo, int16_t Reparto, const QString& Descrizione,
                                Currency& ScontoValore, float Sconto);
    int32_t inviaSubtotaleCinquemila(Currency ScontoValore, float Sconto);
    int32_t chiusura204();
    int32_t impostaModo(const QString& modo);
    int32_t rigaCodiceFiscale(const QString& codice);
    void pausa(int centesimi);
    // A line of the register log; SWEDA5000 logs only its tax-code lines.
    void nota(const QString& riga) const;
    void scartaIngresso();
    bool apriSeChiusa();
    void chiudiSeAperta(bool eraChiusa);

    const Profilo& m_profilo;
    Impostazioni m_imp;
    QByteArray m_ricevuto;
    QString m_codiceFiscale;
    QString m_modo = QStringLiteral("X");
    bool m_subtotaleInviato = false;
    bool m_ascoltoChiusura = false;
    bool m_nelClear = false;
    bool m_testEseguito = false;
    QDateTime m_creato;
};

class SWEDA_MASTER : public SwedaDriver {
public:
    SWEDA_MASTER();
};

// Declares the short voids, so the front's longer calls are not offered.
class SWEDA : public SwedaDriver {
public:
    SWEDA();
    using SwedaDriver::AnnullaDocumento;
    using SwedaDriver::InviaAperturaPraticaReso;
    int32_t AnnullaDocumento(QDateTime& DataSco, int16_t& NumSco, int16_t& NumChiusura, Currency& Importo,
                             QString& LocMatricola) override;
    int32_t InviaAperturaPraticaReso(QDateTime& DataSco, int16_t& NumSco, int16_t& NumChiusura,
                                     QString& LocMatricola) override;
};

class Sweda204 : public SwedaDriver {
public:
    Sweda204();
};

class SWEDA5000 : public SwedaDriver {
public:
    SWEDA5000();
};

// Binds models 2, 11, 21 and 24 to their drivers.
void RegistraDriverSweda();

} // namespace bn
