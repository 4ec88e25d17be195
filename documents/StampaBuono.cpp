/*
 * Produces the voucher for returned goods in two forms: fields for a report layout and text lines
 * for the receipt printer. CaricaRigheBuono loads one side of the exchange at a time, returned or
 * bought, according to the sign of the quantity. CampiBuono feeds both lists to the report body
 * one line per call, keeping its place in faseCorpo and rigaCorrente and adding up the totals as
 * it goes. The foot reads those totals, so it is right only after the body has finished.
 * TestoBuonoRegistratore lays out the same lists as fixed-width text, with totals given by the
 * caller.
 */
#include "documents/StampaBuono.h"

#include "documents/TestoRegistratore.h"

#include "core/CommonHelpers.h"
#include "core/ProgramState.h"
#include "core/Translation.h"
#include "core/services/AttributiArticolo.h"
#include "base/VbFormat.h"
#include "db/DbAccess.h"
#include "register/RegisterConfig.h"

#include <QCoreApplication>

#include <cmath>

namespace bn {

namespace {

QString soldi(double x) { return Format(x, gFormatoValuta); }
QString soldi(Currency x) { return Format(x, gFormatoValuta); }

} // namespace

bool CaricaRigheBuono(db::Connection& conn, const QString& codPV, int32_t numVen, bool resi, RigheStampa& righe,
                      Currency& totale) {
    // Both results are reset before the query, so a failed open leaves an empty list and a zero
    // total.
    righe.clear();
    totale = Currency();
    db::Recordset rs;
    // Subtotal rows are left out, and a row with quantity 0 belongs to neither side. The rate
    // comes from the row's department in RDC_REPARTI, not from its VAT code as in the other
    // documents.
    const QString sql =
        QStringLiteral("SELECT MOVIMENTI_RIGHE.*, SPEC1.SP1_DESCRIZIONE AS DESPEC1, SPEC2.SP2_DESCRIZIONE AS DESPEC2,"
                       "RDC_REPARTI.RP_ALIVA AS ALIVA FROM ((MOVIMENTI_RIGHE LEFT JOIN RDC_REPARTI ON "
                       "RDC_REPARTI.RP_ID=MOVIMENTI_RIGHE.RV_REPARTO) LEFT JOIN SPEC1 ON "
                       "MOVIMENTI_RIGHE.RV_SPECIF1=SPEC1.SP1_ID) LEFT JOIN SPEC2 ON "
                       "MOVIMENTI_RIGHE.RV_SPECIF2=SPEC2.SP2_ID WHERE RV_TIPO<>'S' AND RV_QUANTITA") +
        (resi ? QStringLiteral("<0") : QStringLiteral(">0")) +
        QStringLiteral(" AND RV_CODPV=? AND RV_ID=? ORDER BY RV_RIGA;");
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
        const double quantita = rs.number(QStringLiteral("RV_QUANTITA"));
        // Returned goods are stored with a negative quantity and printed as positive: -2 prints as
        // 2. The row's total keeps its stored sign.
        r.colonne[RigaStampa::QUANTITA] = CStr(resi ? -quantita : quantita);
        r.colonne[RigaStampa::PREZZO] = Format(rs.value(QStringLiteral("RV_PREZZO")), gFormatoValuta);
        r.colonne[RigaStampa::SCONTO] = NzStr(Nz(rs.value(QStringLiteral("RV_SCONTO"))), QString());
        r.colonne[RigaStampa::TOTALE] = Format(rs.value(QStringLiteral("RV_TOTSCO")), gFormatoValuta);
        r.colonne[RigaStampa::REPARTO] = t("ALIVA");
        // Added from the database value and not from the formatted text, so the print format
        // cannot round the sum.
        totale += rs.currency(QStringLiteral("RV_TOTSCO"));
        righe.push_back(r);
        rs.moveNext();
        QCoreApplication::processEvents();
    }
    rs.close();
    return true;
}

// The document number is padded to nine digits after the prefix, so 1234 becomes 000001234, and
// the whole goes through AggiungiCheckEan. A Null number counts as 0.
QString CodiceBuono(const RecordDocumento& record) {
    return AggiungiCheckEan(gPrefissoBuoniReso +
                            Format(static_cast<int64_t>(record.numero(QStringLiteral("TV_NUMDOC"))),
                                   QStringLiteral("000000000")));
}

// Has to run before the body is produced again: otherwise rigaCorpo would still be in its last
// phase and print just the closing total, with the old sums. The header record and the two lists
// are left as they are.
void CampiBuono::azzera() {
    faseCorpo = 0;
    rigaCorrente = 1;
    totaleReso = Currency();
    totaleAcquistato = Currency();
}

