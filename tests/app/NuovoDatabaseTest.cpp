// A new database made from the configuration window, on both engines: it
// gets the VAT codes its departments name, opens again in the window with
// every department's code shown and saves, and sells by department at the
// code's rate.
#include "app/StartupServices.h"
#include "app/StartupSteps.h"
#include "config/frmConfig.h"
#include "core/FolderChooser.h"
#include "core/ImpostazioniDatabase.h"
#include "core/ProgramState.h"
#include "core/SettingsCatalogue.h"
#include "core/SettingsStore.h"
#include "core/StartupSettings.h"
#include "db/ConnectionString.h"
#include "db/schema/NewDatabase.h"
#include "register/RegisterHost.h"
#include "sales/Vendita.h"
#include "sales/salva/SalvaVendita.h"
#include "shell/AreaRights.h"
#include "tests/support/ServicesFixture.h"
#include "widgets/stMultiButton.h"

#include <QCheckBox>
#include <QComboBox>
#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QLineEdit>
#include <QRadioButton>
#include <QRandomGenerator>
#include <QTemporaryDir>
#include <QTest>

namespace bn::test {
namespace {

// Holds two databases apart: the one ServicesTest supplies, filled here with departments and VAT
// codes, and the new one the window is asked to make. SetUp points the program's globals at the
// first; the test saves the window, reads the second over its own connection, and TearDown puts
// back the connection string and operator flag.
class NuovoDatabaseTest : public ServicesTest {
protected:
    void SetUp() override {
        QDir(settingsFolder()).removeRecursively();
        ServicesTest::SetUp();
        // A skip or fatal failure in the base only returns from the base's own SetUp, so it has to
        // be tested here before the database is used.
        if (IsSkipped() || HasFatalFailure()) return;
        m_connessione = gConnectionString;
        m_admin = gOpAdmin;
        gOpAdmin = true;
        gConnectionString = tdb().connectionString();
        gFormatoValuta = QStringLiteral("#,##0.00");
        host = std::make_unique<RegisterHostSemplice>(nullptr);
        impostaRegisterHost(host.get());
        msgs.answerAll(1);
        exec("INSERT INTO NEGOZI (CODPV, RAGIONESOCIALE) VALUES (?, 'Bottega')", {kNegozio});
        // Cleared first so that the later count of 3 is exact.
        exec("DELETE FROM IVA");
        // Only 90 carries an IV_NATURA, which lets the test tell a fully copied row from one with
        // just code and rate.
        exec("INSERT INTO IVA (IV_CODICE, IV_DESCRIZIONE, IV_ALIQUOTA, IV_NATURA) VALUES (22, 'IVA 22', 22, NULL), "
             "(4, 'IVA 4', 4, NULL), (90, 'ESENTE', 0, 'N4')");
        exec("INSERT INTO RDC_REPARTI (RP_ID, RP_DESCRIZIONE, RP_CODIVA, RP_ALIVA, RP_REPRDC) VALUES "
             "(0, 'PANE', 4, 4, 1), (1, 'BEVANDE', 22, 22, 2)");
        exec("INSERT INTO RDC_TOTALI (TOT_ID, TOT_DESCRIZIONE, TOT_TOTALE, TOT_GIORNI, TOT_PAGATO, TOT_MPFE) "
             "VALUES (0, 'CONTANTI', 'CONTANTE', 0, 1, 'MP01')");
        write(cfg::RDC::Stato, QStringLiteral("0")); // no register: the sale is stored alone
        write(cfg::RDC::NumeroRDC, QStringLiteral("1"));
        gNumeroRDC = 1;
    }
    void TearDown() override {
        // The global pointer is cleared before its object is destroyed, so it never dangles.
        impostaRegisterHost(nullptr);
        host.reset();
        impostaServiziConfig({});
        // The test's hook captures a local by reference; it must not stay installed once the test
        // body has returned.
        setFolderChooserHook({});
        gConnectionString = m_connessione;
        gOpAdmin = m_admin;
        // The name is empty unless the test reached its PostgreSQL branch. IF EXISTS covers a
        // failed CREATE, and FORCE ends sessions still open on the database, which would otherwise
        // block the drop.
        if (!m_pg.isEmpty()) runOnPgServer(m_server, QStringLiteral("DROP DATABASE IF EXISTS %1 WITH (FORCE)").arg(m_pg));
        ServicesTest::TearDown();
        QDir(settingsFolder()).removeRecursively();
    }

