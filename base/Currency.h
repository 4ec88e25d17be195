#pragma once

#include <QString>
#include <QVariant>

#include <compare>
#include <cstdint>

namespace bn {

// Fixed-point money with four decimals, held as ten-thousandths in 64 bits,
// behaving as the run-time's Currency type: conversions from floating point
// round exact halves to even; arithmetic that leaves the range raises the
// run-time error 6 (Overflow).
class Currency {
public:
    constexpr Currency() = default;

    static constexpr Currency fromTicks(int64_t tenThousandths) {
        Currency c;
        c.m_ticks = tenThousandths;
        return c;
    }
    // CCur of a floating-point value: rounded to four decimals, halves to even.
    static Currency fromDouble(double value);
    // Whole units.
    static Currency fromInt(int64_t units);
    // A database or file value: "1234.5678" with a point (no grouping), as
    // engines and stored texts give it; halves beyond four decimals to even.
    // Throws RuntimeError 13 when the text is not a number.
    static Currency fromDecimalText(const QString& text);
    // A database value of any numeric kind (double, integer, decimal text);
    // null gives 0.
    static Currency fromVariant(const QVariant& value);

    constexpr int64_t ticks() const { return m_ticks; }
    double toDouble() const { return static_cast<double>(m_ticks) / 10000.0; }
    // Plain decimal text with a point and no grouping, trailing zeros of the
    // fraction dropped ("12.5", "-0.0001", "3"); what the engines are given.
    QString toDecimalText() const;

    Currency operator-() const;
    Currency operator+(Currency o) const;
    Currency operator-(Currency o) const;
    // Product of two amounts, rounded to four decimals with halves to even.
    Currency operator*(Currency o) const;
    // Amount times a quantity or rate; the exact product rounded as CCur does.
    Currency operator*(double factor) const;
    // Quotient of two amounts as a double (the run-time's "/"); 0 divisor
    // raises error 11.
    double operator/(Currency o) const;
    Currency& operator+=(Currency o) { return *this = *this + o; }
    Currency& operator-=(Currency o) { return *this = *this - o; }

    constexpr auto operator<=>(const Currency&) const = default;
    constexpr bool operator==(const Currency&) const = default;

    constexpr bool isZero() const { return m_ticks == 0; }

private:
    int64_t m_ticks = 0;
};

} // namespace bn

Q_DECLARE_METATYPE(bn::Currency)
