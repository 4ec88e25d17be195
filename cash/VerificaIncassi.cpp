/*
 * Brings one store's documents and cash rows back into agreement. esegui first asks amministratore
 * whether the operator may do this; then, inside one transaction, it rewrites document totals from
 * their VAT slots, reads the documents whose cash rows sum to another figure and inserts one
 * balancing row for each. The totals must be corrected before the comparison, because the expected
 * takings are computed from them. Both steps are limited to the store in gCodPV, and a
 * RuntimeError on the way ends in a message and a count of zero.
 */
#include "cash/VerificaIncassi.h"

#include "base/Currency.h"
#include "base/Globals.h"
#include "base/RuntimeError.h"
#include "components/avvisora/clsMSGs.h"
#include "core/CommonHelpers.h"
#include "core/ProgramState.h"
#include "core/StoreRecord.h"
#include "db/Connection.h"
#include "db/Recordset.h"
#include "shell/AreaRights.h"

#include <QDateTime>
#include <vector>

namespace bn {

namespace {

// Sums and comparisons on amounts rounded to four decimals: the embedded
// engine keeps them as binary fractions, and an unrounded comparison would
// write balancing rows of a billionth.
const QString kTotaleIva = QStringLiteral(
    "ROUND(TV_TOTAL0+TV_TOTAL1+TV_TOTAL2+TV_TOTAL3+TV_TOTAL4+TV_TOTAL5+TV_TOTAL6+TV_TOTAL7, 4)");

// What a document's cash rows add up to: its total, less the VAT a
// split-payment customer does not pay (the buyer pays it to the State), on
// a document whose total holds it (its VAT summary's sum).
const QString kIncassato = QStringLiteral(
    "ROUND(TV_TOTALEDOCUMENTO-CASE WHEN TV_ESIGIVA='S' AND ROUND(TV_TOTALEDOCUMENTO, 4)=ROUND(%1, 4) THEN %2 "
    "ELSE 0 END, 4)")
                                  .arg(QStringLiteral("COALESCE(TV_TOTAL0,0)+COALESCE(TV_TOTAL1,0)+COALESCE(TV_TOTAL2,0)+"
                                                      "COALESCE(TV_TOTAL3,0)+COALESCE(TV_TOTAL4,0)+COALESCE(TV_TOTAL5,0)+"
                                                      "COALESCE(TV_TOTAL6,0)+COALESCE(TV_TOTAL7,0)"),
                                       QStringLiteral("COALESCE(TV_TOTIVA0,0)+COALESCE(TV_TOTIVA1,0)+COALESCE(TV_TOTIVA2,0)+"
                                                      "COALESCE(TV_TOTIVA3,0)+COALESCE(TV_TOTIVA4,0)+COALESCE(TV_TOTIVA5,0)+"
                                                      "COALESCE(TV_TOTIVA6,0)+COALESCE(TV_TOTIVA7,0)"));

// One document to balance: importo is the expected takings less what the cash rows hold, so it is
// negative when too much was recorded.
struct Differenza {
    QVariant id;
    QVariant numero;
    QDateTime data;
    Currency importo;
};

} // namespace

bool VerificaIncassi::amministratore() {
    // The rights may have changed since the login: ask the table again.
    if (!gOpAdmin) return false;
    // The stored right decides, not the flag held since the login; a null answer counts as no
    // right.
    const QVariant admin = m_conn.scalar(
        QStringLiteral("SELECT OP_ADMIN FROM OPERATORI WHERE OP_USERNAME=?"), {gOperatore});
    return !admin.isNull() && admin.toInt() != 0;
}

// An example: a total of 122.00 holding 22.00 of split-payment VAT should have 100.00 in cash, so
// rows worth 80.00 give one new row of 20.00. The next run then finds no difference on that
// document.
VerificaIncassi::Esito VerificaIncassi::esegui(int& righeAggiunte) {
    righeAggiunte = 0;
    MostraOccupato();
    try {
        if (!amministratore()) {
            NascondiOccupato();
            if (gMsg) gMsg->MsgBox(testoAreaNonAbilitata(), 8);
            return Esito::NonAbilitato;
        }
        db::Transaction tx(m_conn);
        // Every slot counts: a document using slots 4 to 7 keeps their amounts.
        m_conn.execute(QStringLiteral("UPDATE MOVIMENTI_TESTATE SET TV_TOTALEDOCUMENTO=%1 WHERE TV_CODPV=? AND "
                                      "ROUND(TV_TOTALEDOCUMENTO, 4)<>%1")
                           .arg(kTotaleIva),
                       {gCodPV});

        // The differences are collected first and the recordset goes out of scope before the
        // inserts, so CASSA does not change under an open cursor.
        std::vector<Differenza> differenze;
        {
            db::Recordset rs;
            // The inner join leaves out documents with no cash row at all; HAVING keeps the sums
            // that differ.
            rs.open(QStringLiteral(
                        "SELECT ROUND(SUM(ROUND(CA_IMPORTO, 4)), 4) AS CA_TOTALEDOC, %1 AS INCASSATO, TV_ID, "
                        "TV_DATDOC, TV_NUMDOC FROM CASSA INNER JOIN MOVIMENTI_TESTATE ON "
                        "MOVIMENTI_TESTATE.TV_CODPV=CASSA.CA_CODPV AND MOVIMENTI_TESTATE.TV_ID=CASSA.CA_ID_VEN "
                        "WHERE CA_CODPV=? GROUP BY CA_ID_VEN, %1, TV_ID, TV_DATDOC, TV_NUMDOC "
                        "HAVING ROUND(SUM(ROUND(CA_IMPORTO, 4)), 4)<>%1 ORDER BY TV_ID")
                        .arg(kIncassato),
                    m_conn, db::cursortype::ForwardOnly, db::locktype::ReadOnly, {gCodPV});
            for (; !rs.eof(); rs.moveNext()) {
                // The balancing row carries the document's day at midnight; without a valid date
                // it gets a null one.
                const QDateTime data = rs.dateTime(QStringLiteral("TV_DATDOC"));
                differenze.push_back({rs.value(QStringLiteral("TV_ID")), rs.value(QStringLiteral("TV_NUMDOC")),
                                      data.isValid() ? QDateTime(data.date(), QTime(0, 0)) : QDateTime(),
                                      rs.currency(QStringLiteral("INCASSATO")) -
                                          rs.currency(QStringLiteral("CA_TOTALEDOC"))});
            }
        }
        for (const Differenza& d : differenze) {
            const QString documento =
                QStringLiteral("Scontrino ") + QString::number(d.numero.isNull() ? 0 : d.numero.toLongLong());
            m_conn.execute(QStringLiteral("INSERT INTO CASSA (CA_CODPV, CA_TIPO, CA_TOTALE, CA_DOCUM, CA_DATA, "
                                          "CA_IMPORTO, CA_SCADENZA, CA_PAGATO, CA_U_MOD, CA_ID_VEN) "
                                          "VALUES (?, 'V', 0, ?, ?, ?, ?, ?, ?, ?)"),
                           {gCodPV, documento, d.data, QVariant::fromValue(d.importo), d.data, true, d.data, d.id});
            ++righeAggiunte;
        }
        tx.commit();
        NascondiOccupato();
        return Esito::Fatta;
    } catch (const RuntimeError& e) {
        m_conn.clearErrors();
        // Leaving the try block has already destroyed tx without a commit, so the rows counted so
        // far must not be reported.
        righeAggiunte = 0;
        NascondiOccupato();
        MostraErrore(e, QStringLiteral("cmdVerifica_Click"));
        return Esito::Errore;
    }
}

} // namespace bn
