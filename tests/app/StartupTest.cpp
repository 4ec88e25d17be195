// Start-up in this process (offscreen): the connection string of the
// settings, the store row of a new database, the fallbacks of the database
// settings, the login's outcomes and the step texts of failures.
#include "app/Main.h"
#include "app/FinestreArchivio.h"
#include "app/StartupServices.h"
#include "config/DisplaySeriale.h"
#include "einvoice/TabelleFE.h"
#include "app/StartupSteps.h"
#include "config/frmConfig.h"
#include "config/frmDisplay.h"
#include "reports/lists/frmStampe.h"
#include "base/VbColor.h"
#include "components/tabulix/EditorSettings.h"
#include "components/tabulix/bnvTblMngNL.h"
#include "components/tabulix/frmTable.h"
#include "components/zurilink/PanelRules.h"
#include "base/Globals.h"
#include "core/CommonHelpers.h"
#include "core/FileLookup.h"
#include "core/FolderChooser.h"
#include "core/ProgramState.h"
#include "core/SettingsStore.h"
#include "core/StartupSettings.h"
#include "core/StoreRecord.h"
#include "db/ConnectionString.h"
#include "db/schema/NewDatabase.h"
#include "documents/frmCercaDocumenti.h"
#include "sales/TavoloCorrente.h"
#include "sales/VenditeSospese.h"
#include "sales/frmVendita.h"
#include "sales/restaurant/frmKeys.h"
#include "warehouse/orders/FinestreOrdini.h"
#include "shell/AreaRights.h"
#include "shell/PasswordHash.h"
#include "shell/frmLogin.h"
#include "shell/frmMain.h"
#include "tests/register/RegisterFakes.h"
#include "shell/frmPrimoAmministratore.h"
#include "tests/shell/ShellTestSupport.h"
#include "tests/support/PtyPair.h"
#include "tests/support/ScriptedMessages.h"
#include "tests/support/SettingsFixture.h"
#include "widgets/stMultiButton.h"

#include <QCheckBox>
#include <QDir>
#include <QFile>
#include <QGroupBox>
#include <QLineEdit>
#include <QRadioButton>
#include <QSerialPort>
#include <QTreeWidget>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QTableWidget>
#include <QTemporaryDir>
#include <gtest/gtest.h>
#include <csignal>
#include <sys/resource.h>
#include <sys/stat.h>

