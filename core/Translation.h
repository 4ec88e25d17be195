#pragma once

#include "base/CiMap.h"

#include <QString>

namespace bn {

// Translation of captions and messages. The Italian text is the key; the
// language file lng-<LANGUAGE>.bnx in the data folder (Windows-1252, CR LF)
// holds one "text=translation" entry per line (both sides trimmed; lines
// without "=" are remarks). A text the file does not know is appended to it
// as "text=text", so the file collects what still needs translating.
//
// Appending is guarded so that the file always reads back: a text that
// could not be read back under its own key (a line break, an "=", blanks at
// either end, characters outside the code page) or whose key the file
// already has is not appended but only remembered for this process; the
// append itself holds a lock file beside the language file and writes the
// whole line at once, after a line end when the file lacks a final one,
// so two workstations appending at once do not mix their lines.

// The entries of the loaded language, keys without regard to case.
extern CiMap<QString> gLingua;
// The loaded language; empty when no translation is active.
extern QString gLinguaCorrente;

// True when the language is usable: loaded now, already loaded, or
// "ITALIANO" (any case). A missing file shows "Language '<name>' not
// available" and gives false; a file that fails half-way (a repeated key)
// shows the common error box and gives false, keeping what was read.
bool LoadLanguage(const QString& language);
// The translation of the text, or the text itself.
QString Traduci(const QString& text);

// The language file's path for a language (found without regard to case).
QString languageFile(const QString& language);

} // namespace bn
