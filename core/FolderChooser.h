#pragma once

#include <QString>
#include <functional>

class QWidget;

namespace bn {

// Lets the user pick a folder and answers its path without a final "/"
// (the root stays "/"), or "" when the user cancelled. The title defaults
// to "Selezionare un folder"; the dialog belongs to `owner` when given and
// opens at `start` when that folder exists.
QString BrowseForFolder(const QString& title = QString(), QWidget* owner = nullptr,
                        const QString& start = QString());

// Tests answer the chooser through a hook: it gets the title, owner and the
// folder the dialog would open at ("" when none) and returns what the user
// would have picked ("" for cancel). Returns the previous hook; an empty
// one shows the real dialog again.
using FolderChooserHook = std::function<QString(const QString& title, QWidget* owner, const QString& start)>;
FolderChooserHook setFolderChooserHook(FolderChooserHook hook);

} // namespace bn
