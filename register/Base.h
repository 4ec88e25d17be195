#pragma once

#include "base/Currency.h"
#include "base/RuntimeError.h"

#include <QDateTime>
#include <QString>
#include <QStringList>
#include <QVariant>
#include <cstdint>
#include <optional>

namespace bn {

class SerialControl;

// The register's last fiscal document, as the register itself reports it.
struct UltimoDocumento {
    int32_t chiusura = 0;           // the closure its documents belong to: the last Z made plus one
    int32_t numero = 0;             // its number in that closure; 0 when none since the last Z
    std::optional<Currency> totale; // its total, where the register tells it
    QString matricola;              // the register's serial number, where known
};

// Result codes of the register operations. Callers take 0 as done and any
// other value as not done, but for a void, which may also answer
// AnnulloFatto; a driver family may answer codes of its own.
namespace rdc {
inline constexpr int32_t Fatto = 0;
inline constexpr int32_t Fallito = 1;
// Paper out, or the printer not ready to print (its cover open), in the
// families that tell it apart from a link that does not answer.
inline constexpr int32_t CartaNonPronta = 30;
inline constexpr int32_t TimeOut = 60;
inline constexpr int32_t NonPronto = 200; // not ready for a new document
inline constexpr int32_t NonSupportato = 300;
inline constexpr int32_t AnnulloFatto = 1000; // the void of an RT document was carried out
} // namespace rdc

// The failure of a call to an operation the driver does not offer (an
// optional operation, a long form, or a template operation the driver
// class lacks). It is an outcome apart from every result code: the call
// did not happen. Error 438, as the run-time raises for a missing method.
class NonOfferta : public RuntimeError {
public:
    explicit NonOfferta(const QString& operazione);
    const QString& operazione() const noexcept { return m_operazione; }

private:
    QString m_operazione;
};

// The register driver interface: one operation set that every driver class
// offers, called by the register front through a Base reference. The
// defaults are the template's answers, so a driver overrides only what its
// register does. Every argument is in-out, as the front passes its
// caller's variables through; a driver may change them.
//
// Failures:
// - a refusal or communication failure of the register is a result code;
// - an operation the driver does not offer throws NonOfferta (the optional
//   operations below do so by default; a driver that lacks a template
//   operation overrides it with nonOfferta());
// - any other failure inside a driver is a RuntimeError thrown to the front.
// A driver that overrides one form of an overloaded operation adds
// `using Base::<operation>;` so that the other form stays visible.
class Base {
public:
    virtual ~Base();
    Base(const Base&) = delete;
    Base& operator=(const Base&) = delete;

    // Answer VerificaRegistratoreConnesso with 0 without asking the
    // register; the front copies its own flag here after every set-up.
    bool fNoTest = false;
    // Do not stop to ask the operator; answer a failure code instead.
    bool f_silent = false;

