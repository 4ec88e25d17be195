// The article window and the article picker on the till's catalogue (one
// million articles, two million further barcodes) with 5,000 suppliers and
// 1,000 categories besides, on both engines (PostgreSQL when BN_TEST_PG
// names a server): opening the window, loading an article with 2 × 20
// variants, 10 components and 10 promotional prices, saving it with the
// barcodes of its 40 variant pairs, and the picker's searches to their first
// screenful. Medians and 99th percentiles per call (p50_us, p99_us); the
// save is printed as well as a ratio to a bare durable commit measured in the
// same run. BN_BENCH_ARTICLES makes the catalogue smaller for quick runs.
//
//   BN_BUILD_DIR=build-release BN_BUILD_TYPE=Release scripts/build --target bn_bench_articoli
//   BN_TEST_PG="host=127.0.0.1 port=... user=postgres" build-release/bench/bn_bench_articoli
#include "bench/Catalogo.h"
#include "base/Clock.h"
#include "core/ProgramState.h"
#include "db/DbAccess.h"
#include "masterdata/articles/RicercaArticoli.h"
#include "masterdata/articles/SchedaArticolo.h"
#include "masterdata/articles/frmArticoli.h"

#include <QApplication>
#include <benchmark/benchmark.h>
#include <chrono>
#include <cstdio>
#include <map>
#include <memory>
#include <string>
#include <vector>

using namespace bn;

