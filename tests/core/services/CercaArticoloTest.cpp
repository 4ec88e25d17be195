// The article lookup by code, main barcode, further barcodes, variant
// suffixes and substitutions, with the new-barcode association.
#include "core/services/CercaArticolo.h"

#include "core/Ean13.h"
#include "base/Clock.h"
#include "base/SystemMessageBox.h"
#include "db/DbAccess.h"
#include "tests/support/ServicesFixture.h"
#include "tests/support/TestClock.h"

#include <QSqlDriver>
#include <sqlite3.h>

namespace bn::test {
namespace {

// Runs CercaArticolo over a small catalogue in which some codes and barcodes collide, to pin which
// kind of match wins. The enum sets how many variant captions are active; they live in globals and
// change how suffixes in the scanned text are read. Most cases go through the fixture's cerca,
// which makes one lookup and gathers its outputs in a plain structure. The last cases install a
// fake new-barcode window and follow an association from the answer to the stored row and the next
// scan.
enum class Varianti { Nessuna, UnLivello, DueLivelli };

class CercaArticoloTest : public ServicesTest {
protected:
    void SetUp() override {
        ServicesTest::SetUp();
        if (IsSkipped() || HasFatalFailure()) return;
        // The category and the article get different discounts and points, so a value read from
        // the wrong source is noticed.
        exec("INSERT INTO CATMER1 (CM1_CODICE, CM1_DESCRIZIONE, CM1_FIDSCONTO, CM1_FIDPUNTI) VALUES ('C1', "
             "'Cat', 5, 2)");
        exec("INSERT INTO FIDVALORI (FI_ARTICOLO, FI_SCONTO, FI_PUNTI) VALUES ('ART1', 10, 3)");
        articolo({.codice = "ART1", .barcode = "8001234567890", .catmer1 = "C1"});
        // X100 is both a code and the barcode of X300, and X200 is both the barcode of X100 and a
        // further barcode of ART1. The priority cases depend on these overlaps.
        articolo({.codice = "X100", .barcode = "X200"});
        articolo({.codice = "X300", .barcode = "X100"}); // its barcode is another article's code
        // The underscore also separates variants, so this code checks that the split is made from
        // the right end.
        articolo({.codice = "A_B", .barcode = "A_B_BAR"});
        articolo({.codice = "L'ARTE", .barcode = "LA01"});
        // The barcodes of TRATTI and APOS are reached in the tests only after characters in the
        // scanned text have been replaced.
        articolo({.codice = "TRATTI", .barcode = "-123_4"});
        articolo({.codice = "APOS", .barcode = "AB_C"});
        articolo({.codice = "Q"});
        // The arguments after the article are variant 1, variant 2 and the pack quantity.
        barcode("7000000000011", "ART1", "01", "R", 6);
        // No article SPARITO is inserted, so this barcode row points nowhere.
        barcode("7000000000028", "SPARITO", "02", "", 1);
        barcode("7000000000035", "ART1", "03", "B", 0);
        // Its first twelve digits are searched alone in the cases without a check digit.
        barcode("1234567890128", "ART1", "04", "V", 2);
        // This row and the next share twelve nines, so a search that disregards the last digit
        // could reach both; the exact one has to win.
        barcode("999999999999", "X100", "EX", "", 1);
        barcode("9999999999995", "ART1", "NC", "", 1);
        barcode("X200", "ART1", "ZZ", "", 3); // also X100's main barcode
    }

    // Both captions are assigned each time, so nothing of the previous mode survives a switch.
    void varianti(Varianti v) {
        gNomeSpec1 = v == Varianti::Nessuna ? QString() : QStringLiteral("Taglia");
        gNomeSpec2 = v == Varianti::DueLivelli ? QStringLiteral("Colore") : QString();
    }

