#pragma once

#include "einvoice/ModelloFE.h"
#include "base/Currency.h"

#include <QString>

#include <functional>
#include <memory>

namespace bn::fe {

// One row of the viewer's totals grid: description, detail and amount.
struct RigaTotaleFE {
    QString descrizione;
    QString dato;
    Currency valore;
};

// The rows of the totals grid in their order, each handed over as it is
// made: the lines' taxable amount, stamp duty, withholding, fund
// contributions, the VAT of each summary row, then the document discounts
// and surcharges, whose percentages apply to the running amount reached
// before them (each row adds its two-decimal amount to it). The marker is
// set to "sconto" before the discount rows. Returns the running amount.
Currency righeTotaliFE(const FatturaElettronicaBody& body, QString& segnaposto,
                       const std::function<void(const RigaTotaleFE&)>& riga);

// The description of a code in its list; a code the list lacks is shown as
// it is.
QString descrizioneCodiceFE(const std::shared_ptr<StringEnumCollection>& lista, const QString& codice);

// A model date as the viewer shows it: dd/mm/yyyy when it reads as a date,
// otherwise the text itself; empty stays empty.
QString testoDataFE(const QString& data);

// The amount text ("#0.00", decimal comma) and the number text (CStr).
QString testoImportoFE(Currency valore);

} // namespace bn::fe
