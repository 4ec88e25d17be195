/*
 * Turns the text of one JSON object into a tree of records in a single pass, character by
 * character, and looks records up in that tree. Load empties the root, trims and checks the text,
 * then hands it to parseObject, a state machine that calls itself for each nested object and
 * passes the read position back through pos. Input that does not fit the current state throws at
 * once, and what was filed before stays in the tree. GetVal then walks down from the same root,
 * one name per step.
 */
#include "core/JSONDecode.h"

#include <QStringList>

namespace bn {
namespace {

constexpr qsizetype kMaxPosition = 32767;

// What the reader waits for or is inside of, within one object. A nested object runs through its
// own set of states in a deeper parseObject call, while the outer one resumes in AfterValue.
enum class State { NameExpected, InName, ColonExpected, ValueExpected, InString, InBare, AfterValue };

bool isWhite(QChar c) {
    return c == QLatin1Char(' ') || c == QLatin1Char('\t') || c == QLatin1Char('\n') ||
           c == QLatin1Char('\r');
}

// The index counts from 0 but the message counts from 1, so a wrong character at index 7 is
// reported at position 8.
[[noreturn]] void fail(const QString& what, qsizetype index) {
    throw JSONError(QStringLiteral("JSONParse"), QStringLiteral("JSON Malformato: ") + what +
                                                     QStringLiteral(" fuori sequenza alla posizione ") +
                                                     QString::number(index + 1));
}

[[noreturn]] void failChar(QChar c, qsizetype index) {
    fail(QStringLiteral("carattere '") + c + QLatin1Char('\''), index);
}

// Reads the members of one object from `pos` (0-based) into `rec`; on
// return `pos` is just past the object's closing brace, or at the end of
// the text when it ended first.
void parseObject(const QString& text, qsizetype& pos, JSONRecord& rec) {
    State state = State::NameExpected;
    QString name;
    qsizetype start = 0;
    // Files a finished text value under the last name read. The map refuses a repeated name by
    // throwing, which ends the whole read.
    auto add = [&](const QString& value) {
        auto child = std::make_shared<JSONRecord>();
        child->Crea(name, value);
        rec.ValObj.add(name, std::move(child));
    };
    for (qsizetype i = pos; i < text.size(); ++i) {
        const QChar c = text[i];
        switch (state) {
        case State::NameExpected:
            // Reached right after the opening brace or after a comma, so both "{}" and a comma
            // before the brace set the mark; a brace that follows a value does not pass here.
            if (c == QLatin1Char('}')) {
                rec.ValoreNullo = true;
                pos = i + 1;
                return;
            }
            // This break leaves only the switch, so the loop goes on with the next character in
            // the same state. Extra commas are passed over like blanks.
            if (isWhite(c) || c == QLatin1Char(',')) break;
            if (c == QLatin1Char('"')) {
                start = i + 1;
                state = State::InName;
            } else if (c == QLatin1Char('{')) {
                fail(QStringLiteral("'{'"), i);
            } else if (c == QLatin1Char('\\')) {
                fail(QStringLiteral("escape"), i);
            } else if (c == QLatin1Char(':')) {
                fail(QStringLiteral("':'"), i);
            } else {
                failChar(c, i);
            }
            break;
        case State::InName:
            if (c == QLatin1Char('"')) {
                name = text.mid(start, i - start);
                state = State::ColonExpected;
            } else if (c == QLatin1Char('}')) {
                fail(QStringLiteral("'}'"), i);
            } else if (c == QLatin1Char('{')) {
                fail(QStringLiteral("'{'"), i);
            } else if (c == QLatin1Char('\\')) {
                fail(QStringLiteral("escape"), i);
            } else if (c == QLatin1Char('\t') || c == QLatin1Char('\n') || c == QLatin1Char('\r')) {
                fail(QStringLiteral("carattere di controllo (NL, CR o TAB)"), i);
            } else if (c == QLatin1Char(',') || c == QLatin1Char(':') || c == QLatin1Char('.')) {
                // A dot cannot be part of a name because GetVal splits its path at dots and could
                // not reach such a member.
                failChar(c, i);
            }
            break;
        case State::ColonExpected:
            if (isWhite(c)) break;
            if (c != QLatin1Char(':')) failChar(c, i);
            state = State::ValueExpected;
            break;
        case State::ValueExpected:
            if (isWhite(c)) break;
            if (c == QLatin1Char('{')) {
                auto child = std::make_shared<JSONRecord>();
                child->Crea(name, QString());
                // The reference is taken before the pointer is moved into the map, and the map
                // then keeps the record alive. Filing the child before its members are read leaves
                // them in the tree when a later character fails.
                JSONRecord& nested = *child;
                rec.ValObj.add(name, std::move(child));
                qsizetype next = i + 1;
                parseObject(text, next, nested);
                i = next - 1; // the loop steps on to the character after the brace
                state = State::AfterValue;
            } else if (c == QLatin1Char('"')) {
                start = i + 1;
                state = State::InString;
            } else if (c == QLatin1Char('}')) {
                fail(QStringLiteral("'}'"), i);
            } else if (c == QLatin1Char(',') || c == QLatin1Char('\\') || c == QLatin1Char(':')) {
                failChar(c, i);
            } else {
                start = i;
                state = State::InBare;
            }
            break;
        case State::InString:
            // Only a quote ends the string, so braces, commas and line breaks inside it belong to
            // the value.
            if (c == QLatin1Char('"')) {
                add(text.mid(start, i - start));
                state = State::AfterValue;
            }
            break;
        case State::InBare:
            // The brace ends the value and the object together. In {"a":12} the value starts at
            // index 5 and the brace is at 7, so "12" is filed and pos becomes 8.
            if (c == QLatin1Char('}')) {
                add(text.mid(start, i - start));
                pos = i + 1;
                return;
            }
            if (c == QLatin1Char(',')) {
                add(text.mid(start, i - start));
                state = State::NameExpected;
            } else if (isWhite(c)) {
                // A blank ends a bare value, so in {"a":1 2} the 2 meets AfterValue and fails at
                // position 8.
                add(text.mid(start, i - start));
                state = State::AfterValue;
            } else if (c == QLatin1Char('{') || c == QLatin1Char('\\') || c == QLatin1Char(':') ||
                       c == QLatin1Char(';') || c == QLatin1Char('"')) {
                failChar(c, i);
            }
            break;
        case State::AfterValue:
            if (c == QLatin1Char(',')) {
                state = State::NameExpected;
            } else if (c == QLatin1Char('}')) {
                pos = i + 1;
                return;
            } else if (!isWhite(c)) {
                failChar(c, i);
            }
            break;
        }
    }
    pos = text.size();
}

} // namespace

void JSONDecode::Load(QString& json) {
    // A fresh root: members and the empty-object mark of an earlier text go.
    m_root->ValObj.clear();
    m_root->ValoreNullo = false;
    qsizetype start = 0;
    qsizetype end = json.size();
    while (start < end && json[start] == QLatin1Char(' '))
        ++start;
    while (end > start && json[end - 1] == QLatin1Char(' '))
        --end;
    json = json.mid(start, end - start);
    // The length is checked after trimming, so outer spaces do not count towards the limit. The
    // root is already empty here, so a text refused by this check or the next leaves no members of
    // an earlier one.
    if (json.size() > kMaxPosition) throw RuntimeError::standard(err::Overflow);
    if (!json.startsWith(QLatin1Char('{')))
        throw JSONError(QString(), QStringLiteral("Errore oggetto JSON: non inizia per '{'"));
    // The opening brace at index 0 is already checked, and parseObject expects to start just past
    // it.
    qsizetype pos = 1;
    parseObject(json, pos, *m_root);
}

bool JSONDecode::GetVal(const QString& path, std::shared_ptr<JSONRecord>& result) const {
    std::shared_ptr<JSONRecord> current = m_root;
    if (!path.isEmpty()) {
        for (const QString& part : path.split(QLatin1Char('.'))) {
            const auto next = current->ValObj.value(part);
            // Also the way out when the path goes on below a plain value, since such a record has
            // no members.
            if (!next) return false;
            current = *next;
        }
    }
    // Set only once the whole path is found, which keeps the caller's record untouched on a miss.
    result = current;
    return true;
}

} // namespace bn
