// Start-up to the main window on an existing database: settings, splash,
// main window, connection, the schema check, the login (its password hash
// at the shipped cost), the store record and the first area. The splash
// minimum of 5 seconds is left out: it is a wait, not work. Both engines;
// PostgreSQL runs when BN_TEST_PG names a server. Offscreen. The second
// argument is the cost the administrator's password was stored with: 17 as
// shipped, 10 the least, which shows the start-up without the slow hash.
// Yardstick gives the bare keyed read and bare commit of the same run.
#include "app/Main.h"
#include "app/StartupSteps.h"
#include "core/FileLookup.h"
#include "core/SettingsStore.h"
#include "base/Clock.h"
#include "db/ConnectionString.h"
#include "db/DbAccess.h"
#include "db/schema/NewDatabase.h"
#include "shell/OperatorLogin.h"
#include "shell/PasswordHash.h"
#include "widgets/stMultiButton.h"
#include "shell/frmLogin.h"
#include "tests/support/TestDatabase.h"

#include <QApplication>
#include <QLineEdit>
#include <QTemporaryDir>
#include <QTimer>
#include <benchmark/benchmark.h>
#include <memory>

using namespace bn;

namespace {

const QString kApp = QStringLiteral("Banconova");

// Answers the login as soon as it is up, as the operator would.
class LoginAnswer : public QObject {
public:
    LoginAnswer() {
        m_timer.setInterval(1);
        QObject::connect(&m_timer, &QTimer::timeout, this, [this] {
            auto* w = qobject_cast<frmLogin*>(QApplication::activeModalWidget());
            if (!w || !w->isVisible()) return;
            m_timer.stop();
            w->txtUserName->setText(QStringLiteral("ADMIN"));
            w->txtPassword->setText(QStringLiteral("cassa-2024"));
            w->cmdOK->click();
        });
        m_timer.start();
    }

private:
    QTimer m_timer;
};

// An existing database of one engine, with its administrator and its store,
// and the settings that point the program at it.
struct Installation {
    Installation(test::Engine engine, int cost) : tdb(std::make_unique<test::TestDatabase>(engine)) {
        if (!tdb->problem().isEmpty()) return;
        auto conn = tdb->connect();
        db::UpgradeContext ctx;
        ctx.codPV = QStringLiteral("001");
        if (!db::schema::prepareDatabase(*conn, ctx).ok) return;
        const int shipped = passwordhash::defaultCost();
        passwordhash::setDefaultCost(cost);
        creaPrimoAmministratore(*conn, QStringLiteral("ADMIN"), QStringLiteral("cassa-2024"));
        passwordhash::setDefaultCost(shipped);
        assicuraNegozio(*conn, QStringLiteral("001"));
        ready = true;
    }
    void applySettings() const {
        const db::ConnectionString cs(tdb->connectionString());
        SaveSetting(kApp, "DBConfig", "DataPath", tdb->folder());
        SaveSetting(kApp, "Config", "CodPV", "001");
        if (tdb->engine() == test::Engine::SQLite) {
            SaveSetting(kApp, "DBConfig", "DBType", "1");
            SaveSetting(kApp, "DBConfig", "DBName", "banconova");
        } else {
            SaveSetting(kApp, "DBConfig", "DBType", "2");
            SaveSetting(kApp, "DBConfig", "DBServer", cs.value("Server") + ":" + cs.value("Port"));
            SaveSetting(kApp, "DBConfig", "DBName", cs.value("Initial Catalog"));
            SaveSetting(kApp, "DBConfig", "DBUser", cs.value("User ID"));
        }
    }
    std::unique_ptr<test::TestDatabase> tdb;
    bool ready = false;
};

void StartupToMainWindow(benchmark::State& state) {
    Installation inst(static_cast<test::Engine>(state.range(0)), static_cast<int>(state.range(1)));
    if (!inst.ready) {
        state.SkipWithError(inst.tdb->problem().isEmpty() ? "database not prepared"
                                                          : inst.tdb->problem().toUtf8().constData());
        return;
    }
    inst.applySettings();
    QTemporaryDir program;
    impostaCartellaProgramma(program.path());
    OpzioniAvvio opzioni;
    opzioni.argomenti = QStringList{QStringLiteral("banconova")};
    opzioni.attesaSplashSecondi = 0;
    for (auto _ : state) {
        LoginAnswer answer;
        EsitoAvvio esito = Main(opzioni);
        state.PauseTiming();
        if (!esito.avviato()) state.SkipWithError("start-up ended before the main window");
        esito.finestra.reset();
        state.ResumeTiming();
    }
    impostaCartellaProgramma(QString());
}
BENCHMARK(StartupToMainWindow)
    ->Args({int(test::Engine::SQLite), 17})
    ->Args({int(test::Engine::PostgreSQL), 17})
    ->Args({int(test::Engine::SQLite), 10})
    ->Args({int(test::Engine::PostgreSQL), 10})
    ->Unit(benchmark::kMillisecond)
    ->Iterations(20);

// The yardsticks of the same run on the same kind of database: the
// operator's row read by its key, and one keyed update committed on its own.
void Yardstick(benchmark::State& state) {
    const auto engine = static_cast<test::Engine>(state.range(0));
    Installation inst(engine, 10);
    if (!inst.ready) {
        state.SkipWithError("database not prepared");
        return;
    }
    auto conn = inst.tdb->connect();
    const bool commit = state.range(1) != 0;
    if (commit) {
        conn->execute(QStringLiteral("CREATE TABLE BENCH_COMMIT (ID INTEGER PRIMARY KEY, N INTEGER)"));
        conn->execute(QStringLiteral("INSERT INTO BENCH_COMMIT (ID, N) VALUES (1, 0)"));
    }
    db::Recordset rs;
    for (auto _ : state) {
        if (commit) {
            db::Transaction t(*conn);
            conn->execute(QStringLiteral("UPDATE BENCH_COMMIT SET N = N + 1 WHERE ID = ?"), {1});
            t.commit();
        } else if (!db::ApriRecordset(rs, QStringLiteral("SELECT OP_USERNAME, OP_DESCRIZIONE FROM OPERATORI WHERE "
                                                         "OP_USERNAME = ?"),
                                      *conn, db::cursortype::ForwardOnly, db::locktype::ReadOnly, true,
                                      {QStringLiteral("ADMIN")}) ||
                   rs.eof()) {
            state.SkipWithError("keyed read failed");
            break;
        } else {
            rs.close();
        }
    }
    state.SetLabel(test::engineName(engine) + (commit ? " BareCommit" : " BareKeyedRead"));
}
BENCHMARK(Yardstick)
    ->ArgsProduct({{int(test::Engine::SQLite), int(test::Engine::PostgreSQL)}, {0, 1}})
    ->Unit(benchmark::kMicrosecond)
    ->Iterations(300);

} // namespace

int main(int argc, char** argv) {
    bn::Clock::cacheLocalTimeZone();
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
    // A settings store of its own, not the user's.
    QTemporaryDir home;
    qputenv("XDG_CONFIG_HOME", (home.path() + QStringLiteral("/config")).toUtf8());
    QApplication app(argc, argv);
    QCoreApplication::setApplicationName(QStringLiteral("Banconova"));
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
