// The label rows as both prints read them: copies, the page labels' order and
// fields, barcodes no reader scans, and the ESC/POS module's grammar and
// filling.

#include "reports/lists/Etichette.h"

#include "base/RuntimeError.h"

#include <gtest/gtest.h>

#include <QTemporaryDir>

namespace bn::etichette {
namespace {

// Fills in just the fields most cases need; the others stay empty until a test sets them.
RigaEtichetta riga(const char* codice, const char* quantita, const char* barcode = "") {
    RigaEtichetta r;
    r.codice = QString::fromUtf8(codice);
    r.quantita = QString::fromUtf8(quantita);
    r.barcode = QString::fromUtf8(barcode);
    return r;
}

// Upper-case pairs split by blanks, the same spelling the expected byte strings use.
QString esadecimale(const QByteArray& b) { return QString::fromLatin1(b.toHex(' ').toUpper()); }

// A page gives every row at least one label, so "0", "", "abc" and "-2" count 1 there and 0 on the
// label printer. The label printer rounds halves to the even number: "1.5" and "2.5" both give 2,
// where the page gives 1 and 3. Reading stops at the first character that is no part of a number,
// and a comma is one: "2,5" is 2 and " 4 pezzi" is 4.
TEST(CopieEtichette, PageAndLabelPrinterCountsDiffer) {
    const struct {
        const char* quantita;
        int pagina;
        int escpos;
    } casi[] = {
        {"3", 3, 3},  {"1", 1, 1},   {"0", 1, 0},   {"1.5", 1, 2}, {"2.5", 3, 2},
        {"2,5", 2, 2}, {"", 1, 0},   {"abc", 1, 0}, {"-2", 1, 0},  {" 4 pezzi", 4, 4},
    };
    for (const auto& c : casi) {
        EXPECT_EQ(CopiePagina(QString::fromUtf8(c.quantita)), c.pagina) << c.quantita;
        EXPECT_EQ(CopieESCPOS(QString::fromUtf8(c.quantita)), c.escpos) << c.quantita;
    }
}

// The sequence holds one entry per label, with the row's index from 0. As even a row of quantity 0
// takes one label, the closing mark always falls on the last row of the list; an empty list gives
// no labels and so no mark.
TEST(SequenzaPagina, EachRowItsLabelsAndTheLastOneSaysSo) {
    const struct {
        const char* nome;
        std::vector<const char*> quantita;
        std::vector<int> righe;
    } casi[] = {
        {"2, 1, 3", {"2", "1", "3"}, {0, 0, 1, 2, 2, 2}},
        {"one row of 1", {"1"}, {0}},
        {"last row 0", {"2", "0"}, {0, 0, 1}},
        {"2.5, 1.5, 2,5, empty", {"2.5", "1.5", "2,5", ""}, {0, 0, 0, 1, 2, 2, 3}},
        {"empty list", {}, {}},
    };
    for (const auto& c : casi) {
        std::vector<RigaEtichetta> righe;
        for (const char* q : c.quantita)
            righe.push_back(riga("A", q));
        const auto seq = SequenzaPagina(righe);
        std::vector<int> viste;
        for (size_t i = 0; i < seq.size(); ++i) {
            viste.push_back(seq[i].riga);
            // Exactly one label, the final one, carries the mark; the last label of an earlier row
            // does not.
            EXPECT_EQ(seq[i].ultima, i + 1 == seq.size()) << c.nome << " label " << i;
        }
        EXPECT_EQ(viste, c.righe) << c.nome;
    }
}

// Fields come as name and value pairs in a fixed order, which the indexes 4 and 6 below rely on.
// SPEC1 and SPEC2 are present even when empty. With the second argument true, PREZZO is left out
// altogether instead of being sent blank.
TEST(CampiPagina, PriceWithEuroOrLeftToTheDefinition) {
    RigaEtichetta r = riga("ABC", "1", "A B");
    r.descrizione = "PASTA";
    r.prezzo = "1,50";
    const auto con = CampiPagina(r, false);
    const auto senza = CampiPagina(r, true);
    QStringList nomi;
    for (const auto& [n, v] : con)
        nomi << n;
    EXPECT_EQ(nomi.join(' '), "CODICE DESCRIZIONE SPEC1 SPEC2 PREZZO BARCODE CODE128B");
    EXPECT_EQ(con[4].second, "€ 1,50");
    // Start sign, data with the blank as character 194, check character, stop sign and a closing
    // blank. The check is Code 128's weighted sum: start 104, A 33 × 1, blank 0 × 2 and B 34 × 3
    // make 239, and 239 mod 103 is 33, again "A".
    EXPECT_EQ(con[6].second, QString(QChar(204)) + "A" + QChar(194) + "BA" + QChar(206) + " ");
    for (const auto& [n, v] : senza)
        EXPECT_NE(n, "PREZZO");
}

TEST(BarcodeNonStampabile, NamesTheFirstRowNoReaderCouldScan) {
    std::vector<RigaEtichetta> righe{riga("A", "1", "8001234567897"), riga("B", "1", "ABC_02_R1")};
    // Digits and plain ASCII with underscores pass; no value back means no row is at fault.
    EXPECT_FALSE(BarcodeNonStampabile(righe).has_value());
    righe.push_back(riga("C", "1", "città"));
    righe.push_back(riga("D", "1", "x\ty"));
    // Rows 3 and 4 are both unprintable, one for the accent and one for the TAB; the warning names
    // just the first, counting from 1.
    const auto avviso = BarcodeNonStampabile(righe);
    ASSERT_TRUE(avviso.has_value());
    EXPECT_TRUE(avviso->contains("riga 3")) << avviso->toStdString();
    EXPECT_TRUE(avviso->contains("città"));
}

TEST(ModuloESCPOS, Grammar) {
    // The barcode has 9 characters, hence the 09 and, with +2, the 0B expected below.
    RigaEtichetta r = riga("123", "1", "ABC_02_R1");
    const struct {
        const char* nome;
        QByteArray testo;
        EsitoModulo esito;
        const char* byte; // filled for the row
    } casi[] = {
        {"placeholder between bytes", "1B 40 [CODICE] 0A", EsitoModulo::Letto, "1B 40 31 32 33 0A"},
        {"pairs across blanks and lines", "1\r\nB4 0\n0a", EsitoModulo::Letto, "1B 40 0A"},
        {"a pair around a placeholder", "1[CODICE]B", EsitoModulo::Letto, "31 32 33 1B"},
        {"an odd digit dropped", "1B 4", EsitoModulo::Letto, "1B"},
        {"name without case", "[codice]", EsitoModulo::Letto, "31 32 33"},
        {"count bytes only in upper case", "[numcharupc]", EsitoModulo::Letto, "5B 6E 75 6D 63 68 61 72 75 70 63 5D"},
        {"count bytes", "[NUMCHARUPC][NUMCHARUPC+2]", EsitoModulo::Letto, "09 0B"},
        {"unknown placeholder sent as text", "[X Y]", EsitoModulo::Letto, "5B 58 20 59 5D"},
        {"unclosed bracket runs to the end", "41 [CODICE 42\n43", EsitoModulo::Letto,
         "41 5B 43 4F 44 49 43 45 20 34 32 34 33"},
        {"a stray closing bracket is text", "41 ] 42", EsitoModulo::Letto, "41 5D 42"},
        {"hex spelling of a placeholder stays bytes", "5B 55 50 43 5D", EsitoModulo::Letto, "5B 55 50 43 5D"},
        {"G refused", "1B 4G", EsitoModulo::CaratteriNonAmmessi, ""},
    };
    for (const auto& c : casi) {
        // A module goes through three steps: the text is parsed, the placeholders are filled from
        // the row, and the result is turned into bytes. A refused text leaves an empty module, so
        // the same chain gives no bytes for it.
        const ModuloLetto m = LeggiModulo(c.testo);
        EXPECT_EQ(m.esito, c.esito) << c.nome;
        EXPECT_EQ(esadecimale(ByteModulo(RiempiModulo(m.modulo, r, false))), QString::fromLatin1(c.byte)) << c.nome;
    }
}

TEST(ModuloESCPOS, LabelBAndTheVariables) {
    // The count is the barcode's length plus 2, because 7B 42 goes out ahead of the barcode and
    // belongs to the counted data: 9 + 2 gives 0B.
    const ModuloLetto b = LeggiModulo("1B 40 [CODICE] 0A 1D 6B 49 [NUMCHARUPC+2] 7B 42 [UPC] 0A 1D 56 42 00");
    RigaEtichetta r = riga("ABC", "1", "ABC_02_R1");
    EXPECT_EQ(esadecimale(ByteModulo(RiempiModulo(b.modulo, r, false))),
              "1B 40 41 42 43 0A 1D 6B 49 0B 7B 42 41 42 43 5F 30 32 5F 52 31 0A 1D 56 42 00");

    RigaEtichetta v;
    v.codice = "C";
    // At 30 characters it splits unevenly: pieces of 25 leave "Z1234" for the second, pieces of 14
    // leave "34" for the third. A piece past the end is empty, not an error.
    v.descrizione = "ABCDEFGHIJKLMNOPQRSTUVWXYZ1234"; // 30 characters
    v.prezzo = "1,50";
    v.barcode = "8001234567897";
    const struct {
        const char* variabile;
        const char* valore;
    } attesi[] = {
        {"DESC25-1", "ABCDEFGHIJKLMNOPQRSTUVWXY"}, {"DESC25-2", "Z1234"}, {"DESC25-3", ""}, {"DESC25-4", ""},
        {"DESC30-1", "ABCDEFGHIJKLMNOPQRSTUVWXYZ1234"}, {"DESC30-2", ""},
        {"DESCONLY14-1", "ABCDEFGHIJKLMN"}, {"DESCONLY14-3", "34"}, {"DESCONLY14-4", ""},
        {"PREZZO", "1,50"}, {"UPC", "8001234567897"},
    };
    for (const auto& a : attesi) {
        const ModuloLetto m = LeggiModulo(QByteArray("[") + a.variabile + "]");
        EXPECT_EQ(QString::fromLatin1(ByteModulo(RiempiModulo(m.modulo, v, false))), QString::fromUtf8(a.valore))
            << a.variabile;
    }
    // Variant values in the article text: an empty first variant leaves two blanks inside.
    v.descrizione = "MAGLIA";
    // spec1 stays empty, so [DESCRIZIONE] becomes "MAGLIA", a blank, nothing, a blank and "ROSSO".
    // [DESCONLY25-1] takes the article text without the variants.
    v.spec2 = "ROSSO";
    const ModuloLetto d = LeggiModulo("[DESCRIZIONE]|[DESCONLY25-1]");
    EXPECT_EQ(d.esito, EsitoModulo::CaratteriNonAmmessi) << "| is no hex digit";
    // 7C is the byte of the bar itself, the way to put a literal character in a module. With the
    // last argument true the price is filled with nothing.
    const ModuloLetto d2 = LeggiModulo("[DESCRIZIONE] 7C [DESCONLY25-1] 7C [PREZZO]");
    EXPECT_EQ(QString::fromLatin1(ByteModulo(RiempiModulo(d2.modulo, v, true))), "MAGLIA  ROSSO|MAGLIA|");
    // A value holding a later placeholder is filled again by it.
    v.descrizione = "VEDI [UPC]";
    v.spec2.clear();
    EXPECT_EQ(QString::fromLatin1(ByteModulo(RiempiModulo(LeggiModulo("[DESCRIZIONE]").modulo, v, false))),
              "VEDI 8001234567897");
    // A count that does not fit a byte is refused.
    v.barcode = QString(254, 'A');
    EXPECT_THROW(RiempiModulo(b.modulo, v, false), RuntimeError);
}

TEST(ModuloESCPOS, AMissingFileIsSaidApart) {
    QTemporaryDir dir;
    // The folder is new and empty. A missing file has its own outcome, distinct from a file with
    // characters that are not allowed.
    EXPECT_EQ(LeggiModuloESCPOS(dir.filePath("label.esp")).esito, EsitoModulo::Mancante);
}

} // namespace
} // namespace bn::etichette
