// Every area and dialog of the program on the screen the test runs on (the
// offscreen screen is set to 800x600 and to 1280x1024 by two runs of this
// program): opened as the program opens them, over the main window, each must
// lie on the screen whole with every caption whole in its control. A window
// joins by a line in the table of windows below.
#include "app/StartupServices.h"
#include "core/CommonHelpers.h"
#include "core/FileLookup.h"
#include "core/ProgramState.h"
#include "core/SettingsStore.h"
#include "register/RegisterConfig.h"
#include "shell/AreaRegistry.h"
#include "shell/AreaRights.h"
#include "shell/frmMain.h"
#include "shell/frmOccupato.h"
#include "tests/register/RegisterFakes.h"
#include "tests/support/ServicesFixture.h"
#include "widgets/ScreenFit.h"

#include <QAction>
#include <QApplication>
#include <QGuiApplication>
#include <QScreen>
#include <QTabBar>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>

#include <functional>
#include <memory>

namespace bn::test {
namespace {

// What the program shows: the main window with an area open in it, or a
// window opened over the main window.
struct Finestra {
    const char* nome;
    // Opens the window and answers the widget to look at (the main window
    // for an area); nullptr when it could not be opened.
    std::function<QWidget*(frmMain&, std::unique_ptr<QWidget>&)> apri;
};

// An area, through its toolbar key.
Finestra area(const char* chiave) {
    return {chiave, [chiave](frmMain& main, std::unique_ptr<QWidget>&) -> QWidget* {
                main.tasto(QString::fromLatin1(chiave))->trigger();
                return main.areaAperta() ? &main : nullptr;
            }};
}

// A window shown over the main window, as its opener shows it.
template <class W>
Finestra sopra(const char* nome, std::function<void(W&)> prepara = {}) {
    return {nome, [prepara](frmMain& main, std::unique_ptr<QWidget>& tenuta) -> QWidget* {
                auto w = std::make_unique<W>(&main);
                if (prepara) prepara(*w);
                w->show();
                tenuta = std::move(w);
                return tenuta.get();
            }};
}

const std::vector<Finestra>& finestre() {
    static const std::vector<Finestra> tutte = {
        area("vendite"),
        area("incassi"),
        area("articoli"),
        area("clienti"),
        area("fidelity"),
        area("magazzino"),
    };
    return tutte;
}

// Windows known not to fit yet, by name, with what still has to change.
const QStringList& nonAncoraAdatte() {
    static const QStringList nomi = {};
    return nomi;
}

class FinestreSchermoTest : public ServicesTest {
protected:
    void SetUp() override {
        ServicesTest::SetUp();
        if (IsSkipped() || HasFatalFailure()) return;
        ASSERT_TRUE(m_programma.isValid());
        impostaCartellaProgramma(m_programma.path());
        m_connessione = gConnectionString;
        gConnectionString = tdb().connectionString();
        CreaOggettiGlobali();
        InstallaFinestraOccupato();
        gOpAdmin = true;
        gMessaggioInCorso.clear();
        gModelloRDC = 0;
        gPortaRDC = 0;
        SaveSetting(QStringLiteral("Banconova"), QStringLiteral("RDC"), QStringLiteral("Stato"), QStringLiteral("0"));
        registraAreeDelProgramma();
        msgs.answerAll(1);
    }
    void TearDown() override {
        for (const DescrizioneArea& a : descrizioniAree())
            registraArea(a.chiave, {});
        setBusyWindowHook({});
        gAutoResize = false;
        gOpAdmin = false;
        gMessaggioInCorso.clear();
        gConnectionString = m_connessione;
        impostaCartellaProgramma(QString());
        ServicesTest::TearDown();
    }

    // The faults of one window on this screen, each line naming the window.
    QStringList difetti(const Finestra& f) {
        QStringList out;
        auto main = std::make_unique<frmMain>(std::make_unique<FakeSerialControl>());
        main->setAzioneChiusura([] {});
        main->show();
        QApplication::processEvents();
        std::unique_ptr<QWidget> tenuta;
        QWidget* w = f.apri(*main, tenuta);
        QApplication::processEvents();
        if (!w) return {QStringLiteral("does not open")};
        out << screenFitProblems(*w, schermo());
        // Every page of every tab strip, each looked at in turn.
        for (QTabBar* barra : w->findChildren<QTabBar*>()) {
            if (!barra->isVisibleTo(w)) continue;
            const int prima = barra->currentIndex();
            for (int i = 0; i < barra->count(); ++i) {
                if (i == prima || !barra->isTabEnabled(i) || !barra->isTabVisible(i)) continue;
                // Clicked, as the operator picks a page: some windows change
                // their page on the click only.
                QTest::mouseClick(barra, Qt::LeftButton, {}, barra->tabRect(i).center());
                QApplication::processEvents();
                for (const QString& d : screenFitProblems(*w, schermo()))
                    out << QStringLiteral("[%1] ").arg(barra->tabText(i)) + d;
            }
            if (prima >= 0) QTest::mouseClick(barra, Qt::LeftButton, {}, barra->tabRect(prima).center());
        }
        tenuta.reset();
        main.reset();
        QApplication::processEvents();
        return out;
    }

    static QRect schermo() { return QGuiApplication::primaryScreen()->availableGeometry(); }

private:
    QTemporaryDir m_programma;
    QString m_connessione;
};

TEST_P(FinestreSchermoTest, OgniFinestraStaNelloSchermo) {
    const QRect s = schermo();
    for (const bool autoResize : {false, true}) {
        gAutoResize = autoResize;
        for (const Finestra& f : finestre()) {
            const QStringList d = difetti(f);
            const QString nome = QString::fromLatin1(f.nome);
            const std::string dove = QStringLiteral("%1 on %2x%3, AutoResize %4")
                                         .arg(nome)
                                         .arg(s.width())
                                         .arg(s.height())
                                         .arg(autoResize ? 1 : 0)
                                         .toStdString();
            if (nonAncoraAdatte().contains(nome)) {
                if (d.isEmpty()) ADD_FAILURE() << dove << " fits now: take it off the list of windows not fitting yet";
                continue;
            }
            EXPECT_TRUE(d.isEmpty()) << dove << ":\n  " << d.join(QStringLiteral("\n  ")).toStdString();
        }
    }
}

BN_ON_BOTH_ENGINES(FinestreSchermoTest);

} // namespace
} // namespace bn::test
