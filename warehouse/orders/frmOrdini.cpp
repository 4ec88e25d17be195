/*
 * Runs the orders window: a tab for supplier orders, one for minimum stocks and one for customer
 * orders, over one database connection opened at loading. Both order tabs share the same routines,
 * which receive a Scheda, the set of controls of one tab, and so differ only where the order's
 * kind is tested. An enabled save button is the mark of unsaved changes, m_caricando silences the
 * change handlers while code fills the controls, and m_caricata holds back the handlers for tabs
 * and sizes until loading is over. Rows pass from the entry strip to the list's model, and
 * storing, reading and printing are left to the ordini functions.
 */
#include "warehouse/orders/frmOrdini.h"

#include "widgets/ScreenFit.h"

#include "base/Clock.h"
#include "base/VbFormat.h"
#include "components/avvisora/clsMSGs.h"
#include "core/ComboHelpers.h"
#include "core/CommonHelpers.h"
#include "core/FormStyle.h"
#include "core/ProgramState.h"
#include "core/StoreRecord.h"
#include "core/Translation.h"
#include "core/services/AttributiArticolo.h"
#include "core/services/CercaArticolo.h"
#include "core/services/CostiGiacenze.h"
#include "core/services/RicercaAnagrafiche.h"
#include "db/DbAccess.h"
#include "db/DbError.h"
#include "db/Recordset.h"
#include "shell/PrintSources.h"
#include "shell/frmPrintIGrid.h"
#include "warehouse/SelettoreArticoli.h"
#include "warehouse/orders/FinestreOrdini.h"
#include "warehouse/orders/ImportaOrdine.h"
#include "warehouse/orders/ListaImpegni.h"
#include "warehouse/orders/StampaOrdine.h"
#include "warehouse/orders/frmPropostaOrdine.h"
#include "widgets/FieldExit.h"
#include "widgets/WindowHelpers.h"

#include <QComboBox>
#include <QDateEdit>
#include <QEvent>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPrinter>
#include <QPushButton>
#include <QStackedWidget>
#include <QStandardItemModel>
#include <QTabBar>
#include <QTableView>
#include <QVBoxLayout>

