#include "import/arrivals/SorgenteArrivi.h"

#include "base/RuntimeError.h"
#include "core/CommonHelpers.h"
#include "tests/support/ServicesFixture.h"

#include <QFile>
#include <QTemporaryDir>
#include <gtest/gtest.h>
#include <xlsxwriter.h>

namespace bn::test {
namespace {

// A workbook of the given sheets, each with a heading row and two records.
QString cartella(const QTemporaryDir& dir, const QString& nome, const std::vector<const char*>& fogli) {
    const QString p = dir.filePath(nome);
    lxw_workbook* wb = workbook_new(p.toUtf8().constData());
    for (const char* f : fogli) {
        lxw_worksheet* s = workbook_add_worksheet(wb, f);
        worksheet_write_string(s, 0, 0, "codice", nullptr);
        worksheet_write_string(s, 0, 1, "descrizione", nullptr);
        worksheet_write_string(s, 1, 0, "A1", nullptr);
        worksheet_write_string(s, 1, 1, f, nullptr);
        worksheet_write_number(s, 2, 0, 7, nullptr);
        worksheet_write_string(s, 2, 1, "sette", nullptr);
    }
    workbook_close(wb);
    return p;
}

QStringList records(SorgenteArrivi& s) {
    QStringList out;
    const LeggiRecord leggi = s.lettore();
    QVariantList r;
    while (leggi(r)) {
        QStringList celle;
        for (const QVariant& v : r)
            celle << (v.isNull() ? QStringLiteral("<null>") : NzStr(v, QString()));
        out << celle.join(QLatin1Char('|'));
    }
    return out;
}

TEST(SorgenteArrivi, WorkbooksBySheetRules) {
    QTemporaryDir dir;
    if (!gMsg) gMsg = new clsMSGs(); // lives with the process, as the program's does
    ScriptedMessages msgs;
    const QString due = cartella(dir, "consegna.XLSX", {"Foglio1", "Nuovo foglio"});
    const QString primo = cartella(dir, "primo.xlsx", {"Zeta", "Nuovo foglio"});
    // A first row with a number and an empty cell, as a sheet without heading has.
    const QString senza = dir.filePath("senza.xlsx");
    {
        lxw_workbook* wb = workbook_new(senza.toUtf8().constData());
        lxw_worksheet* s = workbook_add_worksheet(wb, "Foglio1");
        worksheet_write_number(s, 0, 0, 7, nullptr);
        worksheet_write_string(s, 0, 2, "tre", nullptr);
        worksheet_write_string(s, 1, 0, "B2", nullptr);
        workbook_close(wb);
    }
    struct Caso {
        const char* nome;
        QString percorso;
        const char* tipo;
        const char* tabella;
        int intestazione;
        const char* tabellaDopo;
        QStringList attesi;
    };
    const Caso casi[] = {
        // An "XLS" preset reads a 2007 workbook by the file's name.
        {"Foglio1 then Foglio1$", due, "XLS", "Foglio1", 1, "Foglio1", {"A1|Foglio1", "7|sette"}},
        {"the catalogue name", due, "XLSX", "Foglio1$", 2, "Foglio1$", {"A1|Foglio1", "7|sette"}},
        {"without heading the first row is a record",
         due,
         "XLS",
         "Foglio1$",
         0,
         "Foglio1$",
         {"codice|descrizione", "A1|Foglio1", "7|sette"}},
        {"an empty first cell stays empty", senza, "XLSX", "Foglio1", -1, "Foglio1", {"7|<null>|tre", "B2|<null>|<null>"}},
        {"* is the first sheet of the catalogue",
         primo,
         "XLS",
         "*",
         1,
         "Nuovo foglio$",
         {"A1|Nuovo foglio", "7|sette"}},
    };
    for (const Caso& c : casi) {
        PresetArrivi p;
        p.fileType = c.tipo;
        p.fileTable = c.tabella;
        p.fileHasHeading = c.intestazione;
        SorgenteArrivi s;
        ASSERT_TRUE(s.apri(c.percorso, p)) << c.nome;
        EXPECT_EQ(p.fileTable, c.tabellaDopo) << c.nome;
        EXPECT_EQ(records(s), c.attesi) << c.nome;
    }
    PresetArrivi p;
    p.fileTable = "Manca";
    SorgenteArrivi s;
    msgs.expect("Impossibile aprire la tabella (o il foglio) Manca", 1);
    EXPECT_FALSE(s.apri(due, p));
}

TEST(SorgenteArrivi, TextFilesAndOtherKinds) {
    QTemporaryDir dir;
    if (!gMsg) gMsg = new clsMSGs(); // lives with the process, as the program's does
    ScriptedMessages msgs;
    const QString p = dir.filePath("arrivo.csv");
    QFile f(p);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write("codice,descrizione,quantita\r\nA1,Caff\xe8,3\r\nB2\r\n");
    f.close();
    PresetArrivi preset;
    preset.fileType = "CSV";
    preset.fileSeparator = ",";
    preset.fileHasHeading = 1;
    SorgenteArrivi s;
    ASSERT_TRUE(s.apri(p, preset));
    // A short line reads as empty cells.
    EXPECT_EQ(records(s), (QStringList{QStringLiteral("A1|Caffè|3"), "B2|<null>|<null>"}));
    preset.fileType = "DBF";
    EXPECT_THROW(s.apri(p, preset), RuntimeError);
    preset.fileType = "XLS";
    msgs.expect("", 1); // the reader's own message
    EXPECT_FALSE(s.apri(dir.filePath("manca.xls"), preset));
}

// The figures of an arrivals file whose one mark stands before three digits
// ("1.250") read as the file writes its others: the grid shows them so, and
// where nothing in the file says, the grid shows the text as it stands and
// the cell is no number for the run.
TEST(SorgenteArrivi, AFigureThatReadsTwoWaysFollowsTheFile) {
    QTemporaryDir dir;
    gFormatoValuta = QStringLiteral("#,##0.00");
    PresetArrivi preset;
    preset.fileType = "CSV";
    preset.fileSeparator = ";";
    preset.fileHasHeading = 1;
    for (const char* v : {"AR_CODICE|0", "AR_DESCRIZIONE|1", "AR_COSTO|2", "AR_PREZZO|3", "QUANTITA|4",
                          "AR_BARCODE|5", "BC_BARCODE|5", "SP1_DESCRIZIONE|5", "SP2_DESCRIZIONE|5", "AR_CODIVA|5",
                          "AR_REPARTO|5", "AR_CATMER1|5", "AR_CATMER2|5"}) {
        const QStringList parti = QString::fromLatin1(v).split('|');
        preset.fields.Add(parti[0], "V", parti[1], {}, {});
    }
    const struct {
        const char* nome;
        const char* righe;
        QStringList griglia; // cost|price|quantity of each row
    } casi[] = {
        {"decimal commas", "A;Pasta;1.250;2,50;1.500;\r\nB;Riso;0,80;1.000,00;2;\r\n",
         {"1.250,00|2,50|1500", "0,80|1.000,00|2"}},
        {"decimal points", "A;Pasta;1.250;2.50;1,500;\r\nB;Riso;0.80;1,000.00;2;\r\n",
         {"1,25|2,50|1500", "0,80|1.000,00|2"}},
        {"nothing says", "A;Pasta;1.250;3;1;\r\n", {"1.250|3,00|1"}},
    };
    for (const auto& c : casi) {
        SCOPED_TRACE(c.nome);
        const QString p = dir.filePath(QStringLiteral("arrivo.csv"));
        QFile f(p);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
        f.write(QByteArray("codice;descrizione;costo;prezzo;quantita;altro\r\n") + c.righe);
        f.close();
        SorgenteArrivi s;
        ASSERT_TRUE(s.apri(p, preset));
        QStringList griglia;
        leggiRigheArrivo(
            s.lettore(), preset,
            [&](const RigaArrivo& r) { griglia << r.COSTO + '|' + r.PREZZO + '|' + NzStr(r.QUANTITA, QString()); },
            &s.segni());
        EXPECT_EQ(griglia, c.griglia);
    }
}

} // namespace
} // namespace bn::test
