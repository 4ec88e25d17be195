#include "sales/RigaVendita.h"

#include "core/CommonHelpers.h"
#include "core/ProgramState.h"
#include "core/Translation.h"
#include "base/VbFormat.h"

#include <algorithm>
#include <cmath>

namespace bn {

namespace {

QString importo(Currency c) { return Format(c, gFormatoValuta); }
QString numero(double v) { return CStr(v); }
QString flag(bool b) { return b ? QStringLiteral("1") : QStringLiteral("0"); }

// The price cell of a subtotal-kind row: the running total on a subtotal,
// "0" on an offer, nothing on a card payment, which has no price (the save
// stores the cell as the row's price).
QString cellaPrezzo(const RigaVendita& r) {
    switch (r.tipo) {
    case TipoRiga::Subtotale: return importo(r.prezzo);
    case TipoRiga::Offerta: return QStringLiteral("0");
    default: return QString();
    }
}

// The decimals of an amount pattern whose text LeggiNumero reads back as the
// amount rounded half away from zero to them: "0.00", "#,##0.000" and the
// like, up to the four an amount has (the grouping points are skipped, the
// comma is read as the point). 0 for any other pattern: its texts are read.
int decimaliLeggibili(const QString& formato) {
    thread_local QString noto;
    thread_local int decimali = 0;
    if (formato == noto && !noto.isNull()) return decimali;
    QStringView resto(formato);
    if (resto.startsWith(u"#,##")) resto = resto.mid(4);
    decimali = 0;
    if (resto.startsWith(u"0.") && resto.size() > 2 && resto.size() <= 6 &&
        std::all_of(resto.begin() + 2, resto.end(), [](QChar c) { return c == u'0'; }))
        decimali = static_cast<int>(resto.size() - 2);
    noto = formato.isNull() ? QStringLiteral("") : formato;
    return decimali;
}

// LeggiNumero(importo(c)). The text shows the amount rounded to the
// pattern's decimals, its sign when the amount is below zero ("-0,00" too);
// its reading is the nearest double to that decimal, which is the quotient
// of the rounded whole number by the power of ten (both exact below 2^53).
double letturaImporto(Currency c) {
    if (const int decimali = decimaliLeggibili(gFormatoValuta)) {
        static constexpr uint64_t kPassi[] = {10000, 1000, 100, 10, 1};
        static constexpr double kScale[] = {1, 10, 100, 1000, 10000};
        const int64_t t = c.ticks();
        const uint64_t valore = t < 0 ? 0 - static_cast<uint64_t>(t) : static_cast<uint64_t>(t);
        const uint64_t passo = kPassi[decimali];
        const uint64_t intero = (valore + passo / 2) / passo;
        if (intero < (uint64_t{1} << 53)) {
            const double letto = static_cast<double>(intero) / kScale[decimali];
            return t < 0 ? -letto : letto;
        }
    }
    return LeggiNumero(importo(c));
}

// LeggiNumero(numero(v)): a whole number below 10^15 is written with all its
// digits, and read back as itself (0 without its sign).
double letturaNumero(double v) {
    if (v == std::trunc(v) && std::abs(v) < 1e15) return v == 0 ? 0.0 : v;
    return LeggiNumero(numero(v));
}

} // namespace

Currency alCentesimo(Currency importo) {
    const int64_t t = importo.ticks();
    const int64_t resto = t % 100;
    int64_t base = t - resto;
    if (resto >= 50)
        base += 100;
    else if (resto <= -50)
        base -= 100;
    return Currency::fromTicks(base);
}

Currency totaleRiga(double quantita, Currency prezzo, double sconto) {
    // The factor is taken to the ten-thousandth first, so binary noise in
    // (100 + s) / 100 never moves a cent.
    const Currency fattore = Currency::fromDouble(quantita * (100.0 + sconto) / 100.0);
    return alCentesimo(prezzo * fattore);
}

QStringList celleLV(const RigaVendita& r) {
    QStringList c(12);
    switch (r.tipo) {
    case TipoRiga::Articolo:
    case TipoRiga::Omaggio:
    case TipoRiga::Compensazione:
        c[0] = r.codice;
        c[1] = r.descrizione;
        c[2] = r.spec1Testo;
        c[3] = r.spec2Testo;
        c[4] = numero(r.quantita);
        c[5] = importo(r.prezzo);
        c[6] = numero(r.sconto);
        c[7] = r.tipo == TipoRiga::Compensazione ? QStringLiteral("-") + importo(-r.totale) : importo(r.totale);
        c[8] = r.nomeReparto;
        c[9] = r.spec1;
        c[10] = r.spec2;
        c[11] = numero(r.codIva);
        break;
    case TipoRiga::Commento:
        c[0] = kCommento;
        c[1] = r.descrizione;
        break;
    case TipoRiga::Subtotale:
    case TipoRiga::Offerta:
    case TipoRiga::PagamentoCarta:
        c[0] = r.codice;
        c[1] = r.descrizione;
        c[5] = cellaPrezzo(r);
        c[6] = r.importoSconto.isZero() && r.tipo == TipoRiga::Subtotale ? QString() : importo(r.importoSconto);
        c[9] = QStringLiteral("-1");
        c[10] = QStringLiteral("-1");
        break;
    }
    return c;
}

QStringList celleSco(const RigaVendita& r) {
    QStringList c(13);
    switch (r.tipo) {
    case TipoRiga::Articolo:
    case TipoRiga::Omaggio:
    case TipoRiga::Compensazione:
        c[0] = numero(r.reparto);
        c[1] = r.codice;
        c[2] = numero(r.quantita);
        c[3] = r.desBreve;
        c[4] = importo(r.prezzo);
        c[5] = numero(r.sconto);
        c[6] = r.tipo == TipoRiga::Compensazione ? QStringLiteral("-") + importo(-r.totale) : importo(r.totale);
        c[7] = r.nomeReparto;
        c[8] = numero(r.codPromo);
        c[9] = numero(r.puntiUnita);
        c[10] = r.numeroBuono.isEmpty() ? importo(r.prezzoListino) : r.numeroBuono;
        c[11] = flag(r.pacchetto);
        c[12] = flag(r.servizio && r.tipo != TipoRiga::Compensazione);
        break;
    case TipoRiga::Commento:
        // A comment belongs to no department.
        c[0] = QStringLiteral("-1");
        c[3] = r.desBreve;
        c[8] = QStringLiteral("0");
        c[11] = QStringLiteral("0");
        c[12] = QStringLiteral("0");
        break;
    case TipoRiga::Subtotale:
    case TipoRiga::Offerta:
    case TipoRiga::PagamentoCarta:
        c[0] = QStringLiteral("-1");
        c[1] = r.tipo == TipoRiga::PagamentoCarta ? r.codice : QString();
        c[3] = r.desBreve;
        c[4] = cellaPrezzo(r);
        c[5] = r.importoSconto.isZero() && r.tipo == TipoRiga::Subtotale ? QString() : importo(r.importoSconto);
        c[8] = numero(r.codPromo);
        c[11] = QStringLiteral("0");
        c[12] = QStringLiteral("0");
        break;
    }
    return c;
}

bool rigaBuonoUsato(const QString& desBreve, double quantita) {
    const QString prefisso = (Traduci(QStringLiteral("Uso buono €")) + QLatin1Char(' ')).left(12);
    return quantita < 0 && desBreve.left(12) == prefisso;
}

QString codiceTipoRiga(const RigaVendita& r) {
    if (r.tipo == TipoRiga::Omaggio) return QStringLiteral("OM");
    if (r.tipo == TipoRiga::Compensazione) return QStringLiteral("CP");
    if (r.tipo != TipoRiga::Articolo) return QString();
    if (!r.numeroBuono.isEmpty()) return QStringLiteral("BU");
    if (r.storno) return QStringLiteral("ST");
    if (r.pacchetto) return QStringLiteral("PC");
    if (!gPrefissoCardScalare.isEmpty() && r.codice.startsWith(gPrefissoCardScalare)) return QStringLiteral("RC");
    if (r.etichetta) return QStringLiteral("ET");
    if (r.pezziTavolo > 0) return QStringLiteral("TV");
    return QString();
}

void applicaTipoRiga(RigaVendita& r, const QString& codice) {
    const QString c = codice.trimmed().toUpper();
    if (c.isEmpty() || !r.articolo()) return;
    if (c == QLatin1String("OM")) {
        r.tipo = TipoRiga::Omaggio;
    } else if (c == QLatin1String("CP")) {
        r.tipo = TipoRiga::Compensazione;
        r.pacchetto = true;
        r.servizio = false;
    } else if (c == QLatin1String("ST")) {
        r.storno = true;
    } else if (c == QLatin1String("PC")) {
        r.pacchetto = true;
    } else if (c == QLatin1String("ET")) {
        r.etichetta = true;
    } else if (c == QLatin1String("TV") && r.tipo == TipoRiga::Articolo && r.quantita > 0) {
        // A table's dish on a held bill stays the table's: the till does
        // not take it off, nor add pieces to it.
        r.pezziTavolo = r.quantita;
    }
    // "BU" and "RC": the voucher's number and the card's code come back with
    // the row's own columns.
}

LetturaCelle letturaCelle(const RigaVendita& r) {
    // The whole numbers of the cells (departments, codes, points) are their
    // digits, which Val reads back exactly.
    LetturaCelle l;
    l.desBreve = r.desBreve;
    switch (r.tipo) {
    case TipoRiga::Articolo:
    case TipoRiga::Omaggio:
    case TipoRiga::Compensazione:
        l.codice = r.codice;
        l.descrizione = r.descrizione;
        l.spec1 = r.spec1;
        l.spec2 = r.spec2;
        l.quantita = letturaNumero(r.quantita);
        l.prezzo = letturaImporto(r.prezzo);
        l.sconto = letturaNumero(r.sconto);
        l.totale = r.tipo == TipoRiga::Compensazione ? LeggiNumero(QStringLiteral("-") + importo(-r.totale))
                                                     : letturaImporto(r.totale);
        l.codIva = r.codIva;
        l.reparto = r.reparto;
        l.codPromo = r.codPromo;
        l.punti = r.puntiUnita;
        l.listino = r.numeroBuono.isEmpty() ? letturaImporto(r.prezzoListino) : LeggiNumero(r.numeroBuono);
        l.pacchetto = r.pacchetto;
        break;
    case TipoRiga::Commento:
        l.codice = kCommento;
        l.descrizione = r.descrizione;
        l.reparto = -1;
        break;
    case TipoRiga::Subtotale:
    case TipoRiga::Offerta:
    case TipoRiga::PagamentoCarta:
        l.codice = r.codice;
        l.descrizione = r.descrizione;
        l.spec1 = l.spec2 = QStringLiteral("-1");
        l.prezzo = r.tipo == TipoRiga::Subtotale ? letturaImporto(r.prezzo) : 0.0;
        l.sconto = r.importoSconto.isZero() && r.tipo == TipoRiga::Subtotale ? 0.0 : letturaImporto(r.importoSconto);
        l.reparto = -1;
        l.codPromo = r.codPromo;
        break;
    }
    return l;
}

} // namespace bn
