/*
 * Turns a stored invoice or tax receipt into a byte stream for a serial receipt printer and sends
 * it through the port. CaricaRigheSeriale reads the document rows into display texts, CopiaSeriale
 * lays them out page by page into one buffer, and InviaCopieSeriali sends that buffer once per
 * copy. The layout helpers share a Pagina, which collects text and printer commands in print
 * order. Column widths and style changes depend on that order, so a line and the mode set before
 * it belong together.
 */
#include "documents/StampaSeriale.h"

#include "documents/TestoRegistratore.h"

#include "core/CommonHelpers.h"
#include "core/ProgramState.h"
#include "core/StoreRecord.h"
#include "base/Cp1252.h"
#include "base/VbFormat.h"
#include "db/DbAccess.h"
#include "register/SerialControl.h"

#include <QCoreApplication>

#include <cmath>

namespace bn {

using testoreg::pad;
using testoreg::rpad;

// The two values fill the question marks in order, shop code first and then sale number. The left
// joins keep a row whose department or variant is not found, with those columns null. The
// condition on RV_TIPO also drops rows whose type is null, because in SQL a comparison with null
// is not true.
bool CaricaRigheSeriale(db::Connection& conn, const QString& codPV, int32_t numVen, bool perReparto,
                        RigheStampa& righe) {
    righe.clear();
    db::Recordset rs;
    const QString sql =
        QStringLiteral("SELECT MOVIMENTI_RIGHE.*, SPEC1.SP1_DESCRIZIONE AS DESPEC1, SPEC2.SP2_DESCRIZIONE AS DESPEC2,"
                       "RDC_REPARTI.RP_ALIVA AS ALIVA FROM ((MOVIMENTI_RIGHE LEFT JOIN RDC_REPARTI ON "
                       "RDC_REPARTI.RP_ID=MOVIMENTI_RIGHE.RV_REPARTO) LEFT JOIN SPEC1 ON "
                       "MOVIMENTI_RIGHE.RV_SPECIF1=SPEC1.SP1_ID) LEFT JOIN SPEC2 ON "
                       "MOVIMENTI_RIGHE.RV_SPECIF2=SPEC2.SP2_ID WHERE RV_TIPO<>'S' AND RV_CODPV=? AND RV_ID=? "
                       "ORDER BY ") +
        // Rows without a department first, on both engines.
        (perReparto ? QStringLiteral("CASE WHEN RV_REPARTO IS NULL THEN 0 ELSE 1 END, RV_REPARTO,") : QString()) +
        QStringLiteral("RV_RIGA;");
    if (!db::ApriRecordset(rs, sql, conn, db::cursortype::ForwardOnly, db::locktype::Optimistic, false,
                           {codPV, numVen}))
        return false;
    while (!rs.eof()) {
        RigaStampa r;
        const auto t = [&](const char* c) { return NzStr(rs.value(QLatin1String(c)), QString()); };
        r.colonne[RigaStampa::CODART] = t("RV_CODART");
        r.colonne[RigaStampa::DESCRIZIONE] = t("RV_DESCRIZIONE");
        r.colonne[RigaStampa::SPEC1] = t("DESPEC1");
        r.colonne[RigaStampa::SPEC2] = t("DESPEC2");
        r.colonne[RigaStampa::QUANTITA] = NzStr(Nz(rs.value(QStringLiteral("RV_QUANTITA"))), QString());
        r.colonne[RigaStampa::PREZZO] = Format(rs.value(QStringLiteral("RV_PREZZO")), gFormatoValuta);
        r.colonne[RigaStampa::SCONTO] = NzStr(Nz(rs.value(QStringLiteral("RV_SCONTO"))), QString());
        r.colonne[RigaStampa::TOTALE] = Format(rs.value(QStringLiteral("RV_TOTSCO")), gFormatoValuta);
        // The REPARTO column receives the VAT rate of the department, not the department number;
        // the invoice layout prints it under "IV".
        r.colonne[RigaStampa::REPARTO] = t("ALIVA");
        r.colonne[RigaStampa::TIPO] = t("RV_TIPO");
        righe.push_back(r);
        rs.moveNext();
        // Window events are handled after each row, so other handlers can run while the recordset
        // is still open and `righe` is half filled.
        QCoreApplication::processEvents();
    }
    rs.close();
    return true;
}

namespace {

const QByteArray kFineRiga("\r\n");

// ESC ! n: 8 emphasised, 2 the printer's second mode.
QByteArray stile(bool enfasi, bool secondo) {
    // The two flags add up: both set give 10, neither gives 0. The command sets the whole mode at
    // once, so each call replaces the previous style and needs no separate switch-off.
    QByteArray b("\x1b!");
    b += static_cast<char>((enfasi ? 8 : 0) + (secondo ? 2 : 0));
    return b;
}

// Collects the bytes of a whole copy, all its pages included. Text goes through Cp1252 and gets a
// line end, while commands are added to `out` directly, so they take effect from the next line
// without using one.
class Pagina {
public:
    QByteArray out;
    void riga(const QString& testo) { out += toCp1252(testo) + kFineRiga; }
    void vuote(int n) {
        for (int i = 0; i < n; ++i)
            out += kFineRiga;
    }
};

void testata(db::Connection& conn, DocumentoSeriale tipo, const RecordDocumento& d, Pagina& p) {
    RecordDocumento negozio;
    // The header comes from the shop in gCodPV and is read again for each page. When that record
    // cannot be read the page goes on without any header, the customer and the column captions
    // included.
    if (!LeggiRecordDocumento(conn, QStringLiteral("SELECT * FROM NEGOZI WHERE CODPV=?"), {gCodPV}, negozio) ||
        !negozio.trovato())
        return;
    const auto n = [&](const char* c) { return negozio.testo(QLatin1String(c)); };
    const auto t = [&](const char* c) { return d.testo(QLatin1String(c)); };
    p.vuote(3);
    p.out += stile(true, true);
    p.riga(QLatin1Char(' ') + n("RAGIONESOCIALE"));
    p.out += stile(false, true);
    p.riga(QLatin1Char(' ') + (n("Indirizzo") + QLatin1Char(' ') + n("CAP") + QLatin1Char(' ') + n("CITTA")).trimmed());
    QString telefoni = n("Telefono").trimmed().isEmpty()
                           ? QStringLiteral("  ")
                           : QStringLiteral(" tel. ") + n("Telefono").trimmed() + QStringLiteral("  ");
    if (!n("FAX").trimmed().isEmpty()) telefoni += QStringLiteral("fax ") + n("FAX").trimmed();
    p.riga(telefoni);
    p.riga(QStringLiteral(" P.IVA: ") + n("PARTITAIVA"));
    p.vuote(1);
    if (tipo == DocumentoSeriale::Fattura)
        p.riga(QStringLiteral("Fattura n. ") + t("TV_NUMDOC") + QStringLiteral(" del ") + t("TV_DATDOC"));
    else
        p.riga(QStringLiteral("Ricevuta emessa il ") + t("TV_DATDOC") + QStringLiteral(" (rif. ") + t("TV_NUMDOC") +
               QLatin1Char(')'));
    p.vuote(1);
    p.riga(QLatin1Char(' ') + t("TV_COGNOME") + QLatin1Char(' ') + t("TV_NOME"));
    // With a tax code the text already ends in CR LF and riga adds another, so an empty line
    // follows it. Without one a line holding a single space is printed.
    QString codice = QStringLiteral(" ");
    if (!t("TV_CF_PIVA").trimmed().isEmpty())
        codice += QStringLiteral("C.F./P.IVA: ") + t("TV_CF_PIVA").trimmed() + QString::fromLatin1(kFineRiga);
    p.riga(codice);
    p.riga(tipo == DocumentoSeriale::Fattura ? QStringLiteral("descrizione  q.ta   prezzo sc%   totale IV")
                                             : QStringLiteral("descrizione     q.ta   prezzo sc%   totale"));
    p.riga(QString(42, QLatin1Char('-')));
}

QString rigaArticolo(DocumentoSeriale tipo, const RigaStampa& r) {
    const QString descrizione = (r.S(RigaStampa::DESCRIZIONE) + QLatin1Char(' ') + r.S(RigaStampa::SPEC1) +
                                 QLatin1Char(' ') + r.S(RigaStampa::SPEC2))
                                    .trimmed();
    // The figures take 5 + 9 + 4 + 9 = 27 columns. A receipt adds a 15-column description and
    // reaches 42; an invoice has 12 for the description, then a space and the VAT rate, so two
    // digits of rate also reach 42.
    const QString cifre = rpad(r.S(RigaStampa::QUANTITA), 5) + rpad(r.S(RigaStampa::PREZZO), 9) +
                          rpad(r.S(RigaStampa::SCONTO), 4) + rpad(r.S(RigaStampa::TOTALE), 9);
    if (tipo == DocumentoSeriale::Ricevuta) return pad(descrizione, 15) + cifre;
    return pad(descrizione, 12) + cifre + QLatin1Char(' ') + r.S(RigaStampa::REPARTO);
}

// In the default rounding mode halves go to the even neighbour: 16.5 becomes 16 and 17.5 becomes
// 18.
int arrotonda(double x) { return static_cast<int>(std::nearbyint(x)); }

} // namespace

QByteArray CopiaSeriale(db::Connection& conn, DocumentoSeriale tipo, const RecordDocumento& d,
                        const RigheStampa& righe, double altezza, bool taglia) {
    const bool fattura = tipo == DocumentoSeriale::Fattura;
    const int n = static_cast<int>(righe.size());
    const QString totale = Format(d.valore(QStringLiteral("TV_TOTALEDOCUMENTO")), gFormatoValuta);
    Pagina p;
    // A height that holds no row (a box left empty, a typing slip) would
    // print no row at all; the shipped height takes its place.
    if (altezza < 1) altezza = kAltezzaPredefinita;
    // A document with nothing to list prints no page.
    for (int corrente = 1; corrente <= n;) {
        testata(conn, tipo, d, p);
        int stampate = 0;
        // A fractional height counts only whole rows, so 16.5 holds 16. The height is at least 1
        // here, so each page takes at least one row; the outer loop needs that to end.
        while (stampate + 1 <= altezza && corrente + stampate <= n) {
            p.riga(rigaArticolo(tipo, righe[static_cast<size_t>(corrente - 1 + stampate)]));
            ++stampate;
        }
        // `corrente` is the one-based number of the next row to print. With 40 rows and a height
        // of 16 it goes 1, 17, 33, 41, and 41 being past the last row marks the third page as the
        // last.
        corrente += stampate;
        // Short pages are filled with empty lines so that the tail starts at the same place. With
        // a height of 16 and 3 rows an invoice gets 11 of them (up to 14) and a receipt 13 (up to
        // 16).
        const int riempimento = arrotonda(fattura ? altezza - 2 : altezza);
        for (int j = stampate + 1; j <= riempimento; ++j)
            p.vuote(1);
        p.riga(QString(42, QLatin1Char('-')));
        p.out += stile(true, false);
        const bool ultima = corrente > n;
        if (fattura) {
            if (ultima) {
                p.riga(QStringLiteral("IVA% IMPONIB.  IMPOSTA    TOTALE") + rpad(totale, 10));
                // Two lines are printed whatever the amounts, matching the two empty lines of a
                // page that continues, so the tail keeps its length. A total of 122 with 22 of tax
                // shows a base of 100; a total not above zero leaves out rate and base.
                for (int k = 0; k < 2; ++k) {
                    const QString s = QString::number(k);
                    const double tot = d.numero(QStringLiteral("TV_TOTAL") + s);
                    const double iva = d.numero(QStringLiteral("TV_TOTIVA") + s);
                    QString l;
                    if (tot > 0)
                        l = rpad(CStr(d.numero(QStringLiteral("TV_ALIVA") + s)), 4) +
                            rpad(Format(tot - iva, gFormatoValuta), 9);
                    p.riga(l + rpad(Format(iva, gFormatoValuta), 9));
                }
            } else {
                p.riga(QString(26, QLatin1Char(' ')) + QStringLiteral("CONTINUA ------>"));
                p.vuote(2);
            }
            p.vuote(3);
            p.out += stile(false, false);
        } else {
            p.riga(QString(26, QLatin1Char(' ')) +
                   (ultima ? QStringLiteral("TOTALE") + rpad(totale, 10) : QStringLiteral("CONTINUA ------>")));
            p.out += stile(false, false);
            p.vuote(4);
        }
    }
    // This form of the ESC/POS cut takes one more byte as its feed amount, and the CR of the line
    // end added next serves as that byte. Nothing may come between the two.
    if (taglia) p.out += QByteArray("\x1dVA");
    p.vuote(1);
    return p.out;
}

QByteArray FineStampaSeriale() { return QByteArray("\x1d\xf8"); }

void InviaCopieSeriali(SerialControl& porta, int16_t commPort, QString& settings, const QByteArray& copia,
                       int32_t copie) {
    // The default is written back into the caller's `settings`. Opening stays outside the try
    // block, so the handler closes the port only after it was opened. With `copie` at zero or
    // below only the end of job is sent.
    if (settings.isEmpty()) settings = QStringLiteral("19200,n,8,1");
    porta.setCommPort(commPort);
    porta.setSettings(settings);
    porta.setHandshaking(SerialControl::RtsCts);
    porta.setPortOpen(true);
    try {
        for (int32_t i = 0; i < copie; ++i)
            porta.Output(copia);
        porta.Output(FineStampaSeriale());
    } catch (...) {
        porta.setPortOpen(false);
        throw;
    }
    porta.setPortOpen(false);
}

} // namespace bn
