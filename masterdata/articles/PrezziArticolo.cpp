/*
 * Converts between cost, VAT-inclusive price and a percentage read either as markup on cost or as
 * margin on net price. Each formula divides the price by the VAT factor, or multiplies by it, and
 * uses the unit ratio to bring purchase and sale units together. Results pass through a currency
 * conversion, so a value that is not finite or does not fit comes back as no value instead of an
 * exception.
 */
#include "masterdata/articles/PrezziArticolo.h"

#include "base/RuntimeError.h"
#include "base/VbFormat.h"
#include "core/services/Iva.h"

#include <QList>

#include <cmath>

namespace bn::articoli {

namespace {

const QString kNonCalcolabile = QStringLiteral("n.c.");

// The VAT factor is held in single precision, as the card always did.
double fattoreIva(double aliquota) {
    // A rate of 22 gives the float nearest to 1.22, widened again; a plain double factor could
    // change the last decimals of a result.
    return static_cast<double>(static_cast<float>(1.0 + aliquota / 100.0));
}

// Nothing for a value beyond what an amount holds (a box may hold any
// number while it is typed).
std::optional<Currency> comeImporto(double valore) {
    if (!std::isfinite(valore)) return std::nullopt;
    try {
        return Currency::fromDouble(valore);
    } catch (const RuntimeError&) {
        return std::nullopt;
    }
}

} // namespace

QString testoPercentuale(double costo, double prezzo, double rapporto, double aliquota, bool margine) {
    const std::optional<Currency> importo = comeImporto(prezzo);
    if (!importo) return kNonCalcolabile;
    const double netto = ScorporaIva(*importo, aliquota, false).toDouble();
    double k = 0;
    if (margine) {
        // A net price that rounds to nothing would divide by zero.
        if (prezzo == 0 || netto * rapporto == 0) return kNonCalcolabile;
        // Cost 6, net price 10 and ratio 1 give a margin of 40.
        k = (1.0 - costo / (netto * rapporto)) * 100.0;
    } else {
        if (costo <= 0) return kNonCalcolabile;
        // The same figures give a markup of 66.67, since the divisor is now the cost.
        k = (netto * rapporto / costo - 1.0) * 100.0;
    }
    if (!std::isfinite(k)) return kNonCalcolabile;
    return Format(k, QStringLiteral("#.00"));
}

std::optional<Currency> prezzoDaPercentuale(double costo, double rapporto, double percentuale, double aliquota,
                                            bool margine) {
    if (rapporto == 0) return std::nullopt;
    const double f = fattoreIva(aliquota);
    if (margine) {
        // At 100 the divisor below is zero, and beyond it the price would turn negative.
        if (percentuale >= 100) return std::nullopt;
        // Cost 100, ratio 100, VAT 22 and margin 50 give 1.22 * 1 / 0.5 = 2.44.
        return comeImporto(f * (costo / rapporto) / (1.0 - percentuale / 100.0));
    }
    return comeImporto(f * (1.0 + percentuale / 100.0) * (costo / rapporto));
}

std::optional<Currency> costoDaPrezzo(double prezzo, double rapporto, double percentuale, double aliquota,
                                      bool margine) {
    const double f = fattoreIva(aliquota);
    // Undoes the margin formula above: price 2.44 with the same ratio, rate and margin leads back
    // to cost 100.
    if (margine) return comeImporto(rapporto * (prezzo / f) * (1.0 - percentuale / 100.0));
    if (percentuale == -100) return std::nullopt;
    return comeImporto(rapporto * (prezzo / f) / (1.0 + percentuale / 100.0));
}

std::optional<QString> rapportoProposto(const QString& acq, const QString& ven) {
    struct Riga {
        const char* acquisto;
        const char* vendita;
        const char* rapporto;
    };
    static const Riga tabella[] = {
        {"q", "q", "1"},       {"q", "kg", "100"},    {"q", "hg", "1000"},  {"q", "g", "100000"},
        {"kg", "q", "0,01"},   {"kg", "kg", "1"},     {"kg", "hg", "10"},   {"kg", "g", "1000"},
        {"hg", "q", "0,001"},  {"hg", "kg", "0,1"},   {"hg", "hg", "1"},    {"hg", "g", "100"},
        {"mc", "l", "1000"},
    };
    for (const Riga& r : tabella)
        if (acq == QLatin1String(r.acquisto) && ven == QLatin1String(r.vendita))
            return QString::fromLatin1(r.rapporto);
    // Equal units outside the table, two empty texts included, propose 1.
    if (acq == ven) return QStringLiteral("1");
    return std::nullopt;
}

} // namespace bn::articoli
