// The settable clock is the only clock program code reads: a direct read of
// the machine's date or time anywhere else escapes the tests that pin the
// clock. Elapsed time (QElapsedTimer, steady clocks) is not a date and may be
// measured anywhere.

#include "tests/layers/AlberoSorgenti.h"

#include <gtest/gtest.h>

#include <QRegularExpression>
#include <QTemporaryDir>

#include <map>
#include <set>
#include <string>

namespace {

// The reads that give the machine's date or time.
const QRegularExpression &letturaOrologio()
{
    static const QRegularExpression re(
        R"(\bQDate::currentDate\b|\bQDateTime::current(DateTime(Utc)?|M?Secs(Since)?Epoch)\b|)"
        R"(\bQTime::currentTime\b|\b(system|high_resolution|utc|file)_clock\b|\bCLOCK_REALTIME\b|)"
        R"(\bgettimeofday\b|(^|[^\w.>:])(std::|::)?time\s*\(\s*(nullptr|NULL|0|&))");
    return re;
}

// Files that read the machine's clock on purpose, with the reason.
const std::map<std::string, std::string> &eccezioni()
{
    static const std::map<std::string, std::string> e = {
        {"base/Clock.cpp", "the clock itself"},
        {"core/FileCache.cpp", "compares file stamps the kernel wrote with the machine's time"},
    };
    return e;
}

using bn::test::elenco;

// "file:line: text" of every direct read in the program folders under root.
std::set<std::string> lettureDirette(const QString &root)
{
    return bn::test::righeTrovate(root, letturaOrologio(), eccezioni());
}

TEST(Clock, ProgramCodeReadsTheMachinesClockOnlyThroughTheSettableClock)
{
    const auto v = lettureDirette(QStringLiteral(BN_SOURCE_DIR));
    EXPECT_TRUE(v.empty()) << "use Clock::now() or Clock::today():\n" << elenco(v);
}

using bn::test::scriviFile;

// A small tree with each kind of read shows that the check bites, and what
// it lets through.
TEST(Clock, TheCheckFindsEachKindOfDirectRead)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const QString r = dir.path();
    const std::map<std::string, QByteArray> letture = {
        {"a/Data.cpp", "d->setDate(QDate::currentDate());\n"},
        {"a/Ora.cpp", "auto t = QDateTime::currentDateTime();\n"},
        {"a/Utc.cpp", "auto t = QDateTime::currentDateTimeUtc();\n"},
        {"a/Epoca.cpp", "qint64 ms = QDateTime::currentMSecsSinceEpoch();\n"},
        {"a/Tempo.h", "inline QTime t() { return QTime::currentTime(); }\n"},
        {"b/Chrono.cpp", "auto n = std::chrono::system_clock::now();\n"},
        {"b/Unix.cpp", "const time_t t = time(nullptr);\n"},
        {"b/Std.cpp", "auto t = std::time(0);\n"},
        {"b/Posix.cpp", "clock_gettime(CLOCK_REALTIME, &now);\n"},
    };
    for (const auto &[file, text] : letture)
        scriviFile(r + "/" + QString::fromStdString(file), text);
    scriviFile(r + "/base/Clock.cpp", "return QDateTime::currentDateTime();\n");
    scriviFile(r + "/c/Lecite.cpp", "QElapsedTimer t; t.start();\n"
                                "auto s = std::chrono::steady_clock::now();\n"
                                "const QDateTime adesso = Clock::now();\n"
                                "x.time().hour(); v.time() == QTime(0, 0); r.data.time ( );\n"
                                "// not QDate::currentDate(): the clock is settable\n");
    scriviFile(r + "/tests/Prova.cpp", "QDate::currentDate();\n");
    scriviFile(r + "/build/CMakeCache.txt", "");
    scriviFile(r + "/build/gen/Any.cpp", "QDate::currentDate();\n");

    std::set<std::string> file;
    for (const auto &x : lettureDirette(r))
        file.insert(x.substr(0, x.find(':')));
    std::set<std::string> attesi;
    for (const auto &[f, unused] : letture) {
        (void)unused;
        attesi.insert(f);
    }
    EXPECT_EQ(file, attesi);
}

} // namespace
