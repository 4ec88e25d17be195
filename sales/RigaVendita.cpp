#include "sales/RigaVendita.h"

#include "core/ProgramState.h"
#include "base/VbFormat.h"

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

} // namespace bn
