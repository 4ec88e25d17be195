#pragma once

#include "register/Base.h"

#include <QStringList>

namespace bn {

// The plain printer as a register (model 999): each document is laid out as
// lines of text and printed as one job when it closes; the closures and
// reports print the day totals it shares with the simulated register.
// Section [999] of TILLBOX2.INI, key PRINTER: the printer's name (empty: the
// default printer), or a file name ending in ".pdf" to print into that PDF
// file (a relative name is in the program folder). It offers the template
// operations but AnnullaDocumento and InviaAperturaPraticaReso, only the
// short form of InviaAperturaScontrino, and none of the optional ones.
class LINEPRINTER : public Base {
public:
    static constexpr int kLarghezza = 40;

    LINEPRINTER();
    ~LINEPRINTER() override;

    // The lines of the last document printed.
    const QStringList& UltimoDocumento() const { return m_ultimo; }

    int32_t AnnullaDocumento(QDateTime& DataSco, int16_t& NumSco, int16_t& NumChiusura, Currency& Importo,
                             QString& LocMatricola) override;
    int32_t InviaAperturaPraticaReso(QDateTime& DataSco, int16_t& NumSco, int16_t& NumChiusura,
                                     QString& LocMatricola) override;
    int32_t InviaIntestazione(QStringList& Righe) override;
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
    int32_t InviaCodiceFiscale(QString& CodiceFiscale) override;
    int32_t InviaTesto(QString& Testo) override;
    int32_t InviaRapportoTotali() override;

    // The line "caption ... amount", the amount on the right of the line.
    static QString rigaImporto(const QString& didascalia, Currency importo);

private:
    void apri(const QString& titolo);
    // The total of the receipt, once, before its payments.
    void totale();
    // Prints the lines as one job; 0 done, 1 when the printer failed.
    int32_t stampa(const QStringList& righe);

    QStringList m_righe;
    QStringList m_ultimo;
    int32_t m_numeroAperto = 0;
    Currency m_totale;
    bool m_totaleStampato = false;
};

} // namespace bn
