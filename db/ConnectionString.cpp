#include "db/ConnectionString.h"

namespace bn::db {
namespace {

QString unquote(QString v) {
    v = v.trimmed();
    if (v.size() >= 2 && v.startsWith(QLatin1Char('"')) && v.endsWith(QLatin1Char('"')))
        v = v.mid(1, v.size() - 2);
    return v;
}

bool isPasswordKey(const QString& key) {
    return key.compare(QLatin1String("password"), Qt::CaseInsensitive) == 0 ||
           key.compare(QLatin1String("pwd"), Qt::CaseInsensitive) == 0 ||
           key.endsWith(QLatin1String("Database Password"), Qt::CaseInsensitive);
}

} // namespace

ConnectionString::ConnectionString(const QString& text) {
    QString part;
    bool quoted = false;
    auto flush = [&] {
        const qsizetype eq = part.indexOf(QLatin1Char('='));
        if (eq > 0)
            m_pairs.append({part.left(eq).trimmed(), part.mid(eq + 1)});
        part.clear();
    };
    for (QChar c : text) {
        if (c == u'"')
            quoted = !quoted;
        if (c == u';' && !quoted)
            flush();
        else
            part.append(c);
    }
    flush();
}

QString ConnectionString::value(const QString& key) const {
    for (const auto& p : m_pairs)
        if (p.first.compare(key, Qt::CaseInsensitive) == 0)
            return unquote(p.second);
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
        parts << p.first + QLatin1Char('=') + p.second;
    return parts.join(QLatin1Char(';'));
}

QString ConnectionString::redacted() const {
    QStringList parts;
    for (const auto& p : m_pairs)
        parts << p.first + QLatin1Char('=') + (isPasswordKey(p.first) ? QStringLiteral("***") : p.second);
    return parts.join(QLatin1Char(';'));
}

QString sqliteConnectionString(const QString& databaseFile) {
    return QStringLiteral("Provider=QSQLITE;Data Source=") + databaseFile;
}

QString postgresConnectionString(const QString& host, int port, const QString& database, const QString& user) {
    return QStringLiteral("Provider=QPSQL;Server=%1;Port=%2;Initial Catalog=%3;User ID=%4")
        .arg(host)
        .arg(port)
        .arg(database, user);
}

} // namespace bn::db
