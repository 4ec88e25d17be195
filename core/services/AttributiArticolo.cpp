/*
 * Answers small questions about one article, and formats quantities and barcodes for display.
 * Yes/no and description reads go through colonnaDiretta, one bound query on the exact code. Unit,
 * VAT code and price go through cercaArticoloSilenzioso, which opens the whole article row and may
 * rewrite the caller's code. No state is kept between calls, so every answer costs at least one
 * query.
 */
#include "core/services/AttributiArticolo.h"

#include "core/Ean13.h"
#include "base/SystemMessageBox.h"
#include "base/VbFormat.h"
#include "core/services/CercaArticolo.h"
#include "core/services/ServiceSupport.h"
#include "db/DbAccess.h"

namespace bn {
namespace {

// The value of one column of the article with that exact code; null when
// there is none or the query failed.
QVariant colonnaDiretta(db::Connection& conn, const QString& colonna, const QString& codice) {
    // The column name is spliced into the SQL text because a name cannot be bound, so callers pass
    // only fixed literals here; the article code is bound.
    db::Recordset rs;
    if (!db::ApriRecordset(
            rs, QStringLiteral("SELECT ARTICOLI.%1 FROM ARTICOLI WHERE AR_CODICE=?").arg(colonna), conn,
            db::cursortype::ForwardOnly, db::locktype::Optimistic, false, {services::trimBlanks(codice)}))
        return QVariant();
    if (rs.eof()) return QVariant();
    return rs.value(0);
}

} // namespace

bool ArticoloHasDB(db::Connection& conn, const QString& codice) {
    // A missing article, a failed query and a null column all arrive as a null value and give
    // false; any number other than 0 gives true.
    const QVariant v = colonnaDiretta(conn, QStringLiteral("AR_HASDB"), codice);
    return !v.isNull() && v.toDouble() != 0;
}

QString DescrizioneArticolo(db::Connection& conn, const QString& codice) {
    // A null value turns into an empty string, so the caller cannot tell a missing article from
    // one with no description.
    return colonnaDiretta(conn, QStringLiteral("AR_DESCRIZIONE"), codice).toString();
}

QString DesBreveArticolo(db::Connection& conn, const QString& codice) {
    return colonnaDiretta(conn, QStringLiteral("AR_DESBREVE"), codice).toString();
}

QString UdmVendita(db::Connection& conn, QString& codice) {
    db::Recordset rs;
    // "pz" stands in only when the lookup fails; an article found with a blank unit returns that
    // blank.
    if (!services::cercaArticoloSilenzioso(conn, rs, codice)) return QStringLiteral("pz");
    return rs.text(QStringLiteral("AR_UDM_VEN"));
}

QString UnitaVendita(db::Connection& conn, QString& codice) {
    return UdmVendita(conn, codice);
}

int16_t IvaArticolo(db::Connection& conn, QString& codice) {
    db::Recordset rs;
    if (!services::cercaArticoloSilenzioso(conn, rs, codice)) return 0;
    return static_cast<int16_t>(rs.integer(QStringLiteral("AR_CODIVA")));
}

Currency PrezzoArticolo(db::Connection& conn, QString& codice) {
    db::Recordset rs;
    if (!services::cercaArticoloSilenzioso(conn, rs, codice)) return Currency();
    return rs.currency(QStringLiteral("AR_PREZZO"));
}

// The inner join yields no row when either the article or its VAT code is missing, so both cases
// share the "non trovato" answer. The result is assigned last, so an error raised while reading
// the row still returns 0 after the message.
int32_t CodIvaArticolo(db::Connection& conn, const QString& codice, double& aliquota, QString& descrizione) {
    int32_t risultato = 0;
    try {
        db::Recordset rs;
        if (!db::ApriRecordset(
                rs,
                QStringLiteral("SELECT AR_CODIVA, IV_ALIQUOTA, IV_DESCRIZIONE FROM ARTICOLI INNER JOIN "
                               "IVA ON ARTICOLI.AR_CODIVA=IVA.IV_CODICE WHERE AR_CODICE=?"),
                conn, db::cursortype::ForwardOnly, db::locktype::Optimistic, false,
                services::valori({codice}))) {
            aliquota = 0;
            return 0;
        }
        if (rs.eof()) {
            aliquota = 0;
            descrizione = QStringLiteral("Codice IVA non trovato");
            return 0;
        }
        aliquota = rs.number(QStringLiteral("IV_ALIQUOTA"));
        descrizione = rs.text(QStringLiteral("IV_DESCRIZIONE"));
        risultato = static_cast<int32_t>(rs.integer(QStringLiteral("AR_CODIVA")));
    } catch (const RuntimeError& e) {
        MsgBoxSistema(QStringLiteral("Errore ") + QString::number(e.number()) + QStringLiteral(": ") +
                          e.description() + QStringLiteral("- nella procedura CodIvaArticolo"),
                      mb::OKOnly);
    }
    return risultato;
}

QString FormatoQuantita(db::Connection& conn, double quantita, const QString& unita) {
    const QString predefinito = Format(quantita, QStringLiteral("0.00"));
    db::Recordset rs;
    if (!db::ApriRecordset(rs, QStringLiteral("SELECT UDM_DECIMALI FROM UDM WHERE UDM_CODICE=?"), conn,
                           db::cursortype::ForwardOnly, db::locktype::Optimistic, false,
                           services::valori({unita})))
        return predefinito;
    // An unknown unit falls back to two decimals without thousands grouping, unlike the patterns
    // built below.
    if (rs.eof()) return predefinito;
    const int64_t decimali = rs.integer(QStringLiteral("UDM_DECIMALI"));
    // The pattern gains one "0" per decimal: 3 gives "#,##0.000", while 0 or a negative count
    // leaves "#,##0" with no decimal point.
    QString pattern = QStringLiteral("#,##0");
    if (decimali > 0)
        pattern += QLatin1Char('.') + QString(static_cast<qsizetype>(decimali), QLatin1Char('0'));
    return Format(quantita, pattern);
}

QString AggiungiCheckEan(const QString& codice) {
    const QString c = codice.trimmed();
    // Computed on a copy: the function cuts its argument to 12 characters.
    QString copia = c;
    return c + CalcolaCheckEan13(copia);
}

} // namespace bn
