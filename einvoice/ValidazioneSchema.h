#pragma once

#include <QByteArray>
#include <QString>

#include <vector>

namespace bn::fe {

// One refusal of the FatturaPA schema: the element it concerns and the
// schema's own message.
struct ErroreSchema {
    QString elemento;
    QString messaggio;
};

// Validates a UTF-8 document against the shipped FatturaPA 1.2.2 schema,
// which is loaded once, offline, the first time it is needed. An empty
// result means the document is valid. Raises a run-time error when the
// schema itself cannot be loaded.
std::vector<ErroreSchema> validaSchemaFE(const QByteArray& documento);

// Loads the schema now (the first validation does it otherwise).
void caricaSchemaFE();

} // namespace bn::fe
