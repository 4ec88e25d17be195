#pragma once

#include <QString>

namespace bn {

// Qt's own texts (the buttons and labels of its file, folder, print and
// input dialogs, the standard buttons of its message boxes) in Italian,
// whatever the machine's locale: the program speaks Italian everywhere.

// The folder of Qt's catalogues on this machine.
QString qtTranslationsFolder();

// Installs Qt's Italian catalogues from `folder` into the application,
// in place of those of an earlier call. Call it once, right after the
// application object is made. Without them the program goes on with Qt's
// English texts and one warning line names the folder. True when installed.
bool installQtTranslations(const QString& folder = qtTranslationsFolder());

} // namespace bn
