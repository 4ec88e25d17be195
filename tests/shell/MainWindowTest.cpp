// The main window offscreen: which keys open their areas for each kind of
// operator, the guard of unsaved work when switching, the register check at
// loading, the size rule and the first area that ShowMe opens.
#include "core/CommonHelpers.h"
#include "core/FileLookup.h"
#include "core/ProgramState.h"
#include "core/SettingsStore.h"
#include "core/StoreRecord.h"
#include "base/RuntimeError.h"
#include "register/RegCassa.h"
#include "register/RegisterConfig.h"
#include "shell/AreaRegistry.h"
#include "shell/AreaRights.h"
#include "shell/frmMain.h"
#include "shell/frmOccupato.h"
#include "tests/register/RegisterFakes.h"
#include "tests/shell/ShellTestSupport.h"
#include "tests/support/ScriptedMessages.h"

#include <QAction>
#include <QApplication>
#include <QHBoxLayout>
#include <QMdiSubWindow>
#include <QPushButton>
#include <QScrollArea>
#include <QScrollBar>
#include <QTemporaryDir>
#include <gtest/gtest.h>

namespace bn {
namespace {

using test::ScriptedMessages;

// Compared as a whole text with the boxes shown, so a refusal worded differently counts as no
// refusal and the rights test fails on it.
const QString kNonAbilitata = QStringLiteral("Funzione non abilitata per l'operatore");

// An aggregate with everything off, which stands for a plain user. Its fields can be set by
// position: Operatore{true} is an administrator and Operatore{false, true} a supervisor, so a
// change in the order of the fields changes who those tests act for.
struct Operatore {
    bool admin = false, supervisor = false, intermediate = false;
    bool interMag = false, interOrd = false, utenteFaMagazzino = false, utenteFaOrdine = false;
};

// Writes all seven rights globals, also the ones that are off, so nothing granted by an earlier
// row or test remains.
void impostaOperatoreDiProva(const Operatore& o) {
    gOpAdmin = o.admin;
    gOpSupervisor = o.supervisor;
    gOpIntermediate = o.intermediate;
    gInterMag = o.interMag;
    gInterOrd = o.interOrd;
    gUtenteFaMagazzino = o.utenteFaMagazzino;
    gUtenteFaOrdine = o.utenteFaOrdine;
}

// The rights, the work-in-progress text, the register settings and the store code are globals, so
// the fixture sets them before each test and clears most of them after it. The window itself is
// not made here: a test calls load() once its globals are as it wants them.
class MainWindowTest : public ::testing::Test {
protected:
    void SetUp() override {
        // A fatal failure in SetUp makes GoogleTest skip the test body, so no test runs without
        // its temporary program folder.
        ASSERT_TRUE(program.isValid());
        impostaCartellaProgramma(program.path());
        CreaOggettiGlobali();
        InstallaFinestraOccupato();
        // An administrator by default, so tests that are not about rights meet no refusal box.
        // Those that need another operator set one before the key is pressed.
        impostaOperatoreDiProva(Operatore{true});
        gMessaggioInCorso.clear();
        gAutoResize = false;
        gModelloRDC = 0;
        gPortaRDC = 0;
        gIPRDC.clear();
        gCodPV = QStringLiteral("01");
        // Mode 0 keeps ordinary loads away from the register check, whose notices no script would
        // expect. TheRegisterCheckAtLoading writes modes 1 and 2 itself.
        SaveSetting(QStringLiteral("Banconova"), "RDC", "Stato", "0");
        SaveSetting(QStringLiteral("BANCONOVA"), "ECR", "MODEL", "");
    }
    void TearDown() override {
        // The window goes first, while the areas, hooks and globals it was used with are still in
        // place.
        window.reset();
        // Factories registered by a test capture its local variables by reference (made, c), so
        // they must not outlive it. With an empty factory an area opens again under its described
        // window name, which the other tests compare with.
        for (const DescrizioneArea& a : descrizioniAree())
            registraArea(a.chiave, {});
        setBusyWindowHook({});
        impostaOperatoreDiProva(Operatore{});
        gMessaggioInCorso.clear();
        gCodPV.clear();
        impostaCartellaProgramma(QString());
    }

