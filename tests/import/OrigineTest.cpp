/*
 * Checks the layer that turns a supplier's file into rows of typed cells, from the bottom up: the
 * conversion of single cells, the cutting of text into lines and fields, then whole sources. A
 * source is opened with apriOrigine, asked for a table by name, and read row by row until
 * prossima() returns false; errore() then tells the end of the data from a failure. The files are
 * made on the spot in a temporary folder, except the Access database, which is a copied sample.
 * The reading limits are shared by the whole process, so a test that lowers them must put the
 * defaults back.
 */
#include "import/sources/LetturaCelle.h"
#include "import/sources/LettoriOrigine.h"
#include "import/sources/Origine.h"
#include "import/sources/RigheTesto.h"

#include "base/Cp1252.h"
#include "tests/support/TestProcesses.h"

#include <QDateTime>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>

#include <gtest/gtest.h>
#include <xlsxwriter.h>
#include <zip.h>

using namespace bn;
using namespace bn::importa;

namespace {

// WriteOnly empties an existing file, so a loop may reuse one name. The path is good only while
// dir lives, since QTemporaryDir deletes its folder when destroyed.
QString scrivi(const QTemporaryDir& dir, const QString& nome, const QByteArray& dati) {
    const QString p = dir.filePath(nome);
    QFile f(p);
    f.open(QIODevice::WriteOnly);
    f.write(dati);
    return p;
}

// errore holds the message of either a failed opening or a broken reading; in the second case
// colonne and the rows read before the break are kept too.
struct Letta {
    QStringList colonne;
    std::vector<QVariantList> righe;
    QString errore;
};

// Reads a table to its end without asserting anything, so that failures can be tested as well.
Letta leggiTutto(Origine& o, const QString& tabella) {
    Letta l;
    auto t = o.apri(tabella);
    if (!t) {
        // With no table to ask, the message comes from the source; once a table is open, it comes
        // from the table.
        l.errore = o.errore();
        return l;
    }
    l.colonne = t->colonne();
    QVariantList r;
    while (t->prossima(r))
        l.righe.push_back(r);
    // prossima() returns false both at the end and on a failure, so the message has to be fetched
    // after the loop.
    l.errore = t->errore();
    return l;
}

QVariant data(int a, int m, int g, int h = 0, int mi = 0, int s = 0) {
    return QVariant(QDateTime(QDate(a, m, g), QTime(h, mi, s)));
}

// A small price list in two sheets, the second named with a blank; one cell
// left empty, one date by its number format, one by a custom format, text
// with accented letters and the euro sign. constant_memory writes the
// strings inline instead of through the shared table.
QString scriviXlsx(const QTemporaryDir& dir, const QString& nome, bool inline_) {
    const QString p = dir.filePath(nome);
    lxw_workbook_options opz{};
    // With constant_memory on, libxlsxwriter keeps just the current row, so the cells below must
    // be written row by row, from the top down.
    opz.constant_memory = inline_ ? LXW_TRUE : LXW_FALSE;
    opz.tmpdir = nullptr;
    lxw_workbook* wb = workbook_new_opt(p.toUtf8().constData(), &opz);
    lxw_worksheet* f1 = workbook_add_worksheet(wb, "Foglio1");
    lxw_worksheet* f2 = workbook_add_worksheet(wb, "Nuovo foglio");
    lxw_format* giorno = workbook_add_format(wb);
    // Format 14 is a built-in date format: the cell refers to it by number alone, with no format
    // text in the file to recognise a date by.
    format_set_num_format_index(giorno, 14);
    lxw_format* ora = workbook_add_format(wb);
    format_set_num_format(ora, "dd/mm/yyyy hh:mm");
    lxw_format* soldi = workbook_add_format(wb);
    // A format with letters and brackets that is not a date: 12.5 has to come back as a number all
    // the same.
    format_set_num_format(soldi, "#,##0.00 [$\xe2\x82\xac-410]");
    const char* titoli[] = {"CODICE", "DESCRIZIONE", "PREZZO", "DATA", "NOTE"};
    for (int c = 0; c < 5; ++c)
        worksheet_write_string(f1, 0, static_cast<lxw_col_t>(c), titoli[c], nullptr);
    worksheet_write_string(f1, 1, 0, "A1", nullptr);
    worksheet_write_string(f1, 1, 1, "Caff\xc3\xa8 100 \xe2\x82\xac", nullptr);
    worksheet_write_number(f1, 1, 2, 12.5, soldi);
    lxw_datetime d1 = {2024, 3, 15, 0, 0, 0};
    worksheet_write_datetime(f1, 1, 3, &d1, giorno);
    worksheet_write_string(f1, 1, 4, "nota", nullptr);
    // Column 2 of this row is skipped on purpose; the tests expect Null there, and not a shift of
    // the date to the left.
    worksheet_write_number(f1, 2, 0, 42, nullptr);
    worksheet_write_string(f1, 2, 1, "Pi\xc3\xb9", nullptr);
    lxw_datetime d2 = {2023, 12, 31, 18, 30, 0};
    worksheet_write_datetime(f1, 2, 3, &d2, ora);
    worksheet_write_boolean(f1, 2, 4, 0, nullptr);
    worksheet_write_string(f2, 0, 0, "X", nullptr);
    worksheet_write_number(f2, 1, 0, 7, nullptr);
    workbook_close(wb);
    return p;
}

} // namespace

