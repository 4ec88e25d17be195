/*
 * Checks the validation of Italian tax codes and VAT numbers, where an empty result means accepted
 * and anything else is the message for the user. Both validators look at length first, then
 * characters, then the check character, so an input with several faults gets the message of the
 * first. ControllaCodiceFiscale also changes the caller's variable, which is why its table lists
 * the text expected afterwards. The last test switches the global language and must put it back.
 */
#include "core/CodiceFiscale.h"
#include "core/Translation.h"
#include "tests/core/helpers/HelpersTestSupport.h"

#include <gtest/gtest.h>

namespace bn::test {
namespace {

// The messages are written out in full, so a change of wording fails here. They also serve as the
// keys of the translation table in the last test.
const QString kCfLength =
    QStringLiteral("La lunghezza del codice fiscale non è corretta: il codice fiscale italiano "
                   "dovrebbe essere lungo esattamente 16 caratteri.");
const QString kCfChars =
    QStringLiteral("Il codice fiscale contiene dei caratteri non validi: i soli caratteri validi "
                   "in Italia sono le lettere e le cifre.");
const QString kCfCheck =
    QStringLiteral("Il codice fiscale non è corretto per l'Italia: il codice di controllo non corrisponde.");
const QString kPivaLength =
    QStringLiteral("La lunghezza della partita IVA non è corretta per l'Italia: la partita "
                   "IVA dovrebbe essere lunga esattamente 11 caratteri.");
const QString kPivaChars =
    QStringLiteral("La partita IVA contiene dei caratteri non ammessi: la partita IVA italiana "
                   "dovrebbe contenere solo cifre.");
const QString kPivaCheck =
    QStringLiteral("La partita IVA non è valida per l'Italia: il codice di controllo non corrisponde.");

TEST(CodiceFiscaleTest, CodesAndTheirMessages) {
    // An input of 16 characters is upper-cased even when it is then refused; one of another length
    // stays as typed. The code with IF, BA and FGC in place of 85, 10 and 562 keeps its check
    // letter S, because a digit and the letter of the same rank weigh the same. With N for the
    // final 2 the weight rises from 5 to 20, which moves the letter from S to H.
    const struct {
        const char* code;
        const QString* message; // nullptr: accepted
        const char* afterwards;
    } cases[] = {
        {"", nullptr, ""},
        {"RSSMRA85T10A562S", nullptr, "RSSMRA85T10A562S"},
        {"rssmra85t10a562s", nullptr, "RSSMRA85T10A562S"}, // upper-cased in the caller's variable
        {"BNCGVN70A41H501L", nullptr, "BNCGVN70A41H501L"},
        {"VRDLGU80M01F205K", nullptr, "VRDLGU80M01F205K"},
        // omocodia: digits of positions 7, 8, 10, 11, 13, 14, 15 replaced by L..V
        {"RSSMRAURTMLARSNL", nullptr, "RSSMRAURTMLARSNL"},
        {"RSSMRA85T10A56NH", nullptr, "RSSMRA85T10A56NH"},
        // the same digits replaced by the letters of the same rank (0 as A ...)
        {"RSSMRAIFTBAAFGCS", nullptr, "RSSMRAIFTBAAFGCS"},
        {"RSSMRA85T10A562T", &kCfCheck, "RSSMRA85T10A562T"},
        {"RSSMRA85T10A563S", &kCfCheck, "RSSMRA85T10A563S"},
        {"RSSMRA85T10A562", &kCfLength, "RSSMRA85T10A562"},
        {"RSSMRA85T10A562SX", &kCfLength, "RSSMRA85T10A562SX"},
        {"rssmra85t10a562", &kCfLength, "rssmra85t10a562"},  // wrong length: left as typed
        {"RSSMRA85 10A562S", &kCfChars, "RSSMRA85 10A562S"}, // a blank: the characters, not the check
        {"RSSMRA85T10A562-", &kCfChars, "RSSMRA85T10A562-"},
        {"RSSMRÀ85T10A562S", &kCfChars, "RSSMRÀ85T10A562S"},
    };
    for (const auto& c : cases) {
        QString code = QString::fromUtf8(c.code);
        // A null QString compares equal to an empty one, so QString() matches either form of
        // "accepted".
        EXPECT_EQ(ControllaCodiceFiscale(code), c.message ? *c.message : QString()) << c.code;
        EXPECT_EQ(code, QString::fromUtf8(c.afterwards)) << c.code;
    }
}

TEST(CodiceFiscaleTest, CheckLetterOfTheFirst15) {
    // The characters in odd positions weigh 80 in all, those in even positions 42. 122 modulo 26
    // is 18, which counted from A = 0 is S.
    EXPECT_EQ(carattereControlloCodiceFiscale(QStringLiteral("RSSMRA85T10A562")), QLatin1Char('S'));
    // Fourteen characters, or a character that is neither letter nor digit, give a null QChar
    // instead of a letter.
    EXPECT_EQ(carattereControlloCodiceFiscale(QStringLiteral("RSSMRA85T10A56")), QChar());
    EXPECT_EQ(carattereControlloCodiceFiscale(QStringLiteral("RSSMRA85T10A56?")), QChar());
}

TEST(PartitaIvaTest, NumbersAndTheirMessages) {
    // For 00743110157 the odd positions before the last digit sum to 12. The even ones, doubled
    // and less 9 when above 9, sum to 11. The total of 23 needs 7 to reach 30, so a final 7 passes
    // and a final 8 does not.
    const struct {
        const char* number;
        const QString* message;
    } cases[] = {
        {"", nullptr},
        {"00000000000", nullptr}, // S = 0, check digit 0
        {"00743110157", nullptr},
        {"12345678903", nullptr},
        {"01234567897", nullptr},
        {"11111111115", nullptr},
        {"07743500584", nullptr},
        {"12345678901", &kPivaCheck},
        {"00743110158", &kPivaCheck},
        {"0074311015A", &kPivaChars},
        {"0074311015 ", &kPivaChars},
        {"123456789012", &kPivaLength},
        {"1234567890", &kPivaLength},
    };
    for (const auto& c : cases)
        EXPECT_EQ(ControllaPartitaIva(QString::fromUtf8(c.number)), c.message ? *c.message : QString())
            << c.number;
}

// Only the tax-code length message follows the chosen language.
TEST(CodiceFiscaleTest, OnlyTheLengthMessageIsTranslated) {
    const QString previous = gLinguaCorrente;
    gLinguaCorrente = QStringLiteral("ENGLISH");
    // All six messages get a translation, so one that was translated by mistake would show up with
    // the "EN " prefix.
    for (const QString* m : {&kCfLength, &kCfChars, &kCfCheck, &kPivaLength, &kPivaChars, &kPivaCheck})
        gLingua.set(*m, QStringLiteral("EN ") + *m);
    QString tooShort = QStringLiteral("ABC");
    QString blank = QStringLiteral("RSSMRA85 10A562S");
    QString wrong = QStringLiteral("RSSMRA85T10A562T");
    EXPECT_EQ(ControllaCodiceFiscale(tooShort), QStringLiteral("EN ") + kCfLength);
    EXPECT_EQ(ControllaCodiceFiscale(blank), kCfChars);
    EXPECT_EQ(ControllaCodiceFiscale(wrong), kCfCheck);
    EXPECT_EQ(ControllaPartitaIva(QStringLiteral("1")), kPivaLength);
    EXPECT_EQ(ControllaPartitaIva(QStringLiteral("0000000000A")), kPivaChars);
    EXPECT_EQ(ControllaPartitaIva(QStringLiteral("00000000001")), kPivaCheck);
    // The checks above are EXPECTs, which do not end the test, so the table and the language are
    // reset even after a failure. An ASSERT would leave English set for later tests.
    gLingua.clear();
    gLinguaCorrente = previous;
}

} // namespace
} // namespace bn::test
