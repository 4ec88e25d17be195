#include "db/ConnectionString.h"

namespace bn::db {
namespace {

bool isPasswordKey(const QString& key) {
    return key.compare(QLatin1String("password"), Qt::CaseInsensitive) == 0 ||
           key.compare(QLatin1String("pwd"), Qt::CaseInsensitive) == 0 ||
           key.endsWith(QLatin1String("Database Password"), Qt::CaseInsensitive);
}

// A value that would not read back as written goes in double quotes, with
// each " doubled.
QString encoded(const QString& value) {
    const bool plain = !value.contains(QLatin1Char(';')) && !value.contains(QLatin1Char('"')) &&
                       value == value.trimmed();
    if (plain)
        return value;
    QString out = value;
    out.replace(QLatin1Char('"'), QLatin1String("\"\""));
    return QLatin1Char('"') + out + QLatin1Char('"');
}

// Reads the value that starts at `i` up to its ";" (or the end) and moves `i`
// past that ";".
QString readValue(const QString& text, qsizetype& i) {
    const qsizetype n = text.size();
    qsizetype start = i;
    while (start < n && text.at(start).isSpace() && text.at(start) != u';')
        ++start;
    if (start < n && text.at(start) == u'"') {
        QString out;
        qsizetype j = start + 1;
        while (j < n) {
            if (text.at(j) == u'"') {
                if (j + 1 < n && text.at(j + 1) == u'"') {
                    out += QLatin1Char('"');
                    j += 2;
                    continue;
                }
                break;
            }
            out += text.at(j++);
        }
        qsizetype k = j + 1;
        while (k < n && text.at(k).isSpace())
            ++k;
        if (j < n && (k >= n || text.at(k) == u';')) {
            i = k + 1;
            return out;
        }
        // No closing quote, or text after it: the value is taken as written.
    }
    const qsizetype end = text.indexOf(QLatin1Char(';'), i);
    const qsizetype stop = end < 0 ? n : end;
    const QString out = text.mid(i, stop - i).trimmed();
    i = stop + 1;
    return out;
}

} // namespace

ConnectionString::ConnectionString(const QString& text) {
    const qsizetype n = text.size();
    qsizetype i = 0;
    while (i < n) {
        const qsizetype eq = text.indexOf(QLatin1Char('='), i);
        const qsizetype semi = text.indexOf(QLatin1Char(';'), i);
        if (eq < 0)
            break;
        if (semi >= 0 && semi < eq) {
            // A part without "=" says nothing.
            i = semi + 1;
            continue;
        }
        const QString key = text.mid(i, eq - i).trimmed();
        i = eq + 1;
        const QString value = readValue(text, i);
        if (!key.isEmpty())
            m_pairs.append({key, value});
    }
}

QString ConnectionString::value(const QString& key) const {
    for (const auto& p : m_pairs)
        if (p.first.compare(key, Qt::CaseInsensitive) == 0)
            return p.second;
    return QString();
}

QString ConnectionString::value(std::initializer_list<const char*> keys) const {
    for (const char* k : keys)
        if (has(QString::fromLatin1(k)))
            return value(QString::fromLatin1(k));
    return QString();
}

bool ConnectionString::has(const QString& key) const {
    for (const auto& p : m_pairs)
        if (p.first.compare(key, Qt::CaseInsensitive) == 0)
            return true;
    return false;
}

void ConnectionString::set(const QString& key, const QString& value) {
    for (auto& p : m_pairs)
        if (p.first.compare(key, Qt::CaseInsensitive) == 0) {
            p.second = value;
            return;
        }
    m_pairs.append({key, value});
}

QString ConnectionString::toString() const {
    QStringList parts;
    for (const auto& p : m_pairs)
        parts << p.first + QLatin1Char('=') + encoded(p.second);
    return parts.join(QLatin1Char(';'));
}

QString ConnectionString::redacted() const {
    QStringList parts;
    for (const auto& p : m_pairs)
        parts << p.first + QLatin1Char('=') + (isPasswordKey(p.first) ? QStringLiteral("***") : encoded(p.second));
    return parts.join(QLatin1Char(';'));
}

QString sqliteConnectionString(const QString& databaseFile) {
    ConnectionString cs;
    cs.set(QStringLiteral("Provider"), QStringLiteral("QSQLITE"));
    cs.set(QStringLiteral("Data Source"), databaseFile);
    return cs.toString();
}

QString postgresConnectionString(const QString& host, int port, const QString& database, const QString& user) {
    ConnectionString cs;
    cs.set(QStringLiteral("Provider"), QStringLiteral("QPSQL"));
    cs.set(QStringLiteral("Server"), host);
    cs.set(QStringLiteral("Port"), QString::number(port));
    cs.set(QStringLiteral("Initial Catalog"), database);
    cs.set(QStringLiteral("User ID"), user);
    return cs.toString();
}

} // namespace bn::db
