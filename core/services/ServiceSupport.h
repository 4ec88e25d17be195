#pragma once

#include <QString>
#include <QStringList>
#include <QVariant>

#include <cstdint>

namespace bn {

class RuntimeError;

namespace db {
class Connection;
enum class Engine;
}

namespace services {

// The run-time's Trim: blanks only, so a tab or a line end that a reader
// sends stays part of the code.
QString trimBlanks(const QString& text);

// The text as a value to bind: an empty text stays an empty text and never
// becomes NULL (variant columns of keys hold "" for "none").
QString testo(const QString& text);

// The same values with every null text made an empty one.
QVariantList valori(QVariantList params);

// A text as the engine's case-blind key columns compare it (the embedded
// engine folds ASCII letters only, the server every letter), so rows read
// back for many keys at once can be matched to the keys asked for.
QString chiaveConfronto(const db::Connection& conn, const QString& text);

// The codes trimmed, each key once (as chiaveConfronto folds it), blanks left
// out, in their first order: what a read of many articles at once asks for.
QStringList codiciDistinti(const db::Connection& conn, const QStringList& codici);

// "?,?,...,?": the marks of n values.
QString segnaposti(qsizetype n);

// The same read once for each of n keys, as one statement ("... UNION ALL
// ..."). Each part finds its key through the index; an IN list or a chain of
// ORs over a case-blind column may instead be compared with every row of the
// table, a comparison that costs far more than the server's planner reckons.
QString perOgniChiave(const QString& lettura, qsizetype n);

// "(VALUES (CAST(? AS citext)),...)": n keys as a table of the server's
// case-blind type, for "column IN" a list. The planner then finds each key
// through the column's index, and a statement of many keys is planned as
// one read rather than one for each key.
QString chiaviServer(qsizetype n);

// The read of the articles of n codes (columns named without their table),
// the codes bound in order. The embedded engine reads each through the key
// (perOgniChiave). On the server each code finds its article through the
// index of the folded codes, compared byte by byte: the case-blind key folds
// both sides at every step of its descent, most of such a read's time. The
// key still decides which article matches, and finds it alone where that
// index is missing.
QString letturaArticoli(const db::Connection& conn, const QString& colonne, qsizetype n);

// The condition that the case-blind code `colonna` equals `valore`, whose
// values it appends to `valori`. The server compares the code folded to
// lower case byte by byte as well: the same match (the type folds both texts
// and compares their bytes), and the one the indexes of folded codes answer,
// where an index of the case-blind type folds both texts at every step of its
// descent. The case-blind comparison stays beside it, for a key or index of
// the case-blind type where such an index is missing.
QString codiceUguale(db::Engine engine, const QString& colonna, const QVariant& valore, QVariantList& valori);

// The same match for the reads of one article's rows: on the server the
// folded code alone. Given both comparisons the planner counts the article
// twice, expects a handful of rows where a popular article has thousands,
// and takes them one by one through every table joined. The embedded engine
// compares the code as it is.
QString codiceRipiegato(db::Engine engine, const QString& colonna, const QVariant& valore,
                        QVariantList& valori);

// Takes this store's document header `id` for the transaction open now
// (a write that changes nothing), before its rows are read or removed: a
// save adding rows to the document then waits for the removal and finds no
// header, or the removal waits for the save and takes its rows too. False
// when the header is gone.
bool prendiTestata(db::Connection& conn, int64_t id);

// A message of the program through the message-box object, or through the
// plain system box while that object does not exist yet.
int messaggio(const QString& text, int style);

// "Errore <n>: <description>) nella procedura <procedure>", the text the
// services show for a failure they trap themselves.
QString testoErroreProcedura(const RuntimeError& error, const QString& procedure);

} // namespace services
} // namespace bn
