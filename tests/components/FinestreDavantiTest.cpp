// On an X server without a window manager (Xvfb), where nothing keeps a
// dialog above its window: a notice of the table editor, and the voucher's
// question after its preview, show in front of the windows they block.
#include "tests/support/TestProcesses.h"

#include <QProcess>
#include <QTemporaryDir>
#include <gtest/gtest.h>

namespace bn::test {
namespace {

// A limit that only guards against a hang.
constexpr int kLimiteMs = 60000;

class FinestreDavantiTest : public testing::Test {
protected:
    void SetUp() override {
        if (!VirtualScreen::available()) GTEST_SKIP() << "Xvfb is not installed (Debian package xvfb)";
        QString why;
        ASSERT_TRUE(schermo.start(&why)) << why.toStdString();
        ASSERT_TRUE(runtime.isValid());
        QFile::setPermissions(runtime.path(),
                              QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
    }
    // What the program says is on top each time its windows settled.
    QStringList sopra(const QStringList& argomenti) {
        QProcess p;
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert(QStringLiteral("DISPLAY"), schermo.display());
        env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("xcb"));
        env.insert(QStringLiteral("XDG_RUNTIME_DIR"), runtime.path());
        env.insert(QStringLiteral("XDG_CONFIG_HOME"), runtime.path());
        p.setProcessEnvironment(env);
        p.start(QStringLiteral(BN_FINESTRE_DAVANTI), argomenti);
        EXPECT_TRUE(waitForEnd(p, kLimiteMs)) << p.readAllStandardError().toStdString();
        EXPECT_EQ(p.exitCode(), 0) << p.readAllStandardError().toStdString();
        QStringList sopra;
        for (const QString& r : QString::fromUtf8(p.readAllStandardOutput()).split(QLatin1Char('\n')))
            if (r.startsWith(QLatin1String("sopra: "))) sopra << r.mid(7);
        return sopra;
    }

    VirtualScreen schermo;
    QTemporaryDir runtime;
};

TEST_F(FinestreDavantiTest, TheEditorsNoticesStayInFrontOfTheEditor) {
    QStringList attesi;
    for (int giro = 0; giro < 5; ++giro) attesi << "MsgBoxSistema" << "frmMsg";
    EXPECT_EQ(sopra({QStringLiteral("editor")}).join(' ').toStdString(), attesi.join(' ').toStdString());
}

TEST_F(FinestreDavantiTest, TheQuestionAfterAPreviewComesInFrontOfIt) {
    EXPECT_EQ(sopra({QStringLiteral("anteprima"), QStringLiteral(BN_DOCUMENTS_MODELLI "/buonoreso.mod")})
                  .join(' ')
                  .toStdString(),
              "domanda");
}

} // namespace
} // namespace bn::test
