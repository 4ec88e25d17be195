#pragma once

#include "einvoice/ControlloFE.h"
#include "einvoice/FatturaElettronicaXml.h"
#include "einvoice/ModelloFE.h"

#include <QDate>
#include <QString>

#include <cstdint>
#include <memory>

namespace bn {
namespace db {
class Connection;
}

namespace fe {

// The destination and order dialog (frmDatoFe) as the issuing reaches it:
// the two modal shows, then the dialog's Tag and controls read back.
class DialogoDatoFE {
public:
    virtual ~DialogoDatoFE() = default;
    virtual void ShowPecDest(const QString& destinazione, const QString& pec, const QString& cliente,
                             const QString& messaggio) = 0;
    // Presets the order panel from the model's three reference lists.
    virtual void ShowOrdine(const QString& cliente, const QString& messaggio) = 0;
    // "OK" after a confirmation.
    virtual QString Tag() const = 0;
    virtual QString txDestinazione() const = 0;
    virtual QString txPEC() const = 0;
    // 0 ordine, 1 contratto, 2 convenzione.
    virtual int opTipoOrdine() const = 0;
    virtual QString txNumeroDoc() const = 0;
    // A null date when the picker holds none.
    virtual QDate dpDataDocumento() const = 0;
    virtual QString txCodiceCommessaConvenzione() const = 0;
    virtual QString txCodiceCUP() const = 0;
    virtual QString txCodiceCIG() const = 0;
};

// The windows of the issuing: the dialog, loaded on first use and unloaded
// by the issuing, and the hidden window frmFatturaElettronica whose control
// FE holds the model from CheckDatiFE to EmettiFatturaElettronica.
class FinestreFE {
public:
    virtual ~FinestreFE() = default;
    virtual DialogoDatoFE& frmDatoFe() = 0;
    virtual void scaricaDatoFe() = 0;
    // frmFatturaElettronica.FE: the model, its validation and its writer.
    virtual FatturaElettronicaXml& FE() = 0;
    virtual void ClearFE() = 0;
    // UpdateInterface, then the window shown modally; closing it discards
    // the window and the model.
    virtual void mostraFatturaConErrori() = 0;
};

// The windows in use. Without a user interface: the model in a hidden
// holder with the full validation, and a dialog that says it is not
// available and counts as cancelled.
FinestreFE& finestreFE();
// Installs other windows (the program's, a test's); null puts the stand-ins back.
void setFinestreFE(std::unique_ptr<FinestreFE> finestre);

// The model's holder without windows: the writer with the full validation.
class ModelloSenzaFinestra {
public:
    ModelloSenzaFinestra();
    ~ModelloSenzaFinestra();
    FatturaElettronicaXml& fattura() { return *m_fattura; }
    void Clear();

private:
    std::unique_ptr<FatturaElettronicaXml> m_fattura;
    std::unique_ptr<ControlloFE> m_controllo;
};

// A certified address the file may carry: it passes CheckEmail and the
// schema's address form (the dotted form on both sides of the at sign).
bool PecAccettabile(const QString& pec);

// What the order panel offers: the order, contract and convention lists
// looked at in this order, each one that holds an element setting the kind
// and the texts of its first element; a later list overwrites an earlier
// one, but an empty or unreadable date keeps the date set before. With all
// three empty, the kind stays `tipo` and nothing else is set.
struct PresetOrdine {
    int tipo = 0;
    QString numero;
    QDate data;
    QString commessa, cup, cig;
};
PresetOrdine presetOrdine(const DatiGeneraliType& dg, int tipo);

// ProgressivoInvio of a header built at that instant (whole seconds).
QString ProgressivoInvio(const QDateTime& quando);

// Decides whether the document gets an electronic invoice and fills the
// header of the model in finestreFE().FE(), asking for the customer's
// destination and a public administration's order reference. False: the
// caller stops. EmettiFE: an electronic invoice is due after the save.
bool CheckDatiFE(db::Connection& Connessione, const QString& CodPVCliente, const QString& CodCliente,
                 const QString& Messaggio, bool& EmettiFE, int32_t IdVendita, bool IgnoraImpostazioni);

// Fills the body of the same model from the saved document of this store,
// writes the file into DOCUMENTIELETTRONICI of the data folder and records
// it on the document, all recording in one transaction: a document counts
// as issued exactly when its file is there.
void EmettiFatturaElettronica(db::Connection& Connessione, int32_t IdVendita, bool ChiediConferma);

} // namespace fe
} // namespace bn
