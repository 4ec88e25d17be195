// Issuing an electronic invoice on both engines (PostgreSQL when BN_TEST_PG
// names a server): EmettiFatturaElettronica for a saved 20-row invoice with
// two payments (body, checks, file, recording), and CheckDatiFE for one
// customer among 100,000. Each reports the median and the 99th percentile
// of one call (p50_ms, p99_ms) over 200 calls.
//
//   BN_BUILD_DIR=$PWD/build-release BN_BUILD_TYPE=Release scripts/build --target bn_bench_emissione
//   BN_TEST_PG="host=127.0.0.1 port=... user=postgres" build-release/bench/bn_bench_emissione
#include "einvoice/EmissioneFE.h"
#include "einvoice/TabelleFE.h"

#include "core/IniFile.h"
#include "core/ProgramState.h"
#include "core/StoreRecord.h"
#include "base/Clock.h"
#include "db/Connection.h"
#include "db/schema/NewDatabase.h"
#include "tests/support/TestDatabase.h"

#include <QCoreApplication>
#include <QDir>
#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <map>
#include <memory>
#include <vector>

using namespace bn;

namespace {

// Measures single calls by filling one database per engine and timing each call with a steady
// clock. The first benchmark to ask for an engine builds its database, which then stays in a map
// shared by both benchmarks, while the program's path globals are pointed at its folder on each
// request. Each benchmark gathers its 200 samples inside one iteration and turns them into two
// counters. The company globals have to be set before the benchmarks run, and the map is emptied
// while the application object still exists.
constexpr int kClienti = 100000;
constexpr int kChiamate = 200;
constexpr int32_t kId = 1;

// Members are destroyed in reverse order, so conn closes before the tdb it was opened on goes
// away. Keep tdb declared first.
struct Dati {
    explicit Dati(test::Engine e) : tdb(e) {}
    test::TestDatabase tdb;
    std::unique_ptr<db::Connection> conn;
};

std::map<int, std::unique_ptr<Dati>>& basi() {
    static std::map<int, std::unique_ptr<Dati>> b;
    return b;
}

void costruisci(Dati& d) {
    db::Connection& c = *d.conn;
    db::UpgradeContext ctx;
    ctx.codPV = QStringLiteral("NEG1");
    // The schema comes first because every insert below relies on its tables; a failure throws, as
    // nothing could be measured without them.
    if (!db::schema::prepareDatabase(c, ctx).ok) throw std::runtime_error("schema");
    const bool lite = d.tdb.engine() == test::Engine::SQLite;
    const QString codice = lite ? QStringLiteral("'C' || printf('%07d', i)") : QStringLiteral("'C' || lpad(i::text, 7, '0')");
    // Both forms number the customers 0 to 99,999: the recursive query stops once i reaches
    // 99,999, and generate_series includes its upper bound. Number 42 becomes C0000042 on either
    // engine.
    c.execute((lite ? QStringLiteral("WITH RECURSIVE n(i) AS (SELECT 0 UNION ALL SELECT i + 1 FROM n WHERE i < %1) ")
                          .arg(kClienti - 1)
                    : QString()) +
              QStringLiteral("INSERT INTO CLIFOR (CF_CODPV, CF_CODICE, CF_COGNOME, CF_NOME, CF_SESSO, CF_FATELE, CF_IDUNI, "
                             "CF_CF_PIVA, CF_RESFISC, CF_INDIRIZZO, CF_CAP, CF_CITTA, CF_PROVINCIA, CF_NAZIONE) ") +
              QStringLiteral("SELECT 'NEG1', ") + codice +
              QStringLiteral(", 'Rossi', 'Mario', 'A', 1, 'ABCDEFG', '01234567890', 'IT', 'Via Roma 1', '00100', "
                             "'Roma', 'RM', 'IT'") +
              (lite ? QStringLiteral(" FROM n") : QStringLiteral(" FROM generate_series(0, %1) AS n(i)").arg(kClienti - 1)));
    c.execute(QStringLiteral("DELETE FROM IVA"));
    c.execute(QStringLiteral("INSERT INTO IVA (IV_CODICE, IV_DESCRIZIONE, IV_ALIQUOTA, IV_NATURA) VALUES (22, 'Iva 22', 22, '')"));
    c.execute(QStringLiteral("DELETE FROM RDC_TOTALI"));
    c.execute(QStringLiteral("INSERT INTO RDC_TOTALI (TOT_ID, TOT_DESCRIZIONE, TOT_MPFE, TOT_GIORNI) VALUES "
                             "(1, 'CONTANTI', 'MP01', 0), (2, 'BANCOMAT', 'MP08', 0)"));
    // The amounts agree with each other: 244 gross at 22% is 200 net plus 44 tax, the 20 rows of
    // 12.2 add up to 244, and so do the payments of 144 and 100. Change one and the others must
    // follow.
    c.execute(QStringLiteral("INSERT INTO MOVIMENTI_TESTATE (TV_CODPV, TV_ID, TV_TIPODOC, TV_NUMDOC, TV_DATDOC, "
                             "TV_TOTALEDOCUMENTO, TV_CODIVA0, TV_ALIVA0, TV_TOTAL0, TV_TOTIVA0) "
                             "VALUES ('NEG1', ?, 'F', 1, '2024-03-09 00:00:00', 244, 22, 22, 244, 44)"),
              {kId});
    for (int r = 1; r <= 20; ++r)
        c.execute(QStringLiteral("INSERT INTO MOVIMENTI_RIGHE (RV_CODPV, RV_ID, RV_RIGA, RV_TIPO, RV_DESCRIZIONE, "
                                 "RV_QUANTITA, RV_UDM, RV_TOTSCO, RV_CODIVA) VALUES ('NEG1', ?, ?, 'A', ?, 1, 'PZ', 12.2, 22)"),
                  {kId, r, QStringLiteral("Articolo %1").arg(r)});
    // CA_TOTALE 1 and 2 refer to the two RDC_TOTALI rows above, so the payments carry the methods
    // MP01 and MP08.
    c.execute(QStringLiteral("INSERT INTO CASSA (CA_CODPV, CA_ID_VEN, CA_TOTALE, CA_IMPORTO) VALUES "
                             "('NEG1', ?, 1, 144), ('NEG1', ?, 2, 100)"),
              {kId, kId});
}

// Returns null after marking the benchmark as skipped when the engine cannot be used, so callers
// must test the result before touching conn.
Dati* dati(benchmark::State& state) {
    const int motore = static_cast<int>(state.range(0));
    // A reference into the map: the assignment below stores the new database there, and reset()
    // leaves an empty entry that the next benchmark tries to build again.
    auto& b = basi()[motore];
    if (!b) {
        b = std::make_unique<Dati>(motore == 0 ? test::Engine::SQLite : test::Engine::PostgreSQL);
        if (!b->tdb.problem().isEmpty()) {
            static std::string perche;
            perche = b->tdb.problem().toStdString();
            state.SkipWithError(perche.c_str());
            b.reset();
            return nullptr;
        }
        b->conn = b->tdb.connect();
        costruisci(*b);
    }
    // Done on every call, not just after building: the benchmarks alternate between engines, so
    // the globals may still point at the other one's folder.
    gDataPath = b->tdb.folder();
    gIniFile = gDataPath + QStringLiteral("banconova.ini");
    ImpostaIniApp();
    fe::InstallaTabelleFE(gDataPath);
    return b.get();
}

// Takes the samples by value because it sorts them, and needs at least one. With 200 samples the
// median is index 100 and the 99th percentile index 198, the second slowest call.
void percentili(benchmark::State& state, std::vector<double> ms) {
    std::sort(ms.begin(), ms.end());
    state.counters["p50_ms"] = ms[ms.size() / 2];
    state.counters["p99_ms"] = ms[ms.size() * 99 / 100];
}

template <typename F> double misura(F&& f) {
    const auto t0 = std::chrono::steady_clock::now();
    f();
    return std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - t0).count();
}

