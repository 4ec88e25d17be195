#pragma once

#include "shell/Automation.h"
#include "shell/frmMain.h"

#include <QIcon>
#include <QStringList>
#include <memory>
#include <optional>

namespace bn {

struct OpzioniAvvio {
    // The command line; by default the program's own.
    std::optional<QStringList> argomenti;
    // How long the splash window stays after the login, at least.
    double attesaSplashSecondi = 5.0;
};

// What start-up leaves behind: the main window when the program goes on in
// the event loop, or the exit code when start-up ended it (a cancelled
// login, a database type it does not handle, a failure shown with its step).
struct EsitoAvvio {
    std::unique_ptr<frmMain> finestra;
    std::unique_ptr<Automazione> automazione;
    int codiceUscita = 0;
    bool avviato() const { return finestra != nullptr; }
};

// The start procedure: creates the program-wide objects, reads the settings,
// shows the splash window, loads the main window, opens the database and
// brings its schema up to date, runs the operator login, loads the store
// record and hands over to the main window. Every failure is shown with the
// text of the step it happened in, and start-up ends.
EsitoAvvio Main(const OpzioniAvvio& opzioni = {});

// The program's icon, drawn once.
QIcon iconaProgramma();

} // namespace bn
