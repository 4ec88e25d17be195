#pragma once

#include "warehouse/TotaliDocumento.h"

#include <QString>
#include <QStringList>
#include <QVariant>
#include <functional>
#include <vector>

namespace bn {

namespace db {
class Connection;
}

// What the handheld's article list takes of an article; nulls as read.
struct ArticoloTerminale {
    QVariant codice;
    QVariant barcode;
    QVariant desBreve;
    QVariant prezzo;
};

// Text put between quotes in SQL for the terminal's own database, which the
// link cannot bind: line breaks become blanks, other control characters go,
// apostrophes are doubled.
QString testoSqlTerminale(const QString& testo);

// The statements that fill the terminal's table `lista`: one INSERT ...
// SELECT with a UNION SELECT per further article, at most righeBlocco
// articles each; articles without a code are skipped but take their place
// in the block.
QStringList statementiListaTerminale(const std::vector<ArticoloTerminale>& articoli, int righeBlocco = 50);

// Every article of the catalogue as the terminal's list takes it, by code.
std::vector<ArticoloTerminale> articoliTerminale(db::Connection& conn);

// The line of lista.txt for a counted row the terminal sends ("code";qty;...):
// the code without quotes in 20 columns, then the quantity as sent. False
// when the row has no quantity.
bool rigaListaTxt(const QString& ricevuta, QString& riga);

// One counted line of lista.txt.
struct RigaContata {
    QString codice;
    QString quantita; // as written
};

// Reads lista.txt: the code from the first 20 columns trimmed, the quantity
// from the rest; blank lines are skipped. False when the file cannot be read.
bool leggiListaTxt(const QString& percorso, std::vector<RigaContata>& righe);

// Reads lista.txt as the serial data terminal writes it: the code's width
// follows the terminal version (its first four characters, compared as
// text): up to "1.09" 15 columns and the quantity after them; from "1.10" 20
// columns; in between 20 columns and the quantity in the last six. For an
// arrival only versions "1.09" and "1.10" are read (others give no rows).
bool leggiListaPalmo(const QString& percorso, const QString& versione, bool perArrivo,
                     std::vector<RigaContata>& righe);

// Writes lista.txt for one reception: the rows are gathered and written
// whole only when the terminal has sent them all, replacing the old list; a
// reception that breaks off, or a file that cannot be written, leaves the
// old list as it was.
class RicezioneLista {
public:
    explicit RicezioneLista(QString percorso);
    ~RicezioneLista();
    RicezioneLista(const RicezioneLista&) = delete;
    RicezioneLista& operator=(const RicezioneLista&) = delete;

    bool inizia();                      // a new reception: no rows yet
    bool aggiungi(const QString& riga); // one line, CR LF added
    bool concludi();                    // all rows arrived: they become lista.txt
    void annulla();                     // the reception broke off: nothing is written
    // Why concludi could not write the list.
    QString errore() const { return m_errore; }

private:
    QString m_percorso;
    QByteArray m_righe;
    QString m_errore;
    bool m_aperto = false;
};

// The received list into the count, in one transaction. A code that is a
// barcode counts under its article (codes of no article as read). Adding
// puts each quantity onto the first stored row of its code, whatever its
// variants, as it stands at that moment (a new row without variants when
// none), or onto the row of the variants a barcode names; replacing first
// deletes the whole count, a code read twice keeps its last quantity and
// different codes that reach one row (by code and by barcode) add up.
// Quantities are read with either decimal separator. An article counted by
// its variants that a line names without them (its code alone, or a barcode
// naming one level of two) is not taken: such lines come back, as read, for
// the caller to show, and change nothing of the count. A failure leaves the
// count as it was; the error is raised to the caller.
std::vector<RigaContata> caricaListaInInventario(db::Connection& conn, const std::vector<RigaContata>& righe,
                                                 bool sostituisci);

// The message that lists the lines the count did not take; empty when every
// line was taken.
QString messaggioRigheNonPrese(const std::vector<RigaContata>& nonPrese);

// The received list as rows of a goods arrival: each code looked up as a
// typed one (by code, then barcode), unknown codes skipped; the quantity read
// with either separator, the amount the list cost (sceltaPrezzo 0) or the
// sale price, formatted as the arrival list shows them. Rows name the
// article by its code, with the variants (and their descriptions) that a
// variant's barcode names.
std::vector<RigaDocumento> righeArrivoDaLista(db::Connection& conn, const std::vector<RigaContata>& righe,
                                              int sceltaPrezzo);

} // namespace bn
