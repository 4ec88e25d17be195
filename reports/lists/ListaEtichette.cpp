/*
 * Builds what article labels need from the database: candidate rows, quantities, prices and above
 * all the barcode text. Barcodes for single articles are read from BARCODE, with fallbacks to the
 * article's own data or a text composed of code and variants. Document rows take another path: two
 * functions differ only in their SQL, and one shared reader turns either result into label rows.
 * Queries bind their values by position, so SQL text and value list must grow in step. Functions
 * that fill a caller's vector replace it only after the whole read; the global store code and
 * currency format must be set beforehand.
 */
#include "reports/lists/ListaEtichette.h"

#include "base/VbFormat.h"
#include "core/services/ServiceSupport.h"
#include "core/CommonHelpers.h"
#include "core/ProgramState.h"
#include "core/StoreRecord.h"
#include "core/services/AttributiArticolo.h"
#include "core/services/CostiGiacenze.h"
#include "db/DbAccess.h"
#include "db/Recordset.h"

namespace bn::etichette {

namespace {


} // namespace

// Builds the statement and its value list side by side, adding a variant condition only when that
// variant has text. A recordset that does not open gives the same empty list as an article without
// barcodes.
std::vector<BarcodeArticolo> BarcodeDellArticolo(db::Connection& conn, const QString& codice, const QString& spec1,
                                                 const QString& spec2) {
    QString sql = QStringLiteral("SELECT B.BC_BARCODE, B.BC_QUANTITA, S1.SP1_DESCRIZIONE AS DESPEC1, "
                                 "S2.SP2_DESCRIZIONE AS DESPEC2 FROM BARCODE B LEFT JOIN SPEC1 S1 ON "
                                 "S1.SP1_ID=B.BC_SPEC1 LEFT JOIN SPEC2 S2 ON S2.SP2_ID=B.BC_SPEC2 WHERE B.BC_ARTICOLO=?");
    // Values are bound by position: each "?" added to the text below needs its value appended in
    // the same branch, in the same order.
    QVariantList valori{services::trimBlanks(codice)};
    if (!services::trimBlanks(spec1).isEmpty()) {
        sql += QStringLiteral(" AND B.BC_SPEC1=?");
        valori << services::trimBlanks(spec1);
    }
    if (!services::trimBlanks(spec2).isEmpty()) {
        sql += QStringLiteral(" AND B.BC_SPEC2=?");
        valori << services::trimBlanks(spec2);
    }
    // The order is part of the result: TrovaBarcode treats row 0 differently from the others, and
    // the choice refers to rows by their index here.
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

// Tries the barcode rows first, and turns to the article's record only when they give no answer
// and no variant was asked for.
QString TrovaBarcode(db::Connection& conn, const QString& codice, const QString& spec1, const QString& spec2,
                     const SceltaBarcode& scegli) {
    const std::vector<BarcodeArticolo> righe = BarcodeDellArticolo(conn, codice, spec1, spec2);
    if (righe.size() == 1)
        return righe.front().barcode;
    // Several rows without a choice function fall through to the steps below, as if there were no
    // rows.
    if (righe.size() > 1 && scegli) {
        const auto scelte = scegli(righe);
        if (!scelte)
            return QStringLiteral("_");
        QString out;
        // The separator depends on the row's index, not on its place in the output: rows 1 and 2
        // give "|222|333" because neither is row 0. Indexes must lie within the list handed to the
        // choice. An empty choice gives the empty text, which differs from the "_" of a cancelled
        // one.
        for (const int i : *scelte)
            out += (i > 0 ? QStringLiteral("|") : QString()) + righe[static_cast<size_t>(i)].barcode;
        return out;
    }
    // The article's own barcode is the same for all its variants, so it is no answer once a
    // variant was given.
    if (!services::trimBlanks(spec1).isEmpty() || !services::trimBlanks(spec2).isEmpty())
        return {};
    db::Recordset rs;
    // The end-of-rows test runs only after a successful opening, so a failed read and an unknown
    // article both give the empty text.
    if (!db::ApriRecordset(rs, QStringLiteral("SELECT AR_CODICE, AR_BARCODE FROM ARTICOLI WHERE AR_CODICE=?"), conn,
                           db::cursortype::ForwardOnly, db::locktype::ReadOnly, false, {services::trimBlanks(codice)}) ||
        rs.eof())
        return {};
    const QString barcode = NzStr(rs.value(1), QString());
    return barcode.isEmpty() ? NzStr(rs.value(0), QString()) : barcode;
}

// Works in up to three steps, each run only while the barcode is still blank or equal to the code:
// the field, the BARCODE table, the composed text.
QString BarcodeConferma(db::Connection& conn, const QString& campoBarcode, const QString& codice,
                        const QString& spec1, const QString& spec2, bool usaSpec1, bool usaSpec2) {
    QString barcode = campoBarcode;
    // Captures the barcode by reference, so the second call judges what the query has put there,
    // not the original field.
    auto daComporre = [&] { return barcode == codice || barcode.trimmed().isEmpty(); };
    if (daComporre()) {
        db::Recordset rs;
        // COALESCE makes a Null variant equal to an empty one. An empty variant here selects only
        // rows without that variant, whereas in BarcodeDellArticolo it selects rows of any
        // variant.
        if (db::ApriRecordset(rs,
                              QStringLiteral("SELECT BC_BARCODE FROM BARCODE WHERE BC_ARTICOLO=? AND "
                                             "COALESCE(BC_SPEC1,'')=? AND COALESCE(BC_SPEC2,'')=? ORDER BY BC_BARCODE"),
                              conn, db::cursortype::ForwardOnly, db::locktype::ReadOnly, false, {codice, spec1, spec2}) &&
            !rs.eof())
            barcode = NzStr(rs.value(0), QString());
    }
    // Also reached when the table held a blank barcode or the code itself. With code "A1", first
    // variant "R" in use and second variant "42" not in use, the result is "A1_R".
    if (daComporre()) {
        barcode = codice;
        if (usaSpec1 && !spec1.isEmpty())
            barcode += QLatin1Char('_') + spec1;
        if (usaSpec2 && !spec2.isEmpty())
            barcode += QLatin1Char('_') + spec2;
    }
    return barcode;
}

// A barcode found for the pair already identifies the variants, so no suffix is added to it. In
// the fallback only the first part is upper-cased: main barcode "ab1" with variant "r" gives
// "AB1_r".
QString BarcodeDocumento(const QString& barc, const QString& arBarcode, const QString& codice, const QString& spec1,
                         const QString& spec2) {
    if (!barc.isEmpty())
        return barc.toUpper();
    QString out = arBarcode.isEmpty() ? codice.toUpper() : arBarcode.toUpper();
    if (!spec1.isEmpty())
        out += QLatin1Char('_') + spec1;
    if (!spec2.isEmpty())
        out += QLatin1Char('_') + spec2;
    return out;
}

namespace {

// The smallest barcode of each article and variant pair.
const QString kBarcodeCoppia = QStringLiteral(
    "LEFT JOIN (SELECT BC_ARTICOLO, BC_SPEC1, BC_SPEC2, MIN(BC_BARCODE) AS BARC FROM BARCODE GROUP BY BC_ARTICOLO, "
    "BC_SPEC1, BC_SPEC2) BC ON BC.BC_ARTICOLO=%1 AND BC.BC_SPEC1=%2 AND BC.BC_SPEC2=%3 ");

// Reads columns by name, so a statement passed here must supply CODICE, DESCRIZIONE, DESPEC1,
// DESPEC2, QUANTITA, SPEC1, SPEC2, AR_BARCODE and BARC. The price is looked up once per row.
bool righeDocumento(db::Connection& conn, const QString& sql, const QVariantList& valori,
                    std::vector<RigaEtichetta>& righe) {
    db::Recordset rs;
    if (!db::ApriRecordset(rs, sql, conn, db::cursortype::ForwardOnly, db::locktype::ReadOnly, false, valori))
        return false;
    // Rows gather in a local vector and replace the caller's only at the end, which is what keeps
    // `righe` unchanged when the statement cannot be opened.
    std::vector<RigaEtichetta> nuove;
    for (; !rs.eof(); rs.moveNext()) {
        RigaEtichetta r;
        r.codice = NzStr(rs.value(QStringLiteral("CODICE")), QString());
        r.descrizione = NzStr(rs.value(QStringLiteral("DESCRIZIONE")), QString());
        r.spec1 = NzStr(rs.value(QStringLiteral("DESPEC1")), QString());
        r.spec2 = NzStr(rs.value(QStringLiteral("DESPEC2")), QString());
        const QVariant q = rs.value(QStringLiteral("QUANTITA"));
        r.quantita = q.isNull() ? QStringLiteral("0") : CStr(q.toDouble());
        // The price lookup gets a copy, so the label keeps the code as read whatever the call does
        // with its argument.
        QString codice = r.codice;
        r.prezzo = Format(PrezzoArticolo(conn, codice), gFormatoValuta);
        r.codSpec1 = NzStr(rs.value(QStringLiteral("SPEC1")), QString());
        r.codSpec2 = NzStr(rs.value(QStringLiteral("SPEC2")), QString());
        // Composed from the variant codes, not from their descriptions, so both codes must be set
        // before this call.
        r.barcode = BarcodeDocumento(NzStr(rs.value(QStringLiteral("BARC")), QString()),
                                     NzStr(rs.value(QStringLiteral("AR_BARCODE")), QString()), r.codice, r.codSpec1,
                                     r.codSpec2);
        nuove.push_back(std::move(r));
    }
    righe = std::move(nuove);
    return true;
}

} // namespace

// Left joins keep rows whose article or variant is unknown. Variant descriptions are reached
// through ARTSPEC1 and ARTSPEC2, so a variant not assigned to the article gets an empty one. The
// barcode join compares with "=", so a Null variant finds no pair barcode and BarcodeDocumento
// falls back.
bool RigheDaArrivo(db::Connection& conn, qlonglong id, std::vector<RigaEtichetta>& righe) {
    const QString sql =
        QStringLiteral("SELECT R.RV_CODART AS CODICE, R.RV_DESCRIZIONE AS DESCRIZIONE, S1.SP1_DESCRIZIONE AS DESPEC1, "
                       "S2.SP2_DESCRIZIONE AS DESPEC2, R.RV_QUANTITA AS QUANTITA, R.RV_SPECIF1 AS SPEC1, "
                       "R.RV_SPECIF2 AS SPEC2, A.AR_BARCODE, BC.BARC FROM MOVIMENTI_RIGHE R LEFT JOIN ARTSPEC1 AS1 ON "
                       "R.RV_CODART=AS1.AS1_CODART AND R.RV_SPECIF1=AS1.AS1_SPEC1 LEFT JOIN ARTSPEC2 AS2 ON "
                       "R.RV_CODART=AS2.AS2_CODART AND R.RV_SPECIF2=AS2.AS2_SPEC2 LEFT JOIN SPEC1 S1 ON "
                       "AS1.AS1_SPEC1=S1.SP1_ID LEFT JOIN SPEC2 S2 ON AS2.AS2_SPEC2=S2.SP2_ID LEFT JOIN ARTICOLI A ON "
                       "A.AR_CODICE=R.RV_CODART ") +
        kBarcodeCoppia.arg(QStringLiteral("R.RV_CODART"), QStringLiteral("R.RV_SPECIF1"), QStringLiteral("R.RV_SPECIF2")) +
        QStringLiteral("WHERE R.RV_CODPV=? AND R.RV_ID=? ORDER BY R.RV_RIGA");
    return righeDocumento(conn, sql, {gCodPV, id}, righe);
}

// The inner join on ARTICOLI drops rows of unknown articles, and the description comes from the
// article, not from the transfer row. Variant descriptions are joined directly by code, without
// the article's own variant tables.
bool RigheDaTrasferimento(db::Connection& conn, const QString& codFor, qlonglong id,
                          std::vector<RigaEtichetta>& righe) {
    const QString sql =
        QStringLiteral("SELECT R.TR_ARTICOLO AS CODICE, A.AR_DESCRIZIONE AS DESCRIZIONE, S1.SP1_DESCRIZIONE AS DESPEC1, "
                       "S2.SP2_DESCRIZIONE AS DESPEC2, R.TR_QUANTITA AS QUANTITA, R.TR_SPEC1 AS SPEC1, "
                       "R.TR_SPEC2 AS SPEC2, A.AR_BARCODE, BC.BARC FROM TRANSFER_RIGHE R INNER JOIN ARTICOLI A ON "
                       "A.AR_CODICE=R.TR_ARTICOLO LEFT JOIN SPEC1 S1 ON S1.SP1_ID=R.TR_SPEC1 LEFT JOIN SPEC2 S2 ON "
                       "S2.SP2_ID=R.TR_SPEC2 ") +
        kBarcodeCoppia.arg(QStringLiteral("R.TR_ARTICOLO"), QStringLiteral("R.TR_SPEC1"), QStringLiteral("R.TR_SPEC2")) +
        QStringLiteral("WHERE R.TR_CODFOR=? AND R.TR_ID=? ORDER BY R.TR_RIGA");
    return righeDocumento(conn, sql, {codFor, id}, righe);
}

namespace {

// Makes a LIKE pattern for ESCAPE '!'. The "!" must be doubled first, or the ones put before "%"
// and "_" would be doubled too: "5%!" becomes "5%!!", then "5!%!!", and finally "%5!%!!%".
QString contiene(const QString& t) {
    QString e = t;
    e.replace(QLatin1Char('!'), QStringLiteral("!!"));
    e.replace(QLatin1Char('%'), QStringLiteral("!%"));
    e.replace(QLatin1Char('_'), QStringLiteral("!_"));
    return QLatin1Char('%') + e.toUpper() + QLatin1Char('%');
}

} // namespace

bool ArticoliSelezione(db::Connection& conn, const FiltroSelezione& f, std::vector<ArticoloSelezione>& righe) {
    // The constant condition lets each filter append its own " AND ..." without checking whether
    // it is the first.
    QString sql = QStringLiteral("SELECT A.AR_CODICE, A.AR_DESCRIZIONE, SUM(M.MG_Q_ESI) AS GIACENZA FROM ARTICOLI A "
                                 "LEFT JOIN MAGAZZINO M ON M.MG_CODART=A.AR_CODICE WHERE 1=1");
    QVariantList valori;
    // Adds condition and value together, or neither. The column name goes into the statement's
    // text, so it must be a fixed name from this code; the user's value is only ever bound.
    auto uguale = [&](const char* colonna, const QString& v) {
        if (v.isEmpty())
            return;
        sql += QStringLiteral(" AND %1=?").arg(QString::fromLatin1(colonna));
        valori << v;
    };
    uguale("A.AR_FORNITORE", f.fornitore);
    uguale("A.AR_CATMER1", f.catmer1);
    uguale("A.AR_CATMER2", f.catmer2);
    for (const auto& [colonna, testo] : {std::pair{"A.AR_CODICE", f.codice}, std::pair{"A.AR_DESCRIZIONE", f.descrizione}}) {
        if (testo.trimmed().isEmpty())
            continue;
        // Capitals by Unicode's rules on both engines, as the pattern is:
        // the embedded engine's UPPER leaves "è" as it is.
        sql += QStringLiteral(" AND %1 LIKE ? ESCAPE '!'").arg(conn.upperText(QString::fromLatin1(colonna)));
        valori << contiene(testo.trimmed());
    }
    sql += QStringLiteral(" GROUP BY A.AR_CODICE, A.AR_DESCRIZIONE");
    // An article without stock rows has a Null sum, which is not above 0, so this drops it.
    // Without the filter it stays in the list with a stock of 0.
    if (f.soloGiacenti)
        sql += QStringLiteral(" HAVING SUM(M.MG_Q_ESI)>0");
    sql += QStringLiteral(" ORDER BY A.AR_CODICE");
    db::Recordset rs;
    if (!db::ApriRecordset(rs, sql, conn, db::cursortype::ForwardOnly, db::locktype::ReadOnly, false, valori))
        return false;
    std::vector<ArticoloSelezione> nuove;
    for (; !rs.eof(); rs.moveNext())
        nuove.push_back({NzStr(rs.value(0), QString()), NzStr(rs.value(1), QString()),
                         rs.value(2).isNull() ? 0.0 : rs.value(2).toDouble()});
    righe = std::move(nuove);
    return true;
}

// Groups in one pass by comparing each row with the last group only, which works because the query
// sorts by the pair first.
std::vector<GruppoBarcode> GruppiBarcode(db::Connection& conn, const QString& codice) {
    std::vector<GruppoBarcode> out;
    db::Recordset rs;
    // The pairs come in the order the columns compare (letter case aside),
    // so that the rows of one pair follow each other.
    if (!db::ApriRecordset(rs,
                           QStringLiteral("SELECT BC_SPEC1, BC_SPEC2, BC_BARCODE FROM BARCODE WHERE BC_ARTICOLO=? "
                                          "ORDER BY BC_SPEC1, BC_SPEC2, BC_BARCODE"),
                           conn, db::cursortype::ForwardOnly, db::locktype::ReadOnly, false, {codice}))
        return out;
    for (; !rs.eof(); rs.moveNext()) {
        const QString s1 = NzStr(rs.value(0), QString());
        const QString s2 = NzStr(rs.value(1), QString());
        const QString b = NzStr(rs.value(2), QString());
        // Case is ignored here as in the sort, and the first row's spelling is kept: rows R/111,
        // r/222 and S/333 make two groups, the first with barcode 111 and both 111 and 222 in
        // `tutti`.
        if (out.empty() || out.back().spec1.compare(s1, Qt::CaseInsensitive) != 0 ||
            out.back().spec2.compare(s2, Qt::CaseInsensitive) != 0)
            out.push_back({s1, s2, b, {}});
        out.back().tutti << b;
    }
    return out;
}

// Both limits count as no usable stock: 0, -2 and kGiacenzaIllimitata itself give "1", while 3
// gives "3". A fraction above 0 is kept, not rounded up to a whole label.
QString QuantitaDaGiacenza(double giacenza) {
    if (giacenza <= 0 || giacenza >= kGiacenzaIllimitata)
        return QStringLiteral("1");
    return CStr(giacenza);
}

} // namespace bn::etichette
