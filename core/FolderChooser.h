#pragma once

#include <QString>
#include <functional>

class QWidget;

namespace bn {

// Lets the user pick a folder and answers its path without a final "/"
// (the root stays "/"), or "" when the user cancelled. The title defaults
// to "Selezionare un folder"; the dialog belongs to `owner` when given.
QString BrowseForFolder(const QString& title = QString(), QWidget* owner = nullptr);

// Tests answer the chooser through a hook: it gets the title and owner and
// returns what the user would have picked ("" for cancel). Returns the
// previous hook; an empty one shows the real dialog again.
using FolderChooserHook = std::function<QString(const QString& title, QWidget* owner)>;
FolderChooserHook setFolderChooserHook(FolderChooserHook hook);

} // namespace bn
