#pragma once

#include "base/Currency.h"
#include "cash/RegistroCassa.h"

#include <QDate>
#include <QList>
#include <QString>
#include <QStringList>

namespace bn {

namespace db {
class Connection;
class Recordset;
} // namespace db
class KeyedGrid;

// The customer receivables, the customer sales summary and the return
// vouchers of the takings window, apart from its controls.

// The unpaid sale rows of the store (all customers, or the one of the key
// "store|code"), in customer and due-date order, as the nine columns of the
// list. False when the query failed (it was reported).
bool CaricaCrediti(db::Connection& conn, const QString& codPV, bool unCliente, const QString& chiave,
                   QList<QStringList>& righe);

// One receivable as its panel holds it.
struct Credito {
    int64_t id = 0;
    int32_t totale = 0;
    QString cfCodPV;
    QString cliente;
    QString documento;
    QString importo; // as typed
    QDate scadenza;
    bool pagato = false;
};

// Writes the panel into its row of the store in one transaction; Scomparso
// when the row is no longer there.
RisultatoCassa SalvaCredito(db::Connection& conn, const QString& codPV, const Credito& c);

// The rows of the receipts without fiscal number of the store dated in the
// period (the end day included), of one customer ("store|code") or of all,
// as the six columns of the summary; totale is the sum of the amounts shown.
bool CaricaRiepilogoClienti(db::Connection& conn, const QString& codPV, const QDate& dal, const QDate& al,
                            const QString& chiave, QList<QStringList>& righe, Currency& totale);

// The filters of the return-voucher list.
struct FiltroBuoniReso {
    QString chiaveCliente; // "store|code" or empty
    QString numero;        // as typed: its leading number, when above 0
    QDate giorno;          // invalid for no day filter
    bool ancheUsati = false;
};
// The number at the start of a text (blanks skipped); 0 without one. Its
// name is its own among the program's libraries: a function of another
// library under the same name would be called in its place.
int64_t numeroInizioTesto(const QString& testo);

// Opens the voucher list of the store; with nessunaRiga the same columns and
// no rows. False when it did not open (reported).
bool ApriBuoniReso(db::Connection& conn, const QString& codPV, const FiltroBuoniReso& filtro, bool nessunaRiga,
                   db::Recordset& rs);
// Fills the grid from an open voucher list: one column per field, keyed and
// headed by the field name, "TV_ID" hidden, "importo" in the currency format.
void CaricaGrigliaBuoniReso(KeyedGrid& griglia, db::Recordset& rs);

// Marks a voucher of the store used; Scomparso when it is not there.
RisultatoCassa ImpostaBuonoUsato(db::Connection& conn, const QString& codPV, int64_t id);

} // namespace bn
