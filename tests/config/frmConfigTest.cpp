#include "config/frmConfig.h"

#include "core/FileLookup.h"
#include "core/FolderChooser.h"
#include "core/IniFile.h"
#include "core/SettingsCatalogue.h"
#include "core/SettingsStore.h"
#include "core/ImpostazioniDatabase.h"
#include "db/ConnectionString.h"
#include "db/schema/BaseSchema.h"
#include "db/schema/NewDatabase.h"
#include "register/ModelTable.h"
#include "register/RegCassa.h"
#include "register/RegisterConfig.h"
#include "register/RegisterHost.h"
#include "shell/AreaRegistry.h"
#include "shell/AreaRights.h"
#include "tests/register/RegisterFakes.h"
#include "tests/support/ServicesFixture.h"
#include "widgets/ScreenFit.h"
#include "widgets/stMultiButton.h"

#include <QAbstractButton>
#include <QCheckBox>
#include <QComboBox>
#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QRadioButton>
#include <QRegularExpression>
#include <QScrollArea>
#include <QStackedWidget>
#include <QStyle>
#include <QStyleOptionFrame>
#include <QStyledItemDelegate>
#include <QTabWidget>
#include <QTemporaryDir>
#include <QTest>
#include <QTreeWidget>
#include <QVBoxLayout>

namespace bn::test {
namespace {

// Folders a shop may keep its program and data in: a short one, many short
// names, a name of 60 characters, and names with blanks and accents (those
// of the last name written as a letter followed by a combining accent).
const char* const kCartelle[] = {
    "negozio",
    "casse/banconova/dati/negozio/archivi/anno-corrente/copie-di-sicurezza",
    "archivio-dati-del-punto-vendita-di-via-garibaldi-a-bologna-1",
    "Punto vendita  Città di Castello /perché-già-così-caffè-ça-va-Übersicht-ñandú/"
    "Citta\xcc\x80-di-Castello-e\xcc\x81-un-nome-che-non-va-a-capo",
};

class frmConfigTest : public ServicesTest {
protected:
    void SetUp() override {
        QDir(settingsFolder()).removeRecursively();
        ServicesTest::SetUp();
        if (IsSkipped() || HasFatalFailure()) return;
        exec("INSERT INTO NEGOZI (CODPV, RAGIONESOCIALE) VALUES (?, 'Bottega')", {kNegozio});
        exec("INSERT INTO IVA (IV_CODICE, IV_DESCRIZIONE, IV_ALIQUOTA) VALUES (1, 'IVA 22', 22)");
        exec("INSERT INTO RDC_REPARTI (RP_ID, RP_DESCRIZIONE, RP_CODIVA, RP_ALIVA, RP_REPRDC) VALUES (0, "
             "'PANE', 1, 4, 1)");
        gConnectionString = tdb().connectionString();
        gFormatoValuta = QStringLiteral("#,##0.00");
        m_admin = gOpAdmin;
        gOpAdmin = true;
        host = std::make_unique<RegisterHostSemplice>(nullptr);
        impostaRegisterHost(host.get());
        msgs.answerAll(1);
    }
    void TearDown() override {
        impostaRegisterHost(nullptr);
        impostaCartellaProgramma(QString());
        setFolderChooserHook({});
        impostaServiziConfig({});
        host.reset();
        gOpAdmin = m_admin;
        ServicesTest::TearDown();
        QDir(settingsFolder()).removeRecursively();
    }
    template <typename T> static T* trova(frmConfig& f, const char* nome) {
        T* w = f.findChild<T*>(QString::fromUtf8(nome));
        EXPECT_NE(w, nullptr) << nome;
        return w;
    }

