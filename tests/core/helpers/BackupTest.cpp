/*
 * Runs the full backup and the progressive clean-up against a real SQLite database filled with
 * documents and cash rows around a fixed "now". The fixture prepares the schema, points
 * gConnectionString at the file and remembers the id of each record. The tests then call
 * BackupDatabase or PuliziaProgressiva and open the resulting files through separate connections
 * to compare the ids found there. The global connection string and the clock are shared with the
 * code under test, so both are put back after each test. A last group checks how a file path is
 * taken from a connection string.
 */
#include "components/avvisora/clsMSGs.h"
#include "core/DatabaseBackup.h"
#include "core/ProgramState.h"
#include "base/Clock.h"
#include "db/Connection.h"
#include "db/ConnectionString.h"
#include "db/schema/NewDatabase.h"
#include "tests/core/helpers/HelpersTestSupport.h"
#include "tests/support/ScriptedMessages.h"
#include "tests/support/TestClock.h"
#include "tests/support/TestDatabase.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSqlQuery>
#include <QTemporaryDir>
#include <gtest/gtest.h>
#include <memory>

namespace bn::test {
namespace {

// The two times below lie on either side of the start of today: the last minute of yesterday and
// midnight itself, which already counts as today.
const QDateTime kNow(QDate(2024, 3, 15), QTime(18, 30, 5));
const QDateTime kYesterdayLate(QDate(2024, 3, 14), QTime(23, 59));
const QDateTime kTodayMidnight(QDate(2024, 3, 15), QTime(0, 0));
// kNow written as year, month, day, hour, minute and second; it becomes part of the name of every
// copy made here.
const QString kStamp = QStringLiteral("20240315183005");

// A working database with documents of yesterday and today, open and
// closed, and cash rows paid and unpaid, each document with two rows.
class BackupTest : public ::testing::Test {
protected:
    void SetUp() override {
        database = std::make_unique<TestDatabase>(Engine::SQLite);
        ASSERT_TRUE(database->problem().isEmpty()) << database->problem().toStdString();
        conn = database->connect();
        db::UpgradeContext ctx;
        ctx.codPV = QStringLiteral("NEG1");
        const db::UpgradeResult r = db::schema::prepareDatabase(*conn, ctx);
        ASSERT_TRUE(r.ok) << r.errorText.toStdString();
        if (!gMsg) gMsg = new clsMSGs(); // lives with the process, as the program's does
        // Kept so that TearDown can restore it; the connection string is global and would
        // otherwise leak into later tests.
        previousConnection = gConnectionString;
        gConnectionString = database->connectionString();
        // A fixed clock makes the file names predictable and keeps "today" from moving while a
        // test runs.
        Clock::setFixed(kNow);

        // The records pair finished and unfinished cases of the same age. For instance an order in
        // state "E" may be deleted, while one without a state or in state "P" must stay, so age
        // alone cannot decide.
        closedReceipt = document("S", QVariant(), kYesterdayLate);
        todayReceipt = document("S", QVariant(), kTodayMidnight);
        suspended = document("V", QVariant(), kYesterdayLate);
        openOrder = document("O", QVariant(), kYesterdayLate);
        partOrder = document("C", QStringLiteral("P"), kYesterdayLate);
        doneOrder = document("O", QStringLiteral("E"), kYesterdayLate);
        openNote = document("D", QVariant(), kYesterdayLate);
        billedNote = document("D", QStringLiteral("F"), kYesterdayLate);
        openVoucher = document("B", QVariant(), kYesterdayLate);
        usedVoucher = document("B", QStringLiteral("U"), kYesterdayLate);
        // Same kind and state as closedReceipt and thirty days older; the unpaid cash row made for
        // it below is what keeps it from being deleted.
        owedReceipt = document("S", QVariant(), kYesterdayLate.addDays(-30));

        paidYesterday = cash(kYesterdayLate, true, QVariant::fromValue(closedReceipt));
        unpaidOld = cash(kYesterdayLate.addDays(-30), false, QVariant::fromValue(owedReceipt));
        paidToday = cash(kTodayMidnight, true, QVariant::fromValue(todayReceipt));
        // A payment that belongs to no document: it has to be judged by its own date and paid
        // flag.
        paidNoDocument = cash(kYesterdayLate, true, QVariant());
    }

