// The sales screen on the catalogue of one million articles, both engines
// (PostgreSQL runs when BN_TEST_PG names a server), offscreen:
//   ScanInto50RowSale     a barcode typed into txInput by the reader and
//                         Enter, until the new row and the totals show
//                         (lookup, promotion read, row, totals, both lists
//                         refilled, pending events processed), the sale
//                         holding 50 rows before;
//   ScanModelInto50RowSale the same scan on the sale model alone, without
//                         the window;
//   ScanModelWithVariantLevels the same with the shop's two variant levels
//                         named, so the lookup also reads the article's lists;
//   Totalizza200Rows      the totalling of 200 article rows, a fifth of them
//                         in two special offers, with a discounted subtotal
//                         and a card-holding customer's points;
//   OpenWith20000Customers the window built, loaded and shown, on a shop of
//                         20,000 customers (their list is read when first
//                         opened, outside the figure);
//   BareKeyedRead, BareCommit the yardsticks of the same run;
//   ResetAfterSaveWith20000Customers what follows a stored receipt of five
//                         rows: the sale cleared, the customer lists left to
//                         be read again when next opened (outside the figure),
//                         the next numbers read, the keys enabled (target
//                         under 100 ms);
//   CardOnto20RowSale     a loyalty card read at txInput onto a sale of 20
//                         rows: its owner found among the 20,000 customers,
//                         every row priced again for the card holder, the
//                         points balance and the sale's points shown.
// Each reports the median and the 99th percentile of one call (p50_us,
// p99_us); the benchmark's own time is the mean of the same samples.
// BN_BENCH_ARTICLES makes the catalogue smaller for quick runs.
//
//   BN_BUILD_DIR=build-release BN_BUILD_TYPE=Release scripts/build --target bn_bench_sales
//   BN_TEST_PG="host=127.0.0.1 port=... user=postgres" build-release/bench/bn_bench_sales
#include "bench/Catalogo.h"
#include "core/ProgramState.h"
#include "core/StoreRecord.h"
#include "core/services/RicercaAnagrafiche.h"
#include "base/Clock.h"
#include "base/SystemMessageBox.h"
#include "sales/Vendita.h"
#include "sales/frmVendita.h"

#include <QApplication>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QTest>
#include <QTreeWidget>
#include <benchmark/benchmark.h>
#include <algorithm>
#include <chrono>
#include <ctime>
#include <cstdio>
#include <map>
#include <memory>
#include <random>
#include <vector>

using namespace bn;

