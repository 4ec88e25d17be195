/*
 * Repairs stored data during an upgrade and supplies the code lists that it inserts. The repairs
 * that go row by row read their rows into memory first, then look up and write one row at a time,
 * so a RuntimeError costs only that row. The single-statement repairs let an error out to the
 * caller. Since several of them run at every upgrade, their conditions or a first count keep a
 * repeat from doing the work twice.
 */
#include "db/schema/UpgradeRepairs.h"

#include "base/Clock.h"
#include "base/Currency.h"
#include "base/Rounding.h"
#include "base/VbFormat.h"
#include "db/DbAccess.h"
#include "db/Recordset.h"
#include "db/SqlDialect.h"

#include <QSqlQuery>

namespace bn::db::schema {
namespace {

// Runs a statement whose failure the step passes over.
void tryExecute(Connection& conn, const QString& sql, const QVariantList& params = {}) {
    try {
        conn.execute(sql, params);
    } catch (const RuntimeError&) {
    }
}

// Copies the whole result before returning, so the query is finished when the caller starts to
// update the table it read. columns must equal the number of columns in the SELECT, as the values
// are fetched by position.
QList<QVariantList> readAll(Connection& conn, const QString& sql, int columns) {
    QSqlQuery q(conn.database());
    q.setForwardOnly(true);
    conn.run(q, sql, {});
    QList<QVariantList> out;
    while (q.next()) {
        QVariantList row;
        for (int i = 0; i < columns; ++i)
            row << q.value(i);
        out << row;
    }
    return out;
}

// The lists below hold accented letters, such as those in "contabilità" and "già", so their bytes
// are decoded as UTF-8.
QString fromUtf8(const char* s) {
    return QString::fromUtf8(s);
}

// Table and column names go into the SQL text and only the values are bound, so the names must
// come from code. Each row is tried by itself: one that is refused does not stop the rest.
void insertCodeRows(Connection& conn, const QString& table, const QString& codeColumn,
                    const QString& descColumn, const QList<CodeRow>& rows) {
    const QString sql =
        QStringLiteral("INSERT INTO %1 (%2, %3) VALUES (?, ?)").arg(table, codeColumn, descColumn);
    for (const CodeRow& r : rows)
        tryExecute(conn, sql, {fromUtf8(r.code), fromUtf8(r.description)});
}

} // namespace

void linkCashRowsToSales(UpgradeRun& run) {
    Connection& conn = run.conn;
    QList<QVariantList> cash;
    try {
        // If the table or one of these columns cannot be read, nothing is linked and the upgrade
        // goes on.
        cash = readAll(conn, QStringLiteral("SELECT CA_ID, CA_DOCUM, CA_DATA, CA_IMPORTO FROM CASSA"), 4);
    } catch (const RuntimeError&) {
        return;
    }
    for (const QVariantList& row : cash) {
        try {
            // The date may arrive as a real date or as text. Text is tried as "2015-03-09
            // 18:20:00" first and as ISO, with a T between the parts, second.
            QDateTime day = row[2].toDateTime();
            if (row[2].metaType().id() == QMetaType::QString) {
                day = QDateTime::fromString(row[2].toString(), QStringLiteral("yyyy-MM-dd HH:mm:ss"));
                if (!day.isValid()) day = QDateTime::fromString(row[2].toString(), Qt::ISODate);
            }
            if (!day.isValid()) continue; // no day to look the sale up by
            // The first letter gives the kind and what follows the last blank gives the number: "V
            // 123" yields kind V and number 123. Without a blank the whole text goes to Val.
            const QString docum = row[1].toString();
            const QString kind = docum.left(1).toUpper();
            const qsizetype blank = docum.lastIndexOf(QLatin1Char(' '));
            const int32_t number = CLng(Val(blank < 0 ? docum : docum.mid(blank + 1)));
            // Only the day is written into the text, inside the @DATEINT placeholder that ParseSQL
            // turns into the engine's own date test. Amount, kind and number are bound.
            const QString sql = ParseSQL(QStringLiteral("SELECT TV_ID FROM MOVIMENTI_TESTATE WHERE "
                                                        "TV_TOTALEDOCUMENTO=? AND @DATEINT(TV_DATDOC=%1) AND "
                                                        "TV_TIPODOC=? AND TV_NUMDOC=?")
                                             .arg(Format(day, QStringLiteral("dd/mm/yyyy"))),
                                         conn.tipoSql());
            const QVariant sale =
                conn.scalar(sql, {QVariant::fromValue(Currency::fromVariant(row[3])), kind, number});
            // An invalid value means that no sale was found, and the cash row is left alone. A
            // sale whose TV_ID is null is stored as 0.
            if (sale.isValid())
                conn.execute(QStringLiteral("UPDATE CASSA SET CA_ID_VEN=? WHERE CA_ID=?"),
                             {sale.isNull() ? QVariant(0) : sale, row[0]});
        } catch (const RuntimeError&) {
            // This row keeps no link; the others go on.
        }
    }
}

// Steps 24 and 25 call this at every upgrade, so the count comes first and an existing reason is
// left as it is, even if its fields were edited. A new one gets the code as its description too,
// and its two flags are bound as booleans so that no engine's spelling of true is written here.
void addInvoiceReasonWhenMissing(UpgradeRun& run, const QString& code) {
    Connection& conn = run.conn;
    if (conn.scalar(QStringLiteral("SELECT COUNT(*) FROM CAUSALIMAGAZZINO WHERE CA_CODICE=?"), {code})
            .toInt() != 0)
        return;
    conn.execute(
        QStringLiteral("INSERT INTO CAUSALIMAGAZZINO (CA_CODICE, CA_DESCRIZIONE, CA_M_Q_ESI, CA_SISTEMA, "
                       "CA_M_Q_EST, CA_M_Q_SCA, CA_M_Q_VIS, CA_CLIFOR, CA_DOCUMENTO, CA_TIPODOC, "
                       "CA_MAGCARICO, CA_MAGSCARICO) VALUES (?, ?, 0, ?, 0, 0, 0, 'C', ?, 'F', 0, 0)"),
        {code, code, true, true});
}

void addPrepaidCardPayment(UpgradeRun& run) {
    Connection& conn = run.conn;
    // The upgrade runs once per version: without this look every version
    // would try to add the row again.
    if (conn.scalar(QStringLiteral("SELECT COUNT(*) FROM RDC_TOTALI WHERE TOT_ID = 9990")).toInt() != 0)
        return;
    // ParseSQL replaces @TRUE with the engine's own value; the question mark stays and takes the
    // current time.
    conn.execute(
        ParseSQL(QStringLiteral("INSERT INTO RDC_TOTALI (TOT_ID, TOT_DESCRIZIONE, TOT_TOTALE, TOT_IN_CASSA, "
                                "TOT_GIORNI, TOT_PAGATO, TOT_UMOD) VALUES (9990, 'CARTA PREPAGATA', "
                                "'PREPAGATO', 0, 0, @TRUE, ?)"),
                 conn.tipoSql()),
        {Clock::now()});
}

// Runs at every upgrade. The test TV_TOTAL0=0 picks the notes still to fill and passes over a
// null; once the first slot holds a total other than zero, the note is not picked again.
void repairDeliveryNoteVat(UpgradeRun& run) {
    Connection& conn = run.conn;
    QList<QVariantList> notes;
    try {
        notes =
            readAll(conn,
                    QStringLiteral("SELECT TV_CODPV, TV_ID FROM MOVIMENTI_TESTATE WHERE TV_TIPODOC='D' AND "
                                   "TV_TOTAL0=0"),
                    2);
    } catch (const RuntimeError&) {
        return;
    }
    for (const QVariantList& note : notes) {
        Recordset rs;
        // Gives one row per VAT code with the discounted row totals summed. The inner join leaves
        // out document rows whose code is not in IVA.
        if (!ApriRecordset(
                rs,
                QStringLiteral("SELECT RV_CODIVA,IV_DESCRIZIONE, IV_ALIQUOTA, SUM(RV_TOTSCO) AS TOTIVA FROM "
                               "MOVIMENTI_RIGHE INNER JOIN IVA ON IVA.IV_CODICE=MOVIMENTI_RIGHE.RV_CODIVA "
                               "WHERE RV_CODPV=? AND RV_ID=? GROUP BY RV_CODIVA,IV_DESCRIZIONE, "
                               "IV_ALIQUOTA"),
                conn, cursortype::ForwardOnly, locktype::Optimistic, false, {note[0], note[1]}))
            continue;
        QStringList assignments;
        QVariantList params;
        int slot = 0;
        try {
            // slot moves on together with the recordset. With exactly eight groups the loop ends
            // at eof and the note is written; with nine the break leaves the recordset before eof,
            // which the test after the loop detects.
            for (; !rs.eof(); rs.moveNext(), ++slot) {
                if (slot >= 8) break;
                const Currency gross = rs.currency(QStringLiteral("TOTIVA"));
                const double rate = rs.number(QStringLiteral("IV_ALIQUOTA"));
                int16_t mode = 0;
                Currency step = Currency::fromTicks(100);
                // Row totals include VAT, so the taxable part is worked out backwards and rounded,
                // and the VAT is what remains. A gross of 122 at 22% gives 122 / 1.22 = 100
                // taxable and 22 VAT. Subtracting keeps the two parts equal to the gross after
                // rounding.
                const Currency taxable =
                    ArrotondaPasso(Currency::fromDouble(gross.toDouble() / (1.0 + rate / 100.0)), mode, step);
                // Each %1 becomes the slot number, so the first group fills TV_CODIVA0 to
                // TV_TOTAL0. The five values below must stay in the order of these five
                // placeholders.
                assignments << QStringLiteral(
                                   "TV_CODIVA%1 = ?, TV_DESIVA%1 = ?, TV_ALIVA%1 = ?, TV_TOTIVA%1 = ?, "
                                   "TV_TOTAL%1 = ?")
                                   .arg(slot);
                params << rs.value(QStringLiteral("RV_CODIVA")) << rs.text(QStringLiteral("IV_DESCRIZIONE"))
                       << rate << QVariant::fromValue(gross - taxable) << QVariant::fromValue(gross);
            }
            // A ninth group leaves the note as it was: the summary has 8 slots.
            if (slot >= 8 && !rs.eof()) continue;
        } catch (const RuntimeError&) {
            continue;
        }
        rs.close();
        // A note without usable rows would give an UPDATE with an empty SET.
        if (assignments.isEmpty()) continue;
        // The key values go last, after five per slot, to match the WHERE at the end: two groups
        // make 10 + 2 = 12 values.
        params << note[0] << note[1];
        tryExecute(conn,
                   QStringLiteral("UPDATE MOVIMENTI_TESTATE SET %1 WHERE TV_CODPV=? AND TV_ID=?")
                       .arg(assignments.join(QStringLiteral(", "))),
                   params);
    }
}

// A repeated N1 is taken as a sign that the list was filled twice, and the whole table is emptied,
// not just the repeats. The list is then filled anew by addFirstLevelNatures and, as N2.1 is gone
// too, by step 82.
void clearRepeatedNatures(UpgradeRun& run) {
    Connection& conn = run.conn;
    if (conn.scalar(QStringLiteral("SELECT COUNT(*) FROM NATURA WHERE NA_CODICE='N1'")).toInt() > 1)
        conn.execute(QStringLiteral("DELETE FROM NATURA"));
}

// N1 stands for the whole first level: while it is present nothing is added, even if another of
// the seven codes is missing.
void addFirstLevelNatures(UpgradeRun& run) {
    Connection& conn = run.conn;
    if (conn.scalar(QStringLiteral("SELECT COUNT(*) FROM NATURA WHERE NA_CODICE='N1'")).toInt() != 0) return;
    insertCodeRows(conn, QStringLiteral("NATURA"), QStringLiteral("NA_CODICE"),
                   QStringLiteral("NA_DESCRIZIONE"), firstLevelNatures());
}

// Built at the first call and kept for the life of the program, so the reference stays valid. The
// codes have four characters, the width of MP_CODICE.
const QList<CodeRow>& paymentMethods() {
    static const QList<CodeRow> rows{
        {"MP01", "contanti"},
        {"MP02", "assegno"},
        {"MP03", "assegno circolare"},
        {"MP04", "contanti presso Tesoreria"},
        {"MP05", "bonifico"},
        {"MP06", "vaglia cambiario"},
        {"MP07", "bollettino bancario"},
        {"MP08", "carta di pagamento"},
        {"MP09", "RID"},
        {"MP10", "RID utenze"},
        {"MP11", "RID veloce"},
        {"MP12", "RiBa"},
        {"MP13", "MAV"},
        {"MP14", "quietanza erario"},
        {"MP15", "giroconto su conti di contabilità speciale"},
        {"MP16", "domiciliazione bancaria"},
        {"MP17", "domiciliazione postale"},
        {"MP18", "bollettino di c/c postale"},
        {"MP19", "SEPA Direct Debit"},
        {"MP20", "SEPA Direct Debit CORE"},
        {"MP21", "SEPA Direct Debit B2B"},
        {"MP22", "Trattenuta su somme già riscosse"},
    };
    return rows;
}

const QList<CodeRow>& firstLevelNatures() {
    static const QList<CodeRow> rows{
        {"N1", "escluse ex art. 15"},
        {"N2", "non soggette"},
        {"N3", "non imponibili"},
        {"N4", "esenti"},
        {"N5", "regime del margine / IVA non esposta in fattura"},
        {"N6",
         "inversione contabile (per le operazioni in reverse charge ovvero nei casi di autofatturazione per "
         "acquisti extra UE di servizi ovvero per importazioni di beni nei soli casi previsti)"},
        {"N7",
         "IVA assolta in altro stato UE (vendite a distanza ex art. 40 c. 3 e 4 e art. 41 c. 1 lett. b,  DL "
         "331/93; prestazione di servizi di telecomunicazioni, tele-radiodiffusione ed elettronici ex art. "
         "7-sexies lett. f, g, art. 74-sexies DPR 633/72)"},
    };
    return rows;
}

// These codes have four characters, while NATURA is created with a code of two, so step 82 widens
// the columns before it inserts them.
const QList<CodeRow>& secondLevelNatures() {
    static const QList<CodeRow> rows{
        {"N2.1", "non soggette ad IVA ai sensi degli artt. da 7 a 7-septies del DPR 633/72"},
        {"N2.2", "non soggette - altri casi"},
        {"N3.1", "non imponibili - esportazioni"},
        {"N3.2", "non imponibili - cessioni intracomunitarie"},
        {"N3.3", "non imponibili - cessioni verso San Marino"},
        {"N3.4", "non imponibili - operazioni assimilate alle cessioni all'esportazione"},
        {"N3.5", "non imponibili - a seguito di dichiarazioni d'intento"},
        {"N3.6", "non imponibili - altre operazioni che non concorrono alla formazione del plafond"},
        {"N6.1", "inversione contabile - cessione di rottami e altri materiali di recupero"},
        {"N6.2", "inversione contabile - cessione di oro e argento puro"},
        {"N6.3", "inversione contabile - subappalto nel settore edile"},
        {"N6.4", "inversione contabile - cessione di fabbricati"},
        {"N6.5", "inversione contabile - cessione di telefoni cellulari"},
        {"N6.6", "inversione contabile - cessione di prodotti elettronici"},
        {"N6.7", "inversione contabile - prestazioni comparto edile e settori connessi"},
        {"N6.8", "inversione contabile - operazioni settore energetico"},
        {"N6.9", "inversione contabile - altri casi"},
    };
    return rows;
}

void markPastRefunds(UpgradeRun& run) {
    // Setting 0 takes the row out of the IS NULL test, so a second run does not touch it again.
    // The EXISTS relies on CA_ID_VEN and CA_CODPV, which steps 9 and 45 add to CASSA.
    run.conn.execute(QStringLiteral(
        "UPDATE MOVIMENTI_TESTATE SET TV_RIFNUMDOC=0 WHERE TV_TIPODOC='B' AND TV_RIFNUMDOC IS NULL AND "
        "TV_RIFID IS NULL AND TV_NUMRDC IS NULL AND EXISTS (SELECT 1 FROM CASSA WHERE "
        "CASSA.CA_CODPV=MOVIMENTI_TESTATE.TV_CODPV AND CASSA.CA_ID_VEN=MOVIMENTI_TESTATE.TV_ID)"));
}

// An open table's header is told from a held sale by what only the table's
// save writes: a state of the table (pre-bill, bill issued), a course row,
// or its table number as three digits from 001 to 288 on a header that names
// no customer and no VAT liability. A held sale's number has no leading
// zero below 1000 and four digits above, a held table's bill keeps the
// table's number but its header carries the VAT liability the sale's save
// always writes, and a held sale taken by a till is in state R.
void markOpenTableDocuments(UpgradeRun& run) {
    // The statement may name TV_ESIGIVA only if the table has it, else it would fail as a whole;
    // without the column that one condition is left out.
    const bool esigibilita = run.conn.columns(QStringLiteral("MOVIMENTI_TESTATE"))
                                 .contains(QStringLiteral("TV_ESIGIVA"), Qt::CaseInsensitive);
    // BETWEEN compares text here, so the second and third characters are tested as digits as well.
    // '017' passes, '300' is above the range, and '1A5' falls inside it but fails on its second
    // character.
    const QString numeroTavolo = QStringLiteral(
        "(LENGTH(TV_TAVOLO)=3 AND TV_TAVOLO BETWEEN '001' AND '288' AND SUBSTR(TV_TAVOLO,2,1) BETWEEN '0' AND '9' "
        "AND SUBSTR(TV_TAVOLO,3,1) BETWEEN '0' AND '9' AND (TV_STATO IS NULL OR TV_STATO='O') AND "
        "(TV_CLIENTE IS NULL OR TV_CLIENTE='')%1)")
                                     .arg(esigibilita ? QStringLiteral(" AND (TV_ESIGIVA IS NULL OR TV_ESIGIVA='')")
                                                      : QString());
    // A null letter needs its own test, since a comparison with null is not true. Rows already
    // marked are skipped. The three signs of a table are joined by OR inside one bracket, which
    // the last character closes.
    run.conn.execute(QStringLiteral(
        "UPDATE MOVIMENTI_TESTATE SET TV_LETDOC='T' WHERE TV_TIPODOC='V' AND (TV_LETDOC IS NULL OR "
        "TV_LETDOC<>'T') "
        "AND (TV_STATO IN ('P','C') OR EXISTS (SELECT 1 FROM MOVIMENTI_RIGHE WHERE RV_CODPV=TV_CODPV AND "
        "RV_ID=TV_ID AND RV_TIPO='P') OR ") + numeroTavolo + QLatin1Char(')'));
}

} // namespace bn::db::schema
