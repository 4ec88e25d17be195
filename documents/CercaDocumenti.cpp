/*
 * Builds the SQL of the document search dialogs, reads each result into rows of display text, and
 * cancels a delivery note. A search pairs a query, its text and bound values built together, with
 * a row function that turns the current record into columns in a fixed order; one shared loop runs
 * both. Searches keep nothing between calls and take the store code and currency format from the
 * program's globals. Cancellation is the one part that writes: table locks first, then a
 * transaction that reads the note's rows, reverses stock, deletes the note and may set the counter
 * back, and last the unlocking.
 */
#include "documents/CercaDocumenti.h"

#include "base/Currency.h"
#include "base/Globals.h"
#include "base/RuntimeError.h"
#include "base/VbFormat.h"
#include "core/ProgramState.h"
#include "core/StoreRecord.h"
#include "core/services/AggiornaMagazzino.h"
#include "core/services/ServiceSupport.h"
#include "db/Connection.h"
#include "db/PianoPerValori.h"
#include "db/Recordset.h"
#include "db/TableLocks.h"
#include "documents/ArchivioVendite.h"

#include <QDateTime>

namespace bn {

namespace {

// A state that is null, empty or blanks, the same on both engines.
const QString kSenzaStato = QStringLiteral(" AND TRIM(COALESCE(TV_STATO,''))=''");
// NULL needs its own test: in SQL NULL<>'E' is not true, so orders without a state would drop out
// of the list. Partly fulfilled orders ('P') pass.
const QString kNonEvaso = QStringLiteral(" AND (TV_STATO IS NULL OR TV_STATO<>'E')");
// Shared by the queries on MOVIMENTI_TESTATE. TV_ID must stay in it: the first column of each list
// is read from it, and a SELECT DISTINCT can sort only by a selected column.
const QString kColonne = QStringLiteral("TV_ID, TV_NUMDOC, TV_DATDOC, TV_DATORA, TV_COGNOME, TV_NOME, "
                                        "TV_TOTMERCE, TV_STATO, TV_TIPODOC, TV_TAVOLO");
// As above, a NULL state counts as not yet 'C'.
const QString kNonCaricato = QStringLiteral(" AND (TT_STATO IS NULL OR TT_STATO<>'C')");

QString t(const db::Recordset& rs, const char* c) {
    return rs.isNull(QLatin1String(c)) ? QString() : rs.text(QLatin1String(c));
}
// A null or invalid date becomes an empty cell.
QString data(const db::Recordset& rs, const char* c, const QString& formato = QStringLiteral("dd/MM/yyyy")) {
    const QDateTime d = rs.isNull(QLatin1String(c)) ? QDateTime() : rs.dateTime(QLatin1String(c));
    return d.isValid() ? d.toString(formato) : QString();
}
// Trimming drops the joining blank when one part is missing: "Rossi" with a null name gives
// "Rossi", and two nulls give an empty string.
QString nome(const db::Recordset& rs, const char* cognome, const char* nome) {
    return (t(rs, cognome) + QLatin1Char(' ') + t(rs, nome)).trimmed();
}
// The cast cuts decimals off, so ids and numbers print without a fraction or exponent.
QString intero(const db::Recordset& rs, const char* c) {
    return QString::number(static_cast<qlonglong>(rs.number(QLatin1String(c))));
}
QString importo(const db::Recordset& rs, const char* c) {
    return Format(rs.currency(QLatin1String(c)), gFormatoValuta);
}

// Runs the query once, front to back, and calls `riga` on the record the cursor stands on; `riga`
// must not move it. No match gives an empty vector, and a database error passes through to the
// caller.
std::vector<QStringList> leggi(db::Connection& conn, const QueryRicerca& q,
                               const std::function<QStringList(const db::Recordset&)>& riga) {
    std::vector<QStringList> out;
    db::Recordset rs;
    rs.open(q.sql, conn, db::cursortype::ForwardOnly, db::locktype::ReadOnly, q.params);
    for (; !rs.eof(); rs.moveNext())
        out.push_back(riga(rs));
    rs.close();
    return out;
}

// Shared by the order, quotation and delivery note lists, so changing a position here moves the
// column in all of them.
QStringList rigaOrdine(const db::Recordset& rs) {
    return {intero(rs, "TV_ID"),        intero(rs, "TV_NUMDOC"),
            data(rs, "TV_DATDOC"),      nome(rs, "TV_COGNOME", "TV_NOME"),
            importo(rs, "TV_TOTMERCE"), testoStatoOrdine(t(rs, "TV_STATO"))};
}

} // namespace

// The result only works in a query that says ESCAPE '!'. For example "10%_a" becomes "%10!%!_a%",
// which finds that text literally. An empty text gives "%%", which matches everything but NULL, so
// callers test for empty first.
QString modelloLike(const QString& testo) {
    QString e;
    for (const QChar c : testo) {
        // The escape character is escaped too, otherwise a typed '!' would swallow the character
        // after it.
        if (c == QLatin1Char('!') || c == QLatin1Char('%') || c == QLatin1Char('_')) e += QLatin1Char('!');
        e += c;
    }
    return QLatin1Char('%') + e + QLatin1Char('%');
}

QString testoStatoOrdine(const QString& stato) {
    if (stato == QLatin1String("E")) return QStringLiteral("Evaso");
    if (stato == QLatin1String("P")) return QStringLiteral("Parz.ev.");
    return QString();
}

// The values in `params` must follow the order of the question marks in `sql`, also where a state
// condition is put in between; those conditions carry no parameter of their own.
QueryRicerca queryRicerca(MembroRicerca m, const FiltriRicerca& f, const QString& codPV) {
    QueryRicerca q;
    switch (m) {
    case MembroRicerca::Arrivi:
        q.sql = QStringLiteral("SELECT ") + kColonne +
                QStringLiteral(" FROM MOVIMENTI_TESTATE WHERE TV_CODPV=? AND TV_CAUSALE='AQ' AND "
                               "TV_DATORA>=? AND TV_DATORA<?") +
                kSenzaStato + QStringLiteral(" ORDER BY TV_ID");
        // The range is half open: from 1 to 3 March it binds 1 March 00:00 and 4 March 00:00, so
        // an arrival on 3 March at 23:59:59 is still found.
        q.params << codPV << QDateTime(f.daData, QTime(0, 0)) << QDateTime(f.aData.addDays(1), QTime(0, 0));
        break;
    case MembroRicerca::DocCM:
    case MembroRicerca::DocTrasf:
        // The sender's name is this store's record of it: one row a document.
        q.sql =
            QStringLiteral("SELECT TT_ID, TT_TIPODOC, TT_DATDOC, TT_NUMDOC, TT_CODFOR, CF_COGNOME, CF_NOME, "
                           "TT_STATO FROM TRANSFER_TESTATE LEFT JOIN CLIFOR ON CF_CODICE=TT_CODFOR AND "
                           "CF_CODPV=? WHERE TT_TIPOMOV=?") +
            (f.evasi ? QString() : kNonCaricato) + QStringLiteral(" ORDER BY TT_CODFOR, TT_ID");
        // The store code comes first because its question mark is in the join, ahead of the one in
        // WHERE.
        q.params << codPV << (m == MembroRicerca::DocCM ? QStringLiteral("VE") : QStringLiteral("TP"));
        break;
    // Ordini and OrdiniEsterni read the same type 'O' and differ only in the state condition: with
    // `evasi` off, an order in state 'P' is listed by the first and not by the second.
    case MembroRicerca::Ordini:
    case MembroRicerca::OrdiniClienti:
    case MembroRicerca::OrdiniEsterni:
        q.sql = QStringLiteral("SELECT ") + kColonne +
                QStringLiteral(" FROM MOVIMENTI_TESTATE WHERE TV_CODPV=? AND TV_TIPODOC=?");
        // An order fulfilled in part still owes the rest: it is listed with
        // the open ones, of suppliers and of customers.
        if (!f.evasi) q.sql += m == MembroRicerca::OrdiniEsterni ? kSenzaStato : kNonEvaso;
        q.sql += QStringLiteral(" ORDER BY TV_ID");
        q.params << codPV << (m == MembroRicerca::OrdiniClienti ? QStringLiteral("C") : QStringLiteral("O"));
        break;
    }
    return q;
}

std::vector<QStringList> cercaDocumenti(db::Connection& conn, MembroRicerca m, const FiltriRicerca& f) {
    // The same `m` must choose both query and row function, since each function reads columns by
    // names that only its own query selects.
    const QueryRicerca q = queryRicerca(m, f, gCodPV);
    switch (m) {
    case MembroRicerca::Arrivi:
        // The second column is TV_DATORA, the one the date range filters on; the document's own
        // date comes last.
        return leggi(conn, q, [](const db::Recordset& rs) -> QStringList {
            return {intero(rs, "TV_ID"),        data(rs, "TV_DATORA"), nome(rs, "TV_COGNOME", "TV_NOME"),
                    importo(rs, "TV_TOTMERCE"), t(rs, "TV_TIPODOC"),   t(rs, "TV_NUMDOC"),
                    data(rs, "TV_DATDOC")};
        });
    case MembroRicerca::DocCM:
    case MembroRicerca::DocTrasf:
        return leggi(conn, q, [](const db::Recordset& rs) -> QStringList {
            return {intero(rs, "TT_ID"),          t(rs, "TT_TIPODOC"),
                    data(rs, "TT_DATDOC"),        t(rs, "TT_NUMDOC").trimmed(),
                    t(rs, "TT_CODFOR").trimmed(), nome(rs, "CF_COGNOME", "CF_NOME"),
                    t(rs, "TT_STATO").trimmed()};
        });
    // The three order members, whose queries all select the same columns.
    default:
        return leggi(conn, q, rigaOrdine);
    }
}

// COALESCE keeps the sales whose TV_LETDOC is null, which a bare <>'T' would lose.
std::vector<QStringList> venditeSospese(db::Connection& conn) {
    return leggi(
        conn,
        {QStringLiteral("SELECT ") + kColonne +
             QStringLiteral(" FROM MOVIMENTI_TESTATE WHERE TV_CODPV=? AND TV_TIPODOC='V' AND "
                           "COALESCE(TV_LETDOC,'')<>'T' ORDER BY TV_ID"),
         {gCodPV}},
        [](const db::Recordset& rs) -> QStringList {
            return {intero(rs, "TV_ID"), data(rs, "TV_DATORA", QStringLiteral("dd/MM/yyyy HH.mm.ss")),
                    nome(rs, "TV_COGNOME", "TV_NOME"), t(rs, "TV_TAVOLO")};
        });
}

// The left joins keep a row whose department or variant has no match; its description is then
// empty.
std::vector<QStringList> righeSospesa(db::Connection& conn, int32_t id) {
    return leggi(conn,
                 {QStringLiteral("SELECT MOVIMENTI_RIGHE.*, RP_DESCRIZIONE, SP1_DESCRIZIONE, SP2_DESCRIZIONE "
                                 "FROM ((MOVIMENTI_RIGHE LEFT JOIN RDC_REPARTI ON RP_ID=RV_REPARTO) "
                                 "LEFT JOIN SPEC1 ON SP1_ID=RV_SPECIF1) LEFT JOIN SPEC2 ON SP2_ID=RV_SPECIF2 "
                                 "WHERE RV_CODPV=? AND RV_ID=? ORDER BY RV_RIGA"),
                  {gCodPV, id}},
                 [](const db::Recordset& rs) -> QStringList {
                     // The order matters to the clearing below, which goes by index: 3 quantity, 4
                     // price, 5 discount, 6 total, 7 department.
                     QStringList r{t(rs, "RV_DESCRIZIONE"),  t(rs, "SP1_DESCRIZIONE"),
                                   t(rs, "SP2_DESCRIZIONE"), CStr(rs.number(QStringLiteral("RV_QUANTITA"))),
                                   importo(rs, "RV_PREZZO"), CStr(rs.number(QStringLiteral("RV_SCONTO"))),
                                   importo(rs, "RV_TOTSCO"), t(rs, "RP_DESCRIZIONE")};
                     if (rs.number(QStringLiteral("RV_REPARTO")) < 0) {
                         r[3].clear();
                         r[5].clear();
                         r[6].clear();
                         r[7].clear();
                     }
                     return r;
                 });
}

// The join to the rows serves the article criteria and repeats a header once per matching row;
// DISTINCT brings an order with five matching rows back to one line. Being a left join, it also
// keeps documents without rows while no article is asked for. Each criterion adds its text and its
// value in the same step, which keeps the two aligned.
QueryRicerca queryOrdiniClienti(const FiltriOrdiniClienti& f, const QString& codPV, db::Engine engine) {
    QueryRicerca q;
    q.sql = QStringLiteral("SELECT DISTINCT ") + kColonne +
            QStringLiteral(
                " FROM MOVIMENTI_TESTATE LEFT JOIN MOVIMENTI_RIGHE ON RV_CODPV=TV_CODPV AND RV_ID=TV_ID "
                "WHERE TV_CODPV=? AND TV_TIPODOC=?");
    q.params << codPV << f.tipoDoc;
    // The state counts for orders only: quotations are listed whatever `evasi` says.
    if (f.tipoDoc == QLatin1String("C") && !f.evasi) q.sql += kSenzaStato;
    const int64_t numero = interoIniziale(f.numero);
    if (numero > 0) {
        q.sql += QStringLiteral(" AND TV_NUMDOC=?");
        q.params << static_cast<qlonglong>(numero);
    }
    // The fragment may run across both names, in either case: "ssi ma" finds "Rossi Mario".
    const QString cliente = f.cliente.trimmed();
    if (!cliente.isEmpty()) {
        q.sql += QStringLiteral(" AND UPPER(TV_COGNOME || ' ' || TV_NOME) LIKE UPPER(?) ESCAPE '!'");
        q.params << modelloLike(cliente);
    }
    // Both are trimmed before the choice, so a code of blanks alone gives way to the description.
    const QString codice = f.codArticolo.trimmed();
    const QString descrizione = f.desArticolo.trimmed();
    if (!codice.isEmpty()) {
        // The folded code alone on the server: counted once, the rows of a
        // popular article are not planned as a handful.
        q.sql += QStringLiteral(" AND ") +
                 services::codiceRipiegato(engine, QStringLiteral("RV_CODART"), codice, q.params);
    } else if (!descrizione.isEmpty()) {
        q.sql += QStringLiteral(" AND RV_DESCRIZIONE LIKE ? ESCAPE '!'");
        q.params << modelloLike(descrizione);
    }
    q.sql += QStringLiteral(" ORDER BY TV_ID DESC");
    return q;
}

std::vector<QStringList> cercaOrdiniClienti(db::Connection& conn, const FiltriOrdiniClienti& f) {
    // The code may be in a few rows or in thousands: the plan the server
    // settles on after a few searches, made for an average code, read every
    // row of a popular article to find a few hundred orders.
    const db::PianoPerValori piano(conn);
    // `piano` lives until the list is fully read, because locals are destroyed after the return
    // value is computed.
    return leggi(conn, queryOrdiniClienti(f, gCodPV, conn.engine()), rigaOrdine);
}

// Only notes whose reason has a negative CA_M_Q_ESI are listed; the inner join also leaves out a
// note whose reason is not in CAUSALIMAGAZZINO. The range filters on TV_DATORA, while the date
// shown is TV_DATDOC.
std::vector<QStringList> cercaDDT(db::Connection& conn, const QDate& daData, const QDate& aData) {
    return leggi(
        conn,
        {QStringLiteral("SELECT ") + kColonne +
             QStringLiteral(" FROM MOVIMENTI_TESTATE INNER JOIN CAUSALIMAGAZZINO ON "
                            "CA_CODICE=TV_CAUSALE WHERE TV_DATORA>=? AND TV_DATORA<? AND TV_CODPV=? AND "
                            "TV_TIPODOC='D' AND CA_M_Q_ESI<0 ORDER BY TV_ID"),
         {QDateTime(daData, QTime(0, 0)), QDateTime(aData.addDays(1), QTime(0, 0)), gCodPV}},
        rigaOrdine);
}

// The other outcomes give no notice; for Errore the text is in the result's `messaggio`.
QString avvisoAnnulloDDT(EsitoAnnulloDDT e) {
    if (e == EsitoAnnulloDDT::UltimoAnnullato)
        return QStringLiteral("E' stato eliminato l'ultimo DDT. Il numeratore è stato ripristinato.");
    if (e == EsitoAnnulloDDT::NonUltimo)
        return QStringLiteral("E' stato eliminato un DDT ma ce n'erano di successivi. Non è stato possibile "
                              "recuperare il numero.");
    return QString();
}

// The order of steps matters: the note's rows are the only source of the stock changes, its date
// and its number, so they are read before anything is deleted.
RisultatoAnnulloDDT annullaDDT(db::Connection& conn, int32_t id,
                               const std::function<bool(db::Connection&, const QString&)>& blocca) {
    RisultatoAnnulloDDT r;
    if (!blocca(conn, kTabelleAnnulloDDT)) {
        r.esito = EsitoAnnulloDDT::Rinunciato;
        return r;
    }
    try {
        db::AtomicTransaction tr(conn);
        // The header first: a save adding rows to the note waits for the
        // cancellation, or the cancellation waits for it and takes its rows.
        services::prendiTestata(conn, id);
        // Set only when the note's reason has CA_TIPODOC 'D'; otherwise the counter is neither
        // checked nor touched.
        bool numerato = false;
        QDateTime dataDoc;
        int64_t numero = 0;
        // One change to one of the four stock quantities, its sign already reversed.
        struct Mossa {
            int32_t tipo;
            QString codice, s1, s2;
            double quantita;
        };
        std::vector<Mossa> mosse;
        {
            // The inner block ends the recordset's life before the stock updates start on the same
            // connection.
            db::Recordset rs;
            rs.open(QStringLiteral(
                        "SELECT CA_TIPODOC, CA_M_Q_ESI, CA_M_Q_EST, CA_M_Q_SCA, CA_M_Q_VIS, TV_DATDOC, "
                        "TV_NUMDOC, RV_CODART, RV_SPECIF1, RV_SPECIF2, RV_QUANTITA FROM (MOVIMENTI_TESTATE "
                        "LEFT JOIN CAUSALIMAGAZZINO ON CA_CODICE=TV_CAUSALE) INNER JOIN MOVIMENTI_RIGHE ON "
                        "TV_CODPV=RV_CODPV AND TV_ID=RV_ID WHERE (RV_TIPO IS NULL OR RV_TIPO<>'S') AND "
                        "TV_CODPV=? AND TV_ID=? ORDER BY RV_RIGA"),
                    conn, db::cursortype::ForwardOnly, db::locktype::ReadOnly, {gCodPV, id});
            for (; !rs.eof(); rs.moveNext()) {
                // Header values repeat on every row of the join, so assigning them again changes
                // nothing.
                if (t(rs, "CA_TIPODOC") == QLatin1String("D")) {
                    numerato = true;
                    dataDoc = rs.dateTime(QStringLiteral("TV_DATDOC"));
                    numero = static_cast<int64_t>(rs.number(QStringLiteral("TV_NUMDOC")));
                }
                // One row can give up to four moves, one for each multiplier that is not zero.
                const std::pair<const char*, int32_t> moltiplicatori[] = {
                    {"CA_M_Q_ESI", tipomagazzino::Esistenza},
                    {"CA_M_Q_EST", tipomagazzino::Est},
                    {"CA_M_Q_SCA", tipomagazzino::Sca},
                    {"CA_M_Q_VIS", tipomagazzino::Vis}};
                for (const auto& [colonna, tipo] : moltiplicatori) {
                    const double m = rs.number(QLatin1String(colonna));
                    if (m == 0) continue;
                    // Stock rows keep empty codes, never nulls.
                    auto codice = [&](const char* c) {
                        return rs.isNull(QLatin1String(c)) ? QStringLiteral("") : rs.text(QLatin1String(c));
                    };
                    // The opposite of the original movement: 3 pieces with multiplier -1 took 3
                    // from stock, and -3 * -1 puts 3 back.
                    mosse.push_back({tipo, codice("RV_CODART"), codice("RV_SPECIF1"), codice("RV_SPECIF2"),
                                     -rs.number(QStringLiteral("RV_QUANTITA")) * m});
                }
            }
        }
        for (const Mossa& m : mosse)
            AggiornaMagazzino(conn, m.tipo, m.codice, m.s1, m.s2, m.quantita);
        bool ultimo = false;
        if (numerato) {
            // The note is the last when no note has a higher number on the same day or later. The
            // strict comparison keeps it from counting itself, as it is still in the table.
            ultimo = conn.scalar(QStringLiteral(
                                     "SELECT COUNT(*) FROM MOVIMENTI_TESTATE INNER JOIN CAUSALIMAGAZZINO "
                                     "ON CA_CODICE=TV_CAUSALE WHERE CA_TIPODOC='D' AND TV_NUMDOC>? AND "
                                     "TV_DATDOC>=?"),
                                 {static_cast<qlonglong>(numero), QDateTime(dataDoc.date(), QTime(0, 0))})
                         .toLongLong() == 0;
        }
        conn.execute(QStringLiteral("DELETE FROM MOVIMENTI_TESTATE WHERE TV_CODPV=? AND TV_ID=?"),
                     {gCodPV, id});
        conn.execute(QStringLiteral("DELETE FROM MOVIMENTI_RIGHE WHERE RV_CODPV=? AND RV_ID=?"),
                     {gCodPV, id});
        // Cancelling number 57 as the last one leaves 56 in the counter. With later notes the
        // counter stays, as setting it back would lead to numbers already in use.
        if (numerato && ultimo)
            conn.execute(QStringLiteral("UPDATE NUMERATORI SET NUMDDT=?"),
                         {static_cast<qlonglong>(numero - 1)});
        tr.commit();
        // Set only after the commit, so a commit that fails ends as Errore and not as a
        // cancellation.
        r.esito = !numerato ? EsitoAnnulloDDT::Annullato
                            : (ultimo ? EsitoAnnulloDDT::UltimoAnnullato : EsitoAnnulloDDT::NonUltimo);
    } catch (const RuntimeError& e) {
        r.esito = EsitoAnnulloDDT::Errore;
        r.messaggio = e.description();
    }
    // Reached after success and after a caught error alike. A failure to unlock is swallowed
    // because the outcome is already settled and must still reach the caller.
    try {
        db::SbloccaTabelle(conn);
    } catch (const RuntimeError&) {
    }
    return r;
}

} // namespace bn
