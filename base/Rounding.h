#pragma once

#include "base/Currency.h"

#include <cstdint>

namespace bn {

// ArrotondaPasso: the value rounded to a multiple of the step. Mode 0 rounds
// to the nearest multiple with halves upward, a negative mode down, a
// positive mode up. A step of 0 is taken as 1 and written back. Overflow
// raises run-time error 6.
Currency ArrotondaPasso(Currency value, int16_t& mode, Currency& step);

} // namespace bn
