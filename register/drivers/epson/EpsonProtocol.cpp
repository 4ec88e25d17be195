/*
 * Converts the body to CP1252 before computing the check digits, so they cover the very bytes
 * sent, with STX and ETX left out.
 */
#include "register/drivers/epson/EpsonProtocol.h"

#include "base/Cp1252.h"
#include "register/drivers/custom/CustomProtocol.h"

namespace bn::epson {

QByteArray frame(int16_t progressivo, const QString& gruppo, const QString& comando, const QString& dati) {
    const QByteArray corpo =
        toCp1252(custom::zeri(progressivo, 2) + QStringLiteral("E") + gruppo + comando + dati);
    return QByteArray(1, '\x02') + corpo + toCp1252(custom::zeri(custom::checksum(corpo), 2)) +
           QByteArray(1, '\x03');
}

} // namespace bn::epson
