// Banconova: the point-of-sale and shop-management program.
#include "app/Main.h"

#include "base/Clock.h"
#include "widgets/QtTranslations.h"
#include "widgets/ScreenFonts.h"

#include <QApplication>

int main(int argc, char** argv) {
    // This changes the process environment, so it comes before QApplication and whatever threads
    // start with it could be reading TZ.
    bn::Clock::cacheLocalTimeZone();
    bn::installScreenFonts();
    QApplication app(argc, argv);
    QCoreApplication::setApplicationName(QStringLiteral("Banconova"));
    bn::installQtTranslations();
    bn::EsitoAvvio avvio = bn::Main();
    // A failed start hands its code to the system and skips the event loop.
    if (!avvio.avviato()) return avvio.codiceUscita;
    return app.exec();
}
