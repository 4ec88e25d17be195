// A second workstation issuing the deferred invoice of receipts 1 and 2 of
// store NEG1: connects, says "pronta", waits for a line on its input, issues
// and prints the outcome's number. A process of its own, because the program's
// settings, log and message hooks are made for one workstation a process.
#include "cash/FatturaDifferita.h"
#include "cash/RegistroCassa.h"

#include "base/Clock.h"
#include "base/Globals.h"
#include "components/avvisora/clsMSGs.h"
#include "core/ProgramState.h"
#include "core/StampeDocumenti.h"
#include "core/StoreRecord.h"
#include "db/Connection.h"
#include "shell/AreaRights.h"

#include <QCoreApplication>
#include <QDateTime>
#include <iostream>
#include <string>

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    if (argc < 2) return 2;
    using namespace bn;
    db::Connection conn;
    conn.open(QString::fromLocal8Bit(argv[1]));
    db::Connection::setLockWaitMs(10000);
    gMsg = new clsMSGs();
    gCodPV = QStringLiteral("NEG1");
    gOperatore = QStringLiteral("MARIO");
    gOpAdmin = true;
    gFormatoValuta = QStringLiteral("#,##0.00");
    gNumeratoreFattDiff = 0;
    gLetteraleFatture = QString();
    gLetteraleFattDiff = QStringLiteral("D");
    Clock::setFixed(QDateTime(QDate(2026, 3, 9), QTime(10, 0)));
    stampeDocumenti().fattura = {};
    // Both workstations share one computer name and so the table lock: the
    // database must keep them apart by itself.
    impostaBloccoTabelle([](db::Connection&, const QString&) { return true; });
    std::cout << "pronta" << std::endl;
    std::string riga;
    std::getline(std::cin, riga);
    const RisultatoFattura r = EmettiFatturaDifferita(conn, gCodPV, {1, 2});
    std::cout << static_cast<int>(r.esito) << std::endl;
    return 0;
}
