// The plain system box as a window: buttons and answers by the run-time's
// numbers, the default button, Escape, the title.
#include "shell/MessageBoxHandler.h"

#include "tests/shell/ShellTestSupport.h"

#include <QAbstractButton>
#include <QApplication>
#include <QMessageBox>
#include <QPushButton>
#include <QTimer>
#include <gtest/gtest.h>

namespace bn {
namespace {

// Sorted, so the comparison does not depend on the order in which the box lists its buttons. The
// captions in the table must be written in sorted order too.
QStringList didascalie(const QMessageBox& box) {
    QStringList out;
    for (QAbstractButton* b : box.buttons())
        out << b->text();
    out.sort();
    return out;
}

// Each row: the buttons number, the captions, the answers by caption, and
// the answer of Escape / closing the box.
TEST(MessageBoxHandler, ButtonsAndAnswersOfTheRunTimesNumbers) {
    struct Case {
        int buttons;
        QStringList captions; // sorted
        QMap<QString, int> answers;
        int escape;
    };
    // In the sums the picture's number is added to that of the buttons, and the box must still
    // find the right buttons. Without a Cancel button Escape takes another answer: Abort for the
    // three-way box and No for Yes/No.
    const Case cases[] = {
        {mb::OKOnly, {"OK"}, {{"OK", mb::OK}}, mb::OK},
        {mb::OKCancel, {"Annulla", "OK"}, {{"OK", mb::OK}, {"Annulla", mb::Cancel}}, mb::Cancel},
        {mb::AbortRetryIgnore,
         {"Ignora", "Interrompi", "Riprova"},
         {{"Interrompi", mb::Abort}, {"Riprova", mb::Retry}, {"Ignora", mb::Ignore}},
         mb::Abort},
        {mb::YesNoCancel,
         {"Annulla", "No", "Sì"},
         {{"Sì", mb::Yes}, {"No", mb::No}, {"Annulla", mb::Cancel}},
         mb::Cancel},
        {mb::YesNo + mb::Question, {"No", "Sì"}, {{"Sì", mb::Yes}, {"No", mb::No}}, mb::No},
        {mb::RetryCancel + mb::Critical,
         {"Annulla", "Riprova"},
         {{"Riprova", mb::Retry}, {"Annulla", mb::Cancel}},
         mb::Cancel},
    };
    for (const Case& c : cases) {
        auto box = creaMessageBox({QStringLiteral("Testo"), c.buttons, QString()});
        EXPECT_EQ(didascalie(*box), c.captions) << c.buttons;
        for (QAbstractButton* b : box->buttons())
            EXPECT_EQ(rispostaMessageBox(*box, b), c.answers.value(b->text()))
                << c.buttons << " " << b->text();
        // A null button stands for a box closed without a press. It must give the same answer as
        // the box's own Escape button, so both ways out agree.
        EXPECT_EQ(rispostaMessageBox(*box, nullptr), c.escape) << c.buttons;
        ASSERT_NE(box->escapeButton(), nullptr) << c.buttons;
        EXPECT_EQ(rispostaMessageBox(*box, box->escapeButton()), c.escape) << c.buttons;
    }
}

TEST(MessageBoxHandler, PictureTitleAndDefaultButton) {
    // 256 makes the second button the default and 512 the third: "No" of Sì, No, Annulla here, and
    // "Ignora" of Interrompi, Riprova, Ignora below. The empty title falls back to the program's
    // title.
    auto plain =
        creaMessageBox({QStringLiteral("Testo"), mb::YesNoCancel + mb::Exclamation + 256, QString()});
    EXPECT_EQ(plain->windowTitle(), programTitle());
    EXPECT_EQ(plain->icon(), QMessageBox::Warning);
    ASSERT_NE(plain->defaultButton(), nullptr);
    EXPECT_EQ(plain->defaultButton()->text(), "No");
    auto third =
        creaMessageBox({QStringLiteral("Testo"), mb::AbortRetryIgnore + 512, QStringLiteral("Cassa")});
    EXPECT_EQ(third->windowTitle(), "Cassa");
    EXPECT_EQ(third->defaultButton()->text(), "Ignora");
    EXPECT_EQ(third->icon(), QMessageBox::NoIcon);
}

// Installed, MsgBoxSistema shows the window and answers with the button
// pressed; a handler already installed (a test's) is kept.
TEST(MessageBoxHandler, InstalledItAnswersWhatThePersonPressed) {
    // Emptied first, because installing keeps a handler that is already there. The old one is kept
    // to be put back at the end.
    SystemMessageHandler previous = setSystemMessageHandler({});
    InstallaMessageBoxDiSistema();
    // Queued before the call, because MsgBoxSistema does not return until the box is answered. The
    // timer fires in the box's own event loop and finds it as the active modal window.
    QTimer::singleShot(0, [] {
        auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
        ASSERT_NE(box, nullptr);
        EXPECT_EQ(box->text(), "Riprovo?");
        for (QAbstractButton* b : box->buttons())
            if (b->text() == "Riprova") b->click();
    });
    EXPECT_EQ(MsgBoxSistema(QStringLiteral("Riprovo?"), mb::RetryCancel), mb::Retry);

    int asked = 0;
    // The comma expression counts the call and then answers OK. asked == 1 shows that the second
    // installation left this handler in place.
    setSystemMessageHandler([&asked](const SystemMessage&) { return ++asked, mb::OK; });
    InstallaMessageBoxDiSistema();
    EXPECT_EQ(MsgBoxSistema(QStringLiteral("x")), mb::OK);
    EXPECT_EQ(asked, 1);
    // The handler is shared by the whole program, so later tests need the earlier one back.
    setSystemMessageHandler(std::move(previous));
}

} // namespace
} // namespace bn
