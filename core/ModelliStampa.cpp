/*
 * Fills the data folder with the report definitions it lacks, taken from the program's resources.
 * The folder is listed once, before any copying, and names found there are skipped.
 */
#include "core/ModelliStampa.h"

#include "base/FileWriter.h"

#include <QDir>
#include <QFile>

namespace bn {

bool InstallaModelliStampa(const QString& dataPath) {
    const QDir cartella(dataPath);
    const QStringList presenti = cartella.entryList(QDir::Files);
    const QDir spediti(QString::fromLatin1(kCartellaModelliStampa));
    bool copiato = false;
    for (const QString& file : spediti.entryList(QDir::Files, QDir::Name)) {
        if (presenti.contains(file, Qt::CaseInsensitive)) continue;
        const QString destinazione = cartella.filePath(file);
        // A failed copy does not stop the loop; the remaining definitions are still tried.
        if (copyWholeFile(spediti.filePath(file), destinazione, FileAccess::Private)) {
            // Copies of resources are read-only; the shop edits its own.
            QFile::setPermissions(destinazione, QFileDevice::ReadOwner | QFileDevice::WriteOwner);
            copiato = true;
        }
    }
    return copiato;
}

} // namespace bn
