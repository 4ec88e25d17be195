#pragma once

// What every simulated workstation process of the sales tests does at its
// start: the options --conn, --computer and --data beside its own, and a
// workstation of store NEG1, operator MARIO, register 1, in that computer's
// name, with the lock waits' short pause.

#include "base/Globals.h"
#include "base/SystemMessageBox.h"
#include "components/avvisora/clsMSGs.h"
#include "core/LogFile.h"
#include "core/ProgramState.h"
#include "core/StoreRecord.h"
#include "db/Connection.h"
#include "db/TableLocks.h"
#include "shell/frmLocked.h"

#include <QCommandLineOption>
#include <QCommandLineParser>
#include <QCoreApplication>
#include <QList>

#include <exception>
#include <iostream>

namespace bn::test {

class PostazioneSimulata {
public:
    // Reads the command line with the program's own options `altre` too.
    PostazioneSimulata(QCoreApplication& app, const QList<QCommandLineOption>& altre = {}) {
        parser.addOptions({m_conn, m_computer, m_data});
        parser.addOptions(altre);
        parser.process(app);
        CreaOggettiGlobali();
        gLog->setActive(false);
        if (!gMsg) gMsg = new clsMSGs();
        gCodPV = QStringLiteral("NEG1");
        gOperatore = QStringLiteral("MARIO");
        gDataPath = parser.value(m_data);
        if (!gDataPath.endsWith(QLatin1Char('/'))) gDataPath += QLatin1Char('/');
        gIniFile = gDataPath + QStringLiteral("banconova.ini");
        gFormatoValuta = QStringLiteral("#,##0.00");
        gNumeroRDC = 1;
        db::setComputerNameOverride(parser.value(m_computer));
        frmLocked::setPausaTentativi(0.002f);
    }
    QString connessione() const { return parser.value(m_conn); }
    // Every message box, of the system or of the library, gets its answer here.
    static void rispondi(const SystemMessageHandler& risposta) {
        setSystemMessageHandler(risposta);
        setLibraryBoxTestHook(risposta);
    }
    // Opens the workstation's connection; false, having said "error <why>",
    // when it does not open.
    bool apri(db::Connection& conn) const {
        try {
            conn.open(connessione());
            return true;
        } catch (const std::exception& e) {
            std::cout << "error " << e.what() << std::endl;
            return false;
        }
    }

    QCommandLineParser parser;

private:
    const QCommandLineOption m_conn{QStringLiteral("conn"), QStringLiteral("connection string"), QStringLiteral("s")};
    const QCommandLineOption m_computer{QStringLiteral("computer"), QStringLiteral("computer name"),
                                        QStringLiteral("name")};
    const QCommandLineOption m_data{QStringLiteral("data"), QStringLiteral("data folder"), QStringLiteral("folder")};
};

} // namespace bn::test
