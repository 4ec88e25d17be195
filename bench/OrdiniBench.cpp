// The orders window on the catalogue of one million articles with a year of
// sales (500,000 documents of five rows), both engines (PostgreSQL runs when
// BN_TEST_PG names a server):
//   ResaveOrder100       a 100-row supplier order saved over its stored
//                        100 rows (the database part of "salva ordine");
//   LoadOrder100         the same order loaded;
//   SalesProposalSupplier  the sales rule over the year for one supplier's
//                        1,000 articles;
//   SalesProposalShop    the sales rule over the year for the whole shop;
//   MinimumStockList     the minimum-stock list by a description fragment.
// Each reports the median and 99th percentile (p50_us, p99_us), and at the
// end as ratios to a bare keyed read and a bare commit of the same run.
// BN_BENCH_ARTICLES and BN_BENCH_SALES make the data smaller for quick runs;
// with BN_BENCH_KEEP=1 the PostgreSQL database stays on the server.
//
//   BN_BUILD_DIR=build-release BN_BUILD_TYPE=Release scripts/build --target bn_bench_ordini
//   BN_TEST_PG="host=127.0.0.1 port=... user=postgres" build-release/bench/bn_bench_ordini
#include "base/Clock.h"
#include "base/SystemMessageBox.h"
#include "bench/Catalogo.h"
#include "core/ProgramState.h"
#include "core/StoreRecord.h"
#include "warehouse/orders/DocumentoOrdine.h"
#include "warehouse/orders/PropostaOrdine.h"
#include "warehouse/orders/ScorteMinime.h"

#include <QCoreApplication>
#include <QCryptographicHash>
#include <benchmark/benchmark.h>
#include <chrono>
#include <map>
#include <memory>

using namespace bn;

