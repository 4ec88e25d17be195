/*
 * Builds and drives the article card, where one article is entered, loaded, cloned, saved or
 * deleted, with its variants, kit components and promotional prices in panels sharing one place.
 * The constructor creates and connects the widgets first, then opens the connection, fills the
 * lists and leaves an empty card. Article data travels in articoli::DatiArticolo: loading spreads
 * it over the boxes, saving gathers it from them, and SchedaArticolo does the database side. Two
 * widgets double as state: an enabled txCodice means a new article, an enabled cmdSalva means
 * unsaved changes. Cost, price and percentage rewrite one another through their change handlers,
 * and a few flags keep them from chasing each other.
 */
#include "masterdata/articles/frmArticoli.h"

#include "masterdata/articles/ValoriVarianti.h"

#include "masterdata/articles/AvvisoIvaReparto.h"

#include "base/Clock.h"
#include "base/RuntimeError.h"
#include "base/VbFormat.h"
#include "components/avvisora/clsMSGs.h"
#include "core/ComboHelpers.h"
#include "core/CommonHelpers.h"
#include "core/FormStyle.h"
#include "core/ProgramState.h"
#include "core/StoreRecord.h"
#include "core/Translation.h"
#include "core/services/CercaArticolo.h"
#include "core/services/CostiGiacenze.h"
#include "core/services/Iva.h"
#include "core/services/ServiziFinestre.h"
#include "core/services/RicercaAnagrafiche.h"
#include "db/DbAccess.h"
#include "db/Recordset.h"
#include "masterdata/articles/BarcodeInterni.h"
#include "masterdata/articles/ComponentiKit.h"
#include "masterdata/articles/PrezziArticolo.h"
#include "masterdata/articles/PrezziPromo.h"
#include "db/TableLocks.h"
#include "shell/frmLocked.h"
#include "masterdata/articles/frmCercaArticoli.h"
#include "shell/AreaRights.h"
#include "widgets/FieldExit.h"
#include "widgets/ScreenFit.h"
#include "widgets/stMultiButton.h"
#include "components/tabulix/bnvTblMngNL.h"
#include "components/tabulix/ScreenField.h"

#include <QApplication>
#include <QSet>
#include <QCheckBox>
#include <QComboBox>
#include <QDateEdit>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QRadioButton>
#include <QStackedLayout>
#include <QTreeWidget>
#include <QVBoxLayout>

