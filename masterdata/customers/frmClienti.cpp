/*
 * Edits the record of one customer or supplier: search, entry, checks, saving, deletion, export,
 * and the printing and connecting of cards. Records travel as DatiCliente: ReadCliFor spreads one
 * over the controls, datiScheda gathers it back, and the clienti functions do the database work.
 * Two pieces of state steer the rest. m_caricamento is true while code fills the controls, so
 * modificato does not take that for a user's change, and an enabled txCodice marks the record as
 * new. gMessaggioInCorso is shared with the rest of the program and holds a text while edits are
 * pending.
 */
#include "masterdata/customers/frmClienti.h"

#include "base/SystemMessageBox.h"
#include "base/VbColor.h"
#include "base/VbFormat.h"
#include "components/avvisora/clsMSGs.h"
#include "core/CheckEmail.h"
#include "core/CodiceFiscale.h"
#include "core/ComboHelpers.h"
#include "core/CommonHelpers.h"
#include "core/FormStyle.h"
#include "core/IniFile.h"
#include "core/ProgramState.h"
#include "core/StoreRecord.h"
#include "core/Translation.h"
#include "core/services/ServiceSupport.h"
#include "db/DbAccess.h"
#include "masterdata/customers/CodiceCard.h"
#include "masterdata/customers/ElenchiAnagrafiche.h"
#include "masterdata/customers/EsportaClienti.h"
#include "masterdata/customers/StampaCard.h"
#include "db/TableLocks.h"
#include "masterdata/customers/frmCardList.h"
#include "masterdata/customers/frmCercaCli.h"
#include "shell/AreaRights.h"
#include "shell/PrintDocument.h"
#include "shell/frmLocked.h"
#include "widgets/ScreenFit.h"
#include "widgets/stMultiButton.h"
#include "widgets/FieldExit.h"
#include "widgets/Stampanti.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDateEdit>
#include <QEvent>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPageLayout>
#include <QPrinter>
#include <QTabWidget>
#include <QTextEdit>
#include <QVBoxLayout>