namespace {

using Orologio = std::chrono::steady_clock;

int vendite() {
    const int n = qEnvironmentVariableIntValue("BN_BENCH_SALES");
    return n > 0 ? n : 500000;
}

QString codiceDa(test::Engine engine, const QString& numero) {
    return engine == test::Engine::PostgreSQL
               ? QStringLiteral("('A' || lpad((%1)::text, 7, '0'))").arg(numero)
               : QStringLiteral("('A' || substr('0000000' || (%1), -7))").arg(numero);
}

void prepara(db::Connection& conn, test::Engine engine) {
    const bool pg = engine == test::Engine::PostgreSQL;
    const int articoli = bench::articoliCatalogo();
    db::Transaction tx(conn);
    conn.execute("INSERT INTO CLIFOR (CF_CODPV, CF_CODICE, CF_COGNOME, CF_NOME, CF_ISCLI, CF_ISFOR) VALUES "
                 "(?, 'F1', 'ROSSI SPA', '', 0, 1)",
                 {gCodPV});
    // One supplier's thousand articles.
    conn.execute("UPDATE ARTICOLI SET AR_CF_CODPV=?, AR_FORNITORE='F1' WHERE AR_CODICE LIKE 'A0001%'",
                 {gCodPV});
    // A year of sales, five rows each, spread over the catalogue.
    const QString giorno = pg ? QStringLiteral("TIMESTAMP '2025-01-01' + (i % 365) * INTERVAL '1 day'")
                              : QStringLiteral("datetime('2025-01-01', '+' || (i % 365) || ' days')");
    conn.execute(
        QStringLiteral("INSERT INTO MOVIMENTI_TESTATE (TV_CODPV, TV_ID, TV_CAUSALE, TV_TIPODOC, TV_NUMDOC, "
                       "TV_DATORA, TV_DATDOC) SELECT ?, i + 1, 'VE', 'V', i + 1, %1, %1 FROM %2")
            .arg(giorno, bench::serieNumeri(engine, vendite() - 1)),
        {gCodPV});
    conn.execute(
        QStringLiteral(
            "INSERT INTO MOVIMENTI_RIGHE (RV_CODPV, RV_ID, RV_RIGA, RV_CODART, RV_SPECIF1, "
            "RV_SPECIF2, RV_DESCRIZIONE, RV_QUANTITA, RV_PREZZO, RV_TIPO) SELECT TV_CODPV, TV_ID, r, "
            "%1, '', '', 'Articolo', 1, 3, 'A' FROM MOVIMENTI_TESTATE CROSS JOIN (SELECT 1 AS r "
            "UNION ALL SELECT 2 UNION ALL SELECT 3 UNION ALL SELECT 4 UNION ALL SELECT 5) c")
            .arg(codiceDa(engine,
                          QStringLiteral("((CAST(TV_ID AS BIGINT) * 5 + r) * 7919) % %1").arg(articoli))));
    // Stock rows of every tenth article, below their minimum.
    conn.execute(
        QStringLiteral("INSERT INTO MAGAZZINO (MG_CODPV, MG_NUMMAG, MG_CODART, MG_SPECIF1, MG_SPECIF2, "
                       "MG_Q_ESI, MG_Q_ORD, MG_Q_IMP, MG_SC_MIN) SELECT ?, 0, %1, '', '', 2, 0, 0, 5 FROM %2")
            .arg(codiceDa(engine, QStringLiteral("i * 10")), bench::serieNumeri(engine, articoli / 10 - 1)),
        {gCodPV});
    if (pg) conn.execute("SELECT setval(pg_get_serial_sequence('MOVIMENTI_TESTATE', 'tv_id'), 2000000)");
    tx.commit();
    // A shop's year of sales has long been vacuumed and checkpointed: done
    // here, so that the first reads do not set the fresh rows' hint bits and
    // the server's own vacuum and checkpoint do not fall in the figures.
    conn.execute(pg ? QStringLiteral("VACUUM ANALYZE") : QStringLiteral("ANALYZE"));
    if (pg) conn.execute(QStringLiteral("CHECKPOINT"));
}

struct Dati {
    std::unique_ptr<bench::Catalogo> catalogo;
    ordini::Ordine ordine;
};

std::map<int, Dati>& dati() {
    static std::map<int, Dati> d;
    return d;
}

Dati* prepara(benchmark::State& state, test::Engine engine) {
    Dati& d = dati()[static_cast<int>(engine)];
    if (!d.catalogo) {
        d.catalogo = bench::costruisciCatalogo(engine);
        if (d.catalogo->conn) {
            const auto t0 = Orologio::now();
            prepara(*d.catalogo->conn, engine);
            std::fprintf(stderr, "orders data on %s: %.1f s\n", test::engineName(engine).c_str(),
                         std::chrono::duration<double>(Orologio::now() - t0).count());
            d.ordine.tipo = ordini::TipoOrdine::Fornitore;
            d.ordine.data = QDate(2025, 12, 1);
            d.ordine.chiaveParte = gCodPV + QStringLiteral("|F1");
            for (int i = 0; i < 100; ++i) {
                ordini::RigaOrdine r;
                r.codice = bench::codiceArticolo(i * 37 + 11);
                r.descrizione = QStringLiteral("Articolo");
                r.quantita = QStringLiteral("10");
                r.importo = QStringLiteral("2,50");
                d.ordine.righe.push_back(r);
            }
            d.ordine.totaleMostrato = ordini::totaleRighe(d.ordine.righe);
            const auto r = ordini::salvaOrdine(*d.catalogo->conn, d.ordine);
            d.ordine.id = QString::number(r.id);
        }
    }
    if (!d.catalogo->conn) {
        state.SkipWithError(d.catalogo->tdb.problem().toUtf8().constData());
        return nullptr;
    }
    return &d;
}

// Times each call of passo; dopo then looks at what it returned, outside the
// time, and gives the rows it produced, or -1 when refused.
template <typename F, typename G>
void misura(benchmark::State& state, test::Engine engine, const char* nome, F passo, G dopo) {
    Dati* d = prepara(state, engine);
    if (!d) return;
    std::vector<double> us;
    int righe = 0;
    for (auto _ : state) {
        const auto t0 = Orologio::now();
        auto risultato = passo(*d);
        us.push_back(std::chrono::duration<double, std::micro>(Orologio::now() - t0).count());
        state.SetIterationTime(us.back() / 1e6);
        righe = dopo(std::move(risultato));
        if (righe < 0) state.SkipWithError("refused");
    }
    state.counters["rows"] = righe;
    bench::annotaMediana(test::engineName(engine), nome, bench::riportaPercentili(state, us));
}

// The same for a passo that gives the rows itself.
template <typename F> void misura(benchmark::State& state, test::Engine engine, const char* nome, F passo) {
    misura(state, engine, nome, passo, [](int righe) { return righe; });
}

void ResaveOrder100(benchmark::State& state, test::Engine engine) {
    misura(state, engine, "ResaveOrder100", [](Dati& d) {
        return ordini::salvaOrdine(*d.catalogo->conn, d.ordine).esito == ordini::EsitoOrdine::Fatto ? 100
                                                                                                    : -1;
    });
}

void LoadOrder100(benchmark::State& state, test::Engine engine) {
    misura(state, engine, "LoadOrder100", [](Dati& d) {
        const auto o =
            ordini::caricaOrdine(*d.catalogo->conn, ordini::TipoOrdine::Fornitore, d.ordine.id.toLongLong());
        return o ? static_cast<int>(o->righe.size()) : -1;
    });
}

// The rows' digest goes to stderr, to compare the proposal of two builds. The
// time is the proposal's: the digest and the rows' release are outside it.
void Proposta(benchmark::State& state, test::Engine engine, bool fornitore) {
    const char* nome = fornitore ? "SalesProposalSupplier" : "SalesProposalShop";
    QByteArray impronta;
    auto proponi = [fornitore](Dati& d) {
        ordini::ParametriProposta p;
        p.regola = ordini::RegolaProposta::Venduto;
        p.giorni = QStringLiteral("365");
        if (fornitore) p.chiaveFornitore = gCodPV + QStringLiteral("|F1");
        return ordini::proponiOrdine(*d.catalogo->conn, p);
    };
    misura(state, engine, nome, proponi, [&impronta](std::vector<ordini::RigaOrdine> righe) {
        QCryptographicHash h(QCryptographicHash::Sha1);
        for (const auto& r : righe)
            h.addData(QStringList{r.codice, r.descrizione, r.desSpec1, r.desSpec2, r.quantita, r.importo,
                                  r.spec1, r.spec2, QString()}
                          .join(QLatin1Char('|'))
                          .toUtf8());
        impronta = h.result().toHex();
        return static_cast<int>(righe.size());
    });
    std::fprintf(stderr, "%s/%s rows digest %s\n", nome, test::engineName(engine).c_str(),
                 impronta.constData());
}

// The window reads a first screenful; the whole list is what the rest adds up to.
void MinimumStockList(benchmark::State& state, test::Engine engine, bool primaSchermata) {
    misura(state, engine, primaSchermata ? "MinimumStockFirstScreen" : "MinimumStockList",
           [primaSchermata](Dati& d) {
               ordini::FiltroScorte f;
               f.descrizione = QStringLiteral("numero 12");
               if (primaSchermata)
                   return static_cast<int>(
                       ordini::primaPaginaScorte(*d.catalogo->conn, f, ordini::kPrimaSchermataScorte)
                           .righe.size());
               return static_cast<int>(ordini::leggiScorte(*d.catalogo->conn, f).size());
           });
}

} // namespace

