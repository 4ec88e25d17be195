/*
 * Sends each plain message box to one installed handler or, with none installed, prints the text
 * to standard error and answers with giveUpAnswer. The handler and the library's test hook live in
 * separate function-local statics, built at first use. Both setters swap in the new function and
 * return the old one, so that a caller can put it back afterwards.
 */
#include "base/SystemMessageBox.h"

#include <QCoreApplication>

#include <cstdio>

namespace bn {
namespace {

SystemMessageHandler& handlerSlot() {
    static SystemMessageHandler h;
    return h;
}

SystemMessageHandler& libraryHookSlot() {
    static SystemMessageHandler h;
    return h;
}

} // namespace

SystemMessageHandler setLibraryBoxTestHook(SystemMessageHandler handler) {
    SystemMessageHandler previous = std::move(libraryHookSlot());
    libraryHookSlot() = std::move(handler);
    return previous;
}

const SystemMessageHandler& libraryBoxTestHook() { return libraryHookSlot(); }

QString programTitle() {
    const QString name = QCoreApplication::applicationName();
    return name.isEmpty() ? QStringLiteral("Banconova") : name;
}

int giveUpAnswer(int buttons) {
    // The low three bits hold the button set; the mask drops the icon and default-button bits. 36
    // (Yes/No with the question icon) leaves 4 and answers No.
    switch (buttons & 7) {
    case mb::OKCancel:
    case mb::YesNoCancel:
    case mb::RetryCancel: return mb::Cancel;
    case mb::AbortRetryIgnore: return mb::Abort;
    case mb::YesNo: return mb::No;
    default: return mb::OK;
    }
}

int MsgBoxSistema(const QString& prompt, int buttons, const QString& title) {
    SystemMessage msg{prompt, buttons, title.isEmpty() ? programTitle() : title};
    if (const SystemMessageHandler& h = handlerSlot())
        return h(msg);
    std::fprintf(stderr, "[%s] %s\n", qPrintable(msg.title), qPrintable(msg.text));
    return giveUpAnswer(buttons);
}

SystemMessageHandler setSystemMessageHandler(SystemMessageHandler handler) {
    SystemMessageHandler previous = std::move(handlerSlot());
    handlerSlot() = std::move(handler);
    return previous;
}

} // namespace bn
