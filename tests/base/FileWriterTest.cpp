// The one writer of files: whom a file is open to, what a replaced file
// keeps, and a name that is taken.
#include "base/FileWriter.h"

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

} // namespace
} // namespace bn
