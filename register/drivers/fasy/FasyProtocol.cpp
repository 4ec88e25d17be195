/*
 * Holds the FASY wire format apart from any port: building frames and command texts on one side,
 * reading the register's bytes on the other. The comando functions compose texts from numero and
 * testoCampo, and frame wraps the finished bytes. Ricezione::ricevi is the one part with memory;
 * its state lasts between calls, so a message may arrive in pieces.
 */
#include "register/drivers/fasy/FasyProtocol.h"

#include "register/RegisterConfig.h"
#include "register/drivers/common/TestoDriver.h"

#include <cmath>

namespace bn::fasy {

std::optional<QByteArray> frame(const QByteArray& comando, char sequenza) {
    if (comando.size() > kComandoMassimo) return std::nullopt;
    QByteArray f;
    f += kEot;
    // The length travels as one character, 47 plus the byte count: a three-byte command gives 50,
    // the character "2".
    f += static_cast<char>(47 + comando.size());
    f += sequenza;
    f += '!';
    f += comando;
    f += kStx;
    // The check is the XOR of everything from EOT to STX, cut to seven bits and raised by 40, so
    // it lies between 40 and 167 and cannot be mistaken for STX or ETX. An XOR of 0x8A becomes
    // 0x0A, then 50.
    unsigned char x = 0;
    for (const char c : f)
        x ^= static_cast<unsigned char>(c);
    f += static_cast<char>(40 + (x & 0x7f));
    f += kEtx;
    return f;
}

// Counts up to 127, then starts again from kPrimaSequenza.
char sequenzaSeguente(char sequenza) {
    const int s = static_cast<unsigned char>(sequenza) + 1;
    return s > 127 ? kPrimaSequenza : static_cast<char>(s);
}

// Rounds first, then writes a fixed number of decimals with a comma: 12.5 with two decimals gives
// "12,50".
QString numero(Currency valore, int decimali) {
    const Currency v = ArrotondaDecimali(valore, static_cast<int16_t>(decimali));
    return QString::number(v.toDouble(), 'f', decimali).replace(u'.', u',');
}

QString numero(float valore, int decimali) {
    return numero(Currency::fromDouble(static_cast<double>(valore)), decimali);
}

QString testoCampo(const QString& testo) {
    return driver::senzaDelimitatori(testo, u"$");
}

// Two pieces at 3.50 in department 1, described as CAFFE, give "%S2,000X3,50@$CAFFE$1R". A
// negative quantity takes the "%SB" form with its sign removed, so -1 is written as 1,000 and does
// not use the short form for one piece.
QString comandoRiga(float qta, Currency prezzo, int16_t reparto, const QString& descrizione,
                    Currency scontoValore, float sconto, int larghezza) {
    if (qta == 0) return {};
    QString c;
    if (qta < 0)
        c = QStringLiteral("%SB") + numero(-qta, 3) + u'X' + numero(prezzo, 2) + u'@';
    else if (qta == 1)
        c = QStringLiteral("%S") + numero(prezzo, 2) + u'@';
    else
        c = QStringLiteral("%S") + numero(qta, 3) + u'X' + numero(prezzo, 2) + u'@';
    const QString d = testoCampo(descrizione);
    if (!d.isEmpty() && larghezza > 0) c += u'$' + d.left(larghezza) + u'$';
    c += QString::number(reparto) + u'R';
    // One adjustment at most is added, and a percentage wins over an amount. The sign picks the
    // code, and the number itself is sent positive.
    if (sconto > 0)
        c += numero(sconto, 2) + QStringLiteral("@1M");
    else if (sconto < 0)
        c += numero(-sconto, 2) + QStringLiteral("@2M");
    else if (scontoValore > Currency())
        c += numero(scontoValore, 2) + QStringLiteral("@3M");
    else if (scontoValore < Currency())
        c += numero(-scontoValore, 2) + QStringLiteral("@4M");
    return c;
}

std::optional<QString> comandoSubtotale(Currency scontoValore, float sconto) {
    if (sconto > 0) return QStringLiteral("%S") + numero(sconto, 2) + QStringLiteral("@5M");
    if (scontoValore > Currency())
        return QStringLiteral("%S") + numero(scontoValore, 2) + QStringLiteral("@6M");
    if (sconto == 0 && scontoValore == Currency()) return QStringLiteral("%SQ");
    return std::nullopt;
}

// Type "A" with 20.00 gives "%S20,00@2C"; a zero amount is left out, giving "%S2C". Without a
// type, a number outside 1-39 falls back to 1.
QString comandoTotale(Currency importo, const QString& tipo, int16_t numeroTotale) {
    QString n;
    if (tipo.isEmpty())
        n = numeroTotale >= 1 && numeroTotale <= 39 ? QString::number(numeroTotale) : QStringLiteral("1");
    else if (tipo == QLatin1String("C"))
        n = QStringLiteral("1");
    else if (tipo == QLatin1String("A"))
        n = QStringLiteral("2");
    else if (tipo == QLatin1String("N"))
        n = QStringLiteral("3");
    else if (tipo == QLatin1String("R"))
        n = QStringLiteral("4");
    else if (tipo == QLatin1String("B"))
        n = QStringLiteral("40");
    QString c = QStringLiteral("%S");
    if (importo != Currency()) c += numero(importo, 2) + u'@';
    return c + n + u'C';
}

// Returns how many messages were completed, which is how many ACKs the caller owes. ACK, NAK and
// CAN are tested first, so they end even an open message; SYN and BEL inside a message are kept as
// its content.
int Ricezione::ricevi(const QByteArray& dati) {
    int ack = 0;
    for (const char c : dati) {
        switch (c) {
        case kAck:
            stato = Accettato;
            inMessaggio = false;
            continue;
        case kNak:
            stato = Ripeti;
            inMessaggio = false;
            continue;
        case kCan:
            stato = Rifiutato;
            inMessaggio = false;
            continue;
        default:
            break;
        }
        if (inMessaggio) {
            risposta += c;
            if (c == kEtx) {
                inMessaggio = false;
                stato = Accettato;
                ++ack;
            }
            continue;
        }
        if (c == kSyn) {
            syn = true;
        } else if (c == kBel) {
            bel = true;
        } else if (c == kEot) {
            // A new message replaces the previous answer, so after several in one read only the
            // last remains.
            risposta = QByteArray(1, kEot);
            inMessaggio = true;
            stato = MessaggioAperto;
        } else {
            stato = Rifiutato;
        }
    }
    return ack;
}

QStringList dumpSeriale(const QString& etichetta, const QByteArray& dati) {
    QStringList righe{QStringLiteral("  ") + etichetta + QStringLiteral(" dump seriale dec(hex)")};
    for (qsizetype i = 0; i < dati.size(); i += 8) {
        QString r = QStringLiteral("      ");
        for (const char c : dati.mid(i, 8)) {
            const int b = static_cast<unsigned char>(c);
            // Byte 27 is written "027[1B]"; the unsigned cast above keeps bytes over 127 from
            // showing as negative.
            r += QStringLiteral("%1[%2]  ")
                     .arg(b, 3, 10, QLatin1Char('0'))
                     .arg(b, 2, 16, QLatin1Char(' '))
                     .toUpper();
        }
        righe << r;
    }
    return righe;
}

} // namespace bn::fasy
