/*
 * Builds the configuration window, fills it from settings, globals and the database, and writes
 * back what was changed. The constructor creates the five tab pages and then calls carica();
 * change signals of the controls set marks in segni and enable the save key. salva() hands those
 * marks to a runner together with a Passi object, whose connessione() step must open the save's
 * own connection before the steps that write through it. The form keeps a second connection,
 * m_conn, for its lists. eseguiSoloDatabase() runs the same window as a modal dialog reduced to
 * the database choice.
 */
#include "config/frmConfig.h"

#include "base/VbColor.h"
#include "base/VbFormat.h"
#include "config/DatabaseConfig.h"
#include "config/OpzioniPostazione.h"
#include "config/RegistroConfig.h"
#include "core/CommonHelpers.h"
#include "core/FileLookup.h"
#include "core/FolderChooser.h"
#include "core/FormStyle.h"
#include "core/IniFile.h"
#include "core/ProgramState.h"
#include "core/SerialPorts.h"
#include "core/SettingsCatalogue.h"
#include "core/StoreRecord.h"
#include "core/Translation.h"
#include "db/Connection.h"
#include "db/ConnectionString.h"
#include "db/DbAccess.h"
#include "db/DbError.h"
#include "db/Recordset.h"
#include "db/schema/BaseSchema.h"
#include "register/RegisterConfig.h"
#include "register/RegisterHost.h"
#include "shell/AreaRights.h"
#include "shell/ShellWidgets.h"
#include "widgets/FieldExit.h"
#include "widgets/stMultiButton.h"

#include <QButtonGroup>
#include <QCheckBox>
#include <QCloseEvent>
#include <QComboBox>
#include <QEventLoop>
#include <QFile>
#include <QFileDialog>
#include <QFileInfo>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QIcon>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPixmap>
#include <QRadioButton>
#include <QScrollArea>
#include <QSignalBlocker>
#include <QStackedWidget>
#include <QStyle>
#include <QStyleOptionFrame>
#include <QStylePainter>
#include <QStyledItemDelegate>
#include <QTabWidget>
#include <QTextBoundaryFinder>
#include <QTreeWidget>
#include <QVBoxLayout>
#include <algorithm>
#include <climits>

namespace bn {
namespace {

// A folder has few blanks where its line could wrap, so a label shows it
// with a break allowed after each slash, and after each letter of a name
// too wide for the line.
constexpr char16_t kPuoAndareACapo = 0x200B;
// The lines a folder may take: as many as the database frame holds beside
// the register frame on the smallest screen.
constexpr int kRighePercorso = 2;

// Works word by word, adding a zero-width space where a line may break. "/dati/negozio/" is cut
// into "/", "dati/" and "negozio/", and each of these, if it fits a line, is followed by one break
// mark. The result is for display only: the marks are real characters, so it must not be used as a
// path.
QString percorsoAVista(const QString& percorso, const QFontMetrics& fm, int riga) {
    const QChar aCapo(kPuoAndareACapo);
    QString vista;
    qsizetype inizio = 0;
    while (inizio < percorso.size()) {
        // A word runs to its slash or blank, which it keeps.
        qsizetype fine = inizio;
        while (fine < percorso.size() && percorso.at(fine) != QLatin1Char('/') &&
               !percorso.at(fine).isSpace())
            ++fine;
        // Taking the separator into the word also guarantees progress: when the character at
        // inizio is itself a slash or a blank, the loop above does not move at all.
        if (fine < percorso.size()) ++fine;
        const QString parola = percorso.mid(inizio, fine - inizio);
        // A word wider than the line gets a break mark after each of its letters and needs none
        // for its slash; a word that fits can break only after its slash, or at the blank it ends
        // with.
        if (fm.horizontalAdvance(parola) > riga) {
            // By whole letters, so that no accent is parted from its letter.
            QTextBoundaryFinder lettere(QTextBoundaryFinder::Grapheme, parola);
            qsizetype da = 0;
            // toNextBoundary() answers -1 past the last letter, which ends the loop.
            for (qsizetype a = lettere.toNextBoundary(); a > 0; a = lettere.toNextBoundary()) {
                vista += QStringView(parola).mid(da, a - da);
                vista += aCapo;
                da = a;
            }
        } else {
            vista += parola;
            if (parola.endsWith(QLatin1Char('/'))) vista += aCapo;
        }
        inizio = fine;
    }
    return vista;
}

// The folder in a box `riga` pixels wide and `altezza` tall: whole, or
// with as many letters as fit, half from each end, around an ellipsis.
QString percorsoInSpazio(const QString& percorso, const QFontMetrics& fm, int riga, int altezza) {
    // The box is measured with a practically unlimited height, so that the wrapped text reports
    // the height it really needs instead of being held to the space available.
    const auto entra = [&](const QString& vista) {
        return fm.boundingRect(QRect(0, 0, riga, INT_MAX / 2), Qt::TextWordWrap, vista).height() <= altezza;
    };
    const QString intero = percorsoAVista(percorso, fm, riga);
    if (entra(intero)) return intero;
    QList<qsizetype> fini; // where each letter ends
    QTextBoundaryFinder lettere(QTextBoundaryFinder::Grapheme, percorso);
    for (qsizetype a = lettere.toNextBoundary(); a > 0; a = lettere.toNextBoundary())
        fini << a;
    // Keeps `tenute` letters, the odd one going to the end of the path. With 10 letters and 5 to
    // keep, 2 stay in front, up to fini[1], and 3 behind, starting after fini[6]. With none to
    // keep the tail starts at the end of the last letter, so only the ellipsis is left.
    const auto accorciato = [&](qsizetype tenute) {
        const qsizetype davanti = tenute / 2, dietro = tenute - davanti;
        const qsizetype fineDavanti = davanti > 0 ? fini.at(davanti - 1) : 0;
        const qsizetype inizioDietro = fini.size() > dietro ? fini.at(fini.size() - dietro - 1) : 0;
        return percorsoAVista(percorso.left(fineDavanti) + QChar(0x2026) + percorso.mid(inizioDietro), fm,
                              riga);
    };
    // Binary search with the invariant that `si` letters are taken to fit and `no` letters are
    // not: the whole path has just failed the test. With 10 letters the first try is 5, then 7 if
    // 5 fits or 2 if it does not. The ellipsis alone, at zero letters, is returned untested when
    // nothing longer fits.
    qsizetype si = 0, no = fini.size(); // letters kept that fit, and that do not
    while (no - si > 1) {
        const qsizetype n = (si + no) / 2;
        if (entra(accorciato(n)))
            si = n;
        else
            no = n;
    }
    return accorciato(si);
}

// A folder shown whole, or when it needs more lines than the label has,
// with its middle left out and the whole of it in the tooltip: however
// long its names, it never makes its window wider or taller. The label
// keeps the folder it was given, which is what the save reads.
class EtichettaPercorso : public QLabel {
public:
    explicit EtichettaPercorso(const QString& nome) {
        setObjectName(nome);
        // A folder is text, whatever its name looks like.
        setTextFormat(Qt::PlainText);
        setWordWrap(true);
        // The layout ignores the width the text would like, so a long folder cannot push its
        // neighbours; the minimum below keeps the label from being squeezed to nothing.
        setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
        setMinimumWidth(120);
    }
    // The folder as given. text() may hold break marks and an ellipsis, so code that needs the
    // path must come through here.
    const QString& percorso() const { return m_percorso; }
    void mostra(const QString& percorso) {
        m_percorso = percorso;
        setToolTip(percorso);
        adatta();
    }

protected:
    // The breaks and what fits follow the width and the type.
    void resizeEvent(QResizeEvent* e) override {
        QLabel::resizeEvent(e);
        adatta();
    }
    void changeEvent(QEvent* e) override {
        QLabel::changeEvent(e);
        if (e->type() == QEvent::FontChange) adatta();
    }

private:
    // Recomputes the visible text from m_percorso, never from the text already shown, so a label
    // that grows wider gets its hidden letters back.
    void adatta() {
        const QFontMetrics fm = fontMetrics();
        // One full line height plus the spacing of the further lines: with a height of 13 and a
        // spacing of 14, two lines make 13 + 14 = 27 pixels.
        const int altezza = fm.height() + (kRighePercorso - 1) * fm.lineSpacing();
        setMaximumHeight(altezza);
        // Before the first layout the width may be below the minimum, which is then used for the
        // measure.
        const QString vista = percorsoInSpazio(m_percorso, fm, std::max(width(), minimumWidth()), altezza);
        // Setting a text makes the label ask for a new layout, which can lead back here through
        // resizeEvent(); an unchanged text is therefore not set again.
        if (vista != text()) setText(vista);
    }

    QString m_percorso;
};

// The cast is unchecked, so the label must have been created as an EtichettaPercorso. lbDataPath
// and lbBackupPath are, and these two helpers are how the rest of the form writes and reads them.
void mostraPercorso(QLabel* l, const QString& percorso) {
    static_cast<EtichettaPercorso*>(l)->mostra(percorso);
}

QString percorsoDaVista(const QLabel* l) {
    return static_cast<const EtichettaPercorso*>(l)->percorso();
}

// One set of services for the whole process, created at the first call and filled by
// impostaServiziConfig(). Its functions may be empty, so the form tests each before calling it.
ServiziConfig& servizi() {
    static ServiziConfig s;
    return s;
}

// The tool runner shared by the form's keys. It is looked up at the moment of a click, so it may
// be installed after a window has been built.
StrumentoConfig& strumento() {
    static StrumentoConfig s;
    return s;
}

LayoutModello& layoutModello() {
    static LayoutModello l;
    return l;
}

const QString kLuogoSalvataggio = QStringLiteral("salvataggio configurazione");

// Builds the object name of a control in a row of equal ones: indice("opDB", 2) gives "opDB_2".
// These names are what findChild(), focus() and the tools look for, so they must stay as they are.
QString indice(const char* nome, int i) {
    return QString::fromLatin1(nome) + QLatin1Char('_') + QString::number(i);
}

// A list whose items carry long padding (description, blanks, code) would
// otherwise ask for a window wider than the screen.
void compatta(QComboBox* cb, int caratteri) {
    // The width hint now comes from a number of characters instead of the longest item, so items
    // added later do not change it.
    cb->setSizeAdjustPolicy(QComboBox::AdjustToMinimumContentsLengthWithIcon);
    cb->setMinimumContentsLength(caratteri);
}

// The width a text box needs to show the text whole in its font.
int larghezzaTesto(const QLineEdit& box, const QString& testo) {
    QStyleOptionFrame opzioni;
    opzioni.initFrom(&box);
    opzioni.lineWidth = box.style()->pixelMetric(QStyle::PM_DefaultFrameWidth, &opzioni, &box);
    // The frame is the difference between the box and its contents area, so the box's present
    // width cancels out: 100 pixels with 96 of contents give 4. A text of 120 pixels without
    // margins then asks for 120 + 4 + 4 = 128.
    const int cornice = box.width() - box.style()->subElementRect(QStyle::SE_LineEditContents, &opzioni, &box).width();
    const QMargins margini = box.textMargins();
    // The box keeps two pixels of its own on either side of the text.
    return box.fontMetrics().horizontalAdvance(testo) + cornice + margini.left() + margini.right() + 4;
}

QLabel* etichetta(const QString& testo, bool traduci = true) {
    auto* l = new QLabel(traduci ? Traduci(testo) : testo);
    return l;
}

// The key filter of the number and rate boxes.
class FiltroNumeri : public QObject {
public:
    using QObject::QObject;
    // Only key presses that produce exactly one character are judged, and returning true swallows
    // the refused ones. Keys without text, such as the arrows, go through to the box.
    bool eventFilter(QObject* o, QEvent* e) override {
        if (e->type() == QEvent::KeyPress) {
            const auto* k = static_cast<QKeyEvent*>(e);
            const QString t = k->text();
            if (t.size() == 1 && !carattereNumeroAmmesso(t.at(0))) return true;
        }
        return QObject::eventFilter(o, e);
    }
};

// Runs an action on a double click of its box.
class DoppioClic : public QObject {
public:
    // The box becomes the parent and so the owner, which is why callers create the object with new
    // and keep no pointer to it.
    DoppioClic(QWidget* box, std::function<void()> azione) : QObject(box), m_azione(std::move(azione)) {
        box->installEventFilter(this);
    }
    bool eventFilter(QObject* o, QEvent* e) override {
        if (e->type() == QEvent::MouseButtonDblClick) {
            m_azione();
            // The event stops here, so the box does not also select the word under the pointer.
            return true;
        }
        return QObject::eventFilter(o, e);
    }

private:
    std::function<void()> m_azione;
};

// A list whose items are stored as a description, blanks and a code: shown,
// closed and open, as the code and the description, so the code reads whole
// whatever the list's width (a wide window once showed "MP0").
class ListaConCodice : public QComboBox {
public:
    // The stored item text is left alone and only its drawing changes: the delegate rewrites the
    // rows of the open list and paintEvent() the closed box. codiceVoce() and selezionaCodice()
    // can thus go on reading the code from the end of the item.
    explicit ListaConCodice(int lunghezzaCodice) : m_n(lunghezzaCodice) {
        setItemDelegate(new Voce(lunghezzaCodice, this));
    }
    // With n = 2, "Roma", a run of blanks and "RM" become "RM - Roma". The lower bound of zero
    // matters for an item shorter than the code, since left() with a negative count returns the
    // whole string.
    static QString mostrata(const QString& voce, int n) {
        const QString codice = voce.right(n).trimmed();
        const QString descrizione = voce.left(std::max<qsizetype>(voce.size() - n, 0)).trimmed();
        return codice.isEmpty() ? descrizione : codice + QStringLiteral(" - ") + descrizione;
    }

protected:
    void paintEvent(QPaintEvent*) override {
        QStylePainter p(this);
        p.setPen(palette().color(QPalette::Text));
        QStyleOptionComboBox opt;
        initStyleOption(&opt);
        // Without a selection the option keeps the text initStyleOption() gave it, as there is no
        // item to take apart.
        if (currentIndex() >= 0) opt.currentText = mostrata(opt.currentText, m_n);
        p.drawComplexControl(QStyle::CC_ComboBox, opt);
        p.drawControl(QStyle::CE_ComboBoxLabel, opt);
    }

private:
    class Voce : public QStyledItemDelegate {
    public:
        Voce(int n, QObject* parent) : QStyledItemDelegate(parent), m_n(n) {}
        QString displayText(const QVariant& valore, const QLocale&) const override {
            return mostrata(valore.toString(), m_n);
        }

