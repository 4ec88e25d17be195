#pragma once

// The choice among an article's barcodes for the labels: the rows ticked in
// the SEL column, "OK" in the Tag when confirmed with at least one, "KO"
// when cancelled.

#include "reports/lists/ListaEtichette.h"

#include <QDialog>

class QLabel;

namespace bn {

class GrigliaReport;
class stMultiButton;

class frmChooseBarcodeToPrint : public QDialog {
    Q_OBJECT
public:
    explicit frmChooseBarcodeToPrint(QWidget* parent = nullptr);

    void riempi(const std::vector<etichette::BarcodeArticolo>& righe);
    const QString& Tag() const { return m_tag; }
    // The ticked rows, from 0.
    std::vector<int> spuntate() const;

    void cmdConferma_Click();
    void cmdAnnulla_Click();

    QLabel* Label1 = nullptr;
    GrigliaReport* iGrid = nullptr;
    stMultiButton* cmdConferma = nullptr;
    stMultiButton* cmdAnnulla = nullptr;

    // How the label entry asks: shows the dialog for the rows. Tests install
    // their own answer.
    static etichette::SceltaBarcode& scelta();

private:
    QString m_tag;
};

} // namespace bn
