/*
 * Builds the command texts and frames for the printer and reads its answers, without touching the
 * port. The amount, text and number helpers give the fields their widths, and frame wraps the
 * finished command. leggi is called again on a growing buffer and leaves an incomplete data frame
 * in place for the next call.
 */
#include "register/drivers/macchi/MacchiProtocol.h"

#include "base/Cp1252.h"
#include "register/drivers/common/TestoDriver.h"

#include <cmath>

namespace bn::macchi {

namespace {
constexpr char kStx = 0x02, kEtx = 0x03, kAck = 0x06, kLf = 0x0a, kCr = 0x0d, kNak = 0x15;
const QStringView kDelimitatori = u"\x02\x03";

// Control characters go before padding, so that removing them cannot shorten the field.
QByteArray testo(const QString& t, int n) {
    return toCp1252(driver::pad(driver::senzaDelimitatori(t, kDelimitatori), n));
}

// The width is a minimum: longer numbers are not cut, and a minus sign adds one character, so -5
// in two digits gives "-05".
QByteArray cifre(int64_t n, int larghezza) {
    const QByteArray t = QByteArray::number(n < 0 ? -n : n).rightJustified(larghezza, '0');
    return n < 0 ? "-" + t : t;
}
} // namespace

QByteArray frame(const QByteArray& testo, int sequenza) {
    QByteArray f(1, kStx);
    if (testo != "F") f += cifre(sequenza, 3);
    f += testo;
    // The check covers STX but not ETX. For "F" it is 02 xor 46 = 44 in hex; for "G" with sequence
    // 1 the bytes of "001G" after STX give 74.
    unsigned char x = 0;
    for (const char c : f)
        x ^= static_cast<unsigned char>(c);
    return f + QByteArray::number(x, 16).rightJustified(2, '0').toUpper() + kEtx;
}

int prossimaSequenza(int sequenza) {
    return (sequenza + 1) % 1000;
}

Lettura leggi(QByteArray& buffer, bool attendiDati, QByteArray& dati) {
    while (!buffer.isEmpty()) {
        switch (buffer.at(0)) {
        case kStx: {
            const qsizetype etx = buffer.indexOf(kEtx);
            if (etx < 0) return {};
            if (etx < 4) {
                buffer.remove(0, etx + 1);
                return {Esito::Guasto};
            }
            // Leaves out STX and the three bytes before ETX. With ETX at index 16 the text is 12
            // characters, just enough for matricola, which takes characters 6 to 11; with ETX at 4
            // it is empty.
            dati = buffer.mid(1, etx - 4);
            buffer.remove(0, etx + 1);
            if (buffer.isEmpty()) return {Esito::Fatto};
            break;
        }
        case kAck:
            buffer.remove(0, 1);
            // When data is expected the ACK is only dropped, and reading goes on for the frame
            // behind it.
            if (!attendiDati) return {Esito::Fatto};
            break;
        case kLf:
            buffer.remove(0, 1);
            return {Esito::Lf, !buffer.isEmpty()};
        case kCr:
            return {Esito::Cr};
        case kNak:
            return {Esito::Nak};
        default:
            // Nothing known: the answer stays where it is until the deadline.
            return {};
        }
    }
    return {};
}

QString matricola(const QByteArray& dati) {
    return QString::fromLatin1(dati.mid(6, 6));
}

QByteArray otto(int64_t c) {
    return cifre(c, 8);
}

int64_t centesimi(Currency importo) {
    return std::llround(static_cast<double>(importo.ticks()) / 100.0);
}

// Fixed layout: for department 1 and 4.50, "R01", twelve characters of description, three spaces,
// "00000450".
QByteArray riga(int reparto, const QString& descrizione, Currency importo) {
    return "R" + cifre(reparto, 2) + testo(descrizione, 12) + "   " + otto(centesimi(importo));
}

QByteArray reso(int reparto, Currency importo) {
    return "r" + cifre(reparto, 2) + otto(centesimi(importo));
}

QByteArray scontoValore(Currency importo) {
    return "S" + otto(centesimi(importo));
}

QByteArray percentuale(const char* tipo, float sconto) {
    return QByteArray("I") + tipo + cifre(std::llround(static_cast<double>(sconto)), 2);
}

// Type "N" or number 2 selects "T01"; the other accepted payments go as "T00", whatever their
// type.
std::optional<QByteArray> pagamento(const QString& tipo, int numero, Currency importo) {
    if (numero < 0 || numero > 2) return std::nullopt;
    const bool credito = tipo == QLatin1String("N") || numero == 2;
    return QByteArray(credito ? "T01" : "T00") + otto(centesimi(importo));
}

QByteArray codiceFiscale(const QString& codice) {
    return "f" + testo(codice, 16);
}

QByteArray nonFiscale(const char* tipo, const QString& t) {
    return QByteArray("p") + tipo + testo(t, 24) + "0";
}

QByteArray chiusura(int tipo) {
    return "C" + QByteArray::number(tipo) + "00000";
}

} // namespace bn::macchi
