/*
 * Runs the window that imports articles from an Access, Excel or text file. Choosing a kind and a
 * file, then a table, sheet or text layout, fills the preview and the fifteen origin lists; each
 * list then names a source column, a fixed value or nothing. The settings in the controls,
 * together with mCampiFissi and trascodifiche, are what a run and a saved preset are built from.
 * Handlers hang on signals of user choices, so code that sets a control itself must call the
 * matching handler.
 */
#include "import/articles/frmImportaArticoli.h"

#include "components/avvisora/clsMSGs.h"
#include "components/tabulix/bnvListSelect.h"
#include "core/CommonHelpers.h"
#include "core/FileLookup.h"
#include "core/FormStyle.h"
#include "core/ProgramState.h"
#include "core/StoreRecord.h"
#include "core/Translation.h"
#include "db/DbAccess.h"
#include "db/TableLocks.h"
#include "import/articles/ImportazioneArticoli.h"
#include "import/articles/RegoleImportazione.h"
#include "import/articles/frmSpaziaturaFissa.h"
#include "import/articles/frmTrascodifica.h"
#include "import/sources/RigheTesto.h"
#include "shell/AreaRights.h"
#include "shell/frmLocked.h"
#include "widgets/stMultiButton.h"

#include <QApplication>
#include <QCheckBox>
#include <QCloseEvent>
#include <QComboBox>
#include <QElapsedTimer>
#include <QEvent>
#include <QFile>
#include <QFileDialog>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QPointer>
#include <QRadioButton>
#include <QTreeWidget>
#include <QVBoxLayout>