    private:
        int m_n;
    };
    int m_n;
};

// The code at the end of a list item ("description", blanks, code).
QString codiceVoce(const QComboBox* cb, int n) {
    // The length n must be the one the list was filled for: 2 for the provinces, 4 for the tax
    // regime and the payment means. No selection gives an empty code.
    if (cb->currentIndex() < 0) return QString();
    return cb->currentText().right(n).trimmed();
}

void selezionaCodice(QComboBox* cb, const QString& codice, int n) {
    // The selection is dropped first, so an empty or unknown code leaves the list without a choice
    // rather than with the previous one. The first matching item wins.
    cb->setCurrentIndex(-1);
    if (codice.isEmpty()) return;
    for (int i = 0; i < cb->count(); ++i) {
        if (cb->itemText(i).right(n).trimmed() == codice) {
            cb->setCurrentIndex(i);
            return;
        }
    }
}

} // namespace

// The province and tax regime lists are filled once, when a frmConfig is constructed, so the
// services must be installed before that for those lists to have items.
void impostaServiziConfig(ServiziConfig s) {
    servizi() = std::move(s);
}

const ServiziConfig& serviziConfig() {
    return servizi();
}

void impostaStrumentoConfig(StrumentoConfig s) {
    strumento() = std::move(s);
}

void impostaLayoutModello(LayoutModello l) {
    layoutModello() = std::move(l);
}

void layoutModelloPredefinito(frmConfig& f, int modello) {
    // Used when no layout function is installed. A serial model shows the port list, a network
    // model the address and port boxes, and a model without a link hides these and the caption
    // too. Visibility alone changes: the values in hidden boxes are still read by a save.
    const Collegamento c = collegamentoModello(modello);
    f.lstCom->setVisible(c == Collegamento::Seriale);
    f.txIP->setVisible(c == Collegamento::Rete);
    f.txPort->setVisible(c == Collegamento::Rete);
    f.lblPorta->setVisible(c != Collegamento::Nessuno);
    if (c == Collegamento::Rete)
        f.lblPorta->setText(QStringLiteral("Indirizzo IP/n.porta:"));
    else if (c == Collegamento::Seriale)
        f.lblPorta->setText(QString::fromUtf8("Porta seriale al quale è connesso"));
}

// ---------------------------------------------------------------- building

stMultiButton* frmConfig::pulsante(const QString& nome, const QString& didascalia) {
    // The returned button has no parent yet; the layout it is added to gives it one. Its minimum
    // width is measured in the form's own font, so the compact font must be set before the pages
    // are built.
    auto* b = new stMultiButton;
    b->setObjectName(nome);
    b->setCaption(Traduci(didascalia));
    b->setMinimumHeight(26);
    b->setMinimumWidth(fontMetrics().horizontalAdvance(b->Caption()) + 16);
    // Every tool button reaches the configuration tools by its name.
    if (nome != u"cmdSalva" && nome != u"cmdAddTasto" && nome != u"cmdDelTasto" && nome != u"cmdOKTasto" &&
        nome != u"cmdScegliServer" && nome != u"cmdBrowseDataPath" && !nome.startsWith(u"stRep") &&
        !nome.startsWith(u"stTot") && !nome.startsWith(u"cmdPag") && nome != u"cmdKey") {
        // A button that has its own Click handler must be named in the condition above, or its
        // click would also be sent to the tools. The tool runner is tested at the click, and
        // without one the user gets a message instead.
        connect(b, &stMultiButton::Click, this, [this, nome] {
            if (strumento())
                strumento()(*this, nome);
            else
                avviso(Traduci(QStringLiteral("Funzione non ancora disponibile")));
        });
    }
    return b;
}

QCheckBox* frmConfig::casella(const QString& nome, const QString& didascalia, bool traduci) {
    auto* c = new QCheckBox(traduci ? Traduci(didascalia) : didascalia);
    c->setObjectName(nome);
    return c;
}

QLineEdit* frmConfig::casellaTesto(const QString& nome, int larghezza) {
    auto* t = new QLineEdit;
    t->setObjectName(nome);
    // A width of zero or less leaves the box with the default limit of QLineEdit.
    if (larghezza > 0) t->setMaxLength(larghezza);
    return t;
}

frmConfig::frmConfig(QWidget* parent) : QWidget(parent) {
    setObjectName(QStringLiteral("frmConfig"));
    setWindowTitle(QStringLiteral("Configurazione"));
    // The window holds every setting of a workstation on one 800x600
    // screen: it keeps the compact type size of its design.
    QFont compatto = font();
    compatto.setPointSize(8);
    // Set before the pages are created, because pulsante() and creaRegistro() size their controls
    // with fontMetrics().
    setFont(compatto);

    TabStrip = new QTabWidget;
    TabStrip->setObjectName(QStringLiteral("TabStrip"));
    // creaGenerali() must run before creaTotali(), which looks for the ckAvvisaTotale box inside
    // picGenerali.
    picGenerali = creaGenerali();
    picReparti = creaReparti();
    picTotali = creaTotali();
    picTastiRapidi = creaTasti();
    picPagine = creaPagine();
    TabStrip->addTab(picGenerali, Traduci(QStringLiteral("Generali")));
    TabStrip->addTab(picReparti, Traduci(QStringLiteral("Reparti")));
    TabStrip->addTab(picTotali, Traduci(QStringLiteral("Totali")));
    TabStrip->addTab(picTastiRapidi, Traduci(QStringLiteral("Tasti rapidi")));
    TabStrip->addTab(picPagine, Traduci(QStringLiteral("Pagine tasti rapidi")));
    // Fixed page names in the order of the addTab() calls above. mostraPagina() searches for them,
    // since the visible captions are translated and cannot identify a page.
    static const QStringList chiavi{QStringLiteral("generali"), QStringLiteral("reparti"),
                                    QStringLiteral("totali"), QStringLiteral("tastirapidi"),
                                    QStringLiteral("pagine")};
    for (int i = 0; i < chiavi.size(); ++i)
        TabStrip->widget(i)->setProperty("chiave", chiavi.at(i));
    // The box of the monopoly departments shows on the departments page only while ckMonopoli is
    // ticked. That tick lives on another page, so it is read again at each arrival.
    connect(TabStrip, &QTabWidget::currentChanged, this, [this](int i) {
        if (i == 1) frMonopoli->setVisible(ckMonopoli->isChecked());
    });

    // The save key comes after the pages, yet the mark functions use it. The page builders
    // therefore give their controls initial values before connecting the change signals; a preset
    // made after its connection would reach cmdSalva before it exists.
    cmdSalva = pulsante(QStringLiteral("cmdSalva"), QStringLiteral("salva impostazioni"));
    connect(cmdSalva, &stMultiButton::Click, this, [this] { salva(); });
    cmdOperatori = pulsante(QStringLiteral("cmdOperatori"), QStringLiteral("gestione operatori"));
    cmdAnnulla = new stMultiButton;
    cmdAnnulla->setObjectName(QStringLiteral("cmdAnnulla"));
    cmdAnnulla->setCaption(Traduci(QStringLiteral("annulla")));
    cmdAnnulla->setMinimumHeight(26);
    cmdAnnulla->setMinimumWidth(fontMetrics().horizontalAdvance(cmdAnnulla->Caption()) + 16);
    // Kept hidden in the normal window; vistaSoloDatabase() shows it.
    cmdAnnulla->hide();
    connect(cmdAnnulla, &stMultiButton::Click, this, [this] { close(); });
    // The keys sit beside the tabs, leaving the pages the whole height.
    tastiFinestra = new QWidget;
    auto* tasti = new QHBoxLayout(tastiFinestra);
    tasti->setContentsMargins(0, 0, 0, 0);
    tasti->setSpacing(4);
    for (stMultiButton* b : {cmdOperatori, cmdSalva, cmdAnnulla}) {
        // Lowers the minimum of 26 set at creation, so that the keys fit in the height of the tab
        // bar.
        b->setMinimumHeight(22);
        tasti->addWidget(b);
    }
    TabStrip->setCornerWidget(tastiFinestra, Qt::TopRightCorner);

    auto* l = new QVBoxLayout(this);
    l->setContentsMargins(2, 2, 2, 2);
    l->addWidget(TabStrip, 1);

    // Runs last, with every control built and connected. Filling the controls sends the same
    // signals as the user's edits, and carica() clears the resulting marks at its end.
    carica();
    // The sizes a holder asks for before the window shows must be those of
    // its own type size.
    ensurePolished();
}

// Defaulted in this file, where db::Connection is a complete type, as deleting the connection held
// by m_conn requires.
frmConfig::~frmConfig() = default;

QWidget* frmConfig::creaGenerali() {
    auto* pagina = new QWidget;
    pagina->setObjectName(QStringLiteral("picGenerali"));

    auto* opzioni = new QHBoxLayout;
    opzioni->setSpacing(4);
    static const char* testi[] = {"impostazioni generali", "dati del punto vendita", "operazioni periodiche",
                                  "fattura elettronica"};
    auto* gruppo = new QButtonGroup(pagina);
    for (int i = 0; i < 4; ++i) {
        opDati[static_cast<size_t>(i)] = new QRadioButton(Traduci(QString::fromLatin1(testi[i])));
        opDati[static_cast<size_t>(i)]->setObjectName(indice("opDati", i));
        gruppo->addButton(opDati[static_cast<size_t>(i)], i);
        opzioni->addWidget(opDati[static_cast<size_t>(i)], 1);
        // A change of choice sends two signals, one for the button that goes off and one for the
        // button that goes on. Only the second selects a panel.
        connect(opDati[static_cast<size_t>(i)], &QRadioButton::toggled, this, [this, i](bool on) {
            if (on) mostraPannello(i);
        });
    }
    // The order of the four panels must match the opDati buttons, because mostraPannello() uses
    // one index for both: 0 general, 1 store, 2 periodic operations, 3 electronic invoice.
    pannelli = new QStackedWidget;
    pannelli->addWidget(creaPannelloGenerale());
    pannelli->addWidget(creaPannelloNegozio());
    pannelli->addWidget(creaPannelloPeriodiche());
    pannelli->addWidget(creaPannelloFE());

    // The two frames side by side above the panel options, so that the
    // largest panel still fits an 800x600 screen without scrolling.
    auto* cornici = new QHBoxLayout;
    cornici->setSpacing(4);
    cornici->addWidget(creaDatabase(), 0);
    cornici->addWidget(creaRegistro(), 1);
    auto* l = new QVBoxLayout(pagina);
    l->setContentsMargins(2, 2, 2, 2);
    l->setSpacing(2);
    l->addLayout(cornici);
    l->addLayout(opzioni);
    l->addWidget(pannelli, 1);
    return pagina;
}

QWidget* frmConfig::creaDatabase() {
    frDB = new QGroupBox(Traduci(QStringLiteral("tipo e dislocazione archivi")));
    frDB->setObjectName(QStringLiteral("frDB"));
    static const char* testi[] = {"local", "remote", "PostgreSQL"};
    auto* righe = new QHBoxLayout;
    // Position 0 is a database file in the program folder, 1 a file in a chosen folder and 2 a
    // PostgreSQL server. sceltaDatabase(), caricaDatabase() and datiDatabase() all rely on these
    // positions.
    for (int i = 0; i < 3; ++i) {
        opDB[static_cast<size_t>(i)] = new QRadioButton(Traduci(QString::fromLatin1(testi[i])));
        opDB[static_cast<size_t>(i)]->setObjectName(indice("opDB", i));
        righe->addWidget(opDB[static_cast<size_t>(i)]);
        connect(opDB[static_cast<size_t>(i)], &QRadioButton::toggled, this, [this, i](bool on) {
            if (on) sceltaDatabase(i);
        });
    }
    auto* etichettaPercorso = new QLabel(Traduci(QStringLiteral("percorso archivio")));
    etichettaPercorso->setObjectName(QStringLiteral("Label1_1"));
    lbDataPath = new EtichettaPercorso(QStringLiteral("lbDataPath"));
    cmdBrowseDataPath = pulsante(QStringLiteral("cmdBrowseDataPath"), QStringLiteral("scegli"));
    connect(cmdBrowseDataPath, &stMultiButton::Click, this, [this] {
        // It opens where the data are now.
        QString cartella =
            BrowseForFolder(QStringLiteral("Selezione percorso dati"), this, datiDatabase().dataPath);
        if (cartella.isEmpty()) return;
        // The folder is kept with a closing slash, the form in which the program folder is shown
        // and compared as well.
        if (!cartella.endsWith(QLatin1Char('/'))) cartella += QLatin1Char('/');
        // The check runs on a copy of the form's data with the new folder put in. The label
        // changes only after the folder is accepted, so a refusal leaves the earlier choice in
        // place.
        DatiDatabase d = datiDatabase();
        d.dataPath = cartella;
        if (!cartellaDatiAccettabile(cartella, percorsoDatabase(d), ckCrea->isChecked())) {
            avviso(Traduci(QStringLiteral("La cartella selezionata non contiene i dati di Banconova")));
            return;
        }
        mostraPercorso(lbDataPath, cartella);
        // Marked by hand, because the label has no change signal connected to the form.
        segnaDB();
    });
    txDBName = casellaTesto(QStringLiteral("txDBName"));
    ckCrea = casella(QStringLiteral("ckCrea"), QStringLiteral("crea un nuovo database"));
    connect(txDBName, &QLineEdit::textChanged, this, [this] { segnaDB(); });
    connect(ckCrea, &QCheckBox::toggled, this, [this] { segnaDB(); });
    picDBSQL = new QWidget;
    picDBSQL->setObjectName(QStringLiteral("picDBSQL"));
    txServer = casellaTesto(QStringLiteral("txServer"));
    txUser = casellaTesto(QStringLiteral("txUser"));
    txPassword = casellaTesto(QStringLiteral("txPassword"));
    txPassword->setEchoMode(QLineEdit::Password);
    ckTrusted = casella(QStringLiteral("ckTrusted"), QStringLiteral("accesso con l'utente del sistema"));
    auto* scegliServer = pulsante(QStringLiteral("cmdScegliServer"), QStringLiteral("scegli server"));
    auto* g = new QGridLayout(picDBSQL);
    g->setContentsMargins(0, 0, 0, 0);
    g->setSpacing(2);
    g->addWidget(etichetta(QStringLiteral("server")), 0, 0);
    g->addWidget(txServer, 0, 1);
    g->addWidget(scegliServer, 0, 2);
    auto* accesso = new QHBoxLayout;
    accesso->setSpacing(2);
    accesso->addWidget(txUser, 1);
    accesso->addWidget(etichetta(QStringLiteral("password")));
    accesso->addWidget(txPassword, 1);
    g->addWidget(etichetta(QStringLiteral("nome utente")), 1, 0);
    g->addLayout(accesso, 1, 1, 1, 2);
    g->addWidget(ckTrusted, 2, 0, 1, 3);
    g->setColumnStretch(1, 1);
    for (QLineEdit* t : {txServer, txUser, txPassword})
        connect(t, &QLineEdit::textChanged, this, [this] { segnaDB(); });
    connect(ckTrusted, &QCheckBox::toggled, this, [this] { segnaDB(); });

    auto* percorso = new QGridLayout;
    percorso->setContentsMargins(0, 0, 0, 0);
    percorso->setSpacing(2);
    percorso->addWidget(etichettaPercorso, 0, 0);
    percorso->addWidget(cmdBrowseDataPath, 0, 1, Qt::AlignRight);
    percorso->addWidget(lbDataPath, 1, 0, 1, 2);
    percorso->addWidget(etichetta(QStringLiteral("nome database")), 2, 0);
    percorso->addWidget(txDBName, 2, 1);
    percorso->addWidget(ckCrea, 3, 0, 1, 2);
    percorso->setColumnStretch(1, 1);
    auto* l = new QVBoxLayout(frDB);
    l->setContentsMargins(4, 2, 4, 4);
    l->setSpacing(2);
    l->addLayout(righe);
    l->addLayout(percorso);
    l->addWidget(picDBSQL);
    l->addStretch();
    return frDB;
}

QWidget* frmConfig::creaRegistro() {
    frRegCassa = new QGroupBox(Traduci(QStringLiteral("registratore di cassa")));
    frRegCassa->setObjectName(QStringLiteral("frRegCassa"));
    static const char* modi[] = {"non connesso", "connesso localmente", "connesso ad altra postazione"};
    auto* colonnaModi = new QVBoxLayout;
    colonnaModi->setSpacing(0);
    for (int i = 0; i < 3; ++i) {
        opRegistratore[static_cast<size_t>(i)] = new QRadioButton(Traduci(QString::fromLatin1(modi[i])));
        opRegistratore[static_cast<size_t>(i)]->setObjectName(indice("opRegistratore", i));
        colonnaModi->addWidget(opRegistratore[static_cast<size_t>(i)]);
        connect(opRegistratore[static_cast<size_t>(i)], &QRadioButton::toggled, this, [this, i](bool on) {
            if (on) modoRegistro(i);
        });
    }
    lbNumReg = new QLabel(Traduci(QStringLiteral("numero del registratore")));
    lbNumReg->setObjectName(QStringLiteral("lbNumReg"));
    cbNumReg = new QComboBox;
    cbNumReg->setObjectName(QStringLiteral("cbNumReg"));
    // The position in the list is the register number itself, 0 to 9, and the save writes
    // currentIndex() directly.
    for (int i = 0; i <= 9; ++i)
        cbNumReg->addItem(QString::number(i));
    // The first item added to an empty list becomes its selection. It is removed before the signal
    // is connected, so that building the page marks nothing.
    cbNumReg->setCurrentIndex(-1);
    connect(cbNumReg, &QComboBox::currentIndexChanged, this, [this] { segnaGenerali(); });
    auto* numero = new QHBoxLayout;
    numero->addWidget(lbNumReg);
    numero->addWidget(cbNumReg);
    colonnaModi->addLayout(numero);

    picRegistratore = new QWidget;
    picRegistratore->setObjectName(QStringLiteral("picRegistratore"));
    lstModelli = new QComboBox;
    lstModelli->setObjectName(QStringLiteral("lstModelli"));
    // Each item carries the model number as its data. Readers must use that number, as the
    // position depends on the order of elencoModelli().
    for (const ModelloElenco& m : elencoModelli())
        lstModelli->addItem(m.didascalia, m.numero);
    lstModelli->setCurrentIndex(-1);
    // Beside the model: an RT printer run without it numbers nothing by closure.
    ckRT = casella(QStringLiteral("ckRT"), QStringLiteral("RT"));
    ckRT->setToolTip(Traduci(QStringLiteral("Registratore telematico: scontrini, resi e annulli riportano numero "
                                            "di chiusura e matricola del registratore")));
    connect(ckRT, &QCheckBox::toggled, this, [this] { segnaGenerali(); });
    lstCom = new QComboBox;
    lstCom->setObjectName(QStringLiteral("lstCom"));
    txIP = casellaTesto(QStringLiteral("txIP"));
    // No length limit: the port is the leading number of the whole text, rounded.
    txPort = casellaTesto(QStringLiteral("txPort"));
    lblPorta = new QLabel(Traduci(QString::fromUtf8("porta a cui è connesso")));
    lblPorta->setObjectName(QStringLiteral("Label_1"));
    // Choosing a model rearranges the connection fields through the installed layout function, or
    // the default one when there is none. Clearing the selection does neither that nor a mark.
    connect(lstModelli, &QComboBox::currentIndexChanged, this, [this](int i) {
        if (i < 0) return;
        const int numero = lstModelli->itemData(i).toInt();
        if (layoutModello())
            layoutModello()(*this, numero);
        else
            layoutModelloPredefinito(*this, numero);
        segnaGenerali();
    });
    connect(lstCom, &QComboBox::currentIndexChanged, this, [this] { segnaGenerali(); });
    for (QLineEdit* t : {txIP, txPort})
        connect(t, &QLineEdit::textChanged, this, [this] { segnaGenerali(); });
    auto* gr = new QGridLayout(picRegistratore);
    gr->setContentsMargins(0, 0, 0, 0);
    auto* tipo = new QLabel(Traduci(QStringLiteral("tipo di registratore")));
    tipo->setObjectName(QStringLiteral("Label_0"));
    gr->setSpacing(2);
    gr->addWidget(tipo, 0, 0);
    gr->addWidget(ckRT, 0, 1, Qt::AlignRight);
    gr->addWidget(lstModelli, 1, 0, 1, 2);
    gr->addWidget(lblPorta, 2, 0, 1, 2);
    // The serial port or the network address: one of them shows.
    gr->addWidget(lstCom, 3, 0, 1, 2);
    gr->addWidget(txIP, 3, 0);
    gr->addWidget(txPort, 3, 1);
    gr->setColumnStretch(0, 3);
    gr->setColumnStretch(1, 1);
    // Until a model is chosen it needs neither.
    for (QWidget* w : std::initializer_list<QWidget*>{lblPorta, lstCom, txIP, txPort})
        w->hide();
    auto* strumenti = new QGridLayout;
    strumenti->setSpacing(2);
    strumenti->addWidget(pulsante(QStringLiteral("cmdCTest"), QStringLiteral("test connessione")), 0, 0);
    strumenti->addWidget(pulsante(QStringLiteral("cmdAperturaCassetto"), QStringLiteral("apertura cassetto")),
                         0, 1);
    strumenti->addWidget(
        pulsante(QStringLiteral("cmdConfiguraDisplay"), QStringLiteral("configura display seriale")), 1, 0);
    strumenti->addWidget(
        pulsante(QStringLiteral("cmdStampeMemoriaFiscale"), QStringLiteral("stampe memoria fiscale")), 1, 1);
    for (int i = 0; i < strumenti->count(); ++i)
        strumenti->itemAt(i)->widget()->setMinimumHeight(22);

    // receipt printing
    picRiceFis = new QWidget;
    picRiceFis->setObjectName(QStringLiteral("picRiceFis"));
    PicDatiRicFis = new QWidget;
    PicDatiRicFis->setObjectName(QStringLiteral("PicDatiRicFis"));
    cbStampanteRicevute = new QComboBox;
    cbStampanteRicevute->setObjectName(QStringLiteral("cbStampanteRicevute"));
    cbStampanteNonFiscale = new QComboBox;
    cbStampanteNonFiscale->setObjectName(QStringLiteral("cbStampanteNonFiscale"));
    txAltezzaRicFisc = casellaTesto(QStringLiteral("txAltezzaRicFisc"), 4);
    auto* colonnaOpzioni = new QVBoxLayout;
    colonnaOpzioni->setSpacing(0);
    auto* ric = new QVBoxLayout(picRiceFis);
    ric->setContentsMargins(0, 0, 0, 0);
    ric->setSpacing(0);
    auto* dati = new QGridLayout(PicDatiRicFis);
    dati->setContentsMargins(0, 0, 0, 0);
    dati->setSpacing(2);
    QCheckBox* ricevute = nullptr;
    QCheckBox* copia = nullptr;
    // The catalogue is split in two by riquadroRegistro: the options that carry it are created
    // here, the others in creaPannelloGenerale(). Three of them have their own place and the rest
    // go into a column in catalogue order. The code below uses ckRicevuteFiscali and
    // ckCopiaNonFiscale, so both must be in the catalogue with that flag.
    for (const OpzioneCasella& o : catalogoOpzioni()) {
        if (!o.riquadroRegistro) continue;
        QCheckBox* c = casella(o.controllo, o.didascalia);
        connect(c, &QCheckBox::toggled, this, [this] { segnaGenerali(); });
        if (o.controllo == u"ckRicevuteFiscali") {
            ricevute = c;
            ric->addWidget(c);
        } else if (o.controllo == u"ckCopiaNonFiscale") {
            copia = c;
        } else if (o.controllo == u"ckOrdinaRicevuta") {
            dati->addWidget(c, 2, 0, 1, 4);
        } else {
            colonnaOpzioni->addWidget(c);
        }
    }
    dati->addWidget(etichetta(QStringLiteral("st. ric. fisc.")), 0, 0);
    dati->addWidget(cbStampanteRicevute, 0, 1);
    dati->addWidget(etichetta(QStringLiteral("n. righe ric. fisc.")), 0, 2);
    dati->addWidget(txAltezzaRicFisc, 0, 3);
    dati->addWidget(copia, 1, 0, 1, 2);
    dati->addWidget(cbStampanteNonFiscale, 1, 2, 1, 2);
    txAltezzaRicFisc->setMaximumWidth(fontMetrics().horizontalAdvance(QStringLiteral("00000")) + 12);
    compatta(cbStampanteRicevute, 7);
    compatta(cbStampanteNonFiscale, 7);
    ric->addWidget(PicDatiRicFis);
    // cbStampanteNonFiscale lies inside PicDatiRicFis, and a child of a disabled widget is
    // disabled with it. It can therefore be used only while neither of the two ticks has turned it
    // off.
    connect(ricevute, &QCheckBox::toggled, PicDatiRicFis, &QWidget::setEnabled);
    connect(copia, &QCheckBox::toggled, cbStampanteNonFiscale, &QWidget::setEnabled);
    for (QComboBox* cb : {cbStampanteRicevute, cbStampanteNonFiscale})
        connect(cb, &QComboBox::currentIndexChanged, this, [this] { segnaGenerali(); });
    connect(txAltezzaRicFisc, &QLineEdit::textChanged, this, [this] { segnaGenerali(); });

    auto* sinistra = new QVBoxLayout;
    sinistra->setSpacing(2);
    sinistra->addLayout(colonnaModi);
    sinistra->addWidget(picRegistratore);
    sinistra->addStretch();
    auto* destra = new QVBoxLayout;
    destra->setSpacing(0);
    destra->addWidget(picRiceFis);
    destra->addLayout(colonnaOpzioni);
    destra->addStretch();
    compatta(lstModelli, 16);
    compatta(lstCom, 8);
    auto* l = new QGridLayout(frRegCassa);
    l->setContentsMargins(4, 2, 4, 4);
    l->setSpacing(2);
    l->setHorizontalSpacing(8);
    l->addLayout(sinistra, 0, 0);
    l->addLayout(destra, 0, 1);
    l->addLayout(strumenti, 1, 0, 1, 2);
    l->setColumnStretch(1, 1);
    return frRegCassa;
}

QWidget* frmConfig::creaPannelloGenerale() {
    frGenerali = new QGroupBox(Traduci(QStringLiteral("generali")));
    frGenerali->setObjectName(QStringLiteral("frGenerali"));
    QList<QCheckBox*> caselle;
    for (const OpzioneCasella& o : catalogoOpzioni()) {
        if (o.riquadroRegistro) continue;
        // These three captions are shown as the catalogue gives them, without going through
        // Traduci().
        const bool traduci = o.controllo != u"ckCarteMultiuso" && o.controllo != u"ckXML7" &&
                             o.controllo != u"ckLotteriaScontrini";
        QCheckBox* c = casella(o.controllo, o.didascalia, traduci);
        connect(c, &QCheckBox::toggled, this, [this] { segnaGenerali(); });
        // The totals page shows this one beside its amount.
        if (o.controllo == u"ckAvvisaTotale")
            c->setParent(frGenerali);
        else
            caselle << c;
    }
    ckMonopoli = casella(QStringLiteral("ckMonopoli"),
                         QStringLiteral("non inserire in scontrino articoli esenti IVA (monopoli di stato)"));
    connect(ckMonopoli, &QCheckBox::toggled, this, [this] { segnaGenerali(); });
    // Appended after the catalogue options, so the list holds at least one box and the row count
    // below cannot be zero.
    caselle << ckMonopoli;
    // The longer captions share the first column, so two columns fit the
    // screen with the screen options beside them.
    std::stable_sort(caselle.begin(), caselle.end(), [](const QCheckBox* a, const QCheckBox* b) {
        return a->text().size() > b->text().size();
    });
    // Rounded up, so that the index n / righe stays at 0 or 1. With 13 boxes there are 7 rows:
    // boxes 0 to 6 go to the first column and 7 to 12 to the second.
    const int righe = static_cast<int>((caselle.size() + 1) / 2);
    auto* colonne = new QHBoxLayout;
    colonne->setContentsMargins(0, 0, 0, 0);
    colonne->setSpacing(4);
    std::array<QVBoxLayout*, 2> colonna{new QVBoxLayout, new QVBoxLayout};
    for (QVBoxLayout* c : colonna) {
        c->setContentsMargins(0, 0, 0, 0);
        c->setSpacing(0);
        colonne->addLayout(c);
    }
    for (int n = 0; n < caselle.size(); ++n)
        colonna[static_cast<size_t>(n / righe)]->addWidget(caselle.at(n));

    frNomi = new QGroupBox(Traduci(QStringLiteral("nomi tabelle")));
    frNomi->setObjectName(QStringLiteral("frNomi"));
    txCarMer1 = casellaTesto(QStringLiteral("txCarMer1"));
    txCatMer2 = casellaTesto(QStringLiteral("txCatMer2"));
    txSpec1 = casellaTesto(QStringLiteral("txSpec1"));
    txSpec2 = casellaTesto(QStringLiteral("txSpec2"));
    auto* gn = new QGridLayout(frNomi);
    gn->setContentsMargins(4, 2, 4, 4);
    gn->setSpacing(2);
    gn->addWidget(etichetta(QStringLiteral("categoria merceol. 1")), 0, 0);
    gn->addWidget(txCarMer1, 0, 1);
    gn->addWidget(etichetta(QStringLiteral("categoria merceol. 2")), 1, 0);
    gn->addWidget(txCatMer2, 1, 1);
    gn->addWidget(etichetta(QStringLiteral("nome specifica agg. 1"), false), 0, 2);
    gn->addWidget(txSpec1, 0, 3);
    gn->addWidget(etichetta(QStringLiteral("nome specifica agg. 2"), false), 1, 2);
    gn->addWidget(txSpec2, 1, 3);
    gn->setColumnStretch(1, 1);
    gn->setColumnStretch(3, 1);
    for (QLineEdit* t : {txCarMer1, txCatMer2, txSpec1, txSpec2})
        connect(t, &QLineEdit::textChanged, this, [this] { segnaNomi(); });

    auto* frSchermo = new QGroupBox(Traduci(QStringLiteral("ridimensiona schermo")));
    frSchermo->setObjectName(QStringLiteral("frSchermo"));
    auto* ls = new QVBoxLayout(frSchermo);
    ls->setContentsMargins(2, 2, 2, 2);
    ls->setSpacing(0);
    static const char* schermi[] = {"dim. fissa (800x600)", "ridimensiona 4/3", "ridimensiona (auto)"};
    for (int i = 0; i < 3; ++i) {
        opSchermo[static_cast<size_t>(i)] = new QRadioButton(Traduci(QString::fromLatin1(schermi[i])));
        opSchermo[static_cast<size_t>(i)]->setObjectName(indice("opSchermo", i));
        ls->addWidget(opSchermo[static_cast<size_t>(i)]);
        connect(opSchermo[static_cast<size_t>(i)], &QRadioButton::toggled, this, [this](bool on) {
            if (on) segnaGenerali();
        });
    }
    auto* frBackup = new QGroupBox(
        Traduci(QStringLiteral(".    a chiusura cassa effettua backup ed eventuale pulizia locale")));
    frBackup->setObjectName(QStringLiteral("frBackup"));
    ckBackup = casella(QStringLiteral("ckBackup"), QString());
    ckPulizia = casella(QStringLiteral("ckPulizia"),
                        QStringLiteral("pulizia dati e salvataggio di backup progressivo vendite"));
    lbBackupPath = new EtichettaPercorso(QStringLiteral("lbBackupPath"));
    auto* sfoglia = new stMultiButton;
    sfoglia->setObjectName(QStringLiteral("cmdBrowseBackupPath"));
    sfoglia->setCaption(QStringLiteral("..."));
    sfoglia->setMinimumSize(30, 22);
    connect(sfoglia, &stMultiButton::Click, this, [this] {
        // It opens at the backup folder, or at the data folder before one is chosen.
        const QString scelta = percorsoDaVista(lbBackupPath);
        const QString c = BrowseForFolder(QStringLiteral("Selezione percorso del backup"), this,
                                          QFileInfo(scelta).isDir() ? scelta : datiDatabase().dataPath);
        // An empty answer leaves the present folder as it was.
        if (c.isEmpty()) return;
        mostraPercorso(lbBackupPath, c);
        segnaNomi();
    });
    for (QCheckBox* c : {ckBackup, ckPulizia})
        connect(c, &QCheckBox::toggled, this, [this] { segnaNomi(); });
    auto* lb = new QGridLayout(frBackup);
    lb->setContentsMargins(4, 2, 4, 4);
    lb->setSpacing(2);
    lb->addWidget(ckBackup, 0, 0);
    lb->addWidget(etichetta(QStringLiteral("backup su")), 0, 1);
    lb->addWidget(lbBackupPath, 0, 2);
    lb->addWidget(sfoglia, 0, 3);
    lb->addWidget(ckPulizia, 1, 0, 1, 4);
    lb->setColumnStretch(2, 1);
    auto* ristorazione = pulsante(QStringLiteral("cmdStampantiRistorazione"),
                                  QStringLiteral("imposta stampanti servizio ristorazione"));
    ristorazione->setMinimumHeight(22);
    ristorazione->setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Fixed);
    // carica() shows this key again when gRistorazione is set.
    ristorazione->setVisible(false);
    colonna[1]->addWidget(ristorazione);
    // The stretch goes in after the last widget of each column, which keeps the boxes together at
    // the top.
    for (QVBoxLayout* c : colonna)
        c->addStretch();

