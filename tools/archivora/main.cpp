// Archivora: moves the documents before a chosen day into a history
// database and keeps the stock with two inventory documents.
#include "core/FileLookup.h"
#include "core/ProgramState.h"
#include "core/SettingsCatalogue.h"
#include "core/StoreRecord.h"
#include "shell/MessageBoxHandler.h"
#include "tools/archivora/frmStoricizza.h"
#include "tools/common/AccessoConfigurazione.h"
#include "tools/common/DatabaseInstallazione.h"
#include "widgets/QtTranslations.h"
#include "widgets/ScreenFonts.h"

#include <QApplication>

// Prepares fonts, translations, message boxes and global objects, then reads the store code and
// asks for the login before the only window opens. gCodPV has to be set by then, as the window
// hands it to storicizza(). A refused login ends the program with 0; otherwise the event loop runs
// until the window emits Fine.
int main(int argc, char** argv) {
    bn::installScreenFonts();
    QApplication app(argc, argv);
    QCoreApplication::setApplicationName(QStringLiteral("Archivora"));
    bn::installQtTranslations();
    bn::InstallaMessageBoxDiSistema();
    bn::CreaOggettiGlobali();

    bn::manutenzione::databaseInstallazione();
    bn::gCodPV = bn::read(bn::cfg::Config::CodPV);
    if (!bn::manutenzione::loginConfigurazione()) return 0;

    bn::archivora::frmStoricizza window(bn::cartellaProgramma());
    // Queued so that quit() runs from the event loop, after termina() and the handler that called
    // it have returned.
    QObject::connect(&window, &bn::archivora::frmStoricizza::Fine, &app, &QCoreApplication::quit,
                     Qt::QueuedConnection);
    window.show();
    return app.exec();
}