// A cell becomes a number alike whatever the source gave: a number, a text
// with one reading, nothing; a date, a truth value or any other text is no
// number.
TEST(LetturaCelle, ACellIsANumberWhereItHasOneReading) {
    using E = NumeroCella::Esito;
    // For an empty or refused cell valore is expected to be 0, so a caller must look at esito
    // first: 0 alone does not tell a blank from a price of zero. In "1.234,50" the point is read
    // as the thousands mark because a comma follows it, giving 1234.5.
    const struct {
        const char* nome;
        QVariant cella;
        E esito;
        double valore;
    } casi[] = {
        {"Null", QVariant(), E::Vuota, 0},
        {"blanks", QStringLiteral("  "), E::Vuota, 0},
        {"number", 3.2, E::Numero, 3.2},
        {"whole number", QVariant(qlonglong(12)), E::Numero, 12},
        {"text with a point", QStringLiteral("3.2"), E::Numero, 3.2},
        {"text with a comma", QStringLiteral("3,2"), E::Numero, 3.2},
        {"thousands", QStringLiteral("1.234,50"), E::Numero, 1234.5},
        {"no reading", QStringLiteral("12.5.3"), E::NonNumero, 0},
        {"letters", QStringLiteral("abc"), E::NonNumero, 0},
        {"date", QDateTime(QDate(2024, 3, 15), QTime(0, 0)), E::NonNumero, 0},
        {"truth value", true, E::NonNumero, 0},
    };
    for (const auto& c : casi) {
        const NumeroCella n = numeroCella(c.cella);
        EXPECT_EQ(n.esito, c.esito) << c.nome;
        EXPECT_DOUBLE_EQ(n.valore, c.valore) << c.nome;
    }
    // A sheet may hold a barcode as a number; it must come back with all 13 digits, without an
    // exponent or a decimal part.
    EXPECT_EQ(testoCella(8001234000226.0), QStringLiteral("8001234000226"));
    EXPECT_EQ(testoCella(QVariant()), QString());
    // The digits in odd places add up to 16 and those in even places to 6, counted three times: 16
    // + 18 = 34, so the check digit is 6, and a final 7 is wrong.
    EXPECT_FALSE(ean13Errato(QStringLiteral("8001234000226")));
    EXPECT_TRUE(ean13Errato(QStringLiteral("8001234000227")));
    // Blanks around the code are ignored: the digits still count as 13, and the final 0 should be
    // 5.
    EXPECT_TRUE(ean13Errato(QStringLiteral(" 8000000000120 ")));
    // Only a text of exactly 13 digits can have a wrong check digit. Here are 12 digits, 14
    // digits, a letter in the last place, nothing at all and plain letters; other kinds of code
    // must pass without a note.
    for (const char* altro : {"800123400022", "80012340002266", "800123400022X", "", "ABC"})
        EXPECT_FALSE(ean13Errato(QString::fromLatin1(altro))) << altro;
}

TEST(RigheTesto, LinesEndAtCrLfOrCrlfAndReadAsWindows1252) {
    QTemporaryDir dir;
    // "à" and "€" are single Windows-1252 bytes; a blank line stays a line.
    const QString p = scrivi(dir, QStringLiteral("r.txt"),
                             QByteArray("uno\rdue\ntre\r\n\r\nCaff\xe0;\x80\r\nultima"));
    // The bytes \xe0 and \x80 do not form UTF-8 where they stand, so the whole file is read as
    // Windows-1252.
    RigheTesto r(p);
    QStringList righe;
    QString riga;
    while (r.leggi(riga))
        righe << riga;
    EXPECT_TRUE(r.errore().isEmpty());
    // Six lines: the doubled CRLF yields one empty line, and "ultima" counts although no line end
    // follows it.
    EXPECT_EQ(righe, (QStringList{"uno", "due", "tre", "", QStringLiteral("Caffà;€"), "ultima"}));
}

