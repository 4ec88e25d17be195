#pragma once

#include "sales/restaurant/ContoTavolo.h"

#include <QString>
#include <cstdint>
#include <vector>

namespace bn::ristorante {

// One record handed to the register, as ScriviRigaScontrino takes it.
struct RecordRegistratore {
    int32_t codice = 0;
    float quantita = 0;
    Currency importo;
    float sconto = 0;
    QString reparto;
    QString testo;
};

// The pre-bill of a table as a non-fiscal document: the opening, the title
// lines, one sale record per dish (course headers are not sent), the zero
// total and the closing.
std::vector<RecordRegistratore> RecordPreconto(int32_t tavolo, const std::vector<RigaOrdine>& righe);

enum class EsitoPreconto {
    Inviato,   // every record reached the register (or there is none)
    Manuale,   // the register was not reached and the operator gave up
    Rifiutato, // the register refused a record
};

// Reaches the register, waiting up to 5 seconds of the program's clock at a
// time and asking whether to try again, then sends the pre-bill. Run after
// the table's save has committed and given its locks back.
EsitoPreconto StampaPreconto(int32_t tavolo, const std::vector<RigaOrdine>& righe);

} // namespace bn::ristorante
