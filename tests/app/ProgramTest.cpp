// Banconova as a program on a real X server (Xvfb), its dialogs answered
// through the automation hook: a first start creates the database (the file
// database only when asked to), asks for the first administrator, logs in,
// shows the main window and, on closing, leaves no LOCKS row of this
// computer. On the file database and on the PostgreSQL server. A database
// file that has gone is reported and never silently replaced. The login is
// also confirmed with the Enter key and with the on-screen keyboard, and
// refuses an empty new password.
#include "db/Connection.h"
#include "db/ConnectionString.h"
#include "db/TableLocks.h"
#include "shell/PasswordHash.h"
#include "shell/ShutdownHousekeeping.h"
#include "tests/support/TestDatabase.h"
#include "tests/support/TestProcesses.h"
#include "tests/tools/XTestDisplay.h"
#include "tools/tastivo/KeyTable.h"

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QDir>
#include <QFile>
#include <QImage>
#include <QProcess>
#include <QRandomGenerator>
#include <QSqlDatabase>
#include <QSqlError>
#include <QSqlQuery>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <X11/keysym.h>
#include <functional>
#include <gtest/gtest.h>
#include <memory>

namespace bn {
namespace {

// Generous limits that only guard against a hang.
constexpr int StartLimit = 30000;
constexpr int RunLimit = 90000;

class BanconovaProgram : public testing::Test {
protected:
    void SetUp() override {
        if (!test::VirtualScreen::available())
            GTEST_SKIP()
                << "Xvfb is not installed (Debian package xvfb): the program cannot be run on a display";
        QString why;
        ASSERT_TRUE(screen.start(&why)) << why.toStdString();
        ASSERT_TRUE(home.isValid());
        QDir(home.path()).mkpath(QStringLiteral("config"));
        QDir(home.path()).mkpath(QStringLiteral("runtime"));
        QFile::setPermissions(home.filePath(QStringLiteral("runtime")),
                              QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
        env = QProcessEnvironment::systemEnvironment();
        env.insert(QStringLiteral("DISPLAY"), screen.display());
        env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("xcb"));
        env.insert(QStringLiteral("XDG_CONFIG_HOME"), home.filePath(QStringLiteral("config")));
        env.insert(QStringLiteral("XDG_RUNTIME_DIR"), home.filePath(QStringLiteral("runtime")));
        env.insert(QStringLiteral("BN_AUTOMATION"), home.filePath(QStringLiteral("script.txt")));
    }
    void TearDown() override {
        test::stopProcess(program);
    }

