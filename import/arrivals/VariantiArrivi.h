#pragma once

#include <QString>

namespace bn {

namespace db {
class Connection;
}

// Variant ids of two characters, "0"-"9" then "A"-"Z" in each place, the
// right one counting first: 01 ... 09, 0A ... 0Z, 10 ... ZZ.

// The id after `corrente`; empty when the ids are exhausted (after ZZ, with
// the message "Codici Spec1 esauriti" for either level). An id of another
// length counts by its last two characters, padded with "0" on the left; a
// character outside the scheme steps to the next character code.
QString IncrementeNumeratoreSpec(const QString& corrente);

// The id after the highest stored one, compared byte by byte on both
// engines (so 09 < 0A < 0Z < 10); empty after a failure, already reported.
QString CreaIdSpec1(db::Connection& conn, const QString& descrizione);
QString CreaIdSpec2(db::Connection& conn, const QString& descrizione);
QString CreaIdSpec(db::Connection& conn, int livello);

// The id of the value with that description; empty for an empty
// description, and, with a message, for one no value has.
QString CodiceSp1(db::Connection& conn, const QString& descrizione);
QString CodiceSp2(db::Connection& conn, const QString& descrizione);

// A stored variant value: its id and its description.
struct ValoreVariante {
    QString id;
    QString descrizione;
};

// The level's value a file's text names, quietly: the one with that
// description, else, for a text that is not empty, the one with that id (a
// supplier's "M" is the shop's "Medium" of id M). An empty id when none is.
// Raises DbError.
ValoreVariante cercaVariante(db::Connection& conn, int livello, const QString& testo);
// The description of the level's value of that id; empty when none.
QString descrizioneVariante(db::Connection& conn, int livello, const QString& id);

// Finds the value the text names as cercaVariante does, or adds it, with the
// text as its description, under the next id. The caller holds the level's
// table lock (SPEC1 or SPEC2) and a transaction, so a value another
// workstation added meanwhile is found, and an id its key refuses gives way
// to the next one. `creato` tells whether it was added. Raises RuntimeError
// when no id is left or none is taken.
ValoreVariante trovaOCreaVariante(db::Connection& conn, int livello, const QString& testo, bool& creato);

} // namespace bn
