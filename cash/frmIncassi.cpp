/*
 * Builds and drives the takings window: a tab strip over seven stacked panels, of which the chosen
 * tab's is brought to the front. The constructor creates the controls first and then runs
 * Form_Load, which opens the window's own connection, translates the captions, fills the payment
 * lists and opens the first tab. The takings panel is handled here: its dates and options lead to
 * AggiornaChiusure, which recomputes the period and refills the lists, and the print key sends
 * those same texts on. The other panels pass their events to the replaceable PagineIncassi object.
 * m_inAggiornamento keeps dates set by the code from starting further calculations.
 */
#include "cash/frmIncassi.h"

#include "base/Clock.h"
#include "base/VbColor.h"
#include "cash/AggiornaChiusure.h"
#include "cash/ChiusuraCassa.h"
#include "cash/PagineCassa.h"
#include "cash/PagineIncassi.h"
#include "cash/PeriodoIncassi.h"
#include "cash/StampaListaIncassi.h"
#include "cash/VerificaIncassi.h"
#include "components/vistora/VantuPreview.h"
#include "core/ComboHelpers.h"
#include "core/CommonHelpers.h"
#include "core/FileLookup.h"
#include "core/FormStyle.h"
#include "core/ProgramState.h"
#include "core/Suona.h"
#include "core/Translation.h"
#include "core/services/RicercaAnagrafiche.h"
#include "db/DbAccess.h"
#include "widgets/ControlliFinestra.h"
#include "widgets/KeyedGrid.h"
#include "widgets/ScreenFit.h"
#include "widgets/stMultiButton.h"

#include <QBoxLayout>
#include <QButtonGroup>
#include <QCheckBox>
#include <QComboBox>
#include <QDateTimeEdit>
#include <QDir>
#include <QFrame>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QRadioButton>
#include <QResizeEvent>
#include <QTabBar>
#include <QTableWidget>
#include <QTreeWidget>

