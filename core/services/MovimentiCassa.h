#pragma once

#include <QString>

#include <cstdint>

namespace bn {

// How a cash row moves the money of the takings, of the cash book and of the
// statistics: the one rule each of their figures is made by.
//
// A purchase ("A"), a withdrawal ("P") and a refund ("B") hold what went out
// of the till: they count against it. A sale ("V") holds what came in and a
// credit note ("N") what it paid back below zero: they count as they stand.
int segnoMovimentoCassa(const QString& tipo);

// The kinds a day's takings are made of, by the same rule: the sales, less
// the refunds and the credit notes.
bool movimentoDiIncasso(const QString& tipo);

// The same in SQL over the cash rows' columns: the condition that keeps the
// kinds of the takings, and the amount a row adds to them. On the server the
// kind is compared as plain text in both cases, so that the case-blind type
// does not fold every row.
QString condizioneIncassoSql(bool server);
QString importoIncassoSql(bool server);

// The payment type of the return vouchers taken as payment (the settings
// store's CONFIG/TOTALEBUONI): value the customer held already, which the
// takings leave out.
int64_t tipoPagamentoBuoniIncassi();

} // namespace bn
