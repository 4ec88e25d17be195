/*
 * Turns the bytes sent to a receipt printer into readable lines a test can compare. One pass walks
 * the bytes: text gathers in riga, LF or a command shown on its own line closes it, and modes are
 * kept as flags that become marks. Each known command moves i to its last byte and the loop steps
 * past it, so a wrong length would spill parameters into the text.
 */
#include "tests/support/printers/EscPosReader.h"

#include <QString>

namespace bn::test {

namespace {

// The upper half of code page 437, as far as receipts use it.
QChar cp437(unsigned char b) {
    static const char16_t alto[128] = {
        u'Ç', u'ü', u'é', u'â', u'ä', u'à', u'å', u'ç', u'ê', u'ë', u'è', u'ï', u'î', u'ì', u'Ä', u'Å',
        u'É', u'æ', u'Æ', u'ô', u'ö', u'ò', u'û', u'ù', u'ÿ', u'Ö', u'Ü', u'¢', u'£', u'¥', u'₧', u'ƒ',
        u'á', u'í', u'ó', u'ú', u'ñ', u'Ñ', u'ª', u'º', u'¿', u'⌐', u'¬', u'½', u'¼', u'¡', u'«', u'»',
    };
    if (b < 0x80) return QChar(b);
    // The table is filled from 0x80 to 0xAF: 0x82 gives é, while 0xB0 and above give a question
    // mark.
    const char16_t c = b - 0x80 < 48 ? alto[b - 0x80] : u'?';
    return QChar(c);
}

} // namespace

QStringList righeEscPos(const QByteArray& bytes) {
    QStringList righe;
    QString riga;
    bool centrato = false;
    bool doppia = false;
    // Stays set if double height is switched off before the LF; the next line starts from the mode
    // still in force.
    bool doppiaSullaRiga = false;
    const auto chiudi = [&] {
        QString marchi;
        if (centrato) marchi += QStringLiteral("<C>");
        if (doppiaSullaRiga) marchi += QStringLiteral("<2H>");
        righe << marchi + riga;
        riga.clear();
        doppiaSullaRiga = doppia;
    };
    // Closes pending text first, so it keeps its place before the command.
    const auto comando = [&](const QString& testo) {
        if (!riga.isEmpty()) chiudi();
        righe << testo;
    };
    const int n = static_cast<int>(bytes.size());
    for (int i = 0; i < n; ++i) {
        const auto b = static_cast<unsigned char>(bytes[i]);
        // Gives 0 past the end, so a command cut short does not read outside the array.
        const auto arg = [&](int k) { return i + k < n ? static_cast<unsigned char>(bytes[i + k]) : 0; };
        if (b == 0x0a) {
            chiudi();
        } else if (b == 0x0d) {
        } else if (b == 0x1b) {
            switch (arg(1)) {
            case 0x40:
                comando(QStringLiteral("[INIT]"));
                centrato = doppia = doppiaSullaRiga = false;
                i += 1;
                break;
            case 0x74:
                comando(QStringLiteral("[CODEPAGE %1]").arg(arg(2)));
                i += 2;
                break;
            case 0x61:
                centrato = arg(2) == 1;
                i += 2;
                break;
            case 0x21:
                doppia = (arg(2) & 0x10) != 0;
                doppiaSullaRiga = doppiaSullaRiga || doppia;
                i += 2;
                break;
            case 0x70:
                comando(QStringLiteral("[DRAWER]"));
                i += 4;
                break;
            default:
                riga += QStringLiteral("[?? 1b]");
            }
        } else if (b == 0x1d) {
            switch (arg(1)) {
            case 0x56:
                comando(QStringLiteral("[CUT]"));
                // From 0x41 up a feed byte follows: 1d 56 42 00 is four bytes, 1d 56 00 three.
                i += arg(2) >= 0x41 ? 3 : 2;
                break;
            case 0x68:
            case 0x48:
            case 0x66:
                i += 2;
                break;
            case 0x6b: {
                QString cifre;
                int j = i + 3;
                while (j < n && bytes[j] != '\0') cifre += QChar(bytes[j++]);
                comando(QStringLiteral("[EAN13 %1]").arg(cifre));
                i = j;
                break;
            }
            default:
                riga += QStringLiteral("[?? 1d]");
            }
        } else if (b < 0x20) {
            riga += QStringLiteral("[?? %1]").arg(b, 2, 16, QLatin1Char('0'));
        } else {
            riga += cp437(b);
        }
    }
    if (!riga.isEmpty()) chiudi();
    return righe;
}

} // namespace bn::test
