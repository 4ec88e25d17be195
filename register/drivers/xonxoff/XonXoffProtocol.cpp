/*
 * Builds the pieces of text that go into printer command lines (amounts, quantities, cleaned
 * descriptions, document references) and works out from received bytes whether the printer holds
 * the line. The functions keep no state between calls, so the caller stores the hold state and
 * passes it back in.
 */
#include "register/drivers/xonxoff/XonXoffProtocol.h"

#include "register/RegisterConfig.h"
#include "register/drivers/common/TestoDriver.h"

#include <QLocale>
#include <QStringList>
#include <cmath>

namespace bn::xonxoff {

QString importo(Currency valore) {
    // Rounding comes before the integer division, which would just cut a fraction off: 1.50
    // becomes 150, held as 1500000 ticks, and prints "150".
    const Currency c = ArrotondaDecimali(valore * 100.0, 0);
    return QString::number(c.ticks() / 10000);
}

QString quantita(float valore) {
    QString t = QString::number(std::fabs(static_cast<double>(valore)), 'f', 3);
    // True when the point is the n-th character from the end, so only decimals are trimmed:
    // "2.000" goes to "2.00", "2.0" and then "2".
    const auto dopo = [&t](int n) { return t.size() >= n && t[t.size() - n] == QLatin1Char('.'); };
    if (dopo(4) && t.endsWith(QLatin1Char('0'))) t.chop(1);
    if (dopo(3) && t.endsWith(QLatin1Char('0'))) t.chop(1);
    if (t.endsWith(QLatin1String(".0"))) t.chop(2);
    return t;
}

QString percentuale(float valore) {
    // Seven significant digits hide the noise of widening a float: 0.1f gives "0.1".
    QString t = QLocale::c().toString(static_cast<double>(valore), 'g', 7);
    if (t.startsWith(QLatin1Char('.'))) t.prepend(QLatin1Char('0'));
    return t;
}

QString pulisciDescrizione(const QString& testo, int lunghezza) {
    // Upper-casing must come first, as the loop blanks lower-case letters.
    QString t = testo.toUpper();
    for (QChar& c : t) {
        const char16_t u = c.unicode();
        const bool resta = (u >= u'A' && u <= u'Z') || (u >= u'0' && u <= u'9') || u == u'.' || u == u' ';
        if (!resta) c = QLatin1Char(' ');
    }
    return t.left(std::max(0, lunghezza));
}

QString traVirgolette(const QString& testo) {
    return driver::senzaDelimitatori(testo, u"\"");
}

QString riferimentoDocumento(const QDate& data, int numSco, int numChiusura, const QString& matricola,
                             const QString& lotteria) {
    // Closure comes first, though the parameters start with the document number: document 345 of
    // closure 12 gives "0012-0345-".
    QString r = QStringLiteral("%1-%2-")
                    .arg(numChiusura, 4, 10, QLatin1Char('0'))
                    .arg(numSco, 4, 10, QLatin1Char('0')) +
                data.toString(QStringLiteral("dd-MM-yy"));
    if (!matricola.isEmpty()) {
        r += QLatin1Char('-') + matricola;
        if (!lotteria.isEmpty()) r += QLatin1Char('\\') + lotteria;
    } else if (!lotteria.isEmpty()) {
        r += QLatin1Char('-') + lotteria;
    }
    return r;
}

QString codiceBarcode(const QString& tipo, bool tabellaSarema) {
    struct Voce {
        const char* tipo;
        const char* custom;
        const char* sarema;
    };
    static const Voce tabella[] = {{"EAN13", "1Z", "2B"},   {"EAN8", "2Z", ""},   {"CODE39", "3Z", ""},
                                   {"CODE128", "4Z", "3B"}, {"CODE25", "5Z", ""}, {"QR", "6Z", ""}};
    // An empty result means either an unknown type or one without a command in the chosen column.
    for (const Voce& v : tabella)
        if (tipo == QLatin1String(v.tipo)) return QString::fromLatin1(tabellaSarema ? v.sarema : v.custom);
    return {};
}

QStringList bloccoCodiceFiscale(const QString& codice) {
    const QString cornice(20, QLatin1Char('#'));
    // Length alone decides; 11 or 16 characters fill the 20-column frame exactly.
    const bool partitaIva = codice.size() == 11;
    return {QString(20, QLatin1Char(' ')), cornice,
            partitaIva ? QStringLiteral("#  P.IVA CLIENTE:  #") : QStringLiteral("# CODICE FISCALE : #"),
            partitaIva ? QStringLiteral("#   ") + codice + QStringLiteral("    #")
                       : QStringLiteral("# ") + codice.toUpper() + QStringLiteral(" #"),
            cornice};
}

// The last deciding byte wins, and no bytes leave the state as it was. CR LF ends released with
// `altriRilasciano`, held without it.
bool occupataDopo(const QByteArray& ricevuto, bool occupata, bool altriRilasciano) {
    for (const char c : ricevuto) {
        if (c == DC1 || c == VT)
            occupata = false;
        else if (c == DC3 || c == CR)
            occupata = true;
        else if (altriRilasciano)
            occupata = false;
    }
    return occupata;
}

} // namespace bn::xonxoff