// Sets the company's fields first, then those of the sale. The connection is dereferenced at once,
// so conn must be set beforehand. Number and date go out under two names each, and a layout can
// use either pair.
void CampiBuono::inizio(vistora::Head& head) {
    CampiAzienda(*conn, imposta, &head);
    const auto t = [&](const char* c) { return record.testo(QLatin1String(c)); };
    const auto campo = [&](const QString& v, const char* nome) { imposta(v, QLatin1String(nome), &head); };
    campo(t("TV_NUMDOC"), "NUMERO");
    campo(t("TV_DATDOC"), "DATA");
    campo((t("TV_COGNOME") + QLatin1Char(' ') + t("TV_NOME")).trimmed(), "RAGSOC");
    campo(t("TV_INDIRIZZO"), "INDIRIZZO");
    campo(t("TV_CAP"), "CAP");
    campo(t("TV_CITTA"), "CITTA");
    campo(t("TV_PROVINCIA"), "PROVINCIA");
    campo(t("TV_NAZIONE"), "NAZIONE");
    campo(t("TV_CF_PIVA"), "PARTIVA");
    campo(t("TV_NUMDOC"), "NUMBUONO");
    campo(t("TV_DATDOC"), "DATBUONO");
}

// Values are matched to field names by position. QStringList::value gives an empty text past the
// end, so a short or empty list blanks the remaining fields instead of skipping them.
void CampiBuono::riga(vistora::Body& body, const QStringList& valori) {
    static const char* const nomi[] = {"CODART", "DESART", "QUAART", "PREARTIVATO", "SCONTO", "TOTRIGIVATO", "CODIVA"};
    for (int i = 0; i < 7; ++i)
        imposta(valori.value(i), QLatin1String(nomi[i]), &body);
}

namespace {

// The order must match the names in CampiBuono::riga; the VAT rate held in REPARTO therefore ends
// up in CODIVA. The trim removes the joining spaces when the variants are empty.
QStringList valoriRiga(const RigaStampa& r) {
    return {r.S(RigaStampa::CODART),
            (r.S(RigaStampa::DESCRIZIONE) + QLatin1Char(' ') + r.S(RigaStampa::SPEC1) + QLatin1Char(' ') +
             r.S(RigaStampa::SPEC2))
                .trimmed(),
            r.S(RigaStampa::QUANTITA),
            r.S(RigaStampa::PREZZO),
            r.S(RigaStampa::SCONTO),
            r.S(RigaStampa::TOTALE),
            r.S(RigaStampa::REPARTO)};
}

// Reads the formatted amount back, so the report's totals are sums of the figures as printed.
Currency importo(const QString& testo) { return Currency::fromDouble(LeggiNumero(testo)); }

} // namespace

// Each call prints exactly one body line and sets the phase for the next. Two returned rows and
// one bought row take eight calls: two rows, their total, a blank line, the heading, the column
// titles, one row and the final total. With both lists empty five lines remain.
void CampiBuono::rigaCorpo(vistora::Body& body, bool& nessunaAltraRiga) {
    // A voucher without returned rows goes straight to their total.
    if (faseCorpo == 0 && rigaCorrente > static_cast<int32_t>(resi.size())) faseCorpo = 1;
    switch (faseCorpo) {
    case 0: {
        const RigaStampa& r = resi[static_cast<size_t>(rigaCorrente - 1)];
        riga(body, valoriRiga(r));
        totaleReso += importo(r.S(RigaStampa::TOTALE));
        // The phase changes as soon as the last returned row is out, so the next call prints the
        // total.
        if (++rigaCorrente > static_cast<int32_t>(resi.size())) faseCorpo = 1;
        return;
    }
    case 1:
        riga(body, {QString(), QString(), QString(), QString(), QStringLiteral("Totale"), soldi(totaleReso)});
        faseCorpo = 2;
        return;
    case 2:
        riga(body, {});
        faseCorpo = 3;
        return;
    case 3:
        riga(body, {QString(), QStringLiteral("Merce acquistata")});
        faseCorpo = 4;
        return;
    case 4:
        riga(body, {QStringLiteral("codice"), QStringLiteral("descrizione articolo"), QStringLiteral("q.tà"),
                    QStringLiteral("prezzo"), QStringLiteral("sc.%"), QStringLiteral("totale"),
                    QStringLiteral("c.i.")});
        // The same index now walks the second list, so it has to start from 1 again.
        rigaCorrente = 1;
        faseCorpo = 5;
        return;
    case 5:
        if (rigaCorrente <= static_cast<int32_t>(acquistati.size())) {
            const RigaStampa& r = acquistati[static_cast<size_t>(rigaCorrente - 1)];
            riga(body, valoriRiga(r));
            totaleAcquistato += importo(r.S(RigaStampa::TOTALE));
            if (++rigaCorrente > static_cast<int32_t>(acquistati.size())) faseCorpo = 6;
            return;
        }
        // Reached when nothing was bought: the total is printed in this same call, so that no call
        // ends without a line.
        faseCorpo = 6;
        [[fallthrough]];
    default:
        riga(body, {QString(), QString(), QString(), QString(), QStringLiteral("totale"), soldi(totaleAcquistato)});
        // The one place that ends the body. By now both totals are complete for the foot.
        nessunaAltraRiga = true;
        return;
    }
}

