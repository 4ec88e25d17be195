/*
 * Turns an operation code and its values into the bytes of one record for the register program.
 * recordScontrino chooses the letter and the layout, the number helpers choose among the written
 * forms, and riga() adds the line end and converts to Windows-1252. Texts should have passed
 * through preparaTesto first, because outside the quoted fields recordScontrino writes line ends
 * as they come. Nothing is remembered between calls, so the order of the records is up to the
 * caller.
 */
#include "register/ExchangeRecords.h"

#include "base/Cp1252.h"
#include "base/RuntimeError.h"
#include "base/VbFormat.h"
#include "register/RegisterConfig.h"

namespace bn {

namespace {

const QString kFineRiga = QStringLiteral("\r\n");

// Str puts a blank where a minus sign would stand. One blank at most is taken off, and "-5" passes
// unchanged.
QString senzaBlancoIniziale(QString text) {
    if (text.startsWith(QLatin1Char(' '))) text.remove(0, 1);
    return text;
}

// The conversion comes last, so the text is put together in Unicode and a sign such as § ends up
// as a single byte.
QByteArray riga(const QString& text) {
    return toCp1252(text + kFineRiga);
}

} // namespace

QString numeroSemplice(float value) {
    return senzaBlancoIniziale(Str(value));
}

// Drops the zero before the point to match the float form: "0.5" becomes ".5" and "-0.5" becomes
// "-.5". A plain "0" has no point after it and stays.
QString numeroSemplice(Currency value) {
    QString text = value.toDecimalText();
    if (text.startsWith(QLatin1String("0.")))
        text.remove(0, 1);
    else if (text.startsWith(QLatin1String("-0.")))
        text.remove(1, 1);
    return text;
}

QString numeroConSegno(float value) {
    return Str(value);
}
QString numeroConSegno(int32_t value) {
    return Str(static_cast<double>(value));
}

// Format may use a decimal comma. The pattern has no thousands separator, so a comma found here
// can only be the decimal one.
QString numeroDueDecimali(float value) {
    return Format(value, QStringLiteral("0.00")).replace(QLatin1Char(','), QLatin1Char('.'));
}

QString numeroStampato(float value) {
    return Str(value).replace(QLatin1Char('.'), QLatin1Char(',')) + u' ';
}

// The Currency form of numeroSemplice has no leading blank, so it is added here unless the value
// is negative: 12.5 gives " 12,5 " and -0.5 gives "-,5 ".
QString numeroStampato(Currency value) {
    QString text = numeroSemplice(value).replace(QLatin1Char('.'), QLatin1Char(','));
    return (value.ticks() < 0 ? text : u' ' + text) + u' ';
}

QString dataScambio(const QDateTime& value) {
    return Format(value, QStringLiteral("yyyy-mm-dd"));
}

// With "a\r\nb" the line feed falls in the part cut off, leaving "a"; with "a\nb" the result is "a
// b". Code 7 keeps its double quotes because campoTraVirgolette turns them into apostrophes later.
QString preparaTesto(const QString& testo, int32_t codiceOperazione) {
    QString text = testo;
    const qsizetype cr = text.indexOf(QLatin1Char('\r'));
    if (cr >= 0) text.truncate(cr);
    text.replace(QLatin1Char('\n'), QLatin1Char(' '));
    if (codiceOperazione != 7) {
        text.remove(QLatin1Char('"'));
        text = text.trimmed();
    }
    return text;
}

// Nothing is cut here, unlike in preparaTesto: a CR LF inside the text becomes two blanks.
QString campoTraVirgolette(const QString& testo) {
    QString text = testo;
    text.replace(QLatin1Char('\r'), QLatin1Char(' '));
    text.replace(QLatin1Char('\n'), QLatin1Char(' '));
    // The register program reads up to the next double quote: there is no
    // escape, so one inside the text is written as an apostrophe.
    text.replace(QLatin1Char('"'), QLatin1Char('\''));
    return u'"' + text + u'"';
}

namespace {

// "R": quantity, price, description (its commas as blanks), department
// code and, when there is one, the discount in percent.
QByteArray rigaVendita(float quantita, Currency prezzo, float sconto, const QString& codice, const QString& testo) {
    const QString comma = QStringLiteral(",");
    QString descrizione = testo;
    // The description is not quoted, so a comma left in it would push the department code into a
    // later field.
    descrizione.replace(QLatin1Char(','), QLatin1Char(' '));
    QString text = QStringLiteral("R,") + numeroSemplice(quantita) + comma + numeroSemplice(prezzo) + comma +
                   descrizione + comma + codice;
    // The signed form keeps its blank: a discount of -10 adds ",-10%" and one of 10 adds ", 10%".
    if (sconto != 0) text += comma + numeroConSegno(sconto) + u'%';
    return riga(text);
}

} // namespace

QByteArray recordScontrino(int32_t codiceOperazione, float quantita, Currency prezzo, float sconto,
                           const QString& codice, const QString& testo) {
    const QString comma = QStringLiteral(",");
    switch (codiceOperazione) {
    case 0:
        return riga(QStringLiteral("-"));
    case 1:
        return riga(QStringLiteral("N,") + numeroSemplice(quantita));
    case 2:
        return riga(QStringLiteral("C"));
    case 3:
        return riga(QStringLiteral("A"));
    case 4:
        return rigaVendita(quantita, prezzo, sconto, codice, testo);
    case kRigaConSconto: {
        // The record knows a percentage only: the amount off as the share
        // of the row it is.
        const Currency lordo = ArrotondaDecimali(prezzo * static_cast<double>(quantita), 2);
        // With price 20, quantity 2 and -4 off, the gross is 40 and the percentage -10. A zero
        // gross would mean a division by zero; it gives 0 instead, and the row then carries no
        // discount field.
        const float percento = lordo.isZero() ? 0.0f : static_cast<float>(100.0 * sconto / lordo.toDouble());
        return rigaVendita(quantita, prezzo, percento, codice, testo);
    }
    case 5:
        return riga(QStringLiteral("T,") + numeroSemplice(prezzo) + comma + codice);
    case 6:
        return riga(QStringLiteral("X"));
    case 7:
        return riga(QStringLiteral("D,") + campoTraVirgolette(testo));
    case 8:
        return riga(QStringLiteral("S,") + numeroDueDecimali(sconto));
    case 9:
        return riga(QStringLiteral("I"));
    case 10:
        return riga(testo);
    case 11:
        return riga(QStringLiteral("P,") + testo);
    case 12: {
        // The digits as given: a barcode keeps its leading zeros.
        bool digits = !testo.isEmpty();
        // An empty text is refused too, since digits starts as false for it. Only 0 to 9 pass, not
        // the digits of other scripts.
        for (const QChar c : testo)
            digits = digits && c >= u'0' && c <= u'9';
        if (!digits) throw RuntimeError::standard(err::TypeMismatch);
        return riga(QStringLiteral("B,EAN13,10,1,") + testo);
    }
    case 13:
    case 14:
        // For these two codes testo holds a date, not a description. The quantity is in printed
        // form, so 12 is written as " 12 " with both blanks.
        return riga((codiceOperazione == 13 ? QStringLiteral("*,") : QStringLiteral("/,")) +
                    dataScambio(CDate(testo)) + comma + CStr(prezzo) + comma + numeroStampato(quantita));
    case 15:
        // Does not go through riga(), so when records are joined the next one starts on the same
        // line, as in "OR,1,".
        return toCp1252(QStringLiteral("O"));
    case 16:
        return riga(QStringLiteral("U,") + numeroStampato(prezzo));
    case 17:
        return riga(QStringLiteral("V,") + numeroStampato(prezzo));
    case 18:
        return riga(QStringLiteral("Q,") + numeroStampato(prezzo));
    // Code 19 ends up here as well. The result has no bytes at all, not even a line end.
    default:
        return {};
    }
}

QByteArray recordMemoriaFiscale(int32_t tipo, const QDateTime& dataInizio, const QDateTime& dataFine,
                                int32_t numeroInizio, int32_t numeroFine) {
    // This is the zero of the run-time's dates, the value of a date that was never set. A field
    // left out leaves no empty place: kind 1 with closures 5 to 8 and no dates gives "@,1, 5, 8".
    const QDateTime zero(QDate(1899, 12, 30), QTime(0, 0));
    QString text = QStringLiteral("@,") + QString::number(tipo);
    if (dataInizio.isValid() && dataInizio > zero) text += u',' + dataScambio(dataInizio);
    if (dataFine.isValid() && dataFine > zero) text += u',' + dataScambio(dataFine);
    if (numeroInizio > 0) text += u',' + numeroConSegno(numeroInizio);
    if (numeroFine > 0) text += u',' + numeroConSegno(numeroFine);
    return riga(text);
}

QByteArray recordDisplay(const QString& riga1, const QString& riga2) {
    // The quotes keep a decimal comma, as in "12,50", inside its own field.
    return riga(QStringLiteral("§,3,") + campoTraVirgolette(riga1) + u',' + campoTraVirgolette(riga2));
}

QByteArray recordRistampa() {
    return riga(QStringLiteral("2"));
}

} // namespace bn
