#include "sales/restaurant/frmKeys.h"

#include "base/VbColor.h"
#include "base/VbFormat.h"
#include "components/avvisora/clsMSGs.h"
#include "core/CommonHelpers.h"
#include "core/FileLookup.h"
#include "core/FormStyle.h"
#include "core/ImportiDigitati.h"
#include "core/IniFile.h"
#include "core/ProgramState.h"
#include "core/Suona.h"
#include "core/services/CercaArticolo.h"
#include "core/services/CostiGiacenze.h"
#include "core/services/RicercaAnagrafiche.h"
#include "core/services/ServiziFinestre.h"
#include "db/DbAccess.h"
#include "db/Recordset.h"
#include "sales/ClienteSullaVendita.h"
#include "sales/TavoloCorrente.h"
#include "sales/frmVendita.h"
#include "sales/restaurant/DocumentoTavolo.h"
#include "sales/restaurant/MappaTavoli.h"
#include "sales/restaurant/Preconto.h"
#include "shell/FinestreClienti.h"
#include "shell/frmLocked.h"
#include "widgets/stMultiButton.h"

#include <QApplication>
#include <QComboBox>
#include <QEvent>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QSignalBlocker>
#include <QTimer>
#include <QTreeWidget>
#include <QVBoxLayout>

namespace bn::ristorante {

namespace {

constexpr int32_t kColoreInviato = 0x80E0FF;
constexpr int32_t kColoreTastiNumerici = 0xCFCFC0;
constexpr int32_t kColoreStorno = 255;
const char* const kLuogoSalvataggio = "salvataggio tavolo";

QPointer<frmKeys>& unica() {
    static QPointer<frmKeys> w;
    return w;
}

template <typename T> T* crea(QWidget* genitore, const QString& nome) {
    auto* w = new T(genitore);
    w->setObjectName(nome);
    return w;
}

stMultiButton* tasto(QWidget* genitore, const QString& nome, const QString& didascalia) {
    auto* b = crea<stMultiButton>(genitore, nome);
    b->setCaption(didascalia);
    b->setMinimumHeight(30);
    return b;
}

QLabel* etichetta(QWidget* genitore, const QString& nome, const QString& testo = QString()) {
    auto* l = crea<QLabel>(genitore, nome);
    l->setText(testo);
    return l;
}

QString indicato(const char* nome, int i) {
    return QString::fromLatin1(nome) + QLatin1Char('_') + QString::number(i);
}

QString importo(Currency c) {
    return Format(c, gFormatoValuta);
}

int chiedi(const QString& testo) {
    return gMsg ? gMsg->MsgBox(testo, 4 + 256) : 7;
}

void avvisa(const QString& testo) {
    if (gMsg) gMsg->MsgBox(testo, 8);
}

} // namespace

frmKeys::frmKeys(frmVendita* vendita, QWidget* parent)
    : QWidget(parent), CurTable(bn::frmKeys.CurTable), m_vendita(vendita) {
    setObjectName(QStringLiteral("frmKeys"));
    m_lista.avvisa = [](const QString& t) { avvisa(t); };
    m_lista.chiedi = [this](const QString& t) {
        const bool si = chiedi(t) == 6;
        RinfrescaForm(*this);
        return si;
    };
    creaControlli();
    collega();
    Form_Load();
}

frmKeys::~frmKeys() {
    // The discount box leaves its focus while the window goes: no recount
    // then, the window's state is already going.
    if (txSconto) QObject::disconnect(txSconto, nullptr, this, nullptr);
}

frmKeys* frmKeys::istanza() {
    return unica().data();
}

frmKeys& frmKeys::mostra(frmVendita& vendita) {
    QPointer<frmKeys>& w = unica();
    if (!w) {
        auto* nuova = new frmKeys(&vendita);
        w = nuova;
        // A child of the main window beside the sales screen, as an area is.
        QMdiArea* area = nullptr;
        for (QWidget* p = vendita.parentWidget(); p && !area; p = p->parentWidget())
            area = qobject_cast<QMdiArea*>(p);
        if (area) {
            QMdiSubWindow* figlio = area->addSubWindow(nuova, Qt::FramelessWindowHint);
            figlio->setObjectName(QStringLiteral("figlio_frmKeys"));
            figlio->setAttribute(Qt::WA_DeleteOnClose);
        } else {
            nuova->setAttribute(Qt::WA_DeleteOnClose);
        }
    }
    w->m_vendita = &vendita;
    QWidget* finestra = w->parentWidget() ? w->parentWidget() : w.data();
    w->show();
    finestra->showMaximized();
    finestra->raise();
    if (!w->m_connessa) {
        // The connection failed at load: try again at every opening.
        w->m_connessa = db::ApriConnessione(w->mConn, gConnectionString);
        if (w->m_connessa) {
            w->setEnabled(true);
            w->costruisciMenu();
            AnagraficheAlBisogno(w->mConn, *w->cbClienti, *w->cbCodCli, QStringLiteral("C"));
            w->segnaPagine();
        }
    }
    // The tables key always opens on the map: an order entry left open when
    // a bill went to the till would take the next touch onto table 1.
    w->chiudiModificaComanda();
    w->cmdPag_Click(0);
    return *w;
}

// ---------------------------------------------------------------- controls

void frmKeys::creaControlli() {
    auto* griglia = new QHBoxLayout(this);
    griglia->setContentsMargins(4, 4, 4, 4);
    griglia->setSpacing(6);

    // Left: the table map, or the order-entry panel in its place.
    auto* sinistra = new QWidget(this);
    auto* vs = new QVBoxLayout(sinistra);
    vs->setContentsMargins(0, 0, 0, 0);
    fraTavoli = crea<QWidget>(sinistra, QStringLiteral("fraTavoli"));
    auto* mappa = new QGridLayout(fraTavoli);
    mappa->setContentsMargins(0, 0, 0, 0);
    mappa->setSpacing(3);
    // Three page keys a row over four table keys a row.
    auto* pagine = new QGridLayout;
    pagine->setSpacing(3);
    for (int p = 0; p < 9; ++p) {
        cmdPag[p] = tasto(fraTavoli, indicato("cmdPag", p), CaptionPagina(p));
        cmdPag[p]->setButtonType(3);
        cmdPag[p]->setForeColor(0);
        pagine->addWidget(cmdPag[p], p / 3, p % 3);
    }
    for (int c = 0; c < 4; ++c) mappa->setColumnStretch(c, 1);
    mappa->addLayout(pagine, 0, 0, 1, 4);
    // Table numbers a waiter reads at a glance.
    QFont numeri = font();
    numeri.setBold(true);
    numeri.setPointSizeF(numeri.pointSizeF() * 1.3);
    for (int i = 0; i < 32; ++i) {
        cmdKey[i] = tasto(fraTavoli, indicato("cmdKey", i), QString::number(i + 1));
        cmdKey[i]->setFont(numeri);
        cmdKey[i]->setButtonType(3);
        cmdKey[i]->setForeColor(static_cast<int32_t>(kColoreLibero));
        mappa->addWidget(cmdKey[i], 1 + i / 4, i % 4);
    }
    for (int r = 1; r <= 8; ++r) mappa->setRowStretch(r, 1);
    vs->addWidget(fraTavoli);

    picModificaComanda = crea<QWidget>(sinistra, QStringLiteral("picModificaComanda"));
    auto* pannello = new QVBoxLayout(picModificaComanda);
    pannello->setContentsMargins(0, 0, 0, 0);
    pannello->setSpacing(3);
    TV = crea<QTreeWidget>(picModificaComanda, QStringLiteral("TV"));
    TV->setHeaderHidden(true);
    TV->setExpandsOnDoubleClick(false);
    QFont menu = TV->font();
    menu.setPointSizeF(menu.pointSizeF() * 1.25);
    TV->setFont(menu);
    TV->setColumnCount(1);
    pannello->addWidget(TV, 1);
    txInput = crea<QLineEdit>(picModificaComanda, QStringLiteral("txInput"));
    pannello->addWidget(txInput);
    auto* tastiera = new QGridLayout;
    tastiera->setSpacing(3);
    const struct {
        int indice;
        const char* didascalia;
        int riga, colonna;
    } tasti[] = {{7, "7", 0, 0},  {8, "8", 0, 1},  {9, "9", 0, 2},   {12, "C", 0, 3}, {4, "4", 1, 0},
                 {5, "5", 1, 1},  {6, "6", 1, 2},  {14, "€", 1, 3},  {1, "1", 2, 0},  {2, "2", 2, 1},
                 {3, "3", 2, 2},  {15, "X", 2, 3}, {0, "0", 3, 0},   {11, "00", 3, 1}, {10, ",", 3, 2}};
    for (const auto& t : tasti) {
        cmdKeyNum[t.indice] = tasto(picModificaComanda, indicato("cmdKeyNum", t.indice), QString::fromUtf8(t.didascalia));
        tastiera->addWidget(cmdKeyNum[t.indice], t.riga, t.colonna);
    }
    cmdKeyNum[12]->setToolTip(QStringLiteral("Tasto cancellazione"));
    cmdKeyNum[14]->setToolTip(QStringLiteral("Modifica prezzo ultima riga inserita"));
    cmdKeyNum[15]->setToolTip(
        QStringLiteral("Passa ad inserimento quantità o modifica quantità ultima riga inserita"));
    pannello->addLayout(tastiera);
    auto* tastiPannello = new QGridLayout;
    tastiPannello->setSpacing(3);
    cmdNuovaPortata = tasto(picModificaComanda, QStringLiteral("cmdNuovaPortata"), QStringLiteral("nuova portata"));
    cmdStorno = tasto(picModificaComanda, QStringLiteral("cmdStorno"), QStringLiteral("storno"));
    cmdRipristina = tasto(picModificaComanda, QStringLiteral("cmdRipristina"), QStringLiteral("annulla modifiche"));
    cmdAggiungiRiga =
        tasto(picModificaComanda, QStringLiteral("cmdAggiungiRiga"), QStringLiteral("aggiungi riga/conferma"));
    // It has no work of its own: every dish is written as it is chosen.
    cmdAggiungiRiga->hide();
    tastiPannello->addWidget(cmdNuovaPortata, 0, 0);
    tastiPannello->addWidget(cmdStorno, 0, 1);
    tastiPannello->addWidget(cmdRipristina, 0, 2);
    pannello->addLayout(tastiPannello);
    picModificaComanda->hide();
    vs->addWidget(picModificaComanda);
    griglia->addWidget(sinistra, 5);

    // Right: the table, its order, the row editor, the bill and the keys.
    auto* destra = new QWidget(this);
    auto* vd = new QVBoxLayout(destra);
    vd->setContentsMargins(0, 0, 0, 0);
    vd->setSpacing(3);
    auto* testa = new QHBoxLayout;
    lbTavolo = etichetta(destra, QStringLiteral("lbTavolo"), QStringLiteral("Tavolo"));
    QFont grande = lbTavolo->font();
    grande.setBold(true);
    grande.setPointSizeF(grande.pointSizeF() * 1.4);
    lbTavolo->setFont(grande);
    testa->addWidget(lbTavolo, 1);
    cmdBackToVendite =
        tasto(destra, QStringLiteral("cmdBackToVendite"), QStringLiteral("torna a vendita immediata"));
    cmdBackToVendite->setMinimumWidth(150);
    testa->addWidget(cmdBackToVendite);
    vd->addLayout(testa);

    lvSco = crea<QTreeWidget>(destra, QStringLiteral("lvSco"));
    lvSco->setColumnCount(11);
    lvSco->setHeaderLabels({QStringLiteral("id reparto"), QStringLiteral("codice"), QStringLiteral("q.tà"),
                            QStringLiteral("descrizione"), QStringLiteral("prezzo"), QStringLiteral("s/m"),
                            QStringLiteral("totale"), QStringLiteral("punti riga"), QStringLiteral("prezzo listino"),
                            QStringLiteral("descrizione estesa"), QStringLiteral("stampato")});
    lvSco->setRootIsDecorated(false);
    lvSco->setUniformRowHeights(true);
    lvSco->setSelectionMode(QAbstractItemView::SingleSelection);
    lvSco->header()->setStretchLastSection(false);
    static const int kLarghezze[] = {24, 50, 34, 150, 56, 30, 60, 30, 56, 140, 30};
    for (int c = 0; c < 11; ++c) lvSco->setColumnWidth(c, kLarghezze[c]);
    vd->addWidget(lvSco, 1);

    // The row editor: the dish being entered or changed.
    auto* editor = new QHBoxLayout;
    editor->setSpacing(4);
    lbIDReparto = etichetta(destra, QStringLiteral("lbIDReparto"), QStringLiteral("-1"));
    lbCodice = etichetta(destra, QStringLiteral("lbCodice"));
    lbQuantità = etichetta(destra, QStringLiteral("lbQuantità"));
    lbDesBreve = etichetta(destra, QStringLiteral("lbDesBreve"));
    lbPrezzo = etichetta(destra, QStringLiteral("lbPrezzo"));
    lbSconto = etichetta(destra, QStringLiteral("lbSconto"));
    lbTotaleRiga = etichetta(destra, QStringLiteral("lbTotaleRiga"));
    lbPuntiRiga = etichetta(destra, QStringLiteral("lbPuntiRiga"));
    lbPrezzoListino = etichetta(destra, QStringLiteral("lbPrezzoListino"));
    lbDescrizione = etichetta(destra, QStringLiteral("lbDescrizione"));
    for (QLabel* l : {lbIDReparto, lbPuntiRiga, lbPrezzoListino, lbDescrizione}) l->hide();
    editor->addWidget(lbCodice);
    editor->addWidget(lbQuantità);
    editor->addWidget(lbDesBreve, 1);
    editor->addWidget(lbPrezzo);
    editor->addWidget(lbSconto);
    editor->addWidget(lbTotaleRiga);
    vd->addLayout(editor);

    // The bill: customer, discount, total and points.
    auto* conto = new QGridLayout;
    conto->setSpacing(3);
    conto->addWidget(etichetta(destra, QStringLiteral("Label3"), QStringLiteral("cliente")), 0, 0);
    cbClienti = crea<QComboBox>(destra, QStringLiteral("cbClienti"));
    cbClienti->setEditable(true);
    // The customer search completes the name itself; the combo's own
    // completer would complete over it and the next key lands after the name.
    cbClienti->setCompleter(nullptr);
    cbClienti->setInsertPolicy(QComboBox::NoInsert);
    cbClienti->setMinimumContentsLength(8);
    cbClienti->setSizeAdjustPolicy(QComboBox::AdjustToMinimumContentsLengthWithIcon);
    conto->addWidget(cbClienti, 0, 1, 1, 2);
    cbCodCli = crea<QComboBox>(destra, QStringLiteral("cbCodCli"));
    cbCodCli->hide();
    cmdBrowseCli = tasto(destra, QStringLiteral("cmdBrowseCli"), QStringLiteral("..."));
    cmdBrowseCli->setMinimumWidth(30);
    cmdBrowseCli->setMaximumWidth(44);
    conto->addWidget(cmdBrowseCli, 0, 3);
    conto->addWidget(etichetta(destra, QStringLiteral("Label1_10"), QStringLiteral("punti cliente")), 0, 4);
    lbPuntiCli = etichetta(destra, QStringLiteral("lbPuntiCli"), QStringLiteral("0"));
    conto->addWidget(lbPuntiCli, 0, 5);
    conto->addWidget(etichetta(destra, QStringLiteral("lbEtSconto"), QStringLiteral("sconto")), 1, 0);
    txSconto = crea<QLineEdit>(destra, QStringLiteral("txSconto"));
    txSconto->setText(QStringLiteral("0,00"));
    txSconto->setAlignment(Qt::AlignRight);
    txSconto->setMaximumWidth(90);
    conto->addWidget(txSconto, 1, 1);
    conto->addWidget(etichetta(destra, QStringLiteral("lbEtTotale"), QStringLiteral("totale")), 1, 2,
                     Qt::AlignRight);
    lbTotale = etichetta(destra, QStringLiteral("lbTotale"), QStringLiteral("0,00"));
    lbTotale->setFont(grande);
    lbTotale->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    conto->addWidget(lbTotale, 1, 3);
    conto->addWidget(etichetta(destra, QStringLiteral("lbEtPunti"), QStringLiteral("punti di questo pasto")), 1, 4);
    lbPuntiVen = etichetta(destra, QStringLiteral("lbPuntiVen"), QStringLiteral("0"));
    conto->addWidget(lbPuntiVen, 1, 5);
    conto->setColumnStretch(1, 2);
    conto->setColumnStretch(3, 1);
    vd->addLayout(conto);

    auto* chiavi = new QGridLayout;
    chiavi->setSpacing(3);
    cmdModificaComanda = tasto(destra, QStringLiteral("cmdModificaComanda"), QStringLiteral("modifica comanda"));
    cmdAvviaPortata = tasto(destra, QStringLiteral("cmdAvviaPortata"), QStringLiteral("avvia portata"));
    cmdAnnullaInvio = tasto(destra, QStringLiteral("cmdAnnullaInvio"), QStringLiteral("annulla ultimo invio"));
    cmdRistampa = tasto(destra, QStringLiteral("cmdRistampa"), QStringLiteral("ristampa ultima portata"));
    cmdPreconto = tasto(destra, QStringLiteral("cmdPreconto"), QStringLiteral("preconto"));
    cmdConto = tasto(destra, QStringLiteral("cmdConto"), QStringLiteral("conto"));
    cmdPagamento = tasto(destra, QStringLiteral("cmdPagamento"), QStringLiteral("libera tavolo"));
    const std::array<stMultiButton*, 7> ordine = {cmdModificaComanda, cmdAvviaPortata, cmdAnnullaInvio, cmdRistampa,
                                                  cmdPreconto,        cmdConto,        cmdPagamento};
    for (size_t i = 0; i < ordine.size(); ++i) {
        ordine[i]->setMinimumHeight(40);
        chiavi->addWidget(ordine[i], static_cast<int>(i / 4), static_cast<int>(i % 4));
    }
    for (stMultiButton* b : {cmdPreconto, cmdConto, cmdAvviaPortata, cmdRistampa, cmdAnnullaInvio, cmdPagamento})
        b->setEnabled(false);
    vd->addLayout(chiavi);
    griglia->addWidget(destra, 6);
}

void frmKeys::collega() {
    for (int p = 0; p < 9; ++p) connect(cmdPag[p], &stMultiButton::Click, this, [this, p] { cmdPag_Click(p); });
    for (int i = 0; i < 32; ++i) connect(cmdKey[i], &stMultiButton::Click, this, [this, i] { cmdKey_Click(i); });
    for (int i = 0; i < 16; ++i)
        if (cmdKeyNum[i]) connect(cmdKeyNum[i], &stMultiButton::Click, this, [this, i] { cmdKeyNum_Click(i); });
    const std::pair<stMultiButton*, void (frmKeys::*)()> tasti[] = {
        {cmdBackToVendite, &frmKeys::cmdBackToVendite_Click},
        {cmdBrowseCli, &frmKeys::cmdBrowseCli_Click},
        {cmdModificaComanda, &frmKeys::cmdModificaComanda_Click},
        {cmdAvviaPortata, &frmKeys::cmdAvviaPortata_Click},
        {cmdAnnullaInvio, &frmKeys::cmdAnnullaInvio_Click},
        {cmdRistampa, &frmKeys::cmdRistampa_Click},
        {cmdPreconto, &frmKeys::cmdPreconto_Click},
        {cmdConto, &frmKeys::cmdConto_Click},
        {cmdPagamento, &frmKeys::cmdPagamento_Click},
        {cmdNuovaPortata, &frmKeys::cmdNuovaPortata_Click},
        {cmdStorno, &frmKeys::cmdStorno_Click},
        {cmdRipristina, &frmKeys::cmdRipristina_Click},
    };
    for (const auto& [b, gestore] : tasti) connect(b, &stMultiButton::Click, this, gestore);
    connect(TV, &QTreeWidget::itemClicked, this, [this] { TV_Click(); });
    connect(lvSco, &QTreeWidget::itemClicked, this, [this] { lvSco_ItemClick(); });
    connect(lvSco, &QTreeWidget::itemDoubleClicked, this, [this] { lvSco_DblClick(); });
    connect(txSconto, &QLineEdit::textEdited, this, [this] { txSconto_Change(); });
    // Left, the box shows its amount as every other recount writes it.
    connect(txSconto, &QLineEdit::editingFinished, this, [this] {
        const QSignalBlocker b(txSconto);
        Totalizza();
    });
    connect(cbClienti, &QComboBox::editTextChanged, this, [this](const QString&) {
        if (!cbClienti->signalsBlocked()) cbClienti_Change();
    });
    connect(cbClienti, &QComboBox::activated, this, [this] { cbClienti_Click(); });
    txSconto->installEventFilter(this);
}

void frmKeys::Form_Load() {
    m_connessa = db::ApriConnessione(mConn, gConnectionString);
    if (!m_connessa) disabilitaTutto();
    if (m_connessa) {
        costruisciMenu();
        // The customers are read when the waiter first opens their list.
        AnagraficheAlBisogno(mConn, *cbClienti, *cbCodCli, QStringLiteral("C"));
    }
    ImpostaStileForm(*this);
    for (int i = 0; i <= 11; ++i) {
        cmdKeyNum[i]->setBackColor(kColoreTastiNumerici);
        cmdKeyNum[i]->setForeColor(0);
    }
    cmdStorno->setBackColor(gColButtons);
    if (m_connessa) segnaPagine();
    m_lista.svuotaEditor();
    mostraEditor();
    CurPage = 0;
    if (m_connessa) cmdPag_Click(0);
    CurTable = -1;
}

void frmKeys::disabilitaTutto() {
    for (QWidget* w : findChildren<QWidget*>()) w->setEnabled(false);
    // The way back to the sales screen stays.
    cmdBackToVendite->setEnabled(true);
    for (QWidget* p = cmdBackToVendite->parentWidget(); p && p != this; p = p->parentWidget()) p->setEnabled(true);
}

void frmKeys::costruisciMenu() {
    TV->clear();
    // The tree is built apart and handed to the view at once: thousands of
    // dishes added one by one to a shown tree each update the view.
    QList<QTreeWidgetItem*> categorie;
    try {
        db::Recordset rs;
        // The server sorts the lower-cased texts once each, the same order
        // as comparing them blind to case, at a fraction of the cost.
        rs.open(QStringLiteral("SELECT AR_CODICE,AR_CATMER1,CM1_DESCRIZIONE,AR_DESCRIZIONE FROM ARTICOLI INNER JOIN "
                               "CATMER1 ON ARTICOLI.AR_CATMER1=CATMER1.CM1_CODICE ORDER BY %1,%2")
                    .arg(mConn.caseBlindOrder(QStringLiteral("AR_CATMER1")),
                         mConn.caseBlindOrder(QStringLiteral("AR_DESCRIZIONE"))),
                mConn, db::cursortype::ForwardOnly, db::locktype::ReadOnly);
        QTreeWidgetItem* categoria = nullptr;
        QString ultima;
        for (; !rs.eof(); rs.moveNext()) {
            const QString cat = rs.text(QStringLiteral("AR_CATMER1"));
            if (!categoria || cat != ultima) {
                categoria = new QTreeWidgetItem(QStringList{rs.text(QStringLiteral("CM1_DESCRIZIONE"))});
                categorie << categoria;
                categoria->setData(0, Qt::UserRole, QStringLiteral("KC") + cat);
                QFont f = categoria->font(0);
                f.setBold(true);
                categoria->setFont(0, f);
                ultima = cat;
            }
            // Keys live on the items themselves, so an article coded like a
            // category's key cannot clash with it.
            auto* art = new QTreeWidgetItem(categoria, {rs.text(QStringLiteral("AR_DESCRIZIONE"))});
            art->setData(0, Qt::UserRole, QStringLiteral("K") + rs.text(QStringLiteral("AR_CODICE")));
        }
    } catch (const RuntimeError& e) {
        MostraErrore(e, QStringLiteral("menu tavoli"));
    }
    TV->addTopLevelItems(categorie);
}

void frmKeys::segnaPagine() {
    const std::array<bool, 9> segni = SegniPagine(mConn);
    for (int p = 0; p < 9; ++p) cmdPag[p]->setForeColor(segni[p] ? static_cast<int32_t>(kColoreAperto) : 0);
}

// ---------------------------------------------------------------- the map

int frmKeys::indiceTasto() const {
    return CurTable - CurPage * kTavoliPerPagina - 1;
}

void frmKeys::cmdPag_Click(int Index) {
    if (Index < 0 || Index > 8) return;
    CurPage = Index;
    PaginaTavoli pagina;
    for (int32_t i = 0; i < kTavoliPerPagina; ++i) pagina[i].caption = QString::number(Index * kTavoliPerPagina + i + 1);
    if (m_connessa) {
        try {
            pagina = LeggiPagina(mConn, Index);
        } catch (const RuntimeError& e) {
            MostraErrore(e, QStringLiteral("pagina tavoli"));
        }
    }
    for (int i = 0; i < kTavoliPerPagina; ++i) {
        cmdKey[i]->setCaption(pagina[i].caption);
        cmdKey[i]->setForeColor(static_cast<int32_t>(pagina[i].foreColor));
        cmdKey[i]->setProperty("Tag", pagina[i].tag);
    }
    cmdKey_Click(0);
}

void frmKeys::cmdKey_Click(int Index) {
    if (Index < 0 || Index >= kTavoliPerPagina) return;
    CurTable = Index + CurPage * kTavoliPerPagina + 1;
    lbTavolo->setText(QStringLiteral("Tavolo ") + QString::number(CurTable));
    QPalette pal = lbTavolo->palette();
    pal.setColor(QPalette::WindowText, vbColor(cmdKey[Index]->ForeColor()));
    lbTavolo->setPalette(pal);
    m_lista.righe.clear();
    m_lista.selezionata = 0;
    m_letto.clear();
    m_righeLette.clear();
    m_contoEmesso = false;
    // The list holds the stored order from here.
    m_ordineSuConto = false;
    for (stMultiButton* b : {cmdRistampa, cmdAnnullaInvio, cmdPreconto, cmdConto, cmdPagamento}) b->setEnabled(false);
    cmdPagamento->setCaption(QStringLiteral("libera tavolo"));
    int32_t id = static_cast<int32_t>(Val(cmdKey[Index]->property("Tag").toString()));
    if (m_connessa) {
        try {
            // The table's document as it is now, whatever the map drew: paid
            // and reopened elsewhere meanwhile, it is another document.
            if (const int32_t ora = DocumentoDelTavolo(mConn, CurTable); ora > 0) id = ora;
            std::optional<DocumentoTavolo> d;
            if (id > 0) d = LeggiDocumentoTavolo(mConn, id);
            const TastoTavolo tasto = TastoDocumento(QString::number(CurTable), d ? QString::number(id) : QString(),
                                                     d ? d->stato : QString());
            // The key shows it; a table paid or freed since the map was drawn
            // is free, and an order taken now goes on a new document.
            cmdKey[Index]->setProperty("Tag", tasto.tag);
            cmdKey[Index]->setCaption(tasto.caption);
            cmdKey[Index]->setForeColor(static_cast<int32_t>(tasto.foreColor));
            pal.setColor(QPalette::WindowText, vbColor(cmdKey[Index]->ForeColor()));
            lbTavolo->setPalette(pal);
            if (d) {
                m_letto = d->impronta;
                m_righeLette = d->righe;
                m_lista.righe = d->righe;
                m_contoEmesso = d->stato == QLatin1String("C");
                if (d->stato == QLatin1String("P")) {
                    cmdPreconto->setEnabled(true);
                    cmdConto->setEnabled(true);
                    cmdPagamento->setEnabled(true);
                } else if (d->stato == QLatin1String("C") || d->stato == QLatin1String("O")) {
                    cmdPagamento->setEnabled(true);
                } else {
                    cmdPreconto->setEnabled(true);
                    cmdConto->setEnabled(true);
                }
                const bool inviate = std::any_of(m_lista.righe.begin(), m_lista.righe.end(),
                                                 [](const RigaOrdine& r) { return r.col[10] == QLatin1String("*"); });
                if (inviate) {
                    cmdRistampa->setEnabled(true);
                    cmdAnnullaInvio->setEnabled(true);
                }
            }
        } catch (const RuntimeError& e) {
            MostraErrore(e, QStringLiteral("apertura tavolo"));
            m_lista.righe.clear();
        }
    }
    mostraLista();
    // The editor shows this table's last row, or nothing.
    m_lista.editor = {};
    mostraEditor();
    if (!m_lista.righe.empty()) ReadRow(static_cast<int>(m_lista.righe.size()));
    Totalizza();
    cmdAvviaPortata->setEnabled(!m_lista.righe.empty());
}

void frmKeys::cmdBackToVendite_Click() {
    CurTable = -1;
    // A bill the sales screen holds stays there, its table's: paid, it
    // settles the table; cleared, it goes back to the table.
    tornaAllaVendita();
}

void frmKeys::tornaAllaVendita() {
    (parentWidget() ? parentWidget() : this)->hide();
    hide();
    if (!m_vendita) return;
    // The sales screen's own frame in the main window comes to the front.
    QMdiSubWindow* figlio = nullptr;
    for (QWidget* p = m_vendita->parentWidget(); p && !figlio; p = p->parentWidget())
        figlio = qobject_cast<QMdiSubWindow*>(p);
    if (!figlio) return;
    figlio->showMaximized();
    figlio->raise();
    if (QMdiArea* area = figlio->mdiArea()) area->setActiveSubWindow(figlio);
}

// ---------------------------------------------------------------- the list

void frmKeys::mostraLista() {
    const QSignalBlocker blocco(lvSco);
    lvSco->clear();
    for (const RigaOrdine& r : m_lista.righe) {
        auto* it = new QTreeWidgetItem(lvSco);
        for (int c = 0; c < 11; ++c) it->setText(c, r.col[c]);
        if (r.col[10] == QLatin1String("*"))
            for (int c = 2; c <= 7; ++c) it->setForeground(c, vbColor(kColoreInviato));
    }
    if (m_lista.selezionata >= 1 && m_lista.selezionata <= lvSco->topLevelItemCount()) {
        lvSco->setCurrentItem(lvSco->topLevelItem(m_lista.selezionata - 1));
    } else {
        lvSco->clearSelection();
        lvSco->setCurrentItem(nullptr);
        if (lvSco->topLevelItemCount() > 0) lvSco->scrollToItem(lvSco->topLevelItem(lvSco->topLevelItemCount() - 1));
    }
}

void frmKeys::mostraEditor() {
    const std::array<QLabel*, 10> etichette = {lbIDReparto, lbCodice,     lbQuantità,  lbDesBreve,      lbPrezzo,
                                               lbSconto,    lbTotaleRiga, lbPuntiRiga, lbPrezzoListino, lbDescrizione};
    for (size_t c = 0; c < etichette.size(); ++c) etichette[c]->setText(m_lista.editor[c]);
}

void frmKeys::ReadRow(int row) {
    if (!m_lista.ReadRow(row)) {
        Suona(gDataPath + QStringLiteral("errore.wav"), true);
        return;
    }
    mostraEditor();
}

void frmKeys::DeleteRow(int row) {
    m_lista.DeleteRow(row);
    mostraLista();
    Totalizza();
}

void frmKeys::Totalizza() {
    const Conto c = ristorante::Totalizza(m_lista.righe, txSconto->text(), mClienteConCarta, mReparti);
    // Digits typed in hundredths stay as typed until the box is left: the
    // amount format would put the next digit after the decimals.
    const bool inCentesimi = m_digitaSconto && !c.scontoRifiutato && ImportoInCentesimi(txSconto->text());
    if (txSconto->text() != c.testoSconto && !inCentesimi) txSconto->setText(c.testoSconto);
    if (c.scontoRifiutato) txSconto->selectAll();
    lbTotale->setText(importo(c.totale));
    lbPuntiVen->setText(QString::number(c.punti));
}

// ---------------------------------------------------------------- the document

void frmKeys::riapriTavolo(int32_t tavolo) {
    cmdPag_Click(CurPage);
    // List, label, keys and CurTable all belong to the saved table.
    const int indice = tavolo - CurPage * kTavoliPerPagina - 1;
    if (indice >= 0 && indice < kTavoliPerPagina) cmdKey_Click(indice);
}

bool frmKeys::SalvaTavolo(int32_t tavolo, const QString& stato) {
    return salvaOrdine(tavolo, stato, nullptr);
}

bool frmKeys::salvaOrdine(int32_t tavolo, const QString& stato, const std::vector<RigaOrdine>* prima) {
    m_ultimoSalvataggio.reset();
    m_righeSalvate.clear();
    if (m_inAttesa || !m_connessa) return true;
    const int indice = indiceTasto();
    if (indice < 0 || indice >= kTavoliPerPagina) return true;
    RichiestaSalvataggio r;
    r.tavolo = tavolo;
    r.id = static_cast<int32_t>(Val(cmdKey[indice]->property("Tag").toString()));
    r.letto = m_letto;
    // A new order over an issued bill holds none of the rows read: each of
    // its dishes is new, whatever the bill holds.
    r.lette = m_ordineSuConto ? std::vector<RigaOrdine>{} : m_righeLette;
    r.stato = stato;
    r.righe = m_lista.righe;
    r.totale = Currency::fromDouble(LeggiNumero(lbTotale->text()));
    const Currency sconto = Currency::fromDouble(ImportoDigitato(txSconto->text()));
    r.sconto = sconto > Currency() ? sconto : Currency();

    // No key answers while the save or the register waits.
    m_inAttesa = true;
    setEnabled(false);
    EsitoSalvataggio esito;
    bool fallito = false;
    try {
        esito = SalvaDocumentoTavolo(mConn, r, mReparti, [](db::Connection& c) {
            const bool preso = frmLocked::LockTables(c, TabelleTavolo());
            if (preso) MostraOccupato();
            return preso;
        });
    } catch (const RuntimeError& e) {
        fallito = true;
        NascondiOccupato();
        MostraErrore(e, QString::fromLatin1(kLuogoSalvataggio));
    }
    NascondiOccupato();
    setEnabled(true);
    m_inAttesa = false;
    if (!fallito) {
        m_ultimoSalvataggio = esito.esito;
        m_righeSalvate = esito.scritte;
    }
    // A failed save leaves the order on screen as it was.
    if (fallito || esito.esito == Esito::Annullato) return true;

    if (esito.esito == Esito::Occupato || esito.esito == Esito::Cambiato) {
        // The waiter's new dishes are not lost: they come back over the
        // order stored now, to be confirmed again. Marks that the key put
        // on them were never stored: they come back unsent.
        RichiestaSalvataggio restituita = r;
        if (prima) restituita.righe = *prima;
        const std::vector<RigaOrdine> piatti = PiattiNonSalvati(restituita);
        const QString ricarica = piatti.empty()
                                     ? QStringLiteral("Il tavolo viene ricaricato.")
                                     : QStringLiteral("Il tavolo viene ricaricato con i piatti nuovi di questa "
                                                      "postazione, da confermare di nuovo.");
        avvisa(esito.esito == Esito::Occupato
                   ? QStringLiteral("Il tavolo ") + QString::number(tavolo) +
                         QStringLiteral(" è stato aperto da un'altra postazione: la comanda non è stata salvata. ") +
                         ricarica
                   : QStringLiteral("La comanda del tavolo ") + QString::number(tavolo) +
                         QStringLiteral(" è stata modificata da un'altra postazione: le modifiche non sono state "
                                        "salvate. ") +
                         ricarica);
        const bool ordineNuovo = m_ordineSuConto;
        riapriTavolo(tavolo);
        if (!piatti.empty() && CurTable == tavolo) {
            // Over a bill still issued the order entry goes on with the new
            // order alone; otherwise the dishes join the order stored now.
            if (ordineNuovo && m_contoEmesso && picModificaComanda->isVisible()) {
                m_ordineSuConto = true;
                m_lista.righe = RimettiPiatti({}, restituita);
            } else {
                m_lista.righe = RimettiPiatti(std::move(m_lista.righe), restituita);
            }
            m_lista.modificata = true;
            mostraLista();
            Totalizza();
            cmdAvviaPortata->setEnabled(true);
            return false;
        }
        return true;
    }

    mClienteConCarta = false;
    cmdKey[indice]->setProperty("Tag", esito.esito == Esito::Salvato ? QString::number(esito.id) : QString());
    cmdStorno->setBackColor(gColButtons);
    m_lista.storno = false;
    for (QLabel* l : {lbCodice, lbDesBreve, lbDescrizione, lbPrezzo, lbQuantità, lbSconto, lbTotaleRiga}) l->clear();
    txInput->clear();
    // The pre-bill lists what the save stored: on a table paid meanwhile
    // that is only what this window added.
    std::vector<RigaOrdine> stampate;
    for (const int i : esito.scritte) stampate.push_back(r.righe[static_cast<size_t>(i)]);
    riapriTavolo(tavolo);
    if (txInput->isVisible()) txInput->setFocus();
    // The bill of this table that this till holds still charges a dish taken
    // off or changed now: the cashier takes the bill again before paying.
    if (esito.esito == Esito::Salvato && bn::frmKeys.Conto.id == esito.id) {
        QStringList tolti;
        try {
            tolti = PiattiTolti(mConn, bn::frmKeys.Conto);
        } catch (const RuntimeError&) {
            // The payment checks it again.
        }
        if (!tolti.isEmpty())
            avvisa(QStringLiteral("Il conto del tavolo ") + QString::number(tavolo) +
                   QStringLiteral(", aperto in cassa, comprende ancora ") + tolti.join(QStringLiteral(", ")) +
                   QStringLiteral(": chiedere di nuovo il \"conto\" prima di incassare."));
    }

    // The pre-bill goes to the register once the order is stored and the
    // tables are free for the other terminals.
    if (stato == QLatin1String("P") && esito.esito == Esito::Salvato) {
        m_inAttesa = true;
        setEnabled(false);
        MostraOccupato();
        const EsitoPreconto p = StampaPreconto(tavolo, stampate);
        NascondiOccupato();
        setEnabled(true);
        m_inAttesa = false;
        if (p == EsitoPreconto::Rifiutato)
            avvisa(QStringLiteral("Il registratore di cassa non ha stampato il preconto del tavolo ") +
                   QString::number(tavolo) + QStringLiteral(": premere di nuovo \"preconto\" per ristamparlo."));
    }
    return true;
}

void frmKeys::cmdPreconto_Click() {
    SalvaTavolo(CurTable, QStringLiteral("P"));
}

// ---------------------------------------------------------------- customer and bill

void frmKeys::cbClienti_Change() {
    if (cbClienti->currentText().isEmpty()) {
        {
            const QSignalBlocker b(cbClienti);
            cbClienti->setCurrentIndex(-1);
        }
        cbClienti_Click();
        return;
    }
    if (!m_connessa) return;
    const QSignalBlocker b(cbClienti);
    const QString testo = cbClienti->currentText();
    CercaClienteCombo(mConn, *cbClienti, *cbCodCli);
    if (cbClienti->currentIndex() >= 0) {
        cbClienti_Click();
    }
    if (cbClienti->currentText().isEmpty()) cbClienti->setEditText(testo);
}

void frmKeys::cbClienti_Click() {
    cbCodCli->setCurrentIndex(cbClienti->currentIndex());
    const QString chiave = cbClienti->currentIndex() >= 0 ? cbCodCli->currentText() : QString();
    if (!m_connessa) return;
    bool letto = true;
    const ClienteVendita c = leggiClienteVendita(mConn, chiave, &letto);
    if (!letto) return;
    mClienteConCarta = c.scelto && c.conCard;
    lbPuntiCli->setText(mClienteConCarta ? QString::number(c.punti) : QStringLiteral("0"));
}

void frmKeys::cmdBrowseCli_Click() {
    Suona(cartellaProgramma() + QStringLiteral("/Key.wav"), true);
    const auto& scheda = finestreClienti().nuovoCliente;
    if (!scheda) return;
    const QString codice = scheda();
    QApplication::processEvents();
    // The customer window wrote through its own connection.
    mConn.close();
    m_connessa = db::ApriConnessione(mConn, gConnectionString);
    if (!m_connessa) {
        avvisa(QStringLiteral("Connessione al database non riuscita: la finestra dei tavoli non può proseguire. "
                              "Tornare alla vendita immediata e riaprire i tavoli."));
        disabilitaTutto();
        return;
    }
    const QSignalBlocker b(cbClienti);
    CercaAnagrafica(mConn, *cbClienti, *cbCodCli, QStringLiteral("C"), QString());
    cbClienti->setEditText(codice);
    if (cbClienti->count() > 0 && !codice.isEmpty()) {
        CercaClienteCombo(mConn, *cbClienti, *cbCodCli);
        if (cbClienti->currentIndex() >= 0) cbClienti_Click();
    }
    RinfrescaForm(*this);
}

void frmKeys::txSconto_Change() {
    const int cursore = txSconto->cursorPosition();
    const QString digitato = txSconto->text();
    {
        const QSignalBlocker b(txSconto);
        m_digitaSconto = true;
        Totalizza();
        m_digitaSconto = false;
    }
    if (txSconto->text() == digitato && ImportoInCentesimi(digitato)) return;
    const int fine = static_cast<int>(txSconto->text().size());
    const int da = std::min(cursore, fine);
    txSconto->setSelection(fine, da - fine);
}

bool frmKeys::eventFilter(QObject* watched, QEvent* event) {
    // Entering the discount box selects it all, so typing replaces it.
    if (watched == txSconto && event->type() == QEvent::FocusIn)
        QTimer::singleShot(0, txSconto, [this] { txSconto->selectAll(); });
    return QWidget::eventFilter(watched, event);
}

void frmKeys::lvSco_ItemClick() {
    QTreeWidgetItem* it = lvSco->currentItem();
    if (picModificaComanda->isVisible() && it) {
        m_lista.selezionata = lvSco->indexOfTopLevelItem(it) + 1;
        ReadRow(m_lista.selezionata);
        return;
    }
    m_lista.selezionata = 0;
    lvSco->clearSelection();
    lvSco->setCurrentItem(nullptr);
    ReadRow(static_cast<int>(m_lista.righe.size()));
}

void frmKeys::lvSco_DblClick() {
    if (chiedi(QStringLiteral("Confermi eliminazione totale della comanda?")) != 6) return;
    m_lista.righe.clear();
    m_lista.selezionata = 0;
    mostraLista();
    SalvaTavolo(CurTable, QString());
}

void frmKeys::cmdConto_Click() {
    const int indice = indiceTasto();
    if (indice < 0 || indice >= kTavoliPerPagina) return;
    const int32_t id = static_cast<int32_t>(Val(cmdKey[indice]->property("Tag").toString()));
    const int32_t tavolo = CurTable;
    tornaAllaVendita();
    if (!m_vendita) return;
    const EsitoPresaConto esito = m_vendita->CaricaTavolo(id);
    // The table changed at another till since this window read it: the
    // waiter sees it again as it is now.
    if (esito == EsitoPresaConto::Emesso || esito == EsitoPresaConto::Assente) tornaAlTavolo(tavolo);
}

void frmKeys::tornaAlTavolo(int32_t tavolo) {
    QWidget* finestra = parentWidget() ? parentWidget() : this;
    show();
    finestra->showMaximized();
    finestra->raise();
    if (auto* figlio = qobject_cast<QMdiSubWindow*>(finestra))
        if (QMdiArea* area = figlio->mdiArea()) area->setActiveSubWindow(figlio);
    riapriTavolo(tavolo);
}

void frmKeys::cmdPagamento_Click() {
    m_lista.righe.clear();
    m_lista.selezionata = 0;
    mostraLista();
    SalvaTavolo(CurTable, QString());
}

// ---------------------------------------------------------------- order entry

void frmKeys::UpdateRow(int& row) {
    const bool nuova = row == -1 && !m_lista.storno;
    const bool scritta = m_lista.UpdateRow(row);
    if (scritta && nuova) Suona(cartellaProgramma() + QStringLiteral("/rowok.wav"), true);
    cmdStorno->setBackColor(m_lista.storno ? kColoreStorno : gColButtons);
    mostraLista();
    mostraEditor();
}

void frmKeys::TV_Click() {
    QTreeWidgetItem* nodo = TV->currentItem();
    if (!nodo) return;
    // A category adds nothing; one touch opens or closes it.
    if (nodo->font(0).bold()) {
        nodo->setExpanded(!nodo->isExpanded());
        return;
    }
    if (m_lista.righe.empty()) {
        m_lista.NuovaPortata();
        cmdStorno->setBackColor(m_lista.storno ? kColoreStorno : gColButtons);
        mostraLista();
    }
    QString codice = nodo->data(0, Qt::UserRole).toString().mid(1);
    QString spec1, spec2;
    double quantita = 1;
    bool silenzioso = false;
    db::Recordset rs;
    if (m_connessa && CercaArticolo(mConn, rs, codice, spec1, spec2, quantita, false, silenzioso)) {
        std::array<QString, 10>& e = m_lista.editor;
        e[1] = rs.text(QStringLiteral("AR_CODICE"));
        e[3] = rs.text(QStringLiteral("AR_DESBREVE"));
        e[9] = rs.text(QStringLiteral("AR_DESCRIZIONE"));
        e[0] = rs.text(QStringLiteral("AR_REPARTO"));
        const QVariant prezzo = rs.value(QStringLiteral("AR_PREZZO"));
        e[4] = e[8] = prezzo.isNull() ? QString() : importo(Currency::fromDouble(prezzo.toDouble()));
        e[7] = QStringLiteral("0");
        e[2] = CStr(quantita);
        e[5] = QStringLiteral("0");
        if (gAvvisaNonDisponibili)
            m_lista.giacenza = [this](const QString& c) {
                return std::make_pair(GiacenzaArticolo(mConn, c, QString(), QString(), true),
                                      ScortaMinima(mConn, c, QString(), QString(), true));
            };
        else
            m_lista.giacenza = nullptr;
        int riga = -1;
        UpdateRow(riga);
    }
    Totalizza();
}

void frmKeys::cmdKeyNum_Click(int Index) {
    if (Index <= 11) {
        if (const std::optional<QString> testo = ListaOrdine::TastoNumerico(Index, txInput->text()))
            txInput->setText(*testo);
        else
            Suona(QStringLiteral("none"), true);
        return;
    }
    if (Index == 12) {
        if (!txInput->text().trimmed().isEmpty()) {
            txInput->clear();
            return;
        }
        if (m_lista.righe.empty()) return;
        const bool selezionata = m_lista.selezionata > 0;
        if (chiedi(selezionata ? QStringLiteral("Confermi eliminazione della riga selezionata?")
                               : QStringLiteral("Confermi eliminazione dell'ultima riga?")) == 6)
            DeleteRow(m_lista.rigaDaEliminare());
        return;
    }
    if (Index == 14 || Index == 15) {
        const QString digitato = txInput->text();
        // A price is typed as at the till, in hundredths when so set.
        const double valore = Index == 14 ? ImportoDigitato(digitato) : LeggiNumero(digitato);
        if (m_lista.CambiaRiga(Index == 14, valore)) {
            cmdStorno->setBackColor(m_lista.storno ? kColoreStorno : gColButtons);
            mostraLista();
            mostraEditor();
            Totalizza();
            txInput->clear();
        }
    }
}

void frmKeys::cmdNuovaPortata_Click() {
    m_lista.NuovaPortata();
    cmdStorno->setBackColor(m_lista.storno ? kColoreStorno : gColButtons);
    mostraLista();
    mostraEditor();
}

void frmKeys::cmdModificaComanda_Click() {
    if (cmdModificaComanda->Caption() == QLatin1String("modifica comanda")) {
        fraTavoli->hide();
        picModificaComanda->show();
        cmdModificaComanda->setCaption(QStringLiteral("ritorna a tavoli"));
        ordineSulConto();
        return;
    }
    if (m_ordineSuConto && std::all_of(m_lista.righe.begin(), m_lista.righe.end(),
                                       [](const RigaOrdine& r) { return r.portata(); })) {
        // Nothing ordered over the settled bill: nothing to save, and the
        // table shows its bill again.
        chiudiModificaComanda();
        cmdRipristina_Click();
        return;
    }
    // Dishes a refused save gave back keep the order entry open.
    if (m_lista.modificata && !SalvaTavolo(CurTable, QString())) return;
    chiudiModificaComanda();
    if (!m_lista.righe.empty()) cmdAvviaPortata->setEnabled(true);
}

void frmKeys::chiudiModificaComanda() {
    m_ordineSuConto = false;
    picModificaComanda->hide();
    fraTavoli->show();
    m_lista.selezionata = 0;
    lvSco->clearSelection();
    lvSco->setCurrentItem(nullptr);
    cmdModificaComanda->setCaption(QStringLiteral("modifica comanda"));
}

void frmKeys::cmdStorno_Click() {
    m_lista.storno = cmdStorno->BackColor() == gColButtons;
    cmdStorno->setBackColor(m_lista.storno ? kColoreStorno : gColButtons);
}

void frmKeys::cmdRipristina_Click() {
    const int indice = indiceTasto();
    if (indice >= 0 && indice < kTavoliPerPagina) cmdKey_Click(indice);
}

void frmKeys::ordineSulConto() {
    // The rows of a bill issued at the till are settled: what is ordered
    // now is a new order, sent to the kitchen and paid on its own.
    m_ordineSuConto = m_contoEmesso;
    if (!m_ordineSuConto) return;
    m_lista.righe.clear();
    m_lista.selezionata = 0;
    m_lista.editor = {};
    mostraLista();
    mostraEditor();
    Totalizza();
    cmdAvviaPortata->setEnabled(false);
}

// ---------------------------------------------------------------- the kitchen

void frmKeys::cmdAvviaPortata_Click() {
    const std::vector<RigaOrdine> prima = m_lista.righe;
    const int32_t tavolo = CurTable;
    const QString etichetta = lbTavolo->text();
    const ListaOrdine::Invio invio = m_lista.AvviaPortata();
    const std::vector<RigaOrdine> segnate = m_lista.righe;
    // Which rows of the list as marked were sent before this press: a course
    // made of dishes added to a sent one adds its header, and then `prima`
    // does not line up with it (none of that course's dishes was sent).
    std::vector<bool> giaInviata(segnate.size(), false);
    if (segnate.size() == prima.size())
        for (size_t i = 0; i < prima.size(); ++i) giaInviata[i] = prima[i].inviata();
    mostraLista();
    const bool niente = invio.intestazione == 0 && invio.piatti.empty();
    const bool comande = !niente && LeggiIni(QStringLiteral("STAMPACOMANDE"), QStringLiteral("1"),
                                             QStringLiteral("RISTORAZIONE")) == QLatin1String("1");
    // The marks are stored before anything goes to the kitchen, against the
    // order as it is now: a table paid, closed or changed at another
    // workstation since this window read it sends nothing.
    if (!salvaSegni(prima)) return;
    if (niente) {
        // Nothing was waiting: the waiter is told, and the last course's
        // tickets stay for "ristampa ultima portata".
        avvisa(QStringLiteral("Nessuna portata da inviare: i piatti del tavolo ") + QString::number(tavolo) +
               QStringLiteral(" sono già stati inviati."));
    } else if (comande) {
        // The tickets hold the dishes this press marked that the save
        // stored, never the list as it was before the save.
        ListaOrdine::Invio inviato{invio.intestazione, invio.portata, {}};
        for (const int pos : invio.piatti) {
            const size_t i = static_cast<size_t>(pos - 1);
            if (i < giaInviata.size() && !giaInviata[i] &&
                std::find(m_righeSalvate.begin(), m_righeSalvate.end(), pos - 1) != m_righeSalvate.end())
                inviato.piatti.push_back(pos);
        }
        if (!inviato.piatti.empty()) {
            QStringList avvisi;
            PrintersQueue code = CodePortata(mConn, etichetta, segnate, inviato, avvisi);
            for (const QString& a : avvisi) avvisa(a);
            mPrintersQueue = std::move(code);
            stampaComande();
        }
    }
    cmdAnnullaInvio->setEnabled(true);
    cmdRistampa->setEnabled(true);
}

void frmKeys::cmdAnnullaInvio_Click() {
    // The course whose mark goes: the last one sent.
    int a = 0;
    for (int i = static_cast<int>(m_lista.righe.size()); i >= 1 && a == 0; --i)
        if (m_lista.righe[i - 1].portata() && m_lista.righe[i - 1].inviata()) a = i;
    const std::vector<RigaOrdine> prima = m_lista.righe;
    m_lista.AnnullaInvio();
    mostraLista();
    if (!salvaSegni(prima)) return;
    if (a == 1) {
        cmdAnnullaInvio->setEnabled(false);
        cmdRistampa->setEnabled(false);
    }
    cmdAvviaPortata->setEnabled(true);
}

bool frmKeys::salvaSegni(const std::vector<RigaOrdine>& prima) {
    salvaOrdine(CurTable, QString(), &prima);
    if (m_ultimoSalvataggio == Esito::Salvato || m_ultimoSalvataggio == Esito::Liberato) return true;
    // A refused save has shown the table as it is now, keys and all; one
    // that stored nothing leaves the marks as they were.
    if (!m_ultimoSalvataggio || m_ultimoSalvataggio == Esito::Annullato) {
        m_lista.righe = prima;
        mostraLista();
    }
    return false;
}

void frmKeys::cmdRistampa_Click() {
    if (LeggiIni(QStringLiteral("STAMPACOMANDE"), QStringLiteral("1"), QStringLiteral("RISTORAZIONE")) !=
        QLatin1String("1"))
        return;
    // The tickets are made again from the table on show, as its order marks
    // its last course sent: also after the program was restarted, or when
    // this window last sent another table's course.
    const ListaOrdine::Invio invio = m_lista.UltimaPortata();
    if (invio.piatti.empty()) {
        avvisa(QStringLiteral("Nessuna portata inviata da ristampare per il tavolo ") +
               QString::number(CurTable) + QLatin1Char('.'));
        return;
    }
    QStringList avvisi;
    PrintersQueue code = CodePortata(mConn, lbTavolo->text(), m_lista.righe, invio, avvisi);
    for (const QString& a : avvisi) avvisa(a);
    mPrintersQueue = std::move(code);
    stampaComande();
}

void frmKeys::stampaComande() {
    m_inAttesa = true;
    setEnabled(false);
    const QStringList falliti = mPrintersQueue.PrintAll(mConn, false);
    setEnabled(true);
    m_inAttesa = false;
    // A ticket that did not go out keeps its dishes marked: "ristampa
    // ultima portata" sends it again.
    for (const QString& f : falliti)
        avvisa(QStringLiteral("Comanda non stampata: ") + f +
               QStringLiteral(". Premere \"ristampa ultima portata\" per inviarla di nuovo."));
}

} // namespace bn::ristorante
