/*
 * Keeps a decimal number as a sign, a string of digits and the place of the point counted from the
 * first digit: 12.5 is "125" with point 2, 0.05 is "5" with point -1. Doubles are printed and
 * parsed back, integers are split into digits, and both ways end in normalize(). Rounding relies
 * on that form, and the conversion to a scaled integer rounds first and then checks the range.
 */
#include "base/DecimalNumber.h"

#include <charconv>
#include <cmath>
#include <limits>

namespace bn {
namespace {

// Exponents beyond this are far outside any double or amount; clamping keeps
// the arithmetic on point in int range.
constexpr int ExponentLimit = 100000;

bool isDigit(char c) { return c >= '0' && c <= '9'; }

// Infinity and NaN come back as a number without digits, the same as zero, so a caller that must
// tell them apart has to test the double first.
DecimalNumber fromCharsOutput(double value, const char* first, const char* last) {
    if (!std::isfinite(value))
        return {};
    auto parsed = DecimalNumber::parse(std::string_view(first, static_cast<size_t>(last - first)));
    return parsed ? *parsed : DecimalNumber{};
}

} // namespace

// Dropping a leading zero moves the point, dropping a trailing one does not, because the point is
// counted from the front: "0050" with point 3 becomes "5" with point 1. A zero ends with no digits
// and point 0 but keeps its sign.
DecimalNumber& DecimalNumber::normalize() {
    size_t lead = 0;
    while (lead < digits.size() && digits[lead] == '0')
        ++lead;
    digits.erase(0, lead);
    point -= static_cast<int>(lead);
    while (!digits.empty() && digits.back() == '0')
        digits.pop_back();
    if (digits.empty())
        point = 0;
    return *this;
}

DecimalNumber DecimalNumber::shortest(double value) {
    char buf[64];
    auto res = std::to_chars(buf, buf + sizeof buf, value);
    return fromCharsOutput(value, buf, res.ptr);
}

DecimalNumber DecimalNumber::significant(double value, int count) {
    char buf[64];
    // Scientific form prints one digit ahead of the point, hence count - 1 after it. Zeros at the
    // end do not survive: 2.5 with count 3 prints as 2.50e+00 and is kept as "25".
    auto res = std::to_chars(buf, buf + sizeof buf, value, std::chars_format::scientific, count - 1);
    return fromCharsOutput(value, buf, res.ptr);
}

// The value is magnitude times ten to the exponent: 12500 with -4 becomes "125" with point 1, that
// is 1.25.
DecimalNumber DecimalNumber::scaled(bool negative, unsigned __int128 magnitude, int exponent) {
    DecimalNumber d;
    d.negative = negative;
    while (magnitude > 0) {
        d.digits.insert(d.digits.begin(), static_cast<char>('0' + static_cast<int>(magnitude % 10)));
        magnitude /= 10;
    }
    d.point = static_cast<int>(d.digits.size()) + exponent;
    d.normalize();
    return d;
}

DecimalNumber DecimalNumber::fromInteger(int64_t value, int exponent) {
    // The magnitude of INT64_MIN does not fit in int64_t, hence the detour.
    const bool neg = value < 0;
    const unsigned __int128 mag = neg ? static_cast<unsigned __int128>(-(value + 1)) + 1
                                      : static_cast<unsigned __int128>(value);
    return scaled(neg, mag, exponent);
}

// Accepts a sign, digits with at most one point and an exponent, and nothing else, not even blanks
// around them. "12.50e1" collects "1250" with two fraction digits, so the point is 4 - 2 + 1 = 3
// and the value 125.
std::optional<DecimalNumber> DecimalNumber::parse(std::string_view text) {
    DecimalNumber d;
    size_t i = 0;
    if (i < text.size() && (text[i] == '+' || text[i] == '-'))
        d.negative = text[i++] == '-';
    bool anyDigit = false;
    int fraction = 0;
    bool inFraction = false;
    for (; i < text.size(); ++i) {
        const char c = text[i];
        if (isDigit(c)) {
            d.digits.push_back(c);
            anyDigit = true;
            fraction += inFraction ? 1 : 0;
        } else if (c == '.' && !inFraction) {
            inFraction = true;
        } else {
            break;
        }
    }
    if (!anyDigit)
        return std::nullopt;
    int exponent = 0;
    if (i < text.size() && (text[i] == 'e' || text[i] == 'E')) {
        ++i;
        bool expNeg = false;
        if (i < text.size() && (text[i] == '+' || text[i] == '-'))
            expNeg = text[i++] == '-';
        if (i == text.size())
            return std::nullopt;
        for (; i < text.size() && isDigit(text[i]); ++i)
            exponent = std::min(exponent * 10 + (text[i] - '0'), ExponentLimit);
        exponent = expNeg ? -exponent : exponent;
    }
    if (i != text.size())
        return std::nullopt;
    d.point = static_cast<int>(d.digits.size()) - fraction + exponent;
    d.normalize();
    return d;
}

DecimalNumber DecimalNumber::rounded(int decimals, Rounding mode) const {
    // How many of the digits stay. 1.25 to one decimal keeps 2 of "125"; the 5 cut off is an exact
    // half, so HalfEven leaves 1.2 and HalfAwayFromZero gives 1.3.
    const int keep = point + decimals;
    if (keep >= static_cast<int>(digits.size()))
        return *this;
    DecimalNumber r;
    r.negative = negative;
    if (keep < 0)
        return r; // below half of the last kept unit
    const char first = digits[static_cast<size_t>(keep)];
    // Normalized digits never end in zero, so any digit after the first one cut makes the rest
    // more than nothing.
    const bool restNonZero = digits.size() > static_cast<size_t>(keep) + 1;
    bool up = first > '5' || (first == '5' && restNonZero);
    if (first == '5' && !restNonZero) {
        // With no digit kept the last one counts as an even 0, so 0.5 to no decimals is 0 under
        // HalfEven.
        const char last = keep > 0 ? digits[static_cast<size_t>(keep) - 1] : '0';
        up = mode == Rounding::HalfAwayFromZero || (last - '0') % 2 == 1;
    }
    r.digits = digits.substr(0, static_cast<size_t>(keep));
    r.point = point;
    if (up) {
        int i = keep - 1;
        // The carry runs through the nines and may add a digit in front: 9.99 to one decimal turns
        // "99" into "100" and moves the point from 1 to 2.
        while (i >= 0 && r.digits[static_cast<size_t>(i)] == '9')
            r.digits[static_cast<size_t>(i--)] = '0';
        if (i < 0) {
            r.digits.insert(r.digits.begin(), '1');
            ++r.point;
        } else {
            ++r.digits[static_cast<size_t>(i)];
        }
    }
    r.normalize();
    return r;
}

std::optional<int64_t> DecimalNumber::toScaledInteger(int decimals, Rounding mode) const {
    const DecimalNumber r = rounded(decimals, mode);
    if (r.isZero())
        return 0;
    // The digit count of the result: 12.5 with four decimals has 2 + 4 = 6 and is padded to
    // 125000. Up to 19 digits fit in uint64_t, so the loop cannot overflow and the exact limit is
    // tested afterwards.
    const int width = r.point + decimals;
    if (width > 19)
        return std::nullopt;
    uint64_t mag = 0;
    for (int i = 0; i < width; ++i) {
        const int digit = i < static_cast<int>(r.digits.size()) ? r.digits[static_cast<size_t>(i)] - '0' : 0;
        mag = mag * 10 + static_cast<uint64_t>(digit);
    }
    constexpr uint64_t maxPositive = static_cast<uint64_t>(std::numeric_limits<int64_t>::max());
    if (mag > maxPositive + (r.negative ? 1 : 0))
        return std::nullopt;
    if (!r.negative)
        return static_cast<int64_t>(mag);
    // The lowest value is returned directly because its magnitude does not fit in int64_t and
    // could not be negated there.
    return mag == maxPositive + 1 ? std::numeric_limits<int64_t>::min() : -static_cast<int64_t>(mag);
}

// Below 1 the result is empty, not "0"; 1200, kept as "12" with point 4, gets its zeros back.
std::string DecimalNumber::integerDigits() const {
    if (point <= 0)
        return {};
    std::string out = digits.substr(0, static_cast<size_t>(point));
    out.resize(static_cast<size_t>(point), '0');
    return out;
}

// Cuts without rounding, so round first where that matters. 0.05 with count 3 gives "050".
std::string DecimalNumber::fractionDigits(int count) const {
    std::string out(static_cast<size_t>(std::max(count, 0)), '0');
    for (int i = 0; i < count; ++i) {
        const int index = point + i;
        if (index >= 0 && index < static_cast<int>(digits.size()))
            out[static_cast<size_t>(i)] = digits[static_cast<size_t>(index)];
    }
    return out;
}

double DecimalNumber::toDouble() const {
    const double sign = negative ? -1.0 : 1.0;
    if (isZero())
        return sign * 0.0;
    const std::string text = digits + 'e' + std::to_string(point - static_cast<int>(digits.size()));
    double value = 0;
    auto res = std::from_chars(text.data(), text.data() + text.size(), value);
    // from_chars reports too large and too small alike; the sign of the point tells infinity from
    // zero.
    if (res.ec == std::errc::result_out_of_range)
        return point > 0 ? sign * std::numeric_limits<double>::infinity() : sign * 0.0;
    return sign * value;
}

} // namespace bn
