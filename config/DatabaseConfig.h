#pragma once

#include <QString>

namespace bn {

// Whether a chosen folder may become the data folder: it holds the main INI
// file banconova.ini or the database file, or the user asked for a new
// database, which will be made there. `cartella` ends with "/".
bool cartellaDatiAccettabile(const QString& cartella, const QString& fileDatabase, bool nuovoDatabase);

} // namespace bn
