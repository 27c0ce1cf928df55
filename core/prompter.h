// Every message box and the one-line text prompt go through this interface,
// so logic never opens a dialog itself and tests answer from a script.
#pragma once

#include <string>

namespace kw {

enum class Icon { None, Information, Question, Warning, Error };
enum class Buttons { Ok, OkCancel, YesNo, YesNoCancel, RetryCancel };
enum class Answer { Ok, Cancel, Yes, No, Retry };

class Prompter {
public:
    virtual ~Prompter() = default;
    // Shows a message box and returns the button pressed. An empty title
    // means the application title.
    virtual Answer message(const std::string& text, const std::string& title, Icon icon,
                           Buttons buttons) = 0;
    // Asks for one line of text; returns "" when the user cancels.
    virtual std::string input(const std::string& message, const std::string& caption,
                              const std::string& defaultText) = 0;
    // The system's short warning sound.
    virtual void beep() = 0;

    // A plain message box with an OK button.
    void show(const std::string& text, Icon icon = Icon::None, const std::string& title = {}) {
        message(text, title, icon, Buttons::Ok);
    }
};

} // namespace kw
