// Statements that wait and go together with the next one (on the server, one
// round trip): order, failures, savepoints, reads taken ahead, the write run
// with the commit.
#include "base/Currency.h"
#include "db/Connection.h"
#include "db/Recordset.h"
#include "db/ServerPipeline.h"
#include "tests/support/TestDatabase.h"

#include <QDateTime>
#include <QSqlQuery>
#include <gtest/gtest.h>
#include <limits>

namespace bn::db {
namespace {

class WritesTogether : public test::DbTest {
protected:
    void SetUp() override {
        test::DbTest::SetUp();
        if (IsSkipped() || HasFatalFailure())
            return;
        conn().execute("CREATE TABLE W (ID INTEGER PRIMARY KEY, Q INTEGER NOT NULL CHECK (Q >= 0), T VARCHAR(20))");
    }
    int count(const char* where = "1=1") {
        return conn().scalar(QStringLiteral("SELECT COUNT(*) FROM W WHERE %1").arg(QLatin1String(where))).toInt();
    }
};

// What waits runs before the statement that takes it along, in the order it
// was asked for: a read sees the writes before it.
TEST_P(WritesTogether, WaitingWritesRunInOrderBeforeTheNextStatement) {
    {
        AtomicTransaction tx(conn());
        conn().executeLater("INSERT INTO W VALUES (?, ?, ?)", {1, 5, QStringLiteral("uno")});
        conn().executeLater("UPDATE W SET Q = Q + ? WHERE ID = ?", {2, 1});
        EXPECT_EQ(conn().scalar("SELECT Q FROM W WHERE ID = ?", {1}).toInt(), 7);
        conn().executeLater("INSERT INTO W VALUES (?, ?, ?), (?, ?, ?)",
                            {2, 1, QStringLiteral("è€"), 3, 0, QVariant()});
        Recordset rs;
        rs.open("SELECT T FROM W WHERE ID >= ? ORDER BY ID", conn(), cursortype::ForwardOnly, locktype::ReadOnly, {2});
        ASSERT_FALSE(rs.eof());
        EXPECT_EQ(rs.text("T"), QStringLiteral("è€"));
        conn().executeLater("DELETE FROM W WHERE ID = ?", {3});
        tx.commit();
    }
    EXPECT_EQ(count(), 2);
    EXPECT_EQ(conn().scalar("SELECT SUM(Q) FROM W").toInt(), 8);
    // Outside an atomic transaction it runs at once.
    conn().executeLater("INSERT INTO W VALUES (4, 4, NULL)");
    EXPECT_EQ(count("ID = 4"), 1);
}

// A refused write that waited is raised by the statement that took it along,
// or by the commit; nothing of the transaction stays.
TEST_P(WritesTogether, AWaitingWriteRefusedFailsWhatTookItAlongAndNothingStays) {
    struct Caso {
        const char* nome;
        bool perCommit;
    };
    for (const Caso& c : {Caso{"next statement", false}, Caso{"commit", true}}) {
        SCOPED_TRACE(c.nome);
        {
            AtomicTransaction tx(conn());
            conn().execute("INSERT INTO W VALUES (10, 1, 'a')");
            // The check refuses it: the embedded engine at once.
            bool subito = false;
            try {
                conn().executeLater("INSERT INTO W VALUES (11, -1, 'b')");
            } catch (const DbError&) {
                subito = true;
            }
            EXPECT_EQ(subito, isSqlite());
            if (subito) {
            } else if (c.perCommit) {
                EXPECT_THROW(tx.commit(), DbError);
            } else {
                EXPECT_THROW(conn().execute("INSERT INTO W VALUES (12, 1, 'c')"), DbError);
            }
        }
        EXPECT_FALSE(conn().unguarded());
        EXPECT_EQ(conn().transactionDepth(), 0);
        EXPECT_EQ(count(), 0);
        // The connection works on.
        conn().execute("INSERT INTO W VALUES (13, 1, 'd')");
        conn().execute("DELETE FROM W");
    }
}

// A savepoint rolled back undoes what came after it and keeps what waited
// before it; a failure inside it is got over, as the points row of a sale
// is.
TEST_P(WritesTogether, ASavepointRolledBackKeepsWhatWaitedBeforeIt) {
    {
        AtomicTransaction tx(conn());
        conn().executeLater("INSERT INTO W VALUES (1, 1, 'prima')");
        {
            Transaction inner(conn());
            conn().executeLater("INSERT INTO W VALUES (2, 1, 'dentro')");
        } // rolled back
        {
            Transaction inner(conn());
            EXPECT_THROW(conn().execute("INSERT INTO W VALUES (3, -1, 'rifiutata')"), DbError);
        }
        conn().executeLater("INSERT INTO W VALUES (4, 1, 'dopo')");
        tx.commit();
    }
    EXPECT_EQ(count(), 2);
    EXPECT_EQ(count("ID IN (1, 4)"), 2);
}

// A write that waited before a savepoint and is refused while the savepoint
// is rolled back leaves a transaction that cannot commit.
TEST_P(WritesTogether, ARefusalFoundWhileRollingBackASavepointStopsTheCommit) {
    {
        AtomicTransaction tx(conn());
        conn().execute("INSERT INTO W VALUES (1, 1, 'a')");
        bool subito = false; // the embedded engine refuses it at once
        try {
            conn().executeLater("INSERT INTO W VALUES (2, -1, 'b')");
        } catch (const DbError&) {
            subito = true;
        }
        EXPECT_EQ(subito, isSqlite());
        {
            Transaction inner(conn());
            conn().executeLater("INSERT INTO W VALUES (3, 1, 'c')");
        }
        if (!subito) {
            EXPECT_THROW(tx.commit(), DbError);
        }
    }
    EXPECT_EQ(count(), 0);
}

// A write the transaction can do without: its refusal is told once, and
// what waited before and after it is stored, as the points row of a sale.
TEST_P(WritesTogether, AnOptionalWriteRefusedIsToldAndTheRestGoesOn) {
    QStringList detti;
    const auto dire = [&detti](const DbError& e) { detti << e.description(); };
    {
        AtomicTransaction tx(conn());
        conn().executeLater("INSERT INTO W VALUES (1, 1, 'prima')");
        conn().executeLaterOptional("INSERT INTO W VALUES (?, ?, ?)", {2, -1, "rifiutata"}, dire);
        conn().executeLater("INSERT INTO W VALUES (3, 1, 'dopo')");
        conn().executeLaterOptional("INSERT INTO W VALUES (?, ?, ?)", {4, 1, "accettata"}, dire);
        conn().executeLaterOptional("INSERT INTO W VALUES (?, ?, ?)", {5, -5, "rifiutata"}, dire);
        EXPECT_EQ(conn().scalar("SELECT COUNT(*) FROM W").toInt(), 3);
        tx.commit();
    }
    EXPECT_EQ(detti.size(), 2) << detti.join(u'\n').toStdString();
    EXPECT_EQ(count(), 3);
    EXPECT_EQ(count("ID IN (1, 3, 4)"), 3);
}

// A write that may go again: refused, it is asked whether to try again; yes
// undoes its savepoint and sends it again with what followed it, no fails
// the transaction. (The embedded engine runs it at once.)
TEST_P(WritesTogether, ARetriedWriteGoesAgainWithWhatFollowedIt) {
    if (!isSqlite()) {
        conn().execute("CREATE TABLE F (N INTEGER)");
        conn().execute("INSERT INTO F VALUES (1)");
        conn().execute("CREATE FUNCTION ferma() RETURNS trigger AS $$ BEGIN IF EXISTS (SELECT 1 FROM F) THEN "
                       "RAISE EXCEPTION 'fermo' USING ERRCODE = '55P03'; END IF; RETURN NEW; END $$ LANGUAGE plpgsql");
        conn().execute("CREATE TRIGGER ferma BEFORE INSERT ON W FOR EACH ROW WHEN (NEW.ID = 2) EXECUTE FUNCTION ferma()");
    }
    std::unique_ptr<Connection> altra = tdb().connect();
    std::vector<int> tentativi;
    {
        AtomicTransaction tx(conn());
        conn().executeLater("INSERT INTO W VALUES (1, 1, 'prima')");
        conn().executeLaterRetried("INSERT INTO W VALUES (2, 2, 'ritentata')", {},
                                   [&](const DbError& e, int tentativo) {
                                       tentativi.push_back(tentativo);
                                       EXPECT_EQ(e.sqlState(), sqlstate::Locked);
                                       // The second time, what stopped it is gone.
                                       if (tentativo == 2) altra->execute("DELETE FROM F");
                                       return true;
                                   });
        conn().executeLater("INSERT INTO W VALUES (3, 3, 'dopo')");
        tx.commit();
    }
    EXPECT_EQ(tentativi, isSqlite() ? std::vector<int>{} : std::vector<int>({1, 2}));
    EXPECT_EQ(count(), 3);
    if (isSqlite()) return;

    conn().execute("DELETE FROM W");
    conn().execute("INSERT INTO F VALUES (1)");
    {
        AtomicTransaction tx(conn());
        conn().executeLater("INSERT INTO W VALUES (1, 1, 'prima')");
        conn().executeLaterRetried("INSERT INTO W VALUES (2, 2, 'ritentata')", {},
                                   [](const DbError&, int) { return false; });
        EXPECT_THROW(tx.commit(), DbError);
    }
    EXPECT_EQ(count(), 0);
}

// Reads asked for ahead go with the next statement; a read-only recordset
// on the same text and values takes their rows once; different values read
// afresh.
TEST_P(WritesTogether, ReadsAskedAheadAreTakenByTheirRecordset) {
    conn().execute("INSERT INTO W VALUES (1, 3, 'tre'), (2, 4, 'quattro')");
    {
        AtomicTransaction tx(conn());
        conn().executeLater("INSERT INTO W VALUES (3, 5, 'cinque')");
        const QString sql = QStringLiteral("SELECT ID, T, Q FROM W WHERE Q >= ? ORDER BY ID");
        conn().prefetch(sql, {4});
        conn().execute("UPDATE W SET T = 'x' WHERE ID = 1");
        // Changed after the read went: the first recordset shows the rows as
        // they were read ahead (on the server), the next one reads afresh.
        conn().execute("UPDATE W SET T = 'y' WHERE ID = 2");
        for (int volta = 0; volta < 2; ++volta) {
            Recordset rs;
            rs.open(sql, conn(), cursortype::ForwardOnly, locktype::ReadOnly, {4});
            QStringList letti;
            for (; !rs.eof(); rs.moveNext()) letti << rs.text("T") + QString::number(rs.integer("Q"));
            const bool letteInAnticipo = volta == 0 && !isSqlite();
            EXPECT_EQ(letti, QStringList({letteInAnticipo ? "quattro4" : "y4", "cinque5"})) << volta;
        }
        Recordset altro;
        altro.open(sql, conn(), cursortype::ForwardOnly, locktype::ReadOnly, {3});
        EXPECT_EQ(altro.text("T"), QStringLiteral("x"));
        tx.commit();
    }
    EXPECT_EQ(count(), 3);
}

// A row changed through its recordset is written after the writes that
// wait, with them: stored together, or the refusal raised as the row's or
// as theirs, and the row found changed by another connection reported.
TEST_P(WritesTogether, ARowWrittenWithTheWaitingWrites) {
    struct Caso {
        const char* nome;
        int q;               // the row's new quantity
        int attesa;          // the waiting row's quantity
        bool cambiataDaAltri;
        int32_t errore;      // 0: stored
        bool diQuelleInAttesa;
    };
    const Caso casi[] = {
        {"stored", 9, 1, false, 0, false},
        {"the row refused", -1, 1, false, adoerr::MultipleStep, false},
        {"a waiting write refused", 9, -1, false, adoerr::ProviderFailure, true},
        {"changed meanwhile", 9, 1, true, adoerr::RecordChanged, false},
    };
    auto altra = tdb().connect();
    for (const Caso& c : casi) {
        SCOPED_TRACE(c.nome);
        conn().execute("DELETE FROM W");
        conn().execute("INSERT INTO W VALUES (1, 3, 'tre')");
        Recordset rs;
        rs.open("SELECT * FROM W WHERE ID = ?", conn(), cursortype::Keyset, locktype::Optimistic, {1});
        if (c.cambiataDaAltri) altra->execute("UPDATE W SET Q = 4 WHERE ID = 1");
        int32_t errore = 0;
        bool diQuelleInAttesa = false;
        try {
            AtomicTransaction tx(conn());
            conn().executeLater("INSERT INTO W VALUES (2, ?, 'attesa')", {c.attesa});
            rs.setValue("Q", c.q);
            rs.updateWithWaiting();
            EXPECT_EQ(rs.integer("Q"), c.q);
            tx.commit();
        } catch (const DbError& e) {
            errore = e.number();
            diQuelleInAttesa = e.ofEarlierWrite();
        }
        // The embedded engine refuses a waiting write at once.
        if (!(isSqlite() && c.diQuelleInAttesa)) {
            EXPECT_EQ(errore, c.errore);
            EXPECT_EQ(diQuelleInAttesa, c.diQuelleInAttesa);
        }
        EXPECT_EQ(count(), c.errore ? 1 : 2);
        EXPECT_EQ(conn().scalar("SELECT Q FROM W WHERE ID = 1").toInt(),
                  c.errore ? (c.cambiataDaAltri ? 4 : 3) : c.q);
    }
}

// Several statements together, the last after the others have committed.
TEST_P(WritesTogether, StatementsRunTogetherGiveTheirOutcomes) {
    const std::vector<ServerOutcome> esiti = conn().runTogether({
        {QStringLiteral("INSERT INTO W VALUES (?, ?, ?), (?, ?, ?)"), {1, 1, "a", 2, 2, "b"}},
        {QStringLiteral("SELECT T FROM W ORDER BY ID"), {}},
        {QStringLiteral("SELECT COUNT(*) FROM W WHERE Q > ?"), {0}, true},
    });
    ASSERT_EQ(esiti.size(), 3u);
    EXPECT_EQ(esiti[0].rows, 2);
    EXPECT_EQ(esiti[1].firstColumn, QVariantList({"a", "b"}));
    EXPECT_EQ(esiti[2].firstColumn.value(0).toInt(), 2);
    // A refusal is raised; what committed before its sync stays.
    EXPECT_THROW(conn().runTogether({
                     {QStringLiteral("INSERT INTO W VALUES (3, 3, 'c')"), {}},
                     {QStringLiteral("INSERT INTO W VALUES (4, -1, 'd')"), {}, true},
                 }),
                 DbError);
    EXPECT_EQ(count(), 3);
}

// The write asked for at the commit runs with it (on the server); when the
// transaction fails it does not run, and the caller runs it its own way.
TEST_P(WritesTogether, TheWriteAskedForAtTheCommitRunsOnlyWithIt) {
    conn().execute("INSERT INTO W VALUES (1, 1, 'blocco')");
    {
        AtomicTransaction tx(conn());
        conn().executeLater("INSERT INTO W VALUES (2, 2, 'vendita')");
        const bool conCommit = conn().queueAfterCommit("DELETE FROM W WHERE ID = ?", {1});
        EXPECT_EQ(conCommit, !isSqlite());
        tx.commit();
        EXPECT_EQ(conn().afterCommitDone(), conCommit);
    }
    EXPECT_EQ(count("ID = 1"), isSqlite() ? 1 : 0);
    EXPECT_EQ(count("ID = 2"), 1);

    if (isSqlite()) return; // nothing waits there
    conn().execute("DELETE FROM W");
    conn().execute("INSERT INTO W VALUES (1, 1, 'blocco')");
    {
        AtomicTransaction tx(conn());
        conn().executeLater("INSERT INTO W VALUES (2, -2, 'rifiutata')");
        conn().queueAfterCommit("DELETE FROM W WHERE ID = ?", {1});
        EXPECT_THROW(tx.commit(), DbError);
        EXPECT_FALSE(conn().afterCommitDone());
    }
    EXPECT_EQ(count(), 1);
    EXPECT_EQ(count("ID = 1"), 1);
}

// A write asked for ahead runs with the next statement and a later call of
// the same text takes its rows; one never taken stops the commit, since it
// ran anyway (a counter advanced for nothing would leave a gap).
TEST_P(WritesTogether, AWriteAskedAheadIsTakenOnceOrTheCommitIsRefused) {
    conn().execute("INSERT INTO W VALUES (1, 10, 'contatore')");
    const QString avanza = QStringLiteral("UPDATE W SET Q = Q + 1 WHERE ID = 1 RETURNING Q");
    {
        AtomicTransaction tx(conn());
        conn().prefetchWrite(avanza);
        conn().prefetch("SELECT T FROM W WHERE ID = ?", {1});
        // The first call takes the value the write gave; the second runs
        // the write again.
        EXPECT_EQ(conn().scalar(avanza).toInt(), 11);
        EXPECT_EQ(conn().scalar(avanza).toInt(), 12);
        tx.commit();
    }
    EXPECT_EQ(count("Q = 12"), 1);

    {
        AtomicTransaction tx(conn());
        conn().prefetchWrite(avanza);
        conn().executeLater("INSERT INTO W VALUES (2, 2, 'vendita')");
        // On the embedded engine nothing was asked ahead: nothing to refuse.
        if (isSqlite())
            EXPECT_NO_THROW(tx.commit());
        else
            EXPECT_THROW(tx.commit(), DbError);
    }
    EXPECT_EQ(count("Q = 12"), 1);
    EXPECT_EQ(count("ID = 2"), isSqlite() ? 1 : 0);
}

// Statements queued for the opening of the transaction: those ahead of it
// commit on their own, before it; its first statement failing stops all
// that waited with it, and the transaction then rolls back whole.
TEST_P(WritesTogether, TheOpeningCarriesWhatGoesAheadAndAGuard) {
    auto altra = tdb().connect();
    const ServerStatement guardia{QStringLiteral("SELECT 1 / COUNT(*) FROM W WHERE T = ?"), {"via libera"}};
    {
        AtomicTransaction tx(conn());
        const bool inApertura =
            conn().queueAtOpening({{QStringLiteral("INSERT INTO W VALUES (?, 1, ?)"), {1, "via libera"}}}, guardia);
        EXPECT_EQ(inApertura, !isSqlite());
        if (!inApertura) return;
        conn().prefetchWrite("UPDATE W SET Q = Q + 1 WHERE ID = 1 RETURNING Q");
        conn().executeLater("INSERT INTO W VALUES (2, 2, 'dentro')");
        conn().flush();
        // What went ahead is committed; what followed the opening is not.
        EXPECT_EQ(altra->scalar("SELECT COUNT(*) FROM W").toInt(), 1);
        EXPECT_EQ(altra->scalar("SELECT Q FROM W WHERE ID = 1").toInt(), 1);
        EXPECT_EQ(conn().scalar("UPDATE W SET Q = Q + 1 WHERE ID = 1 RETURNING Q").toInt(), 2);
        tx.commit();
    }
    EXPECT_EQ(count(), 2);

    // The guard fails: the write asked ahead never runs, the opening's
    // transaction is lost, what went ahead stays.
    {
        AtomicTransaction tx(conn());
        ASSERT_TRUE(conn().queueAtOpening({{QStringLiteral("INSERT INTO W VALUES (?, 1, ?)"), {3, "avanti"}}},
                                          {guardia.sql, {"nessuno"}}));
        conn().prefetchWrite("UPDATE W SET Q = Q + 1 WHERE ID = 1 RETURNING Q");
        conn().executeLater("INSERT INTO W VALUES (4, 4, 'dentro')");
        EXPECT_THROW(conn().flush(), DbError);
        // Only once: the opening already reached the server.
        EXPECT_FALSE(conn().queueAtOpening({}, guardia));
    }
    conn().clearErrors();
    EXPECT_EQ(count("ID = 3"), 1);
    EXPECT_EQ(count("ID = 4"), 0);
    EXPECT_EQ(count("ID = 1 AND Q = 2"), 1);
    // The connection goes on as usual.
    {
        AtomicTransaction tx(conn());
        conn().executeLater("INSERT INTO W VALUES (5, 5, 'dopo')");
        tx.commit();
    }
    EXPECT_EQ(count("ID = 5"), 1);
}

// Writes sent ahead are answered with the next statement, as waiting writes
// are: their refusal fails that statement, an optional one's is told, and
// the driver reading the database in between finds the connection free.
TEST_P(WritesTogether, WritesSentAheadAreAnsweredWithTheNextStatement) {
    int detti = 0;
    {
        AtomicTransaction tx(conn());
        conn().executeLater("INSERT INTO W VALUES (1, 1, 'uno')");
        conn().executeLaterOptional("INSERT INTO W VALUES (2, -2, 'rifiutata')", {},
                                    [&](const DbError&) { ++detti; });
        conn().sendAhead();
        conn().executeLater("INSERT INTO W VALUES (3, 3, 'tre')");
        // The driver's own statement, with what waits sent first.
        QSqlQuery q(conn().database());
        ASSERT_TRUE(q.exec("SELECT COUNT(*) FROM W"));
        ASSERT_TRUE(q.next());
        EXPECT_EQ(q.value(0).toInt(), 2);
        EXPECT_EQ(detti, 1);
        conn().executeLater("INSERT INTO W VALUES (4, 4, 'quattro')");
        conn().sendAhead();
        EXPECT_EQ(count(), 3);
        tx.commit();
    }
    EXPECT_EQ(count(), 3);
    EXPECT_EQ(detti, 1);

    // A refusal sent ahead fails what follows; nothing of the transaction
    // stays.
    EXPECT_THROW(
        {
            AtomicTransaction tx(conn());
            conn().executeLater("INSERT INTO W VALUES (5, 5, 'cinque')");
            conn().executeLater("INSERT INTO W VALUES (6, -6, 'rifiutata')");
            conn().sendAhead();
            conn().executeLater("INSERT INTO W VALUES (7, 7, 'sette')");
            tx.commit();
        },
        DbError);
    conn().clearErrors();
    EXPECT_EQ(count(), 3);

    // Rolled back with writes still out: nothing stays, and the connection
    // goes on.
    {
        AtomicTransaction tx(conn());
        conn().executeLater("INSERT INTO W VALUES (8, 8, 'otto')");
        conn().sendAhead();
    }
    conn().clearErrors();
    EXPECT_EQ(count(), 3);
    {
        AtomicTransaction tx(conn());
        conn().executeLater("INSERT INTO W VALUES (9, 9, 'nove')");
        conn().sendAhead();
        tx.commit();
    }
    EXPECT_EQ(count("ID = 9"), 1);
}

// Reads asked for after writes went ahead (a sale's opening: the locks out
// first, then the reads the sale needs) are answered together: a read sees
// the writes ahead of it, and a refusal ahead fails the round trip and
// leaves nothing of the transaction.
TEST_P(WritesTogether, ReadsAskedAfterWritesSentAheadSeeThemOrFailWithThem) {
    const QString leggi = QStringLiteral("SELECT COUNT(*) FROM W WHERE Q >= ?");
    {
        AtomicTransaction tx(conn());
        conn().executeLater("INSERT INTO W VALUES (1, 1, 'uno')");
        conn().sendAhead();
        conn().executeLater("INSERT INTO W VALUES (2, 2, 'due')");
        conn().prefetch(leggi, {1});
        conn().flush();
        EXPECT_EQ(conn().scalar(leggi, {1}).toInt(), 2);
        tx.commit();
    }
    EXPECT_EQ(count(), 2);

    for (const bool rifiutoAvanti : {true, false}) {
        SCOPED_TRACE(rifiutoAvanti);
        EXPECT_THROW(
            {
                AtomicTransaction tx(conn());
                conn().executeLater("INSERT INTO W VALUES (3, 3, 'tre')");
                if (rifiutoAvanti) conn().executeLater("INSERT INTO W VALUES (4, -4, 'rifiutata')");
                conn().sendAhead();
                if (!rifiutoAvanti) conn().executeLater("INSERT INTO W VALUES (4, -4, 'rifiutata')");
                conn().prefetch(leggi, {0});
                conn().flush();
                EXPECT_EQ(conn().scalar(leggi, {0}).toInt(), 4) << "not reached";
                tx.commit();
            },
            DbError);
        conn().clearErrors();
        EXPECT_EQ(count(), 2);
    }
}

// Many rows written by one statement store what a VALUES row for each row
// stores, value for value, whatever the texts hold (quotes, backslashes,
// braces, commas, the word NULL, blanks around, letters beyond ASCII); so
// does an upsert's tail that adds to the rows already there.
TEST_P(WritesTogether, RowsInsertedTogetherStoreWhatAValuesRowPerRowStores) {
    const bool server = !isSqlite();
    if (server) {
        conn().execute("CREATE EXTENSION IF NOT EXISTS citext");
        conn().execute("CREATE DOMAIN bn_varchar_12 AS citext CHECK (length(VALUE::text) <= 12)");
    }
    const QString tipi =
        server ? QStringLiteral("C bn_varchar_12, M citext, Q REAL, P numeric(19,4), F smallint, "
                                "D timestamp(0), N INTEGER")
               : QStringLiteral("C VARCHAR(12) COLLATE NOCASE, M TEXT COLLATE NOCASE, Q REAL, "
                                "P DECIMAL(19,4), F SMALLINT, D DATETIME, N INTEGER");
    for (const char* t : {"R_VALUES", "R_INSIEME"})
        conn().execute(
            QStringLiteral("CREATE TABLE %1 (K INTEGER PRIMARY KEY, %2)").arg(QLatin1String(t), tipi));
    const QStringList colonne{"K", "C", "M", "Q", "P", "F", "D", "N"};
    const QDateTime ora(QDate(2026, 12, 15), QTime(10, 0, 30));
    const auto soldi = [](const char* t) {
        return QVariant::fromValue(Currency::fromDecimalText(QLatin1String(t)));
    };
    const std::vector<QVariantList> righe = {
        {1, QStringLiteral("A"), QStringLiteral("plain"), 1.5, soldi("12.3456"), true, ora, 7},
        {2, QStringLiteral(""), QString(), 0.1, soldi("0"), false, ora.addMSecs(600), QVariant()},
        {3, QStringLiteral("è\"{x}"), QStringLiteral("back\\slash, \"quoted\" {braces}"), -2.5e-7,
         soldi("-1.05"), QVariant(), QVariant(), -3},
        {4, QVariant(), QStringLiteral("NULL"), 1e30, QVariant(), true, ora.addDays(-400), 0},
        {5, QStringLiteral(" sp "), QStringLiteral("  Ünïcödé € ,  "), 3.0, soldi("99999.9999"), false, ora,
         1},
    };
    const auto scriviValues = [&](const std::vector<QVariantList>& rr, const QString& coda) {
        QString sql = QStringLiteral("INSERT INTO R_VALUES (K,C,M,Q,P,F,D,N) VALUES ");
        QVariantList valori;
        for (size_t i = 0; i < rr.size(); ++i) {
            sql += (i ? QStringLiteral(",") : QString()) + QStringLiteral("(?,?,?,?,?,?,?,?)");
            valori << rr[i];
        }
        conn().execute(sql + coda, valori);
    };
    const auto righeDi = [&](const char* tabella) {
        std::vector<QVariantList> out;
        Recordset rs;
        rs.open(
            QStringLiteral("SELECT K, C, M, Q, P, F, D, N FROM %1 ORDER BY K").arg(QLatin1String(tabella)),
            conn(), cursortype::ForwardOnly, locktype::ReadOnly);
        for (; !rs.eof(); rs.moveNext()) {
            QVariantList r;
            for (int c = 0; c < 8; ++c)
                r << rs.value(c);
            out.push_back(r);
        }
        return out;
    };

    scriviValues(righe, QString());
    const Connection::Statement insieme = conn().insertRows(QStringLiteral("R_INSIEME"), colonne, righe);
    EXPECT_EQ(insieme.sql.contains(QLatin1String("unnest(")), server) << insieme.sql.toStdString();
    {
        // On the server it waits and goes with the commit.
        AtomicTransaction tx(conn());
        conn().executeLater(insieme.sql, insieme.values);
        tx.commit();
    }
    EXPECT_EQ(righeDi("R_INSIEME"), righeDi("R_VALUES"));
    ASSERT_EQ(righeDi("R_INSIEME").size(), righe.size());

    // As many rows as the upsert below, without its tail: each tail is a
    // statement of its own.
    const std::vector<QVariantList> altre = {
        {20, QStringLiteral("b"), QStringLiteral("y"), 1.0, soldi("3"), true, ora, 1},
        {21, QStringLiteral("c"), QStringLiteral(""), 2.0, soldi("4"), false, ora, 2}};
    scriviValues(altre, QString());
    const Connection::Statement semplice = conn().insertRows(QStringLiteral("R_INSIEME"), colonne, altre);
    conn().execute(semplice.sql, semplice.values);

    // An upsert: the rows there get the new quantity added, the new one comes.
    const std::vector<QVariantList> ancora = {
        {1, QStringLiteral("a"), QStringLiteral("x"), 0.0, soldi("1"), true, ora, 5},
        {6, QStringLiteral("nuovo"), QStringLiteral(""), 2.0, soldi("2"), false, ora, 2}};
    const QString coda = QStringLiteral(" ON CONFLICT (K) DO UPDATE SET N=COALESCE(%1.N,0)+excluded.N");
    scriviValues(ancora, coda.arg(QLatin1String("R_VALUES")));
    const Connection::Statement upsert =
        conn().insertRows(QStringLiteral("R_INSIEME"), colonne, ancora, coda.arg(QLatin1String("R_INSIEME")));
    conn().execute(upsert.sql, upsert.values);
    EXPECT_EQ(righeDi("R_INSIEME"), righeDi("R_VALUES"));
    EXPECT_EQ(conn().scalar("SELECT N FROM R_INSIEME WHERE K = 1").toInt(), 12);

    // A document header has more columns than a server function takes
    // arguments.
    QStringList larghe;
    QVariantList riga1, riga2;
    for (int c = 0; c < 110; ++c) {
        larghe << QStringLiteral("L%1").arg(c);
        riga1 << c;
        riga2 << -c;
    }
    conn().execute(
        QStringLiteral("CREATE TABLE LARGA (%1 INTEGER)").arg(larghe.join(QStringLiteral(" INTEGER,"))));
    const Connection::Statement larga = conn().insertRows(QStringLiteral("LARGA"), larghe, {riga1, riga2});
    conn().execute(larga.sql, larga.values);
    EXPECT_EQ(conn().scalar("SELECT COUNT(*) FROM LARGA WHERE L109 = 109 OR L109 = -109").toInt(), 2);

    // A text no engine takes is refused before it leaves, naming its column.
    try {
        conn().insertRows(
            QStringLiteral("R_INSIEME"), colonne,
            {{7, QStringLiteral("a"), QStringLiteral("x") + QChar(0), 0.0, QVariant(), 0, ora, 0}});
        if (server) ADD_FAILURE() << "a text holding U+0000 was let through";
    } catch (const DbError&) {
        EXPECT_TRUE(conn().errors().value(0).description.contains(QLatin1String("colonna M")))
            << conn().errors().value(0).description.toStdString();
    }
}

// The array text the server reads for a column: every value quoted, with its
// quotes and backslashes escaped, Null bare; braces and commas stay inside
// the quotes.
TEST(ServerArrayText, EachValueIsQuotedAndEscapedAsTheServerReadsIt) {
    struct Caso {
        QVariantList valori;
        const char* testo;
    };
    const Caso casi[] = {
        {{}, "{}"},
        {{QStringLiteral("plain")}, R"({"plain"})"},
        {{QStringLiteral("")}, R"({""})"},
        {{QVariant(), QStringLiteral("NULL")}, R"({NULL,"NULL"})"},
        {{QStringLiteral("a\"b"), QStringLiteral("c\\d")}, R"({"a\"b","c\\d"})"},
        {{QStringLiteral("\"\\\"")}, R"({"\"\\\""})"},
        {{QStringLiteral("{x}, y")}, R"({"{x}, y"})"},
        {{QStringLiteral("è€ ")}, "{\"\xc3\xa8\xe2\x82\xac \"}"},
        {{QStringLiteral("è\"")}, "{\"\xc3\xa8\\\"\"}"},
        {{1.5, -2.5e-7, 0.1, 1e30}, R"({"1.5","-2.5e-07","0.1","1e+30"})"},
        {{-3, 0, static_cast<qlonglong>(1) << 40}, R"({"-3","0","1099511627776"})"},
        {{QStringLiteral("12.3456"), QStringLiteral("-1.05")}, R"({"12.3456","-1.05"})"},
    };
    for (const Caso& c : casi) {
        QByteArray testo("prima");
        appendServerArray(testo, c.valori);
        EXPECT_EQ(testo, QByteArray("prima") + c.testo);
    }
}

