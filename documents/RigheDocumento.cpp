/*
 * Turns database rows into the values the document prints lay out. Document lines become
 * RigaStampa texts, already formatted, so code that needs an amount again, such as tipoRigaStampa,
 * has to parse it with LeggiNumero. The header becomes a RecordDocumento, a map from upper-case
 * column name to raw value, which its accessors convert on request. The two line loaders share
 * their joins and differ in the rows they keep and in the net price. Both let the event loop run
 * after each row, so other handlers can run while the list is still partly filled.
 */
#include "documents/RigheDocumento.h"

#include "core/CommonHelpers.h"
#include "core/ProgramState.h"
#include "core/services/Numeratore.h"
#include "base/RuntimeError.h"
#include "base/VbFormat.h"
#include "db/DbAccess.h"

#include <QCoreApplication>
#include <QStringList>

namespace bn {

namespace {

QString testo(const QVariant& v) { return NzStr(v, QString()); }

} // namespace

bool CaricaRigheDocumento(db::Connection& conn, const QString& codPV, int32_t numVen, RigheStampa& righe) {
    righe.clear();
    db::Recordset rs;
    // The left joins keep rows whose VAT code or variants have no match; their joined columns are
    // then Null and print empty.
    const QString sql = QStringLiteral(
        "SELECT MOVIMENTI_RIGHE.*, SPEC1.SP1_DESCRIZIONE AS DESPEC1, SPEC2.SP2_DESCRIZIONE AS DESPEC2,"
        "IVA.IV_ALIQUOTA AS ALIVA FROM ((MOVIMENTI_RIGHE LEFT JOIN IVA ON IVA.IV_CODICE=MOVIMENTI_RIGHE.RV_CODIVA) "
        "LEFT JOIN SPEC1 ON MOVIMENTI_RIGHE.RV_SPECIF1=SPEC1.SP1_ID) LEFT JOIN SPEC2 ON "
        "MOVIMENTI_RIGHE.RV_SPECIF2=SPEC2.SP2_ID WHERE RV_CODPV=? AND RV_ID=? ORDER BY RV_RIGA;");
    if (!db::ApriRecordset(rs, sql, conn, db::cursortype::ForwardOnly, db::locktype::Optimistic, false,
                           {codPV, numVen}))
        return false;
    while (!rs.eof()) {
        RigaStampa r;
        const QString codice = testo(rs.value(QStringLiteral("RV_CODART")));
        // A comment row is marked by the article code *COMMENTO*, which is shortened to a star for
        // printing.
        r.colonne[RigaStampa::CODART] = codice == QLatin1String("*COMMENTO*") ? QStringLiteral("*") : codice;
        r.colonne[RigaStampa::DESCRIZIONE] = testo(rs.value(QStringLiteral("RV_DESCRIZIONE")));
        r.colonne[RigaStampa::SPEC1] = testo(rs.value(QStringLiteral("DESPEC1")));
        r.colonne[RigaStampa::SPEC2] = testo(rs.value(QStringLiteral("DESPEC2")));
        // Nz turns a Null quantity into 0 before the text is made, so this column shows a zero
        // where the text columns would stay empty.
        r.colonne[RigaStampa::QUANTITA] = NzStr(Nz(rs.value(QStringLiteral("RV_QUANTITA"))), QString());
        r.colonne[RigaStampa::PREZZO] = Format(rs.value(QStringLiteral("RV_PREZZO")), gFormatoValuta);
        r.colonne[RigaStampa::SCONTO] = NzStr(Nz(rs.value(QStringLiteral("RV_SCONTO"))), QString());
        // The test below replaces this value for a discount on the subtotal: with RV_PREZZO 100,
        // RV_TOTSCO 0 and RV_SCONTO 10, the column shows 10 instead of 0.
        r.colonne[RigaStampa::TOTALE] = Format(rs.value(QStringLiteral("RV_TOTSCO")), gFormatoValuta);
        // A discount on the subtotal keeps its amount in RV_SCONTO: it is the
        // line's total, so that the lines add up to the document's.
        if (testo(rs.value(QStringLiteral("RV_TIPO"))) == QLatin1String("S") &&
            rs.number(QStringLiteral("RV_PREZZO")) != 0 && rs.number(QStringLiteral("RV_TOTSCO")) == 0)
            r.colonne[RigaStampa::TOTALE] = Format(rs.number(QStringLiteral("RV_SCONTO")), gFormatoValuta);
        // REPARTO holds the VAT rate taken from the IVA table, and stays empty when the row has no
        // VAT code.
        if (!rs.isNull(QStringLiteral("RV_CODIVA")))
            r.colonne[RigaStampa::REPARTO] = testo(rs.value(QStringLiteral("ALIVA")));
        r.colonne[RigaStampa::TIPO] = testo(rs.value(QStringLiteral("RV_TIPO")));
        r.colonne[RigaStampa::UDM] = testo(rs.value(QStringLiteral("RV_UDM")));
        righe.push_back(r);
        rs.moveNext();
        // Keeps the windows responsive on long documents. A handler that loaded into the same list
        // at this point would mix the rows of two documents.
        QCoreApplication::processEvents();
    }
    rs.close();
    return true;
}

bool CaricaRigheDDT(db::Connection& conn, const QString& codPV, int32_t numVen, bool cliente, RigheStampa& righe) {
    righe.clear();
    db::Recordset rs;
    // The test on RV_TIPO also drops rows where it is Null, since SQL does not count a comparison
    // with Null as true.
    const QString sql = QStringLiteral(
        "SELECT MOVIMENTI_RIGHE.*, SPEC1.SP1_DESCRIZIONE AS DESPEC1, SPEC2.SP2_DESCRIZIONE AS DESPEC2,"
        "IVA.IV_ALIQUOTA AS ALIVA FROM ((MOVIMENTI_RIGHE LEFT JOIN IVA ON IVA.IV_CODICE=MOVIMENTI_RIGHE.RV_CODIVA) "
        "LEFT JOIN SPEC1 ON MOVIMENTI_RIGHE.RV_SPECIF1=SPEC1.SP1_ID) LEFT JOIN SPEC2 ON "
        "MOVIMENTI_RIGHE.RV_SPECIF2=SPEC2.SP2_ID WHERE RV_TIPO<>'S' AND RV_CODPV=? AND RV_ID=? ORDER BY RV_RIGA;");
    if (!db::ApriRecordset(rs, sql, conn, db::cursortype::ForwardOnly, db::locktype::Optimistic, false,
                           {codPV, numVen}))
        return false;
    while (!rs.eof()) {
        RigaStampa r;
        // The code is kept as stored, so a comment row still carries *COMMENTO* here, unlike in
        // CaricaRigheDocumento.
        r.colonne[RigaStampa::CODART] = testo(rs.value(QStringLiteral("RV_CODART")));
        r.colonne[RigaStampa::DESCRIZIONE] = testo(rs.value(QStringLiteral("RV_DESCRIZIONE")));
        r.colonne[RigaStampa::SPEC1] = testo(rs.value(QStringLiteral("DESPEC1")));
        r.colonne[RigaStampa::SPEC2] = testo(rs.value(QStringLiteral("DESPEC2")));
        r.colonne[RigaStampa::QUANTITA] = NzStr(Nz(rs.value(QStringLiteral("RV_QUANTITA"))), QString());
        r.colonne[RigaStampa::PREZZO] = Format(rs.value(QStringLiteral("RV_PREZZO")), gFormatoValuta);
        r.colonne[RigaStampa::SCONTO] = NzStr(Nz(rs.value(QStringLiteral("RV_SCONTO"))), QString());
        r.colonne[RigaStampa::TOTALE] = Format(rs.value(QStringLiteral("RV_TOTSCO")), gFormatoValuta);
        r.colonne[RigaStampa::REPARTO] = testo(rs.value(QStringLiteral("ALIVA")));
        r.colonne[RigaStampa::TIPO] = testo(rs.value(QStringLiteral("RV_TIPO")));
        r.colonne[RigaStampa::UDM] = testo(rs.value(QStringLiteral("RV_UDM")));
        // A row without price or rate prints an empty net price.
        const QVariant prezzo = rs.value(QStringLiteral("RV_PREZZO"));
        const QVariant aliquota = rs.value(QStringLiteral("ALIVA"));
        // For a customer the VAT is taken out of the price: 122 at a rate of 22 gives 122 / 1.22 =
        // 100. For other counterparts the price is passed on unchanged.
        if (!cliente)
            r.colonne[RigaStampa::PREZZOIMPON] = Format(prezzo, gFormatoValuta);
        else if (!prezzo.isNull() && !aliquota.isNull())
            r.colonne[RigaStampa::PREZZOIMPON] =
                Format(rs.number(QStringLiteral("RV_PREZZO")) / (1 + rs.number(QStringLiteral("ALIVA")) / 100),
                       gFormatoValuta);
        righe.push_back(r);
        rs.moveNext();
        QCoreApplication::processEvents();
    }
    rs.close();
    return true;
}

// An "S" row whose amount reads as zero falls through to Descrizione, like a row of unknown kind.
// The caller chooses the column in which the amount is looked for.
TipoRigaStampa tipoRigaStampa(const RigaStampa& r, int colonnaImporto) {
    const QString& tipo = r.S(RigaStampa::TIPO);
    if (tipo == QLatin1String("A")) return TipoRigaStampa::Articolo;
    if (tipo == QLatin1String("S") && LeggiNumero(r.S(colonnaImporto)) != 0) return TipoRigaStampa::ScontoSubtotale;
    return TipoRigaStampa::Descrizione;
}

// Names and values are paired by position, up to the end of the shorter list. Upper-casing here
// matches the upper-casing in valore, so lookups ignore case.
void RecordDocumento::leggi(const QStringList& nomi, const QVariantList& valori) {
    m_valori.clear();
    for (int i = 0; i < nomi.size() && i < valori.size(); ++i) {
        const QString nome = nomi[i].toUpper();
        // A joined table's column of the same name does not hide the first.
        if (!m_valori.contains(nome)) m_valori.insert(nome, valori[i]);
    }
}

QString RecordDocumento::testo(const QString& colonna) const { return NzStr(valore(colonna), QString()); }

// A column the record does not have gives a null QVariant, so it reads as 0 just like a stored
// Null.
double RecordDocumento::numero(const QString& colonna) const {
    const QVariant v = valore(colonna);
    return v.isNull() ? 0.0 : Nz(v).toDouble();
}

// Both 1 and -1 count as set. Null, a missing column and text that is not a number count as not
// set.
bool RecordDocumento::flag(const QString& colonna) const {
    const QVariant v = valore(colonna);
    return !v.isNull() && v.toDouble() != 0;
}

QString RecordDocumento::numeroDocumento() const {
    const QVariant numero = valore(QStringLiteral("TV_NUMDOC"));
    const QVariant data = valore(QStringLiteral("TV_DATDOC"));
    // Both values are tested before any formatting, so a header without a number or date stops the
    // print text here instead of giving a made-up number.
    if (numero.isNull() || data.isNull()) throw RuntimeError(94, QStringLiteral("Utilizzo non valido di Null"));
    QString testoNumero = FormattaNumeroDocumento(static_cast<int32_t>(LeggiNumero(NzStr(numero, QString()))),
                                                  data.toDateTime());
    const QString serie = testo(QStringLiteral("TV_LETDOC"));
    // With series "A", a number formatted as "12" becomes "12/A".
    if (!serie.isEmpty()) testoNumero += QLatin1Char('/') + serie;
    return testoNumero;
}

bool LeggiRecordDocumento(db::Connection& conn, const QString& sql, const QVariantList& params,
                          RecordDocumento& record) {
    db::Recordset rs;
    if (!db::ApriRecordset(rs, sql, conn, db::cursortype::ForwardOnly, db::locktype::Optimistic, false, params))
        return false;
    // Emptied only once the query has opened: after a failed open the record still holds what it
    // held before, so callers must look at the result first and at trovato() second.
    record.svuota();
    if (!rs.eof()) {
        QStringList nomi;
        QVariantList valori;
        // Values are collected by position because a join can return the same column name twice;
        // leggi then keeps the first.
        for (int i = 0; i < rs.fieldCount(); ++i) {
            nomi << rs.fieldName(i);
            valori << rs.value(i);
        }
        record.leggi(nomi, valori);
    }
    rs.close();
    return true;
}

} // namespace bn
