/*
 * Builds and drives a statistics window with four tabs: takings by period, sales by group, sales
 * by customer, and connected cards. The constructor creates the controls, then Form_Load opens the
 * connection the tabs share, fills dates and combos, and opens the first tab. On the first two
 * tabs a changed option or date refills the list, and the chart is then drawn from that list; the
 * other two load their grids only on their own button. While m_caricando is set, the date pickers
 * and the database list compute nothing; the option handlers of the sales tab compute only while
 * the window is visible.
 */
#include "reports/statistics/frmStatistiche.h"

#include "base/Clock.h"
#include "base/RuntimeError.h"
#include "base/VbColor.h"
#include "base/VbFormat.h"
#include "components/avvisora/clsMSGs.h"
#include "core/ComboHelpers.h"
#include "core/CommonHelpers.h"
#include "core/FileLookup.h"
#include "core/FormStyle.h"
#include "core/ProgramState.h"
#include "core/SettingsCatalogue.h"
#include "core/StoreRecord.h"
#include "core/Suona.h"
#include "core/Translation.h"
#include "core/services/CercaArticolo.h"
#include "core/services/RicercaAnagrafiche.h"
#include "core/services/ServiziFinestre.h"
#include "db/Connection.h"
#include "db/DbAccess.h"
#include "db/Recordset.h"
#include "db/SqlDialect.h"
#include "reports/lists/EsportaTesto.h"
#include "reports/lists/EsportaXlsx.h"
#include "reports/lists/GrigliaReport.h"
#include "reports/statistics/IncassiPeriodo.h"
#include "reports/statistics/Storici.h"
#include "reports/statistics/VenditeClienti.h"
#include "shell/PrintDocument.h"
#include "shell/frmPrintIGrid.h"
#include "shell/frmPrintLV.h"
#include "widgets/ControlliFinestra.h"
#include "widgets/FieldExit.h"
#include "widgets/ModelloTesti.h"
#include "shell/PrintSources.h"
#include "shell/frmOccupato.h"
#include "widgets/Stampanti.h"
#include "widgets/WindowHelpers.h"
#include "widgets/stMultiButton.h"

#include <QApplication>
#include <QBarCategoryAxis>
#include <QBarSeries>
#include <QBarSet>
#include <QBoxLayout>
#include <QButtonGroup>
#include <QChart>
#include <QChartView>
#include <QCheckBox>
#include <QComboBox>
#include <QDateEdit>
#include <QDir>
#include <QFrame>
#include <QGridLayout>
#include <QGroupBox>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QMouseEvent>
#include <QPageLayout>
#include <QPagedPaintDevice>
#include <QPainter>
#include <QPrinter>
#include <QRadioButton>
#include <QResizeEvent>
#include <QSignalBlocker>
#include <QTabBar>
#include <QTreeView>
#include <QTreeWidget>
#include <QSet>
#include <QValueAxis>

