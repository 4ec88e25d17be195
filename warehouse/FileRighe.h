#pragma once

#include "warehouse/TotaliDocumento.h"

#include <QString>

#include <optional>
#include <vector>

namespace bn {

namespace db {
class Connection;
}

// Row-list files: one line per list row, "code,variant 1,variant 2,quantity,
// amount" in Windows-1252, each line ended by CR LF, numbers with "." and no
// grouping ("A1,,,1.5,12").

// The file's bytes; false with the reason when a code, variant or number
// cannot be carried (a "," would split the line).
bool testoFileRighe(const std::vector<RigaDocumento>& righe, QByteArray& out, QString& errore);
// Written whole through a temporary file renamed over the target, so a
// failure never leaves half a list.
bool salvaFileRighe(const QString& percorso, const std::vector<RigaDocumento>& righe, QString& errore);

// One line as read: fields beyond the fifth ignored, missing ones absent.
struct RigaFile {
    QString codice;
    QString spec1;
    QString spec2;
    std::optional<double> quantita;
    std::optional<double> importo;
};
inline constexpr int kLunghezzaMassimaRiga = 1024;
// Reads the lines up to the end, or up to an empty or too long line or a
// read failure, which give false with the reason; the lines before stay.
bool leggiFileRighe(const QString& percorso, std::vector<RigaFile>& righe, QString& errore);

// A number as the file writes it: "." decimal point, blanks skipped, reading
// stops at the first character that cannot continue it; nothing gives 0.
double numeroFile(const QString& testo);
// A number written for the file: plain, no grouping, no trailing zeros.
QString testoNumeroFile(double v);

// The list rows of a loaded file. Amounts come from the file unless
// ricalcola, or missing; recomputed ones are the average cost, or the price
// for a customer document. A document's line without an amount keeps it
// empty, an arrival's is recomputed. Quantities show at least two decimals,
// never rounded.
std::vector<RigaDocumento> righeDaFile(db::Connection& conn, const std::vector<RigaFile>& righe, bool arrivo,
                                       bool ricalcola, bool prezziCliente, const QString& formatoValuta);

} // namespace bn
