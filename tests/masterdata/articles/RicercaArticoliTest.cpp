/*
 * Checks the article search of both engines against a small catalogue: which articles a text
 * finds, in which order, and which categories are listed for it. A search goes from
 * ricercaArticoli, which builds the query, to ModelloRisultati, which runs it and fetches the rows
 * in blocks. Code searches may first narrow the articles through candidatiCodice, and the results
 * must be the same with or without that step. The last test looks at the server's query plans to
 * see how much was read.
 */
#include "masterdata/articles/RicercaArticoli.h"

#include "tests/masterdata/articles/ArticoliFixture.h"
#include "tests/support/PlanGuard.h"

namespace bn::test {
namespace {

using articoli::ModoRicerca;
using articoli::TipoCategoria;

// P3 and D2 are hidden, P3 has an empty barcode, and D2 is reachable through a further barcode.
// The cases below depend on these combinations.
class RicercaArticoliTest : public ArticoliTest {
protected:
    void SetUp() override {
        ArticoliTest::SetUp();
        // Returning from the base SetUp does not end this one, so a skip or failure there is
        // checked before the inserts.
        if (IsSkipped() || HasFatalFailure()) return;
        exec(QStringLiteral("INSERT INTO RDC_REPARTI (RP_ID,RP_DESCRIZIONE,RP_CODIVA) VALUES (2,'Casa',1)"));
        exec(QStringLiteral("INSERT INTO CATMER1 (CM1_CODICE,CM1_DESCRIZIONE) VALUES ('PAS','Pasta')"));
        exec(QStringLiteral("INSERT INTO CATMER1 (CM1_CODICE,CM1_DESCRIZIONE) VALUES ('DET','Detersivi')"));
        auto art = [&](const char* codice, const char* barcode, const char* descr, int reparto, const char* cat,
                       bool nascosto) {
            exec(QStringLiteral("INSERT INTO ARTICOLI (AR_CODICE,AR_BARCODE,AR_DESCRIZIONE,AR_REPARTO,AR_CATMER1,"
                                "AR_NASCOSTO,AR_PREZZO) VALUES (?,?,?,?,?,?,1.5)"),
                 {QString::fromLatin1(codice), QString::fromLatin1(barcode), QString::fromUtf8(descr), reparto,
                  QString::fromLatin1(cat), nascosto});
        };
        art("P1", "8001", "Penne rigate", 1, "PAS", false);
        art("P2", "8002", "Spaghetti", 1, "PAS", false);
        art("P3", "", "Pasta all'uovo", 1, "PAS", true);
        art("D1", "9001", "Detersivo piatti", 2, "DET", false);
        art("D2", "9002", "Detersivo lavatrice", 2, "DET", true);
        // P1 gets two further barcodes, so a join that is not reduced would list it twice. The one
        // of D2 leads to a hidden article in department 2.
        barcode(QStringLiteral("7001"), QStringLiteral("P1"), QString(), QString(), 1);
        barcode(QStringLiteral("7002"), QStringLiteral("P1"), QString(), QString(), 6);
        barcode(QStringLiteral("7003"), QStringLiteral("D2"), QString(), QString(), 1);
    }

