// The customer search: its condition, the rows it finds on both engines,
// and the result model that reads a screenful at a time.
#include "masterdata/customers/RicercaClienti.h"

#include "tests/support/ServicesFixture.h"

namespace bn::test {
namespace {

using clienti::FiltriRicerca;

// Filters are trimmed and blank ones add no term. The tax filter looks in two columns and so binds
// its value twice; the brackets keep its OR from swallowing the other conditions. Typed text, such
// as the apostrophe of "d'a", goes only into the bound values.
TEST(CondizioneRicerca, TermsInOrderWithTheirValuesBound) {
    const struct {
        FiltriRicerca filtri;
        const char* testo;
        QStringList valori;
    } casi[] = {
        {{}, "", {}},
        {{" ", "", "  ", "", false}, "", {}},
        {{"d'a", "", "", "", false}, "WHERE CF_COGNOME LIKE ?", {"%d'a%"}},
        {{"ros", "", "", "mail", false}, "WHERE CF_COGNOME LIKE ? AND CF_EMAIL LIKE ?", {"%ros%", "%mail%"}},
        {{"", " an ", "RSS", "", true}, "WHERE CF_NOME LIKE ? AND (CF_CF_PIVA LIKE ? OR CF_CODFISC LIKE ?) AND CF_ISCLI <> 0",
         {"%an%", "%RSS%", "%RSS%"}},
    };
    for (const auto& c : casi) {
        const auto r = clienti::condizioneRicerca(c.filtri);
        EXPECT_EQ(r.testo, QString::fromUtf8(c.testo));
        QStringList valori;
        for (const QVariant& v : r.valori)
            valori << v.toString();
        EXPECT_EQ(valori, c.valori) << c.testo;
    }
}

class RicercaClientiTest : public ServicesTest {
protected:
    void SetUp() override {
        ServicesTest::SetUp();
        if (IsSkipped() || HasFatalFailure()) return;
        const char* righe[][7] = {
            // store, code, surname, first name, VAT, tax code, customer
            {"NEG1", "C1", "Rossi", "Mario", "01234567890", nullptr, "1"},
            {"NEG2", "C1", "Rossini", "Anna", "", "RSSNNA80A41F205X", "1"},
            {"NEG1", "F1", "D'Amico", "Lia", "", nullptr, "0"},
            {"NEG1", "F2", "Bianchi Srl", nullptr, "", nullptr, "0"},
            {"NEG1", "C2", "Bianchini", "Nicolò", "", nullptr, "1"},
        };
        for (const auto& r : righe)
            exec("INSERT INTO CLIFOR (CF_CODPV, CF_CODICE, CF_COGNOME, CF_NOME, CF_CF_PIVA, CF_CODFISC, CF_ISCLI, "
                 "CF_EMAIL) VALUES (?,?,?,?,?,?,?,?)",
                 {r[0], r[1], r[2], r[3] ? QVariant(QString::fromUtf8(r[3])) : QVariant(), r[4],
                  r[5] ? QVariant(r[5]) : QVariant(), QString(r[6]).toInt(),
                  QString::fromLatin1(r[1]).toLower() + "@mail.it"});
    }
    // Loads block after block until the model has no more, then returns the keys as "store|code"
    // in the order shown. Comparing the lists therefore checks the sorting too.
    QStringList trova(const FiltriRicerca& f) {
        clienti::ModelloRicercaClienti m;
        EXPECT_TRUE(m.cerca(conn(), f));
        while (m.canFetchMore({}))
            m.fetchMore({});
        QStringList out;
        for (int i = 0; i < m.rowCount(); ++i)
            out << m.chiave(i);
        return out;
    }
};

TEST_P(RicercaClientiTest, FindsAcrossStoresByEachFilter) {
    // Rows come back by surname. "NICOL" matches whatever the case, "45678" matches in the middle
    // of a VAT number, and "RSSNNA" is found in the tax code. "bianchi_" needs one more character,
    // which the blank of "Bianchi Srl" and the n of "Bianchini" both supply. With customers only,
    // F2 drops out because its flag is 0.
    const struct {
        FiltriRicerca filtri;
        QStringList attesi;
    } casi[] = {
        {{}, {"NEG1|F2", "NEG1|C2", "NEG1|F1", "NEG1|C1", "NEG2|C1"}},
        {{"ross", "", "", "", false}, {"NEG1|C1", "NEG2|C1"}},
        {{"d'a", "", "", "", false}, {"NEG1|F1"}},
        {{"", "NICOL", "", "", false}, {"NEG1|C2"}},
        {{"", "", "RSSNNA", "", false}, {"NEG2|C1"}},
        {{"", "", "45678", "", false}, {"NEG1|C1"}},
        {{"bianchi_", "", "", "", false}, {"NEG1|F2", "NEG1|C2"}}, // _ stays a wildcard
        {{"bianchi", "", "", "", true}, {"NEG1|C2"}},
        {{"", "", "", "f2@", false}, {"NEG1|F2"}},
        {{"nessuno", "", "", "", false}, {}},
    };
    for (const auto& c : casi)
        EXPECT_EQ(trova(c.filtri), c.attesi) << clienti::condizioneRicerca(c.filtri).testo;
}

TEST_P(RicercaClientiTest, TheModelReadsABlockAtATime) {
    exec("DELETE FROM CLIFOR");
    // 20 rows more than a block give one full read and one partial read. The surnames are padded
    // to four digits so that their text order is their numeric order.
    for (int i = 0; i < clienti::ModelloRicercaClienti::kRigheBlocco + 20; ++i)
        exec("INSERT INTO CLIFOR (CF_CODPV, CF_CODICE, CF_COGNOME, CF_INDIRIZZO, CF_CITTA) VALUES ('NEG1', ?, ?, "
             "NULL, 'Roma')",
             {QStringLiteral("K%1").arg(i), QStringLiteral("Cognome%1").arg(i, 4, 10, QLatin1Char('0'))});
    clienti::ModelloRicercaClienti m;
    ASSERT_TRUE(m.cerca(conn(), {}));
    // The search itself loads the first block; only the later ones need fetchMore.
    EXPECT_EQ(m.rowCount(), clienti::ModelloRicercaClienti::kRigheBlocco);
    EXPECT_TRUE(m.canFetchMore({}));
    m.fetchMore({});
    EXPECT_EQ(m.rowCount(), clienti::ModelloRicercaClienti::kRigheBlocco + 20);
    EXPECT_FALSE(m.canFetchMore({}));
    // Columns 2, 4 and 5 hold the surname, the address and the city.
    EXPECT_EQ(m.data(m.index(0, 2)).toString(), QStringLiteral("Cognome0000"));
    EXPECT_EQ(m.data(m.index(0, 4)).toString(), QString()) << "a null shows as empty text";
    EXPECT_EQ(m.data(m.index(0, 5)).toString(), QStringLiteral("Roma"));
    EXPECT_EQ(m.headerData(5, Qt::Horizontal).toString(), QStringLiteral("città"));
    // The row count is one past the last index, and such a row gives an empty key.
    EXPECT_EQ(m.chiave(m.rowCount()), QString());
}

BN_ON_BOTH_ENGINES(RicercaClientiTest);

} // namespace
} // namespace bn::test
