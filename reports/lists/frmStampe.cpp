/*
 * Builds and runs a reports window with four tabs: price list, barcode labels, customers and
 * suppliers, and stock reports. The constructor creates the controls, then Form_Load opens the
 * shared connection m_conn and raises m_caricata, before which tab, resize and filter events are
 * ignored. The price list loads just the article codes and reads figures by page as the view or a
 * print asks for them. Label rows pass through an entry panel that looks up a code, settles
 * variants and barcode and confirms the row, or arrive ready made from an arrival or a transfer.
 * Print and search windows are reached through finestreListe().
 */
#include "reports/lists/frmStampe.h"

#include "base/Clock.h"
#include "base/RuntimeError.h"
#include "base/VbFormat.h"
#include "components/avvisora/clsMSGs.h"
#include "core/ComboHelpers.h"
#include "core/CommonHelpers.h"
#include "core/FileLookup.h"
#include "core/FormStyle.h"
#include "core/ProgramState.h"
#include "core/StoreRecord.h"
#include "core/Translation.h"
#include "core/services/CercaArticolo.h"
#include "db/DbAccess.h"
#include "db/Recordset.h"
#include "reports/lists/EsportaXlsx.h"
#include "reports/lists/GrigliaReport.h"
#include "reports/lists/ListaEtichette.h"
#include "reports/lists/ReportListe.h"
#include "reports/lists/StampaEtichette.h"
#include "reports/lists/frmChooseBarcodeToPrint.h"
#include "reports/lists/frmSelezionaBarcode.h"
#include "core/services/CostiGiacenze.h"
#include "shell/frmPrintIGrid.h"
#include "widgets/ModelloTesti.h"
#include "shell/PrintSources.h"
#include "shell/frmOccupato.h"
#include "shell/frmPrintLV.h"
#include "widgets/ControlliFinestra.h"
#include "widgets/FieldExit.h"
#include "widgets/ScreenFit.h"
#include "widgets/WindowHelpers.h"
#include "widgets/stMultiButton.h"

#include <QFontMetrics>
#include <QScopeGuard>
#include <QCheckBox>
#include <QComboBox>
#include <QDateEdit>
#include <QEvent>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QTabBar>
#include <QTreeView>
#include <QTreeWidget>
#include <QVBoxLayout>

#include <optional>

