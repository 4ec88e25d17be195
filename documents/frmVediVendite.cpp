/*
 * Shows the sales archive and lets the operator reprint, void or change the sale selected in it.
 * AggiornaLista or a search by sale number fills the upper list and makes its first row current;
 * the selection signals lead through seguiSelezione to LVVendite_ItemClick, which loads the detail
 * and enables the keys. m_mostrata holds the id of the sale on show, so a selection reported twice
 * is loaded once. The key handlers read the selected row again through venditaSelezionata, hidden
 * columns included. The window works on a connection of its own, opened in the constructor and
 * closed in the destructor.
 */
#include "documents/frmVediVendite.h"

#include "base/Clock.h"
#include "base/RuntimeError.h"
#include "base/VbFormat.h"
#include "components/avvisora/clsMSGs.h"
#include "core/CommonHelpers.h"
#include "core/FormStyle.h"
#include "core/ProgramState.h"
#include "core/StampeDocumenti.h"
#include "core/StoreRecord.h"
#include "core/Translation.h"
#include "core/services/RicercaAnagrafiche.h"
#include "db/DbAccess.h"
#include "documents/AnnullaVendita.h"
#include "documents/ArchivioVendite.h"
#include "documents/OperazioniArchivio.h"
#include "documents/frmCercaDocumenti.h"
#include "shell/AreaRights.h"
#include "widgets/stMultiButton.h"

#include <QCloseEvent>
#include <QComboBox>
#include <QDateEdit>
#include <QFile>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QRadioButton>
#include <QSignalBlocker>
#include <QTreeWidget>
#include <QVBoxLayout>
#include <algorithm>

