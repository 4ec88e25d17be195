/*
 * Tells callers whether a marker file is present or can be opened, reads the first line of a text
 * file, and keeps the program folder, which a caller can override.
 */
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

bool fileEsiste(const QString& folder, const QString& name) {
    return QFileInfo(trovaFile(folder, name)).isFile();
}

bool fileApribile(const QString& folder, const QString& name) {
    const QString path = trovaFile(folder, name);
    if (!QFileInfo(path).isFile()) return false;
    QFile f(path);
    return f.open(QIODevice::ReadOnly);
}

// An empty file answers false and leaves `line` alone; a file that begins with a line end answers
// true with an empty `line`.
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

// "/opt/app//" is kept as "/opt/app" and a lone "/" stays. An empty folder drops the override, so
// the executable's folder counts again.
void impostaCartellaProgramma(const QString& folder) {
    QString f = folder;
    while (f.size() > 1 && f.endsWith(QLatin1Char('/')))
        f.chop(1);
    programFolderOverride() = f;
}

} // namespace bn
