#include "reports/statistics/IncassiPeriodo.h"

#include "base/VbFormat.h"
#include "core/CommonHelpers.h"
#include "db/Connection.h"
#include "db/DbAccess.h"
#include "db/Recordset.h"
#include "reports/statistics/PianoPerData.h"

namespace bn::statistiche {

namespace {

// The period's key on each engine. Weeks count Monday boundaries crossed
// since 1 January, so the week holding New Year's Day is week 1 whatever
// weekday it falls on; weekdays are 1 for Monday to 7 for Sunday.
QString chiavePeriodo(Periodo p, bool postgres) {
    if (postgres) {
        switch (p) {
        case Periodo::Mese: return QStringLiteral("TO_CHAR(CA_DATA, 'YYYY/MM')");
        case Periodo::Settimana:
            return QStringLiteral(
                "TO_CHAR(CA_DATA, 'YYYY') || '/' || LPAD(CAST((CAST(EXTRACT(DOY FROM CA_DATA) AS INTEGER) + "
                "CAST(EXTRACT(ISODOW FROM DATE_TRUNC('year', CA_DATA)) AS INTEGER) - 2) / 7 + 1 AS TEXT), 2, '0')");
        case Periodo::Giorno: return QStringLiteral("TO_CHAR(CA_DATA, 'YYYY/MM/DD')");
        case Periodo::GiornoSettimana: return QStringLiteral("CAST(EXTRACT(ISODOW FROM CA_DATA) AS INTEGER)");
        case Periodo::FasciaOraria: return QStringLiteral("TO_CHAR(CA_DATA, 'HH24')");
        }
    }
    switch (p) {
    case Periodo::Mese: return QStringLiteral("STRFTIME('%Y/%m', CA_DATA)");
    case Periodo::Settimana:
        return QStringLiteral(
            "STRFTIME('%Y', CA_DATA) || '/' || PRINTF('%02d', (CAST(STRFTIME('%j', CA_DATA) AS INTEGER) - 1 + "
            "(CAST(STRFTIME('%w', STRFTIME('%Y-01-01', CA_DATA)) AS INTEGER) + 6) % 7) / 7 + 1)");
    case Periodo::Giorno: return QStringLiteral("STRFTIME('%Y/%m/%d', CA_DATA)");
    case Periodo::GiornoSettimana:
        return QStringLiteral("(CAST(STRFTIME('%w', CA_DATA) AS INTEGER) + 6) % 7 + 1");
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
    const QString chiave = chiavePeriodo(periodo, conn.engine() == db::Engine::PostgreSQL);
    const QString sql = QStringLiteral("SELECT %1 AS PERIODO, SUM(CA_IMPORTO) AS INCASSO FROM CASSA "
                                       "WHERE CA_TIPO='V' AND CA_DATA>=? AND CA_DATA<? GROUP BY %1 ORDER BY %1")
                            .arg(chiave);
    const PianoPerData piano(conn);
    db::Recordset rs;
    if (!db::ApriRecordset(rs, sql, conn, db::cursortype::ForwardOnly, db::locktype::Optimistic, false,
                           {QDateTime(da, QTime(0, 0)), QDateTime(a.addDays(1), QTime(0, 0))}))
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
