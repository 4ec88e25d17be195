/*
 * Connects the controls of the takings window to the functions that load, save and invoice, and
 * shows their results. One ControlloCassa per window, made on first use, receives the widget
 * signals: a filter change reloads a list, a click on a row fills its panel, and a save passes the
 * panel's values on and acts on the esito that comes back. Customer combos work in pairs, one with
 * names and one with "store|code" keys at the same index, so both must move together. While code
 * changes controls itself, m_riempimento and m_caricaRiga keep the handlers from reacting as if
 * the user had done it.
 */
#include "cash/PagineCassa.h"

#include "base/Clock.h"
#include "base/VbColor.h"
#include "base/VbFormat.h"
#include "cash/FatturaBuoniPasto.h"
#include "cash/FatturaDifferita.h"
#include "cash/ListeIncassi.h"
#include "cash/RegistroCassa.h"
#include "cash/frmIncassi.h"
#include "components/avvisora/clsMSGs.h"
#include "core/CommonHelpers.h"
#include "core/FileLookup.h"
#include "core/ProgramState.h"
#include "core/SettingsCatalogue.h"
#include "core/StoreRecord.h"
#include "core/StampeDocumenti.h"
#include "core/Suona.h"
#include "core/Translation.h"
#include "core/services/RicercaAnagrafiche.h"
#include "core/services/ServiziFinestre.h"
#include "db/Connection.h"
#include "db/Recordset.h"
#include "db/DbAccess.h"
#include "shell/AreaRights.h"
#include "shell/frmPrintLV.h"
#include "widgets/KeyedGrid.h"
#include "widgets/stMultiButton.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDateTimeEdit>
#include <QEvent>
#include <QFrame>
#include <QLabel>
#include <QLineEdit>
#include <QRadioButton>
#include <QTableWidget>
#include <QTimer>
#include <QTreeWidget>

