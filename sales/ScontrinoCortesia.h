#pragma once

#include <QString>
#include <cstdint>

namespace bn {

namespace db {
class Connection;
}

// The code printed as the barcode of a gift receipt: "999", the sale id in
// nine digits, the EAN-13 check digit.
QString codiceScontrinoRegalo(int32_t NumVen);

// StampaScontrinoRegalo: the gift receipt of a stored receipt, as a
// non-fiscal document on the register: the articles without prices, the
// exchange texts of banconova.ini, the barcode of the sale and its
// reference. Waits for the register as the save does, the operator deciding
// whether to try again; a failure is shown and what was sent stays sent.
void StampaScontrinoRegalo(db::Connection& conn, int32_t NumVen);

} // namespace bn
