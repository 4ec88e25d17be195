/*
 * Breaks an INI text into lines, sorts each into section header, key line or anything else, and
 * answers reads and edits by walking that list from the top. The constructor and setValue both
 * pass their lines through classify, so the kind, name and "=" position of a stored line agree
 * with its text. The walks carry an inSection flag that each header sets again, which is why lines
 * before the first header match nothing.
 */
#include "core/IniDocument.h"

namespace bn {
namespace {

QString trimmedBlanks(QStringView s) {
    qsizetype b = 0, e = s.size();
    while (b < e && (s[b] == QLatin1Char(' ') || s[b] == QLatin1Char('\t')))
        ++b;
    while (e > b && (s[e - 1] == QLatin1Char(' ') || s[e - 1] == QLatin1Char('\t')))
        --e;
    return s.mid(b, e - b).toString();
}

} // namespace

IniDocument::IniDocument(const QString& text, NameDecoder decoder, bool hashRemarks)
    : m_decode(std::move(decoder)), m_hashRemarks(hashRemarks) {
    qsizetype start = 0;
    const qsizetype n = text.size();
    while (start < n) {
        qsizetype end = start;
        while (end < n && text[end] != QLatin1Char('\r') && text[end] != QLatin1Char('\n'))
            ++end;
        m_lines.append(classify(text.mid(start, end - start)));
        // CR followed by LF counts as one line end; without this step a CRLF text would gain an
        // empty line after each real one. A line end that closes the text starts no further line,
        // so "a=1" plus CRLF gives one line.
        if (end < n && text[end] == QLatin1Char('\r') && end + 1 < n && text[end + 1] == QLatin1Char('\n'))
            ++end;
        start = end + 1;
    }
}

IniDocument::Line IniDocument::classify(const QString& text) const {
    Line line;
    line.text = text;
    const QString t = trimmedBlanks(text);
    if (t.startsWith(QLatin1Char('['))) {
        qsizetype close = t.indexOf(QLatin1Char(']'));
        // A header with no "]" takes the rest of the line as its name: "[Cassa" has close 6, and
        // mid(1, 5) gives "Cassa".
        if (close < 0) close = t.size();
        line.kind = Kind::Section;
        line.name = trimmedBlanks(QStringView(t).mid(1, close - 1));
    } else if (!t.startsWith(QLatin1Char(';')) && !(m_hashRemarks && t.startsWith(QLatin1Char('#')))) {
        // The position is taken in the untrimmed text because the other methods cut l.text with
        // it. The first "=" counts, so "a=b=c" is key "a" with value "b=c".
        const qsizetype eq = text.indexOf(QLatin1Char('='));
        if (eq >= 0) {
            const QString key = trimmedBlanks(QStringView(text).left(eq));
            if (!key.isEmpty()) {
                line.kind = Kind::Key;
                line.name = key;
                line.eq = eq;
            }
        }
    }
    if (m_decode && line.kind != Kind::Other) line.name = m_decode(line.name);
    return line;
}

std::optional<QString> IniDocument::rawValue(const QString& section, const QString& key) const {
    bool inSection = false;
    for (const Line& l : m_lines) {
        if (l.kind == Kind::Section)
            inSection = same(l.name, section);
        else if (inSection && l.kind == Kind::Key && same(l.name, key))
            return l.text.mid(l.eq + 1);
    }
    return std::nullopt;
}

QList<QPair<QString, QString>> IniDocument::entries(const QString& section) const {
    QList<QPair<QString, QString>> out;
    bool inSection = false;
    for (const Line& l : m_lines) {
        if (l.kind == Kind::Section) {
            inSection = same(l.name, section);
        } else if (inSection && l.kind == Kind::Key) {
            bool seen = false;
            for (const auto& e : out)
                seen = seen || same(e.first, l.name);
            if (!seen) out.append({l.name, l.text.mid(l.eq + 1)});
        }
    }
    return out;
}

void IniDocument::setValue(const QString& section, const QString& key, const QString& sectionText,
                           const QString& keyText, const QString& valueText) {
    bool inSection = false;
    qsizetype firstSectionEnd = -1; // index after the last non-blank line of the first occurrence
    bool firstOccurrence = true;
    for (qsizetype i = 0; i < m_lines.size(); ++i) {
        Line& l = m_lines[i];
        if (l.kind == Kind::Section) {
            // Must come before inSection is set again: a header met while inside the section ends
            // its first occurrence, even when it repeats the same name.
            if (inSection) firstOccurrence = false;
            inSection = same(l.name, section);
            if (inSection && firstSectionEnd < 0) firstSectionEnd = i + 1;
            continue;
        }
        if (!inSection) continue;
        if (l.kind == Kind::Key && same(l.name, key)) {
            l = classify(trimmedBlanks(QStringView(l.text).left(l.eq)) + QLatin1Char('=') + valueText);
            return;
        }
        if (firstOccurrence && !trimmedBlanks(l.text).isEmpty()) firstSectionEnd = i + 1;
    }
    if (firstSectionEnd >= 0) {
        // The new key goes before the blank lines that close the section: with "[A]", "x=1", "",
        // "[B]" the index is 2, right after "x=1".
        m_lines.insert(firstSectionEnd, classify(keyText + QLatin1Char('=') + valueText));
        return;
    }
    m_lines.append(classify(QLatin1Char('[') + sectionText + QLatin1Char(']')));
    m_lines.append(classify(keyText + QLatin1Char('=') + valueText));
}

QString IniDocument::text(const QString& eol) const {
    QString out;
    for (const Line& l : m_lines) {
        out += l.text;
        out += eol;
    }
    return out;
}

} // namespace bn
