// A 40-row invoice from the database to a PDF through the report control,
// on both engines (PostgreSQL when BN_TEST_PG names a server), offscreen,
// split into its steps: reading the document, filling the fields, laying the
// pages out, and the whole print to PDF as the invoice window runs it.
//   BN_TEST_PG="host=127.0.0.1 port=... user=postgres" build-release/bench/bn_bench_documents
#include "documents/CampiDocumento.h"
#include "documents/RigheDocumento.h"
#include "documents/frmStampaDocumento.h"

#include "components/avvisora/clsMSGs.h"
#include "components/vistora/PageSurface.h"
#include "components/vistora/ReportEngine.h"
#include "components/vistora/frmReport.h"
#include "core/ProgramState.h"
#include "core/StoreRecord.h"
#include "base/Clock.h"
#include "base/SystemMessageBox.h"
#include "db/Connection.h"
#include "db/schema/NewDatabase.h"
#include "tests/support/TestDatabase.h"

#include <QApplication>
#include <QFile>
#include <QPrinter>

#include <benchmark/benchmark.h>

#include <map>
#include <memory>

namespace bn {
namespace {

// riempi() writes this many rows and Lettura checks that as many come back.
constexpr int kRighe = 40;
// The customer is matched on store and code together, and the left join keeps the invoice header
// even without a matching customer. The only parameter is the document's id.
const QString kHeaderSql = QStringLiteral(
    "SELECT * FROM MOVIMENTI_TESTATE LEFT JOIN CLIFOR ON CLIFOR.CF_CODPV=MOVIMENTI_TESTATE.TV_CF_CODPV AND "
    "CLIFOR.CF_CODICE=MOVIMENTI_TESTATE.TV_CLIENTE WHERE TV_ID=?");

// One engine's database with its single invoice. A null conn marks an engine that cannot be used,
// and fattura is 0 until riempi() has run. The connection is declared after the database so that
// it is destroyed first.
struct Archivio {
    std::unique_ptr<test::TestDatabase> tdb;
    std::unique_ptr<db::Connection> conn;
    int32_t fattura = 0;
};

// The amounts agree with each other and should change together: 40 rows at 25 make the total of
// 1000, and the tax contained in it at 22% is 1000 - 1000 / 1.22 = 180.33. The payment covers the
// same 1000.
void riempi(db::Connection& c, Archivio& a) {
    c.execute("INSERT INTO NEGOZI (CODPV, RAGIONESOCIALE, Indirizzo, CAP, CITTA, PARTITAIVA) VALUES "
              "('NEG1', 'Bottega Rossi s.n.c.', 'Via Roma 12', '40121', 'Bologna', '01234567890')");
    c.execute("INSERT INTO IVA (IV_CODICE, IV_DESCRIZIONE, IV_ALIQUOTA) VALUES (22, 'Iva 22', 22)");
    c.execute("INSERT INTO CLIFOR (CF_CODPV, CF_CODICE, CF_COGNOME, CF_CODFISC) VALUES ('NEG1', 'C1', "
              "'Verdi Costruzioni s.r.l.', '03456789012')");
    c.execute("INSERT INTO RDC_TOTALI (TOT_ID, TOT_DESCRIZIONE, TOT_MPFE) VALUES (91, 'CONTANTI', 'MP01')");
    c.execute(QStringLiteral(
                  "INSERT INTO MOVIMENTI_TESTATE (TV_CODPV, TV_TIPODOC, TV_NUMDOC, TV_DATDOC, TV_CLIENTE, "
                  "TV_CF_CODPV, TV_COGNOME, TV_INDIRIZZO, TV_CAP, TV_CITTA, TV_CF_PIVA, TV_TOTALEDOCUMENTO, "
                  "TV_CODIVA0, TV_ALIVA0, TV_TOTAL0, TV_TOTIVA0) VALUES ('NEG1', 'F', 128, ?, 'C1', 'NEG1', "
                  "'Verdi Costruzioni s.r.l.', 'Via dei Mille 45', '40128', 'Bologna', '03456789012', 1000, 22, "
                  "22, 1000, 180.33)"),
              {QDateTime(QDate(2026, 12, 13), QTime(0, 0))});
    // The insert leaves the id to the database. The highest one is this invoice because the
    // archive holds no other, and the rows and the payment need it to refer to their header.
    a.fattura = c.scalar("SELECT MAX(TV_ID) FROM MOVIMENTI_TESTATE").toInt();
    for (int r = 1; r <= kRighe; ++r)
        c.execute("INSERT INTO MOVIMENTI_RIGHE (RV_CODPV, RV_ID, RV_RIGA, RV_TIPO, RV_CODART, RV_DESCRIZIONE, "
                  "RV_QUANTITA, RV_UDM, RV_PREZZO, RV_SCONTO, RV_TOTSCO, RV_CODIVA) VALUES "
                  "('NEG1', ?, ?, 'A', ?, ?, 1, 'pz', 25, 0, 25, 22)",
                  {a.fattura, r, QStringLiteral("ART%1").arg(r), QStringLiteral("Articolo di prova n. %1").arg(r)});
    c.execute("INSERT INTO CASSA (CA_CODPV, CA_TIPO, CA_TOTALE, CA_IMPORTO, CA_PAGATO, CA_ID_VEN) VALUES "
              "('NEG1', 'V', 91, 1000, 1, ?)",
              {a.fattura});
}

// Cleared in main() while the application (and with it the SQL drivers) is
// still alive: a connection closed after exit crashes in the driver registry.
std::map<int, std::unique_ptr<Archivio>>& archivi() {
    static std::map<int, std::unique_ptr<Archivio>> a;
    return a;
}

// Builds the engine's archive at the first request and hands out the same one afterwards, so the
// library can enter a benchmark several times without a new build. A failure is remembered as a
// null connection, and callers must return on null.
Archivio* archivio(benchmark::State& state, test::Engine engine) {
    auto& a = archivi()[static_cast<int>(engine)];
    if (!a) {
        a = std::make_unique<Archivio>();
        a->tdb = std::make_unique<test::TestDatabase>(engine);
        if (a->tdb->problem().isEmpty()) {
            a->conn = a->tdb->connect();
            db::UpgradeContext ctx;
            ctx.codPV = QStringLiteral("NEG1");
            // A schema that fails drops the connection, so the test below covers this case as well
            // as a missing server.
            if (db::schema::prepareDatabase(*a->conn, ctx).ok) riempi(*a->conn, *a);
            else a->conn.reset();
        }
    }
    if (!a->conn) {
        state.SkipWithError("no database for this engine");
        return nullptr;
    }
    // The globals are set at every call because the two engines take turns with them.
    gCodPV = QStringLiteral("NEG1");
    gDataPath = a->tdb->folder();
    // QFile::copy refuses to overwrite, so an earlier copy must go first. The path is joined
    // without a separator, which means folder() has to end with one.
    QFile::remove(gDataPath + QStringLiteral("fattsco.mod"));
    QFile::copy(QStringLiteral(BN_DOCUMENTS_MODELLI "/fattsco.mod"), gDataPath + QStringLiteral("fattsco.mod"));
    return a.get();
}

// The record and the row list are created anew in each pass, so every read starts from empty ones.
void Lettura(benchmark::State& state, test::Engine engine) {
    Archivio* a = archivio(state, engine);
    if (!a) return;
    for (auto _ : state) {
        RecordDocumento d;
        RigheStampa righe;
        LeggiRecordDocumento(*a->conn, kHeaderSql, {a->fattura}, d);
        CaricaRigheDocumento(*a->conn, QStringLiteral("NEG1"), a->fattura, righe);
        if (righe.size() != kRighe) state.SkipWithError("rows missing");
    }
}

// The fields of a whole run, handed to the sections of the definition.
void Campi(benchmark::State& state, test::Engine engine) {
    // The document is read and the definition parsed before the loop, which leaves only the
    // filling of the fields in the measured time.
    Archivio* a = archivio(state, engine);
    if (!a) return;
    CampiFattura campi;
    campi.conn = a->conn.get();
    campi.imposta = [](const QString& v, const QString& c, vistora::Section* s) {
        vistora::ReportEngine::setFieldValue(v, c, s);
    };
    LeggiRecordDocumento(*a->conn, kHeaderSql, {a->fattura}, campi.record);
    CaricaRigheDocumento(*a->conn, QStringLiteral("NEG1"), a->fattura, campi.righe);
    vistora::ReportEngine engine_;
    engine_.File = gDataPath + QStringLiteral("fattsco.mod");
    engine_.ReadDefinitionFile();
    for (auto _ : state) {
        // Each pass goes back to the first row. Otherwise it would begin where the previous one
        // stopped and not cover the 40 rows again.
        campi.rigaCorrente = 1;
        campi.inizio(*engine_.head());
        campi.intestazione(*engine_.head());
        bool fine = false;
        // The loop ends only when rigaCorpo() sets the flag, the same signal the layout engine
        // gets through Eventi.
        while (!fine)
            campi.rigaCorpo(*engine_.body(), fine);
        campi.piedeUltimaPagina(*engine_.lastTail());
    }
}

// Passes the engine's print events on to the field filler, so that the layout asks for values as
// it reaches each section. It keeps only a reference: the filler must outlive it.
class Eventi : public vistora::ReportEvents {
public:
    explicit Eventi(CampiDocumento& c) : m_c(c) {}
    void BeforePrintStart(std::shared_ptr<vistora::Head>& h, std::shared_ptr<vistora::Tail>&) override {
        m_c.inizio(*h);
    }
    void BeforePrintHeader(vistora::Head& h) override { m_c.intestazione(h); }
    // Tails of pages before the last get no fields; only the last one is filled.
    void BeforePrintTail(vistora::Tail&) override {}
    void BeforePrintLastTail(vistora::Tail& t) override { m_c.piedeUltimaPagina(t); }
    void BeforePrintBodyLine(vistora::Body& b, bool& fine) override { m_c.rigaCorpo(b, fine); }

private:
    CampiDocumento& m_c;
};

// Reading the definition and laying the pages out (fields included) on the
// recording surface.
void Impaginazione(benchmark::State& state, test::Engine engine) {
    Archivio* a = archivio(state, engine);
    if (!a) return;
    CampiFattura campi;
    campi.conn = a->conn.get();
    campi.imposta = [](const QString& v, const QString& c, vistora::Section* s) {
        vistora::ReportEngine::setFieldValue(v, c, s);
    };
    // Database reads stay outside the loop, so this figure covers the definition, the fields and
    // the layout.
    LeggiRecordDocumento(*a->conn, kHeaderSql, {a->fattura}, campi.record);
    CaricaRigheDocumento(*a->conn, QStringLiteral("NEG1"), a->fattura, campi.righe);
    Eventi eventi(campi);
    vistora::RecordingSurface surface;
    for (auto _ : state) {
        // A new engine for each pass, so no pass inherits sections already filled or laid out by
        // the one before. The surface is shared by all passes.
        vistora::ReportEngine engine_;
        engine_.File = gDataPath + QStringLiteral("fattsco.mod");
        engine_.ReadDefinitionFile();
        campi.rigaCorrente = 1;
        engine_.layOut(surface, eventi);
    }
}

// The invoice window's whole print: the document read, the fields filled,
// the pages laid out with the real fonts and written as PDF.
void FatturaInPdf(benchmark::State& state, test::Engine engine) {
    Archivio* a = archivio(state, engine);
    if (!a) return;
    const QString pdf = gDataPath + QStringLiteral("fattura.pdf");
    // The hooks offer a single printer named PDF, also the default, and their setup step turns the
    // QPrinter into a PDF writer on the given path. This lets the window print without a real
    // printer or a choice by the user. The path is captured by value.
    vistora::setPrinterHooks({[] { return QStringList{QStringLiteral("PDF")}; }, [] { return QStringLiteral("PDF"); },
                              [pdf](QPrinter& p, const QString&) {
                                  p.setOutputFormat(QPrinter::PdfFormat);
                                  p.setOutputFileName(pdf);
                              }});
    // One window serves all passes, so its construction is not measured.
    frmStampaFattura w;
    w.Conn = a->conn.get();
    for (auto _ : state) {
        w.StampaFattura(a->fattura, false);
        if (!QFile::exists(pdf)) state.SkipWithError("no PDF");
    }
    // The hooks are global and would otherwise still redirect printing after this benchmark.
    vistora::setPrinterHooks({});
}

// No iteration count is set, so the library picks one and may enter each function more than once.
// That works because the benchmarks only read the archive that archivio() keeps.
void registra() {
    for (test::Engine e : {test::Engine::SQLite, test::Engine::PostgreSQL}) {
        const std::string m = test::engineName(e);
        benchmark::RegisterBenchmark((m + "/Lettura40Righe").c_str(), Lettura, e)->Unit(benchmark::kMillisecond);
        benchmark::RegisterBenchmark((m + "/Campi40Righe").c_str(), Campi, e)->Unit(benchmark::kMillisecond);
        benchmark::RegisterBenchmark((m + "/Impaginazione40Righe").c_str(), Impaginazione, e)
            ->Unit(benchmark::kMillisecond);
        benchmark::RegisterBenchmark((m + "/Fattura40RigheInPdf").c_str(), FatturaInPdf, e)
            ->Unit(benchmark::kMillisecond);
    }
}

} // namespace
} // namespace bn

int main(int argc, char** argv) {
    bn::Clock::cacheLocalTimeZone();
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    // Message boxes get an automatic answer chosen from their buttons. On the offscreen platform
    // nobody could press one, and the run would wait forever.
    bn::setSystemMessageHandler([](const bn::SystemMessage& m) { return bn::giveUpAnswer(m.buttons); });
    if (!bn::gMsg) bn::gMsg = new bn::clsMSGs();
    bn::gFormatoValuta = QStringLiteral("#,##0.00");
    bn::gTipoNumeratoreFatture = 1;
    // Registration has to come before RunSpecifiedBenchmarks, which runs only what is registered
    // by then.
    bn::registra();
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    bn::archivi().clear();
    return 0;
}
