#pragma once

// What must always hold of the books after a sale is stored, read from the
// database and the simulated register's day, never from the window.

#include <QDateTime>
#include <QHash>
#include <QString>
#include <QStringList>

namespace bn::db {
class Connection;
}

namespace bn::test {

// The books as a sequence found them: the stock of every article (keyed
// "code|variant1|variant2") and the day the takings are read for.
struct InizioConti {
    QHash<QString, double> giacenze;
    QDateTime dal;
    QDateTime al;
    bool rt = true; // the register is in RT mode
    QHash<int, double> ordini; // the pieces each customer order (TV_ID) still owed
};

InizioConti leggiInizio(db::Connection& conn, const QDateTime& dal, const QDateTime& al, bool rt);

// The dishes of the restaurant's menu the waiters were told were saved on
// their tables, and those the archive took away with the document that
// paid them, by code.
struct PiattiOrdinati {
    QHash<QString, double> ordinati;
    QHash<QString, double> annullati;
};

// The documents stored after each customer order (by TV_ID) was loaded into
// the sale, as the keys saw them: those that may have taken its goods.
using OrdiniCaricati = QHash<int, QList<int>>;

// Each rule broken, as a sentence naming the document, article, card or
// voucher; empty when the books hold:
// - each stored document's rows, VAT summary, cash rows and total agree;
// - no sale that is not a return gives back more of an article than it sold,
//   nor pays out more than the goods it takes back are worth, nor a return
//   more than its receipt sold;
// - a card's balance is the sum of its movements, each made by a stored
//   document, and no card is loaded with more than its sale took;
// - a return voucher pays one document, and only one issued as a voucher;
// - the stock is its start plus the stored documents' movements;
// - each article's committed quantity is what the open customer orders
//   still owe of it, and an order owes less than it did only while a
//   document stored after it was loaded is kept;
// - each dish ordered at a table is owed once: on its table's open order,
//   in a held sale or in a stored document (unless the archive cancelled
//   that document), never in two of them, never in none;
// - the simulated register's day is the takings' by department and by
//   payment, as the takings window computes them, less the non-fiscal
//   sales the register never sees.
QStringList controllaConti(db::Connection& conn, const InizioConti& inizio, const PiattiOrdinati& piatti = {},
                           const OrdiniCaricati& ordini = {});

} // namespace bn::test
