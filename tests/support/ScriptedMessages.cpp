/*
 * Installs one answering function in both message-box hooks for the object's life, so that boxes
 * get their answers from the script in order. The destructor puts the earlier hooks back and
 * reports the expectations left over.
 */
#include "tests/support/ScriptedMessages.h"

#include <gtest/gtest.h>

namespace bn::test {

ScriptedMessages::ScriptedMessages() {
    m_previous = setSystemMessageHandler([this](const SystemMessage& msg) { return answer(msg); });
    m_previousLibrary = setLibraryBoxTestHook([this](const SystemMessage& msg) { return answer(msg); });
}

ScriptedMessages::~ScriptedMessages() {
    setSystemMessageHandler(std::move(m_previous));
    setLibraryBoxTestHook(std::move(m_previousLibrary));
    for (const Expected& e : m_expected)
        ADD_FAILURE() << "expected message box never shown: " << e.textPart.toStdString();
}

ScriptedMessages& ScriptedMessages::expect(const QString& textPart, int answer, std::function<void()> before) {
    m_expected.push_back({textPart, answer, std::move(before)});
    return *this;
}

ScriptedMessages& ScriptedMessages::answerAll(int answer) {
    m_answerAll = answer;
    return *this;
}

QStringList ScriptedMessages::texts() const {
    QStringList out;
    for (const SystemMessage& m : m_shown)
        out << m.text;
    return out;
}

int ScriptedMessages::answer(const SystemMessage& msg) {
    m_shown.append(msg);
    // Only the front expectation is compared, so boxes must come in the order they were scripted.
    if (!m_expected.empty() && msg.text.contains(m_expected.front().textPart)) {
        Expected e = std::move(m_expected.front());
        // Removed before its action runs, so a box raised by that action meets the next
        // expectation.
        m_expected.pop_front();
        if (e.before)
            e.before();
        return e.answer;
    }
    // Zero means no general answer was set, and the box falls through to the failure below.
    if (m_answerAll != 0)
        return m_answerAll;
    ADD_FAILURE() << "unexpected message box: " << msg.text.toStdString()
                  << (m_expected.empty() ? std::string()
                                         : " (expected: " + m_expected.front().textPart.toStdString() + ")");
    return giveUpAnswer(msg.buttons);
}

} // namespace bn::test
