#pragma once

#include "documents/RigheDocumento.h"

#include <QByteArray>
#include <QString>

#include <cstdint>

namespace bn {

namespace db {
class Connection;
}
class SerialControl;

// Invoices and tax receipts as 42-column text for the serial receipt
// printers (ESC/POS print modes, cut and end of job).
enum class DocumentoSeriale { Fattura, Ricevuta };

// The rows the serial prints list (subtotals left out), with the VAT rate of
// their department; by department first when asked. The list is emptied
// first; false when the query did not open.
bool CaricaRigheSeriale(db::Connection& conn, const QString& codPV, int32_t numVen, bool perReparto,
                        RigheStampa& righe);

// The rows a page holds unless the settings say otherwise.
inline constexpr double kAltezzaPredefinita = 16;

// One copy: pages of `altezza` rows, each with the store and document
// header; the last page with the total (and, on an invoice, the VAT lines).
// A document without rows prints no page; a height below 1 holds no row and
// counts as kAltezzaPredefinita, so that every row is printed once. Then the
// cut when asked, and CR LF.
QByteArray CopiaSeriale(db::Connection& conn, DocumentoSeriale tipo, const RecordDocumento& record,
                        const RigheStampa& righe, double altezza, bool taglia);

// The end-of-job sequence sent once after all copies.
QByteArray FineStampaSeriale();

// Opens the port (settings "19200,n,8,1" unless others are given, RTS/CTS),
// sends the copies and the end of job, and closes it again on every path;
// the control's errors reach the caller.
void InviaCopieSeriali(SerialControl& porta, int16_t commPort, QString& settings, const QByteArray& copia, int32_t copie);

} // namespace bn
