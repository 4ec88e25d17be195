#pragma once

#include <QString>
#include <QStringList>

namespace bn {

// The serial settings of a device kept in a section of the settings store
// (SERDISPLAY for the customer pole display, "ESP-" + name for an ESC/POS
// printer): port number, speed, parity, data bits, stop bits.
struct ImpostazioniSeriali {
    QString porta; // the number after "COM"; empty when none was chosen
    QString velocita = QStringLiteral("9600");
    QString parita = QStringLiteral("n");
    QString bit = QStringLiteral("8");
    QString stop = QStringLiteral("1");
    QString stringa() const; // "9600,n,8,1"
};

inline const QString kSezioneDisplay = QStringLiteral("SERDISPLAY");

// Reads a section; `portaPredefinita` stands in for a missing port key.
ImpostazioniSeriali leggiImpostazioniSeriali(const QString& sezione, const QString& portaPredefinita);
void salvaImpostazioniSeriali(const QString& sezione, const ImpostazioniSeriali& s);

// The fixed lists of the settings panels.
QStringList velocitaSeriali();
QStringList paritaSeriali();
QStringList bitSeriali();
QStringList stopSeriali();

// The customer pole display (two lines of 20 characters). Each call opens
// the stored port, writes and closes it again, on every path; false when a
// step failed (no port, port busy, settings refused), without a message.
bool InitDisplay();
bool DisplayEscPos(const QString& Line1, const QString& Line2);
// The bytes DisplayEscPos sends.
QByteArray byteDisplay(const QString& Line1, const QString& Line2);

} // namespace bn
