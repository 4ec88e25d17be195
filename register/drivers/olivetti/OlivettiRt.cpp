/*
 * Supplies the RT drivers with frames, reply reading, and the codes, fields and texts of payments,
 * discounts, references and reprints. Serial and network frames carry the same payload, the first
 * with a sum and the second without. `leggiRisposta` brings both reply shapes to the same field
 * reader, guided by `coda`, the number of bytes after the payload. Subtotal changes start from the
 * row change and adapt its fields. Results depend on the arguments alone.
 */
#include "register/drivers/olivetti/OlivettiRt.h"

#include "base/VbFormat.h"
#include "register/RegisterConfig.h"
#include "register/drivers/common/TestoDriver.h"

namespace bn::olivetti::rt {

std::optional<QByteArray> frameSeriale(const QString& comando, int numeroCampi, const QStringList& campi) {
    return frameComando(comando, numeroCampi, campi);
}

std::optional<QByteArray> frameRete(const QString& comando, int numeroCampi, const QStringList& campi) {
    auto p = payload(comando, numeroCampi, campi);
    // With no sum to compute, the kSommaMassima limit does not apply here; only a field that is
    // too long is refused.
    if (!p) return std::nullopt;
    p->prepend(STX).append(ETX);
    return p;
}

Answer leggiRisposta(const QByteArray& buffer, int coda) {
    Answer a;
    const qsizetype fine = fineFrame(buffer, 0);
    // The frame must hold at least STX and its tail: 6 bytes for `coda` 5, 2 for `coda` 1.
    // Otherwise the answer goes back without fields, and the slices below can rely on that size.
    if (fine < 0 || fine < 1 + coda) return a;
    const QByteArray frame = buffer.left(fine);
    if (coda == 5) {
        a.risposta = decodificaRisposta(frame);
        const QByteArray p = frame.mid(1, frame.size() - 6);
        a.sommaRicevuta = frame.mid(frame.size() - 5, 4);
        // A payload whose sum is over the limit gives an empty text, which cannot match the four
        // characters received.
        a.sommaCalcolata = somma(p).value_or(QByteArray());
        // A malformed frame is reported by `valida` alone, not as a wrong sum as well.
        a.sommaErrata = a.risposta.valida && a.sommaRicevuta != a.sommaCalcolata;
        return a;
    }
    // The network frame has no check: blank check places give it the
    // serial shape the field reader expects.
    QByteArray seriale = frame.left(fine - 1);
    // These zeros only fill the places that the reader skips and are not compared with anything.
    seriale.append("0000").append(ETX);
    a.risposta = decodificaRisposta(seriale);
    return a;
}

ModoChiusura modoChiusura(const QString& valore, bool rete) {
    const QString v = valore.toUpper();
    if (v == QLatin1String("NONE")) return Nessuna;
    if (v == QLatin1String("READTHENCLOSE")) return LeggiEChiudi;
    // CMD1080 counts only on the network; on the serial line it ends as Altra, like any unknown or
    // empty value.
    if (rete && v == QLatin1String("CMD1080")) return Solo1080;
    return Altra;
}

bool messaggiAvvio(const QString& rigaComando) {
    return rigaComando.contains(QLatin1String("/DBG"));
}

QString codicePagamento(const QString& TotType, int16_t TotNum, bool modoRT) {
    if (TotType == QLatin1String("C")) return QStringLiteral("1");
    if (TotType == QLatin1String("A")) return QStringLiteral("2");
    if (TotType == QLatin1String("R") || TotType == QLatin1String("B")) return QStringLiteral("4");
    // The one code that depends on the mode: "N" is "5" in RT mode and "3" outside it.
    if (TotType == QLatin1String("N")) return modoRT ? QStringLiteral("5") : QStringLiteral("3");
    // An unknown code sends the payment's own number.
    return QString::number(TotNum);
}

std::optional<QString> codiceBarcode(const QString& tipo) {
    static const std::pair<const char*, const char*> tipi[] = {
        {"EAN13", "1"}, {"EAN8", "2"}, {"UPCA", "3"}, {"UPCE", "4"}, {"CODE39", "6"}};
    for (const auto& [nome, codice] : tipi)
        if (tipo == QLatin1String(nome)) return QString::fromLatin1(codice);
    return std::nullopt;
}

QString codiceLotteria(const QString& codice) {
    const QString t = codice.trimmed();
    // Tested before padding, so a code made only of blanks stays an empty text.
    return t.isEmpty() ? QString() : driver::pad(t, 8);
}

namespace {
QString quattroCifre(int64_t n) {
    // Pads but does not cut, and puts the sign before the zeros: -5 gives "-0005", 12345 stays
    // five digits long.
    const QString cifre = QString::number(n < 0 ? -n : n).rightJustified(4, u'0');
    return n < 0 ? u'-' + cifre : cifre;
}

std::optional<int64_t> contatore(const std::optional<QString>& campo) {
    if (!campo) return std::nullopt;
    const QString t = campo->trimmed();
    // Nine digits at most keep the value within 32 bits, so adding 1 to it later cannot overflow.
    if (t.isEmpty() || t.size() > 9) return std::nullopt;
    for (const QChar c : t)
        if (!c.isDigit()) return std::nullopt;
    return t.toLongLong();
}
} // namespace

QString riferimentoDocumento(int32_t chiusura, int32_t documento) {
    // Closure 12 and document 345 give "00120345".
    return quattroCifre(chiusura) + quattroCifre(documento);
}

QString riferimentoUltimo(const std::optional<QString>& contatoreChiusure,
                          const std::optional<QString>& contatoreDocumenti) {
    const auto chiusura = contatore(contatoreChiusure);
    const auto documento = contatore(contatoreDocumenti);
    if (!chiusura || !documento) return QStringLiteral("00000000");
    // The document belongs to the closure still to come, hence the + 1: counters "41" and "7" give
    // "00420007". If either counter is unreadable, the whole reference is zeros.
    return quattroCifre(*chiusura + 1) + quattroCifre(*documento);
}

QString importoLocale(Currency c) {
    return Format(c, QStringLiteral("0.00"));
}

QString rigaTesto(float qta, Currency prezzo, const QString& descrizione, int larghezza) {
    const QString n = (qta >= 0 ? QStringLiteral(" ") : QString()) + numero(qta);
    const QString quantita = (QStringLiteral("   ") + n).right(4);
    const QString importo = (QString(10, u' ') + importoLocale(prezzo)).right(9);
    // The fixed columns take 16 characters: quantity 4, " x " 3, price 9. In 40 columns the
    // description gets 24; at 16 or fewer it disappears and the line stays 16 wide.
    const int spazio = std::max(0, larghezza - 4 - 3 - 9);
    return quantita + QStringLiteral(" x ") + descrizione.left(spazio).leftJustified(spazio) + importo;
}

// A percentage in range wins over an amount; one above 100, or at -100 and below, is ignored and
// the amount is tried. The value returned is signed to be added to the total: negative for a
// discount, positive for a surcharge.
std::optional<Variazione> variazioneRiga(Currency base, Currency ScontoValore, float Sconto) {
    const double s = static_cast<double>(Sconto);
    if (Sconto > 0 && Sconto <= 100) {
        // Base 50 with 10 gives 5.00: the value is -5, the text "SCONTO 10%" and the last field
        // "10".
        const Currency d = ArrotondaDecimali(base * (s / 100.0), 2);
        const QString n = numero(Sconto);
        return Variazione{-d,
                          {QStringLiteral("1"), QStringLiteral("0"), QStringLiteral("SCONTO ") + n + u'%', n},
                          QStringLiteral("     - SCONTO ") + importo(d)};
    }
    if (Sconto > -100 && Sconto < 0) {
        const Currency m = ArrotondaDecimali(base * (-s / 100.0), 2);
        const QString n = numero(-Sconto);
        return Variazione{m,
                          {QStringLiteral("3"), QStringLiteral("0"), QStringLiteral("MAGG. ") + n + u'%', n},
                          QStringLiteral("     + MAGG. ") + importo(m)};
    }
    if (ScontoValore > Currency()) {
        const Currency v = ArrotondaDecimali(ScontoValore, 2);
        return Variazione{
            -v,
            {QStringLiteral("2"), QStringLiteral("0"), QStringLiteral("SCONTO ASS."), numero(ScontoValore)},
            QStringLiteral("     - SCONTO ") + importo(ScontoValore)};
    }
    if (ScontoValore < Currency()) {
        // An amount of -1.5 is a surcharge: the value is +1.50 and the field carries "1.5" without
        // a sign.
        const Currency v = ArrotondaDecimali(-ScontoValore, 2);
        return Variazione{
            v,
            {QStringLiteral("4"), QStringLiteral("0"), QStringLiteral("MAGG. ASS."), numero(-ScontoValore)},
            QStringLiteral("     + MAGG. ") + importo(-ScontoValore)};
    }
    return std::nullopt;
}

std::optional<Variazione> variazioneSubtotale(Currency base, Currency ScontoValore, float Sconto,
                                              bool nettuna) {
    auto v = variazioneRiga(base, ScontoValore, Sconto);
    if (!v) return v;
    v->riga.clear();
    // Must match the ranges of `variazioneRiga`: if they differed, the value sent could come from
    // the argument that was not used there.
    const bool percentuale = Sconto > -100 && Sconto <= 100 && Sconto != 0;
    const Currency valore = percentuale ? Currency::fromDouble(std::abs(static_cast<double>(Sconto)))
                                        : (ScontoValore < Currency() ? -ScontoValore : ScontoValore);
    if (nettuna) {
        // Only the kind code survives from the row. A 10% discount goes out as "1", "1", an empty
        // text and "10.00".
        v->campi = {v->campi[0], QStringLiteral("1"), QString(), importo(valore)};
    } else if (!percentuale) {
        const QString n = numero(valore);
        // Only a fixed amount gets its figure into the text, such as "SCONTO 2.5"; a percentage
        // already has it from the row.
        v->campi[2] = (ScontoValore > Currency() ? QStringLiteral("SCONTO ") : QStringLiteral("MAGG. ")) + n;
    }
    return v;
}

QStringList campiRistampa(const QDateTime& giorno, int32_t numero) {
    const QString d = data(giorno);
    return {d,
            QStringLiteral("1"),
            d,
            QStringLiteral("9"),
            QStringLiteral("1"),
            QString::number(numero),
            QString::number(static_cast<int64_t>(numero) + 1),
            QStringLiteral("1")};
}

bool dataVuota(const QDateTime& d) {
    // The zero day is a valid QDate, so it needs its own test.
    return !d.isValid() || d.date() == QDate(1899, 12, 30);
}

} // namespace bn::olivetti::rt