int main(int argc, char** argv) {
    bn::Clock::cacheLocalTimeZone();
    QCoreApplication app(argc, argv);
    bench::preparaNegozio();
    gFormatoValuta = QStringLiteral("#,##0.00");
    Clock::setFixed(QDateTime(QDate(2025, 12, 31), QTime(18, 0)));
    setSystemMessageHandler([](const SystemMessage& m) { return giveUpAnswer(m.buttons); });
    for (const test::Engine e : {test::Engine::SQLite, test::Engine::PostgreSQL}) {
        const std::string n = "/" + test::engineName(e);
        bench::registraMetri(e, [](benchmark::State& s, test::Engine m) -> db::Connection* {
            Dati* d = prepara(s, m);
            return d ? d->catalogo->conn.get() : nullptr;
        });
        benchmark::RegisterBenchmark(("ResaveOrder100" + n).c_str(), ResaveOrder100, e)
            ->UseManualTime()
            ->Iterations(30)
            ->Unit(benchmark::kMillisecond);
        benchmark::RegisterBenchmark(("LoadOrder100" + n).c_str(), LoadOrder100, e)
            ->UseManualTime()
            ->Iterations(30)
            ->Unit(benchmark::kMillisecond);
        benchmark::RegisterBenchmark(("SalesProposalSupplier" + n).c_str(), Proposta, e, true)
            ->UseManualTime()
            ->Iterations(5)
            ->Unit(benchmark::kMillisecond);
        // Three, so that the median is one of them rather than the slower of two.
        benchmark::RegisterBenchmark(("SalesProposalShop" + n).c_str(), Proposta, e, false)
            ->UseManualTime()
            ->Iterations(3)
            ->Unit(benchmark::kMillisecond);
        benchmark::RegisterBenchmark(("MinimumStockFirstScreen" + n).c_str(), MinimumStockList, e, true)
            ->UseManualTime()
            ->Iterations(5)
            ->Unit(benchmark::kMillisecond);
        benchmark::RegisterBenchmark(("MinimumStockList" + n).c_str(), MinimumStockList, e, false)
            ->UseManualTime()
            ->Iterations(5)
            ->Unit(benchmark::kMillisecond);
    }
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    bench::stampaRapporti();
    // BN_BENCH_KEEP leaves the server database behind, to read the plans.
    if (qEnvironmentVariableIsSet("BN_BENCH_KEEP")) {
        for (auto& [engine, d] : dati()) {
            if (d.catalogo && d.catalogo->conn)
                std::fprintf(stderr, "kept: %s\n", qPrintable(d.catalogo->conn->connectionString()));
            (void)d.catalogo.release();
        }
    }
    dati().clear();
    return 0;
}