// A file that says it is UTF-8 (its mark, or bytes beyond ASCII that all
// form UTF-8) reads as UTF-8; any other as Windows-1252.
TEST(RigheTesto, AUtf8FileReadsAsUtf8AndAnyOtherAsWindows1252) {
    // 65533 letters and a CRLF make 65535 bytes, so the \xC3 added below is the last byte of the
    // first 64 KiB and the \xA8 the first byte of the next.
    const QByteArray lungo = QByteArray(64 * 1024 - 3, 'x') + "\r\n";
    // In "mark before names" the text is split into two literals because the c of "codice" is a
    // hex digit and would otherwise be taken into the \xBF escape. Plain ASCII reads alike both
    // ways and is expected to report utf8() as false. One bad sequence is enough to turn the whole
    // file to Windows-1252, even after a valid "è", as the case cut at the end shows.
    struct Caso {
        const char* nome;
        QByteArray dati;
        QString ultima; // the last line read
        bool utf8;
    } casi[] = {
        {"mark", "\xEF\xBB\xBFT\xC3\xA8;\xC3\xA0\xC3\xA8\xC3\xA9", QStringLiteral("Tè;àèé"), true},
        {"mark before names", "\xEF\xBB\xBF" "codice\r\n", QStringLiteral("codice"), true},
        {"no mark", "A;T\xC3\xA8 \xE2\x82\xAC\r\n", QStringLiteral("A;Tè €"), true},
        {"Windows-1252", "A;T\xE8 \x80", QStringLiteral("A;Tè €"), false},
        {"sequence cut at the end", "T\xC3\xA8\r\n\xC3", QStringLiteral("Ã"), false},
        {"overlong form", "\xC0\xAF", QStringLiteral("À¯"), false},
        {"surrogate", "\xED\xA0\x80", QStringLiteral("í\u00A0€"), false},
        {"ASCII", "abc", QStringLiteral("abc"), false},
        // A letter whose two bytes lie on both sides of the first read.
        {"across the reading's pieces", lungo + "\xC3\xA8", QStringLiteral("è"), true},
    };
    QTemporaryDir dir;
    for (const Caso& c : casi) {
        RigheTesto r(scrivi(dir, QStringLiteral("u.txt"), c.dati));
        QString riga, ultima;
        // Only the last line is kept: it is the one that shows the decoding, and in the long case
        // the line before it is just filler.
        while (r.leggi(riga))
            ultima = riga;
        EXPECT_TRUE(r.errore().isEmpty()) << c.nome;
        EXPECT_EQ(ultima, c.ultima) << c.nome;
        EXPECT_EQ(r.utf8(), c.utf8) << c.nome;
    }
}

TEST(RigheTesto, ACrlfSplitAcrossTheReadBufferIsOneLineEnd) {
    QTemporaryDir dir;
    // After 65535 letters the \r is the last byte of the first 64 KiB and the \n the first of the
    // next. A reader that forgot the \r in between would take the \n for a second line end and
    // return an empty line instead of "second".
    QByteArray dati(64 * 1024 - 1, 'x');
    dati += "\r\nsecond\r\n";
    RigheTesto r(scrivi(dir, QStringLiteral("b.txt"), dati));
    QString a, b, c;
    ASSERT_TRUE(r.leggi(a));
    ASSERT_TRUE(r.leggi(b));
    EXPECT_EQ(a.size(), 64 * 1024 - 1);
    EXPECT_EQ(b, QStringLiteral("second"));
    // The CRLF that closes the file does not open a further, empty line.
    EXPECT_FALSE(r.leggi(c));
}

TEST(RigheTesto, AnOverlongLineIsRefusedNotHeldWhole) {
    QTemporaryDir dir;
    LimitiOrigine l;
    l.cella = 100;
    // Set before the reader is created, so that the whole reading runs under the low limit.
    impostaLimitiOrigine(l);
    RigheTesto r(scrivi(dir, QStringLiteral("l.txt"), QByteArray("ok\n") + QByteArray(5000, 'y')));
    QString riga;
    EXPECT_TRUE(r.leggi(riga));
    // The 5000 bytes without a line end go far beyond the limit of 100. The false returned here
    // looks like the end of the file, and only errore() shows that a line was refused.
    EXPECT_FALSE(r.leggi(riga));
    EXPECT_FALSE(r.errore().isEmpty());
    // Puts the defaults back for the tests that follow. The checks above are EXPECT and not
    // ASSERT, so a failing one does not return before this line.
    impostaLimitiOrigine({});
}

