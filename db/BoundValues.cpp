/*
 * Checks the values bound to a statement and finds its parameter marks, using a light reading of
 * the SQL rather than a full parser. checkBoundValues looks at each text and byte value; to name
 * the column concerned it takes the mark at the same index from markPositions and tries the INSERT
 * list first, then a comparison or assignment. Byte values also need the table, whose catalogue
 * entry tells whether the column is binary. A value that fails goes to refuse, which records the
 * error on the connection and throws. Where the SQL is too complex to read, the helpers answer
 * with an empty name instead of guessing.
 */
#include "db/BoundValues.h"

#include "db/Connection.h"

#include <QRegularExpression>

namespace bn::db {
namespace {

const QString kBadCharacter = QStringLiteral("22021");
const QString kNotText = QStringLiteral("42804");

// A name as a statement writes it: plain, in double quotes or in brackets.
const QString kName = QStringLiteral(R"((?:"[^"]+"|\[[^\]]+\]|[A-Za-z_][A-Za-z0-9_]*))");

QString unquoted(const QString& name) {
    // The length check keeps a lone quote from counting as both the opening and the closing one.
    if (name.size() >= 2 && ((name.startsWith(QLatin1Char('"')) && name.endsWith(QLatin1Char('"'))) ||
                             (name.startsWith(QLatin1Char('[')) && name.endsWith(QLatin1Char(']')))))
        return name.mid(1, name.size() - 2);
    return name;
}

// Why a text cannot be stored as it is; empty when it can.
QString textFlaw(const QString& text) {
    const qsizetype n = text.size();
    // Most texts hold neither a null nor a surrogate: one plain pass over
    // them, every value of a save goes through here.
    const char16_t* u16 = reinterpret_cast<const char16_t*>(text.constData());
    qsizetype first = 0;
    // The mask catches both halves of the surrogate range, D800 to DFFF, in one test: DC00 & F800
    // is D800.
    while (first < n && u16[first] != 0 && (u16[first] & 0xF800) != 0xD800)
        ++first;
    if (first == n) return QString();
    for (qsizetype i = first; i < n; ++i) {
        const char16_t u = text.at(i).unicode();
        if (u == 0) return QStringLiteral("contiene il carattere nullo (U+0000)");
        // A high surrogate followed by a low one is a valid character, so both units are skipped.
        // A half without its partner falls through to the refusal below.
        if (QChar::isHighSurrogate(u) && i + 1 < n && QChar::isLowSurrogate(text.at(i + 1).unicode())) {
            ++i;
            continue;
        }
        if (QChar::isSurrogate(u))
            return QStringLiteral("contiene un surrogato UTF-16 isolato (U+%1)")
                .arg(QString::number(u, 16).toUpper());
    }
    return QString();
}

// INSERT INTO T (A, B) VALUES (?, ?): the column of the list whose value is
// exactly the mark at `pos`.
QString insertedColumn(const QString& sql, qsizetype pos) {
    static const QRegularExpression re(
        QStringLiteral(R"(^\s*INSERT\s+INTO\s+%1\s*\(([^()]*)\)\s*VALUES\s*\()").arg(kName),
        QRegularExpression::CaseInsensitiveOption);
    const QRegularExpressionMatch m = re.match(sql);
    // kName captures nothing, so group 1 is the column list. A mark before the opening bracket of
    // VALUES is not an inserted value.
    if (!m.hasMatch() || pos < m.capturedEnd(0)) return QString();
    int depth = 0;
    int item = 0;
    qsizetype itemStart = m.capturedEnd(0);
    for (qsizetype i = itemStart; i < pos; ++i) {
        const QChar c = sql.at(i);
        if (c == u'\'') {
            // Commas and brackets inside a quoted text must not count. A doubled quote simply
            // reads as two texts side by side.
            const qsizetype close = sql.indexOf(QLatin1Char('\''), i + 1);
            if (close < 0 || close > pos) return QString();
            i = close;
        } else if (c == u'(') {
            ++depth;
        } else if (c == u')') {
            // The first row's bracket has closed before the mark, so a mark in a second row of
            // values gets no column.
            if (--depth < 0) return QString();
        } else if (c == u',' && depth == 0) {
            // Only commas outside nested brackets separate values. For the second mark of (A, B)
            // VALUES (?, ?) one comma is passed, item becomes 1 and the column is B.
            ++item;
            itemStart = i + 1;
        }
    }
    // The mark must be the whole value: in CAST(? AS text) the depth is 1, and in 1+? there is
    // text before the mark, so neither names a column.
    if (depth != 0 || !QStringView(sql).mid(itemStart, pos - itemStart).trimmed().isEmpty()) return QString();
    const QStringView after = QStringView(sql).mid(pos + 1).trimmed();
    if (!after.startsWith(u',') && !after.startsWith(u')')) return QString();
    const QStringList columns = m.captured(1).split(QLatin1Char(','));
    return item < columns.size() ? unquoted(columns.at(item).trimmed()) : QString();
}

// "A = ?", "T.A <> ?", "A LIKE ?", "A IS NOT DISTINCT FROM ?" ...: the
// column the mark at `pos` is compared with or assigned to.
QString comparedColumn(const QString& sql, qsizetype pos) {
    static const QRegularExpression re(
        QStringLiteral(R"((?:%1\s*\.\s*)?(%1)\s*(?:=|<>|!=|<=|>=|<|>|(?:\bNOT\s+)?\bLIKE|\bIS(?:\s+NOT)?)"
                       R"((?:\s+DISTINCT\s+FROM)?)\s*$)")
            .arg(kName),
        QRegularExpression::CaseInsensitiveOption);
    // The pattern is anchored to the end of the text before the mark, so only the name right
    // beside the operator counts: "SET A=1, B=?" gives B, and "A = B + ?" gives nothing.
    const QRegularExpressionMatch m = re.match(QStringView(sql).left(pos));
    return m.hasMatch() ? unquoted(m.captured(1)) : QString();
}

// The one table a statement writes or reads; empty when it names several.
QString tableOf(const QString& sql) {
    static const QRegularExpression write(
        QStringLiteral(R"(^\s*(?:INSERT\s+INTO|UPDATE|DELETE\s+FROM)\s+(%1))").arg(kName),
        QRegularExpression::CaseInsensitiveOption);
    static const QRegularExpression read(
        QStringLiteral(R"(\bFROM\s+(%1)\s*(?:$|;|WHERE\b|ORDER\b|GROUP\b|LIMIT\b))").arg(kName),
        QRegularExpression::CaseInsensitiveOption);
    QRegularExpressionMatch m = write.match(sql);
    // The written table comes first, so INSERT INTO T ... SELECT ... FROM U gives T. In a read, an
    // alias, a comma or a join after the name stops that FROM from matching.
    if (!m.hasMatch()) m = read.match(sql);
    return m.hasMatch() ? unquoted(m.captured(1)) : QString();
}

bool isBinaryColumn(Connection& conn, const QString& table, const QString& column) {
    if (conn.engine() == Engine::SQLite) {
        const QVariant type =
            conn.scalar(QStringLiteral("SELECT type FROM pragma_table_info(?) WHERE name = ? COLLATE NOCASE"),
                        {table, column});
        // A column declared without a type keeps what it is given, as BLOB does.
        return !type.isNull() && (type.toString().isEmpty() ||
                                  type.toString().contains(QLatin1String("BLOB"), Qt::CaseInsensitive));
    }
    // Unquoted names are stored in lower case on the server, hence the folding. Only the current
    // schema is searched, and a column not found there counts as not binary.
    return conn.scalar(QStringLiteral("SELECT data_type FROM information_schema.columns WHERE table_schema = "
                                      "current_schema() AND table_name = ? AND column_name = ?"),
                       {table.toLower(), column.toLower()})
               .toString() == QLatin1String("bytea");
}

[[noreturn]] void refuse(Connection& conn, const QString& sqlState, const QString& sql, qsizetype index,
                         const QString& column, const QString& why) {
    // The server keeps names in lower case; the schema writes them in upper.
    const QString subject = column.isEmpty()
                                ? QStringLiteral("Il valore n. %1").arg(index + 1)
                                : QStringLiteral("Il valore per la colonna %1").arg(column.toUpper());
    const ProviderError e{adoerr::ProviderFailure,
                          subject + QLatin1Char(' ') + why + QStringLiteral(". Istruzione: ") + sql, sqlState,
                          QString()};
    // The connection's list is replaced, not extended, so it holds just this refusal, with the
    // same number, text and state as the exception.
    conn.errors() = {e};
    throw DbError(e.number, e.description, e.sqlState);
}

} // namespace

