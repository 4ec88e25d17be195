#include "sales/frmVendita.h"

#include "sales/Bilancia.h"
#include "sales/CaricaDocumenti.h"
#include "sales/DopoSalvataggio.h"
#include "sales/ModiVendita.h"
#include "sales/TastiPagamento.h"

#include "sales/TavoloCorrente.h"
#include "sales/salva/SalvaVendita.h"
#include "sales/salva/ScontrinoDaRegistrare.h"

#include "core/CommonHelpers.h"
#include "core/FileLookup.h"
#include "core/FormStyle.h"
#include "core/ImportiDigitati.h"
#include "core/IniFile.h"
#include "core/ProgramState.h"
#include "core/Translation.h"
#include "core/services/Numeratore.h"
#include "core/services/RicercaAnagrafiche.h"
#include "core/services/ServiceSupport.h"
#include "core/services/ServiziFinestre.h"
#include "base/SystemMessageBox.h"
#include "base/VbFormat.h"
#include "db/DbAccess.h"
#include "register/RegisterCommands.h"
#include "widgets/stMultiButton.h"
#include "widgets/FieldExit.h"

#include <QApplication>
#include <QComboBox>
#include <QGroupBox>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QListView>
#include <QRadioButton>
#include <QTableWidget>
#include <QTreeWidget>
#include <QScrollBar>
#include <QSignalBlocker>
#include <QStyle>
#include <QStyleOptionFrame>
#include <QStyleFactory>

namespace bn {

namespace {

constexpr int32_t kPaginaMostrata = 14630976;

QString importo(Currency c) { return Format(c, gFormatoValuta); }

template <typename T> T* crea(QWidget* genitore, const QString& nome) {
    auto* w = new T(genitore);
    w->setObjectName(nome);
    return w;
}

stMultiButton* tasto(QWidget* genitore, const QString& nome, const QString& didascalia = QString()) {
    auto* b = crea<stMultiButton>(genitore, nome);
    b->setCaption(didascalia);
    return b;
}

QString indicato(const char* nome, int i) { return QString::fromLatin1(nome) + QLatin1Char('_') + QString::number(i); }

// A list of the sale's rows. Qt lays a list out again after rows are added
// and then repaints every row it shows; rows added at the end change none of
// the rows above them, so only what lies below the last of those repaints
// (the scroll that follows moves the rest as it is).
class ListaRighe : public QTreeWidget {
public:
    using QTreeWidget::QTreeWidget;

    void aggiungiInFondo(const QList<QTreeWidgetItem*>& nuove) {
        // What waited for a layout is laid out, and repainted, as usual.
        executeDelayedItemsLayout();
        m_primaNuova = topLevelItemCount();
        addTopLevelItems(nuove);
    }

