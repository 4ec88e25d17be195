/*
 * Reads and updates the data behind the takings window: open credits in CASSA and their
 * collection, receipt rows by customer, and return vouchers. The loaders build an SQL text and a
 * list of values side by side, so a condition and its values must be added in the same order, and
 * they turn records into display text through the small helpers at the top. The two functions that
 * write check the right "incassi" before touching the database and answer with a RisultatoCassa,
 * also when a RuntimeError is caught. Callers read the loaded rows back by column position, so the
 * order of the columns is part of the interface.
 */
#include "cash/ListeIncassi.h"

#include "base/Clock.h"
#include "base/RuntimeError.h"
#include "base/VbFormat.h"
#include "core/CommonHelpers.h"
#include "core/ProgramState.h"
#include "db/Connection.h"
#include "db/DbAccess.h"
#include "db/Recordset.h"
#include "shell/AreaRights.h"
#include "widgets/KeyedGrid.h"

#include <QRegularExpression>

namespace bn {

namespace {

// A null field becomes an empty string, so callers can join or print the result without testing
// it.
QString testo(const db::Recordset& rs, const char* campo) {
    return NzStr(rs.value(QString::fromLatin1(campo)), QString());
}

// The final trim removes the joining blank when one of the two parts is missing; with both missing
// the result is empty.
QString nome(const db::Recordset& rs, const char* cognome, const char* nome) {
    return (testo(rs, cognome) + QLatin1Char(' ') + testo(rs, nome)).trimmed();
}

// A value that dataCassa cannot turn into a valid date gives an empty cell instead of a made-up
// day.
QString data(const QVariant& v) {
    const QDateTime d = dataCassa(v);
    return d.isValid() ? Format(d, QStringLiteral("dd/mm/yyyy")) : QString();
}

// Carries the number and text of the exception to the caller, which shows them. esito is not set
// here, so it keeps the default of RisultatoCassa.
RisultatoCassa errore(const RuntimeError& e) {
    RisultatoCassa r;
    r.numeroErrore = e.number();
    r.errore = e.description();
    return r;
}

} // namespace

// The rows are gathered in a local list and handed over at the end, so a query that does not open
// leaves righe as the caller passed it.
bool CaricaCrediti(db::Connection& conn, const QString& codPV, bool unCliente, const QString& chiave,
                   QList<QStringList>& righe) {
    // The LEFT JOINs keep a credit whose customer or payment means has no matching record; an
    // inner join would hide money still owed.
    QString sql = QStringLiteral(
        "SELECT CASSA.*,CLIFOR.CF_COGNOME,CLIFOR.CF_NOME,TOT_DESCRIZIONE FROM (CASSA LEFT JOIN CLIFOR ON "
        "CASSA.CA_CF_CODPV=CLIFOR.CF_CODPV AND CASSA.CA_CLIENTE=CLIFOR.CF_CODICE) LEFT JOIN RDC_TOTALI ON "
        "RDC_TOTALI.TOT_ID=CASSA.CA_TOTALE WHERE CA_CODPV=? AND CA_TIPO='V' AND CA_PAGATO=0");
    QVariantList valori{codPV};
    if (unCliente) {
        // value() yields an empty string for a part that is not there, so a key without the bar
        // cannot index past the end of the list.
        const QStringList parti = chiave.split(QLatin1Char('|'));
        sql += QStringLiteral(" AND CA_CF_CODPV=? AND CASSA.CA_CLIENTE=?");
        valori << parti.value(0) << parti.value(1);
    }
    // COALESCE sorts null names together with empty ones, wherever the database would place nulls.
    // CA_ID settles the order of credits with the same name and due date.
    sql += QStringLiteral(" ORDER BY COALESCE(CLIFOR.CF_COGNOME,''),COALESCE(CLIFOR.CF_NOME,''),CASSA.CA_SCADENZA,CASSA.CA_ID");
    db::Recordset rs;
    if (!db::ApriRecordset(rs, sql, conn, db::cursortype::ForwardOnly, db::locktype::Optimistic, false, valori))
        return false;
    QList<QStringList> nuove;
    for (; !rs.eof(); rs.moveNext()) {
        // The column positions are used by ControlloCassa: 0 name, 1 date, 2 document, 3 amount, 4
        // payment means, 5 due date, 6 paid, 7 "store|code", 8 id. Moving one here means changing
        // LV_ItemClick and cmdSalvaDati_Click as well.
        nuove << QStringList{nome(rs, "CF_COGNOME", "CF_NOME"),
                             data(rs.value(QStringLiteral("CA_DATA"))),
                             testo(rs, "CA_DOCUM"),
                             Format(Currency::fromVariant(Nz(rs.value(QStringLiteral("CA_IMPORTO")))), gFormatoValuta),
                             testo(rs, "TOT_DESCRIZIONE"),
                             data(rs.value(QStringLiteral("CA_SCADENZA"))),
                             Nz(rs.value(QStringLiteral("CA_PAGATO"))).toInt() != 0 ? QStringLiteral("si")
                                                                                    : QStringLiteral("no"),
                             testo(rs, "CA_CF_CODPV") + QLatin1Char('|') + testo(rs, "CA_CLIENTE"),
                             QString::number(Nz(rs.value(QStringLiteral("CA_ID"))).toLongLong())};
    }
    righe = nuove;
    return true;
}

// Takes one of two roads. If amount and means are unchanged and the credit stays unpaid, its row
// is corrected in place; otherwise the row is closed and new rows dated now record what happened.
// Refusals return before the commit.
RisultatoCassa SalvaCredito(db::Connection& conn, const QString& codPV, const Credito& c) {
    RisultatoCassa r;
    if (!areaConsentita(QStringLiteral("incassi"))) {
        r.esito = EsitoCassa::NonAbilitato;
        return r;
    }
    // Sets outcome and message in one go and returns a copy of r, so that a refusal is a single
    // return statement.
    const auto rifiuta = [&r](EsitoCassa esito, const QString& perche) {
        r.esito = esito;
        r.errore = perche;
        return r;
    };
    try {
        const QDateTime adesso = Clock::now();
        const Currency importo = Currency::fromDouble(LeggiNumero(c.importo));
        const QString cfCodPV = c.cfCodPV.trimmed();
        const QString cliente = c.cliente.trimmed();
        db::Transaction tx(conn);
        db::Recordset rs;
        // The stored amount, means and paid state are read inside the transaction and decide the
        // road taken, because the panel may show values that have changed since the list was
        // loaded.
        rs.open(QStringLiteral("SELECT CA_TOTALE, CA_IMPORTO, CA_DOCUM, CA_SCADENZA, CA_PAGATO FROM CASSA WHERE "
                               "CA_CODPV=? AND CA_ID=? AND CA_TIPO='V'"),
                conn, db::cursortype::ForwardOnly, db::locktype::ReadOnly, {codPV, static_cast<qlonglong>(c.id)});
        if (rs.eof()) return rifiuta(EsitoCassa::Scomparso, QString());
        const int64_t tipoPrima = Nz(rs.value(QStringLiteral("CA_TOTALE"))).toLongLong();
        const Currency dovuto = Currency::fromVariant(Nz(rs.value(QStringLiteral("CA_IMPORTO"))));
        const QString documento = NzStr(rs.value(QStringLiteral("CA_DOCUM")), QString());
        const QVariant scadenzaPrima = rs.value(QStringLiteral("CA_SCADENZA"));
        const bool pagatoPrima = Nz(rs.value(QStringLiteral("CA_PAGATO"))).toInt() != 0;
        rs.close();
        if (pagatoPrima)
            return rifiuta(EsitoCassa::Scomparso,
                           QStringLiteral("Il credito è già stato incassato: la lista viene aggiornata"));

        // Who owes it, when and why: the row itself, whatever day it is of.
        if (c.totale == tipoPrima && importo == dovuto && !c.pagato) {
            // A plain correction changes customer, document and due date, and leaves amount, means
            // and the movement's own date alone. The CA_PAGATO=0 condition keeps a row that is
            // already paid from being rewritten.
            conn.execute(QStringLiteral("UPDATE CASSA SET CA_CF_CODPV=?, CA_CLIENTE=?, CA_DOCUM=?, CA_SCADENZA=?, "
                                        "CA_U_MOD=? WHERE CA_CODPV=? AND CA_ID=? AND CA_PAGATO=0"),
                         {cfCodPV, cliente, c.documento.trimmed(), QDateTime(c.scadenza, QTime(0, 0)), adesso, codPV,
                          static_cast<qlonglong>(c.id)});
            tx.commit();
            r.id = c.id;
            r.esito = EsitoCassa::Fatto;
            return r;
        }

        // What was paid, or the means it is owed by, is a movement of today:
        // the day of the sale keeps what its closure says. Today the credit
        // is closed and what settles it comes in (or is owed again by other
        // means); a part paid leaves the rest owed as it was.
        const bool segnoUguale = (importo > Currency() && dovuto > Currency()) ||
                                 (importo < Currency() && dovuto < Currency());
        // What stays owed after this payment. Credits can be negative too, so the limit is tested
        // on the side of the sign: with 100 owed, 120 leaves -20 and is refused; with -50 owed,
        // -20 leaves -30 and passes, while -60 leaves 10 and is refused. A zero on either side
        // fails segnoUguale.
        const Currency resto = dovuto - importo;
        if (!segnoUguale || (dovuto > Currency() ? resto < Currency() : resto > Currency()))
            return rifiuta(EsitoCassa::Rifiutato,
                           QStringLiteral("Importo non valido: si può incassare al massimo il credito di € ") +
                               Format(dovuto, gFormatoValuta));
        // CA_PAGATO=0 is tested again by the update itself. If another station collected the
        // credit after the read above, no row matches, n is 0 and nothing is inserted, so the same
        // credit is not collected twice.
        const int64_t n = conn.execute(
            QStringLiteral("UPDATE CASSA SET CA_PAGATO=?, CA_CF_CODPV=?, CA_CLIENTE=?, CA_U_MOD=? WHERE CA_CODPV=? AND "
                           "CA_ID=? AND CA_PAGATO=0"),
            {true, cfCodPV, cliente, adesso, codPV, static_cast<qlonglong>(c.id)});
        if (n != 1)
            return rifiuta(EsitoCassa::Scomparso,
                           QStringLiteral("Il credito è già stato incassato: la lista viene aggiornata"));
        // A text newly typed in the panel becomes the description of the new rows. With the text
        // left as it was, or emptied, the stored one is used with "Incasso " in front: "Scontrino
        // 12" becomes "Incasso Scontrino 12".
        const QString descrizione = c.documento.trimmed() != documento.trimmed() && !c.documento.trimmed().isEmpty()
                                        ? c.documento.trimmed()
                                        : QStringLiteral("Incasso ") + documento;
        // Without a customer both key columns are stored as null rather than as empty strings.
        const QVariant cf = cfCodPV.isEmpty() && cliente.isEmpty() ? QVariant() : QVariant(cfCodPV);
        const QVariant cod = cfCodPV.isEmpty() && cliente.isEmpty() ? QVariant() : QVariant(cliente);
        // The new rows add up to zero, so the total of CASSA does not change. With 100 owed and 40
        // paid they are -100 under the old means, 40 under the chosen means and, from the block
        // below, 60 under the old means, unpaid and with the old due date.
        std::vector<QVariantList> righe{
            {codPV, adesso, QStringLiteral("V"), static_cast<qlonglong>(tipoPrima), cf, cod, descrizione,
             (-dovuto).toDouble(), QVariant(), true, adesso},
            {codPV, adesso, QStringLiteral("V"), c.totale, cf, cod, descrizione, importo.toDouble(),
             QDateTime(c.scadenza, QTime(0, 0)), c.pagato, adesso}};
        if (!resto.isZero())
            righe.push_back({codPV, adesso, QStringLiteral("V"), static_cast<qlonglong>(tipoPrima), cf, cod,
                             descrizione, resto.toDouble(), scadenzaPrima, false, adesso});
        for (const QVariantList& v : righe)
            conn.execute(QStringLiteral("INSERT INTO CASSA (CA_CODPV, CA_DATA, CA_TIPO, CA_TOTALE, CA_CF_CODPV, "
                                        "CA_CLIENTE, CA_DOCUM, CA_IMPORTO, CA_SCADENZA, CA_PAGATO, CA_U_MOD) VALUES "
                                        "(?,?,?,?,?,?,?,?,?,?,?)"),
                         v);
        tx.commit();
        r.id = c.id;
        r.esito = EsitoCassa::Fatto;
    } catch (const RuntimeError& e) {
        // The connection's error list is emptied before returning, as the details already travel
        // in the result.
        conn.clearErrors();
        return errore(e);
    }
    return r;
}

bool CaricaRiepilogoClienti(db::Connection& conn, const QString& codPV, const QDate& dal, const QDate& al,
                            const QString& chiave, QList<QStringList>& righe, Currency& totale) {
    // The text ends in AND on purpose: the customer condition is optional and the fixed conditions
    // follow in both cases.
    QString sql = QStringLiteral(
        "SELECT TV_ID, TV_COGNOME, TV_NOME, TV_DATDOC, RV_DESCBREVE, RV_QUANTITA, RV_TOTSCO FROM MOVIMENTI_TESTATE "
        "INNER JOIN MOVIMENTI_RIGHE ON MOVIMENTI_TESTATE.TV_CODPV=MOVIMENTI_RIGHE.RV_CODPV AND "
        "MOVIMENTI_TESTATE.TV_ID=MOVIMENTI_RIGHE.RV_ID WHERE TV_CODPV=? AND");
    QVariantList valori{codPV};
    if (!chiave.isEmpty()) {
        const QStringList parti = chiave.split(QLatin1Char('|'));
        sql += QStringLiteral(" TV_CF_CODPV=? AND TV_CLIENTE=? AND");
        valori << parti.value(0) << parti.value(1);
    }
    sql += QStringLiteral(" TV_TIPODOC='S' AND TV_NUMDOC=0 AND TV_DATDOC>=? AND TV_DATDOC<? "
                          "ORDER BY COALESCE(TV_CLIENTE,''),TV_DATDOC,TV_ID,RV_RIGA");
    // The end is the midnight after the last day, compared with "less than": for 1 to 31 March the
    // range stops before 1 April 00:00, so receipts made during the 31st are counted.
    valori << QDateTime(dal, QTime(0, 0)) << QDateTime(al.addDays(1), QTime(0, 0));
    // Both results are emptied before the query is opened, so after a failure the caller holds no
    // rows and a zero total.
    righe.clear();
    totale = Currency();
    db::Recordset rs;
    if (!db::ApriRecordset(rs, sql, conn, db::cursortype::ForwardOnly, db::locktype::Optimistic, false, valori))
        return false;
    for (; !rs.eof(); rs.moveNext()) {
        const Currency importo = Currency::fromVariant(Nz(rs.value(QStringLiteral("RV_TOTSCO"))));
        const QString importoTesto = Format(importo, gFormatoValuta);
        // The sum is made from the formatted text, read back as a number, so the total agrees with
        // the figures on screen even where formatting has rounded an amount.
        totale += Currency::fromDouble(LeggiNumero(importoTesto));
        righe << QStringList{QString::number(Nz(rs.value(QStringLiteral("TV_ID"))).toLongLong()),
                             nome(rs, "TV_COGNOME", "TV_NOME"),
                             data(rs.value(QStringLiteral("TV_DATDOC"))),
                             QLocale(QLocale::Italian).toString(Nz(rs.value(QStringLiteral("RV_QUANTITA"))).toDouble()),
                             testo(rs, "RV_DESCBREVE"),
                             importoTesto};
    }
    return true;
}

// "  123/A" gives 123 and "A12" gives 0. Taking at most 18 digits keeps the value within 64 bits,
// whose limit has 19, so a long run of digits cannot overflow.
int64_t numeroInizioTesto(const QString& t) {
    static const QRegularExpression re(QStringLiteral("^\\s*([0-9]+)"));
    const QRegularExpressionMatch m = re.match(t);
    return m.hasMatch() ? m.captured(1).left(18).toLongLong() : 0;
}

bool ApriBuoniReso(db::Connection& conn, const QString& codPV, const FiltroBuoniReso& f, bool nessunaRiga,
                   db::Recordset& rs) {
    // A refund paid back in cash (it refers to its receipt) is no voucher.
    QString condizione = QStringLiteral("WHERE TV_CODPV=? AND TV_TIPODOC='B' AND TV_RIFNUMDOC IS NULL ");
    QVariantList valori{codPV};
    // The template without rows has no placeholders, so the store code is taken out of the values
    // too; the two must match in number.
    if (nessunaRiga) {
        condizione = QStringLiteral("WHERE TV_ID<0 ");
        valori.clear();
    } else {
        if (!f.chiaveCliente.isEmpty()) {
            const QStringList parti = f.chiaveCliente.split(QLatin1Char('|'));
            condizione += QStringLiteral(" AND TV_CF_CODPV=? AND TV_CLIENTE=? ");
            valori << parti.value(0) << parti.value(1);
        }
        const int64_t numero = numeroInizioTesto(f.numero);
        if (numero > 0) {
            condizione += QStringLiteral(" AND TV_NUMDOC=? ");
            valori << static_cast<qlonglong>(numero);
        }
        if (f.giorno.isValid()) {
            condizione += QStringLiteral(" AND TV_DATDOC>=? AND TV_DATDOC<? ");
            valori << QDateTime(f.giorno, QTime(0, 0)) << QDateTime(f.giorno.addDays(1), QTime(0, 0));
        }
        // The test for null is needed because in SQL a comparison of null with 'U' is not true,
        // which would drop vouchers that have no state yet.
        if (!f.ancheUsati) condizione += QStringLiteral(" AND (TV_STATO<>'U' OR TV_STATO IS NULL) ");
    }
    // The quoted aliases become both keys and headings of the grid columns. CaricaGrigliaBuoniReso
    // looks for "importo", "data" and "TV_ID", and cmdImpostaUsato_Click writes to "U=usato", so
    // renaming one here breaks them. The total is negated for display.
    const QString sql = QStringLiteral("SELECT TV_ID AS \"TV_ID\", TV_NUMDOC AS \"numero\", TV_DATDOC AS \"data\", "
                                       "TV_COGNOME || ' ' || TV_NOME AS \"cliente\", -TV_TOTALEDOCUMENTO AS "
                                       "\"importo\", TV_STATO AS \"U=usato\" FROM MOVIMENTI_TESTATE ") +
                        condizione + QStringLiteral(" ORDER BY TV_DATDOC, TV_NUMDOC");
    return db::ApriRecordset(rs, sql, conn, db::cursortype::ForwardOnly, db::locktype::Optimistic, false, valori);
}

void CaricaGrigliaBuoniReso(KeyedGrid& g, db::Recordset& rs) {
    g.clearGrid(true);
    QStringList campi;
    for (int i = 0; i < rs.fieldCount(); ++i) {
        campi << rs.fieldName(i);
        g.addColumn(rs.fieldName(i), rs.fieldName(i), 80, 0);
    }
    g.setColumnFormat(QStringLiteral("importo"), gFormatoValuta);
    g.setColumnCellsRight(QStringLiteral("importo"));
    for (; !rs.eof(); rs.moveNext()) {
        const int riga = g.appendRow();
        for (int i = 0; i < campi.size(); ++i) {
            const QVariant v = rs.value(i);
            const QString& campo = campi[i];
            // The amount goes in as a number, so that the column's currency format applies; a null
            // stays an empty cell instead of showing as zero.
            if (campo == QLatin1String("importo"))
                g.setCell(riga, campo, v.isNull() ? QVariant() : QVariant(Currency::fromVariant(v).toDouble()));
            else if (campo == QLatin1String("data"))
                g.setCell(riga, campo, data(v));
            else
                g.setCell(riga, campo, v.isNull() ? QString() : v.toString());
        }
    }
    const int id = g.columnOf(QStringLiteral("TV_ID"));
    if (id >= 0) g.setColumnHidden(id, true);
    g.resizeColumnsToContents();
}

RisultatoCassa ImpostaBuonoUsato(db::Connection& conn, const QString& codPV, int64_t id) {
    RisultatoCassa r;
    if (!areaConsentita(QStringLiteral("incassi"))) {
        r.esito = EsitoCassa::NonAbilitato;
        return r;
    }
    try {
        // The test on TV_TIPODOC means that the id of another kind of document marks nothing and
        // is reported as Scomparso.
        const int64_t n = conn.execute(
            QStringLiteral("UPDATE MOVIMENTI_TESTATE SET TV_STATO='U' WHERE TV_CODPV=? AND TV_ID=? AND TV_TIPODOC='B'"),
            {codPV, static_cast<qlonglong>(id)});
        r.id = id;
        r.esito = n == 0 ? EsitoCassa::Scomparso : EsitoCassa::Fatto;
    } catch (const RuntimeError& e) {
        conn.clearErrors();
        return errore(e);
    }
    return r;
}

} // namespace bn