QList<qsizetype> markPositions(const QString& sql) {
    QList<qsizetype> marks;
    const qsizetype n = sql.size();
    for (qsizetype i = 0; i < n; ++i) {
        const QChar c = sql.at(i);
        if (c == u'\'' || c == u'"') {
            // A quoted text or name runs to its closing quote; a doubled
            // quote stays inside it.
            qsizetype j = i + 1;
            while (j < n) {
                if (sql.at(j) == c) {
                    if (j + 1 < n && sql.at(j + 1) == c) {
                        j += 2;
                        continue;
                    }
                    break;
                }
                ++j;
            }
            // i rests on the closing quote and the loop steps past it; with no closing quote j
            // equals n and the scan ends.
            i = j;
        } else if (c == u'-' && i + 1 < n && sql.at(i + 1) == u'-') {
            const qsizetype end = sql.indexOf(QLatin1Char('\n'), i);
            if (end < 0) break;
            i = end;
        } else if (c == u'/' && i + 1 < n && sql.at(i + 1) == u'*') {
            int depth = 1;
            qsizetype j = i + 2;
            while (j < n && depth > 0) {
                if (sql.at(j) == u'/' && j + 1 < n && sql.at(j + 1) == u'*') {
                    ++depth;
                    j += 2;
                } else if (sql.at(j) == u'*' && j + 1 < n && sql.at(j + 1) == u'/') {
                    --depth;
                    j += 2;
                } else {
                    ++j;
                }
            }
            // One back, because the loop's own step moves on to the first character after the
            // comment.
            i = j - 1;
        } else if (c == u'?') {
            marks << i;
        }
    }
    return marks;
}