// Quotes have no meaning when a line is cut: "b;c" in quotes gives two fields, each keeping its
// quote. A null separator leaves the line whole, and an empty line is one empty field, not none.
TEST(RigheTesto, FieldsAreCutAsTheyStand) {
    struct Caso {
        QString riga;
        QChar sep;
        QStringList campi;
    } casi[] = {
        {QStringLiteral("a;\"b;c\";d"), QLatin1Char(';'), {"a", "\"b", "c\"", "d"}},
        {QStringLiteral(";;;"), QLatin1Char(';'), {"", "", "", ""}},
        {QStringLiteral("a|b"), QLatin1Char('|'), {"a", "b"}},
        {QStringLiteral("a;b"), QChar(), {"a;b"}},
        {QString(), QLatin1Char(','), {""}},
    };
    for (const Caso& c : casi)
        EXPECT_EQ(dividiSeparato(c.riga, c.sep), c.campi) << c.riga.toStdString();
    // Starts count from 1, so {6, 25} covers characters 6 to 30. The third field begins at 40,
    // beyond the 30 characters of the line, and gives an empty text; trailing blanks inside a
    // field are kept.
    const std::vector<CampoFisso> campi = {{1, 5, "COD"}, {6, 25, "DES"}, {40, 3, "OLTRE"}};
    EXPECT_EQ(dividiFisso(QStringLiteral("00012PENNA BLU                "), campi),
              (QStringList{"00012", "PENNA BLU                ", ""}));
    // A line that ends inside the first field gives what there is, and the number of fields still
    // follows the layout.
    EXPECT_EQ(dividiFisso(QStringLiteral("0001"), campi), (QStringList{"0001", "", ""}));
}

TEST(OrigineTesto, NamesFromTheFirstLineOrNumberedColumns) {
    QTemporaryDir dir;
    // The line ends are mixed and a blank line follows the names; it must not become a row. The
    // lone \xe8 makes the file Windows-1252.
    const QString p = scrivi(dir, QStringLiteral("listino.csv"),
                             QByteArray("\"CODICE\";DESCRIZIONE\r\n\r\nA1;Caff\xe8\rB2;x;extra\nC3\r\n"));
    FormatoTesto f;
    f.separatore = QLatin1Char(';');
    f.intestazioni = true;
    QString err;
    auto o = apriOrigine(p, TipoFile::Testo, f, &err);
    ASSERT_TRUE(o) << err.toStdString();
    // A text file offers one table, named after the file; the tests open it with an empty name.
    EXPECT_EQ(o->tabelle(), QStringList{"listino.csv"});
    Letta l = leggiTutto(*o, QString());
    EXPECT_EQ(l.colonne, (QStringList{"\"CODICE\"", "DESCRIZIONE"}));
    ASSERT_EQ(l.righe.size(), 3u);
    // Rows keep the number of fields they have in the file, here 2, 3 and 1 for two columns.
    // Whoever reads a row must check its size before using a column number.
    EXPECT_EQ(l.righe[0], (QVariantList{"A1", QStringLiteral("Caffè")}));
    EXPECT_EQ(l.righe[1], (QVariantList{"B2", "x", "extra"}));
    EXPECT_EQ(l.righe[2], (QVariantList{"C3"}));
    // Nothing in a text file is given a type at this level; numbers are made later, from the text
    // of the cell.
    for (const auto& r : l.righe)
        for (const QVariant& v : r)
            EXPECT_EQ(tipoValore(v), TipoValore::Testo);

    // Without names (or with an empty first line) the first line with
    // something in it numbers the columns and is read as a row.
    const QString q = scrivi(dir, QStringLiteral("senza.txt"), QByteArray("\r\n1,2,3,4\r\n5,6,7,8,9,10\r\n"));
    // The result must be the same with and without names, because the first line is empty and has
    // none to give. "1,2,3,4" then sets four columns and is itself the first of two rows.
    for (bool intest : {false, true}) {
        f.separatore = QLatin1Char(',');
        f.intestazioni = intest;
        auto o2 = apriOrigine(q, TipoFile::Testo, f, &err);
        ASSERT_TRUE(o2);
        Letta l2 = leggiTutto(*o2, QString());
        EXPECT_EQ(l2.colonne, (QStringList{"Col.#1", "Col.#2", "Col.#3", "Col.#4"}));
        ASSERT_EQ(l2.righe.size(), 2u);
        // The second row is longer than the four columns and is not cut to fit.
        EXPECT_EQ(l2.righe[1].size(), 6);
    }
}

TEST(OrigineTesto, FixedWidthDropsTheHeaderLineAndNamesByTheLayout) {
    QTemporaryDir dir;
    // The blank line between the records must be skipped, and "7" is a record that ends inside its
    // first field.
    const QString p = scrivi(dir, QStringLiteral("fisso.txt"), QByteArray("CODE DESCR\r\n00012PENNA\r\n\r\n7\r\n"));
    FormatoTesto f;
    f.fisso = true;
    f.intestazioni = true;
    f.campi = {{1, 5, "COD"}, {6, 5, "DES"}};
    auto o = apriOrigine(p, TipoFile::Testo, f);
    ASSERT_TRUE(o);
    Letta l = leggiTutto(*o, QString());
    // The names are those of the layout, not the CODE and DESCR found in the file: with
    // intestazioni set, the first line is merely thrown away.
    EXPECT_EQ(l.colonne, (QStringList{"COD", "DES"}));
    ASSERT_EQ(l.righe.size(), 2u);
    EXPECT_EQ(l.righe[0], (QVariantList{"00012", "PENNA"}));
    // Unlike a separated row, a short fixed-width row is filled up with empty texts to the number
    // of fields in the layout.
    EXPECT_EQ(l.righe[1], (QVariantList{"7", ""}));
}

