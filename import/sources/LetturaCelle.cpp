/*
 * Turns cells of an import source into numbers with an outcome, and settles which decimal mark a
 * column uses. osserva has to see the cells first; segno then gives the mark that numeroCella
 * takes for written numbers, and motivoNumero words a refusal.
 */
#include "import/sources/LetturaCelle.h"

#include "core/CommonHelpers.h"
#include "import/sources/Origine.h"

#include <cmath>

namespace bn::importa {

NumeroCella numeroCella(const QVariant& cella, QChar decimale) {
    NumeroCella n;
    switch (tipoValore(cella)) {
    case TipoValore::Null: return n;
    case TipoValore::Data: n.esito = NumeroCella::Esito::NonNumero; return n;
    case TipoValore::Numero: {
        bool ok = false;
        const double v = cella.toDouble(&ok);
        // A Bool converts to 0 or 1 without complaint, so it is refused by type; infinities and
        // NaN are refused too.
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
    // Blank text returns the same untouched result as a null cell, not NonNumero.
    if (t.trimmed().isEmpty()) return n;
    const LetturaNumero l = leggiNumeroScritto(t, decimale);
    switch (l.esito) {
    case LetturaNumero::Esito::Numero:
        n.esito = NumeroCella::Esito::Numero;
        n.valore = l.valore;
        break;
    case LetturaNumero::Esito::Ambiguo: n.esito = NumeroCella::Esito::Ambiguo; break;
    case LetturaNumero::Esito::NonNumero: n.esito = NumeroCella::Esito::NonNumero; break;
    }
    return n;
}

QString motivoNumero(const NumeroCella& n, const QVariant& cella) {
    if (n.esito != NumeroCella::Esito::Ambiguo) return QStringLiteral("non è un numero");
    const bool virgola = cella.toString().contains(QLatin1Char(','));
    return virgola ? QStringLiteral("ambiguo: il file non dice se la virgola separa i decimali o le migliaia")
                   : QStringLiteral("ambiguo: il file non dice se il punto separa i decimali o le migliaia");
}

void SegniDecimali::osserva(int colonna, const QVariant& cella) {
    if (tipoValore(cella) != TipoValore::Testo) return;
    const QChar s = segnoDecimaleDi(cella.toString());
    if (s.isNull()) return;
    Visti& v = m_colonne[colonna];
    (s == QLatin1Char(',') ? v.virgola : v.punto) = true;
    (s == QLatin1Char(',') ? m_file.virgola : m_file.punto) = true;
}

QChar SegniDecimali::unico(const Visti& v) {
    // Equal flags mean that no mark was seen or that both were: neither can be relied on.
    if (v.virgola == v.punto) return QChar();
    return v.virgola ? QLatin1Char(',') : QLatin1Char('.');
}

// The column's own marks come first; the file's count only where osserva found none in the column.
QChar SegniDecimali::segno(int colonna) const {
    const auto c = m_colonne.constFind(colonna);
    // A column that writes both marks settles nothing, not even by the file.
    if (c != m_colonne.constEnd()) return unico(*c);
    return unico(m_file);
}

QString testoCella(const QVariant& cella) {
    return NzStr(cella, QString());
}

// True only for thirteen digits with a wrong check digit; other codes are not judged.
bool ean13Errato(const QString& barcode) {
    const QString b = barcode.trimmed();
    if (b.size() != 13) return false;
    int somma = 0;
    for (qsizetype i = 0; i < 13; ++i) {
        const char16_t c = b[i].unicode();
        if (c < u'0' || c > u'9') return false;
        if (i < 12) somma += (c - u'0') * (i % 2 == 0 ? 1 : 3);
    }
    // For 1234567890128 the weighted sum of the first twelve digits is 26 + 3 * 22 = 92, so the
    // check digit is 10 - 2 = 8. The outer % 10 turns the 10 of a sum ending in 0 into 0.
    return (10 - somma % 10) % 10 != b[12].unicode() - u'0';
}

} // namespace bn::importa
