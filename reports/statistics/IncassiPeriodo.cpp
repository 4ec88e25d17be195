#include "reports/statistics/IncassiPeriodo.h"

#include "base/VbFormat.h"
#include "core/CommonHelpers.h"
#include "core/services/MovimentiCassa.h"
#include "db/Connection.h"
#include "db/DbAccess.h"
#include "db/PianoPerValori.h"
#include "db/Recordset.h"

namespace bn::statistiche {

namespace {

// The period's key on each engine. Weeks count Monday boundaries crossed
// since 1 January, so the week holding New Year's Day is week 1 whatever
// weekday it falls on; weekdays are 1 for Monday to 7 for Sunday.
// GIORNO is the day (on the server, for the hours, the hour) of the totals
// these periods are made of (see CaricaIncassiPeriodo).
QString chiavePeriodo(Periodo p, bool postgres) {
    if (postgres) {
        switch (p) {
        case Periodo::Mese: return QStringLiteral("TO_CHAR(GIORNO, 'YYYY/MM')");
        case Periodo::Settimana:
            return QStringLiteral(
                "TO_CHAR(GIORNO, 'YYYY') || '/' || LPAD(CAST((CAST(EXTRACT(DOY FROM GIORNO) AS INTEGER) + "
                "CAST(EXTRACT(ISODOW FROM DATE_TRUNC('year', GIORNO)) AS INTEGER) - 2) / 7 + 1 AS TEXT), 2, '0')");
        case Periodo::Giorno: return QStringLiteral("TO_CHAR(GIORNO, 'YYYY/MM/DD')");
        case Periodo::GiornoSettimana: return QStringLiteral("CAST(EXTRACT(ISODOW FROM GIORNO) AS INTEGER)");
        case Periodo::FasciaOraria: return QStringLiteral("TO_CHAR(GIORNO, 'HH24')");
        }
    }
    // On the embedded engine the hour is read from the cash row itself.
    switch (p) {
    case Periodo::Mese: return QStringLiteral("STRFTIME('%Y/%m', GIORNO)");
    case Periodo::Settimana:
        return QStringLiteral(
            "STRFTIME('%Y', GIORNO) || '/' || PRINTF('%02d', (CAST(STRFTIME('%j', GIORNO) AS INTEGER) - 1 + "
            "(CAST(STRFTIME('%w', STRFTIME('%Y-01-01', GIORNO)) AS INTEGER) + 6) % 7) / 7 + 1)");
    case Periodo::Giorno: return QStringLiteral("STRFTIME('%Y/%m/%d', GIORNO)");
    case Periodo::GiornoSettimana: return QStringLiteral("(CAST(STRFTIME('%w', GIORNO) AS INTEGER) + 6) % 7 + 1");
    case Periodo::FasciaOraria: return QStringLiteral("STRFTIME('%H', CA_DATA)");
    }
    return {};
}

} // namespace

QString nomeGiornoSettimana(int giorno) {
    if (giorno < 1 || giorno > 7) return {};
    // 1 January 2024 was a Monday.
    return Format(QDate(2024, 1, giorno), QStringLiteral("dddd"));
}

bool CaricaIncassiPeriodo(db::Connection& conn, const QDate& da, const QDate& a, Periodo periodo,
                          QList<RigaIncasso>& righe) {
    const bool postgres = conn.engine() == db::Engine::PostgreSQL;
    const QString chiave = chiavePeriodo(periodo, postgres);
    // The takings as the takings window counts them: the sales, less the
    // refunds and the credit notes, without what return vouchers paid.
    const QString filtro = QStringLiteral("FROM CASSA WHERE %1 AND (CA_TOTALE IS NULL OR CA_TOTALE<>?) AND "
                                          "CA_DATA>=? AND CA_DATA<?")
                               .arg(condizioneIncassoSql(postgres));
    const QString importo = importoIncassoSql(postgres);
    QString sql;
    if (postgres)
        // The server sums a year's cash rows by day (by hour for the hours)
        // in a hash table and formats the key of the few totals only: keyed
        // and ordered by the formatted text of every row, it sorted them all
        // on disk.
        sql = QStringLiteral("SELECT %1 AS PERIODO, SUM(IMPORTO) AS INCASSO FROM (SELECT DATE_TRUNC('%2', CA_DATA) "
                             "AS GIORNO, SUM(%3) AS IMPORTO %4 GROUP BY 1) AS TOTALI GROUP BY 1 ORDER BY 1")
                  .arg(chiave, periodo == Periodo::FasciaOraria ? QStringLiteral("hour") : QStringLiteral("day"),
                       importo, filtro);
    else if (periodo == Periodo::FasciaOraria)
        sql = QStringLiteral("SELECT %1 AS PERIODO, SUM(%2) AS INCASSO %3 GROUP BY %1 ORDER BY %1")
                  .arg(chiave, importo, filtro);
    else
        // The embedded engine works out a key of dates by hand: a year's
        // cash rows are summed by day first, and only the day totals are
        // turned into weeks or months (the week's key on every row took
        // several times as long as the scan).
        sql = QStringLiteral("SELECT %1 AS PERIODO, SUM(IMPORTO) AS INCASSO FROM (SELECT DATE(CA_DATA) AS GIORNO, "
                             "SUM(%2) AS IMPORTO %3 GROUP BY DATE(CA_DATA)) GROUP BY %1 ORDER BY %1")
                  .arg(chiave, importo, filtro);
    const db::PianoPerValori piano(conn);
    db::Recordset rs;
    if (!db::ApriRecordset(rs, sql, conn, db::cursortype::ForwardOnly, db::locktype::Optimistic, false,
                           {static_cast<qlonglong>(tipoPagamentoBuoniIncassi()), QDateTime(da, QTime(0, 0)),
                            QDateTime(a.addDays(1), QTime(0, 0))}))
        return false;
    QList<RigaIncasso> nuove;
    for (; !rs.eof(); rs.moveNext()) {
        const QVariant chiaveRiga = rs.value(QStringLiteral("PERIODO"));
        RigaIncasso r;
        r.periodo = periodo == Periodo::GiornoSettimana ? nomeGiornoSettimana(Nz(chiaveRiga).toInt())
                                                        : NzStr(chiaveRiga, QString());
        r.importo = Currency::fromVariant(Nz(rs.value(QStringLiteral("INCASSO"))));
        nuove << r;
    }
    righe = nuove;
    return true;
}

} // namespace bn::statistiche
