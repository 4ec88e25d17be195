/*
 * Finds the commas outside quotes in one scan, cuts there while the quotes are still in place, and
 * only then hands each piece to unquote, which trims and strips it.
 */
#include "core/SplitCSV.h"

#include "base/RuntimeError.h"

namespace bn {
namespace {

constexpr qsizetype kMaxPosition = 32767;

// Trim of the run-time: blanks only.
QString trimBlanks(const QString& text) {
    qsizetype start = 0;
    qsizetype end = text.size();
    while (start < end && text[start] == QLatin1Char(' '))
        ++start;
    while (end > start && text[end - 1] == QLatin1Char(' '))
        --end;
    return text.mid(start, end - start);
}

// Drops the first and the last character.
QString inner(const QString& text) {
    return text.size() < 2 ? QString() : text.mid(1, text.size() - 2);
}

QString unquote(const QString& raw) {
    QString field = trimBlanks(raw);
    const QString quote = QStringLiteral("\"");
    const QString two = QStringLiteral("\"\"");
    if (!field.startsWith(quote) || field.startsWith(two)) return field;
    if (field.endsWith(quote) && !field.endsWith(two)) field = inner(field);
    // Handles an escaped quote just before the closing one, which the test above leaves alone
    // because the text also ends in two quotes. So "a ""b""" becomes a ""b"" here, and the
    // replacement below makes it a "b".
    if (field.endsWith(QStringLiteral("\"\"\""))) field = inner(field);
    field.replace(two, quote);
    return field;
}

} // namespace

QStringList SplitCSV(const QString& line) {
    if (line.size() > kMaxPosition) throw RuntimeError::standard(err::Overflow);
    // The added blank ends up in the last field, where trimBlanks drops it again; a line ending in
    // a comma therefore gives a last field that is empty.
    const QString text = line + QLatin1Char(' ');
    QStringList fields;
    bool inQuotes = false;
    qsizetype start = 0;
    for (qsizetype i = 0; i < text.size(); ++i) {
        const QChar c = text[i];
        if (c == QLatin1Char('"')) {
            if (i + 1 < text.size() && text[i + 1] == QLatin1Char('"')) {
                ++i; // an escaped quote: both pass, the state stays
                continue;
            }
            inQuotes = !inQuotes;
        } else if (c == QLatin1Char(',') && !inQuotes) {
            fields << text.mid(start, i - start);
            start = i + 1;
        }
    }
    fields << text.mid(start);
    for (QString& f : fields)
        f = unquote(f);
    return fields;
}

} // namespace bn
