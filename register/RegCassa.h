#pragma once

#include "base/Currency.h"

#include <QDateTime>
#include <QObject>
#include <QString>
#include <QStringList>
#include <QVariant>
#include <cstdint>
#include <memory>

namespace bn {

class Base;
class SerialControl;
struct UltimoDocumento;

// The register front: the one object through which the program drives the
// fiscal register in-process. Writing ModelloRegistratore chooses the
// model's driver class, lends it the main window's serial-port control and
// prepares the port from TILLBOX2.INI, sets the text width and tests the
// register. Every operation is then forwarded to that driver.
//
// Forwarding comes in two kinds:
// - plain calls hand every failure on to the caller as a thrown
//   RuntimeError: an operation the driver does not offer (NonOfferta), a
//   failure raised inside the driver, or no driver at all (error 91);
// - guarded calls (the RT voids and refunds, the receipt opening, the
//   optional operations) catch those and answer a result code instead:
//   300 when the driver does not offer the operation, 1 when it failed.
//   A guarded call never answers 0 for a call that did not happen.
class RegCassa : public QObject {
    Q_OBJECT
public:
    // `comm1` is the main window's serial-port control, lent to serial drivers.
    explicit RegCassa(SerialControl* comm1 = nullptr, QObject* parent = nullptr);
    ~RegCassa() override;

    bool fNoTest = false;
    bool f_silent = false; // kept for callers; not passed on

    int32_t ModelloRegistratore() const { return m_modello; }
    // Runs the set-up of the model (problems reach the event Errore or the
    // common error box, never the caller).
    void setModelloRegistratore(int32_t N);
    int16_t ComPort() const { return m_comPort; }
    void setComPort(int16_t port) { m_comPort = port; }

    // Operations run one at a time: one started while another waits on the
    // printer (from a window event its wait let through) answers 200 and
    // reaches no driver.
    bool operazioneInCorso() const { return m_inCorso; }
    // The current driver, nullptr when no model is set or it is not supported.
    Base* driver() const { return m_driver.get(); }
    SerialControl* comm1() const { return m_comm1; }

    // --- operations, in declaration order ---
    int32_t AnnullaDocumento(QDateTime& DataSco, int16_t& NumSco, int16_t& NumChiusura, Currency& Importo,
                             QString& LocMatricola, QString& CodiceLotteria);
    QVariant AnnullaDocumentoSpeciale(QDateTime& DataSco, QString& Valore, QString& CodiceLotteria);
    int32_t Display(QString& M1, QString& M2, int16_t& D);
    int32_t InviaVarCourtesy(QString& Riga);
    int32_t InviaCourtesy(QStringList& Righe);
    int32_t InviaIntestazione(QStringList& Righe);
    int32_t InviaConferma();
    int32_t PaperEndResume();
    QVariant GetOrdineTotali();
    // Raises Errore with the same two arguments.
    void GeneraErrore(int32_t& Numero, QString& Descrizione);
    int32_t InviaChiusuraFiscale();
    int32_t InviaGiornaleIVA();
    int32_t InviaTotale(Currency& Importo, QString& TotType, int16_t& TotNum);
    int32_t InviaSubtotale(Currency& ScontoValore, float& Sconto);
    int32_t InviaRiga(float& Qta, Currency& Prezzo, int16_t& Reparto, QString& Descrizione,
                      Currency& ScontoValore, float& Sconto);
    int32_t InviaRigaOmaggio();
    int32_t InviaAperturaScontrino(int32_t& NumeroScontrino, QString& CodiceLotteria);
    int32_t InviaChiusuraScontrino(int32_t& NumeroScontrino);
    int32_t InviaAperturaScontrinoNF(int32_t& NumeroScontrino);
    int32_t InviaAperturaPraticaReso(QDateTime& DataSco, int16_t& NumSco, int16_t& NumChiusura,
                                     QString& LocMatricola);
    int32_t InviaAperturaPraticaReso(QDateTime& DataSco, int16_t& NumSco, int16_t& NumChiusura,
                                     QString& LocMatricola, QString& CodiceLotteria);
    QVariant InviaAperturaPraticaResoSpeciale(QDateTime& DataSco, QString& Valore, QString& CodiceLotteria);
    int32_t InviaChiusuraScontrinoNF(int32_t& NumeroScontrino);
    int32_t InviaAperturaCassetto();
    int32_t InviaCodiceFiscale(QString& CodiceFiscale);
    int32_t InviaTesto(QString& Testo);
    int32_t InviaRapportoTotali();
    int32_t VerificaRegistratoreConnesso();
    QString GetSerialNo();
    int32_t ClearDisplay();
    // Sets gMAXTEXTLEN from MAXTEXTLEN of section [ecr] of TILLBOX2.INI;
    // a negative or unreadable width gives DefaultMaxLen. Never fails.
    void GetMAXTEXTLEN(int32_t& ecr, int16_t& DefaultMaxLen);
    int32_t ImpostaReparti(QStringList& Righe);
    int32_t StampaDGFE(int32_t& Tipo, QDateTime& StartData, QDateTime& EndData, int32_t& StartNum,
                       int32_t& EndNum);
    // Models 20 and 27: the driver's InviaBarcode; 30 and 32: InviaBarcodeEx
    // ("EAN13", 60, digits in clear); any other model does not print
    // barcodes and answers 300 without calling the driver.
    int32_t InviaBarcode(QString& Barcode);
    int32_t RistampaScontrino(QDateTime& DataSco, int16_t& NumSco);
    int32_t ScontoPagare(Currency& Importo);
    int32_t StornoAcconto(Currency& Importo);
    int32_t BuonoMonouso(Currency& Importo);
    // Guarded: 300 when the driver cannot cancel a receipt left open.
    int32_t AnnullaScontrinoAperto();
    // Guarded: 300 when the driver cannot read the register's last document.
    int32_t LeggiUltimoDocumento(UltimoDocumento& Documento);
    // Guarded: 300 when the driver cannot ask the printer.
    int32_t RispostaRT(bool& Rt);

signals:
    // A set-up problem or a driver's error for the operator (-2147221502:
    // port not set before the model; -2147221503: model not supported).
    void Errore(int32_t& Numero, QString& Descrizione);

private:
    Base& d() const;
    void preparaModello(int32_t N);
    void raise(int32_t numero, const QString& descrizione);

    SerialControl* m_comm1 = nullptr;
    std::unique_ptr<Base> m_driver;
    int32_t m_modello = 0;
    int16_t m_comPort = 0;
    bool m_inCorso = false; // an operation is waiting on the driver
};

// The error numbers of the set-up.
namespace errore_rdc {
inline constexpr int32_t SequenzaErrata = -2147221502; // 80040002
inline constexpr int32_t NonSupportato = -2147221503;  // 80040001
} // namespace errore_rdc

// The zero date-time (30/12/1899 00:00), the "no date" of the register
// operations.
QDateTime dataZero();

} // namespace bn
