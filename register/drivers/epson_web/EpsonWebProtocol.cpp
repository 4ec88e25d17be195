/*
 * Turns driver values into requests for the printer's web service and turns the replies back into
 * values, with no connection and no state of its own. Going out, the number and text forms fill a
 * command element, corpo wraps it in the SOAP envelope and richiesta puts the HTTP header in
 * front. Coming back, leggiRisposta takes the whole text received so far, is asked again while it
 * answers Incompleta, and hands over the Body text that valoreTag searches.
 */
#include "register/drivers/epson_web/EpsonWebProtocol.h"

#include "register/RegisterConfig.h"
#include "register/drivers/common/TestoDriver.h"

#include <cmath>

namespace bn::epsonweb {

namespace {
const QString kCrLf = QStringLiteral("\r\n");

// Pads with zeros on the left to n digits and drops the sign. A longer number is not cut, so the
// caller must keep values within the field width.
QString cifre(int64_t v, int n) {
    return QString::number(v < 0 ? -v : v).rightJustified(n, QLatin1Char('0'));
}
} // namespace

// The command goes in as it stands, so texts inside it must already be escaped, as testoAttributo
// does.
QString corpo(const QString& comando) {
    return QStringLiteral("<?xml version=\"1.0\" encoding=\"utf-8\"?>") + kCrLf +
           QStringLiteral("<soapenv:Envelope xmlns:soapenv=\"http://schemas.xmlsoap.org/soap/envelope/\">") +
           kCrLf + QStringLiteral("<soapenv:Body>") + kCrLf + comando + kCrLf +
           QStringLiteral("</soapenv:Body>") + kCrLf + QStringLiteral("</soapenv:Envelope>") + kCrLf;
}

QByteArray richiesta(const QString& comando) {
    // Converted before it is measured: an accented letter is one character but two bytes in UTF-8,
    // and Content-Length counts bytes.
    const QByteArray body = corpo(comando).toUtf8();
    QByteArray r = "POST /cgi-bin/fpmate.cgi?devid=local_printer&timeout=10000 HTTP/1.1\r\n"
                   "Content-Type: text/xml; charset=utf-8\r\n"
                   "Content-Length:  ";
    r += QByteArray::number(body.size()) + "\r\n\r\n" + body + "\r\n";
    return r;
}

Esito leggiRisposta(const QString& ricevuto, QString& risposta) {
    const qsizetype http = ricevuto.indexOf(QLatin1String("HTTP/1.1"));
    // The status can be read only once it has arrived, so a shorter start counts as incomplete,
    // not as failed.
    if (http < 0 || ricevuto.size() - http < 16) return Esito::Incompleta;
    const QString stato = ricevuto.mid(http + 8, 4).trimmed();
    if (stato != QLatin1String("200"))
        return ricevuto.endsWith(QLatin1String("\r\n\r\n")) ? Esito::Fallita : Esito::Incompleta;
    const QString prefisso =
        ricevuto.contains(QLatin1String("soapenv:")) ? QStringLiteral("soapenv:") : QStringLiteral("s:");
    // A 200 reply is judged only when the closing Envelope tag is there; until then `risposta`
    // stays untouched.
    if (ricevuto.indexOf(QStringLiteral("</") + prefisso + QStringLiteral("Envelope>"), 0,
                         Qt::CaseInsensitive) < 0)
        return Esito::Incompleta;
    const QString apre = QStringLiteral("<") + prefisso + QStringLiteral("Body>");
    const qsizetype inizio = ricevuto.indexOf(apre, 0, Qt::CaseInsensitive);
    const qsizetype fine =
        ricevuto.indexOf(QStringLiteral("</") + prefisso + QStringLiteral("Body>"), 0, Qt::CaseInsensitive);
    if (inizio < 0 || fine < 0) return Esito::Fallita;
    const qsizetype da = inizio + apre.size() + 1; // the character after the tag is skipped
    // An empty Body puts `da` one past `fine`, which gives an empty text instead of a negative
    // length.
    risposta = da <= fine ? ricevuto.mid(da, fine - da) : QString();
    const QString cerca = QStringLiteral("<response success=\"");
    const qsizetype i = risposta.indexOf(cerca, 0, Qt::CaseInsensitive);
    const QString quattro = i >= 0 ? risposta.mid(i + cerca.size(), 4) : risposta.mid(18, 4);
    return quattro == QLatin1String("true") ? Esito::Successo : Esito::Fallita;
}

QString valoreTag(const QString& risposta, const QString& tag, const QString& predefinito) {
    // The tag is matched with its closing bracket, so an element carrying attributes is not found
    // and the default comes back.
    const QString apre = QStringLiteral("<") + tag + QStringLiteral(">");
    const qsizetype i = risposta.indexOf(apre, 0, Qt::CaseInsensitive);
    if (i < 0) return predefinito;
    const qsizetype da = i + apre.size();
    const qsizetype fine =
        risposta.indexOf(QStringLiteral("</") + tag + QStringLiteral(">"), da, Qt::CaseInsensitive);
    if (fine < 0) return predefinito;
    return risposta.mid(da, fine - da);
}

QString matricola(const QString& responseData, const QString& tipoRT) {
    // The first two characters are dropped and the rest is reordered: "00ABCDEFGHIJ" with type "M"
    // gives "IJMGHABCDEF".
    const QString p = responseData.mid(2);
    if (tipoRT.isEmpty()) return p;
    return p.mid(8, 2) + tipoRT + p.mid(6, 2) + p.left(6);
}

QString importoAttributo(Currency c) {
    return QString::number(c.toDouble(), 'f', 2).replace(QLatin1Char('.'), QLatin1Char(','));
}

QString quantitaAttributo(double q) {
    return QString::number(q, 'f', 3).replace(QLatin1Char('.'), QLatin1Char(','));
}

QString importoCampo(Currency c) {
    // Cents rounded to a whole number first: 12.50 becomes 1250, then "000001250".
    return cifre(std::llround(c.toDouble() * 100.0), 9);
}

QString quantitaCampo(double q) {
    return cifre(std::llround(q * 1000.0), 7);
}

QString percentualeCampo(double p) {
    return cifre(std::llround(p * 100.0), 4);
}

QString repartoCampo(int r) {
    return cifre(r, 2);
}

QString dataCampo(const QDateTime& d) {
    return d.date().toString(QStringLiteral("ddMMyyyy"));
}

QString numeroCampo(int n) {
    return cifre(n, 4);
}

QString directIO(const char* comando, const QString& dati) {
    return QStringLiteral("<directIO command=\"") + QLatin1String(comando) + QStringLiteral("\" data=\"01") +
           dati + QStringLiteral("\" />");
}

QString testoStampante(const QString& testo, int16_t livello) {
    QString t = testo;
    // Replaced before any escaping, so the ampersands that attributoXml writes later are not
    // turned into "e".
    t.replace(QLatin1Char('&'), QLatin1Char('e'));
    return driver::testoSicuro(t, livello, u"<>");
}

QString testoAttributo(const QString& testo, int16_t livello) {
    return driver::attributoXml(testoStampante(testo, livello));
}

} // namespace bn::epsonweb