namespace bn {

namespace {

// A reference to the one stored function, so impostaCercaClienteDialogo can replace it and
// cmdCercaCli_Click can test whether one has been set.
CercaClienteDialogo& dialogoClienti() {
    static CercaClienteDialogo f;
    return f;
}

// Translates the text before showing it, so callers pass the Italian source string. Without a gMsg
// the notice is dropped.
void avviso(const QString& testo) {
    if (gMsg) gMsg->MsgBox(Traduci(testo), 8);
}

void suonaTasto() { Suona(cartellaProgramma() + QStringLiteral("/Key.wav"), true); }

template <size_t N>
void coloraGruppo(const std::array<QRadioButton*, N>& gruppo, int scelto, int32_t sfondo) {
    for (size_t i = 0; i < N; ++i) {
        // Both conditions count: a call for a button that is not checked leaves the whole group in
        // the normal colours.
        const bool evidenziato = static_cast<int>(i) == scelto && gruppo[i]->isChecked();
        QPalette pal = gruppo[i]->palette();
        // Button and Window are set alike, and so are the two text roles below, because which one
        // a radio button is drawn with depends on the style.
        pal.setColor(QPalette::Button, evidenziato ? QColor(Qt::white) : vbColor(sfondo));
        pal.setColor(QPalette::Window, evidenziato ? QColor(Qt::white) : vbColor(sfondo));
        pal.setColor(QPalette::ButtonText, evidenziato ? QColor(Qt::black) : vbColor(gColTextOnWindow));
        pal.setColor(QPalette::WindowText, evidenziato ? QColor(Qt::black) : vbColor(gColTextOnWindow));
        // Without this Qt does not fill the widget's background from the palette.
        gruppo[i]->setAutoFillBackground(true);
        gruppo[i]->setPalette(pal);
    }
}

// The paid toggle of the cash book and of the receivables.
void coloraPagato(QCheckBox* c) {
    // Sets colours and caption from the state the box already has. setChecked does not raise
    // clicked, so code that changes the box must call this afterwards.
    QPalette pal = c->palette();
    const bool pagato = c->isChecked();
    const QColor sfondo = pagato ? QColor(96, 255, 96) : QColor(255, 64, 64);
    const QColor testo = pagato ? QColor(Qt::black) : vbColor(gColTextOnWindow);
    for (auto ruolo : {QPalette::Button, QPalette::Window, QPalette::Base}) pal.setColor(ruolo, sfondo);
    for (auto ruolo : {QPalette::ButtonText, QPalette::WindowText, QPalette::Text}) pal.setColor(ruolo, testo);
    c->setAutoFillBackground(true);
    c->setPalette(pal);
    c->setText(Traduci(pagato ? QStringLiteral("pagato") : QStringLiteral("non pagato")));
}

// Replaces the content of the list; the old items are deleted, so pointers to them must be dropped
// first. Aligning a cell raises itemChanged, which is why the lists with tick boxes are filled
// with their signals blocked.
void riempiLista(QTreeWidget* l, const QList<QStringList>& righe) {
    l->clear();
    for (const QStringList& r : righe) {
        auto* item = new QTreeWidgetItem(l, r);
        // Items do not take over the alignment of the header, so it is copied column by column.
        for (int i = 0; i < l->columnCount(); ++i)
            item->setTextAlignment(i, Qt::Alignment(l->headerItem()->textAlignment(i)));
    }
}

// The reverse of riempiLista: copies the shown texts so that a calculation can run on plain rows.
QList<QStringList> righeLista(const QTreeWidget* l) {
    QList<QStringList> out;
    for (int i = 0; i < l->topLevelItemCount(); ++i) {
        QStringList r;
        for (int c = 0; c < l->columnCount(); ++c) r << l->topLevelItem(i)->text(c);
        out << r;
    }
    return out;
}

// Just the first ten characters are read, so a time after the date does no harm. An empty or
// malformed text gives an invalid date, which the callers replace with today.
QDate comeData(const QString& testo) { return QDate::fromString(testo.left(10), QStringLiteral("dd/MM/yyyy")); }

} // namespace

// May be called again to replace the search; an empty function puts back the "not available"
// notice.
void impostaCercaClienteDialogo(CercaClienteDialogo f) { dialogoClienti() = std::move(f); }

// ---------------------------------------------------------------- pages

void PagineCassa::opCliente_Click(frmIncassi& w, int i) { ControlloCassa::di(w).opCliente_Click(i); }
void PagineCassa::opTipoSel_Click(frmIncassi& w, int i) { ControlloCassa::di(w).opTipoSel_Click(i); }
void PagineCassa::opPagati_Click(frmIncassi& w, int i) { ControlloCassa::di(w).opPagati_Click(i); }
void PagineCassa::opTipo_Click(frmIncassi& w, int i) { ControlloCassa::di(w).opTipo_Click(i); }
void PagineCassa::AggiornaRiepilogoClienti(frmIncassi& w) { ControlloCassa::di(w).AggiornaRiepilogoClienti(); }
void PagineCassa::AggiornaBuoniPasto(frmIncassi& w) { ControlloCassa::di(w).AggiornaBuoniPasto(); }
// Despite its name this shows the voucher columns without rows; the search itself starts from
// cmdAggiornaListaBuoniReso_Click.
void PagineCassa::CaricaGrigliaBuoniReso(frmIncassi& w) { ControlloCassa::di(w).CaricaGrigliaVuota(); }

// Looks for the controller among the direct children of the window and creates it if there is
// none. The window is its QObject parent and deletes it, so the bare new is not a leak and callers
// must not delete the result.
ControlloCassa& ControlloCassa::di(frmIncassi& w) {
    if (auto* c = w.findChild<ControlloCassa*>(QString(), Qt::FindDirectChildrenOnly)) return *c;
    return *new ControlloCassa(w);
}

ControlloCassa::ControlloCassa(frmIncassi& finestra) : QObject(&finestra), w(finestra) {
    setObjectName(QStringLiteral("ControlloCassa"));
    collega();
    // The summary's period opens on the current month.
    const QDate oggi = Clock::today();
    // The signals are already connected by collega(), so without the flag these two dates would
    // start two summary queries. On 14 May the period becomes 1 May to 14 May.
    m_riempimento = true;
    w.dpDaDataC->setDate(QDate(oggi.year(), oggi.month(), 1));
    w.dpADataC->setDate(oggi);
    m_riempimento = false;
}

// The pointer is tested before isOpen() is called on it; the short-circuit order matters. Handlers
// that need the database call this first.
bool ControlloCassa::connessa() const { return w.connessa() && w.mConn() && w.mConn()->isOpen(); }

// The connections use this as context, so Qt removes them when the controller is destroyed and no
// lambda runs on a dead object.
void ControlloCassa::collega() {
    // Cash book.
    connect(w.dpDaData, &QDateTimeEdit::dateChanged, this, [this] { if (!m_riempimento) AggiornaListaScadenze(); });
    connect(w.dpAData, &QDateTimeEdit::dateChanged, this, [this] { if (!m_riempimento) AggiornaListaScadenze(); });
    // Typing looks up matching customers and refills both combos. The flag keeps the handler quiet
    // when opTipo_Click changes the combo.
    connect(w.cbCliFor, &QComboBox::editTextChanged, this, [this] {
        if (m_riempimento || !connessa()) return;
        CercaClienteCombo(*w.mConn(), *w.cbCliFor, *w.cbCodCliFor);
    });
    // An index of -1 means that the list was cleared or nothing is chosen, which is no reason to
    // reload. A real choice moves the key combo to the same place first, as the filter takes its
    // key from there.
    connect(w.cbCliFor, &QComboBox::currentIndexChanged, this, [this](int i) {
        if (m_riempimento || i < 0) return;
        w.cbCodCliFor->setCurrentIndex(i);
        AggiornaListaScadenze();
    });
    connect(w.cbTotali, &QComboBox::currentIndexChanged, this, [this] { if (!m_riempimento) AggiornaListaScadenze(); });
    // The panel shows the highlighted row, whether a click or a key moved
    // it: a save writes the panel into that row.
    connect(w.LVScadenze, &QTreeWidget::currentItemChanged, this, [this](QTreeWidgetItem* riga) {
        if (riga) LVScadenze_ItemClick();
    });
    // Clicking the row that is already current raises no currentItemChanged, so this is how a
    // hidden panel opens again. When the panel already shows that row nothing is reloaded, and
    // edits in progress are kept.
    connect(w.LVScadenze, &QTreeWidget::itemClicked, this, [this](QTreeWidgetItem* riga) {
        if (riga != m_rigaPannello || !w.picDatiRiga->isVisible()) LVScadenze_ItemClick();
    });
    connect(w.cmdNuovoMovimento, &stMultiButton::Click, this, &ControlloCassa::cmdNuovoMovimento_Click);
    connect(w.cmdSalvaMovimento, &stMultiButton::Click, this, &ControlloCassa::cmdSalvaMovimento_Click);
    connect(w.cmdEliminaMovimento[0], &stMultiButton::Click, this, &ControlloCassa::cmdEliminaMovimento_Click);
    connect(w.cmdStampaLista, &stMultiButton::Click, this, &ControlloCassa::cmdStampaLista_Click);
    // activated is raised by the user's choice and not by setCurrentIndex, so LVScadenze_ItemClick
    // has to call cbTipoMov_Click itself.
    connect(w.cbTipoMov, &QComboBox::activated, this, [this] { cbTipoMov_Click(); });
    // The key combo follows at once, because cmdSalvaMovimento_Click takes the customer from it
    // and not from the name.
    connect(w.cbCliForRiga, &QComboBox::activated, this, [this](int i) {
        w.cbCodCliForRiga->setCurrentIndex(i);
        abilitaSalvaRiga();
    });
    connect(w.cbTotaleRiga, &QComboBox::activated, this, [this] { abilitaSalvaRiga(); });
    connect(w.ckPagatoRiga, &QCheckBox::clicked, this, [this] { ckPagatoRiga_Click(); });
    connect(w.dpScadenzaRiga, &QDateTimeEdit::dateChanged, this, [this] { abilitaSalvaRiga(); });
    // textChanged fires for setText as well, so filling the panel reaches this point too;
    // abilitaSalvaRiga tells the two cases apart.
    connect(w.txDescrizione, &QLineEdit::textChanged, this, [this] { abilitaSalvaRiga(); });
    connect(w.txImportoRiga, &QLineEdit::textChanged, this, [this] { abilitaSalvaRiga(); });

    // Receivables.
    connect(w.cbClienti, &QComboBox::editTextChanged, this, [this] {
        if (m_riempimento || !connessa()) return;
        CercaClienteCombo(*w.mConn(), *w.cbClienti, *w.cbCodCli);
    });
    // Choosing a customer also switches the list to "one customer"; otherwise the choice would not
    // affect what is shown. opCliente_Click is called directly to recolour the buttons and reload.
    connect(w.cbClienti, &QComboBox::currentIndexChanged, this, [this](int i) {
        if (m_riempimento || i < 0) return;
        w.cbCodCli->setCurrentIndex(i);
        w.opCliente[1]->setChecked(true);
        opCliente_Click(1);
    });
    connect(w.LV, &QTreeWidget::itemClicked, this, [this] { LV_ItemClick(); });
    // A code typed by hand is taken as one of this store, so the store label is set to gCodPV
    // before the lookup in txCodCli_LostFocus. textEdited does not fire for setText, so a customer
    // from another store picked in the search keeps its own store.
    connect(w.txCodCli, &QLineEdit::textEdited, this, [this] {
        w.cmdSalvaDati->setEnabled(true);
        w.lbCFCodPV->setText(gCodPV);
    });
    connect(w.txCodCli, &QLineEdit::editingFinished, this, [this] { txCodCli_LostFocus(); });
    connect(w.cmdCercaCli, &stMultiButton::Click, this, &ControlloCassa::cmdCercaCli_Click);
    connect(w.ckPagato, &QCheckBox::clicked, this, [this] { ckPagato_Click(); });
    // The test of m_caricaRiga is needed because textChanged also fires while LV_ItemClick fills
    // the fields, and merely showing a row must not enable the save.
    for (QObject* o : std::initializer_list<QObject*>{w.txDesDoc, w.txImporto})
        connect(static_cast<QLineEdit*>(o), &QLineEdit::textChanged, this, [this] {
            if (!m_caricaRiga) w.cmdSalvaDati->setEnabled(true);
        });
    connect(w.cbTotale, &QComboBox::currentIndexChanged, this, [this] {
        if (!m_caricaRiga) w.cmdSalvaDati->setEnabled(true);
    });
    connect(w.dpScadenza, &QDateTimeEdit::dateChanged, this, [this] {
        if (!m_caricaRiga) w.cmdSalvaDati->setEnabled(true);
    });
    connect(w.cmdSalvaDati, &stMultiButton::Click, this, &ControlloCassa::cmdSalvaDati_Click);

    // Customer summary.
    connect(w.dpDaDataC, &QDateTimeEdit::dateChanged, this, [this] { if (!m_riempimento) AggiornaRiepilogoClienti(); });
    connect(w.dpADataC, &QDateTimeEdit::dateChanged, this, [this] { if (!m_riempimento) AggiornaRiepilogoClienti(); });
    connect(w.cbCliente, &QComboBox::editTextChanged, this, [this](const QString& t) {
        if (m_riempimento || !connessa()) return;
        // Emptying the name withdraws the customer filter: both combos go to -1 and the summary is
        // read for the whole store. The test on the key combo avoids a reload when no customer was
        // chosen.
        if (t.isEmpty() && w.cbCodCliente->currentIndex() >= 0) {
            w.cbCliente->setCurrentIndex(-1);
            w.cbCodCliente->setCurrentIndex(-1);
            AggiornaRiepilogoClienti();
        }
        CercaClienteCombo(*w.mConn(), *w.cbCliente, *w.cbCodCliente);
    });
    connect(w.cbCliente, &QComboBox::currentIndexChanged, this, [this](int i) {
        if (m_riempimento || i < 0) return;
        w.cbCodCliente->setCurrentIndex(i);
        AggiornaRiepilogoClienti();
    });
    connect(w.cmdEsporta, &stMultiButton::Click, this, &ControlloCassa::cmdEsporta_Click);

    // Deferred invoicing.
    connect(w.cbClienti1, &QComboBox::editTextChanged, this, [this](const QString& t) {
        if (m_riempimento || !connessa()) return;
        // With the name emptied the choice is cleared and the list with it, as
        // CaricaDocumentiDaFatturare shows nothing without a customer.
        if (t.isEmpty()) {
            w.cbClienti1->setCurrentIndex(-1);
            CaricaDocumentiDaFatturare();
        }
        CercaClienteCombo(*w.mConn(), *w.cbClienti1, *w.cbCodCli1);
    });
    // The key combo is not moved here, because CaricaDocumentiDaFatturare copies the index itself.
    connect(w.cbClienti1, &QComboBox::currentIndexChanged, this, [this](int i) {
        if (m_riempimento || i < 0) return;
        CaricaDocumentiDaFatturare();
    });
    // itemChanged is how a tick arrives, but it fires for other changes to an item as well; the
    // loader blocks the list's signals for that reason.
    connect(w.LVSco, &QTreeWidget::itemChanged, this, [this] { LVSco_Click(); });
    connect(w.cmdEmettiFattura, &stMultiButton::Click, this, &ControlloCassa::cmdEmettiFattura_Click);

    // Meal-voucher invoicing.
    connect(w.dpDaDataCassa, &QDateTimeEdit::dateTimeChanged, this, [this] { if (!m_riempimento) AggiornaBuoniPasto(); });
    connect(w.dpADataCassa, &QDateTimeEdit::dateTimeChanged, this, [this] { if (!m_riempimento) AggiornaBuoniPasto(); });
    connect(w.LVFattBuo, &QTreeWidget::itemChanged, this, [this] { LVFattBuo_ItemCheck(); });
    connect(w.cbClienti2, &QComboBox::editTextChanged, this, [this](const QString& t) {
        if (m_riempimento || !connessa()) return;
        if (t.isEmpty()) {
            w.cbClienti2->setCurrentIndex(-1);
            w.cbCodCli2->setCurrentIndex(-1);
        }
        CercaFornitoreCombo(*w.mConn(), *w.cbClienti2, *w.cbCodCli2);
    });
    // Here -1 is passed on deliberately: when the company is cleared its key must go too, or the
    // invoice could be made out to the previous one.
    connect(w.cbClienti2, &QComboBox::currentIndexChanged, this, [this](int i) { w.cbCodCli2->setCurrentIndex(i); });
    connect(w.cmdEmettiFattureBuoni, &stMultiButton::Click, this, &ControlloCassa::cmdEmettiFattureBuoni_Click);

    // Return vouchers.
    connect(w.cbClienteBR, &QComboBox::editTextChanged, this, [this](const QString& t) {
        if (m_riempimento || !connessa()) return;
        if (t.isEmpty()) {
            w.cbClienteBR->setCurrentIndex(-1);
            w.cbCodCliBR->setCurrentIndex(-1);
        }
        CercaClienteCombo(*w.mConn(), *w.cbClienteBR, *w.cbCodCliBR);
    });
    // As with the meal-voucher company, -1 is copied as well, so a cleared customer leaves no old
    // key for the filter.
    connect(w.cbClienteBR, &QComboBox::currentIndexChanged, this,
            [this](int i) { w.cbCodCliBR->setCurrentIndex(i); });
    // A number typed into the box takes the place of the one before.
    w.txNBuono->installEventFilter(this);
    connect(w.cmdAggiornaListaBuoniReso, &stMultiButton::Click, this,
            &ControlloCassa::cmdAggiornaListaBuoniReso_Click);
    connect(w.cmdImpostaUsato, &stMultiButton::Click, this, &ControlloCassa::cmdImpostaUsato_Click);
    connect(w.cmdRistampaBuono, &stMultiButton::Click, this, &ControlloCassa::cmdRistampaBuono_Click);
    connect(w.iGridBuoniReso, &QTableWidget::currentCellChanged, this, [this] { iGridBuoniReso_CurCellChange(); });
}

bool ControlloCassa::eventFilter(QObject* oggetto, QEvent* evento) {
    // Selected once the click that gave the focus has placed the caret.
    if (oggetto == w.txNBuono && evento->type() == QEvent::FocusIn)
        QTimer::singleShot(0, w.txNBuono, &QLineEdit::selectAll);
    // The event is watched, not consumed, so the box still handles its focus as usual.
    return QObject::eventFilter(oggetto, evento);
}

// ---------------------------------------------------------------- cash book

void ControlloCassa::AggiornaListaScadenze() {
    // Gathers the filter from the controls and reads the cash book again. If the query fails the
    // function returns before the list is touched, so the rows shown and m_rigaPannello stay valid
    // together.
    if (!connessa()) return;
    FiltroRegistroCassa f;
    f.dal = w.dpDaData->date();
    f.al = w.dpAData->date();
    f.ignoraSNF = read(cfg::Global::IgnoraSNF) != QStringLiteral("0");
    // Holds when no type button is checked; opTipo_Click starts from the same value, so the two
    // must be changed together.
    f.tipo = 4;
    for (int i = 0; i < 5; ++i)
        if (w.opTipo[i]->isChecked()) f.tipo = i;
    f.pagati = w.opPagati[1]->isChecked() ? 1 : w.opPagati[2]->isChecked() ? 2 : 0;
    // The index is copied again before the key is read, since a refill of the names may have left
    // the key combo elsewhere.
    if (w.cbCliFor->currentIndex() >= 0) {
        w.cbCodCliFor->setCurrentIndex(w.cbCliFor->currentIndex());
        f.chiaveCliFor = w.cbCodCliFor->currentText();
    }
    // The first entry, index 0, sets no filter; from 1 on the id stored with the entry is used.
    if (w.cbTotali->currentIndex() >= 1) f.totale = w.cbTotali->currentData().toInt();
    QList<QStringList> righe;
    if (!CaricaRegistroCassa(*w.mConn(), gCodPV, f, righe)) return;
    // riempiLista deletes the old items, so the pointer to the row in the panel is dropped first
    // and cannot be left dangling.
    m_rigaPannello = nullptr;
    riempiLista(w.LVScadenze, righe);
}

void ControlloCassa::CalcolaProgressivo() {
    QList<QStringList> righe = righeLista(w.LVScadenze);
    // The bn:: is required: inside the class the bare name means this method, which hides the free
    // function. That function works on copies of the texts, and the loop writes back just the
    // running-total column, leaving the items and the current row in place.
    bn::CalcolaProgressivo(righe);
    for (int i = 0; i < righe.size(); ++i)
        w.LVScadenze->topLevelItem(i)->setText(colcassa::Progressivo, righe[i][colcassa::Progressivo]);
}

void ControlloCassa::opTipo_Click(int Index) {
    suonaTasto();
    coloraGruppo(w.opTipo, Index, gColWindow);
    // The choice is read from the buttons, not from Index, so it is right whichever button the
    // call was made for.
    int scelto = 4;
    for (int i = 0; i < 5; ++i)
        if (w.opTipo[i]->isChecked()) scelto = i;
    // Refilling and clearing the combo raises its signals, which would start searches and reloads
    // halfway. With the flag set there is one reload, at the end.
    m_riempimento = true;
    if (connessa() && (scelto == 4 || scelto == 1 || scelto == 2)) {
        // The letter is the kind of register searched: button 4 gives "A", button 1 "C" and button
        // 2 "F".
        const QString tipo = scelto == 4 ? QStringLiteral("A") : scelto == 1 ? QStringLiteral("C") : QStringLiteral("F");
        CercaAnagrafica(*w.mConn(), *w.cbCliFor, *w.cbCodCliFor, tipo, QString());
        w.cbCliFor->setCurrentIndex(-1);
        w.cbCliFor->setEditText(QString());
        w.cbCliFor->setEnabled(true);
    } else {
        // For the other types there is no name to choose. Clearing sets the index to -1, so a
        // customer chosen earlier no longer takes part in the filter.
        w.cbCliFor->clear();
        w.cbCliFor->setEnabled(false);
    }
    m_riempimento = false;
    AggiornaListaScadenze();
}

void ControlloCassa::opPagati_Click(int Index) {
    suonaTasto();
    coloraGruppo(w.opPagati, Index, gColWindow);
    // Moving from one button to another can call this for the one switched off too; the test
    // leaves the reload to the checked one.
    if (w.opPagati[Index]->isChecked()) AggiornaListaScadenze();
}

void ControlloCassa::opTipoSel_Click(int Index) {
    coloraGruppo(w.opTipoSel, Index, gColWindow);
    // Swaps which of the two combos is visible; it neither clears a choice nor reloads the list.
    w.cbCliFor->setVisible(w.opTipoSel[0]->isChecked());
    w.cbTotali->setVisible(w.opTipoSel[1]->isChecked());
}

void ControlloCassa::abilitaSalvaRiga() {
    // The guard for the panel's handlers: while a row is being loaded their signals must not make
    // the save look needed.
    if (!m_caricaRiga) w.cmdSalvaMovimento->setEnabled(true);
}

void ControlloCassa::cbTipoMov_Click() {
    // A balance is paid by nature, and so is a withdrawal: the money leaves
    // the drawer as it is entered.
    const QString tipo = w.cbTipoMov->currentText().left(1).toUpper();
    // "S" and "P" are the first letters of the entries in the combo, so changing those texts can
    // break this rule. The box is recoloured by hand because setChecked does not raise clicked.
    if (tipo == QLatin1String("S") || tipo == QLatin1String("P")) {
        w.ckPagatoRiga->setChecked(true);
        coloraPagato(w.ckPagatoRiga);
    }
    abilitaSalvaRiga();
}

void ControlloCassa::ckPagatoRiga_Click() {
    coloraPagato(w.ckPagatoRiga);
    abilitaSalvaRiga();
}

void ControlloCassa::LVScadenze_ItemClick() {
    QTreeWidgetItem* riga = w.LVScadenze->currentItem();
    if (!riga || !connessa()) return;
    // Remembers which row the panel belongs to, so a second click on it does not overwrite what is
    // being typed.
    m_rigaPannello = riga;
    m_caricaRiga = true;
    const QString tipo = riga->text(colcassa::Tipo).toUpper();
    for (int i = 0; i < w.cbTipoMov->count(); ++i) {
        if (!tipo.isEmpty() && w.cbTipoMov->itemText(i).left(1).toUpper() == tipo) {
            w.cbTipoMov->setCurrentIndex(i);
            // Called by hand since setCurrentIndex raises no activated. It may tick the paid box,
            // but the row's own state is set further down and wins, so that order must be kept.
            cbTipoMov_Click();
            const QString voce = w.cbTipoMov->itemText(i).left(1).toUpper();
            // The customer combo is refilled to suit the movement before the key is looked up in
            // it: type "A" lists register "F" and type "V" lists register "C".
            if (voce == QLatin1String("A"))
                CercaAnagrafica(*w.mConn(), *w.cbCliForRiga, *w.cbCodCliForRiga, QStringLiteral("F"), QString());
            else if (voce == QLatin1String("V"))
                CercaAnagrafica(*w.mConn(), *w.cbCliForRiga, *w.cbCodCliForRiga, QStringLiteral("C"), QString());
            break;
        }
    }
    w.txDescrizione->setText(riga->text(colcassa::Descrizione));
    // Both combos are cleared first, so a row without a customer, or with one not in the list,
    // does not keep the name of the row shown before.
    w.cbCliForRiga->setCurrentIndex(-1);
    w.cbCodCliForRiga->setCurrentIndex(-1);
    if (!riga->text(colcassa::CodCliente).isEmpty()) {
        // The same "store|code" form as the entries of the key combo. Both sides are put in
        // capitals, so a difference in case does not lose the customer.
        const QString chiave = (riga->text(colcassa::CfCodPV) + QLatin1Char('|') + riga->text(colcassa::CodCliente)).toUpper();
        for (int i = 0; i < w.cbCodCliForRiga->count(); ++i) {
            if (w.cbCodCliForRiga->itemText(i).toUpper() == chiave) {
                w.cbCliForRiga->setCurrentIndex(i);
                w.cbCodCliForRiga->setCurrentIndex(i);
                break;
            }
        }
    }
    const int pagamento = static_cast<int>(LeggiNumero(riga->text(colcassa::CodPagamento)));
    for (int i = 0; i < w.cbTotaleRiga->count(); ++i) {
        if (w.cbTotaleRiga->itemData(i).toInt() == pagamento) {
            w.cbTotaleRiga->setCurrentIndex(i);
            break;
        }
    }
    const QDate scadenza = comeData(riga->text(colcassa::Scadenza));
    w.dpScadenzaRiga->setDate(scadenza.isValid() ? scadenza : Clock::today());
    w.txImportoRiga->setText(riga->text(colcassa::Importo));
    w.ckPagatoRiga->setChecked(riga->text(colcassa::Pagato) == QLatin1String("si"));
    coloraPagato(w.ckPagatoRiga);
    m_caricaRiga = false;
    // Off after loading: it comes on at the first change the user makes, so an untouched row
    // cannot be saved by accident.
    w.cmdSalvaMovimento->setEnabled(false);
    w.picDatiRiga->show();
}

void ControlloCassa::cmdNuovoMovimento_Click() {
    m_rigaPannello = nullptr;
    m_caricaRiga = true;
    w.cbTipoMov->setCurrentIndex(-1);
    w.txDescrizione->clear();
    w.cbCliForRiga->setCurrentIndex(-1);
    w.cbCodCliForRiga->setCurrentIndex(-1);
    w.cbCliForRiga->setEditText(QString());
    w.dpScadenzaRiga->setDate(Clock::today());
    w.txImportoRiga->clear();
    w.ckPagatoRiga->setChecked(false);
    coloraPagato(w.ckPagatoRiga);
    m_caricaRiga = false;
    // With no current row cmdSalvaMovimento_Click sends id 0 and a new movement is made; with one
    // left it would overwrite that row. The signal carries a null item, which the handler ignores.
    w.LVScadenze->setCurrentItem(nullptr);
    w.LVScadenze->clearSelection();
    w.cmdSalvaMovimento->setEnabled(false);
    w.picDatiRiga->show();
}

void ControlloCassa::cmdSalvaMovimento_Click() {
    if (!connessa()) return;
    if (w.cbTipoMov->currentIndex() < 0) {
        avviso(QStringLiteral("Selezionare un tipo di documento"));
        w.cbTipoMov->setFocus();
        return;
    }
    if (w.cbTotaleRiga->currentIndex() < 0) {
        avviso(QStringLiteral("Selezionare un mezzo di pagamento"));
        w.cbTotaleRiga->setFocus();
        return;
    }
    QTreeWidgetItem* riga = w.LVScadenze->currentItem();
    // A row can be current without being selected. It then counts as none, so the save adds a
    // movement instead of changing a row the user does not see highlighted.
    if (riga && !riga->isSelected()) riga = nullptr;
    MovimentoCassa m;
    m.id = riga ? riga->text(colcassa::Id).toLongLong() : 0;
    m.tipo = w.cbTipoMov->currentText().left(1).toUpper();
    m.totale = w.cbTotaleRiga->currentData().toInt();
    // Both combos must have a choice: a name that was typed but not picked from the list is saved
    // as no customer.
    if (w.cbCodCliForRiga->currentIndex() >= 0 && w.cbCliForRiga->currentIndex() >= 0) {
        const QStringList parti = w.cbCodCliForRiga->currentText().split(QLatin1Char('|'));
        m.cfCodPV = parti.value(0);
        m.cliente = parti.value(1);
    }
    m.descrizione = w.txDescrizione->text();
    m.importo = w.txImportoRiga->text();
    m.scadenza = w.dpScadenzaRiga->date();
    m.pagato = w.ckPagatoRiga->isChecked();
    const RisultatoCassa r = SalvaMovimentoCassa(*w.mConn(), gCodPV, m);
    // Fatto alone goes on to update the list. The other outcomes return, and the panel stays open
    // for correction except for Scomparso, where the row it refers to is gone and the list is read
    // again.
    switch (r.esito) {
    case EsitoCassa::NonBloccato:
        return;
    case EsitoCassa::NonAbilitato:
        avviso(testoAreaNonAbilitata());
        return;
    case EsitoCassa::Errore:
        MostraErrore(r.numeroErrore, r.errore, QStringLiteral("salvataggio movimento di cassa"));
        return;
    case EsitoCassa::Scomparso:
        avviso(QStringLiteral("Il movimento selezionato non esiste più: la lista viene aggiornata"));
        w.picDatiRiga->hide();
        w.cmdSalvaMovimento->setEnabled(false);
        AggiornaListaScadenze();
        return;
    case EsitoCassa::Rifiutato:
        avviso(r.errore);
        return;
    case EsitoCassa::Fatto:
        break;
    }
    if (!riga) {
        // A new movement goes at the end of the list, with the same alignment that riempiLista
        // gives to loaded rows.
        riga = new QTreeWidgetItem(w.LVScadenze);
        for (int i = 0; i < w.LVScadenze->columnCount(); ++i)
            riga->setTextAlignment(i, Qt::Alignment(w.LVScadenze->headerItem()->textAlignment(i)));
    }
    // Id, date and amount come from the result and not from the panel, so the row shows the values
    // the save returned, such as the id given to a new movement.
    riga->setText(colcassa::Id, QString::number(r.id));
    // In this format nn stands for the minutes, since mm is already the month.
    riga->setText(colcassa::Data, r.data.isValid() ? Format(r.data, QStringLiteral("dd/mm/yyyy hh.nn.ss")) : QString());
    riga->setText(colcassa::Movimento, w.cbTipoMov->currentText());
    riga->setText(colcassa::Descrizione, m.descrizione.trimmed());
    riga->setText(colcassa::Cliente, m.cliente.isEmpty() ? QString() : w.cbCliForRiga->currentText());
    riga->setText(colcassa::Pagamento, w.cbTotaleRiga->currentText());
    riga->setText(colcassa::Scadenza, Format(m.scadenza, QStringLiteral("dd/mm/yyyy")));
    riga->setText(colcassa::Importo, Format(r.importo, gFormatoValuta));
    riga->setText(colcassa::Pagato, m.pagato ? QStringLiteral("si") : QStringLiteral("no"));
    riga->setText(colcassa::CodCliente, m.cliente);
    riga->setText(colcassa::CodPagamento, QString::number(m.totale));
    riga->setText(colcassa::CfCodPV, m.cfCodPV);
    riga->setText(colcassa::Tipo, m.tipo);
    // The row is updated in place without reading the list again, so the running totals have to be
    // worked out anew for the changed amount.
    CalcolaProgressivo();
    w.picDatiRiga->hide();
    w.cmdSalvaMovimento->setEnabled(false);
}

void ControlloCassa::cmdEliminaMovimento_Click() {
    QTreeWidgetItem* riga = w.LVScadenze->currentItem();
    if (!riga || !riga->isSelected() || !connessa()) return;
    // An answer of 7 leaves here, before the database or the list is touched.
    if (gMsg && gMsg->MsgBox(Traduci(QStringLiteral("Attenzione, l'eliminazione di un movimento di cassa può "
                                                    "provocare disallineamenti con il venduto!. Confermi "
                                                    "eliminazione?")),
                             4) == 7)
        return;
    bool ok = false;
    // An id cell that holds no number ends the operation, rather than asking for the deletion of
    // id 0.
    const int64_t id = riga->text(colcassa::Id).toLongLong(&ok);
    if (!ok) return;
    const RisultatoCassa r = EliminaMovimentoCassa(*w.mConn(), gCodPV, id);
    switch (r.esito) {
    case EsitoCassa::NonBloccato:
        return;
    case EsitoCassa::NonAbilitato:
        avviso(testoAreaNonAbilitata());
        return;
    case EsitoCassa::Errore:
        MostraErrore(r.numeroErrore, r.errore, QStringLiteral("eliminazione movimento di cassa"));
        return;
    // A movement that was already gone comes this way too: its row has to leave the list just the
    // same.
    default:
        break;
    }
    // Dropped before the item is deleted, because itemClicked compares against this pointer.
    m_rigaPannello = nullptr;
    {
        // The panel is emptied below, not filled with the row that follows.
        const QSignalBlocker blocco(w.LVScadenze);
        // Deleting a QTreeWidgetItem also takes it out of its tree, so no separate removal is
        // needed.
        delete riga;
    }
    // The panel showed the movement just deleted.
    m_caricaRiga = true;
    w.cbTipoMov->setCurrentIndex(-1);
    w.txDescrizione->clear();
    w.txImportoRiga->clear();
    w.cbCliForRiga->setCurrentIndex(-1);
    w.cbCodCliForRiga->setCurrentIndex(-1);
    m_caricaRiga = false;
    w.picDatiRiga->hide();
    w.LVScadenze->setCurrentItem(nullptr);
    // Zero rows means that the database held nothing to delete, so the list was out of date and is
    // read again. Otherwise the remaining rows are good and just the running totals change.
    if (r.righe == 0)
        AggiornaListaScadenze();
    else
        CalcolaProgressivo();
}

void ControlloCassa::cmdStampaLista_Click() {
    frmPrintLV::ShowPrint(*w.LVScadenze, QStringLiteral("Stampa movimenti di cassa"));
}

// ---------------------------------------------------------------- receivables

void ControlloCassa::Aggiornacrediti() {
    if (!connessa()) return;
    QList<QStringList> righe;
    // A failed query leaves the previous list in place. On success the list is refilled and has no
    // current row, so cmdSalvaDati_Click does nothing until a row is clicked.
    if (!CaricaCrediti(*w.mConn(), gCodPV, w.opCliente[1]->isChecked(), chiaveScelta(*w.cbCodCli), righe)) return;
    riempiLista(w.LV, righe);
}

void ControlloCassa::opCliente_Click(int Index) {
    suonaTasto();
    coloraGruppo(w.opCliente, Index, gColButtons);
    Aggiornacrediti();
}

void ControlloCassa::LV_ItemClick() {
    QTreeWidgetItem* riga = w.LV->currentItem();
    if (!riga) return;
    m_caricaRiga = true;
    // The column numbers used here are those of CaricaCrediti. Column 7 holds "store|code";
    // value() gives an empty text if the bar is missing.
    const QStringList chiave = riga->text(7).split(QLatin1Char('|'));
    w.txCodCli->setText(chiave.value(1));
    w.lbCFCodPV->setText(chiave.value(0));
    w.lbDesCli->setText(riga->text(0));
    w.txDesDoc->setText(riga->text(2));
    const QDate scadenza = comeData(riga->text(5));
    w.dpScadenza->setDate(scadenza.isValid() ? scadenza : Clock::today());
    w.txImporto->setText(riga->text(3));
    // The means is matched by its description, as the row does not carry its id. Without a match
    // nothing stays selected, and the save asks for a means instead of keeping that of the row
    // before.
    w.cbTotale->setCurrentIndex(-1);
    for (int i = 0; i < w.cbTotale->count(); ++i) {
        if (w.cbTotale->itemText(i) == riga->text(4)) {
            w.cbTotale->setCurrentIndex(i);
            break;
        }
    }
    w.ckPagato->setChecked(riga->text(6) == QLatin1String("si"));
    coloraPagato(w.ckPagato);
    m_caricaRiga = false;
    w.cmdSalvaDati->setEnabled(false);
    w.picDati->show();
}

void ControlloCassa::txCodCli_LostFocus() {
    if (!connessa()) return;
    if (w.txCodCli->text().isEmpty()) {
        w.lbDesCli->clear();
        return;
    }
    db::Recordset rs;
    // The store comes from the label beside the code, so the label must be right before this runs.
    // A code that is not found clears the name, which shows the user that it matches no customer.
    if (LeggiCliente(*w.mConn(), rs, w.txCodCli->text(), w.lbCFCodPV->text(), false))
        w.lbDesCli->setText((NzStr(rs.value(QStringLiteral("CF_COGNOME")), QString()) + QLatin1Char(' ') +
                             NzStr(rs.value(QStringLiteral("CF_NOME")), QString()))
                                .trimmed());
    else
        w.lbDesCli->clear();
}

void ControlloCassa::cmdCercaCli_Click() {
    QString scelta;
    // The search returns "store|code", or an empty text when nothing was chosen; in that case the
    // panel stays as it was.
    if (dialogoClienti())
        scelta = dialogoClienti()(&w);
    else
        avviso(QStringLiteral("Ricerca clienti non ancora disponibile"));
    if (scelta.isEmpty()) return;
    const QStringList parti = scelta.split(QLatin1Char('|'));
    w.txCodCli->setText(parti.value(1));
    // setText does not raise textEdited, so the save is enabled by hand, and the store label below
    // must be set before txCodCli_LostFocus reads it.
    w.cmdSalvaDati->setEnabled(true);
    w.lbCFCodPV->setText(parti.value(0));
    txCodCli_LostFocus();
}

void ControlloCassa::ckPagato_Click() {
    coloraPagato(w.ckPagato);
    w.cmdSalvaDati->setEnabled(true);
}

void ControlloCassa::cmdSalvaDati_Click() {
    if (!connessa()) return;
    if (w.cbTotale->currentIndex() < 0) {
        avviso(QStringLiteral("Occorre indicare il mezzo di pagamento"));
        w.cbTotale->setFocus();
        return;
    }
    // The current row supplies the id of the credit, taken from column 8; without it there is
    // nothing to write to.
    QTreeWidgetItem* riga = w.LV->currentItem();
    if (!riga) return;
    Credito c;
    c.id = riga->text(8).toLongLong();
    c.totale = w.cbTotale->currentData().toInt();
    c.cfCodPV = w.lbCFCodPV->text();
    c.cliente = w.txCodCli->text();
    c.documento = w.txDesDoc->text();
    // The amount is passed as typed and is turned into a number by SalvaCredito, which also checks
    // it against what is owed.
    c.importo = w.txImporto->text();
    c.scadenza = w.dpScadenza->date();
    c.pagato = w.ckPagato->isChecked();
    const RisultatoCassa r = SalvaCredito(*w.mConn(), gCodPV, c);
    switch (r.esito) {
    case EsitoCassa::NonAbilitato:
        avviso(testoAreaNonAbilitata());
        return;
    case EsitoCassa::Rifiutato:
        avviso(r.errore);
        return;
    case EsitoCassa::Errore:
        MostraErrore(r.numeroErrore, r.errore, QStringLiteral("salvataggio dati incasso"));
        return;
    case EsitoCassa::Scomparso:
        // One outcome covers two cases: a credit already collected comes with its own text, a row
        // that no longer exists comes without one and gets the general notice. Both go on to the
        // reload, as the list is out of date.
        avviso(r.errore.isEmpty() ? QStringLiteral("Il movimento selezionato non esiste più: la lista viene aggiornata")
                                  : r.errore);
        break;
    default:
        break;
    }
    // Reading again is needed, because one save can close a credit and open another: 40 paid out
    // of 100 removes the row shown and adds one of 60.
    w.picDati->hide();
    Aggiornacrediti();
}

// ---------------------------------------------------------------- customer summary

void ControlloCassa::AggiornaRiepilogoClienti() {
    if (!connessa()) return;
    QList<QStringList> righe;
    Currency totale;
    w.lvRieCli->clear();
    // With no customer chosen the key is empty and the summary covers the whole store.
    const QString chiave = w.cbCodCliente->currentIndex() >= 0 ? w.cbCodCliente->currentText() : QString();
    // The return value is not needed: the function empties the rows and the total before its
    // query, so after a failure the page shows an empty list and zero instead of old figures.
    CaricaRiepilogoClienti(*w.mConn(), gCodPV, w.dpDaDataC->date(), w.dpADataC->date(), chiave, righe, totale);
    riempiLista(w.lvRieCli, righe);
    w.Label10->setText(Format(totale, gFormatoValuta));
}

void ControlloCassa::cmdEsporta_Click() {
    frmPrintLV::ShowPrint(*w.lvRieCli, Traduci(QStringLiteral("Riepilogo clienti")));
    RinfrescaForm(w);
}

// ---------------------------------------------------------------- deferred invoicing

void ControlloCassa::CaricaDocumentiDaFatturare() {
    // The key is read from the second combo, so its index is aligned first; -1 is copied too and
    // leads to the empty list.
    w.cbCodCli1->setCurrentIndex(w.cbClienti1->currentIndex());
    // Filling the rows and setting the ticks raises itemChanged, which would run LVSco_Click over
    // the whole list again and again. The block lasts until the function returns.
    QSignalBlocker blocco(w.LVSco);
    w.LVSco->clear();
    if (w.cbCodCli1->currentIndex() < 0 || !connessa()) return;
    QList<QStringList> righe;
    if (!bn::CaricaDocumentiDaFatturare(*w.mConn(), gCodPV, w.cbCodCli1->currentText(),
                                        DataInizioFatturazione(Clock::today()), righe))
        return;
    riempiLista(w.LVSco, righe);
    for (int i = 0; i < w.LVSco->topLevelItemCount(); ++i) {
        QTreeWidgetItem* item = w.LVSco->topLevelItem(i);
        item->setFlags(item->flags() | Qt::ItemIsUserCheckable);
        // Besides clearing the tick this makes the box appear: Qt draws none on an item without a
        // check state.
        item->setCheckState(0, Qt::Unchecked);
    }
}

void ControlloCassa::LVSco_Click() {
    Currency totale;
    for (int i = 0; i < w.LVSco->topLevelItemCount(); ++i) {
        const QTreeWidgetItem* item = w.LVSco->topLevelItem(i);
        // The sum is made afresh from the ticked rows, not adjusted by the last change, so it
        // cannot drift. Column 3 holds the total as text.
        if (item->checkState(0) == Qt::Checked) totale += Currency::fromDouble(LeggiNumero(item->text(3)));
    }
    w.lbTotFat->setText(Format(totale, gFormatoValuta));
}

void ControlloCassa::cmdEmettiFattura_Click() {
    // The second test backs up the switch-off below: a call that comes while an issue is running
    // ends here.
    if (!connessa() || !w.cmdEmettiFattura->isEnabled()) return;
    QList<int64_t> ids;
    for (int i = 0; i < w.LVSco->topLevelItemCount(); ++i) {
        const QTreeWidgetItem* item = w.LVSco->topLevelItem(i);
        if (item->checkState(0) == Qt::Checked) ids << item->text(0).toLongLong();
    }
    if (ids.isEmpty()) {
        avviso(QStringLiteral("Selezionare almeno un documento"));
        return;
    }
    // The key stays off while the issue runs, so a second press cannot start another.
    w.cmdEmettiFattura->setEnabled(false);
    const RisultatoFattura r = EmettiFatturaDifferita(*w.mConn(), gCodPV, ids);
    w.cmdEmettiFattura->setEnabled(true);
    switch (r.esito) {
    case EsitoFattura::Emessa:
        // A message after success tells what went wrong once the invoice was stored, so it is
        // shown but the invoice counts as issued.
        if (!r.messaggio.isEmpty()) avviso(r.messaggio);
        CaricaDocumentiDaFatturare();
        // The reload runs with signals blocked, so LVSco_Click does not run and the total has to
        // be reset here.
        w.lbTotFat->setText(Format(Currency(), gFormatoValuta));
        return;
    case EsitoFattura::ClienteInesistente:
        if (gMsg) gMsg->MsgBox(r.messaggio, 8);
        return;
    case EsitoFattura::NonAbilitato:
        avviso(testoAreaNonAbilitata());
        return;
    // These stops depend on the documents as they are stored, which may differ from the rows on
    // screen, so the list is read again after the message.
    case EsitoFattura::GiaFatturato:
    case EsitoFattura::MerceResa:
    case EsitoFattura::TroppeAliquote:
    case EsitoFattura::FatturaElettronicaNonValida:
        avviso(r.messaggio);
        CaricaDocumentiDaFatturare();
        return;
    case EsitoFattura::Errore:
        MostraErrore(0, r.messaggio, QStringLiteral("emissione fattura differita"));
        return;
    // NessunDocumento, Fermata and NonBloccato end here without a message of this page; the ticks
    // stay as they were.
    default:
        return;
    }
}

// ---------------------------------------------------------------- meal-voucher invoicing

void ControlloCassa::AggiornaBuoniPasto() {
    if (!connessa()) return;
    // Same reason as in CaricaDocumentiDaFatturare: without the block, filling the rows would
    // start the sum many times.
    QSignalBlocker blocco(w.LVFattBuo);
    w.LVFattBuo->clear();
    QList<QStringList> righe;
    // The start is passed with its time and the end as a day alone. The bn:: avoids calling this
    // very method.
    bn::AggiornaBuoniPasto(*w.mConn(), gCodPV, w.dpDaDataCassa->dateTime(), w.dpADataCassa->date(), righe);
    riempiLista(w.LVFattBuo, righe);
    for (int i = 0; i < w.LVFattBuo->topLevelItemCount(); ++i) {
        QTreeWidgetItem* item = w.LVFattBuo->topLevelItem(i);
        item->setFlags(item->flags() | Qt::ItemIsUserCheckable);
        item->setCheckState(0, Qt::Unchecked);
    }
    // The rows come in unticked and their signals are blocked, so the total is put back to zero by
    // hand.
    w.lbTotFatBuo->setText(Format(Currency(), gFormatoValuta));
}

void ControlloCassa::LVFattBuo_ItemCheck() {
    Currency totale;
    for (int i = 0; i < w.LVFattBuo->topLevelItemCount(); ++i) {
        const QTreeWidgetItem* item = w.LVFattBuo->topLevelItem(i);
        // Worked out from scratch at each tick, as for the deferred invoice, with the amount again
        // in column 3.
        if (item->checkState(0) == Qt::Checked) totale += Currency::fromDouble(LeggiNumero(item->text(3)));
    }
    w.lbTotFatBuo->setText(Format(totale, gFormatoValuta));
}

void ControlloCassa::cmdEmettiFattureBuoni_Click() {
    if (!connessa() || !w.cmdEmettiFattureBuoni->isEnabled()) return;
    // The company is judged by the key combo: a name typed but not chosen has no key and cannot be
    // invoiced.
    if (w.cbCodCli2->currentIndex() < 0) {
        avviso(QStringLiteral("Selezionare l'azienda a cui fatturare i buoni"));
        w.cbClienti2->setFocus();
        return;
    }
    QList<RigaBuoniPasto> righe;
    for (int i = 0; i < w.LVFattBuo->topLevelItemCount(); ++i) {
        const QTreeWidgetItem* item = w.LVFattBuo->topLevelItem(i);
        if (item->checkState(0) != Qt::Checked) continue;
        RigaBuoniPasto r;
        // Counted from 1 over the whole list, not over the ticked rows: with the first and third
        // ticked the positions are 1 and 3.
        r.posizione = i + 1;
        for (int c = 0; c < 4; ++c) r.colonne << item->text(c);
        righe << r;
    }
    if (righe.isEmpty()) {
        avviso(QStringLiteral("Selezionare almeno un tipo di buono"));
        return;
    }
    // Off during the issue, like the key of the deferred invoice, so that a second press cannot
    // issue twice.
    w.cmdEmettiFattureBuoni->setEnabled(false);
    const RisultatoFattura r = EmettiFatturaBuoniPasto(*w.mConn(), gCodPV, w.cbCodCli2->currentText(), righe);
    w.cmdEmettiFattureBuoni->setEnabled(true);
    if (r.esito == EsitoFattura::NonAbilitato)
        avviso(testoAreaNonAbilitata());
    else if (r.esito == EsitoFattura::Errore)
        MostraErrore(0, r.messaggio, QStringLiteral("emissione fattura buoni pasto"));
    else if (!r.messaggio.isEmpty())
        avviso(r.messaggio);
}

// ---------------------------------------------------------------- return vouchers

void ControlloCassa::CaricaGrigliaVuota() {
    if (!connessa()) return;
    // The window holds the grid as a plain table; the cast gives access to the keyed columns, and
    // null if it is another kind of widget, in which case nothing is done.
    auto* griglia = qobject_cast<KeyedGrid*>(w.iGridBuoniReso);
    db::Recordset rs;
    // The filter is left at its defaults, as it is not used when no rows are asked for.
    if (!griglia || !ApriBuoniReso(*w.mConn(), gCodPV, {}, true, rs)) return;
    CaricaGrigliaBuoniReso(*griglia, rs);
    iGridBuoniReso_CurCellChange();
}

void ControlloCassa::cmdAggiornaListaBuoniReso_Click() {
    if (!connessa()) return;
    auto* griglia = qobject_cast<KeyedGrid*>(w.iGridBuoniReso);
    if (!griglia) return;
    // Paired with NascondiOccupato at the end, which runs whether or not the list opened; a return
    // added in between would leave the busy sign showing.
    MostraOccupato();
    FiltroBuoniReso f;
    // Both combos must have a choice, so that a key left behind by a name since cleared does not
    // narrow the search.
    if (w.cbCodCliBR->currentIndex() >= 0 && w.cbClienteBR->currentIndex() >= 0)
        f.chiaveCliente = w.cbCodCliBR->currentText();
    f.numero = w.txNBuono->text();
    // The minimum date of the control stands for "no day": giorno then stays invalid and
    // ApriBuoniReso adds no condition on the date.
    if (w.dpDataBuono->date() != w.dpDataBuono->minimumDate()) f.giorno = w.dpDataBuono->date();
    f.ancheUsati = w.ckAncheUsati->isChecked();
    db::Recordset rs;
    if (ApriBuoniReso(*w.mConn(), gCodPV, f, false, rs)) {
        CaricaGrigliaBuoniReso(*griglia, rs);
        // No voucher is current after a search, so marking or reprinting needs a fresh choice. The
        // handler is called by hand because Qt sends no signal if the current cell was already -1.
        w.iGridBuoniReso->setCurrentCell(-1, -1);
        iGridBuoniReso_CurCellChange();
    }
    NascondiOccupato();
}

void ControlloCassa::iGridBuoniReso_CurCellChange() {
    // Marking and reprinting act on the current row, so the two keys are on just while there is
    // one.
    const bool riga = w.iGridBuoniReso->currentRow() >= 0 && w.iGridBuoniReso->rowCount() > 0;
    w.cmdImpostaUsato->setEnabled(riga);
    w.cmdRistampaBuono->setEnabled(riga);
}

void ControlloCassa::cmdImpostaUsato_Click() {
    auto* griglia = qobject_cast<KeyedGrid*>(w.iGridBuoniReso);
    const int riga = w.iGridBuoniReso->currentRow();
    if (!griglia || riga < 0 || !connessa()) return;
    // The answer 7 leaves the voucher as it is.
    if (gMsg && gMsg->MsgBox(Traduci(QStringLiteral("Confermi impostazione del buono selezionato come usato "
                                                    "(operazione irreversibile)")),
                             4) == 7)
        return;
    // currentRow() counts from 0 and cellText from 1, so the first row is asked for as 1. The id
    // comes from the TV_ID column, which is hidden but still readable.
    const int64_t id = numeroInizioTesto(griglia->cellText(riga + 1, QStringLiteral("TV_ID")));
    const RisultatoCassa r = ImpostaBuonoUsato(*w.mConn(), gCodPV, id);
    if (r.esito == EsitoCassa::NonAbilitato) {
        avviso(testoAreaNonAbilitata());
        return;
    }
    if (r.esito == EsitoCassa::Errore) {
        MostraErrore(r.numeroErrore, r.errore, QStringLiteral("frmIncassi.cmdImpostaUsato_Click"));
        return;
    }
    if (r.esito == EsitoCassa::Scomparso) {
        // Nothing was marked: the grid must not say it was.
        avviso(QStringLiteral("Buono non trovato: non impostato come usato. Aggiornare la lista"));
        return;
    }
    // The list is not read again: just this cell changes, so the row stays visible even if used
    // vouchers are filtered out. The column key is the alias given in ApriBuoniReso.
    griglia->setCell(riga + 1, QStringLiteral("U=usato"), QStringLiteral("U"));
}

void ControlloCassa::cmdRistampaBuono_Click() {
    auto* griglia = qobject_cast<KeyedGrid*>(w.iGridBuoniReso);
    const int riga = w.iGridBuoniReso->currentRow();
    if (!griglia || riga < 0 || !connessa()) return;
    const int64_t id = numeroInizioTesto(griglia->cellText(riga + 1, QStringLiteral("TV_ID")));
    // The print function is set elsewhere and may be empty; calling an empty std::function would
    // throw, so the user gets a notice instead.
    if (stampeDocumenti().buono)
        stampeDocumenti().buono(*w.mConn(), static_cast<int32_t>(id));
    else
        avviso(QStringLiteral("Stampa del buono non ancora disponibile"));
}

} // namespace bn
