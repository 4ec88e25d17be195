#pragma once

#include "base/SystemMessageBox.h"

#include <QList>
#include <QString>

#include <deque>
#include <functional>

namespace bn::test {

// Answers the message boxes of one test from a script: the plain system
// boxes and the modal boxes of the message-box library alike (the kind of
// each shown box is recorded). Each
// expected box names a piece of its text and the answer to give; an optional
// action runs just before the answer (another workstation releasing a lock,
// say). A box nobody expected fails the test and is answered with the answer
// that gives up. Unused expectations fail the test when the script ends.
class ScriptedMessages {
public:
    ScriptedMessages();
    ~ScriptedMessages();
    ScriptedMessages(const ScriptedMessages&) = delete;
    ScriptedMessages& operator=(const ScriptedMessages&) = delete;

    ScriptedMessages& expect(const QString& textPart, int answer, std::function<void()> before = {});
    // Every box from now on gets this answer, without failing the test.
    ScriptedMessages& answerAll(int answer);

    const QList<SystemMessage>& shown() const { return m_shown; }
    QStringList texts() const;

private:
    struct Expected {
        QString textPart;
        int answer;
        std::function<void()> before;
    };
    int answer(const SystemMessage& msg);

    std::deque<Expected> m_expected;
    QList<SystemMessage> m_shown;
    int m_answerAll = 0;
    SystemMessageHandler m_previous;
    SystemMessageHandler m_previousLibrary;
};

} // namespace bn::test
