/*
 * Runs the arrivals import window and turns its grid into rows for the goods arrival. The window's
 * Tag decides the outcome: with anything but "OK" the grid is not read at all.
 */
#include "app/ImportaArriviMagazzino.h"

#include "import/arrivals/frmImportaArrivi.h"
#include "widgets/KeyedGrid.h"

#include <QApplication>

namespace bn {

std::optional<std::vector<RigaImportata>> ArriviDaFile(db::Connection& conn,
                                                       const std::function<void(frmImportaArrivi&)>& mostra) {
    frmImportaArrivi finestra(conn, QApplication::activeWindow());
    if (mostra)
        mostra(finestra);
    else
        finestra.exec();
    if (finestra.Tag() != QLatin1String("OK")) return std::nullopt;
    // The cells the goods arrival reads, as text; it finds the variant ids
    // itself, on its own connection.
    std::vector<RigaImportata> out;
    const KeyedGrid& g = *finestra.iGrid;
    // Grid rows count from 1, so the last one is rowCount() itself. An empty grid after "OK" gives
    // an empty list, which is different from the nullopt of an import not completed.
    for (int r = 1; r <= g.rowCount(); ++r)
        out.push_back({g.cellText(r, QStringLiteral("CODICE")), g.cellText(r, QStringLiteral("DESCRIZIONE")),
                       g.cellText(r, QStringLiteral("SP1")), g.cellText(r, QStringLiteral("SP2")),
                       g.cellText(r, QStringLiteral("QUANTITA")), g.cellText(r, QStringLiteral("COSTO"))});
    return out;
}

} // namespace bn
