// Row-list files: the bytes written, the lines read back with their bounds,
// the rows a load makes, and a file saved on one page loaded on the other.
#include "warehouse/FileRighe.h"

#include "core/ComboHelpers.h"
#include "core/ProgramState.h"
#include "tests/warehouse/RegistraArrivoFixture.h"
#include "warehouse/frmMagazzino.h"

#include <QFile>
#include <QLabel>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTreeWidget>

namespace bn::test {
namespace {

// Follows the rows through each form they take. riga() supplies page rows with amounts as shown on
// screen; testoFileRighe turns them into bytes, salvaFileRighe stores those, and leggiFileRighe
// gives lines back as RigaFile with optional numbers. righeDaFile then makes page rows again,
// drawing on the article and stock set up in the database. The last test goes through the
// frmMagazzino window.
RigaDocumento riga(const char* codice, const char* s1, const char* s2, const char* q, const char* importo) {
    return {QString::fromUtf8(codice), {}, {}, {}, q, importo, s1, s2};
}

// Numbers lose their display format: 1.234,50 becomes 1234.5, without thousands mark or trailing
// zeros. The è is written as the single byte e8, not as UTF-8. A comma separates the fields, so a
// code holding one is refused and named in the error.
TEST(FileRigheTest, LinesAreWrittenByteForByte) {
    QByteArray b;
    QString errore;
    ASSERT_TRUE(testoFileRighe({riga("A1", "", "", "1,5", "12,00"), riga("B2", "M", "R", "1,50", "1.234,50"),
                                riga("C3", "", "R", "-2", "10"), riga("Caffè", "", "", "0,5", "0,00")},
                               b, errore));
    EXPECT_EQ(b, QByteArray("A1,,,1.5,12\r\nB2,M,R,1.5,1234.5\r\nC3,,R,-2,10\r\nCaff\xe8,,,0.5,0\r\n"));
    EXPECT_FALSE(testoFileRighe({riga("A,1", "", "", "1", "1")}, b, errore));
    EXPECT_TRUE(errore.contains("A,1"));
}

TEST(FileRigheTest, ARefusedListLeavesTheOldFileAsItWas) {
    QTemporaryDir dir;
    const QString p = dir.filePath("righe.lst");
    QString errore;
    ASSERT_TRUE(salvaFileRighe(p, {riga("A1", "", "", "1", "2")}, errore));
    // The valid B1 comes first, so writing row by row would already have replaced A1 before the
    // bad row was met.
    EXPECT_FALSE(salvaFileRighe(p, {riga("B1", "", "", "1", "2"), riga("X,Y", "", "", "1", "2")}, errore));
    QFile f(p);
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    EXPECT_EQ(f.readAll(), QByteArray("A1,,,1,2\r\n"));
}

TEST(FileRigheTest, LinesReadWithMissingFieldsAndBounds) {
    QTemporaryDir dir;
    auto scrivi = [&](const QByteArray& b) {
        QFile f(dir.filePath("l.lst"));
        EXPECT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(b);
        return f.fileName();
    };
    std::vector<RigaFile> r;
    QString errore;
    // A field left out gives no value, but one that is present is read as far as it is a number:
    // 3x gives 3 and abc gives 0. A sixth field is ignored, and a line may end in a bare newline.
    ASSERT_TRUE(leggiFileRighe(scrivi("A1,,,1.5,12\r\nB2,M\r\nC3,S,R,2.125,3x,extra\nD\xe8,,,abc,\r\n"), r, errore));
    ASSERT_EQ(r.size(), 4u);
    EXPECT_EQ(r[0].quantita, 1.5);
    EXPECT_EQ(r[0].importo, 12.0);
    EXPECT_EQ(r[1].spec1, "M");
    EXPECT_FALSE(r[1].quantita.has_value());
    EXPECT_EQ(r[2].quantita, 2.125);
    EXPECT_EQ(r[2].importo, 3.0);
    EXPECT_EQ(r[3].codice, QString::fromUtf8("Dè"));
    EXPECT_EQ(r[3].quantita, 0.0);

    r.clear();
    EXPECT_FALSE(leggiFileRighe(scrivi("A1,,,1,1\r\n\r\nB1,,,1,1\r\n"), r, errore));
    EXPECT_EQ(r.size(), 1u) << "the lines before an empty one stay";
    r.clear();
    EXPECT_FALSE(leggiFileRighe(scrivi("A1,,,1,1\r\n" + QByteArray(kLunghezzaMassimaRiga + 10, 'x') + "\r\n"), r,
                                errore));
    EXPECT_EQ(r.size(), 1u);
}

class FileRigheDbTest : public RegistraDocumentiTest {
protected:
    void SetUp() override {
        RegistraDocumentiTest::SetUp();
        // A skip or fatal failure in the base SetUp does not stop this one, so it has to look
        // before using the database.
        if (IsSkipped() || HasFatalFailure()) return;
        art({.codice = "A", .descrizione = "Maglia", .costo = 2, .codIva = 1});
        exec("UPDATE ARTICOLI SET AR_PREZZO=9 WHERE AR_CODICE='A'");
        stock(kNegozio, "A", "M", "", 1, 0, 3.5);
    }
};

TEST_P(FileRigheDbTest, ALoadKeepsOrRecomputesTheAmounts) {
    const std::vector<RigaFile> f = {{"A", "M", "", 2.125, 7}, {"A", "", "", 1.5, std::nullopt}, {"Z", "", "", 1, 4}};
    struct Caso {
        bool arrivo, ricalcola, cliente;
        QStringList importi;
    };
    // Without recalculation the file's 7 and 4 stay, and a missing amount becomes the article cost
    // 2 on an arrival but stays blank on a document. Recalculated, A with variant M takes 3.5 from
    // its stock row on an arrival and the price 9 for a customer; the unknown Z gets 0.
    const Caso casi[] = {
        {true, false, false, {"7,00", "2,00", "4,00"}},
        {true, true, false, {"3,50", "2,00", "0,00"}},
        {false, false, false, {"7,00", "", "4,00"}},
        {false, true, true, {"9,00", "", "0,00"}},
    };
    for (const Caso& c : casi) {
        const std::vector<RigaDocumento> r = righeDaFile(conn(), f, c.arrivo, c.ricalcola, c.cliente, "#,##0.00");
        QStringList importi;
        for (const RigaDocumento& x : r) importi << x.importo;
        EXPECT_EQ(importi, c.importi) << c.arrivo << c.ricalcola << c.cliente;
        EXPECT_EQ(r[0].quantita, "2,125");
        EXPECT_EQ(r[1].quantita, "1,50");
        EXPECT_EQ(r[0].descrizione, "Maglia");
        EXPECT_EQ(r[0].desSpec1, "M");
        EXPECT_EQ(r[2].descrizione, "");
    }
}

TEST_P(FileRigheDbTest, SavedOnTheArrivalLoadedOnTheDocumentAndAnExistingFileKeptOnNo) {
    const QString m_connessione = gConnectionString;
    gConnectionString = tdb().connectionString();
    gFormatoValuta = "#,##0.00";
    QTemporaryDir dir;
    const QString p = dir.filePath("righe.lst");
    frmMagazzino::setSceltaFileHook([&](const QString&, const QString&) { return p; });
    {
        frmMagazzino f;
        new QTreeWidgetItem(f.LVArrivi, QStringList{"A", "Maglia", "", "", "2", "7,00", "M", ""});
        f.cmdSalvaRigheArrivo->click();
        msgs.expect("Il file esiste già. Sovrascrivere?", 7);
        // Added after the first save, so B would be in the file if the refused overwrite had gone
        // ahead.
        new QTreeWidgetItem(f.LVArrivi, QStringList{"B", "", "", "", "1", "1", "", ""});
        f.cmdSalvaRigheArrivo->click();
        QFile file(p);
        ASSERT_TRUE(file.open(QIODevice::ReadOnly));
        EXPECT_EQ(file.readAll(), QByteArray("A,M,,2,7\r\n"));

        f.stato().mIdTrasfMovimento = "5";
        // Answered with no, so the amount 7,00 from the file stays, and the total is 2 times 7, or
        // 14,00.
        msgs.expect("Scegliendo SI i prezzi/costi delle righe saranno ricalcolati", 7);
        f.cmdCaricaRighe->click();
        ASSERT_EQ(f.LVDocumenti->topLevelItemCount(), 1);
        EXPECT_EQ(f.LVDocumenti->topLevelItem(0)->text(4), "2,00");
        EXPECT_EQ(f.LVDocumenti->topLevelItem(0)->text(5), "7,00");
        EXPECT_EQ(f.lbTotDoc->text(), "14,00");
        EXPECT_TRUE(f.cmdRegistraMovimento->isEnabled());
        EXPECT_EQ(f.stato().mIdTrasfMovimento, "") << "rows from a file are not the transfer's";
    }
    // The hook refers to the local path p, so it must be removed before the test ends.
    frmMagazzino::setSceltaFileHook({});
    gConnectionString = m_connessione;
}

BN_ON_BOTH_ENGINES(FileRigheDbTest);

} // namespace
} // namespace bn::test
