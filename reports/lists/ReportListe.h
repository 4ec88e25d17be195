#pragma once

// The lists of the lists window as plain functions over the window's
// connection: the price list, the customer and supplier lists and the two
// stock reports. Every value is bound; the functions read, never write.

#include "base/Avanzamento.h"
#include "reports/lists/RigheCompatte.h"

#include <QDate>
#include <QDateTime>
#include <QList>
#include <QString>
#include <QStringList>
#include <QVariant>

#include <functional>
#include <optional>
#include <vector>

namespace bn {

namespace db {
class Connection;
}

namespace liste {

// --- Price list -----------------------------------------------------------

struct RigaListino {
    QString codice;
    QString descrizione;
    double costo = 0;      // AR_COSTO (Null as 0)
    double costoMedio = 0; // the stock's average cost
    double prezzo = 0;     // AR_PREZZO (Null as 0)
    bool trovato = true;   // false: the code names no article now
};
// An amount of the price list as it shows it: in gFormatoValuta.
QString TestoImporto(double valore);
// Every article, or those of a first- and/or second-level category (an empty
// code is no filter), by description, handed to `riga` one at a time as it is
// read: a catalogue of a million articles is never held twice. The average
// cost is taken over the article's stock rows of the main warehouse of every
// store and variant, each row's cost being its average cost, or the
// article's cost where it has none: weighed by the quantities of the rows
// with stock on hand; without stock on hand the mean of the rows' costs;
// without rows the article's cost.
// False when a statement failed (reported) or `avanzamento`, which hears
// of the rows as they are read, stopped the read: the rows handed before are
// then to be dropped.
bool CaricaListino(db::Connection& conn, const QString& cat1, const QString& cat2,
                   const std::function<void(RigaListino&&)>& riga, const Avanzamento& avanzamento = {});
// The same list a page at a time, for a window that shows a million rows:
// the codes of the list's articles in its order (CaricaListino's), handed to
// `codice` one at a time; false as CaricaListino.
bool CodiciListino(db::Connection& conn, const QString& cat1, const QString& cat2,
                   const std::function<void(QStringView codice)>& codice, const Avanzamento& avanzamento = {});
// The rows of `codici` (codes CodiciListino gave), in their order, with the
// figures CaricaListino gives them; a code that names no article any more
// stands alone, not `trovato`. False when a statement failed (reported);
// `righe` unchanged.
bool RigheListino(db::Connection& conn, const QStringList& codici, std::vector<RigaListino>& righe);
// "Stampa Listino ", then "(" caption ": " entry ") " for each chosen category
// (the entry as the list shows it; the second without the final blank).
QString TitoloListino(const QString& caption1, const std::optional<QString>& voce1, const QString& caption2,
                      const std::optional<QString>& voce2);

// --- Customer and supplier lists --------------------------------------------

// The nine choices of the customer tab, 0 to 8.
enum SceltaClienti {
    Tutti,
    SoloClienti,
    SoloFornitori,
    ClientiAttiviAnno,
    FornitoriAttiviAnno,
    ClientiAttiviAnnoScorso,
    FornitoriAttiviAnnoScorso,
    SpesometroAnno,
    SpesometroAnnoScorso
};
bool SceltaDocumenti(int scelta);

struct RigaAnagrafica {
    QStringList campi; // the 14 columns: codice ... c.fisc.
    QString documento; // documents choices: "F 12 05/03/2026"
    QString importo;   // documents choices: the total in gFormatoValuta
};
// The list of the choice, the year being today's (Clock). Customers are
// active by a document naming their store and code. False when the statement
// failed (reported); `righe` unchanged.
bool CaricaListaClienti(db::Connection& conn, int scelta, std::vector<RigaAnagrafica>& righe);
QString TitoloListaClienti(int scelta);

// --- Stock reports ------------------------------------------------------------

enum class Costo { Listino, Medio };

struct ReportMagazzino {
    QStringList chiavi;           // the columns' keys (headers show "_" as ".")
    std::vector<QVariantList> righe; // one value a column
    RigheCompatte compatte;          // or, for a long report that asked for it, the rows here
    QVariantList totali;          // the totals row: empty code, "----- TOTALI -----", the sums
    int primaColonnaNumerica = 2; // from 0: columns from here on are numbers
    QList<int> colonneValore;     // from 0: the amounts, in gFormatoValuta
};

// This store's inventories (the time shared by its 'AI' and 'CI'
// documents), oldest first.
bool InventariRegistrati(db::Connection& conn, QList<QDateTime>& inventari);

// The stock of each article (services and unknown codes left out) of this
// store at the end of `giorno`, the day's own movements included: forward
// from the count of this store's last inventory before the day's end (or
// from the first movement), or back from the stock that the reset of its
// first inventory after the day's end took away, whichever is nearer to the
// day's end; the forward form when the distances are equal or there is no
// later one. Articles whose stock is nothing are left out; the quantity
// total is a whole number.
struct FormaGiacenze {
    bool avanti = true;
    QDateTime inventario; // the inventory it starts from; invalid when none
};
FormaGiacenze SceltaFormaGiacenze(db::Connection& conn, QDate giorno);
// False when a read failed (reported: never in silence) or when
// `avanzamento`, which hears of the rows as they are read, stopped it; the
// report is then empty.
bool GiacenzeInData(db::Connection& conn, QDate giorno, Costo costo, ReportMagazzino& report,
                    const Avanzamento& avanzamento = {});
// The same rows kept in `report.compatte` (`righe` stays empty): a window
// that shows a million of them holds their values, not a list for each.
bool GiacenzeInDataCompatte(db::Connection& conn, QDate giorno, Costo costo, ReportMagazzino& report,
                            const Avanzamento& avanzamento = {});
// The counted quantity of each article of this store's inventory against the
// stock it replaced; one valuation for the count, the replaced stock and the
// difference, so that val.diff = val.inv - val.prec.
bool DifferenzeInventariali(db::Connection& conn, const QDateTime& inventario, Costo costo, ReportMagazzino& report,
                            const Avanzamento& avanzamento = {});

// The quantity total as the totals row shows it: summed exactly, with the
// quantities' own decimals.
QString TestoQuantita(double q);

} // namespace liste
} // namespace bn
