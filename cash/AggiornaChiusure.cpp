/*
 * Works out the figures of a till closing for one store and period: opening balance, list of cash
 * movements, closing balance, and summaries by payment type, document kind, customer, VAT rate and
 * department. esegui empties all results and runs the steps in a fixed order, because the opening
 * balance starts the running SaldoCassa, and contaMovimento carries it forward using the payment
 * types loaded before it. The LV lists hold formatted text for display, while the exact sums stand
 * in parallel lists under the same index, so a line and its sum must be added together. Data layer
 * errors thrown as RuntimeError end the run with a message and a false result.
 */
#include "cash/AggiornaChiusure.h"

#include "base/RuntimeError.h"
#include "base/VbFormat.h"
#include "core/CommonHelpers.h"
#include "core/ProgramState.h"
#include "core/SettingsCatalogue.h"
#include "core/StoreRecord.h"
#include "core/Translation.h"
#include "core/services/MovimentiCassa.h"
#include "db/DbAccess.h"

#include <QSet>

#include <cmath>

namespace bn {

namespace {

// Change given back: summed into the line of payment type 0.
constexpr int64_t kResto = 9999;

QString importo(Currency c) { return Format(c, gFormatoValuta); }

// A sum of a list: the stored figures added as they are, the cell showing
// the sum rounded once. Read back from its rounded cell at every addition,
// amounts of four decimals (the VAT of a slot) drift from their own sum.
void aggiungi(QString& cella, Currency& somma, Currency c) {
    // With a two-decimal format, 1.2345 added twice shows 2,47, the rounding of 2.4690. Adding the
    // second amount to a cell already rounded to 1,23 would show 2,46.
    somma += c;
    cella = importo(somma);
}

// All cells exist from the start, empty after the first, so callers can write to any column by
// index.
QStringList riga(int colonne, const QString& testo = QString()) {
    QStringList r;
    r.reserve(colonne);
    r << testo;
    while (r.size() < colonne) r << QString();
    return r;
}

QDateTime mezzanotte(const QDateTime& d) { return QDateTime(d.date(), QTime(0, 0)); }

// Accepts a date as the driver gives it, either a QDateTime or text with a T or a blank before the
// time. A null becomes 30 December 1899, the zero date of Visual Basic, which lies before any real
// movement.
QDateTime comeData(const QVariant& v) {
    if (v.isNull()) return QDateTime(QDate(1899, 12, 30), QTime(0, 0));
    if (v.typeId() == QMetaType::QDateTime) return v.toDateTime();
    const QString t = v.toString().replace(QLatin1Char('T'), QLatin1Char(' '));
    // The first 19 characters leave out fractions of a second and a zone. Text with no readable
    // time falls back to its first ten characters, at midnight.
    QDateTime d = QDateTime::fromString(t.left(19), QStringLiteral("yyyy-MM-dd HH:mm:ss"));
    if (!d.isValid()) d = QDateTime(QDate::fromString(t.left(10), QStringLiteral("yyyy-MM-dd")), QTime(0, 0));
    return d;
}

// The first field of the one row of a statement; null when it cannot be
// opened (the data layer has said why).
QVariant primoCampo(db::Connection& conn, const QString& sql, const QVariantList& valori) {
    db::Recordset rs;
    // A failed open, an empty result and a null field all come back as null. The sums pass it
    // through Nz and so count zero.
    if (!db::ApriRecordset(rs, sql, conn, db::cursortype::ForwardOnly, db::locktype::ReadOnly, false, valori))
        return QVariant();
    return rs.eof() ? QVariant() : rs.value(0);
}

// Expects the three upper-case letters contaMovimento cuts from the document text. An unknown code
// serves as its own caption.
QString didascaliaDocumento(const QString& codice) {
    if (codice == QLatin1String("SCO")) return QStringLiteral("Scontrini");
    if (codice == QLatin1String("SCA")) return QStringLiteral("Scarichi n.f.");
    if (codice == QLatin1String("RIC")) return QStringLiteral("Ricevute fiscali");
    if (codice == QLatin1String("FAT")) return QStringLiteral("Fatture");
    if (codice == QLatin1String("RES")) return QStringLiteral("Resi merce");
    if (codice == QLatin1String("NOT")) return QStringLiteral("Note di credito");
    if (codice == QLatin1String("INC")) return QStringLiteral("Incassi di crediti");
    return codice;
}

} // namespace

// opMonopoli chooses between all movements, those without monopoly goods and those with monopoly
// goods alone. On a RuntimeError the lists keep what was filled up to then, so the caller has to
// look at the result.
bool AggiornaChiusure::esegui(db::Connection& conn, const QDateTime& dal, const QDateTime& al, int opMonopoli) {
    MostraOccupato();
    LVSaldiIniziali.clear();
    LVAli.clear();
    LVCli.clear();
    LVIncassi.clear();
    LVSaldiFinali.clear();
    LVTotali.clear();
    LVTipiDoc.clear();
    LVRep.clear();
    SaldoCassa = IncassoPeriodo = TotaleDocumenti = Currency();
    // The sums are emptied along with their lists. A leftover entry would shift every index and
    // add amounts to the wrong line.
    m_sommeTotali.clear();
    m_sommeTipiDoc.clear();
    m_sommeAli.clear();
    m_sommeCli = {};
    m_ultimoIdVendita = 0;
    m_tipi.clear();
    m_registri.clear();
    bool riuscito = true;
    try {
        // A condition spliced into the cash queries as it stands, hence the blanks around it. Any
        // setting other than "0", an empty one included, leaves these documents out.
        m_filtroScaricoNF = read(cfg::Global::IgnoraSNF) != QStringLiteral("0")
                                ? QStringLiteral(" AND CA_DOCUM NOT LIKE 'Scarico n.f.%' ")
                                : QString();
        // The payment type that contaMovimento keeps out of the period's takings.
        m_totaleBuoni = tipoPagamentoBuoniIncassi();
        // These two rows must exist, in this order, before any movement: contaMovimento addresses
        // them as 0 for no customer and 1 for a named one.
        LVCli << QStringList{QStringLiteral("Vendite senza indicazione cliente"), QStringLiteral("0,00")}
              << QStringList{QStringLiteral("Vendite con indicazione cliente"), QStringLiteral("0,00")};
        saldoIniziale(conn, dal);
        // Written now because SaldoCassa moves on with each movement counted below.
        QStringList iniziale = riga(5, QStringLiteral(" "));
        iniziale[2] = Traduci(QStringLiteral("Saldo iniziale"));
        iniziale[4] = importo(SaldoCassa);
        LVSaldiIniziali << iniziale;

        // Has to come before the movements, whose payment types are looked up in m_tipi.
        caricaTotali(conn);
        // Any other value of opMonopoli lists no movements, and the closing balance then equals
        // the opening one.
        if (opMonopoli == Tutti)
            movimentiTutti(conn, dal, al);
        else if (opMonopoli == EscludiMonopoli || opMonopoli == SoloMonopoli)
            movimentiMonopoli(conn, dal, al, opMonopoli == SoloMonopoli);
        // Waits until all movements are read, since it has to know how many registers took part.
        nominaRegistratori();

        QStringList finale = riga(6);
        finale[2] = Traduci(QStringLiteral("Saldo finale"));
        finale[3] = importo(TotaleDocumenti);
        finale[4] = importo(IncassoPeriodo);
        // By now SaldoCassa is the opening balance plus the paid movements of the types kept in
        // the drawer.
        finale[5] = importo(SaldoCassa);
        LVSaldiFinali << finale;

        riepilogoAliquote(conn, dal, al);
        riepilogoReparti(conn, dal, al, opMonopoli);
    } catch (const RuntimeError& e) {
        // The connection's error list is emptied so that this failure is not met again by later
        // work on the same connection.
        conn.clearErrors();
        MostraErrore(e, QStringLiteral("calcolo incassi del giorno"));
        riuscito = false;
    }
    // Placed after the try block, so the busy sign is taken down after a caught error as well.
    NascondiOccupato();
    return riuscito;
}

// If the query cannot be opened m_tipi stays empty, and contaMovimento then treats every payment
// type as unknown.
void AggiornaChiusure::caricaTotali(db::Connection& conn) {
    db::Recordset rs;
    if (!db::ApriRecordset(rs, QStringLiteral("SELECT TOT_ID, TOT_DESCRIZIONE, TOT_IN_CASSA FROM RDC_TOTALI"), conn,
                           db::cursortype::ForwardOnly, db::locktype::ReadOnly))
        return;
    for (; !rs.eof(); rs.moveNext())
        m_tipi.insert(rs.integer(QStringLiteral("TOT_ID")),
                      {NzStr(rs.value(QStringLiteral("TOT_DESCRIZIONE")), QString()),
                       Nz(rs.value(QStringLiteral("TOT_IN_CASSA"))).toInt() != 0});
}

// Starts from the latest stored balance up to the day and adds the movements between the two. With
// a balance dated 1 March and a period from 5 March, it takes the balance and the movements after
// 1 March 00:00 and before 5 March 00:00. A balance dated on the day itself stands alone, as no
// movement can be both after and before the same midnight.
void AggiornaChiusure::saldoIniziale(db::Connection& conn, const QDateTime& dal) {
    const QString& filtro = m_filtroScaricoNF;
    const QDateTime giorno = mezzanotte(dal);
    const QVariant massimo = primoCampo(
        conn,
        QStringLiteral("SELECT MAX(CA_SCADENZA) FROM CASSA WHERE CA_CODPV=? AND CA_TIPO='S' %1 AND CA_SCADENZA<=?")
            .arg(filtro),
        {gCodPV, giorno});
    const QDateTime ultimoSaldo = comeData(massimo);
    // No balance row up to the day: none can lie on the default date either,
    // and the engine, seeing no balance rows in its statistics, would read
    // the whole table to find that out.
    SaldoCassa = Currency();
    // Balance rows that share the latest date are added together. Amounts are rounded to four
    // places before summing, so binary fractions do not pile up.
    if (!massimo.isNull() || mezzanotte(ultimoSaldo) > giorno)
        SaldoCassa = Currency::fromVariant(Nz(primoCampo(
            conn,
            QStringLiteral("SELECT SUM(ROUND(CA_IMPORTO, 4)) FROM CASSA WHERE CA_CODPV=? AND CA_PAGATO<>0 %1 AND "
                           "CA_TIPO='S' AND CA_SCADENZA=?")
                .arg(filtro),
            {gCodPV, mezzanotte(ultimoSaldo)})));
    // Without a balance row these sums read every earlier cash row of the
    // store, so each row must cost little: the payment types in the drawer
    // are looked up once, not joined row by row, and on SQLite each amount
    // is rounded to whole ten-thousandths (ROUND to decimal places goes
    // through text there, several times slower); the server's numeric
    // column is exact already.
    // On the server the store and the kinds are compared as lower-case
    // texts, the same test as the case-blind type's, so that the index of
    // the folded texts (CASSA_SALDO) answers alone: compared as the column
    // type, both texts would be folded again for every row read.
    const bool server = conn.engine() == db::Engine::PostgreSQL;
    // Place marker 1 is the document filter, 2 the list of kinds, 3 the sum. Both versions take
    // the values in the same order: store, last balance, day. Both date limits are strict.
    const QString movimenti =
        server ? QStringLiteral("SELECT %3 FROM CASSA WHERE lower(CA_CODPV::text)=lower(CAST(? AS text)) AND "
                                "CA_TOTALE IN (SELECT TOT_ID FROM RDC_TOTALI WHERE TOT_IN_CASSA<>0) %1 AND "
                                "CA_PAGATO<>0 AND lower(CA_TIPO::text) IN (%2) AND CA_DATA>? AND CA_DATA<?")
               : QStringLiteral("SELECT %3 FROM CASSA WHERE CA_CODPV=? AND CA_TOTALE IN (SELECT TOT_ID FROM "
                                "RDC_TOTALI WHERE TOT_IN_CASSA<>0) %1 AND CA_PAGATO<>0 AND CA_TIPO IN (%2) AND "
                                "CA_DATA>? AND CA_DATA<?");
    const QString somma = server ? QStringLiteral("SUM(CA_IMPORTO)") : QStringLiteral("SUM(ROUND(CA_IMPORTO*10000))");
    // Sums the movements of the given kinds; with none the null sum becomes zero.
    const auto importoSomma = [&](const QStringList& lettere) {
        QStringList tipi;
        for (const QString& t : lettere)
            tipi << (server ? QStringLiteral("lower('%1')") : QStringLiteral("'%1'")).arg(t);
        // The three texts go in with a single arg call, so nothing inside one of them can be taken
        // for a marker of the next.
        const QVariant v = Nz(primoCampo(conn, movimenti.arg(filtro, tipi.join(QLatin1Char(',')), somma),
                                         {gCodPV, ultimoSaldo, giorno}));
        // On SQLite the sum is already in ten-thousandths, the unit of the ticks: 12.50 is summed
        // as 125000. llround removes what the floating type may have left over.
        return server ? Currency::fromVariant(v) : Currency::fromTicks(std::llround(v.toDouble()));
    };
    // Counted by the rule the period's movements are counted by: what a
    // credit note paid back is held below zero, what a refund paid back
    // above it.
    SaldoCassa += importoSomma({QStringLiteral("V"), QStringLiteral("N")});
    // Both ways of paying back lower the balance: a credit note stored as -20 is added above, a
    // refund stored as 20 is subtracted here.
    SaldoCassa -= importoSomma({QStringLiteral("A"), QStringLiteral("P"), QStringLiteral("B")});
}

// Counts one movement in every running total and completes its row, which must have six cells. The
// amount arrives with its sign settled by the caller. An unknown payment type leaves cells 1 and 5
// empty and skips the drawer and the summaries by payment and document, yet the movement still
// counts in the takings and in the customer split.
void AggiornaChiusure::contaMovimento(QStringList& r, int64_t tipoPagamento, const QString& docum,
                                      const QString& cliente, bool pagato, Currency importoMov) {
    const auto tipo = m_tipi.constFind(tipoPagamento);
    if (tipo != m_tipi.constEnd()) {
        r[1] = tipo->descrizione;
        // Money moves the drawer's balance when it has been paid and its type is kept in the
        // drawer; a sale left on credit is still listed, without touching SaldoCassa.
        const bool inCassa = pagato && tipo->inCassa;
        if (inCassa) {
            r[5] = importo(importoMov);
            SaldoCassa += importoMov;
        }
        // By payment type; change joins the line of type 0.
        const int64_t chiave = tipoPagamento == kResto ? 0 : tipoPagamento;
        // Looks for the line by the type number kept as text in column 5. A payment of 50,00 of
        // type 0 and change of -7,50 of type 9999 meet in one line of 42,50.
        qsizetype n = 0;
        while (n < LVTotali.size() &&
               !(static_cast<int64_t>(numericValue(LVTotali[n][5])) == chiave && !LVTotali[n][5].isEmpty()))
            ++n;
        if (n == LVTotali.size()) {
            QStringList t = riga(6);
            const auto zero = m_tipi.constFind(chiave);
            // Change opens the line under the name of type 0, so the caption is the same whichever
            // of the two comes first. If type 0 is unknown the movement's own description is used.
            t[1] = zero != m_tipi.constEnd() ? zero->descrizione : tipo->descrizione;
            t[5] = QString::number(chiave);
            LVTotali << t;
            // Keeps the sums level with the list: entry n belongs to line n, with the full amount
            // first and the drawer's part second.
            m_sommeTotali.append(std::array<Currency, 2>{});
        }
        // Column 3 takes every movement of the type, column 4 just what went through the drawer,
        // so the gap between them is what was unpaid or paid by other means.
        aggiungi(LVTotali[n][3], m_sommeTotali[n][0], importoMov);
        if (inCassa) aggiungi(LVTotali[n][4], m_sommeTotali[n][1], importoMov);
        // By kind of document.
        const QString codice = docum.left(3).toUpper();
        n = 0;
        while (n < LVTipiDoc.size() && LVTipiDoc[n][0] != codice) ++n;
        // Lines appear in the order in which their document codes are first met; the caption is
        // set once, here.
        if (n == LVTipiDoc.size()) {
            QStringList t = riga(6, codice);
            t[1] = didascaliaDocumento(codice);
            LVTipiDoc << t;
            m_sommeTipiDoc.append(std::array<Currency, 2>{});
        }
        aggiungi(LVTipiDoc[n][3], m_sommeTipiDoc[n][0], importoMov);
        if (inCassa) aggiungi(LVTipiDoc[n][4], m_sommeTipiDoc[n][1], importoMov);
    }
    r[2] = docum;
    // Vouchers of this type leave cell 4 empty and do not raise the takings, although they have
    // been counted in the summaries above and are counted in the customer split below.
    if (tipoPagamento != m_totaleBuoni) {
        r[4] = importo(importoMov);
        IncassoPeriodo += importoMov;
    }
    // A name made of blanks counts as no customer.
    const int conCliente = cliente.trimmed().isEmpty() ? 0 : 1;
    aggiungi(LVCli[conCliente][1], m_sommeCli[static_cast<size_t>(conCliente)], importoMov);
}

// Lists every cash movement of the period, the start included and the end excluded, so periods
// that follow each other do not count a movement twice.
void AggiornaChiusure::movimentiTutti(db::Connection& conn, const QDateTime& dal, const QDateTime& al) {
    IncassoPeriodo = Currency();
    db::Recordset rs;
    // The left join keeps movements that belong to no document; their document total and register
    // number come back null.
    if (!db::ApriRecordset(
            rs,
            QStringLiteral("SELECT CA_TIPO, CA_TOTALE, CA_IMPORTO, CA_PAGATO, CA_DOCUM, CA_CLIENTE, CA_ID_VEN, "
                           "TV_TOTALEDOCUMENTO, TV_NUMRDC FROM CASSA LEFT JOIN MOVIMENTI_TESTATE ON "
                           "MOVIMENTI_TESTATE.TV_CODPV=CASSA.CA_CODPV AND MOVIMENTI_TESTATE.TV_ID=CASSA.CA_ID_VEN "
                           "WHERE CA_CODPV=? AND CA_TIPO IN ('A','V','P','B','N') %1 AND CA_DATA>=? AND CA_DATA<? "
                           "ORDER BY CA_DATA, CA_TOTALE, CA_ID")
                .arg(m_filtroScaricoNF),
            conn, db::cursortype::ForwardOnly, db::locktype::ReadOnly, false, {gCodPV, dal, al}))
        return;
    for (; !rs.eof(); rs.moveNext()) {
        const QString tipo = NzStr(rs.value(QStringLiteral("CA_TIPO")), QString());
        const Currency importoRiga = Currency::fromVariant(Nz(rs.value(QStringLiteral("CA_IMPORTO"))));
        // Kinds with a negative sign are turned round, so an amount stored as 30 counts as -30 in
        // every total that follows.
        const Currency importoMov = segnoMovimentoCassa(tipo) < 0 ? -importoRiga : importoRiga;
        // The query returns five kinds and four are named below, so this caption remains for P.
        QString didascalia = QStringLiteral("Prelievo");
        if (tipo == QLatin1String("V"))
            didascalia = QStringLiteral("Vendita");
        else if (tipo == QLatin1String("A"))
            didascalia = QStringLiteral("Acquisto");
        else if (tipo == QLatin1String("B"))
            didascalia = QStringLiteral("Reso");
        else if (tipo == QLatin1String("N"))
            didascalia = QStringLiteral("Nota di credito");
        QStringList r = riga(6, didascalia);

        const int64_t idVendita = Nz(rs.value(QStringLiteral("CA_ID_VEN"))).toLongLong();
        const QVariant totDoc = rs.value(QStringLiteral("TV_TOTALEDOCUMENTO"));
        const Currency totale = Currency::fromVariant(Nz(totDoc));
        // A refund and a credit note show what they paid back.
        const bool restituisce = tipo == QLatin1String("B") || tipo == QLatin1String("N");
        // Shows the document total on the first of consecutive movements of one sale: with two
        // payments for sale 41, the second row has an empty cell 3. A movement without a document
        // has a total of zero and shows none. Below zero a total is shown for refunds and credit
        // notes alone.
        if (idVendita != m_ultimoIdVendita &&
            (totale > Currency() || (restituisce && !totDoc.isNull() && totale < Currency()))) {
            m_ultimoIdVendita = idVendita;
            // Purchases and withdrawals are money going out, so their document total is shown with
            // the sign reversed.
            const bool uscita = tipo == QLatin1String("P") || tipo == QLatin1String("A");
            r[3] = importo(uscita ? -totale : totale);
        }
        contaMovimento(r, Nz(rs.value(QStringLiteral("CA_TOTALE"))).toLongLong(),
                       NzStr(rs.value(QStringLiteral("CA_DOCUM")), QString()),
                       NzStr(rs.value(QStringLiteral("CA_CLIENTE")), QString()),
                       Nz(rs.value(QStringLiteral("CA_PAGATO"))).toInt() != 0, importoMov);
        LVIncassi << r;
        // Added for each row, zero when unknown, so that entry i always belongs to row i of
        // LVIncassi.
        m_registri << Nz(rs.value(QStringLiteral("TV_NUMRDC"))).toLongLong();
    }
}

// Lists sales by the type of their goods rows, M or A. Each result row pairs one document with one
// of its cash rows, and TOT adds up the matching goods rows of the whole document. A sale of 10
// and 5 paid in two parts thus gives two rows with a TOT of 15 each.
void AggiornaChiusure::movimentiMonopoli(db::Connection& conn, const QDateTime& dal, const QDateTime& al,
                                         bool soloMonopoli) {
    IncassoPeriodo = Currency();
    TotaleDocumenti = Currency();
    db::Recordset rs;
    // Payment rows join their document on store and id.
    const QString sql = QStringLiteral(
        "SELECT RV_ID, CA_DOCUM, CA_ID, CA_TOTALE, CA_PAGATO, CA_IMPORTO, TV_CLIENTE, TV_NUMRDC, "
        "SUM(ROUND(RV_TOTSCO, 4)) AS TOT "
        "FROM (MOVIMENTI_RIGHE RV INNER JOIN MOVIMENTI_TESTATE TV ON RV.RV_CODPV=TV.TV_CODPV AND RV.RV_ID=TV.TV_ID) "
        "%1 JOIN CASSA ON CASSA.CA_CODPV=RV.RV_CODPV AND CASSA.CA_ID_VEN=RV.RV_ID "
        "WHERE RV.RV_CODPV=? AND RV_TIPO=? AND TV_DATORA>=? AND TV_DATORA<? "
        "GROUP BY RV_ID, RV_TIPO, CA_ID, CA_TOTALE, CA_DOCUM, CA_PAGATO, CA_IMPORTO, TV_CLIENTE, TV_NUMRDC "
        "ORDER BY RV_ID, CA_TOTALE, CA_ID")
                            .arg(soloMonopoli ? QStringLiteral("LEFT") : QStringLiteral("INNER"));
    if (!db::ApriRecordset(rs, sql, conn, db::cursortype::ForwardOnly, db::locktype::ReadOnly, false,
                           {gCodPV, soloMonopoli ? QStringLiteral("M") : QStringLiteral("A"), dal, al}))
        return;
    for (; !rs.eof(); rs.moveNext()) {
        QStringList r = riga(6, QStringLiteral("Vendita"));
        const int64_t id = Nz(rs.value(QStringLiteral("RV_ID"))).toLongLong();
        const Currency tot = Currency::fromVariant(Nz(rs.value(QStringLiteral("TOT"))));
        // TOT is repeated on each payment, so it is added once per document. This relies on the
        // query being sorted by RV_ID, which keeps the rows of a document together.
        if (id != m_ultimoIdVendita && tot > Currency()) {
            m_ultimoIdVendita = id;
            r[3] = importo(tot);
            TotaleDocumenti += tot;
        }
        contaMovimento(r, Nz(rs.value(QStringLiteral("CA_TOTALE"))).toLongLong(),
                       NzStr(rs.value(QStringLiteral("CA_DOCUM")), QString()),
                       NzStr(rs.value(QStringLiteral("TV_CLIENTE")), QString()),
                       Nz(rs.value(QStringLiteral("CA_PAGATO"))).toInt() != 0,
                       Currency::fromVariant(Nz(rs.value(QStringLiteral("CA_IMPORTO")))));
        LVIncassi << r;
        m_registri << Nz(rs.value(QStringLiteral("TV_NUMRDC"))).toLongLong();
    }
}

// Adds the register number to the document text when the period holds movements of two or more
// registers. With a single one the number would tell nothing, so the texts stay as they are.
void AggiornaChiusure::nominaRegistratori() {
    QSet<int64_t> registri;
    // Zero stands for a movement without a register and does not count as one.
    for (int64_t n : m_registri)
        if (n > 0) registri.insert(n);
    if (registri.size() < 2) return;
    for (int i = 0; i < LVIncassi.size() && i < m_registri.size(); ++i)
        if (m_registri[i] > 0)
            LVIncassi[i][2] += QStringLiteral(" (cassa n. ") + QString::number(m_registri[i]) + QLatin1Char(')');
}

// Sums the VAT slots of the sales documents by rate code. Each document header has eight slots,
// each with a code, a description, a taxable total and its VAT.
void AggiornaChiusure::riepilogoAliquote(db::Connection& conn, const QDateTime& dal, const QDateTime& al) {
    // When this setting is not zero, receipts and returns (S and B) are kept on lines apart from
    // the other documents.
    const bool separati = numericValue(read(cfg::RDC::FatturaSenzaScontrino)) != 0;
    QStringList colonne{QStringLiteral("TV_TIPODOC")};
    for (int i = 0; i < 8; ++i)
        colonne << QStringLiteral("TV_CODIVA%1").arg(i) << QStringLiteral("TV_DESIVA%1").arg(i)
                << QStringLiteral("TV_TOTAL%1").arg(i) << QStringLiteral("TV_TOTIVA%1").arg(i);
    db::Recordset rs;
    // With separate lines the documents come sorted by type first, because lines are created in
    // the order they are met.
    if (!db::ApriRecordset(
            rs,
            QStringLiteral("SELECT %1 FROM MOVIMENTI_TESTATE WHERE TV_CODPV=? AND TV_DATORA>=? AND TV_DATORA<? AND "
                           "TV_TIPODOC IN ('B','S','R','F','N') AND TV_CAUSALE='VE' AND TV_NUMDOC>0 ORDER BY %2TV_ID")
                .arg(colonne.join(QLatin1Char(',')), separati ? QStringLiteral("TV_TIPODOC, ") : QString()),
            conn, db::cursortype::ForwardOnly, db::locktype::ReadOnly, false, {gCodPV, dal, al}))
        return;
    for (; !rs.eof(); rs.moveNext()) {
        const QString tipoDoc = NzStr(rs.value(QStringLiteral("TV_TIPODOC")), QString());
        for (int i = 0; i < 8; ++i) {
            // Returns and credit notes hold their slots below zero: they net
            // against the sales, as the departments do.
            const Currency totale = Currency::fromVariant(Nz(rs.value(QStringLiteral("TV_TOTAL%1").arg(i))));
            const Currency iva = Currency::fromVariant(Nz(rs.value(QStringLiteral("TV_TOTIVA%1").arg(i))));
            // A slot is skipped when both amounts are zero; one that holds nothing but VAT still
            // counts.
            if (totale.isZero() && iva.isZero()) continue;
            const int64_t codice = Nz(rs.value(QStringLiteral("TV_CODIVA%1").arg(i))).toLongLong();
            // Code 22 gives the key S22 on a receipt and F22 on an invoice when kept apart, and
            // plain 22 for both when not.
            const QString chiave =
                separati ? ((tipoDoc == QLatin1String("S") || tipoDoc == QLatin1String("B")) ? QStringLiteral("S")
                                                                                              : QStringLiteral("F")) +
                               QString::number(codice)
                         : QString::number(codice);
            qsizetype n = 0;
            while (n < LVAli.size() && !(separati ? LVAli[n][0] == chiave
                                                   : numericValue(LVAli[n][0]) == static_cast<double>(codice)))
                ++n;
            if (n == LVAli.size()) {
                QStringList a = riga(6, chiave);
                // The description comes from the first document that uses the code; a different
                // text on a later document does not open another line.
                const QString descrizione = NzStr(rs.value(QStringLiteral("TV_DESIVA%1").arg(i)), QString());
                a[1] = separati ? (chiave.startsWith(QLatin1Char('S')) ? QStringLiteral("Corrispettivi ")
                                                                       : QStringLiteral("Documenti ")) +
                                      descrizione
                                : descrizione;
                LVAli << a;
                m_sommeAli.append(std::array<Currency, 2>{});
            }
            // Taxable amount and VAT are added with their own signs and full decimals, and are
            // rounded in the cell alone.
            aggiungi(LVAli[n][3], m_sommeAli[n][0], totale);
            aggiungi(LVAli[n][4], m_sommeAli[n][1], iva);
        }
    }
}

// Sums the sold goods by department. The mode decides which row types count, and a mode that is
// none of the three leaves the list empty.
void AggiornaChiusure::riepilogoReparti(db::Connection& conn, const QDateTime& dal, const QDateTime& al,
                                        int opMonopoli) {
    QString coda;
    if (opMonopoli == Tutti)
        coda = QStringLiteral("AND RV_TIPO IN ('A','M')");
    else if (opMonopoli == EscludiMonopoli)
        coda = QStringLiteral("AND RV_TIPO IN ('A') AND TV_NUMDOC>0");
    else if (opMonopoli == SoloMonopoli)
        coda = QStringLiteral("AND RV_TIPO='M'");
    else
        return;
    // Rows without a department first, as the original engine sorts a null.
    // A row counts what it was paid once the sale's subtotal discounts and
    // offers were shared out, as the register booked it; rows stored before
    // that share was kept count their own total.
    db::Recordset rs;
    // The left join keeps rows whose department is missing or unknown, gathered in a line with an
    // empty name. Grouping by id as well as by name keeps two departments of the same name apart.
    if (!db::ApriRecordset(
            rs,
            QStringLiteral("SELECT RP_ID, RP_DESCRIZIONE, SUM(ROUND(COALESCE(RV_NETTO, RV_TOTSCO), 4)) AS TOT FROM "
                           "(MOVIMENTI_RIGHE LEFT "
                           "JOIN RDC_REPARTI ON MOVIMENTI_RIGHE.RV_REPARTO=RDC_REPARTI.RP_ID) INNER JOIN "
                           "MOVIMENTI_TESTATE ON MOVIMENTI_RIGHE.RV_CODPV=MOVIMENTI_TESTATE.TV_CODPV AND "
                           "MOVIMENTI_RIGHE.RV_ID=MOVIMENTI_TESTATE.TV_ID WHERE TV_CODPV=? AND TV_DATORA>=? AND "
                           "TV_DATORA<? AND TV_CAUSALE='VE' AND TV_TIPODOC IN ('B','S','R','F','N') %1 GROUP BY RP_ID, "
                           "RP_DESCRIZIONE ORDER BY (RP_DESCRIZIONE IS NOT NULL), RP_DESCRIZIONE, RP_ID")
                .arg(coda),
            conn, db::cursortype::ForwardOnly, db::locktype::ReadOnly, false, {gCodPV, dal, al}))
        return;
    for (; !rs.eof(); rs.moveNext()) {
        const Currency totale = Currency::fromVariant(Nz(rs.value(QStringLiteral("TOT"))));
        // A department whose returns equal or exceed its sales is not listed: 30 sold and 30
        // returned give zero and no line.
        if (totale > Currency())
            LVRep << QStringList{NzStr(rs.value(QStringLiteral("RP_DESCRIZIONE")), QString()), importo(totale)};
    }
}

} // namespace bn
