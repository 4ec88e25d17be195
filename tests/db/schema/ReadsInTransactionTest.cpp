// The upgrade reads the catalog and the rows it repairs inside its
// transaction; every row of a result must arrive there too.
#include "db/Connection.h"
#include "tests/support/TestDatabase.h"

#include <QSqlQuery>
#include <gtest/gtest.h>

namespace bn::test {
namespace {

class ReadsInTransaction : public DbTest {};

TEST_P(ReadsInTransaction, AForwardOnlyResultKeepsAllItsRows) {
    conn().execute("CREATE TABLE X (A INT)");
    conn().execute("INSERT INTO X VALUES (5), (6), (7)");
    db::Transaction tx(conn());
    QSqlQuery q(conn().database());
    q.setForwardOnly(true);
    conn().run(q, "SELECT A FROM X WHERE A > ? ORDER BY A", {0});
    QList<int> seen;
    while (q.next())
        seen << q.value(0).toInt();
    EXPECT_EQ(seen, (QList<int>{5, 6, 7}));
}

BN_ON_BOTH_ENGINES(ReadsInTransaction);

} // namespace
} // namespace bn::test
