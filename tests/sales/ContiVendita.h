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
};

InizioConti leggiInizio(db::Connection& conn, const QDateTime& dal, const QDateTime& al, bool rt);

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
// - the simulated register's day is the takings' by department and by
//   payment, as the takings window computes them.
QStringList controllaConti(db::Connection& conn, const InizioConti& inizio);

} // namespace bn::test
