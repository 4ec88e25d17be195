// Compattore: backup copies of the database file in rotation, then the
// file compacted in place. "/A" runs at once and ends (the main program
// starts it so at its exit).
#include "base/SystemMessageBox.h"
#include "core/FileLookup.h"
#include "shell/MessageBoxHandler.h"
#include "tools/common/DatabaseInstallazione.h"
#include "tools/compattore/frmCompact.h"
#include "widgets/QtTranslations.h"
#include "widgets/ScreenFonts.h"

#include <QApplication>

int main(int argc, char** argv) {
    bn::installScreenFonts();
    QApplication app(argc, argv);
    QCoreApplication::setApplicationName(QStringLiteral("compattore"));
    bn::installQtTranslations();
    bn::InstallaMessageBoxDiSistema();

    QStringList argomenti = QCoreApplication::arguments();
    argomenti.removeFirst();
    const bn::compattore::Opzioni opzioni =
        bn::compattore::opzioniDaComando(argomenti.join(QLatin1Char(' ')), bn::cartellaProgramma());
    if (!opzioni.errore.isEmpty()) {
        bn::MsgBoxSistema(opzioni.errore, bn::mb::OKOnly);
        return 1;
    }
    const bn::manutenzione::DatabaseInstallazione database = bn::manutenzione::databaseInstallazione();
    if (database.tipo != 1) {
        // On a server the engine keeps its own files; there is nothing here
        // to copy or compact.
        if (!opzioni.automatico)
            bn::MsgBoxSistema(QStringLiteral("Il database di questa installazione è su un server: "
                                             "copie e compattazione si fanno con gli strumenti del server."),
                              bn::mb::OKOnly);
        return 0;
    }

    bn::compattore::frmCompact window(opzioni, database.file, bn::cartellaProgramma());
    QObject::connect(&window, &bn::compattore::frmCompact::Fine, &app, &QCoreApplication::quit,
                     Qt::QueuedConnection);
    window.start();
    if (opzioni.automatico) return 0;
    return app.exec();
}
