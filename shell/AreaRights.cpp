/*
 * Decides which toolbar areas an operator may open: the one-argument check copies the program-wide
 * flags into a context at each call and leaves the decision to the two-argument check, which reads
 * nothing but its arguments.
 */
#include "shell/AreaRights.h"

#include "core/ProgramState.h"

namespace bn {

bool gOpAdmin = false;
bool gOpSupervisor = false;
bool gOpIntermediate = false;

AreaRightsContext areaRightsFromGlobals() {
    AreaRightsContext ctx;
    ctx.admin = gOpAdmin;
    ctx.supervisor = gOpSupervisor;
    ctx.intermediate = gOpIntermediate;
    ctx.interMag = gInterMag;
    ctx.interOrd = gInterOrd;
    ctx.utenteFaMagazzino = gUtenteFaMagazzino;
    ctx.utenteFaOrdine = gUtenteFaOrdine;
    return ctx;
}

bool areaConsentita(const QString& chiave, const AreaRightsContext& c) {
    const QString k = chiave.toLower();
    const bool adminOrSup = c.admin || c.supervisor;
    if (k == u"vendite" || k == u"clienti" || k == u"fine") return true;
    if (k == u"incassi") return adminOrSup || c.intermediate;
    if (k == u"articoli" || k == u"fidelity" || k == u"stampe" || k == u"statistiche") return adminOrSup;
    // The shop setting counts only together with intermediate, while utenteFaMagazzino is enough
    // alone: interMag true with the other flags false is refused. "ordini" follows the same
    // pattern.
    if (k == u"magazzino") return adminOrSup || (c.intermediate && c.interMag) || c.utenteFaMagazzino;
    if (k == u"ordini") return adminOrSup || (c.intermediate && c.interOrd) || c.utenteFaOrdine;
    if (k == u"config") return c.admin;
    return false;
}

bool areaConsentita(const QString& chiave) {
    return areaConsentita(chiave, areaRightsFromGlobals());
}

QString testoAreaNonAbilitata() {
    return QStringLiteral("Funzione non abilitata per l'operatore");
}

} // namespace bn
