#pragma once

#include "db/Connection.h"

#include <QString>
#include <cstdint>
#include <functional>

namespace bn::db {

// The program version the executable carries; the upgrade records it in
// VERSIONE once it has run to its end.
struct ProgramVersion {
    int16_t major = 0;
    int16_t minor = 0;
    int16_t revision = 0;
};
ProgramVersion currentProgramVersion();

// What the upgrade needs from the program around it.
struct UpgradeContext {
    // This installation's store code: new store columns are filled with it.
    QString codPV;
    // The non-modal notice "Aggiornamento archivi in corso" while the steps
    // run, and its closing; either may be left empty.
    std::function<void(const QString&)> showNotice;
    std::function<void()> closeNotice;
    // Translation of the notice's text; empty: the text as it is.
    std::function<QString(const QString&)> traduci;
    ProgramVersion version = currentProgramVersion();
    // How long a workstation waits while another one runs the upgrade.
    int lockWaitMs = 120000;
};

struct UpgradeResult {
    // False when the upgrade failed: nothing of it was kept, and errorText
    // holds the text to show in the plain system box before the program ends.
    bool ok = true;
    // Whether the steps were run (false: the version was already recorded,
    // here or by another workstation that ran them meanwhile).
    bool ran = false;
    QString errorText;
    // The step that failed (1 to the number of steps), 0 for the version
    // check or the lock.
    int failedStep = 0;
};

// Brings the database up to the schema this program version expects, once
// per version and step table: when VERSIONE holds the version with the
// number of the last step (PASSI) nothing happens; a row of the version
// without it, or with fewer steps (steps added while the version stayed),
// counts as no row.
// Otherwise the steps run in order inside one transaction that no other
// workstation can run at the same time; the version row is appended at the
// end and everything is committed together. A step that fails rolls the
// whole upgrade back and its text comes back in the result (the database is
// left as it was, so the next start tries again). Never throws a database
// error; an exception of the notice callbacks reaches the caller after the
// rollback.
UpgradeResult AggiornaDatabase(Connection& conn, const UpgradeContext& ctx);

} // namespace bn::db
