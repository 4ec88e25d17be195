// The back office of a chain's shop (bench/Catena.h), each action through
// its window offscreen as the owner meets it, both engines (PostgreSQL runs
// when BN_TEST_PG names a server; durable, see the README):
//   StatsByArticle     the sales tab opened on the year, by article, list
//                      and chart;
//   StatsByDepartment  the same by department;
//   InventoryOpen      the inventory tab opened on the count of every stock
//                      row (1.1 million; the embedded engine reads the pages
//                      in view, so `rows` counts those);
//   InventoryConfirm   one counted row confirmed on that list;
//   InventorySort      that list sorted by its code column (every row);
//   StockAtDate/c      "Giacenze in data" on the last day, at list price (0)
//                      and at average cost (1);
//   StockList          the stock list of the whole shop;
//   StockListTotal     the same until the total under it shows;
//   PriceList          the whole catalogue's price list;
//   PriceListPreview   its print preview opened on its first page;
//   PriceListPdf       the whole price list printed to a PDF file;
//   PickerFragment     the article picker with a fragment of a description:
//                      a rare one (0) and a common one (1).
// Each reports wall_s (the median), cpu_s (the process's own CPU), peak_MB
// (the process's resident peak during the action) and after_MB (what it
// holds once the window or preview is gone). The figures at the end are
// medians as ratios to a bare keyed read and commit.
//
//   BN_BUILD_DIR=build-release BN_BUILD_TYPE=Release scripts/build --target bn_bench_catena
//   BN_TEST_PG="host=127.0.0.1 port=... user=postgres" build-release/bench/bn_bench_catena
// BN_BENCH_COPIA=<file> keeps the embedded shop once built; BN_BENCH_RIUSA=<file>
// opens that copy instead of building it again.
#include "base/Clock.h"
#include "base/SystemMessageBox.h"
#include "bench/Catena.h"
#include "core/FileLookup.h"
#include "core/ProgramState.h"
#include "core/StoreRecord.h"
#include "masterdata/articles/frmCercaArticoli.h"
#include "reports/lists/GrigliaReport.h"
#include "reports/lists/frmStampe.h"
#include "reports/statistics/frmStatistiche.h"
#include "shell/AreaRights.h"
#include "shell/PrintDocument.h"
#include "shell/frmPrintLV.h"
#include "warehouse/ModelloGiacenze.h"
#include "warehouse/frmMagazzino.h"
#include "widgets/stMultiButton.h"

#include <QAbstractItemModel>
#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QDateEdit>
#include <QFileInfo>
#include <QHeaderView>
#include <QLineEdit>
#include <QListWidget>
#include <QPrinter>
#include <QPushButton>
#include <QRadioButton>
#include <QTabBar>
#include <QTableView>
#include <QTemporaryDir>
#include <QTimer>
#include <QTreeWidget>
#include <benchmark/benchmark.h>
#include <malloc.h>
#include <time.h>

#include <cctype>
#include <chrono>
#include <cstdio>

using namespace bn;

namespace {

QStringList& messaggi() {
    static QStringList m;
    return m;
}

db::Connection* negozio(benchmark::State& state, test::Engine engine) {
    bench::Catena& c = bench::catena(engine);
    state.SetLabel(test::engineName(engine));
    if (!c.conn()) {
        state.SkipWithError(c.catalogo->tdb.problem().toStdString().c_str());
        return nullptr;
    }
    gConnectionString = c.catalogo->tdb.connectionString();
    impostaCartellaProgramma(c.catalogo->tdb.folder());
    messaggi().clear();
    return c.conn();
}

double cpu() {
    timespec t{};
    clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &t);
    return static_cast<double>(t.tv_sec) + static_cast<double>(t.tv_nsec) / 1e9;
}

