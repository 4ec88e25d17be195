/*
 * Turns command text into the bytes the printer takes, and its replies into a Risposta. Outgoing
 * text is encoded as Cp1252 before it is framed for the serial line or closed with a slash for the
 * network. Replies of both kinds are read by fixed character positions, not by searching for
 * separators. The number and date helpers give the text of single command fields, and no function
 * keeps state between calls.
 */
#include "register/drivers/micrelec/MicrelecProtocol.h"

#include "base/Cp1252.h"
#include "base/VbFormat.h"

#include <cmath>

namespace bn::micrelec {

// The second modulo folds 100 to 255 onto two digits: "1/1" sums to 145 and gives "45".
QByteArray cifreControllo(const QByteArray& comando) {
    unsigned somma = 0;
    for (const char c : comando)
        somma = (somma + static_cast<unsigned char>(c)) % 256;
    return QByteArray::number(somma % 100).rightJustified(2, '0');
}

// The digits are computed on the encoded bytes, so the conversion has to come first; STX and ETX
// stay out of the sum.
QByteArray frame(const QString& comando) {
    const QByteArray corpo = toCp1252(comando);
    QByteArray f;
    f.reserve(corpo.size() + 4);
    f.append(STX).append(corpo).append(cifreControllo(corpo)).append(ETX);
    return f;
}

QByteArray pacchetto(const QString& comando) {
    QByteArray p = toCp1252(comando);
    if (!p.endsWith('/')) p.append('/');
    return p;
}

namespace {
int decimale(const QString& t) {
    bool ok = false;
    const int v = t.trimmed().toInt(&ok, 10);
    return ok ? v : 0;
}
} // namespace

// The error code is hexadecimal ("1A" is 26) but both states are decimal, so device state "05"
// sets the busy and paper bits. A short reply is harmless to read: missing positions give empty
// text, which counts as 0.
Risposta decodifica(const QByteArray& risposta, bool seriale) {
    Risposta r;
    const QString t = fromCp1252(risposta);
    const int base = seriale ? 1 : 0; // index of the error code
    r.codiceErrore = t.mid(base, 2);
    bool ok = false;
    r.errore = r.codiceErrore.toInt(&ok, 16);
    if (!ok) r.errore = 0;
    r.statoDevice = decimale(t.mid(base + 3, 2));
    r.statoFiscale = decimale(t.mid(base + 6, 2));
    if (seriale) {
        // The data starts at index 10 and the last four characters are cut off: STX,
        // "00/00/00/AB/77", ETX is 16 characters long and leaves "AB".
        if (t.size() > 13) r.campi = t.mid(10, t.size() - 4 - 10).split(QLatin1Char('/'));
    } else if (t.size() > 9) {
        r.campi = t.mid(9).split(QLatin1Char('/'));
    }
    return r;
}

QString quantita(double q) {
    return QString::number(q, 'f', 3);
}

QString importo(Currency c) {
    return QString::number(c.toDouble(), 'f', 2);
}

QString importoTesto(Currency c) {
    return Format(c, QStringLiteral("0.00"));
}

QString aliquota(Currency c) {
    return CStr(c);
}

QString importoPagamento(Currency c) {
    return CStr(c).trimmed();
}

QString data(const QDateTime& d) {
    return d.date().toString(QStringLiteral("ddMMyyyy"));
}

QString numero(int32_t n) {
    return n == 0 ? QString() : QString::number(n);
}

QString totalizzatore(const QString& tipo, int16_t numero, const QString& mappaSingola,
                      const QString& mappaDoppia, bool& tr) {
    tr = false;
    if (tipo.isEmpty() && numero > 0) return QString::number(numero);
    auto dallaMappa = [&tipo](const QString& mappa) -> QString {
        // The totalizer is the one character after the code: "N" in "C1N2" gives "2". A code at
        // the very end of the map has none, and the table below decides.
        const qsizetype i = mappa.indexOf(tipo);
        if (i < 0 || i + tipo.size() >= mappa.size()) return QString();
        return mappa.mid(i + tipo.size(), 1);
    };
    if (tipo.size() == 1) {
        if (const QString t = dallaMappa(mappaSingola); !t.isEmpty()) return t;
    } else if (tipo.size() == 2) {
        if (const QString t = dallaMappa(mappaDoppia); !t.isEmpty()) {
            tr = tipo == QLatin1String("TR");
            return t;
        }
    }
    static const struct {
        const char* codice;
        const char* tot;
    } tabella[] = {{"C", "1"},  {"N", "2"},  {"A", "6"},  {"B", "4"},  {"R", "5"}, {"SP", "10"},
                   {"CM", "2"}, {"CS", "7"}, {"CF", "8"}, {"SN", "9"}, {"TR", "3"}};
    for (const auto& v : tabella) {
        if (tipo == QLatin1String(v.codice)) {
            tr = tipo == QLatin1String("TR");
            return QString::fromLatin1(v.tot);
        }
    }
    return QString();
}

} // namespace bn::micrelec
