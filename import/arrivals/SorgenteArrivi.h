#pragma once

#include "import/arrivals/CelleArrivi.h"
#include "import/arrivals/PresetArrivi.h"

#include <memory>

namespace bn {

namespace importa {
class Origine;
class TabellaOrigine;
} // namespace importa

// The arrivals file opened as the preset says: a workbook by its name's end
// whatever FILETYPE says ("XLS" or "XLSX"), its sheet FILETABLE, then
// FILETABLE followed by "$" ("*" takes the first sheet of the catalogue and
// keeps its name in the preset); a text file ("TXT", "CSV") cut at
// FILESEPARATOR; an Access table ("MDB") FILETABLE. Opening reads the file
// once for the decimal mark its figures are written with.
class SorgenteArrivi {
public:
    SorgenteArrivi();
    ~SorgenteArrivi();
    // False when it could not be opened; the reason has been shown.
    bool apri(const QString& percorso, PresetArrivi& preset);
    // The records in order; RuntimeError when the reading fails.
    LeggiRecord lettore();
    // The line of the file (a sheet's row, a table's record) the last record
    // came from; 0 when the source does not say.
    qint64 numeroRiga() const;
    // The decimal marks of the file's figure columns (segniArrivi).
    const importa::SegniDecimali& segni() const { return m_segni; }

private:
    void esamina(const PresetArrivi& preset, std::unique_ptr<importa::TabellaOrigine> prima);
    importa::SegniDecimali m_segni;
    std::unique_ptr<importa::Origine> m_origine;
    std::unique_ptr<importa::TabellaOrigine> m_tabella;
};

} // namespace bn
