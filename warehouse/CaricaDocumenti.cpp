/*
 * Reads transfers, supplier orders and registered documents into plain structures for the
 * warehouse pages. The order and document loaders look up the header first and stop there when it
 * is absent; their rows then come through one shared reader, righeDocumento, steered by a filter
 * and the name of the amount column. Transfers sit in other tables, so their header and rows have
 * separate functions that the caller runs with the same sender and id. apriArchivioEsterno yields
 * a read-only connection that can be passed to leggiOrdine in place of the program's own.
 */
#include "warehouse/CaricaDocumenti.h"

#include "base/VbFormat.h"
#include "core/StoreRecord.h"
#include "db/Connection.h"
#include "db/ConnectionString.h"
#include "db/Recordset.h"

#include <QFileInfo>

namespace bn {

std::optional<TestataTrasferimento> leggiTestataTrasferimento(db::Connection& conn, const QString& codFor, int64_t id) {
    db::Recordset rs;
    // The id is matched together with the sender's code, so the same TT_ID sent by two stores
    // gives two distinct transfers.
    rs.open(QStringLiteral("SELECT * FROM TRANSFER_TESTATE WHERE TT_CODFOR=? AND TT_ID=?"), conn,
            db::cursortype::ForwardOnly, db::locktype::ReadOnly, {codFor, static_cast<qlonglong>(id)});
    if (rs.eof()) return std::nullopt;
    TestataTrasferimento t;
    t.codFor = rs.text(QStringLiteral("TT_CODFOR"));
    t.id = rs.integer(QStringLiteral("TT_ID"));
    t.tipoMov = rs.text(QStringLiteral("TT_TIPOMOV"));
    t.tipoDoc = rs.text(QStringLiteral("TT_TIPODOC"));
    t.numDoc = rs.integer(QStringLiteral("TT_NUMDOC"));
    t.dataDoc = rs.dateTime(QStringLiteral("TT_DATDOC")).date();
    t.stato = rs.text(QStringLiteral("TT_STATO"));
    return t;
}

std::vector<RigaDocumento> righeTrasferimento(db::Connection& conn, const QString& codFor, int64_t id,
                                              bool documento, const QString& formatoValuta) {
    std::vector<RigaDocumento> out;
    db::Recordset rs;
    // The inner join drops rows whose article is not in ARTICOLI, while the left joins keep rows
    // that have no variant or an unknown one. The description comes from this archive's article,
    // not from the sender's row.
    rs.open(QStringLiteral("SELECT TRANSFER_RIGHE.*, AR_DESCRIZIONE, SP1_DESCRIZIONE AS DESPEC1, SP2_DESCRIZIONE AS "
                           "DESPEC2 FROM ((TRANSFER_RIGHE INNER JOIN ARTICOLI ON "
                           "ARTICOLI.AR_CODICE=TRANSFER_RIGHE.TR_ARTICOLO) LEFT JOIN SPEC1 ON "
                           "SPEC1.SP1_ID=TRANSFER_RIGHE.TR_SPEC1) LEFT JOIN SPEC2 ON "
                           "SPEC2.SP2_ID=TRANSFER_RIGHE.TR_SPEC2 WHERE TRANSFER_RIGHE.TR_CODFOR=? AND "
                           "TRANSFER_RIGHE.TR_ID=? ORDER BY TRANSFER_RIGHE.TR_RIGA"),
            conn, db::cursortype::ForwardOnly, db::locktype::ReadOnly, {codFor, static_cast<qlonglong>(id)});
    for (; !rs.eof(); rs.moveNext()) {
        Currency importo = rs.currency(QStringLiteral("TR_PREZZO"));
        // Only a load/unload document falls back to the cost: with price 0 and cost 4.50 it shows
        // 4.50, whereas an arrival shows 0.
        if (documento && importo == Currency()) importo = rs.currency(QStringLiteral("TR_COSTO"));
        // The values fill RigaDocumento by position, so their order must follow its members.
        // righeDocumento lists them in the same order.
        out.push_back({rs.text(QStringLiteral("TR_ARTICOLO")), rs.text(QStringLiteral("AR_DESCRIZIONE")),
                       rs.text(QStringLiteral("DESPEC1")), rs.text(QStringLiteral("DESPEC2")),
                       CStr(rs.number(QStringLiteral("TR_QUANTITA"))), Format(importo, formatoValuta),
                       rs.text(QStringLiteral("TR_SPEC1")), rs.text(QStringLiteral("TR_SPEC2"))});
    }
    return out;
}

namespace {

// The text ends inside the WHERE clause, so that a further " AND ..." condition and the ORDER BY
// can be appended. Its two placeholders are the store code and then the id.
const QString kRigheConVarianti = QStringLiteral(
    "SELECT MOVIMENTI_RIGHE.*, SPEC1.SP1_DESCRIZIONE AS DESPEC1, SPEC2.SP2_DESCRIZIONE AS DESPEC2 FROM "
    "(MOVIMENTI_RIGHE LEFT JOIN SPEC1 ON MOVIMENTI_RIGHE.RV_SPECIF1=SPEC1.SP1_ID) LEFT JOIN SPEC2 ON "
    "MOVIMENTI_RIGHE.RV_SPECIF2=SPEC2.SP2_ID WHERE RV_CODPV=? AND RV_ID=?");

// The filter becomes part of the SQL text and only two values are bound, so it must be empty or a
// fixed condition that starts with " AND" and has no placeholder. The column name picks cost or
// price for the amount.
std::vector<RigaDocumento> righeDocumento(db::Connection& conn, int64_t id, const QString& filtro,
                                          const QString& colonnaImporto, const QString& formatoValuta) {
    std::vector<RigaDocumento> out;
    db::Recordset rs;
    rs.open(kRigheConVarianti + filtro + QStringLiteral(" ORDER BY RV_RIGA"), conn, db::cursortype::ForwardOnly,
            db::locktype::ReadOnly, {gCodPV, static_cast<qlonglong>(id)});
    for (; !rs.eof(); rs.moveNext())
        out.push_back({rs.text(QStringLiteral("RV_CODART")), rs.text(QStringLiteral("RV_DESCRIZIONE")),
                       rs.text(QStringLiteral("DESPEC1")), rs.text(QStringLiteral("DESPEC2")),
                       CStr(rs.number(QStringLiteral("RV_QUANTITA"))),
                       Format(rs.currency(colonnaImporto), formatoValuta), rs.text(QStringLiteral("RV_SPECIF1")),
                       rs.text(QStringLiteral("RV_SPECIF2"))});
    return out;
}

// The trim also removes the joining space when either half of the name is empty. It reads from the
// open header recordset, so it has to run before that is closed.
QString nomeTestata(const db::Recordset& rs) {
    return (rs.text(QStringLiteral("TV_COGNOME")) + QLatin1Char(' ') + rs.text(QStringLiteral("TV_NOME"))).trimmed();
}

} // namespace

// When the header is missing the result has trovato false and no rows, so callers must test
// trovato first. The lookup uses gCodPV for another archive too: there as well, only an order of
// this store is found.
OrdineCaricato leggiOrdine(db::Connection& conn, int64_t id, bool esterno, const QString& formatoValuta) {
    OrdineCaricato o;
    db::Recordset rs;
    rs.open(QStringLiteral("SELECT * FROM MOVIMENTI_TESTATE WHERE TV_CODPV=? AND TV_ID=?"), conn,
            db::cursortype::ForwardOnly, db::locktype::ReadOnly, {gCodPV, static_cast<qlonglong>(id)});
    if (rs.eof()) return o;
    o.trovato = true;
    o.id = rs.integer(QStringLiteral("TV_ID"));
    o.stato = rs.text(QStringLiteral("TV_STATO"));
    o.data = rs.dateTime(QStringLiteral("TV_DATDOC")).date();
    o.chiaveFornitore = rs.text(QStringLiteral("TV_CF_CODPV")) + QLatin1Char('|') + rs.text(QStringLiteral("TV_CLIENTE"));
    o.nomeFornitore = nomeTestata(rs);
    rs.close();
    // The NULL test is needed because RV_STATO<>'E' is not true for a NULL state; without it, rows
    // that never had a state would be left out of the open ones.
    o.righe = righeDocumento(conn, id, esterno ? QString() : QStringLiteral(" AND (RV_STATO<>'E' OR RV_STATO IS NULL)"),
                             QStringLiteral("RV_COSTO"), formatoValuta);
    return o;
}

// The caller owns the connection returned. On failure errore takes the database's description and
// the half-opened connection is destroyed with the local pointer; on success errore is left
// untouched.
std::unique_ptr<db::Connection> apriArchivioEsterno(const QString& file, QString& errore) {
    auto c = std::make_unique<db::Connection>();
    db::ConnectionString cs(db::sqliteConnectionString(file));
    cs.set(QStringLiteral("Mode"), QStringLiteral("Read"));
    try {
        // Opening alone does not prove that the file has the program's tables, so the query after
        // it probes for one. Its count is ignored: what matters is that a missing table raises
        // DbError and ends in the same catch as a failed open.
        c->open(cs.toString());
        // A file that is not an archive of the program has no documents.
        c->scalar(QStringLiteral("SELECT COUNT(*) FROM MOVIMENTI_TESTATE WHERE TV_ID=0"));
    } catch (const db::DbError& e) {
        errore = e.description();
        return nullptr;
    }
    return c;
}

// Unlike leggiOrdine, this passes no filter, so the rows come back whatever their RV_STATO. As
// there, trovato stays false when the header does not exist.
DocumentoRiaperto leggiDocumento(db::Connection& conn, int64_t id, bool arrivo, const QString& formatoValuta) {
    DocumentoRiaperto d;
    db::Recordset rs;
    rs.open(QStringLiteral("SELECT * FROM MOVIMENTI_TESTATE WHERE TV_CODPV=? AND TV_ID=?"), conn,
            db::cursortype::ForwardOnly, db::locktype::ReadOnly, {gCodPV, static_cast<qlonglong>(id)});
    if (rs.eof()) return d;
    d.trovato = true;
    d.id = rs.integer(QStringLiteral("TV_ID"));
    d.causale = rs.text(QStringLiteral("TV_CAUSALE"));
    d.tipoDoc = rs.text(QStringLiteral("TV_TIPODOC"));
    d.numDoc = QString::number(rs.integer(QStringLiteral("TV_NUMDOC")));
    d.dataDoc = rs.dateTime(QStringLiteral("TV_DATDOC")).date();
    d.nome = nomeTestata(rs);
    d.cliente = rs.text(QStringLiteral("TV_CLIENTE"));
    d.chiave = rs.text(QStringLiteral("TV_CF_CODPV")) + QLatin1Char('|') + d.cliente;
    rs.close();
    d.righe = righeDocumento(conn, id, QString(), arrivo ? QStringLiteral("RV_COSTO") : QStringLiteral("RV_PREZZO"),
                             formatoValuta);
    return d;
}

} // namespace bn
