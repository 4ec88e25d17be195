#pragma once

#include <QString>

namespace bn {

// One mark per group of the configuration dialog: set by the controls'
// change reactions, read by the save, which writes only marked groups.
struct SegniModifica {
    bool db = false;            // database type and location
    bool nomi = false;          // category captions and closure backup
    bool generali = false;      // workstation options and register
    bool negozio = false;       // store record and e-invoice seller data
    bool repartiTotali = false; // departments and payment totals
    bool tasti = false;         // fast keys
    bool pagine = false;        // fast-key pages
};

// How a group step ended.
enum class EsitoPasso {
    Avanti, // written (or nothing to write): the save goes on
    Fine,   // a check refused or a write failed: reported, the save ends
};

// The group steps of the save, each run only when its mark is set. A step
// reports its own failure before returning Fine.
class PassiSalvataggio {
public:
    virtual ~PassiSalvataggio() = default;
    // The administrator right, checked again at every save.
    virtual bool amministratore() = 0;
    // Opens the save's connection from the database frame; false when it
    // cannot be opened (the step reports it and puts the previous
    // connection string back).
    virtual bool connessione() = 0;
    // Whether the connection step has just made the database it opened (the
    // program's tables laid into an empty one): the save then writes every
    // group the window holds into it, and the database settings last.
    virtual bool databaseNuovo() const { return false; }
    // Gives up the database the connection step made, after a later step
    // failed: the settings keep naming the previous one, and the owner is
    // told.
    virtual void scartaDatabaseNuovo() {}
    virtual EsitoPasso database() = 0;
    virtual EsitoPasso nomi() = 0;
    virtual EsitoPasso generali() = 0;
    // Applies and stores the register choice; returns whether it applied.
    // A choice that does not apply is left as stored and the save goes on.
    virtual bool registro() = 0;
    virtual EsitoPasso negozio() = 0;
    virtual EsitoPasso repartiTotali() = 0;
    virtual EsitoPasso tasti() = 0;
    virtual EsitoPasso pagine() = 0;
};

struct RisultatoSalvataggio {
    bool completo = false; // the sequence reached its end
    bool registroApplicato = false;
    QString fermatoA; // the step that ended it: "diritti", "connessione", "database" ...
};

// Runs the save sequence. `pagineCaricate` says whether the pages of the
// database groups were filled when the window opened: when they were not
// (the dialog's connection failed), the store record, departments, totals,
// keys and pages are never written, so empty pages cannot overwrite the
// stored ones. At the end every mark but `nomi` is cleared; an early end
// keeps them all. A database the connection step made is filled with
// every group the window holds, whatever is marked, before the database
// settings name it; any failure on the way gives it up.
RisultatoSalvataggio eseguiSalvataggio(SegniModifica& segni, PassiSalvataggio& passi, bool pagineCaricate);

// The save of the database-only view: the connection the frame describes is
// tested and the database settings are written, whatever is marked. It
// runs before any operator has logged in and before the other settings are
// read, so neither the right nor any other group comes into it.
RisultatoSalvataggio eseguiSalvataggioDatabase(PassiSalvataggio& passi);

} // namespace bn