namespace bn {

namespace {

// Joined to the name of the handler to tell where an error arose; the leading space separates it
// from the text before it.
const QString kLuogo = QStringLiteral(" in Banconova2.frmVediVendite.");

// Twips at the design's 15 twips a pixel.
int px(int twips) {
    // Whole division drops the remainder: 1095 twips give 73 pixels, and the window's 11145 by
    // 7710 give 743 by 514.
    return twips / 15;
}

// The headings also fix the number of columns, and that number is what venditaSelezionata loops
// over for the sales.
QTreeWidget* lista(QWidget* parent, const QString& nome, const QStringList& intestazioni) {
    auto* l = listaDocumenti(parent, nome);
    l->setColumnCount(static_cast<int>(intestazioni.size()));
    l->setHeaderLabels(intestazioni);
    return l;
}

// A width of 0 hides the column but leaves its text in the row, and the handlers depend on that
// for ids and codes. Rows must therefore be filled for hidden columns as well.
void larghezze(QTreeWidget& l, const std::vector<int>& twips) {
    for (size_t i = 0; i < twips.size(); ++i) {
        const int c = static_cast<int>(i);
        l.setColumnHidden(c, twips[i] == 0);
        if (twips[i] > 0) l.setColumnWidth(c, px(twips[i]));
    }
}

} // namespace

frmVediVendite::frmVediVendite(QWidget* parent) : QDialog(parent) {
    setObjectName(QStringLiteral("frmVediVendite"));
    setWindowTitle(QStringLiteral("Visualizzazione vendite"));
    setModal(true);
    setWindowFlags(Qt::Dialog | Qt::WindowTitleHint | Qt::WindowCloseButtonHint | Qt::CustomizeWindowHint);
    QFont f(QStringLiteral("Arial"));
    f.setPointSizeF(12);
    setFont(f);
    // Held as a function and called at the moment of voiding, so other services can be put in its
    // place after construction.
    serviziAnnullo = serviziAnnulloPredefiniti;

    auto etichetta = [&](QLabel*& l, const QString& nome, const QString& testo) {
        l = new QLabel(Traduci(testo), this);
        l->setObjectName(nome);
    };
    auto tasto = [&](stMultiButton*& b, const QString& nome, const QString& testo, QWidget* padre) {
        b = new stMultiButton(padre);
        b->setObjectName(nome);
        b->setCaption(Traduci(testo));
        b->setMinimumHeight(36);
        b->setButtonType(7);
        b->setColorScheme(2);
    };
    auto casella = [&](QLineEdit*& e, const QString& nome) {
        e = new QLineEdit(this);
        e->setObjectName(nome);
    };
    const QDate oggi = Clock::now().date();
    etichetta(Label2_0, QStringLiteral("Label2_0"), QStringLiteral("da data"));
    etichetta(Label2_1, QStringLiteral("Label2_1"), QStringLiteral("a data"));
    etichetta(Label, QStringLiteral("Label"), QStringLiteral("n. vendita o barcode regalo"));
    etichetta(Label2_3, QStringLiteral("Label2_3"), QStringLiteral("cliente"));
    etichetta(Label2_2, QStringLiteral("Label2_2"), QStringLiteral("n.fattura"));
    dpDaData = new QDateEdit(oggi, this);
    dpDaData->setObjectName(QStringLiteral("dpDaData"));
    dpAData = new QDateEdit(oggi, this);
    dpAData->setObjectName(QStringLiteral("dpAData"));
    for (QDateEdit* d : {dpDaData, dpAData}) {
        d->setCalendarPopup(true);
        d->setDisplayFormat(QStringLiteral("dd/MM/yyyy"));
    }
    casella(txNumVen, QStringLiteral("txNumVen"));
    casella(txCliente, QStringLiteral("txCliente"));
    casella(txNumFat, QStringLiteral("txNumFat"));
    tasto(cmdAggiorna, QStringLiteral("cmdAggiorna"), QStringLiteral("aggiorna lista"), this);
    cmdAggiorna->setButtonType(3);
    cmdAggiorna->setColorScheme(1);
    // The three choices share this window as parent, which makes Qt treat them as one exclusive
    // group: checking one clears the others.
    auto opzione = [&](QRadioButton*& o, int i, const QString& testo) {
        o = new QRadioButton(Traduci(testo), this);
        o->setObjectName(QStringLiteral("opTIpo_%1").arg(i));
    };
    opzione(opTIpo_0, 0, QStringLiteral("tutti"));
    opzione(opTIpo_1, 1, QStringLiteral("scontrini"));
    opzione(opTIpo_2, 2, QStringLiteral("fatture"));
    opTIpo_0->setChecked(true);

    LVVendite = lista(this, QStringLiteral("LVVendite"),
                      {QStringLiteral("n. vendita"), QStringLiteral("tipo doc."),
                       QStringLiteral("numero doc."), QStringLiteral("let."), QStringLiteral("data doc."),
                       QStringLiteral("Cliente"), QStringLiteral("emesso"), QStringLiteral("totale doc."),
                       QStringLiteral("causale"), QStringLiteral("oper."), QStringLiteral("n.chiusura")});
    // Sale id, total, causale and closure number are hidden, yet they are used: the total goes to
    // lbTotDoc, the causale to the reading of the rows, id and closure number to voiding.
    larghezze(*LVVendite, {0, 1095, 1470, 600, 1395, 2700, 2100, 0, 0, 1000, 0});
    LVVendite->headerItem()->setTextAlignment(1, Qt::AlignHCenter);
    LVVendite->headerItem()->setTextAlignment(2, Qt::AlignRight);
    etichetta(Label1, QStringLiteral("Label1"), QStringLiteral("dettaglio della vendita selezionata"));
    // Set a second time to put back the untranslated text, since etichetta passes it through
    // Traduci.
    Label1->setText(QStringLiteral("dettaglio della vendita selezionata"));
    LVRighe = lista(this, QStringLiteral("LVRighe"),
                    {QStringLiteral("articolo"), gNomeSpec1.isEmpty() ? QStringLiteral("spec1") : gNomeSpec1,
                     gNomeSpec2.isEmpty() ? QStringLiteral("spec2") : gNomeSpec2, QStringLiteral("quantità"),
                     QStringLiteral("prezzo"), QStringLiteral("sconto"), QStringLiteral("totale"),
                     QStringLiteral("reparto"), QStringLiteral("stato"), QStringLiteral("data "),
                     QStringLiteral("CODPV"), QStringLiteral("ID"), QStringLiteral("RIGA")});
    const LarghezzeRighe lr = larghezzeRighe(gNomeSpec1, gNomeSpec2);
    // The last three columns, store, id and row number, are hidden. cmdCambiaStato_Click needs
    // them to find the row in the database.
    larghezze(*LVRighe, {lr.articolo, lr.spec1, lr.spec2, 1005, 1110, 870, 1110, 1440, 735, 1110, 0, 0, 0});
    // The room the columns leave goes to the description, not to the date.
    m_articolo = px(lr.articolo);
    // Without this the last visible column would take the spare width that allargaArticolo gives
    // to the description.
    LVRighe->header()->setStretchLastSection(false);
    // The viewport is watched rather than the list, because its width is the room the columns
    // really have, without frame and scroll bar.
    LVRighe->viewport()->installEventFilter(this);

    frCliente = new QGroupBox(Traduci(QStringLiteral("cambio cliente in vendita selezionata")), this);
    frCliente->setObjectName(QStringLiteral("frCliente"));
    listeAnagrafiche(frCliente, cbClienti, QStringLiteral("cbClienti"), cbCodCli);
    tasto(cmdSalva, QStringLiteral("cmdSalva"), QStringLiteral("salva"), frCliente);
    tasto(cmdAnnulla, QStringLiteral("cmdAnnulla"), QStringLiteral("annulla"), frCliente);
    auto* fc = new QGridLayout(frCliente);
    fc->addWidget(cbClienti, 0, 0, 1, 2);
    fc->addWidget(cmdSalva, 1, 0);
    fc->addWidget(cmdAnnulla, 1, 1);
    fc->setRowStretch(2, 1);
    // Hidden until cmdCliente_Click. It shares a grid cell with the detail list and would
    // otherwise cover it.
    frCliente->hide();

    etichetta(Label3, QStringLiteral("Label3"), QStringLiteral("totale doc."));
    lbTotDoc = new QLabel(QStringLiteral("0,00"), this);
    lbTotDoc->setObjectName(QStringLiteral("lbTotDoc"));
    lbTotDoc->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    lbTotDoc->setFrameShape(QFrame::Box);
    lbTotDoc->setAutoFillBackground(true);
    lbTotDoc->setMinimumWidth(px(1500));

    tasto(cmdAnnullaDocumento, QStringLiteral("cmdAnnullaDocumento"), QStringLiteral("annulla documento"),
          this);
    tasto(cmdCliente, QStringLiteral("cmdCliente"), QStringLiteral("cambia cliente"), this);
    tasto(cmdCambiaStato, QStringLiteral("cmdCambiaStato"), QStringLiteral("cambia stato"), this);
    tasto(cmdScontrinoRegalo, QStringLiteral("cmdScontrinoRegalo"), QStringLiteral("sc.regalo"), this);
    tasto(cmdRistampa, QStringLiteral("cmdRistampa"), QStringLiteral("ristampa"), this);
    tasto(cmdEsci, QStringLiteral("cmdEsci"), QStringLiteral("esci"), this);
    // Nothing is selected yet, and these keys act on a selected sale. cmdEsci is left out and
    // stays usable.
    for (stMultiButton* b :
         {cmdAnnullaDocumento, cmdCliente, cmdCambiaStato, cmdScontrinoRegalo, cmdRistampa})
        b->setEnabled(false);

    // Top to bottom: dates and sale number; customer and refresh; kinds and
    // invoice number; the sales; the detail (or the customer change); the
    // total and the keys.
    auto* v = new QVBoxLayout(this);
    auto* r1 = new QHBoxLayout;
    r1->addWidget(Label2_0);
    r1->addWidget(dpDaData);
    r1->addWidget(Label2_1);
    r1->addWidget(dpAData);
    r1->addStretch();
    r1->addWidget(Label);
    r1->addWidget(txNumVen);
    auto* r2 = new QHBoxLayout;
    r2->addWidget(Label2_3);
    r2->addWidget(txCliente, 1);
    r2->addWidget(cmdAggiorna);
    auto* r3 = new QHBoxLayout;
    r3->addWidget(opTIpo_0);
    r3->addWidget(opTIpo_1);
    r3->addWidget(opTIpo_2);
    r3->addStretch();
    r3->addWidget(Label2_2);
    r3->addWidget(txNumFat);
    auto* r5 = new QGridLayout;
    // Both widgets go in the same cell, so the customer change appears in place of the detail
    // without moving the rest of the layout.
    r5->addWidget(LVRighe, 0, 0);
    r5->addWidget(frCliente, 0, 0);
    auto* r6 = new QHBoxLayout;
    r6->addWidget(Label3);
    r6->addWidget(lbTotDoc);
    r6->addStretch();
    auto* r7 = new QHBoxLayout;
    for (stMultiButton* b :
         {cmdAnnullaDocumento, cmdCliente, cmdCambiaStato, cmdScontrinoRegalo, cmdRistampa, cmdEsci})
        r7->addWidget(b);
    v->addLayout(r1);
    v->addLayout(r2);
    v->addLayout(r3);
    v->addWidget(LVVendite, 3);
    v->addWidget(Label1);
    v->addLayout(r5, 2);
    v->addLayout(r6);
    v->addLayout(r7);
    resize(px(11145), px(7710));

    connect(cmdAggiorna, &stMultiButton::Click, this, &frmVediVendite::AggiornaLista);
    connect(cmdEsci, &stMultiButton::Click, this, &frmVediVendite::cmdEsci_Click);
    connect(cmdAnnullaDocumento, &stMultiButton::Click, this, &frmVediVendite::cmdAnnullaDocumento_Click);
    connect(cmdRistampa, &stMultiButton::Click, this, &frmVediVendite::cmdRistampa_Click);
    connect(cmdScontrinoRegalo, &stMultiButton::Click, this, &frmVediVendite::cmdScontrinoRegalo_Click);
    connect(cmdCliente, &stMultiButton::Click, this, &frmVediVendite::cmdCliente_Click);
    connect(cmdSalva, &stMultiButton::Click, this, &frmVediVendite::cmdSalva_Click);
    connect(cmdAnnulla, &stMultiButton::Click, this, &frmVediVendite::cmdAnnulla_Click);
    connect(cmdCambiaStato, &stMultiButton::Click, this, &frmVediVendite::cmdCambiaStato_Click);
    // The detail follows the selection however it moves (mouse, arrows,
    // End, Page keys): the keys below act on the sale shown. A mouse press
    // makes a row current before it selects it, so both changes are heard.
    connect(LVVendite, &QTreeWidget::currentItemChanged, this, &frmVediVendite::seguiSelezione);
    connect(LVVendite, &QTreeWidget::itemSelectionChanged, this, &frmVediVendite::seguiSelezione);
    connect(txNumFat, &QLineEdit::textChanged, this, &frmVediVendite::txNumFat_Change);
    // The filter catches Enter in this box before the dialog can treat it as its own key.
    txNumVen->installEventFilter(this);
    // The range never runs backwards.
    connect(dpDaData, &QDateEdit::dateChanged, this, [this](const QDate& d) {
        // Setting the other date raises its own signal, but by then the two are equal and the
        // exchange ends there.
        if (dpAData->date() < d) dpAData->setDate(d);
    });
    connect(dpAData, &QDateEdit::dateChanged, this, [this](const QDate& d) {
        if (dpDaData->date() > d) dpDaData->setDate(d);
    });
    collegaAnagrafiche(*cbClienti, *cbCodCli, [this] { CercaClienteCombo(m_conn, *cbClienti, *cbCodCli); });

    // If the connection does not open, the controls are switched off, the customer list stays
    // empty and no sales are read; the window can still be closed from its title bar.
    const bool aperta = db::ApriConnessione(m_conn, gConnectionString);
    if (!aperta) {
        for (QWidget* w : findChildren<QWidget*>())
            w->setEnabled(false);
    } else {
        CercaAnagrafica(m_conn, *cbClienti, *cbCodCli, QStringLiteral("C"), QString());
        // Filling the list may leave a customer chosen; clearing the choice avoids saving one
        // nobody picked.
        cbClienti->setCurrentIndex(-1);
    }
    // The key is for administrators and supervisors only.
    if (!gOpAdmin && !gOpSupervisor) cmdAnnullaDocumento->setProperty("riservato", true);
    // Styling comes before the palette of the total and the measuring of the captions, which both
    // build on the fonts and colours it leaves.
    ImpostaStileForm(*this);
    // The total stays black on white whatever the scheme.
    QPalette pal = lbTotDoc->palette();
    pal.setColor(QPalette::Window, Qt::white);
    pal.setColor(QPalette::WindowText, Qt::black);
    lbTotDoc->setPalette(pal);
    // Every caption whole, measured with the key's own font.
    for (stMultiButton* b : findChildren<stMultiButton*>())
        b->setMinimumWidth(
            std::max(b->minimumWidth(), b->fontMetrics().horizontalAdvance(b->Caption()) + 16));
    // Must stay last. Filling the list selects the first sale, which runs LVVendite_ItemClick, and
    // that relies on the signals connected above and on the "riservato" property already being
    // set.
    if (aperta) AggiornaLista();
}

// Closes the connection the constructor opened; it may never have opened, hence the test.
frmVediVendite::~frmVediVendite() {
    if (m_conn.isOpen()) m_conn.close();
}

void frmVediVendite::closeEvent(QCloseEvent* event) {
    // cmdEsci_Click hides the window without a close event, so the tag is cleared in both places.
    m_tag.clear();
    QDialog::closeEvent(event);
}

// Serves two watched objects. Enter in txNumVen is consumed by returning true, so the dialog does
// not also react to it. A resize of the detail list is only noted and still goes on to the base
// class.
bool frmVediVendite::eventFilter(QObject* watched, QEvent* event) {
    if (watched == txNumVen && event->type() == QEvent::KeyPress) {
        const auto* k = static_cast<QKeyEvent*>(event);
        if (k->key() == Qt::Key_Return || k->key() == Qt::Key_Enter) {
            txNumVen_Invio();
            return true;
        }
    }
    if (event->type() == QEvent::Resize && watched == LVRighe->viewport()) allargaArticolo();
    return QDialog::eventFilter(watched, event);
}

// Gives the description whatever width the other visible columns leave, but not less than its
// designed width. With a viewport of 700, other columns adding up to 450 and a minimum of 200 it
// gets 250; with a viewport of 600 the rest is 150, so it stays at 200 and the list scrolls.
void frmVediVendite::allargaArticolo() {
    int altre = 0;
    // Starts at 1 because column 0 is the description itself.
    for (int c = 1; c < LVRighe->columnCount(); ++c)
        if (!LVRighe->isColumnHidden(c)) altre += LVRighe->columnWidth(c);
    LVRighe->setColumnWidth(0, std::max(m_articolo, LVRighe->viewport()->width() - altre));
}

// What is on show is the sale the keys act on: the current row once it is
// selected, nothing while no row is.
void frmVediVendite::seguiSelezione() {
    const QStringList v = venditaSelezionata();
    const QString id = v.value(colvendita::Id);
    if (v.isEmpty()) {
        // A null id means nothing is on show, so the clearing is not repeated when both signals
        // report the same loss of selection.
        if (!m_mostrata.isNull()) nessunaVendita();
        return;
    }
    // One move of the selection can raise both signals; the second ends here and the rows are not
    // read from the database again. nessunaVendita resets the id, so after a refresh the same sale
    // does load again.
    if (id == m_mostrata) return;
    LVVendite_ItemClick();
}

// With no sale left to select, nothing of the last one stays on show.
void frmVediVendite::nessunaVendita() {
    // A null string rather than an id: seguiSelezione tests for it, and it lets the next sale
    // count as new even if it is the one just cleared.
    m_mostrata = QString();
    LVRighe->clear();
    lbTotDoc->setText(Format(0.0, gFormatoValuta));
    for (stMultiButton* b :
         {cmdAnnullaDocumento, cmdCliente, cmdCambiaStato, cmdScontrinoRegalo, cmdRistampa})
        b->setEnabled(false);
}

// Appends to the list, so callers clear it first. Each row must have its texts in the order of the
// headings, because they are read back by colvendita position.
void frmVediVendite::riempiVendite(const std::vector<QStringList>& righe) {
    for (const QStringList& r : righe) {
        // Passing the list as parent inserts the item and makes the list its owner.
        auto* it = new QTreeWidgetItem(LVVendite, r);
        it->setTextAlignment(1, Qt::AlignHCenter);
        it->setTextAlignment(2, Qt::AlignRight | Qt::AlignVCenter);
        it->setTextAlignment(7, Qt::AlignRight | Qt::AlignVCenter);
    }
    // Making the first row current shows it.
    if (LVVendite->topLevelItemCount() > 0) mostraVendita(LVVendite->topLevelItem(0));
}

void frmVediVendite::mostraVendita(QTreeWidgetItem* vendita) {
    // Current in a column on show: the keys that move it keep its column,
    // and select the row they reach only when they can see that column (the
    // sale id's is hidden).
    LVVendite->setCurrentItem(vendita, colvendita::Tipo);
}

// Returns the texts of the row that is both current and selected, or an empty list. Callers must
// test for empty before using a position in it.
QStringList frmVediVendite::venditaSelezionata() const {
    QTreeWidgetItem* it = LVVendite->currentItem();
    if (!it || !it->isSelected()) return {};
    QStringList r;
    for (int c = 0; c < LVVendite->columnCount(); ++c)
        r << it->text(c);
    return r;
}

// The old sales and their detail go before the new ones are read, so after a failed read the
// window is empty instead of showing a sale that no longer matches the filters.
void frmVediVendite::AggiornaLista() {
    LVVendite->clear();
    nessunaVendita();
    FiltriArchivio f;
    f.daData = dpDaData->date();
    f.aData = dpAData->date();
    // With neither receipts nor invoices checked the choice falls to all kinds.
    f.tipi = opTIpo_1->isChecked() ? TipiArchivio::Scontrini
                                   : (opTIpo_2->isChecked() ? TipiArchivio::Fatture : TipiArchivio::Tutti);
    f.cliente = txCliente->text();
    f.numFattura = txNumFat->text();
    try {
        riempiVendite(leggiVendite(m_conn, f));
    } catch (const RuntimeError& e) {
        MostraErrore(e, kLuogo + QStringLiteral("AggiornaLista"));
    }
}

// Looks a sale up by the number or barcode typed, without regard to the dates, customer or kind
// set in the window.
void frmVediVendite::txNumVen_Invio() {
    const std::optional<int32_t> id = idDaRicerca(txNumVen->text());
    if (!id) {
        // Leaves the text in the box and the present list untouched, so the entry can be
        // corrected.
        MostraErrore(6, Traduci(QStringLiteral("Overflow")), kLuogo + QStringLiteral("txNumVen_KeyPress"));
        return;
    }
    txNumVen->clear();
    LVVendite->clear();
    // Clears the detail explicitly, so a search that finds nothing leaves no earlier sale on show.
    nessunaVendita();
    try {
        riempiVendite(leggiVenditaPerId(m_conn, *id));
    } catch (const RuntimeError& e) {
        MostraErrore(e, kLuogo + QStringLiteral("txNumVen_KeyPress"));
    }
}

// Only moves the choice of kind to invoices; the list changes when it is next refreshed.
void frmVediVendite::txNumFat_Change() {
    if (numeroFatturaSceglieFatture(txNumFat->text())) opTIpo_2->setChecked(true);
}

void frmVediVendite::LVVendite_ItemClick() {
    const QStringList v = venditaSelezionata();
    if (v.isEmpty()) return;
    // Noted before the rows are read, so the second selection signal does not repeat a read that
    // has just failed and show its error twice.
    m_mostrata = v[colvendita::Id];
    // Kind and date of the document, compared with today, decide whether it can be reprinted and
    // whether a gift receipt is possible.
    const TastiSelezione t = tastiSelezione(v[colvendita::Tipo], v[colvendita::Data], Clock::now().date());
    cmdRistampa->setEnabled(t.ristampa);
    cmdCliente->setEnabled(true);
    lbTotDoc->setText(v[colvendita::Totale]);
    cmdScontrinoRegalo->setEnabled(t.regalo);
    LVRighe->clear();
    try {
        for (const QStringList& r : righeVendita(m_conn, v[colvendita::Id].toInt(), v[colvendita::Causale])) {
            auto* it = new QTreeWidgetItem(LVRighe, r);
            for (int c : {3, 4, 5, 6})
                it->setTextAlignment(c, Qt::AlignRight | Qt::AlignVCenter);
            // Rows get a tick box only when a gift receipt is possible. The same ticks choose the
            // rows for cmdCambiaStato_Click.
            if (t.regalo) it->setCheckState(0, Qt::Unchecked);
        }
        // Reached once the rows are loaded. The "riservato" property, set in the constructor for
        // operators who are neither administrators nor supervisors, keeps the key off whatever
        // sale is selected.
        cmdAnnullaDocumento->setEnabled(!cmdAnnullaDocumento->property("riservato").toBool());
        // A sale without rows has no state to change.
        cmdCambiaStato->setEnabled(LVRighe->topLevelItemCount() > 0);
    } catch (const RuntimeError& e) {
        MostraErrore(e, kLuogo + QStringLiteral("LVVendite_ItemClick"));
    }
}

// Confirms, voids, tells the operator what to do with the paper, then removes the row and shows
// the first one left. The row is copied into s at the start, so the later steps refer to the same
// sale throughout.
void frmVediVendite::cmdAnnullaDocumento_Click() {
    const QStringList s = venditaSelezionata();
    if (s.isEmpty()) return;
    // Answer 7 leaves before anything is touched.
    if (gMsg->MsgBox(
            Traduci(QStringLiteral("Attenzione! Si desidera veramente annullare in modo irreversibile il "
                                   "documento selezionato?")),
            260) == 7)
        return;
    // Collects what annullaVendita needs from the list row, the hidden columns included, without
    // reading the sale again here.
    VenditaDaAnnullare v;
    v.id = s[colvendita::Id].toInt();
    v.tipoDoc = s[colvendita::Tipo];
    v.numDoc = static_cast<int64_t>(numeroIniziale(s[colvendita::Numero]));
    v.letDoc = s[colvendita::Lettera];
    v.dataDoc = s[colvendita::Data];
    v.chiusura = numeroIniziale(s[colvendita::Chiusura]);
    // A second confirmation, asked only for an invoice while gAzFEAbil is set.
    if (v.tipoDoc == QLatin1String("F") && gAzFEAbil &&
        gMsg->MsgBox(QStringLiteral("Se il documento elettronico è già stato inviato l'annullamento sarà "
                                    "soltanto locale. Confermi?"),
                     260) == 7)
        return;
    // The operator's right is passed along as well, so the voiding does not rest on the key having
    // been disabled.
    const RisultatoAnnullo r = annullaVendita(m_conn, v, gOpAdmin || gOpSupervisor, serviziAnnullo());
    // Annullata and Scomparsa go on to remove the row, the second after a message. Rinunciata
    // leaves silently, and the other outcomes show their message and keep the row in the list.
    switch (r.esito) {
    case EsitoAnnullo::Rinunciata:
        return;
    case EsitoAnnullo::Annullata:
        break;
    case EsitoAnnullo::Scomparsa:
        gMsg->MsgBox(r.messaggio, 8);
        break;
    default:
        gMsg->MsgBox(r.messaggio, 8);
        return;
    }
    // What to do with the paper, once the document is gone: a refusal
    // leaves the paper as valid as the document. On an RT register the
    // register voided what it printed; a voucher it issued is paper all the
    // same, a refund paid back issued none.
    if (r.esito == EsitoAnnullo::Annullata) {
        // At most one notice appears, and the voucher comes first: a receipt whose voiding
        // involves a voucher shows that notice and not the one for receipts. A receipt numbered 0
        // without a voucher gets none.
        if (r.buono) {
            gMsg->MsgBox(
                Traduci(QStringLiteral("Il buono emesso non potrà più essere utilizzato. Ritirarlo quindi e "
                                       "distruggerlo")),
                8);
        } else if (v.tipoDoc == QLatin1String("S") && !gModoRT && v.numDoc > 0) {
            gMsg->MsgBox(
                Traduci(QStringLiteral("Lo scontrino fiscale deve essere sbarrato con la scritta 'annullato' "
                                       "ed allegato alla chiusura giornaliera")),
                8);
        } else if (v.tipoDoc == QLatin1String("F") && !gAzFEAbil) {
            gMsg->MsgBox(Traduci(QStringLiteral("La fattura dovrà essere sbarrata con la scritta 'annullato' e "
                                                "conservata")),
                         8);
        } else if (v.tipoDoc == QLatin1String("R")) {
            gMsg->MsgBox(Traduci(QStringLiteral("La ricevuta deve essere sbarrata con la scritta 'annullato' e "
                                                "conservata")),
                         8);
        }
    }
    // The row is found by its sale id instead of trusting the current row.
    for (int i = 0; i < LVVendite->topLevelItemCount(); ++i) {
        if (LVVendite->topLevelItem(i)->text(colvendita::Id) != s[colvendita::Id]) continue;
        // Taken out quietly: the first row left is shown next.
        const QSignalBlocker quieto(LVVendite);
        // takeTopLevelItem hands the item over to the caller, so it has to be deleted here.
        delete LVVendite->takeTopLevelItem(i);
        break;
    }
    // While signals were blocked the list may already have made another row current. Clearing it
    // first means that selecting the first row is a real change, which is signalled and loads its
    // detail.
    LVVendite->setCurrentItem(nullptr);
    if (LVVendite->topLevelItemCount() > 0)
        mostraVendita(LVVendite->topLevelItem(0));
    else
        nessunaVendita();
}

void frmVediVendite::cmdRistampa_Click() {
    const QStringList s = venditaSelezionata();
    if (s.isEmpty()) return;
    try {
        // The question about a fiscal print is passed as a function, so it is put to the operator
        // only if ristampaDocumento calls it; answer 6 counts as yes.
        ristampaDocumento(
            m_conn, s[colvendita::Id].toInt(), s[colvendita::Tipo], ImpostazioniRistampa::correnti(),
            stampeDocumenti(),
            [] { return gMsg->MsgBox(Traduci(QStringLiteral("Stampa fiscale?")), 260) == 6; }, emissioneFE());
    } catch (const RuntimeError& e) {
        MostraErrore(e, kLuogo + QStringLiteral("cmdRistampa_Click"));
    }
}

// Collects quantity and description of the ticked rows. With none ticked the list goes on empty,
// and stampaScontrinoRegalo decides what that means; a message appears only when it refuses.
void frmVediVendite::cmdScontrinoRegalo_Click() {
    const QStringList s = venditaSelezionata();
    if (s.isEmpty()) return;
    std::vector<RigaRegalo> righe;
    for (int i = 0; i < LVRighe->topLevelItemCount(); ++i) {
        QTreeWidgetItem* it = LVRighe->topLevelItem(i);
        if (it->checkState(0) == Qt::Checked) righe.push_back({it->text(colriga::Quantita), it->text(0)});
    }
    const RisultatoRegalo r = stampaScontrinoRegalo(s[colvendita::Id].toInt(), righe);
    if (r.esito == EsitoRegalo::Rifiutato) gMsg->MsgBox(r.messaggio, 8);
}

void frmVediVendite::cmdCliente_Click() {
    frCliente->show();
    // Brought to the front because the detail list lies in the same cell.
    frCliente->raise();
}

void frmVediVendite::cmdAnnulla_Click() {
    // The choice in the list is kept, and nothing has been written, since only cmdSalva_Click
    // writes.
    frCliente->hide();
}

void frmVediVendite::cmdSalva_Click() {
    const QString chiave = chiaveScelta(*cbCodCli);
    // With no customer chosen the panel stays open, so one can still be picked.
    if (chiave.isEmpty()) return;
    try {
        const QStringList s = venditaSelezionata();
        if (!s.isEmpty()) {
            // The key is split at its first bar: "01|123" gives "01" and "123", while "01|A|7"
            // gives "01" and "A|7", so a later bar stays in the second part.
            const std::optional<QString> nome =
                cambiaCliente(m_conn, s[colvendita::Id].toInt(), chiave.section(QLatin1Char('|'), 0, 0),
                              chiave.section(QLatin1Char('|'), 1));
            // The list shows the new customer only when cambiaCliente returns a name, so the row
            // is not altered by a change that gave none.
            if (nome) LVVendite->currentItem()->setText(colvendita::Cliente, *nome);
        }
    } catch (const RuntimeError& e) {
        MostraErrore(e, kLuogo + QStringLiteral("cmdSalva_Click"));
    }
    // Reached after an error too, once it has been shown.
    frCliente->hide();
}

// Changes the state of the ticked rows one by one, each written separately under its store, id and
// row number. An error ends the loop, and rows already written keep their new state.
void frmVediVendite::cmdCambiaStato_Click() {
    try {
        const int n = LVRighe->topLevelItemCount();
        for (int i = 0; i < n; ++i) {
            QTreeWidgetItem* it = LVRighe->topLevelItem(i);
            // Rows without a tick box hold no check value and are passed over.
            if (it->data(0, Qt::CheckStateRole).isNull() || it->checkState(0) != Qt::Checked) continue;
            // The new state is worked out from the one on show. The tick remains, so pressing the
            // key again starts from the state just set.
            const QString stato = nuovoStatoRiga(it->text(colriga::Stato));
            it->setText(colriga::Stato, stato);
            scriviStatoRiga(m_conn, it->text(colriga::CodPV), it->text(colriga::Id).toInt(),
                            it->text(colriga::Riga).toInt(), stato);
        }
    } catch (const RuntimeError& e) {
        MostraErrore(e, kLuogo + QStringLiteral("cmdCambiaStato_Click"));
    }
}

// Hides the window instead of closing it, which also ends a modal run of the dialog. The object
// and its connection live on until it is destroyed.
void frmVediVendite::cmdEsci_Click() {
    m_tag.clear();
    hide();
}

} // namespace bn
