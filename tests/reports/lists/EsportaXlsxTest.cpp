// The spreadsheet export: the chosen name, the sheet as an independent reader
// sees it, the overwrite question and a failing write.

#include "reports/lists/EsportaXlsx.h"

#include "base/RuntimeError.h"
#include "components/avvisora/clsMSGs.h"
#include "core/ProgramState.h"
#include "reports/lists/GrigliaReport.h"
#include "tests/reports/lists/LettoreXlsx.h"
#include "tests/support/ScriptedMessages.h"

#include <gtest/gtest.h>

#include <QDate>
#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <map>

namespace bn {
namespace {

// Rows kept in memory as maps from column key to value. A key that is absent raises RuntimeError,
// whereas a key holding a null QVariant is an ordinary empty value; the tests below use both.
class FonteFinta : public FonteRighe {
public:
    std::vector<std::map<QString, QVariant>> righeDati;
    int righe() const override { return static_cast<int>(righeDati.size()); }
    QVariant valore(int riga, const QString& chiave) const override {
        // Rows are numbered from 1. at() throws for a row out of range, and row 0 wraps to a huge
        // index and throws as well.
        const auto& r = righeDati.at(static_cast<size_t>(riga - 1));
        const auto it = r.find(chiave);
        if (it == r.end())
            throw RuntimeError(5, QStringLiteral("Colonna inesistente: ") + chiave);
        return it->second;
    }
};

QByteArray contenuto(const QString& p) {
    QFile f(p);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray("<missing>");
}

class EsportaXlsxTest : public ::testing::Test {
protected:
    void SetUp() override {
        if (!gMsg)
            gMsg = new clsMSGs();
        ASSERT_TRUE(dir.isValid());
    }
    // Clears the static hook, whose lambda refers to locals of a test that has ended.
    void TearDown() override { frmExportExcel::setSceltaFileHook({}); }
    QString in(const QString& nome) const { return dir.filePath(nome); }
    QTemporaryDir dir;
};

// ".xls" in any case is replaced by ".xlsx", an ending already reading ".xlsx" in any case is
// kept, and another extension stays in front of the new one. Just one trailing dot is absorbed:
// "prova." gives "prova.xlsx", but "prova..xls" keeps a dot and gives "prova..xlsx". The folder
// part is not normalised, so "/d/../e" stays as typed.
TEST(NomeFileXlsx, EndsInXlsxAndKeepsThePathAsChosen) {
    const struct {
        const char* scelto;
        const char* atteso;
    } casi[] = {
        {"/d/prova", "/d/prova.xlsx"},
        {"/d/prova.", "/d/prova.xlsx"},
        {"/d/PROVA.XLS", "/d/PROVA.xlsx"},
        {"/d/prova.xls", "/d/prova.xlsx"},
        {"/d/prova.xlsx", "/d/prova.xlsx"},
        {"/d/Prova.XLSX", "/d/Prova.XLSX"},
        {"/d/prova.csv", "/d/prova.csv.xlsx"},
        {"/d/prova..xls", "/d/prova..xlsx"},
        {"/d/../e/dati", "/d/../e/dati.xlsx"},
    };
    for (const auto& c : casi)
        EXPECT_EQ(NomeFileXlsx(QString::fromUtf8(c.scelto)), QString::fromUtf8(c.atteso)) << c.scelto;
}

TEST_F(EsportaXlsxTest, SheetRigheWithTypedCellsAsAnotherReaderSeesThem) {
    FonteFinta f;
    // The same columns arrive as text, as typed values and as nulls, so each column type meets
    // several kinds of input: a number as "1.234,50" and as 7.25, a date as QDate, as "18/01/2026"
    // and as QDateTime.
    f.righeDati = {
        {{"codice", "A1"}, {"valore", "1.234,50"}, {"giorno", QDate(2026, 3, 5)}, {"nascosta", "x"}, {"altro", "y"}},
        {{"codice", QVariant()}, {"valore", QVariant()}, {"giorno", QVariant()}, {"nascosta", "x"}, {"altro", "y"}},
        {{"codice", "è già"}, {"valore", "-3,5"}, {"giorno", "18/01/2026"}, {"nascosta", "x"}, {"altro", "y"}},
        {{"codice", 12}, {"valore", 7.25}, {"giorno", QDateTime(QDate(2026, 1, 2), QTime(10, 30))},
         {"nascosta", "x"}, {"altro", "y"}},
    };
    // Each entry is a key and a type letter, accepted here in lower case too. The entry with an
    // empty key takes no place in the sheet, so "valore" moves up to column B. The key "nascosta"
    // is not listed and does not appear. Type "Z" writes the header D1 but no cell beneath it.
    const ColonneExport colonne = {
        {"codice", "A"}, {"", ""}, {"valore", "n"}, {"giorno", "d"}, {"altro", "Z"},
    };
    const QString p = in("dati.xlsx");
    ScriviXlsx(p, f, colonne);
    const auto x = test::leggiXlsx(p);
    // Stops here if the workbook can't be read, since the cell checks would then mean nothing.
    ASSERT_TRUE(x.errore.isEmpty()) << x.errore.toStdString();
    EXPECT_EQ(x.fogli, QStringList{"RIGHE"});

    // Sheet dates are day counts from 30 December 1899: 5 March 2026 is 46086 and 18 January 2026
    // is 46040.
    const auto serial = [](QDate d) { return QString::number(QDate(1899, 12, 30).daysTo(d)); };
    const struct {
        const char* ref;
        const char* testo; // nullptr: no cell
        bool numero;
        bool data;
    } attese[] = {
        {"A1", "codice", false, false}, {"B1", "valore", false, false}, {"C1", "giorno", false, false},
        {"D1", "altro", false, false},  {"E1", nullptr, false, false},
        {"A2", "A1", false, false},     {"B2", "1234.5", true, false},  {"D2", nullptr, false, false},
        {"A3", nullptr, false, false},  {"B3", "0", true, false},       {"C3", nullptr, false, false},
        {"A4", "è già", false, false},  {"B4", "-3.5", true, false},
        {"A5", "12", false, false},     {"B5", "7.25", true, false},
    };
    for (const auto& a : attese) {
        const QString ref = QString::fromLatin1(a.ref);
        // The cell must be absent, not merely empty. A null leaves no cell in a text or date
        // column (A3, C3), but gives 0 in a numeric one (B3).
        if (!a.testo) {
            EXPECT_FALSE(x.celle.contains(ref)) << a.ref;
            continue;
        }
        ASSERT_TRUE(x.celle.contains(ref)) << a.ref;
        EXPECT_EQ(x.celle[ref].testo, QString::fromUtf8(a.testo)) << a.ref;
        // The stored type matters as well as the text: the integer 12 in a text column must be the
        // text "12", while "1.234,50" in a numeric column must be the number 1234.5.
        EXPECT_EQ(x.celle[ref].tipo == QLatin1String("n"), a.numero) << a.ref;
    }
    // A date cell needs both the right day count and a date format; without the format a
    // spreadsheet would show 46086.
    for (const auto& [ref, giorno] : std::vector<std::pair<QString, QDate>>{
             {"C2", QDate(2026, 3, 5)}, {"C4", QDate(2026, 1, 18)}}) {
        EXPECT_EQ(x.celle[ref].testo, serial(giorno)) << ref.toStdString();
        EXPECT_TRUE(x.celle[ref].data) << ref.toStdString();
    }
    // 10:30 is 0.4375 of a day.
    EXPECT_DOUBLE_EQ(x.celle["C5"].testo.toDouble(), serial(QDate(2026, 1, 2)).toDouble() + 0.4375);
    EXPECT_TRUE(x.celle["C5"].data);
}

TEST_F(EsportaXlsxTest, AnEmptyGridGivesTheHeaderAlone) {
    FonteFinta f;
    const QString p = in("vuoto.xlsx");
    ScriviXlsx(p, f, {{"codice", "A"}, {"valore", "N"}});
    const auto x = test::leggiXlsx(p);
    EXPECT_EQ(x.celle.keys(), (QList<QString>{"A1", "B1"}));
}

// Both failures come after a good cell: "domani" is no date, and "manca" is a key the source
// rejects. Each case runs twice, first with no file under that name, then with an old one that
// must survive.
TEST_F(EsportaXlsxTest, AFailureLeavesTheOldFileAndNoNewOne) {
    const struct {
        const char* nome;
        ColonneExport colonne;
    } casi[] = {
        {"non una data", {{"codice", "A"}, {"giorno", "D"}}},
        {"colonna inesistente", {{"codice", "A"}, {"manca", "N"}}},
    };
    for (const auto& c : casi) {
        FonteFinta f;
        f.righeDati = {{{"codice", "A1"}, {"giorno", "domani"}}};
        const QString p = in("vecchio.xlsx");
        // The cases share one folder, and the previous one leaves its old file there; without this
        // the check for no file would fail.
        QFile::remove(p);
        EXPECT_THROW(ScriviXlsx(p, f, c.colonne), RuntimeError) << c.nome;
        EXPECT_FALSE(QFile::exists(p)) << c.nome;
        QFile v(p);
        ASSERT_TRUE(v.open(QIODevice::WriteOnly));
        v.write("vecchio");
        v.close();
        EXPECT_THROW(ScriviXlsx(p, f, c.colonne), RuntimeError) << c.nome;
        EXPECT_EQ(contenuto(p), QByteArray("vecchio")) << c.nome;
        // Hidden files are listed too, so a temporary file left behind by the failed write would
        // show up beside the old one.
        EXPECT_EQ(QDir(dir.path()).entryList(QDir::Files | QDir::Hidden), QStringList{"vecchio.xlsx"}) << c.nome;
    }
}

TEST_F(EsportaXlsxTest, ExportAsksBeforeReplacingAndNamesItsFailure) {
    GrigliaReport g;
    g.AddCol("codice", "codice");
    g.AddCol("valore", "valore", Qt::AlignRight);
    // The last argument makes the column hidden.
    g.AddCol("nota", "nota", Qt::AlignLeft, false);
    const int r = g.AddRow();
    g.SetCellValue(r, "codice", "A1");
    g.SetCellValue(r, "valore", "1.234,50");
    g.SetCellValue(r, "nota", "non esportata");
    // One entry comes back per grid column, hidden ones included: these get an empty key, which
    // keeps them out of the sheet. The type follows the alignment, so right-aligned "valore"
    // becomes "N" and the others are text.
    const ColonneExport colonne = ColonneExportDaGriglia(g);
    // The checks below index up to 2, so a wrong size has to stop the test.
    ASSERT_EQ(colonne.size(), 3u);
    EXPECT_EQ(colonne[0].tipo, "A");
    EXPECT_EQ(colonne[1].tipo, "N");
    EXPECT_TRUE(colonne[2].chiave.isEmpty());

    QString scelto;
    // Stands in for the save dialog. It returns "scelto", captured by reference and changed
    // between the steps; while that is empty the dialog counts as cancelled. The proposal checked
    // here is the name each call passes in.
    frmExportExcel::setSceltaFileHook([&](const QString& titolo, const QString& proposto) {
        EXPECT_EQ(titolo, "Salvataggio file Excel");
        EXPECT_EQ(proposto, in("Dati.xlsx"));
        return scelto;
    });

    // Cancelled dialog: nothing written, nothing asked.
    {
        test::ScriptedMessages msg;
        QString nome = in("Dati.xlsx");
        EXPECT_FALSE(frmExportExcel::Export(nome, g, true, colonne));
        EXPECT_FALSE(QFile::exists(in("Dati.xlsx")));
    }
    // A typed ".xls" becomes ".xlsx"; the name comes back to the caller.
    scelto = in("Dati.xls");
    {
        test::ScriptedMessages msg;
        QString nome = in("Dati.xlsx");
        EXPECT_TRUE(frmExportExcel::Export(nome, g, false, colonne));
        EXPECT_EQ(nome, in("Dati.xlsx"));
        const auto x = test::leggiXlsx(nome);
        // The grid holds the text "1.234,50"; column type "N" turns it into a number.
        EXPECT_EQ(x.celle["B2"].testo, "1234.5");
        // The hidden column leaves no header either.
        EXPECT_FALSE(x.celle.contains("C1"));
    }
    // No to the replacement keeps the old file byte for byte.
    const QByteArray prima = contenuto(in("Dati.xlsx"));
    // Changes the data, so that an unwanted rewrite would alter the bytes compared below.
    g.SetCellValue(r, "valore", "9");
    {
        test::ScriptedMessages msg;
        // The chosen name is still "Dati.xls", which does not exist; the question comes because
        // the existence check uses the completed name "Dati.xlsx".
        msg.expect("Il file è già esistente. Sostituire il file?", 7);
        QString nome = in("Dati.xlsx");
        EXPECT_FALSE(frmExportExcel::Export(nome, g, true, colonne));
    }
    EXPECT_EQ(contenuto(in("Dati.xlsx")), prima);
    // A folder that does not exist: the failure is said, and no file is left.
    scelto = in("manca/Dati.xlsx");
    {
        test::ScriptedMessages msg;
        msg.expect("in Export di frmExportExcel", 1);
        QString nome = in("Dati.xlsx");
        // The write failure ends in a message and a false return, not in an exception reaching the
        // caller. No replacement question comes first, as the target does not exist.
        EXPECT_FALSE(frmExportExcel::Export(nome, g, true, colonne));
    }
    EXPECT_FALSE(QFile::exists(in("manca/Dati.xlsx")));
}

} // namespace
} // namespace bn
