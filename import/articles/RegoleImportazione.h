#pragma once

#include "import/sources/LetturaCelle.h"

#include <QString>
#include <QStringList>

#include <optional>
#include <vector>

namespace bn::importa {

// The hint an origin list shows until something is chosen or typed; a list
// still showing it means "ignore", never a fixed value.
inline const QString kSuggerimentoFisso = QStringLiteral("(se fisso digitare qui)");
inline const QString kVuotoIgnora = QStringLiteral("vuoto/ignora");

// The pattern match of the old run-time's Like: "?" one character, "#" one
// digit, "*" any run, "[abc]" "[a-z]" "[!abc]" one character of (or not of)
// a set; everything else matches itself. A "[" without its "]" matches nothing.
bool corrispondeModello(const QString& testo, const QString& modello);

// The source column proposed for each destination: for destination i the
// first source column k (from 1) whose upper-cased name, as "*name*", matches
// the upper-cased caption or column name; 0 when none does.
std::vector<int> proponiColonne(const QStringList& didascalie, const QStringList& colonneDestinazione,
                                const QStringList& colonneOrigine);

// How many times `cercato` occurs in `riga`, letter case aside, searching
// again two characters after each match.
int CountOccurrencies(const QString& cercato, const QString& riga);

// The layout guessed from a text file's first two lines.
enum class Disposizione { Nessuna, Virgola, PuntoEVirgola, Tab, Fissa };
Disposizione sceltaSeparatore(int nTab, int nComma, int nSemi);
// `seconda` is null when the file has one line only.
Disposizione individuaDisposizione(const QString& prima, const QString& seconda);

// A value of more than one character enclosed in double quotes, without them.
QString senzaVirgolette(const QString& valore);

// The separator list: entry 0 ",", 1 ";", 2 "Tab"; with no entry chosen the
// typed text read as a decimal character code (blanks ignored, the leading
// number, halves to even; none gives 0, the NUL character). False for a code
// outside 0..255.
bool separatoreDaLista(int indice, const QString& testo, QChar& separatore);
// The code a preset keeps for the list's state.
int codiceSeparatore(int indice, const QString& testo);

// A price or cost of a fixed-width file: without "." or "," a whole number
// of hundredths ("001250" 12.50); otherwise read as a cell is, with the
// field's decimal mark `decimale` where it reads two ways. Empty for blanks.
NumeroCella importoCentesimi(const QString& campo, QChar decimale = QChar());

// Yes/no from text: false for "", " ", "0", "N", "NO" and "FALSE" (letter
// case aside), true for anything else.
bool valoreSiNo(const QString& testo);

// A field of the fixed-width layout dialog's grid.
struct RigaCampo {
    int num = 0;
    int da = 0;
    int a = 0;
    QString nome;
};

// The checks of a field being confirmed: the empty text when it passes,
// else the notice; `focus` 0 first character, 1 last character, 2 name.
QString controllaCampo(const QString& da, const QString& a, const QString& nome, int& focus);
// Places a confirmed field: `modificata` is the position (from 0) of the row
// being edited, -1 when adding. Neighbours are cut back or stretched to touch it.
void collocaCampo(std::vector<RigaCampo>& righe, int modificata, int da, int a, const QString& nome);

} // namespace bn::importa
