// Lockclear: empties the table of table locks that a workstation which
// stopped while holding them left behind.
#include "core/ProgramState.h"
#include "shell/MessageBoxHandler.h"
#include "tools/common/AccessoConfigurazione.h"
#include "tools/common/DatabaseInstallazione.h"
#include "tools/lockclear/frmSblocca.h"
#include "widgets/QtTranslations.h"
#include "widgets/ScreenFonts.h"

#include <QApplication>

int main(int argc, char** argv) {
    bn::installScreenFonts();
    QApplication app(argc, argv);
    QCoreApplication::setApplicationName(QStringLiteral("Lockclear"));
    bn::installQtTranslations();
    bn::InstallaMessageBoxDiSistema();
    bn::CreaOggettiGlobali();

    bn::manutenzione::databaseInstallazione();
    // A login that does not succeed ends the program with code 0 before the window is built, so
    // the clearing button is never reachable without it.
    if (!bn::manutenzione::loginConfigurazione()) return 0;

    bn::lockclear::frmSblocca window;
    // Fine is emitted from inside a click or close handler; the queued connection lets that
    // handler return before quit() runs.
    QObject::connect(&window, &bn::lockclear::frmSblocca::Fine, &app, &QCoreApplication::quit,
                     Qt::QueuedConnection);
    window.show();
    return app.exec();
}
