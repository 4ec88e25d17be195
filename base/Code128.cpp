/*
 * Turns text into Code 128 in two forms: the character string a barcode font draws, and the list
 * of symbol values from which the bars are built module by module. The set B encoder and the set B
 * symbol list share the same checksum, so both carry the same check for the same text. A font
 * string can also be read back into symbol values and then passed on to the bar builder.
 */
#include "base/Code128.h"

namespace bn {

namespace {

constexpr int kStartB = 104;
constexpr int kStartC = 105;
constexpr int kStop = 106;

// The bar and space widths of each symbol value, from the published Code
// 128 table; the stop has a seventh element, its final bar.
const char* const kLarghezze[] = {
    "212222", "222122", "222221", "121223", "121322", "131222", "122213", "122312", "132212", "221213",
    "221312", "231212", "112232", "122132", "122231", "113222", "123122", "123221", "223211", "221132",
    "221231", "213212", "223112", "312131", "311222", "321122", "321221", "312212", "322112", "322211",
    "212123", "212321", "232121", "111323", "131123", "131321", "112313", "132113", "132311", "211313",
    "231113", "231311", "112133", "112331", "132131", "113123", "113321", "133121", "313121", "211331",
    "231131", "213113", "213311", "213131", "311123", "311321", "331121", "312113", "312311", "332111",
    "314111", "221411", "431111", "111224", "111422", "121124", "121421", "141122", "141221", "112214",
    "112412", "122114", "122411", "142112", "142211", "241211", "221114", "413111", "241112", "134111",
    "111242", "121142", "121241", "114212", "124112", "124211", "411212", "421112", "421211", "212141",
    "214121", "412121", "111143", "111341", "131141", "114113", "114311", "411113", "411311", "113141",
    "114131", "311141", "411131", "211412", "211214", "211232", "2331112",
};

// "A" (65) gives 33 and character 195 gives 95; the two ranges of the font layout are shifted by
// different amounts.
int valoreCarattere(ushort codice) { return codice < 135 ? codice - 32 : codice - 100; }

QChar carattereSimbolo(int valore) {
    if (valore == 0)
        return QChar(194);
    if (valore <= 94)
        return QChar(valore + 32);
    return QChar(valore + 100);
}

// Each value is weighted by its position from 1, on top of the start symbol. "AB" gives 104 + 33*1
// + 34*2 = 205, and 205 % 103 = 102.
int checksumB(const QString& testo) {
    int somma = kStartB;
    for (qsizetype i = 0; i < testo.size(); ++i)
        somma += valoreCarattere(testo.at(i).unicode()) * static_cast<int>(i + 1);
    return somma % 103;
}

// Strips only the plain blank, where QString::trimmed() would also take tabs and line ends.
QString senzaBlankAiLati(const QString& t) {
    qsizetype a = 0;
    qsizetype b = t.size();
    while (a < b && t.at(a) == u' ')
        ++a;
    while (b > a && t.at(b - 1) == u' ')
        --b;
    return t.mid(a, b - a);
}

} // namespace

QString Code128b(QString& DataToEncode) {
    DataToEncode = senzaBlankAiLati(DataToEncode);
    QString out(QChar(204));
    for (const QChar c : DataToEncode)
        out += c == u' ' ? QChar(194) : c;
    // The check is worked out on the text with its plain blanks, which count 0; the 194 put in
    // their place in the output would count as 94.
    out += carattereSimbolo(checksumB(DataToEncode));
    out += QChar(206);
    out += QLatin1Char(' ');
    return out;
}

QString Code128c(QString& DataToEncode, int ReturnType) {
    QString cifre;
    for (const QChar c : senzaBlankAiLati(DataToEncode))
        if (c >= u'0' && c <= u'9')
            cifre += c;
    // Set C packs two digits into a symbol, and the loop below reads i + 1 unchecked, so the
    // length must be even. "123" becomes "0123", the pairs 1 and 23, and the check (105 + 1*1 +
    // 23*2) % 103 = 49.
    if (cifre.size() % 2)
        cifre.prepend(QLatin1Char('0'));
    DataToEncode = cifre;
    QString coppie;
    int somma = kStartC;
    int peso = 1;
    for (qsizetype i = 0; i < cifre.size(); i += 2, ++peso) {
        const int v = (cifre.at(i).unicode() - '0') * 10 + (cifre.at(i + 1).unicode() - '0');
        coppie += carattereSimbolo(v);
        somma += v * peso;
    }
    const int controllo = somma % 103;
    switch (ReturnType) {
    case 0:
        return QChar(205) + coppie + carattereSimbolo(controllo) + QChar(206) + QLatin1Char(' ');
    case 1:
        return cifre + QString::number(controllo);
    case 2:
        return QLatin1Char(' ') + QString::number(controllo);
    default:
        return {};
    }
}

QList<int> simboliFontCode128(const QString& font) {
    QString t = font;
    // Only the blank after the Stop goes; left in, it would be read as one more symbol of value 0.
    if (t.endsWith(QStringLiteral("\u00CE ")))
        t.chop(1);
    QList<int> out;
    for (const QChar c : t) {
        const ushort u = c.unicode();
        if (u == 194)
            out << 0;
        else if (u >= 32 && u <= 126)
            out << u - 32;
        else if (u >= 195 && u <= 206)
            out << u - 100;
        else
            return {};
    }
    return out;
}

// The text is taken as it stands: blanks at its ends, which Code128b drops, become symbols here.
QList<int> simboliCode128b(const QString& testo) {
    QList<int> simboli{kStartB};
    for (const QChar c : testo)
        simboli << valoreCarattere(c.unicode());
    simboli << checksumB(testo) << kStop;
    return simboli;
}

QString moduliCode128(const QList<int>& simboli) {
    QString out;
    for (const int v : simboli) {
        if (v < 0 || v > kStop)
            continue;
        // Each symbol opens with a bar and its widths then alternate, so "212222" becomes
        // 11011001100.
        bool barra = true;
        for (const char* p = kLarghezze[v]; *p; ++p, barra = !barra)
            out += QString(*p - '0', barra ? QLatin1Char('1') : QLatin1Char('0'));
    }
    return out;
}

} // namespace bn