namespace bn {
namespace {

using test::ModalDriver;
using test::ScriptedMessages;

TEST(StartupSteps, TheConnectionStringOfTheSettings) {
    struct Case {
        const char* what;
        ImpostazioniDatabase settings;
        std::optional<QString> expected;
    };
    ImpostazioniDatabase file;
    file.tipo = 1;
    file.dataPath = QStringLiteral("/srv/dati/");
    file.nome = QStringLiteral("Banconova");
    ImpostazioniDatabase noSlash = file;
    noSlash.dataPath = QStringLiteral("/srv/dati");
    ImpostazioniDatabase semicolon = file;
    semicolon.dataPath = QStringLiteral("/srv/a;b/");
    ImpostazioniDatabase server;
    server.tipo = 2;
    server.server = QStringLiteral("db.negozio.lan:6543");
    server.nome = QStringLiteral("negozio");
    server.utente = QStringLiteral("cassa");
    server.password = QStringLiteral("s3greta");
    ImpostazioniDatabase defaultPort = server;
    defaultPort.server = QStringLiteral("db.negozio.lan");
    defaultPort.password.clear();
    ImpostazioniDatabase trusted = server;
    trusted.trusted = true;
    ImpostazioniDatabase other = file;
    other.tipo = 3;
    const Case cases[] = {
        {"file", file, QStringLiteral("Provider=QSQLITE;Data Source=/srv/dati/Banconova.db")},
        {"file, folder without final /", noSlash,
         QStringLiteral("Provider=QSQLITE;Data Source=/srv/dati/Banconova.db")},
        {"file in a folder with ;", semicolon,
         QStringLiteral("Provider=QSQLITE;Data Source=\"/srv/a;b/Banconova.db\"")},
        {"server with port and password", server,
         QStringLiteral(
             "Provider=QPSQL;Server=db.negozio.lan;Port=6543;Initial Catalog=negozio;User ID=cassa;"
             "Password=s3greta")},
        {"server, default port, password file", defaultPort,
         QStringLiteral(
             "Provider=QPSQL;Server=db.negozio.lan;Port=5432;Initial Catalog=negozio;User ID=cassa")},
        {"server, system login", trusted,
         QStringLiteral("Provider=QPSQL;Server=db.negozio.lan;Port=6543;Initial Catalog=negozio")},
        {"another type", other, std::nullopt},
    };
    for (const Case& c : cases)
        EXPECT_EQ(stringaConnessione(c.settings), c.expected) << c.what;
    // The password never shows in what is logged or displayed.
    EXPECT_FALSE(db::ConnectionString(*stringaConnessione(server)).redacted().contains("s3greta"));
}

TEST(StartupSteps, SettingsWithQuotesAndSemicolonsReadBackExactly) {
    for (const QString& v : {QStringLiteral("a\"b;c"), QStringLiteral("\"x\";"), QStringLiteral("p;\"\"q")}) {
        SCOPED_TRACE(v.toStdString());
        ImpostazioniDatabase file;
        file.tipo = 1;
        file.dataPath = "/srv/" + v + "/";
        file.nome = v;
        const db::ConnectionString fileCs(*stringaConnessione(file));
        EXPECT_EQ(fileCs.value("Data Source"), "/srv/" + v + "/" + v + ".db");

        ImpostazioniDatabase server;
        server.tipo = 2;
        server.server = v;
        server.nome = v;
        server.utente = v;
        server.password = v;
        const db::ConnectionString serverCs(*stringaConnessione(server));
        for (const char* key : {"Server", "Initial Catalog", "User ID", "Password"})
            EXPECT_EQ(serverCs.value(key), v) << key;
    }
}

class StoreRowTest : public test::DbTest {
protected:
    void SetUp() override {
        test::DbTest::SetUp();
        if (IsSkipped() || HasFatalFailure()) return;
        db::UpgradeContext ctx;
        ASSERT_TRUE(db::schema::prepareDatabase(conn(), ctx).ok);
    }
};

TEST_P(StoreRowTest, ANewDatabaseGetsThisInstallationsRowOnce) {
    EXPECT_TRUE(assicuraNegozio(conn(), "NEG1"));
    EXPECT_FALSE(assicuraNegozio(conn(), "NEG1"));
    EXPECT_FALSE(assicuraNegozio(conn(), "NEG2")); // stores exist: left alone
    EXPECT_EQ(conn().scalar("SELECT COUNT(*) FROM NEGOZI").toInt(), 1);
    SaveSetting("Banconova", "Config", "CodPV", "NEG1");
    EXPECT_EQ(LeggiDatiPuntoVendita(conn()), StoreRecordLoad::Loaded);
    EXPECT_EQ(gCodPV, "NEG1");
    EXPECT_FALSE(gFidelityGenerale);
    SaveSetting("Banconova", "Config", "CodPV", "");
}

BN_ON_BOTH_ENGINES(StoreRowTest);

// Main on a program folder and a data folder of its own, with an empty
// settings store.
class StartupTest : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(program.isValid());
        ASSERT_TRUE(data.isValid());
        QFile::remove(settingsFile("Banconova"));
        QFile::remove(passwordFile("Banconova"));
        impostaCartellaProgramma(program.path());
        setting("DBConfig", "DataPath", data.path() + "/");
        m_cost = passwordhash::defaultCost();
        passwordhash::setDefaultCost(10);
        ripristinaServiziAvvio();
        opzioni.argomenti = QStringList{"banconova"};
        opzioni.attesaSplashSecondi = 0;
        gOperatore.clear();
    }
    void TearDown() override {
        esito = {};
        passwordhash::setDefaultCost(m_cost);
        ripristinaServiziAvvio();
        impostaCartellaProgramma(QString());
        QFile::remove(settingsFile("Banconova"));
        gCodPV.clear();
        gOperatore.clear();
    }
    static void setting(const char* section, const char* key, const QString& value) {
        SaveSetting("Banconova", QString::fromLatin1(section), QString::fromLatin1(key), value);
    }
    QString dbFile() const { return data.filePath("Banconova.db"); }
    static mode_t modeOf(const QString& path) {
        struct stat st {};
        if (::stat(QFile::encodeName(path).constData(), &st) != 0) return 0;
        return st.st_mode & 0777;
    }

    QTemporaryDir program;
    QTemporaryDir data;
    OpzioniAvvio opzioni;
    EsitoAvvio esito;
    int m_cost = 0;
};

