/*
 * Provides the search dialogs for goods arrivals, orders, suspended sales and delivery notes, plus
 * a small dialog that asks which document a credit note refers to. The search dialogs share a base
 * that owns a database connection, a result list and the select and cancel buttons. Each one
 * gathers its filters, runs a query function and shows the returned rows, whose first column is
 * the key. Selecting copies that key into m_tag and hides the dialog, while cancelling or closing
 * the window empties m_tag. The dialog object survives being hidden, so m_tag and the fields can
 * still be read afterwards. Derived constructors build their controls first and open the
 * connection last, because a failed opening disables the controls that exist by then.
 */
#include "documents/frmCercaDocumenti.h"

#include "base/Clock.h"
#include "base/RuntimeError.h"
#include "components/avvisora/clsMSGs.h"
#include "core/CommonHelpers.h"
#include "core/FormStyle.h"
#include "core/ProgramState.h"
#include "core/StampeDocumenti.h"
#include "core/Translation.h"
#include "core/services/CercaArticolo.h"
#include "core/services/RicercaAnagrafiche.h"
#include "db/ConnectionString.h"
#include "db/DbAccess.h"
#include "db/Recordset.h"
#include "shell/frmLocked.h"
#include "widgets/FieldExit.h"
#include "widgets/stMultiButton.h"

#include <QCheckBox>
#include <QCloseEvent>
#include <QComboBox>
#include <QDateEdit>
#include <QFileDialog>
#include <QGridLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QTreeWidget>

