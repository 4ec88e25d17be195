// Tastivo: the on-screen keyboard for touch-screen tills.
#include "tools/tastivo/KeyInjector.h"
#include "tools/tastivo/KeyTable.h"
#include "tools/tastivo/frmKeyboard.h"
#include "widgets/QtTranslations.h"
#include "widgets/ScreenFonts.h"
#include "widgets/Sounds.h"

#include <QApplication>
#include <QDir>
#include <QLocalServer>
#include <QLocalSocket>
#include <QLockFile>
#include <QMessageBox>
#include <QStandardPaths>
#include <QTimer>
#include <cstdio>

int main(int argc, char** argv) {
    bn::installScreenFonts();
    QApplication app(argc, argv);
    QCoreApplication::setApplicationName(QStringLiteral("Tastivo"));
    bn::installQtTranslations();

    // One keyboard per user: a second start ends at once, without a word,
    // after asking the running one to come to the front (without a window
    // manager it can fall behind the main window).
    QString runtime = QStandardPaths::writableLocation(QStandardPaths::RuntimeLocation);
    if (runtime.isEmpty()) runtime = QDir::tempPath();
    const QString raiseChannel = runtime + QStringLiteral("/tastivo.socket");
    QLockFile lock(runtime + QStringLiteral("/tastivo.lock"));
    lock.setStaleLockTime(0); // only a lock whose program has ended is stale
    if (!lock.tryLock(0)) {
        QLocalSocket running;
        running.connectToServer(raiseChannel);
        if (running.waitForConnected(1000)) {
            running.write("RAISE\n");
            running.waitForBytesWritten(1000);
            running.disconnectFromServer();
        }
        return 0;
    }

    QStringList arguments = QCoreApplication::arguments();
    arguments.removeFirst();
    double top = 0;
    std::optional<double> topPixels;
    if (bn::tastivo::topFromCommandLine(arguments, top)) topPixels = top;

    auto injector = bn::tastivo::createPlatformInjector();
    const bool canInject = injector->available();
    const QString reason = injector->reason();

    bn::tastivo::frmKeyboard keyboard(std::move(injector));
    QObject::connect(&keyboard, &bn::tastivo::frmKeyboard::Fine, &app, [] {
        // Lets the closing tone play out.
        QTimer::singleShot(bn::HaDispositivoWave() ? 200 : 0, qApp, &QCoreApplication::quit);
    });
    keyboard.start(topPixels);

    // Holding the lock, this copy owns the channel; a file left by a copy
    // that was killed is removed first.
    QLocalServer raiseRequests;
    QLocalServer::removeServer(raiseChannel);
    raiseRequests.setSocketOptions(QLocalServer::UserAccessOption);
    QObject::connect(&raiseRequests, &QLocalServer::newConnection, &keyboard, [&] {
        while (QLocalSocket* other = raiseRequests.nextPendingConnection()) {
            QObject::connect(other, &QLocalSocket::disconnected, other, &QObject::deleteLater);
            keyboard.show();
            keyboard.SetTopMostWindow(true);
        }
    });
    if (!raiseRequests.listen(raiseChannel))
        std::fprintf(stderr, "tastivo: %s\n", qPrintable(raiseRequests.errorString()));

    if (!canInject) {
        const QString text =
            QStringLiteral("La tastiera non può inviare i tasti agli altri programmi: %1.").arg(reason);
        std::fprintf(stderr, "tastivo: %s\n", qPrintable(text));
        auto* box = new QMessageBox(QMessageBox::Warning, QStringLiteral("Tastivo"), text, QMessageBox::Ok);
        box->setAttribute(Qt::WA_DeleteOnClose);
        box->setWindowFlag(Qt::WindowStaysOnTopHint);
        box->show();
    }
    return app.exec();
}
