/*
 * Pins the text these conversions give for numbers, amounts, dates and variants, and the values
 * they read back from text. Many tests walk a table of cases with a trace naming the failing row,
 * so a new case is one more line. Output and strict reading follow Italian usage, with a comma for
 * decimals and points for thousands, while Str and Val use the decimal point. Failures are
 * compared by error number through errorNumberOf, and ComeMostrato is held to the text that Format
 * gives.
 */
#include "base/VbFormat.h"

#include "base/FormatoMostrato.h"
#include "base/RuntimeError.h"

#include <gtest/gtest.h>

#include <optional>

namespace bn {
namespace {

// Runs f and gives the number of the RuntimeError it throws, or 0 when f returns normally. An
// exception of another type passes through and fails the test by itself.
template <typename F> int errorNumberOf(F&& f) {
    try {
        f();
    } catch (const RuntimeError& e) {
        return e.number();
    }
    return 0;
}

// The tables hold accented day names and the euro sign, where ì takes two bytes in UTF-8 and €
// three; read as Latin-1 they would come out as several characters.
QString q(const char* utf8) { return QString::fromUtf8(utf8); }

struct NumberCase {
    double value;
    const char* pattern;
    const char* expected;
};

TEST(VbFormat, NumberPatterns) {
    // Digit places before the point are a minimum, so 1234567890 passes whole through nine zeros.
    // A 0 forces a digit where # stays blank: 0.5 under #.0# begins with the comma, and 0 under a
    // lone # gives nothing. A point that ends the pattern still writes its comma, as in "3," for
    // 2.5.
    const NumberCase cases[] = {
        // examples of the header and the patterns in use
        {1234.5, "#,##0.00", "1.234,50"},
        {0.5, "#.0#", ",5"},
        {7, "0000", "0007"},
        {1234.5, "#,###0.00", "1.234,50"},
        {1234.5, "#,###.00", "1.234,50"},
        {0, "#,###.00", ",00"},
        {0, "#,##0.00", "0,00"},
        {1234567.891, "#,##0.000", "1.234.567,891"},
        {1234.5, "#,##0.0000", "1.234,5000"},
        {1234567, "#,##0", "1.234.567"},
        {12.5, "#0.00", "12,50"},
        {0.25, "#0.00", "0,25"},
        {1.5, "0.0#", "1,5"},
        {1.256, "0.0#", "1,26"},
        {1, "0.0#", "1,0"},
        {12.5, "#0.0####", "12,5"},
        {0.123456, "#0.0####", "0,12346"},
        {25, "######0.00", "25,00"},
        {1234.5678, "###,##0.000", "1.234,568"},
        {42, "000000000", "000000042"},
        {1234567890, "000000000", "1234567890"},
        {5, "00", "05"},
        {123, "00", "123"},
        {0, "#", ""},
        {7.5, "#0", "8"},
        {0.4, "#0", "0"},
        {2.5, "0.", "3,"},
        {1234.4, "#,##0.", "1.234,"},
        {0.5, ".0", ",5"},
        {12.5, ".0", "12,5"},
        {5, "#.##", "5,"},
        // halves away from zero, on the decimal value
        {2.345, "0.00", "2,35"},
        {1.005, "0.00", "1,01"},
        {0.045, "0.00", "0,05"},
        {2.5, "0", "3"},
        {-2.5, "0", "-3"},
        {999.995, "#,##0.00", "1.000,00"},
        {0.15 * 3, "0.0", "0,5"}, // 0.44999999999999996 is 0.45 to 15 digits
        {0.1 + 0.2, "0.0000000000000000", "0,3000000000000000"},
        // negative numbers and sections
        {-1234567.5, "#,##0", "-1.234.568"},
        {-0.001, "0.00", "-0,00"},
        {-5, "0;(0)", "(5)"},
        {5, "0;(0)", "5"},
        {-0.001, "0.00;(0.00)", "(0,00)"},
        {0, "0;(0);\"zero\"", "zero"},
        {0.001, "0.00;(0.00);\"zero\"", "0,00"},
        {0, "0.00;-0.00;", "0,00"},
        // literals, percent and scaling
        {5, "\"EUR \"0.00", "EUR 5,00"},
        {-5, "\\T 0", "-T 5"},
        {0.256, "0.0%", "25,6%"},
        {1234567, "#,##0,", "1.235"},
        {1234567, "0,,", "1"},
        // the general form
        {1234.5, "", "1234,5"},
        {0.1, "General Number", "0,1"},
        {1234.5, "Standard", "1.234,50"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << c.value << " \"" << c.pattern << '"');
        // A section chosen by sign drops the minus, so -5 under 0;(0) gives (5). The choice looks
        // at the value before rounding: -0.001 gives (0,00), and 0.001 does not reach the zero
        // section. An empty third section falls back to the first. Each comma at the end of the
        // digits divides by 1000, so 1234567 gives 1.235 with one and 1 with two.
        EXPECT_EQ(Format(c.value, q(c.pattern)), q(c.expected));
    }
}

TEST(VbFormat, ExactKindsKeepEveryDigit) {
    // A tick is a ten-thousandth, so 23450 is exactly 2,345 and the half rounds away from zero on
    // both signs.
    EXPECT_EQ(Format(Currency::fromTicks(23450), "0.00"), "2,35");
    EXPECT_EQ(Format(Currency::fromTicks(-23450), "0.00"), "-2,35");
    EXPECT_EQ(Format(Currency::fromTicks(std::numeric_limits<int64_t>::max()), "#,##0.0000"),
              "922.337.203.685.477,5807");
    EXPECT_EQ(Format(Currency::fromTicks(125000), ""), "12,5");
    // This is 2 to the 53rd plus 1, the first whole number a double cannot hold; a detour through
    // double would end in 992.
    EXPECT_EQ(Format(int64_t{9007199254740993}, "#,##0"), "9.007.199.254.740.993");
    EXPECT_EQ(Format(-42, "0000"), "-0042");
}

TEST(VbFormat, DatePatterns) {
    // A Wednesday in the first quarter: q gives 1, w gives 4 because the week is counted from
    // Sunday, and y gives 31, the day of the year.
    const QDateTime wed(QDate(2024, 1, 31), QTime(12, 5, 9));
    const struct {
        const char* pattern;
        const char* expected;
    } cases[] = {
        {"dd/mm/yyyy", "31/01/2024"},
        {"dd/mm/yyyy hh.nn.ss", "31/01/2024 12.05.09"},
        {"dd/mm/yyyy hh:nn:ss", "31/01/2024 12:05:09"},
        {"hh:nn:ss", "12:05:09"},
        {"yyyymmdd", "20240131"},
        {"yyyymmdd hh", "20240131 12"},
        {"yyyymmdd hhnnss", "20240131 120509"},
        {"YYYY-MM-DD", "2024-01-31"},
        {"yyyy-mm-dd", "2024-01-31"},
        {"ddmmyy", "310124"},
        {"ddmmyyyy", "31012024"},
        {"dd-mm-yy", "31-01-24"},
        {"yy/mm/dd", "24/01/31"},
        {"nn", "05"},
        {"ss", "09"},
        {"dd/mm/yyyy hh\\:nn", "31/01/2024 12:05"},
        {"d/m/yyyy h:n:s", "31/1/2024 12:5:9"},
        // "m" after an hour or before seconds is the minute
        {"hh:mm", "12:05"},
        {"dd/mm/yyyy hh:mm", "31/01/2024 12:05"},
        {"h m", "12 5"},
        {"mm:ss", "05:09"},
        {"mm hh", "01 12"},
        {"hh mmm", "12 gen"},
        // names, quarter, weekday, day of year
        {"ddd dddd", "mer mercoledì"},
        {"mmm mmmm", "gen gennaio"},
        {"dddd d mmmm yyyy", "mercoledì 31 gennaio 2024"},
        {"Long Date", "mercoledì 31 gennaio 2024"},
        {"q w y", "1 4 31"},
        {"h:nn AM/PM", "12:05 PM"},
        {"\"il\" dd", "il 31"},
        // the locale's own patterns inside another
        {"ddddd ttttt", "31/01/2024 12:05:09"},
        {"[c]", "[31/01/2024 12:05:09]"},
        {"", "31/01/2024 12:05:09"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.pattern);
        // What stands beside an m decides its meaning: "mm hh" starts with the month 01, "hh:mm"
        // ends with the minute 05, and "hh mmm" keeps the month name even after an hour.
        EXPECT_EQ(Format(wed, q(c.pattern)), q(c.expected));
    }
}

TEST(VbFormat, ItalianDayAndMonthNames) {
    const char* days[][2] = {{"lun", "lunedì"}, {"mar", "martedì"}, {"mer", "mercoledì"}, {"gio", "giovedì"},
                             {"ven", "venerdì"}, {"sab", "sabato"}, {"dom", "domenica"}};
    // Adding 0 to 6 days to a Monday meets the names in the order of the table.
    for (int i = 0; i < 7; ++i) {
        const QDate day = QDate(2024, 1, 29).addDays(i); // a Monday
        SCOPED_TRACE(day.toString(Qt::ISODate).toStdString());
        EXPECT_EQ(Format(day, "ddd"), q(days[i][0]));
        EXPECT_EQ(Format(day, "dddd"), q(days[i][1]));
    }
    const char* months[][2] = {{"gen", "gennaio"}, {"feb", "febbraio"}, {"mar", "marzo"},
                               {"apr", "aprile"},  {"mag", "maggio"},   {"giu", "giugno"},
                               {"lug", "luglio"},  {"ago", "agosto"},   {"set", "settembre"},
                               {"ott", "ottobre"}, {"nov", "novembre"}, {"dic", "dicembre"}};
    for (int m = 1; m <= 12; ++m) {
        SCOPED_TRACE(m);
        EXPECT_EQ(Format(QDate(2023, m, 1), "mmm"), q(months[m - 1][0]));
        // Capital letters must give the same full month name as small ones.
        EXPECT_EQ(Format(QDate(2023, m, 1), "MMMM"), q(months[m - 1][1]));
    }
}

TEST(VbFormat, DatesAndNumbersCrossOver) {
    // a number under a date pattern is a serial, a date under a number pattern too
    EXPECT_EQ(Format(45322.5, "dd/mm/yyyy hh:nn"), "31/01/2024 12:00");
    // Serials count days from 30 December 1899, which makes 31 January 2024 day 45322; noon adds
    // one half.
    EXPECT_EQ(Format(QDateTime(QDate(2024, 1, 31), QTime(12, 0)), "0.00"), "45322,50");
    // the clock's whole second: the fraction is cut, so a stamp stays on its day
    EXPECT_EQ(Format(QDateTime(QDate(2024, 1, 31), QTime(23, 59, 59, 600)), "dd/mm hh:nn:ss"), "31/01 23:59:59");
    // Rounding the half second would show 08:05:04 here, and in the case above it would move the
    // stamp to midnight of 1 February.
    EXPECT_EQ(Format(QDateTime(QDate(2024, 1, 31), QTime(8, 5, 3, 500)), "hh:nn:ss"), "08:05:03");
    // An invalid date gives empty text and raises no error.
    EXPECT_EQ(Format(QDateTime(), "dd/mm/yyyy"), "");
}

TEST(VbFormat, VariantsFormatByWhatTheyHold) {
    // An empty variant and a null string both give empty text, so a missing value cannot be
    // mistaken for an amount of 0,00.
    EXPECT_EQ(Format(QVariant(), "0.00"), "");
    EXPECT_EQ(Format(QVariant(QMetaType::fromType<QString>()), "0.00"), "");
    EXPECT_EQ(Format(QVariant(1234.5), "#,##0.00"), "1.234,50");
    EXPECT_EQ(Format(QVariant(7), "000"), "007");
    // True counts as -1, the Visual Basic value, not as 1.
    EXPECT_EQ(Format(QVariant(true), "0"), "-1");
    EXPECT_EQ(Format(QVariant::fromValue(Currency::fromTicks(23450)), "0.00"), "2,35");
    // Text is first read in the Italian form and then formatted as a number or a date, as the
    // pattern asks. Text that is neither, such as abc, comes back unchanged.
    EXPECT_EQ(Format(QVariant(QStringLiteral("1.234,5")), "#,##0.00"), "1.234,50");
    EXPECT_EQ(Format(QVariant(QStringLiteral("31/01/2024")), "yyyymmdd"), "20240131");
    EXPECT_EQ(Format(QVariant(QStringLiteral("abc")), "0.00"), "abc");
    EXPECT_EQ(Format(QVariant(QDate(2024, 1, 31)), "dd/mm/yyyy"), "31/01/2024");
    EXPECT_EQ(Format(QVariant(QTime(8, 30)), "hh:nn"), "08:30");
}

TEST(VbFormat, CStrAndStrOfDoubles) {
    // CStr writes a decimal comma and a leading zero. Str writes a point, drops that zero and
    // keeps the first place for the sign, a space when the number is not negative. Negative zero
    // loses its sign in both.
    const struct {
        double value;
        const char* cstr;
        const char* str;
    } cases[] = {
        {0.1 + 0.2, "0,3", " .3"},
        {1.0 / 3.0, "0,333333333333333", " .333333333333333"},
        {2.0 / 3.0, "0,666666666666667", " .666666666666667"},
        {1e20, "1E+20", " 1E+20"},
        {1.5e-5, "1,5E-05", " 1.5E-05"},
        {-1.5e-5, "-1,5E-05", "-1.5E-05"},
        {0.0001, "0,0001", " .0001"},
        {123456789012345.0, "123456789012345", " 123456789012345"},
        {1e15, "1E+15", " 1E+15"},
        {1e100, "1E+100", " 1E+100"},
        {45322.5, "45322,5", " 45322.5"},
        {22, "22", " 22"},
        {1.80, "1,8", " 1.8"},
        {-1.5, "-1,5", "-1.5"},
        {-0.25, "-0,25", "-.25"},
        {0, "0", " 0"},
        {-0.0, "0", " 0"},
        {1, "1", " 1"},
        {-1, "-1", "-1"},
        {-22, "-22", "-22"},
        {100, "100", " 100"},
        {1e14, "100000000000000", " 100000000000000"},
        {999999999999999.0, "999999999999999", " 999999999999999"},
        {-999999999999999.0, "-999999999999999", "-999999999999999"},
        {-1e15, "-1E+15", "-1E+15"},
        {4503599627370497.0, "4,5035996273705E+15", " 4.5035996273705E+15"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.value);
        // Both keep 15 significant digits and drop trailing zeros: 4503599627370497 rounds to
        // 4,50359962737050E+15 and is shown without the last 0. Plain notation ends below 1e15,
        // and for small values 0.0001 is still plain while 1.5e-5 is not.
        EXPECT_EQ(CStr(c.value), q(c.cstr));
        EXPECT_EQ(Str(c.value), q(c.str));
    }
}

TEST(VbFormat, SinglesShowSevenDigits) {
    EXPECT_EQ(CStr(0.1f), "0,1");
    EXPECT_EQ(CStr(1.0f / 3.0f), "0,3333333");
    // Eight digits do not fit in seven, so the value is rounded and moves to the exponent form.
    EXPECT_EQ(CStr(12345678.0f), "1,234568E+07");
    EXPECT_EQ(Str(0.1f), " .1");
    // Widened to a double, 0.1f is 0.10000000149, which would show 0,100000001; the single has to
    // be cut to its own digits first, also inside a variant.
    EXPECT_EQ(Format(0.1f, "0.000000000"), "0,100000000");
    EXPECT_EQ(Format(QVariant(0.1f), "0.000000000"), "0,100000000");
}

TEST(VbFormat, CStrOfAmountsIntegersAndDates) {
    EXPECT_EQ(CStr(Currency::fromTicks(125000)), "12,5");
    EXPECT_EQ(CStr(Currency::fromTicks(30000)), "3");
    EXPECT_EQ(CStr(Currency::fromTicks(-1)), "-0,0001");
    // The smallest amount has no positive counterpart in 64 bits, so negating it before writing
    // the digits would overflow.
    EXPECT_EQ(CStr(Currency::fromTicks(std::numeric_limits<int64_t>::min())), "-922337203685477,5808");
    EXPECT_EQ(CStr(int64_t{-42}), "-42");
    EXPECT_EQ(CStr(42), "42");
    EXPECT_EQ(CStr(qint64{7}), "7");
    EXPECT_EQ(Format(qint64{5}, "00"), "05");
    const QDate epoch(1899, 12, 30);
    // Midnight is left out after a date, and the date is left out on 30 December 1899, the zero
    // day of the serials. With both at zero the time is written, so the text is never empty.
    EXPECT_EQ(CStr(QDateTime(QDate(2024, 1, 31), QTime(0, 0))), "31/01/2024");
    EXPECT_EQ(CStr(QDateTime(QDate(2024, 1, 31), QTime(8, 5, 9))), "31/01/2024 08:05:09");
    EXPECT_EQ(CStr(QDateTime(epoch, QTime(8, 5, 9))), "08:05:09");
    EXPECT_EQ(CStr(QDateTime(epoch, QTime(0, 0))), "00:00:00");
}

TEST(VbFormat, ValReadsTheLeadingNumber) {
    // Val reads as far as the text makes sense and gives 0 when nothing does. Blanks, tabs and
    // line feeds are skipped, so " 1 2 3" is 123, but a carriage return ends the number. An
    // exponent without digits is ignored. Hexadecimal up to four digits is a signed 16-bit number,
    // so &HFFFF is -1 while &H10000 is 65536.
    const struct {
        const char* text;
        double value;
    } cases[] = {
        {"12.5abc", 12.5}, {" 1 2 3", 123},  {"\t-4.5", -4.5},    {"1,5", 1},       {"1.2.3", 1.2},
        {"&HFF", 255},     {"&hFFFF", -1},   {"&H8000", -32768},  {"&H10000", 65536}, {"&HFFFFFFFF", -1},
        {"&O17", 15},      {"1e3", 1000},    {"2D2", 200},        {"1e", 1},        {".5", 0.5},
        {"+7", 7},         {"abc", 0},       {"", 0},             {"-", 0},         {"1\r2", 1},
        {"1\n2", 12},      {"-.", 0},        {"5.", 5},           {"+.5e1", 5},     {"1e+2x", 100},
        {"1e-", 1},        {"-.25", -0.25},  {"1d-1", 0.1},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        EXPECT_DOUBLE_EQ(Val(q(c.text)), c.value);
    }
    // Too large a number is the one case here where Val raises an error.
    EXPECT_EQ(errorNumberOf([] { Val("1e999"); }), err::Overflow);
}

TEST(VbFormat, ItalianNumberText) {
    // Unlike Val, this reading takes the whole text or refuses it. The sign may stand before,
    // after or as parentheses, and the euro sign on either side, but a second comma, a doubled
    // sign or trailing letters make the text no number.
    const struct {
        const char* text;
        std::optional<double> value; // nothing: not a number
    } cases[] = {
        {"1.234,5", 1234.5},
        {"12,5", 12.5},
        {" -3,25 ", -3.25},
        {"3,25-", -3.25},
        {"(7)", -7},
        {"€ 1.000", 1000},
        {"-€ 2,5", -2.5},
        {"2,5 €", 2.5},
        {"1.5", 15}, // the point groups thousands
        {"1,5E3", 1500},
        {"&H10", 16},
        {",5", 0.5},
        {"12,", 12},
        {"", std::nullopt},
        {"   ", std::nullopt},
        {"abc", std::nullopt},
        {"1,2,3", std::nullopt},
        {"12a", std::nullopt},
        {".5", std::nullopt},
        {"1.,5", std::nullopt},
        {"--5", std::nullopt},
        {"€", std::nullopt},
        {"1E", std::nullopt},
        {"&H", std::nullopt},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        // IsNumeric and CDbl must agree on each text: whatever the first refuses, the second
        // answers with a type mismatch.
        EXPECT_EQ(IsNumeric(q(c.text)), c.value.has_value());
        if (c.value)
            EXPECT_DOUBLE_EQ(CDbl(q(c.text)), *c.value);
        else
            EXPECT_EQ(errorNumberOf([&] { CDbl(q(c.text)); }), err::TypeMismatch);
    }
    // The text is well formed, so the error is an overflow and not a type mismatch.
    EXPECT_EQ(errorNumberOf([] { CDbl("1E400"); }), err::Overflow);
}

TEST(VbFormat, CCurReadsTextExactly) {
    // Halves of a tick go to the even tick: 1,00005 is 10000.5 ticks and gives 10000, 1,00015 is
    // 10001.5 and gives 10002. Read through a double, such halves could fall on either side.
    EXPECT_EQ(CCur("1,00005").ticks(), 10000);
    EXPECT_EQ(CCur("1,00015").ticks(), 10002);
    EXPECT_EQ(CCur("1.234,5678").ticks(), 12345678);
    EXPECT_EQ(CCur("922.337.203.685.477,5807").ticks(), std::numeric_limits<int64_t>::max());
    // The largest amount is a little over 922 thousand billion, so a million billion overflows.
    EXPECT_EQ(errorNumberOf([] { CCur("1.000.000.000.000.000"); }), err::Overflow);
    EXPECT_EQ(errorNumberOf([] { CCur(""); }), err::TypeMismatch);
}

TEST(VbFormat, CLngAndCIntRoundHalvesToEven) {
    const struct {
        double value;
        int32_t rounded;
    } cases[] = {{2.5, 2}, {3.5, 4}, {-2.5, -2}, {-3.5, -4}, {2.4999, 2}, {2.5001, 3}, {0.5, 0}, {1.5, 2}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.value);
        EXPECT_EQ(CLng(c.value), c.rounded);
        EXPECT_EQ(CInt(c.value), c.rounded);
    }
    // The range is checked after rounding: -32768.5 goes to the even -32768 and fits, while
    // 32767.5 goes to 32768 and overflows.
    EXPECT_EQ(CInt(-32768.5), -32768);
    EXPECT_EQ(CLng(2147483647.4), 2147483647);
    EXPECT_EQ(CLng("2,5"), 2);
    EXPECT_EQ(CInt("1.234"), 1234);
    EXPECT_EQ(errorNumberOf([] { CInt(32767.5); }), err::Overflow);
    EXPECT_EQ(errorNumberOf([] { CLng(2147483647.5); }), err::Overflow);
    // Not-a-number has no whole value and is reported as an overflow.
    EXPECT_EQ(errorNumberOf([] { CLng(std::numeric_limits<double>::quiet_NaN()); }), err::Overflow);
    EXPECT_EQ(errorNumberOf([] { CLng("x"); }), err::TypeMismatch);
}

TEST(VbFormat, DateText) {
    const QDate epoch(1899, 12, 30);
    // Two-digit years up to 29 fall in the 2000s and from 30 in the 1900s. A time alone lands on
    // 30 December 1899. Day and month are swapped only when that makes a valid date, so 31/02/2024
    // is refused in either order, and a date without a year is refused too.
    const struct {
        const char* text;
        QDateTime value; // invalid: not a date
    } cases[] = {
        {"31/01/2024", QDateTime(QDate(2024, 1, 31), QTime(0, 0))},
        {"1/2/24", QDateTime(QDate(2024, 2, 1), QTime(0, 0))},
        {"5/3/29", QDateTime(QDate(2029, 3, 5), QTime(0, 0))},
        {"5/3/30", QDateTime(QDate(1930, 3, 5), QTime(0, 0))},
        {" 31-01-2024 12:30 ", QDateTime(QDate(2024, 1, 31), QTime(12, 30))},
        {"31.01.2024 12.30.15", QDateTime(QDate(2024, 1, 31), QTime(12, 30, 15))},
        {"2024-01-31", QDateTime(QDate(2024, 1, 31), QTime(0, 0))},
        {"02/13/2024", QDateTime(QDate(2024, 2, 13), QTime(0, 0))}, // day and month swapped to fit
        {"12:30", QDateTime(epoch, QTime(12, 30))},
        {"7:05:09", QDateTime(epoch, QTime(7, 5, 9))},
        {"31/02/2024", {}},
        {"31/01/2024 25:00", {}},
        {"24:00", {}},
        {"31/01", {}},
        {"abc", {}},
        {"", {}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        // As with numbers, IsDate and CDate are checked on the same row, so the two cannot drift
        // apart.
        EXPECT_EQ(IsDate(q(c.text)), c.value.isValid());
        if (c.value.isValid())
            EXPECT_EQ(CDate(q(c.text)), c.value);
        else
            EXPECT_EQ(errorNumberOf([&] { CDate(q(c.text)); }), err::TypeMismatch);
    }
}

TEST(VbFormat, VirgolaInPuntoDropsPointsAndTurnsCommas) {
    // The thousands points have to go before the comma turns into a point; the other way round
    // 1.250,75 would become 125075.
    EXPECT_EQ(VirgolaInPunto("1.250,75"), "1250.75");
    EXPECT_EQ(VirgolaInPunto("12,50"), "12.50");
    EXPECT_EQ(VirgolaInPunto("45322,5"), "45322.5");
    EXPECT_EQ(VirgolaInPunto("a.b,c;"), "ab.c;");
    EXPECT_EQ(VirgolaInPunto(""), "");
}

} // namespace
} // namespace bn

