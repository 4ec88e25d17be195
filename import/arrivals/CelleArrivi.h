#pragma once

#include "import/arrivals/PresetArrivi.h"
#include "import/sources/LetturaCelle.h"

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
// decimal mark where it has one reading, `decimale` settling one that reads
// two ways): nullopt for an empty cell; RuntimeError 13 for a text that is
// no number or still reads two ways.
std::optional<double> numeroCella(const QVariant& cella, QChar decimale = QChar());

// The decimal mark of the mapping's column, as the file writes its figures
// (none known without `segni`).
QChar segnoMappatura(const importa::SegniDecimali* segni, const PresetField& campo);

// The decimal marks of an arrivals file: its records read once, the columns
// of the figures (cost and discount, price, net price, quantity) observed.
importa::SegniDecimali segniArrivi(const LeggiRecord& leggi, const PresetArrivi& preset);

// The cost of a record's article: the cost cell, less the discount
// percentage of its second column when the mapping names one; nullopt when
// the cell is empty. RuntimeError 13 when either is no number.
std::optional<double> costoRecord(const QVariantList& record, const PresetField& campo,
                                  const importa::SegniDecimali* segni = nullptr);

// The article code of a record: the code cell without surrounding blanks
// and apostrophes (never cut: a code longer than its column is refused).
QString codiceArticolo(const QVariant& cella);

// Whether a record holds an article: a description, and a code that is not
// empty once its blanks and apostrophes are gone.
bool recordConArticolo(const QVariantList& record, const PresetFields& campi);

// The grid row of a record; nullopt when the record gives none. Figures
// are read with the file's decimal marks `segni`.
std::optional<RigaArrivo> rigaArrivo(const QVariantList& record, const PresetFields& campi,
                                     const importa::SegniDecimali* segni = nullptr);

// Every row of the source after the heading rule (records numbered from 1
// below `fileHasHeading` are passed over), handed to `riga` in order.
void leggiRigheArrivo(const LeggiRecord& leggi, const PresetArrivi& preset,
                      const std::function<void(const RigaArrivo&)>& riga,
                      const importa::SegniDecimali* segni = nullptr);

} // namespace bn
