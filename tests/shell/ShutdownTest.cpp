// The shutdown housekeeping: this computer's locks, the emergency copy of
// the configured database and the pruning of the copies, the compaction
// program.
#include "core/CommonHelpers.h"
#include "core/ProgramState.h"
#include "db/ConnectionString.h"
#include "db/TableLocks.h"
#include "shell/ShutdownHousekeeping.h"
#include "shell/frmOccupato.h"
#include "tests/shell/ShellTestSupport.h"
#include "tests/support/ScriptedMessages.h"
#include "tests/support/TestClock.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <gtest/gtest.h>

namespace bn {
namespace {

using test::ScriptedMessages;

// Returns void because ASSERT_TRUE needs it. A failed open leaves only this helper, and the
// calling test goes on.
void tocca(const QString& path) {
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly)) << path;
    f.write("x");
}

// Lists plain files only, sorted by name; a folder that does not exist gives an empty list.
QStringList elenco(const QString& folder) {
    return QDir(folder).entryList(QDir::Files, QDir::Name);
}

TEST(Shutdown, WhenTheEmergencyCopyRuns) {
    struct Case {
        const char* what;
        QString dataPath;
        int32_t dbType;
        bool copies;
    };
    const Case cases[] = {
        {"file database in the program folder", "/opt/banconova/", 1, true},
        {"data folder elsewhere", "/srv/dati/", 1, false},
        {"program folder in another letter case", "/opt/Banconova/", 1, false},
        {"without the final separator", "/opt/banconova", 1, false},
        {"database server", "/opt/banconova/", 2, false},
    };
    for (const Case& c : cases) {
        ContestoChiusura ctx;
        // Given without a final separator, while the data path must carry one: only
        // "/opt/banconova" plus "/" matches, letter for letter, and only with database type 1.
        ctx.cartellaProgramma = QStringLiteral("/opt/banconova");
        ctx.dataPath = c.dataPath;
        ctx.dbType = c.dbType;
        EXPECT_EQ(copiaEmergenzaPrevista(ctx), c.copies) << c.what;
    }
}

TEST(Shutdown, CopyNamesSortByTheirMoment) {
    // The date runs from year to second with fixed widths, so text order is time order. These
    // moments are one second apart, and the last digit of the year, 4 against 5, decides.
    const QString a = nomeCopiaEmergenza(QDateTime(QDate(2024, 12, 31), QTime(23, 59, 59)));
    const QString b = nomeCopiaEmergenza(QDateTime(QDate(2025, 1, 1), QTime(0, 0, 0)));
    EXPECT_EQ(a, "Banconova 20241231 235959");
    EXPECT_LT(a, b);
    EXPECT_TRUE(eCopiaEmergenza(a));
    // Near misses that must not count as copies: an added extension, a small first letter, a date
    // one digit short. Pruning relies on this, since a name taken for a copy may be deleted.
    for (const char* other : {"Banconova 20241231 235959.db", "banconova 20241231 235959", "Banconova.db",
                              "Banconova 2024123 235959", "appunti.txt"})
        EXPECT_FALSE(eCopiaEmergenza(other)) << other;
}

// Pruning keeps the newest copies and never touches a file it did not make.
TEST(Shutdown, PruningDeletesOnlyTheOldestOwnCopies) {
    struct Case {
        int copies;
        int deleted;
    };
    // Twenty copies are kept: 26 lose 6, 21 lose 1, and 20 or fewer lose none.
    for (const Case c : {Case{21, 1}, Case{26, 6}, Case{20, 0}, Case{3, 0}}) {
        QTemporaryDir dir;
        const QDateTime first(QDate(2024, 3, 1), QTime(8, 0));
        // One copy an hour from 08:00. With 26 copies the last is at 09:00 the next day, so the
        // order depends on the date as well as the time.
        for (int i = 0; i < c.copies; ++i)
            tocca(dir.filePath(nomeCopiaEmergenza(first.addSecs(3600 * i))));
        // "AAA" and "Banconova 0000" sort before every copy, so pruning by position in the folder
        // listing would delete them first.
        for (const char* other : {"AAA", "Banconova 0000", "appunti.txt"})
            tocca(dir.filePath(other));
        EXPECT_EQ(potaCopieEmergenza(dir.path()), c.deleted) << c.copies;
        const QStringList left = elenco(dir.path());
        // The 3 are the foreign files: 26 copies leave 20 + 3 = 23 files, 3 copies leave 6.
        EXPECT_EQ(left.size(), std::min(c.copies, 20) + 3) << c.copies;
        EXPECT_TRUE(left.contains("AAA"));
        EXPECT_TRUE(left.contains("Banconova 0000"));
        EXPECT_TRUE(left.contains("appunti.txt"));
        // The newest stays, the oldest went first.
        EXPECT_TRUE(left.contains(nomeCopiaEmergenza(first.addSecs(3600 * (c.copies - 1)))));
        EXPECT_EQ(left.contains(nomeCopiaEmergenza(first)), c.deleted == 0) << c.copies;
    }
}

