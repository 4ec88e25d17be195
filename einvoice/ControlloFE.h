#pragma once

#include "einvoice/FatturaElettronicaXml.h"
#include "einvoice/ModelloFE.h"
#include "base/Currency.h"

#include <QSet>
#include <QString>

#include <cstdint>
#include <memory>
#include <variant>

namespace bn::fe {

// A model value as the check receives it, in the kind of its property.
using ValoreFE = std::variant<QString, Currency, float, double, int32_t>;

// What a value must be: a code list (one of its keys), or a text: "N" a
// number, "A" free text, "D" a date or date-time, any other text the only
// value allowed.
using TipoFE = std::variant<std::shared_ptr<StringEnumCollection>, QString>;

// The validation of the invoice control (CheckErrors): every block of the
// model checked field by field, the errors in Errors and in the error grid.
// No widgets: the grid is reached through the error page, when there is one.
class ControlloFE : public ValidazioneFE {
public:
    explicit ControlloFE(PaginaErroriFE* pagina = nullptr);

    // True when at least one error was found.
    bool CheckErrors(FatturaElettronicaXml& fattura) override;

    // One field: true when it passed, false when an error was added to the
    // list in use (that of the last run, or a fresh one made at creation).
    bool CheckValue(const QString& Field, const ValoreFE& Value, bool Required, int32_t MinLength,
                    int32_t MaxLength, const TipoFE& Kind);

    const std::shared_ptr<DataErrors>& errori() const { return m_errori; }
    // The path prefix in force.
    const QString& prefisso() const { return m_prefisso; }

    // Used by the section tables.
    void setPrefisso(const QString& p) { m_prefisso = p; }
    void aggiungi(const QString& campo, const QString& descrizione);
    void segnala() { m_flag = true; }

    // Whether a field check of this run refused this value of the field
    // (the exchange system's checks then add nothing on it).
    bool rifiutato(const QString& campo, const ValoreFE& valore) const;

private:
    PaginaErroriFE* m_pagina;
    std::shared_ptr<DataErrors> m_errori;
    QString m_prefisso;
    bool m_flag = false;
    QSet<QString> m_rifiutati; // field and value of each field check refused
};

// The sections of the run, in their order; each adds to the control's list.
void controllaTrasmissioneCedente(ControlloFE& c, FatturaElettronicaHeader& h);
void controllaCessionario(ControlloFE& c, FatturaElettronicaHeader& h);
void controllaDatiGeneraliDocumento(ControlloFE& c, FatturaElettronicaBody& b);
void controllaDocumentiCollegati(ControlloFE& c, FatturaElettronicaBody& b);
void controllaTrasporto(ControlloFE& c, FatturaElettronicaBody& b);
void controllaLineeRiepilogoPagamenti(ControlloFE& c, FatturaElettronicaBody& b);
// What the exchange system refuses beyond the checks above.
void controllaSistemaInterscambio(ControlloFE& c, FatturaElettronicaHeader& h, FatturaElettronicaBody& b);
// The same for the lines, the summary and the payment alone, lines against
// summary included (a check of a body before its document exists).
void controllaCorpoInterscambio(ControlloFE& c, FatturaElettronicaBody& b);

} // namespace bn::fe
