/*
 * Follows a program update from the check to the start of the updater: the version file in a
 * server folder is compared with the running version, the automatic check is switched on or off,
 * and the updater is launched before the program closes. The services and the updater's name are
 * global, so the fixture saves them, replaces what a test needs and puts them back. The server is
 * a plain folder inside the test's data folder.
 */
#include "config/frmUpdate.h"
#include "core/FileLookup.h"
#include "core/ProgramState.h"
#include "core/SettingsStore.h"
#include "tests/support/ScriptedMessages.h"
#include "tests/support/SettingsFixture.h"

#include <QCheckBox>
#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFileInfo>
#include <QThread>

namespace bn::test {
namespace {

class AggiornamentoTest : public SettingsFixture {
protected:
    void SetUp() override {
        SettingsFixture::SetUp();
        m_servizi = serviziAggiornamento();
        // The running version is fixed at 4.1.12, so the versions compared below do not depend on
        // the build.
        serviziAggiornamento().versioneCorrente = [] { return QList<int>{4, 1, 12}; };
        m_updater = gUpdaterExe;
        server = dataFolder() + QStringLiteral("server");
        QDir().mkpath(server);
    }
    void TearDown() override {
        serviziAggiornamento() = m_servizi;
        gUpdaterExe = m_updater;
        SettingsFixture::TearDown();
    }
    // The program on the server must have the file name of the running executable, here the test's
    // own. A null version leaves the version file out, which is not the same as an empty one.
    void programmaSulServer(const QByteArray& versione) {
        writeBytes(server + "/" + QFileInfo(QCoreApplication::applicationFilePath()).fileName(), "x");
        if (!versione.isNull()) writeBytes(server + "/banconova.version", versione);
    }
    QString server;
    ServiziAggiornamento m_servizi;
    QString m_updater;
};

TEST_F(AggiornamentoTest, AServerVersionIsNewerOnlyWhenItIsHigher) {
    struct Caso {
        const char* versione;
        bool nuova;
    };
    // The parts are compared as numbers from the left: 4.01.0013 is higher in the third, while
    // 3.99.9999 loses in the first whatever follows. Leading zeros and a final line break do not
    // matter, and "4" alone is not higher than 4.1.12.
    for (const Caso& c : {Caso{"4.01.0012", false}, Caso{"4.01.0013", true}, Caso{"4.02.0001", true},
                          Caso{"5.00.0000", true}, Caso{"3.99.9999", false}, Caso{"4.00.0099", false},
                          Caso{"5", true}, Caso{"4", false}, Caso{"4.1.12\n", false}}) {
        programmaSulServer(c.versione);
        QString cartella = server;
        EXPECT_EQ(CheckNewServerVersion(cartella), c.nuova) << c.versione;
        EXPECT_EQ(cartella, server + "/"); // the caller's folder gets its separator
        // A folder that already ends with the separator must not get a second one.
        QString conSeparatore = server + "/";
        EXPECT_EQ(CheckNewServerVersion(conSeparatore), c.nuova) << c.versione;
        EXPECT_EQ(conSeparatore, server + "/");
    }
}

TEST_F(AggiornamentoTest, NoProgramOrNoVersionFileMeansNoUpdate) {
    QString cartella = server;
    EXPECT_FALSE(IsExeOnServer(cartella));
    EXPECT_FALSE(CheckNewServerVersion(cartella));
    programmaSulServer(QByteArray());
    EXPECT_TRUE(IsExeOnServer(cartella));
    EXPECT_FALSE(CheckNewServerVersion(cartella)); // no version file
    VersionStrings v;
    // The file x need not exist: the version is read from banconova.version in the same folder.
    // The result is 2 without that file and 1 once it is there.
    EXPECT_EQ(ReadVersionStrings(server + "/x", v), 2);
    writeBytes(server + "/banconova.version", "9.0.0");
    EXPECT_EQ(ReadVersionStrings(server + "/x", v), 1);
    EXPECT_EQ(v.FileVersion(), "9.0.0");
}

TEST_F(AggiornamentoTest, TheSwitchWritesAtOnce) {
    frmUpdate f;
    EXPECT_TRUE(f.ckAutoUpdate->isChecked()); // no key: checks
    // The click alone stores the choice, with no save button; the second form, built afresh, reads
    // it back from the settings.
    f.ckAutoUpdate->click();
    EXPECT_EQ(GetSetting("Banconova", "Config", "Autoupdate", ""), "0");
    frmUpdate g;
    EXPECT_FALSE(g.ckAutoUpdate->isChecked());
}

TEST_F(AggiornamentoTest, TheUpdaterStartsWithItsArgumentsAndTheProgramClosesNormally) {
    gUpdaterExe = QStringLiteral("UpdateBanconova");
    QDir().mkpath(server + "/LiveUpdt");
    const QString uscita = dataFolder() + "argomenti.txt";
    const QString script = server + "/LiveUpdt/UpdateBanconova";
    // The script takes the updater's place and writes each argument it receives on a line of its
    // own.
    writeBytes(script, QByteArray("#!/bin/sh\nprintf '%s\\n' \"$@\" > '") + uscita.toUtf8() + "'\n");
    QFile::setPermissions(script, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    bool chiuso = false;
    // Closing is replaced by a flag, since really closing would end the test program.
    serviziAggiornamento().chiudiProgramma = [&] { chiuso = true; };
    ScriptedMessages msgs;
    msgs.expect("installazione dell'aggiornamento di Banconova", 1);
    QString cartella = server;
    EXPECT_TRUE(RunInstallFromServer(cartella, "SERVER"));
    EXPECT_TRUE(chiuso);
    QElapsedTimer t;
    t.start();
    // The updater runs as a process of its own, so the test waits for its file, for five seconds
    // at most. The shell creates the file before printf fills it, hence the short extra pause.
    while (!QFileInfo::exists(uscita) && t.elapsed() < 5000)
        QThread::msleep(20);
    QThread::msleep(50);
    EXPECT_EQ(readBytes(uscita), ("/DIR=" + cartellaProgramma() + "\n/COMPONENTS=SERVER\n").toUtf8());

    chiuso = false;
    gUpdaterExe = QStringLiteral("Manca");
    // With no updater to be found a second message follows the question, and the program stays
    // open.
    msgs.expect("Banconova", 1).expect("Recuparendo il file di installazione", 1);
    EXPECT_FALSE(RunInstallFromServer(cartella, "CLIENT"));
    EXPECT_FALSE(chiuso);
}

} // namespace
} // namespace bn::test
