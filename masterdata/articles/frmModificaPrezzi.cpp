/*
 * Changes the cost, price and offer of many articles in a grid and writes them back together.
 * opTipoSel_Click chooses a filter, cmdAggiornaLista_Click reads the matching rows into
 * ModelloPrezzi, and the user then edits cells or runs a percentage or a calculation over the
 * rows. The work happens on the rows in memory until cmdSalva_Click hands them to salvaPrezzi. The
 * enabled state of cmdSalva doubles as the mark for unsaved changes: edits switch it on, a
 * complete save or a refresh switches it off, and closeEvent asks for confirmation while it is on.
 */
#include "masterdata/articles/frmModificaPrezzi.h"

#include "base/VbColor.h"
#include "base/RuntimeError.h"
#include "components/avvisora/clsMSGs.h"
#include "core/CommonHelpers.h"
#include "core/FormStyle.h"
#include "core/ProgramState.h"
#include "core/StoreRecord.h"
#include "core/Translation.h"
#include "db/DbAccess.h"
#include "db/Recordset.h"
#include "masterdata/articles/ModificaPrezzi.h"
#include "widgets/stMultiButton.h"

#include <QCheckBox>
#include <QCloseEvent>
#include <QComboBox>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QStyledItemDelegate>
#include <QTableView>
#include <QVBoxLayout>

namespace bn {

namespace {

using articoli::ModelloPrezzi;

// The rows read at once when the list is refreshed.
constexpr int kPrimaPagina = 200;

// The offer cell's drop-down list "PROMO": shows descriptions, stores codes.
class DelegatoOfferte : public QStyledItemDelegate {
public:
    // Keeps a reference to the model, not a copy of its offers, so each editor opened later is
    // filled with the offers set by then. The model has to outlive the use of the delegate.
    DelegatoOfferte(ModelloPrezzi& modello, QObject* parent) : QStyledItemDelegate(parent), m_modello(modello) {}

