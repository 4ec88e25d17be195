#pragma once

#include "shell/frmPrintBase.h"

class QTreeWidget;

namespace bn {

class PrintableList;

// The list variant of "Stampa lista": prints the items of a report-style
// list. Each column is found by its header text, used as its key. One
// instance, kept until "annulla" or a caller unloads it.
class frmPrintLV : public frmPrintBase {
    Q_OBJECT
public:
    // Lists the columns wider than 1 twip with a header that is not blank,
    // in display order, and shows the dialog modally. The list is lent for
    // the length of the call.
    static void ShowPrint(PrintableList& listView, const QString& title);
    static void ShowPrint(QTreeWidget& listView, const QString& title);

    static frmPrintLV* caricato();
    static frmPrintLV& carica();
    static void scaricaIstanza();

protected:
    QString luogoErrore() const override;
    void paginaVerticale(float& width, float& height) const override;
    PrintField campo(int entry, int& colonna) const override;
    int righe() const override;
    QString cella(int riga, int colonna) const override;
    void scarica() override;

private:
    frmPrintLV();

    PrintableList* m_list = nullptr;
};

} // namespace bn
