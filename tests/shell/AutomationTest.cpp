// The automation's steps on the program's windows that are not modal: a key
// pressed by name once it can be pressed, an item of a tree touched by its
// text, a box typed into, a box ticked, a tab clicked.
#include "shell/Automation.h"

#include "widgets/stMultiButton.h"

#include <QCheckBox>
#include <QLineEdit>
#include <QTabBar>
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
    auto* spunta = new QCheckBox(&finestra);
    spunta->setObjectName(QStringLiteral("ckSelArticolo"));
    // A strip that follows the click on a tab, not the change of tab.
    auto* schede = new QTabBar(&finestra);
    schede->setObjectName(QStringLiteral("TabStrip"));
    for (const char* t : {"giacenze", "arrivi", "movimenti"}) schede->addTab(QString::fromLatin1(t));
    for (QWidget* w : std::initializer_list<QWidget*>{schede, albero, box, spunta, tasto}) layout->addWidget(w);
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
    QObject::connect(schede, &QTabBar::tabBarClicked, [&](int i) { fatto << QStringLiteral("scheda %1").arg(i); });
    QObject::connect(altro, &stMultiButton::Click, [&] { fatto << QStringLiteral("tasto nascosto"); });
    finestra.show();

    Automazione a({QStringLiteral("scheda TabStrip 2"), QStringLiteral("spunta ckSelArticolo"),
                   QStringLiteral("scrivi txInput 50"), QStringLiteral("voce Spaghetti alla carbonara"),
                   QStringLiteral("premi cmdConto")});
    EXPECT_TRUE(QTest::qWaitFor([&] { return a.finita() && fatto.size() >= 3; }, 10000))
        << fatto.join(';').toStdString();
    EXPECT_EQ(fatto, (QStringList{QStringLiteral("scheda 2"), QStringLiteral("voce Spaghetti alla carbonara"),
                                  QStringLiteral("conto 50")}));
    EXPECT_EQ(schede->currentIndex(), 2);
    EXPECT_TRUE(spunta->isChecked());
}

} // namespace
} // namespace bn
