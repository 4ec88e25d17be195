/*
 * Drives a serial exchange with a handheld: bytes from the port go to a link object, which calls
 * back for the program, for the article list or with a received list. The adapter gives the link
 * its port, and creaLink wires its requests to this window. Loading opens the database and the
 * saved port before any exchange can run. A received list is read from lista.txt in the working
 * folder, and Funzione decides which panel then offers to count it, pass it to an arrival or save
 * it as text. Requests that cannot be met must cancel the link's send.
 */
#include "warehouse/terminals/frmPalmoScan.h"

#include "base/Clock.h"
#include "base/FileWriter.h"
#include "base/RuntimeError.h"
#include "base/VbFormat.h"
#include "components/avvisora/clsMSGs.h"
#include "core/CommonHelpers.h"
#include "core/FileLookup.h"
#include "core/FormStyle.h"
#include "core/ProgramState.h"
#include "core/SettingsStore.h"
#include "db/Connection.h"
#include "db/DbAccess.h"
#include "register/SerialControl.h"
#include "warehouse/terminals/LinkPalmo.h"
#include "warehouse/terminals/ListaTerminale.h"
#include "warehouse/terminals/ListinoPalmo.h"

#include <QApplication>
#include <QComboBox>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileDialog>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QProgressBar>
#include <QPushButton>
#include <QRadioButton>
#include <QTimer>
#include <QVBoxLayout>

