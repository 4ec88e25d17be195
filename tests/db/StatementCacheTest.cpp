// The prepared statements a connection keeps: lent once at a time, bounded,
// and never left stale by a schema change, a failure or a reopening.
#include "db/StatementCache.h"

#include "base/Currency.h"

#include "db/Connection.h"
#include "db/DbAccess.h"
#include "db/Recordset.h"
#include "tests/support/ScriptedMessages.h"
#include "tests/support/TestDatabase.h"

#include <QSqlQuery>
#include <QSqlRecord>

#include <atomic>
#include <chrono>
#include <thread>
#include <gtest/gtest.h>

namespace bn::db {
namespace {

// The cache's own rules, on a database file.
class StatementCacheRules : public ::testing::Test {
protected:
    void SetUp() override {
        conn = tdb.connect();
        conn->execute("CREATE TABLE T (K INTEGER PRIMARY KEY, V VARCHAR(10))");
        conn->execute("INSERT INTO T VALUES (1, 'uno'), (2, 'due'), (3, 'tre')");
    }
    // Runs a statement lent by the cache, as the connection does.
    static void runOn(CachedStatement& st, const QString& sql) {
        ASSERT_TRUE(st.prepared() || st->prepare(sql)) << sql.toStdString();
        ASSERT_TRUE(st->exec());
        st.keep();
    }
    static QString text(int n) { return QStringLiteral("SELECT V FROM T WHERE K = %1").arg(n); }