    auto* destra = new QVBoxLayout;
    destra->setSpacing(2);
    destra->addWidget(frSchermo);
    destra->addStretch();
    auto* sotto = new QHBoxLayout;
    sotto->setSpacing(4);
    sotto->addWidget(frNomi, 1);
    sotto->addWidget(frBackup, 1);
    auto* g = new QGridLayout(frGenerali);
    g->setContentsMargins(2, 2, 2, 2);
    g->setSpacing(2);
    g->addLayout(colonne, 0, 0);
    g->addLayout(destra, 0, 1);
    g->addLayout(sotto, 1, 0, 1, 2);
    g->setRowStretch(2, 1);
    return frGenerali;
}

QWidget* frmConfig::creaPannelloNegozio() {
    frDatiPV = new QGroupBox(Traduci(QStringLiteral("dati del punto vendita")));
    frDatiPV->setObjectName(QStringLiteral("frDatiPV"));
    // One line of the table below. `box` points to the form's own member, so a single loop can
    // create and assign the twelve boxes; `nome` becomes the object name and `colonna` is what
    // larghezzaColonnaNegozio() turns into the length limit.
    struct Campo {
        QLineEdit** box;
        const char* nome;
        const char* didascalia;
        const char* colonna;
    };
    // The texts are read as UTF-8, accents included: the object name of the town box is "txCittà",
    // and a search must spell it in the same way.
    const Campo campi[] = {
        {&txCodPV, "txCodPV", "codice punto vendita:", "CODPV"},
        {&txRigaMarchio, "txRigaMarchio", "marchio o descrizione attività (opzionale)", ""},
        {&txRagSoc, "txRagSoc", "ragione sociale", ""},
        {&txIndirizzo, "txIndirizzo", "indirizzo", ""},
        {&txCAP, "txCAP", "CAP", ""},
        {&txCitta, "txCittà", "città", ""},
        {&txPIVA, "txPIVA", "partita IVA", ""},
        {&txTel, "txTel", "telefono", ""},
        {&txFax, "txFax", "fax", ""},
        {&txMail, "txMail", "e-mail", ""},
        {&txWWW, "txWWW", "sito web", ""},
        {&txUltimaRiga, "txUltimaRiga", "ultima riga intestazione (opzionale)", ""},
    };
    auto* g = new QGridLayout(frDatiPV);
    g->setContentsMargins(4, 2, 4, 4);
    g->setSpacing(2);
    g->setHorizontalSpacing(6);
    int i = 0;
    for (const Campo& c : campi) {
        *c.box =
            casellaTesto(QString::fromUtf8(c.nome), larghezzaColonnaNegozio(QString::fromLatin1(c.colonna)));
        connect(*c.box, &QLineEdit::textChanged, this, [this] { segnaNegozio(); });
        // Two fields share a grid row, each with a caption and a box. Field 5 goes to row 5 / 2 =
        // 2, with its caption in column 2 and its box in column 3. After the twelve fields i is
        // 12, so the key below takes row 6.
        const int riga = i;
        g->addWidget(etichetta(QString::fromUtf8(c.didascalia)), riga / 2, (riga % 2) * 2);
        g->addWidget(*c.box, riga / 2, (riga % 2) * 2 + 1);
        ++i;
    }
    g->addWidget(
        pulsante(QStringLiteral("cmdConfReg"), QStringLiteral("configura registratore (ove previsto)")),
        (i + 1) / 2, 0, 1, 2);
    g->setColumnStretch(1, 1);
    g->setColumnStretch(3, 1);
    g->setRowStretch((i + 1) / 2 + 1, 1);
    return frDatiPV;
}

