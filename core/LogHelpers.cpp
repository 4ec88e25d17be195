/*
 * Turns messages, errors and raw bytes exchanged with a register into lines for a clsLogFile. The
 * writing helpers test gDebugRegCassa before anything else and ignore WriteLine's result, so a log
 * failure does not reach their callers through a return value. DumpCaratteri takes its layout from
 * dumpLines, which formats whatever the flag says.
 */
#include "core/LogHelpers.h"

#include "core/LogFile.h"
#include "base/Cp1252.h"
#include "base/RuntimeError.h"

#include <QStringList>
#include <array>
#include <exception>

namespace bn {

bool gDebugRegCassa = false;

namespace {

// Indexed by the byte's code, so the order must stay 0 to 31. No name is longer than three
// letters, which leaves a space in the four-column cell.
constexpr std::array<const char*, 32> kControlNames = {"NUL", "SOH", "STX", "ETX", "EOT", "ENQ", "ACK", "BEL",
                                                       "BS",  "TAB", "LF",  "VT",  "FF",  "CR",  "SO",  "SI",
                                                       "DLE", "DC1", "DC2", "DC3", "DC4", "NAK", "SYN", "ETB",
                                                       "CAN", "EM",  "SUB", "ESC", "FS",  "GS",  "RS",  "US"};

} // namespace

QStringList dumpLines(const QByteArray& text, bool received) {
    if (text.isEmpty()) return {QStringLiteral(" ---> NESSUN MESSAGGIO <--- ")};
    QStringList lines;
    for (qsizetype p = 0; p < text.size(); p += 8) {
        QString hex;
        QString chars;
        for (qsizetype i = p; i < p + 8; ++i) {
            // A short last row is filled with blanks. Three bytes give 9 hexadecimal characters
            // plus 15 blanks, the same 24 as a full row, so the arrows line up.
            if (i >= text.size()) {
                hex += QStringLiteral("   ");
                chars += QStringLiteral("    ");
                continue;
            }
            // Without the unsigned cast, bytes from 0x80 up could be negative, pass the test below
            // 32 and index outside the table.
            const auto code = static_cast<unsigned char>(text[i]);
            hex += QStringLiteral("%1 ").arg(code, 2, 16, QLatin1Char('0')).toUpper();
            if (code < 32)
                chars += QString::fromLatin1(kControlNames[code]).leftJustified(4, QLatin1Char(' '));
            else if (code < 127)
                chars += QString(QChar(char16_t(code))) + QStringLiteral("   ");
            else
                chars += QStringLiteral(".   ");
        }
        lines << hex.leftJustified(25, QLatin1Char(' ')) +
                     (received ? QStringLiteral("<-- ") : QStringLiteral("--> ")) + chars;
    }
    return lines;
}

void ScriviLog(const QString& text, clsLogFile& log) {
    if (!gDebugRegCassa) return;
    log.WriteLine(text, false, false);
}

void ScriviErroreLog(const RuntimeError& error, clsLogFile& log) {
    if (!gDebugRegCassa) return;
    log.WriteLine(QStringLiteral("ERRORE --> ") + error.description(), false, false);
}

void DumpCaratteri(const QByteArray& text, clsLogFile& log, bool received) {
    if (!gDebugRegCassa) return;
    try {
        // The whole dump is built before the first line is written, so an exception while
        // formatting logs the error line alone, not half a dump.
        for (const QString& line : dumpLines(text, received))
            log.WriteLine(line, false, false);
    } catch (const RuntimeError& e) {
        log.WriteLine(QStringLiteral("ERRORE HEX--> ") + e.description(), false, false);
    } catch (const std::exception& e) {
        log.WriteLine(QStringLiteral("ERRORE HEX--> ") + QString::fromLocal8Bit(e.what()), false, false);
    }
}

void DumpCaratteri(const QString& text, clsLogFile& log, bool received) {
    if (!gDebugRegCassa) return;
    DumpCaratteri(toCp1252(text), log, received);
}

} // namespace bn
