#pragma once

#include "documents/RigheDocumento.h"

#include "components/vistora/ReportModel.h"

#include <QString>

#include <cstdint>
#include <functional>
#include <memory>

namespace bn {

namespace db {
class Connection;
}

// How a print window hands a value to a field of a section: the control's
// SetModuloStampa in the program; tests record what goes by.
using ImpostaCampo = std::function<void(const QString& valore, const QString& campo, vistora::Section* sezione)>;

// The company fields of the invoice, credit note and delivery note heads,
// from this store's row of NEGOZI (store code gCodPV); nothing is sent when
// the row cannot be read.
void CampiAzienda(db::Connection& conn, const ImpostaCampo& imposta, vistora::Section* sezione);

// What the report fields of an invoice and of a credit note are filled from,
// and the answers to the report control's events. The window fills `record`
// and `righe` and sets `rigaCorrente` to 1 before every run.
class CampiDocumento {
public:
    virtual ~CampiDocumento() = default;

    db::Connection* conn = nullptr;
    ImpostaCampo imposta;
    RecordDocumento record;
    RigheStampa righe;
    int32_t rigaCorrente = 1;
    int32_t paginaCorrente = 1;

    virtual void inizio(vistora::Head& head) = 0;
    void intestazione(vistora::Head& head);
    void rigaCorpo(vistora::Body& body, bool& nessunaAltraRiga);
    virtual void piedeUltimaPagina(vistora::Tail& tail) = 0;

protected:
    void campo(const QString& valore, const char* nome, vistora::Section* sezione) {
        imposta(valore, QLatin1String(nome), sezione);
    }
    // The eight fields of a line, by the row's kind.
    virtual void campiRiga(const RigaStampa& r, vistora::Body& body) = 0;
    // The customer and number fields both heads share.
    void campiCliente(vistora::Head& head);
};

// The invoice ("fattsco.mod"): payments, VAT summary with descriptions and
// the receipt note.
class CampiFattura : public CampiDocumento {
public:
    bool taxFree = false;
    QString passaporto;

    void inizio(vistora::Head& head) override;
    void piedeUltimaPagina(vistora::Tail& tail) override;

protected:
    void campiRiga(const RigaStampa& r, vistora::Body& body) override;
};

// The credit note ("notacredito.mod"): quantities and amounts with their
// stored sign reversed.
class CampiNotaCredito : public CampiDocumento {
public:
    void inizio(vistora::Head& head) override;
    void piedeUltimaPagina(vistora::Tail& tail) override;

protected:
    void campiRiga(const RigaStampa& r, vistora::Body& body) override;
};

// The delivery note ("DDT.mod"): amounts with and without VAT by the
// reason's counterpart (CA_CLIFOR), the reason's text, the totals.
class CampiDDT : public CampiDocumento {
public:
    void inizio(vistora::Head& head) override;
    void piedeUltimaPagina(vistora::Tail& tail) override;

protected:
    void campiRiga(const RigaStampa& r, vistora::Body& body) override;
};

} // namespace bn