TEST(OrigineXlsx, SheetsColumnsKindsAndNullsThroughTheOneInterface) {
    for (bool inline_ : {false, true}) {
        SCOPED_TRACE(inline_ ? "inline strings" : "shared strings");
        QTemporaryDir dir;
        // The ending in capitals is part of the test: the kind is passed as Excel, and the
        // letters' case must not matter for telling the two workbook formats apart.
        const QString p = scriviXlsx(dir, QStringLiteral("listino.XLSX"), inline_);
        QString err;
        auto o = apriOrigine(p, TipoFile::Excel, {}, &err);
        ASSERT_TRUE(o) << err.toStdString();
        // Table names are not the plain sheet names: each has a "$" added, and a name with a blank
        // is put in apostrophes, with the "$" inside them.
        EXPECT_EQ(o->tabelle(), (QStringList{"Foglio1$", "'Nuovo foglio$'"}));
        Letta l = leggiTutto(*o, QStringLiteral("Foglio1$"));
        ASSERT_TRUE(l.errore.isEmpty()) << l.errore.toStdString();
        EXPECT_EQ(l.colonne, (QStringList{"CODICE", "DESCRIZIONE", "PREZZO", "DATA", "NOTE"}));
        ASSERT_EQ(l.righe.size(), 2u);
        EXPECT_EQ(l.righe[0], (QVariantList{"A1", QStringLiteral("Caffè 100 €"), 12.5, data(2024, 3, 15), "nota"}));
        // A whole number in a sheet comes back as a double, unlike one from an Access table, which
        // is a qlonglong.
        EXPECT_EQ(l.righe[1][0], QVariant(42.0));
        EXPECT_EQ(l.righe[1][1], QVariant(QStringLiteral("Più")));
        EXPECT_EQ(tipoValore(l.righe[1][2]), TipoValore::Null);
        EXPECT_EQ(l.righe[1][3], data(2023, 12, 31, 18, 30));
        EXPECT_EQ(tipoValore(l.righe[1][3]), TipoValore::Data);
        // Compared as capital letters, so the check holds whether the cell arrives as a truth
        // value or as a text.
        EXPECT_EQ(l.righe[1][4].toString().toUpper(), QStringLiteral("FALSE"));
        // A sheet with a blank is found with or without its apostrophes; a
        // name without the final "$" is no sheet.
        for (const QString& nome : {QStringLiteral("'Nuovo foglio$'"), QStringLiteral("nuovo foglio$")}) {
            // The second spelling is also in small letters, so it shows that the case of a sheet
            // name is ignored.
            Letta l2 = leggiTutto(*o, nome);
            EXPECT_EQ(l2.colonne, QStringList{"X"}) << nome.toStdString();
            ASSERT_EQ(l2.righe.size(), 1u);
            EXPECT_EQ(l2.righe[0], QVariantList{7.0});
        }
        // A wrong name gives no table, and the source, which stays open, holds the message.
        EXPECT_FALSE(o->apri(QStringLiteral("Foglio1")));
        EXPECT_FALSE(o->errore().isEmpty());
    }
}

TEST(OrigineXlsx, ATruncatedOrForeignFileIsRefusedWithAMessage) {
    QTemporaryDir dir;
    const QString buono = scriviXlsx(dir, QStringLiteral("buono.xlsx"), false);
    QFile f(buono);
    f.open(QIODevice::ReadOnly);
    const QByteArray tutto = f.readAll();
    // Half of a good workbook lacks the directory that a zip keeps at its end; the other two are
    // plain text and an empty file. All three must fail on opening, before any table is asked for.
    const QString casi[] = {
        scrivi(dir, QStringLiteral("mezzo.xlsx"), tutto.left(tutto.size() / 2)),
        scrivi(dir, QStringLiteral("testo.xlsx"), QByteArray("CODICE;PREZZO\r\nA;1\r\n")),
        scrivi(dir, QStringLiteral("vuoto.xlsx"), QByteArray()),
    };
    for (const QString& p : casi) {
        QString err;
        EXPECT_FALSE(apriOrigine(p, TipoFile::Excel, {}, &err)) << p.toStdString();
        // The message has to name the file, path included.
        EXPECT_TRUE(err.contains(p)) << err.toStdString();
    }
}

