/*
 * Shows an electronic invoice on five tabs: seller, buyer, document, payments and errors. The
 * constructor ties the page to m_fattura, builds the widgets, then fills the code lists and sets
 * the grid columns. UpdateInterface copies the model held by m_fattura into the widgets through
 * aggiornaPagine, and turns a failure on the way into a message box. Grid rows are appended and
 * never replaced there, so Clear has to come before another invoice is shown. The error rows take
 * their own path, through aggiungiRigaErrore, svuotaRigheErrori and mostraPaginaErrori.
 */
#include "einvoice/ui/bnvFatturaElettronica.h"

#include "einvoice/TabelleFE.h"
#include "einvoice/TotaliFE.h"

#include "widgets/ScreenFit.h"
#include "widgets/KeyedGrid.h"
#include "widgets/stMultiButton.h"
#include "base/Clock.h"
#include "base/RuntimeError.h"
#include "base/SystemMessageBox.h"
#include "base/VbFormat.h"

#include <QButtonGroup>
#include <QCheckBox>
#include <QComboBox>
#include <QDateEdit>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QRadioButton>
#include <QTabWidget>
#include <QVBoxLayout>

#include <exception>

namespace bn {

namespace {

// How a text field answers the user: Modificabile can be typed in, Bloccato is read-only but its
// text can still be selected and copied, Disabilitato is greyed out. Text set from code is shown
// in all three.
enum class Stato { Modificabile, Bloccato, Disabilitato };

// Hands back the same pointer with its own type, so a widget can be created, named and stored in
// its member in one expression.
template <typename T> T* nominato(T* w, const char* nome) {
    w->setObjectName(QString::fromLatin1(nome));
    return w;
}

// A caption label and its text field, side by side in the grid.
QLineEdit* campo(QGridLayout* g, int riga, int colonna, const char* nome, const QString& etichetta, Stato stato,
                 int lunghezza = 0, int span = 1) {
    auto* l = new QLabel(etichetta);
    auto* t = nominato(new QLineEdit, nome);
    if (stato == Stato::Bloccato)
        t->setReadOnly(true);
    else if (stato == Stato::Disabilitato)
        t->setEnabled(false);
    // Zero keeps Qt's own limit. The limit also cuts text set from code: in a field of length 2,
    // "ITA" would be shown as "IT".
    if (lunghezza > 0)
        t->setMaxLength(lunghezza);
    g->addWidget(l, riga, colonna);
    // The label takes one cell and the field starts in the next: column 0 with span 3 covers
    // columns 1 to 3, which lines up with a row holding two label and field pairs. The layout
    // already sits on its panel, so the panel becomes owner of both widgets.
    g->addWidget(t, riga, colonna + 1, 1, span);
    return t;
}

// A value label: white, with a border.
QLabel* valore(const char* nome, const QString& testo, bool grassetto = false, bool destra = false) {
    auto* l = nominato(new QLabel(testo), nome);
    l->setFrameShape(QFrame::Box);
    // A label does not paint its own background by default; without this the white set in the
    // palette below would not show.
    l->setAutoFillBackground(true);
    QPalette p = l->palette();
    p.setColor(QPalette::Window, Qt::white);
    l->setPalette(p);
    l->setMinimumWidth(80);
    // The fixed height keeps the bordered box one line tall when the page has height to spare.
    l->setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Fixed);
    if (grassetto) {
        QFont f = l->font();
        f.setBold(true);
        l->setFont(f);
    }
    if (destra)
        l->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    return l;
}

// Gives the add and remove buttons beside the grids one look and one size; only the name, the
// caption and the starting enabled state differ.
stMultiButton* pulsante(const char* nome, const QString& testo, bool abilitato) {
    auto* b = nominato(new stMultiButton, nome);
    b->setCaption(testo);
    b->setButtonType(3);
    b->setColorScheme(1);
    b->setShowFocusRect(true);
    b->setEnabled(abilitato);
    b->setFixedSize(90, 30);
    return b;
}

QGroupBox* riquadro(const char* nome, const QString& titolo) {
    auto* f = nominato(new QGroupBox(titolo), nome);
    // The filled background lets a panel hide another one lying in the same cell, which the two
    // person panels on the first pages depend on.
    f->setAutoFillBackground(true);
    return f;
}

// Picks the item whose last five characters, trimmed, are the code (case
// counts); none leaves the selection as it was.
void selezionaCodice(QComboBox* lista, const QString& codice) {
    for (int i = 0; i < lista->count(); ++i) {
        // riempiElenco puts the key at the end of the item after a run of blanks, so the last five
        // characters of an item for "RF01" are " RF01", and trimming gives the code. This holds
        // for keys of up to five characters; a longer one would never match.
        if (lista->itemText(i).right(5).trimmed() == codice) {
            lista->setCurrentIndex(i);
            return;
        }
    }
}

// Each item is the description, 100 blanks and then the key, so the key stands far to the right of
// the readable text yet can be read back by selezionaCodice. Changing this layout means changing
// that function as well. A null list gives an empty box.
void riempiElenco(QComboBox* lista, const std::shared_ptr<fe::StringEnumCollection>& codici) {
    lista->clear();
    if (codici) {
        for (const auto& e : *codici)
            lista->addItem(e->Description + QString(100, QLatin1Char(' ')) + e->Key);
    }
    // Qt selects the first item when an empty box receives it; this puts the box back to no
    // choice, so a code that is not found does not look like the first entry.
    lista->setCurrentIndex(-1);
}

// Turns a missing section of the model into an ObjectNotSet run-time error instead of a null
// access. UpdateInterface catches it and shows it. The reference is valid only as long as the
// model keeps the object.
template <typename T> const T& rif(const std::shared_ptr<T>& p) {
    if (!p)
        throw RuntimeError::standard(err::ObjectNotSet);
    return *p;
}

} // namespace