class ShutdownDbTest : public test::ShellDbTest {
protected:
    void SetUp() override {
        test::ShellDbTest::SetUp();
        // A skip or fatal failure in the base only returns from the base's SetUp, so it has to be
        // checked here before going on.
        if (IsSkipped() || HasFatalFailure()) return;
        // Fixes the computer name, so the lock rows written by the tests match on whatever machine
        // they run.
        db::setComputerNameOverride("CASSA1");
        ASSERT_TRUE(program.isValid());
    }
    void TearDown() override {
        db::setComputerNameOverride(QString());
        test::ShellDbTest::TearDown();
    }

    // The housekeeping of a program whose data folder is its own folder,
    // with the configured database (whatever its name) there.
    ContestoChiusura contesto() {
        ContestoChiusura ctx;
        ctx.cartellaProgramma = QDir(program.path()).absolutePath();
        // The added separator makes the data folder match the program folder, so the database type
        // alone decides whether a copy is due.
        ctx.dataPath = ctx.cartellaProgramma + QLatin1Char('/');
        ctx.dbType = isSqlite() ? 1 : 2;
        ctx.connectionString = tdb().connectionString();
        ctx.scaricaFinestre = [this] { ++unloads; };
        // Records the command line and reports success without launching anything, so a test can
        // check what would have started.
        ctx.avviaProgramma = [this](const QString& p, const QStringList& a) {
            started << p + QLatin1Char(' ') + a.join(QLatin1Char(' '));
            return true;
        };
        return ctx;
    }

    QTemporaryDir program;
    int unloads = 0;
    QStringList started;
};

TEST_P(ShutdownDbTest, ReleasesOnlyThisComputersLocks) {
    // Two locks for CASSA1 and one for CASSA2: the release must go by computer, whatever the user
    // or table. USER is quoted because it is a reserved word on some engines.
    conn().execute(
        "INSERT INTO LOCKS (COMPUTER, " + conn().quoteName("USER") +
            ", TABELLA) VALUES (?, ?, ?), (?, ?, ?), (?, ?, ?)",
        {"CASSA1", "MARIO", "CASSA", "CASSA1", "MARIO", "banconova", "CASSA2", "ANNA", "ARTICOLI"});
    EseguiChiusura(contesto());
    EXPECT_EQ(conn().scalar("SELECT COUNT(*) FROM LOCKS WHERE COMPUTER = 'CASSA1'").toInt(), 0);
    EXPECT_EQ(conn().scalar("SELECT COUNT(*) FROM LOCKS WHERE COMPUTER = 'CASSA2'").toInt(), 1);
    EXPECT_EQ(unloads, 1);
    EXPECT_FALSE(OccupatoVisibile());
    if (!isSqlite()) {
        // A server database: no copy, no compaction.
        EXPECT_FALSE(QDir(program.filePath("CopieEmergenza")).exists());
        EXPECT_TRUE(started.isEmpty());
    }
}

// The copy is the configured database (here banconova.db in the data
// folder), consistent while another connection keeps it open; the
// compaction program starts only when it is there.
BN_ON_BOTH_ENGINES(ShutdownDbTest);

