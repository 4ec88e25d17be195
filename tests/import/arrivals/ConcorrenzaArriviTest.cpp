#include "db/TableLocks.h"
#include "import/arrivals/ScritturaArrivi.h"
#include "shell/frmLocked.h"
#include "tests/import/arrivals/ArriviFixture.h"
#include "tests/support/TestProcesses.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <QProcessEnvironment>
#include <QThread>
#include <cstdio>
#include <memory>

namespace bn::test {
namespace {

// Two workstations are two processes: table locks belong to the computer
// name, one per process.
const char* const kPostazione = "BN_ARRIVI_POSTAZIONE";
constexpr int kTaglie = 200;

// One workstation: a delivery whose every record brings a size and a colour
// no value has yet, the same ones on both workstations. Run only as a child
// of the test below.
TEST(ArriviPostazione, DISABLED_Importa) {
    const QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    if (!env.contains(QString::fromLatin1(kPostazione))) GTEST_SKIP();
    const QString nome = env.value(QString::fromLatin1(kPostazione));
    db::setComputerNameOverride(nome);
    frmLocked::setPausaTentativi(0.01f);
    if (!gMsg) gMsg = new clsMSGs();
    ScriptedMessages msgs;
    // The engine's wait for a busy database as the program has it, not the
    // tests' short one.
    db::Connection::setLockWaitMs(2000);
    db::Connection conn;
    conn.open(env.value(QStringLiteral("BN_ARRIVI_DATABASE")));
    std::vector<Riga> righe;
    for (int i = 1; i <= kTaglie; ++i)
        righe.push_back({QStringLiteral("%1_%2").arg(nome).arg(i, 2, 10, QLatin1Char('0')), "Maglia",
                         QStringLiteral("T%1").arg(i), QStringLiteral("C%1").arg(i)});
    PresetArrivi preset;
    preset.fields = campiArrivo(false, false);
    AbbinaScritto abbina;
    // Both start together, so that they want the same values at once.
    const QString via = env.value(QStringLiteral("BN_ARRIVI_VIA"));
    std::printf("PRONTO\n");
    std::fflush(stdout);
    QElapsedTimer attesa;
    attesa.start();
    while (!QFile::exists(via) && attesa.elapsed() < 60000)
        QThread::msleep(1);
    EXPECT_TRUE(scriviArrivi(conn, preset, lettoreDi(righe), abbina, [](const QString&) {}));
    db::setComputerNameOverride(QString());
}

class ConcorrenzaArriviTest : public ServicesTest {};

TEST_P(ConcorrenzaArriviTest, TwoWorkstationsAddTheSameNewVariantsOnce) {
    const QString via = tdb().folder() + QStringLiteral("via");
    std::unique_ptr<QProcess> postazioni[2];
    for (int i = 0; i < 2; ++i) {
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert(QString::fromLatin1(kPostazione), QStringLiteral("CASSA%1").arg(i + 1));
        env.insert(QStringLiteral("BN_ARRIVI_DATABASE"), tdb().connectionString());
        env.insert(QStringLiteral("BN_ARRIVI_VIA"), via);
        postazioni[i] = std::make_unique<QProcess>();
        postazioni[i]->setProcessEnvironment(env);
        postazioni[i]->setProcessChannelMode(QProcess::SeparateChannels);
        postazioni[i]->start(QCoreApplication::applicationFilePath(),
                             {QStringLiteral("--gtest_also_run_disabled_tests"),
                              QStringLiteral("--gtest_filter=ArriviPostazione.DISABLED_Importa")});
    }
    for (auto& p : postazioni) {
        LineReader righe(*p);
        ASSERT_TRUE(righe.waitForLine(QStringLiteral("PRONTO"), 60000))
            << p->readAllStandardError().toStdString();
    }
    {
        QFile f(via);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    }
    for (auto& p : postazioni) {
        ASSERT_TRUE(waitForEnd(*p, 240000));
        EXPECT_EQ(p->exitCode(), 0) << p->readAll().toStdString() << p->readAllStandardError().toStdString();
    }
    for (const char* livello : {"1", "2"}) {
        const QString n = QString::fromLatin1(livello);
        const QString tabella = "SPEC" + n;
        EXPECT_EQ(count("SELECT COUNT(*) FROM " + tabella), kTaglie) << livello;
        EXPECT_EQ(count("SELECT COUNT(DISTINCT SP" + n + "_DESCRIZIONE) FROM " + tabella), kTaglie)
            << livello;
        // Every article is linked to the value of its own description.
        QStringList attesi;
        for (const char* postazione : {"CASSA1", "CASSA2"})
            for (int i = 1; i <= kTaglie; ++i)
                attesi << QStringLiteral("%1_%2|%3%4")
                              .arg(QString::fromLatin1(postazione))
                              .arg(i, 2, 10, QLatin1Char('0'))
                              .arg(n == "1" ? "T" : "C")
                              .arg(i);
        attesi.sort();
        QStringList legami = rows("SELECT a.AS" + n + "_CODART, s.SP" + n + "_DESCRIZIONE FROM ARTSPEC" + n +
                                  " a JOIN " + tabella + " s ON s.SP" + n + "_ID=a.AS" + n + "_SPEC" + n);
        legami.sort();
        EXPECT_EQ(legami, attesi) << livello;
    }
    EXPECT_EQ(count("SELECT COUNT(*) FROM LOCKS WHERE TABELLA IN ('SPEC1','SPEC2')"), 0);
}

BN_ON_BOTH_ENGINES(ConcorrenzaArriviTest);

} // namespace
} // namespace bn::test
