/*
 * Declares a register driver that offers receipts, returns, reports, the customer display and the
 * cash drawer through the DriverComune interface. Operations report their outcome as int32_t
 * codes, and many take their arguments by reference. One object holds the link state, the receive
 * buffer and the current non-fiscal document, so successive calls share that state and belong to
 * one printer. The settings and the non-fiscal totals can be read from outside but not changed
 * there.
 */
#pragma once

#include "register/drivers/common/DriverComune.h"
#include "register/drivers/common/RigaNonFiscale.h"

#include <QByteArray>
#include <QString>
#include <cstdint>

namespace bn {

// The Epson FP fiscal printer (FP90, FP260, FP9X) on a serial line, model
// 25: numbered frames, each acknowledged, most with a reply. No RT
// commands. Settings: section [25] of TILLBOX2.INI.
class clsEpsonFP : public DriverComune {
public:
    clsEpsonFP();
    ~clsEpsonFP() override;

    // These parameters are non-const references even where they look like plain input, so a caller
    // has to pass named variables and allow for their being changed.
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
    int32_t InviaBarcodeEx(QString& BarcodeType, int16_t& BarcodeHeigth, bool& BarcodeInChiaro,
                           QString& Barcode) override;

    // Waits for the printer's answer to the frame just sent; false when it
    // refused the frame (NAK).
    bool WaitRegistratore();

    // The initialisers give each setting a defined value before the constructor body runs, so a
    // setting that is not assigned later keeps the value seen here.
    struct Impostazioni {
        bool displayOn = false;
        int16_t cleanLevel = 3;
        int16_t apriCassetto = 0;
        int16_t timout = 1, maxretry = 1, delayrs232 = 1, intermsgdelay = 10;
        QString modello = QStringLiteral("FP90");
    };
    // Hands out the driver's own member, not a copy: the reference shows later changes and must
    // not outlive the driver.
    const Impostazioni& impostazioni() const { return m_imp; }
    // This and the two getters below read m_nf directly, so they describe the non-fiscal document
    // only; the amounts are returned as copies.
    bool modoNonFiscale() const { return m_nf.aperto; }
    Currency totaleNF() const { return m_nf.totale; }
    Currency restoNF() const { return m_nf.resto; }

private:
    // attendiRisposta defaults to true, so a command that has no reply to wait for must pass false
    // explicitly.
    int32_t InviaComando(const QString& gruppo, const QString& comando, const QString& dati,
                         bool attendiRisposta = true);
    int32_t esito();
    int32_t ScriviDisplay(const QString& riga1, const QString& riga2);
    void leggi();
    QString testoPulito(QString testo) const;
    bool fp90o9x() const;
    int32_t rigaNonFiscale(float Qta, Currency Prezzo, const QString& descrizione, Currency ScontoValore,
                           float Sconto);

    Impostazioni m_imp;
    int16_t m_progressivo = 0;
    QByteArray m_bufferRx;
    int32_t m_statoLink = 0;
    // Kept as a member because a non-fiscal document spans several calls, from its opening through
    // its rows to its closing.
    driver::DocumentoNonFiscale m_nf;
};

} // namespace bn
