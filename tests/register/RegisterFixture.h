/*
 * Gives register tests a fresh environment and short helpers to configure it and send receipt
 * lines. SetUp resets the global state, builds a host around the fake port and registers it and
 * the busy hook program-wide; TearDown takes these back in an order that leaves no global pointing
 * at a dead object. A test usually writes settings or INI keys first, then uses reg() or invia(),
 * and finally looks at porta, eventi, msgs or the counters.
 */
#pragma once

#include "core/CommonHelpers.h"
#include "core/FileLookup.h"
#include "core/IniFile.h"
#include "core/LogFile.h"
#include "core/LogHelpers.h"
#include "core/ProgramState.h"
#include "core/SettingsStore.h"
#include "core/StoreRecord.h"
#include "core/Translation.h"
#include "base/SystemMessageBox.h"
#include "register/ModelTable.h"
#include "register/ReceiptDispatcher.h"
#include "register/RegCassa.h"
#include "register/RegisterConfig.h"
#include "register/RegisterHost.h"
#include "tests/register/RegisterFakes.h"
#include "tests/support/SettingsFixture.h"
#include "tests/support/ScriptedMessages.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <gtest/gtest.h>
#include <memory>

namespace bn::test {

// A workstation of its own for one test: clean settings, a data folder and a
// program folder, the program-wide objects, a register host on a recording
// port control, the busy window tracked, message boxes answered from a script,
// and short exchange waits.
class RegisterFixture : public SettingsFixture {
protected:
    void SetUp() override {
        SettingsFixture::SetUp();
        // A fatal assertion in the base SetUp leaves just that function, so it has to be asked for
        // here before going on.
        if (HasFatalFailure())
            return;
        // Must come before the lines below, which use gLog.
        CreaOggettiGlobali();
        gLog->setActive(false);
        gLog->setFileName(QString());
        gNumeroRDC = 1;
        gModoRT = false;
        gDebugRegCassa = false;
        gNumeroUltimoScontrino = 0;
        gNumeroChiusura = 0;
        gMatricolaRDC.clear();
        gRitardoRigaRDC = 0;
        gMAXTEXTLEN = 0;
        gLeftMargin = 0;
        // Drops a receipt left open by an earlier test, since that state outlives the fixture.
        AbbandonaScontrino();
        tempiScambio() = TempiScambio{10, 3000, 500};
        host = std::make_unique<RegisterHostSemplice>(&porta);
        host->impostaCollegamento([this](RegCassa& reg) {
            QObject::connect(&reg, &RegCassa::Errore, [this](int32_t& n, QString& d) {
                eventi << QStringLiteral("%1 %2").arg(n).arg(d);
            });
        });
        impostaRegisterHost(host.get());
        // The hook captures this fixture, so TearDown must remove it before the object goes away.
        setBusyWindowHook({[this] {
                               ++mostrato;
                               host->impostaOccupato(true);
                           },
                           [this] {
                               ++nascosto;
                               host->impostaOccupato(false);
                           }});
    }

    void TearDown() override {
        AbbandonaScontrino();
        setBusyWindowHook({});
        // The global pointer is cleared before the host is destroyed, so nobody can reach a host
        // that is gone.
        impostaRegisterHost(nullptr);
        host.reset();
        // Registered drivers belong to the program and not to the fixture; without this a fake set
        // for model 21 would serve later tests as well.
        for (const VoceModello& m : TabellaModelli())
            RegistraDriver(m.numero, {});
        tempiScambio() = TempiScambio{};
        gModoRT = false;
        gDebugRegCassa = false;
        // GoogleTest runs TearDown even when SetUp stopped early, and then the global objects may
        // not have been created.
        if (gLog) {
            gLog->setActive(false);
            gLog->setFileName(QString());
        }
        SettingsFixture::TearDown();
    }

    RegCassa& reg() { return *host->reg(); }

    static void modo(int m) {
        SaveSetting(QStringLiteral("Banconova"), QStringLiteral("RDC"), QStringLiteral("Stato"),
                    QString::number(m));
    }
    // A failed write ends this helper but not the test that called it; the failure is still
    // reported.
    void tillbox(const QString& section, const QString& key, const QString& value) {
        ASSERT_TRUE(
            writeProfileString(section, key, value, programFolder() + QStringLiteral("TILLBOX2.INI")));
    }
    void tavoro(const QString& key, const QString& value) {
        ASSERT_TRUE(writeProfileString(QStringLiteral("GENERALE"), key, value,
                                       dataFolder() + QStringLiteral("tavoro.ini")));
    }

    ScriptedMessages msgs;
    // Declared before host, which holds its address, so it is also destroyed after it.
    FakeSerialControl porta;
    std::unique_ptr<RegisterHostSemplice> host;
    QStringList eventi; // the front's error events, "number text"
    int mostrato = 0;   // busy window shown / hidden
    int nascosto = 0;

};

// The arguments of one ScriviRigaScontrino, sent from values.
struct Record {
    Record(int32_t c, float q = 0, double p = 0, float s = 0, QString ct = {}, QString t = {})
        : codice(c), quantita(q), prezzo(p), sconto(s), codiceTesto(std::move(ct)), testo(std::move(t)) {}
    int32_t codice;
    float quantita;
    double prezzo;
    float sconto;
    QString codiceTesto;
    QString testo;
};

// Works on local copies, so the record can be const and be sent again unchanged. Note that the
// operation code goes in near the end, after the text code.
inline bool invia(const Record& r, int16_t numero = 1) {
    float q = r.quantita;
    Currency p = Currency::fromDouble(r.prezzo);
    float s = r.sconto;
    QString c = r.codiceTesto;
    int32_t op = r.codice;
    QString t = r.testo;
    return ScriviRigaScontrino(numero, q, p, s, c, op, t);
}

} // namespace bn::test
