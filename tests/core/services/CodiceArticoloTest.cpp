// The conditions on a row's article code: the folded code alone matches the
// rows the case-blind comparison matches, and on the server a popular code is
// counted once.
#include "core/services/ServiceSupport.h"
#include "tests/support/ServicesFixture.h"

#include <QRegularExpression>

namespace bn::test {
namespace {

class CodiceArticoloTest : public ServicesTest {
protected:
    // 30,000 rows: POP in one of twenty, the others over a thousand codes,
    // and a few codes like it or in another case.
    void riempi() {
        const QString serie = isSqlite()
                                  ? QStringLiteral("(WITH RECURSIVE s(i) AS (SELECT 0 UNION ALL SELECT i + 1 "
                                                   "FROM s WHERE i < 29999) SELECT i FROM s) n")
                                  : QStringLiteral("generate_series(0, 29999) i");
        exec(QStringLiteral(
                 "INSERT INTO MOVIMENTI_RIGHE (RV_CODPV, RV_ID, RV_RIGA, RV_CODART) SELECT 'NEG1', i, 1, "
                 "CASE WHEN i % 20 = 0 THEN 'POP' ELSE 'X' || (i % 1000) END FROM ") +
             serie);
        const char* simili[] = {"POP1",  "PO",       "pop ",        "Caffè", "CAFFÈ",
                                "caffé", "GiftCard", "CARDSCALARE", "ß"};
        int id = 30000;
        for (const char* codice : simili)
            exec("INSERT INTO MOVIMENTI_RIGHE (RV_CODPV, RV_ID, RV_RIGA, RV_CODART) VALUES ('NEG1', ?, 1, ?)",
                 {id++, QString::fromUtf8(codice)});
    }
    int righe(const QString& condizione, const QVariantList& valori) {
        return count("SELECT COUNT(*) FROM MOVIMENTI_RIGHE WHERE " + condizione, valori);
    }
};

// Whatever the case asked, among codes alike, the folded code finds the rows the case-blind
// comparison finds, no more and no fewer, on either engine.
TEST_P(CodiceArticoloTest, TheFoldedCodeMatchesTheRowsTheCaseBlindCodeMatches) {
    riempi();
    // The file engine folds the ASCII letters only.
    const std::pair<const char*, int> casi[] = {
        {"pop", 1500},
        {"POP", 1500},
        {"Pop1", 1},
        {"PO", 1},
        {"pop ", 1},
        {"nessuno", 0},
        {"caffè", isSqlite() ? 1 : 2},
        {"CAFFÉ", isSqlite() ? 0 : 1},
        {"GIFTCARD", 1},
        {"cardscalare", 1},
        {"SS", 0},
        {"ß", 1},
    };
    for (const auto& [codice, attese] : casi) {
        QVariantList uguale, ripiegato;
        const QString u =
            services::codiceUguale(conn().engine(), "RV_CODART", QString::fromUtf8(codice), uguale);
        const QString r =
            services::codiceRipiegato(conn().engine(), "RV_CODART", QString::fromUtf8(codice), ripiegato);
        EXPECT_EQ(righe(r, ripiegato), attese) << codice;
        EXPECT_EQ(righe(r, ripiegato), righe(u, uguale)) << codice;
    }
}

// The planner counts a popular code once: given the case-blind comparison
// beside the folded one it multiplied their shares and expected a
// twentieth of the code's rows, and joined them one by one.
TEST_P(CodiceArticoloTest, APopularCodesRowsAreExpectedInFullOnTheServer) {
    if (isSqlite()) GTEST_SKIP() << "the file engine's planner keeps no share of each code";
    riempi();
    exec("ANALYZE MOVIMENTI_RIGHE");
    QVariantList valori;
    const QString sql =
        "EXPLAIN SELECT * FROM MOVIMENTI_RIGHE WHERE " +
        services::codiceRipiegato(conn().engine(), "RV_CODART", QStringLiteral("pop"), valori);
    const QString piano = rows(sql, valori).join('\n');
    const QRegularExpressionMatch m = QRegularExpression("rows=(\\d+)").match(piano);
    ASSERT_TRUE(m.hasMatch()) << piano.toStdString();
    EXPECT_GE(m.captured(1).toInt(), 750) << piano.toStdString();
    EXPECT_LE(m.captured(1).toInt(), 3000) << piano.toStdString();
}

BN_ON_BOTH_ENGINES(CodiceArticoloTest);

} // namespace
} // namespace bn::test
