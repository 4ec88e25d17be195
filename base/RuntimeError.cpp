/*
 * Builds the errors that the program throws, pairing a number with its Italian text. The standard
 * form looks the text up by number and passes both to the constructor.
 */
#include "base/RuntimeError.h"

namespace bn {

// The text for what() is built once and kept, because what() returns a pointer into it. It reads
// m_description, not the parameter, which has been moved from by then; this relies on
// m_description being declared before m_what.
RuntimeError::RuntimeError(int32_t number, QString description)
    : m_number(number), m_description(std::move(description)),
      m_what(std::to_string(number) + " - " + m_description.toStdString()) {}

QString RuntimeError::standardDescription(int32_t number) {
    switch (number) {
    case err::InvalidCall: return QStringLiteral("Chiamata di routine o argomento non validi");
    case err::Overflow: return QStringLiteral("Overflow");
    case err::SubscriptOutOfRange: return QStringLiteral("Indice non compreso nell'intervallo");
    case err::DivisionByZero: return QStringLiteral("Divisione per zero");
    case err::TypeMismatch: return QStringLiteral("Tipo non corrispondente");
    case err::FileNotFound: return QStringLiteral("Impossibile trovare il file");
    case err::PermissionDenied: return QStringLiteral("Permesso negato");
    case err::PathNotFound: return QStringLiteral("Impossibile trovare il percorso");
    case err::ObjectNotSet: return QStringLiteral("Variabile oggetto o variabile del blocco With non impostata");
    case err::DuplicateKey: return QStringLiteral("Questa chiave è già associata ad un elemento dell'insieme");
    default: return {};
    }
}

RuntimeError RuntimeError::standard(int32_t number) { return RuntimeError(number, standardDescription(number)); }

} // namespace bn