TEST(OrigineXlsx, ASheetPartCutShortEndsTheReadingWithAnError) {
    // A zip whose sheet part stops in the middle of a row: the reader
    // reports it instead of handing out a half row as the end of the data.
    QTemporaryDir dir;
    const QString p = dir.filePath(QStringLiteral("rotto.xlsx"));
    int e = 0;
    zip_t* z = zip_open(p.toUtf8().constData(), ZIP_CREATE | ZIP_TRUNCATE, &e);
    // libzip reads the buffer only in zip_close, and the final 0 leaves its memory to the caller.
    // The bytes must therefore outlive this call, which the by-reference argument would not; hence
    // the copy on the heap.
    auto aggiungi = [&](const char* nome, const QByteArray& testo) {
        auto* copia = new QByteArray(testo);
        zip_source_t* s = zip_source_buffer(z, copia->constData(), static_cast<zip_uint64_t>(copia->size()), 0);
        zip_file_add(z, nome, s, ZIP_FL_OVERWRITE);
    };
    // The three parts form a chain: the workbook names sheet S with rId1, and this relationship
    // leads from rId1 to the sheet's own part.
    aggiungi("xl/_rels/workbook.xml.rels",
             "<Relationships><Relationship Id=\"rId1\" Target=\"worksheets/sheet1.xml\"/></Relationships>");
    aggiungi("xl/workbook.xml", "<workbook xmlns:r=\"r\"><sheets><sheet name=\"S\" r:id=\"rId1\"/></sheets></workbook>");
    // Row 1 is complete and supplies the heading A; row 2 stops inside its value, with no closing
    // tags.
    aggiungi("xl/worksheets/sheet1.xml", "<worksheet><sheetData><row r=\"1\"><c r=\"A1\" t=\"inlineStr\"><is><t>A"
                                         "</t></is></c></row><row r=\"2\"><c r=\"A2\"><v>1");
    // The archive is written to disk here, so the source cannot be opened any earlier.
    ASSERT_EQ(zip_close(z), 0);
    auto o = apriOrigine(p, TipoFile::Excel);
    // Opening succeeds, since the zip itself is sound; the damage shows only when the rows are
    // read.
    ASSERT_TRUE(o);
    Letta l = leggiTutto(*o, QStringLiteral("S$"));
    EXPECT_EQ(l.colonne, QStringList{"A"});
    // The "1" of the broken cell must not appear as a row, not even a partial one.
    EXPECT_TRUE(l.righe.empty());
    EXPECT_FALSE(l.errore.isEmpty());
}

TEST(OrigineXls, AWorkbookWrittenByXlwtReadsThroughTheSameInterface) {
    QTemporaryDir dir;
    const QString p = dir.filePath(QStringLiteral("listino.xls"));
    const QString script = QStringLiteral(R"(
import sys, datetime, xlwt
wb = xlwt.Workbook(encoding='utf-8')
s = wb.add_sheet('Foglio1')
for c, t in enumerate(['CODICE', 'DESCRIZIONE', 'PREZZO', 'DATA']):
    s.write(0, c, t)
s.write(1, 0, 'A1'); s.write(1, 1, 'Caff\u00e8 \u20ac'); s.write(1, 2, 12.5)
s.write(1, 3, datetime.date(2024, 3, 15), xlwt.easyxf(num_format_str='DD/MM/YYYY'))
s.write(2, 0, 42); s.write(2, 1, 'Pi\u00f9')
wb.add_sheet('Nuovo foglio').write(0, 0, 'X')
wb.save(sys.argv[1])
)");
    QProcess py;
    // The system's interpreter, which the Debian package of xlwt serves.
    py.start(QStringLiteral("/usr/bin/python3"), {QStringLiteral("-c"), script, p});
    ASSERT_TRUE(bn::test::waitForEnd(py, 30000));
    ASSERT_EQ(py.exitCode(), 0) << py.readAllStandardError().toStdString();
    QString err;
    auto o = apriOrigine(p, TipoFile::Excel, {}, &err);
    ASSERT_TRUE(o) << err.toStdString();
    EXPECT_EQ(o->tabelle(), (QStringList{"Foglio1$", "'Nuovo foglio$'"}));
    Letta l = leggiTutto(*o, QStringLiteral("Foglio1$"));
    EXPECT_EQ(l.colonne, (QStringList{"CODICE", "DESCRIZIONE", "PREZZO", "DATA"}));
    // Row 2 has just two cells in the file, yet the checks below index columns 2 and 3: a sheet's
    // row is filled up with Null to the number of columns.
    ASSERT_EQ(l.righe.size(), 2u);
    EXPECT_EQ(l.righe[0], (QVariantList{"A1", QStringLiteral("Caffè €"), 12.5, data(2024, 3, 15)}));
    EXPECT_EQ(tipoValore(l.righe[1][0]), TipoValore::Numero);
    EXPECT_EQ(l.righe[1][0].toDouble(), 42.0);
    EXPECT_EQ(tipoValore(l.righe[1][2]), TipoValore::Null);
    EXPECT_EQ(tipoValore(l.righe[1][3]), TipoValore::Null);
    // A file with the right ending but other contents is refused on opening.
    EXPECT_FALSE(apriOrigine(scrivi(dir, QStringLiteral("finto.xls"), "non un foglio"), TipoFile::Excel));
}

