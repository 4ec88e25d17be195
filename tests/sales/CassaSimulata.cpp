// A till that saves sales one after the other, for the tests and the
// benchmark that play several tills at once on one database. Each runs as a
// process of its own (its own settings, its own computer name):
//   --conn <connection string> --computer <name> --data <folder>
//   --sales <n>       sales to save (each tenth a suspended sale)
//   --rows <n>        rows of each sale (1: A1; 2: A1 and A2; more: A1 repeated)
//   --voucher <n>     the first sale pays 2,00 with that return voucher
//   --register        the simulated register in-process (mode 1)
// It prints one line "saved <n> refused <n> cancelled <n>" and, with
// --times, one line per sale with its duration in microseconds.
#include "tests/sales/PostazioneSimulata.h"
#include "sales/Vendita.h"
#include "sales/salva/SalvaVendita.h"
#include "sales/salva/Stadi.h"

#include "core/ProgramState.h"
#include "core/SettingsStore.h"
#include "core/StoreRecord.h"
#include "base/Clock.h"
#include "base/Globals.h"
#include "base/SystemMessageBox.h"
#include "db/Connection.h"
#include "register/RegCassa.h"
#include "register/RegisterHost.h"
#include "register/SerialControl.h"

#include <QApplication>
#include <QCommandLineParser>
#include <QElapsedTimer>
#include <cstdio>

namespace {

// No port: the simulated register needs none.
class NessunaPorta : public bn::SerialControl {
public:
    bool PortOpen() const override { return false; }
    void setPortOpen(bool) override {}
    int16_t CommPort() const override { return 1; }
    void setCommPort(int16_t) override {}
    QString Settings() const override { return {}; }
    void setSettings(const QString&) override {}
    int16_t Handshaking() const override { return 0; }
    void setHandshaking(int16_t) override {}
    bool DTREnable() const override { return false; }
    void setDTREnable(bool) override {}
    bool RTSEnable() const override { return false; }
    void setRTSEnable(bool) override {}
    int16_t RThreshold() const override { return 0; }
    void setRThreshold(int16_t) override {}
    int16_t InputMode() const override { return 0; }
    void setInputMode(int16_t) override {}
    void Output(const QByteArray&) override {}
    QByteArray Input() override { return {}; }
    int InBufferCount() const override { return 0; }
};

} // namespace

int main(int argc, char** argv) {
    // As the program does at its start.
    bn::Clock::cacheLocalTimeZone();
    QApplication app(argc, argv);
    const QCommandLineOption sales(QStringLiteral("sales"), QStringLiteral("sales"), QStringLiteral("n"), "10");
    const QCommandLineOption rows(QStringLiteral("rows"), QStringLiteral("rows"), QStringLiteral("n"), "2");
    const QCommandLineOption voucher(QStringLiteral("voucher"), QStringLiteral("voucher"), QStringLiteral("n"), "0");
    const QCommandLineOption reg(QStringLiteral("register"), QStringLiteral("simulated register"));
    const QCommandLineOption times(QStringLiteral("times"), QStringLiteral("print each sale's time"));
    bn::test::PostazioneSimulata postazione(app, {sales, rows, voucher, reg, times});
    const QCommandLineParser& parser = postazione.parser;

    using namespace bn;
    // Every question gets its first answer; a till playing alone has no one to ask.
    test::PostazioneSimulata::rispondi([](const SystemMessage&) { return mb::OK; });

    NessunaPorta porta;
    RegisterHostSemplice host(&porta);
    impostaRegisterHost(&host);
    if (parser.isSet(reg)) {
        SaveSetting(QStringLiteral("Banconova"), QStringLiteral("RDC"), QStringLiteral("Stato"), QStringLiteral("1"));
        host.reg()->setModelloRegistratore(0);
    }

    db::Connection c;
    if (!postazione.apri(c)) return 1;
    const int n = parser.value(sales).toInt();
    const int righe = parser.value(rows).toInt();
    const int buono = parser.value(voucher).toInt();
    int salvate = 0;
    int rifiutate = 0;
    int annullate = 0;
    QElapsedTimer tempo;
    for (int i = 0; i < n; ++i) {
        Vendita v(c);
        v.caricaReparti();
        for (int r = 0; r < righe; ++r) {
            v.input = r == 1 ? QStringLiteral("A2") : QStringLiteral("A1");
            v.cmdEnter_Click();
        }
        const bool sospesa = i % 10 == 9;
        if (!sospesa) {
            if (i == 0 && buono > 0) v.aggiungiPagamento(Currency::fromInt(2), tipoPagamentoBuonoReso(), buono, {});
            v.aggiungiPagamento(v.totale() + Currency::fromInt(buono > 0 && i == 0 ? 2 : 4), 0, 0, {});
        }
        tempo.start();
        const EsitoSalvataggio e = SalvaVendita(v, sospesa ? QStringLiteral("V") : QStringLiteral("S"));
        const qint64 us = tempo.nsecsElapsed() / 1000;
        if (e == EsitoSalvataggio::Salvata)
            ++salvate;
        else if (e == EsitoSalvataggio::Annullata)
            ++annullate;
        else
            ++rifiutate;
        if (parser.isSet(times)) std::printf("time %lld\n", static_cast<long long>(us));
    }
    impostaRegisterHost(nullptr);
    std::printf("saved %d refused %d cancelled %d\n", salvate, rifiutate, annullate);
    std::fflush(stdout);
    return 0;
}