namespace bn {

namespace {

// The window's measures are written in twips, 1440 to the inch, which makes 15 to a pixel at 96
// dots per inch.
constexpr int kTwip = 15;

// The holder of the current page handlers, built with PagineCassa on first use. Being a local
// static, it does not depend on the order in which the globals of different source files are
// initialised.
std::unique_ptr<PagineIncassi>& pagine() {
    static std::unique_ptr<PagineIncassi> p = std::make_unique<PagineCassa>();
    return p;
}

// Creates a key at least 120 by 30 pixels and enlarges that minimum when its caption would not fit
// on one line.
stMultiButton* pulsante(QWidget* parent, const QString& nome, const QString& testo) {
    auto* b = creaControllo<stMultiButton>(parent, nome);
    b->setCaption(testo);
    b->setMinimumSize(120, 30);
    // A caption longer than the key takes two lines.
    const QFontMetrics fm(b->font());
    // The 12 pixels are room around the text. A caption 200 pixels wide gives 212, more than 120,
    // so the minimum width becomes 212 / 2 + 24 = 130 and the height grows to two lines plus 8.
    const int wide = fm.horizontalAdvance(testo) + 12;
    if (wide > b->minimumWidth())
        b->setMinimumSize(std::max(b->minimumWidth(), wide / 2 + 24), std::max(30, 2 * fm.lineSpacing() + 8));
    return b;
}

QRadioButton* opzione(QWidget* parent, const QString& nome, const QString& testo) {
    auto* o = creaControllo<QRadioButton>(parent, nome);
    o->setText(testo);
    return o;
}

// An option array chooses one of its members, whether shown or not.
template <size_t N> void esclusivi(QWidget* parent, const std::array<QRadioButton*, N>& opzioni) {
    auto* g = new QButtonGroup(parent);
    g->setExclusive(true);
    for (QRadioButton* o : opzioni) g->addButton(o);
}

// The default format shows the day alone; the takings panel passes one with hours and minutes,
// because its period can begin and end within a day.
QDateTimeEdit* dataOra(QWidget* parent, const QString& nome, const QString& formato = QStringLiteral("dd/MM/yyyy")) {
    auto* d = creaControllo<QDateTimeEdit>(parent, nome);
    d->setDisplayFormat(formato);
    d->setCalendarPopup(true);
    return d;
}

// Column widths in twips, as the window was designed; 0 while hidden.
int larghezza(const QTreeWidget* l, int colonna) {
    // Whole pixels become twips again: a section of 110 pixels reads as 1650. A hidden column
    // reads as 0, whatever width it will have when shown, and opMonopoli_Click relies on that to
    // know the column's state.
    return l->isColumnHidden(colonna) ? 0 : l->header()->sectionSize(colonna) * kTwip;
}
// A width of zero or less hides the column and leaves its section size alone. The division drops
// the remainder, so 4700 twips become 313 pixels and read back as 4695.
void impostaLarghezza(QTreeWidget* l, int colonna, int twips) {
    l->setColumnHidden(colonna, twips <= 0);
    if (twips > 0) l->header()->resizeSection(colonna, twips / kTwip);
}

QVBoxLayout* verticale(QWidget* w) {
    auto* v = new QVBoxLayout(w);
    v->setContentsMargins(4, 4, 4, 4);
    return v;
}
// Adds a new row at the bottom of the column layout, so the order of the calls is the order on the
// screen; the row belongs to that layout.
QHBoxLayout* riga(QVBoxLayout* v) {
    auto* h = new QHBoxLayout();
    v->addLayout(h);
    return h;
}

} // namespace

// The reference is good until impostaPagineIncassi puts another object in place, which destroys
// the previous one. The window therefore asks for it again at each event instead of keeping it.
PagineIncassi& pagineIncassi() { return *pagine(); }
// Takes ownership of the new handlers. A null pointer does not empty the holder but brings back a
// fresh PagineCassa, so pagineIncassi always has an object to return.
void impostaPagineIncassi(std::unique_ptr<PagineIncassi> p) {
    pagine() = p ? std::move(p) : std::make_unique<PagineCassa>();
}

// The order is fixed: Form_Load looks up, translates and fills controls that creaControlli must
// already have made. Form_Load also hands this window to the page handlers, so they see it while
// the constructor is still running.
frmIncassi::frmIncassi(QWidget* parent) : QWidget(parent) {
    setObjectName(QStringLiteral("frmIncassi"));
    setWindowTitle(Traduci(QStringLiteral("Incassi")));
    // 11760 by 8010 twips give 784 by 534 pixels.
    resize(11760 / kTwip, 8010 / kTwip);
    creaControlli();
    Form_Load();
}

// The connection is closed here while the child controls still exist; QWidget's destructor deletes
// them afterwards. The test on m_conn covers a window that never got as far as creating one.
frmIncassi::~frmIncassi() {
    if (m_conn && m_conn->isOpen()) m_conn->close();
}

// Makes the controls of every panel, visible or not, and connects their signals; no data is read
// here. Captions are written in Italian and stay so until Form_Load translates them. The page
// handlers are looked up inside each lambda, at the time of the click, so a set installed later
// also serves windows already open.
void frmIncassi::creaControlli() {
    TabStrip = creaControllo<QTabBar>(this, QStringLiteral("TabStrip"));
    const char* schede[][2] = {{"clienti", "situazione clienti"},
                               {"fatdif", "fatturazione differita"},
                               {"buonireso", "buoni reso"},
                               {"chiusure", "incassi e chiusure"},
                               {"scadenze", "gestione cassa"}};
    for (const auto& s : schede) {
        const int i = TabStrip->addTab(QString::fromUtf8(s[1]));
        // The key stored with the tab is what TabStrip_Click and selezionaScheda compare. The
        // caption can thus be translated or replaced without touching the choice of the panel.
        TabStrip->setTabData(i, QString::fromUtf8(s[0]));
    }
    // Panels start hidden and belong to no layout of the window: resizeEvent gives them their
    // place, and TabStrip_Click shows the one wanted.
    auto pannello = [this](const char* nome) {
        auto* p = creaControllo<QFrame>(this, QString::fromUtf8(nome));
        p->hide();
        return p;
    };
    picClienti = pannello("picClienti");
    picRiepilogo = pannello("picRiepilogo");
    PicFatDif = pannello("PicFatDif");
    picBuoniReso = pannello("picBuoniReso");
    picChiusure = pannello("picChiusure");
    picScadenze = pannello("picScadenze");
    picFatBuo = pannello("picFatBuo");

    // Takings panel.
    {
        QWidget* p = picChiusure;
        auto* v = verticale(p);
        auto* h = riga(v);
        Label1[0] = creaEtichetta(p, QStringLiteral("Label1_0"), QStringLiteral("data visualizzata: dal"));
        dpData = dataOra(p, QStringLiteral("dpData"), QStringLiteral("dd/MM/yyyy HH.mm"));
        Label[0] = creaEtichetta(p, QStringLiteral("Label_0"), QStringLiteral("al"));
        dpADataCh = dataOra(p, QStringLiteral("dpADataCh"), QStringLiteral("dd/MM/yyyy HH.mm"));
        PicMonopoli = creaControllo<QFrame>(p, QStringLiteral("PicMonopoli"));
        auto* hm = new QHBoxLayout(PicMonopoli);
        hm->setContentsMargins(0, 0, 0, 0);
        const char* mon[] = {"tutti", "esclusi monopoli", "solo monopoli"};
        for (int i = 0; i < 3; ++i) {
            opMonopoli[i] = opzione(PicMonopoli, QStringLiteral("opMonopoli_%1").arg(i), QString::fromUtf8(mon[i]));
            hm->addWidget(opMonopoli[i]);
            // The signal is clicked, which the operator's action emits and setChecked does not.
            // Code that checks an option must therefore call the handler itself when it wants the
            // effect.
            connect(opMonopoli[i], &QRadioButton::clicked, this, [this, i] { opMonopoli_Click(i); });
        }
        // The group makes the three options exclude one another even while their frame is hidden.
        // One of them is checked at once, so that opzioneMonopoli finds a choice from the first
        // calculation on.
        esclusivi(PicMonopoli, opMonopoli);
        opMonopoli[0]->setChecked(true);
        PicMonopoli->hide();
        cmdVerifica = pulsante(p, QStringLiteral("cmdVerifica"), QStringLiteral("verifica coerenza incassi"));
        cmdVerifica->hide();
        for (QWidget* w : std::initializer_list<QWidget*>{Label1[0], dpData, Label[0], dpADataCh, PicMonopoli})
            h->addWidget(w);
        h->addStretch();
        h->addWidget(cmdVerifica);

        // The widths are chosen to line up with the list of takings below: the third column's 4700
        // is nearly that list's description and document total together, 3045 + 1650 = 4695, so
        // the two amount columns stand under each other.
        LVSaldiIniziali = creaListaReport(
            p, QStringLiteral("LVSaldiIniziali"),
            {{"", 1200}, {"", 2150}, {"", 4700, true}, {"importo", 1650, true}, {"in cassa", 1650, true}});
        LVIncassi = creaListaReport(p, QStringLiteral("LVIncassi"),
                                    {{"movim.", 1200},
                                     {"pagato tramite", 2150},
                                     {"descrizione", 3045},
                                     {"totale doc.", 1650, true},
                                     {"importo", 1650, true},
                                     {"in cassa", 1650, true}});
        // The fourth column starts with width 0. opMonopoli_Click opens it when the monopoly goods
        // are excluded or shown alone, taking the room from the third column.
        LVSaldiFinali = creaListaReport(p, QStringLiteral("LVSaldiFinali"),
                                        {{"", 1200},
                                         {"", 2150},
                                         {"", 4700, true},
                                         {"totale", 0, true},
                                         {"incasso", 1650, true},
                                         {"saldo", 1650, true}});
        // The totals by payment type and the summaries stand side by side,
        // each half the width, so that both show a shop's payment types,
        // rates and departments whole on a small screen.
        LVTotali = creaListaReport(p, QStringLiteral("LVTotali"),
                                   {{"", 0},
                                    {"pagato tramite", 2800},
                                    {"", 0},
                                    {"importo", 1400, true},
                                    {"in cassa", 1400, true},
                                    {"TOT_ID", 0}});
        LVTipiDoc = creaListaReport(p, QStringLiteral("LVTipiDoc"),
                                    {{"", 0},
                                     {"tipo documento emesso", 2800},
                                     {"", 0},
                                     {"importo", 1400, true},
                                     {"in cassa", 1400, true},
                                     {"TOT_ID", 0}});
        LVAli = creaListaReport(p, QStringLiteral("LVAli"),
                                {{"", 0},
                                 {"Descrizione aliquota IVA", 2800},
                                 {"", 0},
                                 {"importo ", 1400, true},
                                 {"IVA", 1400, true},
                                 {"TOT_ID", 0}});
        LVRep = creaListaReport(p, QStringLiteral("LVRep"), {{"reparto", 4200}, {"totale", 1400, true}});
        LVCli = creaListaReport(p, QStringLiteral("LVCli"), {{"", 4200}, {"totale", 1400, true}});
        LVSaldiIniziali->setMaximumHeight(48);
        LVSaldiFinali->setMaximumHeight(48);
        v->addWidget(LVSaldiIniziali);
        // The stretch factors divide the height left over: 2 parts for the takings here and 3 for
        // the row of totals and summaries below. The opening and closing balances are capped at 48
        // pixels and take no share.
        v->addWidget(LVIncassi, 2);
        v->addWidget(LVSaldiFinali);
        // The four summaries share one place beside the totals by payment type.
        auto* riepiloghi = new QHBoxLayout();
        riepiloghi->addWidget(LVTotali, 1);
        // All four enter the row with the same stretch and are hidden at once. A hidden widget
        // takes no room in a layout, so the one that opShow_Click shows gets the whole half beside
        // LVTotali.
        for (QTreeWidget* l : {LVTipiDoc, LVAli, LVRep, LVCli}) {
            riepiloghi->addWidget(l, 1);
            l->hide();
        }
        v->addLayout(riepiloghi, 3);
        auto* b = riga(v);
        // Two by two, so that the keys keep their room on a small screen.
        auto* scelte = new QGridLayout();
        b->addLayout(scelte);
        const char* show[] = {"riepilogo per tipo", "riepilogo aliquote", "riepilogo reparti",
                              "riepilogo con e senza cliente"};
        for (int i = 0; i < 4; ++i) {
            opShow[i] = opzione(p, QStringLiteral("opShow_%1").arg(i), QString::fromUtf8(show[i]));
            // Row i / 2 and column i % 2: option 2 goes to the second row on the left, option 3 to
            // its right.
            scelte->addWidget(opShow[i], i / 2, i % 2);
            connect(opShow[i], &QRadioButton::clicked, this, [this, i] { opShow_Click(i); });
        }
        esclusivi(p, opShow);
        b->addStretch();
        cmdChiusura = pulsante(p, QStringLiteral("cmdChiusura"), QStringLiteral("effettua chiusura fiscale"));
        cmdStampaListaIncassi =
            pulsante(p, QStringLiteral("cmdStampaListaIncassi"), QStringLiteral("stampa lista incassi"));
        b->addWidget(cmdChiusura);
        b->addWidget(cmdStampaListaIncassi);
        // The preview is a child of the window and not of the takings panel; Qt deletes it with
        // the window, and StampaListaIncassi only borrows it.
        Preview = new vistora::VantuPreview(this);
        Preview->setObjectName(QStringLiteral("Preview"));

        // dateTimeChanged also fires when the code sets a date, unlike clicked on the options.
        // Both handlers therefore test m_inAggiornamento, which must be raised around each change
        // that should not start a calculation.
        connect(dpData, &QDateTimeEdit::dateTimeChanged, this, [this] { dpData_Change(); });
        connect(dpADataCh, &QDateTimeEdit::dateTimeChanged, this, [this] { dpADataCh_Change(); });
        connect(cmdChiusura, &stMultiButton::Click, this, &frmIncassi::cmdChiusura_Click);
        connect(cmdVerifica, &stMultiButton::Click, this, &frmIncassi::cmdVerifica_Click);
        connect(cmdStampaListaIncassi, &stMultiButton::Click, this, &frmIncassi::cmdStampaListaIncassi_Click);
    }

    // Receivables.
    {
        QWidget* p = picClienti;
        auto* v = verticale(p);
        auto* h = riga(v);
        opCliente[0] = opzione(p, QStringLiteral("opCliente_0"), QStringLiteral("tutti i clienti"));
        opCliente[1] = opzione(p, QStringLiteral("opCliente_1"), QStringLiteral("cliente"));
        esclusivi(p, opCliente);
        opCliente[0]->setChecked(true);
        Picture1 = creaControllo<QFrame>(p, QStringLiteral("Picture1"));
        auto* hp = new QHBoxLayout(Picture1);
        cbClienti = creaControllo<QComboBox>(Picture1, QStringLiteral("cbClienti"));
        cbClienti->setEditable(true);
        cbCodCli = creaControllo<QComboBox>(Picture1, QStringLiteral("cbCodCli"));
        cbCodCli->hide();
        hp->addWidget(cbClienti);
        for (QWidget* w : std::initializer_list<QWidget*>{opCliente[0], opCliente[1], Picture1}) h->addWidget(w);
        // Every click goes on with the option's index, 0 for all customers and 1 for a single one;
        // the window itself keeps no copy of the choice beyond the checked button.
        for (int i = 0; i < 2; ++i)
            connect(opCliente[i], &QRadioButton::clicked, this, [this, i] { pagineIncassi().opCliente_Click(*this, i); });
        LV = creaListaReport(p, QStringLiteral("LV"),
                             {{"cliente", 2500},
                              {"data", 1300},
                              {"documento", 2200},
                              {"importo", 1300, true},
                              {"mezzo pag.", 1600},
                              {"scadenza", 1300},
                              {"pag.", 600},
                              {"codcli", 0},
                              {"CA_ID", 0}});
        v->addWidget(LV);
        picDati = creaControllo<QFrame>(p, QStringLiteral("picDati"));
        picDati->hide();
        // The editing strip under the list begins hidden with its frame: controls created inside
        // it stay out of sight until picDati itself is shown.
        Label3 = creaEtichetta(picDati, QStringLiteral("Label3"), QStringLiteral("cliente"));
        txCodCli = creaControllo<QLineEdit>(picDati, QStringLiteral("txCodCli"));
        cmdCercaCli = pulsante(picDati, QStringLiteral("cmdCercaCli"), QString());
        cmdCercaCli->setToolTip(QStringLiteral("ricerca clienti"));
        Label4 = creaEtichetta(picDati, QStringLiteral("Label4"), QStringLiteral("descrizione cliente"));
        lbDesCli = creaEtichetta(picDati, QStringLiteral("lbDesCli"), QString());
        lbCFCodPV = creaEtichetta(picDati, QStringLiteral("lbCFCodPV"), QString());
        lbCFCodPV->hide();
        Label5 = creaEtichetta(picDati, QStringLiteral("Label5"), QStringLiteral("descrizione documento"));
        txDesDoc = creaControllo<QLineEdit>(picDati, QStringLiteral("txDesDoc"));
        Label8[1] = creaEtichetta(picDati, QStringLiteral("Label8_1"), QStringLiteral("mezzo di pagamento"));
        cbTotale = creaControllo<QComboBox>(picDati, QStringLiteral("cbTotale"));
        Label8[0] = creaEtichetta(picDati, QStringLiteral("Label8_0"), QStringLiteral("importo"));
        txImporto = creaControllo<QLineEdit>(picDati, QStringLiteral("txImporto"));
        Label8[2] = creaEtichetta(picDati, QStringLiteral("Label8_2"), QStringLiteral("data scadenza"));
        dpScadenza = dataOra(picDati, QStringLiteral("dpScadenza"));
        ckPagato = creaControllo<QCheckBox>(picDati, QStringLiteral("ckPagato"));
        ckPagato->setText(QStringLiteral("non pagato"));
        cmdSalvaDati = pulsante(picDati, QStringLiteral("cmdSalvaDati"), QStringLiteral("salva dati"));
        // Three lines, the customer, the document and its payment, and the
        // amount and due date with the key: on one line the captions and
        // boxes had no room on a small screen.
        auto* d = new QVBoxLayout(picDati);
        auto* d1 = new QHBoxLayout;
        auto* d2 = new QHBoxLayout;
        auto* d3 = new QHBoxLayout;
        for (QHBoxLayout* r : {d1, d2, d3}) d->addLayout(r);
        for (QWidget* w : std::initializer_list<QWidget*>{Label3, txCodCli, cmdCercaCli, Label4}) d1->addWidget(w);
        // The customer's description takes the width the captions and boxes leave free on its
        // line; on the second line the document text and the payment share it equally.
        d1->addWidget(lbDesCli, 1);
        d2->addWidget(Label5);
        d2->addWidget(txDesDoc, 1);
        d2->addWidget(Label8[1]);
        d2->addWidget(cbTotale, 1);
        for (QWidget* w : std::initializer_list<QWidget*>{Label8[0], txImporto, Label8[2], dpScadenza, ckPagato})
            d3->addWidget(w);
        d3->addStretch();
        d3->addWidget(cmdSalvaDati);
        v->addWidget(picDati);
    }

    // Customer summary.
    {
        QWidget* p = picRiepilogo;
        auto* v = verticale(p);
        Label12 = creaEtichetta(p, QStringLiteral("Label12"), QStringLiteral("RIEPILOGO CLIENTI"));
        v->addWidget(Label12);
        auto* h = riga(v);
        Label14 = creaEtichetta(p, QStringLiteral("Label14"), QStringLiteral("dal"));
        dpDaDataC = dataOra(p, QStringLiteral("dpDaDataC"));
        Label15 = creaEtichetta(p, QStringLiteral("Label15"), QStringLiteral("al"));
        dpADataC = dataOra(p, QStringLiteral("dpADataC"));
        // Both ends start at today. They are set here, and not on opening the tab, so a period
        // chosen by the operator stays when the tab is left and opened again.
        dpDaDataC->setDate(Clock::today());
        dpADataC->setDate(Clock::today());
        Label13 = creaEtichetta(p, QStringLiteral("Label13"), QStringLiteral("cliente"));
        Picture4[0] = creaControllo<QFrame>(p, QStringLiteral("Picture4_0"));
        auto* hp = new QHBoxLayout(Picture4[0]);
        cbCliente = creaControllo<QComboBox>(Picture4[0], QStringLiteral("cbCliente"));
        cbCliente->setEditable(true);
        cbCodCliente = creaControllo<QComboBox>(Picture4[0], QStringLiteral("cbCodCliente"));
        cbCodCliente->hide();
        hp->addWidget(cbCliente);
        for (QWidget* w : std::initializer_list<QWidget*>{Label14, dpDaDataC, Label15, dpADataC, Label13, Picture4[0]})
            h->addWidget(w);
        lvRieCli = creaListaReport(p, QStringLiteral("lvRieCli"),
                                   {{"id", 700},
                                    {"cliente", 3000},
                                    {"data", 1300},
                                    {"quant.", 900, true},
                                    {"descrizione", 3500},
                                    {"importo", 1400, true}});
        v->addWidget(lvRieCli);
        auto* t = riga(v);
        Label11 = creaEtichetta(p, QStringLiteral("Label11"), QStringLiteral("totale"));
        Label10 = creaEtichetta(p, QStringLiteral("Label10"), QStringLiteral("0,00"));
        cmdEsporta = pulsante(p, QStringLiteral("cmdEsporta"), QStringLiteral("stampa / esporta riepilogo visualizzato"));
        t->addWidget(Label11);
        t->addWidget(Label10);
        t->addStretch();
        t->addWidget(cmdEsporta);
    }

    // Deferred invoicing.
    {
        QWidget* p = PicFatDif;
        auto* v = verticale(p);
        Label7 = creaEtichetta(p, QStringLiteral("Label7"), QStringLiteral("FATTURAZIONE DIFFERITA"));
        v->addWidget(Label7);
        auto* h = riga(v);
        Label6 = creaEtichetta(p, QStringLiteral("Label6"), QStringLiteral("cliente"));
        Picture3 = creaControllo<QFrame>(p, QStringLiteral("Picture3"));
        auto* hp = new QHBoxLayout(Picture3);
        cbClienti1 = creaControllo<QComboBox>(Picture3, QStringLiteral("cbClienti1"));
        cbClienti1->setEditable(true);
        cbCodCli1 = creaControllo<QComboBox>(Picture3, QStringLiteral("cbCodCli1"));
        cbCodCli1->hide();
        hp->addWidget(cbClienti1);
        h->addWidget(Label6);
        h->addWidget(Picture3);
        LVSco = creaListaReport(p, QStringLiteral("LVSco"),
                                {{"id", 800}, {"data", 1500}, {"documento", 4000}, {"importo", 1500, true}});
        v->addWidget(LVSco);
        auto* t = riga(v);
        Label9 = creaEtichetta(p, QStringLiteral("Label9"), QStringLiteral("totale fattura"));
        lbTotFat = creaEtichetta(p, QStringLiteral("lbTotFat"), QStringLiteral("0,00"));
        cmdEmettiFattura = pulsante(p, QStringLiteral("cmdEmettiFattura"),
                                    QStringLiteral("emetti fattura differita per i documenti selezionati"));
        t->addWidget(Label9);
        t->addWidget(lbTotFat);
        t->addStretch();
        t->addWidget(cmdEmettiFattura);
        // The headers of this list are names of document-row fields and not texts for the
        // operator, which is why Form_Load leaves it out of the translation. It is added to no
        // layout and stays hidden: it holds rows, it does not show them.
        QList<ColonnaLista> righe;
        for (const char* c : {"RV_CODPV", "RV_ID", "RV_RIGA", "RV_TIPO", "RV_DB", "RV_CODART", "RV_SPECIF1",
                              "RV_SPECIF2", "RV_DESCBREVE", "RV_DESCRIZIONE", "RV_QUANTITA", "RV_COSTO", "RV_PREZZO",
                              "RV_SCONTO", "RV_SCPERC", "RV_TOTSCO", "RV_REPARTO", "RV_CODIVA", "RV_CODPROMO",
                              "RV_PUNTIRIGA", "RV_UDM", "RV_UMOD", "RV_PREZZOLIS"})
            righe.append({c, 1000});
        lvRighe = creaListaReport(p, QStringLiteral("lvRighe"), righe);
        lvRighe->hide();
    }

    // Return vouchers.
    {
        QWidget* p = picBuoniReso;
        auto* v = verticale(p);
        auto* h = riga(v);
        Label[1] = creaEtichetta(p, QStringLiteral("Label_1"), QStringLiteral("cliente"));
        cbClienteBR = creaControllo<QComboBox>(p, QStringLiteral("cbClienteBR"));
        cbClienteBR->setEditable(true);
        cbCodCliBR = creaControllo<QComboBox>(p, QStringLiteral("cbCodCliBR"));
        cbCodCliBR->hide();
        Label[2] = creaEtichetta(p, QStringLiteral("Label_2"), QStringLiteral("n.buono"));
        txNBuono = creaControllo<QLineEdit>(p, QStringLiteral("txNBuono"));
        Label[3] = creaEtichetta(p, QStringLiteral("Label_3"), QStringLiteral("data buono"));
        dpDataBuono = dataOra(p, QStringLiteral("dpDataBuono"));
        // The picker's lowest date, shown blank, is its "no date".
        dpDataBuono->setMinimumDate(QDate(1900, 1, 1));
        dpDataBuono->setSpecialValueText(QStringLiteral(" "));
        ckAncheUsati = creaControllo<QCheckBox>(p, QStringLiteral("ckAncheUsati"));
        ckAncheUsati->setText(QStringLiteral("mostra anche buoni usati"));
        cmdAggiornaListaBuoniReso = pulsante(p, QStringLiteral("cmdAggiornaListaBuoniReso"),
                                             QStringLiteral("aggiorna la lista secondo i filtri impostati"));
        for (QWidget* w : std::initializer_list<QWidget*>{Label[1], cbClienteBR, Label[2], txNBuono, Label[3],
                                                          dpDataBuono})
            h->addWidget(w);
        auto* h2 = riga(v);
        h2->addWidget(ckAncheUsati);
        h2->addStretch();
        h2->addWidget(cmdAggiornaListaBuoniReso);
        iGridBuoniReso = creaControllo<KeyedGrid>(p, QStringLiteral("iGridBuoniReso"));
        // Cells cannot be edited by click or key.
        iGridBuoniReso->setEditTriggers(QAbstractItemView::NoEditTriggers);
        v->addWidget(iGridBuoniReso);
        auto* b = riga(v);
        cmdImpostaUsato =
            pulsante(p, QStringLiteral("cmdImpostaUsato"), QStringLiteral("imposta buono selezionato come usato"));
        cmdRistampaBuono = pulsante(p, QStringLiteral("cmdRistampaBuono"), QStringLiteral("ristampa buono"));
        cmdImpostaUsato->setEnabled(false);
        cmdRistampaBuono->setEnabled(false);
        b->addWidget(cmdImpostaUsato);
        b->addWidget(cmdRistampaBuono);
    }

    // Cash book.
    {
        QWidget* p = picScadenze;
        auto* v = verticale(p);
        auto* h = riga(v);
        // The index in the array and the object name do not always agree: Frame[2] is called
        // Frame2 and Frame[1] Frame1, but Frame[0] is called Frame3. Code that finds them by name
        // must use the name.
        Frame[2] = creaControllo<QFrame>(p, QStringLiteral("Frame2"));
        auto* f2 = new QHBoxLayout(Frame[2]);
        Label2[0] = creaEtichetta(Frame[2], QStringLiteral("Label2_0"), QStringLiteral("da data"));
        dpDaData = dataOra(Frame[2], QStringLiteral("dpDaData"));
        Label2[1] = creaEtichetta(Frame[2], QStringLiteral("Label2_1"), QStringLiteral("a data"));
        dpAData = dataOra(Frame[2], QStringLiteral("dpAData"));
        for (QWidget* w : std::initializer_list<QWidget*>{Label2[0], dpDaData, Label2[1], dpAData}) f2->addWidget(w);
        Frame[1] = creaControllo<QFrame>(p, QStringLiteral("Frame1"));
        auto* f1 = new QVBoxLayout(Frame[1]);
        auto* f1a = new QHBoxLayout();
        auto* f1b = new QHBoxLayout();
        f1->addLayout(f1a);
        f1->addLayout(f1b);
        const char* tipi[] = {"saldi", "vendite", "acquisti", "prelievi", "tutti"};
        for (int i = 0; i < 5; ++i) {
            opTipo[i] = opzione(Frame[1], QStringLiteral("opTipo_%1").arg(i), QString::fromUtf8(tipi[i]));
            f1a->addWidget(opTipo[i]);
            connect(opTipo[i], &QRadioButton::clicked, this, [this, i] { pagineIncassi().opTipo_Click(*this, i); });
        }
        esclusivi(Frame[1], opTipo);
        opTipo[4]->setChecked(true);
        const char* pagati[] = {"tutti i movimenti", "solo pagati", "solo non pagati"};
        for (int i = 0; i < 3; ++i) {
            opPagati[i] = opzione(p, QStringLiteral("opPagati_%1").arg(i), QString::fromUtf8(pagati[i]));
            // Adding these options to the layout of Frame[1] makes them children of that frame,
            // beside the kinds of movement. Qt's exclusion between siblings is switched off, and
            // the click handler below does the work by hand.
            opPagati[i]->setAutoExclusive(false);
            f1b->addWidget(opPagati[i]);
            connect(opPagati[i], &QRadioButton::clicked, this, [this, i] {
                // Without automatic exclusion a click on the checked option would uncheck it. This
                // loop sets all three again, so exactly the clicked one is on before the page
                // handler reads them.
                for (int k = 0; k < 3; ++k) opPagati[k]->setChecked(k == i);
                pagineIncassi().opPagati_Click(*this, i);
            });
        }
        Frame[0] = creaControllo<QFrame>(p, QStringLiteral("Frame3"));
        auto* f3 = new QHBoxLayout(Frame[0]);
        opTipoSel[0] = opzione(Frame[0], QStringLiteral("opTipoSel_0"), QStringLiteral("cli/for"));
        opTipoSel[1] = opzione(Frame[0], QStringLiteral("opTipoSel_1"), QStringLiteral("mezzo"));
        esclusivi(Frame[0], opTipoSel);
        opTipoSel[0]->setChecked(true);
        for (int i = 0; i < 2; ++i)
            connect(opTipoSel[i], &QRadioButton::clicked, this, [this, i] { pagineIncassi().opTipoSel_Click(*this, i); });
        cbCliFor = creaControllo<QComboBox>(Frame[0], QStringLiteral("cbCliFor"));
        cbCliFor->setEditable(true);
        // The text is written in the edit line and is not an entry of the list.
        cbCliFor->setEditText(QStringLiteral("tutti i clienti e fornitori"));
        cbCodCliFor = creaControllo<QComboBox>(Frame[0], QStringLiteral("cbCodCliFor"));
        cbCodCliFor->hide();
        cbTotali = creaControllo<QComboBox>(Frame[0], QStringLiteral("cbTotali"));
        cbTotali->hide();
        for (QWidget* w : std::initializer_list<QWidget*>{opTipoSel[0], opTipoSel[1], cbCliFor, cbTotali}) f3->addWidget(w);
        // The dates and the account on one line, the kinds of movement on
        // the next: side by side they need more than a small screen.
        h->addWidget(Frame[2]);
        // The account frame takes the width that the dates do not need.
        h->addWidget(Frame[0], 1);
        auto* h2 = riga(v);
        h2->addWidget(Frame[1]);
        h2->addStretch();
        // The dates, kinds and figures as wide as their texts; the
        // description, the customer and the payment share the rest, so the
        // amount, "pag." and the running balance show whole on a small screen.
        LVScadenze = creaListaReport(p, QStringLiteral("LVScadenze"),
                                     {{"ID", 0},
                                      {"data mov.", 2000},
                                      {"movim.", 1100},
                                      {"descrizione", 3942},
                                      {"cliente", 3413},
                                      {"pagato tramite", 2249},
                                      {"scadenza", 1200},
                                      {"importo", 1200, true},
                                      {"pag.", 500},
                                      {"progressivo", 1250, true},
                                      {"cod.cliente", 0},
                                      {"cod.pagam.", 0},
                                      {"CF_CODPV", 0},
                                      {"CA_TIPO", 0}});
        // Description, customer and payment, columns 3 to 5, are the ones that stretch.
        // RidimensionamentoFinito leaves this list out for that reason.
        colonneElastiche(*LVScadenze, {3, 4, 5});
        v->addWidget(LVScadenze);
        picDatiRiga = creaControllo<QFrame>(p, QStringLiteral("picDatiRiga"));
        picDatiRiga->hide();
        // Two lines of captions and boxes: on one line they had no room
        // on a small screen.
        auto* d = new QGridLayout(picDatiRiga);
        Label2[2] = creaEtichetta(picDatiRiga, QStringLiteral("Label2_2"), QStringLiteral("tipo mov"));
        cbTipoMov = creaControllo<QComboBox>(picDatiRiga, QStringLiteral("cbTipoMov"));
        Label2[4] = creaEtichetta(picDatiRiga, QStringLiteral("Label2_4"), QStringLiteral("descrizione"));
        txDescrizione = creaControllo<QLineEdit>(picDatiRiga, QStringLiteral("txDescrizione"));
        Label2[3] =
            creaEtichetta(picDatiRiga, QStringLiteral("Label2_3"), QStringLiteral("cliente/fornitore"));
        cbCliForRiga = creaControllo<QComboBox>(picDatiRiga, QStringLiteral("cbCliForRiga"));
        cbCodCliForRiga = creaControllo<QComboBox>(picDatiRiga, QStringLiteral("cbCodCliForRiga"));
        cbCodCliForRiga->hide();
        Label2[5] = creaEtichetta(picDatiRiga, QStringLiteral("Label2_5"), QStringLiteral("pagato tramite"));
        cbTotaleRiga = creaControllo<QComboBox>(picDatiRiga, QStringLiteral("cbTotaleRiga"));
        Label2[6] = creaEtichetta(picDatiRiga, QStringLiteral("Label2_6"), QStringLiteral("scadenza"));
        dpScadenzaRiga = dataOra(picDatiRiga, QStringLiteral("dpScadenzaRiga"));
        Label2[7] = creaEtichetta(picDatiRiga, QStringLiteral("Label2_7"), QStringLiteral("importo"));
        txImportoRiga = creaControllo<QLineEdit>(picDatiRiga, QStringLiteral("txImportoRiga"));
        ckPagatoRiga = creaControllo<QCheckBox>(picDatiRiga, QStringLiteral("ckPagatoRiga"));
        ckPagatoRiga->setText(QStringLiteral("non pagato"));
        d->addWidget(Label2[2], 0, 0);
        d->addWidget(cbTipoMov, 0, 1);
        d->addWidget(Label2[4], 0, 2);
        d->addWidget(txDescrizione, 0, 3);
        d->addWidget(Label2[3], 0, 4);
        // This box spans columns 5 and 6, because on the line below column 5 holds the amount and
        // column 6 the check box beside it.
        d->addWidget(cbCliForRiga, 0, 5, 1, 2);
        d->addWidget(Label2[5], 1, 0);
        d->addWidget(cbTotaleRiga, 1, 1);
        d->addWidget(Label2[6], 1, 2);
        d->addWidget(dpScadenzaRiga, 1, 3);
        d->addWidget(Label2[7], 1, 4);
        d->addWidget(txImportoRiga, 1, 5);
        d->addWidget(ckPagatoRiga, 1, 6);
        // The odd columns hold the boxes and share the spare width; the captions in the even ones
        // keep the width of their text.
        for (int colonna : {1, 3, 5})
            d->setColumnStretch(colonna, 1);
        v->addWidget(picDatiRiga);
        Line1 = creaControllo<QFrame>(p, QStringLiteral("Line1"));
        Line1->setFrameShape(QFrame::HLine);
        v->addWidget(Line1);
        auto* b = riga(v);
        cmdNuovoMovimento = pulsante(p, QStringLiteral("cmdNuovoMovimento"), QStringLiteral("nuovo movimento"));
        // The key is the first element of an array, hence the _0 in its object name.
        cmdEliminaMovimento[0] =
            pulsante(p, QStringLiteral("cmdEliminaMovimento_0"), QStringLiteral("elimina movimento"));
        cmdSalvaMovimento = pulsante(p, QStringLiteral("cmdSalvaMovimento"), QStringLiteral("salva movimento"));
        cmdStampaLista = pulsante(p, QStringLiteral("cmdStampaLista"), QStringLiteral("stampa lista"));
        for (QWidget* w : std::initializer_list<QWidget*>{cmdNuovoMovimento, cmdEliminaMovimento[0], cmdSalvaMovimento})
            b->addWidget(w);
        b->addStretch();
        b->addWidget(cmdStampaLista);
    }

    // Meal-voucher invoicing.
    {
        QWidget* p = picFatBuo;
        auto* v = verticale(p);
        Label18 = creaEtichetta(p, QStringLiteral("Label18"), QStringLiteral("FATTURAZIONE BUONI PASTO"));
        v->addWidget(Label18);
        auto* h = riga(v);
        Label1[2] = creaEtichetta(p, QStringLiteral("Label1_2"), QStringLiteral("da data"));
        dpDaDataCassa = dataOra(p, QStringLiteral("dpDaDataCassa"));
        Label1[1] = creaEtichetta(p, QStringLiteral("Label1_1"), QStringLiteral("a data"));
        dpADataCassa = dataOra(p, QStringLiteral("dpADataCassa"));
        Label16 = creaEtichetta(p, QStringLiteral("Label16"), QStringLiteral("fornitore"));
        Picture4[1] = creaControllo<QFrame>(p, QStringLiteral("Picture4_1"));
        auto* hp = new QHBoxLayout(Picture4[1]);
        cbClienti2 = creaControllo<QComboBox>(Picture4[1], QStringLiteral("cbClienti2"));
        // The box can be typed in, and the hidden one beside it goes with it to
        // AnagraficheAlBisogno in Form_Load, where both are tied to the list of suppliers.
        cbClienti2->setEditable(true);
        cbCodCli2 = creaControllo<QComboBox>(Picture4[1], QStringLiteral("cbCodCli2"));
        cbCodCli2->hide();
        hp->addWidget(cbClienti2);
        for (QWidget* w : std::initializer_list<QWidget*>{Label1[2], dpDaDataCassa, Label1[1], dpADataCassa, Label16,
                                                          Picture4[1]})
            h->addWidget(w);
        LVFattBuo = creaListaReport(p, QStringLiteral("LVFattBuo"),
                                    {{"codice", 1500},
                                     {"descrizione buono", 5000},
                                     {"quantità", 1200, true},
                                     {"importo", 1500, true}});
        v->addWidget(LVFattBuo);
        auto* t = riga(v);
        Label17 = creaEtichetta(p, QStringLiteral("Label17"), QStringLiteral("totale fattura"));
        lbTotFatBuo = creaEtichetta(p, QStringLiteral("lbTotFatBuo"), QStringLiteral("0,00"));
        cmdEmettiFattureBuoni = pulsante(p, QStringLiteral("cmdEmettiFattureBuoni"),
                                         QStringLiteral("emetti fattura per i buoni selezionati"));
        t->addWidget(Label17);
        t->addWidget(lbTotFatBuo);
        t->addStretch();
        t->addWidget(cmdEmettiFattureBuoni);
    }

    // tabBarClicked also comes for the tab already in front, so clicking it again reloads its
    // data, which currentChanged would not do. The index is set first because TabStrip_Click reads
    // the current tab. A click beside the tabs gives -1, which QTabBar ignores, so the current tab
    // is reloaded.
    connect(TabStrip, &QTabBar::tabBarClicked, this, [this](int i) {
        TabStrip->setCurrentIndex(i);
        TabStrip_Click();
    });
}

// The lists whose column widths are handed to SalvaColonneListView at the start and to
// CaricaColonneListView after a resize. A new list belongs here if it should take part in both;
// LVFattBuo does not, and Form_Load adds it for the captions alone.
QList<QTreeWidget*> frmIncassi::listeSalvate() const {
    return {LV,           LVAli,           LVCli,      LVIncassi, LVRep,     lvRieCli, lvRighe,
            LVSaldiFinali, LVSaldiIniziali, LVScadenze, LVSco,     LVTipiDoc, LVTotali};
}

// Prepares the window once, in an order that matters: the connection before anything that reads
// data, the captions before the texts built from them, the payment boxes before the handlers that
// may read them, and the opening of the first tab near the end, when every control is ready.
void frmIncassi::Form_Load() {
    const QString nome = objectName();
    // Done before anything below can change a width, so the widths passed on are those of
    // creaControlli. The window's object name goes with each list, and RidimensionamentoFinito
    // must use the same one.
    for (QTreeWidget* l : listeSalvate())
        SalvaColonneListView(nome, *l);
    PicMonopoli->setVisible(gMonopoli);

    m_conn = std::make_unique<db::Connection>();
    // The result is kept in m_connessa, which the calculation, the closing and the check test
    // before they use the connection. m_conn itself exists even when the opening fails.
    m_connessa = db::ApriConnessione(*m_conn, gConnectionString, false);
    if (!m_connessa) {
        // The window opens but cannot be used.
        for (QWidget* w : findChildren<QWidget*>())
            w->setEnabled(false);
        // Leaving here means no translation, no sixth tab and no panel shown. Later steps may
        // therefore count on an open connection.
        return;
    }

    // Captions.
    const QStringList schede{QStringLiteral("situazione clienti"), QStringLiteral("fatturazione differita"),
                             QStringLiteral("buoni reso"), QStringLiteral("incassi e chiusure"),
                             QStringLiteral("gestione cassa")};
    for (int i = 0; i < schede.size(); ++i)
        TabStrip->setTabText(i, Traduci(schede[i]));
    for (QLabel* l : findChildren<QLabel*>()) {
        // The three totals left out show figures, and a label without text has nothing to
        // translate; lbDesCli and lbCFCodPV, for instance, are created empty.
        if (l == Label10 || l == lbTotFat || l == lbTotFatBuo || l->text().isEmpty()) continue;
        l->setText(Traduci(l->text()));
    }
    for (QRadioButton* o : findChildren<QRadioButton*>())
        o->setText(Traduci(o->text()));
    // Comes after the loop on purpose: the loop has already put a translation of the caption given
    // in creaControlli, and this wording replaces it.
    opMonopoli[1]->setText(Traduci(QStringLiteral("escludi monopoli")));
    for (QCheckBox* c : findChildren<QCheckBox*>())
        c->setText(Traduci(c->text()));
    for (stMultiButton* b : findChildren<stMultiButton*>()) {
        // The check key keeps its Italian caption. Keys without a caption, such as the customer
        // search, are passed over.
        if (b == cmdVerifica || b->Caption().isEmpty()) continue;
        b->setCaption(Traduci(b->Caption()));
    }
    // The prompt stands in the empty box: what is typed never joins it.
    for (QComboBox* c : {cbClienti, cbCliente, cbClienti1, cbClienteBR}) {
        const QString invito = Traduci(QStringLiteral("digitare la parte iniziale del cognome"));
        c->setEditText(QString());
        if (c->lineEdit()) c->lineEdit()->setPlaceholderText(invito);
        makeRoomForText(*c, invito);
    }
    for (QTreeWidget* l : listeSalvate() + QList<QTreeWidget*>{LVFattBuo}) {
        // These three lists keep the headers written in creaControlli.
        if (l == LVAli || l == lvRieCli || l == lvRighe) continue;
        for (int i = 0; i < l->columnCount(); ++i) {
            // Hidden columns keep their technical or empty headers. The fourth column of the
            // closing balance is the exception: it is hidden now but opMonopoli_Click can show it
            // later, when nothing translates any more.
            if (l->isColumnHidden(i) && !(l == LVSaldiFinali && i == 3)) continue;
            if (l == LVSaldiFinali && i == 5) continue;
            l->headerItem()->setText(i, Traduci(l->headerItem()->text(i)));
        }
    }
    // The final line's fifth figure is all the period's takings, cards
    // included: it keeps its caption "incasso", while "saldo" beside it is
    // what the drawer holds.
    LVSaldiFinali->headerItem()->setText(3, Traduci(QStringLiteral("importo")));
    for (QTreeWidget* l : {LV, LVSco, LVFattBuo})
        l->headerItem()->setText(3, Traduci(QStringLiteral("importo")));

    // Payment types.
    {
        db::Recordset rs;
        // If the table cannot be opened the boxes simply stay without payment types, and the
        // window goes on loading.
        if (db::ApriRecordset(rs, QStringLiteral("SELECT * FROM RDC_TOTALI ORDER BY TOT_ID"), *m_conn,
                              db::cursortype::ForwardOnly, db::locktype::Optimistic, false)) {
            for (; !rs.eof(); rs.moveNext()) {
                const QString descrizione = NzStr(rs.value(QStringLiteral("TOT_DESCRIZIONE")), QString());
                const QVariant id = Nz(rs.value(QStringLiteral("TOT_ID")));
                // Each entry carries its TOT_ID as item data, so the choice can be read as a
                // number whatever the description says; a null description becomes an empty text.
                for (QComboBox* c : {cbTotale, cbTotali, cbTotaleRiga})
                    c->addItem(descrizione, id.toInt());
            }
        }
        // Inserted after the types but at position 0, so it stands first. Its data is -1, to be
        // told from a TOT_ID, and it is selected because the first type added had been selected by
        // itself.
        cbTotali->insertItem(0, Traduci(QStringLiteral("- tutti i mezzi di pag. -")), -1);
        cbTotali->setCurrentIndex(0);
        // A filled list selects its first entry by itself: the row panel's
        // payment is the operator's choice, never the first type's.
        cbTotaleRiga->setCurrentIndex(-1);
    }

    dpADataCassa->setDate(Clock::today());
    // From the first of the month to today: opened on 17 March, the period runs from 1 to 17
    // March.
    dpDaDataCassa->setDate(QDate(Clock::today().year(), Clock::today().month(), 1));
    for (const char* t : {"S-Saldo", "V-Vendita", "A-Acquisto", "P-Prelievo"})
        cbTipoMov->addItem(Traduci(QString::fromUtf8(t)));
    // As with the payments, adding entries selects the first one, here the balance; -1 leaves the
    // kind of movement open until somebody chooses it.
    cbTipoMov->setCurrentIndex(-1);
    // With this setting the first tab opens the customer summary instead of the list of
    // receivables, as TabStrip_Click decides, and its caption says so.
    if (gSNFConCliente) TabStrip->setTabText(0, Traduci(QStringLiteral("riepilogo clienti")));
    // Added after the loop over the captions, hence translated here. Its key is the one
    // TabStrip_Click looks for, so the tab's position does not matter.
    const int sesta = TabStrip->addTab(Traduci(QStringLiteral("fatt.buoni pasto")));
    TabStrip->setTabData(sesta, QStringLiteral("fattbuoni"));
    ImpostaStileForm(*this);
    // The suppliers are read when the operator first opens their list.
    AnagraficheAlBisogno(*m_conn, *cbClienti2, *cbCodCli2, QStringLiteral("F"));

    TabStrip->setCurrentIndex(0);
    // Setting the current index alone loads nothing, because the strip is connected through its
    // click signal; the call shows the first panel. The handlers called next put the page options
    // in their starting state in the same direct way.
    TabStrip_Click();
    pagineIncassi().opCliente_Click(*this, 0);
    pagineIncassi().opTipoSel_Click(*this, 0);
    // These options do not exclude one another by themselves, so each is set, and the handler is
    // called because setChecked emits no click.
    for (int k = 0; k < 3; ++k) opPagati[k]->setChecked(k == 0);
    pagineIncassi().opPagati_Click(*this, 0);
    // Comes after ImpostaStileForm, so the highlight of the chosen option is laid over the colours
    // the form's style has given.
    colora(opMonopoli, 0);
}

// Marks the chosen option of a group of three with black on white and gives the others the
// program's colours. The checked state is not touched: callers set it separately. Starting from
// each button's own palette keeps its other colours as they were.
void frmIncassi::colora(const std::array<QRadioButton*, 3>& gruppo, int scelto) {
    for (int i = 0; i < 3; ++i) {
        QPalette pal = gruppo[i]->palette();
        pal.setColor(QPalette::Button, i == scelto ? QColor(Qt::white) : vbColor(gColButtons));
        pal.setColor(QPalette::ButtonText, i == scelto ? QColor(Qt::black) : vbColor(gColTextOnWindow));
        gruppo[i]->setPalette(pal);
    }
}

// Puts the tab strip along the top and gives all seven panels the same rectangle under it, hidden
// ones included, so a panel is already in place when it is shown. With a strip 30 pixels high, a
// window of 784 by 534 leaves them 784 by 504.
void frmIncassi::resizeEvent(QResizeEvent* event) {
    QWidget::resizeEvent(event);
    const int alto = TabStrip->sizeHint().height();
    TabStrip->setGeometry(0, 0, width(), alto);
    for (QFrame* p : {picClienti, picRiepilogo, PicFatDif, picBuoniReso, picChiusure, picScadenze, picFatBuo})
        p->setGeometry(0, alto, width(), height() - alto);
    // The first event has no valid old size and belongs to the opening of the window, not to a
    // resize. An event that leaves the size as it was is passed over too.
    if (event->oldSize().isValid() && event->oldSize() != event->size()) RidimensionamentoFinito();
}

// Loads the column widths of the lists again after each change of size, under the name used in
// Form_Load.
void frmIncassi::RidimensionamentoFinito() {
    // The cash book's long texts follow its width themselves.
    for (QTreeWidget* l : listeSalvate())
        if (l != LVScadenze) CaricaColonneListView(objectName(), *l);
}

// Opens a tab from code by its key, with the same effect as a click: sound, data and panel. An
// unknown key, or that of the sixth tab when the connection failed, leaves everything as it is.
void frmIncassi::selezionaScheda(const QString& chiave) {
    for (int i = 0; i < TabStrip->count(); ++i) {
        if (TabStrip->tabData(i).toString() == chiave) {
            TabStrip->setCurrentIndex(i);
            TabStrip_Click();
            return;
        }
    }
}

// Shows the panel of the current tab and loads its data, each time anew. It works from the tab's
// key, and an unknown key changes no panel. It is called by the click, by selezionaScheda and by
// Form_Load, and expects the current index to be set already.
void frmIncassi::TabStrip_Click() {
    Suona(cartellaProgramma() + QStringLiteral("/Key.wav"), true);
    // Read again before the branches, because the takings branch works out the start of its period
    // from gOraChiusura.
    rileggiOraChiusura();
    const QString chiave = TabStrip->tabData(TabStrip->currentIndex()).toString();
    const QList<QFrame*> tutti{picRiepilogo, picClienti, picChiusure, picScadenze, PicFatDif, picBuoniReso, picFatBuo};
    // Hides the other panels and puts the wanted one on top. They share one rectangle, so raise is
    // needed wherever two may be visible together. On the customers tab the second customer panel
    // is left as it is, and the raised one covers it.
    auto mostra = [&](QFrame* visibile) {
        for (QFrame* p : tutti)
            if (p != visibile && !(chiave == QLatin1String("clienti") && (p == picClienti || p == picRiepilogo)))
                p->hide();
        visibile->show();
        visibile->raise();
    };
    if (chiave == QLatin1String("clienti")) {
        if (gSNFConCliente) {
            mostra(picRiepilogo);
            pagineIncassi().AggiornaRiepilogoClienti(*this);
        } else {
            mostra(picClienti);
        }
    } else if (chiave == QLatin1String("fatdif")) {
        mostra(PicFatDif);
    } else if (chiave == QLatin1String("buonireso")) {
        mostra(picBuoniReso);
        // The date ends at the picker's minimum, which is displayed blank and stands for no date.
        // This comes before the grid is loaded, so the first list is not read with a date left
        // from an earlier visit.
        dpDataBuono->setDate(Clock::today());
        dpDataBuono->setDate(dpDataBuono->minimumDate());
        pagineIncassi().CaricaGrigliaBuoniReso(*this);
    } else if (chiave == QLatin1String("chiusure")) {
        // Without the flag, setting the start would run dpData_Change, which moves the end and
        // calculates, and setting the end would calculate again. With it raised, both dates are
        // set quietly and the one calculation follows below.
        m_inAggiornamento = true;
        dpData->setDateTime(inizioPeriodoIncassi(Clock::now(), gOraChiusura));
        // The end of the period is not part of it, so it is put a minute past the present and rows
        // written just now are still counted.
        dpADataCh->setDateTime(Clock::now().addSecs(60));
        m_inAggiornamento = false;
        AggiornaChiusure();
        mostra(picChiusure);
        opShow[0]->setChecked(true);
        // Called directly because checking the option emits no click: this is what makes the
        // summary by document type visible and colours its option.
        opShow_Click(0);
    } else if (chiave == QLatin1String("scadenze")) {
        mostra(picScadenze);
        dpAData->setDate(Clock::today());
        // The cash book opens on the last week: on the 17th it shows from the 10th to the 17th.
        // The dates are in place before the page handler is called with index 4, all kinds of
        // movement.
        dpDaData->setDate(Clock::today().addDays(-7));
        opTipo[4]->setChecked(true);
        pagineIncassi().opTipo_Click(*this, 4);
    } else if (chiave == QLatin1String("fattbuoni")) {
        mostra(picFatBuo);
        pagineIncassi().AggiornaBuoniPasto(*this);
    }
}

// The index of the checked option, in the order of the captions: 0 everything, 1 without monopoly
// goods, 2 those goods alone. It is -1 when none is checked.
int frmIncassi::opzioneMonopoli() const {
    for (int i = 0; i < 3; ++i)
        if (opMonopoli[i]->isChecked()) return i;
    return -1;
}

// Recomputes the period on the screen and refills the eight lists of the takings panel. The
// results are built in a separate object first, so an exception during the calculation leaves the
// lists with their former rows.
void frmIncassi::AggiornaChiusure() {
    if (!m_connessa || !m_conn->isOpen()) return;
    // The prefix bn:: is necessary: inside this class the plain name means the method itself,
    // which hides the calculating class.
    bn::AggiornaChiusure calcolo;
    calcolo.esegui(*m_conn, dpData->dateTime(), dpADataCh->dateTime(), opzioneMonopoli());
    riempiListaReport(LVSaldiIniziali, calcolo.LVSaldiIniziali);
    riempiListaReport(LVAli, calcolo.LVAli);
    riempiListaReport(LVCli, calcolo.LVCli);
    riempiListaReport(LVIncassi, calcolo.LVIncassi);
    riempiListaReport(LVSaldiFinali, calcolo.LVSaldiFinali);
    riempiListaReport(LVTotali, calcolo.LVTotali);
    riempiListaReport(LVTipiDoc, calcolo.LVTipiDoc);
    riempiListaReport(LVRep, calcolo.LVRep);
}

// A new start moves the end with it, to the close of the period that begins there, and the lists
// are calculated once. The flag keeps the change of the end from asking for a second calculation
// through dpADataCh_Change.
void frmIncassi::dpData_Change() {
    if (m_inAggiornamento) return;
    m_inAggiornamento = true;
    dpADataCh->setDateTime(finePeriodoIncassi(dpData->dateTime(), gOraChiusura));
    m_inAggiornamento = false;
    AggiornaChiusure();
}

// The end can be moved alone; the start stays where it was, so the operator can widen or shorten
// the period freely.
void frmIncassi::dpADataCh_Change() {
    if (m_inAggiornamento) return;
    AggiornaChiusure();
}

// Applies the monopoly filter: colours the choice, shows or hides the fourth column of the closing
// balance and recalculates. The column's room comes from the third one, so the line keeps its
// length. With widths 4695, 0 and 1650 for the third to fifth columns, option 1 makes them 3045,
// 1650 and 1650, and option 0 brings them back.
void frmIncassi::opMonopoli_Click(int Index) {
    opMonopoli[Index]->setChecked(true);
    colora(opMonopoli, Index);
    const int col4 = larghezza(LVSaldiFinali, 3);
    const int col5 = larghezza(LVSaldiFinali, 4);
    if (Index == 0) {
        // A hidden column reads 0, so a repeated click on the first option does not widen the
        // third column again.
        if (col4 > 50) {
            impostaLarghezza(LVSaldiFinali, 3, 0);
            impostaLarghezza(LVSaldiFinali, 2, larghezza(LVSaldiFinali, 2) + col5);
        }
    } else if (col4 == 0) {
        impostaLarghezza(LVSaldiFinali, 3, col5);
        impostaLarghezza(LVSaldiFinali, 2, larghezza(LVSaldiFinali, 2) - col5);
    }
    AggiornaChiusure();
}

// The argument is ignored: the checked button decides, so callers must check it first. When none
// is checked nothing changes.
void frmIncassi::opShow_Click(int) {
    // The order must match the captions of opShow in creaControlli, because the position alone
    // links an option to its summary.
    const std::array<QTreeWidget*, 4> liste{LVTipiDoc, LVAli, LVRep, LVCli};
    for (int i = 0; i < 4; ++i) {
        if (!opShow[i]->isChecked()) continue;
        for (int k = 0; k < 4; ++k)
            liste[k]->setVisible(k == i);
        // The same colours as in colora, which takes groups of three and so cannot serve these
        // four options.
        for (int k = 0; k < 4; ++k) {
            QPalette pal = opShow[k]->palette();
            pal.setColor(QPalette::Button, k == i ? QColor(Qt::white) : vbColor(gColButtons));
            pal.setColor(QPalette::ButtonText, k == i ? QColor(Qt::black) : vbColor(gColTextOnWindow));
            opShow[k]->setPalette(pal);
        }
        return;
    }
}

// The closing receives the period as the two pickers show it now, including changes made by hand,
// and works on the window's own connection, which it borrows for this call.
void frmIncassi::cmdChiusura_Click() {
    if (!m_connessa) return;
    ChiusuraCassa chiusura(*m_conn, this);
    chiusura.esegui(dpData->dateTime(), dpADataCh->dateTime());
}

void frmIncassi::cmdVerifica_Click() {
    if (!m_connessa) return;
    int righe = 0;
    // Refusals and errors are announced by the check itself, so the result is not examined here.
    // The lists are not refilled: they show the state before the check until the next calculation.
    VerificaIncassi(*m_conn).esegui(righe);
}

// Prints what the lists show, without reading the database for them again, so paper and screen
// agree. The opening and closing balances are not handed over. The two dates go along for the
// title.
void frmIncassi::cmdStampaListaIncassi_Click() {
    StampaListaIncassi::Liste liste;
    auto testi = [](QTreeWidget* l) {
        AggiornaChiusure::Righe righe;
        for (int i = 0; i < l->topLevelItemCount(); ++i) {
            QStringList r;
            // Hidden columns are copied too, so a column has the same position in the row as in
            // the list's definition, whatever is visible. In LVTotali, for example, the amount is
            // always at index 3.
            for (int c = 0; c < l->columnCount(); ++c)
                r << l->topLevelItem(i)->text(c);
            righe << r;
        }
        return righe;
    };
    liste.incassi = testi(LVIncassi);
    liste.totali = testi(LVTotali);
    liste.tipiDoc = testi(LVTipiDoc);
    liste.aliquote = testi(LVAli);
    liste.reparti = testi(LVRep);
    liste.clienti = testi(LVCli);
    // The object borrows the connection and the preview for the length of this call; both belong
    // to the window and outlive it.
    StampaListaIncassi stampa(m_conn.get(), Preview);
    stampa.stampa(liste, dpData->dateTime(), dpADataCh->dateTime());
}

} // namespace bn
