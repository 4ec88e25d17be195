#pragma once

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

// Code 128 in code set B as the barcode font draws it: Start B, the text
// (blanks as character 194), the check character, Stop and a blank. The
// caller's text is trimmed in place.
QString Code128b(QString& DataToEncode);

// The symbol values of the same barcode: 104, one per character, the
// check value, 106.
QList<int> simboliCode128b(const QString& testo);

// The bars of a symbol sequence, module by module ('1' bar, '0' space),
// with the stop's final bar.
QString moduliCode128(const QList<int>& simboli);

} // namespace clienti
} // namespace bn
