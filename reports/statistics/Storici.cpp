/*
 * Lists the files of the STORICI folder and opens one of them as a read-only SQLite connection;
 * both go through the same folder helper, so a listed name can be handed to the opener as it is.
 */
#include "reports/statistics/Storici.h"

#include "db/DbAccess.h"

#include <QDir>
#include <QFileInfo>

namespace bn::statistiche {

namespace {

QString cartellaStorici(const QString& cartellaProgramma) {
    return QDir(cartellaProgramma).filePath(QStringLiteral("STORICI"));
}

} // namespace

QStringList elencoStorici(const QString& cartellaProgramma) {
    QStringList nomi;
    const QFileInfoList voci =
        QDir(cartellaStorici(cartellaProgramma)).entryInfoList(QDir::Files, QDir::Name | QDir::IgnoreCase);
    // A dot anywhere in the name excludes the file: `2024` is listed, `2024.db` is not.
    for (const QFileInfo& f : voci)
        if (!f.fileName().contains(QLatin1Char('.'))) nomi << f.fileName();
    return nomi;
}

bool apriStorico(db::Connection& conn, const QString& cartellaProgramma, const QString& nome) {
    const QString file = QDir(cartellaStorici(cartellaProgramma)).filePath(nome);
    return db::ApriConnessione(conn, QStringLiteral("Provider=QSQLITE;Data Source=") + file +
                                         QStringLiteral(";Mode=Read"));
}

} // namespace bn::statistiche
