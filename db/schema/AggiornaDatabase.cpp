#include "db/schema/AggiornaDatabase.h"

#include "base/Clock.h"
#include "db/schema/ColumnTypes.h"
#include "db/schema/SchemaChanges.h"
#include "db/schema/SchemaLock.h"
#include "db/schema/UpgradeSteps.h"

namespace bn::db {
namespace {

using schema::Action;
using schema::Change;
using schema::UpgradeRun;
using schema::UpgradeStep;

QString failureText(const RuntimeError& e) {
    return QStringLiteral("Errore ") + QString::number(e.number()) + QStringLiteral(": ") + e.description();
}

QVariantList versionParams(const ProgramVersion& v) {
    return {int(v.major), int(v.minor), int(v.revision)};
}

// The steps a version row says its upgrade ran: a database whose row was
// written before the last steps were added (the version unchanged) still
// gets them. A table without the count, or a row without it, is no record.
int lastStep(const std::vector<UpgradeStep>& steps) {
    return steps.empty() ? 0 : steps.back().number;
}

bool versionRecorded(Connection& conn, const ProgramVersion& v, int passi) {
    return conn.scalar(QStringLiteral("SELECT COUNT(*) FROM VERSIONE WHERE MAJOR=? AND MINOR=? AND REVISION=? "
                                      "AND PASSI>=?"),
                       versionParams(v) << passi)
               .toInt() > 0;
}

// An untested action: what it did is undone when it fails part-way, and
// the upgrade goes on.
void runUntested(UpgradeRun& run, const Action& action) {
    try {
        Transaction savepoint(run.conn);
        action(run);
        savepoint.commit();
    } catch (const RuntimeError&) {
    }
}

// The version row, with the steps run: the row of this version is brought
// up to date where there is one (one row a version), else appended. A
// VERSIONE without the count (steps that did not add it) takes the row
// without it.
void recordVersion(UpgradeRun& run, const ProgramVersion& v, int passi) {
    Connection& conn = run.conn;
    try {
        Transaction savepoint(conn);
        const int64_t righe = conn.execute(
            QStringLiteral("UPDATE VERSIONE SET PASSI=?, U_MOD=? WHERE MAJOR=? AND MINOR=? AND REVISION=?"),
            QVariantList{passi, Clock::now()} << versionParams(v));
        if (righe == 0)
            conn.execute(
                QStringLiteral("INSERT INTO VERSIONE (MAJOR, MINOR, REVISION, U_MOD, PASSI) VALUES(?,?,?,?,?)"),
                versionParams(v) << Clock::now() << passi);
        savepoint.commit();
        return;
    } catch (const RuntimeError&) {
    }
    runUntested(run, [&](UpgradeRun& r) {
        r.conn.execute(QStringLiteral("INSERT INTO VERSIONE (MAJOR, MINOR, REVISION, U_MOD) VALUES(?,?,?,?)"),
                       versionParams(v) << Clock::now());
    });
}

struct StepFailure {
    int step;
    QString text;
};

void runStep(UpgradeRun& run, const UpgradeStep& step) {
    const bool probed = static_cast<bool>(step.probe.needed);
    if (!probed || step.probe.needed(run)) {
        for (const Change& change : step.changes) {
            if (!change.tested) {
                for (const Action& a : change.actions)
                    runUntested(run, a);
                continue;
            }
            try {
                for (const Action& a : change.actions)
                    a(run);
            } catch (const RuntimeError& e) {
                throw StepFailure{step.number, change.error.render(e)};
            }
        }
        if (probed)
            for (const Action& a : step.followUps)
                runUntested(run, a);
    }
    for (const Action& a : step.always)
        runUntested(run, a);
}

} // namespace

ProgramVersion currentProgramVersion() {
    return {BN_VERSION_MAJOR, BN_VERSION_MINOR, BN_VERSION_PATCH};
}

UpgradeResult AggiornaDatabase(Connection& conn, const UpgradeContext& ctx) {
    return schema::AggiornaDatabase(conn, ctx, schema::upgradeSteps());
}

namespace schema {

UpgradeResult AggiornaDatabase(Connection& conn, const UpgradeContext& ctx, const std::vector<UpgradeStep>& steps) {
    UpgradeResult result;
    const int passi = lastStep(steps);
    // The usual start: the version is there with every step, and nothing
    // else is read.
    try {
        if (versionRecorded(conn, ctx.version, passi)) return result;
    } catch (const RuntimeError&) {
        // No VERSIONE yet, or no count in it: looked at again below, under the lock.
        conn.clearErrors();
    }

    try {
        schema::beginSchemaTransaction(conn, ctx.lockWaitMs);
    } catch (const RuntimeError& e) {
        return {false, false, failureText(e), 0};
    }

    bool noticeShown = false;
    auto closeNotice = [&] {
        if (noticeShown && ctx.closeNotice) ctx.closeNotice();
        noticeShown = false;
    };
    try {
        // Another workstation may have run the upgrade while this one waited.
        bool recorded = false;
        bool tabella = true;
        try {
            conn.scalar(QStringLiteral("SELECT COUNT(*) FROM VERSIONE"));
        } catch (const RuntimeError&) {
            tabella = false;
        }
        if (tabella) {
            try {
                Transaction savepoint(conn);
                recorded = versionRecorded(conn, ctx.version, passi);
                savepoint.commit();
            } catch (const RuntimeError&) {
                // A VERSIONE without the count: the steps add it.
            }
        } else {
            try {
                schema::TableDef versione;
                versione.name = QStringLiteral("VERSIONE");
                versione.columns = {schema::integer("MAJOR"), schema::integer("MINOR"),
                                    schema::integer("REVISION"), schema::dateTime("U_MOD")};
                schema::createTable(conn, versione);
                conn.scalar(QStringLiteral("SELECT COUNT(*) FROM VERSIONE"));
            } catch (const RuntimeError& e) {
                conn.rollback();
                return {false, false, failureText(e), 0};
            }
        }
        if (recorded) {
            conn.rollback();
            return result;
        }

        result.ran = true;
        if (ctx.showNotice) {
            const QString notice = QStringLiteral("Aggiornamento archivi in corso");
            ctx.showNotice(ctx.traduci ? ctx.traduci(notice) : notice);
            noticeShown = true;
        }

        UpgradeRun run{conn, ctx};
        try {
            for (const UpgradeStep& step : steps)
                runStep(run, step);
        } catch (const StepFailure& f) {
            while (conn.transactionDepth() > 0)
                conn.rollback();
            closeNotice();
            return {false, true, f.text, f.step};
        }

        recordVersion(run, ctx.version, passi);
        try {
            conn.commit();
        } catch (const RuntimeError& e) {
            closeNotice();
            return {false, true, failureText(e), 0};
        }
        closeNotice();
        return result;
    } catch (...) {
        // A failure of the notice, or anything else unexpected: nothing of
        // the upgrade stays.
        while (conn.transactionDepth() > 0)
            conn.rollback();
        closeNotice();
        throw;
    }
}

} // namespace schema
} // namespace bn::db
