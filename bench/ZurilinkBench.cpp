// The handheld link: a counted list of 50,000 rows, one RIG frame each, from
// the simulated terminal over loopback (each row handed to the host and
// answered before the next comes); and the cutter alone over 10 MB of frames
// arriving in random pieces.
#include "components/zurilink/LinkFrames.h"
#include "components/zurilink/ZuriConnGui.h"

#include "base/Clock.h"
#include "tests/support/ZuriListSim.h"

#include <QApplication>

#include <benchmark/benchmark.h>

#include <random>

namespace {

using namespace bn;
using namespace bn::zurilink;

void BM_Selection50000RowsOverLoopback(benchmark::State& state) {
    test::ZuriListSim sim;
    // The quantities run from 1.5 to 7.5, so the qta>0 test in the selection below keeps all
    // 50,000 rows.
    sim.exec(QStringLiteral(
        "INSERT INTO lista (codice, qta, price) WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n "
        "WHERE i < 50000) SELECT 'ART' || i, i % 7 + 1.5, 2.25 FROM n"));
    sim.setKeepReceived(false);
    ZuriConnGui ctl;
    ctl.setRemoteHostIP(QStringLiteral("127.0.0.1"));
    ctl.setRemotePort(sim.port());
    if (!ctl.OpenConn()) {
        state.SkipWithError("no connection");
        return;
    }
    int64_t rows = 0;
    // Counts the rows as the control hands them over. The count is reset in each pass, and a
    // selection that reports success with any other number still fails the benchmark.
    QObject::connect(&ctl, &ZuriConnGui::RxRecord, [&rows](tEventArg&) { ++rows; });
    for (auto _ : state) {
        rows = 0;
        if (!ctl.SQLiteSelect(QStringLiteral("SELECT codice,qta,price FROM lista WHERE qta>0;"), QStringLiteral("SF")) ||
            rows != 50000) {
            state.SkipWithError("selection failed");
            return;
        }
    }
    state.counters["rows"] = double(rows);
    // The rate flag multiplies the rows of one pass by the number of passes before dividing by the
    // time.
    state.counters["rows/s"] = benchmark::Counter(double(rows), benchmark::Counter::kIsIterationInvariantRate);
}
// Wall-clock time is used because much of a pass is waiting on the socket, which processor time
// would not show.
BENCHMARK(BM_Selection50000RowsOverLoopback)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(3);

void BM_Cutter10MBInRandomPieces(benchmark::State& state) {
    // A fixed seed gives the same frames and the same cuts in each run, so results can be
    // compared.
    std::mt19937 random(42);
    std::uniform_int_distribution<int> payloadSize(0, 300);
    std::uniform_int_distribution<int> pieceSize(1, 64 * 1024);
    QByteArray stream;
    int64_t frames = 0;
    // The loop ends with the frame that reaches 10 MB, so the stream holds whole frames and the
    // frame count is exact.
    while (stream.size() < 10 * 1024 * 1024) {
        stream += EncodeFrame(QStringLiteral("VaNtURIG") + QString(payloadSize(random), QLatin1Char('x')));
        ++frames;
    }
    QList<QByteArray> pieces;
    for (qsizetype at = 0; at < stream.size();) {
        // The last piece is cut down to what is left. Pieces ignore frame borders, so a frame may
        // be split over two of them or many may share one.
        const qsizetype n = std::min<qsizetype>(pieceSize(random), stream.size() - at);
        pieces << stream.mid(at, n);
        at += n;
    }
    for (auto _ : state) {
        // A new buffer for each pass, kept across its pieces: the start of a split frame has to
        // wait there for the rest.
        InBuffer buffer;
        int64_t cut = 0;
        for (const QByteArray& piece : pieces) {
            buffer.append(piece);
            cutFrames(buffer, [&cut](const Frame& f) {
                benchmark::DoNotOptimize(f.payload.constData());
                ++cut;
                return true;
            });
        }
        if (cut != frames) state.SkipWithError("frames lost");
    }
    state.SetBytesProcessed(state.iterations() * stream.size());
    state.counters["frames"] = double(frames);
}
BENCHMARK(BM_Cutter10MBInRandomPieces)->Unit(benchmark::kMillisecond);

} // namespace

int main(int argc, char** argv) {
    Clock::cacheLocalTimeZone();
    // A platform already chosen in the environment is respected; offscreen is the fallback.
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
