/*
 * Builds and runs a warehouse window with five tabbed pages: stock list, goods arrival, movement
 * history, documents and inventory. The constructor makes the controls, sets the columns and
 * connects the signals, then Form_Load opens the window's own connection and fills captions, lists
 * and variant columns. A click on a tab shows one page and prepares it. The stock list may be read
 * in pages, its model calling back into the window for more lines, while the total is computed
 * apart; printing and exporting read the rest first. Entry boxes sit in arrays indexed 0 arrival,
 * 1 document, 2 inventory, sharing their handlers.
 */
#include "warehouse/frmMagazzino.h"
#include "warehouse/ModelloPagine.h"

#include "widgets/ModelloTesti.h"
#include "shell/frmOccupato.h"

#include "components/tabulix/bnvTblMngNL.h"

#include "base/Clock.h"
#include "base/RuntimeError.h"
#include "base/VbColor.h"
#include "components/avvisora/clsMSGs.h"
#include "base/VbFormat.h"
#include "core/ComboHelpers.h"
#include "core/CommonHelpers.h"
#include "core/FileLookup.h"
#include "core/FormStyle.h"
#include "core/IniFile.h"
#include "core/ProgramState.h"
#include "core/SettingsStore.h"
#include "core/StoreRecord.h"
#include "core/Suona.h"
#include "core/Translation.h"
#include "core/services/RicercaAnagrafiche.h"
#include "core/services/ServiziFinestre.h"
#include "db/DbAccess.h"
#include "db/TableLocks.h"
#include "db/Recordset.h"
#include "shell/AreaRights.h"
#include "shell/frmPrintLV.h"
#include "widgets/ScreenFit.h"
#include "widgets/WindowHelpers.h"
#include "warehouse/EsportaGiacenze.h"
#include "warehouse/SelettoreArticoli.h"
#include "warehouse/StampaGriglia.h"
#include "shell/PrintDocument.h"
#include "warehouse/ModelloGiacenze.h"
#include "warehouse/StoricoMovimenti.h"
#include "core/services/CercaArticolo.h"
#include "shell/PrintSources.h"
#include "widgets/FieldExit.h"
#include "widgets/Stampanti.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDateEdit>
#include <QFile>
#include <QFileDialog>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QKeyEvent>
#include <QResizeEvent>
#include <QTabBar>
#include <QTreeView>
#include <QTreeWidget>
#include <QVBoxLayout>
#include <algorithm>

