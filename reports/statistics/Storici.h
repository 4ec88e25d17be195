#pragma once

#include <QString>
#include <QStringList>

namespace bn {

namespace db {
class Connection;
}

namespace statistiche {

// The history databases that the archiving program writes into STORICI of
// the program folder: the files without extension, by name. Empty when the
// folder is missing.
QStringList elencoStorici(const QString& cartellaProgramma);

// Opens one of them for reading only, for one computation of the sales
// list. False when it did not open (reported).
bool apriStorico(db::Connection& conn, const QString& cartellaProgramma, const QString& nome);

} // namespace statistiche
} // namespace bn