// Copies the text between marks untouched and numbers the marks from 1: "A=? AND B=?" becomes
// "A=$1 AND B=$2". count may be null.
QString numberedMarks(const QString& sql, int* count) {
    const QList<qsizetype> marks = markPositions(sql);
    if (count)
        *count = static_cast<int>(marks.size());
    QString out;
    out.reserve(sql.size() + 2 * marks.size());
    qsizetype from = 0;
    for (qsizetype k = 0; k < marks.size(); ++k) {
        out += QStringView(sql).mid(from, marks.at(k) - from);
        out += QLatin1Char('$') + QString::number(k + 1);
        from = marks.at(k) + 1;
    }
    out += QStringView(sql).mid(from);
    return out;
}

void checkBoundValues(Connection& conn, const QString& sql, const QVariantList& params) {
    QList<qsizetype> marks;
    bool lexed = false;
    auto columnOf = [&](qsizetype k) {
        // The statement is scanned at most once, and only when a column name is needed; sound
        // texts never cause a scan.
        if (!lexed) {
            marks = markPositions(sql);
            lexed = true;
        }
        if (k >= marks.size()) return QString();
        const QString inserted = insertedColumn(sql, marks.at(k));
        return inserted.isEmpty() ? comparedColumn(sql, marks.at(k)) : inserted;
    };
    for (qsizetype k = 0; k < params.size(); ++k) {
        const QVariant& v = params.at(k);
        const int type = v.metaType().id();
        if (type == QMetaType::QString) {
            // The cast relies on the type test just above: the variant holds a QString itself,
            // which is read without a copy.
            const QString why = textFlaw(*static_cast<const QString*>(v.constData()));
            if (!why.isEmpty()) refuse(conn, kBadCharacter, sql, k, columnOf(k), why);
        } else if (type == QMetaType::QByteArray) {
            const QString column = columnOf(k);
            const QString table = column.isEmpty() ? QString() : tableOf(sql);
            // Bytes pass only when the column is known to be binary. If no column or table can be
            // read from the SQL, the value is refused as well.
            if (table.isEmpty() || !isBinaryColumn(conn, table, column))
                refuse(conn, kNotText, sql, k, column,
                       QStringLiteral("è una sequenza di byte, che solo una colonna binaria può ricevere"));
        }
    }
}

} // namespace bn::db