// A first start: the database is created and brought up to date before the
// login, the first administrator is asked for, the store row is added, and
// the main window opens the configuration (no store code yet).
TEST_F(StartupTest, AFirstStartReachesTheMainWindow) {
    setting("DBConfig", "CreaDatabase", "1"); // a new installation asks for its database
    ModalDriver<frmPrimoAmministratore> admin([](frmPrimoAmministratore* w) {
        w->txtUserName->setText("CAPO");
        w->txtPassword[0]->setText("cassa-1");
        w->txtPassword[1]->setText("cassa-1");
        w->cmdOK->click();
    });
    ModalDriver<frmLogin> login([](frmLogin* w) {
        EXPECT_EQ(w->txtUserName->text(), "CAPO");
        w->txtPassword->setText("cassa-1");
        w->cmdOK->click();
    });
    esito = Main(opzioni);
    ASSERT_TRUE(esito.avviato());
    EXPECT_TRUE(admin.ran);
    EXPECT_TRUE(login.ran);
    EXPECT_EQ(gOperatore, "CAPO");
    EXPECT_TRUE(gOpAdmin);
    EXPECT_TRUE(esito.finestra->isVisible());
    ASSERT_NE(esito.finestra->areaAperta(), nullptr);
    EXPECT_EQ(esito.finestra->areaAperta()->objectName(), "frmConfig");
    EXPECT_TRUE(QFile::exists(dbFile()));
    EXPECT_EQ(GetSetting("Banconova", "DBConfig", "CreaDatabase"), "0"); // asked once
    EXPECT_EQ(gConnectionString, db::sqliteConnectionString(dbFile()));
    EXPECT_EQ(gTblManager->connectionString(), gConnectionString);
    EXPECT_EQ(gTblManager->colori().window, 12490090);
    db::Connection conn;
    conn.open(gConnectionString);
    EXPECT_EQ(conn.scalar("SELECT COUNT(*) FROM NEGOZI").toInt(), 1);
    EXPECT_EQ(conn.scalar("SELECT COUNT(*) FROM VERSIONE").toInt() > 0, true);
    // The e-invoice lists are built, the shipped country and province files
    // put in the data folder first.
    EXPECT_TRUE(QFile::exists(data.filePath("paesi.csv")));
    ASSERT_NE(fe::colProvince, nullptr);
    EXPECT_EQ(fe::colProvince->Item(QStringLiteral("RM"))->Description, "Roma");
    EXPECT_EQ(fe::colTipoDocumento->Count(), 17);
    // An editor a window creates later works on what start-up gave the library.
    conn.execute("INSERT INTO IVA (IV_CODICE, IV_DESCRIZIONE) VALUES (22, 'Ordinaria')");
    tabulix::bnvTblMngNL editor;
    editor.setTableName("IVA");
    editor.setKeyFieldName("IV_CODICE");
    editor.setListField("IV_DESCRIZIONE");
    ASSERT_TRUE(editor.ReadTableFields());
    auto finestra = editor.nuovaFinestra();
    ASSERT_TRUE(finestra->Form_Load());
    EXPECT_EQ(tabulix::editorSettings().EditorConnection->connectionString(), gConnectionString);
    EXPECT_EQ(finestra->palette().color(QPalette::Window), vbColor(12490090));
    EXPECT_EQ(finestra->cmdOK->BackColor(), gTblManager->colori().okButton);
    ASSERT_EQ(finestra->iGrid->rowCount(), 1);
    EXPECT_EQ(finestra->iGrid->item(0, 1)->text(), "Ordinaria");
}

// The demo installation names its data set: the start that creates the
// database loads it before the first administrator is asked for; a start on
// a database that exists already never does, and the setting is used once
// either way.
TEST_F(StartupTest, TheDemoShopGoesOnlyIntoTheDatabaseThisStartCreates) {
    const QString negozio = QStringLiteral(BN_SOURCE_DIR "/app/demo/negozio.sql");
    const struct {
        const char* what;
        bool existing; // a shop's database is there already
        QString dati;
        int articoli;
    } cases[] = {{"new database", false, negozio, 20},
                 {"a shop's database", true, negozio, 0},
                 {"the demo restaurant", false, negozio + QStringLiteral(";" BN_SOURCE_DIR "/app/demo/ristorante.sql"),
                  42}};
    for (const auto& c : cases) {
        QFile::remove(dbFile());
        QFile::remove(dbFile() + "-wal");
        QFile::remove(dbFile() + "-shm");
        if (c.existing) {
            ASSERT_TRUE(creaDatabase(dbFile()));
            db::Connection conn;
            conn.open(db::sqliteConnectionString(dbFile()));
            db::UpgradeContext ctx;
            ASSERT_TRUE(db::schema::prepareDatabase(conn, ctx).ok);
            conn.execute("INSERT INTO NEGOZI (CODPV, RAGIONESOCIALE) VALUES ('001', 'Negozio vero')");
        } else {
            setting("DBConfig", "CreaDatabase", "1");
        }
        setting("DBConfig", "DatiDemo", c.dati);
        int articoli = -1;
        ModalDriver<frmPrimoAmministratore> admin([&](frmPrimoAmministratore* w) {
            db::Connection conn;
            conn.open(db::sqliteConnectionString(dbFile()));
            articoli = conn.scalar("SELECT COUNT(*) FROM ARTICOLI").toInt();
            w->cmdCancel->click();
        });
        esito = Main(opzioni);
        EXPECT_TRUE(admin.ran) << c.what;
        EXPECT_EQ(articoli, c.articoli) << c.what;
        EXPECT_EQ(GetSetting("Banconova", "DBConfig", "DatiDemo"), "") << c.what;
        db::Connection conn;
        conn.open(db::sqliteConnectionString(dbFile()));
        EXPECT_EQ(conn.scalar("SELECT RAGIONESOCIALE FROM NEGOZI").toString(),
                  c.existing ? "Negozio vero" : "Bottega Banconova S.r.l.")
            << c.what;
        EXPECT_EQ(conn.scalar("SELECT COUNT(*) FROM NEGOZI").toInt(), 1) << c.what;
    }
}

