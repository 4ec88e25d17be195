/*
 * Loads this shop's NEGOZI row into program-wide values and reads or writes its closure number.
 * LeggiDatiPuntoVendita picks the row by the configured code, or takes the first one when no code
 * is set, and converts its columns through toBool, toLong and toCurrency. The closure functions
 * find the same row through negozioLocale, which uses the loaded gCodPV and queries the table only
 * while that is empty. They work on the table directly and leave gNumeroChiusura alone.
 */
#include "core/StoreRecord.h"

#include "components/avvisora/clsMSGs.h"
#include "core/CommonHelpers.h"
#include "core/ProgramState.h"
#include "core/SettingsCatalogue.h"
#include "core/Translation.h"
#include "base/RuntimeError.h"
#include "base/VbFormat.h"
#include "db/DbAccess.h"
#include "db/Recordset.h"

#include <cmath>

namespace bn {

QString gCodPV;
QString gRagioneSociale;
QString gIndirizzo;
QString gCitta;
QString gCAP;
QString gNomeCatMer1;
QString gNomeCatMer2;
bool gFidelityGenerale = false;
int32_t gPuntiEuro = 0;
Currency gEuroPunti;
QString gAzCF;
QString gAzPartitaIva;
bool gAzFEAbil = false;
QString gAzCodiceDest;
QString gAzPEC;
QString gAzProvinciaREA;
QString gAzNumeroREA;
Currency gAzCapitaleSoc;
bool gAzSocioUnico = false;
bool gAzLiquidazione = false;
QString gAzRegimeFiscale;
QString gAzSedeIndirizzo;
QString gAzSedeCAP;
QString gAzSedeComune;
QString gAzSedeProvincia;
int32_t gNumeroChiusura = 0;

namespace {

// CBool of a value: numbers by being not 0; texts "True"/"False" (also in
// Italian) or a number; anything else raises error 13.
bool toBool(const QVariant& v) {
    if (v.metaType().id() == QMetaType::Bool) return v.toBool();
    if (v.metaType().id() != QMetaType::QString) {
        bool ok = false;
        const double d = v.toDouble(&ok);
        if (!ok) throw RuntimeError::standard(err::TypeMismatch);
        return d != 0;
    }
    const QString t = v.toString().trimmed();
    if (t.compare(QStringLiteral("True"), Qt::CaseInsensitive) == 0 ||
        t.compare(QStringLiteral("Vero"), Qt::CaseInsensitive) == 0)
        return true;
    if (t.compare(QStringLiteral("False"), Qt::CaseInsensitive) == 0 ||
        t.compare(QStringLiteral("Falso"), Qt::CaseInsensitive) == 0)
        return false;
    // An empty text is an error here, not false, which is why a caller with a possibly empty flag
    // has to test for that first.
    if (t.isEmpty() || !IsNumeric(t)) throw RuntimeError::standard(err::TypeMismatch);
    return CDbl(t) != 0;
}

// Text goes through CLng's own parsing, other types through double. A value with no numeric form
// raises error 13 instead of passing silently as 0.
int32_t toLong(const QVariant& v) {
    if (v.metaType().id() == QMetaType::QString) return CLng(v.toString());
    bool ok = false;
    const double d = v.toDouble(&ok);
    if (!ok) throw RuntimeError::standard(err::TypeMismatch);
    return CLng(d);
}

Currency toCurrency(const QVariant& v) {
    if (v.metaType().id() == QMetaType::QString) return CCur(v.toString());
    return Currency::fromVariant(v);
}

} // namespace

QString CodiceNegozioLocale(db::Connection& conn) {
    const QString code = read(cfg::Config::CodPV);
    // MIN picks the row that the ORDER BY in LeggiDatiPuntoVendita puts first, so both agree on
    // the local row; a change to one rule needs the same change in the other. On an empty table
    // MIN yields Null, hence the null text. A configured code is looked up too, so one that is not
    // in the table also gives null.
    const QVariant found =
        code.isEmpty() ? conn.scalar(QStringLiteral("SELECT MIN(CODPV) FROM NEGOZI"))
                       : conn.scalar(QStringLiteral("SELECT CODPV FROM NEGOZI WHERE CODPV = ?"), {code});
    return found.isNull() ? QString() : found.toString();
}

namespace {
// The row loaded at start-up, or the one it would be.
QString negozioLocale(db::Connection& conn) {
    // Once a row is loaded its code wins over the setting, so a changed Config/CodPV has no effect
    // here until LeggiDatiPuntoVendita runs again.
    return gCodPV.isEmpty() ? CodiceNegozioLocale(conn) : gCodPV;
}
} // namespace

int32_t NumeroChiusuraRegistrato(db::Connection& conn) {
    const QString negozio = negozioLocale(conn);
    // Tests for null, not for empty, because null is how CodiceNegozioLocale reports that there is
    // no row.
    if (negozio.isNull()) return 0;
    const QVariant numero =
        conn.scalar(QStringLiteral("SELECT N_CHIUSURA FROM NEGOZI WHERE CODPV = ?"), {negozio});
    return numero.isNull() ? 0 : toLong(numero);
}

// Takes the row from negozioLocale as NumeroChiusuraRegistrato does, so a number written here is
// the one read back there.
void ScriviNumeroChiusura(db::Connection& conn, int32_t numero) {
    conn.execute(QStringLiteral("UPDATE NEGOZI SET N_CHIUSURA=? WHERE CODPV=?"),
                 {QVariant::fromValue<qlonglong>(numero), negozioLocale(conn)});
}

StoreRecordLoad LeggiDatiPuntoVendita(db::Connection& conn) {
    const QString code = read(cfg::Config::CodPV);
    db::Recordset rs;
    // Without a code the query returns all shops, but the cursor never moves on, so only the first
    // row by CODPV is used.
    const bool opened =
        code.isEmpty()
            ? db::ApriRecordset(rs, QStringLiteral("SELECT * FROM NEGOZI ORDER BY CODPV"), conn,
                                db::cursortype::ForwardOnly, db::locktype::Optimistic)
            : db::ApriRecordset(rs, QStringLiteral("SELECT * FROM NEGOZI WHERE CODPV = ?"), conn,
                                db::cursortype::ForwardOnly, db::locktype::Optimistic, false, {code});
    if (!opened) return StoreRecordLoad::NotOpened;
    if (rs.eof()) {
        // Closed first, so that the recordset is not open during the notice and the shutdown.
        rs.close();
        // The code is shown only when one is configured: with "07" the text reads "... NEGOZI
        // (07). ...".
        const QString notice =
            Traduci(QStringLiteral("Dati del punto vendita non trovati nella tabella NEGOZI")) +
            (code.isEmpty() ? QString() : QStringLiteral(" (") + code + QLatin1Char(')')) +
            QStringLiteral(". ") + Traduci(QStringLiteral("Il programma verrà chiuso."));
        if (gMsg) gMsg->MsgBox(notice, 16, QString(), 0, true);
        TerminaProgramma(1);
        // Should TerminaProgramma come back, this return keeps the code below from reading columns
        // where there is no row.
        return StoreRecordLoad::NoRow;
    }

    const auto text = [&](const char* column) {
        return NzStr(rs.value(QString::fromLatin1(column)), QString());
    };
    // For numbers and flags: Nz replaces a Null before toLong, toCurrency or toBool sees it, while
    // the text columns get "" from the helper above.
    const auto value = [&](const char* column) { return Nz(rs.value(QString::fromLatin1(column))); };

    // Set before any conversion that may raise, so after a failure further down negozioLocale
    // already points to this row.
    gCodPV = text("CODPV");
    gRagioneSociale = text("RAGIONESOCIALE");
    gIndirizzo = text("Indirizzo");
    gCitta = text("CITTA");
    gCAP = text("CAP");
    gNomeCatMer1 = text("NomeCatMer1");
    gNomeCatMer2 = text("NomeCatMer2");
    // Taken as text; a Null flag reads as off rather than stopping start-up.
    const QString fidelity = text("FIDELITYGENERALE");
    // The empty test has to come first, since toBool raises error 13 on an empty text.
    gFidelityGenerale = fidelity.isEmpty() ? false : toBool(fidelity);
    gPuntiEuro = toLong(value("PuntiEuro"));
    gEuroPunti = toCurrency(value("EuroPunti"));
    gAzCF = text("AZ_CF");
    gAzPartitaIva = text("PARTITAIVA");
    gAzFEAbil = toBool(value("AZ_FEABIL"));
    gAzCodiceDest = text("AZ_CODICEDEST");
    gAzPEC = text("AZ_PEC");
    gAzProvinciaREA = text("AZ_PROVINCIAREA");
    gAzNumeroREA = text("AZ_NUMEROREA");
    gAzCapitaleSoc = toCurrency(value("AZ_CAPITALESOC"));
    gAzSocioUnico = toBool(value("AZ_SOCIOUNICO"));
    gAzLiquidazione = toBool(value("AZ_LIQUIDAZIONE"));
    gAzRegimeFiscale = text("AZ_REGIMEFISCALE");
    gAzSedeIndirizzo = text("AZ_SEDEINDIRIZZO");
    gAzSedeCAP = text("AZ_SEDECAP");
    gAzSedeComune = text("AZ_SEDECOMUNE");
    gAzSedeProvincia = text("AZ_SEDEPROVINCIA");
    // Read last, so it is refreshed only when all the conversions above have succeeded.
    gNumeroChiusura = toLong(value("N_CHIUSURA"));
    rs.close();
    return StoreRecordLoad::Loaded;
}

} // namespace bn
