// The article lookup at the till on a catalogue of one million articles with
// two million further barcodes, and one numbering step, on both engines.
// PostgreSQL runs when BN_TEST_PG names a server. Each benchmark reports the
// median and the 99th percentile of one call (p50_us, p99_us); the
// catalogue's build time is printed once per engine. Two yardsticks run on
// the same catalogue in the same run: a bare keyed read (one bound SELECT of
// a narrow row by primary key) and a bare durable commit (one bound keyed
// UPDATE committed on its own); at the end every median is printed as a
// ratio to them. BN_BENCH_ARTICLES makes the catalogue smaller for quick
// runs (the figures to report are those of the default million).
//
//   BN_BUILD_DIR=build-release BN_BUILD_TYPE=Release scripts/build --target bn_bench_services
//   BN_TEST_PG="host=127.0.0.1 port=... user=postgres" build-release/bench/bn_bench_services
#include "bench/Catalogo.h"
#include "core/ProgramState.h"
#include "core/StoreRecord.h"
#include "base/Clock.h"
#include "core/services/CercaArticolo.h"
#include "core/services/Numeratore.h"
#include "db/DbAccess.h"

#include <QApplication>
#include <QSqlError>
#include <QSqlQuery>
#include <QSqlRecord>
#include <algorithm>
#include <benchmark/benchmark.h>
#include <chrono>
#include <cstdio>
#include <map>
#include <memory>
#include <random>
#include <vector>

using namespace bn;