    test::TestDatabase tdb{test::Engine::SQLite};
    std::unique_ptr<Connection> conn;
};

TEST_F(StatementCacheRules, LendsAFreeStatementAgainAndAnotherOneWhileItIsBusy) {
    StatementCache cache;
    QSqlQuery* first = nullptr;
    {
        CachedStatement st = cache.acquire(conn->database(), text(1));
        EXPECT_FALSE(st.prepared());
        runOn(st, text(1));
        first = &st.query();
    }
    CachedStatement again = cache.acquire(conn->database(), text(1));
    EXPECT_TRUE(again.prepared());
    EXPECT_EQ(&again.query(), first);
    runOn(again, text(1));
    ASSERT_TRUE(again->next());

    // Lent out and half read: a second user gets one of its own.
    CachedStatement other = cache.acquire(conn->database(), text(1));
    EXPECT_FALSE(other.prepared());
    EXPECT_NE(&other.query(), first);
    runOn(other, text(1));
    ASSERT_TRUE(other->next());
    EXPECT_EQ(other->value(0).toString(), "uno");
    EXPECT_EQ(again->value(0).toString(), "uno");
    EXPECT_EQ(cache.size(), 1);
}

TEST_F(StatementCacheRules, AStatementWhoseRunFailedIsNotLentAgain) {
    StatementCache cache;
    const QString sql = "INSERT INTO T VALUES (?, 'x')";
    {
        CachedStatement st = cache.acquire(conn->database(), sql);
        ASSERT_TRUE(st->prepare(sql));
        st->bindValue(0, 1);
        EXPECT_FALSE(st->exec()); // duplicate key: not kept
    }
    CachedStatement st = cache.acquire(conn->database(), sql);
    EXPECT_FALSE(st.prepared());
    ASSERT_TRUE(st->prepare(sql));
    st->bindValue(0, 4);
    EXPECT_TRUE(st->exec());
}

TEST_F(StatementCacheRules, KeepsTheMostRecentlyUsedWithinItsBound) {
    StatementCache cache(3);
    for (int n : {1, 2, 3, 1, 4}) { // 2 is the least recently used when 4 comes
        CachedStatement st = cache.acquire(conn->database(), text(n));
        runOn(st, text(n));
    }
    EXPECT_EQ(cache.size(), 3);
    const struct {
        int n;
        bool kept;
    } cases[] = {{1, true}, {3, true}, {4, true}, {2, false}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.n);
        CachedStatement st = cache.acquire(conn->database(), text(c.n));
        EXPECT_EQ(st.prepared(), c.kept);
        runOn(st, text(c.n));
    }
}

TEST_F(StatementCacheRules, AStatementLentOutIsNeitherEvictedNorForgottenUnderItsReader) {
    StatementCache cache(1);
    CachedStatement reader = cache.acquire(conn->database(), "SELECT K FROM T ORDER BY K");
    runOn(reader, "SELECT K FROM T ORDER BY K");
    ASSERT_TRUE(reader->next());
    for (int n = 1; n <= 3; ++n) {
        CachedStatement st = cache.acquire(conn->database(), text(n));
        runOn(st, text(n));
    }
    cache.clear();
    // The reader goes on where it was.
    ASSERT_TRUE(reader->next());
    EXPECT_EQ(reader->value(0).toInt(), 2);
    reader.reset();
    EXPECT_FALSE(cache.acquire(conn->database(), "SELECT K FROM T ORDER BY K").prepared());
}

// A read on the engine's own statement hands out each column under the name
// and with the type the driver gives, as the rows of a recordset; what a
// column is declared as follows the table when another connection remakes
// it with the same names.
TEST_F(StatementCacheRules, AKeptReadTypesItsColumnsAsTheDriverDoes) {
    conn->execute("CREATE TABLE X (N INTEGER, R REAL, S VARCHAR(10), D DATETIME, B BLOB, E VARCHAR(10))");
    conn->execute("INSERT INTO X (N, R, S, D, B, E) VALUES (?, 2.5, 'due', '2024-02-29 08:05:00', ?, NULL)",
                  {qlonglong(5000000000), QByteArray("\x00\xff", 2)});
    const QString sql = "SELECT N, R, S, \"D\", B, E, N + R AS \"n+r\", NULL AS Z FROM X WHERE S = ?";
    QSqlQuery driver(conn->database());
    ASSERT_TRUE(driver.prepare(sql));
    driver.bindValue(0, "due");
    ASSERT_TRUE(driver.exec() && driver.next());
    for (int run = 0; run < 2; ++run) {
        SCOPED_TRACE(run);
        Recordset rs;
        rs.open(sql, *conn, cursortype::ForwardOnly, locktype::ReadOnly, {"due"});
        ASSERT_FALSE(rs.eof());
        ASSERT_EQ(rs.fieldCount(), driver.record().count());
        for (int i = 0; i < rs.fieldCount(); ++i) {
            SCOPED_TRACE(driver.record().fieldName(i).toStdString());
            EXPECT_EQ(rs.fieldName(i), driver.record().fieldName(i));
            const QVariant want = driver.value(i);
            const QVariant got = rs.value(i);
            if (rs.fieldName(i) == "D") {
                EXPECT_EQ(got.toDateTime(), QDateTime(QDate(2024, 2, 29), QTime(8, 5)));
            } else if (want.isNull()) {
                EXPECT_TRUE(got.isNull());
            } else {
                EXPECT_EQ(got.metaType(), want.metaType());
                EXPECT_EQ(got, want);
            }
        }
    }

    driver.finish();

    const QString byKey = "SELECT * FROM T WHERE K = ?";
    auto second = [&] {
        Recordset rs;
        rs.open(byKey, *conn, cursortype::ForwardOnly, locktype::ReadOnly, {1});
        return rs.value("V");
    };
    EXPECT_EQ(second().metaType().id(), QMetaType::QString);
    auto other = tdb.connect();
    other->execute("DROP TABLE T");
    other->execute("CREATE TABLE T (K INTEGER PRIMARY KEY, V DATETIME)");
    other->execute("INSERT INTO T VALUES (1, '2024-01-31 23:59:58')");
    EXPECT_EQ(second(), QVariant(QDateTime(QDate(2024, 1, 31), QTime(23, 59, 58))));
}

// The connection's use of its cache, on both engines.
class StatementReuse : public test::DbTest {
protected:
    void SetUp() override {
        test::DbTest::SetUp();
        if (IsSkipped() || HasFatalFailure())
            return;
        conn().execute("CREATE TABLE T (K INTEGER PRIMARY KEY, V VARCHAR(10))");
        for (int k = 1; k <= 5; ++k)
            conn().execute("INSERT INTO T VALUES (?, ?)", {k, QStringLiteral("v%1").arg(k)});
    }
    void TearDown() override {
        setLockRetryPause(5);
        gAdoSilenzioso = false;
        test::DbTest::TearDown();
    }
    QStringList columns(Connection& c, int key) {
        Recordset rs;
        rs.open("SELECT * FROM T WHERE K = ?", c, cursortype::ForwardOnly, locktype::ReadOnly, {key});
        QStringList out;
        for (int i = 0; i < rs.fieldCount(); ++i)
            out << rs.fieldName(i).toUpper() + "=" + (rs.eof() ? QString("-") : rs.value(i).toString());
        return out;
    }
};

TEST_P(StatementReuse, EachUseReadsItsOwnValuesWhileAnotherReaderIsOpen) {
    Recordset outer;
    outer.open("SELECT K, V FROM T WHERE K >= ? ORDER BY K", conn(), cursortype::ForwardOnly, locktype::ReadOnly,
               {2});
    ASSERT_FALSE(outer.eof());
    EXPECT_EQ(outer.integer("K"), 2);
    // The same text again, with other values, while the first is mid-way.
    for (int from : {4, 1, 5, 6}) {
        SCOPED_TRACE(from);
        Recordset inner;
        inner.open("SELECT K, V FROM T WHERE K >= ? ORDER BY K", conn(), cursortype::ForwardOnly,
                   locktype::ReadOnly, {from});
        EXPECT_EQ(inner.eof(), from > 5);
        if (!inner.eof()) {
            EXPECT_EQ(inner.integer("K"), from);
        }
        EXPECT_EQ(conn().scalar("SELECT V FROM T WHERE K >= ? ORDER BY K", {from}).toString(),
                  from > 5 ? QString() : QStringLiteral("v%1").arg(from));
    }
    QList<int64_t> rest;
    for (; !outer.eof(); outer.moveNext())
        rest << outer.integer("K");
    EXPECT_EQ(rest, (QList<int64_t>{2, 3, 4, 5}));
}

TEST_P(StatementReuse, ReadsOfEveryKindGiveTheSameAnswerEachTimeInsideATransaction) {
    const struct {
        const char* sql;
        QVariantList params;
        QString answer; // the first column of each row, joined by ","
    } cases[] = {
        {"SELECT COUNT(*) FROM T WHERE ? IS NULL", {QVariant()}, "5"},
        {"SELECT COUNT(*) FROM T WHERE ? IS NULL", {"x"}, "0"},
        {"SELECT ? || V FROM T WHERE K = ?", {"x", 1}, "xv1"},
        {"SELECT K FROM T WHERE K = ?", {1.0}, "1"},
        {"SELECT K FROM T WHERE K = ?", {2.5}, ""},
        {"SELECT K FROM T WHERE K < ? ORDER BY K", {qlonglong(5000000000)}, "1,2,3,4,5"},
        {"SELECT K FROM T ORDER BY K LIMIT ?", {2}, "1,2"},
        {"SELECT SUBSTR(V, ?, ?) FROM T WHERE K = ?", {2, 1, 3}, "3"},
        {"SELECT K FROM T WHERE V LIKE ? ORDER BY K", {"v_"}, "1,2,3,4,5"},
        {"SELECT K FROM T WHERE V = ? OR K = ?", {"v2", -1}, "2"},
        // a "?" in a comment is no mark, on the server's prepared form too
        {"SELECT K FROM T /* K = ? */ WHERE K = ?", {4}, "4"},
        {"SELECT K FROM T WHERE K = ? -- or ?\n ORDER BY K", {5}, "5"},
    };
    Transaction tx(conn());
    for (int round = 0; round < 2; ++round)
        for (const auto& c : cases) {
            SCOPED_TRACE(std::string(c.sql) + " round " + std::to_string(round));
            QStringList got;
            try {
                Recordset rs;
                rs.open(c.sql, conn(), cursortype::ForwardOnly, locktype::ReadOnly, c.params);
                for (; !rs.eof(); rs.moveNext())
                    got << rs.value(0).toString();
            } catch (const DbError& e) {
                ADD_FAILURE() << e.description().toStdString();
            }
            EXPECT_EQ(got.join(","), c.answer);
        }
    // The transaction is still good for a write.
    EXPECT_EQ(conn().execute("INSERT INTO T (K, V) VALUES (?, ?)", {6, "sei"}), 1);
    tx.commit();
    EXPECT_EQ(conn().scalar("SELECT V FROM T WHERE K = ?", {6}).toString(), "sei");
}

TEST_P(StatementReuse, AStatementUsedBeforeSeesTheTableAsAChangedSchemaLeftIt) {
    EXPECT_EQ(columns(conn(), 1), (QStringList{"K=1", "V=v1"}));
    auto other = tdb().connect();
    EXPECT_EQ(columns(*other, 2), (QStringList{"K=2", "V=v2"}));

    // Changed here, and by another workstation that had used it as well.
    conn().execute("ALTER TABLE T ADD COLUMN W INTEGER");
    conn().execute("UPDATE T SET W = K * 10");
    EXPECT_EQ(columns(conn(), 1), (QStringList{"K=1", "V=v1", "W=10"}));
    EXPECT_EQ(columns(*other, 2), (QStringList{"K=2", "V=v2", "W=20"}));

    other->execute("DROP TABLE T");
    other->execute("CREATE TABLE T (K INTEGER PRIMARY KEY, Z VARCHAR(10))");
    other->execute("INSERT INTO T VALUES (1, 'nuovo')");
    EXPECT_EQ(columns(conn(), 1), (QStringList{"K=1", "Z=nuovo"}));
    EXPECT_EQ(columns(*other, 1), (QStringList{"K=1", "Z=nuovo"}));

    // A table gone fails as it always did, and works again once back.
    other->execute("DROP TABLE T");
    EXPECT_THROW(columns(conn(), 1), DbError);
    other->execute("CREATE TABLE T (K INTEGER PRIMARY KEY, V VARCHAR(10))");
    EXPECT_EQ(columns(conn(), 1), (QStringList{"K=-", "V=-"}));
}

TEST_P(StatementReuse, AFailedRunLeavesTheStatementUsableInAndOutOfATransaction) {
    const QString insert = "INSERT INTO T (K, V) VALUES (?, ?)";
    EXPECT_THROW(conn().execute(insert, {1, "dup"}), DbError);
    EXPECT_EQ(conn().execute(insert, {6, "sei"}), 1);
    {
        Transaction tx(conn());
        try {
            conn().execute(insert, {2, "dup"});
            ADD_FAILURE() << "a duplicate key was written";
        } catch (const DbError&) {
            EXPECT_EQ(conn().errors().last().sqlState, sqlstate::DuplicateKey);
        }
        EXPECT_EQ(conn().execute(insert, {7, "sette"}), 1);
        tx.commit();
    }
    EXPECT_EQ(conn().scalar("SELECT COUNT(*) FROM T WHERE K > ?", {5}).toInt(), 2);
    EXPECT_EQ(conn().scalar("SELECT V FROM T WHERE K = ?", {2}).toString(), "v2");
}

// A write with values stores each kind of value as the driver's own binding
// stores it, and counts the rows it changed.
TEST_P(StatementReuse, WritesStoreEveryKindOfValueAsTheDriverStoresIt) {
    conn().execute("CREATE TABLE W (K INTEGER PRIMARY KEY, T VARCHAR(10), N DOUBLE PRECISION, I BIGINT, "
                   "D TIMESTAMP, M DECIMAL(19,4), B SMALLINT)");
    const QDateTime quando(QDate(2024, 2, 29), QTime(23, 59, 58));
    const struct {
        const char* nome;
        QVariantList valori; // T, N, I, D, M, B
    } casi[] = {
        {"texts, empty and null", {QString(""), QVariant(), QVariant(), QVariant(), QVariant(), QVariant()}},
        {"a null text", {QString(), 1.5, 2, quando, QVariant::fromValue(Currency::fromDecimalText("1.2345")), true}},
        {"numbers of every width", {QStringLiteral("àè'\""), -0.25, qlonglong(5000000000), quando,
                                     QVariant::fromValue(Currency::fromInt(-7)), false}},
        {"a single-precision number", {QStringLiteral("x"), 2.5f, 3u, quando, 4.75, 1}},
        {"small kinds, also in a text column", {0.5f, 0.1f, short(-3), quando, 0.3f, ushort(1)}},
        {"long numbers, and an accent after plain letters",
         {QStringLiteral("abcdè€"), 0.1 + 0.2, qlonglong(-9007199254740993LL), quando, 123456.789, short(-1)}},
        {"large and small numbers", {QStringLiteral("z"), 1e20, int(-2147483647 - 1), quando, -0.0001, 0}},
    };
    const QString stato = "SELECT T, N, I, D, M, B FROM W WHERE K = ?";
    const auto riga = [&](int k) {
        QSqlQuery q(conn().database());
        conn().run(q, stato, {k});
        QStringList out;
        if (q.next())
            for (int i = 0; i < 6; ++i)
                out << (q.value(i).isNull() ? QStringLiteral("<null>") : q.value(i).toString());
        return out;
    };
    int k = 0;
    for (const auto& c : casi) {
        SCOPED_TRACE(c.nome);
        const QString insert = "INSERT INTO W (K, T, N, I, D, M, B) VALUES (?, ?, ?, ?, ?, ?, ?)";
        QSqlQuery driver(conn().database());
        conn().run(driver, insert, QVariantList{++k} + c.valori);
        EXPECT_EQ(conn().execute(insert, QVariantList{++k} + c.valori), 1);
        EXPECT_EQ(riga(k), riga(k - 1));
        // Inside an atomic transaction the write waits and goes with the
        // commit (on the server, bound the way batches bind).
        {
            AtomicTransaction tx(conn());
            conn().executeLater(insert, QVariantList{++k} + c.valori);
            tx.commit();
        }
        EXPECT_EQ(riga(k), riga(k - 2));
    }
    EXPECT_EQ(conn().execute("UPDATE W SET T = ? WHERE K > ?", {"dopo", 4}), 17);
    EXPECT_EQ(conn().execute("UPDATE W SET T = ? WHERE K > ?", {"mai", 100}), 0);
    EXPECT_EQ(conn().execute("DELETE FROM W WHERE K <= ?", {2}), 2);
    EXPECT_EQ(conn().scalar("SELECT COUNT(*) FROM W WHERE T = ?", {"dopo"}).toInt(), 17);
}

// The texts a statement is given stay its own through all its rows, whatever
// else runs on the connection meanwhile; a write of many texts stores each
// as given (plain, accented, empty, longer than a short buffer, quoted).
TEST_P(StatementReuse, TextValuesStayTheStatementsOwnWhileOthersRun) {
    conn().execute("CREATE TABLE U (K INTEGER PRIMARY KEY, V VARCHAR(400))");
    const QString lungo = QString(300, QLatin1Char('x')) + QStringLiteral("è");
    const QStringList testi{"v1", QStringLiteral("città"), "", lungo, "l'\"olio\"", "v2", QString(257, QLatin1Char('y'))};
    QString insert = "INSERT INTO U (K, V) VALUES ";
    QVariantList valori;
    for (qsizetype i = 0; i < testi.size(); ++i) {
        insert += i ? ",(?, ?)" : "(?, ?)";
        valori << int(i + 1) << testi[i];
    }
    EXPECT_EQ(conn().execute(insert, valori), testi.size());

    Recordset rs;
    rs.open("SELECT K FROM U WHERE V = ? OR V = ? OR V = ? ORDER BY K", conn(), cursortype::ForwardOnly,
            locktype::ReadOnly, {QStringLiteral("città"), lungo, "v2"});
    ASSERT_FALSE(rs.eof());
    EXPECT_EQ(rs.integer("K"), 2);
    // Other texts bound by other statements while the read is half-way.
    EXPECT_EQ(conn().scalar("SELECT K FROM U WHERE V = ?", {"v1"}).toInt(), 1);
    EXPECT_EQ(conn().execute("INSERT INTO T (K, V) VALUES (?, ?), (?, ?)", {6, QStringLiteral("ààààà"), 7, "zz"}), 2);
    QList<int64_t> resto;
    for (rs.moveNext(); !rs.eof(); rs.moveNext())
        resto << rs.integer("K");
    EXPECT_EQ(resto, (QList<int64_t>{4, 6}));
    for (qsizetype i = 0; i < testi.size(); ++i)
        EXPECT_EQ(conn().scalar("SELECT V FROM U WHERE K = ?", {int(i + 1)}).toString(), testi[i]) << i;
}

// A write returning a value (a counter's step, a new row's id) gives it and
// is complete, or raises its failure; one-value reads answer as the
// driver's reads do. Each use runs the statement again, inside a transaction
// or on its own.
TEST_P(StatementReuse, WritesReturningAValueAndOneValueReadsAnswerEveryTime) {
    conn().execute("CREATE TABLE C (K INTEGER PRIMARY KEY, N INTEGER CHECK (N < 100), X VARCHAR(3))");
    conn().execute("INSERT INTO C (K, N) VALUES (1, 0)");
    const QString passo = "UPDATE C SET N = COALESCE(N, 0) + 1 WHERE K = ? RETURNING N";
    for (int volta = 1; volta <= 3; ++volta) {
        Transaction tx(conn());
        EXPECT_EQ(conn().scalar(passo, {1}).toInt(), volta);
        tx.commit();
    }
    EXPECT_EQ(conn().scalar(passo, {1}).toInt(), 4);
    EXPECT_TRUE(conn().scalar(passo, {99}).isNull()); // no row: nothing returned
    EXPECT_EQ(conn().insertReturningId("INSERT INTO C (K, N) VALUES (?, ?)", "K", {7, 0}), 7);

    // Refused writes: nothing stored, the error raised, the statement usable.
    EXPECT_THROW(conn().insertReturningId("INSERT INTO C (K, N) VALUES (?, ?)", "K", {7, 1}), DbError);
    EXPECT_EQ(conn().errors().last().sqlState, sqlstate::DuplicateKey);
    EXPECT_THROW(conn().scalar("UPDATE C SET N = ? WHERE K = ? RETURNING N", {1000, 1}), DbError);
    EXPECT_EQ(conn().insertReturningId("INSERT INTO C (K, N) VALUES (?, ?)", "K", {8, 1}), 8);
    EXPECT_EQ(conn().scalar("SELECT SUM(N) FROM C WHERE K <> ?", {0}).toInt(), 5);
    EXPECT_TRUE(conn().scalar("SELECT X FROM C WHERE K = ?", {1}).isNull());
    EXPECT_TRUE(conn().scalar("SELECT N FROM C WHERE K = ?", {99}).isNull());
    EXPECT_EQ(conn().scalar("SELECT COUNT(*) FROM C").toInt(), 3);

    // An identity column: each new row's number, the first of a multi-row
    // insert, none for a refused one.
    conn().execute(conn().engine() == Engine::SQLite
                       ? "CREATE TABLE A (ID INTEGER PRIMARY KEY AUTOINCREMENT, N INTEGER CHECK (N < 100))"
                       : "CREATE TABLE A (ID SERIAL PRIMARY KEY, N INTEGER CHECK (N < 100))");
    EXPECT_EQ(conn().insertReturningId("INSERT INTO A (N) VALUES (?)", "ID", {1}), 1);
    EXPECT_EQ(conn().insertReturningId("INSERT INTO A (N) VALUES (?)", "ID", {2}), 2);
    EXPECT_EQ(conn().insertReturningId("INSERT INTO A (N) VALUES (?), (?)", "ID", {3, 4}), 3);
    EXPECT_THROW(conn().insertReturningId("INSERT INTO A (N) VALUES (?)", "ID", {1000}), DbError);
    {
        Transaction tx(conn());
        const qlonglong id = conn().insertReturningId("INSERT INTO A (N) VALUES (?)", "ID", {5});
        EXPECT_EQ(conn().scalar("SELECT N FROM A WHERE ID = ?", {id}).toInt(), 5);
        tx.commit();
    }
    EXPECT_EQ(conn().scalar("SELECT COUNT(*) FROM A").toInt(), 5);

    // Inside a transaction rolled back, the steps are undone with the rest.
    {
        Transaction tx(conn());
        EXPECT_EQ(conn().scalar(passo, {1}).toInt(), 5);
    }
    EXPECT_EQ(conn().scalar("SELECT N FROM C WHERE K = ?", {1}).toInt(), 4);
}

// A write that meets another workstation's open write waits for it and then
// runs on what it committed (it must not start from an older snapshot).
TEST_P(StatementReuse, AWriteWaitsForAnotherWorkstationsWriteAndRunsAfterIt) {
    Connection::setLockWaitMs(10000);
    auto questa = tdb().connect();
    Connection::setLockWaitMs(200);
    std::atomic<bool> scritto{false};
    std::atomic<bool> errore{false};
    std::thread altra([&] {
        try {
            auto c = tdb().connect();
            c->begin();
            c->execute("UPDATE T SET V = ? WHERE K = ?", {"altra", 2});
            scritto = true;
            std::this_thread::sleep_for(std::chrono::milliseconds(300));
            c->commit();
        } catch (...) {
            errore = true;
            scritto = true;
        }
    });
    while (!scritto)
        std::this_thread::yield();
    try {
        EXPECT_EQ(questa->execute("UPDATE T SET V = V || ? WHERE K = ?", {"+q", 2}), 1);
    } catch (const DbError& e) {
        ADD_FAILURE() << e.description().toStdString();
    }
    altra.join();
    ASSERT_FALSE(errore);
    EXPECT_EQ(conn().scalar("SELECT V FROM T WHERE K = ?", {2}).toString(), "altra+q");
}

TEST_P(StatementReuse, ALockedRowIsRetriedOnAStatementUsedBefore) {
    setLockRetryPause(0.01);
    test::ScriptedMessages boxes;
    const QString update = "UPDATE T SET V = ? WHERE K = ?";
    ASSERT_TRUE(EseguiSQL(conn(), update, false, {"prima", 1}));
    auto other = tdb().connect();
    other->begin();
    other->execute("UPDATE T SET V = 'altro' WHERE K = 1");

    int32_t err = 0;
    EXPECT_FALSE(EseguiSQL(conn(), update, err, true, {"persa", 1}));
    EXPECT_EQ(err, adoerr::ProviderFailure);
    boxes.expect("Record bloccato da un'altro utente.", mb::Retry, [&] { other->commit(); });
    EXPECT_TRUE(EseguiSQL(conn(), update, false, {"dopo", 1}));
    EXPECT_EQ(conn().scalar("SELECT V FROM T WHERE K = ?", {1}).toString(), "dopo");
}

TEST_P(StatementReuse, AReopenedConnectionStartsAfresh) {
    const QString read = "SELECT V FROM T WHERE K = ?";
    EXPECT_EQ(conn().scalar(read, {1}).toString(), "v1");

    test::TestDatabase second(GetParam());
    ASSERT_TRUE(second.problem().isEmpty()) << second.problem().toStdString();
    {
        auto setup = second.connect();
        setup->execute("CREATE TABLE T (K INTEGER PRIMARY KEY, V VARCHAR(10))");
        setup->execute("INSERT INTO T VALUES (1, 'altrove')");
    }
    conn().close();
    EXPECT_THROW(conn().scalar(read, {1}), DbError);
    conn().open(second.connectionString());
    EXPECT_EQ(conn().scalar(read, {1}).toString(), "altrove");
    conn().open(tdb().connectionString());
    EXPECT_EQ(conn().scalar(read, {1}).toString(), "v1");
}

BN_ON_BOTH_ENGINES(StatementReuse);

} // namespace
} // namespace bn::db