namespace bn::statistiche {

namespace {

// Twips in one pixel at 96 dpi: 1440 twips to the inch / 96 = 15.
constexpr int kTwip = 15;
// Also the name passed to SalvaColonneListView and CaricaColonneListView, which must be the same
// in both calls.
const QString kFinestra = QStringLiteral("frmStatistiche");

// The minimum width is measured once, from the text given here: its width in the button's font
// plus 16 pixels, and never below 100. A longer caption set afterwards does not widen the button,
// so the caller has to measure again, as Form_Load does for the two filter buttons.
stMultiButton* tasto(QWidget* parent, const QString& nome, const QString& testo) {
    auto* b = creaControllo<stMultiButton>(parent, nome);
    b->setCaption(testo);
    b->setMinimumSize(std::max(100, QFontMetrics(b->font()).horizontalAdvance(testo) + 16), 28);
    return b;
}

QDateEdit* picker(QWidget* parent, const QString& nome) {
    auto* d = creaControllo<QDateEdit>(parent, nome);
    d->setDisplayFormat(QStringLiteral("dd/MM/yyyy"));
    d->setCalendarPopup(true);
    return d;
}

// An option array drawn as push buttons: one chosen, whether shown or not.
template <size_t N>
void opzioni(QWidget* parent, const QString& nome, std::array<QRadioButton*, N>& gruppo, const QStringList& testi,
             QBoxLayout* riga) {
    // Without a group of their own, Qt makes all radio buttons with the same parent exclude one
    // another. The group limits that to the buttons of this array, and the parent widget owns it.
    auto* g = new QButtonGroup(parent);
    for (size_t i = 0; i < N; ++i) {
        gruppo[i] = creaControllo<QRadioButton>(parent, nome + QStringLiteral("_%1").arg(i));
        // value() gives an empty text when there are fewer texts than buttons, where operator[]
        // would read past the end.
        gruppo[i]->setText(testi.value(static_cast<int>(i)));
        gruppo[i]->setAutoFillBackground(true);
        g->addButton(gruppo[i]);
        riga->addWidget(gruppo[i]);
    }
    // The first option is chosen from the start, so a search for the checked one finds something.
    // The handlers listen to clicked, which setChecked does not raise, so choosing an option from
    // code starts no computation.
    gruppo[0]->setChecked(true);
}

// The chosen option white with black text, the others in the button colours.
void colora(QWidget* o, bool scelto) {
    // The palette is copied, changed and set back, so the colour roles not named here keep what
    // they had.
    QPalette pal = o->palette();
    pal.setColor(QPalette::Window, scelto ? QColor(Qt::white) : vbColor(gColButtons));
    pal.setColor(QPalette::Button, scelto ? QColor(Qt::white) : vbColor(gColButtons));
    pal.setColor(QPalette::WindowText, scelto ? QColor(Qt::black) : vbColor(gColTextOnWindow));
    pal.setColor(QPalette::ButtonText, scelto ? QColor(Qt::black) : vbColor(gColTextOnWindow));
    o->setPalette(pal);
}
// Paints the whole array in the button colours, then paints the button at `indice` as chosen, but
// only if it really is checked. The result is the position of the checked button, whatever
// `indice` was, and 0 when none is checked.
template <size_t N> int ricolora(const std::array<QRadioButton*, N>& gruppo, int indice) {
    for (QRadioButton* o : gruppo) colora(o, false);
    // The range test comes first, because the array access after it is not checked.
    if (indice >= 0 && indice < static_cast<int>(N) && gruppo[indice]->isChecked()) colora(gruppo[indice], true);
    for (size_t i = 0; i < N; ++i)
        if (gruppo[i]->isChecked()) return static_cast<int>(i);
    return 0;
}

QChartView* grafico(QWidget* parent, const QString& nome) {
    auto* v = creaControllo<QChartView>(parent, nome);
    v->setRenderHint(QPainter::Antialiasing);
    v->setMinimumHeight(120);
    return v;
}

// One series of labelled points; the old chart goes.
void disegnaPunti(QChartView* v, const QList<PuntoGrafico>& punti) {
    // The chart takes ownership of the series and axes added to it, and the series of its bar set.
    // Deleting the chart therefore frees everything made here.
    auto* chart = new QChart();
    auto* set = new QBarSet(QString());
    QStringList etichette;
    // The labels used so far. A repeated one gets trailing blanks until it is new: three groups
    // called "Rossi" become "Rossi", "Rossi" with one blank and "Rossi" with two, and keep their
    // three bars. Groups without a name are told apart the same way.
    QSet<QString> usate;
    usate.reserve(punti.size());
    for (int i = 0; i < punti.size(); ++i) {
        *set << punti[i].valore;
        // Equal labels would fold into one category.
        QString e = punti[i].etichetta.trimmed();
        while (usate.contains(e)) e += QLatin1Char(' ');
        usate.insert(e);
        etichette << e;
    }
    auto* serie = new QBarSeries();
    serie->append(set);
    // The series and each axis must be in the chart before attachAxis can join them.
    chart->addSeries(serie);
    auto* x = new QBarCategoryAxis();
    x->append(etichette);
    // Many labels stand upright so that they do not overlap.
    if (etichette.size() > 12) x->setLabelsAngle(-90);
    chart->addAxis(x, Qt::AlignBottom);
    serie->attachAxis(x);
    auto* y = new QValueAxis();
    // Whole numbers and few ticks: a low chart would otherwise cut them to "...".
    y->setLabelFormat(QStringLiteral("%.0f"));
    y->setTickCount(3);
    chart->addAxis(y, Qt::AlignLeft);
    // Attaching gives the value axis the range of the series. It must come before
    // applyNiceNumbers, which rounds the range it finds.
    serie->attachAxis(y);
    y->applyNiceNumbers(); // round ticks, so a whole-number label is the tick's own value
    chart->legend()->hide();
    // QChartView::setChart does not delete the chart it replaces but leaves it to the caller. The
    // old one is kept here and deleted once the view has let go of it; otherwise each
    // recomputation would leak a chart.
    QChart* vecchio = v->chart();
    v->setChart(chart);
    delete vecchio;
}

// Only the text "0" switches the option off; an empty setting, or one with other text, counts as
// on.
bool ignoraSNF() {
    return read(cfg::Global::IgnoraSNF) != QStringLiteral("0");
}

// Translates the text itself, so callers pass it untranslated. Without a message object nothing is
// shown.
void avvisa(const QString& testo) {
    if (gMsg) gMsg->MsgBox(Traduci(testo), 8);
}

// A grid column: its key, header, visibility and number format.
struct ColonnaGriglia {
    ColonnaGriglia(const char* k, const QString& h, bool v = true, bool n = false, const QString& f = {})
        : chiave(k), intestazione(h), visibile(v), numero(n), formato(f) {}
    // A bare pointer, not a copy: the text must outlive the column, as the string literals in
    // colonneGriglie do.
    const char* chiave;
    QString intestazione;
    bool visibile;
    bool numero;
    QString formato;
};

// Rebuilds the columns from nothing, in the order given. A number column is aligned right; a
// number format is set only where there is one, so the other columns keep the grid's own.
void colonne(GrigliaReport* g, const QList<ColonnaGriglia>& cc) {
    g->Clear();
    for (const ColonnaGriglia& c : cc) {
        const QString chiave = QString::fromLatin1(c.chiave);
        g->AddCol(chiave, c.intestazione, c.numero ? Qt::AlignRight : Qt::AlignLeft, c.visibile);
        if (!c.formato.isEmpty()) g->SetColFormat(chiave, c.formato);
    }
}

// Cells are addressed by column key and not by position. The keys written by the two load handlers
// must therefore be those defined in colonneGriglie.
void cella(GrigliaReport* g, int riga, const char* chiave, const QVariant& v) {
    g->SetCellValue(riga, QString::fromLatin1(chiave), v);
}

// The text export of a list, through the lists area's dialog.
void esportaLista(QTreeWidget& lista, QWidget* finestra) {
    frmExportDati d(finestra);
    // The dialog gets only the address of the list. exec() returns when the dialog is closed, so
    // even a local list, like the copy made in cmdEsportaVendite_Click, lives long enough.
    d.ListaExport = &lista;
    d.exec();
}

// The cell gets a text with the day first and without the time; an invalid date becomes an empty
// text.
QVariant dataDoc(const QDateTime& d) {
    return d.isValid() ? QVariant(d.date().toString(QStringLiteral("dd/MM/yyyy"))) : QVariant(QString());
}

std::optional<QDate> limite(const DataSpuntabile* d) {
    return d->valore();
}

} // namespace

DataSpuntabile::DataSpuntabile(QWidget* parent) : QWidget(parent) {
    auto* h = new QHBoxLayout(this);
    h->setContentsMargins(0, 0, 0, 0);
    h->setSpacing(2);
    spunta = new QCheckBox(this);
    spunta->setObjectName(QStringLiteral("spunta"));
    // Ticked before the signal below is connected, so toggled reaches nobody yet. This agrees with
    // the date field, which starts enabled.
    spunta->setChecked(true);
    data = picker(this, QStringLiteral("data"));
    h->addWidget(spunta);
    h->addWidget(data);
    // From here on the date field can be edited only while the box is ticked.
    connect(spunta, &QCheckBox::toggled, data, &QWidget::setEnabled);
}

// Unticking does not erase the date: it stays in the disabled field and counts again when the box
// is ticked.
std::optional<QDate> DataSpuntabile::valore() const {
    if (!spunta->isChecked()) return std::nullopt;
    return data->date();
}

// Setting a date also ticks the box, which enables the field through toggled if it was off.
void DataSpuntabile::impostaData(const QDate& d) {
    data->setDate(d);
    spunta->setChecked(true);
}

// The first ten characters always hold the user name, cut or filled with blanks: "MARIO" gives
// "MARIO", five blanks, " - " and the description. richiestaVendite takes the name back with
// left(10), so the width must change in both places together.
QString voceOperatore(const QString& utente, const QString& descrizione) {
    return utente.left(10).leftJustified(10, QLatin1Char(' ')) + QStringLiteral(" - ") + descrizione;
}

// Gets the ticks as they stand after the click on `indice` and returns them with one left. {true,
// false, true} with index 2 becomes {false, false, true}; if the only tick was just removed,
// {false, false} with index 0 becomes {true, false}. This relies on exactly one tick having been
// set before the click. An index outside the list changes nothing.
QList<bool> unaSolaSpunta(QList<bool> spunte, int indice) {
    if (indice < 0 || indice >= spunte.size()) return spunte;
    if (spunte.contains(true)) {
        for (int i = 0; i < spunte.size(); ++i)
            if (i != indice) spunte[i] = false;
    } else {
        spunte[indice] = true;
    }
    return spunte;
}

// Positions among the nine columns of LVVen, in the order they are exported. Column 4, the margin
// or markup, goes out only when grouping by article.
QList<int> colonneEsportateVendite(Gruppo gruppo) {
    if (gruppo == Gruppo::Articolo) return {0, 1, 2, 3, 4, 5, 6, 7, 8};
    return {0, 1, 2, 3, 5, 6, 7, 8};
}

void stampaGrafico(QChartView& grafico, QPagedPaintDevice& pagina) {
    // Orientation and margins are set before the painter begins, so that the page being drawn
    // already has them. The device stays in landscape afterwards; stampaGraficoDi puts back the
    // orientation of the printer.
    pagina.setPageOrientation(QPageLayout::Landscape);
    pagina.setPageMargins(QMarginsF(0, 0, 0, 0), QPageLayout::Millimeter);
    QPainter p;
    // A device that cannot start printing ends here with an exception, which stampaGraficoDi
    // catches and shows.
    if (!p.begin(&pagina)) throw RuntimeError(482, Traduci(QStringLiteral("Errore di stampante")));
    // Device pixels in a twip, which is 1/1440 inch. At 600 dpi this is about 0.4167, so the 1000
    // twips of the margin below come to 416 pixels.
    const double perTwip = pagina.logicalDpiX() / 1440.0;
    const QRect foglio = pagina.pageLayout().fullRectPixels(pagina.logicalDpiX());
    const int margine = static_cast<int>(1000 * perTwip);
    const QRect area(margine, margine, foglio.width() - margine, foglio.height() - margine);
    // The empty source rectangle stands for the whole view. Keeping the aspect ratio means the
    // drawing may fill only part of the area in one direction.
    grafico.render(&p, area, QRect(), Qt::KeepAspectRatio);
    p.end();
}

// One object for the whole program, created at the first call and returned by reference, so that a
// function set in it is seen by every window. txArticolo_DblClick does nothing while cercaArticolo
// is not set.
ServiziStatistiche& serviziStatistiche() {
    static ServiziStatistiche s;
    return s;
}

frmStatistiche::frmStatistiche(QWidget* parent) : QWidget(parent) {
    setObjectName(kFinestra);
    setWindowTitle(Traduci(QStringLiteral("Statistiche")));
    // 11850 / 15 by 8010 / 15, that is 790 by 534 pixels.
    resize(11850 / kTwip, 8010 / kTwip);
    // This connects the signals as well, so they are live before Form_Load writes its first
    // values. That is why Form_Load raises m_caricando before anything else.
    creaControlli();
    Form_Load();
}

// The function that supplies the texts of LVVen reads m_vendite and m_totaleVendite. Members are
// destroyed before the QWidget base deletes the child widgets, so a list still holding rows at
// that point would ask for texts that are gone.
frmStatistiche::~frmStatistiche() {
    // The list's rows go before the list: closing, it asks for them again.
    if (LVVen) modelloVendite()->svuota();
    UnsubclassTabStrip(*TabStrip1);
    if (m_conn && m_conn->isOpen()) m_conn->close();
}

void frmStatistiche::creaControlli() {
    TabStrip1 = creaControllo<QTabBar>(this, QStringLiteral("TabStrip1"));
    for (const auto& s : {std::pair{"incassi", "incassi"}, std::pair{"vendite", "vendite"},
                          std::pair{"venditecli", "vendite cliente"}}) {
        const int i = TabStrip1->addTab(QString::fromUtf8(s.second));
        // The key in the tab data identifies the tab for selezionaScheda and TabStrip1_Click.
        // Captions can therefore be translated freely, but these keys must match the ones compared
        // there.
        TabStrip1->setTabData(i, QString::fromUtf8(s.first));
    }
    // Panels start hidden and belong to no layout: resizeEvent places them and TabStrip1_Click
    // shows one at a time.
    auto pannello = [this](const char* nome) {
        auto* p = creaControllo<QFrame>(this, QString::fromUtf8(nome));
        p->hide();
        return p;
    };
    picIncassi = pannello("picIncassi");
    picVendite = pannello("picVendite");
    picVenditeCli = pannello("picVenditeCli");
    picCardConn = pannello("picCardConn");
    creaIncassi();
    creaVendite();
    creaVenditeClienti();
    creaCardConnesse();
    // tabBarClicked answers only to the mouse, and also to a click on the tab already open, which
    // then recomputes. Code that changes the tab must call TabStrip1_Click itself. The index is -1
    // for a click beside the tabs, and it has to be made current first because TabStrip1_Click
    // reads the current tab.
    connect(TabStrip1, &QTabBar::tabBarClicked, this, [this](int i) {
        if (i < 0) return;
        TabStrip1->setCurrentIndex(i);
        TabStrip1_Click();
    });
}

void frmStatistiche::creaIncassi() {
    QWidget* p = picIncassi;
    auto* v = new QVBoxLayout(p);
    v->setContentsMargins(4, 4, 4, 4);
    auto* h = new QHBoxLayout();
    v->addLayout(h);
    label1[1] = creaEtichetta(p, QStringLiteral("label1_1"), QStringLiteral("da data"));
    dpDaDataInc = picker(p, QStringLiteral("dpDaDataInc"));
    Label2 = creaEtichetta(p, QStringLiteral("Label2"), QStringLiteral("a data"));
    dpADataInc = picker(p, QStringLiteral("dpADataInc"));
    for (QWidget* w : std::initializer_list<QWidget*>{label1[1], dpDaDataInc, Label2, dpADataInc}) h->addWidget(w);
    h->addStretch();
    Label3 = creaEtichetta(p, QStringLiteral("Label3"), QStringLiteral("visualizza incassi raggruppati per"));
    v->addWidget(Label3);
    auto* o = new QHBoxLayout();
    v->addLayout(o);
    // The position of a button is cast to Periodo in CaricaIncassiPeriodo, so these texts must
    // stay in the order of that enum.
    opzioni(p, QStringLiteral("opPeriodoIncassi"), opPeriodoIncassi,
            {QStringLiteral("mese"), QStringLiteral("settimana"), QStringLiteral("giorno"),
             QStringLiteral("giorno della settimana"), QStringLiteral("fascia oraria")},
            o);
    ckAnnoPrecedente = creaControllo<QCheckBox>(p, QStringLiteral("ckAnnoPrecedente"));
    ckAnnoPrecedente->setText(QStringLiteral("confronta anno precedente"));
    ckAnnoPrecedente->hide();
    o->addStretch();
    auto* corpo = new QHBoxLayout();
    v->addLayout(corpo, 1);
    LVInc = creaListaReport(p, QStringLiteral("LVInc"), {{"gruppo", 2000}, {"importo", 1440, true}});
    ChartInc = grafico(p, QStringLiteral("ChartInc"));
    corpo->addWidget(LVInc, 1);
    corpo->addWidget(ChartInc, 2);
    auto* b = new QHBoxLayout();
    v->addLayout(b);
    cmdStampaIncassi = tasto(p, QStringLiteral("cmdStampaIncassi"), QStringLiteral("stampa dati"));
    cmdEsportaIncassi = tasto(p, QStringLiteral("cmdEsportaIncassi"), QStringLiteral("esporta dati"));
    cmdStampaGraficoIncassi = tasto(p, QStringLiteral("cmdStampaGraficoIncassi"), QStringLiteral("stampa grafico"));
    b->addStretch();
    for (QWidget* w : std::initializer_list<QWidget*>{cmdStampaIncassi, cmdEsportaIncassi, cmdStampaGraficoIncassi})
        b->addWidget(w);

    for (int i = 0; i < 5; ++i)
        connect(opPeriodoIncassi[i], &QRadioButton::clicked, this, [this, i] { opPeriodoIncassi_Click(i); });
    for (QDateEdit* d : {dpDaDataInc, dpADataInc})
        connect(d, &QDateEdit::dateChanged, this, [this] {
            // Form_Load sets both dates with the connection already open; without this test each
            // of them would run its own query.
            if (!m_caricando) CaricaIncassiPeriodo();
        });
    connect(ckAnnoPrecedente, &QCheckBox::clicked, this, [this] {
        colora(ckAnnoPrecedente, ckAnnoPrecedente->isChecked());
        CaricaIncassiPeriodo();
    });
    connect(cmdStampaIncassi, &stMultiButton::Click, this, &frmStatistiche::cmdStampaIncassi_Click);
    connect(cmdEsportaIncassi, &stMultiButton::Click, this, &frmStatistiche::cmdEsportaIncassi_Click);
    connect(cmdStampaGraficoIncassi, &stMultiButton::Click, this, &frmStatistiche::cmdStampaGraficoIncassi_Click);
}

void frmStatistiche::creaVendite() {
    QWidget* p = picVendite;
    auto* v = new QVBoxLayout(p);
    v->setContentsMargins(4, 4, 4, 4);
    v->setSpacing(3);
    auto* h = new QHBoxLayout();
    v->addLayout(h);
    Label6 = creaEtichetta(p, QStringLiteral("Label6"), QStringLiteral("dal"));
    dpDaDataVendita = picker(p, QStringLiteral("dpDaDataVendita"));
    Label5[0] = creaEtichetta(p, QStringLiteral("Label5_0"), QStringLiteral("al"));
    dpADataVendita = picker(p, QStringLiteral("dpADataVendita"));
    cmdFiltra = tasto(p, QStringLiteral("cmdFiltra"), QStringLiteral("imposta filtro"));
    for (QWidget* w : std::initializer_list<QWidget*>{Label6, dpDaDataVendita, Label5[0], dpADataVendita}) h->addWidget(w);
    h->addStretch();
    h->addWidget(cmdFiltra);

    Label4 = creaEtichetta(p, QStringLiteral("Label4"), QStringLiteral("mostra risultati raggruppati per:"));
    v->addWidget(Label4);
    auto* g = new QHBoxLayout();
    v->addLayout(g);
    opzioni(p, QStringLiteral("opGruppoVendite"), opGruppoVendite,
            {QStringLiteral("articolo"), gNomeCatMer1, gNomeCatMer2, QStringLiteral("cliente"),
             QStringLiteral("fornitore"), QStringLiteral("oper."), QStringLiteral("reparto")},
            g);
    g->addStretch();

    // The three small option groups, each on its own picture box.
    auto* scelte = new QHBoxLayout();
    v->addLayout(scelte);
    // Makes a frame with its label and returns the frame's layout, so that opzioni can add the
    // buttons after the label. The frame pointer comes by reference because the lambda itself
    // fills the member, which is then used as the parent of those buttons.
    auto gruppo = [&](QFrame*& box, const char* nome, int etichettaIndice, const char* testo,
                      QBoxLayout* dove) {
        box = creaControllo<QFrame>(p, QString::fromUtf8(nome));
        auto* l = new QHBoxLayout(box);
        l->setContentsMargins(0, 0, 0, 0);
        Label8[etichettaIndice] =
            creaEtichetta(box, QStringLiteral("Label8_%1").arg(etichettaIndice), QString::fromUtf8(testo));
        l->addWidget(Label8[etichettaIndice]);
        dove->addWidget(box);
        return l;
    };
    auto* rm = gruppo(picRicMar, "picRicMar", 2, "calcola", scelte);
    opzioni(picRicMar, QStringLiteral("opRicMar"), opRicMar, {QStringLiteral("margine"), QStringLiteral("ricarico")}, rm);
    auto* qv = gruppo(Picture2, "Picture2", 0, "mostra", scelte);
    opzioni(Picture2, QStringLiteral("opQuanteVendite"), opQuanteVendite,
            {QStringLiteral("tutto"), QStringLiteral("primi 10"), QStringLiteral("primi 50")}, qv);
    scelte->addStretch();
    // This row is filled here but joins the panel only further down, with v->addLayout(k), so that
    // the order options stand below the chart beside the print buttons.
    auto* k = new QHBoxLayout();
    auto* od = gruppo(Picture3, "Picture3", 1, "ordina per", k);
    opzioni(Picture3, QStringLiteral("opOrdina"), opOrdina,
            {QStringLiteral("gruppo"), QStringLiteral("quant."), QStringLiteral("valore"), QStringLiteral("costo")}, od);

    // The filter frame takes the place of the list while it is open.
    frFiltro = creaControllo<QGroupBox>(p, QStringLiteral("frFiltro"));
    frFiltro->setTitle(QStringLiteral("configurazione del filtro delle statistiche di vendita"));
    auto* f = new QGridLayout(frFiltro);
    lbCat1 = creaEtichetta(frFiltro, QStringLiteral("lbCat1"), gNomeCatMer1);
    cbCat1 = creaControllo<QComboBox>(frFiltro, QStringLiteral("cbCat1"));
    lbCat2 = creaEtichetta(frFiltro, QStringLiteral("lbCat2"), gNomeCatMer2);
    cbCat2 = creaControllo<QComboBox>(frFiltro, QStringLiteral("cbCat2"));
    Label11 = creaEtichetta(frFiltro, QStringLiteral("Label11"), QStringLiteral("reparto"));
    cbReparto = creaControllo<QComboBox>(frFiltro, QStringLiteral("cbReparto"));
    label1[0] = creaEtichetta(frFiltro, QStringLiteral("label1_0"), QStringLiteral("operatore"));
    cbOperatore = creaControllo<QComboBox>(frFiltro, QStringLiteral("cbOperatore"));
    Label12[1] = creaEtichetta(frFiltro, QStringLiteral("Label12_1"), QStringLiteral("cliente"));
    cbCliente = creaControllo<QComboBox>(frFiltro, QStringLiteral("cbCliente"));
    cbCliente->setEditable(true);
    // Hidden companion of cbCliente holding the customer keys. The filter is read from here and
    // not from the visible name, so the two must always move together; cbCodFor does the same for
    // the suppliers.
    cbCodCli = creaControllo<QComboBox>(frFiltro, QStringLiteral("cbCodCli"));
    cbCodCli->hide();
    Label12[2] = creaEtichetta(frFiltro, QStringLiteral("Label12_2"), QStringLiteral("fornitore"));
    cbFornitore = creaControllo<QComboBox>(frFiltro, QStringLiteral("cbFornitore"));
    cbFornitore->setEditable(true);
    cbCodFor = creaControllo<QComboBox>(frFiltro, QStringLiteral("cbCodFor"));
    cbCodFor->hide();
    label1[2] = creaEtichetta(frFiltro, QStringLiteral("label1_2"), QStringLiteral("archivio da usare"));
    lsDB = creaControllo<QListWidget>(frFiltro, QStringLiteral("lsDB"));
    lsDB->setMaximumHeight(90);
    cmdTerminaFiltro = tasto(frFiltro, QStringLiteral("cmdTerminaFiltro"), QStringLiteral("termina impostazione filtro"));
    // A fixed-width font keeps the ten-character user names of voceOperatore in a straight column.
    QFont mono(QStringLiteral("Courier New"));
    mono.setStyleHint(QFont::Monospace);
    cbOperatore->setFont(mono);
    const QList<std::pair<QLabel*, QWidget*>> righe{{lbCat1, cbCat1},       {lbCat2, cbCat2},
                                                    {Label11, cbReparto},   {label1[0], cbOperatore},
                                                    {Label12[1], cbCliente}, {Label12[2], cbFornitore}};
    // Three fields to a column, each taking two grid columns for label and control. The customer,
    // i = 4, goes to row 4 % 3 = 1, with its label in column (4 / 3) * 2 = 2 and its combo in
    // column 3.
    for (int i = 0; i < righe.size(); ++i) {
        f->addWidget(righe[i].first, i % 3, (i / 3) * 2);
        f->addWidget(righe[i].second, i % 3, (i / 3) * 2 + 1);
    }
    f->setColumnStretch(1, 1);
    f->setColumnStretch(3, 1);
    f->addWidget(label1[2], 3, 0);
    f->addWidget(lsDB, 3, 1, 1, 2);
    f->addWidget(cmdTerminaFiltro, 3, 3, Qt::AlignRight | Qt::AlignBottom);
    frFiltro->hide();
    v->addWidget(frFiltro);

    auto* corpo = new QVBoxLayout();
    v->addLayout(corpo, 1);
    // Other code refers to these columns by number: 0 and 4 get new headings with the options,
    // testoRigaVendita writes 0 to 8, and colonneEsportateVendite picks from them. Adding or
    // moving a column means changing all of these.
    LVVen = creaVistaReport(p, QStringLiteral("LVVen"),
                            {{"gruppo", 2000},
                             {"quantità", 1000, true},
                             {"fatturato", 1000, true},
                             {"costo", 1000, true},
                             {"margine", 900, true},
                             {"codice", 0},
                             {"giac.fin.", 900, true},
                             {"acquisti", 900, true},
                             {"altri mov.", 900, true}});
    ChartVen = grafico(p, QStringLiteral("ChartVen"));
    corpo->addWidget(LVVen, 3);
    corpo->addWidget(ChartVen, 2);

    auto* b = new QHBoxLayout();
    v->addLayout(b);
    Picture1 = creaControllo<QFrame>(p, QStringLiteral("Picture1"));
    auto* tg = new QHBoxLayout(Picture1);
    tg->setContentsMargins(0, 0, 0, 0);
    Label7 = creaEtichetta(Picture1, QStringLiteral("Label7"), QStringLiteral("grafico di:"));
    tg->addWidget(Label7);
    opzioni(Picture1, QStringLiteral("opTipoGrafico"), opTipoGrafico,
            {QStringLiteral("valore venduto"), QStringLiteral("costo venduto"), QStringLiteral("margine"),
             QStringLiteral("quantità")},
            tg);
    b->addWidget(Picture1);
    b->addStretch();
    v->addLayout(k);
    cmdStampaVendite = tasto(p, QStringLiteral("cmdStampaVendite"), QStringLiteral("stampa dati"));
    cmdEsportaVendite = tasto(p, QStringLiteral("cmdEsportaVendite"), QStringLiteral("esporta dati"));
    cmdStampaGraficoVendite = tasto(p, QStringLiteral("cmdStampaGraficoVendite"), QStringLiteral("stampa grafico"));
    k->addStretch();
    for (QWidget* w : std::initializer_list<QWidget*>{cmdStampaVendite, cmdEsportaVendite, cmdStampaGraficoVendite})
        k->addWidget(w);

    for (int i = 0; i < 7; ++i)
        connect(opGruppoVendite[i], &QRadioButton::clicked, this, [this, i] { opGruppoVendite_Click(i); });
    for (int i = 0; i < 4; ++i)
        connect(opOrdina[i], &QRadioButton::clicked, this, [this, i] { opOrdina_Click(i); });
    for (int i = 0; i < 3; ++i)
        connect(opQuanteVendite[i], &QRadioButton::clicked, this, [this, i] { opQuanteVendite_Click(i); });
    for (int i = 0; i < 2; ++i)
        connect(opRicMar[i], &QRadioButton::clicked, this, [this, i] { opRicMar_Click(i); });
    for (int i = 0; i < 4; ++i)
        connect(opTipoGrafico[i], &QRadioButton::clicked, this, [this, i] { opTipoGrafico_Click(i); });
    for (QDateEdit* d : {dpDaDataVendita, dpADataVendita})
        connect(d, &QDateEdit::dateChanged, this, [this] {
            if (!m_caricando) StatisticaVendita();
        });
    connect(cmdFiltra, &stMultiButton::Click, this, &frmStatistiche::cmdFiltra_Click);
    connect(cmdTerminaFiltro, &stMultiButton::Click, this, &frmStatistiche::cmdTerminaFiltro_Click);
    connect(cmdStampaVendite, &stMultiButton::Click, this, &frmStatistiche::cmdStampaVendite_Click);
    connect(cmdEsportaVendite, &stMultiButton::Click, this, &frmStatistiche::cmdEsportaVendite_Click);
    connect(cmdStampaGraficoVendite, &stMultiButton::Click, this, &frmStatistiche::cmdStampaGraficoVendite_Click);
    // itemChanged is raised by code too, for instance while Form_Load gives the new items their
    // ticks; m_caricando keeps those changes away from the handler.
    connect(lsDB, &QListWidget::itemChanged, this, [this](QListWidgetItem* item) {
        if (!m_caricando) lsDB_ItemCheck(lsDB->row(item));
    });
    // A name left empty or blank drops the customer: the text is cleared and the hidden key is
    // deselected, or the old key would go on filtering. Other text is looked up, which needs the
    // open connection.
    collegaAnagrafiche(*cbCliente, *cbCodCli, [this] {
        if (cbCliente->currentText().trimmed().isEmpty()) {
            cbCliente->setEditText(QString());
            cbCodCli->setCurrentIndex(-1);
        } else if (m_conn && m_conn->isOpen()) {
            CercaClienteCombo(*m_conn, *cbCliente, *cbCodCli);
        }
    });
    collegaAnagrafiche(*cbFornitore, *cbCodFor, [this] {
        if (cbFornitore->currentText().trimmed().isEmpty()) {
            cbFornitore->setEditText(QString());
            cbCodFor->setCurrentIndex(-1);
        } else if (m_conn && m_conn->isOpen()) {
            CercaFornitoreCombo(*m_conn, *cbFornitore, *cbCodFor);
        }
    });
}

void frmStatistiche::creaVenditeClienti() {
    QWidget* p = picVenditeCli;
    auto* v = new QVBoxLayout(p);
    v->setContentsMargins(4, 4, 4, 4);
    auto* h = new QHBoxLayout();
    v->addLayout(h);
    Label[0] = creaEtichetta(p, QStringLiteral("Label_0"), QStringLiteral("da data"));
    dpDaData_cli = creaControllo<DataSpuntabile>(p, QStringLiteral("dpDaData_cli"));
    Label[1] = creaEtichetta(p, QStringLiteral("Label_1"), QStringLiteral("a data"));
    dpAData_cli = creaControllo<DataSpuntabile>(p, QStringLiteral("dpAData_cli"));
    Label[2] = creaEtichetta(p, QStringLiteral("Label_2"), QStringLiteral("cliente"));
    cbCli = creaControllo<QComboBox>(p, QStringLiteral("cbCli"));
    cbCli->setEditable(true);
    cbCli->setMinimumContentsLength(16);
    cbCliCod = creaControllo<QComboBox>(p, QStringLiteral("cbCliCod"));
    cbCliCod->hide();
    for (QWidget* w : std::initializer_list<QWidget*>{Label[0], dpDaData_cli, Label[1], dpAData_cli, Label[2]})
        h->addWidget(w);
    h->addWidget(cbCli, 1);
    auto* a = new QHBoxLayout();
    v->addLayout(a);
    Label[7] = creaEtichetta(p, QStringLiteral("Label_7"), QStringLiteral("articolo"));
    ckArticolo = creaControllo<QCheckBox>(p, QStringLiteral("ckArticolo"));
    txArticolo = creaControllo<QLineEdit>(p, QStringLiteral("txArticolo"));
    txArticolo->setEnabled(false);
    txArticolo->setMaximumWidth(160);
    lbDesArt = creaEtichetta(p, QStringLiteral("lbDesArt"), QString());
    lbDesArt->setFrameShape(QFrame::Box);
    lbDesArt->setAutoFillBackground(true);
    {
        QPalette pal = lbDesArt->palette();
        pal.setColor(QPalette::Window, Qt::white);
        lbDesArt->setPalette(pal);
    }
    for (QWidget* w : std::initializer_list<QWidget*>{Label[7], ckArticolo, txArticolo}) a->addWidget(w);
    a->addWidget(lbDesArt, 1);
    auto* c = new QHBoxLayout();
    v->addLayout(c);
    ckScalare = creaControllo<QCheckBox>(p, QStringLiteral("ckScalare"));
    ckScalare->setText(QStringLiteral("ricariche carte a scalare"));
    ckGift = creaControllo<QCheckBox>(p, QStringLiteral("ckGift"));
    ckGift->setText(QStringLiteral("ricariche gift card"));
    ckDettaglioArticoli = creaControllo<QCheckBox>(p, QStringLiteral("ckDettaglioArticoli"));
    ckDettaglioArticoli->setText(QStringLiteral("dettaglio articoli"));
    cmdAggiornaLista = tasto(p, QStringLiteral("cmdAggiornaLista"), QStringLiteral("aggiorna lista"));
    for (QWidget* w : std::initializer_list<QWidget*>{ckScalare, ckGift, ckDettaglioArticoli}) c->addWidget(w);
    c->addStretch();
    c->addWidget(cmdAggiornaLista);
    iGridVenCli = creaControllo<GrigliaReport>(p, QStringLiteral("iGridVenCli"));
    v->addWidget(iGridVenCli, 1);
    auto* b = new QHBoxLayout();
    v->addLayout(b);
    cmdStampa = tasto(p, QStringLiteral("cmdStampa"), QStringLiteral("stampa lista"));
    cmdEsporta = tasto(p, QStringLiteral("cmdEsporta"), QStringLiteral("esporta"));
    b->addStretch();
    b->addWidget(cmdStampa);
    b->addWidget(cmdEsporta);

    collegaAnagrafiche(*cbCli, *cbCliCod, [this] {
        if (cbCli->currentText().trimmed().isEmpty()) {
            cbCli->setEditText(QString());
            cbCliCod->setCurrentIndex(-1);
        } else if (m_conn && m_conn->isOpen()) {
            CercaClienteCombo(*m_conn, *cbCli, *cbCliCod);
        }
    });
    // textEdited is raised by typing and pasting but not by setText, so putting the trimmed text
    // back does not call this again.
    connect(txArticolo, &QLineEdit::textEdited, this, [this](const QString& t) {
        if (t != t.trimmed()) txArticolo->setText(t.trimmed());
    });
    onFieldExit(txArticolo, [this] { txArticolo_LostFocus(); });
    // QLineEdit has no signal for a double click, so eventFilter watches for it.
    txArticolo->installEventFilter(this);
    connect(ckArticolo, &QCheckBox::clicked, this, &frmStatistiche::ckArticolo_Click);
    connect(ckGift, &QCheckBox::clicked, this, &frmStatistiche::ckGift_Click);
    connect(ckScalare, &QCheckBox::clicked, this, &frmStatistiche::ckScalare_Click);
    connect(cmdAggiornaLista, &stMultiButton::Click, this, &frmStatistiche::cmdAggiornaLista_Click);
    connect(cmdStampa, &stMultiButton::Click, this, &frmStatistiche::cmdStampa_Click);
    connect(cmdEsporta, &stMultiButton::Click, this, &frmStatistiche::cmdEsporta_Click);
}

void frmStatistiche::creaCardConnesse() {
    QWidget* p = picCardConn;
    auto* v = new QVBoxLayout(p);
    v->setContentsMargins(4, 4, 4, 4);
    auto* h = new QHBoxLayout();
    v->addLayout(h);
    Label[5] = creaEtichetta(p, QStringLiteral("Label_5"), QStringLiteral("da data"));
    dpDaDataCC = creaControllo<DataSpuntabile>(p, QStringLiteral("dpDaDataCC"));
    Label[4] = creaEtichetta(p, QStringLiteral("Label_4"), QStringLiteral("a data"));
    dpADataCC = creaControllo<DataSpuntabile>(p, QStringLiteral("dpADataCC"));
    Label[3] = creaEtichetta(p, QStringLiteral("Label_3"), QStringLiteral("cliente"));
    cbCliCC = creaControllo<QComboBox>(p, QStringLiteral("cbCliCC"));
    cbCliCC->setMinimumContentsLength(16);
    cbCliCodCC = creaControllo<QComboBox>(p, QStringLiteral("cbCliCodCC"));
    cbCliCodCC->hide();
    for (QWidget* w : std::initializer_list<QWidget*>{Label[5], dpDaDataCC, Label[4], dpADataCC, Label[3]})
        h->addWidget(w);
    h->addWidget(cbCliCC, 1);
    auto* k = new QHBoxLayout();
    v->addLayout(k);
    cmdAggiornaListaCC = tasto(p, QStringLiteral("cmdAggiornaListaCC"), QStringLiteral("aggiorna lista"));
    cmdStampaCC = tasto(p, QStringLiteral("cmdStampaCC"), QStringLiteral("stampa lista"));
    k->addStretch();
    k->addWidget(cmdAggiornaListaCC);
    k->addWidget(cmdStampaCC);
    iGridCardConn = creaControllo<GrigliaReport>(p, QStringLiteral("iGridCardConn"));
    v->addWidget(iGridCardConn, 1);
    auto* t = new QHBoxLayout();
    v->addLayout(t);
    Label[6] = creaEtichetta(p, QStringLiteral("Label_6"), QStringLiteral("totale venduto"));
    lbTot = creaEtichetta(p, QStringLiteral("lbTot"), QString());
    lbTot->setFrameShape(QFrame::Box);
    lbTot->setAutoFillBackground(true);
    lbTot->setMinimumWidth(120);
    lbTot->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    {
        QPalette pal = lbTot->palette();
        pal.setColor(QPalette::Window, Qt::white);
        lbTot->setPalette(pal);
    }
    t->addStretch();
    t->addWidget(Label[6]);
    t->addWidget(lbTot);

    // The position chosen among the names is repeated in the hidden combo, so entry i there must
    // be the key of name i. cmdAggiornaListaCC_Click reads the key from it.
    connect(cbCliCC, &QComboBox::activated, this, [this](int i) { cbCliCodCC->setCurrentIndex(i); });
    connect(cmdAggiornaListaCC, &stMultiButton::Click, this, &frmStatistiche::cmdAggiornaListaCC_Click);
    connect(cmdStampaCC, &stMultiButton::Click, this, &frmStatistiche::cmdStampaCC_Click);
}

// Defines the columns of both grids. The two DESCSPEC columns exist even when their configured
// name is empty, and are then only hidden, so the load handlers can write them in either case. In
// the customer grid the store, customer code and name start hidden, and cmdAggiornaLista_Click
// shows those that a request needs.
void frmStatistiche::colonneGriglie() {
    const QString spec1 = gNomeSpec1.isEmpty() ? QString() : Traduci(gNomeSpec1);
    const QString spec2 = gNomeSpec2.isEmpty() ? QString() : Traduci(gNomeSpec2);
    colonne(iGridVenCli, {{"DATDOC", Traduci(QStringLiteral("data vend."))},
                          {"CF_CODPV", QStringLiteral("PdV cliente"), false},
                          {"TV_CLIENTE", QStringLiteral("cod.cliente"), false},
                          {"RAGSOC", QStringLiteral("cliente"), false},
                          {"CF_EMAIL", QStringLiteral("email"), false},
                          {"CF_CELLULARE", QStringLiteral("telefono"), false},
                          {"RV_CODART", Traduci(QStringLiteral("codice"))},
                          {"RV_DESCRIZIONE", Traduci(QStringLiteral("descrizione"))},
                          {"DESCSPEC1", spec1, !gNomeSpec1.isEmpty()},
                          {"DESCSPEC2", spec2, !gNomeSpec2.isEmpty()},
                          {"QUANTITA", Traduci(QStringLiteral("quantità")), true, true, QStringLiteral("#")},
                          {"TOTSCO", Traduci(QStringLiteral("importo")), true, true, gFormatoValuta}});
    colonne(iGridCardConn,
            {{"TV_RAGSOC", Traduci(QStringLiteral("cliente"))},
             {"TV_DATDOC", Traduci(QStringLiteral("data vend."))},
             {"TV_TIPODOC", Traduci(QStringLiteral("t.doc."))},
             {"TV_NUMDOC", Traduci(QStringLiteral("n.doc."))},
             {"RV_CODART", Traduci(QStringLiteral("codice"))},
             {"DESCSPEC1", spec1, !gNomeSpec1.isEmpty()},
             {"DESCSPEC2", spec2, !gNomeSpec2.isEmpty()},
             {"RV_DESCRIZIONE", Traduci(QStringLiteral("descrizione"))},
             {"RV_QUANTITA", Traduci(QStringLiteral("quantità")), true, true, QStringLiteral("#")},
             {"RV_TOTSCO", Traduci(QStringLiteral("importo")), true, true, gFormatoValuta}});
}

void frmStatistiche::Form_Load() {
    m_caricando = true;
    SalvaColonneListView(kFinestra, *LVInc);
    SalvaColonneListView(kFinestra, *LVVen);

    m_conn = std::make_unique<db::Connection>();
    // A failed opening does not stop the loading: the steps that need data are skipped and the
    // window is disabled at the end.
    const bool aperta = db::ApriConnessione(*m_conn, gConnectionString, false);

    // Captions.
    TabStrip1->setTabText(0, Traduci(QStringLiteral("incassi")));
    TabStrip1->setTabText(1, Traduci(QStringLiteral("vendite")));
    TabStrip1->setTabText(2, Traduci(QStringLiteral("vendite clienti")));
    for (QWidget* pannello : {picIncassi, picVendite, picVenditeCli}) {
        // findChildren goes down through all levels, so the labels inside the filter frame and the
        // option boxes are translated too.
        for (QLabel* l : pannello->findChildren<QLabel*>()) {
            // lbCat1 and lbCat2 are passed over because they get the translated category names
            // further down; lbDesArt is there for an article's description, not for a caption.
            if (l == lbDesArt || l == Label[7] || l == lbCat1 || l == lbCat2 || l->text().isEmpty()) continue;
            l->setText(Traduci(l->text()));
        }
        for (QRadioButton* o : pannello->findChildren<QRadioButton*>()) o->setText(Traduci(o->text()));
        for (stMultiButton* b : pannello->findChildren<stMultiButton*>()) {
            if (b == cmdEsporta) continue;
            b->setCaption(Traduci(b->Caption()));
        }
    }
    ckAnnoPrecedente->setText(Traduci(ckAnnoPrecedente->text()));
    cmdFiltra->setCaption(Traduci(QStringLiteral("impostazione filtri")));
    cmdTerminaFiltro->setCaption(Traduci(QStringLiteral("termina impostazioni filtri")));
    // tasto measured these buttons with their first captions. They are measured again with the
    // new, translated ones, and the width can only grow.
    for (stMultiButton* b : {cmdFiltra, cmdTerminaFiltro})
        b->setMinimumWidth(std::max(b->minimumWidth(), QFontMetrics(b->font()).horizontalAdvance(b->Caption()) + 16));
    for (int i = 0; i < LVInc->columnCount(); ++i)
        LVInc->headerItem()->setText(i, Traduci(LVInc->headerItem()->text(i)));
    for (int i = 0; i < modelloVendite()->columnCount(); ++i)
        if (i != 5) modelloVendite()->setIntestazione(i, Traduci(modelloVendite()->intestazione(i)));

    // Dates, pair by pair; setting them computes nothing.
    const QDate oggi = Clock::today();
    const QDate inizio(oggi.year(), 1, 1);
    dpDaDataInc->setDate(inizio);
    dpADataInc->setDate(oggi);
    dpDaDataVendita->setDate(inizio);
    dpADataVendita->setDate(oggi);
    dpDaData_cli->impostaData(inizio);
    dpAData_cli->impostaData(oggi);
    dpDaDataCC->impostaData(inizio);
    dpADataCC->impostaData(oggi);

    lbCat1->setText(Traduci(gNomeCatMer1));
    lbCat2->setText(Traduci(gNomeCatMer2));

    if (aperta) {
        // The customers and suppliers are on no tab as the window opens:
        // each list reads them when the operator first opens it.
        AnagraficheAlBisogno(*m_conn, *cbCliente, *cbCodCli, QStringLiteral("C"));
        AnagraficheAlBisogno(*m_conn, *cbCliCC, *cbCliCodCC, QStringLiteral("S"));
        AnagraficheAlBisogno(*m_conn, *cbFornitore, *cbCodFor, QStringLiteral("F"));
        const VoceAnagrafica tutti{Traduci(QStringLiteral("- tutti i clienti -")), QString()};
        AnagraficheAlBisogno(*m_conn, *cbCli, *cbCliCod, QStringLiteral("C"), &tutti);
        RiempiCombo(*m_conn, *cbCat1, QStringLiteral("CATMER1"), QStringLiteral("CM1_"));
        // The blank entry takes position 0 and means no filter: richiestaVendite uses a combo only
        // when its index is above 0. cbCat2, cbOperatore and cbReparto get the same entry, and
        // removing it would make their first real value impossible to filter by.
        cbCat1->insertItem(0, QString(6, QLatin1Char(' ')));
        cbCat1->setCurrentIndex(0);
        RiempiCombo(*m_conn, *cbCat2, QStringLiteral("CATMER2"), QStringLiteral("CM2_"));
        cbCat2->insertItem(0, QString(6, QLatin1Char(' ')));
        cbCat2->setCurrentIndex(0);
        {
            db::Recordset rs;
            if (db::ApriRecordset(rs, QStringLiteral("SELECT * FROM OPERATORI ORDER BY OP_USERNAME"), *m_conn,
                                  db::cursortype::ForwardOnly, db::locktype::Optimistic, false)) {
                for (; !rs.eof(); rs.moveNext())
                    cbOperatore->addItem(voceOperatore(NzStr(rs.value(QStringLiteral("OP_USERNAME")), QString()),
                                                       NzStr(rs.value(QStringLiteral("OP_DESCRIZIONE")), QString())));
                // Inserted after the loop so that it comes before the sorted names. The combo is
                // then left at -1, which richiestaVendite treats like the blank entry.
                cbOperatore->insertItem(0, QString(10, QLatin1Char(' ')));
                rs.close();
            }
            cbOperatore->setCurrentIndex(-1);
        }
        {
            db::Recordset rs;
            if (db::ApriRecordset(rs, QStringLiteral("SELECT * FROM RDC_REPARTI ORDER BY RP_DESCRIZIONE"), *m_conn,
                                  db::cursortype::ForwardOnly, db::locktype::Optimistic, false)) {
                // Each entry is the description, 100 blanks and the department number. The blanks
                // push the number out of sight in the combo, while it stays in the text for
                // richiestaVendite to read back through CodiceCombo.
                for (; !rs.eof(); rs.moveNext())
                    cbReparto->addItem(NzStr(rs.value(QStringLiteral("RP_DESCRIZIONE")), QString()) +
                                       QString(100, QLatin1Char(' ')) +
                                       QString::number(Nz(rs.value(QStringLiteral("RP_ID"))).toInt()));
                cbReparto->insertItem(0, QString(10, QLatin1Char(' ')));
                rs.close();
            }
            cbReparto->setCurrentIndex(-1);
        }
        // History databases exist only beside the embedded engine's file.
        if (db::ImpostaTipoDB(*m_conn) == 5) {
            // The database in use must stay the first item: StatisticaVendita takes item 0 for it
            // and opens a history database only for items from 1 on, by their text.
            auto* corrente = new QListWidgetItem(QStringLiteral("Banconova"), lsDB);
            corrente->setFlags(corrente->flags() | Qt::ItemIsUserCheckable);
            corrente->setCheckState(Qt::Checked);
            // Makes sure the folder exists before it is listed; mkpath also succeeds when it is
            // already there.
            QDir(cartellaProgramma()).mkpath(QStringLiteral("STORICI"));
            for (const QString& nome : elencoStorici(cartellaProgramma())) {
                auto* item = new QListWidgetItem(nome, lsDB);
                item->setFlags(item->flags() | Qt::ItemIsUserCheckable);
                item->setCheckState(Qt::Unchecked);
            }
        } else {
            // The list stays empty as well as hidden, so StatisticaVendita, which looks for a
            // history database only above one item, works on the main connection.
            label1[2]->hide();
            lsDB->hide();
        }
    } else {
        label1[2]->hide();
        lsDB->hide();
    }
    colonneGriglie();
    const int quarta = TabStrip1->addTab(Traduci(QStringLiteral("card connesse")));
    TabStrip1->setTabData(quarta, QStringLiteral("cardconn"));
    ImpostaStileForm(*this);
    // The window is not visible while it is being constructed, so these four calls only paint the
    // buttons and set the heading of the first column; none of them runs a query or draws a chart.
    opGruppoVendite_Click(0);
    opQuanteVendite_Click(0);
    opTipoGrafico_Click(0);
    opRicMar_Click(0);
    ricolora(opOrdina, 0);
    ricolora(opPeriodoIncassi, 0);
    SetTabHeaderColor(gColWindow);
    // Four entries counted from 1, as many as the tabs; entry 0 is not touched.
    for (size_t i = 1; i <= 4; ++i)
        gColoriTab[i] = gColWindow;
    SetTabBackColor(gColTextOnWindow);
    SubclassTabStrip(*TabStrip1);
    m_caricando = false;
    if (!aperta) {
        // The window opens but cannot be used.
        for (QWidget* w : findChildren<QWidget*>()) w->setEnabled(false);
        // TabStrip1_Click is not run, so the panels stay hidden as they were created.
        return;
    }
    TabStrip1->setCurrentIndex(0);
    // Shows the takings and computes them at once, even before the window is on screen, because
    // opPeriodoIncassi_Click does not test for visibility. It needs the dates and the connection
    // set up above.
    TabStrip1_Click();
}

// The window has no layout of its own: the tab bar goes across the top at its preferred height,
// and all four panels get the rest, the hidden ones too, so changing tab needs no new placement.
void frmStatistiche::resizeEvent(QResizeEvent* event) {
    QWidget::resizeEvent(event);
    const int alto = TabStrip1->sizeHint().height();
    TabStrip1->setGeometry(0, 0, width(), alto);
    for (QFrame* p : {picIncassi, picVendite, picVenditeCli, picCardConn})
        p->setGeometry(0, alto, width(), height() - alto);
    // The first resize event carries no valid old size and is left out; after that only a real
    // change of size counts.
    if (event->oldSize().isValid() && event->oldSize() != event->size()) RidimensionamentoFinito();
}

// Puts the grids back to 8 points and reads the column settings of the two lists again.
// resizeEvent calls it at each change of size, so it should stay light.
void frmStatistiche::RidimensionamentoFinito() {
    for (GrigliaReport* g : {iGridVenCli, iGridCardConn}) {
        QFont f = g->font();
        f.setPointSize(8);
        g->setFont(f);
    }
    CaricaColonneListView(kFinestra, *LVInc);
    CaricaColonneListView(kFinestra, *LVVen);
}

// Returning true ends the event here, so the field does not also select a word on the double
// click. Everything else goes on to the base class.
bool frmStatistiche::eventFilter(QObject* watched, QEvent* event) {
    if (watched == txArticolo && event->type() == QEvent::MouseButtonDblClick) {
        txArticolo_DblClick();
        return true;
    }
    return QWidget::eventFilter(watched, event);
}

// Opens a tab from code by its key: "incassi", "vendite", "venditecli" or "cardconn". Changing the
// index alone would leave the old panel in view, hence the explicit call. An unknown key changes
// nothing.
void frmStatistiche::selezionaScheda(const QString& chiave) {
    for (int i = 0; i < TabStrip1->count(); ++i) {
        if (TabStrip1->tabData(i).toString() != chiave) continue;
        TabStrip1->setCurrentIndex(i);
        TabStrip1_Click();
        return;
    }
}

// Works on the current tab, so the index must be set before the call. Each visit to takings or
// sales computes them anew; the customer and card tabs are only shown, and keep the rows of their
// last load.
void frmStatistiche::TabStrip1_Click() {
    Suona(cartellaProgramma() + QStringLiteral("/key.wav"), true);
    const QString chiave = TabStrip1->tabData(TabStrip1->currentIndex()).toString();
    auto mostra = [this](QFrame* visibile) {
        for (QFrame* p : {picIncassi, picVendite, picVenditeCli, picCardConn})
            if (p != visibile) p->hide();
        visibile->show();
        visibile->raise();
    };
    if (chiave == QLatin1String("incassi")) {
        mostra(picIncassi);
        // The 0 does not choose a period: it names the button to paint, while CaricaIncassiPeriodo
        // looks for the option that is checked.
        opPeriodoIncassi_Click(0);
    } else if (chiave == QLatin1String("vendite")) {
        mostra(picVendite);
        colora(opQuanteVendite[0], true);
        opGruppoVendite_Click(0);
        colora(opOrdina[0], true);
    } else if (chiave == QLatin1String("venditecli")) {
        mostra(picVenditeCli);
    } else if (chiave == QLatin1String("cardconn")) {
        mostra(picCardConn);
    }
}

// The new tick is used by the next sales computation; changing it does not start one.
void frmStatistiche::lsDB_ItemCheck(int indice) {
    QList<bool> spunte;
    for (int i = 0; i < lsDB->count(); ++i) spunte << (lsDB->item(i)->checkState() == Qt::Checked);
    const QList<bool> dopo = unaSolaSpunta(spunte, indice);
    // setCheckState raises itemChanged, which would call this method again for each corrected
    // tick.
    const QSignalBlocker blocco(lsDB);
    for (int i = 0; i < lsDB->count(); ++i) lsDB->item(i)->setCheckState(dopo[i] ? Qt::Checked : Qt::Unchecked);
}

// ---- takings

void frmStatistiche::opPeriodoIncassi_Click(int Index) {
    ricolora(opPeriodoIncassi, Index);
    // The first column is headed with the grouping chosen, whose text is already translated.
    if (opPeriodoIncassi[Index]->isChecked()) LVInc->headerItem()->setText(0, opPeriodoIncassi[Index]->text());
    CaricaIncassiPeriodo();
}

// Reads the takings for the checked period into the list, then draws the chart from the list.
// Without an open connection it does nothing.
void frmStatistiche::CaricaIncassiPeriodo() {
    if (!m_conn || !m_conn->isOpen()) return;
    int scelto = 0;
    for (int i = 0; i < 5; ++i)
        if (opPeriodoIncassi[i]->isChecked()) {
            scelto = i;
            break;
        }
    QList<RigaIncasso> righe;
    // The namespace is needed: the free function has the same name as this method, which would
    // hide it. When it returns false the list keeps its rows.
    if (statistiche::CaricaIncassiPeriodo(*m_conn, dpDaDataInc->date(), dpADataInc->date(),
                                          static_cast<Periodo>(scelto), righe)) {
        QList<QStringList> lista;
        for (const RigaIncasso& r : righe) lista << QStringList{r.periodo, Format(r.importo, gFormatoValuta)};
        riempiListaReport(LVInc, lista);
    }
    // The points are read back from the texts in the list, so the chart agrees with what is shown
    // even after a failed read. The amounts were written with gFormatoValuta, so they are rounded
    // to its decimals.
    QList<PuntoGrafico> punti;
    for (int i = 0; i < LVInc->topLevelItemCount(); ++i) {
        const QTreeWidgetItem* item = LVInc->topLevelItem(i);
        punti << PuntoGrafico{item->text(0), LeggiNumero(item->text(1))};
    }
    disegnaPunti(ChartInc, punti);
}

void frmStatistiche::cmdStampaIncassi_Click() {
    frmPrintLV::ShowPrint(*LVInc, QStringLiteral("Stampa dati incassi"));
}

void frmStatistiche::cmdEsportaIncassi_Click() {
    esportaLista(*LVInc, this);
    RinfrescaForm(*this);
}

void frmStatistiche::stampaGraficoDi(QChartView& grafico, const QString& luogo) {
    // The chart is drawn at the window's size, as large as the page allows.
    const QRect prima = grafico.geometry();
    grafico.resize(size());
    // Lets the chart lay itself out at the new size; drawn immediately, it could still have the
    // old one.
    QApplication::processEvents();
    // One drawing routine for both ways out: the preview when no printer is available, else the
    // printer itself.
    auto disegna = [&grafico](QPrinter& p) { stampaGrafico(grafico, p); };
    try {
        if (!stampanteDisponibile()) {
            AnteprimaStampa(currentPrinter(), Traduci(QStringLiteral("grafico")), disegna);
        } else {
            QPrinter& p = currentPrinter();
            // currentPrinter() returns a reference to a printer that is used elsewhere too, and
            // stampaGrafico turns it to landscape; the orientation is remembered here and put back
            // after drawing.
            const QPageLayout::Orientation orientamento = p.pageLayout().orientation();
            disegna(p);
            p.setPageOrientation(orientamento);
        }
    } catch (const RuntimeError& e) {
        // The chart gets its place back before the message appears, so it does not lie over the
        // window while the message is open.
        grafico.setGeometry(prima);
        MostraErrore(e, luogo);
        return;
    }
    grafico.setGeometry(prima);
}

void frmStatistiche::cmdStampaGraficoIncassi_Click() {
    stampaGraficoDi(*ChartInc, QStringLiteral(" in Banconova.frmStatistiche.cmdStampaGraficoIncassi_Click"));
}

// ---- sales by group

RichiestaVendite frmStatistiche::richiestaVendite() const {
    RichiestaVendite r;
    r.dal = dpDaDataVendita->date();
    r.al = dpADataVendita->date();
    // Finds the checked button in an array of any length, and falls back to 0, the first option.
    auto scelto = [](const auto& gruppo) {
        for (size_t i = 0; i < gruppo.size(); ++i)
            if (gruppo[i]->isChecked()) return static_cast<int>(i);
        return 0;
    };
    // The button positions are cast straight to the enums, so the texts in creaVendite and the
    // values of Gruppo and Ordine must keep the same order.
    r.gruppo = static_cast<Gruppo>(scelto(opGruppoVendite));
    r.ordine = static_cast<Ordine>(scelto(opOrdina));
    // From button to number of groups: "tutto" gives 0, which means no limit, "primi 10" gives 10
    // and "primi 50" gives 50.
    r.limite = std::array<int, 3>{0, 10, 50}[static_cast<size_t>(scelto(opQuanteVendite))];
    r.escludiSNF = ignoraSNF();
    // Index -1 is no selection and 0 the blank entry; both leave the filter empty.
    if (cbCat1->currentIndex() > 0) r.categoria1 = CodiceCombo(*cbCat1, false).toString();
    if (cbCat2->currentIndex() > 0) r.categoria2 = CodiceCombo(*cbCat2, false).toString();
    // The whole department number, not its last digit.
    if (cbReparto->currentIndex() > 0) r.reparto = CodiceCombo(*cbReparto, false).toString().toInt();
    // Undoes voceOperatore: the first ten characters without their filling blanks, so "MARIO" and
    // five blanks gives "MARIO".
    if (cbOperatore->currentIndex() > 0) r.operatore = cbOperatore->currentText().left(10).trimmed();
    r.chiaveCliente = chiaveScelta(*cbCodCli);
    r.chiaveFornitore = chiaveScelta(*cbCodFor);
    return r;
}

// Runs one computation of the sales list: picks the database, reads the groups for the current
// options, hands them to the list and redraws the chart.
void frmStatistiche::StatisticaVendita() {
    if (!m_conn || !m_conn->isOpen()) return;
    ++m_calcoliVendite;
    db::Connection* conn = m_conn.get();
    // A history database serves this computation only.
    std::unique_ptr<db::Connection> storico;
    // With item 0 ticked the current database is used. Otherwise the first ticked item is opened,
    // and lsDB_ItemCheck sees to it that there is just one.
    if (lsDB->count() > 1 && lsDB->item(0)->checkState() != Qt::Checked) {
        for (int i = 1; i < lsDB->count(); ++i) {
            if (lsDB->item(i)->checkState() != Qt::Checked) continue;
            storico = std::make_unique<db::Connection>();
            // If the history database does not open, the method ends here, with list and chart
            // left as they were, rather than show figures from the wrong database.
            if (!apriStorico(*storico, cartellaProgramma(), lsDB->item(i)->text())) return;
            conn = storico.get();
            break;
        }
    }
    {
        // Lives until the end of this inner block, so it covers the read, the list and the chart,
        // and is gone before the history connection is closed. The read reports its progress to it
        // and can be stopped through it.
        LavoroLungo lavoro;
        const bool ricarico = opRicMar[1]->isChecked();
        modelloVendite()->setIntestazione(4, ricarico ? QStringLiteral("ricarico") : QStringLiteral("margine"));
        QList<RigaVendita> righe;
        // A read stopped or failed leaves the list as it was.
        if (CaricaVenditeGruppo(*conn, richiestaVendite(), righe, lavoro.avanzamento())) {
            // The rows, the margin or markup choice and the totals belong together: the list makes
            // its texts from these members whenever it needs them, so all three are replaced
            // before mostraVendite is called.
            m_vendite = std::move(righe);
            m_ricarico = ricarico;
            // Computed from m_vendite because `righe` has just been moved from.
            m_totaleVendite = totaleListaVendite(m_vendite, ricarico, gFormatoValuta);
            mostraVendite();
        }
        // Also done after a read that failed or was stopped; the chart then shows the rows still
        // in the list.
        AggiornaGraficoVenduto();
    }
    if (storico) storico->close();
}

ModelloTesti* frmStatistiche::modelloVendite() const {
    return modelloTesti(LVVen);
}

// Gives the list a row count and a function that writes a cell when it is asked for, so thousands
// of groups need not all be formatted. With 120 groups and a totals row there are 121 rows, and
// row 120 is the totals. The function reads m_vendite directly with the count fixed here, so this
// must be called again after every change of the rows.
void frmStatistiche::mostraVendite() {
    const int gruppi = static_cast<int>(m_vendite.size());
    modelloVendite()->imposta(gruppi + (m_totaleVendite.isEmpty() ? 0 : 1), [this, gruppi](int riga, int colonna) {
        return riga < gruppi ? testoRigaVendita(m_vendite[riga], colonna, m_ricarico, gFormatoValuta)
                             : m_totaleVendite.value(colonna);
    });
}

void frmStatistiche::AggiornaGraficoVenduto() {
    const ModelloTesti* m = modelloVendite();
    // With an empty list the previous chart stays.
    if (m->rowCount() == 0) return;
    // The chart's rows only: the first of the list, the totals row left out.
    QList<QStringList> lista;
    // Reads at most 501 rows, however long the list is. puntiGraficoVendite then leaves out the
    // totals row and stops at 500 points, so with exactly 500 groups and a totals row all 500 are
    // drawn.
    for (int i = 0; i < std::min(m->rowCount(), kPuntiGrafico + 1); ++i) {
        QStringList r;
        for (int c = 0; c < m->columnCount(); ++c) r << m->testo(i, c);
        lista << r;
    }
    int tipo = 0;
    for (int i = 0; i < 4; ++i)
        if (opTipoGrafico[i]->isChecked()) tipo = i;
    disegnaPunti(ChartVen, puntiGraficoVendite(lista, static_cast<TipoGrafico>(tipo)));
}

void frmStatistiche::opGruppoVendite_Click(int Index) {
    ricolora(opGruppoVendite, Index);
    if (opGruppoVendite[Index]->isChecked()) modelloVendite()->setIntestazione(0, opGruppoVendite[Index]->text());
    // False while the window is being built, when Form_Load calls this only for the colours and
    // the heading.
    if (isVisible()) StatisticaVendita();
}

void frmStatistiche::opOrdina_Click(int Index) {
    ricolora(opOrdina, Index);
    if (isVisible()) StatisticaVendita();
}

void frmStatistiche::opQuanteVendite_Click(int Index) {
    ricolora(opQuanteVendite, Index);
    if (isVisible()) StatisticaVendita();
}

void frmStatistiche::opRicMar_Click(int Index) {
    ricolora(opRicMar, Index);
    if (isVisible()) StatisticaVendita();
}

void frmStatistiche::opTipoGrafico_Click(int Index) {
    ricolora(opTipoGrafico, Index);
    // The chart type changes only which column is drawn, so the rows already in the list are
    // enough and no query is run.
    if (isVisible()) AggiornaGraficoVenduto();
}

void frmStatistiche::cmdFiltra_Click() {
    // Nothing is computed on opening. richiestaVendite reads the filter controls directly, so
    // their values count from the next computation on, which closing the frame starts.
    frFiltro->show();
}

void frmStatistiche::cmdTerminaFiltro_Click() {
    frFiltro->hide();
    RinfrescaForm(*this);
    StatisticaVendita();
}

void frmStatistiche::cmdStampaVendite_Click() {
    // LVVen is a view over a model and not a QTreeWidget like LVInc, so it is printed through this
    // adapter, which must live until ShowPrint returns.
    TreeViewList lista(*LVVen);
    frmPrintLV::ShowPrint(lista, QStringLiteral("Stampa dati vendita"));
}

void frmStatistiche::cmdEsportaVendite_Click() {
    // The export gets a copy: the list on screen keeps every column.
    const QList<int> colonne = colonneEsportateVendite(richiestaVendite().gruppo);
    const ModelloTesti* m = modelloVendite();
    QTreeWidget copia;
    copia.setObjectName(LVVen->objectName());
    copia.setColumnCount(static_cast<int>(colonne.size()));
    // i is the position in the copy and colonne[i] the one in the list. They differ once a column
    // is left out: grouped by category, column 4 of the copy is column 5 of the list.
    for (int i = 0; i < colonne.size(); ++i) {
        copia.headerItem()->setText(i, m->intestazione(colonne[i]));
        copia.header()->resizeSection(i, LVVen->header()->sectionSize(colonne[i]));
        copia.setColumnHidden(i, LVVen->isColumnHidden(colonne[i]));
    }
    QList<QTreeWidgetItem*> voci;
    for (int r = 0; r < m->rowCount(); ++r) {
        QStringList testi;
        for (int c : colonne) testi << m->testo(r, c);
        // The items are created without a parent; addTopLevelItems passes them to the copy, which
        // deletes them when the method ends.
        voci << new QTreeWidgetItem(testi);
    }
    copia.addTopLevelItems(voci);
    esportaLista(copia, this);
    RinfrescaForm(*this);
}

void frmStatistiche::cmdStampaGraficoVendite_Click() {
    stampaGraficoDi(*ChartVen, QStringLiteral(" in Banconova.frmStatistiche.cmdStampaGraficoVendite_Click"));
}

// ---- customer sales

void frmStatistiche::ckArticolo_Click() {
    if (ckArticolo->isChecked()) {
        txArticolo->setEnabled(true);
        // An article and the two kinds of recharge exclude one another. setChecked does not raise
        // clicked, so clearing these ticks does not call their handlers in turn.
        ckScalare->setChecked(false);
        ckGift->setChecked(false);
    } else {
        txArticolo->clear();
        // With the field just emptied, this clears the description and searches for nothing.
        txArticolo_LostFocus();
        txArticolo->setEnabled(false);
    }
}

void frmStatistiche::ckGift_Click() {
    soloRicariche(ckGift, ckScalare);
}

void frmStatistiche::ckScalare_Click() {
    soloRicariche(ckScalare, ckGift);
}

// Called after a click on one of the two recharge boxes: when it was ticked, the article filter
// and the other recharge box go off. Unticking a box changes nothing else, so all of them may be
// off.
void frmStatistiche::soloRicariche(QCheckBox* spuntata, QCheckBox* altra) {
    if (!spuntata->isChecked()) return;
    if (ckArticolo->isChecked()) {
        ckArticolo->setChecked(false);
        // setChecked does not raise clicked, so the handler is called by hand to empty and disable
        // the article field.
        ckArticolo_Click();
    }
    altra->setChecked(false);
}

// Looks up the typed code when the field is left, and also after a choice by double click. If the
// article is found, the text is replaced by the code in its record and the description is shown;
// an empty field only clears the description.
void frmStatistiche::txArticolo_LostFocus() {
    const QString testo = txArticolo->text();
    if (testo.isEmpty()) {
        lbDesArt->clear();
        return;
    }
    try {
        db::Recordset rs;
        QString codice = testo, spec1, spec2;
        double quantita = 0;
        bool silenzioso = false;
        if (CercaArticolo(*m_conn, rs, codice, spec1, spec2, quantita, false, silenzioso)) {
            txArticolo->setText(NzStr(rs.value(QStringLiteral("AR_CODICE")), QString()));
            lbDesArt->setText(NzStr(rs.value(QStringLiteral("AR_DESCRIZIONE")), QString()));
        } else {
            lbDesArt->clear();
            // An unknown code brings the operator back to the field, to correct or empty it.
            txArticolo->setFocus();
        }
        if (rs.isOpen()) rs.close();
    } catch (const RuntimeError& e) {
        MostraErrore(e, QStringLiteral("Procedura txArticolo_LostFocus di Form frmStatistiche"));
    }
}

void frmStatistiche::txArticolo_DblClick() {
    if (!serviziStatistiche().cercaArticolo) return;
    try {
        const QString scelto = serviziStatistiche().cercaArticolo(this);
        // An empty result means that nothing was chosen, and the field keeps its text. After
        // setText the lookup is called by hand, since text set from code does not make the
        // operator leave the field.
        if (!scelto.isEmpty()) {
            txArticolo->setText(scelto);
            txArticolo_LostFocus();
        }
    } catch (const RuntimeError& e) {
        MostraErrore(e, QStringLiteral("Procedura txArticolo_DblClick di Form frmStatistiche"));
    }
}

// Turns the controls of the tab into a request, adapts the visible columns to it and fills the
// grid. A RuntimeError on the way is shown and ends the load.
void frmStatistiche::cmdAggiornaLista_Click() {
    try {
        RichiestaClienti r;
        r.dal = limite(dpDaData_cli);
        r.al = limite(dpAData_cli);
        r.chiaveCliente = chiaveScelta(*cbCliCod);
        r.dettaglioArticoli = ckDettaglioArticoli->isChecked();
        // The tick handlers keep these three apart; if more than one were set, the article would
        // win, then the gift card. With none set the filter keeps its default.
        if (ckArticolo->isChecked()) r.filtro = FiltroRighe::Articolo;
        else if (ckGift->isChecked()) r.filtro = FiltroRighe::GiftCard;
        else if (ckScalare->isChecked()) r.filtro = FiltroRighe::CartaScalare;
        r.articolo = txArticolo->text();
        leggiOpzioniClienti(r);
        // These columns are hidden first and then shown as the present request needs them, or the
        // columns of an earlier request would remain.
        for (const char* k : {"CF_CODPV", "TV_CLIENTE", "RAGSOC"})
            iGridVenCli->SetColVisible(QString::fromLatin1(k), false);
        for (const QString& k : colonneAggiunte(formaClienti(r))) iGridVenCli->SetColVisible(k, true);
        // Emptied before the read, so after a failure the grid is empty rather than showing rows
        // of the previous request under the new columns.
        iGridVenCli->ClearRows();
        QList<RigaCliente> righe;
        if (!CaricaVenditeClienti(*m_conn, r, righe)) return;
        for (const RigaCliente& c : righe) {
            const int n = iGridVenCli->AddRow();
            cella(iGridVenCli, n, "DATDOC", dataDoc(c.datDoc));
            cella(iGridVenCli, n, "CF_CODPV", c.cfCodPV);
            cella(iGridVenCli, n, "TV_CLIENTE", c.cliente);
            cella(iGridVenCli, n, "RAGSOC", c.ragSoc);
            cella(iGridVenCli, n, "CF_EMAIL", c.email);
            cella(iGridVenCli, n, "CF_CELLULARE", c.cellulare);
            cella(iGridVenCli, n, "RV_CODART", c.codArt);
            cella(iGridVenCli, n, "RV_DESCRIZIONE", c.descrizione);
            cella(iGridVenCli, n, "DESCSPEC1", c.descSpec1);
            cella(iGridVenCli, n, "DESCSPEC2", c.descSpec2);
            cella(iGridVenCli, n, "QUANTITA", c.quantita);
            // Passed as a number and not as text, so that the column's currency format can apply
            // to it.
            cella(iGridVenCli, n, "TOTSCO", c.totale.toDouble());
        }
        iGridVenCli->resizeColumnsToContents();
    } catch (const RuntimeError& e) {
        MostraErrore(e, QStringLiteral(" in Banconova2.frmStatistiche.cmdAggiornaLista_Click"));
    }
}

QString frmStatistiche::titoloStampaVenditeClienti() const {
    return titoloStampaClienti(cbCli->currentText(), limite(dpDaData_cli), limite(dpAData_cli));
}

void frmStatistiche::cmdStampa_Click() {
    frmPrintIGrid::ShowPrint(*iGridVenCli, titoloStampaVenditeClienti(), false);
}

void frmStatistiche::cmdEsporta_Click() {
    // Only the proposed file, in the program's folder; it is a variable because it is handed to
    // the export by name along with the grid.
    QString file = QDir(cartellaProgramma()).filePath(QStringLiteral("esportazione.xlsx"));
    frmExportExcel::Export(file, *iGridVenCli, true, ColonneExportDaGriglia(*iGridVenCli), this);
}

// ---- connected cards

void frmStatistiche::cmdAggiornaListaCC_Click() {
    // This tab always works on one customer; without a key selected it only gives a message and
    // leaves the grid as it is.
    if (cbCliCodCC->currentIndex() < 0) {
        avvisa(QStringLiteral("Selezionare il cliente"));
        return;
    }
    try {
        iGridCardConn->ClearRows();
        QList<RigaCard> righe;
        Currency totale;
        // The loader receives the key as it stands in the hidden combo, and fills both the rows
        // and their total, which is shown below the grid once all rows are in.
        if (!CaricaCardConnesse(*m_conn, cbCliCodCC->currentText(), limite(dpDaDataCC), limite(dpADataCC), ignoraSNF(),
                                righe, totale))
            return;
        for (const RigaCard& c : righe) {
            const int n = iGridCardConn->AddRow();
            cella(iGridCardConn, n, "TV_RAGSOC", c.ragSoc);
            cella(iGridCardConn, n, "TV_DATDOC", dataDoc(c.datDoc));
            cella(iGridCardConn, n, "TV_TIPODOC", c.tipoDoc);
            cella(iGridCardConn, n, "TV_NUMDOC", QString::number(c.numDoc));
            cella(iGridCardConn, n, "RV_CODART", c.codArt);
            cella(iGridCardConn, n, "DESCSPEC1", c.descSpec1);
            cella(iGridCardConn, n, "DESCSPEC2", c.descSpec2);
            cella(iGridCardConn, n, "RV_DESCRIZIONE", c.descrizione);
            cella(iGridCardConn, n, "RV_QUANTITA", c.quantita);
            cella(iGridCardConn, n, "RV_TOTSCO", c.totale.toDouble());
        }
        iGridCardConn->resizeColumnsToContents();
        lbTot->setText(Format(totale, gFormatoValuta));
    } catch (const RuntimeError& e) {
        MostraErrore(e, QStringLiteral(" in Banconova2.frmStatistiche.cmdAggiornaListaCC_Click"));
    }
}

QString frmStatistiche::titoloStampaCardConnesse() const {
    return titoloStampaCard(cbCliCC->currentText(), limite(dpDaDataCC), limite(dpADataCC));
}

void frmStatistiche::cmdStampaCC_Click() {
    frmPrintIGrid::ShowPrint(*iGridCardConn, titoloStampaCardConnesse(), false);
}

} // namespace bn::statistiche
