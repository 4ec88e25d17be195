/*
 * Styles a window holding many kinds of control with ImpostaStileForm and compares the resulting
 * palettes, button colours and painted pixels with the gCol globals. The fixture calls
 * ImpostaPalette before each test, so the globals are set before any expectation reads them, and
 * puts gFastButtons back afterwards because the tests share it. Two tests grab the window as an
 * image, since a correct palette does not prove what gets painted. The word rules behind the
 * button colours are also tried directly, through coloreBottone and coloreBottoneDisegnato.
 */
#include "core/FormStyle.h"

#include "core/ProgramState.h"
#include "base/VbColor.h"
#include "widgets/stMultiButton.h"
#include "tests/core/helpers/HelpersTestSupport.h"

#include <QCalendarWidget>
#include <QChart>
#include <QChartView>
#include <QCheckBox>
#include <QDateEdit>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPixmap>
#include <QPushButton>
#include <QRadioButton>
#include <QTabWidget>
#include <QWidget>
#include <gtest/gtest.h>

namespace bn::test {
namespace {

// Reads the widget's resolved palette, so a colour inherited from the parent counts as much as one
// set on the widget itself.
QColor colorOf(const QWidget& w, QPalette::ColorRole role) {
    return w.palette().color(role);
}

// A small window with one control of each kind the styling knows.
class StyledWindow : public QWidget {
public:
    // The window is the parent of the controls, directly or through frame, and deletes them with
    // itself; the raw pointers below are for access and own nothing. Nothing is styled here, so a
    // test can still change the window or a global before it calls ImpostaStileForm.
    StyledWindow() {
        setObjectName(QStringLiteral("frmProva"));
        resize(400, 300);
        // Standard buttons get no text, which leaves the object name as the one thing that can
        // decide their colour.
        auto button = [this](const char* name) {
            auto* b = new QPushButton(this);
            b->setObjectName(QString::fromLatin1(name));
            return b;
        };
        okStampa = button("cmdOKStampa");
        cercaCliente = button("cmdCercaCliente");
        stampa = button("cmdStampa");
        book = button("cmdBook");
        esci = button("cmdEsci");
        nuovo = button("cmdNuovoArticolo");
        // Owner-drawn buttons have a name and a caption. The neutral names cmd1 to cmd4 leave the
        // decision to the caption, while "tutti" and the empty caption leave it to the name.
        auto drawn = [this](const char* name, const char* caption) {
            auto* b = new stMultiButton(this);
            b->setObjectName(QString::fromLatin1(name));
            b->setCaption(QString::fromUtf8(caption));
            return b;
        };
        annulla = drawn("cmd1", "&Annulla");
        selezionaTutti = drawn("cmdSelezionaTutti", "tutti");
        salva = drawn("cmd2", "Salva");
        cerca = drawn("cmd3", "Cerca");
        altro = drawn("cmd4", "Stampa");
        save = drawn("cmdSave", "");

        text = new QLineEdit(this);
        plain = new QLabel(QStringLiteral("etichetta"), this);
        // Placed by hand, away from the unplaced controls at the window's origin, and made larger
        // than its text so that a pixel test can sample a corner without letters.
        plain->setGeometry(10, 200, 100, 30);
        // A frame together with an opaque fill exempts a label from restyling. Yellow and red are
        // set beforehand so that an overwritten colour would show.
        boxed = new QLabel(QStringLiteral("riquadro"), this);
        boxed->setFrameShape(QFrame::Box);
        boxed->setAutoFillBackground(true);
        QPalette own = boxed->palette();
        own.setColor(QPalette::Window, Qt::yellow);
        own.setColor(QPalette::WindowText, Qt::red);
        boxed->setPalette(own);
        // Has the frame but no fill, so it must come out like plain: the frame alone does not
        // exempt a label.
        framedOnly = new QLabel(QStringLiteral("bordo"), this);
        framedOnly->setFrameShape(QFrame::Box);
        QPixmap logo(8, 8);
        logo.fill(Qt::red);
        picture = new QLabel(this);
        picture->setPixmap(logo);

        frame = new QGroupBox(QStringLiteral("dati"), this);
        // A child of frame, not of the window, so its expected background is the group box colour;
        // onWindow is the counterpart placed directly on the window.
        inFrame = new QCheckBox(QStringLiteral("attivo"), frame);
        onWindow = new QRadioButton(QStringLiteral("scelta"), this);
        shape = new QFrame(this);
        date = new QDateEdit(this);
        // Without the popup, calendarWidget() returns null and there would be no calendar to
        // style.
        date->setCalendarPopup(true);
        chart = new QChartView(this);
        list = new QListWidget(this);
    }

