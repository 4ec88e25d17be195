#pragma once

#include "einvoice/ContatoreFE.h"
#include "einvoice/DocumentoXml.h"
#include "einvoice/ModelloFE.h"

#include <QString>

#include <memory>
#include <utility>
#include <vector>

namespace bn::fe {

class FatturaElettronicaXml;

// The validation of the model (CheckErrors): fills Errors and the error
// grid; true when it found errors.
class ValidazioneFE {
public:
    virtual ~ValidazioneFE() = default;
    virtual bool CheckErrors(FatturaElettronicaXml& fattura) = 0;
};

// The error page of the e-invoice window: its grid of CAMPO / DESCRIZIONE
// rows and bringing the page to the front.
class PaginaErroriFE {
public:
    virtual ~PaginaErroriFE() = default;
    virtual void aggiungiRigaErrore(const QString& campo, const QString& descrizione) = 0;
    virtual void mostraPaginaErrori() = 0;
    // Every row gone, the columns kept (a new validation starts).
    virtual void svuotaRigheErrori() {}
};

// Why the file could not be named after the transmitter (its IdPaese and
// IdCodice must be letters and digits), or nothing.
QString erroreNomeFileFE(const FatturaElettronicaHeader& header);

// The writer half of the e-invoice control: the model's roots, the output
// folder, and CreateXML, which validates the model, takes the next
// progressive of the shared counter and writes the FatturaPA file. It knows
// no widgets: the control bnvFatturaElettronica owns one and plugs its
// validation and its error page in.
class FatturaElettronicaXml {
public:
    FatturaElettronicaXml();
    virtual ~FatturaElettronicaXml();

    std::shared_ptr<fe::FatturaElettronicaHeader> FatturaElettronicaHeader;
    std::shared_ptr<fe::FatturaElettronicaBody> FatturaElettronicaBody;
    std::shared_ptr<fe::DataErrors> Errors;

    const QString& XMLPath() const { return m_xmlPath; }
    // Stored with a final separator.
    void setXMLPath(const QString& vData);
    const QString& LastXMLFileName() const { return m_lastXMLFileName; }

    // New code lists and empty roots; XMLPath back to the program folder.
    // LastXMLFileName stays.
    void Clear();

    // True when the file was written (see the class comment).
    bool CreateXML();

    // The document text of the last CreateXML that built one, and the place
    // marker in force when it stopped.
    const QString& documento() const { return m_testo.testo(); }
    const QString& segnaposto() const { return m_testo.segnaposto(); }

    // Where validation and error rows go; without them the model counts as
    // valid and the rows stay in righeErrori().
    void setValidazione(ValidazioneFE* validazione) { m_validazione = validazione; }
    void setPaginaErrori(PaginaErroriFE* pagina) { m_pagina = pagina; }
    const std::vector<std::pair<QString, QString>>& righeErrori() const { return m_righe; }

    ContatoreFE& contatore() { return m_contatore; }

private:
    void rigaErrore(const QString& campo, const QString& descrizione);
    void mostraErrori();
    // Writes the file under a free name: a name already in the folder takes
    // the next progressive. Returns the name written, empty when the counter
    // stayed taken.
    QString scriviFile(const QByteArray& contenuto, const QString& prefisso, QString progressivo);

    QString m_xmlPath;
    QString m_lastXMLFileName;
    TestoXml m_testo;
    ContatoreFE m_contatore;
    ValidazioneFE* m_validazione = nullptr;
    PaginaErroriFE* m_pagina = nullptr;
    std::vector<std::pair<QString, QString>> m_righe;
};

} // namespace bn::fe
