// Reading numbers and dates from text, and whole-number conversions, as the
// run-time does under the Italian regional settings.
#include "base/VbFormat.h"

#include "base/DecimalNumber.h"
#include "base/RuntimeError.h"

#include <QRegularExpression>

#include <cmath>
#include <limits>
#include <optional>
#include <string>

namespace bn {
namespace {

constexpr QChar EuroSign = u'€';

[[noreturn]] void typeMismatch() { throw RuntimeError::standard(err::TypeMismatch); }
[[noreturn]] void overflow() { throw RuntimeError::standard(err::Overflow); }

bool isDigit(QChar c) { return c >= u'0' && c <= u'9'; }

int digitValue(QChar c, int radix) {
    const int v = isDigit(c) ? c.unicode() - '0'
                  : (c.toLower() >= u'a' && c.toLower() <= u'f') ? c.toLower().unicode() - 'a' + 10
                                                                  : 99;
    // The 99 given to other characters fails this test, as an 8 does in octal.
    return v < radix ? v : -1;
}

// "&H" and "&O" literals: up to 16 bits they are an Integer, up to 32 a
// Long, with the top bit as the sign (&HFFFF is -1, &H10000 is 65536).
std::optional<int64_t> radixLiteral(QStringView s, qsizetype* used) {
    if (s.size() < 2 || s.at(0) != u'&')
        return std::nullopt;
    const QChar kind = s.at(1).toUpper();
    const int radix = kind == u'H' ? 16 : kind == u'O' ? 8 : 0;
    if (radix == 0)
        return std::nullopt;
    uint64_t value = 0;
    qsizetype i = 2;
    for (; i < s.size() && digitValue(s.at(i), radix) >= 0; ++i) {
        value = value * static_cast<uint64_t>(radix) + static_cast<uint64_t>(digitValue(s.at(i), radix));
        // Tested after each digit, so value has at most 32 bits before the next multiplication and
        // the 64-bit product cannot wrap, however long the literal.
        if (value > 0xFFFFFFFFu)
            overflow();
    }
    *used = i;
    // The value, not the count of digits typed, chooses the width: &H0000FFFF is -1 just as &HFFFF
    // is.
    if (value <= 0xFFFF)
        return static_cast<int16_t>(static_cast<uint16_t>(value));
    return static_cast<int32_t>(static_cast<uint32_t>(value));
}

QStringView trimmedFront(QStringView s, qsizetype n) { return s.mid(n).trimmed(); }
QStringView trimmedBack(QStringView s, qsizetype n) { return s.first(s.size() - n).trimmed(); }

// Takes off the signs, parentheses and euro sign around the digits.
QStringView stripDecorations(QStringView s, bool* negative) {
    s = s.trimmed();
    // Parentheses mean a negative amount and a minus inside flips it back: "(5)" is -5, "(-5)" is
    // 5.
    if (s.size() >= 2 && s.front() == u'(' && s.back() == u')') {
        *negative = true;
        s = s.sliced(1, s.size() - 2).trimmed();
    }
    bool sign = false;
    bool euro = false;
    // Each pass takes one decoration off either end, and a sign and a euro go once each: "-€ 5",
    // "€ -5" and "5 € -" all come down to "5". A second sign stays in the text and makes
    // italianDigits refuse it.
    for (bool changed = true; changed && !s.isEmpty();) {
        changed = false;
        if (!sign && (s.front() == u'-' || s.front() == u'+')) {
            *negative ^= s.front() == u'-';
            sign = changed = true;
            s = trimmedFront(s, 1);
        } else if (!euro && s.front() == EuroSign) {
            euro = changed = true;
            s = trimmedFront(s, 1);
        } else if (!sign && (s.back() == u'-' || s.back() == u'+')) {
            *negative ^= s.back() == u'-';
            sign = changed = true;
            s = trimmedBack(s, 1);
        } else if (!euro && s.back() == EuroSign) {
            euro = changed = true;
            s = trimmedBack(s, 1);
        }
    }
    return s;
}

// The mantissa and exponent with "," as decimal separator and "." grouping
// the whole part (anywhere after its first digit, as the run-time allows).
std::optional<DecimalNumber> italianDigits(QStringView s, bool negative) {
    // Rewrites the number with a plain "." for DecimalNumber::parse: "1.234,5" with negative set
    // becomes "-1234.5".
    std::string text = negative ? "-" : "";
    bool inFraction = false;
    bool anyDigit = false;
    qsizetype i = 0;
    for (; i < s.size(); ++i) {
        const QChar c = s.at(i);
        if (isDigit(c)) {
            text += static_cast<char>(c.unicode());
            anyDigit = true;
        } else if (c == u'.' && !inFraction && anyDigit && i + 1 < s.size() && isDigit(s.at(i + 1))) {
            // Grouping points are dropped without counting threes, so "1.2.3" reads as 123; "1."
            // is refused because no digit follows.
            continue;
        } else if (c == u',' && !inFraction) {
            inFraction = true;
            text += '.';
        } else {
            break;
        }
    }
    if (!anyDigit)
        return std::nullopt;
    if (i < s.size() && QStringLiteral("eEdD").contains(s.at(i))) {
        // D marks an exponent as E does. The letter without digits after it, as in "5e", refuses
        // the whole text.
        text += 'e';
        ++i;
        if (i < s.size() && (s.at(i) == u'+' || s.at(i) == u'-'))
            text += static_cast<char>(s.at(i++).unicode());
        const qsizetype start = i;
        for (; i < s.size() && isDigit(s.at(i)); ++i)
            text += static_cast<char>(s.at(i).unicode());
        if (i == start)
            return std::nullopt;
    }
    if (i != s.size())
        return std::nullopt;
    return DecimalNumber::parse(text);
}

// A number typed or stored under the Italian settings; nothing when the text
// is not one.
std::optional<DecimalNumber> parseItalian(const QString& text) {
    bool negative = false;
    const QStringView s = stripDecorations(text, &negative);
    qsizetype used = 0;
    if (const auto literal = radixLiteral(s, &used)) {
        // A used of 2 is a bare "&H" or "&O", which radixLiteral reads as 0.
        if (used != s.size() || used == 2)
            return std::nullopt;
        // The literal is 64 bits wide, so negating -2147483648 stays in range.
        return DecimalNumber::fromInteger(negative ? -*literal : *literal);
    }
    return italianDigits(s, negative);
}

DecimalNumber parseItalianOrThrow(const QString& text) {
    const auto d = parseItalian(text);
    if (!d)
        typeMismatch();
    return *d;
}

double finiteOrThrow(double value) {
    if (!std::isfinite(value))
        overflow();
    return value;
}

double roundHalfEven(double value) {
    // std::round takes halves away from zero, so exact halves go through value / 2: 2.5 gives 2 *
    // round(1.25) = 2, 3.5 gives 2 * round(1.75) = 4.
    const double r = std::round(value);
    return std::fabs(value - std::trunc(value)) == 0.5 ? 2.0 * std::round(value / 2.0) : r;
}

template <typename Int> Int roundToInt(double value) {
    // NaN would slip through both range tests below, since its comparisons are false, and the cast
    // would then be undefined.
    if (!std::isfinite(value))
        overflow();
    // The range is tested after rounding: for an int16_t, 32767.4 becomes 32767 and fits, while
    // 32767.5 goes to the even 32768 and overflows.
    const double r = roundHalfEven(value);
    if (r < static_cast<double>(std::numeric_limits<Int>::min()) ||
        r > static_cast<double>(std::numeric_limits<Int>::max()))
        overflow();
    return static_cast<Int>(r);
}

// ---- dates --------------------------------------------------------------

int fullYear(const QString& digits) {
    // "29" gives 2029 and "30" gives 1930. Longer years are taken as written, so "0024" is the
    // year 24, which dateOf refuses.
    const int y = digits.toInt();
    if (digits.size() > 2)
        return y;
    return y < 30 ? 2000 + y : 1900 + y; // the Windows two-digit year window
}

std::optional<QTime> timeOf(const QString& h, const QString& n, const QString& s) {
    const QTime t(h.toInt(), n.toInt(), s.isEmpty() ? 0 : s.toInt());
    if (!t.isValid())
        return std::nullopt;
    return t;
}

std::optional<QDate> dateOf(const QString& a, const QString& b, const QString& c) {
    if (a.size() >= 3) { // year first, as in 2024-01-31
        if (c.size() > 2)
            return std::nullopt;
        const QDate d(a.toInt(), b.toInt(), c.toInt());
        return d.isValid() ? std::optional(d) : std::nullopt;
    }
    const int year = fullYear(c);
    if (year < 100)
        return std::nullopt;
    // "03/04/2024" is valid day first and so is 3 April; "01/31/2024" has no month 31 and becomes
    // 31 January.
    QDate d(year, b.toInt(), a.toInt());
    // Day and month that cannot be read in this order are tried the other way.
    if (!d.isValid())
        d = QDate(year, a.toInt(), b.toInt());
    return d.isValid() ? std::optional(d) : std::nullopt;
}

std::optional<QDateTime> parseDate(const QString& text) {
    static const QRegularExpression dateTime(QStringLiteral(
        R"(^([0-9]{1,4})[/.\-]([0-9]{1,2})[/.\-]([0-9]{1,4})(?:\s+([0-9]{1,2})[:.]([0-9]{1,2})(?:[:.]([0-9]{1,2}))?)?$)"));
    static const QRegularExpression timeOnly(QStringLiteral(R"(^([0-9]{1,2})[:.]([0-9]{1,2})(?:[:.]([0-9]{1,2}))?$)"));
    const QString t = text.trimmed();
    if (const auto m = dateTime.match(t); m.hasMatch()) {
        const auto day = dateOf(m.captured(1), m.captured(2), m.captured(3));
        const auto time = m.captured(4).isEmpty() ? std::optional(QTime(0, 0))
                                                  : timeOf(m.captured(4), m.captured(5), m.captured(6));
        if (day && time)
            return QDateTime(*day, *time);
    }
    // Tried second because a point can separate dates and times alike. "10.45.30" matches the
    // first expression, fails as a date in both orders and is then read here as 10:45:30, on the
    // run-time's day zero.
    if (const auto m = timeOnly.match(t); m.hasMatch()) {
        if (const auto time = timeOf(m.captured(1), m.captured(2), m.captured(3)))
            return QDateTime(QDate(1899, 12, 30), *time);
    }
    return std::nullopt;
}

bool asciiDigit(QChar c) { return c >= u'0' && c <= u'9'; }

// The length of the number Val reads at the start of a text (0: none): a
// sign, digits with at most one decimal point (at least one digit), then an
// exponent (E or D) only when digits follow it. The amounts of every sale row
// come through here, so it is scanned by hand rather than matched.
qsizetype leadingNumber(const QString& s) {
    const qsizetype n = s.size();
    qsizetype i = 0;
    if (i < n && (s[i] == u'+' || s[i] == u'-'))
        ++i;
    const qsizetype integerStart = i;
    while (i < n && asciiDigit(s[i]))
        ++i;
    const bool integerDigits = i > integerStart;
    if (i < n && s[i] == u'.') {
        qsizetype j = i + 1;
        while (j < n && asciiDigit(s[j]))
            ++j;
        // A lone point is no number, but "5." and ".5" are, each of length 2.
        if (!integerDigits && j == i + 1)
            return 0;
        i = j;
    } else if (!integerDigits) {
        return 0;
    }
    if (i < n && (s[i] == u'e' || s[i] == u'E' || s[i] == u'd' || s[i] == u'D')) {
        qsizetype j = i + 1;
        if (j < n && (s[j] == u'+' || s[j] == u'-'))
            ++j;
        const qsizetype exponentStart = j;
        while (j < n && asciiDigit(s[j]))
            ++j;
        // In "12e" or "12e+" the number ends after 12 and the letter stays outside it.
        if (j > exponentStart)
            i = j;
    }
    return i;
}

} // namespace

// Reads the number at the front of the text and ignores the rest, with "." as the decimal point
// whatever the regional settings: "12.5 kg" gives 12.5, "12,5" gives 12. Blanks go first, even
// between digits, so "1 234" gives 1234. Text without a number gives 0 rather than an error, but
// an &H literal beyond 32 bits still raises overflow.
double Val(const QString& text) {
    QString kept;
    kept.reserve(text.size());
    for (const QChar c : text) {
        if (c != u' ' && c != u'\t' && c != u'\n')
            kept += c;
    }
    qsizetype used = 0;
    if (const auto literal = radixLiteral(kept, &used))
        return static_cast<double>(*literal);
    const qsizetype length = leadingNumber(kept);
    if (length == 0)
        return 0;
    std::string number = kept.left(length).toStdString();
    for (char& c : number) {
        if (c == 'd' || c == 'D')
            c = 'e';
    }
    const auto d = DecimalNumber::parse(number);
    return d ? finiteOrThrow(d->toDouble()) : 0;
}

double CDbl(const QString& text) { return finiteOrThrow(parseItalianOrThrow(text).toDouble()); }

Currency CCur(const QString& text) {
    // The decimal digits are rounded straight to ticks of 0.0001, with no double in between and
    // halves to the even tick: "1,00005" is 10000.5 ticks and becomes 10000.
    const auto ticks = parseItalianOrThrow(text).toScaledInteger(4, DecimalNumber::Rounding::HalfEven);
    if (!ticks)
        overflow();
    return Currency::fromTicks(*ticks);
}

int32_t CLng(double value) { return roundToInt<int32_t>(value); }
int16_t CInt(double value) { return roundToInt<int16_t>(value); }
// The text is read in full first, then rounded as a double: CLng("2,5") is 2 and CLng("3,5") is 4.
int32_t CLng(const QString& text) { return CLng(CDbl(text)); }
int16_t CInt(const QString& text) { return CInt(CDbl(text)); }

bool IsNumeric(const QString& text) {
    try {
        return parseItalian(text).has_value();
    } catch (const RuntimeError&) {
        return false; // a radix literal beyond 32 bits
    }
}

QDateTime CDate(const QString& text) {
    const auto d = parseDate(text);
    if (!d)
        typeMismatch();
    return *d;
}

bool IsDate(const QString& text) { return parseDate(text).has_value(); }

// Turns an Italian number into one with a decimal point: "1.234,56" becomes "1234.56". Points are
// always taken as grouping, so the text must be in Italian form: "12.5" comes out as "125".
QString VirgolaInPunto(const QString& text) {
    QString out;
    out.reserve(text.size());
    for (const QChar c : text) {
        if (c == u',')
            out += u'.';
        else if (c != u'.')
            out += c;
    }
    return out;
}

} // namespace bn