    // --- the template operations, in declaration order ---
    // Template answers: 300 (not supported) for AnnullaDocumento,
    // InviaAperturaPraticaReso, ImpostaReparti, StampaDGFE, RistampaScontrino
    // and InviaBarcodeEx; an empty value for GetOrdineTotali, "" for
    // GetSerialNo, "<command>: ERR NOT_SUPPORTED" forms for Query; 0 (done,
    // nothing to do) for every other operation.
    virtual int32_t AnnullaDocumento(QDateTime& DataSco, int16_t& NumSco, int16_t& NumChiusura,
                                     Currency& Importo, QString& LocMatricola);
    virtual int32_t InviaAperturaPraticaReso(QDateTime& DataSco, int16_t& NumSco, int16_t& NumChiusura,
                                             QString& LocMatricola);
    virtual int32_t Display(QString& M1, QString& M2, int16_t& D);
    virtual int32_t InviaVarCourtesy(QString& Riga);
    virtual int32_t InviaCourtesy(QStringList& Righe);
    virtual int32_t InviaIntestazione(QStringList& Righe);
    virtual int32_t InviaConferma();
    virtual int32_t PaperEndResume();
    virtual QVariant GetOrdineTotali();
    virtual int32_t InviaChiusuraFiscale();
    virtual int32_t InviaGiornaleIVA();
    virtual int32_t InviaTotale(Currency& Importo, QString& TotType, int16_t& TotNum);
    virtual int32_t InviaSubtotale(Currency& ScontoValore, float& Sconto);
    virtual int32_t InviaRiga(float& Qta, Currency& Prezzo, int16_t& Reparto, QString& Descrizione,
                              Currency& ScontoValore, float& Sconto);
    virtual int32_t InviaAperturaScontrino(int32_t& NumeroScontrino);
    virtual int32_t InviaChiusuraScontrino(int32_t& NumeroScontrino);
    virtual int32_t InviaAperturaScontrinoNF(int32_t& NumeroScontrino);
    virtual int32_t InviaChiusuraScontrinoNF(int32_t& NumeroScontrino);
    virtual int32_t InviaAperturaCassetto();
    virtual int32_t InviaCodiceFiscale(QString& CodiceFiscale);
    virtual int32_t InviaTesto(QString& Testo);
    virtual int32_t InviaRapportoTotali();
    virtual int32_t VerificaRegistratoreConnesso();
    // The serial-port control the driver talks through (lent, not owned).
    virtual SerialControl* CommObj();
    virtual void setCommObj(SerialControl* port);
    virtual QString GetSerialNo();
    virtual int32_t ClearDisplay();
    virtual int32_t ImpostaReparti(QStringList& Righe);
    virtual int32_t StampaDGFE(int32_t& Tipo, QDateTime& StartData, QDateTime& EndData, int32_t& StartNum,
                               int32_t& EndNum);
    virtual int32_t RistampaScontrino(QDateTime& DataSco, int16_t& NumSco);
    // "MAT", "LASTSCO" or another command word, compared exactly.
    virtual QString Query(QString& Comando);
    // BarcodeType: "EAN13", "EAN8", "CODE25", "CODE39", "UPCA" or "UPCE".
    virtual int32_t InviaBarcodeEx(QString& BarcodeType, int16_t& BarcodeHeigth, bool& BarcodeInChiaro,
                                   QString& Barcode);

    // --- optional operations: not offered unless a driver overrides them ---
    virtual int32_t AnnullaDocumento(QDateTime& DataSco, int16_t& NumSco, int16_t& NumChiusura,
                                     Currency& Importo, QString& LocMatricola, QString& CodiceLotteria);
    virtual int32_t InviaAperturaPraticaReso(QDateTime& DataSco, int16_t& NumSco, int16_t& NumChiusura,
                                             QString& LocMatricola, QString& CodiceLotteria);
    virtual int32_t InviaAperturaScontrino(int32_t& NumeroScontrino, QString& CodiceLotteria);
    virtual QVariant AnnullaDocumentoSpeciale(QDateTime& DataSco, QString& Valore, QString& CodiceLotteria);
    virtual QVariant InviaAperturaPraticaResoSpeciale(QDateTime& DataSco, QString& Valore,
                                                      QString& CodiceLotteria);
    virtual int32_t InviaRigaOmaggio();
    virtual int32_t ScontoPagare(Currency& Importo);
    virtual int32_t StornoAcconto(Currency& Importo);
    virtual int32_t BuonoMonouso(Currency& Importo);
    virtual int32_t InviaBarcode(QString& Barcode);
    // Cancels on the printer a receipt that a document failed half-way
    // left open, so that nothing of it is printed into the next one.
    virtual int32_t AnnullaScontrinoAperto();
    // Reads the register's last fiscal document and the closure it is in,
    // so that a receipt the register completed without the till (closed
    // from its own keys after the link dropped) is never printed again,
    // and a Z is booked under the number the register gave it.
    virtual int32_t LeggiUltimoDocumento(UltimoDocumento& Documento);
    // Asks the printer whether it works as an RT register, changing nothing
    // of the program's RT mode: the configuration's test tells the operator
    // when the printer is RT and the mode is off.
    virtual int32_t RispostaRT(bool& Rt);

protected:
    Base() = default;
    // Throws NonOfferta for the named operation.
    [[noreturn]] static void nonOfferta(const char* operazione);

private:
    SerialControl* m_commObj = nullptr;
};

} // namespace bn
