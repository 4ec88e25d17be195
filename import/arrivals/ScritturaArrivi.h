#pragma once

#include "import/arrivals/AssociazioniArrivi.h"
#include "import/arrivals/CelleArrivi.h"
#include "import/arrivals/PresetArrivi.h"

#include <QString>
#include <QStringList>
#include <functional>
#include <vector>

namespace bn {

namespace db {
class Connection;
}

// The place errors of the run are reported with.
inline const QString kLuogoAvvio = QStringLiteral("in frmImportaArrivi.cmdAvvia");

// What a run did, for its closing message and the goods arrival.
struct EsitoArrivi {
    // The end of the source was reached; false when the run stopped (an
    // error, already reported; or "annulla" in an association).
    bool completa = false;
    int presi = 0;
    int nonPresi = 0;
    // By the file's line: the records not taken and why, and what the owner
    // should check of those taken (a row sent to its barcode's own variant,
    // an EAN-13 barcode whose check digit is wrong).
    QStringList segnalazioni;
    // The variant values the run added, by level, in the order made.
    QStringList nuoveSpec1, nuoveSpec2;
    // The grid rows of the records taken, in order: the article code, and the
    // variants' stored descriptions of the variant each row went to.
    std::vector<RigaArrivo> righe;
};

// The line of the file the last record came from (0: not known, the records
// are then numbered from the first line after a heading).
using NumeroRigaArrivo = std::function<qint64()>;

// The records of the arrivals file written into the database: each article
// created or updated with the preset's columns, its variant values found (by
// description, or by id where the file writes the id) or added and linked,
// its barcode added. Every record's values are read as the imports read a
// cell and checked before anything of it is written: a figure that is no
// number, a code longer than its column, a barcode the shop has for another
// article keep the record out, and the rest goes on; a barcode the shop
// has for this article takes the row to the barcode's own variant and is
// never moved. Each record is stored whole or not at all (a savepoint of its
// own), up to 50 records a commit, and what is held is committed before a
// question or the end; new variant values are added under the SPEC1/SPEC2
// table locks. `riga` receives the progress lines of the records once they
// are stored. Records stored before a stop stay. A figure that reads two
// ways ("1.250") is read with its column's or the file's decimal mark
// (`segni`, segniArrivi); without one it keeps its record out.
EsitoArrivi importaArrivi(db::Connection& conn, const PresetArrivi& preset, const LeggiRecord& leggi,
                          Abbinatore& abbina, const std::function<void(const QString&)>& riga,
                          const NumeroRigaArrivo& numeroRiga = {},
                          const importa::SegniDecimali* segni = nullptr);
// The same, telling only whether the end of the source was reached.
bool scriviArrivi(db::Connection& conn, const PresetArrivi& preset, const LeggiRecord& leggi,
                  Abbinatore& abbina, const std::function<void(const QString&)>& riga);

// The closing message of a completed run: the records taken and not taken,
// the variant values made (under the shop's captions of the two levels) and
// the first of the reported lines.
QString messaggioFineArrivi(const EsitoArrivi& esito);

} // namespace bn
