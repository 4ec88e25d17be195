// main() of every test executable: an offscreen application, settings and
// data folders isolated from the user's, Qt's own texts in Italian, then
// GoogleTest.
#include "base/Clock.h"
#include "db/Connection.h"
#include "widgets/QtTranslations.h"
#include "widgets/ScreenFonts.h"

#include <QApplication>
#include <QTemporaryDir>

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <cstdlib>

int main(int argc, char** argv) {
    bn::Clock::cacheLocalTimeZone();
    // Discovery runs the executable without the tests' environment, so the
    // platform has to be chosen here.
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");

    QTemporaryDir home;
    if (home.isValid()) {
        qputenv("XDG_CONFIG_HOME", (home.path() + "/config").toUtf8());
        qputenv("XDG_DATA_HOME", (home.path() + "/data").toUtf8());
        qputenv("XDG_CACHE_HOME", (home.path() + "/cache").toUtf8());
        if (qEnvironmentVariableIsEmpty("XDG_RUNTIME_DIR"))
            qputenv("XDG_RUNTIME_DIR", home.path().toUtf8());
    }

    // The windows are drawn with the faces the program ties them to.
    bn::installScreenFonts();
    QApplication app(argc, argv);
    QCoreApplication::setApplicationName(QStringLiteral("Banconova"));
    // Qt's dialogs speak Italian, as in the programs.
    bn::installQtTranslations();
    // Engines give up on a lock quickly, so conflict tests stay short.
    bn::db::Connection::setLockWaitMs(200);
    testing::InitGoogleMock(&argc, argv);
    return RUN_ALL_TESTS();
}
