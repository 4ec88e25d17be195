// The embedded engine's log copied into the database while the till rests:
// only once it is long, never inside a transaction, never past what another
// workstation still reads; and bounded for a till that never rests.
#include "db/Connection.h"
#include "db/LogInPausa.h"
#include "tests/support/TestDatabase.h"

#include <QTest>
#include <gtest/gtest.h>

namespace bn::db {
namespace {

class LogInPausaTest : public test::DbTest {
protected:
    void SetUp() override {
        test::DbTest::SetUp();
        if (IsSkipped() || HasFatalFailure())
            return;
        conn().execute("CREATE TABLE L (ID INTEGER PRIMARY KEY, T TEXT)");
    }
    // One commit of rows that fill most of a page each.
    void committa(int quante = 1) {
        QString sql = QStringLiteral("INSERT INTO L (ID, T) VALUES (?, ?)");
        QVariantList valori{++m_id, QString(3000, QLatin1Char('x'))};
        for (int i = 1; i < quante; ++i) {
            sql += QStringLiteral(", (?, ?)");
            valori << ++m_id << valori.at(1);
        }
        conn().execute(sql, valori);
    }
    // Commits until the log holds at least `pagine` pages.
    void allunga(int pagine) {
        for (int i = 0; i < 20 * pagine && conn().pagineLog() < pagine; ++i)
            committa();
        ASSERT_GE(conn().pagineLog(), pagine);
    }
    int righe(Connection& c) { return c.scalar("SELECT COUNT(*) FROM L").toInt(); }
    int m_id = 0;
};

// On the server there is nothing to copy.
TEST_P(LogInPausaTest, TheServerHasNoLogToCopy) {
    if (isSqlite())
        GTEST_SKIP() << "the embedded engine's case is below";
    committa();
    EXPECT_EQ(conn().logInPausa(), nullptr);
    EXPECT_FALSE(conn().checkpointInPausa());
    EXPECT_EQ(conn().pagineLog(), 0);
}

// A short log waits; a long one is copied whole, and the next commit starts
// the log again from its beginning. The timer after a save does the same.
TEST_P(LogInPausaTest, ALongLogIsCopiedWholeAtRest) {
    if (!isSqlite())
        GTEST_SKIP() << "the embedded engine only";
    committa();
    ASSERT_GT(conn().pagineLog(), 0);
    ASSERT_LT(conn().pagineLog(), LogInPausa::kPagineInPausa);
    EXPECT_FALSE(conn().checkpointInPausa());

    allunga(LogInPausa::kPagineInPausa);
    ASSERT_LT(conn().pagineLog(), LogInPausa::kPagineMassime);
    const int prima = righe(conn());
    EXPECT_TRUE(conn().checkpointInPausa());
    committa();
    EXPECT_LT(conn().pagineLog(), 10);
    auto altra = tdb().connect();
    EXPECT_EQ(righe(*altra), prima + 1);

    allunga(LogInPausa::kPagineInPausa);
    conn().checkpointQuandoInattivo(0);
    EXPECT_TRUE(QTest::qWaitFor([&] { return conn().pagineLog() == 0; }, 30000));
}

// Inside a transaction nothing is copied; a reader on another workstation
// keeps what it reads, and neither waits for the other; once it has read,
// the copy is whole.
TEST_P(LogInPausaTest, TransactionsAndOtherReadersAreLeftAlone) {
    if (!isSqlite())
        GTEST_SKIP() << "the embedded engine only";
    allunga(LogInPausa::kPagineInPausa);
    {
        Transaction tx(conn());
        committa();
        EXPECT_FALSE(conn().checkpointInPausa());
        tx.commit();
    }

    auto lettore = tdb().connect();
    lettore->execute("BEGIN");
    const int visteDalLettore = righe(*lettore);
    allunga(conn().pagineLog() + 20);
    EXPECT_FALSE(conn().checkpointInPausa()); // the pages the reader may still need stay in the log
    committa();                               // the writer does not wait for the reader
    EXPECT_EQ(righe(*lettore), visteDalLettore);
    lettore->execute("COMMIT");
    EXPECT_TRUE(conn().checkpointInPausa());
    EXPECT_EQ(righe(*lettore), righe(conn()));
}

// A till that never rests: the commit that reaches the engine's limit copies
// the log, which then starts again; it never grows past the limit and one
// commit.
TEST_P(LogInPausaTest, ALogNeverCopiedAtRestStaysBounded) {
    if (!isSqlite())
        GTEST_SKIP() << "the embedded engine only";
    int massimo = 0;
    bool ricominciato = false;
    int prima = 0;
    for (int i = 0; i < LogInPausa::kPagineMassime && !ricominciato; ++i) {
        committa(4);
        massimo = std::max(massimo, conn().pagineLog());
        ricominciato = conn().pagineLog() < prima;
        prima = conn().pagineLog();
    }
    EXPECT_TRUE(ricominciato);
    EXPECT_GE(massimo, LogInPausa::kPagineMassime);
    EXPECT_LT(massimo, LogInPausa::kPagineMassime + 10);
}

BN_ON_BOTH_ENGINES(LogInPausaTest);

} // namespace
} // namespace bn::db