namespace {

constexpr int kClienti = 20000;
constexpr int kRigheScansione = 50;
constexpr int kRigheTotale = 200;

// Articles that belong to the two special offers: every fifth of the first
// thousand (offer 1, 3x2) and of the second (offer 2, 20% on pairs).
int offertaDi(int articolo) {
    if (articolo % 5 != 0 || articolo >= 2000) return 0;
    return articolo < 1000 ? 1 : 2;
}

// What a shop's till holds beside its catalogue: VAT codes, departments,
// payment keys, the special offers and the customers.
void preparaVendite(db::Connection& conn, test::Engine engine) {
    db::Transaction tx(conn);
    conn.execute("DELETE FROM IVA");
    conn.execute("DELETE FROM RDC_REPARTI");
    conn.execute("DELETE FROM RDC_TOTALI");
    conn.execute("INSERT INTO IVA (IV_CODICE, IV_DESCRIZIONE, IV_ALIQUOTA) VALUES (22, 'Iva 22', 22), "
                 "(10, 'Iva 10', 10), (4, 'Iva 4', 4)");
    conn.execute("INSERT INTO RDC_REPARTI (RP_ID, RP_DESCRIZIONE, RP_CODIVA, RP_ALIVA, RP_REPRDC) VALUES "
                 "(0, 'ALIMENTARI', 10, 10, 1), (1, 'CASALINGHI', 22, 22, 2), (2, 'PANE', 4, 4, 3)");
    conn.execute("INSERT INTO RDC_TOTALI (TOT_ID, TOT_DESCRIZIONE) VALUES (0, 'CONTANTI'), (1, 'CARTA'), "
                 "(2, 'BANCOMAT')");
    conn.execute("INSERT INTO OFFERTESPECIALI (OS_CODICE, OS_DESCRIZIONE, OS_TIPO, OS_QUANTITA, "
                 "OS_QUANTITA_PAGATA, OS_SCONTO) VALUES (1, '3x2', 'Q', 3, 2, 0), (2, 'Due al 20%', 'S', 2, 0, "
                 "20)");
    const int limite = std::min(2000, bench::articoliCatalogo());
    for (int i = 0; i < limite; i += 5)
        conn.execute("UPDATE ARTICOLI SET AR_CODPROMO=? WHERE AR_CODICE=?",
                     {offertaDi(i), bench::codiceArticolo(i)});
    if (engine == test::Engine::PostgreSQL) {
        conn.execute(QStringLiteral("INSERT INTO CLIFOR (CF_CODPV, CF_CODICE, CF_COGNOME, CF_NOME, CF_ISCLI) "
                                    "SELECT ?, 'CL' || lpad(i::text, 6, '0'), 'Cognome' || (i % 997), 'Nome' "
                                    "|| i, 1 FROM generate_series(0, %1) i")
                         .arg(kClienti - 1),
                     {gCodPV});
    } else {
        bench::inserisci(conn,
                         "INSERT INTO CLIFOR (CF_CODPV, CF_CODICE, CF_COGNOME, CF_NOME, CF_ISCLI) "
                         "VALUES (?,?,?,?,1)",
                         kClienti, [](QSqlQuery& q, int i) {
                             q.bindValue(0, gCodPV);
                             q.bindValue(1, QStringLiteral("CL%1").arg(i, 6, 10, QLatin1Char('0')));
                             q.bindValue(2, QStringLiteral("Cognome%1").arg(i % 997));
                             q.bindValue(3, QStringLiteral("Nome%1").arg(i));
                         });
    }
    tx.commit();
    if (engine == test::Engine::PostgreSQL) conn.execute("ANALYZE");
}

std::map<int, std::unique_ptr<bench::Catalogo>>& cataloghi() {
    static std::map<int, std::unique_ptr<bench::Catalogo>> c;
    return c;
}

// Message boxes would spoil a measurement: each is counted and given up.
QStringList& messaggi() {
    static QStringList m;
    return m;
}

int primoFuoriOfferta() {
    return std::min(2000, bench::articoliCatalogo() - 1);
}

bench::Catalogo* catalogo(benchmark::State& state, test::Engine engine) {
    auto& c = cataloghi()[static_cast<int>(engine)];
    if (!c) {
        c = bench::costruisciCatalogo(engine);
        if (c->conn) preparaVendite(*c->conn, engine);
    }
    if (!c->conn) {
        state.SkipWithError(c->tdb.problem().toUtf8().constData());
        return nullptr;
    }
    // The window opens its own connection on the program's connection string.
    gConnectionString = c->tdb.connectionString();
    messaggi().clear();
    return c.get();
}

bool senzaMessaggi(benchmark::State& state) {
    if (messaggi().isEmpty()) return true;
    state.SkipWithError((QStringLiteral("message box: ") + messaggi().join(QStringLiteral("; "))).toUtf8().constData());
    return false;
}

double microsecondi(std::chrono::steady_clock::time_point t0, std::chrono::steady_clock::time_point t1) {
    return std::chrono::duration<double, std::micro>(t1 - t0).count();
}

// The processor time of this thread: a tail the clock shows and this does
// not is the machine's (another process ran), not the scan's.
double cpuUs() {
    timespec t{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t);
    return t.tv_sec * 1e6 + t.tv_nsec / 1e3;
}

void riportaCpu(benchmark::State& state, std::vector<double>& cpu) {
    if (cpu.empty()) return;
    std::sort(cpu.begin(), cpu.end());
    state.counters["cpu_p50_us"] = cpu[cpu.size() / 2];
    state.counters["cpu_p99_us"] = cpu[std::min(cpu.size() - 1, cpu.size() * 99 / 100)];
}

std::unique_ptr<frmVendita> apriFinestra() {
    auto w = std::make_unique<frmVendita>();
    w->resize(800, 544);
    w->show();
    QApplication::processEvents();
    return w;
}

// Fills the sale with articles by their main barcode, through the model,
// none of them in an offer (so the sale holds exactly that many rows).
bool riempi(Vendita& v, int righe, std::mt19937& rng) {
    std::uniform_int_distribution<int> art(primoFuoriOfferta(), bench::articoliCatalogo() - 1);
    for (int i = 0; i < righe; ++i) {
        const QString barcode = bench::barcodePrincipale(art(rng));
        v.input = barcode;
        if (!v.cmdEnter_Click()) {
            std::fprintf(stderr, "%s not sold: %s\n", qPrintable(barcode),
                         qPrintable(messaggi().join(QStringLiteral("; "))));
            return false;
        }
    }
    return v.numeroRighe() == righe;
}

void ScanInto50RowSale(benchmark::State& state, test::Engine engine) {
    bench::Catalogo* c = catalogo(state, engine);
    if (!c) return;
    auto w = apriFinestra();
    Vendita& v = w->vendita();
    std::mt19937 rng(24680);
    std::uniform_int_distribution<int> art(primoFuoriOfferta(), bench::articoliCatalogo() - 1);
    std::vector<double> us, cpu;
    for (auto _ : state) {
        v.azzera();
        if (!riempi(v, kRigheScansione, rng)) {
            state.SkipWithError("filling the sale failed");
            break;
        }
        w->aggiorna();
        QApplication::processEvents();
        const QString totalePrima = w->lbTotale->text();
        const QString barcode = bench::barcodePrincipale(art(rng));

        const double c0 = cpuUs();
        const auto t0 = std::chrono::steady_clock::now();
        QTest::keyClicks(w->txInput, barcode);
        QTest::keyClick(w->txInput, Qt::Key_Return);
        QApplication::processEvents();
        const auto t1 = std::chrono::steady_clock::now();
        cpu.push_back(cpuUs() - c0);

        if (w->LV->topLevelItemCount() != kRigheScansione + 1 ||
            w->lvSco->topLevelItemCount() != kRigheScansione + 1 || w->lbTotale->text() == totalePrima) {
            state.SkipWithError("the scanned row or the total did not show");
            break;
        }
        if (!senzaMessaggi(state)) break;
        state.SetIterationTime(microsecondi(t0, t1) / 1e6);
        us.push_back(microsecondi(t0, t1));
    }
    v.azzera();
    riportaCpu(state, cpu);
    bench::riportaPercentili(state, us);
}

// The same scan on the model alone (lookup, pricing, row, totals), without
// the window: the rest of the scan above is the screen's own work. With
// `varianti` the shop names two variant levels (sizes and colours), so the
// lookup also reads the article's variant lists.
void ScanModelInto50RowSale(benchmark::State& state, test::Engine engine, bool varianti) {
    bench::Catalogo* c = catalogo(state, engine);
    if (!c) return;
    const QString spec1 = gNomeSpec1, spec2 = gNomeSpec2;
    if (varianti) {
        gNomeSpec1 = QStringLiteral("Taglia");
        gNomeSpec2 = QStringLiteral("Colore");
    }
    Vendita v(*c->conn);
    v.caricaReparti();
    v.caricaOfferte();
    std::mt19937 rng(24680);
    std::uniform_int_distribution<int> art(primoFuoriOfferta(), bench::articoliCatalogo() - 1);
    std::vector<double> us, cpu;
    for (auto _ : state) {
        v.azzera();
        if (!riempi(v, kRigheScansione, rng)) {
            state.SkipWithError("filling the sale failed");
            break;
        }
        v.input = bench::barcodePrincipale(art(rng));
        const double c0 = cpuUs();
        const auto t0 = std::chrono::steady_clock::now();
        const bool ok = v.cmdEnter_Click();
        const auto t1 = std::chrono::steady_clock::now();
        cpu.push_back(cpuUs() - c0);
        if (!ok || v.numeroRighe() != kRigheScansione + 1) {
            state.SkipWithError("the scanned row is missing");
            break;
        }
        if (!senzaMessaggi(state)) break;
        state.SetIterationTime(microsecondi(t0, t1) / 1e6);
        us.push_back(microsecondi(t0, t1));
    }
    gNomeSpec1 = spec1;
    gNomeSpec2 = spec2;
    riportaCpu(state, cpu);
    bench::riportaPercentili(state, us);
}

void Totalizza200Rows(benchmark::State& state, test::Engine engine) {
    bench::Catalogo* c = catalogo(state, engine);
    if (!c) return;
    const bool fidelityGenerale = gFidelityGenerale;
    const Currency euroPunti = gEuroPunti;
    const int32_t puntiEuro = gPuntiEuro;
    gFidelityGenerale = true;
    gEuroPunti = Currency::fromDouble(10);
    gPuntiEuro = 1;

    Vendita v(*c->conn);
    v.caricaReparti();
    v.caricaOfferte();
    ClienteVendita cliente;
    cliente.scelto = true;
    cliente.conCard = true;
    cliente.sconto = -5;
    v.impostaCliente(cliente);
    // A fifth of the rows are offer articles, the rest spread over the catalogue.
    std::mt19937 rng(13579);
    std::uniform_int_distribution<int> art(0, bench::articoliCatalogo() - 1);
    std::uniform_int_distribution<int> promo(0, std::min(2000, bench::articoliCatalogo()) / 5 - 1);
    bool ok = true;
    for (int i = 0; i < kRigheTotale && ok; ++i) {
        v.input = bench::barcodePrincipale(i % 5 == 0 ? promo(rng) * 5 : art(rng));
        ok = v.cmdEnter_Click();
        if (ok && i == kRigheTotale / 2 - 1) {
            v.stSubt_Click();
            v.input = QStringLiteral("5");
            v.cmdKeyNum_Click(14);
        }
    }
    if (!ok) {
        state.SkipWithError("filling the sale failed");
    } else if (senzaMessaggi(state)) {
        std::vector<double> us;
        for (auto _ : state) {
            const auto t0 = std::chrono::steady_clock::now();
            v.Totalizza(false);
            const auto t1 = std::chrono::steady_clock::now();
            benchmark::DoNotOptimize(v.totale());
            state.SetIterationTime(microsecondi(t0, t1) / 1e6);
            us.push_back(microsecondi(t0, t1));
        }
        state.counters["rows"] = v.numeroRighe();
        bench::riportaPercentili(state, us);
    }
    gFidelityGenerale = fidelityGenerale;
    gEuroPunti = euroPunti;
    gPuntiEuro = puntiEuro;
}

void OpenWith20000Customers(benchmark::State& state, test::Engine engine) {
    bench::Catalogo* c = catalogo(state, engine);
    if (!c) return;
    std::vector<double> us;
    for (auto _ : state) {
        const auto t0 = std::chrono::steady_clock::now();
        auto w = apriFinestra();
        const auto t1 = std::chrono::steady_clock::now();
        // The list is read when the cashier first opens it, outside the
        // opening.
        completaAnagrafiche(*w->cbCliente);
        if (w->cbCliente->count() != kClienti) {
            state.SkipWithError("the customer list is not full");
            break;
        }
        if (!senzaMessaggi(state)) break;
        w.reset();
        QApplication::processEvents();
        state.SetIterationTime(microsecondi(t0, t1) / 1e6);
        us.push_back(microsecondi(t0, t1));
    }
    bench::riportaPercentili(state, us);
}

void ResetAfterSaveWith20000Customers(benchmark::State& state, test::Engine engine) {
    bench::Catalogo* c = catalogo(state, engine);
    if (!c) return;
    auto w = apriFinestra();
    std::mt19937 rng(17);
    std::vector<double> us;
    for (auto _ : state) {
        if (!riempi(w->vendita(), 5, rng)) {
            state.SkipWithError("a row was not sold");
            break;
        }
        w->vendita().aggiungiPagamento(w->vendita().totale(), 0, 0, QString());
        w->aggiorna();
        const auto t0 = std::chrono::steady_clock::now();
        w->dopoSalvataggio(QStringLiteral("S"), VenditaSalvata{});
        const auto t1 = std::chrono::steady_clock::now();
        completaAnagrafiche(*w->cbCliente);
        if (w->cbCliente->count() != kClienti || w->vendita().numeroRighe() != 0) {
            state.SkipWithError("the screen was not reset");
            break;
        }
        if (!senzaMessaggi(state)) break;
        state.SetIterationTime(microsecondi(t0, t1) / 1e6);
        us.push_back(microsecondi(t0, t1));
    }
    bench::riportaPercentili(state, us);
}

// A loyalty card scanned onto a 20-row sale: the owner is found by the card
// code among the customers, the rows are priced for a card holder and the
// points show.
void CardOnto20RowSale(benchmark::State& state, test::Engine engine) {
    bench::Catalogo* c = catalogo(state, engine);
    if (!c) return;
    const QString card = QStringLiteral("0400000012345");
    if (c->conn->scalar(QStringLiteral("SELECT COUNT(*) FROM CLIFOR WHERE CF_CARD=?"), {card}).toInt() == 0) {
        c->conn->execute(QStringLiteral("INSERT INTO CLIFOR (CF_CODPV, CF_CODICE, CF_COGNOME, CF_NOME, CF_ISCLI, "
                                        "CF_CARD) VALUES (?, 'CARD01', 'Fedele', 'Cliente', 1, ?)"),
                         {gCodPV, card});
        for (int i = 0; i < 30; ++i)
            c->conn->execute(QStringLiteral("INSERT INTO FIDPUNTICLI (FP_CODPV, FP_CF_CODPV, FP_CLIENTE, FP_DOC_ID, "
                                            "FP_DATA, FP_PUNTI, FP_USED) VALUES (?, ?, 'CARD01', ?, ?, 10, ?)"),
                             {gCodPV, gCodPV, i, QDateTime(QDate(2024, 1, 1), QTime()), i % 3 == 0 ? 1 : 0});
    }
    const QString prefisso = gPrefissoFidelity;
    gPrefissoFidelity = QStringLiteral("040");
    auto w = apriFinestra();
    Vendita& v = w->vendita();
    std::mt19937 rng(97531);
    std::vector<double> us;
    for (auto _ : state) {
        w->cbCliente->setEditText(QString());
        v.azzera();
        if (!riempi(v, 20, rng)) {
            state.SkipWithError("filling the sale failed");
            break;
        }
        w->aggiorna();
        QApplication::processEvents();

        const auto t0 = std::chrono::steady_clock::now();
        QTest::keyClicks(w->txInput, card);
        QTest::keyClick(w->txInput, Qt::Key_Return);
        QApplication::processEvents();
        const auto t1 = std::chrono::steady_clock::now();

        if (!v.cliente().conCard || w->lbPuntiCli->text() != QLatin1String("200") ||
            w->cbCodCli->currentText() != gCodPV + QStringLiteral("|CARD01")) {
            state.SkipWithError("the card's owner and points did not show");
            break;
        }
        if (!senzaMessaggi(state)) break;
        state.SetIterationTime(microsecondi(t0, t1) / 1e6);
        us.push_back(microsecondi(t0, t1));
    }
    w->cbCliente->setEditText(QString());
    v.azzera();
    gPrefissoFidelity = prefisso;
    bench::riportaPercentili(state, us);
}

void BareKeyedRead(benchmark::State& state, test::Engine engine) {
    if (bench::Catalogo* c = catalogo(state, engine)) bench::letturaNuda(state, *c->conn);
}

void BareCommit(benchmark::State& state, test::Engine engine) {
    if (bench::Catalogo* c = catalogo(state, engine)) bench::commitNudo(state, *c->conn);
}

void registra() {
    for (test::Engine e : {test::Engine::SQLite, test::Engine::PostgreSQL}) {
        const std::string motore = test::engineName(e);
        benchmark::RegisterBenchmark((motore + "/ScanInto50RowSale").c_str(), ScanInto50RowSale, e)
            ->Iterations(500)
            ->UseManualTime()
            ->Unit(benchmark::kMicrosecond);
        benchmark::RegisterBenchmark((motore + "/ScanModelInto50RowSale").c_str(), ScanModelInto50RowSale, e, false)
            ->Iterations(500)
            ->UseManualTime()
            ->Unit(benchmark::kMicrosecond);
        benchmark::RegisterBenchmark((motore + "/ScanModelWithVariantLevels").c_str(), ScanModelInto50RowSale, e,
                                     true)
            ->Iterations(500)
            ->UseManualTime()
            ->Unit(benchmark::kMicrosecond);
        benchmark::RegisterBenchmark((motore + "/Totalizza200Rows").c_str(), Totalizza200Rows, e)
            ->Iterations(5000)
            ->UseManualTime()
            ->Unit(benchmark::kMicrosecond);
        benchmark::RegisterBenchmark((motore + "/OpenWith20000Customers").c_str(), OpenWith20000Customers, e)
            ->Iterations(40)
            ->UseManualTime()
            ->Unit(benchmark::kMillisecond);
        benchmark::RegisterBenchmark((motore + "/BareKeyedRead").c_str(), BareKeyedRead, e)
            ->Iterations(2000)
            ->UseManualTime()
            ->Unit(benchmark::kMicrosecond);
        benchmark::RegisterBenchmark((motore + "/BareCommit").c_str(), BareCommit, e)
            ->Iterations(300)
            ->UseManualTime()
            ->Unit(benchmark::kMicrosecond);
        benchmark::RegisterBenchmark((motore + "/ResetAfterSaveWith20000Customers").c_str(),
                                     ResetAfterSaveWith20000Customers, e)
            ->Iterations(40)
            ->UseManualTime()
            ->Unit(benchmark::kMillisecond);
        benchmark::RegisterBenchmark((motore + "/CardOnto20RowSale").c_str(), CardOnto20RowSale, e)
            ->Iterations(200)
            ->UseManualTime()
            ->Unit(benchmark::kMicrosecond);
    }
}

} // namespace

int main(int argc, char** argv) {
    bn::Clock::cacheLocalTimeZone();
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    bench::preparaNegozio();
    gFormatoValuta = QStringLiteral("#,##0.00");
    gNumeroRDC = 1;
    // A shop with a scale that prints labels: every scan is tried as a
    // price or weight barcode first.
    gBarcodeBilance = true;
    setSystemMessageHandler([](const SystemMessage& m) {
        messaggi() << m.text;
        return giveUpAnswer(m.buttons);
    });
    registra();
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    cataloghi().clear();
    return 0;
}