namespace bn {
namespace {

// An amount as a pattern shows it, as a number: what a list adds up to be
// the sum of what it shows. Rounded half away from zero to the pattern's
// decimals; a pattern that writes more than the number gives nothing.
TEST(ComeMostrato, RoundsAsTheTextShows) {
    // A pattern gives nothing when its text is not the plain number: a percent sign, scaling by
    // thousands, or a section that applies to the value. The section counts only if it is used, so
    // under 0.00;(0.00) the amount 1.006 gives 1.01 while -1 gives nothing.
    const struct {
        double valore;
        const char* formato;
        std::optional<double> mostrato;
    } casi[] = {
        {0.005, "#,##0.00", 0.01},        {-0.005, "#,##0.00", -0.01},     {1.2345, "#,##0.00", 1.23},
        {1.235, "#,##0.00", 1.24},        {-7.5, "#,##0.00", -7.5},        {54182999458.17, "#,##0.00", 54182999458.17},
        {1.5, "0", 2.0},                  {-2.5, "#,##0", -3.0},           {1.23456, "0.0000", 1.2346},
        {0.12, "0%", std::nullopt},       {1234.0, "#,##0,", std::nullopt}, {-1.0, "0.00;(0.00)", std::nullopt},
        {1.006, "0.00;(0.00)", 1.01},     {0.0, "0.00;-0.00;zero", std::nullopt},
    };
    for (const auto& c : casi) {
        const std::optional<Currency> m = ComeMostrato(Currency::fromDouble(c.valore), QString::fromLatin1(c.formato));
        // Stops the test on a mismatch, because the next step reads the expected value, which may
        // be absent.
        ASSERT_EQ(m.has_value(), c.mostrato.has_value()) << c.valore << " " << c.formato;
        if (m) {
            // Formatting the rounded amount again must not change the text: 1.235 is shown as
            // 1,24, and so is 1.24.
            EXPECT_EQ(*m, Currency::fromDouble(*c.mostrato)) << c.valore << " " << c.formato;
            // The number and the text agree.
            EXPECT_EQ(Format(*m, QString::fromLatin1(c.formato)),
                      Format(Currency::fromDouble(c.valore), QString::fromLatin1(c.formato)))
                << c.valore << " " << c.formato;
        }
    }
}

} // namespace
} // namespace bn
