/*
 * Builds and reads the wire frames of the ELA 1.6 and formats the amounts and payment names
 * printed with it. A command goes through `frame`, which encodes it and its fields as elements,
 * sums those bytes without the STX, and closes with the sum and ETX. For a reply, `stato` reads
 * the status that follows a prefix whose length the caller gives, and `erroreStato` turns it into
 * an error or into nothing. No function keeps state between calls.
 */
#include "register/drivers/olivetti/OlivettiEla16.h"

#include "base/VbFormat.h"
#include "register/drivers/olivetti/OlivettiGes.h"

#include <cmath>

namespace bn::olivetti::ela16 {

std::optional<QByteArray> elementiCampi(const QStringList& campi) {
    QByteArray out;
    // Fields past the fifth are ignored without an error.
    for (qsizetype i = 0; i < campi.size() && i < 5; ++i) {
        // Cleaned before the test, so a field made only of control characters counts as empty.
        const QString testo = testoCampo(campi[i]);
        // F3 holds its place (as a blank) when F4 follows it.
        const bool terzoConQuarto = i == 2 && campi.size() > 3 && !testoCampo(campi[3]).isEmpty();
        // {"A", "", "", "B"} goes out as A, a lone blank and B: F2 is dropped, F3 is kept because
        // F4 has text.
        if (testo.isEmpty() && !terzoConQuarto) continue;
        const auto e = elemento(testo);
        if (!e) return std::nullopt;
        out += *e;
    }
    return out;
}

QByteArray prefisso(const QString& comando) {
    // A command too long for one element leaves the STX alone, with no error.
    return QByteArray(1, STX) + elemento(comando).value_or(QByteArray());
}

QByteArray somma(const QByteArray& dati) {
    unsigned s = 0;
    for (const char c : dati)
        s += static_cast<unsigned char>(c);
    // The mask keeps the low 16 bits: a sum of 65537 gives "0001".
    return QByteArray::number(s & 0xFFFFu, 16).toUpper().rightJustified(4, '0');
}

std::optional<QByteArray> frame(const QString& comando, const QStringList& campi) {
    const auto c = elemento(comando);
    const auto f = elementiCampi(campi);
    if (!c || !f) return std::nullopt;
    const QByteArray corpo = *c + *f;
    return QByteArray(1, STX) + corpo + somma(corpo) + QByteArray(1, ETX);
}

std::optional<int> stato(const QByteArray& frame, qsizetype lunghezzaPrefisso) {
    // The ETX closes the frame: the status must end before it.
    const qsizetype fine = frame.size() - 1;
    // Also guarantees that the length character read next lies inside the frame.
    if (lunghezzaPrefisso >= fine) return std::nullopt;
    // A length character '"' (34) announces two characters, so '"' followed by "10" is status 10.
    const int n = static_cast<unsigned char>(frame.at(lunghezzaPrefisso)) - 32;
    if (n < 0 || lunghezzaPrefisso + 1 + n > fine) return std::nullopt;
    // The range test below is negated so that a NaN would be refused too. Its upper limit is 32767
    // - 1000.
    const double v = Val(QString::fromLatin1(frame.mid(lunghezzaPrefisso + 1, n)));
    // The error number (1000 + status) must stay a 16-bit value.
    if (!(v >= -32768.0 && v <= 31767.0)) return std::nullopt;
    return static_cast<int>(std::lround(v));
}

std::optional<ErroreStato> erroreStato(int s) {
    const QString carta = QStringLiteral("Carta terminata o problema carta");
    QString testo;
    int32_t risultato = 1;
    switch (s) {
    case 0:
    case 10:
    case 12:
        return std::nullopt;
    case 1:
        testo = QStringLiteral("Periferica sconnessa");
        break;
    case 2:
        testo = QStringLiteral("Comando non gestito");
        break;
    case 3:
        testo = QStringLiteral("Stringa non valida");
        break;
    case 4:
        testo = QStringLiteral("Carta incastrata nella stampante");
        break;
    case 5:
        testo = QStringLiteral("Comando non compatibile");
        break;
    case 6:
        testo = QStringLiteral("Coperchio aperto");
        break;
    case 7:
    case 11:
    case 13:
    case 14:
    case 15:
    case 16:
    case 17:
        testo = carta;
        risultato = 30;
        break;
    case 8:
        testo = QStringLiteral("Anomalia generica");
        break;
    case 999:
        testo = QStringLiteral("Verificare posizione chiave!");
        break;
    default:
        testo = QStringLiteral("Errore registratore di cassa");
    }
    // Status 7 gives number 1007 with result 30, status 8 gives 1008 with result 1.
    return ErroreStato{1000 + s, QStringLiteral("Ricevuto da ECR:\r\n") + testo, risultato};
}

QString importo(double v) {
    return Format(v, QStringLiteral("#0.00"));
}

QString percentuale(float v) {
    return Str(v).trimmed() + u'%';
}

QString quantitaPrezzo(float qta, Currency prezzo) {
    return CStr(qta) + u'x' + CStr(prezzo);
}

QString totaleMemorizzato(Currency c) {
    return CStr(c).replace(u',', u'.');
}

// Keeps the column width at the cost of the leading digits: 12345.67 in width 5 becomes "45,67".
QString cifraRapporto(double v, int larghezza) {
    const QString s = Format(v, QStringLiteral("0.00"));
    return s.size() > larghezza ? s.right(larghezza) : s.rightJustified(larghezza, u' ');
}

// The line is 17 characters wide for any values: 5, the percent sign and 11.
QString rigaRapporto(float aliquota, Currency totale) {
    return cifraRapporto(static_cast<double>(aliquota), 5) + u'%' + cifraRapporto(totale.toDouble(), 11);
}

} // namespace bn::olivetti::ela16

namespace bn::olivetti {

// A known code wins over the number: "A" with 5 is ASSEGNO. The comparison is case-sensitive, so
// "a" falls through to the number.
QString nomePagamento(const QString& tipo, int16_t numero) {
    static const struct {
        const char* codice;
        const char* nome;
    } perCodice[] = {
        {"C", "CONTANTE"}, {"A", "ASSEGNO"}, {"R", "CARTA DI CREDITO"}, {"B", "BANCOMAT"}, {"N", "CREDITO"}};
    for (const auto& p : perCodice)
        if (tipo == QLatin1String(p.codice)) return QString::fromLatin1(p.nome);
    switch (numero) {
    case 2:
        return QStringLiteral("ASSEGNO");
    case 3:
        return QStringLiteral("CARTA DI CREDITO");
    case 4:
        return QStringLiteral("BANCOMAT");
    case 5:
        return QStringLiteral("CREDITO");
    default:
        return QStringLiteral("CONTANTE");
    }
}

} // namespace bn::olivetti
