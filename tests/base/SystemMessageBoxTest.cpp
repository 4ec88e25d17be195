/*
 * Checks which button a message box answers with when no handler can show it, and that a scripted
 * handler receives the program's title.
 */
#include "base/SystemMessageBox.h"

#include "tests/support/ScriptedMessages.h"

#include <gtest/gtest.h>

namespace bn {
namespace {

TEST(SystemMessageBox, WithoutAUserInterfaceTheAnswerGivesUp) {
    const std::pair<int, int> cases[] = {
        {mb::OKOnly, mb::OK},          {mb::OKCancel, mb::Cancel},  {mb::AbortRetryIgnore, mb::Abort},
        {mb::YesNoCancel, mb::Cancel}, {mb::YesNo | 32, mb::No},    {mb::RetryCancel | 32, mb::Cancel},
        {48, mb::OK},
    };
    // An empty handler leaves nobody to press a button. EXPECT_EQ goes on after a mismatch, so the
    // previous handler is still put back.
    const SystemMessageHandler previous = setSystemMessageHandler({});
    for (const auto& [buttons, answer] : cases)
        EXPECT_EQ(MsgBoxSistema("prova", buttons), answer) << buttons;
    setSystemMessageHandler(previous);
}

TEST(SystemMessageBox, CarriesTheProgramsTitle) {
    test::ScriptedMessages boxes;
    boxes.expect("prova", mb::Retry);
    EXPECT_EQ(MsgBoxSistema("prova", mb::RetryCancel), mb::Retry);
    EXPECT_EQ(boxes.shown().first().title, "Banconova");
}

} // namespace
} // namespace bn
