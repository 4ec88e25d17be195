#include "core/FolderChooser.h"

#include <QDir>
#include <QFileDialog>

namespace bn {
namespace {

FolderChooserHook& hookSlot() {
    static FolderChooserHook hook;
    return hook;
}

} // namespace

FolderChooserHook setFolderChooserHook(FolderChooserHook hook) {
    FolderChooserHook previous = std::move(hookSlot());
    hookSlot() = std::move(hook);
    return previous;
}

QString BrowseForFolder(const QString& title, QWidget* owner, const QString& start) {
    const QString caption = title.isEmpty() ? QStringLiteral("Selezionare un folder") : title;
    // A folder that is gone opens nowhere in particular, not at a parent.
    const QString inizio = !start.isEmpty() && QFileInfo(start).isDir() ? QDir::cleanPath(start) : QString();
    QString chosen;
    if (hookSlot())
        chosen = hookSlot()(caption, owner, inizio);
    else
        chosen = QFileDialog::getExistingDirectory(
            owner, caption, inizio, QFileDialog::ShowDirsOnly | QFileDialog::DontResolveSymlinks);
    if (chosen.isEmpty()) return {};
    // Only file-system folders can be chosen.
    if (!QFileInfo(chosen).isDir()) return {};
    return QDir::cleanPath(QDir::fromNativeSeparators(chosen));
}

} // namespace bn
