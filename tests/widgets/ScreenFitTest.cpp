// The screen check on small windows built for each fault it must find, and
// on the same windows laid out so that everything fits.
#include "widgets/ScreenFit.h"

#include "widgets/stMultiButton.h"

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QDateEdit>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QScreen>
#include <QScrollArea>
#include <QTabBar>
#include <QTabWidget>
#include <QTest>
#include <QVBoxLayout>
#include <functional>
#include <gtest/gtest.h>
#include <memory>

namespace bn {
namespace {

// Handed to the check in place of the real screen, so the expected faults don't depend on the
// machine the tests run on.
const QRect kSchermo(0, 0, 800, 600);

// One window and the fault expected in it. The fault is matched as a substring of the first
// reported line, so a builder should cause its own fault and no earlier one.
struct Caso {
    const char* what;
    // Builds the window's contents; the window is 400x300 at 10,10 unless
    // the builder moves it.
    std::function<void(QWidget&)> build;
    // A piece of the fault's line ("" when the window fits).
    const char* fault;
};

TEST(ScreenFitTest, FindsWhatDoesNotFit) {
    const QString lungo = QStringLiteral("descrizione sintetica per stampa scontrino");
    const Caso casi[] = {
        {"a label with room", [](QWidget& w) { new QLabel(QStringLiteral("vendite"), &w); }, ""},
        {"a label cut at the right",
         [&](QWidget& w) {
             auto* l = new QLabel(lungo, &w);
             l->setObjectName("lbCorto");
             // 60 pixels hold only the first few letters of the 42-character text.
             l->setGeometry(5, 5, 60, 20);
         },
         "lbCorto \"descrizione sintetica per stampa scontrino\" cuts its text"},
        {"a label too low for its font",
         [](QWidget& w) {
             auto* l = new QLabel(QStringLiteral("vend"), &w);
             l->setObjectName("lbBasso");
             l->setFont(QFont(QStringLiteral("DejaVu Sans"), 16));
             // Wide enough for four letters, but 8 pixels high for a 16 point font: here the
             // height alone is at fault.
             l->setGeometry(5, 5, 200, 8);
         },
         "lbBasso \"vend\" cuts its text"},
        {"a wrapped label with lines enough",
         [&](QWidget& w) {
             auto* l = new QLabel(lungo, &w);
             l->setWordWrap(true);
             // Same text and width as the next case; 120 pixels of height leave room for the
             // wrapped lines.
             l->setGeometry(5, 5, 120, 120);
         },
         ""},
        {"a wrapped label with too few lines",
         [&](QWidget& w) {
             auto* l = new QLabel(lungo, &w);
             l->setObjectName("lbDueRighe");
             l->setWordWrap(true);
             // The height holds about one line, while the text needs several at a width of 120.
             l->setGeometry(5, 5, 120, 20);
         },
         "lbDueRighe \"descrizione sintetica per stampa scontrino\" cuts its wrapped text"},
        {"a wrapped folder that may break after its slashes",
         [](QWidget& w) {
             auto* l = new QLabel(QStringLiteral("/home/negozio/\u200bBanconova/\u200bdati/"), &w);
             l->setWordWrap(true);
             l->setGeometry(5, 5, 110, 120);
         },
         ""},
        {"a wrapped folder with nowhere to break",
         [](QWidget& w) {
             auto* l = new QLabel(QStringLiteral("/home/negozio/Banconova/dati/"), &w);
             l->setObjectName("lbCartella");
             l->setWordWrap(true);
             // Same box as the case before, but without break points the path is one long word.
             // Height can't help, so the report speaks of the word and not of the lines.
             l->setGeometry(5, 5, 110, 120);
         },
         "lbCartella \"/home/negozio/Banconova/dati/\" cuts the word"},
        {"a push button narrower than its caption",
         [](QWidget& w) {
             // The ampersand marks the access key and isn't drawn; the report must quote the
             // caption as it is seen, "salva dati".
             auto* b = new QPushButton(QStringLiteral("&salva dati"), &w);
             b->setObjectName("cmdSalva");
             b->setGeometry(5, 5, 30, 30);
         },
         "cmdSalva \"salva dati\" cuts its text"},
        {"a check box cut",
         [](QWidget& w) {
             // No object name is set on purpose: the report then falls back to the class name,
             // QCheckBox.
             auto* c = new QCheckBox(QStringLiteral("solo pagati"), &w);
             c->setGeometry(5, 5, 40, 20);
         },
         "QCheckBox \"solo pagati\" cuts its text"},
        {"an owner-drawn button whose caption wraps past its bottom",
         [](QWidget& w) {
             auto* b = new stMultiButton(&w);
             b->setObjectName("cmdNuovo");
             b->setCaption(QStringLiteral("nuovo articolo da inserire"));
             // This button wraps its caption by itself, so at 60 by 20 the text runs out at the
             // bottom. The expected piece stops at "cuts", which leaves the rest of the wording
             // open.
             b->setGeometry(5, 5, 60, 20);
         },
         "cmdNuovo \"nuovo articolo da inserire\" cuts"},
        {"a group box title longer than the box",
         [](QWidget& w) {
             auto* g = new QGroupBox(QStringLiteral("situazione pagamenti del cliente"), &w);
             g->setObjectName("frPagamenti");
             g->setGeometry(5, 5, 50, 60);
         },
         "frPagamenti \"situazione pagamenti del cliente\" cuts its title"},
        {"a group box title ending in blanks, whole in a box that fits it",
         [](QWidget& w) {
             // The blanks around the title must not make the check report a cut in a box with
             // plenty of room.
             auto* g = new QGroupBox(QStringLiteral(" invia a Palmoscan  "), &w);
             g->setObjectName("Frame1");
             g->setGeometry(5, 5, 300, 60);
         },
         ""},
        {"a placeholder cut at the left",
         [](QWidget& w) {
             auto* e = new QLineEdit(&w);
             e->setObjectName("txCliente");
             // The field has no text, so the placeholder is what it shows and what has to fit in
             // 80 pixels.
             e->setPlaceholderText(QStringLiteral("selezionare cliente o digitare il nome"));
             e->setGeometry(5, 5, 80, 24);
         },
         "txCliente shows \"selezionare cliente o digitare il nome\" cut"},
        {"an editable combo box opening with a hint longer than the box",
         [](QWidget& w) {
             auto* c = new QComboBox(&w);
             c->setObjectName("cbCliente");
             c->setEditable(true);
             c->setEditText(QStringLiteral("Selezionare cliente o digitare parte iniziale"));
             c->setGeometry(5, 5, 150, 24);
         },
         "cbCliente shows \"Selezionare cliente o digitare parte iniziale\" cut"},
        {"a date box too narrow for its date",
         [](QWidget& w) {
             auto* d = new QDateEdit(QDate(2026, 12, 14), &w);
             d->setObjectName("dpDal");
             d->setDisplayFormat(QStringLiteral("dd/MM/yyyy"));
             d->setGeometry(5, 5, 40, 24);
         },
         "dpDal shows \"14/12/2026\" cut"},
        {"a tab whose text is elided",
         [](QWidget& w) {
             auto* t = new QTabWidget(&w);
             t->setObjectName("TabStrip");
             t->tabBar()->setObjectName("barra");
             t->tabBar()->setElideMode(Qt::ElideRight);
             // With eliding on and scroll buttons off, the bar has to squeeze its three tabs into
             // 200 pixels instead of scrolling them. The fault is reported under the name of the
             // tab bar, not of the tab widget, and the first tab's line is the one compared.
             t->tabBar()->setUsesScrollButtons(false);
             for (const char* testo : {"incassi e chiusure", "scadenze dei clienti", "situazione clienti"})
                 t->addTab(new QWidget, QString::fromLatin1(testo));
             t->setGeometry(5, 5, 200, 100);
         },
         "barra tab \"incassi e chiusure\" cuts its text"},
        {"a control past its parent's edge",
         [](QWidget& w) {
             auto* f = new QWidget(&w);
             f->setObjectName("Frame1");
             f->setGeometry(5, 5, 100, 100);
             auto* b = new QPushButton(QStringLiteral("nuovo"), f);
             b->setObjectName("cmdNuovo");
             // Starts at 60 and is 80 wide, so it ends at 140 inside a parent 100 wide.
             b->setGeometry(60, 5, 80, 30);
         },
         "cmdNuovo is cut off by the edge of its container"},
        {"a control to the right of a scroll area's view",
         [](QWidget& w) {
             auto* s = new QScrollArea(&w);
             s->setGeometry(0, 0, 400, 300);
             auto* dentro = new QWidget;
             dentro->resize(600, 200);
             auto* b = new QPushButton(QStringLiteral("salva dati"), dentro);
             b->setObjectName("cmdSalva");
             // The view is 400 wide and the button starts at 450, so nothing of it shows until the
             // area is scrolled. Its container is 600 wide, so it isn't cut off by its parent's
             // edge, which would be another fault.
             b->setGeometry(450, 10, 120, 30);
             s->setWidget(dentro);
         },
         "cmdSalva is out of view: it needs scrolling"},
        {"a window wider than the screen",
         [](QWidget& w) {
             w.setObjectName("frmLargo");
             // 846 pixels against a screen of 800. The expected piece ends after the first digit,
             // so the rest of the number is left open.
             w.resize(846, 300);
         },
         "frmLargo is 8"},
        {"a window past the screen's bottom",
         [](QWidget& w) {
             w.setObjectName("frmBasso");
             // At 400 with a height of 300 the window ends at about 700, past the screen's 600,
             // although its size alone would fit.
             w.move(10, 400);
         },
         "frmBasso is 4"},
    };
    for (const Caso& c : casi) {
        QWidget w;
        // Set before build() runs, so that a builder can still move or resize the window.
        w.setGeometry(10, 10, 400, 300);
        c.build(w);
        w.show();
        // Lets the show and layout events arrive, so that the check measures final geometry and
        // not the sizes from before the window was shown.
        QApplication::processEvents();
        const QStringList got = screenFitProblems(w, kSchermo);
        const QString fault = QString::fromUtf8(c.fault);
        if (fault.isEmpty()) {
            EXPECT_TRUE(got.isEmpty()) << c.what << ": " << got.join(" | ").toStdString();
            continue;
        }
        // Only the first line is compared, so a fault may bring further lines with it.
        EXPECT_TRUE(!got.isEmpty() && got.first().contains(fault))
            << c.what << ": " << got.join(" | ").toStdString();
    }
}

TEST(ScreenFitTest, ScalesADesignSizeDownToTheScreen) {
    // The smaller of the two ratios applies to both sides and fractions are dropped. 800/846 turns
    // 400 into 378.2, so 378; 500/534 turns 784 into 734.1, so 734. For 1200x1100 the height
    // decides: 560/1100 turns 1200 into 610.9, which gives 610 and not 611.
    struct {
        QSize design, available, expected;
    } casi[] = {
        {{600, 400}, {800, 560}, {600, 400}},   // fits as designed
        {{846, 400}, {800, 560}, {800, 378}},   // too wide: both sides shrink alike
        {{784, 534}, {800, 500}, {734, 500}},   // too tall
        {{1200, 1100}, {800, 560}, {610, 560}}, // both
    };
    for (const auto& c : casi)
        EXPECT_EQ(fitDesignSize(c.design, c.available), c.expected)
            << c.design.width() << "x" << c.design.height();
}

TEST(ScreenFitTest, CentresAWindowOverItsOwnerAndKeepsItOnTheScreen) {
    QWidget owner;
    owner.setGeometry(100, 100, 400, 300);
    owner.show();
    QWidget w(nullptr, Qt::Dialog);
    w.resize(200, 100);
    centreOverOwner(w, &owner);
    // Two pixels of slack, since halving odd sizes can shift either centre by one.
    EXPECT_LE((w.frameGeometry().center() - owner.frameGeometry().center()).manhattanLength(), 2);
    // Centred here, the window would reach about 900, 650. On an 800x600 screen that is outside,
    // so it has to be pushed back in.
    owner.move(600, 450);
    centreOverOwner(w, &owner);
    const QRect screen = QGuiApplication::primaryScreen()->availableGeometry();
    EXPECT_TRUE(screen.contains(QRect(w.pos(), w.frameGeometry().size())));
}

} // namespace
} // namespace bn