TEST_F(StartupTest, ACancelledLoginEndsBeforeTheStoreRecord) {
    setting("DBConfig", "CreaDatabase", "1");
    gCodPV = "non letto";
    ModalDriver<frmPrimoAmministratore> admin([](frmPrimoAmministratore* w) {
        w->txtUserName->setText("CAPO");
        w->txtPassword[0]->setText("x");
        w->txtPassword[1]->setText("x");
        w->cmdOK->click();
    });
    ModalDriver<frmLogin> login([](frmLogin* w) { w->cmdCancel->click(); });
    esito = Main(opzioni);
    EXPECT_FALSE(esito.avviato());
    EXPECT_EQ(esito.codiceUscita, 0);
    EXPECT_TRUE(login.ran);
    EXPECT_EQ(gCodPV, "non letto");
}

// A stored type this version does not handle is said, then the database
// configuration is offered for correcting it; given up, the program ends.
TEST_F(StartupTest, ADatabaseTypeItDoesNotHandle) {
    setting("DBConfig", "DBType", "3");
    int asked = 0;
    serviziAvvio().configuraDatabase = [&](QWidget*) {
        ++asked;
        return false;
    };
    ScriptedMessages boxes;
    boxes.expect("tipo di database non gestito da questa versione", 1);
    esito = Main(opzioni);
    EXPECT_FALSE(esito.avviato());
    EXPECT_EQ(esito.codiceUscita, 1);
    EXPECT_EQ(asked, 1);
    EXPECT_TRUE(QDir(data.path()).isEmpty());
}

// No database settings (type -1), or settings that do not open: the
// database configuration is asked for; giving up ends the program, saving
// working settings lets start-up go on with them.
TEST_F(StartupTest, TheDatabaseConfigurationFallbacks) {
    struct Case {
        const char* what;
        const char* dbType;
        const char* dataPath; // inside the test's data folder
        bool saves;
        int exitCode;
        int asked;
    };
    const Case cases[] = {
        {"type -1, given up", "-1", "", false, 0, 1},
        {"type -1, saved", "-1", "", true, 0, 1},
        {"no connection, given up", "1", "nessuna/cartella/", false, 1, 1},
        {"no connection, saved", "1", "nessuna/cartella/", true, 0, 1},
        {"not a database, given up", "1", "rotto/", false, 1, 1},
        {"type 3, given up", "3", "", false, 1, 1},
        {"type 3, corrected", "3", "", true, 0, 1},
    };
    // A file there that the engine refuses.
    ASSERT_TRUE(QDir(data.path()).mkdir("rotto"));
    QFile junk(data.filePath("rotto/Banconova.db"));
    ASSERT_TRUE(junk.open(QIODevice::WriteOnly));
    junk.write("non è un database");
    junk.close();
    for (const Case& c : cases) {
        setting("DBConfig", "DBType", c.dbType);
        setting("DBConfig", "DataPath", data.filePath(QString::fromLatin1(c.dataPath)));
        int asked = 0;
        serviziAvvio().configuraDatabase = [&](QWidget*) {
            ++asked;
            if (!c.saves) return false;
            setting("DBConfig", "DBType", "1");
            setting("DBConfig", "DataPath", data.path() + "/");
            creaDatabase(dbFile()); // as the dialog does when a new database is asked for
            LeggiConfigDB();
            LeggiVariabiliDB();
            gConnectionString = *stringaConnessione(impostazioniDatabaseCorrenti());
            return true;
        };
        ScriptedMessages boxes;
        boxes.answerAll(1); // the missing file's or the failed connection's own message
        // Saved settings lead on to the first administrator, given up here.
        ModalDriver<frmPrimoAmministratore> admin([](frmPrimoAmministratore* w) { w->cmdCancel->click(); });
        esito = Main(opzioni);
        EXPECT_FALSE(esito.avviato()) << c.what;
        EXPECT_EQ(esito.codiceUscita, c.exitCode) << c.what;
        EXPECT_EQ(asked, c.asked) << c.what;
        EXPECT_EQ(admin.ran, c.saves) << c.what;
        QFile::remove(dbFile());
    }
    ASSERT_TRUE(junk.open(QIODevice::ReadOnly));
    EXPECT_EQ(junk.readAll(), QByteArray("non è un database")); // left as it was
}

