#include "sales/LimitiVendita.h"

#include "core/Translation.h"
#include "base/VbFormat.h"

#include <QRegularExpression>
#include <cmath>

namespace bn {

namespace {

// Half a cent and half a thousandth over the limit still round to it.
constexpr double kMezzoCentesimo = 0.005;
constexpr double kMezzoMillesimo = 0.0005;
// A thousandth typed as such reads a hair below it as a double.
constexpr double kTolleranzaMinima = 1e-9;
// quantity x (100 + percentage) / 100 beyond this would not fit an amount.
constexpr double kFattoreMassimo = 1e6;

double importoMassimo() { return limiti::kImportoMassimo.toDouble(); }

QString oltre(const char* cosa, const QString& massimo) {
    return Traduci(QString::fromUtf8(cosa)) + QLatin1Char(' ') + massimo;
}

QString massimoImporto() { return Format(limiti::kImportoMassimo, QStringLiteral("#,##0.00")); }

bool fuori(double valore, double massimo, double tolleranza) {
    return !std::isfinite(valore) || std::fabs(valore) >= massimo + tolleranza;
}

} // namespace

QString controllaRiga(double quantita, double prezzo, double sconto) {
    if (fuori(quantita, limiti::kQuantitaMassima, kMezzoMillesimo))
        return oltre("Quantità non ammessa: il registratore di cassa accetta al massimo",
                     Format(limiti::kQuantitaMassima, QStringLiteral("#,##0.000")));
    // Below a thousandth the register prints nothing, or a quantity the
    // stock and the row's amount would not have.
    if (std::fabs(quantita) < limiti::kQuantitaMinima - kTolleranzaMinima)
        return oltre("Quantità non ammessa: il registratore di cassa accetta almeno",
                     Format(limiti::kQuantitaMinima, QStringLiteral("#,##0.000")));
    if (fuori(prezzo, importoMassimo(), kMezzoCentesimo))
        return oltre("Prezzo non ammesso: il registratore di cassa accetta al massimo", massimoImporto());
    // Beyond -100 % the row would give money back.
    if (sconto < -100) return Traduci(QStringLiteral("Sconto non ammesso: al massimo il 100%"));
    const double fattore = quantita * (100.0 + sconto) / 100.0;
    if (fuori(fattore, kFattoreMassimo, 0))
        return Traduci(QStringLiteral("Sconto non ammesso"));
    if (fuori(prezzo * fattore, importoMassimo(), kMezzoCentesimo))
        return oltre("Totale della riga non ammesso: il registratore di cassa accetta al massimo", massimoImporto());
    return QString();
}

bool testoNumerico(const QString& testo) {
    static const QRegularExpression numero(QStringLiteral("^\\s*[+-]?[0-9.,]*[0-9][0-9.,]*\\s*$"));
    return numero.match(testo).hasMatch();
}

QString controllaTotale(Currency totale) {
    if (totale > limiti::kImportoMassimo || totale < -limiti::kImportoMassimo)
        return oltre("Totale della vendita non ammesso: il registratore di cassa accetta al massimo",
                     massimoImporto());
    return QString();
}

QString controllaImporto(double importo) {
    if (fuori(importo, importoMassimo(), kMezzoCentesimo))
        return oltre("Importo non ammesso: il registratore di cassa accetta al massimo", massimoImporto());
    return QString();
}

QString controllaVendita(const std::vector<RigaVendita>& righe, Currency totale) {
    for (const RigaVendita& r : righe) {
        QString avviso;
        if (r.articolo())
            avviso = controllaRiga(r.quantita, r.prezzo.toDouble(), r.sconto);
        else if (r.tipoSubtotale())
            avviso = controllaImporto(r.importoSconto.toDouble());
        if (avviso.isEmpty() && r.articolo()) avviso = controllaImporto(r.totale.toDouble());
        if (!avviso.isEmpty()) return avviso;
    }
    return controllaTotale(totale);
}

} // namespace bn
