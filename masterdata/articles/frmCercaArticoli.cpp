/*
 * Searches articles by category and text and leaves the chosen code in m_tag. The category type
 * and the search mode feed scegliTipo, which fills lsCat; a change of its current row runs
 * cercaArticoli, which loads the result table. Choosing or cancelling sets or clears m_tag and
 * then hides the window, and hideEvent announces that through nascosto. One shared window is
 * created on demand by istanza and kept between uses, so text, mode and list carry over until
 * scarta deletes it.
 */
#include "masterdata/articles/frmCercaArticoli.h"

#include "base/RuntimeError.h"
#include "components/avvisora/clsMSGs.h"
#include "core/CommonHelpers.h"
#include "core/FormStyle.h"
#include "core/ProgramState.h"
#include "core/StoreRecord.h"
#include "core/Translation.h"
#include "db/DbAccess.h"
#include "masterdata/articles/frmArticoli.h"
#include "widgets/stMultiButton.h"
#include "widgets/FieldExit.h"

#include <QApplication>
#include <QCheckBox>
#include <QEventLoop>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QTableView>
#include <QVBoxLayout>

#include <memory>

namespace bn {

namespace {

// Empty until setMostraGiacenze supplies a function; until then cmdDisponibilita_Click can only
// show a message.
MostraGiacenzeArticolo g_mostraGiacenze;
frmCercaArticoli* g_istanza = nullptr;

} // namespace

void setMostraGiacenze(MostraGiacenzeArticolo mostra) { g_mostraGiacenze = std::move(mostra); }

frmCercaArticoli& frmCercaArticoli::istanza() {
    if (!g_istanza) g_istanza = new frmCercaArticoli();
    return *g_istanza;
}

// References handed out by istanza() are dead after this; the next call to istanza() builds a new
// window.
void frmCercaArticoli::scarta() {
    delete g_istanza;
    g_istanza = nullptr;
}

frmCercaArticoli::frmCercaArticoli(QWidget* parent) : QDialog(parent) {
    setObjectName(QStringLiteral("frmCercaArticoli"));
    setWindowTitle(Traduci(QStringLiteral("ricerca articoli")));
    resize(900, 600);
    auto* principale = new QHBoxLayout(this);
    auto* sinistra = new QVBoxLayout;
    auto* destra = new QVBoxLayout;
    principale->addLayout(sinistra);
    principale->addLayout(destra, 1);

    // A caption's index is also the value later cast to TipoCategoria or ModoRicerca, so the order
    // in both arrays has to match those enums.
    const QString tipi[3] = {Traduci(QStringLiteral("reparto")), Traduci(gNomeCatMer1), Traduci(gNomeCatMer2)};
    const QString modi[3] = {Traduci(QStringLiteral("inizio descr.")), Traduci(QStringLiteral("contenuto descr.")),
                             Traduci(QStringLiteral("codice/barcode"))};
    for (int i = 0; i < 3; ++i) {
        opList[i] = new QPushButton(tipi[i], this);
        opList[i]->setObjectName(QStringLiteral("opList_%1").arg(i));
        sinistra->addWidget(opList[i]);
        connect(opList[i], &QPushButton::clicked, this, [this, i] { scegliTipo(i); });
        opLike[i] = new QPushButton(modi[i], this);
        opLike[i]->setObjectName(QStringLiteral("opLike_%1").arg(i));
        connect(opLike[i], &QPushButton::clicked, this, [this, i] { scegliModo(i); });
    }
    lsCat = new QListWidget(this);
    lsCat->setObjectName(QStringLiteral("lsCat"));
    sinistra->addWidget(lsCat, 1);

    txDesc = new QLineEdit(this);
    txDesc->setObjectName(QStringLiteral("txDesc"));
    cmdAggiorna = new stMultiButton(this);
    cmdAggiorna->setObjectName(QStringLiteral("cmdAggiorna"));
    cmdAggiorna->setCaption(Traduci(QStringLiteral("aggiorna lista")));
    // The button has no size of its own: without one the layout gives it no height.
    cmdAggiorna->setMinimumSize(140, 36);
    auto* cima = new QGridLayout;
    cima->addWidget(txDesc, 0, 0);
    cima->addWidget(cmdAggiorna, 1, 0);
    auto* modiLayout = new QHBoxLayout;
    for (QPushButton* b : opLike) modiLayout->addWidget(b);
    cima->addLayout(modiLayout, 0, 1, 2, 1);
    destra->addLayout(cima);
    ckNascondiBloccati = new QCheckBox(QStringLiteral("non mostrare articoli nascosti"), this);
    ckNascondiBloccati->setObjectName(QStringLiteral("ckNascondiBloccati"));
    ckNascondiBloccati->setChecked(true);
    destra->addWidget(ckNascondiBloccati);
    LV = new QTableView(this);
    LV->setObjectName(QStringLiteral("LV"));
    m_risultati = new articoli::ModelloRisultati(this);
    m_risultati->setIntestazioni(
        {Traduci(QStringLiteral("codice")), Traduci(QStringLiteral("descrizione")), Traduci(QStringLiteral("prezzo"))});
    LV->setModel(m_risultati);
    LV->setSelectionBehavior(QAbstractItemView::SelectRows);
    LV->setSelectionMode(QAbstractItemView::SingleSelection);
    LV->setEditTriggers(QAbstractItemView::NoEditTriggers);
    LV->verticalHeader()->hide();
    LV->horizontalHeader()->setSectionResizeMode(1, QHeaderView::Stretch);
    destra->addWidget(LV, 1);

    auto* fondo = new QHBoxLayout;
    // b is a reference to the member pointer, so each call fills in the member itself.
    auto bottone = [&](stMultiButton*& b, const QString& nome, const QString& didascalia) {
        b = new stMultiButton(this);
        b->setObjectName(nome);
        b->setCaption(Traduci(didascalia));
        b->setMinimumSize(140, 36);
        fondo->addWidget(b);
    };
    bottone(cmdArticoli, QStringLiteral("cmdArticoli"), QStringLiteral("inserisci o modifica articolo"));
    bottone(cmdDisponibilita, QStringLiteral("cmdDisponibilità"), QStringLiteral("mostra disponibilità"));
    bottone(cmdSeleziona, QStringLiteral("cmdSeleziona"), QStringLiteral("seleziona"));
    bottone(cmdAnnulla, QStringLiteral("cmdAnnulla"), QStringLiteral("annulla"));
    destra->addLayout(fondo);

    // Row -1 means no current row and starts no search.
    connect(lsCat, &QListWidget::currentRowChanged, this, [this](int riga) {
        if (riga >= 0) cercaArticoli();
    });
    connect(cmdAggiorna, &stMultiButton::Click, this, &frmCercaArticoli::cmdAggiorna_Click);
    connect(cmdSeleziona, &stMultiButton::Click, this, &frmCercaArticoli::cmdSeleziona_Click);
    connect(cmdAnnulla, &stMultiButton::Click, this, &frmCercaArticoli::cmdAnnulla_Click);
    connect(cmdArticoli, &stMultiButton::Click, this, &frmCercaArticoli::cmdArticoli_Click);
    connect(cmdDisponibilita, &stMultiButton::Click, this, &frmCercaArticoli::cmdDisponibilita_Click);
    connect(LV, &QTableView::doubleClicked, this, &frmCercaArticoli::cmdSeleziona_Click);
    txDesc->installEventFilter(this);
    onFieldExit(txDesc, [this] { txDesc_LostFocus(); });

    if (!db::ApriConnessione(m_conn, gConnectionString))
        for (QWidget* w : findChildren<QWidget*>()) w->setEnabled(false);
    ImpostaStileForm(*this);
    // The mode comes first because scegliTipo reads m_modo when it loads the categories. txDesc is
    // still empty, so scegliModo starts no search here.
    scegliModo(0);
    scegliTipo(0);
}

frmCercaArticoli::~frmCercaArticoli() {
    // Also covers a window deleted by some other way than scarta, so that istanza() does not
    // return a dangling pointer.
    if (g_istanza == this) g_istanza = nullptr;
    m_risultati->svuota();
    m_conn.close();
}

void frmCercaArticoli::dipingi(std::array<QPushButton*, 3>& gruppo, int scelto) {
    for (int i = 0; i < 3; ++i)
        gruppo[i]->setStyleSheet(i == scelto ? QStringLiteral("background-color: white; color: black;") : QString());
}

// A new mode searches again only if there is text to match; with a blank box it is just stored for
// later.
void frmCercaArticoli::scegliModo(int modo) {
    m_modo = modo;
    dipingi(opLike, modo);
    if (!txDesc->text().trimmed().isEmpty()) cmdAggiorna_Click();
}

void frmCercaArticoli::scegliTipo(int tipo) {
    m_tipo = tipo;
    dipingi(opList, tipo);
    if (!m_conn.isOpen()) return;
    // Read into a local list first, so an error leaves the old categories on show.
    QList<articoli::VoceCategoria> voci;
    try {
        voci = articoli::leggiCategorie(m_conn, static_cast<articoli::TipoCategoria>(tipo), txDesc->text(),
                                        static_cast<articoli::ModoRicerca>(m_modo));
    } catch (const RuntimeError& e) {
        MostraErrore(e, QStringLiteral("ricerca articoli"));
        return;
    }
    // Signals are held back while the list is rebuilt, or a change of current row could start a
    // search. Ending at row -1 means a later setCurrentRow(0) is a real change and does search.
    const QSignalBlocker blocco(lsCat);
    lsCat->clear();
    for (const articoli::VoceCategoria& v : voci) {
        auto* voce = new QListWidgetItem(v.descrizione, lsCat);
        voce->setData(Qt::UserRole, v.chiave);
    }
    lsCat->setCurrentRow(-1);
}

// Reloads the categories for the trimmed text and then selects the first, which runs the search
// through currentRowChanged.
void frmCercaArticoli::txDesc_LostFocus() {
    txDesc->setText(txDesc->text().trimmed());
    scegliTipo(m_tipo);
    QApplication::processEvents();
    if (lsCat->count() > 0) lsCat->setCurrentRow(0);
}

void frmCercaArticoli::cercaArticoli() {
    const QListWidgetItem* voce = lsCat->currentItem();
    if (!voce || !m_conn.isOpen()) return;
    MostraOccupato();
    try {
        m_risultati->cerca(m_conn, articoli::ricercaArticoli(
                                       m_conn, static_cast<articoli::TipoCategoria>(m_tipo),
                                       voce->data(Qt::UserRole).toString(),
                                       txDesc->text(), static_cast<articoli::ModoRicerca>(m_modo),
                                       ckNascondiBloccati->isChecked()));
    } catch (const RuntimeError& e) {
        m_risultati->svuota();
        MostraErrore(e, QStringLiteral("ricerca articoli"));
    }
    // Reached after a RuntimeError too, since the catch does not rethrow.
    NascondiOccupato();
}

void frmCercaArticoli::cmdAggiorna_Click() {
    if (lsCat->count() == 0) return;
    // Setting the row that is already current emits no signal, so row 0 is searched directly. From
    // row 3, moving to row 0 starts the search through currentRowChanged.
    if (lsCat->currentRow() == 0)
        cercaArticoli();
    else
        lsCat->setCurrentRow(0);
}

QString frmCercaArticoli::codiceSelezionato() const {
    const QModelIndexList righe = LV->selectionModel()->selectedRows();
    return righe.isEmpty() ? QString() : m_risultati->codice(righe.first().row());
}

void frmCercaArticoli::cmdSeleziona_Click() {
    const QString codice = codiceSelezionato();
    if (codice.isEmpty()) return;
    // Set before hide(), because hiding ends exec() and the wait in mostraDiNuovo, and the code
    // must be in place by then.
    m_tag = codice;
    hide();
}

void frmCercaArticoli::cmdAnnulla_Click() {
    m_tag.clear();
    hide();
}

void frmCercaArticoli::mostraDiNuovo() {
    setModal(true);
    show();
    QEventLoop attesa;
    connect(this, &frmCercaArticoli::nascosto, &attesa, &QEventLoop::quit);
    // The signal is connected before this check. If the window is already hidden, nascosto has
    // been and gone, and the loop would have nothing to end it.
    if (isVisible()) attesa.exec();
}

void frmCercaArticoli::cmdArticoli_Click() {
    const QString codice = codiceSelezionato();
    hide();
    QApplication::processEvents();
    auto articoli = std::make_unique<frmArticoli>();
    // The unique_ptr owns the window; letting Qt delete it on close too would free it twice and
    // break the isVisible() test below.
    articoli->setAttribute(Qt::WA_DeleteOnClose, false);
    articoli->setRicercaChiamante(this);
    articoli->show();
    if (!codice.isEmpty()) articoli->LeggiArticoloSuForm(codice);
    // Cleared after loading, so that a value left from before can't end the loop at once.
    KillFrmArticoli = false;
    // Closing the article window from its title bar counts as its exit.
    while (!KillFrmArticoli && articoli->isVisible()) {
        // Sleeps until an event arrives; the second call then handles what is still queued without
        // waiting, so the loop does not spin.
        QApplication::processEvents(QEventLoop::WaitForMoreEvents);
        QApplication::processEvents();
        articoli->cmdEsci->show();
        articoli->raise();
    }
    KillFrmArticoli = false;
}

void frmCercaArticoli::cmdDisponibilita_Click() {
    const QString codice = codiceSelezionato();
    if (codice.isEmpty()) return;
    if (!g_mostraGiacenze) {
        if (gMsg) gMsg->MsgBox(QStringLiteral("Disponibilità di magazzino non disponibile"));
        return;
    }
    g_mostraGiacenze(m_conn, codice, 0);
}

// Selecting, cancelling and closing from the title bar all pass through here, so each of them ends
// the wait in mostraDiNuovo.
void frmCercaArticoli::hideEvent(QHideEvent* event) {
    QDialog::hideEvent(event);
    emit nascosto();
}

bool frmCercaArticoli::eventFilter(QObject* watched, QEvent* event) {
    if (watched == txDesc) {
        if (event->type() == QEvent::KeyPress) {
            const int tasto = static_cast<QKeyEvent*>(event)->key();
            // Return moves on to the category list and is consumed; passed on, it could make
            // QDialog press one of its push buttons.
            if (tasto == Qt::Key_Return || tasto == Qt::Key_Enter) {
                lsCat->setFocus();
                if (lsCat->count() > 0) lsCat->setCurrentRow(0);
                return true;
            }
        }
    }
    return QDialog::eventFilter(watched, event);
}

} // namespace bn
