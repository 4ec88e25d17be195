#include "app/Main.h"

#include "app/NegozioDemo.h"
#include "app/StartupServices.h"
#include "app/StartupSteps.h"
#include "documents/InstallaStampe.h"
#include "components/avvisora/clsMSGs.h"
#include "core/CommonHelpers.h"
#include "core/FileLookup.h"
#include "core/ModelliStampa.h"
#include "core/ProgramState.h"
#include "core/SettingsCatalogue.h"
#include "core/StartupSettings.h"
#include "core/StoreRecord.h"
#include "core/Translation.h"
#include "base/RuntimeError.h"
#include "base/SystemMessageBox.h"
#include "base/VbColor.h"
#include "core/services/ServiziFinestre.h"
#include "db/DbAccess.h"
#include "db/SqlDialect.h"
#include "db/TableLocks.h"
#include "db/schema/BaseSchema.h"
#include "db/schema/NewDatabase.h"
#include "register/RegisterConfig.h"
#include "register/drivers/custom/RegistraCustom.h"
#include "register/drivers/epson/RegistraEpson.h"
#include "register/drivers/epson_web/RegistraEpsonWeb.h"
#include "register/drivers/dataprocess/RegistraDataProcess.h"
#include "register/drivers/escpos/RegistraEscPos.h"
#include "register/drivers/macchi/RegistraMacchi.h"
#include "register/drivers/sfera/RegistraSfera.h"
#include "register/drivers/fasy/RegistraFasy.h"
#include "register/drivers/compass/RegistraCompass.h"
#include "register/drivers/fasyeko/RegistraFasyEko.h"
#include "register/drivers/ditron/DitronDriver.h"
#include "register/drivers/ditron/DitronWinEcr.h"
#include "register/drivers/micrelec/RegistraMicrelec.h"
#include "register/drivers/rch/RegistraRch.h"
#include "register/drivers/olivetti/RegistraOlivetti.h"
#include "register/drivers/sweda/SwedaDriver.h"
#include "register/drivers/xonxoff/XonXoffDriver.h"
#include "shell/MessageBoxHandler.h"
#include "shell/frmLogin.h"
#include "shell/frmOccupato.h"
#include "shell/frmSplash.h"
#include "widgets/ScreenFit.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QPainter>
#include <QPointer>
#include <QTimer>

