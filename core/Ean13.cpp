/*
 * Computes and tests EAN-13 check digits and splits in-store barcodes into their parts. The free
 * functions work on the caller's string, while clsEAN13 keeps a current code that Validate,
 * CalculateCheck and Decode replace only when given a non-blank one. Decode pads the code, has
 * Validate test it and then fills the product, price and store function.
 */
#include "core/Ean13.h"

#include "base/RuntimeError.h"
#include "base/VbFormat.h"

#include <QApplication>
#include <QCursor>

namespace bn {
namespace {

bool isDigit(QChar c) {
    return c >= QLatin1Char('0') && c <= QLatin1Char('9');
}

// The wait pointer for the length of a call, put back on every way out.
class WaitPointer {
public:
    // Override cursors need a QApplication; m_set remembers whether one was set, so the destructor
    // restores only what was pushed.
    WaitPointer() : m_set(qobject_cast<QApplication*>(QCoreApplication::instance()) != nullptr) {
        if (m_set) QApplication::setOverrideCursor(QCursor(Qt::WaitCursor));
    }
    ~WaitPointer() {
        if (m_set) QApplication::restoreOverrideCursor();
    }
    WaitPointer(const WaitPointer&) = delete;
    WaitPointer& operator=(const WaitPointer&) = delete;

private:
    bool m_set;
};

} // namespace

QString CalcolaCheckEan13(QString& codice) {
    codice = codice.trimmed();
    if (codice.size() > 13 || codice.size() < 12) return {};
    codice.truncate(12);
    int sum = 0;
    int weight = 3;
    // Runs from the right with weights 3, 1, 3 and so on, which over 12 digits equals 1, 3 from
    // the left. For 123456789012 the sum is 92, and (10 - 2) % 10 gives 8; the outer % 10 turns 10
    // into 0.
    for (int i = 11; i >= 0; --i) {
        if (!isDigit(codice[i])) return {};
        sum += (codice[i].unicode() - '0') * weight;
        weight = weight == 3 ? 1 : 3;
    }
    return QString::number((10 - sum % 10) % 10);
}

QString CompletaEan13(QString& codice) {
    codice = codice.trimmed();
    if (codice.size() != 12) return codice;
    QString copy = codice;
    return codice + CalcolaCheckEan13(copy);
}

bool VerificaEan13(QString& codice) {
    const WaitPointer wait;
    codice = codice.trimmed();
    if (codice.size() != 13) return false;
    // A separate copy, because CalcolaCheckEan13 changes its argument and the 13th digit is still
    // needed below.
    QString first12 = codice.left(12);
    const QString check = CalcolaCheckEan13(first12);
    return !check.isEmpty() && codice.right(1) == check;
}

void clsEAN13::Reset() {
    m_code.clear();
    m_lastErr.clear();
    m_productCode.clear();
    m_validCode = false;
    m_price = Currency();
    m_priceMultiplier = Currency::fromTicks(100); // 0.01: the price digits are cents
    m_storeFunction = QStringLiteral(" ");
}

void clsEAN13::take(const QString& code) {
    const QString trimmed = code.trimmed();
    if (!trimmed.isEmpty()) m_code = trimmed;
}

QString clsEAN13::check(const QString& text) {
    m_lastErr.clear();
    QString code = text;
    if (code.size() == 11) code.prepend(QLatin1Char('0'));
    if (code.size() != 12) return QStringLiteral("?");
    int sum = 0;
    for (int i = 0; i < 12; ++i) {
        const int value = isDigit(code[i]) ? code[i].unicode() - '0' : 0;
        sum += value * (i % 2 == 0 ? 1 : 3);
    }
    const int d = sum % 10;
    return d == 0 ? QStringLiteral("0") : QString::number(10 - d);
}

bool clsEAN13::Validate(const QString& code) {
    take(code);
    m_lastErr.clear();
    // With the test switched off even an empty code passes.
    if (m_noCheckDigitTest) return true;
    if (m_code.isEmpty()) return false;
    return check(m_code.left(m_code.size() - 1)) == m_code.right(1);
}

QString clsEAN13::CalculateCheck(const QString& code) {
    take(code);
    return check(m_code);
}

bool clsEAN13::Decode(const QString& code) {
    take(code);
    m_lastErr.clear();
    m_storeFunction = QStringLiteral(" ");
    m_price = Currency();
    m_validCode = true;

    // With the test on, 12 characters become 13 by a leading 0; with it off they stay as read, so
    // a leading 2 still marks an in-store code.
    bool testCheck = !m_noCheckDigitTest;
    switch (m_code.size()) {
    case 11:
        m_code.prepend(QLatin1Char('0'));
        break;
    case 12:
        if (m_noCheckDigitTest)
            testCheck = false;
        else
            m_code.prepend(QLatin1Char('0'));
        break;
    case 13:
        break;
    default:
        m_lastErr = QStringLiteral("NOT VALID CODE");
        m_validCode = false;
        return false;
    }
    if (testCheck && !Validate(m_code)) {
        m_lastErr = QStringLiteral("NOT VALID CODE");
        m_validCode = false;
        return false;
    }
    try {
        // For 2112345012346 the store function is "1", the product "12345" and the price digits
        // 01234, which times 0.01 give 12.34.
        if (m_code.startsWith(QLatin1Char('2'))) {
            m_storeFunction = m_code.mid(1, 1);
            m_productCode = m_code.mid(2, 5);
            m_price = CCur(m_code.mid(7, 5)) * m_priceMultiplier;
        } else {
            m_productCode = m_code;
        }
    } catch (const RuntimeError& e) {
        m_lastErr = e.description();
        return false;
    }
    return true;
}

} // namespace bn
