#pragma once

#include <QList>
#include <QStringList>

namespace bn {

namespace db {
class Connection;
}

namespace ordini {

// The list of ordered articles: what the open customer orders of every store
// hold, summed by article, description and the variant descriptions in use.
// The headers are set here ("codice", "descrizione", the variant captions
// that are not empty, "quantità"), never taken from the query.
struct ListaImpegni {
    QStringList intestazioni;
    QList<QStringList> righe;
};

ListaImpegni leggiListaImpegni(db::Connection& conn);

} // namespace ordini
} // namespace bn