// A database file that is not there (removed, a data folder on a share that
// is not mounted, settings lost so that the data folder falls back to the
// program folder) is reported with its path and the database configuration
// is asked for; no database is created unless the installation asked for a
// new one, and then only once, readable by the user alone.
TEST_F(StartupTest, AMissingDatabaseIsReportedNotReplaced) {
    struct Case {
        const char* what;
        QString dataPath; // empty: no setting at all
        bool askedForNew;
        QString expectedFile;
        bool emptyFileLeft = false; // a start stopped between making and filling it
    };
    const QString share = data.filePath("condivisa/");
    const QString stopped = data.filePath("interrotta/");
    const QString fresh = data.filePath("nuova"); // no final "/", not there yet
    const Case cases[] = {
        {"file removed", data.path() + "/", false, dbFile()},
        {"share not mounted", share, false, share + "Banconova.db"},
        {"settings lost", QString(), false, program.filePath("Banconova.db")},
        {"new installation", fresh, true, fresh + "/Banconova.db"},
        {"empty file left behind", stopped, false, stopped + "Banconova.db", true},
    };
    for (const Case& c : cases) {
        QFile::remove(settingsFile("Banconova"));
        if (c.emptyFileLeft) {
            QDir().mkpath(stopped);
            QFile f(c.expectedFile);
            ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        }
        if (!c.dataPath.isEmpty()) setting("DBConfig", "DataPath", c.dataPath);
        if (c.askedForNew) setting("DBConfig", "CreaDatabase", "1");
        int asked = 0;
        serviziAvvio().configuraDatabase = [&](QWidget*) {
            ++asked;
            return false;
        };
        ScriptedMessages boxes;
        if (!c.askedForNew) boxes.expect("database non trovato: " + c.expectedFile, 1);
        ModalDriver<frmPrimoAmministratore> admin([](frmPrimoAmministratore* w) { w->cmdCancel->click(); });
        esito = Main(opzioni);
        EXPECT_FALSE(esito.avviato()) << c.what;
        EXPECT_EQ(admin.ran, c.askedForNew) << c.what;
        EXPECT_EQ(asked, c.askedForNew ? 0 : 1) << c.what;
        EXPECT_EQ(esito.codiceUscita, c.askedForNew ? 0 : 1) << c.what;
        EXPECT_EQ(QFile::exists(c.expectedFile), c.askedForNew || c.emptyFileLeft) << c.what;
        if (c.emptyFileLeft) {
            EXPECT_EQ(QFileInfo(c.expectedFile).size(), 0) << c.what;
        }
        if (c.askedForNew) {
            EXPECT_EQ(modeOf(c.expectedFile), 0600u) << c.what;
            EXPECT_EQ(modeOf(fresh), 0700u) << c.what;
            EXPECT_EQ(GetSetting("Banconova", "DBConfig", "CreaDatabase"), "0") << c.what;
        }
        EXPECT_FALSE(QDir(share).exists()) << c.what;
    }
}

// The database file and its engine's companion files are the user's alone;
// an existing file is never replaced, and a folder the shop opened to a
// group stays open to it.
TEST_F(StartupTest, ANewDatabaseFileIsTheUsersAlone) {
    const QString folder = data.filePath("a/b");
    const QString file = folder + "/Banconova.db";
    ASSERT_TRUE(creaDatabase(file));
    EXPECT_EQ(modeOf(data.filePath("a")), 0700u);
    EXPECT_EQ(modeOf(folder), 0700u);
    EXPECT_EQ(modeOf(file), 0600u);
    {
        db::Connection conn;
        conn.open(db::sqliteConnectionString(file));
        conn.execute("CREATE TABLE T (A INTEGER)");
        conn.execute("INSERT INTO T VALUES (1)");
        ASSERT_TRUE(QFile::exists(file + "-wal"));
        EXPECT_EQ(modeOf(file + "-wal"), 0600u);
        EXPECT_EQ(modeOf(file + "-shm"), 0600u);
    }
    EXPECT_FALSE(creaDatabase(file));
    db::Connection again;
    again.open(db::sqliteConnectionString(file));
    EXPECT_EQ(again.scalar("SELECT COUNT(*) FROM T").toInt(), 1);
    again.close();

    const QString shared = data.filePath("gruppo");
    ASSERT_TRUE(QDir().mkdir(shared));
    ASSERT_TRUE(QFile::setPermissions(shared, QFileDevice::ReadOwner | QFileDevice::WriteOwner |
                                                  QFileDevice::ExeOwner | QFileDevice::ReadGroup |
                                                  QFileDevice::WriteGroup | QFileDevice::ExeGroup));
    ASSERT_TRUE(creaDatabase(shared + "/Banconova.db"));
    EXPECT_EQ(modeOf(shared), 0770u);
}