namespace bn {

namespace {

// The picker belongs to `parent`, which deletes it; the object name lets it be found by name.
QDateEdit* nuovaData(QWidget* parent, const QString& nome, const QDate& d) {
    auto* e = new QDateEdit(d, parent);
    e->setObjectName(nome);
    e->setCalendarPopup(true);
    e->setDisplayFormat(QStringLiteral("dd/MM/yyyy"));
    return e;
}

QDate oggi() {
    return Clock::now().date();
}

void mostraErrore(const RuntimeError& e, const QString& luogo) {
    MostraErrore(e, luogo);
}

} // namespace

// The common look of the lists in these dialogs. Single selection matters to rigaSelezionata,
// which reads just the first selected item, and the stretched last section is why riempi leaves
// the last column's width alone.
QTreeWidget* listaDocumenti(QWidget* parent, const QString& nome) {
    auto* l = new QTreeWidget(parent);
    l->setObjectName(nome);
    l->setRootIsDecorated(false);
    l->setSelectionMode(QAbstractItemView::SingleSelection);
    l->setAllColumnsShowFocus(true);
    l->setUniformRowHeights(true);
    l->header()->setStretchLastSection(true);
    return l;
}

// Creates two combo boxes and hands them back through the pointer references. The visible one
// takes typed names; the hidden one goes along with it, and collegaAnagrafiche receives both as a
// pair.
void listeAnagrafiche(QWidget* parent, QComboBox*& nomi, const QString& nomeNomi, QComboBox*& chiavi) {
    nomi = new QComboBox(parent);
    nomi->setObjectName(nomeNomi);
    nomi->setEditable(true);
    chiavi = new QComboBox(parent);
    chiavi->setObjectName(QStringLiteral("cbCodCli"));
    chiavi->hide();
}

// ---------------------------------------------------------------- frame

frmCercaBase::frmCercaBase(const QString& nome, const QString& titolo, QWidget* parent)
    : QDialog(parent), m_conn(std::make_unique<db::Connection>()) {
    setObjectName(nome);
    setWindowTitle(Traduci(titolo));
    setModal(true);
    // With the customize hint the window gets just the title bar and the close button listed here,
    // without minimize or maximize buttons.
    setWindowFlags(Qt::Dialog | Qt::WindowTitleHint | Qt::WindowCloseButtonHint | Qt::CustomizeWindowHint);
    QFont f(QStringLiteral("Arial"));
    f.setPointSizeF(12);
    setFont(f);
    m_griglia = new QGridLayout(this);
    LVVendite = listaDocumenti(this, QStringLiteral("LVVendite"));
    cmdSeleziona = tasto(QStringLiteral("cmdSeleziona"), QStringLiteral("seleziona"));
    cmdAnnulla = tasto(QStringLiteral("cmdAnnulla"), QStringLiteral("annulla"));
    connect(cmdSeleziona, &stMultiButton::Click, this, &frmCercaBase::cmdSeleziona_Click);
    connect(cmdAnnulla, &stMultiButton::Click, this, &frmCercaBase::cmdAnnulla_Click);
    // A double click does the same as the select button. The lambda has the dialog as its context
    // object, so a disconnect that names the dialog as receiver removes it too.
    connect(LVVendite, &QTreeWidget::itemDoubleClicked, this, [this] { cmdSeleziona_Click(); });
    resize(760, 500);
}

// The dialog owns its connection and closes it here, whether apri opened it or an external archive
// took its place.
frmCercaBase::~frmCercaBase() {
    if (m_conn && m_conn->isOpen()) m_conn->close();
}

// Returns false after disabling the controls, cancel button included, so that the user can only
// close the window. Call it once the controls are built: those created later would stay enabled.
bool frmCercaBase::apri() {
    if (db::ApriConnessione(*m_conn, gConnectionString)) return true;
    disabilitaTutto();
    return false;
}

// findChildren also goes through nested children, so labels and the inner parts of the controls
// are disabled as well; the dialog window itself is not.
void frmCercaBase::disabilitaTutto() {
    for (QWidget* w : findChildren<QWidget*>())
        w->setEnabled(false);
}

stMultiButton* frmCercaBase::tasto(const QString& nome, const QString& didascalia) {
    auto* b = new stMultiButton(this);
    b->setObjectName(nome);
    b->setCaption(Traduci(didascalia));
    b->setMinimumHeight(40);
    return b;
}

// The first heading is set as given and the others are translated. A dialog that wants its first
// heading translated sets it again after this call.
void frmCercaBase::intestazioni(QTreeWidget& lista, const QStringList& testi) {
    QStringList t;
    for (int i = 0; i < testi.size(); ++i)
        t << (i == 0 ? testi[i] : Traduci(testi[i]));
    lista.setColumnCount(static_cast<int>(t.size()));
    lista.setHeaderLabels(t);
}

// Replaces the whole content, so the previous selection is lost. The items belong to the list,
// which deletes them on clear. Columns are fitted to their content except the last, which takes
// the remaining width.
void frmCercaBase::riempi(QTreeWidget& lista, const std::vector<QStringList>& righe) {
    lista.clear();
    for (const QStringList& r : righe)
        new QTreeWidgetItem(&lista, r);
    for (int c = 0; c < lista.columnCount() - 1; ++c)
        lista.resizeColumnToContents(c);
}

// Returns the displayed texts of the selected row, one for each column, or an empty list when
// nothing is selected. Callers test for empty before they take the first entry as the key.
QStringList frmCercaBase::rigaSelezionata() const {
    const QList<QTreeWidgetItem*> s = LVVendite->selectedItems();
    if (s.isEmpty()) return {};
    QStringList r;
    for (int c = 0; c < LVVendite->columnCount(); ++c)
        r << s.front()->text(c);
    return r;
}

// Without a selection the dialog stays open and m_tag is untouched. Otherwise the key is stored
// before hiding, since hiding ends a modal run and the caller may then read it.
void frmCercaBase::cmdSeleziona_Click() {
    const QStringList r = rigaSelezionata();
    if (r.isEmpty()) return;
    m_tag = r.front();
    hide();
}

void frmCercaBase::cmdAnnulla_Click() {
    m_tag.clear();
    hide();
}

// Closing by the window button counts as cancelling: a key left from an earlier selection must not
// be taken for a new choice.
void frmCercaBase::closeEvent(QCloseEvent* event) {
    m_tag.clear();
    QDialog::closeEvent(event);
}

// ---------------------------------------------------------------- members

QString frmCercaDocumento::nomeMembro(MembroRicerca m) {
    // The result becomes the dialog's object name, which LoadLista also puts into the place text
    // of its error messages. It is needed before the base class is constructed, so it must not
    // depend on the object's state.
    switch (m) {
    case MembroRicerca::Arrivi:
        return QStringLiteral("frmCercaArrivi");
    case MembroRicerca::DocCM:
        return QStringLiteral("frmCercaDocCM");
    case MembroRicerca::DocTrasf:
        return QStringLiteral("frmCercaDocTrasf");
    case MembroRicerca::Ordini:
        return QStringLiteral("frmCercaOrdini");
    case MembroRicerca::OrdiniClienti:
        return QStringLiteral("frmCercaOrdiniClienti");
    case MembroRicerca::OrdiniEsterni:
        return QStringLiteral("frmCercaOrdiniEsterni");
    }
    return QString();
}

frmCercaDocumento::frmCercaDocumento(MembroRicerca membro, QWidget* parent)
    : frmCercaBase(nomeMembro(membro), QString(), parent), m_membro(membro) {
    // One class serves six searches. The base received an empty title because title, button
    // caption and columns are chosen here from `membro`.
    QString titolo, seleziona;
    QStringList colonne;
    // The three order searches share these columns; only the fourth heading changes, customer for
    // customer orders and supplier for the other two.
    const QStringList ordini{QStringLiteral("id"),
                             QStringLiteral("n.ordine"),
                             QStringLiteral("data ord."),
                             membro == MembroRicerca::OrdiniClienti ? QStringLiteral("cliente")
                                                                    : QStringLiteral("fornitore"),
                             QStringLiteral("tot.impon"),
                             QStringLiteral("stato")};
    switch (membro) {
    case MembroRicerca::Arrivi:
        titolo = QStringLiteral("ricerca arrivi merce");
        seleziona = QStringLiteral("seleziona arrivo");
        colonne = {QStringLiteral("id"),         QStringLiteral("data e ora"), QStringLiteral("fornitore"),
                   QStringLiteral("tot.impon."), QStringLiteral("t.d."),       QStringLiteral("n.doc."),
                   QStringLiteral("data doc.")};
        break;
    case MembroRicerca::DocCM:
    case MembroRicerca::DocTrasf:
        titolo = membro == MembroRicerca::DocCM ? QStringLiteral("ricerca documenti arrivo merce")
                                                : QStringLiteral("ricerca documenti trasferimento merce");
        seleziona = QStringLiteral("seleziona documento");
        colonne = {QStringLiteral("id"),     QStringLiteral("tipo doc."), QStringLiteral("data"),
                   QStringLiteral("numero"), QStringLiteral("fornitore"), QStringLiteral("ragione sociale"),
                   QStringLiteral("stato")};
        break;
    case MembroRicerca::Ordini:
        titolo = QStringLiteral("ricerca ordini fornitore");
        seleziona = QStringLiteral("seleziona ordine");
        colonne = ordini;
        break;
    case MembroRicerca::OrdiniClienti:
        titolo = QStringLiteral("ricerca ordini clienti");
        seleziona = QStringLiteral("seleziona ordine");
        colonne = ordini;
        break;
    case MembroRicerca::OrdiniEsterni:
        titolo = QStringLiteral("ricerca ordini esterni");
        seleziona = QStringLiteral("seleziona ordine");
        colonne = ordini;
        break;
    }
    setWindowTitle(Traduci(titolo));
    cmdSeleziona->setCaption(Traduci(seleziona));
    intestazioni(*LVVendite, colonne);

    // `riga` is the grid row of the result list. Arrivals have dates and a button above it and use
    // row 2; the others have one row of controls and use row 1. The buttons go on the row after
    // the list.
    int riga = 0;
    if (membro == MembroRicerca::Arrivi) {
        dpDaData = nuovaData(this, QStringLiteral("dpDaData"), oggi().addDays(-15));
        dpAData = nuovaData(this, QStringLiteral("dpAData"), oggi());
        cmdAggiornaLista =
            tasto(QStringLiteral("cmdAggiornaLista"), QStringLiteral("ricerca arrivi tra le date impostate"));
        auto* l0 = new QLabel(Traduci(QStringLiteral("da data")), this);
        l0->setObjectName(QStringLiteral("Label1_0"));
        auto* l1 = new QLabel(Traduci(QStringLiteral("a data")), this);
        l1->setObjectName(QStringLiteral("Label1_1"));
        m_griglia->addWidget(l0, 0, 0);
        m_griglia->addWidget(dpDaData, 0, 1);
        m_griglia->addWidget(l1, 0, 2);
        m_griglia->addWidget(dpAData, 0, 3);
        m_griglia->addWidget(cmdAggiornaLista, 1, 0, 1, 4);
        connect(cmdAggiornaLista, &stMultiButton::Click, this, &frmCercaDocumento::LoadLista);
        riga = 2;
    } else {
        ckEvasi = new QCheckBox(this);
        ckEvasi->setObjectName(QStringLiteral("ckEvasi"));
        ckEvasi->setText(Traduci(membro == MembroRicerca::DocCM || membro == MembroRicerca::DocTrasf
                                     ? QStringLiteral("mostra anche documenti già caricati")
                                     : QStringLiteral("mostra anche ordini evasi")));
        m_griglia->addWidget(ckEvasi, 0, 0, 1, 2);
        // The `clicked` signal comes from the user's action, not from setChecked, so setting the
        // box in code does not start a search.
        connect(ckEvasi, &QCheckBox::clicked, this, &frmCercaDocumento::ckEvasi_Click);
        if (membro == MembroRicerca::OrdiniEsterni) {
            cmdScegliArchivio =
                tasto(QStringLiteral("cmdScegliArchivio"), QStringLiteral("seleziona archivio"));
            m_griglia->addWidget(cmdScegliArchivio, 0, 2, 1, 2);
            connect(cmdScegliArchivio, &stMultiButton::Click, this,
                    &frmCercaDocumento::cmdScegliArchivio_Click);
        }
        riga = 1;
    }
    m_griglia->addWidget(LVVendite, riga, 0, 1, 4);
    m_griglia->addWidget(cmdSeleziona, riga + 1, 2);
    m_griglia->addWidget(cmdAnnulla, riga + 1, 3);
    m_griglia->setRowStretch(riga, 1);

    // External orders start with a closed connection and an empty list until an archive is chosen.
    // For the others a failed opening is harmless to the next call, because LoadLista returns at
    // once on a closed connection.
    if (membro != MembroRicerca::OrdiniEsterni) {
        apri();
        LoadLista();
    }
    ImpostaStileForm(*this);
}

void frmCercaDocumento::LoadLista() {
    if (!m_conn->isOpen()) return;
    // The busy sign is shown for the searches other than supplier and customer orders. The same
    // flag decides about hiding it, so that show and hide stay paired, also after a RuntimeError.
    const bool occupato = m_membro != MembroRicerca::Ordini && m_membro != MembroRicerca::OrdiniClienti;
    if (occupato) MostraOccupato();
    FiltriRicerca f;
    // Arrivals have dates and no check box, the others the reverse. The pointer tests rely on the
    // controls a search does not create being null; the matching filters then keep their defaults.
    f.evasi = ckEvasi && ckEvasi->isChecked();
    if (dpDaData) {
        f.daData = dpDaData->date();
        f.aData = dpAData->date();
    }
    try {
        riempi(*LVVendite, cercaDocumenti(*m_conn, m_membro, f));
    } catch (const RuntimeError& e) {
        mostraErrore(e, QStringLiteral(" in Banconova.%1.LoadLista").arg(objectName()));
    }
    if (occupato) NascondiOccupato();
}

void frmCercaDocumento::ckEvasi_Click() {
    // Without an archive there is nothing to search, so only the notice appears. The box keeps its
    // new state, and the first load after choosing an archive takes it into account.
    if (m_membro == MembroRicerca::OrdiniEsterni && !m_conn->isOpen()) {
        gMsg->MsgBox(QStringLiteral("Selezionare archivio"), 8);
        return;
    }
    LoadLista();
}

// Tries the file on a separate connection and swaps it in only when it works, so a failure leaves
// the current connection as it was. A failure also ends the dialog like a cancel, with m_tag
// empty.
bool frmCercaDocumento::apriArchivio(const QString& file) {
    auto c = std::make_unique<db::Connection>();
    db::ConnectionString cs(db::sqliteConnectionString(file));
    cs.set(QStringLiteral("Mode"), QStringLiteral("Read"));
    try {
        c->open(cs.toString());
        // A test query: SQLite can open a file without reading it, so a file that is no database,
        // or lacks this table, is found out here and not in the later search. The count itself is
        // not used.
        c->scalar(QStringLiteral("SELECT COUNT(*) FROM MOVIMENTI_TESTATE WHERE TV_ID=0"));
    } catch (const RuntimeError& e) {
        gMsg->MsgBox(e.description(), 8);
        m_tag.clear();
        hide();
        return false;
    }
    // The old connection is closed before the new one replaces it. LoadLista runs after the swap,
    // so it reads the new archive with the filters now set.
    if (m_conn->isOpen()) m_conn->close();
    m_conn = std::move(c);
    m_archivio = file;
    LoadLista();
    return true;
}

void frmCercaDocumento::cmdScegliArchivio_Click() {
    const QString file = QFileDialog::getOpenFileName(this, QStringLiteral("Selezione archivio esterno"),
                                                      gDataPath, QStringLiteral("Archivi Banconova (*.db)"));
    // The file dialog returns an empty name when it is cancelled; the archive in use and its list
    // then stay.
    if (file.isEmpty()) return;
    apriArchivio(file);
}

// ---------------------------------------------------------------- suspended sales

frmCercaVendite::frmCercaVendite(QWidget* parent)
    : frmCercaBase(QStringLiteral("frmCercaVendite"), QStringLiteral("ricerca vendite sospese"), parent) {
    intestazioni(*LVVendite, {QStringLiteral("n. rif."), QStringLiteral("data e ora"),
                              QStringLiteral("cliente"), QStringLiteral("n.")});
    // intestazioni leaves column 0 as given, so its translation is set here.
    LVVendite->headerItem()->setText(0, Traduci(QStringLiteral("n. rif.")));
    Label1 = new QLabel(Traduci(QStringLiteral("dettaglio della vendita selezionata")), this);
    Label1->setObjectName(QStringLiteral("Label1"));
    LVRighe = listaDocumenti(this, QStringLiteral("LVRighe"));
    intestazioni(*LVRighe, {QStringLiteral("articolo"), gNomeSpec1, gNomeSpec2, QStringLiteral("quantità"),
                            QStringLiteral("prezzo"), QStringLiteral("sconto"), QStringLiteral("totale"),
                            QStringLiteral("reparto")});
    // The first heading is translated by hand, as above. The two variant headings go back to the
    // configured names, because intestazioni has passed them through the translation.
    LVRighe->headerItem()->setText(0, Traduci(QStringLiteral("articolo")));
    LVRighe->headerItem()->setText(1, gNomeSpec1);
    LVRighe->headerItem()->setText(2, gNomeSpec2);
    // A variant without a name is hidden, not removed, so that the columns of the detail rows keep
    // their positions.
    LVRighe->setColumnHidden(1, gNomeSpec1.isEmpty());
    LVRighe->setColumnHidden(2, gNomeSpec2.isEmpty());
    // The article takes what the variant columns leave of 4335 twips.
    const int spec1 = gNomeSpec1.isEmpty() ? 0 : 1500, spec2 = gNomeSpec2.isEmpty() ? 0 : 1000;
    // Widths are counted at 15 twips a pixel. With both variants the article gets (4335 - 1500 -
    // 1000) / 15 = 122 pixels and the variants 100 and 66; with neither it gets 289.
    LVRighe->setColumnWidth(0, (4335 - spec1 - spec2) / 15);
    LVRighe->setColumnWidth(1, spec1 / 15);
    LVRighe->setColumnWidth(2, spec2 / 15);
    cmdSeleziona->setCaption(Traduci(QStringLiteral("seleziona")));
    m_griglia->addWidget(LVVendite, 0, 0, 1, 4);
    m_griglia->addWidget(Label1, 1, 0, 1, 4);
    m_griglia->addWidget(LVRighe, 2, 0, 1, 4);
    m_griglia->addWidget(cmdSeleziona, 3, 2);
    m_griglia->addWidget(cmdAnnulla, 3, 3);
    m_griglia->setRowStretch(0, 1);
    m_griglia->setRowStretch(2, 1);
    connect(LVVendite, &QTreeWidget::itemSelectionChanged, this, &frmCercaVendite::LVVendite_ItemClick);
    // A query error is shown and leaves the list empty, but the dialog stays usable; only a failed
    // opening disables its controls.
    if (apri()) {
        try {
            riempi(*LVVendite, venditeSospese(*m_conn));
        } catch (const RuntimeError& e) {
            mostraErrore(e, QStringLiteral(" in Banconova.frmCercaVendite.Form_Load"));
        }
    }
    ImpostaStileForm(*this);
}

// Runs at each change of selection, also when it becomes empty. The old detail is cleared before
// the checks, so rows of another sale do not remain beside the new selection. The sale number is
// read back from the first column.
void frmCercaVendite::LVVendite_ItemClick() {
    LVRighe->clear();
    const QStringList r = rigaSelezionata();
    if (r.isEmpty() || !m_conn->isOpen()) return;
    try {
        LVRighe->clear();
        for (const QStringList& riga : righeSospesa(*m_conn, r.front().toInt()))
            new QTreeWidgetItem(LVRighe, riga);
    } catch (const RuntimeError&) {
        // The list stays empty; the selection still counts.
    }
}

// ---------------------------------------------------------------- delivery notes

frmCercaDoc::frmCercaDoc(QWidget* parent)
    : frmCercaBase(QStringLiteral("frmCercaDoc"), QStringLiteral("ricerca DDT"), parent) {
    // annullaDDT receives this function to lock the tables it needs; here it leads to frmLocked,
    // with the connection and the table list passed through.
    blocca = [](db::Connection& c, const QString& elenco) { return frmLocked::LockTables(c, elenco); };
    dpDaData = nuovaData(this, QStringLiteral("dpDaData"), oggi().addDays(-30));
    dpAData = nuovaData(this, QStringLiteral("dpAData"), oggi());
    cmdAggiornaLista = tasto(QStringLiteral("cmdAggiornaLista"), QStringLiteral("aggiorna lista"));
    cmdAnnullaDDT = tasto(QStringLiteral("cmdAnnullaDDT"), QStringLiteral("annulla DDT"));
    cmdCarica = tasto(QStringLiteral("cmdCarica"), QStringLiteral("carica documento"));
    cmdSeleziona->setCaption(Traduci(QStringLiteral("ristampa DDT")));
    intestazioni(*LVVendite,
                 {QStringLiteral("id"), QStringLiteral("n.ordine"), QStringLiteral("data e ora"),
                  QStringLiteral("fornitore"), QStringLiteral("totale doc."), QStringLiteral("stato")});
    auto* l0 = new QLabel(Traduci(QStringLiteral("da data")), this);
    l0->setObjectName(QStringLiteral("Label_0"));
    auto* l1 = new QLabel(Traduci(QStringLiteral("a data")), this);
    l1->setObjectName(QStringLiteral("Label_1"));
    m_griglia->addWidget(l0, 0, 0);
    m_griglia->addWidget(dpDaData, 0, 1);
    m_griglia->addWidget(l1, 0, 2);
    m_griglia->addWidget(dpAData, 0, 3);
    m_griglia->addWidget(cmdAggiornaLista, 1, 0, 1, 4);
    m_griglia->addWidget(LVVendite, 2, 0, 1, 4);
    m_griglia->addWidget(cmdAnnullaDDT, 3, 0);
    m_griglia->addWidget(cmdSeleziona, 3, 1);
    m_griglia->addWidget(cmdCarica, 3, 2);
    m_griglia->addWidget(cmdAnnulla, 3, 3);
    m_griglia->setRowStretch(2, 1);
    // The frame's select button reprints here; loading is "carica documento".
    disconnect(cmdSeleziona, &stMultiButton::Click, this, nullptr);
    // With no method named, this removes the dialog's connections to the signal, and so also the
    // lambda made by the base constructor, which could not be named here.
    disconnect(LVVendite, &QTreeWidget::itemDoubleClicked, this, nullptr);
    // The new connections must come after the two disconnects, which would otherwise remove them
    // too. Loading keeps the base behaviour, key into m_tag and hide, but starts from cmdCarica or
    // a double click.
    connect(cmdSeleziona, &stMultiButton::Click, this, &frmCercaDoc::cmdRistampa_Click);
    connect(cmdCarica, &stMultiButton::Click, this, &frmCercaBase::cmdSeleziona_Click);
    connect(LVVendite, &QTreeWidget::itemDoubleClicked, this, [this] { frmCercaBase::cmdSeleziona_Click(); });
    connect(cmdAggiornaLista, &stMultiButton::Click, this, &frmCercaDoc::LoadLista);
    connect(cmdAnnullaDDT, &stMultiButton::Click, this, &frmCercaDoc::cmdAnnullaDDT_Click);
    if (apri()) LoadLista();
    ImpostaStileForm(*this);
}

// Both dates are read from the pickers at each call, so a change shows only after the update
// button or another reload.
void frmCercaDoc::LoadLista() {
    if (!m_conn->isOpen()) return;
    try {
        riempi(*LVVendite, cercaDDT(*m_conn, dpDaData->date(), dpAData->date()));
    } catch (const RuntimeError& e) {
        mostraErrore(e, QStringLiteral(" in Banconova.frmCercaDoc.LoadLista"));
    }
}

// Prints the selected note through the function registered in stampeDocumenti, if there is one.
// The dialog then hides with m_tag empty, also after a printing error, so the caller does not load
// the reprinted document. The button is disabled meanwhile to keep out a second click.
void frmCercaDoc::cmdRistampa_Click() {
    const QStringList r = rigaSelezionata();
    if (r.isEmpty()) return;
    cmdSeleziona->setEnabled(false);
    if (stampeDocumenti().ddt) {
        try {
            stampeDocumenti().ddt(*m_conn, r.front().toInt());
        } catch (const RuntimeError& e) {
            mostraErrore(e, QStringLiteral(" in Banconova.frmCercaDoc.cmdSeleziona_Click"));
        }
    }
    cmdSeleziona->setEnabled(true);
    m_tag.clear();
    hide();
}

// Cancels the selected note after a confirmation, where only answer 6 goes on. An error is shown
// and leaves the list as it is, and a renounced cancellation does nothing more. Other outcomes
// reload the list first, so it is up to date when the notice, if there is one, appears.
void frmCercaDoc::cmdAnnullaDDT_Click() {
    cmdAnnullaDDT->setEnabled(false);
    const QStringList r = rigaSelezionata();
    if (!r.isEmpty() &&
        gMsg->MsgBox(QStringLiteral("Confermi annullamento del DDT selezionato?"), 260) == 6) {
        const RisultatoAnnulloDDT esito = annullaDDT(*m_conn, r.front().toInt(), blocca);
        if (esito.esito == EsitoAnnulloDDT::Errore) {
            MostraErrore(5, esito.messaggio, QStringLiteral(" in Banconova.frmCercaDoc.cmdAnnullaDDT_Click"));
        } else if (esito.esito != EsitoAnnulloDDT::Rinunciato) {
            LoadLista();
            const QString avviso = avvisoAnnulloDDT(esito.esito);
            if (!avviso.isEmpty()) gMsg->MsgBox(avviso, 8);
        }
    }
    // Reached without a selection, after a refusal and after each outcome, so the button does not
    // stay disabled.
    cmdAnnullaDDT->setEnabled(true);
}

// ---------------------------------------------------------------- customer orders

frmCercaOrdCli::frmCercaOrdCli(QWidget* parent)
    : frmCercaBase(QStringLiteral("frmCercaOrdCli"), QStringLiteral("ricerca ordini"), parent) {
    QFont f(QStringLiteral("Arial"));
    f.setPointSizeF(9.75);
    setFont(f);
    cbTipoDoc = new QComboBox(this);
    cbTipoDoc->setObjectName(QStringLiteral("cbTipoDoc"));
    // The document type is the last character of the entry: "Preventivi" is filled to 28
    // characters and followed by P. LoadLista reads it with right(1), so an entry must end in its
    // letter.
    cbTipoDoc->addItem(QStringLiteral("Preventivi").leftJustified(28) + QLatin1Char('P'));
    cbTipoDoc->addItem(QStringLiteral("Ordini").leftJustified(28) + QLatin1Char('C'));
    ckEvasi = new QCheckBox(Traduci(QStringLiteral("mostra anche ordini evasi")), this);
    ckEvasi->setObjectName(QStringLiteral("ckEvasi"));
    txNumDoc = new QLineEdit(this);
    txNumDoc->setObjectName(QStringLiteral("txNumDoc"));
    listeAnagrafiche(this, cbCliente, QStringLiteral("cbCliente"), cbCodCli);
    txCodArt = new QLineEdit(this);
    txCodArt->setObjectName(QStringLiteral("txCodArt"));
    txDesArt = new QLineEdit(this);
    txDesArt->setObjectName(QStringLiteral("txDesArt"));
    cmdAggiorna =
        tasto(QStringLiteral("cmdAggiorna"), QStringLiteral("aggiorna lista secondo criteri impostati"));
    cmdSeleziona->setCaption(Traduci(QStringLiteral("seleziona ordine")));
    intestazioni(*LVVendite,
                 {QStringLiteral("id"), QStringLiteral("n.ordine"), QStringLiteral("data ord."),
                  QStringLiteral("cliente"), QStringLiteral("tot.impon"), QStringLiteral("stato")});
    // Puts the plain word back in the place of the translated heading that intestazioni has set.
    LVVendite->headerItem()->setText(5, QStringLiteral("stato"));
    // Makes a translated label named after its index. The indexes follow the names and not the
    // position in the grid: 1 comes first and 0 second.
    auto etichetta = [&](const QString& testo, int i) {
        auto* l = new QLabel(Traduci(testo), this);
        l->setObjectName(QStringLiteral("Label1_%1").arg(i));
        return l;
    };
    m_griglia->addWidget(etichetta(QStringLiteral("tipo documento"), 1), 0, 0);
    m_griglia->addWidget(cbTipoDoc, 0, 1);
    m_griglia->addWidget(ckEvasi, 0, 2, 1, 2);
    m_griglia->addWidget(etichetta(QStringLiteral("n.doc."), 0), 1, 0);
    m_griglia->addWidget(txNumDoc, 1, 1);
    m_griglia->addWidget(etichetta(QStringLiteral("cliente"), 2), 1, 2);
    m_griglia->addWidget(cbCliente, 1, 3);
    m_griglia->addWidget(etichetta(QStringLiteral("codice articolo"), 3), 2, 0);
    m_griglia->addWidget(txCodArt, 2, 1);
    m_griglia->addWidget(etichetta(QStringLiteral("descrizione articolo"), 4), 2, 2);
    m_griglia->addWidget(txDesArt, 2, 3);
    m_griglia->addWidget(cmdAggiorna, 3, 0, 1, 4);
    m_griglia->addWidget(LVVendite, 4, 0, 1, 4);
    m_griglia->addWidget(cmdSeleziona, 5, 2);
    m_griglia->addWidget(cmdAnnulla, 5, 3);
    m_griglia->setRowStretch(4, 1);
    connect(cmdAggiorna, &stMultiButton::Click, this, &frmCercaOrdCli::LoadLista);
    onFieldExit(txCodArt, [this] { txCodArt_LostFocus(); });
    // QLineEdit has no signal for a double click, so the dialog watches the field's events and
    // handles it in eventFilter.
    txCodArt->installEventFilter(this);
    // The callback tests the connection when it runs, not now: it is registered before apri and
    // must do nothing if the opening fails.
    collegaAnagrafiche(*cbCliente, *cbCodCli, [this] {
        if (m_conn->isOpen()) CercaClienteCombo(*m_conn, *cbCliente, *cbCodCli);
    });
    if (apri()) LoadLista();
    ImpostaStileForm(*this);
}

// Collects the fields as they stand and replaces the list. The customer goes in as the text of
// cbCliente, not as the key in cbCodCli, so a partly typed name reaches the query as well.
void frmCercaOrdCli::LoadLista() {
    if (!m_conn->isOpen()) return;
    FiltriOrdiniClienti f;
    f.tipoDoc = cbTipoDoc->currentText().right(1);
    f.evasi = ckEvasi->isChecked();
    f.numero = txNumDoc->text();
    f.cliente = cbCliente->currentText();
    f.codArticolo = txCodArt->text();
    f.desArticolo = txDesArt->text();
    try {
        riempi(*LVVendite, cercaOrdiniClienti(*m_conn, f));
    } catch (const RuntimeError& e) {
        mostraErrore(e, QStringLiteral(" in Banconova.frmCercaOrdCli.LoadLista"));
    }
}

// One function shared by all instances of the dialog and created on first use. It is returned by
// reference, so the caller installs a selector by assigning to the result; until then it is empty
// and a double click on the article code does nothing.
std::function<QString(QWidget* parent)>& frmCercaOrdCli::selettoreArticoli() {
    static std::function<QString(QWidget*)> s;
    return s;
}

// Returning true stops the double click here, so the field does not also select a word. Other
// events go on to the base class.
bool frmCercaOrdCli::eventFilter(QObject* watched, QEvent* event) {
    if (watched == txCodArt && event->type() == QEvent::MouseButtonDblClick) {
        txCodArt_DblClick();
        return true;
    }
    return frmCercaBase::eventFilter(watched, event);
}

// The selector runs with this dialog as its parent and returns the chosen code; an empty one
// leaves the field alone. The exit handler is then called directly to check the code and fill in
// the description.
void frmCercaOrdCli::txCodArt_DblClick() {
    if (!selettoreArticoli()) return;
    const QString codice = selettoreArticoli()(this);
    if (codice.isEmpty()) return;
    txCodArt->setText(codice);
    txCodArt_LostFocus();
}

// Keeps code and description in step. An empty code clears the description; a found article
// replaces the typed text with its stored code and sets the description. With a closed connection
// the fields stay as typed.
void frmCercaOrdCli::txCodArt_LostFocus() {
    QString codice = txCodArt->text().trimmed();
    if (codice.isEmpty()) {
        txDesArt->clear();
        return;
    }
    if (!m_conn->isOpen()) return;
    db::Recordset rs;
    try {
        if (services::cercaArticoloSilenzioso(*m_conn, rs, codice)) {
            txCodArt->setText(rs.text(QStringLiteral("AR_CODICE")));
            txDesArt->setText(rs.text(QStringLiteral("AR_DESCRIZIONE")));
            return;
        }
    } catch (const RuntimeError&) {
    }
    // Reached when the article is not found and also when the lookup raises an error. The
    // description is cleared and the cursor goes back to the code with its text selected, so
    // typing replaces it.
    txDesArt->clear();
    txCodArt->selectAll();
    txCodArt->setFocus();
}

// ---------------------------------------------------------------- credit-note reference

frmDocNotaCred::frmDocNotaCred(QWidget* parent) : QDialog(parent) {
    // This dialog has no connection or list and does not use the search base. Its answer is in two
    // places: m_tag holds "OK" after a confirmation, and the reference stays in txRelativo.
    setObjectName(QStringLiteral("frmDocNotaCred"));
    setWindowTitle(Traduci(QStringLiteral("documento cui è relativa la nota di credito")));
    setModal(true);
    setWindowFlags(Qt::Dialog | Qt::WindowTitleHint | Qt::WindowCloseButtonHint | Qt::CustomizeWindowHint);
    auto* g = new QGridLayout(this);
    Label = new QLabel(Traduci(QStringLiteral("Nota di credito relativa a:")), this);
    Label->setObjectName(QStringLiteral("Label"));
    Label->setAlignment(Qt::AlignCenter);
    txRelativo = new QLineEdit(this);
    txRelativo->setObjectName(QStringLiteral("txRelativo"));
    txRelativo->setMaxLength(100);
    cmdConferma = new stMultiButton(this);
    cmdConferma->setObjectName(QStringLiteral("cmdConferma"));
    cmdConferma->setCaption(Traduci(QStringLiteral("conferma")));
    cmdConferma->setMinimumHeight(40);
    cmdAnnulla = new stMultiButton(this);
    cmdAnnulla->setObjectName(QStringLiteral("cmdAnnulla"));
    cmdAnnulla->setCaption(Traduci(QStringLiteral("annulla")));
    cmdAnnulla->setMinimumHeight(40);
    g->addWidget(Label, 0, 0, 1, 2);
    g->addWidget(txRelativo, 1, 0, 1, 2);
    g->addWidget(cmdConferma, 2, 0);
    g->addWidget(cmdAnnulla, 2, 1);
    connect(cmdConferma, &stMultiButton::Click, this, &frmDocNotaCred::cmdConferma_Click);
    connect(cmdAnnulla, &stMultiButton::Click, this, &frmDocNotaCred::cmdAnnulla_Click);
    resize(520, 160);
    ImpostaStileForm(*this);
}

void frmDocNotaCred::cmdConferma_Click() {
    // A reference of blanks alone is refused and the dialog stays open. The trimming is for the
    // test only; the field keeps the text as typed.
    if (txRelativo->text().trimmed().isEmpty()) {
        gMsg->MsgBox(
            QStringLiteral("Inserire data tipo e numero documento cui è relativa la nota di credito"), 8);
        return;
    }
    m_tag = QStringLiteral("OK");
    hide();
}

void frmDocNotaCred::cmdAnnulla_Click() {
    m_tag.clear();
    hide();
}

// The window button counts as cancel and removes an "OK" from an earlier use of the same dialog.
void frmDocNotaCred::closeEvent(QCloseEvent* event) {
    m_tag.clear();
    QDialog::closeEvent(event);
}

} // namespace bn
