#include "base/Rounding.h"

#include "base/RuntimeError.h"

#include <climits>
#include <gtest/gtest.h>

namespace bn {
namespace {

Currency cur(const char* text) {
    return Currency::fromDecimalText(QString::fromLatin1(text));
}

struct StepCase {
    const char* value;
    int16_t mode;
    const char* step;
    const char* expected;
};

class ArrotondaPassoCases : public ::testing::TestWithParam<StepCase> {};

TEST_P(ArrotondaPassoCases, RoundsToAMultipleOfTheStep) {
    const StepCase& c = GetParam();
    int16_t mode = c.mode;
    Currency step = cur(c.step);
    EXPECT_EQ(ArrotondaPasso(cur(c.value), mode, step), cur(c.expected))
        << c.value << " mode " << c.mode << " step " << c.step;
    EXPECT_EQ(mode, c.mode);
    EXPECT_EQ(step, cur(c.step));
}

INSTANTIATE_TEST_SUITE_P(Table, ArrotondaPassoCases,
                         ::testing::Values(
                             // Mode 0: the nearest multiple, halves toward plus infinity.
                             StepCase{"1.235", 0, "0.01", "1.24"}, StepCase{"-1.235", 0, "0.01", "-1.23"},
                             StepCase{"8.1967", 0, "0.01", "8.2"}, StepCase{"4.5455", 0, "0.01", "4.55"},
                             StepCase{"1.2349", 0, "0.01", "1.23"}, StepCase{"1.125", 0, "0.05", "1.15"},
                             // A quotient that doubles put just below a whole number (0.29 / 0.01
                             // is 28.999...): exact arithmetic keeps the step.
                             StepCase{"0.285", 0, "0.01", "0.29"}, StepCase{"0.575", 0, "0.01", "0.58"},
                             // Half of 0.0001 is 0 in four decimals: every amount stays as it is.
                             StepCase{"1.2345", 0, "0.0001", "1.2345"},
                             StepCase{"-0.0001", 0, "0.0001", "-0.0001"},
                             // An odd number of ten-thousandths: half of 0.0003 goes to the even 0.0002.
                             StepCase{"0.0001", 0, "0.0003", "0.0003"},
                             // Up and down.
                             StepCase{"1.231", 1, "0.01", "1.24"}, StepCase{"1.239", -1, "0.01", "1.23"},
                             StepCase{"-1.231", 1, "0.01", "-1.23"}, StepCase{"-1.231", -1, "0.01", "-1.24"},
                             StepCase{"0.29", 1, "0.01", "0.29"},
                             // A multiple of the step comes back unchanged in every mode.
                             StepCase{"1.23", -1, "0.01", "1.23"}, StepCase{"1.23", 0, "0.01", "1.23"},
                             StepCase{"1.23", 1, "0.01", "1.23"}, StepCase{"-7", 1, "0.5", "-7"}));

TEST(ArrotondaPasso, AZeroStepRoundsToWholeUnitsAndIsWrittenBack) {
    int16_t mode = 0;
    Currency step;
    EXPECT_EQ(ArrotondaPasso(cur("2.5"), mode, step), cur("3"));
    EXPECT_EQ(step, cur("1"));
    mode = -1;
    Currency again;
    EXPECT_EQ(ArrotondaPasso(cur("-2.5"), mode, again), cur("-3"));
}

TEST(ArrotondaPasso, OverflowReachesTheCaller) {
    int16_t mode = 0;
    Currency step = cur("0.01");
    EXPECT_THROW(
        {
            try {
                ArrotondaPasso(Currency::fromTicks(INT64_MAX), mode, step);
            } catch (const RuntimeError& e) {
                EXPECT_EQ(e.number(), err::Overflow);
                throw;
            }
        },
        RuntimeError);
    mode = 1;
    EXPECT_THROW(ArrotondaPasso(Currency::fromTicks(INT64_MAX - 3), mode, step), RuntimeError);
}

} // namespace
} // namespace bn
