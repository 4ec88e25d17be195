#pragma once

#include <QString>
#include <QStringView>
#include <cstdint>

namespace bn::driver {

// The one guard before a text from the user or the database enters a
// frame, a document or a command: control characters and the protocol's
// delimiters go whatever the cleaning level; then the text is cleaned at
// that level (level 0 only trims).
QString testoSicuro(const QString& testo, int16_t livello, QStringView delimitatori, bool maiuscolo = false);
// The same guard for a protocol whose printer reads its delimiters as word
// breaks: each delimiter becomes `alPosto` instead of going.
QString testoSicuro(const QString& testo, int16_t livello, QStringView delimitatori, QChar alPosto,
                    bool maiuscolo);

// Only control characters and delimiters removed, nothing trimmed or cut:
// for fields the printer takes as they are (codes, references).
QString senzaDelimitatori(const QString& testo, QStringView delimitatori);

// A value for a double-quoted XML attribute: & < > " and ' escaped,
// control characters removed.
QString attributoXml(const QString& testo);

// The text padded with blanks and cut to n characters.
QString pad(const QString& testo, int n);

} // namespace bn::driver
