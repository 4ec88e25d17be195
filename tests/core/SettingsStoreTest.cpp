#include "core/SettingsStore.h"

#include "core/FileCache.h"
#include "core/IniFile.h"

#include "core/StartupSettings.h"
#include "tests/support/SettingsFixture.h"

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <sys/stat.h>

namespace bn::test {
namespace {

using SettingsStoreTest = SettingsFixture;

TEST_F(SettingsStoreTest, NamesDifferingOnlyInCaseMeetAcrossSectionsKeysAndApplications) {
    struct Case {
        const char *writeApp, *writeSection, *writeKey, *readApp, *readSection, *readKey;
    };
    const Case cases[] = {
        {"Banconova", "Config", "PercorsoBackup", "Banconova", "CONFIG", "PercorsoBackup"},
        {"Banconova", "SERDISPLAY", "port", "Banconova", "SERDISPLAY", "Port"},
        {"Banconova", "RDC", "Stato", "Banconova", "RDC", "STATO"},
        {"Banconova", "DBConfig", "DATAPATH", "Banconova", "dbconfig", "DataPath"},
        {"BANCONOVA", "ECR", "MODEL", "Banconova", "ecr", "model"},
        {"Marvio", "GENERALE", "ACLASTIP", "MARVIO", "Generale", "AcLastIp"},
    };
    int n = 0;
    for (const Case& c : cases) {
        const QString value = QStringLiteral("v%1").arg(++n);
        ASSERT_TRUE(SaveSetting(c.writeApp, c.writeSection, c.writeKey, value));
        EXPECT_EQ(GetSetting(c.readApp, c.readSection, c.readKey, "default"), value)
            << c.writeApp << "/" << c.writeSection << "/" << c.writeKey;
    }
    // "Banconova" and "BANCONOVA" are one store: one file, with the key
    // "MODEL" kept once (and the other application's file).
    const QStringList files = QDir(settingsFolder()).entryList({"*.conf"}, QDir::Files);
    EXPECT_EQ(files, (QStringList{"banconova.conf", "marvio.conf"}));
}

TEST_F(SettingsStoreTest, AbsentKeysAndStoresGiveTheDefaultAndAnEmptyValueDoesNot) {
    EXPECT_EQ(GetSetting("Banconova", "RDC", "Stato", "0"), "0"); // no store at all
    SaveSetting("Banconova", "RDC", "Stato", "");
    EXPECT_EQ(GetSetting("Banconova", "RDC", "Stato", "0"), "");
    EXPECT_EQ(GetSetting("Banconova", "RDC", "NumeroRDC", "7"), "7");
    EXPECT_EQ(GetSetting("Banconova", "Other", "Stato", "x"), "x");
    EXPECT_EQ(GetSetting("Compattore", "RDC", "Stato", "y"), "y");
}

// The store is read at every key press and kept parsed between reads; a
// change made by another program shows on the next read all the same.
TEST_F(SettingsStoreTest, AChangeMadeByAnotherProgramShowsOnTheNextRead) {
    ASSERT_TRUE(SaveSetting("Banconova", "RDC", "Stato", "1"));
    const QString file = settingsFile("Banconova");
    auto age = [&] {
        QFile f(file);
        ASSERT_TRUE(f.open(QIODevice::ReadWrite));
        ASSERT_TRUE(f.setFileTime(QDateTime::currentDateTime().addSecs(-3600), QFileDevice::FileModificationTime));
    };
    age();
    EXPECT_EQ(GetSetting("Banconova", "RDC", "Stato", "0"), "1");
    EXPECT_EQ(GetSetting("Banconova", "RDC", "Stato", "0"), "1");
    {
        // Rewritten in place, same size, its time set back again.
        QFile f(file);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
        f.write("[RDC]\nStato=2\n");
    }
    age();
    EXPECT_EQ(GetSetting("Banconova", "RDC", "Stato", "0"), "2");
    QFile::remove(file);
    EXPECT_EQ(GetSetting("Banconova", "RDC", "Stato", "0"), "0");
}

// While files are held (a save without a register), the settings and INI
// files are read as they were at their first read, without looking at the
// file again; what this program writes meanwhile is read again at once, and
// once the hold ends another program's change shows.
TEST_F(SettingsStoreTest, HeldFilesReadAsFirstReadUntilThisProgramWritesOrTheHoldEnds) {
    ASSERT_TRUE(SaveSetting("Banconova", "RDC", "Stato", "1"));
    const QString ini = QDir(settingsFolder()).filePath("prova.ini");
    ASSERT_TRUE(writeProfileString("CONFIG", "DISPLAY", "1", ini));
    const auto altroProgramma = [](const QString& file, const QByteArray& testo) {
        QFile f(file);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
        f.write(testo);
    };
    {
        FileFermi fermi;
        EXPECT_EQ(GetSetting("Banconova", "RDC", "Stato", "0"), "1");
        EXPECT_EQ(profileString("CONFIG", "DISPLAY", "0", ini), "1");
        altroProgramma(settingsFile("Banconova"), "[RDC]\nStato=2\n");
        altroProgramma(ini, "[CONFIG]\r\nDISPLAY=2\r\n");
        EXPECT_EQ(GetSetting("Banconova", "RDC", "Stato", "0"), "1");
        EXPECT_EQ(profileString("CONFIG", "DISPLAY", "0", ini), "1");
        {
            FileFermi dentro; // a hold inside another ends with it, not before
        }
        EXPECT_EQ(GetSetting("Banconova", "RDC", "Stato", "0"), "1");
        ASSERT_TRUE(SaveSetting("Banconova", "RDC", "Altro", "3"));
        EXPECT_EQ(GetSetting("Banconova", "RDC", "Altro", "0"), "3");
        EXPECT_EQ(GetSetting("Banconova", "RDC", "Stato", "0"), "2");
        EXPECT_EQ(profileString("CONFIG", "DISPLAY", "0", ini), "2");
        altroProgramma(ini, "[CONFIG]\r\nDISPLAY=4\r\n");
        ASSERT_TRUE(writeProfileString("CONFIG", "ALTRO", "5", ini));
        EXPECT_EQ(profileString("CONFIG", "ALTRO", "0", ini), "5");
        EXPECT_EQ(profileString("CONFIG", "DISPLAY", "0", ini), "4");
        EXPECT_EQ(GetSetting("Banconova", "RDC", "Stato", "0"), "2");
        altroProgramma(settingsFile("Banconova"), "[RDC]\nStato=6\n");
        EXPECT_EQ(GetSetting("Banconova", "RDC", "Stato", "0"), "2");
    }
    EXPECT_EQ(GetSetting("Banconova", "RDC", "Stato", "0"), "6");
}

TEST_F(SettingsStoreTest, EveryTextComesBackExactly) {
    const QStringList values = {"",
                                " leading",
                                "trailing ",
                                "\t",
                                "a=b=c",
                                "C:\\dati\\",
                                "/srv/banconova/",
                                "\"quoted\"",
                                "\"",
                                "line1\nline2\r\nline3",
                                "back\\nslash",
                                "[section]",
                                "; not a remark",
                                QString::fromUtf8("€ àèìòù ß 日本 😀"),
                                QString(QChar(0x01)) + "ctl" + QChar(0x7f)};
    int i = 0;
    for (const QString& v : values) {
        const QString key = QStringLiteral("K%1").arg(i++);
        ASSERT_TRUE(SaveSetting("Banconova", "Values", key, v));
        EXPECT_EQ(GetSetting("Banconova", "Values", key, "default"), v) << v.toStdString();
    }
    // Names with the characters the format uses are escaped and meet too.
    ASSERT_TRUE(SaveSetting("Banconova", "ESP-[A=B]", " key\\x ", "ok"));
    EXPECT_EQ(GetSetting("Banconova", "esp-[a=b]", " KEY\\X ", ""), "ok");
    // The text is UTF-8 as it stands.
    EXPECT_TRUE(readBytes(settingsFile("Banconova")).contains("€ àèìòù"));
}

TEST_F(SettingsStoreTest, AHandEditedStoreIsReadAndKeepsItsLayoutWhenWritten) {
    QDir().mkpath(settingsFolder());
    writeBytes(settingsFile("Banconova"), "; edited by hand\n"
                                          "[ DBConfig ]\n"
                                          "  DBName =  Negozio1  \n"
                                          "# a remark\n"
                                          "DBType=2\n"
                                          "\n"
                                          "[CONFIG]\n"
                                          "TOTALEBUONI = \"5\"\n");
    EXPECT_EQ(GetSetting("Banconova", "DBConfig", "DBName"), "Negozio1");
    EXPECT_EQ(GetSetting("Banconova", "Config", "totalebuoni"), "5");

    ASSERT_TRUE(SaveSetting("Banconova", "dbconfig", "dbtype", "1"));
    ASSERT_TRUE(SaveSetting("Banconova", "DBConfig", "DBServer", "db.local"));
    ASSERT_TRUE(SaveSetting("Banconova", "Global", "XML7", "1"));
    EXPECT_EQ(readBytes(settingsFile("Banconova")), QByteArray("; edited by hand\n"
                                                               "[ DBConfig ]\n"
                                                               "  DBName =  Negozio1  \n"
                                                               "# a remark\n"
                                                               "DBType=1\n"
                                                               "DBServer=db.local\n"
                                                               "\n"
                                                               "[CONFIG]\n"
                                                               "TOTALEBUONI = \"5\"\n"
                                                               "[Global]\n"
                                                               "XML7=1\n"));
    // Nothing is left beside the store but the store itself.
    EXPECT_EQ(QDir(settingsFolder()).entryList(QDir::Files), QStringList{"banconova.conf"});
}

// A list's layout goes in as one write: the file is what the same keys
// written one by one make of it, changed, new and unchanged keys alike.
TEST_F(SettingsStoreTest, KeysSavedTogetherGiveTheFileOfKeysSavedOneByOne) {
    const QList<QPair<QString, QString>> valori{
        {"frmX_LV", "9000"}, {" frmX_LV_1 ", "1500"}, {"FRMX_LV_2", ""}, {"nuova", "€ 5"}, {"frmX_LV_3", "700"}};
    QDir().mkpath(settingsFolder());
    const QByteArray prima("[ListViews]\nfrmX_LV=8000\nfrmX_LV_2=300\nfrmX_LV_3=700\n[Altro]\nA=1\n");
    writeBytes(settingsFile("Banconova"), prima);
    for (const auto& [chiave, valore] : valori) ASSERT_TRUE(SaveSetting("Banconova", "listviews", chiave, valore));
    const QByteArray unoAUno = readBytes(settingsFile("Banconova"));
    writeBytes(settingsFile("Banconova"), prima);
    ASSERT_TRUE(SaveSettings("Banconova", " listviews", valori));
    EXPECT_EQ(readBytes(settingsFile("Banconova")), unoAUno);
    EXPECT_EQ(GetSetting("Banconova", "ListViews", "frmx_lv_1"), "1500");
    EXPECT_EQ(GetSetting("Banconova", "ListViews", "nuova"), "€ 5");
    EXPECT_EQ(QDir(settingsFolder()).entryList(QDir::Files), QStringList{"banconova.conf"});
}

// Stores saved by an 8-bit editor (or damaged) keep what they hold, when
// read and when rewritten: no character becomes U+FFFD.
TEST_F(SettingsStoreTest, LinesThatAreNotUtf8AreReadAsWindows1252AndKeptWhenWritten) {
    const struct {
        const char* line; // as the editor saved it
        const char* key;
        const char* value;
    } cases[] = {
        {"DataPath=/srv/caff\xe8/\n", "DataPath", "/srv/caffè/"}, // Latin-1
        {"Simbolo=\x80 \x93x\x94\n", "Simbolo", "€ “x”"},         // Windows-1252 only
        {"Negozio=Città\n", "Negozio", "Città"},                  // UTF-8 beside them
        {"Via=Piazza Libert\xe0\n", "Via", "Piazza Libertà"},     // after a UTF-8 line
        {"Rotto=caff\xc3\n", "Rotto", "caffÃ"},                   // cut UTF-8 sequence
        {"Ultima=fin\xe9", "Ultima", "finé"},                     // no final line end
    };
    QByteArray file = "[DBConfig]\n";
    for (const auto& c : cases)
        file += c.line;
    QDir().mkpath(settingsFolder());
    writeBytes(settingsFile("Banconova"), file);
    auto expectAll = [&](const char* when) {
        for (const auto& c : cases)
            EXPECT_EQ(GetSetting("Banconova", "DBConfig", c.key, "absent").toStdString(), c.value)
                << when << " " << c.key;
    };
    expectAll("read");

    // A start writes the store back (the speaker switch): every value stays.
    LeggiAudio();
    EXPECT_EQ(GetSetting("Banconova", "Audio", "OnPCSpeaker", "absent"), "0");
    expectAll("rewritten");
    const QByteArray written = readBytes(settingsFile("Banconova"));
    EXPECT_FALSE(written.contains("\xef\xbf\xbd")); // U+FFFD in UTF-8
    EXPECT_TRUE(written.contains("DataPath=/srv/caffè/\n"));
    EXPECT_TRUE(written.contains("Negozio=Città\nVia=Piazza Libertà\n"));
}

TEST_F(SettingsStoreTest, ApplicationNamesThatAreFolderPathsStayInsideTheStoreFolder) {
    const QString app = "/opt/Banconova/bin";
    ASSERT_TRUE(SaveSetting(app, "PalmoScan", "PalmoScanPort", "3"));
    EXPECT_EQ(GetSetting("/OPT/banconova/BIN", "palmoscan", "palmoscanport", ""), "3");
    EXPECT_EQ(QFileInfo(settingsFile(app)).absolutePath() + "/",
              QFileInfo(settingsFolder()).absoluteFilePath());
    EXPECT_TRUE(QFileInfo::exists(settingsFile(app)));
    EXPECT_EQ(GetSetting("Banconova", "PalmoScan", "PalmoScanPort", "none"), "none");
}

// The folder of the stores is made for the user alone; one the user opened
// to a group keeps its permissions.
TEST_F(SettingsStoreTest, TheStoreFolderIsTheUsersAlone) {
    auto mode = [](const QString& path) {
        struct stat st {};
        return ::stat(QFile::encodeName(path).constData(), &st) == 0 ? st.st_mode & 0777 : 0u;
    };
    ASSERT_FALSE(QFileInfo::exists(settingsFolder()));
    ASSERT_TRUE(SaveSetting("Banconova", "Config", "CodPV", "001"));
    EXPECT_EQ(mode(settingsFolder()), 0700u);
    ASSERT_TRUE(::chmod(QFile::encodeName(settingsFolder()).constData(), 0750) == 0);
    ASSERT_TRUE(SaveSetting("Banconova", "Config", "CodPV", "002"));
    EXPECT_EQ(mode(settingsFolder()), 0750u);
}

TEST_F(SettingsStoreTest, TheServerPasswordLivesInAFileOnlyTheUserCanRead) {
    ASSERT_TRUE(SaveSetting("Banconova", "DBConfig", "DBUser", "cassa"));
    ASSERT_TRUE(SaveSetting("Banconova", "dbconfig", "DBPASSWORD", "s3gr€to=;x"));
    EXPECT_EQ(GetSetting("Banconova", "DBConfig", "DBPassword", ""), "s3gr€to=;x");
    EXPECT_FALSE(readBytes(settingsFile("Banconova")).contains("s3gr"));
    EXPECT_FALSE(readBytes(settingsFile("Banconova")).contains("DBPassword"));

    struct stat st {};
    ASSERT_EQ(::stat(QFile::encodeName(passwordFile("Banconova")).constData(), &st), 0);
    EXPECT_EQ(st.st_mode & 0777, 0600u);

    // Replacing it keeps it private and leaves no temporary file behind.
    ASSERT_TRUE(SaveSetting("BANCONOVA", "DBConfig", "DBPassword", "altro"));
    EXPECT_EQ(GetSetting("Banconova", "DBConfig", "DBPassword", ""), "altro");
    ASSERT_EQ(::stat(QFile::encodeName(passwordFile("Banconova")).constData(), &st), 0);
    EXPECT_EQ(st.st_mode & 0777, 0600u);
    EXPECT_EQ(QDir(settingsFolder()).entryList(QDir::Files),
              (QStringList{"banconova.conf", "banconova.dbpassword"}));

    // Written by hand in Latin-1, it is read as such.
    writeBytes(passwordFile("Banconova"), "s3gr\xe8to\n");
    EXPECT_EQ(GetSetting("Banconova", "DBConfig", "DBPassword", "").toStdString(), "s3grèto");
}

} // namespace
} // namespace bn::test
