/*
 * Runs the main window: a toolbar whose keys switch between the areas of the program, the MDI
 * frame that holds the open area, and the link to the cash register. The constructor builds the
 * widgets and then loads settings, style and register; ShowMe comes afterwards, shows the window
 * and opens the first area. Clicks and ShowMe both go through TB_ButtonClick, which closes the old
 * area before it opens the new one and keeps the current index in AreaCorrente. Closing the
 * window, by the last key or otherwise, leads once through MDIForm_Unload, which shuts the program
 * down.
 */
#include "shell/frmMain.h"

#include "components/avvisora/clsMSGs.h"
#include "core/CommonHelpers.h"
#include "core/FileLookup.h"
#include "core/FormBorder.h"
#include "core/FormStyle.h"
#include "core/LogFile.h"
#include "core/ProgramState.h"
#include "core/SettingsCatalogue.h"
#include "core/SettingsStore.h"
#include "core/StoreRecord.h"
#include "core/Suona.h"
#include "core/Translation.h"
#include "base/RuntimeError.h"
#include "base/SystemMessageBox.h"
#include "base/VbColor.h"
#include "widgets/WindowHelpers.h"
#include "register/RegCassa.h"
#include "register/RegisterConfig.h"
#include "register/SerialControl.h"
#include "shell/AreaRegistry.h"
#include "shell/AreaRights.h"
#include "shell/RegisterSocket.h"
#include "shell/ShellWidgets.h"
#include "shell/ShutdownHousekeeping.h"
#include "widgets/stMultiButton.h"
#include "shell/frmOccupato.h"

#include <QAction>
#include <QActionGroup>
#include <QApplication>
#include <QCloseEvent>
#include <QGuiApplication>
#include <QLabel>
#include <QLinearGradient>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QScrollArea>
#include <QPainter>
#include <QProcess>
#include <QScreen>
#include <QTcpSocket>
#include <QToolBar>
#include <QToolButton>
#include <algorithm>
#include <optional>