namespace bn {
namespace {

// Ends start-up: what was built goes, without any closing logic.
EsitoAvvio termina(EsitoAvvio& esito, int codice) {
    impostaProprietarioOccupato(nullptr);
    NascondiOccupato();
    esito.finestra.reset();
    esito.codiceUscita = codice;
    return std::move(esito);
}

ColoriEditorTabelle coloriDellaPalette() {
    ColoriEditorTabelle c;
    c.buttons = gColButtons;
    c.cancelButton = gColCancel;
    c.delButton = gColDel;
    c.newButton = gColNew;
    c.okButton = gColOK;
    c.textBack = gColTextBack;
    c.textFore = gColTextFore;
    c.textOnWindow = gColTextOnWindow;
    c.window = gColWindow;
    c.windowEvid = gColWindowEvid;
    return c;
}

// Keeps window events running for the rest of the splash minimum, counted
// on a monotonic clock so that midnight neither shortens nor lengthens it.
void attesaSplash(const QElapsedTimer& dalLogin, double secondi) {
    const qint64 restano = static_cast<qint64>(secondi * 1000) - dalLogin.elapsed();
    if (restano <= 0) return;
    QEventLoop attesa;
    QTimer::singleShot(static_cast<int>(restano), &attesa, &QEventLoop::quit);
    attesa.exec();
}

std::unique_ptr<EditorTabelle> g_editorTabelle;

// This copy's claim on its database, held until the process ends: the
// locks belong to the computer, so a second copy on the same data would
// share them and, closing, remove the ones this copy holds.
db::CopiaUnica& copiaDelProgramma() {
    static db::CopiaUnica copia;
    return copia;
}

} // namespace

QIcon iconaProgramma() {
    QPixmap pix(64, 64);
    pix.fill(Qt::transparent);
    QPainter p(&pix);
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(Qt::NoPen);
    p.setBrush(vbColor(12490090));
    p.drawRoundedRect(QRectF(2, 2, 60, 60), 12, 12);
    p.setPen(Qt::white);
    QFont f(QStringLiteral("DejaVu Sans"));
    f.setPixelSize(44);
    f.setBold(true);
    p.setFont(f);
    p.drawText(QRect(0, 0, 64, 64), Qt::AlignCenter, QStringLiteral("B"));
    return QIcon(pix);
}

EsitoAvvio Main(const OpzioniAvvio& opzioni) {
    EsitoAvvio esito;
    QString passo;
    ServiziAvvio& servizi = serviziAvvio();
    std::unique_ptr<frmSplash> splash;
    try {
        // Boxes are shown as windows from the first step on.
        InstallaMessageBoxDiSistema();
        registraAreeDelProgramma();
        RegistraDriverCustom();
        RegistraDriverEpson();
        RegistraDriverMicrelec();
        RegistraDriverDitron();
        RegistraDriverEscPos();
        RegistraDriverDataProcess();
        RegistraDriverSfera();
        RegistraDriverDitronWinEcr();
        RegistraDriverMacchi();
        RegistraDriverFasy();
        RegistraDriverCompass();
        RegistraDriverFasyEko();
        RegistraDriverOlivetti();
        RegistraDriverEpsonWeb();
        RegistraDriverRch();
        RegistraDriverSweda();
        RegistraDriverXonXoff();
        esito.automazione = Automazione::daAmbiente();
        // The program ends through the main window's closing, not when its
        // last window (the splash, the login) goes away.
        QApplication::setQuitOnLastWindowClosed(false);
        QApplication::setWindowIcon(iconaProgramma());
        // Every window fits the screen it opens on, and opens over its owner.
        setScreenFitForAllWindows(true);

        // Step 1: the program-wide objects.
        LeggiMarcatoreLcd();
        LeggiAudio();
        CreaOggettiGlobali();
        InstallaFinestraOccupato();
        InstallaRinfrescaForm();
        g_editorTabelle = servizi.creaEditorTabelle();
        gTblManager = g_editorTabelle.get();
        gTblManager->impostaColori(coloriDellaPalette());
        ImpostaDebug(commandLineText(opzioni.argomenti.value_or(QCoreApplication::arguments())));

        passo = QStringLiteral("DB Config");
        LeggiConfigDB();
        // No usable database settings: the database part of the configuration
        // is asked for; without it the program cannot go on. A type this
        // version does not handle is said first, and can be corrected there.
        while (gDBType != 1 && gDBType != 2) {
            const bool nonGestito = gDBType != -1;
            if (nonGestito)
                MsgBoxSistema(Traduci(QStringLiteral("tipo di database non gestito da questa versione")), mb::OKOnly);
            if (!servizi.configuraDatabase(nullptr)) return termina(esito, nonGestito ? 1 : 0);
            LeggiConfigDB();
        }
        CaricaParametri();
        servizi.caricaTabelleFE();

        passo = QStringLiteral("Language zone");
        CaricaLinguaEValuta();

        passo = Traduci(QStringLiteral("Splash"));
        const db::ProgramVersion versione = db::currentProgramVersion();
        splash = std::make_unique<frmSplash>();
        splash->preparaAvvio(versione.major, versione.minor, versione.revision);
        splash->show();
        splash->repaint();

        passo = Traduci(QStringLiteral("configurazione registratore di cassa"));
        LeggiConfigRegCassa();
        esito.finestra = std::make_unique<frmMain>();
        impostaProprietarioOccupato(esito.finestra.get());
        // A Ditron command file the operator leaves queued ends the program
        // through the main window's closing: locks released, nothing half-saved.
        DITRON_WinECR::impostaFineProgramma([finestra = QPointer<QWidget>(esito.finestra.get())] {
            if (finestra) QMetaObject::invokeMethod(finestra, &QWidget::close, Qt::QueuedConnection);
        });

        passo = QStringLiteral("assegnazione parametri");
        AssegnaParametri();
        passo = QStringLiteral("Sostituzioni barcode");
        AssegnaSostituzioniBarcode();
        passo = QStringLiteral("assegnazione displayrefresh");
        AssegnaDisplayRefresh();
        if (gDisplaySeriale) servizi.initDisplay();
        passo = QStringLiteral("assegnazione fastbuttons");
        AssegnaFastButtons();
        passo = QStringLiteral("configurazione reparto10");
        ConfiguraReparto10();
        passo = QStringLiteral("configurazione multimagazzino");
        ConfiguraMultiMagazzino();

        passo = QStringLiteral("lettura variabili DB");
        LeggiVariabiliDB();
        std::optional<QString> stringa = stringaConnessione(impostazioniDatabaseCorrenti());
        if (!stringa) {
            MsgBoxSistema(QStringLiteral("tipo di database non gestito da questa versione"), mb::OKOnly);
            return termina(esito, 1);
        }
        gConnectionString = *stringa;

        passo = QStringLiteral("apertura DB");
        db::Connection conn;
        // A database file is created only when the installation asked for a
        // new one (or the user does, in the configuration); a server
        // database must exist (empty) beforehand.
        const bool creaSeManca = ruleNonzero(read(cfg::DBConfig::CreaDatabase));
        while (!apriDatabasePrincipale(conn, creaSeManca)) {
            // The user corrects the settings (or asks for a new database)
            // and start-up tries them, or gives up and the program ends.
            passo = QStringLiteral("connessione non aperta: mostra configurazione");
            if (!servizi.configuraDatabase(nullptr)) return termina(esito, 1);
            passo = QStringLiteral("apertura DB");
        }
        // Asked once: a database file that goes missing later is reported.
        if (creaSeManca) write(cfg::DBConfig::CreaDatabase, QStringLiteral("0"));

        servizi.installaTabelleFE();
        // The report definitions of every print come with the program; a
        // shop's own are kept.
        InstallaModelliStampa(gDataPath);
        InstallaStampeDocumenti();

        passo = QStringLiteral("connessione aperta: assegnazione connessione a tablemanager");
        gTblManager->setConnectionString(gConnectionString);

        passo = QStringLiteral("verifica copia unica");
        if (!copiaDelProgramma().prendi(gConnectionString)) {
            MsgBoxSistema(
                QStringLiteral("Banconova è già aperto su questo computer con lo stesso database (") +
                    db::DatiDellaConnessione(gConnectionString) +
                    QStringLiteral("): usare la copia già aperta."),
                mb::OKOnly);
            return termina(esito, 1);
        }

        passo = QStringLiteral("lettura impostazioni generali");
        LeggiImpostazioniGenerali();

        passo = QStringLiteral("impostazione tipo SQL");
        db::ImpostaTipoDB(conn);

        // The schema comes first: the login reads OPERATORI and the store
        // record reads columns that only the upgrade creates.
        passo = QStringLiteral("aggiornamento database");
        db::UpgradeContext contesto;
        contesto.codPV = read(cfg::Config::CodPV);
        contesto.showNotice = [](const QString& testo) {
            if (gMsg) gMsg->ShowMessage(testo);
        };
        contesto.closeNotice = [] { CreaMessaggi(); };
        contesto.traduci = [](const QString& testo) { return Traduci(testo); };
        const bool databaseNuovo = creaSeManca && db::schema::isEmptyDatabase(conn);
        const db::UpgradeResult aggiornamento = db::schema::prepareDatabase(conn, contesto);
        if (!aggiornamento.ok) {
            MsgBoxSistema(aggiornamento.errorText, mb::OKOnly);
            return termina(esito, 1);
        }
        // The only copy of this computer on this database: rows of LOCKS in
        // its name are a stopped copy's (tables, a table's bill), given back.
        try {
            db::SbloccaComputer(conn);
        } catch (const RuntimeError&) {
            conn.clearErrors();
        }
        // The demo installation's shop goes only into the database this
        // start has just made, never into one that holds a shop's data.
        const QString datiDemo = read(cfg::DBConfig::DatiDemo);
        if (!datiDemo.isEmpty()) {
            write(cfg::DBConfig::DatiDemo, QString());
            if (databaseNuovo) {
                passo = QStringLiteral("dati dimostrativi");
                const QString errore = CaricaDatiDemo(conn, FileDatiDemo(datiDemo));
                if (!errore.isEmpty()) MsgBoxSistema(errore, mb::OKOnly);
            }
        }
        assicuraNegozio(conn, contesto.codPV);

        passo = QStringLiteral("login");
        QElapsedTimer dalLogin;
        {
            // The login reads the operators through the start's own
            // connection: another one is one more opening on the server.
            frmLogin login(conn);
            if (!login.connessioneAperta()) return termina(esito, 1);
            if (!login.PrimoAvvio()) return termina(esito, 0);
            login.exec();
            if (login.Tag().isEmpty()) return termina(esito, 0);
        }
        dalLogin.start();

        passo = QStringLiteral("lettura dati punto vendita");
        if (LeggiDatiPuntoVendita(conn) == StoreRecordLoad::NoRow) return termina(esito, 1);

        passo = QStringLiteral("verifica aggiornamenti");
        if (ruleNonzero(read(cfg::Config::Autoupdate))) {
            gUpdaterExe = QStringLiteral("UpdateBanconova");
            RichiestaAggiornamento richiesta;
            richiesta.prodotto = QStringLiteral("Banconova");
            richiesta.cartellaProgramma = cartellaProgramma();
            richiesta.fileVersione = QStringLiteral("update.ver");
            richiesta.major = versione.major;
            richiesta.minor = versione.minor;
            richiesta.revision = versione.revision;
            richiesta.titolo = QStringLiteral("Controllo aggiornamenti Banconova");
            if (servizi.aggiornamentoDisponibile(richiesta)) servizi.mostraAggiornamento();
        }

        passo = QStringLiteral("aggiornamento database");
        servizi.checkChiusureAnnuali(conn);
        conn.close();
        LeggiSpecificheENumeroRDC();
        attesaSplash(dalLogin, opzioni.attesaSplashSecondi);

        splash.reset();

        passo = QStringLiteral("Avvio frmMain");
        esito.finestra->ShowMe();
        return esito;
    } catch (const RuntimeError& e) {
        splash.reset();
        MostraErrore(e, passo);
        return termina(esito, 1);
    } catch (const std::exception& e) {
        splash.reset();
        MostraErrore(err::InvalidCall, QString::fromLocal8Bit(e.what()), passo);
        return termina(esito, 1);
    }
}

} // namespace bn
