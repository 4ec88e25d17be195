#pragma once

#include "warehouse/ListaGiacenze.h"

#include <QString>
#include <QStringList>

#include <functional>
#include <optional>
#include <vector>

class QPrinter;

namespace bn {

// The stock list printed as a grid: one block per article, a column per
// second-level variant, a line per first-level variant. The layout is a
// pure function of the lines, so it is read before anything is painted.

struct TestoGriglia {
    float x = 0; // millimetres from the page's top left corner
    float y = 0;
    QString testo;
    bool grassetto = false;
    int allineamento = 0; // 0 starts at x; 1 and 2 start a little left of it
    float punti = 6;
};

using PaginaGriglia = std::vector<TestoGriglia>;

// The second-level variant labels of an article in print order; nullopt
// when they could not be read.
using TaglieArticolo = std::function<std::optional<QStringList>(const QString& codice)>;

// How many size slots a line of labels holds; more wrap onto a further
// band 3 mm lower.
inline constexpr int kSlotTaglie = 31;
// A line that passes this height ends the page.
inline constexpr float kFinePagina = 270;

std::vector<PaginaGriglia> impaginaGriglia(const std::vector<LineaGiacenza>& righe, const TaglieArticolo& taglie,
                                           const QString& nomeSpec1);
// The same from the list the window shows.
std::vector<PaginaGriglia> impaginaGriglia(const ElencoGiacenze& righe, const TaglieArticolo& taglie,
                                           const QString& nomeSpec1);

// Paints the pages on the printer in millimetres, Arial. False with the
// reason when the printer refused.
bool stampaGriglia(QPrinter& printer, const std::vector<PaginaGriglia>& pagine, QString& errore);

} // namespace bn
