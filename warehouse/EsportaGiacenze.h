#pragma once

#include <QByteArray>
#include <QString>

namespace bn {

class PrintableList;

// The stock list as tab-separated Windows-1252 text: the headers, then one
// line per list line, of the columns wider than 10 twips, each text followed
// by a tab except in the list's last column; CR LF after every line.
QByteArray testoEsportazione(const PrintableList& lista);

// Writes the text under a temporary name beside the file and renames it at
// the end, so a failure leaves any earlier file whole. False with the
// reason when it could not.
bool scriviEsportazione(const QByteArray& testo, const QString& percorso, QString& errore);

} // namespace bn