// Times `azione` (after `prima`, untimed) `state` times: the wall median,
// its CPU, the resident peak during it and what stays after `dopo`.
template <typename Prima, typename Azione, typename Dopo>
void misura(benchmark::State& state, test::Engine engine, const char* nome, Prima prima, Azione azione, Dopo dopo) {
    std::vector<double> us;
    double cpuTot = 0;
    long picco = 0;
    long resta = 0;
    for (auto _ : state) {
        prima();
        malloc_trim(0);
        bench::azzeraPiccoMemoria();
        const double c0 = cpu();
        const auto t0 = std::chrono::steady_clock::now();
        azione();
        const auto t1 = std::chrono::steady_clock::now();
        cpuTot += cpu() - c0;
        picco = std::max(picco, bench::piccoMemoria());
        dopo();
        QApplication::processEvents();
        malloc_trim(0);
        resta = bench::memoriaResidente();
        us.push_back(std::chrono::duration<double, std::micro>(t1 - t0).count());
        state.SetIterationTime(us.back() / 1e6);
    }
    const double mediana = bench::riportaPercentili(state, us);
    state.counters["wall_s"] = mediana / 1e6;
    state.counters["cpu_s"] = us.empty() ? 0 : cpuTot / static_cast<double>(us.size());
    state.counters["peak_MB"] = static_cast<double>(picco) / 1024.0;
    state.counters["after_MB"] = static_cast<double>(resta) / 1024.0;
    bench::annotaMediana(test::engineName(engine), nome, mediana);
    if (!messaggi().isEmpty()) state.SkipWithError(messaggi().join("; ").toUtf8().constData());
}

void nulla() {}

void scegliScheda(QTabBar* barra, const QString& chiave) {
    for (int i = 0; i < barra->count(); ++i)
        if (barra->tabData(i).toString() == chiave) barra->setCurrentIndex(i);
}

void Statistiche(benchmark::State& state, test::Engine engine, int gruppo, const char* nome) {
    if (!negozio(state, engine)) return;
    std::unique_ptr<statistiche::frmStatistiche> f;
    misura(
        state, engine, nome,
        [&] {
            f = std::make_unique<statistiche::frmStatistiche>();
            f->resize(1024, 700);
            f->show();
            QApplication::processEvents();
            f->opGruppoVendite[static_cast<size_t>(gruppo)]->setChecked(true);
        },
        [&] {
            scegliScheda(f->TabStrip1, QStringLiteral("vendite"));
            if (gruppo == 0)
                f->TabStrip1_Click();
            else
                f->opGruppoVendite_Click(gruppo);
            QApplication::processEvents();
        },
        [&] {
            state.counters["rows"] = f->LVVen->model()->rowCount();
            f.reset();
        });
}

void InventarioApri(benchmark::State& state, test::Engine engine) {
    if (!negozio(state, engine)) return;
    std::unique_ptr<frmMagazzino> f;
    misura(
        state, engine, "InventoryOpen",
        [&] {
            f = std::make_unique<frmMagazzino>();
            f->resize(1024, 700);
            f->show();
            QApplication::processEvents();
        },
        [&] {
            scegliScheda(f->TabStrip, QStringLiteral("inventario"));
            f->TabStrip_Click();
            QApplication::processEvents();
        },
        [&] {
            state.counters["rows"] = f->LVInventario->model()->rowCount();
            f.reset();
        });
}

void InventarioConferma(benchmark::State& state, test::Engine engine) {
    if (!negozio(state, engine)) return;
    auto f = std::make_unique<frmMagazzino>();
    f->resize(1024, 700);
    f->show();
    QApplication::processEvents();
    scegliScheda(f->TabStrip, QStringLiteral("inventario"));
    f->TabStrip_Click();
    QApplication::processEvents();
    misura(
        state, engine, "InventoryConfirm",
        [&] {
            f->cmdNuovaRigaInv_Click();
            f->txCodArt[2]->setText(bench::articoloSemplice());
            f->txCodArt_LostFocus(2);
            f->txQuantità[2]->setText(QStringLiteral("1"));
        },
        [&] {
            f->confermaRigaInv();
            QApplication::processEvents();
        },
        nulla);
    f.reset();
}

void InventarioOrdina(benchmark::State& state, test::Engine engine) {
    if (!negozio(state, engine)) return;
    std::unique_ptr<frmMagazzino> f;
    misura(
        state, engine, "InventorySort",
        [&] {
            f = std::make_unique<frmMagazzino>();
            f->resize(1024, 700);
            f->show();
            QApplication::processEvents();
            scegliScheda(f->TabStrip, QStringLiteral("inventario"));
            f->TabStrip_Click();
            QApplication::processEvents();
        },
        [&] {
            emit f->LVInventario->header()->sectionClicked(0);
            QApplication::processEvents();
        },
        [&] {
            state.counters["rows"] = f->LVInventario->model()->rowCount();
            f.reset();
        });
}

