#pragma once

#include "register/Base.h"
#include "register/drivers/demo/TotaliDemo.h"

#include <QList>
#include <QString>
#include <QStringList>

namespace bn {

// The simulated register (model 0): prints what it receives on the
// simulated receipt window, keeps the day totals of section DEMO and
// answers every operation with 0, but the void of a receipt it cannot take
// off its day. Creating it sets gModoRT from IN_RT_MODE
// of [CONFIG] in TILLBOX2.INI (default "1") and tells the operator the
// mode. It offers every template operation, the long forms and the optional
// operations, but not InviaBarcode.
class DEMO : public Base {
public:
    // One operation received, with its arguments as text (numbers with "."
    // decimals, dates yyyy-mm-dd or yyyy-mm-dd hh:nn:ss, lists in brackets).
    struct Ricevuta {
        QString operazione;
        QStringList argomenti;
        QString testo() const; // "InviaRiga(2, 1.5, 3, PANE, 0, -10)"
    };

    DEMO();
    ~DEMO() override;

    const QList<Ricevuta>& Ricevute() const { return m_ricevute; }
    QStringList RicevuteTesto() const;
    void AzzeraRicevute() { m_ricevute.clear(); }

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
    // The day's closure and last receipt, as the day totals keep them (no total).
    int32_t LeggiUltimoDocumento(UltimoDocumento& Documento) override;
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
    int32_t RistampaScontrino(QDateTime& DataSco, int16_t& NumSco) override;
    int32_t InviaBarcodeEx(QString& BarcodeType, int16_t& BarcodeHeigth, bool& BarcodeInChiaro,
                           QString& Barcode) override;

    int32_t AnnullaDocumento(QDateTime& DataSco, int16_t& NumSco, int16_t& NumChiusura, Currency& Importo,
                             QString& LocMatricola, QString& CodiceLotteria) override;
    int32_t InviaAperturaPraticaReso(QDateTime& DataSco, int16_t& NumSco, int16_t& NumChiusura,
                                     QString& LocMatricola, QString& CodiceLotteria) override;
    int32_t InviaAperturaScontrino(int32_t& NumeroScontrino, QString& CodiceLotteria) override;
    QVariant AnnullaDocumentoSpeciale(QDateTime& DataSco, QString& Valore, QString& CodiceLotteria) override;
    QVariant InviaAperturaPraticaResoSpeciale(QDateTime& DataSco, QString& Valore,
                                              QString& CodiceLotteria) override;
    int32_t InviaRigaOmaggio() override;
    int32_t ScontoPagare(Currency& Importo) override;
    int32_t StornoAcconto(Currency& Importo) override;
    int32_t BuonoMonouso(Currency& Importo) override;

private:
    void ricevi(const QString& operazione, const QStringList& argomenti);
    void stampa(const QString& riga, bool grassetto = false);
    void apri(bool fiscale, int32_t numero, const QString& lotteria);
    // What the day totals take of the open document.
    void conta(int16_t reparto, Currency importo);
    void conta(const QString& tipo, int16_t numero, Currency importo);
    // The void of a receipt of the day: off its totals; a receipt voided
    // before, or none of that number in the day, is refused.
    int32_t annulla(int16_t numero, int16_t chiusura);

    QList<Ricevuta> m_ricevute;
    int32_t m_numeroAperto = 0;
    Currency m_totale;
    Currency m_pagato; // payments of the open receipt, as tendered
    Currency m_ultimaRiga;
    bool m_reso = false;   // the open document is a refund
    bool m_fiscale = true; // and a fiscal one
    // The rows of the open document: department and amount, net of the
    // subtotal discounts shared among them.
    totali_demo::RigheAperte m_righe;
    // What the open document adds to the day, kept with the receipt so that
    // its void takes it off again.
    totali_demo::Apporti m_apporti;
    int16_t m_ultimoReparto = 0;
};

} // namespace bn
