// A Prompter that answers from a script and records every box it was shown.
// A box the script did not expect fails the running test, and so does an
// expected box that never appeared.
#pragma once

#include <deque>
#include <string>
#include <vector>

#include "core/prompter.h"

namespace kw::test {

struct ShownBox {
    std::string text;
    std::string title;
    Icon icon;
    Buttons buttons;
    Answer answer;
};

struct ShownInput {
    std::string message;
    std::string caption;
    std::string defaultText;
    std::string answer;
};

class ScriptedPrompter : public Prompter {
public:
    ~ScriptedPrompter() override;

    // The next box is answered with `answer`.
    void expect(Answer answer);
    // The next box must show exactly `text`, and is answered with `answer`.
    void expect(const std::string& text, Answer answer);
    // The next one-line prompt is answered with `answer`.
    void expectInput(const std::string& answer);
    // Fails the test when expected boxes or prompts are still waiting.
    void verifyDone();

    Answer message(const std::string& text, const std::string& title, Icon icon,
                   Buttons buttons) override;
    std::string input(const std::string& message, const std::string& caption,
                      const std::string& defaultText) override;
    void beep() override { ++beeps; }

    std::vector<ShownBox> boxes;
    std::vector<ShownInput> inputs;
    int beeps = 0;

private:
    struct Step {
        bool checkText;
        std::string text;
        Answer answer;
    };
    std::deque<Step> script_;
    std::deque<std::string> inputScript_;
    bool verified_ = false;
};

} // namespace kw::test