// A date that may be absent: the tick says whether there is one, and the date box is enabled only
// while it is ticked.
CampoDataFacoltativa::CampoDataFacoltativa(QWidget* parent)
    : QWidget(parent), m_spunta(new QCheckBox(this)), m_data(new QDateEdit(this)) {
    m_spunta->setObjectName(QStringLiteral("spunta"));
    m_data->setObjectName(QStringLiteral("data"));
    m_data->setDisplayFormat(QStringLiteral("dd/MM/yyyy"));
    m_data->setCalendarPopup(true);
    auto* h = new QHBoxLayout(this);
    h->setContentsMargins(0, 0, 0, 0);
    h->addWidget(m_spunta);
    h->addWidget(m_data, 1);
    connect(m_spunta, &QCheckBox::toggled, m_data, &QDateEdit::setEnabled);
    // The box starts unticked and toggled fires only on a change, so the first disabled state has
    // to be set by hand.
    m_data->setEnabled(false);
}

// Setting the date does not tick the box, so a caller with a real date must also call setChecked.
void CampoDataFacoltativa::setDate(const QDate& data) { m_data->setDate(data); }
// Returns whatever the date box holds, even when unticked; isChecked tells whether it counts.
QDate CampoDataFacoltativa::date() const { return m_data->date(); }
void CampoDataFacoltativa::setChecked(bool conData) { m_spunta->setChecked(conData); }
bool CampoDataFacoltativa::isChecked() const { return m_spunta->isChecked(); }

// The order matters: creaPagine creates the boxes and grids that impostaElenchi and impostaGriglie
// then use, and the shrinking comes last, when the boxes exist and are filled.
bnvFatturaElettronica::bnvFatturaElettronica(QWidget* parent) : QWidget(parent), m_controllo(this) {
    m_fattura.setValidazione(&m_controllo);
    m_fattura.setPaginaErrori(this);
    creaPagine();
    // The writer has made the model and the lists; the pages' part of the
    // set-up follows.
    impostaElenchi();
    impostaGriglie();
    // Lists of long descriptions (tax regimes, document kinds) would
    // otherwise make the pages wider than a small screen.
    letBoxesShrink(*this);
}

// Takes back the two pointers given in the constructor, so that m_fattura cannot call the checker
// or this page while they are being destroyed.
bnvFatturaElettronica::~bnvFatturaElettronica() {
    m_fattura.setValidazione(nullptr);
    m_fattura.setPaginaErrori(nullptr);
}

// Empties the model, then puts the lists back to no choice and rebuilds the grids without rows.
// The text fields and value labels are not touched here; they keep their text until
// UpdateInterface writes them again.
void bnvFatturaElettronica::Clear() {
    m_fattura.Clear();
    impostaElenchi();
    impostaGriglie();
}

void bnvFatturaElettronica::impostaElenchi() {
    riempiElenco(cbRegimeFiscale, fe::colRegimeFiscale);
    riempiElenco(cbTipoDocumento, fe::colTipoDocumento);
}

// Defines the columns of the five grids. The keys given here are the ones that aggiornaPagine and
// aggiungiRigaErrore pass to setCell, so a key must be changed in both places. Running it again
// drops the rows shown, the error rows included.
void bnvFatturaElettronica::impostaGriglie() {
    // One column as a table row: a null formato sets no format, and destra aligns the cells to the
    // right apart from the alignment number given to addColumn.
    struct Colonna {
        const char* chiave;
        const char* intestazione;
        int larghezza;
        int allineamento;
        bool destra;
        const char* formato;
    };
    auto imposta = [](KeyedGrid* g, std::initializer_list<Colonna> colonne) {
        g->clearGrid(true);
        for (const Colonna& c : colonne) {
            const QString chiave = QString::fromLatin1(c.chiave);
            // The heading is read as UTF-8 because of accented text such as "modalità"; the keys
            // and formats are plain ASCII, for which Latin-1 is enough.
            g->addColumn(chiave, QString::fromUtf8(c.intestazione), c.larghezza, c.allineamento);
            if (c.destra)
                g->setColumnCellsRight(chiave);
            if (c.formato)
                g->setColumnFormat(chiave, QString::fromLatin1(c.formato));
        }
    };
    // VALORE receives a number from aggiornaPagine, and its format makes the two decimals: 12.5 is
    // shown with two digits after the separator.
    imposta(iGridTotali, {{"DESCRIZIONE", "descrizione", 327, 0, false, nullptr},
                          {"DATO", "", 114, 0, false, nullptr},
                          {"VALORE", "importo", 114, 0, true, "#0.00"}});
    imposta(iGridOrdini, {{"DESCRIZIONE", "descrizione", 327, 0, false, nullptr},
                          {"NUMERO", "numero", 114, 0, true, nullptr},
                          {"DATA", "data", 114, 0, false, "dd/mm/yyyy"}});
    imposta(iGridDDT, {{"NUMERO", "numero", 154, 2, true, nullptr},
                       {"DATA", "data", 154, 0, false, "dd/mm/yyyy"},
                       {"NUMEROLINEA", "righe fattura", 154, 2, true, nullptr}});
    // IMPORTO receives text already made by testoImportoFE, unlike VALORE in the totals grid,
    // which receives a number.
    imposta(iGridPagamenti, {{"CONDIZIONI", "condizioni", 114, 0, false, nullptr},
                             {"MODALITA", "modalità", 247, 0, false, nullptr},
                             {"SCADENZA", "scadenza", 90, 1, false, "dd/mm/yyyy"},
                             {"IMPORTO", "importo", 104, 2, true, "#0.00"}});
    imposta(iGridErrs, {{"CAMPO", "campo", 400, 32800, false, nullptr},
                        {"DESCRIZIONE", "descrizione", 400, 32800, false, nullptr}});
}

