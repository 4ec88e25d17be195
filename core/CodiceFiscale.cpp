/*
 * Checks two Italian identifiers in a fixed order: length, character set, check character. The
 * order matters, because the arithmetic at the end works only on characters already known to be
 * digits or capital letters. Both checks stop at the first rule that fails and return its message.
 * The tax-code check compares the last character with the letter that
 * carattereControlloCodiceFiscale works out from the first fifteen.
 */
#include "core/CodiceFiscale.h"

#include "core/Translation.h"

#include <array>

namespace bn {
namespace {

bool isDigit(QChar c) {
    return c >= QLatin1Char('0') && c <= QLatin1Char('9');
}
bool isLetter(QChar c) {
    return c >= QLatin1Char('A') && c <= QLatin1Char('Z');
}

// Values of the characters in odd positions, by rank (digit 0 as A, 1 as B, ...).
constexpr std::array<int, 26> kOddValues = {1,  0,  5, 7, 9, 13, 15, 17, 19, 21, 2,  4,  18,
                                            20, 11, 3, 6, 8, 12, 14, 16, 10, 22, 25, 24, 23};

// Needs a digit or a letter A to Z: the result, 0 to 25, is used as an index into kOddValues
// without a further test.
int rankOf(QChar c) {
    return isDigit(c) ? c.unicode() - '0' : c.unicode() - 'A';
}

} // namespace

QChar carattereControlloCodiceFiscale(const QString& primi15) {
    if (primi15.size() != 15) return {};
    int sum = 0;
    for (int i = 0; i < 15; ++i) {
        const QChar c = primi15[i];
        if (!isDigit(c) && !isLetter(c)) return {};
        // Positions count from 1: index 0 is the first, odd, position.
        sum += (i % 2 == 0) ? kOddValues[static_cast<size_t>(rankOf(c))] : rankOf(c);
    }
    // Fifteen zeros add up to 8 (eight odd positions worth 1, seven even ones worth 0), which
    // gives "I".
    return QChar(QLatin1Char(static_cast<char>('A' + sum % 26)));
}

QString ControllaCodiceFiscale(QString& codice) {
    if (codice.isEmpty()) return {};
    if (codice.size() != 16)
        return Traduci(QStringLiteral("La lunghezza del codice fiscale non è corretta: il codice fiscale "
                                      "italiano dovrebbe essere lungo esattamente 16 caratteri."));
    // Character by character, so that no letter changes the length.
    for (QChar& c : codice)
        c = c.toUpper();
    // The caller's variable is already converted here, so a code refused below also comes back in
    // upper case.
    for (const QChar c : codice) {
        if (!isDigit(c) && !isLetter(c))
            return QStringLiteral(
                "Il codice fiscale contiene dei caratteri non validi: i soli caratteri validi "
                "in Italia sono le lettere e le cifre.");
    }
    if (carattereControlloCodiceFiscale(codice.left(15)) != codice[15])
        return QStringLiteral("Il codice fiscale non è corretto per l'Italia: il codice di controllo non "
                              "corrisponde.");
    return {};
}

QString ControllaPartitaIva(const QString& partitaIva) {
    if (partitaIva.isEmpty()) return {};
    if (partitaIva.size() != 11)
        return QStringLiteral("La lunghezza della partita IVA non è corretta per l'Italia: la partita IVA "
                              "dovrebbe essere lunga esattamente 11 caratteri.");
    for (const QChar c : partitaIva) {
        if (!isDigit(c))
            return QStringLiteral(
                "La partita IVA contiene dei caratteri non ammessi: la partita IVA italiana "
                "dovrebbe contenere solo cifre.");
    }
    int sum = 0;
    for (int i = 0; i < 10; ++i) {
        const int d = partitaIva[i].unicode() - '0';
        if (i % 2 == 0) {
            sum += d;
        } else {
            // Subtracting 9 equals adding the two digits of the doubled value: 7 gives 14, then 5.
            const int doubled = 2 * d;
            sum += doubled > 9 ? doubled - 9 : doubled;
        }
    }
    // The outer % 10 turns 10 into 0 when the sum is a multiple of ten. For 12345678903 the sum is
    // 25 + 22 = 47, so the check digit is 3.
    if ((10 - sum % 10) % 10 != partitaIva[10].unicode() - '0')
        return QStringLiteral(
            "La partita IVA non è valida per l'Italia: il codice di controllo non corrisponde.");
    return {};
}

} // namespace bn
