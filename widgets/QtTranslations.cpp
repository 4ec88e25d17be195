#include "widgets/QtTranslations.h"

#include <QCoreApplication>
#include <QLibraryInfo>
#include <QLocale>
#include <QPointer>
#include <QTranslator>

namespace bn {
namespace {

// The translator of the latest call; the application owns it.
QPointer<QTranslator>& installed() {
    static QPointer<QTranslator> translator;
    return translator;
}

bool loadItalian(QTranslator& translator, const QString& folder) {
    const QLocale italian(QLocale::Italian, QLocale::Italy);
    // "qt" gathers every module catalogue the folder has for the language
    // (qtbase and qtmultimedia on Debian); qtbase alone holds the dialogs'
    // texts, where the gathering catalogue is not shipped.
    for (const char* catalogue : {"qt", "qtbase"})
        if (translator.load(italian, QString::fromLatin1(catalogue), QStringLiteral("_"), folder))
            return true;
    return false;
}

} // namespace

QString qtTranslationsFolder() {
    return QLibraryInfo::path(QLibraryInfo::TranslationsPath);
}

bool installQtTranslations(const QString& folder) {
    QCoreApplication* app = QCoreApplication::instance();
    if (!app) return false;
    delete installed().data(); // a translator leaves the application as it goes
    auto* translator = new QTranslator(app);
    if (loadItalian(*translator, folder) && QCoreApplication::installTranslator(translator)) {
        installed() = translator;
        return true;
    }
    delete translator;
    qWarning("%s: traduzioni italiane di Qt (qt_it.qm, qtbase_it.qm) non trovate in %s: "
             "le finestre standard di Qt restano in inglese",
             qUtf8Printable(QCoreApplication::applicationName()), qUtf8Printable(folder));
    return false;
}

} // namespace bn
