// The article tools on the till's catalogue (one million articles), both
// engines (PostgreSQL when BN_TEST_PG names a server): the bulk price list of
// one department of 50,000 articles and of the whole catalogue (its memory
// printed), the save of 10,000 changed rows, and the return-voucher check
// among a million documents. Medians and 99th percentiles per call.
// BN_BENCH_ARTICLES makes the catalogue smaller for quick runs; with
// BN_BENCH_KEEP=1 the PostgreSQL database stays on the server.
//
//   BN_BUILD_DIR=build-release BN_BUILD_TYPE=Release scripts/build --target bn_bench_strumenti
//   BN_TEST_PG="host=127.0.0.1 port=... user=postgres" build-release/bench/bn_bench_strumenti
#include "bench/Catalogo.h"
#include "base/Clock.h"
#include "core/ProgramState.h"
#include "core/StoreRecord.h"
#include "masterdata/articles/BuoniReso.h"
#include "masterdata/articles/ModificaPrezzi.h"

#include <QCoreApplication>
#include <QFile>
#include <benchmark/benchmark.h>
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <map>
#include <memory>
#include <string>
#include <vector>

using namespace bn;

namespace {

using bench::Catalogo;

std::map<int, std::unique_ptr<Catalogo>>& cataloghi() {
    static std::map<int, std::unique_ptr<Catalogo>> c;
    return c;
}

int documenti() { return bench::articoliCatalogo(); }
int repartoGrande() { return std::min(50000, bench::articoliCatalogo() / 2); }

// The catalogue with its first 50,000 articles in department 2 and a
// million documents, one in ten a return voucher.
Catalogo* catalogo(test::Engine engine) {
    auto& c = cataloghi()[static_cast<int>(engine)];
    if (c) return c->conn ? c.get() : nullptr;
    c = bench::costruisciCatalogo(engine);
    if (!c->conn) return nullptr;
    db::Connection& conn = *c->conn;
    conn.execute(QStringLiteral("INSERT INTO IVA (IV_CODICE,IV_DESCRIZIONE,IV_ALIQUOTA) VALUES (22,'IVA 22',22)"));
    conn.execute(QStringLiteral("UPDATE ARTICOLI SET AR_REPARTO=2 WHERE AR_CODICE<?"),
                 {bench::codiceArticolo(repartoGrande())});
    db::Transaction tx(conn);
    if (engine == test::Engine::SQLite) {
        bench::inserisci(conn,
                         "INSERT INTO MOVIMENTI_TESTATE (TV_CODPV,TV_TIPODOC,TV_NUMDOC,TV_DATDOC,"
                         "TV_TOTALEDOCUMENTO,TV_STATO) VALUES ('NEG1',?,?,'2026-01-01 00:00:00',?,?)",
                         documenti(), [](QSqlQuery& q, int i) {
                             const bool buono = i % 10 == 0;
                             q.bindValue(0, buono ? QStringLiteral("B") : QStringLiteral("S"));
                             q.bindValue(1, buono ? i / 10 : i);
                             q.bindValue(2, buono ? -20 : 20);
                             q.bindValue(3, i % 20 == 0 ? QStringLiteral("U") : QString());
                         });
    } else {
        conn.execute(QStringLiteral("INSERT INTO MOVIMENTI_TESTATE (TV_CODPV,TV_TIPODOC,TV_NUMDOC,TV_DATDOC,"
                                    "TV_TOTALEDOCUMENTO,TV_STATO) SELECT 'NEG1', CASE WHEN i % 10 = 0 THEN 'B' "
                                    "ELSE 'S' END, CASE WHEN i % 10 = 0 THEN i / 10 ELSE i END, "
                                    "'2026-01-01', CASE WHEN i % 10 = 0 THEN -20 ELSE 20 END, CASE WHEN "
                                    "i % 20 = 0 THEN 'U' ELSE '' END FROM generate_series(0, %1) i")
                         .arg(documenti() - 1));
    }
    tx.commit();
    // The vacuum the server runs on its own after such loads, done here so
    // that it does not fall in the middle of the figures and change them.
    if (engine == test::Engine::PostgreSQL) conn.execute(QStringLiteral("VACUUM ANALYZE"));
    return c.get();
}

using Orologio = std::chrono::steady_clock;
double microsecondi(Orologio::time_point t0) {
    return std::chrono::duration<double, std::micro>(Orologio::now() - t0).count();
}

// The process's resident memory in kB.
long memoriaResidente() {
    QFile f(QStringLiteral("/proc/self/status"));
    if (!f.open(QIODevice::ReadOnly)) return 0;
    for (const QByteArray& riga : f.readAll().split('\n'))
        if (riga.startsWith("VmRSS:")) return riga.mid(6).trimmed().split(' ').value(0).toLong();
    return 0;
}

template <class Passo> void misura(benchmark::State& state, test::Engine engine, Passo passo) {
    Catalogo* c = catalogo(engine);
    if (!c) {
        state.SkipWithError("engine not available");
        return;
    }
    gCodPV = QStringLiteral("NEG1");
    std::vector<double> us;
    for (auto _ : state) {
        const double t = passo(*c->conn);
        if (t < 0) {
            state.SkipWithError("step failed");
            return;
        }
        us.push_back(t);
    }
    bench::riportaPercentili(state, us);
}

// The window's first screenful (200 rows) of the department.
void PrimaPaginaReparto(benchmark::State& state, test::Engine engine) {
    misura(state, engine, [](db::Connection& conn) {
        const auto t0 = Orologio::now();
        const auto righe = articoli::elencoPrezzi(conn, articoli::FiltroPrezzi::Reparto, 2, 200);
        const double t = microsecondi(t0);
        return righe.size() == 200u ? t : -1.0;
    });
}

// The whole department, as select-all reads it: the first screenful and the rest.
void ElencoReparto(benchmark::State& state, test::Engine engine) {
    misura(state, engine, [](db::Connection& conn) {
        const auto t0 = Orologio::now();
        auto righe = articoli::elencoPrezzi(conn, articoli::FiltroPrezzi::Reparto, 2, 200);
        const auto resto = articoli::elencoPrezzi(conn, articoli::FiltroPrezzi::Reparto, 2, 0, 200);
        const double t = microsecondi(t0);
        return static_cast<int>(righe.size() + resto.size()) == repartoGrande() ? t : -1.0;
    });
}

void ElencoCatalogo(benchmark::State& state, test::Engine engine) {
    misura(state, engine, [&](db::Connection& conn) {
        const long prima = memoriaResidente();
        const auto t0 = Orologio::now();
        const auto righe = articoli::elencoPrezzi(conn, articoli::FiltroPrezzi::Tutti, {});
        const double t = microsecondi(t0);
        state.counters["rss_mb"] = static_cast<double>(memoriaResidente() - prima) / 1024.0;
        return static_cast<int>(righe.size()) == bench::articoliCatalogo() ? t : -1.0;
    });
}

void Salva10000(benchmark::State& state, test::Engine engine) {
    std::vector<articoli::RigaPrezzo> righe;
    misura(state, engine, [&](db::Connection& conn) {
        if (righe.empty()) righe = articoli::elencoPrezzi(conn, articoli::FiltroPrezzi::Reparto, 2);
        const int n = std::min<int>(10000, static_cast<int>(righe.size()));
        for (int i = 0; i < n; ++i) {
            righe[static_cast<size_t>(i)].prezzo += 0.01;
            righe[static_cast<size_t>(i)].modificata = true;
        }
        const auto t0 = Orologio::now();
        const int restano = articoli::salvaPrezzi(conn, righe);
        const double t = microsecondi(t0);
        return restano == 0 ? t : -1.0;
    });
}

// The yardsticks beside the price save, on the same catalogue.
void LetturaNuda(benchmark::State& state, test::Engine engine) {
    if (Catalogo* c = catalogo(engine))
        bench::letturaNuda(state, *c->conn);
    else
        state.SkipWithError("engine not available");
}

void CommitNudo(benchmark::State& state, test::Engine engine) {
    if (Catalogo* c = catalogo(engine))
        bench::commitNudo(state, *c->conn);
    else
        state.SkipWithError("engine not available");
}

void ControlloBuono(benchmark::State& state, test::Engine engine) {
    int n = 0;
    misura(state, engine, [&](db::Connection& conn) {
        // An unused voucher (odd multiples of ten are not marked used).
        const int numero = ((n++ * 7919) % (documenti() / 20)) * 2 + 1;
        const auto t0 = Orologio::now();
        const articoli::EsitoBuono e =
            articoli::controllaBuono(conn, QString::number(numero), Currency::fromInt(20), QStringLiteral("NEG1"));
        const double t = microsecondi(t0);
        return e.numero == numero ? t : -1.0;
    });
}

void registra() {
    for (test::Engine e : {test::Engine::SQLite, test::Engine::PostgreSQL}) {
        const std::string motore = test::engineName(e) + "/";
        auto uno = [&](const std::string& nome, auto... argomenti) {
            return benchmark::RegisterBenchmark((motore + nome).c_str(), argomenti...)->Unit(benchmark::kMillisecond);
        };
        uno("PriceListDepartmentFirstScreen", PrimaPaginaReparto, e)->Iterations(50);
        uno("PriceListDepartment50000", ElencoReparto, e)->Iterations(10);
        uno("PriceListWholeCatalogue", ElencoCatalogo, e)->Iterations(3);
        uno("PriceSave10000Rows", Salva10000, e)->Iterations(5);
        uno("BareKeyedRead", LetturaNuda, e)->UseManualTime()->Iterations(2000)->Unit(benchmark::kMicrosecond);
        uno("BareCommit", CommitNudo, e)->UseManualTime()->Iterations(300)->Unit(benchmark::kMicrosecond);
        uno("VoucherCheck", ControlloBuono, e)->Iterations(500)->Unit(benchmark::kMicrosecond);
    }
}

} // namespace

int main(int argc, char** argv) {
    bn::Clock::cacheLocalTimeZone();
    QCoreApplication app(argc, argv);
    bench::preparaNegozio();
    registra();
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    // BN_BENCH_KEEP leaves the server database behind, to read the plans.
    if (qEnvironmentVariableIsSet("BN_BENCH_KEEP")) {
        if (auto& c = cataloghi()[static_cast<int>(test::Engine::PostgreSQL)]; c && c->conn) {
            std::fprintf(stderr, "kept: %s\n", qPrintable(c->conn->connectionString()));
            (void)c.release();
        }
    }
    cataloghi().clear();
    return 0;
}
