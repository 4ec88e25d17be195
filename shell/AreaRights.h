#pragma once

#include <QString>

namespace bn {

// The rights of the operator logged in on this workstation, set by the login
// from OPERATORI (a null column counts as false). None of the three makes a
// plain user.
extern bool gOpAdmin;
extern bool gOpSupervisor;
extern bool gOpIntermediate;

// What decides whether an area of the main window opens for the operator.
struct AreaRightsContext {
    bool admin = false;
    bool supervisor = false;
    bool intermediate = false;
    bool interMag = false;          // shop setting INTERMAG
    bool interOrd = false;          // shop setting INTERORD
    bool utenteFaMagazzino = false; // Global/UtenteFaMagazzino is "1"
    bool utenteFaOrdine = false;    // Global/UtenteFaOrdine is "1"
};

// The context of the logged-in operator, from the program-wide values.
AreaRightsContext areaRightsFromGlobals();

// Whether the operator may open the area of a toolbar key ("vendite",
// "incassi", "articoli", "clienti", "fidelity", "magazzino", "ordini",
// "stampe", "statistiche", "config", "fine"); keys compare without regard
// to case. A key the table does not know is refused.
bool areaConsentita(const QString& chiave, const AreaRightsContext& ctx);
// The same for the logged-in operator.
bool areaConsentita(const QString& chiave);

// The notice shown when an area is refused (shown as written).
QString testoAreaNonAbilitata();

} // namespace bn