QWidget* frmConfig::creaPannelloPeriodiche() {
    frPeriodiche = new QGroupBox(Traduci(QStringLiteral("operazioni periodiche")));
    frPeriodiche->setObjectName(QStringLiteral("frPeriodiche"));
    cbTipoNumerazione = new QComboBox;
    cbTipoNumerazione->setObjectName(QStringLiteral("cbTipoNumerazione"));
    compatta(cbTipoNumerazione, 30);
    // The position in this list is the stored value, 0 to 5, of gTipoNumeratoreFatture. A new kind
    // of numbering can only be added at the end, and the range test in carica() must then grow
    // with it.
    static const char* tipi[] = {"numerazione annuale standard",
                                 "numerazione annuale seguita da anno a 4 cifre (1/2013)",
                                 "numerazione annuale seguita da anno a 2 cifre (1/13)",
                                 "numerazione annuale preceduta da anno a 4 cifre (2013/1)",
                                 "numerazione annuale preceduta da anno a 2 cifre (13/1)",
                                 "numerazione composta da anno a 2 cifre e numeratore 6 cifre (13000001)"};
    for (const char* t : tipi)
        cbTipoNumerazione->addItem(Traduci(QString::fromLatin1(t)));
    // Removes the selection made by the first addItem(), before the change signal is connected.
    cbTipoNumerazione->setCurrentIndex(-1);
    connect(cbTipoNumerazione, &QComboBox::currentIndexChanged, this, [this] { segnaGenerali(); });
    auto* l = new QVBoxLayout(frPeriodiche);
    l->setContentsMargins(4, 2, 4, 4);
    l->setSpacing(2);
    l->addWidget(etichetta(QStringLiteral("tipo numerazione fatture")));
    l->addWidget(cbTipoNumerazione);
    l->addWidget(pulsante(
        QStringLiteral("cmdAzzeramentiAnnuali"),
        QStringLiteral("azzeramento annuale numeratori (fatture, note cred., ricevute fisc. etc.)")));
    l->addWidget(
        pulsante(QStringLiteral("cmdCaricaDati"), QStringLiteral("carica dati da backup progressivo")));
    l->addStretch();
    return frPeriodiche;
}

QWidget* frmConfig::creaPannelloFE() {
    frAggiuntivi = new QGroupBox(Traduci(QStringLiteral("fattura elettronica")));
    frAggiuntivi->setObjectName(QStringLiteral("frAggiuntivi"));
    txIndirizzoSede = casellaTesto(QStringLiteral("txIndirizzoSede"), 60);
    txCAPSede = casellaTesto(QStringLiteral("txCAPSede"), 5);
    txComune = casellaTesto(QStringLiteral("txComune"), 60);
    txNumeroREA = casellaTesto(QStringLiteral("txNumeroREA"), 20);
    txCapitaleSociale = casellaTesto(QStringLiteral("txCapitaleSociale"), 20);
    txCodDest = casellaTesto(QStringLiteral("txCodDest"), 7);
    txPEC = casellaTesto(QStringLiteral("txPEC"), 255);
    txCodiceFiscale = casellaTesto(QStringLiteral("txCodiceFiscale"), 16);
    // The number is the length of the code at the end of the items. It must agree with the length
    // passed to codiceVoce() and selezionaCodice() for the same list.
    cbProvincia = new ListaConCodice(2);
    cbProvincia->setObjectName(QStringLiteral("cbProvincia"));
    cbProvinciaRea = new ListaConCodice(2);
    cbProvinciaRea->setObjectName(QStringLiteral("cbProvinciaRea"));
    cbRegimeFiscale = new ListaConCodice(4);
    cbRegimeFiscale->setObjectName(QStringLiteral("cbRegimeFiscale"));
    for (QComboBox* cb : {cbProvincia, cbProvinciaRea, cbRegimeFiscale})
        compatta(cb, 20);
    ckSocioUnico = casella(QStringLiteral("ckSocioUnico"), QStringLiteral("socio unico"));
    ckLiquidazione = casella(QStringLiteral("ckLiquidazione"), QStringLiteral("in liquidazione"));
    ckAbilitaFatturaElettronica =
        casella(QStringLiteral("ckAbilitaFatturaElettronica"), QStringLiteral("abilita fattura elettronica"));
    for (QLineEdit* t : {txIndirizzoSede, txCAPSede, txComune, txNumeroREA, txCapitaleSociale, txCodDest,
                         txPEC, txCodiceFiscale})
        connect(t, &QLineEdit::textChanged, this, [this] { segnaNegozio(); });
    for (QComboBox* c : {cbProvincia, cbProvinciaRea, cbRegimeFiscale})
        connect(c, &QComboBox::currentIndexChanged, this, [this] { segnaNegozio(); });
    for (QCheckBox* c : {ckSocioUnico, ckLiquidazione, ckAbilitaFatturaElettronica})
        connect(c, &QCheckBox::toggled, this, [this] { segnaNegozio(); });
    // The check first trims the box, so the text that is judged is the same that a save reads
    // later. It answers false after telling the user, and true when the field may be left.
    onFieldCheck(txCodDest, [this] {
        txCodDest->setText(txCodDest->text().trimmed());
        if (codiceDestinazioneValido(txCodDest->text())) return true;
        avviso(QStringLiteral("Codice destinazione non valido"));
        return false;
    });
    onFieldCheck(txPEC, [this] {
        txPEC->setText(txPEC->text().trimmed());
        if (pecValida(txPEC->text())) return true;
        avviso(QStringLiteral("Indirizzo PEC non valido"));
        return false;
    });
    // The registered office on the left, the company register and tax
    // data on the right.
    auto* g = new QGridLayout(frAggiuntivi);
    g->setContentsMargins(4, 2, 4, 4);
    g->setSpacing(2);
    g->setHorizontalSpacing(6);
    // A caption and its control, side by side.
    const auto coppia = [g](const char* testo, QWidget* w, int riga, int colonna) {
        g->addWidget(etichetta(QString::fromUtf8(testo)), riga, colonna);
        if (w) g->addWidget(w, riga, colonna + 1);
    };
    coppia("SEDE LEGALE", ckAbilitaFatturaElettronica, 0, 0);
    coppia("indirizzo", txIndirizzoSede, 1, 0);
    coppia("CAP", txCAPSede, 2, 0);
    coppia("comune", txComune, 3, 0);
    coppia("provincia", cbProvincia, 4, 0);
    coppia("REA", nullptr, 0, 2);
    coppia("provincia ufficio", cbProvinciaRea, 1, 2);
    coppia("numero REA", txNumeroREA, 2, 2);
    coppia("capitale sociale", txCapitaleSociale, 3, 2);
    auto* soci = new QHBoxLayout;
    soci->addWidget(ckSocioUnico);
    soci->addWidget(ckLiquidazione);
    soci->addStretch();
    g->addLayout(soci, 4, 3);
    coppia("REGIME FISCALE", nullptr, 5, 0);
    g->addWidget(cbRegimeFiscale, 5, 1, 1, 3);
    g->addWidget(etichetta(QStringLiteral("codice fiscale"), false), 6, 0);
    g->addWidget(txCodiceFiscale, 6, 1);
    coppia("codice destinazione", txCodDest, 6, 2);
    coppia("PEC", nullptr, 7, 0);
    g->addWidget(txPEC, 7, 1, 1, 3);
    g->setColumnStretch(1, 1);
    g->setColumnStretch(3, 1);
    g->setRowStretch(8, 1);
    return frAggiuntivi;
}

QWidget* frmConfig::creaReparti() {
    auto* w = new QWidget;
    w->setObjectName(QStringLiteral("picReparti"));
    auto* g = new QGridLayout;
    static const char* titoli[] = {"descrizione", "reparto RDC", "aliquota IVA",
                                   "codice IVA (per vendite a rep.)", "aspetto"};
    for (int c = 0; c < 5; ++c)
        g->addWidget(etichetta(QString::fromLatin1(titoli[c])), 0, c);
    frMonopoli = new QGroupBox(Traduci(QStringLiteral("monopolio")));
    frMonopoli->setObjectName(QStringLiteral("frMonopoli"));
    frMonopoli->setVisible(false);
    auto* lm = new QVBoxLayout(frMonopoli);
    // A single filter serves the register number and rate boxes of all eight departments; the form
    // owns it.
    auto* filtro = new FiltroNumeri(this);
    for (int i = 0; i < 8; ++i) {
        const auto s = static_cast<size_t>(i);
        txDesRep[s] = casellaTesto(indice("txDesRep", i));
        txRepRDC[s] = casellaTesto(indice("txRepRDC", i), 4);
        // Set before the textChanged connection below, so the handlers do not run for it. Loading
        // the same "0" again sends no signal either, which is why carica() sets the enabled state
        // itself.
        txRepRDC[s]->setText(QStringLiteral("0"));
        txIva[s] = casellaTesto(indice("txIva", i), 6);
        txIva[s]->setText(QStringLiteral("0"));
        txRepRDC[s]->installEventFilter(filtro);
        txIva[s]->installEventFilter(filtro);
        cbIva[s] = new QComboBox;
        cbIva[s]->setObjectName(indice("cbIva", i));
        compatta(cbIva[s], 14);
        ckMonopolio[s] =
            casella(indice("ckMonopolio", i), QStringLiteral("reparto ") + QString::number(i + 1), false);
        stRep[s] = new stMultiButton;
        stRep[s]->setObjectName(indice("stRep", i));
        stRep[s]->setMinimumSize(90, 26);
        g->addWidget(txDesRep[s], i + 1, 0);
        g->addWidget(txRepRDC[s], i + 1, 1);
        g->addWidget(txIva[s], i + 1, 2);
        g->addWidget(cbIva[s], i + 1, 3);
        g->addWidget(stRep[s], i + 1, 4);
        lm->addWidget(ckMonopolio[s]);
        connect(txDesRep[s], &QLineEdit::textChanged, this, [this, s](const QString& t) {
            stRep[s]->setCaption(t);
            segnaRepartiTotali();
        });
        connect(txRepRDC[s], &QLineEdit::textChanged, this, [this, s](const QString& t) {
            // A department is usable only with a register number above zero. "0" greys out its
            // description, its VAT code and its key, while the rate and the number itself stay
            // open so that it can be brought back.
            const bool attivo = numeroAllInizio(t) > 0;
            cbIva[s]->setEnabled(attivo);
            txDesRep[s]->setEnabled(attivo);
            stRep[s]->setEnabled(attivo);
            segnaRepartiTotali();
        });
        connect(txIva[s], &QLineEdit::textChanged, this, [this, s](const QString& t) {
            // aliquotaTagliata() answers with a replacement text when the rate is not acceptable.
            // Setting it sends textChanged again, so this handler runs a second time on the
            // shortened text before the first call goes on.
            if (const auto tagliata = aliquotaTagliata(t)) {
                avviso(Traduci(QStringLiteral("Aliquota IVA non corretta")));
                txIva[s]->setText(*tagliata);
            }
            segnaRepartiTotali();
        });
        connect(cbIva[s], &QComboBox::currentIndexChanged, this, [this, s](int i) {
            if (i < 0) return;
            // The items hold the VAT code under Qt::UserRole and the rate under the next role.
            // Choosing a code copies its rate as text, 22.0 as "22", over whatever was in the box.
            // Code that sets both must choose the code first and write the rate afterwards.
            const QVariant a = cbIva[s]->itemData(i, Qt::UserRole + 1);
            txIva[s]->setText(QString::number(a.toDouble()));
            segnaRepartiTotali();
        });
        connect(ckMonopolio[s], &QCheckBox::toggled, this, [this] { segnaRepartiTotali(); });
    }
    auto* basso = new QHBoxLayout;
    basso->addWidget(
        pulsante(QStringLiteral("cmdTabIva"), QStringLiteral("visualizza/modifica tabella IVA")));
    basso->addStretch();
    auto* sinistra = new QVBoxLayout;
    sinistra->addLayout(g);
    sinistra->addLayout(basso);
    sinistra->addStretch();
    auto* l = new QHBoxLayout(w);
    l->addLayout(sinistra, 1);
    l->addWidget(frMonopoli, 0, Qt::AlignTop);
    return w;
}

