/*
 * Lets the user filter the articles, tick some and hand back their codes with two options on
 * stock. The dialog opens its own connection, fills the filter boxes from it and reads articles
 * only when the refresh key is pressed, through the filter that filtro() gathers. The supplier box
 * has a hidden twin with the codes, which must stay on the same index. mostra() runs the dialog
 * and turns its tag, ticks and check boxes into the result, or into none when it wasn't confirmed.
 */
#include "reports/lists/frmSelezionaBarcode.h"

#include "base/RuntimeError.h"
#include "core/ComboHelpers.h"
#include "core/CommonHelpers.h"
#include "core/FormStyle.h"
#include "core/ProgramState.h"
#include "core/StoreRecord.h"
#include "core/Translation.h"
#include "core/services/RicercaAnagrafiche.h"
#include "db/DbAccess.h"
#include "reports/lists/GrigliaReport.h"
#include "widgets/ScreenFit.h"
#include "widgets/stMultiButton.h"

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QGridLayout>
#include <QHeaderView>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QVBoxLayout>

namespace bn {

namespace {

// The parent owns the widget, so nothing here deletes it. The name is read as UTF-8, which
// "ckQuantitàComeGiacenza" needs.
template <typename T>
T* crea(QWidget* parent, const char* nome) {
    T* w = new T(parent);
    w->setObjectName(QString::fromUtf8(nome));
    return w;
}

stMultiButton* tasto(QWidget* parent, const char* nome, const char* testo) {
    auto* b = crea<stMultiButton>(parent, nome);
    b->setCaption(Traduci(QString::fromUtf8(testo)));
    b->setMinimumHeight(30);
    return b;
}

} // namespace

frmSelezionaBarcode::frmSelezionaBarcode(QWidget* parent) : QDialog(parent) {
    setObjectName(QStringLiteral("frmSelezionaBarcode"));
    setWindowTitle(Traduci(QStringLiteral("Selezione barcode/etichette/cartelli da stampare")));
    // A failed opening doesn't stop the constructor: the widgets are all built, so that the
    // members are never null, and are disabled at the end.
    const bool aperta = db::ApriConnessione(m_conn, gConnectionString);

    auto* l = new QVBoxLayout(this);
    auto* g = new QGridLayout;
    cbFornitori = crea<QComboBox>(this, "cbFornitori");
    cbFornitori->setEditable(true);
    cbFornitori->setInsertPolicy(QComboBox::NoInsert);
    // Holds the codes of the suppliers in the order of cbFornitori and is never shown; filtro()
    // takes the code from it.
    cbCodFor = crea<QComboBox>(this, "cbCodFor");
    cbCodFor->hide();
    cbCatMer1 = crea<QComboBox>(this, "cbCatMer1");
    cbCatMer2 = crea<QComboBox>(this, "cbCatMer2");
    txCodice = crea<QLineEdit>(this, "txCodice");
    txDescrizione = crea<QLineEdit>(this, "txDescrizione");
    g->addWidget(new QLabel(Traduci(QStringLiteral("fornitore")), this), 0, 0);
    g->addWidget(cbFornitori, 1, 0);
    g->addWidget(new QLabel(Traduci(gNomeCatMer1), this), 0, 1);
    g->addWidget(cbCatMer1, 1, 1);
    g->addWidget(new QLabel(Traduci(gNomeCatMer2), this), 0, 2);
    g->addWidget(cbCatMer2, 1, 2);
    g->addWidget(new QLabel(Traduci(QStringLiteral("contenuto codice articolo")), this), 2, 0);
    g->addWidget(txCodice, 3, 0);
    g->addWidget(new QLabel(Traduci(QStringLiteral("contenuto descrizione articolo")), this), 2, 1, 1, 2);
    g->addWidget(txDescrizione, 3, 1, 1, 2);
    ckGiacenti = crea<QCheckBox>(this, "ckGiacenti");
    ckGiacenti->setText(Traduci(QStringLiteral("solo giacenza positiva")));
    ckGiacenti->setChecked(true);
    ckQuantitaComeGiacenza = crea<QCheckBox>(this, "ckQuantitàComeGiacenza");
    ckQuantitaComeGiacenza->setText(Traduci(QStringLiteral("quantità da giacenza")));
    ckQuantitaComeGiacenza->setChecked(true);
    cmdAggiorna = tasto(this, "cmdAggiorna", "aggiorna lista secondo filtri impostati");
    auto* filtri = new QHBoxLayout;
    filtri->addWidget(ckGiacenti);
    filtri->addWidget(ckQuantitaComeGiacenza);
    filtri->addStretch();
    filtri->addWidget(cmdAggiorna);
    iGrid = crea<GrigliaReport>(this, "iGrid");
    iGrid->AddCol(QStringLiteral("SEL"), Traduci(QStringLiteral("sel")));
    iGrid->AddCol(QStringLiteral("AR_CODICE"), Traduci(QStringLiteral("codice")));
    iGrid->AddCol(QStringLiteral("AR_DESCRIZIONE"), Traduci(QStringLiteral("descrizione")));
    iGrid->SetColCheck(QStringLiteral("SEL"));
    iGrid->setColumnWidth(0, 36);
    iGrid->setColumnWidth(1, 150);
    iGrid->horizontalHeader()->setStretchLastSection(true);
    cmdCheck = tasto(this, "cmdCheck", "seleziona tutti");
    cmdUncheck = tasto(this, "cmdUncheck", "deseleziona tutti");
    cmdConferma = tasto(this, "cmdConferma", "conferma");
    cmdAnnulla = tasto(this, "cmdAnnulla", "annulla");
    auto* tasti = new QHBoxLayout;
    tasti->addWidget(cmdCheck);
    tasti->addWidget(cmdUncheck);
    tasti->addStretch();
    tasti->addWidget(cmdConferma);
    tasti->addWidget(cmdAnnulla);
    l->addLayout(g);
    l->addLayout(filtri);
    l->addWidget(iGrid, 1);
    l->addLayout(tasti);
    resize(700, 480);

    if (aperta) {
        // The reads share one try, so the first that fails skips those after it, and the dialog
        // opens with what was loaded until then.
        try {
            RiempiCombo(m_conn, *cbCatMer1, QStringLiteral("CATMER1"), QStringLiteral("CM1_"));
            RiempiCombo(m_conn, *cbCatMer2, QStringLiteral("CATMER2"), QStringLiteral("CM2_"));
            m_riempimento = true;
            CercaAnagrafica(m_conn, *cbFornitori, *cbCodFor, QStringLiteral("F"), QString());
            // A combo box filled from empty takes its first entry as current; this takes the
            // choice away, so that the dialog opens with no supplier filter.
            cbFornitori->setCurrentIndex(-1);
            cbFornitori->setEditText(QString());
            m_riempimento = false;
        } catch (const RuntimeError&) {
            m_riempimento = false;
        }
    }
    // Put in after the loading, and also when it failed, so index 0 is always the "all" entry and
    // the categories start from 1, as filtro() expects.
    for (QComboBox* c : {cbCatMer1, cbCatMer2}) {
        c->insertItem(0, Traduci(QStringLiteral("- tutti -")));
        c->setCurrentIndex(0);
    }
    // Typing searches only while no entry is current. Both supplier handlers are connected after
    // the first filling, which therefore sets off neither.
    connect(cbFornitori, &QComboBox::editTextChanged, this, [this] {
        if (!m_riempimento && cbFornitori->currentIndex() < 0)
            CercaFornitoreCombo(m_conn, *cbFornitori, *cbCodFor);
    });
    // Keeps the hidden codes on the chosen name; an index of -1 is passed on too and clears the
    // code.
    connect(cbFornitori, &QComboBox::currentIndexChanged, this, [this](int i) { cbCodFor->setCurrentIndex(i); });
    connect(ckGiacenti, &QCheckBox::clicked, this, &frmSelezionaBarcode::ckGiacenti_Click);
    connect(cmdAggiorna, &stMultiButton::Click, this, &frmSelezionaBarcode::cmdAggiorna_Click);
    connect(cmdCheck, &stMultiButton::Click, this, [this] { cmdCheck_Click(true); });
    connect(cmdUncheck, &stMultiButton::Click, this, [this] { cmdCheck_Click(false); });
    connect(cmdConferma, &stMultiButton::Click, this, &frmSelezionaBarcode::cmdConferma_Click);
    connect(cmdAnnulla, &stMultiButton::Click, this, &frmSelezionaBarcode::cmdAnnulla_Click);
    try {
        ImpostaStileForm(*this);
    } catch (const RuntimeError&) {
    }
    // The supplier and category boxes ask for room for a few characters, not
    // for their longest entry: a long name made the dialog wider than the
    // screen and pushed its keys out of it.
    letBoxesShrink(*this);
    // Each key its whole caption, in the font the style gave it, beside the
    // stretch of its row.
    for (stMultiButton* b : {cmdAggiorna, cmdCheck, cmdUncheck, cmdConferma, cmdAnnulla})
        b->setMinimumWidth(b->sizeHint().width());
    // Only the children are disabled, not the dialog, so its window can still be closed; mostra()
    // then gives no answer.
    if (!aperta)
        for (QWidget* w : findChildren<QWidget*>())
            w->setEnabled(false);
}

frmSelezionaBarcode::~frmSelezionaBarcode() {
    if (m_conn.isOpen())
        m_conn.close();
}

// Fields left unset here keep the defaults of FiltroSelezione. The two texts are passed as typed,
// blanks included.
etichette::FiltroSelezione frmSelezionaBarcode::filtro() const {
    etichette::FiltroSelezione f;
    // An emptied supplier box takes the supplier filter off.
    if (!cbFornitori->currentText().trimmed().isEmpty() && cbCodFor->currentIndex() >= 0)
        f.fornitore = cbCodFor->currentText().section(QLatin1Char('|'), 1);
    if (cbCatMer1->currentIndex() > 0)
        f.catmer1 = CodiceCombo(*cbCatMer1, false).toString();
    if (cbCatMer2->currentIndex() > 0)
        f.catmer2 = CodiceCombo(*cbCatMer2, false).toString();
    f.codice = txCodice->text();
    f.descrizione = txDescrizione->text();
    f.soloGiacenti = ckGiacenti->isChecked();
    return f;
}

void frmSelezionaBarcode::cmdAggiorna_Click() {
    MostraOccupato();
    std::vector<etichette::ArticoloSelezione> righe;
    // The grid is cleared only once the read has succeeded, so a failed one leaves the earlier
    // rows and their ticks. A good one starts again with new rows, and the earlier ticks are lost.
    if (etichette::ArticoliSelezione(m_conn, filtro(), righe)) {
        iGrid->ClearRows();
        for (const auto& a : righe) {
            const int r = iGrid->AddRow();
            iGrid->SetCellValue(r, QStringLiteral("AR_CODICE"), a.codice);
            iGrid->SetCellValue(r, QStringLiteral("AR_DESCRIZIONE"), a.descrizione);
        }
        iGrid->AutoWidthCol(QStringLiteral("AR_CODICE"));
    }
    NascondiOccupato();
}

void frmSelezionaBarcode::cmdCheck_Click(bool spunta) {
    for (int r = 1; r <= iGrid->RowCount(); ++r)
        iGrid->SetCellChecked(r, QStringLiteral("SEL"), spunta);
}

// Gives codes and not row numbers, in the grid's order, so the answer doesn't depend on the list
// it was ticked in.
QStringList frmSelezionaBarcode::spuntati() const {
    QStringList out;
    for (int r = 1; r <= iGrid->RowCount(); ++r)
        if (iGrid->CellChecked(r, QStringLiteral("SEL")))
            out << iGrid->CellText(r, QStringLiteral("AR_CODICE"));
    return out;
}

// Hides the box without changing its tick, which mostra() still returns. It hangs on clicked,
// which setChecked doesn't emit; at the start both boxes are ticked, so the second is rightly
// visible.
void frmSelezionaBarcode::ckGiacenti_Click() { ckQuantitaComeGiacenza->setVisible(ckGiacenti->isChecked()); }

// Asks for no tick: confirming an empty choice gives a result with an empty list, which differs
// from the missing result of a cancel.
void frmSelezionaBarcode::cmdConferma_Click() {
    m_tag = QStringLiteral("OK");
    accept();
}

void frmSelezionaBarcode::cmdAnnulla_Click() {
    m_tag.clear();
    reject();
}

std::function<std::optional<frmSelezionaBarcode::Scelta>(QWidget*)>& frmSelezionaBarcode::mostra() {
    static std::function<std::optional<Scelta>(QWidget*)> f = [](QWidget* parent) -> std::optional<Scelta> {
        frmSelezionaBarcode d(parent);
        d.exec();
        // The tag starts empty and a cancel empties it again, so closing the window in another way
        // counts as a cancel.
        if (d.Tag() != QLatin1String("OK"))
            return std::nullopt;
        // Filled by position: the two flags are both bool, so swapping them would still compile
        // and would exchange their meaning for the caller.
        return Scelta{d.spuntati(), d.ckGiacenti->isChecked(), d.ckQuantitaComeGiacenza->isChecked()};
    };
    return f;
}

} // namespace bn
