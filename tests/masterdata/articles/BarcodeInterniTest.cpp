/*
 * Tests the shop's own 13-digit barcodes against a database and the settings file. A number is a
 * three-digit prefix, a nine-digit counter and an EAN-13 check digit; the counter is kept in the
 * settings under BARCODE, while the codes already taken are looked up in the database. The tests
 * first draw numbers directly, then let the saving of an article card draw them for itself or for
 * its size and colour pairs, and last list the articles that still need one. Several also check
 * that no lock row is left behind.
 */
#include "masterdata/articles/BarcodeInterni.h"

#include "core/IniFile.h"
#include "tests/masterdata/articles/ArticoliFixture.h"

#include <QFile>

namespace bn::test {
namespace {

using articoli::DatiArticolo;
using articoli::OpzioniSalvataggio;
using articoli::SchedaArticolo;

class BarcodeInterniTest : public ArticoliTest {
protected:
    // The "?" default tells a counter that was never written from one that holds a value.
    QString contatore() { return LeggiIni(QStringLiteral("LASTPROGRESSIVO"), QStringLiteral("?"), QStringLiteral("BARCODE")); }
};

TEST_P(BarcodeInterniTest, NumerazioneDalPrefisso) {
    // No prefix is set, so 299 applies. With counter 1 the twelve digits are 299000000001;
    // weighted 1 and 3 in turn they add up to 2+27+9+3 = 41, so the check digit is 9.
    EXPECT_EQ(articoli::NewBarcode(conn()), QStringLiteral("2990000000019"));
    EXPECT_EQ(contatore(), QStringLiteral("1"));
    EXPECT_EQ(articoli::NewBarcode(conn()), QStringLiteral("2990000000026"));
    // Codes some article carries already are passed over, each counted.
    articolo({QStringLiteral("A"), QStringLiteral("2990000000033")});
    // Counter 3 is taken by an article's own barcode and 4 by a further barcode, so both places
    // must be searched; the next free number is 5.
    barcode(QStringLiteral("2990000000040"), QStringLiteral("A"), QString(), QString(), 1);
    EXPECT_EQ(articoli::NewBarcode(conn()), QStringLiteral("2990000000057"));
    EXPECT_EQ(contatore(), QStringLiteral("5"));
    ini(QStringLiteral("BARCODE"), QStringLiteral("PREFISSO"), QStringLiteral("200"));
    // Only the leading digits count: 41 is read, 42 comes next, and 200000000042 sums to 2+4+6 =
    // 12, which gives check digit 8.
    ini(QStringLiteral("BARCODE"), QStringLiteral("LASTPROGRESSIVO"), QStringLiteral("41abc"));
    EXPECT_EQ(articoli::NewBarcode(conn()), QStringLiteral("2000000000428"));
    EXPECT_EQ(blocchi(), 0);
}

TEST_P(BarcodeInterniTest, UnPrefissoCheNonHaTreCifreERifiutato) {
    // One prefix too short, one too long, and one of the right length with a letter in it.
    for (const char* prefisso : {"29", "2990", "2A9"}) {
        ini(QStringLiteral("BARCODE"), QStringLiteral("PREFISSO"), QString::fromLatin1(prefisso));
        msgs.expect(QStringLiteral("deve essere di tre cifre"), mb::OK);
        EXPECT_FALSE(articoli::NewBarcode(conn())) << prefisso;
    }
    // The refusal comes before the counter is touched, so a wrong prefix uses up no number.
    EXPECT_EQ(contatore(), QStringLiteral("?"));
    EXPECT_EQ(blocchi(), 0);
}

TEST_P(BarcodeInterniTest, IlSalvataggioGeneraIBarcodeMancanti) {
    SchedaArticolo s(conn());
    OpzioniSalvataggio o;
    o.generaBarcode = true;
    // Without variants: the article's own code as barcode is replaced.
    DatiArticolo semplice = scheda(QStringLiteral("SEMPLICE"));
    semplice.barcode = QStringLiteral("semplice");
    // The save also writes the generated barcode back into the card passed to it, which the next
    // check reads.
    ASSERT_TRUE(s.salva(semplice, o).salvato);
    EXPECT_EQ(semplice.barcode, QStringLiteral("2990000000019"));
    EXPECT_EQ(rows(QStringLiteral("SELECT AR_BARCODE FROM ARTICOLI")), QStringList{QStringLiteral("2990000000019")});

    // Two level-1 and three level-2 values: six rows, level 1 outside.
    DatiArticolo varianti = scheda(QStringLiteral("MAGLIA"));
    // The flags are separate from the value lists and must be cleared along with filling them, as
    // the one-level card below does for its single level.
    varianti.listaSpec1Vuota = varianti.listaSpec2Vuota = false;
    varianti.spec1 = {QStringLiteral("S"), QStringLiteral("M")};
    varianti.spec2 = {QStringLiteral("R"), QStringLiteral("G"), QStringLiteral("B")};
    ASSERT_TRUE(s.salva(varianti, o).salvato);
    // SEMPLICE took number 1, so the six pairs get 2 to 7, in the order the values have in the
    // card and not alphabetically.
    EXPECT_EQ(rows(QStringLiteral("SELECT BC_BARCODE,BC_SPEC1,BC_SPEC2,BC_QUANTITA FROM BARCODE ORDER BY BC_BARCODE")),
              (QStringList{QStringLiteral("2990000000026|S|R|1"), QStringLiteral("2990000000033|S|G|1"),
                           QStringLiteral("2990000000040|S|B|1"), QStringLiteral("2990000000057|M|R|1"),
                           QStringLiteral("2990000000064|M|G|1"), QStringLiteral("2990000000071|M|B|1")}));
    // A second save uses no number.
    OpzioniSalvataggio ancora = o;
    // Marks the cards as already stored, so the same data is saved again as an update.
    ancora.nuovo = false;
    ASSERT_TRUE(s.salva(varianti, ancora).salvato);
    ASSERT_TRUE(s.salva(semplice, ancora).salvato);
    // Seven is one number for SEMPLICE plus six for MAGLIA; a second save that drew numbers again
    // would raise it.
    EXPECT_EQ(contatore(), QStringLiteral("7"));
    EXPECT_EQ(count(QStringLiteral("SELECT COUNT(*) FROM BARCODE")), 6);

    // One level only: the other level's id is empty.
    DatiArticolo taglie = scheda(QStringLiteral("TAGLIE"));
    taglie.listaSpec1Vuota = false;
    taglie.spec1 = {QStringLiteral("S"), QStringLiteral("M")};
    ASSERT_TRUE(s.salva(taglie, o).salvato);
    // Ordering by barcode shows the order in which the numbers were given out: S first, then M.
    EXPECT_EQ(rows(QStringLiteral("SELECT BC_SPEC1,BC_SPEC2 FROM BARCODE WHERE BC_ARTICOLO='TAGLIE' ORDER BY BC_BARCODE")),
              (QStringList{QStringLiteral("S|"), QStringLiteral("M|")}));
    EXPECT_EQ(blocchi(), 0);
}

TEST_P(BarcodeInterniTest, ArticoliSenzaBarcode) {
    articolo({QStringLiteral("UGUALE"), QStringLiteral("UGUALE")});    // barcode = code: listed
    articolo({QStringLiteral("VUOTO")});                                 // no barcode: not listed
    articolo({QStringLiteral("PROPRIO"), QStringLiteral("8001")});       // own barcode: not listed
    articolo({QStringLiteral("COPPIE")});                                // a pair without a code: listed
    articolo({QStringLiteral("COMPLETO")});                              // every pair coded: not listed
    articolo({QStringLiteral("UNLIVELLO")});                             // one level only: not listed
    // Both articles get one size and two colours, so each has the pairs S/R and S/G to cover.
    for (const QString& a : {QStringLiteral("COPPIE"), QStringLiteral("COMPLETO")}) {
        exec(QStringLiteral("INSERT INTO ARTSPEC1 (AS1_CODART,AS1_SPEC1) VALUES (?,'S')"), {a});
        exec(QStringLiteral("INSERT INTO ARTSPEC2 (AS2_CODART,AS2_SPEC2) VALUES (?,'R')"), {a});
        exec(QStringLiteral("INSERT INTO ARTSPEC2 (AS2_CODART,AS2_SPEC2) VALUES (?,'G')"), {a});
    }
    exec(QStringLiteral("INSERT INTO ARTSPEC1 (AS1_CODART,AS1_SPEC1) VALUES ('UNLIVELLO','S')"));
    // COPPIE has a code for S/R only, and the uncovered S/G is enough to list it; COMPLETO gets
    // both.
    barcode(QStringLiteral("1"), QStringLiteral("COPPIE"), QStringLiteral("S"), QStringLiteral("R"), 1);
    barcode(QStringLiteral("2"), QStringLiteral("COMPLETO"), QStringLiteral("S"), QStringLiteral("R"), 1);
    barcode(QStringLiteral("3"), QStringLiteral("COMPLETO"), QStringLiteral("S"), QStringLiteral("G"), 1);
    // The result is ordered by code, not by insertion: UGUALE was added first but comes last.
    EXPECT_EQ(articoli::articoliSenzaBarcode(conn()), (QStringList{QStringLiteral("COPPIE"), QStringLiteral("UGUALE")}));
}

BN_ON_BOTH_ENGINES(BarcodeInterniTest);

} // namespace
} // namespace bn::test
