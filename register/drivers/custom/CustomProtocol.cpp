/*
 * Builds and takes apart the byte frames of the printer protocol, and formats the fixed-width
 * fields that go into them. Outgoing texts are cleaned, cut or padded first, then frame wraps them
 * with check digits. Incoming bytes go through estraiRisposta, after which codiceErrore and campo
 * read them by position.
 */
#include "register/drivers/custom/CustomProtocol.h"

#include "base/Cp1252.h"

#include <cstdlib>

namespace bn::custom {

// With a total of 10.00 and 20.00 paid, the total becomes zero, the change 10.00, and 20.00 is
// returned. The change is left untouched when nothing is overpaid.
Currency pagaNonFiscale(Currency importo, Currency& totale, Currency& resto) {
    if (importo > Currency()) {
        totale -= importo;
        if (totale < Currency()) {
            resto = -totale;
            totale = Currency();
        }
        return importo;
    }
    const Currency pagato = totale;
    totale = Currency();
    return pagato;
}

// The unsigned cast matters for accented letters: their bytes lie above 127 and could otherwise be
// added as negative numbers.
int checksum(const QByteArray& corpo) {
    int somma = 0;
    for (const char c : corpo)
        somma = (somma + static_cast<unsigned char>(c)) % 100;
    return somma;
}

// Group "1" with command "011" and no data gives the body "0001011", whose bytes add up to 339, so
// the check digits are "39".
QByteArray frame(const QString& gruppo, const QString& comando, const QString& dati) {
    const QByteArray corpo = toCp1252(QStringLiteral("000") + gruppo + comando + dati);
    QByteArray f;
    f.reserve(corpo.size() + 4);
    f += STX;
    f += corpo;
    const int check = checksum(corpo);
    f += static_cast<char>('0' + check / 10);
    f += static_cast<char>('0' + check % 10);
    f += ETX;
    return f;
}

// Bytes before the STX, such as an ACK still in the buffer, are skipped. The answer's check digits
// stay at its end.
std::optional<QByteArray> estraiRisposta(const QByteArray& ricevuto) {
    const int inizio = ricevuto.indexOf(STX);
    if (inizio < 0) return std::nullopt;
    const int fine = ricevuto.indexOf(ETX, inizio + 1);
    if (fine < 0) return std::nullopt;
    return ricevuto.mid(inizio, fine - inizio);
}

std::optional<QString> codiceErrore(const QByteArray& risposta) {
    if (campo(risposta, 5, 3) != QLatin1String("ERR")) return std::nullopt;
    return campo(risposta, 8, 2);
}

QString campo(const QByteArray& risposta, int posizione, int lunghezza) {
    if (posizione < 1 || posizione > risposta.size()) return QString();
    return fromCp1252(risposta.mid(posizione - 1, lunghezza));
}

QString importo9(Currency importo) {
    int64_t tick = importo.ticks();
    if (tick < 0) tick = -tick;
    // A cent is 100 ticks: 47850 ticks (4.785) become 479, sent as "000000479".
    const int64_t centesimi = (tick + 50) / 100;
    return zeri(centesimi, 9);
}

QString tagliaPad(const QString& testo, int n) {
    if (testo.size() >= n) return testo.left(n);
    return testo + QString(n - testo.size(), u' ');
}

QString campoTesto(const QString& testo) {
    const QString t = testo.left(99);
    return QStringLiteral("1") + zeri(t.size(), 2) + t;
}

QString senzaControlli(const QString& testo) {
    QString t = testo;
    for (QChar& c : t) {
        if (c.unicode() < 32 || c.unicode() == 127) c = u' ';
    }
    return t;
}

// Longer numbers are not cut: 12345 in four digits gives five characters and shifts the fields
// after it, so callers must keep to the range.
QString zeri(int64_t numero, int cifre) {
    const QString n = QString::number(std::llabs(numero));
    const QString corpo = n.size() >= cifre ? n : QString(cifre - n.size(), u'0') + n;
    return numero < 0 ? QStringLiteral("-") + corpo : corpo;
}

std::optional<Pagamento> pagamento(const QString& tipo) {
    static const std::pair<const char*, Pagamento> tabella[] = {
        {"C", {1, "CONTANTE", "CONTANTE"}},
        {"A", {2, "ASSEGNO", "ASSEGNI"}},
        {"R", {3, "CARTA CREDITO", "CARTE.CRED."}},
        {"B", {8, "BANCOMAT", "BANCOMAT"}},
        {"N", {7, "CREDITO MERCI", "CREDITO"}},
        {"CM", {7, "CREDITO MERCI", "NON PAGATO MERCE"}},
        {"CS", {50, "CREDITO SERVIZI", "NON PAGATO SERVIZI"}},
        {"CF", {51, "SEGUE FATTURA", "NON PAGATO FATTURE"}},
        {"SN", {52, "CREDITO SSN", "NON PAGATO SSN"}},
        {"TR", {5, "TICKET RESTAURANT", "TICKET RESTAURANT"}},
        {"SP", {53, "SCONTO A PAGARE", nullptr}},
    };
    for (const auto& [codice, voce] : tabella) {
        if (tipo == QLatin1String(codice)) return voce;
    }
    return std::nullopt;
}

} // namespace bn::custom
