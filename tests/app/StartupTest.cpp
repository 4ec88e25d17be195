// Start-up in this process (offscreen): the connection string of the
// settings, the store row of a new database, the fallbacks of the database
// settings, the login's outcomes and the step texts of failures.
#include "app/Main.h"
#include "app/StartupServices.h"
#include "app/StartupSteps.h"
#include "core/CommonHelpers.h"
#include "core/FileLookup.h"
#include "core/ProgramState.h"
#include "core/SettingsStore.h"
#include "core/StartupSettings.h"
#include "core/StoreRecord.h"
#include "base/Globals.h"
#include "db/ConnectionString.h"
#include "db/schema/NewDatabase.h"
#include "shell/AreaRights.h"
#include "shell/PasswordHash.h"
#include "widgets/stMultiButton.h"
#include "shell/frmLogin.h"
#include "shell/frmPrimoAmministratore.h"
#include "tests/shell/ShellTestSupport.h"
#include "tests/support/ScriptedMessages.h"

#include <QDir>
#include <QFile>
#include <QLineEdit>
#include <QTemporaryDir>
#include <gtest/gtest.h>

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
    EXPECT_EQ(gConnectionString, db::sqliteConnectionString(dbFile()));
    EXPECT_EQ(gTblManager->connectionString(), gConnectionString);
    EXPECT_EQ(gTblManager->colori().window, 12490090);
    db::Connection conn;
    conn.open(gConnectionString);
    EXPECT_EQ(conn.scalar("SELECT COUNT(*) FROM NEGOZI").toInt(), 1);
    EXPECT_EQ(conn.scalar("SELECT COUNT(*) FROM VERSIONE").toInt() > 0, true);
}

TEST_F(StartupTest, ACancelledLoginEndsBeforeTheStoreRecord) {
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

TEST_F(StartupTest, ADatabaseTypeItDoesNotHandle) {
    setting("DBConfig", "DBType", "3");
    ScriptedMessages boxes;
    boxes.expect("tipo di database non gestito da questa versione", 1);
    esito = Main(opzioni);
    EXPECT_FALSE(esito.avviato());
    EXPECT_EQ(esito.codiceUscita, 1);
    EXPECT_TRUE(QDir(data.path()).isEmpty());
}

// No database settings (type -1), or settings that do not open: the
// database configuration is asked for; giving up ends the program, saving
// working settings lets start-up go on with them.
TEST_F(StartupTest, TheDatabaseConfigurationFallbacks) {
    struct Case {
        const char* what;
        const char* dbType;
        const char* dataPath; // "" the test's data folder
        bool saves;
        int exitCode;
        int asked;
    };
    const Case cases[] = {
        {"type -1, given up", "-1", "", false, 0, 1},
        {"type -1, saved", "-1", "", true, 0, 1},
        {"no connection, given up", "1", "/nessuna/cartella/", false, 1, 1},
        {"no connection, saved", "1", "/nessuna/cartella/", true, 0, 1},
    };
    for (const Case& c : cases) {
        setting("DBConfig", "DBType", c.dbType);
        setting("DBConfig", "DataPath", *c.dataPath ? QString::fromLatin1(c.dataPath) : data.path() + "/");
        int asked = 0;
        serviziAvvio().configuraDatabase = [&](QWidget*) {
            ++asked;
            if (!c.saves) return false;
            setting("DBConfig", "DBType", "1");
            setting("DBConfig", "DataPath", data.path() + "/");
            LeggiConfigDB();
            LeggiVariabiliDB();
            gConnectionString = *stringaConnessione(impostazioniDatabaseCorrenti());
            return true;
        };
        ScriptedMessages boxes;
        boxes.answerAll(1); // the failed connection's own message
        // Saved settings lead on to the first administrator, given up here.
        ModalDriver<frmPrimoAmministratore> admin([](frmPrimoAmministratore* w) { w->cmdCancel->click(); });
        esito = Main(opzioni);
        EXPECT_FALSE(esito.avviato()) << c.what;
        EXPECT_EQ(esito.codiceUscita, c.exitCode) << c.what;
        EXPECT_EQ(asked, c.asked) << c.what;
        EXPECT_EQ(admin.ran, c.saves) << c.what;
        QFile::remove(dbFile());
    }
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
        opzioni.argomenti = c.args;
        ScriptedMessages boxes;
        boxes.answerAll(1);
        esito = Main(opzioni);
        EXPECT_EQ(gDebug, c.debug) << c.args.join(' ').toStdString();
    }
}

} // namespace
} // namespace bn