// Builds the five tabs in a fixed order and connects the signals at the end. Every layout is set
// on its page or panel before it receives widgets, so that they get their owner at once. The
// positions of the tabs matter, since the errors page is reached by its index.
void bnvFatturaElettronica::creaPagine() {
    auto* principale = new QVBoxLayout(this);
    tabPagine = nominato(new QTabWidget(this), "tabPagine");
    principale->addWidget(tabPagine);

    // ---- page 1: the seller ----
    auto* p1 = new QWidget;
    auto* g1 = new QGridLayout(p1);
    pic1 = nominato(new QWidget, "pic1");
    auto* hp = new QHBoxLayout(pic1);
    hp->setContentsMargins(0, 0, 0, 0);
    // Each page has its own group, so choosing a kind of person for the seller leaves the buyer's
    // choice alone.
    auto* gruppo1 = new QButtonGroup(pic1);
    opPersona[0] = nominato(new QRadioButton(QStringLiteral("persona giuridica")), "opPersona_0");
    opPersona[1] = nominato(new QRadioButton(QStringLiteral("persona fisica")), "opPersona_1");
    for (QRadioButton* o : opPersona) {
        gruppo1->addButton(o);
        hp->addWidget(o);
    }
    hp->addStretch();
    // No slot is connected yet, so this does not touch the panels; frFisica is hidden by hand
    // below to agree with it.
    opPersona[0]->setChecked(true);
    g1->addWidget(pic1, 0, 0, 1, 4);

    frGiuruduca = riquadro("frGiuruduca", QStringLiteral("persona giuridica"));
    auto* gg = new QGridLayout(frGiuruduca);
    txDenominazioneAzienda = campo(gg, 0, 0, "txDenominazioneAzienda", QStringLiteral("denominazione azienda"),
                                   Stato::Modificabile);
    // The empty second row takes the spare height, which keeps the single field at the top of the
    // panel.
    gg->setRowStretch(1, 1);
    frFisica = riquadro("frFisica", QStringLiteral("persona fisica"));
    auto* gf = new QGridLayout(frFisica);
    txCognome = campo(gf, 0, 0, "txCognome", QStringLiteral("cognome"), Stato::Bloccato);
    txNome = campo(gf, 1, 0, "txNome", QStringLiteral("nome"), Stato::Bloccato);
    txTitolo = campo(gf, 2, 0, "txTitolo", QStringLiteral("eventuale titolo"), Stato::Bloccato);
    // The natural-person panel lies over its twin, in the same cell.
    g1->addWidget(frGiuruduca, 1, 0, 1, 4);
    // The widget added later is stacked above the earlier one, so the order of these two calls
    // decides which panel covers the other. frGiuruduca is never hidden; showing or hiding
    // frFisica is enough to switch.
    g1->addWidget(frFisica, 1, 0, 1, 4);
    frFisica->hide();
    txCodEORI = campo(g1, 2, 0, "txCodEORI", QStringLiteral("eventuale codice EORI"), Stato::Modificabile, 17);

    auto* nazione = new QLabel(QStringLiteral("Nazione"));
    lbNazioneCommittente = valore("lbNazioneCommittente", QStringLiteral("IT"));
    g1->addWidget(nazione, 3, 0);
    g1->addWidget(lbNazioneCommittente, 3, 1);
    txPartitaIVA = campo(g1, 3, 2, "txPartitaIVA", QStringLiteral("partita IVA"), Stato::Disabilitato);
    txCodiceFiscale = campo(g1, 4, 2, "txCodiceFiscale", QStringLiteral("codice fiscale"), Stato::Disabilitato);
    cbRegimeFiscale = nominato(new QComboBox, "cbRegimeFiscale");
    cbRegimeFiscale->setEditable(false);
    // The width comes from a length of 20 characters and not from the items; with their 100 blanks
    // before the key, they would otherwise ask for a very wide box. The document kind box on the
    // third page does the same.
    cbRegimeFiscale->setSizeAdjustPolicy(QComboBox::AdjustToMinimumContentsLengthWithIcon);
    cbRegimeFiscale->setMinimumContentsLength(20);
    g1->addWidget(new QLabel(QStringLiteral("regime fiscale")), 4, 0);
    g1->addWidget(cbRegimeFiscale, 4, 1);

    frSede = riquadro("frSede", QStringLiteral("sede"));
    auto* gs = new QGridLayout(frSede);
    // The address spans three columns because the rows below hold two label and field pairs, four
    // columns in all.
    txIIndirizzo = campo(gs, 0, 0, "txIIndirizzo", QStringLiteral("Indirizzo"), Stato::Modificabile, 60, 3);
    txCAP = campo(gs, 1, 0, "txCAP", QStringLiteral("CAP"), Stato::Modificabile, 5);
    txCitta = campo(gs, 1, 2, "txCitta", QStringLiteral("città"), Stato::Modificabile, 60);
    txProvincia = campo(gs, 2, 0, "txProvincia", QStringLiteral("prov."), Stato::Modificabile, 2);
    txNazione = campo(gs, 2, 2, "txNazione", QStringLiteral("nazione"), Stato::Modificabile, 2);
    g1->addWidget(frSede, 5, 0, 1, 2);

    frRea = riquadro("frRea", QStringLiteral("inscrizione REA"));
    auto* gr = new QGridLayout(frRea);
    txUfficioREA = campo(gr, 0, 0, "txUfficioREA", QStringLiteral("ufficio"), Stato::Bloccato, 2);
    txNumeroREA = campo(gr, 0, 2, "txNumeroREA", QStringLiteral("numero"), Stato::Bloccato, 20);
    txCapitaleSociale = campo(gr, 1, 0, "txCapitaleSociale", QStringLiteral("capitale sociale"), Stato::Bloccato, 20);
    ckSocioUnico = nominato(new QCheckBox(QStringLiteral("socio unico")), "ckSocioUnico");
    ckLiquidazione = nominato(new QCheckBox(QStringLiteral("in liquidazione")), "ckLiquidazione");
    // Both boxes only display what aggiornaPagine reads from the register data; the user cannot
    // change them.
    ckSocioUnico->setEnabled(false);
    ckLiquidazione->setEnabled(false);
    gr->addWidget(ckSocioUnico, 2, 0, 1, 2);
    gr->addWidget(ckLiquidazione, 2, 2, 1, 2);
    g1->addWidget(frRea, 5, 2, 1, 2);

    auto* albo = new QWidget;
    auto* ha = new QHBoxLayout(albo);
    ha->setContentsMargins(0, 0, 0, 0);
    ckAlboProfessionale = nominato(new QCheckBox, "ckAlboProfessionale");
    // The user cannot tick this box either. It is ticked from code, and its toggled signal, which
    // is sent even while the box is disabled, shows frAlbo.
    ckAlboProfessionale->setEnabled(false);
    lbAlbo = nominato(new QLabel(QStringLiteral("eventuale albo professionale")), "lbAlbo");
    ha->addWidget(ckAlboProfessionale);
    ha->addWidget(lbAlbo);
    ha->addStretch();
    g1->addWidget(albo, 6, 0, 1, 4);
    frAlbo = riquadro("frAlbo", QString(59, QLatin1Char(' ')));
    auto* gal = new QGridLayout(frAlbo);
    txAlboProfessionale = campo(gal, 0, 0, "txAlboProfessionale", QStringLiteral("albo professionale"),
                                Stato::Bloccato, 0, 3);
    txProvinciaAlbo = campo(gal, 1, 0, "txProvinciaAlbo", QStringLiteral("provincia albo"), Stato::Bloccato);
    txNumeroIscrizione = campo(gal, 1, 2, "txNumeroIscrizione", QStringLiteral("numero iscrizione"), Stato::Bloccato);
    dpDataIscrizioneAlbo = nominato(new CampoDataFacoltativa, "dpDataIscrizioneAlbo");
    gal->addWidget(new QLabel(QStringLiteral("data iscrizione")), 2, 0);
    gal->addWidget(dpDataIscrizioneAlbo, 2, 1);
    g1->addWidget(frAlbo, 7, 0, 1, 4);
    frAlbo->hide();
    // A row with no widgets takes the spare height, so the form stays together at the top of the
    // page.
    g1->setRowStretch(8, 1);
    tabPagine->addTab(p1, QStringLiteral("DATI AZIENDA"));

    // ---- page 2: the buyer ----
    auto* p2 = new QWidget;
    auto* g2 = new QGridLayout(p2);
    auto* pic2 = new QWidget;
    auto* hp2 = new QHBoxLayout(pic2);
    hp2->setContentsMargins(0, 0, 0, 0);
    auto* gruppo2 = new QButtonGroup(pic2);
    opPersonaCli[0] = nominato(new QRadioButton(QStringLiteral("persona giuridica")), "opPersonaCli_0");
    opPersonaCli[1] = nominato(new QRadioButton(QStringLiteral("persona fisica")), "opPersonaCli_1");
    for (QRadioButton* o : opPersonaCli) {
        gruppo2->addButton(o);
        hp2->addWidget(o);
    }
    hp2->addStretch();
    opPersonaCli[0]->setChecked(true);
    g2->addWidget(pic2, 0, 0, 1, 4);
    frPersonaGiuridicaCli = riquadro("frPersonaGiuridicaCli", QStringLiteral("persona giuridica"));
    auto* ggc = new QGridLayout(frPersonaGiuridicaCli);
    txDenominazioneCli = campo(ggc, 0, 0, "txDenominazioneCli", QStringLiteral("denominazione azienda"),
                               Stato::Modificabile);
    ggc->setRowStretch(1, 1);
    frPersonaFisicaCli = riquadro("frPersonaFisicaCli", QStringLiteral("persona fisica"));
    auto* gfc = new QGridLayout(frPersonaFisicaCli);
    txCognomeCli = campo(gfc, 0, 0, "txCognomeCli", QStringLiteral("cognome"), Stato::Bloccato);
    txNomeCli = campo(gfc, 1, 0, "txNomeCli", QStringLiteral("nome"), Stato::Bloccato);
    txTitoloCli = campo(gfc, 2, 0, "txTitoloCli", QStringLiteral("eventuale titolo"), Stato::Bloccato);
    g2->addWidget(frPersonaGiuridicaCli, 1, 0, 1, 4);
    // Same arrangement as on the seller's page: the natural-person panel is added second, so it
    // covers the other when shown.
    g2->addWidget(frPersonaFisicaCli, 1, 0, 1, 4);
    frPersonaFisicaCli->hide();
    txCodEoriCli = campo(g2, 2, 0, "txCodEoriCli", QStringLiteral("eventuale codice EORI"), Stato::Modificabile, 17);
    Frame3 = riquadro("Frame3", QStringLiteral("sede"));
    auto* g3s = new QGridLayout(Frame3);
    // The address of the buyer is read-only throughout, while that of the seller above can be
    // edited; the length limits are the same.
    txIndirizzoCli = campo(g3s, 0, 0, "txIndirizzoCli", QStringLiteral("Indirizzo"), Stato::Bloccato, 60, 3);
    txCAPCli = campo(g3s, 1, 0, "txCAPCli", QStringLiteral("CAP"), Stato::Bloccato, 5);
    txCittaCli = campo(g3s, 1, 2, "txCittaCli", QStringLiteral("città"), Stato::Bloccato, 60);
    txProvCli = campo(g3s, 2, 0, "txProvCli", QStringLiteral("prov."), Stato::Bloccato, 2);
    txNazioneCli = campo(g3s, 2, 2, "txNazioneCli", QStringLiteral("nazione"), Stato::Bloccato, 2);
    g2->addWidget(Frame3, 3, 0, 1, 4);
    lbNazionePIVACli = valore("lbNazionePIVACli", QStringLiteral("IT"));
    g2->addWidget(new QLabel(QStringLiteral("Nazione")), 4, 0);
    g2->addWidget(lbNazionePIVACli, 4, 1);
    txPartIVACli = campo(g2, 4, 2, "txPartIVACli", QStringLiteral("partita IVA"), Stato::Bloccato);
    txCodiceFiscaleCli = campo(g2, 5, 2, "txCodiceFiscaleCli", QStringLiteral("codice fiscale"), Stato::Bloccato);
    txCodiceDestinatario = campo(g2, 6, 0, "txCodiceDestinatario", QStringLiteral("codice destinatario"),
                                 Stato::Bloccato);
    txPEC = campo(g2, 6, 2, "txPEC", QStringLiteral("PEC"), Stato::Bloccato);
    g2->setRowStretch(7, 1);
    tabPagine->addTab(p2, QStringLiteral("DATI CLIENTE"));

    // ---- page 3: the document ----
    auto* p3 = new QWidget;
    auto* g3 = new QGridLayout(p3);
    cbTipoDocumento = nominato(new QComboBox, "cbTipoDocumento");
    cbTipoDocumento->setSizeAdjustPolicy(QComboBox::AdjustToMinimumContentsLengthWithIcon);
    cbTipoDocumento->setMinimumContentsLength(20);
    g3->addWidget(new QLabel(QStringLiteral("tipo documento")), 0, 0);
    g3->addWidget(cbTipoDocumento, 0, 1);
    txDataDocumento = campo(g3, 0, 2, "txDataDocumento", QStringLiteral("data documento"), Stato::Bloccato);
    txNumDoc = campo(g3, 0, 4, "txNumDoc", QStringLiteral("numero documento"), Stato::Bloccato);
    iGridTotali = nominato(new KeyedGrid, "iGridTotali");
    // The page is six columns wide, three label and field pairs as in the first row, so the grids
    // and boxes span all six.
    g3->addWidget(iGridTotali, 1, 0, 1, 6);
    lbCausale = valore("lbCausale", QString(), true);
    lbTotaleDocumento = valore("lbTotaleDocumento", QStringLiteral("0"), true, true);
    lbArrotondamento = valore("lbArrotondamento", QStringLiteral("0"), true, true);
    g3->addWidget(new QLabel(QStringLiteral("causale del documento")), 2, 0);
    g3->addWidget(lbCausale, 2, 1, 1, 5);
    g3->addWidget(new QLabel(QStringLiteral("totale del documento")), 3, 0);
    g3->addWidget(lbTotaleDocumento, 3, 1);
    g3->addWidget(new QLabel(QStringLiteral("arrotondamento")), 3, 2);
    g3->addWidget(lbArrotondamento, 3, 3);
    frDatiOrdine = riquadro("frDatiOrdine", QString());
    auto* go = new QGridLayout(frDatiOrdine);
    iGridOrdini = nominato(new KeyedGrid, "iGridOrdini");
    // The order buttons start disabled, while those for the DDT and the payments start enabled.
    cmdAggiungiOrdine = pulsante("cmdAggiungiOrdine", QStringLiteral("aggiungi"), false);
    cmdEliminaOrdine = pulsante("cmdEliminaOrdine", QStringLiteral("elimina"), false);
    go->addWidget(iGridOrdini, 0, 0, 2, 1);
    go->addWidget(cmdAggiungiOrdine, 0, 1);
    // The grid spans both button rows. Aligning the second button to the top keeps it near the
    // first, however tall the grid grows.
    go->addWidget(cmdEliminaOrdine, 1, 1, Qt::AlignTop);
    g3->addWidget(frDatiOrdine, 4, 0, 1, 6);
    Frame1 = riquadro("Frame1", QString());
    auto* gd = new QGridLayout(Frame1);
    iGridDDT = nominato(new KeyedGrid, "iGridDDT");
    cmdAggiungiDDT = pulsante("cmdAggiungiDDT", QStringLiteral("aggiungi"), true);
    CmdEliminaDDT = pulsante("CmdEliminaDDT", QStringLiteral("elimina"), true);
    gd->addWidget(new QLabel(QStringLiteral("eventuali DDT")), 0, 0);
    // The caption takes row 0 of this box, so the grid and its buttons start one row lower than in
    // the orders box.
    gd->addWidget(iGridDDT, 1, 0, 2, 1);
    gd->addWidget(cmdAggiungiDDT, 1, 1);
    gd->addWidget(CmdEliminaDDT, 2, 1, Qt::AlignTop);
    g3->addWidget(Frame1, 5, 0, 1, 6);
    tabPagine->addTab(p3, QStringLiteral("DATI DOCUMENTO"));

    // ---- page 4: the payments ----
    auto* p4 = new QWidget;
    auto* g4 = new QGridLayout(p4);
    iGridPagamenti = nominato(new KeyedGrid, "iGridPagamenti");
    cmdAggiungiPagamento = pulsante("cmdAggiungiPagamento", QStringLiteral("aggiungi"), true);
    cmdEliminaPagamento = pulsante("cmdEliminaPagamento", QStringLiteral("elimina"), true);
    g4->addWidget(iGridPagamenti, 0, 0, 3, 4);
    g4->addWidget(cmdAggiungiPagamento, 0, 4);
    g4->addWidget(cmdEliminaPagamento, 1, 4, Qt::AlignTop);
    lbTotalePagamento = valore("lbTotalePagamento", QStringLiteral("0"), false, true);
    lbDifferenzaPagamento = valore("lbDifferenzaPagamento", QStringLiteral("0"), false, true);
    g4->addWidget(new QLabel(QStringLiteral("totale")), 3, 0);
    g4->addWidget(lbTotalePagamento, 3, 1);
    g4->addWidget(new QLabel(QStringLiteral("differenza")), 3, 2);
    g4->addWidget(lbDifferenzaPagamento, 3, 3);
    // Row 2 is the last of the three rows the grid covers; giving it the spare height makes the
    // grid grow while the totals stay below it.
    g4->setRowStretch(2, 1);
    tabPagine->addTab(p4, QStringLiteral("DATI PAGAMENTO"));

    // ---- page 5: the errors ----
    auto* p5 = new QWidget;
    auto* g5 = new QVBoxLayout(p5);
    iGridErrs = nominato(new KeyedGrid, "iGridErrs");
    g5->addWidget(iGridErrs);
    tabPagine->addTab(p5, QStringLiteral("ERRORI"));
    // Index 4 is the errors tab, the fifth one added, and mostraPaginaErrori uses the same number.
    // A tab inserted before it would call for a change in both places.
    tabPagine->setCurrentIndex(4);

    // The panels follow the option pairs and the register box, whether the
    // user or the display sets them.
    for (QRadioButton* o : opPersona)
        connect(o, &QRadioButton::toggled, this, &bnvFatturaElettronica::opPersona_Click);
    // Changing the choice toggles both buttons of a pair, so the slot runs twice. It reads the
    // state of the second button and not the signal's argument, so after the last call the panel
    // agrees with the choice.
    for (QRadioButton* o : opPersonaCli)
        connect(o, &QRadioButton::toggled, this, &bnvFatturaElettronica::opPersonaCli_Click);
    // Connected after frAlbo has been hidden; the box starts unticked, so the two agree without a
    // first signal.
    connect(ckAlboProfessionale, &QCheckBox::toggled, this, &bnvFatturaElettronica::ckAlboProfessionale_Click);
}