namespace {

using bench::Catalogo;
using bench::codiceArticolo;
using bench::barcodePrincipale;
using bench::barcodeUlteriore;

const int kArticoli = bench::articoliCatalogo();
const int kBarcode = bench::barcodeUlterioriCatalogo();

std::map<int, std::unique_ptr<Catalogo>>& cataloghi() {
    static std::map<int, std::unique_ptr<Catalogo>> c;
    return c;
}

// The server cannot prepare an EXPLAIN, so the key is written into the text
// (a constant of this program, not an outside value).
void stampaPiano(db::Connection& conn, const QString& sql, const QString& chiave) {
    QSqlQuery q(conn.database());
    q.setForwardOnly(true);
    QString testo = sql;
    testo.replace(QLatin1Char('?'), QLatin1Char('\'') + chiave + QLatin1Char('\''));
    conn.run(q,
             QStringLiteral("EXPLAIN ") + (conn.engine() == db::Engine::SQLite ? "QUERY PLAN " : "") + testo,
             {});
    while (q.next())
        std::fprintf(stderr, "    %s\n", q.value(q.record().count() - 1).toString().toUtf8().constData());
}

Catalogo* catalogo(benchmark::State& state, test::Engine engine) {
    auto& c = cataloghi()[static_cast<int>(engine)];
    if (!c) {
        c = bench::costruisciCatalogo(engine);
        if (!c->conn) return c.get();
        std::fprintf(stderr, "  plan of the search by code:\n");
        stampaPiano(
            *c->conn,
            "SELECT ARTICOLI.* FROM ARTICOLI LEFT JOIN FIDVALORI ON FIDVALORI.FI_ARTICOLO=ARTICOLI.AR_CODICE "
            "WHERE AR_CODICE=?",
            codiceArticolo(4242));
        std::fprintf(stderr, "  plan of the search by code, then main barcode:\n");
        stampaPiano(*c->conn,
                    "SELECT ARTICOLI.* FROM ARTICOLI LEFT JOIN FIDVALORI ON "
                    "FIDVALORI.FI_ARTICOLO=ARTICOLI.AR_CODICE WHERE AR_CODICE=? OR (AR_BARCODE=? AND NOT EXISTS "
                    "(SELECT 1 FROM ARTICOLI CODICI WHERE CODICI.AR_CODICE=?))",
                    barcodePrincipale(4242));
        std::fprintf(stderr, "  plan of the search of a further barcode:\n");
        stampaPiano(*c->conn, "SELECT * FROM BARCODE WHERE BC_BARCODE=?", barcodeUlteriore(4242));
    }
    if (!c->conn) state.SkipWithError(c->tdb.problem().toUtf8().constData());
    return c->conn ? c.get() : nullptr;
}

enum class Tipo { Codice, BarcodePrincipale, BarcodeUlteriore, Variante };

// The medians of the run, by engine and benchmark, for the closing table.
std::map<std::string, std::map<std::string, double>>& mediane() {
    static std::map<std::string, std::map<std::string, double>> m;
    return m;
}

void riportaPercentili(benchmark::State& state, test::Engine engine, const char* nome, std::vector<double>& us) {
    if (us.empty()) return;
    mediane()[test::engineName(engine)][nome] = bench::riportaPercentili(state, us);
}

const char* nomeTipo(Tipo tipo) {
    switch (tipo) {
    case Tipo::Codice: return "LookupByCode";
    case Tipo::BarcodePrincipale: return "LookupByMainBarcode";
    case Tipo::BarcodeUlteriore: return "LookupByFurtherBarcode";
    case Tipo::Variante: return "LookupByBarcodeAndVariant";
    }
    return "";
}

// The yardstick of the lookups: one bound read of a narrow row by its key.
void BareKeyedRead(benchmark::State& state, test::Engine engine) {
    Catalogo* c = catalogo(state, engine);
    if (!c) return;
    std::mt19937 rng(54321);
    std::uniform_int_distribution<int> art(0, kArticoli - 1);
    std::vector<double> us;
    db::Recordset rs;
    for (auto _ : state) {
        const QString codice = codiceArticolo(art(rng));
        const auto t0 = std::chrono::steady_clock::now();
        const bool ok = db::ApriRecordset(rs, "SELECT AR_CODICE, AR_DESCRIZIONE, AR_PREZZO FROM ARTICOLI WHERE "
                                              "AR_CODICE = ?",
                                          *c->conn, db::cursortype::ForwardOnly, db::locktype::ReadOnly, true,
                                          {codice});
        const bool trovato = ok && !rs.eof();
        const auto t1 = std::chrono::steady_clock::now();
        if (!trovato) {
            state.SkipWithError("keyed read failed");
            break;
        }
        benchmark::DoNotOptimize(rs.text(QStringLiteral("AR_DESCRIZIONE")));
        rs.close();
        us.push_back(std::chrono::duration<double, std::micro>(t1 - t0).count());
    }
    riportaPercentili(state, engine, "BareKeyedRead", us);
}

// The yardstick of the numbering: one bound keyed write committed on its own.
void BareCommit(benchmark::State& state, test::Engine engine) {
    Catalogo* c = catalogo(state, engine);
    if (!c) return;
    std::vector<double> us;
    for (auto _ : state) {
        const auto t0 = std::chrono::steady_clock::now();
        const bool ok = db::EseguiSQL(*c->conn, "UPDATE BENCH_COMMIT SET N = N + 1 WHERE ID = ?", true, {1});
        const auto t1 = std::chrono::steady_clock::now();
        if (!ok) {
            state.SkipWithError("commit failed");
            break;
        }
        us.push_back(std::chrono::duration<double, std::micro>(t1 - t0).count());
    }
    riportaPercentili(state, engine, "BareCommit", us);
}

// Every median of the run as a ratio to its engine's yardstick.
void stampaRapporti() {
    for (const auto& [motore, m] : mediane()) {
        const auto lettura = m.find("BareKeyedRead");
        const auto commit = m.find("BareCommit");
        std::fprintf(stderr, "%s: medians and ratios to the bare keyed read / bare durable commit\n",
                     motore.c_str());
        for (const auto& [nome, us] : m) {
            const bool numerazione = nome == "NumberingStep" || nome == "BareCommit";
            const auto base = numerazione ? commit : lettura;
            if (base == m.end() || base->second <= 0)
                std::fprintf(stderr, "  %-28s %9.1f us\n", nome.c_str(), us);
            else
                std::fprintf(stderr, "  %-28s %9.1f us  %5.2fx %s\n", nome.c_str(), us, us / base->second,
                             numerazione ? "commit" : "read");
        }
    }
}

void Lookup(benchmark::State& state, test::Engine engine, Tipo tipo) {
    Catalogo* c = catalogo(state, engine);
    if (!c) return;
    gNomeSpec1 = tipo == Tipo::Variante ? QStringLiteral("Taglia") : QString();
    gNomeSpec2.clear();
    std::mt19937 rng(12345);
    std::uniform_int_distribution<int> art(0, kArticoli - 1);
    std::uniform_int_distribution<int> bc(0, kBarcode - 1);
    std::vector<double> us;
    us.reserve(static_cast<size_t>(state.max_iterations));
    db::Recordset rs;
    for (auto _ : state) {
        QString codice;
        switch (tipo) {
        case Tipo::Codice:
            codice = codiceArticolo(art(rng));
            break;
        case Tipo::BarcodePrincipale:
            codice = barcodePrincipale(art(rng));
            break;
        case Tipo::BarcodeUlteriore:
            codice = barcodeUlteriore(bc(rng));
            break;
        case Tipo::Variante:
            codice = barcodePrincipale(art(rng)) + QStringLiteral("_M1");
            break;
        }
        QString s1, s2;
        double q = 0;
        bool silenzioso = true;
        const auto t0 = std::chrono::steady_clock::now();
        const bool trovato = CercaArticolo(*c->conn, rs, codice, s1, s2, q, false, silenzioso);
        const auto t1 = std::chrono::steady_clock::now();
        if (!trovato) {
            state.SkipWithError("article not found");
            break;
        }
        benchmark::DoNotOptimize(rs.text(QStringLiteral("AR_DESCRIZIONE")));
        us.push_back(std::chrono::duration<double, std::micro>(t1 - t0).count());
    }
    riportaPercentili(state, engine, nomeTipo(tipo), us);
}

void Numbering(benchmark::State& state, test::Engine engine) {
    Catalogo* c = catalogo(state, engine);
    if (!c) return;
    std::vector<double> us;
    for (auto _ : state) {
        const auto t0 = std::chrono::steady_clock::now();
        const int32_t n = Numeratore(*c->conn, tiponumeratore::Fatture, true);
        const auto t1 = std::chrono::steady_clock::now();
        if (n <= 0) {
            state.SkipWithError("numbering failed");
            break;
        }
        us.push_back(std::chrono::duration<double, std::micro>(t1 - t0).count());
    }
    riportaPercentili(state, engine, "NumberingStep", us);
}

void registra() {
    for (test::Engine e : {test::Engine::SQLite, test::Engine::PostgreSQL}) {
        const std::string motore = test::engineName(e);
        benchmark::RegisterBenchmark((motore + "/BareKeyedRead").c_str(), BareKeyedRead, e)
            ->Iterations(20000)
            ->Unit(benchmark::kMicrosecond);
        benchmark::RegisterBenchmark((motore + "/BareCommit").c_str(), BareCommit, e)
            ->Iterations(2000)
            ->Unit(benchmark::kMicrosecond);
        auto lookup = [&](const char* nome, Tipo tipo) {
            benchmark::RegisterBenchmark((motore + "/" + nome).c_str(), Lookup, e, tipo)
                ->Iterations(20000)
                ->Unit(benchmark::kMicrosecond);
        };
        lookup("LookupByCode", Tipo::Codice);
        lookup("LookupByMainBarcode", Tipo::BarcodePrincipale);
        lookup("LookupByFurtherBarcode", Tipo::BarcodeUlteriore);
        lookup("LookupByBarcodeAndVariant", Tipo::Variante);
        benchmark::RegisterBenchmark((motore + "/NumberingStep").c_str(), Numbering, e)
            ->Iterations(2000)
            ->Unit(benchmark::kMicrosecond);
    }
}

} // namespace

int main(int argc, char** argv) {
    bn::Clock::cacheLocalTimeZone();
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    // A main INI file as a shop has one: the lookup reads its substitution key
    // at every scan.
    bench::preparaNegozio();
    registra();
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    stampaRapporti();
    cataloghi().clear();
    return 0;
}
