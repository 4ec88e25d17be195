/*
 * Builds paths and finds files whose spelling may differ in case. The full-path lookup splits at
 * the last slash and hands both parts to the folder lookup, which lists the folder only when the
 * exact name is missing.
 */
#include "base/PathLookup.h"

#include <QDir>
#include <QFileInfo>

namespace bn {

QString unisciPercorso(const QString& folder, const QString& name) {
    if (folder.isEmpty() || folder.endsWith(QLatin1Char('/'))) return folder + name;
    return folder + QLatin1Char('/') + name;
}

QString conSeparatoreFinale(const QString& folder) {
    return unisciPercorso(folder, QString());
}

QString trovaFile(const QString& folder, const QString& name) {
    const QString exact = unisciPercorso(folder, name);
    // An empty name would match nothing, so the folder comes back unread.
    if (name.isEmpty() || QFileInfo::exists(exact)) return exact;
    const QDir dir(folder.isEmpty() ? QStringLiteral(".") : folder);
    const QStringList entries = dir.entryList(
        QDir::Files | QDir::Dirs | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot, QDir::Name);
    for (const QString& entry : entries) {
        if (QString::compare(entry, name, Qt::CaseInsensitive) == 0) return unisciPercorso(folder, entry);
    }
    return exact;
}

QString trovaPercorso(const QString& path) {
    const qsizetype slash = path.lastIndexOf(QLatin1Char('/'));
    if (slash < 0) return trovaFile(QString(), path);
    // The slash stays with the folder, so "/a.ini" is looked up in "/" and not in the current
    // folder.
    return trovaFile(path.left(slash + 1), path.mid(slash + 1));
}

} // namespace bn
