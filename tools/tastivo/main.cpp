// Tastivo: the on-screen keyboard for touch-screen tills.
#include "widgets/Sounds.h"
#include "tools/tastivo/KeyInjector.h"
#include "tools/tastivo/KeyTable.h"
#include "tools/tastivo/frmKeyboard.h"

#include <QApplication>
#include <QDir>
#include <QLockFile>
#include <QMessageBox>
#include <QStandardPaths>
#include <QTimer>
#include <cstdio>

int main(int argc, char** argv) {
    QApplication app(argc, argv);
    QCoreApplication::setApplicationName(QStringLiteral("Tastivo"));

    // One keyboard per user: a second start ends at once, without a word.
    QString runtime = QStandardPaths::writableLocation(QStandardPaths::RuntimeLocation);
    if (runtime.isEmpty()) runtime = QDir::tempPath();
    QLockFile lock(runtime + QStringLiteral("/tastivo.lock"));
    lock.setStaleLockTime(0); // only a lock whose program has ended is stale
    if (!lock.tryLock(0)) return 0;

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
