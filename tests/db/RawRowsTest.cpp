// Rows read without the driver's values, on both engines: texts as UTF-8,
// numbers, nulls, the server's single-precision type.
#include "db/RawRows.h"

#include "db/Connection.h"
#include "db/StatementCache.h"
#include "tests/support/TestDatabase.h"

#include <string>
#include <gtest/gtest.h>

namespace bn::db {
namespace {

class RawRowsTest : public test::DbTest {
protected:
    void SetUp() override {
        test::DbTest::SetUp();
        if (IsSkipped() || HasFatalFailure())
            return;
        conn().execute("CREATE TABLE T (K INTEGER PRIMARY KEY, V VARCHAR(20), N NUMERIC(19,4), Q REAL)");
        conn().execute("INSERT INTO T VALUES (1, 'Nicolò', 2.5, 0.1), (2, NULL, NULL, NULL), "
                       "(3, '', -1234.5678, 12345.67)");
    }
};

TEST_P(RawRowsTest, TextsNumbersAndNullsOfEveryRow) {
    CachedStatement st = conn().runRead("SELECT K, V, N, Q FROM T ORDER BY K", {});
    RawRows rows(st);
    ASSERT_TRUE(rows.valid());
    EXPECT_EQ(rows.count(), isSqlite() ? -1 : 3);
    QStringList seen;
    while (rows.next()) {
        QStringList c;
        for (int i = 0; i < 4; ++i)
            c << (rows.isNull(i) ? QStringLiteral("null") : QString::fromStdString(std::string(rows.text(i))));
        seen << c.join('|');
        EXPECT_EQ(rows.number(0), seen.size());
        if (rows.isNull(2)) {
            EXPECT_EQ(rows.text(1), "");
            EXPECT_EQ(rows.number(2), 0.0);
            EXPECT_EQ(rows.singleNumber(3), 0.0f);
        }
    }
    EXPECT_FALSE(rows.failed());
    // Texts come whole in UTF-8; numbers as the engine writes them.
    ASSERT_EQ(seen.size(), 3);
    EXPECT_TRUE(seen[0].startsWith("1|Nicolò|2.5")) << seen[0].toStdString();
    EXPECT_TRUE(seen[1] == "2|null|null|null") << seen[1].toStdString();
    EXPECT_TRUE(seen[2].startsWith("3||-1234.5678")) << seen[2].toStdString();
}

TEST_P(RawRowsTest, NumbersReadBackAsTheEngineHoldsThem) {
    CachedStatement st = conn().runRead("SELECT N, Q FROM T WHERE K <> ? ORDER BY K", {2});
    RawRows rows(st);
    ASSERT_TRUE(rows.valid());
    const struct {
        double n;
        float q;
    } attesi[] = {{2.5, 0.1f}, {-1234.5678, 12345.67f}};
    for (const auto& a : attesi) {
        ASSERT_TRUE(rows.next());
        EXPECT_EQ(rows.number(0), a.n);
        // The server keeps REAL in single precision: its text reads back as
        // that very float; the embedded engine keeps a double.
        EXPECT_EQ(rows.single(1), !isSqlite());
        EXPECT_EQ(rows.singleNumber(1), a.q);
        if (isSqlite()) {
            EXPECT_EQ(rows.number(1), a.q == 0.1f ? 0.1 : 12345.67);
        }
    }
    EXPECT_FALSE(rows.next());
    EXPECT_FALSE(rows.single(0));
}

BN_ON_BOTH_ENGINES(RawRowsTest);

} // namespace
} // namespace bn::db