// The arrays the server gets are the texts of the values in the engine's
// form, column by column, whatever the kind of value; the statement of a
// shape is the same each time, and another tail makes another statement.
TEST_P(WritesTogether, ArraysOfRowsInsertedTogetherHoldEachValueInTheEnginesForm) {
    const bool server = !isSqlite();
    conn().execute("CREATE TABLE R_ARRAY (K INTEGER PRIMARY KEY, C TEXT, Q REAL, P numeric(19,4), F smallint, "
                   "D timestamp(0), N bigint)");
    const QStringList colonne{"K", "C", "Q", "P", "F", "D", "N"};
    const QDateTime ora(QDate(2026, 12, 15), QTime(10, 0, 30));
    const auto soldi = [](const char* t) {
        return QVariant::fromValue(Currency::fromDecimalText(QLatin1String(t)));
    };
    const std::vector<QVariantList> righe = {
        {1, QStringLiteral("a\"b\\c"), 1.25, soldi("12.3456"), true, ora, static_cast<qlonglong>(-7)},
        {2, QString(), -0.5, soldi("-1.05"), false, QDate(2026, 1, 2), QVariant()},
        {3, QStringLiteral("{x}, ,y"), 0.1, soldi("0"), QVariant(), QVariant(), 0},
        {4, QStringLiteral("è€"), 1e30, QVariant(), true, ora.addDays(-400), static_cast<qlonglong>(1) << 40},
        {5, QStringLiteral(""), QVariant(), soldi("99999.9999"), false, ora, 1},
    };
    const Connection::Statement s = conn().insertRows(QStringLiteral("R_ARRAY"), colonne, righe);
    // The embedded engine takes a VALUES row per row.
    ASSERT_EQ(s.values.size(), server ? colonne.size() : colonne.size() * static_cast<qsizetype>(righe.size()));
    for (qsizetype k = 0; server && k < colonne.size(); ++k) {
        QVariantList colonna;
        for (const QVariantList& r : righe) colonna << conn().toEngineValue(r.value(k));
        QByteArray atteso;
        appendServerArray(atteso, colonna);
        EXPECT_EQ(s.values.at(k).toString(), QString::fromUtf8(atteso)) << colonne.at(k).toStdString();
    }
    if (server) {
        EXPECT_EQ(s.values.at(1).toString(), QStringLiteral(R"({"a\"b\\c","","{x}, ,y","è€",""})"));
        EXPECT_EQ(s.values.at(3).toString(), QStringLiteral(R"({"12.3456","-1.05","0",NULL,"99999.9999"})"));
        // The same shape again: the same statement, the values of these rows.
        const Connection::Statement ancora = conn().insertRows(QStringLiteral("R_ARRAY"), colonne, {righe[0]});
        EXPECT_EQ(ancora.sql, s.sql);
        EXPECT_EQ(ancora.values.at(0).toString(), QStringLiteral(R"({"1"})"));
    }
    if (server) {
        // Amounts of every shape: whole, with fewer decimals, the smallest,
        // negative, the extremes.
        std::vector<QVariantList> importi;
        for (const qint64 t : {0LL, 1LL, -1LL, 9LL, 10LL, -100LL, 1000LL, 9999LL, 10000LL, -10000LL, 10001LL,
                               123450LL, -1234500LL, 20000LL, 999999999LL, std::numeric_limits<qint64>::max(),
                               std::numeric_limits<qint64>::min() + 1, std::numeric_limits<qint64>::min()})
            importi.push_back({static_cast<int>(importi.size()), QVariant::fromValue(Currency::fromTicks(t))});
        const Connection::Statement a = conn().insertRows(QStringLiteral("R_ARRAY"), {"K", "P"}, importi);
        QVariantList colonna;
        for (const QVariantList& r : importi) colonna << conn().toEngineValue(r[1]);
        QByteArray atteso;
        appendServerArray(atteso, colonna);
        EXPECT_EQ(a.values.at(1).toString(), QString::fromUtf8(atteso));
    }
    const QString coda = QStringLiteral(" ON CONFLICT (K) DO UPDATE SET N=excluded.N");
    const Connection::Statement upsert = conn().insertRows(QStringLiteral("R_ARRAY"), colonne, {righe[0]}, coda);
    EXPECT_TRUE(upsert.sql.endsWith(coda)) << upsert.sql.toStdString();
    const Connection::Statement meno =
        conn().insertRows(QStringLiteral("R_ARRAY"), colonne.mid(0, 2), {{6, QStringLiteral("sei")}});
    EXPECT_NE(meno.sql, s.sql);

    // And the server stores them as they were.
    conn().execute(s.sql, s.values);
    conn().execute(upsert.sql, upsert.values);
    conn().execute(meno.sql, meno.values);
    Recordset rs;
    rs.open(QStringLiteral("SELECT K, C, Q, P, F, D, N FROM R_ARRAY ORDER BY K"), conn(), cursortype::ForwardOnly,
            locktype::ReadOnly);
    std::vector<QVariantList> letti;
    for (; !rs.eof(); rs.moveNext()) {
        QVariantList r;
        for (int c = 0; c < 7; ++c) r << rs.value(c);
        letti.push_back(r);
    }
    ASSERT_EQ(letti.size(), 6u);
    EXPECT_EQ(letti[0][1].toString(), QStringLiteral("a\"b\\c"));
    EXPECT_EQ(letti[1][1].toString(), QString());
    EXPECT_FALSE(letti[1][1].isNull());
    EXPECT_EQ(letti[2][1].toString(), QStringLiteral("{x}, ,y"));
    EXPECT_EQ(letti[3][1].toString(), QStringLiteral("è€"));
    EXPECT_DOUBLE_EQ(letti[1][3].toDouble(), -1.05);
    EXPECT_TRUE(letti[3][3].isNull());
    EXPECT_EQ(letti[1][5].toDateTime(), QDateTime(QDate(2026, 1, 2), QTime(0, 0)));
    EXPECT_TRUE(letti[1][6].isNull());
    EXPECT_EQ(letti[3][6].toLongLong(), static_cast<qlonglong>(1) << 40);
    EXPECT_EQ(letti[5][1].toString(), QStringLiteral("sei"));
}

BN_ON_BOTH_ENGINES(WritesTogether);

} // namespace
} // namespace bn::db
