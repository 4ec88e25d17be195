#pragma once

#include "base/Code128.h"

#include <QList>
#include <QString>

#include <optional>

namespace bn {

namespace db {
class Connection;
}

namespace clienti {

// The next loyalty card code of a prefix (0 to 11 characters): the prefix,
// a number one above the highest card of that prefix in every store, padded
// to 12 characters, and the EAN-13 check digit. Codes already held by a
// customer or a connected card are skipped. nullopt, with the reason shown,
// when the prefix leaves no room or its numbers are used up, or when the
// read failed.
std::optional<QString> proponiCodiceCard(db::Connection& conn, const QString& prefisso);

// The Code 128 encoder the card print shares with the labels.
using bn::Code128b;
using bn::moduliCode128;
using bn::simboliCode128b;

} // namespace clienti
} // namespace bn
