/*
 * Turns model values into the text that goes into the invoice XML. The three valore functions pass
 * text through testoLatino, which drops or replaces control characters and swaps the Windows-1252
 * specials for plain ones, and then through an escaper: CleanForXML for the clean form,
 * soloAmpMinMag for the other two. Amounts are rounded as decimal digits by DecimalNumber, not as
 * binary doubles. No function keeps state between calls.
 */
#include "einvoice/FormatoXml.h"

#include "base/Cp1252.h"
#include "base/DecimalNumber.h"

#include <array>
#include <cmath>

namespace bn::fe {

namespace {

// Windows-1252 code of a character (0 when the code page lacks it).
int codice1252(QChar c) {
    const ushort u = c.unicode();
    if (u < 0x80 || (u >= 0xA0 && u <= 0xFF))
        return u;
    static const std::array<ushort, 32> alti = {
        0x20AC, 0,      0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021, 0x02C6, 0x2030, 0x0160,
        0x2039, 0x0152, 0,      0x017D, 0,      0,      0x2018, 0x2019, 0x201C, 0x201D, 0x2022,
        0x2013, 0x2014, 0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0,      0x017E, 0x0178};
    for (size_t i = 0; i < alti.size(); ++i) {
        // The table is indexed by code minus 0x80, and 0 marks a hole: U+0152 sits at index 12, so
        // it gives 0x8C.
        if (alti[i] != 0 && alti[i] == u)
            return static_cast<int>(0x80 + i);
    }
    return 0;
}

// Plain stand-ins for the code page's 0x80-0x9F characters, which lie
// outside the Latin blocks the schema's text types admit.
const char* sostituto(int codice) {
    switch (codice) {
    case 0x80: return "EUR";
    case 0x82: return "'";
    case 0x83: return "f";
    case 0x84: return "\"";
    case 0x85: return "...";
    case 0x86: return "+";
    case 0x87: return "+";
    case 0x88: return "^";
    case 0x89: return "%o";
    case 0x8A: return "S";
    case 0x8B: return "<";
    case 0x8C: return "OE";
    case 0x8E: return "Z";
    case 0x91: return "'";
    case 0x92: return "'";
    case 0x93: return "\"";
    case 0x94: return "\"";
    case 0x95: return "-";
    case 0x96: return "-";
    case 0x97: return "-";
    case 0x98: return "~";
    case 0x99: return "TM";
    case 0x9A: return "s";
    case 0x9B: return ">";
    case 0x9C: return "oe";
    case 0x9E: return "z";
    case 0x9F: return "Y";
    default: return nullptr;
    }
}

// Leaves quotes as they are, which suits element text but not attribute values.
QString soloAmpMinMag(const QString& testo) {
    QString out;
    out.reserve(testo.size() + 8);
    for (const QChar c : testo) {
        if (c == QLatin1Char('&'))
            out += QLatin1String("&amp;");
        else if (c == QLatin1Char('<'))
            out += QLatin1String("&lt;");
        else if (c == QLatin1Char('>'))
            out += QLatin1String("&gt;");
        else
            out += c;
    }
    return out;
}

} // namespace

QString CleanForXML(const QString& Testo) {
    // One pass gives what the six replacements in a row give: none of them
    // brings back a character that an earlier one looks for.
    QString out;
    out.reserve(Testo.size() + 16);
    for (const QChar c : Testo) {
        switch (c.unicode()) {
        case '&': out += QLatin1String("&amp;"); continue;
        case '>': out += QLatin1String("&gt;"); continue;
        case '<': out += QLatin1String("&lt;"); continue;
        case '"': out += QLatin1String("&quot;"); continue;
        case '\'': out += QLatin1String("&apos;"); continue;
        // Matters to direct callers only: valoreClean has already had testoLatino turn this
        // character into a plain apostrophe.
        case 0x2019: out += QLatin1String("&apos;"); continue;
        default: break;
        }
        const int codice = codice1252(c);
        // 156 is 0x9C, so this takes in the whole 0xA0-0xFF range: U+00E8 becomes &#232;.
        // Characters outside the code page come back as 0 and are copied unchanged.
        if (codice > 156 && codice != 159)
            out += QLatin1String("&#") + QString::number(codice) + QLatin1Char(';');
        else
            out += c;
    }
    return out;
}

QString FormatDenaro(double Value, int32_t Decimals) {
    // NaN and infinity have no digits to write; they come out as zero, 0.00 with two decimals.
    if (!std::isfinite(Value))
        Value = 0;
    // Cutting to 15 digits first removes the binary tail: 1.005 is stored slightly below itself,
    // yet it becomes 1.00500000000000 here and rounds to 1.01.
    const DecimalNumber d =
        DecimalNumber::significant(Value, 15).rounded(Decimals, DecimalNumber::Rounding::HalfAwayFromZero);
    QString out;
    if (d.negative && !d.isZero())
        out += QLatin1Char('-');
    const std::string intero = d.integerDigits();
    out += intero.empty() ? QStringLiteral("0") : QString::fromStdString(intero);
    if (Decimals > 0)
        out += QLatin1Char('.') + QString::fromStdString(d.fractionDigits(Decimals));
    return out;
}

QString IncrementaProgressivo(const QString& valore) {
    QString s = valore.toUpper();
    // Only digits and capitals may reach a file name.
    for (QChar& c : s) {
        const ushort u = c.unicode();
        if (!((u >= '0' && u <= '9') || (u >= 'A' && u <= 'Z')))
            c = QLatin1Char('0');
    }
    bool riporto = false;
    for (qsizetype i = s.size() - 1; i >= 0; --i) {
        // The last position steps on every call, the others only when the one to their right
        // wrapped: A9Z gives AA0, with Z going to 0 and carrying, 9 going to A, and the first A
        // untouched.
        if (i != s.size() - 1 && !riporto)
            continue;
        ushort c = s[i].unicode();
        riporto = false;
        if (c >= '0' && c <= '8')
            ++c;
        else if (c == '9')
            c = 'A';
        else if (c >= 'A' && c <= 'Y')
            ++c;
        else {
            // Only Z gets here, as the loop above left nothing but digits and capitals.
            c = '0';
            riporto = true;
        }
        s[i] = QChar(c);
    }
    return s;
}

QString testoLatino(const QString& testo) {
    QString out;
    out.reserve(testo.size());
    for (const QChar c : testo) {
        const ushort u = c.unicode();
        if (u == '\t' || u == '\r' || u == '\n') {
            out += QLatin1Char(' ');
            continue;
        }
        if (u < 0x20)
            continue;
        if (u >= 0x80) {
            const int codice = codice1252(c);
            // 0xA0-0xFF and characters outside the code page (code 0) fail this test and are kept
            // as they are.
            if (codice >= 0x80 && codice <= 0x9F) {
                if (const char* s = sostituto(codice)) {
                    out += QLatin1String(s);
                    continue;
                }
            }
        }
        out += c;
    }
    return out;
}

QString valoreRaw(const QString& testo) { return soloAmpMinMag(testoLatino(testo)); }
// Capitals come before escaping, or the entities themselves would turn into &AMP; and &LT;.
QString valoreUpper(const QString& testo) { return soloAmpMinMag(testoLatino(testo.toUpper())); }
QString valoreClean(const QString& testo) { return CleanForXML(testoLatino(testo)); }

} // namespace bn::fe
