#pragma once

#include "base/Avanzamento.h"

#include "base/Currency.h"

#include <QDate>
#include <QList>
#include <QString>
#include <QStringList>
#include <QVariant>

#include <optional>

namespace bn {

namespace db {
class Connection;
}

namespace statistiche {

// The groupings of the sales list, in the order of their buttons.
enum class Gruppo { Articolo = 0, Categoria1, Categoria2, Cliente, Fornitore, Operatore, Reparto };
// The orders: the group ascending, or the quantity, value or cost shown,
// largest first.
enum class Ordine { Gruppo = 0, Quantita, Valore, Costo };

// What one computation of the sales list reads from the tab.
struct RichiestaVendite {
    QDate dal, al; // both days whole
    Gruppo gruppo = Gruppo::Articolo;
    Ordine ordine = Ordine::Gruppo;
    int limite = 0;           // 0 every group, else the first n
    bool escludiSNF = false;  // leave out receipts without a fiscal number
    QString categoria1;       // codes; empty for no filter
    QString categoria2;
    std::optional<int> reparto;
    QString operatore;
    QString chiaveCliente;    // "store|code"; empty for no filter
    QString chiaveFornitore;
};

// One group of sold rows. The stock figures are null when no stock row or
// movement matched.
struct RigaVendita {
    QString gruppo; // empty when the group's name is null
    double quantita = 0;
    Currency valore; // row totals after discount, net of VAT
    Currency costo;
    QString codice; // the article code (article grouping only)
    QVariant giacenza, acquisti, movimenti;
};

// The article rows (kinds A and M, kit components left out) of sales
// documents (reason VE) stamped from midnight of `dal` up to midnight after
// `al`, grouped and ordered as asked, with the current stock, the purchases
// and the other movements of the articles in the period. False when the
// statement failed (reported); `righe` is then left as it was.
// `avanzamento` hears of the rows as they are read, and may stop the read:
// the result is then false, `righe` as it was.
bool CaricaVenditeGruppo(db::Connection& conn, const RichiestaVendite& r, QList<RigaVendita>& righe,
                         const Avanzamento& avanzamento = {});

// The margin (100 x (value - cost) / value) or the markup
// ((value / cost - 1) x 100) with two decimals, "n.c." when its base is 0.
QString percentuale(double valore, double costo, bool ricarico);

// The nine columns of the sales list for the rows, and the totals row
// ("              TOTALE") after them when the quantity total is not 0.
QList<QStringList> righeListaVendite(const QList<RigaVendita>& righe, bool ricarico, const QString& formatoValuta);
// One column (0 to 8) of a group's row of the list, as righeListaVendite
// writes it: a list of many groups formats only the rows it shows.
QString testoRigaVendita(const RigaVendita& v, int colonna, bool ricarico, const QString& formatoValuta);
// The totals row's nine texts, or nothing when the quantity total is 0.
QStringList totaleListaVendite(const QList<RigaVendita>& righe, bool ricarico, const QString& formatoValuta);

// Whether a list row is the totals row: its text ends with 13 blanks and
// TOTALE.
bool rigaTotale(const QString& testo);

// The chart types, by the list column each plots.
enum class TipoGrafico { Valore = 0, Costo, Margine, Quantita };
struct PuntoGrafico {
    QString etichetta;
    double valore = 0;
};
// The chart's points from the sales list: every row but the totals row, in
// list order, up to kPuntiGrafico; a cell without digits ("n.c.") counts 0.
QList<PuntoGrafico> puntiGraficoVendite(const QList<QStringList>& lista, TipoGrafico tipo);
// The most points a chart draws: the first rows of its list. A bar of a
// thousand groups is too narrow to read already, and the chart of the
// whole catalogue took its window minutes to draw.
constexpr int kPuntiGrafico = 500;

} // namespace statistiche
} // namespace bn
