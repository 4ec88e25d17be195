/*
 * Exercises the lookup of display texts, keyed by their Italian wording, against real language
 * files written byte by byte into the fixture's data folder. A test writes a file, has
 * LoadLanguage read it into gLingua, then asks Traduci for texts and compares both the answers and
 * the bytes left on disk. The state shared by these calls is gLinguaCorrente, empty while
 * translation is off, and gLingua, which grows as unknown texts are appended to the file. Message
 * boxes are scripted before the call that raises them.
 */
#include "core/Translation.h"

#include "core/ProgramState.h"
#include "tests/support/SettingsFixture.h"
#include "tests/support/ScriptedMessages.h"

#include <QFileInfo>
#include <sys/wait.h>
#include <unistd.h>

namespace bn::test {
namespace {

class TranslationTest : public SettingsFixture {
protected:
    void SetUp() override {
        SettingsFixture::SetUp();
        CreaOggettiGlobali();
    }
    // The language keeps the case it is given, so on a case-sensitive file system "ITALIANO" and
    // "italiano" name two different files.
    QString file(const QString& language) const { return dataFolder() + "lng-" + language + ".bnx"; }
};

TEST_F(TranslationTest, ItalianInAnyCaseReadsNoFileAndTranslatesNothing) {
    // Both spellings exist on disk with a translation, so reading either one would show up as
    // "Cancel" below.
    writeBytes(file("ITALIANO"), "Annulla=Cancel\r\n");
    writeBytes(file("italiano"), "Annulla=Cancel\r\n");
    for (const char* name : {"ITALIANO", "italiano", "Italiano"}) {
        EXPECT_TRUE(LoadLanguage(name));
        EXPECT_EQ(gLinguaCorrente, "");
        EXPECT_EQ(Traduci("Annulla"), "Annulla");
    }
    EXPECT_EQ(readBytes(file("ITALIANO")), "Annulla=Cancel\r\n");
}

TEST_F(TranslationTest, TranslatesByTheItalianTextWithoutRegardToCase) {
    // One reading rule per line: a line without "=" is no entry, blanks around "=" are dropped, an
    // empty line is skipped, the first "=" splits and later ones belong to the value, and LF or CR
    // alone also ends a line. Byte E0 is "à" in the one-byte encoding of the file.
    writeBytes(file("ENGLISH"), "; remark line\r\n"
                                "Annulla = Cancel\r\n"
                                "\r\n"
                                "Totale=Total = sum\n"
                                "Citt\xe0=Town\r");
    ASSERT_TRUE(LoadLanguage("ENGLISH"));
    EXPECT_EQ(gLinguaCorrente, "ENGLISH");
    EXPECT_EQ(Traduci("Annulla"), "Cancel");
    EXPECT_EQ(Traduci("annulla"), "Cancel");
    EXPECT_EQ(Traduci("Totale"), "Total = sum");
    EXPECT_EQ(Traduci(QString::fromUtf8("Città")), "Town");
    EXPECT_TRUE(LoadLanguage("ENGLISH")); // already loaded: nothing read again
}

TEST_F(TranslationTest, AnUnknownTextIsAppendedOnceAndReturnedAsItIs) {
    writeBytes(file("ENGLISH"), "Annulla=Cancel\r\n");
    ASSERT_TRUE(LoadLanguage("ENGLISH"));
    EXPECT_EQ(Traduci("Salva"), "Salva");
    EXPECT_EQ(Traduci(QString::fromUtf8("Perché")), QString::fromUtf8("Perché"));
    EXPECT_EQ(readBytes(file("ENGLISH")), "Annulla=Cancel\r\nSalva=Salva\r\nPerch\xe9=Perch\xe9\r\n");
    EXPECT_EQ(Traduci("Salva"), "Salva");
    // The key matches without regard to case, and the stored value comes back: "salva" gives
    // "Salva", not the text as asked.
    EXPECT_EQ(Traduci("salva"), "Salva");
    // One appended line holds the word twice, once on each side of "="; a second append would make
    // it four.
    EXPECT_EQ(readBytes(file("ENGLISH")).count("Salva"), 2);
    EXPECT_EQ(Traduci("Annulla"), "Cancel");
}

TEST_F(TranslationTest, AFileWithoutAnyEntryLearnsEveryText) {
    writeBytes(file("ENGLISH"), "only remarks\r\nno entries");
    ASSERT_TRUE(LoadLanguage("ENGLISH"));
    EXPECT_EQ(gLingua.count(), 0);
    EXPECT_EQ(Traduci("Esci"), "Esci");
    // The last line had no line end: the new entry starts a line of its own.
    EXPECT_EQ(readBytes(file("ENGLISH")), "only remarks\r\nno entries\r\nEsci=Esci\r\n");
    EXPECT_EQ(gLingua.count(), 1);
}

TEST_F(TranslationTest, TheLanguageFileIsFoundWithoutRegardToCase) {
    writeBytes(dataFolder() + "LNG-english.BNX", "Annulla=Cancel\r\n");
    ASSERT_TRUE(LoadLanguage("ENGLISH"));
    EXPECT_EQ(Traduci("Annulla"), "Cancel");
}

TEST_F(TranslationTest, AMissingLanguageFileSaysSoAndLeavesTranslationOff) {
    ScriptedMessages boxes;
    boxes.expect("Language 'KLINGON' not available", 1);
    EXPECT_FALSE(LoadLanguage("KLINGON"));
    EXPECT_EQ(gLinguaCorrente, "");
    EXPECT_EQ(Traduci("Annulla"), "Annulla");
    ASSERT_EQ(boxes.shown().size(), 1);
    EXPECT_EQ(boxes.shown()[0].kind, BoxKind::Library);
    EXPECT_EQ(boxes.shown()[0].buttons, 8);
}

TEST_F(TranslationTest, ARepeatedKeyInTheFileStopsTheReadingWithTheErrorBox) {
    // The third line repeats the first key in another case. "Salva" stands before it and is kept,
    // although the load as a whole returns false.
    writeBytes(file("ENGLISH"), "Annulla=Cancel\r\nSalva=Save\r\nannulla=Again\r\nEsci=Exit\r\n");
    ScriptedMessages boxes;
    boxes.expect("in LoadLanguage - modLanguage", 1);
    EXPECT_FALSE(LoadLanguage("ENGLISH"));
    EXPECT_EQ(gLinguaCorrente, "ENGLISH");
    EXPECT_EQ(Traduci("Salva"), "Save");
    ASSERT_EQ(boxes.shown().size(), 1);
    // 457 is Visual Basic's error number for a key that a collection already holds.
    EXPECT_TRUE(boxes.shown()[0].text.startsWith("Errore 457: "));
}

TEST_F(TranslationTest, TextsThatWouldNotReadBackAreNotAppended) {
    writeBytes(file("ENGLISH"), "Annulla=Cancel\r\n");
    ASSERT_TRUE(LoadLanguage("ENGLISH"));
    ScriptedMessages boxes; // no box may appear
    // The second round shows that the first one stored nothing that changes the answer. Outer
    // blanks would be trimmed on reading, "=" would split the key, a line break would cut the
    // entry in two, and the Japanese text has no one-byte form.
    for (int round = 0; round < 2; ++round) {
        EXPECT_EQ(Traduci(" Annulla"), " Annulla");
        EXPECT_EQ(Traduci("Annulla "), "Annulla ");
        EXPECT_EQ(Traduci("a=b"), "a=b");
        EXPECT_EQ(Traduci("riga uno\r\nriga due"), "riga uno\r\nriga due");
        EXPECT_EQ(Traduci(QString::fromUtf8("日本")), QString::fromUtf8("日本"));
    }
    EXPECT_EQ(readBytes(file("ENGLISH")), "Annulla=Cancel\r\n");
    EXPECT_EQ(Traduci("Annulla"), "Cancel");
}

TEST_F(TranslationTest, AFileThatVanishedTurnsTranslationOff) {
    writeBytes(file("ENGLISH"), "Annulla=Cancel\r\n");
    ASSERT_TRUE(LoadLanguage("ENGLISH"));
    QFile::remove(file("ENGLISH"));
    ScriptedMessages boxes;
    boxes.expect("Language 'ENGLISH' not available", 1);
    // "Salva" is not among the loaded entries, so this call has to go to the file and finds it
    // gone.
    EXPECT_EQ(Traduci("Salva"), "Salva");
    EXPECT_EQ(gLinguaCorrente, "");
    EXPECT_FALSE(QFileInfo::exists(file("ENGLISH")));
}

TEST_F(TranslationTest, WorkstationsAppendingAtOnceKeepEveryLineWhole) {
    writeBytes(file("ENGLISH"), "Annulla=Cancel\r\n");
    ASSERT_TRUE(LoadLanguage("ENGLISH"));
    constexpr int kWorkstations = 4;
    constexpr int kTexts = 40;
    std::vector<pid_t> children;
    for (int w = 0; w < kWorkstations; ++w) {
        // Each child starts with a copy of the loaded entries and adds to its own copy, so the
        // file is all that the processes share.
        const pid_t pid = ::fork();
        ASSERT_GE(pid, 0);
        if (pid == 0) {
            // Another workstation: its own process appending its own texts.
            for (int i = 0; i < kTexts; ++i)
                Traduci(QStringLiteral("Testo %1 della postazione %2 con una riga piuttosto lunga")
                            .arg(i)
                            .arg(w));
            ::_exit(0);
        }
        children.push_back(pid);
    }
    // Every child must have ended before the file is read, or lines could still be arriving.
    for (const pid_t pid : children) {
        int status = 0;
        ::waitpid(pid, &status, 0);
        EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
    }
    const QList<QByteArray> lines = readBytes(file("ENGLISH")).split('\n');
    EXPECT_EQ(lines.size(), 1 + kWorkstations * kTexts + 1); // the last split is after the final line end
    // Of the 162 pieces, the first is the "Annulla" line and the last is empty; the 160 between
    // them are the appended ones. The texts contain no "=", so two equal sides mean that no line
    // was mixed with another.
    for (const QByteArray& line : lines.mid(1, lines.size() - 2)) {
        ASSERT_TRUE(line.endsWith('\r'));
        const QList<QByteArray> sides = line.chopped(1).split('=');
        ASSERT_EQ(sides.size(), 2) << line.toStdString();
        EXPECT_EQ(sides[0], sides[1]);
    }
    // With the name still set, LoadLanguage would take the language as already loaded and skip the
    // file.
    gLinguaCorrente.clear();
    EXPECT_TRUE(LoadLanguage("ENGLISH")); // reads back without a repeated key
    EXPECT_EQ(gLingua.count(), 1 + kWorkstations * kTexts);
}

} // namespace
} // namespace bn::test
