/*
 * Checks that the counter holds between processes by running the BN_EINVOICE_SCRITTORE program
 * twice over one data folder. The test seeds the counter, passes each process the folder and the
 * number of files to write, and collects the names they print, one per line. Names, files on disk
 * and INI keys must then agree.
 */
#include "core/IniFile.h"
#include "tests/support/SettingsFixture.h"
#include "tests/support/TestProcesses.h"

#include <QDir>
#include <QProcess>
#include <QSet>

#include <gtest/gtest.h>

namespace bn::fe {
namespace {

class DueProcessi : public bn::test::SettingsFixture {};

// Two workstations sharing one data folder write 200 files each at the same
// time: 400 different files, none overwritten, the counter moved by 400.
TEST_F(DueProcessi, ShareTheCounterWithoutAClash) {
    ImpostaIniApp();
    ScriviIniApp(QStringLiteral("LASTNUMERATORE"), QStringLiteral("E0000"), QStringLiteral("FATTURAELETTRONICA"));
    QProcess a, b;
    // Both are started before either is waited for, otherwise they would run one after the other
    // and never compete.
    for (QProcess* p : {&a, &b})
        p->start(QStringLiteral(BN_EINVOICE_SCRITTORE), {dataFolder(), QStringLiteral("200")});
    for (QProcess* p : {&a, &b}) {
        ASSERT_TRUE(bn::test::waitForEnd(*p, 240000));
        EXPECT_EQ(p->exitCode(), 0) << p->readAllStandardError().toStdString();
    }
    QStringList nomi = QString::fromLatin1(a.readAllStandardOutput() + b.readAllStandardOutput())
                           .split(QLatin1Char('\n'), Qt::SkipEmptyParts);
    EXPECT_EQ(nomi.size(), 400);
    // The set drops repeated names, so a number given out twice would make it smaller than the
    // list.
    EXPECT_EQ(QSet<QString>(nomi.begin(), nomi.end()).size(), 400);
    const QStringList file =
        QDir(dataFolder() + QStringLiteral("DOCUMENTIELETTRONICI")).entryList({QStringLiteral("*.xml")}, QDir::Files);
    EXPECT_EQ(file.size(), 400);
    // 400 is B4 in the counter's 36 symbols.
    EXPECT_EQ(LeggiIniApp(QStringLiteral("LASTNUMERATORE"), QString(), QStringLiteral("FATTURAELETTRONICA")),
              QStringLiteral("E00B4"));
    EXPECT_EQ(LeggiIniApp(QStringLiteral("NUMLOCKED"), QString(), QStringLiteral("FATTURAELETTRONICA")),
              QStringLiteral("N"));
}

} // namespace
} // namespace bn::fe
