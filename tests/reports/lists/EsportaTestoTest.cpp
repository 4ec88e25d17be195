// The tab-separated export of a list: the bytes, the name completion and the
// dialog's questions.

#include "reports/lists/EsportaTesto.h"

#include "components/avvisora/clsMSGs.h"
#include "core/FileLookup.h"
#include "core/ProgramState.h"
#include "tests/support/ScriptedMessages.h"
#include "widgets/stMultiButton.h"

#include <gtest/gtest.h>

#include <QFile>
#include <QHeaderView>
#include <QLineEdit>
#include <QTemporaryDir>
#include <QTreeWidget>

namespace bn {
namespace {

// Gives "<missing>" when the file can't be opened, so a comparison tells an absent file from an
// empty one, which gives no bytes.
QByteArray contenuto(const QString& p) {
    QFile f(p);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray("<missing>");
}

// Each line ends in CR LF, the last one too, and an empty last cell still leaves its TAB. Text
// goes out as one Windows-1252 byte per character: à is E0, € is 80. Every TAB, CR or LF inside a
// cell becomes its own blank, so "r1\r\nr2\n" comes out with two blanks in the middle and one at
// the end.
TEST(TestoTsv, BytesAsTheAccountantsProgramReadsThem) {
    const struct {
        const char* nome;
        QStringList intestazioni;
        std::vector<QStringList> righe;
        QByteArray attesi;
    } casi[] = {
        {"rows", {"mese", "importo"}, {{"2026/01", "1.234,50"}, {"2026/02", ""}},
         "mese\timporto\r\n2026/01\t1.234,50\r\n2026/02\t\r\n"},
        {"header alone", {"mese", "importo"}, {}, "mese\timporto\r\n"},
        {"Windows-1252", {"città"}, {{"perché €"}}, "citt\xE0\r\nperch\xE9 \x80\r\n"},
        {"nothing quoted", {"a"}, {{"\"x\";y,z"}}, "a\r\n\"x\";y,z\r\n"},
        {"TAB and line breaks become blanks", {"a", "b"}, {{"x\ty", "r1\r\nr2\n"}}, "a\tb\r\nx y\tr1  r2 \r\n"},
    };
    for (const auto& c : casi)
        EXPECT_EQ(TestoTsv(c.intestazioni, c.righe), c.attesi) << c.nome;
}

// A bare name is placed in the folder given, while a name with a slash keeps its path, even a
// relative one. ".txt" counts in any case; another extension stays and ".txt" follows it. Blank
// names come back unchanged, with no folder or extension added.
TEST(CompletaNomeTesto, FolderAndExtension) {
    const struct {
        const char* nome;
        const char* atteso;
    } casi[] = {
        {"vendite", "/prog/vendite.txt"},
        {"/d/vendite.csv", "/d/vendite.csv.txt"},
        {"/d/vendite.TXT", "/d/vendite.TXT"},
        {"/d/vendite.Txt", "/d/vendite.Txt"},
        {"sub/v", "sub/v.txt"},
        {"   ", "   "},
        {"", ""},
    };
    for (const auto& c : casi)
        EXPECT_EQ(CompletaNomeTesto(QString::fromUtf8(c.nome), "/prog"), QString::fromUtf8(c.atteso)) << c.nome;
}

class frmExportDatiTest : public ::testing::Test {
protected:
    void SetUp() override {
        // The message object is global and outlives one test, so it is created just once.
        if (!gMsg)
            gMsg = new clsMSGs();
        // A fatal failure in SetUp makes gtest skip the test body.
        ASSERT_TRUE(dir.isValid());
        // Bare file names resolve against the program folder; pointing it at the temporary one
        // lets "vendite" end up there.
        impostaCartellaProgramma(dir.path());
        lista.setColumnCount(3);
        lista.setHeaderLabels({"mese", "importo", "nascosta"});
        // A column with its width set to 0 is still exported: the expected bytes below include
        // "nascosta".
        lista.header()->resizeSection(2, 0);
        auto* r = new QTreeWidgetItem(&lista);
        r->setText(0, "2026/01");
        r->setText(1, "1.234,50");
        r->setText(2, "à");
        // The dialog gets a bare pointer to the list, not a copy.
        d.ListaExport = &lista;
    }
    // The hook is static and one test's lambda captures its own locals by reference, so it has to
    // be dropped before the next test.
    void TearDown() override { frmExportDati::setSceltaFileHook({}); }
    QTemporaryDir dir;
    QTreeWidget lista;
    // Declared after the list it points to, so it is destroyed first.
    frmExportDati d;
};

TEST_F(frmExportDatiTest, WritesTheListUnderTheCompletedName) {
    d.txFileName->setText("vendite");
    test::ScriptedMessages msg;
    msg.expect("Esportazione completata", 1);
    d.cmdEsporta_Click();
    // The completed path is written back into the field.
    EXPECT_EQ(d.txFileName->text(), dir.filePath("vendite.txt"));
    EXPECT_EQ(contenuto(dir.filePath("vendite.txt")), QByteArray("mese\timporto\tnascosta\r\n2026/01\t1.234,50\t\xE0\r\n"));
    EXPECT_EQ(d.result(), QDialog::Accepted);
}

TEST_F(frmExportDatiTest, BlankNameAndRefusedReplacementWriteNothing) {
    {
        d.txFileName->setText("  ");
        test::ScriptedMessages msg;
        msg.expect("Occorre indicare un nome file", 1);
        d.cmdEsporta_Click();
    }
    const QString p = dir.filePath("vecchio.txt");
    QFile f(p);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write("vecchio");
    // Closing flushes the old text to disk before the dialog looks at the file.
    f.close();
    // The name is already a full path ending in ".txt", so completion leaves it alone and it meets
    // the existing file.
    d.txFileName->setText(p);
    {
        test::ScriptedMessages msg;
        // Answer 7 leaves the old file as it is; answer 6, further down, replaces it.
        msg.expect("Il file risulta già esistente. Sovrascriverlo?", 7);
        d.cmdEsporta_Click();
    }
    EXPECT_EQ(contenuto(p), QByteArray("vecchio"));
    {
        test::ScriptedMessages msg;
        msg.expect("Il file risulta già esistente. Sovrascriverlo?", 6);
        msg.expect("Esportazione completata", 1);
        d.cmdEsporta_Click();
    }
    // Starting with the header shows the old text was replaced, not appended to.
    EXPECT_TRUE(contenuto(p).startsWith("mese\t"));
}

TEST_F(frmExportDatiTest, AWriteFailureIsSaidAndTheDialogStays) {
    // The folder "manca" is never created, so the file can't be opened for writing.
    d.txFileName->setText(dir.filePath("manca/v.txt"));
    test::ScriptedMessages msg;
    msg.expect(" - in esportazione dati", 1);
    d.cmdEsporta_Click();
    EXPECT_FALSE(QFile::exists(dir.filePath("manca/v.txt")));
    EXPECT_NE(d.result(), QDialog::Accepted);
}

TEST_F(frmExportDatiTest, BrowseProposesStatisticaAndKeepsTheNameOnCancel) {
    d.txFileName->setText("prima");
    QString risposta;
    // The hook stands in for the file dialog and returns the chosen path; an empty string acts as
    // Cancel. It reads "risposta" by reference, so the test changes the answer between the two
    // clicks.
    frmExportDati::setSceltaFileHook([&](const QString& titolo, const QString& proposto) {
        EXPECT_EQ(titolo, "Selezione percorso e nome del file");
        // The proposal is a fixed name in the program folder, whatever the field holds.
        EXPECT_EQ(proposto, dir.filePath("statistica.txt"));
        return risposta;
    });
    d.cmdBrowse_Click();
    EXPECT_EQ(d.txFileName->text(), "prima");
    risposta = "/x/scelto.txt";
    d.cmdBrowse_Click();
    EXPECT_EQ(d.txFileName->text(), "/x/scelto.txt");
}

} // namespace
} // namespace bn
