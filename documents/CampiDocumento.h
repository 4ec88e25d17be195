#pragma once

#include "documents/RigheDocumento.h"

#include "components/vistora/ReportModel.h"
#include "base/Currency.h"

#include <QDate>
#include <QString>
#include <QStringList>
#include <QVariant>

#include <cstdint>
#include <functional>
#include <memory>
#include <vector>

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
    // The last page's tail of the layout, read before the run (the print
    // window sets it): how many payment and VAT lines it has room for.
    // None: room for all.
    vistora::Section* piedeFinale = nullptr;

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
    // Lines printed after the rows: what the tail has no room for.
    QStringList righeAggiunte;
    void campiRigaAggiunta(const QString& testo, vistora::Body& body);
    // The lines of the layout's last tail named `parola` followed by 0, 1 ...
    // (-1: no layout known, room for all).
    int righePiede(const char* parola) const;
    // The customer and number fields both heads share.
    void campiCliente(vistora::Head& head);
};

// The invoice ("fattsco.mod"): payments, VAT summary with descriptions and
// the receipt note. The payments print whole and add up to what was paid:
// the change given back lowers the payment it came from, and when the
// layout has fewer payment lines than the document has payments they are
// summed by means, due date and paid mark. Every rate of the summary
// prints: the ones the tail has no room for, and payments beyond it, as
// lines after the rows.
class CampiFattura : public CampiDocumento {
public:
    bool taxFree = false;
    QString passaporto;

    void inizio(vistora::Head& head) override;
    void piedeUltimaPagina(vistora::Tail& tail) override;

    // A payment line as printed.
    struct Pagamento {
        QString mezzo;
        QDate scadenza;
        bool pagato = false;
        Currency importo;
    };
    // A rate of the summary as printed.
    struct Aliquota {
        double aliquota = 0;
        QString descrizione;
        Currency imponibile;
        Currency imposta;
    };

protected:
    void campiRiga(const RigaStampa& r, vistora::Body& body) override;

private:
    // The payments and rates of the run, read at its start.
    void preparaPiede();
    std::vector<Pagamento> m_pagamenti;
    std::vector<Aliquota> m_aliquote;
};

// The payments of a document as its cash rows hold them, in the order they
// were written, each with its means, due date, paid mark, document and
// payment type; the change given back (type 9999) lowers the payment of its
// own document with the lowest type.
struct RigaCassaStampa {
    CampiFattura::Pagamento pagamento;
    QVariant documento;
    int32_t tipo = 0;
};
std::vector<CampiFattura::Pagamento> PagamentiStampa(std::vector<RigaCassaStampa> righe);
// The same summed by means, due date and paid mark, in the order first met.
std::vector<CampiFattura::Pagamento> PagamentiRaggruppati(const std::vector<CampiFattura::Pagamento>& pagamenti);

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
