#pragma once

#include "register/Base.h"
#include "register/drivers/demo/TotaliDemo.h"

#include <QStringList>
#include <vector>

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
    struct Pagamento {
        QString tipo;
        int16_t numero = 0;
        Currency importo;
    };

    void apri(const QString& titolo, bool fiscale = false);
    // The total of the receipt, once, before its payments.
    void totale();
    // Prints the lines as one job; 0 done, 1 when the printer failed.
    int32_t stampa(const QStringList& righe);

    QStringList m_righe;
    QStringList m_ultimo;
    int32_t m_numeroAperto = 0;
    Currency m_totale;
    bool m_totaleStampato = false;
    // The open receipt's rows (department and amount, net of the subtotal
    // discounts shared among them) and payments: the day totals take them
    // when the receipt is printed, a non-fiscal document never.
    bool m_fiscale = true;
    totali_demo::RigheAperte m_righeAperte;
    std::vector<Pagamento> m_pagamenti;
    Currency m_pagato; // as taken, what was still due at most for a payment of 0
};

} // namespace bn
