/*
 * Builds and reads the bytes of the polled protocol without touching the port or keeping state.
 * The command functions turn sale data into text, which the driver converts to bytes and passes to
 * frame with the number of the poll it answers. For received bytes completo must be asked before
 * leggiPoll, which checks the length but not the ending.
 */
#include "register/drivers/fasyeko/FasyEkoProtocol.h"

#include "base/VbFormat.h"
#include "register/drivers/common/TestoDriver.h"

#include <cmath>

namespace bn::fasyeko {

namespace {
const QStringView kMarche = u"$";

QString pulito(const QString& t) {
    return driver::senzaDelimitatori(t, kMarche);
}
} // namespace

std::optional<QByteArray> frame(const QByteArray& comando, char numero) {
    if (comando.size() > kTestoMassimo) return std::nullopt;
    QByteArray f;
    f += '\x03';
    // The longest text gives 38 + 217 = 255, the most one byte can hold.
    f += static_cast<char>(38 + comando.size());
    f += numero;
    f += comando;
    int somma = 0;
    for (const char c : f)
        somma += static_cast<unsigned char>(c);
    // Keeps sum / 64 at 63 or less, so both check characters lie in 32..95. An empty text for
    // message "1" sums 3 + 38 + 49 = 90 and gives 33 and 58.
    somma %= 4096;
    f += static_cast<char>(32 + somma / 64);
    f += static_cast<char>(32 + somma % 64);
    f += kEot;
    return f;
}

int togliSynBel(QByteArray& buffer) {
    int n = 0;
    while (n < buffer.size() && (buffer.at(n) == kSyn || buffer.at(n) == kBel))
        ++n;
    buffer.remove(0, n);
    return n;
}

bool completo(const QByteArray& buffer) {
    return !buffer.isEmpty() && buffer.back() == kEot;
}

std::optional<Poll> leggiPoll(const QByteArray& buffer) {
    if (buffer.size() < 3) return std::nullopt;
    Poll p;
    p.numero = buffer.at(2);
    // Without a fourth byte the status stays blank, which esitoComando takes as busy and
    // attendiPronto as not ready.
    if (buffer.size() > 3) p.stato = buffer.at(3);
    return p;
}

QString campoDescrizione(const QString& descrizione, int larghezza) {
    // The width is held at 0 or more because left() with a negative count returns the whole text.
    const QString d = pulito(descrizione).left(std::max(0, larghezza)).toUpper();
    // Pads but never cuts: "pane" becomes "PANE" and ten blanks, while a text cut at 15 keeps its
    // 15 characters.
    return d.leftJustified(14, u' ');
}

QString percentuale(float valore, bool decimali) {
    return Format(valore, decimali ? QStringLiteral("#0.00") : QStringLiteral("#0"));
}

// Two "pane" at 1.50 in department 3 with 10 percent off end in "$C2,000A1,50@3B10H". A negative
// quantity goes as "E" and its absolute value.
QString comandoRiga(float qta, Currency prezzo, int16_t reparto, const QString& descrizione,
                    Currency scontoValore, float sconto, bool decimali, int larghezza) {
    QString c = QStringLiteral("*SC$") + campoDescrizione(descrizione, larghezza) + QStringLiteral("$C");
    if (qta > 0)
        c += Format(qta, QStringLiteral("#0.000"));
    else
        c += QStringLiteral("E") + Format(std::fabs(qta), QStringLiteral("#0.000"));
    c += QStringLiteral("A") + Format(prezzo, QStringLiteral("#0.00")) + QStringLiteral("@") +
         QString::number(reparto) + QStringLiteral("B");
    // At most one discount goes out: a percentage other than 0 wins over the value.
    if (sconto > 0)
        c += percentuale(sconto, decimali) + QStringLiteral("H");
    else if (sconto < 0)
        c += percentuale(-sconto, decimali) + QStringLiteral("I");
    else if (scontoValore > Currency())
        c += Format(scontoValore, QStringLiteral("#0.00")) + QStringLiteral("J");
    return c;
}

QString comandoSubtotale(Currency scontoValore, float sconto, bool decimali) {
    QString c = QStringLiteral("*SQ");
    // Unlike in a row, value and percentage can both go: 1.50 and 10 give "*SQ1,50J10H".
    if (scontoValore > Currency()) c += Format(scontoValore, QStringLiteral("#0.00")) + QStringLiteral("J");
    if (sconto > 0)
        c += percentuale(sconto, decimali) + QStringLiteral("H");
    else if (sconto < 0)
        c += percentuale(-sconto, decimali) + QStringLiteral("I");
    return c;
}

QChar tastoPagamento(const QString& tipo, int16_t numero) {
    if (tipo == QLatin1String("C")) return u'K';
    if (tipo == QLatin1String("A")) return u'L';
    if (tipo == QLatin1String("R") || tipo == QLatin1String("B")) return u'N';
    if (tipo == QLatin1String("N")) return u'M';
    // Reached only when the kind matches none above, in capitals: number 3 gives "K" + 2, which is
    // "M".
    if (numero >= 1 && numero <= 6) return QChar(u'K' + (numero - 1));
    return u'K';
}

QString comandoPagamento(Currency importo, const QString& tipo, int16_t numero) {
    QString c = QStringLiteral("*S");
    // An amount of 0 or less is left out, so only the key follows; 12.50 of kind "C" gives
    // "*S12,50K".
    if (importo > Currency()) c += Format(importo, QStringLiteral("######0.00"));
    return c + tastoPagamento(tipo, numero);
}

QString comandoTesto(const QString& testo, int larghezza) {
    return QStringLiteral("*T ") + pulito(testo).left(std::max(0, larghezza)).toUpper();
}

QString comandoDisplay(const QString& riga) {
    return QStringLiteral("*U ") + driver::pad(pulito(riga), 14);
}

QString comandoTestoEr400(const QString& testo, int16_t livello, int larghezza) {
    return QStringLiteral("*T ") +
           driver::testoSicuro(testo, livello, u"$~", true).left(std::max(0, larghezza)) +
           QStringLiteral("~");
}

QString comandoCodiceFiscale(const QString& codice) {
    return QStringLiteral("*So$") + pulito(codice).trimmed().toUpper() + QStringLiteral("$Q");
}

QString codiceCentrato(const QString& codice, int larghezza) {
    const int l = static_cast<int>(codice.size());
    // Width 21 and 16 characters give 2.5, rounded to 2 blanks before and 3 after; width 19 gives
    // 1.5, so 2 before and 1 after.
    const int b = static_cast<int>(std::nearbyint((larghezza - l) / 2.0));
    if (b <= 0) return codice;
    return QString(b, u' ') + codice + QString(std::max(0, larghezza - l - b), u' ');
}

} // namespace bn::fasyeko
