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
    // Called at the named steps ("copia", "storico", "origine" inside each
    // slice's transaction, "fetta" after each slice with the tables given
    // back, "azzeramento", "carico"); tests use it to act there (make a step
    // fail, another workstation sell).
    std::function<void(const QString&)> passo;
    // Documents moved in one slice; 0 sizes the slices by their time.
    int documentiPerFetta = 0;
    // How long a slice waits for document tables another workstation holds
    // before the run stops (to be finished by running it again).
    int attesaBlocchiMs = 60000;
};

enum class Esito {
    Fatto,
    NonDisponibile, // the main database is on a server: nothing done
    Rifiutato,      // a bad or taken name, the right missing, locks held elsewhere
    Fallito,        // a step failed: the main database unchanged, no history file
    Incompleto,     // stopped after documents moved: a run with the same name and day finishes it
};

// Moves the documents (headers and rows) dated before the day into a new
// history database and keeps the stock of the main database as it was with
// two inventory documents ("AI" with quantity 0, "CI" with the stock at the
// day). The history starts as a consistent copy of the main database with
// its document tables emptied; the documents then move in short slices,
// each copied into the history and committed there before it is deleted
// from the main database in a write transaction of its own, so that the
// tills sell between the slices. A document is thus wholly in the history
// and gone from the main database, or wholly still there. Until the run
// ends the history is the file name + ".incompleto"; a run stopped halfway
// leaves it, and running again with the same name and day finishes the
// work. Every message is shown here; the answer says how it ended.
Esito storicizza(const Parametri& p);

} // namespace bn::archivora