namespace bn {

namespace {

// Holds the factory in a function-local static returned by reference, so setCreaPorta can replace
// it for every window of the process. Both the probing in carica and the real opening in apriPorta
// go through it; a port already open is not affected by a change.
frmPalmoScan::CreaPorta& creaPorta() {
    static frmPalmoScan::CreaPorta f = [] { return std::make_unique<QtSerialControl>(); };
    return f;
}

// Like the port factory, replaceable for the whole process. An empty result means that the user
// gave up, and cmdSalvaTesto_Click then copies nothing.
frmPalmoScan::DialogoSalva& dialogoSalva() {
    static frmPalmoScan::DialogoSalva f = [](QWidget* padre, const QString& titolo, const QString& cartella,
                                             const QString& nome) {
        return QFileDialog::getSaveFileName(padre, titolo, QDir(cartella).filePath(nome),
                                            QStringLiteral("File di testo (*.txt)"));
    };
    return f;
}

// When true, pausa advances Clock by the requested time instead of really waiting.
bool& pauseRapide() {
    static bool r = false;
    return r;
}

// Rate, parity, data bits and stop bits: 19200 baud, no parity, 8, 1. Each opening starts from
// this line; impostaVelocita later changes the rate alone.
const QString kLinee = QStringLiteral("19200,n,8,1");

// Returns the button pressed, or 0 when gMsg is not set. A question asked without gMsg therefore
// never counts as confirmed.
int messaggio(const QString& testo, int bottoni = 8) {
    return gMsg ? gMsg->MsgBox(testo, bottoni) : 0;
}

// Key under which the chosen port is both read and saved. It stays the program folder even after
// setCartella, so moving the working files does not lose the saved port.
QString impostazione() {
    return cartellaProgramma();
}

} // namespace

// The link's port: the serial control, with pauses that keep the window's
// events running (the terminal's answers arrive inside them).
class frmPalmoScan::Adattatore : public PortaLinkPalmo {
public:
    // Keeps the window and not the port, because Porta_Click and apriPorta replace m_porta while
    // the link lives on. Each call looks the port up again.
    explicit Adattatore(frmPalmoScan& f) : m_f(f) {}
    // Bytes written while no port is open are dropped without an error.
    void scrivi(const QByteArray& byte) override {
        if (m_f.m_porta && m_f.m_porta->PortOpen()) m_f.m_porta->Output(byte);
    }
    // Keeps parity, data bits and stop bits as in kLinee: 9600 gives "9600,n,8,1".
    void impostaVelocita(int32_t baud) override {
        if (m_f.m_porta) m_f.m_porta->setSettings(QString::number(baud) + QStringLiteral(",n,8,1"));
    }
    void svuota() override {
        if (m_f.m_porta && m_f.m_porta->PortOpen()) m_f.m_porta->Svuota();
    }
    // With no port nothing is pending, so the answer is 0.
    int32_t inUscita() const override { return m_f.m_porta ? m_f.m_porta->OutBufferCount() : 0; }
    void pausa(int ms) override {
        // The pause may run inside the port's own receive event, which the
        // port does not raise again while it runs: waiting bytes are handed
        // to the link here.
        const auto ricevi = [this] {
            // Events run first and the port is fetched after them, since they may include a choice
            // in Porta that closes or replaces it. A pointer taken before would dangle.
            QApplication::processEvents();
            SerialControl* p = m_f.m_porta.get();
            if (p && p->PortOpen() && p->AttendiDati(1)) m_f.Comm1_OnComm();
        };
        // Data is still received once, so a conversation can go on without real time passing.
        if (pauseRapide()) {
            ricevi();
            Clock::advance(ms);
            return;
        }
        QElapsedTimer t;
        t.start();
        // The body runs before the time is checked, so even a pause of 0 ms receives once. The
        // wait can exceed ms by as long as the last round takes.
        do {
            ricevi();
        } while (t.elapsed() < ms);
    }

private:
    frmPalmoScan& m_f;
};

// Must be called before carica to affect the list of ports as well as the port opened.
void frmPalmoScan::setCreaPorta(CreaPorta crea) {
    creaPorta() = std::move(crea);
}
void frmPalmoScan::setDialogoSalva(DialogoSalva dialogo) {
    dialogoSalva() = std::move(dialogo);
}
void frmPalmoScan::setPauseRapide(bool rapide) {
    pauseRapide() = rapide;
}

frmPalmoScan::frmPalmoScan(QWidget* parent) : QDialog(parent) {
    setObjectName(QStringLiteral("frmPalmoScan"));
    setWindowTitle(QStringLiteral("Comunicazioni con PalmoScan"));
    setWindowFlags(Qt::Dialog | Qt::MSWindowsFixedSizeDialogHint | Qt::WindowTitleHint);
    auto nome = [](QWidget* w, const QString& n) {
        w->setObjectName(n);
        return w;
    };
    auto* layout = new QVBoxLayout(this);
    Command = new QPushButton(this);
    nome(Command, QStringLiteral("Command"));
    Command->setFixedSize(12, 12);
    layout->addWidget(Command, 0, Qt::AlignLeft);

    auto* griglia = new QGridLayout;
    // The order matches the rows of the grid below: Label1[0] stands beside Status, Label1[3]
    // beside Ver.
    const QStringList etichette = {QStringLiteral("Status comunicazioni"), QStringLiteral("Porta seriale"),
                                   QStringLiteral("Programma"), QStringLiteral("Versione")};
    for (int i = 0; i < 4; ++i) {
        Label1[static_cast<size_t>(i)] = new QLabel(etichette[i], this);
        nome(Label1[static_cast<size_t>(i)], QStringLiteral("Label1_%1").arg(i));
    }
    Status = new QLabel(QStringLiteral("Attesa comando..."), this);
    nome(Status, QStringLiteral("Status"));
    Status->setAlignment(Qt::AlignCenter);
    QFont grande = Status->font();
    grande.setPointSizeF(grande.pointSizeF() * 1.5);
    grande.setBold(true);
    Status->setFont(grande);
    Status->setMinimumWidth(320);
    Porta = new QComboBox(this);
    nome(Porta, QStringLiteral("Porta"));
    Prgm = new QLabel(this);
    nome(Prgm, QStringLiteral("Prgm"));
    Ver = new QLabel(this);
    nome(Ver, QStringLiteral("Ver"));
    griglia->addWidget(Label1[0], 0, 0);
    griglia->addWidget(Status, 0, 1);
    griglia->addWidget(Label1[1], 1, 0);
    griglia->addWidget(Porta, 1, 1);
    griglia->addWidget(Label1[2], 2, 0);
    griglia->addWidget(Prgm, 2, 1);
    griglia->addWidget(Label1[3], 3, 0);
    griglia->addWidget(Ver, 3, 1);
    layout->addLayout(griglia);
    ProgressBar = new QProgressBar(this);
    nome(ProgressBar, QStringLiteral("ProgressBar"));
    ProgressBar->setRange(0, 100);
    ProgressBar->hide();
    layout->addWidget(ProgressBar);

    Frame1 = new QGroupBox(QStringLiteral(" invia a Palmoscan  "), this);
    nome(Frame1, QStringLiteral("Frame1"));
    auto* scelte = new QVBoxLayout(Frame1);
    const QStringList testi = {QStringLiteral("elenco totale articoli"),
                               QStringLiteral("elenco totale esclusi vecchi articoli non più ordinabili"),
                               QStringLiteral("solo articoli movimentati")};
    for (int i = 0; i < 3; ++i) {
        auto* o = new QRadioButton(testi[i], Frame1);
        nome(o, QStringLiteral("opListino_%1").arg(i));
        opListino[static_cast<size_t>(i)] = o;
        scelte->addWidget(o);
    }
    opListino[0]->setChecked(true);
    // The second choice stays hidden, and richiestaArticoli tests only the third: anything but
    // opListino[2] asks for all the articles.
    opListino[1]->hide();
    layout->addWidget(Frame1);

    auto tasto = [this, &nome](QWidget* padre, const QString& n, const QString& testo) {
        auto* b = new QPushButton(testo, padre);
        nome(b, n);
        b->setMinimumHeight(34);
        return b;
    };
    // The buttons are created as children of the window and moved into their groups below. The
    // indexes do not run in parallel: the inventory group takes cmdSalvaTesto 0 with cmdAnnulla 2,
    // the frVai group 2 with 0, the generic one 1 with 1.
    for (int i = 0; i < 3; ++i) {
        cmdSalvaTesto[static_cast<size_t>(i)] =
            tasto(this, QStringLiteral("cmdSalvaTesto_%1").arg(i), QStringLiteral("salva come file di testo"));
        cmdAnnulla[static_cast<size_t>(i)] =
            tasto(this, QStringLiteral("cmdAnnulla_%1").arg(i), QStringLiteral("ignora ricezione file"));
    }
    frInventario = new QGroupBox(QStringLiteral("inventario"), this);
    nome(frInventario, QStringLiteral("frInventario"));
    auto* inv = new QVBoxLayout(frInventario);
    cmdAggiornaInventario[0] = tasto(frInventario, QStringLiteral("cmdAggiornaInventario_0"),
                                     QStringLiteral("SOSTITUISCI quantità in PalmoScan a quelle in inventario"));
    cmdAggiornaInventario[1] = tasto(frInventario, QStringLiteral("cmdAggiornaInventario_1"),
                                     QStringLiteral("SOMMA quantità in PalmoScan a quelle in inventario"));
    inv->addWidget(cmdAggiornaInventario[0]);
    inv->addWidget(cmdAggiornaInventario[1]);
    cmdSalvaTesto[0]->setParent(frInventario);
    cmdAnnulla[2]->setParent(frInventario);
    inv->addWidget(cmdSalvaTesto[0]);
    inv->addWidget(cmdAnnulla[2]);
    frVai = new QGroupBox(QStringLiteral("???"), this);
    nome(frVai, QStringLiteral("frVai"));
    auto* vai = new QVBoxLayout(frVai);
    cmdVai = tasto(frVai, QStringLiteral("cmdVai"), QStringLiteral("trasferisci"));
    cmdSalvaTesto[2]->setParent(frVai);
    cmdAnnulla[0]->setParent(frVai);
    vai->addWidget(cmdVai);
    vai->addWidget(cmdSalvaTesto[2]);
    vai->addWidget(cmdAnnulla[0]);
    frGenerico = new QGroupBox(QStringLiteral("generico"), this);
    nome(frGenerico, QStringLiteral("frGenerico"));
    auto* gen = new QVBoxLayout(frGenerico);
    cmdSalvaTesto[1]->setParent(frGenerico);
    cmdAnnulla[1]->setParent(frGenerico);
    gen->addWidget(cmdSalvaTesto[1]);
    gen->addWidget(cmdAnnulla[1]);
    // The groups start hidden; ricevuto shows the one that suits Funzione once a list has arrived.
    for (QGroupBox* g : {frInventario, frVai, frGenerico}) {
        layout->addWidget(g);
        g->hide();
    }
    Annulla = tasto(this, QStringLiteral("Annulla"), QStringLiteral("esci"));
    layout->addWidget(Annulla, 0, Qt::AlignRight);

    // activated is raised by the user's choice only, so filling the list and selecting the saved
    // port in carica do not come through here.
    connect(Porta, &QComboBox::activated, this, [this] { Porta_Click(); });
    connect(Annulla, &QPushButton::clicked, this, &QDialog::reject);
    // Adds the list to the count like the SOMMA button, but leaves the window open.
    connect(Command, &QPushButton::clicked, this, [this] { CaricaListaInInventario(false); });
    connect(cmdAggiornaInventario[0], &QPushButton::clicked, this, [this] {
        CaricaListaInInventario(true);
        accept();
    });
    connect(cmdAggiornaInventario[1], &QPushButton::clicked, this, [this] {
        CaricaListaInInventario(false);
        accept();
    });
    connect(cmdVai, &QPushButton::clicked, this, &frmPalmoScan::cmdVai_Click);
    for (size_t i = 0; i < 3; ++i) {
        connect(cmdSalvaTesto[i], &QPushButton::clicked, this, &frmPalmoScan::cmdSalvaTesto_Click);
        connect(cmdAnnulla[i], &QPushButton::clicked, this, &frmPalmoScan::cmdAnnulla_Click);
    }

    // The folder and the adapter must exist before creaLink, which takes the path of lista.txt
    // from one and a reference to the other.
    m_cartella = cartellaProgramma();
    m_adattatore = std::make_unique<Adattatore>(*this);
    creaLink();
    m_silenzio = new QTimer(this);
    m_silenzio->setInterval(1000);
    // Reads m_link at each tick, so the timer keeps working after setCartella has put a new link
    // in place.
    connect(m_silenzio, &QTimer::timeout, this, [this] { m_link->controllaSilenzio(); });
    m_silenzio->start();
    ImpostaStileForm(*this);
}

frmPalmoScan::~frmPalmoScan() {
    // The link goes first, while the adapter and the port it works through still exist.
    m_link.reset();
    if (m_porta && m_porta->PortOpen()) {
        // Closing may raise RuntimeError, and an exception leaving a destructor would end the
        // program.
        try {
            m_porta->setPortOpen(false);
        } catch (const RuntimeError&) {
        }
    }
}

// To be called before an exchange starts: the link is rebuilt, and whatever the old one had under
// way is lost with it. Listino.pn, PALMO.db and lista.txt are all looked for in this folder.
void frmPalmoScan::setCartella(const QString& cartella) {
    m_cartella = cartella;
    // The link writes lista.txt there.
    creaLink();
}

// Replaces the link with a new one whose callbacks all lead back to this window. The callbacks
// hold this, so the link must not outlive the window.
void frmPalmoScan::creaLink() {
    m_link.reset();
    OspiteLinkPalmo ospite;
    ospite.stato = [this](const QString& s) {
        Status->setText(s);
        // Paints at once, because a transfer may keep the event loop from doing it for a while.
        Status->repaint();
    };
    ospite.saluto = [this](const QString& p, const QString& v) {
        Prgm->setText(p);
        Ver->setText(v);
    };
    ospite.avanzamento = [this](int p) {
        // A negative value hides the bar; 0 and above show it and set it, so 40 shows the bar at
        // 40 percent.
        ProgressBar->setVisible(p >= 0);
        if (p >= 0) ProgressBar->setValue(p);
    };
    ospite.programma = [this] { richiestaProgramma(); };
    ospite.articoli = [this] { richiestaArticoli(); };
    ospite.ricevuto = [this](bool ok) { ricevuto(ok); };
    m_link = std::make_unique<LinkPalmo>(*m_adattatore, std::move(ospite), percorso(QStringLiteral("lista.txt")));
}

QString frmPalmoScan::percorso(const QString& nome) const {
    return QDir(m_cartella).filePath(nome);
}

// Prepares the connection and the ports. Without a database the window still opens, with m_conn
// null: the program can still be sent, while the article list and the imports report an error when
// asked for.
void frmPalmoScan::carica() {
    MostraOccupato();
    m_conn = std::make_unique<db::Connection>();
    if (!db::ApriConnessione(*m_conn, gConnectionString, true)) {
        m_conn.reset();
        messaggio(QStringLiteral("Impossibile accedere alle funzioni di PalmoScan!"));
        cmdVai->setEnabled(false);
    }
    Porta->clear();
    // Each entry carries its port number as data, 0 meaning no port. The number and the position
    // differ as soon as a port is missing.
    Porta->addItem(QStringLiteral("none"), 0);
    for (int n = 1; n <= 9; ++n) {
        // A port is offered only if it can be opened now. It is closed again at once, or apriPorta
        // could not open it afterwards; one that raises RuntimeError is left out of the list.
        try {
            std::unique_ptr<SerialControl> prova = creaPorta()();
            prova->setCommPort(static_cast<int16_t>(n));
            prova->setPortOpen(true);
            prova->setPortOpen(false);
            Porta->addItem(QStringLiteral("COM%1").arg(n), n);
        } catch (const RuntimeError&) {
        }
    }
    NascondiOccupato();
    // A missing or non-numeric setting becomes 0, which selects "none".
    const int salvata =
        GetSetting(impostazione(), QStringLiteral("PalmoScan"), QStringLiteral("PalmoScanPort"), QStringLiteral("0"))
            .toInt();
    const int indice = Porta->findData(salvata);
    Porta->setCurrentIndex(indice);
    // Covers both "none" (0) and a saved port not in the list (-1). With COM1 and COM3 found, a
    // saved 3 sits at index 2 and is opened, while a saved 5 gives -1 and the message.
    if (indice <= 0) {
        messaggio(QStringLiteral("Porta comunicazione non assegnata"));
    } else if (!apriPorta(salvata)) {
        // apriPorta has no text of its own here: the load names the port in use.
    }
    NascondiOccupato();
}

// Creates, sets up and opens the port. On failure m_porta is null again, which is how the rest of
// the window knows that there is no port.
bool frmPalmoScan::apriPorta(int numero) {
    try {
        m_porta = creaPorta()();
        m_porta->setCommPort(static_cast<int16_t>(numero));
        m_porta->setSettings(kLinee);
        m_porta->setRThreshold(1);
        m_porta->setInputMode(1);
        m_porta->setPortOpen(true);
        // Connected only once the port is open. The connection ends with the port object, so a
        // replaced port needs no disconnecting.
        connect(m_porta.get(), &SerialControl::Ricezione, this, &frmPalmoScan::Comm1_OnComm);
        return true;
    } catch (const RuntimeError& e) {
        m_porta.reset();
        // With the window on screen the failure follows a choice in Porta; before that it comes
        // from the load, and the message adds the reason given by the error.
        if (isVisible())
            messaggio(QStringLiteral("porta di comunicazione non valida"));
        else
            messaggio(QStringLiteral("Porta già in uso. Uscire, liberare la porta e rientrare. ") + e.description());
        return false;
    }
}

void frmPalmoScan::Porta_Click() {
    if (!isVisible() || Porta->currentIndex() < 0) return;
    const int numero = Porta->currentData().toInt();
    // Saved before the opening is tried, so the choice is remembered even if the port is busy now.
    SaveSetting(impostazione(), QStringLiteral("PalmoScan"), QStringLiteral("PalmoScanPort"), QString::number(numero));
    // The old port is released first; otherwise choosing the same port again would find it
    // occupied by this window.
    if (m_porta && m_porta->PortOpen()) m_porta->setPortOpen(false);
    m_porta.reset();
    if (numero > 0) apriPorta(numero);
}

// Entered from the port's signal and also from the adapter's pausa, hence possibly while the link
// is already at work further up the stack. It takes the bytes waiting in the port and passes them
// to the link, which may call back into this window.
void frmPalmoScan::Comm1_OnComm() {
    if (!m_porta || !m_porta->PortOpen()) return;
    m_link->ricevi(m_porta->Input());
    if (cmdVai->isVisible()) cmdVai->setFocus();
}

// The program file comes from gDataPath, not from the working folder. If it cannot be opened, the
// link is told to give up the send it was about to make.
void frmPalmoScan::richiestaProgramma() {
    QFile f(QDir(gDataPath).filePath(QStringLiteral("PGM.BIN")));
    if (!f.open(QIODevice::ReadOnly)) {
        messaggio(QStringLiteral("Manca il file PGM.BIN"));
        m_link->annullaInvio();
        return;
    }
    m_link->inviaProgramma(f.readAll());
}

// Builds Listino.pn for the terminal's version and memory, then sends it. Every way out that sends
// nothing calls annullaInvio, and a new early return must do the same.
void frmPalmoScan::richiestaArticoli() {
    const QString listino = percorso(QStringLiteral("Listino.pn"));
    // Removes the previous list first, so that if the builder leaves no file the opening below
    // fails instead of sending old articles.
    QFile::remove(listino);
    // Only the first four characters count: "1.23b" would be treated as "1.23".
    const QString versione = m_link->Versione().left(4);
    const CapacitaPalmo c = capacitaPalmo(versione, m_link->MemoriaKB());
    RisultatoListino r;
    QApplication::setOverrideCursor(Qt::WaitCursor);
    Status->setText(QStringLiteral("Preparazione lista articoli..."));
    ProgressBar->setValue(0);
    ProgressBar->show();
    try {
        if (!m_conn) throw RuntimeError(3704, QStringLiteral("Impossibile accedere alle funzioni di PalmoScan!"));
        RichiestaListino q;
        q.percorsoListino = listino;
        q.percorsoAppoggio = percorso(QStringLiteral("PALMO.db"));
        q.versione = versione;
        q.scelta = opListino[2]->isChecked() ? SceltaListino::Movimentati : SceltaListino::Tutti;
        const QString f = Funzione.toUpper();
        // The cost is requested only for the count and for arrivals, whatever the case of
        // Funzione.
        q.costo = f == QLatin1String("INVENTARIO") || f == QLatin1String("ARRIVI");
        q.maxArticoli = c.maxArticoli;
        // Lets the window repaint during the build. Other events run too, so serial data can
        // arrive before PreparaListino returns.
        q.avanzamento = [this](int p) {
            ProgressBar->setValue(p);
            QApplication::processEvents();
        };
        r = PreparaListino(*m_conn, q);
    } catch (const RuntimeError& e) {
        // Override cursors stack up, so this path must undo the wait cursor just as the normal one
        // does.
        QApplication::restoreOverrideCursor();
        ProgressBar->hide();
        messaggio(e.description(), 16);
        m_link->annullaInvio();
        return;
    }
    QApplication::restoreOverrideCursor();
    ProgressBar->hide();
    if (r.esito == EsitoListino::SenzaAppoggio) {
        messaggio(QStringLiteral("Manca il file PALMO.MDB"));
        Status->setText(QStringLiteral("In attesa..."));
        m_link->annullaInvio();
        return;
    }
    if (r.esito == EsitoListino::Troppi) {
        // The lower of the terminal's capacity and the builder's own limit: a terminal that holds
        // fewer articles than kMaxArticoliListino sets the figure shown.
        const int massimo = std::min(c.maxArticoli, kMaxArticoliListino);
        // The builder's own box, then the request's with the memory.
        messaggio(QStringLiteral("Il listino è di ") + QString::number(r.articoli) +
                      QStringLiteral(" articoli, il massimo consentito è di ") + QString::number(massimo) +
                      QStringLiteral(" articoli."),
                  16);
        messaggio(QStringLiteral("Il listino è di ") + QString::number(r.articoli) +
                      QStringLiteral(" articoli, con ") + QString::number(m_link->MemoriaKB()) +
                      QStringLiteral(" KB di memoria di PalmoScan il massimo consentito è di ") +
                      QString::number(massimo) + QStringLiteral(" articoli."),
                  16);
        m_link->annullaInvio();
        return;
    }
    QFile f(listino);
    if (!f.open(QIODevice::ReadOnly)) {
        m_link->annullaInvio();
        return;
    }
    m_link->inviaFile(f.readAll());
}

// A failed reception changes nothing here. After a good one, any Funzione other than INVENTARIO or
// ARRIVI gets the generic panel, which can only save or ignore the list.
void frmPalmoScan::ricevuto(bool ok) {
    if (!ok) return;
    ProgressBar->hide();
    const QString f = Funzione.toUpper();
    if (f == QLatin1String("INVENTARIO")) {
        frInventario->show();
    } else if (f == QLatin1String("ARRIVI")) {
        frVai->setTitle(QStringLiteral("arrivo merce"));
        cmdVai->setText(QStringLiteral("trasferisci ad arrivo merce"));
        frVai->show();
    } else {
        frGenerico->show();
    }
}

// Writes lista.txt into the count, replacing or adding to its quantities. Errors are shown here
// and not passed on, so the caller cannot tell whether the import succeeded.
void frmPalmoScan::CaricaListaInInventario(bool sostituisci) {
    // Only the answer 6 goes on; the 0 that messaggio returns without gMsg stops the replacement.
    if (sostituisci && messaggio(QStringLiteral("Questa scelta eliminerà i dati di inventario già immessi "
                                                "sostituendoli con quelli provenienti da PalmoScan. Proseguo?"),
                                 260) != 6)
        return;
    frInventario->hide();
    Status->setText(QStringLiteral("Aggiornamento inventario..."));
    try {
        std::vector<RigaContata> righe;
        // The version comes from the label filled by the terminal's greeting, so it is empty if no
        // greeting has arrived since the window was created.
        if (!leggiListaPalmo(percorso(QStringLiteral("lista.txt")), Ver->text(), false, righe))
            throw RuntimeError::standard(err::FileNotFound);
        if (!m_conn) throw RuntimeError(3704, QStringLiteral("Impossibile accedere alle funzioni di PalmoScan!"));
        // Rows that could not be taken do not raise an error: they come back in the result and are
        // shown as one message, with nothing shown when the text is empty.
        const QString nonPrese = messaggioRigheNonPrese(caricaListaInInventario(*m_conn, righe, sostituisci));
        if (!nonPrese.isEmpty()) messaggio(nonPrese);
    } catch (const RuntimeError& e) {
        messaggio(e.description());
    }
    Status->setText(QStringLiteral("Attesa comando..."));
}

// For an arrival, turns lista.txt into document rows kept in m_righeArrivo; nothing is written to
// the count.
void frmPalmoScan::cmdVai_Click() {
    if (Funzione.toUpper() == QLatin1String("ARRIVI")) {
        try {
            std::vector<RigaContata> righe;
            if (!leggiListaPalmo(percorso(QStringLiteral("lista.txt")), Ver->text(), true, righe))
                throw RuntimeError::standard(err::FileNotFound);
            if (!m_conn) throw RuntimeError(3704, QStringLiteral("Impossibile accedere alle funzioni di PalmoScan!"));
            // Assigned only when the whole conversion succeeds, so an error leaves m_righeArrivo
            // as it was.
            m_righeArrivo = righeArrivoDaLista(*m_conn, righe, 0);
        } catch (const RuntimeError& e) {
            messaggio(e.description());
        }
        Status->setText(QStringLiteral("Attesa comando..."));
    }
    // Reached after an error as well, so an accepted dialog does not by itself mean that rows were
    // produced.
    accept();
}

// Serves all three save buttons. The proposed name carries the time to the minute: 5 March 2024 at
// 14:07 gives PN2403051407.txt.
void frmPalmoScan::cmdSalvaTesto_Click() {
    const QString nome =
        QStringLiteral("PN") + Format(Clock::now(), QStringLiteral("yymmddhhnn")) + QStringLiteral(".txt");
    const QString scelto = dialogoSalva()(this, QStringLiteral("Salva lista come file di testo"), m_cartella, nome);
    if (scelto.isEmpty()) return;
    // A failed copy leaves the panel open, so another name can be tried; lista.txt remains the
    // source.
    if (!copyWholeFile(percorso(QStringLiteral("lista.txt")), scelto)) {
        messaggio(QStringLiteral("nome errato o già esistente"));
        return;
    }
    frInventario->hide();
}

// Serves all three ignore buttons by hiding every panel, whichever is shown. The window stays open
// and lista.txt stays on disk.
void frmPalmoScan::cmdAnnulla_Click() {
    frInventario->hide();
    frVai->hide();
    frGenerico->hide();
}

} // namespace bn
