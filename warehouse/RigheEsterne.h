#pragma once

#include "warehouse/TotaliDocumento.h"

#include <QStringList>

#include <functional>
#include <map>
#include <optional>
#include <vector>

namespace bn {

namespace db {
class Connection;
}

// Rows that other windows hand to the arrival and load/unload lists: the
// size and colour grid, the arrivals import and the handheld terminals.

// The grid of one article: what it shows of the list, and what it gives back.
struct RichiestaAssortimento {
    QString articolo;                                          // empty: the grid's own article box is free
    std::map<std::pair<QString, QString>, QString> quantita;   // prefilled cells by variant pair
};
struct RispostaAssortimento {
    bool confermato = false;
    QString articolo;
    QStringList chiaviRighe;   // first-level ids of the grid's rows
    QStringList chiaviColonne; // second-level ids of its columns
    QString descrizione;
    struct Cella {
        QString spec1, desSpec1, spec2, desSpec2;
        double quantita = 0;
    };
    std::vector<Cella> celle;  // cells above 0, row by row
    QString costo;             // the article's list cost, formatted
};
using FinestraAssortimento = std::function<RispostaAssortimento(db::Connection&, const RichiestaAssortimento&)>;

// The cells the grid opens with: the list's rows of the article with both
// variant ids, a later row overwriting an earlier one.
std::map<std::pair<QString, QString>, QString> celleAssortimento(const std::vector<RigaDocumento>& righe,
                                                                 const QString& articolo);
// The list after the grid: the article's rows of the variant pairs the grid
// shows removed, one row per cell above 0 appended; quantities as plain
// numbers (1500 stays 1500).
std::vector<RigaDocumento> applicaAssortimento(const std::vector<RigaDocumento>& righe, const RispostaAssortimento& r);

// One row of the arrivals import's result grid.
struct RigaImportata {
    QString codice, descrizione, sp1, sp2;
    QVariant quantita, costo;
};
// nullopt when the import was cancelled or did not reach the end of its source.
using FinestraImporta = std::function<std::optional<std::vector<RigaImportata>>(db::Connection&)>;
// The variant id of a description (level 1 or 2): the first with that exact
// description; empty for an empty or unknown one.
QString codiceVariante(db::Connection& conn, int livello, const QString& descrizione);
std::vector<RigaDocumento> righeImportate(db::Connection& conn, const std::vector<RigaImportata>& righe);

// The rows a handheld terminal delivered for the arrival; nullopt when
// nothing was transferred. "PN" appends them, "ANDROID" replaces the list.
using FinestraTerminale = std::function<std::optional<std::vector<RigaDocumento>>(db::Connection&, const QString& tipo)>;

} // namespace bn
