/*
 * Asks which of an article's barcodes to print and gives the answer as row indexes. The function
 * held by scelta() builds the dialog, fills its grid, runs it and then reads the tag and the
 * ticks. Confirming with no tick keeps the dialog open, so an "OK" comes with at least one index,
 * and any other way out gives no answer.
 */
#include "reports/lists/frmChooseBarcodeToPrint.h"

#include "base/RuntimeError.h"
#include "components/avvisora/clsMSGs.h"
#include "core/FormStyle.h"
#include "core/ProgramState.h"
#include "core/Translation.h"
#include "reports/lists/GrigliaReport.h"
#include "widgets/stMultiButton.h"

#include <QApplication>
#include <QHBoxLayout>
#include <QLabel>
#include <QVBoxLayout>

namespace bn {

frmChooseBarcodeToPrint::frmChooseBarcodeToPrint(QWidget* parent) : QDialog(parent) {
    setObjectName(QStringLiteral("frmChooseBarcodeToPrint"));
    setWindowTitle(QStringLiteral("scelta barcode"));
    auto* l = new QVBoxLayout(this);
    Label1 = new QLabel(QStringLiteral("Per l'articolo selezionato sono presenti più barcode. Selezionare quelli che "
                                       "si desidera stampare"),
                        this);
    Label1->setObjectName(QStringLiteral("Label1"));
    Label1->setWordWrap(true);
    QFont f = Label1->font();
    f.setPointSize(12);
    Label1->setFont(f);
    iGrid = new GrigliaReport(this);
    iGrid->setObjectName(QStringLiteral("iGrid"));
    iGrid->AddCol(QStringLiteral("SEL"), QStringLiteral("sel."));
    iGrid->AddCol(QStringLiteral("BC_BARCODE"), QStringLiteral("barcode"));
    iGrid->AddCol(QStringLiteral("BC_QUANTITA"), QStringLiteral("quantità"), Qt::AlignRight);
    // riempi writes both of these columns for every row, so they are added even when their name is
    // blank; the last argument tells the grid whether there is a name.
    iGrid->AddCol(QStringLiteral("DESPEC1"), gNomeSpec1, Qt::AlignLeft, !gNomeSpec1.trimmed().isEmpty());
    iGrid->AddCol(QStringLiteral("DESPEC2"), gNomeSpec2, Qt::AlignLeft, !gNomeSpec2.trimmed().isEmpty());
    iGrid->SetColCheck(QStringLiteral("SEL"));
    // Widths go by position, so they follow the order of the AddCol calls above.
    iGrid->setColumnWidth(0, 36);
    iGrid->setColumnWidth(1, 150);
    iGrid->setColumnWidth(2, 70);
    cmdConferma = new stMultiButton(this);
    cmdConferma->setObjectName(QStringLiteral("cmdConferma"));
    cmdConferma->setCaption(QStringLiteral("conferma"));
    cmdAnnulla = new stMultiButton(this);
    cmdAnnulla->setObjectName(QStringLiteral("cmdAnnulla"));
    cmdAnnulla->setCaption(QStringLiteral("annulla"));
    for (stMultiButton* b : {cmdConferma, cmdAnnulla})
        b->setMinimumSize(110, 32);
    auto* tasti = new QHBoxLayout;
    tasti->addStretch();
    tasti->addWidget(cmdConferma);
    tasti->addWidget(cmdAnnulla);
    l->addWidget(Label1);
    l->addWidget(iGrid, 1);
    l->addLayout(tasti);
    resize(460, 320);
    connect(cmdConferma, &stMultiButton::Click, this, &frmChooseBarcodeToPrint::cmdConferma_Click);
    connect(cmdAnnulla, &stMultiButton::Click, this, &frmChooseBarcodeToPrint::cmdAnnulla_Click);
    // A style that can't be applied is no reason to withhold the question: the dialog stays as
    // built.
    try {
        ImpostaStileForm(*this);
    } catch (const RuntimeError&) {
    }
}

void frmChooseBarcodeToPrint::riempi(const std::vector<etichette::BarcodeArticolo>& righe) {
    iGrid->ClearRows();
    for (const auto& b : righe) {
        const int r = iGrid->AddRow();
        iGrid->SetCellValue(r, QStringLiteral("BC_BARCODE"), b.barcode);
        iGrid->SetCellValue(r, QStringLiteral("BC_QUANTITA"), b.quantita);
        iGrid->SetCellValue(r, QStringLiteral("DESPEC1"), b.despec1);
        iGrid->SetCellValue(r, QStringLiteral("DESPEC2"), b.despec2);
    }
}

// The grid counts rows from 1 and the caller's vector from 0: ticks on rows 1 and 3 give {0, 2}.
// The indexes fit the vector given to riempi as long as the grid keeps its order.
std::vector<int> frmChooseBarcodeToPrint::spuntate() const {
    std::vector<int> out;
    for (int r = 1; r <= iGrid->RowCount(); ++r)
        if (iGrid->CellChecked(r, QStringLiteral("SEL")))
            out.push_back(r - 1);
    return out;
}

void frmChooseBarcodeToPrint::cmdConferma_Click() {
    if (spuntate().empty()) {
        gMsg->MsgBox(Traduci(QStringLiteral("Selezionare almeno un barcode")), 8);
        return;
    }
    m_tag = QStringLiteral("OK");
    accept();
}

void frmChooseBarcodeToPrint::cmdAnnulla_Click() {
    m_tag = QStringLiteral("KO");
    reject();
}

// The function is kept in a static and returned by reference, so an assignment replaces the dialog
// for later callers.
etichette::SceltaBarcode& frmChooseBarcodeToPrint::scelta() {
    static etichette::SceltaBarcode s = [](const std::vector<etichette::BarcodeArticolo>& righe)
        -> std::optional<std::vector<int>> {
        frmChooseBarcodeToPrint d(QApplication::activeWindow());
        d.riempi(righe);
        d.exec();
        // Esc closes the dialog without cmdAnnulla_Click and leaves the tag empty; testing for
        // "OK" rather than "KO" covers that case too.
        if (d.Tag() != QLatin1String("OK"))
            return std::nullopt;
        // Read after exec() has ended: the dialog is only hidden, and its grid lives until `d`
        // goes out of scope.
        return d.spuntate();
    };
    return s;
}

} // namespace bn