    void TearDown() override {
        Clock::reset();
        gConnectionString = previousConnection;
    }

    // Inserts a heading and its rows and returns the new id. A null state is stored as NULL, which
    // stands here for a document without a state.
    int64_t document(const char* kind, const QVariant& state, const QDateTime& when) {
        const int64_t id = conn->insertReturningId(
            QStringLiteral(
                "INSERT INTO MOVIMENTI_TESTATE (TV_CODPV, TV_DATORA, TV_DATDOC, TV_TIPODOC, TV_STATO, "
                "TV_NUMDOC) VALUES (?,?,?,?,?,?)"),
            QStringLiteral("TV_ID"),
            {QStringLiteral("NEG1"), when, when, QString::fromLatin1(kind), state, 1});
        // With two rows per document, a deletion that removed just one of them would still show
        // the document in rowsOf.
        for (int row : {100, 200})
            conn->execute(QStringLiteral("INSERT INTO MOVIMENTI_RIGHE (RV_CODPV, RV_ID, RV_RIGA, RV_TIPO, "
                                         "RV_CODART) VALUES (?,?,?,'A','ART1')"),
                          {QStringLiteral("NEG1"), QVariant::fromValue(id), row});
        return id;
    }

    // The last argument is the id of the document paid for, or a null QVariant for a movement
    // without one.
    int64_t cash(const QDateTime& when, bool paid, const QVariant& document) {
        return conn->insertReturningId(
            QStringLiteral("INSERT INTO CASSA (CA_CODPV, CA_DATA, CA_TIPO, CA_TOTALE, CA_IMPORTO, CA_PAGATO, "
                           "CA_ID_VEN) VALUES ('NEG1',?,'V',1,10,?,?)"),
            QStringLiteral("CA_ID"), {when, paid ? 1 : 0, document});
    }

    // Reads the first column of each record as an id. The queries give no order, so the list is
    // sorted here to compare equal to the sorted expectations. A query that fails yields an empty
    // list too.
    static QList<int64_t> ids(db::Connection& c, const QString& sql) {
        QList<int64_t> out;
        QSqlQuery q(c.database());
        q.exec(sql);
        while (q.next())
            out << q.value(0).toLongLong();
        std::sort(out.begin(), out.end());
        return out;
    }
    // Takes its list by value, so a brace list of ids can be passed directly and comes back in the
    // order that ids() uses.
    static QList<int64_t> sorted(QList<int64_t> list) {
        std::sort(list.begin(), list.end());
        return list;
    }
    QList<int64_t> documents(db::Connection& c) {
        return ids(c, QStringLiteral("SELECT TV_ID FROM MOVIMENTI_TESTATE"));
    }
    QList<int64_t> rowsOf(db::Connection& c) {
        // DISTINCT folds the two rows of each document into one id, which makes the result
        // comparable with documents().
        return ids(c, QStringLiteral("SELECT DISTINCT RV_ID FROM MOVIMENTI_RIGHE"));
    }
    QList<int64_t> cashRows(db::Connection& c) { return ids(c, QStringLiteral("SELECT CA_ID FROM CASSA")); }

    // Opens a connection of its own, so what a test reads comes from the named file and not from
    // conn.
    std::unique_ptr<db::Connection> open(const QString& file) {
        auto c = std::make_unique<db::Connection>();
        c->open(db::sqliteConnectionString(file));
        return c;
    }

    QList<int64_t> allDocuments() const {
        return sorted({closedReceipt, todayReceipt, suspended, openOrder, partOrder, doneOrder, openNote,
                       billedNote, openVoucher, usedVoucher, owedReceipt});
    }

