// The e-invoice writer: CreateXML of an invoice of 20 lines (the validation
// by the schema, the shared counter and the file included), and the same at
// 1,000 and 9,999 lines, which shows that building the text stays linear.
// The schema's one-time load is timed apart and printed first. CheckErrors,
// the field-by-field validation, at the same sizes.
#include "einvoice/ControlloFE.h"
#include "einvoice/FatturaElettronicaXml.h"
#include "einvoice/TabelleFE.h"
#include "einvoice/ValidazioneSchema.h"
#include "tests/einvoice/FattureDiProva.h"

#include "core/IniFile.h"
#include "core/ProgramState.h"

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QTemporaryDir>

#include <benchmark/benchmark.h>

#include <cstdio>

using namespace bn;

namespace {

void BM_CreateXML(benchmark::State& state) {
    QTemporaryDir dati;
    gDataPath = dati.path() + QLatin1Char('/');
    ImpostaIniApp();
    fe::FatturaElettronicaXml fattura;
    fe::test::fatturaConRighe(fattura, static_cast<int>(state.range(0)));
    fattura.setXMLPath(gDataPath + QStringLiteral("DOCUMENTIELETTRONICI"));
    for (auto _ : state) {
        if (!fattura.CreateXML())
            state.SkipWithError("CreateXML refused the invoice");
    }
    state.SetItemsProcessed(state.iterations() * state.range(0));
}
BENCHMARK(BM_CreateXML)->Arg(20)->Arg(1000)->Arg(9999)->Unit(benchmark::kMillisecond)->Repetitions(5)
    ->ReportAggregatesOnly(true);

// The text alone, without validation, counter or file.
void BM_Costruisci(benchmark::State& state) {
    fe::FatturaElettronicaXml fattura;
    fe::test::fatturaConRighe(fattura, static_cast<int>(state.range(0)));
    for (auto _ : state) {
        fe::TestoXml t;
        fe::costruisciDocumento(t, *fattura.FatturaElettronicaHeader, *fattura.FatturaElettronicaBody);
        benchmark::DoNotOptimize(t.testo().size());
    }
    state.SetItemsProcessed(state.iterations() * state.range(0));
}
BENCHMARK(BM_Costruisci)->Arg(20)->Arg(1000)->Arg(9999)->Unit(benchmark::kMillisecond);

// The validation alone, on a model that passes it.
void BM_CheckErrors(benchmark::State& state) {
    // The country and province lists come from the data folder.
    QTemporaryDir dati;
    gDataPath = dati.path() + QLatin1Char('/');
    fe::InstallaTabelleFE(gDataPath);
    fe::FatturaElettronicaXml fattura;
    fe::test::fatturaConRighe(fattura, static_cast<int>(state.range(0)));
    fattura.FatturaElettronicaHeader->CedentePrestatore->IscrizioneRea->Ufficio = "BO";
    fattura.FatturaElettronicaHeader->CedentePrestatore->IscrizioneRea->NumeroREA = "123456";
    fe::ControlloFE controllo;
    for (auto _ : state) {
        if (controllo.CheckErrors(fattura))
            state.SkipWithError("CheckErrors refused the invoice");
    }
    state.SetItemsProcessed(state.iterations() * state.range(0));
}
BENCHMARK(BM_CheckErrors)->Arg(20)->Arg(1000)->Arg(9999)->Unit(benchmark::kMicrosecond)->Repetitions(5)
    ->ReportAggregatesOnly(true);

} // namespace

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    QElapsedTimer t;
    t.start();
    fe::caricaSchemaFE();
    std::printf("schema load: %.1f ms\n", static_cast<double>(t.nsecsElapsed()) / 1e6);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
