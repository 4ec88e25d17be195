// The automation's steps on the program's windows that are not modal: a key
// pressed by name once it can be pressed, an item of a tree touched by its
// text, a box typed into.
#include "shell/Automation.h"

#include "widgets/stMultiButton.h"

#include <QLineEdit>
#include <QTest>
#include <QTimer>
#include <QTreeWidget>
#include <QVBoxLayout>
#include <gtest/gtest.h>

namespace bn {
namespace {

TEST(AutomationTest, KeysItemsAndBoxesOfTheWindowsOnShow) {
    QWidget finestra;
    auto* layout = new QVBoxLayout(&finestra);
    auto* albero = new QTreeWidget(&finestra);
    auto* categoria = new QTreeWidgetItem(albero, {QStringLiteral("Primi")});
    new QTreeWidgetItem(categoria, {QStringLiteral("Spaghetti alla carbonara")});
    auto* box = new QLineEdit(&finestra);
    box->setObjectName(QStringLiteral("txInput"));
    auto* tasto = new stMultiButton(&finestra);
    tasto->setObjectName(QStringLiteral("cmdConto"));
    tasto->setEnabled(false);
    for (QWidget* w : std::initializer_list<QWidget*>{albero, box, tasto}) layout->addWidget(w);
    // A hidden window's key of the same name is never the one pressed.
    QWidget nascosta;
    auto* altro = new stMultiButton(&nascosta);
    altro->setObjectName(QStringLiteral("cmdConto"));

    QStringList fatto;
    QObject::connect(albero, &QTreeWidget::itemClicked, [&](QTreeWidgetItem* i) {
        fatto << QStringLiteral("voce ") + i->text(0);
        // The bill key becomes usable a moment after the touch, as after a
        // save: the automation waits for it rather than pressing it disabled.
        QTimer::singleShot(50, tasto, [tasto] { tasto->setEnabled(true); });
    });
    QObject::connect(tasto, &stMultiButton::Click, [&] { fatto << QStringLiteral("conto ") + box->text(); });
    QObject::connect(altro, &stMultiButton::Click, [&] { fatto << QStringLiteral("tasto nascosto"); });
    finestra.show();

    Automazione a({QStringLiteral("scrivi txInput 50"), QStringLiteral("voce Spaghetti alla carbonara"),
                   QStringLiteral("premi cmdConto")});
    EXPECT_TRUE(QTest::qWaitFor([&] { return a.finita() && fatto.size() >= 2; }, 10000))
        << fatto.join(';').toStdString();
    EXPECT_EQ(fatto, (QStringList{QStringLiteral("voce Spaghetti alla carbonara"), QStringLiteral("conto 50")}));
}

} // namespace
} // namespace bn
