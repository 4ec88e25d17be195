#include "reports/lists/ListaEtichette.h"

#include "core/CommonHelpers.h"
#include "db/DbAccess.h"
#include "db/Recordset.h"

namespace bn::etichette {

namespace {

QString blankAiLati(const QString& t) {
    qsizetype a = 0;
    qsizetype b = t.size();
    while (a < b && t.at(a) == u' ')
        ++a;
    while (b > a && t.at(b - 1) == u' ')
        --b;
    return t.mid(a, b - a);
}

} // namespace

std::vector<BarcodeArticolo> BarcodeDellArticolo(db::Connection& conn, const QString& codice, const QString& spec1,
                                                 const QString& spec2) {
    QString sql = QStringLiteral("SELECT B.BC_BARCODE, B.BC_QUANTITA, S1.SP1_DESCRIZIONE AS DESPEC1, "
                                 "S2.SP2_DESCRIZIONE AS DESPEC2 FROM BARCODE B LEFT JOIN SPEC1 S1 ON "
                                 "S1.SP1_ID=B.BC_SPEC1 LEFT JOIN SPEC2 S2 ON S2.SP2_ID=B.BC_SPEC2 WHERE B.BC_ARTICOLO=?");
    QVariantList valori{blankAiLati(codice)};
    if (!blankAiLati(spec1).isEmpty()) {
        sql += QStringLiteral(" AND B.BC_SPEC1=?");
        valori << blankAiLati(spec1);
    }
    if (!blankAiLati(spec2).isEmpty()) {
        sql += QStringLiteral(" AND B.BC_SPEC2=?");
        valori << blankAiLati(spec2);
    }
    sql += QStringLiteral(" ORDER BY B.BC_BARCODE");
    std::vector<BarcodeArticolo> out;
    db::Recordset rs;
    if (!db::ApriRecordset(rs, sql, conn, db::cursortype::ForwardOnly, db::locktype::ReadOnly, false, valori))
        return out;
    for (; !rs.eof(); rs.moveNext())
        out.push_back({NzStr(rs.value(0), QString()), rs.value(1).isNull() ? 0.0 : rs.value(1).toDouble(),
                       NzStr(rs.value(2), QString()), NzStr(rs.value(3), QString())});
    return out;
}

QString TrovaBarcode(db::Connection& conn, const QString& codice, const QString& spec1, const QString& spec2,
                     const SceltaBarcode& scegli) {
    const std::vector<BarcodeArticolo> righe = BarcodeDellArticolo(conn, codice, spec1, spec2);
    if (righe.size() == 1)
        return righe.front().barcode;
    if (righe.size() > 1 && scegli) {
        const auto scelte = scegli(righe);
        if (!scelte)
            return QStringLiteral("_");
        QString out;
        for (const int i : *scelte)
            out += (i > 0 ? QStringLiteral("|") : QString()) + righe[static_cast<size_t>(i)].barcode;
        return out;
    }
    if (!blankAiLati(spec1).isEmpty() || !blankAiLati(spec2).isEmpty())
        return {};
    db::Recordset rs;
    if (!db::ApriRecordset(rs, QStringLiteral("SELECT AR_CODICE, AR_BARCODE FROM ARTICOLI WHERE AR_CODICE=?"), conn,
                           db::cursortype::ForwardOnly, db::locktype::ReadOnly, false, {blankAiLati(codice)}) ||
        rs.eof())
        return {};
    const QString barcode = NzStr(rs.value(1), QString());
    return barcode.isEmpty() ? NzStr(rs.value(0), QString()) : barcode;
}

QString BarcodeConferma(db::Connection& conn, const QString& campoBarcode, const QString& codice,
                        const QString& spec1, const QString& spec2, bool usaSpec1, bool usaSpec2) {
    QString barcode = campoBarcode;
    auto daComporre = [&] { return barcode == codice || barcode.trimmed().isEmpty(); };
    if (daComporre()) {
        db::Recordset rs;
        if (db::ApriRecordset(rs,
                              QStringLiteral("SELECT BC_BARCODE FROM BARCODE WHERE BC_ARTICOLO=? AND "
                                             "COALESCE(BC_SPEC1,'')=? AND COALESCE(BC_SPEC2,'')=? ORDER BY BC_BARCODE"),
                              conn, db::cursortype::ForwardOnly, db::locktype::ReadOnly, false, {codice, spec1, spec2}) &&
            !rs.eof())
            barcode = NzStr(rs.value(0), QString());
    }
    if (daComporre()) {
        barcode = codice;
        if (usaSpec1 && !spec1.isEmpty())
            barcode += QLatin1Char('_') + spec1;
        if (usaSpec2 && !spec2.isEmpty())
            barcode += QLatin1Char('_') + spec2;
    }
    return barcode;
}

} // namespace bn::etichette
