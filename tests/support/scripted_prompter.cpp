/*
 * Keeps the script in two independent queues, one for message boxes and one for text prompts, so
 * the order between the two kinds is not checked. Steps must be queued before the tested code
 * asks, since a request takes the front entry at once. A mismatch is reported through qFail, which
 * does not stop the tested code, so the request is still answered and recorded.
 */
#include "tests/support/scripted_prompter.h"

#include <QTest>

namespace kw::test {

ScriptedPrompter::~ScriptedPrompter() {
    // Leftovers count here only if verifyDone never ran, so that they are not reported twice.
    if (!verified_ && (!script_.empty() || !inputScript_.empty()))
        QTest::qFail("expected message boxes were never shown", __FILE__, __LINE__);
}

void ScriptedPrompter::expect(Answer answer) {
    script_.push_back({false, {}, answer});
}

void ScriptedPrompter::expect(const std::string& text, Answer answer) {
    script_.push_back({true, text, answer});
}

void ScriptedPrompter::expectInput(const std::string& answer) {
    inputScript_.push_back(answer);
}

void ScriptedPrompter::verifyDone() {
    verified_ = true;
    if (!script_.empty()) {
        std::string msg = "expected message box not shown";
        if (script_.front().checkText)
            msg += ": \"" + script_.front().text + "\"";
        QTest::qFail(msg.c_str(), __FILE__, __LINE__);
    }
    if (!inputScript_.empty())
        QTest::qFail("expected text prompt not shown", __FILE__, __LINE__);
    script_.clear();
    inputScript_.clear();
}

Answer ScriptedPrompter::message(const std::string& text, const std::string& title, Icon icon,
                                 Buttons buttons) {
    if (script_.empty()) {
        std::string msg = "unexpected message box: \"" + text + "\"";
        QTest::qFail(msg.c_str(), __FILE__, __LINE__);
        // The caller still needs a value: Ok for an Ok box, Cancel for the others.
        Answer fallback = buttons == Buttons::Ok ? Answer::Ok : Answer::Cancel;
        boxes.push_back({text, title, icon, buttons, fallback});
        return fallback;
    }
    Step step = script_.front();
    script_.pop_front();
    // A wrong text still uses up the step and gives its answer, so later steps stay in line with
    // later boxes.
    if (step.checkText && step.text != text) {
        std::string msg =
            "message box text: expected \"" + step.text + "\", shown \"" + text + "\"";
        QTest::qFail(msg.c_str(), __FILE__, __LINE__);
    }
    boxes.push_back({text, title, icon, buttons, step.answer});
    return step.answer;
}

std::string ScriptedPrompter::input(const std::string& message, const std::string& caption,
                                    const std::string& defaultText) {
    std::string answer;
    // An unscripted prompt returns the empty string, not defaultText.
    if (inputScript_.empty()) {
        std::string msg = "unexpected text prompt: \"" + message + "\"";
        QTest::qFail(msg.c_str(), __FILE__, __LINE__);
    } else {
        answer = inputScript_.front();
        inputScript_.pop_front();
    }
    inputs.push_back({message, caption, defaultText, answer});
    return answer;
}

} // namespace kw::test