    struct Risultato {
        bool trovato = false;
        QString codice;
        QString articolo;
        QString spec1;
        QString spec2;
        // The lookup must overwrite this: -1 is no expected pack, so an output left alone would
        // fail the comparison.
        double quantita = -1;
        bool silenzioso = false;
    };
    // Makes one lookup, by default silent and without offering an association. The text and the
    // silent flag are both read and written by the lookup, so they are copied into the result
    // first and returned as the lookup left them. The recordset closes with this function, which
    // is why the article code is taken out here.
    Risultato cerca(const QString& testo, bool proponi = false, bool silenzioso = true) {
        Risultato r;
        db::Recordset rs;
        r.codice = testo;
        r.silenzioso = silenzioso;
        r.trovato = CercaArticolo(conn(), rs, r.codice, r.spec1, r.spec2, r.quantita, proponi, r.silenzioso);
        if (r.trovato) {
            // A successful lookup must leave the recordset open on a row, since callers read the
            // article straight from it.
            EXPECT_TRUE(rs.isOpen() && !rs.eof());
            r.articolo = rs.text("AR_CODICE");
        }
        return r;
    }
};

struct Caso {
    const char* nome;
    Varianti varianti;
    const char* nocheck; // CONFIG/NOCHECKCONTROL, nullptr: absent
    const char* testo;
    const char* articolo; // nullptr: not found
    const char* spec1;
    const char* spec2;
    // Compared only when an article is expected; the 0 in the other rows is a filler, because the
    // pack is then 1.
    double quantita;
};

TEST_P(CercaArticoloTest, FindsEachKindOfCodeInEachVariantMode) {
    // With one level, "8001234567890_S1" gives variant "S1", but a single character keeps its
    // underscore, so "_X" comes back. With two levels the last two parts are the variants, hence
    // "A_B_S1_R" leaves "A_B" as the article. A pack of 0 is returned as 0 in the plain mode and
    // as 1 in the other two. Texts under three characters with one level, or under five with two,
    // are treated as in the plain mode.
    const Caso casi[] = {
        // plain mode
        {"code", Varianti::Nessuna, nullptr, "ART1", "ART1", "", "", 1},
        {"code with blanks, other case", Varianti::Nessuna, nullptr, "  art1 ", "ART1", "", "", 1},
        {"main barcode", Varianti::Nessuna, nullptr, "8001234567890", "ART1", "", "", 1},
        {"code wins over another's barcode", Varianti::Nessuna, nullptr, "X100", "X100", "", "", 1},
        {"code in other case and blanks wins over another's barcode", Varianti::Nessuna, nullptr, " x100",
         "X100", "", "", 1},
        {"main barcode wins over a further barcode", Varianti::Nessuna, nullptr, "X200", "X100", "", "", 1},
        {"code holding an apostrophe", Varianti::Nessuna, nullptr, "L'ARTE", "L'ARTE", "", "", 1},
        {"further barcode", Varianti::Nessuna, nullptr, "7000000000011", "ART1", "01", "R", 6},
        {"further barcode with pack 0", Varianti::Nessuna, nullptr, "7000000000035", "ART1", "03", "B", 0},
        {"further barcode of a deleted article", Varianti::Nessuna, nullptr, "7000000000028", nullptr, "", "",
         0},
        {"suffix means nothing without captions", Varianti::Nessuna, nullptr, "ART1_S1_R", nullptr, "", "",
         0},
        {"unknown", Varianti::Nessuna, nullptr, "NOPE", nullptr, "", "", 0},
        // one-level mode
        {"1: code", Varianti::UnLivello, nullptr, "ART1", "ART1", "", "", 1},
        {"1: code wins over another's barcode", Varianti::UnLivello, nullptr, "X100", "X100", "", "", 1},
        {"1: main barcode wins over a further barcode", Varianti::UnLivello, nullptr, "X200", "X100", "", "",
         1},
        {"1: barcode and variant", Varianti::UnLivello, nullptr, "8001234567890_S1", "ART1", "S1", "", 1},
        {"1: barcode and one-character variant", Varianti::UnLivello, nullptr, "8001234567890_X", "ART1",
         "_X", "", 1},
        {"1: code and variant is not searched by code", Varianti::UnLivello, nullptr, "ART1_S1", nullptr, "",
         "", 0},
        {"1: further barcode, variant 2 dropped", Varianti::UnLivello, nullptr, "7000000000011", "ART1", "01",
         "", 6},
        {"1: further barcode with pack 0", Varianti::UnLivello, nullptr, "7000000000035", "ART1", "03", "",
         1},
        {"1: without check digit, switched off", Varianti::UnLivello, "0", "123456789012", nullptr, "", "",
         0},
        {"1: without check digit", Varianti::UnLivello, "1", "123456789012", "ART1", "04", "", 2},
        {"1: exact code wins over the search without check digit", Varianti::UnLivello, "1", "999999999999",
         "X100", "EX", "", 1},
        {"1: nine characters never drop a check digit", Varianti::UnLivello, "1", "123456789", nullptr, "",
         "", 0},
        {"1: two characters are searched in the plain mode", Varianti::UnLivello, nullptr, "ZZ", nullptr, "",
         "", 0},
        // two-level mode
        {"2: code and two variants", Varianti::DueLivelli, nullptr, "ART1_S1_R", "ART1", "S1", "R", 1},
        {"2: code wins over another's barcode", Varianti::DueLivelli, nullptr, "X100", "X100", "", "", 1},
        {"2: main barcode wins over a further barcode", Varianti::DueLivelli, nullptr, "X200", "X100", "", "",
         1},
        {"2: barcode and two variants", Varianti::DueLivelli, nullptr, "8001234567890_M_BL", "ART1", "M",
         "BL", 1},
        {"2: article part holding a _", Varianti::DueLivelli, nullptr, "A_B_S1_R", "A_B", "S1", "R", 1},
        {"2: further barcode", Varianti::DueLivelli, nullptr, "7000000000011", "ART1", "01", "R", 6},
        {"2: further barcode with pack 0", Varianti::DueLivelli, nullptr, "7000000000035", "ART1", "03", "B",
         1},
        {"2: no search without check digit", Varianti::DueLivelli, "1", "123456789012", nullptr, "", "", 0},
        {"2: deleted article", Varianti::DueLivelli, nullptr, "7000000000028", nullptr, "", "", 0},
        {"2: article and variants of five characters", Varianti::DueLivelli, nullptr, "Q_1_2", "Q", "1", "2",
         1},
        {"2: four characters are searched in the plain mode", Varianti::DueLivelli, nullptr, "Q_1_", nullptr,
         "", "", 0},
    };
    for (const Caso& c : casi) {
        SCOPED_TRACE(c.nome);
        varianti(c.varianti);
        if (c.nocheck) ini("CONFIG", "NOCHECKCONTROL", c.nocheck);
        const Risultato r = cerca(c.testo);
        // Switched back right after the lookup, ahead of the continue below, so the setting cannot
        // leak into the next row.
        if (c.nocheck) ini("CONFIG", "NOCHECKCONTROL", "0");
        EXPECT_EQ(r.trovato, c.articolo != nullptr);
        if (!c.articolo) {
            EXPECT_EQ(r.quantita, 1) << "the pack is 1 when nothing is found";
            continue;
        }
        EXPECT_EQ(r.articolo, c.articolo);
        EXPECT_EQ(r.spec1, c.spec1);
        EXPECT_EQ(r.spec2, c.spec2);
        EXPECT_EQ(r.quantita, c.quantita);
    }
}

TEST_P(CercaArticoloTest, FindsTheProductOfAnInStorePriceLabelTheCallerDecoded) {
    // The lookup reads no price from a label: the sales screen decodes it and
    // passes the product code it carries.
    articolo({.codice = "23451", .barcode = "PESATO"});
    clsEAN13 etichetta;
    // The label splits into 21, product 23451, price 12345 read as 123.45, and the check digit 1.
    ASSERT_TRUE(etichetta.Decode("2123451123451"));
    EXPECT_EQ(etichetta.Price(), Currency::fromDecimalText("123.45"));
    // The product code is an ordinary article code, so it is found with a pack of 1.
    const Risultato r = cerca(etichetta.ProductCode());
    EXPECT_TRUE(r.trovato);
    EXPECT_EQ(r.articolo, "23451");
    EXPECT_EQ(r.quantita, 1);
    // The whole label is no code of the catalogue.
    EXPECT_FALSE(cerca("2123451123451").trovato);
}

TEST_P(CercaArticoloTest, ReturnsTheArticleWithItsLoyaltyColumns) {
    db::Recordset rs;
    QString codice = "ART1", s1, s2;
    double q = 0;
    bool silenzioso = false;
    ASSERT_TRUE(CercaArticolo(conn(), rs, codice, s1, s2, q, false, silenzioso));
    // The article's own values and those of its category come back in separate columns. The lookup
    // does not choose between them; that is left to the caller.
    EXPECT_EQ(rs.number("FIDSCONTO"), 10);
    EXPECT_EQ(rs.number("FIDPUNTI"), 3);
    EXPECT_EQ(rs.number("CM1_SCONTO"), 5);
    EXPECT_EQ(rs.number("CM1_PUNTI"), 2);
    // ART1 has no second category, and the missing one must read as null, not as a discount of 0.
    EXPECT_TRUE(rs.isNull("CM2_SCONTO"));
    EXPECT_TRUE(rs.isNull("CM2_PUNTI"));
    EXPECT_EQ(rs.text("AR_BARCODE"), "8001234567890");

    // An article without loyalty rows or categories is found all the same.
    codice = "X100";
    // The recordset is still open from the first lookup and is handed over again, so the lookup
    // has to cope with reuse.
    ASSERT_TRUE(CercaArticolo(conn(), rs, codice, s1, s2, q, false, silenzioso));
    EXPECT_TRUE(rs.isNull("FIDSCONTO"));
    EXPECT_TRUE(rs.isNull("CM1_SCONTO"));
}

TEST_P(CercaArticoloTest, RepairsCharactersTheReaderSentDifferently) {
    // The start-up default list turns "Û" into "-" and "?" into "_", and the
    // caller's text keeps the repair.
    Risultato r = cerca(QString(QChar(0x00DB)) + "123?4");
    EXPECT_TRUE(r.trovato);
    EXPECT_EQ(r.articolo, "TRATTI");
    // Both characters were replaced in "Û123?4", giving the barcode of TRATTI.
    EXPECT_EQ(r.codice, "-123_4");

    // An apostrophe stays, and is harmless, unless the key is set.
    r = cerca("AB'C");
    // Without the key the apostrophe is neither replaced nor able to break the query.
    EXPECT_FALSE(r.trovato);
    EXPECT_EQ(r.codice, "AB'C");
    // Pairs are separated by commas, and 219 is the decimal code of "Û". The list has no entry for
    // the apostrophe, yet with the key set it is turned into "_" as well, which leads to APOS.
    ini("CONFIG", "SOSTITUZIONIBARCODE", "219§-,?§_");
    r = cerca("AB'C");
    EXPECT_TRUE(r.trovato);
    EXPECT_EQ(r.articolo, "APOS");
    EXPECT_EQ(r.codice, "AB_C");

    // An empty list changes nothing when the key is absent.
    ini("CONFIG", "SOSTITUZIONIBARCODE", "");
    // The default list sits in this global and applies when the key is empty, so both have to be
    // emptied to switch the substitutions off.
    gSostituzioniBarcode.clear();
    r = cerca(QString(QChar(0x00DB)) + "123?4");
    EXPECT_FALSE(r.trovato);
    EXPECT_EQ(r.codice, QString(QChar(0x00DB)) + "123?4");
}

TEST_P(CercaArticoloTest, ACodeIsSearchedBeforeTheSubstitutionsAndKeepsTheCallersText) {
    // The two articles differ by the very character the substitution changes: replacing "?" too
    // early would find ALTRO instead of this one.
    articolo({.codice = "C?1"});
    articolo({.codice = "ALTRO", .barcode = "C_1"});
    Risultato r = cerca("C?1");
    EXPECT_EQ(r.articolo, "C?1");
    EXPECT_EQ(r.codice, "C?1");
    r = cerca("D?1");
    EXPECT_FALSE(r.trovato);
    EXPECT_EQ(r.codice, "D_1") << "the substitutions stay once the code was not found";
    // Case and blanks are ignored for the comparison only; the caller gets its own text back,
    // trailing blank included.
    r = cerca("c?1 ");
    EXPECT_EQ(r.articolo, "C?1");
    EXPECT_EQ(r.codice, "c?1 ");
    // With the code gone the repaired text is the other article's barcode.
    exec("DELETE FROM ARTICOLI WHERE AR_CODICE = 'C?1'");
    r = cerca("C?1");
    EXPECT_EQ(r.articolo, "ALTRO");
    EXPECT_EQ(r.codice, "C_1");
}

TEST_P(CercaArticoloTest, AMainBarcodeSharedByTwoArticlesGivesBothRows) {
    articolo({.codice = "GEMELLO1", .barcode = "2222"});
    articolo({.codice = "GEMELLO2", .barcode = "2222"});
    db::Recordset rs;
    QString codice = "2222", s1, s2;
    double q = 0;
    bool silenzioso = true;
    // The lookup does not pick one of the twins: it returns true with both rows, and the caller
    // has to walk the recordset to notice the second.
    ASSERT_TRUE(CercaArticolo(conn(), rs, codice, s1, s2, q, false, silenzioso));
    QStringList trovati;
    for (; !rs.eof(); rs.moveNext())
        trovati << rs.text("AR_CODICE");
    // Sorted because the order of the two rows is not part of what is checked.
    trovati.sort();
    EXPECT_EQ(trovati, (QStringList{"GEMELLO1", "GEMELLO2"}));
    // A code is one row, even when it is also another article's barcode.
    codice = "X100";
    // X100 is also the barcode of X300, but a match by code ends the search before barcodes are
    // considered.
    ASSERT_TRUE(CercaArticolo(conn(), rs, codice, s1, s2, q, false, silenzioso));
    rs.moveNext();
    EXPECT_TRUE(rs.eof());
}

TEST_P(CercaArticoloTest, TellsTheOperatorOnceWhenNothingMatches) {
    msgs.expect("Codice o barcode inesistenti", mb::OK);
    Risultato r = cerca("NOPE", false, false);
    EXPECT_FALSE(r.trovato);
    EXPECT_EQ(r.quantita, 1);
    // Fatal on purpose: the lines below read the first message, which must exist.
    ASSERT_EQ(msgs.shown().size(), 1);
    EXPECT_EQ(msgs.shown().front().kind, BoxKind::Library);
    EXPECT_EQ(msgs.shown().front().buttons, 8);

    // An empty text is a code like any other.
    msgs.expect("Codice o barcode inesistenti", mb::OK);
    r = cerca("   ", false, false);
    EXPECT_FALSE(r.trovato);

    // Without a new-barcode window the association is not offered.
    msgs.expect("Codice o barcode inesistenti", mb::OK);
    // The association is asked for, but with no window installed the lookup falls back to the
    // plain notice. The silent flag stays false, unlike after a cancelled window.
    r = cerca("NOPE", true, false);
    EXPECT_FALSE(r.trovato);
    EXPECT_FALSE(r.silenzioso);
}

TEST_P(CercaArticoloTest, AFirstQueryThatFailsEndsWithoutANoticeOfItsOwn) {
    // The lookup reads the loyalty columns from this table, so dropping it makes its first query
    // fail.
    exec("DROP TABLE FIDVALORI");
    msgs.expect("", mb::OK); // the access layer's own message
    const Risultato r = cerca("ART1", false, false);
    EXPECT_FALSE(r.trovato);
    ASSERT_EQ(msgs.shown().size(), 1);
    // A failed query must not be reported as an unknown code; the single message is the one about
    // the database error.
    EXPECT_FALSE(msgs.shown().front().text.contains("inesistenti"));
}

// Once ANALYZE has seen a catalogue without barcodes, a text that is no
// article's code is still looked up through the indexes, in each variant
// mode: a walk of the table would take thousands of engine steps.
TEST_P(CercaArticoloTest, AnAnalysedCatalogueWithoutBarcodesIsNotWalked) {
    // The step counter below is an SQLite facility and has no counterpart on the other engine.
    if (conn().engine() != db::Engine::SQLite) GTEST_SKIP() << "the embedded engine's planner";
    exec("WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < 3000) "
         "INSERT INTO ARTICOLI (AR_CODICE, AR_DESCRIZIONE) SELECT 'N' || i, 'Senza barcode' FROM n");
    // The seeded barcodes are cleared too, and this has to happen before ANALYZE so that the
    // statistics describe a column holding nothing but nulls.
    exec("UPDATE ARTICOLI SET AR_BARCODE=NULL");
    exec("ANALYZE");
    const QVariant h = conn().database().driver()->handle();
    // The cast below is valid only if the variant really holds this pointer type, so a mismatch
    // must stop the test here.
    ASSERT_STREQ(h.typeName(), "sqlite3*");
    sqlite3* handle = *static_cast<sqlite3* const*>(h.constData());
    int passi = 0;
    // Called after each engine instruction, the function counts and returns 0; any other value
    // would interrupt the running statement.
    sqlite3_progress_handler(
        handle, 1, [](void* n) { return ++*static_cast<int*>(n), 0; }, &passi);
    for (const Varianti v : {Varianti::Nessuna, Varianti::UnLivello, Varianti::DueLivelli}) {
        varianti(v);
        passi = 0;
        // The text carries two suffixes, so each mode has something to split before it gives up.
        EXPECT_FALSE(cerca("NESSUNO_01_02").trovato);
        // A walk over more than 3000 articles needs at least one step per row and cannot stay
        // below this limit.
        EXPECT_LT(passi, 3000) << static_cast<int>(v);
    }
    // The handler holds the address of a local counter, so it has to be removed before the test
    // returns.
    sqlite3_progress_handler(handle, 0, nullptr, nullptr);
    // Shows that the generated articles are there and can be found, so the low counts do not come
    // from an empty table.
    EXPECT_EQ(cerca("N17").articolo, "N17");
}

// Takes the place of the new-barcode window for as long as the object lives, recording each
// request and giving the same answer each time. The installed function captures this, so the
// object must stay in place until its destructor removes it.
class NuovoBarcodeFinto {
public:
    explicit NuovoBarcodeFinto(RispostaNuovoBarcode risposta) : m_risposta(std::move(risposta)) {
        setFinestraNuovoBarcode([this](const RichiestaNuovoBarcode& r) {
            richieste.push_back(r);
            return m_risposta;
        });
    }
    // Removes whatever window is installed, including one set by another instance, so two of these
    // should not overlap.
    ~NuovoBarcodeFinto() { setFinestraNuovoBarcode({}); }
    std::vector<RichiestaNuovoBarcode> richieste;

private:
    RispostaNuovoBarcode m_risposta;
};

TEST_P(CercaArticoloTest, CancellingTheAssociationSilencesTheLookupAndWritesNothing) {
    // The default answer carries no confirmation and stands for a cancelled window.
    NuovoBarcodeFinto finestra({});
    const Risultato r = cerca("9999", true, false);
    EXPECT_FALSE(r.trovato);
    // The lookup raises the silent flag itself: the operator has already dismissed the window, so
    // no notice follows, and none is registered as expected.
    EXPECT_TRUE(r.silenzioso);
    EXPECT_EQ(count("SELECT COUNT(*) FROM BARCODE WHERE BC_BARCODE='9999'"), 0);
    ASSERT_EQ(finestra.richieste.size(), 1u);
    EXPECT_EQ(finestra.richieste[0].codice, "9999");
}

TEST_P(CercaArticoloTest, AConfirmedAssociationIsFoundAtTheNextScan) {
    ClockGuard clock(QDateTime(QDate(2024, 3, 15), QTime(10, 20, 30)));
    // One caption is enough for the one-level mode, so the second variant in the answer has to be
    // disregarded.
    gNomeSpec1 = "Taglia";
    RispostaNuovoBarcode ok;
    ok.confermato = true;
    ok.articolo = "ART1";
    // A list entry is the caption, a run of blanks and then the code, here padded to ten
    // characters. The lookup must return just "M".
    ok.voceSpec1 = "Media" + QString(100, ' ') + "M         ";
    ok.voceSpec2 = "Blu" + QString(100, ' ') + "BL        ";
    // The quantity is typed text with a decimal comma and has to arrive as 1.5.
    ok.quantita = "1,5";
    {
        // The window exists only inside this block, so the later scan can succeed only through the
        // stored row.
        NuovoBarcodeFinto finestra(ok);
        // The blanks around the scanned text are dropped before storing: the row is read back
        // under the bare digits.
        const Risultato r = cerca(" 8888888888888 ", true, false);
        EXPECT_TRUE(r.trovato);
        EXPECT_EQ(r.articolo, "ART1");
        EXPECT_EQ(r.spec1, "M");
        EXPECT_EQ(r.spec2, "") << "variant 2 is not read in the one-level mode";
        EXPECT_EQ(r.quantita, 1.5);
        ASSERT_EQ(finestra.richieste.size(), 1u);
        EXPECT_FALSE(finestra.richieste[0].usaSpec2);
        EXPECT_FALSE(finestra.richieste[0].modale);
    }
    // Only the first four columns are compared as text; the time is checked on its own as a date
    // below.
    EXPECT_EQ(rows("SELECT BC_ARTICOLO, BC_SPEC1, BC_SPEC2, BC_QUANTITA, BC_UMOD FROM BARCODE WHERE "
                   "BC_BARCODE='8888888888888'")
                  .value(0)
                  .section('|', 0, 3),
              "ART1|M||1.5");
    EXPECT_EQ(dateTime("SELECT BC_UMOD FROM BARCODE WHERE BC_BARCODE='8888888888888'"),
              QDateTime(QDate(2024, 3, 15), QTime(10, 20, 30)));

    // No window is needed any more.
    const Risultato again = cerca("8888888888888", true, false);
    EXPECT_TRUE(again.trovato);
    EXPECT_EQ(again.spec1, "M");
    EXPECT_EQ(again.quantita, 1.5);
}

TEST_P(CercaArticoloTest, OffersTheWindowModallyForAMissingArticleInTheTwoLevelMode) {
    gNomeSpec1 = "Taglia";
    gNomeSpec2 = "Colore";
    RispostaNuovoBarcode ok;
    ok.confermato = true;
    ok.articolo = "X100";
    ok.voceSpec1 = "S" + QString(100, ' ') + "S";
    ok.voceSpec2 = "Rosso" + QString(100, ' ') + "R";
    // An explicit 0 must survive, although a stored pack of 0 is turned into 1 in this mode.
    ok.quantita = "0";
    NuovoBarcodeFinto finestra(ok);
    // This code has a barcode row, but its article does not exist. In the two-level mode that is
    // enough to open the window, and the article chosen there is returned.
    const Risultato r = cerca("7000000000028", true, false);
    EXPECT_TRUE(r.trovato);
    EXPECT_EQ(r.articolo, "X100");
    EXPECT_EQ(r.spec1, "S");
    EXPECT_EQ(r.spec2, "R");
    EXPECT_EQ(r.quantita, 0) << "the typed quantity is returned as it is";
    ASSERT_EQ(finestra.richieste.size(), 1u);
    EXPECT_TRUE(finestra.richieste[0].modale);
    EXPECT_TRUE(finestra.richieste[0].usaSpec2);
    // The code already had a row: the second one is refused and ignored.
    EXPECT_EQ(rows("SELECT BC_ARTICOLO FROM BARCODE WHERE BC_BARCODE='7000000000028'"),
              QStringList{"SPARITO"});
}

TEST_P(CercaArticoloTest, AnAssociationWithAnUnknownArticleIsWrittenButNotFound) {
    RispostaNuovoBarcode ok;
    ok.confermato = true;
    ok.articolo = "NESSUNO";
    ok.quantita = "2";
    {
        NuovoBarcodeFinto finestra(ok);
        // The window was confirmed, yet the search that follows the write finds no article, so the
        // usual notice still comes.
        msgs.expect("Codice o barcode inesistenti", mb::OK);
        const Risultato r = cerca("5555", true, false);
        EXPECT_FALSE(r.trovato);
        // The typed quantity stays with the caller, whereas a failed search without an association
        // gives 1.
        EXPECT_EQ(r.quantita, 2);
        EXPECT_EQ(finestra.richieste.size(), 1u);
    }
    EXPECT_EQ(rows("SELECT BC_ARTICOLO FROM BARCODE WHERE BC_BARCODE='5555'"), QStringList{"NESSUNO"});
    // Plain mode: a row naming a missing article gets the notice, no window.
    NuovoBarcodeFinto finestra(ok);
    msgs.expect("Codice o barcode inesistenti", mb::OK);
    EXPECT_FALSE(cerca("5555", true, false).trovato);
    // Here the barcode row already exists, so the plain mode does not ask again. In the two-level
    // test above, a row of the same kind did open the window.
    EXPECT_TRUE(finestra.richieste.empty());
}

} // namespace

BN_ON_BOTH_ENGINES(CercaArticoloTest);

} // namespace bn::test