void GiacenzeInData(benchmark::State& state, test::Engine engine) {
    if (!negozio(state, engine)) return;
    const int costo = static_cast<int>(state.range(0));
    std::unique_ptr<frmStampe> f;
    misura(
        state, engine, costo ? "StockAtDateAverage" : "StockAtDateList",
        [&] {
            f = std::make_unique<frmStampe>();
            f->resize(1024, 700);
            f->show();
            QApplication::processEvents();
            f->cbTipoStampa->setCurrentIndex(1);
            f->cbTipoStampa_Click();
            f->dpData->setDate(bench::ultimoGiornoCatena());
            f->opCosto_Click(costo);
        },
        [&] {
            f->cmdAggiornaMag_Click();
            QApplication::processEvents();
        },
        [&] {
            state.counters["rows"] = f->iGridStaMag->RowCount();
            f.reset();
        });
}

void ListaGiacenze(benchmark::State& state, test::Engine engine) {
    if (!negozio(state, engine)) return;
    std::unique_ptr<frmMagazzino> f;
    misura(
        state, engine, "StockList",
        [&] {
            f = std::make_unique<frmMagazzino>();
            f->resize(1024, 700);
            f->show();
            QApplication::processEvents();
            for (QCheckBox* c : {f->ckSoloGiacenzeNonZero, f->ckSoloMaggioriZero, f->ckSoloMnZero})
                c->setChecked(false);
        },
        [&] {
            f->cmdAggiornaListaGiacenze_Click();
            QApplication::processEvents();
        },
        [&] {
            state.counters["rows"] = f->modelloGiacenze().rowCount();
            f.reset();
        });
}

void ListaGiacenzeTotale(benchmark::State& state, test::Engine engine) {
    if (!negozio(state, engine)) return;
    std::unique_ptr<frmMagazzino> f;
    misura(
        state, engine, "StockListTotal",
        [&] {
            f = std::make_unique<frmMagazzino>();
            f->resize(1024, 700);
            f->show();
            QApplication::processEvents();
            for (QCheckBox* c : {f->ckSoloGiacenzeNonZero, f->ckSoloMaggioriZero, f->ckSoloMnZero})
                c->setChecked(false);
        },
        [&] {
            f->cmdAggiornaListaGiacenze_Click();
            // Until the total under the list shows.
            do QApplication::processEvents();
            while (f->totaleGiacenzeInCorso());
        },
        [&] {
            state.counters["rows"] = f->modelloGiacenze().rowCount();
            f.reset();
        });
}

void Listino(benchmark::State& state, test::Engine engine) {
    if (!negozio(state, engine)) return;
    std::unique_ptr<frmStampe> f;
    misura(
        state, engine, "PriceList",
        [&] {
            f = std::make_unique<frmStampe>();
            f->resize(1024, 700);
            f->show();
            QApplication::processEvents();
        },
        [&] {
            f->ListaArticoli();
            QApplication::processEvents();
        },
        [&] {
            state.counters["rows"] = f->LVLis->model()->rowCount();
            f.reset();
        });
}

// The price list printed through the list print dialog: to the preview,
// closed once it shows its first page, or to a PDF file.
void ListinoStampa(benchmark::State& state, test::Engine engine, bool pdf) {
    if (!negozio(state, engine)) return;
    QTemporaryDir cartella;
    std::unique_ptr<frmStampe> f;
    int pagine = 0;
    misura(
        state, engine, pdf ? "PriceListPdf" : "PriceListPreview",
        [&] {
            f = std::make_unique<frmStampe>();
            f->resize(1024, 700);
            f->show();
            QApplication::processEvents();
            f->ListaArticoli();
            if (pdf) {
                setInstalledPrinterCountHook([] { return 1; });
                currentPrinter().setOutputFormat(QPrinter::PdfFormat);
                currentPrinter().setOutputFileName(cartella.filePath(QStringLiteral("listino.pdf")));
            }
        },
        [&] {
            // The dialogs answer as the owner would: "stampa" in the list
            // print dialog (preview on or off), the preview closed.
            bool stampato = false;
            QTimer guarda;
            QObject::connect(&guarda, &QTimer::timeout, [&] {
                QWidget* w = QApplication::activeModalWidget();
                if (!w) return;
                if (auto* d = qobject_cast<frmPrintLV*>(w)) {
                    if (stampato) return;
                    stampato = true;
                    d->ckAnteprima->setChecked(!pdf);
                    // From the event loop: this check goes on meanwhile.
                    QTimer::singleShot(0, d, [d] { d->cmdStampa_Click(); });
                } else if (auto* dlg = qobject_cast<QDialog*>(w)) {
                    pagine = dlg->property("pagine").toInt();
                    dlg->reject();
                }
            });
            guarda.start(5);
            f->cmdAvviaStampaListini_Click();
            guarda.stop();
        },
        [&] {
            f.reset();
            frmPrintLV::scaricaIstanza();
            setInstalledPrinterCountHook({});
            currentPrinter().setOutputFormat(QPrinter::NativeFormat);
            if (pdf) {
                const QString nome = cartella.filePath(QStringLiteral("listino.pdf"));
                state.counters["pdf_MB"] = static_cast<double>(QFileInfo(nome).size()) / 1048576.0;
                // No preview to ask: the pages are those the file's page tree
                // counts (its root's count, written last).
                QFile file(nome);
                if (file.open(QIODevice::ReadOnly)) {
                    const QByteArray testo = file.readAll();
                    const qsizetype i = testo.lastIndexOf("/Count ");
                    if (i >= 0) {
                        qsizetype fine = i + 7;
                        while (fine < testo.size() && std::isdigit(static_cast<unsigned char>(testo[fine])))
                            ++fine;
                        pagine = testo.mid(i + 7, fine - i - 7).toInt();
                    }
                }
                file.close();
                QFile::remove(nome);
            }
        });
    state.counters["pages"] = pagine;
}

