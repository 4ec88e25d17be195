#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace bn {

// An exact decimal number: sign * 0.<digits> * 10^point. The digits carry no
// leading or trailing zeros, and no digits at all means zero. Money, number
// formatting and text parsing all round on this decimal value rather than on
// the binary value of a double, as the run-time does.
struct DecimalNumber {
    enum class Rounding { HalfEven, HalfAwayFromZero };

    bool negative = false;
    std::string digits;
    int point = 0;

    bool isZero() const { return digits.empty(); }

    // The shortest decimal that reads back as the same double.
    static DecimalNumber shortest(double value);
    // The double rounded to the given number of significant digits.
    static DecimalNumber significant(double value, int count);
    // magnitude * 10^exponent with the given sign.
    static DecimalNumber scaled(bool negative, unsigned __int128 magnitude, int exponent);
    static DecimalNumber fromInteger(int64_t value, int exponent = 0);
    // "[+-]digits[.digits][(e|E)[+-]digits]" with at least one digit in the
    // mantissa; nothing else, no blanks.
    static std::optional<DecimalNumber> parse(std::string_view text);

    // Rounded to the given number of decimals (negative: to tens, hundreds...).
    DecimalNumber rounded(int decimals, Rounding mode) const;
    // The value times 10^decimals rounded to a whole number, when it fits in
    // 64 bits.
    std::optional<int64_t> toScaledInteger(int decimals, Rounding mode) const;
    // Digits of the whole part without leading zeros ("" below 1).
    std::string integerDigits() const;
    // The first count digits after the decimal point, padded with zeros.
    std::string fractionDigits(int count) const;
    // The nearest double; +-infinity beyond the double range.
    double toDouble() const;

    DecimalNumber& normalize();
};

} // namespace bn
