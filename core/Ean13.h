#pragma once

#include "base/Currency.h"

#include <QString>

namespace bn {

// EAN-13 check digits (GS1: weights 1 and 3 alternating from the left over
// the 12 data digits). Each function trims the caller's variable in place.

// The check digit of the first 12 characters, or "" when the trimmed length
// is not 12 or 13 or one of them is not a digit. The variable is also cut
// to its first 12 characters.
QString CalcolaCheckEan13(QString& codice);
// A 12-character code followed by its check digit (by nothing when a
// character is not a digit); any other code unchanged.
QString CompletaEan13(QString& codice);
// True when the code has 13 characters and the last is the check digit of
// the first 12. Shows the wait pointer while it works and puts back the
// pointer it found; it leaves the caller's busy window alone.
bool VerificaEan13(QString& codice);

// The in-store barcode reader of the sales screen: codes beginning with 2
// carry a store function digit, a five-digit product code and a five-digit
// price. Failures come back through the results and LastErr; nothing is
// thrown.
class clsEAN13 {
public:
    clsEAN13() { Reset(); }

    bool NoCheckDigitTest() const { return m_noCheckDigitTest; }
    void setNoCheckDigitTest(bool value) { m_noCheckDigitTest = value; }
    QString ProductCode() const { return m_productCode; }
    QString LastErr() const { return m_lastErr; }
    void setLastErr(const QString& text) { m_lastErr = text; }
    // Whether the code passes the check digit test (always, without it).
    bool Validate(const QString& code = QString());
    // Reads a code: see the members below for what it fills.
    bool Decode(const QString& code = QString());
    // The check digit of an 11- or 12-character code ("?" for other
    // lengths); a character that is not a digit counts 0.
    QString CalculateCheck(const QString& code = QString());
    // The second digit of a code beginning with 2; a single blank otherwise.
    QString StoreFunction() const { return m_storeFunction; }
    Currency PriceMultiplier() const { return m_priceMultiplier; }
    void setPriceMultiplier(Currency value) { m_priceMultiplier = value; }
    // Digits 8 to 12 of a code beginning with 2 times PriceMultiplier; 0 otherwise.
    Currency Price() const { return m_price; }
    bool fValidCode() const { return m_validCode; }
    QString Code() const { return m_code; }
    // Writing the code clears fValidCode.
    void setCode(const QString& code) {
        m_code = code;
        m_validCode = false;
    }
    void Reset();

private:
    QString check(const QString& text);
    void take(const QString& code);

    QString m_code;
    bool m_noCheckDigitTest = false;
    Currency m_priceMultiplier;
    bool m_validCode = false;
    QString m_lastErr;
    QString m_storeFunction;
    QString m_productCode;
    Currency m_price;
};

} // namespace bn
