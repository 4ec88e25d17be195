#pragma once

#include <QString>

#include <functional>

namespace bn {

// The plain system message box (text, buttons, the program's title), as the
// database layer and the start-up fallbacks use it. Buttons and answers are
// the run-time's numbers:
//   buttons  0 OK, 1 OK/Cancel, 2 Abort/Retry/Ignore, 3 Yes/No/Cancel,
//            4 Yes/No, 5 Retry/Cancel; + 16 critical, 32 question,
//            48 exclamation, 64 information; + 256 second button default.
//   answers  1 OK, 2 Cancel, 3 Abort, 4 Retry, 5 Ignore, 6 Yes, 7 No.
namespace mb {
inline constexpr int OK = 1, Cancel = 2, Abort = 3, Retry = 4, Ignore = 5, Yes = 6, No = 7;
inline constexpr int OKOnly = 0, OKCancel = 1, AbortRetryIgnore = 2, YesNoCancel = 3, YesNo = 4,
                     RetryCancel = 5;
inline constexpr int Critical = 16, Question = 32, Exclamation = 48, Information = 64;
} // namespace mb

// Which box a message was meant for: the plain system box, or a box of the
// message-box library (which tests answer through the same script).
enum class BoxKind { System, Library };

struct SystemMessage {
    QString text;
    int buttons = 0;
    QString title;
    BoxKind kind = BoxKind::System;
};

using SystemMessageHandler = std::function<int(const SystemMessage&)>;

// Shows the box and returns the answer. Without an installed handler (no
// user interface yet) the text goes to the standard error stream and the
// answer is the one that gives up: Cancel, Abort or No where offered, else OK.
int MsgBoxSistema(const QString& prompt, int buttons = 0, const QString& title = QString());

// Installs the handler that shows the boxes (the user interface installs a
// real one at start-up, tests a scripted answerer); returns the previous one.
SystemMessageHandler setSystemMessageHandler(SystemMessageHandler handler);

// Tests answer the modal boxes of the message-box library through this hook:
// while one is installed, the library does all its work but shows nothing
// and returns the hook's answer.
SystemMessageHandler setLibraryBoxTestHook(SystemMessageHandler handler);
const SystemMessageHandler& libraryBoxTestHook();

// The answer given when nobody can be asked.
int giveUpAnswer(int buttons);

// The program's title, shown on every plain box.
QString programTitle();

} // namespace bn
