/*
 * Pins down an amount type that counts ten-thousandths of a unit, called ticks, in a signed 64-bit
 * integer. Values enter from doubles, integers, decimal text and database variants, and the tests
 * compare the resulting ticks exactly. Where a result falls between two ticks it goes to the
 * nearest, and an exact half goes to the even one. Results that do not fit raise an error instead
 * of wrapping, and the helper turns that error into a number to compare.
 */
#include "base/Currency.h"

#include "base/RuntimeError.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

namespace bn {
namespace {

// In units the range runs from -922337203685477.5808 to 922337203685477.5807, so the negative side
// reaches one tick further.
constexpr int64_t MaxTicks = std::numeric_limits<int64_t>::max();
constexpr int64_t MinTicks = std::numeric_limits<int64_t>::min();

template <typename F> int errorNumberOf(F&& f) {
    try {
        f();
    } catch (const RuntimeError& e) {
        return e.number();
    }
    return 0;
}

// Rounding works on the decimal value a double stands for, not on its binary expansion. 2.00005 is
// 20000.5 ticks and goes to the even 20000; 2.00015 is 20001.5 and goes to 20002. Rounding the
// binary value would send both the wrong way.
TEST(Currency, FromDoubleRoundsTheDecimalValueHalfToEven) {
    const struct {
        double value;
        int64_t ticks;
    } cases[] = {
        {2.00005, 20000},  // binary value lies above the half, decimal value is the half
        {2.00015, 20002},  // binary value lies below the half
        {2.00025, 20002},
        {-2.00005, -20000},
        {-2.00015, -20002},
        {0.1 + 0.2, 3000},
        {1.23456, 12346},
        {0.00005, 0},
        {123456789012.3456, 1234567890123456}, // beyond 15 digits, still exact
        {-0.0, 0},
        // Amounts of at most four decimals, the common case, up to 1e11.
        {7.32, 73200},
        {-14.64, -146400},
        {0.0001, 1},
        {-0.00015, -2},
        {99999999999.9999, 999999999999999},
        {1e11, 1000000000000000},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.value);
        EXPECT_EQ(Currency::fromDouble(c.value).ticks(), c.ticks);
    }
}

TEST(Currency, LeavingTheRangeRaisesOverflow) {
    const Currency max = Currency::fromTicks(MaxTicks);
    const Currency min = Currency::fromTicks(MinTicks);
    const Currency tick = Currency::fromTicks(1);
    EXPECT_EQ(errorNumberOf([&] { (void)(max + tick); }), err::Overflow);
    EXPECT_EQ(errorNumberOf([&] { (void)(min - tick); }), err::Overflow);
    // The lowest amount has no positive counterpart, so even a change of sign can overflow.
    EXPECT_EQ(errorNumberOf([&] { (void)-min; }), err::Overflow);
    EXPECT_EQ(errorNumberOf([&] { (void)(max * Currency::fromInt(2)); }), err::Overflow);
    EXPECT_EQ(errorNumberOf([&] { (void)(max * 1.0001); }), err::Overflow);
    EXPECT_EQ(errorNumberOf([] { (void)Currency::fromDouble(1e15); }), err::Overflow);
    // NaN has no place in the range and is reported as an overflow too.
    EXPECT_EQ(errorNumberOf([] { (void)Currency::fromDouble(std::nan("")); }), err::Overflow);
    // One more than the largest whole amount that fits, 922337203685477, which is accepted below.
    EXPECT_EQ(errorNumberOf([] { (void)Currency::fromInt(922337203685478); }), err::Overflow);
    EXPECT_EQ(errorNumberOf([] { (void)Currency::fromDecimalText("922337203685477.5808"); }), err::Overflow);
    // The extremes themselves are in range.
    EXPECT_EQ((max - tick + tick).ticks(), MaxTicks);
    EXPECT_EQ(Currency::fromDecimalText("-922337203685477.5808").ticks(), MinTicks);
    EXPECT_EQ(Currency::fromInt(922337203685477).ticks(), 9223372036854770000);
}

// The product in ticks is a x b / 10000. 12345 x 25000 gives 30862.5, which goes to the even
// 30862, while 12355 x 25000 gives 30887.5 and goes to 30888. The last case needs an intermediate
// wider than 64 bits, about 9.2e22 before the division.
TEST(Currency, ProductOfAmountsIsExactAndRoundsHalfToEven) {
    const struct {
        int64_t a, b, product;
    } cases[] = {
        {1, 5000, 0},                  // 0.0001 * 0.5 = 0.00005
        {3, 5000, 2},                  // 0.00015
        {12345, 25000, 30862},         // 3.08625
        {12355, 25000, 30888},         // 3.08875
        {-3, 5000, -2},
        {-12345, -25000, 30862},
        // ticks * ticks exceeds 64 bits although the result fits
        {303700040000, 303700040000, 9223371429600160000},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << c.a << " * " << c.b);
        EXPECT_EQ((Currency::fromTicks(c.a) * Currency::fromTicks(c.b)).ticks(), c.product);
    }
}

