#include "base/Rounding.h"

#include "base/RuntimeError.h"

namespace bn {
namespace {

using Wide = __int128;

[[noreturn]] void overflow() {
    throw RuntimeError::standard(err::Overflow);
}

Currency fromWide(Wide ticks) {
    if (ticks > INT64_MAX || ticks < INT64_MIN) overflow();
    return Currency::fromTicks(static_cast<int64_t>(ticks));
}

// Largest whole number not above a / b (b is never 0).
Wide floorDiv(Wide a, Wide b) {
    Wide q = a / b;
    if ((a % b != 0) && ((a < 0) != (b < 0))) --q;
    return q;
}

} // namespace

// The quotient is taken on the exact ten-thousandths rather than on doubles:
// a double quotient that should be whole (-1.23 / 0.01) can land just below
// it and lose a whole step.
Currency ArrotondaPasso(Currency value, int16_t& mode, Currency& step) {
    if (step.isZero()) step = Currency::fromInt(1);
    const Wide s = step.ticks();
    Wide v = value.ticks();
    if (mode == 0) {
        // Half the step as an amount of four decimals: a half tick goes to
        // the even neighbour, so half of 0.0001 is 0.
        Wide half = s / 2;
        if (s % 2 != 0 && (half % 2 != 0)) half += s > 0 ? 1 : -1;
        v = (value + fromWide(half)).ticks();
    }
    const Wide q = floorDiv(v, s);
    Currency result = fromWide(s * q);
    if (mode > 0 && result.ticks() != v) result = result + step;
    return result;
}

} // namespace bn
