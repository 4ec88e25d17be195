#pragma once

#include "import/arrivals/AssociazioniArrivi.h"
#include "import/arrivals/CelleArrivi.h"
#include "import/arrivals/PresetArrivi.h"

#include <QString>
#include <functional>

namespace bn {

namespace db {
class Connection;
}

// The place errors of the run are reported with.
inline const QString kLuogoAvvio = QStringLiteral("in frmImportaArrivi.cmdAvvia");

// The records of the arrivals file written into the database: each article
// created or updated with the preset's columns, its variant values found or
// added and linked, its barcode added or moved to it. Each record is stored
// whole or not at all (a savepoint of its own), up to 50 records a commit,
// and what is held is committed before a question or the end; new variant
// values are added under the SPEC1/SPEC2 table locks. `riga` receives the
// progress lines of the records once they are stored. True when the end of
// the source was reached; false when the run stopped (an error, already
// reported; or "annulla" in an association). Records stored before stay.
bool scriviArrivi(db::Connection& conn, const PresetArrivi& preset, const LeggiRecord& leggi,
                  Abbinatore& abbina, const std::function<void(const QString&)>& riga);

} // namespace bn
