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

QString BrowseForFolder(const QString& title, QWidget* owner) {
    const QString caption = title.isEmpty() ? QStringLiteral("Selezionare un folder") : title;
    QString chosen;
    if (hookSlot())
        chosen = hookSlot()(caption, owner);
    else
        chosen = QFileDialog::getExistingDirectory(
            owner, caption, QString(), QFileDialog::ShowDirsOnly | QFileDialog::DontResolveSymlinks);
    if (chosen.isEmpty()) return {};
    // Only file-system folders can be chosen.
    if (!QFileInfo(chosen).isDir()) return {};
    return QDir::cleanPath(QDir::fromNativeSeparators(chosen));
}

} // namespace bn
