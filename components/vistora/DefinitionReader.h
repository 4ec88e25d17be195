#pragma once

#include <QString>
#include <QStringList>

namespace bn::vistora {

// Report definitions (*.mod): one instruction a line, tokens separated by
// commas, the first token the keyword. ReportEngine::ReadDefinitionFile reads
// them with the helpers below.

// Removes the next token from the rest of a line and returns it without the
// spaces at its ends; "ERR" once the rest is empty.
QString NextToken(QString& rest);

// The lines of a definition file's bytes (Windows-1252; CR, LF or CR LF end
// a line).
QStringList definitionLines(const QByteArray& bytes);

// The two messages of the reader.
inline const char* const kUnknownSectionMessage = "Sezione non riconosciuta. Cambio sezione ignorato";
inline const char* const kRigheOutsideBodyMessage = "Istruzione RIGHE valida solo nella sezione -CORPO. Ignorata.";

} // namespace bn::vistora