// With the second button chosen, frFisica covers the company panel; otherwise it is hidden and the
// company panel shows through.
void bnvFatturaElettronica::opPersona_Click() { frFisica->setVisible(opPersona[1]->isChecked()); }

void bnvFatturaElettronica::opPersonaCli_Click() { frPersonaFisicaCli->setVisible(opPersonaCli[1]->isChecked()); }

void bnvFatturaElettronica::ckAlboProfessionale_Click() { frAlbo->setVisible(ckAlboProfessionale->isChecked()); }

// Appends one row and fills it through the number that appendRow returns. The columns must already
// have been set by impostaGriglie.
void bnvFatturaElettronica::aggiungiRigaErrore(const QString& campo, const QString& descrizione) {
    const int r = iGridErrs->appendRow();
    iGridErrs->setCell(r, QStringLiteral("CAMPO"), campo);
    iGridErrs->setCell(r, QStringLiteral("DESCRIZIONE"), descrizione);
}

void bnvFatturaElettronica::mostraPaginaErrori() { tabPagine->setCurrentIndex(4); }

// Passes false, where impostaGriglie passes true before adding its columns again: no columns are
// added here, and the next error row still needs them.
void bnvFatturaElettronica::svuotaRigheErrori() { iGridErrs->clearGrid(false); }