QWidget* frmConfig::creaTotali() {
    auto* w = new QWidget;
    w->setObjectName(QStringLiteral("picTotali"));
    auto* g = new QGridLayout;
    static const char* titoli[] = {"descrizione",           "totale assegnato", "presente in cassa",
                                   "considera come pagato", "giorni scadenza",  "aspetto risultante"};
    for (int c = 0; c < 6; ++c) {
        QLabel* t = etichetta(QString::fromLatin1(titoli[c]));
        t->setWordWrap(true);
        g->addWidget(t, 0, c);
    }
    QLabel* mezzo = etichetta(QStringLiteral("mezzo pagamento documento elettronico"), false);
    mezzo->setWordWrap(true);
    g->addWidget(mezzo, 0, 6);
    const QStringList voci = vociTotali();
    // Seven rows, but the last one, for meal vouchers, has only a total and a key. The arrays for
    // the description, ticks, days and payment means are filled for rows 0 to 5, so loops over
    // them must stop at 6.
    for (int i = 0; i < 7; ++i) {
        const auto s = static_cast<size_t>(i);
        cbTotali[s] = new QComboBox;
        cbTotali[s]->setObjectName(indice("cbTotali", i));
        cbTotali[s]->addItems(voci);
        cbTotali[s]->setCurrentIndex(-1);
        compatta(cbTotali[s], 12);
        stTot[s] = new stMultiButton;
        stTot[s]->setObjectName(indice("stTot", i));
        stTot[s]->setMinimumSize(90, 26);
        g->addWidget(cbTotali[s], i + 1, 1);
        g->addWidget(stTot[s], i + 1, 5);
        if (i == 6) {
            stTot[s]->setCaption(QStringLiteral("BUONI PASTO"));
            connect(cbTotali[s], &QComboBox::currentIndexChanged, this, [this] { segnaRepartiTotali(); });
            g->addWidget(
                pulsante(QStringLiteral("cmdGestioneBuoniPasto"), QStringLiteral("TIPI BUONI PASTO")), i + 1,
                6);
            continue;
        }
        txDesTOT[s] = casellaTesto(indice("txDesTOT", i));
        // A payment's name is read whole, as its key shows it.
        txDesTOT[s]->setMinimumWidth(larghezzaTesto(*txDesTOT[s], QStringLiteral("CARTA DI CREDITO 00")));
        ckInCassa[s] = casella(indice("ckInCassa", i), QString());
        ckPagato[s] = casella(indice("ckPagato", i), QString());
        txGiorni[s] = casellaTesto(indice("txGiorni", i), 6);
        cbMezzoPagFE[s] = new ListaConCodice(4);
        cbMezzoPagFE[s]->setObjectName(indice("cbMezzoPagFE", i));
        compatta(cbMezzoPagFE[s], 16);
        g->addWidget(txDesTOT[s], i + 1, 0);
        g->addWidget(ckInCassa[s], i + 1, 2, Qt::AlignCenter);
        g->addWidget(ckPagato[s], i + 1, 3, Qt::AlignCenter);
        g->addWidget(txGiorni[s], i + 1, 4);
        g->addWidget(cbMezzoPagFE[s], i + 1, 6);
        connect(cbTotali[s], &QComboBox::currentIndexChanged, this, [this, s](int i) {
            // Choosing a total overwrites the description with the name of that total. carica()
            // therefore selects the total first and writes the stored description after it.
            if (i >= 0) txDesTOT[s]->setText(cbTotali[s]->itemText(i));
            segnaRepartiTotali();
        });
        connect(txDesTOT[s], &QLineEdit::textChanged, this, [this, s](const QString& t) {
            stTot[s]->setCaption(t);
            segnaRepartiTotali();
        });
        connect(txGiorni[s], &QLineEdit::textChanged, this, [this] { segnaRepartiTotali(); });
        // The days are normalised when the field is left and not at each key, so that a half-typed
        // number is not altered under the user's hands.
        onFieldExit(txGiorni[s],
                    [this, s] { txGiorni[s]->setText(giorniNormalizzati(txGiorni[s]->text())); });
        for (QCheckBox* c : {ckInCassa[s], ckPagato[s]})
            connect(c, &QCheckBox::toggled, this, [this] { segnaRepartiTotali(); });
        connect(cbMezzoPagFE[s], &QComboBox::currentIndexChanged, this, [this] { segnaRepartiTotali(); });
    }
    g->setColumnStretch(6, 1);
    // This option was created with the general page. Adding it to the layout here moves it to the
    // totals page, while a findChild() from the form still reaches it by name.
    QCheckBox* avvisa = nullptr;
    for (const OpzioneCasella& o : catalogoOpzioni())
        if (o.controllo == u"ckAvvisaTotale") avvisa = picGenerali->findChild<QCheckBox*>(o.controllo);
    txMaxTotale = casellaTesto(QStringLiteral("txMaxTotale"), 12);
    connect(txMaxTotale, &QLineEdit::textChanged, this, [this] { segnaGenerali(); });
    auto* basso = new QHBoxLayout;
    if (avvisa) basso->addWidget(avvisa);
    basso->addWidget(txMaxTotale);
    basso->addStretch();
    auto* l = new QVBoxLayout(w);
    l->addLayout(g);
    l->addLayout(basso);
    l->addStretch();
    return w;
}

QWidget* frmConfig::creaTasti() {
    auto* w = new QWidget;
    w->setObjectName(QStringLiteral("picTastiRapidi"));
    LVTasti = new QTreeWidget;
    LVTasti->setObjectName(QStringLiteral("LVTasti"));
    LVTasti->setRootIsDecorated(false);
    // The order of the nine columns is shared with carica(), datiTasti(), confermaTasto() and
    // selezionaTasto(), which address them by number.
    LVTasti->setHeaderLabels(
        {Traduci(QStringLiteral("codice")), Traduci(QStringLiteral("descrizione")),
         Traduci(QStringLiteral("prezzo")), Traduci(QStringLiteral("reparto")),
         Traduci(QStringLiteral("descrizione tasto")), QStringLiteral("codice reparto (nascosto)"),
         QStringLiteral("file immagine (nascosto)"), QStringLiteral("pesata"), QStringLiteral("pagina")});
    // The department number, picture, weighing flag and page are hidden but not spare:
    // selezionaTasto() fills the editor from them and datiTasti() passes them to the save.
    for (int c = 5; c < 9; ++c)
        LVTasti->setColumnHidden(c, true);
    connect(LVTasti, &QTreeWidget::itemClicked, this,
            [this](QTreeWidgetItem* it) { selezionaTasto(LVTasti->indexOfTopLevelItem(it)); });

    picDatiArt = new QWidget;
    picDatiArt->setObjectName(QStringLiteral("picDatiArt"));
    picDatiArt->setVisible(false);
    txCodArt = casellaTesto(QStringLiteral("txCodArt"), 20);
    txDesArt = casellaTesto(QStringLiteral("txDesArt"), 100);
    txPrezzo = casellaTesto(QStringLiteral("txPrezzo"), 12);
    txDesTasArt = casellaTesto(QStringLiteral("txDesTasArt"), 20);
    txImgPath = casellaTesto(QStringLiteral("txImgPath"), 100);
    cbRepTasto = new QComboBox;
    cbRepTasto->setObjectName(QStringLiteral("cbRepTasto"));
    compatta(cbRepTasto, 12);
    cbPagina = new QComboBox;
    cbPagina->setObjectName(QStringLiteral("cbPagina"));
    for (int i = 1; i <= 8; ++i)
        cbPagina->addItem(QString::number(i));
    cbPagina->setCurrentIndex(-1);
    ckPesata = casella(QStringLiteral("ckPesata"), QStringLiteral("pesata bilancia"));
    cmdKey = new stMultiButton;
    cmdKey->setObjectName(QStringLiteral("cmdKey"));
    cmdKey->setMinimumSize(90, 60);
    for (QLineEdit* t : {txCodArt, txDesArt, txPrezzo, txDesTasArt})
        connect(t, &QLineEdit::textChanged, this, [this] { segnaTasti(); });
    connect(txDesTasArt, &QLineEdit::textChanged, cmdKey, &stMultiButton::setCaption);
    connect(txImgPath, &QLineEdit::textChanged, this, [this] { cmdOKTasto->setEnabled(true); });
    // The article look-up, the picker and the picture reset are tools too.
    const auto strumentoCampo = [this](const QString& nome) {
        if (strumento()) strumento()(*this, nome);
    };
    onFieldExit(txCodArt, [strumentoCampo] { strumentoCampo(QStringLiteral("txCodArt_LostFocus")); });
    new DoppioClic(txCodArt, [strumentoCampo] { strumentoCampo(QStringLiteral("txCodArt_DblClick")); });
    new DoppioClic(txImgPath, [strumentoCampo] { strumentoCampo(QStringLiteral("txImgPath_DblClick")); });
    // The handler uses cmdOKTasto, which is created further down. The selection of cbPagina was
    // cleared above before this connection, so nothing calls the handler too early.
    connect(cbPagina, &QComboBox::currentIndexChanged, this, [this] { cmdOKTasto->setEnabled(true); });

    auto* g = new QGridLayout(picDatiArt);
    g->setContentsMargins(0, 0, 0, 0);
    g->addWidget(etichetta(QStringLiteral("codice articolo")), 0, 0);
    g->addWidget(txCodArt, 0, 1);
    g->addWidget(etichetta(QStringLiteral("descrizione articolo")), 0, 2);
    g->addWidget(txDesArt, 0, 3, 1, 3);
    g->addWidget(etichetta(QStringLiteral("descrizione tasto")), 1, 0);
    g->addWidget(txDesTasArt, 1, 1);
    g->addWidget(etichetta(QStringLiteral("prezzo")), 1, 2);
    g->addWidget(txPrezzo, 1, 3);
    g->addWidget(etichetta(QStringLiteral("reparto")), 1, 4);
    g->addWidget(cbRepTasto, 1, 5);
    g->addWidget(etichetta(QStringLiteral("file immagine")), 2, 0);
    g->addWidget(txImgPath, 2, 1, 1, 2);
    g->addWidget(pulsante(QStringLiteral("cmdBrowse"), QStringLiteral("cerca immagine")), 2, 3);
    g->addWidget(etichetta(QStringLiteral("pagina")), 2, 4);
    g->addWidget(cbPagina, 2, 5);
    g->addWidget(ckPesata, 3, 1);
    g->addWidget(cmdKey, 0, 6, 4, 1);
    g->setColumnStretch(3, 1);

    cmdAddTasto = pulsante(QStringLiteral("cmdAddTasto"), QStringLiteral("aggiungi tasto rapido"));
    cmdDelTasto = pulsante(QStringLiteral("cmdDelTasto"), QStringLiteral("elimina tasto rapido"));
    cmdOKTasto = pulsante(QStringLiteral("cmdOKTasto"), QStringLiteral("conferma tasto rapido"));
    // Deleting needs a chosen row and confirming needs an edit. selezionaTasto() enables the first
    // key, segnaTasti() and the picture and page handlers the second.
    cmdDelTasto->setEnabled(false);
    cmdOKTasto->setEnabled(false);
    connect(cmdAddTasto, &stMultiButton::Click, this, [this] { aggiungiTasto(); });
    connect(cmdDelTasto, &stMultiButton::Click, this, [this] { eliminaTasto(); });
    connect(cmdOKTasto, &stMultiButton::Click, this, [this] { confermaTasto(); });
    auto* pulsanti = new QHBoxLayout;
    pulsanti->addWidget(cmdAddTasto);
    pulsanti->addWidget(cmdDelTasto);
    pulsanti->addWidget(cmdOKTasto);
    pulsanti->addStretch();
    auto* l = new QVBoxLayout(w);
    l->addWidget(LVTasti, 1);
    l->addLayout(pulsanti);
    l->addWidget(picDatiArt);
    return w;
}

QWidget* frmConfig::creaPagine() {
    auto* w = new QWidget;
    w->setObjectName(QStringLiteral("picPagine"));
    auto* g = new QGridLayout(w);
    g->addWidget(etichetta(QStringLiteral("descrizione")), 0, 0);
    g->addWidget(etichetta(QStringLiteral("aspetto")), 0, 1);
    g->addWidget(etichetta(QStringLiteral("percorso immagini")), 0, 2);
    for (int i = 0; i < 8; ++i) {
        const auto s = static_cast<size_t>(i);
        txDesPag[s] = casellaTesto(indice("txDesPag", i), 15);
        txImgPag[s] = casellaTesto(indice("txImgPag", i));
        cmdPag[s] = new stMultiButton;
        cmdPag[s]->setObjectName(indice("cmdPag", i));
        // The default caption stays until the description changes. Loading an empty description
        // into the empty box sends no signal, so such a page keeps "Pag. 1" and so on.
        cmdPag[s]->setCaption(QStringLiteral("Pag. ") + QString::number(i + 1));
        cmdPag[s]->setPictureResize(true);
        cmdPag[s]->setMinimumSize(90, 28);
        g->addWidget(txDesPag[s], i + 1, 0);
        g->addWidget(cmdPag[s], i + 1, 1);
        g->addWidget(txImgPag[s], i + 1, 2);
        // The page number is part of the key's name, "cmdScegliImg_0" to "cmdScegliImg_7", and the
        // name is all the tool runner receives to tell which page is meant.
        g->addWidget(pulsante(indice("cmdScegliImg", i), QStringLiteral("scegli immagine")), i + 1, 3);
        connect(txDesPag[s], &QLineEdit::textChanged, this, [this, s](const QString& t) {
            cmdPag[s]->setCaption(t);
            segnaPagine();
        });
        connect(txImgPag[s], &QLineEdit::textChanged, this, [this] { segnaPagine(); });
    }
    g->setColumnStretch(2, 1);
    g->setRowStretch(9, 1);
    return w;
}

// ---------------------------------------------------------------- marks

void frmConfig::segnaDB() {
    // One mark for each group of settings, so that a save can limit itself to the groups that
    // changed. The signals that lead here do not tell the user's edits from values set by the
    // program; carica() deals with that by clearing marks when it ends.
    segni.db = true;
    cmdSalva->setEnabled(true);
}
void frmConfig::segnaNomi() {
    segni.nomi = true;
    cmdSalva->setEnabled(true);
}
void frmConfig::segnaGenerali() {
    segni.generali = true;
    cmdSalva->setEnabled(true);
}
void frmConfig::segnaNegozio() {
    segni.negozio = true;
    cmdSalva->setEnabled(true);
}
void frmConfig::segnaRepartiTotali() {
    segni.repartiTotali = true;
    cmdSalva->setEnabled(true);
}
void frmConfig::segnaTasti() {
    segni.tasti = true;
    // The key editor has a confirmation of its own: an edited field reaches the list only through
    // confermaTasto(), so an edit enables that key together with the save key.
    cmdOKTasto->setEnabled(true);
    cmdSalva->setEnabled(true);
}
void frmConfig::segnaPagine() {
    segni.pagine = true;
    cmdSalva->setEnabled(true);
}

// ---------------------------------------------------------------- switches

void frmConfig::mostraPagina(const QString& chiave) {
    for (int i = 0; i < TabStrip->count(); ++i) {
        if (TabStrip->widget(i)->property("chiave").toString() == chiave) {
            TabStrip->setCurrentIndex(i);
            // Repeated here because no currentChanged signal comes when the requested page is
            // already the current one, and ckMonopoli may have changed in the meantime.
            if (i == 1) frMonopoli->setVisible(ckMonopoli->isChecked());
            return;
        }
    }
}

void frmConfig::mostraPannello(int indice) {
    if (indice < 0 || indice > 3) return;
    // Checking the button sends toggled, which calls this function again with the same index. The
    // inner call finds the button checked, so the recursion stops after one step.
    if (!opDati[static_cast<size_t>(indice)]->isChecked())
        opDati[static_cast<size_t>(indice)]->setChecked(true);
    pannelli->setCurrentIndex(indice);
    // Only the panel shown asks for room: a hidden one, never laid out in
    // the window's type yet, would ask for more than it needs.
    for (int i = 0; i < pannelli->count(); ++i)
        pannelli->widget(i)->setSizePolicy(i == indice ? QSizePolicy::Preferred : QSizePolicy::Ignored,
                                           i == indice ? QSizePolicy::Preferred : QSizePolicy::Ignored);
    for (int i = 0; i < 4; ++i) {
        QRadioButton* o = opDati[static_cast<size_t>(i)];
        // The chosen button is drawn black on white and the others in the program's colours. The
        // style sheet is rewritten for all four at each change, so no button keeps the look of an
        // earlier choice.
        const QColor sfondo = i == indice ? QColor(Qt::white) : vbColor(gColButtons);
        const QColor testo = i == indice ? QColor(Qt::black) : vbColor(gColTextOnWindow);
        o->setStyleSheet(QStringLiteral("QRadioButton { background-color: %1; color: %2; }")
                             .arg(sfondo.name(), testo.name()));
    }
}

void frmConfig::vistaSoloDatabase() {
    // From here on salva() takes the short path, which saves only the database choice and then
    // closes the window.
    m_soloDatabase = true;
    // Without the tabs the keys go below the frame.
    TabStrip->setCornerWidget(nullptr, Qt::TopRightCorner);
    layout()->addWidget(tastiFinestra);
    layout()->setAlignment(tastiFinestra, Qt::AlignRight);
    // Removing the corner widget from the tabs hides it, so it has to be shown again in its new
    // place.
    tastiFinestra->show();
    TabStrip->tabBar()->hide();
    TabStrip->setCurrentWidget(picGenerali);
    frRegCassa->hide();
    // The panels' settings are neither read yet nor written by this view.
    for (QRadioButton* o : opDati)
        o->hide();
    pannelli->hide();
    cmdOperatori->hide();
    cmdAnnulla->show();
    // The dialog can be confirmed without touching a field, for instance to accept the values it
    // opened with.
    cmdSalva->setEnabled(true);
    setWindowTitle(Traduci(QStringLiteral("tipo e dislocazione archivi")));
}