void CampiBuono::piedeUltimaPagina(vistora::Tail& tail) {
    // The returned total is normally negative, so it is negated: -50 returned and 30 bought give
    // 50 - 30 = 20.
    imposta(soldi(-totaleReso - totaleAcquistato), QStringLiteral("TOTBUONO"), &tail);
}

namespace {

// n spaces and the text, n the half width less half the text.
QString centratoSu(int larghezza, const QString& testo) {
    // Halves round to the even number by default: for a width of 30 and the 13 characters of
    // "Articoli resi", 15 - 6.5 = 8.5 gives 8 spaces. A text wider than the line gets none and is
    // not shortened.
    const double spazi = std::nearbyint(larghezza / 2.0 - testo.size() / 2.0);
    return QString(spazi > 0 ? static_cast<int>(spazi) : 0, QLatin1Char(' ')) + testo;
}

void righeBuono(db::Connection& conn, const RigheStampa& righe, QStringList& out) {
    using namespace testoreg;
    // Each article takes two lines of 30 characters: 13 for the code and 17 for the description,
    // then a dot and columns of 7, 11 and 11 for quantity, price and total. The variant
    // descriptions are not printed here.
    for (const RigaStampa& r : righe) {
        out << pad(r.S(RigaStampa::CODART), 13) + pad(r.S(RigaStampa::DESCRIZIONE), 17);
        QString codice = r.S(RigaStampa::CODART);
        const QString q = FormatoQuantita(conn, static_cast<float>(LeggiNumero(r.S(RigaStampa::QUANTITA))),
                                          UnitaVendita(conn, codice));
        out << QLatin1Char('.') + rpad(q, 7) + rpad(soldi(LeggiNumero(r.S(RigaStampa::PREZZO))), 11) +
                   rpad(soldi(LeggiNumero(r.S(RigaStampa::TOTALE))), 11);
    }
}

} // namespace

TestoBuono TestoBuonoRegistratore(db::Connection& conn, const RecordDocumento& d, const RigheStampa& resi,
                                  const RigheStampa& acquistati, Currency totaleReso, Currency totaleAcquistato) {
    using namespace testoreg;
    // The width is 40 for model 27, 45 for model 30 and 30 otherwise. It affects the rules and the
    // centred headings; the article lines keep their 30 characters.
    const int w = gModelloRDC == 27 ? 40 : gModelloRDC == 30 ? 45 : 30;
    const QString trattini(w, QLatin1Char('-'));
    const QVariant data = d.valore(QStringLiteral("TV_DATDOC"));
    // A Null date prints as 30/12/1899, the day that serial date zero stands for, instead of
    // failing.
    const QString quando = data.isNull() ? Format(QDateTime(QDate(1899, 12, 30), QTime(0, 0)), QStringLiteral("dd/mm/yyyy"))
                                         : Format(data, QStringLiteral("dd/mm/yyyy"));
    // The text is kept in two lists, one for above the code and one for below it.
    TestoBuono t;
    t.primaDelCodice << centratoSu(w, Traduci(QStringLiteral("Buono di reso/sostituzione")))
                     << centratoSu(w, Traduci(QStringLiteral("n.")) + QLatin1Char(' ') +
                                          CStr(d.numero(QStringLiteral("TV_NUMDOC"))) + QLatin1Char(' ') +
                                          Traduci(QStringLiteral("del")) + QLatin1Char(' ') + quando)
                     << trattini;
    QStringList& o = t.dopoIlCodice;
    o << trattini << Traduci(QStringLiteral("Il presente buono e' valido"))
      << Traduci(QStringLiteral("unicamente se abbinato allo")) << Traduci(QStringLiteral("scontrino fiscale di acquisto"))
      << trattini << centratoSu(w, Traduci(QStringLiteral("Articoli resi"))) << trattini
      << Traduci(QStringLiteral("articolo     descrizione")) << Traduci(QStringLiteral(".   q.ta     prezzo tot.scont."))
      << trattini;
    righeBuono(conn, resi, o);
    // The untranslated label has 19 characters and the amount takes 11, which makes 30 like the
    // article lines. A translation of another length would shift the amount out of its column.
    o << trattini << Traduci(QStringLiteral(".       Totale reso")) + rpad(soldi(totaleReso), 11) << trattini
      << centratoSu(w, Traduci(QStringLiteral("Articoli acquistati"))) << trattini
      << Traduci(QStringLiteral("articolo     descrizione")) << Traduci(QStringLiteral(".   q.ta     prezzo tot.scont."))
      << trattini;
    righeBuono(conn, acquistati, o);
    // The closing value uses the same formula as piedeUltimaPagina, so both forms agree as long as
    // the caller passes the same totals.
    o << trattini << Traduci(QStringLiteral(". Totale acquistato")) + rpad(soldi(totaleAcquistato), 11) << trattini
      << QStringLiteral(" ") << trattini
      << Traduci(QStringLiteral(".  VALORE DEL BUONO")) + rpad(soldi(-totaleReso - totaleAcquistato), 11) << trattini;
    return t;
}

} // namespace bn
