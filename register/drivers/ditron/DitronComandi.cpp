/*
 * Turns till operations into key sequences for the Ditron registers: a command text starts with
 * "A", and amounts are formatted as text first, then mapped to key codes digit by digit. Nothing
 * here touches the port or keeps state. The row and subtotal builders also change the running
 * total the caller passes in, so it follows what is keyed. Builders that can refuse their input
 * return an empty optional, which the caller must test before use.
 */
#include "register/drivers/ditron/DitronComandi.h"

#include "base/Cp1252.h"
#include "base/VbFormat.h"
#include "register/RegisterConfig.h"

#include <cmath>

namespace bn::ditron {

namespace {

QByteArray a(std::initializer_list<int> tasti) {
    QByteArray t("A");
    for (const int k : tasti)
        t.append(static_cast<char>(k));
    return t;
}

// An amount computed in floating point, taken to four decimals and rounded to two.
Currency arrotonda2(double valore) {
    return ArrotondaDecimali(Currency::fromDouble(valore), 2);
}

QString importo(Currency c) {
    return Format(c, QStringLiteral("#0.00"));
}

} // namespace

// Both comma and point become the separator key, so the result does not depend on which one the
// formatting produced: "10.50" gives 01 0A 0D 05 0A.
QByteArray cifreInTasti(const QString& numero) {
    QByteArray t;
    t.reserve(numero.size());
    for (const QChar c : numero) {
        if (c == QLatin1Char(',') || c == QLatin1Char('.'))
            t.append(char(0x0D));
        else if (c >= QLatin1Char('1') && c <= QLatin1Char('9'))
            t.append(static_cast<char>(c.unicode() - '0'));
        else
            t.append(char(0x0A));
    }
    return t;
}

// Control characters are dropped, not replaced by a blank: "a", tab, "b" becomes "ab".
QString senzaControlli(const QString& testo) {
    QString t;
    t.reserve(testo.size());
    for (const QChar c : testo)
        if (c.unicode() >= 0x20 && c.unicode() != 0x7F) t.append(c);
    return t;
}

std::optional<QByteArray> comandoRiga(float qta, Currency prezzo, int reparto, Currency scontoValore,
                                      float sconto, const OpzioniRiga& o, Currency& totale) {
    // Checked before anything else so that a refused row leaves `totale` alone. The limit comes
    // from the key code 74 + reparto: 181 gives 255, the last value that fits in a byte.
    if (reparto < 0 || reparto > 181) return std::nullopt;
    // Eco without modoRed takes percentages strictly between -100 and 100; the other cases also
    // accept a 100 discount and put no limit on the surcharge.
    const bool strette = o.classe == Classe::Eco && !o.modoRed;
    QByteArray t("A");
    // The sign travels as a key of its own, because the quantity is keyed below as an absolute
    // value.
    if (qta < 0) t.append(char(0x1C));
    // With quantity 0 neither quantity nor price is keyed, only the department key, and the row
    // adds nothing to the total.
    if (qta != 0) {
        const double q = std::fabs(static_cast<double>(qta));
        if (!(o.classe == Classe::Eco && o.modoRed && qta == 1.0f)) {
            // Whole quantities go without decimals: 3 is keyed 03 1B, while 1.5 becomes "1.500"
            // and is keyed 01 0D 05 0A 0A 1B.
            const QString testo =
                Format(q, q == std::floor(q) ? QStringLiteral("#0") : QStringLiteral("#0.000"));
            t.append(cifreInTasti(testo)).append(char(0x1B));
        }
        t.append(cifreInTasti(importo(prezzo)));
    }
    t.append(static_cast<char>(74 + reparto));
    // The quantity keeps its sign here, so -2 at 3.00 lowers the total by 6.00.
    const double riga = prezzo.toDouble() * static_cast<double>(qta);
    totale += arrotonda2(riga);
    const bool sconta = strette ? (sconto > 0 && sconto < 100) : (sconto > 0 && sconto <= 100);
    const bool maggiora = strette ? (sconto < 0 && sconto > -100) : sconto < 0;
    if (sconta)
        t.append(cifreInTasti(Format(static_cast<double>(sconto), QStringLiteral("0.00"))))
            .append(char(0x1F));
    if (maggiora)
        t.append(cifreInTasti(Format(std::fabs(static_cast<double>(sconto)), QStringLiteral("##"))))
            .append(char(0x20));
    // The sign of the percentage does both jobs: on a row of 20.00, 10 takes 2.00 off and -10 adds
    // 2.00.
    if (sconta || maggiora) totale -= arrotonda2(riga * static_cast<double>(sconto) / 100.0);
    // A positive amount is a discount (0x21) and a negative one a surcharge (0x22); the keys carry
    // the absolute value, the total uses the signed one.
    if (scontoValore != Currency()) {
        const Currency assoluto = scontoValore < Currency() ? -scontoValore : scontoValore;
        t.append(cifreInTasti(importo(assoluto))).append(scontoValore > Currency() ? char(0x21) : char(0x22));
        totale -= ArrotondaDecimali(scontoValore, 2);
    }
    return t;
}

std::optional<QByteArray> comandoDescrizione(const QString& descrizione) {
    const QByteArray testo = toCp1252(senzaControlli(descrizione));
    // The size is measured after the conversion to Cp1252, since the length byte counts the bytes
    // sent.
    if (testo.size() > 255) return std::nullopt;
    QByteArray t = a({0x01, 0x23, 0x13});
    t.append(static_cast<char>(testo.size())).append(testo).append(char(0x91));
    return t;
}

std::optional<QByteArray> comandoTesto(const QString& testo) {
    const QByteArray b = toCp1252(senzaControlli(testo));
    // The length byte also counts the 0x03 and 0x00 put before the text, which leaves 253 bytes
    // for the text itself.
    if (b.size() + 2 > 255) return std::nullopt;
    QByteArray t = a({0x13});
    t.append(static_cast<char>(b.size() + 2)).append(char(0x03)).append('\0').append(b).append(char(0x38));
    return t;
}

std::optional<QByteArray> comandoCodiceFiscale(const QString& codice) {
    const QByteArray b = toCp1252(senzaControlli(codice));
    if (b.size() > 255) return std::nullopt;
    QByteArray t = a({0x02, 0x23, 0x13});
    t.append(static_cast<char>(b.size())).append(b).append(char(0x91));
    return t;
}

char tastoPagamento(const QString& tipo, int totNum) {
    // A positive number wins over the code; numbers without a case of their own fall back to 0x31,
    // as unknown codes do.
    if (totNum > 0) {
        switch (totNum) {
        case 2:
            return 0x32;
        case 3:
            return 0x33;
        case 4:
            return 0x34;
        case 5:
            return 0x36;
        default:
            return 0x31;
        }
    }
    if (tipo == QLatin1String("A")) return 0x33;
    if (tipo == QLatin1String("R") || tipo == QLatin1String("B")) return 0x36;
    if (tipo == QLatin1String("N")) return 0x32;
    return 0x31;
}

// Must agree with tastoPagamento: these are the cases in which it returns 0x33.
bool pagamentoAssegno(const QString& tipo, int totNum) {
    return totNum > 0 ? totNum == 3 : tipo == QLatin1String("A");
}

QByteArray comandoPagamento(Currency importoPagato, char tasto) {
    QByteArray t("A");
    // Without a positive amount the payment key goes alone.
    if (importoPagato > Currency()) t.append(cifreInTasti(importo(importoPagato)));
    t.append(tasto);
    return t;
}

QByteArray comandoSubtotale(Currency scontoValore, float sconto, Currency& totale) {
    QByteArray t = a({0x45});
    if (sconto > -100 && sconto < 100 && sconto != 0) {
        // The register applies the whole percentage it is keyed, so the
        // running total follows the same figure.
        const double intero = std::round(std::fabs(static_cast<double>(sconto)));
        // A percentage that rounds to 0, such as 0.4, is neither keyed nor applied.
        if (intero > 0) {
            t.append(cifreInTasti(Format(intero, QStringLiteral("##"))))
                .append(sconto > 0 ? char(0x1F) : char(0x20));
            const double segno = sconto > 0 ? 1.0 : -1.0;
            // With a total of 50.00, 9.6 is keyed as 10 and leaves 45.00; -9.6 leaves 55.00.
            totale -= arrotonda2(totale.toDouble() * segno * intero / 100.0);
        }
    }
    // The amount comes after the percentage, which is therefore worked out on the total before
    // this amount.
    if (scontoValore != Currency()) {
        const Currency assoluto = scontoValore < Currency() ? -scontoValore : scontoValore;
        t.append(cifreInTasti(importo(assoluto))).append(scontoValore > Currency() ? char(0x21) : char(0x22));
        totale -= ArrotondaDecimali(scontoValore, 2);
    }
    return t;
}

QStringList ordineTotali() {
    return {QStringLiteral("A"),  QStringLiteral("B"),  QStringLiteral("R"),  QStringLiteral("C"),
            QStringLiteral("N"),  QStringLiteral("CM"), QStringLiteral("CS"), QStringLiteral("CF"),
            QStringLiteral("SN"), QStringLiteral("TR"), QStringLiteral("1"),  QStringLiteral("2"),
            QStringLiteral("3"),  QStringLiteral("4"),  QStringLiteral("5"),  QStringLiteral("6"),
            QStringLiteral("7"),  QStringLiteral("8"),  QStringLiteral("9")};
}

// The same level means different keys per class: 0x11 0x31 is level 1 on Casio and level 2 on the
// others. Casio answers any other level with its longest sequence, while the others refuse levels
// outside their table.
std::optional<QByteArray> comandoChiusura(Classe classe, int livello) {
    if (classe == Classe::Casio) {
        if (livello == 1) return a({0x11, 0x31});
        if (livello == 2) return a({0x11, 0x45, 0x31});
        return a({0x11, 0x45, 0x45, 0x31});
    }
    switch (livello) {
    case 0:
        return a({0x11, 0x45, 0x45, 0x31});
    case 1:
        return a({0x11, 0x31, 0x31});
    case 2:
        return a({0x11, 0x31});
    case 3:
        if (classe == Classe::Eco) return a({0x11, 0x45, 0x45, 0x31, 0x31});
        return std::nullopt;
    default:
        return std::nullopt;
    }
}

std::optional<QByteArray> comandoGiornale(Classe classe, int livello) {
    // Outside Casio the level is ignored and the sequence is fixed.
    if (classe != Classe::Casio) return a({0x10, 0x45, 0x45, 0x31});
    if (livello == -1) return std::nullopt;
    if (livello == 1) return a({0x10, 0x31});
    if (livello == 2) return a({0x10, 0x45, 0x31});
    return a({0x10, 0x45, 0x45, 0x31});
}

QByteArray comandoRapportoTotali() {
    return a({0x10, 0x45, 0x45, 0x45, 0x31});
}

QByteArray comandoCassetto() {
    return a({0x25});
}

QByteArray comandoA() {
    return a({0x0F});
}

} // namespace bn::ditron
