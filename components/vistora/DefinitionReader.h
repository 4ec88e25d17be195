#pragma once

#include <QString>
#include <QStringList>

#include <cstdint>

namespace bn::vistora {

// Report definitions (*.mod): one instruction a line, tokens separated by
// commas, the first token the keyword. ReportEngine::ReadDefinitionFile reads
// them with the helpers below.

// Removes the next token from the rest of a line and returns it without the
// spaces at its ends; "ERR" once the rest is empty.
QString NextToken(QString& rest);

// The lines of a definition file's bytes (Windows-1252; CR LF or a lone CR
// ends a line, a lone LF is an ordinary character).
QStringList definitionLines(const QByteArray& bytes);

// Where a definition file is damaged: the 1-based line (0 when it is whole),
// and how. A file cut by a failed copy or a full disk holds zeros, or its
// last line stops inside a field or a quoted text (a last line without its
// line end is no damage by itself: many definitions end so); reading it
// would leave the host filling fields that are not there, box after box.
struct DefinitionDamage {
    enum Kind { None, Cut, NotText };
    int line = 0;
    Kind kind = None;
};
DefinitionDamage findDamage(const QByteArray& bytes);

// The error a damaged definition fails the read with (the run-time's
// "invalid file format").
inline constexpr int32_t kDamagedDefinition = 321;

// The two messages of the reader.
inline const char* const kUnknownSectionMessage = "Sezione non riconosciuta. Cambio sezione ignorato";
inline const char* const kRigheOutsideBodyMessage = "Istruzione RIGHE valida solo nella sezione -CORPO. Ignorata.";

} // namespace bn::vistora
