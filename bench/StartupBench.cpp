// Start-up to the main window on an existing database of a shop's size (the
// benches' catalogue of a million articles, BN_BENCH_ARTICLES for fewer, with
// 20,000 customers): settings, splash, main window, connection, the schema
// check, the login (its password hash at the shipped cost), the store record
// and the first area. The splash minimum of 5 seconds is left out: it is a
// wait, not work. Both engines; PostgreSQL runs when BN_TEST_PG names a
// server. Offscreen. The second argument is the cost the administrator's
// password was stored with: 17 as shipped, 10 the least, which shows the
// start-up without the slow hash. BareKeyedRead and BareCommit give the bare
// keyed read and bare commit of the same run on the same database.
#include "app/Main.h"
#include "bench/Catalogo.h"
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
#include <QElapsedTimer>
#include <QLineEdit>
#include <QTemporaryDir>
#include <QTimer>
#include <benchmark/benchmark.h>
#include <map>
#include <memory>
#include <string>
#include <vector>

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

// An existing database of one engine: the catalogue, its customers, the
// administrator at each password cost asked for and the store, and the
// settings that point the program at it. Built once an engine.
struct Installation {
    explicit Installation(test::Engine engine) : catalogo(bench::costruisciCatalogo(engine)) {
        if (!catalogo->conn) return;
        db::Connection& conn = *catalogo->conn;
        conn.execute(QStringLiteral("INSERT INTO CLIFOR (CF_CODPV, CF_CODICE, CF_COGNOME, CF_NOME, CF_ISCLI) "
                                    "SELECT '001', 'C' || i, 'Cliente' || (i % 5000), 'N' || i, 1 FROM %1")
                         .arg(bench::serieNumeri(engine, 19999)));
        assicuraNegozio(conn, QStringLiteral("001"));
        conn.execute(engine == test::Engine::PostgreSQL ? QStringLiteral("VACUUM ANALYZE")
                                                        : QStringLiteral("ANALYZE"));
        ready = true;
    }
    // The administrator's password stored at this cost.
    void amministratore(int cost) const {
        db::Connection& conn = *catalogo->conn;
        conn.execute(QStringLiteral("DELETE FROM OPERATORI"));
        const int shipped = passwordhash::defaultCost();
        passwordhash::setDefaultCost(cost);
        creaPrimoAmministratore(conn, QStringLiteral("ADMIN"), QStringLiteral("cassa-2024"));
        passwordhash::setDefaultCost(shipped);
    }
    const test::TestDatabase& db() const { return catalogo->tdb; }
    void applySettings() const {
        const test::TestDatabase* tdb = &db();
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
    std::unique_ptr<bench::Catalogo> catalogo;
    bool ready = false;
};

std::map<int, std::unique_ptr<Installation>> installazioni;

Installation* installazione(benchmark::State& state, test::Engine engine) {
    auto& inst = installazioni[static_cast<int>(engine)];
    if (!inst) inst = std::make_unique<Installation>(engine);
    if (!inst->ready) {
        state.SkipWithError(inst->db().problem().isEmpty() ? "database not prepared"
                                                           : inst->db().problem().toUtf8().constData());
        return nullptr;
    }
    return inst.get();
}

void StartupToMainWindow(benchmark::State& state) {
    const auto engine = static_cast<test::Engine>(state.range(0));
    Installation* inst = installazione(state, engine);
    if (!inst) return;
    inst->amministratore(static_cast<int>(state.range(1)));
    inst->applySettings();
    QTemporaryDir program;
    impostaCartellaProgramma(program.path());
    OpzioniAvvio opzioni;
    opzioni.argomenti = QStringList{QStringLiteral("banconova")};
    opzioni.attesaSplashSecondi = 0;
    std::vector<double> us;
    for (auto _ : state) {
        LoginAnswer answer;
        QElapsedTimer t;
        t.start();
        EsitoAvvio esito = Main(opzioni);
        us.push_back(static_cast<double>(t.nsecsElapsed()) / 1000.0);
        state.PauseTiming();
        if (!esito.avviato()) state.SkipWithError("start-up ended before the main window");
        esito.finestra.reset();
        state.ResumeTiming();
    }
    bench::annotaMediana(test::engineName(engine), "StartToMainWindow/cost" + std::to_string(state.range(1)),
                         bench::riportaPercentili(state, us));
    impostaCartellaProgramma(QString());
}
BENCHMARK(StartupToMainWindow)
    ->Args({int(test::Engine::SQLite), 17})
    ->Args({int(test::Engine::PostgreSQL), 17})
    ->Args({int(test::Engine::SQLite), 10})
    ->Args({int(test::Engine::PostgreSQL), 10})
    ->Unit(benchmark::kMillisecond)
    ->Iterations(20);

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
    bench::preparaNegozio();
    for (const test::Engine e : {test::Engine::SQLite, test::Engine::PostgreSQL})
        bench::registraMetri(e, [](benchmark::State& s, test::Engine m) -> db::Connection* {
            Installation* inst = installazione(s, m);
            return inst ? inst->catalogo->conn.get() : nullptr;
        });
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    bench::stampaRapporti();
    installazioni.clear();
    return 0;
}
