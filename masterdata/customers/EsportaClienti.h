#pragma once

#include <QString>

namespace bn {

namespace db {
class Connection;
}

namespace clienti {

// Writes every CLIFOR row of every store, by surname and first name, into
// the file: Windows-1252, one CRLF line a row of 17 fields separated by ";",
// unquoted, carriage returns dropped from the notes. The file is written
// under a temporary name and renamed, so a failed export leaves the earlier
// file as it was. False when the rows could not be read (reported) or the
// file not written (*errore says why).
bool esportaClienti(db::Connection& conn, const QString& percorso, QString* errore);

} // namespace clienti
} // namespace bn