namespace bn {

namespace {

// Key under which the column helpers save and restore the widths of this window's lists; the
// saving and the restoring must use the same text to find each other.
const QString kFinestra = QStringLiteral("frmStampe");

// The new widget belongs to its parent, which deletes it, so callers keep plain pointers and never
// delete them.
template <typename T>
T* crea(QWidget* parent, const QString& nome) {
    T* w = new T(parent);
    w->setObjectName(nome);
    return w;
}

// The caption is decoded as UTF-8 and then goes through Traduci, so callers pass the untranslated
// text and must not translate it beforehand.
stMultiButton* tasto(QWidget* parent, const QString& nome, const char* testo) {
    auto* b = crea<stMultiButton>(parent, nome);
    b->setCaption(Traduci(QString::fromUtf8(testo)));
    b->setMinimumHeight(30);
    return b;
}

// The button has no size of its own: beside a stretching neighbour the
// layout would squeeze it to nothing, so it keeps its caption's width.
void largoQuantoIlTesto(std::initializer_list<stMultiButton*> tasti) {
    for (stMultiButton* b : tasti)
        b->setMinimumWidth(QFontMetrics(b->font()).horizontalAdvance(b->Caption()) + 16);
}

// Shows the text exactly as given; unlike tasto it does not translate, so a caller that wants a
// translation passes the result of Traduci.
QLabel* etichetta(QWidget* parent, const QString& nome, const QString& testo) {
    auto* l = crea<QLabel>(parent, nome);
    l->setText(testo);
    return l;
}

// One column of a list: its heading, its designed width in twips, and whether its content is
// aligned right. Widths become pixels at 15 twips each, so 1440 gives 96 pixels and 0 gives a
// column that holds data without showing it.
struct Colonna {
    QString testo;
    int twips;
    bool destra;
};

// The same over a model of the window's own rows, for a list of a million.
QTreeView* vista(QWidget* parent, const QString& nome, const std::vector<Colonna>& colonne) {
    auto* l = crea<QTreeView>(parent, nome);
    // The view is the model's parent, so the model lives as long as the view and needs no delete
    // of its own.
    auto* m = new ModelloTesti(l);
    QStringList titoli;
    QList<bool> destra;
    for (const Colonna& c : colonne) {
        titoli << c.testo;
        destra << c.destra;
    }
    // The columns go into the model before the view receives it, because the header has no
    // sections to resize until its model has columns; the resizeSection calls below depend on this
    // order.
    m->setColonne(titoli, destra);
    l->setModel(m);
    l->setRootIsDecorated(false);
    // With uniform heights the view measures one row and takes it for the rest. Without it Qt
    // would ask for the height of row after row, and so for their texts, which here are read from
    // the database on demand.
    l->setUniformRowHeights(true);
    l->setAllColumnsShowFocus(true);
    l->setSelectionBehavior(QAbstractItemView::SelectRows);
    l->setEditTriggers(QAbstractItemView::NoEditTriggers);
    l->header()->setStretchLastSection(false);
    l->header()->setMinimumSectionSize(0);
    int larghezza = 0;
    for (int c = 0; c < static_cast<int>(colonne.size()); ++c) {
        l->header()->resizeSection(c, colonne[static_cast<size_t>(c)].twips / 15);
        larghezza += colonne[static_cast<size_t>(c)].twips / 15;
    }
    l->resize(larghezza, l->height());
    return l;
}

QTreeWidget* lista(QWidget* parent, const QString& nome, const std::vector<Colonna>& colonne) {
    auto* l = crea<QTreeWidget>(parent, nome);
    l->setRootIsDecorated(false);
    l->setUniformRowHeights(true);
    l->setAllColumnsShowFocus(true);
    l->setSelectionBehavior(QAbstractItemView::SelectRows);
    l->header()->setStretchLastSection(false);
    l->header()->setMinimumSectionSize(0);
    // The column count comes first, so that the header has the sections that the loop then names,
    // aligns and resizes.
    l->setColumnCount(static_cast<int>(colonne.size()));
    int larghezza = 0;
    for (int c = 0; c < static_cast<int>(colonne.size()); ++c) {
        const Colonna& col = colonne[static_cast<size_t>(c)];
        l->headerItem()->setText(c, col.testo);
        l->headerItem()->setTextAlignment(c, (col.destra ? Qt::AlignRight : Qt::AlignLeft) | Qt::AlignVCenter);
        l->header()->resizeSection(c, col.twips / 15);
        larghezza += col.twips / 15;
    }
    // The designed width, which the load records as the columns' reference:
    // recorded at the size of a list not yet laid out, the columns grew
    // several times wider than the list, and the print with them.
    l->resize(larghezza, l->height());
    return l;
}

// Short form used where combo texts are cut by position, since the cut pieces carry padding
// blanks.
QString trim(const QString& t) { return t.trimmed(); }

// Chooses the first variant whose code (the item's last five characters)
// is the one given; without one the choice stays as it was.
void selezionaSpec(QComboBox& combo, const QString& codice) {
    // Compares the trimmed tail with codice as it stands, so codice itself must come without
    // padding. The items have the layout that txCodArt_LostFocus gives them, with the code at the
    // very end.
    for (int k = 0; k < combo.count(); ++k) {
        if (trim(combo.itemText(k).right(5)) == codice) {
            combo.setCurrentIndex(k);
            return;
        }
    }
}

} // namespace

// Holds the windows this page opens as replaceable functions, built once on the first call and
// returned by reference, so a change made by one caller is seen by the others. Just the two print
// functions get a default here. The search and printer setup functions stay unset and are tested
// before use, while stampaLista and stampaGriglia are called without a test and must therefore
// remain callable.
FinestreListe& finestreListe() {
    static FinestreListe f = [] {
        FinestreListe d;
        d.stampaLista = [](PrintableList& l, const QString& t) { frmPrintLV::ShowPrint(l, t); };
        d.stampaGriglia = [](PrintableGrid& g, const QString& t) { frmPrintIGrid::ShowPrint(g, t, false); };
        return d;
    }();
    return f;
}

// Creates the widgets first and loads them afterwards: Form_Load sets texts and fills combos
// through pointers that the four crea methods assign, so it cannot run earlier. The designed size
// in twips is divided by 15, giving 784 by 534 pixels.
frmStampe::frmStampe(QWidget* parent) : QWidget(parent) {
    setObjectName(kFinestra);
    setWindowTitle(Traduci(QStringLiteral("Stampe")));
    resize(11760 / 15, 8010 / 15);
    auto* principale = new QVBoxLayout(this);
    principale->setContentsMargins(4, 4, 4, 4);
    principale->setSpacing(0);
    TabStrip1 = crea<QTabBar>(this, QStringLiteral("TabStrip1"));
    TabStrip1->setExpanding(false);
    TabStrip1->setDrawBase(false);
    // Each tab carries a fixed key as its data and starts without text. TabStrip1_Click chooses
    // the page by that key, so translated captions, set later by Form_Load, play no part in the
    // choice.
    for (const char* k : {"listini", "barcode", "clienti", "magazzino"})
        TabStrip1->setTabData(TabStrip1->addTab(QString()), QString::fromLatin1(k));
    principale->addWidget(TabStrip1);
    auto* corpo = new QWidget(this);
    auto* pile = new QVBoxLayout(corpo);
    pile->setContentsMargins(0, 0, 0, 0);
    principale->addWidget(corpo, 1);
    picListini = crea<QWidget>(corpo, QStringLiteral("picListini"));
    picBarcode = crea<QWidget>(corpo, QStringLiteral("picBarcode"));
    picCLi = crea<QWidget>(corpo, QStringLiteral("picCLi"));
    picMagazzino = crea<QWidget>(corpo, QStringLiteral("picMagazzino"));
    // The four pages share one vertical layout and take turns: hidden widgets use no room in a
    // layout, so the one page left visible fills the body.
    for (QWidget* p : {picListini, picBarcode, picCLi, picMagazzino}) {
        pile->addWidget(p);
        p->hide();
    }
    picListini->show();
    creaListini();
    creaBarcode();
    creaClienti();
    creaMagazzino();
    for (QTreeView* l : {static_cast<QTreeView*>(LV), static_cast<QTreeView*>(LVCli), LVLis})
        l->installEventFilter(this);
    // Changes of tab during construction are ignored through m_caricata; Form_Load calls
    // TabStrip1_Click itself once the controls are filled.
    connect(TabStrip1, &QTabBar::currentChanged, this, [this] {
        if (m_caricata)
            TabStrip1_Click();
    });
    Form_Load();
    letBoxesShrink(*this);
}

// The lists are children of the window and are deleted by the QWidget base, after this class's own
// members are gone. The price list's model calls back into those members for its cells, so it has
// to be emptied here while they still exist.
frmStampe::~frmStampe() {
    // The list's rows go before the list: closing, it asks for them again.
    if (LVLis)
        modelloListino()->svuota();
    if (TabStrip1)
        UnsubclassTabStrip(*TabStrip1);
    if (m_conn.isOpen())
        m_conn.close();
}

// ---------------------------------------------------------------- controls

void frmStampe::creaListini() {
    // The columns of LVLis are matched by position in the cell function that ListaArticoli
    // installs: 0 code, 1 description, 2 cost, 3 average cost, 4 price. Moving a column here means
    // changing the switch there.
    auto* l = new QVBoxLayout(picListini);
    Frame1 = crea<QGroupBox>(picListini, QStringLiteral("Frame1"));
    Frame1->setTitle(Traduci(QStringLiteral("caratteristiche degli articoli stampati nel listino")));
    auto* g = new QGridLayout(Frame1);
    lbCategoria1 = etichetta(Frame1, QStringLiteral("lbCategoria1"), Traduci(gNomeCatMer1));
    lbCategoria2 = etichetta(Frame1, QStringLiteral("lbCategoria2"), Traduci(gNomeCatMer2));
    cbCat1 = crea<QComboBox>(Frame1, QStringLiteral("cbCat1"));
    cbCat2 = crea<QComboBox>(Frame1, QStringLiteral("cbCat2"));
    g->addWidget(lbCategoria1, 0, 0);
    g->addWidget(lbCategoria2, 0, 1);
    g->addWidget(cbCat1, 1, 0);
    g->addWidget(cbCat2, 1, 1);
    cmdAggiornaListino = tasto(picListini, QStringLiteral("cmdAggiornaListino"), "aggiorna lista");
    cmdAvviaStampaListini = tasto(picListini, QStringLiteral("cmdAvviaStampaListini"), "avvia stampa");
    auto* riga = new QHBoxLayout;
    riga->addWidget(Frame1, 1);
    auto* tasti = new QVBoxLayout;
    tasti->addWidget(cmdAggiornaListino);
    tasti->addWidget(cmdAvviaStampaListini);
    riga->addLayout(tasti);
    largoQuantoIlTesto({cmdAggiornaListino, cmdAvviaStampaListini});
    LVLis = vista(picListini, QStringLiteral("LVLis"),
                  {{QStringLiteral("codice"), 1440, false},
                   {QStringLiteral("descrizione"), 5265, false},
                   {QStringLiteral("costo"), 1440, true},
                   {QStringLiteral("costo med."), 1440, true},
                   {QStringLiteral("prezzo"), 1440, true}});
    // The description takes the room the figures leave, so the price shows
    // whole on a small screen, with a scroll bar beside the rows too.
    colonneElastiche(*LVLis, {1});
    l->addWidget(LVLis, 1);
    l->addLayout(riga);
    connect(cmdAggiornaListino, &stMultiButton::Click, this, &frmStampe::ListaArticoli);
    connect(cmdAvviaStampaListini, &stMultiButton::Click, this, &frmStampe::cmdAvviaStampaListini_Click);
    // Qt emits activated when the user picks an entry, not when code sets the index, so Form_Load
    // can preselect the first entry without starting a read of the list.
    for (QComboBox* c : {cbCat1, cbCat2})
        connect(c, &QComboBox::activated, this, [this] {
            if (isVisible() && m_caricata)
                ListaArticoli();
        });
    // A QLabel has no click signal, so the release of the mouse on this label is caught in
    // eventFilter, where it reloads the list.
    lbCategoria1->installEventFilter(this);
}

void frmStampe::creaBarcode() {
    auto* l = new QVBoxLayout(picBarcode);
    // The nine columns have a fixed order shared by aggiungiRigaEtichetta, scriviRiga,
    // LV_ItemClick and righeEtichette, which address them by number. The last three have zero
    // width: they keep the two variant codes and the barcode with the row, so that it can be
    // edited again or printed without another lookup.
    LV = lista(picBarcode, QStringLiteral("LV"),
               {{QStringLiteral("codice"), 1440, false},
                {QStringLiteral("descrizione"), 3500, false},
                {QStringLiteral("spec1"), 1440, false},
                {QStringLiteral("spec2"), 1440, false},
                {QStringLiteral("quantità"), 1440, true},
                {QStringLiteral("prezzo"), 1440, true},
                {QStringLiteral("CodSpec1"), 0, false},
                {QStringLiteral("CodSpec2"), 0, false},
                {QStringLiteral("Barcode"), 0, false}});
    picDati = crea<QWidget>(picBarcode, QStringLiteral("picDati"));
    auto* g = new QGridLayout(picDati);
    g->setContentsMargins(0, 0, 0, 0);
    Label1[0] = etichetta(picDati, QStringLiteral("Label1_0"), QString());
    Label1[1] = etichetta(picDati, QStringLiteral("Label1_1"), QString());
    Label1[3] = etichetta(picDati, QStringLiteral("Label1_3"), QString());
    Label1[4] = etichetta(picDati, QStringLiteral("Label1_4"), QString());
    lbSpec1 = etichetta(picDati, QStringLiteral("lbSpec1"), QString());
    lbSpec2 = etichetta(picDati, QStringLiteral("lbSpec2"), QString());
    txCodArt = crea<QLineEdit>(picDati, QStringLiteral("txCodArt"));
    lbDesArt = etichetta(picDati, QStringLiteral("lbDesArt"), QString());
    lbDesArt->setFrameShape(QFrame::Box);
    lbDesArt->setAutoFillBackground(true);
    cbSpec1 = crea<QComboBox>(picDati, QStringLiteral("cbSpec1"));
    cbSpec2 = crea<QComboBox>(picDati, QStringLiteral("cbSpec2"));
    txQuantita = crea<QLineEdit>(picDati, QStringLiteral("txQuantità"));
    txPrezzo = crea<QLineEdit>(picDati, QStringLiteral("txPrezzo"));
    lbBarcode = etichetta(picDati, QStringLiteral("lbBarcode"), QString());
    lbBarcode->hide();
    g->addWidget(Label1[0], 0, 0);
    g->addWidget(Label1[1], 0, 1);
    g->addWidget(lbSpec1, 0, 2);
    g->addWidget(lbSpec2, 0, 3);
    g->addWidget(Label1[3], 0, 4);
    g->addWidget(Label1[4], 0, 5);
    g->addWidget(txCodArt, 1, 0);
    g->addWidget(lbDesArt, 1, 1);
    g->addWidget(cbSpec1, 1, 2);
    g->addWidget(cbSpec2, 1, 3);
    g->addWidget(txQuantita, 1, 4);
    g->addWidget(txPrezzo, 1, 5);
    g->setColumnStretch(1, 3);
    for (int c : {0, 2, 3, 4, 5})
        g->setColumnStretch(c, 1);
    // The entry panel stays hidden until a row is added or an existing one is clicked, and
    // cmdConfermaRiga_Click hides it again.
    picDati->hide();

    cmdAggiungiRiga = tasto(picBarcode, QStringLiteral("cmdAggiungiRiga"), "aggiungi riga");
    cmdEliminaRiga = tasto(picBarcode, QStringLiteral("cmdEliminaRiga"), "elimina riga");
    cmdConfermaRiga = tasto(picBarcode, QStringLiteral("cmdConfermaRiga"), "conferma riga");
    cmdEliminaRiga->setEnabled(false);
    cmdConfermaRiga->setEnabled(false);
    cmdDaArrivo = tasto(picBarcode, QStringLiteral("cmdDaArrivo"), "lista da arrivo merce");
    cmdListaDaTrasferimento = tasto(picBarcode, QStringLiteral("cmdListaDaTrasferimento"), "lista da trasferimento");
    cmdCategoria = tasto(picBarcode, QStringLiteral("cmdCategoria"), "lista da ricerca");
    cmdStampaEtichette = tasto(picBarcode, QStringLiteral("cmdStampaEtichette"),
                               "avvia visualizzazione e stampa su stampante standard");
    ckNoPrezzo = crea<QCheckBox>(picBarcode, QStringLiteral("ckNoPrezzo"));
    ckNoPrezzo->setText(Traduci(QStringLiteral("non stampare prezzo")));
    cmdImpostaESCPOS = tasto(picBarcode, QStringLiteral("cmdImpostaESCPOS"), "imposta stamp. etich.");
    cmdStampaESCPOS = tasto(picBarcode, QStringLiteral("cmdStampaESCPOS"), "stampa su stamp.etich");

    auto* righe = new QHBoxLayout;
    for (stMultiButton* b : {cmdAggiungiRiga, cmdEliminaRiga, cmdConfermaRiga})
        righe->addWidget(b);
    auto* liste = new QHBoxLayout;
    for (stMultiButton* b : {cmdDaArrivo, cmdListaDaTrasferimento, cmdCategoria})
        liste->addWidget(b);
    auto* stampa = new QGridLayout;
    stampa->addWidget(cmdStampaEtichette, 0, 0, 1, 2);
    stampa->addWidget(ckNoPrezzo, 0, 2);
    auto* Shape = crea<QGroupBox>(picBarcode, QStringLiteral("Shape"));
    auto* sh = new QHBoxLayout(Shape);
    sh->addWidget(cmdImpostaESCPOS);
    sh->addWidget(cmdStampaESCPOS);
    stampa->addWidget(Shape, 1, 0, 1, 3);
    l->addWidget(LV, 1);
    l->addWidget(picDati);
    l->addLayout(righe);
    l->addLayout(liste);
    l->addLayout(stampa);

    connect(cmdAggiungiRiga, &stMultiButton::Click, this, &frmStampe::cmdAggiungiRiga_Click);
    connect(cmdEliminaRiga, &stMultiButton::Click, this, &frmStampe::cmdEliminaRiga_Click);
    connect(cmdConfermaRiga, &stMultiButton::Click, this, &frmStampe::cmdConfermaRiga_Click);
    connect(cmdStampaEtichette, &stMultiButton::Click, this, [this] { StampaEtichettePagina(*this); });
    connect(cmdStampaESCPOS, &stMultiButton::Click, this, &frmStampe::cmdStampaESCPOS_Click);
    connect(cmdImpostaESCPOS, &stMultiButton::Click, this, &frmStampe::cmdImpostaESCPOS_Click);
    connect(cmdDaArrivo, &stMultiButton::Click, this, &frmStampe::cmdDaArrivo_Click);
    connect(cmdCategoria, &stMultiButton::Click, this, &frmStampe::cmdCategoria_Click);
    connect(cmdListaDaTrasferimento, &stMultiButton::Click, this, &frmStampe::cmdListaDaTrasferimento_Click);
    connect(LV, &QTreeWidget::itemClicked, this, [this] { LV_ItemClick(); });
    // Leaving the code box starts the lookup of the article. The event filter adds two more ways
    // in: Enter moves the focus on to the quantity, and a double click opens the article search.
    onFieldExit(txCodArt, [this] { txCodArt_LostFocus(); });
    txCodArt->installEventFilter(this);
    // textChanged also fires when code sets a text, not just when the user types. A method that
    // fills these boxes and wants the confirm button off must therefore disable it after the
    // filling, as cmdAggiungiRiga_Click and LV_ItemClick do.
    for (QLineEdit* t : {txCodArt, txQuantita, txPrezzo})
        connect(t, &QLineEdit::textChanged, this, [this] { cmdConfermaRiga->setEnabled(true); });
    for (QComboBox* c : {cbSpec1, cbSpec2})
        connect(c, &QComboBox::activated, this, [this] { cbSpec_Click(); });
}

void frmStampe::creaClienti() {
    auto* l = new QVBoxLayout(picCLi);
    // Columns 0 to 13 hold the personal data and are translated below. Columns 14 and 15 start
    // without heading or width; ListaClienti names and widens them for the choices that list
    // documents.
    LVCli = lista(picCLi, QStringLiteral("LVCli"),
                  {{QStringLiteral("codice"), 1000, false},     {QStringLiteral("cognome"), 2000, false},
                   {QStringLiteral("nome"), 2000, false},       {QStringLiteral("indirizzo"), 2300, false},
                   {QStringLiteral("CAP"), 800, false},         {QStringLiteral("città"), 1440, false},
                   {QStringLiteral("prov."), 600, false},       {QStringLiteral("nazione"), 1440, false},
                   {QStringLiteral("telefono"), 1440, false},   {QStringLiteral("fax"), 1440, false},
                   {QStringLiteral("cellulare"), 1440, false},  {QStringLiteral("email"), 1440, false},
                   {QStringLiteral("P.IVA"), 1440, false},      {QStringLiteral("c.fisc."), 1440, false},
                   {QString(), 0, false},                       {QString(), 0, true}});
    for (int c = 0; c < 14; ++c)
        LVCli->headerItem()->setText(c, Traduci(LVCli->headerItem()->text(c)));
    static const char* const kScelte[] = {"tutti",
                                          "solo clienti",
                                          "solo fornitori",
                                          "clienti attivi quest'anno",
                                          "fornitori attivi quest'anno",
                                          "clienti attivi lo scorso anno",
                                          "fornitori attivi los scorso anno",
                                          "dati spesometro quest'anno",
                                          "dati spesometro scorso anno"};
    auto* g = new QGridLayout;
    // Five buttons to a row: index 7 lands in row 7 / 5 = 1, column 7 % 5 = 2. The nine choices
    // end at row 1, column 3, which leaves column 4 of that row for the print button. The index is
    // also the choice number handed to the queries and to the print title, so the order of kScelte
    // matters.
    for (int i = 0; i < 9; ++i) {
        opTipoCli[static_cast<size_t>(i)] = tasto(picCLi, QStringLiteral("opTipoCli_%1").arg(i), kScelte[i]);
        g->addWidget(opTipoCli[static_cast<size_t>(i)], i / 5, i % 5);
        connect(opTipoCli[static_cast<size_t>(i)], &stMultiButton::Click, this, [this, i] { opTipoCli_Click(i); });
    }
    cmdStampaClienti = tasto(picCLi, QStringLiteral("cmdStampaClienti"), "avvia stampa");
    g->addWidget(cmdStampaClienti, 1, 4);
    l->addWidget(LVCli, 1);
    l->addLayout(g);
    connect(cmdStampaClienti, &stMultiButton::Click, this, &frmStampe::cmdStampaClienti_Click);
}

void frmStampe::creaMagazzino() {
    auto* l = new QVBoxLayout(picMagazzino);
    auto* alto = new QHBoxLayout;
    Label[0] = etichetta(picMagazzino, QStringLiteral("Label_0"), Traduci(QStringLiteral("tipo di stampa")));
    cbTipoStampa = crea<QComboBox>(picMagazzino, QStringLiteral("cbTipoStampa"));
    // The date box and the inventory box are alternatives for the same place: both start hidden
    // and cbTipoStampa_Click shows the one that suits the chosen report.
    picData = crea<QWidget>(picMagazzino, QStringLiteral("picData"));
    auto* d = new QHBoxLayout(picData);
    d->setContentsMargins(0, 0, 0, 0);
    Label[1] = etichetta(picData, QStringLiteral("Label_1"), Traduci(QStringLiteral("data")));
    dpData = crea<QDateEdit>(picData, QStringLiteral("dpData"));
    dpData->setCalendarPopup(true);
    dpData->setDisplayFormat(QStringLiteral("dd/MM/yyyy"));
    d->addWidget(Label[1]);
    d->addWidget(dpData);
    picData->hide();
    picInventari = crea<QWidget>(picMagazzino, QStringLiteral("picInventari"));
    auto* inv = new QHBoxLayout(picInventari);
    inv->setContentsMargins(0, 0, 0, 0);
    Label[2] = etichetta(picInventari, QStringLiteral("Label_2"), Traduci(QStringLiteral("sel.invent.")));
    cbInventari = crea<QComboBox>(picInventari, QStringLiteral("cbInventari"));
    inv->addWidget(Label[2]);
    inv->addWidget(cbInventari, 1);
    picInventari->hide();
    alto->addWidget(Label[0]);
    alto->addWidget(cbTipoStampa, 1);
    alto->addWidget(picData);
    alto->addWidget(picInventari, 1);

    auto* costo = new QHBoxLayout;
    Label[3] = etichetta(picMagazzino, QStringLiteral("Label_3"), QStringLiteral("valorizza al costo"));
    Picture = crea<QWidget>(picMagazzino, QStringLiteral("Picture"));
    auto* p = new QHBoxLayout(Picture);
    p->setContentsMargins(0, 0, 0, 0);
    // The position in opCosto is the stored choice: cmdAggiornaMag_Click reads 0 as the list cost
    // and the other value as the average cost. Swapping the two buttons would swap the valuation.
    opCosto[0] = crea<stMultiButton>(Picture, QStringLiteral("opCosto_0"));
    opCosto[0]->setCaption(QStringLiteral("di listino attuale"));
    opCosto[1] = crea<stMultiButton>(Picture, QStringLiteral("opCosto_1"));
    opCosto[1]->setCaption(QStringLiteral("medio in data"));
    for (int i = 0; i < 2; ++i) {
        opCosto[static_cast<size_t>(i)]->setMinimumHeight(30);
        p->addWidget(opCosto[static_cast<size_t>(i)]);
        connect(opCosto[static_cast<size_t>(i)], &stMultiButton::Click, this, [this, i] { opCosto_Click(i); });
    }
    cmdAggiornaMag = tasto(picMagazzino, QStringLiteral("cmdAggiornaMag"), "aggiorna");
    costo->addWidget(Label[3]);
    costo->addWidget(Picture, 1);
    costo->addWidget(cmdAggiornaMag);

    iGridStaMag = crea<GrigliaReport>(picMagazzino, QStringLiteral("iGridStaMag"));
    QFont f(QStringLiteral("Arial"));
    f.setPointSize(8);
    iGridStaMag->setFont(f);
    cmdStampaMagazzino = tasto(picMagazzino, QStringLiteral("cmdStampaMagazzino"), "stampa");
    cmdExportGiacenze = tasto(picMagazzino, QStringLiteral("cmdExportGiacenze"), "esporta");
    auto* basso = new QHBoxLayout;
    basso->addStretch();
    basso->addWidget(cmdStampaMagazzino);
    basso->addWidget(cmdExportGiacenze);
    largoQuantoIlTesto({cmdAggiornaMag, cmdStampaMagazzino, cmdExportGiacenze});
    l->addLayout(alto);
    l->addLayout(costo);
    l->addWidget(iGridStaMag, 1);
    l->addLayout(basso);
    connect(cbTipoStampa, &QComboBox::activated, this, [this] { cbTipoStampa_Click(); });
    connect(cmdAggiornaMag, &stMultiButton::Click, this, &frmStampe::cmdAggiornaMag_Click);
    connect(cmdStampaMagazzino, &stMultiButton::Click, this, &frmStampe::cmdStampaMagazzino_Click);
    connect(cmdExportGiacenze, &stMultiButton::Click, this, &frmStampe::cmdExportGiacenze_Click);
}

// ---------------------------------------------------------------- load

void frmStampe::Form_Load() {
    m_aperta = db::ApriConnessione(m_conn, gConnectionString);
    const char* const schede[] = {"listini", "etichette e barcode", "clienti e fornitori", "magazzino"};
    for (int i = 0; i < 4; ++i)
        TabStrip1->setTabText(i, Traduci(QString::fromLatin1(schede[i])));
    QTreeWidgetItem* h = LV->headerItem();
    h->setText(0, Traduci(QStringLiteral("codice")));
    h->setText(1, Traduci(QStringLiteral("descrizione")));
    h->setText(2, Traduci(gNomeSpec1));
    h->setText(3, Traduci(gNomeSpec2));
    h->setText(4, Traduci(QStringLiteral("quantità")));
    h->setText(5, Traduci(QStringLiteral("prezzo")));
    Label1[0]->setText(Traduci(QStringLiteral("codice")));
    Label1[1]->setText(Traduci(QStringLiteral("descrizione")));
    lbSpec1->setText(Traduci(gNomeSpec1));
    lbSpec2->setText(Traduci(gNomeSpec2));
    Label1[3]->setText(Traduci(QStringLiteral("quant")));
    Label1[4]->setText(Traduci(QStringLiteral("prezzo")));

    if (m_aperta) {
        // A failed read of the categories is not fatal: the combos keep what they have and receive
        // the entry for no filter below, so the price list can still be asked for without a
        // category.
        try {
            RiempiCombo(m_conn, *cbCat1, QStringLiteral("CATMER1"), QStringLiteral("CM1_"));
            RiempiCombo(m_conn, *cbCat2, QStringLiteral("CATMER2"), QStringLiteral("CM2_"));
        } catch (const RuntimeError&) {
        }
    }
    const QString tutto = QStringLiteral("     ") + Traduci(QStringLiteral("- tutto -")) + QLatin1Char(' ');
    // The entry for everything goes in at position 0 after the categories were filled.
    // ListaArticoli and the print title rely on this: an index above 0 is a real category, 0 or
    // less means no filter.
    for (QComboBox* c : {cbCat1, cbCat2}) {
        c->insertItem(0, tutto);
        c->setCurrentIndex(0);
    }

    // Variant columns: a blank caption hides its column and its box.
    if (gNomeSpec1.trimmed().isEmpty()) {
        // The description takes over the width of the hidden column, so the total stays the same.
        // With the designed widths, 3500 / 15 = 233 and 1440 / 15 = 96 pixels give a description
        // of 329.
        LV->header()->resizeSection(1, LV->header()->sectionSize(1) + LV->header()->sectionSize(2));
        LV->header()->resizeSection(2, 0);
        cbSpec1->hide();
        lbSpec1->hide();
    } else if (gNomeSpec2.trimmed().isEmpty()) {
        LV->header()->resizeSection(1, LV->header()->sectionSize(1) + LV->header()->sectionSize(3));
        LV->header()->resizeSection(3, 0);
        cbSpec2->hide();
        lbSpec2->hide();
    }

    cbTipoStampa->addItem(Traduci(QStringLiteral("Differenze inventariali")));
    cbTipoStampa->addItem(Traduci(QStringLiteral("Giacenze in data")));
    cbTipoStampa->setCurrentIndex(1);
    // Called by hand because setting the index from code does not emit activated; without it
    // neither the date box nor the inventory box would be shown at the start.
    cbTipoStampa_Click();

    // Saved after the variant columns were merged, so that the widths taken as reference are the
    // final ones and a later rescale does not start from the unmerged layout.
    SalvaColonneListView(kFinestra, *LV);
    SalvaColonneListView(kFinestra, *LVCli);
    SalvaColonneListView(kFinestra, *LVLis);
    try {
        ImpostaStileForm(*this);
        SetTabHeaderColor(gColWindow);
        for (size_t i = 1; i <= 4; ++i)
            gColoriTab[i] = gColWindow;
        SetTabBackColor(gColTextOnWindow);
        SubclassTabStrip(*TabStrip1);
    } catch (const RuntimeError&) {
    }
    // Paints the second cost button as chosen but does not touch m_sceltaCosto, so the starting
    // value of that member has to stand for the same button.
    colora({opCosto[0], opCosto[1]}, opCosto[1]);
    colora({}, nullptr);
    if (!m_aperta) {
        // Nothing can work without the connection.
        for (QWidget* w : findChildren<QWidget*>())
            w->setEnabled(false);
    }
    TabStrip1->setCurrentIndex(0);
    // From here on, tab changes, list resizes and combo choices take effect. The first tab is then
    // shown by an explicit call, since its selection above came while the flag was still down.
    m_caricata = true;
    TabStrip1_Click();
}

// Watches the three lists, the category label and the code box. Apart from Enter in the code box,
// the events it reacts to are passed on, so the widgets still do their normal work with them.
bool frmStampe::eventFilter(QObject* o, QEvent* e) {
    // Each list rescales its columns when its own width changes: a list on
    // a tab not shown is laid out only when its tab comes up.
    if (e->type() == QEvent::Resize && m_caricata)
        for (QTreeView* l : {static_cast<QTreeView*>(LV), static_cast<QTreeView*>(LVCli), LVLis})
            if (o == l) CaricaColonneListView(kFinestra, *l);
    if (o == lbCategoria1 && e->type() == QEvent::MouseButtonRelease && isVisible())
        ListaArticoli();
    if (o == txCodArt && e->type() == QEvent::KeyPress &&
        (static_cast<QKeyEvent*>(e)->key() == Qt::Key_Return || static_cast<QKeyEvent*>(e)->key() == Qt::Key_Enter)) {
        // Moving the focus makes the user leave the code box, and with that the lookup runs. The
        // key is consumed here, so neither the box nor its parents act on it as well.
        txQuantita->setFocus();
        return true;
    }
    if (o == txCodArt && e->type() == QEvent::MouseButtonDblClick)
        txCodArt_DblClick();
    return QWidget::eventFilter(o, e);
}

// Shows the page whose key the current tab carries. An unknown or missing key leaves the pages as
// they are. Coming to the customers tab goes back to choice 0 and reads the list again each time,
// so a choice made there earlier is not kept.
void frmStampe::TabStrip1_Click() {
    const QString k = TabStrip1->tabData(TabStrip1->currentIndex()).toString();
    QWidget* mostra = k == u"listini"   ? picListini
                      : k == u"barcode" ? picBarcode
                      : k == u"clienti" ? picCLi
                      : k == u"magazzino" ? picMagazzino
                                          : nullptr;
    if (!mostra)
        return;
    for (QWidget* p : {picListini, picBarcode, picCLi, picMagazzino})
        p->setVisible(p == mostra);
    if (mostra == picCLi)
        opTipoCli_Click(0);
}

// Makes a group of buttons look like radio buttons: the chosen one turns white with black text,
// the others take the window's button colours. It changes the look alone; the caller stores the
// choice. With nullptr as the choice no button of the group is highlighted.
void frmStampe::colora(std::initializer_list<stMultiButton*> gruppo, stMultiButton* scelto) {
    for (stMultiButton* b : gruppo) {
        b->setBackColor(b == scelto ? 0xFFFFFF : gColButtons);
        b->setForeColor(b == scelto ? 0 : gColTextOnWindow);
    }
}

// ---------------------------------------------------------------- price list

ModelloTesti* frmStampe::modelloListino() const {
    return modelloTesti(LVLis);
}

// Brings the price list back to its unloaded state. The model is emptied first because its cell
// function indexes m_codiciListino without a bounds check, and a repaint after the codes were gone
// would read past the end. Clearing m_listinoGuasto also lets a new load try the database again
// after a failure.
void frmStampe::svuotaListino() {
    modelloListino()->svuota();
    m_codiciListino.clear();
    m_codiciListino.shrink_to_fit();
    m_testiListino.svuota();
    m_pagineListino.clear();
    m_listinoGuasto = false;
    lasciaListinoIntero();
    m_interoLetto = false;
    m_ultimaPagina = -1;
    m_pagineDiSeguito = 0;
}

// Gives back the memory of the whole-list read; clear alone would keep the vector's capacity,
// hence shrink_to_fit. With the vector empty, the size test in rigaListino fails for any row and
// figures come from the pages again.
void frmStampe::lasciaListinoIntero() {
    m_listinoIntero.clear();
    m_listinoIntero.shrink_to_fit();
    m_testiIntero.svuota();
}

namespace {
// Rows of the price list read at once, and pages kept: a screen or a
// printed page takes a few dozen rows, a print reads them in order.
constexpr int righePerPagina = 256;
// More than one page is kept so that moving back and forth over a page boundary does not read the
// same 256 rows again and again. Four pages hold at most 1024 rows.
constexpr size_t pagineTenute = 4;
// Pages asked one after the other before the whole list is read at once.
constexpr int pagineDiSeguitoPerIntero = 8;
} // namespace

// Finds the figures of one row: from the whole-list copy if there is one, then from the kept
// pages, and at last from the database. Returns null for a row out of range or after a failed
// read. The pointer refers to m_rigaIntera or to a kept page, both of which the next call may
// overwrite, move or drop, so use it at once and do not store it.
const liste::RigaListino* frmStampe::rigaListino(int riga) {
    if (riga < 0 || riga >= static_cast<int>(m_codiciListino.size()))
        return nullptr;
    if (static_cast<size_t>(riga) < m_listinoIntero.size()) {
        const VoceListino& v = m_listinoIntero[static_cast<size_t>(riga)];
        // The whole list is read later than the codes, and the articles may have changed in
        // between. The copy is used for a row just when it has the same code at the same position;
        // otherwise the row is read with its page, so figures are never shown against another
        // article's code.
        if (m_testiIntero.vista(v.codice) == m_testiListino.vista(m_codiciListino[static_cast<size_t>(riga)])) {
            m_rigaIntera = {m_testiIntero.testo(v.codice), m_testiIntero.testo(v.descrizione), v.costo, v.costoMedio,
                            v.prezzo, true};
            return &m_rigaIntera;
        }
    }
    // Row 600 belongs to page 600 / 256 = 2, which starts at row 512, so it is entry 88 of that
    // page. If the list has 700 rows, the page is cut at 700 and holds 188.
    const int numero = riga / righePerPagina;
    auto it = std::find_if(m_pagineListino.begin(), m_pagineListino.end(),
                           [numero](const PaginaListino& p) { return p.numero == numero; });
    if (it == m_pagineListino.end()) {
        // After one failed read no further page is asked for, which keeps a repaint of many cells
        // from failing once per cell. Pages already kept are still served, as this test comes
        // after the search among them.
        if (m_listinoGuasto)
            return nullptr;
        // Counts pages missing from the cache that follow one another; a jump sets the count to 0.
        // With m_ultimaPagina at -1, page 0 makes it 1 and page 7 makes it 8, so a print read from
        // the top asks for the whole list at row 1792.
        m_pagineDiSeguito = numero == m_ultimaPagina + 1 ? m_pagineDiSeguito + 1 : 0;
        m_ultimaPagina = numero;
        // The server's driver holds a whole result until it is read: a
        // million rows read at once would take more memory than the print
        // itself, so there the print goes on page by page.
        if (m_inStampa && m_pagineDiSeguito >= pagineDiSeguitoPerIntero && !m_interoLetto &&
            m_conn.engine() != db::Engine::PostgreSQL) {
            // Raised before the read, so a failed or stopped attempt is not repeated at each
            // following page. It also ends the recursion below: the second call finds the copy
            // filled, or goes on with the pages if the codes differ.
            m_interoLetto = true;
            std::vector<VoceListino> voci;
            TestiCompatti testi;
            // Stopped or failed, the pages go on as they were read.
            if (liste::CaricaListino(m_conn, m_catListino1, m_catListino2, [&](liste::RigaListino&& r) {
                    voci.push_back(
                        {testi.aggiungi(r.codice), testi.aggiungi(r.descrizione), r.costo, r.costoMedio, r.prezzo});
                })) {
                m_listinoIntero = std::move(voci);
                m_testiIntero = std::move(testi);
                return rigaListino(riga);
            }
        }
        QStringList codici;
        const int prima = numero * righePerPagina;
        const int fine = std::min(prima + righePerPagina, static_cast<int>(m_codiciListino.size()));
        for (int i = prima; i < fine; ++i)
            codici << m_testiListino.testo(m_codiciListino[static_cast<size_t>(i)]);
        PaginaListino pagina{numero, {}};
        // A failure is reported once; the list shows no more figures then.
        if (!liste::RigheListino(m_conn, codici, pagina.righe)) {
            m_listinoGuasto = true;
            return nullptr;
        }
        // The vector is ordered by use, with the latest page at the end: a page found again is
        // rotated there, and a new one is appended. The front is thus the page unused for longest,
        // and it is the one dropped. After keeping 0, 1, 2, 3 and using 0 again, reading page 4
        // drops page 1.
        if (m_pagineListino.size() >= pagineTenute)
            m_pagineListino.erase(m_pagineListino.begin());
        m_pagineListino.push_back(std::move(pagina));
        it = std::prev(m_pagineListino.end());
    } else if (std::next(it) != m_pagineListino.end()) {
        std::rotate(it, std::next(it), m_pagineListino.end());
        it = std::prev(m_pagineListino.end());
    }
    // Relies on RigheListino giving one row for each requested code, in the order asked, with
    // articles no longer found marked by trovato rather than left out.
    return &it->righe[static_cast<size_t>(riga - numero * righePerPagina)];
}

// Reloads the codes for the chosen categories and hands the model a function that supplies cells
// on demand. The old list is dropped before the read begins, so the memory of two lists is not
// held together.
void frmStampe::ListaArticoli() {
    const QString cat1 = cbCat1->currentIndex() > 0 ? CodiceCombo(*cbCat1, false).toString() : QString();
    const QString cat2 = cbCat2->currentIndex() > 0 ? CodiceCombo(*cbCat2, false).toString() : QString();
    // Only the codes are read in order; each row's figures are read with
    // its page when it is shown or printed. A failed or stopped read leaves
    // the list empty.
    svuotaListino();
    LavoroLungo lavoro;
    std::vector<TestiCompatti::Rif> codici;
    TestiCompatti testi;
    const bool letto = liste::CodiciListino(
        m_conn, cat1, cat2, [&](QStringView c) { codici.push_back(testi.aggiungi(c)); }, lavoro.avanzamento());
    if (!letto)
        return;
    // The codes are in place before the model learns of its rows, because the view may ask for
    // cells as soon as the model has them. The filters are stored beside them, so that a
    // whole-list read during a print uses those the list was made with, not what the combos show
    // by then.
    m_codiciListino = std::move(codici);
    m_testiListino = std::move(testi);
    m_catListino1 = cat1;
    m_catListino2 = cat2;
    modelloListino()->imposta(static_cast<int>(m_codiciListino.size()), [this](int riga, int colonna) {
        // The code comes from memory and needs no query, so it stays visible even when the figures
        // cannot be read. The other columns go through rigaListino and stay blank if the read
        // failed or the article is no longer found.
        if (colonna == 0)
            return m_testiListino.testo(m_codiciListino[static_cast<size_t>(riga)]);
        const liste::RigaListino* r = rigaListino(riga);
        if (!r || !r->trovato)
            return QString();
        switch (colonna) {
        case 1: return r->descrizione;
        case 2: return liste::TestoImporto(r->costo);
        case 3: return liste::TestoImporto(r->costoMedio);
        case 4: return liste::TestoImporto(r->prezzo);
        default: return QString();
        }
    });
}

void frmStampe::cmdAvviaStampaListini_Click() {
    // Gives the title the category chosen in a combo, or no value when the combo stands on the
    // entry for everything.
    const auto voce = [](QComboBox* c) {
        return c->currentIndex() > 0 ? std::optional<QString>(c->currentText()) : std::nullopt;
    };
    TreeViewList lista(*LVLis);
    // Lets rigaListino read the whole list at once after enough consecutive pages. Scrolling on
    // screen does not set it, so browsing keeps to single pages.
    m_inStampa = true;
    // What a whole print read is given back, however the print ends; another
    // print reads it again.
    const auto fine = qScopeGuard([this] {
        m_inStampa = false;
        lasciaListinoIntero();
        m_interoLetto = false;
        m_ultimaPagina = -1;
        m_pagineDiSeguito = 0;
    });
    finestreListe().stampaLista(lista, liste::TitoloListino(lbCategoria1->text(), voce(cbCat1),
                                                             lbCategoria2->text(), voce(cbCat2)));
}

// ---------------------------------------------------------------- customers

void frmStampe::opTipoCli_Click(int index) {
    m_sceltaCli = index;
    colora({opTipoCli[0], opTipoCli[1], opTipoCli[2], opTipoCli[3], opTipoCli[4], opTipoCli[5], opTipoCli[6],
            opTipoCli[7], opTipoCli[8]},
           opTipoCli[static_cast<size_t>(index)]);
    if (isVisible() && m_caricata)
        ListaClienti();
}

void frmStampe::ListaClienti() {
    MostraOccupato();
    const bool documenti = liste::SceltaDocumenti(m_sceltaCli);
    LVCli->headerItem()->setText(14, documenti ? QStringLiteral("documento") : QString());
    LVCli->headerItem()->setText(15, documenti ? QStringLiteral("importo") : QString());
    std::vector<liste::RigaAnagrafica> righe;
    // The old rows are removed only after the new ones were read, so a failed read leaves them in
    // the list.
    if (liste::CaricaListaClienti(m_conn, m_sceltaCli, righe)) {
        LVCli->clear();
        LVCli->header()->resizeSection(14, documenti ? 3000 / 15 : 0);
        LVCli->header()->resizeSection(15, documenti ? 1500 / 15 : 0);
        QList<QTreeWidgetItem*> voci;
        for (const auto& r : righe) {
            // The document and its amount are appended after the fields, so r.campi has to hold 14
            // entries for them to land in columns 14 and 15. With fewer, both would slip under the
            // wrong headings.
            QStringList testi = r.campi;
            testi << r.documento << r.importo;
            auto* it = new QTreeWidgetItem(testi);
            it->setTextAlignment(15, Qt::AlignRight | Qt::AlignVCenter);
            voci << it;
        }
        // The items are added in one call rather than singly, so the view handles one insertion
        // instead of one per customer.
        LVCli->addTopLevelItems(voci);
    }
    NascondiOccupato();
}

void frmStampe::cmdStampaClienti_Click() {
    TreeWidgetList lista(*LVCli);
    finestreListe().stampaLista(lista, liste::TitoloListaClienti(m_sceltaCli));
}

// ---------------------------------------------------------------- stock reports

void frmStampe::cbTipoStampa_Click() {
    switch (cbTipoStampa->currentIndex()) {
    case 0: {
        cbInventari->clear();
        QList<QDateTime> inventari;
        if (liste::InventariRegistrati(m_conn, inventari)) {
            for (const QDateTime& d : inventari)
                cbInventari->addItem(Format(d, QStringLiteral("dd/mm/yyyy hh:nn:ss")), d);
            // Adding items to an empty combo makes Qt select the first one. The choice is taken
            // away again so that the user picks an inventory, and cmdAggiornaMag_Click refuses to
            // go on until one is picked.
            cbInventari->setCurrentIndex(-1);
            picInventari->show();
            if (inventari.isEmpty())
                gMsg->MsgBox(Traduci(QStringLiteral("Non è stato trovato nessun inventario registrato")), 8);
        }
        picData->hide();
        break;
    }
    case 1:
        dpData->setDate(Clock::today());
        picData->show();
        picInventari->hide();
        break;
    default:
        break;
    }
}

// Changes the valuation for the next report; the grid on screen keeps its figures until the user
// presses the update button.
void frmStampe::opCosto_Click(int index) {
    m_sceltaCosto = index;
    colora({opCosto[0], opCosto[1]}, opCosto[static_cast<size_t>(index)]);
}

// Rebuilds the stock grid from scratch. The columns come from the result itself, since the two
// reports differ, and the old content goes before the read, so a stopped or failed read cannot
// leave figures that no longer match the choices above the grid.
void frmStampe::cmdAggiornaMag_Click() {
    const bool differenze = cbTipoStampa->currentIndex() == 0;
    if (differenze && cbInventari->currentIndex() < 0) {
        gMsg->MsgBox(Traduci(QStringLiteral("Selezionare una data di inventario")), 8);
        return;
    }
    iGridStaMag->Clear();
    LavoroLungo lavoro;
    const liste::Costo costo = m_sceltaCosto == 0 ? liste::Costo::Listino : liste::Costo::Medio;
    liste::ReportMagazzino r;
    // A failure is reported where it happens; a stopped read shows nothing.
    const bool ok = differenze ? liste::DifferenzeInventariali(m_conn, cbInventari->currentData().toDateTime(), costo,
                                                               r, lavoro.avanzamento())
                               : liste::GiacenzeInDataCompatte(m_conn, dpData->date(), costo, r, lavoro.avanzamento());
    if (!ok)
        return;
    // Keys may contain underscores, which the heading shows as dots, so a key "a_b" is headed
    // "a.b"; the key itself stays unchanged, as it is what the later calls address the column by.
    // With primaColonnaNumerica at 3, columns 0 to 2 are aligned left and those from 3 on right.
    for (int c = 0; c < r.chiavi.size(); ++c) {
        QString intestazione = r.chiavi[c];
        intestazione.replace(QLatin1Char('_'), QLatin1Char('.'));
        iGridStaMag->AddCol(r.chiavi[c], intestazione, c >= r.primaColonnaNumerica ? Qt::AlignRight : Qt::AlignLeft);
    }
    // The amounts in the currency format; the totals row as it stands.
    for (int c : r.colonneValore)
        iGridStaMag->SetColFormat(r.chiavi[c], gFormatoValuta);
    // The rows are moved out of the result into the grid, so r.compatte and r.righe must not be
    // read after this point. The headings, the value columns and the totals are still intact and
    // are used below.
    iGridStaMag->AddRows(std::move(r.compatte));
    iGridStaMag->AddRows(std::move(r.righe));
    for (int c : r.colonneValore)
        iGridStaMag->SetColFormat(r.chiavi[c], QString());
    const int n = iGridStaMag->AddRow();
    for (int c = 0; c < r.totali.size(); ++c)
        iGridStaMag->SetCellValue(n, r.chiavi[c], r.totali[c]);
    // The widths are fitted last, when the totals row is in the grid too; totals are often the
    // widest figures of their column.
    for (const QString& k : r.chiavi)
        iGridStaMag->AutoWidthCol(k);
}

void frmStampe::cmdStampaMagazzino_Click() {
    QString titolo;
    if (cbTipoStampa->currentIndex() == 0)
        titolo = cbTipoStampa->currentText() + QStringLiteral(" del ") + cbInventari->currentText();
    else if (cbTipoStampa->currentIndex() == 1)
        titolo = cbTipoStampa->currentText() + QLatin1Char(' ') + dpData->date().toString(QStringLiteral("dd/MM/yyyy"));
    finestreListe().stampaGriglia(*iGridStaMag, titolo);
}

void frmStampe::cmdExportGiacenze_Click() {
    // A grid without columns means that no report has been made yet or that the last one was
    // stopped, so there is nothing to write.
    if (iGridStaMag->ColCount() == 0) {
        gMsg->MsgBox(Traduci(QStringLiteral("Nessun dato da esportare: premere prima \"aggiorna\"")), 8);
        return;
    }
    QString nome = cartellaProgramma() + QStringLiteral("/Dati.xlsx");
    if (frmExportExcel::Export(nome, *iGridStaMag, true, ColonneExportDaGriglia(*iGridStaMag), this))
        gMsg->MsgBox(Traduci(QStringLiteral("Esportazione in")) + QLatin1Char(' ') + nome + QLatin1Char(' ') +
                         Traduci(QStringLiteral("completata")),
                     8);
}

// ---------------------------------------------------------------- label list

QString frmStampe::codiceSpec(const QComboBox& c) const {
    return c.currentIndex() < 0 ? QString() : trim(c.currentText().right(5));
}

// Takes the front of the same item text: "Rosso" followed by 100 blanks is cut at 50 characters
// and trimmed to "Rosso". A description longer than 50 characters is cut there, and the blanks
// between keep the code out of the result.
QString frmStampe::descrizioneSpec(const QComboBox& c) const {
    return c.currentIndex() < 0 ? QString() : trim(c.currentText().left(50));
}

// Empties the entry, including the lists of variants. Callers of the lookup recognise a refused or
// already handled article by the code box being empty afterwards.
void frmStampe::svuotaRiga() {
    txCodArt->clear();
    lbDesArt->clear();
    txPrezzo->clear();
    txQuantita->clear();
    lbBarcode->clear();
    cbSpec1->clear();
    cbSpec2->clear();
}

// Opens the entry panel for a new row. The selection in the list is dropped because
// cmdConfermaRiga_Click overwrites a selected row and adds one just when there is none.
void frmStampe::cmdAggiungiRiga_Click() {
    picDati->show();
    txCodArt->clear();
    lbDesArt->clear();
    txQuantita->clear();
    txPrezzo->clear();
    cbSpec1->setCurrentIndex(-1);
    cbSpec2->setCurrentIndex(-1);
    LV->clearSelection();
    LV->setCurrentItem(nullptr);
    // Comes after the boxes are cleared, since clearing a filled box emits textChanged, which
    // turns the confirm button on.
    cmdConfermaRiga->setEnabled(false);
    cmdEliminaRiga->setEnabled(false);
    txCodArt->setFocus();
}

// Turns what was typed into a full entry: it finds the article, fills description, price and
// variants, and settles the barcode. The outcome is an entry waiting for confirmation, rows
// already added when several barcodes were chosen, or an emptied entry when the search failed. An
// empty code box leaves the rest as it was.
void frmStampe::txCodArt_LostFocus() {
    QString codice = trim(txCodArt->text());
    if (codice.isEmpty())
        return;
    txCodArt->setText(codice);
    db::Recordset rs;
    QString s1, s2;
    double quantita = 1;
    bool silenzioso = false;
    if (!CercaArticolo(m_conn, rs, codice, s1, s2, quantita, gAssociaBarcode, silenzioso)) {
        svuotaRiga();
        return;
    }
    // The typed text is replaced by the article's own code, as the search may have found it by
    // something else. The queries for variants and barcodes below use this value, so the
    // replacement has to come first.
    codice = NzStr(rs.value(QStringLiteral("AR_CODICE")), QString());
    txCodArt->setText(codice);
    lbDesArt->setText(NzStr(rs.value(QStringLiteral("AR_DESCRIZIONE")), QString()));
    const QVariant prezzo = rs.value(QStringLiteral("AR_PREZZO"));
    txPrezzo->setText(Format(prezzo.isNull() ? 0.0 : prezzo.toDouble(), gFormatoValuta));
    txQuantita->setText(QStringLiteral("1"));
    lbBarcode->setText(NzStr(rs.value(QStringLiteral("AR_BARCODE")), QString()));
    rs.close();

    // Loads one variant combo for the article, selects the given code if there is one, and tells
    // whether the article has variants of that kind. The 100 blanks push the code out of sight
    // while it remains in the text for codiceSpec, descrizioneSpec and selezionaSpec to cut out.
    auto riempi = [&](QComboBox& c, const char* sql, const QString& scelto) {
        QSignalBlocker b(&c);
        c.clear();
        db::Recordset v;
        if (db::ApriRecordset(v, QString::fromLatin1(sql), m_conn, db::cursortype::ForwardOnly,
                              db::locktype::ReadOnly, false, {codice})) {
            for (; !v.eof(); v.moveNext())
                c.addItem(NzStr(v.value(1), QString()) + QString(100, QLatin1Char(' ')) + NzStr(v.value(0), QString()));
        }
        // Qt selects the first item added to an empty combo, so the choice is reset. A variant not
        // yet chosen must show as index -1, because the test on a cancelled barcode choice below
        // depends on it.
        c.setCurrentIndex(-1);
        if (!scelto.isEmpty())
            SelezionaCombo(c, scelto);
        return c.count() > 0;
    };
    const bool conSpec1 = riempi(*cbSpec1,
                                 "SELECT A.AS1_SPEC1, S.SP1_DESCRIZIONE FROM ARTSPEC1 A INNER JOIN SPEC1 S ON "
                                 "A.AS1_SPEC1=S.SP1_ID WHERE A.AS1_CODART=? ORDER BY A.AS1_SPEC1",
                                 s1);
    const bool conSpec2 = riempi(*cbSpec2,
                                 "SELECT A.AS2_SPEC2, S.SP2_DESCRIZIONE FROM ARTSPEC2 A INNER JOIN SPEC2 S ON "
                                 "A.AS2_SPEC2=S.SP2_ID WHERE A.AS2_CODART=? ORDER BY A.AS2_SPEC2",
                                 s2);
    // Filling the list from a search, each pair brings its own barcode: the
    // first is taken here without asking.
    const etichette::SceltaBarcode primo = [](const std::vector<etichette::BarcodeArticolo>&) {
        return std::optional<std::vector<int>>(std::vector<int>{0});
    };
    const QString r = etichette::TrovaBarcode(m_conn, codice, codiceSpec(*cbSpec1), codiceSpec(*cbSpec2),
                                              m_inBlocco ? primo : frmChooseBarcodeToPrint::scelta());
    if (r == u"_") {
        // After a cancelled choice the entry is kept if the article has variants still to pick:
        // once the user picks one, cbSpec_Click looks for the barcode again. An article without
        // variants, or with its variants already set, has nothing left to decide, so its entry is
        // emptied.
        const bool daScegliere = (conSpec1 && cbSpec1->currentIndex() < 0) || (conSpec2 && cbSpec2->currentIndex() < 0);
        if (!daScegliere)
            svuotaRiga();
        return;
    }
    if (r.contains(QLatin1Char('|'))) {
        aggiungiBarcodeScelti(r);
        svuotaRiga();
        return;
    }
    lbBarcode->setText(r);
}

// Makes label rows out of barcodes joined by a bar. For "A|B|C", A goes through
// cmdConfermaRiga_Click and so fills the selected row or a new one, while B and C are appended as
// new rows. An empty first part adds no row. The entry boxes must still hold the article, so
// callers empty them afterwards.
void frmStampe::aggiungiBarcodeScelti(const QString& risultato) {
    m_caricamento = true;
    const QStringList elementi = risultato.split(QLatin1Char('|'));
    for (int i = 0; i < elementi.size(); ++i) {
        const QString& e = elementi[i];
        if (!e.isEmpty()) {
            db::Recordset rs;
            if (db::ApriRecordset(rs, QStringLiteral("SELECT BC_SPEC1, BC_SPEC2 FROM BARCODE WHERE BC_BARCODE=?"), m_conn,
                                  db::cursortype::ForwardOnly, db::locktype::ReadOnly, false, {e}) &&
                !rs.eof()) {
                // The barcode's own record decides the variants of its row, so two barcodes of
                // different variants get different descriptions and codes. If no record is found,
                // the combos keep the variants of the previous barcode.
                selezionaSpec(*cbSpec1, NzStr(rs.value(0), QString()));
                selezionaSpec(*cbSpec2, NzStr(rs.value(1), QString()));
            }
        }
        if (i == 0) {
            lbBarcode->setText(e);
            if (!e.isEmpty())
                cmdConfermaRiga_Click();
            continue;
        }
        // Built directly instead of being confirmed: with a row selected in the list, a second
        // confirmation would overwrite that row rather than add another.
        etichette::RigaEtichetta r;
        r.codice = txCodArt->text();
        r.descrizione = lbDesArt->text();
        r.spec1 = descrizioneSpec(*cbSpec1);
        r.spec2 = descrizioneSpec(*cbSpec2);
        r.quantita = txQuantita->text();
        r.prezzo = txPrezzo->text();
        r.codSpec1 = codiceSpec(*cbSpec1);
        r.codSpec2 = codiceSpec(*cbSpec2);
        r.barcode = e;
        aggiungiRigaEtichetta(r);
    }
    m_caricamento = false;
}

void frmStampe::aggiungiRigaEtichetta(const etichette::RigaEtichetta& r) {
    auto* it = new QTreeWidgetItem(
        {r.codice, r.descrizione, r.spec1, r.spec2, r.quantita, r.prezzo, r.codSpec1, r.codSpec2, r.barcode});
    it->setTextAlignment(4, Qt::AlignRight | Qt::AlignVCenter);
    it->setTextAlignment(5, Qt::AlignRight | Qt::AlignVCenter);
    LV->addTopLevelItem(it);
}

// Writes the entry into the selected row, or into a new one when none is selected. This is what
// makes the same button serve for both adding and correcting, and why methods that want a new row
// clear the selection first.
void frmStampe::cmdConfermaRiga_Click() {
    QTreeWidgetItem* riga = LV->selectedItems().value(0);
    if (!riga) {
        riga = new QTreeWidgetItem(QStringList(9, QString()));
        riga->setTextAlignment(4, Qt::AlignRight | Qt::AlignVCenter);
        riga->setTextAlignment(5, Qt::AlignRight | Qt::AlignVCenter);
        LV->addTopLevelItem(riga);
    }
    // The barcode is settled from the box, the article and the chosen variants, with two flags
    // telling whether each variant is in use in this shop. It goes back into the label before
    // scriviRiga runs, because that method copies the row's barcode from there.
    lbBarcode->setText(etichette::BarcodeConferma(m_conn, lbBarcode->text(), txCodArt->text(), codiceSpec(*cbSpec1),
                                                  codiceSpec(*cbSpec2), !gNomeSpec1.trimmed().isEmpty(),
                                                  !gNomeSpec2.trimmed().isEmpty()));
    scriviRiga(riga);
    picDati->hide();
    cmdConfermaRiga->setEnabled(false);
}

void frmStampe::scriviRiga(QTreeWidgetItem* it) {
    const QStringList v{txCodArt->text(),       lbDesArt->text(),        descrizioneSpec(*cbSpec1),
                        descrizioneSpec(*cbSpec2), txQuantita->text(),   txPrezzo->text(),
                        codiceSpec(*cbSpec1),   codiceSpec(*cbSpec2),    lbBarcode->text()};
    for (int c = 0; c < v.size(); ++c)
        it->setText(c, v[c]);
}

void frmStampe::cmdEliminaRiga_Click() {
    QTreeWidgetItem* riga = LV->selectedItems().value(0);
    if (!riga)
        return;
    // The position is taken before the delete, because deleting an item takes it out of its tree.
    // Afterwards the same position belongs to the row that followed; it does not exist when the
    // last row was the one deleted.
    const int p = LV->indexOfTopLevelItem(riga);
    delete riga;
    if (LV->topLevelItemCount() > p)
        LV->setCurrentItem(LV->topLevelItem(p));
    else if (LV->topLevelItemCount() > 0)
        LV->setCurrentItem(LV->topLevelItem(LV->topLevelItemCount() - 1));
    cmdAggiungiRiga_Click();
    LV->setFocus();
}

// Brings a row back into the entry for correction, taking the variant codes and the barcode from
// the zero-width columns. The row stays selected, so confirming writes back into it.
void frmStampe::LV_ItemClick() {
    QTreeWidgetItem* riga = LV->selectedItems().value(0);
    if (!riga)
        return;
    txCodArt->setText(riga->text(0));
    lbDesArt->setText(riga->text(1));
    SelezionaCombo(*cbSpec1, riga->text(6));
    SelezionaCombo(*cbSpec2, riga->text(7));
    txQuantita->setText(riga->text(4));
    txPrezzo->setText(riga->text(5));
    lbBarcode->setText(riga->text(8));
    // Comes after the boxes are filled, as their textChanged signals have just turned the button
    // on; it lights up again at the first real edit.
    cmdConfermaRiga->setEnabled(false);
    cmdEliminaRiga->setEnabled(true);
    picDati->show();
}

// A change of variant may call for another barcode, so it is looked up again for the new pair.
// While m_caricamento is set, the code itself is choosing variants and already knows the barcode,
// so no question is asked.
void frmStampe::cbSpec_Click() {
    cmdConfermaRiga->setEnabled(true);
    if (m_caricamento)
        return;
    const QString r = etichette::TrovaBarcode(m_conn, txCodArt->text(), codiceSpec(*cbSpec1), codiceSpec(*cbSpec2),
                                              frmChooseBarcodeToPrint::scelta());
    // A cancelled choice leaves the field as it was; several barcodes become
    // rows, as the code box's lookup makes them.
    if (r == u"_")
        return;
    if (r.contains(QLatin1Char('|'))) {
        aggiungiBarcodeScelti(r);
        svuotaRiga();
        return;
    }
    lbBarcode->setText(r);
}

void frmStampe::txCodArt_DblClick() {
    if (!finestreListe().cercaArticolo)
        return;
    const QString codice = finestreListe().cercaArticolo(m_conn, this);
    if (!codice.isEmpty()) {
        // Setting the text does not count as leaving the box, so the lookup is called directly for
        // the code chosen in the search window.
        txCodArt->setText(codice);
        txCodArt_LostFocus();
    }
}

std::vector<etichette::RigaEtichetta> frmStampe::righeEtichette() const {
    std::vector<etichette::RigaEtichetta> out;
    for (int i = 0; i < LV->topLevelItemCount(); ++i) {
        const QTreeWidgetItem* it = LV->topLevelItem(i);
        // The values are taken by position, so the order of the columns must equal the order in
        // which RigaEtichetta declares its members.
        out.push_back({it->text(0), it->text(1), it->text(2), it->text(3), it->text(4), it->text(5), it->text(6),
                       it->text(7), it->text(8)});
    }
    return out;
}

void frmStampe::cmdStampaESCPOS_Click() { StampaESCPOS(this, righeEtichette(), ckNoPrezzo->isChecked()); }

void frmStampe::sostituisciRigheEtichette(const std::vector<etichette::RigaEtichetta>& righe) {
    LV->clear();
    for (const auto& r : righe)
        aggiungiRigaEtichetta(r);
    // With no row selected, the next confirmed entry is added to the new list instead of
    // overwriting one of its rows.
    LV->clearSelection();
    LV->setCurrentItem(nullptr);
}

void frmStampe::cmdDaArrivo_Click() {
    // An unset search window and a cancelled search both give an empty id, and then the present
    // rows stay. They are also kept when the arrival cannot be read.
    const QString id = finestreListe().cercaArrivo ? finestreListe().cercaArrivo(this) : QString();
    std::vector<etichette::RigaEtichetta> righe;
    if (!id.isEmpty() && etichette::RigheDaArrivo(m_conn, id.toLongLong(), righe))
        sostituisciRigheEtichette(righe);
}

void frmStampe::cmdListaDaTrasferimento_Click() {
    const QStringList scelta =
        finestreListe().cercaTrasferimento ? finestreListe().cercaTrasferimento(this) : QStringList();
    std::vector<etichette::RigaEtichetta> righe;
    // The window answers with a list of texts, of which position 0 is the transfer's number and
    // position 4 goes along with it to the query. value() gives an empty text for a missing
    // position, so the empty list of a cancelled search stops at this test.
    if (!scelta.value(0).isEmpty() &&
        etichette::RigheDaTrasferimento(m_conn, scelta.value(4), scelta.value(0).toLongLong(), righe))
        sostituisciRigheEtichette(righe);
}

// Turns the articles chosen in the selection window into label rows by driving the entry as a user
// would: new row, code, lookup, variants, barcode, quantity, confirm. The rows are added to those
// already listed, unlike the lists from arrivals and transfers, which replace them.
void frmStampe::cmdCategoria_Click() {
    const auto scelta = frmSelezionaBarcode::mostra()(this);
    if (!scelta)
        return;
    MostraOccupato();
    // Each pair brings its own smallest barcode: the lookup of the code asks
    // no barcode of its own meanwhile. A pair with several barcodes asks
    // once, for the whole list, whether each of them gets its label.
    m_inBlocco = true;
    std::optional<bool> ogniBarcode;
    for (const QString& codice : scelta->codici) {
        bool entrata = false;
        for (const etichette::GruppoBarcode& g : etichette::GruppiBarcode(m_conn, codice)) {
            const double giacenza = GiacenzaArticolo(m_conn, codice, g.spec1, g.spec2, false);
            // Stock is judged for each pair of variants, not for the whole article. If one pair
            // has 3 pieces and another 0, the choice for stocked goods skips the second and labels
            // the first.
            if (scelta->soloGiacenti && giacenza <= 0)
                continue;
            // The answer stays in ogniBarcode for the rest of the articles, so the question comes
            // at most once; while it has no value, value_or(false) below takes the single barcode
            // of the pair. The busy window is taken down for the question and put back afterwards.
            if (g.tutti.size() > 1 && !ogniBarcode) {
                NascondiOccupato();
                ogniBarcode = gMsg->MsgBox(Traduci(QStringLiteral("Alcuni articoli hanno più barcode per la stessa "
                                                                  "variante: stampare un'etichetta per ciascun "
                                                                  "barcode? (No: solo il primo di ognuna)")),
                                           4 + 32, QStringLiteral("più barcode")) == 6;
                MostraOccupato();
            }
            const QStringList barcode = ogniBarcode.value_or(false) ? g.tutti : QStringList{g.barcode};
            for (const QString& b : barcode) {
                cmdAggiungiRiga_Click();
                txCodArt->setText(codice);
                txCodArt_LostFocus();
                // The entry may have been emptied: no row then.
                if (txCodArt->text().isEmpty()) {
                    // Counts as handled although no row was made, so that the attempt after the
                    // loop does not look up the same code a second time.
                    entrata = true;
                    continue;
                }
                m_caricamento = true;
                // The lookup has just refilled the combos for this article, so the pair can be
                // chosen only now. A code missing from a combo leaves its choice as the lookup
                // left it.
                selezionaSpec(*cbSpec1, g.spec1);
                selezionaSpec(*cbSpec2, g.spec2);
                m_caricamento = false;
                // Has to follow the lookup, which puts a barcode of its own choice into the label;
                // the one belonging to this pair replaces it before the row is confirmed.
                lbBarcode->setText(b);
                if (scelta->quantitaDaGiacenza)
                    txQuantita->setText(etichette::QuantitaDaGiacenza(giacenza));
                // A pair with zero or negative stock gets here when the choice for stocked goods
                // is off. It still receives one label, as a quantity of zero or less is raised to
                // 1.
                if (LeggiNumero(txQuantita->text()) <= 0)
                    txQuantita->setText(QStringLiteral("1"));
                cmdConfermaRiga_Click();
                entrata = true;
            }
        }
        if (!entrata) {
            cmdAggiungiRiga_Click();
            txCodArt->setText(codice);
            txCodArt_LostFocus();
            if (!txCodArt->text().isEmpty())
                cmdConfermaRiga_Click();
        }
    }
    // From here the lookup asks again which barcode to print; while the flag is set, it takes the
    // first without showing the choice window.
    m_inBlocco = false;
    NascondiOccupato();
}

void frmStampe::cmdImpostaESCPOS_Click() {
    if (finestreListe().configuraESCPOS)
        finestreListe().configuraESCPOS(this, QStringLiteral("LABELS"));
}

} // namespace bn