    // Builds the window on a fake serial port and keeps it in the fixture. A test that wants a
    // special port hands it over here; without one a default fake is made. If a window already
    // exists, the new one is built before the assignment destroys the old one.
    frmMain& load(std::unique_ptr<test::FakeSerialControl> port = nullptr) {
        if (!port) port = std::make_unique<test::FakeSerialControl>();
        // Taken before the move, which leaves port empty. The pointer owns nothing and is meant to
        // be read while the window lives.
        fakePort = port.get();
        window = std::make_unique<frmMain>(std::move(port));
        // Closing is replaced by a counter, so pressing "fine" can be checked without ending the
        // test program.
        window->setAzioneChiusura([this] { ++closings; });
        return *window;
    }
    // A press on a toolbar key, as the operator makes it.
    void press(const QString& key) { window->tasto(key)->trigger(); }
    // Gives an empty name when no area is open, so a comparison with an expected window name fails
    // plainly instead of reading a null pointer.
    QString open() const {
        QWidget* w = window->areaAperta();
        return w ? w->objectName() : QString();
    }

    QTemporaryDir program;
    std::unique_ptr<frmMain> window;
    test::FakeSerialControl* fakePort = nullptr;
    int closings = 0;
};

// The rights of the toolbar keys, as the window applies them: one row per
// operator kind and setting combination, one letter per key in toolbar
// order (1 the area opens, 0 "Funzione non abilitata per l'operatore").
TEST_F(MainWindowTest, WhichKeysOpenTheirAreaForEachOperator) {
    const QStringList keys = frmMain::chiaviToolbar();
    // The expected strings below have eleven letters, one per key, so another number of keys would
    // shift or cut the comparison. The test stops here in that case.
    ASSERT_EQ(keys.size(), 11);
    struct Case {
        const char* who;
        Operatore op;
        const char* opens;
    };
    Operatore admin, sup, inter, interMag, interOrd, user, userMag, userOrd, userShop;
    // The variables start as plain users and get just the rights named. userShop has both shop
    // settings without being intermediate, and its row equals the plain user's: interMag and
    // interOrd add a key for an intermediate operator but nothing for a plain one.
    admin.admin = true;
    sup.supervisor = true;
    inter.intermediate = true;
    interMag.intermediate = interMag.interMag = true;
    interOrd.intermediate = interOrd.interOrd = true;
    userMag.utenteFaMagazzino = true;
    userOrd.utenteFaOrdine = true;
    userShop.interMag = userShop.interOrd = true;
    const Case cases[] = {
        {"administrator", admin, "11111111111"},
        {"supervisor", sup, "11111111101"},
        {"intermediate", inter, "11010000001"},
        {"intermediate, INTERMAG", interMag, "11010100001"},
        {"intermediate, INTERORD", interOrd, "11010010001"},
        {"plain user", user, "10010000001"},
        {"plain user, UtenteFaMagazzino", userMag, "10010100001"},
        {"plain user, UtenteFaOrdine", userOrd, "10010010001"},
        {"plain user, shop settings on", userShop, "10010000001"},
    };
    for (const Case& c : cases) {
        // The rights are set before loading, so the window is both built and used under this
        // operator.
        impostaOperatoreDiProva(c.op);
        load();
        // The counter belongs to the fixture and would carry over from the previous operator, and
        // the check for "fine" wants exactly 1.
        closings = 0;
        QString got;
        for (const QString& key : keys) {
            // A new script for each key, so texts() holds the boxes of this press alone and an
            // earlier refusal is not taken for this one.
            ScriptedMessages boxes;
            boxes.answerAll(1);
            press(key);
            const bool refused = boxes.texts().contains(kNonAbilitata);
            // "fine" opens no area, so it is judged by the closing counter and left out of the
            // checks on the open window.
            if (key == u"fine") {
                got += closings == 1 && !refused ? u'1' : u'0';
                continue;
            }
            const DescrizioneArea* area = descrizioneArea(key);
            const bool opened = open() == area->finestra;
            // Exactly one of the two must happen. An area that opens with a refusal box, or a key
            // that does neither, fails here before the letters are compared.
            EXPECT_NE(opened, refused) << c.who << " " << key;
            // The current area and the pressed key follow the press also when the area was
            // refused.
            EXPECT_EQ(window->AreaCorrente, frmMain::indiceTasto(key)) << c.who << " " << key;
            EXPECT_EQ(window->tastoPremuto(), key) << c.who << " " << key;
            EXPECT_FALSE(OccupatoVisibile());
            got += opened ? u'1' : u'0';
        }
        // As std::string the two rows of letters are compared by content and printed readably. For
        // the supervisor the only 0 is the tenth letter, the key "config", which
        // AreasCheckTheRightsWhereTheyOpen also finds refused.
        EXPECT_EQ(got.toStdString(), c.opens) << c.who;
    }
}

// The guard of unsaved work. Each row: the area open, its work-in-progress
// text, the key pressed, the answer to the question (0: none expected), and
// what follows.
TEST_F(MainWindowTest, TheGuardOfUnsavedWork) {
    // The two texts take different paths. The sale's text is shown as it stands with a single
    // answer (1) and blocks the switch; the article's text gets a question appended, where 6 goes
    // on and drops the work and 7 stays.
    const QString vendita = QStringLiteral("Vendita in corso. Terminare o annullare la vendita");
    const QString articolo = QStringLiteral("Inserimento/modifica articolo in corso");
    struct Case {
        const char* what;
        const char* from;
        QString message;
        const char* pressed;
        QString expectedBox; // the box shown (empty: none)
        int answer;
        const char* openAfter; // the area open afterwards ("" none; "fine": closed)
        bool messageKept;
    };
    const Case cases[] = {
        {"the open area's key", "articoli", articolo, "articoli", QString(), 0, "frmArticoli", true},
        {"a sale in progress", "vendite", vendita, "clienti", vendita, 1, "frmVendita", true},
        {"a sale in progress, exit", "vendite", vendita, "fine", vendita, 1, "frmVendita", true},
        {"unsaved article, No", "articoli", articolo, "clienti", articolo + ". Confermi perdita dati?", 7,
         "frmArticoli", true},
        {"unsaved article, Yes", "articoli", articolo, "clienti", articolo + ". Confermi perdita dati?", 6,
         "frmClienti", false},
        {"unsaved article, exit, Yes", "articoli", articolo, "fine", articolo + ". Confermi perdita dati?", 6,
         "fine", false},
        {"nothing pending", "articoli", QString(), "clienti", QString(), 0, "frmClienti", true},
    };
    for (const Case& c : cases) {
        load();
        closings = 0;
        // Opened while the work-in-progress text is still empty, so the guard cannot step in yet.
        // The text is set afterwards, as if the work had begun inside the area.
        press(c.from);
        // Kept to tell the same window from a new one of the same name, which open() alone could
        // not show.
        QWidget* before = window->areaAperta();
        ASSERT_NE(before, nullptr) << c.what;
        gMessaggioInCorso = c.message;
        {
            ScriptedMessages boxes;
            // The box is scripted before the press, because the question is answered while the
            // press is still running.
            if (!c.expectedBox.isEmpty()) boxes.expect(c.expectedBox, c.answer);
            press(c.pressed);
            if (!c.expectedBox.isEmpty()) {
                ASSERT_EQ(boxes.shown().size(), 1) << c.what;
                EXPECT_EQ(boxes.shown()[0].text, c.expectedBox) << c.what;
            } else {
                EXPECT_TRUE(boxes.shown().isEmpty()) << c.what;
            }
        }
        // "fine" in this column is a mark for a closed program, not a window name, so the counter
        // is checked instead of the open area.
        if (QString::fromLatin1(c.openAfter) == u"fine") {
            EXPECT_EQ(closings, 1) << c.what;
        } else {
            // Also covers the exit during a sale: the key was "fine", yet nothing may have been
            // closed.
            EXPECT_EQ(closings, 0) << c.what;
            EXPECT_EQ(open(), QString::fromLatin1(c.openAfter)) << c.what;
            if (QString::fromLatin1(c.openAfter) == descrizioneArea(c.from)->finestra) {
                // Kept: the same window, its key pressed again.
                EXPECT_EQ(window->areaAperta(), before) << c.what;
                EXPECT_EQ(window->tastoPremuto(), QString::fromLatin1(c.from)) << c.what;
            }
        }
        // The text must be gone if it was given up or was empty from the start. For "nothing
        // pending" messageKept is true but message is empty, so an empty text is still what is
        // expected.
        EXPECT_EQ(gMessaggioInCorso.isEmpty(), !c.messageKept || c.message.isEmpty()) << c.what;
        // Cleared before the next row, whose first press would otherwise run into the guard.
        gMessaggioInCorso.clear();
        window.reset();
    }
}

TEST_F(MainWindowTest, ARefusedKeyLeavesTheFrameEmptyAndAnotherKeyWorks) {
    impostaOperatoreDiProva(Operatore{});
    load();
    // A plain user may open the sales, so there is an open area for the refused key to take away.
    press("vendite");
    {
        ScriptedMessages boxes;
        boxes.expect(kNonAbilitata, 1);
        press("config");
    }
    EXPECT_EQ(window->areaAperta(), nullptr);
    // The refused key stays the pressed one although no area is open, which is why a second press
    // on it brings no new box.
    EXPECT_EQ(window->tastoPremuto(), "config");
    {
        ScriptedMessages none; // pressing it again does nothing
        press("config");
    }
    press("clienti");
    EXPECT_EQ(open(), "frmClienti");
}

// Every area checks the rights where it opens, not only at the toolbar: a
// window is never made for an operator who may not use it.
TEST_F(MainWindowTest, AreasCheckTheRightsWhereTheyOpen) {
    // Counts runs of the factory, which shows whether a window was made even when none is
    // returned.
    int made = 0;
    registraArea("config", [&made] {
        ++made;
        auto w = std::make_unique<QWidget>();
        // A name different from the described one proves that the opened window came from this
        // factory.
        w->setObjectName("frmConfigVero");
        return w;
    });
    impostaOperatoreDiProva(Operatore{false, true}); // a supervisor
    {
        ScriptedMessages boxes;
        boxes.expect(kNonAbilitata, 1);
        // The right is checked before the factory runs: the result is null and made stays 0.
        EXPECT_EQ(creaArea("config"), nullptr);
    }
    EXPECT_EQ(made, 0);
    impostaOperatoreDiProva(Operatore{true});
    load();
    press("config");
    EXPECT_EQ(made, 1);
    EXPECT_EQ(open(), "frmConfigVero");
    // Null also for a key that belongs to no area, so the result alone does not tell a refusal
    // from an unknown key.
    EXPECT_EQ(creaArea("nessuna"), nullptr);
}

// A failing area leaves no busy window behind; the errors of an area that
// lacks a property or method (384, 438) pass silently.
TEST_F(MainWindowTest, AFailedSwitchHidesTheBusyWindow) {
    struct Case {
        int32_t number;
        bool shown;
    };
    for (const Case c : {Case{5, true}, Case{438, false}, Case{384, false}}) {
        // The factory refers to c, which lives for this turn of the loop. The next turn registers
        // a new factory over it, and TearDown drops the last one.
        registraArea("articoli", [&c]() -> std::unique_ptr<QWidget> {
            // Proves that the busy window was up when the error was thrown. Without this the
            // checks after the press would also pass if it had never been shown.
            EXPECT_TRUE(OccupatoVisibile());
            throw RuntimeError(c.number, QStringLiteral("Errore di prova"));
        });
        load();
        {
            ScriptedMessages boxes;
            // For 438 and 384 nothing is scripted, as no box is expected to appear.
            if (c.shown) boxes.expect("Procedura TB_ButtonClick di Form frmMain", 1);
            press("articoli");
        }
        EXPECT_FALSE(OccupatoVisibile()) << c.number;
        // The busy window is gone, not merely hidden.
        EXPECT_EQ(finestraOccupato(), nullptr) << c.number;
        window.reset();
    }
}

// An area laid out for a screen wider than the till's scrolls inside the
// frame instead of losing its right-hand side; an area that places its
// controls itself fills the frame as it is.
TEST_F(MainWindowTest, AnAreaWiderThanTheFrameScrolls) {
    registraArea("articoli", [] {
        auto w = std::make_unique<QWidget>();
        w->setObjectName("largo");
        auto* l = new QHBoxLayout(w.get());
        auto* tasto = new QPushButton("salva", w.get());
        // Far wider than the 800 pixel window, so the layout's minimum width forces scrolling.
        tasto->setMinimumWidth(1500);
        l->addWidget(tasto);
        return w;
    });
    // This widget has no layout, which marks it as one that places its controls itself.
    registraArea("incassi", [] {
        auto w = std::make_unique<QWidget>();
        w->setObjectName("libero");
        return w;
    });
    load();
    window->show();
    press("articoli");
    // Sizes and scroll bar ranges are settled by posted events, so they are handled before
    // anything is measured.
    QApplication::processEvents();
    QWidget* largo = window->areaAperta();
    ASSERT_NE(largo, nullptr);
    EXPECT_EQ(largo->objectName(), "largo");
    // A QScrollArea holds its widget inside a viewport, so the scroll area is the parent's parent.
    // The condition covers a widget that has no parent.
    auto* scorre = qobject_cast<QScrollArea*>(largo->parentWidget() ? largo->parentWidget()->parentWidget() : nullptr);
    ASSERT_NE(scorre, nullptr);
    EXPECT_GT(scorre->horizontalScrollBar()->maximum(), 0) << "the right-hand side is reached by scrolling";

    press("incassi");
    QApplication::processEvents();
    QWidget* libero = window->areaAperta();
    ASSERT_NE(libero, nullptr);
    EXPECT_EQ(libero->objectName(), "libero");
    // The direct parent is the MDI subwindow, so no scroll area stands between.
    EXPECT_EQ(qobject_cast<QMdiSubWindow*>(libero->parentWidget()) != nullptr, true);
}

TEST_F(MainWindowTest, TheSizeRule) {
    // With the first argument false the size is 800 x 600 whatever the screen. With both true it
    // keeps 4:3 at the screen's height, 1080 * 4 / 3 = 1440. With the second false the whole
    // screen is taken. The position halves the room left: (1024 - 800) / 2 = 112 and (768 - 600) /
    // 2 = 84.
    EXPECT_EQ(dimensioniFinestraPrincipale(false, true, QSize(1920, 1080)), QSize(800, 600));
    EXPECT_EQ(dimensioniFinestraPrincipale(true, true, QSize(1920, 1080)), QSize(1440, 1080));
    EXPECT_EQ(dimensioniFinestraPrincipale(true, false, QSize(1366, 768)), QSize(1366, 768));
    EXPECT_EQ(posizioneFinestraPrincipale(QSize(800, 600), QSize(1024, 768)), QPoint(112, 84));
    // A screen exactly 800 pixels wide is not centred.
    EXPECT_EQ(posizioneFinestraPrincipale(QSize(800, 600), QSize(800, 600)), QPoint(0, 0));
    load();
    // SetUp leaves gAutoResize false, so the window takes the fixed size.
    EXPECT_EQ(window->size(), QSize(800, 600));
}

// The register check of loading (register mode 1). Each row: model, port,
// address, whether the port control opens, the notices in order, whether
// the check failed, and the model the front was set to (-1: not set up).
TEST_F(MainWindowTest, TheRegisterCheckAtLoading) {
    const QString configurare = QStringLiteral("Attenzione! Configurare il registratore di cassa");
    const QString porta =
        QStringLiteral("Attenzione! Non rilevata la porta seriale impostata per il registratore di cassa");
    const QString nonSupportato = QStringLiteral("Registratore non supportato");
    struct Case {
        const char* what;
        int16_t model;
        int16_t port;
        const char* ip;
        bool portExists;
        QStringList notices;
        bool failed;
        bool portOpened;
        // An empty text means the setting was not written after the row cleared it. In the table
        // that goes with a failed check, while the rows that pass end with "0".
        QString ecrModel; // ECR/MODEL afterwards
    };
    const Case cases[] = {
        {"serial model, port 0", 1, 0, "", true, {configurare, porta}, true, false, ""},
        {"serial model, port missing", 1, 3, "", false, {porta}, true, false, ""},
        {"network model without address", 27, 0, "", true, {configurare}, true, false, ""},
        {"model 30: no port, no address needed", 30, 0, "", true, {nonSupportato}, false, false, "0"},
        {"serial model without driver", 1, 3, "", true, {nonSupportato}, false, true, "0"},
    };
    // Written before the loop because the mode is read while the window loads.
    SaveSetting(QStringLiteral("Banconova"), "RDC", "Stato", "1");
    for (const Case& c : cases) {
        // Cleared for each row, so a value left by the row before is not taken for one written
        // now.
        SaveSetting(QStringLiteral("BANCONOVA"), "ECR", "MODEL", "");
        gModelloRDC = c.model;
        gPortaRDC = c.port;
        gIPRDC = QString::fromLatin1(c.ip);
        auto port = std::make_unique<test::FakeSerialControl>();
        // Has to be set before load(), as the check tries the port during loading.
        port->portaEsiste = c.portExists;
        {
            ScriptedMessages boxes;
            for (const QString& n : c.notices)
                boxes.expect(n, 1);
            load(std::move(port));
            // Compares the whole list, so a notice that is missing, added or out of order fails
            // the row.
            EXPECT_EQ(boxes.texts(), c.notices) << c.what;
        }
        EXPECT_EQ(window->ErroreRegistratore, c.failed) << c.what;
        // Row 2 names port 3, but the port does not exist and no opening is recorded. The last row
        // has the same settings with an existing port, and there it is.
        EXPECT_EQ(fakePort->passi.contains("open"), c.portOpened) << c.what;
        EXPECT_EQ(GetSetting("BANCONOVA", "ECR", "MODEL"), c.ecrModel) << c.what;
        window.reset();
    }
    // Another register mode: no check, no port touched.
    SaveSetting(QStringLiteral("Banconova"), "RDC", "Stato", "2");
    gModelloRDC = 1;
    gPortaRDC = 0;
    // An empty script: the settings are those of the first row, which gave two notices in mode 1,
    // and in mode 2 none may appear.
    ScriptedMessages none;
    load();
    EXPECT_FALSE(window->ErroreRegistratore);
    EXPECT_TRUE(fakePort->passi.isEmpty());
}

TEST_F(MainWindowTest, ShowMeOpensTheConfigurationOrTheSales) {
    struct Case {
        const char* what;
        // The case of two blanks shows that a code made of spaces counts as no store code.
        QString codPV;
        bool registerFailed;
        const char* area;
    };
    const Case cases[] = {
        {"store and register set", "01", false, "frmVendita"},
        {"no store code", "  ", false, "frmConfig"},
        {"register check failed", "01", true, "frmConfig"},
    };
    for (const Case& c : cases) {
        gCodPV = c.codPV;
        load();
        // Set by hand between loading and ShowMe, in place of a failed check, since these loads
        // run in mode 0.
        window->ErroreRegistratore = c.registerFailed;
        window->ShowMe();
        EXPECT_TRUE(window->isVisible()) << c.what;
        EXPECT_EQ(open(), c.area) << c.what;
        EXPECT_TRUE(window->windowFlags() & Qt::FramelessWindowHint) << c.what;
        window.reset();
    }
}

// The window is the register layer's host: the front it replaces keeps
// reporting its errors to the window.
TEST_F(MainWindowTest, ANewRegisterFrontReportsToTheWindow) {
    load();
    EXPECT_EQ(registerHost(), window.get());
    RegCassa& fresh = window->nuovoReg();
    EXPECT_EQ(window->reg(), &fresh);
    ScriptedMessages boxes;
    // One box is scripted for two errors: 1234 shows it, and the second call, with 60, must add
    // none.
    boxes.expect("Errore 1234 - guasto", 1);
    int32_t n = 1234;
    QString d = QStringLiteral("guasto");
    fresh.GeneraErrore(n, d);
    int32_t timeout = 60;
    fresh.GeneraErrore(timeout, d); // a time-out says nothing
    window.reset();
    // The window withdraws as host when destroyed, so the register layer keeps no pointer to a
    // dead window.
    EXPECT_EQ(registerHost(), nullptr);
}

} // namespace
} // namespace bn
