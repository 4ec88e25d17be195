#pragma once

#include "masterdata/articles/SchedaArticolo.h"

#include <QDate>
#include <QList>
#include <QString>

namespace bn {
namespace db {
class Connection;
}

namespace articoli {

// The promotional prices of an article, written the moment they are
// confirmed or deleted, apart from the article's own save. Every value is
// bound; failures throw DbError.

// The article's promotional prices in the order of their ids.
QList<PrezzoPromo> leggiPrezziPromo(db::Connection& conn, const QString& articolo);

// Writes one promotional price: a new row when id is 0 (the id the database
// gives it is returned), otherwise the row with that id.
int64_t salvaPrezzoPromo(db::Connection& conn, int64_t id, const QString& articolo, const QDate& inizio,
                         const QDate& fine, Currency prezzo);

void eliminaPrezzoPromo(db::Connection& conn, int64_t id);

// The notice that refuses a promotional price before it is written, or
// the empty text. A chain client changes them only while the article's
// "agg.bloccato" is ticked.
QString rifiutoPrezzoPromo(bool catenaBloccata, const QDate& inizio, const QDate& fine, double prezzo);

} // namespace articoli
} // namespace bn