// A sheet without a heading: its first row is a record, its values keeping
// their kinds and its empty cell Null; the columns are numbered.
TEST(OrigineFoglio, AHeadinglessSheetGivesItsFirstRowAsARecord) {
    QTemporaryDir dir;
    const QString xlsx = dir.filePath(QStringLiteral("senza.xlsx"));
    {
        lxw_workbook* wb = workbook_new(xlsx.toUtf8().constData());
        lxw_worksheet* s = workbook_add_worksheet(wb, "Foglio1");
        lxw_format* giorno = workbook_add_format(wb);
        format_set_num_format_index(giorno, 14);
        // Column 1 of the first row is left empty, and the second row ends one cell sooner than
        // the first. This tests a gap inside a row used for numbering the columns.
        worksheet_write_number(s, 0, 0, 12.5, nullptr);
        worksheet_write_string(s, 0, 2, "A1", nullptr);
        lxw_datetime d = {2024, 3, 15, 0, 0, 0};
        worksheet_write_datetime(s, 0, 3, &d, giorno);
        worksheet_write_string(s, 1, 0, "B2", nullptr);
        worksheet_write_string(s, 1, 1, "x", nullptr);
        worksheet_write_number(s, 1, 2, 3, nullptr);
        workbook_close(wb);
    }
    // The same cells in the older format, so that one set of checks serves both files.
    const QString xls = dir.filePath(QStringLiteral("senza.xls"));
    QProcess py;
    py.start(QStringLiteral("/usr/bin/python3"), {QStringLiteral("-c"), QStringLiteral(R"(
import sys, datetime, xlwt
wb = xlwt.Workbook(encoding='utf-8')
s = wb.add_sheet('Foglio1')
s.write(0, 0, 12.5); s.write(0, 2, 'A1')
s.write(0, 3, datetime.date(2024, 3, 15), xlwt.easyxf(num_format_str='DD/MM/YYYY'))
s.write(1, 0, 'B2'); s.write(1, 1, 'x'); s.write(1, 2, 3)
wb.save(sys.argv[1])
)"),
                                                  xls});
    ASSERT_TRUE(bn::test::waitForEnd(py, 30000));
    ASSERT_EQ(py.exitCode(), 0) << py.readAllStandardError().toStdString();
    for (const QString& p : {xlsx, xls}) {
        SCOPED_TRACE(p.toStdString());
        auto o = apriOrigine(p, TipoFile::Excel);
        ASSERT_TRUE(o);
        // The call differs from apri() only in how the first row is treated; the sheet is named in
        // the same way, with its "$".
        auto t = o->apriSenzaNomi(QStringLiteral("Foglio1$"));
        ASSERT_TRUE(t) << o->errore().toStdString();
        // Four columns although the first row has only three cells: the gap at F2 counts.
        EXPECT_EQ(t->colonne(), (QStringList{"F1", "F2", "F3", "F4"}));
        std::vector<QVariantList> righe;
        QVariantList r;
        // As with apri(), the end and a failure look alike here, so errore() is checked after the
        // loop.
        while (t->prossima(r))
            righe.push_back(r);
        EXPECT_TRUE(t->errore().isEmpty());
        ASSERT_EQ(righe.size(), 2u);
        EXPECT_EQ(righe[0], (QVariantList{12.5, QVariant(), "A1", data(2024, 3, 15)}));
        EXPECT_EQ(tipoValore(righe[0][1]), TipoValore::Null);
        EXPECT_EQ(righe[1][0], QVariant(QStringLiteral("B2")));
        EXPECT_EQ(righe[1][2], QVariant(3.0));
        // With names the same sheet starts at its second row.
        auto n = o->apri(QStringLiteral("Foglio1$"));
        // Opening the sheet again starts from the top, whatever t has already read. The && keeps
        // prossima() from being called on a table that did not open.
        ASSERT_TRUE(n && n->prossima(r));
        EXPECT_EQ(r[0], QVariant(QStringLiteral("B2")));
    }
}

