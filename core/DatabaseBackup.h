#pragma once

#include <QDate>
#include <QString>
#include <QStringList>

namespace bn {

namespace db {
class Connection;
}

// The database copies the fiscal closure asks for.
//
// Both work on the embedded database file named by the connection string
// (the main one, gConnectionString, for the backup; the given connection's
// for the clean-up). The copy is a consistent online copy made with the
// engine's backup interface while other workstations keep working (never a
// byte copy of a file in use), written under a temporary name into a file
// only the user may read (as the database itself), checked (opened, its
// integrity verified) and only then given its name; an older file of that
// name is replaced. On the database server a file copy means nothing: both
// then say they are not available and answer false.
//
// Messages are plain OK boxes of gMsg; failures go to MostraErrore once, at
// the end, with the place of the operation.

// Copies the database to Cartella + "BackupBanconova" + yyyymmddhhnnss (no
// extension). A "/" is appended to the caller's Cartella when it lacks one.
// A drive of the other system's form ("E:\") gives "Unità di backup non
// trovato", a missing folder "Percorso del backup non trovato"; both answer
// false with nothing copied. Success shows "Backup effettuato su '<file>'".
bool BackupDatabase(QString& Cartella);

// Makes the progressive copy "ProgressivoBanconova" + yyyymmddhhnnss +
// ".prg" inside the folder Cartella (with or without its final "/") and,
// only when that copy was verified, empties the working database of what is
// older than today and closed, in one transaction:
// - paid cash rows dated before today;
// - document headers created before today, except documents still open
//   (suspended sales and restaurant tables, kind V; supplier and customer
//   orders not fulfilled, kinds O and C without state E; delivery notes not
//   invoiced, kind D without state F; return vouchers not used, kind B
//   without state U) and documents that a remaining cash row points at;
// - document rows whose header is gone.
// Only rows that the copy holds are deleted. `Connessione` is closed on
// entry and is opened and closed here. True when the copy and the clean-up
// both succeeded; a failure anywhere leaves the working database unchanged.
bool PuliziaProgressiva(const QString& Cartella, db::Connection& Connessione);

// The building blocks, for the tools that reload progressive copies too.
// The embedded database file a connection string names, or "" for a
// server (or no) database.
QString fileDatabase(const QString& connectionString);
// Copies an embedded database file consistently to `target` and verifies
// the copy (integrity, and the tables named). Throws RuntimeError.
void copiaDatabase(const QString& source, const QString& target, const QStringList& requiredTables = {});

} // namespace bn