    QPushButton *okStampa, *cercaCliente, *stampa, *book, *esci, *nuovo;
    stMultiButton *annulla, *selezionaTutti, *salva, *cerca, *altro, *save;
    QLineEdit* text;
    QLabel *plain, *boxed, *framedOnly, *picture;
    QGroupBox* frame;
    QCheckBox* inFrame;
    QRadioButton* onWindow;
    QFrame* shape;
    QDateEdit* date;
    QChartView* chart;
    QListWidget* list;
};

class FormStyleTest : public ::testing::Test {
protected:
    void SetUp() override {
        ImpostaPalette();
        // Saved here and restored in TearDown, which runs even after a fatal assertion, so a test
        // that turns the flag on does not alter the next one.
        previousFast = gFastButtons;
    }
    void TearDown() override { gFastButtons = previousFast; }
    bool previousFast = false;
};

TEST_F(FormStyleTest, ButtonsTakeTheColourOfTheirWords) {
    StyledWindow w;
    ImpostaStileForm(w);
    EXPECT_EQ(colorOf(*w.okStampa, QPalette::Button), vbColor(gColOK));
    EXPECT_EQ(colorOf(*w.cercaCliente, QPalette::Button), vbColor(gColSearch));
    EXPECT_EQ(colorOf(*w.stampa, QPalette::Button), vbColor(gColButtons));
    EXPECT_EQ(colorOf(*w.book, QPalette::Button), vbColor(gColOK)); // "ok" inside a longer word
    EXPECT_EQ(colorOf(*w.esci, QPalette::Button), vbColor(gColCancel));
    EXPECT_EQ(colorOf(*w.nuovo, QPalette::Button), vbColor(gColNew));

    EXPECT_EQ(w.annulla->BackColor(), gColCancel);    // by its caption
    EXPECT_EQ(w.selezionaTutti->BackColor(), gColOK); // "sele" in its name
    EXPECT_EQ(w.salva->BackColor(), gColOK);
    EXPECT_EQ(w.cerca->BackColor(), gColSearch);
    EXPECT_EQ(w.altro->BackColor(), gColButtons);
    EXPECT_EQ(w.save->BackColor(), gColOK); // "save" counts in owner-drawn names only
    // One button from each of three colour groups: text colour, scheme and type do not depend on
    // the group. Type 2 is expected with gFastButtons off; SetUp records the flag but does not
    // clear it.
    for (stMultiButton* b : {w.annulla, w.selezionaTutti, w.altro}) {
        EXPECT_EQ(b->ForeColor(), gColTextOnWindow);
        EXPECT_EQ(b->ColorScheme(), 2);
        EXPECT_EQ(b->ButtonType(), 2); // left as designed without FASTBUTTONS
    }
}

TEST_F(FormStyleTest, WordGroupsInOrder) {
    ImpostaPalette();
    EXPECT_EQ(coloreBottone(QStringLiteral("cmdSave")), gColButtons); // standard buttons: no "save"
    // "sele" is likewise no key word for a standard button, so the name falls to the default
    // colour, while the owner-drawn cmdSelezionaTutti gets gColOK from it.
    EXPECT_EQ(coloreBottone(QStringLiteral("cmdSeleziona")), gColButtons);
    EXPECT_EQ(coloreBottone(QStringLiteral("cmdConfermaCancella")), gColOK); // the first group decides
    EXPECT_EQ(coloreBottone(QStringLiteral("CMDANNULLA")), gColCancel);
    // Words of two groups meet here, and the "new" group is tried before the search group.
    EXPECT_EQ(coloreBottone(QStringLiteral("cmdNewSearch")), gColNew);
    EXPECT_EQ(coloreBottoneDisegnato(QStringLiteral("cmdX"), QStringLiteral("Fine lavoro")), gColCancel);
    // "sele" counts in the name but not in the caption, so this button keeps the default colour.
    EXPECT_EQ(coloreBottoneDisegnato(QStringLiteral("cmdX"), QStringLiteral("Seleziona")), gColButtons);
    // The order of the groups outranks where the word stands: OK in the caption wins over "cerca"
    // in the name.
    EXPECT_EQ(coloreBottoneDisegnato(QStringLiteral("cmdCerca"), QStringLiteral("OK")), gColOK);
}

TEST_F(FormStyleTest, FastButtonsSwitchEveryOwnerDrawnButton) {
    // Must be set before ImpostaStileForm runs, because the styling call is what changes the type
    // from 2 to 4.
    gFastButtons = true;
    StyledWindow w;
    ImpostaStileForm(w);
    for (stMultiButton* b : {w.annulla, w.selezionaTutti, w.salva, w.cerca, w.altro, w.save})
        EXPECT_EQ(b->ButtonType(), 4);
}

TEST_F(FormStyleTest, ControlsByKind) {
    StyledWindow w;
    ImpostaStileForm(w);
    EXPECT_EQ(colorOf(w, QPalette::Window), vbColor(gColWindow));
    EXPECT_EQ(colorOf(w, QPalette::WindowText), vbColor(gColTextOnWindow));
    EXPECT_TRUE(w.autoFillBackground());

    EXPECT_EQ(colorOf(*w.text, QPalette::Base), vbColor(gColTextBack));
    EXPECT_EQ(colorOf(*w.text, QPalette::Text), vbColor(gColTextFore));

    // With no fill of its own the label lets its parent's background through, so its text colour
    // has to suit that background.
    EXPECT_FALSE(w.plain->autoFillBackground());
    EXPECT_EQ(colorOf(*w.plain, QPalette::WindowText), vbColor(gColTextOnWindow));
    EXPECT_FALSE(w.framedOnly->autoFillBackground());
    EXPECT_EQ(colorOf(*w.framedOnly, QPalette::WindowText), vbColor(gColTextOnWindow));
    // A framed, opaque label keeps its own colours.
    EXPECT_TRUE(w.boxed->autoFillBackground());
    EXPECT_EQ(colorOf(*w.boxed, QPalette::WindowText), QColor(Qt::red));
    EXPECT_EQ(colorOf(*w.boxed, QPalette::Window), QColor(Qt::yellow));

    EXPECT_TRUE(w.picture->autoFillBackground());
    EXPECT_EQ(colorOf(*w.picture, QPalette::Window), vbColor(gColWindow));

    EXPECT_EQ(colorOf(*w.frame, QPalette::Window), vbColor(gColWindowEvid));
    EXPECT_EQ(colorOf(*w.frame, QPalette::WindowText), vbColor(gColTextOnWindow));
    // Check and option buttons: white text on their container's background.
    EXPECT_EQ(colorOf(*w.inFrame, QPalette::Window), vbColor(gColWindowEvid));
    EXPECT_EQ(colorOf(*w.inFrame, QPalette::WindowText), vbColor(gColTextOnWindow));
    EXPECT_EQ(colorOf(*w.onWindow, QPalette::Window), vbColor(gColWindow));
    EXPECT_EQ(colorOf(*w.onWindow, QPalette::WindowText), vbColor(gColTextOnWindow));

    // Fill and foreground get the same colour, so a plain line drawn in the foreground colour
    // would not stand out from the fill.
    EXPECT_TRUE(w.shape->autoFillBackground());
    EXPECT_EQ(colorOf(*w.shape, QPalette::Window), vbColor(gColWindowEvid));
    EXPECT_EQ(colorOf(*w.shape, QPalette::WindowText), vbColor(gColWindowEvid));

    const QCalendarWidget* calendar = w.date->calendarWidget();
    ASSERT_NE(calendar, nullptr);
    // Highlight equals Base and HighlightedText equals Text, so these colours do not set a
    // selected day apart from the others. The disabled group has its own grey.
    EXPECT_EQ(calendar->palette().color(QPalette::Base), vbColor(gColWindowEvid));
    EXPECT_EQ(calendar->palette().color(QPalette::Highlight), vbColor(gColWindowEvid));
    EXPECT_EQ(calendar->palette().color(QPalette::Text), vbColor(gColTextOnWindow));
    EXPECT_EQ(calendar->palette().color(QPalette::HighlightedText), vbColor(gColTextOnWindow));
    EXPECT_EQ(calendar->palette().color(QPalette::Disabled, QPalette::Text), QColor(144, 144, 144));

    EXPECT_EQ(w.chart->chart()->backgroundBrush().color(), QColor(Qt::white));
    // Lists and the like keep their own text background.
    EXPECT_EQ(colorOf(*w.list, QPalette::Base), QListWidget().palette().color(QPalette::Base));
}

// What the window shows: the transparent label lets the window colour
// through.
TEST_F(FormStyleTest, ATransparentLabelShowsTheWindowColour) {
    StyledWindow w;
    ImpostaStileForm(w);
    const QImage shot = w.grab().toImage();
    // The label spans x 10 to 109 from y 200, so this samples pixel (107, 202), clear of the
    // left-aligned, vertically centred text. Using widget coordinates on the image assumes a
    // device pixel ratio of 1.
    EXPECT_EQ(shot.pixelColor(w.plain->geometry().right() - 2, w.plain->geometry().top() + 2),
              vbColor(gColWindow));
}

// A label on a tab page: the page shows the window colour, or the label's
// white text would stand on the style's white pane.
TEST_F(FormStyleTest, ALabelOnATabPageShowsTheWindowColour) {
    QWidget w;
    w.resize(300, 200);
    auto* tabs = new QTabWidget(&w);
    tabs->setGeometry(0, 0, 300, 200);
    // Created without a parent because addTab hands the page over to the tab widget, which then
    // belongs to w.
    auto* page = new QWidget;
    tabs->addTab(page, QStringLiteral("punti"));
    tabs->addTab(new QWidget, QStringLiteral("altro"));
    auto* label = new QLabel(QStringLiteral("cliente"), page);
    label->setGeometry(10, 10, 120, 30);
    ImpostaStileForm(w);
    w.show();
    const QImage shot = w.grab().toImage();
    // Point (118, 2) of the label, mapped up through the page and the tab widget, because the tab
    // bar shifts the page away from the window's origin.
    const QPoint corner = label->mapTo(&w, QPoint(label->width() - 2, 2));
    EXPECT_EQ(shot.pixelColor(corner), vbColor(gColWindow));
    EXPECT_EQ(colorOf(*label, QPalette::WindowText), vbColor(gColTextOnWindow));
    EXPECT_EQ(colorOf(*tabs->tabBar(), QPalette::ButtonText), vbColor(gColTextOnWindow));
}

TEST_F(FormStyleTest, TheMainWindowKeepsItsBackground) {
    StyledWindow w;
    // The object name is what marks the main window, so it has to be changed before the styling
    // call.
    w.setObjectName(QStringLiteral("frmMain"));
    const QColor before = colorOf(w, QPalette::Window);
    ImpostaStileForm(w);
    EXPECT_EQ(colorOf(w, QPalette::Window), before);
    EXPECT_FALSE(w.autoFillBackground());
    EXPECT_EQ(colorOf(*w.text, QPalette::Base), vbColor(gColTextBack)); // its controls are styled
    EXPECT_EQ(w.annulla->BackColor(), gColCancel);
}

} // namespace
} // namespace bn::test