    QStringList cerca(TipoCategoria tipo, const QString& chiave, const QString& testo, ModoRicerca modo,
                      bool nascondi) {
        // Runs the search as the result list does and fetches until nothing is left, so the
        // comparison covers all rows and not just the first block.
        articoli::ModelloRisultati m;
        m.cerca(conn(), articoli::ricercaArticoli(conn(), tipo, chiave, testo, modo, nascondi));
        while (m.canFetchMore({})) m.fetchMore({});
        QStringList out;
        for (int i = 0; i < m.rowCount(); ++i) out << m.codice(i);
        return out;
    }
    // Gives each category as key=description, in the order returned, including the entry * for
    // everything.
    QStringList categorie(TipoCategoria tipo, const QString& testo, ModoRicerca modo) {
        QStringList out;
        for (const auto& v : articoli::leggiCategorie(conn(), tipo, testo, modo)) out << v.chiave + "=" + v.descrizione;
        return out;
    }
};

TEST_P(RicercaArticoliTest, RicercaArticoli) {
    struct Caso {
        TipoCategoria tipo;
        const char* chiave;
        const char* testo;
        ModoRicerca modo;
        bool nascondi;
        QStringList attesi; // in description order
    };
    const auto inizio = ModoRicerca::InizioDescrizione;
    const auto contenuto = ModoRicerca::ContenutoDescrizione;
    const auto codice = ModoRicerca::CodiceBarcode;
    const auto reparto = TipoCategoria::Reparto;
    const auto cat1 = TipoCategoria::Categoria1;
    // The order follows the descriptions: Detersivo lavatrice (D2), Detersivo piatti (D1), Pasta
    // all'uovo (P3), Penne rigate (P1), Spaghetti (P2). Hiding takes out D2 and P3. As piatti is
    // not at the start of a description, the same text finds nothing in one mode and D1 in the
    // other.
    const Caso casi[] = {
        {reparto, "*", "", inizio, false, {"D2", "D1", "P3", "P1", "P2"}},
        {reparto, "*", "", inizio, true, {"D1", "P1", "P2"}},
        {reparto, "1", "", inizio, false, {"P3", "P1", "P2"}},
        {cat1, "DET", "", inizio, false, {"D2", "D1"}},
        {reparto, "*", "deter", inizio, false, {"D2", "D1"}},
        {reparto, "*", "piatti", inizio, false, {}},
        {reparto, "*", "piatti", contenuto, false, {"D1"}},
        // Letters of either case, and the pattern's own wildcards, as on
        // both engines (the server through its index of the descriptions'
        // three-letter pieces).
        {reparto, "*", "PiAtTi", contenuto, false, {"D1"}},
        {reparto, "*", "pia%ti", contenuto, false, {"D1"}},
        {reparto, "*", "pi_tti", contenuto, false, {"D1"}},
        {reparto, "*", "all'uovo", contenuto, false, {"P3"}},
        {reparto, "*", "'", contenuto, false, {"P3"}},
        // Code or barcode: once however many further barcodes it has.
        {reparto, "*", "P1", codice, false, {"P1"}},
        {reparto, "*", "7002", codice, false, {"P1"}},
        {reparto, "*", "9001", codice, false, {"D1"}},
        {reparto, "*", "D", codice, false, {"D2", "D1"}},
        // Bracketed: the category and the hidden filter hold for every way
        // of matching, also a further barcode.
        {reparto, "1", "7003", codice, false, {}},
        {reparto, "*", "7003", codice, true, {}},
        {reparto, "*", "9002", codice, true, {}},
        {reparto, "2", "7003", codice, false, {"D2"}},
    };
    for (const Caso& c : casi)
        EXPECT_EQ(cerca(c.tipo, QString::fromLatin1(c.chiave), QString::fromUtf8(c.testo), c.modo, c.nascondi),
                  c.attesi)
            << c.chiave << " '" << c.testo << "' " << static_cast<int>(c.modo) << " " << c.nascondi;
}

TEST_P(RicercaArticoliTest, ListaCategorie) {
    // The entry for everything comes first and is present even when no category matches.
    EXPECT_EQ(categorie(TipoCategoria::Categoria1, {}, ModoRicerca::InizioDescrizione),
              (QStringList{"*=----- tutto -----", "DET=Detersivi", "PAS=Pasta"}));
    EXPECT_EQ(categorie(TipoCategoria::Reparto, QStringLiteral("Spag"), ModoRicerca::InizioDescrizione),
              (QStringList{"*=----- tutto -----", "1=Alimentari"}));
    // Only the hidden P3 contains uovo, and its category is still listed: this list takes no
    // account of the hidden flag.
    EXPECT_EQ(categorie(TipoCategoria::Categoria1, QStringLiteral("uovo"), ModoRicerca::ContenutoDescrizione),
              (QStringList{"*=----- tutto -----", "PAS=Pasta"}));
    EXPECT_EQ(categorie(TipoCategoria::Categoria1, QStringLiteral("UOVO"), ModoRicerca::ContenutoDescrizione),
              (QStringList{"*=----- tutto -----", "PAS=Pasta"}));
    // Code/barcode: only articles that have further barcodes count.
    EXPECT_EQ(categorie(TipoCategoria::Reparto, QStringLiteral("9001"), ModoRicerca::CodiceBarcode),
              QStringList{"*=----- tutto -----"});
    // 7003 is a further barcode of D2, which leads to department 2.
    EXPECT_EQ(categorie(TipoCategoria::Reparto, QStringLiteral("7003"), ModoRicerca::CodiceBarcode),
              (QStringList{"*=----- tutto -----", "2=Casa"}));
}

// A fragment of three characters or more is looked for through the index of
// the codes' pieces; shorter ones, and wildcards between them, row by row:
// the results are the same.
TEST_P(RicercaArticoliTest, FrammentiDiCodice) {
    auto art = [&](const QString& codice, const char* descr) {
        exec(QStringLiteral("INSERT INTO ARTICOLI (AR_CODICE,AR_DESCRIZIONE,AR_REPARTO) VALUES (?,?,1)"),
             {codice, QString::fromLatin1(descr)});
    };
    art(QStringLiteral("ABC123"), "Zucchero");
    art(QStringLiteral("XABC9"), "Farina");
    const auto codice = ModoRicerca::CodiceBarcode;
    auto trova = [&](const char* testo) {
        return cerca(TipoCategoria::Reparto, QStringLiteral("*"), QString::fromLatin1(testo), codice, false);
    };
    // indice tells whether the fragment should go through the index. What counts is an unbroken
    // run of three characters: abc%9 has one, bc%9 and a_c do not. The blanks around BC1 are
    // dropped first.
    const struct {
        const char* testo;
        bool indice;
        QStringList attesi;
    } casi[] = {
        {"1", false, {"D1", "P1", "ABC123"}},
        {"c1", false, {"ABC123"}},
        {"abc", true, {"XABC9", "ABC123"}},
        {" BC1 ", true, {"ABC123"}},
        {"bc%9", false, {"XABC9"}},
        {"abc%9", true, {"XABC9"}},
        {"a_c", false, {"XABC9", "ABC123"}},
        {"7002", true, {"P1"}},
        {"9002", true, {"D2"}},
        {"zzz", true, {}},
    };
    for (const auto& c : casi) {
        SCOPED_TRACE(c.testo);
        // An empty statement means that the index is not used. That differs from finding nothing:
        // zzz goes through the index and has no result.
        EXPECT_EQ(!articoli::candidatiCodice(conn(), QString::fromLatin1(c.testo)).sql.isEmpty(), c.indice);
        EXPECT_EQ(trova(c.testo), c.attesi);
    }

    // The index follows new, renamed and deleted codes, also short ones and
    // ones holding a double quote.
    art(QStringLiteral("Q\"ABCD"), "Sale");
    // A rename must remove the pieces of the old code as well as add the new ones. Otherwise abc
    // would still lead to the article now called NEW777.
    exec(QStringLiteral("UPDATE ARTICOLI SET AR_CODICE='NEW777' WHERE AR_CODICE='ABC123'"));
    exec(QStringLiteral("UPDATE ARTICOLI SET AR_CODICE='Q\"ABCE' WHERE AR_CODICE='Q\"ABCD'"));
    // P2 and P9 are shorter than one three-character piece, so they test the upkeep of the index
    // for codes that the indexed lookup cannot find.
    exec(QStringLiteral("UPDATE ARTICOLI SET AR_CODICE='P9' WHERE AR_CODICE='P2'"));
    exec(QStringLiteral("DELETE FROM ARTICOLI WHERE AR_CODICE IN ('XABC9', 'D1')"));
    EXPECT_EQ(trova("abc"), QStringList{"Q\"ABCE"});
    EXPECT_EQ(trova("W77"), QStringList{"NEW777"});
    // This code was renamed to end in ABCE, so abcd finding nothing shows that the old entry is
    // gone.
    EXPECT_EQ(trova("abcd"), QStringList());
    EXPECT_EQ(trova("P9"), QStringList{"P9"});
    // The index is a table of its own only on the embedded engine. Equal counts alone could hide a
    // leftover entry balanced by a missing one, hence the second check for entries without an
    // article.
    if (conn().engine() == db::Engine::SQLite) {
        EXPECT_EQ(conn().scalar(QStringLiteral("SELECT COUNT(*) FROM ARTICOLI_TRGM")).toInt(),
                  conn().scalar(QStringLiteral("SELECT COUNT(*) FROM ARTICOLI")).toInt());
        EXPECT_EQ(conn().scalar(QStringLiteral("SELECT COUNT(*) FROM ARTICOLI_TRGM WHERE CODICE NOT IN "
                                               "(SELECT AR_CODICE FROM ARTICOLI)"))
                      .toInt(),
                  0);
    }

    // A fragment most codes hold is read by description, as before.
    exec(QStringLiteral("WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i+1 FROM n WHERE i<%1) "
                        "INSERT INTO ARTICOLI (AR_CODICE,AR_DESCRIZIONE) SELECT 'XYZ' || CAST(i AS VARCHAR(5)), "
                        "'Zeta' FROM n")
             .arg(articoli::kMassimoCandidati));
    // With kMassimoCandidati matching codes the index no longer narrows enough and is given up.
    // The search must still return them all.
    EXPECT_TRUE(articoli::candidatiCodice(conn(), QStringLiteral("xyz")).sql.isEmpty());
    EXPECT_EQ(trova("xyz").size(), articoli::kMassimoCandidati);
    // The longer fragment matches a single code, so the result stays exact in a catalogue full of
    // similar ones.
    EXPECT_EQ(trova("XYZ1999"), QStringList{"XYZ1999"});
}

TEST_P(RicercaArticoliTest, IRisultatiArrivanoUnaSchermataAllaVolta) {
    exec(QStringLiteral("WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i+1 FROM n WHERE i<250) "
                        "INSERT INTO ARTICOLI (AR_CODICE,AR_DESCRIZIONE) SELECT 'X' || CAST(i AS VARCHAR(5)), "
                        "'Zeta' FROM n"));
    articoli::ModelloRisultati m;
    m.cerca(conn(), articoli::interrogazioneArticoli(TipoCategoria::Reparto, QStringLiteral("*"), {},
                                                     ModoRicerca::InizioDescrizione, false));
    // The search itself reads the first block only; the rest waits for fetchMore. The full count
    // is the 250 new articles plus the 5 of the fixture, so the new ones are found under *
    // although they have no department.
    EXPECT_EQ(m.rowCount(), articoli::ModelloRisultati::kBlocco);
    EXPECT_TRUE(m.canFetchMore({}));
    while (m.canFetchMore({})) m.fetchMore({});
    EXPECT_EQ(m.rowCount(), 255);
    // The first row by description is D2, whose price 1.5 is shown with two decimals and a comma.
    EXPECT_EQ(m.data(m.index(0, 2)).toString(), QStringLiteral("1,50"));
}

// A fragment nearly every description holds lists its categories from one
// matching article of each, not by matching the whole catalogue: on the
// server the plans show what each step read (the embedded engine has no
// such record; the lists themselves are checked above on both).
TEST_P(RicercaArticoliTest, UnFrammentoComuneNonLeggeTuttoIlCatalogo) {
    if (isSqlite()) return;
    // Even numbers go to department 1 and category PAS, odd ones to department 2 and DET. Each
    // category thus has 10000 matches, and one of them is enough to list it.
    exec(QStringLiteral("WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i+1 FROM n WHERE i<20000) "
                        "INSERT INTO ARTICOLI (AR_CODICE,AR_DESCRIZIONE,AR_REPARTO,AR_CATMER1) SELECT 'Z' || "
                        "CAST(i AS VARCHAR(6)), 'Zeta comune ' || CAST(i AS VARCHAR(6)), 1 + i % 2, CASE WHEN i % 2 "
                        "= 0 THEN 'PAS' ELSE 'DET' END FROM n"));
    // Without fresh statistics the planner would not know about the 20000 new rows and could
    // choose other plans than on a real catalogue.
    exec(QStringLiteral("ANALYZE"));
    PlanGuard piani(conn());
    // If the plans cannot be recorded the test has to stop here, since the checks at the end would
    // say nothing.
    ASSERT_EQ(piani.problem(), QString());
    const auto contenuto = ModoRicerca::ContenutoDescrizione;
    const struct {
        TipoCategoria tipo;
        const char* testo;
        ModoRicerca modo;
        QStringList attese;
    } casi[] = {
        {TipoCategoria::Reparto, "COMUNE", contenuto, {"*=----- tutto -----", "1=Alimentari", "2=Casa"}},
        {TipoCategoria::Categoria1, "comune", contenuto, {"*=----- tutto -----", "DET=Detersivi", "PAS=Pasta"}},
        {TipoCategoria::Reparto, "zeta", ModoRicerca::InizioDescrizione,
         {"*=----- tutto -----", "1=Alimentari", "2=Casa"}},
    };
    for (const auto& c : casi) {
        SCOPED_TRACE(c.testo);
        EXPECT_EQ(categorie(c.tipo, QString::fromLatin1(c.testo), c.modo), c.attese);
    }
    // An empty record would also contain no whole reads, so the next check means something only if
    // at least one scan was seen.
    ASSERT_FALSE(piani.scans().empty());
    EXPECT_EQ(piani.wholeReads(), QStringList());
}

// Instantiates the TEST_P bodies above for both engines; the plan test returns at once on SQLite.
BN_ON_BOTH_ENGINES(RicercaArticoliTest);

} // namespace
} // namespace bn::test
