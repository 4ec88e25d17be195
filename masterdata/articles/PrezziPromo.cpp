/*
 * Reads, writes and deletes the promotional prices of an article, each write being a single
 * statement on the caller's connection. The check that yields a refusal text is separate: the
 * write functions do not call it, so a caller has to ask it first.
 */
#include "masterdata/articles/PrezziPromo.h"

#include "db/Connection.h"
#include "db/Recordset.h"

#include <QDateTime>

namespace bn::articoli {

QList<PrezzoPromo> leggiPrezziPromo(db::Connection& conn, const QString& articolo) {
    QList<PrezzoPromo> out;
    db::Recordset rs;
    rs.open(QStringLiteral("SELECT PP_ID,PP_DATAINIZIO,PP_DATAFINE,PP_PREZZO FROM PREZZIPROMO WHERE PP_ARTICOLO=? "
                           "ORDER BY PP_ID"),
            conn, db::cursortype::ForwardOnly, db::locktype::ReadOnly, {articolo});
    for (; !rs.eof(); rs.moveNext())
        out << PrezzoPromo{rs.integer(QStringLiteral("PP_ID")), rs.dateTime(QStringLiteral("PP_DATAINIZIO")),
                           rs.dateTime(QStringLiteral("PP_DATAFINE")), rs.currency(QStringLiteral("PP_PREZZO"))};
    return out;
}

int64_t salvaPrezzoPromo(db::Connection& conn, int64_t id, const QString& articolo, const QDate& inizio,
                         const QDate& fine, Currency prezzo) {
    // Both dates are stored at midnight, so the end value marks the start of the last day. The
    // order of the values matches the marks of both statements below.
    const QVariantList valori{articolo, QDateTime(inizio, QTime(0, 0)), QDateTime(fine, QTime(0, 0)),
                              QVariant::fromValue(prezzo)};
    if (id == 0)
        return conn.insertReturningId(QStringLiteral("INSERT INTO PREZZIPROMO (PP_ARTICOLO,PP_DATAINIZIO,PP_DATAFINE,"
                                                     "PP_PREZZO) VALUES (?,?,?,?)"),
                                      QStringLiteral("PP_ID"), valori);
    // The id goes last in a copy of the list because its mark stands in the WHERE clause, after
    // the four columns.
    conn.execute(QStringLiteral("UPDATE PREZZIPROMO SET PP_ARTICOLO=?,PP_DATAINIZIO=?,PP_DATAFINE=?,PP_PREZZO=? "
                                "WHERE PP_ID=?"),
                 QVariantList(valori) << QVariant::fromValue(id));
    return id;
}

void eliminaPrezzoPromo(db::Connection& conn, int64_t id) {
    conn.execute(QStringLiteral("DELETE FROM PREZZIPROMO WHERE PP_ID=?"), {QVariant::fromValue(id)});
}

// The first failing check decides the text, so the chain lock hides errors in dates or price. A
// promotion that starts and ends on the same day passes; a price of zero does not.
QString rifiutoPrezzoPromo(bool catenaBloccata, const QDate& inizio, const QDate& fine, double prezzo) {
    if (catenaBloccata) return QStringLiteral("Funzione non abilitata localmente");
    if (fine < inizio) return QStringLiteral("La data di fine promozione non può essere inferiore a quella di inizio");
    if (prezzo <= 0) return QStringLiteral("Il prezzo di promozione deve essere superiore a zero");
    return {};
}

} // namespace bn::articoli