namespace bn {

namespace {

// The name serves both as the window's object name and as the key under which salvaColonne stores
// the column widths; dopoRidimensionamento reads them back with the same key, so the two must not
// drift apart.
const QString kFinestra = QStringLiteral("frmMagazzino");

// A function-local static, made at first use and shared by all windows of this class. While the
// hook is empty, scegliFile and cmdEsporta_Click open the real file dialogs; once set, its answer
// replaces them.
frmMagazzino::SceltaFile& sceltaFile() {
    static frmMagazzino::SceltaFile hook;
    return hook;
}

// The parent given here owns the widget and deletes it, so the members that keep these pointers
// are never deleted by hand. Moving a widget with setParent moves that ownership too.
template <typename T>
T* crea(QWidget* parent, const QString& nome) {
    T* w = new T(parent);
    w->setObjectName(nome);
    return w;
}

// Names run from 0: three boxes called "opCosto" become opCosto_0, opCosto_1 and opCosto_2. The
// whole series is made on one parent; members that belong on another page are moved afterwards
// with setParent.
template <typename T, size_t N>
void creaSerie(std::array<T*, N>& serie, QWidget* parent, const QString& nome) {
    for (size_t i = 0; i < N; ++i) serie[i] = crea<T>(parent, nome + QLatin1Char('_') + QString::number(i));
}

QLabel* etichetta(QWidget* parent, const QString& nome, const QString& testo = QString()) {
    QLabel* l = crea<QLabel>(parent, nome);
    l->setText(testo);
    return l;
}

QPushButton* tasto(QWidget* parent, const QString& nome) {
    return crea<QPushButton>(parent, nome);
}

// One column of a list as creaColonne describes it. Widths are divided by 15 to get pixels, so
// 1500 becomes 100 pixels; the division is between integers and drops the remainder, so 1300
// becomes 86.
struct Colonna {
    const char* intestazione; // empty: a variant caption or no header
    int allineamento;         // 0 left, 1 right, 2 centre
    int larghezza;            // twips
};

// Values other than 1 and 2 fall back to left, and the vertical centring is added in each case.
Qt::Alignment allineamentoQt(int a) {
    return (a == 1 ? Qt::AlignRight : a == 2 ? Qt::AlignHCenter : Qt::AlignLeft) | Qt::AlignVCenter;
}

// Sets number, captions, alignment and width of the columns in one pass, in the order of the
// braces. A caption is read as UTF-8, since some carry accents, and then translated.
void colonneLista(QTreeWidget& lista, std::initializer_list<Colonna> colonne) {
    lista.setColumnCount(static_cast<int>(colonne.size()));
    QTreeWidgetItem* h = lista.headerItem();
    int c = 0;
    for (const Colonna& col : colonne) {
        h->setText(c, Traduci(QString::fromUtf8(col.intestazione)));
        // A column without a caption is blanked here whatever the translation of an empty text
        // gives back; impostaVarianti later writes the variant names over some of these.
        if (!*col.intestazione) h->setText(c, QString());
        h->setTextAlignment(c, allineamentoQt(col.allineamento));
        lista.header()->resizeSection(c, col.larghezza / 15);
        ++c;
    }
}

// Column numbers in this helper and the next two count from 1, while Qt's header sections count
// from 0: column 3 is section 2. Code that speaks to the header directly, as cmdAggiorna_Click
// does, uses the count from 0.
int larghezza(const QTreeView& l, int colonna) {
    return l.header()->sectionSize(colonna - 1);
}

// A width of 0 shuts the column without removing it: its cells keep their data and the numbers of
// the other columns do not move.
void impostaLarghezza(QTreeView& l, int colonna, int pixel) {
    l.header()->resizeSection(colonna - 1, pixel);
}

// Writes one heading, whichever kind of list it is given: a tree widget keeps headings in its
// header item, the stock model takes its headings back as a whole list, and the text model changes
// one at a time. The column counts from 1 and must exist, because the stock branch indexes the
// list directly.
void intestazione(QTreeView& l, int colonna, const QString& testo) {
    if (auto* tw = qobject_cast<QTreeWidget*>(&l)) {
        tw->headerItem()->setText(colonna - 1, testo);
        return;
    }
    if (auto* m = qobject_cast<ModelloGiacenze*>(l.model())) {
        QStringList h = m->intestazioni();
        h[colonna - 1] = testo;
        m->setIntestazioni(h);
    }
    if (auto* m = qobject_cast<ModelloTesti*>(l.model())) m->setIntestazione(colonna - 1, testo);
}

// Settings common to the five lists. Uniform row heights spare the view from measuring each line,
// which matters with very long lists.
void preparaLista(QTreeView& l) {
    l.setRootIsDecorated(false);
    l.setUniformRowHeights(true);
    l.setAllColumnsShowFocus(true);
    l.setSelectionBehavior(QAbstractItemView::SelectRows);
    // Some lists end with columns of width 0. Stretching the last section, which a tree view does
    // by default, would open such a column to fill the free space.
    l.header()->setStretchLastSection(false);
    l.header()->setMinimumSectionSize(0);
}

// A truth value of the settings: "0" off, any other number or "True" on.
// Anything else makes the conversion fail, which the caller counts as on.
bool verita(const QString& valore, bool& errore) {
    const QString v = valore.trimmed();
    if (v.compare(QLatin1String("True"), Qt::CaseInsensitive) == 0) return true;
    if (v.compare(QLatin1String("False"), Qt::CaseInsensitive) == 0) return false;
    bool ok = false;
    const double d = LeggiNumero(v);
    v.toDouble(&ok);
    if (!ok) {
        QString n = v;
        n.replace(QLatin1Char(','), QLatin1Char('.'));
        n.toDouble(&ok);
    }
    // Text that is no number, an empty one included, raises errore and counts as on. The flag is
    // never lowered here, so a caller may pass the same one through several readings and look at
    // it once.
    if (!ok) {
        errore = true;
        return true;
    }
    return d != 0;
}

} // namespace

// The order counts. The pages come first because columns and signals need the controls; the
// signals come after the pages' starting choices, so those do not reach the handlers; Form_Load
// comes last because it uses all three.
frmMagazzino::frmMagazzino(QWidget* parent) : QWidget(parent) {
    setObjectName(kFinestra);
    setWindowTitle(QStringLiteral("Magazzino"));
    // 11760 and 8010 divided by 15 open the window at 784 by 534 pixels, which stays within an 800
    // x 600 screen.
    resize(11760 / 15, 8010 / 15);
    // The timer is set to repeat, but Timer_Timer stops it as its first act, so each start gives a
    // single tick after a tenth of a second.
    Timer.setInterval(100);
    Timer.setSingleShot(false);
    creaPagine();
    creaColonne();
    collegaEventi();
    Form_Load();
    letBoxesShrink(*this);
}

// The lists and the stock model are children of the window, and Qt deletes children after this
// body has run and the window's own members are gone. Whatever could call back into those members
// is therefore cut off here.
frmMagazzino::~frmMagazzino() {
    Timer.stop();
    if (m_modelloGiacenze) {
        // Both callbacks capture this window and read its paging state and connection. Emptied,
        // they can no longer be called while the view is being torn down.
        m_modelloGiacenze->altre = nullptr;
        m_modelloGiacenze->leggi = nullptr;
    }
    // The list's rows go before the list: closing, it asks for them again.
    if (LVInventario) {
        if (auto* pagine = dynamic_cast<ModelloPagine*>(modelloInventario())) {
            pagine->altre = nullptr;
            pagine->leggi = nullptr;
        }
        modelloInventario()->svuota();
    }
    if (TabStrip) UnsubclassTabStrip(*TabStrip);
    // The connection closes last, after the callbacks that read through it have been removed.
    if (m_stato.mConn.isOpen()) m_stato.mConn.close();
}

// The bn:: prefix is needed: without it the name would find this member, which takes no arguments,
// and not the free function that decides from the setting and the operator's rank.
bool frmMagazzino::costiNascosti() const {
    return bn::costiNascosti(gHideCosti, gOpAdmin, gOpSupervisor);
}

// ---------------------------------------------------------------- controls

void frmMagazzino::creaPagine() {
    // Makes the tab bar, the five pages and the labels shared between them. The page builders run
    // last, since they place those labels in their layouts.
    auto* principale = new QVBoxLayout(this);
    principale->setContentsMargins(4, 4, 4, 4);
    principale->setSpacing(0);
    TabStrip = crea<QTabBar>(this, QStringLiteral("TabStrip"));
    TabStrip->setExpanding(false);
    TabStrip->setDrawBase(false);
    // These keys, not the captions, tell TabStrip_Click which page was chosen, so a translated
    // caption changes nothing. Their order must match the list of captions in impostaDidascalie,
    // which sets texts by position.
    const std::array<const char*, 5> chiavi = {"sitmag", "arrivi", "movimenti", "documenti", "inventario"};
    for (const char* k : chiavi) TabStrip->setTabData(TabStrip->addTab(QString()), QString::fromLatin1(k));
    principale->addWidget(TabStrip);
    auto* corpo = new QWidget(this);
    auto* pile = new QVBoxLayout(corpo);
    pile->setContentsMargins(0, 0, 0, 0);
    principale->addWidget(corpo, 1);
    picGiacenze = crea<QWidget>(corpo, QStringLiteral("picGiacenze"));
    picArrivi = crea<QWidget>(corpo, QStringLiteral("picArrivi"));
    picMovimenti = crea<QWidget>(corpo, QStringLiteral("picMovimenti"));
    picDocumenti = crea<QWidget>(corpo, QStringLiteral("picDocumenti"));
    picInventario = crea<QWidget>(corpo, QStringLiteral("picInventario"));
    // The five pages share one layout and start hidden. mostraPagina shows one at a time, so the
    // visible page gets the whole area.
    for (QWidget* p : {picGiacenze, picArrivi, picMovimenti, picDocumenti, picInventario}) {
        pile->addWidget(p);
        p->hide();
    }
    // Arrays shared by pages: each member lives on its own page.
    for (size_t i = 0; i < 3; ++i) {
        QWidget* casa = i == 0 ? picArrivi : i == 1 ? picDocumenti : picInventario;
        Label1[i] = etichetta(casa, QStringLiteral("Label1_%1").arg(i));
    }
    // Label1[1] was made on the document page by the loop above and belongs to the stock page,
    // whose grid takes it in creaPaginaGiacenze.
    Label1[1]->setParent(picGiacenze);
    creaSerie(Label2, picMovimenti, QStringLiteral("Label2"));
    Label2[0]->setParent(picGiacenze);
    creaSerie(Label3, picArrivi, QStringLiteral("Label3"));
    // Captions 0 to 3 stay on the arrival page and 4 to 8 go to the document page, where 4 to 7
    // move once more, into picDocumento.
    for (size_t i : {4u, 5u, 6u, 7u, 8u}) Label3[i]->setParent(picDocumenti);
    creaSerie(Label4, picArrivi, QStringLiteral("Label4"));
    creaSerie(Label6, picMovimenti, QStringLiteral("Label6"));
    creaSerie(Label7, picGiacenze, QStringLiteral("Label7"));
    creaPaginaGiacenze();
    creaPaginaArrivi();
    creaPaginaMovimenti();
    creaPaginaDocumenti();
    creaPaginaInventario();
}

// Builds the stock page: filters on top, options below them, then the list, with keys and total at
// the foot. It also makes the stock model and ties it to the window's paging.
void frmMagazzino::creaPaginaGiacenze() {
    QWidget* p = picGiacenze;
    txPartCodArt = crea<QLineEdit>(p, QStringLiteral("txPartCodArt"));
    txDesArt = crea<QLineEdit>(p, QStringLiteral("txDesArt"));
    cbFornitore[1] = crea<QComboBox>(p, QStringLiteral("cbFornitore_1"));
    cbFornitore[1]->setEditable(true);
    // A hidden list of codes that runs parallel to the visible list of names: the same index in
    // both is the same supplier. AggiornaListaGiacenze reads the supplier's code from here, never
    // from the name.
    cbCodFor[1] = crea<QComboBox>(p, QStringLiteral("cbCodFor_1"));
    cbCodFor[1]->hide();
    creaSerie(cbCategoria, p, QStringLiteral("cbCategoria"));
    creaSerie(lbCategoria, p, QStringLiteral("lbCategoria"));
    ckSoloGiacenzeNonZero = crea<QCheckBox>(p, QStringLiteral("ckSoloGiacenzeNonZero"));
    ckSoloMaggioriZero = crea<QCheckBox>(p, QStringLiteral("ckSoloMaggioriZero"));
    ckSoloMnZero = crea<QCheckBox>(p, QStringLiteral("ckSoloMnZero"));
    ckNascondi = crea<QCheckBox>(p, QStringLiteral("ckNascondi"));
    ckSoloGiacenzeNonZero->setChecked(true);
    label = etichetta(p, QStringLiteral("label"));
    pic = crea<QWidget>(p, QStringLiteral("pic"));
    // Radio buttons exclude one another within one parent. The cost buttons stand on pic and the
    // unit buttons on a frame of their own, so choosing a cost does not clear the unit.
    creaSerie(opCosto, pic, QStringLiteral("opCosto"));
    // Index 1, the average cost, is the starting choice; 0 is the list cost and 2 the cost of the
    // last load.
    opCosto[1]->setChecked(true);
    auto* rigaPic = new QHBoxLayout(pic);
    rigaPic->setContentsMargins(0, 0, 0, 0);
    for (auto* o : opCosto) rigaPic->addWidget(o);
    auto* udm = crea<QWidget>(p, QStringLiteral("frameUdm"));
    creaSerie(opTipoUDM, udm, QStringLiteral("opTipoUDM"));
    opTipoUDM[0]->setChecked(true);
    auto* rigaUdm = new QHBoxLayout(udm);
    rigaUdm->setContentsMargins(0, 0, 0, 0);
    for (auto* o : opTipoUDM) rigaUdm->addWidget(o);
    lbDesSpec2 = etichetta(p, QStringLiteral("lbDesSpec2"));
    Picture = crea<QWidget>(p, QStringLiteral("Picture"));
    creaSerie(opOrdinaTaglie, Picture, QStringLiteral("opOrdinaTaglie"));
    // With the automatic exclusion off, each button is set and cleared by itself. impostaVarianti
    // has to clear the second by hand when it turns on the first, and cmdStampaGriglia_Click saves
    // the two states separately.
    for (auto* o : opOrdinaTaglie) o->setAutoExclusive(false);
    auto* rigaTaglie = new QHBoxLayout(Picture);
    rigaTaglie->setContentsMargins(0, 0, 0, 0);
    for (auto* o : opOrdinaTaglie) rigaTaglie->addWidget(o);
    LVMag = crea<QTreeView>(p, QStringLiteral("LVMag"));
    m_modelloGiacenze = new ModelloGiacenze(this);
    // Phase -1 marks a paging with nothing left to read. Set before the model is attached, it
    // keeps the view from asking for a page when no list has been requested yet.
    m_pagineGiacenze.fase = -1;
    // The model asks altre whether more lines exist and calls leggi to get them. After a failed
    // read altre answers no, so scrolling does not repeat the failure.
    m_modelloGiacenze->altre = [this] { return !m_pagineGiacenze.completa() && !m_giacenzeGuaste; };
    m_modelloGiacenze->leggi = [this] { paginaGiacenze(); };
    LVMag->setModel(m_modelloGiacenze);
    preparaLista(*LVMag);
    lbValMag = etichetta(p, QStringLiteral("lbValMag"), QStringLiteral("0,00"));
    lbValMag->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    cmdAggiornaListaGiacenze = tasto(p, QStringLiteral("cmdAggiornaListaGiacenze"));
    cmdStampa = tasto(p, QStringLiteral("cmdStampa"));
    cmdStampaGriglia = tasto(p, QStringLiteral("cmdStampaGriglia"));
    // The key stays hidden unless impostaVarianti finds names for both variants, since the grid
    // print sets out the second variant's values.
    cmdStampaGriglia->hide();
    cmdEsporta = tasto(p, QStringLiteral("cmdEsporta"));

    auto* g = new QGridLayout(p);
    g->addWidget(Label7[2], 0, 0);
    g->addWidget(txPartCodArt, 0, 1);
    g->addWidget(Label7[0], 0, 2);
    g->addWidget(txDesArt, 0, 3);
    g->addWidget(Label7[1], 1, 0);
    g->addWidget(cbFornitore[1], 1, 1, 1, 3);
    g->addWidget(lbCategoria[0], 2, 0);
    g->addWidget(cbCategoria[0], 2, 1);
    g->addWidget(lbCategoria[1], 2, 2);
    g->addWidget(cbCategoria[1], 2, 3);
    // The filters and the options take two lines each, so that the page
    // fits an 800 x 600 screen.
    auto* stock = new QGridLayout;
    // Each box as wide as its caption: a wider one would not take a click
    // past its text.
    stock->addWidget(Label1[1], 0, 0);
    stock->addWidget(ckSoloGiacenzeNonZero, 0, 1, Qt::AlignLeft);
    stock->addWidget(ckSoloMaggioriZero, 0, 2, Qt::AlignLeft);
    stock->addWidget(ckSoloMnZero, 1, 1, Qt::AlignLeft);
    stock->addWidget(ckNascondi, 1, 2, Qt::AlignLeft);
    stock->setColumnStretch(3, 1);
    g->addLayout(stock, 3, 0, 1, 4);
    auto* opzioni = new QVBoxLayout;
    auto* opzioni1 = new QHBoxLayout;
    opzioni1->addWidget(label);
    opzioni1->addWidget(pic);
    opzioni1->addWidget(udm);
    opzioni1->addStretch();
    auto* opzioni2 = new QHBoxLayout;
    opzioni2->addWidget(lbDesSpec2);
    opzioni2->addWidget(Picture);
    opzioni2->addStretch();
    opzioni->addLayout(opzioni1);
    opzioni->addLayout(opzioni2);
    g->addLayout(opzioni, 4, 0, 1, 4);
    g->addWidget(LVMag, 5, 0, 1, 4);
    g->setRowStretch(5, 1);
    auto* piede = new QHBoxLayout;
    piede->addWidget(cmdAggiornaListaGiacenze);
    piede->addWidget(cmdStampa);
    piede->addWidget(cmdStampaGriglia);
    piede->addWidget(cmdEsporta);
    piede->addStretch();
    piede->addWidget(Label2[0]);
    piede->addWidget(lbValMag);
    g->addLayout(piede, 6, 0, 1, 4);
}

// Builds the arrival page. Its entry row uses index 0 of the shared arrays and sits in picDati,
// which starts hidden.
void frmMagazzino::creaPaginaArrivi() {
    QWidget* p = picArrivi;
    cbFornitore[0] = crea<QComboBox>(p, QStringLiteral("cbFornitore_0"));
    cbFornitore[0]->setEditable(true);
    cbCodFor[0] = crea<QComboBox>(p, QStringLiteral("cbCodFor_0"));
    cbCodFor[0]->hide();
    cbTipoDoc = crea<QComboBox>(p, QStringLiteral("cbTipoDoc"));
    txNumDoc = crea<QLineEdit>(p, QStringLiteral("txNumDoc"));
    dpDataDoc = crea<CasellaData>(p, QStringLiteral("dpDataDoc"));
    dpDataDoc->setCalendarPopup(true);
    LVArrivi = crea<QTreeWidget>(p, QStringLiteral("LVArrivi"));
    preparaLista(*LVArrivi);
    picDati = crea<QWidget>(p, QStringLiteral("picDati"));
    picDati->hide();
    txCodArt[0] = crea<QLineEdit>(picDati, QStringLiteral("txCodArt_0"));
    lbDesArt[0] = etichetta(picDati, QStringLiteral("lbDesArt_0"));
    cbSpec1[0] = crea<QComboBox>(picDati, QStringLiteral("cbSpec1_0"));
    lbSpec1[0] = etichetta(picDati, QStringLiteral("lbSpec1_0"));
    cbSpec2[0] = crea<QComboBox>(picDati, QStringLiteral("cbSpec2_0"));
    lbSpec2[0] = etichetta(picDati, QStringLiteral("lbSpec2_0"));
    txQuantità[0] = crea<QLineEdit>(picDati, QStringLiteral("txQuantità_0"));
    txPrezzo[0] = crea<QLineEdit>(picDati, QStringLiteral("txPrezzo_0"));
    txSconti = crea<QLineEdit>(picDati, QStringLiteral("txSconti"));
    for (QLineEdit* t : {txQuantità[0], txPrezzo[0], txSconti}) t->setAlignment(Qt::AlignRight);
    auto* riga = new QGridLayout(picDati);
    // Captions and fields run in parallel: element i of one stands above element i of the other,
    // in column i of the entry row. A new box must be added at the same place in both, and the
    // array size and the loop limit raised.
    const std::array<QWidget*, 7> capi = {Label4[0], Label4[1], lbSpec1[0], lbSpec2[0], Label4[4], Label4[5], Label4[9]};
    const std::array<QWidget*, 7> campi = {txCodArt[0], lbDesArt[0], cbSpec1[0], cbSpec2[0], txQuantità[0], txPrezzo[0], txSconti};
    for (int i = 0; i < 7; ++i) {
        // The captions were made on the page itself and are moved into the panel, so that they
        // show and hide together with their fields.
        capi[static_cast<size_t>(i)]->setParent(picDati);
        riga->addWidget(capi[static_cast<size_t>(i)], 0, i);
        riga->addWidget(campi[static_cast<size_t>(i)], 1, i);
    }
    riga->setColumnStretch(1, 1);
    cmdNuovaRiga = tasto(p, QStringLiteral("cmdNuovaRiga"));
    cmdConfermaRiga = tasto(p, QStringLiteral("cmdConfermaRiga"));
    // The confirm key starts off and abilitaConferma turns it on as soon as a box of the row
    // changes.
    cmdConfermaRiga->setEnabled(false);
    cmdEliminaRiga = tasto(p, QStringLiteral("cmdEliminaRiga"));
    cmdEliminaRiga->setEnabled(false);
    cmdAssortimento = tasto(p, QStringLiteral("cmdAssortimento"));
    // The assortment key shows when the articles have two variants; impostaVarianti then both
    // shows and enables it, here and on the document page.
    cmdAssortimento->hide();
    cmdAssortimento->setEnabled(false);
    cmdNuovoArrivo = tasto(p, QStringLiteral("cmdNuovoArrivo"));
    cmdCercaArrivi = tasto(p, QStringLiteral("cmdCercaArrivi"));
    cmdCercaOrdine = tasto(p, QStringLiteral("cmdCercaOrdine"));
    cmdCercaOrdineEsterno = tasto(p, QStringLiteral("cmdCercaOrdineEsterno"));
    cmdImportaArrivo = tasto(p, QStringLiteral("cmdImportaArrivo"));
    cmdCaricaDocumento = tasto(p, QStringLiteral("cmdCaricaDocumento"));
    cmdListaDaPN = tasto(p, QStringLiteral("cmdListaDaPN"));
    cmdRegistraArrivo = tasto(p, QStringLiteral("cmdRegistraArrivo"));
    cmdRegistraArrivo->setEnabled(false);
    cmdSalvaRigheArrivo = tasto(p, QStringLiteral("cmdSalvaRigheArrivo"));
    cmdCaricaRigheArrivo = tasto(p, QStringLiteral("cmdCaricaRigheArrivo"));
    ckStampaArrivo = crea<QCheckBox>(p, QStringLiteral("ckStampaArrivo"));
    Label5 = etichetta(p, QStringLiteral("Label5"));
    lbTotArr = etichetta(p, QStringLiteral("lbTotArr"), QStringLiteral("0,00"));
    Label9 = etichetta(p, QStringLiteral("Label9"));
    lbTotQua = etichetta(p, QStringLiteral("lbTotQua"), QStringLiteral("0"));
    LabelIvaArr = etichetta(p, QStringLiteral("LabelIvaArr"));
    lbIvaArr = etichetta(p, QStringLiteral("lbIvaArr"), QStringLiteral("0,00"));
    LabelTotaleArr = etichetta(p, QStringLiteral("LabelTotaleArr"));
    lbTotaleArr = etichetta(p, QStringLiteral("lbTotaleArr"), QStringLiteral("0,00"));
    lbNArrivo = etichetta(p, QStringLiteral("lbNArrivo"), QStringLiteral("0"));
    lbNArrivo->hide();
    lbModifica = etichetta(p, QStringLiteral("lbModifica"));
    lbModifica->setStyleSheet(QStringLiteral("color: red"));
    lbModifica->hide();

    auto* g = new QGridLayout(p);
    // The header on two lines, the supplier and the kind of document, then
    // the number and date with the note of an arrival being changed: on one
    // line a supplier's name or the note pushed the page wider than a small
    // screen and squeezed the number to a few figures.
    auto* testa = new QVBoxLayout;
    auto* testa1 = new QHBoxLayout;
    testa1->addWidget(Label3[0]);
    testa1->addWidget(cbFornitore[0], 1);
    testa1->addWidget(Label3[2]);
    testa1->addWidget(cbTipoDoc);
    auto* testa2 = new QHBoxLayout;
    testa2->addWidget(Label3[1]);
    testa2->addWidget(txNumDoc);
    testa2->addWidget(Label3[3]);
    testa2->addWidget(dpDataDoc);
    testa2->addWidget(lbNArrivo);
    testa2->addWidget(lbModifica);
    testa2->addStretch();
    testa->addLayout(testa1);
    testa->addLayout(testa2);
    // Room for a document number of a dozen figures.
    txNumDoc->setMinimumWidth(txNumDoc->fontMetrics().horizontalAdvance(QStringLiteral("0")) * 12 + 12);
    g->addLayout(testa, 0, 0);
    g->addWidget(LVArrivi, 1, 0);
    g->setRowStretch(1, 1);
    g->addWidget(picDati, 2, 0);
    auto* righe = new QHBoxLayout;
    for (QWidget* w : std::initializer_list<QWidget*>{cmdNuovaRiga, cmdConfermaRiga, cmdEliminaRiga, cmdAssortimento})
        righe->addWidget(w);
    righe->addStretch();
    for (QWidget* w : std::initializer_list<QWidget*>{Label9, lbTotQua, Label5, lbTotArr, LabelIvaArr, lbIvaArr,
                                                      LabelTotaleArr, lbTotaleArr})
        righe->addWidget(w);
    g->addLayout(righe, 3, 0);
    // The unit note on a line of its own, so that keys and totals fit an
    // 800 x 600 screen.
    g->addWidget(Label1[0], 4, 0);
    // The sources of an arrival on two lines, so that the page fits an
    // 800 x 600 screen.
    auto* fonti = new QHBoxLayout;
    for (QWidget* w : std::initializer_list<QWidget*>{cmdNuovoArrivo, cmdCercaArrivi, cmdCercaOrdine,
                                                      cmdCercaOrdineEsterno})
        fonti->addWidget(w);
    fonti->addStretch();
    g->addLayout(fonti, 5, 0);
    auto* fonti2 = new QHBoxLayout;
    for (QWidget* w : std::initializer_list<QWidget*>{cmdImportaArrivo, cmdCaricaDocumento, cmdListaDaPN})
        fonti2->addWidget(w);
    fonti2->addStretch();
    g->addLayout(fonti2, 6, 0);
    auto* fine = new QHBoxLayout;
    for (QWidget* w : std::initializer_list<QWidget*>{cmdSalvaRigheArrivo, cmdCaricaRigheArrivo, ckStampaArrivo})
        fine->addWidget(w);
    fine->addStretch();
    fine->addWidget(cmdRegistraArrivo);
    g->addLayout(fine, 7, 0);
}

// Builds the movement history: filters, period, list and totals. Several filter boxes start
// disabled and are opened by their check box through the connections made in collegaEventi.
void frmMagazzino::creaPaginaMovimenti() {
    QWidget* p = picMovimenti;
    ckSelArticolo = crea<QCheckBox>(p, QStringLiteral("ckSelArticolo"));
    txArticolo = crea<QLineEdit>(p, QStringLiteral("txArticolo"));
    txArticolo->setEnabled(false);
    lbDescrizione = etichetta(p, QStringLiteral("lbDescrizione"));
    cbSpecMov1 = crea<QComboBox>(p, QStringLiteral("cbSpecMov1"));
    cbSpecMov2 = crea<QComboBox>(p, QStringLiteral("cbSpecMov2"));
    cbSpecMov1->setEnabled(false);
    cbSpecMov2->setEnabled(false);
    cmdCercaArt = tasto(p, QStringLiteral("cmdCercaArt"));
    cmdCercaArt->setEnabled(false);
    ckSelTipoMov = crea<QCheckBox>(p, QStringLiteral("ckSelTipoMov"));
    cbTipoMov = crea<QComboBox>(p, QStringLiteral("cbTipoMov"));
    cbTipoMov->setEnabled(false);
    ckSelCliFor = crea<QCheckBox>(p, QStringLiteral("ckSelCliFor"));
    cbLCliFor = crea<QComboBox>(p, QStringLiteral("cbLCliFor"));
    cbLCliFor->setEditable(true);
    cbLCliFor->setEnabled(false);
    cbLCodCliFor = crea<QComboBox>(p, QStringLiteral("cbLCodCliFor"));
    // The hidden codes that go with cbLCliFor, at the same index; cmdAggiorna_Click takes the
    // filter from this list.
    cbLCodCliFor->hide();
    ckDocumento = crea<QCheckBox>(p, QStringLiteral("ckDocumento"));
    cbLTipoDoc = crea<QComboBox>(p, QStringLiteral("cbLTipoDoc"));
    cbLTipoDoc->setEditable(true);
    cbLTipoDoc->setEnabled(false);
    txLNumDoc = crea<QLineEdit>(p, QStringLiteral("txLNumDoc"));
    txLNumDoc->setEnabled(false);
    // The history's pickers may hold no date: an empty one adds no condition.
    dpLDataDoc = new CasellaData(p, true);
    dpLDataDoc->setObjectName(QStringLiteral("dpLDataDoc"));
    dpDaData = new CasellaData(p, true);
    dpDaData->setObjectName(QStringLiteral("dpDaData"));
    dpAData = new CasellaData(p, true);
    dpAData->setObjectName(QStringLiteral("dpAData"));
    for (QDateEdit* d : {dpLDataDoc, dpDaData, dpAData}) d->setCalendarPopup(true);
    // Neither unit is chosen at this point. TabStrip_Click chooses the first when the page is
    // opened, and that choice runs opTipoQua_Click.
    creaSerie(opTipoQua, p, QStringLiteral("opTipoQua"));
    ckNascondiDB = crea<QCheckBox>(p, QStringLiteral("ckNascondiDB"));
    ckNascondiDB->setChecked(true);
    LVMov = crea<QTreeWidget>(p, QStringLiteral("LVMov"));
    preparaLista(*LVMov);
    lbQCar = etichetta(p, QStringLiteral("lbQCar"), QStringLiteral("0,00"));
    lbQSca = etichetta(p, QStringLiteral("lbQSca"), QStringLiteral("0,00"));
    lbDiffQua = etichetta(p, QStringLiteral("lbDiffQua"), QStringLiteral("0,00"));
    lbDiffCos = etichetta(p, QStringLiteral("lbDiffCos"), QStringLiteral("0,00"));
    lbDiffPre = etichetta(p, QStringLiteral("lbDiffPre"), QStringLiteral("0,00"));
    cmdAggiorna = tasto(p, QStringLiteral("cmdAggiorna"));
    cmdStampaLista = tasto(p, QStringLiteral("cmdStampaLista"));

    auto* g = new QGridLayout(p);
    auto* art = new QHBoxLayout;
    for (QWidget* w : std::initializer_list<QWidget*>{ckSelArticolo, txArticolo, cmdCercaArt, lbDescrizione,
                                                      cbSpecMov1, cbSpecMov2})
        art->addWidget(w);
    g->addLayout(art, 0, 0);
    // The filters on two lines, so that the page fits an 800 x 600 screen.
    auto* filtri = new QGridLayout;
    filtri->addWidget(ckSelTipoMov, 0, 0, Qt::AlignLeft);
    filtri->addWidget(cbTipoMov, 0, 1);
    filtri->addWidget(ckSelCliFor, 0, 2, Qt::AlignLeft);
    filtri->addWidget(cbLCliFor, 0, 3, 1, 3);
    filtri->addWidget(ckDocumento, 1, 0, Qt::AlignLeft);
    filtri->addWidget(cbLTipoDoc, 1, 1);
    filtri->addWidget(txLNumDoc, 1, 2);
    filtri->addWidget(dpLDataDoc, 1, 3);
    // The counterpart's name spans columns 3 to 5, so giving the free width to column 5 lets the
    // name grow while the smaller boxes keep their size.
    filtri->setColumnStretch(5, 1);
    g->addLayout(filtri, 1, 0);
    auto* periodo = new QHBoxLayout;
    for (QWidget* w : std::initializer_list<QWidget*>{Label6[0], dpDaData, Label6[1], dpAData, opTipoQua[0],
                                                      opTipoQua[1]})
        periodo->addWidget(w);
    periodo->addStretch();
    auto* periodo2 = new QVBoxLayout;
    periodo2->addLayout(periodo);
    periodo2->addWidget(ckNascondiDB);
    g->addLayout(periodo2, 2, 0);
    g->addWidget(LVMov, 3, 0);
    g->setRowStretch(3, 1);
    auto* totali = new QHBoxLayout;
    for (QWidget* w : std::initializer_list<QWidget*>{Label2[3], lbQCar, Label2[4], lbQSca, Label2[5], lbDiffQua,
                                                      Label2[2], lbDiffCos, Label2[1], lbDiffPre})
        totali->addWidget(w);
    totali->addStretch();
    g->addLayout(totali, 4, 0);
    auto* tasti = new QHBoxLayout;
    tasti->addWidget(cmdAggiorna);
    tasti->addWidget(cmdStampaLista);
    tasti->addStretch();
    g->addLayout(tasti, 5, 0);
}

// Builds the document page. The header boxes stand in picDocumento and start hidden, and the entry
// row uses index 1 of the shared arrays. Here the description is a box to type in, where the other
// two pages have a label.
void frmMagazzino::creaPaginaDocumenti() {
    QWidget* p = picDocumenti;
    cbTipoMovimento = crea<QComboBox>(p, QStringLiteral("cbTipoMovimento"));
    picDocumento = crea<QWidget>(p, QStringLiteral("picDocumento"));
    cbCliFor = crea<QComboBox>(picDocumento, QStringLiteral("cbCliFor"));
    cbCliFor->setEditable(true);
    cbCodCliFor = crea<QComboBox>(picDocumento, QStringLiteral("cbCodCliFor"));
    cbTipoDocMov = crea<QComboBox>(picDocumento, QStringLiteral("cbTipoDocMov"));
    txNumDocMov = crea<QLineEdit>(picDocumento, QStringLiteral("txNumDocMov"));
    dpDatDocMov = crea<CasellaData>(picDocumento, QStringLiteral("dpDatDocMov"));
    dpDatDocMov->setCalendarPopup(true);
    lbNMov = etichetta(picDocumento, QStringLiteral("lbNMov"));
    auto* testa = new QHBoxLayout(picDocumento);
    testa->setContentsMargins(0, 0, 0, 0);
    // The captions must move into picDocumento before they are laid out there, so that hiding the
    // panel hides them as well.
    for (size_t i : {7u, 5u, 6u, 4u}) Label3[i]->setParent(picDocumento);
    // Boxes and captions show as the reason chosen asks for them.
    for (QWidget* w : std::initializer_list<QWidget*>{cbCliFor, cbCodCliFor, cbTipoDocMov, txNumDocMov, dpDatDocMov, lbNMov,
                                                      Label3[4], Label3[5], Label3[6], Label3[7]})
        w->hide();
    for (QWidget* w : std::initializer_list<QWidget*>{Label3[7], cbCliFor, Label3[5], cbTipoDocMov, Label3[6],
                                                      txNumDocMov, Label3[4], dpDatDocMov, lbNMov})
        testa->addWidget(w);
    // The counterpart's name takes the room the other boxes leave.
    testa->setStretchFactor(cbCliFor, 1);
    picDati1 = crea<QWidget>(p, QStringLiteral("picDati1"));
    picDati1->hide();
    txCodArt[1] = crea<QLineEdit>(picDati1, QStringLiteral("txCodArt_1"));
    txDescrizione = crea<QLineEdit>(picDati1, QStringLiteral("txDescrizione"));
    cbSpec1[1] = crea<QComboBox>(picDati1, QStringLiteral("cbSpec1_1"));
    lbSpec1[1] = etichetta(picDati1, QStringLiteral("lbSpec1_1"));
    cbSpec2[1] = crea<QComboBox>(picDati1, QStringLiteral("cbSpec2_1"));
    lbSpec2[1] = etichetta(picDati1, QStringLiteral("lbSpec2_1"));
    txQuantità[1] = crea<QLineEdit>(picDati1, QStringLiteral("txQuantità_1"));
    txPrezzo[1] = crea<QLineEdit>(picDati1, QStringLiteral("txPrezzo_1"));
    txQuantità[1]->setAlignment(Qt::AlignRight);
    txPrezzo[1]->setAlignment(Qt::AlignRight);
    auto* riga = new QGridLayout(picDati1);
    // Same pairing as on the arrival page, caption i above field i, but with six columns: this row
    // has no discounts box.
    const std::array<QWidget*, 6> capi = {Label4[11], Label4[10], lbSpec1[1], lbSpec2[1], Label4[7], Label4[6]};
    const std::array<QWidget*, 6> campi = {txCodArt[1], txDescrizione, cbSpec1[1], cbSpec2[1], txQuantità[1], txPrezzo[1]};
    for (int i = 0; i < 6; ++i) {
        capi[static_cast<size_t>(i)]->setParent(picDati1);
        riga->addWidget(capi[static_cast<size_t>(i)], 0, i);
        riga->addWidget(campi[static_cast<size_t>(i)], 1, i);
    }
    riga->setColumnStretch(1, 1);
    LVDocumenti = crea<QTreeWidget>(p, QStringLiteral("LVDocumenti"));
    preparaLista(*LVDocumenti);
    cmdNuovaRigaMov = tasto(p, QStringLiteral("cmdNuovaRigaMov"));
    cmdNuovaRigaMov->setEnabled(false);
    cmdConfermaRigaMov = tasto(p, QStringLiteral("cmdConfermaRigaMov"));
    cmdConfermaRigaMov->setEnabled(false);
    cmdEliminaRigaMov = tasto(p, QStringLiteral("cmdEliminaRigaMov"));
    cmdEliminaRigaMov->setEnabled(false);
    cmdAssortimentoDocumenti = tasto(p, QStringLiteral("cmdAssortimentoDocumenti"));
    cmdAssortimentoDocumenti->hide();
    cmdAssortimentoDocumenti->setEnabled(false);
    cmdTabellMovimenti = tasto(p, QStringLiteral("cmdTabellMovimenti"));
    cmdRegistraMovimento = tasto(p, QStringLiteral("cmdRegistraMovimento"));
    cmdRegistraMovimento->setEnabled(false);
    cmdRistampa = tasto(p, QStringLiteral("cmdRistampa"));
    cmdSalvaRighe = tasto(p, QStringLiteral("cmdSalvaRighe"));
    cmdCaricaRighe = tasto(p, QStringLiteral("cmdCaricaRighe"));
    cmdCaricaTrasferimento = tasto(p, QStringLiteral("cmdCaricaTrasferimento"));
    cmdCaricaTrasferimento->hide();
    lbModificaDocumento = etichetta(p, QStringLiteral("lbModificaDocumento"));
    lbModificaDocumento->setStyleSheet(QStringLiteral("color: red"));
    lbModificaDocumento->hide();
    lbDsQua = etichetta(p, QStringLiteral("lbDsQua"));
    Label8 = etichetta(p, QStringLiteral("Label8"));
    lbTotDoc = etichetta(p, QStringLiteral("lbTotDoc"), QStringLiteral("0,00"));
    LabelIvaMov = etichetta(p, QStringLiteral("LabelIvaMov"));
    lbIvaMov = etichetta(p, QStringLiteral("lbIvaMov"), QStringLiteral("0,00"));
    LabelTotaleMov = etichetta(p, QStringLiteral("LabelTotaleMov"));
    lbTotaleMov = etichetta(p, QStringLiteral("lbTotaleMov"), QStringLiteral("0,00"));

    auto* g = new QGridLayout(p);
    auto* causale = new QHBoxLayout;
    causale->addWidget(Label3[8]);
    causale->addWidget(cbTipoMovimento, 1);
    causale->addWidget(cmdTabellMovimenti);
    causale->addWidget(lbModificaDocumento);
    g->addLayout(causale, 0, 0);
    g->addWidget(picDocumento, 1, 0);
    g->addWidget(LVDocumenti, 2, 0);
    g->setRowStretch(2, 1);
    g->addWidget(picDati1, 3, 0);
    auto* righe = new QHBoxLayout;
    for (QWidget* w : std::initializer_list<QWidget*>{cmdNuovaRigaMov, cmdConfermaRigaMov, cmdEliminaRigaMov,
                                                      cmdAssortimentoDocumenti})
        righe->addWidget(w);
    righe->addStretch();
    for (QWidget* w : std::initializer_list<QWidget*>{Label8, lbTotDoc, LabelIvaMov, lbIvaMov, LabelTotaleMov,
                                                      lbTotaleMov})
        righe->addWidget(w);
    g->addLayout(righe, 4, 0);
    // The unit note on a line of its own, so that keys and totals fit an
    // 800 x 600 screen.
    g->addWidget(lbDsQua, 5, 0);
    auto* fine = new QHBoxLayout;
    for (QWidget* w : std::initializer_list<QWidget*>{cmdSalvaRighe, cmdCaricaRighe, cmdCaricaTrasferimento, cmdRistampa})
        fine->addWidget(w);
    fine->addStretch();
    fine->addWidget(cmdRegistraMovimento);
    g->addLayout(fine, 6, 0);
}

// Builds the inventory page. Its entry row uses index 2 of the shared arrays and has no price,
// which is why the handlers test the index before touching a price box.
void frmMagazzino::creaPaginaInventario() {
    QWidget* p = picInventario;
    creaSerie(opFiltro, p, QStringLiteral("opFiltro"));
    opFiltro[0]->setChecked(true);
    txFiltro = crea<QLineEdit>(p, QStringLiteral("txFiltro"));
    // The filter text starts hidden because the choice made above is to show everything, which
    // needs no text.
    txFiltro->hide();
    ckEsistenze = crea<QCheckBox>(p, QStringLiteral("ckEsistenze"));
    picDatiInv = crea<QWidget>(p, QStringLiteral("picDatiInv"));
    picDatiInv->hide();
    txCodArt[2] = crea<QLineEdit>(picDatiInv, QStringLiteral("txCodArt_2"));
    lbDesArt[2] = etichetta(picDatiInv, QStringLiteral("lbDesArt_2"));
    cbSpec1[2] = crea<QComboBox>(picDatiInv, QStringLiteral("cbSpec1_2"));
    lbSpec1[2] = etichetta(picDatiInv, QStringLiteral("lbSpec1_2"));
    cbSpec2[2] = crea<QComboBox>(picDatiInv, QStringLiteral("cbSpec2_2"));
    lbSpec2[2] = etichetta(picDatiInv, QStringLiteral("lbSpec2_2"));
    txQuantità[2] = crea<QLineEdit>(picDatiInv, QStringLiteral("txQuantità_2"));
    txQuantità[2]->setAlignment(Qt::AlignRight);
    auto* riga = new QGridLayout(picDatiInv);
    const std::array<QWidget*, 5> capi = {Label4[2], Label4[3], lbSpec1[2], lbSpec2[2], Label4[8]};
    const std::array<QWidget*, 5> campi = {txCodArt[2], lbDesArt[2], cbSpec1[2], cbSpec2[2], txQuantità[2]};
    for (int i = 0; i < 5; ++i) {
        capi[static_cast<size_t>(i)]->setParent(picDatiInv);
        riga->addWidget(capi[static_cast<size_t>(i)], 0, i);
        riga->addWidget(campi[static_cast<size_t>(i)], 1, i);
    }
    riga->setColumnStretch(1, 1);
    LVInventario = crea<QTreeView>(p, QStringLiteral("LVInventario"));
    // The model is made as a child of its list and goes when the list goes. It must be in place
    // before creaColonne, which sets headings and widths through it.
    LVInventario->setModel(new ModelloPagine(LVInventario));
    preparaLista(*LVInventario);
    Label10 = etichetta(p, QStringLiteral("Label10"));
    cmdNuovaRigaInv = tasto(p, QStringLiteral("cmdNuovaRigaInv"));
    cmdConfermaRigaInv = tasto(p, QStringLiteral("cmdConfermaRigaInv"));
    cmdConfermaRigaInv->setEnabled(false);
    cmdEliminaRigaInv = tasto(p, QStringLiteral("cmdEliminaRigaInv"));
    cmdEliminaRigaInv->setEnabled(false);
    cmdNuovoInventario = tasto(p, QStringLiteral("cmdNuovoInventario"));
    cmdSostituisciInventario = tasto(p, QStringLiteral("cmdSostituisciInventario"));
    cmdPalmoScan = tasto(p, QStringLiteral("cmdPalmoScan"));

    auto* g = new QGridLayout(p);
    auto* filtro = new QHBoxLayout;
    for (QWidget* w : std::initializer_list<QWidget*>{opFiltro[0], opFiltro[1], opFiltro[2], txFiltro, ckEsistenze})
        filtro->addWidget(w);
    filtro->addStretch();
    g->addLayout(filtro, 0, 0);
    g->addWidget(Label10, 1, 0);
    g->addWidget(LVInventario, 2, 0);
    g->setRowStretch(2, 1);
    g->addWidget(picDatiInv, 3, 0);
    g->addWidget(Label1[2], 4, 0);
    auto* righe = new QHBoxLayout;
    for (QWidget* w : std::initializer_list<QWidget*>{cmdNuovaRigaInv, cmdConfermaRigaInv, cmdEliminaRigaInv, cmdPalmoScan})
        righe->addWidget(w);
    righe->addStretch();
    g->addLayout(righe, 5, 0);
    g->addWidget(cmdNuovoInventario, 6, 0);
    g->addWidget(cmdSostituisciInventario, 7, 0);
}

// Gives the five lists their columns. Third and fourth are the two variants in each list; their
// captions stay blank until impostaVarianti knows the names. Other code refers to columns by
// number, so inserting one means going through those numbers too.
void frmMagazzino::creaColonne() {
    const QString nessuna;
    colonneLista(*LVArrivi, {{"codice", 0, 1500}, {"descrizione", 0, 2670}, {"", 0, 1410}, {"", 0, 1300},
                             {"quantità", 1, 1100}, {"costo unit.", 1, 1260}, {"", 0, 0}, {"", 0, 0}});
    colonneLista(*LVDocumenti, {{"codice", 0, 1750}, {"descrizione", 0, 4210}, {"", 0, 1410}, {"", 0, 1300},
                                {"quantità", 1, 1100}, {"costo unit.", 1, 1600}, {"", 0, 0}, {"", 0, 0}});
    // Counted from 0, columns 6, 7, 9 and 11 are those cmdAggiorna_Click aligns again on each
    // line. Counted from 1, cost and price are 11 and 12, the two that dopoRidimensionamento shuts
    // when costs are hidden.
    colonneLista(*LVMov, {{"codice", 0, 1450}, {"descrizione", 0, 1460}, {"", 0, 1200}, {"", 0, 1000},
                          {"data e ora", 0, 1200}, {"causale", 0, 1500}, {"t.doc.", 2, 690}, {"n.doc.", 1, 975},
                          {"data doc.", 0, 1380}, {"quant.", 1, 825}, {"costo", 0, 1140}, {"prezzo", 1, 1140},
                          {"cliente/fornitore", 0, 2000}});
    // The history's captions read whole ("quant.").
    for (int c = 0; c < LVMov->columnCount(); ++c)
        if (LVMov->header()->sectionSize(c) > 0)
            LVMov->header()->resizeSection(c, std::max(LVMov->header()->sectionSize(c),
                                                       LVMov->header()->sectionSizeHint(c)));
    {
        // The inventory list is a model of the window's own rows.
        const std::initializer_list<Colonna> colonne = {{"codice", 0, 1750},    {"descrizione", 0, 4210},
                                                        {"", 0, 1410},          {"", 0, 1300},
                                                        {"q.risult.", 1, 1300}, {"q.contata", 1, 1300},
                                                        {"", 0, 0},             {"", 0, 0},
                                                        {"", 0, 0}};
        QStringList titoli;
        QList<bool> destra;
        // Headings and alignment are gathered in step, one entry in each per column. The model is
        // told only which columns stand to the right, so a centred column would count as left.
        for (const Colonna& c : colonne) {
            titoli << (*c.intestazione ? Traduci(QString::fromUtf8(c.intestazione)) : QString());
            destra << (c.allineamento == 1);
        }
        // The model must have its columns before the widths are set: a header ignores a resize of
        // a section it does not have yet.
        modelloInventario()->setColonne(titoli, destra);
        int n = 0;
        for (const Colonna& c : colonne) LVInventario->header()->resizeSection(n++, c.larghezza / 15);
    }
    m_modelloGiacenze->setIntestazioni({Traduci(QStringLiteral("codice")), Traduci(QStringLiteral("descrizione")),
                                        nessuna, nessuna, Traduci(QStringLiteral("q.esist.")),
                                        Traduci(QStringLiteral("valore esist.")), Traduci(QStringLiteral("q.ord."))});
    // One width for each of the seven headings above. The last is 0, so the ordered quantity is in
    // the list but out of sight; the description gets 4210 / 15 = 280 pixels.
    const std::array<int, 7> larghezze = {1750, 4210, 1410, 1300, 1100, 1550, 0};
    for (int c = 0; c < 7; ++c) LVMag->header()->resizeSection(c, larghezze[static_cast<size_t>(c)] / 15);
}

// Connects the controls to their handlers. Where the handler must also run when the window itself
// changes a choice, toggled or textChanged is used; clicked, activated and textEdited answer to
// the operator alone.
void frmMagazzino::collegaEventi() {
    // The click signal is used, not the change of tab: clicking the tab already open prepares its
    // page again, and a change made by code runs nothing. Qt gives -1 for a click beside the tabs,
    // and then the current page is run again.
    connect(TabStrip, &QTabBar::tabBarClicked, this, [this](int i) {
        // The signal may arrive before the bar has moved to the new tab. Setting the index here
        // makes TabStrip_Click read the key of the tab that was clicked.
        if (i >= 0) TabStrip->setCurrentIndex(i);
        TabStrip_Click();
    });
    connect(&Timer, &QTimer::timeout, this, &frmMagazzino::Timer_Timer);
    connect(cmdAggiornaListaGiacenze, &QPushButton::clicked, this, &frmMagazzino::cmdAggiornaListaGiacenze_Click);
    connect(ckSoloGiacenzeNonZero, &QCheckBox::clicked, this, &frmMagazzino::ckSoloGiacenzeNonZero_Click);
    connect(ckSoloMaggioriZero, &QCheckBox::clicked, this, &frmMagazzino::ckSoloMaggioriZero_Click);
    connect(ckSoloMnZero, &QCheckBox::clicked, this, &frmMagazzino::ckSoloMnZero_Click);
    // Changing a radio choice sends toggled twice, once from the button going off and once from
    // the one going on. Only the second is acted on, so the handler runs once per change.
    for (int i = 0; i < 3; ++i)
        connect(opCosto[static_cast<size_t>(i)], &QRadioButton::toggled, this, [this, i](bool on) {
            if (on) opCosto_Click(i);
        });
    for (int i = 0; i < 2; ++i)
        connect(opTipoUDM[static_cast<size_t>(i)], &QRadioButton::toggled, this, [this, i](bool on) {
            if (on) opTipoUDM_Click(i);
        });
    connect(cmdStampa, &QPushButton::clicked, this, &frmMagazzino::cmdStampa_Click);
    connect(cmdEsporta, &QPushButton::clicked, this, &frmMagazzino::cmdEsporta_Click);
    connect(cmdStampaGriglia, &QPushButton::clicked, this, &frmMagazzino::cmdStampaGriglia_Click);
    connect(cmdNuovoArrivo, &QPushButton::clicked, this, &frmMagazzino::cmdNuovoArrivo_Click);
    connect(cmdAggiorna, &QPushButton::clicked, this, &frmMagazzino::cmdAggiorna_Click);
    connect(cmdStampaLista, &QPushButton::clicked, this, &frmMagazzino::cmdStampaLista_Click);
    connect(cmdCercaArt, &QPushButton::clicked, this, [this] { cercaArticoloMovimenti(); });
    for (int i = 0; i < 2; ++i)
        connect(opTipoQua[static_cast<size_t>(i)], &QRadioButton::toggled, this, [this, i](bool on) {
            if (on) opTipoQua_Click(i);
        });
    connect(ckSelArticolo, &QCheckBox::clicked, this, [this](bool on) {
        txArticolo->setEnabled(on);
        cmdCercaArt->setEnabled(on);
        dipingiInterruttore(*ckSelArticolo, on);
    });
    connect(ckSelTipoMov, &QCheckBox::clicked, this, [this](bool on) {
        cbTipoMov->setEnabled(on);
        dipingiInterruttore(*ckSelTipoMov, on);
    });
    connect(ckNascondiDB, &QCheckBox::clicked, this, [this](bool on) { dipingiInterruttore(*ckNascondiDB, on); });
    connect(ckSelCliFor, &QCheckBox::clicked, this, [this](bool on) { cbLCliFor->setEnabled(on); });
    connect(ckDocumento, &QCheckBox::clicked, this, [this](bool on) {
        cbLTipoDoc->setEnabled(on);
        txLNumDoc->setEnabled(on);
        dpLDataDoc->setEnabled(on);
    });
    collegaDocumenti();
    // Spaces at either end go as they are typed, for instance those pasted with a code. setText
    // does not send textEdited, so the correction does not call itself again.
    connect(txArticolo, &QLineEdit::textEdited, this, [this](const QString& t) {
        if (t != t.trimmed()) txArticolo->setText(t.trimmed());
    });
    txArticolo->installEventFilter(this);
    onFieldExit(txArticolo, [this] { txArticolo_LostFocus(); });
    // The three entry rows are wired alike, the index telling the handlers which page is meant.
    // textChanged also fires when code fills a box, so an article brought in by the picker enables
    // the confirm key just as typing does.
    for (int i = 0; i < 3; ++i) {
        const size_t k = static_cast<size_t>(i);
        txCodArt[k]->installEventFilter(this);
        onFieldExit(txCodArt[k], [this, i] { txCodArt_LostFocus(i); });
        txQuantità[k]->installEventFilter(this);
        connect(txCodArt[k], &QLineEdit::textChanged, this, [this, i] { abilitaConferma(i); });
        connect(txQuantità[k], &QLineEdit::textChanged, this, [this, i] { abilitaConferma(i); });
        connect(cbSpec1[k], &QComboBox::activated, this, [this, i] { abilitaConferma(i); });
        connect(cbSpec2[k], &QComboBox::activated, this, [this, i] { abilitaConferma(i); });
    }
    // Price boxes exist for the arrival and the document alone, so this loop stops at 2.
    for (int i = 0; i < 2; ++i) {
        const size_t k = static_cast<size_t>(i);
        txPrezzo[k]->installEventFilter(this);
        connect(txPrezzo[k], &QLineEdit::textChanged, this, [this, i] { abilitaConferma(i); });
    }
    connect(cmdConfermaRiga, &QPushButton::clicked, this, &frmMagazzino::cmdConfermaRiga_Click);
    connect(cmdConfermaRigaMov, &QPushButton::clicked, this, &frmMagazzino::cmdConfermaRigaMov_Click);
    connect(cmdConfermaRigaInv, &QPushButton::clicked, this, &frmMagazzino::cmdConfermaRigaInv_Click);
    collegaInventario();
    connect(LVMov, &QTreeWidget::itemClicked, this, [this] { LVMov_Click(); });
    LVMov->header()->setSectionsClickable(true);
    connect(LVMov->header(), &QHeaderView::sectionClicked, this, &frmMagazzino::LVMov_ColumnClick);
    // The name lists search as the operator types; a name chosen, by the
    // operator or by the window, chooses its code at the same index.
    collegaAnagrafiche(*cbFornitore[0], *cbCodFor[0], [this] {
        if (m_aperta) CercaFornitoreCombo(m_stato.mConn, *cbFornitore[0], *cbCodFor[0]);
    });
    collegaAnagrafiche(*cbFornitore[1], *cbCodFor[1], [this] {
        // An emptied filter box removes the supplier filter without a search.
        if (cbFornitore[1]->currentText().trimmed().isEmpty()) {
            // Index -1 leaves neither a name nor a code chosen, and AggiornaListaGiacenze then
            // applies no supplier filter. The text is emptied after it so that the box itself
            // shows nothing.
            scegliAnagrafica(*cbFornitore[1], *cbCodFor[1], -1);
            cbFornitore[1]->setEditText(QString());
        } else if (m_aperta) {
            CercaFornitoreCombo(m_stato.mConn, *cbFornitore[1], *cbCodFor[1]);
        }
    });
    collegaAnagrafiche(*cbLCliFor, *cbLCodCliFor, [this] {
        if (m_aperta) CercaAnagraficaCombo(m_stato.mConn, *cbLCliFor, *cbLCodCliFor);
    });
}

// ---------------------------------------------------------------- loading

void frmMagazzino::Form_Load() {
    // Opens the connection and finishes the window. Most of the steps run even when the connection
    // fails, so the operator still sees a complete, disabled window.
    m_aperta = db::ApriConnessione(m_stato.mConn, gConnectionString);
    // Without a connection each control is switched off. The later steps that need the database
    // are guarded by m_aperta as well.
    if (!m_aperta)
        for (QWidget* w : findChildren<QWidget*>()) w->setEnabled(false);
    impostaDidascalie();
    if (m_aperta) impostaCombo();
    impostaOpzioniArrivo();
    // The variant names decide which columns are folded away, so this comes before salvaColonne:
    // the stored widths must be those of the final layout, because a later resize brings them
    // back.
    impostaVarianti();
    salvaColonne();
    impostaTerminale();
    nascondiCosti();
    ImpostaStileForm(*this);
    dipingiInterruttore(*ckSoloGiacenzeNonZero, true);
    SetTabHeaderColor(gColWindow);
    for (size_t i = 1; i <= 5; ++i) gColoriTab[i] = gColWindow;
    SetTabBackColor(gColTextOnWindow);
    SubclassTabStrip(*TabStrip);
    // Changing the tab from code does not run the page's preparation, which is tied to the click
    // signal; hence the direct call to TabStrip_Click below.
    TabStrip->setCurrentIndex(0);
    // From here on resizeEvent may adjust the columns. Earlier resizes were passed over, so the
    // adjustment is made once by hand at the end.
    m_caricata = true;
    TabStrip_Click();
    dopoRidimensionamento();
}

// Sets the visible texts, most of them through the translation. Controls whose caption depends on
// a setting get it elsewhere: the variants in impostaVarianti and the two terminal keys in
// impostaTerminale.
void frmMagazzino::impostaDidascalie() {
    const std::array<const char*, 5> schede = {"giacenze", "arrivo merce", "movimenti/schede", "carico/scarico",
                                               "inventario"};
    for (int i = 0; i < 5; ++i) TabStrip->setTabText(i, Traduci(QString::fromUtf8(schede[static_cast<size_t>(i)])));
    // The literals hold accented letters in UTF-8, as in "quantità"; read as Latin-1 they would
    // neither show properly nor match their translation.
    auto t = [](const char* s) { return Traduci(QString::fromUtf8(s)); };
    // Stock page.
    Label7[2]->setText(t("artic. con codice contenente"));
    Label7[0]->setText(t("articoli con descriz. contenente"));
    Label7[1]->setText(t("solo articoli di questo fornitore"));
    lbCategoria[0]->setText(Traduci(gNomeCatMer1));
    lbCategoria[1]->setText(Traduci(gNomeCatMer2));
    Label1[1]->setText(QStringLiteral("solo articoli con giacenza:"));
    ckSoloGiacenzeNonZero->setText(QStringLiteral("<> 0"));
    ckSoloMaggioriZero->setText(QStringLiteral(" > 0"));
    ckSoloMnZero->setText(QStringLiteral(" < 0"));
    ckNascondi->setText(QStringLiteral("articoli nascosti"));
    label->setText(QStringLiteral("valorizza al costo:"));
    opCosto[0]->setText(QStringLiteral("listino"));
    opCosto[1]->setText(QStringLiteral("medio"));
    opCosto[2]->setText(QStringLiteral("ultimo carico"));
    opTipoUDM[0]->setText(t("UDM acquisto"));
    opTipoUDM[1]->setText(t("UDM vendita"));
    lbDesSpec2->setText(t("in stampa griglia ordina"));
    opOrdinaTaglie[0]->setText(t("per descrizione"));
    opOrdinaTaglie[1]->setText(t("per codice"));
    Label2[0]->setText(t("valore totale"));
    cmdAggiornaListaGiacenze->setText(t("aggiorna lista"));
    cmdStampa->setText(t("stampa lista"));
    cmdStampaGriglia->setText(t("stampa in griglia"));
    cmdEsporta->setText(t("esporta lista"));
    // Arrival page.
    Label3[0]->setText(t("fornitore"));
    Label3[2]->setText(t("tipo docum."));
    Label3[1]->setText(t("numero doc."));
    Label3[3]->setText(t("data documento"));
    Label4[0]->setText(t("codice"));
    Label4[1]->setText(t("descrizione"));
    Label4[4]->setText(t("quantità"));
    Label4[5]->setText(t("costo"));
    Label4[9]->setText(t("sconti"));
    cmdNuovaRiga->setText(t("nuova riga"));
    cmdConfermaRiga->setText(t("conferma riga"));
    cmdEliminaRiga->setText(t("elimina riga"));
    cmdAssortimento->setText(t("assortimento"));
    cmdNuovoArrivo->setText(t("nuovo arrivo"));
    cmdCercaArrivi->setText(t("modifica arrivo"));
    cmdCercaOrdine->setText(t("lista da ordine"));
    cmdCercaOrdineEsterno->setText(QStringLiteral("lista da ordine esterno"));
    cmdImportaArrivo->setText(t("importa arrivo"));
    cmdCaricaDocumento->setText(QStringLiteral("carica da documento"));
    cmdRegistraArrivo->setText(t("registra arrivo"));
    cmdSalvaRigheArrivo->setText(t("salva righe"));
    cmdCaricaRigheArrivo->setText(t("carica righe"));
    ckStampaArrivo->setText(t("stampa lista"));
    Label5->setText(t("totale"));
    Label9->setText(t("tot.qua."));
    LabelIvaArr->setText(t("IVA"));
    LabelTotaleArr->setText(t("totale doc."));
    lbModifica->setText(t("modifica arrivo già registrato"));
    Label1[0]->setText(t("quantità in unità di misura di acquisto"));
    // Movement page.
    ckSelArticolo->setText(t("articolo"));
    cmdCercaArt->setText(t("cerca"));
    ckSelTipoMov->setText(t("tipo mov."));
    ckSelCliFor->setText(t("cliente/fornitore"));
    ckDocumento->setText(t("documento"));
    Label6[0]->setText(t("da data"));
    Label6[1]->setText(t("a data"));
    opTipoQua[0]->setText(t("quantità in UDM acquisto"));
    opTipoQua[1]->setText(t("quantità in UDM vendita"));
    ckNascondiDB->setText(t("non mostrare articoli composti"));
    Label2[3]->setText(t("q.caricata"));
    Label2[4]->setText(t("q.scaricata"));
    Label2[5]->setText(t("differ.qua."));
    Label2[2]->setText(t("differ.costo"));
    Label2[1]->setText(t("differ.prezzo"));
    cmdAggiorna->setText(t("aggiorna lista secondo filtri impostati"));
    cmdStampaLista->setText(t("stampa lista presente a video"));
    // Document page.
    Label3[8]->setText(t("tipo documento"));
    Label3[7]->setText(t("cliente/fornitore"));
    Label3[5]->setText(t("tipo docum."));
    Label3[6]->setText(t("numero doc."));
    Label3[4]->setText(t("data documento"));
    Label4[11]->setText(t("codice"));
    Label4[10]->setText(t("descrizione"));
    Label4[7]->setText(t("quantità"));
    Label4[6]->setText(t("importo"));
    cmdNuovaRigaMov->setText(t("nuova riga"));
    cmdConfermaRigaMov->setText(t("conferma riga"));
    cmdEliminaRigaMov->setText(t("elimina riga"));
    cmdAssortimentoDocumenti->setText(t("assortimento"));
    cmdTabellMovimenti->setText(t("tabella tipi movimento"));
    cmdRegistraMovimento->setText(t("registra movimento"));
    cmdRistampa->setText(t("modifica/ristampa documenti"));
    cmdSalvaRighe->setText(t("salva righe"));
    cmdCaricaRighe->setText(t("carica righe"));
    cmdCaricaTrasferimento->setText(t("carica trasf."));
    lbModificaDocumento->setText(t("modifica di documento emesso"));
    Label8->setText(t("impon. documento"));
    LabelIvaMov->setText(t("IVA"));
    LabelTotaleMov->setText(t("totale doc."));
    // Inventory page.
    opFiltro[0]->setText(QStringLiteral("mostra tutti"));
    opFiltro[1]->setText(QStringLiteral("filtra per codice"));
    opFiltro[2]->setText(QStringLiteral("filtra per descrizione"));
    ckEsistenze->setText(QStringLiteral("esistenze come contate"));
    Label4[2]->setText(t("codice"));
    Label4[3]->setText(t("descrizione"));
    Label4[8]->setText(t("quantità"));
    Label1[2]->setText(t("N.B. le quantità vanno espresse nell'un. di misura di acquisto"));
    Label10->setText(t("lista inventario"));
    cmdNuovaRigaInv->setText(t("nuova riga"));
    cmdConfermaRigaInv->setText(t("conferma riga"));
    cmdEliminaRigaInv->setText(t("elimina riga"));
    // The twenty spaces and the final full stop are part of the text handed to Traduci. Changing
    // their number makes a different text to translate.
    cmdNuovoInventario->setText(
        Traduci(QStringLiteral("azzera merce contata e prepara nuovo inventario (fare solo prima di iniziare)") +
                QString(20, QLatin1Char(' ')) + QLatin1Char('.')));
    cmdSostituisciInventario->setText(
        t("registra inventario e aggiorna magazzino (fare solo una volta quando è finito l'inventario)"));
}

// Fills the choice lists that depend on the database and sets the starting period. Form_Load calls
// it only with the connection open.
void frmMagazzino::impostaCombo() {
    db::Connection& c = m_stato.mConn;
    // A shop's tens of thousands of customers and suppliers are on no page
    // as it opens: each list reads them when the operator first opens it.
    AnagraficheAlBisogno(c, *cbLCliFor, *cbLCodCliFor, QStringLiteral("A"));
    for (size_t i = 0; i < 2; ++i) AnagraficheAlBisogno(c, *cbFornitore[i], *cbCodFor[i], QStringLiteral("F"));
    CompilaComboTipiMov();
    RiempiCombo(c, *cbCategoria[0], QStringLiteral("CATMER1"), QStringLiteral("CM1_"));
    RiempiCombo(c, *cbCategoria[1], QStringLiteral("CATMER2"), QStringLiteral("CM2_"));
    // The entry for everything is put in after the categories are loaded, so that it stands at
    // index 0. AggiornaListaGiacenze relies on this: it filters by category only when the index is
    // above 0.
    for (QComboBox* cb : cbCategoria) {
        cb->insertItem(0, QLatin1Char(' ') + Traduci(QStringLiteral("- tutto -")));
        cb->setCurrentIndex(0);
    }
    const QDate oggi = Clock::today();
    // The history opens on the last week: on the 15th the period runs from the 8th to the 15th.
    dpDaData->setDate(oggi.addDays(-7));
    dpAData->setDate(oggi);
    for (QComboBox* cb : {cbTipoDoc, cbTipoDocMov}) {
        cb->addItems({QStringLiteral("DDT"), QStringLiteral("Fattura"), QStringLiteral("Altro")});
        // No kind of document is chosen in advance; index -1 leaves the box blank.
        cb->setCurrentIndex(-1);
    }
    // The history filter works on one-letter kinds, where the two lists above show whole words.
    // The first entry is a blank, chosen at the start.
    cbLTipoDoc->addItems({QStringLiteral(" "), QStringLiteral("D"), QStringLiteral("F"), QStringLiteral("A")});
    cbLTipoDoc->setCurrentIndex(0);
}

// Fills two lists from one reading of the movement reasons: the history filter and the reasons a
// document can be made with. They follow different rules, so the same reason may be in both, in
// one or in neither.
void frmMagazzino::CompilaComboTipiMov() {
    try {
        db::Recordset rs;
        if (!db::ApriRecordset(rs, QStringLiteral("SELECT * FROM CAUSALIMAGAZZINO ORDER BY CA_DESCRIZIONE"),
                               m_stato.mConn))
            return;
        // The lists are emptied once the query has opened; if it does not open, they keep what
        // they held.
        cbTipoMov->clear();
        cbTipoMovimento->clear();
        for (; !rs.eof(); rs.moveNext()) {
            // The code is kept in the entry itself, pushed out of sight by a hundred spaces.
            // cmdAggiorna_Click takes the last three characters and trims them: an entry ending in
            // a space and "VE" gives "VE". A code longer than three characters would be cut there.
            const QString voce =
                rs.text(QStringLiteral("CA_DESCRIZIONE")) + QString(100, QLatin1Char(' ')) + rs.text(QStringLiteral("CA_CODICE"));
            // The history filter lists a reason when its CA_M_Q_ESI is not zero.
            if (rs.number(QStringLiteral("CA_M_Q_ESI")) != 0) cbTipoMov->addItem(voce);
            // System reasons are kept out of the document list, with the single exception of the
            // one coded VE, in capitals or not.
            if (!rs.flag(QStringLiteral("CA_SISTEMA")) ||
                rs.text(QStringLiteral("CA_CODICE")).compare(QLatin1String("VE"), Qt::CaseInsensitive) == 0)
                cbTipoMovimento->addItem(voce);
        }
        // No reason is chosen until the operator chooses one: the first
        // shown would bring no boxes, as its choice never ran.
        cbTipoMovimento->setCurrentIndex(-1);
    } catch (const RuntimeError& e) {
        MostraErrore(e, QStringLiteral("Procedura CompilaComboTipiMov di Form frmMagazzino"));
    }
}

// Chooses which key brings in an arrival from outside, from two settings. They are applied in
// turn, so with both on the second wins: cmdCaricaDocumento shows, while cmdImportaArrivo and
// cmdCercaOrdineEsterno are hidden.
void frmMagazzino::impostaOpzioniArrivo() {
    bool errore = false;
    const bool importa = verita(LeggiIni(QStringLiteral("IMPORTAARRIVI"), QStringLiteral("0"), QStringLiteral("CONFIG")), errore);
    const bool punti =
        verita(LeggiIni(QStringLiteral("CARICADAPUNTIVENDITA"), QStringLiteral("0"), QStringLiteral("CONFIG")), errore);
    if (importa) {
        cmdImportaArrivo->show();
        cmdCercaOrdineEsterno->hide();
        cmdCaricaDocumento->hide();
    }
    if (punti) {
        cmdCaricaDocumento->show();
        cmdCercaOrdineEsterno->hide();
        cmdImportaArrivo->hide();
    }
    // An unreadable value has already counted as on. The message comes after both settings are
    // applied, and once even if neither could be read.
    if (errore) MostraErrore(13, QStringLiteral("Tipo non corrispondente"), QStringLiteral("in Form_Load di Form frmMagazzino"));
}

// Fits boxes, headings and columns to the number of variants the articles have: none, one or two.
// An empty first name means no variants, whatever the second one holds.
void frmMagazzino::impostaVarianti() {
    cbSpecMov1->show();
    cbSpecMov2->show();
    const std::array<QTreeView*, 5> liste = {LVMag, LVMov, LVInventario, LVArrivi, LVDocumenti};
    // Adds the width of one column to another and shuts the first, so the list stays as wide as
    // before. In the stock list, folding column 4 into 2 makes 280 + 86 = 366 pixels.
    auto allarga = [](QTreeView& l, int in, int da) {
        impostaLarghezza(l, in, larghezza(l, in) + larghezza(l, da));
        impostaLarghezza(l, da, 0);
    };
    if (!gNomeSpec1.isEmpty()) {
        const QString n1 = Traduci(gNomeSpec1);
        const QString n2 = gNomeSpec2.isEmpty() ? QString() : Traduci(gNomeSpec2);
        for (auto* l : lbSpec1) l->setText(n1);
        for (auto* l : lbSpec2) l->setText(n2);
        for (QTreeView* l : liste) {
            intestazione(*l, 3, n1);
            intestazione(*l, 4, n2);
        }
        if (!gNomeSpec2.isEmpty()) {
            lbDesSpec2->setText(Traduci(QStringLiteral("in stampa griglia ordina")) + QLatin1Char(' ') + n2);
            lbDesSpec2->show();
            for (auto* o : opOrdinaTaglie) o->show();
            // The two settings are read one after the other. With nothing stored yet the defaults
            // are "1" for the code and "0" for the description, so sizes are ordered by code.
            if (GetSetting(db::NomeEseguibile(), QStringLiteral("STAMPEBARCODE"), QStringLiteral("ORDINATAGLIECODICE"),
                           QStringLiteral("1")) == QLatin1String("1"))
                opOrdinaTaglie[1]->setChecked(true);
            // A stored order by description prevails over the order by code. The other button is
            // cleared here by hand because the two do not exclude each other.
            if (GetSetting(db::NomeEseguibile(), QStringLiteral("STAMPEBARCODE"), QStringLiteral("ORDINATAGLIEDESCRIZIONE"),
                           QStringLiteral("0")) == QLatin1String("1")) {
                opOrdinaTaglie[0]->setChecked(true);
                opOrdinaTaglie[1]->setChecked(false);
            }
            cmdStampaGriglia->show();
            for (QPushButton* b : {cmdAssortimento, cmdAssortimentoDocumenti}) {
                b->show();
                b->setEnabled(true);
            }
        } else {
            // With one variant the second one's boxes and captions go, and its column gives its
            // room to the description.
            for (QWidget* w : std::initializer_list<QWidget*>{cbSpec2[0], cbSpec2[1], cbSpec2[2], lbSpec2[0],
                                                              lbSpec2[1], lbSpec2[2], cbSpecMov2})
                w->hide();
            for (QTreeView* l : {LVMag, static_cast<QTreeView*>(LVInventario), static_cast<QTreeView*>(LVMov),
                                 static_cast<QTreeView*>(LVArrivi), static_cast<QTreeView*>(LVDocumenti)})
                allarga(*l, 2, 4);
            lbDesSpec2->hide();
            for (auto* o : opOrdinaTaglie) o->hide();
        }
        return;
    }
    // With no variants at all, the boxes of the three entry rows and of the history are hidden.
    for (size_t i = 0; i < 3; ++i)
        for (QWidget* w : std::initializer_list<QWidget*>{cbSpec1[i], cbSpec2[i], lbSpec1[i], lbSpec2[i]}) w->hide();
    cbSpecMov1->hide();
    cbSpecMov2->hide();
    for (QTreeView* l : {static_cast<QTreeView*>(LVInventario), static_cast<QTreeView*>(LVMov), LVMag,
                         static_cast<QTreeView*>(LVArrivi), static_cast<QTreeView*>(LVDocumenti)}) {
        // Both variant columns go to the description, one after the other: in the stock list 280 +
        // 94 + 86 = 460 pixels.
        allarga(*l, 2, 3);
        allarga(*l, 2, 4);
    }
}

// Stores the starting widths of the five lists under the window's name, for dopoRidimensionamento
// to start from. A failure is shown and loading goes on.
void frmMagazzino::salvaColonne() {
    try {
        for (QTreeView* l : {static_cast<QTreeView*>(LVArrivi), static_cast<QTreeView*>(LVDocumenti),
                             static_cast<QTreeView*>(LVInventario), LVMag, static_cast<QTreeView*>(LVMov)})
            SalvaColonneListView(kFinestra, *l);
    } catch (const RuntimeError& e) {
        MostraErrore(e, QStringLiteral("in Form_Load di Form frmMagazzino"));
    }
}

// Changes captions alone: the keys do not look at the kind of terminal in this method.
void frmMagazzino::impostaTerminale() {
    if (TipoTerminale() == QLatin1String("ANDROID")) {
        cmdPalmoScan->setText(QStringLiteral("ZuriList"));
        cmdListaDaPN->setText(QStringLiteral("ZuriList"));
    } else {
        cmdPalmoScan->setText(QStringLiteral("PalmoScan"));
        cmdListaDaPN->setText(QStringLiteral("lista da PalmoScan"));
    }
}

// Hides captions, boxes and totals that show costs or prices. The matching list columns are not
// dealt with here but in dopoRidimensionamento, because reloading stored widths would open them
// again.
void frmMagazzino::nascondiCosti() {
    if (!costiNascosti()) return;
    for (QWidget* w : std::initializer_list<QWidget*>{Label4[5], txPrezzo[0], Label2[0], lbValMag, Label2[1], Label2[2],
                                                      lbDiffCos, lbDiffPre, Label5, lbTotArr, Label8, lbTotDoc})
        w->hide();
}

// ---------------------------------------------------------------- frame events

void frmMagazzino::resizeEvent(QResizeEvent* event) {
    // The first resizes arrive while the window is still being put together; until Form_Load has
    // raised m_caricata the columns are left as they are.
    QWidget::resizeEvent(event);
    if (m_caricata) dopoRidimensionamento();
}

// A window that is closed may live on without being destroyed, so the timer is stopped here too
// and cannot move the focus in it afterwards.
void frmMagazzino::closeEvent(QCloseEvent* event) {
    Timer.stop();
    QWidget::closeEvent(event);
}

// Runs at the end of loading and after each later resize. The order matters: stored widths come
// back first and the cost columns are shut afterwards, otherwise the reload would show them again.
void frmMagazzino::dopoRidimensionamento() {
    // The column proportions follow the window only when it rescales its
    // controls; the costs stay hidden on every resize.
    if (gAutoResize) {
        // A failure is passed over in silence: this runs at each step of dragging the window's
        // edge, and a message would come up every time. The lists then keep the widths they have.
        try {
            for (QTreeView* l : {static_cast<QTreeView*>(LVArrivi), static_cast<QTreeView*>(LVDocumenti),
                                 static_cast<QTreeView*>(LVInventario), LVMag, static_cast<QTreeView*>(LVMov)})
                CaricaColonneListView(kFinestra, *l);
        } catch (const RuntimeError&) {
        }
        QFont f = lbDsQua->font();
        f.setPointSize(9);
        lbDsQua->setFont(f);
    }
    if (costiNascosti()) {
        // Columns count from 1 here: 6 is the unit cost in arrivals and documents and the stock
        // value in the stock list, while 11 and 12 are cost and price in the history. A column
        // inserted in creaColonne shifts these numbers.
        impostaLarghezza(*LVArrivi, 6, 0);
        impostaLarghezza(*LVDocumenti, 6, 0);
        impostaLarghezza(*LVMag, 6, 0);
        impostaLarghezza(*LVMov, 11, 0);
        impostaLarghezza(*LVMov, 12, 0);
    }
}

void frmMagazzino::mostraPagina(QWidget* pagina) {
    for (QWidget* p : {picGiacenze, picArrivi, picDocumenti, picMovimenti}) p->setVisible(p == pagina);
    picInventario->setVisible(picInventario == pagina);
}

void frmMagazzino::TabStrip_Click() {
    // Prepares the page of the current tab, found by its key. It runs at each click, also on the
    // tab already open, so what it does must bear repeating: the arrival tab runs
    // cmdNuovoArrivo_Click each time.
    Suona(cartellaProgramma() + QStringLiteral("/Key.wav"), true);
    const QString chiave = TabStrip->tabData(TabStrip->currentIndex()).toString();
    if (chiave == QLatin1String("sitmag")) {
        mostraPagina(picGiacenze);
        // The stock page returns to the purchase unit and has its non-zero filter repainted. The
        // list is not read again here, so what it already shows stays.
        opTipoUDM[0]->setChecked(true);
        ckSoloGiacenzeNonZero_Click();
    } else if (chiave == QLatin1String("arrivi")) {
        mostraPagina(picArrivi);
        cmdNuovoArrivo_Click();
    } else if (chiave == QLatin1String("movimenti")) {
        mostraPagina(picMovimenti);
        // ckNascondiDB is tied to clicked, which code does not send, so its colours are set
        // directly. Likewise a unit already chosen sends no toggled, which is why one branch below
        // calls the handler and the other sets the button.
        dipingiInterruttore(*ckNascondiDB, true);
        // Choosing the unit again refreshes a list already filled.
        if (opTipoQua[0]->isChecked())
            opTipoQua_Click(0);
        else
            opTipoQua[0]->setChecked(true);
    } else if (chiave == QLatin1String("documenti")) {
        mostraPagina(picDocumenti);
        dpDatDocMov->setDate(Clock::today());
    } else if (chiave == QLatin1String("inventario")) {
        mostraPagina(picInventario);
        AggiornaInventario();
    }
}

void frmMagazzino::Timer_Timer() {
    // Stopping first turns the repeating timer into a single delayed step. The focus then goes to
    // the inventory's quantity box, unless the operator has meanwhile left that page or the box is
    // disabled.
    Timer.stop();
    if (txQuantità[2]->isVisible() && txQuantità[2]->isEnabled()) txQuantità[2]->setFocus();
}


// ---------------------------------------------------------------- stock page

void frmMagazzino::dipingiInterruttore(QWidget& w, bool acceso) {
    // Shows a switch as on with black on white and as off with the program's own colours. Both the
    // button and the window roles are set because different kinds of widget draw themselves from
    // one or the other.
    QPalette pal = w.palette();
    pal.setColor(QPalette::Button, acceso ? QColor(Qt::white) : vbColor(gColButtons));
    pal.setColor(QPalette::Window, acceso ? QColor(Qt::white) : vbColor(gColButtons));
    pal.setColor(QPalette::ButtonText, acceso ? QColor(Qt::black) : vbColor(gColTextOnWindow));
    pal.setColor(QPalette::WindowText, acceso ? QColor(Qt::black) : vbColor(gColTextOnWindow));
    // Without this a check box or a radio button does not fill its background, and the colour
    // chosen above would not show.
    w.setAutoFillBackground(true);
    w.setPalette(pal);
}

// The three boxes for the sign of the stock exclude one another, yet all may be off, which means
// no filter on the sign. Turning one on clears the other two; turning it off leaves them alone.
// setChecked sends no click, so the handlers do not call each other.
void frmMagazzino::ckSoloGiacenzeNonZero_Click() {
    dipingiInterruttore(*ckSoloGiacenzeNonZero, ckSoloGiacenzeNonZero->isChecked());
    if (!ckSoloGiacenzeNonZero->isChecked()) return;
    for (QCheckBox* c : {ckSoloMaggioriZero, ckSoloMnZero}) {
        c->setChecked(false);
        dipingiInterruttore(*c, false);
    }
}

void frmMagazzino::ckSoloMaggioriZero_Click() {
    dipingiInterruttore(*ckSoloMaggioriZero, ckSoloMaggioriZero->isChecked());
    if (!ckSoloMaggioriZero->isChecked()) return;
    for (QCheckBox* c : {ckSoloGiacenzeNonZero, ckSoloMnZero}) {
        c->setChecked(false);
        dipingiInterruttore(*c, false);
    }
}

// Each of the three handlers names the other two boxes. A further sign filter would have to be
// added to every one of them, and to the choice made in AggiornaListaGiacenze.
void frmMagazzino::ckSoloMnZero_Click() {
    dipingiInterruttore(*ckSoloMnZero, ckSoloMnZero->isChecked());
    if (!ckSoloMnZero->isChecked()) return;
    for (QCheckBox* c : {ckSoloGiacenzeNonZero, ckSoloMaggioriZero}) {
        c->setChecked(false);
        dipingiInterruttore(*c, false);
    }
}

// Repaints the three buttons and nothing else. The new cost takes effect when
// AggiornaListaGiacenze next runs, so until then the list still shows values at the earlier one.
void frmMagazzino::opCosto_Click(int index) {
    for (int i = 0; i < 3; ++i) dipingiInterruttore(*opCosto[static_cast<size_t>(i)], i == index);
}

// As with the cost, the unit is read when the list is next rebuilt; the lines on screen keep the
// unit they were read with.
void frmMagazzino::opTipoUDM_Click(int index) {
    for (int i = 0; i < 2; ++i) dipingiInterruttore(*opTipoUDM[static_cast<size_t>(i)], i == index);
}

// Collects the filters, drops the old list and its total, and reads the new one. Depending on the
// connection the list comes whole or in pages; in the second case the total, which needs all the
// lines, is worked out separately by passoTotale.
void frmMagazzino::AggiornaListaGiacenze() {
    FiltriGiacenze f;
    f.descrizione = txDesArt->text();
    f.parteCodice = txPartCodArt->text();
    if (cbCategoria[0]->currentIndex() > 0) f.catMer1 = CodiceCombo(*cbCategoria[0], false).toString();
    if (cbCategoria[1]->currentIndex() > 0) f.catMer2 = CodiceCombo(*cbCategoria[1], false).toString();
    // The supplier comes from the hidden list of codes. Index -1 means none was chosen from the
    // list, so a name merely typed in the visible box does not filter.
    if (cbCodFor[1]->currentIndex() >= 0) f.fornitore = cbCodFor[1]->currentText();
    // The boxes exclude one another, so at most one of these tests is expected to hold; with none
    // ticked the sign is not looked at.
    f.segno = ckSoloGiacenzeNonZero->isChecked() ? FiltriGiacenze::Segno::NonZero
              : ckSoloMaggioriZero->isChecked()  ? FiltriGiacenze::Segno::Positive
              : ckSoloMnZero->isChecked()        ? FiltriGiacenze::Segno::Negative
                                                 : FiltriGiacenze::Segno::Tutte;
    f.nascosti = ckNascondi->isChecked();
    f.udmVendita = !opTipoUDM[0]->isChecked();
    // Any state in which neither the list cost nor the last load is chosen counts as the average
    // cost.
    const CostoValore costo = opCosto[0]->isChecked()   ? CostoValore::Listino
                              : opCosto[2]->isChecked() ? CostoValore::UltimoCarico
                                                        : CostoValore::Medio;
    // The old list goes first: two lists of a million lines would be held
    // at once otherwise; its total's computation, if any, is dropped.
    ++m_giroTotale;
    // Steps of the old total may still be queued. Each carries the round number it was queued
    // with, so one left from round 4 finds round 5 here and returns without touching the new
    // total.
    m_totaleInCorso = false;
    m_totaleParallelo.reset();
    m_modelloGiacenze->svuota();
    lbValMag->setText(Format(Currency(), gFormatoValuta));
    // This local copy describes the request from its first line. The list gets one copy and
    // advances it page by page; the total gets another, still at the start.
    PagineGiacenze pagine;
    pagine.filtri = f;
    pagine.costo = costo;
    pagine.codPV = gCodPV;
    pagine.formatoValuta = gFormatoValuta;
    // A fresh list may be paged again, even if a page of the previous one failed.
    m_giacenzeGuaste = false;
    LavoroLungo lavoro;
    try {
        // Where the connection does not serve pages, the whole list and its total come from one
        // reading, and phase -1 records that nothing is left.
        if (!giacenzeAPagine(m_stato.mConn)) {
            ElencoGiacenze e = leggiGiacenze(m_stato.mConn, f, costo, gCodPV, gFormatoValuta, lavoro.avanzamento());
            pagine.fase = -1;
            // The paging state is set before the model receives its lines, because the model's
            // question whether there are more is answered from it.
            m_pagineGiacenze = pagine;
            lbValMag->setText(Format(e.totale, gFormatoValuta));
            m_modelloGiacenze->setRighe(std::move(e));
            return;
        }
        // The first page shows at once, the rest as the list scrolls.
        m_pagineGiacenze = pagine;
        ElencoGiacenze e;
        e.formatoValuta = gFormatoValuta;
        leggiPaginaGiacenze(m_stato.mConn, m_pagineGiacenze, e, righePaginaGiacenze);
        // A list that ends within the first page already has its full total in e.totale, and no
        // further reading is needed.
        if (m_pagineGiacenze.completa()) {
            lbValMag->setText(Format(e.totale, gFormatoValuta));
        } else {
            // The total needs every line: computed in steps once the list
            // shows, the box saying so until the last one.
            m_passiTotale = pagine;
            // The sum starts from zero and counts the lines of the first page again, since the
            // total's own paging begins at the first line. The partial total of the page just read
            // is not used.
            m_totaleParziale = Currency();
            m_totaleInCorso = true;
            // On the server a thread of its own reads it at once, the steps
            // only where it cannot.
            m_totaleParallelo = std::make_unique<TotaleGiacenzeInParallelo>(m_stato.mConn, pagine);
            // If the parallel reading did not start, it is dropped and passoTotale adds up the
            // lines in steps on the window's connection.
            if (!m_totaleParallelo->avviata()) m_totaleParallelo.reset();
            lbValMag->setText(Traduci(QStringLiteral("calcolo...")));
            // The round is copied into the queued call, which lets passoTotale recognise that a
            // newer list has replaced this one.
            const unsigned giro = m_giroTotale;
            // A delay of 0 hands control back to the event loop first, so the list is set before
            // the total begins. With the window as context, the call is dropped if the window is
            // destroyed.
            QTimer::singleShot(0, this, [this, giro] { passoTotale(giro); });
        }
        m_modelloGiacenze->setRighe(std::move(e));
    } catch (const RuntimeError& e) {
        // After a failure the paging is marked as finished, so the view does not ask for the pages
        // of a list that never came.
        m_pagineGiacenze.fase = -1;
        NascondiOccupato();
        MostraErrore(e, QStringLiteral("Procedura AggiornaListaGiacenze di Form frmMagazzino"));
    }
}

// Reads the next page when the model asks for it. The currency format comes from the paging state,
// not from the program's current setting, so added lines look like those already there.
void frmMagazzino::paginaGiacenze() {
    ElencoGiacenze e;
    e.formatoValuta = m_pagineGiacenze.formatoValuta;
    try {
        leggiPaginaGiacenze(m_stato.mConn, m_pagineGiacenze, e, righePaginaGiacenze);
    } catch (const RuntimeError& err) {
        // Asked again at every scroll, a failing page would show its error
        // without end.
        m_giacenzeGuaste = true;
        MostraErrore(err, QStringLiteral("Procedura AggiornaListaGiacenze di Form frmMagazzino"));
        return;
    }
    m_modelloGiacenze->aggiungiRighe(e);
}

// One step towards the total of a paged list. It first looks at the parallel reading, if there is
// one: still running, it looks again later; finished, it shows the figure; given up, the sum is
// made here in steps. It queues itself again until the total is complete.
void frmMagazzino::passoTotale(unsigned giro) {
    if (giro != m_giroTotale || !m_totaleInCorso) return;
    if (m_totaleParallelo) {
        switch (m_totaleParallelo->stato()) {
        case TotaleGiacenzeInParallelo::Stato::InCorso:
            // The wait of 20 milliseconds keeps the check from occupying the event loop while the
            // other reading goes on.
            QTimer::singleShot(20, this, [this, giro] { passoTotale(giro); });
            return;
        case TotaleGiacenzeInParallelo::Stato::Fatto:
            m_totaleInCorso = false;
            lbValMag->setText(Format(m_totaleParallelo->totale(), gFormatoValuta));
            m_totaleParallelo.reset();
            return;
        // On fallback the parallel reading is dropped and the code below goes on with
        // m_passiTotale, which still stands at the first line; no partial figure is taken over.
        case TotaleGiacenzeInParallelo::Stato::Ripiego: m_totaleParallelo.reset(); break;
        }
    }
    bool fatto = false;
    try {
        // Adds one block of lines to m_totaleParziale and moves m_passiTotale forward. It answers
        // true at the last block, and only then is the figure shown.
        fatto = passoTotaleGiacenze(m_stato.mConn, m_passiTotale, m_totaleParziale, righePassoTotale);
    } catch (const RuntimeError& e) {
        // No figure rather than a part of one.
        m_totaleInCorso = false;
        lbValMag->setText(QString());
        MostraErrore(e, QStringLiteral("Procedura AggiornaListaGiacenze di Form frmMagazzino"));
        return;
    }
    if (fatto) {
        m_totaleInCorso = false;
        lbValMag->setText(Format(m_totaleParziale, gFormatoValuta));
        return;
    }
    // The next block waits its turn in the event loop, so clicks and scrolling are served between
    // one block and the next.
    QTimer::singleShot(0, this, [this, giro] { passoTotale(giro); });
}

// Brings the rest of a paged list into the model. It answers true only when the list is whole;
// printing and exporting stop on false, so they never put out a part as if it were everything.
bool frmMagazzino::completaGiacenze() {
    if (m_pagineGiacenze.completa()) return true;
    // A page that failed is not tried again from here; AggiornaListaGiacenze clears the flag when
    // it builds a new list.
    if (m_giacenzeGuaste) return false;
    LavoroLungo lavoro;
    const Avanzamento avanzamento = lavoro.avanzamento();
    try {
        // Where the connection allows it, the rest comes in one reading. The loop below then finds
        // the paging complete and does nothing, or else goes on page by page.
        if (restoGiacenzeInUnaLettura(m_stato.mConn)) {
            ElencoGiacenze e;
            e.formatoValuta = m_pagineGiacenze.formatoValuta;
            if (!leggiRestoGiacenze(m_stato.mConn, m_pagineGiacenze, e, avanzamento)) return false;
            m_modelloGiacenze->aggiungiRighe(e);
        }
        while (!m_pagineGiacenze.completa()) {
            // The progress function may be empty, so it is tested before it is called. It is given
            // the lines held so far and 0 for the total; a false answer stops the work, and the
            // lines already added stay in the list.
            if (avanzamento && !avanzamento(m_modelloGiacenze->rowCount(), 0)) return false;
            ElencoGiacenze e;
            e.formatoValuta = m_pagineGiacenze.formatoValuta;
            // Blocks here have the size used for the total rather than that of a page on screen,
            // as nobody is waiting to see the lines appear.
            leggiPaginaGiacenze(m_stato.mConn, m_pagineGiacenze, e, righePassoTotale);
            m_modelloGiacenze->aggiungiRighe(e);
        }
    } catch (const RuntimeError& e) {
        m_giacenzeGuaste = true;
        NascondiOccupato();
        MostraErrore(e, QStringLiteral("Procedura AggiornaListaGiacenze di Form frmMagazzino"));
        return false;
    }
    return true;
}

// ---------------------------------------------------------------- movement page

bool frmMagazzino::eventFilter(QObject* obj, QEvent* event) {
    // Events of the filtered boxes pass here before the boxes see them. Returning true ends an
    // event at this point; whatever is not dealt with goes on to the base class.
    if (obj == txSconti && filtroSconti(event)) return true;
    if (obj == txArticolo && event->type() == QEvent::MouseButtonDblClick) {
        cercaArticoloMovimenti(true);
        return true;
    }
    for (int i = 0; i < 3; ++i) {
        const size_t k = static_cast<size_t>(i);
        // The event type is tested first because the cast to a key event is valid for key events
        // alone. Both the main Enter key and the one on the number pad count.
        const bool invio = event->type() == QEvent::KeyPress &&
                           (static_cast<QKeyEvent*>(event)->key() == Qt::Key_Return ||
                            static_cast<QKeyEvent*>(event)->key() == Qt::Key_Enter);
        if (obj == txCodArt[k]) {
            if (event->type() == QEvent::MouseButtonDblClick) {
                txCodArt_DblClick(i);
                return true;
            }
            // Enter is swallowed before it is acted on.
            if (invio) {
                txCodArt_Invio(i);
                return true;
            }
        }
        if (obj == txQuantità[k]) {
            // The selection is postponed to the next turn of the event loop, since the box's own
            // handling of the focus or of the click comes after this filter and would undo it. The
            // event itself is let through.
            if (event->type() == QEvent::FocusIn) QTimer::singleShot(0, txQuantità[k], &QLineEdit::selectAll);
            if (invio) {
                txQuantita_Invio(i);
                return true;
            }
        }
        // Enter in the price confirms the row. The index is tested before the array is read, as
        // the inventory has no price box.
        if (i < 2 && obj == txPrezzo[k] && invio) {
            confermaRiga(i);
            return true;
        }
    }
    return QWidget::eventFilter(obj, event);
}

// ---------------------------------------------------------------- row entry

void frmMagazzino::abilitaConferma(int index) {
    (index == 0 ? cmdConfermaRiga : index == 1 ? cmdConfermaRigaMov : cmdConfermaRigaInv)->setEnabled(true);
}

// Looks up what was typed in an entry row's code box and fills in the rest of the row: code,
// description, quantity, price and variants. The code may come from the keyboard, the picker or a
// scan moved over from the quantity box. An empty code changes nothing.
void frmMagazzino::txCodArt_LostFocus(int index) {
    const size_t k = static_cast<size_t>(index);
    QLineEdit* codice = txCodArt[k];
    if (codice->text().trimmed().isEmpty()) return;
    codice->setText(codice->text().trimmed());
    try {
        db::Recordset rs;
        QString cod = codice->text(), s1, s2;
        double quantita = 1;
        bool silenzioso = false;
        // When nothing is found the whole row is emptied, so that no description, price or variant
        // of an earlier article stays beside the next code. The focus returns to the code box.
        if (!CercaArticolo(m_stato.mConn, rs, cod, s1, s2, quantita, gAssociaBarcode, silenzioso)) {
            codice->clear();
            if (index == 1)
                txDescrizione->clear();
            else
                lbDesArt[k]->clear();
            cbSpec1[k]->clear();
            cbSpec2[k]->clear();
            if (index < 2) txPrezzo[k]->clear();
            txQuantità[k]->clear();
            codice->setFocus();
            return;
        }
        const QString art = rs.text(QStringLiteral("AR_CODICE"));
        // What was typed may differ from the article's own code, for instance a barcode; from here
        // on the row carries the code from the article's record.
        codice->setText(art);
        if (index == 1)
            txDescrizione->setText(rs.text(QStringLiteral("AR_DESCRIZIONE")));
        else
            lbDesArt[k]->setText(rs.text(QStringLiteral("AR_DESCRIZIONE")));
        // The quantity box is overwritten on each successful lookup, with 1 unless the lookup gave
        // another figure. Leaving the code box again therefore replaces a quantity already typed.
        txQuantità[k]->setText(CStr(quantita));
        if (index < 2) {
            // The selling price is proposed in one case, a document whose reason has "C" as its
            // counterpart. Arrivals and other documents propose the cost.
            const bool prezzo = index == 1 && m_stato.mCliForCausale == QLatin1String("C");
            txPrezzo[k]->setText(CStr(rs.currency(prezzo ? QStringLiteral("AR_PREZZO") : QStringLiteral("AR_COSTO"))));
        }
        rs.close();
        riempiVarianti(*cbSpec1[k], *cbSpec2[k], art, s1, s2);
        // The confirmation sound plays on while the operator goes on typing.
        Suona(cartellaProgramma() + QStringLiteral("/rowok.wav"), true);
    } catch (const RuntimeError& e) {
        MostraErrore(e, QStringLiteral("Procedura txCodArt_LostFocus di Form frmMagazzino"));
    }
}

// Loads the two variant lists with the values linked to one article, and chooses those that came
// with the code, if any. With an empty choice the list stays on -1, so the operator has to pick.
void frmMagazzino::riempiVarianti(QComboBox& spec1, QComboBox& spec2, const QString& articolo,
                                  const QString& scelta1, const QString& scelta2) {
    // One routine for both lists, which differ in query and column names. The list is emptied
    // first, so a query that does not open leaves it empty and not with the variants of another
    // article. The article code is bound to the query's parameter.
    auto riempi = [this, &articolo](QComboBox& cb, const QString& sql, const char* cod, const char* des,
                                    const QString& scelta) {
        cb.clear();
        db::Recordset v;
        if (db::ApriRecordset(v, sql, m_stato.mConn, db::cursortype::ForwardOnly, db::locktype::Optimistic, false,
                              {articolo}))
            for (; !v.eof(); v.moveNext())
                cb.addItem(v.text(QString::fromLatin1(des)) + QString(100, QLatin1Char(' ')) +
                           v.text(QString::fromLatin1(cod)));
        // Adding the first entry to a combo box makes it current by itself. Setting -1 undoes
        // that, or the first variant would be taken as chosen.
        cb.setCurrentIndex(-1);
        if (!scelta.isEmpty()) SelezionaCombo(cb, scelta);
    };
    riempi(spec1,
           QStringLiteral("SELECT ARTSPEC1.*, SPEC1.SP1_DESCRIZIONE FROM ARTSPEC1 INNER JOIN SPEC1 ON "
                          "ARTSPEC1.AS1_SPEC1=SPEC1.SP1_ID WHERE AS1_CODART=? ORDER BY AS1_SPEC1"),
           "AS1_SPEC1", "SP1_DESCRIZIONE", scelta1);
    riempi(spec2,
           QStringLiteral("SELECT ARTSPEC2.*, SPEC2.SP2_DESCRIZIONE FROM ARTSPEC2 INNER JOIN SPEC2 ON "
                          "ARTSPEC2.AS2_SPEC2=SPEC2.SP2_ID WHERE AS2_CODART=? ORDER BY AS2_SPEC2"),
           "AS2_SPEC2", "SP2_DESCRIZIONE", scelta2);
}

// Enter in a code box: moves on to the quantity and looks the article up. With an empty box
// nothing happens and the focus stays.
void frmMagazzino::txCodArt_Invio(int index) {
    const size_t k = static_cast<size_t>(index);
    if (txCodArt[k]->text().isEmpty()) return;
    // A first quantity of 1; the lookup below writes its own over it when the article is found and
    // empties the box when it is not.
    txQuantità[k]->setText(QStringLiteral("1"));
    // The lookup runs as the code box is left, whether or not the focus
    // change is delivered (an inactive window gets none).
    txQuantità[k]->setFocus();
    txCodArt_LostFocus(index);
    // The lookup leaves the code empty when it finds nothing. The operator is then taken back to
    // the code instead of waiting in the quantity box.
    if (txCodArt[k]->text().trimmed().isEmpty()) txCodArt[k]->setFocus();
}

// Enter in a quantity box either confirms the row or, when the text looks like a scanned code,
// confirms it with quantity 1 and starts the next. "250" and "1234,5" are quantities; "800123" is
// a code. On the arrival page, index 0, the text is always a quantity.
void frmMagazzino::txQuantita_Invio(int index) {
    const size_t k = static_cast<size_t>(index);
    const QString testo = txQuantità[k]->text();
    // A text with a decimal separator is a quantity; six or more characters
    // without one are a code scanned into the wrong box.
    const bool codice = index > 0 && testo.size() >= 6 && !testo.contains(QLatin1Char(',')) &&
                        !testo.contains(QLatin1Char('.'));
    if (!codice) {
        confermaRiga(index);
        return;
    }
    // The order is what makes continuous scanning work. With one article in the row and "800123"
    // scanned into its quantity, the quantity becomes 1, the row is confirmed, and only then does
    // "800123" go into the code box to be looked up. The text was copied beforehand, since this
    // line overwrites the box.
    txQuantità[k]->setText(QStringLiteral("1"));
    confermaRiga(index);
    txCodArt[k]->setText(testo);
    txCodArt[k]->setFocus();
    txCodArt_Invio(index);
}

// A double click on a code box opens the article picker. An empty answer means that nothing was
// chosen and leaves the row as it was; otherwise the lookup is called directly, without relying on
// the focus change.
void frmMagazzino::txCodArt_DblClick(int index) {
    const QString codice = scegliArticolo(m_stato.mConn, this);
    if (codice.isEmpty()) return;
    const size_t k = static_cast<size_t>(index);
    txCodArt[k]->setText(codice);
    txQuantità[k]->setFocus();
    txCodArt_LostFocus(index);
    if (gDisplayRefresh) RinfrescaForm(*this);
}

// Sends the confirmation of an entry row to the method of its page: arrival and document share
// one, the inventory has its own. Enter in the quantity and price boxes comes through here.
void frmMagazzino::confermaRiga(int index) {
    if (index < 2) {
        confermaRigaDocumento(index);
        return;
    }
    if (index == 2) {
        confermaRigaInv();
        return;
    }
    const size_t k = static_cast<size_t>(index);
    QTreeWidget* lista = index == 0 ? LVArrivi : LVDocumenti;
    if (txCodArt[k]->text().trimmed().isEmpty()) return;
    const QString desc = index == 1 ? txDescrizione->text() : lbDesArt[k]->text();
    auto descr = [](const QComboBox* cb) {
        if (cb->currentIndex() < 0) return QString();
        const QString t = cb->currentText();
        return t.left(t.size() - 100 - t.right(10).trimmed().size()).trimmed();
    };
    const double quantita = LeggiNumero(txQuantità[k]->text());
    QStringList c = {txCodArt[k]->text(), desc, descr(cbSpec1[k]), descr(cbSpec2[k]), CStr(quantita),
                     index < 2 ? Format(LeggiNumero(txPrezzo[k]->text()), gFormatoValuta) : QString(),
                     CodiceCombo(*cbSpec1[k], false).toString(), CodiceCombo(*cbSpec2[k], false).toString()};
    if (index == 2) c = {c[0], c[1], c[2], c[3], QString(), c[4], c[6], c[7], QString()};
    auto* it = new QTreeWidgetItem(lista, c);
    // The number stays with the cell, whatever its text shows.
    it->setData(index == 2 ? 5 : 4, Qt::UserRole, quantita);
    QWidget* pannello = index == 0 ? picDati : index == 1 ? picDati1 : picDatiInv;
    (index == 0 ? cmdConfermaRiga : index == 1 ? cmdConfermaRigaMov : cmdConfermaRigaInv)->setEnabled(false);
    for (QLineEdit* t : {txCodArt[k], txQuantità[k]}) t->clear();
    if (index < 2) txPrezzo[k]->clear();
    if (index == 1) txDescrizione->clear();
    else lbDesArt[k]->clear();
    cbSpec1[k]->clear();
    cbSpec2[k]->clear();
    pannello->show();
    txCodArt[k]->setFocus();
}

// Repaints the unit buttons and reads the history again in the new unit. An empty list is left
// empty, so opening the page for the first time does not start a reading.
void frmMagazzino::opTipoQua_Click(int index) {
    for (int i = 0; i < 2; ++i) dipingiInterruttore(*opTipoQua[static_cast<size_t>(i)], i == index);
    if (LVMov->topLevelItemCount() > 0) cmdAggiorna_Click();
}

// Reads the history with the filters as they stand and shows lines and totals. The article, reason
// and document filters are passed with their switch beside them, so a box may hold a value that is
// not in use.
void frmMagazzino::cmdAggiorna_Click() {
    FiltriMovimenti f;
    f.daData = dpDaData->data();
    f.aData = dpAData->data();
    f.perArticolo = ckSelArticolo->isChecked();
    f.articolo = txArticolo->text();
    f.perCausale = ckSelTipoMov->isChecked();
    // The reason's code stands at the end of the entry, after a hundred spaces, and is at most
    // three characters here. With nothing chosen the text is empty, and so is the code.
    f.causale = cbTipoMov->currentText().right(3).trimmed();
    f.nascondiComposti = ckNascondiDB->isChecked();
    // The variant's code is the tail of the entry built by riempiVarianti. Ten characters are
    // taken and trimmed: for code "42" that is eight spaces and "42", which leaves "42". Longer
    // codes would be cut.
    if (cbSpecMov1->currentIndex() >= 0) f.spec1 = cbSpecMov1->currentText().right(10).trimmed();
    if (cbSpecMov2->currentIndex() >= 0) f.spec2 = cbSpecMov2->currentText().right(10).trimmed();
    // The counterpart counts only if its box is ticked and a code was chosen from the list; a name
    // typed without choosing does not filter.
    if (ckSelCliFor->isChecked() && cbLCodCliFor->currentIndex() >= 0) f.cliFor = cbLCodCliFor->currentText();
    f.perDocumento = ckDocumento->isChecked();
    f.tipoDoc = cbLTipoDoc->currentText();
    f.numDoc = txLNumDoc->text();
    f.dataDoc = dpLDataDoc->data();
    f.udmVendita = opTipoQua[1]->isChecked();
    MostraOccupato();
    LVMov->setSortingEnabled(false);
    LVMov->clear();
    try {
        const ElencoMovimenti e = leggiMovimenti(m_stato.mConn, f, gFormatoValuta);
        // The lines are gathered first and added in one go, so the view rearranges itself once and
        // not for each of them.
        QList<QTreeWidgetItem*> voci;
        voci.reserve(static_cast<qsizetype>(e.righe.size()));
        for (const LineaMovimento& l : e.righe) {
            auto* it = new QTreeWidgetItem(l.colonne);
            // Columns count from 0 here: document number, quantity and price stand to the right
            // and the kind of document in the centre, as their headings do in creaColonne.
            for (int c : {7, 9, 11}) it->setTextAlignment(c, Qt::AlignRight | Qt::AlignVCenter);
            it->setTextAlignment(6, Qt::AlignHCenter | Qt::AlignVCenter);
            voci << it;
        }
        LVMov->addTopLevelItems(voci);
        // The time, the reason ("Carico da inventario") and the quantity read whole.
        for (const int c : {4, 5, 9})
            if (LVMov->header()->sectionSize(c) > 0) LVMov->resizeColumnToContents(c);
        const TotaliMovimenti& t = e.totali;
        lbQCar->setText(CStr(t.qCaricata));
        lbQSca->setText(CStr(t.qScaricata));
        // The differences are loaded minus unloaded: 10 in and 4 out give 6, and a negative figure
        // means that more went out than came in during the period.
        lbDiffQua->setText(CStr(t.qCaricata - t.qScaricata));
        lbDiffCos->setText(Format(t.costoCaricato - t.costoScaricato, gFormatoValuta));
        lbDiffPre->setText(Format(t.prezzoCaricato - t.prezzoScaricato, gFormatoValuta));
    } catch (const RuntimeError& e) {
        // The busy window is taken down before the message appears. This path returns on its own,
        // so the call at the end of the method belongs to the successful one.
        NascondiOccupato();
        MostraErrore(e, QStringLiteral("Procedura cmdAggiorna_Click di Form frmMagazzino"));
        return;
    }
    NascondiOccupato();
}

// Looks up the article of the history filter. Unlike the entry rows, a code that is not found
// stays in the box and only the description is cleared. A found one is replaced by the article's
// own code, and its variants become available for choice.
void frmMagazzino::txArticolo_LostFocus() {
    if (txArticolo->text().isEmpty()) return;
    try {
        db::Recordset rs;
        QString codice = txArticolo->text(), s1, s2;
        double quantita = 0;
        bool silenzioso = false;
        if (!CercaArticolo(m_stato.mConn, rs, codice, s1, s2, quantita, false, silenzioso)) {
            lbDescrizione->clear();
            return;
        }
        const QString art = rs.text(QStringLiteral("AR_CODICE"));
        txArticolo->setText(art);
        lbDescrizione->setText(rs.text(QStringLiteral("AR_DESCRIZIONE")));
        riempiVarianti(*cbSpecMov1, *cbSpecMov2, art, s1, s2);
        cbSpecMov1->setEnabled(true);
        cbSpecMov2->setEnabled(true);
    } catch (const RuntimeError& e) {
        MostraErrore(e, QStringLiteral("Procedura txArticolo_LostFocus di Form frmMagazzino"));
    }
}

// Opens the picker and puts the chosen article in the filter. Setting the text from code does not
// count as leaving the box, so the lookup is called by hand.
void frmMagazzino::cercaArticoloMovimenti(bool scartaDopo) {
    const QString codice = scegliArticolo(m_stato.mConn, this, scartaDopo);
    if (codice.isEmpty()) return;
    txArticolo->setText(codice);
    txArticolo_LostFocus();
}

// Clicking a line of the history copies its code and description into the entry row of the
// document page, index 1. The other boxes of that row are not touched.
void frmMagazzino::LVMov_Click() {
    QTreeWidgetItem* it = LVMov->currentItem();
    if (!it) return;
    txCodArt[1]->setText(it->text(0));
    txDescrizione->setText(it->text(1));
}

// A click on the column already in use reverses the order; another column starts in ascending
// order. Clicking the same new column twice therefore gives ascending and then descending.
void frmMagazzino::LVMov_ColumnClick(int colonna) {
    if (colonna == m_ordinaMov)
        m_versoMov = m_versoMov == Qt::AscendingOrder ? Qt::DescendingOrder : Qt::AscendingOrder;
    else {
        m_ordinaMov = colonna;
        m_versoMov = Qt::AscendingOrder;
    }
    LVMov->sortItems(m_ordinaMov, m_versoMov);
}

void frmMagazzino::cmdStampaLista_Click() {
    frmPrintLV::ShowPrint(*LVMov, QStringLiteral("Movimenti di magazzino"));
    RinfrescaForm(*this);
}

void frmMagazzino::cmdStampa_Click() {
    // Printed and exported lists are the whole list.
    if (!completaGiacenze()) return;
    // The wrapper lets the printing routine, which also takes a tree widget, read this list
    // through its view and model.
    TreeViewList lista(*LVMag);
    // In these patterns mm is the month and nn the minutes. The backslash makes the colon a plain
    // character instead of the time separator of the regional settings.
    frmPrintLV::ShowPrint(lista, QStringLiteral("Stampa giacenze al ") +
                                     Format(Clock::now(), QStringLiteral("dd/mm/yyyy hh\\:nn")));
    RinfrescaForm(*this);
}

// Prints the stock as a grid with the second variant's values set out in the chosen order. It
// needs the whole list, so a paged one is completed first; an empty list prints nothing.
void frmMagazzino::cmdStampaGriglia_Click() {
    if (m_modelloGiacenze->rowCount() == 0) return;
    if (!completaGiacenze()) return;
    const bool perDescrizione = opOrdinaTaglie[0]->isChecked();
    const QString app = db::NomeEseguibile();
    // The order in use is stored now, when a print is really made, and impostaVarianti reads it
    // back when a window is next opened. Both states are written because the buttons do not
    // exclude each other.
    SaveSetting(app, QStringLiteral("STAMPEBARCODE"), QStringLiteral("ORDINATAGLIECODICE"),
                opOrdinaTaglie[1]->isChecked() ? QStringLiteral("1") : QStringLiteral("0"));
    SaveSetting(app, QStringLiteral("STAMPEBARCODE"), QStringLiteral("ORDINATAGLIEDESCRIZIONE"),
                perDescrizione ? QStringLiteral("1") : QStringLiteral("0"));
    MostraOccupato();
    // Gives the layout one article's second-variant descriptions, in the order chosen above. No
    // value means that the query did not open, which is distinct from an empty list, an article
    // without such variants. The sort column is one of two fixed names, and the article code is
    // bound as a parameter.
    const TaglieArticolo taglie = [this, perDescrizione](const QString& codice) -> std::optional<QStringList> {
        db::Recordset rs;
        if (!db::ApriRecordset(rs,
                               QStringLiteral("SELECT DISTINCT MG_CODART, SP2_ID, SP2_DESCRIZIONE AS DESPEC2 FROM "
                                              "(ARTSPEC2 LEFT JOIN MAGAZZINO ON MAGAZZINO.MG_CODART=ARTSPEC2.AS2_CODART) "
                                              "LEFT JOIN SPEC2 ON ARTSPEC2.AS2_SPEC2=SPEC2.SP2_ID  WHERE "
                                              "ARTSPEC2.AS2_CODART=? ORDER BY ") +
                                   (perDescrizione ? QStringLiteral("SPEC2.SP2_DESCRIZIONE") : QStringLiteral("SPEC2.SP2_ID")),
                               m_stato.mConn, db::cursortype::ForwardOnly, db::locktype::Optimistic, false, {codice}))
            return std::nullopt;
        QStringList out;
        for (; !rs.eof(); rs.moveNext()) out << rs.text(QStringLiteral("DESPEC2"));
        return out;
    };
    QString errore;
    bool ok = false;
    try {
        const std::vector<PaginaGriglia> pagine =
            impaginaGriglia(m_modelloGiacenze->righe(), taglie, gNomeSpec1);
        if (!stampanteDisponibile()) {
            // Nothing to print on: the pages are shown, to be saved as a PDF file.
            NascondiOccupato();
            AnteprimaStampa(currentPrinter(), QStringLiteral("Giacenze in griglia"), [&pagine](QPrinter& p) {
                // The drawing routine wants somewhere to put its error text; in the preview that
                // text is not used. The pages are captured by reference, so they are valid for the
                // preview as long as this call lasts.
                QString nonStampata;
                stampaGriglia(p, pagine, nonStampata);
            });
            return;
        }
        ok = stampaGriglia(currentPrinter(), pagine, errore);
    } catch (const RuntimeError& e) {
        errore = e.description();
    }
    // Both failures meet here: a print that answers false and an error thrown on the way, which
    // leaves ok at false with its text in errore. One message serves for the two, after the busy
    // window is gone.
    NascondiOccupato();
    if (!ok) MostraErrore(482, errore, QStringLiteral("Procedura cmdStampaGriglia_Click di Form frmMagazzino"));
}

// Asks for a file name, to save or to open. A hook, if set, answers in place of the dialog and
// receives title and proposed name but not the filter. A cancelled dialog gives an empty text,
// which callers must take as no choice.
QString frmMagazzino::scegliFile(const QString& titolo, const QString& proposto, const QString& filtro, bool salva) {
    if (sceltaFile()) return sceltaFile()(titolo, proposto);
    return salva ? QFileDialog::getSaveFileName(this, titolo, proposto, filtro)
                 : QFileDialog::getOpenFileName(this, titolo, proposto, filtro);
}

// The hook is shared, so setting it affects windows that are already open. An empty hook brings
// the dialogs back.
void frmMagazzino::setSceltaFileHook(SceltaFile hook) {
    sceltaFile() = std::move(hook);
}

// Writes the stock list to a text file. The questions come first and the rest of a paged list is
// read after them, so an operator who gives up on the name or on overwriting does not wait for the
// reading.
void frmMagazzino::cmdEsporta_Click() {
    const QString titolo = QStringLiteral("Seleziona nome e destinazione file");
    const QString proposto = cartellaProgramma() + QStringLiteral("/senzanome.txt");
    QString percorso = sceltaFile() ? sceltaFile()(titolo, proposto)
                                    : QFileDialog::getSaveFileName(this, titolo, proposto,
                                                                   QStringLiteral("File di testo (*.txt)"));
    if (percorso.isEmpty()) return;
    // The extension is added before the test for an existing file, so that the question concerns
    // the name that will be written: "giacenze" becomes "giacenze.txt", while "giacenze.csv" stays
    // as it is.
    if (QFileInfo(percorso).suffix().isEmpty()) percorso += QStringLiteral(".txt");
    // Any answer other than 6 leaves the existing file alone and ends the export.
    if (QFile::exists(percorso) &&
        gMsg->MsgBox(Traduci(QStringLiteral("Il file è già esistente. Sovrascriverlo?")), 260) != 6)
        return;
    // A list that could not be completed is not exported in part; a file already there has not
    // been opened yet at this point.
    if (!completaGiacenze()) return;
    MostraOccupato();
    TreeViewList lista(*LVMag);
    QString errore;
    const bool ok = scriviEsportazione(testoEsportazione(lista), percorso, errore);
    NascondiOccupato();
    if (!ok) {
        // The failure message carries the text that the writing routine left in errore. The method
        // returns here, so the message naming the exported file appears only after a successful
        // write.
        MostraErrore(75, errore, QStringLiteral(" cmdEsporta_Click - Form frmMagazzino"));
        return;
    }
    gMsg->MsgBox(Traduci(QStringLiteral("Giacenze esportate su")) + QLatin1Char(' ') +
                     QFileInfo(percorso).absoluteFilePath(),
                 8);
    RinfrescaForm(*this);
}

} // namespace bn