namespace bn {

namespace {

// Goes into the global gMessaggioInCorso when the card is changed; clearing, loading or saving the
// card, and closing the window, empty it again.
const QString kInCorso = QStringLiteral("Inserimento/modifica articolo in corso");
// Four decimals, used for a loaded cost and price and for a cost worked back from a price, so that
// 1.2345 does not lose its last digits on the card.
const QString kFormatoCosto = QStringLiteral("#,##0.0000");

// The parent owns the new widget and deletes it with itself, so nothing made here is freed by
// hand.
template <class T>
T* crea(QWidget* parent, const QString& nome) {
    auto* w = new T(parent);
    w->setObjectName(nome);
    return w;
}

// The size set here is a starting point: costruisci gives the browse keys, the kit and offer keys
// and the right-hand column their own, while the keys inside the panels keep 120 x 32.
stMultiButton* bottone(QWidget* parent, const QString& nome, const QString& didascalia) {
    auto* b = crea<stMultiButton>(parent, nome);
    b->setCaption(didascalia);
    b->setMinimumSize(120, 32);
    return b;
}

QLineEdit* testo(QWidget* parent, const QString& nome, int lunghezza, bool destra = false) {
    auto* t = crea<QLineEdit>(parent, nome);
    // 0: the limit is the bound column's, checked with a notice.
    if (lunghezza > 0) t->setMaxLength(lunghezza);
    if (destra) t->setAlignment(Qt::AlignRight);
    return t;
}

QLabel* etichetta(QWidget* parent, const QString& didascalia, const QString& nome = QString()) {
    auto* l = new QLabel(didascalia, parent);
    if (!nome.isEmpty()) l->setObjectName(nome);
    return l;
}

// Sets a check box from code; its reaction runs only when the value changes.
void spunta(QCheckBox* box, bool valore) {
    if (box->isChecked() != valore) box->setChecked(valore);
}

} // namespace

// costruisci must come first, because apri fills and hides widgets that it creates. The reactions
// are already connected when apri runs, so whatever apri changes can mark the card as modified
// unless signals are blocked.
frmArticoli::frmArticoli(QWidget* parent) : QWidget(parent) {
    setObjectName(QStringLiteral("frmArticoli"));
    setWindowTitle(QStringLiteral(" "));
    costruisci();
    apri();
}

// gMessaggioInCorso is global and would outlive the window, so a card closed with changes pending
// must empty it here.
frmArticoli::~frmArticoli() {
    gMessaggioInCorso.clear();
    m_conn.close();
}

// Works in three passes: it creates the boxes, places them in the layouts, then connects the
// reactions. The starting texts and ticks are set before the connections, so they set off no
// handler.
void frmArticoli::costruisci() {
    auto* principale = new QHBoxLayout(this);
    auto* sinistra = new QVBoxLayout;
    auto* destra = new QVBoxLayout;
    principale->addLayout(sinistra, 1);
    principale->addLayout(destra);

    auto* dati = new QGridLayout;
    sinistra->addLayout(dati);
    // Row 1.
    txCodice = testo(this, QStringLiteral("txCodice"), 20);
    lbCodVuoto = etichetta(this, Traduci(QStringLiteral("se vuoto è automatico")), QStringLiteral("lbCodVuoto"));
    txBarcode = testo(this, QStringLiteral("txBarcode"), 20);
    lbBarcode2 = etichetta(this, QString(), QStringLiteral("lbBarcode2"));
    ckIsService = crea<QCheckBox>(this, QStringLiteral("ckIsService"));
    ckIsService->setText(Traduci(QStringLiteral("è un servizio")));
    ckBloccato = crea<QCheckBox>(this, QStringLiteral("ckBloccato"));
    ckBloccato->setText(Traduci(QStringLiteral("agg.bloccato")));
    // Row 2.
    ckNascosto = crea<QCheckBox>(this, QStringLiteral("ckNascosto"));
    ckNascosto->setText(QStringLiteral("art. nascosto"));
    cbFornitore = crea<QComboBox>(this, QStringLiteral("cbFornitore"));
    cbCodFor = crea<QComboBox>(this, QStringLiteral("cbCodFor"));
    // A hidden twin of cbFornitore that holds the supplier keys: entry i of one belongs to entry i
    // of the other. Loading finds the key here and selects the same index in cbFornitore; saving
    // reads the key from here. The two lists must therefore keep the same order.
    cbCodFor->hide();
    cbReparti = crea<QComboBox>(this, QStringLiteral("cbReparti"));
    cbIVA = crea<QComboBox>(this, QStringLiteral("cbIVA"));
    ckAbiIvaRid = crea<QCheckBox>(this, QStringLiteral("ckAbiIvaRid"));
    ckAbiIvaRid->setText(Traduci(QStringLiteral("articolo abilitato per IVA ridotta")));
    // Rows 3 and 4.
    txDescrizione = testo(this, QStringLiteral("txDescrizione"), 100);
    txDescBreve = testo(this, QStringLiteral("txDescBreve"), 30);
    lbCat1 = etichetta(this, Traduci(gNomeCatMer1), QStringLiteral("lbCat1"));
    cbCat1 = crea<QComboBox>(this, QStringLiteral("cbCat1"));
    cmdBrowse1 = bottone(this, QStringLiteral("cmdBrowse1"), QStringLiteral("..."));
    // Row 5.
    lbCosto = etichetta(this, Traduci(QStringLiteral("costo (impon.)")), QStringLiteral("lbCosto"));
    txCosto = testo(this, QStringLiteral("txCosto"), 12, true);
    cbUdmAcq = crea<QComboBox>(this, QStringLiteral("cbUdmAcq"));
    opRicMar[0] = crea<QRadioButton>(this, QStringLiteral("opRicMar_0"));
    opRicMar[0]->setText(Traduci(QStringLiteral("ric.")));
    opRicMar[1] = crea<QRadioButton>(this, QStringLiteral("opRicMar_1"));
    opRicMar[1]->setText(Traduci(QStringLiteral("mar.")));
    // The two radio buttons have the same parent, so Qt keeps them exclusive. The calculations
    // look at opRicMar[1] alone: ticked it means margin, otherwise mark-up.
    opRicMar[0]->setChecked(true);
    txRicMar = testo(this, QStringLiteral("txRicMar"), 12, true);
    lbCat2 = etichetta(this, Traduci(gNomeCatMer2), QStringLiteral("lbCat2"));
    cbCat2 = crea<QComboBox>(this, QStringLiteral("cbCat2"));
    cmdBrowse2 = bottone(this, QStringLiteral("cmdBrowse2"), QStringLiteral("..."));
    // Row 6.
    txPrezzo = testo(this, QStringLiteral("txPrezzo"), 12, true);
    cbUDMVen = crea<QComboBox>(this, QStringLiteral("cbUDMVen"));
    txUDM_REL = testo(this, QStringLiteral("txUDM_REL"), 12, true);
    ckHaDB = crea<QCheckBox>(this, QStringLiteral("ckHaDB"));
    ckHaDB->setText(Traduci(QStringLiteral("articolo composto (movim.componenti)")));
    cmdDB = bottone(this, QStringLiteral("cmdDB"), Traduci(QStringLiteral("componenti articolo")));
    cmdDB->setEnabled(false);
    // Row 7.
    cbOfferteSpeciali = crea<QComboBox>(this, QStringLiteral("cbOfferteSpeciali"));
    cmdOfferteSpeciali =
        bottone(this, QStringLiteral("cmdOfferteSpeciali"), Traduci(QStringLiteral("gruppi offerte speciali")));
    cmdPrezziPromo = bottone(this, QStringLiteral("cmdPrezziPromo"), Traduci(QStringLiteral("prezzi promo")));

    // Seven columns: labels and boxes in pairs, the browse keys at the end;
    // long captions wrap, so that the card and its keys fit an 800 x 600
    // screen.
    auto* lbNonMagazzino = etichetta(this, QStringLiteral("(non ha magazzino)"));
    auto* lbDescBreve = etichetta(this, Traduci(QStringLiteral("descrizione sintetica (per stampa scontrino)")));
    auto* lbUdmRel = etichetta(this, Traduci(QStringLiteral("rapporto tra UDM")) + QLatin1Char('\n') +
                                         Traduci(QStringLiteral("(acquisto/vendita)")));
    auto* lbOfferta = etichetta(this, Traduci(QStringLiteral("eventuale gruppo offerta speciale")));
    auto* lbReparto = etichetta(this, Traduci(QStringLiteral("reparto reg.cassa")));
    // Broken at a blank by hand: a label that wraps by itself makes the
    // layout ask for its height at every width, and the frame then gives
    // the window its preferred height instead of the screen's.
    for (QLabel* l : {lbCodVuoto, lbNonMagazzino, lbDescBreve, lbOfferta, lbReparto})
        l->setText(twoLines(l->text()));
    principale->setContentsMargins(4, 4, 4, 4);
    principale->setSpacing(4);
    dati->setHorizontalSpacing(4);
    destra->setSpacing(4);
    // Puts two captions into a single grid cell, the second taking the spare width, so that the
    // unit rows need no column of their own.
    auto coppia = [this](const QString& a, const QString& b) {
        auto* h = new QHBoxLayout;
        h->addWidget(etichetta(this, Traduci(a)));
        h->addWidget(etichetta(this, Traduci(b)), 1);
        return h;
    };
    dati->addWidget(etichetta(this, Traduci(QStringLiteral("codice articolo"))), 0, 0);
    dati->addWidget(txCodice, 0, 1);
    dati->addWidget(lbCodVuoto, 0, 2);
    dati->addWidget(etichetta(this, Traduci(QStringLiteral("barcode"))), 0, 3);
    // The variant note shares the barcode's columns: in a column of its own
    // it widened the browse keys' past a small screen.
    auto* barcode = new QHBoxLayout;
    barcode->addWidget(txBarcode, 1);
    barcode->addWidget(lbBarcode2);
    dati->addLayout(barcode, 0, 4, 1, 3);
    dati->addWidget(ckIsService, 1, 0);
    dati->addWidget(lbNonMagazzino, 1, 1);
    dati->addWidget(ckBloccato, 1, 2);
    dati->addWidget(ckNascosto, 1, 3);
    dati->addWidget(ckAbiIvaRid, 1, 4, 1, 3);
    dati->addWidget(etichetta(this, Traduci(QStringLiteral("fornitore"))), 2, 0);
    dati->addWidget(cbFornitore, 2, 1);
    dati->addWidget(lbReparto, 2, 2);
    dati->addWidget(cbReparti, 2, 3);
    dati->addWidget(etichetta(this, Traduci(QStringLiteral("aliquota IVA"))), 2, 4);
    dati->addWidget(cbIVA, 2, 5, 1, 2);
    dati->addWidget(etichetta(this, Traduci(QStringLiteral("descrizione"))), 3, 0);
    dati->addWidget(txDescrizione, 3, 1, 1, 6);
    dati->addWidget(lbDescBreve, 4, 0, 1, 2);
    dati->addWidget(txDescBreve, 4, 2, 1, 2);
    dati->addWidget(lbCat1, 4, 4);
    dati->addWidget(cbCat1, 4, 5);
    dati->addWidget(cmdBrowse1, 4, 6);
    dati->addWidget(lbCosto, 5, 0);
    dati->addWidget(txCosto, 5, 1);
    dati->addLayout(coppia(QStringLiteral("al"), QStringLiteral("UDM acq.")), 5, 2);
    dati->addWidget(cbUdmAcq, 5, 3);
    auto* ricMar = new QHBoxLayout;
    ricMar->addWidget(opRicMar[0]);
    ricMar->addWidget(opRicMar[1]);
    ricMar->addWidget(txRicMar, 1);
    dati->addLayout(ricMar, 5, 4, 1, 3);
    dati->addWidget(etichetta(this, Traduci(QStringLiteral("prezzo (IVA inc.)"))), 6, 0);
    dati->addWidget(txPrezzo, 6, 1);
    dati->addLayout(coppia(QStringLiteral("al"), QStringLiteral("UDM ven.")), 6, 2);
    dati->addWidget(cbUDMVen, 6, 3);
    dati->addWidget(lbCat2, 6, 4);
    dati->addWidget(cbCat2, 6, 5);
    dati->addWidget(cmdBrowse2, 6, 6);
    dati->addWidget(lbUdmRel, 7, 0);
    dati->addWidget(txUDM_REL, 7, 1);
    dati->addWidget(ckHaDB, 7, 2, 1, 3);
    dati->addWidget(cmdDB, 7, 5, 1, 2);
    dati->addWidget(lbOfferta, 8, 0, 1, 2);
    dati->addWidget(cbOfferteSpeciali, 8, 2, 1, 2);
    dati->addWidget(cmdOfferteSpeciali, 8, 4);
    dati->addWidget(cmdPrezziPromo, 8, 5, 1, 2);
    // On a larger screen the boxes take the room, the captions keep theirs.
    for (int colonna : {1, 3, 5})
        dati->setColumnStretch(colonna, 1);
    for (stMultiButton* b : {cmdBrowse1, cmdBrowse2})
        b->setMinimumSize(32, 24);
    for (stMultiButton* b : {cmdDB, cmdOfferteSpeciali, cmdPrezziPromo})
        b->setMinimumSize(90, 32);

    // The lower panels share one place.
    auto* pannelli = new QWidget(this);
    auto* pila = new QStackedLayout(pannelli);
    // With StackAll the layout does not hide the panels that are not current, so show(), raise()
    // and hide() decide what is seen: a panel that is shown and raised covers the ones beneath it.
    pila->setStackingMode(QStackedLayout::StackAll);
    sinistra->addWidget(pannelli, 1);

    frSpecifiche = crea<QWidget>(pannelli, QStringLiteral("frSpecifiche"));
    auto* righeVarianti = new QHBoxLayout(frSpecifiche);
    // Builds one variant level inside `contenitore` and stores the widgets in the members passed
    // by reference. The list and the check box are named from zero but the table key from one: i =
    // 1 gives LVSpec_1, ckSel1 and cmdTabSpec2.
    auto livello = [&](QWidget* contenitore, int i, QLabel*& lb, QCheckBox*& ck, stMultiButton*& cmd) {
        auto* l = new QVBoxLayout(contenitore);
        LVSpec[i] = crea<QTreeWidget>(contenitore, QStringLiteral("LVSpec_%1").arg(i));
        LVSpec[i]->setColumnCount(2);
        LVSpec[i]->setRootIsDecorated(false);
        const QString nome = i == 0 ? gNomeSpec1 : gNomeSpec2;
        LVSpec[i]->setHeaderLabels({Traduci(QStringLiteral("codice")), Traduci(nome)});
        lb = etichetta(contenitore, Traduci(nome), i == 0 ? QStringLiteral("lbDesSpec1") : QStringLiteral("lbDesSpec2"));
        ck = crea<QCheckBox>(contenitore, QStringLiteral("ckSel%1").arg(i));
        ck->setText(Traduci(QStringLiteral("mostra solo selezionati")));
        cmd = bottone(contenitore, QStringLiteral("cmdTabSpec%1").arg(i + 1),
                      Traduci(QStringLiteral("gestione tabella ") + nome));
        l->addWidget(lb);
        l->addWidget(LVSpec[i], 1);
        l->addWidget(ck);
        l->addWidget(cmd);
    };
    auto* livello1 = new QWidget(frSpecifiche);
    livello(livello1, 0, lbDesSpec1, ckSel0, cmdTabSpec1);
    // The second level has a container of its own, so that apri can hide it in one go where only
    // one variant level is in use.
    picSpec2 = crea<QWidget>(frSpecifiche, QStringLiteral("picSpec2"));
    livello(picSpec2, 1, lbDesSpec2, ckSel1, cmdTabSpec2);
    righeVarianti->addWidget(livello1);
    righeVarianti->addWidget(picSpec2);
    pila->addWidget(frSpecifiche);

    FrDB = crea<QGroupBox>(pannelli, QStringLiteral("FrDB"));
    FrDB->setTitle(Traduci(QStringLiteral("Componenti movimentati in magazzino")));
    auto* db = new QGridLayout(FrDB);
    LVDB = crea<QTreeWidget>(FrDB, QStringLiteral("LVDB"));
    LVDB->setRootIsDecorated(false);
    LVDB->setHeaderLabels({Traduci(QStringLiteral("articolo")), Traduci(QStringLiteral("descrizione")),
                           Traduci(QStringLiteral("quantità")), Traduci(QStringLiteral("prezzo"))});
    cmdNuovaRiga = bottone(FrDB, QStringLiteral("cmdNuovaRiga"), Traduci(QStringLiteral("nuova riga")));
    cmdEliminaRiga = bottone(FrDB, QStringLiteral("cmdEliminaRiga"), Traduci(QStringLiteral("elimina riga")));
    cmdConfermaRiga = bottone(FrDB, QStringLiteral("cmdConfermaRiga"), Traduci(QStringLiteral("conferma riga")));
    cmdNascondiDB =
        bottone(FrDB, QStringLiteral("cmdNascondiDB"), Traduci(QStringLiteral("aggiorna prezzo e nascondi")));
    cmdEliminaRiga->setEnabled(false);
    cmdConfermaRiga->setEnabled(false);
    picDatiDB = crea<QWidget>(FrDB, QStringLiteral("picDatiDB"));
    auto* riga = new QGridLayout(picDatiDB);
    txCodArtDB = testo(picDatiDB, QStringLiteral("txCodArtDB"), 0);
    lbDesArtDB = etichetta(picDatiDB, QString(), QStringLiteral("lbDesArtDB"));
    txQuaDB = testo(picDatiDB, QStringLiteral("txQuaDB"), 0, true);
    txPreComp = testo(picDatiDB, QStringLiteral("txPreComp"), 0, true);
    riga->addWidget(etichetta(picDatiDB, Traduci(QStringLiteral("componente"))), 0, 0);
    riga->addWidget(txCodArtDB, 1, 0);
    riga->addWidget(etichetta(picDatiDB, Traduci(QStringLiteral("descrizione articolo"))), 0, 1);
    riga->addWidget(lbDesArtDB, 1, 1);
    riga->addWidget(etichetta(picDatiDB, Traduci(QStringLiteral("quantità componente"))), 0, 2);
    riga->addWidget(txQuaDB, 1, 2);
    riga->addWidget(etichetta(picDatiDB, Traduci(QStringLiteral("prezzo componente"))), 0, 3);
    riga->addWidget(txPreComp, 1, 3);
    db->addWidget(LVDB, 0, 0, 4, 1);
    db->addWidget(cmdNuovaRiga, 0, 1);
    db->addWidget(cmdEliminaRiga, 1, 1);
    db->addWidget(cmdConfermaRiga, 2, 1);
    db->addWidget(cmdNascondiDB, 3, 1);
    db->addWidget(picDatiDB, 4, 0, 1, 2);
    // Hidden explicitly, so it stays hidden when FrDB is shown: the row boxes appear only once a
    // row is clicked or a new one is asked for.
    picDatiDB->hide();
    pila->addWidget(FrDB);

    frPrezziPromo = crea<QGroupBox>(pannelli, QStringLiteral("frPrezziPromo"));
    frPrezziPromo->setTitle(QStringLiteral("prezzi promozione"));
    auto* promo = new QGridLayout(frPrezziPromo);
    LVPrezzi = crea<QTreeWidget>(frPrezziPromo, QStringLiteral("LVPrezzi"));
    LVPrezzi->setRootIsDecorated(false);
    LVPrezzi->setHeaderLabels({Traduci(QStringLiteral("id promo")), Traduci(QStringLiteral("da data")),
                               Traduci(QStringLiteral("a data")), Traduci(QStringLiteral("prezzo praticato"))});
    cmdNuovaPromo = bottone(frPrezziPromo, QStringLiteral("cmdNuovaPromo"), Traduci(QStringLiteral("nuova promozione")));
    cmdEliminaPromo =
        bottone(frPrezziPromo, QStringLiteral("cmdEliminaPromo"), Traduci(QStringLiteral("elimina promozione")));
    cmdSalvaPromo =
        bottone(frPrezziPromo, QStringLiteral("cmdSalvaPromo"), Traduci(QStringLiteral("conferma promozione")));
    cmdNascondi = bottone(frPrezziPromo, QStringLiteral("cmdNascondi"), Traduci(QStringLiteral("nascondi")));
    cmdEliminaPromo->setEnabled(false);
    cmdSalvaPromo->setEnabled(false);
    picDati = crea<QWidget>(frPrezziPromo, QStringLiteral("picDati"));
    auto* datiPromo = new QHBoxLayout(picDati);
    dpDaData = crea<QDateEdit>(picDati, QStringLiteral("dpDaData"));
    dpAData = crea<QDateEdit>(picDati, QStringLiteral("dpAData"));
    dpDaData->setDisplayFormat(QStringLiteral("dd/MM/yyyy"));
    dpAData->setDisplayFormat(QStringLiteral("dd/MM/yyyy"));
    txPrezzoPromo = testo(picDati, QStringLiteral("txPrezzoPromo"), 0, true);
    txPrezzoPromo->setText(QStringLiteral("0,00"));
    datiPromo->addWidget(etichetta(picDati, Traduci(QStringLiteral("da data"))));
    datiPromo->addWidget(dpDaData);
    datiPromo->addWidget(etichetta(picDati, Traduci(QStringLiteral("a data"))));
    datiPromo->addWidget(dpAData);
    datiPromo->addWidget(etichetta(picDati, Traduci(QStringLiteral("prezzo"))));
    datiPromo->addWidget(txPrezzoPromo);
    promo->addWidget(LVPrezzi, 0, 0, 4, 1);
    promo->addWidget(cmdNuovaPromo, 0, 1);
    promo->addWidget(cmdEliminaPromo, 1, 1);
    promo->addWidget(cmdSalvaPromo, 2, 1);
    promo->addWidget(cmdNascondi, 3, 1);
    promo->addWidget(picDati, 4, 0, 1, 2);
    pila->addWidget(frPrezziPromo);
    frSpecifiche->hide();
    FrDB->hide();
    frPrezziPromo->hide();

    // The right-hand column.
    cmdNuovo = bottone(this, QStringLiteral("cmdNuovo"), Traduci(QStringLiteral("nuovo")));
    cmdClona = bottone(this, QStringLiteral("cmdClona"), Traduci(QStringLiteral("clona articolo")));
    ckBloccaRicMar = crea<QCheckBox>(this, QStringLiteral("ckBloccaRicMar"));
    ckBloccaRicMar->setText(Traduci(QStringLiteral("fissa ric./mar.")));
    cmdCerca = bottone(this, QStringLiteral("cmdCerca"), Traduci(QStringLiteral("ricerca articolo")));
    ckBarcode = crea<QCheckBox>(this, QStringLiteral("ckBarcode"));
    ckBarcode->setText(Traduci(QStringLiteral("genera barcode")));
    cmdSalva = bottone(this, QStringLiteral("cmdSalva"), Traduci(QStringLiteral("salva dati")));
    cmdAssociazioniBarcode =
        bottone(this, QStringLiteral("cmdAssociazioniBarcode"), Traduci(QStringLiteral("elenco associazioni barcode")));
    cmdElimina = bottone(this, QStringLiteral("cmdElimina"), Traduci(QStringLiteral("elimina articolo")));
    cmdImportaArticoli =
        bottone(this, QStringLiteral("cmdImportaArticoli"), Traduci(QStringLiteral("importazione articoli/listini")));
    cmdModificaPrezzi = bottone(this, QStringLiteral("cmdModificaPrezzi"), Traduci(QStringLiteral("modifica prezzi")));
    cmdBuoniSconto = bottone(this, QStringLiteral("cmdBuoniSconto"), Traduci(QStringLiteral("buoni sconto")));
    cmdEsci = bottone(this, QStringLiteral("cmdEsci"), Traduci(QStringLiteral("torna alla maschera di accesso")));
    for (QWidget* w : std::initializer_list<QWidget*>{cmdNuovo, cmdClona, ckBloccaRicMar, cmdCerca, ckBarcode, cmdSalva,
                                                      cmdAssociazioniBarcode, cmdElimina, cmdImportaArticoli,
                                                      cmdModificaPrezzi})
        destra->addWidget(w);
    // Room for captions of three lines.
    for (stMultiButton* b : {cmdNuovo, cmdClona, cmdCerca, cmdSalva, cmdAssociazioniBarcode, cmdElimina,
                             cmdImportaArticoli, cmdModificaPrezzi, cmdBuoniSconto, cmdEsci})
        b->setMinimumSize(124, 46);
    destra->addStretch(1);
    // The exit button takes the place of "buoni sconto" while it shows.
    destra->addWidget(cmdBuoniSconto);
    destra->addWidget(cmdEsci);
    cmdEsci->hide();
    // These keys start disabled. modoCaricato enables the ones that need a stored article, while
    // cmdSalva lights up with the first change.
    cmdClona->setEnabled(false);
    cmdSalva->setEnabled(false);
    cmdAssociazioniBarcode->setEnabled(false);
    cmdElimina->setEnabled(false);
    cmdPrezziPromo->setEnabled(false);

    // A cover that belongs to no layout. LeggiArticoloSuForm stretches it over the window while an
    // article loads, which is why its geometry is set there and not here.
    picBlocca = crea<QWidget>(this, QStringLiteral("picBlocca"));
    picBlocca->hide();
    letBoxesShrink(*this);

    // What the ARTICOLI columns hold; the barcode's limit follows the variants.
    using campi::Genere;
    // cmdSalva_Click consults these bindings through m_campi.accetta() before it gathers any data.
    // A box that is not bound here, such as txRicMar, has no part in that check.
    m_campi.lega(txCodice, {Traduci(QStringLiteral("codice articolo")), Genere::Testo, 20});
    m_campi.lega(txBarcode, {Traduci(QStringLiteral("barcode")), Genere::Testo, 20});
    m_campi.lega(txDescrizione, {Traduci(QStringLiteral("descrizione")), Genere::Testo, 100});
    m_campi.lega(txDescBreve,
                 {Traduci(QStringLiteral("descrizione sintetica (per stampa scontrino)")), Genere::Testo, 30});
    m_campi.lega(txCosto, {Traduci(QStringLiteral("costo (impon.)")), Genere::Importo, 0});
    m_campi.lega(txPrezzo, {Traduci(QStringLiteral("prezzo (IVA inc.)")), Genere::Importo, 0});
    m_campi.lega(txUDM_REL, {Traduci(QStringLiteral("rapporto tra UDM")), Genere::Numero, 0});

    // Reactions.
    for (QLineEdit* t : {txCodice, txBarcode, txDescrizione, txDescBreve})
        connect(t, &QLineEdit::textChanged, this, &frmArticoli::segnaModificato);
    for (QComboBox* c : {cbCat1, cbCat2, cbIVA})
        connect(c, &QComboBox::currentIndexChanged, this, &frmArticoli::segnaModificato);
    // The hidden key list follows the visible one. Without this step datiScheda would save the key
    // of the supplier chosen before.
    connect(cbFornitore, &QComboBox::currentIndexChanged, this, [this](int i) {
        cbCodFor->setCurrentIndex(i);
        segnaModificato();
    });
    // Changing either unit proposes a new ratio between them, which overwrites the one in
    // txUDM_REL. Loading therefore has to write the stored ratio after the units.
    for (QComboBox* c : {cbUdmAcq, cbUDMVen})
        connect(c, &QComboBox::currentIndexChanged, this, [this] {
            segnaModificato();
            ImpostaRapporto();
        });
    connect(cbReparti, &QComboBox::currentIndexChanged, this, &frmArticoli::cbReparti_Click);
    connect(ckAbiIvaRid, &QCheckBox::toggled, this, [this] { cmdSalva->setEnabled(true); });
    connect(ckNascosto, &QCheckBox::toggled, this, [this] { cmdSalva->setEnabled(true); });
    collegaStrumenti();
    connect(ckIsService, &QCheckBox::toggled, this, &frmArticoli::segnaModificato);
    connect(ckBloccato, &QCheckBox::toggled, this, &frmArticoli::ckBloccato_Click);
    connect(txCosto, &QLineEdit::textChanged, this, &frmArticoli::txCosto_Change);
    connect(txPrezzo, &QLineEdit::textChanged, this, &frmArticoli::txPrezzo_Change);
    connect(txUDM_REL, &QLineEdit::textChanged, this, &frmArticoli::txUDM_REL_Change);
    // Switching makes both buttons report a toggle; only the one that becomes chosen reacts, so
    // the percentage is worked out once.
    for (QRadioButton* op : opRicMar)
        connect(op, &QRadioButton::toggled, this, [this](bool scelto) {
            if (scelto) mostraPercentuale();
        });
    // Enter and leaving the box do the same thing: the typed percentage becomes a price. Typing
    // alone changes nothing, since half a number would give a wrong price.
    connect(txRicMar, &QLineEdit::returnPressed, this, &frmArticoli::prezzoDaPercentuale);
    onFieldExit(txRicMar, [this] { prezzoDaPercentuale(); });
    // The short description is rewritten with the first 30 characters, the length its own box
    // accepts, when the operator leaves the long one. A different short text has to be typed after
    // this.
    onFieldExit(txDescrizione, [this] { txDescBreve->setText(txDescrizione->text().left(30)); });
    onFieldExit(txCodArtDB, [this] { txCodArtDB_LostFocus(); });
    // Lets eventFilter see the keys pressed on this box: they start and stop the generation of
    // barcodes for the whole archive.
    ckBarcode->installEventFilter(this);
    connect(ckHaDB, &QCheckBox::toggled, this, [this](bool kit) {
        cmdDB->setEnabled(kit);
        // A kit's cost and price come from its components.
        txCosto->setEnabled(!kit);
        // Only typing is barred: cmdNascondiDB still writes the totals of the components into both
        // boxes with setText.
        txPrezzo->setEnabled(!kit);
        segnaModificato();
    });
    // The barcode is generated as part of a save, so ticking the box must make saving possible
    // even when nothing else on the card has changed. With an empty code there is no article to do
    // it for yet.
    connect(ckBarcode, &QCheckBox::toggled, this, [this](bool spuntato) {
        if (spuntato && !txCodice->text().trimmed().isEmpty()) cmdSalva->setEnabled(true);
    });
    // Column 0 carries the tick, so only a change there alters the article. Code that ticks or
    // fills the lists blocks their signals, otherwise loading would count as an edit.
    for (int i = 0; i < 2; ++i)
        connect(LVSpec[i], &QTreeWidget::itemChanged, this, [this](QTreeWidgetItem*, int colonna) {
            if (colonna == 0) segnaModificato();
        });
    // The grey state is needed by LeggiArticoloSuForm, which passes through it to force a change.
    // filtraVarianti treats it like an unticked box and shows the whole list.
    ckSel0->setTristate(true);
    ckSel1->setTristate(true);
    connect(ckSel0, &QCheckBox::stateChanged, this, [this] { filtraVarianti(0); });
    connect(ckSel1, &QCheckBox::stateChanged, this, [this] { filtraVarianti(1); });
    connect(cmdTabSpec1, &stMultiButton::Click, this, [this] { cmdTabSpec_Click(0); });
    connect(cmdTabSpec2, &stMultiButton::Click, this, [this] { cmdTabSpec_Click(1); });

    connect(cmdNuovo, &stMultiButton::Click, this, &frmArticoli::cmdNuovo_Click);
    connect(cmdSalva, &stMultiButton::Click, this, &frmArticoli::cmdSalva_Click);
    connect(cmdClona, &stMultiButton::Click, this, &frmArticoli::cmdClona_Click);
    connect(cmdElimina, &stMultiButton::Click, this, &frmArticoli::cmdElimina_Click);
    connect(cmdEsci, &stMultiButton::Click, this, &frmArticoli::cmdEsci_Click);
    connect(cmdCerca, &stMultiButton::Click, this, &frmArticoli::cmdCerca_Click);
    // Opens the panel with the row boxes emptied, so that nothing typed for an earlier component
    // is left in them. The rows already in LVDB stay.
    connect(cmdDB, &stMultiButton::Click, this, [this] {
        txCodArtDB->clear();
        lbDesArtDB->clear();
        txQuaDB->setText(QStringLiteral("0"));
        txPreComp->setText(QStringLiteral("0"));
        FrDB->show();
        FrDB->raise();
    });
    // Closes the kit panel and carries its totals to the card. Nothing is stored yet: the rows and
    // the totals reach the database with the next save of the card.
    connect(cmdNascondiDB, &stMultiButton::Click, this, [this] {
        if (gClientCatena) {
            if (gMsg) gMsg->MsgBox(QStringLiteral("Funzione non abilitata localmente"), 8, db::NomeEseguibile());
            return;
        }
        // Both totals multiply by the quantity of the row, but the price comes from the list and
        // the unit cost from CostoMedio. Two pieces at 3.50 and one at 4.00 give a price of 11.00;
        // with average costs of 1.20 and 2.00 the cost is 4.40.
        Currency prezzo;
        Currency costo;
        for (int i = 0; i < LVDB->topLevelItemCount(); ++i) {
            const QTreeWidgetItem* r = LVDB->topLevelItem(i);
            const double quantita = LeggiNumero(r->text(2));
            prezzo = Currency::fromDouble(prezzo.toDouble() + LeggiNumero(r->text(3)) * quantita);
            const Currency unitario = CostoMedio(m_conn, r->text(0), QString(), QString(), true, 0);
            costo = Currency::fromDouble(costo.toDouble() + unitario.toDouble() * quantita);
        }
        txPrezzo->setText(Format(prezzo, gFormatoValuta));
        txCosto->setText(Format(costo, gFormatoValuta));
        FrDB->hide();
    });
    connect(cmdNuovaRiga, &stMultiButton::Click, this, &frmArticoli::cmdNuovaRiga_Click);
    connect(LVDB, &QTreeWidget::itemClicked, this, &frmArticoli::LVDB_Click);
    connect(cmdConfermaRiga, &stMultiButton::Click, this, &frmArticoli::cmdConfermaRiga_Click);
    connect(cmdEliminaRiga, &stMultiButton::Click, this, &frmArticoli::cmdEliminaRiga_Click);
    // Any change to these boxes lights the confirm key, including changes made by code. The
    // methods that fill them therefore switch the key off afterwards.
    for (QLineEdit* t : {txCodArtDB, txQuaDB, txPreComp})
        connect(t, &QLineEdit::textChanged, this, [this] { cmdConfermaRiga->setEnabled(true); });
    connect(cmdPrezziPromo, &stMultiButton::Click, this, &frmArticoli::cmdPrezziPromo_Click);
    connect(cmdNuovaPromo, &stMultiButton::Click, this, &frmArticoli::cmdNuovaPromo_Click);
    connect(cmdSalvaPromo, &stMultiButton::Click, this, &frmArticoli::cmdSalvaPromo_Click);
    connect(cmdEliminaPromo, &stMultiButton::Click, this, &frmArticoli::cmdEliminaPromo_Click);
    connect(LVPrezzi, &QTreeWidget::itemClicked, this, &frmArticoli::mostraPromo);
    // As with the kit row, filling these boxes from code lights the key too, so mostraPromo and
    // cmdNuovaPromo_Click switch it off as their last step.
    connect(dpDaData, &QDateEdit::dateChanged, this, [this] { cmdSalvaPromo->setEnabled(true); });
    connect(dpAData, &QDateEdit::dateChanged, this, [this] { cmdSalvaPromo->setEnabled(true); });
    connect(txPrezzoPromo, &QLineEdit::textChanged, this, [this] { cmdSalvaPromo->setEnabled(true); });
    // Explicitly hidden, so opening the promotions panel does not bring up the date and price
    // boxes until a promotion is chosen or created.
    picDati->hide();
    connect(cmdNascondi, &stMultiButton::Click, frPrezziPromo, &QWidget::hide);
}

// Opens the connection, reads the units and the special offers, then fits the card to the
// installation: variants or kits, chain client or not, costs shown or hidden. Suppliers,
// departments, VAT rates and categories are not read here but by FormClear, each time the card is
// emptied.
void frmArticoli::apri() {
    if (!db::ApriConnessione(m_conn, gConnectionString)) {
        for (QWidget* w : findChildren<QWidget*>()) w->setEnabled(false);
    }
    FormClear();
    // A combo selects its first entry as it is filled. Unblocked, that would run segnaModificato
    // and light cmdSalva, and the cmdNuovo_Click at the end would ask about losing changes nobody
    // made.
    cbUdmAcq->blockSignals(true);
    cbUDMVen->blockSignals(true);
    cbOfferteSpeciali->clear();
    try {
        db::Recordset rs;
        rs.open(QStringLiteral("SELECT UDM_CODICE FROM UDM ORDER BY UDM_CODICE"), m_conn, db::cursortype::ForwardOnly,
                db::locktype::ReadOnly);
        for (; !rs.eof(); rs.moveNext()) {
            cbUdmAcq->addItem(rs.text(QStringLiteral("UDM_CODICE")));
            cbUDMVen->addItem(rs.text(QStringLiteral("UDM_CODICE")));
        }
        // Undoes the automatic choice of the first unit; FormClear then picks the default one.
        cbUdmAcq->setCurrentIndex(-1);
        cbUDMVen->setCurrentIndex(-1);
        // The first entry stands for no offer and carries 0 as its data. Loading an article with
        // codPromo 0 finds it through findData, and datiScheda turns index 0 back into 0, so it
        // has to stay at the top.
        cbOfferteSpeciali->addItem(QStringLiteral(" ") + Traduci(QStringLiteral("- nessuna -")) + QString(8, QLatin1Char(' ')),
                                   0);
        rs.open(QStringLiteral("SELECT OS_CODICE,OS_DESCRIZIONE FROM OFFERTESPECIALI"), m_conn,
                db::cursortype::ForwardOnly, db::locktype::ReadOnly);
        // The code is kept twice: as item data, which loading and saving use, and in the text
        // after 100 blanks, far to the right of the description.
        for (; !rs.eof(); rs.moveNext())
            cbOfferteSpeciali->addItem(rs.text(QStringLiteral("OS_DESCRIZIONE")) + QString(100, QLatin1Char(' ')) +
                                           QString::number(rs.integer(QStringLiteral("OS_CODICE"))),
                                       static_cast<int>(rs.integer(QStringLiteral("OS_CODICE"))));
    } catch (const RuntimeError& e) {
        MostraErrore(e, QStringLiteral("frmArticoli"));
    }
    cbUdmAcq->blockSignals(false);
    cbUDMVen->blockSignals(false);

    // Where variants are used there are no kits.
    lbBarcode2->clear();
    frSpecifiche->setVisible(!gNomeSpec1.isEmpty());
    picSpec2->setVisible(!gNomeSpec1.isEmpty() && !gNomeSpec2.isEmpty());
    if (!gNomeSpec1.isEmpty()) {
        ckHaDB->hide();
        cmdDB->hide();
        // Each variant level takes two characters from the 20 of the barcode: 18 are left with one
        // level, 16 with two. The note beside the box tells the operator that the variant part is
        // not to be typed.
        m_campi.cambiaLunghezza(txBarcode, 18);
        lbBarcode2->setText(Traduci(QStringLiteral("(escluso ") + gNomeSpec1 + QStringLiteral(")")));
        if (!gNomeSpec2.isEmpty()) {
            m_campi.cambiaLunghezza(txBarcode, 16);
            lbBarcode2->setText(
                Traduci(QStringLiteral("(escluso ") + gNomeSpec1 + QStringLiteral("/") + gNomeSpec2 + QStringLiteral(")")));
        }
        // On two lines, leaving the barcode box its room.
        lbBarcode2->setText(twoLines(lbBarcode2->text()));
    }
    // The box exists for chain clients only. ckBloccato_Click and cmdSalva_Click test isHidden(),
    // so elsewhere the chain rule does not apply.
    ckBloccato->setVisible(gClientCatena);
    // Hiding does not empty the boxes: datiScheda still reads the cost from txCosto when an
    // operator who cannot see it saves the article.
    if (gHideCosti && !gOpSupervisor && !gOpAdmin)
        for (QWidget* w : std::initializer_list<QWidget*>{lbCosto, txCosto, txRicMar, opRicMar[0], opRicMar[1]})
            w->hide();
    ImpostaStileForm(*this);
    m_stopRichiesto = false;
    // Clears the card a second time on purpose: the first FormClear ran before the units were read
    // and had no PZ to select.
    cmdNuovo_Click();
}

// The enabled state of txCodice is the only record of the mode: FormClear and cmdClona_Click
// enable it, loading and the first save disable it. Enabling the box for another reason would make
// the next save try to create an article.
bool frmArticoli::modoNuovo() const { return txCodice->isEnabled(); }

// An enabled cmdSalva is also the mark of unsaved changes that perditaModificheConfermata reads.
// Since code that fills the boxes ends up here as well, such code has to reset the key and the
// message when it is done.
void frmArticoli::segnaModificato() {
    cmdSalva->setEnabled(true);
    gMessaggioInCorso = kInCorso;
}

// For values set by code, not by the operator. A change still lights cmdSalva through
// ckBloccato_Click, so the callers switch that key off later.
void frmArticoli::impostaBloccato(bool valore) {
    // Set with the box disabled, so that its own save does not run.
    ckBloccato->setEnabled(false);
    spunta(ckBloccato, valore);
    ckBloccato->setEnabled(true);
}

// Empties the card for a new article and reloads the lists that other windows may have changed. It
// asks nothing about unsaved changes: that is up to the caller, as cmdNuovo_Click does.
void frmArticoli::FormClear() {
    txBarcode->clear();
    txCodice->clear();
    txCodice->setEnabled(true);
    txCosto->setText(QStringLiteral("0"));
    txDescBreve->clear();
    txDescrizione->clear();
    txPrezzo->setText(QStringLiteral("0"));
    txUDM_REL->setText(QStringLiteral("1"));
    spunta(ckAbiIvaRid, false);
    impostaBloccato(false);
    spunta(ckNascosto, false);
    // Pieces are the default unit. One index serves both combos because apri fills them side by
    // side with the same entries; without a PZ in the table the units are left as they were.
    for (int i = 0; i < cbUdmAcq->count(); ++i)
        if (cbUdmAcq->itemText(i).compare(QStringLiteral("PZ"), Qt::CaseInsensitive) == 0) {
            cbUdmAcq->setCurrentIndex(i);
            cbUDMVen->setCurrentIndex(i);
            break;
        }
    spunta(ckIsService, false);
    spunta(ckHaDB, false);
    LVDB->clear();
    // -1 means that no component row is being edited, so a confirmed row is added. The value must
    // be reset whenever the list is emptied, since it is a position in it.
    m_rigaDB = -1;
    if (cbOfferteSpeciali->count() > 0) cbOfferteSpeciali->setCurrentIndex(0);
    if (m_conn.isOpen()) {
        CercaAnagrafica(m_conn, *cbFornitore, *cbCodFor, QStringLiteral("F"), QString());
        cbFornitore->setCurrentIndex(-1);
        cbReparti->clear();
        cbIVA->clear();
        try {
            db::Recordset rs;
            rs.open(QStringLiteral("SELECT RP_ID,RP_DESCRIZIONE FROM RDC_REPARTI ORDER BY RP_DESCRIZIONE"), m_conn,
                    db::cursortype::ForwardOnly, db::locktype::ReadOnly);
            for (; !rs.eof(); rs.moveNext())
                cbReparti->addItem(rs.text(QStringLiteral("RP_DESCRIZIONE")),
                                   static_cast<int>(rs.integer(QStringLiteral("RP_ID"))));
            rs.open(QStringLiteral("SELECT IV_CODICE,IV_DESCRIZIONE FROM IVA ORDER BY IV_DESCRIZIONE"), m_conn,
                    db::cursortype::ForwardOnly, db::locktype::ReadOnly);
            for (; !rs.eof(); rs.moveNext())
                cbIVA->addItem(rs.text(QStringLiteral("IV_DESCRIZIONE")),
                               static_cast<int>(rs.integer(QStringLiteral("IV_CODICE"))));
        } catch (const RuntimeError& e) {
            MostraErrore(e, QStringLiteral("frmArticoli"));
        }
        // Filling a combo selects its first entry. Back at -1 nothing is chosen, and datiScheda
        // leaves the department and the VAT rate unset instead of saving the first of each list.
        cbReparti->setCurrentIndex(-1);
        cbIVA->setCurrentIndex(-1);
        RiempiCombo(m_conn, *cbCat1, QStringLiteral("CATMER1"), QStringLiteral("CM1_"));
        RiempiCombo(m_conn, *cbCat2, QStringLiteral("CATMER2"), QStringLiteral("CM2_"));
        cbCat1->setCurrentIndex(-1);
        cbCat2->setCurrentIndex(-1);
    }
    if (cbOfferteSpeciali->count() > 0) cbOfferteSpeciali->setCurrentIndex(0);
    RefreshSpec(0, true);
    RefreshSpec(1, true);
    spunta(ckSel0, false);
    spunta(ckSel1, false);
    // Must stay at the end: the assignments above run the change handlers, which light the key and
    // set the message. Moved up, an empty card would count as modified.
    cmdSalva->setEnabled(false);
    gMessaggioInCorso.clear();
}

// Brings a variant list into line with its table without rebuilding it, so that the ticks survive
// unless `azzera` is set. With S and M listed and M and L in the table, S is removed, L is added
// unticked and M keeps its tick. Without an open connection only the unticking takes place.
void frmArticoli::RefreshSpec(int livello, bool azzera) {
    QTreeWidget* lista = LVSpec[livello];
    // Ticks set here would otherwise reach itemChanged and mark the card as modified.
    const QSignalBlocker blocco(lista);
    if (azzera)
        for (int i = 0; i < lista->topLevelItemCount(); ++i) lista->topLevelItem(i)->setCheckState(0, Qt::Unchecked);
    if (!m_conn.isOpen()) return;
    const int n = livello + 1;
    QSet<QTreeWidgetItem*> trovate;
    try {
        db::Recordset rs;
        rs.open(n == 1 ? QStringLiteral("SELECT SP1_ID,SP1_DESCRIZIONE FROM SPEC1 ORDER BY SP1_DESCRIZIONE")
                       : QStringLiteral("SELECT SP2_ID,SP2_DESCRIZIONE FROM SPEC2 ORDER BY SP2_DESCRIZIONE"),
                m_conn, db::cursortype::ForwardOnly, db::locktype::ReadOnly);
        for (; !rs.eof(); rs.moveNext()) {
            const QString codice = rs.text(rs.fieldName(0));
            QTreeWidgetItem* voce = nullptr;
            // Codes match exactly, case and blanks included.
            for (int i = 0; i < lista->topLevelItemCount() && !voce; ++i)
                if (lista->topLevelItem(i)->text(0) == codice) voce = lista->topLevelItem(i);
            // Only values missing from the list are created; one already there keeps its item and
            // with it the operator's tick.
            if (!voce) {
                voce = new QTreeWidgetItem(lista, {codice, rs.text(rs.fieldName(1))});
                voce->setFlags(voce->flags() | Qt::ItemIsUserCheckable);
                voce->setCheckState(0, Qt::Unchecked);
            }
            trovate.insert(voce);
        }
    } catch (const RuntimeError& e) {
        MostraErrore(e, QStringLiteral("RefreshSpec"));
        // Leaves before the removal below: after a failed read `trovate` is incomplete, and values
        // that still exist would be thrown out together with their ticks.
        return;
    }
    // Runs backwards because taking an item out shifts the ones after it. takeTopLevelItem hands
    // the item over, so it has to be deleted here.
    for (int i = lista->topLevelItemCount() - 1; i >= 0; --i)
        if (!trovate.contains(lista->topLevelItem(i))) delete lista->takeTopLevelItem(i);
    lista->sortItems(1, Qt::AscendingOrder);
}

// The filter takes the unticked values out of the list rather than hiding them, and RefreshSpec
// reads them back from the table when the full list is wanted. The ticked ones remain in both
// cases, so a save does not depend on the filter.
void frmArticoli::filtraVarianti(int livello) {
    QTreeWidget* lista = LVSpec[livello];
    if ((livello == 0 ? ckSel0 : ckSel1)->checkState() != Qt::Checked) {
        RefreshSpec(livello, false);
        return;
    }
    const QSignalBlocker blocco(lista);
    for (int i = lista->topLevelItemCount() - 1; i >= 0; --i)
        if (lista->topLevelItem(i)->checkState(0) != Qt::Checked) delete lista->takeTopLevelItem(i);
}

// `livello` counts from 0 like the lists, whereas the table editor counts from 1, hence the + 1.
// If the editor could not be prepared its window is skipped, but the connection and the list are
// renewed all the same.
void frmArticoli::cmdTabSpec_Click(int livello) {
    if (gClientCatena) {
        if (gMsg) gMsg->MsgBox(QStringLiteral("Funzione non abilitata localmente"), 8, db::NomeEseguibile());
        return;
    }
    tabulix::bnvTblMngNL editor;
    editor.FormIcon = windowIcon();
    if (preparaEditorValoriVariante(editor, m_conn, livello + 1, livello == 0 ? gNomeSpec1 : gNomeSpec2))
        editor.ShowTable(1);
    // The editor worked on this connection and took its table locks there, so the card goes on
    // with a fresh one. This has to precede RefreshSpec, which reads nothing while the connection
    // is closed. Passing false keeps the ticks already set.
    m_conn.close();
    db::ApriConnessione(m_conn, gConnectionString);
    RefreshSpec(livello, false);
}

// Loads a stored article into the boxes. SchedaArticolo fills `d` first and the card is touched
// only if that worked; after a failure m_letturaFallita blocks cmdSalva_Click until a later load
// succeeds or cmdNuovo_Click empties the card. Callers must have settled any unsaved changes,
// since the boxes are overwritten without a question. The order of the assignments matters,
// because many of them set off handlers that change other boxes.
void frmArticoli::LeggiArticoloSuForm(const QString& codice) {
    // Sized at each load because no layout follows the window for it. While it is on top, clicks
    // do not reach boxes that are only half filled.
    picBlocca->setGeometry(rect());
    picBlocca->show();
    picBlocca->raise();
    MostraOccupato();
    articoli::DatiArticolo d;
    articoli::SchedaArticolo scheda(m_conn);
    const bool letto = scheda.carica(codice, d) == articoli::EsitoLettura::Letto;
    if (!letto) {
        // Nothing of a half-read article may be saved over the stored one.
        m_letturaFallita = true;
        cmdSalva->setEnabled(false);
        picBlocca->hide();
        NascondiOccupato();
        return;
    }
    // The stored cost and price are shown as they are, whatever
    // "fissa ric./mar." says.
    m_caricamento = true;
    txCodice->setText(d.codice);
    txCodice->setEnabled(false);
    spunta(ckIsService, d.isService);
    spunta(ckNascosto, d.nascosto);
    txBarcode->setText(d.barcode);
    // Cleared first, so that an article without a supplier does not keep the one of the article
    // shown before. A key that is not in the list gives -1 from findText and also leaves the box
    // empty.
    cbFornitore->setCurrentIndex(-1);
    if (!d.chiaveFornitore.isEmpty()) cbFornitore->setCurrentIndex(cbCodFor->findText(d.chiaveFornitore, Qt::MatchExactly));
    cbCat1->setCurrentIndex(-1);
    cbCat2->setCurrentIndex(-1);
    if (!d.catmer1.isEmpty()) SelezionaCombo(*cbCat1, d.catmer1);
    if (!d.catmer2.isEmpty()) SelezionaCombo(*cbCat2, d.catmer2);
    txDescBreve->setText(d.desBreve);
    txDescrizione->setText(d.descrizione);
    cbReparti->setCurrentIndex(-1);
    if (d.reparto) cbReparti->setCurrentIndex(cbReparti->findData(*d.reparto));
    // Has to follow the department: selecting that runs cbReparti_Click, which puts in the
    // department's own VAT rate. Written afterwards, the rate stored with the article wins, even
    // where it differs.
    cbIVA->setCurrentIndex(-1);
    if (d.codIva) cbIVA->setCurrentIndex(cbIVA->findData(*d.codIva));
    txCosto->setText(Format(d.costo, kFormatoCosto));
    txPrezzo->setText(Format(d.prezzo, kFormatoCosto));
    spunta(ckHaDB, d.hasDB);
    cbOfferteSpeciali->setCurrentIndex(cbOfferteSpeciali->findData(d.codPromo));
    // Emptied before the stored units are chosen, so that a unit missing from the table shows as
    // no choice. The search ignores case: a stored "pz" finds PZ.
    cbUdmAcq->setCurrentIndex(-1);
    cbUDMVen->setCurrentIndex(-1);
    cbUdmAcq->setCurrentIndex(cbUdmAcq->findText(d.udmAcq, Qt::MatchFixedString));
    cbUDMVen->setCurrentIndex(cbUDMVen->findText(d.udmVen, Qt::MatchFixedString));
    // Must come after the units, whose handler proposes a ratio of its own and would overwrite the
    // stored one. QString::number writes a decimal point, turned here into the comma used on the
    // card: 0.5 appears as 0,5.
    txUDM_REL->setText(QString::number(d.udmRel).replace(QLatin1Char('.'), QLatin1Char(',')));
    impostaBloccato(d.bloccato);
    spunta(ckAbiIvaRid, d.abiIvaRid);
    const QStringList* scelti[2] = {&d.spec1, &d.spec2};
    QCheckBox* filtri[2] = {ckSel0, ckSel1};
    for (int l = 0; l < 2; ++l) {
        // Brings back the full list without ticks before the new ones are set. The filter may have
        // removed values that this article uses, and the search below would not find them.
        RefreshSpec(l, true);
        {
            const QSignalBlocker blocco(LVSpec[l]);
            for (const QString& s : *scelti[l])
                for (int i = 0; i < LVSpec[l]->topLevelItemCount(); ++i)
                    if (LVSpec[l]->topLevelItem(i)->text(0) == s) {
                        LVSpec[l]->topLevelItem(i)->setCheckState(0, Qt::Checked);
                        break;
                    }
        }
        // Through the grey state, so that the filter runs even when the box
        // was ticked already.
        filtri[l]->setCheckState(Qt::PartiallyChecked);
        filtri[l]->setCheckState(Qt::Checked);
    }
    LVDB->clear();
    for (const articoli::ComponenteKit& c : d.componenti)
        new QTreeWidgetItem(LVDB, {c.codice, c.descrizione, CStr(c.quantita), CStr(c.prezzo)});
    riempiPromo(d.promo);
    m_caricamento = false;
    // Worked out again once everything is in place: the values shown during loading were based on
    // a mix of the old and the new article. With m_caricamento down again, later edits obey "fissa
    // ric./mar.".
    mostraPercentuale();
    m_letturaFallita = false;
    modoCaricato();
    // Filling the boxes has lit the key through their handlers. Switched off here, and with the
    // message cleared below, the freshly loaded card counts as unmodified.
    cmdSalva->setEnabled(false);
    RinfrescaForm(*this);
    gMessaggioInCorso.clear();
    picBlocca->hide();
    NascondiOccupato();
}

// Returns 0 when no rate is chosen, so the percentage can still be shown. prezzoDaPercentuale
// checks for a missing rate itself before it calculates. The const_cast is there because the
// lookup wants a connection it may change, while this method is const.
double frmArticoli::aliquotaScelta() const {
    if (cbIVA->currentIndex() < 0) return 0;
    return AliquotaIva(const_cast<db::Connection&>(m_conn), cbIVA->currentData().toInt());
}

// Shows the mark-up or margin that follows from cost, price, unit ratio and VAT rate, changing
// none of them. While the flag is up prezzoDaPercentuale returns at once, so writing the
// percentage cannot turn into a new price.
void frmArticoli::mostraPercentuale() {
    m_percentualeInCorso = true;
    txRicMar->setText(articoli::testoPercentuale(LeggiNumero(txCosto->text()), LeggiNumero(txPrezzo->text()),
                                                 LeggiNumero(txUDM_REL->text()), aliquotaScelta(),
                                                 opRicMar[1]->isChecked()));
    m_percentualeInCorso = false;
}

// Turns cost and percentage into a price. It runs on Enter, on leaving the percentage box, and
// from txCosto_Change when the percentage is fixed.
void frmArticoli::prezzoDaPercentuale() {
    if (m_percentualeInCorso) return;
    // The price includes VAT, so without a rate it cannot be worked out; the price on the card
    // stays as it is.
    if (cbIVA->currentIndex() < 0) {
        if (gMsg) gMsg->MsgBox(QStringLiteral("Indicare l'aliquota IVA"));
        return;
    }
    const auto prezzo =
        articoli::prezzoDaPercentuale(LeggiNumero(txCosto->text()), LeggiNumero(txUDM_REL->text()),
                                      LeggiNumero(txRicMar->text()), aliquotaScelta(), opRicMar[1]->isChecked());
    // With no result the price is left alone. Writing it runs txPrezzo_Change, which stops at once
    // if m_guardiaImporti is up, as it is when the call comes from txCosto_Change.
    if (prezzo) txPrezzo->setText(Format(*prezzo, gFormatoValuta));
    txRicMar->selectAll();
}

// The way back, used when the percentage is fixed and the price changes: it finds the cost that
// gives this price. No message is shown when there is no result, because this runs at each change
// of the price and the cost simply stays.
void frmArticoli::costoDaPrezzo() {
    const auto costo =
        articoli::costoDaPrezzo(LeggiNumero(txPrezzo->text()), LeggiNumero(txUDM_REL->text()),
                                LeggiNumero(txRicMar->text()), aliquotaScelta(), opRicMar[1]->isChecked());
    if (!costo) return;
    // Keeps txCosto_Change from answering the new cost with yet another price, which would
    // overwrite what the operator is typing.
    m_guardiaImporti = true;
    txCosto->setText(Format(*costo, kFormatoCosto));
    m_guardiaImporti = false;
}

// Decides what follows a new cost. With "fissa ric./mar." ticked the percentage stands and the
// price moves; otherwise the price stands and the percentage is shown anew. During loading the
// second way is taken, so a stored price is not recalculated.
void frmArticoli::txCosto_Change() {
    if (m_guardiaImporti) return;
    segnaModificato();
    if (ckBloccaRicMar->isChecked() && !m_caricamento) {
        // Raised around the calculation so that the price written there does not come back through
        // txPrezzo_Change as a new cost.
        m_guardiaImporti = true;
        prezzoDaPercentuale();
        m_guardiaImporti = false;
    } else {
        mostraPercentuale();
    }
}

// The mirror of txCosto_Change: with the percentage fixed the cost follows the price, otherwise
// the percentage does. costoDaPrezzo raises the guard itself, so none is needed here.
void frmArticoli::txPrezzo_Change() {
    if (m_guardiaImporti) return;
    segnaModificato();
    if (ckBloccaRicMar->isChecked() && !m_caricamento)
        costoDaPrezzo();
    else
        mostraPercentuale();
}

// A ratio of 0 would leave nothing to calculate with, so it is replaced by 1. That setText runs
// this method again, and the second run does the work, which is why the first one returns. Any
// other ratio is handled like a new price: the cost or the percentage follows it.
void frmArticoli::txUDM_REL_Change() {
    if (LeggiNumero(txUDM_REL->text()) == 0) {
        txUDM_REL->setText(QStringLiteral("1"));
        return;
    }
    txPrezzo_Change();
    segnaModificato();
}

// When there is no proposal for the two units the ratio already in the box is kept, so one typed
// by hand for an unusual pair is not lost.
void frmArticoli::ImpostaRapporto() {
    const auto rapporto = articoli::rapportoProposto(cbUdmAcq->currentText(), cbUDMVen->currentText());
    if (rapporto) txUDM_REL->setText(*rapporto);
}

// Choosing a department proposes its VAT rate, which the operator can still change. A rate code
// that is not in the list leaves the present choice alone, and an empty one is looked up as 0.
void frmArticoli::cbReparti_Click() {
    segnaModificato();
    // Index -1 arrives here too, when the card is emptied or a load resets the box; there is no
    // department to look up then.
    if (cbReparti->currentIndex() < 0 || !m_conn.isOpen()) return;
    try {
        const QVariant iva = m_conn.scalar(QStringLiteral("SELECT RP_CODIVA FROM RDC_REPARTI WHERE RP_ID=?"),
                                           {cbReparti->currentData()});
        const int i = cbIVA->findData(iva.isNull() ? 0 : iva.toInt());
        if (i >= 0) cbIVA->setCurrentIndex(i);
    } catch (const RuntimeError& e) {
        MostraErrore(e, QStringLiteral("cbReparti"));
    }
}

// The box saves the card as soon as the operator changes it. When impostaBloccato changes it the
// box is disabled, and the method stops after lighting the save key.
void frmArticoli::ckBloccato_Click() {
    cmdSalva->setEnabled(true);
    if (ckBloccato->isHidden() || !ckBloccato->isEnabled()) return;
    // Disabled during the save for a reason: cmdSalva_Click works out bloccoCatena only from an
    // enabled box. Left enabled, unticking it would make the save that records the change count as
    // blocked by the chain.
    ckBloccato->setEnabled(false);
    cmdSalva_Click();
    ckBloccato->setEnabled(true);
}

// Gathers the card into one value and changes nothing, so it can be called before the checks.
// Boxes without a choice leave their field empty or unset, which keeps "not chosen" apart from a
// code of 0.
articoli::DatiArticolo frmArticoli::datiScheda() const {
    articoli::DatiArticolo d;
    d.codice = txCodice->text();
    d.barcode = txBarcode->text();
    d.descrizione = txDescrizione->text();
    d.desBreve = txDescBreve->text();
    if (cbCodFor->currentIndex() >= 0) d.chiaveFornitore = cbCodFor->currentText();
    if (cbReparti->currentIndex() >= 0) d.reparto = cbReparti->currentData().toInt();
    if (cbIVA->currentIndex() >= 0) d.codIva = cbIVA->currentData().toInt();
    if (cbCat1->currentIndex() >= 0) d.catmer1 = CodiceCombo(*cbCat1, false).toString();
    if (cbCat2->currentIndex() >= 0) d.catmer2 = CodiceCombo(*cbCat2, false).toString();
    d.costo = Currency::fromDouble(LeggiNumero(txCosto->text()));
    d.prezzo = Currency::fromDouble(LeggiNumero(txPrezzo->text()));
    d.udmAcq = cbUdmAcq->currentIndex() >= 0 ? cbUdmAcq->currentText() : QString();
    d.udmVen = cbUDMVen->currentIndex() >= 0 ? cbUDMVen->currentText() : QString();
    d.udmRel = LeggiNumero(txUDM_REL->text());
    d.isService = ckIsService->isChecked();
    d.nascosto = ckNascosto->isChecked();
    d.bloccato = ckBloccato->isChecked();
    d.abiIvaRid = ckAbiIvaRid->isChecked();
    d.hasDB = ckHaDB->isChecked();
    d.codPromo = cbOfferteSpeciali->currentIndex() > 0 ? cbOfferteSpeciali->currentData().toInt() : 0;
    QStringList* scelti[2] = {&d.spec1, &d.spec2};
    // Tells a list without any rows from one whose rows are all unticked: in both cases the list
    // of chosen values is empty.
    bool* vuote[2] = {&d.listaSpec1Vuota, &d.listaSpec2Vuota};
    for (int l = 0; l < 2; ++l) {
        *vuote[l] = LVSpec[l]->topLevelItemCount() == 0;
        // Only ticked rows count. Rows taken out by "mostra solo selezionati" were unticked, so
        // the result is the same with the filter on or off.
        for (int i = 0; i < LVSpec[l]->topLevelItemCount(); ++i)
            if (LVSpec[l]->topLevelItem(i)->checkState(0) == Qt::Checked) *scelti[l] << LVSpec[l]->topLevelItem(i)->text(0);
    }
    // The columns are read in the order in which loading and cmdConfermaRiga_Click write them:
    // code, description, quantity, price. Quantity and price are text in the list and become
    // numbers again here.
    for (int i = 0; i < LVDB->topLevelItemCount(); ++i) {
        const QTreeWidgetItem* r = LVDB->topLevelItem(i);
        d.componenti << articoli::ComponenteKit{r->text(0), r->text(1), LeggiNumero(r->text(2)), LeggiNumero(r->text(3))};
    }
    return d;
}

// Saves the card in steps that each may stop it: a card whose load failed, the limits of the bound
// boxes, then the rules of SchedaArticolo::salva. Only after success are the boxes refreshed and
// the change marks taken away, so a refused save leaves the card modified and the key lit.
void frmArticoli::cmdSalva_Click() {
    if (m_letturaFallita) return;
    if (!m_campi.accetta()) return;
    articoli::DatiArticolo d = datiScheda();
    articoli::OpzioniSalvataggio o;
    // Read before the save and kept in `o`, because modoCaricato disables txCodice further down
    // and modoNuovo would then answer differently.
    o.nuovo = modoNuovo();
    // True only on a chain client whose box is shown, enabled and unticked. A save started by the
    // box itself finds it disabled and gets false.
    o.bloccoCatena = gClientCatena && !ckBloccato->isHidden() && ckBloccato->isEnabled() && !ckBloccato->isChecked();
    o.pannelloKitAperto = !FrDB->isHidden();
    o.generaBarcode = ckBarcode->isChecked();
    articoli::SchedaArticolo scheda(m_conn);
    const articoli::EsitoSalvataggio esito = scheda.salva(d, o);
    if (!esito.salvato) {
        // Indexed by the number of esito.focus, with no widget at position 0. The order has to
        // match that enumeration: a value added there needs its widget at the same place here, or
        // the focus goes to the wrong box.
        QWidget* campi[] = {nullptr,   cbReparti, cbIVA,  txDescrizione, cbUdmAcq,  cbUDMVen,
                            txUDM_REL, ckHaDB,    cmdNascondiDB, txCodice, txBarcode};
        // A box can be hidden, as the kit ones are where variants are used; it does not get the
        // focus then.
        if (QWidget* w = campi[static_cast<int>(esito.focus)]; w && w->isVisible()) w->setFocus();
        return;
    }
    // Written back from `d`, since the save can complete these fields: a code left empty is
    // assigned automatically and has to show on the card.
    txCodice->setText(d.codice);
    txBarcode->setText(d.barcode);
    txDescBreve->setText(d.desBreve);
    // Saved as asked; the sales will use the department's rate all the same.
    if (const QString avviso = articoli::AvvisoIvaReparto(m_conn, d.reparto, d.codIva); !avviso.isEmpty() && gMsg)
        gMsg->MsgBox(avviso, 8);
    // A new article, once stored, is the stored one: the next save changes
    // it instead of refusing its own code and barcode.
    if (o.nuovo) modoCaricato();
    // The setText calls above have marked the card as modified again, so the marks are removed
    // only now.
    gMessaggioInCorso.clear();
    cmdSalva->setEnabled(false);
    QApplication::processEvents();
    RinfrescaForm(*this);
}

// True when the card may be overwritten: nothing is unsaved, there is no message window to ask
// with, or the operator answered with 6. The conditions are tested in this order, so an unmodified
// card brings up no question.
bool frmArticoli::perditaModificheConfermata() {
    return !cmdSalva->isEnabled() || !gMsg ||
           gMsg->MsgBox(QStringLiteral("Ci sono modifiche non salvate. Confermi la perdita delle modifiche?"), 4,
                        QStringLiteral("Modifiche non salvate")) == 6;
}

// Turns the card to a stored article. It is called after a load and after the first save of a new
// article, and makes modoNuovo false, so that the code cannot be altered any more.
void frmArticoli::modoCaricato() {
    txCodice->setEnabled(false);
    lbCodVuoto->hide();
    for (stMultiButton* b : {cmdAssociazioniBarcode, cmdPrezziPromo, cmdClona, cmdElimina}) b->setEnabled(true);
}

// Asks before emptying the card, and a refusal leaves everything as it was. It also closes the
// panels, whose rows belong to the article that goes away, and ends the block left by a failed
// load.
void frmArticoli::cmdNuovo_Click() {
    if (!perditaModificheConfermata()) return;
    FormClear();
    m_letturaFallita = false;
    for (stMultiButton* b : {cmdAssociazioniBarcode, cmdPrezziPromo, cmdSalva, cmdElimina, cmdClona}) b->setEnabled(false);
    lbCodVuoto->show();
    FrDB->hide();
    frPrezziPromo->hide();
    gMessaggioInCorso.clear();
    // apri calls this from the constructor, before the window is on screen, when there is nothing
    // to give the focus to.
    if (txCodice->isVisible()) txCodice->setFocus();
}

// Leaves the other boxes filled and empties only code and barcode, which belong to the original.
// With txCodice enabled modoNuovo is true, so the next save creates an article and the original
// stays untouched.
void frmArticoli::cmdClona_Click() {
    txBarcode->clear();
    txCodice->clear();
    txCodice->setEnabled(true);
    segnaModificato();
    txCodice->setFocus();
}

// The card is emptied only if the deletion went through; a refused one leaves the article on show.
void frmArticoli::cmdElimina_Click() {
    articoli::SchedaArticolo scheda(m_conn);
    if (scheda.elimina(txCodice->text())) cmdNuovo_Click();
}

// Tells the card which search window opened it, or none with nullptr, and swaps the exit key and
// cmdBuoniSconto accordingly. The pointer is only kept, not owned: the search must outlive the
// card's use of it.
void frmArticoli::setRicercaChiamante(frmCercaArticoli* ricerca) {
    m_ricerca = ricerca;
    cmdEsci->setVisible(ricerca != nullptr);
    cmdBuoniSconto->setVisible(ricerca == nullptr);
}

// Hides the card rather than closing it, then hands over to the search that opened it.
// KillFrmArticoli is set before mostraDiNuovo, so the search finds it set when it comes back.
void frmArticoli::cmdEsci_Click() {
    hide();
    if (m_ricerca) {
        m_ricerca->KillFrmArticoli = true;
        m_ricerca->mostraDiNuovo();
    }
}

void frmArticoli::cmdCerca_Click() {
    frmCercaArticoli& ricerca = frmCercaArticoli::istanza();
    ricerca.cmdArticoli->hide();
    // Waits here until the search is closed. An empty result means that no article was chosen, and
    // the test below then asks nothing and leaves the card alone.
    ricerca.exec();
    // The card's unsaved changes go only when the operator says so, as "nuovo" asks.
    if (!ricerca.result().isEmpty() && perditaModificheConfermata()) LeggiArticoloSuForm(ricerca.result());
}

// Looks up what was typed, a code or possibly a barcode depending on gAssociaBarcode, and replaces
// all the row boxes with the result, quantity and price included. Values for a different quantity
// or price must therefore be typed after the code.
void frmArticoli::txCodArtDB_LostFocus() {
    const QString testo = txCodArtDB->text().trimmed();
    if (testo.isEmpty()) return;
    txCodArtDB->setText(testo);
    const articoli::ComponenteCercato c = articoli::cercaComponente(m_conn, testo, gAssociaBarcode);
    txCodArtDB->setText(c.codice);
    lbDesArtDB->setText(c.descrizione);
    txQuaDB->setText(c.quantita);
    txPreComp->setText(c.prezzo);
}

// Copies the clicked row to the boxes and remembers its position, so that confirming writes over
// it instead of adding another.
void frmArticoli::LVDB_Click() {
    QTreeWidgetItem* r = LVDB->currentItem();
    if (!r || !r->isSelected()) return;
    m_rigaDB = LVDB->indexOfTopLevelItem(r);
    txCodArtDB->setText(r->text(0));
    lbDesArtDB->setText(r->text(1));
    txQuaDB->setText(r->text(2));
    txPreComp->setText(r->text(3));
    picDatiDB->show();
    // Comes after the setText calls, each of which lights the key: a row that was only looked at
    // has nothing to confirm.
    cmdConfermaRiga->setEnabled(false);
    cmdEliminaRiga->setEnabled(true);
}

// Prepares the boxes for an added row. The position goes to -1 and the selection is dropped, so
// that a row clicked earlier is not overwritten on confirming.
void frmArticoli::cmdNuovaRiga_Click() {
    m_rigaDB = -1;
    LVDB->clearSelection();
    LVDB->setCurrentItem(nullptr);
    txCodArtDB->clear();
    lbDesArtDB->clear();
    txQuaDB->setText(QStringLiteral("0"));
    txPreComp->setText(QStringLiteral("0"));
    picDatiDB->show();
    cmdConfermaRiga->setEnabled(false);
    cmdEliminaRiga->setEnabled(false);
    txCodArtDB->setFocus();
}

// Checks the typed component and writes it to the list. If there is a notice the list is untouched
// and the focus goes to the box concerned. The change lives only in the list until the card is
// saved, hence segnaModificato at the end.
void frmArticoli::cmdConfermaRiga_Click() {
    const articoli::EsitoRigaKit esito =
        articoli::confermaComponente(txCodArtDB->text(), lbDesArtDB->text(), txQuaDB->text(), txPreComp->text());
    if (!esito.avviso.isEmpty()) {
        if (gMsg) gMsg->MsgBox(esito.avviso, 8);
        QLineEdit* box = esito.focus == articoli::CampoKit::Codice     ? txCodArtDB
                         : esito.focus == articoli::CampoKit::Quantita ? txQuaDB
                                                                       : txPreComp;
        if (box->isVisible()) box->setFocus();
        return;
    }
    // With m_rigaDB at 2 the third row is rewritten; with -1 a new one is added at the end.
    // topLevelItem gives nullptr for a position that does not exist, which also leads to a new
    // row.
    QTreeWidgetItem* r = m_rigaDB >= 0 ? LVDB->topLevelItem(m_rigaDB) : nullptr;
    if (!r) r = new QTreeWidgetItem(LVDB);
    // A chosen entry takes the code typed over it too.
    r->setText(0, esito.riga.codice);
    r->setText(1, esito.riga.descrizione);
    r->setText(2, esito.riga.quantita);
    r->setText(3, esito.riga.prezzo);
    // Ends the editing of the row: without this the next component confirmed would replace the
    // same one again.
    m_rigaDB = -1;
    LVDB->clearSelection();
    LVDB->setCurrentItem(nullptr);
    cmdEliminaRiga->setEnabled(false);
    cmdConfermaRiga->setEnabled(false);
    segnaModificato();
}

// takeTopLevelItem removes the row from the list and passes its ownership here, so delete frees
// it. The position is reset because the rows below have moved up and it would now point at a
// different component.
void frmArticoli::cmdEliminaRiga_Click() {
    if (m_rigaDB < 0) return;
    delete LVDB->takeTopLevelItem(m_rigaDB);
    m_rigaDB = -1;
    picDatiDB->hide();
    cmdEliminaRiga->setEnabled(false);
    segnaModificato();
}

// Gives a barcode to the articles without one by passing each through the card: it is loaded, then
// saved with "genera barcode" ticked. The card ends up showing the last article handled. If the
// list of codes cannot be read it stays empty and the loop does nothing.
void frmArticoli::generaBarcodeMancanti() {
    m_generazioneInCorso = true;
    // cmdSalva_Click takes its generaBarcode option from this box, so it must be ticked before the
    // first save. It stays ticked afterwards, even if the question is answered with no.
    ckBarcode->setChecked(true);
    if (!gMsg || gMsg->MsgBox(QStringLiteral("Genera barcode mancanti per tutti gli articoli?"), 260) != 6) {
        m_generazioneInCorso = false;
        return;
    }
    QStringList codici;
    try {
        codici = articoli::articoliSenzaBarcode(m_conn);
    } catch (const RuntimeError& e) {
        MostraErrore(e, QStringLiteral("Genera barcode"));
    }
    for (const QString& codice : codici) {
        // A stop takes effect between two articles, so the one in progress is finished. The key
        // press is received in the processEvents calls, without which it would wait for the end of
        // the run.
        if (m_stopRichiesto) break;
        MostraOccupato();
        LeggiArticoloSuForm(codice);
        cmdSalva->setEnabled(true);
        // For an article that could not be loaded this returns at once because of
        // m_letturaFallita, and the run goes on with the next code.
        cmdSalva_Click();
        QApplication::processEvents();
    }
    m_generazioneInCorso = false;
    // A stop requested during this run must not end the next one at its first article.
    m_stopRichiesto = false;
    NascondiOccupato();
}

// Handles two keys on "genera barcode": a capital G starts the generation for all articles, k in
// either case asks it to stop. Returning true keeps the key from the check box; other keys, such
// as the space bar that ticks it, go on as usual.
bool frmArticoli::eventFilter(QObject* watched, QEvent* event) {
    if (event->type() == QEvent::KeyPress && watched == ckBarcode) {
        const QString t = static_cast<QKeyEvent*>(event)->text();
        // The run processes events, so a second G can arrive while it is under way. The flag keeps
        // it from starting a run inside the first.
        if (t == QLatin1String("G") && !m_generazioneInCorso) {
            generaBarcodeMancanti();
            return true;
        }
        if (t.compare(QLatin1String("k"), Qt::CaseInsensitive) == 0) {
            m_stopRichiesto = true;
            return true;
        }
    }
    return QWidget::eventFilter(watched, event);
}

} // namespace bn

