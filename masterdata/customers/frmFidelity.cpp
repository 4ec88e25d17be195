/*
 * Builds and drives a four-page window for loyalty points, point rules, gift cards and prepaid
 * cards, all over one database connection. The constructor creates the controls, connects their
 * signals and then loads the data, and the handlers depend on that order. A customer is chosen in
 * a visible name box whose hidden twin holds the "store|code" key, and every booking on a customer
 * takes the key from there. Point and card bookings go through the clienti functions, after which
 * the page is read again from the database. Rules work differently: edits gather in m_regole and
 * reach the database when the save button is pressed. Guard flags keep values written by the
 * program from being taken for the operator's typing.
 */
#include "masterdata/customers/frmFidelity.h"

#include "base/SystemMessageBox.h"
#include "base/VbColor.h"
#include "base/VbFormat.h"
#include "core/CommonHelpers.h"
#include "core/FormStyle.h"
#include "core/IniFile.h"
#include "core/ProgramState.h"
#include "core/StoreRecord.h"
#include "components/avvisora/clsMSGs.h"
#include "core/Translation.h"
#include "core/services/CercaArticolo.h"
#include "core/services/RicercaAnagrafiche.h"
#include "core/services/ServiceSupport.h"
#include "db/DbAccess.h"
#include "db/TableLocks.h"
#include "masterdata/customers/ModelloCategorie.h"
#include "masterdata/customers/PuntiFidelity.h"
#include "masterdata/customers/frmSpostaCard.h"
#include "shell/AreaRights.h"
#include "shell/frmLocked.h"
#include "shell/frmPrintIGrid.h"
#include "widgets/stMultiButton.h"
#include "widgets/FieldExit.h"

#include <QCheckBox>
#include <QComboBox>
#include <QEvent>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QInputDialog>
#include <QLabel>
#include <QLineEdit>
#include <QTabWidget>
#include <QTableView>
#include <QTableWidget>
#include <QSignalBlocker>
#include <QTreeWidget>
#include <QVBoxLayout>

