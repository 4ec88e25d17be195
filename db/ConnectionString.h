#pragma once

#include <QList>
#include <QPair>
#include <QString>

namespace bn::db {

// A connection string: "key=value" pairs separated by ";", keys compared
// without regard to case and trimmed. A value may be enclosed in double
// quotes; then it may hold ";" and a doubled "" stands for one ". toString()
// quotes the values that need it, so every value reads back as it was set.
// The keys this layer reads:
//   Provider        QSQLITE, QPSQL; the source providers Microsoft.Jet.OLEDB.4.0
//                   (a database file) and SQLOLEDB (a server database) map
//                   onto them
//   Data Source     the database file (SQLite, Jet) or the server (SQLOLEDB)
//   Server, Host    the server (QPSQL)
//   Port            the server's port (QPSQL)
//   Initial Catalog, Database   the database on the server
//   User ID, UID    the user on the server
//   Password, PWD   the password; without it the server's password file of
//                   the user (~/.pgpass) is used, so none has to be stored
//   Mode            "Read" opens a database file for reading only
//   Busy Timeout    milliseconds the engine waits on a lock (default: the
//                   layer's lock wait)
class ConnectionString {
public:
    ConnectionString() = default;
    explicit ConnectionString(const QString& text);

    // The value of the first of the keys present, unquoted (an unquoted
    // value is trimmed).
    QString value(const QString& key) const;
    QString value(std::initializer_list<const char*> keys) const;
    bool has(const QString& key) const;
    void set(const QString& key, const QString& value);
    QString toString() const;
    // The text with any password replaced by "***", for messages and logs.
    QString redacted() const;

private:
    QList<QPair<QString, QString>> m_pairs;
};

// The connection string of the embedded database file.
QString sqliteConnectionString(const QString& databaseFile);
// The connection string of a database on the PostgreSQL server.
QString postgresConnectionString(const QString& host, int port, const QString& database, const QString& user);

} // namespace bn::db