namespace bn {

using ordini::EsitoOrdine;
using ordini::TipoOrdine;

namespace {

// Also the key under which the lists' column widths are kept and found again, so the calls that
// save them and those that load them must use the same text.
const QString kFinestra = QStringLiteral("frmOrdini");
const char* kInCorsoFornitore = "Immissione ordine fornitore in corso";
const char* kInCorsoCliente = "Immissione ordine cliente in corso";
const char* kNonSalvate =
    "Ci sono modifiche non salvate che proseguendo daranno perdute. Proseguo ugualmente?";
const char* kElimina =
    "Attenzione! Si desidera veramente annullare in modo irreversibile il documento selezionato?";

// Holds the replacement for the proposal window's modal run. While it is empty,
// cmdProponiOrdine_Click runs the dialog itself. Being a static inside the function, it is built
// at first use and shared by every frmOrdini.
std::function<void(frmPropostaOrdine&)>& mostraProposta() {
    static std::function<void(frmPropostaOrdine&)> f;
    return f;
}

// Holds a step that may set up the printer before the distributor's form is painted; while it is
// empty the printer is used as constructed.
std::function<void(QPrinter&)>& stampanteModulo() {
    static std::function<void(QPrinter&)> f;
    return f;
}

// The parent owns the control. The object name is more than a label: TabStrip_Click, for one,
// finds the page stack by it.
template <typename T> T* crea(QWidget* parent, const QString& nome) {
    T* w = new T(parent);
    w->setObjectName(nome);
    return w;
}

QLabel* etichetta(QWidget* parent, const QString& nome) {
    return crea<QLabel>(parent, nome);
}

QPushButton* tasto(QWidget* parent, const QString& nome) {
    return crea<QPushButton>(parent, nome);
}

// The header controls both order tabs build alike, each under its own names.
QLabel* casellaNumero(QWidget* parent, const QString& nome) {
    // Shows a number the operator cannot type: the order's number is proposed by nuovoOrdine and
    // settled by salvaOrdine.
    QLabel* l = etichetta(parent, nome);
    l->setStyleSheet(QStringLiteral("background: white; color: black; padding: 1px 4px"));
    l->setMinimumWidth(60);
    return l;
}

QDateEdit* casellaData(QWidget* parent, const QString& nome) {
    auto* d = crea<QDateEdit>(parent, nome);
    d->setCalendarPopup(true);
    d->setDisplayFormat(QStringLiteral("dd/MM/yyyy"));
    return d;
}

// The party's names, typed into, and its hidden keys in step with them.
void comboParte(QWidget* parent, const QString& nomi, const QString& chiavi, QComboBox*& cbNomi,
                QComboBox*& cbChiavi) {
    cbNomi = crea<QComboBox>(parent, nomi);
    // Editable, so that a part of a name can be typed and searched for; text and selection can
    // therefore disagree, and the key is what identifies the party.
    cbNomi->setEditable(true);
    cbChiavi = crea<QComboBox>(parent, chiavi);
    // Hidden but in use: the same index in the two boxes means the same party, and the key stored
    // with the order is taken from here.
    cbChiavi->hide();
}

QLabel* casellaTotale(QWidget* parent, const QString& nome) {
    QLabel* l = etichetta(parent, nome);
    l->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    l->setStyleSheet(QStringLiteral("background: #FFFFC0; color: black; padding: 1px 4px"));
    l->setMinimumWidth(110);
    return l;
}

void caselleImporto(std::initializer_list<QLineEdit*> caselle) {
    for (QLineEdit* t : caselle) {
        t->setAlignment(Qt::AlignRight);
        t->setMaximumWidth(90);
    }
}

// Without a message object the answer is 7, which callers take as a refusal: unsaved changes are
// kept, nothing is deleted and no print is started.
int avviso(const QString& testo, int bottoni = 8) {
    return gMsg ? gMsg->MsgBox(testo, bottoni) : 7;
}

QTableView* lista(QWidget* parent, const QString& nome, QAbstractItemModel* modello) {
    auto* v = crea<QTableView>(parent, nome);
    v->setModel(modello);
    v->setSelectionBehavior(QAbstractItemView::SelectRows);
    // confermaRiga and eliminaRiga act on the one selected row, so the list must not allow
    // several.
    v->setSelectionMode(QAbstractItemView::SingleSelection);
    // Rows are changed through the entry strip, which also updates the total and the save button;
    // typing straight into a cell would pass both by.
    v->setEditTriggers(QAbstractItemView::NoEditTriggers);
    v->verticalHeader()->hide();
    v->horizontalHeader()->setHighlightSections(false);
    v->setWordWrap(false);
    return v;
}

// Gives -1 when nothing is selected. confermaRiga reads that as "append a new row", eliminaRiga as
// "nothing to remove".
int rigaScelta(const QTableView& v) {
    const QModelIndexList s = v.selectionModel() ? v.selectionModel()->selectedRows() : QModelIndexList();
    return s.isEmpty() ? -1 : s.first().row();
}

// A negative row just clears the selection. Selecting from code does not emit clicked, so the item
// handlers are not entered again from here.
void scegliRiga(QTableView& v, int riga) {
    v.clearSelection();
    if (riga >= 0) v.selectRow(riga);
}

// Fills a variant combo with the article's allowed variants: description,
// 100 blanks and code; nothing chosen.
void riempiVarianti(db::Connection& conn, QComboBox& combo, int livello, const QString& codice) {
    // The previous article's variants go first, so even a failed read cannot leave them to be
    // chosen for the new one.
    combo.clear();
    const QString sql =
        livello == 1
            ? QStringLiteral(
                  "SELECT A.AS1_SPEC1 AS ID, S.SP1_DESCRIZIONE AS DES FROM ARTSPEC1 A INNER JOIN SPEC1 S ON "
                  "A.AS1_SPEC1=S.SP1_ID WHERE A.AS1_CODART=? ORDER BY A.AS1_SPEC1")
            : QStringLiteral(
                  "SELECT A.AS2_SPEC2 AS ID, S.SP2_DESCRIZIONE AS DES FROM ARTSPEC2 A INNER JOIN SPEC2 S ON "
                  "A.AS2_SPEC2=S.SP2_ID WHERE A.AS2_CODART=? ORDER BY A.AS2_SPEC2");
    try {
        db::Recordset rs;
        rs.open(sql, conn, db::cursortype::ForwardOnly, db::locktype::ReadOnly, {codice});
        // The blanks push the code out of sight while keeping it in the entry's text, from which
        // codiceVariante and SelezionaCombo work.
        for (; !rs.eof(); rs.moveNext())
            combo.addItem(rs.text(QStringLiteral("DES")) + QString(100, QLatin1Char(' ')) +
                          rs.text(QStringLiteral("ID")));
    } catch (const RuntimeError& e) {
        MostraErrore(e, QStringLiteral("frmOrdini.cercaArticolo"));
    }
    // Adding the first entry to an empty combo selects it; undone here, or the row would get a
    // variant nobody picked.
    combo.setCurrentIndex(-1);
}

// Reads the code at the end of the chosen entry, the counterpart of the layout made by
// riempiVarianti.
QString codiceVariante(const QComboBox& c) {
    return CodiceCombo(c, false).toString();
}

// The first 50 characters hold the description and part of the 100 blanks, not the code: "ROSSO"
// followed by blanks and "R1" gives "ROSSO". A description longer than 50 is cut.
QString descrizioneVariante(const QComboBox& c) {
    return c.currentIndex() < 0 ? QString() : c.currentText().left(50).trimmed();
}

// Selects the party of a stored key in the two lists; when they do not hold
// it, it is read alone by its key and the rest of the kind when the operator
// opens the list. A party no longer there leaves its stored name showing.
void scegliParte(db::Connection& conn, QComboBox& nomi, QComboBox& chiavi, const QString& tipo,
                 const QString& chiave, const QString& nome) {
    // An exact, case-sensitive match on the whole key. The found index serves for both boxes
    // because they run in step.
    const int i = chiavi.findText(chiave);
    if (i >= 0) {
        scegliAnagrafica(nomi, chiavi, i);
        return;
    }
    if (AnagraficaSceltaAlBisogno(conn, nomi, chiavi, tipo, chiave)) return;
    // The selection is dropped before the text is set, since changing the index of an editable
    // combo rewrites its text. The key box ends with nothing chosen.
    scegliAnagrafica(nomi, chiavi, -1);
    nomi.setEditText(nome);
}

// The list of ordered articles as the grid print reads it: 1-based
// columns, keys kept in the header.
class GrigliaImpegni : public PrintableGrid {
public:
    // Keeps references to the view and its model, so the view must already have a model and both
    // must outlive the adapter.
    explicit GrigliaImpegni(QTableView& v) : m_v(v), m_m(*v.model()) {}
    int columnCount() const override { return m_m.columnCount(); }
    // Printed columns count from 1 and Qt's from 0, hence the "- 1" here and in the other
    // accessors: printed column 1 is model section 0.
    bool columnVisible(int c) const override { return !m_v.isColumnHidden(c - 1); }
    QString columnHeader(int c) const override { return m_m.headerData(c - 1, Qt::Horizontal).toString(); }
    // Keys sit beside the caption, under a role of their own, so setting a key leaves the
    // heading's text alone.
    QString columnKey(int c) const override {
        return m_m.headerData(c - 1, Qt::Horizontal, TableWidgetGrid::kKeyRole).toString();
    }
    void setColumnKey(int c, const QString& key) override {
        m_m.setHeaderData(c - 1, Qt::Horizontal, key, TableWidgetGrid::kKeyRole);
    }
    // Tries the columns from the left and returns the first match; 0 can mean "not found" because
    // real columns start at 1.
    int columnByKey(const QString& key) const override {
        for (int c = 1; c <= columnCount(); ++c)
            if (columnKey(c) == key) return c;
        return 0;
    }
    int columnWidthPixels(int c) const override { return m_v.columnWidth(c - 1); }
    // Only the last column is aligned right; the others return 0, which sets no alignment of their
    // own.
    int columnAlignment(int c) const override { return c == columnCount() ? int(Qt::AlignRight) : 0; }
    int rowCount() const override { return m_m.rowCount(); }
    QString cellText(int r, int c) const override { return m_m.index(r - 1, c - 1).data().toString(); }

private:
    QTableView& m_v;
    QAbstractItemModel& m_m;
};

} // namespace

// Takes effect for every window of the class, including those already open, since the stored
// function is shared and is looked up at each use.
void frmOrdini::setMostraProposta(std::function<void(frmPropostaOrdine&)> mostra) {
    mostraProposta() = std::move(mostra);
}

// Shared in the same way as the proposal hook; passing an empty function goes back to the printer
// as constructed.
void frmOrdini::setStampanteModulo(std::function<void(QPrinter&)> prepara) {
    stampanteModulo() = std::move(prepara);
}

// The order is fixed: collegaEventi connects controls that creaControlli must have made, and
// Form_Load fills them, relying on m_caricata to keep the tab handler quiet meanwhile.
frmOrdini::frmOrdini(QWidget* parent) : QWidget(parent) {
    setObjectName(kFinestra);
    setWindowTitle(QStringLiteral("ordini a fornitore"));
    creaControlli();
    collegaEventi();
    Form_Load();
    // The supplier and category boxes ask for room for a few characters, not
    // for their longest entry: a chain's long names made the window wider
    // than its frame, its right-hand keys reached only by scrolling.
    letBoxesShrink(*this);
}

// The tab bar is detached while it still exists: Qt deletes the child controls later, in the base
// class destructor. The connection is closed only if it was opened.
frmOrdini::~frmOrdini() {
    if (TabStrip) UnsubclassTabStrip(*TabStrip);
    if (ConnOrdini.isOpen()) ConnOrdini.close();
}

// ---------------------------------------------------------------- controls

void frmOrdini::creaControlli() {
    auto* principale = new QVBoxLayout(this);
    principale->setContentsMargins(4, 4, 4, 4);
    principale->setSpacing(0);
    TabStrip = crea<QTabBar>(this, QStringLiteral("TabStrip"));
    TabStrip->setExpanding(false);
    TabStrip->setDrawBase(false);
    // Each tab carries a fixed key beside its caption, so the translated captions can change
    // without touching the choice of panel.
    for (const char* k : {"ordinifornitori", "scorteminime", "ordiniclienti"})
        TabStrip->setTabData(TabStrip->addTab(QString()), QString::fromLatin1(k));
    principale->addWidget(TabStrip);
    auto* pile = new QStackedWidget(this);
    // TabStrip_Click looks the stack up by this name; changing it in one place only would leave
    // the tabs switching nothing.
    pile->setObjectName(QStringLiteral("pile"));
    pile->addWidget(creaFornitori());
    pile->addWidget(creaScorte());
    pile->addWidget(creaClienti());
    principale->addWidget(pile, 1);
}

// Builds the supplier panel and leaves the captions empty for impostaDidascalie. The entry strip
// and the two button groups sit in a grid whose list row takes the spare height.
QWidget* frmOrdini::creaFornitori() {
    auto* p = picOrdini = crea<QWidget>(this, QStringLiteral("picOrdini"));
    // Label3 is one array for both order tabs: 0 to 2 belong here, 3 to 5 to the customer panel.
    for (int i : {0, 1, 2})
        Label3[static_cast<size_t>(i)] = etichetta(p, QStringLiteral("Label3_%1").arg(i));
    lbNumDoc = casellaNumero(p, QStringLiteral("lbNumDoc"));
    lbID = etichetta(p, QStringLiteral("lbID"));
    // Carries the stored order's id as text, out of sight. An empty text means an order not stored
    // yet, and saving, deleting and printing all read it.
    lbID->hide();
    dpDatOrd = casellaData(p, QStringLiteral("dpDatOrd"));
    comboParte(p, QStringLiteral("cbFornitore"), QStringLiteral("cbCodFor"), cbFornitore, cbCodFor);
    LV = lista(p, QStringLiteral("LV"), &righeLV);
    Label1 = etichetta(p, QStringLiteral("Label1"));
    lbTotOrd = casellaTotale(p, QStringLiteral("lbTotOrd"));

    picDati = crea<QWidget>(p, QStringLiteral("picDati"));
    // The strip appears when a row is begun or picked and goes away when it is confirmed.
    picDati->hide();
    txCodArt = crea<QLineEdit>(picDati, QStringLiteral("txCodArt"));
    lbDesArt = etichetta(picDati, QStringLiteral("lbDesArt"));
    lbDesArt->setMinimumWidth(80);
    cbSpec1 = crea<QComboBox>(picDati, QStringLiteral("cbSpec1"));
    cbSpec2 = crea<QComboBox>(picDati, QStringLiteral("cbSpec2"));
    txQuantita = crea<QLineEdit>(picDati, QStringLiteral("txQuantita"));
    txPrezzo = crea<QLineEdit>(picDati, QStringLiteral("txPrezzo"));
    caselleImporto({txQuantita, txPrezzo});
    txCodArt->setMaximumWidth(110);
    lbQESI = etichetta(picDati, QStringLiteral("lbQESI"));
    lbQORD = etichetta(picDati, QStringLiteral("lbQORD"));
    for (QLabel* l : {lbQESI, lbQORD}) {
        l->setText(QStringLiteral("0,00"));
        l->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    }
    lbSpec1 = etichetta(picDati, QStringLiteral("lbSpec1"));
    lbSpec2 = etichetta(picDati, QStringLiteral("lbSpec2"));
    // Label4 is shared too: these four indexes are the supplier strip's, 0 to 3 the customer
    // strip's.
    for (int i : {11, 10, 7, 6})
        Label4[static_cast<size_t>(i)] = etichetta(picDati, QStringLiteral("Label4_%1").arg(i));
    Label2[0] = etichetta(picDati, QStringLiteral("Label2_0"));
    Label2[1] = etichetta(picDati, QStringLiteral("Label2_1"));
    auto* riga = new QGridLayout(picDati);
    riga->setContentsMargins(0, 2, 0, 2);
    // The two arrays go in pairs: the caption at a position stands above the field at the same
    // position. A field added to one needs its partner in the other, and the loop's count must
    // follow.
    const std::array<QWidget*, 8> capi = {Label4[11], Label4[10], lbSpec1,   lbSpec2,
                                          Label4[7],  Label4[6],  Label2[0], Label2[1]};
    const std::array<QWidget*, 8> campi = {txCodArt,   lbDesArt, cbSpec1, cbSpec2,
                                           txQuantita, txPrezzo, lbQESI,  lbQORD};
    for (int i = 0; i < 8; ++i) {
        riga->addWidget(capi[static_cast<size_t>(i)], 0, i);
        riga->addWidget(campi[static_cast<size_t>(i)], 1, i);
    }
    // The description takes the width left over by the other fields.
    riga->setColumnStretch(1, 1);
    // The report control sits on the entry strip; it draws nothing there.
    Preview.setObjectName(QStringLiteral("Preview"));

    cmdNuovo = tasto(p, QStringLiteral("cmdNuovo"));
    cmdCerca = tasto(p, QStringLiteral("cmdCerca"));
    cmdProponiOrdine = tasto(p, QStringLiteral("cmdProponiOrdine"));
    cmdCercaOrdineEsterno = tasto(p, QStringLiteral("cmdCercaOrdineEsterno"));
    cmdSalva = tasto(p, QStringLiteral("cmdSalva"));
    cmdRistampa = tasto(p, QStringLiteral("cmdRistampa"));
    cmdElimina = tasto(p, QStringLiteral("cmdElimina"));
    cmdNuovaRiga = tasto(p, QStringLiteral("cmdNuovaRiga"));
    cmdAssortimento = tasto(p, QStringLiteral("cmdAssortimento"));
    cmdEliminaRiga = tasto(p, QStringLiteral("cmdEliminaRiga"));
    cmdConfermaRiga = tasto(p, QStringLiteral("cmdConfermaRiga"));
    // Nothing to save, print or delete yet, and no row picked; the routines that load, change or
    // select enable these one by one.
    for (QPushButton* b : {cmdSalva, cmdRistampa, cmdElimina, cmdEliminaRiga, cmdConfermaRiga})
        b->setEnabled(false);
    // Stays hidden until impostaVarianti finds both variant levels in use.
    cmdAssortimento->hide();
    cmdAssortimento->setEnabled(false);

    auto* g = new QGridLayout(p);
    g->setContentsMargins(4, 4, 4, 4);
    auto* testa = new QHBoxLayout;
    testa->addWidget(Label3[1]);
    testa->addWidget(lbNumDoc);
    testa->addSpacing(8);
    testa->addWidget(Label3[2]);
    testa->addWidget(dpDatOrd);
    testa->addSpacing(8);
    testa->addWidget(Label3[0]);
    testa->addWidget(cbFornitore, 1);
    g->addLayout(testa, 0, 0);
    g->addWidget(LV, 1, 0);
    auto* totale = new QHBoxLayout;
    totale->addStretch();
    totale->addWidget(Label1);
    totale->addWidget(lbTotOrd);
    g->addLayout(totale, 2, 0);
    g->addWidget(picDati, 3, 0);
    auto* righe = new QHBoxLayout;
    for (QPushButton* b : {cmdNuovaRiga, cmdAssortimento, cmdEliminaRiga, cmdConfermaRiga})
        righe->addWidget(b);
    righe->addStretch();
    g->addLayout(righe, 4, 0);
    auto* documento = new QVBoxLayout;
    for (QPushButton* b :
         {cmdNuovo, cmdCerca, cmdProponiOrdine, cmdCercaOrdineEsterno, cmdSalva, cmdRistampa, cmdElimina})
        documento->addWidget(b);
    documento->addStretch();
    // The document buttons form a second column that spans the five rows of the first.
    g->addLayout(documento, 0, 1, 5, 1);
    g->setRowStretch(1, 1);
    g->setColumnStretch(0, 1);
    return p;
}

// Mirrors creaFornitori with its own controls. The differences are an editable description, no
// stock labels, and a hidden grid for the list of ordered articles.
QWidget* frmOrdini::creaClienti() {
    auto* p = picOrdCli = crea<QWidget>(this, QStringLiteral("picOrdCli"));
    for (int i : {3, 4, 5})
        Label3[static_cast<size_t>(i)] = etichetta(p, QStringLiteral("Label3_%1").arg(i));
    lbNumDocOrdCli = casellaNumero(p, QStringLiteral("lbNumDocOrdCli"));
    lbIdOrdCli = etichetta(p, QStringLiteral("lbIdOrdCli"));
    lbIdOrdCli->hide();
    dpDatOrdCli = casellaData(p, QStringLiteral("dpDatOrdCli"));
    comboParte(p, QStringLiteral("cbCliente"), QStringLiteral("cbCodCli"), cbCliente, cbCodCli);
    LVOrdCli = lista(p, QStringLiteral("LVOrdCli"), &righeLVOrdCli);
    Label5 = etichetta(p, QStringLiteral("Label5"));
    lbTotOrdCli = casellaTotale(p, QStringLiteral("lbTotOrdCli"));
    // Owned by the window and filled anew at each request by cmdListaImpegni_Click.
    impegni = new QStandardItemModel(this);
    iGridImpegni = lista(p, QStringLiteral("iGridImpegni"), impegni);
    // Not meant to be seen: it only gives the print window its columns and cells.
    iGridImpegni->hide();

    picDati2 = crea<QWidget>(p, QStringLiteral("picDati2"));
    picDati2->hide();
    txCodiceOrdCli = crea<QLineEdit>(picDati2, QStringLiteral("txCodiceOrdCli"));
    txCodiceOrdCli->setMaximumWidth(110);
    // A text box where the supplier strip has a label, so a customer's row can carry a description
    // typed by hand. Scheda keeps the two kinds in separate fields for this reason.
    txDescrizioneOrdCli = crea<QPlainTextEdit>(picDati2, QStringLiteral("txDescrizioneOrdCli"));
    txDescrizioneOrdCli->setMaximumHeight(52);
    cbSpec1Cli = crea<QComboBox>(picDati2, QStringLiteral("cbSpec1Cli"));
    cbSpec2Cli = crea<QComboBox>(picDati2, QStringLiteral("cbSpec2Cli"));
    txQuaOrdCli = crea<QLineEdit>(picDati2, QStringLiteral("txQuaOrdCli"));
    txPrezzoOrdCli = crea<QLineEdit>(picDati2, QStringLiteral("txPrezzoOrdCli"));
    caselleImporto({txQuaOrdCli, txPrezzoOrdCli});
    lbSpec1Cli = etichetta(picDati2, QStringLiteral("lbSpec1Cli"));
    lbSpec2Cli = etichetta(picDati2, QStringLiteral("lbSpec2Cli"));
    for (int i : {0, 1, 2, 3})
        Label4[static_cast<size_t>(i)] = etichetta(picDati2, QStringLiteral("Label4_%1").arg(i));
    auto* riga = new QGridLayout(picDati2);
    riga->setContentsMargins(0, 2, 0, 2);
    // Paired by position, as in the supplier strip, with six fields instead of eight.
    const std::array<QWidget*, 6> capi = {Label4[0], Label4[1], lbSpec1Cli, lbSpec2Cli, Label4[2], Label4[3]};
    const std::array<QWidget*, 6> campi = {txCodiceOrdCli, txDescrizioneOrdCli, cbSpec1Cli,
                                           cbSpec2Cli,     txQuaOrdCli,         txPrezzoOrdCli};
    for (int i = 0; i < 6; ++i) {
        riga->addWidget(capi[static_cast<size_t>(i)], 0, i, Qt::AlignTop);
        riga->addWidget(campi[static_cast<size_t>(i)], 1, i, Qt::AlignTop);
    }
    riga->setColumnStretch(1, 1);

    cmdNuovoOrdCli = tasto(p, QStringLiteral("cmdNuovoOrdCli"));
    cmdCercaOrdCli = tasto(p, QStringLiteral("cmdCercaOrdCli"));
    cmdSalvaOrdCli = tasto(p, QStringLiteral("cmdSalvaOrdCli"));
    cmdRistampaOrdCli = tasto(p, QStringLiteral("cmdRistampaOrdCli"));
    cmdEliminaOrdCli = tasto(p, QStringLiteral("cmdEliminaOrdCli"));
    cmdListaImpegni = tasto(p, QStringLiteral("cmdListaImpegni"));
    cmdNuovaRigaOrdCli = tasto(p, QStringLiteral("cmdNuovaRigaOrdCli"));
    cmdEliminaRigaOrdCli = tasto(p, QStringLiteral("cmdEliminaRigaOrdCli"));
    cmdConfermaRigaOrdCli = tasto(p, QStringLiteral("cmdConfermaRigaOrdCli"));
    for (QPushButton* b :
         {cmdSalvaOrdCli, cmdRistampaOrdCli, cmdEliminaOrdCli, cmdEliminaRigaOrdCli, cmdConfermaRigaOrdCli})
        b->setEnabled(false);

    auto* g = new QGridLayout(p);
    g->setContentsMargins(4, 4, 4, 4);
    auto* testa = new QHBoxLayout;
    testa->addWidget(Label3[3]);
    testa->addWidget(lbNumDocOrdCli);
    testa->addSpacing(8);
    testa->addWidget(Label3[5]);
    testa->addWidget(dpDatOrdCli);
    testa->addSpacing(8);
    testa->addWidget(Label3[4]);
    testa->addWidget(cbCliente, 1);
    g->addLayout(testa, 0, 0);
    g->addWidget(LVOrdCli, 1, 0);
    auto* totale = new QHBoxLayout;
    totale->addStretch();
    totale->addWidget(Label5);
    totale->addWidget(lbTotOrdCli);
    g->addLayout(totale, 2, 0);
    g->addWidget(picDati2, 3, 0);
    auto* righe = new QHBoxLayout;
    for (QPushButton* b : {cmdNuovaRigaOrdCli, cmdEliminaRigaOrdCli, cmdConfermaRigaOrdCli})
        righe->addWidget(b);
    righe->addStretch();
    g->addLayout(righe, 4, 0);
    auto* documento = new QVBoxLayout;
    for (QPushButton* b : {cmdNuovoOrdCli, cmdCercaOrdCli, cmdSalvaOrdCli, cmdRistampaOrdCli,
                           cmdEliminaOrdCli, cmdListaImpegni})
        documento->addWidget(b);
    documento->addStretch();
    g->addLayout(documento, 0, 1, 5, 1);
    g->setRowStretch(1, 1);
    g->setColumnStretch(0, 1);
    return p;
}

// Builds the minimum-stock panel: filters on top, the grid below and the save button at the foot.
// It has no Scheda, because its rows are edited in the grid itself.
QWidget* frmOrdini::creaScorte() {
    auto* p = picScorteMin = crea<QWidget>(this, QStringLiteral("picScorteMin"));
    for (int i = 0; i < 4; ++i)
        Label[static_cast<size_t>(i)] = etichetta(p, QStringLiteral("Label_%1").arg(i));
    cbCat1 = crea<QComboBox>(p, QStringLiteral("cbCat1"));
    cbCat2 = crea<QComboBox>(p, QStringLiteral("cbCat2"));
    txContDes = crea<QLineEdit>(p, QStringLiteral("txContDes"));
    cmdAggiornaListaScorte = tasto(p, QStringLiteral("cmdAggiornaListaScorte"));
    cmdSalvaScorte = tasto(p, QStringLiteral("cmdSalvaScorte"));
    // Enabled by the model's signal after a committed edit, and disabled again once every marked
    // row has been written.
    cmdSalvaScorte->setEnabled(false);
    cmdAssortimentoScorte = tasto(p, QStringLiteral("cmdAssortimentoScorte"));
    cmdAssortimentoScorte->hide();
    iGridScorte = crea<QTableView>(p, QStringLiteral("iGridScorte"));
    // The model is a member of the window, not a child of the view, and is refilled rather than
    // replaced at each update of the list.
    iGridScorte->setModel(&scorte);
    iGridScorte->verticalHeader()->hide();
    iGridScorte->setSelectionBehavior(QAbstractItemView::SelectItems);
    // Unlike the order lists, cells open for editing by double click, edit key or typing; which
    // column accepts it is the model's decision.
    iGridScorte->setEditTriggers(QAbstractItemView::DoubleClicked | QAbstractItemView::EditKeyPressed |
                                 QAbstractItemView::AnyKeyPressed);
    // Hidden in the view alone: the model still holds the columns, and the indexes of the ones
    // after them don't move.
    iGridScorte->setColumnHidden(2, true);
    iGridScorte->setColumnHidden(4, true);
    QFont f = Label[3]->font();
    f.setPointSize(9);
    Label[3]->setFont(f);
    Label[3]->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    auto* g = new QGridLayout(p);
    g->setContentsMargins(4, 4, 4, 4);
    g->addWidget(Label[0], 0, 0);
    g->addWidget(cbCat1, 1, 0);
    g->addWidget(Label[1], 0, 1);
    g->addWidget(cbCat2, 1, 1);
    g->addWidget(Label[2], 0, 2);
    g->addWidget(txContDes, 1, 2);
    g->addWidget(cmdAggiornaListaScorte, 1, 3);
    g->addWidget(Label[3], 2, 0, 1, 4);
    g->addWidget(iGridScorte, 3, 0, 1, 4);
    auto* piede = new QHBoxLayout;
    piede->addStretch();
    piede->addWidget(cmdAssortimentoScorte);
    piede->addWidget(cmdSalvaScorte);
    g->addLayout(piede, 4, 0, 1, 4);
    for (int c = 0; c < 3; ++c)
        g->setColumnStretch(c, 1);
    g->setRowStretch(3, 1);
    return p;
}

void frmOrdini::collegaEventi() {
    // Form_Load selects a tab before everything is ready; the flag drops that signal, and
    // Form_Load calls the handler itself at its end.
    connect(TabStrip, &QTabBar::currentChanged, this, [this] {
        if (m_caricata) TabStrip_Click();
    });
    // Supplier tab.
    connect(cmdNuovo, &QPushButton::clicked, this, &frmOrdini::cmdNuovo_Click);
    connect(cmdCerca, &QPushButton::clicked, this, &frmOrdini::cmdCerca_Click);
    connect(cmdSalva, &QPushButton::clicked, this, &frmOrdini::cmdSalva_Click);
    connect(cmdElimina, &QPushButton::clicked, this, &frmOrdini::cmdElimina_Click);
    connect(cmdProponiOrdine, &QPushButton::clicked, this, &frmOrdini::cmdProponiOrdine_Click);
    connect(cmdCercaOrdineEsterno, &QPushButton::clicked, this, &frmOrdini::cmdCercaOrdineEsterno_Click);
    connect(cmdRistampa, &QPushButton::clicked, this, &frmOrdini::cmdRistampa_Click);
    connect(cmdNuovaRiga, &QPushButton::clicked, this, &frmOrdini::cmdNuovaRiga_Click);
    connect(cmdConfermaRiga, &QPushButton::clicked, this, &frmOrdini::cmdConfermaRiga_Click);
    connect(cmdEliminaRiga, &QPushButton::clicked, this, &frmOrdini::cmdEliminaRiga_Click);
    connect(cmdAssortimento, &QPushButton::clicked, this, &frmOrdini::cmdAssortimento_Click);
    // clicked comes from the mouse, so rows selected by code do not open the entry strip.
    connect(LV, &QTableView::clicked, this, [this](const QModelIndex& i) { LV_ItemClick(i.row()); });
    // Setting the date while an order is loaded or cleared emits the same signal as the operator's
    // change; the flag tells them apart.
    connect(dpDatOrd, &QDateEdit::dateChanged, this, [this] {
        if (!m_caricando) modificato(scheda(TipoOrdine::Fornitore), true);
    });
    // Two callbacks serve the pair of boxes: a search for the typed name, skipped when the
    // connection did not open, and the notice of a chosen party, which marks the order as changed.
    collegaAnagrafiche(
        *cbFornitore, *cbCodFor,
        [this] {
            if (m_aperta) CercaFornitoreCombo(ConnOrdini, *cbFornitore, *cbCodFor);
        },
        [this] { sceltaParte(scheda(TipoOrdine::Fornitore)); });
    // Any change of text enables the confirm key, even one made by code. That is why nuovaRiga and
    // mostraRiga disable it after they have filled the fields.
    auto abilitaConferma = [this] { cmdConfermaRiga->setEnabled(true); };
    connect(txCodArt, &QLineEdit::textChanged, this, abilitaConferma);
    connect(txQuantita, &QLineEdit::textChanged, this, abilitaConferma);
    connect(txPrezzo, &QLineEdit::textChanged, this, abilitaConferma);
    // Leaving the code box looks the article up. The double click has no signal in a line edit, so
    // it comes through the event filter.
    onFieldExit(txCodArt, [this] { txCodArt_LostFocus(); });
    txCodArt->installEventFilter(this);
    for (QComboBox* c : {cbSpec1, cbSpec2})
        connect(c, &QComboBox::activated, this, [this] {
            cmdConfermaRiga->setEnabled(true);
            QString codice = txCodArt->text();
            etichetteGiacenza(codiceVariante(*cbSpec1), codiceVariante(*cbSpec2),
                              UdmVendita(ConnOrdini, codice));
        });

    // Customer tab.
    connect(cmdNuovoOrdCli, &QPushButton::clicked, this, &frmOrdini::cmdNuovoOrdCli_Click);
    connect(cmdCercaOrdCli, &QPushButton::clicked, this, &frmOrdini::cmdCercaOrdCli_Click);
    connect(cmdSalvaOrdCli, &QPushButton::clicked, this, &frmOrdini::cmdSalvaOrdCli_Click);
    connect(cmdEliminaOrdCli, &QPushButton::clicked, this, &frmOrdini::cmdEliminaOrdCli_Click);
    connect(cmdRistampaOrdCli, &QPushButton::clicked, this, &frmOrdini::cmdRistampaOrdCli_Click);
    connect(cmdListaImpegni, &QPushButton::clicked, this, &frmOrdini::cmdListaImpegni_Click);
    connect(cmdNuovaRigaOrdCli, &QPushButton::clicked, this, &frmOrdini::cmdNuovaRigaOrdCli_Click);
    connect(cmdConfermaRigaOrdCli, &QPushButton::clicked, this, &frmOrdini::cmdConfermaRigaOrdCli_Click);
    connect(cmdEliminaRigaOrdCli, &QPushButton::clicked, this, &frmOrdini::cmdEliminaRigaOrdCli_Click);
    connect(LVOrdCli, &QTableView::clicked, this,
            [this](const QModelIndex& i) { LVOrdCli_ItemClick(i.row()); });
    // Same guard as on the supplier tab: only a date changed by hand counts as a modification.
    connect(dpDatOrdCli, &QDateEdit::dateChanged, this, [this] {
        if (!m_caricando) modificato(scheda(TipoOrdine::Cliente), true);
    });
    collegaAnagrafiche(
        *cbCliente, *cbCodCli,
        [this] {
            if (m_aperta) CercaClienteCombo(ConnOrdini, *cbCliente, *cbCodCli);
        },
        [this] { sceltaParte(scheda(TipoOrdine::Cliente)); });
    // The customer strip has no stock labels, so here a chosen variant needs nothing beyond the
    // confirm key.
    auto abilitaConfermaCli = [this] { cmdConfermaRigaOrdCli->setEnabled(true); };
    connect(txCodiceOrdCli, &QLineEdit::textChanged, this, abilitaConfermaCli);
    connect(txDescrizioneOrdCli, &QPlainTextEdit::textChanged, this, abilitaConfermaCli);
    connect(txQuaOrdCli, &QLineEdit::textChanged, this, abilitaConfermaCli);
    connect(txPrezzoOrdCli, &QLineEdit::textChanged, this, abilitaConfermaCli);
    for (QComboBox* c : {cbSpec1Cli, cbSpec2Cli})
        connect(c, &QComboBox::activated, this, abilitaConfermaCli);
    onFieldExit(txCodiceOrdCli, [this] { txCodiceOrdCli_LostFocus(); });
    txCodiceOrdCli->installEventFilter(this);
    // The two lists are watched for their resizing, which eventFilter turns into new column
    // widths.
    LV->installEventFilter(this);
    LVOrdCli->installEventFilter(this);

    // Minimum stocks.
    connect(cmdAggiornaListaScorte, &QPushButton::clicked, this, &frmOrdini::cmdAggiornaListaScorte_Click);
    connect(cmdSalvaScorte, &QPushButton::clicked, this, &frmOrdini::cmdSalvaScorte_Click);
    // A minimum stock edited in the grid leaves the order tabs untouched: the signal enables this
    // panel's own save button.
    connect(&scorte, &ordini::ModelloScorte::scortaModificata, this,
            [this] { cmdSalvaScorte->setEnabled(true); });
}

// Handles two cases: the resizing of the order lists, which then goes on to the normal handling,
// and the double click on a code box, which is consumed.
bool frmOrdini::eventFilter(QObject* watched, QEvent* event) {
    // Each list keeps its columns' proportions as it grows or shrinks.
    if (event->type() == QEvent::Resize && m_caricata && (watched == LV || watched == LVOrdCli))
        CaricaColonneListView(kFinestra, *static_cast<QTableView*>(watched));
    if (event->type() == QEvent::MouseButtonDblClick) {
        if (watched == txCodArt) {
            txCodArt_DblClick();
            // Returning true stops the event here: the line edit does not go on to select the word
            // under the pointer.
            return true;
        }
        if (watched == txCodiceOrdCli) {
            txCodiceOrdCli_DblClick();
            return true;
        }
    }
    return QWidget::eventFilter(watched, event);
}

// ---------------------------------------------------------------- loading

void frmOrdini::Form_Load() {
    // Opens the connection first, as the later steps depend on m_aperta. Without it the window
    // still gets captions, widths and style, but no list is filled and no new order is prepared.
    m_aperta = db::ApriConnessione(ConnOrdini, gConnectionString);
    if (!m_aperta)
        for (QWidget* w : findChildren<QWidget*>())
            w->setEnabled(false);
    // Captions first and columns next: impostaVarianti shows or hides columns and gives them their
    // widths before these are saved below.
    impostaDidascalie();
    impostaVarianti();
    // The geometry of reference is the lists at their designed widths,
    // whatever size a pane not yet shown has.
    for (QTableView* v : {LV, LVOrdCli}) {
        // Adds the frame to the visible columns. With both variant levels in use these are 106,
        // 180, 66, 66, 86 and 113, or 617 pixels plus the frame.
        int larghezza = 2 * v->frameWidth();
        for (int c = 0; c < 8; ++c)
            larghezza += v->isColumnHidden(c) ? 0 : v->horizontalHeader()->sectionSize(c);
        v->resize(larghezza, v->height());
        // Saves the widths at the size just given; the resize handlers later load them to fit the
        // list's actual size.
        SalvaColonneListView(kFinestra, *v);
    }
    cmdListaImpegni->setEnabled(m_aperta);
    if (m_aperta) {
        try {
            // The suppliers and customers are read when the operator first
            // opens their list.
            AnagraficheAlBisogno(ConnOrdini, *cbFornitore, *cbCodFor, QStringLiteral("F"));
            AnagraficheAlBisogno(ConnOrdini, *cbCliente, *cbCodCli, QStringLiteral("C"));
            // Each category box comes with the table it is read from and the prefix of that
            // table's columns.
            for (auto [c, t, pr] :
                 {std::tuple{cbCat1, "CATMER1", "CM1_"}, std::tuple{cbCat2, "CATMER2", "CM2_"}}) {
                RiempiCombo(ConnOrdini, *c, QString::fromLatin1(t), QString::fromLatin1(pr));
                // The "all" entry must be at index 0: cmdAggiornaListaScorte_Click filters by a
                // category only when the index is greater than 0.
                c->insertItem(0, QStringLiteral(" ") + Traduci(QStringLiteral("- tutto -")));
                c->setCurrentIndex(0);
            }
        } catch (const RuntimeError& e) {
            MostraErrore(e, QStringLiteral("frmOrdini.Form_Load"));
        }
    }
    // Opens on the customer orders. The signal this emits is ignored, because m_caricata is still
    // false.
    TabStrip->setCurrentIndex(2);
    SetTabHeaderColor(gColWindow);
    // The tab colours are indexed from 1, one for each of the three tabs.
    for (size_t i = 1; i <= 3; ++i)
        gColoriTab[i] = gColWindow;
    SetTabBackColor(gColTextOnWindow);
    SubclassTabStrip(*TabStrip);
    ImpostaStileForm(*this);
    // A new order asks the database for its proposed number, so both tabs are prepared only with
    // an open connection. The save buttons are still disabled, so no question about unsaved
    // changes comes up.
    if (m_aperta) {
        cmdNuovo_Click();
        cmdNuovoOrdCli_Click();
    }
    gMessaggioInCorso.clear();
    // From here the tab, resize and list handlers do their work; the call below shows the panel of
    // the tab selected earlier.
    m_caricata = true;
    TabStrip_Click();
}

// Sets the captions in one place, through the translation. The names of the variant levels and
// categories come from the store's settings and are translated as well.
void frmOrdini::impostaDidascalie() {
    // The literals hold accented letters, so they are read as UTF-8 before they are looked up.
    auto t = [](const char* s) { return Traduci(QString::fromUtf8(s)); };
    TabStrip->setTabText(0, t("ordini fornitori"));
    TabStrip->setTabText(1, t("scorte minime"));
    TabStrip->setTabText(2, t("ordini clienti"));
    Label3[1]->setText(t("numero"));
    Label3[2]->setText(t("data ordine"));
    Label3[0]->setText(t("fornitore"));
    Label4[11]->setText(t("codice"));
    Label4[10]->setText(t("descrizione"));
    Label4[7]->setText(t("quantità"));
    Label4[6]->setText(t("costo unit."));
    Label2[0]->setText(t("q.esist."));
    Label2[1]->setText(t("q.ordin."));
    Label1->setText(t("totale ordine (imponibile)"));
    cmdNuovo->setText(t("nuovo ordine"));
    cmdCerca->setText(t("cerca ordine"));
    cmdProponiOrdine->setText(t("proponi ordine"));
    cmdCercaOrdineEsterno->setText(t("importa ordine"));
    cmdSalva->setText(t("salva ordine"));
    cmdRistampa->setText(t("stampa ordine"));
    cmdElimina->setText(t("elimina ordine"));
    cmdNuovaRiga->setText(t("nuova riga"));
    cmdAssortimento->setText(t("assortimento"));
    cmdEliminaRiga->setText(t("elimina riga"));
    cmdConfermaRiga->setText(t("conferma riga"));
    Label3[3]->setText(t("numero"));
    Label3[5]->setText(t("data ordine"));
    Label3[4]->setText(t("cliente"));
    Label4[0]->setText(t("codice"));
    Label4[1]->setText(t("descrizione"));
    Label4[2]->setText(t("quantità"));
    Label4[3]->setText(t("prezzo unit."));
    Label5->setText(t("totale ordine"));
    cmdNuovoOrdCli->setText(t("nuovo ordine"));
    cmdCercaOrdCli->setText(t("cerca ordine"));
    cmdSalvaOrdCli->setText(t("salva ordine"));
    cmdRistampaOrdCli->setText(t("stampa ordine"));
    cmdEliminaOrdCli->setText(t("elimina ordine"));
    cmdListaImpegni->setText(t("lista impegni"));
    cmdNuovaRigaOrdCli->setText(t("nuova riga"));
    cmdEliminaRigaOrdCli->setText(t("elimina riga"));
    cmdConfermaRigaOrdCli->setText(t("conferma riga"));
    Label[0]->setText(Traduci(gNomeCatMer1));
    Label[1]->setText(Traduci(gNomeCatMer2));
    Label[2]->setText(t("contenuto descrizione"));
    Label[3]->setText(t("le quantità sono espresse nell'unità di misura di acquisto"));
    cmdAggiornaListaScorte->setText(t("aggiorna lista"));
    cmdAssortimentoScorte->setText(t("assortimento"));
    cmdSalvaScorte->setText(t("salva scorte"));
    // The eight headings follow the model's columns. The last two are the variant codes, which
    // impostaVarianti hides; the price heading depends on whether the order buys or sells.
    for (auto* m : {&righeLV, &righeLVOrdCli})
        m->impostaIntestazioni({t("codice"), t("descrizione"), Traduci(gNomeSpec1), Traduci(gNomeSpec2),
                                t("quantità"), m == &righeLV ? t("costo unit.") : t("prezzo unit."),
                                t("codspec1"), t("codspec2")});
    lbSpec1->setText(Traduci(gNomeSpec1));
    lbSpec2->setText(Traduci(gNomeSpec2));
    lbSpec1Cli->setText(Traduci(gNomeSpec1));
    lbSpec2Cli->setText(Traduci(gNomeSpec2));
}

// Adapts both lists and both strips to the variant levels in use: a level counts as used when its
// name is not blank.
void frmOrdini::impostaVarianti() {
    static const int larghezze[] = {1599, 2704, 1000, 1000, 1299, 1700};
    const bool uno = !gNomeSpec1.trimmed().isEmpty();
    const bool due = !gNomeSpec2.trimmed().isEmpty();
    for (QTableView* v : {LV, LVOrdCli}) {
        QHeaderView* h = v->horizontalHeader();
        // Lifts the style's lower limit, which could otherwise make a narrow column wider than
        // asked and spoil the proportions.
        h->setMinimumSectionSize(0);
        for (int c = 0; c < 6; ++c) {
            // Shown again before being sized, so that a second run starts from the full set of
            // columns.
            v->setColumnHidden(c, false);
            // Whole division gives the pixels: 1599 becomes 106, 2704 becomes 180.
            h->resizeSection(c, larghezze[c] / 15);
        }
        v->setColumnHidden(6, true);
        v->setColumnHidden(7, true);
        // A variant level not in use gives its width to the description.
        for (auto [inUso, c] : {std::pair{uno, 2}, std::pair{due, 3}})
            if (!inUso) {
                // Must come before the hiding, since a hidden section reports a width of 0. With
                // the second level unused the description grows from 180 to 246 and the list's
                // total stays the same.
                h->resizeSection(1, h->sectionSize(1) + h->sectionSize(c));
                v->setColumnHidden(c, true);
            }
    }
    for (QWidget* w : {static_cast<QWidget*>(cbSpec1), static_cast<QWidget*>(lbSpec1),
                       static_cast<QWidget*>(cbSpec1Cli), static_cast<QWidget*>(lbSpec1Cli)})
        w->setVisible(uno);
    for (QWidget* w : {static_cast<QWidget*>(cbSpec2), static_cast<QWidget*>(lbSpec2),
                       static_cast<QWidget*>(cbSpec2Cli), static_cast<QWidget*>(lbSpec2Cli)})
        w->setVisible(due);
    // The assortment is offered only where articles have both variant levels.
    cmdAssortimento->setVisible(uno && due);
    cmdAssortimento->setEnabled(uno && due);
}

// Finds the panel by the tab's key, not its position. A key other than the first two falls to the
// customer panel.
void frmOrdini::TabStrip_Click() {
    const QString chiave = TabStrip->tabData(TabStrip->currentIndex()).toString();
    auto* pile = findChild<QStackedWidget*>(QStringLiteral("pile"));
    QWidget* pannello = chiave == QLatin1String("ordinifornitori") ? picOrdini
                        : chiave == QLatin1String("scorteminime")  ? picScorteMin
                                                                   : picOrdCli;
    if (pile) pile->setCurrentWidget(pannello);
}

void frmOrdini::resizeEvent(QResizeEvent* event) {
    QWidget::resizeEvent(event);
    // Runs after the base class has handled the event, and does nothing until loading is complete.
    dopoRidimensionamento();
}

// Refits the order lists' columns, sets the stock grid's font to a fixed 10 points and shows the
// current tab's panel again.
void frmOrdini::dopoRidimensionamento() {
    if (!m_caricata) return;
    CaricaColonneListView(kFinestra, *LV);
    CaricaColonneListView(kFinestra, *LVOrdCli);
    QFont f = iGridScorte->font();
    f.setPointSize(10);
    iGridScorte->setFont(f);
    TabStrip_Click();
}

// ---------------------------------------------------------------- the two order tabs

frmOrdini::Scheda frmOrdini::scheda(TipoOrdine tipo) const {
    // The values are matched by position, so their order must follow the fields of Scheda. Exactly
    // one of the two description controls is null for each kind: the supplier tab has the label,
    // the customer tab the text box. The const_cast lets a const method hand out a model the
    // callers may change.
    if (tipo == TipoOrdine::Fornitore)
        return {tipo,
                lbID,
                lbNumDoc,
                dpDatOrd,
                cbFornitore,
                cbCodFor,
                LV,
                const_cast<ordini::ModelloRigheOrdine*>(&righeLV),
                lbTotOrd,
                picDati,
                cmdSalva,
                cmdElimina,
                cmdRistampa,
                txCodArt,
                lbDesArt,
                nullptr,
                cbSpec1,
                cbSpec2,
                txQuantita,
                txPrezzo,
                cmdConfermaRiga,
                cmdEliminaRiga};
    // The customer tab's set, in the same order; here the label is the null one.
    return {tipo,
            lbIdOrdCli,
            lbNumDocOrdCli,
            dpDatOrdCli,
            cbCliente,
            cbCodCli,
            LVOrdCli,
            const_cast<ordini::ModelloRigheOrdine*>(&righeLVOrdCli),
            lbTotOrdCli,
            picDati2,
            cmdSalvaOrdCli,
            cmdEliminaOrdCli,
            cmdRistampaOrdCli,
            txCodiceOrdCli,
            nullptr,
            txDescrizioneOrdCli,
            cbSpec1Cli,
            cbSpec2Cli,
            txQuaOrdCli,
            txPrezzoOrdCli,
            cmdConfermaRigaOrdCli,
            cmdEliminaRigaOrdCli};
}

// Takes what the tab shows at this moment, unconfirmed entries in the strip excluded. The party
// comes from the hidden key box and not from the typed name.
ordini::Ordine frmOrdini::ordineDi(const Scheda& s) const {
    ordini::Ordine o;
    o.tipo = s.tipo;
    o.id = s.lbId->text();
    o.data = s.data->date();
    o.chiaveParte = chiaveScelta(*s.chiavi);
    o.righe = s.righe->righe();
    o.totaleMostrato = s.totale->text();
    return o;
}

// The order on a tab changed by the operator: its save button and the
// work-in-progress text.
void frmOrdini::modificato(const Scheda& s, bool tradotto) {
    // Callers test this button to know whether there is something to lose, so each change the
    // operator makes has to pass here.
    s.salva->setEnabled(true);
    const QString testo =
        QString::fromUtf8(s.tipo == TipoOrdine::Fornitore ? kInCorsoFornitore : kInCorsoCliente);
    // The text is kept translated or as it stands, as the caller asks: row changes ask for the
    // translation only on the supplier tab, date and party changes on both.
    gMessaggioInCorso = tradotto ? Traduci(testo) : testo;
}

// Ignores selections made while an order is being loaded, and a name that matches no key.
void frmOrdini::sceltaParte(const Scheda& s) {
    if (m_caricando || s.chiavi->currentIndex() < 0) return;
    modificato(s, true);
}

// Brings a tab back to an empty order. Changes are pending when the save button is enabled; then
// the operator is asked, and the answer 7 leaves the tab as it was.
void frmOrdini::nuovoOrdine(const Scheda& s) {
    if (s.salva->isEnabled() && avviso(Traduci(QString::fromUtf8(kNonSalvate)), 260) == 7) return;
    // Covers the settings up to the reset below, as date and party would otherwise mark the empty
    // order as changed.
    m_caricando = true;
    s.strip->hide();
    s.data->setDate(Clock::today());
    // A proposal only: the number shown after saving is the one salvaOrdine returns.
    s.lbNum->setText(QString::number(ordini::numeroProposto(ConnOrdini, s.tipo)));
    scegliAnagrafica(*s.nomi, *s.chiavi, -1);
    s.nomi->setEditText(QString());
    s.righe->imposta({});
    // Without an id the next save is that of a new order, not of the one shown before.
    s.lbId->clear();
    s.totale->setText(ordini::totaleRighe({}));
    // 0 means that no row is being edited; rows count from 1 in this variable, which only the
    // supplier tab uses.
    if (s.tipo == TipoOrdine::Fornitore) RigaInModifica = 0;
    m_caricando = false;
    s.elimina->setEnabled(false);
    // Leaves the tab clean: a fresh order can be started over without a question.
    s.salva->setEnabled(false);
    s.stampa->setEnabled(false);
    // While the window is loading nothing is visible yet, and the focus is left alone.
    if (s.nomi->isVisible()) s.nomi->setFocus();
    gMessaggioInCorso.clear();
}

// Reads the whole order before touching a control, so an error or an order that is gone leaves the
// tab showing what it had.
void frmOrdini::caricaOrdine(const Scheda& s, int64_t id) {
    std::optional<ordini::OrdineCaricato> o;
    try {
        o = ordini::caricaOrdine(ConnOrdini, s.tipo, id);
    } catch (const RuntimeError& e) {
        MostraErrore(e, QStringLiteral("frmOrdini.LoadOrdine"));
        return;
    }
    // No value is not an error: the order is no longer in the archive, and the operator is told
    // so.
    if (!o) {
        avviso(Traduci(ordini::kOrdineEliminato));
        return;
    }
    // Date and party are set by code here; their handlers must not take this for a change by the
    // operator.
    m_caricando = true;
    s.data->setDate(o->data);
    // The letter is the kind of party to search, F for suppliers and C for customers, the same
    // used when the lists were prepared. The stored name is the fallback for a party no longer
    // found.
    scegliParte(ConnOrdini, *s.nomi, *s.chiavi,
                s.tipo == TipoOrdine::Fornitore ? QStringLiteral("F") : QStringLiteral("C"), o->chiaveParte,
                o->nomeParte);
    s.lbId->setText(QString::number(o->id));
    s.lbNum->setText(QString::number(o->numero));
    s.righe->imposta(o->righe);
    s.lista->clearSelection();
    // Worked out again from the rows now in the model, not taken from the stored header.
    s.totale->setText(ordini::totaleRighe(s.righe->righe()));
    if (s.tipo == TipoOrdine::Fornitore) RigaInModifica = 0;
    m_caricando = false;
    // A stored order can be printed and deleted, and has nothing to save until it is changed.
    s.stampa->setEnabled(true);
    s.elimina->setEnabled(true);
    s.salva->setEnabled(false);
    gMessaggioInCorso.clear();
}

// Hands a copy of the tab to the storing function and shows its outcome. A refusal leaves
// everything in place to be corrected, with the save button still enabled.
void frmOrdini::salvaOrdine(const Scheda& s) {
    const ordini::Ordine o = ordineDi(s);
    MostraOccupato();
    const ordini::RisultatoOrdine r = ordini::salvaOrdine(ConnOrdini, o);
    NascondiOccupato();
    if (r.esito != EsitoOrdine::Fatto) {
        avviso(r.messaggio);
        // A refusal that asks for a row goes through the tab's own new-row button, so the strip is
        // prepared as if it had been clicked; otherwise a missing party gets the focus.
        if (r.apriRiga)
            (s.tipo == TipoOrdine::Fornitore ? cmdNuovaRiga : cmdNuovaRigaOrdCli)->click();
        else if (o.chiaveParte.isEmpty())
            s.nomi->setFocus();
        return;
    }
    // The id must be in its label before the print below, which reads it to find the header. It
    // also makes the next save concern this same order.
    s.lbId->setText(QString::number(r.id));
    s.lbNum->setText(QString::number(r.numero));
    // Asked only now that the order is stored.
    if (s.tipo == TipoOrdine::Cliente && avviso(Traduci(QStringLiteral("Stampa ordine?")), 4) == 6)
        stampa(s.tipo);
    // Anything left in the strip is not part of the stored order.
    s.strip->hide();
    s.elimina->setEnabled(true);
    s.salva->setEnabled(false);
    s.stampa->setEnabled(true);
    gMessaggioInCorso.clear();
}

// Goes on only with the answer 6, so having no message object deletes nothing. The id is the one
// in the hidden label.
void frmOrdini::eliminaOrdine(const Scheda& s) {
    if (avviso(Traduci(QString::fromUtf8(kElimina)), 260) != 6) return;
    const ordini::RisultatoOrdine r =
        ordini::eliminaOrdine(ConnOrdini, s.tipo, s.lbId->text().trimmed().toLongLong());
    if (r.esito != EsitoOrdine::Fatto) avviso(r.messaggio);
}

// Empties the strip for a new row and shows it.
void frmOrdini::nuovaRiga(const Scheda& s) {
    s.strip->show();
    s.codice->clear();
    // One of the two description controls is null, depending on the tab, so each is tested.
    if (s.desCaption) s.desCaption->clear();
    if (s.desTesto) s.desTesto->clear();
    s.quantita->clear();
    s.prezzo->clear();
    s.spec1->setCurrentIndex(-1);
    s.spec2->setCurrentIndex(-1);
    // With no row selected, confermaRiga appends instead of replacing.
    s.lista->clearSelection();
    // Placed after the fields are cleared, because clearing a filled box enables the confirm key
    // through its signal.
    s.confermaRiga->setEnabled(false);
    s.eliminaRiga->setEnabled(false);
    // The focus is taken only when the box is on screen, so a click sent by code to a panel not
    // shown does not pull it away.
    if (s.codice->isVisible()) s.codice->setFocus();
}

// Collects the strip as typed, quantity and price still as text. The fulfilled mark is not filled
// from the controls.
ordini::RigaOrdine frmOrdini::rigaImmessa(const Scheda& s) const {
    ordini::RigaOrdine r;
    r.codice = s.codice->text();
    // Relies on Scheda giving one description control or the other, never neither.
    r.descrizione = s.desCaption ? s.desCaption->text() : s.desTesto->toPlainText();
    r.desSpec1 = descrizioneVariante(*s.spec1);
    r.desSpec2 = descrizioneVariante(*s.spec2);
    r.quantita = s.quantita->text();
    r.importo = s.prezzo->text();
    r.spec1 = codiceVariante(*s.spec1);
    r.spec2 = codiceVariante(*s.spec2);
    return r;
}

// A list row back in the entry controls, the article looked up again for its
// variants; the row's own texts win over the archive's.
void frmOrdini::mostraRiga(const Scheda& s, int riga, const ordini::RigaOrdine& r) {
    // Selecting the row is what later makes confermaRiga replace it.
    scegliRiga(*s.lista, riga);
    s.codice->setText(r.codice);
    // Must run before the texts are set: the look-up fills description, price and quantity from
    // the archive and rebuilds the variant lists, from which the row's variants are then selected.
    cercaArticolo(s.tipo == TipoOrdine::Cliente);
    if (s.desCaption) s.desCaption->setText(r.descrizione);
    if (s.desTesto) s.desTesto->setPlainText(r.descrizione);
    SelezionaCombo(*s.spec1, r.spec1);
    SelezionaCombo(*s.spec2, r.spec2);
    s.quantita->setText(r.quantita);
    s.prezzo->setText(r.importo);
    s.strip->show();
    // Disabled last, as the texts just set have enabled it: there is nothing to confirm until the
    // operator changes something.
    s.confermaRiga->setEnabled(false);
    s.eliminaRiga->setEnabled(true);
}

// The list's selection decides: none appends, one replaces that row. The total is then recomputed
// from the model, and the order counts as changed.
void frmOrdini::confermaRiga(const Scheda& s, const ordini::RigaOrdine& r) {
    const int scelta = rigaScelta(*s.lista);
    if (scelta < 0)
        s.righe->aggiungi(r);
    else
        s.righe->sostituisci(scelta, r);
    s.totale->setText(ordini::totaleRighe(s.righe->righe()));
    s.strip->hide();
    modificato(s, s.tipo == TipoOrdine::Fornitore);
}

// Removes the selected row, if there is one. The index is taken before the removal, which changes
// the model's rows.
void frmOrdini::eliminaRiga(const Scheda& s) {
    const int scelta = rigaScelta(*s.lista);
    if (scelta < 0) return;
    s.righe->rimuovi(scelta);
    s.totale->setText(ordini::totaleRighe(s.righe->righe()));
    modificato(s, s.tipo == TipoOrdine::Fornitore);
}

// ---------------------------------------------------------------- supplier orders

void frmOrdini::cmdNuovo_Click() {
    nuovoOrdine(scheda(TipoOrdine::Fornitore));
}

// An empty tag means the search window gave no order, and the tab stays as it is.
void frmOrdini::cmdCerca_Click() {
    const QString tag = ordini::finestreOrdini().cercaOrdini(this);
    if (!tag.trimmed().isEmpty()) LoadOrdine(tag.trimmed().toLongLong());
}

void frmOrdini::LoadOrdine(int64_t id) {
    caricaOrdine(scheda(TipoOrdine::Fornitore), id);
}

void frmOrdini::cmdSalva_Click() {
    salvaOrdine(scheda(TipoOrdine::Fornitore));
}

void frmOrdini::cmdElimina_Click() {
    eliminaOrdine(scheda(TipoOrdine::Fornitore));
}

// Lets the operator set the criteria and puts the proposed rows in place of the list's. An empty
// tag means the dialog was not confirmed: then the rows stay and only the total is refreshed.
void frmOrdini::cmdProponiOrdine_Click() {
    frmPropostaOrdine d(ConnOrdini, this);
    // The hook receives the same dialog object, so what it sets there is read below just as after
    // a modal run.
    if (mostraProposta())
        mostraProposta()(d);
    else
        d.exec();
    if (d.Tag.isEmpty()) {
        CalcolaTotaleOrdine();
        return;
    }
    try {
        const std::vector<ordini::RigaOrdine> righe = ordini::proponiOrdine(ConnOrdini, d.parametri());
        righeLV.imposta(righe);
        // An empty proposal does not by itself make the order one to be saved.
        if (!righe.empty()) {
            cmdSalva->setEnabled(true);
            gMessaggioInCorso = Traduci(QString::fromUtf8(kInCorsoFornitore));
        }
    } catch (const RuntimeError& e) {
        MostraErrore(e, QStringLiteral("frmOrdini.cmdProponiOrdine_Click"));
    }
    CalcolaTotaleOrdine();
}

// Starts an empty order and fills it from an external archive.
void frmOrdini::cmdCercaOrdineEsterno_Click() {
    if (cmdSalva->isEnabled() && avviso(Traduci(QString::fromUtf8(kNonSalvate)), 260) == 7) return;
    // The question was asked just above; with the button disabled, cmdNuovo_Click does not ask it
    // again.
    cmdSalva->setEnabled(false);
    cmdNuovo_Click();
    const ordini::SceltaOrdineEsterno s = ordini::finestreOrdini().cercaOrdiniEsterni(this);
    // The chosen archive is held by `s`, which lives until the order has been read from it. Both
    // the tag and the archive are needed.
    if (!s.tag.trimmed().isEmpty() && s.archivio)
        LoadOrdineEsterno(*s.archivio, static_cast<int64_t>(LeggiNumero(s.tag)));
}

// `conn` is the external archive and ConnOrdini the program's own; the reader gets both, and its
// warnings are shown as they arise.
void frmOrdini::LoadOrdineEsterno(db::Connection& conn, int64_t id) {
    std::optional<ordini::OrdineEsterno> o;
    try {
        o = ordini::leggiOrdineEsterno(conn, ConnOrdini, id, [](const QString& a) { avviso(a); });
    } catch (const RuntimeError& e) {
        MostraErrore(e, QStringLiteral("frmOrdini.LoadOrdineEsterno"));
    }
    // Reached both after an error, already shown, and when there was nothing to read.
    if (!o) return;
    m_caricando = true;
    dpDatOrd->setDate(o->data);
    // The external id means nothing in this archive; left empty, it makes the order a new one.
    lbID->clear();
    m_caricando = false;
    // The supplier box searches the archive's name as if it were typed.
    cbFornitore->setEditText(o->nomeFornitore);
    CercaFornitoreCombo(ConnOrdini, *cbFornitore, *cbCodFor);
    // The heading may have been read without the rows; then the list stays empty as cmdNuovo_Click
    // left it, and printing is not enabled.
    if (o->righeLette) {
        righeLV.imposta(o->righe);
        LV->clearSelection();
        CalcolaTotaleOrdine();
        cmdRistampa->setEnabled(true);
    }
    cmdSalva->setEnabled(true);
    gMessaggioInCorso.clear();
}

// Every change of the rows outside the shared routines needs this call, as the label doesn't
// follow the model by itself.
void frmOrdini::CalcolaTotaleOrdine() {
    lbTotOrd->setText(ordini::totaleRighe(righeLV.righe()));
}

void frmOrdini::cmdRistampa_Click() {
    stampa(TipoOrdine::Fornitore);
}

// Chooses between the distributor's form and the general report. An order without rows is refused
// with a message before either is tried.
void frmOrdini::stampa(TipoOrdine tipo) {
    const bool forn = tipo == TipoOrdine::Fornitore;
    const ordini::ModelloRigheOrdine& m = forn ? righeLV : righeLVOrdCli;
    if (m.rowCount() == 0) {
        avviso(Traduci(QStringLiteral("Impossibile stampare un ordine senza righe")));
        return;
    }
    // Only a chosen supplier counts: with nothing selected an empty key is passed, which does not
    // end as the form requires.
    if (forn && ordini::moduloLogista(cbCodFor->currentIndex() >= 0 ? cbCodFor->currentText() : QString())) {
        QPrinter printer(QPrinter::HighResolution);
        // The hook runs before painting, when the printer can still be set up. The layout is
        // computed from the list's rows alone, so the form needs no stored order.
        if (stampanteModulo()) stampanteModulo()(printer);
        ordini::stampaLogista(printer, ordini::layoutLogista(m.righe()),
                              gDataPath + QStringLiteral("u88_new.gif"));
        return;
    }
    RigaStampa = 1;
    // The id comes from the hidden label. For an order not saved yet it is empty, and the report's
    // head then has the store's fields only.
    ordini::stampaOrdine(ConnOrdini, Preview, tipo, forn ? lbID->text() : lbIdOrdCli->text(), m.righe(),
                         forn ? lbTotOrd->text() : lbTotOrdCli->text());
}

// ---------------------------------------------------------------- row entry

void frmOrdini::etichetteGiacenza(const QString& s1, const QString& s2, const QString& udm) {
    // Asks for the stock and the quantity on order of the article in the supplier strip, for the
    // given variants, and shows both in the given unit of measure.
    const QString codice = txCodArt->text();
    lbQESI->setText(FormatoQuantita(ConnOrdini, GiacenzaArticolo(ConnOrdini, codice, s1, s2, false), udm));
    lbQORD->setText(FormatoQuantita(ConnOrdini, OrdinatoArticolo(ConnOrdini, codice, s1, s2, 0), udm));
}

// Looks up the article typed in a strip and fills the rest of it. The search receives the code,
// variants and quantity as variables, and what they hold afterwards decides the strip's contents.
void frmOrdini::cercaArticolo(bool cliente) {
    QLineEdit* box = cliente ? txCodiceOrdCli : txCodArt;
    QComboBox* s1 = cliente ? cbSpec1Cli : cbSpec1;
    QComboBox* s2 = cliente ? cbSpec2Cli : cbSpec2;
    QString codice = box->text().trimmed();
    // Leaving an empty box is no search: the other fields keep what they have.
    if (codice.isEmpty()) return;
    box->setText(codice);
    db::Recordset rs;
    QString spec1, spec2;
    // The quantity proposed unless the search sets another.
    double quantita = 1;
    bool silenzioso = false;
    bool trovato = false;
    try {
        trovato = CercaArticolo(ConnOrdini, rs, codice, spec1, spec2, quantita, gAssociaBarcode, silenzioso);
    } catch (const RuntimeError& e) {
        MostraErrore(e, QStringLiteral("frmOrdini.cercaArticolo"));
    }
    // Nothing found and a failed search end alike: the fields of the strip are emptied, so the
    // previous article's texts cannot be confirmed under another code.
    if (!trovato) {
        box->clear();
        if (cliente)
            txDescrizioneOrdCli->clear();
        else
            lbDesArt->clear();
        (cliente ? txQuaOrdCli : txQuantita)->clear();
        (cliente ? txPrezzoOrdCli : txPrezzo)->clear();
        s1->clear();
        s2->clear();
        return;
    }
    // Taken out of the recordset before it is closed below, as the variant lists and stock labels
    // still need them.
    const QString articolo = rs.text(QStringLiteral("AR_CODICE"));
    const QString udmAcquisto = rs.text(QStringLiteral("AR_UDM_ACQ"));
    // The archive's code replaces what was typed, so the row is stored under the article's own
    // code.
    box->setText(articolo);
    if (cliente) {
        txDescrizioneOrdCli->setPlainText(rs.text(QStringLiteral("AR_DESCRIZIONE")));
        // A customer's row proposes the article's price, a supplier's row its cost.
        txPrezzoOrdCli->setText(Format(rs.currency(QStringLiteral("AR_PREZZO")), gFormatoValuta));
        txQuaOrdCli->setText(CStr(quantita));
    } else {
        lbDesArt->setText(rs.text(QStringLiteral("AR_DESCRIZIONE")));
        txPrezzo->setText(Format(rs.currency(QStringLiteral("AR_COSTO")), gFormatoValuta));
        txQuantita->setText(CStr(quantita));
    }
    rs.close();
    riempiVarianti(ConnOrdini, *s1, 1, articolo);
    riempiVarianti(ConnOrdini, *s2, 2, articolo);
    // Selected only when the search itself gave a variant; otherwise the combo stays without a
    // choice. The lists must be filled first.
    if (!spec1.isEmpty()) SelezionaCombo(*s1, spec1);
    if (!spec2.isEmpty()) SelezionaCombo(*s2, spec2);
    if (cliente) return;
    etichetteGiacenza(spec1, spec2, udmAcquisto);
    // The first variant level without a choice takes the focus, its list open.
    QComboBox* prossimo = nullptr;
    // The second level is considered only when the first is visible and already chosen. isVisible
    // is also false while the strip is hidden, so no list opens then.
    if (cbSpec1->isVisible() && cbSpec1->currentIndex() < 0)
        prossimo = cbSpec1;
    else if (cbSpec1->isVisible() && cbSpec2->isVisible() && cbSpec2->currentIndex() < 0)
        prossimo = cbSpec2;
    if (prossimo) {
        prossimo->setFocus();
        // An article without variants at this level gets the focus but no empty list.
        if (prossimo->count() > 0) prossimo->showPopup();
    }
}

void frmOrdini::txCodArt_LostFocus() {
    cercaArticolo(false);
}

// An empty code means the selector was left without a choice. Text set by code does not count as
// leaving the field, so the look-up is called directly.
void frmOrdini::txCodArt_DblClick() {
    const QString codice = scegliArticolo(ConnOrdini, this);
    if (codice.isEmpty()) return;
    txCodArt->setText(codice);
    cercaArticolo(false);
}

void frmOrdini::cmdNuovaRiga_Click() {
    nuovaRiga(scheda(TipoOrdine::Fornitore));
}

// The row is read from the strip before confermaRiga hides it; the key is then disabled until the
// next change.
void frmOrdini::cmdConfermaRiga_Click() {
    const Scheda s = scheda(TipoOrdine::Fornitore);
    confermaRiga(s, rigaImmessa(s));
    cmdConfermaRiga->setEnabled(false);
}

void frmOrdini::cmdEliminaRiga_Click() {
    eliminaRiga(scheda(TipoOrdine::Fornitore));
}

// Opens a clicked row for editing, except a fulfilled one, which is refused.
void frmOrdini::LV_ItemClick(int riga) {
    if (riga < 0 || riga >= righeLV.rowCount()) return;
    const ordini::RigaOrdine r = righeLV.riga(riga);
    if (r.evasa) {
        avviso(Traduci(QStringLiteral("Riga evasa, impossibile modificare")));
        // Goes back to the row being edited, if it still exists: with RigaInModifica at 3 the list
        // selects index 2. Otherwise a new row is begun. Without this the refused row would stay
        // selected and confirming would overwrite it.
        if (RigaInModifica > 0 && RigaInModifica <= righeLV.rowCount()) {
            scegliRiga(*LV, RigaInModifica - 1);
        } else {
            LV->clearSelection();
            cmdNuovaRiga_Click();
        }
        return;
    }
    RigaInModifica = riga + 1;
    mostraRiga(scheda(TipoOrdine::Fornitore), riga, r);
    QString codice = txCodArt->text();
    // Replaces the stock labels the look-up filled, now for the variants of this row and in the
    // unit UdmVendita returns.
    etichetteGiacenza(r.spec1, r.spec2, UdmVendita(ConnOrdini, codice));
}

// Edits the order's rows through the grid of variants and brings the result back into the list
// without losing the fulfilled marks.
void frmOrdini::cmdAssortimento_Click() {
    RichiestaAssortimento richiesta;
    // Keeps only the RigaDocumento part of each row: the fulfilled mark stays behind, hence the
    // matching below.
    std::vector<RigaDocumento> documento(righeLV.righe().begin(), righeLV.righe().end());
    // With an article in the open strip the grid starts on it, already showing the quantities the
    // order has for it.
    if (picDati->isVisible() && !txCodArt->text().trimmed().isEmpty()) {
        richiesta.articolo = txCodArt->text().trimmed().toUpper();
        richiesta.quantita = celleAssortimento(documento, richiesta.articolo);
    }
    const RispostaAssortimento risposta = ordini::finestreOrdini().assortimento(ConnOrdini, richiesta);
    if (risposta.confermato) {
        // The rows the grid kept are the list's rows in their order: their
        // fulfilled marks go with them.
        const std::vector<RigaDocumento> dopo = applicaAssortimento(documento, risposta);
        std::vector<ordini::RigaOrdine> righe;
        size_t j = 0;
        // Walks both lists once. From A, B, C to A, C, D: A matches, B is passed over as removed,
        // C matches, and D is left for the loop below. This relies on kept rows standing first and
        // in the same order.
        for (const ordini::RigaOrdine& r : righeLV.righe()) {
            if (j < dopo.size() && dopo[j].codice == r.codice && dopo[j].spec1 == r.spec1 &&
                dopo[j].spec2 == r.spec2 && dopo[j].quantita == r.quantita && dopo[j].importo == r.importo) {
                righe.push_back(r);
                ++j;
            }
        }
        // What matched no old row is new: only the RigaDocumento part is filled, the rest keeps
        // its defaults.
        for (; j < dopo.size(); ++j) {
            ordini::RigaOrdine n;
            static_cast<RigaDocumento&>(n) = dopo[j];
            righe.push_back(n);
        }
        righeLV.imposta(righe);
    }
    CalcolaTotaleOrdine();
    cmdSalva->setEnabled(true);
    cmdNuovaRiga_Click();
}

// ---------------------------------------------------------------- customer orders

void frmOrdini::cmdNuovoOrdCli_Click() {
    nuovoOrdine(scheda(TipoOrdine::Cliente));
}

// The customer search has its own window; its tag works as on the supplier tab, empty for no
// choice.
void frmOrdini::cmdCercaOrdCli_Click() {
    const QString tag = ordini::finestreOrdini().cercaOrdiniClienti(this);
    if (!tag.trimmed().isEmpty()) LoadOrdineCli(tag.trimmed().toLongLong());
}

void frmOrdini::LoadOrdineCli(int64_t id) {
    caricaOrdine(scheda(TipoOrdine::Cliente), id);
}

void frmOrdini::cmdSalvaOrdCli_Click() {
    salvaOrdine(scheda(TipoOrdine::Cliente));
}

void frmOrdini::cmdEliminaOrdCli_Click() {
    eliminaOrdine(scheda(TipoOrdine::Cliente));
}

void frmOrdini::cmdRistampaOrdCli_Click() {
    stampa(TipoOrdine::Cliente);
}

// Fills the hidden grid with the ordered articles and opens its print window.
void frmOrdini::cmdListaImpegni_Click() {
    MostraOccupato();
    // Clearing drops the headings as well as the rows, so they are set again before the new ones
    // arrive.
    impegni->clear();
    try {
        const ordini::ListaImpegni l = ordini::leggiListaImpegni(ConnOrdini);
        impegni->setHorizontalHeaderLabels(l.intestazioni);
        for (const QStringList& riga : l.righe) {
            QList<QStandardItem*> celle;
            // The model takes ownership of the items with appendRow.
            for (const QString& c : riga)
                celle << new QStandardItem(c);
            impegni->appendRow(celle);
        }
        iGridImpegni->resizeColumnsToContents();
    } catch (const RuntimeError& e) {
        MostraErrore(e, QStringLiteral("frmOrdini.cmdListaImpegni_Click"));
    }
    // Outside the try, so the busy sign goes away after an error too.
    NascondiOccupato();
    // Built after the model is filled and used for this one call; it reads the cells straight from
    // the grid.
    GrigliaImpegni griglia(*iGridImpegni);
    frmPrintIGrid::ShowPrint(griglia,
                             Traduci(QStringLiteral("Articoli in ordine al")) + QLatin1Char(' ') +
                                 Clock::today().toString(QStringLiteral("dd/MM/yyyy")),
                             true);
}

// The customer tab's counterpart of CalcolaTotaleOrdine.
void frmOrdini::CalcolaTotaleOrdineCli() {
    lbTotOrdCli->setText(ordini::totaleRighe(righeLVOrdCli.righe()));
}

void frmOrdini::txCodiceOrdCli_LostFocus() {
    cercaArticolo(true);
}

// As on the supplier tab, a chosen code is looked up at once instead of waiting for the box to be
// left.
void frmOrdini::txCodiceOrdCli_DblClick() {
    const QString codice = scegliArticolo(ConnOrdini, this);
    if (!codice.isEmpty()) {
        txCodiceOrdCli->setText(codice);
        cercaArticolo(true);
    }
}

void frmOrdini::cmdNuovaRigaOrdCli_Click() {
    nuovaRiga(scheda(TipoOrdine::Cliente));
}

// Scheda gives the strip to read and the list to change, so both steps concern the customer tab.
void frmOrdini::cmdConfermaRigaOrdCli_Click() {
    const Scheda s = scheda(TipoOrdine::Cliente);
    confermaRiga(s, rigaImmessa(s));
    cmdConfermaRigaOrdCli->setEnabled(false);
}

void frmOrdini::cmdEliminaRigaOrdCli_Click() {
    eliminaRiga(scheda(TipoOrdine::Cliente));
}

// Opens a clicked row for editing. No edited row is remembered on this tab, so refusing a
// fulfilled one goes straight to a new row.
void frmOrdini::LVOrdCli_ItemClick(int riga) {
    if (riga < 0 || riga >= righeLVOrdCli.rowCount()) return;
    const ordini::RigaOrdine r = righeLVOrdCli.riga(riga);
    // What a sale took of the order stays as it was sold.
    if (r.evasa) {
        avviso(Traduci(QStringLiteral("Riga evasa, impossibile modificare")));
        LVOrdCli->clearSelection();
        cmdNuovaRigaOrdCli_Click();
        return;
    }
    mostraRiga(scheda(TipoOrdine::Cliente), riga, r);
}

// ---------------------------------------------------------------- minimum stocks

void frmOrdini::cmdAggiornaListaScorte_Click() {
    ordini::FiltroScorte f;
    // Index 0 is the "all" entry and -1 no choice: in both cases the filter stays empty, which
    // means any category.
    if (cbCat1->currentIndex() > 0) f.cat1 = CodiceCombo(*cbCat1, false).toString();
    if (cbCat2->currentIndex() > 0) f.cat2 = CodiceCombo(*cbCat2, false).toString();
    f.descrizione = txContDes->text();
    try {
        // A screenful at once; the rest when the grid is scrolled down.
        ordini::PaginaScorte prima = ordini::primaPaginaScorte(ConnOrdini, f, ordini::kPrimaSchermataScorte);
        std::function<std::vector<ordini::RigaScorta>()> resto;
        // Without a continuation code the list is complete, and the model gets an empty function.
        if (!prima.dopo.isEmpty())
            resto = [this, f, dopo = prima.dopo] {
                // It runs later, outside the try around this code, so it has to catch its own
                // errors; an empty result adds no rows.
                try {
                    return ordini::leggiScorte(ConnOrdini, f, dopo);
                } catch (const RuntimeError& e) {
                    MostraErrore(e, QStringLiteral(" in Banconova2.frmOrdini.cmdAggiornaListaScorte_Click"));
                    return std::vector<ordini::RigaScorta>();
                }
            };
        scorte.imposta(std::move(prima.righe), std::move(resto));
        // Fits the columns to the rows read so far.
        iGridScorte->resizeColumnsToContents();
    } catch (const RuntimeError& e) {
        MostraErrore(e, QStringLiteral(" in Banconova2.frmOrdini.cmdAggiornaListaScorte_Click"));
    }
}

// Writes the marked rows of the grid. They are changed in the model's own vector, without its
// knowing.
void frmOrdini::cmdSalvaScorte_Click() {
    const QString errore = ordini::salvaScorte(ConnOrdini, scorte.righe());
    // Before the error is examined: the rows written ahead of a failure have lost their mark, and
    // the grid must show it.
    scorte.aggiornaMarche();
    if (!errore.isEmpty()) {
        avviso(errore);
        // The save button stays enabled, so the rows still marked can be tried again.
        return;
    }
    cmdSalvaScorte->setEnabled(false);
}

} // namespace bn
