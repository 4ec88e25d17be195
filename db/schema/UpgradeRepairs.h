#pragma once

#include "db/schema/UpgradeSteps.h"

namespace bn::db::schema {

// The data work of the upgrade that is more than one statement. Each is
// untested as a whole: a statement that fails is passed over and the work
// goes on with the next row.

// Links each cash row to its sale document (CA_ID_VEN = TV_ID) found by the
// kind and number written in CA_DOCUM, the day of CA_DATA and the amount.
void linkCashRowsToSales(UpgradeRun& run);
// Adds the movement reason of the deferred (FD) or meal-voucher (FB) invoice
// when it is missing.
void addInvoiceReasonWhenMissing(UpgradeRun& run, const QString& code);
// Adds payment type 9990, the prepaid card, when it is missing.
void addPrepaidCardPayment(UpgradeRun& run);
// Fills the VAT summary of delivery notes whose first slot is empty from
// their rows, one slot per VAT code.
void repairDeliveryNoteVat(UpgradeRun& run);
// Empties the nature list when code N1 appears more than once in it.
void clearRepeatedNatures(UpgradeRun& run);
// Inserts the seven first-level natures when N1 is missing.
void addFirstLevelNatures(UpgradeRun& run);
// Gives the letter "T" to the kind "V" documents that are restaurant tables
// (a course header row, or a pre-bill or bill state) rather than suspended
// sales, which keep the empty letter.
void markOpenTableDocuments(UpgradeRun& run);
// Return documents stored before returns kept their receipt (TV_RIF*): on an
// RT register they were refunds paid back in cash, elsewhere return
// vouchers, and nothing stored tells them apart (the same header, rows and
// cash row; the register's mode of the time is not kept). Every one with its
// cash row (CA_ID_VEN) gets TV_RIFNUMDOC 0, so that no refund pays a sale as
// a voucher; a voucher of that time no longer pays either. A return stored
// since names its till's register (TV_NUMRDC), which none of those does, so
// the marking can run again on any database and takes none of them. Throws
// the engine's error.
void markPastRefunds(UpgradeRun& run);

// The FatturaPA code lists the upgrade fills.
struct CodeRow {
    const char* code;
    const char* description;
};
const QList<CodeRow>& paymentMethods();     // MP01 to MP22
const QList<CodeRow>& firstLevelNatures();  // N1 to N7
const QList<CodeRow>& secondLevelNatures(); // N2.1 to N6.9

} // namespace bn::db::schema
