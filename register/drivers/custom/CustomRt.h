#pragma once

#include "register/drivers/common/DriverComune.h"
#include "register/drivers/common/RigaNonFiscale.h"

#include <QByteArray>
#include <QString>
#include <cstdint>

namespace bn {

// What the two Custom RT drivers (serial, model 40; network, model 27)
// share: the settings of their TILLBOX2.INI section, the answer rules of an
// exchange, and every register operation built on commands. A subclass
// brings the link (scambio) and the few points where the two differ.
class CustomRt : public DriverComune {
public:
    ~CustomRt() override;

    using Base::AnnullaDocumento;
    using Base::InviaAperturaPraticaReso;
    using Base::InviaAperturaScontrino;

    // The printer is an RT printer (asks it once, then trusts gModoRT).
    bool IsRT();

    int32_t AnnullaDocumento(QDateTime& DataSco, int16_t& NumSco, int16_t& NumChiusura, Currency& Importo,
                             QString& LocMatricola) override;
    int32_t InviaAperturaPraticaReso(QDateTime& DataSco, int16_t& NumSco, int16_t& NumChiusura,
                                     QString& LocMatricola) override;
    int32_t Display(QString& M1, QString& M2, int16_t& D) override;
    int32_t InviaVarCourtesy(QString& Riga) override;
    int32_t InviaCourtesy(QStringList& Righe) override;
    int32_t InviaIntestazione(QStringList& Righe) override;
    int32_t InviaConferma() override;
    int32_t PaperEndResume() override;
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
    int32_t ImpostaReparti(QStringList& Righe) override;
    int32_t StampaDGFE(int32_t& Tipo, QDateTime& StartData, QDateTime& EndData, int32_t& StartNum,
                       int32_t& EndNum) override;
    int32_t RistampaScontrino(QDateTime& DataSco, int16_t& NumSco) override;
    QString Query(QString& Comando) override;
    int32_t InviaBarcodeEx(QString& BarcodeType, int16_t& BarcodeHeigth, bool& BarcodeInChiaro,
                           QString& Barcode) override;
    int32_t InviaRigaOmaggio() override;
    int32_t ScontoPagare(Currency& Importo) override;
    int32_t StornoAcconto(Currency& Importo) override;
    int32_t BuonoMonouso(Currency& Importo) override;
    int32_t InviaBarcode(QString& Barcode) override;
    int32_t LeggiUltimoDocumento(UltimoDocumento& Documento) override;
    int32_t RispostaRT(bool& Rt) override;

    // The state a caller (and a test) may look at.
    const QString& matricola() const { return m_matricola; }
    bool modoNonFiscale() const { return m_nf.aperto; }
    bool praticaResoAperta() const { return m_praticaResoAperta; }
    Currency totaleNF() const { return m_nf.totale; }
    Currency restoNF() const { return m_nf.resto; }
    // The last answer, from its STX to the byte before its ETX.
    const QByteArray& bufferRx() const { return m_bufferRx; }

    // Settings of the section, as read when the driver was created.
    struct Impostazioni {
        int16_t timout = 1, maxretry = 1, delayrs232 = 1, intermsgdelay = 10;
        bool displayOn = false;
        int16_t cleanLevel = 3;
        int16_t apriCassetto = 0;
        int16_t delayTest = 0;
        bool fiscloseExtend = false;
        int16_t delayFisclose = 0; // hundredths
        int16_t generazione = 2;
        bool prefixedPayments = false;
        bool paymentsOnRefund = false;
        bool previewInAnnullasco = false;
        int16_t resoAnnulloMode = 1;
        bool noTenderOnRefund = false;
        bool descrTotali = false; // network only
        bool resync = false;      // network only
        int32_t maxReadIdleMs = 5000;
    };
    const Impostazioni& impostazioni() const { return m_imp; }

    // The status polls of a void stop after this many seconds of "not ready".
    static constexpr int kAttesaStatoMassima = 30;
    // ImpostaDataOra sends its command at most this many times.
    static constexpr int kTentativiDataOra = 5;

protected:
    explicit CustomRt(int16_t modello, OrdineTotali ordine = OrdineTotali::CreditoPrima);

