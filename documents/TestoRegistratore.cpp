/*
 * Composes invoices and credit notes as narrow text lines and passes them to the cash register as
 * a non-fiscal document. Both documents are built from the same helpers for customer, rows and VAT
 * summary, with a sign that turns the stored amounts of a credit note around. The resulting list
 * goes to InviaDocumentoNonFiscale, which writes one record per line between an opening and a
 * closing record. AttendiRegistratore belongs before the sending, since it finds out whether the
 * register can take a new document. Waiting, writing and closing all use the register in
 * gNumeroRDC.
 */
#include "documents/TestoRegistratore.h"

#include "core/CommonHelpers.h"
#include "core/ProgramState.h"
#include "core/Translation.h"
#include "core/services/AttributiArticolo.h"
#include "core/services/ServiziFinestre.h"
#include "components/avvisora/clsMSGs.h"
#include "base/Currency.h"
#include "base/Rounding.h"
#include "base/RuntimeError.h"
#include "base/VbFormat.h"
#include "register/ReceiptDispatcher.h"

#include <QElapsedTimer>

#include <cmath>

namespace bn {

namespace testoreg {

QString trattini() { return QString(30, QLatin1Char('-')); }

// Half of the 30 columns, less half the text and one for the dot. "Articoli" has 8 characters, so
// 15 - 4 - 1 = 10 spaces follow the dot. A text of 28 characters or more gets no spaces, and a
// long one is not cut.
QString centrato(const QString& testo) {
    // Halves go to the even neighbour, as the register's programs count.
    const double spazi = std::nearbyint(15.0 - testo.size() / 2.0 - 1.0);
    return QLatin1Char('.') + QString(spazi > 0 ? static_cast<int>(spazi) : 0, QLatin1Char(' ')) + testo;
}

// The result has exactly `n` characters: a short text is filled on the right, a long one loses its
// end.
QString pad(const QString& testo, int n) { return (testo + QString(n, QLatin1Char(' '))).left(n); }

// Aligns to the right in exactly `n` characters. A text longer than that keeps its last characters
// and loses the first ones.
QString rpad(const QString& testo, int n) { return (QString(n, QLatin1Char(' ')) + testo).right(n); }

} // namespace testoreg

using namespace testoreg;

namespace {

QString soldi(double x) { return Format(x, gFormatoValuta); }

// Customer lines, rows, total and VAT summary are the same on both
// documents but for the sign and the translated labels.
struct Varianti {
    double segno = 1;
    QString intestazioneRighe, colonneRighe, totale, partitaIva, colonneIva, aliquoteCodice;
};

// Each row gives a line of 13 + 17 columns with code and description. Only type "A" adds a second
// line with the figures, 2 + 6 + 11 + 11 = 30 columns. With `segno` at -1 a stored quantity of -2
// prints as 2, while the unit price keeps its sign.
void aggiungiRighe(db::Connection& conn, const RigheStampa& righe, double segno, QStringList& out) {
    for (const RigaStampa& r : righe) {
        out << pad(r.S(RigaStampa::CODART), 13) + pad(r.S(RigaStampa::DESCRIZIONE), 17);
        if (r.S(RigaStampa::TIPO) != QLatin1String("A")) continue;
        QString codice = r.S(RigaStampa::CODART);
        const QString unita = UnitaVendita(conn, codice);
        const QString q = FormatoQuantita(conn, segno * LeggiNumero(r.S(RigaStampa::QUANTITA)), unita);
        // The discount is added as a signed percentage: -10 turns a price of 100 into 90, and +10
        // would turn it into 110.
        const QString p =
            soldi(LeggiNumero(r.S(RigaStampa::PREZZO)) * (1 + LeggiNumero(r.S(RigaStampa::SCONTO)) / 100));
        const QString t = soldi(segno * LeggiNumero(r.S(RigaStampa::TOTALE)));
        // The last two characters are kept, so "4" becomes ".4" and "22" stays "22"; an empty
        // value leaves just the dot.
        out << (QLatin1Char('.') + r.S(RigaStampa::REPARTO)).right(2) + rpad(q, 6) + rpad(p, 11) + rpad(t, 11);
    }
}

void aggiungiRiepilogoIva(const RecordDocumento& d, double segno, const QString& colonne1, const QString& colonne2,
                          QStringList& out) {
    out << trattini() << trattini() << QString(9, QLatin1Char(' ')) + QStringLiteral("Aliquote IVA") << trattini()
        << colonne1 << colonne2 << trattini();
    for (int n = 0; n < 4; ++n) {
        const QString k = QString::number(n);
        const double totale = d.numero(QStringLiteral("TV_TOTAL") + k);
        // Only an exact zero skips the VAT class. Negative totals must pass, because a credit note
        // turns them positive: -122 with -22 of tax prints a base of 100 and a tax of 22.
        if (totale == 0) continue;
        const double iva = d.numero(QStringLiteral("TV_TOTIVA") + k);
        out << (d.testo(QStringLiteral("TV_CODIVA") + k) + QStringLiteral("   ") + d.testo(QStringLiteral("TV_DESIVA") + k))
                   .left(30);
        out << rpad(CStr(d.numero(QStringLiteral("TV_ALIVA") + k)), 4) + QLatin1Char('%') +
                   rpad(soldi(segno * (totale - iva)), 11) + QLatin1Char(' ') + rpad(soldi(segno * iva), 11);
    }
    out << trattini();
}

void aggiungiCliente(const RecordDocumento& d, QStringList& out) {
    const auto t = [&](const char* c) { return d.testo(QLatin1String(c)); };
    out << (t("TV_COGNOME") + QLatin1Char(' ') + t("TV_NOME")).trimmed().left(30);
    out << t("TV_INDIRIZZO").left(30);
    out << (t("TV_CAP") + QLatin1Char(' ') + t("TV_CITTA") + QLatin1Char(' ') + t("TV_PROVINCIA")).left(30);
}

} // namespace

QStringList TestoFatturaRegistratore(db::Connection& conn, const RecordDocumento& d, const RigheStampa& righe,
                                     bool taxFree, const QString& passaporto) {
    QStringList out;
    out << trattini() << centrato(QStringLiteral("FATTURA ") + d.numeroDocumento());
    if (d.numero(QStringLiteral("TV_SC_ASS")) > 0)
        out << centrato(QStringLiteral(" (scontrino ") + d.testo(QStringLiteral("TV_SC_ASS")) + QLatin1Char(')'));
    out << trattini();
    aggiungiCliente(d, out);
    // A tax-free sale shows the passport number in the place of the VAT number, so the document
    // keeps the same number of lines.
    out << (taxFree ? QStringLiteral("N.PASS.:") + passaporto
                    : QStringLiteral("P.IVA ") + d.testo(QStringLiteral("TV_CF_PIVA")))
               .left(30);
    out << trattini() << centrato(QStringLiteral("Articoli")) << trattini()
        << QStringLiteral("articolo     descrizione      ") << QStringLiteral("IVA q.ta     prezzo     totale")
        << trattini();
    aggiungiRighe(conn, righe, 1, out);
    // The label has 19 characters and the amount 11, which fills the 30 columns; a longer label
    // would push the line over the width.
    out << trattini()
        << QStringLiteral(".    Totale Fattura") + rpad(soldi(d.numero(QStringLiteral("TV_TOTALEDOCUMENTO"))), 11);
    aggiungiRiepilogoIva(d, 1, QStringLiteral("cod. descrizione"), QStringLiteral("al. imponibile         iva"), out);
    return out;
}

// Follows the invoice layout with the sign at -1, but puts the receipt reference into the title
// line instead of a line of its own.
QStringList TestoNotaCreditoRegistratore(db::Connection& conn, const RecordDocumento& d, const RigheStampa& righe) {
    QStringList out;
    QString titolo = QStringLiteral("N.CRED. n. ") + d.numeroDocumento();
    if (d.numero(QStringLiteral("TV_SC_ASS")) > 0)
        titolo += QLatin1Char(' ') + Traduci(QStringLiteral("(scontr.")) + QLatin1Char(' ') +
                  d.testo(QStringLiteral("TV_SC_ASS")) + QLatin1Char(')');
    out << trattini() << centrato(titolo) << trattini();
    aggiungiCliente(d, out);
    out << (Traduci(QStringLiteral("P.IVA")) + QLatin1Char(' ') + d.testo(QStringLiteral("TV_CF_PIVA"))).left(30);
    out << trattini() << centrato(QStringLiteral("Articoli")) << trattini()
        << Traduci(QStringLiteral("articolo     descrizione")) << Traduci(QStringLiteral("IVA q.ta     prezzo     totale"))
        << trattini();
    aggiungiRighe(conn, righe, -1, out);
    out << trattini()
        << Traduci(QStringLiteral(".    Totale n.cred.")) +
               rpad(soldi(-d.numero(QStringLiteral("TV_TOTALEDOCUMENTO"))), 11);
    aggiungiRiepilogoIva(d, -1, Traduci(QStringLiteral("cod. descrizione")),
                         Traduci(QStringLiteral("al. imponibile         iva")), out);
    return out;
}

// Each round polls for up to 3 seconds and then asks the register once more, as the loop ends on
// success as well as on timeout. The busy sign is hidden before the question and shown again only
// for answer 6, the one that starts another round. After giving up it stays hidden.
bool AttendiRegistratore(const QString& impossibile, const QString& domanda) {
    for (;;) {
        QElapsedTimer t;
        t.start();
        while (!ApriScontrino(gNumeroRDC) && t.elapsed() < 3000)
            Attesa(20);
        if (ApriScontrino(gNumeroRDC)) return true;
        NascondiOccupato();
        const int risposta = gMsg->MsgBox(
            Traduci(!domanda.isEmpty() ? domanda
                                       : QStringLiteral("Attenzione: presente uno scontrino ancora non emesso. "
                                                        "Controllare il programma Tillbox2 e il registratore. Ritento?")),
            4, QString(), 0, false);
        if (risposta != 6) {
            gMsg->MsgBox(Traduci(impossibile), 8, QString(), 0, false);
            return false;
        }
        MostraOccupato();
    }
}

namespace {

// Writes one record or throws. The register's answer is read before the document is dropped, so
// the error carries the refusal; an answer of 0 is raised as error 5.
void scrivi(int32_t codice, QString testo, float quantita = 0) {
    Currency prezzo;
    float sconto = 0;
    QString reparto;
    if (ScriviRigaScontrino(gNumeroRDC, quantita, prezzo, sconto, reparto, codice, testo)) return;
    // Nothing half-printed is left waiting for the register.
    const int32_t esito = UltimoEsitoRegistratore();
    AbbandonaScontrino();
    throw RuntimeError(esito != 0 ? esito : 5,
                       QStringLiteral("il registratore ha rifiutato la riga (esito %1)").arg(esito));
}

} // namespace

int32_t InviaDocumentoNonFiscale(const QStringList& righe, const QString& barcode, const QStringList& dopo) {
    int32_t esitoCodice = 0;
    try {
        scrivi(1, QString(), -1);
        for (const QString& r : righe)
            scrivi(7, r);
        if (!barcode.isEmpty()) {
            Currency prezzo;
            float quantita = 0, sconto = 0;
            QString reparto, testo = barcode;
            int32_t codice = 12;
            // The barcode is written directly and not through `scrivi`, which would drop the
            // document on a refusal. Here a refusal is remembered, as 5 when the register gives 0,
            // and the printing continues with the code as text.
            if (!ScriviRigaScontrino(gNumeroRDC, quantita, prezzo, sconto, reparto, codice, testo)) {
                esitoCodice = UltimoEsitoRegistratore();
                if (esitoCodice == 0) esitoCodice = 5;
                scrivi(7, Traduci(QStringLiteral("codice buono: ")) + barcode);
            }
        }
        for (const QString& r : dopo)
            scrivi(7, r);
        scrivi(0, QString());
    } catch (...) {
        // Also covers errors that do not come from a refused record. After a refusal `scrivi` has
        // already dropped the document, so this call is then the second one.
        AbbandonaScontrino();
        throw;
    }
    ChiudiScontrino(gNumeroRDC);
    return esitoCodice;
}

} // namespace bn