    QWidget* createEditor(QWidget* parent, const QStyleOptionViewItem&, const QModelIndex&) const override {
        auto* cb = new QComboBox(parent);
        cb->setObjectName(QStringLiteral("PROMO"));
        // The pair holds the description first and the code second: the first is shown, the second
        // becomes the item's data, which the two methods below rely on.
        for (const auto& o : m_modello.offerte()) cb->addItem(o.first, o.second);
        return cb;
    }
    void setEditorData(QWidget* editor, const QModelIndex& index) const override {
        auto* cb = static_cast<QComboBox*>(editor);
        // A code that is not among the offers gives -1 from findData, and the box opens with no
        // entry chosen.
        cb->setCurrentIndex(cb->findData(index.data(Qt::EditRole).toString()));
    }
    void setModelData(QWidget* editor, QAbstractItemModel* model, const QModelIndex& index) const override {
        auto* cb = static_cast<QComboBox*>(editor);
        // With no entry chosen nothing is written, so a cell whose code is not in the list keeps
        // it unless the user picks another.
        if (cb->currentIndex() < 0) return;
        const QString codice = cb->currentData().toString();
        // Choosing the same offer again does not reach the model, so it does not count as a
        // change.
        if (codice != index.data(Qt::EditRole).toString()) model->setData(index, codice, Qt::EditRole);
    }

private:
    ModelloPrezzi& m_modello;
};

// Cost and price cells: a typed value counts only when it differs.
class DelegatoImporti : public QStyledItemDelegate {
public:
    using QStyledItemDelegate::QStyledItemDelegate;
    // Compares the editor's text with the cell's edit value and leaves the model alone when they
    // match, as after opening a cell and leaving it. An editor that is not a QLineEdit skips the
    // comparison and goes through the standard path.
    void setModelData(QWidget* editor, QAbstractItemModel* model, const QModelIndex& index) const override {
        auto* t = qobject_cast<QLineEdit*>(editor);
        if (t && t->text() == index.data(Qt::EditRole).toString()) return;
        QStyledItemDelegate::setModelData(editor, model, index);
    }
};

} // namespace

// Builds the rows of controls and the grid, connects them, then opens the connection and reads the
// offers for the drop-down list. No articles are read here; the grid waits for
// cmdAggiornaLista_Click.
frmModificaPrezzi::frmModificaPrezzi(QWidget* parent) : QDialog(parent) {
    setObjectName(QStringLiteral("frmModificaPrezzi"));
    setWindowTitle(Traduci(QStringLiteral("modifica prezzi")));
    setWindowFlag(Qt::WindowContextHelpButtonHint, false);
    resize(1000, 640);
    auto* principale = new QVBoxLayout(this);

    auto* filtri = new QHBoxLayout;
    const QString tipi[4] = {Traduci(QStringLiteral("tutti")), Traduci(QStringLiteral("reparto")),
                             Traduci(gNomeCatMer1), Traduci(gNomeCatMer2)};
    // The button's index is the filter type stored in m_tipo: 0 everything, 1 department, 2 and 3
    // the two categories. cmdAggiornaLista_Click casts it to FiltroPrezzi, so the order of the
    // buttons must agree with that enumeration.
    for (int i = 0; i < 4; ++i) {
        opTipoSel[i] = new QPushButton(tipi[i], this);
        opTipoSel[i]->setObjectName(QStringLiteral("opTipoSel_%1").arg(i));
        filtri->addWidget(opTipoSel[i]);
        connect(opTipoSel[i], &QPushButton::clicked, this, [this, i] { opTipoSel_Click(i); });
    }
    lbDesCat = new QLabel(this);
    lbDesCat->setObjectName(QStringLiteral("lbDesCat"));
    cbCat = new QComboBox(this);
    cbCat->setObjectName(QStringLiteral("cbCat"));
    cbCat->setMinimumWidth(160);
    filtri->addWidget(lbDesCat);
    filtri->addWidget(cbCat);
    auto bottone = [&](stMultiButton*& b, const QString& nome, const QString& didascalia, QBoxLayout* dove) {
        b = new stMultiButton(this);
        b->setObjectName(nome);
        b->setCaption(Traduci(didascalia));
        b->setMinimumSize(160, 36);
        dove->addWidget(b);
    };
    bottone(cmdAggiornaLista, QStringLiteral("cmdAggiornaLista"),
            QStringLiteral("aggiorna lista secondo i criteri impostati"), filtri);
    filtri->addStretch(1);
    principale->addLayout(filtri);

    auto* comandi = new QHBoxLayout;
    bottone(stMultiButton1, QStringLiteral("stMultiButton1"), QStringLiteral("seleziona tutto"), comandi);
    bottone(cmdDeselezionaTutto, QStringLiteral("cmdDeselezionaTutto"), QStringLiteral("deseleziona tutto"), comandi);
    Label1[0] = new QLabel(Traduci(QStringLiteral("aum./dimin.(-) %")), this);
    Label1[0]->setObjectName(QStringLiteral("Label1_0"));
    txMagSco = new QLineEdit(QStringLiteral("0"), this);
    txMagSco->setObjectName(QStringLiteral("txMagSco"));
    txMagSco->setMaximumWidth(70);
    ckCosto = new QCheckBox(Traduci(QStringLiteral("costo")), this);
    ckCosto->setObjectName(QStringLiteral("ckCosto"));
    ckPrezzo = new QCheckBox(Traduci(QStringLiteral("prezzo")), this);
    ckPrezzo->setObjectName(QStringLiteral("ckPrezzo"));
    comandi->addWidget(Label1[0]);
    comandi->addWidget(txMagSco);
    comandi->addWidget(ckCosto);
    comandi->addWidget(ckPrezzo);
    bottone(cmdApplica, QStringLiteral("cmdApplica"), QStringLiteral("applica aumento/diminuzione a righe selezionate"),
            comandi);
    comandi->addStretch(1);
    principale->addLayout(comandi);

    auto* calcolo = new QHBoxLayout;
    // The two ways of calculating one above the other.
    auto* modi = new QVBoxLayout;
    calcolo->addLayout(modi);
    ckRicSco[0] = new QCheckBox(Traduci(QStringLiteral("calcola prezzo applicando ricarico sul costo")), this);
    ckRicSco[1] = new QCheckBox(Traduci(QStringLiteral("calcola costo applicando sconto sul prezzo")), this);
    for (int i = 0; i < 2; ++i) {
        ckRicSco[i]->setObjectName(QStringLiteral("ckRicSco_%1").arg(i));
        modi->addWidget(ckRicSco[i]);
    }
    Label1[1] = new QLabel(Traduci(QStringLiteral("ric./sco.")), this);
    Label1[1]->setObjectName(QStringLiteral("Label1_1"));
    txRicSco = new QLineEdit(QStringLiteral("0"), this);
    txRicSco->setObjectName(QStringLiteral("txRicSco"));
    txRicSco->setMaximumWidth(70);
    calcolo->addWidget(Label1[1]);
    calcolo->addWidget(txRicSco);
    bottone(cmdCalcola, QStringLiteral("cmdCalcola"), QStringLiteral("applica calcolo a righe selezionate"), calcolo);
    calcolo->addStretch(1);
    principale->addLayout(calcolo);
    // Room for the longer captions on two lines, and for the window on a
    // small screen.
    for (stMultiButton* b : {cmdAggiornaLista, cmdApplica, cmdCalcola}) b->setMinimumSize(200, 40);
    // Overrides only the width of 160 set by bottone; the minimum height of 36 stays.
    for (stMultiButton* b : {stMultiButton1, cmdDeselezionaTutto}) b->setMinimumWidth(110);
    principale->setContentsMargins(6, 6, 6, 6);

    iGrid = new QTableView(this);
    iGrid->setObjectName(QStringLiteral("iGrid"));
    m_modello = new ModelloPrezzi(this);
    m_modello->setFormato(gFormatoValuta);
    m_modello->setIntestazioni({Traduci(QStringLiteral("sel.")), Traduci(QStringLiteral("codice")),
                                Traduci(QStringLiteral("descrizione")), Traduci(QStringLiteral("costo (imp.)")),
                                Traduci(QStringLiteral("UDM acq.")), Traduci(QStringLiteral("prezzo (incl.IVA)")),
                                Traduci(QStringLiteral("UDM ven.")), Traduci(QStringLiteral("offerta speciale")),
                                QString()});
    iGrid->setModel(m_modello);
    // The view does not take ownership of a column delegate, so both delegates get iGrid as their
    // parent. One DelegatoImporti serves two columns, as it holds no state of its own.
    iGrid->setItemDelegateForColumn(ModelloPrezzi::Promo, new DelegatoOfferte(*m_modello, iGrid));
    auto* importi = new DelegatoImporti(iGrid);
    iGrid->setItemDelegateForColumn(ModelloPrezzi::Costo, importi);
    iGrid->setItemDelegateForColumn(ModelloPrezzi::Prezzo, importi);
    iGrid->setColumnHidden(ModelloPrezzi::Aliquota, true);
    // Eight widths for the eight columns with a heading; the ninth heading is empty, and the
    // Aliquota column is hidden.
    const int larghezze[] = {40, 75, 320, 74, 59, 86, 58, 150};
    for (int i = 0; i < 8; ++i) iGrid->setColumnWidth(i, larghezze[i]);
    iGrid->verticalHeader()->setDefaultSectionSize(22);
    iGrid->verticalHeader()->hide();
    iGrid->setEditTriggers(QAbstractItemView::DoubleClicked | QAbstractItemView::SelectedClicked |
                           QAbstractItemView::EditKeyPressed | QAbstractItemView::AnyKeyPressed);
    principale->addWidget(iGrid, 1);

    auto* fondo = new QHBoxLayout;
    fondo->addStretch(1);
    bottone(cmdSalva, QStringLiteral("cmdSalva"), QStringLiteral("salva le modifiche effettuate"), fondo);
    bottone(cmdEsci, QStringLiteral("cmdEsci"), QStringLiteral("esci"), fondo);
    principale->addLayout(fondo);

    connect(cmdAggiornaLista, &stMultiButton::Click, this, &frmModificaPrezzi::cmdAggiornaLista_Click);
    connect(stMultiButton1, &stMultiButton::Click, this, [this] { selezionaTutto(true); });
    connect(cmdDeselezionaTutto, &stMultiButton::Click, this, [this] { selezionaTutto(false); });
    connect(cmdApplica, &stMultiButton::Click, this, &frmModificaPrezzi::cmdApplica_Click);
    connect(cmdCalcola, &stMultiButton::Click, this, &frmModificaPrezzi::cmdCalcola_Click);
    connect(cmdSalva, &stMultiButton::Click, this, &frmModificaPrezzi::cmdSalva_Click);
    connect(cmdEsci, &stMultiButton::Click, this, &frmModificaPrezzi::cmdEsci_Click);
    connect(ckCosto, &QCheckBox::toggled, this, &frmModificaPrezzi::aggiornaPulsanti);
    connect(ckPrezzo, &QCheckBox::toggled, this, &frmModificaPrezzi::aggiornaPulsanti);
    // The markup box wins: ticking it clears the discount box, and the
    // discount box cannot be ticked while the markup box is.
    connect(ckRicSco[0], &QCheckBox::toggled, this, [this](bool on) {
        // Clearing the other box raises its own toggled signal, which runs the handler below
        // before this one goes on. That nested call has on false, so it only refreshes the buttons
        // and the chain ends there.
        if (on) ckRicSco[1]->setChecked(false);
        aggiornaPulsanti();
    });
    connect(ckRicSco[1], &QCheckBox::toggled, this, [this](bool on) {
        if (on && ckRicSco[0]->isChecked()) ckRicSco[1]->setChecked(false);
        aggiornaPulsanti();
    });
    // Covers edits made in the cells. The two bulk commands work on the rows directly and enable
    // cmdSalva themselves.
    connect(m_modello, &ModelloPrezzi::rigaModificata, this, [this] { cmdSalva->setEnabled(true); });

    if (!db::ApriConnessione(m_conn, gConnectionString)) {
        for (QWidget* w : findChildren<QWidget*>()) w->setEnabled(false);
    } else {
        // The first entry has code "0" and is present even if the query fails, so an article can
        // still be set to no offer. When reading stops with an error, the offers read up to then
        // are used.
        QList<QPair<QString, QString>> offerte{{Traduci(QStringLiteral("- nessuna promozione -")), QStringLiteral("0")}};
        try {
            db::Recordset rs;
            rs.open(QStringLiteral("SELECT OS_CODICE, OS_DESCRIZIONE FROM OFFERTESPECIALI ORDER BY OS_DESCRIZIONE"),
                    m_conn, db::cursortype::ForwardOnly, db::locktype::ReadOnly);
            for (; !rs.eof(); rs.moveNext())
                offerte.push_back({rs.text(QStringLiteral("OS_DESCRIZIONE")), rs.text(QStringLiteral("OS_CODICE"))});
        } catch (const RuntimeError& e) {
            MostraErrore(e, QStringLiteral("frmModificaPrezzi.Form_Load"));
        }
        m_modello->setOfferte(offerte);
    }
    ImpostaStileForm(*this);
    // A heading shows whole in the face the style gave the grid.
    for (int i = 0; i < 8; ++i)
        iGrid->setColumnWidth(i, std::max(iGrid->columnWidth(i), iGrid->horizontalHeader()->sectionSizeHint(i)));
    // Type 0 hides the category box and returns before any query, so this call also works when the
    // connection could not be opened.
    opTipoSel_Click(0);
    aggiornaPulsanti();
    // Nothing has been changed yet, so closing the new window asks no question.
    cmdSalva->setEnabled(false);
}

frmModificaPrezzi::~frmModificaPrezzi() { m_conn.close(); }

// Each command needs at least one of its two boxes ticked; with none there would be nothing to
// apply it to.
void frmModificaPrezzi::aggiornaPulsanti() {
    cmdApplica->setEnabled(ckCosto->isChecked() || ckPrezzo->isChecked());
    cmdCalcola->setEnabled(ckRicSco[0]->isChecked() || ckRicSco[1]->isChecked());
}

// Marks the chosen button and refills the category box for that type. The grid is not reloaded:
// the new filter counts from the next cmdAggiornaLista_Click.
void frmModificaPrezzi::opTipoSel_Click(int tipo) {
    m_tipo = tipo;
    for (int i = 0; i < 4; ++i) {
        const bool scelto = i == tipo;
        opTipoSel[i]->setStyleSheet(
            QStringLiteral("background-color: %1; color: %2;")
                .arg(scelto ? QStringLiteral("white") : vbColor(gColButtons).name(),
                     scelto ? QStringLiteral("black") : vbColor(gColTextOnWindow).name()));
    }
    cbCat->clear();
    const bool filtro = tipo != 0;
    lbDesCat->setVisible(filtro);
    cbCat->setVisible(filtro);
    if (!filtro) return;
    lbDesCat->setText(Traduci(tipo == 1 ? QStringLiteral("reparto") : tipo == 2 ? gNomeCatMer1 : gNomeCatMer2));
    try {
        db::Recordset rs;
        if (tipo == 1) {
            rs.open(QStringLiteral("SELECT RP_ID, RP_DESCRIZIONE FROM RDC_REPARTI ORDER BY RP_DESCRIZIONE"), m_conn,
                    db::cursortype::ForwardOnly, db::locktype::ReadOnly);
            for (; !rs.eof(); rs.moveNext())
                cbCat->addItem(rs.text(QStringLiteral("RP_DESCRIZIONE")), rs.value(QStringLiteral("RP_ID")));
        } else {
            // Types 2 and 3 read tables numbered 1 and 2. For type 3, n is "2", and since arg
            // replaces each %1, the query reads CM2_CODICE and CM2_DESCRIZIONE from CATMER2.
            const QString n = QString::number(tipo - 1);
            rs.open(QStringLiteral("SELECT CM%1_CODICE, CM%1_DESCRIZIONE FROM CATMER%1 ORDER BY CM%1_DESCRIZIONE").arg(n),
                    m_conn, db::cursortype::ForwardOnly, db::locktype::ReadOnly);
            for (; !rs.eof(); rs.moveNext()) {
                const QString codice = rs.text(QStringLiteral("CM%1_CODICE").arg(n));
                // The code is appended after 100 spaces, which push it away from the visible
                // description. cmdAggiornaLista_Click takes it back from the last five characters
                // of this text, so spacing and position belong to that contract.
                cbCat->addItem(rs.text(QStringLiteral("CM%1_DESCRIZIONE").arg(n)) + QString(100, QLatin1Char(' ')) +
                                   codice,
                               codice);
            }
        }
    } catch (const RuntimeError& e) {
        MostraErrore(e, QStringLiteral("frmModificaPrezzi.opTipoSel_Click"));
    }
    // An empty table leaves the index at -1, which cmdAggiornaLista_Click turns into an empty
    // value.
    if (cbCat->count() > 0) cbCat->setCurrentIndex(0);
}

// Reads the articles for the current filter into the model. The value is an invalid QVariant for
// type 0, the RP_ID held as item data for a department, and for a category the code cut from the
// item's text: with code "12" the last five characters are three spaces and "12", and trimming
// leaves "12". This works for codes of up to five characters.
void frmModificaPrezzi::cmdAggiornaLista_Click() {
    const articoli::FiltroPrezzi filtro = static_cast<articoli::FiltroPrezzi>(m_tipo);
    QVariant valore;
    if (m_tipo == 1)
        valore = cbCat->currentIndex() < 0 ? QVariant() : cbCat->currentData();
    else if (m_tipo > 1)
        valore = cbCat->currentIndex() < 0 ? QString() : cbCat->currentText().right(5).trimmed();
    MostraOccupato();
    try {
        // The first screenful at once; the rest when the list is scrolled
        // down or every row is needed.
        m_modello->imposta(articoli::elencoPrezzi(m_conn, filtro, valore, kPrimaPagina),
                           [this, filtro, valore] {
                               // This runs later, when the model asks for the remaining rows, so
                               // filter and value are captured by copy: the user may have changed
                               // the boxes meanwhile. The try block around imposta no longer
                               // applies by then, so errors are caught here, and an empty result
                               // adds no rows.
                               try {
                                   return articoli::elencoPrezzi(m_conn, filtro, valore, 0, kPrimaPagina);
                               } catch (const RuntimeError& e) {
                                   MostraErrore(e, QStringLiteral("frmModificaPrezzi.cmdAggiornaLista_Click"));
                                   return std::vector<articoli::RigaPrezzo>();
                               }
                           });
    } catch (const RuntimeError& e) {
        // The busy notice is taken away before the error message opens.
        NascondiOccupato();
        MostraErrore(e, QStringLiteral("frmModificaPrezzi.cmdAggiornaLista_Click"));
    }
    NascondiOccupato();
    cmdSalva->setEnabled(false);
}

// Sets or clears the mark on the whole result. caricaTutto must come first: with 1000 matching
// articles, only the first 200 might be loaded, and the loop would miss the other 800. The loop
// writes into the rows without telling the view, hence aggiornaTutto at the end. Marking alone
// does not enable cmdSalva.
void frmModificaPrezzi::selezionaTutto(bool sel) {
    m_modello->caricaTutto();
    for (articoli::RigaPrezzo& r : m_modello->righe()) r.selezionata = sel;
    m_modello->aggiornaTutto();
}

// Passes the rows with the typed percentage and the two boxes to applicaPercentuale, which changes
// them in memory. The check repeats the condition aggiornaPulsanti puts on the button, so a direct
// call is covered too.
void frmModificaPrezzi::cmdApplica_Click() {
    if (!ckCosto->isChecked() && !ckPrezzo->isChecked()) {
        if (gMsg) gMsg->MsgBox(Traduci(QStringLiteral("Selezionare almeno uno tra costo e/o prezzo")));
        ckCosto->setFocus();
        return;
    }
    MostraOccupato();
    articoli::applicaPercentuale(m_modello->righe(), LeggiNumero(txMagSco->text()), ckCosto->isChecked(),
                                 ckPrezzo->isChecked());
    // The rows were changed behind the view's back, so the grid has to be told to show the new
    // values.
    m_modello->aggiornaTutto();
    cmdSalva->setEnabled(true);
    NascondiOccupato();
}

// Passes the rows to applicaCalcolo with two flags, markup on cost and discount on price. The
// toggle handlers keep both boxes from being ticked together, and the button is enabled only when
// one is, so a click sends exactly one true flag.
void frmModificaPrezzi::cmdCalcola_Click() {
    MostraOccupato();
    articoli::applicaCalcolo(m_modello->righe(), LeggiNumero(txRicSco->text()), ckRicSco[0]->isChecked(),
                             ckRicSco[1]->isChecked());
    m_modello->aggiornaTutto();
    cmdSalva->setEnabled(true);
    NascondiOccupato();
}

// Hands the loaded rows to salvaPrezzi, which returns how many could not be written. With 0 the
// button goes off and closing is silent; with 3, say, it stays on so the user can try again.
void frmModificaPrezzi::cmdSalva_Click() {
    int restano = 0;
    try {
        restano = articoli::salvaPrezzi(m_conn, m_modello->righe());
    } catch (const RuntimeError& e) {
        // Nothing was stored: every mark stays.
        MostraErrore(e, QStringLiteral("frmModificaPrezzi.cmdSalva_Click"));
        return;
    }
    // Shows the rows as salvaPrezzi has left them, including the marks that remain.
    m_modello->aggiornaTutto();
    // Rows that could not be written keep their mark, and closing still asks.
    cmdSalva->setEnabled(restano > 0);
}

void frmModificaPrezzi::cmdEsci_Click() { close(); }

// Asks only while cmdSalva is enabled, and only the answer 6 lets the window close. If there are
// changes but no gMsg to ask with, the event is ignored and the window stays open, so the edits
// are not lost unasked.
void frmModificaPrezzi::closeEvent(QCloseEvent* event) {
    if (cmdSalva->isEnabled() &&
        (!gMsg || gMsg->MsgBox(Traduci(QStringLiteral(
                                   "Ci sono modifiche non salvate che proseguendo andranno perse. Confermi?")),
                               4 + 256) != 6)) {
        event->ignore();
        return;
    }
    QDialog::closeEvent(event);
}

} // namespace bn
