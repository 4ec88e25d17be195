#pragma once

#include "import/arrivals/PresetArrivi.h"

#include <QString>
#include <QVariant>
#include <QVariantList>
#include <functional>
#include <optional>

namespace bn {

// The next record of the arrivals file, its cells in the source's column
// order; false at the end. Raises RuntimeError when the source fails.
using LeggiRecord = std::function<bool(QVariantList& record)>;

// One row of the arrivals grid, by the grid's column keys.
struct RigaArrivo {
    QString CODICE, BARCODE, DESCRIZIONE, CODIVA, REPARTO, SP1, SP2, CM1, CM2, COSTO, PREZZO;
    QVariant QUANTITA;
};

// The source column a mapping names (its value's leading number, from 0).
int colonnaMappatura(const PresetField& campo);
// The cell of the mapping's column; RuntimeError 9 beyond the record.
QVariant cellaMappatura(const QVariantList& record, const PresetField& campo);
// The mapping of that name; RuntimeError 5 when the preset has none.
const PresetField& mappatura(const PresetFields& campi, const QString& nome);

// A cell as a number, read as every import reads one (a number whatever its
// decimal mark where it has one reading): nullopt for an empty cell;
// RuntimeError 13 for a text that is no number.
std::optional<double> numeroCella(const QVariant& cella);

// The cost of a record's article: the cost cell, less the discount
// percentage of its second column when the mapping names one; nullopt when
// the cell is empty. RuntimeError 13 when either is no number.
std::optional<double> costoRecord(const QVariantList& record, const PresetField& campo);

// The article code of a record: the code cell without surrounding blanks
// and apostrophes (never cut: a code longer than its column is refused).
QString codiceArticolo(const QVariant& cella);

// Whether a record holds an article: a description, and a code that is not
// empty once its blanks and apostrophes are gone.
bool recordConArticolo(const QVariantList& record, const PresetFields& campi);

// The grid row of a record; nullopt when the record gives none.
std::optional<RigaArrivo> rigaArrivo(const QVariantList& record, const PresetFields& campi);

// Every row of the source after the heading rule (records numbered from 1
// below `fileHasHeading` are passed over), handed to `riga` in order.
void leggiRigheArrivo(const LeggiRecord& leggi, const PresetArrivi& preset,
                      const std::function<void(const RigaArrivo&)>& riga);

} // namespace bn
