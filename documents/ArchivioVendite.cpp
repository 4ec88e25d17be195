/*
 * Builds the archive's queries and turns their rows into text columns for display. The filtered
 * list and the lookup by id share one select, the same causal filter and order, and the same row
 * conversion, so a sale has the same layout however it was found. The detail rows have a query and
 * a layout of their own. The store code gCodPV limits the queries and gFormatoValuta shapes the
 * amounts. The remaining functions work on plain values without the database: typed numbers, the
 * gift barcode, enabled keys and column widths.
 */
#include "documents/ArchivioVendite.h"

#include "base/Currency.h"
#include "base/Globals.h"
#include "base/RuntimeError.h"
#include "base/VbFormat.h"
#include "core/ProgramState.h"
#include "core/StoreRecord.h"
#include "core/services/AttributiArticolo.h"
#include "db/Connection.h"
#include "db/Recordset.h"
#include "documents/CercaDocumenti.h"

#include <QDateTime>
#include <cmath>
#include <limits>

namespace bn {

namespace {

// The header's columns the list shows, not the whole wide row.
const QString kTestate =
    QStringLiteral("SELECT TV_ID, TV_TIPODOC, TV_NUMDOC, TV_LETDOC, TV_DATDOC, TV_COGNOME, TV_NOME, "
                   "TV_DATORA, TV_TOTALEDOCUMENTO, "
                   "TV_CAUSALE, TV_OPERATORE, TV_CHIUSURA FROM MOVIMENTI_TESTATE WHERE TV_CODPV=? ");
// Appended to kTestate, whose WHERE is already open on the store code, so a condition starts with
// a blank and AND, and the store code is the first parameter.
const QString kCausali = QStringLiteral(" AND TV_CAUSALE IN ('VE','FD','FB')");
const QString kOrdine = QStringLiteral(" ORDER BY TV_DATDOC, TV_ID");

QString testo(const db::Recordset& rs, const char* colonna) {
    return rs.isNull(QLatin1String(colonna)) ? QString() : rs.text(QLatin1String(colonna));
}

// A null or invalid date gives an empty text.
QString data(const db::Recordset& rs, const char* colonna, const QString& formato) {
    const QDateTime d = rs.isNull(QLatin1String(colonna)) ? QDateTime() : rs.dateTime(QLatin1String(colonna));
    return d.isValid() ? d.toString(formato) : QString();
}

QString importo(const Currency& c) {
    return Format(c, gFormatoValuta);
}

// The order of the values must stay that of the positions in colvendita. A document number of 0 is
// shown blank.
QStringList colonneVendita(const db::Recordset& rs) {
    const double numero = rs.number(QStringLiteral("TV_NUMDOC"));
    return {QString::number(static_cast<qlonglong>(rs.number(QStringLiteral("TV_ID")))),
            testo(rs, "TV_TIPODOC"),
            numero == 0 ? QString() : QString::number(static_cast<qlonglong>(numero)),
            testo(rs, "TV_LETDOC"),
            data(rs, "TV_DATDOC", QStringLiteral("dd/MM/yyyy")),
            (testo(rs, "TV_COGNOME") + QLatin1Char(' ') + testo(rs, "TV_NOME")).trimmed(),
            data(rs, "TV_DATORA", QStringLiteral("dd/MM/yyyy HH:mm")),
            importo(rs.currency(QStringLiteral("TV_TOTALEDOCUMENTO"))),
            testo(rs, "TV_CAUSALE"),
            testo(rs, "TV_OPERATORE"),
            testo(rs, "TV_CHIUSURA")};
}

// The values in params are bound by position, in the order of the question marks in sql.
std::vector<QStringList> leggi(db::Connection& conn, const QString& sql, const QVariantList& params) {
    std::vector<QStringList> out;
    db::Recordset rs;
    rs.open(sql, conn, db::cursortype::ForwardOnly, db::locktype::ReadOnly, params);
    for (; !rs.eof(); rs.moveNext())
        out.push_back(colonneVendita(rs));
    rs.close();
    return out;
}

} // namespace

// A number Val refuses becomes infinity instead of an exception: it still counts as greater than 0
// and fails the finite test of interoIniziale.
double numeroIniziale(const QString& testo) {
    try {
        return Val(testo);
    } catch (const RuntimeError&) {
        return std::numeric_limits<double>::infinity();
    }
}

int64_t interoIniziale(const QString& testo) {
    const double n = std::nearbyint(numeroIniziale(testo));
    // The limit stays below 2^63 (about 9.22e18), so the cast below is always in range. A number
    // too large gives the maximum, and so does one too far below zero.
    if (!std::isfinite(n) || std::fabs(n) > 9.0e18) return std::numeric_limits<int64_t>::max();
    return static_cast<int64_t>(n);
}

std::optional<int32_t> idDaRicerca(const QString& testo) {
    const bool regalo = testo.size() == 13 && testo.startsWith(QLatin1String("999"));
    // For "9990000123457" the nine characters "000012345" are read, giving sale 12345; the last
    // digit is left out.
    const int64_t id = interoIniziale(regalo ? testo.mid(3, 9) : testo);
    // The maximum that interoIniziale gives for an overflow also ends here. A text without a
    // number gives id 0, not an empty result.
    if (id > std::numeric_limits<int32_t>::max() || id < std::numeric_limits<int32_t>::min())
        return std::nullopt;
    return static_cast<int32_t>(id);
}

QString barcodeRegalo(int64_t idVendita) {
    // More than nine digits would lengthen the code, and idDaRicerca could no longer read the id
    // at its fixed place. Sale 12345 becomes "999000012345" before the check digit.
    if (idVendita < 0 || idVendita > 999999999) return QString();
    return AggiungiCheckEan(QStringLiteral("999") +
                            QStringLiteral("%1").arg(idVendita, 9, 10, QLatin1Char('0')));
}

bool numeroFatturaSceglieFatture(const QString& testo) {
    return numeroIniziale(testo) > 0;
}

// Each condition adds its text and its parameters together, since the values are bound by
// position: store, customer, number, first day, day after the last.
QueryArchivio queryArchivio(const FiltriArchivio& f, const QString& codPV) {
    QueryArchivio q;
    q.sql = kTestate;
    q.params << codPV;
    // Stays 0 unless invoices are chosen, so a number typed for another kind does not filter.
    int64_t numero = 0;
    switch (f.tipi) {
    case TipiArchivio::Tutti:
        q.sql += QStringLiteral(" AND TV_TIPODOC IN ('S','F','B','N','R')");
        break;
    case TipiArchivio::Scontrini:
        q.sql += QStringLiteral(" AND TV_TIPODOC='S'");
        break;
    case TipiArchivio::Fatture:
        q.sql += QStringLiteral(" AND TV_TIPODOC='F'");
        numero = interoIniziale(f.numFattura);
        break;
    }
    q.sql += kCausali;
    const QString cliente = f.cliente.trimmed();
    if (!cliente.isEmpty()) {
        // A sale without a customer gives a null text and never matches.
        q.sql += QStringLiteral(
            " AND UPPER(TV_CLIENTE || ' ' || TV_COGNOME || ' ' || TV_NOME) LIKE UPPER(?) ESCAPE '!'");
        // The pattern must escape its wildcards with the same "!" the ESCAPE clause names.
        q.params << modelloLike(cliente);
    }
    if (numero > 0) {
        q.sql += QStringLiteral(" AND TV_NUMDOC=?");
        q.params << static_cast<qlonglong>(numero);
    }
    q.sql += QStringLiteral(" AND TV_DATDOC>=? AND TV_DATDOC<?");
    // The upper limit is midnight of the day after, excluded: for 1 to 31 March it is 1 April at
    // 00:00, so documents of the 31st with a time of day are still found.
    q.params << QDateTime(f.daData, QTime(0, 0)) << QDateTime(f.aData.addDays(1), QTime(0, 0));
    q.sql += kOrdine;
    return q;
}

std::vector<QStringList> leggiVendite(db::Connection& conn, const FiltriArchivio& f) {
    const QueryArchivio q = queryArchivio(f, gCodPV);
    return leggi(conn, q.sql, q.params);
}

std::vector<QStringList> leggiVenditaPerId(db::Connection& conn, int32_t id) {
    // The store and the causals still apply, so an id of another store or causal gives an empty
    // list.
    return leggi(conn, kTestate + QStringLiteral(" AND TV_ID=?") + kCausali + kOrdine, {gCodPV, id});
}

std::vector<QStringList> righeVendita(db::Connection& conn, int32_t id, const QString& causale) {
    std::vector<QStringList> out;
    db::Recordset rs;
    // The left joins keep rows without a department or variant. RV_DB needs its own null test,
    // because in SQL a null compared with 'F' is not true and the row would drop out.
    rs.open(QStringLiteral("SELECT MOVIMENTI_RIGHE.*, RP_DESCRIZIONE, SP1_DESCRIZIONE, SP2_DESCRIZIONE "
                           "FROM ((MOVIMENTI_RIGHE LEFT JOIN RDC_REPARTI ON RP_ID=RV_REPARTO) "
                           "LEFT JOIN SPEC1 ON SP1_ID=RV_SPECIF1) LEFT JOIN SPEC2 ON SP2_ID=RV_SPECIF2 "
                           "WHERE RV_CODPV=? AND (RV_DB IS NULL OR RV_DB<>'F') AND RV_ID=? ORDER BY RV_RIGA"),
            conn, db::cursortype::ForwardOnly, db::locktype::ReadOnly, {gCodPV, id});
    const bool vendita = causale == QLatin1String("VE");
    for (; !rs.eof(); rs.moveNext()) {
        const QString descrizione = rs.isNull(QStringLiteral("RV_DESCRIZIONE"))
                                        ? QStringLiteral("0")
                                        : rs.text(QStringLiteral("RV_DESCRIZIONE"));
        const double sconto = rs.number(QStringLiteral("RV_SCONTO"));
        // The order must match colriga, by which some cells are replaced below.
        QStringList r{descrizione,
                      testo(rs, "SP1_DESCRIZIONE"),
                      testo(rs, "SP2_DESCRIZIONE"),
                      CStr(rs.number(QStringLiteral("RV_QUANTITA"))),
                      importo(rs.currency(QStringLiteral("RV_PREZZO"))),
                      CStr(sconto) + QLatin1Char('%'),
                      importo(rs.currency(QStringLiteral("RV_TOTSCO"))),
                      testo(rs, "RP_DESCRIZIONE"),
                      testo(rs, "RV_STATO"),
                      data(rs, "RV_UMOD", QStringLiteral("dd/MM/yy")),
                      testo(rs, "RV_CODPV"),
                      testo(rs, "RV_ID"),
                      testo(rs, "RV_RIGA")};
        // On these rows RV_SCONTO holds an amount, not a percentage: a price of 50.00 with -5.00
        // shows -5.00 as discount and 45.00 as total. Quantity and department are blanked.
        if (vendita && rs.number(QStringLiteral("RV_REPARTO")) < 0 &&
            testo(rs, "RV_CODART") != QLatin1String("*CODICE*")) {
            const Currency sc = rs.currency(QStringLiteral("RV_SCONTO"));
            r[colriga::Quantita].clear();
            r[colriga::Sconto] = importo(sc);
            r[colriga::Totale] = importo(rs.currency(QStringLiteral("RV_PREZZO")) + sc);
            r[colriga::Reparto].clear();
        }
        out.push_back(r);
    }
    rs.close();
    return out;
}

TastiSelezione tastiSelezione(const QString& tipoDoc, const QString& dataDoc, const QDate& oggi) {
    TastiSelezione t;
    t.ristampa = tipoDoc == QLatin1String("F") || tipoDoc == QLatin1String("N") ||
                 tipoDoc == QLatin1String("R") || tipoDoc == QLatin1String("B");
    // The date is compared as text, so dataDoc must come in the dd/MM/yyyy form colonneVendita
    // gives it.
    t.regalo = tipoDoc == QLatin1String("S") && dataDoc == oggi.toString(QStringLiteral("dd/MM/yyyy"));
    return t;
}

LarghezzeRighe larghezzeRighe(const QString& nomeSpec1, const QString& nomeSpec2) {
    LarghezzeRighe l{0, nomeSpec1.isEmpty() ? 0 : 1000, nomeSpec2.isEmpty() ? 0 : 850};
    // The three widths always add up to 3285: with both variants named the article gets 1435, with
    // neither the whole width. A variant without a name gets width 0.
    l.articolo = 3285 - l.spec1 - l.spec2;
    return l;
}

} // namespace bn