    // Reads the settings; `rete` selects the network class's reading rules.
    void leggiImpostazioni(bool rete);

    // One command exchange on the link: 0 with the answer (when awaited) in
    // m_bufferRx, or the link's failure code. The answer is not judged here.
    virtual int32_t scambio(const QByteArray& frame, bool attendiRisposta) = 0;
    // 10 on the serial line, 310 over the network, for the printer's error 03.
    virtual int32_t codiceValoreNonValido() const = 0;
    // False while no connection was ever made (network): commands that
    // check an answer give 2 without sending.
    virtual bool collegamentoPronto() const { return true; }

    // Differences of the network class.
    virtual QString datiLotteria(const QString& codice) const;
    virtual bool cassettoPrimaDellaLotteria() const { return false; }
    virtual QString datiPagamento(int16_t numero, int16_t quante, Currency importo, const char* nome) const;
    // The count of meal vouchers of a "TR" payment, from the TotNum received;
    // when the printer takes the value of one voucher the amount is divided.
    virtual int16_t quantiTicket(int16_t totNumRicevuto) const;
    virtual bool ticketPerValore() const { return false; }
    virtual bool attesaPrimaDellaChiusura() const { return false; }
    // The advice for a blocked printer after a failed row, subtotal, payment or closing.
    virtual bool avvisoBloccoAttivo() const { return true; }
    // A journal line of the reprint, from the answer to its request.
    virtual QString rigaGiornale() const;
    // The payment line of a non-fiscal document: the TOTALE heading once,
    // the amount set against what is due, the change kept.
    int32_t pagamentoNonFiscale(Currency importo, const QString& etichetta);

    // The boxed customer tax code or VAT number printed before a receipt
    // closes; done at once when the receipt has none.
    int32_t stampaCodiceCliente();

    int32_t InviaComando(const QString& gruppo, const QString& comando, const QString& dati,
                         bool attendiRisposta);
    // The number of the last receipt and its total as the journal prints it
    // ("4.78", or "ERR NO_DATA"); false when the printer did not answer.
    bool ultimoScontrino(int64_t& numero, QString& totale);
    int32_t InviaComandoAtteso(const QString& gruppo, const QString& comando, const QString& dati,
                               const QString& atteso, int32_t codiceErrore);
    int32_t VerificaStato();
    int32_t ImpostaDataOra();
    int32_t ScriviDisplay(const QString& riga1, const QString& riga2);
    void AvvisoBlocco();
    void LeggiUltimoScontrino();

    // A void ('A') or refund ('R') by free reference (network class).
    int32_t documentoSpeciale(QChar tipo, const QDateTime& DataSco, const QString& Valore);

    // The start of a wait in seconds since midnight, as a Single rounded
    // down: rounded up past the present moment it would read as midnight
    // passed, and the wait would end at once.
    static float inizioAttesa();

    QString risposta(int posizione, int lunghezza) const;

    Impostazioni m_imp;
    QByteArray m_bufferRx;
    int32_t m_statoLink = 0;

    QString testoPulito(QString testo) const;

    driver::DocumentoNonFiscale m_nf;
    QString m_codiceFiscaleCliente;
    QString m_matricola;
    QString m_testoCortesia;
    bool m_praticaResoAperta = false;

private:
    int32_t valuta(const QString& gruppo, const QString& comando, const QString& dati, bool attendiRisposta,
                   bool ripetuto);
    int32_t annullaRiferimento(QChar tipo, QDateTime& DataSco, int16_t NumSco, int16_t NumChiusura,
                               const QString& LocMatricola);
    QString campoMatricola(const QString& LocMatricola) const;
    int32_t rigaNonFiscale(float Qta, Currency Prezzo, const QString& descrizione, Currency ScontoValore,
                           float Sconto);

    bool m_inDataOra = false;
};

} // namespace bn