// A database file that cannot be laid down (here the disk has no room for
// its first page) is not left behind as an empty file, and the message says
// which file, why and what to do. The settings that name the database are
// written all together or not at all, the server's password with them.
TEST_F(StartupTest, ADatabaseThatCannotBeMadeLeavesNothingAndSaysWhy) {
    const QString file = data.filePath("pieno/Banconova.db");
    QString errore;
    {
        struct Limite {
            rlimit prima{};
            void (*segnale)(int) = nullptr;
            Limite() {
                getrlimit(RLIMIT_FSIZE, &prima);
                segnale = std::signal(SIGXFSZ, SIG_IGN);
                rlimit r = prima;
                r.rlim_cur = std::min<rlim_t>(64, prima.rlim_max);
                setrlimit(RLIMIT_FSIZE, &r);
            }
            ~Limite() {
                setrlimit(RLIMIT_FSIZE, &prima);
                std::signal(SIGXFSZ, segnale);
            }
        } limite;
        EXPECT_FALSE(creaDatabase(file, &errore));
    }
    EXPECT_FALSE(QFile::exists(file));
    EXPECT_FALSE(QFile::exists(file + "-wal"));
    EXPECT_TRUE(errore.startsWith("Impossibile creare il database " + file + ": ")) << errore.toStdString();
    EXPECT_TRUE(errore.contains("il disco non sia pieno")) << errore.toStdString();
    // Room again: the same file is made.
    EXPECT_TRUE(creaDatabase(file, &errore)) << errore.toStdString();

    // The settings file cannot be written (a folder stands in its way): the
    // password file goes back as it was, here none.
    QDir().mkpath(settingsFolder());
    QFile::remove(passwordFile("Banconova"));
    QFile::remove(settingsFile("Banconova"));
    ASSERT_TRUE(QDir().mkpath(settingsFile("Banconova")));
    ImpostazioniDatabase i;
    i.tipo = 2;
    i.dataPath = data.path() + "/";
    i.nome = "banconova";
    i.server = "db.negozio:5432";
    i.utente = "cassa";
    i.password = "segreta";
    EXPECT_FALSE(salvaImpostazioniDatabase(i));
    EXPECT_FALSE(QFile::exists(passwordFile("Banconova")));
    ASSERT_TRUE(QDir().rmdir(settingsFile("Banconova")));
    EXPECT_TRUE(salvaImpostazioniDatabase(i));
    EXPECT_EQ(GetSetting("Banconova", "DBConfig", "DBPassword"), "segreta");
    EXPECT_EQ(GetSetting("Banconova", "DBConfig", "DBServer"), "db.negozio:5432");
}

// Start-up's database settings are the configuration's database-only view:
// a chosen folder without the program's data is taken only for a new
// database, a missing database file is made only when asked for (otherwise
// it is named and nothing is saved), and the settings that open are saved
// and lead on to the first administrator. Giving up ends the program.
TEST_F(StartupTest, TheDatabaseViewCreatesAFileOnlyWhenAsked) {
    const QString nuova = data.filePath("nuova");    // empty, for the new database
    const QString conIni = data.filePath("con-ini"); // holds banconova.ini only
    const QString vuota = data.filePath("vuota");    // empty
    ASSERT_TRUE(QDir().mkpath(conIni) && QDir().mkpath(vuota) && QDir().mkpath(nuova));
    QFile ini(conIni + "/banconova.ini");
    ASSERT_TRUE(ini.open(QIODevice::WriteOnly));
    ini.close();
    struct Case {
        const char* what;
        QString folder;
        bool create;
        QStringList messages; // after the missing default database's own
        bool saves;
    };
    const Case cases[] = {
        {"a folder with the data, no database asked for", conIni, false,
         {"database non trovato: " + conIni + "/Negozio.db"}, false},
        {"a folder without the data", vuota, false,
         {"La cartella selezionata non contiene i dati di Banconova"}, false},
        {"a new database asked for", nuova, true, {}, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        QFile::remove(settingsFile("Banconova"));
        setting("DBConfig", "DataPath", data.path() + "/");
        const FolderChooserHook prima =
            setFolderChooserHook([&c](const QString&, QWidget*, const QString&) { return c.folder; });
        ScriptedMessages boxes;
        boxes.answerAll(1);
        ModalDriver<frmConfig> view([&c](frmConfig* w) {
            EXPECT_FALSE(w->frRegCassa->isVisible());
            EXPECT_FALSE(w->opDati[1]->isVisible());
            w->opDB[1]->setChecked(true);
            w->txDBName->setText("Negozio");
            w->ckCrea->setChecked(c.create);
            w->cmdBrowseDataPath->click();
            w->cmdSalva->click();
            if (w->isVisible()) w->cmdAnnulla->click(); // what was chosen does not open: given up
        });
        ModalDriver<frmPrimoAmministratore> admin([](frmPrimoAmministratore* w) { w->cmdCancel->click(); });
        esito = Main(opzioni);
        setFolderChooserHook(prima);
        EXPECT_TRUE(view.ran);
        EXPECT_FALSE(esito.avviato());
        EXPECT_EQ(admin.ran, c.saves);
        EXPECT_EQ(esito.codiceUscita, c.saves ? 0 : 1);
        QStringList attesi{"database non trovato: " + dbFile()};
        attesi << c.messages;
        EXPECT_EQ(boxes.texts().mid(0, attesi.size()), attesi);
        EXPECT_EQ(QFile::exists(c.folder + "/Negozio.db"), c.saves);
        EXPECT_EQ(GetSetting("Banconova", "DBConfig", "DataPath"),
                  c.saves ? c.folder + "/" : data.path() + "/");
        EXPECT_EQ(GetSetting("Banconova", "DBConfig", "DBName"), c.saves ? "Negozio" : "");
    }
    EXPECT_EQ(modeOf(nuova + "/Negozio.db"), 0600u);
    EXPECT_FALSE(QFile::exists(dbFile()));
}

// A failure names the step it happened in.
TEST_F(StartupTest, AFailureIsShownWithItsStepText) {
    QFile ini(data.filePath("banconova.ini"));
    ASSERT_TRUE(ini.open(QIODevice::WriteOnly));
    ini.write("[CONFIG]\r\nSOSTITUZIONIBARCODE=300\xA7X\r\n");
    ini.close();
    ScriptedMessages boxes;
    boxes.expect(", in Sostituzioni barcode", 1);
    esito = Main(opzioni);
    EXPECT_FALSE(esito.avviato());
    EXPECT_EQ(esito.codiceUscita, 1);
}

TEST_F(StartupTest, DebugOnlyForTheWholeCommandLine) {
    struct Case {
        QStringList args;
        bool debug;
    };
    for (const Case& c : {Case{{"banconova", "/debug"}, true}, Case{{"banconova", "/DEBUG", "x"}, false},
                          Case{{"banconova"}, false}}) {
        setting("DBConfig", "DBType", "3"); // ends right after the switches are read
        serviziAvvio().configuraDatabase = [](QWidget*) { return false; };
        opzioni.argomenti = c.args;
        ScriptedMessages boxes;
        boxes.answerAll(1);
        esito = Main(opzioni);
        EXPECT_EQ(gDebug, c.debug) << c.args.join(' ').toStdString();
    }
}

} // namespace
// The customer display's two lines reach its port as the display expects:
// clear, then each line at its row; a port that cannot be opened is false.
class DisplaySerialeTest : public test::SettingsFixture {};