// 10 ticks x 0.15 is exactly 1.5 and rounds to 2. The double nearest to 0.15 lies slightly below
// it, so multiplying by its exact binary value would give 1.
TEST(Currency, ProductWithAFactorUsesTheFactorAsWritten) {
    const struct {
        int64_t ticks;
        double factor;
        int64_t product;
    } cases[] = {
        {10, 0.15, 2},      // 0.00015: 0.15 taken as decimal, not 0.1499999...
        {1, 0.5, 0},        // 0.00005 to even
        {-3, 0.5, -2},
        {20001, 1.1, 22001}, // 2.20011
        {199900, 3, 599700},
        {100000, -1.5, -150000},
        {123456, 1e-9, 0},
        {10000, 1e10, 100000000000000},
        {5, 0.0, 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << c.ticks << " * " << c.factor);
        EXPECT_EQ((Currency::fromTicks(c.ticks) * c.factor).ticks(), c.product);
    }
}

// Input takes surrounding blanks, a sign and an exponent: "1.5e-4" is 1.5 ticks and becomes 2.
// Output drops trailing zeros, and a negative value that rounds to zero loses its sign.
TEST(Currency, DecimalTextInAndOut) {
    const struct {
        const char* in;
        int64_t ticks;
        const char* out;
    } cases[] = {
        {"1234.5678", 12345678, "1234.5678"},
        {"12.50", 125000, "12.5"},
        {"-0.0001", -1, "-0.0001"},
        {" 3 ", 30000, "3"},
        {"12.34565", 123456, "12.3456"}, // half to even
        {"12.34575", 123458, "12.3458"},
        {"-0.00005", 0, "0"},
        {"1.5e-4", 2, "0.0002"},
        {"+7", 70000, "7"},
        {"-922337203685477.5808", MinTicks, "-922337203685477.5808"},
        {"922337203685477.5807", std::numeric_limits<int64_t>::max(), "922337203685477.5807"},
        {"0.0105", 105, "0.0105"},
        {"-100.00", -1000000, "-100"},
        {"10.001", 100010, "10.001"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.in);
        const Currency v = Currency::fromDecimalText(QString::fromLatin1(c.in));
        EXPECT_EQ(v.ticks(), c.ticks);
        EXPECT_EQ(v.toDecimalText(), QLatin1String(c.out));
    }
    // The decimal separator is the point alone, so "1,5" is refused rather than read as 1 or 15.
    for (const char* bad : {"", "abc", "1,5", "1.2.3", "1e", "- 1", "NaN"}) {
        SCOPED_TRACE(bad);
        EXPECT_EQ(errorNumberOf([&] { (void)Currency::fromDecimalText(QString::fromLatin1(bad)); }),
                  err::TypeMismatch);
    }
}

TEST(Currency, FromVariantOfEachDatabaseKind) {
    // An empty variant and a typed null both read as zero.
    EXPECT_EQ(Currency::fromVariant(QVariant()).ticks(), 0);
    EXPECT_EQ(Currency::fromVariant(QVariant(QMetaType::fromType<double>())).ticks(), 0);
    EXPECT_EQ(Currency::fromVariant(QVariant(2.00015)).ticks(), 20002);
    // Integers count whole units, not ticks.
    EXPECT_EQ(Currency::fromVariant(QVariant(7)).ticks(), 70000);
    EXPECT_EQ(Currency::fromVariant(QVariant(qlonglong(-3))).ticks(), -30000);
    EXPECT_EQ(Currency::fromVariant(QVariant(QStringLiteral("12.5"))).ticks(), 125000);
    // True counts as -1 unit, not 1.
    EXPECT_EQ(Currency::fromVariant(QVariant(true)).ticks(), -10000);
    EXPECT_EQ(Currency::fromVariant(QVariant::fromValue(Currency::fromTicks(42))).ticks(), 42);
}

// The quotient is a plain double and is not rounded to ticks, as -1/3 shows.
TEST(Currency, DivisionGivesADoubleAndRefusesZero) {
    EXPECT_DOUBLE_EQ(Currency::fromInt(10) / Currency::fromInt(4), 2.5);
    EXPECT_DOUBLE_EQ(Currency::fromTicks(-1) / Currency::fromTicks(3), -1.0 / 3.0);
    EXPECT_EQ(errorNumberOf([] { (void)(Currency::fromInt(1) / Currency()); }), err::DivisionByZero);
}

} // namespace
} // namespace bn
