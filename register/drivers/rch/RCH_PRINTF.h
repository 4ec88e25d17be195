#pragma once

#include "register/drivers/common/DriverComune.h"

#include <QByteArray>
#include <QList>
#include <QString>
#include <cstdint>

namespace bn {

// The RCH printer speaking the printf command protocol on a serial line
// (model 34). Every operation builds command texts and hands each to
// InviaComando, the one routine that talks to the printer. A sale row is
// held back and goes out just before the next thing added to the receipt,
// so a gift row can take its place. Settings: section [34] of TILLBOX2.INI.
class RCH_PRINTF : public DriverComune {
public:
    RCH_PRINTF();
    ~RCH_PRINTF() override;

    using Base::InviaAperturaScontrino;

    int32_t AnnullaDocumento(QDateTime& DataSco, int16_t& NumSco, int16_t& NumChiusura, Currency& Importo,
                             QString& LocMatricola) override;
    int32_t AnnullaDocumento(QDateTime& DataSco, int16_t& NumSco, int16_t& NumChiusura, Currency& Importo,
                             QString& LocMatricola, QString& CodiceLotteria) override;
    int32_t InviaAperturaPraticaReso(QDateTime& DataSco, int16_t& NumSco, int16_t& NumChiusura,
                                     QString& LocMatricola) override;
    int32_t InviaAperturaPraticaReso(QDateTime& DataSco, int16_t& NumSco, int16_t& NumChiusura,
                                     QString& LocMatricola, QString& CodiceLotteria) override;
    QVariant AnnullaDocumentoSpeciale(QDateTime& DataSco, QString& Valore, QString& CodiceLotteria) override;
    QVariant InviaAperturaPraticaResoSpeciale(QDateTime& DataSco, QString& Valore,
                                              QString& CodiceLotteria) override;
    int32_t InviaConferma() override;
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
    int32_t InviaBarcode(QString& Barcode) override;
    int32_t InviaBarcodeEx(QString& BarcodeType, int16_t& BarcodeHeigth, bool& BarcodeInChiaro,
                           QString& Barcode) override;
    int32_t InviaRigaOmaggio() override;
    int32_t ScontoPagare(Currency& Importo) override;
    int32_t StornoAcconto(Currency& Importo) override;
    int32_t BuonoMonouso(Currency& Importo) override;

    int32_t InviaCourtesy(QStringList& Righe) override;
    int32_t InviaIntestazione(QStringList& Righe) override;
    int32_t InviaChiusuraFiscale() override;
    int32_t InviaGiornaleIVA() override;
    int32_t InviaRapportoTotali() override;
    int32_t VerificaRegistratoreConnesso() override;
    QString GetSerialNo() override;
    int32_t ClearDisplay() override;
    int32_t ImpostaReparti(QStringList& Righe) override;
    int32_t StampaDGFE(int32_t& Tipo, QDateTime& StartData, QDateTime& EndData, int32_t& StartNum,
                       int32_t& EndNum) override;
    int32_t RistampaScontrino(QDateTime& DataSco, int16_t& NumSco) override;
    // Asks the printer whether it works as an RT.
    bool IsRT();

    // The closure bookkeeping file of RT mode, in the data folder.
    static QString fileUltimaChiusura();

    // What a caller (and a test) may look at.
    const QString& matricola() const { return m_matricola; }
    const QString& ultimaRisposta() const { return m_ultimaRisposta; }
    const QString& codiceFiscale() const { return m_codiceFiscale; }
    int16_t sequenza() const { return m_sequenza; }
    bool rigaInSospeso() const { return !m_rigaPendente.isEmpty(); }

    struct Impostazioni {
        int16_t interPktDelay = 2; // tenths waited before a resending
        int16_t interMsgDelay = 2;
        int16_t timeOut = 20; // seconds of one command, resendings and reply included
        int16_t cleanLevel = 9;
        bool toUpper = true;
        int16_t extendTotal = 9; // highest payment total of the printer
    };
    const Impostazioni& impostazioni() const { return m_imp; }

    // A NAK is answered by sending the frame again, this many times at most.
    static constexpr int kReinvii = 4;

protected:
    explicit RCH_PRINTF(int16_t modello);
    // The model's section, with TIME_OUT and MAXTEXTLEN from `sezioneTempi`;
    // then the payment map.
    void leggiImpostazioni(const QString& sezioneTempi, const char* timeOut, const char* larghezza,
                           const QString& mappa = kMappaTotali);
    static const QString kMappaTotali;

    // Prefix "=" command, "<" read-out, ">" programming. 0 done (a read-out's
    // answer in ultimaRisposta), 1 failed, 30 paper end, 60 no reply in time.
    int32_t InviaComando(const QString& prefisso, const QString& comando);
    // The key-position command of a mode name; 0 without sending for an unknown one.
    int32_t ImpostaChiave(const QString& modo);
    // A text fit for a "(...)" field, cut to the model's text width.
    QString PreparaTesto(const QString& testo) const;

    // The line under InviaComando. A subclass brings another transport.
    virtual void scrivi(const QByteArray& byte);
    virtual QByteArray leggi(); // what waits, "" when nothing
    // Waits up to `ms` for bytes, letting window events run when asked.
    virtual void attendi(int ms, bool eventi);
    // Before a command: 0 when the line is there, else the command's result.
    virtual int32_t preparaLinea() { return 0; }
    virtual QString nomeLinea() const { return QStringLiteral("rs232"); }
    // Hundredths waited before sending a frame again after a NAK.
    virtual double pausaDopoNak() const { return m_imp.interPktDelay * 10.0; }
    // Each reply wait has a window of its own, not the command's.
    virtual bool finestraPerAttesa() const { return false; }
    // The frame of a command on this model.
    virtual QByteArray inquadra(const QString& dati, int sequenza) const;
    // The wait for the first answer lets window events through.
    virtual bool eventiPrimaRisposta() const { return true; }
    int32_t InviaSconto(Currency ScontoValore, float Sconto);

    // What the network model does otherwise.
    virtual bool chiaveAllApertura() const { return true; }
    virtual QStringView codiceBuoni() const { return u"TR"; }
    virtual QString testoOmaggio() const { return m_descrizioneUltimaRiga; }

    Impostazioni m_imp;
    QString m_matricola;
    QString m_ultimaRisposta;

private:
    // The wait for the end of a reply frame: ETX seen and acknowledged.
    bool attendiFine(float& inizio);
    // Sends the held row and its discount; the outcome is that of the
    // record that sends it.
    int32_t InviaRigaPendente();
    int32_t rigaSpeciale(const QString& coda);
    void inviaBarcodeInCoda();
    int32_t programma(const QString& testa, const QStringList& Righe, int righe, bool vuote);
    int32_t annulloSpeciale(const QString& comando, const QString& Valore, int32_t rifiutato);

    struct CodiceABarre {
        QString Tipo, Codice;
    };

    int32_t m_stato = 0;
    int16_t m_sequenza = 0;
    QByteArray m_ultimoPacchetto;
    QByteArray m_inBuffer;
    int16_t m_tentativi = 0;

    QString m_rigaPendente;
    Currency m_scontoValorePendente;
    float m_scontoPendente = 0;
    bool m_subtotaleDaInviare = false;
    Currency m_importoUltimaRiga;
    int32_t m_repartoUltimaRiga = 0;

protected:
    QString m_descrizioneUltimaRiga;

    QString m_codiceFiscale;

private:
    bool m_resoSenzaImporto = false;
    QList<CodiceABarre> m_codiciABarre;
};

} // namespace bn
