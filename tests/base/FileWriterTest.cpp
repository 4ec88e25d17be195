// The one writer of files: whom a file is open to, what a replaced file
// keeps, and a name that is taken.
#include "base/FileWriter.h"

#include "tests/support/SenzaPrivilegi.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <gtest/gtest.h>
#include <sys/stat.h>

namespace bn {
namespace {

mode_t modo(const QString& path) {
    struct stat st {};
    return ::stat(QFile::encodeName(path).constData(), &st) == 0 ? st.st_mode & 07777 : 0;
}

QByteArray leggi(const QString& path) {
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray("<nessuno>");
}

// The umask of the usual desktop while it lives, so that modes compare the
// same on any machine.
struct Umask {
    Umask() : prima(::umask(022)) {}
    ~Umask() { ::umask(prima); }
    mode_t prima;
};

TEST(FileWriter, ANewFileIsAsOpenAsAskedAnOldOneKeepsItsMode) {
    Umask u;
    QTemporaryDir dir;
    const QString cartella = dir.filePath("dati");
    struct Caso {
        const char* nome;
        mode_t cartella;
        FileAccess accesso;
        mode_t esistente; // 0: a new file
        mode_t atteso;
    } casi[] = {
        {"as open as a private folder", 0700, FileAccess::AsFolder, 0, 0600},
        {"as open as a group's folder", 02750, FileAccess::AsFolder, 0, 0640},
        {"private in an open folder", 0755, FileAccess::Private, 0, 0600},
        {"as the umask leaves it", 0755, FileAccess::Default, 0, 0644},
        {"an old file opened to a group", 0700, FileAccess::Private, 0660, 0660},
        {"an old file kept to its user", 0755, FileAccess::Default, 0600, 0600},
        {"a secret closed again", 0755, FileAccess::OwnerOnly, 0644, 0600},
    };
    for (const Caso& c : casi) {
        SCOPED_TRACE(c.nome);
        QDir(cartella).removeRecursively();
        ASSERT_TRUE(QDir().mkpath(cartella));
        ASSERT_EQ(::chmod(QFile::encodeName(cartella).constData(), c.cartella), 0);
        const QString file = cartella + "/nota.txt";
        if (c.esistente != 0) {
            ASSERT_TRUE(writeWholeFile(file, "vecchio"));
            ASSERT_EQ(::chmod(QFile::encodeName(file).constData(), c.esistente), 0);
        }
        QString errore;
        ASSERT_TRUE(writeWholeFile(file, "nuovo", c.accesso, &errore)) << errore.toStdString();
        EXPECT_EQ(leggi(file), "nuovo");
        EXPECT_EQ(modo(file), c.atteso);
        EXPECT_EQ(QDir(cartella).entryList(QDir::Files | QDir::Hidden), QStringList{"nota.txt"});
    }
}

TEST(FileWriter, ATakenNameKeepsItsFileAndTheContentsWaitForAnother) {
    QTemporaryDir dir;
    const QString primo = dir.filePath("IT01234567890_00001.xml");
    ASSERT_TRUE(writeWholeFile(primo, "di prima"));
    FileWriter w(primo, FileAccess::Private);
    ASSERT_TRUE(w.open());
    ASSERT_TRUE(w.write(QByteArray("fattura")));
    EXPECT_FALSE(w.commitNew());
    EXPECT_TRUE(w.exists());
    EXPECT_EQ(leggi(primo), "di prima");
    w.setPath(dir.filePath("IT01234567890_00002.xml"));
    ASSERT_TRUE(w.commitNew()) << w.errorString().toStdString();
    EXPECT_EQ(leggi(dir.filePath("IT01234567890_00002.xml")), "fattura");
    EXPECT_EQ(QDir(dir.path()).entryList(QDir::Files | QDir::Hidden).size(), 2);
}

TEST(FileWriter, AFolderThatCannotBeWrittenIsSaidInWords) {
    QTemporaryDir dir;
    const QString file = dir.filePath("manca/nota.txt");
    QString errore;
    EXPECT_FALSE(writeWholeFile(file, "testo", FileAccess::Default, &errore));
    EXPECT_EQ(errore, "Impossibile scrivere il file " + file + ": cartella inesistente");
    EXPECT_FALSE(appendWhole(file, "testo", FileAccess::Default, &errore));
    EXPECT_EQ(errore, "Impossibile scrivere il file " + file + ": cartella inesistente");
}

// A file in a folder the user may not add files to (TILLBOX2.INI in a
// read-only program folder): the writer asked to falls back to writing the
// file itself, checked, and leaves nothing beside it. A file that cannot be
// written either keeps its contents, and the reason is said; so does the
// writer not asked to fall back.
TEST(FileWriter, AFolderThatRefusesNewFilesIsWrittenInPlaceWhenAsked) {
    Umask u;
    QTemporaryDir dir;
    const QString cartella = dir.filePath("programma");
    const QString file = cartella + "/TILLBOX2.INI";
    struct Caso {
        const char* nome;
        bool ripiego;
        mode_t modoFile;
        bool scritto;
    } casi[] = {
        {"asked, the file writable", true, 0640, true},
        {"asked, the file read-only", true, 0440, false},
        {"not asked", false, 0640, false},
    };
    for (const Caso& c : casi) {
        SCOPED_TRACE(c.nome);
        ASSERT_TRUE(QDir().mkpath(cartella));
        ASSERT_EQ(::chmod(QFile::encodeName(cartella).constData(), 0700), 0);
        ASSERT_TRUE(writeWholeFile(file, "[CONFIG]\r\nTIMEOUT=5\r\nCHIAVE=un valore lungo\r\n"));
        ASSERT_EQ(::chmod(QFile::encodeName(file).constData(), c.modoFile), 0);
        ASSERT_EQ(::chmod(QFile::encodeName(cartella).constData(), 0500), 0);
        QString errore;
        bool scritto = false;
        {
            test::SenzaPrivilegi senza;
            scritto =
                writeWholeFile(file, "[CONFIG]\r\nTIMEOUT=9\r\n", FileAccess::Private, &errore, c.ripiego);
        }
        EXPECT_EQ(scritto, c.scritto) << errore.toStdString();
        EXPECT_EQ(leggi(file), c.scritto ? "[CONFIG]\r\nTIMEOUT=9\r\n"
                                         : "[CONFIG]\r\nTIMEOUT=5\r\nCHIAVE=un valore lungo\r\n");
        EXPECT_EQ(modo(file), c.modoFile);
        if (!c.scritto) {
            EXPECT_EQ(errore, "Impossibile scrivere il file " + file + ": permesso negato");
        }
        EXPECT_EQ(QDir(cartella).entryList(QDir::Files | QDir::Hidden), QStringList{"TILLBOX2.INI"});
        ASSERT_EQ(::chmod(QFile::encodeName(cartella).constData(), 0700), 0);
        QFile::remove(file);
    }
}

// A write in place that does not end (given up, or failed on the way) puts
// the old contents back.
TEST(FileWriter, AWriteInPlaceThatDoesNotEndPutsTheOldContentsBack) {
    QTemporaryDir dir;
    const QString cartella = dir.filePath("programma");
    const QString file = cartella + "/TILLBOX2.INI";
    ASSERT_TRUE(QDir().mkpath(cartella));
    ASSERT_TRUE(writeWholeFile(file, "vecchio contenuto"));
    ASSERT_EQ(::chmod(QFile::encodeName(cartella).constData(), 0500), 0);
    {
        test::SenzaPrivilegi senza;
        FileWriter w(file, FileAccess::Private);
        w.setDirectWriteFallback(true);
        ASSERT_TRUE(w.open()) << w.errorString().toStdString();
        EXPECT_TRUE(w.writingInPlace());
        ASSERT_TRUE(w.write(QByteArray("nuovo")));
        // Given up before the commit: nothing of it stays.
    }
    EXPECT_EQ(leggi(file), "vecchio contenuto");
    ::chmod(QFile::encodeName(cartella).constData(), 0700);
}

} // namespace
} // namespace bn
