#pragma once

#include "config/StrumentiConfig.h"
#include "config/frmConfig.h"
#include "core/SettingsStore.h"
#include "register/RegisterHost.h"
#include "shell/AreaRights.h"
#include "tests/support/ServicesFixture.h"

#include <QDir>
#include <memory>

namespace bn::test {

// The configuration dialog of an administrator with its tools installed:
// a store row, a register host of its own and a clean settings store.
class StrumentiTest : public ServicesTest {
protected:
    void SetUp() override {
        QDir(settingsFolder()).removeRecursively();
        ServicesTest::SetUp();
        if (IsSkipped() || HasFatalFailure()) return;
        exec("INSERT INTO NEGOZI (CODPV, RAGIONESOCIALE) VALUES (?, 'Bottega')", {kNegozio});
        gConnectionString = tdb().connectionString();
        gFormatoValuta = QStringLiteral("#,##0.00");
        m_admin = gOpAdmin;
        gOpAdmin = true;
        host = std::make_unique<RegisterHostSemplice>(nullptr);
        impostaRegisterHost(host.get());
        installaStrumentiConfig();
    }
    void TearDown() override {
        impostaStrumentoConfig({});
        impostaFinestreStrumenti({});
        impostaRegisterHost(nullptr);
        host.reset();
        gOpAdmin = m_admin;
        ServicesTest::TearDown();
        QDir(settingsFolder()).removeRecursively();
    }

    std::unique_ptr<RegisterHostSemplice> host;
    bool m_admin = false;
};

} // namespace bn::test