void BM_CheckDatiFE(benchmark::State& state) {
    Dati* d = dati(state);
    if (!d) return;
    for (auto _ : state) {
        std::vector<double> ms;
        for (int i = 0; i < kChiamate; ++i) {
            // 7919 shares no factor with 100,000, so the 200 calls ask for 200 different customers
            // spread over the table: i = 1 gives C0007919, i = 13 wraps round to C0002947.
            const QString cliente = QStringLiteral("C%1").arg((i * 7919) % kClienti, 7, 10, QLatin1Char('0'));
            bool emetti = false;
            ms.push_back(misura([&] {
                fe::CheckDatiFE(*d->conn, QStringLiteral("NEG1"), cliente, QStringLiteral("x"), emetti, 0, true);
            }));
            if (!emetti) state.SkipWithError("no header");
        }
        percentili(state, ms);
    }
}

void BM_EmettiFatturaElettronica(benchmark::State& state) {
    Dati* d = dati(state);
    if (!d) return;
    for (auto _ : state) {
        std::vector<double> ms;
        for (int i = 0; i < kChiamate; ++i) {
            // Clears the issue date and file name left by the previous call, so each call starts
            // from an invoice not yet issued. This and the customer check stay outside the
            // measured time.
            d->conn->execute(QStringLiteral("UPDATE MOVIMENTI_TESTATE SET TV_DATAFATELE=NULL, TV_NOMEFATELE=NULL"));
            bool emetti = false;
            fe::CheckDatiFE(*d->conn, QStringLiteral("NEG1"), QStringLiteral("C0000001"), QStringLiteral("x"), emetti, 0,
                            true);
            ms.push_back(misura([&] { fe::EmettiFatturaElettronica(*d->conn, kId, false); }));
            if (fe::finestreFE().FE().LastXMLFileName().isEmpty()) state.SkipWithError("no file");
        }
        QDir(gDataPath + QStringLiteral("DOCUMENTIELETTRONICI")).removeRecursively();
        percentili(state, ms);
    }
}

} // namespace

// The argument is the engine number read by dati(), 0 for SQLite and 1 for PostgreSQL. One
// iteration is enough, since it already holds 200 calls and a second would overwrite the counters.
BENCHMARK(BM_CheckDatiFE)->Arg(0)->Arg(1)->Iterations(1)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_EmettiFatturaElettronica)->Arg(0)->Arg(1)->Iterations(1)->Unit(benchmark::kMillisecond);

int main(int argc, char** argv) {
    Clock::cacheLocalTimeZone();
    QCoreApplication app(argc, argv);
    gCodPV = QStringLiteral("NEG1");
    gAzFEAbil = true;
    gAzCF = gAzPartitaIva = QStringLiteral("01234567890");
    gRagioneSociale = QStringLiteral("Bottega Verdi srl");
    gAzRegimeFiscale = QStringLiteral("RF01");
    gAzProvinciaREA = QStringLiteral("MI");
    gAzNumeroREA = QStringLiteral("123456");
    gAzSedeIndirizzo = QStringLiteral("Via Roma 1");
    gAzSedeCAP = QStringLiteral("20100");
    gAzSedeComune = QStringLiteral("Milano");
    gAzSedeProvincia = QStringLiteral("MI");
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    // A static map would otherwise be destroyed after main returns, when the application object is
    // already gone.
    basi().clear();
    return 0;
}
