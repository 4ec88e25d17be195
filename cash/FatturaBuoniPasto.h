#pragma once

#include "cash/FatturaDifferita.h"

#include <QDate>
#include <QDateTime>
#include <QList>
#include <QString>
#include <QStringList>

namespace bn {

namespace db {
class Connection;
}

// The invoice to the company behind the meal vouchers taken as payment.

// The store's meal-voucher takings of the period (from the start moment to
// the end day included), one line per voucher type: payment code,
// description, count, value less the company's commission (a type without
// a commission counts at 0 %). False when the query failed (reported).
bool AggiornaBuoniPasto(db::Connection& conn, const QString& codPV, const QDateTime& dal, const QDate& al,
                        QList<QStringList>& righe);

// A ticked line of the list, with its position in the list (from 1).
struct RigaBuoniPasto {
    int posizione = 0;
    QStringList colonne; // code, description, count, amount, as shown
};

// Writes the invoice of the ticked lines to the supplier ("store|code") in
// one transaction inside the lock of the document tables: number (NUMFAT),
// header at 10 % VAT, one row per line, the cash row of payment type 5; then
// prints it. The total is the sum of the shown amounts.
RisultatoFattura EmettiFatturaBuoniPasto(db::Connection& conn, const QString& codPV, const QString& chiaveFornitore,
                                         const QList<RigaBuoniPasto>& righe);

} // namespace bn
