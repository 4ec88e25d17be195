/*
 * Fulfils a stored document row by row: it reads the rows not yet in state 'E', takes a quantity
 * off each and then works out the state of the document's header. The rows righeDovute returns are
 * handed back to evadiRiga, whose updates match only while a row is still open with the quantity
 * it was read with. A false from there means the row has changed since and nothing was written for
 * it. statoDopoEvasione belongs after the last row, because it counts what is still open.
 */
#include "core/services/EvasioneOrdini.h"

#include "core/StoreRecord.h"
#include "db/Connection.h"
#include "db/Recordset.h"

namespace bn::services {

namespace {

// The row as it was read: still open, with the quantity due it was read
// with (to the half thousandth: the column is a float on the server).
const QString kComeLetta = QStringLiteral(" WHERE RV_CODPV=? AND RV_ID=? AND RV_RIGA=? AND (RV_STATO IS NULL OR "
                                          "RV_STATO<>'E') AND ABS(RV_QUANTITA-?)<0.0005");

} // namespace

// A null RV_STATO is tested on its own because in SQL NULL<>'E' is not true, so such rows would
// drop out. The amount's column is put into the text, since a column name cannot be bound.
std::vector<RigaDovuta> righeDovute(db::Connection& conn, int64_t id, bool fornitore) {
    std::vector<RigaDovuta> out;
    db::Recordset rs;
    rs.open(QStringLiteral("SELECT RV_RIGA, RV_CODART, RV_SPECIF1, RV_SPECIF2, RV_QUANTITA, RV_STATO, %1 AS IMPORTO FROM "
                           "MOVIMENTI_RIGHE WHERE RV_CODPV=? AND RV_ID=? AND (RV_STATO IS NULL OR RV_STATO<>'E') "
                           "ORDER BY RV_RIGA")
                .arg(fornitore ? QStringLiteral("RV_COSTO") : QStringLiteral("RV_PREZZO")),
            conn, db::cursortype::ForwardOnly, db::locktype::ReadOnly, {gCodPV, static_cast<qlonglong>(id)});
    for (; !rs.eof(); rs.moveNext())
        out.push_back({static_cast<int>(rs.integer(QStringLiteral("RV_RIGA"))), rs.text(QStringLiteral("RV_CODART")),
                       rs.text(QStringLiteral("RV_SPECIF1")), rs.text(QStringLiteral("RV_SPECIF2")),
                       rs.number(QStringLiteral("RV_QUANTITA")), rs.currency(QStringLiteral("IMPORTO")),
                       rs.text(QStringLiteral("RV_STATO"))});
    return out;
}

// Taking 4 of 10 leaves the row with 6 in state 'P' and adds a row of 4 in state 'E'. ultimaRiga
// carries the last row number from call to call within one document; start each document with 0 so
// that it is read afresh.
bool evadiRiga(db::Connection& conn, int64_t id, const RigaDovuta& r, double presa, const QDateTime& adesso,
               int& ultimaRiga) {
    const QVariantList chiave{gCodPV, static_cast<qlonglong>(id), r.riga, r.quantita};
    // Quantities typed with decimals add up with a trace of error.
    if (presa + 1e-9 >= r.quantita)
        return conn.execute(QStringLiteral("UPDATE MOVIMENTI_RIGHE SET RV_STATO='E', RV_UMOD=?") + kComeLetta,
                            QVariantList{adesso} + chiave) == 1;
    // Tested after the full case, so a row with nothing due is closed even when nothing is taken.
    if (presa <= 0) return true;
    const double dovuta = r.quantita - presa;
    // This update goes first: if the row no longer matches, no fulfilled row is added.
    if (conn.execute(QStringLiteral("UPDATE MOVIMENTI_RIGHE SET RV_QUANTITA=?, RV_TOTSCO=?, RV_STATO='P', RV_UMOD=?") +
                         kComeLetta,
                     QVariantList{dovuta, QVariant::fromValue(r.importo * dovuta), adesso} + chiave) != 1)
        return false;
    if (ultimaRiga <= 0)
        ultimaRiga = conn.scalar(QStringLiteral("SELECT MAX(RV_RIGA) FROM MOVIMENTI_RIGHE WHERE RV_CODPV=? AND RV_ID=?"),
                                 {gCodPV, static_cast<qlonglong>(id)})
                         .toInt();
    // Number, quantity, total, time and state are bound; the other columns are copied from the row
    // just reduced.
    conn.execute(QStringLiteral("INSERT INTO MOVIMENTI_RIGHE (RV_CODPV, RV_ID, RV_RIGA, RV_TIPO, RV_DB, RV_CODART, "
                                "RV_SPECIF1, RV_SPECIF2, RV_DESCBREVE, RV_DESCRIZIONE, RV_QUANTITA, RV_UDM, RV_COSTO, "
                                "RV_PREZZO, RV_SCONTO, RV_SCPERC, RV_TOTSCO, RV_REPARTO, RV_CODIVA, RV_CODPROMO, "
                                "RV_PUNTIRIGA, RV_UMOD, RV_PREZZOLIS, RV_STATO) SELECT RV_CODPV, RV_ID, ?, RV_TIPO, "
                                "RV_DB, RV_CODART, RV_SPECIF1, RV_SPECIF2, RV_DESCBREVE, RV_DESCRIZIONE, ?, RV_UDM, "
                                "RV_COSTO, RV_PREZZO, RV_SCONTO, RV_SCPERC, ?, RV_REPARTO, RV_CODIVA, RV_CODPROMO, "
                                "RV_PUNTIRIGA, ?, RV_PREZZOLIS, 'E' FROM MOVIMENTI_RIGHE WHERE RV_CODPV=? AND "
                                "RV_ID=? AND RV_RIGA=?"),
                 {++ultimaRiga, presa, QVariant::fromValue(r.importo * presa), adesso, gCodPV,
                  static_cast<qlonglong>(id), r.riga});
    return true;
}

QString statoDopoEvasione(db::Connection& conn, int64_t id) {
    const QVariantList chiave{gCodPV, static_cast<qlonglong>(id)};
    // Open rows with a quantity of zero or less do not keep the document at 'P'.
    const bool aperte =
        conn.scalar(QStringLiteral("SELECT COUNT(*) FROM MOVIMENTI_RIGHE WHERE RV_CODPV=? AND RV_ID=? AND "
                                   "(RV_STATO IS NULL OR RV_STATO<>'E') AND RV_QUANTITA>0"),
                    chiave)
            .toInt() > 0;
    const QString stato = aperte ? QStringLiteral("P") : QStringLiteral("E");
    conn.execute(QStringLiteral("UPDATE MOVIMENTI_TESTATE SET TV_STATO=? WHERE TV_CODPV=? AND TV_ID=?"),
                 QVariantList{stato} + chiave);
    return stato;
}

} // namespace bn::services