TEST(OrigineAccess, TablesColumnsKindsAndTextAcrossLines) {
    QTemporaryDir dir;
    const QString p = dir.filePath(QStringLiteral("date.mdb"));
    ASSERT_TRUE(QFile::copy(QStringLiteral(BN_IMPORT_TEST_DATA "/DateTestDatabase.mdb"), p));
    QString err;
    auto o = apriOrigine(p, TipoFile::Access, {}, &err);
    ASSERT_TRUE(o) << err.toStdString();
    const QStringList tabelle = o->tabelle();
    // Every table of the catalogue, system ones included, by name.
    EXPECT_TRUE(tabelle.contains(QStringLiteral("DateTest")));
    EXPECT_TRUE(tabelle.contains(QStringLiteral("MSysObjects")));
    // Sorting a copy with the catalogue's own order must change nothing, which proves that
    // tabelle() already returns the names in that order.
    QStringList ordinate = tabelle;
    ordinaCatalogo(ordinate);
    EXPECT_EQ(tabelle, ordinate);
    // Asked for in small letters, while the catalogue lists it as DateTest: case does not matter
    // here either.
    Letta l = leggiTutto(*o, QStringLiteral("datetest"));
    ASSERT_TRUE(l.errore.isEmpty()) << l.errore.toStdString();
    EXPECT_EQ(l.colonne,
              (QStringList{"IDCol", "DateTimeCol", "DateCol", "TimeCol", "LongTextCol", "ShortTextCol"}));
    // Six rows at least, because the checks below go up to index 5.
    ASSERT_GE(l.righe.size(), 6u);
    // A whole number keeps its integer type, and a date without a time, on the next line, is a
    // date and time at midnight.
    EXPECT_EQ(l.righe[0][0], QVariant(qlonglong(1)));
    EXPECT_EQ(l.righe[0][1], data(2021, 12, 2));
    EXPECT_EQ(l.righe[0][4], QVariant(QStringLiteral("Hello")));
    // A value holding a line break stays one value of one row.
    EXPECT_EQ(l.righe[5][4], QVariant(QStringLiteral("New line\r\nin field")));
    EXPECT_EQ(l.righe[5][5], QVariant(QStringLiteral("No new line")));
    // An unknown table gives no table, and is not mistaken for an empty one.
    EXPECT_FALSE(o->apri(QStringLiteral("Nessuna")));

    // 4096 equal bytes have the size of a small file but not the structure of a database, so the
    // opening must fail with a message.
    EXPECT_FALSE(apriOrigine(scrivi(dir, QStringLiteral("finto.mdb"), QByteArray(4096, 'z')), TipoFile::Access, {},
                             &err));
    EXPECT_FALSE(err.isEmpty());
}

TEST(OrigineAccess, OutputBeyondItsBoundEndsTheReading) {
    QTemporaryDir dir;
    const QString p = dir.filePath(QStringLiteral("date.mdb"));
    ASSERT_TRUE(QFile::copy(QStringLiteral(BN_IMPORT_TEST_DATA "/DateTestDatabase.mdb"), p));
    auto o = apriOrigine(p, TipoFile::Access);
    ASSERT_TRUE(o);
    LimitiOrigine l;
    // Lowered only after the source is open, so the opening runs under the normal limits and the
    // bound is met while the table is being read.
    l.uscitaComando = 64;
    impostaLimitiOrigine(l);
    Letta letta = leggiTutto(*o, QStringLiteral("DateTest"));
    // The defaults return before the check, so that a failure cannot leave the low bound to other
    // tests. The message is already stored in letta by then.
    impostaLimitiOrigine({});
    EXPECT_FALSE(letta.errore.isEmpty());
}

TEST(Origine, KindByNameAndSerialDays) {
    // The kind follows from the ending alone, whatever its case; the files need not exist.
    EXPECT_EQ(tipoDaNome(QStringLiteral("/a/B.MDB")), TipoFile::Access);
    EXPECT_EQ(tipoDaNome(QStringLiteral("l.Xlsx")), TipoFile::Excel);
    EXPECT_EQ(tipoDaNome(QStringLiteral("l.csv")), TipoFile::Testo);
    // Days are counted as in a sheet, where 45292 is 1 January 2024; 74 days later is 15 March.
    // The fraction is the time of day, so .5 is noon. With true the count starts from 1904, and
    // day 0 is 1 January of that year.
    EXPECT_EQ(dataDaSeriale(45366, false), QDateTime(QDate(2024, 3, 15), QTime(0, 0)));
    EXPECT_EQ(dataDaSeriale(45366.5, false), QDateTime(QDate(2024, 3, 15), QTime(12, 0)));
    EXPECT_EQ(dataDaSeriale(0, true), QDateTime(QDate(1904, 1, 1), QTime(0, 0)));
    // Gives the same names that tabelle() lists for a workbook; the apostrophes appear only where
    // the sheet's name needs them, here because of the blank.
    EXPECT_EQ(nomeCatalogoFoglio(QStringLiteral("Foglio1")), QStringLiteral("Foglio1$"));
    EXPECT_EQ(nomeCatalogoFoglio(QStringLiteral("Nuovo foglio")), QStringLiteral("'Nuovo foglio$'"));
}
