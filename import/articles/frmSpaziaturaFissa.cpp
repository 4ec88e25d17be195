/*
 * Lets the operator define the fields of a fixed-width text file and see its first lines cut by
 * them. The field list lives in the rows of IGcampi; righe and scriviRighe carry it to a vector
 * and back. A confirmed edit goes from the edit boxes through controllaCampo and collocaCampo to
 * the grid, then MostraDati reads NomeFile again and cuts the lines anew. NomeFile has to be set
 * before esegui, which runs modally and leaves "OK" in Tag for a confirmed layout, empty text
 * otherwise.
 */
#include "import/articles/frmSpaziaturaFissa.h"

#include "components/avvisora/clsMSGs.h"
#include "core/CommonHelpers.h"
#include "core/FormStyle.h"
#include "core/ProgramState.h"
#include "core/Translation.h"
#include "import/sources/RigheTesto.h"
#include "widgets/stMultiButton.h"

#include <QCloseEvent>
#include <QFileInfo>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QTableWidget>
#include <QVBoxLayout>

namespace bn {

using importa::RigaCampo;

// Made at the first call and without a parent, so the window that opens it neither owns nor
// deletes it.
frmSpaziaturaFissa& frmSpaziaturaFissa::istanza() {
    // Lives until the program ends, hidden between uses.
    static frmSpaziaturaFissa* d = new frmSpaziaturaFissa;
    return *d;
}

frmSpaziaturaFissa::frmSpaziaturaFissa(QWidget* parent) : QDialog(parent) {
    setObjectName(QStringLiteral("frmSpaziaturaFissa"));
    setWindowTitle(Traduci(QStringLiteral("imposta file a spaziatura fissa")));
    setWindowFlag(Qt::WindowContextHelpButtonHint, false);
    setWindowFlag(Qt::WindowMinMaxButtonsHint, false);
    resize(760, 520);
    auto* principale = new QVBoxLayout(this);
    auto* sopra = new QHBoxLayout;
    auto* sinistra = new QVBoxLayout;
    for (const char* testo :
         {"Nella griglia alla destra indicare i campi contraddistinti dal n.di carattere iniziale, il n. di carattere "
          "finale ed un nome identificativo di campo.",
          "Per inserire un campo tra due è sufficiente aggiungere il nuovo campo indicando carattere iniziale e finale "
          "ed il programma provvederà a posizionarlo ridimensionando eventualmente i campi precedenti e successivi.",
          "Premere \"conferma impostazioni\" per salvare le impostazioni dei campi."}) {
        // Across the whole dialog: the help is long.
        auto* l = new QLabel(Traduci(QString::fromUtf8(testo)), this);
        l->setWordWrap(true);
        principale->addWidget(l);
    }
    auto bottone = [this](stMultiButton*& b, const char* nome, const char* testo) {
        b = new stMultiButton(this);
        b->setObjectName(QString::fromLatin1(nome));
        b->setCaption(Traduci(QString::fromUtf8(testo)));
        b->setMinimumSize(150, 30);
    };
    bottone(cmdAggiungiCampo, "cmdAggiungiCampo", "aggiungi campo");
    bottone(cmdEliminaCampo, "cmdEliminaCampo", "elimina campo");
    bottone(cmdConfermaRiga, "cmdConfermaRiga", "conferma campo");
    bottone(cmdConferma, "cmdConferma", "conferma impostazioni");
    bottone(cmdEsci, "cmdEsci", "esci senza salvare");
    sinistra->addWidget(cmdAggiungiCampo);
    sinistra->addWidget(cmdEliminaCampo);
    auto* modifica = new QHBoxLayout;
    txDaCampo = new QLineEdit(this);
    txDaCampo->setObjectName(QStringLiteral("txDaCampo"));
    txACampo = new QLineEdit(this);
    txACampo->setObjectName(QStringLiteral("txACampo"));
    txNomeCampo = new QLineEdit(this);
    txNomeCampo->setObjectName(QStringLiteral("txNomeCampo"));
    // Not for display: holds the number of the field being edited, or empty text while a new one
    // is typed. cmdConfermaRiga_Click chooses between changing and adding by it.
    lbNum = new QLabel(this);
    lbNum->setObjectName(QStringLiteral("lbNum"));
    lbNum->hide();
    txDaCampo->setMaximumWidth(50);
    txACampo->setMaximumWidth(50);
    modifica->addWidget(txDaCampo);
    modifica->addWidget(txACampo);
    modifica->addWidget(txNomeCampo, 1);
    sinistra->addLayout(modifica);
    sinistra->addWidget(cmdConfermaRiga);
    sinistra->addStretch(1);
    sopra->addLayout(sinistra, 1);
    IGcampi = new QTableWidget(this);
    IGcampi->setObjectName(QStringLiteral("IGcampi"));
    IGcampi->setEditTriggers(QAbstractItemView::NoEditTriggers);
    IGcampi->setSelectionBehavior(QAbstractItemView::SelectRows);
    IGcampi->setSelectionMode(QAbstractItemView::SingleSelection);
    IGcampi->verticalHeader()->hide();
    sopra->addWidget(IGcampi, 1);
    principale->addLayout(sopra, 1);
    iGrid = new QTableWidget(this);
    iGrid->setObjectName(QStringLiteral("iGrid"));
    iGrid->setEditTriggers(QAbstractItemView::NoEditTriggers);
    iGrid->setFont(QFont(QStringLiteral("Courier New"), 10));
    principale->addWidget(iGrid, 1);
    auto* fondo = new QHBoxLayout;
    fondo->addStretch(1);
    fondo->addWidget(cmdConferma);
    fondo->addWidget(cmdEsci);
    principale->addLayout(fondo);
    mostraModifica(false);
    SetGrCampi();

    connect(cmdAggiungiCampo, &stMultiButton::Click, this, &frmSpaziaturaFissa::cmdAggiungiCampo_Click);
    connect(cmdEliminaCampo, &stMultiButton::Click, this, &frmSpaziaturaFissa::cmdEliminaCampo_Click);
    connect(cmdConfermaRiga, &stMultiButton::Click, this, &frmSpaziaturaFissa::cmdConfermaRiga_Click);
    connect(cmdConferma, &stMultiButton::Click, this, &frmSpaziaturaFissa::cmdConferma_Click);
    connect(cmdEsci, &stMultiButton::Click, this, &frmSpaziaturaFissa::cmdEsci_Click);
    connect(IGcampi, &QTableWidget::currentCellChanged, this, [this](int r, int, int, int) { selezionaRiga(r); });
}

void frmSpaziaturaFissa::mostraModifica(bool visibile) {
    txDaCampo->setVisible(visibile);
    txACampo->setVisible(visibile);
    txNomeCampo->setVisible(visibile);
}

// Empties the field grid and sets its four columns. aggiungiRiga, righe and selezionaRiga address
// them by position, so the order number, start, end, name must stay the same in all of them.
void frmSpaziaturaFissa::SetGrCampi() {
    IGcampi->setRowCount(0);
    IGcampi->setColumnCount(4);
    IGcampi->setHorizontalHeaderLabels({QStringLiteral("num."), QStringLiteral("da carattere"),
                                        QStringLiteral("a carattere"), QStringLiteral("nome campo")});
    const int larghezze[4] = {40, 70, 70, 90};
    for (int i = 0; i < 4; ++i)
        IGcampi->setColumnWidth(i, larghezze[i]);
}

// Appends the field as given, without checking, sorting or renumbering. All four cells get an
// item, because righe and selezionaRiga read them without a null test.
void frmSpaziaturaFissa::aggiungiRiga(int num, int da, int a, const QString& nome) {
    const int r = IGcampi->rowCount();
    IGcampi->insertRow(r);
    const QString testi[4] = {QString::number(num), QString::number(da), QString::number(a), nome};
    for (int c = 0; c < 4; ++c) {
        auto* it = new QTableWidgetItem(testi[c]);
        it->setTextAlignment(c == 0 ? Qt::AlignCenter : c == 3 ? Qt::AlignLeft | Qt::AlignVCenter
                                                               : Qt::AlignRight | Qt::AlignVCenter);
        IGcampi->setItem(r, c, it);
    }
}

std::vector<RigaCampo> frmSpaziaturaFissa::righe() const {
    std::vector<RigaCampo> out;
    for (int r = 0; r < IGcampi->rowCount(); ++r)
        out.push_back({IGcampi->item(r, 0)->text().toInt(), IGcampi->item(r, 1)->text().toInt(),
                       IGcampi->item(r, 2)->text().toInt(), IGcampi->item(r, 3)->text()});
    return out;
}

void frmSpaziaturaFissa::scriviRighe(const std::vector<RigaCampo>& righe) {
    // selezionaRiga reads the items of the current row, so the grid keeps silent until the old
    // rows are gone and the new ones are complete.
    IGcampi->blockSignals(true);
    IGcampi->setRowCount(0);
    for (const RigaCampo& c : righe)
        aggiungiRiga(c.num, c.da, c.a, c.nome);
    IGcampi->blockSignals(false);
}

void frmSpaziaturaFissa::MostraDati() {
    const std::vector<RigaCampo> campi = righe();
    iGrid->clear();
    iGrid->setRowCount(0);
    iGrid->setColumnCount(static_cast<int>(campi.size()));
    QStringList titoli;
    for (const RigaCampo& c : campi)
        titoli << c.nome;
    iGrid->setHorizontalHeaderLabels(titoli);
    importa::RigheTesto file(NomeFile);
    QString riga;
    for (int n = 0; n < 100 && file.leggi(riga); ++n) {
        iGrid->insertRow(n);
        // Positions count from 1 and include both ends: a field from 5 to 8 is mid(4, 4). An end
        // before the start, such as 5 to 3, gives -1, which mid would take as the rest of the
        // line; max makes it 0 and the cell stays empty.
        for (size_t j = 0; j < campi.size(); ++j)
            iGrid->setItem(n, static_cast<int>(j),
                           new QTableWidgetItem(riga.mid(campi[j].da - 1, std::max(0, campi[j].a - campi[j].da + 1))));
    }
    iGrid->resizeColumnsToContents();
    // cmdEsci_Click also reads this state, as the sign that there is something to lose.
    cmdConferma->setEnabled(true);
}

// Clears Tag first, so a use that ends without cmdConferma_Click cannot show the "OK" of the one
// before. Style and proposed field belong to the first call only, and a grid that already has rows
// gets no proposal.
void frmSpaziaturaFissa::esegui() {
    Tag.clear();
    if (!m_caricato) {
        m_caricato = true;
        ImpostaStileForm(*this);
        if (IGcampi->rowCount() == 0) {
            importa::RigheTesto file(NomeFile);
            if (!file.aperto()) {
                MostraErrore(53, file.errore(), QStringLiteral("apertura file di testo"));
            } else {
                QString prima;
                file.leggi(prima);
                // A first line of 80 characters gives one field from 1 to 80.
                aggiungiRiga(1, 1, static_cast<int>(prima.size()), QStringLiteral("Campo1"));
                MostraDati();
            }
            // MostraDati has just enabled this button; a mere proposal is not yet a layout to
            // confirm, so it goes off until a field has been confirmed.
            cmdConferma->setEnabled(false);
        }
    }
    // Blocks until the dialog is hidden; the outcome lies in Tag, not in the value exec returns.
    exec();
}

void frmSpaziaturaFissa::selezionaRiga(int r) {
    if (r < 0)
        return;
    lbNum->setText(IGcampi->item(r, 0)->text());
    txDaCampo->setText(IGcampi->item(r, 1)->text());
    txACampo->setText(IGcampi->item(r, 2)->text());
    txNomeCampo->setText(IGcampi->item(r, 3)->text());
    mostraModifica(true);
}

// Prepares the boxes for a new field; nothing enters the grid before cmdConfermaRiga_Click. With
// no current cell left, a click on the row that was current counts as a change again and loads it.
void frmSpaziaturaFissa::cmdAggiungiCampo_Click() {
    lbNum->clear();
    txDaCampo->clear();
    txACampo->clear();
    txNomeCampo->clear();
    IGcampi->blockSignals(true);
    IGcampi->setCurrentCell(-1, -1);
    IGcampi->blockSignals(false);
    mostraModifica(true);
}

void frmSpaziaturaFissa::cmdEliminaCampo_Click() {
    const int r = IGcampi->currentRow();
    if (r >= 0) {
        // Removing the current row makes Qt move the current cell to a neighbour, and
        // selezionaRiga would load that field into the edit boxes.
        IGcampi->blockSignals(true);
        IGcampi->removeRow(r);
        IGcampi->blockSignals(false);
    }
}

void frmSpaziaturaFissa::cmdConfermaRiga_Click() {
    int focus = -1;
    const QString problema = importa::controllaCampo(txDaCampo->text(), txACampo->text(), txNomeCampo->text(), focus);
    if (!problema.isEmpty()) {
        gMsg->MsgBox(problema, 8);
        (focus == 0 ? txDaCampo : focus == 1 ? txACampo : txNomeCampo)->setFocus();
        return;
    }
    std::vector<RigaCampo> campi = righe();
    // A new field is marked by -1. The label's empty text converts to 0 and leaves it so, while
    // "3" takes the row that is current now.
    int modificata = -1;
    if (lbNum->text().toInt() > 0)
        modificata = IGcampi->currentRow();
    importa::collocaCampo(campi, modificata, static_cast<int>(LeggiNumero(txDaCampo->text())),
                          static_cast<int>(LeggiNumero(txACampo->text())), txNomeCampo->text());
    scriviRighe(campi);
    lbNum->clear();
    mostraModifica(false);
    MostraDati();
}

void frmSpaziaturaFissa::cmdConferma_Click() {
    Tag = QStringLiteral("OK");
    // Not close(): that would pass through closeEvent to cmdEsci_Click, with its question and its
    // clearing of Tag.
    hide();
}

void frmSpaziaturaFissa::cmdEsci_Click() {
    // The state of the confirm button decides whether to ask at all. The answer 7 stops here, with
    // the dialog still shown and Tag untouched.
    if (cmdConferma->isEnabled() &&
        gMsg->MsgBox(QStringLiteral("Ci sono modifiche non salvate che proseguendo saranno perse. Proseguo ugualmente?"),
                     260) == 7)
        return;
    Tag.clear();
    hide();
}

void frmSpaziaturaFissa::closeEvent(QCloseEvent* e) {
    // A closing the program did not ask for only hides the dialog.
    e->ignore();
    cmdEsci_Click();
}

} // namespace bn
