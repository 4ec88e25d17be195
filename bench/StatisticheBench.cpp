// The sales statistics on a year of a shop's sales on the catalogue: 72,000
// receipts with 360,000 rows over 5,000 of the articles, 100,000 cash rows
// and 20,000 customers, on both engines (PostgreSQL runs when BN_TEST_PG
// names a server):
//   Incassi/p        the takings of the year by period p (month, week, day,
//                    weekday, hour);
//   VenditeArticolo  the sales by article with the stock, purchase and
//                    movement figures, over the year (1) and a month (0);
//   Clienti          the customer list over the year.
// The cases of one popular article run last, on a further year (2026) of
// 500,000 receipts with 2,500,000 rows added to the same database (2.86
// million rows in all): the article asked has 5,000 rows, GIFTCARD 2,000,
// the others a dozen each over 200,000 articles, every row in one of fifty
// sizes and two hundred colours; one receipt in a thousand is a customer
// order holding the article.
//   ArticoloPopolare/f  that year's customers filtered by the article: the
//                    list (0) and the detail (1); the detail of the gift
//                    cards (2); the customer-order search by its code (3).
//
//   BN_BUILD_DIR=build-release BN_BUILD_TYPE=Release scripts/build --target bn_bench_statistiche
//   BN_TEST_PG="host=127.0.0.1 port=... user=postgres" build-release/bench/bn_bench_statistiche
// (with BN_BENCH_KEEP=1 the PostgreSQL database stays on the server).
#include "base/Clock.h"
#include "base/SystemMessageBox.h"
#include "bench/Catalogo.h"
#include "core/FileLookup.h"
#include "core/ProgramState.h"
#include "core/StoreRecord.h"
#include "documents/CercaDocumenti.h"
#include "reports/statistics/IncassiPeriodo.h"
#include "reports/statistics/VenditeClienti.h"
#include "reports/statistics/VenditeGruppo.h"
#include "reports/statistics/frmStatistiche.h"

#include <QApplication>
#include <QElapsedTimer>
#include <benchmark/benchmark.h>
#include <cstdio>
#include <map>
#include <memory>

using namespace bn;

