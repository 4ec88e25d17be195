#pragma once

#include "register/drivers/common/DriverComune.h"
#include "register/drivers/micrelec/MicrelecProtocol.h"

#include <QByteArray>
#include <QString>
#include <array>
#include <cstdint>

namespace bn {

// What the Micrelec RT drivers (serial, model 26; network, model 42)
// share: the settings, the status of the last reply, the department VAT
// table, and every register operation built on the slash-field commands.
// A subclass brings the exchange of one command (SendComando).
class MicrelecDriver : public DriverComune {
public:
    ~MicrelecDriver() override;

    using Base::AnnullaDocumento;
    using Base::InviaAperturaPraticaReso;
    using Base::InviaAperturaScontrino;

    int32_t AnnullaDocumento(QDateTime& DataSco, int16_t& NumSco, int16_t& NumChiusura, Currency& Importo,
                             QString& LocMatricola) override;
    int32_t InviaAperturaPraticaReso(QDateTime& DataSco, int16_t& NumSco, int16_t& NumChiusura,
                                     QString& LocMatricola) override;
    int32_t Display(QString& M1, QString& M2, int16_t& D) override;
    int32_t InviaVarCourtesy(QString& Riga) override;
    int32_t InviaCourtesy(QStringList& Righe) override;
    int32_t InviaIntestazione(QStringList& Righe) override;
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
    int32_t RistampaScontrino(QDateTime& DataSco, int16_t& NumSco) override;
    int32_t InviaBarcodeEx(QString& BarcodeType, int16_t& BarcodeHeigth, bool& BarcodeInChiaro,
                           QString& Barcode) override;
    int32_t InviaRigaOmaggio() override;
    int32_t ScontoPagare(Currency& Importo) override;
    int32_t StornoAcconto(Currency& Importo) override;
    int32_t BuonoMonouso(Currency& Importo) override;

    // Asks the printer whether it works as an RT and refreshes the serial number.
    bool IsRT();

    // What a caller (and a test) may look at.
    const QString& matricola() const { return m_matricola; }
    bool resoAperto() const { return m_reso; }
    const QString& codiceFiscale() const { return m_codiceFiscale; }
    Currency aliquotaReparto(int reparto) const;
    bool erroreUltimaRisposta() const { return m_errore; }
    bool cartaUltimaRisposta() const { return m_carta; }

    struct Impostazioni {
        int16_t maxRetry = 3;
        int16_t timeout = 5; // seconds of the ready wait
        int16_t cleanLevel = 2;
        int16_t delayOnBusy = 5; // hundredths
        QString mappaSingola, mappaDoppia;
    };
    const Impostazioni& impostazioni() const { return m_imp; }

    // Busy answers (1A, 0E) in a row taken before a command gives up with 200.
    static constexpr int kRitentiOccupato = 30;
    // A reply longer than this without its end is refused.
    static constexpr int kLunghezzaMassima = 4096;
    // The printer reported a paper problem and did not carry the command out.
    static constexpr int32_t kFineCarta = 30;

protected:
    explicit MicrelecDriver(int16_t modello);
    void leggiImpostazioni();

    // One command and its reply: 0, 1, 2 (no connection), 30, 60, 200.
    virtual int32_t SendComando(const QString& comando, bool attendiRisposta) = 0;
    // 0 when the printer is neither busy, in error nor out of paper.
    int16_t AttendiPronto();

    void azzeraStato();
    // Reads the decoded reply into the status, with its log lines.
    void applica(const micrelec::Risposta& r);
    QString campo(int i) const;

    // A void or refund of an own or foreign document.
    int32_t annullo(const QDateTime& DataSco, int16_t NumSco, int16_t NumChiusura,
                    const QString& LocMatricola, const QString* CodiceLotteria);
    int32_t apreReso(const QDateTime& DataSco, int16_t NumSco, int16_t NumChiusura,
                     const QString& LocMatricola, const QString* CodiceLotteria);
    // The network printer refuses foreign documents (80).
    virtual bool soloDocumentiPropri() const { return false; }
    // The network printer names its own serial number in the refund of its
    // own document.
    virtual bool matricolaNelResoProprio() const { return false; }

    Impostazioni m_imp;
    int16_t m_timeoutPronto = 5;
    bool m_occupato = false, m_errore = false, m_carta = false, m_fiscale = false;
    int m_statoDevice = 0, m_statoFiscale = 0;
    std::optional<QStringList> m_campi;

private:
    int32_t inviaSconto(Currency ScontoValore, float Sconto, bool subtotale);
    // A gift, voucher or deposit row on the last row's department.
    int32_t rigaSpeciale(const QString& testa, Currency importoRiga);
    // 310 for a department outside 1-11 or one whose VAT index the printer
    // gave outside 1-6; else 0.
    int32_t repartoValido(int reparto) const;
    void LeggiUltimoScontrino();

    struct Reparto {
        QString indice;
        Currency aliquota;
        bool valido = true;
    };
    std::array<Reparto, 11> m_reparti;
    QString m_codiceFiscale;
    QString m_matricola;
    bool m_reso = false;
    Currency m_ultimoImporto;
    int32_t m_ultimoReparto = 0;
};

} // namespace bn
