#pragma once

#include <QList>
#include <QPair>
#include <QString>
#include <QStringList>
#include <functional>
#include <optional>

namespace bn {

// The lines of an INI-style text ("[section]" headers, "key=value" lines,
// ";" remarks and anything else), edited one key at a time so that every
// other line (remarks, unknown lines, order, blanks) stays as it was.
// Section and key names compare without regard to case and without the
// blanks around them. Lines before the first section belong to none.
class IniDocument {
public:
    // Turns a name as written in the file into the name it stands for (the
    // settings store escapes some characters in names); identity by default.
    using NameDecoder = std::function<QString(const QString&)>;

    IniDocument() = default;
    // Any of CR, LF or CRLF ends a line. Lines starting with ";" are
    // remarks, and with hashRemarks those starting with "#" too.
    explicit IniDocument(const QString& text, NameDecoder decoder = {}, bool hashRemarks = false);

    // The text after the first "=" of the first line of `key` in a section
    // named `section` (sections that repeat are searched in order), untrimmed.
    std::optional<QString> rawValue(const QString& section, const QString& key) const;
    // The keys (decoded, in file order, first occurrence only) and raw values
    // of a section.
    QList<QPair<QString, QString>> entries(const QString& section) const;

    // Sets `key` of `section` to the line "<key as spelled>=<valueText>": it
    // replaces the key's first line (keeping the key's spelling there), or is
    // added after the last non-blank line of the section's first occurrence,
    // or goes at the end under a new "[sectionText]" header. `sectionText`
    // and `keyText` are the names as they are to be written in the file.
    void setValue(const QString& section, const QString& key, const QString& sectionText,
                  const QString& keyText, const QString& valueText);

    bool isEmpty() const { return m_lines.isEmpty(); }
    // The lines joined, each followed by `eol`.
    QString text(const QString& eol) const;

private:
    enum class Kind { Other, Section, Key };
    struct Line {
        QString text;
        Kind kind = Kind::Other;
        QString name;      // decoded section or key name
        qsizetype eq = -1; // position of "=" in a key line
    };
    Line classify(const QString& text) const;
    static bool same(const QString& a, const QString& b) {
        return QString::compare(a, b, Qt::CaseInsensitive) == 0;
    }

    QList<Line> m_lines;
    NameDecoder m_decode;
    bool m_hashRemarks = false;
};

} // namespace bn