// Nothing derived from std::exception leaves this method. A RuntimeError is shown with its number
// and description, other exceptions with number 0 and the text of what().
void bnvFatturaElettronica::UpdateInterface() {
    // Declared outside the try block so that its value survives the throw. If a discount row
    // fails, the message ends with "sconto"; if a section of the seller is missing, the marker is
    // still empty.
    QString segnaposto;
    try {
        aggiornaPagine(segnaposto);
    } catch (const std::exception& e) {
        const auto* re = dynamic_cast<const RuntimeError*>(&e);
        MsgBoxSistema(QStringLiteral("Errore ") + QString::number(re ? re->number() : 0) + QStringLiteral(": ") +
                          (re ? re->description() : QString::fromLocal8Bit(e.what())) +
                          QStringLiteral(") nella procedura UpdateInterface - ") + segnaposto,
                      mb::OKOnly, programTitle());
    }
}

// Fills the pages in order: seller, buyer, document, payments. A missing section throws at its rif
// call, so what was written before stays visible and what follows is not updated.
void bnvFatturaElettronica::aggiornaPagine(QString& segnaposto) {
    const fe::FatturaElettronicaHeader& h = rif(m_fattura.FatturaElettronicaHeader);
    const fe::FatturaElettronicaBody& b = rif(m_fattura.FatturaElettronicaBody);

    // The seller.
    const fe::CedentePrestatoreType& cp = rif(h.CedentePrestatore);
    const fe::DatiAnagraficiType& da = rif(cp.DatiAnagrafici);
    lbNazioneCommittente->setText(rif(da.IdFiscaleIVA).IdPaese);
    txPartitaIVA->setText(rif(da.IdFiscaleIVA).IdCodice);
    txCodiceFiscale->setText(da.CodiceFiscale);
    const fe::AnagraficaType& an = rif(da.Anagrafica);
    txCognome->setText(an.Cognome);
    txNome->setText(an.Nome);
    txDenominazioneAzienda->setText(an.Denominazione);
    txTitolo->setText(an.Titolo);
    txCodEORI->setText(an.CodEORI);
    // The model is taken to describe a company when it has a name for one: "Rossi Srl" chooses
    // button 0, while an empty or blank name chooses button 1, the natural person. The toggled
    // signal then switches the panel.
    opPersona[txDenominazioneAzienda->text().trimmed().isEmpty() ? 1 : 0]->setChecked(true);
    txAlboProfessionale->setText(da.AlboProfessionale);
    // Starts from today's date, unticked, so that a date from an earlier display cannot remain.
    // The real date and the tick follow only when the model text reads as a date.
    dpDataIscrizioneAlbo->setDate(Clock::today());
    dpDataIscrizioneAlbo->setChecked(false);
    if (IsDate(da.DataIscrizioneAlbo)) {
        dpDataIscrizioneAlbo->setDate(CDate(da.DataIscrizioneAlbo).date());
        dpDataIscrizioneAlbo->setChecked(true);
    }
    txProvinciaAlbo->setText(da.ProvinciaAlbo);
    txNumeroIscrizione->setText(da.NumeroIscrizioneAlbo);
    // Ticking the box is what brings frAlbo into view, through ckAlboProfessionale_Click.
    if (!txAlboProfessionale->text().trimmed().isEmpty())
        ckAlboProfessionale->setChecked(true);
    // After Clear the box has no choice, so a code missing from the list leaves it blank.
    selezionaCodice(cbRegimeFiscale, da.RegimeFiscale);
    const fe::IscrizioneREAType& rea = rif(cp.IscrizioneRea);
    txCapitaleSociale->setText(CStr(rea.CapitaleSociale));
    txUfficioREA->setText(rea.Ufficio);
    txNumeroREA->setText(rea.NumeroREA);
    // The comparison ignores case: "su" and "SU" both tick the box, and any other value, empty
    // included, unticks it. The liquidation box works the same way with "LS".
    ckSocioUnico->setChecked(rea.SocioUnico.toUpper() == QLatin1String("SU"));
    ckLiquidazione->setChecked(rea.StatoLiquidazione.toUpper() == QLatin1String("LS"));
    const fe::IndirizzoType& sede = rif(cp.Sede);
    txIIndirizzo->setText(sede.Indirizzo);
    txCAP->setText(sede.CAP);
    txCitta->setText(sede.Comune);
    txProvincia->setText(sede.Provincia);
    txNazione->setText(sede.Nazione);

    // The buyer and the destination.
    const fe::CessionarioCommittenteType& cc = rif(h.CessionarioCommittente);
    const fe::DatiAnagraficiType& db = rif(cc.DatiAnagrafici);
    const fe::AnagraficaType& ab = rif(db.Anagrafica);
    txCognomeCli->setText(ab.Cognome);
    txNomeCli->setText(ab.Nome);
    txDenominazioneCli->setText(ab.Denominazione);
    txTitoloCli->setText(ab.Titolo);
    txCodEoriCli->setText(ab.CodEORI);
    // Same rule as for the seller: a blank company name means a natural person, and the signal
    // brings up the matching panel.
    opPersonaCli[txDenominazioneCli->text().trimmed().isEmpty() ? 1 : 0]->setChecked(true);
    const fe::IndirizzoType& sb = rif(cc.Sede);
    txIndirizzoCli->setText(sb.Indirizzo);
    txCAPCli->setText(sb.CAP);
    txCittaCli->setText(sb.Comune);
    txProvCli->setText(sb.Provincia);
    txNazioneCli->setText(sb.Nazione);
    lbNazionePIVACli->setText(rif(db.IdFiscaleIVA).IdPaese);
    txPartIVACli->setText(rif(db.IdFiscaleIVA).IdCodice);
    txCodiceFiscaleCli->setText(db.CodiceFiscale);
    const fe::DatiTrasmissioneType& dt = rif(h.DatiTrasmissione);
    txCodiceDestinatario->setText(dt.CodiceDestinatario);
    txPEC->setText(dt.PECDestinatario);

    // The document.
    const fe::DatiGeneraliType& g = rif(b.DatiGenerali);
    const fe::DatiGeneraliDocumentoType& d = rif(g.DatiGeneraliDocumento);
    selezionaCodice(cbTipoDocumento, d.TipoDocumento);
    // Stricter than testoDataFE alone, which would show unreadable text as it stands; here a value
    // that is not a date leaves the field empty.
    txDataDocumento->setText(IsDate(d.Data) ? fe::testoDataFE(d.Data) : QString());
    txNumDoc->setText(d.Numero);
    // Each row goes into the grid as soon as it is computed, so if a later one fails the earlier
    // ones stay visible. segnaposto is passed on by reference to reach the error message. The
    // returned running amount is not used, as the total shown below comes from the model.
    fe::righeTotaliFE(b, segnaposto, [this](const fe::RigaTotaleFE& t) {
        const int r = iGridTotali->appendRow();
        iGridTotali->setCell(r, QStringLiteral("DESCRIZIONE"), t.descrizione);
        iGridTotali->setCell(r, QStringLiteral("DATO"), t.dato);
        iGridTotali->setCell(r, QStringLiteral("VALORE"), t.valore.toDouble());
    });
    lbTotaleDocumento->setText(fe::testoImportoFE(d.ImportoTotaleDocumento));
    lbArrotondamento->setText(fe::testoImportoFE(d.Arrotondamento));
    lbCausale->setText(d.Causale);

    // Pairs a list with the words that open its descriptions, so that orders, contracts and
    // conventions, which share one element type, go through the same loop. It holds a reference to
    // the list, so the model must outlive it.
    struct Riferimenti {
        const fe::Collezione<fe::DatiOrdineAcquistoType>& lista;
        const char* tipo;
    };
    const Riferimenti riferimenti[] = {{*g.DatiOrdineAcquisto, "ordine di acquisto "},
                                       {*g.DatiContratto, "contratto "},
                                       {*g.DatiConvenzione, "convenzione "}};
    for (const Riferimenti& rr : riferimenti) {
        for (const auto& e : rr.lista) {
            const fe::DatiOrdineAcquistoType& o = rif(e);
            QString descrizione = QString::fromLatin1(rr.tipo);
            // Only the codes present are added, each of the first two with a blank after it. A
            // purchase order with CIG "A1" and CUP "B2" gives "ordine di acquisto CIG: A1 CUP:
            // B2"; with no codes, only the opening words remain.
            if (!o.CodiceCIG.isEmpty())
                descrizione += QStringLiteral("CIG: ") + o.CodiceCIG + QLatin1Char(' ');
            if (!o.CodiceCommessaConvenzione.isEmpty())
                descrizione += QStringLiteral("Commessa/conv.: ") + o.CodiceCommessaConvenzione + QLatin1Char(' ');
            if (!o.CodiceCUP.isEmpty())
                descrizione += QStringLiteral("CUP: ") + o.CodiceCUP;
            const int r = iGridOrdini->appendRow();
            iGridOrdini->setCell(r, QStringLiteral("DESCRIZIONE"), descrizione);
            iGridOrdini->setCell(r, QStringLiteral("NUMERO"), o.IdDocumento);
            // The reference dates go through testoDataFE without the IsDate check used for the
            // document date, so text that is not a date is shown as it is.
            iGridOrdini->setCell(r, QStringLiteral("DATA"), fe::testoDataFE(o.Data));
        }
    }
    for (const auto& e : *g.DatiDDT) {
        const fe::DatiDDTType& ddt = rif(e);
        const int r = iGridDDT->appendRow();
        iGridDDT->setCell(r, QStringLiteral("NUMERO"), ddt.NumeroDDT);
        iGridDDT->setCell(r, QStringLiteral("DATA"), fe::testoDataFE(ddt.DataDDT));
    }

    // The payments.
    for (const auto& e : *b.DatiPagamento) {
        const fe::DatiPagamentoType& p = rif(e);
        // There is one row for each instalment, not for each payment: a payment with three
        // instalments gives three rows that repeat its conditions, and one with none gives no row.
        for (const auto& x : *p.DettaglioPagamento) {
            const fe::DettaglioPagamentoType& dp = rif(x);
            const int r = iGridPagamenti->appendRow();
            // An empty code leaves its cell unset. Otherwise the cell shows the description from
            // the list, or the code itself when the list lacks it.
            if (!p.CondizioniPagamento.isEmpty())
                iGridPagamenti->setCell(r, QStringLiteral("CONDIZIONI"),
                                        fe::descrizioneCodiceFE(fe::colCondizioniPagamento, p.CondizioniPagamento));
            if (!dp.ModalitaPagamento.isEmpty())
                iGridPagamenti->setCell(r, QStringLiteral("MODALITA"),
                                        fe::descrizioneCodiceFE(fe::colModalitaPagamento, dp.ModalitaPagamento));
            iGridPagamenti->setCell(r, QStringLiteral("SCADENZA"), fe::testoDataFE(dp.DataScadenzaPagamento));
            iGridPagamenti->setCell(r, QStringLiteral("IMPORTO"), fe::testoImportoFE(dp.ImportoPagamento));
        }
    }
}

} // namespace bn