namespace {

using bench::Catalogo;

// The generated codes are A followed by digits, so this key cannot collide with an article of the
// bulk catalogue. The load and save steps work only on this article.
const QString kArticolo = QStringLiteral("BENCH");

// One slot per engine, keyed by the enum's integer value. main empties the map while the
// QApplication still exists, rather than leaving the databases to static destruction after it.
std::map<int, std::unique_ptr<Catalogo>>& cataloghi() {
    static std::map<int, std::unique_ptr<Catalogo>> c;
    return c;
}

// Filled by misura under the key engine, slash, step name, and read by main once all runs are
// over. A repeated run of the same step replaces its earlier value.
std::map<std::string, double>& mediane() {
    static std::map<std::string, double> m;
    return m;
}

void esegui(db::Connection& conn, const QString& sql, const QVariantList& valori = {}) { conn.execute(sql, valori); }

// The catalogue with the suppliers, the categories, two variant tables of
// 20 values and the article the window loads and saves.
Catalogo* catalogo(test::Engine engine) {
    // The reference points into the map, so the assignment below stores the catalogue for the
    // later benchmarks of this engine; the expensive fill happens once.
    auto& c = cataloghi()[static_cast<int>(engine)];
    // An engine that could not be reached keeps a catalogue without a connection in its slot.
    // Later benchmarks then get null at once instead of trying to connect again.
    if (c) return c->conn ? c.get() : nullptr;
    c = bench::costruisciCatalogo(engine);
    if (!c->conn) return nullptr;
    db::Connection& conn = *c->conn;
    // The index is padded to five digits, so i = 42 gives the supplier code F00042.
    bench::inserisci(conn, "INSERT INTO CLIFOR (CF_CODPV,CF_CODICE,CF_COGNOME,CF_NOME,CF_ISFOR) VALUES ('NEG1',?,?,?,1)",
                     5000, [](QSqlQuery& q, int i) {
                         q.bindValue(0, QStringLiteral("F%1").arg(i, 5, 10, QLatin1Char('0')));
                         q.bindValue(1, QStringLiteral("Fornitore %1").arg(i));
                         q.bindValue(2, QStringLiteral("Ditta"));
                     });
    // CATMER1 already has its 20 categories from costruisciCatalogo; the thousand further ones go
    // to the second category table.
    bench::inserisci(conn, "INSERT INTO CATMER2 (CM2_CODICE,CM2_DESCRIZIONE) VALUES (?,?)", 1000,
                     [](QSqlQuery& q, int i) {
                         q.bindValue(0, QStringLiteral("K%1").arg(i));
                         q.bindValue(1, QStringLiteral("Categoria %1").arg(i));
                     });
    // VAT code 22 and department 1 are the ones that both the bulk articles and the bench article
    // refer to, so these two rows must exist under exactly these keys.
    esegui(conn, QStringLiteral("INSERT INTO IVA (IV_CODICE,IV_DESCRIZIONE,IV_ALIQUOTA) VALUES (22,'IVA 22',22)"));
    esegui(conn, QStringLiteral("INSERT INTO RDC_REPARTI (RP_ID,RP_DESCRIZIONE,RP_CODIVA) VALUES (1,'Reparto',22)"));
    // The values T1 to T20 and C1 to C20 are created here and tied to the article further down;
    // the codes in both loops must stay the same.
    for (int i = 1; i <= 20; ++i) {
        esegui(conn, QStringLiteral("INSERT INTO SPEC1 (SP1_ID,SP1_DESCRIZIONE) VALUES (?,?)"),
               {QStringLiteral("T%1").arg(i), QStringLiteral("taglia %1").arg(i)});
        esegui(conn, QStringLiteral("INSERT INTO SPEC2 (SP2_ID,SP2_DESCRIZIONE) VALUES (?,?)"),
               {QStringLiteral("C%1").arg(i), QStringLiteral("colore %1").arg(i)});
    }
    esegui(conn, QStringLiteral("INSERT INTO ARTICOLI (AR_CODICE,AR_DESCRIZIONE,AR_DESBREVE,AR_REPARTO,AR_CODIVA,"
                                "AR_UDM_ACQ,AR_UDM_VEN,AR_UDM_REL,AR_PREZZO,AR_COSTO) VALUES "
                                "(?,'Articolo del banco','Articolo del banco',1,22,'pz','pz',1,10,5)"),
           {kArticolo});
    for (int i = 1; i <= 20; ++i) {
        esegui(conn, QStringLiteral("INSERT INTO ARTSPEC1 (AS1_CODART,AS1_SPEC1) VALUES (?,?)"),
               {kArticolo, QStringLiteral("T%1").arg(i)});
        esegui(conn, QStringLiteral("INSERT INTO ARTSPEC2 (AS2_CODART,AS2_SPEC2) VALUES (?,?)"),
               {kArticolo, QStringLiteral("C%1").arg(i)});
    }
    // The components are the codes A0000001 to A0000010, which the bulk fill generates too. The
    // ten promotional rows share one period and one price, 9 against the list price of 10.
    for (int i = 1; i <= 10; ++i) {
        esegui(conn, QStringLiteral("INSERT INTO DB (DB_CODICE,DB_COMPONENTE,DB_QUANTITA,DB_PREZZO) VALUES (?,?,1,1)"),
               {kArticolo, bench::codiceArticolo(i)});
        esegui(conn, QStringLiteral("INSERT INTO PREZZIPROMO (PP_ARTICOLO,PP_DATAINIZIO,PP_DATAFINE,PP_PREZZO) "
                                    "VALUES (?,'2026-01-01 00:00:00','2026-12-31 00:00:00',9)"),
               {kArticolo});
    }
    return c.get();
}

// Both engines are measured in one process, and the window is constructed without a connection
// argument. The global connection string therefore has to be switched to the catalogue at hand
// before a window is created.
void prepara(Catalogo& c) {
    gConnectionString = c.tdb.connectionString();
    gNomeSpec1 = QStringLiteral("taglia");
    gNomeSpec2 = QStringLiteral("colore");
}

// Runs passo once per iteration and collects the microseconds it returns; a negative result means
// that the step failed. The percentiles come from these returned times and not from the library's
// own clock, which also counts the preparation a step does before it starts timing. The catalogue
// is built ahead of the loop, so its cost enters neither.
template <class Passo> void misura(benchmark::State& state, test::Engine engine, const char* nome, Passo passo) {
    Catalogo* c = catalogo(engine);
    if (!c) {
        state.SkipWithError("engine not available");
        return;
    }
    prepara(*c);
    std::vector<double> us;
    for (auto _ : state) {
        const double t = passo(*c);
        // Leaving here stores no median for this run, so a failed step adds no figure to the
        // closing list.
        if (t < 0) {
            state.SkipWithError("step failed");
            return;
        }
        us.push_back(t);
    }
    // main cuts this key at its first slash to find the engine's BareCommit, so the engine name
    // must stay in front and contain no slash itself.
    mediane()[test::engineName(engine) + "/" + nome] = bench::riportaPercentili(state, us);
}

using Orologio = std::chrono::steady_clock;
// The steady clock is not moved by adjustments of the system time. The result keeps its fraction:
// 2.5 ms comes back as 2500.0.
double microsecondi(Orologio::time_point t0) {
    return std::chrono::duration<double, std::micro>(Orologio::now() - t0).count();
}

void Apertura(benchmark::State& state, test::Engine engine) {
    misura(state, engine, "OpenWindow", [](Catalogo&) {
        const auto t0 = Orologio::now();
        frmArticoli f;
        // Read while f is still alive, so the destruction of the window is not counted.
        const double t = microsecondi(t0);
        return t;
    });
}

// The window is built once, outside the timing, and the same one is loaded again and again. The
// catalogue is fetched here as well as in misura because the globals must be set before the window
// is constructed. Without a catalogue f stays null, but misura then returns before the step could
// use it.
void Caricamento(benchmark::State& state, test::Engine engine) {
    Catalogo* c = catalogo(engine);
    if (c) prepara(*c);
    std::unique_ptr<frmArticoli> f = c ? std::make_unique<frmArticoli>() : nullptr;
    misura(state, engine, "LoadArticle", [&](Catalogo&) {
        const auto t0 = Orologio::now();
        f->LeggiArticoloSuForm(kArticolo);
        return microsecondi(t0);
    });
}

// Each iteration reads the article afresh, trims it to 2 × 20 variants and removes its barcodes;
// only the call to salva is timed.
void Salvataggio(benchmark::State& state, test::Engine engine) {
    misura(state, engine, "SaveWith40Barcodes", [](Catalogo& c) {
        db::Connection& conn = *c.conn;
        articoli::SchedaArticolo scheda(conn);
        articoli::DatiArticolo d;
        if (scheda.carica(kArticolo, d) != articoli::EsitoLettura::Letto) return -1.0;
        d.spec1 = d.spec1.mid(0, 2); // 2 × 20 pairs
        d.listaSpec1Vuota = d.listaSpec2Vuota = false;
        // Takes away the barcodes written by the previous iteration, so that each save starts from
        // an article without any.
        esegui(conn, QStringLiteral("DELETE FROM BARCODE WHERE BC_ARTICOLO=?"), {kArticolo});
        articoli::OpzioniSalvataggio o;
        o.nuovo = false;
        o.generaBarcode = true;
        const auto t0 = Orologio::now();
        const bool ok = scheda.salva(d, o).salvato;
        const double t = microsecondi(t0);
        return ok ? t : -1.0;
    });
}

// The yardstick for the save: one update of the single row in BENCH_COMMIT, which
// costruisciCatalogo creates. main looks the result up by the name BareCommit.
void CommitNudo(benchmark::State& state, test::Engine engine) {
    misura(state, engine, "BareCommit", [](Catalogo& c) {
        const auto t0 = Orologio::now();
        const bool ok = db::EseguiSQL(*c.conn, "UPDATE BENCH_COMMIT SET N = N + 1 WHERE ID = ?", true, {1});
        return ok ? microsecondi(t0) : -1.0;
    });
}

// The result model is new in each iteration, so no search profits from rows already loaded.
// Building the query is part of the measured time. A search without a single row counts as failed,
// since an empty result would otherwise pass for a fast one.
void Ricerca(benchmark::State& state, test::Engine engine, const char* nome, articoli::ModoRicerca modo,
             QString testo) {
    misura(state, engine, nome, [&](Catalogo& c) {
        articoli::ModelloRisultati m;
        const auto t0 = Orologio::now();
        m.cerca(*c.conn, articoli::ricercaArticoli(*c.conn, articoli::TipoCategoria::Reparto, QStringLiteral("*"),
                                                   testo, modo, true));
        const double t = microsecondi(t0);
        return m.rowCount() > 0 ? t : -1.0;
    });
}

// PostgreSQL is registered even when no server is named; misura then reports the benchmark as
// skipped. Fixed iteration counts keep the library from calibrating the number of runs itself.
void registra() {
    for (test::Engine e : {test::Engine::SQLite, test::Engine::PostgreSQL}) {
        const std::string motore = test::engineName(e) + "/";
        // The extra arguments are handed to the benchmark function after its state. The search
        // names appear twice below because one goes into the registered name and the other into
        // the key of the median.
        auto registraUno = [&](const std::string& nome, auto... argomenti) {
            return benchmark::RegisterBenchmark((motore + nome).c_str(), argomenti...)->Unit(benchmark::kMicrosecond);
        };
        registraUno("BareCommit", CommitNudo, e)->Iterations(500);
        registraUno("OpenWindow", Apertura, e)->Iterations(20);
        registraUno("LoadArticle", Caricamento, e)->Iterations(200);
        registraUno("SaveWith40Barcodes", Salvataggio, e)->Iterations(50);
        registraUno("SearchAll", Ricerca, e, "SearchAll", articoli::ModoRicerca::InizioDescrizione, QString())
            ->Iterations(50);
        // In the full catalogue this start matches the numbers 12, 120 to 129, 1200 to 1299 and so
        // on, 11,111 articles in all.
        registraUno("SearchDescriptionStart", Ricerca, e, "SearchDescriptionStart",
                    articoli::ModoRicerca::InizioDescrizione, QStringLiteral("Articolo di prova numero 12"))
            ->Iterations(50);
        // The barcode is 7000000004242 and belongs to article 4242 / 2 = 2121. With fewer than
        // 2,122 articles it does not exist and the step would fail.
        registraUno("SearchCodeOrBarcode", Ricerca, e, "SearchCodeOrBarcode", articoli::ModoRicerca::CodiceBarcode,
                    bench::barcodeUlteriore(4242))
            ->Iterations(50);
        // In the full catalogue 111 descriptions contain this text: 4242, 42420 to 42429 and
        // 424200 to 424299.
        registraUno("SearchContains", Ricerca, e, "SearchContains", articoli::ModoRicerca::ContenutoDescrizione,
                    QStringLiteral("numero 4242"))
            ->Iterations(10);
    }
}

} // namespace

int main(int argc, char** argv) {
    bn::Clock::cacheLocalTimeZone();
    // Must precede the QApplication, which chooses its platform plugin while it is constructed.
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    // Sets the shop code that costruisciCatalogo passes to the schema preparation, so it has to
    // come before the first benchmark runs.
    bench::preparaNegozio();
    registra();
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    for (const auto& [nome, us] : mediane()) {
        const std::string motore = nome.substr(0, nome.find('/'));
        const auto commit = mediane().find(motore + "/BareCommit");
        // The ratio needs a bare commit of the same engine; when a filter on the command line left
        // that benchmark out, the plain time is printed. A save of 3000 us against a commit of
        // 1000 us shows as 3.00x.
        if (nome.find("Save") != std::string::npos && commit != mediane().end() && commit->second > 0)
            std::fprintf(stderr, "  %-40s %10.1f us  %6.2fx bare commit\n", nome.c_str(), us, us / commit->second);
        else
            std::fprintf(stderr, "  %-40s %10.1f us\n", nome.c_str(), us);
    }
    cataloghi().clear();
    return 0;
}