namespace bn {

// Column 0 holds the id that saving and deleting read back from the row. The dates must keep the
// dd/MM/yyyy form, because mostraPromo parses them with the same pattern.
void frmArticoli::riempiPromo(const QList<articoli::PrezzoPromo>& promo) {
    LVPrezzi->clear();
    for (const articoli::PrezzoPromo& p : promo)
        new QTreeWidgetItem(LVPrezzi, {QString::number(p.id), p.inizio.toString(QStringLiteral("dd/MM/yyyy")),
                                       p.fine.toString(QStringLiteral("dd/MM/yyyy")), Format(p.prezzo, gFormatoValuta)});
}

// On a chain client promotions can be changed only while ckBloccato is ticked; on other
// installations this is false whatever the box says.
bool frmArticoli::catenaBloccata() const { return gClientCatena && !ckBloccato->isChecked(); }

// Reads the promotions again under a table lock and opens their panel. Without the lock the panel
// does not open.
void frmArticoli::cmdPrezziPromo_Click() {
    if (!frmLocked::LockTables(m_conn, QStringLiteral("PREZZIPROMO"))) return;
    try {
        riempiPromo(articoli::leggiPrezziPromo(m_conn, txCodice->text()));
    } catch (const RuntimeError& e) {
        MostraErrore(e, QStringLiteral("prezzi promo"));
    }
    // The unlocking has a try block of its own, so that it is carried out after a failed read too
    // and the table does not stay locked for other users.
    try {
        db::SbloccaTabelle(m_conn);
    } catch (const RuntimeError& e) {
        MostraErrore(e, QStringLiteral("prezzi promo"));
    }
    frPrezziPromo->show();
    frPrezziPromo->raise();
    RinfrescaForm(*this);
}

// Copies a promotion from the list to the boxes. The row stays selected, and that is how
// cmdSalvaPromo_Click knows it is changing this one and not adding another.
void frmArticoli::mostraPromo(QTreeWidgetItem* voce) {
    if (!voce) return;
    dpDaData->setDate(QDate::fromString(voce->text(1), QStringLiteral("dd/MM/yyyy")));
    dpAData->setDate(QDate::fromString(voce->text(2), QStringLiteral("dd/MM/yyyy")));
    txPrezzoPromo->setText(voce->text(3));
    picDati->show();
    cmdEliminaPromo->setEnabled(true);
    // The lines above have lit the key through the change signals, so it goes off last, until the
    // operator changes something.
    cmdSalvaPromo->setEnabled(false);
}

// Drops the selection, which makes the next save an insertion, and proposes a period from tomorrow
// to the day after: on 10 March, from the 11th to the 12th.
void frmArticoli::cmdNuovaPromo_Click() {
    LVPrezzi->clearSelection();
    LVPrezzi->setCurrentItem(nullptr);
    const QDate oggi = Clock::today();
    dpDaData->setDate(oggi.addDays(1));
    dpAData->setDate(oggi.addDays(2));
    txPrezzoPromo->clear();
    picDati->show();
    cmdSalvaPromo->setEnabled(false);
}

// Stores a promotion at once, independently of the card's own save. The price is first checked as
// an amount, then the period, the price and the chain rule together; only when both pass is the
// database touched.
void frmArticoli::cmdSalvaPromo_Click() {
    const QString eccesso =
        campi::rifiuto({Traduci(QStringLiteral("prezzo")), campi::Genere::Importo, 0}, txPrezzoPromo->text());
    if (!eccesso.isEmpty()) {
        if (gMsg) gMsg->MsgBox(eccesso, 8);
        txPrezzoPromo->setFocus();
        return;
    }
    const double prezzo = LeggiNumero(txPrezzoPromo->text());
    const QString rifiuto =
        articoli::rifiutoPrezzoPromo(catenaBloccata(), dpDaData->date(), dpAData->date(), prezzo);
    if (!rifiuto.isEmpty()) {
        if (gMsg) gMsg->MsgBox(rifiuto, 8, catenaBloccata() ? db::NomeEseguibile() : QString());
        // The box to return to is recognised by the first words of the refusal, so rewording those
        // messages in rifiutoPrezzoPromo means changing these tests as well.
        if (rifiuto.startsWith(QStringLiteral("La data"))) dpAData->setFocus();
        if (rifiuto.startsWith(QStringLiteral("Il prezzo"))) txPrezzoPromo->setFocus();
        return;
    }
    // The selected row decides between change and insertion: its id is passed on, or 0 when
    // nothing is selected.
    QTreeWidgetItem* voce = LVPrezzi->selectedItems().isEmpty() ? nullptr : LVPrezzi->selectedItems().first();
    int64_t id = 0;
    try {
        id = articoli::salvaPrezzoPromo(m_conn, voce ? voce->text(0).toLongLong() : 0, txCodice->text(),
                                        dpDaData->date(), dpAData->date(), Currency::fromDouble(prezzo));
    } catch (const RuntimeError& e) {
        MostraErrore(e, QStringLiteral("prezzi promo"));
        return;
    }
    // The row is added or rewritten only after the database accepted the promotion, so a failed
    // save leaves the list as it was. The returned id goes into column 0, ready for a later change
    // or deletion.
    if (!voce) voce = new QTreeWidgetItem(LVPrezzi);
    voce->setText(0, QString::number(id));
    voce->setText(1, dpDaData->date().toString(QStringLiteral("dd/MM/yyyy")));
    voce->setText(2, dpAData->date().toString(QStringLiteral("dd/MM/yyyy")));
    voce->setText(3, Format(Currency::fromDouble(prezzo), gFormatoValuta));
    cmdSalvaPromo->setEnabled(false);
    picDati->hide();
}

// Removes the selected promotion from the database straight away, without waiting for the card to
// be saved.
void frmArticoli::cmdEliminaPromo_Click() {
    if (LVPrezzi->selectedItems().isEmpty()) return;
    // A chain client keeps its promotional prices as the head office sends them.
    if (catenaBloccata()) {
        if (gMsg) gMsg->MsgBox(QStringLiteral("Funzione non abilitata localmente"), 8, db::NomeEseguibile());
        return;
    }
    QTreeWidgetItem* voce = LVPrezzi->selectedItems().first();
    try {
        articoli::eliminaPrezzoPromo(m_conn, voce->text(0).toLongLong());
    } catch (const RuntimeError& e) {
        MostraErrore(e, QStringLiteral("prezzi promo"));
        return;
    }
    // Deleting the item also takes it out of the list. It comes after the database step, so that a
    // failed deletion leaves the row in place.
    delete voce;
    gMessaggioInCorso = kInCorso;
}

} // namespace bn
