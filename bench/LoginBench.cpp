// The operator check at the shipped hash cost: a known user with a wrong
// password, an unknown user name and the right password must take the same
// time, so that the names of the operators cannot be found by timing. Both
// engines; PostgreSQL runs when BN_TEST_PG names a server.
#include "base/Clock.h"
#include "db/Connection.h"
#include "db/schema/NewDatabase.h"
#include "shell/OperatorLogin.h"
#include "shell/PasswordHash.h"
#include "tests/support/TestDatabase.h"

#include <QCoreApplication>
#include <QTemporaryDir>
#include <benchmark/benchmark.h>
#include <memory>

using namespace bn;

namespace {

// The values travel as the second benchmark argument and are cast back in VerificaOperatore, so
// they must match the registrations.
enum Caso { NomeNoto = 0, NomeIgnoto = 1, PasswordGiusta = 2 };

// A fresh database with one administrator, made anew for each benchmark. ready becomes true after
// the last step, so an early return leaves it false; problem() then tells a missing engine from a
// failed preparation.
struct Installation {
    explicit Installation(test::Engine engine) : tdb(std::make_unique<test::TestDatabase>(engine)) {
        if (!tdb->problem().isEmpty()) return;
        conn = tdb->connect();
        db::UpgradeContext ctx;
        ctx.codPV = QStringLiteral("001");
        if (!db::schema::prepareDatabase(*conn, ctx).ok) return;
        creaPrimoAmministratore(*conn, QStringLiteral("ADMIN"), QStringLiteral("cassa-2024"));
        ready = true;
    }
    std::unique_ptr<test::TestDatabase> tdb;
    // Declared after tdb, so the connection closes before the database it belongs to is destroyed.
    std::unique_ptr<db::Connection> conn;
    bool ready = false;
};

void VerificaOperatore(benchmark::State& state) {
    // Built before the timed loop, so the preparation and the first hash are not measured.
    Installation inst(static_cast<test::Engine>(state.range(0)));
    if (!inst.ready) {
        state.SkipWithError(inst.tdb->problem().isEmpty() ? "database not prepared"
                                                          : inst.tdb->problem().toUtf8().constData());
        return;
    }
    const auto caso = static_cast<Caso>(state.range(1));
    // The name and the right password must be those given to creaPrimoAmministratore(); the two
    // wrong cases change one of them at a time.
    const QString nome = caso == NomeIgnoto ? QStringLiteral("NESSUNO") : QStringLiteral("ADMIN");
    const QString password =
        caso == PasswordGiusta ? QStringLiteral("cassa-2024") : QStringLiteral("sbagliata");
    for (auto _ : state) {
        const OperatoreVerificato op = verificaOperatore(*inst.conn, nome, password);
        // Checks the answer as well as the time: the operator must be found in the third case and
        // in neither of the others.
        if (op.trovato != (caso == PasswordGiusta)) state.SkipWithError("unexpected answer");
    }
}
// All cases run the same 30 iterations, so their means rest on equal samples.
BENCHMARK(VerificaOperatore)
    ->ArgNames({"engine", "case"})
    ->Args({int(test::Engine::SQLite), NomeNoto})
    ->Args({int(test::Engine::SQLite), NomeIgnoto})
    ->Args({int(test::Engine::SQLite), PasswordGiusta})
    ->Args({int(test::Engine::PostgreSQL), NomeNoto})
    ->Args({int(test::Engine::PostgreSQL), NomeIgnoto})
    ->Args({int(test::Engine::PostgreSQL), PasswordGiusta})
    ->Unit(benchmark::kMillisecond)
    ->Iterations(30);

} // namespace

int main(int argc, char** argv) {
    bn::Clock::cacheLocalTimeZone();
    QTemporaryDir home;
    // Points the configuration at a temporary directory before the application starts, so the
    // user's own settings are neither read nor changed.
    qputenv("XDG_CONFIG_HOME", (home.path() + QStringLiteral("/config")).toUtf8());
    QCoreApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