namespace bn {

using namespace importa;

namespace {

// The position is the destination number used throughout the window, for lbDest, cbOrigine,
// kColonneDestinazione and the run's origins. Entries 7 and 8 are null because their captions are
// the category names held in gNomeCatMer1 and gNomeCatMer2.
const char* const kDidascalie[15] = {"codice articolo",
                                     "barcode",
                                     "reparto",
                                     "codice IVA",
                                     "descrizione",
                                     "descrizione breve",
                                     "fornitore",
                                     nullptr,
                                     nullptr,
                                     "l'articolo è un servizio",
                                     "unità di misura acquisto",
                                     "unità di misura vendita",
                                     "rapp. u.d.m. acq./u.d.m. ven.",
                                     "costo acquisto (imponibile)",
                                     "prezzo vendita (IVA inclusa)"};

// The rows with a pick key and a translation key: the table each reads.
struct TabellaRiga {
    int riga;
    Trascodifica trasc;
    const char* tabella;
    const char* codice;
    const char* descrizione;
    const char* titoloScelta;
    const char* titoloTrasc;
};
// The first number is the destination row. Rows 10 and 11 share the Udm translation table, so a
// unit translated for purchases also holds for sales. Rows 7 and 8 have no titles, since theirs
// are built from the category names when needed. Each row listed here must also have its buttons
// in pulsanteScegli and pulsanteTrascodifica.
const TabellaRiga kTabelle[] = {
    {2, Trascodifica::Reparti, "RDC_REPARTI", "RP_ID", "RP_DESCRIZIONE", "Seleziona reparto", "Tabella Reparti"},
    {3, Trascodifica::Iva, "IVA", "IV_CODICE", "IV_DESCRIZIONE", "Seleziona IVA", "Tabella IVA"},
    {6, Trascodifica::Fornitori, "CLIFOR", "CF_CODICE", "CF_COGNOME", "Seleziona fornitore", "Tabella Fornitori"},
    {7, Trascodifica::Cat1, "CATMER1", "CM1_CODICE", "CM1_DESCRIZIONE", nullptr, nullptr},
    {8, Trascodifica::Cat2, "CATMER2", "CM2_CODICE", "CM2_DESCRIZIONE", nullptr, nullptr},
    {10, Trascodifica::Udm, "UDM", "UDM_CODICE", "UDM_DESCRIZIONE", "Seleziona UDM acquisto",
     "Tabella unità di misura"},
    {11, Trascodifica::Udm, "UDM", "UDM_CODICE", "UDM_DESCRIZIONE", "Seleziona UDM vendita",
     "Tabella unità di misura"},
};

// Null for the rows that have no key table, such as the descriptions; callers test it before use.
const TabellaRiga* tabellaRiga(int riga) {
    for (const TabellaRiga& t : kTabelle)
        if (t.riga == riga)
            return &t;
    return nullptr;
}

// The window deletes itself on closing, and QPointer then turns null by itself, which tells mostra
// to build a new one. A plain pointer would be left dangling.
QPointer<frmImportaArticoli>& aperta() {
    static QPointer<frmImportaArticoli> f;
    return f;
}

} // namespace

// Returns the stored function by reference, so that assigning to it replaces the file dialog for
// later calls.
std::function<QString(QWidget*, const QString&)>& frmImportaArticoli::sceltaFile() {
    static std::function<QString(QWidget*, const QString&)> f = [](QWidget* w, const QString& filtro) {
        QString filtroQt = filtro;
        // Rewrites a "caption|patterns" filter as Qt expects it: "File di Excel
        // (.xls)|*.xls;*.xlsx" becomes "File di Excel (.xls) (*.xls *.xlsx)". A filter without a
        // bar passes unchanged.
        const qsizetype bar = filtroQt.indexOf(QLatin1Char('|'));
        if (bar >= 0)
            filtroQt = filtroQt.left(bar) + QStringLiteral(" (") +
                       filtroQt.mid(bar + 1).replace(QLatin1Char(';'), QLatin1Char(' ')) + QLatin1Char(')');
        return QFileDialog::getOpenFileName(w, QStringLiteral("Selezione file da importare"), QString(), filtroQt);
    };
    return f;
}

// The right to the articles area is checked on each call, also when the window is already open. A
// second call brings the open window to the front with its settings as they were, instead of
// making another.
void frmImportaArticoli::mostra(QWidget* parent) {
    if (!areaConsentita(QStringLiteral("articoli"))) {
        gMsg->MsgBox(testoAreaNonAbilitata(), 8);
        return;
    }
    if (!aperta()) {
        aperta() = new frmImportaArticoli(parent);
        aperta()->setAttribute(Qt::WA_DeleteOnClose);
    }
    aperta()->show();
    aperta()->raise();
    aperta()->activateWindow();
}

// Builds the controls, connects them, then fills the preset list and opens the connection. Qt's
// parent ownership frees the widgets, so the member pointers need no deletion.
frmImportaArticoli::frmImportaArticoli(QWidget* parent) : QWidget(parent, Qt::Window) {
    setObjectName(QStringLiteral("frmImportaArticoli"));
    setWindowTitle(Traduci(QStringLiteral("importazione articoli/listini")));
    resize(980, 700);
    // Takes the member pointer by reference and sets it, then returns the button so that it can go
    // straight into a layout.
    auto bottone = [this](stMultiButton*& b, const QString& nome, const QString& didascalia, int larghezza = 120) {
        b = new stMultiButton(this);
        b->setObjectName(nome);
        b->setCaption(Traduci(didascalia));
        b->setMinimumSize(larghezza, 26);
        return b;
    };
    auto* principale = new QVBoxLayout(this);
    principale->setSpacing(2);
    principale->setContentsMargins(4, 4, 4, 4);
    auto* sopra = new QHBoxLayout;
    principale->addLayout(sopra);

    // The source.
    auto* origineDati = new QGroupBox(Traduci(QStringLiteral("origine dati")), this);
    auto* og = new QGridLayout(origineDati);
    og->setContentsMargins(4, 2, 4, 2);
    og->setVerticalSpacing(2);
    og->addWidget(new QLabel(Traduci(QStringLiteral("tipo di file")), this), 0, 0);
    cbTipoFile = new QComboBox(this);
    cbTipoFile->setObjectName(QStringLiteral("cbTipoFile"));
    cbTipoFile->addItems({QStringLiteral("File di Access (.mdb)"), QStringLiteral("File di Excel (.xls)"),
                          QStringLiteral("File di testo (.txt)")});
    // Starts with no kind chosen; the path, the browse key and the origin lists stay disabled
    // until cbTipoFile_Click enables them.
    cbTipoFile->setCurrentIndex(-1);
    og->addWidget(cbTipoFile, 0, 1);
    og->addWidget(new QLabel(Traduci(QStringLiteral("file di origine")), this), 1, 0);
    auto* percorso = new QHBoxLayout;
    txFilePath = new QLineEdit(this);
    txFilePath->setObjectName(QStringLiteral("txFilePath"));
    txFilePath->setReadOnly(true);
    percorso->addWidget(txFilePath, 1);
    percorso->addWidget(bottone(cmdBrowse, QStringLiteral("cmdBrowse"), QStringLiteral("..."), 30));
    og->addLayout(percorso, 1, 1);
    picAccess = new QGroupBox(this);
    picAccess->setObjectName(QStringLiteral("picAccess"));
    auto* pa = new QHBoxLayout(picAccess);
    pa->setContentsMargins(2, 2, 2, 2);
    pa->addWidget(new QLabel(Traduci(QStringLiteral("tabella origine")), picAccess));
    cbTabella = new QComboBox(picAccess);
    cbTabella->setObjectName(QStringLiteral("cbTabella"));
    pa->addWidget(cbTabella, 1);
    picExcel = new QGroupBox(this);
    picExcel->setObjectName(QStringLiteral("picExcel"));
    auto* pe = new QHBoxLayout(picExcel);
    pe->setContentsMargins(2, 2, 2, 2);
    pe->addWidget(new QLabel(Traduci(QStringLiteral("foglio di origine")), picExcel));
    cbFogli = new QComboBox(picExcel);
    cbFogli->setObjectName(QStringLiteral("cbFogli"));
    pe->addWidget(cbFogli, 1);
    picText = new QGroupBox(this);
    picText->setObjectName(QStringLiteral("picText"));
    auto* pt = new QHBoxLayout(picText);
    pt->setContentsMargins(2, 2, 2, 2);
    pt->addWidget(new QLabel(Traduci(QStringLiteral("campi con")), picText));
    opTipo[0] = new QRadioButton(Traduci(QStringLiteral("separat:")), picText);
    opTipo[1] = new QRadioButton(Traduci(QStringLiteral("dimensioni fisse")), picText);
    cbSeparatore = new QComboBox(picText);
    cbSeparatore->setObjectName(QStringLiteral("cbSeparatore"));
    cbSeparatore->setEditable(true);
    // The order is fixed: separatoreDaLista and codiceSeparatore take entry 0 as ",", 1 as ";" and
    // 2 as Tab, and a preset selects its entry by the same numbers.
    cbSeparatore->addItem(QStringLiteral(","), 44);
    cbSeparatore->addItem(QStringLiteral(";"), 59);
    cbSeparatore->addItem(QStringLiteral("Tab"), 9);
    cbSeparatore->setCurrentIndex(-1);
    cbSeparatore->setEditText(QStringLiteral("ascii"));
    cbSeparatore->setMaximumWidth(70);
    ckIntestazioni = new QCheckBox(Traduci(QStringLiteral("prima riga intestazioni")), picText);
    ckIntestazioni->setObjectName(QStringLiteral("ckIntestazioni"));
    for (int i = 0; i < 2; ++i)
        opTipo[static_cast<size_t>(i)]->setObjectName(QStringLiteral("opTipo_%1").arg(i));
    pt->addWidget(opTipo[0]);
    pt->addWidget(cbSeparatore);
    pt->addWidget(opTipo[1]);
    pt->addWidget(ckIntestazioni);
    // A radio button has no double-click signal, so eventFilter watches for the event and opens
    // the field layout dialog.
    opTipo[1]->installEventFilter(this);
    og->addWidget(picAccess, 2, 0, 1, 2);
    og->addWidget(picExcel, 3, 0, 1, 2);
    og->addWidget(picText, 4, 0, 1, 2);
    sopra->addWidget(origineDati, 3);

    // Presets.
    auto* preset = new QGroupBox(Traduci(QStringLiteral("gestione dei preset")), this);
    auto* pg = new QVBoxLayout(preset);
    pg->setContentsMargins(4, 2, 4, 2);
    pg->setSpacing(2);
    pg->addWidget(new QLabel(Traduci(QStringLiteral("nome del preset")), this));
    cbPreset = new QComboBox(this);
    cbPreset->setObjectName(QStringLiteral("cbPreset"));
    cbPreset->setEditable(true);
    pg->addWidget(cbPreset);
    pg->addWidget(bottone(cmdCaricaPreset, QStringLiteral("cmdCaricaPreset"), QStringLiteral("carica preset")));
    pg->addWidget(bottone(cmdSalvaPreset, QStringLiteral("cmdSalvaPreset"), QStringLiteral("salva preset")));
    pg->addStretch(1);
    sopra->addWidget(preset, 1);

    // The fifteen destinations, in three columns of five: low enough to leave
    // the preview room for its rows on a small screen.
    auto* abbinamenti = new QGroupBox(Traduci(QStringLiteral("associazione tra campi origine e campi destinazione")), this);
    auto* ag = new QGridLayout(abbinamenti);
    ag->setContentsMargins(4, 2, 4, 2);
    ag->setVerticalSpacing(0);
    ag->setHorizontalSpacing(4);
    // These arrays hold the addresses of the button members, by destination row. The loop below
    // can thus create each button and store it in its own member; a null entry means the row has
    // no buttons.
    std::array<stMultiButton**, 15> scegli{};
    std::array<stMultiButton**, 15> trasc{};
    scegli[2] = &cmdScegliReparti;
    scegli[3] = &cmdScegliIva;
    scegli[6] = &cmdScegliFornitore;
    scegli[7] = &cmdScegliCat1;
    scegli[8] = &cmdScegliCat2;
    scegli[10] = &cmdScegliUDMAcq;
    scegli[11] = &cmdScegliUDMVen;
    trasc[2] = &cmdTrascodificaReparti;
    trasc[3] = &cmdTrascodificaIVA;
    trasc[6] = &cmdTrascodificaFornitori;
    trasc[7] = &cmdTrascodificaCat1;
    trasc[8] = &cmdTrascodificaCat2;
    trasc[10] = &cmdTrascodificaUDMaq;
    trasc[11] = &cmdTrascodificaUDMven;
    const char* nomiScegli[15] = {nullptr, nullptr, "cmdScegliReparti", "cmdScegliIva", nullptr, nullptr,
                                  "cmdScegliFornitore", "cmdScegliCat1", "cmdScegliCat2", nullptr, "cmdScegliUDMAcq",
                                  "cmdScegliUDMVen", nullptr, nullptr, nullptr};
    const char* nomiTrasc[15] = {nullptr, nullptr, "cmdTrascodificaReparti", "cmdTrascodificaIVA", nullptr, nullptr,
                                 "cmdTrascodificaFornitori", "cmdTrascodificaCat1", "cmdTrascodificaCat2", nullptr,
                                 "cmdTrascodificaUDMaq", "cmdTrascodificaUDMven", nullptr, nullptr, nullptr};
    const int perColonna = 5;
    // Each destination takes two grid rows, caption above list, and each group of five takes four
    // grid columns. Destination 7 has r = 2 and c = 4: its caption stands in grid row 4, its list
    // in row 5 from column 4, and its two buttons in columns 6 and 7.
    for (int i = 0; i < 15; ++i) {
        const int r = i % perColonna;
        const int c = (i / perColonna) * 4;
        const QString didascalia = i == 7 ? Traduci(gNomeCatMer1)
                                   : i == 8 ? Traduci(gNomeCatMer2)
                                            : Traduci(QString::fromUtf8(kDidascalie[i]));
        lbDest[static_cast<size_t>(i)] = new QLabel(didascalia, this);
        lbDest[static_cast<size_t>(i)]->setObjectName(QStringLiteral("lbDest_%1").arg(i));
        auto* cb = new QComboBox(this);
        cb->setObjectName(QStringLiteral("cbOrigine_%1").arg(i));
        cb->setEditable(true);
        cb->setMinimumContentsLength(4);
        cb->setSizeAdjustPolicy(QComboBox::AdjustToMinimumContentsLengthWithIcon);
        cb->setEditText(Traduci(kSuggerimentoFisso));
        // Room for the hint, which every list shows until something is chosen.
        cb->setMinimumWidth(cb->fontMetrics().horizontalAdvance(cb->currentText()) + 32);
        cb->setEnabled(false);
        cbOrigine[static_cast<size_t>(i)] = cb;
        connect(cb, &QComboBox::activated, this, [this] { cbOrigine_Click(); });
        // Each caption sits over its list, so three columns fit a small screen.
        ag->addWidget(lbDest[static_cast<size_t>(i)], r * 2, c, 1, 4);
        ag->addWidget(cb, r * 2 + 1, c, 1, 2);
        if (scegli[static_cast<size_t>(i)]) {
            auto* b = bottone(*scegli[static_cast<size_t>(i)], QString::fromLatin1(nomiScegli[i]),
                              QStringLiteral("selez."), 44);
            ag->addWidget(b, r * 2 + 1, c + 2);
            connect(b, &stMultiButton::Click, this, [this, i] { cmdScegli_Click(i); });
            auto* t = bottone(*trasc[static_cast<size_t>(i)], QString::fromLatin1(nomiTrasc[i]),
                              QStringLiteral("trasc."), 44);
            t->setEnabled(false);
            ag->addWidget(t, r * 2 + 1, c + 3);
            connect(t, &stMultiButton::Click, this, [this, i] { cmdTrascodifica_Click(i); });
        }
    }
    ckScorporaIva = new QCheckBox(Traduci(QStringLiteral("scorpora IVA")), this);
    ckScorporaIva->setObjectName(QStringLiteral("ckScorporaIva"));
    ckAggiungiIVA = new QCheckBox(Traduci(QStringLiteral("aggiungi IVA")), this);
    ckAggiungiIVA->setObjectName(QStringLiteral("ckAggiungiIVA"));
    ckScorporaIva->setEnabled(false);
    ckAggiungiIVA->setEnabled(false);
    ag->setColumnStretch(1, 1);
    ag->setColumnStretch(5, 1);
    ag->setColumnStretch(9, 1);
    principale->addWidget(abbinamenti);

    auto* anteprima = new QGroupBox(Traduci(QStringLiteral("visualizzazione dati origine")), this);
    auto* al = new QVBoxLayout(anteprima);
    al->setContentsMargins(2, 2, 2, 2);
    LV = new QTreeWidget(this);
    LV->setObjectName(QStringLiteral("LV"));
    LV->setRootIsDecorated(false);
    LV->setColumnCount(0);
    LV->setMinimumHeight(48);
    al->addWidget(LV);
    principale->addWidget(anteprima, 1);

    auto* fondo = new QHBoxLayout;
    ckAggiornaCostiMedi = new QCheckBox(Traduci(QStringLiteral("forza aggiornamento costi medi")), this);
    ckAggiornaCostiMedi->setObjectName(QStringLiteral("ckAggiornaCostiMedi"));
    fondo->addWidget(ckAggiornaCostiMedi);
    // Beside the cost option, with the other choices about costs and VAT.
    fondo->addWidget(ckScorporaIva);
    fondo->addWidget(ckAggiungiIVA);
    fondo->addStretch(1);
    fondo->addWidget(bottone(cmdAvvia, QStringLiteral("cmdAvvia"), QStringLiteral("avvia importazione"), 150));
    fondo->addWidget(bottone(cmdEsci, QStringLiteral("cmdEsci"), QStringLiteral("annulla"), 110));
    principale->addLayout(fondo);

    txFilePath->setEnabled(false);
    cmdBrowse->setEnabled(false);
    cmdCaricaPreset->setEnabled(false);
    cmdSalvaPreset->setEnabled(false);
    picAccess->hide();
    picExcel->hide();
    picText->hide();

    // activated reports only choices made by the user, not setCurrentIndex. Loading a preset or
    // proposing columns can therefore set several lists without a handler running at each step.
    connect(cbTipoFile, &QComboBox::activated, this, [this] { cbTipoFile_Click(); });
    connect(cmdBrowse, &stMultiButton::Click, this, &frmImportaArticoli::cmdBrowse_Click);
    connect(cbTabella, &QComboBox::activated, this, [this] { cbTabella_Click(); });
    connect(cbFogli, &QComboBox::activated, this, [this] { cbFogli_Click(); });
    connect(cmdAvvia, &stMultiButton::Click, this, &frmImportaArticoli::cmdAvvia_Click);
    connect(cmdEsci, &stMultiButton::Click, this, &QWidget::close);
    connect(cmdSalvaPreset, &stMultiButton::Click, this, &frmImportaArticoli::cmdSalvaPreset_Click);
    connect(cmdCaricaPreset, &stMultiButton::Click, this, &frmImportaArticoli::cmdCaricaPreset_Click);
    // Any change of the name allows saving, while loading is allowed only once a listed preset is
    // chosen.
    connect(cbPreset, &QComboBox::editTextChanged, this, [this] { cmdSalvaPreset->setEnabled(true); });
    connect(cbPreset, &QComboBox::activated, this, [this] { cmdCaricaPreset->setEnabled(true); });

    ImpostaStileForm(*this);
    // Signals are held back because adding entries to an empty editable list also changes its
    // text, and that would enable the save key before anything was set.
    cbPreset->blockSignals(true);
    cbPreset->addItems(elencoPreset(cartellaProgramma()));
    cbPreset->setCurrentIndex(-1);
    cbPreset->blockSignals(false);
    // Without a connection nothing in the window can work, so all its controls are disabled; the
    // window's own frame can still close it.
    if (!db::ApriConnessione(mConn, gConnectionString))
        for (QWidget* w : findChildren<QWidget*>())
            w->setEnabled(false);
}

frmImportaArticoli::~frmImportaArticoli() { mConn.close(); }

// During a run the progress callback processes events, so a close request can arrive while
// cmdAvvia_Click is still running. Accepting it would delete the window under that function.
void frmImportaArticoli::closeEvent(QCloseEvent* evento) {
    if (m_inCorso)
        evento->ignore();
    else
        QWidget::closeEvent(evento);
}

// The event is passed on after the dialog returns, so the radio button still handles the double
// click itself.
bool frmImportaArticoli::eventFilter(QObject* oggetto, QEvent* evento) {
    if (oggetto == opTipo[1] && evento->type() == QEvent::MouseButtonDblClick)
        opTipo_DblClick(1);
    return QWidget::eventFilter(oggetto, evento);
}

// An editable list keeps its current index while the user types over the text. Comparing the two
// tells a chosen entry from a typed value: with entry 3 chosen and then "22" typed, the index may
// still be 3 but the result is -1, unless entry 3 is itself "22".
int frmImportaArticoli::indiceScelto(const QComboBox* cb) {
    const int i = cb->currentIndex();
    return i >= 0 && cb->itemText(i) == cb->currentText() ? i : -1;
}

// The constructor shows the hint translated and svuotaOrigini shows it untranslated, so both forms
// can be in a list when it is read.
OrigineCampo frmImportaArticoli::origine(int riga) const {
    const QComboBox* cb = cbOrigine[static_cast<size_t>(riga)];
    OrigineCampo o = origineDaLista(indiceScelto(cb), cb->currentText());
    // The hint as the window shows it, translated or not, means ignore.
    if (o.modo == OrigineCampo::Modo::Fisso && cb->currentText() == Traduci(kSuggerimentoFisso))
        o.modo = OrigineCampo::Modo::Ignora;
    return o;
}

// cbOrigine_Click uses the result without a null test for the rows in kTabelle, so a row added
// there needs a case here and in pulsanteTrascodifica.
stMultiButton* frmImportaArticoli::pulsanteScegli(int riga) const {
    switch (riga) {
    case 2: return cmdScegliReparti;
    case 3: return cmdScegliIva;
    case 6: return cmdScegliFornitore;
    case 7: return cmdScegliCat1;
    case 8: return cmdScegliCat2;
    case 10: return cmdScegliUDMAcq;
    case 11: return cmdScegliUDMVen;
    default: return nullptr;
    }
}

stMultiButton* frmImportaArticoli::pulsanteTrascodifica(int riga) const {
    switch (riga) {
    case 2: return cmdTrascodificaReparti;
    case 3: return cmdTrascodificaIVA;
    case 6: return cmdTrascodificaFornitori;
    case 7: return cmdTrascodificaCat1;
    case 8: return cmdTrascodificaCat2;
    case 10: return cmdTrascodificaUDMaq;
    case 11: return cmdTrascodificaUDMven;
    default: return nullptr;
    }
}

// Puts the window back to an empty source of the chosen kind. mCampiFissi is left alone on purpose
// of order: a text preset gives its CAMPO lines before TIPOFILE, which calls this, and clearing
// them here would lose them.
void frmImportaArticoli::cbTipoFile_Click() {
    const int tipo = cbTipoFile->currentIndex();
    // The path goes too, so a caller that wants to keep it, as the preset reader does, must save
    // it first and put it back.
    txFilePath->clear();
    cbTabella->clear();
    cbFogli->clear();
    if (tipo >= 0) {
        txFilePath->setEnabled(true);
        cmdBrowse->setEnabled(true);
        picAccess->setVisible(tipo == 0);
        picExcel->setVisible(tipo == 1);
        picText->setVisible(tipo == 2);
    }
    trascodifiche.svuota();
    // Columns of the old source must not serve a run on the new one.
    svuotaOrigini(true);
    // aggiungiColonna numbers new columns from the current count, so the count must return to 0
    // along with the rows.
    LV->clear();
    LV->setColumnCount(0);
    // With no column chosen in any list, this disables the translation keys and the VAT boxes and
    // gives back the keys that pick a code.
    cbOrigine_Click();
}

void frmImportaArticoli::cmdBrowse_Click() {
    const int tipo = cbTipoFile->currentIndex();
    const QString filtri[3] = {QStringLiteral("|*.mdb"), QStringLiteral("|*.xls;*.xlsx"), QStringLiteral("|*.txt;*.csv")};
    if (tipo < 0)
        return;
    // The filter is the kind's caption plus its patterns, joined in the "caption|patterns" form
    // that sceltaFile takes apart.
    const QString scelto = sceltaFile()(this, cbTipoFile->itemText(tipo) + filtri[tipo]);
    if (scelto.isEmpty())
        return;
    txFilePath->setText(scelto);
    ApriFile();
}

// With suggerimento true each list gets its "ignore" entry at index 0, so columns added afterwards
// count from 1. The rest of the window relies on that: an index above 0 means a source column.
// With false the lists stay wholly empty until a table or a text layout is read.
void frmImportaArticoli::svuotaOrigini(bool suggerimento) {
    for (QComboBox* cb : cbOrigine) {
        cb->clear();
        cb->setEnabled(true);
        if (suggerimento) {
            cb->addItem(kVuotoIgnora);
            // Qt selects the first entry added to an empty list; the index is reset so that the
            // list shows the hint with nothing chosen.
            cb->setCurrentIndex(-1);
            cb->setEditText(kSuggerimentoFisso);
        }
    }
}

// Opens the file just set in txFilePath. For Access and Excel this only lists the tables or
// sheets, and the columns come when one is chosen, through leggiTabella. A text file has no such
// step and is previewed at once. If opening fails, the save key keeps its state.
void frmImportaArticoli::ApriFile() {
    svuotaOrigini(false);
    const int tipo = cbTipoFile->currentIndex();
    if (tipo == 0 || tipo == 1) {
        QString errore;
        auto o = apriOrigine(txFilePath->text(), tipo == 0 ? TipoFile::Access : TipoFile::Excel, {}, &errore);
        if (!o) {
            gMsg->MsgBox(errore, 8);
            return;
        }
        QComboBox* lista = tipo == 0 ? cbTabella : cbFogli;
        lista->clear();
        lista->addItems(o->tabelle());
        // Undoes Qt's own selection of the first entry, which would look like a choice although no
        // table has been read.
        lista->setCurrentIndex(-1);
        lista->setEnabled(true);
    } else if (tipo == 2) {
        LV->clear();
        LV->setColumnCount(0);
        ImpostaTxtFile();
    }
    cmdSalvaPreset->setEnabled(true);
}

// Every list gets the same entry at the same place, so entry k stands for the source column k from
// 1 and for preview column k - 1, provided svuotaOrigini(true) and an empty preview came before.
void frmImportaArticoli::aggiungiColonna(const QString& nome, const QString& didascalia) {
    for (QComboBox* cb : cbOrigine)
        cb->addItem(nome);
    const int n = LV->columnCount();
    LV->setColumnCount(n + 1);
    LV->headerItem()->setText(n, didascalia);
}

// Reads the chosen table or sheet into the preview and the lists. The lists are emptied before the
// file is opened, so after a failure they offer only "ignore" and no columns of the previous
// table.
void frmImportaArticoli::leggiTabella(bool foglio) {
    QComboBox* lista = foglio ? cbFogli : cbTabella;
    if (lista->currentIndex() < 0)
        return;
    MostraOccupato();
    svuotaOrigini(true);
    QString errore;
    auto o = apriOrigine(txFilePath->text(), foglio ? TipoFile::Excel : TipoFile::Access, {}, &errore);
    std::unique_ptr<TabellaOrigine> t = o ? o->apri(lista->currentText()) : nullptr;
    // Covers both a file that does not open and a table that does not; the message comes from the
    // source when there is one, else from the opening. The busy sign has to be taken away on this
    // path as well.
    if (!t) {
        NascondiOccupato();
        gMsg->MsgBox(o ? o->errore() : errore, 8);
        return;
    }
    LV->clear();
    LV->setColumnCount(0);
    for (const QString& c : t->colonne())
        aggiungiColonna(c, c);
    QVariantList riga;
    QList<QTreeWidgetItem*> righe;
    // At most 101 rows are shown. The count is tested before prossima, so no further row is
    // fetched once the limit is reached.
    for (int n = 0; n < 101 && t->prossima(riga); ++n) {
        QStringList celle;
        for (const QVariant& v : riga)
            celle << NzStr(v, QString());
        righe << new QTreeWidgetItem(celle);
    }
    LV->addTopLevelItems(righe);
    // Comes after the columns are in the lists, because the proposal reads their names from there.
    proponiColonne();
    // Choosing a sheet drops the translations, while choosing an Access table keeps them;
    // StatoDaPreset follows the same rule.
    if (foglio)
        trascodifiche.svuota();
    NascondiOccupato();
}

void frmImportaArticoli::cbTabella_Click() { leggiTabella(false); }
void frmImportaArticoli::cbFogli_Click() { leggiTabella(true); }

// Gathers captions and column names and lets the function of the same name in importa choose. The
// namespace must be written out in that call, since this member hides it.
void frmImportaArticoli::proponiColonne() {
    QStringList didascalie, colonne, origine;
    for (size_t i = 0; i < 15; ++i) {
        didascalie << lbDest[i]->text();
        colonne << kColonneDestinazione[i];
    }
    // Starts at 1 to leave out the "ignore" entry. The proposal counts source columns from 1 too,
    // so its result serves directly as a list index; 0 means no proposal and leaves the list
    // showing its hint.
    for (int k = 1; k < cbOrigine[0]->count(); ++k)
        origine << cbOrigine[0]->itemText(k);
    const std::vector<int> scelte = importa::proponiColonne(didascalie, colonne, origine);
    for (size_t i = 0; i < 15; ++i)
        if (scelte[i] > 0)
            cbOrigine[i]->setCurrentIndex(scelte[i]);
    cbOrigine_Click();
}

// Brings the keys and boxes in line with the lists. A row that reads a column can have its values
// translated; a row without one can have a fixed code picked from the table, so of the two keys
// only one is usable at a time.
void frmImportaArticoli::cbOrigine_Click() {
    for (const TabellaRiga& t : kTabelle) {
        const bool colonna = indiceScelto(cbOrigine[static_cast<size_t>(t.riga)]) > 0;
        pulsanteTrascodifica(t.riga)->setEnabled(colonna);
        if (t.riga == 7 || t.riga == 8)
            pulsanteScegli(t.riga)->setVisible(!colonna);
        else
            pulsanteScegli(t.riga)->setEnabled(!colonna);
    }
    // List 13 is the purchase cost and list 14 the sale price; each VAT box is open only while its
    // amount comes from a source column.
    ckScorporaIva->setEnabled(indiceScelto(cbOrigine[13]) > 0);
    ckAggiungiIVA->setEnabled(indiceScelto(cbOrigine[14]) > 0);
    cmdSalvaPreset->setEnabled(true);
}

// Rebuilds preview and lists for a text file from the layout options. With neither option set it
// first tries to guess, and if that too leaves both unset, the preview stays empty.
void frmImportaArticoli::ImpostaTxtFile() {
    LV->clear();
    LV->setColumnCount(0);
    svuotaOrigini(true);
    if (!opTipo[0]->isChecked() && !opTipo[1]->isChecked())
        IndividuaTipoFile();
    if (opTipo[0]->isChecked()) {
        QChar sep;
        if (!separatoreDaLista(indiceScelto(cbSeparatore), cbSeparatore->currentText(), sep))
            return;
        RigheTesto file(txFilePath->text());
        QString riga;
        // The lists take the heading as it stands in the file, quotes included, while the preview
        // shows it without them. An empty heading line is consumed but names no columns, and the
        // first data line then does.
        if (ckIntestazioni->isChecked() && file.leggi(riga) && !riga.isEmpty())
            for (const QString& v : dividiSeparato(riga, sep))
                aggiungiColonna(v, senzaVirgolette(v));
        QList<QTreeWidgetItem*> righe;
        // The count rises only for lines that hold something, so blank lines do not use up the
        // limit of 100.
        for (int n = 0; n < 100 && file.leggi(riga);) {
            if (riga.isEmpty())
                continue;
            ++n;
            const QStringList campi = dividiSeparato(riga, sep);
            // Without headings the first data line settles the number of columns: "a;b;c" gives
            // Col.#1 to Col.#3.
            if (LV->columnCount() == 0)
                for (qsizetype k = 1; k <= campi.size(); ++k)
                    aggiungiColonna(QStringLiteral("Col.#") + QString::number(k),
                                    QStringLiteral("Col.#") + QString::number(k));
            QStringList celle;
            // Longer lines lose their extra fields here, and shorter ones leave the last cells
            // empty.
            for (qsizetype k = 0; k < std::min<qsizetype>(campi.size(), LV->columnCount()); ++k)
                celle << senzaVirgolette(campi[k]);
            righe << new QTreeWidgetItem(celle);
        }
        LV->addTopLevelItems(righe);
    } else if (opTipo[1]->isChecked() && mCampiFissi.size() >= 2) {
        RigheTesto file(txFilePath->text());
        QString riga;
        // The heading line is only passed over, as the names come from the field layout.
        if (ckIntestazioni->isChecked())
            file.leggi(riga);
        for (const CampoFisso& c : mCampiFissi)
            aggiungiColonna(c.Nome, c.Nome);
        QList<QTreeWidgetItem*> righe;
        for (int n = 0; n < 101 && file.leggi(riga); ++n)
            righe << new QTreeWidgetItem(dividiFisso(riga, mCampiFissi));
        LV->addTopLevelItems(righe);
    }
}

// Guesses the layout from the first two lines and sets the options to match; ImpostaTxtFile tests
// them again afterwards. A file with fewer than two lines is left without a guess.
void frmImportaArticoli::IndividuaTipoFile() {
    RigheTesto file(txFilePath->text());
    QString prima, seconda;
    if (!file.leggi(prima) || !file.leggi(seconda))
        return;
    switch (individuaDisposizione(prima, seconda)) {
    case Disposizione::Nessuna: return;
    case Disposizione::Virgola:
    case Disposizione::PuntoEVirgola:
    case Disposizione::Tab: {
        const Disposizione d = individuaDisposizione(prima, seconda);
        opTipo[0]->setChecked(true);
        // The entry number must agree with the order in which the constructor filled the separator
        // list.
        cbSeparatore->setCurrentIndex(d == Disposizione::Virgola ? 0 : d == Disposizione::PuntoEVirgola ? 1 : 2);
        return;
    }
    // A fixed layout cannot be guessed in detail, so the user draws the fields in the dialog.
    // Leaving it without OK keeps both options unset and the fields as they were.
    case Disposizione::Fissa: {
        frmSpaziaturaFissa& d = frmSpaziaturaFissa::istanza();
        d.NomeFile = txFilePath->text();
        d.esegui();
        if (d.Tag != QLatin1String("OK"))
            return;
        opTipo[1]->setChecked(true);
        riprendiCampi(d);
        return;
    }
    }
}

void frmImportaArticoli::opTipo_DblClick(int indice) {
    if (indice != 1)
        return;
    frmSpaziaturaFissa& d = frmSpaziaturaFissa::istanza();
    d.NomeFile = txFilePath->text();
    d.SetGrCampi();
    // The dialog works with first and last character, mCampiFissi with start and length: a field
    // from 11 with length 10 is shown as 11 to 20. SetGrCampi comes before the rows are added and
    // MostraDati after them.
    for (size_t k = 0; k < mCampiFissi.size(); ++k)
        d.aggiungiRiga(static_cast<int>(k + 1), mCampiFissi[k].Inizio,
                       mCampiFissi[k].Inizio + mCampiFissi[k].Lunghezza - 1, mCampiFissi[k].Nome);
    d.MostraDati();
    d.esegui();
    if (d.Tag != QLatin1String("OK"))
        return;
    cmdSalvaPreset->setEnabled(true);
    opTipo[1]->setChecked(true);
    riprendiCampi(d);
}

// The reverse of the conversion in opTipo_DblClick: 11 to 20 gives back start 11 and length 10,
// both ends counted.
void frmImportaArticoli::riprendiCampi(const frmSpaziaturaFissa& d) {
    mCampiFissi.clear();
    for (const RigaCampo& r : d.righe())
        mCampiFissi.push_back({r.da, r.a - r.da + 1, r.nome});
}

FormatoTesto frmImportaArticoli::formatoTesto(QChar separatore) const {
    FormatoTesto f;
    // With neither option chosen the file counts as fixed-width, the same reading cmdAvvia_Click
    // uses for imp.genere. The two must agree, or the rows would be split one way and interpreted
    // another.
    f.fisso = !opTipo[0]->isChecked();
    f.separatore = separatore;
    f.intestazioni = ckIntestazioni->isChecked();
    f.campi = mCampiFissi;
    return f;
}

// Checks the settings, takes the table lock, copies the settings into imp, opens the source and
// runs the import with a progress window. The checks come before the lock, so a missing choice
// never holds the articles table.
void frmImportaArticoli::cmdAvvia_Click() {
    const int tipo = cbTipoFile->currentIndex();
    int controllo = -1;
    const QString problema =
        controlloAvvio(txFilePath->text(), tipo, indiceScelto(cbTabella) >= 0, indiceScelto(cbFogli) >= 0,
                       origine(0), origine(1), controllo);
    if (!problema.isEmpty()) {
        gMsg->MsgBox(Traduci(problema), 8);
        // controllo tells which control the problem belongs to. Focus moves only to a control that
        // is enabled and visible, since the one at fault may belong to a kind of file not shown
        // now.
        QWidget* fuoco = controllo == 0   ? static_cast<QWidget*>(txFilePath)
                         : controllo == 1 ? cbTabella
                         : controllo == 2 ? (cbFogli->isVisible() ? cbFogli : cbTabella)
                                          : cbOrigine[0];
        if (fuoco->isEnabled() && fuoco->isVisible())
            fuoco->setFocus();
        return;
    }
    if (!frmLocked::LockTables(mConn, QStringLiteral("ARTICOLI")))
        return;
    // The lock and the key come back on every way out.
    cmdAvvia->setEnabled(false);
    m_inCorso = true;
    // Built only after the lock is taken, so it never releases one that was refused. Being
    // declared before the source, the rows and the run, it is destroyed after them, and the lock
    // is held until they are gone.
    struct Fine {
        frmImportaArticoli* f;
        ~Fine() {
            db::SbloccaTabelle(f->mConn);
            f->cmdAvvia->setEnabled(true);
            f->m_inCorso = false;
        }
    } fine{this};

    ImpostazioniImportazione imp;
    imp.codPV = gCodPV;
    imp.trascodifiche = trascodifiche;
    // Names are taken from the labels, so the run sees the shop's own category captions for rows 7
    // and 8.
    for (int i = 0; i < 15; ++i) {
        imp.origini[static_cast<size_t>(i)] = origine(i);
        imp.nomi[static_cast<size_t>(i)] = lbDest[static_cast<size_t>(i)]->text();
    }
    std::unique_ptr<Origine> sorgente;
    std::unique_ptr<TabellaOrigine> righe;
    qint64 totale = 0;
    QString errore;
    QString tabella;
    if (tipo == 0 || tipo == 1) {
        imp.genere = GenereSorgente::Tabella;
        sorgente = apriOrigine(txFilePath->text(), tipo == 0 ? TipoFile::Access : TipoFile::Excel, {}, &errore);
        tabella = tipo == 0 ? cbTabella->currentText() : cbFogli->currentText();
        if (sorgente)
            righe = sorgente->apri(tabella);
        // righe stays null whether the file or only the table failed to open, so one test covers
        // both and the message comes from whichever failed.
        if (!righe) {
            gMsg->MsgBox(sorgente ? sorgente->errore() : errore, 8);
            return;
        }
    } else if (tipo == 2) {
        QChar sep;
        const bool separato = opTipo[0]->isChecked();
        // Only a separated file needs a valid code; for a fixed one sep stays the null character.
        if (separato && !separatoreDaLista(indiceScelto(cbSeparatore), cbSeparatore->currentText(), sep)) {
            MostraErrore(5, RuntimeError::standardDescription(5), QStringLiteral("importazione articoli"));
            return;
        }
        imp.genere = separato ? GenereSorgente::Separato : GenereSorgente::Fisso;
        imp.campi = mCampiFissi;
        {
            // The progress needs the count of non-empty lines first.
            RigheTesto conta(txFilePath->text());
            // Counts on a reader of its own, inside a block that ends its life before the source
            // is opened. The heading line is left out of the total. Tables are not counted, so
            // totale stays 0 for them and the bar keeps its default maximum.
            QString riga;
            if (ckIntestazioni->isChecked())
                conta.leggi(riga);
            while (conta.leggi(riga))
                totale += riga.isEmpty() ? 0 : 1;
        }
        sorgente = apriOrigine(txFilePath->text(), TipoFile::Testo, formatoTesto(sep), &errore);
        if (sorgente)
            righe = sorgente->apri(QString());
        if (!righe) {
            gMsg->MsgBox(sorgente ? sorgente->errore() : errore, 8);
            return;
        }
    } else {
        gMsg->MsgBox(Traduci(QStringLiteral("Importazione di")) + QStringLiteral(" 0 ") +
                         Traduci(QStringLiteral("record terminata")),
                     8);
        return;
    }

    auto avanzamento = std::make_unique<clsMSGs>();
    avanzamento->setButtonsForeColor(gColTextOnWindow);
    avanzamento->setTextColor(gColTextOnWindow);
    avanzamento->setWindowColor(gColWindow);
    avanzamento->setButtonAbortBackColor(gColDel);
    avanzamento->setButtonCancelNoBackColor(gColCancel);
    avanzamento->setButtonOKYesBackColor(gColOK);
    avanzamento->setButtonRetryBackColor(gColOK);
    avanzamento->setProgressBarVisible(true);
    avanzamento->setProgressBarMin(0);
    if (totale > 0)
        avanzamento->setProgressBarMax(static_cast<float>(totale));
    // Only the title of the progress window depends on the layout.
    const QString titolo = imp.genere == GenereSorgente::Fisso ? QStringLiteral("Progresso importazione")
                                                               : QStringLiteral("Avviso");
    QElapsedTimer mostrato;
    int ultimo = 0;
    ImportazioneArticoli run(mConn, imp);
    // A first reading learns how the file writes its decimals.
    if (const std::unique_ptr<TabellaOrigine> esame = sorgente->apri(tabella))
        run.esamina(*esame);
    // The lambda holds references to the progress window and to the counters here, so the run must
    // not report again once avanzamento is reset.
    run.progresso = [&](int record) {
        // The window is repainted a few times a second, not for every record.
        if (mostrato.isValid() && mostrato.elapsed() < 100)
            return;
        mostrato.start();
        // The bar takes steps, not positions: after a report at record 40, the next one shown at
        // 95 adds 55. Keeping the last shown record lets the skipped calls be made up.
        avanzamento->IncrementProgressBar(static_cast<float>(record - ultimo));
        ultimo = record;
        avanzamento->ShowMessage(QStringLiteral("record: ") + QString::number(record), titolo, false, 0.0f, -1, -1,
                                 false, 1);
        // This lets the window repaint but also lets clicks through, which is why the start key is
        // disabled and closing refused until the run ends.
        QApplication::processEvents();
    };
    const EsitoImportazione esito = run.esegui(*righe);
    // The progress window goes before the closing message, so that the two are not on screen
    // together.
    avanzamento.reset();
    if (esito.errore)
        MostraErrore(esito.numeroErrore, esito.descrizione, QStringLiteral("importazione articoli"));
    else
        gMsg->MsgBox(messaggioFineImportazione(esito), 8);
}

// Origins are saved as the text shown, not as list positions, so a column is found again by its
// name even if the source has since changed their order. An untouched list saves its hint, which
// on loading matches no entry and is put back as text, meaning "ignore" again.
StatoPreset frmImportaArticoli::statoPreset() const {
    StatoPreset s;
    s.nomeFile = txFilePath->text();
    s.tipoFile = cbTipoFile->currentIndex();
    s.tabella = cbTabella->currentText();
    s.foglio = cbFogli->currentText();
    s.intestazioni = valoreCasella(ckIntestazioni->checkState());
    // -1 when neither option is set; testoPreset then writes no TIPO line.
    s.tipo = opTipo[0]->isChecked() ? 0 : opTipo[1]->isChecked() ? 1 : -1;
    s.indiceSeparatore = indiceScelto(cbSeparatore);
    s.testoSeparatore = cbSeparatore->currentText();
    s.campi = mCampiFissi;
    for (size_t i = 0; i < 15; ++i)
        s.origini[i] = cbOrigine[i]->currentText();
    s.scorporaIva = valoreCasella(ckScorporaIva->checkState());
    s.aggiungiIva = valoreCasella(ckAggiungiIVA->checkState());
    s.trascodifiche = trascodifiche;
    return s;
}

// Checks the name before building a path from it, and asks before replacing an existing preset;
// the answer 7 leaves the file as it is. After a successful save both preset keys are disabled
// until a further change or choice enables them.
void frmImportaArticoli::cmdSalvaPreset_Click() {
    const QString nome = cbPreset->currentText();
    const QString problema = nomePresetNonValido(nome);
    if (!problema.isEmpty()) {
        gMsg->MsgBox(Traduci(problema), 8);
        cbPreset->setFocus();
        return;
    }
    const QString percorso = percorsoPreset(cartellaProgramma(), nome);
    if (QFile::exists(percorso) &&
        gMsg->MsgBox(Traduci(QStringLiteral("Il preset è già esistente, si desidera sovrascriverlo?")), 260) == 7)
        return;
    MostraOccupato();
    const QString errore = salvaPreset(percorso, statoPreset());
    NascondiOccupato();
    if (!errore.isEmpty()) {
        gMsg->MsgBox(errore, 8);
        return;
    }
    cmdSalvaPreset->setEnabled(false);
    cmdCaricaPreset->setEnabled(false);
}

// Applies a preset's lines to the window as they come, so that each finds
// the window as the lines before left it.
class frmImportaArticoli::Lettore final : public LettorePreset {
public:
    explicit Lettore(frmImportaArticoli& f) : f_(f) {}
    void nomeFile(const QString& v) override { f_.txFilePath->setText(v); }
    // cbTipoFile_Click empties the path that NOMEFILE has just set, so it is kept aside and put
    // back. Opening the file here fills the list that a following TABELLA or FOGLIO line searches,
    // or previews a text file with the layout lines already received. With an empty path nothing
    // is opened.
    void tipoFile(int t) override {
        const QString percorso = f_.txFilePath->text();
        f_.cbTipoFile->setCurrentIndex(t);
        f_.cbTipoFile_Click();
        f_.txFilePath->setText(percorso);
        if (!percorso.isEmpty())
            f_.ApriFile();
    }
    void intestazioni(bool v) override { f_.ckIntestazioni->setChecked(v); }
    void tipo(int t) override { f_.opTipo[static_cast<size_t>(t)]->setChecked(true); }
    // The index is set first because setting it changes the text; the typed code must come after,
    // or it would be lost.
    void separatore(int indice, const QString& testo) override {
        f_.cbSeparatore->setCurrentIndex(indice);
        if (indice < 0)
            f_.cbSeparatore->setEditText(testo);
    }
    void tabella(const QString& nome) override { scegli(f_.cbTabella, nome, false); }
    void foglio(const QString& nome) override { scegli(f_.cbFogli, nome, true); }
    // Resizing to n also clears a layout left from before: with five old fields, CAMPO1 cuts the
    // list to one and CAMPO2 extends it to two. n is at least 1, as leggiPreset lets nothing lower
    // through.
    void campo(int n, int inizio, int lunghezza, const QString& nome) override {
        f_.mCampiFissi.resize(static_cast<size_t>(n));
        f_.mCampiFissi[static_cast<size_t>(n - 1)] = CampoFisso{inizio, lunghezza, nome};
    }
    // Looks for the saved text among the entries, letter case aside, and takes the first match as
    // a column. Text that matches none becomes a typed value. This needs the columns in the lists
    // already, so the origins must come after the file, table or sheet line.
    void origine(int indice, const QString& testo) override {
        QComboBox* cb = f_.cbOrigine[static_cast<size_t>(indice)];
        for (int k = 0; k < cb->count(); ++k)
            if (cb->itemText(k).compare(testo, Qt::CaseInsensitive) == 0) {
                cb->setCurrentIndex(k);
                f_.cbOrigine_Click();
                return;
            }
        // The index is cleared before the text is set, so that a column proposed earlier does not
        // remain chosen behind it.
        cb->setCurrentIndex(-1);
        cb->setEditText(testo);
    }
    void scorporaIva(int v) override { f_.ckScorporaIva->setCheckState(statoCasella(v)); }
    void aggiungiIva(int v) override { f_.ckAggiungiIVA->setCheckState(statoCasella(v)); }
    void trascodifica(Trascodifica t, bool origine, int n, const QString& valore) override {
        applicaTrascodifica(f_.trascodifiche, t, origine, n, valore);
    }

private:
    // A programmatic choice raises no activated signal, so the table is read here directly. If the
    // name is not in the list, nothing is read and the lists keep what they had.
    void scegli(QComboBox* lista, const QString& nome, bool foglio) {
        for (int k = 0; k < lista->count(); ++k)
            if (lista->itemText(k).compare(nome, Qt::CaseInsensitive) == 0) {
                lista->setCurrentIndex(k);
                f_.leggiTabella(foglio);
                return;
            }
    }
    frmImportaArticoli& f_;
};

// The translations are emptied first, even when the preset then turns out not to exist. Lines of
// the preset are applied one by one, so settings it does not mention stay as they are in the
// window.
void frmImportaArticoli::cmdCaricaPreset_Click() {
    trascodifiche.svuota();
    const QString percorso = percorsoPreset(cartellaProgramma(), cbPreset->currentText());
    QFile file(percorso);
    // The name is tested before open is tried, so a refused name never reaches the disk.
    if (nomePresetNonValido(cbPreset->currentText()).size() || !file.open(QIODevice::ReadOnly)) {
        gMsg->MsgBox(Traduci(QStringLiteral("Preset inesistente")), 8);
        return;
    }
    MostraOccupato();
    // Reads at most 1048576 bytes (1 << 20); anything after that is not applied.
    const QByteArray testo = file.read(1 << 20);
    file.close();
    Lettore lettore(*this);
    leggiPreset(testo, lettore);
    // Applying the lines enables the save key along the way, so it is disabled only now, when the
    // window equals the preset.
    cmdSalvaPreset->setEnabled(false);
    cmdCaricaPreset->setEnabled(false);
    NascondiOccupato();
}

// Lets the user pick a code from the row's table and puts it in the list as a fixed value. A null
// or empty result changes nothing.
void frmImportaArticoli::cmdScegli_Click(int riga) {
    const TabellaRiga* t = tabellaRiga(riga);
    if (!t)
        return;
    tabulix::bnvListSelect lista;
    lista.DialogTitle = t->titoloScelta ? Traduci(QString::fromUtf8(t->titoloScelta))
                                        : Traduci(QStringLiteral("Seleziona")) + QLatin1Char(' ') +
                                              Traduci(riga == 7 ? gNomeCatMer1 : gNomeCatMer2);
    lista.TableName = QString::fromLatin1(t->tabella);
    // Only this store's suppliers.
    if (riga == 6)
        lista.TableFilter = QStringLiteral("CF_ISFOR<>0 AND CF_CODPV='") +
                            QString(gCodPV).replace(QLatin1Char('\''), QStringLiteral("''")) + QLatin1Char('\'');
    lista.ConnectionString = gConnectionString;
    lista.DescriptionFieldName = QString::fromLatin1(t->descrizione);
    lista.KeyFieldName = QString::fromLatin1(t->codice);
    const QVariant scelto = lista.ShowList(-1, -1, false);
    const QString testo = NzStr(scelto, QString());
    if (!scelto.isNull() && !testo.isEmpty()) {
        // Clearing the index makes indiceScelto return -1, so the code is read as typed text and
        // not as a column.
        cbOrigine[static_cast<size_t>(riga)]->setCurrentIndex(-1);
        cbOrigine[static_cast<size_t>(riga)]->setEditText(testo);
    }
}

// Collects the distinct values of the chosen column, adds the new ones to the translation table,
// lets the user give each a code, and stores the codes on confirmation. The source is opened again
// for this, since the preview holds only its first rows.
void frmImportaArticoli::cmdTrascodifica_Click(int riga) {
    const TabellaRiga* t = tabellaRiga(riga);
    if (!t)
        return;
    const int tipo = cbTipoFile->currentIndex();
    const QString colonna = cbOrigine[static_cast<size_t>(riga)]->currentText();
    std::optional<QStringList> valori;
    QString errore;
    if (tipo == 0 || tipo == 1) {
        auto o = apriOrigine(txFilePath->text(), tipo == 0 ? TipoFile::Access : TipoFile::Excel, {}, &errore);
        if (o)
            valori = valoriDistinti(*o, tipo == 0 ? cbTabella->currentText() : cbFogli->currentText(), colonna, errore);
    } else if (tipo == 2 && opTipo[1]->isChecked()) {
        valori = valoriDistintiFissi(txFilePath->text(), mCampiFissi, colonna, errore);
    } else {
        gMsg->MsgBox(Traduci(QStringLiteral("Per i file di testo con separatore non ci sono valori da trascodificare")),
                     8);
        return;
    }
    // An absent result means the reading failed and errore says why; an empty list is a valid
    // result and goes on to the dialog.
    if (!valori) {
        gMsg->MsgBox(errore, 8);
        return;
    }
    TabellaTrascodifica& tab = trascodifiche[t->trasc];
    // New values enter the table before the dialog opens and remain there, with an empty code,
    // when it is cancelled. For the units, rows 10 and 11 add to one table, but the dialog shows
    // only the values of the column at hand.
    tab.aggiungiValori(*valori);
    QStringList destinazioni = tab.destinazioni(*valori);
    frmTrascodifica d(this);
    d.lbTableName->setText(t->titoloTrasc ? Traduci(QString::fromUtf8(t->titoloTrasc))
                                          : Traduci(QStringLiteral("Tabella")) + QLatin1Char(' ') +
                                                Traduci(riga == 7 ? gNomeCatMer1 : gNomeCatMer2));
    QString tabella = QString::fromLatin1(t->tabella);
    QVariantList parametri;
    if (riga == 6) {
        // The condition travels as part of the table text, with the store code left as a parameter
        // for parametri to fill.
        tabella += QStringLiteral(" WHERE CF_ISFOR<>0 AND CF_CODPV=?");
        parametri << gCodPV;
    }
    d.SetTable(tabella, QString::fromLatin1(t->codice), QString::fromLatin1(t->descrizione), *valori, destinazioni,
               parametri);
    // An empty Tag means the dialog was not confirmed. Otherwise destinazioni holds one code for
    // each value, in the order of valori, which is how conferma pairs them.
    if (d.Tag.isEmpty())
        return;
    cmdSalvaPreset->setEnabled(true);
    tab.conferma(*valori, destinazioni);
}

} // namespace bn
