#pragma once

#include <QString>
#include <QStringList>

#include <cstdint>
#include <functional>
#include <vector>

namespace bn::compattore {

// One switch of the command line: "/" and its two letters, and its value.
struct PezzoComando {
    QString sw;
    QString valore;
};

// The command line cut into switches. A "/" starts a switch only at the
// start of the line or after a blank, and only when one of the program's
// switches ("/A", "/BS", "/BM", "/BF", "/CV", letter case included) follows,
// so a folder such as "/srv/copie" after "/BF " stays whole. Piece 0 is the text before the first switch.
// Each switch is "/" and the piece's first two characters, trimmed; its
// value the rest, trimmed. A "/BM" whose value reads as the number 0 (no
// number at all included) gets "7".
std::vector<PezzoComando> SplitCommandString(const QString& riga);

// The leading number of a text, "." as the decimal separator; 0 without one.
double valoreNumerico(const QString& testo);

struct Opzioni {
    QString destBackup; // ends with "/"
    int16_t numCopie = 1;
    bool automatico = false;
    bool copia = false;
    bool converti = false; // accepted, means nothing for this engine
    QString errore;        // a switch that stops the start ("/BM" beyond 16 bits)
};

// The options of a command line (its arguments joined by blanks) for a
// program in `cartellaProgramma`. "/BF" without a folder, or naming the
// file-system root, is refused: the default folder stays.
Opzioni opzioniDaComando(const QString& riga, const QString& cartellaProgramma);

// The text of the copies box as its number: the leading number, rounded;
// a letter or nothing gives 0.
int16_t numeroCopie(const QString& testo, bool* ok = nullptr);

// The number of the numbered backup copy a file name is, for the database
// base name (the file name without its extension): <base>_bck<n>.db; 0 when
// the name is no such copy.
int numeroCopia(const QString& nomeFile, const QString& base);
QString nomeCopia(const QString& base, int n);

// What the passes tell the window and ask the user.
struct Interazione {
    // The captions of the step and of the file.
    std::function<void(const QString& azione, const QString& file)> mostra;
    // Lets the window process its events; false when the user asked to end.
    std::function<bool()> cedi;
    // A message with the run-time's buttons; the answer code.
    std::function<int(const QString& testo, int bottoni)> chiedi;
};

// Fatto: the pass is over (a file passed over included); Fermato: the run
// ends here, the program stays; Interrotto: the program ends.
enum class Esito { Fatto, Fermato, Interrotto };

// The backup pass: a single copy named as the database (fewer than two
// copies asked), or numbered copies rotating by their numbers: when fewer
// than `numCopie` exist they are numbered 1, 2, ... again and a new one
// follows; otherwise the lowest is deleted, the next `numCopie` - 1 move
// one number down and the new copy takes number `numCopie`; copies beyond
// are left alone. Every copy is a consistent copy of the database, made
// while the database may be in use.
Esito passoBackup(const QString& database, const QString& destBackup, int numCopie, const Interazione& io);

// The compaction pass. The database must be held by nobody else: the test
// takes the file for itself (a database another connection or process has
// open is reported "in uso" and left alone) and keeps it until the end. A
// safety copy <database>.cpy is made, a stale <database>.new removed, the
// compacted file written as <database>.new, the safety copy removed and the
// compacted file put in the database's place by one rename. At every yield
// the database file is whole. A file that is no readable database is left
// as it is ("non compattato" when not automatic).
Esito passoCompattazione(const QString& database, bool automatico, const Interazione& io);

// Texts of the window.
inline const QString kPuliziaTerminata = QStringLiteral("Pulizia terminata");

} // namespace bn::compattore
