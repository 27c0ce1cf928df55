// Help: the program's help in one child window of the main window, with
// three pages behind three buttons: how to use the panel controls (with a
// small demonstration panel to try them on), a keyword search over the help
// topics, and the about page with the credits. While it is open the rest of
// the program is frozen as for any modal dialog.
#pragma once

#include <QPointer>
#include <QTimer>
#include <QWidget>
#include <memory>
#include <string>
#include <vector>

#include "help/demo_panel.h"
#include "help/help_topics.h"

class QLabel;
class QLineEdit;
class QListWidget;
class QMdiArea;
class QPlainTextEdit;
class QPushButton;

namespace kw {

struct Program;
class DisplayBox;
class PanelWidget;
class ScrollingLabel;
class ValueDisplay;

enum class HelpPage { About, Howto, Search };

class HelpWindow : public QWidget {
    Q_OBJECT
public:
    // The window's own area, without its frame, and where the window sits in
    // the main window every time it opens.
    static constexpr int Width = 379;
    static constexpr int Height = 223;
    static constexpr int Left = 25;
    static constexpr int Top = 25;
    // The pages share the area below the three page buttons.
    static constexpr int PageTop = 22;
    static constexpr int PageHeight = 201;

    // `display` (may be null) holds the display timer that the demonstration
    // restarts and whose tick writes "Waiting..." into HName.
    HelpWindow(Program& p, ValueDisplay* display, QWidget* parent = nullptr);
    ~HelpWindow() override;

    // Runs when the window opens: topics, demonstration and the page, then
    // freezes the program; `window` is the frame the help sits in.
    void Prepare_Help_Window(QWidget* window, HelpPage page);
    // What the page buttons do.
    void showPage(HelpPage page);
    // Gives the keyboard focus to where the shown page wants it.
    void focusPage();

    HelpPage page() const { return page_; }
    QTimer& blinkTimer() { return blink_; }
    const DemoHooks& demo() const { return demo_; }
    // F1 on a panel control: the search shows what that control does (its
    // description becomes the keyword). Other widgets leave the search as it is.
    void searchControl(const QWidget* control);
    const HelpTopicTable& topics() const { return topics_; }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
    bool focusNextPrevChild(bool next) override;
    void keyPressEvent(QKeyEvent* event) override;
    void closeEvent(QCloseEvent* event) override;

private:
    void buildHowto(QWidget* page);
    void buildDemo(QWidget* panel);
    void buildSearch(QWidget* page);
    void buildAbout(QWidget* page);
    void prepareDemo();
    void fillAbout();
    void keywordChanged(const QString& text);
    void topicSelected(int row);
    void creditSelected(int row);
    void demoFocused(int entry, Qt::FocusReason reason);
    void closeWindow();

    Program& p_;
    QPointer<ValueDisplay> display_;
    HelpTopicTable topics_;
    std::vector<std::string> names_; // the list's entries
    std::vector<int> creditSlots_;   // the credits list's entries
    DemoHooks demo_;
    std::vector<std::unique_ptr<PanelBinding>> bindings_;
    std::vector<PanelWidget*> demoWidgets_;
    PanelWidget* posSw_ = nullptr;
    PanelWidget* switch_ = nullptr;
    PanelBinding* leds_ = nullptr;
    HelpPage page_ = HelpPage::Howto;
    QWidget* pages_[3] = {};
    QPushButton* cmdAbout_;
    QPushButton* cmdSearch_;
    QPushButton* cmdHowto_;
    QLabel* info_ = nullptr;
    DisplayBox* hName_ = nullptr;
    QLineEdit* keyword_ = nullptr;
    QListWidget* keyList_ = nullptr;
    ScrollingLabel* description_ = nullptr;
    QPlainTextEdit* about_ = nullptr;
    QListWidget* credits_ = nullptr;
    QLabel* creditsWhy_ = nullptr;
    QTimer blink_;
    bool modal_ = false; // between Begin_Modal_Dialog and End_Modal_Dialog
};

// Opens the help in `area` on `page`, at Left 25, Top 25. Does nothing and
// returns null while another modal dialog is open.
HelpWindow* openHelpWindow(Program& p, QMdiArea* area, ValueDisplay* display, HelpPage page);

} // namespace kw
