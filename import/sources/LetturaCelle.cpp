#include "import/sources/LetturaCelle.h"

#include "core/CommonHelpers.h"
#include "import/sources/Origine.h"

#include <cmath>

namespace bn::importa {

NumeroCella numeroCella(const QVariant& cella) {
    NumeroCella n;
    switch (tipoValore(cella)) {
    case TipoValore::Null: return n;
    case TipoValore::Data: n.esito = NumeroCella::Esito::NonNumero; return n;
    case TipoValore::Numero: {
        bool ok = false;
        const double v = cella.toDouble(&ok);
        if (cella.metaType().id() == QMetaType::Bool || !ok || !std::isfinite(v)) {
            n.esito = NumeroCella::Esito::NonNumero;
            return n;
        }
        n.esito = NumeroCella::Esito::Numero;
        n.valore = v;
        return n;
    }
    case TipoValore::Testo: break;
    }
    const QString t = cella.toString();
    if (t.trimmed().isEmpty()) return n;
    if (const std::optional<double> v = numeroDaTesto(t)) {
        n.esito = NumeroCella::Esito::Numero;
        n.valore = *v;
    } else {
        n.esito = NumeroCella::Esito::NonNumero;
    }
    return n;
}

QString testoCella(const QVariant& cella) {
    return NzStr(cella, QString());
}

bool ean13Errato(const QString& barcode) {
    const QString b = barcode.trimmed();
    if (b.size() != 13) return false;
    int somma = 0;
    for (qsizetype i = 0; i < 13; ++i) {
        const char16_t c = b[i].unicode();
        if (c < u'0' || c > u'9') return false;
        if (i < 12) somma += (c - u'0') * (i % 2 == 0 ? 1 : 3);
    }
    return (10 - somma % 10) % 10 != b[12].unicode() - u'0';
}

} // namespace bn::importa