namespace bn {
namespace {

// The scroll area that holds an area laid out for a larger screen.
const QString kAreaScorrevole = QStringLiteral("areaScorrevole");


const QString kLuogoLoad = QStringLiteral("Procedura MDIForm_Load di Form frmMain");
const QString kLuogoResize = QStringLiteral("Procedura MDIForm_Resize di Form frmMain");
const QString kLuogoSwitch = QStringLiteral("Procedura TB_ButtonClick di Form frmMain");
const QString kLuogoShowMe = QStringLiteral("Procedura ShowMe di Form frmMain");

// The base size has three uses: the fixed window without automatic resizing, the 4:3 proportion,
// and the width above which the window is centred.
constexpr int kLarghezzaBase = 800;
constexpr int kAltezzaBase = 600;
// The "fine" key is eleventh in kTasti but has index 12; indiceTasto never answers 11.
constexpr int kIndiceFine = 12;
constexpr int32_t kColoreDown = 16576;
constexpr int32_t kColoreTastiera = 65535;

// Errors of an area window that does not have what the switch asks of it.
constexpr int32_t kErroreProprieta = 384;
constexpr int32_t kErroreMetodo = 438;

struct TastoToolbar {
    const char* chiave;
    const char* didascalia; // caption at load, translated
    const char* suggerimento;
    const char* simbolo; // the picture of the image list
    int32_t colore;      // its colour, a Long colour
};

// The order of the rows matters: indiceTasto makes the area index from the position, so a row put
// in the middle shifts the indexes after it, and "fine" must stay eleventh. The first field also
// names the area for creaArea and areaConsentita. It is read as Latin-1, the other texts as UTF-8,
// so keys should stay plain ASCII.
const TastoToolbar kTasti[] = {
    {"vendite", "vendite", "gestione vendite", "\u20AC", 0x00307030},
    {"incassi", "incassi", "gestione incassi, chiusure, scadenze e situazione clienti", "\u03A3", 0x00306890},
    {"articoli", "articoli", "gestione articoli", "\u25A4", 0x00905030},
    {"clienti", "clienti/for.", "gestione clienti e fornitori", "\u263A", 0x00806020},
    {"fidelity", "c.fedelt\u00E0", "gestione delle carte fedelt\u00E0", "\u2605", 0x002080C0},
    {"magazzino", "magazzino", "gestione magazzino, arrivo merce, DDT, carichi e scarichi", "\u25A6",
     0x00406080},
    {"ordini", "ordini", "gestione oridni a fornitori", "\u270E", 0x00605090},
    {"stampe", "stampe", "stampe listini, etichette, barcode, clienti", "\u2630", 0x00505050},
    {"statistiche", "statistiche", "Statistiche di vendita, di incasso e di magazzino", "\u25B2", 0x00A06020},
    {"config", "configura", "configurazione di Bancanova", "\u2699", 0x00707070},
    {"fine", "fine lavoro", "", "\u2716", 0x002020A0},
};

// Draws the picture in memory instead of loading a file: a rounded square in the key's colour with
// the symbol in white on top.
QIcon iconaTasto(const TastoToolbar& t) {
    QPixmap pix(32, 32);
    pix.fill(Qt::transparent);
    QPainter p(&pix);
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(Qt::NoPen);
    p.setBrush(vbColor(t.colore));
    p.drawRoundedRect(QRectF(1, 1, 30, 30), 6, 6);
    p.setPen(Qt::white);
    p.setFont(shellFont(QStringLiteral("DejaVu Sans"), 15, true));
    p.drawText(QRect(0, 0, 32, 32), Qt::AlignCenter, QString::fromUtf8(t.simbolo));
    return QIcon(pix);
}

// The full screen is measured, including the part a taskbar covers. Without a screen the base size
// stands in.
QSize dimensioniSchermo() {
    const QScreen* screen = QGuiApplication::primaryScreen();
    return screen ? screen->geometry().size() : QSize(kLarghezzaBase, kAltezzaBase);
}

} // namespace

// In 4:3 mode the height of the screen decides: 1920 x 1080 gives 1080 * 800 / 600 = 1440, so 1440
// x 1080. The multiplication must come first, since 800 / 600 alone is 1 in integers.
QSize dimensioniFinestraPrincipale(bool autoResize, bool is4_3, const QSize& schermo) {
    if (!autoResize) return {kLarghezzaBase, kAltezzaBase};
    if (is4_3) return {schermo.height() * kLarghezzaBase / kAltezzaBase, schermo.height()};
    return schermo;
}

// A 1440 x 1080 window on a 1920 x 1080 screen goes to x = 960 - 720 = 240 and y = 0. A screen 800
// pixels wide or less gets the top left corner.
QPoint posizioneFinestraPrincipale(const QSize& finestra, const QSize& schermo) {
    if (schermo.width() > kLarghezzaBase)
        return {schermo.width() / 2 - finestra.width() / 2, schermo.height() / 2 - finestra.height() / 2};
    return {0, 0};
}

// For the models listed, controlloRegistratore neither asks for a port number nor opens the port.
bool modelloSenzaPortaSeriale(int32_t modello) {
    static const int32_t senza[] = {0, 27, 30, 31, 32, 36, 41, 42, 999};
    return std::find(std::begin(senza), std::end(senza), modello) != std::end(senza);
}

// These four are also in the list of modelloSenzaPortaSeriale: they need an address in place of a
// port.
bool modelloConIndirizzo(int32_t modello) {
    return modello == 27 || modello == 32 || modello == 41 || modello == 42;
}

// The list is built at the first call and lives as long as the program, so the reference may be
// kept.
const QStringList& frmMain::chiaviToolbar() {
    static const QStringList chiavi = [] {
        QStringList l;
        for (const TastoToolbar& t : kTasti)
            l << QString::fromLatin1(t.chiave);
        return l;
    }();
    return chiavi;
}

// Upper and lower case count as equal. "vendite" gives 1, "config" gives 10, "fine" gives 12, and
// an unknown key gives 0, which TB_ButtonClick ignores.
int frmMain::indiceTasto(const QString& chiave) {
    const QStringList& chiavi = chiaviToolbar();
    for (int i = 0; i < chiavi.size(); ++i) {
        if (chiavi[i].compare(chiave, Qt::CaseInsensitive) == 0) return i < 10 ? i + 1 : kIndiceFine;
    }
    return 0;
}

frmMain::frmMain(std::unique_ptr<SerialControl> comm1, QWidget* parent)
    : QMainWindow(parent), m_comm1(std::move(comm1)) {
    setObjectName(QStringLiteral("frmMain"));
    setWindowTitle(QStringLiteral("Banconova"));
    setWindowIcon(QApplication::windowIcon());
    // The window owns the port control, passed in or made here; Comm1 is only a plain pointer to
    // it, lent to each RegCassa.
    if (!m_comm1) m_comm1 = std::make_unique<QtSerialControl>();
    Comm1 = m_comm1.get();

    MDIClient = new QMdiArea(this);
    MDIClient->setObjectName(QStringLiteral("MDIClient"));
    setCentralWidget(MDIClient);

    Winsock = new QTcpSocket(this);
    Winsock->setObjectName(QStringLiteral("Winsock"));
    // The model is asked for at each call and not stored, because m_reg is still empty here and
    // nuovoReg may replace it later. Without a register the answer is 0.
    m_winsockHandler = new RegisterSocket(
        *Winsock, [this] { return m_reg ? m_reg->ModelloRegistratore() : 0; }, this);

    creaToolbar();
    impostaRegisterHost(this);
    MDIForm_Load();
    // Until this is set, resizeEvent does not call MDIForm_Resize, so the sizing done during the
    // load is not corrected halfway.
    m_caricato = true;
}

frmMain::~frmMain() {
    // The register front goes before the port control it borrows.
    m_reg.reset();
}

void frmMain::creaToolbar() {
    TB = new QToolBar(this);
    TB->setObjectName(QStringLiteral("TB"));
    TB->setMovable(false);
    TB->setFloatable(false);
    TB->setContextMenuPolicy(Qt::PreventContextMenu);
    TB->setToolButtonStyle(Qt::ToolButtonTextUnderIcon);
    TB->setIconSize(QSize(28, 28));
    TB->setFixedHeight(twipsToPixels(840));
    TB->setFont(shellFont(QStringLiteral("Arial"), 8));
    addToolBar(Qt::TopToolBarArea, TB);

    m_gruppo = new QActionGroup(this);
    m_gruppo->setExclusive(true);
    for (const TastoToolbar& t : kTasti) {
        const QString chiave = QString::fromLatin1(t.chiave);
        if (chiave == u"fine") TB->addSeparator();
        auto* a = new QAction(iconaTasto(t), QString::fromUtf8(t.didascalia), this);
        a->setObjectName(chiave);
        a->setToolTip(QString::fromUtf8(t.suggerimento));
        // The area keys are checkable in an exclusive group, so one at most is down. "fine" stays
        // out of it: pressing it does not release the key of the open area.
        if (chiave != u"fine") {
            a->setCheckable(true);
            m_gruppo->addAction(a);
        }
        TB->addAction(a);
        if (QWidget* w = TB->widgetForAction(a)) {
            w->setObjectName(QStringLiteral("TB_") + chiave);
            w->setMinimumWidth(62);
        }
        // triggered comes from a click and not from setChecked, so premiTasto can put a key down
        // without switching area.
        connect(a, &QAction::triggered, this, [this, chiave] { TB_ButtonClick(chiave); });
    }

    // The picture box that holds the toolbar's background picture.
    Picture1 = new QLabel(this);
    Picture1->setObjectName(QStringLiteral("Picture1"));
    Picture1->hide();

    // This key and cmdDown sit on the bar at fixed places, outside its own arrangement of actions:
    // cmdDown ends at 30 + 345 = 375 twips and this one starts below it, at 420. It stays hidden
    // unless MDIForm_Load finds keyboard.txt.
    cmdKeyboard = new stMultiButton(TB);
    cmdKeyboard->setObjectName(QStringLiteral("cmdKeyboard"));
    cmdKeyboard->setGeometry(twipsRect(11520, 420, 315, 345));
    impostaBottone(*cmdKeyboard, 3, 0, shellFont(QStringLiteral("DejaVu Sans"), 12), kColoreTastiera, 0);
    cmdKeyboard->setCaption(QString::fromUtf8("\u2328"));
    cmdKeyboard->hide();
    connect(cmdKeyboard, &stMultiButton::Click, this, &frmMain::cmdKeyboard_Click);

    cmdDown = new stMultiButton(TB);
    cmdDown->setObjectName(QStringLiteral("cmdDown"));
    cmdDown->setGeometry(twipsRect(11520, 30, 315, 345));
    impostaBottone(*cmdDown, 3, 0, shellFont(QStringLiteral("DejaVu Sans Mono"), 9, true), kColoreDown, 0);
    cmdDown->setCaption(QStringLiteral("_"));
    connect(cmdDown, &stMultiButton::Click, this, &frmMain::cmdDown_Click);
}

void frmMain::sfondoToolbar() {
    // The colours change only from top to bottom, so a strip 8 pixels wide is enough: a brush made
    // from a pixmap repeats it across the width.
    QPixmap pix(8, TB->height());
    QPainter p(&pix);
    QLinearGradient g(0, 0, 0, pix.height());
    g.setColorAt(0, vbColor(gColWindow).lighter(115));
    g.setColorAt(1, vbColor(gColWindowEvid));
    p.fillRect(pix.rect(), g);
    // The painter must be finished before the pixmap is handed on.
    p.end();
    Picture1->setPixmap(pix);
    ImpostaSfondo(*this, QBrush(pix), 2);
    update();
}

void frmMain::MDIForm_Load() {
    try {
        if (fileEsiste(cartellaProgramma(), QStringLiteral("keyboard.txt"))) cmdKeyboard->show();
        resize(dimensioniFinestraPrincipale(gAutoResize, gIS4_3, dimensioniSchermo()));
        ImpostaStileForm(*this);
        // Set again after the form's style, so that these two keys have their own colours whatever
        // the style gave them.
        cmdDown->setBackColor(kColoreDown);
        cmdKeyboard->setBackColor(kColoreTastiera);
        // creaToolbar made one action for each row of this table, so tasto() finds every key here.
        for (const TastoToolbar& t : kTasti)
            tasto(QString::fromLatin1(t.chiave))->setText(Traduci(QString::fromUtf8(t.didascalia)));
        sfondoToolbar();
        m_reg = std::make_unique<RegCassa>(Comm1);
        collegaReg(*m_reg);
        if (numericValue(read(cfg::RDC::Stato)) == 1) controlloRegistratore();
    } catch (const RuntimeError& e) {
        MostraErrore(e, kLuogoLoad);
    }
}

void frmMain::controlloRegistratore() {
    const int32_t modello = gModelloRDC;
    std::optional<RuntimeError> pendente;
    // Either gap is enough: a model with a serial port but port number 0, or a model reached by
    // address with no address. Model 27 with an empty address is reported, while its port number
    // is not looked at.
    if ((!modelloSenzaPortaSeriale(modello) && gPortaRDC == 0) ||
        (gIPRDC.isEmpty() && modelloConIndirizzo(modello))) {
        ErroreRegistratore = true;
        avviso(QStringLiteral("Attenzione! Configurare il registratore di cassa"));
    }
    if (!modelloSenzaPortaSeriale(modello)) {
        try {
            Comm1->setCommPort(gPortaRDC);
            Comm1->setPortOpen(true);
        } catch (const RuntimeError&) {
            ErroreRegistratore = true;
            avviso(QStringLiteral(
                "Attenzione! Non rilevata la porta seriale impostata per il registratore di cassa"));
        }
    }
    // The register is set up only if nothing failed above. ErroreRegistratore also makes ShowMe
    // open the configuration instead of the sales.
    if (!ErroreRegistratore) {
        try {
            m_reg->setComPort(gPortaRDC);
            m_reg->f_silent = false;
            m_reg->setModelloRegistratore(modello);
        } catch (const RuntimeError& e) {
            // An error from the register itself is shown at the end but does not set
            // ErroreRegistratore, so it does not change the area ShowMe opens.
            pendente = e;
        }
    }
    if (pendente) MostraErrore(*pendente, kLuogoLoad);
}

// The connection belongs to one RegCassa object, so each new one has to pass through here or its
// errors would not reach reg_Errore.
void frmMain::collegaReg(RegCassa& r) {
    connect(&r, &RegCassa::Errore, this, &frmMain::reg_Errore);
}

// The new front is connected before it takes the place of the old one, which is destroyed by the
// assignment. References from an earlier call are no longer valid after this.
RegCassa& frmMain::nuovoReg() {
    auto fresh = std::make_unique<RegCassa>(Comm1);
    collegaReg(*fresh);
    m_reg = std::move(fresh);
    return *m_reg;
}

bool frmMain::occupatoVisibile() const {
    return OccupatoVisibile();
}

void frmMain::reg_Errore(int32_t& Numero, QString& Descrizione) {
    auto scriviLog = [](const QString& riga) {
        // The log may be missing; the message to the user is shown all the same.
        if (gLog) gLog->WriteLine(riga, false, false);
    };
    if (Numero == errore_rdc::NonSupportato) {
        scriviLog(QStringLiteral("Errore ") + QStringLiteral("Registratore non supportato") +
                  QStringLiteral(" -") + QString::number(gModelloRDC));
        avviso(QStringLiteral("Registratore non supportato"));
        // The saved model becomes 0, which modelloSenzaPortaSeriale counts among those without a
        // port.
        SaveSetting(kAppBanconovaEcr, QStringLiteral("ECR"), QStringLiteral("MODEL"), QStringLiteral("0"));
        return;
    }
    // Error 60 is dropped: it is neither logged nor shown.
    if (Numero == 60) return;
    const QString testo =
        QStringLiteral("Errore ") + QString::number(Numero) + QStringLiteral(" - ") + Descrizione;
    scriviLog(testo);
    avviso(testo);
}

void frmMain::resizeEvent(QResizeEvent* event) {
    QMainWindow::resizeEvent(event);
    if (m_caricato) MDIForm_Resize();
}

void frmMain::MDIForm_Resize() {
    try {
        // A minimised or maximised window is left alone, otherwise this would work against the
        // state just chosen.
        if (windowState() & (Qt::WindowMinimized | Qt::WindowMaximized)) return;
        const QSize schermo = dimensioniSchermo();
        const QSize voluta = dimensioniFinestraPrincipale(gAutoResize, gIS4_3, schermo);
        // A resize brings another resizeEvent and so another call of this method; the comparison
        // ends the chain, because the second time the size already matches.
        if (size() != voluta) resize(voluta);
        const QPoint dove = posizioneFinestraPrincipale(voluta, schermo);
        if (schermo.width() > kLarghezzaBase) {
            if (pos() != dove) move(dove);
        } else if (x() != 0 || y() != 0) {
            move(x() != 0 ? 0 : x(), y() != 0 ? 0 : y());
        }
    } catch (const RuntimeError& e) {
        MostraErrore(e, kLuogoResize);
    }
}

QAction* frmMain::tasto(const QString& chiave) const {
    for (QAction* a : TB->actions()) {
        if (!a->isSeparator() && a->objectName().compare(chiave, Qt::CaseInsensitive) == 0) return a;
    }
    return nullptr;
}

QString frmMain::tastoPremuto() const {
    QAction* a = m_gruppo->checkedAction();
    return a ? a->objectName() : QString();
}

QWidget* frmMain::areaAperta() const {
    // The list comes in order of creation and is read backwards, so the newest visible child wins.
    const QList<QMdiSubWindow*> figli = MDIClient->subWindowList();
    for (auto it = figli.crbegin(); it != figli.crend(); ++it) {
        if ((*it)->isHidden()) continue;
        QWidget* w = (*it)->widget();
        // Takes off the scroll area that apriArea may have put around the area. The object name
        // tells it from an area that is itself a scroll area, which is returned as it is.
        if (auto* scorre = qobject_cast<QScrollArea*>(w); scorre && w->objectName() == kAreaScorrevole)
            return scorre->widget();
        return w;
    }
    return nullptr;
}

void frmMain::premiTasto(int indice) {
    // Index 0, no area yet, and 12, the end key, have no key to hold down and are passed over.
    if (indice >= 1 && indice <= 10) {
        if (QAction* a = tasto(chiaviToolbar().at(indice - 1))) a->setChecked(true);
    }
}

void frmMain::TB_ButtonClick(const QString& chiave) {
    const int indice = indiceTasto(chiave);
    try {
        if (indice == 0) return;
        if (indice == AreaCorrente) {
            premiTasto(indice);
            return;
        }
        const bool inVendita = AreaCorrente == indiceTasto(QStringLiteral("vendite"));
        // A text here means that work is under way. In the sales area it blocks the switch; in the
        // other areas the user may agree to lose the data.
        if (!gMessaggioInCorso.isEmpty()) {
            if (inVendita) {
                avviso(gMessaggioInCorso);
                // The click has already put the new key down, so the key of the area that stays
                // open must be pressed again.
                premiTasto(AreaCorrente);
                return;
            }
            const int risposta =
                gMsg ? gMsg->MsgBox(gMessaggioInCorso + QStringLiteral(". Confermi perdita dati?"),
                                    mb::YesNo + mb::Question)
                     : MsgBoxSistema(gMessaggioInCorso + QStringLiteral(". Confermi perdita dati?"),
                                     mb::YesNo + mb::Question);
            if (risposta != mb::Yes) {
                premiTasto(AreaCorrente);
                return;
            }
            // Emptied once the user has agreed, so that the next switch does not ask about the
            // same work.
            gMessaggioInCorso.clear();
        }
        if (AreaCorrente > 0) {
            QMdiSubWindow* figlio = MDIClient->currentSubWindow();
            // The frame may have children and still no current one; the last in the list is then
            // taken.
            if (!figlio && !MDIClient->subWindowList().isEmpty()) figlio = MDIClient->subWindowList().last();
            if (figlio) {
                // With WA_DeleteOnClose, close() only schedules the deletion, so the pointer is
                // still good for the delete that follows.
                figlio->close();
                // Unloaded at once, so the next area finds the frame empty.
                delete figlio;
            }
        }

        MostraOccupato();
        // Set before the rights are checked: an area that is refused still counts as the current
        // one, and pressing its key again does nothing.
        AreaCorrente = indice;
        Suona(trovaFile(cartellaProgramma(), QStringLiteral("Key.wav")), true);

        if (!areaConsentita(chiave)) {
            NascondiOccupato();
            avviso(testoAreaNonAbilitata());
            return;
        }
        if (indice == kIndiceFine) {
            NascondiOccupato();
            close();
            return;
        }
        // The sales area opens with the busy window already gone; for the others it stays until
        // the area is up.
        if (indice == indiceTasto(QStringLiteral("vendite"))) NascondiOccupato();
        apriArea(chiave);
        NascondiOccupato();
    } catch (const RuntimeError& e) {
        // The busy window goes whatever the area did.
        NascondiOccupato();
        // These two numbers end the switch without a message; other errors are shown.
        if (e.number() != kErroreProprieta && e.number() != kErroreMetodo) MostraErrore(e, kLuogoSwitch);
    } catch (const std::exception& e) {
        NascondiOccupato();
        MostraErrore(err::InvalidCall, QString::fromLocal8Bit(e.what()), kLuogoSwitch);
    }
}

// Creates the area and puts it in the frame, maximised and without a border. When creaArea gives
// nothing, the frame stays empty.
void frmMain::apriArea(const QString& chiave) {
    std::unique_ptr<QWidget> finestra = creaArea(chiave);
    if (!finestra) return;
    // Ownership passes from the smart pointer to the scroll area or to the MDI child, which
    // deletes the area with itself.
    QWidget* contenuto = finestra.release();
    // An area laid out for a larger screen than the till's scrolls instead
    // of losing its right-hand keys past the edge.
    if (contenuto->layout()) {
        auto* scorre = new QScrollArea;
        scorre->setObjectName(kAreaScorrevole);
        scorre->setFrameShape(QFrame::NoFrame);
        // The area follows the size of the view, and scroll bars appear only when the view is
        // smaller than the area's minimum size.
        scorre->setWidgetResizable(true);
        scorre->setWidget(contenuto);
        contenuto = scorre;
    }
    QMdiSubWindow* figlio = MDIClient->addSubWindow(contenuto, Qt::FramelessWindowHint);
    figlio->setObjectName(QStringLiteral("figlio_") + chiave);
    figlio->setAttribute(Qt::WA_DeleteOnClose);
    figlio->showMaximized();
    if (!isVisible()) show();
}

void frmMain::ShowMe() {
    try {
        m_bordo = std::make_unique<CFormBorder>();
        m_bordo->setClient(this);
        // The title bar is taken away before show(), so it does not appear for a moment.
        m_bordo->setTitlebar(false);
        show();
        MDIForm_Resize();
        const QString chiave = (ErroreRegistratore || gCodPV.trimmed().isEmpty()) ? QStringLiteral("config")
                                                                                  : QStringLiteral("vendite");
        // TB_ButtonClick is called directly here, without a click, so the key must be put down by
        // hand.
        tasto(chiave)->setChecked(true);
        TB_ButtonClick(chiave);
    } catch (const RuntimeError& e) {
        MostraErrore(e, kLuogoShowMe);
    }
}

void frmMain::cmdKeyboard_Click() {
    QProcess::startDetached(trovaFile(cartellaProgramma(), QStringLiteral("tastivo")), {});
}

void frmMain::cmdDown_Click() {
    // Adding the flag keeps the other state bits, so a maximised window comes back maximised.
    setWindowState(windowState() | Qt::WindowMinimized);
}

void frmMain::closeEvent(QCloseEvent* event) {
    event->accept();
    // Closing can be asked for again while the shutdown runs; the flag lets it run only once.
    if (m_inChiusura) return;
    m_inChiusura = true;
    MDIForm_Unload();
}

void frmMain::MDIForm_Unload() {
    ContestoChiusura ctx = contestoChiusuraProgramma();
    // The function already in the context is kept by value and called after this window's own
    // areas are gone, so neither step is lost.
    auto scaricaAltre = ctx.scaricaFinestre;
    ctx.scaricaFinestre = [this, scaricaAltre] {
        MDIClient->closeAllSubWindows();
        // Children still in the frame after the closing are deleted at once. The loop runs over a
        // copy of the list, so deleting does not disturb it.
        for (QMdiSubWindow* figlio : MDIClient->subWindowList())
            delete figlio;
        if (scaricaAltre) scaricaAltre();
    };
    // An action set here takes the place of the whole shutdown: EseguiChiusura is not called and
    // the event loop is not told to end.
    if (m_azioneChiusura) {
        m_azioneChiusura();
        return;
    }
    EseguiChiusura(ctx);
    hide();
    QCoreApplication::exit(0);
}

} // namespace bn
