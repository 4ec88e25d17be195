/*
 * Turns numbers, amounts, adjustments and texts into key codes, and builds the link frames that
 * carry commands, parameters and polls. Quantities, percentages and amounts are first written as
 * decimal text, then numeroInTasti maps each digit to a key. Differences between the two keyboards
 * live in the Tastiera handed to the conversions, so a layout change belongs in its table.
 * rigaVendita is the exception among the builders: it makes a fixed-width text record, not keys.
 */
#include "register/drivers/rch/RchTasti.h"

#include "base/Cp1252.h"
#include "register/RegisterConfig.h"
#include "register/drivers/common/TestoDriver.h"
#include "register/drivers/rch/RchProtocol.h"

#include <cstdlib>

namespace bn::rch::tasti {

const Tastiera& tastieraMizar() {
    // The values are matched to the Tastiera fields by position alone, so adding or moving a field
    // means changing both tables in step.
    static const Tastiera t{1046,
                            1053,
                            1032,
                            1015,
                            1016,
                            1018,
                            1019,
                            1018,
                            1019,
                            1044,
                            "10631053",
                            "105310531059",
                            "u120310581201100112011058",
                            "u1202105812011200100112011058",
                            "u120210581201100112011058",
                            "u1059",
                            "u1035",
                            false,
                            false};
    return t;
}

// With centesimi set, the decimal key serves quantities and percentages but not amounts.
const Tastiera& tastieraG2000() {
    // the amount keys of a row and of the subtotal are swapped on this layout
    static const Tastiera t{1053,
                            1060,
                            1037,
                            1018,
                            1019,
                            1024,
                            1021,
                            1021,
                            1024,
                            1051,
                            "10791060",
                            "106010601066",
                            "u120310651201100112011065",
                            "u1202106512011200100112011065",
                            "u120210651201100112011065",
                            "u1066",
                            "u1040",
                            true,
                            true};
    return t;
}

// The check is one raw byte, not hexadecimal digits, and may equal a control character: STX and
// ETX alone give 0x01. A reader has to find it by position.
char controllo(const QByteArray& daStx) {
    unsigned x = 0;
    for (const char c : daStx)
        x ^= static_cast<unsigned char>(c);
    return static_cast<char>(x);
}

QByteArray frameComando(const QByteArray& comando) {
    QByteArray corpo = QByteArray(1, STX) + 'p' + comando + ETX;
    // The leading EOT and "01" stay outside the check, which covers corpo only.
    return QByteArray(1, EOT) + "01" + corpo + controllo(corpo);
}

QByteArray frameParametri(const QByteArray& parametri) {
    QByteArray corpo = QByteArray(1, STX) + parametri + EM + ETX;
    return QByteArray(1, SOH) + "0100" + corpo + controllo(corpo);
}

QByteArray framePoll() {
    return QByteArray(1, EOT) + "01" + ENQ;
}

bool frameStato(const QByteArray& f) {
    // The size test comes first because at() must not go past the end. Positions 3, 6 and 9 are
    // not compared, and bytes after the tenth are ignored.
    return f.size() >= 10 && f.at(0) == SOH && f.at(1) == '0' && f.at(2) == '1' && f.at(4) == '0' &&
           f.at(5) == STX && f.at(7) == EM && f.at(8) == ETX;
}

QByteArray pulito(const QByteArray& ricevuto) {
    QByteArray r = ricevuto;
    // A byte received as 0x82 becomes 0x02 and then compares equal to STX.
    for (char& c : r)
        c = static_cast<char>(static_cast<unsigned char>(c) & 0x7F);
    return r;
}

namespace {
QString tasto(int codice) {
    return QString::number(codice);
}

// The shortest form of a single-precision value.
QString breve(float v) {
    return QString::number(static_cast<double>(v), 'g', 7);
}
} // namespace

// On the Mizar layout "12.5" gives 1201 1202 1046 1205. A minus sign is dropped without notice, so
// the sign must be conveyed by another key, as rettificaInTasti does.
QString numeroInTasti(const QString& numero, const Tastiera& t) {
    QString out;
    for (const QChar c : numero) {
        if (c.isDigit())
            out += tasto(1200 + c.digitValue());
        else if (c == QLatin1Char('.') || c == QLatin1Char(','))
            out += tasto(t.decimale);
    }
    return out;
}

QString importoInTasti(Currency importo, const Tastiera& t, bool autoDecimal) {
    if (t.centesimi) {
        // Currency counts ten-thousandths, so 12.50 becomes 1250 units after the multiplication,
        // and dividing the ticks by 10000 gives the whole number 1250. autoDecimal has no effect
        // on this branch.
        const Currency centesimi = ArrotondaDecimali(importo * 100.0, 0);
        return numeroInTasti(QString::number(centesimi.ticks() / 10000), t);
    }
    const QString cent = rch::importo(importo); // whole cents, rounded
    if (autoDecimal) return numeroInTasti(cent, t);
    // The absolute value is taken before splitting so that neither part carries a sign; 5 cents
    // becomes "0" and "05", typed as 0.05.
    const qint64 c = std::llabs(cent.toLongLong());
    return numeroInTasti(QString::number(c / 100) + QLatin1Char('.') +
                             QString::number(c % 100).rightJustified(2, QLatin1Char('0')),
                         t);
}

QString quantitaInTasti(float qta, const Tastiera& t) {
    if (t.formaBreve) return numeroInTasti(breve(qta), t);
    const double q = static_cast<double>(qta);
    // A quantity equal to its truncated value is typed without decimals: 3 gives "3", while 1.5
    // gives "1.500".
    const bool intera = q == static_cast<double>(static_cast<qint64>(q));
    return numeroInTasti(intera ? QString::number(static_cast<qint64>(q)) : QString::number(q, 'f', 3), t);
}

QString percentualeInTasti(float perc, const Tastiera& t) {
    if (t.formaBreve) return numeroInTasti(breve(perc), t);
    return numeroInTasti(QString::number(static_cast<double>(perc), 'f', 2), t);
}

QString testoInTasti(const QString& testo, const Tastiera& t) {
    QString out = QString::fromLatin1(t.aperturaTesto);
    // The cut to 16 comes before the filter below, so skipped characters still use up places.
    for (const QChar ch : testo.left(16).toUpper()) {
        const int c = ch.unicode();
        if (c < 32 || c > 95 || c == '\\') continue;
        const int n = c - 32;
        // The characters from 32 to 95 lie on a grid 11 wide, typed as row, then column. "A" has n
        // 33, row 3 and column 0, giving 1203 1200; "*" has n 10, whose column has no digit key
        // and takes colonna10.
        out += tasto(1200 + n / 11);
        out += tasto(n % 11 == 10 ? t.colonna10 : 1200 + n % 11);
    }
    return out + QString::fromLatin1(t.chiusuraTesto);
}

QString rettificaInTasti(Currency valore, float percento, bool riga, const Tastiera& t, bool autoDecimal) {
    // A percentage other than zero wins over the amount. The sign selects the closing key and only
    // the magnitude is typed: -2.00 on a Mizar row gives 1202 1046 1200 1200 1019.
    if (percento > 0) return percentualeInTasti(percento, t) + tasto(t.percentualePiu);
    if (percento < 0) return percentualeInTasti(-percento, t) + tasto(t.percentualeMeno);
    if (valore > Currency())
        return importoInTasti(valore, t, autoDecimal) + tasto(riga ? t.importoPiuRiga : t.importoPiuTotale);
    if (valore < Currency())
        return importoInTasti(-valore, t, autoDecimal) +
               tasto(riga ? t.importoMenoRiga : t.importoMenoTotale);
    return {};
}

int tastoPagamento(const QString& tipo, int16_t numero) {
    static const struct {
        const char* tipo;
        int tasto;
    } fissi[] = {{"C", 1001}, {"N", 1002}, {"R", 1003}, {"B", 1004}, {"A", 1005}};
    for (const auto& f : fissi)
        if (tipo == QLatin1String(f.tipo)) return f.tasto;
    // Other codes use their number, so 7 gives 1007; a number outside 1 to 9 falls back to 1001,
    // the key of "C".
    return numero >= 1 && numero <= 9 ? 1000 + numero : 1001;
}

QByteArray rigaVendita(const QString& descrizione, Currency prezzo, int16_t reparto) {
    // control characters would end the frame on the register
    const QString testo = driver::senzaDelimitatori(descrizione, {});
    // Padding is done on characters, and CP1252 uses one byte for each, so the column widths hold.
    // A price of 12.50 in department 3 ends the record with "00001250 03".
    return "r" + toCp1252(driver::pad(testo, 20)) +
           rch::importo(prezzo).rightJustified(8, QLatin1Char('0')).toLatin1() + ' ' +
           QByteArray::number(reparto).rightJustified(2, '0');
}

} // namespace bn::rch::tasti