    // The program started from `folder` (a copy of the executable there, so
    // that the folder is the program folder).
    void start(const QString& folder) {
        const QString exe = folder + QStringLiteral("/banconova");
        QFile::remove(exe);
        ASSERT_TRUE(QFile::copy(QStringLiteral(BN_BANCONOVA_EXE), exe));
        program.setProcessEnvironment(env);
        program.setWorkingDirectory(folder);
        program.start(exe, {});
        ASSERT_TRUE(program.waitForStarted(StartLimit));
    }
    // The first start's answers when the file database is not there yet: the
    // message, then the configuration dialog asked to create it.
    static QStringList askForNewDatabase() {
        return {QStringLiteral("messaggio 1"), QStringLiteral("finestra frmConfig"),
                QStringLiteral("spunta ckCrea"), QStringLiteral("premi cmdSalva")};
    }
    void script(const QStringList& lines) {
        QFile f(home.filePath(QStringLiteral("script.txt")));
        ASSERT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
        f.write(lines.join(QLatin1Char('\n')).toUtf8() + "\n");
    }
    // Runs the first start up to the main window (after the steps `before`);
    // `whileUp` acts on the database meanwhile; then the program is closed
    // and must end well.
    void firstStart(const QString& folder, const std::function<void()>& whileUp,
                    const QStringList& before = {}) {
        const QString go = home.filePath(QStringLiteral("go"));
        const QString shot = home.filePath(QStringLiteral("main.png"));
        script(before + QStringList{QStringLiteral("amministratore ADMIN primo-2024"),
                                    QStringLiteral("login admin PRIMO-2024"), QStringLiteral("principale"),
                                    QStringLiteral("foto ") + shot, QStringLiteral("attendi-file ") + go,
                                    QStringLiteral("chiudi")});
        start(folder);
        test::LineReader out(program);
        ASSERT_TRUE(out.waitForLine(QStringLiteral("automazione: foto fatto"), RunLimit))
            << out.seen.join(QLatin1Char('\n')).toStdString() << "\n"
            << program.readAllStandardError().toStdString();
        whileUp();
        QFile(go).open(QIODevice::WriteOnly);
        ASSERT_TRUE(bn::test::waitForEnd(program, RunLimit)) << program.readAllStandardError().toStdString();
        EXPECT_EQ(program.exitStatus(), QProcess::NormalExit);
        EXPECT_EQ(program.exitCode(), 0) << program.readAllStandardError().toStdString();
        EXPECT_TRUE(out.seen.contains(QStringLiteral("automazione: amministratore fatto")));
        EXPECT_TRUE(out.seen.contains(QStringLiteral("automazione: login fatto")));
        // The main window, 800 × 600 centred on the screen, covers its middle.
        const QImage picture(shot);
        ASSERT_EQ(picture.size(), QSize(1024, 768));
        EXPECT_NE(picture.pixelColor(512, 400), QColor(Qt::black));
        EXPECT_EQ(picture.pixelColor(50, 50), QColor(Qt::black));
    }
    // Locks of this computer and of another, as a crash would have left them.
    void writeSettings(const QString& text) {
        QDir(home.filePath(QStringLiteral("config"))).mkpath(QStringLiteral("banconova"));
        QFile settings(home.filePath(QStringLiteral("config/banconova/banconova.conf")));
        ASSERT_TRUE(settings.open(QIODevice::WriteOnly | QIODevice::Truncate));
        settings.write(text.toUtf8());
    }
    static void addLocks(db::Connection& conn) {
        conn.execute(QStringLiteral("INSERT INTO LOCKS (COMPUTER, ") +
                         conn.quoteName(QStringLiteral("USER")) +
                         QStringLiteral(", TABELLA) VALUES (?, ?, ?), (?, ?, ?)"),
                     {db::NomeComputer(), QStringLiteral("ADMIN"), QStringLiteral("CASSA"),
                      QStringLiteral("ALTRA-CASSA"), QStringLiteral("MARIO"), QStringLiteral("ARTICOLI")});
    }
    static void checkLocks(db::Connection& conn) {
        EXPECT_EQ(
            conn.scalar(QStringLiteral("SELECT COUNT(*) FROM LOCKS WHERE COMPUTER = ?"), {db::NomeComputer()})
                .toInt(),
            0);
        EXPECT_EQ(
            conn.scalar(QStringLiteral("SELECT COUNT(*) FROM LOCKS WHERE COMPUTER = 'ALTRA-CASSA'")).toInt(),
            1);
        EXPECT_EQ(conn.scalar(QStringLiteral("SELECT COUNT(*) FROM OPERATORI WHERE OP_ADMIN <> 0")).toInt(),
                  1);
    }

