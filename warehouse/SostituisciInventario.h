#pragma once

#include "warehouse/RettificaGiacenze.h"

#include <QString>
#include <cstdint>
#include <functional>
#include <optional>

namespace bn {

namespace db {
class Connection;
}

// The tables the replacement of stock by the count holds for its whole run.
inline const QString kTabelleInventario =
    QStringLiteral("MAGAZZINO|MOVIMENTI_TESTATE|MOVIMENTI_RIGHE|INVENTARIO|NUMERATORI");

enum class EsitoSostituzione {
    Rinunciata, // the lock wait was given up before anything was written
    Sostituita,
    Errore,     // nothing written; `errore` says why
    Interrotta, // a failure or a given-up wait after some slices: see below
};

struct RisultatoSostituzione {
    EsitoSostituzione esito = EsitoSostituzione::Rinunciata;
    int64_t idAzzeramento = 0; // TV_ID of the zeroing document (AI)
    int64_t idCarico = 0;      // TV_ID of the loading document (CI)
    int64_t righeAzzerate = 0;
    int64_t righeCaricate = 0;
    int32_t numeroErrore = 0;
    QString errore;
    // Interrotta: the last article replaced. Every article up to it (in the
    // documents' order) is replaced whole and recorded in both documents;
    // the ones after it are untouched.
    QString ultimoCodice;
};

// Tests force a failure at a named step: "testata AI", "riga AI",
// "testata CI", "riga CI", "commit" (once per slice).
using GuastoSostituzione = std::function<void(const char* passo)>;
// Told the code of each counted row as it is loaded (the busy window's label).
using AvanzamentoSostituzione = std::function<void(const QString& codice)>;
// Called after each slice, once it is committed and the tables are given
// back, with what is done so far and whether slices are left: the place to
// note how far the job got and, before the next slice, where a till waiting
// for the tables gets in.
using TraPassiSostituzione = std::function<void(const RisultatoSostituzione& finora, bool altri)>;

// Where an interrupted replacement goes on: its two documents, and the last
// article replaced (ultimoCodice of its result).
struct RipresaSostituzione {
    int64_t idAzzeramento = 0;
    int64_t idCarico = 0;
    QString ultimoCodice;
};

// Stock and counted rows a slice holds the tables for, at most (an
// article's rows are never split, so one with more variants goes whole);
// a slice also ends, between groups of rows, once it has held the tables
// for some 0.4 seconds.
constexpr int kRighePerPasso = 5000;

// Replaces the stock on hand of this store's (gCodPV) warehouse 0 by the
// count: a zeroing document (AI) with one row per stock row taking away the
// stock it had when the job started, then a loading document (CI) with one
// row per counted row, both headers of kind "I", number 0 and the same time.
// Stock moves by the signed row quantities, in the purchase unit, costs left
// alone; other warehouses and stores are not touched and the count stays.
//
// The stock and the count are read once, at the start, in one statement.
// Then the articles are replaced in code order, in slices of whole articles:
// each slice takes the five tables' locks, writes its rows of both
// documents and moves their stock in one transaction, and gives the locks
// back, so a till waits for one slice at most. A sale made meanwhile moves
// the stock on top of the replacement, before or after its article's slice
// alike, as when it waited for the whole job. A failure undoes its slice
// only: before any slice is done nothing is written (Errore or Rinunciata);
// after, the result is Interrotta and names the last article replaced.
//
// With `ripresa` the job goes on with the articles after the last one
// replaced, adding to the same two documents (their time, and rows numbered
// on from the last), so that an interrupted run ends as one run would have;
// the row counts of the result are those of this run.
RisultatoSostituzione sostituisciInventario(db::Connection& conn, const BloccaTabelle& blocca,
                                            const AvanzamentoSostituzione& avanzamento = {},
                                            const GuastoSostituzione& guasto = {},
                                            const TraPassiSostituzione& tra = {},
                                            int righePerPasso = kRighePerPasso,
                                            const RipresaSostituzione* ripresa = nullptr);

// The error of a resumption whose documents are not there any more.
constexpr int32_t kDocumentiRipresaMancanti = 3021;

// The interrupted replacement is noted on this computer after every slice,
// for the data the connection reaches and this store, so that the next run
// goes on with it even after the program was closed or stopped halfway.
std::optional<RipresaSostituzione> ripresaAnnotata(const db::Connection& conn);
void annotaRipresa(const db::Connection& conn, const RisultatoSostituzione& finora);
void cancellaRipresa(const db::Connection& conn);

} // namespace bn
