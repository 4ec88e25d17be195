#pragma once

#include <QList>
#include <QPair>
#include <QString>

namespace bn {

// The per-user settings store: text values addressed by application name,
// section and key (GetSetting/SaveSetting). How it is kept:
// - One file per application name, <user configuration folder>/banconova/
//   <name>.conf, the configuration folder being QStandardPaths'
//   GenericConfigLocation (so XDG_CONFIG_HOME moves it, as the tests do).
//   The folders it creates are the user's alone (mode 0700).
//   The file is named after the application name folded to lower case, so
//   "Banconova" and "BANCONOVA" are one store; characters that do not belong
//   in a file name (a folder path used as application name, say) are
//   written as %xx.
// - Inside, "[section]" headers and "key=value" lines. Section and key names
//   compare without regard to case (Config and CONFIG, port and Port meet);
//   a key keeps the spelling of its first writer.
// - Values are text. The file is UTF-8: no other program reads it, and
//   UTF-8 keeps every character a user may type, where an 8-bit code page
//   would turn some into "?"; it is also what editors on this system
//   expect, since keys no screen writes are set by editing the file by hand.
//   A line that is not valid UTF-8 (saved by an 8-bit editor, or damaged)
//   is read as Windows-1252, and written back in UTF-8 by the next write.
//   A value with blanks at either end or control characters is written in
//   double quotes with \\, \", \n, \r, \t and \xHH escapes; any other value
//   as it stands. Names with "=", "[", "]" or "\" hold \xHH escapes.
// - A write rewrites the file through a temporary file that replaces it in
//   one step, so a crash never leaves half a file, under a lock file so that
//   two programs of the same user do not lose each other's writes.
// - The database server's password (DBConfig/DBPassword) is never written
//   into the store: it goes to <name>.dbpassword beside it, a file only
//   the user may read or write (as PostgreSQL's own password file), and
//   reads of that key come from there.

// The stored text, or `def` when the key (or the store) is missing.
QString GetSetting(const QString& app, const QString& section, const QString& key,
                   const QString& def = QString());
// Stores the text; returns whether it was written.
bool SaveSetting(const QString& app, const QString& section, const QString& key, const QString& value);
// Several keys of one section written as SaveSetting writes them one by one,
// with the file locked, read and written once. Not for the password key.
bool SaveSettings(const QString& app, const QString& section, const QList<QPair<QString, QString>>& valori);

// The folder of the stores, ending with "/".
QString settingsFolder();
// The file of an application's store, and of its database password.
QString settingsFile(const QString& app);
QString passwordFile(const QString& app);

} // namespace bn