void Picker(benchmark::State& state, test::Engine engine) {
    if (!negozio(state, engine)) return;
    const bool comune = state.range(0) != 0;
    frmCercaArticoli f;
    f.show();
    QApplication::processEvents();
    int righe = 0;
    misura(
        state, engine, comune ? "PickerCommonFragment" : "PickerRareFragment",
        [&] {
            f.scegliModo(static_cast<int>(articoli::ModoRicerca::ContenutoDescrizione));
            f.txDesc->setText(comune ? QStringLiteral("prova") : QStringLiteral("numero 54321"));
        },
        [&] {
            f.txDesc_LostFocus();
            QApplication::processEvents();
            righe = f.risultati().rowCount();
        },
        nulla);
    state.counters["rows"] = righe;
}

void registra() {
    for (const test::Engine e : {test::Engine::SQLite, test::Engine::PostgreSQL}) {
        const std::string n = "/" + test::engineName(e);
        bench::registraMetri(e, [](benchmark::State& s, test::Engine en) { return negozio(s, en); });
        auto tempo = [](benchmark::internal::Benchmark* b, int volte) {
            b->UseManualTime()->Iterations(volte)->Unit(benchmark::kMillisecond);
        };
        tempo(benchmark::RegisterBenchmark(("StatsByArticle" + n).c_str(), Statistiche, e, 0, "StatsByArticle"), 2);
        tempo(benchmark::RegisterBenchmark(("StatsByDepartment" + n).c_str(), Statistiche, e, 6, "StatsByDepartment"),
              2);
        tempo(benchmark::RegisterBenchmark(("InventoryOpen" + n).c_str(), InventarioApri, e), 2);
        tempo(benchmark::RegisterBenchmark(("InventoryConfirm" + n).c_str(), InventarioConferma, e), 10);
        tempo(benchmark::RegisterBenchmark(("InventorySort" + n).c_str(), InventarioOrdina, e), 1);
        tempo(benchmark::RegisterBenchmark(("StockAtDate" + n).c_str(), GiacenzeInData, e)->Arg(0)->Arg(1), 2);
        tempo(benchmark::RegisterBenchmark(("StockList" + n).c_str(), ListaGiacenze, e), 2);
        tempo(benchmark::RegisterBenchmark(("StockListTotal" + n).c_str(), ListaGiacenzeTotale, e), 2);
        tempo(benchmark::RegisterBenchmark(("PriceList" + n).c_str(), Listino, e), 2);
        tempo(benchmark::RegisterBenchmark(("PriceListPreview" + n).c_str(), ListinoStampa, e, false), 1);
        tempo(benchmark::RegisterBenchmark(("PriceListPdf" + n).c_str(), ListinoStampa, e, true), 1);
        tempo(benchmark::RegisterBenchmark(("PickerFragment" + n).c_str(), Picker, e)->Arg(0)->Arg(1), 5);
    }
}

} // namespace

int main(int argc, char** argv) {
    Clock::cacheLocalTimeZone();
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    bench::preparaNegozio();
    gFormatoValuta = QStringLiteral("#,##0.00");
    gOpAdmin = true;
    // The shop's last day: the windows open on it.
    Clock::setFixed(QDateTime(bench::ultimoGiornoCatena(), QTime(18, 0)));
    setSystemMessageHandler([](const SystemMessage& m) {
        messaggi() << m.text;
        return giveUpAnswer(m.buttons);
    });
    registra();
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    bench::stampaRapporti();
    bench::chiudiCatene();
    return 0;
}
