/*
 * Checks the colours that AvvioFinestra and the lock-clearing window give to windows, buttons,
 * labels, text boxes and date pickers. Expected values are written as integers and pass through
 * vbColor before being compared with a Qt palette, while stMultiButton and gMsg report the
 * integers themselves. One test reads a finished window; the others build small widget trees, run
 * AvvioFinestra over them once, and read the palettes back.
 */
#include "tools/common/ColoriFinestra.h"
#include "tools/lockclear/frmSblocca.h"

#include "base/VbColor.h"
#include "components/avvisora/clsMSGs.h"
#include "core/ProgramState.h"
#include "widgets/stMultiButton.h"

#include <QCalendarWidget>
#include <QDateEdit>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <gtest/gtest.h>

namespace bn {
namespace {

constexpr int32_t kWindow = 12490090, kWhite = 16777215, kButtons = 11437402, kOK = 32768, kCancel = 37008,
                  kNew = 28864, kSearch = 7844671;

// Asks for the role the widget itself paints its background with, which need not be
// QPalette::Window.
QColor background(const QWidget& w) {
    return w.palette().color(w.backgroundRole());
}

TEST(ColoriFinestra, LockclearWindow) {
    lockclear::frmSblocca w;
    EXPECT_EQ(background(w), vbColor(kWindow));
    EXPECT_EQ(w.palette().color(QPalette::WindowText), vbColor(kWhite));
    EXPECT_FALSE(w.Label1->autoFillBackground());
    EXPECT_EQ(w.Label1->palette().color(QPalette::WindowText), vbColor(kWhite));
    struct Caso {
        stMultiButton* button;
        int32_t color;
    };
    // The exit button's name holds no keyword: its caption decides.
    for (const Caso& c : {Caso{w.cmdAzzera, kButtons}, Caso{w.stMultiButton1, kCancel}}) {
        SCOPED_TRACE(c.button->objectName().toStdString());
        EXPECT_EQ(c.button->BackColor(), c.color);
        EXPECT_EQ(c.button->ForeColor(), kWhite);
        EXPECT_EQ(c.button->ColorScheme(), 2);
        EXPECT_EQ(c.button->ButtonType(), 3);
    }
    // The message boxes take the same scheme.
    ASSERT_NE(gMsg, nullptr);
    EXPECT_EQ(gMsg->WindowColor(), kWindow);
    EXPECT_EQ(gMsg->ButtonCancelNoBackColor(), kCancel);
    EXPECT_EQ(gMsg->ButtonAbortBackColor(), 2105504);
    EXPECT_EQ(gMsg->ButtonRetryBackColor(), kOK);
}

TEST(ColoriFinestra, ButtonsByNameAndCaptionFirstRuleWins) {
    struct Caso {
        const char* name;
        const char* caption;
        int32_t drawn; // the system's button control
        int32_t plain; // a standard push button, by its name only
    };
    // The order of the rules shows where a name matches two of them: cmdOkCanc comes out as kOK,
    // not kCancel, and cmdCercaFine as kCancel, not kSearch. The caption can decide for a drawn
    // button, as ESCI on cmdX does, but the plain button beside it stays kButtons. A keyword may
    // also count in the name alone: cmdSave gives kOK, while the caption save on cmdX leaves
    // kButtons.
    const Caso casi[] = {
        {"cmdOkCanc", "", kOK, kOK},
        {"cmdX", "ESCI", kCancel, kButtons},
        {"cmdSave", "", kOK, kButtons},
        {"cmdX", "save", kButtons, kButtons},
        {"cmdSelezione", "", kOK, kButtons},
        {"cmdNuovo", "", kNew, kNew},
        {"cmdX", "Cerca", kSearch, kButtons},
        {"cmdCercaFine", "", kCancel, kCancel},
        {"cmdStoricizza", "avvia storicizzazione", kButtons, kButtons},
    };
    QWidget w;
    w.setObjectName("frmProva");
    std::vector<std::pair<stMultiButton*, QPushButton*>> made;
    for (const Caso& c : casi) {
        auto* drawn = new stMultiButton(&w);
        drawn->setObjectName(c.name);
        drawn->setCaption(c.caption);
        auto* plain = new QPushButton(c.caption, &w);
        plain->setObjectName(c.name);
        made.emplace_back(drawn, plain);
    }
    // The children have to exist with name and caption set before this call, since both are what
    // the colours are chosen from.
    manutenzione::AvvioFinestra(w);
    for (size_t i = 0; i < std::size(casi); ++i) {
        // Name and caption together, because cmdX appears three times.
        SCOPED_TRACE(std::string(casi[i].name) + " / " + casi[i].caption);
        EXPECT_EQ(made[i].first->BackColor(), casi[i].drawn);
        EXPECT_EQ(made[i].second->palette().color(QPalette::Button), vbColor(casi[i].plain));
    }
}

TEST(ColoriFinestra, LabelsTextBoxesDatePickersAndTheMainWindow) {
    QWidget w;
    w.setObjectName("frmMain");
    QPalette own = w.palette();
    // An unlikely colour, so that a repaint of the window would show in the comparison below.
    own.setColor(QPalette::Window, QColor(1, 2, 3));
    w.setPalette(own);
    auto* plain = new QLabel("testo", &w);
    auto* boxed = new QLabel("riquadro", &w);
    boxed->setFrameShape(QFrame::Box);
    boxed->setAutoFillBackground(true);
    QPalette boxedOwn = boxed->palette();
    boxedOwn.setColor(QPalette::Window, QColor(10, 20, 30));
    boxed->setPalette(boxedOwn);
    auto* text = new QLineEdit(&w);
    auto* date = new QDateEdit(&w);
    // Without the popup calendarWidget() returns null, and the palette read below would crash.
    date->setCalendarPopup(true);
    const QPalette dateOwn = date->calendarWidget()->palette();

    manutenzione::AvvioFinestra(w);

    EXPECT_EQ(w.palette().color(QPalette::Window), QColor(1, 2, 3)); // frmMain keeps its own
    EXPECT_FALSE(plain->autoFillBackground());
    EXPECT_EQ(plain->palette().color(QPalette::WindowText), vbColor(kWhite));
    EXPECT_EQ(boxed->palette().color(QPalette::Window), QColor(10, 20, 30));
    EXPECT_EQ(text->palette().color(QPalette::Base), vbColor(kWhite));
    EXPECT_EQ(text->palette().color(QPalette::Text), vbColor(0));
    EXPECT_EQ(date->calendarWidget()->palette().color(QPalette::Base), dateOwn.color(QPalette::Base));
    EXPECT_EQ(date->calendarWidget()->palette().color(QPalette::Highlight), dateOwn.color(QPalette::Highlight));
}

} // namespace
} // namespace bn
