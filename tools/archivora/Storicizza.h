#pragma once

#include <QDate>
#include <QString>
#include <QStringList>

#include <functional>

namespace bn::archivora {

// What is wrong with a typed history name, or empty when it may be used:
// a plain file name, not empty, without folder separators, "." or ".." and
// control characters.
QString problemaNome(const QString& nome);

struct Parametri {
    QString connectionString;  // the main database (an embedded file)
    QString cartellaStorici;   // the history folder, created when missing
    QString nome;              // the history database's file name
    QDate giorno;              // documents before this day move
    QString codPV;             // the store of this installation
    QString operatore;         // checked again before the write
    std::function<void(const QString&)> stato; // the step in progress
    // Called at the named steps ("copia", "storico", "origine", "azzeramento",
    // "carico"); tests use it to act there (make a step fail, another
    // workstation try a write).
    std::function<void(const QString&)> passo;
};

enum class Esito {
    Fatto,
    NonDisponibile, // the main database is on a server: nothing done
    Rifiutato,      // a bad or taken name, the right missing, locks held elsewhere
    Fallito,        // a step failed: the main database unchanged, no history file
};

// Moves the documents (headers and rows) dated before the day into a new
// history database and keeps the stock of the main database as it was with
// two inventory documents ("AI" with quantity 0, "CI" with the stock at the
// day). The document tables' locks are held from before the copy to the
// end; everything written to the main database is one transaction. The
// history is a consistent copy of the main database, trimmed to the
// documents before the day. Every message is shown here; the answer says
// how it ended.
Esito storicizza(const Parametri& p);

} // namespace bn::archivora