    // Declared before conn and therefore destroyed after it: the connection is gone before its
    // database is.
    std::unique_ptr<TestDatabase> database;
    std::unique_ptr<db::Connection> conn;
    // A fresh folder for each test, removed with the fixture, so the file counts below concern
    // that test's copies alone.
    QTemporaryDir backups;
    QString previousConnection;
    int64_t closedReceipt = 0, todayReceipt = 0, suspended = 0, openOrder = 0, partOrder = 0, doneOrder = 0,
            openNote = 0, billedNote = 0, openVoucher = 0, usedVoucher = 0, owedReceipt = 0;
    int64_t paidYesterday = 0, unpaidOld = 0, paidToday = 0, paidNoDocument = 0;
};

TEST_F(BackupTest, BackupCopiesTheDatabaseInUse) {
    // Not const, because BackupDatabase writes the completed path back into it, as checked after
    // the call.
    QString folder = backups.path(); // without the final "/"
    const QString target = backups.path() + QStringLiteral("/BackupBanconova") + kStamp;
    ScriptedMessages boxes;
    boxes.expect(QStringLiteral("Backup effettuato su '") + target + QLatin1Char('\''), 1);
    EXPECT_TRUE(BackupDatabase(folder));
    EXPECT_EQ(folder, backups.path() + QLatin1Char('/'));

    // A file of its own, without a write-ahead log, that holds everything.
    QFile file(target);
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    const QByteArray header = file.read(20);
    EXPECT_TRUE(header.startsWith("SQLite format 3"));
    // Bytes 18 and 19 of an SQLite header are the write and read versions: 1 means a rollback
    // journal, 2 a write-ahead log.
    EXPECT_EQ(header[18], 1);
    EXPECT_EQ(header[19], 1);
    EXPECT_EQ(QDir(backups.path()).entryList(QDir::Files), QStringList({QFileInfo(target).fileName()}));
    // It holds what the database holds: the user's alone.
    EXPECT_EQ(file.permissions(), QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ReadUser |
                                      QFileDevice::WriteUser);
    auto copy = open(target);
    EXPECT_EQ(documents(*copy), allDocuments());
    EXPECT_EQ(cashRows(*copy), cashRows(*conn));
    EXPECT_TRUE(copy->tableExists(QStringLiteral("VERSIONE")));
}

TEST_F(BackupTest, TwoBackupsInOneSecondShareOneFile) {
    QString folder = backups.path() + QLatin1Char('/');
    ScriptedMessages boxes;
    boxes.answerAll(1);
    EXPECT_TRUE(BackupDatabase(folder));
    // Added between the two backups under the same stamp. Finding twelve documents instead of
    // eleven proves that the second backup replaced the first one's content.
    document("S", QVariant(), kNow);
    EXPECT_TRUE(BackupDatabase(folder));
    EXPECT_EQ(QDir(backups.path()).entryList(QDir::Files).size(), 1);
    auto copy = open(folder + QStringLiteral("BackupBanconova") + kStamp);
    EXPECT_EQ(documents(*copy).size(), allDocuments().size() + 1);
}

TEST_F(BackupTest, BackupRefusesAMissingPlace) {
    ScriptedMessages boxes;
    boxes.expect(QStringLiteral("Unità di backup non trovato"), 1);
    boxes.expect(QStringLiteral("Percorso del backup non trovato"), 1);
    // A missing drive and a missing folder are told apart: each has its own message, and the
    // script expects them in this order.
    QString drive = QStringLiteral("E:\\");
    EXPECT_FALSE(BackupDatabase(drive));
    QString missing = backups.filePath(QStringLiteral("mancante"));
    EXPECT_FALSE(BackupDatabase(missing));
    // Folders are listed as well, since the missing one must not be created on the way.
    EXPECT_TRUE(QDir(backups.path()).entryList(QDir::Files | QDir::Dirs | QDir::NoDotAndDotDot).isEmpty());
}

TEST_F(BackupTest, AFailedCopyIsReportedOnce) {
    // Points at a database file that does not exist, so the target folder is fine and the copying
    // itself fails.
    gConnectionString = db::sqliteConnectionString(backups.filePath(QStringLiteral("nessuno.db")));
    QString folder = backups.path();
    ScriptedMessages boxes;
    boxes.expect(QStringLiteral(", in backup del database non effettuato"), 1);
    EXPECT_FALSE(BackupDatabase(folder));
    // 53 is Visual Basic's error number for a file that is not found.
    EXPECT_TRUE(boxes.texts().first().contains(QStringLiteral("53")));
    EXPECT_TRUE(QDir(backups.path()).entryList(QDir::Files).isEmpty()); // nothing half-written left
}

TEST_F(BackupTest, CleanUpKeepsTodayOpenDocumentsAndReceivables) {
    // The clean-up is handed a closed connection and must leave it closed, on success and on
    // failure alike.
    conn->close();
    ScriptedMessages boxes; // success shows nothing here
    EXPECT_TRUE(PuliziaProgressiva(backups.path() + QLatin1Char('/'), *conn));
    EXPECT_FALSE(conn->isOpen());

    // The path is everything after "Data Source=" up to the end of the string.
    auto work = open(database->connectionString().section(QStringLiteral("Data Source="), 1));
    // Seven of the eleven stay. Gone are the paid receipt, the order in state "E", the note in
    // state "F" and the voucher in state "U", all of yesterday.
    const QList<int64_t> kept =
        sorted({todayReceipt, suspended, openOrder, partOrder, openNote, openVoucher, owedReceipt});
    EXPECT_EQ(documents(*work), kept);
    EXPECT_EQ(rowsOf(*work), kept);
    // An unpaid row stays whatever its age and a paid one stays if it is of today; the other two
    // paid rows are deleted, with or without a document.
    EXPECT_EQ(cashRows(*work), sorted({unpaidOld, paidToday}));
    // No cash row is left pointing at a deleted document.
    EXPECT_EQ(
        ids(*work, QStringLiteral("SELECT CA_ID FROM CASSA WHERE CA_ID_VEN IS NOT NULL AND CA_ID_VEN NOT IN "
                                  "(SELECT TV_ID FROM MOVIMENTI_TESTATE)")),
        QList<int64_t>());

    // The progressive copy holds what was deleted.
    const QString copyFile =
        backups.path() + QStringLiteral("/ProgressivoBanconova") + kStamp + QStringLiteral(".prg");
    // The copy is taken before the deletion, so all eleven documents and all four cash rows are in
    // it.
    auto copy = open(copyFile);
    EXPECT_EQ(documents(*copy), allDocuments());
    EXPECT_EQ(rowsOf(*copy), allDocuments());
    EXPECT_EQ(cashRows(*copy), sorted({paidYesterday, unpaidOld, paidToday, paidNoDocument}));
}

// The folder as the shop typed it, with or without its final "/": the copy
// lands inside it, never beside it.
TEST_F(BackupTest, TheProgressiveCopyLandsInsideItsFolder) {
    const QString folder = backups.filePath(QStringLiteral("copie"));
    ASSERT_TRUE(QDir().mkdir(folder));
    const QString name = QStringLiteral("ProgressivoBanconova") + kStamp + QStringLiteral(".prg");
    // The clock stands still, so both rounds write the same name and one file is expected each
    // time. The second round also shows that a database already cleaned up can be processed again.
    for (const QString& given : {folder, folder + QLatin1Char('/')}) {
        conn->close();
        ScriptedMessages boxes;
        EXPECT_TRUE(PuliziaProgressiva(given, *conn)) << given.toStdString();
        EXPECT_EQ(QDir(folder).entryList(QDir::Files), QStringList{name}) << given.toStdString();
        // Joined without a separator, the name would begin with "copieProgressivoBanconova" and
        // the file would turn up in this outer folder.
        EXPECT_EQ(QDir(backups.path()).entryList(QDir::Files), QStringList()) << given.toStdString();
    }
}

TEST_F(BackupTest, NothingIsDeletedWithoutAVerifiedCopy) {
    conn->close();
    ScriptedMessages boxes;
    boxes.expect(QStringLiteral(", in pulizia progressiva"), 1);
    // The folder does not exist, so no copy can be made and the deletion must not begin.
    EXPECT_FALSE(PuliziaProgressiva(backups.filePath(QStringLiteral("mancante/")), *conn));
    EXPECT_FALSE(conn->isOpen());
    auto work = open(database->connectionString().section(QStringLiteral("Data Source="), 1));
    EXPECT_EQ(documents(*work), allDocuments());
    EXPECT_EQ(cashRows(*work).size(), 4);
}

TEST_F(BackupTest, ACopyWithoutTheDocumentTablesDeletesNothing) {
    // Dropped before the call, so the copy itself can be written but fails the check for the
    // tables it must contain.
    conn->execute(QStringLiteral("DROP TABLE MOVIMENTI_RIGHE"));
    conn->close();
    ScriptedMessages boxes;
    boxes.expect(QStringLiteral("manca la tabella MOVIMENTI_RIGHE"), 1);
    EXPECT_FALSE(PuliziaProgressiva(backups.path() + QLatin1Char('/'), *conn));
    auto work = open(database->connectionString().section(QStringLiteral("Data Source="), 1));
    EXPECT_EQ(documents(*work), allDocuments());
    // The copy that failed the check is removed again, not left to be mistaken for a good one.
    EXPECT_TRUE(QDir(backups.path()).entryList(QDir::Files).isEmpty());
}

// One transaction: a deletion that fails takes the others back with it.
TEST_F(BackupTest, AFailingDeletionLeavesTheDatabaseAsItWas) {
    // Any deletion of a document row now aborts with this text, which must reach the user's box
    // followed by the name of the operation.
    conn->execute(QStringLiteral("CREATE TRIGGER NO_DELETE BEFORE DELETE ON MOVIMENTI_RIGHE "
                                 "BEGIN SELECT RAISE(ABORT, 'righe protette'); END"));
    conn->close();
    ScriptedMessages boxes;
    boxes.expect(QStringLiteral("righe protette"), 1);
    EXPECT_FALSE(PuliziaProgressiva(backups.path() + QLatin1Char('/'), *conn));
    EXPECT_TRUE(boxes.texts().first().endsWith(QStringLiteral(", in pulizia progressiva")));
    auto work = open(database->connectionString().section(QStringLiteral("Data Source="), 1));
    // All headings and cash rows are still there, so whatever was deleted before the trigger fired
    // has been rolled back.
    EXPECT_EQ(documents(*work), allDocuments());
    EXPECT_EQ(cashRows(*work).size(), 4);
    // The copy stays, and the working database is not left attached to it.
    EXPECT_TRUE(QFile::remove(backups.path() + QStringLiteral("/ProgressivoBanconova") + kStamp +
                              QStringLiteral(".prg")));
}

TEST_F(BackupTest, OnTheServerNeitherIsAvailable) {
    // A server connection string is enough for both refusals: the boxes expected are about
    // availability, not about a failed connection.
    gConnectionString = db::postgresConnectionString(QStringLiteral("127.0.0.1"), 1,
                                                     QStringLiteral("banconova"), QStringLiteral("cassa"));
    ScriptedMessages boxes;
    boxes.expect(QStringLiteral("Backup non disponibile"), 1);
    boxes.expect(QStringLiteral("Pulizia progressiva non disponibile"), 1);
    QString folder = backups.path();
    EXPECT_FALSE(BackupDatabase(folder));
    // Never opened; the refusal has to come before the connection is used.
    db::Connection closed;
    EXPECT_FALSE(PuliziaProgressiva(backups.path() + QLatin1Char('/'), closed));
    EXPECT_TRUE(QDir(backups.path()).entryList(QDir::Files).isEmpty());
}

TEST(DatabaseFileTest, TheFileOfAConnectionString) {
    EXPECT_EQ(fileDatabase(db::sqliteConnectionString(QStringLiteral("/dati/Banconova.db"))),
              "/dati/Banconova.db");
    // The path is found behind another leading part as well, and a name without an extension is
    // returned unchanged.
    EXPECT_EQ(fileDatabase(QStringLiteral("Provider=Microsoft.Jet.OLEDB.4.0;Data Source=/dati/Banconova")),
              "/dati/Banconova");
    EXPECT_EQ(fileDatabase(db::postgresConnectionString(QStringLiteral("h"), 5432, QStringLiteral("d"),
                                                        QStringLiteral("u"))),
              "");
    EXPECT_EQ(fileDatabase(QString()), "");
}

} // namespace
} // namespace bn::test
