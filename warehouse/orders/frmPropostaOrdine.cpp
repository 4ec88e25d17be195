/*
 * Builds the modal dialog that asks for the categories, the supplier and the rule of an order
 * proposal, and turns the answers into a ParametriProposta. The constructor does nearly all the
 * work: it creates and lays out the controls, sets the defaults, fills the lists from the database
 * and connects the events. The two buttons only set or clear Tag and hide the dialog, so its
 * controls are still there when the caller checks Tag and then calls parametri().
 */
#include "warehouse/orders/frmPropostaOrdine.h"

#include "core/ComboHelpers.h"
#include "core/FormStyle.h"
#include "core/ProgramState.h"
#include "core/StoreRecord.h"
#include "core/Translation.h"
#include "core/services/RicercaAnagrafiche.h"
#include "db/Connection.h"

#include <QComboBox>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>

namespace bn {

namespace {

// The parent owns the new control and deletes it, so callers keep plain pointers. The object name
// lets findChild and style sheets pick out a single control.
template <typename T> T* crea(QWidget* parent, const QString& nome) {
    T* w = new T(parent);
    w->setObjectName(nome);
    return w;
}

// Adds the "any" entry after the list has been filled, so that it stands at index 0. parametri()
// relies on that place to tell "no filter" from a real category.
void riempiCategorie(db::Connection& conn, QComboBox& combo, const QString& tabella, const QString& prefisso,
                     const QString& didascalia) {
    RiempiCombo(conn, combo, tabella, prefisso);
    // For a caption "x" and no translation this gives " - qualunque x -", then 33 blanks and a 0.
    // parametri() goes by the index and does not read that 0.
    combo.insertItem(0, QStringLiteral(" ") + Traduci(QStringLiteral("- qualunque")) + QStringLiteral(" ") +
                            Traduci(didascalia) + QStringLiteral(" -") + QString(33, QLatin1Char(' ')) +
                            QStringLiteral("0"));
    // Inserting above a selected entry moves the selection down with it, so the default has to be
    // chosen again here.
    combo.setCurrentIndex(0);
}

} // namespace

// Conn is kept as a reference and used again for each supplier search, so the connection must
// outlive the dialog.
frmPropostaOrdine::frmPropostaOrdine(db::Connection& conn, QWidget* parent)
    : QDialog(parent, Qt::Dialog | Qt::MSWindowsFixedSizeDialogHint), Conn(conn) {
    setObjectName(QStringLiteral("frmPropostaOrdine"));
    setWindowTitle(Traduci(QStringLiteral("proposta d'ordine")));
    setModal(true);
    lbCat1 = crea<QLabel>(this, QStringLiteral("lbCat1"));
    lbCat2 = crea<QLabel>(this, QStringLiteral("lbCat2"));
    cbCat1 = crea<QComboBox>(this, QStringLiteral("cbCat1"));
    cbCat2 = crea<QComboBox>(this, QStringLiteral("cbCat2"));
    for (int i = 0; i < 3; ++i)
        Label[static_cast<size_t>(i)] = crea<QLabel>(this, QStringLiteral("Label_%1").arg(i));
    cbFornitore = crea<QComboBox>(this, QStringLiteral("cbFornitore"));
    cbFornitore->setEditable(true);
    // Holds the supplier keys beside the names in cbFornitore. It stays hidden, but parametri()
    // reads the chosen key from its current text.
    cbCodFor = crea<QComboBox>(this, QStringLiteral("cbCodFor"));
    cbCodFor->hide();
    // Radio buttons with the same parent exclude each other, so parametri() needs to look at only
    // one of them.
    opTipo[0] = crea<QRadioButton>(this, QStringLiteral("opTipo_0"));
    opTipo[1] = crea<QRadioButton>(this, QStringLiteral("opTipo_1"));
    txGiorni = crea<QLineEdit>(this, QStringLiteral("txGiorni"));
    txAumento = crea<QLineEdit>(this, QStringLiteral("txAumento"));
    for (QLineEdit* t : {txGiorni, txAumento}) {
        t->setAlignment(Qt::AlignRight);
        t->setMaximumWidth(60);
    }
    cmdConferma = crea<QPushButton>(this, QStringLiteral("cmdConferma"));
    cmdAnnulla = crea<QPushButton>(this, QStringLiteral("cmdAnnulla"));

    auto* g = new QGridLayout(this);
    g->addWidget(lbCat1, 0, 0);
    g->addWidget(cbCat1, 0, 1, 1, 4);
    g->addWidget(lbCat2, 1, 0);
    g->addWidget(cbCat2, 1, 1, 1, 4);
    g->addWidget(Label[0], 2, 0);
    g->addWidget(cbFornitore, 2, 1, 1, 4);
    g->addWidget(opTipo[0], 3, 0, 1, 5);
    auto* venduto = new QHBoxLayout;
    venduto->addWidget(opTipo[1]);
    venduto->addWidget(txGiorni);
    venduto->addWidget(Label[1]);
    venduto->addWidget(txAumento);
    venduto->addWidget(Label[2]);
    venduto->addStretch();
    g->addLayout(venduto, 4, 0, 1, 5);
    auto* tasti = new QHBoxLayout;
    tasti->addStretch();
    tasti->addWidget(cmdConferma);
    tasti->addWidget(cmdAnnulla);
    g->addLayout(tasti, 5, 0, 1, 5);
    g->setColumnStretch(1, 1);

    lbCat1->setText(Traduci(gNomeCatMer1));
    lbCat2->setText(Traduci(gNomeCatMer2));
    Label[0]->setText(Traduci(QStringLiteral("fornitore")));
    opTipo[0]->setText(Traduci(QStringLiteral("proponi reintegrazione delle scorte minime")));
    opTipo[1]->setText(Traduci(QStringLiteral("proponi ordine pari al venduto degli ultimi")));
    Label[1]->setText(Traduci(QStringLiteral("gg aumentato del")));
    Label[2]->setText(QStringLiteral("%"));
    cmdConferma->setText(Traduci(QStringLiteral("avvia")));
    cmdAnnulla->setText(Traduci(QStringLiteral("annulla")));
    opTipo[0]->setChecked(true);
    txGiorni->setText(QStringLiteral("7"));
    txAumento->setText(QStringLiteral("0"));
    riempiCategorie(Conn, *cbCat1, QStringLiteral("CATMER1"), QStringLiteral("CM1_"), gNomeCatMer1);
    riempiCategorie(Conn, *cbCat2, QStringLiteral("CATMER2"), QStringLiteral("CM2_"), gNomeCatMer2);
    CercaAnagrafica(Conn, *cbFornitore, *cbCodFor, QStringLiteral("F"), QString());
    // Index -1 means no supplier, so the proposal is not limited to one until a name is picked.
    scegliAnagrafica(*cbFornitore, *cbCodFor, -1);
    // Typing narrows the list without choosing; only a name taken from the
    // list filters the proposal.
    collegaAnagrafiche(*cbFornitore, *cbCodFor, [this] {
        // The text is saved first and put back last, because refilling the combo can overwrite
        // what is being typed. Only the search uses the trimmed form: after "ab " the list is
        // searched for "ab", but the blank stays for the next word.
        const QString testo = cbFornitore->currentText();
        CercaAnagrafica(Conn, *cbFornitore, *cbCodFor, QStringLiteral("F"), testo.trimmed());
        scegliAnagrafica(*cbFornitore, *cbCodFor, -1);
        cbFornitore->setEditText(testo);
    });
    connect(cmdConferma, &QPushButton::clicked, this, [this] {
        // Set before hide(), which ends a modal exec(). hide() does not set an accepted result, so
        // Tag is what tells the two buttons apart.
        Tag = QStringLiteral("OK");
        hide();
    });
    connect(cmdAnnulla, &QPushButton::clicked, this, [this] {
        Tag.clear();
        hide();
    });
    ImpostaStileForm(*this);
    // At least 545 by 230 pixels, more if the contents need it. The size hint is taken after the
    // style is applied, since fonts and margins change it.
    resize(std::max(sizeHint().width(), 8175 / 15), std::max(sizeHint().height(), 3450 / 15));
}

ordini::ParametriProposta frmPropostaOrdine::parametri() const {
    ordini::ParametriProposta p;
    p.regola =
        opTipo[1]->isChecked() ? ordini::RegolaProposta::Venduto : ordini::RegolaProposta::ScorteMinime;
    // Skips both 0, the "any" entry, and -1, an empty combo. The supplier test below starts at 0
    // instead, because its list has no "any" entry.
    if (cbCat1->currentIndex() > 0) p.cat1 = CodiceCombo(*cbCat1, false).toString();
    if (cbCat2->currentIndex() > 0) p.cat2 = CodiceCombo(*cbCat2, false).toString();
    if (cbCodFor->currentIndex() >= 0) p.chiaveFornitore = cbCodFor->currentText();
    // Both numbers are passed on as typed, with no check here.
    p.giorni = txGiorni->text();
    p.aumento = txAumento->text();
    return p;
}

} // namespace bn