namespace {

constexpr int kScontrini = 72000;
constexpr int kRighe = 360000;
constexpr int kCassa = 100000;
constexpr int kClienti = 20000;
constexpr int kArticoliVenduti = 5000;

// Receipts every 438 seconds through 2025, one customer's in three; a row's
// article is one of the first 5,000 of the catalogue.
void riempi(db::Connection& conn, test::Engine engine) {
    const auto serie = [engine](int ultimo) { return bench::serieNumeri(engine, ultimo); };
    const auto quando = [engine](const QString& secondi) { return bench::secondiDal2025(engine, secondi); };
    const int articoli = std::min(kArticoliVenduti, bench::articoliCatalogo());
    db::Transaction tx(conn);
    conn.execute(QStringLiteral("INSERT INTO CLIFOR (CF_CODPV, CF_CODICE, CF_COGNOME, CF_NOME, CF_ISCLI) "
                                "SELECT 'NEG1', 'C' || i, 'Cliente' || (i % 5000), 'N' || i, 1 FROM %1")
                     .arg(serie(kClienti - 1)));
    conn.execute(QStringLiteral("INSERT INTO MOVIMENTI_TESTATE (TV_CODPV, TV_ID, TV_DATORA, TV_DATDOC, TV_TIPODOC, "
                                "TV_CAUSALE, TV_NUMDOC, TV_OPERATORE, TV_CF_CODPV, TV_CLIENTE) SELECT 'NEG1', i + 1, %1, "
                                "%1, 'S', 'VE', i + 1, 'OP' || (i % 4), 'NEG1', CASE WHEN i % 3 = 0 THEN 'C' || "
                                "(i % %2) ELSE '' END FROM %3")
                     .arg(quando(QStringLiteral("i * 438")))
                     .arg(kClienti)
                     .arg(serie(kScontrini - 1)));
    conn.execute(QStringLiteral("INSERT INTO MOVIMENTI_RIGHE (RV_CODPV, RV_ID, RV_RIGA, RV_TIPO, RV_CODART, "
                                "RV_DESCRIZIONE, RV_QUANTITA, RV_COSTO, RV_PREZZO, RV_TOTSCO, RV_REPARTO, RV_CODIVA) "
                                "SELECT 'NEG1', i % %1 + 1, i / %1 + 1, 'A', 'A' || %2, "
                                "'Articolo', 1 + i % 3, 2, 5, 5 * (1 + i % 3), i % 5, 22 FROM %3")
                     .arg(kScontrini)
                     .arg(engine == test::Engine::PostgreSQL
                              ? QStringLiteral("LPAD(CAST(i % %1 AS TEXT), 7, '0')").arg(articoli)
                              : QStringLiteral("SUBSTR('0000000' || (i % %1), -7, 7)").arg(articoli))
                     .arg(serie(kRighe - 1)));
    conn.execute(QStringLiteral("INSERT INTO CASSA (CA_CODPV, CA_DATA, CA_TIPO, CA_TOTALE, CA_IMPORTO, CA_PAGATO) "
                                "SELECT 'NEG1', %1, 'V', 0, 25, 1 FROM %2")
                     .arg(quando(QStringLiteral("(i % %1) * 438").arg(kScontrini)))
                     .arg(serie(kCassa - 1)));
    conn.execute(QStringLiteral("INSERT INTO IVA (IV_CODICE, IV_ALIQUOTA) VALUES (22, 22)"));
    tx.commit();
    conn.execute(engine == test::Engine::PostgreSQL ? QStringLiteral("VACUUM ANALYZE") : QStringLiteral("ANALYZE"));
}

constexpr int kScontriniPopolare = 500000;
constexpr int kRighePopolare = kScontriniPopolare * 5;

QString articoloPopolare() {
    return bench::codiceArticolo(std::min(7777, bench::articoliCatalogo() - 1));
}

// A further year, 2026, after the first: a receipt every 63 seconds, one
// customer's in three, five rows each. Row 1 of every hundredth receipt is
// the popular article, row 2 of every 250th a gift card; every thousandth
// receipt is a customer order.
void riempiPopolare(db::Connection& conn, test::Engine engine) {
    const auto serie = [engine](int ultimo) { return bench::serieNumeri(engine, ultimo); };
    const auto quando = [engine](const QString& secondi) { return bench::secondiDal2025(engine, secondi); };
    const int sparsi = std::min(200000, bench::articoliCatalogo());
    db::Transaction tx(conn);
    conn.execute(
        QStringLiteral("INSERT INTO MOVIMENTI_TESTATE (TV_CODPV, TV_ID, TV_DATORA, TV_DATDOC, TV_TIPODOC, "
                       "TV_CAUSALE, TV_NUMDOC, TV_OPERATORE, TV_CF_CODPV, TV_CLIENTE, TV_COGNOME, TV_NOME) "
                       "SELECT 'NEG1', %4 + i + 1, %1, %1, CASE WHEN i % 1000 = 0 THEN 'C' ELSE 'S' END, "
                       "CASE WHEN i % 1000 = 0 THEN NULL ELSE 'VE' END, i + 1, 'OP' || (i % 4), 'NEG1', "
                       "CASE WHEN i % 3 = 0 THEN 'C' || (i % %2) ELSE '' END, 'Cliente' || (i % 5000), 'N' "
                       "FROM %3")
            .arg(quando(QStringLiteral("31536000 + i * 63")))
            .arg(kClienti)
            .arg(serie(kScontriniPopolare - 1))
            .arg(kScontrini));
    const QString sparso =
        engine == test::Engine::PostgreSQL
            ? QStringLiteral("LPAD(CAST(((i % 100003) * 7919) % %1 AS TEXT), 7, '0')").arg(sparsi)
            : QStringLiteral("SUBSTR('0000000' || (((i % 100003) * 7919) % %1), -7, 7)").arg(sparsi);
    // Fifty sizes and two hundred colours, each row with one of each.
    conn.execute(
        QStringLiteral("INSERT INTO SPEC1 (SP1_ID, SP1_DESCRIZIONE) SELECT 'T' || i, 'Taglia ' || i FROM %1")
            .arg(serie(49)));
    conn.execute(
        QStringLiteral("INSERT INTO SPEC2 (SP2_ID, SP2_DESCRIZIONE) SELECT 'C' || i, 'Colore ' || i FROM %1")
            .arg(serie(199)));
    conn.execute(
        QStringLiteral("INSERT INTO MOVIMENTI_RIGHE (RV_CODPV, RV_ID, RV_RIGA, RV_TIPO, RV_CODART, "
                       "RV_SPECIF1, RV_SPECIF2, RV_DESCRIZIONE, RV_QUANTITA, RV_COSTO, RV_PREZZO, RV_TOTSCO, "
                       "RV_REPARTO, RV_CODIVA) SELECT 'NEG1', %1 + i / 5 + 1, i % 5 + 1, 'A', CASE WHEN "
                       "i % 500 = 0 THEN '%2' WHEN i % 1250 = 1 THEN 'GIFTCARD' ELSE 'A' || %3 END, 'T' || "
                       "(i / 5 % 50), 'C' || (i / 5 % 200), 'Articolo', 1 + i % 3, 2, 5, 5 * (1 + i % 3), "
                       "i % 5, 22 FROM %4")
            .arg(kScontrini)
            .arg(articoloPopolare(), sparso, serie(kRighePopolare - 1)));
    tx.commit();
    conn.execute(engine == test::Engine::PostgreSQL ? QStringLiteral("VACUUM ANALYZE")
                                                    : QStringLiteral("ANALYZE"));
}

std::map<int, std::unique_ptr<bench::Catalogo>> anni;
std::map<int, bool> popolare;

bench::Catalogo* anno(benchmark::State& state) {
    const auto engine = static_cast<test::Engine>(state.range(0));
    auto& a = anni[static_cast<int>(engine)];
    if (!a) {
        a = bench::costruisciCatalogo(engine);
        if (a->conn) {
            QElapsedTimer t;
            t.start();
            riempi(*a->conn, engine);
            std::fprintf(stderr, "%s: a year of sales built in %.1f s\n", test::engineName(engine).c_str(),
                         t.elapsed() / 1000.0);
        }
    }
    if (!a->conn) {
        state.SkipWithError(a->tdb.problem().toStdString().c_str());
        return nullptr;
    }
    return a.get();
}

void BM_Incassi(benchmark::State& state) {
    bench::Catalogo* a = anno(state);
    if (!a) return;
    const auto periodo = static_cast<statistiche::Periodo>(state.range(1));
    QList<statistiche::RigaIncasso> righe;
    for (auto _ : state)
        if (!statistiche::CaricaIncassiPeriodo(*a->conn, {2025, 1, 1}, {2025, 12, 31}, periodo, righe))
            state.SkipWithError("takings failed");
    state.counters["rows"] = static_cast<double>(righe.size());
    state.SetLabel(test::engineName(static_cast<test::Engine>(state.range(0))));
}

void BM_VenditeArticolo(benchmark::State& state) {
    bench::Catalogo* a = anno(state);
    if (!a) return;
    statistiche::RichiestaVendite r;
    r.dal = state.range(1) ? QDate(2025, 1, 1) : QDate(2025, 6, 1);
    r.al = state.range(1) ? QDate(2025, 12, 31) : QDate(2025, 6, 30);
    QList<statistiche::RigaVendita> righe;
    for (auto _ : state)
        if (!statistiche::CaricaVenditeGruppo(*a->conn, r, righe)) state.SkipWithError("sales failed");
    state.counters["rows"] = static_cast<double>(righe.size());
    state.SetLabel(test::engineName(static_cast<test::Engine>(state.range(0))) +
                   (state.range(1) ? " year" : " month"));
}

void BM_Clienti(benchmark::State& state) {
    bench::Catalogo* a = anno(state);
    if (!a) return;
    statistiche::RichiestaClienti r;
    r.dal = QDate(2025, 1, 1);
    r.al = QDate(2025, 12, 31);
    QList<statistiche::RigaCliente> righe;
    for (auto _ : state)
        if (!statistiche::CaricaVenditeClienti(*a->conn, r, righe)) state.SkipWithError("customers failed");
    state.counters["rows"] = static_cast<double>(righe.size());
    state.SetLabel(test::engineName(static_cast<test::Engine>(state.range(0))));
}

// Opening the window on the last day of the year: it connects, fills its
// lists and computes the year's takings by month before it shows.
void BM_ApriFinestra(benchmark::State& state) {
    bench::Catalogo* a = anno(state);
    if (!a) return;
    const QString connessione = gConnectionString;
    gConnectionString = a->conn->connectionString();
    impostaCartellaProgramma(a->tdb.folder());
    Clock::setFixed(QDateTime(QDate(2025, 12, 31), QTime(18, 0)));
    std::vector<double> us;
    for (auto _ : state) {
        QElapsedTimer t;
        t.start();
        auto finestra = std::make_unique<statistiche::frmStatistiche>();
        finestra->resize(800, 560);
        finestra->show();
        QApplication::processEvents();
        us.push_back(static_cast<double>(t.nsecsElapsed()) / 1000.0);
        state.SetIterationTime(us.back() / 1e6);
        finestra.reset();
        QApplication::processEvents();
    }
    bench::annotaMediana(test::engineName(static_cast<test::Engine>(state.range(0))), "OpenWindow",
                         bench::riportaPercentili(state, us));
    Clock::reset();
    impostaCartellaProgramma(QString());
    gConnectionString = connessione;
    state.SetLabel(test::engineName(static_cast<test::Engine>(state.range(0))));
}

// The year of the popular article, added once to the database of the
// other cases, which run before.
bench::Catalogo* annoPopolare(benchmark::State& state) {
    bench::Catalogo* a = anno(state);
    if (!a) return nullptr;
    bool& fatto = popolare[static_cast<int>(state.range(0))];
    if (!fatto) {
        QElapsedTimer t;
        t.start();
        riempiPopolare(*a->conn, static_cast<test::Engine>(state.range(0)));
        fatto = true;
        std::fprintf(stderr, "%s: the popular article's year built in %.1f s\n",
                     test::engineName(static_cast<test::Engine>(state.range(0))).c_str(),
                     t.elapsed() / 1000.0);
    }
    return a;
}

void BM_ArticoloPopolare(benchmark::State& state) {
    bench::Catalogo* a = annoPopolare(state);
    if (!a) return;
    const int caso = static_cast<int>(state.range(1));
    const char* nomi[] = {"CustomersByArticle", "DetailByArticle", "DetailGiftCards", "OrdersByArticle"};
    statistiche::RichiestaClienti r;
    r.dal = QDate(2026, 1, 1);
    r.al = QDate(2026, 12, 31);
    r.dettaglioArticoli = caso != 0;
    r.filtro = caso == 2 ? statistiche::FiltroRighe::GiftCard : statistiche::FiltroRighe::Articolo;
    r.articolo = articoloPopolare();
    FiltriOrdiniClienti ordini;
    ordini.tipoDoc = QStringLiteral("C");
    ordini.evasi = true;
    ordini.codArticolo = articoloPopolare();
    std::vector<double> us;
    size_t n = 0;
    for (auto _ : state) {
        QElapsedTimer t;
        t.start();
        if (caso == 3) {
            n = cercaOrdiniClienti(*a->conn, ordini).size();
        } else {
            QList<statistiche::RigaCliente> righe;
            if (!statistiche::CaricaVenditeClienti(*a->conn, r, righe))
                state.SkipWithError("customers failed");
            n = static_cast<size_t>(righe.size());
        }
        us.push_back(static_cast<double>(t.nsecsElapsed()) / 1000.0);
        state.SetIterationTime(us.back() / 1e6);
    }
    const std::string motore = test::engineName(static_cast<test::Engine>(state.range(0)));
    bench::annotaMediana(motore, nomi[caso], bench::riportaPercentili(state, us));
    state.counters["rows"] = static_cast<double>(n);
    state.SetLabel(motore + " " + nomi[caso]);
}

void BM_BareKeyedRead(benchmark::State& state) {
    if (bench::Catalogo* a = anno(state)) bench::letturaNuda(state, *a->conn);
}

void BM_BareCommit(benchmark::State& state) {
    if (bench::Catalogo* a = anno(state)) bench::commitNudo(state, *a->conn);
}

BENCHMARK(BM_BareKeyedRead)->ArgsProduct({{0, 1}})->UseManualTime()->Iterations(2000)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_BareCommit)->ArgsProduct({{0, 1}})->UseManualTime()->Iterations(300)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_Incassi)->ArgsProduct({{0, 1}, {0, 1, 2, 3, 4}})->Unit(benchmark::kMillisecond);
BENCHMARK(BM_VenditeArticolo)->ArgsProduct({{0, 1}, {0, 1}})->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Clienti)->ArgsProduct({{0, 1}})->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ApriFinestra)->ArgsProduct({{0, 1}})->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(5);
BENCHMARK(BM_ArticoloPopolare)
    ->ArgsProduct({{0, 1}, {0, 1, 2, 3}})
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond);

} // namespace

int main(int argc, char** argv) {
    Clock::cacheLocalTimeZone();
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    setSystemMessageHandler([](const SystemMessage& m) { return giveUpAnswer(m.buttons); });
    gCodPV = QStringLiteral("NEG1");
    gFormatoValuta = QStringLiteral("#,##0.00");
    bench::preparaNegozio();
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    bench::stampaRapporti();
    // BN_BENCH_KEEP leaves the databases behind to read the plans afterwards.
    if (qEnvironmentVariableIsSet("BN_BENCH_KEEP")) {
        for (auto& [engine, a] : anni) {
            if (a && a->conn) std::fprintf(stderr, "kept: %s\n", qPrintable(a->conn->connectionString()));
            (void)a.release();
        }
    }
    anni.clear();
}
