/*
 * Keeps the library's single settings object and the database connection stored in it. Both
 * settings and field list are created on first use. Opening builds a connection from the stored
 * string and login and replaces the previous one; closing also runs when the application object is
 * destroyed. While ConnLent is set, both leave the connection untouched.
 */
#include "components/tabulix/EditorSettings.h"

#include "db/Connection.h"
#include "db/ConnectionString.h"

#include <QCoreApplication>

namespace bn::tabulix {

EditorSettings& editorSettings() {
    static EditorSettings s;
    static const bool chiusuraRegistrata = [] {
        // The library's own connection goes before the application does, not
        // among the statics at exit, when the database drivers are gone.
        qAddPostRoutine(&chiudiConnessioneLibreria);
        return true;
    }();
    (void)chiusuraRegistrata;
    return s;
}

ScreenFields& screenFields() {
    EditorSettings& s = editorSettings();
    if (!s.Fields)
        s.Fields = std::make_shared<ScreenFields>();
    return *s.Fields;
}

QString stringaConConnessione(const QString& connectionString, const QString& user, const QString& password) {
    // An empty user or password keeps whatever the string already holds; with both empty the
    // string comes back unparsed.
    if (user.isEmpty() && password.isEmpty())
        return connectionString;
    db::ConnectionString cs(connectionString);
    if (!user.isEmpty())
        cs.set(QStringLiteral("User ID"), user);
    if (!password.isEmpty())
        cs.set(QStringLiteral("Password"), password);
    return cs.toString();
}

void apriConnessioneLibreria() {
    EditorSettings& s = editorSettings();
    if (s.ConnLent)
        return;
    // Opened before the old connection is closed, so an exception from open leaves the current one
    // in use.
    auto conn = std::make_unique<db::Connection>();
    conn->open(stringaConConnessione(s.ConnectionString, s.DBUser, s.DBPassword));
    chiudiConnessioneLibreria();
    s.ownConnection = std::move(conn);
    s.EditorConnection = s.ownConnection.get();
}

void chiudiConnessioneLibreria() {
    EditorSettings& s = editorSettings();
    if (s.ConnLent)
        return;
    if (s.ownConnection) {
        s.ownConnection->close();
        s.ownConnection.reset();
    }
    // EditorConnection is a plain pointer into ownConnection and would dangle after the reset.
    s.EditorConnection = nullptr;
}

QString titoloLibreria() { return QStringLiteral("Tabulix"); }

} // namespace bn::tabulix