namespace bn {
namespace {

const QString kNonAbilitata = QStringLiteral("Funzione non abilitata per l'operatore");

// The Qt parent owns the widget and deletes it, so the raw pointers kept as members need no
// cleanup. The object name is the control's identifier and is not translated.
template <typename T> T* crea(QWidget* genitore, const QString& nome) {
    auto* w = new T(genitore);
    w->setObjectName(nome);
    return w;
}

// The caption literal is decoded as UTF-8 before it is translated, so accented letters reach
// Traduci intact.
stMultiButton* tasto(QWidget* genitore, const QString& nome, const char* didascalia) {
    auto* b = crea<stMultiButton>(genitore, nome);
    b->setCaption(Traduci(QString::fromUtf8(didascalia)));
    b->setMinimumSize(120, 40);
    return b;
}

QLabel* etichetta(QWidget* genitore, const QString& nome, const char* testo) {
    auto* l = crea<QLabel>(genitore, nome);
    l->setText(Traduci(QString::fromUtf8(testo)));
    return l;
}

// Reads the global operator flags at each call, so a change of operator counts from the next check
// on, even while the window stays open.
bool autorizzato() {
    return gOpAdmin || gOpSupervisor;
}

// Hands the booking functions a way to lock tables through frmLocked, so that clienti code
// receives the locking step as a parameter instead of calling the window itself.
auto bloccaTabelle() {
    return [](db::Connection& c, const QString& t) { return frmLocked::LockTables(c, t); };
}

// Shared by the gift and prepaid pages. The five headings must stay in the order in which
// riempiMovimenti writes its cells, since the two are matched by column number alone.
QTableWidget* grigliaCard(QWidget* genitore, const QString& nome) {
    auto* g = crea<QTableWidget>(genitore, nome);
    g->setColumnCount(5);
    QStringList intestazioni;
    for (const char* h : {"data", "numero card", "id vendita", "descrizione", "importo"})
        intestazioni << Traduci(QString::fromUtf8(h));
    g->setHorizontalHeaderLabels(intestazioni);
    g->setEditTriggers(QAbstractItemView::NoEditTriggers);
    g->setSelectionBehavior(QAbstractItemView::SelectRows);
    g->verticalHeader()->setVisible(false);
    return g;
}

} // namespace

// A replaceable function, so the new card code can come from somewhere other than the dialog. An
// empty result means that no card was chosen, and cmdSposta_Click then stops without moving
// anything.
std::function<QString(db::Connection&, Currency)> frmFidelity::chiediNuovaCard = [](db::Connection& conn,
                                                                                    Currency importo) {
    frmSpostaCard dlg;
    return dlg.SetForm(conn, importo) ? dlg.txCard->text() : QString();
};

frmFidelity::frmFidelity(QWidget* parent) : QWidget(parent) {
    setObjectName(QStringLiteral("frmFidelity"));
    setWindowTitle(Traduci(QStringLiteral("gestione delle carte fedeltà")));
    creaControlli();
    collega();
    Form_Load();
}

// Form_Load may have failed to connect, so the connection is closed only when it is open.
frmFidelity::~frmFidelity() {
    if (m_conn.isOpen()) m_conn.close();
}

// Creates every control and lays out the pages, without reading data. Controls that depend on a
// choice, a setting or the calling window start hidden or disabled here and are released later by
// the handlers.
void frmFidelity::creaControlli() {
    auto* radice = new QVBoxLayout(this);
    TabStrip1 = crea<QTabWidget>(this, QStringLiteral("TabStrip1"));
    radice->addWidget(TabStrip1);
    picPunti = crea<QWidget>(TabStrip1, QStringLiteral("picPunti"));
    picImpostazioni = crea<QWidget>(TabStrip1, QStringLiteral("picImpostazioni"));
    picGift = crea<QWidget>(TabStrip1, QStringLiteral("picGift"));
    picScalare = crea<QWidget>(TabStrip1, QStringLiteral("picScalare"));
    // Each page has a caption, which is translated, and a fixed key, which is stored in the
    // "chiave" property. TabStrip1_Click and apriDaVendita recognise a page by that key, because
    // the caption changes with the language and the index changes when a tab is removed.
    const std::pair<QWidget*, std::pair<const char*, const char*>> schede[] = {
        {picPunti, {"saldo/utilizzo punti", "usopunti"}},
        {picImpostazioni, {"impostazioni fidelity card", "impostazioni"}},
        {picGift, {"gift card", "gift"}},
        {picScalare, {"carte a scalare", "scalare"}},
    };
    for (const auto& [pagina, testi] : schede) {
        pagina->setProperty("chiave", QString::fromLatin1(testi.second));
        TabStrip1->addTab(pagina, Traduci(QString::fromUtf8(testi.first)));
    }
    // Index 0 is the points page and index 1 the prepaid page, here and in every method that takes
    // an indice. Row n of the hidden cbCodCli holds the key of row n of cbCliente, so the two
    // boxes must be filled and selected together.
    for (int i = 0; i < 2; ++i) {
        cbCliente[i] = crea<QComboBox>(i == 0 ? picPunti : picScalare, QStringLiteral("cbCliente_%1").arg(i));
        cbCliente[i]->setEditable(true);
        cbCliente[i]->setInsertPolicy(QComboBox::NoInsert);
        // The customer search completes the name itself: a second completion
        // would type over it.
        cbCliente[i]->setCompleter(nullptr);
        cbCodCli[i] = crea<QComboBox>(i == 0 ? picPunti : picScalare, QStringLiteral("cbCodCli_%1").arg(i));
        cbCodCli[i]->setVisible(false);
    }

    // Points.
    {
        auto* g = new QGridLayout(picPunti);
        g->addWidget(etichetta(picPunti, QStringLiteral("Label2_3"), "cliente"), 0, 0);
        g->addWidget(cbCliente[0], 1, 0, 1, 3);
        LVPunti = crea<QTreeWidget>(picPunti, QStringLiteral("LVPunti"));
        LVPunti->setRootIsDecorated(false);
        QStringList h;
        for (const char* t : {"data", "tipo doc.", "n. docum.", "importo", "punti"})
            h << Traduci(QString::fromUtf8(t));
        LVPunti->setHeaderLabels(h);
        g->addWidget(LVPunti, 2, 0, 1, 3);
        g->addWidget(etichetta(picPunti, QStringLiteral("Label1_0"), "totale punti disponibili"), 3, 0);
        lbPuntiDisponibili = crea<QLabel>(picPunti, QStringLiteral("lbPuntiDisponibili"));
        g->addWidget(lbPuntiDisponibili, 3, 1);
        g->addWidget(etichetta(picPunti, QStringLiteral("Label1_1"), "quantità da usare/aggiungere"), 4, 0);
        txPuntiUsati = crea<QLineEdit>(picPunti, QStringLiteral("txPuntiUsati"));
        g->addWidget(txPuntiUsati, 4, 1);
        cmdSalvaUsoPunti = tasto(picPunti, QStringLiteral("cmdSalvaUsoPunti"), "registra uso punti");
        cmdAddPunti = tasto(picPunti, QStringLiteral("cmdAddPunti"), "aggiungi punti");
        cmdTorna = tasto(picPunti, QStringLiteral("cmdTorna"), "torna a vendita in corso");
        g->addWidget(cmdSalvaUsoPunti, 5, 0);
        g->addWidget(cmdAddPunti, 5, 1);
        g->addWidget(cmdTorna, 5, 2);
        // Both buttons are exceptions: Form_Load shows the first if the configuration asks for it,
        // and apriDaVendita shows the second when there is a sale to go back to.
        cmdAddPunti->setVisible(false);
        cmdTorna->setVisible(false);
    }

    // Rules.
    {
        auto* g = new QGridLayout(picImpostazioni);
        LVImpostazioni = crea<QTreeWidget>(picImpostazioni, QStringLiteral("LVImpostazioni"));
        LVImpostazioni->setRootIsDecorated(false);
        QStringList h;
        for (const char* t : {"articolo", "descrizione", "sconto %", "punti"})
            h << Traduci(QString::fromUtf8(t));
        // Column 4 carries the change mark: riempiRegole writes an asterisk there for a rule that
        // was edited and not yet saved.
        h << QStringLiteral("Cambiato=*");
        LVImpostazioni->setHeaderLabels(h);
        g->addWidget(LVImpostazioni, 0, 0, 1, 3);
        cmdNuovaRiga = tasto(picImpostazioni, QStringLiteral("cmdNuovaRiga"), "nuova riga");
        cmdEliminaRiga = tasto(picImpostazioni, QStringLiteral("cmdEliminaRiga"), "elimina riga");
        cmdConferma = tasto(picImpostazioni, QStringLiteral("cmdConferma"), "conferma riga");
        cmdEliminaRiga->setEnabled(false);
        // The enabled state of cmdConferma doubles as the "row has unconfirmed edits" flag:
        // LVImpostazioni_Click and txCodArt_LostFocus read it, so it must not be enabled for any
        // other purpose.
        cmdConferma->setEnabled(false);
        g->addWidget(cmdNuovaRiga, 1, 0);
        g->addWidget(cmdEliminaRiga, 1, 1);
        g->addWidget(cmdConferma, 1, 2);
        picDati = crea<QWidget>(picImpostazioni, QStringLiteral("picDati"));
        auto* d = new QGridLayout(picDati);
        d->addWidget(etichetta(picDati, QStringLiteral("Label1_2"), "articolo"), 0, 0);
        txCodArt = crea<QLineEdit>(picDati, QStringLiteral("txCodArt"));
        d->addWidget(txCodArt, 1, 0);
        d->addWidget(etichetta(picDati, QStringLiteral("Label1_3"), "descrizione"), 0, 1);
        lbDesArt = crea<QLabel>(picDati, QStringLiteral("lbDesArt"));
        d->addWidget(lbDesArt, 1, 1);
        d->addWidget(etichetta(picDati, QStringLiteral("Label1_4"), "sconto %"), 0, 2);
        txSconto = crea<QLineEdit>(picDati, QStringLiteral("txSconto"));
        d->addWidget(txSconto, 1, 2);
        d->addWidget(etichetta(picDati, QStringLiteral("Label1_5"), "punti assegnati"), 0, 3);
        txPunti = crea<QLineEdit>(picDati, QStringLiteral("txPunti"));
        d->addWidget(txPunti, 1, 3);
        picDati->setVisible(false);
        g->addWidget(picDati, 2, 0, 1, 3);
        lbCat1 = crea<QLabel>(picImpostazioni, QStringLiteral("lbCat1"));
        lbCat2 = crea<QLabel>(picImpostazioni, QStringLiteral("lbCat2"));
        iGridCat1 = crea<QTableView>(picImpostazioni, QStringLiteral("iGridCat1"));
        iGridCat2 = crea<QTableView>(picImpostazioni, QStringLiteral("iGridCat2"));
        g->addWidget(lbCat1, 3, 0);
        g->addWidget(lbCat2, 3, 1);
        g->addWidget(iGridCat1, 4, 0);
        g->addWidget(iGridCat2, 4, 1);
        auto* frGenerali = crea<QWidget>(picImpostazioni, QStringLiteral("frGenerali"));
        auto* fg = new QVBoxLayout(frGenerali);
        fg->addWidget(etichetta(frGenerali, QStringLiteral("frGenerali_caption"),
                                "impostazioni generali di fidelizzazione"));
        ckAttivaGenerali = crea<QCheckBox>(frGenerali, QStringLiteral("ckAttivaGenerali"));
        ckAttivaGenerali->setText(Traduci(QStringLiteral("attiva impostazioni generali")));
        fg->addWidget(ckAttivaGenerali);
        picGenerali = crea<QWidget>(frGenerali, QStringLiteral("picGenerali"));
        auto* riga = new QHBoxLayout(picGenerali);
        riga->addWidget(etichetta(picGenerali, QStringLiteral("Label1_6"), "assegna"));
        txPuntiEuro = crea<QLineEdit>(picGenerali, QStringLiteral("txPuntiEuro_0"));
        riga->addWidget(txPuntiEuro);
        riga->addWidget(etichetta(picGenerali, QStringLiteral("Label1_7"), "punti ogni"));
        txEuroPunti = crea<QLineEdit>(picGenerali, QStringLiteral("txEuroPunti_0"));
        riga->addWidget(txEuroPunti);
        riga->addWidget(etichetta(picGenerali, QStringLiteral("Label1_8"), "€ di spesa"));
        picGenerali->setVisible(false);
        fg->addWidget(picGenerali);
        g->addWidget(frGenerali, 4, 2);
        cmdSalvaImpostazioniFidelity =
            tasto(picImpostazioni, QStringLiteral("cmdSalvaImpostazioniFidelity"), "salva le impostazioni");
        cmdSalvaImpostazioniFidelity->setEnabled(false);
        g->addWidget(cmdSalvaImpostazioniFidelity, 5, 2);
    }

    // Gift cards.
    {
        auto* g = new QGridLayout(picGift);
        g->addWidget(etichetta(picGift, QStringLiteral("Label_0"), "codice gift card"), 0, 0);
        txGiftCard = crea<QLineEdit>(picGift, QStringLiteral("txGiftCard"));
        g->addWidget(txGiftCard, 1, 0);
        iGridGift = grigliaCard(picGift, QStringLiteral("iGridGift"));
        g->addWidget(iGridGift, 2, 0, 1, 4);
        cmdAggiornaGift = tasto(picGift, QStringLiteral("cmdAggiornaGift"), "aggiorna lista");
        cmdAggiungiAGift = tasto(picGift, QStringLiteral("cmdAggiungiAGift"), "carica importo");
        cmdTogliAGift = tasto(picGift, QStringLiteral("cmdTogliAGift"), "scarica importo");
        g->addWidget(cmdAggiornaGift, 1, 1);
        cmdStampaListaGift = tasto(picGift, QStringLiteral("cmdStampaListaGift"), "stampa lista");
        g->addWidget(cmdStampaListaGift, 1, 2);
        g->addWidget(etichetta(picGift, QStringLiteral("Label_1"), "importo"), 3, 0);
        txImportoGift = crea<QLineEdit>(picGift, QStringLiteral("txImportoGift"));
        g->addWidget(txImportoGift, 4, 0);
        g->addWidget(cmdAggiungiAGift, 4, 1);
        g->addWidget(cmdTogliAGift, 4, 2);
        g->addWidget(etichetta(picGift, QStringLiteral("Label_2"), "saldo"), 3, 3);
        lbSaldoGift = crea<QLabel>(picGift, QStringLiteral("lbSaldoGift"));
        g->addWidget(lbSaldoGift, 4, 3);
    }

    // Prepaid cards.
    {
        auto* g = new QGridLayout(picScalare);
        g->addWidget(etichetta(picScalare, QStringLiteral("Label_5"), "codice carta"), 0, 0);
        txCodiceCard = crea<QLineEdit>(picScalare, QStringLiteral("txCodiceCard"));
        g->addWidget(txCodiceCard, 1, 0);
        g->addWidget(etichetta(picScalare, QStringLiteral("Label_6"), "cliente"), 0, 1);
        g->addWidget(cbCliente[1], 1, 1, 1, 2);
        iGridScalare = grigliaCard(picScalare, QStringLiteral("iGridScalare"));
        g->addWidget(iGridScalare, 2, 0, 1, 4);
        cmdAggiornaScalare = tasto(picScalare, QStringLiteral("cmdAggiornaScalare"), "aggiorna lista");
        cmdAggiungiAScalare = tasto(picScalare, QStringLiteral("cmdAggiungiAScalare"), "carica importo");
        cmdTogliDaScalare = tasto(picScalare, QStringLiteral("cmdTogliDaScalare"), "scarica importo");
        cmdSposta = tasto(picScalare, QStringLiteral("cmdSposta"), "sposta");
        g->addWidget(cmdAggiornaScalare, 1, 3);
        cmdStampaListaScalare = tasto(picScalare, QStringLiteral("cmdStampaListaScalare"), "stampa lista");
        g->addWidget(cmdStampaListaScalare, 5, 3);
        g->addWidget(etichetta(picScalare, QStringLiteral("Label_4"), "importo"), 3, 0);
        txImportoCard = crea<QLineEdit>(picScalare, QStringLiteral("txImportoCard"));
        g->addWidget(txImportoCard, 4, 0);
        g->addWidget(cmdAggiungiAScalare, 4, 1);
        g->addWidget(cmdTogliDaScalare, 4, 2);
        g->addWidget(cmdSposta, 5, 2);
        g->addWidget(etichetta(picScalare, QStringLiteral("Label_3"), "saldo"), 3, 3);
        lbSaldoCard = crea<QLabel>(picScalare, QStringLiteral("lbSaldoCard"));
        g->addWidget(lbSaldoCard, 4, 3);
    }
}

// Runs once, after creaControlli, because it dereferences the controls, and before Form_Load,
// whose writes to the boxes therefore already set off these handlers.
void frmFidelity::collega() {
    connect(TabStrip1, &QTabWidget::currentChanged, this, &frmFidelity::TabStrip1_Click);
    for (int i = 0; i < 2; ++i) {
        // This signal comes for typed text and for text set by code alike, which is why
        // cbCliente_Change has to guard against its own writes. The activated signal below comes
        // only from a choice the operator makes in the list.
        connect(cbCliente[i], &QComboBox::editTextChanged, this, [this, i] { cbCliente_Change(i); });
        connect(cbCliente[i], &QComboBox::activated, this, [this, i] { cbCliente_Click(i); });
    }
    const std::pair<stMultiButton*, void (frmFidelity::*)()> tasti[] = {
        {cmdSalvaUsoPunti, &frmFidelity::cmdSalvaUsoPunti_Click},
        {cmdAddPunti, &frmFidelity::cmdAddPunti_Click},
        {cmdTorna, &frmFidelity::cmdTorna_Click},
        {cmdNuovaRiga, &frmFidelity::cmdNuovaRiga_Click},
        {cmdConferma, &frmFidelity::cmdConferma_Click},
        {cmdEliminaRiga, &frmFidelity::cmdEliminaRiga_Click},
        {cmdSalvaImpostazioniFidelity, &frmFidelity::cmdSalvaImpostazioniFidelity_Click},
        {cmdAggiornaGift, &frmFidelity::cmdAggiornaGift_Click},
        {cmdAggiornaScalare, &frmFidelity::cmdAggiornaScalare_Click},
        {cmdSposta, &frmFidelity::cmdSposta_Click},
    };
    for (const auto& [b, gestore] : tasti)
        connect(b, &stMultiButton::Click, this, gestore);
    connect(cmdStampaListaScalare, &stMultiButton::Click, this, [this] {
        frmPrintIGrid::ShowPrint(*iGridScalare, QStringLiteral("stampa movimenti di ") + cbCliente[1]->currentText(),
                                 false);
    });
    connect(cmdStampaListaGift, &stMultiButton::Click, this, [this] {
        frmPrintIGrid::ShowPrint(*iGridGift, QStringLiteral("stampa movimenti gift card"), false);
    });
    // The number is the position in the tipi array of cmdMovimento_Click: 0 and 1 load and unload
    // a gift card, 2 and 3 a prepaid card. Changing the order in one place requires the same
    // change in the other.
    const std::pair<stMultiButton*, int> movimenti[] = {
        {cmdAggiungiAGift, 0}, {cmdTogliAGift, 1}, {cmdAggiungiAScalare, 2}, {cmdTogliDaScalare, 3}};
    // The number is copied into q because C++17 does not let a lambda capture a structured binding
    // by its own name.
    for (const auto& [b, quale] : movimenti)
        connect(b, &stMultiButton::Click, this, [this, q = quale] { cmdMovimento_Click(q); });
    connect(txPuntiUsati, &QLineEdit::textChanged, this, [this] { cmdSalvaUsoPunti->setEnabled(true); });
    connect(LVImpostazioni, &QTreeWidget::itemClicked, this, &frmFidelity::LVImpostazioni_Click);
    // Only typing may enable the confirm button. Code that fills these boxes raises m_caricamento
    // first, otherwise merely showing a rule would count as an edit.
    for (QLineEdit* t : {txCodArt, txSconto, txPunti})
        connect(t, &QLineEdit::textChanged, this, [this] {
            if (!m_caricamento) cmdConferma->setEnabled(true);
        });
    connect(ckAttivaGenerali, &QCheckBox::toggled, this, &frmFidelity::ckAttivaGenerali_Click);
    for (QLineEdit* t : {txPuntiEuro, txEuroPunti})
        connect(t, &QLineEdit::textChanged, this, [this] { cmdSalvaImpostazioniFidelity->setEnabled(true); });
    // The code is checked before the list is read, because the check trims it and may empty the
    // box.
    connect(txGiftCard, &QLineEdit::returnPressed, this, [this] {
        txGiftCard_LostFocus();
        cmdAggiornaGift_Click();
    });
    // Here the check must come first for a second reason: it selects the card's customer, and
    // cmdAggiornaScalare_Click does nothing while no customer is selected.
    connect(txCodiceCard, &QLineEdit::returnPressed, this, [this] {
        txCodiceCard_LostFocus();
        cmdAggiornaScalare_Click();
    });
    onFieldExit(txCodArt, [this] { txCodArt_LostFocus(); });
    onFieldExit(txGiftCard, [this] { txGiftCard_LostFocus(); });
    onFieldExit(txCodiceCard, [this] { txCodiceCard_LostFocus(); });
}

// Opens the connection, reads the rules and brings all pages to their starting state. The order
// matters: the category models need the rules already read, and the save button is disabled only
// after the fields that enable it have been filled.
void frmFidelity::Form_Load() {
    m_connessa = db::ApriConnessione(m_conn, gConnectionString);
    // Without a connection every child control is disabled and loading stops, so the category
    // models are not created. m_connessa stays false, which also makes cbCliente_Change ignore
    // text set from outside.
    if (!m_connessa) {
        for (QWidget* w : findChildren<QWidget*>())
            w->setEnabled(false);
        return;
    }
    lbCat1->setText(Traduci(gNomeCatMer1));
    lbCat2->setText(Traduci(gNomeCatMer2));
    // If the rules cannot be read, m_regole keeps its initial content and the window still opens.
    if (auto r = clienti::leggiRegole(m_conn)) m_regole = std::move(*r);
    m_cat1 = new clienti::ModelloCategorie(m_regole.categorie1, this);
    m_cat2 = new clienti::ModelloCategorie(m_regole.categorie2, this);
    iGridCat1->setModel(m_cat1);
    iGridCat2->setModel(m_cat2);
    for (QTableView* g : {iGridCat1, iGridCat2}) {
        g->verticalHeader()->setVisible(false);
        g->resizeColumnToContents(clienti::ModelloCategorie::Descrizione);
    }
    // An edit in either category grid counts as a pending change, like one in the general
    // settings, and is written by the same save button.
    for (auto* m : {m_cat1, m_cat2})
        connect(m, &clienti::ModelloCategorie::modificata, this,
                [this] { cmdSalvaImpostazioniFidelity->setEnabled(true); });
    ImpostaStileForm(*this);
    cbCliente[0]->clearEditText();
    CercaClienteCombo(m_conn, *cbCliente[0], *cbCodCli[0]);
    ckAttivaGenerali->setChecked(m_regole.generale.attiva);
    // Set explicitly because the checkbox emits toggled only when its state changes: if the stored
    // value equals the initial unchecked state, ckAttivaGenerali_Click does not run.
    picGenerali->setVisible(m_regole.generale.attiva);
    txPuntiEuro->setText(CStr(m_regole.generale.puntiEuro));
    txEuroPunti->setText(Format(m_regole.generale.euroPunti, QStringLiteral("0.####")));
    riempiRegole();
    // The window opens with nothing pending.
    cmdSalvaImpostazioniFidelity->setEnabled(false);
    TabStrip1->setCurrentIndex(0);
    // Called directly because the tab widget emits no signal when page 0 is already current. It
    // records page 0 in m_tabCorrente, the page a refused change of tab goes back to.
    TabStrip1_Click(0);
    cbCliente[0]->setFocus();
    // The button for adding points appears only where the CONFIG section sets this entry to 1. A
    // missing entry reads as 0 and leaves it hidden.
    cmdAddPunti->setVisible(LeggiIni(QStringLiteral("ADDPUNTIFIDELITY"), QStringLiteral("0"),
                                     QStringLiteral("CONFIG")) == u"1");
    cbCliente[1]->clearEditText();
    CercaClienteCombo(m_conn, *cbCliente[1], *cbCodCli[1]);
}

// Prepares the window for use from a sale: the rules page is taken out, the return button appears
// and the customer is searched from the given text. It must run after construction, since it works
// on the finished tabs.
void frmFidelity::apriDaVendita(const QString& testoCliente) {
    for (int i = 0; i < TabStrip1->count(); ++i)
        if (TabStrip1->widget(i)->property("chiave").toString() == u"impostazioni") {
            // Removing a tab can change the current one, and the flag keeps TabStrip1_Click from
            // checking rights or showing a message for a move the operator did not make. removeTab
            // does not delete the page, so the pointers to its controls stay valid.
            m_cambioTab = true;
            TabStrip1->removeTab(i);
            m_cambioTab = false;
            break;
        }
    // Read again because the indexes after the removed tab shift: with the rules page at 1 gone,
    // the gift page moves from 2 to 1.
    m_tabCorrente = TabStrip1->currentIndex();
    cmdTorna->setVisible(true);
    // Setting the text emits editTextChanged, so cbCliente_Change runs the search and loads the
    // points just as if the name had been typed.
    cbCliente[0]->setEditText(testoCliente);
}

// The signal arrives when the page has already changed, so a refusal means going back. Without
// rights, a move from page 0 to page 2 shows the message and returns to 0, since m_tabCorrente
// still holds the old page. Only the points page is open to every operator.
void frmFidelity::TabStrip1_Click(int indice) {
    if (m_cambioTab || indice < 0) return;
    const QString chiave = TabStrip1->widget(indice)->property("chiave").toString();
    if (chiave != u"usopunti" && !autorizzato()) {
        services::messaggio(kNonAbilitata, 8);
        // Going back emits the same signal again, and the flag makes that inner call return at
        // once.
        m_cambioTab = true;
        TabStrip1->setCurrentIndex(m_tabCorrente);
        m_cambioTab = false;
        return;
    }
    m_tabCorrente = indice;
}

// Gives the "store|code" key of the chosen customer. Callers treat an empty key as no customer and
// must test for it before splitting the key.
QString frmFidelity::chiaveCliente(int indice) const {
    return chiaveScelta(*cbCodCli[indice]);
}

// Runs at each change of the customer text. The search rewrites the same boxes and would start
// itself again, so m_cercando, held separately for each page, blocks the inner calls until the
// work is finished.
void frmFidelity::cbCliente_Change(int indice) {
    if (m_cercando[indice] || !m_connessa) return;
    m_cercando[indice] = true;
    if (cbCliente[indice]->currentText().trimmed().isEmpty()) {
        // Text made only of blanks counts as no customer. Deselecting the row empties the edit
        // line, so the typed text is saved first and put back, with signals blocked so that
        // neither step is reported as a change.
        const QSignalBlocker blocco(cbCliente[indice]);
        if (cbCliente[indice]->currentIndex() >= 0) {
            const QString testo = cbCliente[indice]->currentText();
            cbCliente[indice]->setCurrentIndex(-1);
            cbCliente[indice]->setEditText(testo);
        }
        cbCodCli[indice]->setCurrentIndex(-1);
    } else {
        CercaClienteCombo(m_conn, *cbCliente[indice], *cbCodCli[indice]);
    }
    // What the page shows is the customer the box has chosen, or nobody.
    cbCliente_Click(indice);
    // Released only after cbCliente_Click, so that the whole refresh is covered by the guard.
    m_cercando[indice] = false;
}

// Aligns the hidden key box with the visible one and, on the points page, loads the movements and
// the balance. On the prepaid page it stops after the alignment: the list there is read by
// cmdAggiornaScalare_Click.
void frmFidelity::cbCliente_Click(int indice) {
    cbCodCli[indice]->setCurrentIndex(cbCliente[indice]->currentIndex());
    const QString chiave = chiaveCliente(indice);
    if (indice == 1) return;
    if (chiave.isEmpty()) {
        // No balance of a customer the points would not be booked to.
        LVPunti->clear();
        lbPuntiDisponibili->clear();
        return;
    }
    // The key is split at the first bar: "1|A5" gives store "1" and code "A5". The second call
    // takes everything from field 1 onwards, so a code that itself contains a bar stays whole.
    const auto saldo = clienti::leggiPunti(m_conn, chiave.section(u'|', 0, 0), chiave.section(u'|', 1));
    if (saldo) {
        LVPunti->clear();
        for (const clienti::RigaPunti& r : saldo->righe) {
            auto* it = new QTreeWidgetItem(LVPunti);
            it->setText(0, r.data.isValid() ? r.data.toString(QStringLiteral("dd/MM/yyyy")) : QString());
            it->setText(1, r.tipoDoc);
            it->setText(2, r.numDoc);
            it->setText(3, r.importo);
            it->setText(4, Format(r.punti, QStringLiteral("#,##0")));
        }
        lbPuntiDisponibili->setText(Format(static_cast<double>(saldo->saldo), QStringLiteral("#,##0")));
    }
    // Goes back to zero at each reload, so a quantity just booked does not stay in the box ready
    // to be booked a second time.
    txPuntiUsati->setText(QStringLiteral("0"));
}

// Books the typed quantity as used by the chosen customer, then reloads the page whatever the
// outcome, so that what is displayed comes from the database and not from a sum done here.
void frmFidelity::cmdSalvaUsoPunti_Click() {
    const QString chiave = chiaveCliente(0);
    if (chiave.isEmpty()) {
        services::messaggio(QStringLiteral("Scegliere il cliente a cui registrare l'uso dei punti"), 8);
        cbCliente[0]->setFocus();
        return;
    }
    clienti::usaPunti(m_conn, chiave.section(u'|', 0, 0), chiave.section(u'|', 1),
                      clienti::leggiQuantitaPunti(txPuntiUsati->text()), bloccaTabelle());
    cbCliente_Click(0);
}

void frmFidelity::cmdAddPunti_Click() {
    const QString chiave = chiaveCliente(0);
    if (chiave.isEmpty()) {
        services::messaggio(QStringLiteral("Scegliere il cliente a cui aggiungere i punti"), 8);
        cbCliente[0]->setFocus();
        return;
    }
    // The operator's rights are passed along with the quantity, so that the booking function
    // receives them together with the data.
    clienti::aggiungiPunti(m_conn, chiave.section(u'|', 0, 0), chiave.section(u'|', 1),
                           clienti::leggiQuantitaPunti(txPuntiUsati->text()), autorizzato(), bloccaTabelle());
    cbCliente_Click(0);
}

// The caller that showed the window waits while it is visible and then
// unloads it.
void frmFidelity::cmdTorna_Click() {
    hide();
}

// ---------------------------------------------------------------- rules

void frmFidelity::riempiRegole() {
    // Row n of the list is element n of m_regole.articoli, and selection, editing and deletion all
    // rely on it. The list must therefore not be sorted or filtered by itself.
    LVImpostazioni->clear();
    for (const clienti::RegolaArticolo& a : m_regole.articoli) {
        auto* it = new QTreeWidgetItem(LVImpostazioni);
        it->setText(0, a.articolo);
        it->setText(1, a.descrizione);
        // As stored: the discount is a single-precision column.
        it->setText(2, a.cambiata ? Format(a.sconto, QStringLiteral("#0.00")) : CStr(static_cast<float>(a.sconto)));
        // A changed rule shows its points as a whole number with grouped thousands, an unchanged
        // one as the plain stored value.
        it->setText(3, a.cambiata ? Format(a.punti, QStringLiteral("#,##0")) : CStr(a.punti));
        it->setText(4, a.cambiata ? QStringLiteral("*") : QString());
    }
}

// Opens the edit boxes empty for a rule that does not exist yet. Row -1 in m_rigaInModifica is
// what makes cmdConferma_Click append instead of replace.
void frmFidelity::cmdNuovaRiga_Click() {
    m_caricamento = true;
    txCodArt->clear();
    lbDesArt->clear();
    txSconto->clear();
    txPunti->clear();
    m_caricamento = false;
    picDati->setVisible(true);
    LVImpostazioni->clearSelection();
    // Qt keeps the current item apart from the selection. It must be cleared too, because
    // LVImpostazioni_Click and cmdEliminaRiga_Click go by the current item.
    LVImpostazioni->setCurrentItem(nullptr);
    m_rigaInModifica = -1;
    cmdConferma->setEnabled(false);
    cmdEliminaRiga->setEnabled(false);
}

// Moves the editing to the clicked row. If the boxes hold unconfirmed edits the operator is asked
// first: answer 7 keeps them and undoes the click, while any other answer lets mostraRigaRegola
// overwrite them.
void frmFidelity::LVImpostazioni_Click() {
    const int riga = LVImpostazioni->indexOfTopLevelItem(LVImpostazioni->currentItem());
    if (riga < 0) return;
    if (cmdConferma->isEnabled() &&
        services::messaggio(QStringLiteral("Ci sono modifiche non salvate. Proseguo ugualmente?"), 4) == 7) {
        // The selection goes back to the row being edited.
        if (m_rigaInModifica >= 0) LVImpostazioni->setCurrentItem(LVImpostazioni->topLevelItem(m_rigaInModifica));
        else LVImpostazioni->clearSelection();
        return;
    }
    mostraRigaRegola(riga);
}

// Copies a rule into the edit boxes and remembers its row for cmdConferma_Click. The row must
// exist in m_regole.articoli; LVImpostazioni_Click has already discarded negative ones.
void frmFidelity::mostraRigaRegola(int riga) {
    const clienti::RegolaArticolo& a = m_regole.articoli.at(riga);
    m_caricamento = true;
    txCodArt->setText(a.articolo);
    lbDesArt->setText(a.descrizione);
    // Narrowed to single precision as in the list: a single-precision 12.3 held in a double is
    // about 12.30000019, and those extra digits would otherwise show up in the box.
    txSconto->setText(CStr(static_cast<float>(a.sconto)));
    txPunti->setText(CStr(a.punti));
    m_caricamento = false;
    m_rigaInModifica = riga;
    picDati->setVisible(true);
    cmdEliminaRiga->setEnabled(true);
    cmdConferma->setEnabled(false);
    txSconto->setFocus();
}

// Looks the typed code up and replaces it with the code and description of the article found. If
// the search gives nothing, the boxes stay as they are.
void frmFidelity::txCodArt_LostFocus() {
    QString codice = txCodArt->text().trimmed();
    if (codice.isEmpty()) {
        lbDesArt->clear();
        return;
    }
    db::Recordset rs;
    QString spec1, spec2;
    double quantita = 0;
    bool silenzioso = false;
    if (!CercaArticolo(m_conn, rs, codice, spec1, spec2, quantita, false, silenzioso)) return;
    const bool prima = m_caricamento;
    // Replacing the code is not an edit by the operator, so the flag is raised if nothing is
    // pending. With the confirm button already enabled the flag makes no difference. The earlier
    // value is restored at the end.
    m_caricamento = cmdConferma->isEnabled() ? prima : true;
    txCodArt->setText(rs.text(QStringLiteral("AR_CODICE")));
    lbDesArt->setText(rs.text(QStringLiteral("AR_DESCRIZIONE")));
    m_caricamento = prima;
}

// Checks the row and stores it in m_regole, in memory only; cmdSalvaImpostazioniFidelity_Click
// does the writing. On an error the focus goes to the code box if that is empty, otherwise to the
// discount, and the edit stays open.
void frmFidelity::cmdConferma_Click() {
    const double sconto = LeggiNumero(txSconto->text());
    const QString errore = clienti::controllaRegolaArticolo(txCodArt->text(), sconto);
    if (!errore.isEmpty()) {
        services::messaggio(errore, 8);
        (txCodArt->text().trimmed().isEmpty() ? txCodArt : txSconto)->setFocus();
        return;
    }
    // The closing true marks the rule as changed, which gives it the asterisk in the list.
    clienti::RegolaArticolo r{txCodArt->text().trimmed(), lbDesArt->text().trimmed(), sconto,
                              LeggiNumero(txPunti->text()), true};
    // Replaces the row being edited if it still exists. With -1, meaning a new row, or an index
    // past the end, the rule is appended.
    if (m_rigaInModifica >= 0 && m_rigaInModifica < m_regole.articoli.size()) m_regole.articoli[m_rigaInModifica] = r;
    else m_regole.articoli.push_back(r);
    riempiRegole();
    m_rigaInModifica = -1;
    picDati->setVisible(false);
    cmdConferma->setEnabled(false);
    cmdSalvaImpostazioniFidelity->setEnabled(true);
}

// Removes the current row from m_regole and rebuilds the list.
void frmFidelity::cmdEliminaRiga_Click() {
    const int riga = LVImpostazioni->indexOfTopLevelItem(LVImpostazioni->currentItem());
    if (riga < 0) return;
    m_regole.articoli.removeAt(riga);
    riempiRegole();
    // Later rows move up by one, so an index remembered from before could point to another rule:
    // with rows 0, 1 and 2, deleting 1 puts the old 2 in its place.
    m_rigaInModifica = -1;
    cmdEliminaRiga->setEnabled(false);
}

// Shows the points-per-euro fields only while the general rule is on and marks the settings as
// pending. It also runs when Form_Load sets the box, which is why Form_Load disables the save
// button afterwards.
void frmFidelity::ckAttivaGenerali_Click() {
    const bool on = ckAttivaGenerali->isChecked();
    ckAttivaGenerali->setStyleSheet(on ? QStringLiteral("background-color: white; color: black;")
                                       : QStringLiteral("background-color: %1; color: %2;")
                                             .arg(vbColor(gColButtons).name(), vbColor(gColTextOnWindow).name()));
    picGenerali->setVisible(on);
    cmdSalvaImpostazioniFidelity->setEnabled(true);
}

// The general values are taken from their boxes only now, whereas article rules are already in
// m_regole once confirmed. A row still open in the edit boxes is therefore not part of what is
// saved.
void frmFidelity::cmdSalvaImpostazioniFidelity_Click() {
    m_regole.generale.attiva = ckAttivaGenerali->isChecked();
    m_regole.generale.puntiEuro = LeggiNumero(txPuntiEuro->text());
    m_regole.generale.euroPunti = Currency::fromDouble(LeggiNumero(txEuroPunti->text()));
    // Any outcome other than Salvate leaves the fields as they are and the button enabled, so the
    // operator can try again.
    if (clienti::salvaRegole(m_conn, m_regole, autorizzato(), bloccaTabelle()) != clienti::EsitoRegole::Salvate)
        return;
    riempiRegole();
    m_cat1->ricarica();
    m_cat2->ricarica();
    cmdSalvaImpostazioniFidelity->setEnabled(false);
}

// ---------------------------------------------------------------- cards

void frmFidelity::riempiMovimenti(QTableWidget& griglia, QLabel& saldo, const clienti::ListaMovimenti& lista) {
    // Dropping to zero rows first deletes the old cells, so nothing of the previous card remains
    // when the new list is shorter.
    griglia.setRowCount(0);
    griglia.setRowCount(static_cast<int>(lista.movimenti.size()));
    for (int i = 0; i < lista.movimenti.size(); ++i) {
        const clienti::MovimentoCard& m = lista.movimenti.at(i);
        const QString celle[] = {m.data.toString(QStringLiteral("dd/MM/yyyy hh:mm:ss")), m.card,
                                 QString::number(m.vendita), m.descrizione, Format(m.valore, gFormatoValuta)};
        for (int c = 0; c < 5; ++c)
            griglia.setItem(i, c, new QTableWidgetItem(celle[c]));
    }
    griglia.resizeColumnsToContents();
    // On the prepaid page this label is also read back: cmdSposta_Click takes the amount to move
    // from its text. The format must therefore remain one that LeggiNumero can parse.
    saldo.setText(Format(lista.saldo, gFormatoValuta));
}

void frmFidelity::cmdAggiornaGift_Click() {
    if (const auto l = clienti::movimentiGift(m_conn, txGiftCard->text())) riempiMovimenti(*iGridGift, *lbSaldoGift, *l);
}

// Needs both the customer chosen on this page and the text of the card box. Without a customer it
// returns and leaves the grid unchanged.
void frmFidelity::cmdAggiornaScalare_Click() {
    const QString chiave = chiaveCliente(1);
    if (chiave.isEmpty()) return;
    if (const auto l = clienti::movimentiScalare(m_conn, chiave.section(u'|', 0, 0), chiave.section(u'|', 1),
                                                 txCodiceCard->text()))
        riempiMovimenti(*iGridScalare, *lbSaldoCard, *l);
}

// Checks the gift card code when the field is left. The letto flag separates a failed read, after
// which nothing more is done, from a successful read that found no such card.
void frmFidelity::txGiftCard_LostFocus() {
    txGiftCard->setText(services::trimBlanks(txGiftCard->text()));
    if (txGiftCard->text().isEmpty()) return;
    bool letto = false;
    const auto card = clienti::leggiCard(m_conn, txGiftCard->text(), &letto);
    if (!letto) return;
    // An unknown card code is a new card: the operator goes on to its amount.
    if (!card) {
        rifiutaSeNonCodiceCard(*txGiftCard);
        return;
    }
    if (card->individuale())
        services::messaggio(QStringLiteral("La card inserita è una carta a scalare individuale"), 8);
    if (card->individuale()) {
        // Focus returns to the field only if it is visible, since the check can also run when
        // another page has come to the front.
        if (txGiftCard->isVisible()) txGiftCard->setFocus();
    }
}

// Called for a code that is not in the database. One that is valid for a new card stays in the
// box; any other is removed and the field takes the focus again.
void frmFidelity::rifiutaSeNonCodiceCard(QLineEdit& campo) {
    if (clienti::codiceNuovaCardValido(campo.text())) return;
    // Emptied, so that leaving it again is not refused again.
    campo.clear();
    if (campo.isVisible()) campo.setFocus();
}

// Checks the prepaid card code, then selects the card's customer and loads the movements. Unlike
// the gift page, a card already on file brings its owner with it, so the operator need not search
// by name.
void frmFidelity::txCodiceCard_LostFocus() {
    txCodiceCard->setText(services::trimBlanks(txCodiceCard->text()));
    if (txCodiceCard->text().isEmpty()) return;
    bool letto = false;
    const auto card = clienti::leggiCard(m_conn, txCodiceCard->text(), &letto);
    if (!letto) return;
    if (!card) {
        rifiutaSeNonCodiceCard(*txCodiceCard);
        return;
    }
    // A card in state "B" gives a warning and the method carries on, so its movements can still be
    // consulted. The system message box stands in when gMsg does not exist.
    if (card->stato == u"B") {
        if (gMsg) gMsg->MsgBox(QStringLiteral("Card Bloccata"), 48, db::NomeEseguibile());
        else MsgBoxSistema(QStringLiteral("Card Bloccata"), 48, db::NomeEseguibile());
    }
    if (!card->individuale()) {
        services::messaggio(QStringLiteral("La card inserita è una gift card"), 8);
        if (txCodiceCard->isVisible()) txCodiceCard->setFocus();
        return;
    }
    // Filling the boxes changes the customer text, and without the guard cbCliente_Change would
    // start a search by name in the middle of this search by code.
    m_cercando[1] = true;
    CercaAnagrafica(m_conn, *cbCliente[1], *cbCodCli[1], QStringLiteral("C"), card->cliente);
    // Among several customers of that code, the one of the card's store.
    int scelta = cbCodCli[1]->count() > 0 ? 0 : -1;
    for (int i = 0; i < cbCodCli[1]->count(); ++i)
        if (cbCodCli[1]->itemText(i).compare(card->codPVCliente + u'|' + card->cliente, Qt::CaseInsensitive) == 0)
            scelta = i;
    // Both indexes are set by hand: the guard is up, and setCurrentIndex does not emit activated,
    // so no handler would align the key box.
    cbCliente[1]->setCurrentIndex(scelta);
    cbCodCli[1]->setCurrentIndex(scelta);
    m_cercando[1] = false;
    // Runs after the selection because it takes the customer from the key box.
    cmdAggiornaScalare_Click();
}

// One handler for the four load and unload buttons. The number chooses the page's boxes, with
// values below 2 meaning gift card, and the kind of movement by its position in tipi.
void frmFidelity::cmdMovimento_Click(int quale) {
    const bool gift = quale < 2;
    QLineEdit* codice = gift ? txGiftCard : txCodiceCard;
    QLineEdit* importo = gift ? txImportoGift : txImportoCard;
    const clienti::MovimentoManuale tipi[] = {clienti::MovimentoManuale::CaricoGift, clienti::MovimentoManuale::ScaricoGift,
                                             clienti::MovimentoManuale::CaricoScalare,
                                             clienti::MovimentoManuale::ScaricoScalare};
    // A gift movement passes an empty customer key, a prepaid one the key chosen on the page. If
    // the movement is not made, the grid and the typed amount stay as they were.
    if (!clienti::movimentoManuale(m_conn, tipi[quale], codice->text(),
                                   Currency::fromDouble(LeggiNumero(importo->text())),
                                   gift ? QString() : chiaveCliente(1)))
        return;
    // The list is read again after a successful movement, so the new row and balance come from the
    // database.
    gift ? cmdAggiornaGift_Click() : cmdAggiornaScalare_Click();
}

// Moves the balance of the prepaid card in the box to another card. It first checks the old card
// and refreshes its list, then asks for the new code, and only then calls the replacement.
void frmFidelity::cmdSposta_Click() {
    // Copied before the check below, which may empty the box if the code is refused.
    const QString vecchia = services::trimBlanks(txCodiceCard->text());
    if (vecchia.isEmpty()) {
        services::messaggio(QStringLiteral("Indicare il codice card"), 8);
        return;
    }
    // Selects the card's owner, which the refresh and the key read below depend on.
    txCodiceCard_LostFocus();
    cmdAggiornaScalare_Click();
    const QString chiave = chiaveCliente(1);
    const Currency saldo = Currency::fromDouble(LeggiNumero(lbSaldoCard->text()));
    // A zero or negative balance leaves nothing to move, and without a customer the replacement
    // has no key to work with. The function object is tested too, since calling an empty
    // std::function throws.
    if (saldo <= Currency() || chiave.isEmpty() || !chiediNuovaCard) return;
    const QString nuova = chiediNuovaCard(m_conn, saldo);
    if (nuova.isEmpty()) return;
    clienti::sostituisciCard(m_conn, vecchia, nuova, chiave);
    // Refreshes the page after the replacement so that the movements and balance shown are not
    // those read before it.
    cmdAggiornaScalare_Click();
}

} // namespace bn
