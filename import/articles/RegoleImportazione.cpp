/*
 * Holds the decisions of the article import that need no window: pattern matching, the proposal of
 * source columns, the guess of a text file's layout, the reading of separators, amounts and yes/no
 * values, and the checks and placing of fixed-width fields. The functions keep no state between
 * calls, so results depend on the arguments alone. Column proposals rest on the pattern match, and
 * the layout guess on counts taken from the first line.
 */
#include "import/articles/RegoleImportazione.h"

#include "base/Cp1252.h"
#include "base/VbFormat.h"
#include "core/CommonHelpers.h"

#include <cmath>

namespace bn::importa {

namespace {

bool corrisponde(const QString& t, qsizetype ti, const QString& m, qsizetype mi) {
    while (mi < m.size()) {
        const QChar c = m[mi];
        if (c == QLatin1Char('*')) {
            while (mi < m.size() && m[mi] == QLatin1Char('*'))
                ++mi;
            if (mi == m.size())
                return true;
            // Tries the rest of the pattern at each remaining position, the end of the text
            // included, so that "A*" followed by an empty-text match also succeeds. The recursion
            // gives back characters that a first, shorter run took wrongly.
            for (qsizetype k = ti; k <= t.size(); ++k)
                if (corrisponde(t, k, m, mi))
                    return true;
            return false;
        }
        if (ti >= t.size())
            return false;
        if (c == QLatin1Char('?')) {
            ++ti;
            ++mi;
        } else if (c == QLatin1Char('#')) {
            if (!t[ti].isDigit())
                return false;
            ++ti;
            ++mi;
        } else if (c == QLatin1Char('[')) {
            // The search starts after the "[", so "[]" is an empty set and matches no character,
            // while "[!]" matches any one character.
            const qsizetype fine = m.indexOf(QLatin1Char(']'), mi + 1);
            if (fine < 0)
                return false;
            qsizetype j = mi + 1;
            bool nega = false;
            if (j < fine && m[j] == QLatin1Char('!')) {
                nega = true;
                ++j;
            }
            bool dentro = false;
            for (; j < fine; ++j) {
                // A "-" makes a range only with a character on both sides: "[a-f]" takes a to f,
                // while "[a-]" takes "a" or "-".
                if (j + 2 < fine && m[j + 1] == QLatin1Char('-')) {
                    if (t[ti] >= m[j] && t[ti] <= m[j + 2])
                        dentro = true;
                    j += 2;
                } else if (t[ti] == m[j]) {
                    dentro = true;
                }
            }
            if (dentro == nega)
                return false;
            ++ti;
            mi = fine + 1;
        } else {
            if (t[ti] != c)
                return false;
            ++ti;
            ++mi;
        }
    }
    return ti == t.size();
}

} // namespace

bool corrispondeModello(const QString& testo, const QString& modello) { return corrisponde(testo, 0, modello, 0); }

std::vector<int> proponiColonne(const QStringList& didascalie, const QStringList& colonneDestinazione,
                                const QStringList& colonneOrigine) {
    std::vector<int> scelte;
    for (qsizetype i = 0; i < didascalie.size(); ++i) {
        const QString didascalia = didascalie[i].toUpper();
        const QString colonna = i < colonneDestinazione.size() ? colonneDestinazione[i].toUpper() : QString();
        int scelta = 0;
        for (qsizetype k = 0; k < colonneOrigine.size() && scelta == 0; ++k) {
            const QString modello = QLatin1Char('*') + colonneOrigine[k].toUpper() + QLatin1Char('*');
            // One source column may serve several destinations: "CODICE" matches both "CODICE
            // ARTICOLO" and "CODICE IVA". The loop stops at the first match, so the order of the
            // source columns decides between rivals.
            if (corrispondeModello(didascalia, modello) || corrispondeModello(colonna, modello))
                scelta = static_cast<int>(k + 1);
        }
        scelte.push_back(scelta);
    }
    return scelte;
}

int CountOccurrencies(const QString& cercato, const QString& riga) {
    if (riga.isEmpty() || cercato.isEmpty())
        return 0;
    int n = 0;
    qsizetype da = 0;
    while (da < riga.size()) {
        const qsizetype p = riga.indexOf(cercato, da, Qt::CaseInsensitive);
        if (p < 0)
            break;
        ++n;
        // Two separators side by side count once: in "a,,b" the match at 1 moves the search to 3,
        // past the second comma, and the result is 1.
        da = p + 2;
    }
    return n;
}

Disposizione sceltaSeparatore(int nTab, int nComma, int nSemi) {
    if (nTab < 2 && nComma < 2 && nSemi < 2)
        return Disposizione::Fissa;
    // Ties go to the semicolon first, then to the comma: 3 tabs and 3 commas give Virgola, 3 tabs
    // and 3 semicolons PuntoEVirgola. Tabs and commas must occur more than twice, so 2 tabs alone
    // give Nessuna, while 2 semicolons are enough.
    if (nTab > nComma) {
        if (nTab > nSemi)
            return nTab > 2 ? Disposizione::Tab : Disposizione::Nessuna;
        return Disposizione::PuntoEVirgola;
    }
    if (nComma > nSemi)
        return nComma > 2 ? Disposizione::Virgola : Disposizione::Nessuna;
    return Disposizione::PuntoEVirgola;
}

Disposizione individuaDisposizione(const QString& prima, const QString& seconda) {
    // The second line only has to exist and hold something; the counts come from the first.
    if (prima.isEmpty() || seconda.isEmpty())
        return Disposizione::Nessuna;
    return sceltaSeparatore(CountOccurrencies(QStringLiteral("\t"), prima), CountOccurrencies(QStringLiteral(","), prima),
                            CountOccurrencies(QStringLiteral(";"), prima));
}

QString senzaVirgolette(const QString& valore) {
    // The length test keeps a lone quote, which both starts and ends with one, from being cut.
    // Only the outer pair goes; quotes inside stay as they are.
    if (valore.size() > 1 && valore.startsWith(QLatin1Char('"')) && valore.endsWith(QLatin1Char('"')))
        return valore.mid(1, valore.size() - 2);
    return valore;
}

namespace {
// The typed code: blanks ignored wherever they stand, the leading number.
double numeroDigitato(const QString& testo) {
    QString s = testo;
    s.remove(QLatin1Char(' '));
    return Val(s);
}
int arrotondaPari(double v) { return static_cast<int>(std::nearbyint(v)); }
} // namespace

bool separatoreDaLista(int indice, const QString& testo, QChar& separatore) {
    switch (indice) {
    case 0: separatore = QLatin1Char(','); return true;
    case 1: separatore = QLatin1Char(';'); return true;
    default:
        if (indice > 1) {
            separatore = QLatin1Char('\t');
            return true;
        }
    }
    const double v = numeroDigitato(testo);
    // The bounds are those of the rounding below: -0.5 still rounds to 0, while 255.5 would round
    // to 256. A typed "1 24" reads as 124, the "|" character.
    if (v < -0.5 || v >= 255.5)
        return false;
    const int codice = arrotondaPari(v);
    // A code is a character of the Windows-1252 code page.
    separatore = codice == 0 ? QChar() : fromCp1252(QByteArray(1, static_cast<char>(codice))).at(0);
    return true;
}

int codiceSeparatore(int indice, const QString& testo) {
    switch (indice) {
    case 0: return 44;
    case 1: return 59;
    case 2: return 9;
    default: return static_cast<int>(Val(testo));
    }
}

NumeroCella importoCentesimi(const QString& campo, QChar decimale) {
    NumeroCella n = numeroCella(QVariant(campo), decimale);
    // The marks are looked for in the field as written, because the parsed number no longer shows
    // whether it had one. "12.50" thus stays 12.50, while "1250" becomes 12.50.
    if (n.numero() && !campo.contains(QLatin1Char('.')) && !campo.contains(QLatin1Char(',')))
        n.valore /= 100.0;
    return n;
}

bool valoreSiNo(const QString& testo) {
    // The text is compared untrimmed, so two blanks count as yes.
    const QString t = testo.toUpper();
    return !(t.isEmpty() || t == QLatin1String(" ") || t == QLatin1String("0") || t == QLatin1String("N") ||
             t == QLatin1String("NO") || t == QLatin1String("FALSE"));
}

QString controllaCampo(const QString& da, const QString& a, const QString& nome, int& focus) {
    const double s = LeggiNumero(da);
    const double e = LeggiNumero(a);
    // The first failed check decides both notice and focus; when all pass, focus keeps the
    // caller's value. Equal ends are allowed and make a field of one character.
    if (s <= 0) {
        focus = 0;
        return QStringLiteral("Il carattere di partenza deve essere maggiore di zero");
    }
    if (e <= 0) {
        focus = 1;
        return QStringLiteral("Il carattere di termine deve essere maggiore di zero");
    }
    if (e < s) {
        focus = 1;
        return QStringLiteral("Il carattere di termine deve essere maggiore o uguale a quello di partenza");
    }
    if (nome.trimmed().isEmpty()) {
        focus = 2;
        return QStringLiteral("Inserire un nome per il campo");
    }
    return {};
}

// Expects the rows in order of their first character. With rows 1-10, 11-20 and 21-30, adding 5-25
// inserts it second, cuts the first to 1-4, removes 11-20 as swallowed and leaves 26-30.
void collocaCampo(std::vector<RigaCampo>& righe, int modificata, int s, int e, const QString& nome) {
    // The edited row goes first, so that it is not treated as a neighbour of its own new version.
    if (modificata >= 0 && modificata < static_cast<int>(righe.size()))
        righe.erase(righe.begin() + modificata);
    size_t p = 0;
    while (p < righe.size() && righe[p].da < s)
        ++p;
    righe.insert(righe.begin() + static_cast<std::ptrdiff_t>(p), RigaCampo{static_cast<int>(p + 1), s, e, nome.trimmed()});
    if (s == 1) {
        righe.erase(righe.begin(), righe.begin() + static_cast<std::ptrdiff_t>(p));
        p = 0;
    } else {
        while (p > 0) {
            // The reference is taken afresh on each pass, since erasing a row invalidates it.
            // Setting the end to s - 1 closes a gap as well as an overlap.
            RigaCampo& prima = righe[p - 1];
            prima.a = s - 1;
            if (prima.da <= prima.a)
                break;
            righe.erase(righe.begin() + static_cast<std::ptrdiff_t>(p - 1));
            --p;
        }
    }
    while (p + 1 < righe.size()) {
        RigaCampo& dopo = righe[p + 1];
        dopo.da = e + 1;
        if (dopo.da <= dopo.a)
            break;
        righe.erase(righe.begin() + static_cast<std::ptrdiff_t>(p + 1));
    }
}

} // namespace bn::importa
