#include "core/FileLookup.h"

#include "base/Cp1252.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>

namespace bn {
namespace {

QString& programFolderOverride() {
    static QString folder;
    return folder;
}

} // namespace

QString unisciPercorso(const QString& folder, const QString& name) {
    if (folder.isEmpty() || folder.endsWith(QLatin1Char('/'))) return folder + name;
    return folder + QLatin1Char('/') + name;
}

QString conSeparatoreFinale(const QString& folder) {
    return unisciPercorso(folder, QString());
}

QString trovaFile(const QString& folder, const QString& name) {
    const QString exact = unisciPercorso(folder, name);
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
    return trovaFile(path.left(slash + 1), path.mid(slash + 1));
}

bool fileEsiste(const QString& folder, const QString& name) {
    return QFileInfo(trovaFile(folder, name)).isFile();
}

bool fileApribile(const QString& folder, const QString& name) {
    const QString path = trovaFile(folder, name);
    if (!QFileInfo(path).isFile()) return false;
    QFile f(path);
    return f.open(QIODevice::ReadOnly);
}

bool leggiPrimaRiga(const QString& path, QString& line) {
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly)) return false;
    // A first line longer than this is no marker file's content.
    const QByteArray head = f.read(64 * 1024);
    if (head.isEmpty()) return false;
    qsizetype end = 0;
    while (end < head.size() && head[end] != '\r' && head[end] != '\n')
        ++end;
    line = fromCp1252(head.left(end));
    return true;
}

QString cartellaProgramma() {
    if (!programFolderOverride().isEmpty()) return programFolderOverride();
    return QCoreApplication::applicationDirPath();
}

void impostaCartellaProgramma(const QString& folder) {
    QString f = folder;
    while (f.size() > 1 && f.endsWith(QLatin1Char('/')))
        f.chop(1);
    programFolderOverride() = f;
}

} // namespace bn