TEST_F(DisplaySerialeTest, TwoLinesReachTheDisplayByteForByte) {
    test::PtyPair pty;
    if (!pty.ready()) GTEST_SKIP() << "socat is not available";
    SaveSetting(QStringLiteral("Banconova"), QStringLiteral("PorteSeriali"), QStringLiteral("COM5"), pty.end(0));
    SaveSetting(QStringLiteral("Banconova"), QStringLiteral("SERDISPLAY"), QStringLiteral("port"), QStringLiteral("5"));
    QSerialPort display(pty.end(1));
    ASSERT_TRUE(display.open(QIODevice::ReadOnly));
    ASSERT_TRUE(DisplayEscPos(QStringLiteral("TOTALE : 2,00"), QStringLiteral("P:10,00       R:8,00")));
    const QByteArray atteso = QByteArray("\x0c\x1f\x24\x01\x01TOTALE : 2,00\x1f\x24\x01\x02P:10,00       R:8,00");
    QByteArray ricevuti;
    while (ricevuti.size() < atteso.size() && display.waitForReadyRead(3000)) ricevuti += display.readAll();
    EXPECT_EQ(ricevuti, atteso);
    SaveSetting(QStringLiteral("Banconova"), QStringLiteral("PorteSeriali"), QStringLiteral("COM5"),
                QStringLiteral("/dev/nessuna-porta"));
    EXPECT_FALSE(DisplayEscPos(QStringLiteral("A"), QStringLiteral("B")));
}

} // namespace bn

namespace bn {
namespace {

// Start-up gives the handheld link's panel the program's settings store: the
// address typed at a connect is there for the next panel.
TEST(StartupZurilink, ThePanelRemembersItsAddressInTheSettingsStore) {
    zurilink::setSettingsStore({});
    registraAreeDelProgramma();
    zurilink::saveLastAddress(QStringLiteral("192.0.2.7"));
    EXPECT_EQ(GetSetting(QStringLiteral("MARVIO"), QStringLiteral("GENERALE"), QStringLiteral("ACLASTIP")),
              QStringLiteral("192.0.2.7"));
    EXPECT_EQ(zurilink::lastAddress(), QStringLiteral("192.0.2.7"));
}

} // namespace
} // namespace bn

