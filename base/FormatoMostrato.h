#pragma once

#include "base/Currency.h"

#include <QString>

#include <optional>

namespace bn {

// The amount as a number pattern of Format shows it, as a number: rounded
// half away from zero to the decimals the pattern writes, as Format rounds
// it. Nothing where the pattern writes other than the value itself (a
// percent or a thousands scale, a section of its own for negatives or zero,
// a named or general form): such a text is to be read back instead.
std::optional<Currency> ComeMostrato(Currency value, const QString& pattern);

} // namespace bn
