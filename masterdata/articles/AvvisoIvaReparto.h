#pragma once

#include <QString>

#include <cstdint>
#include <optional>

namespace bn {
namespace db {
class Connection;
}

namespace articoli {

// The warning of an article whose VAT code is not its department's: a sale
// row takes its department's code (the register prints the department), so
// the article's own code is not the one sold. Empty when the two agree, when
// either is missing or the department has no code.
QString AvvisoIvaReparto(db::Connection& conn, std::optional<int32_t> reparto, std::optional<int32_t> codIva);

} // namespace articoli
} // namespace bn