    std::unique_ptr<RegisterHostSemplice> host;
    bool m_admin = false;
};

TEST_P(frmConfigTest, RefusedToAnOperatorWhoIsNotAdministrator) {
    registraArea("config", [] { return std::make_unique<frmConfig>(); });
    gOpAdmin = false;
    EXPECT_EQ(creaArea("config"), nullptr);
    EXPECT_TRUE(msgs.texts().join('\n').contains("Funzione non abilitata per l'operatore"));
    gOpAdmin = true;
    auto w = creaArea("config");
    ASSERT_NE(w, nullptr);
    EXPECT_EQ(w->objectName(), "frmConfig");
    registraArea("config", {});
}

TEST_P(frmConfigTest, OpensOnTheStorePanelAndOneCharacterMarksOnlyTheStore) {
    frmConfig f;
    EXPECT_EQ(f.TabStrip->currentIndex(), 0);
    EXPECT_TRUE(trova<QRadioButton>(f, "opDati_1")->isChecked());
    EXPECT_EQ(f.pannelli->currentWidget(), f.frDatiPV);
    EXPECT_FALSE(f.cmdSalva->isEnabled());
    EXPECT_EQ(f.txRagSoc->text(), "Bottega");
    EXPECT_EQ(trova<QLineEdit>(f, "txRepRDC_0")->text(), "1");
    EXPECT_EQ(trova<QComboBox>(f, "cbIva_0")->currentText(), "IVA 22");
    EXPECT_EQ(trova<QLineEdit>(f, "txIva_0")->text(), "4"); // the stored rate, not the code's
    EXPECT_FALSE(f.segni.negozio || f.segni.db || f.segni.repartiTotali || f.segni.tasti);

    const SegniModifica prima = f.segni;
    f.txRagSoc->setText(f.txRagSoc->text() + "x");
    EXPECT_TRUE(f.segni.negozio);
    EXPECT_EQ(f.segni.db, prima.db);
    EXPECT_EQ(f.segni.nomi, prima.nomi);
    EXPECT_EQ(f.segni.generali, prima.generali);
    EXPECT_EQ(f.segni.repartiTotali, prima.repartiTotali);
    EXPECT_EQ(f.segni.tasti, prima.tasti);
    EXPECT_EQ(f.segni.pagine, prima.pagine);
    EXPECT_TRUE(f.cmdSalva->isEnabled());
}

// The database choices are named as the README tells the user to pick them.
TEST_P(frmConfigTest, TheDatabaseChoicesAreTheOnesTheReadmeNames) {
    QFile file(QStringLiteral(BN_SOURCE_DIR "/README.md"));
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    const QString readme = QString::fromUtf8(file.readAll()).simplified();
    frmConfig f;
    for (QAbstractButton* b : {static_cast<QAbstractButton*>(f.opDB[0]), static_cast<QAbstractButton*>(f.opDB[1]),
                               static_cast<QAbstractButton*>(f.opDB[2]), static_cast<QAbstractButton*>(f.ckTrusted)})
        EXPECT_TRUE(readme.contains(QLatin1Char('"') + b->text() + QLatin1Char('"'))) << b->text().toStdString();
}

TEST_P(frmConfigTest, MonopolyFrameFollowsTheGeneralOption) {
    frmConfig f;
    f.show();
    f.mostraPagina("reparti");
    EXPECT_FALSE(f.frMonopoli->isVisible());
    f.mostraPagina("generali");
    f.ckMonopoli->setChecked(true);
    f.mostraPagina("reparti");
    EXPECT_TRUE(f.frMonopoli->isVisible());
}

TEST_P(frmConfigTest, AFailedCheckShowsItsPageAndFieldAndWritesNoDepartment) {
    frmConfig f;
    f.show();
    f.txRagSoc->setText("Forno nuovo");
    trova<QLineEdit>(f, "txDesRep_3")->setText("SENZA NUMERO");
    EXPECT_FALSE(f.salva());
    EXPECT_EQ(f.TabStrip->currentWidget(), f.picReparti);
    EXPECT_EQ(f.focusWidget(), trova<QLineEdit>(f, "txRepRDC_3"));
    EXPECT_TRUE(msgs.texts().join('\n').contains("deve essere maggiore di zero"));
    // The store group before it is written; the departments are not.
    EXPECT_EQ(scalar("SELECT RAGIONESOCIALE FROM NEGOZI WHERE CODPV = ?", {kNegozio}).toString(),
              "Forno nuovo");
    EXPECT_EQ(count("SELECT COUNT(*) FROM RDC_REPARTI WHERE RP_ID = 3"), 0);
    EXPECT_TRUE(f.segni.repartiTotali && f.segni.negozio);
    EXPECT_TRUE(f.cmdSalva->isEnabled());

    trova<QLineEdit>(f, "txRepRDC_3")->setText("4");
    trova<QComboBox>(f, "cbIva_3")->setCurrentIndex(0);
    trova<QComboBox>(f, "cbTotali_0")->setCurrentIndex(0); // a total without a payment means only warns
    EXPECT_TRUE(f.salva());
    EXPECT_EQ(rows("SELECT RP_ID, RP_DESCRIZIONE, RP_REPRDC FROM RDC_REPARTI ORDER BY RP_ID"),
              (QStringList{"0|PANE|1", "3|SENZA NUMERO|4"}));
    EXPECT_EQ(rows("SELECT TOT_TOTALE, TOT_MPFE FROM RDC_TOTALI WHERE TOT_ID = 0"), QStringList{"CONTANTE|"});
    EXPECT_TRUE(msgs.texts().join('\n').contains("Deve essere selezionato il mezzo pagamento FE"));
    EXPECT_FALSE(f.segni.negozio || f.segni.repartiTotali || f.segni.generali || f.segni.pagine);
    EXPECT_FALSE(f.cmdSalva->isEnabled());
}

// An RT printer works as one only with the RT switch: it stands beside the
// model, shows [PARAMETRI] RT of banconova.ini and a save writes and applies
// it; the README names both.
TEST_P(frmConfigTest, TheRtSwitchStandsBesideTheModelAndIsTheIniKey) {
    const bool rt = gModoRT;
    const int32_t abilitato = gRTAbilitato;
    ini("PARAMETRI", "RT", "1");
    frmConfig f;
    f.show();
    f.mostraPagina("generali");
    trova<QRadioButton>(f, "opRegistratore_1")->setChecked(true);
    f.lstModelli->setCurrentIndex(f.lstModelli->findText("Video (test)"));
    auto* ck = f.findChild<QCheckBox*>(QStringLiteral("ckRT"));
    ASSERT_NE(ck, nullptr);
    EXPECT_TRUE(ck->isVisible());
    EXPECT_EQ(ck->parentWidget(), f.lstModelli->parentWidget());
    EXPECT_TRUE(ck->isChecked());
    const auto chiave = [] { return profileString("PARAMETRI", "RT", "", gIniFile); };
    for (const bool acceso : {false, true}) {
        ck->setChecked(acceso);
        ASSERT_TRUE(f.salva());
        EXPECT_EQ(chiave(), acceso ? "1" : "0");
        // (gModoRT is the simulated register's to set too, by its own setting.)
        EXPECT_EQ(gRTAbilitato, acceso ? 1 : 0);
    }
    QFile file(QStringLiteral(BN_SOURCE_DIR "/README.md"));
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    const QString readme = QString::fromUtf8(file.readAll()).simplified();
    EXPECT_TRUE(readme.contains(QLatin1Char('"') + ck->text() + QLatin1Char('"')));
    EXPECT_TRUE(readme.contains(QStringLiteral("`RT=1` under `[PARAMETRI]`")));
    gModoRT = rt;
    gRTAbilitato = abilitato;
}

TEST_P(frmConfigTest, RegisterChoiceAppliedToTheMainWindowsRegister) {
    frmConfig f;
    trova<QRadioButton>(f, "opRegistratore_1")->setChecked(true);
    f.lstModelli->setCurrentIndex(f.lstModelli->findText("Video (test)"));
    EXPECT_FALSE(f.lstCom->isVisibleTo(&f));
    gLogRDC = false;
    ASSERT_TRUE(f.salva());
    ASSERT_NE(host->reg(), nullptr);
    EXPECT_EQ(host->reg()->ModelloRegistratore(), 0);
    EXPECT_NE(host->reg()->driver(), nullptr);
    EXPECT_TRUE(gLogRDC); // the log is forced on
    EXPECT_TRUE(gConnessoRDC);
    EXPECT_EQ(GetSetting("BANCONOVA", "ECR", "CONNECTED", "").trimmed(), "Y");
    EXPECT_EQ(GetSetting("BANCONOVA", "ECR", "LOG", "").trimmed(), "Y");

    // Model 32 has no driver and is stored all the same; the TCP port is checked.
    f.lstModelli->setCurrentIndex(f.lstModelli->findText("DITRON REST"));
    EXPECT_TRUE(f.txPort->isVisibleTo(&f));
    f.txPort->setText("70000");
    EXPECT_FALSE(f.salva());
    f.txPort->setText("9100abc");
    EXPECT_TRUE(f.salva());
    EXPECT_EQ(GetSetting("BANCONOVA", "ECR", "MODEL", "").trimmed(), "32");
    EXPECT_EQ(gPortIPRDC, 9100);
}

// The simulated register says its mode when it is set up: a save that
// leaves the register's set-up as it was keeps the driver and says nothing;
// one that changes it sets it up again.
TEST_P(frmConfigTest, OnlyASaveThatChangesTheRegisterSetsItUpAgain) {
    const auto avvisi = [this] {
        return static_cast<int>(msgs.texts().filter("Registratore simulato in modalità").size());
    };
    {
        frmConfig f;
        f.show();
        QTest::mouseClick(trova<QRadioButton>(f, "opRegistratore_1"), Qt::LeftButton);
        f.lstModelli->setCurrentIndex(f.lstModelli->findText("Video (test)"));
        emit f.cmdSalva->Click();
    }
    ASSERT_NE(host->reg()->driver(), nullptr);
    EXPECT_EQ(avvisi(), 1);
    const Base* driver = host->reg()->driver();
    // The window opened again for the store, then for a department: the
    // register stays as it is, also when the settings had not said it is
    // connected here (a new installation's).
    gConnessoRDC = false;
    {
        frmConfig f;
        f.show();
        f.txRagSoc->setText("Bottega due");
        emit f.cmdSalva->Click();
    }
    {
        frmConfig f;
        f.show();
        f.mostraPagina("reparti");
        trova<QLineEdit>(f, "txDesRep_0")->setText("PANE FRESCO");
        emit f.cmdSalva->Click();
    }
    EXPECT_EQ(avvisi(), 1);
    EXPECT_EQ(host->reg()->driver(), driver);
    EXPECT_EQ(scalar("SELECT RP_DESCRIZIONE FROM RDC_REPARTI WHERE RP_ID = 0").toString(), "PANE FRESCO");
    EXPECT_EQ(GetSetting("BANCONOVA", "ECR", "MODEL", "").trimmed(), "0");
    // An address the simulated register does not use changes nothing;
    // another model, and then the simulated one again, are new set-ups.
    frmConfig f;
    f.show();
    f.txIP->setText("192.0.2.7");
    emit f.cmdSalva->Click();
    EXPECT_EQ(host->reg()->driver(), driver);
    f.lstModelli->setCurrentIndex(f.lstModelli->findText("Stampante"));
    emit f.cmdSalva->Click();
    EXPECT_EQ(host->reg()->ModelloRegistratore(), 999);
    f.lstModelli->setCurrentIndex(f.lstModelli->findText("Video (test)"));
    emit f.cmdSalva->Click();
    EXPECT_EQ(avvisi(), 2);
}

// Model 25 (a serial Epson) on COM3, connected here: the save sets the
// register values, then gives the main window's register the no-test flag,
// the port and only then the model, whose driver prepares the port it was
// given; section ECR is written after that.
TEST_P(frmConfigTest, ModelTwentyFiveOnCom3IsAppliedInOrder) {
    FakeSerialControl porta;
    RegisterHostSemplice conPorta(&porta);
    impostaRegisterHost(&conPorta);
    QStringList creazioni; // what the front and the settings held as the driver was made
    RegistraDriver(25, [&] {
        creazioni << QStringLiteral("porta %1, ECR MODEL \"%2\"")
                         .arg(conPorta.reg()->ComPort())
                         .arg(GetSetting("BANCONOVA", "ECR", "MODEL", "").trimmed());
        return std::make_unique<FakeDriver>();
    });
    const bool noTest = gNoTestRDC;
    gNoTestRDC = true;
    gLogRDC = false;
    {
        frmConfig f;
        trova<QRadioButton>(f, "opRegistratore_1")->setChecked(true);
        f.lstCom->addItem("COM3", 3); // the computer's third serial port
        f.lstCom->setCurrentIndex(f.lstCom->count() - 1);
        f.lstModelli->setCurrentIndex(f.lstModelli->findText("Epson FP 90 / 260"));
        EXPECT_TRUE(f.lstCom->isVisibleTo(&f));
        EXPECT_TRUE(f.salva());
    }
    EXPECT_EQ(creazioni, QStringList{"porta 3, ECR MODEL \"\""});
    EXPECT_EQ(porta.passi,
              (QStringList{"CommPort=3", "Settings=9600,N,8,1", "Handshaking=2", "open", "RThreshold=0"}));
    auto* driver = dynamic_cast<FakeDriver*>(conPorta.reg()->driver());
    ASSERT_NE(driver, nullptr);
    EXPECT_EQ(driver->chiamate, QStringList{"VerificaRegistratoreConnesso()"});
    EXPECT_TRUE(driver->fNoTest); // the flag reached the front before the model
    EXPECT_EQ(conPorta.reg()->ModelloRegistratore(), 25);
    EXPECT_EQ(gModelloRDC, 25);
    EXPECT_EQ(gPortaRDC, 3);
    EXPECT_TRUE(gConnessoRDC && gLogRDC);
    for (const auto& [chiave, valore] :
         {std::pair{"MODEL", "25"}, std::pair{"COMPORT", "3"}, std::pair{"LOG", "Y"},
          std::pair{"CONNECTED", "Y"}, std::pair{"NOTEST", "Y"}})
        EXPECT_EQ(GetSetting("BANCONOVA", "ECR", chiave, "").trimmed(), valore) << chiave;
    RegistraDriver(25, {});
    impostaRegisterHost(host.get());
    gNoTestRDC = noTest;
}

// Models 4 and 18 have drivers but are not in the list: the list opens
// without a model, and a save connected here leaves the register and
// section ECR as they were while the groups after it are written.
TEST_P(frmConfigTest, AStoredModelTheListLacksStaysAsStored) {
    write(cfg::RDC::Stato, "1");
    for (const int modello : {4, 18}) {
        SCOPED_TRACE(modello);
        gModelloRDC = static_cast<int16_t>(modello);
        gPortaRDC = 3;
        SaveSetting("BANCONOVA", "ECR", "MODEL", QString::number(modello));
        frmConfig f;
        EXPECT_TRUE(trova<QRadioButton>(f, "opRegistratore_1")->isChecked());
        EXPECT_EQ(f.lstModelli->currentIndex(), -1);
        f.txRagSoc->setText(QStringLiteral("Negozio %1").arg(modello));
        EXPECT_TRUE(f.salva());
        EXPECT_EQ(GetSetting("BANCONOVA", "ECR", "MODEL", "").trimmed(), QString::number(modello));
        EXPECT_EQ(gModelloRDC, modello);
        EXPECT_EQ(host->reg()->driver(), nullptr);
        EXPECT_EQ(scalar("SELECT RAGIONESOCIALE FROM NEGOZI WHERE CODPV = ?", {kNegozio}).toString(),
                  QStringLiteral("Negozio %1").arg(modello));
    }
}

// A save writes into banconova.ini only the keys it owns; every other byte
// of the file (remarks, unknown lines and sections, blanks around other
// keys, the order, Windows-1252 characters) stays as other programs left it.
TEST_P(frmConfigTest, TheMainIniFileKeepsEveryByteButTheKeysTheSaveWrites) {
    const QByteArray prima = "; impostazioni del negozio\r\n"
                             "[CONFIG]\r\n"
                             "LANGUAGE = ITALIANO\r\n"
                             "SIMBOLOVALUTA=\x80\r\n"
                             "TipoNumeratoreFatture = 0\r\n"
                             "FORMATOVALUTA=#,##0.00\r\n"
                             "\r\n"
                             "[Monopoli]\r\n"
                             "attivato=0\r\n"
                             "REP3=1\r\n"
                             "; reparti dei tabacchi\r\n"
                             "\r\n"
                             "[PARAMETRI]\r\n"
                             "RT=1\r\n"
                             "una riga senza uguale\r\n";
    const QByteArray dopo = "; impostazioni del negozio\r\n"
                            "[CONFIG]\r\n"
                            "LANGUAGE = ITALIANO\r\n"
                            "SIMBOLOVALUTA=\x80\r\n"
                            "TipoNumeratoreFatture=2\r\n"
                            "FORMATOVALUTA=#,##0.00\r\n"
                            "\r\n"
                            "[Monopoli]\r\n"
                            "attivato=1\r\n"
                            "REP3=0\r\n"
                            "; reparti dei tabacchi\r\n"
                            "REP0=1\r\n"
                            "REP1=0\r\n"
                            "REP2=0\r\n"
                            "REP4=0\r\n"
                            "REP5=0\r\n"
                            "REP6=0\r\n"
                            "REP7=0\r\n"
                            "\r\n"
                            "[PARAMETRI]\r\n"
                            "RT=1\r\n"
                            "una riga senza uguale\r\n";
    const auto scrivi = [](const QByteArray& testo) {
        QFile ini(gIniFile);
        ASSERT_TRUE(ini.open(QIODevice::WriteOnly | QIODevice::Truncate));
        ini.write(testo);
    };
    const auto leggi = [] {
        QFile ini(gIniFile);
        return ini.open(QIODevice::ReadOnly) ? ini.readAll() : QByteArray();
    };
    gMonopoliRep = {};
    scrivi(prima);
    frmConfig f;
    f.ckMonopoli->setChecked(true);
    f.cbTipoNumerazione->setCurrentIndex(2);
    trova<QCheckBox>(f, "ckMonopolio_0")->setChecked(true);
    trova<QComboBox>(f, "cbTotali_6")->setCurrentIndex(5);
    ASSERT_TRUE(f.salva());
    EXPECT_EQ(leggi(), dopo);
    EXPECT_TRUE(gMonopoli && gMonopoliRep[0] && !gMonopoliRep[3]);
}

TEST_P(frmConfigTest, ModeTwoHidesTheRegisterAndTheReceiptPanel) {
    frmConfig f;
    auto* ricevute = trova<QCheckBox>(f, "ckRicevuteFiscali");
    ricevute->setChecked(true);
    trova<QRadioButton>(f, "opRegistratore_2")->setChecked(true);
    EXPECT_FALSE(ricevute->isChecked());
    EXPECT_FALSE(f.picRiceFis->isVisibleTo(&f));
    EXPECT_FALSE(f.picRegistratore->isVisibleTo(&f));
    EXPECT_TRUE(f.cbNumReg->isVisibleTo(&f));
    // Mode 2 no longer ends the save before the store record.
    f.txRagSoc->setText("Dopo modo 2");
    EXPECT_TRUE(f.salva());
    EXPECT_EQ(scalar("SELECT RAGIONESOCIALE FROM NEGOZI WHERE CODPV = ?", {kNegozio}).toString(),
              "Dopo modo 2");
}

// Every page, every panel of the general page and every state of its two
// frames lies whole in the area an 800x600 screen leaves under the main
// window's toolbar, each caption whole in its control, with nothing to
// scroll; so does the database-only view; and so for every folder the
// window shows, however long its names. A larger screen gives the pages
// more room. BN_SCREENSHOTS_DIR keeps a picture of each for a person to
// look at.
// The payment names of the totals page read whole in their boxes, and the
// e-invoice payment codes show first in theirs.
void nomiPagamentoInteri(frmConfig& f) {
    for (QComboBox* cb : f.cbMezzoPagFE) {
        int bonifico = -1;
        for (int i = 0; i < cb->count(); ++i)
            if (cb->itemText(i).endsWith("MP05")) bonifico = i;
        ASSERT_GE(bonifico, 0);
        cb->setCurrentIndex(bonifico);
        auto* voce = qobject_cast<QStyledItemDelegate*>(cb->itemDelegate());
        ASSERT_NE(voce, nullptr);
        const QString mostrata = voce->displayText(cb->currentText(), QLocale());
        EXPECT_TRUE(mostrata.startsWith("MP05 ")) << mostrata.toStdString();
        QStyleOptionComboBox o;
        o.initFrom(cb);
        const int spazio = cb->style()->subControlRect(QStyle::CC_ComboBox, &o, QStyle::SC_ComboBoxEditField, cb).width();
        EXPECT_LE(cb->fontMetrics().horizontalAdvance(QStringLiteral("MP05")), spazio) << cb->objectName().toStdString();
    }
    for (QLineEdit* t : f.txDesTOT) {
        for (const char* nome : {"CARTA DI CREDITO", "BUONO DI RESO", "CONTANTI"}) {
            t->setText(QString::fromLatin1(nome));
            t->setCursorPosition(0);
            QStyleOptionFrame o;
            o.initFrom(t);
            o.lineWidth = t->style()->pixelMetric(QStyle::PM_DefaultFrameWidth, &o, t);
            const int spazio = t->style()->subElementRect(QStyle::SE_LineEditContents, &o, t).width() - 4;
            EXPECT_LE(t->fontMetrics().horizontalAdvance(t->text()), spazio)
                << t->objectName().toStdString() << " " << nome << " in " << t->width();
        }
    }
}

TEST_P(frmConfigTest, EveryPageFitsTheSmallestScreen) {
    ImpostaPalette();
    const bool ristorazione = gRistorazione;
    gRistorazione = true; // the restaurant printers' key shows too
    const QString foto = qEnvironmentVariable("BN_SCREENSHOTS_DIR");
    const auto guarda = [&](QWidget& area, frmConfig& f, const QString& vista) {
        QCoreApplication::processEvents();
        // The area must not have grown past the screen to hold the window.
        const QRect schermo(area.frameGeometry().topLeft(),
                            QSize(800, 600 - 56) + area.frameGeometry().size() - area.size());
        const QStringList d = screenFitProblems(area, schermo);
        EXPECT_TRUE(d.isEmpty()) << vista.toStdString() << ":\n  " << d.join("\n  ").toStdString();
        if (!foto.isEmpty() && GetParam() == Engine::SQLite)
            f.grab().save(foto + "/config-" + vista + ".png");
    };
    for (size_t n = 0; n < std::size(kCartelle); ++n) {
        // The folders shown are the test's own, never those of the build: the
        // program folder (the "local" data folder and the backup folder's
        // default) and the data folder.
        const QString cartella = "/srv/banconova/" + QString::fromUtf8(kCartelle[n]);
        SCOPED_TRACE(cartella.toStdString());
        impostaCartellaProgramma(cartella);
        write(cfg::DBConfig::DataPath, cartella + "/");
        const QString caso = QStringLiteral("cartella%1-").arg(n);

        // The area of the main window that holds the configuration: it would
        // scroll a window that does not fit.
        QWidget area;
        area.setFixedSize(800, 600 - 56);
        auto* l = new QVBoxLayout(&area);
        l->setContentsMargins(0, 0, 0, 0);
        auto* scorre = new QScrollArea;
        scorre->setFrameShape(QFrame::NoFrame);
        scorre->setWidgetResizable(true);
        auto* f = new frmConfig;
        scorre->setWidget(f);
        l->addWidget(scorre);
        area.show();

        f->lstModelli->setCurrentIndex(f->lstModelli->findText("Epson Intelligent IP (FP 81 II)"));
        struct Stato {
            const char* nome;
            int db, registro;
        };
        const Stato stati[] = {{"sql-locale", 2, 1}, {"file-altra", 1, 2}};
        for (const Stato& st : stati) {
            f->opDB[static_cast<size_t>(st.db)]->setChecked(true);
            trova<QRadioButton>(*f, ("opRegistratore_" + std::to_string(st.registro)).c_str())
                ->setChecked(true);
            f->mostraPagina("generali");
            for (int pannello = 0; pannello < 4; ++pannello) {
                f->mostraPannello(pannello);
                guarda(area, *f, caso + QStringLiteral("%1-pannello%2").arg(st.nome).arg(pannello));
            }
        }
        f->lstModelli->setCurrentIndex(f->lstModelli->findText("Epson FP 90 / 260"));
        trova<QRadioButton>(*f, "opRegistratore_1")->setChecked(true);
        guarda(area, *f, caso + "seriale");
        for (const char* pagina : {"reparti", "totali", "tastirapidi", "pagine"}) {
            f->mostraPagina(pagina);
            if (f->TabStrip->currentWidget() == f->picTastiRapidi) f->aggiungiTasto(); // the key panel shown
            guarda(area, *f, caso + pagina);
            if (f->TabStrip->currentWidget() == f->picTotali) {
                EXPECT_TRUE(trova<QCheckBox>(*f, "ckAvvisaTotale")->isVisible() &&
                            f->txMaxTotale->isVisible());
                nomiPagamentoInteri(*f);
            }
        }
        {
            QWidget solo;
            solo.setFixedSize(800, 600 - 56);
            auto* ls = new QVBoxLayout(&solo);
            auto* v = new frmConfig;
            ls->addWidget(v);
            v->vistaSoloDatabase();
            v->opDB[2]->setChecked(true);
            solo.show();
            guarda(solo, *v, caso + "solo-database");
            EXPECT_TRUE(v->cmdAnnulla->isVisible() && v->cmdSalva->isVisible());
        }

        f->mostraPagina("generali");
        f->mostraPannello(1);
        QCoreApplication::processEvents();
        const int larghezza = f->txRagSoc->width();
        area.setFixedSize(1024, 768);
        QCoreApplication::processEvents();
        EXPECT_GT(f->txRagSoc->width(), larghezza);
        f->mostraPagina("totali");
        QCoreApplication::processEvents();
        nomiPagamentoInteri(*f);
    }
    gRistorazione = ristorazione;
}

// The folders the window shows are saved as they were chosen, to the letter
// (a long name, blanks, accents composed or not), and come back so when it
// opens again. The window shows each whole, or with its middle left out
// when it needs more lines than it has, and whole in its tooltip; a line
// never parts an accent from its letter.
TEST_P(frmConfigTest, ChosenFoldersAreSavedAsChosen) {
    QTemporaryDir radice;
    ASSERT_TRUE(radice.isValid());
    ServiziConfig servizi;
    servizi.stringaConnessione = [this](const DatiDatabase&) -> std::optional<QString> {
        return tdb().connectionString();
    };
    QString salvata;
    servizi.salvaDatabase = [&salvata](const DatiDatabase& d) {
        salvata = d.dataPath;
        return true;
    };
    impostaServiziConfig(servizi);
    QString scelta;
    setFolderChooserHook([&scelta](const QString&, QWidget*, const QString&) { return scelta; });
    const QRegularExpression accentoStaccato(QStringLiteral("[\\x{200B}\\x{2026}]\\p{M}"));
    for (const char* nome : kCartelle) {
        scelta = radice.path() + "/" + QString::fromUtf8(nome);
        SCOPED_TRACE(scelta.toStdString());
        ASSERT_TRUE(QDir().mkpath(scelta));
        QFile datiBanconova(scelta + "/banconova.ini"); // what marks a data folder
        ASSERT_TRUE(datiBanconova.open(QIODevice::WriteOnly));
        write(cfg::Config::PercorsoBackup, scelta);
        salvata.clear();
        {
            frmConfig f;
            f.opDB[1]->setChecked(true);
            emit f.cmdBrowseDataPath->Click();
            f.ckBackup->toggle(); // the backup folder is saved with its box
            ASSERT_TRUE(f.salva());
        }
        EXPECT_EQ(salvata, scelta + "/");
        EXPECT_EQ(read(cfg::Config::PercorsoBackup), scelta);

        write(cfg::DBConfig::DataPath, salvata);
        frmConfig f;
        f.resize(800, 600 - 56);
        f.show();
        QCoreApplication::processEvents();
        EXPECT_TRUE(f.opDB[1]->isChecked());
        EXPECT_EQ(f.datiDatabase().dataPath, scelta + "/");
        for (const auto& [l, percorso] :
             {std::pair{f.lbDataPath, scelta + "/"}, std::pair{f.lbBackupPath, scelta}}) {
            SCOPED_TRACE(l->objectName().toStdString());
            EXPECT_EQ(l->toolTip(), percorso);
            const QString vista = l->text().remove(QChar(0x200B));
            const qsizetype tolta = vista.indexOf(QChar(0x2026));
            if (tolta < 0) {
                EXPECT_EQ(vista, percorso);
            } else {
                EXPECT_TRUE(percorso.startsWith(vista.left(tolta)) && percorso.endsWith(vista.mid(tolta + 1)))
                    << vista.toStdString();
            }
            EXPECT_FALSE(l->text().contains(accentoStaccato)) << l->text().toStdString();
        }
    }
}

// The folder choosers open where the data are: the data folder's at the
// data folder, the backup's at its folder or, before one is chosen, at the
// data folder.
TEST_P(frmConfigTest, TheFolderChoosersOpenAtTheDataFolder) {
    QTemporaryDir radice;
    ASSERT_TRUE(radice.isValid());
    const QString dati = radice.path() + "/dati";
    const QString copie = radice.path() + "/copie";
    ASSERT_TRUE(QDir().mkpath(dati) && QDir().mkpath(copie));
    write(cfg::DBConfig::DBType, "1");
    write(cfg::DBConfig::DataPath, dati + "/");
    QStringList aperte;
    setFolderChooserHook([&aperte](const QString&, QWidget*, const QString& inizio) {
        aperte << inizio;
        return QString();
    });
    for (const QString& backup : {QString(), copie}) {
        write(cfg::Config::PercorsoBackup, backup);
        frmConfig f;
        f.show();
        emit f.cmdBrowseDataPath->Click();
        emit trova<stMultiButton>(f, "cmdBrowseBackupPath")->Click();
    }
    EXPECT_EQ(aperte, (QStringList{dati, dati, dati, copie}));
}

// Stored type 1 with the program folder in other letter case is "remote";
// "local" takes the program folder; a connection that does not open saves
// nothing and gives the previous connection string back.
TEST_P(frmConfigTest, DatabaseFrameAndAFailedConnectionTest) {
    QTemporaryDir programma;
    ASSERT_TRUE(programma.isValid());
    const QString cartella = programma.path() + "/Prog";
    ASSERT_TRUE(QDir().mkpath(cartella));
    impostaCartellaProgramma(cartella);
    write(cfg::DBConfig::DBType, "1");
    write(cfg::DBConfig::DataPath, programma.path() + "/PROG/");
    {
        frmConfig f;
        EXPECT_TRUE(f.opDB[1]->isChecked());
        // The folder shown may be broken or shortened; it is kept as written.
        EXPECT_EQ(f.datiDatabase().dataPath, programma.path() + "/PROG/");
        EXPECT_FALSE(f.segni.db);
        f.opDB[0]->setChecked(true);
        EXPECT_EQ(f.lbDataPath->toolTip(), cartella + "/");
        EXPECT_EQ(f.datiDatabase().dataPath, cartella + "/");
        EXPECT_TRUE(f.segni.db);
    }
    ServiziConfig servizi;
    servizi.stringaConnessione = [this](const DatiDatabase& d) -> std::optional<QString> {
        if (d.tipo == 2) return db::postgresConnectionString("127.0.0.1", 1, "nessuno", "nessuno");
        return tdb().connectionString();
    };
    bool salvato = false;
    servizi.salvaDatabase = [&salvato](const DatiDatabase&) { return salvato = true; };
    impostaServiziConfig(servizi);
    const QString prima = gConnectionString;
    {
        frmConfig f;
        f.opDB[2]->setChecked(true);
        f.txRagSoc->setText("Mai scritto");
        EXPECT_FALSE(f.salva());
        EXPECT_EQ(gConnectionString, prima);
        EXPECT_FALSE(salvato);
        EXPECT_EQ(scalar("SELECT RAGIONESOCIALE FROM NEGOZI WHERE CODPV = ?", {kNegozio}).toString(),
                  "Bottega");
        EXPECT_TRUE(f.segni.db && f.segni.negozio);
        EXPECT_TRUE(msgs.texts().join('\n').contains("Impossibile connettersi al database"));
        f.opDB[0]->setChecked(true);
        EXPECT_TRUE(f.salva());
        EXPECT_TRUE(salvato);
        EXPECT_EQ(scalar("SELECT RAGIONESOCIALE FROM NEGOZI WHERE CODPV = ?", {kNegozio}).toString(),
                  "Mai scritto");
    }
    impostaServiziConfig({});
    impostaCartellaProgramma(QString());
}

// "crea un nuovo database": the new database gets the program's tables and
// what the window holds (store, departments, totals, keys) before the
// settings name it; a step that fails leaves nothing made and the settings
// as they were; a folder that holds a database already is said so. On the
// server an empty database is made whole the same way.
TEST_P(frmConfigTest, ANewDatabaseIsMadeWholeBeforeTheSettingsNameIt) {
    QTemporaryDir cartelle;
    ASSERT_TRUE(cartelle.isValid());
    const QString cartella = cartelle.path() + "/nuovo";
    ASSERT_TRUE(QDir().mkpath(cartella));
    PgServer server;
    QString pgNuovo;
    struct Elimina {
        const PgServer& s;
        const QString& d;
        ~Elimina() {
            if (!d.isEmpty()) runOnPgServer(s, QStringLiteral("DROP DATABASE IF EXISTS %1 WITH (FORCE)").arg(d));
        }
    } elimina{server, pgNuovo};
    if (!isSqlite()) {
        ASSERT_TRUE(pgServerFromEnvironment(server));
        pgNuovo = QStringLiteral("bn_nuovo_%1").arg(QCoreApplication::applicationPid());
        ASSERT_EQ(runOnPgServer(server, QStringLiteral("CREATE DATABASE ") + pgNuovo), QString());
    }
    ServiziConfig servizi;
    servizi.stringaConnessione = [](const DatiDatabase& d) { return stringaConnessione(d); };
    QList<DatiDatabase> salvate;
    servizi.salvaDatabase = [&salvate](const DatiDatabase& d) {
        salvate << d;
        return true;
    };
    servizi.creaDatabase = [](const QString& file, QString*) {
        db::Connection c;
        c.open(db::schema::connectionStringCreatingDatabase(db::sqliteConnectionString(file)));
        return true;
    };
    impostaServiziConfig(servizi);
    setFolderChooserHook([&cartella](const QString&, QWidget*, const QString&) { return cartella; });
    const QString prima = gConnectionString;
    const QString file = cartella + "/Nuovo.db";

    // Points the frame at the new database through its own controls.
    const auto scegli = [&](frmConfig& f) {
        if (isSqlite()) {
            QTest::mouseClick(f.opDB[1], Qt::LeftButton);
            QTest::mouseClick(f.ckCrea, Qt::LeftButton);
            f.txDBName->setText("Nuovo");
            emit f.cmdBrowseDataPath->Click();
        } else {
            QTest::mouseClick(f.opDB[2], Qt::LeftButton);
            f.txServer->setText(QStringLiteral("%1:%2").arg(server.host).arg(server.port));
            f.txUser->setText(server.user);
            f.txDBName->setText(pgNuovo);
        }
    };
    const auto apri = [&]() {
        auto c = std::make_unique<db::Connection>();
        c->open(isSqlite() ? db::sqliteConnectionString(file)
                           : db::postgresConnectionString(server.host, server.port, pgNuovo, server.user));
        return c;
    };
    const auto salva = [](frmConfig& f) { emit f.cmdSalva->Click(); };

    // A check that stops the save: nothing is left of the new database.
    {
        frmConfig f;
        f.show();
        scegli(f);
        f.ckAbilitaFatturaElettronica->setChecked(true); // without the registered office
        salva(f);
        EXPECT_TRUE(msgs.texts().join('\n').contains("indirizzo della sede legale")) << msgs.texts().join('\n');
        EXPECT_TRUE(msgs.texts().join('\n').contains("Il nuovo database non è stato creato"));
        EXPECT_TRUE(salvate.isEmpty());
        EXPECT_EQ(gConnectionString, prima);
        if (isSqlite()) {
            EXPECT_FALSE(QFileInfo::exists(file));
        } else {
            auto c = apri();
            EXPECT_TRUE(db::schema::isEmptyDatabase(*c));
            // Nor the extensions its tables asked the server for.
            EXPECT_EQ(c->scalar("SELECT COUNT(*) FROM pg_extension WHERE extname <> 'plpgsql'").toInt(), 0);
        }
        EXPECT_EQ(scalar("SELECT RAGIONESOCIALE FROM NEGOZI WHERE CODPV = ?", {kNegozio}).toString(), "Bottega");
    }
    // Made whole, then named by the settings; the settings file of the data
    // folder (restaurant mode, the variant captions) follows a new folder.
    ini("PARAMETRI", "ristorazione", "1");
    {
        frmConfig f;
        f.show();
        scegli(f);
        f.txRagSoc->setText("Bottega nuova");
        salva(f);
        ASSERT_EQ(salvate.size(), 1) << msgs.texts().join('\n').toStdString();
        EXPECT_EQ(salvate.first().nome, isSqlite() ? QString("Nuovo") : pgNuovo);
        EXPECT_NE(gConnectionString, prima);
        EXPECT_FALSE(f.ckCrea->isChecked());
        auto c = apri();
        EXPECT_EQ(c->scalar("SELECT RAGIONESOCIALE FROM NEGOZI WHERE CODPV = ?", {kNegozio}).toString(),
                  "Bottega nuova");
        EXPECT_EQ(c->scalar("SELECT RP_DESCRIZIONE FROM RDC_REPARTI WHERE RP_ID = 0").toString(), "PANE");
        // The VAT code the department names is there too.
        EXPECT_EQ(c->scalar("SELECT IV_ALIQUOTA FROM IVA WHERE IV_CODICE = 1").toInt(), 22);
        EXPECT_GT(c->scalar("SELECT COUNT(*) FROM VERSIONE").toInt(), 0);
        if (isSqlite()) {
            QFile copiato(cartella + "/banconova.ini");
            ASSERT_TRUE(copiato.open(QIODevice::ReadOnly));
            EXPECT_TRUE(copiato.readAll().contains("ristorazione=1"));
            EXPECT_TRUE(msgs.texts().join('\n').contains(
                "Le impostazioni della cartella dati di prima sono state copiate nella nuova: banconova.ini"))
                << msgs.texts().join('\n');
        }
        // The database the program was on is left as it was.
        EXPECT_EQ(scalar("SELECT RAGIONESOCIALE FROM NEGOZI WHERE CODPV = ?", {kNegozio}).toString(), "Bottega");
    }
    // Asked for again where a database is: said, and nothing written.
    if (isSqlite()) {
        gConnectionString = prima;
        frmConfig f;
        f.show();
        scegli(f);
        f.txRagSoc->setText("Mai scritto");
        salva(f);
        EXPECT_TRUE(msgs.texts().join('\n').contains("c'è già un database")) << msgs.texts().join('\n');
        EXPECT_EQ(salvate.size(), 1);
        EXPECT_EQ(gConnectionString, prima);
        auto c = apri();
        EXPECT_EQ(c->scalar("SELECT RAGIONESOCIALE FROM NEGOZI WHERE CODPV = ?", {kNegozio}).toString(),
                  "Bottega nuova");
    }
    gConnectionString = prima;
}

// The key editor: a key needs its descriptions, department and page; the
// list keeps its order, and a deleted key leaves the others' places.
TEST_P(frmConfigTest, KeyEditorAddsConfirmsAndDeletes) {
    frmConfig f;
    f.aggiungiTasto();
    EXPECT_FALSE(f.picDatiArt->isHidden());
    const char* attesi[] = {"La descrizione", "La descrizione del tasto", "scegliere un reparto",
                            "scegliere una pagina"};
    const std::function<void()> passi[] = {
        [&] { f.txDesArt->setText("Pane comune"); }, [&] { f.txDesTasArt->setText("PANE"); },
        [&] { f.cbRepTasto->setCurrentIndex(0); }, [&] { f.cbPagina->setCurrentIndex(2); }};
    for (int i = 0; i < 4; ++i) {
        EXPECT_FALSE(f.confermaTasto()) << i;
        EXPECT_TRUE(msgs.texts().last().contains(attesi[i])) << msgs.texts().last().toStdString();
        passi[i]();
    }
    f.txPrezzo->setText("1,5");
    EXPECT_TRUE(f.confermaTasto());
    EXPECT_TRUE(f.segni.tasti);
    for (const char* altro : {"LATTE", "UOVA"}) {
        f.aggiungiTasto();
        f.txDesArt->setText(altro);
        f.txDesTasArt->setText(altro);
        f.cbRepTasto->setCurrentIndex(0);
        f.cbPagina->setCurrentIndex(0);
        ASSERT_TRUE(f.confermaTasto());
    }
    f.selezionaTasto(1);
    EXPECT_EQ(f.txDesTasArt->text(), "LATTE");
    f.eliminaTasto();
    ASSERT_TRUE(f.salva());
    EXPECT_EQ(rows("SELECT TR_ID, TR_DESCBREVE, TR_REPARTO, TR_PAGINA FROM TASTIRAPIDI ORDER BY TR_ID"),
              (QStringList{"1|PANE|0|3", "2|UOVA|0|1"}));
    EXPECT_DOUBLE_EQ(scalar("SELECT TR_PREZZO FROM TASTIRAPIDI WHERE TR_ID = 1").toDouble(), 1.5);
}

BN_ON_BOTH_ENGINES(frmConfigTest);

} // namespace
} // namespace bn::test
