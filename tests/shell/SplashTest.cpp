/*
 * Builds the splash window against a temporary data folder and checks its texts, logo and flags.
 * The fixture points the global gDataPath at that folder before each test and restores it
 * afterwards, so a test that needs a logo or language file writes it there first, then loads the
 * language or constructs frmSplash. The test of the systems line instead compares the window with
 * README.md in the source tree.
 */
#include "core/ProgramState.h"
#include "core/Translation.h"
#include "base/Cp1252.h"
#include "shell/frmSplash.h"
#include "tests/support/ScriptedMessages.h"
#include "tests/support/TestClock.h"

#include <QFile>
#include <QLabel>
#include <QTemporaryDir>
#include <gtest/gtest.h>

namespace bn {
namespace {

class SplashTest : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(dir.isValid());
        saved = gDataPath;
        // The trailing slash matters: the tests append bare file names such as "LogoRiv.GIF" to
        // this global.
        gDataPath = dir.path() + "/";
    }
    // The language globals are cleared after LoadLanguage, so they end up empty whatever that call
    // did to them and the next test does not start in ENGLISH.
    void TearDown() override {
        gDataPath = saved;
        LoadLanguage("ITALIANO");
        gLinguaCorrente.clear();
        gLingua.clear();
    }
    QTemporaryDir dir;
    QString saved;
};

TEST_F(SplashTest, WithoutALogoTheWindowShowsWithoutOneAndWithoutAMessage) {
    test::ScriptedMessages none;
    // The clock is pinned to 2025, so the year expected at the end of Label3 holds whenever the
    // test is run.
    test::ClockGuard clock(QDateTime(QDate(2025, 3, 1), QTime(9, 0)));
    frmSplash w;
    w.preparaAvvio(4, 1, 12);
    w.show();
    EXPECT_TRUE(w.imgLogo->pixmap().isNull());
    EXPECT_EQ(w.lbVersion->text(), "Versione 4.1.12");
    EXPECT_TRUE(w.Label3->text().endsWith("2025"));
    EXPECT_TRUE(w.Label1[0]->text().isEmpty());
    EXPECT_TRUE(w.Label1[1]->text().isEmpty());
    EXPECT_EQ(w.Label2->text(), "per Linux, con database SQLite o server PostgreSQL");
    EXPECT_EQ(w.Label4->text(), frmSplash::sitoWeb());
    EXPECT_TRUE(w.Label4->font().underline());
    EXPECT_TRUE(w.windowFlags() & Qt::FramelessWindowHint);
}

// The window says what the program runs on and uses as the README does.
TEST_F(SplashTest, TheSystemsLineIsTheReadmes) {
    QFile f(QStringLiteral(BN_SOURCE_DIR "/README.md"));
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    // simplified() folds line breaks and runs of spaces into single spaces, so the quoted sentence
    // matches even where the README wraps it.
    const QString readme = QString::fromUtf8(f.readAll()).simplified();
    frmSplash w;
    EXPECT_TRUE(readme.contains(QLatin1Char('"') + w.Label2->text() + QLatin1Char('"')))
        << w.Label2->text().toStdString();
}

TEST_F(SplashTest, TheInstallationsLogoIsShownFoundWithoutRegardToCase) {
    // The smallest GIF: one white pixel.
    const QByteArray gif =
        QByteArray::fromHex("47494638396101000100800000ffffff00000021f90401000000002c00000000"
                            "010001000002024401003b");
    QFile f(gDataPath + "LogoRiv.GIF");
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write(gif);
    f.close();
    frmSplash w;
    EXPECT_FALSE(w.imgLogo->pixmap().isNull());
    EXPECT_TRUE(w.imgLogo->hasScaledContents());
}

TEST_F(SplashTest, AnUnreadableLogoIsLeftOut) {
    QFile f(gDataPath + "logoriv.gif");
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write("not a picture");
    f.close();
    // No box is scripted, so one shown for the bad picture would fail the test.
    test::ScriptedMessages none;
    frmSplash w;
    EXPECT_TRUE(w.imgLogo->pixmap().isNull());
}

TEST_F(SplashTest, TheFixedLinesAreTranslatedButNotTheVersionNumbers) {
    QFile f(gDataPath + "lng-ENGLISH.bnx");
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write(toCp1252("Versione=Version\r\nper Linux, con database SQLite o server PostgreSQL=for Linux\r\n"
                     "è perseguibile civilmente e penalmente.=is prosecuted.\r\n"));
    f.close();
    ASSERT_TRUE(LoadLanguage("ENGLISH"));
    frmSplash w;
    w.preparaAvvio(4, 1, 12);
    EXPECT_EQ(w.lbVersion->text(), "Version 4.1.12");
    EXPECT_EQ(w.Label2->text(), "for Linux");
    EXPECT_EQ(w.lblNota[2]->text(), "is prosecuted.");
}

} // namespace
} // namespace bn
