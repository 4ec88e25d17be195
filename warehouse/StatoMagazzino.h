#pragma once

#include "base/Currency.h"
#include "db/Connection.h"

#include <QDate>
#include <QString>

#include <array>

namespace bn {

// What the pages of the warehouse window share: its connection, the order
// and transfers loaded into the arrival or document, the chosen reason's
// counterpart kind and unit, and the VAT summary of the list on screen.
struct StatoMagazzino {
    db::Connection mConn;
    int32_t mIdOrdine = 0;
    QDate mDataOrdine;
    QString mIdTrasfArrivo;
    QString mIdTrasfMovimento;
    QString mCliForCausale;
    bool mDocumentoDDT = false;
    bool mUdmAcquisto = false;
    std::array<int32_t, 8> mIvaCodice{};
    std::array<double, 8> mIvaAliquota{};
    std::array<QString, 8> mIvaDescrizione{};
    std::array<Currency, 8> mIvaImponibile{};
    std::array<Currency, 8> mIvaImposta{};
};

// Whether costs are kept from the operator: the shop hides them and the
// operator is neither administrator nor supervisor.
inline bool costiNascosti(bool hideCosti, bool admin, bool supervisor) {
    return hideCosti && !admin && !supervisor;
}

} // namespace bn
