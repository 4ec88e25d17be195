/*
 * Checks reading and writing of INI files in the manner of the Windows profile functions. The
 * general functions take a path, while shorter ones work on the main file named by gIniFile or on
 * the application file named by gIniApp, which ImpostaIniApp() builds from gDataPath. Many tests
 * compare raw bytes after a write, because these files are shared and the other lines must
 * survive. The rest cover finding files whatever the case of their names, and the parsed copy kept
 * between reads, which must not hide a later change.
 */
#include "core/IniFile.h"

#include "core/FileLookup.h"
#include "tests/support/SenzaPrivilegi.h"
#include "tests/support/SettingsFixture.h"

#include <QDir>
#include <QDateTime>
#include <QFileInfo>

#include <functional>

namespace bn::test {
namespace {

class IniFileTest : public SettingsFixture {
protected:
    // dataFolder() ends with a separator, so the name is simply appended.
    QString path(const QString& name) const { return dataFolder() + name; }
};

TEST_F(IniFileTest, ReadsAsTheWindowsProfileFunctionsDo) {
    // Each line exercises one parsing rule. Two blocks share the section name config in different
    // case, and one key stands before the first section, where no section name reaches it.
    writeBytes(path("shared.ini"), "KEY=before any section\r\n"
                                   "[CONFIG]\r\n"
                                   "LANGUAGE=ENGLISH\r\n"
                                   "  Spaced  =   two words   \r\n"
                                   "Quoted=\"  kept inside  \"\r\n"
                                   "Single='x'\r\n"
                                   "Mismatched=\"x'\r\n"
                                   "Twice=\"\"x\"\"\r\n"
                                   "Half=\"x\r\n"
                                   "Empty=\r\n"
                                   "Equals=a=b\r\n"
                                   ";Remark=1\r\n"
                                   "NoEquals\r\n"
                                   "Tab=\tvalue\t\r\n"
                                   "[ other ]\r\n"
                                   "LANGUAGE=FRANCAIS\r\n"
                                   "[config]\r\n"
                                   "Later=second block\r\n"
                                   "LANGUAGE=ignored\r\n");
    struct Case {
        const char *section, *key, *expected;
    };
    // The first match wins but the search goes on through later blocks of the same name: LANGUAGE
    // gives ENGLISH, not "ignored", while Later is found in the second block. One matching pair of
    // quotes is removed and the blanks inside it stay, so ""x"" becomes "x"; unpaired or mixed
    // quotes are kept. Lines that start with a semicolon or lack an equals sign are no keys.
    const Case cases[] = {
        {"CONFIG", "LANGUAGE", "ENGLISH"},
        {"config", "language", "ENGLISH"},
        {"Config", "SPACED", "two words"},
        {"CONFIG", "Quoted", "  kept inside  "},
        {"CONFIG", "Single", "x"},
        {"CONFIG", "Mismatched", "\"x'"},
        {"CONFIG", "Twice", "\"x\""},
        {"CONFIG", "Half", "\"x"},
        {"CONFIG", "Empty", ""},
        {"CONFIG", "Equals", "a=b"},
        {"CONFIG", "Remark", "<default>"},
        {"CONFIG", ";Remark", "<default>"},
        {"CONFIG", "NoEquals", "<default>"},
        {"CONFIG", "Tab", "value"},
        {"OTHER", "language", "FRANCAIS"},
        {"CONFIG", "Later", "second block"},
        {"CONFIG", "Missing", "<default>"},
        {"NOSECTION", "LANGUAGE", "<default>"},
        {"Banconova3", "KEY", "<default>"},
    };
    // The default is a text that the file does not contain, so a key present without a value,
    // which gives an empty text, is told apart from a missing key.
    for (const Case& c : cases)
        EXPECT_EQ(profileString(c.section, c.key, "<default>", path("shared.ini")), c.expected)
            << c.section << "/" << c.key;
    // A missing file counts as a missing key and gives the default.
    EXPECT_EQ(profileString("CONFIG", "LANGUAGE", "ITALIANO", path("missing.ini")), "ITALIANO");
}

TEST_F(IniFileTest, AcceptsEveryLineEnd) {
    for (const char* eol : {"\r\n", "\n", "\r"}) {
        // The last line has no line end and must still be read.
        writeBytes(path("eol.ini"),
                   QByteArray("[A]") + eol + "X=1" + eol + "Y=2" + eol + "[B]" + eol + "X=3");
        EXPECT_EQ(profileString("A", "Y", "", path("eol.ini")), "2");
        EXPECT_EQ(profileString("B", "X", "", path("eol.ini")), "3");
    }
}

TEST_F(IniFileTest, CutsValuesAndDefaultsToTheReadersBuffer) {
    const QString v300(300, QLatin1Char('x'));
    const QString v254(254, QLatin1Char('y'));
    // One value is longer than the limit of 254 characters and one fills it exactly, so a cut made
    // one character too early would show as well.
    writeBytes(path("long.ini"), toCp1252("[S]\r\nLong=" + v300 + "\r\nExact=" + v254 + "\r\n"));
    EXPECT_EQ(LeggiIniFile("Long", "", path("long.ini"), "S"), v300.left(254));
    EXPECT_EQ(LeggiIniFile("Exact", "", path("long.ini"), "S"), v254);
    // A default given by the caller is cut just like a value from the file.
    EXPECT_EQ(LeggiIniFile("Missing", v300, path("long.ini"), "S"), v300.left(254));
    // As Windows does, a default loses its trailing blanks.
    EXPECT_EQ(LeggiIniFile("Missing", " ENTRO 15 GIORNI.  ", path("long.ini"), "S"), " ENTRO 15 GIORNI.");
}

TEST_F(IniFileTest, TheMainAndApplicationFilesAndTheirDefaultSection) {
    writeBytes(gIniFile, "[Banconova3]\r\nKEY=main\r\n[CONFIG]\r\nKEY=config\r\n");
    // Without a section name the lookup goes to [Banconova3], not to the first section that has
    // the key.
    EXPECT_EQ(LeggiIni("KEY", "d"), "main");
    EXPECT_EQ(LeggiIni("KEY", "d", "CONFIG"), "config");

    // With or without the final separator: one "/" and Banconova3.ini.
    for (const QString& folder : {dataFolder(), dataFolder().chopped(1)}) {
        gDataPath = folder;
        // gIniApp is built from gDataPath, so the call is repeated after each change of folder.
        ImpostaIniApp();
        EXPECT_EQ(gIniApp, dataFolder() + "Banconova3.ini");
    }
    ScriviIniApp("LASTNUMERATORE", "41", "FATTURAELETTRONICA");
    ScriviIniApp("KEY", "app");
    EXPECT_EQ(LeggiIniApp("LASTNUMERATORE", "0", "FATTURAELETTRONICA"), "41");
    // A new section goes to the end of the file, so the sections stand in the order of the two
    // writes. The key written without a section lands under [Banconova3].
    EXPECT_EQ(readBytes(gIniApp), "[FATTURAELETTRONICA]\r\nLASTNUMERATORE=41\r\n[Banconova3]\r\nKEY=app\r\n");
}

TEST_F(IniFileTest, WritingOneKeyKeepsEverythingElseOfTheFile) {
    // Line ends are mixed on purpose: the last two lines end in a bare line feed.
    writeBytes(path("TILLBOX2.INI"), "; shared with the register program\r\n"
                                     "[CONFIG]\r\n"
                                     "  in_rt_mode = 1 ; trailing note\r\n"
                                     "garbage line\r\n"
                                     "\r\n"
                                     "[TOTALI]\r\n"
                                     "A=1\n"
                                     "B=2\n");
    ASSERT_TRUE(writeProfileString("config", "IN_RT_MODE", "0", path("TILLBOX2.INI")));
    ASSERT_TRUE(writeProfileString("Config", "NEW", "x", path("TILLBOX2.INI")));
    ASSERT_TRUE(writeProfileString("ADDED", "K", "v", path("TILLBOX2.INI")));
    // A line break inside a value would split it over two lines of the file, so it is written as
    // one blank.
    ASSERT_TRUE(writeProfileString("TOTALI", "B", "two\r\nlines", path("TILLBOX2.INI")));
    // The replaced line is rewritten whole: it takes the spelling of the caller and loses its
    // indent and trailing note. NEW goes after the last filled line of its section, ahead of the
    // blank line, and an unknown section is appended. Section headers keep their spelling, lines
    // that are no keys stay, and bare line feeds become full line ends.
    EXPECT_EQ(readBytes(path("TILLBOX2.INI")), QByteArray("; shared with the register program\r\n"
                                                          "[CONFIG]\r\n"
                                                          "in_rt_mode=0\r\n"
                                                          "garbage line\r\n"
                                                          "NEW=x\r\n"
                                                          "\r\n"
                                                          "[TOTALI]\r\n"
                                                          "A=1\r\n"
                                                          "B=two lines\r\n"
                                                          "[ADDED]\r\n"
                                                          "K=v\r\n"));
}

// TILLBOX2.INI in a program folder the user may not add files to: the key
// is written into the file itself. A file there that cannot be created, or
// written, is refused with the reason.
TEST_F(IniFileTest, AFileInAFolderThatRefusesNewFilesIsStillWritten) {
    const QString cartella = path("programma");
    ASSERT_TRUE(QDir().mkpath(cartella));
    const QString file = cartella + "/TILLBOX2.INI";
    writeBytes(file, "[CONFIG]\r\nTIMEOUT=5\r\n");
    // Without write permission on the folder no file can be created in it, but an existing file
    // can still be written. Saving through a temporary file and a rename would therefore fail
    // here.
    QFile::setPermissions(cartella, QFileDevice::ReadOwner | QFileDevice::ExeOwner);
    QString errore;
    {
        // Permission bits do not hold back a privileged user, so the two writes run inside this
        // scope. It ends before the permissions are restored.
        test::SenzaPrivilegi senza;
        EXPECT_TRUE(writeProfileString("CONFIG", "IN_RT_MODE", "1", file, &errore)) << errore.toStdString();
        EXPECT_FALSE(writeProfileString("CONFIG", "K", "v", cartella + "/NUOVO.INI", &errore));
    }
    // The message comes from the second call, the one that had to create a file.
    EXPECT_EQ(errore, "Impossibile scrivere il file " + cartella + "/NUOVO.INI: permesso negato");
    // Gives the write permission back, without which the folder's content could not be removed
    // later.
    QFile::setPermissions(cartella, QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
    EXPECT_EQ(readBytes(file), "[CONFIG]\r\nTIMEOUT=5\r\nIN_RT_MODE=1\r\n");
    // Hidden files are listed too, so a leftover temporary file would be noticed.
    EXPECT_EQ(QDir(cartella).entryList(QDir::Files | QDir::Hidden), QStringList{"TILLBOX2.INI"});
}

TEST_F(IniFileTest, AFileThatDoesNotExistIsCreatedWithTheSectionAndKey) {
    // Nothing has created the main file yet; the write must do it.
    ScriviIni("LETTERALEDDT", "B", "CONFIG");
    EXPECT_EQ(readBytes(gIniFile), "[CONFIG]\r\nLETTERALEDDT=B\r\n");
    EXPECT_EQ(LeggiIni("letteraleddt", "", "config"), "B");
}

TEST_F(IniFileTest, NonAsciiTextIsWindows1252ByteForByte) {
    ScriviIni("SIMBOLOVALUTA", QString::fromUtf8("€"), "CONFIG");
    ScriviIni("NOTE", QString::fromUtf8("città à è € — ok"), "CONFIG");
    ScriviIni("OUTSIDE", QString::fromUtf8("日本"), "CONFIG");
    // In this code page the euro sign is the single byte 80 and the long dash is 97, both in
    // hexadecimal. A character outside the page becomes one question mark, so the two Japanese
    // characters give two.
    EXPECT_EQ(readBytes(gIniFile),
              QByteArray("[CONFIG]\r\nSIMBOLOVALUTA=\x80\r\nNOTE=citt\xe0 \xe0 \xe8 \x80 \x97 ok\r\n"
                         "OUTSIDE=??\r\n"));
    EXPECT_EQ(LeggiIni("SIMBOLOVALUTA", "", "CONFIG"), QString::fromUtf8("€"));
    EXPECT_EQ(LeggiIni("NOTE", "", "CONFIG"), QString::fromUtf8("città à è € — ok"));

    // A file other programs wrote with every byte of the code page reads
    // and writes back unchanged around the key that changes.
    QByteArray all = "[X]\r\nBYTES=";
    // Covers the values from 0x20 to 0xFF, including those the code page leaves undefined, such as
    // 0x81, which must survive decoding and encoding. The three skipped characters have a meaning
    // in the INI syntax.
    for (int b = 0x20; b < 0x100; ++b)
        if (b != '=' && b != ';' && b != '[') all.append(static_cast<char>(b));
    all += "\r\nK=1\r\n";
    writeBytes(path("bytes.ini"), all);
    ASSERT_TRUE(writeProfileString("X", "K", "2", path("bytes.ini")));
    QByteArray expected = all;
    // Hits only the key line, because the run of bytes above contains no equals sign.
    expected.replace("K=1", "K=2");
    EXPECT_EQ(readBytes(path("bytes.ini")), expected);
}

TEST_F(IniFileTest, FileNamesAreFoundWithoutRegardToCase) {
    writeBytes(dataFolder() + "BANCONOVA.INI", "[CONFIG]\r\nLANGUAGE=ENGLISH\r\n");
    EXPECT_EQ(LeggiIni("LANGUAGE", "ITALIANO", "CONFIG"), "ENGLISH");
    ScriviIni("LANGUAGE", "DEUTSCH", "CONFIG");
    // A single entry shows that the write reused the file found under the other spelling instead
    // of creating a second one.
    EXPECT_EQ(QDir(dataFolder()).entryList(QDir::Files), QStringList{"BANCONOVA.INI"});
    EXPECT_EQ(LeggiIniFile("language", "", dataFolder() + "Banconova.Ini", "config"), "DEUTSCH");

    // A new file gets the spelling it was given.
    ASSERT_TRUE(
        writeProfileString("GENERALE", "ATTESAFILENUMEROSCONTRINO", "1", dataFolder() + "tavoro.ini"));
    EXPECT_TRUE(QFileInfo::exists(dataFolder() + "tavoro.ini"));
}

TEST_F(IniFileTest, MarkerFilesAreFoundWithoutRegardToCase) {
    writeBytes(programFolder() + "REPARTO10", "3\r\n");
    QDir().mkpath(programFolder() + "fastbuttons"); // a folder is no marker file
    // The path returned has the spelling found on disk, not the one asked for.
    EXPECT_EQ(trovaFile(programFolder(), "Reparto10"), programFolder() + "REPARTO10");
    EXPECT_TRUE(fileEsiste(programFolder(), "Reparto10"));
    EXPECT_TRUE(fileApribile(programFolder(), "reparto10"));
    EXPECT_FALSE(fileEsiste(programFolder(), "fastbuttons"));
    EXPECT_FALSE(fileApribile(programFolder(), "fastbuttons"));
    // When nothing matches, the name comes back as it was given, so the result does not prove that
    // the file exists.
    EXPECT_EQ(trovaFile(programFolder(), "lcd.txt"), programFolder() + "lcd.txt");

    // The exact spelling wins over another case of the same name.
    writeBytes(programFolder() + "Reparto10", "4\r\n");
    QString line;
    // Both spellings now exist side by side. Reading 4 and not 3 shows which was chosen, and the
    // line comes without its line end.
    ASSERT_TRUE(leggiPrimaRiga(trovaFile(programFolder(), "Reparto10"), line));
    EXPECT_EQ(line, "4");
}

// A parsed file is kept between reads; every kind of change made to it
// afterwards, by this program or by another one, shows on the next read.
// The file's time is set well in the past so the kept copy is trusted.
TEST_F(IniFileTest, AChangeToTheFileShowsOnTheNextRead) {
    const QString file = path("kept.ini");
    const QDateTime old = QDateTime::currentDateTime().addSecs(-3600);
    auto age = [&](const QDateTime& when) {
        QFile f(file);
        // ReadWrite keeps the content, whereas WriteOnly alone would empty the file. The file has
        // to be open for its time to be set.
        ASSERT_TRUE(f.open(QIODevice::ReadWrite));
        ASSERT_TRUE(f.setFileTime(when, QFileDevice::FileModificationTime));
    };
    struct Case {
        const char* name;
        std::function<void()> change;
        const char* expected;
    };
    // The texts one and two have equal length, so the size never changes between them. In the
    // first rewrite only the time differs; in the replacement both size and time match, and the
    // change must be noticed by something else. In the grown file only the size gives it away.
    const Case cases[] = {
        {"written here", [&] { ASSERT_TRUE(writeProfileString("CONFIG", "KEY", "new", file)); }, "new"},
        {"rewritten in place, same size, another time",
         [&] {
             writeBytes(file, "[CONFIG]\r\nKEY=two\r\n");
             age(old.addSecs(60));
         },
         "two"},
        {"replaced, same size and time",
         [&] {
             // Removing the file first makes the next write create a new one instead of reusing
             // the old.
             QFile::remove(file);
             writeBytes(file, "[CONFIG]\r\nKEY=two\r\n");
             age(old);
         },
         "two"},
        {"grown, same time",
         [&] {
             writeBytes(file, "[CONFIG]\r\nKEY=longer\r\n");
             age(old);
         },
         "longer"},
        {"deleted", [&] { QFile::remove(file); }, "<default>"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        writeBytes(file, "[CONFIG]\r\nKEY=one\r\n");
        // The time must be set back after each write, since writing gives the file the current
        // time.
        age(old);
        ASSERT_EQ(profileString("CONFIG", "KEY", "<default>", file), "one");
        // The second read can be answered from the kept copy, so the change that follows meets a
        // copy already in use.
        ASSERT_EQ(profileString("CONFIG", "KEY", "<default>", file), "one");
        c.change();
        EXPECT_EQ(profileString("CONFIG", "KEY", "<default>", file), c.expected);
    }
}

} // namespace
} // namespace bn::test