// Brings the tab and the panel that hold the control to the front before giving it the focus, as a
// control on a hidden page could not take it. The save steps use this to lead the user to a
// refused field. An unknown name changes nothing.
void frmConfig::focus(const QString& nomeControllo) {
    auto* w = findChild<QWidget*>(nomeControllo);
    if (!w) return;
    for (int i = 0; i < TabStrip->count(); ++i)
        if (TabStrip->widget(i)->isAncestorOf(w)) TabStrip->setCurrentIndex(i);
    for (int i = 0; i < 4; ++i)
        if (pannelli->widget(i)->isAncestorOf(w)) mostraPannello(i);
    if (TabStrip->currentIndex() == 1) frMonopoli->setVisible(ckMonopoli->isChecked());
    w->setFocus();
}

// ---------------------------------------------------------------- loading

void frmConfig::sceltaDatabase(int i) {
    // Searched by name, as the caption is not kept in a member; creaDatabase() must go on naming
    // it "Label1_1".
    auto* etichettaPercorso = findChild<QLabel*>(QStringLiteral("Label1_1"));
    if (i == 1) {
        etichettaPercorso->setText(QStringLiteral("percorso archivio"));
        picDBSQL->hide();
    } else if (i == 2) {
        etichettaPercorso->setText(QStringLiteral("percorso file condivisi di Banconova"));
        picDBSQL->show();
    } else {
        // The local choice writes the program folder over the folder shown. Callers that want
        // another folder to stay on view must set it again after this call.
        mostraPercorso(lbDataPath, cartellaProgramma() + QLatin1Char('/'));
        picDBSQL->hide();
    }
    // With a local database the folder is fixed, so there is nothing to browse for.
    cmdBrowseDataPath->setVisible(i != 0);
    // A server database is made on the server beforehand.
    ckCrea->setEnabled(i != 2);
    // The tick is also removed, since a disabled box could otherwise carry a request for a new
    // file over to the server choice.
    if (i == 2) ckCrea->setChecked(false);
    if (auto* b = findChild<QGroupBox*>(QStringLiteral("frBackup"))) b->setVisible(i != 2);
    // Reached during loading as well, through the radio buttons; carica() drops the mark at its
    // end.
    segnaDB();
}

void frmConfig::caricaDatabase() {
    const QString programma = cartellaProgramma() + QLatin1Char('/');
    QString percorso = read(cfg::DBConfig::DataPath);
    if (percorso.isEmpty()) percorso = programma;
    mostraPercorso(lbDataPath, percorso);
    // The stored type knows only 1 for a database file and 2 for a server. Local and remote both
    // have type 1 and are told apart by the folder: with the program in "/opt/prog", the folder
    // "/opt/prog/" is local and "/mnt/dati/" is remote.
    const int tipo = static_cast<int>(LeggiNumero(read(cfg::DBConfig::DBType)));
    if (tipo == 2)
        opDB[2]->setChecked(true);
    else if (tipo == 1 && (percorso == programma || percorso == cartellaProgramma()))
        opDB[0]->setChecked(true);
    else if (tipo == 1)
        opDB[1]->setChecked(true);
    else
        sceltaDatabase(0);
    // Shown a second time because the local layout chosen above has just replaced the folder with
    // the program's own.
    mostraPercorso(lbDataPath, percorso);
    txDBName->setText(read(cfg::DBConfig::DBName));
    txServer->setText(read(cfg::DBConfig::DBServer));
    txUser->setText(read(cfg::DBConfig::DBUser));
    // The password comes from the data of the database in use and not from a stored setting, as
    // the other fields do.
    if (servizi().databaseCorrente) txPassword->setText(servizi().databaseCorrente().password);
    ckTrusted->setChecked(LeggiNumero(read(cfg::DBConfig::Trusted)) != 0);
}

DatiDatabase frmConfig::datiDatabase() const {
    // Starts from the data of the database in use, so fields of DatiDatabase that the form does
    // not show keep their values. Without that service the structure starts with its defaults.
    DatiDatabase d = servizi().databaseCorrente ? servizi().databaseCorrente() : DatiDatabase{};
    d.tipo = opDB[2]->isChecked() ? 2 : 1;
    // For the local choice the folder is computed again and not read from the label, so it holds
    // whatever the label shows.
    d.dataPath = opDB[0]->isChecked() ? cartellaProgramma() + QLatin1Char('/') : percorsoDaVista(lbDataPath);
    d.nome = txDBName->text().trimmed();
    d.server = txServer->text().trimmed();
    d.utente = txUser->text().trimmed();
    // Taken exactly as typed, while the name, server and user are trimmed: a blank may belong to a
    // password.
    d.password = txPassword->text();
    d.trusted = ckTrusted->isChecked();
    return d;
}

void frmConfig::modoRegistro(int modo) {
    // The modes are 0 for no register, 1 for one connected here and 2 for one on another
    // workstation. The register number and three of the options show only in mode 2, the
    // connection fields only in mode 1, and the receipt settings in modes 0 and 1.
    const bool altra = modo == 2;
    for (QWidget* w : std::initializer_list<QWidget*>{
             lbNumReg, cbNumReg, findChild<QWidget*>(QStringLiteral("ckApriCassetto")),
             findChild<QWidget*>(QStringLiteral("ckBuoniSuSF")),
             findChild<QWidget*>(QStringLiteral("ckScontrinoParlante"))})
        if (w) w->setVisible(altra);
    picRiceFis->setVisible(!altra);
    picRegistratore->setVisible(modo == 1);
    // The receipt frame is hidden in this mode, but the save still reads its boxes. Unticking the
    // option keeps a choice the user can no longer see from being stored as active.
    if (altra)
        if (auto* r = findChild<QCheckBox*>(QStringLiteral("ckRicevuteFiscali"))) r->setChecked(false);
    segnaGenerali();
}

void frmConfig::caricaRegistro() {
    // The till's own port stays open: listing the devices needs no close here.
    lstCom->clear();
    for (const QString& p : EnumSerialPorts()) {
        lstCom->addItem(p, numeroPorta(p));
        if (numeroPorta(p) == gPortaRDC) lstCom->setCurrentIndex(lstCom->count() - 1);
    }
    // The first addItem() selected its item by itself. With gPortaRDC at 3 and only port 1
    // present, findData(3) gives -1 and the selection is removed, so the list does not show a port
    // that was never configured.
    if (gPortaRDC <= 0 || lstCom->findData(static_cast<int>(gPortaRDC)) < 0) lstCom->setCurrentIndex(-1);
    txIP->setText(read(UserKey{kAppBanconova, QStringLiteral("RDC"), QStringLiteral("IP"), QString()}));
    txPort->setText(QString::number(static_cast<qint64>(Val(read(
        UserKey{kAppBanconova, QStringLiteral("RDC"), QStringLiteral("PORTA"), QStringLiteral("9100")})))));
    // Selecting the model runs the handler connected in creaRegistro(), which shows the port list
    // or the address boxes that suit it. A position of -1 leaves them as they are.
    lstModelli->setCurrentIndex(posizioneModello(gModelloRDC));
    ckRT->setChecked(modoRTImpostato());
}

void frmConfig::mostraImmagine(stMultiButton* b, const QString& nome) {
    const std::optional<QString> file = fileImmagine(gDataPath, nome);
    // A refused or empty name gives an empty picture, which replaces the one shown before.
    b->setInsidePicture(file ? QPixmap(*file) : QPixmap());
}

void frmConfig::carica() {
    m_caricamento = true;
    // lists
    const auto voci = [](QComboBox* cb, const QList<QPair<QString, QString>>& codici) {
        QSignalBlocker b(cb);
        cb->clear();
        for (const auto& [codice, descrizione] : codici)
            cb->addItem(descrizione + QString(100, QLatin1Char(' ')) + codice);
        cb->setCurrentIndex(-1);
    };
    if (servizi().province) {
        const auto province = servizi().province();
        voci(cbProvincia, province);
        voci(cbProvinciaRea, province);
    }
    if (servizi().regimiFiscali) voci(cbRegimeFiscale, servizi().regimiFiscali());
    // The lists must be filled by now: a code is searched among the items, and one that is not
    // found leaves the list without a selection.
    selezionaCodice(cbProvincia, gAzSedeProvincia, 2);
    selezionaCodice(cbProvinciaRea, gAzProvinciaREA, 2);
    selezionaCodice(cbRegimeFiscale, gAzRegimeFiscale, 4);
    // The limits match the six items of the list; a value outside them selects nothing.
    cbTipoNumerazione->setCurrentIndex(
        gTipoNumeratoreFatture >= 0 && gTipoNumeratoreFatture <= 5 ? gTipoNumeratoreFatture : -1);
    const int numero = static_cast<int>(LeggiNumero(read(cfg::RDC::NumeroRDC)));
    cbNumReg->setCurrentIndex(numero >= 0 && numero <= 9 ? numero : -1);
    const int stato = static_cast<int>(LeggiNumero(read(cfg::RDC::Stato)));
    if (stato >= 0 && stato <= 2) {
        opRegistratore[static_cast<size_t>(stato)]->setChecked(true);
        // Called even though checking the button normally does the same, because a button that is
        // already checked sends no signal and the fields must still be arranged.
        modoRegistro(stato);
    }

    // receipt-printer ports
    const QStringList porte = EnumSerialPorts();
    for (QComboBox* cb : {cbStampanteRicevute, cbStampanteNonFiscale}) {
        cb->clear();
        // "Nessuna" has the data 0, which is also what a list without a selection yields when the
        // save reads it as a number.
        cb->addItem(QStringLiteral("nessuna"), 0);
        for (const QString& p : porte)
            cb->addItem(p, numeroPorta(p));
    }
    // findData() answers -1 for a port that is not among the items, and the list then shows no
    // choice.
    cbStampanteRicevute->setCurrentIndex(cbStampanteRicevute->findData(
        portaSelezionata(porte, read(cfg::RDC::PortaStampanteRicevutaFiscale))));
    cbStampanteNonFiscale->setCurrentIndex(cbStampanteNonFiscale->findData(
        portaSelezionata(porte, read(cfg::RDC::PortaStampanteRicevutaNonFiscale))));

    caricaDatabase();

    // workstation options
    for (const OpzioneCasella& o : catalogoOpzioni())
        if (auto* c = findChild<QCheckBox*>(o.controllo)) c->setChecked(opzioneSpuntata(o));
    ckMonopoli->setChecked(read(cfg::MONOPOLI::ATTIVATO) == u"1");
    for (size_t i = 0; i < 8; ++i)
        ckMonopolio[i]->setChecked(gMonopoliRep[i]);
    ckBackup->setChecked(LeggiNumero(read(cfg::Config::BackupSuChiusure)) != 0);
    ckPulizia->setChecked(LeggiNumero(read(cfg::Config::PuliziaSuChiusure)) != 0);
    mostraPercorso(lbBackupPath, read(cfg::Config::PercorsoBackup));
    // sceltaSchermo() folds the two globals into one position, which must lie between 0 and 2 to
    // address a button; salvaSceltaSchermo() takes the same position on saving.
    opSchermo[static_cast<size_t>(sceltaSchermo(gAutoResize, gIS4_3))]->setChecked(true);
    txAltezzaRicFisc->setText(QString::number(LeggiNumero(read(cfg::RDC::AltezzaRicevutaFiscale))));
    txMaxTotale->setText(Format(gMaxTotale, QStringLiteral("#0.00")));

    // the dialog's connection
    m_conn = std::make_unique<db::Connection>();
    // This flag records whether the pages that come from the database were filled. salva() passes
    // it to the runner, nomi() skips the category names without it, and connessione() then takes
    // the store code from the settings: boxes that were never loaded are empty and must not be
    // taken for data.
    m_pagineCaricate = db::ApriConnessione(*m_conn, gConnectionString, true);
    if (m_pagineCaricate) {
        cmdOperatori->setVisible(gOpAdmin);
        // e-invoice payment means
        db::Recordset rs;
        if (db::ApriRecordset(rs, QStringLiteral("SELECT * FROM MODALITAPAGAMENTOFE ORDER BY MP_DESCRIZIONE"),
                              *m_conn, db::cursortype::ForwardOnly, db::locktype::ReadOnly)) {
            for (; !rs.eof(); rs.moveNext()) {
                // Same shape as the other lists with a code at the end, here with 50 blanks. The
                // last 4 characters are read back by selezionaCodice() and codiceVoce().
                const QString voce = NzStr(rs.value(QStringLiteral("MP_DESCRIZIONE")), QString()) +
                                     QString(50, QLatin1Char(' ')) +
                                     NzStr(rs.value(QStringLiteral("MP_CODICE")), QString());
                for (QComboBox* cb : cbMezzoPagFE)
                    cb->addItem(voce);
            }
            rs.close();
        }
        // Adding the first item selected it in each list. The selection is cleared again, and the
        // stored payment means is chosen further down, once the totals are read.
        for (QComboBox* cb : cbMezzoPagFE)
            cb->setCurrentIndex(-1);

        DatiNegozio d;
        leggiNegozio(*m_conn, d);
        txCodPV->setText(d.codPV);
        txRagSoc->setText(d.ragSoc);
        txRigaMarchio->setText(d.rigaMarchio);
        txIndirizzo->setText(d.indirizzo);
        txCAP->setText(d.cap);
        txCitta->setText(d.citta);
        txPIVA->setText(d.piva);
        txTel->setText(d.tel);
        txFax->setText(d.fax);
        txMail->setText(d.mail);
        txWWW->setText(d.www);
        txUltimaRiga->setText(d.ultimaRiga);
        txCarMer1->setText(d.catMer1);
        txCatMer2->setText(d.catMer2);
        txCodiceFiscale->setText(d.codiceFiscale);
        ckAbilitaFatturaElettronica->setChecked(d.feAbilitata);
        txCodDest->setText(d.codDest);
        txPEC->setText(d.pec);
        txNumeroREA->setText(d.numeroRea);
        txCapitaleSociale->setText(d.capitaleSociale);
        ckSocioUnico->setChecked(d.socioUnico);
        ckLiquidazione->setChecked(d.liquidazione);
        txIndirizzoSede->setText(d.sedeIndirizzo);
        txCAPSede->setText(d.sedeCap);
        txComune->setText(d.sedeComune);

        // VAT codes, departments
        ricaricaIva();
        PaginaRepartiTotali p;
        leggiRepartiTotali(*m_conn, p);
        for (size_t i = 0; i < 8; ++i) {
            const RigaReparto& r = p.reparti[i];
            // The code is selected before the rate is written, because the selection copies the
            // rate of the VAT table into txIva. In this order the rate stored for the department
            // has the last word. The VAT lists have to be filled already for findData() to find
            // anything.
            if (r.codIva) cbIva[i]->setCurrentIndex(cbIva[i]->findData(*r.codIva));
            txIva[i]->setText(r.aliquota);
            txRepRDC[i]->setText(r.repRDC);
            txDesRep[i]->setText(r.descrizione);
            // A row without a register number stays disabled from the start.
            const bool attivo = numeroAllInizio(r.repRDC) > 0;
            cbIva[i]->setEnabled(attivo);
            txDesRep[i]->setEnabled(attivo);
            stRep[i]->setEnabled(attivo);
        }
        if (db::ApriRecordset(rs, QStringLiteral("SELECT RP_ID, RP_DESCRIZIONE FROM RDC_REPARTI"), *m_conn,
                              db::cursortype::ForwardOnly, db::locktype::ReadOnly)) {
            // Each item carries the department number as its data. The fast keys store that
            // number, so the description may change without breaking the link.
            for (; !rs.eof(); rs.moveNext())
                cbRepTasto->addItem(NzStr(rs.value(QStringLiteral("RP_DESCRIZIONE")), QString()),
                                    Nz(rs.value(QStringLiteral("RP_ID"))).toInt());
            rs.close();
        }
        cbRepTasto->setCurrentIndex(-1);
        for (size_t i = 0; i < 6; ++i) {
            const RigaTotale& t = p.totali[i];
            // The total goes before the description, as its handler writes the name of the total
            // into txDesTOT. The stored description then replaces it.
            cbTotali[i]->setCurrentIndex(t.totale);
            ckInCassa[i]->setChecked(t.inCassa);
            txDesTOT[i]->setText(t.descrizione);
            txGiorni[i]->setText(t.giorni);
            ckPagato[i]->setChecked(t.pagato);
            selezionaCodice(cbMezzoPagFE[i], t.mezzoFE, 4);
        }
        cbTotali[6]->setCurrentIndex(p.totaleBuoni);

        // fast keys and pages
        std::vector<RigaTasto> tasti;
        leggiTasti(*m_conn, tasti);
        for (const RigaTasto& r : tasti) {
            // Creating the item with the list as its parent appends it, so the rows keep the TR_ID
            // order of leggiTasti(), and a save numbers them again in the order shown.
            auto* it = new QTreeWidgetItem(LVTasti, QStringList{r.codice, r.descrizione, r.prezzo, r.reparto,
                                                                r.descTasto, r.codReparto, r.immagine,
                                                                r.pesata, r.pagina});
            if (const auto f = fileImmagine(gDataPath, r.immagine)) it->setIcon(0, QIcon(*f));
        }
        std::array<PaginaTasti, 8> pagine;
        leggiPagine(*m_conn, pagine);
        for (size_t i = 0; i < 8; ++i) {
            // A page without a stored row keeps its default caption and empty boxes.
            if (!pagine[i].caricata) continue;
            // There are three cases: a picture that loads is shown with its name, a name that
            // yields no picture leaves the box empty, and a page without a name gets the blank
            // picture of the program folder. datiPagine() reads the box, so what is shown here is
            // what a save of the pages writes.
            if (!pagine[i].immagine.isEmpty()) {
                const auto f = fileImmagine(gDataPath, pagine[i].immagine);
                const QPixmap px = f ? QPixmap(*f) : QPixmap();
                if (!px.isNull()) {
                    cmdPag[i]->setInsidePicture(px);
                    txImgPag[i]->setText(pagine[i].immagine);
                } else {
                    txImgPag[i]->clear();
                }
            } else {
                cmdPag[i]->setInsidePicture(QPixmap(cartellaProgramma() + QStringLiteral("/empty.gif")));
            }
            txDesPag[i]->setText(pagine[i].descrizione);
        }
        caricaRegistro();
    }

    // final steps
    cmdSalva->setEnabled(false);
    // Filling the controls ran the change handlers, which set marks and enabled the save key. Both
    // are taken back here, after the last fill, so code that loads further values belongs above
    // this point.
    segni.negozio = segni.db = segni.repartiTotali = segni.tasti = false;
    if (auto* r = findChild<QWidget*>(QStringLiteral("cmdStampantiRistorazione")))
        r->setVisible(gRistorazione);
    ImpostaStileForm(*this);
    TabStrip->setCurrentIndex(0);
    // The window opens on the store data. The call also gives the option buttons their colours and
    // limits the size request to the visible panel.
    mostraPannello(1);
    m_caricamento = false;
}

