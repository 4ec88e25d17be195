// Banconova as a program on a real X server (Xvfb), its dialogs answered
// through the automation hook: a first start creates the database, asks for
// the first administrator, logs in, shows the main window and, on closing,
// leaves no LOCKS row of this computer. On the file database and on the
// PostgreSQL server.
#include "db/Connection.h"
#include "db/ConnectionString.h"
#include "db/TableLocks.h"
#include "shell/ShutdownHousekeeping.h"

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
#include <functional>
#include <gtest/gtest.h>

namespace bn {
namespace {

// Generous limits that only guard against a hang.
constexpr int StartLimit = 30000;
constexpr int RunLimit = 90000;

// Reads a process's standard output line by line.
class LineReader {
public:
    explicit LineReader(QProcess& process) : m_process(process) {}
    bool waitFor(const std::function<bool(const QString&)>& test, int limitMs) {
        QDeadlineTimer deadline(limitMs);
        while (true) {
            while (m_process.canReadLine()) {
                const QString line = QString::fromUtf8(m_process.readLine()).trimmed();
                seen << line;
                if (test(line)) return true;
            }
            if (deadline.hasExpired() || m_process.state() == QProcess::NotRunning) return false;
            m_process.waitForReadyRead(static_cast<int>(std::min<qint64>(deadline.remainingTime(), 200)));
        }
    }
    bool waitForLine(const QString& expected, int limitMs) {
        return waitFor([&expected](const QString& line) { return line == expected; }, limitMs);
    }
    QStringList seen;

private:
    QProcess& m_process;
};

void stop(QProcess& p) {
    if (p.state() == QProcess::NotRunning) return;
    p.terminate();
    if (!p.waitForFinished(5000)) {
        p.kill();
        p.waitForFinished(5000);
    }
}

struct PgServer {
    QString host = QStringLiteral("127.0.0.1");
    int port = 5432;
    QString user = QStringLiteral("postgres");
};

bool pgServer(PgServer& out) {
    const QString spec = qEnvironmentVariable("BN_TEST_PG");
    if (spec.trimmed().isEmpty()) return false;
    for (const QString& part : spec.split(QLatin1Char(' '), Qt::SkipEmptyParts)) {
        const QString key = part.section(QLatin1Char('='), 0, 0).trimmed().toLower();
        const QString value = part.section(QLatin1Char('='), 1).trimmed();
        if (key == u"host")
            out.host = value;
        else if (key == u"port")
            out.port = value.toInt();
        else if (key == u"user")
            out.user = value;
    }
    return true;
}

QString onServer(const PgServer& server, const QString& sql) {
    const QString name = QStringLiteral("bn_app_admin_%1").arg(QRandomGenerator::global()->generate64());
    QString problem;
    {
        QSqlDatabase admin = QSqlDatabase::addDatabase(QStringLiteral("QPSQL"), name);
        admin.setHostName(server.host);
        admin.setPort(server.port);
        admin.setUserName(server.user);
        admin.setDatabaseName(QStringLiteral("postgres"));
        if (!admin.open()) {
            problem = admin.lastError().text();
        } else {
            QSqlQuery q(admin);
            if (!q.exec(sql)) problem = q.lastError().text();
        }
        admin.close();
    }
    QSqlDatabase::removeDatabase(name);
    return problem;
}

class BanconovaProgram : public testing::Test {
protected:
    void SetUp() override {
        const QString xvfbPath = QStandardPaths::findExecutable(QStringLiteral("Xvfb"));
        if (xvfbPath.isEmpty())
            GTEST_SKIP()
                << "Xvfb is not installed (Debian package xvfb): the program cannot be run on a display";
        // Xvfb picks a free display and writes its number on the standard output.
        xvfb.start(xvfbPath, {QStringLiteral("-displayfd"), QStringLiteral("1"), QStringLiteral("-screen"),
                              QStringLiteral("0"), QStringLiteral("1024x768x24"), QStringLiteral("-nolisten"),
                              QStringLiteral("tcp")});
        ASSERT_TRUE(xvfb.waitForStarted(StartLimit));
        LineReader out(xvfb);
        ASSERT_TRUE(out.waitFor([](const QString& line) { return !line.isEmpty(); }, StartLimit))
            << "Xvfb did not say its display";
        ASSERT_TRUE(home.isValid());
        QDir(home.path()).mkpath(QStringLiteral("config"));
        QDir(home.path()).mkpath(QStringLiteral("runtime"));
        QFile::setPermissions(home.filePath(QStringLiteral("runtime")),
                              QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
        env = QProcessEnvironment::systemEnvironment();
        env.insert(QStringLiteral("DISPLAY"), QStringLiteral(":") + out.seen.last());
        env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("xcb"));
        env.insert(QStringLiteral("XDG_CONFIG_HOME"), home.filePath(QStringLiteral("config")));
        env.insert(QStringLiteral("XDG_RUNTIME_DIR"), home.filePath(QStringLiteral("runtime")));
        env.insert(QStringLiteral("BN_AUTOMATION"), home.filePath(QStringLiteral("script.txt")));
    }
    void TearDown() override {
        stop(program);
        stop(xvfb);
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
    void script(const QStringList& lines) {
        QFile f(home.filePath(QStringLiteral("script.txt")));
        ASSERT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
        f.write(lines.join(QLatin1Char('\n')).toUtf8() + "\n");
    }
    // Runs the first start up to the main window; `whileUp` acts on the
    // database meanwhile; then the program is closed and must end well.
    void firstStart(const QString& folder, const std::function<void()>& whileUp) {
        const QString go = home.filePath(QStringLiteral("go"));
        const QString shot = home.filePath(QStringLiteral("main.png"));
        script({QStringLiteral("amministratore ADMIN primo-2024"), QStringLiteral("login admin PRIMO-2024"),
                QStringLiteral("principale"), QStringLiteral("foto ") + shot,
                QStringLiteral("attendi-file ") + go, QStringLiteral("chiudi")});
        start(folder);
        LineReader out(program);
        ASSERT_TRUE(out.waitForLine(QStringLiteral("automazione: foto fatto"), RunLimit))
            << out.seen.join(QLatin1Char('\n')).toStdString() << "\n"
            << program.readAllStandardError().toStdString();
        whileUp();
        QFile(go).open(QIODevice::WriteOnly);
        ASSERT_TRUE(program.waitForFinished(RunLimit)) << program.readAllStandardError().toStdString();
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

    QProcess xvfb;
    QProcess program;
    QTemporaryDir home;
    QProcessEnvironment env;
};

// No settings at all: the data folder is the program folder, where the
// database file is created; the shutdown copies it into CopieEmergenza.
TEST_F(BanconovaProgram, AFirstStartOnTheFileDatabase) {
    QTemporaryDir folder;
    ASSERT_TRUE(folder.isValid());
    const QString dbFile = folder.filePath(QStringLiteral("Banconova.db"));
    firstStart(folder.path(), [&] {
        db::Connection conn;
        conn.open(db::sqliteConnectionString(dbFile));
        addLocks(conn);
    });
    db::Connection conn;
    conn.open(db::sqliteConnectionString(dbFile));
    checkLocks(conn);
    const QStringList copies = QDir(folder.filePath(QStringLiteral("CopieEmergenza"))).entryList(QDir::Files);
    ASSERT_EQ(copies.size(), 1);
    EXPECT_TRUE(eCopiaEmergenza(copies[0])) << copies[0].toStdString();
}

// The database server (DBType 2): the empty database exists beforehand.
TEST_F(BanconovaProgram, AFirstStartOnThePostgreSqlServer) {
    PgServer server;
    if (!pgServer(server)) GTEST_SKIP() << "BN_TEST_PG is not set: no PostgreSQL server for this test";
    const QString database = QStringLiteral("bn_app_%1_%2")
                                 .arg(QCoreApplication::applicationPid())
                                 .arg(QRandomGenerator::global()->generate64() % 1000000000ULL);
    ASSERT_EQ(onServer(server, QStringLiteral("CREATE DATABASE ") + database), QString());
    struct Drop {
        PgServer s;
        QString d;
        ~Drop() { onServer(s, QStringLiteral("DROP DATABASE IF EXISTS %1 WITH (FORCE)").arg(d)); }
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

} // namespace
} // namespace bn