namespace bn {
namespace {

// Captions longer than this take two lines.
constexpr qsizetype kCaptionOnOneLine = 24;

// Placed in gMessaggioInCorso by modificato, and removed again by a reset, a read or a successful
// save.
const QString kInCorso = QStringLiteral("Inserimento/modifica cliente in corso");
// Stands at index 0 of the fixed VAT combo. CleanForm selects it, and ReadCliFor falls back on it
// when the stored code is not in the list.
const QString kIvaStandard = QStringLiteral("- IVA STANDARD -          ");
// The date picker has no empty state of its own: its lowest date stands
// for "no date".
const QDate kNessunaData(1900, 1, 1);

template <typename T> T* crea(QWidget* genitore, const QString& nome) {
    auto* w = new T(genitore);
    w->setObjectName(nome);
    return w;
}

int avviso(const QString& testo, int stile = 8) {
    return services::messaggio(testo, stile);
}

// gMsg may be null; the system message box then takes its place, with the same title.
int avvisoConTitolo(const QString& testo, const QString& titolo) {
    if (gMsg) return gMsg->MsgBox(testo, 8, titolo);
    return MsgBoxSistema(testo, 0, titolo);
}

} // namespace

// Replaceable, and it may also be empty or return null: cmdPrintCard_Click then reports that no
// printer is available.
std::function<std::unique_ptr<QPrinter>()> frmClienti::stampante = [] { return clienti::stampanteCard(); };

// Each search builds a new dialog, so neither filters nor list survive from the previous one. The
// result is empty when nothing was chosen.
std::function<QString()> frmClienti::cercaAnagrafica = [] {
    frmCercaCli dlg;
    dlg.exec();
    return dlg.Tag();
};

// The order matters: the signals need the controls to exist, and Form_Load fills controls that are
// already connected, which is why it raises m_caricamento first.
frmClienti::frmClienti(QWidget* parent) : QWidget(parent) {
    setObjectName(QStringLiteral("frmClienti"));
    setWindowTitle(QStringLiteral("Anagrafiche clienti"));
    creaControlli();
    collega();
    Form_Load();
}

frmClienti::~frmClienti() {
    if (m_conn.isOpen()) m_conn.close();
}

// Lays out the card on a seven-column grid, with the action keys in a column at its right. The
// counter riga is the current grid row: a captioned field takes that row for its label and the
// next one for its box, so the code moves on by two after such a line.
void frmClienti::creaControlli() {
    auto* radice = new QHBoxLayout(this);
    radice->setContentsMargins(4, 4, 4, 4);
    radice->setSpacing(4);
    Picture1 = crea<QWidget>(this, QStringLiteral("Picture1"));
    radice->addWidget(Picture1, 1);
    auto* griglia = new QGridLayout(Picture1);
    griglia->setContentsMargins(0, 0, 0, 0);
    griglia->setHorizontalSpacing(4);
    int riga = 0;
    auto etichetta = [&](const QString& testo) {
        auto* l = crea<QLabel>(Picture1, QStringLiteral("label1_%1").arg(label1.size()));
        // Long captions take two lines, so the card fits an 800 x 600 screen.
        const QString t = Traduci(testo);
        l->setText(t.size() > kCaptionOnOneLine ? twoLines(t) : t);
        label1 << l;
        return l;
    };
    // Reads riga at the moment of the call, so fields meant to stand side by side are created
    // before it is advanced. A positive max also registers the box and its length limit with
    // m_campi, which cmdSalva_Click consults before saving.
    auto campo = [&](QLineEdit*& box, const QString& nome, const QString& didascalia, int max, int colonna = 0,
                     int larghezza = 2) {
        box = crea<QLineEdit>(Picture1, nome);
        if (max > 0) m_campi.lega(box, {Traduci(didascalia), campi::Genere::Testo, max});
        griglia->addWidget(etichetta(didascalia), riga, colonna, 1, larghezza);
        griglia->addWidget(box, riga + 1, colonna, 1, larghezza);
    };
    campo(txCodice, QStringLiteral("txCodice"), QStringLiteral("codice cliente/fornitore"), 8);
    campo(txCodPV, QStringLiteral("txCodPV"), QStringLiteral("PdV creazione cliente"), 8, 2);
    // The store is part of the record's key. It is written by CleanForm and ReadCliFor, not typed.
    txCodPV->setReadOnly(true);
    campo(txCard, QStringLiteral("txCard"), QString::fromUtf8("codice carta fedeltà"), 15, 4);
    // The card's keys one over the other beside its code, each over two rows
    // of the grid: their captions wrap in the narrow column, and a row of
    // their own would make the card taller than an 800 x 600 screen.
    cmdCreaCardId = crea<stMultiButton>(Picture1, QStringLiteral("cmdCreaCardId"));
    griglia->addWidget(cmdCreaCardId, riga, 6, 2, 1);
    riga += 2;
    lbCodVuoto = crea<QLabel>(Picture1, QStringLiteral("lbCodVuoto"));
    griglia->addWidget(lbCodVuoto, riga, 0, 1, 4);
    ckCli = crea<QCheckBox>(Picture1, QStringLiteral("ckCli"));
    ckFornitore = crea<QCheckBox>(Picture1, QStringLiteral("ckFornitore"));
    griglia->addWidget(ckCli, riga, 4);
    griglia->addWidget(ckFornitore, riga, 5);
    cmdCardList = crea<stMultiButton>(Picture1, QStringLiteral("cmdCardList"));
    griglia->addWidget(cmdCardList, riga, 6, 2, 1);
    ++riga;
    campo(txCognome, QStringLiteral("txCognome"), QStringLiteral("cognome (o ragione sociale)"), 50, 0, 3);
    campo(txNome, QStringLiteral("txNome"), QStringLiteral("nome (o prosecuzione ragione sociale)"), 50, 3, 3);
    riga += 2;
    campo(txIndirizzo, QStringLiteral("txIndirizzo"), QStringLiteral("indirizzo"), 50, 0, 3);
    campo(txCAP, QStringLiteral("txCAP"), QStringLiteral("CAP"), 7, 3, 1);
    campo(txCitta, QString::fromUtf8("txCittà"), QString::fromUtf8("città"), 50, 4, 1);
    campo(txProvincia, QStringLiteral("txProvincia"), QStringLiteral("prov."), 2, 5, 1);
    riga += 2;
    cbNazione = crea<QComboBox>(Picture1, QStringLiteral("cbNazione"));
    griglia->addWidget(etichetta(QStringLiteral("nazione")), riga, 0);
    griglia->addWidget(cbNazione, riga + 1, 0, 1, 2);
    campo(txTelefono, QStringLiteral("txTelefono"), QStringLiteral("telefono"), 25, 2, 1);
    campo(txFax, QStringLiteral("txFax"), QStringLiteral("fax"), 25, 3, 1);
    campo(txCell, QStringLiteral("txCell"), QStringLiteral("cellulare"), 25, 4, 1);
    campo(txMail, QStringLiteral("txMail"), QStringLiteral("email"), 100, 5, 2);
    riga += 2;
    campo(txCodFisc, QStringLiteral("txCodFisc"), QStringLiteral("codice fiscale (n. passaporto per tax free)"), 20,
          0, 2);
    cmdCheckCodFisc = crea<stMultiButton>(Picture1, QStringLiteral("cmdCheckCodFisc"));
    griglia->addWidget(cmdCheckCodFisc, riga + 1, 2);
    campo(txCFPIVA, QStringLiteral("txCFPIVA"), QStringLiteral("partita IVA"), 20, 3, 1);
    cmdCheckPIVA = crea<stMultiButton>(Picture1, QStringLiteral("cmdCheckPIVA"));
    griglia->addWidget(cmdCheckPIVA, riga + 1, 4);
    for (stMultiButton* b : {cmdCheckCodFisc, cmdCheckPIVA, cmdCreaCardId, cmdCardList})
        b->setMinimumHeight(34);
    ckTaxFree = crea<QCheckBox>(Picture1, QStringLiteral("ckTaxFree"));
    griglia->addWidget(ckTaxFree, riga + 1, 5);
    riga += 2;
    for (int i = 0; i < 3; ++i) {
        ckSesso[i] = crea<QCheckBox>(Picture1, QStringLiteral("ckSesso_%1").arg(i));
        griglia->addWidget(ckSesso[i], riga, i);
    }
    dpDatNas = crea<QDateEdit>(Picture1, QStringLiteral("dpDatNas"));
    dpDatNas->setDisplayFormat(QStringLiteral("dd/MM/yyyy"));
    dpDatNas->setMinimumDate(kNessunaData);
    // QDateEdit shows this text in place of its lowest date, so "no date" looks blank. It must
    // hold at least a space, because Qt treats an empty text as no special text at all.
    dpDatNas->setSpecialValueText(QStringLiteral(" "));
    dpDatNas->setCalendarPopup(true);
    griglia->addWidget(etichetta(QStringLiteral("data di nascita")), riga, 3);
    griglia->addWidget(dpDatNas, riga, 4);
    ckPrivacy = crea<QCheckBox>(Picture1, QStringLiteral("ckPrivacy"));
    griglia->addWidget(ckPrivacy, riga, 5, 1, 2);
    ++riga;

    SSTab = crea<QTabWidget>(Picture1, QStringLiteral("SSTab"));
    griglia->addWidget(SSTab, riga, 0, 1, 7);
    auto* fe = new QWidget(SSTab);
    auto* feL = new QGridLayout(fe);
    ckAbilitaFE = crea<QCheckBox>(fe, QStringLiteral("ckAbilitaFE"));
    txCodDest = crea<QLineEdit>(fe, QStringLiteral("txCodDest"));
    m_campi.lega(txCodDest, {Traduci(QStringLiteral("codice destinaz.")), campi::Genere::Testo, 7});
    txPec = crea<QLineEdit>(fe, QStringLiteral("txPec"));
    m_campi.lega(txPec, {Traduci(QStringLiteral("PEC")), campi::Genere::Testo, 255});
    cbResFisc = crea<QComboBox>(fe, QStringLiteral("cbResFisc"));
    ckSplit = crea<QCheckBox>(fe, QStringLiteral("ckSplit"));
    feL->addWidget(ckAbilitaFE, 0, 0, 1, 2);
    feL->addWidget(new QLabel(Traduci(QStringLiteral("codice destinaz.")), fe), 1, 0);
    feL->addWidget(txCodDest, 1, 1);
    feL->addWidget(new QLabel(Traduci(QStringLiteral("PEC")), fe), 2, 0);
    feL->addWidget(txPec, 2, 1);
    feL->addWidget(new QLabel(Traduci(QStringLiteral("residenza fiscale")), fe), 3, 0);
    feL->addWidget(cbResFisc, 3, 1);
    feL->addWidget(ckSplit, 4, 0, 1, 2);
    SSTab->addTab(fe, Traduci(QStringLiteral("fattura elettronica")));
    auto* com = new QWidget(SSTab);
    auto* comL = new QGridLayout(com);
    txSconto = crea<QLineEdit>(com, QStringLiteral("txSconto"));
    // Registered as a number, without a length limit.
    m_campi.lega(txSconto, {Traduci(QStringLiteral("sconto")), campi::Genere::Numero, 0});
    txSconto->setAlignment(Qt::AlignRight);
    cbIvaFissa = crea<QComboBox>(com, QStringLiteral("cbIvaFissa"));
    ckSoloSuArtAbi = crea<QCheckBox>(com, QStringLiteral("ckSoloSuArtAbi"));
    comL->addWidget(new QLabel(Traduci(QStringLiteral("sconto")), com), 0, 0);
    comL->addWidget(txSconto, 0, 1);
    comL->addWidget(new QLabel(Traduci(QStringLiteral("eventuale IVA fissa:")), com), 1, 0);
    comL->addWidget(cbIvaFissa, 1, 1);
    comL->addWidget(ckSoloSuArtAbi, 2, 0, 1, 2);
    SSTab->addTab(com, Traduci(QStringLiteral("dati commerciali")));
    txNote = crea<QTextEdit>(SSTab, QStringLiteral("txNote"));
    // Pasted formatting is dropped on entry: the notes are read and written as plain text, so it
    // could not be kept anyway.
    txNote->setAcceptRichText(false);
    SSTab->addTab(txNote, Traduci(QStringLiteral("annotazioni")));

    auto* tasti = new QVBoxLayout();
    radice->addLayout(tasti);
    auto tasto = [&](stMultiButton*& b, const QString& nome) {
        b = crea<stMultiButton>(this, nome);
        b->setMinimumSize(124, 46);
        tasti->addWidget(b);
    };
    tasto(cmdNuovo, QStringLiteral("cmdNuovo"));
    tasto(cmdCerca, QStringLiteral("cmdCerca"));
    tasto(cmdSalva, QStringLiteral("cmdSalva"));
    tasto(cmdElimina, QStringLiteral("cmdElimina"));
    tasto(cmdEsporta, QStringLiteral("cmdEsporta"));
    tasto(cmdPrintCard, QStringLiteral("cmdPrintCard"));
    tasti->addStretch(1);
    letBoxesShrink(*this);
    tasto(cmdEsci, QStringLiteral("cmdEsci"));
    cmdEsci->setVisible(false);
    // Saving becomes possible once modificato reports a change, and deletion once ReadCliFor has
    // loaded a record.
    cmdSalva->setEnabled(false);
    cmdElimina->setEnabled(false);
}

// Connects the controls to the handlers. Which signal is used matters: some fire for changes made
// by code as well, others for the user's actions only.
void frmClienti::collega() {
    const std::pair<stMultiButton*, void (frmClienti::*)()> tasti[] = {
        {cmdNuovo, &frmClienti::cmdNuovo_Click},       {cmdCerca, &frmClienti::cmdCerca_Click},
        {cmdSalva, &frmClienti::cmdSalva_Click},       {cmdElimina, &frmClienti::cmdElimina_Click},
        {cmdEsci, &frmClienti::cmdEsci_Click},         {cmdCheckCodFisc, &frmClienti::cmdCheckCodFisc_Click},
        {cmdCheckPIVA, &frmClienti::cmdCheckPIVA_Click},
        {cmdCreaCardId, &frmClienti::cmdCreaCardId_Click},
        {cmdPrintCard, &frmClienti::cmdPrintCard_Click},
        {cmdEsporta, &frmClienti::cmdEsporta_Click},
        {cmdCardList, &frmClienti::cmdCardList_Click},
    };
    for (const auto& [b, gestore] : tasti)
        connect(b, &stMultiButton::Click, this, gestore);
    // textChanged also fires when code sets a text, so whoever fills these boxes must hold
    // m_caricamento or the record will count as edited. txCodPV is left out because the user
    // cannot change it.
    for (QLineEdit* t : {txCAP, txCard, txCell, txCFPIVA, txCitta, txCodDest, txCodFisc, txCodice, txCognome, txFax,
                         txIndirizzo, txMail, txNome, txPec, txProvincia, txSconto, txTelefono})
        connect(t, &QLineEdit::textChanged, this, [this] { modificato(true); });
    connect(txNote, &QTextEdit::textChanged, this, [this] { modificato(true); });
    // activated is emitted for the user's choice only, so setCurrentIndex during a load does not
    // reach modificato.
    for (QComboBox* c : {cbIvaFissa, cbNazione, cbResFisc})
        connect(c, &QComboBox::activated, this, [this] { modificato(true); });
    // clicked ignores setChecked, so ticks set while loading are not reported as edits.
    for (QCheckBox* c : {ckAbilitaFE, ckCli, ckFornitore, ckPrivacy, ckSplit, ckSoloSuArtAbi})
        connect(c, &QCheckBox::clicked, this, [this] { modificato(true); });
    // The colour follows toggled instead, because it must also be right when code changes the
    // tick.
    connect(ckPrivacy, &QCheckBox::toggled, this, [this] { coloraInteruttore(ckPrivacy, true); });
    connect(ckAbilitaFE, &QCheckBox::toggled, this, [this] { coloraInteruttore(ckAbilitaFE, true); });
    connect(ckTaxFree, &QCheckBox::clicked, this, &frmClienti::ckTaxFree_Click);
    // Separate from the click handler: when ckTaxFree_Click takes the tick back, this still fires
    // and restores the grey.
    connect(ckTaxFree, &QCheckBox::toggled, this, [this](bool on) {
        ckTaxFree->setStyleSheet(on ? QStringLiteral("background-color: rgb(0,255,0); color: black;")
                                    : QStringLiteral("background-color: rgb(240,240,240); color: black;"));
    });
    for (int i = 0; i < 3; ++i)
        connect(ckSesso[i], &QCheckBox::toggled, this, [this, i] { ckSesso_Click(i); });
    // A new birth date enables saving but does not put the pending-edit text in gMessaggioInCorso.
    connect(dpDatNas, &QDateEdit::dateChanged, this, [this] { modificato(false); });
    onFieldExit(txCodDest, [this] { txCodDest_LostFocus(); });
    onFieldExit(txPec, [this] { txPec_LostFocus(); });
    onFieldExit(txSconto, [this] { txSconto_LostFocus(); });
}

// Opens the connection, fills combos and captions, and leaves an empty record ready for entry. It
// runs under m_caricamento throughout, because its writes set off the signals connected just
// before.
void frmClienti::Form_Load() {
    m_caricamento = true;
    // Must be taken before cmdNuovo_Click below empties the shared message; cmdEsci_Click puts it
    // back.
    m_messaggioAllApertura = gMessaggioInCorso;
    cmdEsporta->setEnabled(gOpAdmin);
    m_connessa = db::ApriConnessione(m_conn, gConnectionString);
    for (const clienti::Paese& p : clienti::elenchiAnagrafiche().paesi()) {
        // The two-letter code has to stay at the end of the entry: codiceNazione and
        // selezionaNazione take the last two characters, so "ITALIA IT" yields "IT".
        cbNazione->addItem(p.descrizione + QLatin1Char(' ') + p.codice);
        cbResFisc->addItem(p.descrizione + QLatin1Char(' ') + p.codice);
    }
    const std::pair<stMultiButton*, const char*> didascalie[] = {
        {cmdNuovo, "nuova anagrafica"},     {cmdCerca, "ricerca anagrafica"}, {cmdSalva, "salva dati"},
        {cmdElimina, "elimina anagrafica"}, {cmdEsporta, "esporta anagrafiche"}, {cmdPrintCard, "stampa card"},
        {cmdEsci, "torna alla vendita"},    {cmdCreaCardId, "nuovo n° card"}, {cmdCheckCodFisc, "controllo cod.fisc."},
        {cmdCheckPIVA, "controllo P.IVA"},  {cmdCardList, "carte connesse"},
    };
    for (const auto& [b, testo] : didascalie)
        b->setCaption(Traduci(QString::fromUtf8(testo)));
    const std::pair<QAbstractButton*, const char*> caselle[] = {
        {ckCli, "è un cliente"},         {ckFornitore, "è un fornitore"},
        {ckTaxFree, "TAX FREE"},         {ckSesso[0], "maschio"},
        {ckSesso[1], "femmina"},         {ckSesso[2], "azienda"},
        {ckPrivacy, "consenso trattamento dati"}, {ckAbilitaFE, "abilita documenti elettronici"},
        {ckSplit, "split payment IVA"},  {ckSoloSuArtAbi, "solo su articoli abilitati"},
    };
    for (const auto& [c, testo] : caselle)
        c->setText(Traduci(QString::fromUtf8(testo)));
    lbCodVuoto->setText(Traduci(QStringLiteral("lasciando il codice vuoto viene generato automaticamente")));
    // The setting defaults to ITALIA and is compared in upper case. For any other nation the
    // checks on Italian codes and the tax-free box are hidden.
    if (LeggiIni(QStringLiteral("NAZIONE"), QStringLiteral("ITALIA"), QStringLiteral("CONFIG")).toUpper() !=
        u"ITALIA") {
        cmdCheckCodFisc->setVisible(false);
        cmdCheckPIVA->setVisible(false);
        ckTaxFree->setVisible(false);
    }
    // Without a connection the VAT rows are skipped, but the standard entry is still added, so
    // index 0 exists either way.
    if (m_connessa) RiempiCombo(m_conn, *cbIvaFissa, QStringLiteral("IVA"), QStringLiteral("IV_"));
    cbIvaFissa->insertItem(0, kIvaStandard);
    cmdPrintCard->setVisible(LeggiIni(QStringLiteral("STAMPACARD"), QStringLiteral("0"), QStringLiteral("PRINTCARD")) ==
                             u"1");
    ImpostaStileForm(*this);
    // These colours are set after the form style, which could otherwise replace them.
    coloraInteruttore(ckAbilitaFE, true);
    const QString evid = QStringLiteral("background-color: %1;").arg(vbColor(gColWindowEvid).name());
    ckSplit->setStyleSheet(evid);
    ckSoloSuArtAbi->setStyleSheet(evid);
    // Starts on an empty record. CleanForm puts back the m_caricamento it found, so the form still
    // counts as loading when this returns.
    cmdNuovo_Click();
    // Comes last, because the reset just above enables txCodice again. Without a database the form
    // is visible but cannot be used.
    if (!m_connessa) {
        for (QWidget* w : findChildren<QWidget*>())
            w->setEnabled(false);
    }
    m_caricamento = false;
}

void frmClienti::coloraInteruttore(QCheckBox* ck, bool) {
    ck->setStyleSheet(ck->isChecked() ? QStringLiteral("background-color: rgb(96,255,96); color: black;")
                                      : QStringLiteral("background-color: rgb(255,64,64); color: %1;")
                                            .arg(vbColor(gColTextOnWindow).name()));
}

// The single place where an edit is recorded. While m_caricamento is set it does nothing;
// otherwise it enables saving and, if asked, publishes the pending-edit text, translated or as it
// stands.
void frmClienti::modificato(bool conMessaggio, bool tradotto) {
    if (m_caricamento) return;
    cmdSalva->setEnabled(true);
    if (conMessaggio) gMessaggioInCorso = tradotto ? Traduci(kInCorso) : kInCorso;
}

// An empty result means that no nation is selected.
QString frmClienti::codiceNazione(const QComboBox& combo) const {
    return combo.currentIndex() < 0 ? QString() : combo.currentText().right(2);
}

// Picks the first entry ending in the code. If none matches, the combo keeps its selection, which
// in ReadCliFor is the one CleanForm has just made.
void frmClienti::selezionaNazione(QComboBox& combo, const QString& codice) {
    for (int i = 0; i < combo.count(); ++i) {
        if (combo.itemText(i).right(2) == codice) {
            combo.setCurrentIndex(i);
            return;
        }
    }
}

// The lowest date of the picker is read as "no date", so 1 January 1900 cannot be stored as a
// birth date.
std::optional<QDate> frmClienti::dataNascita() const {
    if (dpDatNas->date() == kNessunaData) return std::nullopt;
    return dpDatNas->date();
}

void frmClienti::impostaDataNascita(const std::optional<QDate>& data) {
    dpDatNas->setDate(data ? *data : kNessunaData);
}

// Brings the form back to the state of a new record: this workstation's store, Italy as nation,
// standard VAT, no discount, and nothing to save or delete.
void frmClienti::CleanForm() {
    // Remembered and restored, not simply lowered at the end, because Form_Load gets here with
    // loading already under way and must stay in that state.
    const bool prima = m_caricamento;
    m_caricamento = true;
    // The connected cards need a customer that exists, so the key waits until ReadCliFor has
    // loaded one.
    cmdCardList->setEnabled(false);
    txCodPV->setText(gCodPV);
    for (QLineEdit* t : {txCAP, txCard, txCell, txCFPIVA, txCitta, txProvincia, txCodice, txCognome, txFax,
                         txIndirizzo, txMail, txNome, txTelefono, txCodDest, txPec})
        t->clear();
    txNote->clear();
    // More than a display matter: cmdSalva_Click takes an enabled code field to mean that the
    // record must be inserted.
    txCodice->setEnabled(true);
    for (QCheckBox* c : {ckCli, ckFornitore, ckPrivacy, ckTaxFree, ckSesso[0], ckSesso[1], ckSesso[2], ckAbilitaFE,
                         ckSplit, ckSoloSuArtAbi})
        c->setChecked(false);
    // Called explicitly because a box that was already unticked emits no toggled, and on the first
    // run it would be left without its colour.
    coloraInteruttore(ckPrivacy, true);
    selezionaNazione(*cbNazione, QStringLiteral("IT"));
    selezionaNazione(*cbResFisc, QStringLiteral("IT"));
    cbIvaFissa->setCurrentIndex(cbIvaFissa->count() > 0 ? 0 : -1);
    txSconto->setText(QStringLiteral("0,00"));
    impostaDataNascita(std::nullopt);
    SSTab->setCurrentIndex(0);
    cmdElimina->setEnabled(false);
    cmdSalva->setEnabled(false);
    gMessaggioInCorso.clear();
    m_caricamento = prima;
}

// Takes a "store|code" key. The form is reset before the read, so after a failure the user is left
// with a new record and not with the previous customer's data. A key without the separator gives
// an empty code.
void frmClienti::ReadCliFor(const QString& chiave) {
    CleanForm();
    const QStringList parti = chiave.split(QLatin1Char('|'));
    const QString codPV = parti.value(0);
    const QString codice = parti.value(1);
    // Tells a failed read from a missing record: in the first case this method ends without a
    // message, in the second it warns that the customer was not found.
    bool letto = false;
    const auto d = clienti::leggiCliente(m_conn, codPV, codice, &letto);
    if (!letto) return;
    if (!d) {
        avviso(Traduci(QStringLiteral("Cliente non trovato")));
        return;
    }
    // CleanForm has put the flag back to its earlier value, so it is raised again before the
    // controls are filled.
    m_caricamento = true;
    txCodPV->setText(d->codPV);
    txCodice->setText(d->codice);
    // Code and store identify the record, so the code is locked and the next save counts as an
    // update.
    txCodice->setEnabled(false);
    txCard->setText(d->card);
    txCognome->setText(d->cognome);
    txNome->setText(d->nome);
    txIndirizzo->setText(d->indirizzo);
    txCAP->setText(d->cap);
    txCitta->setText(d->citta);
    txProvincia->setText(d->provincia);
    txTelefono->setText(d->telefono);
    txFax->setText(d->fax);
    txCell->setText(d->cellulare);
    txMail->setText(d->email);
    txCFPIVA->setText(d->partitaIva);
    txCodFisc->setText(d->codiceFiscale);
    txNote->setPlainText(d->note);
    txCodDest->setText(d->codDestinatario);
    txPec->setText(d->pec);
    selezionaNazione(*cbNazione, d->nazione);
    ckCli->setChecked(d->cliente);
    ckFornitore->setChecked(d->fornitore);
    ckPrivacy->setChecked(d->privacy);
    // A stored tax-free flag is shown as stored, whatever the nation: the
    // nation rule guards the user's click only.
    ckTaxFree->setChecked(d->taxFree);
    ckSoloSuArtAbi->setChecked(d->soloArtAbi);
    ckAbilitaFE->setChecked(d->abilitaFE);
    impostaDataNascita(d->dataNascita);
    // The letter's position in "MFA" is the index of the box: F is at 1, which is femmina. Ticking
    // it runs ckSesso_Click, whose call to modificato has no effect during the load.
    if (!d->sesso.isEmpty()) ckSesso[QStringLiteral("MFA").indexOf(d->sesso)]->setChecked(true);
    txSconto->setText(Format(d->sconto, QStringLiteral("#0.00")));
    // SelezionaCombo fails when the stored VAT code is not in the list, and the standard entry at
    // index 0 is chosen instead.
    if (!SelezionaCombo(*cbIvaFissa, QString::number(d->ivaFissa))) cbIvaFissa->setCurrentIndex(0);
    selezionaNazione(*cbResFisc, d->residenzaFiscale);
    ckSplit->setChecked(d->split);
    cmdCardList->setEnabled(true);
    // The record now matches what is stored, so there is nothing to save until the user changes
    // something.
    cmdSalva->setEnabled(false);
    cmdElimina->setEnabled(true);
    lbCodVuoto->setVisible(false);
    gMessaggioInCorso.clear();
    m_caricamento = false;
}

// The counterpart of ReadCliFor: it copies the controls into a record without checking them or
// changing the form. A field added to one of the two methods has to be added to the other.
clienti::DatiCliente frmClienti::datiScheda() const {
    clienti::DatiCliente d;
    d.codPV = txCodPV->text();
    d.codice = txCodice->text();
    d.card = txCard->text();
    d.cognome = txCognome->text();
    d.nome = txNome->text();
    d.indirizzo = txIndirizzo->text();
    d.cap = txCAP->text();
    d.citta = txCitta->text();
    d.provincia = txProvincia->text();
    d.nazione = codiceNazione(*cbNazione);
    d.telefono = txTelefono->text();
    d.fax = txFax->text();
    d.cellulare = txCell->text();
    d.email = txMail->text();
    d.partitaIva = txCFPIVA->text();
    d.codiceFiscale = txCodFisc->text();
    d.note = txNote->toPlainText();
    d.cliente = ckCli->isChecked();
    d.fornitore = ckFornitore->isChecked();
    d.privacy = ckPrivacy->isChecked();
    d.dataNascita = dataNascita();
    // ckSesso_Click keeps at most one box ticked, so the loop sets one letter or none; with no box
    // ticked, sesso keeps its initial value.
    for (int i = 0; i < 3; ++i)
        if (ckSesso[i]->isChecked()) d.sesso = QString(QStringLiteral("MFA").at(i));
    d.sconto = LeggiNumero(txSconto->text());
    d.taxFree = ckTaxFree->isChecked();
    const QString iva = CodiceCombo(*cbIvaFissa, false).toString();
    // The standard entry carries no code, and an empty code is stored as 0.
    d.ivaFissa = iva.isEmpty() ? 0 : iva.toInt();
    d.soloArtAbi = ckSoloSuArtAbi->isChecked();
    d.codDestinatario = txCodDest->text();
    d.abilitaFE = ckAbilitaFE->isChecked();
    d.residenzaFiscale = codiceNazione(*cbResFisc);
    d.pec = txPec->text();
    d.split = ckSplit->isChecked();
    return d;
}

void frmClienti::cmdNuovo_Click() {
    CleanForm();
    lbCodVuoto->setVisible(true);
    gMessaggioInCorso.clear();
}

// An empty key means that nothing was chosen, and the record on screen stays as it is, pending
// edits included.
void frmClienti::cmdCerca_Click() {
    const QString chiave = cercaAnagrafica ? cercaAnagrafica() : QString();
    if (!chiave.isEmpty()) ReadCliFor(chiave);
}

// Gathers the record, lets salvaCliente check and write it, then brings the form into line with
// the outcome. If the save is refused, the pending message and the enabled key remain, so the user
// can correct the data and try again.
void frmClienti::cmdSalva_Click() {
    // Asks the limits registered in creaControlli first; if a field is not accepted, nothing is
    // read or saved.
    if (!m_campi.accetta()) return;
    clienti::DatiCliente d = datiScheda();
    // Must be read before the save, since a success locks the field.
    const bool nuovo = txCodice->isEnabled();
    clienti::ContestoSalvataggio ctx;
    ctx.provinciaValida = clienti::elenchiAnagrafiche().provinciaValida;
    // Passed for salvaCliente to call when neither customer nor supplier is indicated. An answer
    // of 6 means going on, and any other returns false.
    ctx.confermaSenzaTipo = [] {
        return avviso(QString::fromUtf8("Non è stato indicato se l'anagrafica è cliente o fornitore. Confermi "
                                        "ugualmente?"),
                      4) == 6;
    };
    ctx.bloccaTabelle = [](db::Connection& c, const QString& t) { return frmLocked::LockTables(c, t); };
    const clienti::EsitoSalvataggio esito = clienti::salvaCliente(m_conn, d, nuovo, ctx);
    const bool prima = m_caricamento;
    m_caricamento = true; // writing back what the save settled is no user change
    // salvaCliente may change the record it is given, for instance by filling in a code left
    // blank. The values are written back even when the save was refused, because this comes before
    // the outcome is examined.
    txCodice->setText(d.codice);
    // The province is taken back for Italy only; for other nations the text stays as the user
    // typed it.
    if (codiceNazione(*cbNazione) == u"IT") txProvincia->setText(d.provincia);
    m_caricamento = prima;
    // Takes the user to the field the save objected to. Nessuno leaves the focus alone.
    switch (esito.campo) {
    case clienti::Campo::Codice: txCodice->setFocus(); break;
    case clienti::Campo::Card: txCard->setFocus(); break;
    case clienti::Campo::Cognome: txCognome->setFocus(); break;
    case clienti::Campo::Sconto: txSconto->setFocus(); break;
    case clienti::Campo::Provincia: txProvincia->setFocus(); break;
    case clienti::Campo::Nessuno: break;
    }
    if (!esito.salvato) return;
    cmdSalva->setEnabled(false);
    cmdElimina->setEnabled(false);
    // The record now exists, so locking the code turns a further save into an update instead of a
    // second insertion. Deletion stays off until the record is read again, as ReadCliFor is what
    // enables it.
    txCodice->setEnabled(false);
    lbCodVuoto->setVisible(false);
    gMessaggioInCorso.clear();
}

// Deletes by the store and code on screen. The key is enabled only by ReadCliFor, which also locks
// the code, so the two still name the record that was loaded. If the answer is not 6 or the
// deletion fails, the form is left as it was.
void frmClienti::cmdElimina_Click() {
    if (avviso(Traduci(QStringLiteral("Confermi l'eliminazione del cliente/fornitore selezionato?")), 260) != 6) return;
    if (!clienti::eliminaCliente(m_conn, txCodPV->text(), txCodice->text(),
                                 [](db::Connection& c, const QString& t) { return frmLocked::LockTables(c, t); }))
        return;
    cmdNuovo_Click();
}

// Gives the shared message back the text it had when this form was created, in place of any
// pending-edit text.
void frmClienti::cmdEsci_Click() {
    hide();
    gMessaggioInCorso = m_messaggioAllApertura;
}

// Replaceable like the other two hooks. The dialog lives on the caller's stack, so a replacement
// must not keep the reference after it returns.
std::function<void(frmCardList&)> frmClienti::mostraCarteConnesse = [](frmCardList& dlg) { dlg.exec(); };

// The dialog works on this form's connection and is set up before Carica, which needs all three
// values to read the cards.
void frmClienti::cmdCardList_Click() {
    frmCardList dlg(this);
    dlg.CodPVCli = txCodPV->text();
    dlg.CodCli = txCodice->text();
    dlg.Conn = &m_conn;
    dlg.Carica();
    if (mostraCarteConnesse) mostraCarteConnesse(dlg);
}

// Only proposes a code: it goes into the field, where the change is noticed as if typed, and is
// stored with the next save. The prefix comes from the settings, with gPrefissoFidelity as
// default. If no code can be proposed, the field keeps its text.
void frmClienti::cmdCreaCardId_Click() {
    const QString prefisso =
        LeggiIni(QStringLiteral("PREFISSOCREAZIONEFIDELITY"), gPrefissoFidelity, QStringLiteral("CONFIG"));
    if (const auto codice = clienti::proponiCodiceCard(m_conn, prefisso)) txCard->setText(*codice);
}

// Prints what is on the screen, not what is stored, so names or a card code not yet saved appear
// on the card too.
void frmClienti::cmdPrintCard_Click() {
    // Tests the box as it is now, so ticking it is enough and no save is needed.
    if (!ckCli->isChecked()) {
        const QString testo = QStringLiteral("Si può stampare la card soltanto per i clienti");
        if (gMsg) gMsg->MsgBox(testo, 8, db::NomeEseguibile());
        else MsgBoxSistema(testo, 0, db::NomeEseguibile());
        return;
    }
    clienti::DatiCard dati{txNome->text(), txCognome->text(), txCard->text(),
                           clienti::righeAziendaCard(m_conn, gCodPV)};
    const std::unique_ptr<QPrinter> printer = stampante ? stampante() : nullptr;
    if (printer && !stampanteDisponibile()) {
        // Nothing to print on: the card is shown, to be saved as a PDF file.
        printer->setPageOrientation(QPageLayout::Landscape);
        printer->setFullPage(true);
        // The drawing function holds dati by reference, which is valid because dati lives until
        // this method returns; the preview must not draw after that.
        AnteprimaStampa(*printer, QStringLiteral("Card ") + dati.card,
                        [&dati](QPrinter& p) { clienti::stampaCard(p, dati, nullptr); });
        return;
    }
    // Starts with the text for a missing printer, which is what gets reported when printer is
    // null. If the printing itself fails, stampaCard has the chance to put its own reason there.
    QString errore = QStringLiteral("Nessuna stampante disponibile");
    if (!printer || !clienti::stampaCard(*printer, dati, &errore))
        MostraErrore(482, errore, QStringLiteral(" in Banconova2.frmClienti.cmdPrintCard_Click"));
}

// Repeats the administrator check made in Form_Load, because the method can be called without
// going through the key.
void frmClienti::cmdEsporta_Click() {
    if (!gOpAdmin) return;
    MostraOccupato();
    const QString percorso = gDataPath + QStringLiteral("clifor.csv");
    QString errore;
    const bool scritto = clienti::esportaClienti(m_conn, percorso, &errore);
    // The busy sign is removed before either message appears, whether or not the file was written.
    NascondiOccupato();
    // A failure that leaves errore empty shows nothing here.
    if (scritto) avviso(QStringLiteral("Esportazione in '") + percorso + QStringLiteral("' conclusa"));
    else if (!errore.isEmpty()) MostraErrore(75, errore, QStringLiteral("Procedura cmdEsporta_Click di Form frmClienti"));
}

// An empty outcome means there is nothing to object to, and the method ends without a word.
// Otherwise the objection is shown and the focus goes to the field, whose text is not altered. It
// is a check on request: saving does not call it.
void frmClienti::cmdCheckCodFisc_Click() {
    QString codice = services::trimBlanks(txCodFisc->text());
    const QString esito = ControllaCodiceFiscale(codice);
    if (esito.isEmpty()) return;
    avvisoConTitolo(esito, Traduci(QStringLiteral("Controllo codice fiscale italiano")));
    txCodFisc->setFocus();
}

void frmClienti::cmdCheckPIVA_Click() {
    const QString esito = ControllaPartitaIva(services::trimBlanks(txCFPIVA->text()));
    if (esito.isEmpty()) return;
    avvisoConTitolo(esito, Traduci(QStringLiteral("Controllo partita IVA italiana")));
    txCFPIVA->setFocus();
}

// Enforces that a tax-free customer has a nation other than Italy: with "FR" selected the tick
// stays, with "IT" or no nation it is taken back. Since setChecked emits no clicked, taking it
// back does not call this handler again. Unticking is allowed whatever the nation.
void frmClienti::ckTaxFree_Click() {
    if (ckTaxFree->isChecked()) {
        const QString nazione = codiceNazione(*cbNazione);
        if (nazione.isEmpty() || nazione == u"IT") {
            avviso(Traduci(QStringLiteral("Specificare la nazione prima di selezionare TAX FREE")));
            ckTaxFree->setChecked(false);
            return;
        }
    }
    modificato(true, true);
}

// Makes the three boxes exclusive, while still allowing none. Say box 0 is ticked and the user
// ticks box 1: this runs for 1 and unticks 0, which calls it again for 0. Without the guard that
// inner call would untick box 1, the one just chosen.
void frmClienti::ckSesso_Click(int indice) {
    if (m_guardiaSesso) return;
    m_guardiaSesso = true;
    for (int i = 0; i < 3; ++i)
        if (i != indice) ckSesso[i]->setChecked(false);
    m_guardiaSesso = false;
    modificato(false);
}

// Cleans the code first and judges the cleaned text. A refused code stays in the field so that it
// can be corrected, and the focus returns to it.
void frmClienti::txCodDest_LostFocus() {
    const QString pulito = clienti::codiceDestinatarioPulito(txCodDest->text());
    // Written only when cleaning changed something; the write then counts as an edit through
    // textChanged.
    if (txCodDest->text() != pulito) txCodDest->setText(pulito);
    const QString rifiuto = clienti::rifiutoCodiceDestinatario(pulito);
    if (!rifiuto.isEmpty()) {
        avviso(rifiuto);
        txCodDest->setFocus();
    }
}

// Trims the address and accepts an empty one, as the field is optional here. An address CheckEmail
// refuses is kept on screen and gets the focus back.
void frmClienti::txPec_LostFocus() {
    const QString pec = services::trimBlanks(txPec->text());
    if (txPec->text() != pec) txPec->setText(pec);
    if (!pec.isEmpty() && !CheckEmail(pec)) {
        avviso(Traduci(QStringLiteral("Pec Inserita non valida")));
        txPec->setFocus();
    }
}

// Rewrites the discount with two decimals on leaving the field, in the same format ReadCliFor
// uses. Since datiScheda reads the number back from this text, any further decimals are already
// gone by then.
void frmClienti::txSconto_LostFocus() {
    txSconto->setText(Format(LeggiNumero(txSconto->text()), QStringLiteral("#0.00")));
}

} // namespace bn