    void doItemsLayout() override {
        const int prima = std::exchange(m_primaNuova, -1);
        QWidget* v = viewport();
        if (prima <= 0 || prima >= topLevelItemCount() || v->testAttribute(Qt::WA_UpdatesDisabled)) {
            QTreeWidget::doItemsLayout();
            return;
        }
        v->setAttribute(Qt::WA_UpdatesDisabled, true);
        QTreeWidget::doItemsLayout();
        v->setAttribute(Qt::WA_UpdatesDisabled, false);
        const QRect ultima = visualItemRect(topLevelItem(prima - 1));
        v->update(QRect(0, ultima.bottom() + 1, v->width(), v->height()));
    }

private:
    int m_primaNuova = -1;
};

QTreeWidget* lista(QWidget* genitore, const QString& nome, int colonne) {
    auto* l = crea<ListaRighe>(genitore, nome);
    l->setColumnCount(colonne);
    l->setRootIsDecorated(false);
    l->setUniformRowHeights(true);
    l->setSelectionMode(QAbstractItemView::SingleSelection);
    l->setFocusPolicy(Qt::NoFocus);
    l->header()->setStretchLastSection(false);
    static QStyle* semplice = QStyleFactory::create(QStringLiteral("Windows"));
    if (semplice) {
        l->verticalScrollBar()->setStyle(semplice);
        l->horizontalScrollBar()->setStyle(semplice);
    }
    return l;
}

// Brings a list's rows in line with the sale's. Only the rows that differ
// from `mostrate` (what the list shows) are formatted; a new row goes in
// with its texts, so the view sees one insertion and no per-cell change.
// Items keep their place so the scroll position and a selection survive a
// new row.
void riempi(QTreeWidget* l, const std::vector<RigaVendita>& righe, const std::vector<RigaVendita>& mostrate,
            QStringList (*celle)(const RigaVendita&)) {
    const int n = static_cast<int>(righe.size());
    while (l->topLevelItemCount() > n) delete l->takeTopLevelItem(l->topLevelItemCount() - 1);
    QList<QTreeWidgetItem*> nuove;
    for (int i = 0; i < n; ++i) {
        const auto k = static_cast<size_t>(i);
        QTreeWidgetItem* it = l->topLevelItem(i);
        if (!it) {
            nuove.append(new QTreeWidgetItem(celle(righe[k])));
            continue;
        }
        if (k < mostrate.size() && mostrate[k] == righe[k]) continue;
        const QStringList testi = celle(righe[k]);
        for (int c = 0; c < testi.size(); ++c)
            if (it->text(c) != testi[c]) it->setText(c, testi[c]);
    }
    if (!nuove.isEmpty()) static_cast<ListaRighe*>(l)->aggiungiInFondo(nuove);
    if (n > 0) l->scrollToItem(l->topLevelItem(n - 1));
}

// The main window's width / height, 4:3 when there is none.
double rapportoFinestraPrincipale() {
    for (QWidget* w : QApplication::topLevelWidgets())
        if (w->objectName() == QLatin1String("frmMain") && w->height() > 0)
            return static_cast<double>(w->width()) / w->height();
    return 4.0 / 3.0;
}

} // namespace

frmVendita::frmVendita(QWidget* parent) : QWidget(parent) {
    setObjectName(QStringLiteral("frmVendita"));
    setWindowTitle(Traduci(QStringLiteral("gestione vendite")));
    // Weighed keys read the shop's scale (the port named in PORTBILANCIA.TXT).
    letturaPeso = [](QString* errore) -> std::optional<double> {
        const std::optional<double> peso = LeggiPesoBilancia(errore);
        if (!peso && errore) *errore = Traduci(*errore);
        return peso;
    };
    m_vendita = std::make_unique<Vendita>(m_conn);
    m_vendita->setAzioni(this);
    creaControlli();
    collega();
    Form_Load();
}

frmVendita::~frmVendita() {
    // A table's bill on the screen was not paid: it goes back with the window.
    lasciaTavolo(m_conn, *m_vendita);
    m_vendita.reset();
}

// ---------------------------------------------------------------- controls

void frmVendita::creaControlli() {
    // The customer strip.
    cbCliente = crea<QComboBox>(this, QStringLiteral("cbCliente"));
    cbCliente->setEditable(true);
    cbCliente->setInsertPolicy(QComboBox::NoInsert);
    cbCliente->setCompleter(nullptr); // the customer search completes the name itself
    cbCodCli = crea<QComboBox>(this, QStringLiteral("cbCodCli"));
    cbCodCli->hide();
    // The lists hold every customer and their places are fixed: measuring
    // thousands of names for a size nobody uses would slow the opening.
    // Their drop-down lines are all alike, so one line is measured, not all.
    for (QComboBox* cb : {cbCliente, cbCodCli}) {
        cb->setSizeAdjustPolicy(QComboBox::AdjustToMinimumContentsLengthWithIcon);
        cb->setMinimumContentsLength(10);
        if (auto* elenco = qobject_cast<QListView*>(cb->view())) elenco->setUniformItemSizes(true);
    }
    cmdCercaCli = tasto(this, QStringLiteral("cmdCercaCli"), QStringLiteral("?"));
    cmdNuovoCliente = tasto(this, QStringLiteral("cmdNuovoCliente"));
    cmdUsaPunti = tasto(this, QStringLiteral("cmdUsaPunti"));
    cmdVediPacchetti = tasto(this, QStringLiteral("cmdVediPacchetti"));
    cmdCaricaOrdine = tasto(this, QStringLiteral("cmdCaricaOrdine"));
    lbPuntiCli = crea<QLabel>(this, QStringLiteral("lbPuntiCli"));

    // The row editor.
    txCodice = crea<QLineEdit>(this, QStringLiteral("txCodice"));
    txDescrizione = crea<QLineEdit>(this, QStringLiteral("txDescrizione"));
    txDesBreve = crea<QLineEdit>(this, QStringLiteral("txDesBreve"));
    txQuantità = crea<QLineEdit>(this, QStringLiteral("txQuantità"));
    txPrezzo = crea<QLineEdit>(this, QStringLiteral("txPrezzo"));
    txSconto = crea<QLineEdit>(this, QStringLiteral("txSconto"));
    for (int i = 0; i < 2; ++i) cbSpec[i] = crea<QComboBox>(this, indicato("cbSpec", i));
    cbIVA = crea<QComboBox>(this, QStringLiteral("cbIVA"));
    lbPreLis = crea<QLabel>(this, QStringLiteral("lbPreLis"));
    lbTotRiga = crea<QLabel>(this, QStringLiteral("lbTotRiga"));
    lbCodPromo = crea<QLabel>(this, QStringLiteral("lbCodPromo"));
    lbPuntiRiga = crea<QLabel>(this, QStringLiteral("lbPuntiRiga"));
    lbServizio = crea<QLabel>(this, QStringLiteral("lbServizio"));
    for (QLabel* l : {lbPreLis, lbTotRiga, lbCodPromo, lbPuntiRiga, lbServizio}) {
        l->setFrameShape(QFrame::Panel);
        l->setFrameShadow(QFrame::Sunken);
        l->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    }
    for (int i = 0; i < 8; ++i) opRep[i] = crea<QRadioButton>(this, indicato("opRep", i));
    // The row editor's boxes say what they hold while empty; the short
    // boxes take short captions.
    const std::pair<QLineEdit*, const char*> didascalie[] = {
        {txCodice, "codice"}, {txDescrizione, "descrizione"}, {txDesBreve, "descr. breve"},
        {txQuantità, "q.tà"},   {txPrezzo, "prezzo"},         {txSconto, "sc.%"}};
    for (const auto& [box, testo] : didascalie) {
        box->setPlaceholderText(Traduci(QString::fromUtf8(testo)));
        box->setToolTip(box->placeholderText());
    }
    const QString varianti[] = {gNomeSpec1, gNomeSpec2};
    for (int i = 0; i < 2; ++i)
        if (!varianti[i].trimmed().isEmpty()) cbSpec[i]->setPlaceholderText(Traduci(varianti[i]));
    cbIVA->setPlaceholderText(Traduci(QStringLiteral("IVA")));

    LV = lista(this, QStringLiteral("LV"), 12);

    for (int i = 0; i < 8; ++i) cmdPag[i] = tasto(this, indicato("cmdPag", i));
    for (int i = 0; i < 24; ++i) {
        cmdTasto[i] = tasto(this, indicato("cmdTasto", i));
        cmdTasto[i]->setPictureResize(true);
    }

    // The panel of keys, totals and receipt list.
    picReg = crea<QWidget>(this, QStringLiteral("picReg"));
    auto totale = [this](const char* nome) {
        auto* l = crea<QLabel>(picReg, QString::fromLatin1(nome));
        l->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
        l->setFrameShape(QFrame::Panel);
        l->setFrameShadow(QFrame::Sunken);
        l->setAutoFillBackground(true);
        return l;
    };
    lbTotale = totale("lbTotale");
    lbDaPagare = totale("lbDaPagare");
    lbPagato = totale("lbPagato");
    lbResto = totale("lbResto");
    lbSconto = totale("lbSconto");
    lbPuntiVen = totale("lbPuntiVen");
    lbNumSco = totale("lbNumSco");
    lbNumFatt = totale("lbNumFatt");
    for (QLabel* l : {lbTotale, lbDaPagare}) {
        QFont f = l->font();
        f.setBold(true);
        l->setFont(f);
    }
    // Each total's caption, in the corner of its box.
    for (QLabel* l : {lbTotale, lbDaPagare, lbSconto, lbPagato, lbResto, lbPuntiVen, lbNumSco, lbNumFatt}) {
        auto* d = crea<QLabel>(l, QStringLiteral("et") + l->objectName().mid(2));
        d->setAlignment(Qt::AlignLeft | Qt::AlignTop);
        d->setAttribute(Qt::WA_TransparentForMouseEvents);
        m_didascalieTotali.push_back(d);
    }
    lbGuida = crea<QLabel>(picReg, QStringLiteral("lbGuida"));
    lbGuida->setWordWrap(true);
    lvSco = lista(picReg, QStringLiteral("lvSco"), 13);
    txInput = crea<QLineEdit>(picReg, QStringLiteral("txInput"));
    txInput->setAlignment(Qt::AlignRight);
    static const char* const kTastiNum[16] = {"0", "1", "2", "3", "4", "5", "6", "7",
                                             "8", "9", ",", "C", "<", "00", "\u20ac", "X"};
    for (int i = 0; i < 16; ++i) cmdKeyNum[i] = tasto(picReg, indicato("cmdKeyNum", i), QString::fromUtf8(kTastiNum[i]));
    cmdEnter = tasto(picReg, QStringLiteral("cmdEnter"), QStringLiteral("ENTER"));
    stSubt = tasto(picReg, QStringLiteral("stSubt"));
    cmdDes = tasto(picReg, QStringLiteral("cmdDes"));
    cmdOmaggio = tasto(picReg, QStringLiteral("cmdOmaggio"));
    cmdAzzera = tasto(picReg, QStringLiteral("cmdAzzera"));
    for (int i = 0; i < 8; ++i) stRep[i] = tasto(picReg, indicato("stRep", i));
    for (int i = 0; i < 7; ++i) stTot[i] = tasto(picReg, indicato("stTot", i));
    cmdFattura = tasto(picReg, QStringLiteral("cmdFattura"));
    cmdReso = tasto(picReg, QStringLiteral("cmdReso"));
    cmdVNF = tasto(picReg, QStringLiteral("cmdVNF"));
    cmdStorno = tasto(picReg, QStringLiteral("cmdStorno"));
    cmdComanda = tasto(picReg, QStringLiteral("cmdComanda"));
    cmdPacchetti = tasto(picReg, QStringLiteral("cmdPacchetti"));
    cmdMerceResa = tasto(picReg, QStringLiteral("cmdMerceResa"));
    cmdEmettiBuono = tasto(picReg, QStringLiteral("cmdEmettiBuono"));
    cmdNotaCred = tasto(picReg, QStringLiteral("cmdNotaCred"));
    cmdSospendi = tasto(picReg, QStringLiteral("cmdSospendi"));
    cmdCaricaSospese = tasto(picReg, QStringLiteral("cmdCaricaSospese"));
    cmdTavoli = tasto(picReg, QStringLiteral("cmdTavoli"));
    cmdReprint = tasto(picReg, QStringLiteral("cmdReprint"));
    cmdVisuVen = tasto(picReg, QStringLiteral("cmdVisuVen"));
    cmdPLister = tasto(picReg, QStringLiteral("cmdPLister"));

    // The packages frame and the meal-voucher frame, over the keys.
    frPacchetti = crea<QGroupBox>(picReg, QStringLiteral("frPacchetti"));
    for (int i = 0; i < 2; ++i) opPacchetti[i] = crea<QRadioButton>(frPacchetti, indicato("opPacchetti", i));
    iGridPacchetti = crea<QTableWidget>(frPacchetti, QStringLiteral("iGridPacchetti"));
    cmdScarica = tasto(frPacchetti, QStringLiteral("cmdScarica"));
    cmdPacchettiAnnulla = tasto(frPacchetti, QStringLiteral("cmdPacchettiAnnulla"));
    frPacchetti->hide();
    frTipoBuono = crea<QGroupBox>(picReg, QStringLiteral("frTipoBuono"));
    for (int i = 0; i < 22; ++i) {
        cmdBuonoPasto[i] = tasto(frTipoBuono, indicato("cmdBuonoPasto", i));
        cmdBuonoPasto[i]->hide();
    }
    cmdAnnulla = tasto(frTipoBuono, QStringLiteral("cmdAnnulla"));
    frTipoBuono->hide();

    // Every key press passes here first (the window's key preview), and
    // the code box's lookup runs when it is left.
    installEventFilter(this);
    for (QWidget* w : findChildren<QWidget*>()) w->installEventFilter(this);
    onFieldExit(txCodice, [this] { txCodice_LostFocus(); });
}

void frmVendita::impostaDidascalie() {
    auto t = [](const char* testo) { return Traduci(QString::fromUtf8(testo)); };
    cmdFattura->setCaption(t("FATT"));
    cmdReso->setCaption(t("RESO"));
    cmdVNF->setCaption(t("S.N.F."));
    cmdStorno->setCaption(t("STORNO"));
    cmdComanda->setCaption(LeggiIni(QStringLiteral("SCONTRINOREGALO"), QStringLiteral("0"), QStringLiteral("CONFIG")) ==
                                   QLatin1String("1")
                               ? t("REG.")
                               : t("COM."));
    cmdPacchetti->setCaption(t("PAC"));
    cmdMerceResa->setCaption(t("merce resa"));
    cmdSospendi->setCaption(t("sospendi vendita"));
    cmdCaricaSospese->setCaption(t("cerca vend. sospese"));
    cmdCaricaOrdine->setCaption(t("carica ordine"));
    cmdTavoli->setCaption(t("TAVOLI"));
    cmdReprint->setCaption(t("R.U.S."));
    cmdVisuVen->setCaption(t("visual./annulla vendite"));
    cmdPLister->setCaption(t("AL"));
    cmdNuovoCliente->setCaption(t("nuovo"));
    cmdUsaPunti->setCaption(t("utilizzo punti"));
    cmdVediPacchetti->setCaption(t("pacchetti"));
    frPacchetti->setTitle(t("pacchetti del cliente"));
    opPacchetti[0]->setText(t("utilizzabili"));
    opPacchetti[1]->setText(t("movimenti storici"));
    cmdScarica->setCaption(t("utilizza selezionati"));
    cmdPacchettiAnnulla->setCaption(t("esci"));
    cmdAnnulla->setCaption(t("ANNULLA E TORNA"));
    cmdEmettiBuono->setCaption(gModoRT ? t("scontrino di reso") : t("EMISSIONE BUONO RESO"));
    cmdNotaCred->setCaption(t("NOTA DI CREDITO"));
    stSubt->setCaption(t("SUBTOTALE"));
    cmdDes->setCaption(t("DESCR."));
    cmdOmaggio->setCaption(t("OMAGGIO"));
    cmdAzzera->setCaption(t("ANNULLA VENDITA"));
    stTot[6]->setCaption(t("BUONI PASTO"));
    lbPuntiCli->setToolTip(t("punti cliente"));
    const char* const didascalie[] = {"totale", "da pagare", "sconto", "pagato", "resto", "punti di questa vendita",
                                      "scontrino n.", "fattura n."};
    for (size_t i = 0; i < m_didascalieTotali.size(); ++i) m_didascalieTotali[i]->setText(t(didascalie[i]));
    LV->setHeaderLabels({t("codice"), t("descrizione"), gNomeSpec1, gNomeSpec2, t("q.tà"), t("prezzo"), t("sc.%"),
                         t("totale"), t("reparto"), QString(), QString(), t("IVA")});
    lvSco->setHeaderLabels({QString(), QString(), t("q.tà"), t("descrizione"), QString(), QString(), t("totale")});
    // What the cashier reads of each list; the other cells are kept for the
    // save and the receipt.
    for (int c : {9, 10, 11}) LV->setColumnHidden(c, true);
    if (gNomeSpec1.isEmpty()) LV->setColumnHidden(2, true);
    if (gNomeSpec2.isEmpty()) LV->setColumnHidden(3, true);
    for (int c = 0; c < 13; ++c) lvSco->setColumnHidden(c, c != 2 && c != 3 && c != 6);
}

void frmVendita::collega() {
    connect(txInput, &QLineEdit::returnPressed, this, &frmVendita::cmdEnter_Click);
    connect(txCodice, &QLineEdit::returnPressed, this, &frmVendita::confermaRiga);
    connect(cmdEnter, &stMultiButton::Click, this, &frmVendita::cmdEnter_Click);
    for (int i = 0; i < 16; ++i) connect(cmdKeyNum[i], &stMultiButton::Click, this, [this, i] { cmdKeyNum_Click(i); });
    for (int i = 0; i < 8; ++i) {
        connect(cmdPag[i], &stMultiButton::Click, this, [this, i] { cmdPag_Click(i); });
        connect(stRep[i], &stMultiButton::Click, this, [this, i] { stRep_Click(i); });
        connect(opRep[i], &QRadioButton::toggled, this, [this, i](bool on) {
            if (on) m_vendita->editor.reparto = i;
        });
    }
    connect(txQuantità, &QLineEdit::textEdited, this, [this] { m_quantitaDigitata = true; });
    // A size or colour picked stays picked when the screen shows the editor again.
    for (int i = 0; i < 2; ++i)
        connect(cbSpec[i], &QComboBox::activated, this, [this, i](int k) {
            (i == 0 ? m_vendita->editor.voceSpec1 : m_vendita->editor.voceSpec2) = cbSpec[i]->itemText(k);
        });
    for (int i = 0; i < 24; ++i) connect(cmdTasto[i], &stMultiButton::Click, this, [this, i] { tastoRapido_Click(i); });
    for (int i = 0; i < 7; ++i) connect(stTot[i], &stMultiButton::Click, this, [this, i] { stTot_Click(i); });
    for (int i = 0; i < 22; ++i)
        connect(cmdBuonoPasto[i], &stMultiButton::Click, this, [this, i] { cmdBuonoPasto_Click(i); });
    connect(cmdAnnulla, &stMultiButton::Click, this, &frmVendita::cmdAnnulla_Click);
    const std::pair<stMultiButton*, void (frmVendita::*)()> tasti[] = {
        {stSubt, &frmVendita::stSubt_Click},
        {cmdDes, &frmVendita::cmdDes_Click},
        {cmdOmaggio, &frmVendita::cmdOmaggio_Click},
        {cmdAzzera, &frmVendita::cmdAzzera_Click},
        {cmdStorno, &frmVendita::cmdStorno_Click},
        {cmdMerceResa, &frmVendita::cmdMerceResa_Click},
        {cmdFattura, &frmVendita::cmdFattura_Click},
        {cmdReso, &frmVendita::cmdReso_Click},
        {cmdVNF, &frmVendita::cmdVNF_Click},
        {cmdComanda, &frmVendita::cmdComanda_Click},
        {cmdPacchetti, &frmVendita::cmdPacchetti_Click},
        {cmdEmettiBuono, &frmVendita::cmdEmettiBuono_Click},
        {cmdNotaCred, &frmVendita::cmdNotaCred_Click},
        {cmdSospendi, &frmVendita::cmdSospendi_Click},
        {cmdCaricaSospese, &frmVendita::cmdCaricaSospese_Click},
        {cmdCaricaOrdine, &frmVendita::cmdCaricaOrdine_Click},
        {cmdTavoli, &frmVendita::cmdTavoli_Click},
        {cmdReprint, &frmVendita::cmdReprint_Click},
        {cmdVisuVen, &frmVendita::cmdVisuVen_Click},
        {cmdPLister, &frmVendita::cmdPLister_Click},
        {cmdCercaCli, &frmVendita::cmdCercaCli_Click},
        {cmdNuovoCliente, &frmVendita::cmdNuovoCliente_Click},
        {cmdUsaPunti, &frmVendita::cmdUsaPunti_Click},
        {cmdVediPacchetti, &frmVendita::cmdVediPacchetti_Click},
    };
    for (const auto& [b, gestore] : tasti) connect(b, &stMultiButton::Click, this, gestore);
    // The customer box completes what the cashier types as every customer
    // box does: the name is suggested, and chosen by Return, by leaving the
    // box or from the list; the keys typed stay in the box.
    collegaAnagrafiche(
        *cbCliente, *cbCodCli, [this] { CercaClienteCombo(m_conn, *cbCliente, *cbCodCli); },
        [this] { cbCliente_Click(); });
    connect(cbCliente, &QComboBox::editTextChanged, this, [this] { cbCliente_Change(); });
    collegaPacchetti();
}

// ---------------------------------------------------------------- loading

void frmVendita::Form_Load() {
    impostaDidascalie();
    const bool aperta = db::ApriConnessione(m_conn, gConnectionString);
    if (aperta) {
        // The customers are read when the cashier first opens their list.
        AnagraficheAlBisogno(m_conn, *cbCliente, *cbCodCli, QStringLiteral("C"));
        AvvisaScontrinoDaRegistrare(m_conn);
        if (dialoghiVendita().annulliDaCompletare) dialoghiVendita().annulliDaCompletare(m_conn);
        caricaBuoniPasto();
        caricaTotali();
        m_vendita->caricaReparti();
        m_vendita->caricaOfferte();
        caricaIva();
        m_tasti = caricaTastiRapidi(m_conn);
        // A till not yet given its register number has no receipt counter:
        // the label stays empty rather than the screen failing to open.
        if (gRicevutaFiscale || gNumeroRDC >= 1)
            lbNumSco->setText(CStr(static_cast<int64_t>(Numeratore(
                m_conn, gRicevutaFiscale ? tiponumeratore::RicevuteFiscali : tiponumeratore::Scontrini, false))));
        else
            lbNumSco->clear();
        lbNumFatt->setText(CStr(static_cast<int64_t>(Numeratore(m_conn, tiponumeratore::Fatture, false))));
    } else {
        mNessunTipoBuono = true;
        for (int i = 0; i < 6; ++i) {
            stTot[i]->setCaption(Traduci(QStringLiteral("libero")));
            stTot[i]->setEnabled(false);
        }
    }
    caricaReparti();
    frmKeys.CurTable = -1;
    cmdTavoli->setVisible(gRistorazione);
    cmdReprint->setVisible(LeggiIni(QStringLiteral("RISTAMPASCONTRINO"), QStringLiteral("0"),
                                    QStringLiteral("CONFIG")) == QLatin1String("1"));
    cmdPLister->setVisible(TipoTerminale() == QLatin1String("ANDROID"));
    for (int i = 0; i < 8; ++i) {
        const QString didascalia = m_tasti.pagine[static_cast<size_t>(i)];
        cmdPag[i]->setCaption(didascalia.isEmpty() ? QString::number(i + 1) : didascalia);
        cmdPag[i]->setPictureResize(true);
        cmdPag[i]->setInsidePicture(immagineTasto(m_tasti.immaginiPagine[static_cast<size_t>(i)]));
    }
    m_mappa = leggiMappaTasti(fileMappaTasti());

    ImpostaStileForm(*this);
    impostaLayout(layoutPerRapporto(rapportoFinestraPrincipale()));
    m_vendita->Totalizza(false);
    aggiorna();
    cmdPag_Click(0);
}

void frmVendita::caricaBuoniPasto() {
    mTipiBuonoPasto = {};
    mNessunTipoBuono = true;
    db::Recordset rs;
    if (!db::ApriRecordset(rs,
                           QStringLiteral("SELECT BP_CODICE, BP_DESCRIZIONE, BP_IMPORTO FROM BUONIPASTO "
                                          "ORDER BY BP_ORDINE, BP_DESCRIZIONE LIMIT 22"),
                           m_conn, db::cursortype::ForwardOnly, db::locktype::ReadOnly))
        return;
    int i = 0;
    for (; !rs.eof() && i < 22; rs.moveNext()) {
        ++i;
        TipoBuonoPasto& t = mTipiBuonoPasto[static_cast<size_t>(i)];
        t.Codice = static_cast<int32_t>(rs.integer("BP_CODICE"));
        t.Descrizione = rs.text("BP_DESCRIZIONE");
        t.Importo = rs.currency("BP_IMPORTO");
        cmdBuonoPasto[static_cast<size_t>(i - 1)]->setCaption(t.Descrizione);
        cmdBuonoPasto[static_cast<size_t>(i - 1)]->setVisible(true);
    }
    mNessunTipoBuono = i == 0;
}

void frmVendita::caricaTotali() {
    std::array<QString, 6> nomi;
    std::array<bool, 6> presenti{};
    db::Recordset rs;
    if (db::ApriRecordset(rs,
                          QStringLiteral("SELECT TOT_ID, TOT_DESCRIZIONE FROM RDC_TOTALI WHERE TOT_ID>=0 AND "
                                         "TOT_ID<6 ORDER BY TOT_ID"),
                          m_conn, db::cursortype::ForwardOnly, db::locktype::ReadOnly))
        for (; !rs.eof(); rs.moveNext()) {
            const auto i = static_cast<size_t>(rs.integer("TOT_ID"));
            nomi[i] = rs.text("TOT_DESCRIZIONE");
            presenti[i] = true;
        }
    for (size_t i = 0; i < 6; ++i) {
        stTot[i]->setCaption(presenti[i] ? nomi[i] : Traduci(QStringLiteral("libero")));
        stTot[i]->setEnabled(presenti[i]);
    }
}

void frmVendita::caricaReparti() {
    const auto& reparti = m_vendita->reparti();
    for (size_t i = 0; i < 8; ++i) {
        const RepartoVendita& r = reparti[i];
        const QString nome = r.libero ? QStringLiteral("(libero)") : r.nome;
        stRep[i]->setCaption(nome);
        stRep[i]->setProperty("Tag", r.codIva);
        stRep[i]->setEnabled(!r.libero);
        opRep[i]->setText(r.libero ? QString() : r.nome);
        opRep[i]->setProperty("Tag", r.repartoRdc);
        opRep[i]->setEnabled(!r.libero);
    }
}

void frmVendita::caricaIva() {
    cbIVA->clear();
    cbIVA->addItem(QString(), 0);
    db::Recordset rs;
    if (!db::ApriRecordset(rs, QStringLiteral("SELECT IV_CODICE, IV_DESCRIZIONE FROM IVA ORDER BY IV_CODICE"), m_conn,
                           db::cursortype::ForwardOnly, db::locktype::ReadOnly))
        return;
    for (; !rs.eof(); rs.moveNext())
        cbIVA->addItem(rs.text("IV_DESCRIZIONE"), static_cast<int>(rs.integer("IV_CODICE")));
}

// ---------------------------------------------------------------- layouts

frmVendita::Layout frmVendita::layoutPerRapporto(double r) {
    // Half-way between 4:3 (1.33) and 16:9 (1.78).
    return r > 1.55 ? Layout::Largo : Layout::Normale;
}

void frmVendita::posiziona(QWidget* w, int x, int y, int larghezza, int altezza) {
    m_posizioni.insert(w, QRect(x, y, larghezza, altezza));
}

// Design positions in the 800 x 544 area under the main window's toolbar
// (4:3), or 1040 x 544 (wide: the fast keys get a column of their own and
// the row list the whole height).
void frmVendita::disponi() {
    m_posizioni.clear();
    const bool largo = m_layout == Layout::Largo;
    m_disegno = QSize(largo ? 1040 : 800, 544);

    // Left: customer strip, row editor, rows.
    // The customer box is as wide as its hint, "Selezionare cliente o
    // digitare parte iniziale"; the points and packages keys go under it.
    posiziona(cbCliente, 2, 2, 306, 26);
    posiziona(cmdCercaCli, 310, 2, 34, 26);
    posiziona(cmdNuovoCliente, 346, 2, 52, 26);
    posiziona(cmdCaricaOrdine, 2, 30, 100, 24);
    posiziona(cmdUsaPunti, 104, 30, 60, 24);
    posiziona(cmdVediPacchetti, 166, 30, 60, 24);
    posiziona(lbPuntiCli, 228, 30, 170, 24);
    posiziona(txCodice, 2, 58, 100, 22);
    posiziona(txDescrizione, 104, 58, 196, 22);
    posiziona(txDesBreve, 302, 58, 96, 22);
    posiziona(txQuantità, 2, 82, 50, 22);
    posiziona(txPrezzo, 54, 82, 66, 22);
    posiziona(txSconto, 122, 82, 40, 22);
    posiziona(lbTotRiga, 164, 82, 66, 22);
    posiziona(lbPreLis, 232, 82, 60, 22);
    posiziona(lbCodPromo, 294, 82, 34, 22);
    posiziona(lbPuntiRiga, 330, 82, 34, 22);
    posiziona(lbServizio, 366, 82, 32, 22);
    posiziona(cbSpec[0], 2, 106, 130, 22);
    posiziona(cbSpec[1], 134, 106, 130, 22);
    posiziona(cbIVA, 266, 106, 132, 22);
    // Two rows of four: department names are words, not initials.
    for (int i = 0; i < 8; ++i) posiziona(opRep[i], 2 + (i % 4) * 99, 130 + (i / 4) * 18, 98, 18);
    posiziona(LV, 2, 168, 396, largo ? 374 : 162);

    // Fast keys: below the rows (4:3: 3 x 5 on a page), or in a column
    // between the rows and the panel (wide: 8 x 3).
    if (largo) {
        for (int i = 0; i < 8; ++i) posiziona(cmdPag[i], 402 + (i % 4) * 59, 2 + (i / 4) * 31, 58, 30);
        m_tastiPerPagina = 24;
        for (int i = 0; i < 24; ++i) posiziona(cmdTasto[i], 402 + (i % 3) * 79, 66 + (i / 3) * 59, 78, 58);
    } else {
        for (int i = 0; i < 8; ++i) posiziona(cmdPag[i], 2 + i * 49, 334, 48, 28);
        m_tastiPerPagina = 15;
        for (int i = 0; i < 15; ++i) posiziona(cmdTasto[i], 2 + (i % 5) * 79, 364 + (i / 5) * 60, 78, 58);
    }
    for (int i = 0; i < 24; ++i) cmdTasto[i]->setVisible(false);

    // The panel: totals, receipt list, keypad, payment, department and mode keys.
    posiziona(picReg, largo ? 640 : 400, 0, 400, 544);
    posiziona(lbTotale, 4, 2, 194, 40);
    posiziona(lbDaPagare, 202, 2, 194, 40);
    posiziona(lbSconto, 4, 46, 128, 24);
    posiziona(lbPagato, 136, 46, 128, 24);
    posiziona(lbResto, 268, 46, 128, 24);
    posiziona(lbPuntiVen, 4, 74, 128, 24);
    posiziona(lbNumSco, 136, 74, 128, 24);
    posiziona(lbNumFatt, 268, 74, 128, 24);
    posiziona(lbGuida, 4, 100, 392, 18);
    posiziona(lvSco, 4, 120, 392, 116);
    posiziona(txInput, 4, 240, 172, 28);
    // 7 8 9 C / 4 5 6 < / 1 2 3 X / 0 00 , €
    static const int kGriglia[4][4] = {{7, 8, 9, 11}, {4, 5, 6, 12}, {1, 2, 3, 15}, {0, 13, 10, 14}};
    for (int r = 0; r < 4; ++r)
        for (int c = 0; c < 4; ++c) posiziona(cmdKeyNum[kGriglia[r][c]], 4 + c * 43, 272 + r * 40, 42, 38);
    posiziona(cmdEnter, 4, 434, 172, 40);
    posiziona(stSubt, 4, 478, 85, 30);
    posiziona(cmdDes, 91, 478, 85, 30);
    posiziona(cmdOmaggio, 4, 510, 85, 30);
    posiziona(cmdAzzera, 91, 510, 85, 30);
    std::vector<QWidget*> colonna;
    for (auto* b : stRep) colonna.push_back(b);
    for (auto* b : stTot) colonna.push_back(b);
    for (QWidget* b : {cmdFattura, cmdReso, cmdVNF, cmdStorno, cmdComanda, cmdPacchetti, cmdMerceResa, cmdEmettiBuono,
                       cmdNotaCred, cmdSospendi, cmdCaricaSospese, cmdVisuVen, cmdTavoli, cmdReprint, cmdPLister})
        colonna.push_back(b);
    for (size_t i = 0; i < colonna.size(); ++i)
        posiziona(colonna[i], 180 + static_cast<int>(i % 3) * 72, 240 + static_cast<int>(i / 3) * 30, 71, 29);
    posiziona(frPacchetti, 4, 240, 392, 302);
    posiziona(opPacchetti[0], 8, 18, 150, 20);
    posiziona(opPacchetti[1], 160, 18, 150, 20);
    posiziona(iGridPacchetti, 8, 40, 376, 218);
    posiziona(cmdScarica, 8, 262, 184, 34);
    posiziona(cmdPacchettiAnnulla, 200, 262, 184, 34);
    posiziona(frTipoBuono, 4, 240, 392, 302);
    for (int i = 0; i < 22; ++i) posiziona(cmdBuonoPasto[i], 8 + (i % 4) * 95, 18 + (i / 4) * 40, 92, 38);
    posiziona(cmdAnnulla, 8, 262, 376, 34);
}

void frmVendita::impostaLayout(Layout layout) {
    m_layout = layout;
    disponi();
    applicaScala();
    mostraTasti();
}

namespace {

// Shrinks a key's font, from the window's, until its caption fits inside
// it, wrapped at blanks as the key draws it: a caption meant for a wider
// key shrinks instead of spilling over the next one.
void adattaDidascalia(stMultiButton* b, const QFont& base) {
    QFont f = base;
    const int larghezza = b->width() - 8;
    const int altezza = b->height() - 4;
    // Beside a picture the key keeps one line for its caption.
    const bool conImmagine = !b->InsidePicture().isNull();
    for (int px = base.pixelSize(); px > 7; --px) {
        f.setPixelSize(px);
        const QFontMetrics m(f);
        if (conImmagine) {
            if (m.horizontalAdvance(b->Caption()) <= larghezza) break;
            continue;
        }
        const QRect r = m.boundingRect(QRect(0, 0, std::max(1, larghezza), 1 << 20),
                                       Qt::AlignCenter | Qt::TextWordWrap, b->Caption());
        if (r.width() <= larghezza && r.height() <= altezza) break;
    }
    if (f != b->font()) b->setFont(f);
}

} // namespace

// A key's picture from the pictures folder of the data folder, read once
// per name. Only the file name counts: a stored name with a drive or a
// folder (written on another computer) names the file of the pictures
// folder all the same, and never one outside it.
QPixmap frmVendita::immagineTasto(const QString& nome) {
    QString file = nome.trimmed();
    if (file.size() > 1 && file.at(1) == QLatin1Char(':')) file = file.mid(3);
    file = file.mid(std::max(file.lastIndexOf(QLatin1Char('/')), file.lastIndexOf(QLatin1Char('\\'))) + 1);
    if (file.isEmpty() || file == QLatin1String("..") || file == QLatin1String(".")) return {};
    const auto trovata = m_immagini.constFind(file);
    if (trovata != m_immagini.cend()) return *trovata;
    QPixmap p;
    // A missing or unreadable file leaves the key without a picture.
    p.load(unisciPercorso(unisciPercorso(gDataPath, QStringLiteral("immagini")), file));
    m_immagini.insert(file, p);
    return p;
}

namespace {

// The same for a department's choice, on one line beside its mark; a name
// too long even at the smallest size is cut and shown whole as a tip.
void adattaScelta(QRadioButton* o, const QFont& base) {
    const int spazio = o->width() - o->style()->pixelMetric(QStyle::PM_ExclusiveIndicatorWidth, nullptr, o) -
                       o->style()->pixelMetric(QStyle::PM_RadioButtonLabelSpacing, nullptr, o);
    QFont f = base;
    int px = base.pixelSize();
    for (; px > 8; --px) {
        f.setPixelSize(px);
        if (QFontMetrics(f).horizontalAdvance(o->text()) <= spazio) break;
    }
    f.setPixelSize(px);
    if (f != o->font()) o->setFont(f);
    o->setToolTip(QFontMetrics(f).horizontalAdvance(o->text()) > spazio ? o->text() : QString());
}

} // namespace

void frmVendita::adattaDidascalie() {
    for (stMultiButton* b : findChildren<stMultiButton*>())
        if (!b->Caption().isEmpty()) adattaDidascalia(b, font());
    for (QRadioButton* o : opRep) adattaScelta(o, font());
}

void frmVendita::applicaScala() {
    if (width() <= 0 || height() <= 0) return;
    const double sx = static_cast<double>(width()) / m_disegno.width();
    const double sy = static_cast<double>(height()) / m_disegno.height();
    for (auto it = m_posizioni.cbegin(); it != m_posizioni.cend(); ++it) {
        const QRect& r = it.value();
        it.key()->setGeometry(qRound(r.x() * sx), qRound(r.y() * sy), qRound(r.width() * sx),
                              qRound(r.height() * sy));
    }
    QFont f = font();
    f.setPixelSize(std::max(9, qRound(12 * std::min(sx, sy))));
    setFont(f);
    const double s = std::min(sx, sy);
    m_pxTotali = std::max(12, qRound(26 * s));
    for (QLabel* d : m_didascalieTotali) {
        QFont g = font();
        g.setPixelSize(std::max(8, qRound(9 * s)));
        g.setBold(false);
        d->setFont(g);
        d->setGeometry(3, 1, d->parentWidget()->width() - 6, qRound(12 * s));
    }
    static const int kColonneLV[] = {60, 140, 60, 60, 36, 54, 50, 58, 90};
    for (int c = 0; c < 9; ++c) LV->setColumnWidth(c, qRound(kColonneLV[c] * sx));
    lvSco->setColumnWidth(2, qRound(40 * sx));
    lvSco->setColumnWidth(3, qRound(230 * sx));
    lvSco->setColumnWidth(6, qRound(90 * sx));
    adattaDidascalie();
    adattaImporti();
}

namespace {

// The room a framed label leaves its text: the label indents it from the
// frame by about an "x" of its font, on the side it is aligned to.
int spazioTesto(const QLabel* l, const QFont& f) {
    int rientro = l->indent();
    if (rientro < 0)
        rientro = l->frameWidth() > 0 ? QFontMetrics(f).horizontalAdvance(QLatin1Char('x')) - 2 * l->margin() : 0;
    return l->contentsRect().width() - 2 * l->margin() - std::max(0, rientro);
}

void adattaImporto(QLabel* l, int px) {
    if (px <= 0) return;
    QFont f = l->font();
    f.setPixelSize(px);
    while (px > 8 && QFontMetrics(f).horizontalAdvance(l->text()) > spazioTesto(l, f)) f.setPixelSize(--px);
    if (f != l->font()) l->setFont(f);
}

// The room a text box leaves its text.
int spazioTesto(const QLineEdit* e) {
    QStyleOptionFrame o;
    o.initFrom(e);
    o.lineWidth = e->style()->pixelMetric(QStyle::PM_DefaultFrameWidth, &o, e);
    const QMargins m = e->textMargins();
    // The box keeps two pixels of its own on either side of the text.
    return e->style()->subElementRect(QStyle::SE_LineEditContents, &o, e).width() - m.left() - m.right() - 4;
}

void adattaImporto(QLineEdit* e, int px) {
    if (px <= 0) return;
    QFont f = e->font();
    f.setPixelSize(px);
    while (px > 8 && QFontMetrics(f).horizontalAdvance(e->text()) > spazioTesto(e)) f.setPixelSize(--px);
    if (f != e->font()) e->setFont(f);
}

} // namespace

void frmVendita::adattaImporti() {
    for (QLabel* l : {lbTotale, lbDaPagare}) adattaImporto(l, m_pxTotali);
    for (QLabel* l : {lbPagato, lbResto, lbTotRiga, lbPreLis}) adattaImporto(l, font().pixelSize());
    for (QLineEdit* e : {txQuantità, txPrezzo}) adattaImporto(e, font().pixelSize());
}

// The till takes codes as soon as it shows: a reader's first code must
// not land in the customer box.
void frmVendita::showEvent(QShowEvent* event) {
    QWidget::showEvent(event);
    if (!picReg->isHidden()) txInput->setFocus();
}

void frmVendita::resizeEvent(QResizeEvent* event) {
    QWidget::resizeEvent(event);
    applicaScala();
}

// ---------------------------------------------------------------- showing the sale

void frmVendita::aggiorna() {
    Vendita& v = *m_vendita;
    // Both lists show the same rows: if either lost step (a count that
    // differs), every row is checked again.
    const size_t mostrate = m_righeMostrate.size();
    if (static_cast<size_t>(LV->topLevelItemCount()) != mostrate ||
        static_cast<size_t>(lvSco->topLevelItemCount()) != mostrate)
        m_righeMostrate.clear();
    riempi(LV, v.righe(), m_righeMostrate, &celleLV);
    riempi(lvSco, v.righe(), m_righeMostrate, &celleSco);
    m_righeMostrate = v.righe();
    lbTotale->setText(v.testoTotale());
    lbDaPagare->setText(v.testoDaPagare());
    lbPagato->setText(importo(v.pagato()));
    lbResto->setText(importo(v.resto()));
    lbSconto->setText(v.testoSconto());
    adattaImporti();
    lbPuntiVen->setText(CStr(v.puntiVendita()));
    cmdEmettiBuono->setVisible(v.emettiBuonoVisibile());
    cmdNotaCred->setVisible(v.notaCreditoVisibile());
    const std::pair<stMultiButton*, ModoVendita> modi[] = {
        {cmdFattura, ModoVendita::Fattura},     {cmdReso, ModoVendita::Reso},
        {cmdVNF, ModoVendita::NonFiscale},      {cmdStorno, ModoVendita::Storno},
        {cmdComanda, ModoVendita::Comanda},     {cmdPacchetti, ModoVendita::Pacchetti},
        {cmdMerceResa, ModoVendita::MerceResa},
    };
    // A key repaints whenever its colour is set: only a changed mode is set.
    for (const auto& [b, m] : modi)
        if (b->BackColor() != v.coloreTasto(m)) b->setBackColor(v.coloreTasto(m));
    if (txInput->text() != v.input) txInput->setText(v.input);
    lbGuida->setText(v.guida);
    controlliDaEditor();
    // The main window keeps the sales area open while a sale is in progress.
    if (v.numeroRighe() > 0)
        gMessaggioInCorso = Traduci(QStringLiteral("Vendita in corso. Terminare o annullare la vendita"));
    else
        gMessaggioInCorso.clear();
}

void frmVendita::controlliDaEditor() {
    const EditorRiga& e = m_vendita->editor;
    txCodice->setText(e.codice);
    txDescrizione->setText(e.descrizione);
    txDesBreve->setText(e.desBreve);
    txQuantità->setText(e.quantita);
    txPrezzo->setText(e.prezzo);
    txSconto->setText(e.sconto);
    m_quantitaDigitata = false;
    for (int i = 0; i < 2; ++i) {
        const QString voce = i == 0 ? e.voceSpec1 : e.voceSpec2;
        QStringList voci = i == 0 ? e.vociSpec1 : e.vociSpec2;
        if (!voce.isEmpty() && !voci.contains(voce)) voci << voce;
        // Every key shows the editor again: a list already holding the
        // article's entries is left alone, only its choice is set. The
        // choice is set explicitly: with a placeholder shown, a list keeps
        // no entry chosen when entries are added.
        QComboBox* cb = cbSpec[i];
        QStringList presenti;
        for (int k = 0; k < cb->count(); ++k) presenti << cb->itemText(k);
        if (presenti != voci) {
            cb->clear();
            cb->addItems(voci);
        }
        const int scelta = voce.isEmpty() ? -1 : static_cast<int>(voci.indexOf(voce));
        if (cb->currentIndex() != scelta) cb->setCurrentIndex(scelta);
    }
    cbIVA->setCurrentIndex(std::max(0, cbIVA->findData(e.codIva)));
    if (e.reparto >= 0 && e.reparto < 8) opRep[e.reparto]->setChecked(true);
    lbPreLis->setText(e.prezzoListino);
    lbCodPromo->setText(e.codPromo);
    lbPuntiRiga->setText(e.puntiRiga);
    lbServizio->setText(e.servizio ? QStringLiteral("1") : QStringLiteral("0"));
    lbTotRiga->setText(
        importo(totaleRiga(LeggiNumero(e.quantita), Currency::fromDouble(LeggiNumero(e.prezzo)), LeggiNumero(e.sconto))));
    adattaImporti();
}

void frmVendita::editorDaControlli() {
    EditorRiga& e = m_vendita->editor;
    e.codice = txCodice->text();
    e.descrizione = txDescrizione->text();
    e.desBreve = txDesBreve->text();
    e.quantita = txQuantità->text();
    e.prezzo = txPrezzo->text();
    // A price the cashier typed in the box is read as prices typed at the
    // keys are; what the program wrote there stays as it is.
    if (txPrezzo->isModified() && ImportoInCentesimi(e.prezzo))
        e.prezzo = Format(Currency::fromDouble(ImportoDigitato(e.prezzo)), QStringLiteral("0.00"));
    e.sconto = txSconto->text();
    e.voceSpec1 = cbSpec[0]->currentIndex() < 0 ? QString() : cbSpec[0]->currentText();
    e.voceSpec2 = cbSpec[1]->currentIndex() < 0 ? QString() : cbSpec[1]->currentText();
    e.codIva = cbIVA->currentData().toInt();
    for (int i = 0; i < 8; ++i)
        if (opRep[i]->isChecked()) e.reparto = i;
}

void frmVendita::mostraTasti() {
    m_tastiMostrati = m_tasti.tastiPagina(m_pagina + 1);
    for (int i = 0; i < 24; ++i) {
        const bool c = i < m_tastiPerPagina && i < static_cast<int>(m_tastiMostrati.size());
        if (c) {
            const TastoRapido& t = *m_tastiMostrati[static_cast<size_t>(i)];
            cmdTasto[i]->setCaption(t.descBreve);
            cmdTasto[i]->setInsidePicture(immagineTasto(t.immagine));
            adattaDidascalia(cmdTasto[i], font());
        }
        cmdTasto[i]->setVisible(c);
    }
}

// ---------------------------------------------------------------- keys

void frmVendita::inputDaControllo() { m_vendita->input = txInput->text(); }

void frmVendita::cmdEnter_Click() {
    inputDaControllo();
    // Nothing typed: the article waiting in the row editor is confirmed with
    // what its controls show (sizes and colours picked by touch).
    if (m_vendita->input.trimmed().isEmpty() && m_vendita->articoloInAttesa()) {
        confermaRiga();
        txInput->setFocus();
        return;
    }
    m_vendita->cmdEnter_Click();
    aggiorna();
    txInput->setFocus();
}

void frmVendita::cmdKeyNum_Click(int Index) {
    if (Index >= 14) {
        inputDaControllo();
        m_vendita->cmdKeyNum_Click(Index);
        aggiorna();
        return;
    }
    QString t = txInput->text();
    if (Index <= 9)
        t += QString::number(Index);
    else if (Index == 10)
        t += QLatin1Char(',');
    else if (Index == 11)
        t.clear();
    else if (Index == 12)
        t.chop(1);
    else if (Index == 13)
        t += QStringLiteral("00");
    txInput->setText(t);
    m_vendita->input = t;
}

void frmVendita::cmdPag_Click(int Index) {
    if (Index < 0 || Index > 7) return;
    m_pagina = Index;
    for (int i = 0; i < 8; ++i) cmdPag[i]->setBackColor(i == Index ? kPaginaMostrata : gColButtons);
    mostraTasti();
}

void frmVendita::tastoRapido_Click(int Index) {
    if (Index < 0 || Index >= static_cast<int>(m_tastiMostrati.size())) return;
    const TastoRapido& t = *m_tastiMostrati[static_cast<size_t>(Index)];
    double quantita = 1;
    if (t.pesata) {
        QString errore;
        const std::optional<double> peso = letturaPeso ? letturaPeso(&errore) : std::nullopt;
        if (!peso || *peso <= 0) {
            services::messaggio(errore.isEmpty() ? Traduci(QStringLiteral("Peso non disponibile")) : errore, 8);
            return;
        }
        quantita = *peso;
    }
    m_vendita->tastoRapido(t, quantita);
    aggiorna();
}

void frmVendita::stSubt_Click() {
    editorDaControlli();
    m_vendita->stSubt_Click();
    aggiorna();
}

void frmVendita::cmdDes_Click() {
    inputDaControllo();
    m_vendita->cmdDes_Click();
    aggiorna();
}

void frmVendita::cmdOmaggio_Click() {
    m_vendita->omaggio();
    aggiorna();
}

void frmVendita::cmdStorno_Click() {
    m_vendita->setModo(ModoVendita::Storno, !m_vendita->modo(ModoVendita::Storno));
    aggiorna();
}

void frmVendita::cmdMerceResa_Click() {
    m_vendita->cmdMerceResa_Click();
    aggiorna();
}

void frmVendita::cmdAzzera_Click() {
    // A table's bill emptied row by row still holds the table.
    if (m_vendita->numeroRighe() == 0 && m_vendita->input.isEmpty() && m_vendita->mIDTavolo <= 0 &&
        !m_vendita->cliente().scelto)
        return;
    if (services::messaggio(Traduci(QStringLiteral("Azzerare la vendita?")), mb::YesNo + mb::Question) != mb::Yes)
        return;
    eliminaSospesaAzzerata();
    lasciaTavolo(m_conn, *m_vendita);
    m_vendita->azzera();
    // The customer goes with the sale, as after a stored one: the next sale
    // is nobody's until a customer is chosen for it.
    m_vendita->impostaCliente(ClienteVendita{});
    AnagraficheAlBisogno(m_conn, *cbCliente, *cbCodCli, QStringLiteral("C"));
    {
        const QSignalBlocker blocco(cbCliente);
        cbCliente->setEditText(promptCliente());
    }
    lbPuntiCli->setText(QStringLiteral("0"));
    // Her packages go with her.
    frPacchetti->hide();
    aggiorna();
}

std::optional<double> frmVendita::quantitaDigitata() const {
    if (!m_quantitaDigitata) return std::nullopt;
    const double q = LeggiNumero(txQuantità->text());
    if (q == 0) return std::nullopt;
    return q;
}

void frmVendita::txCodice_LostFocus() {
    if (txCodice->text() == m_vendita->editor.codice && !m_vendita->editor.descrizione.isEmpty()) return;
    m_vendita->editor.codice = txCodice->text();
    if (m_vendita->txCodice_LostFocus(quantitaDigitata())) controlliDaEditor();
}

void frmVendita::confermaRiga() {
    Vendita& v = *m_vendita;
    const QString codice = txCodice->text().trimmed();
    const bool carta = v.codiceCarta(codice);
    if (carta && !v.ricaricaCompilata(codice)) {
        // A card's code does here what it does at the input field: it pays
        // with the card what is due, or, with nothing due, its top-up dialog
        // fills the row and confirms it. It never becomes a row by itself,
        // whatever the editor's boxes still show.
        v.editor = EditorRiga{};
        txCodice->clear();
        v.inputCarta(codice);
        aggiorna();
        return;
    }
    // The lookup passes over a card: what its dialog filled, or what was
    // typed beside its code, stays as it shows.
    if (!carta && (txCodice->text() != v.editor.codice || v.editor.descrizione.isEmpty())) {
        const std::optional<double> quantita = quantitaDigitata();
        v.editor = EditorRiga{};
        v.editor.codice = txCodice->text();
        if (!v.txCodice_LostFocus(quantita)) return;
        controlliDaEditor();
    }
    editorDaControlli();
    // An article in sizes or colours is sold in the ones picked.
    const int manca = v.varianteMancante();
    if (manca >= 0) {
        v.varianteIndicata();
        cbSpec[manca]->setFocus();
        return;
    }
    if (v.UpdateRow(-1)) v.editor = EditorRiga{};
    aggiorna();
}

void frmVendita::stRep_Click(int Index) {
    inputDaControllo();
    m_vendita->venditaReparto(Index);
    aggiorna();
    txInput->setFocus();
}

// ---------------------------------------------------------------- what the model asks

void frmVendita::pagamento(int indice) {
    // Asked by the sale in the middle of a key's work: the input is the
    // sale's (the key may have emptied it), not what the box still shows.
    if (txInput->text() != m_vendita->input) txInput->setText(m_vendita->input);
    stTot_Click(indice);
}

namespace {

// The save disables the window's controls while it waits on the register.
class SchermoFinestra : public SchermoSalvataggio {
public:
    explicit SchermoFinestra(QWidget& finestra) : m_finestra(finestra) {}
    void blocca() override { BloccaForm(m_finestra); }
    void sblocca(bool rinfresca) override { SbloccaForm(m_finestra, rinfresca); }

private:
    QWidget& m_finestra;
};

// The window's part of the reset after a stored sale.
class AzzeramentoFinestra : public SchermoDopoSalvataggio {
public:
    AzzeramentoFinestra(frmVendita& f, SchermoFinestra& schermo) : m_f(f), m_schermo(schermo) {}
    void azzeraSchermo() override {
        frmVendita& f = m_f;
        // Paid and change stay on show for the customer until the next sale.
        const QString pagato = f.lbPagato->text();
        const QString resto = f.lbResto->text();
        f.aggiorna();
        for (QLineEdit* e : {f.txCodice, f.txDesBreve, f.txDescrizione, f.txPrezzo, f.txQuantità, f.txSconto})
            e->clear();
        for (QComboBox* c : f.cbSpec) c->clear();
        for (QRadioButton* o : f.opRep) {
            o->setAutoExclusive(false);
            o->setChecked(false);
            o->setAutoExclusive(true);
        }
        f.lbTotRiga->clear();
        f.txInput->clear();
        // The customers are read again when the cashier next opens their
        // list, not after every sale.
        AnagraficheAlBisogno(f.connessione(), *f.cbCliente, *f.cbCodCli, QStringLiteral("C"));
        {
            // The prompt is no typing: searched for, it would fill the
            // customer lists with the prompt's matches.
            const QSignalBlocker blocco(f.cbCliente);
            f.cbCliente->setEditText(promptCliente());
        }
        f.lbPuntiCli->setText(QStringLiteral("0"));
        f.lbPuntiVen->setText(QStringLiteral("0"));
        f.lbSconto->setText(QStringLiteral("0"));
        f.lbPagato->setText(pagato);
        f.lbResto->setText(resto);
        f.adattaImporti();
        if (gRicevutaFiscale || gNumeroRDC >= 1)
            f.lbNumSco->setText(CStr(static_cast<int64_t>(Numeratore(
                f.connessione(), gRicevutaFiscale ? tiponumeratore::RicevuteFiscali : tiponumeratore::Scontrini,
                false))));
        f.lbNumFatt->setText(CStr(static_cast<int64_t>(Numeratore(f.connessione(), tiponumeratore::Fatture, false))));
        m_schermo.sblocca(true);
        for (stMultiButton* b : f.stRep)
            if (b->Caption() == Traduci(QStringLiteral("(libero)"))) b->setEnabled(false);
        for (int i = 0; i < 8; ++i) {
            if (f.cmdPag[i]->Caption().isEmpty()) f.cmdPag[i]->setEnabled(false);
            if (f.cmdPag[i]->BackColor() == kPaginaMostrata) f.cmdPag_Click(i);
        }
        f.picReg->hide();
        QApplication::processEvents();
        f.picReg->show();
        f.txInput->setEnabled(true);
        if (f.txInput->isVisible()) f.txInput->setFocus();
        f.cmdEmettiBuono->hide();
        f.cmdNotaCred->hide();
        NascondiOccupato();
        salvata = true;
    }
    bool salvata = false;

private:
    frmVendita& m_f;
    SchermoFinestra& m_schermo;
};

// The save of the sale on the screen and, once stored, what follows it.
// True once the sale has left the screen: stored, or printed and not stored;
// false when it was refused and stays to be paid otherwise.
bool salvaSulloSchermo(frmVendita& f, const QString& tipoDoc, const QString& riferimento) {
    SchermoFinestra schermo(f);
    VenditaSalvata salvata;
    f.vendita().mTestoCliente = f.cbCliente->currentText();
    const EsitoSalvataggio esito = SalvaVendita(f.vendita(), tipoDoc, &schermo, riferimento, &salvata);
    if (esito == EsitoSalvataggio::NonRegistrata) {
        // A receipt printed and not stored has left the sale: the screen is
        // made ready for the next one, and nothing of it can be paid again.
        AzzeramentoFinestra(f, schermo).azzeraSchermo();
        return true;
    }
    if (esito != EsitoSalvataggio::Salvata) {
        f.aggiorna();
        return false;
    }
    f.dopoSalvataggio(tipoDoc, salvata);
    return true;
}

// The payment keys' requests of the window.
class PagamentoFinestra : public SchermoPagamento {
public:
    explicit PagamentoFinestra(frmVendita& f) : m_f(f) {}
    void mostraTipiBuono(bool visibile) override {
        if (visibile) m_f.frTipoBuono->move(0, 0);
        // The key pressed goes with the frame: the next amount or code goes
        // to the input, not on to the customer box.
        if (!visibile && m_f.txInput->isVisible()) m_f.txInput->setFocus();
        m_f.frTipoBuono->setVisible(visibile);
        if (visibile) m_f.frTipoBuono->raise();
    }
    bool salva(const QString& tipoDoc) override {
        const bool fatto = salvaSulloSchermo(m_f, tipoDoc, QString());
        salvata = fatto || salvata;
        return fatto;
    }
    bool tipiBuonoDefiniti() const override { return !m_f.mNessunTipoBuono; }
    bool salvata = false;

private:
    frmVendita& m_f;
};

} // namespace

void frmVendita::dopoSalvataggio(const QString& tipoDoc, const VenditaSalvata& salvata) {
    // The labels show the sale just stored until the reset.
    aggiorna();
    SchermoFinestra schermo(*this);
    AzzeramentoFinestra azzera(*this, schermo);
    DopoSalvataggio(*m_vendita, tipoDoc, salvata, azzera);
}

void frmVendita::stTot_Click(int Index) {
    inputDaControllo();
    PagamentoFinestra schermo(*this);
    try {
        TastiPagamento(*m_vendita, schermo).stTot_Click(Index);
    } catch (const RuntimeError& e) {
        MostraErrore(e, QStringLiteral("Procedure stTot_Click - Form frmVendita"));
    }
    // A stored sale has already reset the screen.
    if (!schermo.salvata) aggiorna();
}

void frmVendita::cmdBuonoPasto_Click(int Index) {
    if (Index < 0 || Index >= 22) return;
    const TipoBuonoPasto& t = mTipiBuonoPasto[static_cast<size_t>(Index + 1)];
    PagamentoFinestra schermo(*this);
    TastiPagamento(*m_vendita, schermo).cmdBuonoPasto_Click(t.Codice, t.Importo);
    if (!schermo.salvata) aggiorna();
}

void frmVendita::cmdAnnulla_Click() {
    if (txInput->isVisible()) txInput->setFocus();
    frTipoBuono->hide();
}

void frmVendita::cmdEmettiBuono_Click() {
    PagamentoFinestra schermo(*this);
    TastiPagamento(*m_vendita, schermo).cmdEmettiBuono_Click();
}

void frmVendita::cmdFattura_Click() {
    bn::cmdFattura_Click(*m_vendita);
    aggiorna();
}

void frmVendita::cmdReso_Click() {
    bn::cmdReso_Click(*m_vendita);
    aggiorna();
}

void frmVendita::cmdVNF_Click() {
    bn::cmdVNF_Click(*m_vendita);
    aggiorna();
}

void frmVendita::cmdNotaCred_Click() {
    bool salvata = false;
    if (!bn::cmdNotaCred_Click(*m_vendita, [this, &salvata](const QString& riferimento) {
            salvata = salvaSulloSchermo(*this, QStringLiteral("N"), riferimento);
            return salvata;
        }))
        return;
    if (!salvata) aggiorna();
}

void frmVendita::cmdReprint_Click() { RistampaUltimoScontrino(); }

void frmVendita::cmdVisuVen_Click() {
    if (dialoghiVendita().vediVendite)
        dialoghiVendita().vediVendite(m_conn);
    else
        finestraNonDisponibile(Traduci(QStringLiteral("Archivio delle vendite")));
    QApplication::processEvents();
    lbNumFatt->setText(CStr(static_cast<int64_t>(Numeratore(m_conn, tiponumeratore::Fatture, false))));
    QApplication::processEvents();
}

void frmVendita::cmdPLister_Click() {
    if (dialoghiVendita().terminalePortatile)
        dialoghiVendita().terminalePortatile(*this);
    else
        finestraNonDisponibile(Traduci(QStringLiteral("Trasferimento dal terminale portatile")));
}

void frmVendita::salvaVendita(const QString& tipoDoc) { salvaSulloSchermo(*this, tipoDoc, QString()); }

void frmVendita::emettiBuono() { cmdEmettiBuono_Click(); }

// ---------------------------------------------------------------- the keyboard

bool frmVendita::Form_KeyDown(QKeyCombination tasto) {
    if (picReg->isHidden() || mFocusCliente) return false;
    const QString f = m_mappa.funzione(tasto);
    if (f.isEmpty()) return false;
    if (f.startsWith(QLatin1String("TOT")))
        stTot_Click(f.mid(3).toInt());
    else if (f == QLatin1String("FAT"))
        cmdFattura_Click();
    else if (f == QLatin1String("RES"))
        cmdReso_Click();
    else if (f == QLatin1String("SNF"))
        cmdVNF_Click();
    else if (f == QLatin1String("SOS"))
        cmdSospendi_Click();
    else if (f == QLatin1String("RIS"))
        cmdCaricaSospese_Click();
    else if (f == QLatin1String("NUC"))
        cmdNuovoCliente_Click();
    else if (f == QLatin1String("SAL"))
        cmdUsaPunti_Click();
    else
        return false;
    return true;
}

bool frmVendita::testoModificabile(QObject* o) const {
    if (auto* e = qobject_cast<QLineEdit*>(o)) return !e->isReadOnly();
    if (auto* c = qobject_cast<QComboBox*>(o)) return c->isEditable();
    return qobject_cast<QAbstractItemView*>(o) && o->parent() && qobject_cast<QComboBox*>(o->parent()->parent());
}

// A key that a child ignored reaches its parents too: only its first
// receiver acts on it.
bool frmVendita::ricevutoPerPrimo(QObject* watched) const {
    QWidget* fuoco = QApplication::focusWidget();
    auto* w = qobject_cast<QWidget*>(watched);
    return !fuoco || !w || fuoco == w || !w->isAncestorOf(fuoco);
}

bool frmVendita::eventFilter(QObject* watched, QEvent* event) {
    if (watched == cbCliente && clienteEvento(event)) return true;
    if (event->type() == QEvent::KeyPress && ricevutoPerPrimo(watched)) {
        auto* k = static_cast<QKeyEvent*>(event);
        if (Form_KeyDown(k->keyCombination())) return true;
        // Enter in a variant list confirms the row, as in the code box.
        if ((watched == cbSpec[0] || watched == cbSpec[1]) &&
            (k->key() == Qt::Key_Return || k->key() == Qt::Key_Enter)) {
            confermaRiga();
            return true;
        }
        // A barcode reader types as a keyboard: characters, then Enter.
        // Whatever holds the focus, outside the text fields they go to the
        // input field.
        if (!testoModificabile(watched) && !picReg->isHidden()) {
            if (k->key() == Qt::Key_Return || k->key() == Qt::Key_Enter) {
                cmdEnter_Click();
                return true;
            }
            const QString t = k->text();
            if (!t.isEmpty() && t.at(0).isPrint()) {
                txInput->setText(txInput->text() + t);
                m_vendita->input = txInput->text();
                txInput->setFocus();
                return true;
            }
        }
    }
    return QWidget::eventFilter(watched, event);
}

} // namespace bn
