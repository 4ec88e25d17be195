#pragma once

#include <QString>
#include <QStringList>
#include <optional>

namespace bn {

namespace db {
class Connection;
}

// Whether a chosen folder may become the data folder: it holds the main INI
// file banconova.ini or the database file, or the user asked for a new
// database, which will be made there. `cartella` ends with "/".
bool cartellaDatiAccettabile(const QString& cartella, const QString& fileDatabase, bool nuovoDatabase);

// A database the save is making anew: the tables it held before (none of
// the program's), and the file the save created for it, if any. Giving it
// up takes out what the save put there and nothing else.
struct NuovoDatabase {
    bool tabelleFatte = false; // the program's tables were laid in
    QStringList tabellePrima;
    QStringList estensioniPrima; // the server's extensions in the database before
    QString fileCreato;
};

// Lays the program's tables and delivered rows into an opened database that
// holds none of them, as a first start would; `codPV` is the store code of
// this installation. The error text when it failed (what it made is given
// up already), nothing when the database is ready.
std::optional<QString> preparaNuovoDatabase(db::Connection& conn, const QString& codPV, NuovoDatabase& nuovo);

// The VAT codes of the database the program is on, copied into a new one
// that the save is filling: the departments written with it name them, and
// every article and sale by department needs its code's rate. Codes the
// new database holds already are left as they are. Throws on failure.
void copiaCodiciIva(db::Connection& da, db::Connection& nuovo);

// What the change of data folder took from the folder of before: the
// settings files copied into the new folder where it had none of its own,
// and what else stays behind (models, pictures, documents), by name.
struct RiportoCartellaDati {
    QStringList copiati;
    QStringList rimasti;
    QString errore; // a file that could not be copied, and why
};
// `prima` and `dopo` end with "/"; `fileDatabase` is the database file's
// name, which stays with its folder. Nothing when the folders are one.
RiportoCartellaDati riportaCartellaDati(const QString& prima, const QString& dopo, const QString& fileDatabase);
// The notice of a change of data folder; empty when there is nothing to say.
QString testoRiportoCartellaDati(const RiportoCartellaDati& r, const QString& prima);

// Gives up a database the save was making: the tables it made are dropped,
// the connection closed and a file it created removed (with the engine's
// side files).
void scartaNuovoDatabase(db::Connection& conn, const NuovoDatabase& nuovo);

} // namespace bn
