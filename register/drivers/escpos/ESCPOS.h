#pragma once

#include "base/Currency.h"
#include "register/Base.h"

#include <QByteArray>
#include <array>

namespace bn {

// A plain ESC/POS receipt printer on a serial line, without fiscal memory:
// the driver lays out every line itself, only writes (the printer is never
// read), and keeps the day's totals in the settings store shared with the
// simulated register (section DEMO), from which it prints the X, VAT and Z
// reports. Its own keys are in section [998] of TILLBOX2.INI, read at each
// use; HEADER1 alone comes from tillbox2.ini in the data folder.
// Results: 0 done; 1 a write the port refused, or a report asked while a
// receipt is open; 310 a department or payment total outside 0-19.
class ESCPOS : public Base {
public:
    ESCPOS();
    ~ESCPOS() override;

    int32_t AnnullaDocumento(QDateTime& DataSco, int16_t& NumSco, int16_t& NumChiusura, Currency& Importo,
                             QString& LocMatricola) override;
    int32_t InviaAperturaPraticaReso(QDateTime& DataSco, int16_t& NumSco, int16_t& NumChiusura,
                                     QString& LocMatricola) override;
    QVariant GetOrdineTotali() override;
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
    int32_t InviaBarcodeEx(QString& BarcodeType, int16_t& BarcodeHeigth, bool& BarcodeInChiaro,
                           QString& Barcode) override;

    // A receipt a failed sale left open is dropped: its rows and payments
    // never reach the day totals, and the reports work again.
    int32_t AnnullaScontrinoAperto() override;

    // The letters the printer's code page 437 holds as single bytes (à, é,
    // ç ...; œ as "oe"); every other character as the workstation's ANSI byte.
    static QByteArray ConvertiAccenti(const QString& testo);

private:
    int32_t pagamento(Currency importo, const QString& tipo, int16_t numero);
    int32_t chiusura(int32_t numero);
    void caricaGiornata();
    void salvaGiornata() const;
    void stampaTestata();
    void invia(const QByteArray& dati);

    int32_t m_ultimoScontrino = 0;
    std::array<Currency, 20> m_totaliReparti{};
    std::array<Currency, 20> m_totaliPagamenti{};
    Currency m_contante, m_assegni, m_carteCredito, m_bancomat, m_credito;
    std::array<Currency, 20> m_repartiScontrino{};
    Currency m_daPagare;
    Currency m_resto;
    bool m_totaleStampato = false;
    bool m_aperto = false;
};

} // namespace bn
