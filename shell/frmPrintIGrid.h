#pragma once

#include "shell/frmPrintBase.h"

#include <memory>

class QTableWidget;

namespace bn {

class PrintableGrid;

// The grid variant of "Stampa lista". One instance, loaded by the first
// ShowPrint and kept (with its margins and preview choice) until it is
// unloaded by "annulla", by the end of a direct print or by a caller.
class frmPrintIGrid : public frmPrintBase {
    Q_OBJECT
public:
    // Lists the grid's visible columns as fields (a column without a key
    // gets its header text as key, in the caller's grid too) and shows the
    // dialog modally; with printDirect, prints at once without preview and
    // without showing the dialog, then unloads it. The grid is lent for the
    // length of the call.
    static void ShowPrint(PrintableGrid& grid, const QString& title, bool printDirect);
    static void ShowPrint(QTableWidget& grid, const QString& title, bool printDirect);

    // The loaded dialog, or nullptr.
    static frmPrintIGrid* caricato();
    static frmPrintIGrid& carica();
    static void scaricaIstanza();

    // The keys of the field-list entries, in list order.
    QStringList chiavi() const;

protected:
    QString luogoErrore() const override;
    void paginaVerticale(float& width, float& height) const override;
    PrintField campo(int entry, int& colonna) const override;
    int righe() const override;
    QString cella(int riga, int colonna) const override;
    void scarica() override;

private:
    frmPrintIGrid();

    PrintableGrid* m_grid = nullptr;
};

} // namespace bn