namespace bn {
namespace {

// A text box longer than its text room shows the start of what the program
// put there, and of what the user typed once they leave it; while the user
// types, the cursor stays at the end.
TEST(ScreenFitTest, TextBoxesShowTheStartOfTheirText) {
    // Works on the whole application and not on one window, so the test turns it off again at its
    // end for the tests that follow.
    setScreenFitForAllWindows(true);
    QWidget finestra;
    auto* l = new QVBoxLayout(&finestra);
    auto* cliente = new QLineEdit;
    auto* altro = new QLineEdit;
    cliente->setFixedWidth(60);
    l->addWidget(cliente);
    l->addWidget(altro);
    finestra.show();
    finestra.activateWindow();
    QApplication::processEvents();
    const QString nome = QStringLiteral("Trattoria Da Gino S.r.l.");
    // The focus sits in the other box, so the text below arrives in a box the user isn't typing
    // in.
    altro->setFocus(Qt::TabFocusReason);
    QApplication::processEvents();

    cliente->setText(nome);
    // QLineEdit leaves the cursor at the end after setText(), and a box 60 pixels wide would then
    // show the end of the name. Position 0 brings its start into view.
    EXPECT_EQ(cliente->cursorPosition(), 0);

    cliente->setFocus(Qt::MouseFocusReason);
    QApplication::processEvents();
    cliente->clear();
    cliente->insert(nome); // typed
    // While the box has the focus the cursor must stay behind the typed text, or the next letter
    // would land in front of it.
    EXPECT_EQ(cliente->cursorPosition(), nome.size());
    // Leaving the box is what sends the cursor back to the start.
    altro->setFocus(Qt::TabFocusReason);
    QApplication::processEvents();
    EXPECT_EQ(cliente->cursorPosition(), 0);
    setScreenFitForAllWindows(false);
}

// A window not in front yet (another is, or no window manager has put it
// there) gives the focus to a box and selects its text to be typed over:
// what is typed replaces it, and the other boxes show their start. Keys that
// reach a box of it come in their order.
TEST(ScreenFitTest, ATextSelectedToBeTypedOverIsReplacedInAWindowNotInFront) {
    setScreenFitForAllWindows(true);
    QWidget davanti;
    QWidget dietro;
    auto* l = new QVBoxLayout(&dietro);
    auto* utente = new QLineEdit(QStringLiteral("mario"));
    auto* cliente = new QLineEdit;
    cliente->setFixedWidth(60);
    l->addWidget(utente);
    l->addWidget(cliente);
    dietro.show();
    davanti.show();
    davanti.activateWindow();
    QApplication::processEvents();
    if (dietro.isActiveWindow()) GTEST_SKIP() << "the platform keeps both windows active";

    // In a window that isn't active, Qt only notes which widget is to get the focus once the
    // window is activated. A check for the focus alone would therefore take this box for one
    // nobody types in.
    utente->setFocus();
    utente->selectAll();
    // insert() replaces the selection. Had the cursor been moved to the start after selectAll(),
    // the selection would be gone and "mario" would still be there beside "luigi".
    utente->insert(QStringLiteral("luigi"));
    EXPECT_EQ(utente->text(), QStringLiteral("luigi"));
    cliente->setText(QStringLiteral("Trattoria Da Gino S.r.l."));
    EXPECT_EQ(cliente->cursorPosition(), 0);
    cliente->clear();
    // Sent one letter at a time: if the cursor went back to the start after each, "acqua" would
    // come out as "auqca".
    QTest::keyClicks(cliente, QStringLiteral("acqua"));
    EXPECT_EQ(cliente->text(), QStringLiteral("acqua"));
    setScreenFitForAllWindows(false);
}

} // namespace
} // namespace bn
