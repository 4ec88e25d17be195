#pragma once

#include "base/CiMap.h"
#include "base/RuntimeError.h"

#include <QString>
#include <memory>

namespace bn {

// One node of a JSON object read by JSONDecode.
class JSONRecord {
public:
    // The member name under which the node was found (empty for the root).
    QString Nome;
    // The value text as it stood in the input (a string without its
    // quotes, any other value as written); empty for an object.
    QString Valore;
    // The members of an object in input order, filed under their names
    // (compared without regard to case, unique within one object).
    CiMap<std::shared_ptr<JSONRecord>> ValObj;
    // The object closed where a member name was expected: an empty object,
    // or a comma right before the closing brace.
    bool ValoreNullo = false;

    void Crea(const QString& pNome, const QString& pValore) {
        Nome = pNome;
        Valore = pValore;
    }
};

// A failure of the reader: run-time error -999 with the place it came from.
class JSONError : public RuntimeError {
public:
    JSONError(QString source, QString description)
        : RuntimeError(-999, std::move(description)), m_source(std::move(source)) {}
    const QString& source() const noexcept { return m_source; }

private:
    QString m_source;
};

// Reads one JSON object text into a tree of JSONRecord and finds records by
// dotted paths. A deliberately small reader: no arrays, no escapes (a
// backslash is an ordinary character inside a string and the next quote
// ends it), values kept as text.
class JSONDecode {
public:
    JSONDecode() : m_root(std::make_shared<JSONRecord>()) {}

    // Reads the text (trimmed of blanks in place). Throws JSONError for
    // malformed input (the tree then holds what was read before), run-time
    // error 457 for a name repeated within one object and 6 for a text of
    // more than 32,767 characters.
    void Load(QString& json);
    // The record at a dotted path ("b.c"; the empty path is the root):
    // true with the record in `result`, or false leaving `result` alone.
    bool GetVal(const QString& path, std::shared_ptr<JSONRecord>& result) const;

    const std::shared_ptr<JSONRecord>& root() const { return m_root; }

private:
    std::shared_ptr<JSONRecord> m_root;
};

} // namespace bn