// The emergency copy is made of the file database only.
class ShutdownCopyTest : public ShutdownDbTest {};

TEST_P(ShutdownCopyTest, CopiesTheConfiguredDatabaseAndStartsTheCompactionWhenPresent) {
    // The test database lives in its own folder: make that the program folder.
    ContestoChiusura ctx = contesto();
    // The path comes from the connection string, so the test follows the database wherever the
    // fixture created it.
    const QString dbFile = db::ConnectionString(ctx.connectionString).value("Data Source");
    ctx.cartellaProgramma = QFileInfo(dbFile).absolutePath();
    ctx.dataPath = ctx.cartellaProgramma + QLatin1Char('/');
    conn().execute("INSERT INTO OPERATORI (OP_USERNAME, OP_PASSWORD) VALUES ('MARIO', 'x')");

    test::ClockGuard clock;
    // A fixed clock makes the copy's name predictable: 19:30:05 on 6 May 2024 gives "Banconova
    // 20240506 193005".
    Clock::setFixed(QDateTime(QDate(2024, 5, 6), QTime(19, 30, 5)));
    EseguiChiusura(ctx);
    const QString folder = ctx.cartellaProgramma + "/CopieEmergenza";
    ASSERT_EQ(elenco(folder), QStringList{"Banconova 20240506 193005"});
    {
        // Opening the copy and finding MARIO shows that it is a usable database holding the row
        // inserted through the connection still open.
        db::Connection copy;
        copy.open(db::sqliteConnectionString(folder + "/Banconova 20240506 193005"));
        EXPECT_EQ(copy.scalar("SELECT COUNT(*) FROM OPERATORI WHERE OP_USERNAME = 'MARIO'").toInt(), 1);
    }
    EXPECT_TRUE(started.isEmpty()); // no compaction program in the folder

    // A one-byte file is enough, because only its presence matters and the start is merely
    // recorded.
    tocca(ctx.cartellaProgramma + "/compattore");
    // A new moment gives a new name, so the second copy joins the first and two files are
    // expected.
    Clock::setFixed(QDateTime(QDate(2024, 5, 7), QTime(19, 30, 5)));
    EseguiChiusura(ctx);
    EXPECT_EQ(elenco(folder).size(), 2);
    ASSERT_EQ(started.size(), 1);
    EXPECT_EQ(started[0], ctx.cartellaProgramma + "/compattore /A");
}

TEST_P(ShutdownCopyTest, AFailedCopyIsShownAndEndsWithoutPruningOrCompaction) {
    ContestoChiusura ctx = contesto();
    ctx.connectionString = db::sqliteConnectionString(program.filePath("nessuno.db"));
    // With the program present, an empty start list can only come from the failed copy.
    tocca(program.filePath("compattore"));
    QDir().mkpath(program.filePath("CopieEmergenza"));
    // Two more than the twenty that pruning keeps. Finding all 22 afterwards shows that no pruning
    // ran and that no partial copy was left behind.
    for (int i = 0; i < 22; ++i)
        tocca(program.filePath("CopieEmergenza/" +
                               nomeCopiaEmergenza(QDateTime(QDate(2024, 1, 1), QTime(0, 0)).addDays(i))));
    ScriptedMessages boxes;
    boxes.answerAll(1); // the connection for the locks does not open either
    EseguiChiusura(ctx);
    ASSERT_FALSE(boxes.texts().isEmpty());
    // Only the last message is checked, since the failed lock release can put its own before it.
    EXPECT_TRUE(boxes.texts().last().endsWith(", in in MDIForm_Unload di Form frmMain"))
        << boxes.texts().last();
    EXPECT_EQ(elenco(program.filePath("CopieEmergenza")).size(), 22);
    EXPECT_TRUE(started.isEmpty());
}

// SQLite only, because contesto() gives a server database type 2, for which no copy is made.
INSTANTIATE_TEST_SUITE_P(Engines, ShutdownCopyTest, ::testing::Values(test::Engine::SQLite),
                         [](const ::testing::TestParamInfo<test::Engine>& info) {
                             return test::engineName(info.param);
                         });

} // namespace
} // namespace bn
