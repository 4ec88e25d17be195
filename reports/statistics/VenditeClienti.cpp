/*
 * Builds the SQL of the customer sales list in one of three forms, and that of the sales tied to
 * connected cards, then copies the rows into plain structs. Small helpers append conditions to the
 * statement and their values to a list side by side. The placeholders are matched by position, so
 * a condition and its value must be added at the same point. Rows are gathered in a local list and
 * handed to the caller after the last one, so a statement that does not open leaves the caller's
 * list as it was.
 */
#include "reports/statistics/VenditeClienti.h"

#include "base/VbFormat.h"
#include "core/CommonHelpers.h"
#include "core/SettingsCatalogue.h"
#include "core/StoreRecord.h"
#include "core/services/ServiceSupport.h"
#include "db/Connection.h"
#include "db/DbAccess.h"
#include "db/PianoPerValori.h"
#include "db/Recordset.h"

namespace bn::statistiche {

namespace {

// Ends in AND, so another condition must follow it directly. The null test also accepts the empty
// side of an outer join.
const QString kRigheVendita = QStringLiteral("(R.RV_DB IS NULL OR R.RV_DB IN (' ','P')) AND ");
// A row counts what it was paid once the sale's subtotal discounts and offers
// were shared out (RV_NETTO), as the takings and the invoices count it; a row
// stored before that share was kept counts its own total.

QString testo(const db::Recordset& rs, const char* campo) {
    return NzStr(rs.value(QString::fromLatin1(campo)), QString());
}

QDateTime quando(const db::Recordset& rs, const char* campo) {
    const QVariant v = rs.value(QString::fromLatin1(campo));
    // A null date becomes an invalid QDateTime, which is how a customer without a sale shows in
    // the row.
    return v.isNull() ? QDateTime() : rs.dateTime(QString::fromLatin1(campo));
}

QPair<QString, QString> parti(const QString& chiave) {
    const QStringList p = chiave.split(QLatin1Char('|'));
    // `value` gives an empty text for a part that is not there, so a key without a bar yields an
    // empty second part instead of reading past the list. "01|C5" gives "01" and "C5".
    return {p.value(0), p.value(1)};
}

// One article's rows, or the cards', by the folded code alone on the server:
// the same match, counted once, so that thousands of rows of a popular code
// are not planned as a handful.
void filtroRighe(db::Engine engine, const RichiestaClienti& r, QString& sql, QVariantList& valori) {
    const QString codice = QStringLiteral("R.RV_CODART");
    // The two card filters also ask for a quantity above 0, so a row that takes a card back, with
    // quantity -1, is not listed.
    switch (r.filtro) {
    case FiltroRighe::Nessuno: break;
    case FiltroRighe::Articolo:
        sql += QStringLiteral(" AND ") + services::codiceRipiegato(engine, codice, r.articolo, valori);
        break;
    case FiltroRighe::GiftCard:
        sql += QStringLiteral(" AND ") +
               services::codiceRipiegato(engine, codice, QStringLiteral("GIFTCARD"), valori) +
               QStringLiteral(" AND R.RV_QUANTITA>0");
        break;
    case FiltroRighe::CartaScalare:
        sql += QStringLiteral(" AND ") +
               services::codiceRipiegato(engine, codice, QStringLiteral("CARDSCALARE"), valori) +
               QStringLiteral(" AND R.RV_QUANTITA>0");
        break;
    }
}

void senzaNumeroFiscale(const RichiestaClienti& r, QString& sql) {
    // Both tests must hold for a document to be left out: type S with number 0 goes, while type S
    // with number 12 stays. The alias T must be visible where this is appended, which in the
    // customer form means the inner query.
    if (r.escludiSNF) sql += QStringLiteral(" AND NOT (T.TV_TIPODOC='S' AND T.TV_NUMDOC=0)");
}

// For the two forms that join rows and documents at one level. The customer form calls the two
// helpers separately, because its inner query knows T but not R.
void filtriComuni(db::Engine engine, const RichiestaClienti& r, QString& sql, QVariantList& valori) {
    filtroRighe(engine, r, sql, valori);
    senzaNumeroFiscale(r, sql);
}

// The bounds on the document date: the whole last day counts.
void periodoRighe(const std::optional<QDate>& dal, const std::optional<QDate>& al, QString& sql,
                  QVariantList& valori) {
    if (dal) {
        sql += QStringLiteral(" AND T.TV_DATDOC>=?");
        valori << QDateTime(*dal, QTime(0, 0));
    }
    if (al) {
        sql += QStringLiteral(" AND T.TV_DATDOC<?");
        // The bound is the next midnight and is itself excluded: for 31/03/2026 the value is
        // 01/04/2026 00:00, so a sale at 18:30 on the 31st counts and one at midnight does not.
        valori << QDateTime(al->addDays(1), QTime(0, 0));
    }
}

// A null first name is replaced, since joining a null with || would make the whole name null; a
// null surname still does so.
const QString kNomeCliente = QStringLiteral("CF_COGNOME || ' ' || COALESCE(CF_NOME, '')");
// The name as the document holds it, which can differ from the one in CLIFOR.
const QString kNomeDocumento = QStringLiteral("T.TV_COGNOME || ' ' || COALESCE(T.TV_NOME, '')");
// Outer joins, so a row without variants is kept with null descriptions. The text needs the rows
// under the alias R.
const QString kVarianti = QStringLiteral(" LEFT JOIN SPEC1 ON SPEC1.SP1_ID=R.RV_SPECIF1 LEFT JOIN SPEC2 ON "
                                         "SPEC2.SP2_ID=R.RV_SPECIF2");

} // namespace

// Fills only the options and the store; the dates, the customer key and the row filter of the
// request stay as the caller set them.
void leggiOpzioniClienti(RichiestaClienti& r) {
    // On unless the setting is exactly "0", so an empty value turns it on too; the options below
    // need exactly "1".
    r.escludiSNF = read(cfg::Global::IgnoraSNF) != QStringLiteral("0");
    r.soloIvaFissa = read(cfg::CONFIG::ESCLUDIIVASTANDARDSTACLI) == QStringLiteral("1");
    r.soloQuestoNegozio = read(cfg::CONFIG::ESCLUDIALTRIPVSTACLI) == QStringLiteral("1");
    // Reads the field set just above, so the two lines must keep their order: without the store
    // restriction this option means nothing.
    r.ancheVenduto = r.soloQuestoNegozio && read(cfg::CONFIG::ESCLUDIALTRIPVSTACLIANCHEVENDUTO) == QStringLiteral("1");
    r.codPV = gCodPV;
}

FormaClienti formaClienti(const RichiestaClienti& r) {
    if (!r.chiaveCliente.isEmpty()) return FormaClienti::RigheCliente;
    return r.dettaglioArticoli ? FormaClienti::Dettaglio : FormaClienti::Clienti;
}

QStringList colonneAggiunte(FormaClienti forma) {
    switch (forma) {
    case FormaClienti::Clienti: return {QStringLiteral("CF_EMAIL"), QStringLiteral("CF_CELLULARE")};
    case FormaClienti::Dettaglio:
        // These are the column aliases of the detail statement in CaricaVenditeClienti, so a
        // change there has to be made here too.
        return {QStringLiteral("CF_CODPV"), QStringLiteral("TV_CLIENTE"), QStringLiteral("RAGSOC"),
                QStringLiteral("CF_EMAIL"), QStringLiteral("CF_CELLULARE")};
    case FormaClienti::RigheCliente: return {};
    }
    // Reached only by a value outside the enumeration; leaving out a default lets the compiler
    // warn when a form is added.
    return {};
}

// Each case writes a whole statement with its values; one reading loop then serves all the forms
// by asking which columns came back.
bool CaricaVenditeClienti(db::Connection& conn, const RichiestaClienti& r, QList<RigaCliente>& righe) {
    const FormaClienti forma = formaClienti(r);
    QString sql;
    QVariantList valori;
    switch (forma) {
    case FormaClienti::Clienti: {
        // Customers come from CLIFOR, so one without documents is listed
        // with an empty date and zero totals. The customers are matched to
        // their documents before the rows: a third of the documents name a
        // customer, and the server would otherwise match every row of the
        // shop to its document first.
        const bool server = conn.engine() == db::Engine::PostgreSQL;
        // The inner query is left open here, so the conditions on customers and documents can
        // still be added before the parenthesis is closed. The final 0 in each COALESCE stands in
        // for rows the outer join did not find, whose sum would otherwise be null.
        sql = QStringLiteral("SELECT MAX(CT.TV_DATDOC) AS DATDOC, CT.NOME AS RV_DESCRIZIONE, CT.CF_EMAIL, "
                             "CT.CF_CELLULARE, SUM(COALESCE(R.RV_QUANTITA, 0)) AS QUANTITA, "
                             "SUM(COALESCE(R.RV_NETTO, R.RV_TOTSCO, 0)) AS TOTSCO FROM (SELECT %1 AS NOME, CF_EMAIL, "
                             "CF_CELLULARE, CF_CODPV, T.TV_CODPV, T.TV_ID, T.TV_DATDOC FROM CLIFOR LEFT JOIN "
                             "MOVIMENTI_TESTATE T ON T.TV_CF_CODPV=CLIFOR.CF_CODPV AND T.TV_CLIENTE=CLIFOR.CF_CODICE "
                             "WHERE (T.TV_CAUSALE='VE' OR T.TV_CAUSALE IS NULL) AND CF_ISCLI<>0")
                  .arg(kNomeCliente);
        if (r.soloIvaFissa) sql += QStringLiteral(" AND (CF_IVAFISSA>0)");
        // Here the customer's own store decides alone. When sales count too, the test waits for
        // the outer WHERE, because the row totals are not known inside this query.
        if (r.soloQuestoNegozio && !r.ancheVenduto) {
            sql += QStringLiteral(" AND (CF_CODPV=?)");
            valori << r.codPV;
        }
        senzaNumeroFiscale(r, sql);
        // The dates never remove a customer without documents.
        if (r.dal || r.al) {
            // Each bound starts with AND, so 1=1 gives it something to follow: with only a first
            // day the text becomes (T.TV_DATDOC IS NULL OR (1=1 AND T.TV_DATDOC>=?)).
            sql += QStringLiteral(" AND (T.TV_DATDOC IS NULL OR (1=1");
            periodoRighe(r.dal, r.al, sql, valori);
            sql += QStringLiteral("))");
        }
        // On the server the rows are matched by document number alone, the
        // store code compared as it is written before the case-blind
        // comparison: hashing the case-blind code of every row of the shop
        // took a third of the time. The fence keeps that order.
        sql += server ? QStringLiteral(" OFFSET 0) CT LEFT JOIN MOVIMENTI_RIGHE R ON R.RV_ID=CT.TV_ID AND "
                                       "(CAST(R.RV_CODPV AS TEXT)=CAST(CT.TV_CODPV AS TEXT) OR R.RV_CODPV=CT.TV_CODPV)")
                      : QStringLiteral(") CT LEFT JOIN MOVIMENTI_RIGHE R ON R.RV_CODPV=CT.TV_CODPV AND "
                                       "R.RV_ID=CT.TV_ID");
        // This WHERE runs after the outer join, so both tests have to accept null; otherwise they
        // would drop a customer for whom no row was found.
        sql += QStringLiteral(" WHERE ") + kRigheVendita + QStringLiteral("(R.RV_TIPO='A' OR R.RV_TIPO IS NULL)");
        // Applied to each row, not to the customer as a whole. For a customer of another store
        // with rows of 30 and -10, only the 30 is summed; for one of this store both are, giving
        // 20.
        if (r.soloQuestoNegozio && r.ancheVenduto) {
            sql += QStringLiteral(" AND (CT.CF_CODPV=? OR R.RV_TOTSCO>0)");
            valori << r.codPV;
        }
        // A customer without rows has a null quantity here, so the card filters, which ask for
        // more than 0, leave that customer out.
        filtroRighe(conn.engine(), r, sql, valori);
        // Customers are told apart by name, e-mail and phone, not by code, so records alike in all
        // three share one row. The same three columns settle equal totals, which keeps the order
        // stable between runs.
        sql += QStringLiteral(" GROUP BY CT.NOME, CT.CF_EMAIL, CT.CF_CELLULARE ORDER BY "
                              "SUM(COALESCE(R.RV_NETTO, R.RV_TOTSCO, 0)) DESC, CT.NOME, CT.CF_EMAIL, CT.CF_CELLULARE");
        break;
    }
    case FormaClienti::Dettaglio:
        // TV_CLIENTE>'' leaves out the sales without a customer, whether the code is empty or
        // null. CLIFOR is joined only for the e-mail and phone, and by an outer join, so a sale
        // whose customer is not there is still listed under the document's name.
        sql = QStringLiteral("SELECT T.TV_CF_CODPV AS CF_CODPV, T.TV_CLIENTE, %1 AS RAGSOC, CF_EMAIL, CF_CELLULARE, "
                             "MAX(T.TV_DATDOC) AS DATDOC, R.RV_CODART, SPEC1.SP1_DESCRIZIONE AS DESCSPEC1, "
                             "SPEC2.SP2_DESCRIZIONE AS DESCSPEC2, R.RV_DESCRIZIONE, SUM(R.RV_QUANTITA) AS QUANTITA, "
                             "SUM(COALESCE(R.RV_NETTO, R.RV_TOTSCO)) AS TOTSCO FROM MOVIMENTI_RIGHE R INNER JOIN MOVIMENTI_TESTATE T ON "
                             "T.TV_CODPV=R.RV_CODPV AND T.TV_ID=R.RV_ID")
                  .arg(kNomeDocumento) +
              kVarianti +
              QStringLiteral(" LEFT JOIN CLIFOR ON CLIFOR.CF_CODPV=T.TV_CF_CODPV AND CLIFOR.CF_CODICE=T.TV_CLIENTE "
                             "WHERE ") +
              kRigheVendita + QStringLiteral("T.TV_CAUSALE='VE' AND R.RV_TIPO='A' AND T.TV_CLIENTE>''");
        filtriComuni(conn.engine(), r, sql, valori);
        periodoRighe(r.dal, r.al, sql, valori);
        // The name comes from the document, so a customer written in two ways gets separate rows
        // for the same article. One arg call fills both places of %1.
        sql += QStringLiteral(" GROUP BY T.TV_CF_CODPV, T.TV_CLIENTE, %1, CF_EMAIL, CF_CELLULARE, R.RV_CODART, "
                              "R.RV_DESCRIZIONE, SPEC1.SP1_DESCRIZIONE, SPEC2.SP2_DESCRIZIONE ORDER BY %1, "
                              "MAX(T.TV_DATDOC), T.TV_CF_CODPV, T.TV_CLIENTE, R.RV_CODART, R.RV_DESCRIZIONE")
                   .arg(kNomeDocumento);
        break;
    case FormaClienti::RigheCliente: {
        const auto [pv, codice] = parti(r.chiaveCliente);
        sql = QStringLiteral("SELECT T.TV_DATDOC AS DATDOC, R.RV_CODART, SPEC1.SP1_DESCRIZIONE AS DESCSPEC1, "
                             "SPEC2.SP2_DESCRIZIONE AS DESCSPEC2, R.RV_DESCRIZIONE, R.RV_QUANTITA AS QUANTITA, "
                             "COALESCE(R.RV_NETTO, R.RV_TOTSCO) AS TOTSCO FROM MOVIMENTI_RIGHE R INNER JOIN MOVIMENTI_TESTATE T ON "
                             "T.TV_CODPV=R.RV_CODPV AND T.TV_ID=R.RV_ID") +
              kVarianti + QStringLiteral(" WHERE ") + kRigheVendita +
              QStringLiteral("T.TV_CAUSALE='VE' AND R.RV_TIPO='A' AND T.TV_CF_CODPV=? AND T.TV_CLIENTE=?");
        // Added before the filters and the dates because their placeholders stand first in the
        // statement.
        valori << pv << codice;
        filtriComuni(conn.engine(), r, sql, valori);
        periodoRighe(r.dal, r.al, sql, valori);
        // Document and row number follow the date, so the rows of two sales made at the same
        // moment do not mix.
        sql += QStringLiteral(" ORDER BY T.TV_DATDOC, T.TV_CODPV, T.TV_ID, R.RV_RIGA");
        break;
    }
    }
    // Declared before the recordset, so it is in place when the statement opens and is destroyed
    // after the recordset.
    const db::PianoPerValori piano(conn);
    db::Recordset rs;
    if (!db::ApriRecordset(rs, sql, conn, db::cursortype::ForwardOnly, db::locktype::Optimistic, false, valori))
        return false;
    // PostgreSQL returns unquoted names in lower case, so they are raised to upper case to match
    // the names asked for below.
    const QStringList campi = [&] {
        QStringList c;
        for (int i = 0; i < rs.fieldCount(); ++i) c << rs.fieldName(i).toUpper();
        return c;
    }();
    // The forms select different columns; a field whose column is missing keeps its default
    // instead of being read from the recordset.
    auto ha = [&](const char* campo) { return campi.contains(QString::fromLatin1(campo)); };
    QList<RigaCliente> nuove;
    for (; !rs.eof(); rs.moveNext()) {
        RigaCliente c;
        c.datDoc = quando(rs, "DATDOC");
        if (ha("CF_CODPV")) c.cfCodPV = testo(rs, "CF_CODPV");
        if (ha("TV_CLIENTE")) c.cliente = testo(rs, "TV_CLIENTE");
        if (ha("RAGSOC")) c.ragSoc = testo(rs, "RAGSOC");
        if (ha("CF_EMAIL")) c.email = testo(rs, "CF_EMAIL");
        if (ha("CF_CELLULARE")) c.cellulare = testo(rs, "CF_CELLULARE");
        if (ha("RV_CODART")) c.codArt = testo(rs, "RV_CODART");
        if (ha("DESCSPEC1")) c.descSpec1 = testo(rs, "DESCSPEC1");
        if (ha("DESCSPEC2")) c.descSpec2 = testo(rs, "DESCSPEC2");
        // In the customer form this column carries the customer's name, which the statement
        // selects as RV_DESCRIZIONE.
        c.descrizione = testo(rs, "RV_DESCRIZIONE");
        c.quantita = Nz(rs.value(QStringLiteral("QUANTITA"))).toDouble();
        c.totale = Currency::fromVariant(Nz(rs.value(QStringLiteral("TOTSCO"))));
        nuove << c;
    }
    righe = nuove;
    return true;
}

namespace {

// Each date is added on its own: "Clienti" with both gives "Clienti dal 01/03/2026 al 31/03/2026",
// with the last day alone "Clienti al 31/03/2026".
QString titolo(QString t, const std::optional<QDate>& dal, const std::optional<QDate>& al) {
    if (dal) t += QStringLiteral(" dal ") + Format(*dal, QStringLiteral("dd/mm/yyyy"));
    if (al) t += QStringLiteral(" al ") + Format(*al, QStringLiteral("dd/mm/yyyy"));
    return t;
}

} // namespace

QString titoloStampaClienti(const QString& testoCliente, const std::optional<QDate>& dal,
                            const std::optional<QDate>& al) {
    return titolo(testoCliente, dal, al);
}

QString titoloStampaCard(const QString& testoCliente, const std::optional<QDate>& dal,
                         const std::optional<QDate>& al) {
    return titolo(QStringLiteral("Vendite connesse a ") + testoCliente, dal, al);
}

bool CaricaCardConnesse(db::Connection& conn, const QString& chiaveCliente, const std::optional<QDate>& dal,
                        const std::optional<QDate>& al, bool escludiSNF, QList<RigaCard>& righe, Currency& totale) {
    const auto [pv, codice] = parti(chiaveCliente);
    // The key names the customer the cards are connected to in CARDASSOC, not the buyer: the joins
    // go from there to the CLIFOR records holding those cards, and on to their documents. The
    // column returned as RV_TOTSCO is the net amount where there is one.
    QString sql = QStringLiteral("SELECT %1 AS TV_RAGSOC, T.TV_DATDOC, T.TV_TIPODOC, T.TV_NUMDOC, R.RV_CODART, "
                                 "SPEC1.SP1_DESCRIZIONE AS DESCSPEC1, SPEC2.SP2_DESCRIZIONE AS DESCSPEC2, "
                                 "R.RV_DESCRIZIONE, R.RV_QUANTITA, COALESCE(R.RV_NETTO, R.RV_TOTSCO) AS RV_TOTSCO FROM MOVIMENTI_RIGHE R "
                                 "INNER JOIN "
                                 "MOVIMENTI_TESTATE T ON T.TV_CODPV=R.RV_CODPV AND T.TV_ID=R.RV_ID")
                      .arg(kNomeDocumento) +
                  kVarianti +
                  QStringLiteral(" INNER JOIN CLIFOR ON CLIFOR.CF_CODPV=T.TV_CF_CODPV AND CLIFOR.CF_CODICE=T.TV_CLIENTE "
                                 "INNER JOIN CARDASSOC ON CLIFOR.CF_CARD=CARDASSOC.CRA_CARD WHERE ") +
                  kRigheVendita +
                  QStringLiteral("T.TV_CAUSALE='VE' AND R.RV_TIPO='A' AND CRA_CODPV=? AND CRA_CODCLI=?");
    QVariantList valori{pv, codice};
    // The same condition as senzaNumeroFiscale, which takes a whole request that this function
    // does not have.
    if (escludiSNF) sql += QStringLiteral(" AND NOT (T.TV_TIPODOC='S' AND T.TV_NUMDOC=0)");
    periodoRighe(dal, al, sql, valori);
    sql += QStringLiteral(" ORDER BY T.TV_DATDOC, T.TV_CODPV, T.TV_ID, R.RV_RIGA");
    const db::PianoPerValori piano(conn);
    db::Recordset rs;
    if (!db::ApriRecordset(rs, sql, conn, db::cursortype::ForwardOnly, db::locktype::Optimistic, false, valori))
        return false;
    QList<RigaCard> nuove;
    Currency somma;
    for (; !rs.eof(); rs.moveNext()) {
        RigaCard c;
        c.ragSoc = testo(rs, "TV_RAGSOC");
        c.datDoc = quando(rs, "TV_DATDOC");
        c.tipoDoc = testo(rs, "TV_TIPODOC");
        c.numDoc = Nz(rs.value(QStringLiteral("TV_NUMDOC"))).toLongLong();
        c.codArt = testo(rs, "RV_CODART");
        c.descSpec1 = testo(rs, "DESCSPEC1");
        c.descSpec2 = testo(rs, "DESCSPEC2");
        c.descrizione = testo(rs, "RV_DESCRIZIONE");
        c.quantita = Nz(rs.value(QStringLiteral("RV_QUANTITA"))).toDouble();
        c.totale = Currency::fromVariant(Nz(rs.value(QStringLiteral("RV_TOTSCO"))));
        // Summed from the amounts put in the list, so the total agrees with the rows shown.
        somma += c.totale;
        nuove << c;
    }
    righe = nuove;
    totale = somma;
    return true;
}

} // namespace bn::statistiche
