#pragma once

#include "register/drivers/common/DriverComune.h"

#include <QByteArray>

namespace bn {

// The DATAPROCESS fiscal printer on a serial line (model 5): framed ASCII
// commands with a sequence number and a decimal check, each acknowledged
// and answered (or refused with an error number), the answers polled.
// Fiscal and non-fiscal receipts, courtesy lines, drawer, X, VAT and Z
// reports; no RT mode, voids, journal or barcodes. Settings: section [5].
// Results: 0 done; 1 the printer's error; 10 a fiscal command inside a
// non-fiscal receipt; 60 no answer; 300 not supported (also a subtotal
// surcharge by amount); 310 a value the fixed fields cannot hold.
class DATAPROCESS : public DriverComune {
public:
    DATAPROCESS();
    ~DATAPROCESS() override;

    using Base::InviaAperturaScontrino;

    QVariant GetOrdineTotali() override;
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
    int32_t ClearDisplay() override;
    int32_t ImpostaReparti(QStringList& Righe) override;
    int32_t StampaDGFE(int32_t& Tipo, QDateTime& StartData, QDateTime& EndData, int32_t& StartNum,
                       int32_t& EndNum) override;

    // The amount of the open receipt not yet paid.
    Currency TotaleDaPagare() const { return m_totaleDaPagare; }

private:
    void InviaComando(int identificatore, const QByteArray& dati);
    int32_t RiceviRisposta();
    int32_t comando(int identificatore, const QByteArray& dati);
    bool fiscaleInNonFiscale();
    QString pulisci(const QString& testo) const;

    QByteArray m_buffer;
    int m_progressivo = 0;
    int m_comandoAtteso = 0;
    Currency m_totaleDaPagare;
    int m_rigaCortesia = 1;
    bool m_nonFiscale = false;
    bool m_disabilitaTesto = false;
    int m_modo = 0;
    int m_timeout = 10;
    int m_disabilitaAck = 0;
    int16_t m_pulizia = 9;
    bool m_testoCortesia = false;
};

} // namespace bn
