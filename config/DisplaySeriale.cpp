/*
 * Keeps the serial settings of devices in the settings store and sends text to the customer
 * display through them. InitDisplay and DisplayEscPos both go through invia, which reads the
 * display's section anew, so saved settings take effect at the next call. No port stays open
 * between calls, and nothing but the stored settings is shared.
 */
#include "config/DisplaySeriale.h"

#include "base/Cp1252.h"
#include "core/SettingsStore.h"
#include "register/SerialControl.h"

namespace bn {
namespace {

// Part of the key of every stored value here: reading and saving must use the same name.
const QString kApp = QStringLiteral("Banconova");

// One byte a character, in the display's Windows code page.
QByteArray unByte(const QString& testo) {
    return toCp1252(testo);
}

// Opens, writes and closes; the port is closed on every path.
bool invia(const QByteArray& dati) {
    // "1" stands in when no port key is stored; a stored text that is not a positive number ends
    // in false before a port is touched.
    const ImpostazioniSeriali s = leggiImpostazioniSeriali(kSezioneDisplay, QStringLiteral("1"));
    QtSerialControl porta;
    try {
        bool ok = false;
        const int n = s.porta.trimmed().toInt(&ok);
        if (!ok || n <= 0) return false;
        porta.setCommPort(static_cast<int16_t>(n));
        // Port number, settings and handshaking are all given before the port is opened.
        porta.setSettings(s.stringa());
        porta.setHandshaking(0);
        porta.setPortOpen(true);
        porta.Output(dati);
        porta.setPortOpen(false);
        return true;
    } catch (const std::exception&) {
        // Closing can throw as well; the inner try keeps that from reaching the caller, who gets
        // false either way.
        try {
            if (porta.PortOpen()) porta.setPortOpen(false);
        } catch (const std::exception&) {
        }
        return false;
    }
}

} // namespace

QString ImpostazioniSeriali::stringa() const {
    // The order is fixed: speed, parity, data bits, stop bits. Speed 19200, parity e, 7 and 1 give
    // "19200,e,7,1"; the parts are joined unchecked.
    return velocita + QLatin1Char(',') + parita + QLatin1Char(',') + bit + QLatin1Char(',') + stop;
}

// The fallbacks repeat the initial values of the struct, and the keys must stay equal to those in
// salvaImpostazioniSeriali.
ImpostazioniSeriali leggiImpostazioniSeriali(const QString& sezione, const QString& portaPredefinita) {
    ImpostazioniSeriali s;
    s.porta = GetSetting(kApp, sezione, QStringLiteral("port"), portaPredefinita);
    s.velocita = GetSetting(kApp, sezione, QStringLiteral("Speed"), QStringLiteral("9600"));
    s.parita = GetSetting(kApp, sezione, QStringLiteral("Parity"), QStringLiteral("n"));
    s.bit = GetSetting(kApp, sezione, QStringLiteral("Bit"), QStringLiteral("8"));
    s.stop = GetSetting(kApp, sezione, QStringLiteral("Stop"), QStringLiteral("1"));
    return s;
}

void salvaImpostazioniSeriali(const QString& sezione, const ImpostazioniSeriali& s) {
    SaveSetting(kApp, sezione, QStringLiteral("port"), s.porta);
    SaveSetting(kApp, sezione, QStringLiteral("Speed"), s.velocita);
    SaveSetting(kApp, sezione, QStringLiteral("Parity"), s.parita);
    SaveSetting(kApp, sezione, QStringLiteral("Bit"), s.bit);
    SaveSetting(kApp, sezione, QStringLiteral("Stop"), s.stop);
}

QStringList velocitaSeriali() {
    return {QStringLiteral("300"),   QStringLiteral("600"),   QStringLiteral("1200"),
            QStringLiteral("2400"),  QStringLiteral("4800"),  QStringLiteral("9600"),
            QStringLiteral("14400"), QStringLiteral("19200"), QStringLiteral("28800"),
            QStringLiteral("38400"), QStringLiteral("56000"), QStringLiteral("57600"),
            QStringLiteral("115200")};
}
QStringList paritaSeriali() {
    return {QStringLiteral("n"), QStringLiteral("e"), QStringLiteral("o")};
}
QStringList bitSeriali() {
    return {QStringLiteral("8"), QStringLiteral("7")};
}
QStringList stopSeriali() {
    return {QStringLiteral("0"), QStringLiteral("1")};
}

QByteArray byteDisplay(const QString& Line1, const QString& Line2) {
    // The lengths 5 and 4 count the bytes of the literals and must change with them. "AB" and "C"
    // give 5 + 2 + 4 + 1 = 12 bytes. Neither line is cut or padded here, so the caller has to fit
    // the text to the display.
    return QByteArray("\x0c\x1f\x24\x01\x01", 5) + unByte(Line1) + QByteArray("\x1f\x24\x01\x02", 4) +
           unByte(Line2);
}

bool InitDisplay() {
    return invia(QByteArray("\x1b\x40", 2));
}

bool DisplayEscPos(const QString& Line1, const QString& Line2) {
    return invia(byteDisplay(Line1, Line2));
}

} // namespace bn
