#pragma once

// What must always hold of the books after a sale is stored, read from the
// database and the simulated register's day, never from the window.

#include "base/Currency.h"

#include <QDateTime>
#include <QHash>
#include <QString>
#include <QSet>
#include <QStringList>
#include <array>
#include <optional>
#include <vector>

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
// paid them, by code; and the rows of each held sale or stored document (by
// TV_ID, their RV_RIGA) that came into the sale from a table's bill, as the
// keys brought them: a dish typed at the till is a counter row.
struct PiattiOrdinati {
    QHash<QString, double> ordinati;
    QHash<QString, double> annullati;
    QHash<int, QSet<int>> righeConto;
};

// The documents stored after each customer order (by TV_ID) was loaded into
// the sale, as the keys saw them: those that may have taken its goods.
using OrdiniCaricati = QHash<int, QList<int>>;

// What one receipt brought to the register's day, as the books held it: read
// before a key may take it away, since on an MF register a receipt the
// archive cancels stays in the day.
struct ApportoRegistratore {
    QString nome;                   // the document, as a reader names it
    QHash<int, Currency> reparti;   // by department (RP_ID)
    QHash<int, Currency> pagamenti; // by payment type, change with cash
    // How far the register may be from the books in each department: a cent
    // for each subtotal change the register shared among departments by
    // its own rule.
    QHash<int, int> centesimi;
};
// Empty when document `id` is not stored, or is no receipt of the
// register's day.
std::optional<ApportoRegistratore> apportoRegistratore(db::Connection& conn, int id, bool rt);

// A day of the register's: [dal, al), what its departments (0-19) and its
// payment totals (CONTANTE, ..., TOTALE<n>) held when its Z closed it, and the
// receipts an MF register kept in it though the archive cancelled them.
struct GiornoRegistratore {
    QDateTime dal;
    QDateTime al;
    std::array<Currency, 20> reparti{};
    QHash<QString, Currency> pagamenti;
    std::vector<ApportoRegistratore> restati;
};

// The simulated register's day as it stands now, as the day [dal, al).
GiornoRegistratore giornataRegistratore(const QDateTime& dal, const QDateTime& al);

// What the keys showed beside the books.
struct Osservato {
    PiattiOrdinati piatti;
    OrdiniCaricati ordini;
    // Receipts an MF register keeps in its day though the archive cancelled them.
    std::vector<ApportoRegistratore> restatiSulRegistratore;
    // The days the register closed, each as its Z left it.
    std::vector<GiornoRegistratore> giorniChiusi;
};

// Each rule broken, as a sentence naming the document, article, card or
// voucher; empty when the books hold:
// - each stored document's rows, VAT summary, cash rows and total agree,
//   and what its rows were paid once its discounts were shared adds up to
//   its total (a card's payment aside);
// - no sale that is not a return gives back more of an article than it sold,
//   nor pays out more than the goods it takes back are worth, nor a return
//   more than its receipt sold: pieces, and what the customer paid for them
//   as the rows' prices, quantities and discounts make it, the discounts
//   shared here in proportion;
// - a card's balance is the sum of its movements, each made by a stored
//   document; every card row of a stored document has its movement of the
//   same amount and every movement its row; no card is loaded with more
//   than its sale took;
// - a return voucher pays one document, and only one issued as a voucher;
// - the stock is its start plus the stored documents' movements;
// - each article's committed quantity is what the open customer orders
//   still owe of it, and an order owes less than it did only while a
//   document stored after it was loaded is kept;
// - each dish ordered at a table is owed once: on its table's open order,
//   in a held sale or in a stored document that took it from a table's bill
//   (unless the archive cancelled that document), never in two of them,
//   never in none;
// - the simulated register's day is the books' of that day: by payment to
//   the cent, by department within a cent for each discount the register
//   shared there, the departments' sum to the cent; the non-fiscal sales it
//   never sees left out, on MF the return vouchers it never sees, and the
//   receipts the archive cancelled that it keeps; each day it closed is
//   still the books' of that day as its Z printed it; the takings window
//   lists each department the day's books hold above zero, with what they
//   hold;
// - a deferred invoice bills what its receipts sold, less what returns
//   made before it took back; goods of an invoiced receipt come back after
//   it only by a credit note.
QStringList controllaConti(db::Connection& conn, const InizioConti& inizio, const Osservato& osservato = {});

} // namespace bn::test