// ---------------------------------------------------------------- rows

DatiNegozio frmConfig::datiNegozio() const {
    // Takes the texts as they are typed, without trimming or checks; the save step hands them to
    // controllaDatiFE() and salvaNegozio(). A list without a selection gives an empty code.
    DatiNegozio d;
    d.codPV = txCodPV->text();
    d.ragSoc = txRagSoc->text();
    d.rigaMarchio = txRigaMarchio->text();
    d.indirizzo = txIndirizzo->text();
    d.cap = txCAP->text();
    d.citta = txCitta->text();
    d.piva = txPIVA->text();
    d.tel = txTel->text();
    d.fax = txFax->text();
    d.mail = txMail->text();
    d.www = txWWW->text();
    d.ultimaRiga = txUltimaRiga->text();
    d.catMer1 = txCarMer1->text();
    d.catMer2 = txCatMer2->text();
    d.codiceFiscale = txCodiceFiscale->text();
    d.feAbilitata = ckAbilitaFatturaElettronica->isChecked();
    d.codDest = txCodDest->text();
    d.pec = txPEC->text();
    d.provinciaRea = codiceVoce(cbProvinciaRea, 2);
    d.numeroRea = txNumeroREA->text();
    d.capitaleSociale = txCapitaleSociale->text();
    d.socioUnico = ckSocioUnico->isChecked();
    d.liquidazione = ckLiquidazione->isChecked();
    d.regimeFiscale = codiceVoce(cbRegimeFiscale, 4);
    d.sedeIndirizzo = txIndirizzoSede->text();
    d.sedeCap = txCAPSede->text();
    d.sedeComune = txComune->text();
    d.sedeProvincia = codiceVoce(cbProvincia, 2);
    return d;
}

PaginaRepartiTotali frmConfig::datiRepartiTotali() const {
    PaginaRepartiTotali p;
    for (size_t i = 0; i < 8; ++i) {
        RigaReparto& r = p.reparti[i];
        r.descrizione = txDesRep[i]->text();
        r.repRDC = txRepRDC[i]->text();
        r.aliquota = txIva[i]->text();
        // The code stays unset when nothing is selected, which keeps "no VAT code" apart from a
        // code with the value 0. carica() tests the same optional before selecting.
        if (cbIva[i]->currentIndex() >= 0) r.codIva = cbIva[i]->currentData().toInt();
        r.monopolio = ckMonopolio[i]->isChecked();
    }
    for (size_t i = 0; i < 6; ++i) {
        RigaTotale& t = p.totali[i];
        t.descrizione = txDesTOT[i]->text();
        // The position is the stored value, as the items are those of vociTotali() in their own
        // order; -1 stands for no total assigned.
        t.totale = cbTotali[i]->currentIndex();
        t.inCassa = ckInCassa[i]->isChecked();
        t.pagato = ckPagato[i]->isChecked();
        t.giorni = txGiorni[i]->text();
        t.mezzoFE = codiceVoce(cbMezzoPagFE[i], 4);
    }
    // The meal-voucher row has no further fields, so its total travels outside the array of six.
    p.totaleBuoni = cbTotali[6]->currentIndex();
    return p;
}

std::vector<RigaTasto> frmConfig::datiTasti() const {
    std::vector<RigaTasto> out;
    for (int i = 0; i < LVTasti->topLevelItemCount(); ++i) {
        const QTreeWidgetItem* it = LVTasti->topLevelItem(i);
        // The initialiser follows the field order of RigaTasto, which is the column order of the
        // list. All nine are strings, so the compiler would not notice a swap after a field or a
        // column is moved.
        out.push_back(RigaTasto{it->text(0), it->text(1), it->text(2), it->text(3), it->text(4), it->text(5),
                                it->text(6), it->text(7), it->text(8)});
    }
    return out;
}

std::array<PaginaTasti, 8> frmConfig::datiPagine() const {
    // The caricata flag is left false, as it matters only after reading; salvaPagine() does not
    // look at it.
    std::array<PaginaTasti, 8> p;
    for (size_t i = 0; i < 8; ++i) {
        p[i].descrizione = txDesPag[i]->text();
        p[i].immagine = txImgPag[i]->text();
    }
    return p;
}

// ---------------------------------------------------------------- key editor

void frmConfig::aggiungiTasto() {
    for (QLineEdit* t : {txImgPath, txCodArt, txDesArt, txPrezzo, txDesTasArt})
        t->clear();
    cbRepTasto->setCurrentIndex(-1);
    picDatiArt->show();
    LVTasti->clearSelection();
    // Having no current row is what tells confermaTasto() to append a new one. Clearing the
    // selection alone would leave the old row current, and the new key would be written over it.
    LVTasti->setCurrentItem(nullptr);
    cmdKey->setInsidePicture(QPixmap(cartellaProgramma() + QStringLiteral("/empty.gif")));
}

void frmConfig::eliminaTasto() {
    QTreeWidgetItem* it = LVTasti->currentItem();
    if (!it) return;
    // Deleting the item also takes it out of the list, so no separate removal is needed.
    delete it;
    // The save rewrites the keys only when they are marked changed.
    segni.tasti = true;
    cmdSalva->setEnabled(true);
    cmdOKTasto->setEnabled(false);
    picDatiArt->hide();
}

// All the checks come before the first write to the list, so a refused key leaves its row as it
// was. On success the fields go into the current row, or into a new one when there is none. The
// database is not touched: that is left to the save.
bool frmConfig::confermaTasto() {
    // Tells the user, moves to the field concerned and answers false, so that each check can
    // return its result directly.
    const auto rifiuta = [](const char* avvisoTesto, QWidget* w) {
        avviso(Traduci(QString::fromUtf8(avvisoTesto)));
        w->setFocus();
        return false;
    };
    if (txDesArt->text().trimmed().isEmpty()) return rifiuta("La descrizione è indispensabile", txDesArt);
    if (txDesTasArt->text().trimmed().isEmpty())
        return rifiuta("La descrizione del tasto è indispensabile", txDesTasArt);
    if (cbRepTasto->currentIndex() < 0) return rifiuta("E' indispensabile scegliere un reparto", cbRepTasto);
    if (cbPagina->currentIndex() < 0) return rifiuta("E' indispensabile scegliere una pagina", cbPagina);
    // A stored name is a file of the folder "immagini", nowhere else.
    const QString immagine = txImgPath->text().trimmed();
    if (!immagine.isEmpty() && !fileImmagine(gDataPath, immagine))
        return rifiuta("Nome del file immagine non valido", txImgPath);
    QTreeWidgetItem* it = LVTasti->currentItem();
    if (!it) {
        it = new QTreeWidgetItem(LVTasti);
        // The new row becomes current, so a further confirmation rewrites it instead of adding
        // another.
        LVTasti->setCurrentItem(it);
    }
    it->setText(0, txCodArt->text().trimmed());
    it->setText(1, txDesArt->text().trimmed());
    // The price is parsed and formatted again, so the list shows the same form as the rows loaded
    // from the table, however it was typed.
    it->setText(2, Format(Currency::fromDouble(LeggiNumero(txPrezzo->text())), gFormatoValuta));
    it->setText(3, cbRepTasto->currentText());
    it->setText(4, txDesTasArt->text().trimmed());
    // Column 3 holds the description for display and column 5 the number, which is the one
    // salvaTasti() stores. Both come from the same selection and must be written together.
    it->setText(5, QString::number(cbRepTasto->currentData().toInt()));
    it->setText(6, txImgPath->text().trimmed());
    it->setText(7, ckPesata->isChecked() ? QStringLiteral("1") : QStringLiteral("0"));
    it->setText(8, cbPagina->currentText());
    const auto f = fileImmagine(gDataPath, it->text(6));
    // An empty icon is set when there is no picture, so a key whose picture was removed does not
    // keep the old one.
    it->setIcon(0, f ? QIcon(*f) : QIcon());
    cmdOKTasto->setEnabled(false);
    picDatiArt->hide();
    return true;
}

void frmConfig::selezionaTasto(int riga) {
    QTreeWidgetItem* it = LVTasti->topLevelItem(riga);
    // A position outside the list gives no item, and the editor stays as it is.
    if (!it) return;
    LVTasti->setCurrentItem(it);
    txCodArt->setText(it->text(0));
    txDesArt->setText(it->text(1));
    txPrezzo->setText(it->text(2));
    txDesTasArt->setText(it->text(4));
    // The department is found by its number in the hidden column, not by its description. A number
    // that no longer exists selects nothing, and confermaTasto() then asks for a choice.
    cbRepTasto->setCurrentIndex(cbRepTasto->findData(static_cast<int>(LeggiNumero(it->text(5)))));
    QString img = it->text(6);
    // Cuts the drive and its separator: "C:\pane.png" is shown as "pane.png". Confirming the key
    // afterwards stores the short name.
    if (img.size() > 1 && img.at(1) == QLatin1Char(':')) img = img.mid(3);
    txImgPath->setText(img);
    ckPesata->setChecked(LeggiNumero(it->text(7)) != 0);
    // Pages are stored from 1 and the list counts from 0, so page 1 selects position 0. A stored 0
    // gives -1, which is no selection.
    cbPagina->setCurrentIndex(static_cast<int>(LeggiNumero(it->text(8))) - 1);
    mostraImmagine(cmdKey, it->text(6));
    picDatiArt->show();
    cmdDelTasto->setEnabled(true);
}

// ---------------------------------------------------------------- saving

class frmConfig::Passi : public PassiSalvataggio {
public:
    // One object serves one save. connessione() opens m_conn, and the later steps write through
    // it; a step answers Avanti to let the save go on and Fine to stop it. The values come from
    // the form, which must outlive the object.
    explicit Passi(frmConfig& f) : m_f(f) {}

    bool amministratore() override {
        if (gOpAdmin) return true;
        avviso(testoAreaNonAbilitata());
        return false;
    }

    bool connessione() override {
        const DatiDatabase d = m_f.datiDatabase();
        // The string in use is kept, because the steps below put a candidate in its place. Each
        // refusal after that point has to restore this value, so that the program stays on its
        // present database.
        const QString precedente = gConnectionString;
        QString candidata = gConnectionString;
        if (servizi().stringaConnessione) {
            const std::optional<QString> cs = servizi().stringaConnessione(d);
            // A database without a name is refused in the same way as data from which no
            // connection string can be made.
            if (!cs || d.nome.isEmpty()) return fallita(precedente);
            candidata = *cs;
        }
        m_precedente = precedente;
        m_nuovo = false;
        // Emptied at the start, so that scarta() can only take out what this attempt has made.
        m_nuovoDatabase = NuovoDatabase{};
        // A database file that is not there is made only on the user's
        // explicit choice, so a removed file or an unmounted share never
        // turns into an empty database.
        const bool crea = m_f.ckCrea->isChecked() && m_f.ckCrea->isEnabled();
        QString file;
        const db::ConnectionString cs(candidata);
        // Only the QSQLITE provider works on a file that can be looked for and created from here;
        // with a server the file name stays empty and the checks on the tick do not apply.
        const bool incorporato =
            cs.value(QStringLiteral("Provider")).compare(QLatin1String("QSQLITE"), Qt::CaseInsensitive) == 0;
        if (incorporato) {
            file = cs.value({"Data Source", "Database"});
            if (!QFileInfo::exists(file)) {
                if (!crea) {
                    avviso(QStringLiteral("database non trovato: ") + file);
                    return false;
                }
                QString errore;
                if (!servizi().creaDatabase || !servizi().creaDatabase(file, &errore)) {
                    avviso(errore.isEmpty()
                               ? Traduci(QStringLiteral("Impossibile creare il database")) + QStringLiteral(": ") + file
                               : errore);
                    return false;
                }
                // Recorded as soon as the file exists, so that a failure in a later step can
                // remove it again.
                m_nuovoDatabase.fileCreato = file;
            }
        }
        gConnectionString = candidata;
        m_conn = std::make_unique<db::Connection>();
        if (!db::ApriConnessione(*m_conn, candidata, false)) {
            scarta();
            return fallita(precedente);
        }
        bool vuoto = false;
        // The test reads the database and can throw. The error is shown to the user, and the
        // attempt is undone like the other refusals.
        try {
            vuoto = db::schema::isEmptyDatabase(*m_conn);
        } catch (const RuntimeError& e) {
            scarta();
            gConnectionString = precedente;
            MostraErrore(e, kLuogoSalvataggio);
            return false;
        }
        // What happens depends on the contents and on the tick. A database with data is used as it
        // is, unless a new file was asked for, which is refused. An empty file is prepared only
        // with the tick, an empty server database also without it.
        if (!vuoto) {
            if (incorporato && crea) {
                // The shop's data there are never written over by a new one.
                scarta();
                gConnectionString = precedente;
                avviso(Traduci(QStringLiteral("Nella cartella scelta c'è già un database")) + QStringLiteral(": ") +
                       file + QStringLiteral("\n") +
                       Traduci(QStringLiteral("Per usarlo togliere la spunta a \"crea un nuovo database\".")));
                return false;
            }
            return true;
        }
        // A file holding no database of the program is made one only on
        // request; an empty server database is made whole as the first
        // start would.
        if (incorporato && !crea) {
            scarta();
            gConnectionString = precedente;
            avviso(Traduci(QStringLiteral("Il database scelto non contiene i dati di Banconova")) +
                   QStringLiteral(": ") + file + QStringLiteral("\n") +
                   Traduci(QStringLiteral("Per prepararlo come nuovo database spuntare \"crea un nuovo database\".")));
            return false;
        }
        // The store code shown on the page goes into the new database. If the pages were never
        // loaded the box is empty, so the code stored in the settings is used.
        const QString codPV =
            m_f.m_pagineCaricate ? m_f.txCodPV->text().trimmed() : read(cfg::Config::CodPV).trimmed();
        if (const std::optional<QString> errore = preparaNuovoDatabase(*m_conn, codPV, m_nuovoDatabase)) {
            m_conn.reset();
            gConnectionString = precedente;
            avviso(*errore + QStringLiteral("\n") + testoNuovoNonCreato());
            return false;
        }
        // Set only once the preparation has succeeded. From then on scartaDatabaseNuovo() can undo
        // it, and the later steps know that the tables hold none of the shop's data.
        m_nuovo = true;
        return true;
    }