    std::unique_ptr<RegisterHostSemplice> host;
    QString m_connessione;
    bool m_admin = false;
    PgServer m_server;
    QString m_pg;
};

TEST_P(NuovoDatabaseTest, ANewDatabaseIsConfiguredAndSellsByDepartment) {
    QTemporaryDir cartelle;
    ASSERT_TRUE(cartelle.isValid());
    const QString cartella = cartelle.path() + "/nuovo";
    ASSERT_TRUE(QDir().mkpath(cartella));
    if (!isSqlite()) {
        ASSERT_TRUE(pgServerFromEnvironment(m_server));
        // Process id and random number keep concurrent runs apart: pid 4321 and 17000042 give
        // bn_nuovo_4321_42. The name is all lower case because PostgreSQL folds unquoted
        // identifiers, while the window is given it as it stands.
        m_pg = QStringLiteral("bn_nuovo_%1_%2")
                   .arg(QCoreApplication::applicationPid())
                   .arg(QRandomGenerator::global()->generate() % 1000000);
        ASSERT_EQ(runOnPgServer(m_server, QStringLiteral("CREATE DATABASE ") + m_pg), QString());
    }
    ServiziConfig servizi;
    servizi.stringaConnessione = [](const DatiDatabase& d) { return stringaConnessione(d); };
    // As the program stores them: the window opens on them again.
    servizi.salvaDatabase = [](const DatiDatabase& d) {
        if (!salvaImpostazioniDatabase(d)) return false;
        LeggiConfigDB();
        return true;
    };
    servizi.creaDatabase = [](const QString& file, QString*) {
        db::Connection c;
        c.open(db::schema::connectionStringCreatingDatabase(db::sqliteConnectionString(file)));
        return true;
    };
    impostaServiziConfig(servizi);
    setFolderChooserHook([&cartella](const QString&, QWidget*, const QString&) { return cartella; });
    {
        frmConfig f;
        f.show();
        // Only SQLite ticks the create box; on PostgreSQL the empty database already exists by
        // now.
        if (isSqlite()) {
            QTest::mouseClick(f.opDB[1], Qt::LeftButton);
            QTest::mouseClick(f.ckCrea, Qt::LeftButton);
            f.txDBName->setText("Nuovo");
            emit f.cmdBrowseDataPath->Click();
        } else {
            QTest::mouseClick(f.opDB[2], Qt::LeftButton);
            f.txServer->setText(QStringLiteral("%1:%2").arg(m_server.host).arg(m_server.port));
            f.txUser->setText(m_server.user);
            f.txDBName->setText(m_pg);
        }
        ASSERT_TRUE(f.salva()) << msgs.texts().join('\n');
    }
    // The source database holds the same codes and departments, so without this check the reads
    // below could pass on the wrong database.
    ASSERT_NE(gConnectionString, tdb().connectionString());
    auto nuovo = std::make_unique<db::Connection>();
    nuovo->open(gConnectionString);
    // The codes the departments name came with them, each whole.
    EXPECT_EQ(nuovo->scalar("SELECT COUNT(*) FROM IVA").toInt(), 3);
    EXPECT_EQ(nuovo->scalar("SELECT IV_NATURA FROM IVA WHERE IV_CODICE = 90").toString(), "N4");

    // Opened again on it, as after a restart: every department shows its
    // code, and a save goes through.
    {
        frmConfig f;
        f.show();
        auto* iva = f.findChild<QComboBox*>("cbIva_0");
        ASSERT_NE(iva, nullptr);
        EXPECT_EQ(iva->currentText(), "IVA 4");
        EXPECT_EQ(f.findChild<QComboBox*>("cbIva_1")->currentText(), "IVA 22");
        f.mostraPagina("reparti");
        f.findChild<QLineEdit*>("txDesRep_0")->setText("PANE FRESCO");
        // The messages of the first save are still in the list. With 2 texts before and 3 after,
        // mid(2) looks at the third alone.
        const qsizetype prima = msgs.texts().size();
        EXPECT_TRUE(f.salva()) << msgs.texts().join('\n');
        EXPECT_FALSE(msgs.texts().mid(prima).join('\n').contains("codice IVA")) << msgs.texts().join('\n');
    }
    // Read over a separate connection, so the new text must have reached the database and not just
    // the window.
    EXPECT_EQ(nuovo->scalar("SELECT RP_DESCRIZIONE FROM RDC_REPARTI WHERE RP_ID = 0").toString(), "PANE FRESCO");

    // A sale by department 1 takes its code's 22 %.
    Vendita v(*nuovo);
    v.caricaReparti();
    // The typed amount uses a decimal comma, whereas fromDecimalText below takes a point.
    v.input = QStringLiteral("12,20");
    ASSERT_TRUE(v.venditaReparto(1));
    v.aggiungiPagamento(Currency::fromDecimalText("12.20"), 0, 0, QString());
    ASSERT_EQ(SalvaVendita(v, QStringLiteral("S")), EsitoSalvataggio::Salvata) << msgs.texts().join('\n');
    db::Recordset rs;
    rs.open("SELECT TV_ALIVA0, TV_TOTIVA0, TV_TOTALEDOCUMENTO FROM MOVIMENTI_TESTATE", *nuovo,
            db::cursortype::ForwardOnly, db::locktype::ReadOnly);
    ASSERT_FALSE(rs.eof());
    EXPECT_DOUBLE_EQ(rs.number("TV_ALIVA0"), 22);
    // The price includes VAT: 12.20 / 1.22 = 10.00 net, leaving 2.20. Adding 22 % on top would
    // give 2.68 and a larger total.
    EXPECT_EQ(rs.currency("TV_TOTIVA0"), Currency::fromDecimalText("2.20"));
    EXPECT_EQ(rs.currency("TV_TOTALEDOCUMENTO"), Currency::fromDecimalText("12.20"));
    rs.close();
    nuovo.reset();
}

// A TEST_P body runs only for the parameters its suite is instantiated with; isSqlite() then picks
// the branch.
BN_ON_BOTH_ENGINES(NuovoDatabaseTest);

} // namespace
} // namespace bn::test
