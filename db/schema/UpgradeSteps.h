#pragma once

#include "base/RuntimeError.h"
#include "db/Connection.h"
#include "db/schema/AggiornaDatabase.h"

#include <QList>
#include <QString>
#include <functional>
#include <vector>

namespace bn::db::schema {

// What a step works with: the connection and the upgrade's context.
struct UpgradeRun {
    Connection& conn;
    const UpgradeContext& ctx;
};

// One thing a step does: a statement written for both engines, a change of
// the schema rendered for the engine of the connection, or a data repair.
// Throws RuntimeError (DbError) when the engine refuses.
using Action = std::function<void(UpgradeRun&)>;

// The look that decides whether a step's change is needed; its text is the
// statement as the step table gives it. A probe that fails for any reason
// counts as "needed".
struct Probe {
    QString text;
    std::function<bool(UpgradeRun&)> needed;
};

// The text of a failed change: fixed, or "Errore " followed by the engine's
// description (or the error number) and an ending.
struct ErrorText {
    enum class Shape { Fixed, Description, Number };
    Shape shape = Shape::Fixed;
    QString text;
    QString render(const RuntimeError& error) const;
};

// A change: its actions run in order; when tested, the first failure ends the
// upgrade with the error text, otherwise failures are passed over.
struct Change {
    QList<Action> actions;
    bool tested = true;
    ErrorText error;
};

// One step of the upgrade. Without a probe its changes run at every upgrade.
// followUps run, untested, after the changes of a probed step (only in the
// upgrade that made them); always runs, untested, at every upgrade after
// the rest of the step.
struct UpgradeStep {
    int number = 0;
    Probe probe;
    QList<Change> changes;
    QList<Action> followUps;
    QList<Action> always;
};

// The steps in the order they run.
const std::vector<UpgradeStep>& upgradeSteps();

// AggiornaDatabase with the given steps (the program's own, or a test's):
// the version row records the number of the last step run, and a database
// whose row records fewer steps is brought up to date as a new version is.
UpgradeResult AggiornaDatabase(Connection& conn, const UpgradeContext& ctx, const std::vector<UpgradeStep>& steps);

} // namespace bn::db::schema