    bool databaseNuovo() const override { return m_nuovo; }

    void scartaDatabaseNuovo() override {
        // Does nothing when this save made no database. The flag is cleared before the work, so a
        // second call has no effect.
        if (!m_nuovo) return;
        m_nuovo = false;
        scarta();
        gConnectionString = m_precedente;
        // The store globals the steps loaded from the new database come
        // back from the one the program stays on.
        db::Connection vecchio;
        if (db::ApriConnessione(vecchio, m_precedente, true)) {
            // An error while reading the old database back is deliberately not reported on its
            // own: the message that the new database was not created follows in either case.
            try {
                LeggiDatiPuntoVendita(vecchio);
            } catch (const RuntimeError&) {
            }
        }
        avviso(testoNuovoNonCreato());
    }

    EsitoPasso database() override {
        // Both values are copied before the service runs, since it may change the globals. The
        // members are filled only after it has succeeded, so riportaCartella() has an old folder
        // to work from only when the new choice was really stored.
        const QString prima = gDataPath;
        const QString nomePrima = gDBName;
        if (servizi().salvaDatabase && !servizi().salvaDatabase(m_f.datiDatabase())) return EsitoPasso::Fine;
        m_cartellaPrima = prima;
        m_databasePrima = nomePrima;
        return EsitoPasso::Avanti;
    }

    // After a save that moved the data folder: the old folder's settings
    // files go to the new one, and the owner hears what stayed behind.
    void riportaCartella() {
        // Empty when the database step did not run or did not succeed, and then there is nothing
        // to carry over.
        if (m_cartellaPrima.isEmpty()) return;
        const DatiDatabase d = m_f.datiDatabase();
        const QString testo = testoRiportoCartellaDati(
            riportaCartellaDati(m_cartellaPrima, d.dataPath, m_databasePrima + QStringLiteral(".db")),
            m_cartellaPrima);
        // An empty text means that there is nothing to tell the owner.
        if (!testo.isEmpty()) avviso(testo);
    }

    EsitoPasso nomi() override {
        return protetto([this] {
            // Without loaded pages the boxes are blank, so the category names are left alone; the
            // backup settings do not come from the database and are written in either case.
            if (m_f.m_pagineCaricate) {
                DatiNegozio d = m_f.datiNegozio();
                salvaNomiCategorie(*m_conn, d);
                // The names are shown again from the structure that went through the call, so the
                // boxes agree with what it holds afterwards.
                m_f.txCarMer1->setText(d.catMer1);
                m_f.txCatMer2->setText(d.catMer2);
            }
            using namespace cfg;
            write(Config::BackupSuChiusure,
                  m_f.ckBackup->isChecked() ? QStringLiteral("1") : QStringLiteral("0"));
            write(Config::PercorsoBackup, percorsoDaVista(m_f.lbBackupPath));
            write(Config::PuliziaSuChiusure,
                  m_f.ckPulizia->isChecked() ? QStringLiteral("1") : QStringLiteral("0"));
        });
    }

    EsitoPasso generali() override {
        using namespace cfg;
        const SceltaRegistro s = scelta();
        // The port is checked before anything is written, so a refusal leaves none of these
        // settings half saved. It matters only for a register that can be applied and whose model
        // works over the network; otherwise the text is stored without this test.
        if (registroApplicabile(s) && collegamentoModello(s.modello) == Collegamento::Rete &&
            !portaTcp(s.portaIp)) {
            avviso(
                Traduci(QStringLiteral("La porta TCP del registratore deve essere compresa tra 1 e 65535")));
            m_f.focus(QStringLiteral("txPort"));
            return EsitoPasso::Fine;
        }
        return protetto([this] {
            write(RDC::Stato, QString::number(scelta().modo));
            // Without a selection the position is -1, which is stored as register 0. The setting
            // and the global are given the same value, so the running program follows without a
            // restart.
            write(RDC::NumeroRDC, QString::number(std::max(0, m_f.cbNumReg->currentIndex())));
            gNumeroRDC = static_cast<int16_t>(std::max(0, m_f.cbNumReg->currentIndex()));
            for (const OpzioneCasella& o : catalogoOpzioni())
                if (auto* c = m_f.findChild<QCheckBox*>(o.controllo)) salvaOpzione(o, c->isChecked());
            // A list without a selection has no data and reads as 0, the same number as "nessuna".
            gPortaRicevutaFiscale = m_f.cbStampanteRicevute->currentData().toInt();
            gPortaRicevutaNonFiscale = m_f.cbStampanteNonFiscale->currentData().toInt();
            write(RDC::PortaStampanteRicevutaFiscale, QString::number(gPortaRicevutaFiscale));
            write(RDC::PortaStampanteRicevutaNonFiscale, QString::number(gPortaRicevutaNonFiscale));
            write(RDC::AltezzaRicevutaFiscale, QString::number(LeggiNumero(m_f.txAltezzaRicFisc->text())));
            salvaMaxTotale(m_f.txMaxTotale->text());
            // The first option is used if no button is checked.
            int schermo = 0;
            for (int i = 0; i < 3; ++i)
                if (m_f.opSchermo[static_cast<size_t>(i)]->isChecked()) schermo = i;
            salvaSceltaSchermo(schermo);
            write(UserKey{kAppBanconova, QStringLiteral("RDC"), QStringLiteral("IP"), QString()},
                  m_f.txIP->text().trimmed());
            write(UserKey{kAppBanconova, QStringLiteral("RDC"), QStringLiteral("PORTA"), QString()},
                  m_f.txPort->text().trimmed());
            impostaModoRT(m_f.ckRT->isChecked());
            write(MONOPOLI::ATTIVATO,
                  m_f.ckMonopoli->isChecked() ? QStringLiteral("1") : QStringLiteral("0"));
            gMonopoli = m_f.ckMonopoli->isChecked();
            // As with the register number, a missing selection is stored as 0, the standard yearly
            // numbering.
            gTipoNumeratoreFatture = std::max(0, m_f.cbTipoNumerazione->currentIndex());
            write(CONFIG::TIPONUMERATOREFATTURE, QString::number(gTipoNumeratoreFatture));
        });
    }

    bool registro() override {
        const SceltaRegistro s = scelta();
        RegisterHost* host = registerHost();
        // There may be no host, and then no driver in use either; a null pointer is a normal value
        // for the calls below.
        RegCassa* reg = host ? host->reg() : nullptr;
        // A save that leaves the register as it is keeps its driver: a new
        // one would check the register and speak up at every save.
        const bool daRiapplicare = registroDaRiapplicare(s, reg);
        // Set before the test that follows, so the global also changes when the register is being
        // switched off and there is no driver to apply.
        gConnessoRDC = s.modo == 1;
        if (!registroApplicabile(s)) return false;
        // The driver in use is handed over only when the choices really differ from it; otherwise
        // null is passed. A failure is reported, but the step still answers true, because the
        // register could be applied in principle.
        if (!applicaRegistro(s, daRiapplicare ? reg : nullptr))
            avviso(Traduci(QStringLiteral("Errore nel salvataggio impostazioni del registratore di cassa")));
        return true;
    }

    EsitoPasso negozio() override {
        const DatiNegozio d = m_f.datiNegozio();
        // The check names the missing item and the control that holds it, so the user is taken to
        // the right field. It runs before the write, and nothing is stored when it fails.
        if (const auto manca = controllaDatiFE(d)) {
            avviso(manca->avviso);
            m_f.focus(manca->controllo);
            return EsitoPasso::Fine;
        }
        // There are two ways to fail: an exception, which protetto() shows and turns into Fine,
        // and a refusal that salvaNegozio() returns as text. The second leads to the store code
        // box.
        std::optional<QString> rifiuto;
        const EsitoPasso e = protetto([&] { rifiuto = salvaNegozio(*m_conn, d); });
        if (e == EsitoPasso::Fine) return e;
        if (rifiuto) {
            avviso(*rifiuto);
            m_f.focus(QStringLiteral("txCodPV"));
            return EsitoPasso::Fine;
        }
        return EsitoPasso::Avanti;
    }

    EsitoPasso repartiTotali() override {
        const PaginaRepartiTotali p = m_f.datiRepartiTotali();
        // The problems are shown one after the other, each with its page and control brought
        // forward. One that blocks ends the step before anything is written; the others are
        // warnings, and the save goes on after the last.
        for (const ProblemaRiga& pr : controllaRepartiTotali(p)) {
            avviso(pr.avviso);
            m_f.mostraPagina(pr.pagina);
            m_f.focus(pr.controllo);
            if (pr.blocca) return EsitoPasso::Fine;
        }
        return protetto([&] {
            // A new database starts with no VAT table: the codes the
            // departments were chosen from come with them.
            if (m_nuovo && m_f.m_conn && m_f.m_conn->isOpen()) copiaCodiciIva(*m_f.m_conn, *m_conn);
            salvaRepartiTotali(*m_conn, p);
        });
    }

    EsitoPasso tasti() override {
        const std::vector<RigaTasto> t = m_f.datiTasti();
        // A new database has no articles yet to compare the keys with.
        const QStringList righe = m_nuovo ? QStringList() : differenzePrezzo(*m_conn, t);
        // The differences are only a warning: the keys are saved in any case, with the prices of
        // the list.
        if (!righe.isEmpty()) avviso(testoDifferenzePrezzo(righe));
        return protetto([&] { salvaTasti(*m_conn, t); });
    }

    EsitoPasso pagine() override {
        return protetto([this] { salvaPagine(*m_conn, m_f.datiPagine()); });
    }

private:
    // Shared by connessione() and scartaDatabaseNuovo(), so that a failed preparation and a later
    // withdrawal tell the user the same thing.
    static QString testoNuovoNonCreato() {
        return Traduci(QStringLiteral("Il nuovo database non è stato creato: le impostazioni restano sul database di "
                                      "prima."));
    }

    // Closes the save's connection and takes out what it made.
    void scarta() {
        // The connection is still open at this point, because undoing the preparation works
        // through it. If only a file was made, an unopened connection takes its place in the call.
        if (m_conn) scartaNuovoDatabase(*m_conn, m_nuovoDatabase);
        else if (!m_nuovoDatabase.fileCreato.isEmpty()) {
            db::Connection nessuna;
            scartaNuovoDatabase(nessuna, m_nuovoDatabase);
        }
        m_conn.reset();
    }

    // Restores the string before showing the message, and answers false so that connessione() can
    // return it directly.
    bool fallita(const QString& precedente) {
        gConnectionString = precedente;
        avviso(Traduci(
            QStringLiteral("Impossibile connettersi al database. Rivedere i dati di configurazione")));
        return false;
    }

    SceltaRegistro scelta() const {
        SceltaRegistro s;
        for (int i = 0; i < 3; ++i)
            if (m_f.opRegistratore[static_cast<size_t>(i)]->isChecked()) s.modo = i;
        // A list without a selection gives -1 for the model and 0 for the port. The network texts
        // are passed on untrimmed, and portaTcp() decides whether the port is valid.
        s.modello = m_f.lstModelli->currentIndex() >= 0 ? m_f.lstModelli->currentData().toInt() : -1;
        s.porta = m_f.lstCom->currentIndex() >= 0 ? m_f.lstCom->currentData().toInt() : 0;
        s.ip = m_f.txIP->text();
        s.portaIp = m_f.txPort->text();
        return s;
    }

    // Runs the writes of a step and turns a RuntimeError into a message and Fine. Only that type
    // is caught; anything else goes on to the caller.
    template <typename F> EsitoPasso protetto(F&& f) {
        try {
            f();
            return EsitoPasso::Avanti;
        } catch (const RuntimeError& e) {
            MostraErrore(e, kLuogoSalvataggio);
            return EsitoPasso::Fine;
        }
    }

    frmConfig& m_f;
    // The connection of this save, opened on the candidate database. The form's own m_conn stays
    // on the database the window was loaded from, and the two may differ.
    std::unique_ptr<db::Connection> m_conn;
    // The connection string to go back to if a new database is withdrawn.
    QString m_precedente;
    QString m_cartellaPrima; // the data folder before the save changed it
    QString m_databasePrima; // and the name of the database it holds
    // What this save has created, so that it can be taken out again.
    NuovoDatabase m_nuovoDatabase;
    bool m_nuovo = false;
};

bool frmConfig::salva() {
    // Lives for this one save, so the connection it opens is closed when the function returns.
    Passi passi(*this);
    if (m_soloDatabase) {
        if (!eseguiSalvataggioDatabase(passi).completo) return false;
        passi.riportaCartella();
        // Set before close(), since closing ends the waiting loop of eseguiSoloDatabase(), which
        // then returns this flag.
        m_databaseSalvato = true;
        close();
        return true;
    }
    // An incomplete save keeps the marks and the enabled key, so the user can correct the field
    // and try again.
    const RisultatoSalvataggio r = eseguiSalvataggio(segni, passi, m_pagineCaricate);
    if (r.completo) {
        passi.riportaCartella();
        cmdSalva->setEnabled(false);
        // The database asked for is there now: a later save uses it.
        const QSignalBlocker b(ckCrea);
        // Done with the signals blocked: the handler of this box would mark the database as
        // changed and enable the save key that has just been disabled.
        ckCrea->setChecked(false);
    }
    return r.completo;
}

bool frmConfig::eseguiSoloDatabase() {
    vistaSoloDatabase();
    setWindowModality(Qt::ApplicationModal);
    // Cleared before the window shows, so that closing or cancelling it answers false whatever
    // happened earlier.
    m_databaseSalvato = false;
    QEventLoop attesa;
    // closeEvent() needs the loop to end it. The loop is a local object, so the pointer is valid
    // only until exec() returns and is cleared straight after.
    m_attesa = &attesa;
    show();
    attesa.exec();
    m_attesa = nullptr;
    return m_databaseSalvato;
}

void frmConfig::closeEvent(QCloseEvent* e) {
    QWidget::closeEvent(e);
    // Reached by each way of closing the window: the cancel key, the window frame or a completed
    // save. In the normal window no loop is waiting and the pointer is null.
    if (m_attesa) m_attesa->quit();
}

// The VAT lists again from table IVA, each keeping the code it showed.
void frmConfig::ricaricaIva() {
    // Called while loading and available again after the VAT table has been edited; without an
    // open connection the lists stay as they are.
    if (!m_conn || !m_conn->isOpen()) return;
    db::Recordset rs;
    // The table is opened before the lists are cleared, so a failed read leaves the present items
    // and choices untouched.
    if (!db::ApriRecordset(rs, QStringLiteral("SELECT * FROM IVA ORDER BY IV_DESCRIZIONE"), *m_conn,
                           db::cursortype::ForwardOnly, db::locktype::ReadOnly))
        return;
    // The code is remembered and not the position, because the items are sorted by description and
    // a changed table can move them.
    std::array<QVariant, 8> scelti;
    for (size_t i = 0; i < cbIva.size(); ++i) {
        scelti[i] = cbIva[i]->currentIndex() < 0 ? QVariant() : cbIva[i]->currentData();
        // With the signals on, each change of selection would copy the table's rate over the one
        // in txIva and mark the departments as changed.
        QSignalBlocker b(cbIva[i]);
        cbIva[i]->clear();
    }
    for (; !rs.eof(); rs.moveNext()) {
        const QString testo = NzStr(rs.value(QStringLiteral("IV_DESCRIZIONE")), QString());
        const int codice = Nz(rs.value(QStringLiteral("IV_CODICE"))).toInt();
        const double aliquota = Nz(rs.value(QStringLiteral("IV_ALIQUOTA"))).toDouble();
        for (QComboBox* cb : cbIva) {
            QSignalBlocker b(cb);
            // The code goes under Qt::UserRole, where currentData() and findData() look for it,
            // and the rate under the next role, which the handler in creaReparti() reads.
            cb->addItem(testo, codice);
            cb->setItemData(cb->count() - 1, aliquota, Qt::UserRole + 1);
        }
    }
    for (size_t i = 0; i < cbIva.size(); ++i) {
        QSignalBlocker b(cbIva[i]);
        // A code that is no longer in the table gives -1, and the department is left without a
        // selection.
        cbIva[i]->setCurrentIndex(scelti[i].isNull() ? -1 : cbIva[i]->findData(scelti[i]));
    }
}

} // namespace bn