    test::VirtualScreen screen;
    QProcess program;
    QTemporaryDir home;
    QProcessEnvironment env;
};

// No settings at all: the data folder is the program folder, where there is
// no database; the program says so and shows the database configuration,
// where the user asks for a new database, which is then created; the
// shutdown copies it into CopieEmergenza.
TEST_F(BanconovaProgram, AFirstStartOnTheFileDatabase) {
    QTemporaryDir folder;
    ASSERT_TRUE(folder.isValid());
    const QString dbFile = folder.filePath(QStringLiteral("Banconova.db"));
    firstStart(folder.path(),
               [&] {
                   db::Connection conn;
                   conn.open(db::sqliteConnectionString(dbFile));
                   addLocks(conn);
               },
               {QStringLiteral("messaggio 1"), QStringLiteral("finestra frmConfig"),
                QStringLiteral("spunta ckCrea"), QStringLiteral("premi cmdSalva")});
    db::Connection conn;
    conn.open(db::sqliteConnectionString(dbFile));
    checkLocks(conn);
    const QStringList copies = QDir(folder.filePath(QStringLiteral("CopieEmergenza"))).entryList(QDir::Files);
    ASSERT_EQ(copies.size(), 1);
    EXPECT_TRUE(eCopiaEmergenza(copies[0])) << copies[0].toStdString();
}

// An installation that asks for a new database (as scripts/run's demo
// does) gets it on its first start, once: when the file is gone later, the
// program names it and shows the database configuration; given up there,
// it ends without a database and without asking for a first administrator.
TEST_F(BanconovaProgram, ARemovedDatabaseFileIsReportedNotReplaced) {
    QTemporaryDir programFolder;
    QTemporaryDir data;
    ASSERT_TRUE(programFolder.isValid() && data.isValid());
    const QString dbFile = data.filePath(QStringLiteral("Banconova.db"));
    writeSettings(QStringLiteral("[DBConfig]\nDataPath=%1\nDBType=1\nCreaDatabase=1\n").arg(data.path()));
    firstStart(programFolder.path(), [] {});
    if (HasFatalFailure()) return;
    ASSERT_TRUE(QFile::exists(dbFile));

    ASSERT_TRUE(QFile::remove(dbFile));
    // What the first start left beside the database (the e-invoice lists).
    const QStringList rimasti = QDir(data.path()).entryList(QDir::Files);
    script({QStringLiteral("messaggio 1"), QStringLiteral("finestra frmConfig"),
            QStringLiteral("premi cmdAnnulla")});
    start(programFolder.path());
    test::LineReader out(program);
    ASSERT_TRUE(out.waitForLine(QStringLiteral("automazione: premi fatto"), RunLimit))
        << out.seen.join(QLatin1Char('\n')).toStdString() << "\n"
        << program.readAllStandardError().toStdString();
    ASSERT_TRUE(bn::test::waitForEnd(program, RunLimit)) << program.readAllStandardError().toStdString();
    EXPECT_EQ(program.exitCode(), 1);
    EXPECT_TRUE(
        out.seen.contains(QStringLiteral("automazione: messaggio \"database non trovato: %1\"").arg(dbFile)))
        << out.seen.join(QLatin1Char('\n')).toStdString();
    EXPECT_TRUE(out.seen.contains(QStringLiteral("automazione: finestra fatto")));
    EXPECT_FALSE(QFile::exists(dbFile));
    EXPECT_EQ(QDir(data.path()).entryList(QDir::Files), rimasti);
}

// The database server (DBType 2): the empty database exists beforehand.
TEST_F(BanconovaProgram, AFirstStartOnThePostgreSqlServer) {
    test::PgServer server;
    if (!test::pgServerFromEnvironment(server)) GTEST_SKIP() << "BN_TEST_PG is not set: no PostgreSQL server for this test";
    const QString database = QStringLiteral("bn_app_%1_%2")
                                 .arg(QCoreApplication::applicationPid())
                                 .arg(QRandomGenerator::global()->generate64() % 1000000000ULL);
    ASSERT_EQ(test::runOnPgServer(server, QStringLiteral("CREATE DATABASE ") + database), QString());
    struct Drop {
        test::PgServer s;
        QString d;
        ~Drop() { test::runOnPgServer(s, QStringLiteral("DROP DATABASE IF EXISTS %1 WITH (FORCE)").arg(d)); }
    } drop{server, database};

    QTemporaryDir folder;
    QDir(home.filePath(QStringLiteral("config"))).mkpath(QStringLiteral("banconova"));
    QFile settings(home.filePath(QStringLiteral("config/banconova/banconova.conf")));
    ASSERT_TRUE(settings.open(QIODevice::WriteOnly));
    settings.write(
        QStringLiteral("[DBConfig]\nDataPath=%1/\nDBType=2\nDBServer=%2:%3\nDBName=%4\nDBUser=%5\n")
            .arg(folder.path(), server.host)
            .arg(server.port)
            .arg(database, server.user)
            .toUtf8());
    settings.close();

    const QString cs = db::postgresConnectionString(server.host, server.port, database, server.user);
    firstStart(folder.path(), [&] {
        db::Connection conn;
        conn.open(cs);
        addLocks(conn);
    });
    db::Connection conn;
    conn.open(cs);
    checkLocks(conn);
    EXPECT_FALSE(QDir(folder.filePath(QStringLiteral("CopieEmergenza"))).exists());
}

// A second copy on this computer and the same database would share this
// computer's locks and, closing, remove the ones the first copy holds: it
// says so and ends before it touches anything, and the first copy's lock
// stays.
TEST_F(BanconovaProgram, ASecondCopyOnTheSameDatabaseEndsAndLeavesTheLocks) {
    QTemporaryDir folder;
    ASSERT_TRUE(folder.isValid());
    const QString dbFile = folder.filePath(QStringLiteral("Banconova.db"));
    const QString go = home.filePath(QStringLiteral("go"));
    script(askForNewDatabase() + QStringList{QStringLiteral("amministratore ADMIN primo-2024"), QStringLiteral("login admin PRIMO-2024"),
            QStringLiteral("principale"), QStringLiteral("attendi-file ") + go, QStringLiteral("chiudi")});
    start(folder.path());
    test::LineReader out(program);
    ASSERT_TRUE(out.waitForLine(QStringLiteral("automazione: principale fatto"), RunLimit))
        << out.seen.join(QLatin1Char('\n')).toStdString() << "\n"
        << program.readAllStandardError().toStdString();
    {
        db::Connection conn;
        conn.open(db::sqliteConnectionString(dbFile));
        addLocks(conn); // the first copy's lock of CASSA
    }

    // The second copy, started from the same folder: the same program and data.
    QFile secondScript(home.filePath(QStringLiteral("second.txt")));
    ASSERT_TRUE(secondScript.open(QIODevice::WriteOnly));
    secondScript.write("messaggio 1\nlogin admin PRIMO-2024\nprincipale\nchiudi\n");
    secondScript.close();
    QProcessEnvironment secondEnv = env;
    secondEnv.insert(QStringLiteral("BN_AUTOMATION"), secondScript.fileName());
    QProcess second;
    second.setProcessEnvironment(secondEnv);
    second.setWorkingDirectory(folder.path());
    second.start(folder.filePath(QStringLiteral("banconova")), {});
    test::LineReader said(second);
    const bool refused = said.waitFor(
        [](const QString& line) {
            return line.startsWith(QLatin1String("automazione: messaggio")) &&
                   line.contains(QString::fromUtf8("già aperto su questo computer"));
        },
        StartLimit);
    if (!refused) test::stopProcess(second);
    EXPECT_TRUE(refused) << said.seen.join(QLatin1Char('\n')).toStdString();
    EXPECT_TRUE(bn::test::waitForEnd(second, StartLimit));
    EXPECT_EQ(second.exitCode(), 1);
    {
        db::Connection conn;
        conn.open(db::sqliteConnectionString(dbFile));
        EXPECT_EQ(
            conn.scalar(QStringLiteral("SELECT COUNT(*) FROM LOCKS WHERE COMPUTER = ?"), {db::NomeComputer()})
                .toInt(),
            1);
    }

    QFile(go).open(QIODevice::WriteOnly);
    ASSERT_TRUE(bn::test::waitForEnd(program, RunLimit)) << program.readAllStandardError().toStdString();
    EXPECT_EQ(program.exitCode(), 0);
    db::Connection conn;
    conn.open(db::sqliteConnectionString(dbFile));
    checkLocks(conn);
}

// The password change of the real login window: an empty new password is
// refused with the first administrator's message, then a new one is taken
// and the login goes on with it.
TEST_F(BanconovaProgram, AnEmptyNewPasswordIsRefusedInTheLogin) {
    QTemporaryDir folder;
    ASSERT_TRUE(folder.isValid());
    const QString go = home.filePath(QStringLiteral("go"));
    script(askForNewDatabase() + QStringList{QStringLiteral("amministratore ADMIN primo-2024"), QStringLiteral("cambia admin PRIMO-2024"),
            QStringLiteral("nuova-password"), QStringLiteral("messaggio 1"),
            QStringLiteral("nuova-password Nuova-2025"), QStringLiteral("principale"),
            QStringLiteral("attendi-file ") + go, QStringLiteral("chiudi")});
    start(folder.path());
    test::LineReader out(program);
    ASSERT_TRUE(out.waitForLine(QStringLiteral("automazione: messaggio \"Inserire la password\""), RunLimit))
        << out.seen.join(QLatin1Char('\n')).toStdString() << "\n"
        << program.readAllStandardError().toStdString();
    ASSERT_TRUE(out.waitForLine(QStringLiteral("automazione: principale fatto"), RunLimit))
        << out.seen.join(QLatin1Char('\n')).toStdString();
    QFile(go).open(QIODevice::WriteOnly);
    ASSERT_TRUE(bn::test::waitForEnd(program, RunLimit));
    EXPECT_EQ(program.exitCode(), 0);

    db::Connection conn;
    conn.open(db::sqliteConnectionString(folder.filePath(QStringLiteral("Banconova.db"))));
    const QString stored = conn.scalar(QStringLiteral("SELECT OP_PASSWORD FROM OPERATORI")).toString();
    EXPECT_TRUE(passwordhash::verify(QStringLiteral("NUOVA-2025"), stored));
}

// Enter confirms the login: pressed on the keyboard, and as the on-screen
// keyboard's "invio", which the login starts when keyboard.txt is there.
TEST_F(BanconovaProgram, EnterAndTheOnScreenInvioConfirmTheLogin) {
    QTemporaryDir folder;
    ASSERT_TRUE(folder.isValid());
    ASSERT_TRUE(QFile::copy(QStringLiteral(BN_TASTIVO_EXE), folder.filePath(QStringLiteral("tastivo"))));
    QFile(folder.filePath(QStringLiteral("keyboard.txt"))).open(QIODevice::WriteOnly);
    const QString go = home.filePath(QStringLiteral("go"));
    script(askForNewDatabase() + QStringList{QStringLiteral("amministratore ADMIN primo-2024"), QStringLiteral("compila admin sbagliata"),
            QStringLiteral("messaggio 1"), QStringLiteral("compila admin PRIMO-2024"),
            QStringLiteral("principale"), QStringLiteral("attendi-file ") + go, QStringLiteral("chiudi")});
    auto x = std::make_unique<test::XTestDisplay>(screen.display().toLocal8Bit());
    ASSERT_TRUE(x->isOpen());
    start(folder.path());
    test::LineReader out(program);
    auto seen = [&] {
        return out.seen.join(QLatin1Char('\n')).toStdString() + "\n" +
               program.readAllStandardError().toStdString();
    };

    ASSERT_TRUE(out.waitForLine(QStringLiteral("automazione: compila fatto"), RunLimit)) << seen();
    x->pressKey(XK_Return);
    ASSERT_TRUE(out.waitForLine(QStringLiteral("automazione: messaggio \"Password non valida, riprovare\""),
                                RunLimit))
        << seen();

    // The keyboard: as wide as the screen, on its bottom edge, once settled.
    ASSERT_TRUE(out.waitForLine(QStringLiteral("automazione: compila fatto"), RunLimit)) << seen();
    QDeadlineTimer deadline(StartLimit);
    QRect keyboard, last;
    for (int same = 0; same < 3 && !deadline.hasExpired(); program.waitForFinished(100)) {
        QRect now;
        for (const QRect& r : x->topLevelWindows())
            if (r.width() == 1024 && r.height() > 200) now = r;
        same = (!now.isNull() && now == last) ? same + 1 : 0;
        last = now;
        if (same >= 3) keyboard = now;
    }
    ASSERT_FALSE(keyboard.isNull()) << "the on-screen keyboard never showed";
    const tastivo::KeyDef* invio = tastivo::findKey(QStringLiteral("cmdEnter"));
    ASSERT_NE(invio, nullptr);
    const double sx = keyboard.width() / 800.0, sy = keyboard.height() / 233.0;
    x->click(keyboard.x() + static_cast<int>((invio->x + invio->width / 2.0) / 15.0 * sx),
             keyboard.y() + static_cast<int>((invio->y + invio->height / 2.0) / 15.0 * sy));
    ASSERT_TRUE(out.waitForLine(QStringLiteral("automazione: principale fatto"), RunLimit)) << seen();

    QFile(go).open(QIODevice::WriteOnly);
    ASSERT_TRUE(bn::test::waitForEnd(program, RunLimit));
    EXPECT_EQ(program.exitCode(), 0);
}

} // namespace
} // namespace bn
