#pragma once

#include "warehouse/orders/DocumentoOrdine.h"

#include <QString>
#include <functional>
#include <vector>

namespace bn {

namespace db {
class Connection;
}

namespace ordini {

enum class RegolaProposta {
    ScorteMinime, // refill every stock row of this store below its minimum
    Venduto,      // what every store sold in the last days
};

// The dialog's answer.
struct ParametriProposta {
    RegolaProposta regola = RegolaProposta::ScorteMinime;
    QString cat1, cat2;      // category codes; empty: any
    QString chiaveFornitore; // "store code|code" of a supplier chosen from the list; empty: any
    QString giorni = QStringLiteral("7");
    QString aumento = QStringLiteral("0");
};

// The days of the sales rule: the leading number of the text ("." as the
// decimal point, a fraction dropped); 0 when it does not begin with one.
int giorniProposta(const QString& testo);

// A proposed quantity from the result's QUA: the sales rule turns sale units
// into purchase units by AR_UDM_REL (0: none); the refill is already in the
// purchase unit. Then the increase in per cent, in single precision.
float quantitaProposta(RegolaProposta regola, double qua, double rapporto, const QString& aumento);

// The proposed rows of the rule, in the result's order: groups whose QUA is
// not above 0 are left out. Every value is bound. Raises on a failed query.
std::vector<RigaOrdine> proponiOrdine(db::Connection& conn, const ParametriProposta& p);

// The rows each thread makes at least, where a whole shop's proposal makes
// its rows on several threads (one a processor, two at least, eight at most);
// fewer rows than twice this are made on the caller's thread alone. On the
// file engine it also bounds the batches its reading threads hand on (at
// most 4,096 rows).
inline int gRighePerFiloProposta = 100000;

// On the server, a whole shop's proposal reads the articles' cost and units
// on a second connection, from the same snapshot, while the server groups
// the sales; false joins them in the grouping statement, as it does when
// the second connection cannot be had.
inline bool gArticoliAParteProposta = true;
// For tests: the connection string of that second connection (empty: the
// connection's own), and a call made once the snapshot is taken.
inline QString gConnessioneArticoliProposta;
inline std::function<void()> gDopoFotografiaProposta;
// Where the sold rows are many, the server groups them in two halves at a
// folded code, the second half on a connection of its own from the same
// snapshot. For tests: the folded code to split at whatever the rows (empty:
// the middle of a sample, and no split for a small shop).
inline QString gPuntoMetaProposta;

} // namespace ordini
} // namespace bn
