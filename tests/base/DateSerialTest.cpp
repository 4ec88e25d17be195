/*
 * Checks the conversion between dates and serial numbers, where whole days count from 30 December
 * 1899 and the fraction is the time of day. Known pairs are converted both ways, then come
 * rounding to the second and the limits of the range.
 */
#include "base/DateSerial.h"

#include "base/RuntimeError.h"

#include <gtest/gtest.h>

#include <cmath>

namespace bn {
namespace {

TEST(DateSerial, KnownSerialsBothWays) {
    const struct {
        QDateTime when;
        double serial;
    } cases[] = {
        {QDateTime(QDate(2024, 1, 31), QTime(12, 0)), 45322.5},
        {QDateTime(QDate(1899, 12, 30), QTime(0, 0)), 0},
        {QDateTime(QDate(1899, 12, 30), QTime(6, 0)), 0.25},
        {QDateTime(QDate(1900, 1, 1), QTime(0, 0)), 2},
        {QDateTime(QDate(1900, 2, 28), QTime(0, 0)), 60},
        {QDateTime(QDate(1900, 3, 1), QTime(0, 0)), 61}, // no 29 February 1900 in between
        {QDateTime(QDate(1899, 12, 29), QTime(6, 0)), -1.25},
        {QDateTime(QDate(1899, 12, 29), QTime(18, 0)), -1.75},
        {QDateTime(QDate(1800, 1, 1), QTime(0, 0)), -36522},
        {QDateTime(QDate(9999, 12, 31), QTime(0, 0)), 2958465},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.when.toString(Qt::ISODate).toStdString());
        EXPECT_DOUBLE_EQ(dateToSerial(c.when), c.serial);
        EXPECT_EQ(serialToDate(c.serial), c.when);
        EXPECT_EQ(dateToSerialDay(c.when.date()), static_cast<int>(std::trunc(c.serial)));
    }
}

TEST(DateSerial, SerialsRoundToTheNearestSecond) {
    const double second = 1.0 / 86400;
    EXPECT_EQ(serialToDate(45322.5 + 0.4 * second), QDateTime(QDate(2024, 1, 31), QTime(12, 0, 0)));
    EXPECT_EQ(serialToDate(45322.5 + 0.6 * second), QDateTime(QDate(2024, 1, 31), QTime(12, 0, 1)));
    // Less than a millisecond before midnight, so the rounding carries into the next day.
    EXPECT_EQ(serialToDate(45322.99999999), QDateTime(QDate(2024, 2, 1), QTime(0, 0)));
    // Day 0 has no sign, so -0.5 is the same noon as 0.5.
    EXPECT_EQ(serialToDate(-0.5), QDateTime(QDate(1899, 12, 30), QTime(12, 0)));
    EXPECT_DOUBLE_EQ(dateToSerial(QDateTime()), 0);
}

// The first two serials lie one day beyond each end: 2958465 is 31 December 9999 and -657434 is 1
// January 100.
TEST(DateSerial, SerialsOutsideTheRangeOverflow) {
    for (double serial : {2958466.0, -657435.0, 1e300, std::nan("")}) {
        SCOPED_TRACE(serial);
        try {
            serialToDate(serial);
            ADD_FAILURE() << "no error";
        } catch (const RuntimeError& e) {
            EXPECT_EQ(e.number(), err::Overflow);
        }
    }
    EXPECT_EQ(serialToDate(-657434), QDateTime(QDate(100, 1, 1), QTime(0, 0)));
}

} // namespace
} // namespace bn