namespace bn::test {
namespace {

// The orders window reaches the archive's search dialogs once start-up has
// installed the program's windows, not the "not available yet" stand-ins.
class FinestreOrdiniAvvioTest : public ShellDbTest {};

TEST_P(FinestreOrdiniAvvioTest, TheOrderSearchesAreTheArchiveDialogs) {
    registraAreeDelProgramma();
    const struct {
        std::function<QString()> apri;
        MembroRicerca membro;
    } casi[] = {
        {[] { return ordini::finestreOrdini().cercaOrdini(nullptr); }, MembroRicerca::Ordini},
        {[] { return ordini::finestreOrdini().cercaOrdiniClienti(nullptr); }, MembroRicerca::OrdiniClienti},
        {[] { return ordini::finestreOrdini().cercaOrdiniEsterni(nullptr).tag; }, MembroRicerca::OrdiniEsterni},
    };
    for (const auto& c : casi) {
        std::optional<MembroRicerca> aperto;
        ModalDriver<frmCercaDocumento> dialogo([&](frmCercaDocumento* d) {
            aperto = d->membro();
            d->cmdAnnulla->click();
        });
        EXPECT_EQ(c.apri(), "");
        ASSERT_TRUE(aperto.has_value()) << frmCercaDocumento::nomeMembro(c.membro).toStdString();
        EXPECT_EQ(*aperto, c.membro);
    }
}

BN_ON_BOTH_ENGINES(FinestreOrdiniAvvioTest);

// The lists window's label-printer key opens the configuration's ESC/POS
// dialog on the printer it names.
TEST(FinestreListeAvvio, TheLabelPrinterSetUpIsTheConfigurationDialog) {
    installaFinestreArchivio();
    ASSERT_TRUE(finestreListe().configuraESCPOS);
    QString stampante;
    ModalDriver<frmConfiguraESCPOS> dialogo([&](frmConfiguraESCPOS* d) {
        stampante = d->PrinterName;
        d->reject();
    });
    finestreListe().configuraESCPOS(nullptr, QStringLiteral("LABELS"));
    EXPECT_EQ(stampante, "LABELS");
}

class TavoliAvvioTest : public ShellDbTest {};

// In the whole program (every area's library loaded) the sales screen's
// tables key opens the tables window, and its bill key hands the table's
// stored order to that sales screen.
TEST_P(TavoliAvvioTest, TheBillKeyHandsTheTableToTheSalesScreen) {
    registraAreeDelProgramma();
    const QString negozio = gCodPV;
    gCodPV = QStringLiteral("01");
    gRistorazione = true;
    ScriptedMessages msgs;
    msgs.answerAll(1);
    const int32_t id = static_cast<int32_t>(conn().insertReturningId(
        QStringLiteral("INSERT INTO MOVIMENTI_TESTATE (TV_CODPV, TV_TIPODOC, TV_TAVOLO, TV_LETDOC, TV_STATO) "
                       "VALUES ('01', 'V', '007', 'T', 'P')"),
        QStringLiteral("TV_ID")));
    conn().execute(QStringLiteral("INSERT INTO MOVIMENTI_RIGHE (RV_CODPV, RV_ID, RV_RIGA, RV_TIPO, RV_CODART, "
                                  "RV_DESCBREVE, RV_QUANTITA, RV_PREZZO, RV_TOTSCO, RV_REPARTO) VALUES "
                                  "('01', ?, 100, 'A', 'CARB', 'Carbonara', 2, 9, 18, 0)"),
                   {id});
    gOpAdmin = true;
    {
        // The sales area in the main window, as the toolbar opens it.
        frmMain main(std::make_unique<FakeSerialControl>());
        main.setAzioneChiusura([] {});
        main.show();
        main.tasto(QStringLiteral("vendite"))->trigger();
        QApplication::processEvents();
        auto* vendita = qobject_cast<frmVendita*>(main.areaAperta());
        ASSERT_TRUE(vendita);
        vendita->cmdTavoli->click();
        QApplication::processEvents();
        ristorante::frmKeys* tavoli = ristorante::frmKeys::istanza();
        ASSERT_TRUE(tavoli);
        EXPECT_TRUE(tavoli->isVisible());
        EXPECT_EQ(main.areaAperta(), tavoli) << "the tables window shows over the sales screen";
        tavoli->cmdKey[6]->click();
        tavoli->cmdConto->click();
        QApplication::processEvents();
        EXPECT_FALSE(tavoli->isVisible());
        EXPECT_EQ(main.areaAperta(), vendita) << "the sales screen shows the bill";
        ASSERT_TRUE(main.MDIClient->activeSubWindow());
        EXPECT_TRUE(main.MDIClient->activeSubWindow()->isAncestorOf(vendita)) << "and is the active one";
        EXPECT_TRUE(vendita->isVisible());
        EXPECT_EQ(vendita->vendita().mIDTavolo, id);
        EXPECT_EQ(vendita->LV->topLevelItemCount(), 1);
        EXPECT_EQ(bn::frmKeys.CurTable, 7);
    }
    // The bill left a sale in progress, which would hold the next test's
    // toolbar on the question about losing it.
    gMessaggioInCorso.clear();
    gOpAdmin = false;
    bn::frmKeys = {};
    gRistorazione = false;
    gCodPV = negozio;
}

// While a course's tickets print, the receipt-printing window shows with
// the caption it is given, and goes afterwards.
TEST(TavoliAvvio, KitchenTicketsShowTheReceiptPrintingWindow) {
    installaFinestreArchivio();
    const auto finestre = [] {
        QStringList out;
        for (QWidget* w : QApplication::topLevelWidgets())
            if (w->objectName() == "frmStampaRicevutaFiscale" && w->isVisible()) out << w->windowTitle();
        return out;
    };
    finestreDocumentiVendita().stampaInCorso("Stampa portata", true);
    EXPECT_EQ(finestre(), QStringList{"Stampa portata"});
    finestreDocumentiVendita().stampaInCorso(QString(), false);
    QApplication::processEvents();
    EXPECT_TRUE(finestre().isEmpty());
}

BN_ON_BOTH_ENGINES(TavoliAvvioTest);

} // namespace
} // namespace bn::test
