#include "widgets/FieldExit.h"

#include <QLineEdit>
#include <QTest>
#include <QVBoxLayout>
#include <QWidget>
#include <gtest/gtest.h>

#include <memory>

namespace bn {
namespace {

// A window of three boxes, the first one watched.
struct Finestra {
    std::unique_ptr<QWidget> w = std::make_unique<QWidget>();
    QLineEdit* campo = new QLineEdit(w.get());
    QLineEdit* altro = new QLineEdit(w.get());
    QLineEdit* terzo = new QLineEdit(w.get());

    Finestra() {
        auto* l = new QVBoxLayout(w.get());
        l->addWidget(campo);
        l->addWidget(altro);
        l->addWidget(terzo);
        w->show();
        w->activateWindow();
        EXPECT_TRUE(QTest::qWaitForWindowActive(w.get()));
        campo->setFocus(Qt::OtherFocusReason);
    }
};

// Moves that leave the field run the handler once; moves that only lend the
// focus to a popup or to another window do not.
TEST(FieldExit, RunsOnlyWhenTheOperatorLeavesTheField) {
    const struct {
        Qt::FocusReason perche;
        int attese;
    } casi[] = {{Qt::TabFocusReason, 1},         {Qt::BacktabFocusReason, 1}, {Qt::MouseFocusReason, 1},
                {Qt::ShortcutFocusReason, 1},    {Qt::OtherFocusReason, 1},   {Qt::PopupFocusReason, 0},
                {Qt::ActiveWindowFocusReason, 0}};
    for (const auto& c : casi) {
        Finestra f;
        int volte = 0;
        onFieldExit(f.campo, [&] { ++volte; });
        ASSERT_TRUE(f.campo->hasFocus());
        QFocusEvent uscita(QEvent::FocusOut, c.perche);
        QCoreApplication::sendEvent(f.campo, &uscita);
        EXPECT_EQ(volte, c.attese) << c.perche;
    }
    Finestra f;
    int volte = 0;
    onFieldExit(f.campo, [&] { ++volte; });
    QTest::keyClick(f.campo, Qt::Key_Tab);
    EXPECT_TRUE(f.altro->hasFocus());
    EXPECT_EQ(volte, 1);
    f.altro->setFocus(Qt::MouseFocusReason); // leaving another box is not leaving this one
    f.terzo->setFocus(Qt::MouseFocusReason);
    EXPECT_EQ(volte, 1);
}

// A check that refuses keeps the operator on the field; the focus moves its
// own work causes do not run it again.
TEST(FieldExit, ARefusedCheckKeepsTheFocusAndDoesNotRunAgainInsideItself) {
    Finestra f;
    int volte = 0;
    bool accetta = false;
    onFieldCheck(f.campo, [&] {
        ++volte;
        f.terzo->setFocus(Qt::OtherFocusReason); // as a message box or a lookup moving the focus would
        f.campo->setFocus(Qt::OtherFocusReason);
        f.altro->setFocus(Qt::OtherFocusReason);
        return accetta;
    });
    f.altro->setFocus(Qt::MouseFocusReason);
    EXPECT_EQ(volte, 1);
    EXPECT_TRUE(f.campo->hasFocus());
    accetta = true;
    f.altro->setFocus(Qt::MouseFocusReason);
    EXPECT_EQ(volte, 2);
    EXPECT_TRUE(f.altro->hasFocus());
}

} // namespace
} // namespace bn
