#pragma once

#include "register/drivers/common/DriverComune.h"

#include <QString>
#include <cstdint>

namespace bn {

// The fiscal printers of the XON/XOFF ASCII protocol: XON_XOFF_RT (model 33),
// SAREMA (3) and clsKube (19, a Custom Kube in Sarema emulation). One engine:
// each command goes out byte by byte, every byte waiting while the printer
// holds the line. The printer answers nothing but flow control, so a result
// tells what the driver did, never what the printer made of it.
class XonXoffDriver : public DriverComune {
public:
    enum class Classe { Rt, Sarema, Kube };

    struct Impostazioni {
        int16_t attesaXon = 10;      // SAREMA_DELAY (below 10: 1) or TIMOUT (Kube), seconds
        int16_t pausaRiga = 10;      // INTERPKT_DELAY, hundredths
        int16_t pausaChiusure = 10;  // DELAY_CHIUSURE, seconds
        bool nascondiQta1 = false;   // HIDEQTY1 / DISABLE_SINGLE_QTA
        int16_t nonPagatoValore = 0; // NOTPAIDALLOWVALUE
        bool totaliOltre9 = false;   // TENDERNOLIMIT
        bool usa39F = true;          // USE_39F
        int16_t livelloPulizia = 0;  // CLEAN_CHARS_LEVEL
        bool multiTicket = true;     // MULTI_TICKET
        bool usa12M = false;         // USE_12M
        bool barcodeSarema = false;  // BARCODE_TYPE "SAREMA"
        QString matricola = QStringLiteral("-----------"); // MATRICOLART
        bool scartaTimeout = false;                        // DISCARD_TO (Kube)
    };

    ~XonXoffDriver() override;

    using Base::AnnullaDocumento;
    using Base::InviaAperturaPraticaReso;
    using Base::InviaAperturaScontrino;

    int32_t Display(QString& M1, QString& M2, int16_t& D) override;
    int32_t InviaCourtesy(QStringList& Righe) override;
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
    int32_t InviaAperturaCassetto() override;
    int32_t InviaCodiceFiscale(QString& CodiceFiscale) override;
    int32_t InviaTesto(QString& Testo) override;
    int32_t InviaRapportoTotali() override;
    int32_t ClearDisplay() override;

    // Sends one command line byte by byte: 0, or 60 when a Kube printer held
    // the line past TIMOUT (the rest of the line is then not sent).
    int32_t OutSarema(const QString& T);

    Classe classe() const { return m_classe; }
    const Impostazioni& impostazioni() const { return m_imp; }
    bool stampanteOccupata() const { return m_occupata; }

protected:
    explicit XonXoffDriver(Classe classe);
    Impostazioni m_imp;
    QString m_codiceFiscale;

private:
    // Waits while the printer holds the line, at most `secondi` (whole seconds
    // of the clock); 60 when the hold ran out on a Kube printer.
    int32_t attendiXon(int secondi);
    void leggiFlusso();
    int32_t pausaReport();

    Classe m_classe;
    bool m_occupata = false;
};

class XON_XOFF_RT : public XonXoffDriver {
public:
    XON_XOFF_RT();
    int32_t AnnullaDocumento(QDateTime& DataSco, int16_t& NumSco, int16_t& NumChiusura, Currency& Importo,
                             QString& LocMatricola) override;
    int32_t AnnullaDocumento(QDateTime& DataSco, int16_t& NumSco, int16_t& NumChiusura, Currency& Importo,
                             QString& LocMatricola, QString& CodiceLotteria) override;
    int32_t InviaAperturaPraticaReso(QDateTime& DataSco, int16_t& NumSco, int16_t& NumChiusura,
                                     QString& LocMatricola) override;
    int32_t InviaAperturaPraticaReso(QDateTime& DataSco, int16_t& NumSco, int16_t& NumChiusura,
                                     QString& LocMatricola, QString& CodiceLotteria) override;
    using XonXoffDriver::InviaAperturaScontrino;
    int32_t InviaAperturaScontrino(int32_t& NumeroScontrino, QString& CodiceLotteria) override;
    QVariant AnnullaDocumentoSpeciale(QDateTime& DataSco, QString& Valore, QString& CodiceLotteria) override;
    QVariant InviaAperturaPraticaResoSpeciale(QDateTime& DataSco, QString& Valore,
                                              QString& CodiceLotteria) override;
    int32_t InviaRigaOmaggio() override;
    int32_t ScontoPagare(Currency& Importo) override;
    int32_t StornoAcconto(Currency& Importo) override;
    int32_t StampaDGFE(int32_t& Tipo, QDateTime& StartData, QDateTime& EndData, int32_t& StartNum,
                       int32_t& EndNum) override;
    int32_t InviaBarcodeEx(QString& BarcodeType, int16_t& BarcodeHeigth, bool& BarcodeInChiaro,
                           QString& Barcode) override;
    // IN_RT_MODE of the section, read at each call; sets the RT mode of the system.
    bool IsRT();

private:
    QVariant perDataEValore(const QDateTime& data, const QString& valore, const char* comando);
    int32_t reso(const QDateTime& data, int16_t numSco, int16_t numChiusura, const QString& matricola,
                 const QString& lotteria);
};

// Has no voids or refunds: the front's calls of them are not offered.
class SAREMA : public XonXoffDriver {
public:
    SAREMA();
    using XonXoffDriver::AnnullaDocumento;
    using XonXoffDriver::InviaAperturaPraticaReso;
    int32_t AnnullaDocumento(QDateTime& DataSco, int16_t& NumSco, int16_t& NumChiusura, Currency& Importo,
                             QString& LocMatricola) override;
    int32_t InviaAperturaPraticaReso(QDateTime& DataSco, int16_t& NumSco, int16_t& NumChiusura,
                                     QString& LocMatricola) override;
};

class clsKube : public XonXoffDriver {
public:
    clsKube();
};

// Binds models 3, 19 and 33 to their drivers.
void RegistraDriverXonXoff();

} // namespace bn
