/*
 * Filters text on its way to a printer or an XML document, working on copies so the caller's
 * string stays as it was. Control characters and delimiters go first, and the printer cleaning
 * from the register configuration comes after.
 */
#include "register/drivers/common/TestoDriver.h"

#include "register/RegisterConfig.h"

namespace bn::driver {

QString senzaDelimitatori(const QString& testo, QStringView delimitatori) {
    QString out;
    out.reserve(testo.size());
    for (const QChar c : testo) {
        const char16_t u = c.unicode();
        // This drops TAB, CR and LF too, even when they are not listed as delimiters.
        if (u < 0x20 || u == 0x7f) continue;
        if (delimitatori.contains(c)) continue;
        out.append(c);
    }
    return out;
}

QString testoSicuro(const QString& testo, int16_t livello, QStringView delimitatori, bool maiuscolo) {
    QString pulito = senzaDelimitatori(testo, delimitatori);
    return PulisciTestoStampante(pulito, livello, maiuscolo);
}

QString testoSicuro(const QString& testo, int16_t livello, QStringView delimitatori, QChar alPosto,
                    bool maiuscolo) {
    QString sostituito = testo;
    // Replacing comes before the guard, which would otherwise delete the delimiters and join the
    // words: with ';' and a blank, "A;B" becomes "A B", not "AB".
    for (QChar& c : sostituito)
        if (delimitatori.contains(c)) c = alPosto;
    // the replacement goes through the guard too: a delimiter never stays
    return testoSicuro(sostituito, livello, delimitatori, maiuscolo);
}

QString attributoXml(const QString& testo) {
    QString out;
    out.reserve(testo.size());
    // One pass over the source means an ampersand just written is not escaped again: "a&b" gives
    // "a&amp;b". Text that is already escaped is escaped once more.
    for (const QChar c : testo) {
        switch (c.unicode()) {
        case u'&':
            out += QStringLiteral("&amp;");
            break;
        case u'<':
            out += QStringLiteral("&lt;");
            break;
        case u'>':
            out += QStringLiteral("&gt;");
            break;
        case u'"':
            out += QStringLiteral("&quot;");
            break;
        case u'\'':
            out += QStringLiteral("&apos;");
            break;
        default:
            if (c.unicode() >= 0x20 && c.unicode() != 0x7f) out.append(c);
        }
    }
    return out;
}

QString pad(const QString& testo, int n) {
    if (n <= 0) return QString();
    // The last argument turns on cutting: "ABCDEF" at 4 gives "ABCD", and "AB" gives "AB" with two
    // blanks.
    return testo.leftJustified(n, QLatin1Char(' '), true);
}

} // namespace bn::driver
