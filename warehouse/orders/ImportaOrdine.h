#pragma once

#include "warehouse/orders/DocumentoOrdine.h"

#include <QString>
#include <functional>
#include <optional>

namespace bn {

namespace db {
class Connection;
}

namespace ordini {

// An order of another archive, as the supplier tab takes it in.
struct OrdineEsterno {
    QDate data;
    QString nomeFornitore;         // surname, a blank and name, trimmed: the supplier box searches it
    bool righeLette = false;       // false: the rows could not be read
    std::vector<RigaOrdine> righe; // the rows whose article is known here, all open
};

// The connection string of an archive file, opened for reading only.
QString stringaArchivio(const QString& file);

// Reads the archive's order of this store (the archive is only read) and
// keeps the rows whose code the local article lookup finds (a local barcode
// counts), silently; for each other row avvisa gets its notice. A row named
// by a local barcode takes its article's code (and, having no variants of
// its own, the barcode's). nullopt when the archive has no such order or its
// header cannot be read; an error of the local database is raised.
std::optional<OrdineEsterno> leggiOrdineEsterno(db::Connection& archivio, db::Connection& locale, int64_t id,
                                                const std::function<void(const QString&)>& avvisa);

} // namespace ordini
} // namespace bn
